/*
 * Works out what gradients and patterns hand to the canvas for the element they paint.
 * InheritPaintServerTemplates has to run over the document first, because the data methods read
 * coordinates and units from the element itself; only gradient stops are looked up through href at
 * paint time. GetGradientData and GetPatternData then fill a record for one user, which m_user
 * names for the length of the call. A pattern also paints its content into a tile image, and keeps
 * the last tile for reuse within the same paint pass.
 */
#include "svg/vdSVGPaintServers.h"

#include "platform/QPainterCanvas.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_set>

namespace {

// Gives empty bounds without a user, or for one that has neither bounds of its own nor bounds from
// its children.
TSingleBounds userBounds(TSVGElementObj *user)
{
    if (!user || (!user->HasOption(eoSelfBounds) && !user->HasOption(eoChildBounds)))
        return {};
    return user->GetBounds();
}

// How much larger than its nominal user units an element inside a pattern
// is drawn: in a tile of user-space units without a view box its lengths
// carry the pattern's factor. A paint server in user-space units that such
// an element uses is scaled alike.
float userSpaceScale(TSVGElementObj *user)
{
    TSVGElementObj *pattern = user ? user->Pattern() : nullptr;
    if (!pattern || pattern == user || !pattern->atIsDefault(at_viewBox)
        || pattern->atSpecificWord(at_patternUnits) != svg_userSpaceOnUse)
        return 1;
    return user->GetPatternFactor();
}

// Clears a pointer when the scope ends, also by an exception.
struct UserScope {
    TSVGElementObj *&slot;
    UserScope(TSVGElementObj *&s, TSVGElementObj *user) : slot(s) { slot = user; }
    ~UserScope() { slot = nullptr; }
};

// Builds the paths of a pattern's content but stops at patterns nested in it: those build their
// own when their tile is painted. top lets the starting pattern itself through.
void paintConstructPaths(TSVGElementObj *e, bool top)
{
    if (!top && e->Element() == el_pattern)
        return;
    e->ConstructPath();
    for (int i = 0; i < e->Count(); ++i)
        paintConstructPaths(e->GetItem(i), false);
}

} // namespace

// ---- stops and gradients ---------------------------------------------------------------

TSVGGradientStopData Tel_stop::GetStopData()
{
    TSVGGradientStopData d;
    d.SVGColor = atColorCurrent(at_stop_color);
    // Stop opacity comes on top of the alpha of the colour: 0.5 and 0.5 make 0.25.
    d.SVGColor.Alpha *= atAlpha(at_stop_opacity);
    d.Offset = atAlpha(at_offset);
    return d;
}

// Follows href from gradient to gradient until one has a stop of its own, and gives null when none
// does. The check against this catches a ring through the start; the hop limit ends a ring that
// forms further along.
TSVGGradient *TSVGGradient::stopSource()
{
    TSVGGradient *g = this;
    for (int hop = 0; hop < MaxHrefChain; ++hop) {
        for (int i = 0; i < g->Count(); ++i)
            if (g->GetItem(i)->Element() == el_stop)
                return g;
        const QString href = g->atString(at_href);
        if (!href.startsWith(u'#') || !m_root)
            return nullptr;
        g = dynamic_cast<TSVGGradient *>(m_root->FindByID(href.mid(1)));
        if (!g || g == this)
            return nullptr;
    }
    return nullptr;
}

void TSVGGradient::GetGradientStops(TSVGGradientArray &stops, float opacity)
{
    stops.clear();
    TSVGGradient *source = stopSource();
    if (!source)
        return;
    for (int i = 0; i < source->Count(); ++i)
        if (auto *stop = dynamic_cast<Tel_stop *>(source->GetItem(i)))
            stops.push_back(stop->GetStopData());
    if (stops.empty())
        return;
    // Offsets run from 0 to 1 and never back: a stop before its
    // predecessor's offset sits at that offset.
    float last = 0;
    // Offsets 0.2, 0.5, 0.4 become 0.2, 0.5, 0.5.
    for (TSVGGradientStopData &st : stops)
        last = st.Offset = std::max(last, std::clamp(st.Offset, 0.0f, 1.0f));
    // Copies of the outer stops fill the ends, so 0.2, 0.5, 0.5 ends up as 0, 0.2, 0.5, 0.5, 1. A
    // single stop at 0 becomes two of one colour. The copies get their offsets below.
    if (stops.front().Offset > 0)
        stops.insert(stops.begin(), stops.front());
    if (stops.back().Offset < 1)
        stops.push_back(stops.back());
    stops.front().Offset = 0;
    stops.back().Offset = 1;
    for (TSVGGradientStopData &s : stops)
        s.SVGColor.Alpha *= opacity;
}

