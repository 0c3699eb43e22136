// Text in the preview window is spaced as the PDF of the same page sets it,
// at every zoom and device scale: each glyph where the layout puts it, not
// at the screen font's advances rounded one by one and evened out in lumps
// ("Cabl e ties", "LE D bulb" at 200 %).
#include "PreviewTestSupport.h"

#include "common/GlyphStarts.h"
#include "common/TestSupport.h"
#include "export/pdf/vdxExportPDF.h"
#include "preview/vdxComboBox.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

namespace {

using namespace vdtest;

// The product label's texts: bold Arial of 13 pixels, as the sample sets them.
const char *const kTexts[] = {"Cable ties 200 mm", "LED bulb E27 9 W", "Copper wire 1.5 mm2"};

struct LabelReport {
    LabelReport()
    {
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperSize(256);
        page->SetPaperWidth(58);
        page->SetPaperHeight(40);
        page->SetLeftMargin(0);
        page->SetTopMargin(0);
        page->SetRightMargin(0);
        page->SetBottomMargin(0);
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("Title"));
        band->SetBounds(0, 0, 219, 150);
        int i = 0;
        for (const char *text : kTexts) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(++i));
            m->SetBounds(7.55906L, 3.77953L + 30 * (i - 1), 204.09462L, 18.89765L);
            m->SetText(QString::fromLatin1(text));
            m->Font()->SetName(QStringLiteral("Arial"));
            m->Font()->SetHeight(-13);
            m->Font()->SetStyle(TvdFont::fsBold);
            m->Font()->SetColor(clBlack);
        }
    }
    // Found afresh: preparing reads the template back.
    QList<TvdxMemoView *> memos() const
    {
        QList<TvdxMemoView *> list;
        for (int i = 1; i <= int(std::size(kTexts)); ++i)
            list.append(qobject_cast<TvdxMemoView *>(report.FindObject(QStringLiteral("Memo%1").arg(i))));
        return list;
    }
    TvdxReport report;
};

// The box of a memo at a zoom, in pixels from the page's corner.
QRect memoBox(const TvdxMemoView *m, double zoom)
{
    const auto px = [zoom](long double v) { return int(std::lround(double(v) * zoom)); };
    return QRect(QPoint(px(m->AbsLeft()), px(m->AbsTop())),
                 QPoint(px(m->AbsLeft() + m->Width()) - 1, px(m->AbsTop() + m->Height()) - 1));
}

class PreviewTextSpacingTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(label.report.PrepareReport(true)) << label.report.ErrorMessage().toStdString();
        label.report.PreviewOptions()->SetMaximized(false);
        form = std::make_unique<TvdxPreviewForm>();
        label.report.SetPreview(form->PreviewControl());
        form->Init(&label.report);
        form->resize(800, 600);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        label.report.SetPreview(nullptr);
        form.reset();
        WidgetTest::TearDown();
    }
    // The zoom typed into the window's zoom box, as a user enters it.
    void zoomTo(int percent)
    {
        QLineEdit *edit = form->ZoomCB->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(percent));
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The shown page at the zoom of the window, from its corner; device
    // pixels at a device scale.
    QImage shownPage(double deviceScale = 1)
    {
        TvdxPreviewWorkspace *ws = form->PreviewControl()->Workspace();
        QWidget *view = ws->viewport();
        QImage img(view->size() * deviceScale, QImage::Format_RGB32);
        img.setDevicePixelRatio(deviceScale);
        img.fill(Qt::white);
        view->render(&img);
        img.setDevicePixelRatio(1);
        const TRect r = ws->ClientPageBounds(0);
        return img.copy(QRect(int(r.Left * deviceScale), int(r.Top * deviceScale), int(r.Width() * deviceScale),
                              int(r.Height() * deviceScale)));
    }
    void save(const QImage &img, const QString &name) const
    {
        if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
            img.save(qEnvironmentVariable("VD_GRAB_DIR") + QLatin1Char('/') + name);
    }
    // The report's page as poppler draws its PDF at 96 dpi times zoom.
    QImage pdfPage(double zoom)
    {
        const QString file = dir.file(QStringLiteral("label.pdf"));
        if (!QFileInfo::exists(file)) {
            TvdxPDFExport f(nullptr, true);
            f.SetShowDialog(false);
            f.SetShowProgress(false);
            f.SetFileName(file);
            EXPECT_TRUE(label.report.PreviewPages()->Export(&f)) << label.report.ErrorMessage().toStdString();
        }
        const QString prefix = file + QStringLiteral(".%1").arg(zoom);
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(96 * zoom), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), file, prefix});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QImage();
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    vdtest::TempDir dir;
    LabelReport label;
    std::unique_ptr<TvdxPreviewForm> form;
};

} // namespace

// At 200 % every glyph of a line begins twice as far along as at 100 %,
// within a pixel of the 100 % view (where places are whole pixels); pixels
// put in here and there to make up a line's width had moved glyphs into
// their neighbours and opened gaps inside words.
TEST_F(PreviewTextSpacingTest, GlyphsAtTwiceTheZoomBeginTwiceAsFarAlong)
{
    zoomTo(100);
    ASSERT_DOUBLE_EQ(form->PreviewControl()->Zoom(), 1);
    const QImage at100 = shownPage();
    zoomTo(200);
    ASSERT_DOUBLE_EQ(form->PreviewControl()->Zoom(), 2);
    const QImage at200 = shownPage();
    save(at100, QStringLiteral("spacing-100.png"));
    save(at200, QStringLiteral("spacing-200.png"));
    for (const TvdxMemoView *m : label.memos()) {
        SCOPED_TRACE(m->Text().toStdString());
        const QList<int> small = glyphStarts(at100, memoBox(m, 1));
        const QList<int> large = glyphStarts(at200, memoBox(m, 2));
        QList<int> twice;
        for (int x : small)
            twice.append(2 * x);
        ASSERT_EQ(small.size(), large.size()) << describeStarts(twice) << " / " << describeStarts(large);
        EXPECT_LE(farthestApart(twice, large), 2) << describeStarts(twice) << " / " << describeStarts(large);
    }
}

// The preview at 100 % and 200 %, and at 100 % on a screen of twice the
// density, puts the glyphs where poppler draws them from the PDF at the same
// resolution.
TEST_F(PreviewTextSpacingTest, GlyphsBeginWhereThePdfSetsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) not installed";
    const struct {
        const char *name;
        int percent;
        double deviceScale;
    } cases[] = {{"100 %", 100, 1}, {"200 %", 200, 1}, {"100 % on a double-density screen", 100, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zoomTo(c.percent);
        const double scale = c.percent / 100.0 * c.deviceScale;
        const QImage shown = shownPage(c.deviceScale);
        const QImage pdf = pdfPage(scale);
        ASSERT_FALSE(pdf.isNull());
        save(shown, QStringLiteral("spacing-preview-%1.png").arg(scale));
        save(pdf, QStringLiteral("spacing-pdf-%1.png").arg(scale));
        for (const TvdxMemoView *m : label.memos()) {
            SCOPED_TRACE(m->Text().toStdString());
            const QRect box = memoBox(m, scale);
            const QList<int> inPreview = glyphStarts(shown, box), inPdf = glyphStarts(pdf, box);
            ASSERT_EQ(inPreview.size(), inPdf.size())
                << describeStarts(inPreview) << " / " << describeStarts(inPdf);
            EXPECT_LE(farthestApart(inPreview, inPdf), 1)
                << describeStarts(inPreview) << " / " << describeStarts(inPdf);
        }
    }
}
