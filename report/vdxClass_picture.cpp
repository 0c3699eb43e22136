/*
 * Holds the picture of a report object, fetches it from stored properties, a linked file, a blob
 * field or a picture cache, and draws it. The graphic can come from the object's own TPicture or
 * from an attached cached reference, and GetGraphic prefers the cached one. New content ends in
 * pictureChanged, which refits the size, drops the cached reference and marks the picture for
 * storing. SaveGraphicToCache hands a marked picture over and notes its index, by which
 * LoadGraphicFromCache finds it again. Free functions turn a picture into bytes for binary
 * properties and back.
 */
#include "report/vdxClass_picture.h"
#include "report/vdxPictureProperty.h"

#include "core/vdFiler.h"
#include "core/vdGraphic.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "platform/Canvas.h"
#include "platform/FileNames.h"
#include "platform/ReadFiles.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

// The picture is created here and stays non-null for the object's life, so the methods use
// m_picture without testing it; ExchangePicture keeps to this rule too.
TvdxPictureView::TvdxPictureView(TvdComponent *owner) : TvdxView(owner), m_picture(std::make_unique<TPicture>())
{
    SetvdComponentStyle(vdComponentStyle() & ~TvdxComponentStyle(csDefaultDiff));
}

TvdxPictureView::~TvdxPictureView() = default;

QString TvdxPictureView::GetDescription() const { return GetResStrByName(QStringLiteral("obPicture")); }

bool TvdxPictureView::GetProp(int index) const
{
    return index >= 0 && index <= 7 && m_props.contains(TvdxGraphicDrawProp(index));
}

void TvdxPictureView::SetProp(int index, bool value)
{
    if (index < 0 || index > 7)
        return;
    const TvdxGraphicDrawProps one{TvdxGraphicDrawProp(index)};
    m_props = value ? m_props + one : m_props - one;
}

void TvdxPictureView::SetAutoSize(bool v)
{
    SetProp(fgdAutoSize, v);
    // The box takes the graphic's size just when the flag is being switched on and the own picture
    // has content: a 200 by 80 graphic gives Width 200 and Height 80. Switching it off leaves the
    // size as it is.
    if (TGraphic *g = m_picture->Graphic(); v && g && !g->Empty()) {
        SetWidth(g->Width());
        SetHeight(g->Height());
    }
}

void TvdxPictureView::SetGraphic(const TGraphic *graphic)
{
    m_picture->SetGraphic(graphic);
    pictureChanged();
}

void TvdxPictureView::pictureChanged()
{
    // Writing the flag back with its own value looks idle, but it is what fits the box to the new
    // graphic when AutoSize is on.
    SetAutoSize(AutoSize());
    m_pictureChanged = true;
    // A cached reference left in place would win over the new picture in GetGraphic. The index is
    // reset with it, since it names the cached picture and not the new one.
    if (m_cached) {
        m_cached.reset();
        m_imageIndex = 0;
    }
    // Comes after the cached reference is dropped, because the format lookup falls back to that
    // reference when the own picture is empty.
    UpdateGraphicFormat();
}

TPicture *TvdxPictureView::Picture() const
{
    // Fills the own picture on demand, although the method is const. It bypasses pictureChanged,
    // so the cached reference, the index and the changed flag stay as they are.
    if (!m_picture->Graphic() && m_cached)
        if (TGraphic *g = m_cached->GetGraphic(cgOriginal))
            m_picture->SetGraphic(g);
    return m_picture.get();
}

TvdxDataLink *TvdxPictureView::DataLink() const
{
    if (!m_dataLink)
        m_dataLink = std::make_unique<TvdxDataLink>();
    return m_dataLink.get();
}

TGraphic *TvdxPictureView::GetGraphic() const
{
    if (IsEmpty())
        return nullptr;
    // With a cached reference this is its thumbnail, so GraphicWidth and GraphicHeight then
    // measure the thumbnail and not the original.
    return m_cached ? m_cached->GetGraphic(cgThumbnail) : m_picture->Graphic();
}

bool TvdxPictureView::IsEmpty() const
{
    // An attached reference counts as content without being asked for its graphic, so callers of
    // GetGraphic still test for null.
    return !m_cached && (!m_picture->Graphic() || m_picture->Graphic()->Empty());
}

