// What every designer dialog shares, over the real designer window: F1 hands
// the help viewer the topic path of the dialog's class (none for the dialogs
// without help), right-to-left reading mirrors the controls (not for the two
// that keep their order), captions follow a change of the string resources,
// and the dialogs that keep their place reopen where they were left.
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "common/FakePrinterBackend.h"
#include "common/TestSupport.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "designer/editors/band/vdxDataBandEditorForm.h"
#include "designer/editors/band/vdxGroupEditorForm.h"
#include "designer/editors/barcode/vdxBarcode2DEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/highlight/vdxHighlightEditorForm.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "designer/editors/report/vdxReportEditorForm.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/editors/memo/vdxEditExpr.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "designer/editors/vdxListControlEditor.h"
#include "designer/scripteditor/vdxDebugForms.h"
#include "designer/periphery/about/vdxAboutForm.h"
#include "designer/periphery/connections/vdxConnEditor.h"
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "designer/periphery/hyperlink/vdxHyperlinkEditor.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "designer/periphery/picture/vdxSignatureEditor.h"
#include "designer/periphery/regeditors/vdxRegEditorsDialog.h"
#include "designer/periphery/taborder/vdxTabOrderEditor.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxTreeView.h"
#include "platform/IniFile.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_signature.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixture that puts a real designer window over a report with one page, two bands and one view of
// each kind the dialogs need. The tests walk the table from cases(): each entry builds its dialog
// afresh from the fixture's objects and names one control to probe, so a new dialog joins three of
// the tests by gaining an entry. The tests also change state shared by the whole process, namely
// the help viewer, the layout direction and the string resources. TearDown resets the first two; a
// test that changes a text puts it back itself.
class DialogConventionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings and the report's ini file both live in the temporary folder, so a run neither
        // reads nor changes the settings of the user. TearDown takes the root away again.
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        // One printer with one paper, so the page and report dialogs do not depend on the
        // machine's printers. The sizes are hundredths of a millimetre: 210 mm is 21000, 297 mm is
        // 29700.
        backend.add(QStringLiteral("Office")).media = {vdtest::FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700)};
        backend.defaultPrinter = QStringLiteral("Office");
        printers = std::make_unique<TvdxPrinters>(&backend);
        // The placement tests read this file back through report.GetIniFile().
        report.SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        bar = new TvdxBarCodeView(band);
        bar->SetName(QStringLiteral("BarCode1"));
        bar2D = new TvdxBarcode2DView(band);
        bar2D->SetName(QStringLiteral("Barcode2D1"));
        signature = new TvdxDigitalSignatureView(band);
        signature->SetName(QStringLiteral("Signature1"));
        // The local band hides the member of the same name, hence this->. The member has the base
        // type TvdxDataBand, which is what the data band editor is handed.
        this->band = band;
        designer = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
        // The window must outlive anything a test closes, because TearDown deletes it by hand.
        designer->FreeOnClose = false;
        report.SetDesigner(designer);
        designer->SetPage(page);
    }
    // Runs even when an ASSERT has left the test body early, so the shared state is reset here and
    // not at the end of each test. The help viewers set by the tests hold a reference to a local
    // list that is gone by now; the empty viewer therefore has to replace them before the designer
    // is destroyed.
    void TearDown() override
    {
        qApp->setLayoutDirection(Qt::LeftToRight);
        TvdStringResources::SetHelpViewer({});
        // The report is a member and outlives the window, so its pointer to the designer is
        // cleared right after the deletion.
        delete designer;
        report.SetDesigner(nullptr);
        vdSetSettingsRoot(QString());
    }

    // A dialog of the table, made over the window; probe: a control that does
    // not sit in the middle, whose place shows the direction.
    struct Dialog {
        // Owns the dialog. The probe is a plain pointer to a control inside it and is valid only
        // as long as the form is.
        std::unique_ptr<TvdxBaseDialog> form;
        QWidget *probe;
    };
    // One row of the table. className is both the expected run-time class and the name the help
    // topic is looked up by, so it has to match the class exactly.
    struct Case {
        const char *className;
        // help false means F1 must hand over nothing at all. mirrors false means the dialog must
        // stay left to right even when the application is right to left.
        bool help, mirrors;
        // The number is the key of the caption in the string resources. With 0 and no titleName
        // the caption test skips the entry.
        int titleKey; // 0: a caption of its own
        std::function<Dialog(DialogConventionsTest &)> make;
        // Wins over titleKey when set. The default lets the entries with a numbered caption leave
        // it out.
        const char *titleName = nullptr; // a caption named rather than numbered
    };
    // Turns the concrete dialog into the base pointer of Dialog. Callers read the probe into a
    // variable first: in made(std::move(d), d->OkB) the order of the arguments is not fixed, so d
    // could already be empty when OkB is read.
    template <class D>
    static Dialog made(std::unique_ptr<D> d, QWidget *probe)
    {
        return {std::move(d), probe};
    }
    static const std::vector<Case> &cases();

    // Members are destroyed in reverse order: the report goes first, then the printers before the
    // backend they point to, and the folder with the ini file last.
    vdtest::TempDir dir;
    vdtest::FakePrinterBackend backend;
    std::unique_ptr<TvdxPrinters> printers;
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxDataBand *band = nullptr;
    TvdxGroupHeader *group = nullptr;
    TvdxMemoView *memo = nullptr;
    TvdxBarCodeView *bar = nullptr;
    TvdxBarcode2DView *bar2D = nullptr;
    TvdxDigitalSignatureView *signature = nullptr;
    TvdxDesignerForm *designer = nullptr;
};

