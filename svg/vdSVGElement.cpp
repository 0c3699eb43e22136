/*
 * Implements the element node of an SVG tree: its links, loading, copying, style cascade,
 * attribute access, and the passes for matrices, bounds and painting. LoadFromXMLItem stores the
 * raw texts in property lists, and CollectStyles then lines these up by precedence. GetAttrObj
 * parses an attribute on first request and keeps the result, so the styles must be collected
 * before attributes are read. The typed accessors build on it and climb to ancestors for inherited
 * values. Painting relies on matrices computed earlier, and opacities and font sizes can be kept
 * for the length of one reading pass.
 */
#include "svg/vdSVGElement.h"

#include "platform/Exception.h"
#include "svg/vdSVGRoot.h"
#include "svg/vdSVGText.h"
#include "svg/vdSVGXML.h"

#include <algorithm>
#include <cmath>

// With a parent, the new element adds itself to that parent's items, and the parent deletes it
// later. Root, enclosing pattern and host svg are taken from the parent here, so the parent's own
// links must be set by then.
TSVGElementObj::TSVGElementObj(TSVGElement kind, TSVGElementObj *parent) : m_element(kind)
{
    m_isAttrEnabled = SVGElementData(kind).Attributes;
    if (HasOption(eoBaseSet))
        m_isAttrEnabled |= SVGBaseAttributeSet();
    // A pattern is its own m_pattern. Setting this first keeps the parent's value from replacing
    // it when patterns are nested.
    if (kind == el_pattern)
        m_pattern = this;
    if (parent) {
        m_parent = parent;
        parent->m_items.push_back(this);
        m_root = parent->m_root;
        if (!m_pattern)
            m_pattern = parent->m_pattern;
        // The host is the nearest svg above, not the element itself, so a nested svg measures its
        // percentages against the outer one.
        m_hostSVG = parent->m_element == el_svg ? parent : parent->m_hostSVG;
    }
}

