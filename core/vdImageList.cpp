/*
 * Keeps a list of equally sized tiles, either stored pictures or ones a callback draws on first
 * use. The accessors go through ensure, which fills the tile-sized image of an entry; Draw adds a
 * second cache of sharper images for one device pixel ratio at a time. Icon hands the tile and the
 * callback to an icon engine with its own cache, so an icon goes on working after the list
 * changes. The caches are filled from const methods without a lock, so one list must not be used
 * by several threads at once.
 */
#include "core/vdImageList.h"
#include "core/vdGraphic.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace {

// An image of a list as an icon. A source-drawn image is drawn anew for each
// pixel size asked for (a toolbar on a screen of twice the density asks for
// twice the size), so that it stays sharp; a stored one is scaled.
class TvdImageListIconEngine : public QIconEngine {
public:
    // base is the tile-sized image; source is null for a stored picture, which is then scaled from
    // base.
    TvdImageListIconEngine(QImage base, std::shared_ptr<TvdImageSource> source, int index)
        : m_base(std::move(base)), m_source(std::move(source)), m_index(index)
    {
    }

    QIconEngine *clone() const override { return new TvdImageListIconEngine(m_base, m_source, m_index); }
    QString key() const override { return QStringLiteral("vdImageList"); }
    bool isNull() override { return m_base.isNull(); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // A vector picture fills any size; a stored image never grows.
        if (m_source)
            return size;
        return m_base.size().boundedTo(size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_base.size()}; }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Asked for a size in device pixels (the scale is the screen's, already applied).
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        // An empty request still yields a pixmap of at least one pixel a side.
        const QSize pixels(qMax(1, size.width()), qMax(1, size.height()));
        // Bit 0 tells the disabled form, the height starts at bit 1 and the width at bit 33, so
        // different sizes get different keys. The other modes share one picture.
        const quint64 key = (quint64(pixels.width()) << 33) | (quint64(pixels.height()) << 1) |
                            (mode == QIcon::Disabled ? 1 : 0);
        if (auto it = m_cache.constFind(key); it != m_cache.constEnd())
            return *it;
        QImage img;
        if (pixels == m_base.size())
            img = m_base;
        else if (m_source)
            img = (*m_source)(m_index, pixels);
        // Reached for stored pictures and when the source returns nothing for this size.
        if (img.isNull())
            img = m_base.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode == QIcon::Disabled)
            img = vdGreyImage(img);
        QPixmap pm = QPixmap::fromImage(img);
        m_cache.insert(key, pm);
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // A 16 by 16 rectangle at ratio 2 asks for 32 by 32 pixels. The ratio is then set on this
        // copy, and the cached pixmap keeps its own.
        QPixmap pm = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

private:
    QImage m_base;
    std::shared_ptr<TvdImageSource> m_source;
    int m_index;
    QHash<quint64, QPixmap> m_cache;
};

} // namespace

QImage vdGreyImage(const QImage &image)
{
    // Straight alpha, so that the average is taken of the real colours and not of ones darkened by
    // their opacity.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int avg = (qRed(c) + qGreen(c) + qBlue(c)) / 3;
            // Black becomes 150, pure red 178 (average 85, a third is 28) and white 235.
            const int g = qMin(255, 150 + static_cast<int>(std::nearbyint(avg / 3.0)));
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    img.setDevicePixelRatio(image.devicePixelRatio());
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TvdImageList::TvdImageList(int width, int height) : m_width(qMax(1, width)), m_height(qMax(1, height)) {}

// Stored tiles were fitted to the old size, so they cannot stay.
void TvdImageList::SetSize(int width, int height)
{
    m_width = qMax(1, width);
    m_height = qMax(1, height);
    Clear();
}

void TvdImageList::Clear()
{
    m_images.clear();
    m_dense.clear();
}

// The picture keeps its scale and sits at the top left: 20 by 12 in a 16 by 16 tile loses 4
// columns and gains 4 transparent rows.
QImage TvdImageList::fit(const QImage &image) const
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (img.width() == m_width && img.height() == m_height)
        return img;
    QImage out(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Source mode copies the pixels with their alpha instead of blending them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, img);
    return out;
}

QImage TvdImageList::masked(const QImage &image, TColor maskColor)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    if (maskColor != clNone) {
        // Alpha is left out of the comparison, so a pixel of the mask colour goes whatever its
        // opacity.
        const QRgb key = toQColor(maskColor).rgb() & 0xFFFFFF;
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    return img;
}

