/*
 * Turns a tree of SVG elements into geometry, clips and canvas calls. ConstructPath reads an
 * element's attributes into m_path or, for an image, into a picture and its box; PaintToGraphics
 * then gathers the clips above the element, sets its matrix and paints, draws, and puts the canvas
 * back. It relies on that order, because without a path or picture it draws nothing. Clip paths
 * build their geometry on first request from their children and keep it until ConstructPath runs
 * again. Use elements fill themselves with copies of what they reference, drawing on a clone
 * budget held by the root, and embedded drawings count against a limit shared by the whole nest.
 */
#include "svg/vdSVGElements.h"

#include "core/vdHashUtils.h"
#include "platform/Exception.h"
#include "svg/vdSVGEnvironment.h"
#include "svg/vdSVGGraphic.h"
#include "svg/vdSVGPaintServers.h"
#include "svg/vdSVGPath.h"
#include "svg/vdSVGRoot.h"
#include "svg/vdSVGText.h"

#include <QBuffer>
#include <QRegularExpression>
#include <algorithm>

// A kind without a case becomes a plain TSVGElementObj that still remembers its kind, so the tree
// keeps its shape even where nothing is painted.
TSVGElementObj *TSVGElementObj::CreateElement(TSVGElement kind, TSVGElementObj *parent)
{
    switch (kind) {
    case el_a: return new Tel_a(parent);
    case el_circle: return new Tel_circle(parent);
    case el_clipPath: return new Tel_clipPath(parent);
    case el_defs: return new Tel_defs(parent);
    case el_ellipse: return new Tel_ellipse(parent);
    case el_g: return new Tel_g(parent);
    case el_image: return new Tel_image(parent);
    case el_line: return new Tel_line(parent);
    case el_linearGradient: return new Tel_linearGradient(parent);
    case el_path: return new Tel_path(parent);
    case el_pattern: return new Tel_pattern(parent);
    case el_polygon: return new Tel_polygon(parent);
    case el_polyline: return new Tel_polyline(parent);
    case el_radialGradient: return new Tel_radialGradient(parent);
    case el_rect: return new Tel_rect(parent);
    case el_stop: return new Tel_stop(parent);
    case el_svg: return new Tel_svg(parent);
    case el_switch: return new Tel_switch(parent);
    case el_text: return new Tel_text(parent);
    case el_textPath: return new Tel_textPath(parent);
    case el_tspan: return new Tel_tspan(parent);
    case el_use: return new Tel_use(parent);
    default: return new TSVGElementObj(kind, parent);
    }
}

// ---- the paintable base ---------------------------------------------------------------------

TSVGBaseObj::~TSVGBaseObj() = default;

// Gives null while no canvas class is set, so callers test the result before adding geometry.
std::unique_ptr<TSVGCanvasPath> TSVGBaseObj::createPath() const
{
    TSVGCanvasClass cls = GetCanvasClass();
    return cls ? cls->CreatePath() : nullptr;
}

// The overrides call this first: if they then leave early, no outdated geometry remains to be
// painted.
void TSVGBaseObj::ConstructPath() { m_path.reset(); }

TSingleBounds TSVGBaseObj::CalcSelfBounds() { return m_path ? m_path->Bounds() : TSingleBounds(); }

void TSVGBaseObj::PaintShape(TSVGCanvas &canvas) { canvas.PaintPath(m_path.get(), atSpecificWord(at_fill_rule)); }

void TSVGBaseObj::PaintToPath(TSVGCanvasPath &path)
{
    if (m_path)
        path.AddPath(*m_path, false);
}

