/*
 * Loads SVG text into an element tree, prepares the tree for the host's placement and paints it. A
 * load empties the old document, keeps the source, builds the tree from XML and ends in Prepare,
 * which runs the cascade, expands instances, builds geometry and computes bounds. The placement
 * setters store a value and mark the layout stale, leaving the work to the next Prepare or paint.
 * One flag covers work that depends on the document alone, another the work that placement affects
 * too; the viewport matrix is cached apart from both.
 */
#include "svg/vdSVGRoot.h"

#include "core/vdXMLEncoding.h"
#include "platform/Exception.h"
#include "svg/vdSVGGDIPCanvas.h"
#include "svg/vdSVGKerningText.h"
#include "svg/vdSVGPaintServers.h"
#include "svg/vdSVGXML.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <cmath>

// ---- Tel_svg ----------------------------------------------------------------------

void Tel_svg::Clear()
{
    TSVGBaseObj::Clear();
    m_rootMatrix = {};
}

void Tel_svg::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    // Lengths may have changed with the host: the viewport is computed anew.
    m_rootMatrix = {};
}

float Tel_svg::GetWidth() { return atLengthAuto(at_width); }
float Tel_svg::GetHeight() { return atLengthAuto(at_height); }

TSingleBounds Tel_svg::GetViewBox()
{
    TSVGAttributeObj *vb = GetAttrObj(at_viewBox);
    if (!vb->IsDefault())
        return vb->GetBounds();
    return {0, 0, atLengthAuto(at_width), atLengthAuto(at_height)};
}

// The diagonal divided by the square root of 2, SVG's base for percentages that are neither
// horizontal nor vertical. A 100 by 100 box gives 100, a 30 by 40 box about 35.4.
float Tel_svg::GetViewBoxDiagonal()
{
    const TSingleBounds vb = GetViewBox();
    return std::sqrt((vb.Width * vb.Width + vb.Height * vb.Height) / 2);
}

// The leftmost factor acts first on a point: rotation, the host's scale, the viewBox scale, the
// alignment offset, the position, then the host's offset. The order matters, since matrix products
// do not commute and AdjustViewBoxOffset counts on the offset coming after the external scale.
// Tel_svg itself supplies identities for the external factors.
TSVGTransform Tel_svg::calcRootMatrix()
{
    const float x = atLength(at_x), y = atLength(at_y);
    const float w = atLengthAuto(at_width), h = atLengthAuto(at_height);
    const TSVGTransform p = GetPositionMatrix(x, y);
    const TSingleBounds vb = GetViewBox();
    const TSVGPreserveAspectRatio par = atPAR();
    const TSinglePoint s = ViewBoxScale(vb, par, w, h);
    const TSinglePoint o = AdjustViewBoxOffset(ViewBoxOffset(s, vb, par, w, h));
    TSVGTransform m = MultiplyMatrix(GetExternalRotationMatrix(), GetExternalScaleMatrix());
    m = MultiplyMatrix(m, ScaleMatrix(s.X, s.Y));
    m = MultiplyMatrix(m, TranslationMatrix(-o.X, -o.Y));
    m = MultiplyMatrix(m, p);
    return MultiplyMatrix(m, GetExternalOffsetMatrix());
}

TSVGTransform Tel_svg::GetTransform()
{
    if (IsEmptyMatrix(m_rootMatrix))
        m_rootMatrix = calcRootMatrix();
    return m_rootMatrix;
}

void Tel_svg::PaintTo(Canvas &dc)
{
    TSVGCanvasClass cls = GetCanvasClass();
    if (!cls)
        return;
    std::unique_ptr<TSVGCanvas> canvas = cls->Create(dc);
    if (m_root)
        canvas->SetRasterScale(m_root->RasterScale());
    CalculateMatrices();
    PaintTree(*canvas);
}

// ---- the document -------------------------------------------------------------------

