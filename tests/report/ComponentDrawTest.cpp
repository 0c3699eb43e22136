// Drawing of report components for the designer and the preview: sizing
// handles, highlights of highlighted and selected objects, children drawn
// with the caller's designing flag, and the selection an object records.
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxServiceDoubles.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A view that records how it is drawn.
class ProbeView : public TvdxView {
public:
    ProbeView(TvdComponent *owner, QStringList *log, const QString &tag) : TvdxView(owner), m_log(log), m_tag(tag) {}
    // The flags are read at the moment of the call, so an entry shows the state the caller had set
    // up for this draw, not the state left afterwards. A lit child in the designer logs "child
    // designing lit".
    void Draw(Canvas &, double, double, double, double) override
    {
        *m_log << m_tag + (IsDesigning() ? QStringLiteral(" designing") : QStringLiteral(" plain"))
                      + (Highlighted() ? QStringLiteral(" lit") : QString());
    }
    void DrawHighlight(Canvas &, double, double, double, double, TColor color) override
    {
        *m_log << m_tag + QStringLiteral(" highlight %1").arg(color, 0, 16);
    }
    bool IsOwnerDraw() const override { return OwnerDraw; }
    // Set by a test to make the view report itself as owner drawn, which DrawChilds asks about
    // before drawing a child.
    bool OwnerDraw = false;

private:
    QStringList *m_log;
    QString m_tag;
};

// Whether the handle of the given size is centred on (x, y): its pixels
// white on black, the ring around it black.
bool handleAt(const QImage &img, int x, int y, int size)
{
    // The sizes in use are odd, so the integer half leaves the centre pixel in the middle: size 5
    // gives 2 and covers x - 2 to x + 2, with the ring at x - 3 and x + 3.
    const int h = size / 2;
    // The mask drops the top byte, which an RGB32 pixel carries as 0xFF and which would spoil the
    // comparison.
    auto white = [&](int px, int py) { return (img.pixel(px, py) & 0xFFFFFF) == 0xFFFFFF; };
    return white(x - h, y - h) && white(x + h, y + h) && !white(x - h - 1, y) && !white(x + h + 1, y)
        && !white(x, y - h - 1) && !white(x, y + h + 1);
}

// Counts over the whole image, so a handle drawn at an unexpected place shows up even though
// handleAt looks just around the expected points.
int whitePixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return n;
}

QImage handles(TvdxReportComponent &c, bool force, double scale)
{
    QImage img(400, 300, QImage::Format_RGB32);
    // A new QImage has undefined contents; the black ground is what makes the white handle pixels
    // countable.
    img.fill(Qt::black);
    QPainterCanvas canvas(img);
    c.DrawSelectionHandles(canvas, force, scale);
    return img;
}

} // namespace

TEST(ComponentDraw, SelectionHandlesGrowWithTheScale)
{
    TvdxMemoView memo;
    memo.SetBounds(20, 30, 100, 60);
    memo.SetIsDesigning(true);
    TvdxSelectedObjectsList selection;
    selection.Add(&memo);
    struct Case {
        double scale;
        int size;
    };
    // The size moves in steps rather than in proportion: 1.7 and 0.7 both keep the 5 pixels of
    // scale 1, while 2.0 gives 7 and 0.5 gives 3.
    for (const Case c : {Case{1.0, 5}, Case{2.0, 7}, Case{0.5, 3}, Case{1.7, 5}, Case{0.7, 5}}) {
        const QImage img = handles(memo, false, c.scale);
        // Rounds instead of truncating, because a product such as 30 * 0.7 may land just below 21
        // and a bare cast would then miss the handle by one pixel.
        auto px = [&](double v) { return int(std::nearbyint(v * c.scale)); };
        // A lone selected memo: four corners and four edge midpoints.
        const QList<QPoint> points = {{px(20), px(30)},  {px(120), px(30)}, {px(20), px(90)}, {px(120), px(90)},
                                      {px(70), px(30)},  {px(70), px(90)},  {px(20), px(60)}, {px(120), px(60)}};
        for (const QPoint &p : points)
            EXPECT_TRUE(handleAt(img, p.x(), p.y(), c.size)) << c.scale << " at " << p.x() << "," << p.y();
        // Eight separate squares and nothing else: 200 white pixels at scale 1, 392 at scale 2, 72
        // at scale 0.5.
        EXPECT_EQ(whitePixels(img), 8 * c.size * c.size) << c.scale;
    }
}

