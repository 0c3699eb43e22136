// The PDF export's options dialog, offscreen: what a standard forces, greys
// and hides, the outline a report does not show, and the settings going back
// into the export on OK and staying put on Cancel.
#include "export/pdf/dialogs/vdxExportPDFDialog.h"
#include "export/pdf/signature/vdxPDFSignatureInfo.h"
#include "export/pdf/vdxExportPDF.h"
#include "common/TestSupport.h"
#include "crypto/CertFiles.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Holds what the tests of the PDF options dialog share and drives it in two ways. open() builds
// and shows a dialog without a modal run, for tests that look at its controls or call its load and
// store methods directly. Tests of OK and Cancel instead put a lambda into vdxExportDialogRunner()
// before calling ShowModal(); the lambda gets the dialog, works its controls, clicks a button and
// hands back ModalResult(), which ShowModal() is then expected to return. Settings go from the
// export into the controls and, on OK, back again, so most checks compare the export before and
// after.
class PdfDialog : public ::testing::Test {
protected:
    // The runner is shared by the whole process, and several tests store lambdas that capture
    // their locals by reference. Clearing it on both sides of a test keeps one from being called
    // after those locals are gone.
    void SetUp() override { vdxExportDialogRunner() = nullptr; }
    void TearDown() override { vdxExportDialogRunner() = nullptr; }

    // The dialog as the export shows it, loaded from f.
    static std::unique_ptr<TvdxPDFExportDialog> open(TvdxPDFExport &f)
    {
        // The export names its dialog class as a factory, called here without a parent. With no
        // parent widget to delete the dialog, the unique_ptr has to own it.
        std::unique_ptr<TvdxBaseExportDialog> base(f.ExportDialogClass()(nullptr));
        auto *d = dynamic_cast<TvdxPDFExportDialog *>(base.get());
        // With another dialog class the cast gives null; base still owns the object and deletes it
        // on return, and the caller's ASSERT_TRUE(d) ends the test.
        if (!d)
            return nullptr;
        // Ownership moves from base to the returned pointer. Without the release both would delete
        // the same dialog.
        base.release();
        // Loads the controls before the first show, so checks on visible and greyed controls see
        // the state that came from f.
        d->InitControlsFromFilter(&f);
        d->show();
        return std::unique_ptr<TvdxPDFExportDialog>(d);
    }

    // Clicks 4 pixels from the left edge at half height, not in the centre: a check box reacts on
    // its indicator and caption only, and a wide box with a short caption has empty space in its
    // middle.
    static void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }
};

