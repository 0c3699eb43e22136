// The signature editor: its captions from the resources, a preview that
// shrinks a large object into the box without touching its size or place,
// check boxes and radios writing the working copy, OK writing it back and
// Cancel leaving the object as it was after pictures were imported, and an
// imported logo kept with the template.
#include "common/TestSupport.h"
#include "core/vdGraphic.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "designer/periphery/picture/vdxSignatureEditor.h"
#include "engine/vdxPreviewPages.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdFont.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_signature.h"
#include "tests/report/ViewSheet.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the signature editor without a user and checks what reaches the edited object. The form
// works on its own copy: before OK only the copy may differ, OK writes it back and Cancel drops
// it. Dialogs that would wait for input go to the provider's OnShowModal function, which works
// their controls and returns the result. Later tests compare preview pixels and follow a logo
// through saving, loading and preparing. The helper here encodes a plain image as PNG and decodes
// it with the picture editor's own decoder, so a test can tell pictures apart by their width.
std::unique_ptr<TGraphic> signatureEditorPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "PNG");
    return TvdxPictureEditorForm::DecodePicture(bytes);
}

class SignatureEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        view = std::make_unique<TvdxDigitalSignatureView>();
        view->SetName(QStringLiteral("Signature1"));
        view->SetKind(TvdxDigitalSignatureView::skVisible);
        view->SetBounds(37, 11, 400, 100);
        // A black frame on all four sides gives the pixel checks lines to look for in the preview.
        view->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        view->Frame()->SetColor(0);
        view->Frame()->SetWidth(2);
    }
    // The object goes first and the provider's scope after it. The provider itself is a member and
    // is destroyed later still, so the scope does not point to a dead one.
    void TearDown() override
    {
        view.reset();
        provider.reset();
    }

    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxDigitalSignatureView> view;
};

// True when the pixel or its neighbour above or below has a gray value under 96. The extra rows
// allow for a scaled line landing one pixel off; rows outside the image are skipped, while x must
// lie inside it.
bool signatureDarkAt(const QImage &img, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        if (y + dy >= 0 && y + dy < img.height() && qGray(img.pixel(x, y + dy)) < 96)
            return true;
    return false;
}

} // namespace

