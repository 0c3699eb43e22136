// The picture dialog: the status line, loading through the file prompt,
// copying an SVG picture as its text, pasting images and SVG text, refusing
// anything else with the picture kept, and the view shrinking only pictures
// larger than itself.
#include "common/TestSupport.h"
#include "core/vdGraphic.h"
#include "core/vdResources.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The tests feed the picture dialog from bytes built in memory, through a file, the clipboard or
// its picture object, and read back the status line, the graphic held and the messages recorded by
// the headless UI provider. DecodePicture turns bytes into a graphic that SetGraphicOwned then
// takes over. Setting a graphic that way bypasses the dialog's buttons, so tests that go on to
// check the status or the view call UpdateStatus first. The clipboard belongs to the whole
// application and is cleared around each test.
const char *const pictureEditorSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"60\">"
    "<rect x=\"0\" y=\"0\" width=\"120\" height=\"60\" fill=\"#ff0000\"/></svg>";

// Encodes a plain one-colour image as PNG. PNG is lossless, so tests can compare pixels for the
// exact colour.
QByteArray pictureEditorPng(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes and must be open before the image is saved to it.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "PNG");
    return bytes;
}

class PictureEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        // Content left by an earlier test could otherwise be pasted here.
        QGuiApplication::clipboard()->clear();
        form = std::make_unique<TvdxPictureEditorForm>();
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The dialog goes while the headless provider is still in place; holding both by pointer
        // makes this order explicit.
        form.reset();
        QGuiApplication::clipboard()->clear();
        provider.reset();
    }
    QString status() const { return form->StatusPanel->text(); }
    int invalidImagePrompts() const
    {
        // File prompts are recorded in the same list, so only messages with exactly this text are
        // counted.
        int n = 0;
        for (const auto &p : ui.Prompts())
            if (p.text == QStringLiteral("Invalid image format"))
                ++n;
        return n;
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxPictureEditorForm> form;
};

} // namespace

TEST_F(PictureEditorTest, AnEmptyPictureShowsEmptyAndALoadedOneItsSize)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Picture"));
    EXPECT_EQ(status(), QStringLiteral("Empty"));
    const QString file = dir.file(QStringLiteral("p.png"));
    vdtest::writeFile(file, pictureEditorPng(30, 20, Qt::blue));
    // The answer to the file prompt is queued before the click, since the prompt is answered
    // during it.
    ui.QueueText(file);
    QTest::mouseClick(form->LoadB, Qt::LeftButton);
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts().first().kind, QStringLiteral("OpenFileName"));
    // The filter offers the registered extensions, then every file.
    EXPECT_TRUE(TvdxPictureEditorForm::PictureFilter().startsWith(QStringLiteral("Pictures (")));
    EXPECT_TRUE(TvdxPictureEditorForm::PictureFilter().contains(QStringLiteral("*.png")));
    EXPECT_TRUE(TvdxPictureEditorForm::PictureFilter().endsWith(QStringLiteral("|All files|*.*")));
    EXPECT_EQ(status(), QStringLiteral("30 x 20"));
    QTest::mouseClick(form->ClearB, Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("Empty"));
    // Clearing leaves no graphic at all, not an empty one.
    EXPECT_EQ(form->Image()->Graphic(), nullptr);
}

TEST_F(PictureEditorTest, ABrokenFileIsRefusedWithAMessageAndThePictureKept)
{
    form->Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(8, 8, Qt::red)));
    const QString file = dir.file(QStringLiteral("junk.png"));
    // The first 8 bytes are the genuine PNG signature and the other 18 are plain text, so neither
    // the extension nor the signature is enough to be accepted.
    vdtest::writeFile(file, QByteArray("\x89PNG\r\n\x1a\nthis is no picture", 26));
    EXPECT_FALSE(form->LoadFile(file));
    EXPECT_EQ(invalidImagePrompts(), 1);
    EXPECT_EQ(form->Image()->Width(), 8);
}