TEST_F(PdfDialog, CaptionsTabsAndLists)
{
    TvdxPDFExport f(nullptr, true);
    auto d = open(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Export to PDF"));
    const QStringList tabs = {"Export", "Information", "Security", "Viewer", "Signature"};
    // The count is asserted first, so a missing or extra tab stops the test here and the loop
    // indexes both lists within range.
    ASSERT_EQ(d->PageControl1->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(d->PageControl1->tabText(i), tabs[i]);
    const QStringList standards = {"None", "PDF/A-1a", "PDF/A-1b", "PDF/A-2a", "PDF/A-2b", "PDF/A-3a", "PDF/A-3b"};
    // The order matters to other tests too: they reach a standard by its index or by a number of
    // key presses, with "None" at 0 and "PDF/A-3b" at 6.
    ASSERT_EQ(d->PDFStandardComboBox->count(), standards.size());
    for (int i = 0; i < standards.size(); ++i)
        EXPECT_EQ(d->PDFStandardComboBox->itemText(i), standards[i]);
    const QStringList versions = {"1.4", "1.5", "1.6", "1.7"};
    ASSERT_EQ(d->PDFVersionComboBox->count(), versions.size());
    for (int i = 0; i < versions.size(); ++i)
        EXPECT_EQ(d->PDFVersionComboBox->itemText(i), versions[i]);
    EXPECT_EQ(d->EmbeddedCB->text(), QStringLiteral("Embedded fonts"));
    EXPECT_EQ(d->TransparentCB->text(), QStringLiteral("Transparency"));
    EXPECT_EQ(d->SecGB->title(), QStringLiteral("Authentification"));
    EXPECT_EQ(d->AnnotCB->text(), QStringLiteral("Add or modify text annotations"));
    EXPECT_EQ(d->PrintScalingCB->text(), QStringLiteral("Print scaling"));
    EXPECT_FALSE(d->FSubsetED->toolTip().isEmpty());
    // Nothing of the export tab overlaps the common controls below it.
    EXPECT_LE(d->GroupQuality->geometry().bottom(), d->GroupBox1->geometry().top());
    EXPECT_LE(d->PageControl1->geometry().bottom(), d->OkB->geometry().top());
    // Every tab in sight without scrolling, and the signature tab's controls inside it.
    EXPECT_LE(d->PageControl1->tabBar()->sizeHint().width(), d->PageControl1->width());
    EXPECT_LE(d->CancelB->geometry().right(), d->width());
    EXPECT_LT(d->CertificateFileE->geometry().right(), d->CertificateFileB->geometry().left());
    EXPECT_LE(d->AutoFillButton->geometry().right(), d->PageControl1->width() - 4);
}

TEST_F(PdfDialog, PdfA2bForcesTheVersionHidesSecurityAndGreysFonts)
{
    TvdxPDFExport f(nullptr, true);
    f.SetPDFStandard(TPDFStandard::psPDFA_2b);
    // Turned on beforehand, so that the greyed box below comes from the standard and not from an
    // option that is off.
    f.SetInteractiveForms(true);
    auto d = open(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->PDFStandardComboBox->currentText(), QStringLiteral("PDF/A-2b"));
    EXPECT_EQ(d->PDFVersionComboBox->currentText(), QStringLiteral("1.7"));
    EXPECT_FALSE(d->PDFVersionComboBox->isEnabled());
    // isVisible() is false for anything on a tab that is not in front. The security page is made
    // current first, or the two checks below would pass even with the groups still showing.
    d->PageControl1->setCurrentWidget(d->SecurityPage);
    EXPECT_FALSE(d->SecGB->isVisible());
    EXPECT_FALSE(d->PermGB->isVisible());
    EXPECT_TRUE(d->EmbeddedCB->isChecked());
    EXPECT_FALSE(d->EmbeddedCB->isEnabled());
    EXPECT_FALSE(d->IFormsCB->isEnabled());
    // PDF/A-2b leaves transparency open to choice, unlike PDF/A-1a in the next test, so the two
    // levels must not be handled alike.
    EXPECT_TRUE(d->TransparentCB->isEnabled());
}

TEST_F(PdfDialog, ChoosingPdfA1aSetsTheVersionAndTurnsTransparencyOff)
{
    TvdxPDFExport f(nullptr, true);
    // Transparency on and version 1.5 are both values PDF/A-1a does not keep, so the change to off
    // and 1.4 can be seen after the key press.
    f.SetTransparency(true);
    f.SetPDFVersion(TPDFVersion::pv15);
    auto d = open(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->PDFVersionComboBox->currentText(), QStringLiteral("1.5"));
    EXPECT_TRUE(d->TransparentCB->isChecked());
    // isVisibleTo() asks whether the group would show if its page did, so it works here while
    // another tab is in front.
    EXPECT_TRUE(d->SecGB->isVisibleTo(d->SecurityPage));
    // One step down the closed list: "None" to "PDF/A-1a".
    d->PDFStandardComboBox->setFocus();
    // A key press on the closed list takes the user's path: it also emits activated(), which
    // setCurrentIndex() does not.
    QTest::keyClick(d->PDFStandardComboBox, Qt::Key_Down);
    // Asserted because every check after it rests on the key having moved the list by exactly one
    // entry.
    ASSERT_EQ(d->PDFStandardComboBox->currentText(), QStringLiteral("PDF/A-1a"));
    EXPECT_EQ(d->PDFVersionComboBox->currentText(), QStringLiteral("1.4"));
    EXPECT_FALSE(d->TransparentCB->isChecked());
    EXPECT_FALSE(d->TransparentCB->isEnabled());
    EXPECT_FALSE(d->SecGB->isVisibleTo(d->SecurityPage));
    // Back to "None": the version may be chosen again, the box stays as it was left.
    QTest::keyClick(d->PDFStandardComboBox, Qt::Key_Up);
    EXPECT_TRUE(d->PDFVersionComboBox->isEnabled());
    EXPECT_TRUE(d->TransparentCB->isEnabled());
    EXPECT_TRUE(d->EmbeddedCB->isEnabled());
    EXPECT_TRUE(d->SecGB->isVisibleTo(d->SecurityPage));
}

TEST_F(PdfDialog, ReportWithoutAVisibleOutlineGreysOutline)
{
    for (const bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "outline shown" : "outline hidden");
        // Declared before the export, so it is destroyed after it; the export holds a pointer to
        // the report.
        TvdxReport report;
        report.PreviewOptions()->SetOutlineVisible(visible);
        TvdxPDFExport f(nullptr, true);
        f.SetReport(&report);
        // The export is given the opposite of what the dialog should show. With the outline hidden
        // it starts as true and the box must be clear and greyed; with it shown it starts as false
        // and the box must be checked. The box therefore has to follow the report, not the
        // export's earlier value.
        f.SetOutline(!visible);
        vdxExportDialogRunner() = [&](TvdxBaseExportDialog *base) {
            auto *d = static_cast<TvdxPDFExportDialog *>(base);
            EXPECT_EQ(d->OutlineCB->isChecked(), visible);
            EXPECT_EQ(d->OutlineCB->isEnabled(), visible);
            click(d->OkB);
            return d->ModalResult();
        };
        EXPECT_EQ(f.ShowModal(), int(mrOk));
        // OK writes the box back, so the export ends with the report's value: true becomes false
        // for a hidden outline, false becomes true for a shown one.
        EXPECT_EQ(f.Outline(), visible);
    }
}

TEST_F(PdfDialog, OkStoresEveryTabAndTheStandardBeforeTheFonts)
{
    TvdxPDFExport f(nullptr, true);
    f.SetEmbeddedFonts(false);
    f.SetQuality(90);
    f.SetTitle(QStringLiteral("Before"));
    vdxExportDialogRunner() = [](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        // These first checks prove that the values set above were loaded, so that a later match
        // cannot come from the dialog's defaults.
        EXPECT_EQ(d->QualityEdit->text(), QStringLiteral("90"));
        EXPECT_EQ(d->TitleE->text(), QStringLiteral("Before"));
        EXPECT_FALSE(d->EmbeddedCB->isChecked());
        d->PageControl1->setCurrentWidget(d->InfoPage);
        d->TitleE->clear();
        QTest::keyClicks(d->TitleE, QStringLiteral("Invoice 7"));
        d->AuthorE->setText(QStringLiteral("Jane Roe"));
        d->ProducerE->setText(QStringLiteral("Billing"));
        d->PageControl1->setCurrentWidget(d->ExportPage);
        d->QualityEdit->setText(QStringLiteral("75"));
        // A click toggles the box whatever its state, so the expected result is the negation of
        // the value read before ShowModal().
        click(d->CompressedCB);
        d->PageControl1->setCurrentWidget(d->SecurityPage);
        d->OwnPassE->setText(QStringLiteral("owner"));
        // This is the one permission box clicked. The flags expected below hold printing,
        // modifying and annotating but not copying, so the click takes copying out and the other
        // three come back as loaded.
        click(d->CopyCB);
        d->PageControl1->setCurrentWidget(d->ViewerPage);
        click(d->HideToolbarCB);
        click(d->CenterWindowCB);
        click(d->OkB);
        return d->ModalResult();
    };
    // Read after the runner is installed but before ShowModal() calls it, so this is still the
    // untouched value.
    const bool compressed = f.Compressed();
    EXPECT_EQ(f.ShowModal(), int(mrOk));
    EXPECT_EQ(f.Title(), QStringLiteral("Invoice 7"));
    EXPECT_EQ(f.Author(), QStringLiteral("Jane Roe"));
    EXPECT_EQ(f.Producer(), QStringLiteral("Billing"));
    EXPECT_EQ(f.Quality(), 75);
    EXPECT_EQ(f.Compressed(), !compressed);
    EXPECT_EQ(f.OwnerPassword(), QStringLiteral("owner"));
    EXPECT_EQ(f.ProtectionFlags(), TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eModify | vdxPDF::eAnnot));
    EXPECT_TRUE(f.HideToolbar());
    EXPECT_TRUE(f.CenterWindow());
    // Never clicked in the dialog: it shows that a neighbouring viewer option is not switched on
    // along with the other two.
    EXPECT_FALSE(f.FitWindow());
    EXPECT_EQ(f.PDFStandard(), TPDFStandard::psNone);

    // Choosing a PDF/A level stores it with its version and embedded fonts.
    TvdxPDFExport a(nullptr, true);
    a.SetEmbeddedFonts(false);
    vdxExportDialogRunner() = [](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        d->PDFStandardComboBox->setFocus();
        // Six steps down from "None" at index 0 end on index 6, "PDF/A-3b". On the way the dialog
        // passes through the other levels, so the version must end at 1.7 and not stay at the 1.4
        // that PDF/A-1a sets.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(d->PDFStandardComboBox, Qt::Key_Down);
        click(d->OkB);
        return d->ModalResult();
    };
    EXPECT_EQ(a.ShowModal(), int(mrOk));
    EXPECT_EQ(a.PDFStandard(), TPDFStandard::psPDFA_3b);
    EXPECT_EQ(a.PDFVersion(), TPDFVersion::pv17);
    EXPECT_TRUE(a.EmbeddedFonts());
}

