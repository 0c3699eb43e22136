// The object inspector offscreen, driven with real mouse and key events over
// a report with a data band, two memos and a picture: what the grid lists,
// how typed, listed and dropped values are committed (one modification each,
// visible in the saved template), how errors come back, favourites, the
// remembered row, the divider and the stored preferences.
#include "InspectorTestDesigner.h"
#include "common/TestSupport.h"
#include "core/vdPersistent.h"
#include "core/vdxRes.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/inspector/vdxInsp.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxFilterEdit.h"
#include "preview/vdxPopupForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <typeinfo>

// Twelve choices, for the height of the value list.
class InspTwelve : public TvdPersistent {
    Q_OBJECT
public:
    // The values count from 0, so the default mMar is 2 and item 10 of the list is mNov.
    enum TMonth { mJan, mFeb, mMar, mApr, mMay, mJun, mJul, mAug, mSep, mOct, mNov, mDec };
    // Q_ENUM puts the names into the meta-object, where the inspector's value list can find them.
    Q_ENUM(TMonth)
    Q_PROPERTY(TMonth Month READ Month WRITE SetMonth)
    TMonth Month() const { return m_month; }
    void SetMonth(TMonth m) { m_month = m; }

private:
    TMonth m_month = mMar;
};

// Refuses every change while refuse is set, as a property whose setter
// checks its value does; one property of each way the grid edits.
class InspRefusing : public TvdPersistent {
    Q_OBJECT
public:
    enum TMode { mOne, mTwo, mThree };
    Q_ENUM(TMode)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(TMode Mode READ Mode WRITE SetMode)
    Q_PROPERTY(QString Script READ Script WRITE SetScript)
    QString Caption() const { return m_caption; }
    // The comma operator runs check first. If it throws, the assignment is never reached and the
    // old value stays; the other setters are built the same way.
    void SetCaption(const QString &v) { check(), m_caption = v; }
    bool Locked() const { return m_locked; }
    void SetLocked(bool v) { check(), m_locked = v; }
    TMode Mode() const { return m_mode; }
    void SetMode(TMode v) { check(), m_mode = v; }
    QString Script() const { return m_script; }
    void SetScript(const QString &v) { check(), m_script = v; }
    bool refuse = false;

private:
    // Throws the library's Exception, whose message is expected word for word in the error box.
    void check() const
    {
        if (refuse)
            throw Exception(QStringLiteral("refused by the object"));
    }
    QString m_caption = QStringLiteral("kept");
    bool m_locked = false;
    TMode m_mode = mTwo;
    QString m_script = QStringLiteral("old script");
};

// A dialog that writes its result through the property.
class InspScriptDialogProperty : public TvdxStringProperty {
public:
    using TvdxStringProperty::TvdxStringProperty;
    // paDialog is what brings up the button beside the value; the refusal test asserts that it is
    // visible for this row.
    TvdxPropertyAttributes GetAttributes() override { return paDialog | paMultiSelect; }
    bool Edit() override
    {
        // The write goes through the property's setter, so a refusal is thrown out of Edit before
        // it can return true. That lets the test see how the inspector deals with an exception
        // from inside a dialog.
        SetValue(QStringLiteral("from the dialog"));
        return true;
    }
};

namespace {

// The report is a plain member declared first, so it outlives the designer and the inspector that
// work on it. The raw object pointers are only for access and are not deleted here.
class ObjectInspectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        memo1 = new TvdxMemoView(band);
        memo1->SetName(QStringLiteral("Memo1"));
        memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        picture = new TvdxPictureView(band);
        picture->SetName(QStringLiteral("Picture1"));
        designer = std::make_unique<InspectorTestDesigner>(&report);
        insp = new TvdxObjectInspector(designer.get());
        insp->resize(260, 600);
        // Plays the part of the designer: one committed edit should call this once. It counts the
        // call, marks the design modified and makes the inspector read all values again, so later
        // checks on the edit box see what the object really holds.
        insp->OnModify = [this] {
            ++modifies;
            designer->SetModified(true);
            insp->UpdateProperties();
        };
        insp->show();
        // Lets the show and layout events run, because row positions, the divider and visibility
        // are only meaningful afterwards.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The inspector was created with the designer as its owner, so it is deleted first, while
        // that owner still exists.
        delete insp;
        designer.reset();
    }

    void select(const QList<QObject *> &objects)
    {
        // The designer's own selection list is refilled and handed on, as the inspector expects
        // that list type. Both the selection and the inspector list are emptied first, so nothing
        // is left over from an earlier call.
        TvdxSelectedObjectsList *sel = designer->SelectedObjects();
        sel->Clear();
        sel->ClearInspectorList();
        for (QObject *o : objects)
            sel->Add(o);
        insp->SetSelectedObjects(sel);
    }
    // Looks through the rows of the current tab only. Nested rows have dotted paths such as
    // Font.Size, and the result is -1 for a property that is not listed at the moment, for example
    // one that belongs to another tab.
    int rowOf(const QString &path)
    {
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == path)
                return r;
        return -1;
    }
    // Gives the vertical middle of a row in grid coordinates. With a row height of 20, row 3 gives
    // 3 * 20 + 10 = 70. No scroll offset is added, so the row has to be in its unscrolled place.
    QPoint rowPoint(int row, int x) { return QPoint(x, row * insp->RowHeight() + insp->RowHeight() / 2); }
    // Edits a row as a user would: the click at x = 20 hits the name column and selects the row,
    // selecting all makes the typed text replace the old value, and Return commits it. A failed
    // ASSERT in here only leaves this helper; the calling test goes on.
    void typeInto(const QString &path, const QString &text)
    {
        const int row = rowOf(path);
        ASSERT_GE(row, 0) << qPrintable(path);
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(row, 20));
        ASSERT_EQ(insp->ItemIndex(), row);
        insp->Edit1()->selectAll();
        QTest::keyClicks(insp->Edit1(), text);
        QTest::keyClick(insp->Edit1(), Qt::Key_Return);
    }
    QString savedTemplate()
    {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        report.SaveToStream(buf);
        return QString::fromUtf8(buf.data());
    }
    // The saved template read into a new report.
    std::unique_ptr<TvdxReport> reread()
    {
        // QBuffer works on the byte array it is pointed at, so the array needs a name and has to
        // live as long as the buffer.
        QByteArray bytes = savedTemplate().toUtf8();
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        auto r = std::make_unique<TvdxReport>();
        r->LoadFromStream(buf);
        return r;
    }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo1 = nullptr;
    TvdxMemoView *memo2 = nullptr;
    TvdxPictureView *picture = nullptr;
    std::unique_ptr<InspectorTestDesigner> designer;
    TvdxObjectInspector *insp = nullptr;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scopedUi{&ui};
    // Counts calls of OnModify; designer->modifications counts what reached the designer.
    int modifies = 0;
};

