// The designer window over a page of many small text objects, worked with
// real keys and clicks while its report tree and inspector show: Select All,
// a rubber band, moving by key, undo, delete and save. The work each does
// is counted (the tree's selection ranges, the handles a small repaint
// draws, the page searches that placing the objects makes) at one size and
// at twice that, and what they leave is checked: the tree shows the
// selection, the design saved reads back the same.
#include "DesignerWindowFixture.h"
#include "InspectorClicks.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QTreeWidget>

namespace vdxLargeSelectionTest {

constexpr int kColumns = 20;

// Where object i lies: rows of 20 boxes 30 x 8, 34 and 10 apart.
QRectF boxOf(int i) { return QRectF(4 + (i % kColumns) * 34, 4 + (i / kColumns) * 10, 30, 8); }

struct Placed {
    QString name;
    double left, top, width, height;
    bool operator==(const Placed &o) const = default;
};

// A page of count objects: on the page itself, or (the test's parameter
// true) on a band over it. Its objects are found by name: an undo reads the
// whole design anew.
struct Sheet {
    QString page, holder;
    int count;
};

class DesignerLargeSelectionTest : public DesignerWindowFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Page1 with 500 objects and Page2 with 1000, shown from Page1.
    void build()
    {
        auto *second = new TvdxReportPage(report.get());
        second->SetName(QStringLiteral("Page2"));
        for (int k = 0; k < 2; ++k) {
            TvdxReportPage *p = k == 0 ? page : second;
            Sheet &sheet = sheets[k];
            sheet = {p->Name(), p->Name(), k == 0 ? 500 : 1000};
            TvdxComponent *on = p;
            if (GetParam()) {
                auto *band = new TvdxMasterData(p);
                band->SetName(QStringLiteral("MasterData%1").arg(k + 1));
                band->SetBounds(0, 0, 718, 4 + (sheet.count / kColumns + 1) * 10);
                on = band;
                sheet.holder = band->Name();
            }
            for (int i = 0; i < sheet.count; ++i) {
                auto *m = new TvdxMemoView(on);
                m->SetName(QStringLiteral("Memo%1_%2").arg(k + 1).arg(i + 1));
                const QRectF r = boxOf(i);
                m->SetBounds(r.left(), r.top(), r.width(), r.height());
                m->SetText(QStringLiteral("M%1").arg(i));
            }
        }
        page = nullptr;
        form->resize(1200, 800);
        form->ReloadReport();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, vdtest::kEventDeadlineMs));
        QApplication::processEvents();
        tree = qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget());
        ASSERT_TRUE(tree && tree->isVisible()) << "the report tree shows";
        ASSERT_TRUE(form->Inspector() && form->Inspector()->parentWidget()->isVisible()) << "the inspector shows";
    }
    // The sheet's page shown, through its tab.
    void show(const Sheet &sheet)
    {
        auto *p = qobject_cast<TvdxPage *>(report->FindObject(sheet.page));
        ASSERT_TRUE(p);
        clickTab(int(report->Objects().IndexOf(p)) + 1);
        ASSERT_EQ(form->Page(), p);
        current = sheet;
        holderTop = double(holder()->AbsTop());
    }
    TvdxComponent *holder() const { return qobject_cast<TvdxComponent *>(report->FindObject(current.holder)); }
    QList<TvdxComponent *> objects() const { return holder() ? holder()->Objects().List() : QList<TvdxComponent *>(); }
    QList<Placed> placed() const
    {
        QList<Placed> out;
        for (TvdxComponent *c : objects())
            out.append({c->Name(), double(c->Left()), double(c->Top()), double(c->Width()), double(c->Height())});
        return out;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(ws, k, mods);
        QApplication::processEvents();
    }
    // Select All: on a band it takes the band's objects, so one of them is
    // clicked first.
    void selectAll()
    {
        pickOnBand();
        key(Qt::Key_A, Qt::ControlModifier);
    }
    void pickOnBand()
    {
        if (GetParam()) {
            TvdxComponent *first = objects().first();
            const QPoint p = at(double(first->AbsLeft()) + 5, double(first->AbsTop()) + 4);
            move(p);
            QTest::mouseClick(ws, Qt::LeftButton, {}, p);
            QApplication::processEvents();
        }
    }
    // A rubber band from the corner of the page to (x, y) in report units,
    // drawn with Ctrl held: the band's caption strip lies in that corner.
    void rubberBand(double x, double y)
    {
        drag(at(1, 1), at(x, y), Qt::ControlModifier);
        QApplication::processEvents();
    }
    int selected() const { return form->SelectedObjects()->Count(); }
    QTreeWidget *treeView() const { return tree->Tree(); }
    qsizetype treeRanges() const { return treeView()->selectionModel()->selection().size(); }
    qsizetype treeSelected() const { return treeView()->selectedItems().size(); }
    TvdxObjectInspector *inspector() const { return qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()); }
    // The value the inspector's row of that path shows.
    QString rowValue(const QString &path) const
    {
        const int r = InspectorGrid{inspector()}.rowOf(path);
        return r < 0 ? QString() : inspector()->RowItem(r)->Editor()->GetValue();
    }

    Sheet sheets[2];
    Sheet current;
    TvdxReportTreeForm *tree = nullptr;
    double holderTop = 0;
};