// The source counts from 0 wherever its images land: two added to a list of three become entries 3
// and 4 and are asked for as 0 and 1. Nothing is drawn here.
void TvdImageList::AddFromSource(int count, TvdImageSource source)
{
    auto shared = std::make_shared<TvdImageSource>(std::move(source));
    for (int i = 0; i < count; ++i)
        m_images << Entry{QImage(), shared, i};
}

int TvdImageList::Add(const QImage &image)
{
    m_images << Entry{fit(image), nullptr, -1};
    return Count() - 1;
}

int TvdImageList::AddMasked(const QImage &image, TColor maskColor)
{
    return Add(masked(image, maskColor));
}

int TvdImageList::AddMasked(const TBitmap &bitmap, TColor maskColor)
{
    return AddMasked(bitmap.Image(), maskColor);
}

// An index out of range is ignored. The dense copy must go as well, or Draw would go on showing
// the old picture.
void TvdImageList::Replace(int index, const QImage &image)
{
    if (index >= 0 && index < Count()) {
        m_images[index] = Entry{fit(image), nullptr, -1};
        m_dense.remove(index);
    }
}

void TvdImageList::ReplaceMasked(int index, const QImage &image, TColor maskColor)
{
    Replace(index, masked(image, maskColor));
}

void TvdImageList::Delete(int index)
{
    if (index >= 0 && index < Count()) {
        m_images.removeAt(index);
        // Later images move down by one, so the indices of the dense copies no longer match. Each
        // entry keeps its sourceIndex and still gets the right picture.
        m_dense.clear();
    }
}

// The caller checks the index first. The reference points into the list and holds until the list
// is changed.
const QImage &TvdImageList::ensure(int index) const
{
    Entry &e = m_images[index];
    if (e.image.isNull()) {
        QImage drawn = e.source ? (*e.source)(e.sourceIndex, QSize(m_width, m_height)) : QImage();
        e.image = fit(drawn); // a missing picture becomes an empty tile, drawn once
    }
    return e.image;
}

QImage TvdImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? ensure(index) : QImage();
}

void TvdImageList::Draw(QPainter &painter, int x, int y, int index) const
{
    if (index < 0 || index >= Count())
        return;
    const QImage &base = ensure(index);
    const Entry &e = m_images[index];
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (e.source && ratio > 1.0) {
        // One ratio is kept at a time; painters of two densities used in turn make the source draw
        // again at each switch.
        if (ratio != m_denseRatio) {
            m_dense.clear();
            m_denseRatio = ratio;
        }
        auto it = m_dense.find(index);
        if (it == m_dense.end()) {
            // A 16-pixel tile at ratio 1.5 is drawn at 24 pixels.
            const QSize pixels(int(std::lround(m_width * ratio)), int(std::lround(m_height * ratio)));
            QImage dense = (*e.source)(e.sourceIndex, pixels);
            if (!dense.isNull())
                dense.setDevicePixelRatio(ratio);
            // A null result is stored too, so the source is not asked again and the plain tile is
            // drawn instead.
            it = m_dense.insert(index, dense);
        }
        if (!it->isNull()) {
            painter.drawImage(QRectF(x, y, m_width, m_height), *it);
            return;
        }
    }
    painter.drawImage(x, y, base);
}

QIcon TvdImageList::Icon(int index) const
{
    if (index < 0 || index >= Count())
        return QIcon();
    const QImage &base = ensure(index);
    const Entry &e = m_images[index];
    std::shared_ptr<TvdImageSource> source;
    if (e.source) {
        // The engine keeps the source alive on its own, whatever becomes of the list.
        const int at = e.sourceIndex;
        const std::shared_ptr<TvdImageSource> from = e.source;
        // The engine's own index is ignored: it is the place in the list, while the source needs
        // the number it was given when added.
        source = std::make_shared<TvdImageSource>([from, at](int, const QSize &pixels) { return (*from)(at, pixels); });
    }
    // QIcon takes ownership of the engine.
    return QIcon(new TvdImageListIconEngine(base, std::move(source), index));
}

// Replaced images do not count, having lost their source; a tile left empty by the source does.
QList<int> TvdImageList::SourceDrawn() const
{
    QList<int> out;
    for (int i = 0; i < Count(); ++i)
        if (m_images[i].source && !m_images[i].image.isNull())
            out << i;
    return out;
}