// Walks from this element up to the root or the enclosing pattern. Clips found later lie further
// out and go in at the front, so the finished list runs from the outermost clip to the innermost.
void TSVGBaseObj::PrepareClipList()
{
    m_canvasClipList.clear();
    for (TSVGElementObj *e = this; e && !e->IsRoot() && e->Element() != el_pattern; e = e->Parent()) {
        if (e->Element() == el_svg) {
            // A nested viewport clips what it holds to its own rectangle,
            // and the clips above it still apply.
            auto *svg = static_cast<Tel_svg *>(e);
            // An svg without a parent has no outer space to place its rectangle in, so the walk
            // ends there.
            if (!svg->Parent())
                break;
            std::unique_ptr<TSVGCanvasPath> box = createPath();
            if (!box)
                break;
            box->AddRectangle(svg->atLength(at_x), svg->atLength(at_y), svg->atLengthAuto(at_width),
                              svg->atLengthAuto(at_height), 0, 0);
            // The viewport's x, y, width and height are given in the space of its parent, so the
            // parent's matrix places the box, not the svg's own.
            box->SetMatrix(svg->Parent()->CompleteMatrix());
            m_canvasClipList.insert(m_canvasClipList.begin(), std::move(box));
            continue;
        }
        auto *b = dynamic_cast<TSVGBaseObj *>(e);
        if (!b || !b->GetIsAttrEnabled(at_clip_path) || !m_root)
            continue;
        const QString id = b->atURI(at_clip_path);
        if (id.isEmpty())
            continue;
        // An id that is unknown or names another kind of element adds no clip, and the walk goes
        // on.
        auto *clip = dynamic_cast<Tel_clipPath *>(m_root->FindByID(id));
        if (!clip)
            continue;
        const bool hasBounds = b->HasOption(eoSelfBounds) || b->HasOption(eoChildBounds);
        // The element's bounds serve clips measured in fractions of its box. Its inner matrix
        // takes the clip from the element's own space to the one that the clip path's complete
        // matrix maps from.
        const TSVGCanvasPath *inner = clip->GetInnerClipPath(hasBounds ? b->GetBounds() : TSingleBounds(),
                                                             b->InnerMatrix());
        if (!inner)
            continue;
        // The clip path element owns the path it returned and replaces it when another user asks
        // with a different matrix, so this list needs a copy of its own.
        std::unique_ptr<TSVGCanvasPath> copy = inner->Clone();
        copy->SetFillRule(inner->FillRule());
        copy->SetMatrix(clip->CompleteMatrix());
        m_canvasClipList.insert(m_canvasClipList.begin(), std::move(copy));
    }
}

void TSVGBaseObj::applyClipAndTransform(TSVGCanvas &canvas)
{
    // Each clip is set under its own matrix. The first replaces the canvas clip and the later ones
    // narrow it, so three clips leave the area common to all three. The element's matrix comes
    // last because the shape is drawn with it.
    for (size_t i = 0; i < m_canvasClipList.size(); ++i) {
        canvas.SetTransform(m_canvasClipList[i]->Matrix());
        if (i == 0)
            canvas.SetClip(*m_canvasClipList[i]);
        else
            canvas.IntersectClip(*m_canvasClipList[i]);
    }
    canvas.SetTransform(CompleteMatrix());
}

void TSVGBaseObj::applyPaint(TSVGCanvas &canvas, TSVGDrawType type, const TSVGPaint &paint, float opacity)
{
    // A paint that names a server is looked up in the root. Gradients and patterns receive this
    // element and the opacity, since their data is made for the element being painted.
    if (paint.SW == vdx_URI) {
        TSVGElementObj *server = m_root ? m_root->FindByID(paint.URI) : nullptr;
        if (auto *g = dynamic_cast<TSVGGradient *>(server)) {
            TSVGGradientData data;
            g->GetGradientData(opacity, this, data);
            canvas.SetGradient(type, data);
            return;
        }
        if (auto *p = dynamic_cast<Tel_pattern *>(server)) {
            TSVGPatternData data;
            p->GetPatternData(opacity, this, data);
            canvas.SetPattern(type, data);
            return;
        }
        // No paint server there: the fallback colour paints, when given.
        canvas.SetSolidColor(type, paint.Fallback == vdx_RGBA ? PaintToColor(paint, opacity) : TSVGColor{0, 0, 0, 0});
        return;
    }
    // Any other keyword, none included, sets a fully transparent colour, which keeps a paint set
    // earlier on the canvas from being used for this shape.
    if (paint.SW != vdx_RGBA) {
        canvas.SetSolidColor(type, {0, 0, 0, 0});
        return;
    }
    canvas.SetSolidColor(type, PaintToColor(paint, opacity));
}