// Select All and a rubber band over every object show in the tree as one
// range of rows whatever the count; a band over the first five columns as
// one range per row. A repaint of a corner looks at the objects there only
// and draws their handles, as many for twice the objects. Each key and
// each press or release changes the selection once.
TEST_P(DesignerLargeSelectionTest, TheTreeSelectsRunsOfRowsAndARepaintDrawsTheHandlesInSight)
{
    build();
    if (HasFatalFailure())
        return;
    struct Seen {
        qsizetype allRanges, bandRanges, columnRanges;
        int handles, looked;
    };
    int changes = 0;
    QObject::connect(form, &TvdxDesignerForm::selectionChanged, form, [&] { ++changes; });
    QList<Seen> seen;
    for (const Sheet &sheet : sheets) {
        SCOPED_TRACE(sheet.count);
        show(sheet);
        if (HasFatalFailure())
            return;
        const int count = sheet.count, rows = (count + kColumns - 1) / kColumns;
        Seen s{};
        pickOnBand();
        changes = 0;
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(changes, 1) << "Select All changes the selection once";
        ASSERT_EQ(selected(), count);
        EXPECT_EQ(treeSelected(), count) << "the tree shows every selected object";
        s.allRanges = treeRanges();
        for (QTreeWidgetItem *node : treeView()->selectedItems())
            EXPECT_GE(form->SelectedObjects()->IndexOf(TvdxReportTreeForm::ComponentOf(node)), 0);
        saveGrab(grab(), QStringLiteral("large-selection-%1-%2.png").arg(GetParam()).arg(count));
        // A small part of the page painted with everything selected.
        ws->repaint(QRect(QPoint(0, 0), at(80, holderTop + 25)));
        s.handles = ws->LastPaintHandleCount();
        s.looked = ws->LastPaintObjectCount();
        EXPECT_GT(s.handles, 0);
        EXPECT_GE(s.looked, s.handles);

        changes = 0;
        rubberBand(4 + kColumns * 34 + 2, holderTop + 4 + rows * 10 + 2);
        EXPECT_EQ(changes, 2) << "the press selects the page, the release the objects";
        ASSERT_EQ(selected(), count);
        EXPECT_EQ(treeSelected(), count);
        s.bandRanges = treeRanges();

        // The first five columns of every row: a run of five nodes per row.
        rubberBand(4 + 5 * 34 - 6, holderTop + 4 + rows * 10 + 2);
        ASSERT_EQ(selected(), 5 * rows);
        EXPECT_EQ(treeSelected(), 5 * rows);
        s.columnRanges = treeRanges();
        EXPECT_EQ(s.columnRanges, rows) << "one range per run of sibling rows";
        seen.append(s);
    }
    EXPECT_EQ(seen[0].allRanges, 1);
    EXPECT_EQ(seen[1].allRanges, 1);
    EXPECT_EQ(seen[0].bandRanges, 1);
    EXPECT_EQ(seen[1].bandRanges, 1);
    EXPECT_EQ(seen[0].handles, seen[1].handles) << "handles are drawn where the paint is, not for every object";
    EXPECT_LE(seen[1].handles, 3 * kColumns);
    EXPECT_EQ(seen[0].looked, seen[1].looked) << "a paint looks at the objects where it paints";
}