void TSVGGradient::GetGradientData(float opacity, TSVGElementObj *user, TSVGGradientData &data)
{
    data.UserBounds = userBounds(user);
    data.gradientUnits = atSpecificWord(at_gradientUnits);
    data.spreadMethod = atSpecificWord(at_spreadMethod);
    // A transform attribute wins over gradientTransform here.
    data.gradientTransform =
        !atIsDefault(at_transform) ? atMatrix(at_transform) : atMatrix(at_gradientTransform);
    if (const float f = userSpaceScale(user); f != 1 && data.gradientUnits == svg_userSpaceOnUse)
        data.gradientTransform = MultiplyMatrix(data.gradientTransform, ScaleMatrix(f, f));
    GetGradientStops(data.GradientArray, opacity);
}

float TSVGGradient::coordinate(TSVGAttribute a, float boundsOffset)
{
    // Percentages of bounding-box units are of the box, which starts at its
    // corner; those of user-space units are of the viewport.
    const bool box = atSpecificWord(at_gradientUnits) == svg_objectBoundingBox;
    // If atLength gives 50 for 25% of a box that starts at 40, the coordinate is 90. Values that
    // are not percentages get no offset.
    return atLength(a) + (box && atIsPercent(a) ? boundsOffset : 0);
}

void Tel_linearGradient::GetGradientData(float opacity, TSVGElementObj *user, TSVGGradientData &data)
{
    UserScope scope(m_user, user);
    // Fills UserBounds and gradientUnits, which the lines below depend on.
    TSVGGradient::GetGradientData(opacity, user, data);
    data.FillerType = ftLinearGradient;
    // Has to come before coordinate, which adds the corner of the box to percentages only.
    if (data.gradientUnits == svg_objectBoundingBox)
        for (TSVGAttribute a : {at_x1, at_y1, at_x2, at_y2})
            GetAttrObj(a)->PartToPercent();
    data.x1 = coordinate(at_x1, data.UserBounds.X);
    data.y1 = coordinate(at_y1, data.UserBounds.Y);
    data.x2 = coordinate(at_x2, data.UserBounds.X);
    data.y2 = coordinate(at_y2, data.UserBounds.Y);
}

void Tel_radialGradient::GetGradientData(float opacity, TSVGElementObj *user, TSVGGradientData &data)
{
    UserScope scope(m_user, user);
    TSVGGradient::GetGradientData(opacity, user, data);
    data.FillerType = ftRadialGradient;
    if (data.gradientUnits == svg_objectBoundingBox)
        for (TSVGAttribute a : {at_cx, at_cy, at_fr, at_fx, at_fy, at_r})
            GetAttrObj(a)->PartToPercent();
    data.cx = coordinate(at_cx, data.UserBounds.X);
    data.cy = coordinate(at_cy, data.UserBounds.Y);
    // Without a focus of its own the gradient takes the finished centre, with the box offset
    // already in it.
    data.fx = atIsDefault(at_fx) ? data.cx : coordinate(at_fx, data.UserBounds.X);
    data.fy = atIsDefault(at_fy) ? data.cy : coordinate(at_fy, data.UserBounds.Y);
    // Radii are lengths, not positions, so the corner of the box is not added.
    data.fr = atLength(at_fr);
    data.r = atLength(at_r);
}

// ---- patterns ------------------------------------------------------------------------------

float Tel_pattern::CalcFillOpacity()
{
    if (GetIsFullOpacity())
        return 1;
    return atAlpha(at_opacity) * atAlpha(at_fill_opacity);
}

float Tel_pattern::CalcStrokeOpacity()
{
    if (GetIsFullOpacity())
        return 1;
    return atAlpha(at_opacity) * atAlpha(at_stroke_opacity);
}

// In bounding-box units without a viewBox, the tile's own size serves as the view box. This needs
// m_user, which is set only during GetPatternData; otherwise the usual view box applies. A width
// of 50 with k = 2 gives 25.
TSingleBounds Tel_pattern::GetViewBox()
{
    if (atIsDefault(at_viewBox) && m_user && atSpecificWord(at_patternUnits) == svg_objectBoundingBox) {
        const TSingleBounds b = userBounds(m_user);
        // The user's box is in the enlarged units of a tile it sits in;
        // content in user units is enlarged alike.
        const float k =
            atSpecificWord(at_patternContentUnits) == svg_objectBoundingBox ? 1 : userSpaceScale(m_user);
        return {0, 0, atLengthAuto(at_width, b.Width) / k, atLengthAuto(at_height, b.Height) / k};
    }
    return Tel_svg::GetViewBox();
}

bool Tel_pattern::IsForceLengthToPercent() { return atSpecificWord(at_patternUnits) == svg_objectBoundingBox; }

