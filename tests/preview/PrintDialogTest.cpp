// The print, page-settings and password dialogs, driven offscreen over the
// print system held in memory.
#include "PrintFixture.h"

#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "preview/vdxPageSettingsForm.h"
#include "preview/vdxPasswordForm.h"
#include "preview/vdxPrintDialog.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include "report/vdxClass_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace vdtest;

namespace {

// Types text key by key, as a user would.
void typeInto(QWidget *w, const QString &text)
{
    // The events go straight to the widget and are handled before the next one is sent, so the box
    // holds the result when this returns. Unlike setText this passes through the box's key
    // handling, which is what the filter tests need. The key code is 0 and the character travels
    // as the event's text.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// The fixture of the print dialog tests. They drive the dialog without showing it: open() loads
// the controls from the report's options, the test changes controls, and FormHide with a result
// writes them back and returns the result that finally counts. That can differ from the one passed
// in, for instance when the file dialog is cancelled.
struct PrintDialog : PrintFixture {
    PrintDialog() : printers(makePrinters()) {}
    // The report is handed over before FormShow, since FormShow fills the controls from it. The
    // caller owns the dialog.
    std::unique_ptr<TvdxPrintDialog> open()
    {
        auto dlg = std::make_unique<TvdxPrintDialog>(nullptr, printers.get());
        dlg->AReport = &report;
        dlg->FormShow();
        return dlg;
    }
    // Dialogs get a plain pointer to this set, so a test that replaces it must have let go of its
    // dialog first.
    std::unique_ptr<TvdxPrinters> printers;
};

TEST_F(PrintDialog, CopiesAreClampedAndEmptyMeansOne)
{
    // The stored number stays within 1 to 1000: 9999 comes down to 1000, while 0 and an empty box
    // both become 1.
    struct Case {
        QString typed;
        int copies;
    } cases[] = {{"3", 3}, {"1000", 1000}, {"", 1}, {"0", 1}, {"9999", 1000}};
    for (const Case &c : cases) {
        auto dlg = open();
        // FormShow has already put a number into the box, and typed keys would be added to it.
        dlg->CopiesE->clear();
        typeInto(dlg->CopiesE, c.typed);
        EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
        EXPECT_EQ(report.PrintOptions()->Copies(), c.copies) << c.typed.toStdString();
    }
    // Letters never reach the copies box.
    auto dlg = open();
    dlg->CopiesE->clear();
    // The middle key is dropped and the others stay, so "1x2" leaves "12".
    typeInto(dlg->CopiesE, "1x2");
    EXPECT_EQ(dlg->CopiesE->text(), "12");
}

TEST_F(PrintDialog, PageBoxTakesOnlyDigitsCommasAndDashes)
{
    auto dlg = open();
    // The filter judges single characters, not the list they form. The letters, the blank and the
    // semicolon drop out, and the digits around them close up: "5;x12" turns into "512".
    typeInto(dlg->PageNumbersE, "1a,3 b-5;x12");
    EXPECT_EQ(dlg->PageNumbersE->text(), "1,3-512");
    // Nobody clicked this button: typing into the box is enough to choose printing by page
    // numbers.
    EXPECT_TRUE(dlg->PageNumbersRB->isChecked());
    EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
    EXPECT_EQ(report.PrintOptions()->PageNumbers(), "1,3-512");
}

TEST_F(PrintDialog, OptionsRoundTrip)
{
    TvdxPrintOptions *o = report.PrintOptions();
    o->SetCopies(4);
    o->SetCollate(false);
    o->SetPageNumbers("2-3");
    o->SetPrintPages(TvdxPrintOptions::ppOdd);
    o->SetReverse(true);
    o->SetPrintMode(TvdxPrintOptions::pmScale);
    o->SetPrintOnSheet(1); // Letter
    // The dialog reads the options here. What happens to them afterwards does not change its
    // controls.
    auto dlg = open();
    EXPECT_EQ(dlg->CopiesE->text(), "4");
    EXPECT_FALSE(dlg->CollateCB->isChecked());
    EXPECT_TRUE(dlg->PageNumbersRB->isChecked());
    EXPECT_EQ(dlg->PrintPagesCB->currentIndex(), 1);
    EXPECT_EQ(dlg->OrderCB->currentIndex(), 1);
    EXPECT_EQ(dlg->PagPageSizeCB->currentText(), "na_letter_8.5x11in");
    // Wipes the options while the dialog is open, so the values checked after FormHide can have
    // come from the controls alone.
    o->Clear();
    EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
    EXPECT_EQ(o->Copies(), 4);
    EXPECT_FALSE(o->Collate());
    EXPECT_EQ(o->PageNumbers(), "2-3");
    EXPECT_EQ(o->PrintPages(), TvdxPrintOptions::ppOdd);
    EXPECT_TRUE(o->Reverse());
    EXPECT_EQ(o->PrintMode(), TvdxPrintOptions::pmScale);
    EXPECT_EQ(o->PrintOnSheet(), 1);
}

// No preview is attached to this report, so there is no current page to ask for and the dialog
// writes page 1.
TEST_F(PrintDialog, CurrentPageWithoutPreviewIsOne)
{
    auto dlg = open();
    dlg->CurPageRB->setChecked(true);
    EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
    EXPECT_EQ(report.PrintOptions()->PageNumbers(), "1");
}

// The file holds a PDF: the user's name stays, ".pdf" only for a bare name.
TEST_F(PrintDialog, PrintToFileKeepsTheChosenName)
{
    // A name that ends in a bare dot counts as having no extension and gets ".pdf" without a
    // second dot. A dot in a folder's name does not count as an extension of the file.
    const struct {
        QString chosen, stored;
    } cases[] = {{"/tmp/out/report.txt", "/tmp/out/report.txt"},
                 {"/tmp/out/report.prn", "/tmp/out/report.prn"},
                 {"/tmp/out/report", "/tmp/out/report.pdf"},
                 {"/tmp/out/report.", "/tmp/out/report.pdf"},
                 {"/tmp/my.folder/report", "/tmp/my.folder/report.pdf"}};
    for (const auto &c : cases) {
        auto dlg = open();
        dlg->FileCB->setChecked(true);
        // The file dialog opens inside FormHide, so its answer has to be queued before that call.
        ui.QueueText(c.chosen);
        EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
        EXPECT_EQ(printers->Printer()->FileName(), c.stored) << c.chosen.toStdString();
    }
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().last().kind, "SaveFileName");
    EXPECT_EQ(ui.Prompts().last().caption, "Print to file");
}

// The file dialog of a print to file offers PDF first, so a bare name is a
// PDF name; a file already there is replaced only after Yes, and No cancels
// the print.
TEST_F(PrintDialog, PrintToFileAsksBeforeReplacingAFile)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("labels.pdf"));
    // The file has to exist under the completed name, with ".pdf", because the question is asked
    // about that name.
    ASSERT_TRUE(vdtest::writeFile(out, "old"));
    // No comes first, while the printer has no file name yet, so the empty name expected after it
    // shows that nothing was stored.
    for (const int answer : {IDNO, IDYES}) {
        auto dlg = open();
        dlg->FileCB->setChecked(true);
        // Forgets the prompts of the round before, so index 0 is this round's file dialog and
        // index 1 the question.
        ui.ClearPrompts();
        // The user gives "labels" without an extension. The question must then speak of
        // "labels.pdf", which shows that the name is completed before the check for an existing
        // file.
        ui.QueueText(tmp.filePath(QStringLiteral("labels")));
        ui.QueueAnswer(answer);
        const int result = dlg->FormHide(mrOk);
        // Stops before the prompts are read by index when the question was not asked.
        ASSERT_GE(ui.Prompts().size(), 2) << ui.Prompts().value(0).text.toStdString();
        EXPECT_TRUE(ui.Prompts()[0].text.contains(QStringLiteral("|PDF (*.pdf)|*.pdf|Printer file (*.prn)|*.prn")))
            << ui.Prompts()[0].text.toStdString();
        EXPECT_EQ(ui.Prompts()[1].kind, QStringLiteral("MessageBox"));
        EXPECT_EQ(ui.Prompts()[1].text, QStringLiteral("labels.pdf already exists.\nDo you want to replace it?"));
        EXPECT_EQ(result, answer == IDYES ? mrOk : mrCancel);
        EXPECT_EQ(printers->Printer()->FileName(), answer == IDYES ? out : QString());
    }
}