// Everything selected, moved one unit right by key, the move undone (the
// objects stay where nothing else changed), then deleted and that undone,
// then moved and saved: each is right, the tree follows (comparing the
// design's outline with its own only when objects came or went), and placing
// the objects again searches the page for none of them.
TEST_P(DesignerLargeSelectionTest, MovingUndoingDeletingAndSavingEverySelectedObjectStaysLinear)
{
    build();
    if (HasFatalFailure())
        return;
    const QString file = dir.path() + QStringLiteral("/large.vd3");
    report->SetFileName(file);
    QList<quint64> visits;
    for (const Sheet &sheet : sheets) {
        SCOPED_TRACE(sheet.count);
        show(sheet);
        if (HasFatalFailure())
            return;
        const int count = sheet.count;
        const QList<Placed> before = placed();
        selectAll();
        ASSERT_EQ(selected(), count);
        const quint64 start = vdxContainedSearchVisits();

        const quint64 walks = tree->OutlineWalks();
        const TvdxPropertyList *listed = inspector()->PropertyList();
        // The Left row clicked, its value in the edit over it.
        InspectorGrid{inspector()}.clickRow(QStringLiteral("Left"));
        if (HasFatalFailure())
            return;
        const int leftRow = inspector()->ItemIndex();
        key(Qt::Key_Right, Qt::ControlModifier);
        QList<Placed> moved = before;
        for (Placed &p : moved)
            p.left += 1;
        EXPECT_EQ(placed(), moved) << "each object one unit right";
        EXPECT_EQ(selected(), count);
        EXPECT_EQ(tree->OutlineWalks(), walks) << "a move leaves the outline: the tree does not compare it";
        // The inspector keeps its rows, which show the new places as rows
        // listed anew do.
        EXPECT_EQ(inspector()->PropertyList(), listed) << "a move keeps the inspector's rows";
        EXPECT_EQ(inspector()->ItemIndex(), leftRow) << "the row being edited stays";
        const QString shownLeft = rowValue(QStringLiteral("Left"));
        EXPECT_EQ(inspector()->Edit1()->text(), shownLeft) << "and shows the new value";
        inspector()->UpdateProperties();
        EXPECT_EQ(shownLeft, rowValue(QStringLiteral("Left")));
        EXPECT_FALSE(shownLeft.isEmpty());

        const QList<TvdxComponent *> kept = objects();
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(placed(), before) << "undone";
        // Only places changed: the objects take them back and stay. (After
        // the save of the first sheet the undo also takes back the date of
        // the last change, a change of the report itself, which reads the
        // design anew.)
        if (&sheet == &sheets[0])
            EXPECT_EQ(objects(), kept) << "the objects stayed";
        EXPECT_EQ(selected(), count) << "the objects are selected again";
        EXPECT_EQ(treeSelected(), count);
        EXPECT_EQ(treeRanges(), 1);

        const quint64 walksBeforeDelete = tree->OutlineWalks();
        key(Qt::Key_Delete);
        EXPECT_TRUE(objects().isEmpty());
        EXPECT_GT(tree->OutlineWalks(), walksBeforeDelete) << "a delete changes the outline";
        ASSERT_TRUE(tree->NodeOf(holder()));
        EXPECT_EQ(tree->NodeOf(holder())->childCount(), 0) << "the tree lost the nodes";
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(placed(), before);
        ASSERT_TRUE(tree->NodeOf(holder()));
        EXPECT_EQ(tree->NodeOf(holder())->childCount(), count) << "the tree has the nodes back";
        visits.append(vdxContainedSearchVisits() - start);

        selectAll();
        key(Qt::Key_Right, Qt::ControlModifier);
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form->Modified()) << "saved";
        TvdxReport reread;
        ASSERT_TRUE(reread.LoadFromFile(file));
        auto *readHolder = qobject_cast<TvdxComponent *>(reread.FindObject(current.holder));
        ASSERT_TRUE(readHolder);
        QList<Placed> readBack;
        for (TvdxComponent *c : readHolder->Objects().List())
            readBack.append({c->Name(), double(c->Left()), double(c->Top()), double(c->Width()), double(c->Height())});
        EXPECT_EQ(readBack, placed()) << "the saved design reads back as it is shown";
    }
    // Each object may be placed by a search that looks at a few others,
    // never by one through the whole page.
    EXPECT_LE(visits[0], quint64(4 * sheets[0].count));
    EXPECT_LE(visits[1], quint64(4 * sheets[1].count));
}