TEST_F(PdfDialog, CancelLeavesTheExportAsItWas)
{
    TvdxPDFExport f(nullptr, true);
    f.SetTitle(QStringLiteral("Kept"));
    vdxExportDialogRunner() = [](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        d->TitleE->setText(QStringLiteral("Changed"));
        // Index 4 is "PDF/A-2b". Together with the title this changes two tabs, and neither change
        // may reach the export.
        d->PDFStandardComboBox->setCurrentIndex(4);
        click(d->CancelB);
        return d->ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), int(mrCancel));
    EXPECT_EQ(f.Title(), QStringLiteral("Kept"));
    EXPECT_EQ(f.PDFStandard(), TPDFStandard::psNone);
}

// Collects the row texts in order, so one comparison checks the number of entries, their order and
// their captions.
static QStringList signatureRows(const TvdxPDFExportDialog &d)
{
    QStringList rows;
    for (int i = 0; i < d.DescriptionListBox->count(); ++i)
        rows << d.DescriptionListBox->item(i)->text();
    return rows;
}

// The signature tab edits a list of its own, starting from the export's
// DigitalSign values; "+" adds a named entry or selects the one of that name,
// "-" never removes the default, and OK copies the list into the export.
TEST_F(PdfDialog, SignatureTabAddsSelectsEditsAndStores)
{
    // Stands in for the real input windows: QueueText() supplies the answer to a coming prompt,
    // and Prompts() records what was asked. It is declared before the scope object and the runner
    // that use it, so it outlives both.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxPDFExport f(nullptr, true);
    f.SetDigitalSignLocation(QStringLiteral("Berlin"));
    f.SetDigitalSignReason(QStringLiteral("Approved"));
    vdxExportDialogRunner() = [&](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        d->PageControl1->setCurrentWidget(d->SignaturePage);
        EXPECT_EQ(d->DescriptionLabel->text(), QStringLiteral("Description"));
        EXPECT_EQ(d->AutoFillButton->text(), QStringLiteral("Auto fill"));
        EXPECT_EQ(d->CertificateFileL->text(), QStringLiteral("File:"));
        EXPECT_EQ(signatureRows(*d), QStringList{QStringLiteral("Default (Unknown)")});
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 0);
        EXPECT_EQ(d->LocationE->text(), QStringLiteral("Berlin"));
        EXPECT_EQ(d->ReasonE->text(), QStringLiteral("Approved"));
        // Row 0 is the default entry, which must stay in the list, so the button is greyed while
        // it is selected.
        EXPECT_FALSE(d->DeleteButton->isEnabled());

        ui.QueueText(QStringLiteral("Clerk"));
        click(d->AddButton);
        EXPECT_EQ(ui.Prompts().constLast().kind, QStringLiteral("InputQuery"));
        EXPECT_EQ(ui.Prompts().constLast().caption, QStringLiteral("Input"));
        EXPECT_EQ(ui.Prompts().constLast().text, QStringLiteral("Signature object name"));
        EXPECT_EQ(signatureRows(*d), (QStringList{QStringLiteral("Default (Unknown)"), QStringLiteral("Clerk (Unknown)")}));
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 1);
        EXPECT_TRUE(d->DeleteButton->isEnabled());
        // A new entry starts empty: no export values.
        EXPECT_TRUE(d->LocationE->text().isEmpty());
        // The edits are meant for the selected entry. They are checked after another entry has
        // been selected and this one chosen again, which shows they were kept in the list and not
        // merely in the fields.
        QTest::keyClicks(d->LocationE, QStringLiteral("Hamburg"));
        d->CertificateFileE->setText(QStringLiteral("/certs/clerk.p12"));

        ui.QueueText(QStringLiteral("Boss"));
        click(d->AddButton);
        d->ReasonE->setText(QStringLiteral("Signed off"));
        // The name of an existing entry selects it instead of adding another.
        ui.QueueText(QStringLiteral("Clerk"));
        click(d->AddButton);
        // Still three rows, default, Clerk and Boss: the repeated name added none, and the
        // selection went back from row 2 to row 1.
        EXPECT_EQ(d->DescriptionListBox->count(), 3);
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 1);
        EXPECT_EQ(d->LocationE->text(), QStringLiteral("Hamburg"));
        EXPECT_EQ(d->CertificateFileE->text(), QStringLiteral("/certs/clerk.p12"));
        // Cancelled input: nothing changes.
        click(d->AddButton);
        EXPECT_EQ(d->DescriptionListBox->count(), 3);

        // "-" removes the selected entry and selects the row now at its place.
        click(d->DeleteButton);
        // Clerk at row 1 is gone from default, Clerk, Boss, so Boss moves up to row 1 and is
        // selected; the reason field must now show Boss's text.
        EXPECT_EQ(signatureRows(*d), (QStringList{QStringLiteral("Default (Unknown)"), QStringLiteral("Boss (Unknown)")}));
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 1);
        EXPECT_EQ(d->ReasonE->text(), QStringLiteral("Signed off"));
        click(d->DeleteButton);
        EXPECT_EQ(d->DescriptionListBox->count(), 1);
        EXPECT_FALSE(d->DeleteButton->isEnabled());
        // The button is greyed now, and a disabled widget ignores mouse clicks, so the default
        // entry stays.
        click(d->DeleteButton);
        EXPECT_EQ(d->DescriptionListBox->count(), 1);

        // The earlier Clerk was deleted, so the same name now makes a new entry instead of
        // selecting one.
        ui.QueueText(QStringLiteral("Clerk"));
        click(d->AddButton);
        d->ContactE->setText(QStringLiteral("desk 4"));
        // Back on the default entry: its own values, edited in place.
        QTest::mouseClick(d->DescriptionListBox->viewport(), Qt::LeftButton, {},
                          d->DescriptionListBox->visualItemRect(d->DescriptionListBox->item(0)).center());
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 0);
        EXPECT_EQ(d->LocationE->text(), QStringLiteral("Berlin"));
        d->ReasonE->setText(QStringLiteral("Reviewed"));
        click(d->OkB);
        return d->ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), int(mrOk));
    // The default entry stands for the export's own DigitalSign values. Its edit must arrive both
    // there and in entry 0 of the stored list.
    EXPECT_EQ(f.DigitalSignReason(), QStringLiteral("Reviewed"));
    EXPECT_EQ(f.DigitalSignLocation(), QStringLiteral("Berlin"));
    TSignatureInfoList &list = *f.SignatureInfoList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetData(0).Reason, QStringLiteral("Reviewed"));
    EXPECT_EQ(list.GetData(1).Name, QStringLiteral("Clerk"));
    EXPECT_EQ(list.GetData(1).ContactInfo, QStringLiteral("desk 4"));
    EXPECT_FALSE(list.GetData(1).Used);
}

