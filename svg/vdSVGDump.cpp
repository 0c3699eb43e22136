/*
 * Writes an element tree as indented text for reading or comparing. SVGDumpTree brings the tree up
 * to date and then walks it recursively, parents before children, into one output string. For an
 * attribute worth showing, the walk calls SVGDumpAttribute, which picks the element's typed
 * accessor by the kind of value. Floating-point values share one format through SVGDumpNumber, so
 * tiny rounding differences mostly vanish from the text.
 */
#include "svg/vdSVGDump.h"

#include "svg/vdSVGRoot.h"

#include <cmath>
#include <span>

QString SVGDumpNumber(float v)
{
    // Infinity, NaN and huge values must not reach the integer cast below, whose result would be
    // undefined for them.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15f)
        return QString::number(double(v), 'g', 6);
    const double r = std::nearbyint(double(v));
    // The tolerance hides float noise: 2.004 prints as 2, while 2.006 prints as 2.01 and 0.5 as
    // 0.50.
    if (std::fabs(double(v) - r) < 0.005) {
        if (r == 0)
            return QStringLiteral("0");
        return QString::number(qlonglong(r));
    }
    return QString::number(double(v), 'f', 2);
}

namespace {

// The parts are appended where they go: a deep tree's dump makes no string
// of each part first.
void appendNumbers(QString &out, std::span<const float> list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += u',';
        out += SVGDumpNumber(list[i]);
    }
}

QString numbers(std::span<const float> list)
{
    QString out;
    appendNumbers(out, list);
    return out;
}

// Alpha is added only below 1: a half-transparent orange reads #ff8000/0.50.
QString colour(const TSVGColor &c)
{
    // Width 2 with a zero as filler keeps six digits, so a channel of 10 prints as 0a.
    QString s = QStringLiteral("#%1%2%3")
                    .arg(c.R, 2, 16, QLatin1Char('0'))
                    .arg(c.G, 2, 16, QLatin1Char('0'))
                    .arg(c.B, 2, 16, QLatin1Char('0'));
    if (c.Alpha < 1)
        s += u'/' + SVGDumpNumber(c.Alpha);
    return s;
}

// A word without text prints as "-", so the place after "=" is not left blank.
QString word(TSVGSpecificWord w)
{
    const QString &t = SVGSpecificWordText(w);
    return t.isEmpty() ? QStringLiteral("-") : t;
}

void appendMatrix(QString &out, const TSVGTransform &m)
{
    const float v[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    out += u'(';
    appendNumbers(out, v);
    out += u')';
}

QString matrix(const TSVGTransform &m)
{
    QString out;
    appendMatrix(out, m);
    return out;
}

QString quoted(const QString &s) { return u'"' + s + u'"'; }

// Given on the element, or inherited from an ancestor that gives it. The
// ancestors' given attributes come down the walk as one set, so a deep tree
// is not climbed again for every attribute of every element.
bool shown(const TSVGAttributeObj &o, TSVGAttribute a, const TSVGAttributeSet &givenAbove)
{
    if (!o.IsDefault())
        return true;
    return o.IsInheritable() && givenAbove.test(a);
}

// Prints one element and then its children. givenAbove holds what the ancestors give and is not
// changed here.
void dump(TSVGElementObj &e, int depth, bool paths, const TSVGAttributeSet &givenAbove, QString &out)
{
    // A copy for each element: what it gives reaches its children but not its siblings.
    TSVGAttributeSet given = givenAbove;
    out.resize(out.size() + depth * 2, u' ');
    out += e.ElementName();
    if (!e.ID().isEmpty()) {
        out += QLatin1String(" #");
        out += e.ID();
    }
    for (int a = 0; a < SVGAttributeCount; ++a) {
        const auto attr = TSVGAttribute(a);
        // Has to come first, because GetAttrObj throws for an attribute the element does not
        // accept.
        if (!e.GetIsAttrEnabled(attr))
            continue;
        // GetAttrObj creates and reads the object on first request, so dumping also fills the
        // element's attribute store.
        const TSVGAttributeObj *o = e.GetAttrObj(attr);
        if (!o->IsDefault())
            given.set(attr);
        if (!shown(*o, attr, givenAbove))
            continue;
        out += u' ';
        out += SVGAttributeName(attr);
        out += u'=';
        out += SVGDumpAttribute(e, a);
    }
    // The asterisk marks computed values: the opacities are products along the ancestors, not the
    // attributes themselves.
    out += QLatin1String(" fill-opacity*=");
    out += SVGDumpNumber(e.CalcFillOpacity());
    out += QLatin1String(" stroke-opacity*=");
    out += SVGDumpNumber(e.CalcStrokeOpacity());
    out += QLatin1String(" matrix=");
    appendMatrix(out, e.CompleteMatrix());
    // GetBounds throws for an element with neither option.
    if (e.HasOption(eoSelfBounds) || e.HasOption(eoChildBounds)) {
        const TSingleBounds b = e.GetBounds();
        const float v[] = {b.X, b.Y, b.Width, b.Height};
        out += QLatin1String(" bounds=(");
        appendNumbers(out, v);
        out += u')';
    }
    out += u'\n';
    if (paths)
        if (const TSVGCanvasPath *p = e.Path()) {
            out.resize(out.size() + depth * 2 + 2, u' ');
            out += QLatin1String("path ");
            out += p->Log().trimmed();
            out += u'\n';
        }
    for (int i = 0; i < e.Count(); ++i)
        dump(*e.GetItem(i), depth + 1, paths, given, out);
}

} // namespace