TSVGStrokeData TSVGBaseObj::strokeData()
{
    TSVGStrokeData d;
    d.Width = atLengthInherit(at_stroke_width);
    d.Miterlimit = atNumberInherit(at_stroke_miterlimit);
    d.LineCap = atSpecificWord(at_stroke_linecap);
    d.LineJoin = atSpecificWord(at_stroke_linejoin);
    d.Dash.Offset = atLengthInherit(at_stroke_dashoffset);
    TSVGSpecificWord sw;
    d.Dash.Arr = atLengthListNoneInherit(at_stroke_dasharray, sw);
    return d;
}

namespace {

// Puts the canvas back when painting an element ends, also by an exception.
struct CanvasReset {
    // Held by reference: the canvas must outlive this guard.
    TSVGCanvas &canvas;
    ~CanvasReset()
    {
        canvas.ResetTransform();
        canvas.ResetClip();
    }
};

} // namespace

void TSVGBaseObj::PaintToGraphics(TSVGCanvas &canvas)
{
    if (!m_path)
        return;
    PrepareClipList();
    // The guard exists before the canvas is first changed, so clip and matrix are undone on every
    // way out of this function.
    CanvasReset reset{canvas};
    applyClipAndTransform(canvas);
    // Fill, stroke and pen data must all be on the canvas before PaintShape, which passes on just
    // the path and its fill rule.
    applyPaint(canvas, dtFill, atPaint(at_fill), CalcFillOpacity());
    applyPaint(canvas, dtStroke, atPaint(at_stroke), CalcStrokeOpacity());
    canvas.SetStroke(strokeData());
    PaintShape(canvas);
}

TSingleBounds TSVGBaseObj::OwnPaintArea()
{
    if (!m_path || m_path->IsEmpty())
        return {};
    TSingleBounds b = m_path->Bounds();
    // Text bars lie beside the glyphs.
    if (IsSVGTextKind(m_element))
        for (const TSVGCanvasPath *bar : static_cast<TSVGCustomText *>(this)->Decorations())
            if (bar && !bar->IsEmpty())
                b = BoundsUnion(b, bar->Bounds());
    // The box grows by half the stroke width times the miter limit, but at least 1.5. With width 4
    // and limit 4 that is 8 on each side, so a 10 by 10 box becomes 26 by 26. The floor of 1.5
    // covers the corner of a square cap, about 1.42 half widths away.
    if (atPaint(at_stroke).SW != svg_none) {
        // Caps and joins reach past the path: miters furthest.
        const float reach = atLengthInherit(at_stroke_width) / 2
                            * std::max(1.5f, atNumberInherit(at_stroke_miterlimit));
        // An infinite or NaN reach would spoil the whole box, so the bounds then stay those of the
        // geometry.
        if (std::isfinite(reach) && reach > 0)
            b = {b.X - reach, b.Y - reach, b.Width + 2 * reach, b.Height + 2 * reach};
    }
    return b;
}

// ---- switch and use ---------------------------------------------------------------------------