int TvdxPictureView::GraphicWidth() const { return GetGraphic() ? GetGraphic()->Width() : 0; }

int TvdxPictureView::GraphicHeight() const { return GetGraphic() ? GetGraphic()->Height() : 0; }

void TvdxPictureView::UpdateGraphicFormat()
{
    TGraphic *g = m_picture->Graphic();
    if ((!g || g->Empty()) && m_cached)
        g = m_cached->GetGraphic(cgOriginal);
    if (g && g->Empty())
        g = nullptr;
    // A null format is a normal state: GraphicIsVector then answers False, and Draw goes through
    // the general format list.
    m_format = g ? GetGraphicFormats()->FindByGraphic(&g->graphicClass()) : nullptr;
}

bool TvdxPictureView::LoadDataFromStream(QIODevice &stream, const QString &link)
{
    Q_UNUSED(link)
    return LoadPictureFromStream(stream, true) == vdS_OK;
}

QString TvdxPictureView::GetLink(TvdxDataLink::TvdxDataLinkLoadMethod method) const
{
    // Passes the raw member, which may be null, instead of calling DataLink(), which would create
    // a link object merely because someone asked.
    return TvdxDataLink::GetLink(m_dataLink.get(), method);
}

bool TvdxPictureView::IsExpressionLink() const { return TvdxDataLink::IsExpressionLink(m_dataLink.get()); }

void TvdxPictureView::SaveGraphicToCache(IvdxPictureCache *cache)
{
    if (!cache || !m_pictureChanged)
        return;
    // Goes through Picture() so that a cached original is taken in first. Clearing the flag
    // afterwards makes a second call for an unchanged picture return early and keep its index.
    m_imageIndex = cache->AddPicture(Picture()->Graphic());
    m_pictureChanged = false;
}

void TvdxPictureView::LoadGraphicFromCache(IvdxPictureCache *cache, TvdxCachedGraphicType cacheType)
{
    if (!cache)
        return;
    if (cache->ThumbnailsEnabled()) {
        m_cached = cache->GetCachedBitmap(cacheType, m_imageIndex);
        UpdateGraphicFormat();
        return;
    }
    // Dropped before pictureChanged runs: that method sets m_imageIndex to 0 when it finds a
    // cached reference, and the index just used for loading would be lost.
    m_cached.reset();
    const int index = m_imageIndex;
    try {
        cache->GetPicture(*m_picture, index);
    } catch (const Exception &e) {
        // Stored bytes that no longer read (a damaged prepared report): named
        // by the view that shows them.
        m_picture->Clear();
        pictureChanged();
        throw EInvalidGraphic(QStringLiteral("Picture of %1 cannot be read: %2").arg(Name(), e.message()));
    }
    pictureChanged();
}

bool TvdxPictureView::IsGraphicReloadNeeded(TvdxCachedGraphicType cacheType) const
{
    // Two cases ask for a reload: the attached graphic is of another kind than wanted, or an index
    // is set while nothing is held. Index 3 with no picture answers True; index 0 with no picture
    // answers False.
    return (m_cached && m_cached->GetCacheType() != cacheType) || (m_imageIndex > 0 && IsEmpty());
}

qint32 TvdxPictureView::LoadPictureFromStream(QIODevice &stream, bool resetStreamPos)
{
    const qint64 start = resetStreamPos ? 0 : stream.pos();
    stream.seek(start);
    const qint64 size = stream.size() - start;
    bool ok = false;
    if (size > 0) {
        if (size >= 8) {
            // The database graphic-field header: 1, 0x0100 and the length that follows.
            const QByteArray head = stream.read(8);
            // All three fields must fit, or the bytes are taken as the start of the picture itself
            // and the stream is rewound. For 108 bytes from the start position the length field
            // must say 100. When they do fit, the stream is left just behind the header.
            const bool header = head.size() == 8 && qFromLittleEndian<quint16>(head.constData()) == 1
                                && qFromLittleEndian<quint16>(head.constData() + 2) == 0x0100
                                && qFromLittleEndian<quint32>(head.constData() + 4) == quint32(size - 8);
            if (!header)
                stream.seek(start);
        }
        try {
            ok = GetGraphicFormats()->LoadFromStream(*m_picture, stream);
        } catch (const Exception &) {
            // A failed read is reported by the result code, not by an exception; the picture is
            // cleared below so that nothing half read stays in it.
            ok = false;
        }
    }
    if (!ok)
        m_picture->Clear();
    pictureChanged();
    return ok ? vdS_OK : vdE_INVALIDARG;
}

