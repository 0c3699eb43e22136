/*
 * Turns colours, frame line styles and rectangles into the text that PDF page content takes. The
 * Append functions add bytes straight to the caller's buffer; their QString forms run the same
 * code on a buffer of their own through latin1Of, so both spell a value alike. Colours come in
 * three spellings: two decimals, up to three trimmed decimals, and hundredths cut by integer
 * division. A colour is operands only and the caller adds rg or RG, while dash patterns and
 * rectangles bring their operators.
 */
#include "export/pdf/vdxExportPDFForms.h"

#include "core/vdUtils.h"
#include "export/pdf/vdxExportHelpers.h"

namespace {

template <class Append>
QString latin1Of(Append append)
{
    QByteArray s;
    append(s);
    return QString::fromLatin1(s);
}

void appendChannel(QByteArray &out, int v)
{
    if (v <= 0) {
        out += '0';
    } else if (v >= 255) {
        out += '1';
    } else {
        // The ends are taken above, so d stays within 0 and 99 and always fills two digits. The
        // division cuts: 128 gives 12800 / 256 = 50, "0.50", and 254 gives 99, "0.99".
        const int d = v * 100 / 256;
        out += "0.";
        out += char('0' + d / 10);
        out += char('0' + d % 10);
    }
}

} // namespace

QString Fixed2(double value) { return FloatToFixedStr(value, 2, u'.'); }

void AppendPdfColor(QByteArray &out, TColor color)
{
    const TColor c = ColorToRGB(color);
    if (c == clBlack) {
        out += "0 0 0";
    } else if (c == clWhite) {
        out += "1 1 1";
    } else {
        AppendFixed2(out, GetRValue(c) / 255.0);
        out += ' ';
        AppendFixed2(out, GetGValue(c) / 255.0);
        out += ' ';
        AppendFixed2(out, GetBValue(c) / 255.0);
    }
}

QString PdfColorStr(TColor color)
{
    return latin1Of([&](QByteArray &s) { AppendPdfColor(s, color); });
}

void AppendColorToPdfRGB(QByteArray &out, TColor color)
{
    if (color == clNone) {
        out += "0 0 0";
        return;
    }
    const TColor c = ColorToRGB(color);
    AppendPDFFloat(out, 3, GetRValue(c) / 255.0);
    out += ' ';
    AppendPDFFloat(out, 3, GetGValue(c) / 255.0);
    out += ' ';
    AppendPDFFloat(out, 3, GetBValue(c) / 255.0);
}

QString ColorToPdfRGB(TColor color)
{
    return latin1Of([&](QByteArray &s) { AppendColorToPdfRGB(s, color); });
}

QString ChannelStr(int v)
{
    return latin1Of([&](QByteArray &s) { appendChannel(s, v); });
}

void AppendChannelColor(QByteArray &out, TColor color)
{
    const TColor c = ColorToRGB(color);
    appendChannel(out, GetRValue(c));
    out += ' ';
    appendChannel(out, GetGValue(c));
    out += ' ';
    appendChannel(out, GetBValue(c));
}

QString ChannelColorStr(TColor color)
{
    return latin1Of([&](QByteArray &s) { AppendChannelColor(s, color); });
}

void AppendDashPattern(QByteArray &out, TvdxFrameLine::TvdxFrameStyle style, double width)
{
    // Written as a negated test so that a NaN width also ends as a solid line.
    if (!(width >= 0.01)) {
        out += "[] 0 d";
        return;
    }
    switch (style) {
    case TvdxFrameLine::fsDash: out += "[13.5 4.5] 0 d"; break;
    case TvdxFrameLine::fsDot: out += "[2.25 2.25] 0 d"; break;
    case TvdxFrameLine::fsDashDot: out += "[6.75 4.5 2.25 4.5] 0 d"; break;
    case TvdxFrameLine::fsDashDotDot: out += "[6.75 2.25 2.25 2.25 2.25 2.25] 0 d"; break;
    case TvdxFrameLine::fsAltDot:
        // A dash of no length with a round cap paints a dot as wide as the line. Width 2 gives "[0
        // 3]": the line is 1.5 points wide, so dots stand two line widths apart.
        out += "1 J\r\n[0 ";
        AppendPDFFloat(out, 3, width * 1.5);
        out += "] 0 d";
        break;
    case TvdxFrameLine::fsSquare:
        // Dash and gap are both one line width in points, 1.5 each for width 2; the butt cap keeps
        // the dash from growing into the gap.
        out += "0 J\r\n[";
        AppendPDFFloat(out, 3, width * 0.75);
        out += ' ';
        AppendPDFFloat(out, 3, width * 0.75);
        out += "] 0 d";
        break;
    case TvdxFrameLine::fsSolid:
    case TvdxFrameLine::fsDouble:
    default: out += "[] 0 d"; break;
    }
}

QString DashPattern(TvdxFrameLine::TvdxFrameStyle style, double width)
{
    return latin1Of([&](QByteArray &s) { AppendDashPattern(s, style, width); });
}

void AppendRect(QByteArray &out, const TPdfRect &r)
{
    AppendPDFFloat(out, 3, r.Left);
    out += ' ';
    AppendPDFFloat(out, 3, r.Bottom);
    out += ' ';
    AppendPDFFloat(out, 3, r.Right - r.Left);
    out += ' ';
    AppendPDFFloat(out, 3, r.Top - r.Bottom);
    out += " re";
}

QString RectToPdfStr(const TPdfRect &r)
{
    return latin1Of([&](QByteArray &s) { AppendRect(s, r); });
}