TEST_F(SignatureEditorTest, CaptionsComeFromTheResourcesByTag)
{
    TvdxSignatureEditorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Signature Editor"));
    EXPECT_EQ(form.SignatureGroupBox->title(), QStringLiteral("Preview"));
    EXPECT_EQ(form.ImportPictureButton->text(), QStringLiteral("Import..."));
    EXPECT_EQ(form.OkButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.Tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(form.Tabs->tabText(1), QStringLiteral("Customization"));
    EXPECT_EQ(form.ImpotrGraphicButton->toolTip(), QStringLiteral("Import..."));
    EXPECT_FALSE(form.NameCheckBox->text().isEmpty());
}

TEST_F(SignatureEditorTest, AnObjectTwiceTheBoxIsDrawnAtHalfSizeAndKeepsItsSizeAndPlace)
{
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.SamplePaintBox->setFixedSize(200, 100);
    form.show();
    QApplication::processEvents();
    // The width decides: 200 / 400 = 0.5, while the height alone would allow 100 / 100 = 1. The
    // drawing is then 200 by 50 and centred, with (100 - 50) / 2 = 25 above it.
    EXPECT_DOUBLE_EQ(form.SamplePaintBox->Scale(), 0.5);
    EXPECT_EQ(form.SamplePaintBox->TargetRect(), QRectF(0, 25, 200, 50));
    const QImage shot = form.SamplePaintBox->grab().toImage();
    // The frame's top and bottom lines at a quarter and three quarters of the box.
    EXPECT_TRUE(signatureDarkAt(shot, 100, 25));
    // The last row of the drawing is 25 + 50 - 1 = 74.
    EXPECT_TRUE(signatureDarkAt(shot, 100, 74));
    EXPECT_FALSE(signatureDarkAt(shot, 100, 10));
    EXPECT_FALSE(signatureDarkAt(shot, 100, 50));
    EXPECT_FALSE(signatureDarkAt(shot, 100, 90));
    // Neither the object nor the editor's copy may be resized or moved to make the preview fit.
    for (const TvdxDigitalSignatureView *v : {static_cast<const TvdxDigitalSignatureView *>(view.get()),
                                              static_cast<const TvdxDigitalSignatureView *>(form.Copy())}) {
        EXPECT_EQ(v->Width(), 400);
        EXPECT_EQ(v->Height(), 100);
        EXPECT_EQ(v->Left(), 37);
        EXPECT_EQ(v->Top(), 11);
    }
}

TEST_F(SignatureEditorTest, ASmallObjectIsNeverEnlarged)
{
    view->SetBounds(0, 0, 40, 20);
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.SamplePaintBox->setFixedSize(200, 100);
    form.show();
    QApplication::processEvents();
    // The box could take the object five times over, 200 / 40 and 100 / 20, but the scale stops at
    // 1. Centring gives (200 - 40) / 2 = 80 and (100 - 20) / 2 = 40.
    EXPECT_DOUBLE_EQ(form.SamplePaintBox->Scale(), 1.0);
    EXPECT_EQ(form.SamplePaintBox->TargetRect(), QRectF(80, 40, 40, 20));
}

TEST_F(SignatureEditorTest, ControlsLoadFromTheObjectAndOkWritesTheCopyBack)
{
    // Values other than the defaults, so the controls can show them only by reading the object.
    view->CustomData()->SetShowReason(false);
    view->CustomData()->SetGraphicType(TvdxCustomSignatureData::gtImported);
    view->SetKeepAspectRatio(false);
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.show();
    EXPECT_FALSE(form.ReasonCheckBox->isChecked());
    EXPECT_TRUE(form.NameCheckBox->isChecked());
    EXPECT_TRUE(form.gtImportedRadioButton->isChecked());
    EXPECT_FALSE(form.KeepAspectCheckBox->isChecked());
    EXPECT_EQ(form.FontButton->text(), view->Font()->Name());

    // click() acts as a user would: it toggles the box and sends the signals through which the
    // form changes its copy.
    form.NameCheckBox->click();
    form.gtNoRadioButton->click();
    form.CustomizableCheckBox->click();
    EXPECT_FALSE(form.Copy()->CustomData()->ShowName());
    EXPECT_TRUE(view->CustomData()->ShowName()) << "only the copy changes before OK";
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    EXPECT_FALSE(view->CustomData()->ShowName());
    EXPECT_EQ(view->CustomData()->GraphicType(), TvdxCustomSignatureData::gtNo);
    EXPECT_TRUE(view->Customizable());
    // Set before the editor opened and not touched in it, so it must survive the copying back.
    EXPECT_FALSE(view->CustomData()->ShowReason());
}

TEST_F(SignatureEditorTest, CancelAfterImportingPicturesLeavesTheObjectUnchanged)
{
    // The object starts with a picture 10 wide; the imported ones are 31, 32 and 33 wide.
    view->Picture()->SetGraphicOwned(signatureEditorPicture(10, 10));
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.show();
    int editors = 0;
    ui.OnShowModal = [&](QDialog &d) {
        auto *pe = qobject_cast<TvdxPictureEditorForm *>(&d);
        if (!pe)
            return int(mrCancel);
        ++editors;
        // The running number goes into the width, so the checks below tell which button filled
        // which picture.
        pe->Image()->SetGraphicOwned(signatureEditorPicture(30 + editors, 20));
        return int(mrOk);
    };
    form.ImportPictureButton->click();
    form.ImpotrGraphicButton->click();
    form.ImportLogoButton->click();
    EXPECT_EQ(editors, 3);
    EXPECT_EQ(form.Copy()->Picture()->Width(), 31);
    EXPECT_EQ(form.Copy()->CustomData()->NamePicture()->Width(), 32);
    EXPECT_EQ(form.Copy()->CustomData()->LogoPicture()->Width(), 33);
    // One more change to the copy that Cancel has to drop.
    form.DateCheckBox->click();
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);

    EXPECT_EQ(view->Picture()->Width(), 10);
    EXPECT_EQ(view->CustomData()->NamePicture()->Width(), 0);
    // Compared only with the imported width, since the object may hold a default logo of its own.
    EXPECT_NE(view->CustomData()->LogoPicture()->Width(), 33);
    EXPECT_TRUE(view->CustomData()->ShowDate());
}