// OK checks every certificate named: a missing file or one that cannot sign
// is told about, its entry selected, and the dialog stays open.
TEST_F(PdfDialog, OkWithACertificateThatCannotSignStaysOpenOnIt)
{
    // The certificate files below are made with the openssl program, so without it the test is
    // skipped and does not fail.
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    certtest::selfSigned(QStringLiteral("dialogsigner"), QStringLiteral("/CN=Dialog Signer"));
    const QString p12 = certtest::p12(QStringLiteral("dialogsigner"), QStringLiteral("dialogsigner"),
                                      {QStringLiteral("dialogsigner")}, QStringLiteral("pw"));
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    vdtest::TempDir tmp;
    // A path in a fresh temporary directory where nothing is created, so loading fails whatever
    // the machine holds.
    const QString missing = tmp.file("gone.p12");
    TvdxPDFExport f(nullptr, true);
    vdxExportDialogRunner() = [&](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        // The runner takes the place of the modal run, so the test shows the dialog itself;
        // otherwise isVisible() below could not tell an open dialog from a closed one.
        d->show();
        ui.QueueText(QStringLiteral("Second"));
        click(d->AddButton);
        d->CertificateFileE->setText(missing);
        // Moves away from the faulty entry, and the next step away from its tab, so OK has to
        // bring both back. The click goes to the viewport because item views take mouse events
        // there and visualItemRect() uses its coordinates.
        QTest::mouseClick(d->DescriptionListBox->viewport(), Qt::LeftButton, {},
                          d->DescriptionListBox->visualItemRect(d->DescriptionListBox->item(0)).center());
        d->PageControl1->setCurrentWidget(d->ExportPage);
        // Drops the name prompt left by "+", so the count of one below covers just what OK raised.
        ui.ClearPrompts();
        click(d->OkB);
        // mrNone means that no button has closed the dialog: OK was refused.
        EXPECT_EQ(d->ModalResult(), int(mrNone));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->PageControl1->currentWidget(), d->SignaturePage);
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 1);
        EXPECT_EQ(d->CertificateFileE->text(), missing);
        EXPECT_EQ(ui.Prompts().size(), 1);
        // An ASSERT cannot be used in a lambda that returns a value, as it returns without one.
        // The plain check on the size keeps the index in range instead.
        if (ui.Prompts().size() == 1) {
            EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("MessageBox"));
            EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("Couldn't load file: ") + missing);
        }

        // The file is there, the password is wrong: the signature error window with OK only.
        ui.QueueText(p12);
        click(d->CertificateFileB);
        EXPECT_EQ(d->CertificateFileE->text(), p12);
        d->CertificatePasswordE->setText(QStringLiteral("nope"));
        ui.ClearPrompts();
        click(d->OkB);
        EXPECT_EQ(d->ModalResult(), int(mrNone));
        EXPECT_EQ(d->DescriptionListBox->currentRow(), 1);
        EXPECT_EQ(ui.Prompts().size(), 1);
        if (ui.Prompts().size() == 1) {
            EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("ShowModal"));
            EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Signature Error"));
        }

        // The same file with its right password. The entry now passes the check, and the third OK
        // closes the dialog.
        d->CertificatePasswordE->setText(QStringLiteral("pw"));
        click(d->OkB);
        return d->ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), int(mrOk));
    ASSERT_EQ(f.SignatureInfoList()->Count(), 2);
    EXPECT_EQ(f.SignatureInfoList()->GetData(1).CertificatePath, p12);
    EXPECT_EQ(f.SignatureInfoList()->GetData(1).CertificatePassword, QByteArray("pw"));
}