// Cancelling the dialog brings back the printer current before; cancelling
// only the file dialog cancels the print but keeps the printer just chosen.
TEST_F(PrintDialog, CancelRestoresThePrinterAFileDialogCancelKeepsIt)
{
    const int office = printers->IndexOf("Office"), labels = printers->IndexOf("Labels");
    ASSERT_EQ(printers->PrinterIndex(), office);
    for (bool viaFileDialog : {false, true}) {
        // Both rounds start from the same printer, whatever the round before left selected.
        printers->SetPrinterIndex(office);
        auto dlg = open();
        dlg->PrintersCB->setCurrentIndex(labels);
        // Setting an index from code does not send Qt's activated signal as a user's choice would,
        // so the test calls the handler itself.
        dlg->PrintersCBClick();
        EXPECT_EQ(printers->PrinterIndex(), labels);
        // The options now say 7 and the box says 2. If either way of cancelling wrote the options,
        // 7 would be gone.
        report.PrintOptions()->SetCopies(7);
        dlg->CopiesE->setText("2");
        int result;
        if (viaFileDialog) {
            dlg->FileCB->setChecked(true);
            // An empty text stands for a file dialog that was cancelled.
            ui.QueueText(QString());
            result = dlg->FormHide(mrOk);
        } else {
            result = dlg->FormHide(mrCancel);
        }
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(printers->PrinterIndex(), viaFileDialog ? labels : office) << viaFileDialog;
        // No options are written either way.
        EXPECT_EQ(report.PrintOptions()->Copies(), 7) << viaFileDialog;
    }
}

