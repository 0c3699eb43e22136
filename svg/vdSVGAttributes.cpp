/*
 * Holds one SVG attribute of one element: gives it a default, parses style text over it and hands
 * the value out through typed getters, with lengths resolved to plain numbers. Objects come from
 * CreateAttributeObj, which ends in Init; Init picks the value kind that parse later switches on
 * and the getters check. IsCanReadSVGValue then looks the attribute up in a style and parses it.
 * For the inheriting kinds an "inherit" goes back to the caller to resolve, except on the root
 * element, which has no one to ask and answers with a default. The objects sit in blocks of a pool
 * reached through the root element, so that pool has to outlive them.
 */
#include "svg/vdSVGAttributes.h"

#include "platform/Exception.h"
#include "svg/vdSVGCSS.h"
#include "svg/vdSVGElement.h"
#include "svg/vdSVGRoot.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr TSVGSpecificWord kFillRules[] = {svg_evenodd, svg_inherit, svg_nonzero};
constexpr TSVGSpecificWord kAttributeUnits[] = {svg_userSpaceOnUse, svg_objectBoundingBox};
constexpr TSVGSpecificWord kDisplays[] = {svg_inherit, svg_none};
constexpr TSVGSpecificWord kBaselines[] = {svg_auto, svg_use_script, svg_no_change, svg_reset_size, svg_ideographic, svg_alphabetic, svg_hanging, svg_mathematical, svg_central, svg_middle, svg_text_after_edge, svg_text_before_edge, svg_text_top};
constexpr TSVGSpecificWord kFontStyles[] = {svg_inherit, svg_italic, svg_normal, svg_oblique};
constexpr TSVGSpecificWord kSpreads[] = {svg_pad, svg_reflect, svg_repeat};
constexpr TSVGSpecificWord kLineCaps[] = {svg_butt, svg_inherit, svg_round, svg_square};
constexpr TSVGSpecificWord kLineJoins[] = {svg_arcs, svg_bevel, svg_inherit, svg_miter, svg_miter_clip, svg_round};
constexpr TSVGSpecificWord kAnchors[] = {svg_end, svg_inherit, svg_middle, svg_start};
constexpr TSVGSpecificWord kVisibilities[] = {svg_hidden, svg_collapse, svg_visible};

// The CSS font-size keywords: absolute sizes around a medium of 16 px, and
// the relative ones a step of 1.2 from the parent's size.
bool parseFontSizeKeyword(const QString &text, TSVGLengthSW &length)
{
    // The relative keywords become percentages, which resolveAs measures against the parent's font
    // size: with a parent of 20, "larger" gives 20 * 120 / 100 = 24 and "smaller" about 16.7.
    static const struct {
        const char *name;
        float value;
        TSVGUnit unit;
    } sizes[] = {
        {"xx-small", 9, suPX}, {"x-small", 10, suPX}, {"small", 13, suPX}, {"medium", 16, suPX},
        {"large", 18, suPX},   {"x-large", 24, suPX}, {"xx-large", 32, suPX}, {"xxx-large", 48, suPX},
        {"larger", 120, suPercent}, {"smaller", 100 / 1.2f, suPercent},
    };
    // The match is exact and case-sensitive. When nothing matches, length stays untouched, so
    // parse can go on and read the same text as an ordinary length.
    for (const auto &s : sizes)
        if (text == QLatin1String(s.name)) {
            length = {vdx_noMater, s.value, s.unit};
            return true;
        }
    return false;
}

[[noreturn]] void wrongValue() { throw Exception(QStringLiteral("Wrong SVG Value")); }

// What the root answers for an inherited attribute it does not set.
TSVGLength rootDefaultLength(TSVGAttribute a)
{
    // The 1em for a font size is resolved by GetLengthInherit through GetFontSize, which asks for
    // the parent's size; on a root without a parent that is the root's ExternalFontSize. The
    // root's default size is therefore set from outside, not by a constant here.
    switch (a) {
    case at_font_size: return {1, suEM};
    case at_stroke_width: return {1, suNone};
    default: return {0, suNone};
    }
}

TSVGSpecificWord rootDefaultWord(TSVGAttribute a)
{
    // A word attribute without an entry, such as display, answers vdx_noMater at the root when it
    // is left at "inherit".
    switch (a) {
    case at_clip_rule:
    case at_fill_rule: return svg_nonzero;
    case at_font_style: return svg_normal;
    case at_stroke_linecap: return svg_butt;
    case at_stroke_linejoin: return svg_miter;
    case at_text_anchor: return svg_start;
    default: return vdx_noMater;
    }
}

// The keywords a word attribute takes.
std::span<const TSVGSpecificWord> acceptedWords(TSVGAttribute a)
{
    // parse compares the text with these words only, so a keyword has to be listed here before an
    // attribute can take it.
    switch (a) {
    case at_clip_rule:
    case at_fill_rule: return kFillRules;
    case at_clipPathUnits:
    case at_patternContentUnits:
    case at_gradientUnits:
    case at_patternUnits: return kAttributeUnits;
    case at_display: return kDisplays;
    case at_dominant_baseline: return kBaselines;
    case at_font_style: return kFontStyles;
    case at_spreadMethod: return kSpreads;
    case at_stroke_linecap: return kLineCaps;
    case at_stroke_linejoin: return kLineJoins;
    case at_text_anchor: return kAnchors;
    case at_visibility: return kVisibilities;
    default: return {};
    }
}

