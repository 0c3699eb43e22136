// One object per attribute an element reads: its value kind, defaults, root
// defaults for inherited properties, accepted keywords and how relative
// lengths resolve.
#pragma once
#include "svg/vdSVGColors.h"
#include "svg/vdSVGTransform.h"
#include "svg/vdSVGValues.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

class TSVGElementObj;
class TvdxCSSStyle;

enum TSVGValue : uint8_t {
    svAlphaPercentage, svBounds, svColorCurrent, svColorInherit, svLengthPercentage, svLengthPercentageAuto,
    svLengthPercentageInherit, svLengthPercentageList, svLengthPercentageListNoneInherit, svNumber,
    svNumberInherit, svNumberFontWeight, svPaint, svPath, svPreserveAspectRatio, svSinglePointList,
    svSpecificWordSet, svSpecificWord, svString, svStringInherit, svTransform, svURI,
};

// No base given to a length resolution: the attribute's own percentage base.
constexpr float NoBase = -MaxSingle;

class TSVGAttributeObj;

// Room for the attribute objects of one document: elements ask for many
// small objects at once and give them back together. Slabs double in size,
// so a large document makes a few large allocations rather than thousands;
// a document that is cleared and loaded again keeps its largest slab.
class TSVGAttributePool {
public:
    TSVGAttributePool() = default;
    ~TSVGAttributePool();
    TSVGAttributePool(const TSVGAttributePool &) = delete;
    TSVGAttributePool &operator=(const TSVGAttributePool &) = delete;

    void *Take();
    void Give(void *block);
    // When no object lives in the slabs: keeps the largest for the next
    // load and frees the others.
    void Trim();
    size_t Live() const { return m_live; }
    // Objects the slabs hold without another allocation.
    size_t Capacity() const;
    // The next slab makes room for this many objects in all (a document
    // says what its elements may ask for once its tree is built).
    void Reserve(size_t objects);

private:
    static constexpr size_t FirstSlabObjects = 256;
    static constexpr size_t MaxSlabObjects = size_t(1) << 18;
    struct Slab {
        std::unique_ptr<std::byte[]> Data;
        size_t Objects;
    };
    std::vector<Slab> m_slabs;
    void *m_free = nullptr;
    size_t m_used = 0; // blocks handed out from the last slab
    size_t m_live = 0;
    size_t m_wanted = 0; // objects asked for by Reserve
};

// The common implementation of every attribute; what differs per attribute
// is set by Init. Elements hold thousands of these: the value lives in the
// one member its kind uses.
class TSVGAttributeObj {
public:
    TSVGAttributeObj(TSVGElementObj *elementObj, TSVGAttribute attribute);
    ~TSVGAttributeObj();
    TSVGAttributeObj &operator=(const TSVGAttributeObj &) = delete;
    // Objects made by Make and CloneFor go back to their document's pool.
    static void operator delete(TSVGAttributeObj *p, std::destroying_delete_t);
    // A new object for the element, in its document's pool when it has one.
    static std::unique_ptr<TSVGAttributeObj> Make(TSVGElementObj *elementObj, TSVGAttribute attribute);
    // A copy for another element (a transform list is copied function by function).
    std::unique_ptr<TSVGAttributeObj> CloneFor(TSVGElementObj *elementObj) const;

    TSVGAttribute Attribute() const { return m_attribute; }
    TSVGValue SVGValue() const { return m_svgValue; }
    bool IsDefault() const { return m_default; }
    // A length that may be "auto" and is.
    bool IsAuto() const { return m_svgValue == svLengthPercentageAuto && m_v.L.SW.SW == svg_auto; }
    bool IsCSS() const;
    bool IsPercent() const;
    bool IsInheritable() const { return m_inheritable; }
    void PartToPercent();
    // Reads this attribute's value from one property list; false when the
    // list has none (the value is then untouched).
    bool IsCanReadSVGValue(const TvdxCSSStyle &style);
    // Takes the value from a property list's text.
    void ReadValue(const QString &text)
    {
        m_default = false;
        parse(text);
    }
    bool ReadStyleValue(const TvdxCSSStyle &style, QString &text) const;

