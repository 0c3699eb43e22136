// Component tree: names, the name index, anchors, mirroring, fonts, hit tests.
#include "core/vdUtils.h"
#include "report/vdxClass.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <memory>

namespace {

// Adds nothing to TvdxView. The numbered names the tests expect, such as Memo3, are built on its
// base name "Memo", which NewMemoDefaults checks.
class TvdxMemoView : public TvdxView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxMemoView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
};

// Builds report, page and band anew for each test. The report owns the whole tree, so the tests
// delete only what they mean to delete.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        report = std::make_unique<TvdxReport>();
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxBand(page);
        band->SetName(QStringLiteral("Band1"));
    }
    // Puts the view into the band unless another parent is given. An empty name skips SetName
    // altogether, which leaves the view out of the name index.
    TvdxMemoView *memo(const QString &name, TvdxComponent *parent = nullptr)
    {
        auto *m = new TvdxMemoView(parent ? parent : band);
        if (!name.isEmpty())
            m->SetName(name);
        return m;
    }
    std::unique_ptr<TvdxReport> report;
    // Plain pointers into the report's tree, valid for as long as the report lives.
    TvdxReportPage *page = nullptr;
    TvdxBand *band = nullptr;
};

// Turns an expected Exception into its message. An empty result means nothing was thrown, so a
// missing error fails the comparison with the expected text.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST_F(TreeTest, NewMemoDefaults)
{
    TvdxMemoView *m = memo(QString());
    EXPECT_EQ(m->BaseName(), QStringLiteral("Memo"));
    EXPECT_EQ(m->Anchors(), TvdxComponent::TvdxAnchors(TvdxComponent::vdaLeft | TvdxComponent::vdaTop));
    EXPECT_EQ(m->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(m->Font()->Size(), 10);
    EXPECT_EQ(m->Font()->Charset(), 1);
    EXPECT_TRUE(m->ParentFont());
    EXPECT_TRUE(m->Visible());
    // A new object goes to the end of its parent's list, which also makes it the topmost in hit
    // tests.
    EXPECT_EQ(band->Objects().List().last(), m);
    // The constructor was given the band, yet the owner is the report: the argument sets the place
    // in the tree, while ownership goes to the report. Detached objects therefore stay owned.
    EXPECT_EQ(m->Owner(), report.get());
    EXPECT_EQ(m->Report(), report.get());
    EXPECT_EQ(m->Page(), page);
    EXPECT_EQ(m->TopParent(), report.get());
}

TEST_F(TreeTest, RenameRules)
{
    TvdxMemoView *m1 = memo(QStringLiteral("Memo1"));
    memo(QStringLiteral("Memo2"));
    // A name that differs in case alone counts as the same, and the old spelling stays.
    m1->SetName(QStringLiteral("memo1"));
    EXPECT_EQ(m1->Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(errorOf([&] { m1->SetName(QStringLiteral("Memo2")); }), QStringLiteral("Duplicate name"));
    EXPECT_EQ(errorOf([&] { m1->SetName(QStringLiteral("1Memo")); }),
              QStringLiteral("''1Memo'' is not a valid component name"));
    // Both refused names leave the object as it was, so a caller can catch the error and go on.
    EXPECT_EQ(m1->Name(), QStringLiteral("Memo1"));
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("MEMO1")), m1);
    // Clearing the name is allowed and takes the object out of the index, which frees the name.
    m1->SetName(QString());
    EXPECT_TRUE(m1->Name().isEmpty());
    // The freed name can be taken by another object.
    TvdxMemoView *m3 = memo(QString());
    m3->SetName(QStringLiteral("Memo1"));
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Memo1")), m3);
}

// The name of an object from an ancestor report is fixed, and the message quotes the current name
// and not the wanted one.
TEST_F(TreeTest, AncestorObjectCannotBeRenamed)
{
    TvdxMemoView *m = memo(QStringLiteral("Memo1"));
    m->SetAncestor(true);
    EXPECT_EQ(errorOf([&] { m->SetName(QStringLiteral("Other")); }),
              QStringLiteral("Could not rename Memo1, it was introduced in the ancestor report"));
}