// In the default mode the list is disabled and shows the default entry. Scaling enables it and
// picks A4, and going back to the default mode returns to the first entry.
TEST_F(PrintDialog, SheetListFollowsThePrintMode)
{
    auto dlg = open();
    EXPECT_FALSE(dlg->PagPageSizeCB->isEnabled());
    EXPECT_EQ(dlg->PagPageSizeCB->currentText(), GetResStrByName("pgDefault"));
    dlg->PrintModeCB->setCurrentIndex(TvdxPrintOptions::pmScale);
    dlg->PrintModeCBClick();
    EXPECT_TRUE(dlg->PagPageSizeCB->isEnabled());
    EXPECT_EQ(dlg->PagPageSizeCB->currentText(), "iso_a4_210x297mm");
    dlg->PrintModeCB->setCurrentIndex(TvdxPrintOptions::pmDefault);
    dlg->PrintModeCBClick();
    EXPECT_EQ(dlg->PagPageSizeCB->currentIndex(), 0);

    // A printer without A4 selects nothing.
    dlg->PrintersCB->setCurrentIndex(printers->IndexOf("Labels"));
    dlg->PrintersCBClick();
    dlg->PrintModeCB->setCurrentIndex(TvdxPrintOptions::pmSplit);
    dlg->PrintModeCBClick();
    // The Labels printer offers no A4 sheet, so nothing is selected, which Qt reports as index -1.
    EXPECT_EQ(dlg->PagPageSizeCB->currentIndex(), -1);
    EXPECT_EQ(dlg->FormHide(mrOk), mrOk);
    // With no sheet selected the options receive 256, the number that the page settings tests
    // below use for a custom paper.
    EXPECT_EQ(report.PrintOptions()->PrintOnSheet(), 256);
}

TEST_F(PrintDialog, SheetIndexRule)
{
    auto dlg = open();
    // Office lists the custom size, A4 (9) and Letter (1).
    EXPECT_EQ(dlg->SheetIndexOf(9), 1);
    EXPECT_EQ(dlg->SheetIndexOf(1), 2);
    // 256 does not lead to the custom entry at index 0 but to A4 at index 1.
    EXPECT_EQ(dlg->SheetIndexOf(256), 1);
    // A number that this printer does not list ends at the first entry.
    EXPECT_EQ(dlg->SheetIndexOf(70), 0);
}