TSVGElementObj::~TSVGElementObj()
{
    // The class is named because virtual calls in a destructor do not reach derived classes. The
    // children go while this object is still whole.
    TSVGElementObj::Clear();
    if (m_parent) {
        auto &siblings = m_parent->m_items;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TSVGElementObj::ClearItems()
{
    // Each deleted child removes itself from m_items, which would invalidate an iterator. Taking
    // the last one until none is left avoids that.
    while (!m_items.empty())
        delete m_items.back(); // unlinks itself
}

void TSVGElementObj::Clear()
{
    ClearItems();
    m_classes.clear();
    m_inlineStyle.Clear();
    m_attributeStyle.Clear();
    // The sequence holds pointers into the two lists just emptied, so it is dropped along with
    // them.
    m_sequence.clear();
    m_present.reset();
    m_attrObjects.clear();
    // Slot 0 means no object. The slots must be reset together with m_attrObjects, or they would
    // index past its end.
    m_attrSlot.fill(0);
    m_id.clear();
}

// Position among the siblings, found by a linear search; -1 for an element without a parent.
int TSVGElementObj::SerialNumber() const
{
    if (!m_parent)
        return -1;
    const auto &s = m_parent->m_items;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

// Searches depth first in document order, so the first of several equal identifiers wins. An empty
// id is refused at once, as it would match the first element that has none.
TSVGElementObj *TSVGElementObj::FindByID(const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    if (m_id == id)
        return this;
    for (TSVGElementObj *c : m_items)
        if (TSVGElementObj *f = c->FindByID(id))
            return f;
    return nullptr;
}

// ---- copies -------------------------------------------------------------------

TSVGElementObj *TSVGElementObj::CreateSameKind(TSVGElementObj *parent) const
{
    return new TSVGElementObj(m_element, parent);
}

void TSVGElementObj::CopyStylesApplyingSequence(TSVGElementObj &dest) const
{
    // The element's own lists are replaced by the copy's: copies share nothing.
    dest.m_sequence.clear();
    // Pointers to this element's own lists are redirected to the copy's. Others, such as rules
    // taken from the root's style sheet, are copied as pointers, so the sheet has to outlive the
    // copy too.
    for (const TvdxCSSStyle *s : m_sequence) {
        if (s == &m_inlineStyle)
            dest.m_sequence.push_back(&dest.m_inlineStyle);
        else if (s == &m_attributeStyle)
            dest.m_sequence.push_back(&dest.m_attributeStyle);
        else
            dest.m_sequence.push_back(s);
    }
    // The mask stays right because AssignTo also copies the contents of the lists it was built
    // from.
    dest.m_present = m_present;
}

void TSVGElementObj::AssignTo(TSVGElementObj &dest) const
{
    dest.m_id = m_id;
    if (dest.m_parent)
        dest.m_pattern = dest.m_parent->m_element == el_pattern ? dest.m_parent : dest.m_parent->m_pattern;
    // Works before the lists below are filled, since the sequence stores only their addresses.
    CopyStylesApplyingSequence(dest);
    dest.m_isAttrEnabled = m_isAttrEnabled;
    for (int a = 0; a < SVGAttributeCount; ++a) {
        const TSVGAttributeObj *src = attrObj(TSVGAttribute(a));
        // Only values actually given are cloned, each bound to its new owner. The copy creates the
        // rest on request from its own lists.
        if (m_isAttrEnabled.test(size_t(a)) && src && !src->IsDefault())
            dest.setAttrObj(TSVGAttribute(a), src->CloneFor(&dest));
    }
    dest.m_inlineStyle.Clear();
    m_inlineStyle.AssignTo(dest.m_inlineStyle);
    dest.m_attributeStyle.Clear();
    m_attributeStyle.AssignTo(dest.m_attributeStyle);
    dest.m_classes = m_classes;
    dest.m_switchedOn = m_switchedOn;
    // Matrices and bounds are taken over as they stand. If the copy hangs under other ancestors,
    // its matrices have to be calculated again.
    dest.m_completeMatrix = m_completeMatrix;
    dest.m_innerMatrix = m_innerMatrix;
    dest.m_objBounds = m_objBounds;
}

// Copies the whole subtree. The constructor links each copied child into its new parent, so the
// inner results need no handling; without a parent the caller owns the returned copy.
TSVGElementObj *TSVGElementObj::Clone(TSVGElementObj *parent) const
{
    TSVGElementObj *copy = CreateSameKind(parent);
    AssignTo(*copy);
    for (const TSVGElementObj *c : m_items)
        c->Clone(copy);
    return copy;
}

// ---- loading ----------------------------------------------------------------------

namespace {

// Class names at blanks, without empty ones.
QStringList splitClasses(const QString &text)
{
    QStringList out;
    const QStringView all(text);
    qsizetype start = -1;
    // Runs one step past the end so that a last word without a blank after it is closed as well.
    // For "a  b", "a" is stored at index 1, index 2 adds nothing, and "b" is stored at index 4.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u' ') {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0)
            out << all.mid(start, i - start).toString();
        start = -1;
    }
    return out;
}

} // namespace

// Sorts the item's attributes into the inline style, the class list and the attribute style, then
// reads the children. Nothing is parsed into attribute objects yet.
void TSVGElementObj::LoadFromXMLItem(TvdxSVGXMLItem *item, int depth)
{
    m_id.clear();
    if (TvdxSVGAttributeNodes *nodes = item->AttributeNodes()) {
        m_attributeStyle.Reserve(nodes->Count());
        bool idFound = false;
        for (int i = 0; i < nodes->Count(); ++i) {
            const TSVGName &name = nodes->Name(i);
            // The first "id" in any letter case.
            if (name.Attribute == at_id && !idFound) {
                m_id = nodes->Value(i);
                idFound = true;
            }
            // The exact text is compared as well, so only the lower-case spelling counts as style
            // or class. An id, besides being stored above, goes on to the last branch and into the
            // attribute style too.
            if (name.Attribute == at_style && name.Text == QLatin1String("style"))
                m_inlineStyle.SetValuesFromText(nodes->Value(i));
            else if (name.Attribute == at_class && name.Text == QLatin1String("class"))
                m_classes = splitClasses(nodes->Value(i));
            else
                m_attributeStyle.SetStyle(name, nodes->Value(i));
        }
    }
    // Children are read first, so the spans exist when SpaceRuns is called. That call is made only
    // for the outermost text element, once per run.
    if (HasOption(eoHaveChild))
        ReadChildren(item, depth);
    // A text element and all its spans are one run of text.
    if (auto *t = dynamic_cast<TSVGCustomText *>(this); t && !(m_parent && IsSVGTextKind(m_parent->Element())))
        t->SpaceRuns();
}

// The reader refuses deeper documents: what it gives is read whole.
static_assert(TvdxSVGXMLReader::MaxNesting == TSVGElementObj::MaxDepth);

void TSVGElementObj::ReadChildren(TvdxSVGXMLItem *item, int depth)
{
    if (depth >= MaxDepth)
        return;
    const TvdxSVGIXMLChildNodes children = item->ChildNodes();
    const int count = children.Count();
    for (int i = 0; i < count; ++i) {
        TvdxSVGXMLItem *child = children.GetItems(i);
        const QString &name = child->NodeName();
        // A style element adds its rules to the root and makes no node in the tree.
        if (name == QLatin1String("style")) {
            if (m_root)
                m_root->ReadStyle(child);
            continue;
        }
        // The position and the number of sibling nodes go along with the text, together with the
        // blanks around it.
        if (name == QLatin1String("#text")) {
            TSVGCustomText::CreatePlainText(this, child->Text(), i, count, child->SpaceBefore(), child->SpaceAfter());
            continue;
        }
        TSVGElement kind;
        // Unknown names are skipped along with everything inside them. The three kinds listed are
        // refused as well when they appear as tag names.
        if (!SVGElementByName(name, kind) || kind == el_PathElement || kind == el_style
            || kind == el_PlainText)
            continue;
        // Given this element as its parent, the new one is owned through m_items, so the bare
        // pointer needs no delete here.
        TSVGElementObj *e = CreateElement(kind, this);
        if (auto *t = dynamic_cast<TSVGCustomText *>(e))
            t->SetSpaceBefore(child->SpaceBefore());
        e->LoadFromXMLItem(child, depth + 1);
    }
}

// ---- attributes ----------------------------------------------------------------------

void TSVGElementObj::readAttribute(TSVGAttributeObj &obj)
{
    if (m_sequence.empty())
        return;
    const TSVGAttribute a = obj.Attribute();
    // CSS properties may come from any list in the sequence, and the first list that has the
    // attribute decides, even if its text turns out not to be readable. Weaker lists are not tried
    // after it.
    if (obj.IsCSS()) {
        for (const TvdxCSSStyle *s : m_sequence)
            if (const QString *v = s->AttributeValue(a)) {
                obj.ReadValue(*v);
                return;
            }
    } else if (m_sequence.back() == &m_attributeStyle) {
        if (const QString *v = m_attributeStyle.AttributeValue(a))
            obj.ReadValue(*v);
    }
}

// Returns the parsed attribute, creating it on first request, and throws if this kind of element
// does not accept it. The object is kept even when no list gave a value, so a request made before
// CollectStyles would fix the default for good.
TSVGAttributeObj *TSVGElementObj::GetAttrObj(TSVGAttribute a)
{
    if (!m_isAttrEnabled.test(a))
        throw Exception(QStringLiteral("Unsupported: \"%1.%2\"").arg(ElementName(), SVGAttributeName(a)));
    if (TSVGAttributeObj *obj = attrObj(a))
        return obj;
    std::unique_ptr<TSVGAttributeObj> made = CreateAttributeObj(this, a);
    TSVGAttributeObj *obj = made.get();
    // Stored before it is read, so a request for the same attribute made during reading would find
    // this object instead of making a second one. The pointer stays valid when the vector grows,
    // as the object lives on the heap.
    setAttrObj(a, std::move(made));
    readAttribute(*obj);
    return obj;
}

// Slots hold the index plus one, which leaves 0 for "no object" and limits an element to 255
// objects. Replacing an object destroys the old one, so pointers got from GetAttrObj before are no
// longer valid.
void TSVGElementObj::setAttrObj(TSVGAttribute a, std::unique_ptr<TSVGAttributeObj> obj)
{
    if (m_attrSlot[a]) {
        m_attrObjects[m_attrSlot[a] - 1] = std::move(obj);
        return;
    }
    if (m_attrObjects.empty())
        m_attrObjects.reserve(std::min<size_t>(m_isAttrEnabled.count(), 32));
    m_attrObjects.push_back(std::move(obj));
    m_attrSlot[a] = uint8_t(m_attrObjects.size());
}

// Takes over another element's given value if this one has none. Both must accept the attribute;
// the result tells whether something was copied.
bool TSVGElementObj::AdoptAttribute(TSVGAttribute a, TSVGElementObj &from)
{
    if (!m_isAttrEnabled.test(a) || !from.m_isAttrEnabled.test(a) || m_present.test(a) || from.absent(a))
        return false;
    TSVGAttributeObj *source = from.GetAttrObj(a);
    if (source->IsDefault())
        return false;
    setAttrObj(a, source->CloneFor(this));
    // Marked as present, the attribute is refused by a later call, so the first source that gives
    // it wins.
    m_present.set(a);
    return true;
}

// Answers from the objects made so far and creates none: an attribute nobody has asked for yet
// counts as absent.
bool TSVGElementObj::IsAttrAbsent(TSVGAttribute a) const
{
    const TSVGAttributeObj *obj = attrObj(a);
    return !obj || obj->IsDefault();
}

// An attribute that is absent or not accepted counts as opaque, without an object being made for
// it. at_offset is the exception: when absent, its default comes from the attribute object.
float TSVGElementObj::atAlpha(TSVGAttribute a)
{
    if (!m_isAttrEnabled.test(a))
        return 1;
    if (absent(a) && a != at_offset)
        return 1;
    return GetAttrObj(a)->GetAlpha();
}
bool TSVGElementObj::atIsDefault(TSVGAttribute a) { return GetAttrObj(a)->IsDefault(); }
bool TSVGElementObj::atIsPercent(TSVGAttribute a) { return GetAttrObj(a)->IsPercent(); }
float TSVGElementObj::atLength(TSVGAttribute a, float base) { return GetAttrObj(a)->GetLength(base); }
float TSVGElementObj::atLengthAuto(TSVGAttribute a, float base) { return GetAttrObj(a)->GetLengthAuto(base); }
void TSVGElementObj::atSetLengthAuto(TSVGAttribute a, float value) { GetAttrObj(a)->SetLengthAuto(value); }
std::vector<float> TSVGElementObj::atLengthList(TSVGAttribute a) { return GetAttrObj(a)->GetLengthList(); }
TSVGTransform TSVGElementObj::atMatrix(TSVGAttribute a)
{
    // The shortcut saves creating an object for each element without the attribute. An attribute
    // that is not accepted still goes to GetAttrObj and throws there.
    if (absent(a) && m_isAttrEnabled.test(a))
        return IdentityMatrix();
    return GetAttrObj(a)->GetTransform();
}
float TSVGElementObj::atNumber(TSVGAttribute a) { return GetAttrObj(a)->GetNumber(); }
TSVGPreserveAspectRatio TSVGElementObj::atPAR()
{
    return GetAttrObj(at_preserveAspectRatio)->GetPreserveAspectRatio();
}
const TSinglePointDynArray &TSVGElementObj::atPoints() { return GetAttrObj(at_points)->GetSinglePointDynArray(); }
QString TSVGElementObj::atString(TSVGAttribute a) { return GetAttrObj(a)->GetString(); }
QString TSVGElementObj::atURI(TSVGAttribute a)
{
    if (absent(a) && m_isAttrEnabled.test(a))
        return {};
    return GetAttrObj(a)->GetURI();
}
TSingleBounds TSVGElementObj::atBounds(TSVGAttribute a) { return GetAttrObj(a)->GetBounds(); }

namespace {

// Attributes whose value is "inherit" until a property list gives one.
const TSVGAttributeSet &inheritedByDefault()
{
    static const TSVGAttributeSet set = [] {
        TSVGAttributeSet s;
        for (TSVGAttribute a : {at_clip_rule, at_fill_rule, at_color, at_display, at_fill, at_stroke, at_font_family,
                                at_font_size, at_font_style, at_font_weight, at_stroke_dasharray,
                                at_stroke_dashoffset, at_stroke_linecap, at_stroke_linejoin, at_stroke_miterlimit,
                                at_stroke_width, at_text_anchor, at_text_decoration})
            s.set(a);
        return s;
    }();
    return set;
}

} // namespace

// Gathers which attributes the collected lists give. It has to run again whenever m_sequence
// changes, or the shortcuts for absent attributes would give old answers.
void TSVGElementObj::collectPresent()
{
    m_present.reset();
    for (const TvdxCSSStyle *s : m_sequence)
        m_present |= s->Attributes();
}

// Returns the ancestor to ask when the attribute is inherited by default and absent here. Null
// means that this element's own object has the answer. The root is not sent further up, so the
// climb ends there at the latest.
TSVGElementObj *TSVGElementObj::inheritedFrom(TSVGAttribute a) const
{
    if (IsRoot() || !inheritedByDefault().test(a) || !m_isAttrEnabled.test(a) || !absent(a))
        return nullptr;
    // An ancestor that leaves it absent too would pass the question on: asked
    // of the first that answers, a deep tree is not climbed call by call.
    TSVGElementObj *p = inheritParent(a);
    while (p && !p->IsRoot() && p->absent(a))
        if (TSVGElementObj *up = p->inheritParent(a))
            p = up;
        else
            break;
    return p;
}

// The nearest ancestor that accepts the attribute; those in between that do not know it are passed
// over. Null when there is none.
TSVGElementObj *TSVGElementObj::inheritParent(TSVGAttribute a) const
{
    TSVGElementObj *p = m_parent;
    while (p && !p->m_isAttrEnabled.test(a))
        p = p->m_parent;
    return p;
}

// The pattern shared by the inheriting accessors below. An absent attribute is answered by the
// ancestor from inheritedFrom, without an object being made here; a written "inherit" is found
// only after reading and goes to inheritParent. If no ancestor accepts the attribute, the object's
// own value is returned.
TSVGColor TSVGElementObj::atColorInherit(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atColorInherit(a);
    const TSVGColorSW c = GetAttrObj(a)->GetColorInherit();
    if (c.SW == svg_inherit)
        if (TSVGElementObj *p = inheritParent(a))
            return p->atColorInherit(a);
    return ColorSWToColor(c);
}

// Does not ask inheritedFrom: when absent, the attribute takes its own default instead of the
// parent's value. A written "inherit" at the top gives opaque black.
TSVGColor TSVGElementObj::atColorCurrent(TSVGAttribute a)
{
    const TSVGColorSW c = GetAttrObj(a)->GetColorCurrent();
    if (c.SW == svg_currentcolor)
        return atColorInherit(at_color);
    if (c.SW == svg_inherit) {
        TSVGElementObj *p = inheritParent(a);
        return p ? p->atColorCurrent(a) : TSVGColor{0, 0, 0, 1};
    }
    return ColorSWToColor(c);
}

// Resolves keywords on the element that gives the paint. With color red and fill currentColor on a
// group, a child with color blue and no fill of its own asks the group and gets red.
TSVGPaint TSVGElementObj::atPaint(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atPaint(a);
    TSVGPaint p = GetAttrObj(a)->GetPaint();
    if (p.SW == svg_currentcolor)
        return ColorToPaint(atColorInherit(at_color));
    // Resolves the fallback of a reference here as well, so the caller finds a plain colour under
    // vdx_RGBA and need not know the element's color.
    if (p.SW == vdx_URI && p.Fallback == svg_currentcolor) {
        const TSVGColor c = atColorInherit(at_color);
        p.R = c.R;
        p.G = c.G;
        p.B = c.B;
        p.Alpha = c.Alpha;
        p.Fallback = vdx_RGBA;
    }
    if (p.SW == svg_inherit)
        if (TSVGElementObj *parent = inheritParent(a))
            return parent->atPaint(a);
    return p;
}

float TSVGElementObj::atFontWeight()
{
    if (TSVGElementObj *p = inheritedFrom(at_font_weight))
        return p->atFontWeight();
    const TNumberSW w = GetAttrObj(at_font_weight)->GetFontWeight();
    // vdx_noMater marks a plain number. The other words depend on the parent's weight, with 400
    // taken at the top of the tree.
    if (w.SW == vdx_noMater)
        return w.Value;
    TSVGElementObj *p = inheritParent(at_font_weight);
    const float parentWeight = p ? p->atFontWeight() : 400;
    return w.SW == svg_inherit ? parentWeight : RelativeFontWeight(w.SW, parentWeight);
}

float TSVGElementObj::atLengthInherit(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atLengthInherit(a);
    const TSVGLengthSW l = GetAttrObj(a)->GetLengthInherit();
    if (l.SW == svg_inherit)
        if (TSVGElementObj *p = inheritParent(a))
            return p->atLengthInherit(a);
    return l.Value;
}

float TSVGElementObj::atNumberInherit(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atNumberInherit(a);
    const TNumberSW n = GetAttrObj(a)->GetNumberSW();
    if (n.SW == svg_inherit)
        if (TSVGElementObj *p = inheritParent(a))
            return p->atNumberInherit(a);
    return n.Value;
}

TSVGSpecificWord TSVGElementObj::atSpecificWord(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atSpecificWord(a);
    const TSVGSpecificWord w = GetAttrObj(a)->GetSpecificWord();
    if (w == svg_inherit)
        if (TSVGElementObj *p = inheritParent(a))
            return p->atSpecificWord(a);
    return w;
}

TSVGSpecificWordSet TSVGElementObj::atSpecificWordSet(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atSpecificWordSet(a);
    const TSVGSpecificWordSet s = GetAttrObj(a)->GetSpecificWordSet();
    // "inherit" is a member of the set; when it is there, the parent's set replaces this one
    // entirely.
    if (s.test(svg_inherit))
        if (TSVGElementObj *p = inheritParent(a))
            return p->atSpecificWordSet(a);
    return s;
}

QString TSVGElementObj::atStringInherit(TSVGAttribute a)
{
    if (TSVGElementObj *p = inheritedFrom(a))
        return p->atStringInherit(a);
    const TSVGStringSW s = GetAttrObj(a)->GetStringInherit();
    if (s.SW == svg_inherit)
        if (TSVGElementObj *p = inheritParent(a))
            return p->atStringInherit(a);
    return s.S;
}

// Climbs one parent at a time and repeats the test for acceptance at each level. sw tells how to
// read the list; past the top the answer is svg_none with an empty list.
std::vector<float> TSVGElementObj::atLengthListNoneInherit(TSVGAttribute a, TSVGSpecificWord &sw)
{
    if (m_isAttrEnabled.test(a) && !inheritedFrom(a)) {
        std::vector<float> list = GetAttrObj(a)->GetLengthListNoneInherit(sw);
        if (sw != svg_inherit)
            return list;
    }
    if (m_parent)
        return m_parent->atLengthListNoneInherit(a, sw);
    sw = svg_none;
    return {};
}

// Also the answer for elements that do not accept font-size: they pass the question up, and
// without a parent it ends at the root's external size or 16.
float TSVGElementObj::FontSize()
{
    if (!m_isAttrEnabled.test(at_font_size)) {
        if (m_parent)
            return m_parent->FontSize();
        return m_root ? m_root->ExternalFontSize() : 16;
    }
    // Inside a pattern lengths scale with the tile being painted: no keeping.
    const bool keeps = !m_pattern;
    float v;
    if (keeps && recall(keptFontSize, v))
        return v;
    // As atLengthInherit, with the parent's answer asked of FontSize: a
    // parent that reads font-size answers the same, and may keep it.
    if (TSVGElementObj *from = inheritedFrom(at_font_size)) {
        v = from->FontSize();
    } else {
        const TSVGLengthSW l = GetAttrObj(at_font_size)->GetLengthInherit();
        TSVGElementObj *p = l.SW == svg_inherit ? inheritParent(at_font_size) : nullptr;
        v = p ? p->FontSize() : l.Value;
    }
    // Kept values spare a deep tree from being climbed again for each length that depends on the
    // font size.
    return keeps ? keep(keptFontSize, v) : v;
}

// A kept value counts only if its bit is set and it was stored under the root's present serial.
bool TSVGElementObj::recall(Kept k, float &v) const
{
    if (!m_root || !(m_kept & (1u << k)) || m_keptSerial != m_root->ReadingSerial())
        return false;
    v = m_keptValue[k];
    return true;
}

// Returns v in either case, so callers can wrap their result in it. A serial of 0 means that
// nothing may be kept, and so does a missing root.
float TSVGElementObj::keep(Kept k, float v)
{
    const quint64 serial = m_root ? m_root->ReadingSerial() : 0;
    if (serial == 0)
        return v;
    // A new serial drops the element's kept values together. The tree therefore needs no walk to
    // clear them, because stale ones are noticed on the next use.
    if (m_keptSerial != serial) {
        m_keptSerial = serial;
        m_kept = 0;
    }
    m_kept |= uint8_t(1u << k);
    m_keptValue[k] = v;
    return v;
}

// ---- sizes, bounds, opacity, matrices ----------------------------------------------

float TSVGElementObj::GetDiagonal() const
{
    // The root of the mean square of both sides, which SVG uses for lengths that are neither
    // horizontal nor vertical. A 100 by 100 box gives 100, a 30 by 40 box about 35.4.
    return std::sqrt((m_objBounds.Width * m_objBounds.Width + m_objBounds.Height * m_objBounds.Height) / 2);
}

float TSVGElementObj::GetDirectionalSize(TSVGDirection d) const
{
    switch (d) {
    case sdHorizontal: return m_objBounds.Width;
    case sdVertical: return m_objBounds.Height;
    case sdDiagonal: return GetDiagonal();
    default: throw Exception(QStringLiteral("Wrong Direction"));
    }
}

float TSVGElementObj::GetDirectionalHostSize(TSVGDirection d)
{
    switch (d) {
    case sdHorizontal: return GetHostWidth();
    case sdVertical: return GetHostHeight();
    case sdDiagonal: return GetHostDiagonal();
    default: throw Exception(QStringLiteral("Wrong Direction"));
    }
}

// Without a surrounding svg the size is 0, and percentages of it come to nothing.
float TSVGElementObj::GetHostWidth() { return m_hostSVG ? m_hostSVG->GetViewBox().Width : 0; }
float TSVGElementObj::GetHostHeight() { return m_hostSVG ? m_hostSVG->GetViewBox().Height : 0; }
float TSVGElementObj::GetHostDiagonal()
{
    if (!m_hostSVG)
        return 0;
    const TSingleBounds vb = m_hostSVG->GetViewBox();
    return std::sqrt((vb.Width * vb.Width + vb.Height * vb.Height) / 2);
}
float TSVGElementObj::GetWidth() { return m_objBounds.Width; }
float TSVGElementObj::GetHeight() { return m_objBounds.Height; }

TSingleBounds TSVGElementObj::GetViewBox() { return {0, 0, GetWidth(), GetHeight()}; }

// Chooses what 100% means for a length. Gradients and patterns with bounding-box units, and
// content of a pattern with such content units, measure against the element being painted; the
// rest uses the viewBox of the host svg. If no painted element is known, the host size is used
// too.
float TSVGElementObj::PercentBase(TSVGDirection d, TSVGAttribute a)
{
    if (d == sdNo)
        throw Exception(QStringLiteral("Wrong Direction"));
    if (m_element == el_linearGradient || m_element == el_radialGradient) {
        // User-space percentages are of the viewport.
        TSVGElementObj *user = PaintUser();
        if (user && atSpecificWord(at_gradientUnits) == svg_objectBoundingBox)
            return user->GetDirectionalSize(d);
    } else if (m_element == el_pattern) {
        TSVGElementObj *user = PaintUser();
        if (user && atSpecificWord(at_patternUnits) == svg_objectBoundingBox) {
            float base = user->GetDirectionalSize(d);
            // Only the tile's size takes the pattern's scale, not its position.
            if (a == at_width || a == at_height)
                base *= GetPatternFactor();
            return base;
        }
    } else if (IsInPattern() && m_pattern->atSpecificWord(at_patternContentUnits) == svg_objectBoundingBox) {
        if (TSVGElementObj *user = m_pattern->PaintUser())
            return user->GetDirectionalSize(d);
    }
    return GetDirectionalHostSize(d);
}

TSVGCanvasClass TSVGElementObj::GetCanvasClass() const { return m_root ? m_root->CanvasClass() : nullptr; }

// Throws for kinds that have no bounds, so callers test the two options first.
TSingleBounds TSVGElementObj::GetBounds() const
{
    if (!HasOption(eoChildBounds) && !HasOption(eoSelfBounds))
        throw Exception(ElementName() + QStringLiteral(".GetBounds"));
    return m_objBounds;
}

// A kind with eoSelfBounds has to supply its own calculation, since ClarifyBounds calls this for
// it.
TSingleBounds TSVGElementObj::CalcSelfBounds()
{
    throw Exception(ElementName() + QStringLiteral(".CalcSelfBounds"));
}

// PaintTree and paintedArea both ask this, and a false answer makes them leave out the element's
// whole subtree.
bool TSVGElementObj::IsNeedsPainting()
{
    if (!HasOption(eoPaint) || !m_switchedOn)
        return false;
    if (m_isAttrEnabled.test(at_display) && atSpecificWord(at_display) == svg_none)
        return false;
    if (m_isAttrEnabled.test(at_visibility) && !absent(at_visibility)) {
        const TSVGSpecificWord v = atSpecificWord(at_visibility);
        if (v == svg_hidden || v == svg_collapse)
            return false;
    }
    return true;
}

TSVGTransform TSVGElementObj::GetTransform()
{
    return m_isAttrEnabled.test(at_transform) ? atMatrix(at_transform) : IdentityMatrix();
}

float TSVGElementObj::CalcFillOpacity()
{
    if (GetIsFullOpacity())
        return 1;
    float v;
    if (recall(keptFillOpacity, v))
        return v;
    return keep(keptFillOpacity, atAlpha(at_fill_opacity) * (m_layered ? 1 : atAlpha(at_opacity))
                                     * (m_parent ? m_parent->CalcFillOpacity() : 1));
}

float TSVGElementObj::CalcStrokeOpacity()
{
    if (GetIsFullOpacity())
        return 1;
    float v;
    if (recall(keptStrokeOpacity, v))
        return v;
    return keep(keptStrokeOpacity, atAlpha(at_stroke_opacity) * (m_layered ? 1 : atAlpha(at_opacity))
                                       * (m_parent ? m_parent->CalcStrokeOpacity() : 1));
}

bool TSVGElementObj::IsForceLengthToPercent()
{
    if (!IsInPattern())
        return false;
    return m_pattern->GetAttrObj(at_viewBox)->IsDefault()
           && m_pattern->atSpecificWord(at_patternContentUnits) == svg_objectBoundingBox;
}

// Elements inside a pattern pass the question to it; outside one the call throws.
float TSVGElementObj::GetPatternFactor()
{
    if (!m_pattern)
        throw Exception(QStringLiteral("GetPatternFactor outside <pattern>"));
    if (m_pattern != this)
        return m_pattern->GetPatternFactor();
    return 1; // the pattern's own scale comes with the paint servers
}

// The comparison with this keeps the root from asking itself without end.
bool TSVGElementObj::GetIsFullOpacity() const { return m_root && m_root != this ? m_root->GetIsFullOpacity() : false; }

// Computes the matrices of this element alone by climbing to the root or to the nearest pattern,
// whose content has a coordinate system of its own. The chain is then applied from the outermost
// element inwards.
void TSVGElementObj::CalcMatrix()
{
    std::vector<TSVGElementObj *> chain;
    for (TSVGElementObj *e = this; e; e = e->m_parent) {
        chain.push_back(e);
        if (e->m_element == el_pattern)
            break;
    }
    TSVGTransform inner = IdentityMatrix(), complete = IdentityMatrix();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TSVGTransform t = (*it)->GetTransform();
        // The inner matrix starts afresh at each svg and leaves out that svg's own transform; the
        // complete one goes on through it.
        inner = (*it)->m_element == el_svg ? IdentityMatrix() : MultiplyMatrix(t, inner);
        complete = MultiplyMatrix(t, complete);
    }
    m_innerMatrix = inner;
    m_completeMatrix = complete;
}

// The start climbs its ancestors through CalcMatrix, and the descendants build on their parent's
// result. An element without eoMatrix ends the walk for its whole subtree.
void TSVGElementObj::CalculateMatrices()
{
    if (!HasOption(eoMatrix))
        return;
    CalcMatrix();
    for (TSVGElementObj *c : m_items)
        c->calculateMatrices(&m_completeMatrix, &m_innerMatrix);
}

// CalcMatrix from the parent's result: each transform is computed once.
void TSVGElementObj::calculateMatrices(const TSVGTransform *parentComplete, const TSVGTransform *parentInner)
{
    if (!HasOption(eoMatrix))
        return;
    const TSVGTransform t = GetTransform();
    // A pattern ignores the matrices handed down and starts with its own transform, just as
    // CalcMatrix stops its climb there. The two must stay in step.
    const bool top = m_element == el_pattern;
    m_completeMatrix = top ? t : MultiplyMatrix(t, *parentComplete);
    m_innerMatrix = m_element == el_svg ? IdentityMatrix() : top ? t : MultiplyMatrix(t, *parentInner);
    for (TSVGElementObj *c : m_items)
        c->calculateMatrices(&m_completeMatrix, &m_innerMatrix);
}

// ---- preparation passes ---------------------------------------------------------------

void TSVGElementObj::ClarifyOwnShorthandProperties() { ClarifyFontShorthand(m_inlineStyle); }

// Builds the precedence order: inline style, rules by element and id, by id, by class, by element
// name, the universal rule, then markup attributes. Attribute objects made before this call are
// not renewed.
void TSVGElementObj::CollectStyles()
{
    m_sequence.clear();
    m_sequence.reserve(4);
    // Rules that were not found and empty lists are left out, so readers need no null checks.
    auto add = [this](const TvdxCSSStyle *s) {
        if (s && s->Count() > 0)
            m_sequence.push_back(s);
    };
    add(&m_inlineStyle);
    const TvdxCSSList *rules = m_root ? &m_root->StyleList() : nullptr;
    if (rules && rules->Count() > 0) {
        if (!m_id.isEmpty()) {
            // Asked first to avoid building the combined name for each element with an id when no
            // such selector exists.
            if (rules->HasElementIdSelector(m_id))
                add(rules->GetStyleByName(ElementName() + u'#' + m_id));
            add(rules->GetStyleById(m_id));
        }
        for (const QString &c : std::as_const(m_classes))
            add(rules->GetStyleByClass(c));
        add(rules->GetStyleByElement(m_element));
        add(rules->Universal());
    }
    // Must stay last: readAttribute recognises the attribute style by its place at the end.
    add(&m_attributeStyle);
    // Depends on the finished sequence, so nothing may be added after it.
    collectPresent();
}

// Paints the element and its descendants, through a layer of their own when the opacity must act
// on the group as a whole.
void TSVGElementObj::PaintTree(TSVGCanvas &canvas)
{
    if (!IsNeedsPainting())
        return;
    if (const float opacity = layerOpacity(); opacity < 1) {
        // Overlapping paint within the element does not show through itself.
        const TSingleBounds area = paintedArea();
        if (area.Width <= 0 || area.Height <= 0)
            return;
        // If the canvas gives no layer, control falls through to plain painting. m_layered is
        // still false then, so the opacity enters through the products of CalcFillOpacity and
        // CalcStrokeOpacity.
        if (std::unique_ptr<TSVGCanvas> layer = canvas.BeginLayer(area)) {
            // Opacities kept while the flag was other are forgotten both ways.
            struct Layered {
                bool &flag;
                TSVGRootObj *root;
                // A destructor resets the flag even when painting throws; otherwise later paints
                // would lose the element's opacity.
                ~Layered()
                {
                    flag = false;
                    if (root)
                        root->RenewReading();
                }
            } layered{m_layered, m_root};
            m_layered = true;
            if (m_root)
                m_root->RenewReading();
            paintSubtree(*layer);
            // Applies the opacity once to the finished layer. The guard is still active here and
            // resets the flag on return.
            canvas.EndLayer(std::move(layer), opacity);
            return;
        }
    }
    paintSubtree(canvas);
}

void TSVGElementObj::paintSubtree(TSVGCanvas &canvas)
{
    // The element itself comes first, so its children lie on top of it.
    PaintToGraphics(canvas);
    // Painting may reach the tree again (pattern tiles): walk by index.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->PaintTree(canvas);
}

// Returns the opacity if a layer is needed, otherwise 1. A pattern element and a tree painted at
// full opacity get no layer.
float TSVGElementObj::layerOpacity()
{
    if (m_element == el_pattern || GetIsFullOpacity() || !m_isAttrEnabled.test(at_opacity) || absent(at_opacity))
        return 1;
    const float opacity = atAlpha(at_opacity);
    // Written as a negation so that NaN also counts as opaque.
    if (!(opacity < 1))
        return 1;
    // One paint alone takes the opacity as well as a layer would.
    bool several = !m_items.empty();
    // A leaf with both fill and stroke needs a layer too, because its stroke overlaps the fill and
    // the fill would show through.
    if (!several && m_isAttrEnabled.test(at_fill) && m_isAttrEnabled.test(at_stroke))
        several = atPaint(at_fill).SW != svg_none && atPaint(at_stroke).SW != svg_none;
    return several ? opacity : 1;
}

namespace {

// All four corners are mapped because a rotation can make any of them the outermost. A unit square
// turned by 45 degrees gets a box about 1.41 wide.
TSingleBounds mappedBounds(const TSVGTransform &m, const TSingleBounds &b)
{
    const TSinglePoint c[4] = {TransformPoint(m, {b.X, b.Y}), TransformPoint(m, {b.X + b.Width, b.Y}),
                               TransformPoint(m, {b.X, b.Y + b.Height}),
                               TransformPoint(m, {b.X + b.Width, b.Y + b.Height})};
    float l = c[0].X, t = c[0].Y, r = l, bt = t;
    for (const TSinglePoint &p : c) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        bt = std::max(bt, p.Y);
    }
    return {l, t, r - l, bt - t};
}

} // namespace