// The index covers the tree as it stands: detaching an object takes its whole subtree out,
// attaching puts it back, and deleting removes the children's names with it.
TEST_F(TreeTest, IndexFollowsRemovalAndInsertion)
{
    TvdxMemoView *m = memo(QStringLiteral("Memo1"));
    auto *child = memo(QStringLiteral("Inner"), m);
    ASSERT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Inner")), child);
    m->SetParent(nullptr);
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Memo1")), nullptr);
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Inner")), nullptr);
    m->SetParent(band);
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Inner")), child);
    // The band must forget the view too, or its list would keep a dangling pointer.
    delete m;
    EXPECT_EQ(report->GetSortedObjects()->Find(QStringLiteral("Inner")), nullptr);
    EXPECT_EQ(band->Objects().Count(), 0);
}

// Picks the lowest free number. With Memo1 and Memo3 taken that is 2, and MemoX does not count
// because its ending is no number.
TEST_F(TreeTest, CreateUniqueName)
{
    struct Case {
        QStringList existing;
        QString expected;
    };
    const QList<Case> cases = {
        {{"Memo1", "Memo2"}, "Memo3"},
        {{"Memo1", "Memo2", "Memo3", "Memo4", "Memo5"}, "Memo6"},
        {{"Memo2", "MemoX", "Other1", "Other2"}, "Memo1"},
        {{"Memo1", "Memo3"}, "Memo2"},
    };
    for (const Case &c : cases) {
        // A report for each case keeps the names of one case out of the next.
        TvdxReport r;
        auto *p = new TvdxReportPage(&r);
        p->SetName(QStringLiteral("Page1"));
        for (const QString &n : c.existing)
            (new TvdxMemoView(p))->SetName(n);
        auto *m = new TvdxMemoView(p);
        m->CreateUniqueName();
        EXPECT_EQ(m->Name(), c.expected) << c.existing.join(',').toStdString();
    }
}

// The names are checked against the report passed in. Memo1 is taken there, so the answer is
// Memo2, although the fixture's own report already has an object of that name.
TEST_F(TreeTest, CreateUniqueNameAgainstAnotherReport)
{
    TvdxReport other;
    auto *op = new TvdxReportPage(&other);
    op->SetName(QStringLiteral("Page1"));
    (new TvdxMemoView(op))->SetName(QStringLiteral("Memo1"));
    memo(QStringLiteral("Memo2"));
    auto *loose = new TvdxMemoView(nullptr);
    // The view was made without a parent, so no report will free it.
    std::unique_ptr<TvdxMemoView> guard(loose);
    (new TvdxMemoView(loose))->SetName(QStringLiteral("Memo3"));
    loose->CreateUniqueName(&other);
    EXPECT_EQ(loose->Name(), QStringLiteral("Memo2"));
    // The search may consider the names below loose, but it must not leave them in the other
    // report's index.
    EXPECT_FALSE(other.GetSortedObjects()->Contains(QStringLiteral("Memo3")));
}

// Widening the band from 200 to 220 moves a right-anchored view by 20, stretches one anchored on
// both sides by 20 and leaves a left-anchored one alone. With neither side anchored the view moves
// part of the way: 20 / 1.18 is 16.9, rounded to 17, so 10 becomes 27.
TEST_F(TreeTest, AnchorsFollowParentWidth)
{
    band->SetWidth(200);
    band->SetHeight(50);
    // The bounds are set against the band's current size and the anchors last, so nothing moves
    // before the band is resized.
    auto mk = [&](TvdxComponent::TvdxAnchors a) {
        auto *m = memo(QString());
        m->SetBounds(10, 5, 30, 10);
        m->SetAnchors(a);
        return m;
    };
    using A = TvdxComponent;
    auto *right = mk(A::vdaRight | A::vdaTop);
    auto *both = mk(A::vdaLeft | A::vdaRight | A::vdaTop);
    auto *none = mk(A::vdaTop);
    auto *left = mk(A::vdaLeft | A::vdaTop);
    band->SetWidth(220);
    EXPECT_DOUBLE_EQ(double(right->Left()), 30);
    EXPECT_DOUBLE_EQ(double(both->Width()), 50);
    EXPECT_DOUBLE_EQ(double(none->Left()), 27); // Round(20 / 1.18) = 17
    EXPECT_DOUBLE_EQ(double(left->Left()), 10);
    EXPECT_DOUBLE_EQ(double(left->Width()), 30);
    // A change of 0.005 is below the tolerance, and the children stay where they are.
    band->SetWidth(220.005);
    EXPECT_DOUBLE_EQ(double(right->Left()), 30);
    // Made after the width changes, so the height alone acts on it: the band grows by 10 and the
    // top goes from 5 to 15.
    auto *bottom = mk(A::vdaLeft | A::vdaBottom);
    band->SetHeight(60);
    EXPECT_DOUBLE_EQ(double(bottom->Top()), 15);
}