TEST(ObjectInspectorOwner, NonDesignerOwnerFails)
{
    QWidget plain;
    try {
        // The constructor itself has to throw, so no inspector exists afterwards and the local
        // variable needs no cleaning up.
        TvdxObjectInspector insp(&plain);
        FAIL() << "created without a designer";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Owner of the object inspector should be TvdxCustomDesigner"));
    }
}

TEST_F(ObjectInspectorTest, CaptionTabsAndEmptySelection)
{
    EXPECT_EQ(insp->windowTitle(), QStringLiteral("Object Inspector"));
    ASSERT_EQ(insp->Tabs()->count(), 3);
    EXPECT_EQ(insp->Tabs()->tabText(0), QStringLiteral("Properties"));
    EXPECT_EQ(insp->Tabs()->tabText(1), QStringLiteral("Events"));
    EXPECT_EQ(insp->Tabs()->tabText(2), QStringLiteral("Favorites"));
    select({});
    EXPECT_EQ(insp->RowCount(), 0);
    EXPECT_FALSE(insp->Edit1()->isVisible());
    EXPECT_FALSE(insp->ComboBtn()->isVisible());
    EXPECT_FALSE(insp->EditBtn()->isVisible());
    // A click on a grid without rows must neither select anything nor bring up the edit box.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(insp->ItemIndex(), -1);
    EXPECT_FALSE(insp->Edit1()->isVisible());
    EXPECT_EQ(modifies, 0);
}

TEST_F(ObjectInspectorTest, EventsGoToTheirOwnTab)
{
    select({memo1});
    // The lookup covers the Properties tab, which is the active one at the start, so -1 means the
    // event is not listed there.
    EXPECT_EQ(rowOf(QStringLiteral("OnBeforePrint")), -1);
    EXPECT_GE(rowOf(QStringLiteral("Left")), 0);
    insp->SetTabIndex(1);
    EXPECT_EQ(insp->ActiveList(), insp->EventList());
    QStringList names;
    for (int r = 0; r < insp->RowCount(); ++r)
        names << insp->RowItem(r)->Name();
    EXPECT_TRUE(names.contains(QStringLiteral("OnBeforePrint")));
    // The reverse check: nothing but events may appear on the Events tab.
    for (const QString &n : names)
        EXPECT_TRUE(n.startsWith(QStringLiteral("On"))) << qPrintable(n);
    // Bands, pages and the report keep their events apart too.
    for (QObject *o : std::initializer_list<QObject *>{band, page, &report}) {
        select({o});
        // The tab is set explicitly on each round, because the previous one ended on the Events
        // tab.
        insp->SetTabIndex(0);
        for (int r = 0; r < insp->RowCount(); ++r)
            EXPECT_FALSE(insp->RowItem(r)->Name().startsWith(QStringLiteral("On"))) << qPrintable(insp->RowItem(r)->Name());
        insp->SetTabIndex(1);
        EXPECT_GT(insp->RowCount(), 0);
    }
}