void Tel_switch::ApplySwitch()
{
    // The choice is among the children that paint; a child without
    // systemLanguage has no condition: it is shown when no child before it is.
    std::vector<TSVGElementObj *> candidates;
    for (TSVGElementObj *c : m_items)
        if (c->HasOption(eoPaint))
            candidates.push_back(c);
    // A systemLanguage that is present but equal to its default counts as no condition.
    auto language = [](TSVGElementObj *c) {
        return c->GetIsAttrEnabled(at_systemLanguage) && !c->atIsDefault(at_systemLanguage);
    };
    TSVGElementObj *unconditional = nullptr;
    for (TSVGElementObj *c : candidates)
        if (!language(c)) {
            unconditional = c;
            break;
        }
    // All candidates go off first, so at most one of them is on at the end. Children that do not
    // paint keep their state.
    for (TSVGElementObj *c : candidates)
        c->SetSwitchedOn(false);
    TSVGElementObj *exact = nullptr, *firstLanguage = nullptr, *catchAll = nullptr;
    // When the first candidate has no condition it wins whatever the locale is, so the matching is
    // skipped. With no candidates both sides are null and it is skipped too.
    if (unconditional != (candidates.empty() ? nullptr : candidates.front())) {
        const QString locale = TSVGEnvironment::LocaleName();
        const qsizetype dash = locale.indexOf(u'-');
        // For "en-us" this is "en". A locale without a dash leaves it empty, and then only whole
        // names can match.
        const QString lang = dash >= 0 ? locale.left(dash) : QString();
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        for (TSVGElementObj *c : candidates) {
            if (!language(c))
                continue;
            const QStringList parts = c->atString(at_systemLanguage).split(separators, Qt::SkipEmptyParts);
            for (const QString &raw : parts) {
                const QString part = raw.toLower();
                if (part == locale) {
                    // A whole match ends both loops and outranks a language match found earlier:
                    // for "en-us", a later child listing "en-us" beats an earlier one listing
                    // "en".
                    exact = c;
                    break;
                }
                if (!firstLanguage) {
                    if (!lang.isEmpty() && part == lang)
                        firstLanguage = c;
                    else if (part == QLatin1String("catch-all"))
                        catchAll = c;
                }
            }
            if (exact)
                break;
        }
    }
    TSVGElementObj *on = exact ? exact : firstLanguage ? firstLanguage : catchAll;
    // The child without a condition still wins when it comes before the match. With locale "de-at"
    // and children "fr", no condition, "de", the third matches by language but the second is
    // shown.
    if (unconditional && (!on || unconditional->SerialNumber() < on->SerialNumber()))
        on = unconditional;
    if (on)
        on->SetSwitchedOn(true);
}

// Copies depth first and charges one unit for each element. Null means that not even the top
// element could be paid for; if the budget runs out further down, the copy is returned with the
// rest of its subtree left out.
TSVGElementObj *CloneWithinBudget(TSVGRootObj &root, const TSVGElementObj *e, TSVGElementObj *parent)
{
    if (!root.TakeCloneBudget(1))
        return nullptr;
    TSVGElementObj *copy = e->CreateSameKind(parent);
    e->AssignTo(*copy);
    // The children of a use are its own expansion. They are not copied, because Construct makes
    // them anew for the copy.
    if (e->Element() != el_use)
        for (int i = 0; i < e->Count(); ++i)
            if (!CloneWithinBudget(root, e->GetItem(i), copy))
                break;
    return copy;
}

namespace {

// Does not go below a use it finds: that element's Construct expands what it has cloned itself.
void clarifyUsesBelow(TSVGElementObj *e)
{
    for (int i = 0; i < e->Count(); ++i) {
        TSVGElementObj *c = e->GetItem(i);
        if (c->Element() == el_use)
            c->Construct();
        else
            clarifyUsesBelow(c);
    }
}

} // namespace

void Tel_use::Construct()
{
    // Starting from an empty element lets Construct run again without piling up instances.
    ClearItems();
    m_hrefObj = nullptr;
    const QString href = atString(at_href);
    // Only references within the document, written "#id", are expanded.
    if (!href.startsWith(u'#') || !m_root)
        return;
    TSVGElementObj *ref = m_root->FindByID(href.mid(1));
    if (!ref)
        return;
    // A reference to an ancestor, or one that an enclosing instance already
    // expands, would repeat without end.
    int nesting = 0;
    for (TSVGElementObj *p = this; p; p = p->Parent()) {
        if (p == ref)
            return;
        // Inside an instance the ancestors are clones, so comparing them with ref is not enough.
        // If g holds a use of g, the cloned use sits in a copy of g, but the use around it already
        // has g as its m_hrefObj. The count also ends long chains of different references.
        if (auto *u = dynamic_cast<Tel_use *>(p); u && u != this) {
            if (u->m_hrefObj == ref || ++nesting >= MaxNesting)
                return;
        }
    }
    // The group below costs one unit as well, so uses that end up empty still draw on the budget.
    if (!m_root->TakeCloneBudget(1))
        return;
    // Must be set before the copies are expanded, since their Construct looks for it on the way
    // up.
    m_hrefObj = ref;
    auto *group = new Tel_g(this);
    // The x and y of the use go into a group around the copy, so the transform of the copied
    // element stays as it was and applies inside this shift.
    group->GetAttrObj(at_transform)->SetTransform(TranslationMatrix(atLength(at_x), atLength(at_y)));
    TSVGElementObj *copy = CloneWithinBudget(*m_root, ref, group);
    if (!copy)
        return;
    // clarifyUsesBelow looks only at children, so a copy that is itself a use has to be expanded
    // here.
    if (copy->Element() == el_use)
        copy->Construct();
    else
        clarifyUsesBelow(copy);
}