TEST_F(SignatureEditorTest, TheFontComesFromTheReplaceableDialog)
{
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    // The dialog is a replaceable function shared by all signature editors, so the old one is kept
    // and put back after the click.
    auto saved = TvdxSignatureEditorForm::FontDialog();
    TvdxSignatureEditorForm::FontDialog() = [](QWidget *, TvdFont &font) {
        font.SetName(QStringLiteral("Courier New"));
        font.SetStyle(TvdFont::fsBold);
        return true;
    };
    form.FontButton->click();
    TvdxSignatureEditorForm::FontDialog() = saved;
    EXPECT_EQ(form.Copy()->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(form.FontButton->text(), QStringLiteral("Courier New"));
    EXPECT_NE(view->Font()->Name(), QStringLiteral("Courier New"));
}

TEST_F(SignatureEditorTest, TheComponentEditorOfSignatureViewsOpensTheEditor)
{
    // The registry picks the editor from the object alone; no designer is passed.
    std::unique_ptr<TvdxComponentEditor> editor(
        vdxComponentEditorRegistry().GetComponentEditor(view.get(), nullptr, nullptr));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(dynamic_cast<TvdxSignatureEditor *>(editor.get()));
    EXPECT_TRUE(editor->HasEditor());
    ui.OnShowModal = [](QDialog &d) {
        auto &form = static_cast<TvdxSignatureEditorForm &>(d);
        form.LocationCheckBox->click();
        form.accept();
        return int(mrOk);
    };
    // Edit returns true after OK and false after Cancel. The location starts as shown: the first
    // run switches it off and keeps that, the second switches it on in the copy only, so the
    // object still has it off.
    EXPECT_TRUE(editor->Edit());
    EXPECT_FALSE(view->CustomData()->ShowLocation());
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxSignatureEditorForm &>(d).LocationCheckBox->click();
        return int(mrCancel);
    };
    EXPECT_FALSE(editor->Edit());
    EXPECT_FALSE(view->CustomData()->ShowLocation());
}

TEST_F(SignatureEditorTest, FillAndFrameEditorsChangeTheCopyOnly)
{
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    ui.OnShowModal = [](QDialog &d) {
        if (auto *fill = qobject_cast<TvdxFillEditorForm *>(&d)) {
            // The page left open in the fill editor decides the kind of fill that is taken over.
            fill->Tabs->setCurrentWidget(fill->GradientTS);
            return int(mrOk);
        }
        if (auto *frame = qobject_cast<TvdxFrameEditorForm *>(&d)) {
            frame->Frame()->SetTyp(TvdxFrame::ftTop);
            return int(mrOk);
        }
        // A dialog that is neither of the two is cancelled and changes nothing.
        return int(mrCancel);
    };
    form.FillButton->click();
    form.FrameButton->click();
    EXPECT_EQ(form.Copy()->FillType(), ftGradient);
    EXPECT_EQ(form.Copy()->Frame()->Typ(), TvdxFrame::TvdxFrameTypes(TvdxFrame::ftTop));
    // The object still has its brush fill and full frame until OK is clicked.
    EXPECT_EQ(view->FillType(), ftBrush);
    EXPECT_EQ(view->Frame()->Typ(), TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    EXPECT_EQ(view->FillType(), ftGradient);
    EXPECT_EQ(view->Frame()->Typ(), TvdxFrame::TvdxFrameTypes(TvdxFrame::ftTop));
}

TEST_F(SignatureEditorTest, OnlyTheMainPictureGoesToTheDesignersPictureCache)
{
    // Records the objects handed to the picture cache, in order, in place of a real designer.
    struct CacheDesigner : TvdxCustomDesigner {
        CacheDesigner() : TvdxCustomDesigner(nullptr, nullptr) {}
        void AddPictureToCache(TvdxComponent *picView) override { Added << picView; }
        QList<TvdxComponent *> Added;
    } designer;
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.ReportDesigner = &designer;
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxPictureEditorForm &>(d).Image()->SetGraphicOwned(signatureEditorPicture(12, 12));
        return int(mrOk);
    };
    // The two pictures that must not reach the cache come first, so the list can be checked as
    // empty before the main one is imported.
    form.ImpotrGraphicButton->click();
    form.ImportLogoButton->click();
    EXPECT_TRUE(designer.Added.isEmpty());
    form.ImportPictureButton->click();
    ASSERT_EQ(designer.Added.size(), 1);
    // The cache gets the editor's copy, which holds the new picture, and not the object being
    // edited.
    EXPECT_EQ(designer.Added.first(), form.Copy());
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    form.ImportPictureButton->click();
    EXPECT_EQ(designer.Added.size(), 1) << "nothing after a cancelled picture editor";
}

