/*
 * Holds the constant tables that turn SVG element, attribute and keyword values into their text
 * and rules, and two indexes that lead from a name back to its enum value. The tables are built on
 * the first call that needs them and are only read afterwards, so returned references stay good
 * while the program runs. A row does not state its enum value: its position is the link, so enums
 * and tables have to be edited together. SVGName puts a small per-thread cache in front of the
 * attribute index for names that come again and again.
 */
#include "svg/vdSVGVocabulary.h"

#include "svg/vdSVGNameIndex.h"

#include <QHash>
#include <array>
#include <initializer_list>

namespace {

// The bit number is the enum value. An empty list gives an empty set, and bitset::set throws for a
// value past the set's size.
TSVGElementSet elems(std::initializer_list<TSVGElement> list)
{
    TSVGElementSet s;
    for (TSVGElement e : list)
        s.set(e);
    return s;
}

TSVGAttributeSet attrs(std::initializer_list<TSVGAttribute> list)
{
    TSVGAttributeSet s;
    for (TSVGAttribute a : list)
        s.set(a);
    return s;
}

// Folds the options into one byte, so no more than eight can exist: eoHaveChild (bit 0) and
// eoPaint (bit 3) give 1 + 8 = 9.
TSVGElementOptionsSet opts(std::initializer_list<TSVGElementOption> list)
{
    TSVGElementOptionsSet s = 0;
    for (TSVGElementOption o : list)
        s |= eoBit(o);
    return s;
}

// The array sizes come from the count constants beside the enums. A row too many does not compile,
// but a forgotten row does: the rows after the gap move to the wrong enum value and the last entry
// is left empty.
struct Tables {
    std::array<TSVGAttributeData, SVGAttributeCount> attributes;
    std::array<TSVGElementData, SVGElementCount> elements;
    std::array<QString, SVGSpecificWordCount> words;
    TSVGAttributeSet baseSet;
    // The flag says whether the index ignores case. Element names must match exactly, so "Rect" is
    // not found, while "WIDTH" finds the attribute "width".
    TSVGNameIndex<TSVGElement> elementByName{SVGElementCount, false};
    TSVGNameIndex<TSVGAttribute> attributeByName{SVGAttributeCount, true};