// The restrictions hold while the object is being designed. The same call that was ignored then
// takes effect once designing is off, so code running a report can still move the object.
TEST_F(TreeTest, RestrictionsOnlyInDesigner)
{
    TvdxMemoView *m = memo(QString());
    m->SetRestrictions(TvdxComponent::rfDontMove | TvdxComponent::rfDontSize);
    m->SetIsDesigning(true);
    m->SetLeft(10);
    m->SetWidth(10);
    EXPECT_EQ(double(m->Left()), 0);
    EXPECT_EQ(double(m->Width()), 0);
    m->SetIsDesigning(false);
    m->SetLeft(10);
    EXPECT_EQ(double(m->Left()), 10);
}

// Mirroring reflects a position inside the parent: 200 - 10 - 30 = 160 from the right, and 100 -
// 20 - 10 = 70 from the bottom.
TEST_F(TreeTest, MirrorRightToLeft)
{
    band->SetWidth(200);
    band->SetHeight(100);
    TvdxMemoView *m = memo(QString());
    m->SetBounds(10, 20, 30, 10);
    m->ApplyMirrorMode(TvdxComponent::mcmRTLObjects);
    EXPECT_DOUBLE_EQ(double(m->Left()), 160);
    m->ApplyMirrorMode(TvdxComponent::mcmBTTObjects);
    EXPECT_DOUBLE_EQ(double(m->Top()), 70);
    // A band with children moves only with the band mode.
    page->SetWidth(500);
    band->SetLeft(5);
    band->ApplyMirrorMode(TvdxComponent::mcmRTLObjects);
    EXPECT_DOUBLE_EQ(double(band->Left()), 5);
    band->ApplyMirrorMode(TvdxComponent::mcmRTLBands);
    // The band is reflected within the page: 500 - 5 - 200 = 295. Its child keeps its own
    // position, as the next check of 160 shows.
    EXPECT_DOUBLE_EQ(double(band->Left()), 295);
    // Only allowed objects move in that mode.
    m->ApplyMirrorMode(TvdxComponent::mcmRTLObjects | TvdxComponent::mcmOnlyAllowed);
    EXPECT_DOUBLE_EQ(double(m->Left()), 160);
    m->SetAllowMirrorMode(true);
    m->ApplyMirrorMode(TvdxComponent::mcmRTLObjects | TvdxComponent::mcmOnlyAllowed);
    // Reflecting a second time gives the first position back: 200 - 160 - 30 = 10.
    EXPECT_DOUBLE_EQ(double(m->Left()), 10);
}

