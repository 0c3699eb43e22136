// The designer window's toolbars, palette and insertion, offscreen with real
// clicks and keys: the zoom box, the frame and font buttons, new bands, the
// palette's order and tools, drawn objects and the format they start with.
#include "DesignerCommandsFixture.h"

#include "report/vdFont.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"

#include "report/vdxDsgnIntf.h"

#include "designer/controls/vdxSelectors.h"
#include "designer/scripteditor/vdxScriptDebugger.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "designer/shell/commands/vdxCodeToolbar.h"
#include "designer/shell/commands/vdxCommandStates.h"
#include "report/vdxDMPClass.h"
#include "report/vdxClass_bases.h"

#include <QFontDialog>
#include <QMenu>
#include <QToolBar>

namespace DesignerToolbarsTest_cpp {

// A toolbar wizard that adds a page header to the shown page.
class TvdxHeaderTestWizard : public TvdxCustomWizard {
    Q_OBJECT
public:
    Q_INVOKABLE TvdxHeaderTestWizard(TvdComponent *owner = nullptr, TvdxCustomDesigner *designer = nullptr)
        : TvdxCustomWizard(owner, designer)
    {
    }
    QString GetDescription() override { return QStringLiteral("Header wizard"); }
    bool Execute() override
    {
        auto *h = new TvdxPageHeader(Designer()->Page());
        h->CreateUniqueName(Report());
        return true;
    }
};

using DesignerToolbarsTest = DesignerCommandsFixture;

QComboBox *toolbarBox(TvdxDesignerForm *form, const char *name)
{
    return form->findChild<QComboBox *>(QString::fromLatin1(name));
}

TEST_F(DesignerToolbarsTest, ZoomBoxTakesTypedPercentages)
{
    QComboBox *zoom = toolbarBox(form, "ScaleCB");
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(zoom->lineEdit(), nullptr);
    const struct {
        const char *typed;
        double scale;
        const char *shown;
    } cases[] = {{"150 %", 1.5, "150%"}, {"75", 0.75, "75%"}, {"abc", 0.75, "75%"}, {"", 0.75, "75%"}, {"12,5%", 0.125, "12,5%"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        zoom->lineEdit()->selectAll();
        zoom->lineEdit()->del();
        QTest::keyClicks(zoom->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(double(form->Scale()), c.scale);
        EXPECT_EQ(zoom->currentText(), QString::fromLatin1(c.shown));
    }
}

TEST_F(DesignerToolbarsTest, FrameAllSkipsObjectsThatMayNotChange)
{
    memo(2)->SetRestrictions(TvdxComponent::TvdxRestrictions(TvdxComponent::rfDontModify));
    select({memo(1), memo(2)});
    QToolButton *all = vdxDesignerButton(form, QStringLiteral("FrameAllB"));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->isEnabled());
    QTest::mouseClick(all, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(int(memo(1)->Frame()->Typ()), int(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom));
    EXPECT_EQ(int(memo(2)->Frame()->Typ()), 0);
    EXPECT_TRUE(form->Modified());
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FrameNoB")), Qt::LeftButton);
    EXPECT_EQ(int(memo(1)->Frame()->Typ()), 0);
}

TEST_F(DesignerToolbarsTest, FrameWidthAndFontSizeRefuseTextsThatAreNoFittingNumber)
{
    select({memo(1)});
    QComboBox *width = toolbarBox(form, "FrameWidthCB");
    QComboBox *size = toolbarBox(form, "FontSizeCB");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(size, nullptr);
    const double before = memo(1)->Frame()->Width();
    for (const char *text : {"abc", "0", "-2", "nan", "inf"}) {
        width->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(actions->ToolButtonClick(29)) << text;
    }
    EXPECT_EQ(memo(1)->Frame()->Width(), before);
    width->lineEdit()->selectAll();
    QTest::keyClicks(width->lineEdit(), QStringLiteral("2,5"));
    QTest::keyClick(width->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(memo(1)->Frame()->Width(), 2.5);

    const int fontSize = memo(1)->Font()->Size();
    for (const char *text : {"x", "0", "1639", "99999999999"}) {
        size->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(actions->ToolButtonClick(1)) << text;
    }
    EXPECT_EQ(memo(1)->Font()->Size(), fontSize);
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("14"));
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(memo(1)->Font()->Size(), 14);
}

TEST_F(DesignerToolbarsTest, AMemoMadeBoldMakesTheNextMemoBold)
{
    select({memo(1)});
    QToolButton *bold = vdxDesignerButton(form, QStringLiteral("BoldB"));
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->isEnabled());
    QTest::mouseClick(bold, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(memo(1)->Font()->Style().testFlag(TvdFont::fsBold));
    // A memo drawn on the band starts with the last format applied.
    TDesignerWorkspace *ws = form->Workspace();
    const QPointF size = form->GetDefaultObjectSize();
    ws->SetInsertion(&TvdxMemoView::staticMetaObject, size.x(), size.y(), 0);
    TvdxComponent *band = memo(1)->Parent();
    const QPoint p(300, int(band->AbsTop()) + 80);
    QMouseEvent mv(QEvent::MouseMove, p, ws->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, p);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, p);
    QApplication::processEvents();
    ASSERT_EQ(band->Objects().Count(), 5);
    auto *made = qobject_cast<TvdxMemoView *>(band->Objects().Items(4));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Font()->Style().testFlag(TvdFont::fsBold));
    // A memo goes back to the select tool.
    EXPECT_NE(ws->CoarseMode(), dmInsert);
    EXPECT_EQ(ws->Tool(), dtSelect);
    auto again = saveAndReread();
    auto *m = qobject_cast<TvdxMemoView *>(again->FindObject(made->Name()));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Font()->Style().testFlag(TvdFont::fsBold));
}