// Picks how many tile pixels stand for one user unit, so that small tiles are not painted too
// coarsely: a 10 by 10 tile gets 70 / 10 = 7 and is painted 70 by 70. Tiles with an area of 70 by
// 70 or more start from 1. The factor is reset first, so that an earlier one does not enter the
// sizes read here, and it stays 1 when these are zero, negative or not finite.
void Tel_pattern::calcPatternFactor()
{
    m_patternFactor = 1;
    const float w = atLengthAuto(at_width), h = atLengthAuto(at_height);
    if (!(w > 0) || !(h > 0) || !std::isfinite(w * h))
        return;
    float f = std::max(70 / std::sqrt(w * h), 1.0f);
    // Huge tiles keep their size on the page with fewer pixels.
    const double pixels = double(w) * f * double(h) * f;
    // Pixels grow with the square of the factor, hence the root: four times too many pixels halve
    // it. The factor can fall below 1 here.
    if (pixels > double(MaxTilePixels))
        f *= float(std::sqrt(double(MaxTilePixels) / pixels));
    m_patternFactor = f;
}

void Tel_pattern::paintTile(QImage &tile)
{
    QPainterCanvas dc(tile);
    // The extra options apply to this painting only; Restore clears them on the way out, also by
    // an exception.
    SetExtraOptions(eoBit(eoPaint) | eoBit(eoMatrix));
    struct Restore {
        Tel_pattern &p;
        ~Restore() { p.SetExtraOptions(0); }
    } restore{*this};
    m_rootMatrix = {};
    // Paths are built anew for each tile, since the view box and the factor can differ from one
    // user to the next.
    paintConstructPaths(this, true);
    ClarifyBounds();
    PaintTo(dc);
}