// A font passes down through each level whose ParentFont is on. Setting the font of the view in
// the middle ends this for it, and its child then follows that view instead of the band.
TEST_F(TreeTest, FontsFlowDownUntilSet)
{
    TvdxMemoView *m = memo(QString());
    TvdxMemoView *inner = memo(QString(), m);
    band->Font()->SetName(QStringLiteral("Courier New"));
    EXPECT_FALSE(band->ParentFont());
    EXPECT_EQ(m->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(inner->Font()->Name(), QStringLiteral("Courier New"));
    TvdFont f;
    f.SetSize(14);
    m->SetFont(&f);
    EXPECT_FALSE(m->ParentFont());
    band->Font()->SetSize(8);
    EXPECT_EQ(m->Font()->Size(), 14);
    // The band's new size of 8 stops at m, so the inner view keeps the 14 it gets from there.
    EXPECT_EQ(inner->Font()->Size(), 14);
}

// A component that has not asked for its font yet still ends up with the
// font it would have copied: when it leaves its parent, when it stops taking
// the parent's font and when it moves to another parent.
TEST_F(TreeTest, FontsNotAskedForYetFollowTheSameRules)
{
    band->Font()->SetName(QStringLiteral("Courier New"));
    TvdxMemoView *leaving = memo(QString());
    TvdxMemoView *fixed = memo(QString());
    TvdxMemoView *moving = memo(QString());
    auto *other = new TvdxBand(page);
    // Only the size is changed, so this band still has the default name Arial. A view moved here
    // must show both values.
    other->Font()->SetSize(20);

    leaving->SetParent(nullptr);
    // Frees the detached view at the end of the test, ahead of the report, which still owns it.
    std::unique_ptr<TvdxMemoView> owned(leaving);
    fixed->SetParentFont(false);
    moving->SetParent(other);
    // Comes after the three changes and before any of the views is asked for its font. A view that
    // looked its font up late, without having kept it, would answer Tahoma.
    band->Font()->SetName(QStringLiteral("Tahoma"));

    EXPECT_EQ(leaving->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(fixed->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_FALSE(fixed->ParentFont());
    EXPECT_EQ(moving->Font()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(moving->Font()->Size(), 20);
    EXPECT_TRUE(moving->ParentFont());
    // Shows that the band's change did work, so the older fonts above were really kept.
    EXPECT_EQ(memo(QString())->Font()->Name(), QStringLiteral("Tahoma"));
}

// Positions are absolute within the page: the band's top of 100 plus 10 gives 110. A view of zero
// width can still be hit up to 4 units to either side, so 46 and 54 count and 55 does not.
TEST_F(TreeTest, HitTestsAndAbsolutePositions)
{
    band->SetBounds(0, 100, 500, 50);
    TvdxMemoView *line = memo(QString());
    line->SetBounds(50, 10, 0, 30);
    EXPECT_DOUBLE_EQ(double(line->AbsTop()), 110);
    EXPECT_TRUE(line->IsContain(54, 120));
    EXPECT_TRUE(line->IsContain(46, 120));
    EXPECT_FALSE(line->IsContain(55, 120));
    // Touching is enough: the rectangle ends exactly at the view's left edge and top. Ending at 49
    // it misses.
    EXPECT_TRUE(line->IsInRect(vdRectF(0, 0, 50, 110)));
    EXPECT_FALSE(line->IsInRect(vdRectF(0, 0, 49, 200)));
    auto *dlg = new TvdxDialogPage(report.get());
    dlg->SetBounds(100, 100, 300, 300);
    auto *ctl = new TvdxMemoView(dlg);
    ctl->SetBounds(5, 7, 10, 10);
    // A dialog page adds nothing of its own position, so the result is 7 although the dialog
    // stands at 100.
    EXPECT_DOUBLE_EQ(double(ctl->AbsTop()), 7);
    // Moved between a band and a dialog, the object is placed by the parent it has now.
    ctl->SetParent(band);
    // The band's top of 100 is added as soon as the view is in the band, and it is gone again
    // after the move back. A position remembered from the old parent would be wrong here.
    EXPECT_DOUBLE_EQ(double(ctl->AbsTop()), 107);
    EXPECT_DOUBLE_EQ(double(ctl->AbsLeft()), 5);
    ctl->SetParent(dlg);
    EXPECT_DOUBLE_EQ(double(ctl->AbsTop()), 7);
    EXPECT_DOUBLE_EQ(double(ctl->AbsLeft()), 5);
}

// BeforePrint keeps the bounds and AfterPrint puts them back, so whatever is changed between the
// two lasts for that printing alone. The calls belong together as a pair.
TEST_F(TreeTest, PrintHooksRestoreBounds)
{
    TvdxMemoView *m = memo(QString());
    m->SetBounds(1, 2, 3, 4);
    m->BeforePrint();
    m->SetBounds(10, 20, 30, 40);
    m->AfterPrint();
    EXPECT_DOUBLE_EQ(double(m->Left()), 1);
    EXPECT_DOUBLE_EQ(double(m->Height()), 4);
}

// Objects from an ancestor survive Clear, but their own children are cleared in turn: Keep stays
// and Drop, which is not from the ancestor, goes.
TEST_F(TreeTest, ClearKeepsAncestorObjects)
{
    TvdxMemoView *keep = memo(QStringLiteral("Keep"));
    keep->SetState(TvdComponent::csAncestor);
    memo(QStringLiteral("Drop"), keep);
    memo(QStringLiteral("Gone"));
    band->Clear();
    ASSERT_EQ(band->Objects().Count(), 1);
    EXPECT_EQ(band->Objects()[0], keep);
    EXPECT_EQ(keep->Objects().Count(), 0);
}

// Parents come before their children and siblings in the order they were added. The page asked is
// not part of its own list.
TEST_F(TreeTest, AllObjectsPreOrder)
{
    TvdxMemoView *a = memo(QStringLiteral("A"));
    TvdxMemoView *a1 = memo(QStringLiteral("A1"), a);
    TvdxMemoView *b = memo(QStringLiteral("B"));
    const QList<TvdxComponent *> all = page->AllObjects();
    EXPECT_EQ(all, (QList<TvdxComponent *>{band, a, a1, b}));
    EXPECT_EQ(report->FindObject(QStringLiteral("a1")), a1);
}

// Such a parent would close a loop and cut the branch off from the band. The call is ignored
// without an error, and the old parent stays.
TEST_F(TreeTest, ParentCannotBecomeOwnDescendant)
{
    TvdxMemoView *a = memo(QStringLiteral("A"));
    TvdxMemoView *a1 = memo(QStringLiteral("A1"), a);
    a->SetParent(a1);
    EXPECT_EQ(a->Parent(), band);
}

// Alignment looks at which views share a row. left2 covers rows 5 to 15 and left1 rows 0 to 10, so
// left2 starts at 20, where left1 ends. The view aligned to width begins at row 20, just where the
// right one ends, and touching does not count as sharing.
TEST_F(TreeTest, AlignChildren)
{
    band->SetBounds(0, 0, 200, 50);
    auto mk = [&](TvdxView::TvdxAlign a, double l, double t, double w, double h) {
        TvdxMemoView *m = memo(QString());
        m->SetBounds(l, t, w, h);
        m->SetAlign(a);
        return m;
    };
    TvdxMemoView *left1 = mk(TvdxView::baLeft, 50, 0, 20, 10);
    TvdxMemoView *left2 = mk(TvdxView::baLeft, 90, 5, 30, 10);
    TvdxMemoView *right = mk(TvdxView::baRight, 10, 16, 40, 4);
    TvdxMemoView *width = mk(TvdxView::baWidth, 100, 20, 10, 10);
    TvdxMemoView *center = mk(TvdxView::baCenter, 0, 30, 60, 5);
    TvdxMemoView *bottom = mk(TvdxView::baBottom, 0, 40, 10, 8);
    TvdxMemoView *hidden = mk(TvdxView::baHidden, 7, 7, 7, 7);
    band->AlignChildren();
    EXPECT_DOUBLE_EQ(double(left1->Left()), 0);
    EXPECT_DOUBLE_EQ(double(left2->Left()), 20);   // next to left1 (overlapping rows)
    EXPECT_DOUBLE_EQ(double(right->Left()), 160);  // against the right edge
    EXPECT_DOUBLE_EQ(double(width->Left()), 0);    // nothing on its row
    EXPECT_DOUBLE_EQ(double(width->Width()), 200);
    // Half of what remains of the band: (200 - 60) / 2 = 70.
    EXPECT_DOUBLE_EQ(double(center->Left()), 70);
    // The band's height less the view's own: 50 - 8 = 42.
    EXPECT_DOUBLE_EQ(double(bottom->Top()), 42);
    EXPECT_DOUBLE_EQ(double(hidden->Left()), 7);
    TvdxMemoView *client = mk(TvdxView::baClient, 1, 1, 1, 1);
    // The client view is given the whole band, although other views already stand in it.
    band->AlignChildren();
    EXPECT_DOUBLE_EQ(double(client->Width()), 200);
    EXPECT_DOUBLE_EQ(double(client->Height()), 50);
}

// The points are page positions, so 115 lies 15 below the band's top. At x 45 the two views
// overlap, as A reaches from 10 to 60 and B from 40 to 90; at 15 there is A alone.
TEST_F(TreeTest, ContainedComponents)
{
    band->SetBounds(0, 100, 500, 50);
    TvdxMemoView *a = memo(QStringLiteral("A"));
    a->SetBounds(10, 10, 50, 20);
    TvdxMemoView *b = memo(QStringLiteral("B"));
    b->SetBounds(40, 10, 50, 20);
    // The topmost (last) child wins.
    EXPECT_EQ(page->GetContainedComponent(45, 115), b);
    EXPECT_EQ(page->GetContainedComponent(15, 115), a);
    QList<TvdxComponent *> found;
    // The class argument asks for views, and the band is left out although it lies in the
    // rectangle too. B begins at 40, beyond the right edge of 30.
    page->GetContainedComponents(vdRectF(0, 105, 30, 140), &TvdxView::staticMetaObject, &found);
    EXPECT_EQ(found, QList<TvdxComponent *>{a});
    // A band takes views, but never itself.
    EXPECT_TRUE(band->IsAcceptControl(a));
    EXPECT_FALSE(band->IsAcceptControl(band));
    EXPECT_TRUE(band->IsAcceptControl(nullptr));
}

TEST_F(TreeTest, OwnerWideNameCheckCoversDetachedObjects)
{
    // Detaching takes the name out of the tree's index, but the owner still knows it. This second
    // check, with its own message, is what refuses the name.
    TvdxMemoView *m = memo(QStringLiteral("Loose"));
    m->SetParent(nullptr); // still owned by the report, no longer in its tree
    TvdxMemoView *other = memo(QString());
    QString error;
    try {
        other->SetName(QStringLiteral("loose"));
    } catch (const Exception &e) {
        error = e.message();
    }
    EXPECT_EQ(error, QStringLiteral("A component named loose already exists"));
    EXPECT_TRUE(other->Name().isEmpty());
    // Renaming the detached view frees the name for the whole owner, not just for the tree.
    m->SetName(QStringLiteral("Renamed"));
    other->SetName(QStringLiteral("Loose"));
    EXPECT_EQ(other->Name(), QStringLiteral("Loose"));
    delete m;
}

// The holder has no entry of its own in the index, so moving or deleting it must still go through
// its children to find the named ones.
TEST_F(TreeTest, UnnamedHolderTakesItsNamedChildrenAlong)
{
    TvdxNameIndex *index = report->GetSortedObjects();
    TvdxMemoView *holder = memo(QString());
    TvdxMemoView *inner = memo(QStringLiteral("Inner"), holder);
    ASSERT_EQ(index->Find(QStringLiteral("inner")), inner);
    holder->SetParent(nullptr);
    EXPECT_EQ(index->Find(QStringLiteral("Inner")), nullptr);
    holder->SetParent(band);
    EXPECT_EQ(index->Find(QStringLiteral("Inner")), inner);
    delete holder;
    EXPECT_EQ(index->Find(QStringLiteral("Inner")), nullptr);
    // The name is free again, for the tree and for the owner.
    TvdxMemoView *again = memo(QStringLiteral("INNER"));
    EXPECT_EQ(again->Name(), QStringLiteral("INNER"));
    EXPECT_EQ(index->Find(QStringLiteral("inner")), again);
}

// A tree outside any report (a page of labels put together for the export)
// is indexed only once asked: the index then holds the tree as it is, and
// follows it from there on.
TEST(DetachedTreeNames, IndexMadeWhenAskedHoldsTheTreeAsItIs)
{
    auto sheet = std::make_unique<TvdxReportPage>(nullptr);
    // Names the object before it gets a parent, the reverse of the fixture's order, so names must
    // be picked up from a finished tree.
    auto named = [](TvdxComponent *c, const char *name, TvdxComponent *parent) {
        c->SetName(QString::fromLatin1(name));
        c->SetParent(parent);
        return c;
    };
    TvdxComponent *band = named(new TvdxBand(nullptr), "Band1", sheet.get());
    TvdxComponent *a = named(new TvdxMemoView(nullptr), "Alpha", band);
    TvdxComponent *b = named(new TvdxMemoView(nullptr), "Beta", band);
    // Taken out before the index is first asked for. An index that had noted names along the way
    // could still hold it.
    b->SetParent(nullptr);
    TvdxNameIndex *index = sheet->GetSortedObjects();
    EXPECT_EQ(index->Find(QStringLiteral("BAND1")), band);
    EXPECT_EQ(index->Find(QStringLiteral("alpha")), a);
    EXPECT_EQ(index->Find(QStringLiteral("Beta")), nullptr);
    b->SetParent(band);
    EXPECT_EQ(sheet->GetSortedObjects()->Find(QStringLiteral("beta")), b);
    a->SetParent(nullptr);
    EXPECT_EQ(sheet->GetSortedObjects()->Find(QStringLiteral("Alpha")), nullptr);
    // Has neither parent nor owner by now, so the test has to free it.
    delete a;
}

// Follows one index pointer through renames, refusals and deletions. The same index object has to
// stay current, because callers may hold on to it.
TEST_F(TreeTest, NamesThroughRenameDeleteAndReuse)
{
    TvdxNameIndex *index = report->GetSortedObjects();
    TvdxMemoView *a = memo(QStringLiteral("Alpha"));
    a->SetName(QStringLiteral("BETA"));
    EXPECT_EQ(index->Find(QStringLiteral("beta")), a);
    EXPECT_EQ(index->Find(QStringLiteral("Alpha")), nullptr);
    EXPECT_EQ(report->FindObject(QStringLiteral("Beta")), a);
    // The old name is free, the new one taken in any case.
    TvdxMemoView *b = memo(QStringLiteral("alpha"));
    // The view has already been made when its name is refused. It stays in the band without a name
    // and is freed with the report.
    EXPECT_EQ(errorOf([&] { memo(QStringLiteral("Beta")); }), QStringLiteral("Duplicate name"));
    EXPECT_EQ(errorOf([&] { b->SetName(QStringLiteral("beta")); }), QStringLiteral("Duplicate name"));
    EXPECT_EQ(b->Name(), QStringLiteral("alpha"));
    // A case change only keeps the object where it is.
    a->SetName(QStringLiteral("Beta"));
    EXPECT_EQ(a->Name(), QStringLiteral("BETA"));
    delete a;
    EXPECT_EQ(index->Find(QStringLiteral("BETA")), nullptr);
    EXPECT_EQ(report->FindObject(QStringLiteral("BETA")), nullptr);
    TvdxMemoView *c = memo(QStringLiteral("beta"));
    EXPECT_EQ(index->Find(QStringLiteral("Beta")), c);
    EXPECT_EQ(report->FindObject(QStringLiteral("BETA")), c);
}

// Loading has to find objects in the tree as well as detached ones the report owns. The report's
// own name is not found by this lookup.
TEST_F(TreeTest, LoadsFindNamesInTheTreeAndAmongOwnedObjects)
{
    TvdxMemoView *inTree = memo(QStringLiteral("InTree"));
    TvdxMemoView *loose = memo(QStringLiteral("Loose"));
    loose->SetParent(nullptr);
    report->SetName(QStringLiteral("Self"));
    struct Case {
        const char *name;
        TvdComponent *expected;
    };
    const Case cases[] = {
        {"intree", inTree}, {"LOOSE", loose}, {"Band1", band}, {"self", nullptr}, {"Nothing", nullptr}, {"", nullptr},
    };
    for (const Case &c : cases) {
        // Starts as something other than null, so a null afterwards proves that the call wrote its
        // answer.
        TvdComponent *found = report.get();
        // The result is true even for names that do not exist: it says the question was answered,
        // and found holds the answer.
        EXPECT_TRUE(report->vdxFindByName(QString::fromLatin1(c.name), found)) << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
    }
    delete loose;
    TvdComponent *found = report.get();
    report->vdxFindByName(QStringLiteral("Loose"), found);
    EXPECT_EQ(found, nullptr);
}

// Both reports use equal names, in the tree and detached. Freeing the first must take out its own
// entries and leave those of the second, including the check for owned but detached objects.
TEST(ReportNames, FreeingOneReportLeavesTheNamesOfAnother)
{
    const QString name = QStringLiteral("Shared");
    auto first = std::make_unique<TvdxReport>();
    auto second = std::make_unique<TvdxReport>();
    for (TvdxReport *r : {first.get(), second.get()}) {
        auto *page = new TvdxReportPage(r);
        page->SetName(QStringLiteral("Page1"));
        auto *m = new TvdxMemoView(page);
        m->SetName(name);
        auto *loose = new TvdxMemoView(page);
        loose->SetName(name + QLatin1String("Loose"));
        loose->SetParent(nullptr);
    }
    auto *kept = qobject_cast<TvdxMemoView *>(second->FindObject(name));
    ASSERT_TRUE(kept);
    // Looked up before the report is freed, to prove that its object really is destroyed.
    QPointer<TvdxComponent> gone(qobject_cast<TvdxComponent *>(first->FindObject(name)));
    first.reset();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(second->GetSortedObjects()->Find(QStringLiteral("SHARED")), kept);
    EXPECT_EQ(errorOf([&] { (new TvdxMemoView(kept->Parent()))->SetName(QStringLiteral("sharedloose")); }),
              QStringLiteral("A component named sharedloose already exists"));
    // Renaming and then deleting clears the way for the old name, which the next view takes over.
    kept->SetName(QStringLiteral("Other"));
    delete kept;
    auto *fresh = new TvdxMemoView(second->Pages(0));
    fresh->SetName(name);
    EXPECT_EQ(second->GetSortedObjects()->Find(name), fresh);
    second.reset();
}

// The callback gets the sender passed as the second argument, not the object the method is called
// on. It has already run when the call returns, with the thread-safe option on as well, so the
// local variable may be captured by reference.
TEST_F(TreeTest, RunInMainThreadCallsWithTheSender)
{
    TvdxMemoView *m = memo(QString());
    TvdxComponent *seen = nullptr;
    m->RunInMainThread([&](TvdxComponent *s) { seen = s; }, band);
    EXPECT_EQ(seen, band);
    report->EngineOptions()->SetEnableThreadSafe(true);
    seen = nullptr;
    m->RunInMainThread([&](TvdxComponent *s) { seen = s; }, m);
    EXPECT_EQ(seen, m);
}

// Deleting the report frees its tree as well as what was detached from it, together with the
// children of a detached object. Ownership decides here, not the place in the tree.
TEST(ReportLifetime, FreesWhatItOwnsInsideAndOutsideTheTree)
{
    auto report = std::make_unique<TvdxReport>();
    auto *page = new TvdxReportPage(report.get());
    auto *inTree = new TvdxMemoView(page);
    auto *detached = new TvdxMemoView(page);
    auto *detachedChild = new TvdxMemoView(detached);
    detached->SetParent(nullptr);
    QPointer<TvdxMemoView> a(inTree), b(detached), c(detachedChild);
    report.reset();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(c.isNull());
}

#include "ComponentTreeTest.moc"

// A carriage return with a line feed counts as one break. An empty line in the middle is kept, a
// break at the end adds no further line, and a null text gives an empty list and not a null
// pointer.
TEST(WideStringsFromText, SplitsAtEveryKindOfLineBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("one"), {QStringLiteral("one")}},
        {QStringLiteral("a\r\nb\nc\rd"), {"a", "b", "c", "d"}},
        {QStringLiteral("a\r\n\r\nb\r\n"), {"a", "", "b"}},
        {QStringLiteral("\u00e4\u4e2d\r\n"), {QStringLiteral("\u00e4\u4e2d")}},
    };
    for (const Case &c : cases) {
        // The caller owns the list, so changing it cannot affect another caller's.
        std::unique_ptr<TvdWideStrings> list = vdxWideStringsFromText(c.text);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Strings(), c.lines) << c.text.toStdString();
    }
    // Each call answers a list of its own.
    EXPECT_NE(vdxWideStringsFromText(QStringLiteral("x")), vdxWideStringsFromText(QStringLiteral("x")));
}