void Tel_use::PaintToPath(TSVGCanvasPath &path)
{
    // The geometry comes from the referenced element itself, not from the copy kept under the
    // group.
    if (m_hrefObj)
        m_hrefObj->PaintToPath(path);
}

void Tel_use::AssignTo(TSVGElementObj &dest) const
{
    TSVGBaseObj::AssignTo(dest);
    // The copy points to the same referenced element; neither of the two owns it.
    if (auto *d = dynamic_cast<Tel_use *>(&dest))
        d->m_hrefObj = m_hrefObj;
}

// ---- shapes ----------------------------------------------------------------------------------------

namespace {

bool isAuto(TSVGElementObj &e, TSVGAttribute a) { return e.GetAttrObj(a)->IsAuto(); }

} // namespace

void Tel_rect::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    m_path = createPath();
    if (!m_path)
        return;
    const float x = atLength(at_x), y = atLength(at_y);
    const float w = atLengthAuto(at_width), h = atLengthAuto(at_height);
    float rx = atLengthAuto(at_rx), ry = atLengthAuto(at_ry);
    const bool rxAuto = isAuto(*this, at_rx), ryAuto = isAuto(*this, at_ry);
    // A radius left to auto takes the value of the other one. This comes before the limits below,
    // so that the value handed over is the one given in the attribute.
    if (rxAuto && !ryAuto)
        rx = ry;
    else if (ryAuto && !rxAuto)
        ry = rx;
    // Each radius is held between 0 and half its side. For a 100 by 20 rectangle with rx 30 and ry
    // auto, ry first becomes 30, then the limits leave rx 30 and ry 10. A negative side gives
    // radius 0.
    rx = std::max(0.0f, std::min(w / 2, rx));
    ry = std::max(0.0f, std::min(h / 2, ry));
    m_path->AddRectangle(x, y, w, h, rx, ry);
}

void Tel_circle::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    m_path = createPath();
    const float r = atLength(at_r);
    // A radius of zero or less leaves an empty path rather than none.
    if (m_path && r > 0)
        m_path->AddCircle(atLength(at_cx), atLength(at_cy), r);
}

void Tel_ellipse::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    m_path = createPath();
    float rx = atLengthAuto(at_rx), ry = atLengthAuto(at_ry);
    const bool rxAuto = isAuto(*this, at_rx), ryAuto = isAuto(*this, at_ry);
    if (rxAuto && !ryAuto)
        rx = ry;
    else if (ryAuto && !rxAuto)
        ry = rx;
    // Both radii must be positive; otherwise the path stays empty.
    if (m_path && std::min(rx, ry) > 0)
        m_path->AddEllipse(atLength(at_cx), atLength(at_cy), rx, ry);
}

void Tel_line::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    m_path = createPath();
    if (m_path)
        m_path->AddLine(atLength(at_x1), atLength(at_y1), atLength(at_x2), atLength(at_y2));
}

void Tel_polyline::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    m_points = atPoints();
    // Without points there is no path at all, while a single point gives a path with no segments.
    if (m_points.empty())
        return;
    m_path = createPath();
    if (!m_path)
        return;
    // Written as i + 1 < size so that nothing is subtracted from an unsigned size. Four points
    // give three segments.
    for (size_t i = 0; i + 1 < m_points.size(); ++i)
        m_path->AddLine(m_points[i], m_points[i + 1]);
}

void Tel_polyline::AssignTo(TSVGElementObj &dest) const
{
    TSVGBaseObj::AssignTo(dest);
    if (auto *d = dynamic_cast<Tel_polyline *>(&dest))
        d->m_points = m_points;
}