// The table is built on the first call and then shared by all tests. Its lambdas capture nothing
// and get the fixture as an argument, so they work on the objects of the running test. Being
// written inside a static member function, they may also reach the protected members.
const std::vector<DialogConventionsTest::Case> &DialogConventionsTest::cases()
{
    using T = DialogConventionsTest;
    static const std::vector<Case> table = {
        {"TvdxFormatEditorForm", true, true, 4500,
         [](T &t) {
             auto d = std::make_unique<TvdxFormatEditorForm>(t.designer);
             // Editors that work on an object get it here, before a test shows them.
             d->SetMemo(t.memo);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxFrameEditorForm", true, true, 5200,
         [](T &t) {
             auto d = std::make_unique<TvdxFrameEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxFillEditorForm", false, false, 6100,
         [](T &t) {
             auto d = std::make_unique<TvdxFillEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxHighlightEditorForm", true, true, 4600,
         [](T &t) {
             auto d = std::make_unique<TvdxHighlightEditorForm>(t.designer);
             d->SetMemoView(t.memo);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxPageEditorForm", true, true, 2700,
         [](T &t) {
             auto d = std::make_unique<TvdxPageEditorForm>(t.designer, t.printers.get());
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxDataBandEditorForm", true, true, 3100,
         [](T &t) {
             auto d = std::make_unique<TvdxDataBandEditorForm>(t.designer, t.designer);
             d->SetDataBand(t.band);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxGroupEditorForm", true, true, 3200,
         [](T &t) {
             auto d = std::make_unique<TvdxGroupEditorForm>(t.designer, t.designer);
             d->SetGroupHeader(t.group);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxStringsEditorForm", true, true, 4800,
         [](T &t) {
             auto d = std::make_unique<TvdxStringsEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxReportEditorForm", true, true, 4700,
         [](T &t) {
             auto d = std::make_unique<TvdxReportEditorForm>(t.designer, t.printers.get());
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxReportDataForm", true, true, 2800,
         [](T &t) {
             auto d = std::make_unique<TvdxReportDataForm>(&t.report, false, t.designer);
             QWidget *p = d->OKB;
             return made(std::move(d), p);
         }},
        {"TvdxVarEditorForm", true, true, 2900,
         [](T &t) {
             auto d = std::make_unique<TvdxVarEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxBarcodeEditorForm", true, true, 3500,
         [](T &t) {
             auto d = std::make_unique<TvdxBarcodeEditorForm>(t.designer, t.designer);
             d->SetBarcode(t.bar);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxBarcode2DEditorForm", true, true, 3500,
         [](T &t) {
             // Shares caption key 3500 with the editor above, so a changed text has to be restored
             // before the next entry runs.
             auto d = std::make_unique<TvdxBarcode2DEditorForm>(t.designer, t.designer);
             d->SetBarcode(t.bar2D);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxHyperlinkEditorForm", false, false, 6200,
         [](T &t) {
             auto d = std::make_unique<TvdxHyperlinkEditorForm>(t.designer);
             d->View = t.memo;
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxPictureEditorForm", true, true, 4000,
         [](T &t) {
             auto d = std::make_unique<TvdxPictureEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxSignatureEditorForm", false, true, 6720,
         [](T &t) {
             auto d = std::make_unique<TvdxSignatureEditorForm>(t.designer);
             d->SetSignature(t.signature);
             QWidget *p = d->OkButton;
             return made(std::move(d), p);
         }},
        {"TvdxTabOrderEditorForm", true, true, 5400,
         [](T &t) {
             auto d = std::make_unique<TvdxTabOrderEditorForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxOptionsEditor", true, true, 3000,
         [](T &t) {
             auto d = std::make_unique<TvdxOptionsEditor>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxNewItemForm", true, true, 5300,
         [](T &t) {
             auto d = std::make_unique<TvdxNewItemForm>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxStdWizardForm", true, true, 5600,
         [](T &t) {
             auto d = std::make_unique<TvdxStdWizardForm>(t.designer, t.designer, &t.report, false);
             QWidget *p = d->FinishB;
             return made(std::move(d), p);
         }},
        {"TvdxConnEditorForm", true, true, 5800,
         [](T &t) {
             auto d = std::make_unique<TvdxConnEditorForm>(t.designer);
             QWidget *p = d->OKB;
             return made(std::move(d), p);
         }},
        {"TvdxConnectionItemEdit", true, true, 0,
         [](T &t) {
             auto d = std::make_unique<TvdxConnectionItemEdit>(t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxRegEditorsDialog", true, true, 0,
         [](T &t) {
             auto d = std::make_unique<TvdxRegEditorsDialog>(t.designer);
             QWidget *p = d->OkBTN;
             return made(std::move(d), p);
         }},
        {"TvdxAboutForm", true, true, 2600,
         [](T &t) {
             auto d = std::make_unique<TvdxAboutForm>(t.designer);
             QWidget *p = d->Label6;
             return made(std::move(d), p);
         }},
        {"TvdxMemoEditorForm", true, true, 3900,
         [](T &t) {
             auto d = std::make_unique<TvdxMemoEditorForm>(t.designer, t.designer);
             d->MemoView = t.memo;
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxSysMemoEditorForm", true, true, 3300,
         [](T &t) {
             auto d = std::make_unique<TvdxSysMemoEditorForm>(t.designer, t.designer);
             QWidget *p = d->CancelB;
             return made(std::move(d), p);
         }},
        // The same editor building one aggregate for the memo editor.
        {"TvdxSysMemoEditorForm", true, true, 0,
         [](T &t) {
             auto d = std::make_unique<TvdxSysMemoEditorForm>(t.designer, t.designer);
             d->AggregateOnly = true;
             // The caption test never shows its dialogs, so FormShow is called by hand to bring up
             // the caption of this mode. AggregateOnly has to be set before it.
             d->FormShow();
             QWidget *p = d->CancelB;
             return made(std::move(d), p);
         },
         "agAggregate"},
        {"TvdxExprEditorForm", true, true, 4400,
         [](T &t) {
             auto d = std::make_unique<TvdxExprEditorForm>(t.designer, t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxStyleEditorForm", true, true, 5100,
         [](T &t) {
             auto d = std::make_unique<TvdxStyleEditorForm>(t.designer, t.designer);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        {"TvdxListControlEditorForm", true, true, 3940,
         [](T &t) {
             auto d = std::make_unique<TvdxListControlEditorForm>(t.designer, t.designer);
             // The caption is chosen by the caller, so this key and the titleKey of the entry have
             // to change together.
             d->SetCaptionKey(3940);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
        // In watch mode: "Add Watch".
        {"TvdxEvaluateForm", true, true, 5901,
         [](T &t) {
             auto d = std::make_unique<TvdxEvaluateForm>(t.designer, true);
             QWidget *p = d->OkB;
             return made(std::move(d), p);
         }},
    };
    return table;
}

// The probe's left edge in the dialog.
int leftOf(QWidget *probe, QWidget *dialog)
{
    // The probe may sit in nested panels, where its own x() would be relative to the panel. mapTo
    // needs the dialog to be an ancestor of the probe.
    return probe->mapTo(dialog, QPoint(0, 0)).x();
}

TEST_F(DialogConventionsTest, F1HandsTheViewerTheTopicOfTheDialogsClass)
{
    // Filled by the viewer below and emptied for each dialog. Comparing with a list of exactly one
    // path also fails when a single key press is answered twice.
    QStringList shown;
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { shown << path; });
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.className);
        shown.clear();
        Dialog d = c.make(*this);
        d.form->show();
        // Guards the table itself: a misspelt name would otherwise be looked up as a topic of its
        // own on the expected side too.
        EXPECT_EQ(QString::fromLatin1(d.form->metaObject()->className()), QLatin1String(c.className));
        // Pressed on a control: the key travels up to the dialog.
        QTest::keyClick(d.probe, Qt::Key_F1);
        // The expected path comes from the same HelpPath, so this shows that the right class name
        // gets through. That the name leads to a registered topic is checked literally after the
        // loop.
        if (c.help)
            EXPECT_EQ(shown, QStringList{GetStringResources()->HelpPath(QLatin1String(c.className))});
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u',').toStdString();
        d.form->reject();
    }
    // The registered topics are part of the path.
    TvdxPageEditorForm pageForm(designer, printers.get());
    // This dialog is never shown; the key event goes straight to the control. The list still holds
    // the path of the table's last entry, so it is last() that picks the page dialog's.
    QTest::keyClick(pageForm.OkB, Qt::Key_F1);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("VDUser.chm::/Page_options.htm"))) << shown.last().toStdString();
}

// A tool window has its own topic; the data tree lent to the variables
// editor leaves F1 to the editor.
TEST_F(DialogConventionsTest, F1OnAToolWindowAndOnATreeLentToADialog)
{
    QStringList shown;
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { shown << path; });
    // Like the other windows in these tests it is a local, so it is gone before TearDown deletes
    // the designer it was made over.
    TvdxReportTreeForm tree(designer);
    tree.show();
    QTest::keyClick(tree.Tree(), Qt::Key_F1);
    EXPECT_EQ(shown, QStringList{GetStringResources()->HelpPath(QStringLiteral("TvdxReportTreeForm"))});
    shown.clear();
    TvdxSearchDesignForm find;
    find.show();
    QTest::keyClick(find.edtFind, Qt::Key_F1);
    EXPECT_EQ(shown, QStringList{GetStringResources()->HelpPath(QStringLiteral("TvdxSearchDesignForm"))});
    shown.clear();
    TvdxVarEditorForm vars(designer);
    vars.show();
    // The first DataTree() gives the tree form lent to the editor, the second the tree control
    // inside it. Exactly one path may arrive, and it has to be the editor's topic: a tree that
    // also answered would make it two.
    QTest::keyClick(vars.DataTree()->DataTree(), Qt::Key_F1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("::/Variables.htm"))) << shown.first().toStdString();
}

TEST_F(DialogConventionsTest, RightToLeftReadingMirrorsTheControls)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.className);
        // The previous round left the application right to left. The direction is set before the
        // dialog is made, so construction already runs under it.
        qApp->setLayoutDirection(Qt::LeftToRight);
        Dialog ltr = c.make(*this);
        ltr.form->show();
        QApplication::processEvents();
        // Measured only after the events are processed, when the layout has settled. With a width
        // of 400, the probe at 300 and 75 wide, the mirrored place is 400 - 300 - 75 = 25.
        const int width = ltr.form->width(), left = leftOf(ltr.probe, ltr.form.get()), w = ltr.probe->width();
        // Only closes the dialog; the object lives on and lends its size to the mirrored one.
        ltr.form->reject();
        // Not in the middle, so a mirrored place differs.
        ASSERT_GT(std::abs(width - left - w - left), 4) << left << " of " << width;

        qApp->setLayoutDirection(Qt::RightToLeft);
        Dialog rtl = c.make(*this);
        // The mirrored place is counted from the other edge, so both dialogs need the same size
        // for the two places to be comparable.
        rtl.form->resize(ltr.form->size());
        rtl.form->show();
        QApplication::processEvents();
        EXPECT_EQ(rtl.form->layoutDirection(), c.mirrors ? Qt::RightToLeft : Qt::LeftToRight);
        // The expected place uses the actual width, in case the dialog did not take the requested
        // size exactly. The tolerance of 3 is smaller than the distance of more than 4 demanded
        // above, so a control that failed to move cannot pass as mirrored.
        const int expected = c.mirrors ? rtl.form->width() - left - w : left;
        EXPECT_NEAR(leftOf(rtl.probe, rtl.form.get()), expected, 3);
        // VD_KEEP_SHOTS names a folder for pictures of the mirrored dialogs.
        if (const QString shots = qEnvironmentVariable("VD_KEEP_SHOTS"); QFileInfo(shots).isDir())
            rtl.form->grab().save(QDir(shots).filePath(QStringLiteral("rtl-%1.png").arg(QLatin1String(c.className))));
        rtl.form->reject();
    }
}

TEST_F(DialogConventionsTest, CaptionsFollowAChangeOfTheTexts)
{
    TvdStringResources *res = GetResources();
    for (const Case &c : cases()) {
        // Nothing to look up for a dialog whose caption is not tied to a key in the table.
        if (c.titleKey == 0 && !c.titleName)
            continue;
        const QString key = c.titleName ? QString::fromLatin1(c.titleName) : QString::number(c.titleKey);
        SCOPED_TRACE(c.className);
        // The system memo editor is in the table twice, so the class name alone would not tell
        // which entry failed; the key does.
        SCOPED_TRACE(key.toStdString());
        Dialog d = c.make(*this);
        // The resources are shared by the process, so the original text is kept and put back at
        // the end of the round. The ASSERT comes before the first change and can leave the test
        // without leaving a translated text behind.
        const QString before = res->Get(key);
        // Only the start is compared, which leaves a dialog free to add something after the text.
        // The dialog has not been shown: the caption has to be right after make alone.
        ASSERT_TRUE(d.form->windowTitle().startsWith(before)) << d.form->windowTitle().toStdString();
        res->AddOrSet(key, QStringLiteral("Translated %1").arg(key));
        // Lets a change that is delivered through the event loop reach the dialog before the
        // caption is read.
        QApplication::processEvents();
        EXPECT_TRUE(d.form->windowTitle().startsWith(QStringLiteral("Translated %1").arg(key)))
            << d.form->windowTitle().toStdString();
        // The way back is checked as well, so a dialog that follows only the first change fails.
        res->AddOrSet(key, before);
        QApplication::processEvents();
        EXPECT_TRUE(d.form->windowTitle().startsWith(before));
    }
}

// The watch and breakpoint tool windows are no dialogs, yet follow the texts
// the same way: caption, hints, tabs, column titles and the watch values.
TEST_F(DialogConventionsTest, DebuggerWindowsFollowAChangeOfTheTexts)
{
    TvdStringResources *res = GetResources();
    TvdxWatchForm watches(designer);
    watches.AddWatch(QStringLiteral("y"));
    // A disabled watch shows a text from the resources (key 6589) in place of a value, which gives
    // the list something to translate. The flag is set directly on the entry, so UpdateWatches has
    // to follow for the row to show it.
    watches.Watches()[0].enabled = false;
    watches.UpdateWatches();
    TvdxBreakPointsForm breaks(designer);
    using Text = std::function<QString()>;
    // Each entry pairs a key with a way to read the text that should show it. The reader fetches
    // the item anew every time, so it holds no stale pointer if a window rebuilds its rows or
    // headers on a change. For the watch row, mid(3) drops what precedes the value; with another
    // expression than the one-letter y the offset would have to change.
    const struct {
        const char *key;
        Text text;
    } shown[] = {
        {"2481", [&] { return watches.windowTitle(); }},
        {"5901", [&] { return watches.AddB->toolTip(); }},
        {"5903", [&] { return watches.EditB->toolTip(); }},
        {"qpName", [&] { return watches.WatchLB->horizontalHeaderItem(0)->text(); }},
        {"3002", [&] { return watches.WatchLB->horizontalHeaderItem(1)->text(); }},
        {"6592", [&] { return watches.ListTB->tabText(1); }},
        {"6589", [&] { return watches.WatchLBCB->item(0)->text().mid(3); }},
        {"2482", [&] { return breaks.windowTitle(); }},
        {"5902", [&] { return breaks.DeleteB->toolTip(); }},
        {"6586", [&] { return breaks.BreakPGR->horizontalHeaderItem(0)->text(); }},
        {"4601", [&] { return breaks.BreakPGR->horizontalHeaderItem(2)->text(); }},
    };
    for (const auto &c : shown) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.key);
        const QString before = res->Get(key);
        // An empty text would compare equal to a control that has none and prove nothing.
        ASSERT_FALSE(before.isEmpty());
        EXPECT_EQ(c.text(), before);
        res->AddOrSet(key, QStringLiteral("Translated %1").arg(key));
        QApplication::processEvents();
        EXPECT_EQ(c.text(), QStringLiteral("Translated %1").arg(key));
        res->AddOrSet(key, before);
        QApplication::processEvents();
        EXPECT_EQ(c.text(), before);
    }
}

TEST_F(DialogConventionsTest, LinesAndVariablesReopenWhereTheyWereLeft)
{
    // Odd coordinates that a default placement is unlikely to hit.
    const QPoint place(123, 77);
    {
        // The inner blocks matter: the first dialog is closed and destroyed before the second one
        // is made, so what the second shows can only come from what was saved.
        TvdxStringsEditorForm lines(designer);
        lines.show();
        lines.move(place);
        lines.resize(400, 300);
        // This dialog is left with accept and the variables editor below with reject; the place
        // has to be kept either way.
        lines.accept();
    }
    {
        TvdxStringsEditorForm lines(designer);
        lines.show();
        EXPECT_EQ(lines.pos(), place);
        EXPECT_EQ(lines.size(), QSize(400, 300));
        lines.reject();
    }
    std::unique_ptr<TCustomIniFile> ini = report.GetIniFile();
    // The section is Form5. followed by the class name. The default of -1 tells a missing entry
    // from a saved one.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Form5.TvdxStringsEditorForm"), QStringLiteral("Left"), -1), 123);

    // The variables editor adds the expression's height and the data tree's width.
    int memoHeight = 0, panelWidth = 0;
    {
        TvdxVarEditorForm vars(designer);
        vars.show();
        // At (133, 87), ten away from the lines editor in both directions, so a place taken from
        // the other dialog's section would show.
        vars.move(place + QPoint(10, 10));
        QList<int> rows = vars.Splitter1->sizes(), columns = vars.Splitter2->sizes();
        // Moves the divider while keeping the total: rows of 300 and 100 become 260 and 140. The
        // columns are treated the same way with 250 for the last one.
        vars.Splitter1->setSizes({rows[0] + rows[1] - 140, 140});
        vars.Splitter2->setSizes({columns[0] + columns[1] - 250, 250});
        QApplication::processEvents();
        // Read back rather than taken as 140 and 250, since a splitter may adjust what it is asked
        // for and a pane can be larger than the control inside it.
        memoHeight = vars.ExprMemo->height();
        panelWidth = vars.Panel->width();
        vars.reject();
    }
    // Fetched again, because the object from above was opened before the variables editor saved
    // anything.
    ini = report.GetIniFile();
    // Despite their names, Split1Pos and Split2Pos hold the height of the expression and the width
    // of the panel, not the offsets of the dividers.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Form5.TvdxVarEditorForm"), QStringLiteral("Split1Pos"), -1), memoHeight);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Form5.TvdxVarEditorForm"), QStringLiteral("Split2Pos"), -1), panelWidth);
    {
        TvdxVarEditorForm vars(designer);
        vars.show();
        // The sizes inside the splitters are final only once the pending layout events have run.
        QApplication::processEvents();
        EXPECT_EQ(vars.pos(), place + QPoint(10, 10));
        EXPECT_EQ(vars.ExprMemo->height(), memoHeight);
        EXPECT_EQ(vars.Panel->width(), panelWidth);
        vars.reject();
    }
}

// The page dialog keeps nothing; the report data dialog keeps its size for
// the life of the process only.
TEST_F(DialogConventionsTest, DialogsWithoutPlacementWriteNothing)
{
    {
        TvdxPageEditorForm pageForm(designer, printers.get());
        pageForm.show();
        // Moved and accepted, the case in which a dialog that keeps its place would write it.
        pageForm.move(40, 40);
        pageForm.accept();
    }
    {
        TvdxReportDataForm data(&report, false, designer);
        data.show();
        data.resize(410, 470);
        data.reject();
    }
    // Not shown before the check: the size is already restored during construction. As the ini
    // file has no section for this class, it can only come from memory.
    TvdxReportDataForm again(&report, false, designer);
    EXPECT_EQ(again.size(), QSize(410, 470));
    std::unique_ptr<TCustomIniFile> ini = report.GetIniFile();
    // Same section naming as in the placement test above, where the entries are found; here the
    // whole section has to be absent.
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Form5.TvdxPageEditorForm")));
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Form5.TvdxReportDataForm")));
}

} // namespace