// A preparation or paint of the document: the kerning cache lives as long
// as the outermost one.
class TSVGRootObj::Pass {
public:
    // Passes nest: PaintTo holds one while it calls Prepare, which opens its own. The depth count
    // lets the inner pass share the outer one's kerning cache and leaves the serial and the
    // pattern depth alone halfway through a paint.
    explicit Pass(TSVGRootObj &root) : m_root(root)
    {
        if (m_root.m_passDepth++ == 0) {
            m_root.m_kerning = std::make_unique<TGPKerningText>();
            m_root.m_patternDepth = 0;
            ++m_root.m_passSerial;
        }
    }
    ~Pass()
    {
        if (--m_root.m_passDepth == 0)
            m_root.m_kerning.reset();
    }
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

private:
    TSVGRootObj &m_root;
};

TSVGRootObj::ReadingPass::ReadingPass(TSVGRootObj &root) : m_root(root)
{
    if (m_root.m_readingDepth++ == 0)
        ++m_root.m_readingSerial;
}

TSVGRootObj::ReadingPass::~ReadingPass() { --m_root.m_readingDepth; }

TSVGCanvasClass DefaultSVGCanvasClass() { return TSVGGDIPCanvas::Class(); }

TSVGRootObj::TSVGRootObj() : TSVGRootObj(DefaultSVGCanvasClass()) {}

TSVGRootObj::TSVGRootObj(TSVGCanvasClass canvasClass) : Tel_svg(nullptr), m_canvasClass(canvasClass)
{
    m_root = this;
}

// Base destructors run after this class's members are gone, the attribute pool among them. The
// tree is therefore emptied here, while the pool that holds its attribute objects still exists.
TSVGRootObj::~TSVGRootObj() { TSVGElementObj::Clear(); }

void TSVGRootObj::Clear()
{
    // The tree goes before the pool is trimmed, since its elements use the objects in there. The
    // host's placement and the canvas class survive a reload.
    Tel_svg::Clear();
    m_attributePool.Trim();
    m_drawingsLoaded = 0;
    m_source.clear();
    m_styleList.Clear();
    m_isPrepared = false;
    m_isStructured = false;
}

TGPKerningText &TSVGRootObj::KerningText()
{
    if (!m_kerning)
        m_kerning = std::make_unique<TGPKerningText>();
    return *m_kerning;
}

// Grants a request whole or not at all. With 48 elements left, a request for 50 is refused and the
// budget drops to 0, so a later request for 10 fails too. Prepare refills it when it rebuilds the
// structure.
bool TSVGRootObj::TakeCloneBudget(size_t elements)
{
    if (elements > m_cloneBudget) {
        if (m_problems.isEmpty() || !m_problems.last().startsWith(QLatin1String("\"use\"")))
            m_problems << QStringLiteral("\"use\" instances stop at %1 elements: the rest is not drawn")
                              .arg(MaxClonedElements);
        m_cloneBudget = 0;
        return false;
    }
    m_cloneBudget -= elements;
    return true;
}

void TSVGRootObj::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
    // Set after the load, so a load that throws leaves the former name.
    m_fileName = fileName;
}

namespace {

// The lines of a text as a string list holds them (a final line break ends
// the last line rather than starting an empty one), each ended by CR LF.
QString crLfLines(const QString &text)
{
    // "a\n\nb" becomes "a\r\n\r\nb\r\n"; "a" and "a\n" both become "a\r\n"; an empty text stays
    // empty.
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    const QChar *p = text.constData(), *end = p + text.size();
    while (p < end) {
        const QChar *lineEnd = p;
        while (lineEnd < end && *lineEnd != u'\r' && *lineEnd != u'\n')
            ++lineEnd;
        out.append(p, lineEnd - p);
        out += QLatin1String("\r\n");
        if (lineEnd < end && *lineEnd == u'\r' && lineEnd + 1 < end && lineEnd[1] == u'\n')
            ++lineEnd;
        p = lineEnd + 1;
    }
    return out;
}

} // namespace