// The preview shows what the object would draw after every change made in
// the editor, the same pixels as an object that never drew before: the
// generated picture is kept between paints only while nothing it shows
// stays the same.
TEST_F(SignatureEditorTest, ThePreviewFollowsEveryChangeOfTheGeneratedPicture)
{
    view->SetCustomizable(true);
    view->CustomData()->SetShowDate(false);
    TvdxSignatureEditorForm form;
    form.SetSignature(view.get());
    form.SamplePaintBox->setFixedSize(400, 100);
    form.show();
    QApplication::processEvents();
    QTabBar *tabs = form.Tabs->tabBar();
    // Mouse clicks need visible controls, so the page with the boxes is opened first.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(form.Tabs->currentIndex(), 1);
    // Paints once before grabbing, so a picture kept from an earlier paint would be used here if
    // it were still held. One fixed pixel format makes the images comparable.
    auto shot = [](TvdxSignatureEditorForm &f) {
        f.SamplePaintBox->repaint();
        return f.SamplePaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The copy's state drawn by a new object in a new editor.
    auto fresh = [&] {
        // This object has never drawn, so it has no kept picture and its preview serves as the
        // reference.
        TvdxDigitalSignatureView other;
        other.SetName(QStringLiteral("Signature2"));
        other.Assign(form.Copy());
        TvdxSignatureEditorForm second;
        second.SetSignature(&other);
        second.SamplePaintBox->setFixedSize(form.SamplePaintBox->size());
        second.show();
        QApplication::processEvents();
        return shot(second);
    };
    QImage before = shot(form);
    // Without this equality at the start the later comparisons would prove nothing.
    ASSERT_EQ(before, fresh());
    // The first check catches an old picture shown again, the second a new one that missed part of
    // the change. Each step is compared with the one just before it, so a change must show by
    // itself.
    auto expectRedrawn = [&](const char *what) {
        QApplication::processEvents();
        const QImage now = shot(form);
        EXPECT_NE(now, before) << what;
        EXPECT_EQ(now, fresh()) << what;
        before = now;
    };
    // The logo box is first and last, so the logo is switched once and then switched back, with
    // other changes in between.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             form.LogoCheckBox, form.ReasonCheckBox, form.LabelsCheckBox, form.RTLCheckBox, form.gtNoRadioButton,
             form.gtNameRadioButton, form.LogoCheckBox}) {
        // Near the left edge, on the box's indicator; a click in the empty space beside a short
        // caption would not toggle it.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        expectRedrawn(qPrintable(b->objectName()));
    }

    auto saved = TvdxSignatureEditorForm::FontDialog();
    TvdxSignatureEditorForm::FontDialog() = [](QWidget *, TvdFont &font) {
        font.SetStyle(TvdFont::fsBold);
        font.SetColor(0x0000C0);
        return true;
    };
    // The font button is on the first page, so that page has to be shown before the click.
    QTest::mouseClick(form.Tabs->tabBar(), Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseClick(form.FontButton, Qt::LeftButton);
    TvdxSignatureEditorForm::FontDialog() = saved;
    expectRedrawn("font");

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxPictureEditorForm &>(d).Image()->SetGraphicOwned(signatureEditorPicture(60, 60));
        return int(mrOk);
    };
    QTest::mouseClick(form.ImportLogoButton, Qt::LeftButton);
    expectRedrawn("logo");

    // A smaller box draws the same picture scaled: nothing to make again.
    form.SamplePaintBox->setFixedSize(200, 50);
    QApplication::processEvents();
    // 200 / 400 and 50 / 100 both give 0.5, so the drawing fills the box. The reference editor
    // takes its box size from this one and is halved too.
    EXPECT_EQ(shot(form), fresh()) << "half size";
}

namespace {

// A report with one visible, generated signature on its title band.
struct SignatureReport {
    TvdxReport report;
    // Owned by the report through the band and the page, so it is valid as long as this struct
    // lives.
    TvdxDigitalSignatureView *view = nullptr;
    SignatureReport()
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 0, 700, 200);
        view = new TvdxDigitalSignatureView(band);
        view->SetName(QStringLiteral("Signature1"));
        view->SetBounds(0, 0, 400, 100);
        view->SetKind(TvdxDigitalSignatureView::skVisible);
        view->SetCustomizable(true);
    }
};

using vdtest::saveBytes;

// An empty picture gives a null image, which differs from any real logo. The common format lets
// images from different sources be compared pixel by pixel.
QImage logoPixels(const TvdxDigitalSignatureView *v)
{
    const TGraphic *g = v->CustomData()->LogoPicture()->Graphic();
    return g ? g->ToImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The first signature among the page's objects, or null when there is none.
TvdxDigitalSignatureView *signatureOn(TvdxReportPage *page)
{
    for (TvdxComponent *c : page->AllObjects())
        if (auto *v = qobject_cast<TvdxDigitalSignatureView *>(c))
            return v;
    return nullptr;
}

// Counts exact matches of the three colour bytes and ignores the alpha byte; blended pixels at an
// edge are not counted.
int pixelsOf(const QImage &img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (color & 0xffffff);
    return n;
}

} // namespace

