/*
 * Turns rasters into PDF image objects and lists them in the page resources. A picture goes
 * through OutJpegImage, which encodes it, looks its key up in the shared table poh.FXObjects and
 * writes it when no equal one is there; a mask goes out first, because the image refers to its
 * object number. Images, masks and patterns share that table, so image indexes can have gaps: a
 * first masked picture puts its mask at 0 and itself at 1. The page lists are filled while content
 * is written, so OutPageXObjects and OutPagePatterns must run after it.
 */
#include "export/pdf/emf/vdxPDFImages.h"

#include "core/vdJPEGGraphics.h"
#include "export/pdf/crypto/vdxCrypto.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QIODevice>
#include <QPainter>
#include <cstring>

namespace {

// Throws before a writer puts out its first byte when the stream or the table is absent, so later
// uses of poh.FXObjects need no check.
QIODevice &pdfOf(TPDFObjectsHelper &poh)
{
    if (!poh.FpdfStream || !poh.FXObjects)
        throw EPDFExportError(QStringLiteral("No PDF document to write images into"));
    return *poh.FpdfStream;
}

// The caller must pass the number of the object that holds the data, as it goes into the
// encryption. Without protection or an encryptor the bytes come back unchanged.
QByteArray encrypted(TPDFObjectsHelper &poh, const QByteArray &data, int32_t objNo)
{
    return poh.FProtection && poh.FEncryptor ? poh.FEncryptor->Encrypt(data, objNo) : data;
}

// Lowest byte first whatever the machine's byte order, so keys don't depend on it: 258 gives 02 01
// 00 00.
QByteArray le32(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

} // namespace

TvdxPDFXObjectHash StreamDigest(const QByteArray &bytes)
{
    TCryptoMD5 md5;
    md5.Push(bytes);
    TvdxPDFXObjectHash h{};
    md5.GetDigest(h.data(), int(h.size()));
    return h;
}

TvdxPDFXObjectHash XObjectKey(char kind, int width, int height, const QByteArray &bytes, const QByteArray &more)
{
    // Hashed piece by piece: a picture's bytes run to hundreds of megabytes,
    // and joining them first would copy them twice.
    TCryptoMD5 md5;
    md5.Push(QByteArray(1, kind) + le32(width) + le32(height));
    md5.Push(bytes);
    if (!more.isEmpty())
        md5.Push(more);
    TvdxPDFXObjectHash h{};
    md5.GetDigest(h.data(), int(h.size()));
    return h;
}

// The two vectors grow together, so an index stays valid until Clear. Nothing here looks for an
// equal hash; callers search first.
int TvdxPDFXObjectArray::Add(int32_t id, const TvdxPDFXObjectHash &hash)
{
    FObjId.push_back(id);
    FHash.push_back(hash);
    return int(FObjId.size()) - 1;
}

int TvdxPDFXObjectArray::Find(const TvdxPDFXObjectHash &hash) const
{
    for (size_t i = 0; i < FHash.size(); ++i)
        if (FHash[i] == hash)
            return int(i);
    return -1;
}

// The -1 of a failed Find is accepted and gives 0, a number no PDF object in use can have.
int32_t TvdxPDFXObjectArray::GetId(int index) const
{
    return index >= 0 && size_t(index) < FObjId.size() ? FObjId[size_t(index)] : 0;
}

void TvdxPDFXObjectArray::Clear()
{
    FObjId.clear();
    FHash.clear();
}

int FindXObject(TPDFObjectsHelper &poh, const TvdxPDFXObjectHash &hash)
{
    return poh.FXObjects ? poh.FXObjects->Find(hash) : -1;
}

// Writes without looking for an equal object, so the caller must have searched for hash first, or
// the same picture is stored twice. The mask must be complete by now, since PDF objects can't
// nest.
int OutXObjectImage(TPDFObjectsHelper &poh, const TvdxPDFXObjectHash &hash, const QByteArray &jpeg, int width,
                    int height, bool grey, bool isTransparent, int32_t maskId)
{
    QIODevice &out = pdfOf(poh);
    const int32_t no = poh.UpdateXRef();
    const int index = poh.FXObjects->Add(no, hash);
    WriteLine(out, ObjHeader(no));
    WriteLine(out, "<<");
    WriteLine(out, "/Type /XObject");
    WriteLine(out, "/Subtype /Image");
    // A one-channel JPEG read as RGB would be garbage.
    WriteLine(out, grey ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB");
    WriteLine(out, "/BitsPerComponent 8");
    WriteLine(out, "/Filter /DCTDecode");
    WriteLine(out, "/Width " + QByteArray::number(width));
    WriteLine(out, "/Height " + QByteArray::number(height));
    if (isTransparent)
        WriteLine(out, "/SMask " + ObjRef(maskId));
    WriteLine(out, "/Length " + QByteArray::number(jpeg.size()));
    WriteLine(out, ">>");
    WriteLine(out, "stream");
    WriteRaw(out, encrypted(poh, jpeg, no));
    WriteLine(out, "");
    WriteLine(out, "endstream");
    WriteLine(out, "endobj");
    return index;
}

// The mask has a key of its own, so different pictures with the same mask refer to one mask
// object. The image isn't written here: an imageIndex of -1 tells the caller to write it under
// imageKey.
void OutSoftMask(TPDFObjectsHelper &poh, const TMaskArray &mask, int width, int height, const QByteArray &jpeg,
                 int &imageIndex, int32_t &maskId, TvdxPDFXObjectHash &imageKey)
{
    QIODevice &out = pdfOf(poh);
    const TvdxPDFXObjectHash maskKey = XObjectKey('M', width, height, mask);
    const int found = FindXObject(poh, maskKey);
    if (found >= 0) {
        maskId = poh.FXObjects->GetId(found);
    } else {
        maskId = poh.UpdateXRef();
        poh.FXObjects->Add(maskId, maskKey);
        WriteLine(out, ObjHeader(maskId));
        WriteLine(out, "<< /Type /XObject");
        WriteLine(out, "/Subtype /Image");
        WriteLine(out, "/Width " + QByteArray::number(width));
        WriteLine(out, "/Height " + QByteArray::number(height));
        // No /Matte: the pictures are laid on white, not premultiplied on black.
        WriteLine(out, "/ColorSpace /DeviceGray");
        WriteLine(out, "/BitsPerComponent 8");
        WriteLine(out, "/Interpolate false");
        WriteLine(out, " /Length " + QByteArray::number(mask.size()) + " >>");
        WriteLine(out, "stream");
        WriteRaw(out, encrypted(poh, mask, maskId));
        WriteRaw(out, "\r\nendstream\r\n");
        WriteLine(out, "endobj");
    }
    imageKey = XObjectKey('I', width, height, mask, jpeg);
    imageIndex = FindXObject(poh, imageKey);
}

int OutJpegImage(TPDFObjectsHelper &poh, const QImage &image, bool grey, const TMaskArray &mask)
{
    QImage flat = image.convertToFormat(QImage::Format_RGB32);
    // A grey picture at quality 98 would ask for 103 and is held at 100.
    const int quality = std::clamp(grey ? poh.FQuality + 5 : poh.FQuality, 1, 100);
    const QByteArray jpeg = TJPEGImage::EncodeImage(flat, quality, grey);
    // A mask whose size isn't width times height is ignored and the picture goes out opaque. The
    // product is taken in qsizetype so that it can't overflow int.
    const bool masked = !mask.isEmpty() && mask.size() == qsizetype(flat.width()) * flat.height();
    if (masked) {
        int index = -1;
        int32_t maskId = 0;
        TvdxPDFXObjectHash key{};
        OutSoftMask(poh, mask, flat.width(), flat.height(), jpeg, index, maskId, key);
        if (index < 0)
            index = OutXObjectImage(poh, key, jpeg, flat.width(), flat.height(), grey, true, maskId);
        return index;
    }
    const TvdxPDFXObjectHash key = XObjectKey('I', flat.width(), flat.height(), jpeg);
    const int index = FindXObject(poh, key);
    return index >= 0 ? index : OutXObjectImage(poh, key, jpeg, flat.width(), flat.height(), grey, false, 0);
}

int OutTransparentGraphic(TPDFObjectsHelper &poh, const QImage &image)
{
    QImage onWhite(image.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    {
        // The inner block ends the painter before the raster is read.
        QPainter p(&onWhite);
        p.drawImage(0, 0, image);
    }
    return OutJpegImage(poh, onWhite, false, MakeAlphaMask(image));
}

int OutPattern(TPDFObjectsHelper &poh, int picIndex, int width, int height)
{
    QIODevice &out = pdfOf(poh);
    // An image keeps its index in the table, so index and size are enough to recognise a pattern
    // already written.
    const TvdxPDFXObjectHash key = XObjectKey('P', width, height, le32(picIndex));
    const int found = FindXObject(poh, key);
    int32_t no = 0;
    if (found >= 0) {
        no = poh.FXObjects->GetId(found);
    } else {
        no = poh.UpdateXRef();
        poh.FXObjects->Add(no, key);
        // An image fills the unit square, which is also the pattern's cell; /Matrix then stretches
        // the cell to width by height points.
        const QByteArray content = "q /Im" + QByteArray::number(picIndex) + " Do Q\r\n";
        const QByteArray im = QByteArray::number(picIndex);
        WriteLine(out, ObjHeader(no));
        WriteLine(out, "<<");
        WriteLine(out, "/Type /Pattern");
        WriteLine(out, "/PatternType 1");
        WriteLine(out, "/PaintType 1");
        WriteLine(out, "/TilingType 2");
        WriteLine(out, "/BBox [0 0 1 1]");
        WriteLine(out, "/XStep 1");
        WriteLine(out, "/YStep 1");
        WriteLine(out, "/Resources << /XObject << /Im" + im + ' ' + ObjRef(poh.FXObjects->GetId(picIndex)) + " >> >>");
        WriteLine(out, "/Matrix [" + QByteArray::number(width) + " 0 0 " + QByteArray::number(height) + " 0 0]");
        WriteLine(out, "/Length " + QByteArray::number(content.size()));
        WriteLine(out, ">>");
        WriteLine(out, "stream");
        WriteRaw(out, encrypted(poh, content, no));
        WriteLine(out, "");
        WriteLine(out, "endstream");
        WriteLine(out, "endobj");
    }
    // Done for a found pattern too: the object belongs to the document, but these lists belong to
    // the page.
    if (poh.FPageXObjects)
        poh.FPageXObjects->Add(picIndex);
    return poh.FPatterns ? poh.FPatterns->Add(no) : 0;
}

TMaskArray MakeColorKeyMask(const QImage &image, uint32_t keyColour)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    // keyColour has red in its low byte and QRgb has blue there, so the order is turned round:
    // 0x0000FF becomes 0xFF0000. The alpha byte is cut off here and in the comparison.
    const QRgb key = qRgb(keyColour & 0xFF, (keyColour >> 8) & 0xFF, (keyColour >> 16) & 0xFF) & 0xFFFFFF;
    TMaskArray mask(qsizetype(img.width()) * img.height(), '\xFF');
    char *m = mask.data();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x, ++m)
            if ((row[x] & 0xFFFFFF) == key)
                *m = 0;
    }
    return mask;
}