// Unites the paint areas of the subtree after mapping each by its complete matrix, so the matrices
// must be up to date. Width and Height of corners hold the right and bottom edges until the end.
TSingleBounds TSVGElementObj::paintedArea()
{
    TSingleBounds corners{MaxSingle, MaxSingle, -MaxSingle, -MaxSingle};
    std::vector<TSVGElementObj *> work{this};
    while (!work.empty()) {
        TSVGElementObj *e = work.back();
        work.pop_back();
        // This element is not tested again, as PaintTree has already done so before asking for the
        // area.
        if (e != this && !e->IsNeedsPainting())
            continue;
        const TSingleBounds own = e->OwnPaintArea();
        // One side of zero length is accepted, so a flat area still counts; only a wholly empty
        // one is passed over.
        if (own.Width > 0 || own.Height > 0)
            corners = CornersUnion(corners, BoundsToCorners(mappedBounds(e->m_completeMatrix, own)));
        work.insert(work.end(), e->m_items.begin(), e->m_items.end());
    }
    // The start value survives only if nothing was added, and default bounds are returned then.
    if (corners.X == MaxSingle)
        return {};
    return CornersToBounds(corners);
}

TSingleBounds TSVGElementObj::CalcChildrenBounds() const
{
    // An inverted box as start: the first child's corners replace it entirely. If it survives, no
    // child had bounds.
    TSingleBounds c{MaxSingle, MaxSingle, -MaxSingle, -MaxSingle};
    for (const TSVGElementObj *child : m_items)
        if (child->HasOption(eoChildBounds) || child->HasOption(eoSelfBounds))
            c = CornersUnion(c, BoundsToCorners(child->GetBounds()));
    if (c.X == MaxSingle || c.Y == MaxSingle)
        return {};
    return CornersToBounds(c);
}

// Works from the leaves upwards, because a container's box is made from those of its children.
void TSVGElementObj::ClarifyBounds()
{
    for (TSVGElementObj *c : m_items)
        c->ClarifyBounds();
    if (HasOption(eoChildBounds) && !m_items.empty()) {
        TSingleBounds b = CalcChildrenBounds();
        // A container that also draws something itself adds its own box to that of its children.
        if (HasOption(eoSelfBounds))
            b = BoundsUnion(b, CalcSelfBounds());
        m_objBounds = b;
    } else if (HasOption(eoSelfBounds)) {
        m_objBounds = CalcSelfBounds();
    }
}