// What the user sets in the printer's properties is carried into the dialog's duplex list. The
// third case picks the short edge, which is already the queue's own default, and the list then
// keeps what it had.
TEST_F(PrintDialog, PropertiesDuplexMapsToTheList)
{
    // The queue prints on the short edge unless told otherwise.
    backend.queues["Office"].defaults.sides = QStringLiteral("two-sided-short-edge");
    struct Case {
        int sidesIndex; // 0 one-sided, 1 long edge, 2 short edge
        int expected;   // -1: the list keeps its selection
    } cases[] = {{0, TvdxPrintOptions::dmSimplex}, {1, TvdxPrintOptions::dmVertical}, {2, -1}};
    for (const Case &c : cases) {
        // New printers for each case, so the sides chosen in one round do not carry over. The
        // dialog of the round before is already gone, as it lives inside the loop's body.
        printers = makePrinters();
        auto dlg = open();
        // A known starting selection, which is why an expected -1 is turned into 0 below.
        dlg->DuplexCB->setCurrentIndex(0);
        ui.OnShowModal = [&](QDialog &d) {
            // The cast to a reference throws if another dialog than the properties window is
            // shown, so the test cannot pass on the wrong one.
            dynamic_cast<TvdxPrinterPropertiesDialog &>(d).SidesBox()->setCurrentIndex(c.sidesIndex);
            return int(mrOk);
        };
        dlg->PropButtonClick();
        const int expected = c.expected < 0 ? 0 : c.expected;
        EXPECT_EQ(dlg->DuplexCB->currentIndex(), expected) << c.sidesIndex;
        EXPECT_EQ(int(dlg->ADuplexMode), expected) << c.sidesIndex;
    }
}

TEST_F(PrintDialog, LoopUsesTheChoicesOnceAndForgetsThem)
{
    addPages(3);
    report.PrintOptions()->SetShowDialog(true);
    // Stands in for the user: it runs when the print loop shows its dialog, changes the controls
    // and closes it with OK.
    ui.OnShowModal = [](QDialog &d) {
        auto &dlg = dynamic_cast<TvdxPrintDialog &>(d);
        dlg.PageNumbersRB->setChecked(true);
        dlg.PageNumbersE->setText("2");
        dlg.DuplexCB->setCurrentIndex(TvdxPrintOptions::dmHorizontal);
        return int(mrOk);
    };
    TvdxPrintLoop loop(&store(), printers.get());
    ASSERT_TRUE(loop.Print());
    // The user asked for page 2 and the record names it "page 1", as it counts from 0. The other
    // two pages must not appear.
    EXPECT_EQ(only("page "), QStringList{"page 1"});
    EXPECT_EQ(backend.submitted.last().options.value("sides"), "two-sided-short-edge");
    // The choices held for that one print. The page list is empty again and the duplex mode is
    // back at none, so a later print does not inherit them.
    EXPECT_TRUE(report.PrintOptions()->PageNumbers().isEmpty());
    EXPECT_EQ(report.PrintOptions()->Duplex(), TvdxPrintOptions::dmNone);

    // A print to the file chosen in the dialog; the next print without the
    // dialog goes to the printer again.
    QTemporaryDir dir;
    const QString out = dir.filePath("chosen");
    ui.OnShowModal = [](QDialog &d) {
        dynamic_cast<TvdxPrintDialog &>(d).FileCB->setChecked(true);
        return int(mrOk);
    };
    ui.QueueText(out);
    // Forgets the first print's job, so an empty list below means that the print to a file sent
    // nothing to the printer.
    backend.submitted.clear();
    ASSERT_TRUE(TvdxPrintLoop(&store(), printers.get()).Print());
    EXPECT_TRUE(QFile::exists(out + ".pdf"));
    EXPECT_TRUE(backend.submitted.isEmpty());
    // The file name is cleared after the print. Left in place, it would be found again by the next
    // print, which runs without a dialog.
    EXPECT_TRUE(printers->Printer()->FileName().isEmpty());
    report.PrintOptions()->SetShowDialog(false);
    ASSERT_TRUE(TvdxPrintLoop(&store(), printers.get()).Print());
    EXPECT_EQ(backend.submitted.size(), 1);
}

