/*
 * Puts one report view into the PDF, either as a JPEG raster (OutPicture) or as vector drawing
 * replayed from a metafile (DrawViewAsMetafile). Both write the fill first, then the content, and
 * the frame last so that it lies on top. OutPicture works in steps that build on each other:
 * transparency, bounds, scale, background, drawing, mask, then the image object and its placement.
 * The view's own drawing runs inside drawNamed, so that its failure carries the view's name.
 */
#include "export/pdf/emf/vdxPDFViewPictures.h"

#include "core/vdGraphicUtils.h"
#include "core/vdPictureGraphics.h"
#include "export/pdf/emf/vdxEMFtoPDFExport.h"
#include "export/pdf/emf/vdxPDFImages.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDF.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_signature.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Largest raster a view becomes; beyond it the resolution is lowered.
constexpr double kMaxRasterPixels = 64.0 * 1024 * 1024;

int toInt(double v) { return int(std::nearbyint(v)); }

QString className(TvdxView *view) { return QString::fromLatin1(view->metaObject()->className()); }

// Keeps the frame out of the raster and puts it back however drawing ends.
class FrameWidthOff {
public:
    explicit FrameWidthOff(TvdxFrame *frame) : m_frame(frame), m_width(frame->Width())
    {
        if (m_width > 0)
            m_frame->SetWidth(0);
    }
    ~FrameWidthOff() { Restore(); }
    void Restore()
    {
        if (m_width > 0)
            m_frame->SetWidth(m_width);
        // Makes a second call do nothing, so an early Restore and the destructor can both run.
        m_width = 0;
    }
    FrameWidthOff(const FrameWidthOff &) = delete;
    FrameWidthOff &operator=(const FrameWidthOff &) = delete;

private:
    TvdxFrame *m_frame;
    double m_width;
};

// Transparent pixels carry no colour: the raster is shown on white, laid on
// it in place a band of rows at a time rather than copied whole.
void layOnWhite(QImage &img)
{
    constexpr int kBandRows = 64;
    QImage band(img.width(), std::min(kBandRows, img.height()), QImage::Format_RGB32);
    const size_t rowBytes = size_t(img.width()) * 4;
    for (int y = 0; y < img.height(); y += kBandRows) {
        const int rows = std::min(kBandRows, img.height() - y);
        // Needed for each band, or the rows of the one before would show through transparent
        // pixels. An image of 150 rows takes bands of 64, 64 and 22.
        band.fill(Qt::white);
        QPainter p(&band);
        p.drawImage(QPoint(0, 0), img, QRect(0, y, img.width(), rows));
        p.end();
        for (int r = 0; r < rows; ++r)
            std::memcpy(img.scanLine(y + r), band.constScanLine(r), rowBytes);
    }
    // Both formats hold 32 bits a pixel, as rowBytes assumes, so no pixel is converted.
    img.reinterpretAsFormat(QImage::Format_RGB32);
}

// A view's drawing that fails, named by the view.
VD_DECLARE_EXCEPTION(EPDFCannotDraw, EPDFExportError)