// An empty placeholder signs nothing: its entry cannot be edited and OK does
// not check the certificate it may name.
TEST_F(PdfDialog, EmptyPlaceholderEntryIsNotEditedNorChecked)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxPDFExport f(nullptr, true);
    vdxExportDialogRunner() = [&](TvdxBaseExportDialog *base) {
        auto *d = static_cast<TvdxPDFExportDialog *>(base);
        d->show();
        // The entries go straight into the dialog's list, because those made with "+" are of the
        // Unknown kind and this test needs an empty and a visible one.
        TSignatureData empty;
        empty.Name = QStringLiteral("Witness");
        empty.Description = QStringLiteral("Witness line");
        empty.Kind = TvdxDigitalSignatureView::skEmpty;
        empty.CertificatePath = QStringLiteral("/nowhere/witness.p12");
        TSignatureData visible;
        visible.Name = QStringLiteral("Clerk");
        visible.Kind = TvdxDigitalSignatureView::skVisible;
        d->SignatureInfoList().AddData(empty);
        d->SignatureInfoList().AddData(visible);
        // Rebuilds the rows from the list just changed behind the list box.
        d->RefillSignatureList();
        // A row shows the description if there is one, else the name, followed by the kind:
        // Witness appears as "Witness line (Empty)", and Clerk, which has no description, by its
        // name.
        EXPECT_EQ(signatureRows(*d), (QStringList{QStringLiteral("Default (Unknown)"), QStringLiteral("Witness line (Empty)"),
                                                   QStringLiteral("Clerk (Visible)")}));
        d->DescriptionListBox->setCurrentRow(1);
        EXPECT_EQ(d->CertificateFileE->text(), QStringLiteral("/nowhere/witness.p12"));
        // The list mixes line edits, a button and a label, so the element type is spelled out; it
        // could not be deduced from them.
        for (QWidget *w : std::initializer_list<QWidget *>{d->LocationE, d->ReasonE, d->ContactE, d->CertificateFileE,
                                                           d->CertificatePasswordE, d->CertificateFileB, d->LocationL})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->DeleteButton->isEnabled());
        // Greying stops the user but not setText(), which still changes the field and emits
        // textChanged(). The entry has to refuse the text by itself, as the next check shows.
        d->LocationE->setText(QStringLiteral("typed anyway"));
        EXPECT_TRUE(d->SignatureInfoList().GetData(1).Location.isEmpty());
        // A visible entry makes the fields editable again, so the greying follows the selected row
        // and does not stick.
        d->DescriptionListBox->setCurrentRow(2);
        EXPECT_TRUE(d->LocationE->isEnabled());
        ui.ClearPrompts();
        click(d->OkB);
        // The path named by the empty entry would give the "Couldn't load file" message if it were
        // checked, so no prompt at all shows that it was passed over.
        EXPECT_TRUE(ui.Prompts().isEmpty());
        return d->ModalResult();
    };
    EXPECT_EQ(f.ShowModal(), int(mrOk));
    ASSERT_EQ(f.SignatureInfoList()->Count(), 3);
    EXPECT_EQ(f.SignatureInfoList()->GetData(1).Kind, TvdxDigitalSignatureView::skEmpty);
}