// A part of a page painted from the index of where the objects lie shows
// what a paint that looks at every object shows (the overlap highlight has
// the workspace look at every one; these objects overlap none): at three
// scales, over parts that cut through objects, with everything selected,
// and with a tall object that reaches over most of the page.
TEST_F(DesignerWindowFixture, APartPaintedFromWhereObjectsLieIsWhatEveryObjectPaints)
{
    constexpr int count = 400;
    for (int i = 0; i < count; ++i) {
        auto *m = new TvdxMemoView(page);
        m->SetName(QStringLiteral("Box%1").arg(i + 1));
        const QRectF r = boxOf(i);
        m->SetBounds(r.left(), r.top(), r.width(), r.height());
        m->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        m->SetText(QStringLiteral("T%1").arg(i));
    }
    auto *tall = new TvdxMemoView(page);
    tall->SetName(QStringLiteral("Tall"));
    tall->SetBounds(4 + kColumns * 34 + 4, 2, 20, count / kColumns * 10);
    tall->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight);
    form->resize(1200, 800);
    form->ReloadObjects(true);
    QApplication::processEvents();
    QTest::keyClick(ws, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(form->SelectedObjects()->Count(), count + 1);
    auto paint = [&](bool everyObject, const QRect &part) {
        ws->SetIntersections(everyObject);
        QImage image(part.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.translate(-part.topLeft());
        ws->PaintTo(p, part);
        return image;
    };
    for (const double scale : {0.5, 1.0, 1.75}) {
        form->SetScale(scale);
        QApplication::processEvents();
        const QList<QRect> parts = {QRect(at(0, 0), at(120, 60)), QRect(at(37, 53), at(338, 150)),
                                    QRect(at(0, 101), at(760, 113)), QRect(at(500, 190), at(740, 420))};
        for (const QRect &part : parts) {
            SCOPED_TRACE(QStringLiteral("scale %1, part %2,%3 %4x%5")
                             .arg(scale).arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())
                             .toStdString());
            const QImage fromIndex = paint(false, part);
            const int looked = ws->LastPaintObjectCount(), handles = ws->LastPaintHandleCount();
            const QImage everyOne = paint(true, part);
            EXPECT_TRUE(fromIndex == everyOne) << "the same pixels";
            EXPECT_EQ(handles, ws->LastPaintHandleCount()) << "the same handles";
            EXPECT_LT(looked, count) << "the objects near the part only";
        }
    }
    ws->SetIntersections(false);
}

INSTANTIATE_TEST_SUITE_P(OnThePageOrOnABand, DesignerLargeSelectionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("OnABand") : std::string("OnThePage");
                         });

} // namespace vdxLargeSelectionTest
