// Text records of a replayed metafile: each EMR_EXTTEXTOUTW becomes one PDF
// text object in the document's embedded fonts, placed by the record's
// alignment, turned by the escapement and the world transform, its
// characters kept at the recorded advances.
#include "core/vdUtils.h"
#include "export/pdf/emf/vdxEMFRecords.h"
#include "export/pdf/emf/vdxEMFtoPDFExport.h"
#include "export/pdf/fonts/vdxPDFFontTables.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDFFonts.h"
#include "export/pdf/vdxExportPDFText.h"
#include "platform/Rounding.h"

#include <QRect>
#include <cmath>
#include <numbers>

namespace vdxEMFtoPDFText {

constexpr double kEMFSizeFactor = 0.99647222;
constexpr double kStrikeWidth = 0.05656908499505021;

bool sameWidthFace(const QString &name)
{
    for (const char *prefix : {"Arial", "Calibri", "Cambria", "Gotham", "Meiryo", "Times New Roman"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

double sign(double v) { return v < 0 ? -1 : 1; }

} // namespace vdxEMFtoPDFText

TEMFtoPDFExport::TEMFFont TEMFtoPDFExport::CreateEMFFont()
{
    const TDeviceContext &dc = DC();
    TEMFFont f;
    f.Name = dc.FontFamily();
    f.Charset = dc.FontCharSet();
    f.Color = dc.FData.TextColor;
    f.Bold = dc.FontWeight() > 550;
    f.Italic = dc.FontItalic();
    f.Underline = dc.FontUnderline();
    f.StrikeOut = dc.FontStrikeOut();
    if (dc.IsFontHeight() && Fonts) {
        // A cell height: the character size is the font's share of it.
        TEMFFont probe = f;
        probe.Size = 12;
        TvdFont keyed;
        MakeTvdFont(probe, keyed);
        const int index = FontIndexOf(*Fonts, keyed);
        f.DownSizeFactor = Fonts->Get(index)->FontHeightToPointSizeFactor();
    }
    f.PreciseSize = Len(dc.FontSize() * f.DownSizeFactor);
    // A recorded height can be any 32-bit value times the page scale.
    f.Size = RoundInt(f.PreciseSize);
    return f;
}

void TEMFtoPDFExport::MakeTvdFont(const TEMFFont &f, TvdFont &font) const
{
    font.SetName(f.Name);
    font.SetSize(std::max(1, f.Size));
    font.SetCharset(f.Charset);
    font.SetColor(int(f.Color & 0xFFFFFF));
    TvdFont::TFontStyles style;
    if (f.Bold)
        style |= TvdFont::fsBold;
    if (f.Italic)
        style |= TvdFont::fsItalic;
    if (f.Underline)
        style |= TvdFont::fsUnderline;
    if (f.StrikeOut)
        style |= TvdFont::fsStrikeOut;
    font.SetStyle(style);
}

void TEMFtoPDFExport::DoExtTextOutW(const TEnhMetaObj &r)
{
    const TEMRExtTextOutWObj t(r);
    const TDeviceContext &dc = DC();
    const bool compatible = t.iGraphicsMode() != 2;
    q();
    if (t.IsOption(2)) { // ETO_OPAQUE
        Out(ColorToPdfRGB(TColor(dc.FData.BkColor & 0xFFFFFF)) + QStringLiteral(" rg"));
        // The record's opaque rectangle, its right and bottom edges outside;
        // any 32-bit values, taken as they are.
        ScalingOnly = compatible;
        const TPdfRect opaque = RectOf(r.I32(56), r.I32(60), r.I32(64), r.I32(68));
        ScalingOnly = false;
        Out(ReStr(opaque));
        Out(FillOp("f"));
    }
    // The record's bounds in logical units.
    const QPointF scale = dc.XFormScale();
    const double sx = scale.x() != 0 ? scale.x() : 1, sy = scale.y() != 0 ? scale.y() : 1;
    const QPoint tl = dc.FData.DeviceTopLeft;
    const double bl = std::floor((double(r.I32(8)) - tl.x()) / sx), bt = std::floor((double(r.I32(12)) - tl.y()) / sy);
    const double br = std::ceil((double(r.I32(16)) - tl.x()) / sx), bb = std::ceil((double(r.I32(20)) - tl.y()) / sy);
    if (dc.FData.BkMode == 2 && dc.FData.Brush && !BrushNull()) {
        WriteBrush();
        Out(ReStr(RectOf(bl, bt, br, bb)));
        Out(FillOp("f"));
    }
    FTextBoundsHeight = bb - bt;
    FTextBoundsPdfHeight = std::abs(Pt(0, bt).y() - Pt(0, bb).y());

    const bool rtlReading =
        t.IsOption(0x80) || (dc.FData.TextAlignmentMode & 0x100) || (dc.FData.Layout & 1);
    const bool isRTL = rtlReading && (dc.FontCharSet() == 177 || dc.FontCharSet() == 178);
    // Glyph indexes go to the font as they are; only right-to-left text
    // turns them back into characters, to be shaped again.
    const bool glyphIndexes = !isRTL && t.IsOption(0x10);
    const QString text = t.OutputString(dc.FontFamily(), isRTL, isRTL && t.IsOption(0x10));
    if (!text.isEmpty() && Fonts)
        WriteTextRecord(r, text, rtlReading, glyphIndexes, !isRTL);
    Q();
}

void TEMFtoPDFExport::WriteTextRecord(const TEnhMetaObj &r, const QString &text, bool rtlReading, bool glyphIndexes,
                                      bool logicalDx)
{
    using namespace vdxEMFtoPDFText;
    const TEMRExtTextOutWObj t(r);
    const TDeviceContext &dc = DC();
    const bool compatible = t.iGraphicsMode() != 2;
    const TEMFFont font = CreateEMFFont();

    if (t.IsOption(4)) { // ETO_CLIPPED
        ScalingOnly = compatible;
        Out(ReStr(RectOf(r.I32(56), r.I32(60), r.I32(64), r.I32(68))));
        ScalingOnly = false;
        Out(FillOp("W"));
        Out(QStringLiteral("n"));
    }

    // Alignment in logical units.
    const double theta = dc.FontRadian();
    const double L = double(t.TextLength()), z = dc.FontSize();
    static constexpr double kV[] = {0.92, -0.23, 0}; // top, bottom, baseline
    static constexpr double kH[] = {0, -1, -0.5};    // left, right, centre
    TvdFont tvdFont;
    MakeTvdFont(font, tvdFont);
    double V = kV[dc.VAlign()];
    const double H = kH[dc.HAlign()];
    // From the top, a face whose ascent reaches past its em (tall scripts)
    // stands as low as the canvas set it.
    if (dc.VAlign() == 0) {
        const double ascent = Fonts->Get(FontIndexOf(*Fonts, tvdFont))->CanvasAscent() / 1000;
        if (ascent > 1)
            V = ascent;
    }
    const double dx = L * std::cos(theta) * H + std::sin(theta) * V * z;
    const double dy = -L * std::sin(theta) * H + std::cos(theta) * V * z;
    QPointF S(1, 1);
    if (compatible)
        S = QPointF(sign(dc.XForm().eM11), sign(dc.XForm().eM22));
    const QPoint ref = t.ptlReference();
    const QPointF logical(ref.x() + S.x() * dx, ref.y() + S.y() * (dy - z * (1 - font.DownSizeFactor)));
    QPointF P = Pt(logical.x(), logical.y());

    // Text below a clip that leaves it no room is not written.
    if (Clipped && FTextBoundsHeight == 0 && FLastClipRect.bottom() != 0 && logical.y() > FLastClipRect.bottom())
        return;
    if (font.Name == QLatin1String("Cambria Math"))
        P.ry() -= (FTextBoundsPdfHeight - font.Size) / 2.25;
    else if (font.Name == QLatin1String("Segoe UI Symbol"))
        P.ry() -= (FTextBoundsPdfHeight - font.Size) / 2.5;

    int angle = dc.FontOrientation();
    if (!compatible)
        angle += dc.LineOrientation();
    if (angle != 0) {
        TRotation2D rotation;
        rotation.Init(angle / 10.0 * std::numbers::pi / 180, QPointF(0, 0), Precision);
        Out(rotation.Matrix() + QStringLiteral(" cm"));
        P = rotation.Turn(P);
    }
    if (dc.FontOrientation() >= -1799 && dc.FontOrientation() <= -1 && dc.XForm().eM22 < 0 && compatible)
        Out(QStringLiteral("-1 0 0 -1 ") + FloatToPDFStr(Precision, 2 * P.x()) + u' '
            + FloatToPDFStr(Precision, 2 * (P.y() + font.PreciseSize * kEMFSizeFactor)) + QStringLiteral(" cm"));

    const bool formMode = FPOH.IsBBoxRelative();
    if (formMode) {
        Out(QStringLiteral("/Tx BMC"));
        Out(QStringLiteral("q"));
    }
    const int fontIndex = GetObjFontNumber(FPOH, *Fonts, tvdFont);
    TvdxPDFFont &pdfFont = *Fonts->Get(fontIndex);
    double size;
    if (!compatible) {
        size = font.PreciseSize * kEMFSizeFactor;
    } else {
        float corr = 1;
        if (EMFPDFFontCorrections().IsGetCorrection(font.Name, corr))
            size = font.Size * double(corr);
        else
            size = std::trunc(font.Size * kEMFSizeFactor * 10) / 10;
    }
    Out(QStringLiteral("BT"));
    Out(QString::fromLatin1(pdfFont.Name) + u' ' + FloatToFixedStr(size, 3, u'.') + QStringLiteral(" Tf"));
    Out(QStringLiteral("[] 0 d"));
    Out(ColorToPdfRGB(TColor(font.Color & 0xFFFFFF)) + QStringLiteral(" rg"));
    Out(PointToStr(P, Precision) + QStringLiteral(" Td"));

    pdfFont.SetForceAnsi(ForceAnsi);
    pdfFont.SetSameCharacterWidth(sameWidthFace(font.Name));
    // The recorded advances of the characters in reading order, in
    // thousandths of the em written: shaped text (right to left, marks,
    // ligatures) goes cluster by cluster where they put it.
    QList<double> advances;
    if (logicalDx && !glyphIndexes) {
        const QList<int32_t> dx = t.OutputDx();
        // Lengths of one logical unit and more scale alike; a character
        // that takes no room keeps none.
        if (dx.size() == text.size() && size > 0) {
            const double unit = LenToDevX(1) * FEMFtoPDFFactor.x() * 1000 / size;
            for (int32_t v : dx)
                advances.append(v * unit);
        }
    }
    TRemapedString rs;
    try {
        rs = pdfFont.SoftRemapString(text, rtlReading, glyphIndexes, advances, LetterSpaced);
    } catch (...) {
        pdfFont.SetForceAnsi(false);
        pdfFont.SetSameCharacterWidth(false);
        throw;
    }
    pdfFont.SetForceAnsi(false);
    pdfFont.SetSameCharacterWidth(false);
    const bool small = std::nearbyint(Len(dc.FontSize())) <= 20;

    const QString italic = ItalicSimulation(tvdFont);
    const QString bold = BoldSimulation(tvdFont);
    if (!italic.isEmpty())
        Out(italic + u' ' + PointToStr(P, 3) + QStringLiteral(" Tm"));
    if (!bold.isEmpty())
        Out(bold);
    if (!rs.Emit.isEmpty() || rs.Placed) {
        // Right-to-left text in reading order, each code at its place (so
        // are marks shaping moved and characters at the recorded advances).
        QByteArray shown;
        const TvdxPDFFont *written = &pdfFont;
        AppendLineShow(shown, {TPDFFontRun{&pdfFont, &tvdFont, nullptr, rs}}, false, 0, written, size);
        shown.replace("\r\n", "\n");
        shown.chop(1);
        Out(QString::fromLatin1(shown));
    } else if (rtlReading || !rs.IsValidCharWidth || rs.IsHasLigatures) {
        Out(u'<' + QString::fromLatin1(GlyphsToHex(rs.Data)) + QStringLiteral("> Tj"));
    } else {
        // As the advances above: a character that takes no room (a joiner)
        // keeps none.
        const double unit = LenToDevX(1) * FEMFtoPDFFactor.x() * 1000 / std::max(1, font.Size);
        QList<double> widths;
        for (int32_t v : t.OutputDx())
            widths.append(v * unit);
        Out(QStringLiteral("[<") + QString::fromLatin1(GlyphsToTJ(rs, widths, small)) + QStringLiteral(">] TJ"));
    }
    Out(QStringLiteral("ET"));
    if (formMode) {
        Out(QStringLiteral("EMC"));
        Out(QStringLiteral("Q"));
    }
    if (!bold.isEmpty())
        Out(QStringLiteral("0 Tr"));

    if (font.Underline || font.StrikeOut) {
        const double width = Len(double(t.TextLength()));
        const double lineSize = compatible ? font.Size : font.PreciseSize;
        Out(QStringLiteral("[] 0 d"));
        Out(ColorToPdfRGB(TColor(dc.FData.TextColor & 0xFFFFFF)) + QStringLiteral(" RG"));
        auto line = [&](double dy, double w) {
            const double y = P.y() + dy * lineSize;
            Out(PairToStr(Precision, P.x(), y) + QStringLiteral(" m"));
            Out(PairToStr(Precision, P.x() + width, y) + QStringLiteral(" l"));
            Out(FloatToFixedStr(w * lineSize, 2, u'.') + QStringLiteral(" w"));
            Out(QStringLiteral("S"));
        };
        if (font.Underline)
            line(-0.12, 0.08);
        if (font.StrikeOut)
            line(0.28, kStrikeWidth);
    }
}
