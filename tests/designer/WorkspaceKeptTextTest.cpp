// The workspace keeps what each text object drew and draws it again while
// nothing it depends on changes: the window shows, pixel for pixel, what
// text objects drawn for the first time show, after every change a user
// makes (scale, text, font, size, place, alignment).
#include "WorkspaceTestSupport.h"

#include "report/vdxClass_frame.h"

#include <QImage>
#include <functional>

namespace workspace_kept_text_test {

// Compares a window whose text objects were painted before with one whose objects were just
// created from the same values. The list of records feeds both sides: a step edits a record or the
// scale, the records are applied to the live objects and the window is grabbed twice. Then build()
// replaces the band and its objects, and one more grab gives the reference. The objects made for
// that reference stay on the page and are the already painted ones of the next step.
struct MemoCase {
    QString text;
    long double left, top, width, height;
    int size = 10;
    bool bold = false;
    TColor color = clBlack;
    TvdxCustomMemoView::TvdxHAlign hAlign = TvdxCustomMemoView::haLeft;
    TvdxCustomMemoView::TvdxVAlign vAlign = TvdxCustomMemoView::vaTop;
    TvdxCustomMemoView::TvdxUnderlinesTextMode underlines = TvdxCustomMemoView::ulmNone;
    int rotation = 0;
    bool tags = false;
    bool wordWrap = true;
};

class WorkspaceKeptTextTest : public WorkspaceTest {
protected:
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        const QString words = QStringLiteral("Several words that wrap over the lines of the box");
        // The lists fill MemoCase by position, so a field inserted before the end of the struct
        // shifts the values after it. The test edits records by index; keep the order, or a step
        // changes another kind of text than intended.
        specs = {
            {words, 10, 10, 120, 60},
            {words, 140, 10, 120, 60, 12, true, clRed, TvdxCustomMemoView::haBlock},
            {words, 270, 10, 120, 60, 9, false, clBlue, TvdxCustomMemoView::haCenter, TvdxCustomMemoView::vaCenter},
            {words, 400, 10, 120, 60, 10, false, clBlack, TvdxCustomMemoView::haRight, TvdxCustomMemoView::vaBottom,
             TvdxCustomMemoView::ulmUnderlinesAll},
            {QStringLiteral("Turned text"), 530, 10, 40, 120, 10, false, clBlack, TvdxCustomMemoView::haLeft,
             TvdxCustomMemoView::vaTop, TvdxCustomMemoView::ulmNone, 90},
            {QStringLiteral("<b>bold</b> and <font color=\"#00A000\">green</font> <i>words</i> in tags"), 10, 90, 120,
             40, 10, false, clBlack, TvdxCustomMemoView::haLeft, TvdxCustomMemoView::vaTop,
             TvdxCustomMemoView::ulmUnderlinesText, 0, true},
            {QStringLiteral("One line that runs far past the right edge of its box"), 140, 90, 120, 20, 10, false,
             clBlack, TvdxCustomMemoView::haLeft, TvdxCustomMemoView::vaTop, TvdxCustomMemoView::ulmNone, 0, false,
             false},
        };
        build();
    }

    // Writes every field, also those the step left alone, so old and new objects get their values
    // through the same calls in the same order.
    void apply(const MemoCase &s, TvdxMemoView *m)
    {
        m->SetBounds(s.left, s.top, s.width, s.height);
        m->SetText(s.text);
        m->Font()->SetSize(s.size);
        m->Font()->SetStyle(s.bold ? TvdFont::TFontStyles(TvdFont::fsBold) : TvdFont::TFontStyles());
        m->Font()->SetColor(s.color);
        m->SetHAlign(s.hAlign);
        m->SetVAlign(s.vAlign);
        m->SetUnderlinesTextMode(s.underlines);
        m->SetRotation(s.rotation);
        m->SetAllowHTMLTags(s.tags);
        m->SetWordWrap(s.wordWrap);
    }

    // New objects from the specs: nothing kept yet.
    void build()
    {
        // Null on the first call, where delete does nothing. Later the old band goes before a new
        // one with the same name is put on the page.
        delete grid;
        grid = band<TvdxMasterData>(QStringLiteral("MasterData1"), 20, 400);
        memos.clear();
        for (int i = 0; i < int(specs.size()); ++i) {
            TvdxMemoView *m = memo(grid, QStringLiteral("Memo%1").arg(i + 1), 0, 0, 10, 10);
            apply(specs[size_t(i)], m);
            memos.append(m);
        }
        // Refills the workspace's objects list from the page, which now holds the new band.
        reload();
    }

    // Both sides get one fixed pixel format, so comparing two grabs compares colours and not the
    // way they were stored.
    QImage shown() { return ws->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Changes the live objects and the specs alike; the window, painted
    // twice, must show what new objects made from the specs show.
    void expectSameAfter(const char *what, const std::function<void()> &change)
    {
        SCOPED_TRACE(what);
        change();
        for (int i = 0; i < memos.size(); ++i)
            apply(specs[size_t(i)], memos[i]);
        // The first grab follows the change directly; the second repaints with nothing changed in
        // between. Both must come before build(), which replaces the objects under test.
        const QImage first = shown();
        const QImage again = shown();
        build();
        const QImage fresh = shown();
        EXPECT_EQ(first, fresh);
        EXPECT_EQ(again, fresh);
    }

    std::vector<MemoCase> specs;
    TvdxMasterData *grid = nullptr;
    QList<TvdxMemoView *> memos;
};

TEST_F(WorkspaceKeptTextTest, TheWindowShowsWhatNewTextObjectsShowAfterEachChange)
{
    ws->SetScale(1);
    expectSameAfter("nothing changed", [] {});
    // No step undoes an earlier one: build() sets no scale and the records keep their edits, so
    // the steps after 1.5 run at that scale.
    expectSameAfter("scale 2", [this] { ws->SetScale(2); });
    expectSameAfter("scale 1.5", [this] { ws->SetScale(1.5L); });
    expectSameAfter("text", [this] { specs[0].text = QStringLiteral("Other words, fewer of them"); });
    expectSameAfter("font size", [this] { specs[1].size = 14; });
    expectSameAfter("font style and colour", [this] {
        specs[2].bold = true;
        specs[2].color = clGreen;
    });
    expectSameAfter("box size", [this] { specs[3].width = 90; });
    expectSameAfter("place", [this] {
        specs[4].left = 600;
        specs[4].top = 40;
    });
    expectSameAfter("alignment", [this] { specs[5].hAlign = TvdxCustomMemoView::haRight; });
    expectSameAfter("word wrap", [this] { specs[6].wordWrap = true; });
}

} // namespace workspace_kept_text_test