// A logo imported in the editor is the object's after OK, stays with the
// template through saving and loading and goes with it into the prepared
// pages; a template whose logo is the default one saves as before.
TEST_F(SignatureEditorTest, AnImportedLogoIsKeptWithTheTemplate)
{
    SignatureReport sheet;
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("logo.png"));
    QImage logo(8, 6, QImage::Format_RGB32);
    logo.fill(qRgb(0, 0, 255));
    // One red corner in a blue picture, so a turned or mirrored logo or one with swapped colours
    // would not compare equal.
    logo.setPixel(0, 0, qRgb(255, 0, 0));
    ASSERT_TRUE(logo.save(file, "PNG"));

    std::unique_ptr<TvdxComponentEditor> editor(
        vdxComponentEditorRegistry().GetComponentEditor(sheet.view, nullptr, nullptr));
    ASSERT_TRUE(editor);
    int pictureEditors = 0;
    // Called twice, one call inside the other: the signature editor comes first, and the click on
    // its logo button brings in the picture editor before the first call has returned.
    ui.OnShowModal = [&](QDialog &d) {
        if (auto *pe = qobject_cast<TvdxPictureEditorForm *>(&d)) {
            ++pictureEditors;
            pe->show();
            // The file name must be waiting before the load button asks for it.
            ui.QueueText(file);
            QTest::mouseClick(pe->LoadB, Qt::LeftButton);
            QTest::mouseClick(pe->OkB, Qt::LeftButton);
            return int(mrOk);
        }
        auto &form = static_cast<TvdxSignatureEditorForm &>(d);
        form.show();
        QApplication::processEvents();
        QTabBar *tabs = form.Tabs->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(form.ImportLogoButton, Qt::LeftButton);
        QTest::mouseClick(form.OkButton, Qt::LeftButton);
        return int(mrOk);
    };
    ASSERT_TRUE(editor->Edit());
    ASSERT_EQ(pictureEditors, 1);
    EXPECT_EQ(logoPixels(sheet.view), logo) << "the object has the logo after OK";

    TvdxReport back;
    {
        // The buffer reads from this array without copying it, so the array is declared first and
        // outlives it.
        QByteArray bytes = saveBytes(sheet.report);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        back.LoadFromStream(in);
    }
    auto *loaded = qobject_cast<TvdxDigitalSignatureView *>(back.FindObject(QStringLiteral("Signature1")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(logoPixels(loaded), logo) << "the logo is read back";

    // Prepares the loaded report and not the first one, so the logo has to pass through the file
    // before it reaches the page.
    ASSERT_TRUE(back.PrepareReport(true)) << back.ErrorMessage().toStdString();
    auto *pages = dynamic_cast<TvdxPreviewPages *>(back.PreviewPages());
    ASSERT_TRUE(pages);
    ASSERT_GE(pages->GetCount(), 1);
    TvdxDigitalSignatureView *prepared = signatureOn(pages->GetPage(0));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(logoPixels(prepared), logo) << "the prepared page has the logo";
    QImage page(800, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The canvas ends with this block, so painting on the image is finished before its pixels
        // are counted.
        QPainterCanvas canvas(page);
        pages->DrawPage(0, canvas, 1, 1, 0, 0);
    }
    // The logo has only 8 * 6 - 1 = 47 blue pixels, so more than 1000 on the page means that it is
    // drawn enlarged.
    EXPECT_GT(pixelsOf(page, qRgb(0, 0, 255)), 1000) << "the printed page shows the logo";

    // Without an imported logo nothing more is written, also after the
    // default logo was drawn.
    SignatureReport plain;
    // Saved before anything is drawn, to compare with the bytes saved after drawing.
    const QByteArray before = saveBytes(plain.report);
    EXPECT_FALSE(before.contains("PropData")) << before.constData();
    QImage drawn(420, 120, QImage::Format_RGB32);
    {
        QPainterCanvas canvas(drawn);
        plain.view->Draw(canvas, 1, 1, 0, 0);
    }
    // Drawing put the default logo into the picture, so a filled picture alone does not mean an
    // imported logo. HasOwnLogo tells the two apart, and the saved bytes stay the same.
    ASSERT_TRUE(plain.view->CustomData()->LogoPicture()->Graphic());
    EXPECT_FALSE(plain.view->CustomData()->HasOwnLogo());
    EXPECT_EQ(saveBytes(plain.report), before);
}