// Fills the geometry first and the tile last. Each early return leaves Bitmap null, so the caller
// has to expect a record without a tile.
void Tel_pattern::GetPatternData(float opacity, TSVGElementObj *user, TSVGPatternData &data)
{
    UserScope scope(m_user, user);
    data = TSVGPatternData();
    // Comes before the sizes are read: they are taken as tile pixels below and divided by f to get
    // user units.
    calcPatternFactor();
    const float f = m_patternFactor;
    data.Width = atLengthAuto(at_width);
    data.Height = atLengthAuto(at_height);
    // Sizes past any tile are left before they become pixels: an int cannot
    // hold them.
    if (!(data.Width > 0) || !(data.Height > 0) || !(data.Width <= float(MaxTilePixels))
        || !(data.Height <= float(MaxTilePixels)))
        return;
    const int pw = int(std::nearbyint(data.Width)), ph = int(std::nearbyint(data.Height));
    // A side below half a pixel rounds to 0 and gives no tile. The product is taken in 64 bits,
    // because two sides within the limit can still overflow an int.
    if (pw < 1 || ph < 1 || qint64(pw) * ph > MaxTilePixels)
        return;
    // Here patternTransform wins over transform, the reverse of the order for gradients.
    if (!atIsDefault(at_patternTransform))
        data.Matrix = atMatrix(at_patternTransform);
    else if (!atIsDefault(at_transform))
        data.Matrix = atMatrix(at_transform);
    const bool bbox = atSpecificWord(at_patternUnits) == svg_objectBoundingBox;
    if (const float scale = userSpaceScale(user); scale != 1 && !bbox)
        data.Matrix = MultiplyMatrix(data.Matrix, ScaleMatrix(scale, scale));
    const TSingleBounds ub = userBounds(user);
    data.x = atLength(at_x) + (bbox ? ub.X : 0);
    data.y = atLength(at_y) + (bbox ? ub.Y : 0);
    // Back to user units: 70 pixels at factor 7 are a tile 10 wide. An x of 25 then leaves an
    // offset of 5, since whole tiles do not change the picture.
    const float tw = data.Width / f, th = data.Height / f;
    data.Offset = {data.x >= tw ? std::fmod(data.x, tw) : data.x, data.y >= th ? std::fmod(data.y, th) : data.y};
    data.Factor = 1 / f;
    // A pattern whose content paints with itself, or tiles nested too deep,
    // get no tile.
    if (m_painting || !m_root || m_root->PatternDepth() >= MaxNesting)
        return;
    // Within one paint the tile changes only with the opacity and, for
    // bounding-box units, with the user's box.
    const bool byUser = bbox || atSpecificWord(at_patternContentUnits) == svg_objectBoundingBox;
    // A tile that does not depend on the user is stored under empty bounds, so elements with
    // different boxes share it.
    const TSingleBounds key = byUser ? ub : TSingleBounds();
    // There is one slot, so a bounding-box pattern used in turn by elements with different boxes
    // is painted again each time.
    if (m_tile.bitmap && m_tile.pass == m_root->PassSerial() && m_tile.opacity == opacity
        && SameBounds(m_tile.user, key) && m_tile.bitmap->width() == pw && m_tile.bitmap->height() == ph) {
        data.Bitmap = m_tile.bitmap;
        return;
    }
    auto tile = std::make_shared<QImage>(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (tile->isNull())
        return;
    tile->fill(0);
    // Set before painting, so that content which refers back to this pattern finds the flag and
    // gets no tile instead of recursing. Done undoes the flag and the depth together, also by an
    // exception.
    m_painting = true;
    ++m_root->PatternDepth();
    struct Done {
        Tel_pattern &p;
        ~Done()
        {
            p.m_painting = false;
            --p.m_root->PatternDepth();
        }
    } done{*this};
    paintTile(*tile);
    // The pixels are premultiplied, so colour and alpha bytes are scaled alike: at opacity 0.5 a
    // byte of 200 becomes 100.
    if (opacity != 1) {
        const float k = std::clamp(opacity, 0.0f, 1.0f);
        for (int y = 0; y < tile->height(); ++y) {
            uchar *line = tile->scanLine(y);
            for (qsizetype i = 0; i < tile->bytesPerLine(); ++i)
                line[i] = uchar(std::nearbyint(line[i] * k));
        }
    }
    data.Bitmap = std::move(tile);
    // Reads data.Bitmap because tile has been moved from. The opacity is stored as it was passed
    // in, since the lookup above compares it with that value.
    m_tile = {m_root->PassSerial(), opacity, key, data.Bitmap};
}

// ---- templates named by href ------------------------------------------------------------

namespace {

bool isGradient(TSVGElement k) { return k == el_linearGradient || k == el_radialGradient; }

// Walks the element tree and copies to each gradient or pattern what it takes over from the
// template its href names. Templates are resolved first, wherever they stand in the document, and
// m_done keeps an element from being handled twice.
class TemplatePass {
public:
    explicit TemplatePass(TSVGRootObj &root) : m_root(root) {}

    void run(TSVGElementObj *e)
    {
        if (isGradient(e->Element()) || e->Element() == el_pattern)
            resolve(e, 0);
        // The count is read on each turn, so content cloned into a pattern just above is walked as
        // well, with the gradients and patterns inside it.
        for (int i = 0; i < e->Count(); ++i)
            run(e->GetItem(i));
    }

private:
    // Resolves e after the template it names, so that a chain passes its
    // attributes along.
    void resolve(TSVGElementObj *e, int depth)
    {
        // Marked before the recursion below, so a ring such as a to b to a ends when it comes back
        // to a.
        if (!m_done.insert(e).second)
            return;
        const QString href = e->atString(at_href);
        if (!href.startsWith(u'#') || depth >= TSVGGradient::MaxHrefChain)
            return;
        TSVGElementObj *t = m_root.FindByID(href.mid(1));
        if (!t || t == e)
            return;
        const TSVGElement ek = e->Element(), tk = t->Element();
        // A pattern takes only from a pattern, while a gradient may take from either kind of
        // gradient.
        if (ek == el_pattern ? tk != el_pattern : !isGradient(tk))
            return;
        resolve(t, depth + 1);
        static constexpr TSVGAttribute common[] = {at_gradientUnits, at_gradientTransform, at_spreadMethod};
        static constexpr TSVGAttribute linear[] = {at_x1, at_y1, at_x2, at_y2};
        static constexpr TSVGAttribute radial[] = {at_cx, at_cy, at_r, at_fx, at_fy, at_fr};
        static constexpr TSVGAttribute pattern[] = {at_x, at_y, at_width, at_height, at_patternUnits,
                                                    at_patternContentUnits, at_patternTransform, at_viewBox,
                                                    at_preserveAspectRatio};
        auto adopt = [&](std::span<const TSVGAttribute> list) {
            for (TSVGAttribute a : list)
                e->AdoptAttribute(a, *t);
        };
        if (ek == el_pattern) {
            adopt(pattern);
            // Content comes whole from the template when the pattern has none.
            if (e->Count() == 0)
                for (int i = 0; i < t->Count(); ++i)
                    if (!CloneWithinBudget(m_root, t->GetItem(i), e))
                        break;
            return;
        }
        // Units, transform and spread pass between both kinds of gradient, coordinates only within
        // one kind: x1 has no counterpart in a radial gradient. Stops are not copied, as
        // stopSource finds them through href.
        adopt(common);
        if (ek == tk)
            adopt(ek == el_linearGradient ? std::span<const TSVGAttribute>(linear)
                                          : std::span<const TSVGAttribute>(radial));
    }

    TSVGRootObj &m_root;
    std::unordered_set<TSVGElementObj *> m_done;
};

} // namespace

// Starts at the root to reach the whole tree. A pattern that has received content is no longer
// empty, so a second run does not clone into it again.
void InheritPaintServerTemplates(TSVGRootObj &root) { TemplatePass(root).run(&root); }