TEST_F(PdfDialog, QualityThatIsNoNumberIsAConversionError)
{
    TvdxPDFExport f(nullptr, true);
    f.SetQuality(90);
    auto d = open(f);
    ASSERT_TRUE(d);
    d->QualityEdit->setText(QStringLiteral("high"));
    // The text becomes a number when the dialog is stored into the export. The method is called
    // directly here, so the exception reaches the test without going through a click on OK.
    EXPECT_THROW(d->InitFilterFromDialog(&f), EConvertError);
}

// The grab shows each option as the filter has it: two filters that differ
// in some settings give pictures that differ over exactly those controls.
TEST_F(PdfDialog, ScreenshotShowsTheOptions)
{
    TvdxPDFExport plain(nullptr, true), changed(nullptr, true);
    changed.SetCompressed(false);
    changed.SetBackground(true);
    changed.SetQuality(60);
    changed.SetPDFStandard(TPDFStandard::psPDFA_2b);
    auto a = open(plain);
    auto b = open(changed);
    ASSERT_TRUE(a && b);
    const QImage shotA = a->grab().toImage(), shotB = b->grab().toImage();
    ASSERT_FALSE(shotA.isNull());
    // Holds when one widget unit is one image pixel. The loops below rely on this, as they use
    // widget coordinates to read pixels.
    ASSERT_EQ(shotA.size(), a->size());
    ASSERT_EQ(shotB.size(), shotA.size());
    // Pixels of the control's place on the grab that differ between the two.
    const auto differing = [&](QWidget *inA) {
        const QRect r(inA->mapTo(a.get(), QPoint()), inA->size());
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += shotA.pixel(x, y) != shotB.pixel(x, y);
        return n;
    };
    // The standard (and with it the fonts box, checked and greyed), the
    // compression, the background and the quality.
    for (QWidget *w : std::initializer_list<QWidget *>{a->PDFStandardComboBox, a->CompressedCB, a->BackgrCB,
                                                       a->QualityEdit, a->EmbeddedCB})
        EXPECT_GT(differing(w), 8) << w->objectName().toStdString();
    for (QWidget *w : std::initializer_list<QWidget *>{a->PrintOptCB, a->GroupBox1})
        EXPECT_EQ(differing(w), 0) << w->objectName().toStdString();
    // Each box's caption is drawn beside it.
    for (QCheckBox *cb : {a->CompressedCB, a->PrintOptCB, a->BackgrCB}) {
        const QRect r(cb->mapTo(a.get(), QPoint()), cb->size());
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left() + r.width() / 4; x <= r.right(); ++x)
                ink += qGray(shotA.pixel(x, y)) < 100;
        EXPECT_GT(ink, 20) << cb->objectName().toStdString();
    }
}