TEST_F(DesignerToolbarsTest, TheLineToolStaysArmed)
{
    TDesignerWorkspace *ws = form->Workspace();
    ws->SetInsertion(&TvdxLineView::staticMetaObject, 0, 0, 0);
    TvdxComponent *band = memo(1)->Parent();
    const QPoint a(300, int(band->AbsTop()) + 60), b(400, int(band->AbsTop()) + 60);
    QMouseEvent mv(QEvent::MouseMove, a, ws->mapToGlobal(a), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(ws, &mv);
    QTest::mousePress(ws, Qt::LeftButton, {}, a);
    QMouseEvent drag(QEvent::MouseMove, b, ws->mapToGlobal(b), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(ws, &drag);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, b);
    QApplication::processEvents();
    bool line = false;
    for (TvdxComponent *c : report->AllObjects())
        line = line || qobject_cast<TvdxLineView *>(c);
    EXPECT_TRUE(line);
    EXPECT_EQ(ws->CoarseMode(), dmInsert);
    EXPECT_EQ(ws->Insertion().ComponentClass, &TvdxLineView::staticMetaObject);
}

TEST_F(DesignerToolbarsTest, NewBandsGoBelowTheLowestOrToTheLayout)
{
    EXPECT_EQ(A::NewBandTop(false, 100, 20, 3.77953L), 10000);
    // (100 + 20 + 4) / 3.77953 is 32.8 grid steps: 33 steps.
    EXPECT_NEAR(double(A::NewBandTop(true, 100, 20, 3.77953L)), 124.72449, 1e-9);
    TvdxBand *header = actions->InsertBand(2);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->inherits("TvdxPageHeader"));
    EXPECT_NEAR(double(header->Height()), 3.77953 * 6, 1e-9);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(form->SelectedObjects()->Items(0), header);
    EXPECT_TRUE(form->Modified());
    // One page header per page: the band menu offers no second.
    EXPECT_FALSE(actions->BandAllowed(2));
    EXPECT_TRUE(actions->BandAllowed(6));
    TvdxBand *vertical = actions->InsertBand(106);
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->Vertical());
    auto again = saveAndReread();
    EXPECT_NE(again->FindObject(header->Name()), nullptr);
}

