// The report settings dialog over the real designer window and printers of an
// in-memory print system: printer rows with their ports, copies checked
// before anything is written, the hidden password, inheritance (a failed
// change leaves the report as it was), the description; OK results are
// saved, loaded and compared, and Cancel leaves the template byte for byte.
#include "common/FakePrinterBackend.h"
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/report/vdxReportEditorForm.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "core/vdGraphic.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// Runs the report settings dialog against a real designer window, a report with one page and two
// made-up printers. The fixture builds the printers and the report, while the designer is created
// when a test first opens the dialog, so a test can prepare the report beforehand. Tests fill in
// fields and press OK or Cancel, then look at the report directly, at its saved text, or at a
// second report loaded from that text. Teardown deletes the designer before the report it works
// on.
class ReportEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        // The media size is in hundredths of a millimetre: 21000 by 29700 is the 210 by 297 mm of
        // its name.
        backend.add(QStringLiteral("Office")).media = {FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700)};
        backend.add(QStringLiteral("Labels")).media = {FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700)};
        printers = std::make_unique<TvdxPrinters>(&backend, [](const QString &name, PrinterBackend *b) {
            return std::make_unique<TvdxPrinter>(name, QStringLiteral("usb://") + name, b);
        });
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        auto *page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
    }
    void TearDown() override
    {
        // Null when a test never called open(), which delete accepts. The order matters: the
        // window refers to the report and has to go first.
        delete designer;
        report.reset();
        vdSetSettingsRoot(QString());
    }

    std::unique_ptr<TvdxReportEditorForm> open()
    {
        // Built once and reused by later calls, so two dialogs opened in one test work on the same
        // designer and report.
        if (!designer) {
            designer = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
            // The fixture deletes the window itself in TearDown, so closing it must not free it.
            designer->FreeOnClose = false;
            report->SetDesigner(designer);
            // The inheritance list takes its templates from this folder, where the inheritance
            // test puts its files.
            designer->SetTemplatePath(dir.path());
        }
        auto f = std::make_unique<TvdxReportEditorForm>(designer, printers.get());
        f->show();
        return f;
    }

    std::unique_ptr<TvdxReport> reloaded()
    {
        // Goes through the template text, so a check on the result covers saving and loading as
        // well. A report with a password asks for it while loading; the test has to queue the
        // answer first.
        QByteArray bytes = designerTemplateText(report.get());
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        auto fresh = std::make_unique<TvdxReport>();
        fresh->LoadFromStream(in);
        return fresh;
    }

    TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    // Declared before the printers, which are built with its address, so it outlives them.
    FakePrinterBackend backend;
    std::unique_ptr<TvdxPrinters> printers;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *designer = nullptr;
};

TEST_F(ReportEditorTest, NotInheritedReportCannotBeDetached)
{
    auto f = open();
    EXPECT_EQ(f->InheritStateL->text(), QStringLiteral("This report is not inherited."));
    EXPECT_FALSE(f->DetachRB->isEnabled());
    EXPECT_TRUE(f->DontChangeRB->isChecked());
}