// ---- page settings ---------------------------------------------------------

struct PageSettings : PrintDialog {
    // Writes a small settings file with the designer's units and points the report at it. Call it
    // before open(), so that the form finds the units when it is filled.
    void setUnits(int units)
    {
        const QString ini = dir.filePath("settings.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Form5.TvdxDesignerForm]\nUnits=%1\n").arg(units).toUtf8());
        // Closing flushes the text to disk before anything reads the file by its name.
        f.close();
        report.SetIniFile(ini);
    }
    // Hides the base fixture's open() and returns the page settings form instead. The report and
    // the page are set before FormShow, which fills the boxes from them.
    std::unique_ptr<TvdxPageSettingsForm> open()
    {
        auto f = std::make_unique<TvdxPageSettingsForm>(nullptr, printers.get());
        f->SetReport(&report);
        f->SetPage(page);
        f->FormShow();
        return f;
    }
    QTemporaryDir dir;
};

TEST_F(PageSettings, UnitsFromTheDesignerPreferences)
{
    page->SetPaperSize(9);
    struct Case {
        int units;
        QString width, height, unit;
    } cases[] = {{1, "8.27", "11.69", "in"}, {2, "21", "29.70", "cm"}, {3, "21", "29.70", "cm"}, {0, "21", "29.70", "cm"}};
    for (const Case &c : cases) {
        setUnits(c.units);
        auto f = open();
        EXPECT_EQ(f->WidthE->text(), c.width) << c.units;
        EXPECT_EQ(f->HeightE->text(), c.height) << c.units;
        EXPECT_EQ(f->UnitL1->text(), c.unit) << c.units;
        EXPECT_EQ(f->SizeCB->currentText(), "iso_a4_210x297mm");
    }
}

TEST_F(PageSettings, TurningACustomPageExchangesItsSides)
{
    // The page keeps millimetres and the form shows centimetres here, so 100 by 50 appears as 10
    // by 5.
    page->SetPaperSize(256);
    page->SetPaperWidth(100);
    page->SetPaperHeight(50);
    auto f = open();
    EXPECT_EQ(f->SizeCB->currentText(), GetResStrByName("prCustom"));
    EXPECT_EQ(f->WidthE->text(), "10");
    EXPECT_EQ(f->HeightE->text(), "5");
    // Turning the page exchanges the texts in the two boxes at once, before anything is written to
    // the page.
    f->LandscapeRB->setChecked(true);
    EXPECT_EQ(f->WidthE->text(), "5");
    EXPECT_EQ(f->HeightE->text(), "10");

    // Cancel leaves the page as it was, OK writes it.
    EXPECT_EQ(f->FormHide(mrCancel), mrCancel);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 100);
    EXPECT_EQ(page->Orientation(), TvdxReportPage::poPortrait);
    // The same form is closed a second time, now with OK. The exchanged 5 by 10 cm reach the page
    // as 50 by 100 mm, along with the new orientation.
    EXPECT_EQ(f->FormHide(mrOk), mrOk);
    EXPECT_EQ(page->Orientation(), TvdxReportPage::poLandscape);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 50);
    EXPECT_DOUBLE_EQ(double(page->PaperHeight()), 100);
    // The settings were for this page alone. The next test shows the other choice, where applying
    // them to all pages asks for a rebuild.
    EXPECT_FALSE(f->NeedRebuild());
}

TEST_F(PageSettings, TypingASizeChoosesTheCustomPaper)
{
    page->SetPaperSize(9);
    auto f = open();
    ASSERT_EQ(f->SizeCB->currentText(), "iso_a4_210x297mm");
    f->WidthE->setFocus();
    // A4's width is in the box and would stand before the typed digits.
    f->WidthE->clear();
    typeInto(f->WidthE, "1x5");
    EXPECT_EQ(f->WidthE->text(), "15"); // the key filter drops the letter
    EXPECT_EQ(f->SizeCB->currentText(), GetResStrByName("prCustom"));
    f->ApplyToAllRB->setChecked(true);
    EXPECT_TRUE(f->NeedRebuild());
}

