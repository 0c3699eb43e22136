/*
 * Turns the text of SVG text elements into outlines, either along a line or along a path. Each
 * piece of text becomes a run held by one element; the outermost text element measures the runs
 * below it and gives each its origin, and ConstructPath then makes glyph and decoration outlines
 * from that origin. Parents must therefore be constructed before their spans. A text path works
 * differently: it makes the outlines of its whole subtree itself, and the spans inside leave them
 * untouched when their own turn comes.
 */
#include "svg/vdSVGText.h"

#include "platform/Exception.h"
#include "svg/vdSVGPath.h"
#include "svg/vdSVGRoot.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <unordered_map>

TSVGCustomText::~TSVGCustomText() = default;

// A text that is its parent's sole child is stored in the parent itself. In mixed content, such as
// "a", a span and "c", "a" and "c" each get a new child of the parent's kind, which keeps them in
// order with the span. Text under a parent that is not a text element is ignored.
void TSVGCustomText::CreatePlainText(TSVGElementObj *parent, const QString &text, int childIndex, int childCount,
                                     bool spaceBefore, bool spaceAfter)
{
    Q_UNUSED(childIndex);
    auto *owner = dynamic_cast<TSVGCustomText *>(parent);
    if (!owner)
        return;
    TSVGCustomText *run = owner;
    if (childCount != 1)
        run = static_cast<TSVGCustomText *>(CreateElement(owner->Element(), owner));
    run->m_text = text;
    run->m_spaceBefore = run->m_spaceBefore || spaceBefore;
    run->m_spaceAfter = spaceAfter;
}

// Puts one space between two runs when either side asks for it: "Hello" with a space after and
// "world" with one before give "Hello" and " world". A space before the first run or after the
// last is dropped. The flags are not cleared, so a second call would prepend the spaces again.
void TSVGCustomText::SpaceRuns()
{
    bool pending = false, any = false;
    std::function<void(TSVGCustomText *, int)> visit = [&](TSVGCustomText *t, int depth) {
        if (t->m_spaceBefore)
            pending = true;
        if (!t->m_text.isEmpty()) {
            if (pending && any)
                t->m_text.prepend(u' ');
            pending = false;
            any = true;
        }
        if (t->m_spaceAfter)
            pending = true;
        if (depth < MaxDepth)
            for (int i = 0; i < t->Count(); ++i)
                if (auto *c = dynamic_cast<TSVGCustomText *>(t->GetItem(i)))
                    visit(c, depth + 1);
    };
    visit(this, 0);
}

// A line break with the blanks and breaks around it becomes one space: "a \r\n\r\n b" gives "a b".
// Text without a break keeps its blanks as they are.
QString TSVGCustomText::LayoutText() const
{
    static const QRegularExpression lineBreak(QStringLiteral("[ \\t]*(\\r\\n|\\r|\\n)[ \\t\\r\\n]*"));
    if (!m_text.contains(u'\n') && !m_text.contains(u'\r'))
        return m_text;
    QString t = m_text;
    t.replace(lineBreak, QStringLiteral(" "));
    return t;
}

// The climb starts at the parent, so a text path does not count as inside itself, and it ends at
// the first ancestor that is not text.
bool TSVGCustomText::IsInsideTextPath() const
{
    for (const TSVGElementObj *p = Parent(); p && IsSVGTextKind(p->Element()); p = p->Parent())
        if (p->Element() == el_textPath)
            return true;
    return false;
}

float TSVGCustomText::TotalWidth() const
{
    float w = m_textWidth;
    for (int i = 0; i < Count(); ++i)
        if (const auto *t = dynamic_cast<const TSVGCustomText *>(GetItem(i)))
            w += t->TotalWidth();
    return w;
}

TSVGFontData TSVGCustomText::FontData()
{
    TSVGFontData f;
    f.Names = atStringInherit(at_font_family);
    f.Size = atLengthInherit(at_font_size);
    f.Style = atSpecificWord(at_font_style);
    f.Weight = int(std::nearbyint(atFontWeight()));
    f.Decoration = atSpecificWordSet(at_text_decoration);
    return f;
}

void TSVGCustomText::freeGeometry()
{
    for (auto &d : m_decorations)
        d.reset();
    // Names the base version on purpose: a virtual call would enter the text's own ConstructPath
    // and lay it out again.
    TSVGBaseObj::ConstructPath();
}