// The command-line entry grabs the dialog as a PDF/A-1a export shows it.
TEST_F(PdfDialog, ToolGrabsATab)
{
#ifdef VD_PDFDIALOG_TOOL
    vdtest::TempDir tmp;
    const QString png = tmp.file("dialog.png");
    QProcess p;
    // Puts the error output into the same stream, so readAll() finds the tool's messages whichever
    // channel it writes them to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VD_PDFDIALOG_TOOL),
            {QStringLiteral("--standard"), QStringLiteral("PDF/A-1a"), QStringLiteral("--tab"), QStringLiteral("1"),
             QStringLiteral("--grab"), png});
    // Asserted because exitCode() says nothing useful until the process has ended.
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    // A dialog opened in this process gives the size to expect, so the grab must cover the whole
    // dialog and not just the chosen tab.
    TvdxPDFExport f(nullptr, true);
    auto d = open(f);
    ASSERT_TRUE(d);
    const QImage shot(png);
    EXPECT_EQ(shot.size(), d->size());

    // "PDF/X" is not among the standards the dialog lists. The tool must exit with 2, name the bad
    // value and write no picture.
    p.start(QStringLiteral(VD_PDFDIALOG_TOOL), {QStringLiteral("--standard"), QStringLiteral("PDF/X"),
                                                QStringLiteral("--grab"), tmp.file("no.png")});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAll().contains("unknown standard \"PDF/X\""));
    EXPECT_FALSE(QFile::exists(tmp.file("no.png")));
#else
    GTEST_SKIP() << "built without the vd-pdfdialog tool";
#endif
}

} // namespace