// Follows the kind of value stored in the attribute object. The inheriting accessors climb the
// ancestors, so the printed value can come from further up. An attribute the element does not
// accept makes GetAttrObj throw.
QString SVGDumpAttribute(TSVGElementObj &e, int attribute)
{
    const auto a = TSVGAttribute(attribute);
    TSVGAttributeObj *o = e.GetAttrObj(a);
    switch (o->SVGValue()) {
    case svAlphaPercentage: return SVGDumpNumber(e.atAlpha(a));
    case svBounds: {
        const TSingleBounds b = e.atBounds(a);
        const float v[] = {b.X, b.Y, b.Width, b.Height};
        return numbers(v);
    }
    case svColorCurrent: return colour(e.atColorCurrent(a));
    case svColorInherit: return colour(e.atColorInherit(a));
    case svLengthPercentage: return SVGDumpNumber(e.atLength(a));
    case svLengthPercentageAuto: return SVGDumpNumber(e.atLengthAuto(a));
    case svLengthPercentageInherit: return SVGDumpNumber(e.atLengthInherit(a));
    case svLengthPercentageList: return numbers(e.atLengthList(a));
    case svLengthPercentageListNoneInherit: {
        TSVGSpecificWord sw;
        const std::vector<float> list = e.atLengthListNoneInherit(a, sw);
        // The word is reported apart from the list, so "none" can be told from an empty list.
        return sw == svg_none ? QStringLiteral("none") : numbers(list);
    }
    case svNumber: return SVGDumpNumber(e.atNumber(a));
    case svNumberInherit: return SVGDumpNumber(e.atNumberInherit(a));
    case svNumberFontWeight: return SVGDumpNumber(e.atFontWeight());
    case svPaint: {
        const TSVGPaint p = e.atPaint(a);
        // Colours print as hex, references by identifier without their fallback, and what remains
        // as its keyword.
        if (p.SW == vdx_RGBA)
            return colour(PaintToColor(p));
        if (p.SW == vdx_URI)
            return QStringLiteral("url(#") + p.URI + u')';
        return word(p.SW);
    }
    case svPath: return quoted(e.atString(a));
    case svPreserveAspectRatio: {
        const TSVGPreserveAspectRatio par = e.atPAR();
        return word(par.Align) + u'/' + word(par.MeetOrSlice);
    }
    case svSinglePointList: {
        QStringList pts;
        for (const TSinglePoint &p : e.atPoints())
            pts << SVGDumpNumber(p.X) + u',' + SVGDumpNumber(p.Y);
        return u'(' + pts.join(u' ') + u')';
    }
    case svSpecificWordSet: {
        const TSVGSpecificWordSet s = e.atSpecificWordSet(a);
        QStringList words;
        for (int w = 0; w < SVGSpecificWordCount; ++w)
            if (s.test(size_t(w)))
                words << word(TSVGSpecificWord(w));
        return words.isEmpty() ? QStringLiteral("none") : words.join(u'+');
    }
    case svSpecificWord: return word(e.atSpecificWord(a));
    case svString: return quoted(e.atString(a));
    case svStringInherit: return quoted(e.atStringInherit(a));
    case svTransform: return matrix(e.atMatrix(a));
    case svURI: return u'#' + e.atURI(a);
    }
    // A kind without a case above gives an empty text.
    return {};
}

QString SVGDumpTree(TSVGRootObj &root, bool paths)
{
    // The order matters: the walk prints matrices and bounds as stored and does not compute them.
    root.Prepare();
    root.CalculateMatrices();
    QString out;
    // Stays alive until the function returns and so covers the whole walk. Elements tag the
    // opacities and font sizes they keep with the root's reading serial.
    TSVGRootObj::ReadingPass reading(root);
    dump(root, 0, paths, TSVGAttributeSet(), out);
    return out;
}
