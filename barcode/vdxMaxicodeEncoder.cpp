/*
 * Renders MaxiCode data to a one-bit raster and answers module queries from it. SetData and
 * SetMode both go through Encode, which skips the work when data and mode are unchanged and
 * already rendered. render raises on text that does not fit before it touches m_bitmap.
 */
#include "barcode/vdxMaxicodeEncoder.h"

#include "barcode/vdxMaxiCodeImpl.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include "platform/Rounding.h"

namespace {
constexpr double kScale = 2.47;
} // namespace

TMaxicodeEncoder::TMaxicodeEncoder() = default;

void TMaxicodeEncoder::SetData(const QString &value)
{
    Encode(value, m_mode);
}

void TMaxicodeEncoder::SetMode(int value)
{
    Encode(m_data, value);
}

void TMaxicodeEncoder::Encode(const QString &data, int mode)
{
    // Checked before any field changes, so a bad mode leaves the state as it was.
    if (mode < 2 || mode > 6)
        throw Exception(QStringLiteral("Invalid MaxiCode mode: %1").arg(mode));
    if (data == m_data && mode == m_mode && m_rendered)
        return;
    // Stored before rendering: after a failure the new values stay, and the same call tries again
    // because m_rendered is false.
    m_data = data;
    m_mode = mode;
    m_rendered = false; // until a rendering succeeds
    render();
}

bool TMaxicodeEncoder::GetIsBlack(int row, int column) const
{
    return m_bitmap.valid(column, row) && m_bitmap.pixelIndex(column, row) == 0;
}

void TMaxicodeEncoder::render()
{
    TMaxiCodeImpl impl;
    impl.Encode(EncodeCodePage(m_data, AnsiCodePage()), m_mode);

    const QPointF far = TMaxiCodeImpl::HexagonCenter(32, 29);
    double m = 0;
    // The last cell sets the size for any data: its right corner is at x 73.35, times 2.47 is
    // 181.2, so the image is 182 pixels square.
    for (int j = 0; j < 6; ++j) {
        const QPointF p = TMaxiCodeImpl::HexagonPointByIndex(far, j);
        m = std::max({m, p.x(), p.y()});
    }
    const int size = RoundInt(m * kScale) + 1;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // Without smoothing the edges stay black or white, and the threshold below does not shift
        // them.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        for (int i = 0; i < impl.HexagonCount(); ++i) {
            QPolygon poly;
            for (int j = 0; j < 6; ++j) {
                const QPointF c = impl.GetHexagonPoint(i, j);
                poly << QPoint(RoundInt(c.x() * kScale), RoundInt(c.y() * kScale));
            }
            p.drawPolygon(poly);
        }
        // Drawn after the hexagons, so that the white fill clears the centre.
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 4));
        for (int i = 0; i < impl.EllipceCount(); ++i) {
            const QRectF e = impl.GetEllipseRect(i);
            const QPoint a(RoundInt(e.left() * kScale), RoundInt(e.top() * kScale));
            const QPoint b(RoundInt(e.right() * kScale) + 1, RoundInt(e.bottom() * kScale) + 1);
            // QRect takes an inclusive bottom-right corner, hence the 1 off again.
            p.drawEllipse(QRect(a, b - QPoint(1, 1)));
        }
    }
    // A one-bit raster, black as index 0.
    QImage bits(size, size, QImage::Format_Mono);
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            bits.setPixel(x, y, qGray(image.pixel(x, y)) < 128 ? 0 : 1);
    m_bitmap = std::move(bits);
    m_rendered = true;
    ++m_renderCount;
}