void TSVGCustomText::measure()
{
    TSVGCanvasClass cls = GetCanvasClass();
    m_textWidth = 0;
    m_fontHeight = 0;
    if (cls && m_root) {
        float ascent = 0;
        const TSingleSize size = cls->MeasureString(LayoutText(), FontData(), ascent, m_root->KerningText());
        m_textWidth = size.Width;
        // Despite the name this is the ascent, the distance from the top of the line to the
        // baseline.
        m_fontHeight = ascent;
    }
}

namespace {

// One element's run of characters within the text element it belongs to.
struct TextRun {
    TSVGCustomText *element;
    QString text;
    int first; // index of the first character among all of the text's
};

// The position lists an element gives, by attribute (x, y, dx, dy).
struct GivenLists {
    std::array<std::vector<float>, 4> lists;
    int first = 0; // index of the element's first character
};

constexpr TSVGAttribute kPositionAttributes[4] = {at_x, at_y, at_dx, at_dy};

} // namespace

// The text element lays out the characters of all its spans as SVG does:
// each character takes the x, y, dx and dy that the nearest element holding
// it gives for its place, characters without an x follow the one before,
// whatever span it is in, and text-anchor moves each chunk (the characters
// from one absolute x to the next) as a whole.
void TSVGCustomText::layout()
{
    // Comes before the early return because a nested span still needs its own width and ascent
    // when it is constructed.
    measure();
    TSVGElementObj *parent = Parent();
    if (parent && IsSVGTextKind(parent->Element()))
        return; // the text element above has laid this one out
    std::vector<TextRun> runs;
    std::unordered_map<const TSVGElementObj *, GivenLists> given;
    int count = 0;
    std::function<void(TSVGCustomText *, int)> collect = [&](TSVGCustomText *t, int depth) {
        t->m_textOrigin = TTextOrigin{{0}, {0}, {0}, {0}};
        GivenLists &g = given[t];
        g.first = count;
        for (int i = 0; i < 4; ++i)
            if (t->GetIsAttrEnabled(kPositionAttributes[i]) && !t->atIsDefault(kPositionAttributes[i]))
                g.lists[size_t(i)] = t->atLengthList(kPositionAttributes[i]);
        if (t != this)
            t->measure();
        const QString text = t->LayoutText();
        if (!text.isEmpty()) {
            runs.push_back({t, text, count});
            // Positions count code points, not UTF-16 units, so a character stored as a surrogate
            // pair takes one place in the x, y, dx and dy lists.
            count += int(text.toUcs4().size());
        }
        if (depth < MaxDepth)
            for (int i = 0; i < t->Count(); ++i)
                if (auto *c = dynamic_cast<TSVGCustomText *>(t->GetItem(i)); c && c->Element() != el_textPath)
                    collect(c, depth + 1);
    };
    collect(this, 0);
    // The value of list i for character g: from the nearest element holding it.
    auto valueAt = [&](TSVGCustomText *e, int i, int g, float &out) {
        // The place is counted from the first character of the element being asked. If the text
        // has x="10 20 30" and holds "ab" and a span "c", then "c" is character 2 and takes 30;
        // with x="5" on the span it takes 5. A list that is too short passes the question upwards.
        // When nothing is found, out keeps the caller's value.
        for (const TSVGElementObj *p = e; p; p = p->Parent()) {
            const auto it = given.find(p);
            if (it == given.end())
                break;
            const std::vector<float> &list = it->second.lists[size_t(i)];
            const int k = g - it->second.first;
            if (k >= 0 && k < int(list.size())) {
                out = list[size_t(k)];
                return true;
            }
            if (p == this)
                break;
        }
        return false;
    };
    TSVGCanvasClass cls = GetCanvasClass();
    float penX = 0, penY = 0;
    valueAt(this, 0, 0, penX);
    valueAt(this, 1, 0, penY);
    // Chunks: runs from one that starts at an absolute x to the next.
    struct Chunk {
        size_t firstRun;
        float startX;
    };
    std::vector<Chunk> chunks;
    std::vector<float> penAfter(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        TextRun &run = runs[r];
        const int n = int(run.text.toUcs4().size());
        TTextOrigin o;
        float x = penX, y = penY;
        const bool absolute = valueAt(run.element, 0, run.first, x);
        valueAt(run.element, 1, run.first, y);
        if (absolute || r == 0)
            chunks.push_back({r, x});
        o.X.push_back(x);
        o.Y.push_back(y);
        // Further absolute places of the run's characters, while given in a row.
        for (int k = 1; k < n; ++k) {
            float v;
            if (!valueAt(run.element, 0, run.first + k, v))
                break;
            o.X.push_back(v);
        }
        for (int k = 1; k < n; ++k) {
            float v;
            if (!valueAt(run.element, 1, run.first + k, v))
                break;
            o.Y.push_back(v);
        }
        float sumDX = 0, sumDY = 0, tailDX = 0;
        const int lastX = int(o.X.size()) - 1;
        for (int k = 0; k < n; ++k) {
            float dx = 0, dy = 0;
            valueAt(run.element, 2, run.first + k, dx);
            valueAt(run.element, 3, run.first + k, dy);
            o.DX.push_back(dx);
            o.DY.push_back(dy);
            sumDX += dx;
            sumDY += dy;
            // Shifts before the last absolutely placed character do not move what follows it. For
            // "abcd" with x="0 50" and a dx of 2 on each character, lastX is 1 and tailDX is 6, so
            // the pen ends at 50 + 6 plus the width of "bcd".
            if (k >= lastX)
                tailDX += dx;
        }
        // Trailing zeros carry no shift and are cut, so {3, 0, 0} becomes {3}. One entry stays in
        // any case: adjustBaseline writes to DY[0].
        while (o.DX.size() > 1 && o.DX.back() == 0)
            o.DX.pop_back();
        while (o.DY.size() > 1 && o.DY.back() == 0)
            o.DY.pop_back();
        // Where the next run starts: after the last character placed absolutely.
        float tail = run.element->m_textWidth;
        if (lastX > 0 && cls && m_root) {
            float ascent = 0;
            const QList<uint> cps = run.text.toUcs4();
            // Cut by code points, because lastX counts those; cutting the QString at lastX could
            // split a surrogate pair.
            const QString rest = QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData()) + lastX,
                                                   cps.size() - lastX);
            tail = cls->MeasureString(rest, run.element->FontData(), ascent, m_root->KerningText()).Width;
        }
        penX = o.X.back() + (lastX > 0 ? tailDX : sumDX) + tail;
        penY = o.Y.back() + sumDY;
        penAfter[r] = penX;
        run.element->m_textOrigin = std::move(o);
    }
    // Each chunk moves by its anchor: the one of its first character.
    for (size_t c = 0; c < chunks.size(); ++c) {
        const size_t end = c + 1 < chunks.size() ? chunks[c + 1].firstRun : runs.size();
        const TSVGSpecificWord anchor = runs[chunks[c].firstRun].element->atSpecificWord(at_text_anchor);
        if (anchor != svg_end && anchor != svg_middle)
            continue;
        // The chunk's advance: from its start to where the pen stands after it.
        const float endX = penAfter[end - 1];
        // For a chunk that starts at 100 and leaves the pen at 160, middle moves it left by 30 and
        // end by 60.
        const float shift = (endX - chunks[c].startX) * (anchor == svg_end ? 1 : 0.5f);
        for (size_t r = chunks[c].firstRun; r < end; ++r)
            for (float &x : runs[r].element->m_textOrigin.X)
                x -= shift;
    }
    // Done after the pen has passed all runs, so the baseline shift of one run does not carry over
    // to the next.
    for (const TextRun &run : runs)
        run.element->adjustBaseline();
}