TEST_F(ObjectInspectorTest, TypedValueIsOneModificationAndReachesTheTemplate)
{
    select({memo1});
    typeInto(QStringLiteral("Left"), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(memo1->Left(), 40);
    EXPECT_EQ(modifies, 1);
    EXPECT_EQ(designer->modifications, 1);
    // The attribute is looked for in the saved text, so a value that only changed in the grid
    // would not pass.
    EXPECT_TRUE(savedTemplate().contains(QStringLiteral("Left=\"40\""))) << qPrintable(savedTemplate());
    // Renaming refreshes the object list entry.
    typeInto(QStringLiteral("Name"), QStringLiteral("Total"));
    EXPECT_EQ(memo1->Name(), QStringLiteral("Total"));
    // An entry in the object list consists of the name, a colon and the class name.
    EXPECT_EQ(insp->ObjectsCB()->currentText(), QStringLiteral("Total: TvdxMemoView"));
    EXPECT_EQ(modifies, 2);
}

TEST_F(ObjectInspectorTest, RefusedValueShowsTheErrorAndTheOldValue)
{
    select({memo1});
    // Set directly on the object, so it does not count as a modification; 90 is a value that
    // differs from zero and can be told apart from a reset.
    memo1->SetRotation(90);
    // The texts fail for different reasons: no number at all, an integer beyond 32 bits (the limit
    // is 2147483647), not a number, a value above the range of a double (about 1.8e308), and a
    // word that is neither True nor False.
    struct Case {
        const char *path;
        const char *text;
        const char *kept;
    } cases[] = {
        {"Rotation", "abc", "90"},
        {"Rotation", "99999999999", "90"},
        {"Left", "NaN", "0"},
        {"Left", "1e999", "0"},
        {"Visible", "perhaps", "True"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that exactly one message box per refused value can be
        // required.
        ui.ClearPrompts();
        typeInto(QString::fromLatin1(c.path), QString::fromLatin1(c.text));
        ASSERT_EQ(ui.Prompts().size(), 1) << c.path << " " << c.text;
        EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("MessageBox"));
        EXPECT_FALSE(ui.Prompts()[0].text.isEmpty());
        // The edit box must go back to the old value instead of keeping the refused text.
        EXPECT_EQ(insp->Edit1()->text(), QString::fromLatin1(c.kept)) << c.path << " " << c.text;
    }
    EXPECT_EQ(memo1->Rotation(), 90);
    EXPECT_EQ(modifies, 0);
}

TEST_F(ObjectInspectorTest, SeveralObjectsShareRowsAndTakeOneValue)
{
    select({memo1, picture});
    // With several objects selected no single entry of the object list fits, so none is current.
    EXPECT_EQ(insp->ObjectsCB()->currentIndex(), -1);
    // Name has to be unique to an object and is therefore not offered for a common value.
    EXPECT_EQ(rowOf(QStringLiteral("Name")), -1);
    typeInto(QStringLiteral("Top"), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(memo1->Top(), 12);
    EXPECT_DOUBLE_EQ(picture->Top(), 12);
    // Writing to two objects is still one edit for the user and so counts once.
    EXPECT_EQ(modifies, 1);
    select({memo1});
    EXPECT_EQ(insp->ObjectsCB()->currentText(), QStringLiteral("Memo1: TvdxMemoView"));
}

// Two other objects of the same classes: the merged rows move to them, show
// the first one's values and write to both, never to the objects before.
TEST_F(ObjectInspectorTest, MergedRowsMoveToAnotherSelectionOfTheSameClasses)
{
    auto *memo3 = new TvdxMemoView(band);
    memo3->SetName(QStringLiteral("Memo3"));
    memo1->SetHint(QStringLiteral("first"));
    memo2->SetHint(QStringLiteral("second"));
    memo3->SetHint(QStringLiteral("third"));
    // Only this memo gets the width 4. Reading 4 from Frame.Width further down shows that nested
    // rows have moved too, not just the top level.
    memo2->Frame()->SetWidth(4);
    select({memo1, picture});
    TvdxPropertyList *rows = insp->PropertyList();
    select({memo2, picture});
    // Comparing pointers shows that the row list was reused and not built again.
    EXPECT_EQ(insp->PropertyList(), rows);
    select({memo1, memo3});
    // A second pair, this time of two objects of one class. The list differs from the one before,
    // so the pointer is taken afresh.
    rows = insp->PropertyList();
    select({memo2, memo3});
    EXPECT_EQ(insp->PropertyList(), rows);
    insp->SetActiveProperty(QStringLiteral("Frame.Width"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("4"));
    const int hint = rowOf(QStringLiteral("Hint"));
    ASSERT_GE(hint, 0);
    // Where the objects differ, the row shows the value of the first one selected, here memo2.
    EXPECT_EQ(insp->RowItem(hint)->Editor()->GetValue(), QStringLiteral("second"));
    typeInto(QStringLiteral("Hint"), QStringLiteral("both"));
    EXPECT_EQ(memo2->Hint(), QStringLiteral("both"));
    EXPECT_EQ(memo3->Hint(), QStringLiteral("both"));
    // The memo that left the selection must keep its text; a row still bound to it would have
    // overwritten "first".
    EXPECT_EQ(memo1->Hint(), QStringLiteral("first"));
}

// Back to a selection after a round of others (each class alone, the page,
// the report, two texts): its rows are not listed anew but move back, and
// write to the objects selected now.
TEST_F(ObjectInspectorTest, RowsOfASelectionAFewSelectionsBackMoveBack)
{
    select({memo1, picture});
    TvdxPropertyList *rows = insp->PropertyList();
    // Six selections, each with a different mix of classes from the pair above, so none of them
    // may return its row list.
    const QList<QList<QObject *>> round = {{band}, {page}, {&report}, {picture}, {memo1}, {memo1, memo2}};
    for (const QList<QObject *> &objects : round) {
        select(objects);
        ASSERT_NE(insp->PropertyList(), rows);
    }
    // Remembered before the edit, to show afterwards that the memo the rows came from was not
    // written to.
    const long double top = memo1->Top();
    // Another memo with the same picture: the classes match the first selection, though the
    // objects do not.
    select({memo2, picture});
    EXPECT_EQ(insp->PropertyList(), rows);
    typeInto(QStringLiteral("Top"), QStringLiteral("21"));
    EXPECT_DOUBLE_EQ(memo2->Top(), 21);
    EXPECT_DOUBLE_EQ(picture->Top(), 21);
    EXPECT_EQ(memo1->Top(), top);
}

TEST_F(ObjectInspectorTest, RowIndexClampsAndDescriptionsNameTheFontClass)
{
    select({memo1});
    // Going to a nested property by its path has to open its parent row as well.
    insp->SetActiveProperty(QStringLiteral("Font.Color"));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Font.Color"));
    // The description is looked up under the property name plus the class that holds it, so the
    // colour of a font gets a different text from the colour of the memo.
    EXPECT_EQ(insp->DescrL()->text(), GetResStrByName(QStringLiteral("propColor.TFont")));
    EXPECT_EQ(insp->PropL()->text(), QStringLiteral("Color"));
    insp->SetActiveProperty(QStringLiteral("Color"));
    EXPECT_EQ(insp->DescrL()->text(), GetResStrByName(QStringLiteral("propColor")));
    // Without this check the two comparisons above would also pass if both names led to the same
    // text.
    EXPECT_NE(GetResStrByName(QStringLiteral("propColor")), GetResStrByName(QStringLiteral("propColor.TFont")));

    // Three favourites make a grid of three rows.
    insp->SetTabIndex(2);
    EXPECT_EQ(insp->RowCount(), 0);
    EXPECT_TRUE(insp->Instruction()->isVisible());
    EXPECT_EQ(insp->Instruction()->text(),
              QStringLiteral("Hold Ctrl key and click on selection box to add property to Favorites."));
    insp->SetTabIndex(0);
    // Picked in an order that is not alphabetical, so the sorted result below cannot come from the
    // order of the clicks.
    for (const char *name : {"Top", "Left", "Width"}) {
        const int row = rowOf(QString::fromLatin1(name));
        QTest::mouseMove(insp->Grid(), rowPoint(row, 20));
        // QTest::mouseMove carries no keyboard modifiers, so a move with Ctrl held is built by
        // hand and sent to the grid.
        QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(row, 20)), insp->Grid()->mapToGlobal(QPointF(rowPoint(row, 20))),
                         Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(insp->Grid(), &move);
        ASSERT_TRUE(insp->FavoritesAcrive());
        // x = 6 lies in the narrow strip left of the names, where the favourite box is drawn.
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, Qt::ControlModifier, rowPoint(row, 6));
    }
    EXPECT_EQ(insp->Favorites(), (QStringList{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width")}));
    insp->SetFavoritesAcrive(false);
    insp->SetTabIndex(2);
    ASSERT_EQ(insp->RowCount(), 3);
    EXPECT_FALSE(insp->Instruction()->isVisible());
    EXPECT_EQ(insp->RowItem(0)->Name(), QStringLiteral("Left"));
    EXPECT_EQ(insp->RowItem(2)->Name(), QStringLiteral("Width"));
    // An index beyond the end goes to the last row, here 5 to 2, and any negative one to -1,
    // meaning no row.
    insp->SetItemIndex(5);
    EXPECT_EQ(insp->ItemIndex(), 2);
    insp->SetItemIndex(-7);
    EXPECT_EQ(insp->ItemIndex(), -1);
    // A favourite row edits like any other.
    insp->SetItemIndex(1);
    // Row 1 is Top, since the favourites are sorted as Left, Top, Width.
    insp->Edit1()->selectAll();
    QTest::keyClicks(insp->Edit1(), QStringLiteral("33"));
    QTest::keyClick(insp->Edit1(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(memo1->Top(), 33);

    TMemIniFile ini;
    insp->SaveFormPreferences(&ini, nullptr);
    // The names are stored as one string, separated by slashes.
    EXPECT_EQ(ini.ReadString(insp->PreferencesSection(), QStringLiteral("Favorites"), QString()),
              QStringLiteral("Left/Top/Width"));
}

TEST_F(ObjectInspectorTest, ValueListShowsEightRowsAndTheClosingClickDoesNotReopen)
{
    InspTwelve twelve;
    // Inspect takes the objects directly, without going through the designer's selection.
    insp->Inspect({&twelve});
    ASSERT_EQ(insp->RowCount(), 1);
    insp->SetItemIndex(0);
    ASSERT_TRUE(insp->ComboBtn()->isVisible());
    quint32 now = 100000;
    // Time is under the test's control here. The lambda refers to the local variable now, so the
    // source has to be reset at the end of the test, before that variable is gone.
    vdxSetTickSource([&now] { return now; });
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    ASSERT_TRUE(insp->PopupList());
    QListWidget *lb = insp->PopupList();
    EXPECT_EQ(lb->count(), 12);
    const int itemH = lb->sizeHintForRow(0);
    // Twelve choices exist, but the list is only eight rows high; the rest is reached by
    // scrolling.
    EXPECT_EQ(insp->Popup()->height(), 8 * itemH);
    EXPECT_EQ(lb->currentItem()->text(), QStringLiteral("mMar"));
    // The list closes when it loses activation; the click that did so
    // arrives within 100 ms and only focuses the edit.
    TvdxPopupForm *first = insp->Popup();
    first->FormDeactivate();
    // 60 ms after the closing is inside the 100 ms during which a click on the button does not
    // open the list again.
    now += 60;
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    // The closed list may already be gone or still be waiting for its deletion; what must not
    // exist is a new one.
    EXPECT_TRUE(!insp->Popup() || insp->Popup() == first);
    // Now 260 ms have passed since the closing, so the click counts as a new request.
    now += 200;
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    ASSERT_TRUE(insp->Popup());
    EXPECT_NE(insp->Popup(), first);
    // Picking commits.
    QListWidget *second = insp->PopupList();
    // Items are painted on the viewport and receive their clicks there, so the event is sent to it
    // and not to the list widget.
    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, second->visualItemRect(second->item(10)).center());
    EXPECT_EQ(twelve.Month(), InspTwelve::mNov);
    EXPECT_EQ(modifies, 1);
    vdxSetTickSource({});
}

TEST_F(ObjectInspectorTest, RememberedRowFollowsToTheNextMemo)
{
    select({memo1});
    insp->SetActiveProperty(QStringLiteral("Font.Size"));
    ASSERT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Font.Size"));
    // No property is named for the second memo: the inspector has to remember the path and open
    // the Font row again by itself.
    select({memo2});
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Font.Size"));
    EXPECT_TRUE(insp->RowItem(rowOf(QStringLiteral("Font")))->Expanded);
    EXPECT_EQ(insp->Edit1()->text(), QString::number(memo2->Font()->Size()));
}

TEST_F(ObjectInspectorTest, PreparedPageDesignerHasNoEventsTab)
{
    // The second argument makes this a designer for a prepared page.
    InspectorTestDesigner previewDesigner(&report, true);
    TvdxObjectInspector insp2(&previewDesigner);
    insp2.SetTabIndex(1);
    // The request for the Events tab falls back to the first tab, while the favourites keep their
    // index 2, so the numbering does not shift.
    EXPECT_EQ(insp2.TabIndex(), 0);
    insp2.SetTabIndex(2);
    EXPECT_EQ(insp2.TabIndex(), 2);
}

TEST_F(ObjectInspectorTest, DividerKeepsThirtyPixelsFromEitherSide)
{
    select({memo1});
    QWidget *grid = insp->Grid();
    const int w = grid->width();
    const int split = insp->SplitterPos();
    QTest::mouseMove(grid, QPoint(split, 5));
    // The drag has to start on the divider itself; only then do the following moves shift it.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(split, 5));
    QTest::mouseMove(grid, QPoint(10, 5));
    // The pointer is at 10, but the divider stops short of it so that the name column stays wider
    // than 30 pixels. The same holds on the right side below.
    EXPECT_GT(insp->SplitterPos(), 30);
    QTest::mouseMove(grid, QPoint(w - 10, 5));
    EXPECT_LT(insp->SplitterPos(), w - 30);
    QTest::mouseMove(grid, QPoint(70, 5));
    EXPECT_EQ(insp->SplitterPos(), 70);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(70, 5));
    QTest::mouseMove(grid, QPoint(150, 5));
    // After the release a move over the grid no longer takes the divider along.
    EXPECT_EQ(insp->SplitterPos(), 70);
}

TEST_F(ObjectInspectorTest, PreferencesRoundTripAndBadValuesTakeDefaults)
{
    const QString section = insp->PreferencesSection();
    {
        TMemIniFile empty;
        insp->LoadFormPreferences(&empty, nullptr);
        // Without stored values the divider sits in the middle of the inspector and the hint area
        // is 65 high.
        EXPECT_EQ(insp->SplitterPos(), insp->width() / 2);
        EXPECT_EQ(insp->Splitter1Pos(), 65);
    }
    // Negative, not a number, too large for 32 bits, empty, and in exponent form: each one has to
    // lead to the default, never to a position read halfway, such as 1 from 1e3.
    for (const char *bad : {"-5", "abc", "99999999999", "", "1e3"}) {
        TMemIniFile ini;
        ini.WriteString(section, QStringLiteral("SplitPos"), QString::fromLatin1(bad));
        ini.WriteString(section, QStringLiteral("Split1Pos"), QString::fromLatin1(bad));
        insp->LoadFormPreferences(&ini, nullptr);
        EXPECT_EQ(insp->SplitterPos(), insp->width() / 2) << bad;
        EXPECT_EQ(insp->Splitter1Pos(), 65) << bad;
    }
    TMemIniFile ini;
    ini.WriteString(section, QStringLiteral("SplitPos"), QStringLiteral("80"));
    ini.WriteString(section, QStringLiteral("Split1Pos"), QStringLiteral("90"));
    // An unknown name among the favourites is passed over, and the order in the string does not
    // matter: of the three names two rows remain, Left before Width.
    ini.WriteString(section, QStringLiteral("Favorites"), QStringLiteral("Width/NoSuchProperty/Left"));
    insp->LoadFormPreferences(&ini, nullptr);
    EXPECT_EQ(insp->SplitterPos(), 80);
    EXPECT_EQ(insp->Splitter1Pos(), 90);
    select({memo1});
    insp->SetTabIndex(2);
    ASSERT_EQ(insp->RowCount(), 2);
    EXPECT_EQ(insp->RowItem(0)->Name(), QStringLiteral("Left"));
    TMemIniFile out;
    insp->SaveFormPreferences(&out, nullptr);
    // Saving gives back the two positions that were loaded, which closes the round trip.
    EXPECT_EQ(out.ReadString(section, QStringLiteral("SplitPos"), QString()), QStringLiteral("80"));
    EXPECT_EQ(out.ReadString(section, QStringLiteral("Split1Pos"), QString()), QStringLiteral("90"));
}

TEST_F(ObjectInspectorTest, FieldDroppedOnAStringRowWritesTheExpression)
{
    // Any object can play the data tree, because the drop is judged by whether its source is the
    // one the designer names.
    QObject dataTree;
    designer->dataTree = &dataTree;
    designer->dataExpression = QStringLiteral("<Customers.\"Name\">");
    select({memo1});
    const int hintRow = rowOf(QStringLiteral("Hint"));
    ASSERT_GE(hintRow, 0);
    // The same row with no source is refused, so it is the source that decides here and not the
    // row.
    EXPECT_FALSE(insp->DropField(rowPoint(hintRow, 40), nullptr)); // not from the data tree
    EXPECT_TRUE(insp->DropField(rowPoint(hintRow, 40), &dataTree));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("<Customers.\"Name\">"));
    EXPECT_EQ(modifies, 1);
    const int leftRow = rowOf(QStringLiteral("Left"));
    // Left is a number and cannot take an expression, so the drop is turned down and nothing is
    // counted.
    EXPECT_FALSE(insp->DropField(rowPoint(leftRow, 40), &dataTree));
    EXPECT_EQ(modifies, 1);
}

TEST_F(ObjectInspectorTest, GridShowsNamesValuesAndSelection)
{
    select({memo1});
    memo1->SetLeft(40);
    // The value was set behind the inspector's back, so it has to be told to read it again.
    insp->UpdateProperties();
    insp->SetActiveProperty(QStringLiteral("Left"));
    QImage shot = insp->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The value column holds navy text on unselected rows.
    const int row = rowOf(QStringLiteral("Height"));
    // The picture is of the whole inspector, while rows are counted from the top of the grid; this
    // offset converts between the two.
    const QPoint origin = insp->Grid()->mapTo(insp, QPoint(0, 0));
    int navy = 0;
    // Scanning starts two pixels right of the divider, so the line itself is not counted as text.
    for (int x = insp->SplitterPos() + 2; x < insp->Grid()->width(); ++x)
        for (int y = row * insp->RowHeight(); y < (row + 1) * insp->RowHeight(); ++y) {
            const QPoint p = origin + QPoint(x, y);
            // The colour test is loose because smoothed glyph edges are not pure navy. Points
            // below the picture are skipped, as the row might lie partly outside it.
            if (p.y() < shot.height() && shot.pixelColor(p).blue() > 90 && shot.pixelColor(p).red() < 60)
                ++navy;
        }
    EXPECT_GT(navy, 3);
}

// Resting on a name or value that its column cuts off shows the whole text
// just over the cell; anything that fits, and the selected row's value, shows
// nothing.
TEST_F(ObjectInspectorTest, HoverHintShowsCutOffNamesAndValues)
{
    memo1->SetName(QStringLiteral("MemoWithAVeryLongNameThatCannotFitTheValueColumnOfTheGrid"));
    select({memo1});
    // A divider at 60 leaves a narrow name column, so at least one property name is certain to be
    // cut off as well.
    insp->SetSplitterPos(60);
    QWidget *grid = insp->Grid();
    const int nameRow = rowOf(QStringLiteral("Name"));
    const int leftRow = rowOf(QStringLiteral("Left"));
    ASSERT_GE(nameRow, 0);
    ASSERT_GE(leftRow, 0);
    // Selects some other row, because the long name only gets a hint while its own row is not
    // selected.
    QTest::mouseClick(grid, Qt::LeftButton, {}, rowPoint(leftRow, 20));
    ASSERT_EQ(insp->ItemIndex(), leftRow);
    // Returns an empty string both when no hint window exists yet and when it is hidden, so the
    // checks need no separate case for either.
    auto hint = [&] { return insp->HintWindow() && insp->HintWindow()->isVisible() ? insp->HintWindow()->text() : QString(); };
    // Moves without a button go straight to the grid (the offscreen cursor
    // hands them to whichever window it finds on top).
    auto hover = [&](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(grid->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
    };

    // x = 120 is right of the divider at 60 and therefore on the value.
    hover(rowPoint(nameRow, 120));
    EXPECT_EQ(hint(), memo1->Name());
    const QPoint corner = grid->mapToGlobal(QPoint(insp->SplitterPos() + 1, nameRow * insp->RowHeight()));
    // The hint starts two pixels up and to the left of the cell, so its text lies over the cut-off
    // text.
    EXPECT_EQ(insp->HintWindow()->pos(), corner - QPoint(2, 2));
    EXPECT_LE(insp->HintWindow()->width(), 1000);
    // Takes the row below Left as an example of a short value, or the one after it if the row
    // below happens to be the long name.
    hover(rowPoint(leftRow + 1 == nameRow ? leftRow + 2 : leftRow + 1, 120));
    EXPECT_EQ(hint(), QString()) << "a short value";
    hover(rowPoint(leftRow, 120));
    EXPECT_EQ(hint(), QString()) << "the selected row shows its value in the edit box";
    hover(rowPoint(nameRow, 8));
    EXPECT_EQ(hint(), QString()) << "left of the names";

    // A name wider than its column.
    int longName = -1;
    // The name column is 60 wide and its first 12 pixels are left of the names, so 48 remain; the
    // first name that needs more is used.
    for (int r = 0; r < insp->RowCount() && longName < 0; ++r)
        if (insp->RowItem(r) && QFontMetrics(insp->font()).horizontalAdvance(insp->RowItem(r)->Name()) > 60 - 12)
            longName = r;
    ASSERT_GE(longName, 0);
    hover(rowPoint(longName, 30));
    EXPECT_EQ(hint(), insp->RowItem(longName)->Name());
    // Leaving the grid takes it away.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid, &leave);
    EXPECT_EQ(hint(), QString());
}

TEST_F(ObjectInspectorTest, ClipboardShortcutsActOnTheFocusedText)
{
    QStringList names, keys;
    // Each command appears twice, once for each of its customary shortcuts: cut as N11 and N21,
    // paste as N31 and N41, copy as N51 and N61.
    for (QAction *a : insp->PopupMenu1()->actions()) {
        names << a->objectName();
        keys << a->shortcut().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(names, (QStringList{"N11", "N21", "N31", "N41", "N51", "N61"}));
    EXPECT_EQ(keys, (QStringList{"Ctrl+X", "Shift+Del", "Ctrl+V", "Shift+Ins", "Ctrl+C", "Ctrl+Ins"}));
    EXPECT_EQ(insp->contextMenuPolicy(), Qt::DefaultContextMenu) << "never shown on a right click";

    select({memo1});
    typeInto(QStringLiteral("Left"), QStringLiteral("12"));
    insp->activateWindow();
    // The actions work on the text field that has the focus, and a widget only gets the focus in
    // an active window. Offscreen this has to be arranged by hand and the events processed.
    QApplication::setActiveWindow(insp);
    insp->Edit1()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(insp->Edit1()->hasFocus());
    // Triggers the action by its object name, so no key press has to find its way to the shortcut.
    auto run = [&](const char *name) {
        for (QAction *a : insp->PopupMenu1()->actions())
            if (a->objectName() == QLatin1String(name))
                a->trigger();
    };
    // Starts from an empty clipboard, so the "12" found afterwards can only come from the copy.
    QGuiApplication::clipboard()->clear();
    insp->Edit1()->selectAll();
    run("N61");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
    // The text is selected again so that the cut takes all of it; the paste that follows then has
    // to bring back the same value.
    insp->Edit1()->selectAll();
    run("N21");
    EXPECT_EQ(insp->Edit1()->text(), QString());
    run("N41");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("12"));

    // The filter text when it has the focus.
    QLineEdit *filter = insp->FilterEdit()->EditControl();
    // From here on the same actions have to work on the filter and leave the value edit alone.
    filter->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(filter->hasFocus());
    filter->setText(QStringLiteral("Col"));
    filter->selectAll();
    run("N51");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Col"));
    run("N11");
    EXPECT_EQ(filter->text(), QString());
    run("N31");
    EXPECT_EQ(filter->text(), QStringLiteral("Col"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("12")) << "the value edit is left alone";
    filter->clear();
}

// One click in the first 15 pixels of a Boolean's value flips it: one
// modification, the row does not become the selected one; further right the
// click selects the row as on any other.
TEST_F(ObjectInspectorTest, BooleanFlipsWithOneClickAtTheStartOfItsValue)
{
    // Registers the standard editors, so that the row gets the Boolean one this test is about.
    vdxRegisterStandardPropertyEditors();
    select({memo1});
    const int row = rowOf(QStringLiteral("WordWrap"));
    ASSERT_GE(row, 0);
    TvdxPropertyEditor *ed = insp->RowItem(row)->Editor();
    // Compares the exact class, so a class derived from the Boolean editor would not satisfy it.
    ASSERT_TRUE(ed && typeid(*ed) == typeid(TvdxBooleanProperty));
    insp->SetActiveProperty(QStringLiteral("Left"));
    // Remembered because a flip on an unselected row must leave the selection where it is.
    const int selected = insp->ItemIndex();
    ASSERT_TRUE(memo1->WordWrap());
    const int split = insp->SplitterPos();
    // Six pixels right of the divider is inside the 15 pixel zone; the click at 30 further down is
    // outside it.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(row, split + 6));
    EXPECT_FALSE(memo1->WordWrap());
    EXPECT_EQ(modifies, 1);
    EXPECT_EQ(designer->modifications, 1);
    EXPECT_EQ(insp->ItemIndex(), selected);
    // Reads the saved report back, which shows that the flipped value is also written to the
    // template.
    const std::unique_ptr<TvdxReport> back = reread();
    auto *saved = qobject_cast<TvdxMemoView *>(back->FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->WordWrap());
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(row, split + 6));
    EXPECT_EQ(modifies, 2);
    EXPECT_TRUE(memo1->WordWrap());
    // Beyond the box the click selects the row and flips nothing.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(row, split + 30));
    EXPECT_EQ(insp->ItemIndex(), row);
    EXPECT_TRUE(memo1->WordWrap());
    EXPECT_EQ(modifies, 2);
    // A selected Boolean row shows the flipped value in its edit.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(row, split + 6));
    EXPECT_FALSE(memo1->WordWrap());
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("False"));
    // Other rows take no flip in that zone.
    const int nameRow = rowOf(QStringLiteral("Name"));
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(nameRow, split + 6));
    EXPECT_EQ(insp->ItemIndex(), nameRow);
    EXPECT_EQ(memo1->Name(), QStringLiteral("Memo1"));
    // Three flips in all; neither the click further right nor the one on the Name row adds to the
    // count.
    EXPECT_EQ(modifies, 3);
}

// Typed, picked from the list, set by a dialog, toggled or dropped: a value
// the object refuses is reported in the error box, nothing escapes into the
// event loop, nothing is marked modified and the old value stays.
TEST_F(ObjectInspectorTest, EveryEditPathShowsTheRefusalAndKeepsTheValue)
{
    vdxRegisterStandardPropertyEditors();
    // The dialog editor is registered for one property of one class only, so other string rows
    // keep their usual editor.
    vdxPropertyEditorRegistry().Register("QString", &InspRefusing::staticMetaObject, QStringLiteral("Script"),
                                         &vdxNewPropertyEditor<InspScriptDialogProperty>);
    // The registry is shared by all tests, so the entry is taken out again on every way out of
    // this one.
    struct Unregister {
        ~Unregister() { vdxPropertyEditorRegistry().UnRegister(&vdxNewPropertyEditor<InspScriptDialogProperty>); }
    } unregister;
    QObject dataTree;
    designer->dataTree = &dataTree;
    designer->dataExpression = QStringLiteral("<Customers.\"Name\">");
    InspRefusing obj;
    insp->Inspect({&obj});
    // Refusal is switched on only after the object is in the grid.
    obj.refuse = true;
    // Requires exactly one message, so a refusal that is reported twice fails too, and clears it
    // for the next edit path. The argument only labels the failure output.
    auto expectRefused = [&](const char *path) {
        ASSERT_EQ(ui.Prompts().size(), 1) << path;
        EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("refused by the object")) << path;
        ui.ClearPrompts();
    };

    typeInto(QStringLiteral("Caption"), QStringLiteral("typed"));
    expectRefused("typed");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("kept"));

    insp->SetItemIndex(rowOf(QStringLiteral("Mode")));
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    ASSERT_TRUE(insp->PopupList());
    QListWidget *lb = insp->PopupList();
    // Item 2 is mThree. After the refusal the edit box has to show mTwo again and not the entry
    // that was picked.
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(2)).center());
    expectRefused("list");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("mTwo"));

    insp->SetItemIndex(rowOf(QStringLiteral("Script")));
    ASSERT_TRUE(insp->EditBtn()->isVisible());
    QTest::mouseClick(insp->EditBtn(), Qt::LeftButton);
    expectRefused("dialog");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("old script"));

    // Uses the one-click zone at the start of the value, so this row is written to without ever
    // being selected.
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(rowOf(QStringLiteral("Locked")), insp->SplitterPos() + 6));
    expectRefused("toggle");

    // The source is the designer's data tree and the row holds a string, so the drop reaches the
    // setter and is refused only there.
    insp->DropField(rowPoint(rowOf(QStringLiteral("Caption")), 40), &dataTree);
    expectRefused("drop");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("kept"));

    // The objects are asked directly, since the grid could show old values while the new ones had
    // been stored.
    EXPECT_EQ(obj.Caption(), QStringLiteral("kept"));
    EXPECT_FALSE(obj.Locked());
    EXPECT_EQ(obj.Mode(), InspRefusing::mTwo);
    EXPECT_EQ(obj.Script(), QStringLiteral("old script"));
    EXPECT_EQ(modifies, 0);
    EXPECT_EQ(designer->modifications, 0);

    // Once the object takes values, each path is one modification.
    obj.refuse = false;
    typeInto(QStringLiteral("Caption"), QStringLiteral("typed"));
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, rowPoint(rowOf(QStringLiteral("Locked")), insp->SplitterPos() + 6));
    insp->SetItemIndex(rowOf(QStringLiteral("Script")));
    QTest::mouseClick(insp->EditBtn(), Qt::LeftButton);
    EXPECT_EQ(obj.Caption(), QStringLiteral("typed"));
    EXPECT_TRUE(obj.Locked());
    EXPECT_EQ(obj.Script(), QStringLiteral("from the dialog"));
    // One each for the typed caption, the toggle and the dialog.
    EXPECT_EQ(modifies, 3);
    EXPECT_TRUE(ui.Prompts().isEmpty());
    // Text typed into the row before its dialog opens does not overwrite
    // what the dialog set.
    obj.SetScript(QStringLiteral("old script"));
    insp->SetItemIndex(rowOf(QStringLiteral("Script")));
    insp->Edit1()->selectAll();
    QTest::keyClicks(insp->Edit1(), QStringLiteral("typed first"));
    QTest::mouseClick(insp->EditBtn(), Qt::LeftButton);
    EXPECT_EQ(obj.Script(), QStringLiteral("from the dialog"));
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("from the dialog"));
    // Only the dialog's result counts. If the text typed before had been committed as well, this
    // would be 5.
    EXPECT_EQ(modifies, 4);
}

