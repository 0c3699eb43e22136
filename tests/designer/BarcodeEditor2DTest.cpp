// The two-dimensional barcode dialog on a real 2D object: the settings list
// of each type, values checked before anything is written, the height rule,
// Cancel undoing live changes, the result saved, loaded and compared, and a
// preview that zxing-cpp reads.
#include "barcode/vdxBarcode2DProperties.h"
#include "barcode/vdxBarcode2DTypes.h"
#include "barcode/vdxBarcode2DView.h"
#include "common/TestSupport.h"
#include "common/ZxingDecode.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/barcode/vdxBarcode2DEditorForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets its own report holding one page, one title band and one QR barcode. ui stands in
// for message boxes and records them in Prompts(). It is declared before scoped, which points to
// it, and before both reports, so it is destroyed last.
class BarcodeEditor2DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 300);
        bar = new TvdxBarcode2DView(band);
        bar->SetName(QStringLiteral("Barcode2D1"));
        bar->SetBarType(vdx2D::bcCodeQR);
        bar->SetBounds(10, 10, 120, 120);
        bar->SetText(QStringLiteral("HELLO 2D"));
    }

    // The dialog works directly on bar, so a test can watch live changes on the object. It is
    // shown with show() and not run modally: control comes back at once, the test clicks the
    // buttons itself and reads result() afterwards.
    std::unique_ptr<TvdxBarcode2DEditorForm> open()
    {
        auto f = std::make_unique<TvdxBarcode2DEditorForm>(nullptr);
        f->SetBarcode(bar);
        f->show();
        return f;
    }

    // Saves the report to bytes and loads them into the separate report fresh, so a value found
    // there must have gone through the template. The returned object belongs to fresh. It is null
    // when no object of that name and class was loaded, hence the ASSERT_NE after each call.
    TvdxBarcode2DView *reloaded()
    {
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<TvdxBarcode2DView *>(fresh.FindObject(QStringLiteral("Barcode2D1")));
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxBarcode2DView *bar = nullptr;
};

TEST_F(BarcodeEditor2DTest, QrListsItsSettingsAndSomeTypesHaveNone)
{
    auto f = open();
    EXPECT_EQ(f->TypeCB->count(), 8);
    EXPECT_EQ(f->TypeCB->itemText(2), QStringLiteral("bcCodeQR"));
    EXPECT_EQ(vdxBarcode2DListedProperties(bar->BarProperties()),
              (QStringList{QStringLiteral("Encoding"), QStringLiteral("QuietZone"), QStringLiteral("ErrorLevels"),
                           QStringLiteral("PixelSize"), QStringLiteral("CodePage")}));
    // One row for each of the five names listed above. Tab 1 holds these settings and is hidden
    // for a type that has none.
    EXPECT_EQ(f->BarVList->rowCount(), 5);
    EXPECT_TRUE(f->Tabs->isTabVisible(1));
    for (vdx2D::TvdxBarcode2DType t : {vdx2D::bcGS1DatabarE, vdx2D::bcPharmacodeTT}) {
        // The position in the combo box is also the enum value of the type, so int(t) selects the
        // type directly. The order of the list must keep to the enum.
        f->TypeCB->setCurrentIndex(int(t));
        EXPECT_FALSE(f->Tabs->isTabVisible(1)) << int(t);
    }
    f->TypeCB->setCurrentIndex(int(vdx2D::bcCodeQR));
    EXPECT_TRUE(f->Tabs->isTabVisible(1));
}

