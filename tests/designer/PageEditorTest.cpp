// The page dialog over the real designer window (units in cm) and printers of
// an in-memory print system: unknown papers and trays, orientation and custom
// sizes, columns, checks before writing, subreport pages following on OK,
// the result saved, loaded and compared; Cancel leaves the template as it was.
#include "common/FakePrinterBackend.h"
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// Each test adjusts the fixture's page if it needs to, opens the dialog with open(), drives its
// widgets by clicks, keys and direct calls, then checks the widgets, the designer's template text
// or the page that reloaded() returns. SetUp builds the printers, the report and the designer
// before any dialog, because the dialog is constructed from the designer and the printers. The
// page stores millimetres while the dialog shows centimetres, so expected numbers differ by a
// factor of ten. OK changes report, and reloaded() carries its saved text into the separate report
// fresh.
class PageEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        FakeQueue &q = backend.add(QStringLiteral("Office"));
        q.media = {FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700),
                   FakeMedia(QStringLiteral("na_letter_8.5x11in"), 21590, 27940)};
        q.media[0].displayName = QStringLiteral("A4");
        q.media[1].displayName = QStringLiteral("Letter");
        q.sources = {{QStringLiteral("auto"), QStringLiteral("Automatic")},
                     {QStringLiteral("tray-1"), QStringLiteral("Tray 1")}};
        backend.defaultPrinter = QStringLiteral("Office");
        printers = std::make_unique<TvdxPrinters>(&backend);

        report.SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetSizeAndDimensions(9, 210, 297);
        page->SetLeftMargin(10);
        page->SetRightMargin(10);
        page->SetTopMargin(10);
        page->SetBottomMargin(10);
        designer = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
        // TearDown deletes the window itself, so closing it must not free it first.
        designer->FreeOnClose = false;
        report.SetDesigner(designer);
        // Every expected text is in centimetres, so the unit is fixed before a test can open the
        // dialog.
        designer->SetUnits(duCM);
        designer->SetPage(page);
    }
    void TearDown() override
    {
        // The report is a member and outlives the window, so its designer pointer is cleared once
        // the window is gone.
        delete designer;
        report.SetDesigner(nullptr);
        vdSetSettingsRoot(QString());
    }

    std::unique_ptr<TvdxPageEditorForm> open()
    {
        // Shown without a modal loop, so the test keeps control and can click in it. The returned
        // pointer ends with the test body, before TearDown deletes the designer the dialog was
        // built on.
        auto f = std::make_unique<TvdxPageEditorForm>(designer, printers.get());
        f->show();
        return f;
    }

    TvdxReportPage *reloaded(const char *name = "Page1")
    {
        // The buffer reads from bytes in place, so bytes has to live until the load is done. The
        // page returned belongs to the member fresh, which the next call loads again, so fetch it
        // anew after each call. The result is null when no object has that name or it is not a
        // page.
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<TvdxReportPage *>(fresh.FindObject(QLatin1String(name)));
    }

    // An empty memo gives a list of one empty string, not an empty list.
    static QStringList memoLines(QPlainTextEdit *m) { return m->toPlainText().split(QLatin1Char('\n')); }

    TempDir dir;
    HeadlessUiProvider ui;
    // Declared after ui, whose address it takes, so it is destroyed first; printers follows
    // backend for the same reason.
    TvdScopedUiProvider scoped{&ui};
    FakePrinterBackend backend;
    std::unique_ptr<TvdxPrinters> printers;
    TvdxReport report;
    TvdxReport fresh;
    TvdxReportPage *page = nullptr;
    TvdxDesignerForm *designer = nullptr;
};

// Neither paper 12345 nor tray 999 is offered by the fake printer. The paper falls back to 256,
// the custom entry at index 0, but the stored 100 x 150 mm still shows as 10 x 15. Tray 257 is
// known and keeps its name.
TEST_F(PageEditorTest, UnknownPaperAndBinFallBackToCustomAndDefault)
{
    page->SetSizeAndDimensions(12345, 100, 150);
    page->SetBin(999);
    page->SetBinOtherPages(257);
    auto f = open();
    EXPECT_EQ(f->SizeCB->currentData().toInt(), 256);
    EXPECT_EQ(f->SizeCB->itemData(0).toInt(), 256);
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("10"));
    EXPECT_EQ(f->HeightE->text(), QStringLiteral("15"));
    EXPECT_EQ(f->Tray1CB->currentData().toInt(), 7);
    EXPECT_EQ(f->Tray2CB->currentText(), QStringLiteral("Tray 1"));
    EXPECT_EQ(f->UnitLabels.first()->text(), QStringLiteral("cm"));
}