TEST_F(DesignerToolbarsTest, AddChildBandChainsTheNewBandBetweenBandAndChild)
{
    auto *band = qobject_cast<TvdxBand *>(memo(1)->Parent());
    select({band});
    TvdxBand *first = actions->AddChildBand();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(band->Child(), first);
    select({band});
    TvdxBand *second = actions->AddChildBand();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(band->Child(), second);
    EXPECT_EQ(qobject_cast<TvdxChild *>(second)->Child(), first);
}

TEST_F(DesignerToolbarsTest, ThePaletteReadsSelectHandZoomTextFormatBandThenObjects)
{
    auto *palette = form->findChild<QToolBar *>(QStringLiteral("ObjectsTB1"));
    ASSERT_NE(palette, nullptr);
    QStringList names;
    for (QAction *a : palette->actions())
        if (QWidget *w = palette->widgetForAction(a))
            names << w->objectName();
    ASSERT_GE(names.size(), 6);
    EXPECT_EQ(names.mid(0, 6), (QStringList{QStringLiteral("ObjectSelectB"), QStringLiteral("HandToolB"),
                                            QStringLiteral("ZoomToolB"), QStringLiteral("TextToolB"),
                                            QStringLiteral("FormatToolB"), QStringLiteral("ObjectBandB")}));
    // No category button without a class in it.
    TvdxObjectCollection &objects = vdxObjectRegistry();
    for (int i = 0; i < objects.Count(); ++i) {
        TvdxObjectItem *item = objects.GetObjectItem(i);
        if (item->ClassRef)
            continue;
        bool used = false;
        for (int j = 0; j < objects.Count(); ++j)
            used = used || (objects.GetObjectItem(j)->ClassRef && objects.GetObjectItem(j)->CategoryName == item->CategoryName);
        EXPECT_EQ(names.contains(QStringLiteral("ObjectItem%1").arg(i)), used) << qPrintable(item->CategoryName);
    }
    EXPECT_TRUE(vdxDesignerButton(form, QStringLiteral("HandToolB"))->isVisible());
}

TEST_F(DesignerToolbarsTest, TheFontDialogsChoiceReachesTheSelection)
{
    QFont chosen;
    ui.OnShowModal = [&chosen](QDialog &dialog) {
        auto *fd = qobject_cast<QFontDialog *>(&dialog);
        if (!fd)
            return int(mrCancel);
        QFont f(QStringLiteral("DejaVu Sans"), 14);
        f.setBold(true);
        fd->setCurrentFont(f);
        chosen = fd->currentFont();
        return int(mrOk);
    };
    select({memo(1), memo(2)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontB")), Qt::LeftButton);
    QApplication::processEvents();
    for (int i : {1, 2}) {
        EXPECT_EQ(memo(i)->Font()->Size(), 14);
        EXPECT_EQ(memo(i)->Font()->Name(), chosen.family());
        EXPECT_EQ(memo(i)->Font()->Style().testFlag(TvdFont::fsBold), chosen.bold());
    }
    // Cancel changes nothing.
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    select({memo(3)});
    const int size = memo(3)->Font()->Size();
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontB")), Qt::LeftButton);
    EXPECT_EQ(memo(3)->Font()->Size(), size);
}

TEST_F(DesignerToolbarsTest, AColourPickedIsAppliedAndRememberedForTheButton)
{
    select({memo(1)});
    auto *picker = form->findChild<TvdxColorSelector *>(QStringLiteral("FontColorBPicker"));
    ASSERT_NE(picker, nullptr);
    picker->resize(picker->sizeHint().isValid() ? picker->sizeHint() : QSize(148, 136));
    const int cell = 9;
    const QPoint at = picker->CellRect(cell).center();
    QMouseEvent mv(QEvent::MouseMove, at, picker->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(picker, &mv);
    QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    const int chosen = int(vdxColorSelectorTable()[cell]);
    EXPECT_EQ(memo(1)->Font()->Color(), chosen);
    // A click on the button itself applies the colour last picked.
    select({memo(2)});
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("FontColorB")), Qt::LeftButton, {}, QPoint(4, 8));
    EXPECT_EQ(memo(2)->Font()->Color(), chosen);
}

TEST_F(DesignerToolbarsTest, DotMatrixStylesToggleFromTheFontButtonsMenu)
{
    report->SetDotMatrixReport(true);
    TvdxPage *page = actions->NewPage();
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("DMPBand"));
    band->SetBounds(0, 34, 600, 68);
    auto *m = new TvdxDMPMemoView(band);
    m->SetName(QStringLiteral("DMPMemo1"));
    m->SetBounds(0, 0, 96, 17);
    form->ReloadObjects(false);
    select({m});
    QToolButton *fontB = vdxDesignerButton(form, QStringLiteral("FontB"));
    ASSERT_NE(fontB->menu(), nullptr);
    EXPECT_EQ(fontB->menu()->objectName(), QStringLiteral("DMPPopup"));
    QAction *condensed = vdxDesignerAction(form, QStringLiteral("CondensedMI"));
    ASSERT_NE(condensed, nullptr);
    EXPECT_FALSE(condensed->isChecked());
    condensed->trigger();
    EXPECT_TRUE(m->FontStyle().testFlag(TvdxDMP::fsxCondensed));
    form->SelectionChanged(nullptr);
    EXPECT_TRUE(condensed->isChecked());
    condensed->trigger();
    EXPECT_FALSE(m->FontStyle().testFlag(TvdxDMP::fsxCondensed));
}

