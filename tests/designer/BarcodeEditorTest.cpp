// The one-dimensional barcode dialog on a real barcode object: the type list,
// rotation, live type and text changes undone by Cancel, zoom checked before
// anything is written, the result saved, loaded and compared, and a preview
// that zxing-cpp reads.
#include "barcode/vdxBarcode.h"
#include "barcode/vdxBarcodeView.h"
#include "common/TestSupport.h"
#include "common/ZxingDecode.h"
#include "core/vdxRes.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeEditors.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarCodeInternalView.h"
#include "barcode/vdxBarCodeCompositeView.h"
#include "designer/editors/barcode/vdxBarcodeCompositeEditors.h"
#include <QMenu>
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Takes the place of the expression dialog: answers are handed out in the order they were queued,
// and each expression passed in is kept in Asked.
class BarcodeQueueDesigner : public EditingTestDesigner {
public:
    using EditingTestDesigner::EditingTestDesigner;
    // With no answer left it returns an empty string instead of waiting for input.
    QString InsertExpression(const QString &expr) override
    {
        Asked << expr;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QStringList Answers, Asked;
};

// Each test starts from a Code128 barcode with the text ABC123 on a title band. The designer
// points to report and is declared after it, so it goes first on destruction; ui is declared
// before everything that may ask it something.
class BarcodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 200);
        bar = new TvdxBarCodeView(band);
        bar->SetName(QStringLiteral("BarCode1"));
        bar->SetBounds(10, 10, 200, 80);
        bar->SetBarTypeValue(TvdxBarcode::bcCode128);
        bar->SetText(QStringLiteral("ABC123"));
        designer = std::make_unique<BarcodeQueueDesigner>(&report);
    }

    // The form gets the designer, so its expression button ends in InsertExpression() above. It is
    // shown without a modal loop, which leaves the test free to click.
    std::unique_ptr<TvdxBarcodeEditorForm> open()
    {
        auto f = std::make_unique<TvdxBarcodeEditorForm>(designer.get());
        f->SetBarcode(bar);
        f->show();
        return f;
    }

    // Reads the barcode back from a saved copy in fresh, so the checks cover what the template
    // keeps and not just the live object. Null means that no barcode of this name was loaded.
    TvdxBarCodeView *reloaded()
    {
        QByteArray bytes = designerTemplateText(&report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return qobject_cast<TvdxBarCodeView *>(fresh.FindObject(QStringLiteral("BarCode1")));
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    TvdxReport report;
    TvdxReport fresh;
    TvdxBarCodeView *bar = nullptr;
    std::unique_ptr<BarcodeQueueDesigner> designer;
};

// The index in the list is the type value, as the last check shows for Code128. Inserting or
// sorting entries would therefore make the dialog select and store other types.
TEST_F(BarcodeEditorTest, TypeListIsTheTypeTable)
{
    auto f = open();
    ASSERT_EQ(f->TypeCB->count(), 33);
    struct Case {
        int index;
        const char *name;
    } cases[] = {{0, "2_5_interleaved"}, {3, "ITF_14"},     {6, "Code39 Extended"},       {15, "Codebar"},
                 {21, "UPC Supp2"},       {22, "UPC Supp5"}, {27, "USPS Intelligent Mail"}, {29, "GS1 Code128"},
                 {32, "Deutsche Post Leitcode"}};
    for (const Case &c : cases)
        EXPECT_EQ(f->TypeCB->itemText(c.index), QLatin1String(c.name)) << c.index;
    EXPECT_EQ(f->TypeCB->currentIndex(), int(TvdxBarcode::bcCode128));
}

TEST_F(BarcodeEditorTest, RotationOutsideTheFourOpensAtZeroAndIsStoredAsZero)
{
    // 45 matches none of the four radio buttons. The dialog falls back to 0, and pressing OK
    // without touching anything then stores that 0.
    bar->SetRotation(45);
    auto f = open();
    EXPECT_TRUE(f->Rotation0RB->isChecked());
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    TvdxBarCodeView *b = reloaded();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Rotation(), 0);
}