TEST_F(PageEditorTest, CustomSwapsOnlyOnARealOrientationChange)
{
    page->SetSizeAndDimensions(256, 100, 150);
    auto f = open();
    // A click on a checked radio button still counts as a click, so swapping on every click would
    // turn 10 x 15 round here.
    QTest::mouseClick(f->PortraitRB, Qt::LeftButton); // already checked
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("10"));
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("15"));
    EXPECT_EQ(f->HeightE->text(), QStringLiteral("10"));
    // isVisibleTo asks only whether the image is hidden within the dialog, whatever the state of
    // the dialog on screen.
    EXPECT_TRUE(f->LandscapeImg->isVisibleTo(f.get()));
    EXPECT_FALSE(f->PortraitImg->isVisibleTo(f.get()));
    // Choosing "Custom" again keeps the edits as they are.
    f->SizeCB->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit f->SizeCB->activated(0);
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("15"));
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("15"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    TvdxReportPage *p = reloaded();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Orientation(), TvdxReportPage::poLandscape);
    // The swapped 15 x 10 cm is written as 150 x 100 mm, and the paper stays custom.
    EXPECT_DOUBLE_EQ(double(p->PaperWidth()), 150);
    EXPECT_DOUBLE_EQ(double(p->PaperHeight()), 100);
    EXPECT_EQ(p->PaperSize(), 256);
}

TEST_F(PageEditorTest, A4LandscapeShows297By210AndTypingSelectsCustom)
{
    auto f = open();
    ASSERT_EQ(f->SizeCB->currentText(), QStringLiteral("A4"));
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    // Whole numbers show without decimals and others with two: 297 mm gives 29.70, 210 mm gives
    // 21.
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("29.70"));
    EXPECT_EQ(f->HeightE->text(), QStringLiteral("21"));
    f->WidthE->setFocus();
    // With everything selected, the first key replaces 29.70 and does not add to it.
    f->WidthE->selectAll();
    QTest::keyClicks(f->WidthE, QStringLiteral("3x0"));
    EXPECT_EQ(f->WidthE->text(), QStringLiteral("30")) << "letters are swallowed";
    EXPECT_EQ(f->SizeCB->currentIndex(), 0);
    EXPECT_EQ(f->SizeCB->currentText(), QStringLiteral("Custom"));
}

// The width to share is 210 - 10 - 10 = 190 mm, or 19 cm. Three columns give 19 / 3 = 6.33, and
// the third starts at 12.67, not 12.66, because positions come from the unrounded width.
TEST_F(PageEditorTest, ColumnsSpinnerFillsWidthAndPositions)
{
    auto f = open();
    f->Tabs->setCurrentIndex(1);
    f->UpDown1->setValue(3);
    EXPECT_EQ(f->ColumnsNumberE->text(), QStringLiteral("3"));
    EXPECT_EQ(f->ColumnWidthE->text(), QStringLiteral("6.33"));
    EXPECT_EQ(memoLines(f->ColumnPositionsM), (QStringList{QStringLiteral("0"), QStringLiteral("6.33"), QStringLiteral("12.67")}));
    // Zero columns are laid out like one: the full 19 cm and a single position 0.
    f->UpDown1->setValue(0);
    EXPECT_EQ(f->ColumnWidthE->text(), QStringLiteral("19"));
    EXPECT_EQ(memoLines(f->ColumnPositionsM), QStringList{QStringLiteral("0")});
    f->UpDown1->setValue(2);
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    TvdxReportPage *p = reloaded();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Columns(), 2);
    // Two columns of 9.5 cm return as 95 mm, and the positions are saved as millimetre texts too.
    EXPECT_DOUBLE_EQ(double(p->ColumnWidth()), 95);
    EXPECT_EQ(p->ColumnPositions(), (QStringList{QStringLiteral("0"), QStringLiteral("95")}));
}