// Changes the run's first dy, where a positive value moves the text down. With an ascent without
// leading of 12, central moves it by 6 and middle by 4. The keywords in the early return keep the
// alphabetic baseline and need no font metrics.
void TSVGCustomText::adjustBaseline()
{
    if (!GetIsAttrEnabled(at_dominant_baseline))
        return;
    const TSVGSpecificWord b = atSpecificWord(at_dominant_baseline);
    if (b == svg_auto || b == svg_alphabetic || b == svg_use_script || b == svg_no_change || b == svg_reset_size
        || b == svg_text_top)
        return;
    TSVGCanvasClass cls = GetCanvasClass();
    TSVGTextMetrics m;
    if (!cls || !cls->GetTextMetrics(FontData(), m))
        return;
    float &dy = m_textOrigin.DY[0];
    switch (b) {
    case svg_central: dy += m.AscentWithoutLeading / 2; break;
    case svg_hanging: dy += m.AscentWithoutLeading + m.ExternalLeading; break;
    case svg_ideographic:
    case svg_text_after_edge: dy -= m.Descent; break;
    case svg_mathematical: dy += m.Ascent / 2; break;
    case svg_middle: dy += m.AscentWithoutLeading / 3; break;
    case svg_text_before_edge: dy += m.Ascent + m.Descent / 2; break;
    default: break;
    }
}

