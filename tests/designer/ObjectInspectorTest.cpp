// The object inspector offscreen, driven with real mouse and key events over
// a report with a data band, two memos and a picture: what the grid lists,
// how typed, listed and dropped values are committed (one modification each,
// visible in the saved template), how errors come back, favourites, the
// remembered row, the divider and the stored preferences.
#include "InspectorTestDesigner.h"
#include "common/TestSupport.h"
#include "core/vdPersistent.h"
#include "core/vdxRes.h"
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

// Twelve choices, for the height of the value list.
class InspTwelve : public TvdPersistent {
    Q_OBJECT
public:
    enum TMonth { mJan, mFeb, mMar, mApr, mMay, mJun, mJul, mAug, mSep, mOct, mNov, mDec };
    Q_ENUM(TMonth)
    Q_PROPERTY(TMonth Month READ Month WRITE SetMonth)
    TMonth Month() const { return m_month; }
    void SetMonth(TMonth m) { m_month = m; }

private:
    TMonth m_month = mMar;
};

namespace {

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
        insp->OnModify = [this] {
            ++modifies;
            designer->SetModified(true);
            insp->UpdateProperties();
        };
        insp->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete insp;
        designer.reset();
    }

    void select(const QList<QObject *> &objects)
    {
        TvdxSelectedObjectsList *sel = designer->SelectedObjects();
        sel->Clear();
        sel->ClearInspectorList();
        for (QObject *o : objects)
            sel->Add(o);
        insp->SetSelectedObjects(sel);
    }
    int rowOf(const QString &path)
    {
        for (int r = 0; r < insp->RowCount(); ++r)
            if (insp->RowPath(r) == path)
                return r;
        return -1;
    }
    QPoint rowPoint(int row, int x) { return QPoint(x, row * insp->RowHeight() + insp->RowHeight() / 2); }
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
    int modifies = 0;
};