TEST_F(PageEditorTest, BadNumbersKeepTheDialogOpenAndWriteNothing)
{
    page->SetColumnPositions({QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("50,5")});
    // Taken after the odd positions are set, so the comparisons also prove that the stored "abc"
    // and "50,5" survive, although the memo shows only 0 and 5.05.
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    EXPECT_EQ(memoLines(f->ColumnPositionsM), (QStringList{QStringLiteral("0"), QStringLiteral("5.05")}))
        << "a position that is no number is skipped";
    // These two edits are valid; they must not reach the page while another field is bad.
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    f->MarginLeftE->setText(QStringLiteral("2"));
    f->ColumnPositionsM->setPlainText(QStringLiteral("0\nabc"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts().at(0).text.contains(QStringLiteral("abc")));
    EXPECT_EQ(designerTemplateText(&report), before);
    f->ColumnWidthE->setText(QStringLiteral("1..2"));
    // The positions are made valid again, so now the column width alone stops OK.
    f->ColumnPositionsM->setPlainText(QStringLiteral("0"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(designerTemplateText(&report), before);
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(PageEditorTest, OkAppliesToSubreportPagesAndBlanksAreFilled)
{
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 40, 700, 60);
    auto *sub = new TvdxSubreport(band);
    sub->SetName(QStringLiteral("Subreport1"));
    sub->SetBounds(10, 5, 100, 20);
    auto *subPage = new TvdxReportPage(&report);
    subPage->SetName(QStringLiteral("Page2"));
    // This link from the subreport on Page1 is how OK reaches Page2.
    sub->SetSubPage(subPage);
    auto f = open();
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    // A blank margin is written as 0, and the decimal comma in 1,5 gives 15 mm.
    f->MarginTopE->setText(QStringLiteral("  "));
    f->MarginLeftE->setText(QStringLiteral("1,5"));
    // Index 1 is Tray 1, stored as bin 257.
    f->Tray1CB->setCurrentIndex(1);
    f->DuplexCB->setCurrentIndex(2);
    // A check box reacts only over its box and label, so the click goes near the left edge; the
    // widget's centre could miss both.
    QTest::mouseClick(f->MirrorMarginsCB, Qt::LeftButton, {}, QPoint(6, f->MirrorMarginsCB->height() / 2));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    for (const char *name : {"Page1", "Page2"}) {
        // Each pass reloads the report, so no page pointer from the pass before is used.
        TvdxReportPage *p = reloaded(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->Orientation(), TvdxReportPage::poLandscape) << name;
        EXPECT_DOUBLE_EQ(double(p->PaperWidth()), 297) << name;
        EXPECT_DOUBLE_EQ(double(p->PaperHeight()), 210) << name;
        EXPECT_DOUBLE_EQ(double(p->LeftMargin()), 15) << name;
        EXPECT_DOUBLE_EQ(double(p->TopMargin()), 0) << name;
        EXPECT_EQ(p->Bin(), 257) << name;
        EXPECT_EQ(p->Duplex(), TvdxReportPage::dmHorizontal) << name;
        EXPECT_TRUE(p->MirrorMargins()) << name;
    }
}

TEST_F(PageEditorTest, CancelLeavesTheTemplateByteForByte)
{
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    QTest::mouseClick(f->LandscapeRB, Qt::LeftButton);
    // The spinner takes a value without its tab being shown.
    f->UpDown1->setValue(4);
    f->MarginLeftE->setText(QStringLiteral("3"));
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST(PageEditorStrings, CaptionsResolve)
{
    // The numbered captions are looked up by their decimal text, and both ends of the range are
    // included.
    for (int key = 2700; key <= 2727; ++key)
        EXPECT_TRUE(GetResources()->Contains(QString::number(key))) << key;
    for (const char *key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl", "uCm", "uInch", "uPix", "uChar"})
        EXPECT_TRUE(GetResources()->Contains(QLatin1String(key))) << key;
    EXPECT_EQ(GetResStr(2711), QStringLiteral("Paper Source"));
}

} // namespace