// An owner-drawn value list draws its items through the row's editor: the
// colour list shows each colour's swatch.
TEST_F(ObjectInspectorTest, OwnerDrawnValueListShowsTheEditorsDrawing)
{
    vdxRegisterStandardPropertyEditors();
    select({memo1});
    insp->SetActiveProperty(QStringLiteral("Color"));
    ASSERT_EQ(insp->PropL()->text(), QStringLiteral("Color"));
    // The fixed time keeps the short pause after a closed list from swallowing this click,
    // whatever ran before. The real clock is put back right after it.
    vdxSetTickSource([] { return quint32(500000); });
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    vdxSetTickSource({});
    QListWidget *lb = insp->PopupList();
    ASSERT_TRUE(lb);
    const QList<QListWidgetItem *> red = lb->findItems(QStringLiteral("clRed"), Qt::MatchExactly);
    ASSERT_EQ(red.size(), 1);
    // Only the visible part of the list is in the grabbed picture, so the item has to be scrolled
    // into view first.
    lb->scrollToItem(red.first());
    const QImage img = lb->viewport()->grab().toImage();
    const QRect r = lb->visualItemRect(red.first());
    // Counts pixels of pure red within the item. The swatch has to supply them, as the name clRed
    // written as text would not be drawn in that colour.
    int redPixels = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            redPixels += img.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_GT(redPixels, 10);
    insp->Popup()->hide();
}