bool TvdxPictureView::IsEMFExportable() { return AllowVectorExport() && GraphicIsVector(); }

bool TvdxPictureView::IsPropertyStored(const char *propName) const
{
    if (qstrcmp(propName, "ImageIndex") == 0)
        return m_isImageIndexStored;
    if (qstrcmp(propName, "DataLink") == 0)
        return TvdxDataLink::IsDataLinkStored(m_dataLink.get(), vdComponentState());
    return TvdxView::IsPropertyStored(propName);
}

// Layout: one byte with the length of the class name, the name, then the graphic's own bytes. A
// name of 7 letters puts the body at offset 8. The single length byte limits a name to 255 bytes.
QByteArray vdxPictureToBytes(const TPicture &picture)
{
    const TGraphic *g = picture.Graphic();
    if (!g || g->Empty())
        return QByteArray();
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    const QByteArray cls = QByteArray(g->graphicClass().name);
    b.putChar(char(cls.size()));
    b.write(cls);
    g->SaveToStream(b);
    return b.data();
}

bool vdxPictureFromBytes(const QByteArray &data, TPicture &picture) { return vdxPictureFromBytes(data, picture, nullptr); }

bool vdxPictureFromBytes(const QByteArray &data, TPicture &picture, QString *why)
{
    const int n = data.isEmpty() ? 0 : quint8(data.at(0));
    // Guards against a length byte that points past the end: a length of 7 needs at least 8 bytes
    // of data. Shorter data gives an empty name and is answered as "no picture kind".
    const QString name = data.size() > n ? QString::fromLatin1(data.mid(1, n)) : QString();
    TGraphicClassRef cls = name.isEmpty() ? nullptr : TPicture::GraphicClassByName(name);
    picture.Clear();
    if (!cls) {
        if (why)
            *why = name.isEmpty() ? QStringLiteral("no picture kind") : QStringLiteral("unknown picture kind %1").arg(name);
        return false;
    }
    QByteArray body = data.mid(1 + n);
    QBuffer b(&body);
    b.open(QIODevice::ReadOnly);
    // Loaded into a graphic of its own and handed over after success, so a failed load leaves the
    // picture cleared.
    std::unique_ptr<TGraphic> g = cls->create();
    try {
        g->LoadFromStream(b);
    } catch (const Exception &e) {
        if (why)
            *why = e.message();
        return false;
    }
    picture.SetGraphicOwned(std::move(g));
    return true;
}

void vdxReadPictureProperty(TvdBinaryReader &reader, TPicture &picture, const QString &owner)
{
    QByteArray data;
    QString why;
    try {
        data = reader.ReadBinary();
    } catch (const EReadError &) {
        // Stored bytes that end before the length they give.
        if (!reader.RanOut())
            throw;
        picture.Clear();
        // The text also steers the test below: data is still empty here, and without a reason set
        // it would pass for a property that holds no picture.
        why = QStringLiteral("its stored data ends early");
    }
    // No bytes is no picture, not a damaged one.
    if (why.isEmpty() && (vdxPictureFromBytes(data, picture, &why) || data.isEmpty()))
        return;
    throw EInvalidGraphic(QStringLiteral("Picture of %1 cannot be read and is left out: %2").arg(owner, why));
}

void vdxWritePictureProperty(TvdBinaryWriter &writer, const QString &name, const TPicture &picture)
{
    const QByteArray data = vdxPictureToBytes(picture);
    // Nothing is written for an empty picture, not even the name, since a name without its value
    // would upset the reading of what follows.
    if (data.isEmpty())
        return;
    writer.WritePropName(name);
    writer.WriteBinary(data);
}

// The picture travels as its graphic's class name and file bytes.
void TvdxPictureView::WriteBinaryProperties(TvdBinaryWriter &writer) const
{
    TvdxView::WriteBinaryProperties(writer);
    if (m_isPictureStored && !IsEmpty())
        vdxWritePictureProperty(writer, QStringLiteral("Picture.Data"), *Picture());
}