    float GetAlpha() const;
    TSingleBounds GetBounds() const;
    TSVGLength GetLengthRaw() const;
    float GetLength(float base = NoBase) const;
    float GetLengthAuto(float base = NoBase) const;
    void SetLengthAuto(float value);
    // Keyword inherit (below the root) or a plain number.
    TSVGLengthSW GetLengthInherit() const;
    std::vector<float> GetLengthList() const;
    // SW none (empty), inherit, or vdx_noMater with the values.
    std::vector<float> GetLengthListNoneInherit(TSVGSpecificWord &sw) const;
    float GetNumber() const;
    TNumberSW GetNumberSW() const;
    TNumberSW GetFontWeight() const;
    TSVGColorSW GetColorCurrent() const;
    TSVGColorSW GetColorInherit() const;
    TSVGPaint GetPaint() const;
    const TSinglePointDynArray &GetSinglePointDynArray() const;
    TSVGSpecificWord GetSpecificWord() const;
    TSVGSpecificWordSet GetSpecificWordSet() const;
    QString GetString() const;
    TSVGStringSW GetStringInherit() const;
    QString GetURI() const;
    TSVGPreserveAspectRatio GetPreserveAspectRatio() const;
    TSVGTransform GetTransform() const;
    void SetTransform(const TSVGTransform &m);

    // The font size that "em" refers to.
    float GetFontSize() const;
    float ResolveLength(const TSVGLength &length, float base) const;
    float GetPercentBase() const;

protected:
    TSVGAttributeObj(const TSVGAttributeObj &other);
    void Init();
    void check(TSVGValue kind) const;
    bool ownerIsRoot() const;
    void parse(const QString &text);
    float resolveAs(const TSVGLength &length, TSVGAttribute as, bool force, float base) const;
    // The lists of list kinds, made when first needed.
    struct Lists {
        TSVGLengthArray Lengths;
        TSinglePointDynArray Points;
    };
    Lists &lists();

    TSVGAttributePool *m_pool = nullptr;
    TSVGElementObj *m_elementObj;
    TSVGElement m_element;
    TSVGAttribute m_attribute;
    TSVGValue m_svgValue = svString;
    bool m_default = true;
    bool m_force = false; // a unitless value becomes a percentage when the element asks
    bool m_inheritable = false;
    // A keyword value: the value of word kinds, the keyword of paints
    // (vdx_RGBA, vdx_URI or a word), of length lists (none, inherit or a
    // list) and of inherited strings.
    TSVGSpecificWord m_word = vdx_noMater;
    // The fallback of a paint reference (TSVGPaint::Fallback); its colour
    // is kept in the paint's colour fields.
    TSVGSpecificWord m_fallback = vdx_noMater;
    mutable union Value {
        struct {
            TSVGLength Length; // svLengthPercentage
            TSVGLength Auto;   // what "auto" stands for
            TSVGLengthSW SW;   // svLengthPercentageAuto, svLengthPercentageInherit
        } L;
        TSVGSpecificWordSet WordSet;
        TSVGColorSW Color;
        float Alpha;
        float Number;
        TNumberSW NumberSW;
        TSVGPreserveAspectRatio PAR;
        TSingleBounds Bounds;
        struct {
            uint8_t R, G, B;
            float Alpha;
        } RGBA; // the colour of a paint
        struct {
            TSVGTransform Matrix;
            bool Cached; // the matrix of fixed numbers, computed once
        } T;
        Value() : L() {}
    } m_v;
    QString m_string; // strings, paths, URIs, the reference of a paint
    std::unique_ptr<Lists> m_lists;
    std::unique_ptr<TCSSSVGTransformList> m_tl;
};

// Raises for "class", "id" and "style", which are read when an element loads.
std::unique_ptr<TSVGAttributeObj> CreateAttributeObj(TSVGElementObj *elementObj, TSVGAttribute attribute);