// Every box is checked before the page changes.
TEST_F(PageSettings, BadBoxLeavesThePageUntouched)
{
    page->SetPaperSize(256);
    page->SetPaperWidth(100);
    page->SetPaperHeight(50);
    page->SetLeftMargin(5);
    auto f = open();
    // A valid width and a new orientation are entered beside one bad margin, so a form that wrote
    // box by box would leave traces on the page.
    f->WidthE->setText("12");
    f->LandscapeRB->setChecked(true);
    f->MarginBottomE->setText("1.2.3");
    // OK turns into a cancel when a box cannot be read, and the message names the text that was
    // refused.
    EXPECT_EQ(f->FormHide(mrOk), mrCancel);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 100);
    EXPECT_DOUBLE_EQ(double(page->LeftMargin()), 5);
    EXPECT_EQ(page->Orientation(), TvdxReportPage::poPortrait);
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_TRUE(ui.Prompts().last().text.contains("1.2.3"));

    // Empty margins count as 0, an empty size keeps the page's.
    f->MarginBottomE->clear();
    f->MarginLeftE->clear();
    // The earlier 12 is gone with this. An empty width must leave the page at 100 mm rather than
    // set it to 0, unlike the margins.
    f->WidthE->clear();
    f->LandscapeRB->setChecked(false);
    f->PortraitRB->setChecked(true);
    EXPECT_EQ(f->FormHide(mrOk), mrOk);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 100);
    EXPECT_DOUBLE_EQ(double(page->LeftMargin()), 0);
}

// The copies box shows the collated or the uncollated picture as the check
// box says, on the form's colour, and scaled copies away from 96 PPI.
TEST_F(PrintDialog, CollationPictureFollowsTheCheckBox)
{
    const QImage collated = TvdxPrintDialog::CollatePicture(true);
    const QImage uncollated = TvdxPrintDialog::CollatePicture(false);
    ASSERT_FALSE(collated.isNull());
    EXPECT_NE(collated, uncollated);
    // Two sets of three sheets against three pairs: the pairs need more room.
    EXPECT_GT(uncollated.width(), collated.width());
    // Transparent around the sheets, opaque on them.
    EXPECT_EQ(qAlpha(collated.pixel(collated.width() - 1, 0)), 0);
    EXPECT_EQ(qAlpha(collated.pixel(1, 1)), 255);

    auto dlg = open();
    auto shown = [&] { return dlg->CopiesPB->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Builds what the box should look like: the picture at its top left corner over the window's
    // colour. It asks for the box's size at the time of the call, so it still fits after the box
    // has grown.
    auto onForm = [&](const QImage &picture) {
        QImage e(dlg->CopiesPB->size(), QImage::Format_RGB32);
        e.fill(dlg->palette().color(QPalette::Window));
        QPainter p(&e);
        p.drawImage(0, 0, picture);
        return e;
    };
    dlg->CollateCB->setChecked(true);
    EXPECT_EQ(shown(), onForm(collated));
    // click() toggles the box as the mouse would, so the picture has to follow without a further
    // call.
    dlg->CollateCB->click();
    EXPECT_FALSE(dlg->CollateCB->isChecked());
    EXPECT_EQ(shown(), onForm(uncollated));

    // The options' collation is what the box shows at first.
    report.PrintOptions()->SetCollate(false);
    // A second dialog, opened after the options changed, shows the picture that belongs to them
    // without a click.
    auto loaded = open();
    EXPECT_EQ(loaded->ShownCollatePicture(), uncollated);

    // 192 is twice 96, so the picture and the box that holds it double in both directions. The
    // dialog still shows the uncollated picture chosen by the click above.
    dlg->UpdateFormPPI(192);
    EXPECT_EQ(dlg->ShownCollatePicture().size(), uncollated.size() * 2);
    EXPECT_EQ(dlg->CopiesPB->width(), uncollated.width() * 2);
    EXPECT_EQ(shown(), onForm(dlg->ShownCollatePicture()));
    dlg->UpdateFormPPI(96);
    // Back at 96 the picture equals the original pixel by pixel, so it is not scaled down from the
    // enlarged one.
    EXPECT_EQ(dlg->ShownCollatePicture(), uncollated);
}

// ---- password ----------------------------------------------------------------

TEST(PasswordForm, ReturnsTheTypedTextOrCancel)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    // This form is there to check its fixed texts and the hidden echo. The queries below bring up
    // a form of their own.
    TvdxPasswordForm form;
    EXPECT_EQ(form.windowTitle(), "Password");
    EXPECT_EQ(form.PasswordL->text(), "Enter the password:");
    EXPECT_EQ(form.PasswordE->echoMode(), QLineEdit::Password);

    for (bool ok : {true, false}) {
        // The text is typed in both rounds, also before the cancel, so a cancel has something to
        // discard.
        ui.OnShowModal = [ok](QDialog &d) {
            auto &f = dynamic_cast<TvdxPasswordForm &>(d);
            typeInto(f.PasswordE, "s3cret");
            return ok ? int(mrOk) : int(mrCancel);
        };
        // A starting value that differs from the typed one shows whether the caller's string was
        // touched: OK replaces it, a cancel leaves it.
        QString password = "old";
        EXPECT_EQ(vdxPasswordQuery(password), ok);
        EXPECT_EQ(password, ok ? "s3cret" : "old");
    }
}