void Tel_polygon::ConstructPath()
{
    Tel_polyline::ConstructPath();
    // The base class draws the open line; closing the figure adds the side from the last point
    // back to the first.
    if (m_path && !m_points.empty())
        m_path->CloseFigure();
}

// ---- image ------------------------------------------------------------------------------------------

Tel_image::~Tel_image() = default;

void Tel_image::loadImage()
{
    if (m_loaded)
        return;
    // Set before the attempt, so an image that fails is not read and decoded again on each later
    // ConstructPath.
    m_loaded = true;
    const QString href = atString(at_href);
    // A broken embedded image (bad base64, bytes no decoder takes) is no
    // image: it draws nothing, like an address that cannot be read.
    try {
        QByteArray bytes;
        if (href.startsWith(QLatin1String("data:"))) {
            // The eight characters from the first semicolon must be ";base64,". In
            // "data:image/png;base64,AAAA" the semicolon is at 14 and the data starts at 22.
            const qsizetype semi = href.indexOf(u';');
            if (semi < 0 || QStringView(href).mid(semi, 8) != QLatin1String(";base64,"))
                return;
            bytes = Base64Decode(href.mid(semi + 8));
        } else {
            bytes = TSVGEnvironment::ReadImageFile(href);
        }
        if (bytes.isEmpty())
            return;
        // The test for a drawing comes first; other bytes go to the canvas class, which makes the
        // picture.
        if (isDrawing(bytes)) {
            m_image = loadDrawing(bytes);
            return;
        }
        TSVGCanvasClass cls = GetCanvasClass();
        if (cls)
            m_image = cls->CreateImage(bytes);
    } catch (const Exception &) {
        m_image.reset();
    }
}

namespace {

// Drawings shown by images inside drawings: how deep they nest, and the
// count of the outermost document, which those inside it charge as well.
thread_local int t_drawingDepth = 0;
// Points to the counter of the outermost root while embedded drawings load on this thread, and is
// null otherwise.
thread_local int *t_drawingsLoaded = nullptr;

} // namespace

bool Tel_image::isDrawing(const QByteArray &bytes)
{
    // QBuffer takes a pointer to an array it may write to, so it gets a copy. Qt shares the data,
    // so this costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return TvdxSVGGraphic::CanLoadFromStream(buffer);
}

std::unique_ptr<TSVGCanvasImage> Tel_image::loadDrawing(const QByteArray &bytes)
{
    // A drawing that shows itself, or drawings showing drawings without
    // end, stop at these limits: the images beyond them stay empty.
    if (!m_root)
        return nullptr;
    // At depth 0 this document is the outermost and its own counter is used. Deeper down the
    // counter comes from the thread, so the limit holds for the whole nest and not for each
    // document separately.
    int *count = t_drawingDepth == 0 ? &m_root->DrawingsLoaded() : t_drawingsLoaded;
    if (!count || t_drawingDepth >= MaxDrawingNesting || *count >= MaxDrawings)
        return nullptr;
    // Counted before loading, so drawings that turn out empty or fail use up the limit too.
    ++*count;
    struct Depth {
        // Initialised before the constructor body runs, so it holds the previous pointer. The
        // destructor puts that back, also when loading throws.
        int *saved = t_drawingsLoaded;
        explicit Depth(int *count)
        {
            ++t_drawingDepth;
            t_drawingsLoaded = count;
        }
        ~Depth()
        {
            --t_drawingDepth;
            t_drawingsLoaded = saved;
        }
    } depth(count);
    auto graphic = std::make_unique<TvdxSVGGraphic>();
    // Given before the text is loaded, so that the inner drawing works with the same kind of
    // canvas as this one.
    graphic->RootObj().SetCanvasClass(m_root->CanvasClass());
    graphic->LoadFromText(QString::fromUtf8(bytes));
    // Without a positive size there is nothing to scale into the image's box.
    if (graphic->Empty() || graphic->Width() <= 0 || graphic->Height() <= 0)
        return nullptr;
    return std::make_unique<TSVGDocumentImage>(std::move(graphic));
}