TMaskArray MakeAlphaMask(const QImage &image)
{
    // Premultiplying leaves the alpha byte as it is: such rows are read as
    // they are, without a converted copy of the picture.
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage img = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    TMaskArray mask(qsizetype(img.width()) * img.height(), '\0');
    char *m = mask.data();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            *m++ = char(qAlpha(row[x]));
    }
    return mask;
}

// Names come from the table index, not from the position in the page's list, because the content
// calls images by that index.
void OutPageXObjects(QIODevice &stream, TPDFObjectsHelper &poh)
{
    if (!poh.FPageXObjects || !poh.FXObjects || poh.FPageXObjects->Count() == 0)
        return;
    WriteRaw(stream, "/XObject << ");
    for (int i = 0; i < poh.FPageXObjects->Count(); ++i) {
        const int index = poh.FPageXObjects->GetNo(i);
        WriteRaw(stream, "/Im" + QByteArray::number(index) + ' ' + ObjRef(poh.FXObjects->GetId(index)) + ' ');
    }
    WriteLine(stream, ">>");
}

// Here the position in the list is the name, as returned by OutPattern, and the list holds object
// numbers directly.
void OutPagePatterns(QIODevice &stream, TPDFObjectsHelper &poh)
{
    if (!poh.FPatterns || poh.FPatterns->Count() == 0)
        return;
    WriteRaw(stream, "/Pattern << ");
    for (int i = 0; i < poh.FPatterns->Count(); ++i)
        WriteRaw(stream, "/P" + QByteArray::number(i) + ' ' + ObjRef(poh.FPatterns->GetNo(i)) + ' ');
    WriteLine(stream, ">>");
}