TNumberSW rootDefaultNumber(TSVGAttribute a)
{
    // These take effect only when the root itself is left at "inherit"; a number given on the root
    // wins.
    switch (a) {
    case at_font_weight: return {vdx_noMater, 400};
    case at_stroke_miterlimit: return {vdx_noMater, 4};
    default: return {};
    }
}

} // namespace

std::unique_ptr<TSVGAttributeObj> CreateAttributeObj(TSVGElementObj *elementObj, TSVGAttribute attribute)
{
    // Init gives these three no value kind, so an object for one of them would have nothing valid
    // to parse into or to return. Make does not test for them, which is why the test stands in
    // front of it.
    if (attribute == at_class || attribute == at_id || attribute == at_style)
        throw Exception(QStringLiteral("Unsupported SVG attribute: \"%1\"").arg(SVGAttributeName(attribute)));
    return TSVGAttributeObj::Make(elementObj, attribute);
}

// ---- the pool ------------------------------------------------------------------------------

namespace {

// The object size rounded up to a multiple of the strictest standard alignment, so that blocks
// laid end to end in a slab each start aligned. A size of 100 with an alignment of 16 gives (100 +
// 15) / 16 = 7 units, or 112 bytes.
constexpr size_t kBlock = (sizeof(TSVGAttributeObj) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                          * alignof(std::max_align_t);

// Null for an element that hangs under no root yet; its attributes then come from the heap.
TSVGAttributePool *poolOf(TSVGElementObj *e)
{
    TSVGRootObj *root = e ? e->Root() : nullptr;
    return root ? &root->AttributePool() : nullptr;
}

// Memory for one object: from the pool, or the heap without one.
template <typename Construct>
std::unique_ptr<TSVGAttributeObj> makeIn(TSVGAttributePool *pool, Construct &&construct)
{
    // The block is raw memory until construct has built an object in it. If the constructor
    // throws, there is no object to delete, so the block goes back by hand to the place it came
    // from. On success the caller must set m_pool at once, because operator delete reads it to
    // decide where the block belongs.
    void *block = pool ? pool->Take() : ::operator new(sizeof(TSVGAttributeObj));
    TSVGAttributeObj *obj;
    try {
        obj = construct(block);
    } catch (...) {
        if (pool)
            pool->Give(block);
        else
            ::operator delete(block);
        throw;
    }
    return std::unique_ptr<TSVGAttributeObj>(obj);
}

} // namespace

TSVGAttributePool::~TSVGAttributePool() = default;

// Returns raw memory for one object. Freed blocks are reused first, then the unused rest of the
// last slab, and only then is a new slab allocated.
void *TSVGAttributePool::Take()
{
    if (m_free) {
        void *b = m_free;
        // A free block holds the address of the next free one in its first bytes, so the list
        // needs no memory of its own.
        m_free = *static_cast<void **>(b);
        ++m_live;
        return b;
    }
    // m_used counts blocks of the last slab only. A new slab is added only when that one is full,
    // so no block of an earlier slab is lost when the count starts again at 0.
    if (m_slabs.empty() || m_used == m_slabs.back().Objects) {
        const size_t held = Capacity();
        const size_t grown = m_slabs.empty() ? FirstSlabObjects : m_slabs.back().Objects * 2;
        // The slab doubles the last one or covers what is still missing from the reservation,
        // whichever is more. With one slab of 64 held and 300 reserved, that is max(128, 236) =
        // 236 objects. MaxSlabObjects caps both, so a large reservation may be met by several
        // slabs.
        const size_t objects = std::min(std::max(grown, m_wanted > held ? m_wanted - held : 0), MaxSlabObjects);
        // Left uninitialised: each block is built in place.
        m_slabs.push_back({std::unique_ptr<std::byte[]>(new std::byte[kBlock * objects]), objects});
        m_used = 0;
    }
    // Counted only after the allocations above, so a failed one leaves m_live right and Trim can
    // still work.
    ++m_live;
    return m_slabs.back().Data.get() + kBlock * m_used++;
}

// Puts a block at the head of the free list, so the block given back last is handed out first. The
// block must have come from this pool, and its object must already be destroyed, since the link
// overwrites its first bytes.
void TSVGAttributePool::Give(void *block)
{
    --m_live;
    *static_cast<void **>(block) = m_free;
    m_free = block;
}

// Resets the pool for reuse but keeps its largest slab, so the next load need not start from
// nothing: of slabs with 64, 128 and 256 objects the last one stays. It also drops any
// reservation.
void TSVGAttributePool::Trim()
{
    // With even one object alive its slab cannot be freed or handed out again, so nothing is done.
    if (m_live != 0)
        return;
    // The free list may run through slabs that are about to be freed, so it is dropped first. The
    // kept slab is then filled again from its start.
    m_free = nullptr;
    m_used = 0;
    m_wanted = 0;
    if (m_slabs.size() > 1) {
        auto largest = std::max_element(m_slabs.begin(), m_slabs.end(),
                                        [](const Slab &a, const Slab &b) { return a.Objects < b.Objects; });
        // Moved out before clear(), which would free its memory along with the rest.
        Slab keep = std::move(*largest);
        m_slabs.clear();
        m_slabs.push_back(std::move(keep));
    }
}

// Allocates nothing: the number is used when Take next needs a slab. It is a total for the pool,
// not an addition to what is already held.
void TSVGAttributePool::Reserve(size_t objects) { m_wanted = objects; }

// Counts the blocks of the slabs whether they are in use or not.
size_t TSVGAttributePool::Capacity() const
{
    size_t n = 0;
    for (const Slab &s : m_slabs)
        n += s.Objects;
    return n;
}

// A destroying delete: the language calls it with the object still alive and leaves the destructor
// call to it. The pool pointer has to be read before that call, because afterwards the member no
// longer exists. This is what lets an ordinary unique_ptr own both pooled and heap objects.
void TSVGAttributeObj::operator delete(TSVGAttributeObj *p, std::destroying_delete_t)
{
    TSVGAttributePool *pool = p->m_pool;
    p->~TSVGAttributeObj();
    if (pool)
        pool->Give(p);
    else
        ::operator delete(p);
}

// elementObj must not be null: poolOf would accept that, but the constructor reads the element
// type through it.
std::unique_ptr<TSVGAttributeObj> TSVGAttributeObj::Make(TSVGElementObj *elementObj, TSVGAttribute attribute)
{
    TSVGAttributePool *pool = poolOf(elementObj);
    auto obj = makeIn(pool, [&](void *b) { return ::new (b) TSVGAttributeObj(elementObj, attribute); });
    obj->m_pool = pool;
    return obj;
}

TSVGAttributeObj::TSVGAttributeObj(TSVGElementObj *elementObj, TSVGAttribute attribute)
    : m_elementObj(elementObj), m_element(elementObj->Element()), m_attribute(attribute)
{
    Init();
}

// The lists and the parsed transform are copied deeply, so the two objects can be changed
// independently. m_pool is left out because the copy may live in a different pool; CloneFor sets
// it.
TSVGAttributeObj::TSVGAttributeObj(const TSVGAttributeObj &o)
    : m_elementObj(o.m_elementObj), m_element(o.m_element), m_attribute(o.m_attribute), m_svgValue(o.m_svgValue),
      m_default(o.m_default), m_force(o.m_force), m_inheritable(o.m_inheritable), m_word(o.m_word), m_v(o.m_v),
      m_string(o.m_string), m_lists(o.m_lists ? std::make_unique<Lists>(*o.m_lists) : nullptr),
      m_tl(o.m_tl ? std::make_unique<TCSSSVGTransformList>(*o.m_tl) : nullptr)
{
    // A cached matrix holds for the element it was computed for. The copy may go to one inside a
    // pattern, where lengths scale, so it computes its own.
    if (m_svgValue == svTransform)
        m_v.T.Cached = false;
}

TSVGAttributeObj::~TSVGAttributeObj() = default;

// Copies the value for another element, taking memory from that element's pool rather than the
// source's. Only the owner changes: value kind, force flag and m_element stay as Init set them for
// the source, so IsCSS still answers for the source's element type.
std::unique_ptr<TSVGAttributeObj> TSVGAttributeObj::CloneFor(TSVGElementObj *elementObj) const
{
    TSVGAttributePool *pool = poolOf(elementObj);
    std::unique_ptr<TSVGAttributeObj> c = makeIn(pool, [&](void *b) { return ::new (b) TSVGAttributeObj(*this); });
    c->m_pool = pool;
    c->m_elementObj = elementObj;
    return c;
}

// Sets the value kind and the default for this attribute on this element type. m_force marks
// attributes whose bare numbers resolveAs may read as fractions, and m_inheritable those that
// start at "inherit". Members of m_v with a class type are built by placement new, since only the
// one matching the kind is in use.
void TSVGAttributeObj::Init()
{
    m_default = true;
    m_force = false;
    // A word attribute counts as inheritable exactly when its default is "inherit"; visibility,
    // which starts at "visible", does not.
    auto word = [this](TSVGSpecificWord deflt) {
        m_svgValue = svSpecificWord;
        m_word = deflt;
        m_inheritable = deflt == svg_inherit;
    };
    auto length = [this](float v, TSVGUnit u) {
        m_svgValue = svLengthPercentage;
        m_v.L.Length = {v, u};
    };
    auto lengthInherit = [this] {
        m_svgValue = svLengthPercentageInherit;
        m_v.L.SW = {svg_inherit, 0, suNone};
        m_inheritable = true;
    };
    const TSVGElement e = m_element;
    switch (m_attribute) {
    case at_clip_path: m_svgValue = svURI; break;
    case at_clip_rule:
    case at_fill_rule: word(svg_inherit); break;
    case at_clipPathUnits:
    case at_patternContentUnits: word(svg_userSpaceOnUse); break;
    case at_gradientUnits:
    case at_patternUnits: word(svg_objectBoundingBox); break;
    case at_color:
        m_svgValue = svColorInherit;
        ::new (&m_v.Color) TSVGColorSW{svg_inherit, 0, 0, 0, 1};
        m_inheritable = true;
        break;
    case at_cx:
    case at_cy:
        if (e == el_circle || e == el_ellipse)
            length(0, suNone);
        else
            length(50, suPercent);
        // A radial gradient's bare numbers are left alone here; see PartToPercent for turning such
        // a number into a percentage.
        m_force = e != el_radialGradient;
        break;
    case at_d:
        m_svgValue = svPath;
        m_force = true;
        break;
    case at_display: word(svg_inherit); break;
    case at_dominant_baseline:
        word(svg_auto);
        break;
    case at_dx:
    case at_dy:
        m_svgValue = svLengthPercentageList;
        m_force = true;
        break;
    case at_fill:
    case at_stroke:
        m_svgValue = svPaint;
        m_word = svg_inherit;
        ::new (&m_v.RGBA) decltype(m_v.RGBA){0, 0, 0, 1};
        m_inheritable = true;
        break;
    case at_fill_opacity:
    case at_opacity:
    case at_stop_opacity:
    case at_stroke_opacity:
        m_svgValue = svAlphaPercentage;
        m_v.Alpha = 1;
        break;
    case at_offset:
        m_svgValue = svAlphaPercentage;
        m_v.Alpha = 0;
        break;
    case at_font_family:
        m_svgValue = svStringInherit;
        m_word = svg_inherit;
        m_inheritable = true;
        break;
    case at_font_size:
        lengthInherit();
        m_force = true;
        break;
    case at_font_style: word(svg_inherit); break;
    case at_font_weight:
        m_svgValue = svNumberFontWeight;
        ::new (&m_v.NumberSW) TNumberSW{svg_inherit, 0};
        m_inheritable = true;
        break;
    case at_fr: length(0, suNone); break;
    case at_fx:
    case at_fy: length(50, suPercent); break;
    case at_gradientTransform:
    case at_patternTransform:
    case at_transform:
        m_svgValue = svTransform;
        ::new (&m_v.T) decltype(m_v.T){IdentityMatrix(), false};
        break;
    case at_height:
    case at_width:
        m_svgValue = svLengthPercentageAuto;
        m_v.L.SW = {svg_auto, 0, suNone};
        // The length that "auto" stands for until SetLengthAuto replaces it: the full reference
        // size for an svg element, zero for others.
        m_v.L.Auto = e == el_svg ? TSVGLength{100, suPercent} : TSVGLength{0, suNone};
        m_force = true;
        break;
    case at_rx:
    case at_ry:
        m_svgValue = svLengthPercentageAuto;
        m_v.L.SW = {svg_auto, 0, suNone};
        m_force = true;
        break;
    case at_href:
    case at_systemLanguage: m_svgValue = svString; break;
    case at_path:
        m_svgValue = svString;
        m_force = true;
        break;
    case at_method: word(svg_align); break;
    case at_side: word(svg_left); break;
    case at_spacing: word(svg_exact); break;
    case at_points:
        m_svgValue = svSinglePointList;
        m_force = true;
        break;
    case at_preserveAspectRatio:
        m_svgValue = svPreserveAspectRatio;
        ::new (&m_v.PAR) TSVGPreserveAspectRatio();
        break;
    case at_r:
        length(e == el_circle ? 0 : 50, e == el_circle ? suNone : suPercent);
        m_force = e != el_radialGradient;
        break;
    case at_spreadMethod: word(svg_pad); break;
    case at_startOffset: length(0, suNone); break;
    case at_stop_color:
        m_svgValue = svColorCurrent;
        ::new (&m_v.Color) TSVGColorSW{svg_currentcolor, 0, 0, 0, 1};
        break;
    case at_stroke_dasharray:
        m_svgValue = svLengthPercentageListNoneInherit;
        m_word = svg_inherit;
        m_inheritable = true;
        break;
    case at_stroke_dashoffset: lengthInherit(); break;
    case at_stroke_linecap: word(svg_inherit); break;
    case at_stroke_linejoin:
        word(svg_inherit);
        break;
    case at_stroke_miterlimit:
        m_svgValue = svNumberInherit;
        ::new (&m_v.NumberSW) TNumberSW{svg_inherit, 0};
        m_inheritable = true;
        break;
    case at_stroke_width:
        lengthInherit();
        m_force = true;
        break;
    case at_text_anchor: word(svg_inherit); break;
    case at_text_decoration:
        m_svgValue = svSpecificWordSet;
        ::new (&m_v.WordSet) TSVGSpecificWordSet();
        m_v.WordSet.set(svg_inherit);
        m_inheritable = true;
        break;
    case at_viewBox:
        m_svgValue = svBounds;
        ::new (&m_v.Bounds) TSingleBounds();
        break;
    case at_visibility: word(svg_visible); break;
    case at_x:
    case at_y:
        // The kind depends on the element: these have one position, while others take a list with
        // a value per character or chunk. A caller must choose GetLength or GetLengthList to
        // match, or the getter throws.
        if (e == el_image || e == el_pattern || e == el_rect || e == el_svg || e == el_use)
            length(0, suNone);
        else
            m_svgValue = svLengthPercentageList;
        m_force = true;
        break;
    case at_x1:
    case at_y1:
    case at_y2:
        length(0, e == el_line ? suNone : suPercent);
        m_force = e != el_linearGradient;
        break;
    case at_x2:
        // With x1, y1 and y2 at 0%, this makes a gradient run from left to right by default.
        length(e == el_line ? 0 : 100, e == el_line ? suNone : suPercent);
        m_force = e != el_linearGradient;
        break;
    case at_class:
    case at_id:
    case at_style: break;
    }
}

bool TSVGAttributeObj::IsCSS() const { return SVGAttributeData(m_attribute).CSS.test(m_element); }

bool TSVGAttributeObj::IsPercent() const
{
    return (m_svgValue == svLengthPercentage && m_v.L.Length.SVGUnit == suPercent)
           || (m_svgValue == svLengthPercentageAuto && m_v.L.SW.SVGUnit == suPercent);
}

// Turns a bare fraction into a percentage, so 0.25 becomes 25%. Values that already have a unit,
// and other value kinds, stay as they are, so a second call changes nothing.
void TSVGAttributeObj::PartToPercent()
{
    if (m_svgValue == svLengthPercentage && m_v.L.Length.SVGUnit == suNone)
        m_v.L.Length = {m_v.L.Length.Value * 100, suPercent};
}

// An empty value counts as absent, so the result is false for both.
bool TSVGAttributeObj::ReadStyleValue(const TvdxCSSStyle &style, QString &text) const
{
    const QString *v = style.AttributeValue(m_attribute);
    text = v ? *v : QString();
    return !text.isEmpty();
}

// Without a value in the style, only the default flag is set; the stored value is not put back to
// its default. With one, the flag is cleared before parsing, so the attribute counts as given even
// if parse finds nothing usable in the text.
bool TSVGAttributeObj::IsCanReadSVGValue(const TvdxCSSStyle &style)
{
    QString text;
    const bool found = ReadStyleValue(style, text);
    m_default = !found;
    if (found)
        parse(text);
    return found;
}

// Writes the text over the stored value according to the kind from Init, which itself does not
// change.
void TSVGAttributeObj::parse(const QString &text)
{
    switch (m_svgValue) {
    case svAlphaPercentage: ParseAlpha(text, m_v.Alpha); break;
    case svBounds: ParseViewBox(text, m_v.Bounds); break;
    case svColorCurrent:
        // A stop colour may take its gradient's.
        if (text == QLatin1String("inherit"))
            m_v.Color.SW = svg_inherit;
        else
            ParseColor(text, svg_currentcolor, m_v.Color);
        break;
    case svColorInherit: ParseColor(text, svg_inherit, m_v.Color); break;
    case svLengthPercentage: ParseLength(text, m_v.L.Length); break;
    case svLengthPercentageAuto: ParseLengthSW(text, svg_auto, m_v.L.SW); break;
    case svLengthPercentageInherit:
        // Only font-size knows the size keywords; for other attributes the text goes straight to
        // the length parser.
        if (m_attribute != at_font_size || !parseFontSizeKeyword(text, m_v.L.SW))
            ParseLengthSW(text, svg_inherit, m_v.L.SW);
        break;
    case svLengthPercentageList: ParseLengthList(text, lists().Lengths); break;
    case svLengthPercentageListNoneInherit: {
        // The parser wants word and list in one struct, while they are stored apart. The list is
        // moved there and back to avoid copying it.
        TSVGLengthArraySW list{std::move(lists().Lengths), m_word};
        ParseLengthListSW(text, list);
        lists().Lengths = std::move(list.Arr);
        m_word = list.SW;
        break;
    }
    case svNumber: m_v.Number = StrToSingle(text); break;
    case svNumberInherit: ParseNumberSW(text, m_v.NumberSW); break;
    case svNumberFontWeight: ParseFontWeight(text, m_v.NumberSW); break;
    case svPaint: {
        // The paint starts from the stored value, so whatever ParsePaint leaves alone survives the
        // round trip.
        TSVGPaint p;
        p.SW = m_word;
        p.R = m_v.RGBA.R;
        p.G = m_v.RGBA.G;
        p.B = m_v.RGBA.B;
        p.Alpha = m_v.RGBA.Alpha;
        p.URI = m_string;
        p.Fallback = m_fallback;
        ParsePaint(text, p);
        m_word = p.SW;
        m_v.RGBA = {p.R, p.G, p.B, p.Alpha};
        m_string = p.URI;
        m_fallback = p.Fallback;
        break;
    }
    case svPath: m_string = text; break; // path data is parsed by the path element
    case svPreserveAspectRatio: ParsePreserveAspectRatio(text, m_v.PAR); break;
    case svSinglePointList: ParsePoints(text, lists().Points); break;
    case svSpecificWordSet: ParseTextDecoration(text, m_v.WordSet); break;
    case svSpecificWord:
        // A word that is not accepted leaves the current one in place.
        for (TSVGSpecificWord w : acceptedWords(m_attribute))
            if (text == SVGSpecificWordText(w)) {
                m_word = w;
                break;
            }
        break;
    case svString: m_string = text; break;
    case svStringInherit: {
        TSVGStringSW v{m_word, m_string};
        ParseStringSW(text, v);
        m_word = v.SW;
        m_string = v.S;
        break;
    }
    case svTransform: {
        // Built aside and taken over only after the check below, so on the early return the
        // previous transform and its cached matrix remain.
        auto tl = std::make_unique<TCSSSVGTransformList>(text);
        // A percentage where no length is meant (an angle, a matrix factor)
        // makes the text unparsable.
        for (int k = 0; k < tl->Count(); ++k) {
            const TCSSTransformObj &t = tl->Item(k);
            for (size_t i = 0; i < t.RawData().size(); ++i)
                if (t.RawData()[i].SVGUnit == suPercent && t.Direction()[i] == sdNo)
                    return;
        }
        m_tl = std::move(tl);
        // The cached matrix belonged to the list just replaced.
        m_v.T.Cached = false;
        break;
    }
    case svURI: ParseURI(text, m_string); break;
    }
}

// Created on first use, as few kinds need lists. The const getters therefore test m_lists
// themselves and treat null as empty.
TSVGAttributeObj::Lists &TSVGAttributeObj::lists()
{
    if (!m_lists)
        m_lists = std::make_unique<Lists>();
    return *m_lists;
}

// Guards the getters: reading a member of m_v that does not belong to the kind would give
// meaningless data, so a mismatch throws.
void TSVGAttributeObj::check(TSVGValue kind) const
{
    if (m_svgValue != kind)
        wrongValue();
}

bool TSVGAttributeObj::ownerIsRoot() const { return m_elementObj->IsRoot(); }

// The size that "em" refers to. For font-size itself it is the parent's, as the element's own size
// is the very thing being worked out. Without a parent the root's external size is used, and
// without a root 16.
float TSVGAttributeObj::GetFontSize() const
{
    if (m_attribute == at_font_size) {
        TSVGElementObj *parent = m_elementObj->Parent();
        return parent ? parent->FontSize() : m_elementObj->Root() ? m_elementObj->Root()->ExternalFontSize() : 16;
    }
    return m_elementObj->FontSize();
}

float TSVGAttributeObj::GetPercentBase() const
{
    return m_elementObj->PercentBase(SVGAttributeDirection(m_attribute), m_attribute);
}

// Passing NoBase lets the element supply the reference size for percentages; any other base is
// used as given.
float TSVGAttributeObj::ResolveLength(const TSVGLength &length, float base) const
{
    return resolveAs(length, m_attribute, m_force, base);
}

// A length resolved as attribute "as" would resolve it (transform arguments
// take the direction of their position).
float TSVGAttributeObj::resolveAs(const TSVGLength &length, TSVGAttribute as, bool force, float base) const
{
    TSVGLength l = length;
    // A font size written in percent is of the parent's font size, as "em".
    if (l.SVGUnit == suPercent && as == at_font_size && base == NoBase)
        base = GetFontSize();
    // A bare number becomes a fraction of the reference size where the element asks for it: 0.5
    // turns into 50%, and with a base of 200 into 100. This comes after the font-size step above,
    // so a bare font size converted here is measured against PercentBase and not against the
    // parent's font size.
    if (force && l.SVGUnit == suNone && m_elementObj->IsForceLengthToPercent())
        l = {l.Value * 100, suPercent};
    float v;
    switch (l.SVGUnit) {
    // Both units count as one font size, so 2em and 2ex at size 12 each give 24.
    case suEM:
    case suEX: v = l.Value * GetFontSize(); break;
    case suPercent:
        if (base == NoBase) {
            base = m_elementObj->PercentBase(SVGAttributeDirection(as), as);
        }
        v = l.Value * base / 100;
        break;
    default: v = l.Value; break;
    }
    // Lengths in a pattern of user-space units scale with the pattern. A view
    // box already maps the content onto the tile, so content inside one keeps
    // its lengths.
    TSVGElementObj *owner = m_elementObj;
    // Applies to a pattern's own width and height, but not its x and y, and to content of a
    // pattern without a viewBox. With a factor of 2, a length of 10 becomes 20.
    TSVGElementObj *pattern = owner->Pattern();
    if (pattern) {
        const bool own = pattern == owner && (as == at_height || as == at_width);
        const bool content = pattern != owner && pattern->atIsDefault(at_viewBox);
        if ((own || content) && pattern->atSpecificWord(at_patternUnits) == svg_userSpaceOnUse)
            v *= owner->GetPatternFactor();
    }
    return v;
}

float TSVGAttributeObj::GetAlpha() const
{
    check(svAlphaPercentage);
    return m_v.Alpha;
}

TSingleBounds TSVGAttributeObj::GetBounds() const
{
    check(svBounds);
    return m_v.Bounds;
}

TSVGLength TSVGAttributeObj::GetLengthRaw() const
{
    check(svLengthPercentage);
    return m_v.L.Length;
}

float TSVGAttributeObj::GetLength(float base) const
{
    check(svLengthPercentage);
    return ResolveLength(m_v.L.Length, base);
}

float TSVGAttributeObj::GetLengthAuto(float base) const
{
    check(svLengthPercentageAuto);
    return ResolveLength(AutoLength(m_v.L.SW, m_v.L.Auto), base);
}

// Changes only what GetLengthAuto returns while the value is "auto"; a given length still wins.
// Other kinds ignore the call.
void TSVGAttributeObj::SetLengthAuto(float value)
{
    // A fallback, not a given value: presence tests stay as they were.
    if (m_svgValue == svLengthPercentageAuto)
        m_v.L.Auto = {value, suNone};
}

// Returns either the bare word "inherit", for the caller to look further up, or a resolved length
// marked vdx_noMater. The root resolves its default in the same way as a given length.
TSVGLengthSW TSVGAttributeObj::GetLengthInherit() const
{
    check(svLengthPercentageInherit);
    const TSVGLengthSW &sw = m_v.L.SW;
    if (sw.SW == svg_inherit && !ownerIsRoot())
        return sw;
    const TSVGLength l = sw.SW == svg_inherit ? rootDefaultLength(m_attribute) : LengthOf(sw);
    return {vdx_noMater, ResolveLength(l, NoBase), suNone};
}

std::vector<float> TSVGAttributeObj::GetLengthList() const
{
    check(svLengthPercentageList);
    std::vector<float> out;
    if (!m_lists)
        return out;
    out.reserve(m_lists->Lengths.size());
    for (const TSVGLength &l : m_lists->Lengths)
        out.push_back(ResolveLength(l, NoBase));
    return out;
}

// sw tells how to read the result: the list is filled only when it is vdx_noMater, and for "none"
// or "inherit" it comes back empty. At the root "inherit" turns into "none".
std::vector<float> TSVGAttributeObj::GetLengthListNoneInherit(TSVGSpecificWord &sw) const
{
    check(svLengthPercentageListNoneInherit);
    sw = m_word;
    if (sw == svg_inherit && ownerIsRoot())
        sw = svg_none;
    std::vector<float> out;
    if (sw != vdx_noMater || !m_lists)
        return out;
    for (const TSVGLength &l : m_lists->Lengths)
        out.push_back(ResolveLength(l, NoBase));
    // A dash pattern needs pairs of dash and gap, so an odd list is repeated once: 5, 3, 2 becomes
    // 5, 3, 2, 5, 3, 2. The count is taken beforehand because the list grows inside the loop.
    if (m_attribute == at_stroke_dasharray && out.size() % 2 == 1) {
        const size_t n = out.size();
        for (size_t i = 0; i < n; ++i)
            out.push_back(out[i]);
    }
    return out;
}

float TSVGAttributeObj::GetNumber() const
{
    check(svNumber);
    return m_v.Number;
}

TNumberSW TSVGAttributeObj::GetNumberSW() const
{
    check(svNumberInherit);
    TNumberSW v = m_v.NumberSW.SW == svg_inherit && ownerIsRoot() ? rootDefaultNumber(m_attribute) : m_v.NumberSW;
    // A miter limit below 1 is raised to 1, so 0.5 gives 1. An inherited one is passed on
    // unchanged.
    if (m_attribute == at_stroke_miterlimit && v.SW == vdx_noMater && v.Value < 1)
        v.Value = 1;
    return v;
}

// Away from the root, "inherit", "bolder" and "lighter" go back as words, since they depend on the
// parent's weight. The root has no parent weight, so its relative words start from 400.
TNumberSW TSVGAttributeObj::GetFontWeight() const
{
    check(svNumberFontWeight);
    const TNumberSW &w = m_v.NumberSW;
    if (!ownerIsRoot())
        return w;
    if (w.SW == svg_inherit)
        return rootDefaultNumber(m_attribute);
    if (w.SW == svg_bolder || w.SW == svg_lighter)
        return {vdx_noMater, RelativeFontWeight(w.SW, 400)};
    return w;
}

TSVGColorSW TSVGAttributeObj::GetColorCurrent() const
{
    check(svColorCurrent);
    // The components are fixed at opaque black here, so they do not depend on what the stored
    // colour held before.
    if (m_v.Color.SW == svg_currentcolor)
        return {svg_currentcolor, 0, 0, 0, 1};
    return m_v.Color;
}

TSVGColorSW TSVGAttributeObj::GetColorInherit() const
{
    check(svColorInherit);
    return m_v.Color.SW == svg_inherit && ownerIsRoot() ? TSVGColorSW{vdx_RGBA, 0, 0, 0, 1} : m_v.Color;
}

TSVGPaint TSVGAttributeObj::GetPaint() const
{
    check(svPaint);
    if (m_word == svg_inherit && ownerIsRoot()) {
        // Fill is black at the root, stroke none.
        TSVGPaint p;
        if (m_attribute == at_fill)
            p = ColorToPaint({0, 0, 0, 1});
        else
            p.SW = svg_none;
        return p;
    }
    TSVGPaint p;
    p.SW = m_word;
    p.R = m_v.RGBA.R;
    p.G = m_v.RGBA.G;
    p.B = m_v.RGBA.B;
    p.Alpha = m_v.RGBA.Alpha;
    // The URI and fallback are handed out only for a URI paint, as m_string may still hold one
    // from an earlier value.
    if (m_word == vdx_URI) {
        p.URI = m_string;
        p.Fallback = m_fallback;
    }
    return p;
}

// Returns a reference to the stored points, which a later parse changes and which ends with this
// object. Without points it refers to a shared empty array.
const TSinglePointDynArray &TSVGAttributeObj::GetSinglePointDynArray() const
{
    check(svSinglePointList);
    static const TSinglePointDynArray none;
    return m_lists ? m_lists->Points : none;
}

TSVGSpecificWord TSVGAttributeObj::GetSpecificWord() const
{
    check(svSpecificWord);
    return m_word == svg_inherit && ownerIsRoot() ? rootDefaultWord(m_attribute) : m_word;
}

TSVGSpecificWordSet TSVGAttributeObj::GetSpecificWordSet() const
{
    check(svSpecificWordSet);
    // An "inherit" at the root becomes the empty set, meaning no decoration.
    return m_v.WordSet.test(svg_inherit) && ownerIsRoot() ? TSVGSpecificWordSet() : m_v.WordSet;
}

// Path data comes back as the raw text, just like a plain string.
QString TSVGAttributeObj::GetString() const
{
    if (m_svgValue != svString && m_svgValue != svPath)
        wrongValue();
    return m_string;
}

TSVGStringSW TSVGAttributeObj::GetStringInherit() const
{
    check(svStringInherit);
    if (m_word == svg_inherit && ownerIsRoot()) {
        const TSVGRootObj *root = m_elementObj->Root();
        // The root takes its font from outside, as it does its size; "times" is used only when the
        // owner has no root object.
        return ToSVGStringSW(root ? root->ExternalFontName() : QStringLiteral("times"));
    }
    return {m_word, m_string};
}

QString TSVGAttributeObj::GetURI() const
{
    check(svURI);
    return m_string;
}

TSVGPreserveAspectRatio TSVGAttributeObj::GetPreserveAspectRatio() const
{
    check(svPreserveAspectRatio);
    return m_v.PAR;
}

// Resolves the arguments of the transform functions and multiplies them into one matrix; without a
// parsed transform the result is the identity. Although const, it writes the resolved values into
// the list's items and may fill the cache.
TSVGTransform TSVGAttributeObj::GetTransform() const
{
    check(svTransform);
    if (!m_tl)
        return IdentityMatrix();
    if (m_v.T.Cached)
        return m_v.T.Matrix;
    // Numbers in plain units give the same matrix each time, outside
    // patterns (whose lengths scale with the tile).
    bool fixed = !m_elementObj->Pattern();
    for (int k = 0; k < m_tl->Count(); ++k) {
        TCSSTransformObj &t = m_tl->Item(k);
        const auto raw = t.RawData();
        const auto dir = t.Direction();
        float data[TCSSTransformObj::MaxArguments];
        for (size_t i = 0; i < raw.size(); ++i) {
            // One percent, em or ex argument is enough to rule out caching, because its result
            // changes with the reference or font size around the element.
            fixed = fixed && raw[i].SVGUnit != suPercent && raw[i].SVGUnit != suEM && raw[i].SVGUnit != suEX;
            // resolveAs finds the direction of a percentage from an attribute, so the argument
            // borrows one that has the wanted direction. A percentage in a horizontal argument is
            // thus measured as one of rx would be. The force flag is false, so bare numbers stay
            // plain numbers.
            const TSVGAttribute as = dir[i] == sdHorizontal ? at_rx
                                     : dir[i] == sdVertical ? at_ry
                                     : dir[i] == sdDiagonal ? at_r
                                                            : at_transform;
            data[i] = resolveAs(raw[i], as, false, NoBase);
        }
        t.SetValues(data, int(raw.size()));
    }
    const TSVGTransform m = m_tl->GetMatrix();
    if (fixed)
        m_v.T = {m, true};
    return m;
}

// Replaces the parsed transform with a ready matrix and does nothing for other kinds. The default
// flag is not touched, and the cache is cleared so that GetTransform does not return the old
// matrix.
void TSVGAttributeObj::SetTransform(const TSVGTransform &m)
{
    if (m_svgValue != svTransform)
        return;
    m_tl = std::make_unique<TCSSSVGTransformList>();
    m_tl->SetTransform(m);
    m_v.T.Cached = false;
}