TEST_F(BarcodeEditorTest, OkWritesEveryFieldAndTheTemplateKeepsThem)
{
    auto f = open();
    // The answer must be queued before the click, because the button asks for the expression at
    // once.
    designer->Answers << QStringLiteral("<Items.\"Code\">");
    QTest::mouseClick(f->CodeB, Qt::LeftButton);
    EXPECT_EQ(f->CodeE->text(), QStringLiteral("<Items.\"Code\">"));
    f->TypeCB->setCurrentIndex(int(TvdxBarcode::bcCode39));
    // QTest clicks the middle of a widget by default, which can lie beyond the caption of a wide
    // check box and miss it. Six pixels from the left edge hits the box itself. Each box is
    // clicked once, so the checksum goes from off to on and the text from shown to hidden.
    QTest::mouseClick(f->CalcCheckSumCB, Qt::LeftButton, {}, QPoint(6, f->CalcCheckSumCB->height() / 2));
    QTest::mouseClick(f->ViewTextCB, Qt::LeftButton, {}, QPoint(6, f->ViewTextCB->height() / 2));
    QTest::mouseClick(f->Rotation180RB, Qt::LeftButton, {}, QPoint(6, f->Rotation180RB->height() / 2));
    // A decimal comma is accepted: 1,5 is stored as 1.5.
    f->ZoomE->setText(QStringLiteral("1,5"));
    QTest::mouseClick(f->OkB, Qt::LeftButton);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    TvdxBarCodeView *b = reloaded();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Expression(), QStringLiteral("<Items.\"Code\">"));
    EXPECT_EQ(b->BarType(), TvdxBarcode::bcCode39);
    EXPECT_TRUE(b->CalcCheckSum());
    EXPECT_FALSE(b->ShowText());
    EXPECT_EQ(b->Rotation(), 180);
    EXPECT_DOUBLE_EQ(b->Zoom(), 1.5);
}

TEST_F(BarcodeEditorTest, CancelRestoresALiveTypeAndTextChange)
{
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    f->TypeCB->setCurrentIndex(int(TvdxBarcode::bcCodeEAN13));
    EXPECT_EQ(bar->BarType(), TvdxBarcode::bcCodeEAN13) << "a type change applies at once";
    // Real key strokes are sent, as from a user. Selecting the old text first makes them replace
    // it instead of adding to it. The object follows while typing and keeps the twelve digits
    // exactly as typed.
    f->EditText->setFocus();
    f->EditText->selectAll();
    QTest::keyClicks(f->EditText, QStringLiteral("400638133393"));
    EXPECT_EQ(bar->Text(), QStringLiteral("400638133393"));
    QTest::mouseClick(f->CancelB, Qt::LeftButton);
    EXPECT_EQ(bar->BarType(), TvdxBarcode::bcCode128);
    EXPECT_EQ(bar->Text(), QStringLiteral("ABC123"));
    EXPECT_EQ(designerTemplateText(&report), before);
}

TEST_F(BarcodeEditorTest, ABadZoomKeepsTheDialogOpenAndWritesNothing)
{
    const QByteArray before = designerTemplateText(&report);
    auto f = open();
    f->CodeE->setText(QStringLiteral("changed"));
    // Not a number, zero, negative and empty: each is refused with one prompt, which gives the
    // four counted below. The changed code is valid but must not reach the object either, so the
    // template is compared after every click.
    for (const char *zoom : {"abc", "0", "-2", ""}) {
        f->ZoomE->setText(QLatin1String(zoom));
        QTest::mouseClick(f->OkB, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible()) << zoom;
        EXPECT_EQ(designerTemplateText(&report), before) << zoom;
    }
    ASSERT_EQ(ui.Prompts().size(), 4);
    EXPECT_EQ(ui.Prompts().at(0).text, QStringLiteral("Invalid property value"));
    // The dialog can still be used after the refusals: from 2 the spinner steps to 3.
    f->ZoomE->setText(QStringLiteral("2"));
    QTest::mouseClick(f->ZoomUpB, Qt::LeftButton);
    EXPECT_EQ(f->ZoomE->text(), QStringLiteral("3"));
}

TEST_F(BarcodeEditorTest, PreviewIsReadableByZxing)
{
    auto f = open();
    f->resize(700, 400);
    // The preview must have its final size before its image is decoded.
    QApplication::processEvents();
    const QList<ZxingResult> found = ZxingDecode(f->PreviewImage());
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).format, QStringLiteral("Code128"));
    EXPECT_EQ(found.at(0).text, QStringLiteral("ABC123"));
}

TEST(BarcodeEditorStrings, CaptionsResolveWithTheirTexts)
{
    struct Case {
        const char *key, *text;
    } cases[] = {{"3500", "Barcode Editor"}, {"3508", "0°"},          {"3509", "90°"},
                 {"3510", "180°"},           {"3511", "270°"},        {"pvAutoSize", "Auto Size"},
                 {"prInvProp", "Invalid property value"}};
    for (const Case &c : cases) {
        EXPECT_TRUE(GetResources()->Contains(QLatin1String(c.key))) << c.key;
        // The degree sign takes two bytes in UTF-8, so the expected text is decoded with fromUtf8;
        // read as Latin-1 it would become two characters.
        EXPECT_EQ(GetResStrByName(QLatin1String(c.key)), QString::fromUtf8(c.text)) << c.key;
    }
    // For these seven keys it is enough that a text exists; its wording is not checked.
    for (int key = 3501; key <= 3507; ++key)
        EXPECT_TRUE(GetResources()->Contains(QString::number(key))) << key;
}