TEST_F(PictureEditorTest, AnSvgPictureCopiesAsItsTextAndPastesBackAsAPicture)
{
    auto svg = TvdxPictureEditorForm::DecodePicture(QByteArray(pictureEditorSvg));
    ASSERT_TRUE(svg) << "the SVG format is registered";
    // Ownership moves into the dialog's picture; svg is empty from here on.
    form->Image()->SetGraphicOwned(std::move(svg));
    QTest::mouseClick(form->CopyB, Qt::LeftButton);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The copy must offer text only, so that the paste below has to go through the SVG text.
    EXPECT_FALSE(data->hasImage());
    // The picture's text as the SVG format keeps it (with a closing line break).
    EXPECT_EQ(data->text().trimmed(), QString::fromLatin1(pictureEditorSvg));

    // Clearing empties the dialog but not the clipboard, so whatever appears next came from the
    // paste.
    QTest::mouseClick(form->ClearB, Qt::LeftButton);
    QTest::mouseClick(form->PasteB, Qt::LeftButton);
    ASSERT_TRUE(form->Image()->Graphic());
    EXPECT_EQ(form->Image()->Graphic()->ClassName(), QStringLiteral("TvdxSVGGraphic"));
    EXPECT_EQ(status(), QStringLiteral("120 x 60"));
    EXPECT_EQ(invalidImagePrompts(), 0);
}

TEST_F(PictureEditorTest, ARasterPictureCopiesAsAnImageAndPastesWithItsPixels)
{
    form->Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(16, 12, QColor(0, 128, 0))));
    QTest::mouseClick(form->CopyB, Qt::LeftButton);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(16, 12));
    EXPECT_EQ(QColor(copied.pixel(5, 5)), QColor(0, 128, 0));

    // Size and colour both differ from the picture copied above, so a paste that did nothing would
    // fail the checks.
    QImage other(40, 10, QImage::Format_RGB32);
    other.fill(Qt::yellow);
    QGuiApplication::clipboard()->setImage(other);
    QTest::mouseClick(form->PasteB, Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("40 x 10"));
    EXPECT_EQ(form->Image()->Graphic()->ClassName(), QStringLiteral("TBitmap"));
    EXPECT_EQ(QColor(form->Image()->Graphic()->ToImage().pixel(3, 3)), QColor(Qt::yellow));
}

// Each case puts one kind of unusable data on the clipboard and pastes it over the same 9 x 7
// picture. A refusal adds exactly one message and leaves both the graphic and the status alone.
TEST_F(PictureEditorTest, PastingNeitherAPictureNorPictureTextIsRefusedAndThePictureKept)
{
    form->Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(9, 7, Qt::red)));
    form->UpdateStatus();
    // Comparing addresses shows that the same object is still held, not an equal copy.
    const TGraphic *before = form->Image()->Graphic();
    const struct {
        const char *what;
        // A function, not a ready object, because the clipboard takes ownership of the data it is
        // given.
        std::function<QMimeData *()> make;
    } cases[] = {
        {"other data", [] {
             auto *m = new QMimeData;
             m->setData(QStringLiteral("application/x-vendari-probe"), QByteArray("abc"));
             return m;
         }},
        {"plain text", [] {
             auto *m = new QMimeData;
             m->setText(QStringLiteral("hello, no picture here"));
             return m;
         }},
        {"broken svg", [] {
             auto *m = new QMimeData;
             // It starts like an SVG but breaks off inside a tag, so looking at the beginning
             // alone would accept it.
             m->setText(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"><rect"));
             return m;
         }},
        {"empty clipboard", [] { return new QMimeData; }},
        {"64 KiB of junk", [] {
             QByteArray junk(64 * 1024, '\0');
             // The fixed seed gives the same junk on every run. Unsigned arithmetic wraps by
             // definition, and each byte is the top 8 bits of the 32-bit state.
             quint32 x = 12345;
             for (char &c : junk) {
                 x = x * 1103515245u + 12345u;
                 c = char(x >> 24);
             }
             auto *m = new QMimeData;
             m->setText(QString::fromLatin1(junk));
             return m;
         }},
        {"an SVG past the size taken", [] {
             // Valid at its start; its size alone refuses it, before any parsing.
             QString svg = QString::fromLatin1(pictureEditorSvg);
             // 33 x 1024 x 1024 = 34,603,008 spaces go in before the closing tag, where they leave
             // the document well formed.
             svg.insert(svg.indexOf(QLatin1String("</svg>")), QString(33 * 1024 * 1024, u' '));
             auto *m = new QMimeData;
             m->setText(svg);
             return m;
         }},
    };
    int expected = 0;
    for (const auto &c : cases) {
        QGuiApplication::clipboard()->setMimeData(c.make());
        QTest::mouseClick(form->PasteB, Qt::LeftButton);
        // The count runs over the whole test, so both a missing and a doubled message fail at the
        // case that caused it.
        EXPECT_EQ(invalidImagePrompts(), ++expected) << c.what;
        EXPECT_EQ(form->Image()->Graphic(), before) << c.what;
        EXPECT_EQ(status(), QStringLiteral("9 x 7")) << c.what;
    }
}