TEST(ComponentDraw, TwoSelectedMemosGetCornersAndALineTwoHandles)
{
    TvdxMemoView a, b;
    a.SetBounds(20, 30, 100, 60);
    b.SetBounds(200, 30, 50, 50);
    TvdxSelectedObjectsList selection;
    for (TvdxMemoView *m : {&a, &b}) {
        m->SetIsDesigning(true);
        selection.Add(m);
    }
    // With two objects selected the edge midpoints go away, leaving four 5 x 5 corners, 100
    // pixels.
    EXPECT_EQ(whitePixels(handles(a, false, 1)), 4 * 25);
    // Forced handles are all eight, selected or not.
    EXPECT_EQ(whitePixels(handles(a, true, 1)), 8 * 25);

    TvdxLineView line;
    line.SetBounds(50, 50, 100, 80);
    line.SetIsDesigning(true);
    // A list of its own, so that the line is a lone selection and its two handles come from its
    // being a line, not from the memos selected beside it.
    TvdxSelectedObjectsList alone;
    alone.Add(&line);
    const QImage img = handles(line, false, 1);
    EXPECT_EQ(whitePixels(img), 2 * 25);
    EXPECT_TRUE(handleAt(img, 50, 50, 5));
    // The far end is left plus width and top plus height: 50 + 100 and 50 + 80.
    EXPECT_TRUE(handleAt(img, 150, 130, 5));

    // Not selected, not forced: nothing; selected outside the designer: nothing.
    TvdxMemoView loose;
    loose.SetBounds(10, 10, 50, 50);
    loose.SetIsDesigning(true);
    EXPECT_EQ(whitePixels(handles(loose, false, 1)), 0);
    // The memo stays in the selection; the cleared designing flag alone must silence the handles.
    a.SetIsDesigning(false);
    EXPECT_EQ(whitePixels(handles(a, false, 1)), 0);
}

TEST(ComponentDraw, ChildrenTakeTheCallersDesigningFlagAndOwnerDrawnOnesAreLeftOut)
{
    QStringList log;
    TvdxMemoView parent;
    auto *child = new ProbeView(&parent, &log, QStringLiteral("child"));
    auto *cell = new ProbeView(&parent, &log, QStringLiteral("cell"));
    cell->OwnerDraw = true;
    // Both children start out designing, so the first DrawChilds call has to change the flag for
    // "child plain" to appear.
    child->SetIsDesigning(true);
    cell->SetIsDesigning(true);
    // Left unfilled because the probes paint nothing and the pixels are not read.
    QImage img(100, 100, QImage::Format_RGB32);
    QPainterCanvas canvas(img);

    parent.DrawChilds(canvas, 1, 1, 0, 0, false, false);
    EXPECT_EQ(log, QStringList{"child plain"});
    // The owner-drawn child is missing from the log, yet it has still been given the caller's
    // flag.
    EXPECT_FALSE(cell->IsDesigning());
    log.clear();
    parent.DrawChilds(canvas, 1, 1, 0, 0, true, true);
    EXPECT_EQ(log, (QStringList{"child designing lit", QStringLiteral("child highlight %1").arg(clNone, 0, 16)}));
    EXPECT_TRUE(cell->IsDesigning());
    // The highlight lasts for the draw alone; the child must not stay lit once DrawChilds returns.
    EXPECT_FALSE(child->Highlighted());
}

TEST(ComponentDraw, InteractiveDrawHighlightsTheLitAndTheSelectedOutsideTheDesigner)
{
    QStringList log;
    ProbeView view(nullptr, &log, QStringLiteral("v"));
    QImage img(100, 100, QImage::Format_RGB32);
    QPainterCanvas canvas(img);
    view.InteractiveDraw(canvas, 1, 1, 0, 0, false, clNavy);
    EXPECT_EQ(log, QStringList{"v plain"});
    log.clear();
    view.InteractiveDraw(canvas, 1, 1, 0, 0, true, clNavy);
    EXPECT_EQ(log, (QStringList{"v plain lit", QStringLiteral("v highlight %1").arg(clNavy, 0, 16)}));
    log.clear();
    TvdxSelectedObjectsList selection;
    selection.Add(&view);
    view.InteractiveDraw(canvas, 1, 1, 0, 0, false, clNavy);
    // Selection brings the highlight without "lit": Draw still sees Highlighted() as false, unlike
    // in the call before.
    EXPECT_EQ(log, (QStringList{"v plain", QStringLiteral("v highlight %1").arg(clNavy, 0, 16)}));
    log.clear();
    view.SetIsDesigning(true);
    view.InteractiveDraw(canvas, 1, 1, 0, 0, false, clNavy);
    // The view is still selected here, but in the designer InteractiveDraw adds no highlight for
    // it.
    EXPECT_EQ(log, QStringList{"v designing"});
    selection.Clear();
}

TEST(ComponentDraw, SelectingRecordsTheDesignersListElseThePreviews)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *memo = new TvdxMemoView(page);
    memo->SetIsSelected(true);
    EXPECT_FALSE(memo->IsSelected()); // neither designer nor preview

    TvdxStubPreview preview;
    report.SetPreview(&preview);
    memo->SetIsSelected(true);
    EXPECT_EQ(memo->SelectList(), preview.SelectionList()->ItemsList());
    // Recorded, not added: the caller adds it.
    EXPECT_EQ(preview.SelectionList()->Count(), 0);
    memo->SetIsSelected(false);
    EXPECT_FALSE(memo->IsSelected());

    // The preview stays attached, so the check below shows that the designer's list wins when the
    // report has both.
    auto *designer = new TvdxStubDesigner(nullptr, &report, false);
    report.SetDesigner(designer);
    memo->SetIsSelected(true);
    EXPECT_EQ(memo->SelectList(), designer->SelectedObjects()->ItemsList());
    memo->SetIsSelected(false);
    // Detached before the delete, so the report does not keep a pointer to a freed designer.
    report.SetDesigner(nullptr);
    delete designer;
    // The preview is declared after the report and so is destroyed first; the report has to let go
    // of it before that.
    report.SetPreview(nullptr);
}