// A designer that sees the keys its tool windows pass on.
class KeyRecordingDesigner : public InspectorTestDesigner {
public:
    using InspectorTestDesigner::InspectorTestDesigner;
    QList<int> pressed, released;

protected:
    // The keys are only recorded and not passed to the base class, so no designer command runs
    // during the test.
    void keyPressEvent(QKeyEvent *e) override { pressed << e->key(); }
    void keyReleaseEvent(QKeyEvent *e) override { released << e->key(); }
};

// The inspector floats in its own window here: what it leaves reaches the
// designer window's key handling; what its edit box uses does not.
TEST_F(ObjectInspectorTest, KeysTheInspectorLeavesGoToTheDesignerWindow)
{
    KeyRecordingDesigner owner(&report);
    // Declared after its owner, so the inspector is destroyed before the designer.
    TvdxObjectInspector floating(&owner);
    floating.resize(260, 500);
    floating.show();
    // The test only makes sense for a separate window, where unused keys do not reach the designer
    // as a parent widget by themselves.
    ASSERT_TRUE(floating.isWindow());
    TvdxSelectedObjectsList *sel = owner.SelectedObjects();
    sel->Add(memo1);
    floating.SetSelectedObjects(sel);
    floating.SetActiveProperty(QStringLiteral("Left"));
    // F9 means nothing to the edit box and goes on to the designer. Down and the letter A are used
    // up by the inspector, so neither may appear in the list.
    QTest::keyClick(floating.Edit1(), Qt::Key_F9);
    QTest::keyClick(floating.Edit1(), Qt::Key_Down);
    QTest::keyClick(floating.Edit1(), Qt::Key_A);
    QTest::keyClick(floating.Tabs(), Qt::Key_F11);
    EXPECT_EQ(owner.pressed, (QList<int>{Qt::Key_F9, Qt::Key_F11}));
    EXPECT_TRUE(owner.released.contains(Qt::Key_F9));
    // Ctrl over the name column turns the favourite boxes on; letting it go
    // turns them off, and the window hears both.
    QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(0, 8)), floating.Grid()->mapToGlobal(QPointF(rowPoint(0, 8))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The pointer position counts as well as the key: the favourite boxes react to Ctrl only while
    // the pointer is over the names.
    QCoreApplication::sendEvent(floating.Grid(), &move);
    QTest::keyPress(floating.Edit1(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(floating.FavoritesAcrive());
    QTest::keyRelease(floating.Edit1(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(floating.FavoritesAcrive());
    EXPECT_EQ(owner.pressed.last(), int(Qt::Key_Control));
    // The release has to arrive too; a designer that only heard the press would go on believing
    // that Ctrl is held.
    EXPECT_EQ(owner.released.last(), int(Qt::Key_Control));
}

// The tools colour reaches the grid, the value edit and the hint area.
TEST_F(ObjectInspectorTest, ColourReachesTheGridEditAndHintArea)
{
    const QColor tools(240, 236, 210);
    insp->SetColor(tools);
    // Text fields paint their background with the Base role and plain panels with Window, so the
    // colour is looked up under a different role for each.
    EXPECT_EQ(insp->Edit1()->palette().color(QPalette::Base), tools);
    EXPECT_EQ(insp->PropL()->parentWidget()->palette().color(QPalette::Window), tools);
    select({memo1});
    const QImage img = insp->Grid()->grab().toImage();
    // The bottom right corner lies below all rows, where the grid paints nothing but its
    // background.
    EXPECT_EQ(img.pixelColor(img.width() - 2, img.height() - 2), tools) << "below the last row";
}

} // namespace

#include "ObjectInspectorTest.moc"