bool TvdxPictureView::ReadBinaryProperty(const QString &name, TvdBinaryReader &reader)
{
    if (name != QLatin1String("Picture.Data"))
        return TvdxView::ReadBinaryProperty(name, reader);
    try {
        vdxReadPictureProperty(reader, *m_picture, Name());
    } catch (const EInvalidGraphic &) {
        // The picture was emptied by the failed read, so size, cached reference and format are
        // brought in line before the error goes on to the caller.
        pictureChanged();
        throw;
    }
    pictureChanged();
    return true;
}

std::unique_ptr<TPicture> TvdxPictureView::ExchangePicture(std::unique_ptr<TPicture> picture)
{
    // Null is replaced with an empty picture to keep m_picture non-null. The caller becomes the
    // owner of the returned one.
    if (!picture)
        picture = std::make_unique<TPicture>();
    std::swap(picture, m_picture);
    UpdateGraphicFormat();
    return picture;
}

void TvdxPictureView::Draw(Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY)
{
    // The order matters: the bounds are prepared before m_fx to m_fy1 are read, and fill, graphic
    // and frame are painted in turn, so the frame lies on top.
    PrepareDrawBounds(canvas, scaleX, scaleY, offsetX, offsetY);
    if (!DrawAsMask())
        PaintFill();
    if (TGraphic *g = GetGraphic()) {
        TvdxDrawGraphicExt settings;
        settings.DrawProps = m_props;
        settings.TransparentColor = m_transparentColor;
        // Printing outranks the HightQuality flag, which counts just for other output.
        settings.Quality = IsPrinting() ? gqPrint : HightQuality() ? gqHiQuality : gqDefault;
        UpdateGraphicFormat();
        const TRect area(m_fx, m_fy, m_fx1, m_fy1);
        if (m_format)
            m_format->DrawExt(settings, canvas, g, area, scaleX, scaleY);
        else
            GetGraphicFormats()->DrawExt(settings, canvas, g, area, scaleX, scaleY);
    }
    PaintFrame();
}

void TvdxPictureView::BeforePrint()
{
    TvdxView::BeforePrint();
    // Paired with RestoreState in AfterPrint; the two calls have to stay balanced around a print.
    TvdxDataLink::SaveState(m_dataLink.get());
}

void TvdxPictureView::AfterPrint()
{
    TvdxView::AfterPrint();
    TvdxDataLink::RestoreState(m_dataLink.get());
}

void TvdxPictureView::GetData()
{
    TvdxView::GetData();
    if (!m_fileLink.isEmpty()) {
        // Expressions are expanded in a copy, so FileLink keeps its expression and can give
        // another name the next time data is fetched.
        QString file = m_fileLink;
        ExpandExpressions(file);
        // Opened without waiting: a FIFO by that name would hold the run for
        // good, and a device give what it gives; neither is a picture.
        QFile f;
        const QString kind = vdOddFileKind(file);
        if (!kind.isEmpty() && Report())
            Report()->AddError(QStringLiteral("Picture %1 of %2 is not read: it is %3").arg(file, Name(), kind));
        // The tests run from left to right, so the file is opened just when the name is not empty
        // and of no odd kind. An empty answer from vdOpenForReading means success. Otherwise the
        // picture is cleared, so the one fetched before does not linger.
        if (!file.isEmpty() && kind.isEmpty() && vdOpenForReading(f, file).isEmpty()) {
            // A name an expression made is an input of the run from now on.
            vdNoteFileRead({QStringLiteral("linked picture"), file});
            LoadPictureFromStream(f, true);
        }
        else
            SetGraphic(nullptr);
    } else if (IsDataField() && DataSet()->IsBlobField(DataField())) {
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        DataSet()->AssignBlobTo(DataField(), &b);
        // The blob has just been written to the buffer, which leaves its position at the end; True
        // makes the read start at the beginning.
        LoadPictureFromStream(b, true);
    }
}

QString TvdxPictureView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxView::Diff(aComponent);
    // The index is written in all cases, while transparency and its colour appear just when they
    // differ from a new object's False and clWhite.
    s += QLatin1String(" ImageIndex=\"") + QString::number(m_imageIndex) + QLatin1Char('"');
    if (Transparent())
        s += QLatin1String(" Transparent=\"1\"");
    if (m_transparentColor != clWhite)
        s += QLatin1String(" TransparentColor=\"") + QString::number(m_transparentColor) + QLatin1Char('"');
    return s;
}
