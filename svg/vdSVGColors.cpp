/*
 * Turns the text of SVG colour and paint attributes into TSVGPaint and TSVGColorSW values.
 * ParsePaint tries the keywords, then hex digits, then a reference with a fallback, then the
 * function forms, and last the table of colour names; the first form that fits decides. A text
 * that fails leaves the caller's value as it was, so what the caller passes in serves as the
 * default. ParseColor runs the same parser on a scratch paint and passes on a colour or the one
 * keyword it was told to accept. The name index is built on first use and shared by later lookups.
 */
#include "svg/vdSVGColors.h"

#include "svg/vdSVGValues.h"

#include "svg/vdSVGNameIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// rgb is packed as 0xRRGGBB, red in the high byte; DecodeColorName unpacks it by shifting.
struct NamedColor {
    const char *name;
    uint32_t rgb;
};

// Aliases such as aqua and cyan, or gray and grey, have their own rows with equal values, so the
// lookup needs no alias rule. SVGColorNameCount counts rows, not distinct colours.
const NamedColor kColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3}, {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080},
    {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500},
    {"orangered", 0xff4500}, {"orchid", 0xda70d6}, {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb}, {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090},
    {"snow", 0xfffafa}, {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c},
    {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee}, {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
};

// Colour names in any letter case.
const TSVGNameIndex<uint32_t> &colorNames()
{
    // A function-local static is filled by the first call, once even when threads race, so no
    // order of static initialisation between files matters.
    static const TSVGNameIndex<uint32_t> names = [] {
        TSVGNameIndex<uint32_t> h(std::size(kColors), true);
        for (const NamedColor &c : kColors)
            h.Insert(QLatin1String(c.name), c.rgb);
        return h;
    }();
    return names;
}

// Gives -1 for anything but an ASCII hex digit, so the caller has to test the result before using
// it in arithmetic.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

uint8_t roundByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// Functional arguments: only commas separate.
class Args {
public:
    explicit Args(QStringView s) : m_rest(s) {}
    // Cuts the next argument off m_rest and returns false once only blanks remain. Two commas in a
    // row yield an empty argument with a true result, which the number readers then have to
    // refuse. As blanks do not separate, "255 0 0" arrives as one argument and fails as a number.
    bool next(QStringView &arg)
    {
        m_rest = m_rest.trimmed();
        if (m_rest.isEmpty())
            return false;
        const qsizetype comma = m_rest.indexOf(u',');
        arg = (comma < 0 ? m_rest : m_rest.left(comma)).trimmed();
        // Without a further comma the rest becomes empty, which makes the next call return false.
        m_rest = comma < 0 ? QStringView() : m_rest.mid(comma + 1);
        return true;
    }

private:
    // Views the caller's text without owning it: that text must outlive this object and the
    // arguments it hands out.
    QStringView m_rest;
};

// Reads one of r, g, b as a percentage or a whole number, each channel choosing its form by
// itself. out is written only on success.
bool channel(Args &args, uint8_t &out)
{
    QStringView a;
    if (!args.next(a))
        return false;
    const qsizetype pct = a.indexOf(u'%');
    // The sign counts only as the last character; "50%x" goes on to the integer reader and fails
    // there.
    if (pct >= 0 && pct == a.size() - 1) {
        float v;
        if (!TryStrToSingle(a.left(pct), v))
            return false;
        // 50% becomes 127.5 and is rounded to 128.
        out = roundByte(double(std::clamp(v, 0.0f, 100.0f)) * 255.0 / 100.0);
        return true;
    }
    bool ok = false;
    const qlonglong v = a.toLongLong(&ok);
    if (!ok)
        return false;
    // Clamped while still 64 bits wide, so 300 gives 255 instead of wrapping to 44.
    out = uint8_t(std::clamp<qlonglong>(v, 0, 255));
    return true;
}

// A percentage is refused here, and with it the whole colour; numbers outside 0 to 1 are clamped.
bool alpha(Args &args, float &out)
{
    QStringView a;
    float v;
    if (!args.next(a) || a.contains(u'%') || !TryStrToSingle(a, v))
        return false;
    out = std::clamp(v, 0.0f, 1.0f);
    return true;
}

bool hue(Args &args, double &out)
{
    QStringView a;
    float v;
    if (!args.next(a) || !TryStrToSingle(a, v))
        return false;
    // fmod keeps the sign of its first operand, so -30 stays -30 and needs the added turn to
    // become 330; 390 becomes 30.
    double d = std::fmod(double(v), 360.0);
    if (d < 0)
        d += 360;
    out = d;
    return true;
}