TEST_F(BarcodeEditor2DTest, AnUnknownValueNameIsRefusedAndNothingIsHalfWritten)
{
    // Taken before the dialog opens, so the later comparisons also show that opening it writes
    // nothing to the report.
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    const int level = f->RowOf(QStringLiteral("ErrorLevels"));
    ASSERT_GE(level, 0);
    // With the table's signals on, a bad value is refused as soon as it is set: one prompt appears
    // and the cell falls back from ecX to ecL.
    f->SetValueText(level, QStringLiteral("ecX"));
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Invalid property value"));
    EXPECT_EQ(f->BarVList->item(level, 1)->text(), QStringLiteral("ecL")) << "the cell shows the object's value";
    // On OK every value is checked before any is written.
    QSignalBlocker block(f->BarVList);
    // With the table's signals blocked, both texts stay in their cells unchecked until OK.
    // QuietZone is listed before PixelSize and 7 is a valid number, so code that wrote row by row
    // would store the 7 before it met "big". The unchanged template below rules that out, for the
    // changed expression as well.
    f->SetValueText(f->RowOf(QStringLiteral("QuietZone")), QStringLiteral("7"));
    f->SetValueText(f->RowOf(QStringLiteral("PixelSize")), QStringLiteral("big"));
    block.unblock();
    f->CodeE->setText(QStringLiteral("changed"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(designerTemplateText(&report), before);
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(BarcodeEditor2DTest, OkLiftsALowHeight)
{
    // DataBar symbols take the object's height as bar height.
    bar->SetBarType(vdx2D::bcGS1DatabarE);
    bar->SetText(QStringLiteral("(01)12345678901231"));
    bar->SetHeight(10);
    // The expected height is read from a second object of the same type and text that was given
    // 50. Whatever the object itself makes of a height of 50 is then on both sides of the
    // comparison, and the test checks just that OK raised the 10.
    TvdxBarcode2DView reference;
    reference.SetBarType(vdx2D::bcGS1DatabarE);
    reference.SetText(QStringLiteral("(01)12345678901231"));
    reference.SetHeight(50);
    auto f = open();
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(double(bar->Height()), double(reference.Height()));
    TvdxBarcode2DView *b = reloaded();
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(double(b->Height()), double(reference.Height()));
}

// The zoom spinner steps in whole numbers, as in the 1D dialog.
TEST_F(BarcodeEditor2DTest, TheZoomSpinnerStepsWholeNumbersAndOkStoresThem)
{
    auto f = open();
    // The steps run 0,5 to 1, then 2, then 3, and back down to 2. The first step lands on the next
    // whole number and not on 1,5.
    f->ZoomE->setText(QStringLiteral("0,5"));
    QTest::mouseClick(f->ZoomUpB, Qt::LeftButton);
    EXPECT_EQ(f->ZoomE->text(), QStringLiteral("1"));
    QTest::mouseClick(f->ZoomUpB, Qt::LeftButton);
    QTest::mouseClick(f->ZoomUpB, Qt::LeftButton);
    QTest::mouseClick(f->ZoomDownB, Qt::LeftButton);
    EXPECT_EQ(f->ZoomE->text(), QStringLiteral("2"));
    f->ZoomE->setText(QStringLiteral("1"));
    QTest::mouseClick(f->ZoomDownB, Qt::LeftButton);
    EXPECT_EQ(f->ZoomE->text(), QStringLiteral("1")) << "never below 1";
    QTest::mouseClick(f->ZoomUpB, Qt::LeftButton);
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(bar->Zoom(), 2.0);
    TvdxBarcode2DView *b = reloaded();
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->Zoom(), 2.0);
}

TEST_F(BarcodeEditor2DTest, OkWritesSettings)
{
    auto f = open();
    f->SetValueText(f->RowOf(QStringLiteral("ErrorLevels")), QStringLiteral("ecH"));
    f->SetValueText(f->RowOf(QStringLiteral("QuietZone")), QStringLiteral("4"));
    // The code field ends up in Expression, not in Text, which is why the reloaded object is asked
    // for its expression.
    f->CodeE->setText(QStringLiteral("<Items.\"Code\">"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    TvdxBarcode2DView *b = reloaded();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Expression(), QStringLiteral("<Items.\"Code\">"));
    auto *qr = qobject_cast<TvdxQRProperties *>(b->BarProperties());
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->ErrorLevels(), vdx2D::ecH);
    EXPECT_EQ(qr->QuietZone(), 4);
}

TEST_F(BarcodeEditor2DTest, CancelRestoresTypeTextAndSettings)
{
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    // The setting is changed while the type is still QR, because the ErrorLevels row belongs to
    // the QR list. Cancel then has to bring back both the type and the ecL that the QR settings
    // held before. Comparing the whole template covers the text and the other settings too.
    f->SetValueText(f->RowOf(QStringLiteral("ErrorLevels")), QStringLiteral("ecQ"));
    f->TypeCB->setCurrentIndex(int(vdx2D::bcCodeDataMatrix));
    EXPECT_EQ(bar->BarType(), vdx2D::bcCodeDataMatrix);
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(bar->BarType(), vdx2D::bcCodeQR);
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(BarcodeEditor2DTest, PreviewIsReadableByZxing)
{
    auto f = open();
    f->resize(700, 500);
    // Lets the resize and its layout take effect before the preview image is taken.
    QApplication::processEvents();
    const QList<ZxingResult> found = ZxingDecode(f->PreviewImage());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).format, QStringLiteral("QRCode"));
    EXPECT_EQ(found.at(0).text, QStringLiteral("HELLO 2D"));
}

// Works on the settings object alone, without a dialog or a report. The cases run in order on the
// same object, so the values read at the end also show that a refused write changes nothing:
// QuietZone is still 3 after "3.5" and "x", and ErrorLevels is still ecM after "ecZ". An unknown
// setting name returns false.
TEST(BarcodeEditor2DValues, WritingChecksTheKindOfEachSetting)
{
    TvdxBarcode2DView view;
    view.SetBarType(vdx2D::bcCodeQR);
    auto &qr = *qobject_cast<TvdxQRProperties *>(view.BarProperties());
    struct Case {
        const char *name, *text;
        bool ok;
    } cases[] = {{"QuietZone", "3", true},     {"QuietZone", "3.5", false}, {"QuietZone", "x", false},
                 {"ErrorLevels", "ecM", true}, {"ErrorLevels", "ecZ", false}, {"Encoding", "qrUTF8NoBOM", true},
                 {"Nothing", "1", false}};
    for (const Case &c : cases)
        EXPECT_EQ(vdxWriteBarcode2DProperty(&qr, QLatin1String(c.name), QLatin1String(c.text)), c.ok)
            << c.name << "=" << c.text;
    EXPECT_EQ(qr.QuietZone(), 3);
    EXPECT_EQ(qr.ErrorLevels(), vdx2D::ecM);
    EXPECT_EQ(qr.Encoding(), vdx2D::qrUTF8NoBOM);
}

} // namespace