TEST(ObjectInspectorOwner, NonDesignerOwnerFails)
{
    QWidget plain;
    try {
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
    QTest::mouseClick(insp->Grid(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(insp->ItemIndex(), -1);
    EXPECT_FALSE(insp->Edit1()->isVisible());
    EXPECT_EQ(modifies, 0);
}

TEST_F(ObjectInspectorTest, EventsGoToTheirOwnTab)
{
    select({memo1});
    EXPECT_EQ(rowOf(QStringLiteral("OnBeforePrint")), -1);
    EXPECT_GE(rowOf(QStringLiteral("Left")), 0);
    insp->SetTabIndex(1);
    EXPECT_EQ(insp->ActiveList(), insp->EventList());
    QStringList names;
    for (int r = 0; r < insp->RowCount(); ++r)
        names << insp->RowItem(r)->Name();
    EXPECT_TRUE(names.contains(QStringLiteral("OnBeforePrint")));
    for (const QString &n : names)
        EXPECT_TRUE(n.startsWith(QStringLiteral("On"))) << qPrintable(n);
    // Bands, pages and the report keep their events apart too.
    for (QObject *o : std::initializer_list<QObject *>{band, page, &report}) {
        select({o});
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
    EXPECT_TRUE(savedTemplate().contains(QStringLiteral("Left=\"40\""))) << qPrintable(savedTemplate());
    // Renaming refreshes the object list entry.
    typeInto(QStringLiteral("Name"), QStringLiteral("Total"));
    EXPECT_EQ(memo1->Name(), QStringLiteral("Total"));
    EXPECT_EQ(insp->ObjectsCB()->currentText(), QStringLiteral("Total: TvdxMemoView"));
    EXPECT_EQ(modifies, 2);
}

TEST_F(ObjectInspectorTest, RefusedValueShowsTheErrorAndTheOldValue)
{
    select({memo1});
    memo1->SetRotation(90);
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
        ui.ClearPrompts();
        typeInto(QString::fromLatin1(c.path), QString::fromLatin1(c.text));
        ASSERT_EQ(ui.Prompts().size(), 1) << c.path << " " << c.text;
        EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("MessageBox"));
        EXPECT_FALSE(ui.Prompts()[0].text.isEmpty());
        EXPECT_EQ(insp->Edit1()->text(), QString::fromLatin1(c.kept)) << c.path << " " << c.text;
    }
    EXPECT_EQ(memo1->Rotation(), 90);
    EXPECT_EQ(modifies, 0);
}

TEST_F(ObjectInspectorTest, SeveralObjectsShareRowsAndTakeOneValue)
{
    select({memo1, picture});
    EXPECT_EQ(insp->ObjectsCB()->currentIndex(), -1);
    EXPECT_EQ(rowOf(QStringLiteral("Name")), -1);
    typeInto(QStringLiteral("Top"), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(memo1->Top(), 12);
    EXPECT_DOUBLE_EQ(picture->Top(), 12);
    EXPECT_EQ(modifies, 1);
    select({memo1});
    EXPECT_EQ(insp->ObjectsCB()->currentText(), QStringLiteral("Memo1: TvdxMemoView"));
}

TEST_F(ObjectInspectorTest, RowIndexClampsAndDescriptionsNameTheFontClass)
{
    select({memo1});
    insp->SetActiveProperty(QStringLiteral("Font.Color"));
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Font.Color"));
    EXPECT_EQ(insp->DescrL()->text(), GetResStrByName(QStringLiteral("propColor.TFont")));
    EXPECT_EQ(insp->PropL()->text(), QStringLiteral("Color"));
    insp->SetActiveProperty(QStringLiteral("Color"));
    EXPECT_EQ(insp->DescrL()->text(), GetResStrByName(QStringLiteral("propColor")));
    EXPECT_NE(GetResStrByName(QStringLiteral("propColor")), GetResStrByName(QStringLiteral("propColor.TFont")));

    // Three favourites make a grid of three rows.
    insp->SetTabIndex(2);
    EXPECT_EQ(insp->RowCount(), 0);
    EXPECT_TRUE(insp->Instruction()->isVisible());
    EXPECT_EQ(insp->Instruction()->text(),
              QStringLiteral("Hold Ctrl key and click on selection box to add property to Favorites."));
    insp->SetTabIndex(0);
    for (const char *name : {"Top", "Left", "Width"}) {
        const int row = rowOf(QString::fromLatin1(name));
        QTest::mouseMove(insp->Grid(), rowPoint(row, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(row, 20)), insp->Grid()->mapToGlobal(QPointF(rowPoint(row, 20))),
                         Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
        QCoreApplication::sendEvent(insp->Grid(), &move);
        ASSERT_TRUE(insp->FavoritesAcrive());
        QTest::mouseClick(insp->Grid(), Qt::LeftButton, Qt::ControlModifier, rowPoint(row, 6));
    }
    EXPECT_EQ(insp->Favorites(), (QStringList{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width")}));
    insp->SetFavoritesAcrive(false);
    insp->SetTabIndex(2);
    ASSERT_EQ(insp->RowCount(), 3);
    EXPECT_FALSE(insp->Instruction()->isVisible());
    EXPECT_EQ(insp->RowItem(0)->Name(), QStringLiteral("Left"));
    EXPECT_EQ(insp->RowItem(2)->Name(), QStringLiteral("Width"));
    insp->SetItemIndex(5);
    EXPECT_EQ(insp->ItemIndex(), 2);
    insp->SetItemIndex(-7);
    EXPECT_EQ(insp->ItemIndex(), -1);
    // A favourite row edits like any other.
    insp->SetItemIndex(1);
    insp->Edit1()->selectAll();
    QTest::keyClicks(insp->Edit1(), QStringLiteral("33"));
    QTest::keyClick(insp->Edit1(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(memo1->Top(), 33);

    TMemIniFile ini;
    insp->SaveFormPreferences(&ini, nullptr);
    EXPECT_EQ(ini.ReadString(insp->PreferencesSection(), QStringLiteral("Favorites"), QString()),
              QStringLiteral("Left/Top/Width"));
}

TEST_F(ObjectInspectorTest, ValueListShowsEightRowsAndTheClosingClickDoesNotReopen)
{
    InspTwelve twelve;
    insp->Inspect({&twelve});
    ASSERT_EQ(insp->RowCount(), 1);
    insp->SetItemIndex(0);
    ASSERT_TRUE(insp->ComboBtn()->isVisible());
    quint32 now = 100000;
    vdxSetTickSource([&now] { return now; });
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    ASSERT_TRUE(insp->PopupList());
    QListWidget *lb = insp->PopupList();
    EXPECT_EQ(lb->count(), 12);
    const int itemH = lb->sizeHintForRow(0);
    EXPECT_EQ(insp->Popup()->height(), 8 * itemH);
    EXPECT_EQ(lb->currentItem()->text(), QStringLiteral("mMar"));
    // The list closes when it loses activation; the click that did so
    // arrives within 100 ms and only focuses the edit.
    TvdxPopupForm *first = insp->Popup();
    first->FormDeactivate();
    now += 60;
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    EXPECT_TRUE(!insp->Popup() || insp->Popup() == first);
    now += 200;
    QTest::mouseClick(insp->ComboBtn(), Qt::LeftButton);
    ASSERT_TRUE(insp->Popup());
    EXPECT_NE(insp->Popup(), first);
    // Picking commits.
    QListWidget *second = insp->PopupList();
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
    select({memo2});
    EXPECT_EQ(insp->RowPath(insp->ItemIndex()), QStringLiteral("Font.Size"));
    EXPECT_TRUE(insp->RowItem(rowOf(QStringLiteral("Font")))->Expanded);
    EXPECT_EQ(insp->Edit1()->text(), QString::number(memo2->Font()->Size()));
}

TEST_F(ObjectInspectorTest, PreparedPageDesignerHasNoEventsTab)
{
    InspectorTestDesigner previewDesigner(&report, true);
    TvdxObjectInspector insp2(&previewDesigner);
    insp2.SetTabIndex(1);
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
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(split, 5));
    QTest::mouseMove(grid, QPoint(10, 5));
    EXPECT_GT(insp->SplitterPos(), 30);
    QTest::mouseMove(grid, QPoint(w - 10, 5));
    EXPECT_LT(insp->SplitterPos(), w - 30);
    QTest::mouseMove(grid, QPoint(70, 5));
    EXPECT_EQ(insp->SplitterPos(), 70);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(70, 5));
    QTest::mouseMove(grid, QPoint(150, 5));
    EXPECT_EQ(insp->SplitterPos(), 70);
}

TEST_F(ObjectInspectorTest, PreferencesRoundTripAndBadValuesTakeDefaults)
{
    const QString section = insp->PreferencesSection();
    {
        TMemIniFile empty;
        insp->LoadFormPreferences(&empty, nullptr);
        EXPECT_EQ(insp->SplitterPos(), insp->width() / 2);
        EXPECT_EQ(insp->Splitter1Pos(), 65);
    }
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
    EXPECT_EQ(out.ReadString(section, QStringLiteral("SplitPos"), QString()), QStringLiteral("80"));
    EXPECT_EQ(out.ReadString(section, QStringLiteral("Split1Pos"), QString()), QStringLiteral("90"));
}

TEST_F(ObjectInspectorTest, FieldDroppedOnAStringRowWritesTheExpression)
{
    QObject dataTree;
    designer->dataTree = &dataTree;
    designer->dataExpression = QStringLiteral("<Customers.\"Name\">");
    select({memo1});
    const int hintRow = rowOf(QStringLiteral("Hint"));
    ASSERT_GE(hintRow, 0);
    EXPECT_FALSE(insp->DropField(rowPoint(hintRow, 40), nullptr)); // not from the data tree
    EXPECT_TRUE(insp->DropField(rowPoint(hintRow, 40), &dataTree));
    EXPECT_EQ(memo1->Hint(), QStringLiteral("<Customers.\"Name\">"));
    EXPECT_EQ(modifies, 1);
    const int leftRow = rowOf(QStringLiteral("Left"));
    EXPECT_FALSE(insp->DropField(rowPoint(leftRow, 40), &dataTree));
    EXPECT_EQ(modifies, 1);
}

TEST_F(ObjectInspectorTest, GridShowsNamesValuesAndSelection)
{
    select({memo1});
    memo1->SetLeft(40);
    insp->UpdateProperties();
    insp->SetActiveProperty(QStringLiteral("Left"));
    QImage shot = insp->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The value column holds navy text on unselected rows.
    const int row = rowOf(QStringLiteral("Height"));
    const QPoint origin = insp->Grid()->mapTo(insp, QPoint(0, 0));
    int navy = 0;
    for (int x = insp->SplitterPos() + 2; x < insp->Grid()->width(); ++x)
        for (int y = row * insp->RowHeight(); y < (row + 1) * insp->RowHeight(); ++y) {
            const QPoint p = origin + QPoint(x, y);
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
    insp->SetSplitterPos(60);
    QWidget *grid = insp->Grid();
    const int nameRow = rowOf(QStringLiteral("Name"));
    const int leftRow = rowOf(QStringLiteral("Left"));
    ASSERT_GE(nameRow, 0);
    ASSERT_GE(leftRow, 0);
    QTest::mouseClick(grid, Qt::LeftButton, {}, rowPoint(leftRow, 20));
    ASSERT_EQ(insp->ItemIndex(), leftRow);
    auto hint = [&] { return insp->HintWindow() && insp->HintWindow()->isVisible() ? insp->HintWindow()->text() : QString(); };
    // Moves without a button go straight to the grid (the offscreen cursor
    // hands them to whichever window it finds on top).
    auto hover = [&](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(grid->mapToGlobal(pos)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &move);
    };

    hover(rowPoint(nameRow, 120));
    EXPECT_EQ(hint(), memo1->Name());
    const QPoint corner = grid->mapToGlobal(QPoint(insp->SplitterPos() + 1, nameRow * insp->RowHeight()));
    EXPECT_EQ(insp->HintWindow()->pos(), corner - QPoint(2, 2));
    EXPECT_LE(insp->HintWindow()->width(), 1000);
    hover(rowPoint(leftRow + 1 == nameRow ? leftRow + 2 : leftRow + 1, 120));
    EXPECT_EQ(hint(), QString()) << "a short value";
    hover(rowPoint(leftRow, 120));
    EXPECT_EQ(hint(), QString()) << "the selected row shows its value in the edit box";
    hover(rowPoint(nameRow, 8));
    EXPECT_EQ(hint(), QString()) << "left of the names";

    // A name wider than its column.
    int longName = -1;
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
    QApplication::setActiveWindow(insp);
    insp->Edit1()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(insp->Edit1()->hasFocus());
    auto run = [&](const char *name) {
        for (QAction *a : insp->PopupMenu1()->actions())
            if (a->objectName() == QLatin1String(name))
                a->trigger();
    };
    QGuiApplication::clipboard()->clear();
    insp->Edit1()->selectAll();
    run("N61");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
    insp->Edit1()->selectAll();
    run("N21");
    EXPECT_EQ(insp->Edit1()->text(), QString());
    run("N41");
    EXPECT_EQ(insp->Edit1()->text(), QStringLiteral("12"));

    // The filter text when it has the focus.
    QLineEdit *filter = insp->FilterEdit()->EditControl();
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

// The tools colour reaches the grid, the value edit and the hint area.
TEST_F(ObjectInspectorTest, ColourReachesTheGridEditAndHintArea)
{
    const QColor tools(240, 236, 210);
    insp->SetColor(tools);
    EXPECT_EQ(insp->Edit1()->palette().color(QPalette::Base), tools);
    EXPECT_EQ(insp->PropL()->parentWidget()->palette().color(QPalette::Window), tools);
    select({memo1});
    const QImage img = insp->Grid()->grab().toImage();
    EXPECT_EQ(img.pixelColor(img.width() - 2, img.height() - 2), tools) << "below the last row";
}

} // namespace

#include "ObjectInspectorTest.moc"