TEST_F(PictureEditorTest, OnlyPicturesLargerThanTheViewAreShrunkAndAllAreCentred)
{
    // The fixed 200 x 150 view makes the rectangles below computable.
    form->ImageView->setFixedSize(200, 150);
    QApplication::processEvents();
    form->Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(20, 10, Qt::red)));
    form->UpdateStatus();
    EXPECT_FALSE(form->ImageView->Stretched());
    // Centred at its own size: (200 - 20) / 2 = 90 and (150 - 10) / 2 = 70.
    EXPECT_EQ(form->ImageView->PictureRect(), QRect(90, 70, 20, 10));
    QImage shot = form->ImageView->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(100, 75)), QColor(Qt::red));
    // x = 85 lies 5 pixels left of the picture, so it must show background.
    EXPECT_NE(QColor(shot.pixel(85, 75)), QColor(Qt::red));

    // The width needs a scale of 200 / 800 = 0.25 and the height 150 / 300 = 0.5. The smaller one
    // fits both and keeps the proportions: 200 x 75, with its top at 75 / 2 = 37 after dropping
    // the half.
    form->Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(800, 300, Qt::blue)));
    form->UpdateStatus();
    EXPECT_TRUE(form->ImageView->Stretched());
    const QRect r = form->ImageView->PictureRect();
    EXPECT_EQ(r.width(), 200);
    EXPECT_EQ(r.height(), 75);
    EXPECT_EQ(r.top(), 37);
    shot = form->ImageView->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(5, 75)), QColor(Qt::blue));
    // y = 20 is above the picture's top at 37.
    EXPECT_NE(QColor(shot.pixel(100, 20)), QColor(Qt::blue));
    // The status gives the picture's own size, not the shrunken one.
    EXPECT_EQ(status(), QStringLiteral("800 x 300"));
}

TEST_F(PictureEditorTest, TheEditFunctionReplacesThePictureOnlyAfterOk)
{
    TPicture picture;
    picture.SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(5, 5, Qt::red)));
    // The hook stands in for the modal loop: it acts on the dialog and returns the button's
    // result. Here the dialog is cleared and then cancelled, and the caller's picture must keep
    // its width of 5.
    ui.OnShowModal = [](QDialog &d) {
        static_cast<TvdxPictureEditorForm &>(d).ClearClick();
        return int(mrCancel);
    };
    EXPECT_FALSE(vdxEditPicture(&picture));
    EXPECT_EQ(picture.Width(), 5);
    ui.OnShowModal = [](QDialog &d) {
        auto &form = static_cast<TvdxPictureEditorForm &>(d);
        // The dialog starts with the caller's picture, which the cancelled run left unchanged.
        EXPECT_EQ(form.StatusPanel->text(), QStringLiteral("5 x 5"));
        form.Image()->SetGraphicOwned(TvdxPictureEditorForm::DecodePicture(pictureEditorPng(7, 3, Qt::red)));
        return int(mrOk);
    };
    EXPECT_TRUE(vdxEditPicture(&picture));
    EXPECT_EQ(picture.Width(), 7);
}

TEST_F(PictureEditorTest, F1OpensThePictureTopic)
{
    QString shown;
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { shown = path; });
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The viewer is static and its lambda refers to the local shown, so it is removed before that
    // variable goes out of scope.
    TvdStringResources::SetHelpViewer({});
    EXPECT_TRUE(shown.endsWith(QStringLiteral("::/Picture_object.htm"))) << shown.toStdString();
}