// Runs Draw; a failure of the view's own drawing leaves as EPDFCannotDraw
// naming the view, while a stop or a write the output refused passes as it is.
template <class Draw> void drawNamed(TvdxView *view, Draw &&draw)
{
    const auto cannotDraw = [view](const QString &why) {
        return EPDFCannotDraw(QStringLiteral("%1 cannot be drawn: %2").arg(view->Name(), why));
    };
    // The first matching handler wins, so the specific ones come before the general ones.
    // EPDFCannotDraw passes unchanged so that an error isn't named twice, and bad_alloc would
    // otherwise be caught as std::exception.
    try {
        draw();
    } catch (const EExportTerminated &) {
        throw;
    } catch (const EPDFWriteError &) {
        throw;
    } catch (const EPDFCannotDraw &) {
        throw;
    } catch (const Exception &e) {
        throw cannotDraw(e.message());
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        throw cannotDraw(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

// Returns the image's table index, or -1 when there is nothing to draw; the fill is written in
// both cases, and so is the frame outside form mode. If an exception leaves, frameOff still gives
// the frame its width back.
int OutPicture(TvdxPDFExport &filter, TvdxPDFDocument &doc, TvdxView *view)
{
    TPDFObjectsHelper &poh = doc.POH();
    const bool formMode = poh.IsBBoxRelative();
    FrameWidthOff frameOff(view->Frame());
    filter.WriteFill(view);
    auto finish = [&](int index) {
        // The width must be back before WriteFrame is given the frame.
        frameOff.Restore();
        if (!formMode)
            filter.WriteFrame(view->Frame(), filter.ViewToPdfRect(view));
        return index;
    };

    auto *picture = qobject_cast<TvdxPictureView *>(view);
    TGraphic *graphic = picture ? picture->GetGraphic() : nullptr;
    if (picture && (!graphic || graphic->Empty()))
        return finish(-1);

    // What the raster needs to be transparent.
    const bool signature = qobject_cast<TvdxDigitalSignatureView *>(view) != nullptr;
    const bool transparency = filter.Transparency();
    // White stays the key for a view that is no picture: as hasMask is true there, pixels that end
    // up white become transparent, whether drawn or not.
    uint32_t keyColour = 0xFFFFFF;
    bool isVector = false, hasMask = true, hasAlpha = false, isTranslucent = false, useTransparency = false;
    if (picture) {
        const TvdxCustomGraphicFormat *format = GetGraphicFormats()->FindByGraphic(&graphic->graphicClass());
        keyColour = picture->TransparentColor();
        if (keyColour == uint32_t(clNone) && format)
            keyColour = format->GetTransparentColor(graphic);
        isVector = picture->GraphicIsVector();
        hasMask = (picture->TransparentColor() != clNone && picture->Transparent())
                  || (format && format->HasMaskColor(graphic));
        hasAlpha = filter.UsePNGAlpha() && format && format->HasAlphaChanel(graphic);
        isTranslucent = format && format->IsTranslucent();
        useTransparency = transparency && (hasMask || hasAlpha) && !signature;
    } else {
        useTransparency = view->Color() == clNone && transparency;
    }
    keyColour = uint32_t(ColorToRGB(TColor(keyColour))) & 0xFFFFFF;

    // Geometry in report pixels.
    TvdRectF rb = view->GetRealBounds();
    double absLeft = double(view->AbsLeft()), absTop = double(view->AbsTop());
    const double vw = double(view->Width()), vh = double(view->Height());
    const double W = double(rb.Right) - rb.Left, H = double(rb.Bottom) - rb.Top;
    if (formMode) {
        rb = TvdRectF{0, 0, float(W), float(H)};
        absLeft = absTop = 0;
    }
    // Tells how far the view's own edge lies inside its real bounds: 0 when the near edges meet,
    // the whole difference when the far edges meet, otherwise half. A view 100 wide at 50 in
    // bounds from 40 to 150 meets the far edge, so the inset is 10 and X is 40.
    auto inset = [](double size, double own, double abs, double lo, double hi) {
        if (size == own || abs == lo)
            return 0.0;
        if (abs + own == hi)
            return size - own;
        return (size - own) / 2;
    };
    const double X = absLeft - inset(W, vw, absLeft, rb.Left, rb.Right);
    const double Y = absTop - inset(H, vh, absTop, rb.Top, rb.Bottom);

    double s = 1;
    const auto brush = view->BrushStyle();
    const bool solidOrClear = brush == TvdxCustomFill::bsSolid || brush == TvdxCustomFill::bsClear;
    const bool printOptimized = filter.PrintOptimized();
    if ((printOptimized || view->inherits("TvdxCustomMemoView")) && solidOrClear)
        s = 3;
    else if (className(view) == QLatin1String("TvdxBarCodeView") && !printOptimized)
        s = 2;
    // A set DPI counts relative to 96: 300 turns a scale of 1 into 3.125. Otherwise an original of
    // 2000 x 1000 shown in 500 x 250 has 16 times the pixels, so the scale grows by 4.
    if (picture) {
        const double gp = double(picture->GraphicWidth()) * picture->GraphicHeight();
        if (filter.PictureDPI() > 0)
            s = filter.PictureDPI() * s / 96;
        else if (filter.SaveOriginalImages() && W * H > 0 && gp > W * H)
            s *= std::sqrt(gp / (W * H));
    }
    // Overrides the choices above: 4096 x 4096 at scale 3 exceeds the limit, so the scale drops to
    // 2 and the raster becomes 8192 x 8192.
    if (W * H * s * s > kMaxRasterPixels)
        s = std::sqrt(kMaxRasterPixels / (W * H));
    const int iw = toInt(W * s), ih = toInt(H * s);
    if (iw < 1 || ih < 1)
        return finish(-1);

    QColor background;
    // For a colour key the raster of a non-vector view starts in the key colour, so that pixels
    // left untouched match it and are masked out. With alpha alone it starts transparent, so that
    // the alpha channel shows what was drawn.
    if (useTransparency && (!isVector || isTranslucent)) {
        if (isVector && isTranslucent)
            background = Qt::black;
        else if (hasAlpha && !hasMask)
            background = Qt::transparent;
        else
            background = QColor(keyColour & 0xFF, (keyColour >> 8) & 0xFF, (keyColour >> 16) & 0xFF);
    } else {
        background = hasAlpha && useTransparency ? Qt::transparent : Qt::white;
    }
    // A raster on an opaque background stays opaque whatever is drawn on it:
    // without alpha it has the same pixels, and the JPEG encoder reads it
    // without a converted copy (a picture's raster can reach 256 MiB).
    const bool opaque = background.alpha() == 255;
    QImage img(iw, ih, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        throw EPDFExportError(QStringLiteral("%1 cannot be drawn: not enough memory for %2 x %3 pixels")
                                  .arg(view->Name()).arg(iw).arg(ih));
    img.fill(background);
    {
        QPainterCanvas canvas(img);
        // A view that does not draw whole makes no document: the failure goes
        // to the report's errors, and the export goes on only to name every
        // such view before it refuses to write the file.
        try {
            // Shifts the drawing to the raster's origin in whole pixels: X of 10.5 at scale 3
            // gives -31. Form mode asks the view for its position again because absLeft and absTop
            // were set to 0 above.
            const double offX = formMode ? -double(view->AbsLeft()) * s : -std::trunc(X * s);
            const double offY = formMode ? -double(view->AbsTop()) * s : -std::trunc(Y * s);
            drawNamed(view, [&] { view->DrawClipped(canvas, s, s, offX, offY); });
        } catch (const EPDFCannotDraw &e) {
            if (!filter.Report())
                throw;
            filter.NoteExportError(e.message());
        }
    }

    TMaskArray mask;
    // Must come before layOnWhite, which wipes out the alpha, and before the JPEG encoding, which
    // would disturb exact colour matches. The colour key wins when a picture has both.
    if (useTransparency) {
        if (hasMask)
            mask = MakeColorKeyMask(img, keyColour);
        else if (hasAlpha)
            mask = MakeAlphaMask(img);
    }
    // JPEG carries no alpha, and a fully transparent premultiplied pixel would come out black.
    if (!opaque)
        layOnWhite(img);
    const bool grey = className(view) == QLatin1String("TvdxBarCodeView") || qobject_cast<TvdxCustomLineView *>(view)
                      || qobject_cast<TvdxShapeView *>(view);
    const int index = OutJpegImage(poh, img, grey, mask);
    if (poh.FPageXObjects)
        poh.FPageXObjects->Add(index);
    // The matrix stretches the image's unit square to its size in points, 0.75 per pixel (200
    // pixels are 150 points), and places its lower left corner, hence Y + H. q and Q keep the
    // matrix from what follows.
    filter.WriteOp(QStringLiteral("q"));
    filter.WriteOp(Fixed2(W * 0.75) + QStringLiteral(" 0 0 ") + Fixed2(H * 0.75) + u' ' + Fixed2(filter.PdfX(X)) + u' '
                   + Fixed2(filter.PdfY(Y + H)) + QStringLiteral(" cm"));
    filter.WriteOp(QStringLiteral("/Im%1 Do").arg(index));
    filter.WriteOp(QStringLiteral("Q"));
    return finish(index);
}

// A view that isn't exportable gets nothing, not even its fill; one with a missing or empty
// metafile still gets fill and frame. Unlike in OutPicture, a drawing failure goes straight to the
// caller. With appearance set the frame is left out.
void DrawViewAsMetafile(TvdxPDFExport &filter, TvdxPDFDocument &doc, TvdxView *view, bool appearance)
{
    if (!view->IsEMFExportable())
        return;
    filter.WriteFill(view);
    std::unique_ptr<TvdxMetafile> mf;
    drawNamed(view, [&] { mf.reset(view->GetVectorGraphic(false, &doc.Fonts().Shaping())); });
    // Declared outside the block below because the buffer reads from it and must not outlive it.
    QByteArray bytes = mf ? mf->Data() : QByteArray();
    if (!bytes.isEmpty()) {
        TvdRectF b = view->GetRealBounds();
        if (doc.POH().IsBBoxRelative())
            b = TvdRectF{0, 0, b.Right - b.Left, b.Bottom - b.Top};
        const TPdfRect rect{filter.PdfX(b.Left), filter.PdfY(b.Top), filter.PdfX(b.Right), filter.PdfY(b.Bottom)};
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TEMFtoPDFExport player(in, doc.OutStream(), rect, doc.POH());
        const QString cls = className(view).toUpper();
        player.ForceMitterLineJoin = player.ForceButtLineCap
            = cls == QLatin1String("TVDXBARCODEVIEW") || cls == QLatin1String("TVDXBARCODE2DVIEW");
        player.ForceNullBrush = qobject_cast<TvdxShapeView *>(view) != nullptr;
        player.Transparency = filter.Transparency();
        player.ForceAnsi = filter.IsPDFA() && cls == QLatin1String("TVDXCHECKBOXVIEW");
        auto *memo = qobject_cast<TvdxMemoView *>(view);
        // False only for a memo with clipping turned off; other views are clipped.
        player.Clipped = !(memo && !memo->Clipped());
        auto *text = qobject_cast<TvdxCustomMemoView *>(view);
        player.LetterSpaced = text && text->CharSpacing() != 0;
        player.PictureDPI = filter.PictureDPI();
        player.Precision = filter.CurvePrecision();
        player.Fonts = &filter.Fonts();
        drawNamed(view, [&] { player.PlayMetaFile(); });
    }
    if (!appearance)
        filter.WriteFrame(view->Frame(), filter.ViewToPdfRect(view));
}