// The GUI provider's password query shows the library's password window (a
// real modal loop, on the offscreen platform).
TEST(PasswordForm, GuiProviderAsksThroughTheForm)
{
    // Says that it is not headless, so the query opens a real window and waits in its modal loop,
    // although the platform draws it offscreen.
    struct ShownOffscreen : QtUiProvider {
        bool Headless() const override { return false; }
    } ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReportOptions options;
    options.SetPassword("s3cret");
    for (bool ok : {true, false}) {
        QString title;
        // A limit for the wait below, so a window that does not turn up ends in a failed check
        // instead of an endless wait.
        const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
        // Acts on the window once its modal loop runs; never leaves one open.
        std::function<void()> act = [&] {
            // The timer may fire before the window is up, and the cast then gives null. In that
            // case it tries again every 10 ms until the deadline, after which it closes whatever
            // other dialog stands in the way.
            auto *form = qobject_cast<TvdxPasswordForm *>(QApplication::activeModalWidget());
            if (!form) {
                if (!deadline.hasExpired())
                    QTimer::singleShot(10, act);
                else if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    d->reject();
                return;
            }
            // Read while the window is open and compared after the query has returned.
            title = form->windowTitle();
            typeInto(form->PasswordE, "s3cret");
            (ok ? form->OkB : form->CancelB)->click();
        };
        // Scheduled before the query because that call blocks. The timer fires inside the modal
        // loop which the query starts.
        QTimer::singleShot(0, act);
        QString value = "old";
        EXPECT_EQ(vdUiProvider().PasswordQuery("Password", "Password:", value), ok);
        EXPECT_EQ(title, "Password");
        EXPECT_EQ(value, ok ? "s3cret" : "old");
    }

    // The report's password check asks the same way.
    QTimer::singleShot(0, [] {
        // Runs inside the modal loop that CheckPassword opens below, and types the password set in
        // the options at the top.
        if (auto *form = qobject_cast<TvdxPasswordForm *>(QApplication::activeModalWidget())) {
            typeInto(form->PasswordE, "s3cret");
            form->OkB->click();
        }
    });
    EXPECT_TRUE(options.CheckPassword());

    // A headless provider shows nothing and confirms nothing.
    QtUiProvider headless;
    // Takes the place of the provider above for the rest of the test. The two scopes end in
    // reverse order, so the providers are put back one after the other.
    TvdScopedUiProvider plain(&headless);
    QString value = "old";
    // Without a window there is nobody to confirm, so the query returns false at once and the
    // caller's string stays as it was.
    EXPECT_FALSE(vdUiProvider().PasswordQuery("Password", "Password:", value));
    EXPECT_EQ(value, "old");
}

} // namespace