    Tables()
    {
        const TSVGElementSet all = TSVGElementSet().set();
        const TSVGElementSet none;
        const TSVGElementSet boxes = elems({el_image, el_rect, el_svg, el_use});
        const TSVGElementSet ellipses = elems({el_ellipse, el_rect});
        // A row gives the name, the axis a length lies along, and the element kinds that may take
        // the attribute from CSS. Values tied to neither axis, such as r or stroke-width, are
        // diagonal. Geometry is limited to the kinds listed with it, so cx reaches only circle and
        // ellipse, and an empty set keeps an attribute such as points out of CSS.
        attributes = {{
            {"class", sdNo, none}, {"clip-path", sdNo, all}, {"clip-rule", sdNo, all},
            {"clipPathUnits", sdNo, none}, {"color", sdNo, all},
            {"cx", sdHorizontal, elems({el_circle, el_ellipse})}, {"cy", sdVertical, elems({el_circle, el_ellipse})},
            {"d", sdNo, none}, {"display", sdNo, all}, {"dominant-baseline", sdNo, all}, {"dx", sdHorizontal, none},
            {"dy", sdVertical, none}, {"fill", sdNo, all}, {"fill-opacity", sdNo, all}, {"fill-rule", sdNo, all},
            {"font-family", sdNo, all}, {"font-size", sdDiagonal, all}, {"font-style", sdNo, all},
            {"font-weight", sdNo, all}, {"fr", sdDiagonal, none}, {"fx", sdHorizontal, none},
            {"fy", sdVertical, none}, {"gradientTransform", sdNo, none}, {"gradientUnits", sdNo, none},
            {"height", sdVertical, boxes}, {"href", sdNo, none}, {"id", sdNo, none}, {"method", sdNo, none},
            {"offset", sdNo, none}, {"opacity", sdNo, all}, {"path", sdNo, none},
            {"patternContentUnits", sdNo, none}, {"patternTransform", sdNo, none}, {"patternUnits", sdNo, none},
            {"points", sdNo, none}, {"preserveAspectRatio", sdNo, none}, {"r", sdDiagonal, elems({el_circle})},
            {"rx", sdHorizontal, ellipses}, {"ry", sdVertical, ellipses}, {"side", sdNo, none},
            {"spacing", sdNo, none}, {"spreadMethod", sdNo, none}, {"startOffset", sdDiagonal, none},
            {"stop-color", sdNo, all}, {"stop-opacity", sdNo, all}, {"stroke", sdNo, all},
            {"stroke-dasharray", sdDiagonal, all}, {"stroke-dashoffset", sdDiagonal, all},
            {"stroke-linecap", sdNo, all}, {"stroke-linejoin", sdNo, all}, {"stroke-miterlimit", sdDiagonal, all},
            {"stroke-opacity", sdNo, all}, {"stroke-width", sdDiagonal, all}, {"style", sdNo, none},
            {"systemLanguage", sdNo, none}, {"transform", sdNo, all}, {"text-anchor", sdNo, all},
            {"text-decoration", sdNo, all}, {"viewBox", sdNo, none}, {"visibility", sdNo, all},
            {"width", sdHorizontal, boxes}, {"x", sdHorizontal, boxes}, {"x1", sdHorizontal, none},
            {"x2", sdHorizontal, none}, {"y", sdVertical, boxes}, {"y1", sdVertical, none},
            {"y2", sdVertical, none},
        }};
        // The presets differ in where bounds come from: a shape has its own, a container takes
        // those of its children, and text kinds combine both.
        const auto shape = opts({eoSelfBounds, eoPaint, eoMatrix, eoBaseSet});
        const auto container = opts({eoHaveChild, eoChildBounds, eoPaint, eoMatrix, eoBaseSet});
        const auto textLike = opts({eoHaveChild, eoSelfBounds, eoChildBounds, eoPaint, eoMatrix, eoBaseSet});
        // The two "#" names are not tags. The XML reader calls character data "#text", so such an
        // item reaches el_PlainText through the ordinary name lookup. An image has no eoBaseSet
        // and therefore lists clip-path, opacity, transform and the like itself, which keeps fill,
        // stroke and font attributes away from it. A pattern has no eoMatrix and lists
        // patternTransform instead.
        elements = {{
            {"#pathelement", 0, {}},
            {"#text", 0, {}},
            {"a", container, attrs({at_href, at_systemLanguage})},
            {"circle", shape, attrs({at_cx, at_cy, at_r, at_systemLanguage})},
            {"clipPath", opts({eoHaveChild, eoMatrix, eoBaseSet}), attrs({at_clipPathUnits, at_systemLanguage})},
            {"defs", opts({eoHaveChild, eoMatrix, eoBaseSet}), attrs({at_systemLanguage})},
            {"ellipse", shape, attrs({at_cx, at_cy, at_rx, at_ry, at_systemLanguage})},
            {"g", container, attrs({at_systemLanguage})},
            {"image", opts({eoSelfBounds, eoPaint, eoMatrix}),
             attrs({at_clip_path, at_display, at_height, at_href, at_opacity, at_preserveAspectRatio,
                    at_systemLanguage, at_transform, at_visibility, at_width, at_x, at_y})},
            {"line", shape, attrs({at_systemLanguage, at_x1, at_x2, at_y1, at_y2})},
            {"linearGradient", opts({eoHaveChild, eoMatrix, eoBaseSet}),
             attrs({at_gradientTransform, at_gradientUnits, at_href, at_spreadMethod, at_stop_color, at_x1, at_x2,
                    at_y1, at_y2})},
            {"path", shape, attrs({at_d, at_systemLanguage})},
            {"pattern", opts({eoHaveChild, eoBaseSet}),
             attrs({at_height, at_href, at_patternContentUnits, at_patternTransform, at_patternUnits,
                    at_preserveAspectRatio, at_systemLanguage, at_viewBox, at_width, at_x, at_y})},
            {"polygon", shape, attrs({at_points, at_systemLanguage})},
            {"polyline", shape, attrs({at_points, at_systemLanguage})},
            {"radialGradient", opts({eoHaveChild, eoMatrix, eoBaseSet}),
             attrs({at_cx, at_cy, at_fr, at_fx, at_fy, at_gradientTransform, at_gradientUnits, at_href, at_r,
                    at_spreadMethod, at_stop_color})},
            {"rect", shape, attrs({at_height, at_rx, at_ry, at_systemLanguage, at_width, at_x, at_y})},
            {"stop", 0, attrs({at_color, at_offset, at_stop_color, at_stop_opacity})},
            {"style", 0, {}},
            {"svg", opts({eoHaveChild, eoSelfBounds, eoPaint, eoMatrix, eoBaseSet}),
             attrs({at_height, at_preserveAspectRatio, at_systemLanguage, at_viewBox, at_width, at_x, at_y})},
            {"switch", container, attrs({at_systemLanguage})},
            {"text", textLike, attrs({at_dominant_baseline, at_dx, at_dy, at_systemLanguage, at_x, at_y})},
            {"textPath", textLike, attrs({at_dominant_baseline, at_href, at_startOffset, at_systemLanguage})},
            {"tspan", textLike, attrs({at_dominant_baseline, at_dx, at_dy, at_systemLanguage, at_x, at_y})},
            {"use", opts({eoChildBounds, eoPaint, eoMatrix, eoBaseSet}),
             attrs({at_height, at_href, at_systemLanguage, at_width, at_x, at_y})},
        }};
        // Rows with eoBaseSet do not repeat these attributes. What only some kinds take stays in
        // their own rows, such as dominant-baseline for the text kinds and stop-color for
        // gradients and stops.
        baseSet = attrs({at_clip_path, at_clip_rule, at_color, at_display, at_fill, at_fill_opacity, at_fill_rule,
                         at_font_family, at_font_size, at_font_style, at_font_weight, at_opacity, at_stroke,
                         at_stroke_dasharray, at_stroke_dashoffset, at_stroke_linecap, at_stroke_linejoin,
                         at_stroke_miterlimit, at_stroke_opacity, at_stroke_width, at_transform, at_text_anchor,
                         at_text_decoration, at_visibility});
        // The first three enum values stand for no keyword and have empty text, so a search
        // through this table with an empty string would hit vdx_noMater.
        words = {{
            "", "", "", "font", "align", "alphabetic", "arcs", "auto", "bevel", "bold", "bolder", "butt",
            "catch-all", "central", "collapse", "context-fill", "context-stroke", "currentcolor", "end",
            "evenodd", "exact", "hanging", "hidden", "ideographic", "inherit", "italic", "left", "lighter",
            "line-through", "mathematical", "meet", "middle", "miter", "miter-clip", "no-change", "none",
            "nonzero", "normal", "objectBoundingBox", "oblique", "overline", "pad", "reflect", "repeat",
            "reset-size", "right", "round", "slice", "square", "start", "stretch", "text-after-edge",
            "text-before-edge", "text-bottom", "text-top", "transparent", "underline", "use-script",
            "userSpaceOnUse", "visible", "xMinYMin", "xMinYMid", "xMinYMax", "xMidYMin", "xMidYMid", "xMidYMax",
            "xMaxYMin", "xMaxYMid", "xMaxYMax",
        }};
        // The indexes read their names from the arrays, so they can be filled only after both
        // arrays are complete. The loop counter becomes the enum value.
        for (int i = 0; i < SVGElementCount; ++i)
            elementByName.Insert(elements[i].Name, TSVGElement(i));
        for (int i = 0; i < SVGAttributeCount; ++i)
            attributeByName.Insert(attributes[i].Name, TSVGAttribute(i));
    }
};

// A local static is built by one thread while others wait, and it is ready even when a static
// object elsewhere asks for a name before main starts.
const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

// The array access has no range check. An attribute number taken from TSVGName must be tested for
// -1 before it is cast and passed here.
const TSVGAttributeData &SVGAttributeData(TSVGAttribute a) { return tables().attributes[a]; }
const TSVGElementData &SVGElementData(TSVGElement e) { return tables().elements[e]; }
const TSVGAttributeSet &SVGBaseAttributeSet() { return tables().baseSet; }
const QString &SVGSpecificWordText(TSVGSpecificWord w) { return tables().words[w]; }

bool SVGElementByName(const QString &name, TSVGElement &element) { return tables().elementByName.Find(name, element); }

bool SVGAttributeByName(const QString &name, TSVGAttribute &attribute)
{
    return tables().attributeByName.Find(name, attribute);
}

// The hash picks one slot, and a hit returns the stored entry without touching the attribute
// index. Two names may share a slot: the text comparison tells them apart and the newer one
// replaces the older, so a collision costs a lookup but gives no wrong answer. The comparison
// respects case, so "Width" and "width" are separate entries that keep their spelling and carry
// the same attribute number.
TSVGName SVGName(QStringView name)
{
    constexpr size_t Slots = 512;
    // Keyed by the name's text, held by value: nothing freed can match.
    thread_local std::array<TSVGName, Slots> table;
    TSVGName &e = table[SVGNameHash(name) % Slots];
    // A slot that was never filled has null text, which would compare equal to an empty name; the
    // null test keeps it from counting as a hit.
    if (!e.Text.isNull() && QStringView(e.Text) == name)
        return e;
    TSVGName made;
    made.Text = name.toString();
    TSVGAttribute a;
    // "xlink:href" has no row in the attribute table, so it is tested only after the lookup fails.
    // It keeps Attribute at -1 and is known by its flag alone.
    if (SVGAttributeByName(made.Text, a))
        made.Attribute = int16_t(a);
    else
        made.XLinkHref = name.compare(QLatin1String("xlink:href"), Qt::CaseInsensitive) == 0;
    e = made;
    return made;
}