void TSVGCustomText::ConstructPath()
{
    // Inside a text path the outline stays as the text path laid it out.
    const bool inTextPath = IsInsideTextPath();
    if (!inTextPath)
        freeGeometry();
    layout();
    if (inTextPath || m_element == el_textPath)
        return;
    const QString text = LayoutText();
    TSVGCanvasClass cls = GetCanvasClass();
    if (text.isEmpty() || !cls || !m_root)
        return;
    m_path = createPath();
    const TSVGSpecificWordSet deco = atSpecificWordSet(at_text_decoration);
    TTextDecorations paths{nullptr, nullptr, nullptr};
    // The order here decides the slot each decoration takes in m_decorations, which PaintShape
    // reads by its td constants, so the two must agree.
    const TSVGSpecificWord words[3] = {svg_underline, svg_line_through, svg_overline};
    for (int i = 0; i < 3; ++i)
        if (deco.test(words[i])) {
            m_decorations[size_t(i)] = createPath();
            paths[size_t(i)] = m_decorations[size_t(i)].get();
        }
    // AddStringToPath is given the top of the line rather than the baseline: y 100 with an ascent
    // of 12 becomes 88. The change is made on a copy, since a span constructed again on its own
    // reuses m_textOrigin and would otherwise climb each time.
    TTextOrigin origin = m_textOrigin;
    for (float &y : origin.Y)
        y -= m_fontHeight;
    cls->AddStringToPath(text, *m_path, paths, origin, FontData(), m_root->KerningText());
}

// The order sets what covers what: underline and overline lie beneath the glyphs, line-through on
// top.
void TSVGCustomText::PaintShape(TSVGCanvas &canvas)
{
    const TSVGSpecificWord rule = atSpecificWord(at_fill_rule);
    canvas.PaintPath(m_decorations[tdUnderline].get(), rule);
    canvas.PaintPath(m_decorations[tdOwerline].get(), rule);
    canvas.PaintPath(m_path.get(), rule);
    canvas.PaintPath(m_decorations[tdLineThrow].get(), rule);
}

void TSVGCustomText::AssignTo(TSVGElementObj &dest) const
{
    TSVGBaseObj::AssignTo(dest);
    if (auto *d = dynamic_cast<TSVGCustomText *>(&dest)) {
        d->m_text = m_text;
        d->m_textWidth = m_textWidth;
        d->m_textOrigin = m_textOrigin;
        d->m_fontHeight = m_fontHeight;
    }
}

// ---- text on a path ------------------------------------------------------------------------

namespace {

void textDescendants(TSVGElementObj *e, std::vector<TSVGCustomText *> &out)
{
    for (int i = 0; i < e->Count(); ++i)
        if (auto *t = dynamic_cast<TSVGCustomText *>(e->GetItem(i))) {
            out.push_back(t);
            textDescendants(t, out);
        }
}

} // namespace

void Tel_textPath::ConstructPath()
{
    TSVGCustomText::ConstructPath();
    std::vector<TSVGCustomText *> items{this};
    textDescendants(this, items);
    // Old outlines go before the link is checked, so a text path whose guide cannot be found shows
    // no text instead of its former outline.
    for (TSVGCustomText *t : items)
        t->freeGeometry();
    const QString href = atString(at_href);
    TSVGCanvasClass cls = GetCanvasClass();
    if (!href.startsWith(u'#') || !m_root || !cls)
        return;
    auto *guide = dynamic_cast<Tel_path *>(m_root->FindByID(href.mid(1)));
    if (!guide)
        return;
    // A path later in the document may not have its geometry yet.
    if (!guide->Path())
        guide->ConstructPath();
    if (!guide->Path())
        return;
    std::unique_ptr<TSVGCanvasPathText> pathText = cls->CreatePathText(guide->Path(), m_root->KerningText());
    const float length = cls->GetPathLength(*guide->Path());
    // The path's length is passed as the base for a percentage: 25% on a path of length 200 starts
    // at 50.
    const float startOffset = atLength(at_startOffset, length);
    float advance = 0;
    for (TSVGCustomText *t : items) {
        const QString text = t->LayoutText().trimmed();
        if (text.isEmpty())
            continue;
        const TSVGFontData font = t->FontData();
        pathText->SetAdditionalMatrix(t->atMatrix(at_transform));
        t->m_path = t->createPath();
        // Runs follow each other in document order along the path: with a start offset of 50 and a
        // first run that advances 30, the second starts at 80.
        advance += pathText->AddPathText(*t->m_path, text, startOffset + advance, font, 1, 1);
    }
}