TEST(DesignerToolbarsWizards, AToolbarWizardGetsAButtonThatRunsIt)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider provider(&ui);
    vdxWizardRegistry().Register(&TvdxHeaderTestWizard::staticMetaObject, QImage(), true);
    struct Unregister {
        ~Unregister() { vdxWizardRegistry().Unregister(&TvdxHeaderTestWizard::staticMetaObject); }
    } unregister;
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetDefaults();
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
    form->FreeOnClose = false;
    form->show();
    QApplication::processEvents();
    auto *extra = form->findChild<QToolBar *>(QStringLiteral("ExtraToolsTB"));
    ASSERT_NE(extra, nullptr);
    // The View menu offers the toolbar once it has buttons (the layout decides whether it shows).
    QAction *item = vdxDesignerAction(form, QStringLiteral("ExtraTBCmd"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    QToolButton *button = nullptr;
    for (QToolButton *b : extra->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Header wizard"))
            button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    QApplication::processEvents();
    bool header = false;
    for (TvdxComponent *c : report.AllObjects())
        header = header || qobject_cast<TvdxPageHeader *>(c);
    EXPECT_TRUE(header);
    EXPECT_TRUE(form->Modified());
    delete form;
}

TEST_F(DesignerToolbarsTest, TheCodeToolbarRunsToABreakpointAndTheWindowWaitsMeanwhile)
{
    report->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    form->SelectTab(0);
    QApplication::processEvents();
    auto *code = form->findChild<QToolBar *>(QStringLiteral("CodeTB"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    QToolButton *run = vdxDesignerButton(form, QStringLiteral("RunScriptB"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->toolTip(), QStringLiteral("Run Script"));
    EXPECT_EQ(vdxDesignerButton(form, QStringLiteral("StepOverScriptB"))->toolTip(), QStringLiteral("Step Over"));
    auto *memoEditor = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memoEditor, nullptr);
    memoEditor->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memoEditor->SetLines({QStringLiteral("var n: Integer;"), QStringLiteral("begin"), QStringLiteral("  n := 1;"),
                          QStringLiteral("  n := n + 1;"), QStringLiteral("end.")});
    memoEditor->AddBreakPoint(4);
    TvdxScriptDebugger *debugger = vdxDesignerDebugger(form);
    ASSERT_NE(debugger, nullptr);
    QList<int> stops;
    bool closedWhilePaused = true;
    int tabWhilePaused = -1;
    debugger->OnPaused = [&](int line) {
        stops << line;
        closedWhilePaused = form->close();
        form->SelectTab(2);
        tabWhilePaused = form->CurrentTab();
        debugger->RunScript(ssmNone);
    };
    QTest::mouseClick(run, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(stops, QList<int>({4}));
    EXPECT_FALSE(closedWhilePaused);
    EXPECT_EQ(tabWhilePaused, 0);
    EXPECT_FALSE(form->ScriptRunning());
    EXPECT_TRUE(form->isVisible());
}

// The run's end puts the design back from a snapshot: while it goes on, and
// while it is paused, nothing in the window may change the design.
TEST_F(DesignerToolbarsTest, ARunLocksTheDesignUntilItEnds)
{
    report->SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    form->SelectTab(0);
    QApplication::processEvents();
    auto *memoEditor = form->CodeWindow()->findChild<TvdxSyntaxMemo *>();
    ASSERT_NE(memoEditor, nullptr);
    memoEditor->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memoEditor->SetLines({QStringLiteral("var n: Integer;"), QStringLiteral("begin"), QStringLiteral("  n := 1;"),
                          QStringLiteral("end.")});
    memoEditor->AddBreakPoint(3);
    form->ObjectModified(nullptr);
    TvdxScriptDebugger *debugger = vdxDesignerDebugger(form);
    ASSERT_NE(debugger, nullptr);
    QWidget *inspector = form->Inspector() ? form->Inspector()->parentWidget() : nullptr;
    ASSERT_NE(inspector, nullptr);
    auto *standard = form->findChild<QToolBar *>(QStringLiteral("StandardTB"));
    ASSERT_NE(standard, nullptr);
    const QStringList locked = {"UndoCmd",      "DeleteCmd",     "NewPageCmd",      "SaveCmd",
                                "SaveAsCmd",    "OpenCmd",       "ReportOptionsCmd", "VariablesCmd"};
    const QStringList kept = {"RunScriptCmd", "StopScriptCmd", "StepOverScriptCmd", "CopyCmd"};
    ASSERT_TRUE(vdxDesignerAction(form, QStringLiteral("NewPageCmd"))->isEnabled());
    ASSERT_TRUE(vdxDesignerAction(form, QStringLiteral("SaveCmd"))->isEnabled());
    QStringList enabledWhilePaused, missing;
    bool toolsEnabled = true;
    debugger->OnPaused = [&](int) {
        // A refresh of the command states meanwhile keeps the lock.
        vdxUpdateDesignerControls(form);
        for (const QString &name : locked + kept) {
            QAction *a = vdxDesignerAction(form, name);
            if (!a)
                missing << name;
            else if (a->isEnabled())
                enabledWhilePaused << name;
        }
        toolsEnabled = inspector->isEnabled() || standard->isEnabled();
        debugger->RunScript(ssmNone);
    };
    QTest::mouseClick(vdxDesignerButton(form, QStringLiteral("RunScriptB")), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
    EXPECT_EQ(enabledWhilePaused, kept);
    EXPECT_FALSE(toolsEnabled);
    // All of it comes back when the run ends.
    EXPECT_FALSE(form->ScriptRunning());
    for (const QString &name : {QStringLiteral("NewPageCmd"), QStringLiteral("SaveCmd"), QStringLiteral("OpenCmd")})
        EXPECT_TRUE(vdxDesignerAction(form, name)->isEnabled()) << qPrintable(name);
    EXPECT_TRUE(inspector->isEnabled());
    EXPECT_TRUE(standard->isEnabled());
}

TEST_F(DesignerToolbarsTest, ChangingTheScriptLanguageAsksFirst)
{
    report->SetScriptText({QStringLiteral("begin"), QStringLiteral("end.")});
    ui.QueueAnswer(IDNO);
    EXPECT_FALSE(actions->ChangeScriptLanguage(QStringLiteral("JScript")));
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().text, QStringLiteral("This will clear all code. Do you want to continue?"));
    EXPECT_NE(report->ScriptLanguage(), QStringLiteral("JScript"));
    ui.QueueAnswer(IDYES);
    EXPECT_TRUE(actions->ChangeScriptLanguage(QStringLiteral("JScript")));
    EXPECT_EQ(report->ScriptLanguage(), QStringLiteral("JScript"));
    EXPECT_TRUE(form->Modified());
}

} // namespace DesignerToolbarsTest_cpp

#include "DesignerToolbarsTest.moc"