// A stored type the library does not know is skipped or refused where the
// template is read; the dialog opens on the type the object kept.
TEST_F(BarcodeEditorTest, AnUnknownStoredTypeLeavesAKnownOneForTheDialog)
{
    // An unknown name, a number past the last type and a negative number.
    for (const char *stored : {"bcNoSuchCode", "99", "-1"}) {
        SCOPED_TRACE(stored);
        QByteArray bytes = designerTemplateText(&report);
        const QByteArray attribute = "BarType=\"bcCode128\"";
        // replace() does nothing when the text is not found. Without this check a change in how
        // the type is saved would leave the template intact and the test would pass on a valid
        // type.
        ASSERT_TRUE(bytes.contains(attribute)) << bytes.constData();
        bytes.replace(attribute, "BarType=\"" + QByteArray(stored) + '"');
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        // A new report for each stored value, so nothing from an earlier round can be found by
        // name. The form below is declared later and is destroyed before it.
        TvdxReport loaded;
        try {
            loaded.LoadFromStream(in);
        } catch (const Exception &) {
            // Refused with a message is as good as skipped.
        }
        auto *back = qobject_cast<TvdxBarCodeView *>(loaded.FindObject(QStringLiteral("BarCode1")));
        if (!back)
            continue;
        // The type is used as an index into the combo box, so it has to lie below TypeCount before
        // the dialog opens on it.
        ASSERT_LT(int(back->BarType()), int(TvdxBarcode::TypeCount));
        TvdxBarcodeEditorForm form(designer.get());
        form.SetBarcode(back);
        form.show();
        EXPECT_EQ(form.TypeCB->currentIndex(), int(back->BarType()));
        QTest::mouseClick(form.OkB, Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

TEST_F(BarcodeEditorTest, MenuSwitchesEverySelectedBarcodeAndDoubleClickOpensTheDialog)
{
    auto *other = new TvdxBarCodeView(bar->Parent());
    other->SetName(QStringLiteral("BarCode2"));
    designer->SelectedObjects()->Add(bar);
    designer->SelectedObjects()->Add(other);
    QMenu menu;
    // The editor comes from the registry, as it would in the designer, so this also checks which
    // editor class is registered for the barcode.
    std::unique_ptr<TvdxComponentEditor> editor(
        vdxComponentEditorRegistry().GetComponentEditor(bar, designer.get(), &menu));
    ASSERT_NE(dynamic_cast<TvdxBarcodeEditor *>(editor.get()), nullptr);
    editor->GetMenuItems();
    // Its own two items, then those of every view.
    QList<int> tags;
    // Nothing is filtered here: a separator would show up as a 0, so the expected list also proves
    // that there is none.
    for (QAction *a : menu.actions())
        tags << a->data().toInt();
    EXPECT_EQ(tags, (QList<int>{1, 2, 51, 52, 53, 54}));
    EXPECT_EQ(menu.actions().at(0)->text(), QStringLiteral("Calc Checksum"));
    EXPECT_EQ(menu.actions().at(4)->text(), QStringLiteral("Visible"));
    EXPECT_TRUE(menu.actions().at(4)->isChecked());
    // The second argument is the new state of the item. Tag 1 sets the checksum, 2 the shown text
    // and 53 the visibility, each on both selected barcodes. The unknown tag 7 returns false.
    EXPECT_TRUE(editor->Execute(1, true));
    EXPECT_TRUE(editor->Execute(2, false));
    EXPECT_TRUE(bar->CalcCheckSum());
    EXPECT_TRUE(other->CalcCheckSum());
    EXPECT_FALSE(other->ShowText());
    EXPECT_TRUE(editor->Execute(53, false));
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(editor->Execute(7, true));
    // The double click: the dialog, answered OK by the provider.
    QStringList shown;
    // Runs in place of the modal loop: it notes which dialog was opened and answers OK, so Edit()
    // returns without a user. The lambda holds shown by reference, so shown must exist as long as
    // dialogs can open.
    ui.OnShowModal = [&shown](QDialog &d) {
        shown << d.objectName();
        return int(mrOk);
    };
    EXPECT_TRUE(editor->Edit());
    EXPECT_EQ(shown, QStringList{QStringLiteral("vdxBarcodeEditorForm")});
    // Internal barcodes of a composite keep their own editor; 2D objects get theirs.
    TvdxBarCodeInternalView internal;
    std::unique_ptr<TvdxComponentEditor> ie(vdxComponentEditorRegistry().GetComponentEditor(&internal, designer.get(), nullptr));
    EXPECT_NE(dynamic_cast<TvdxBarCodeInternalEditor *>(ie.get()), nullptr);
    TvdxBarcode2DView twoD;
    std::unique_ptr<TvdxComponentEditor> te(vdxComponentEditorRegistry().GetComponentEditor(&twoD, designer.get(), nullptr));
    EXPECT_NE(dynamic_cast<TvdxBarcode2DEditor *>(te.get()), nullptr);
}

} // namespace