// The percent sign is required: "50%" gives 0.5, while "50" fails and leaves the colour unset.
bool percent(Args &args, double &out)
{
    QStringView a;
    float v;
    if (!args.next(a) || !a.endsWith(u'%') || !TryStrToSingle(a.chopped(1), v))
        return false;
    out = std::clamp(double(v), 0.0, 100.0) / 100.0;
    return true;
}

// Gives one channel from a hue in turns. It rises from m1 to m2 over the first sixth, stays at m2
// up to a half, falls back until two thirds and is m1 after that.
double hueToRgb(double m1, double m2, double t)
{
    // The caller shifts the hue by a third of a turn up or down at most, so one wrap is enough.
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return m1 + (m2 - m1) * 6 * t;
    if (2 * t < 1)
        return m2;
    if (3 * t < 2)
        return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6;
    return m1;
}

// Clears URI so that a paint which held a reference before does not keep its identifier. Fallback
// is left alone, as it has a meaning only beside vdx_URI.
void setRGBA(TSVGPaint &p, uint8_t r, uint8_t g, uint8_t b, float a)
{
    p.SW = vdx_RGBA;
    p.R = r;
    p.G = g;
    p.B = b;
    p.Alpha = a;
    p.URI.clear();
}

} // namespace

int SVGColorNameCount() { return int(std::size(kColors)); }

// Writes value only on a hit, so ParsePaint can use it as its last attempt without checking the
// result.
bool DecodeColorName(const QString &name, TSVGPaint &value)
{
    uint32_t rgb;
    if (!colorNames().Find(name, rgb))
        return false;
    // The casts keep the low eight bits: for coral, 0xff7f50 shifted by 8 is 0xff7f, and 0x7f
    // remains as green.
    setRGBA(value, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 1);
    return true;
}