void Tel_image::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    // The picture has to be there first: its size is handed to width and height, and the box is
    // read from them afterwards.
    loadImage();
    if (m_image) {
        atSetLengthAuto(at_width, float(m_image->GetWidth()));
        atSetLengthAuto(at_height, float(m_image->GetHeight()));
    }
    m_imageBounds = {atLength(at_x), atLength(at_y), atLengthAuto(at_width), atLengthAuto(at_height)};
}

// An image has no m_path, so its bounds are the box worked out in ConstructPath.
TSingleBounds Tel_image::CalcSelfBounds() { return m_imageBounds; }

void Tel_image::PaintToGraphics(TSVGCanvas &canvas)
{
    if (!m_image)
        return;
    PrepareClipList();
    CanvasReset reset{canvas};
    applyClipAndTransform(canvas);
    // The picture keeps its proportions as preserveAspectRatio says: placed
    // in the box, or filling it and cut at its edges.
    TSingleBounds dest = m_imageBounds;
    const TSVGPreserveAspectRatio par = atPAR();
    const float iw = float(m_image->GetWidth()), ih = float(m_image->GetHeight());
    // A 200 by 100 picture in a 100 by 100 box is scaled by 0.5 to 100 by 50 when it must fit, and
    // stays 200 by 100 when it must fill. With align none, or a side that is not positive, it is
    // simply drawn into the box.
    if (par.Align != svg_none && iw > 0 && ih > 0 && dest.Width > 0 && dest.Height > 0) {
        const TSingleBounds own{0, 0, iw, ih};
        const TSinglePoint s = ViewBoxScale(own, par, dest.Width, dest.Height);
        const TSinglePoint o = ViewBoxOffset(s, own, par, dest.Width, dest.Height);
        dest = {m_imageBounds.X - o.X, m_imageBounds.Y - o.Y, iw * s.X, ih * s.Y};
        // A filling picture reaches past the box, so the box is added to the clips. The element's
        // matrix is current here, which is the space the box is in.
        if (par.MeetOrSlice == svg_slice)
            if (std::unique_ptr<TSVGCanvasPath> box = createPath()) {
                box->AddRectangle(m_imageBounds, 0, 0);
                canvas.IntersectClip(*box);
            }
    }
    canvas.DrawImage(*m_image, dest, CalcFillOpacity());
}

// ---- clip path --------------------------------------------------------------------------------------

void Tel_clipPath::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    // The children's geometry is built anew: so is the clip made of it.
    m_innerClipPath.reset();
    // Made from the inner path, so it must be dropped together with it.
    m_transformedPath.reset();
}

namespace {

// Hidden by its own display or visibility (the clip path's ancestors do not
// hide what it holds).
bool hiddenInClip(TSVGElementObj *e)
{
    if (!e->SwitchedOn())
        return true;
    if (e->GetIsAttrEnabled(at_display) && e->GetAttrObj(at_display)->GetSpecificWord() == svg_none)
        return true;
    // Looked at only when the element sets visibility itself; otherwise the inherited value would
    // let an ancestor hide it.
    if (e->GetIsAttrEnabled(at_visibility)) {
        const TSVGSpecificWord v = e->atSpecificWord(at_visibility);
        if (v == svg_hidden || v == svg_collapse)
            return true;
    }
    return false;
}

bool isTextKind(TSVGElement k) { return k == el_text || k == el_tspan || k == el_textPath; }

// The geometry of a shape or text in the space of its parent: its own
// transform applied.
std::unique_ptr<TSVGCanvasPath> clipGeometry(TSVGElementObj *e, const TSVGTransform &after, TSVGCanvasClass cls)
{
    std::unique_ptr<TSVGCanvasPath> path = cls->CreatePath();
    e->PaintToPath(*path);
    // The characters of a text are in its spans as well.
    if (isTextKind(e->Element())) {
        // The element itself has been added above. Each nested span is added when its parent is
        // taken from the list, so spans at any depth are included once.
        std::vector<TSVGElementObj *> work{e};
        while (!work.empty()) {
            TSVGElementObj *t = work.back();
            work.pop_back();
            for (int i = 0; i < t->Count(); ++i)
                if (isTextKind(t->GetItem(i)->Element())) {
                    t->GetItem(i)->PaintToPath(*path);
                    work.push_back(t->GetItem(i));
                }
        }
    }
    // The element's own transform applies first, then the placement given by the caller.
    const TSVGTransform m = MultiplyMatrix(e->GetTransform(), after);
    if (!SameMatrix(m, IdentityMatrix()))
        path->Transform(m);
    return path;
}

} // namespace