TEST_F(ReportEditorTest, PrinterRowsNameTheirPortAndOkStoresEverything)
{
    // Set before opening, to check that the dialog preselects the report's printer.
    report->PrintOptions()->SetPrinter(QStringLiteral("Labels"));
    auto f = open();
    ASSERT_EQ(f->PrintersLB->count(), 3);
    EXPECT_EQ(f->PrintersLB->item(0)->text(), QStringLiteral("Default"));
    // Looks the rows up by text, so the order of the two printers after "Default" doesn't matter.
    const auto office = f->PrintersLB->findItems(QStringLiteral("Office on usb://Office"), Qt::MatchExactly);
    const auto labels = f->PrintersLB->findItems(QStringLiteral("Labels on usb://Labels"), Qt::MatchExactly);
    ASSERT_EQ(office.size(), 1);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(f->PrintersLB->currentItem(), labels.first());
    f->PrintersLB->setCurrentItem(office.first());
    f->CopiesE->setText(QStringLiteral("3"));
    // Six pixels in from the left lands on the check box itself and not on blank space beside its
    // caption.
    QTest::mouseClick(f->CollateCB, Qt::LeftButton, {}, QPoint(6, f->CollateCB->height() / 2));
    QTest::mouseClick(f->DoublePassCB, Qt::LeftButton, {}, QPoint(6, f->DoublePassCB->height() / 2));
    f->NameE->setText(QStringLiteral("Invoice"));
    f->AuthorE->setText(QStringLiteral("Ann"));
    f->DescriptionE->setPlainText(QStringLiteral("line one\nline two"));
    f->MajorE->setText(QStringLiteral("2"));
    f->BuildE->setText(QStringLiteral("17"));
    f->PasswordE->setText(QStringLiteral("pw"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The template now asks for its password when it loads.
    ui.QueueText(QStringLiteral("pw"));
    auto r = reloaded();
    EXPECT_EQ(r->PrintOptions()->Printer(), QStringLiteral("Office"));
    EXPECT_EQ(r->PrintOptions()->Copies(), 3);
    // One click flips the value, so the expectation is the opposite of what a fresh options object
    // has, whatever that default is.
    EXPECT_EQ(r->PrintOptions()->Collate(), !TvdxPrintOptions().Collate());
    EXPECT_TRUE(r->EngineOptions()->DoublePass());
    EXPECT_EQ(r->ReportOptions()->Name(), QStringLiteral("Invoice"));
    EXPECT_EQ(r->ReportOptions()->Author(), QStringLiteral("Ann"));
    EXPECT_EQ(r->ReportOptions()->Description(), (QStringList{QStringLiteral("line one"), QStringLiteral("line two")}));
    EXPECT_EQ(r->ReportOptions()->VersionMajor(), QStringLiteral("2"));
    EXPECT_EQ(r->ReportOptions()->VersionBuild(), QStringLiteral("17"));
    EXPECT_EQ(r->ReportOptions()->Password(), QStringLiteral("pw"));
}

TEST_F(ReportEditorTest, HiddenPasswordKeepsThePassword)
{
    report->ReportOptions()->SetPassword(QStringLiteral("secret"));
    report->ReportOptions()->SetHiddenPassword(QStringLiteral("secret"));
    auto f = open();
    EXPECT_FALSE(f->PasswordE->isEnabled());
    EXPECT_TRUE(f->PasswordE->text().isEmpty());
    // Setting text from code works even on a disabled field, so this checks that OK ignores the
    // field and doesn't merely rely on the user being unable to type.
    f->PasswordE->setText(QStringLiteral("other"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(report->ReportOptions()->Password(), QStringLiteral("secret"));
}

TEST_F(ReportEditorTest, BadCopiesKeepTheDialogOpenAndWriteNothing)
{
    const QByteArray before = designerTemplateText(report.get());
    auto f = open();
    // The printer and the name are changed too, so a dialog that wrote its other fields before
    // checking the copies would show up in the comparison.
    f->PrintersLB->setCurrentRow(1);
    f->NameE->setText(QStringLiteral("changed"));
    // Not a number, not a whole number, and nothing at all; each must be refused.
    for (const char *copies : {"abc", "2.5", ""}) {
        f->CopiesE->setText(QLatin1String(copies));
        QTest::mouseClick(f->OkB, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible()) << copies;
        EXPECT_EQ(designerTemplateText(report.get()), before) << copies;
    }
    // One message for each of the three refused values.
    EXPECT_EQ(ui.Prompts().size(), 3);
}

TEST_F(ReportEditorTest, AFailedInheritanceLeavesTheReportAsItWas)
{
    // The base has a page of the same name as the fixture's report.
    TvdxReport base;
    (new TvdxReportPage(&base))->SetName(QStringLiteral("Page1"));
    const QString basePath = dir.file(QStringLiteral("base.vd3"));
    base.SaveToFile(basePath);
    {
        QFile broken(dir.file(QStringLiteral("broken.vd3")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The file's content is no template, yet it is still listed: the dialog is expected to
        // offer two templates below.
        broken.write("not a template");
    }
    report->SetParentReport(basePath);
    ASSERT_FALSE(report->ParentReport().isEmpty());
    // Set so the test can see that a failed inheritance leaves the password alone.
    report->ReportOptions()->SetPassword(QStringLiteral("pw"));
    const QString parent = report->ParentReport();
    auto f = open();
    f->NameE->setText(QStringLiteral("not written"));
    f->CopiesE->setText(QStringLiteral("4"));
    EXPECT_TRUE(f->DetachRB->isEnabled());
    // Compares the beginning alone, as the rest of the text depends on the temporary folder.
    EXPECT_TRUE(f->InheritStateL->text().startsWith(QStringLiteral("This report is inherited from base report: ")));
    ASSERT_EQ(f->Templates().size(), 2);
    QList<QListWidgetItem *> broken = f->InheritLV->findItems(QStringLiteral("broken.vd3"), Qt::MatchExactly);
    ASSERT_EQ(broken.size(), 1);
    f->InheritLV->setCurrentItem(broken.first());
    QTest::mouseClick(f->InheritRB, Qt::LeftButton, {}, QPoint(6, f->InheritRB->height() / 2));
    // The template goes away before OK: the inheritance cannot be made.
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("broken.vd3"))));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible()) << "the error keeps the dialog open";
    EXPECT_FALSE(ui.Prompts().isEmpty());
    // The old parent must survive: detaching first and failing afterwards would leave the report
    // with no base at all.
    EXPECT_EQ(report->ParentReport(), parent) << "not detached";
    EXPECT_TRUE(report->ReportOptions()->Name().isEmpty()) << "nothing half written";
    EXPECT_EQ(report->PrintOptions()->Copies(), 1);
    EXPECT_EQ(report->ReportOptions()->Password(), QStringLiteral("pw"));
    // Puts back the values the report still has, so the second OK differs in the inheritance
    // choice alone.
    f->NameE->clear();
    f->CopiesE->setText(QStringLiteral("1"));
    // Detaching works.
    QTest::mouseClick(f->DetachRB, Qt::LeftButton, {}, QPoint(6, f->DetachRB->height() / 2));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // The report has kept its password, so loading the saved text asks for it.
    ui.QueueText(QStringLiteral("pw"));
    EXPECT_TRUE(reloaded()->ParentReport().isEmpty());
}

TEST_F(ReportEditorTest, PictureComesFromThePictureDialogAndIsStoredOnOk)
{
    const QString png = dir.file(QStringLiteral("logo.png"));
    // Unequal sides, so a swapped width and height would be noticed.
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(png));
    const QByteArray before = designerTemplateText(report.get());
    {
        auto f = open();
        // Stands in for the user in the picture dialog: loads the file and accepts, or cancels if
        // another dialog appears or loading fails. It stays installed after this block and serves
        // the second dialog as well.
        ui.OnShowModal = [&png](QDialog &d) {
            auto *p = qobject_cast<TvdxPictureEditorForm *>(&d);
            return p && p->LoadFile(png) ? int(mrOk) : int(mrCancel);
        };
        QTest::mouseClick(f->PictureB, Qt::LeftButton);
        // The dialog keeps a picture of its own, which already has the new image while the
        // report's is still unchanged.
        EXPECT_EQ(f->Picture()->Width(), 20);
        QTest::mouseClick(f->CancelB, Qt::LeftButton);
        EXPECT_EQ(designerTemplateText(report.get()), before) << "the report's picture changes only on OK";
    }
    auto f = open();
    QTest::mouseClick(f->PictureB, Qt::LeftButton);
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(report->ReportOptions()->Picture()->Width(), 20);
    // The template carries it: saved, loaded, the same pixels.
    std::unique_ptr<TvdxReport> back = reloaded();
    // Belongs to the loaded report, so that report is held in a variable until the checks are
    // done.
    TPicture *stored = back->ReportOptions()->Picture();
    ASSERT_EQ(stored->Width(), 20);
    ASSERT_EQ(stored->Height(), 10);
    const QImage pixels = stored->Graphic()->ToImage();
    EXPECT_EQ(pixels.pixelColor(5, 5), QColor(Qt::red));
}

// The picture travels only when there is one, and a damaged one is dropped
// while the rest of the template loads.
TEST_F(ReportEditorTest, ATemplateWithoutPictureKeepsItsTextAndABadPictureIsDropped)
{
    // Gives the template a value outside the picture, to be found again after the damaged load.
    report->ReportOptions()->SetName(QStringLiteral("Plain"));
    const QByteArray plain = designerTemplateText(report.get());
    EXPECT_FALSE(plain.contains("ReportOptions.PropData")) << plain.constData();
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    TPicture picture;
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(logo);
    // Hands the bitmap over to the picture, which owns it from here on.
    picture.SetGraphicOwned(std::move(bitmap));
    report->ReportOptions()->SetPicture(&picture);
    QByteArray text = designerTemplateText(report.get());
    const qsizetype at = text.indexOf("ReportOptions.PropData=\"");
    ASSERT_GE(at, 0) << text.constData();
    // Cut the picture's bytes short: the name survives, the picture does not.
    const qsizetype start = at + qsizetype(strlen("ReportOptions.PropData=\""));
    const qsizetype end = text.indexOf('"', start);
    // Keeps the first 60 characters of the value and leaves the closing quote in place, so the
    // damage stays inside this one attribute and the text around it can still be parsed.
    text.replace(start, end - start, text.mid(start, 60));
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    TvdxReport back;
    back.LoadFromStream(in);
    EXPECT_EQ(back.ReportOptions()->Name(), QStringLiteral("Plain"));
    // Either outcome counts as dropped: no graphic at all, or one that is empty.
    EXPECT_TRUE(back.ReportOptions()->Picture()->Graphic() == nullptr ||
                back.ReportOptions()->Picture()->Graphic()->Empty());
}

TEST_F(ReportEditorTest, CancelLeavesTheTemplateByteForByte)
{
    const QByteArray before = designerTemplateText(report.get());
    auto f = open();
    // The last of the three rows, so the choice differs from "Default" at row 0.
    f->PrintersLB->setCurrentRow(2);
    f->CopiesE->setText(QStringLiteral("9"));
    f->NameE->setText(QStringLiteral("x"));
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(designerTemplateText(report.get()), before);
}

TEST(ReportEditorStrings, CaptionsResolveWithTheirTexts)
{
    struct Case {
        const char *key, *text;
    } cases[] = {{"4725", "Don't change"},
                 {"4726", "Detach the base report"},
                 {"4727", "Inherit from base report:"},
                 {"4729", "Templates path :"},
                 {"riNotInherited", "This report is not inherited."},
                 {"2800", "Select Report Datasets"},
                 {"5800", "Connections"},
                 {"2414", "Select All"},
                 {"rePrnOnPort", "on"}};
    for (const Case &c : cases) {
        // Checked apart from the text, so a failure tells a missing key from a wrong caption.
        EXPECT_TRUE(GetResources()->Contains(QLatin1String(c.key))) << c.key;
        EXPECT_EQ(GetResStrByName(QLatin1String(c.key)), QString::fromUtf8(c.text)) << c.key;
    }
    // For these 17 keys, 4700 to 4716 inclusive, presence alone is checked and not the text.
    for (int key = 4700; key <= 4716; ++key)
        EXPECT_TRUE(GetResources()->Contains(QString::number(key))) << key;
}

} // namespace