// Calls itself for the two parts of a reference with a fallback. The text is not trimmed as a
// whole, so a blank before "#" or "rgb(" defeats those forms.
void ParsePaint(const QString &text, TSVGPaint &paint)
{
    if (text.isEmpty())
        return;
    if (text == QLatin1String("none") || text == QLatin1String("transparent")) {
        // Keywords change SW alone; the colour fields and URI keep their former content and must
        // not be read under such an SW.
        paint.SW = svg_none;
        return;
    }
    // The keyword in any letter case (CSS keywords ignore case).
    if (text.compare(QLatin1String("currentcolor"), Qt::CaseInsensitive) == 0) {
        paint.SW = svg_currentcolor;
        return;
    }
    if (text == QLatin1String("inherit")) {
        paint.SW = svg_inherit;
        return;
    }
    if (text == QLatin1String("context-stroke")) {
        paint.SW = svg_context_stroke;
        return;
    }
    if (text == QLatin1String("context-fill")) {
        paint.SW = svg_context_fill;
        return;
    }
    if (text.startsWith(u'#')) {
        // #rgb, #rgba, #rrggbb and #rrggbbaa.
        const qsizetype n = text.size() - 1;
        // This check also keeps the index into d within its eight elements. A text starting with
        // "#" ends in this branch whether it is valid or not.
        if (n != 3 && n != 4 && n != 6 && n != 8)
            return;
        int d[8];
        for (qsizetype i = 0; i < n; ++i)
            if ((d[i] = hexDigit(text.at(i + 1))) < 0)
                return;
        // One digit stands for two equal ones, and multiplying by 17 doubles it: 8 * 17 = 136 =
        // 0x88. So #f80 gives 255, 136, 0, and #f808 adds an alpha of 136 / 255, about 0.53.
        if (n <= 4)
            setRGBA(paint, uint8_t(d[0] * 17), uint8_t(d[1] * 17), uint8_t(d[2] * 17), n == 4 ? d[3] * 17 / 255.0f : 1);
        else
            setRGBA(paint, uint8_t(d[0] * 16 + d[1]), uint8_t(d[2] * 16 + d[3]), uint8_t(d[4] * 16 + d[5]),
                    n == 8 ? (d[6] * 16 + d[7]) / 255.0f : 1);
        return;
    }
    // A reference followed by the paint to use when it names no paint
    // server: url(#id) red, url(#id) none, url(#id) currentColor.
    if (const qsizetype close = text.indexOf(u')');
        close >= 0 && close + 1 < text.size() && text.startsWith(QLatin1String("url("), Qt::CaseInsensitive)) {
        // Something follows the first closing bracket here. Both inner calls get a shorter text,
        // and the first one ends at its bracket, so it cannot come back to this branch and the
        // recursion ends.
        const QString fallbackText = text.mid(close + 1).trimmed();
        if (fallbackText.isEmpty())
            return;
        TSVGPaint reference, fallback;
        ParsePaint(text.left(close + 1), reference);
        ParsePaint(fallbackText, fallback);
        // A second reference, inherit or a context keyword is no valid fallback; the paint then
        // stays wholly unchanged.
        if (reference.SW != vdx_URI
            || (fallback.SW != vdx_RGBA && fallback.SW != svg_none && fallback.SW != svg_currentcolor))
            return;
        // The copy brings over the fallback's colour, after which SW is replaced. "url(#a) red"
        // ends with SW vdx_URI, URI "a", R 255 and Fallback vdx_RGBA.
        paint = fallback;
        paint.SW = vdx_URI;
        paint.URI = reference.URI;
        paint.Fallback = fallback.SW;
        return;
    }
    // The position decides the branch below: 0 and 1 are rgb, 2 and 3 hsl, 4 url, and the odd ones
    // of the first four also need an alpha. The bracket in the prefix keeps "rgb(" from matching
    // "rgba(".
    static const QLatin1String prefixes[] = {QLatin1String("rgb("), QLatin1String("rgba("), QLatin1String("hsl("),
                                             QLatin1String("hsla("), QLatin1String("url(")};
    if (text.endsWith(u')')) {
        for (int k = 0; k < 5; ++k) {
            // Function names are not case-sensitive: RGB( is rgb(.
            if (!text.startsWith(prefixes[k], Qt::CaseInsensitive))
                continue;
            const QStringView inner = QStringView(text).mid(prefixes[k].size(), text.size() - prefixes[k].size() - 1);
            Args args(inner);
            if (k <= 1) {
                uint8_t r, g, b;
                float a = 1;
                // The && chain fixes the reading order, since each call uses up one argument. The
                // locals reach paint only when the whole chain succeeds.
                if (channel(args, r) && channel(args, g) && channel(args, b) && (k == 0 || alpha(args, a)))
                    setRGBA(paint, r, g, b, a);
            } else if (k <= 3) {
                double h, s, l;
                float a = 1;
                if (hue(args, h) && percent(args, s) && percent(args, l) && (k == 2 || alpha(args, a))) {
                    // m2 is the highest and m1 the lowest channel value. hsl(120, 100%, 50%) gives
                    // m2 = 1 and m1 = 0; with t = 1/3, green falls on the plateau and red and blue
                    // on m1, which makes 0, 255, 0.
                    const double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
                    const double m1 = 2 * l - m2;
                    const double t = h / 360.0;
                    setRGBA(paint, roundByte(hueToRgb(m1, m2, t + 1.0 / 3) * 255), roundByte(hueToRgb(m1, m2, t) * 255),
                            roundByte(hueToRgb(m1, m2, t - 1.0 / 3) * 255), a);
                }
            } else {
                QStringView ref = inner.trimmed();
                // Only a matching pair of quotes is removed. The size test keeps a single quote
                // character from counting as both ends.
                if (ref.size() >= 2 && (ref.front() == u'\'' || ref.front() == u'"') && ref.back() == ref.front())
                    ref = ref.mid(1, ref.size() - 2);
                // Only references within the document are taken; a url without "#" leaves the
                // paint unchanged.
                if (ref.startsWith(u'#')) {
                    paint.SW = vdx_URI;
                    paint.URI = ref.mid(1, 255).toString();
                    // Resets what an earlier reference in the same paint may have left.
                    paint.Fallback = vdx_noMater;
                }
            }
            // A matched function name ends the parsing even when its arguments were bad, so such a
            // text is not looked up as a colour name.
            return;
        }
    }
    DecodeColorName(text, paint);
}

void ParseColor(const QString &text, TSVGSpecificWord allowedWord, TSVGColorSW &color)
{
    if (text.isEmpty())
        return;
    // The scratch paint starts as vdx_noMater and keeps that when the text is not recognised. The
    // test against vdx_noMater below stops such a failure from passing as an allowed keyword.
    TSVGPaint p;
    ParsePaint(text, p);
    if (p.SW == vdx_RGBA)
        color = {vdx_RGBA, p.R, p.G, p.B, p.Alpha};
    else if (p.SW == allowedWord && p.SW != vdx_noMater)
        color.SW = allowedWord;
}

TSVGPaint ColorToPaint(const TSVGColor &c)
{
    TSVGPaint p;
    setRGBA(p, c.R, c.G, c.B, c.Alpha);
    return p;
}

// SW is dropped: if a keyword was left unresolved, the result is just whatever the colour fields
// hold.
TSVGColor ColorSWToColor(const TSVGColorSW &c) { return {c.R, c.G, c.B, c.Alpha}; }

TSVGColor PaintToColor(const TSVGPaint &p, float alphaFactor) { return {p.R, p.G, p.B, p.Alpha * alphaFactor}; }