const TSVGCanvasPath *Tel_clipPath::GetInnerClipPath(const TSingleBounds &box, const TSVGTransform &userMatrix)
{
    // Built at the first request and kept, so the elements sharing this clip path do not rebuild
    // its geometry.
    if (!m_innerClipPath) {
        m_innerClipPath = createPath();
        if (!m_innerClipPath)
            return nullptr;
        buildInnerClipPath();
    }
    TSVGTransform m = userMatrix;
    // Here the clip is drawn in fractions of the box, so it is scaled, moved, then mapped. With a
    // box at (10, 20) of 100 by 50, the point (0.5, 0.5) becomes (50, 25), then (60, 45), before
    // the user matrix applies.
    if (atSpecificWord(at_clipPathUnits) == svg_objectBoundingBox)
        m = MultiplyMatrix(MultiplyMatrix(ScaleMatrix(box.Width, box.Height), TranslationMatrix(box.X, box.Y)),
                           userMatrix);
    // One transformed result is kept. The returned pointer stays good until a call with another
    // matrix or the next ConstructPath.
    if (m_transformedPath && SameMatrix(m, m_lastMatrix))
        return m_transformedPath.get();
    m_transformedPath = m_innerClipPath->Clone();
    m_transformedPath->SetFillRule(m_innerClipPath->FillRule());
    m_transformedPath->Transform(m);
    m_lastMatrix = m;
    return m_transformedPath.get();
}

void Tel_clipPath::buildInnerClipPath()
{
    // Shapes and text directly inside clip, and instances of them; groups
    // do not. Each clips as it is drawn: with its transform and its rule.
    const TSVGCanvasClass cls = GetCanvasClass();
    std::vector<std::pair<std::unique_ptr<TSVGCanvasPath>, TSVGSpecificWord>> pieces;
    for (TSVGElementObj *c : m_items) {
        if (hiddenInClip(c))
            continue;
        const TSVGElement k = c->Element();
        if (k == el_use) {
            auto *use = static_cast<Tel_use *>(c);
            // Null when the use was not expanded, for example because its reference is unknown or
            // circular; it then adds nothing.
            TSVGElementObj *ref = use->HrefObj();
            if (!ref || !ref->HasOption(eoSelfBounds) || ref->Element() == el_svg || ref->Element() == el_image
                || hiddenInClip(ref))
                continue;
            // The shift by x and y comes before the transform of the use, and both follow the
            // referenced element's own transform. With scale 2 on the shape and x 5 on the use, 1
            // becomes 2, then 7.
            const TSVGTransform place =
                MultiplyMatrix(TranslationMatrix(use->atLength(at_x), use->atLength(at_y)), use->GetTransform());
            pieces.emplace_back(clipGeometry(ref, place, cls), use->atSpecificWord(at_clip_rule));
        } else if (c->HasOption(eoSelfBounds) && k != el_svg && k != el_image) {
            pieces.emplace_back(clipGeometry(c, IdentityMatrix(), cls), c->atSpecificWord(at_clip_rule));
        }
    }
    // With nothing to clip by, the path stays empty but is not null, so the user still gets a
    // clip.
    if (pieces.empty())
        return;
    const TSVGSpecificWord rule = pieces.front().second;
    // A path carries a single fill rule. Pieces that share one can be put together under it;
    // pieces with different rules are united instead, each having been given its own rule first.
    const bool oneRule = std::all_of(pieces.begin(), pieces.end(), [&](const auto &p) { return p.second == rule; });
    m_innerClipPath->SetFillRule(rule);
    for (auto &[path, pieceRule] : pieces) {
        path->SetFillRule(pieceRule);
        if (oneRule)
            m_innerClipPath->AddPath(*path, false);
        else
            m_innerClipPath->Unite(*path);
    }
}