void TSVGRootObj::LoadFromStream(QIODevice &stream)
{
    QByteArray bytes = stream.readAll();
    if (vdXmlIsUtf16(bytes))
        bytes = vdXmlUtf16ToUtf8(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    LoadFromText(crLfLines(QString::fromUtf8(bytes)));
}

void TSVGRootObj::SaveToStream(QIODevice &stream) const
{
    stream.write("\xEF\xBB\xBF");
    stream.write(crLfLines(m_source).toUtf8());
}

void TSVGRootObj::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing file as it was. Write errors that SaveToStream does not look at surface in
    // commit.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(f);
    if (!f.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
}

void TSVGRootObj::LoadFromText(const QString &text)
{
    Clear();
    QString t = text;
    if (t.startsWith(QLatin1String("\xEF\xBB\xBF")))
        t.remove(0, 3);
    // Stored before parsing: if LoadFromXML throws, Source still returns this text beside an empty
    // tree.
    m_source = t;
    {
        // The inner block ends the parsed XML's life before Prepare, so its memory is not held
        // while geometry is built.
        TvdxSVGXMLDocument doc;
        doc.LoadFromXML(t);
        TvdxSVGXMLItem *node = doc.SVGRoot();
        if (node->NodeName() == QLatin1String("svg")) {
            LoadFromXMLItem(node);
            reserveAttributes();
        } else
            m_source.clear();
    }
    Prepare();
}

// One slab for what the elements may read rather than many grown one by one:
// a document's memory comes and goes in large pieces, which the heap keeps
// for the next document instead of trimming and regrowing it.
void TSVGRootObj::reserveAttributes()
{
    size_t attributes = 0;
    std::vector<const TSVGElementObj *> work{this};
    while (!work.empty()) {
        const TSVGElementObj *e = work.back();
        work.pop_back();
        attributes += e->EnabledAttributeCount();
        for (int i = 0; i < e->Count(); ++i)
            work.push_back(e->GetItem(i));
    }
    m_attributePool.Reserve(attributes);
}

void TSVGRootObj::ReadStyle(TvdxSVGXMLItem *node) { m_styleList.AddText(node->Text()); }

void TSVGRootObj::sureSizeAndViewBox()
{
    TSVGAttributeObj *w = GetAttrObj(at_width);
    TSVGAttributeObj *h = GetAttrObj(at_height);
    TSVGAttributeObj *vb = GetAttrObj(at_viewBox);
    // Missing sizes fall back on the host's.
    w->SetLengthAuto(m_externalBounds.Width);
    h->SetLengthAuto(m_externalBounds.Height);
    // The digits tell which attributes are given: hundreds for width, tens for height, units for
    // viewBox. Code 1 takes the box's size. Code 11 derives the width from the box's proportions:
    // height 100 with a 200 by 50 box gives 400. Code 101 derives the height: width 100 gives 25.
    // Otherwise, or with a zero divisor, the host's size set above stays the fallback.
    const int code = 100 * !w->IsDefault() + 10 * !h->IsDefault() + !vb->IsDefault();
    const TSingleBounds box = vb->GetBounds();
    if (code == 1) {
        w->SetLengthAuto(box.Width);
        h->SetLengthAuto(box.Height);
    } else if (code == 11 && box.Height != 0) {
        w->SetLengthAuto(h->GetLengthAuto() * box.Width / box.Height);
    } else if (code == 101 && box.Width != 0) {
        h->SetLengthAuto(w->GetLengthAuto() * box.Height / box.Width);
    }
}

namespace {

template <typename F>
void preOrder(TSVGElementObj *e, F &&f)
{
    f(e);
    for (int i = 0; i < e->Count(); ++i)
        preOrder(e->GetItem(i), f);
}

void clarifyUses(TSVGElementObj *e)
{
    if (e->Element() == el_use) {
        e->Construct();
        return;
    }
    for (int i = 0; i < e->Count(); ++i)
        clarifyUses(e->GetItem(i));
}

// A parent's path is built before its children's, and text depends on this: the outermost text
// element places the characters of its spans, then each span makes its outline from that place.
// Pattern subtrees are passed over here.
void rootConstructPaths(TSVGElementObj *e)
{
    if (e->Element() == el_pattern)
        return;
    e->ConstructPath();
    for (int i = 0; i < e->Count(); ++i)
        rootConstructPaths(e->GetItem(i));
}

// ApplySwitch runs on the parent first because it settles which children are on; a child that is
// off is skipped with everything below it.
void applySwitches(TSVGElementObj *e)
{
    e->ApplySwitch();
    for (int i = 0; i < e->Count(); ++i)
        if (e->GetItem(i)->SwitchedOn())
            applySwitches(e->GetItem(i));
}

} // namespace

void TSVGRootObj::Prepare()
{
    Pass pass(*this);
    // The cascade, instances and the switches' choices depend on the
    // document alone: they are made once per load. Geometry and bounds
    // depend on the placement as well and are made again when it changes.
    const bool structure = !m_isStructured;
    if (structure) {
        // The "font" shorthand in the style of any element, at any depth.
        preOrder(this, [](TSVGElementObj *e) { e->ClarifyOwnShorthandProperties(); });
        // A separate walk, because shorthands everywhere, those in the style sheets included, must
        // be expanded before the first element collects its styles.
        preOrder(this, [](TSVGElementObj *e) { e->CollectStyles(); });
    }
    // After the cascade, so that the sizes read the document's values.
    sureSizeAndViewBox();
    if (m_isPrepared)
        return;
    if (structure) {
        m_cloneBudget = MaxClonedElements;
        m_problems.clear();
        InheritPaintServerTemplates(*this);
        clarifyUses(this);
    }
    rootConstructPaths(this);
    if (structure)
        applySwitches(this);
    ClarifyBounds();
    // Raised last: if a step above throws, neither flag is set here and the next call repeats the
    // work.
    m_isPrepared = true;
    m_isStructured = true;
}

void TSVGRootObj::PaintTo(Canvas &dc)
{
    Pass pass(*this);
    Prepare();
    // Opened after Prepare, which changes the tree and so must not run while elements hold on to
    // values they computed.
    ReadingPass reading(*this);
    Tel_svg::PaintTo(dc);
}

void TSVGRootObj::prepareOuterSize(TSVGAttribute size)
{
    // A picture drawn at another size is laid out again for that size; its
    // own size, asked for first, does not need the shapes laid out for the
    // size it had before.
    if (!m_isStructured || m_isPrepared || (IsAttrAbsent(size) && IsAttrAbsent(at_viewBox))) {
        Prepare();
        return;
    }
    // Enough after a change of placement when the size comes from attributes: m_isPrepared stays
    // false, and the shapes wait for the next Prepare.
    sureSizeAndViewBox();
}

float TSVGRootObj::GetOuterWidth()
{
    prepareOuterSize(at_width);
    if (IsAttrAbsent(at_width) && IsAttrAbsent(at_viewBox))
        return CalcChildrenBounds().Width;
    return GetWidth();
}

float TSVGRootObj::GetOuterHeight()
{
    prepareOuterSize(at_height);
    if (IsAttrAbsent(at_height) && IsAttrAbsent(at_viewBox))
        return CalcChildrenBounds().Height;
    return GetHeight();
}

float TSVGRootObj::GetHostDiagonal()
{
    const float w = m_externalBounds.Width, h = m_externalBounds.Height;
    return std::sqrt((w * w + h * h) / 2);
}

float TSVGRootObj::GetWidth() { return atLengthAuto(at_width); }
float TSVGRootObj::GetHeight() { return atLengthAuto(at_height); }

// With opacity 0.5, fill-opacity 0.5 and an external opacity of 0.8 the result is 0.2. When
// m_layered is set the element's own opacity is left out, which gives 0.4. Full opacity overrides
// the host's opacity as well.
float TSVGRootObj::CalcFillOpacity()
{
    if (m_isFullOpacity)
        return 1;
    return (m_layered ? 1 : atAlpha(at_opacity)) * atAlpha(at_fill_opacity) * m_externalOpacity;
}

float TSVGRootObj::CalcStrokeOpacity()
{
    if (m_isFullOpacity)
        return 1;
    return (m_layered ? 1 : atAlpha(at_opacity)) * atAlpha(at_stroke_opacity) * m_externalOpacity;
}

void TSVGRootObj::ClarifyOwnShorthandProperties()
{
    TSVGElementObj::ClarifyOwnShorthandProperties();
    for (int i = 0; i < m_styleList.Count(); ++i)
        ClarifyFontShorthand(*m_styleList.GetStyle(i));
}

void TSVGRootObj::AssignTo(TSVGElementObj &dest) const
{
    Tel_svg::AssignTo(dest);
    if (auto *d = dynamic_cast<TSVGRootObj *>(&dest)) {
        d->m_styleList.Assign(m_styleList);
        d->m_source = m_source;
        d->m_externalBounds = m_externalBounds;
        d->m_externalFontSize = m_externalFontSize;
        d->m_externalFontName = m_externalFontName;
        d->m_externalOpacity = m_externalOpacity;
        d->m_externalAngle = m_externalAngle;
        d->m_externalScale = m_externalScale;
        d->m_externalCentered = m_externalCentered;
        d->m_canvasClass = m_canvasClass;
        d->m_rootMatrix = {};
        // The copy's cascade refers to its own rules, built again.
        d->m_isPrepared = false;
        d->m_isStructured = false;
    }
}

// A copy under a parent becomes an ordinary nested svg without document state; a copy without one
// is a whole document with the same canvas class.
TSVGElementObj *TSVGRootObj::CreateSameKind(TSVGElementObj *parent) const
{
    return parent ? static_cast<TSVGElementObj *>(new Tel_svg(parent)) : new TSVGRootObj(m_canvasClass);
}

TSinglePoint TSVGRootObj::AdjustViewBoxOffset(const TSinglePoint &offset)
{
    // The offset is counted in viewport units and applied after the external
    // scale, so it scales with it: otherwise a picture drawn at another size
    // than its own would leave its aligned place.
    return {offset.X * m_externalScale.X, offset.Y * m_externalScale.Y};
}

TSVGTransform TSVGRootObj::GetExternalOffsetMatrix()
{
    return TranslationMatrix(m_externalBounds.X, m_externalBounds.Y);
}

TSVGTransform TSVGRootObj::GetExternalScaleMatrix() { return ScaleMatrix(m_externalScale.X, m_externalScale.Y); }

// Moves the middle of the width by height area to the origin, turns, and moves it back, so the
// picture turns in place. For 100 by 50 the fixed point is (50, 25).
TSVGTransform TSVGRootObj::GetExternalRotationMatrix()
{
    const float w = atLengthAuto(at_width), h = atLengthAuto(at_height);
    return MultiplyMatrix(MultiplyMatrix(TranslationMatrix(-w / 2, -h / 2), RotationMatrix(m_externalAngle)),
                          TranslationMatrix(w / 2, h / 2));
}

// The setters call this only when the value differs, so repeating a value costs no new layout. The
// cascade and instances stay valid, while values kept by a running reading pass are dropped
// through RenewReading.
void TSVGRootObj::placementChanged(bool matrix)
{
    m_isPrepared = false;
    RenewReading();
    if (matrix)
        m_rootMatrix = {};
}

void TSVGRootObj::SetExternalOpacity(float v)
{
    if (SameSingle(v, m_externalOpacity))
        return;
    m_externalOpacity = v;
    placementChanged(false);
}

void TSVGRootObj::SetExternalAngle(float radians)
{
    if (SameSingle(radians, m_externalAngle))
        return;
    m_externalAngle = radians;
    placementChanged(true);
}

void TSVGRootObj::SetExternalFontSize(float v)
{
    if (SameSingle(v, m_externalFontSize))
        return;
    m_externalFontSize = v;
    placementChanged(true);
}

void TSVGRootObj::SetExternalFontName(const QString &v)
{
    if (v == m_externalFontName)
        return;
    m_externalFontName = v;
    placementChanged(false);
}

void TSVGRootObj::SetExternalBounds(const TSingleBounds &v)
{
    if (SameBounds(v, m_externalBounds))
        return;
    m_externalBounds = v;
    placementChanged(true);
}

void TSVGRootObj::SetExternalScale(const TSinglePoint &v)
{
    if (SamePoint(v, m_externalScale))
        return;
    m_externalScale = v;
    placementChanged(true);
}

void TSVGRootObj::SetExternalCentered(bool v)
{
    if (v == m_externalCentered)
        return;
    m_externalCentered = v;
    placementChanged(true);
}
