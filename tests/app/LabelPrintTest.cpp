// The window over the sample labels with the library's own services: the
// report's engine and the ZPL filter behind Show ZPL and Print, the raw job
// and the printer list over the test print server. The golden files are the
// filter's output as first checked here; the renderer and barcode reader
// below check them independently.
#include "DemoFakes.h"
#include "app/uDemoData.h"
#include "app/uZPLController.h"
#include "common/CupsServer.h"
#include "common/EmfBuilder.h"
#include "common/ZplRender.h"
#include "common/ZxingDecode.h"
#include "designer/shell/vdxDesgn.h"
#include "export/pdf/PdfTools.h"
#include "app/uLibraryServices.h"
#include "preview/vdxPrinters.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"
#include "core/vdGraphic.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxServiceDoubles.h"
#include "platform/CupsPrinterBackend.h"
#include "common/TestSupport.h"
#include "tools/StoredPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

QString goldenPath(const QString &name)
{
    return vdtest::dataPath(QStringLiteral("app/") + name);
}

// Compares with a golden file; VD_UPDATE_GOLDEN=1 rewrites it first.
void expectGolden(const QByteArray &bytes, const QString &name)
{
    if (qEnvironmentVariableIsSet("VD_UPDATE_GOLDEN"))
        vdtest::writeFile(goldenPath(name), bytes);
    const QByteArray golden = vdtest::readFile(goldenPath(name));
    ASSERT_FALSE(golden.isEmpty()) << "no golden file " << name.toStdString();
    EXPECT_EQ(bytes, golden) << name.toStdString();
}

QStringList decoded(const QImage &image)
{
    QStringList texts;
    for (const ZxingResult &r : ZxingDecode(image))
        texts << r.format + u':' + r.text;
    texts.sort();
    return texts;
}

// What a reader should find on a label: the data of its barcode commands.
QStringList barcodeFields(const QByteArray &label)
{
    static const QRegularExpression field(
        QStringLiteral("\\^(BC|BE|BQ)[^\\n]*\\n\\^FD(?:[HLMQ]A,)?(.*?)\\^FS"));
    QStringList r;
    for (const QRegularExpressionMatch &m : field.globalMatch(QString::fromUtf8(label))) {
        const QString kind = m.captured(1);
        r << (kind == u"BC" ? QStringLiteral("Code128:") : kind == u"BE" ? QStringLiteral("EAN-13:")
                                                                         : QStringLiteral("QRCode:")) +
                 m.captured(2);
    }
    r.sort();
    return r;
}

// The labels of a ZPL text, each from its "^XA" up to its "^XZ".
QList<QByteArray> labelsOf(const QByteArray &zpl)
{
    QList<QByteArray> labels;
    for (qsizetype from = 0, to; (to = zpl.indexOf("^XZ", from)) >= 0; from = to + 3)
        labels << zpl.mid(from, to - from);
    return labels;
}

const QString kEngineRoad = QStringLiteral("Labels went through the report engine, which is slower: ");

} // namespace

class SampleLabels : public DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        library.exporter = true;
        library.reports = true;
    }

    // Selects a copy of a sample template (its PDF would be written beside it),
    // with the text from replaced by to where from is given.
    QString select(TfrmZPL &w, const QString &name, const QByteArray &from = {}, const QByteArray &to = {})
    {
        const QString path = dir.file(name);
        QFile::remove(path);
        // A fresh copy without an earlier PDF beside it, so selecting does not
        // ask whether to replace one.
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        QByteArray templ = vdtest::readFile(QStringLiteral(VD_APP_BUILD_DIR "/") + name);
        EXPECT_FALSE(templ.isEmpty());
        if (!from.isEmpty()) {
            EXPECT_TRUE(templ.contains(from));
            templ.replace(from, to);
        }
        EXPECT_TRUE(vdtest::writeFile(path, templ));
        ui.QueueText(path);
        w.Controller()->SelectRClick();
        return path;
    }

    // Show ZPL in vector mode at a density; the text as Print would send it.
    QByteArray showZpl(TfrmZPL &w, int density)
    {
        w.PrintAB->setChecked(false);
        w.Density->setCurrentIndex(density);
        w.Controller()->ShowZPLClick();
        return vdMemoTextForPrinter(w.Memo1->toPlainText()).toUtf8();
    }
};

TEST_F(SampleLabels, ShowZplInVectorModeGivesTheGoldenLabels)
{
    struct Label {
        int index;
        QStringList barcodes; // kinds of barcode on the label, sorted
        QStringList texts;    // field texts of the label's row
    };
    struct Case {
        const char *sample;
        int density; // index of the density box
        int dpmm;
        double widthMm, heightMm;
        const char *golden;
        QList<Label> labels;
        const char *codePage = nullptr; // the window's own when null
    };
    const QList<Case> cases = {
        {"product-label.vd3", 1, 8, 58, 40, "product-label-8dpmm.zpl",
         {{10, {"Code128", "EAN-13", "QRCode"}, {"Extension lead 5 m", "Qty 2"}},
          {11, {"Code128", "EAN-13", "QRCode"}, {"Dimmer switch 400 W", "Qty 1"}}}},
        {"serial-label.vd3", 1, 8, 50, 30, "serial-label-8dpmm.zpl",
         {{6, {"Code128", "QRCode"}, {"Seria:", "CERT", "nr.:", "007", "Ceiling rose"}},
          {11, {"Code128", "QRCode"}, {"CERT", "012", "Dimmer switch 400 W"}}}},
        // 50 mm at 12 dpmm is 600 dots wide.
        {"serial-label.vd3", 2, 12, 50, 30, "serial-label-12dpmm.zpl",
         {{6, {"Code128", "QRCode"}, {"CERT", "007", "Ceiling rose"}}}, "^CI28^PW600"},
    };
    // The goldens first, each label's texts and barcode commands with them;
    // the renderer's check of what they print comes after, so a machine
    // without the renderer still compares every golden.
    QList<QByteArray> outputs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        TfrmZPL &w = open();
        select(w, QString::fromUtf8(c.sample));
        if (c.codePage)
            w.CodePage->setText(QString::fromUtf8(c.codePage));
        const QByteArray zpl = showZpl(w, c.density);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        EXPECT_TRUE(sink.jobs.isEmpty());
        EXPECT_EQ(w.PageControl1->currentIndex(), 1);
        expectGolden(zpl, QString::fromUtf8(c.golden));

        // One label per detail line, each from "^XA" with the window's
        // settings to "^XZ", the text ending where the filter ended it. The
        // field data is UTF-8: labels whose settings choose no character
        // set say so first.
        QByteArray start = "^XA" + w.CodePage->text().toUtf8();
        if (!w.CodePage->text().contains(QStringLiteral("^CI")))
            start = "^XA^CI28" + w.CodePage->text().toUtf8();
        EXPECT_EQ(zpl.count(start), 12) << start.constData();
        EXPECT_EQ(zpl.count("^XZ"), 12);
        EXPECT_TRUE(zpl.endsWith("^XZ\r\n")) << zpl.right(20).toStdString();
        for (const Label &l : c.labels) {
            const QByteArray label = labelsOf(zpl).value(l.index);
            for (const QString &t : l.texts)
                EXPECT_TRUE(label.contains("^FD" + t.toUtf8())) << l.index << ": " << t.toStdString();
            QStringList kinds;
            for (const QString &f : barcodeFields(label))
                kinds << f.section(u':', 0, 0);
            EXPECT_EQ(kinds, l.barcodes) << "label " << l.index;
        }
        outputs << zpl;
        window.reset();
        ui.ClearPrompts();
    }
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.golden);
        const QByteArray &zpl = outputs[i];
        const vdtest::ZplRenderResult rendered = vdtest::RenderZpl(zpl, c.widthMm, c.heightMm, c.dpmm);
        if (!rendered.skip.isEmpty())
            GTEST_SKIP() << rendered.skip.toStdString();
        ASSERT_TRUE(rendered.error.isEmpty()) << rendered.error.toStdString();
        const QList<QImage> &images = rendered.labels;
        ASSERT_EQ(images.size(), 12);
        // Every barcode prints readably with the data its command carries.
        for (const Label &l : c.labels)
            EXPECT_EQ(decoded(images[l.index]).join(u'|').toStdString(),
                      barcodeFields(labelsOf(zpl).value(l.index)).join(u'|').toStdString())
                << "label " << l.index;
    }
}

// Show ZPL says in the status line why the labels went the engine's slower
// way, so the template can be changed; the samples go straight from the rows
// and the line says nothing.
TEST_F(SampleLabels, ShowZplSaysWhyLabelsWentThroughTheEngine)
{
    const QByteArray page = "<TvdxReportPage Name=\"Page1\" ";
    const struct {
        const char *sample;
        bool bitmap;
        QByteArray to; // replaces page when given
        const char *why; // nullptr: the status line stays empty
    } cases[] = {
        {"product-label.vd3", false, {}, nullptr},
        {"product-label.vd3", true, {}, nullptr},
        {"serial-label.vd3", false, {}, nullptr},
        {"serial-label.vd3", true, {}, nullptr},
        {"product-label.vd3", false, page + "Columns=\"2\" ", "Page1 sets Columns"},
        {"product-label.vd3", true, page + "Columns=\"2\" ", "Page1 sets Columns"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sample) + (c.bitmap ? " bitmap" : " vector") + (c.to.isEmpty() ? "" : " with columns"));
        TfrmZPL &w = open();
        select(w, QString::fromUtf8(c.sample), c.to.isEmpty() ? QByteArray() : page, c.to);
        w.PrintAB->setChecked(c.bitmap);
        QTest::mouseClick(w.ShowZPL, Qt::LeftButton);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        EXPECT_EQ(w.PageControl1->currentIndex(), 1);
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("^XZ")));
        const QString status = w.StatusBar->currentMessage();
        EXPECT_EQ(status.toStdString(), c.why ? (kEngineRoad + QString::fromUtf8(c.why)).toStdString() : std::string());
        window.reset();
        ui.ClearPrompts();
    }
}

// Vector labels of a barcode the printer has no command for carry its data
// as plain text: the status line names it, its type, and that labels
// printed as a bitmap draw it; a bitmap job says nothing.
TEST_F(SampleLabels, ShowZplWarnsOfABarcodeThePrinterCannotDraw)
{
    for (const bool bitmap : {false, true}) {
        SCOPED_TRACE(bitmap ? "bitmap" : "vector");
        TfrmZPL &w = open();
        select(w, QStringLiteral("product-label.vd3"), "BarType=\"bcCode128\"", "BarType=\"bcCode11\"");
        w.PrintAB->setChecked(bitmap);
        QTest::mouseClick(w.ShowZPL, Qt::LeftButton);
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("^XZ")));
        EXPECT_EQ(w.StatusBar->currentMessage().toStdString(),
                  bitmap ? std::string()
                         : "Warning: Code128 (bcCode11) is no barcode the printer draws: its labels show its data as "
                           "plain text in its place; printed as a bitmap, they draw it (check Print As Bitmap)");
        window.reset();
        ui.ClearPrompts();
    }
}

// A prepared report whose pages are no pages (an element of another name)
// holds no page: refused by name as it is chosen, and nothing stays chosen.
TEST_F(SampleLabels, APreparedReportOfNoPageIsRefusedAsItIsChosen)
{
    TfrmZPL &w = open();
    const QString prepared = dir.file(QStringLiteral("empty.vp3"));
    ASSERT_TRUE(vdtest::writeFile(prepared, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                            "<preparedreport><previewpages><foo/></previewpages></preparedreport>\n"));
    ui.QueueText(prepared);
    w.Controller()->SelectRClick();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Cannot load %1: The prepared report holds no page")
                                          .arg(QDir::toNativeSeparators(prepared))});
    EXPECT_TRUE(w.Controller()->ReportFileName().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(vdChangeFileExt(prepared, QStringLiteral(".pdf"))));
    EXPECT_TRUE(sink.jobs.isEmpty());
}

// The serial label's "mm\u00b2" prints as written with the window's own
// character-set field ("^PW464^LS0", no "^CI"): the label declares UTF-8.
// Converted to Windows-1252 it travels as "^FH" codes (the renderer check of
// the declaration is ZplRenderer.TextPrintsTheSameInEveryCharacterSet).
TEST_F(SampleLabels, SerialLabelPrintsItsUnitWithTheDefaultSettings)
{
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    ASSERT_EQ(w.CodePage->text(), QStringLiteral("^PW464^LS0"));
    auto firstLabel = [](const QByteArray &zpl) { return zpl.left(zpl.indexOf("^XZ") + 3); };
    const QByteArray utf8 = firstLabel(showZpl(w, 1));
    ASSERT_TRUE(utf8.contains("^XA^CI28^PW464^LS0")) << utf8.constData();
    ASSERT_TRUE(utf8.contains("mm\xc2\xb2")) << utf8.constData();
    window.reset();
    ui.ClearPrompts();
    TfrmZPL &w2 = open();
    select(w2, QStringLiteral("serial-label.vd3"));
    w2.CodePage->setText(QStringLiteral("^CI27^PW464^LS0"));
    const QByteArray cp1252 = firstLabel(showZpl(w2, 1));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_TRUE(cp1252.contains("mm_B2")) << cp1252.constData();
}

// A character set that cannot hold the label's text is refused with a
// message naming it: no half-written label is shown or sent.
TEST_F(SampleLabels, CharacterSetThatCannotHoldTheTextIsRefused)
{
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    w.Memo1->setPlainText(QStringLiteral("^XA^FDkept^FS^XZ"));
    w.CodePage->setText(QStringLiteral("^CI29^PW464"));
    w.PrintAB->setChecked(false);
    w.Controller()->ShowZPLClick();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().join('\n').contains(QStringLiteral("^CI29"))) << messages().join('\n').toStdString();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA^FDkept^FS^XZ"));
    EXPECT_TRUE(sink.jobs.isEmpty());
}

TEST_F(SampleLabels, PreparedReportPrintsLikeItsTemplate)
{
    TfrmZPL &w = open();
    const QString prepared = dir.file(QStringLiteral("serial-label.vp3"));
    bool saved = true;
    {
        // Made like the window's reports: owned where the data sets are.
        TvdxReport report(w.Data()->ComponentOwner());
        ASSERT_TRUE(report.LoadFromFile(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3")));
        ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join('\n').toStdString();
        try {
            report.PreviewPages()->SaveToFile(prepared);
        } catch (const EAbstractError &) {
            // Prepared pages without their file format: the window says so.
            saved = false;
            ASSERT_TRUE(vdtest::writeFile(prepared, "<preparedreport/>"));
        }
    }
    ui.QueueText(prepared);
    w.Controller()->SelectRClick();
    EXPECT_TRUE(w.Controller()->IsPreparedReport());
    EXPECT_FALSE(w.DesignR->isEnabled());
    if (saved) {
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        expectGolden(showZpl(w, 1), QStringLiteral("serial-label-8dpmm.zpl"));
        EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    } else {
        w.Controller()->ShowZPLClick();
        const QString expected = QStringLiteral("Cannot load the prepared report %1: prepared reports cannot be "
                                                "read in this build")
                                     .arg(prepared);
        EXPECT_EQ(messages(), QStringList({expected, expected}));
        EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
    }
}

TEST_F(SampleLabels, TemplateThatDoesNotLoadIsNamedAndNotKeptSelected)
{
    printers.names = {QStringLiteral("A-Printer")};
    TfrmZPL &w = open();
    w.Memo1->setPlainText(QStringLiteral("^XA^FDkept^FS^XZ"));
    const QString broken = dir.file(QStringLiteral("broken.vd3"));
    ASSERT_TRUE(vdtest::writeFile(broken, "<TvdxReport><TvdxReportPage Name=\"P\"><Tvdx"));
    ui.QueueText(broken);
    w.Controller()->SelectRClick(); // its PDF step loads the template
    const QStringList m = messages();
    ASSERT_EQ(m.size(), 1) << m.join('\n').toStdString();
    EXPECT_TRUE(m[0].startsWith(QStringLiteral("Cannot load ")) && m[0].contains(QStringLiteral("broken.vd3")))
        << m[0].toStdString();
    // Nothing stays chosen: Print and Show ZPL ask for a report again.
    EXPECT_TRUE(w.Controller()->ReportFileName().isEmpty());
    EXPECT_FALSE(w.LRepName->isVisibleTo(&w));
    EXPECT_FALSE(w.ShowR->isEnabled());
    EXPECT_FALSE(w.DesignR->isEnabled());
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    w.Controller()->ShowZPLClick();
    EXPECT_EQ(prompts(QStringLiteral("OpenFileName")).size(), 2);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_TRUE(sink.jobs.isEmpty());
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA^FDkept^FS^XZ"));

    // A good choice, then a broken one: the good one stays chosen.
    ui.ClearPrompts();
    const QString good = select(w, QStringLiteral("serial-label.vd3"));
    ui.QueueText(broken);
    w.Controller()->SelectRClick();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(w.Controller()->ReportFileName(), good);
    EXPECT_EQ(w.Controller()->PDFExportPath(), vdChangeFileExt(good, QStringLiteral(".pdf")));
    EXPECT_EQ(w.LRepName->text(), QStringLiteral("serial-label.vd3"));
    EXPECT_TRUE(w.DesignR->isEnabled());
    // The window works on: a good template next.
    ui.ClearPrompts();
    w.PageControl1->setCurrentIndex(0);
    select(w, QStringLiteral("serial-label.vd3"));
    EXPECT_TRUE(showZpl(w, 1).contains("^XA^CI28^PW464^LS0"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(SampleLabels, ShowAndDesignOpenTheReportsWindows)
{
    // Doubles stand in for the preview and designer windows; they record the
    // report they were opened with.
    QStringList opened;
    const TvdxPreviewFormClass oldPreview = vdxPreviewFormClass();
    const TvdxDesignerClass oldDesigner = vdxDesignerClass();
    vdxPreviewFormClass() = [&](QWidget *owner) -> TvdxCustomPreviewForm * {
        opened << QStringLiteral("preview");
        return new TvdxStubPreviewForm(owner);
    };
    vdxDesignerClass() = [&](QWidget *owner, TvdxReport *report, bool previewDesigner) -> TvdxCustomDesigner * {
        opened << QStringLiteral("designer %1").arg(report->FindObject(QStringLiteral("QR")) != nullptr);
        return new TvdxStubDesigner(owner, report, previewDesigner);
    };
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    w.Controller()->ShowRClick();
    w.Controller()->DesignRClick();
    vdxPreviewFormClass() = oldPreview;
    vdxDesignerClass() = oldDesigner;
    EXPECT_EQ(opened, (QStringList{"preview", "designer 1"}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(SampleLabels, ShowReportOpensThePreviewWindowOverThePreparedLabels)
{
    QString shownIn, title;
    int pages = -1;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        // The report prepares while its window is up.
        TvdxPreview *preview = form->PreviewControl();
        vdtest::waitUntil([&] { return preview->PageCount() > 0 && !preview->Running(); });
        shownIn = QString::fromLatin1(form->metaObject()->className());
        title = form->windowTitle();
        pages = preview->PageCount();
        return int(mrOk);
    };
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    w.Controller()->ShowRClick();
    TvdxPreviewForm::ShowModalHook() = nullptr;
    EXPECT_EQ(shownIn, QStringLiteral("TvdxPreviewForm"));
    EXPECT_GT(pages, 0);
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

// A template whose event handler fails while the labels are made says so,
// once and with the place in its script, on every road of the window: the
// PDF step of Select Report, Show ZPL, Show Report and the designer's
// preview. Saving it from the designer writes no error mode into it.
TEST_F(SampleLabels, AFailingScriptSaysWhereOnEveryRoad)
{
    const QString path = dir.file(QStringLiteral("failing.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ScriptLanguage=\"VevuvaRirivo\" "
              "ScriptText.Text=\"procedure Memo1OnBeforePrint(Sender: TvdxComponent);&#13;&#10;var m: TvdxMemoView;"
              "&#13;&#10;begin&#13;&#10;  m := nil;&#13;&#10;  m.Clear;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\">"
              "<TvdxDataPage Name=\"Data\"/><TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
              "PaperSize=\"256\"><TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">"
              "<TvdxMemoView Name=\"Memo1\" Width=\"200\" Height=\"18\" OnBeforePrint=\"Memo1OnBeforePrint\" "
              "Text=\"Hello\"/></TvdxReportTitle></TvdxReportPage></TvdxReport>"));
    const QString where = QStringLiteral("Cannot call Clear of a nil object 5:5 in Memo1OnBeforePrint");
    // What was said besides the question whether to replace the old PDF.
    auto said = [&] {
        QStringList m = messages();
        m.removeIf([](const QString &t) { return t.endsWith(QStringLiteral("Do you want to replace it?")); });
        return m;
    };
    auto saidOnce = [&](const char *road) {
        const QStringList m = said();
        ASSERT_EQ(m.size(), 1) << road << ": " << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].startsWith(QStringLiteral("The following error(s) have occured:"))) << road << ": "
                                                                                            << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(where)) << road << ": " << m[0].toStdString();
        ui.ClearPrompts();
    };
    TfrmZPL &w = open();
    ui.QueueText(path);
    w.Controller()->SelectRClick();
    saidOnce("Select Report");
    EXPECT_EQ(w.Controller()->ReportFileName(), path) << "it loads: it stays chosen";
    w.Controller()->ShowZPLClick();
    saidOnce("Show ZPL");

    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        TvdxPreview *preview = form->PreviewControl();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages().isEmpty() && !preview->Running(); },
                                    vdtest::kEventDeadlineMs))
            << "the preview's run never ended with its message";
        return int(mrOk);
    };
    w.Controller()->ShowRClick();
    saidOnce("Show Report");

    int designerPreviews = 0;
    TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
        form->show();
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        ++designerPreviews;
        saidOnce("the designer's preview");
        // Saved as it is, with a change.
        form->ObjectModified(form);
        QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
        return int(mrOk);
    };
    w.Controller()->DesignRClick();
    TvdxDesignerForm::ShowModalHook() = {};
    TvdxPreviewForm::ShowModalHook() = nullptr;
    EXPECT_EQ(designerPreviews, 1);
    const QByteArray saved = vdtest::readFile(path);
    EXPECT_TRUE(saved.contains("Memo1OnBeforePrint")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("SilentMode")) << saved.toStdString();
}

// The preview's export menu offers the program's PDF export, in the window's
// own preview and in the designer's; chosen there, it writes a PDF that the
// PDF tools read.
TEST_F(SampleLabels, ThePreviewsExportMenuOffersPdfAndWritesIt)
{
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    ui.ClearPrompts();
    QStringList offered;
    QString target;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        TvdxPreview *preview = form->PreviewControl();
        if (!QTest::qWaitFor([&] { return preview->PageCount() > 0 && !preview->Running(); },
                             vdtest::kEventDeadlineMs)) {
            ADD_FAILURE() << "the preview never finished building its pages";
            return int(mrOk);
        }
        offered.clear();
        QAction *pdf = nullptr;
        for (QAction *a : form->ExportPopup->actions()) {
            offered << a->text();
            if (a->text() == QStringLiteral("PDF file..."))
                pdf = a;
        }
        if (!pdf)
            return int(mrOk);
        // Opened and chosen with the mouse; the save dialog gets the name.
        form->show();
        form->ExportPopup->popup(form->mapToGlobal(QPoint(10, 10)));
        if (!QTest::qWaitFor([&] { return form->ExportPopup->isVisible(); }, vdtest::kEventDeadlineMs)) {
            ADD_FAILURE() << "the export menu never showed";
            return int(mrOk);
        }
        if (qEnvironmentVariableIsSet("VD_GRAB_DIR")) {
            const QString grabs = qEnvironmentVariable("VD_GRAB_DIR") + QLatin1Char('/') + QFileInfo(target).baseName();
            form->grab().save(grabs + QStringLiteral("-preview.png"));
            form->ExportPopup->grab().save(grabs + QStringLiteral("-export-menu.png"));
        }
        ui.QueueText(target);
        QTest::mouseClick(form->ExportPopup, Qt::LeftButton, {}, form->ExportPopup->actionGeometry(pdf).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(target) && !preview->Running(); },
                                    vdtest::kEventDeadlineMs))
            << "the PDF export never wrote " << target.toStdString();
        return int(mrOk);
    };
    auto checkPdf = [&](const char *road) {
        EXPECT_TRUE(offered.contains(QStringLiteral("PDF file..."))) << road << ": " << offered.join(" | ").toStdString();
        ASSERT_TRUE(QFileInfo::exists(target)) << road;
        const pdftest::ToolResult check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), target});
        ASSERT_TRUE(check.ran) << "qpdf not installed";
        EXPECT_EQ(check.exitCode, 0) << road << ": " << check.output.toStdString();
        const pdftest::ToolResult text = pdftest::runTool(
            QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), target, QStringLiteral("-")});
        ASSERT_TRUE(text.ran) << "pdftotext not installed";
        EXPECT_TRUE(text.output.contains(QStringLiteral("CERT"))) << road << ": " << text.output.toStdString();
    };
    target = dir.file(QStringLiteral("shown.pdf"));
    w.Controller()->ShowRClick();
    checkPdf("Show Report");

    target = dir.file(QStringLiteral("designed.pdf"));
    offered.clear();
    TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
        form->show();
        QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
        return int(mrOk);
    };
    w.Controller()->DesignRClick();
    TvdxDesignerForm::ShowModalHook() = {};
    TvdxPreviewForm::ShowModalHook() = nullptr;
    checkPdf("the designer's preview");
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

// A template whose picture cannot be drawn makes no PDF on either road of
// the window that writes one, Select Report's and the preview's export menu:
// each says why by the picture's name, and the PDF an earlier run wrote
// stays as it was. The file once went out without the picture.
TEST_F(SampleLabels, APdfThatCannotBeMadeIsSaidAndKeepsTheOldFile)
{
    // The every-kind template, its picture a metafile whose point count runs
    // past its record, drawn as a raster.
    const toolstest::StoredPicture stored(vdtest::dataPath(QStringLiteral("tools/every-kind.vd3")), "Picture1");
    ASSERT_TRUE(stored.found());
    EmfBuilder emf(100, 100);
    emf.add(emf::EMR_POLYLINE16, {0, 0, 40, 40, 1000, 0x00050005, 0x00280028});
    QByteArray templ = stored.with(toolstest::StoredPicture::kind("TMetafile"), emf.bytes());
    templ.replace("<TvdxPictureView Name=\"Picture1\"",
                  "<TvdxPictureView Name=\"Picture1\" AllowVectorExport=\"False\"");
    const QString path = dir.file(QStringLiteral("broken-picture.vd3"));
    ASSERT_TRUE(vdtest::writeFile(path, templ));
    const QString pdf = vdChangeFileExt(path, QStringLiteral(".pdf"));
    const QByteArray old = "%PDF-1.4\nwhat an earlier run wrote\n";
    ASSERT_TRUE(vdtest::writeFile(pdf, old));
    const QString cause = QStringLiteral("Picture1 cannot be drawn: Metafile record 2 (type 87)");
    // What was said besides the question whether to replace the old PDF.
    auto said = [&] {
        QStringList m = messages();
        m.removeIf([](const QString &t) { return t.endsWith(QStringLiteral("Do you want to replace it?")); });
        return m;
    };
    auto saidOnce = [&](const char *road) {
        const QStringList m = said();
        ASSERT_EQ(m.size(), 1) << road << ": " << m.join('\n').toStdString();
        EXPECT_TRUE(m[0].contains(cause)) << road << ": " << m[0].toStdString();
        EXPECT_TRUE(m[0].contains(QStringLiteral("The PDF is not written"))) << road << ": " << m[0].toStdString();
        EXPECT_TRUE(prompts(QStringLiteral("MessageDlg")).isEmpty()) << road << ": no warnings of a file not written";
        EXPECT_EQ(vdtest::readFile(pdf), old) << road << ": the old PDF changed";
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files),
                  QStringList{QFileInfo(pdf).fileName()})
            << road << ": files left beside it";
        ui.ClearPrompts();
    };

    TfrmZPL &w = open();
    ui.QueueText(path); // then asked whether to replace the PDF beside it: yes
    w.Controller()->SelectRClick();
    saidOnce("Select Report");

    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        TvdxPreview *preview = form->PreviewControl();
        if (!QTest::qWaitFor([&] { return preview->PageCount() > 0 && !preview->Running(); },
                             vdtest::kEventDeadlineMs)) {
            ADD_FAILURE() << "the preview never finished building its pages";
            return int(mrOk);
        }
        QAction *pdfAction = nullptr;
        for (QAction *a : form->ExportPopup->actions())
            if (a->text() == QStringLiteral("PDF file..."))
                pdfAction = a;
        if (!pdfAction) {
            ADD_FAILURE() << "no PDF in the export menu";
            return int(mrOk);
        }
        form->show();
        form->ExportPopup->popup(form->mapToGlobal(QPoint(10, 10)));
        if (!QTest::qWaitFor([&] { return form->ExportPopup->isVisible(); }, vdtest::kEventDeadlineMs)) {
            ADD_FAILURE() << "the export menu never showed";
            return int(mrOk);
        }
        ui.ClearPrompts();
        ui.QueueText(pdf);
        QTest::mouseClick(form->ExportPopup, Qt::LeftButton, {}, form->ExportPopup->actionGeometry(pdfAction).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !said().isEmpty() && !preview->Running(); },
                                    vdtest::kEventDeadlineMs))
            << "the export never said it failed";
        return int(mrOk);
    };
    w.Controller()->ShowRClick();
    TvdxPreviewForm::ShowModalHook() = nullptr;
    saidOnce("the preview's export menu");
}

// ---- the test print server ---------------------------------------------------

class SampleLabelsPrinted : public SampleLabels {
protected:
    void SetUp() override
    {
        SampleLabels::SetUp();
        if (!vdtest::CupsServer::Shared().Ok())
            GTEST_SKIP() << "no test print server: " << vdtest::CupsServer::Shared().SkipReason().toStdString();
        // The printer list reads the queues of the server now running.
        vdxGlobalPrinters()->FillPrinters();
        vdtest::CupsServer::Shared().ClearReceived();
        library.sink = true;
        library.printers = true;
    }
    static vdtest::CupsServer &server() { return vdtest::CupsServer::Shared(); }
};

TEST_F(SampleLabelsPrinted, PrintSendsTheGoldenBytesToTheChosenQueue)
{
    TfrmZPL &w = open();
    ASSERT_EQ(w.Printers->count(), 2);
    EXPECT_EQ(w.Printers->itemText(0), QStringLiteral("A-Printer"));
    EXPECT_EQ(w.Printers->currentIndex(), 0);
    select(w, QStringLiteral("serial-label.vd3"));
    const QByteArray golden = vdtest::readFile(goldenPath(QStringLiteral("serial-label-8dpmm.zpl")));
    ASSERT_FALSE(golden.isEmpty());

    // Show ZPL sends nothing; Print on the ZPL text tab then sends the box.
    EXPECT_EQ(showZpl(w, 1), golden);
    EXPECT_FALSE(server().WaitForReceived(1, 1500));
    // The sample's labels go straight from the rows: the line says nothing of the engine.
    EXPECT_EQ(w.StatusBar->currentMessage(), QString());
    w.Controller()->PrintClick();
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(w.StatusBar->currentMessage(), QStringLiteral("12 labels sent to A-Printer"));
    EXPECT_EQ(server().Received().first(), golden);

    // Print on the Reports tab exports again and sends the same bytes, here
    // to the second queue.
    server().ClearReceived();
    w.PageControl1->setCurrentIndex(0);
    w.Printers->setCurrentIndex(1);
    w.Controller()->PrintClick();
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), golden);
    EXPECT_EQ(w.StatusBar->currentMessage(), QStringLiteral("12 labels sent to b-Printer"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

// A query of no rows prints nothing, on the quick road and through the
// engine: no job goes out (not one blank label), the status line names the
// data set, no box interrupts, and the ZPL box keeps its text.
TEST_F(SampleLabelsPrinted, AQueryOfNoRowsPrintsNothingAndTheStatusLineSaysSo)
{
    // The window's detail lines, none of them there.
    databaseFile = dir.file(QStringLiteral("no-details.sqlite"));
    ASSERT_TRUE(QFile::copy(sampleDatabase(), databaseFile));
    QFile::setPermissions(databaseFile, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(vdtest::runSqlite(databaseFile, "DELETE FROM DetailTable;\n"));
    TfrmZPL &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDearlier^FS^XZ"));
    w.PageControl1->setCurrentIndex(0);
    const QString says = QStringLiteral("no rows: nothing printed (data set \"vdxDBDataset1\")");
    const struct {
        const char *road;
        QByteArray from, to;
    } roads[] = {
        {"straight from the rows", {}, {}},
        {"through the engine", "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"", "ScriptText.Text=\"begin&#13;&#10;end.\""},
    };
    for (const auto &road : roads) {
        QByteArray templ = vdtest::readFile(QStringLiteral(VD_APP_BUILD_DIR "/product-label.vd3"));
        if (!road.from.isEmpty()) {
            ASSERT_TRUE(templ.contains(road.from)) << road.road;
            templ.replace(road.from, road.to);
        }
        const QString path = dir.file(QStringLiteral("empty-label-%1.vd3").arg(road.from.isEmpty() ? 1 : 2));
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        ASSERT_TRUE(vdtest::writeFile(path, templ));
        ui.QueueText(path);
        w.Controller()->SelectRClick();
        for (const bool bitmap : {true, false}) {
            SCOPED_TRACE(std::string(road.road) + (bitmap ? ", bitmap" : ", vector"));
            w.PrintAB->setChecked(bitmap);
            ui.ClearPrompts();
            w.Controller()->PrintClick();
            EXPECT_EQ(w.StatusBar->currentMessage(), says);
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
            // Show ZPL makes nothing to show: the box and its tab stay.
            w.StatusBar->clearMessage();
            w.Controller()->ShowZPLClick();
            EXPECT_EQ(w.StatusBar->currentMessage(), says);
            EXPECT_EQ(w.PageControl1->currentIndex(), 0);
            EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA^FDearlier^FS^XZ"));
            EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(server().WaitForReceived(1, 1500));
}

TEST_F(SampleLabelsPrinted, UnknownQueueIsPrintErrorZeroAndTheTextStays)
{
    TfrmZPL &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDx^FS^XZ"));
    w.Printers->setCurrentIndex(-1);
    w.Printers->setEditText(QStringLiteral("No-Such-Printer"));
    w.Controller()->PrintClick();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("print error 0: the print server %1 has no printer queue named "
                                                     "\"No-Such-Printer\"")
                                          .arg(server().Server())});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA^FDx^FS^XZ"));
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    EXPECT_FALSE(server().WaitForReceived(1, 1500));
}

// A queue deleted on the server after the window listed it: Print names
// the queue and why (the server has it no more), sends nothing, and the
// text stays.
TEST_F(SampleLabelsPrinted, AQueueDeletedAfterTheWindowListedItIsNamed)
{
    ASSERT_TRUE(server().AddRawQueue(QStringLiteral("Going"))) << server().SkipReason().toStdString();
    ASSERT_TRUE(vdtest::waitUntil([] { return TvdxPrinters().Printers().contains(QStringLiteral("Going")); }));
    vdxGlobalPrinters()->FillPrinters();
    TfrmZPL &w = open();
    w.show();
    const int listed = w.Printers->findText(QStringLiteral("Going"));
    const bool removed = server().RemoveQueue(QStringLiteral("Going"));
    ASSERT_GE(listed, 0) << "the window did not list the queue";
    ASSERT_TRUE(removed) << server().SkipReason().toStdString();
    w.Printers->setCurrentIndex(listed);
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDgone^FS^XZ"));
    QTest::mouseClick(w.Print, Qt::LeftButton, {}, w.Print->rect().center());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("print error 0: the print server %1 has no printer queue named "
                                                     "\"Going\"")
                                          .arg(server().Server())});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("^XA^FDgone^FS^XZ"));
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    EXPECT_FALSE(server().WaitForReceived(1, 1500));
}

TEST_F(SampleLabelsPrinted, PrintErrorsNameTheirCause)
{
    TfrmZPL &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDx^FS^XZ"));
    auto printTo = [&](const QString &queue) {
        ui.ClearPrompts();
        w.Printers->setCurrentIndex(-1);
        w.Printers->setEditText(queue);
        w.Controller()->PrintClick();
        return messages().join(u'\n');
    };
    EXPECT_EQ(printTo(QString()), QStringLiteral("print error 0: no printer selected"));

    // A queue that takes no jobs: the print server's own reason.
    auto admin = [&](const char *program, const QStringList &args) {
        QProcess p;
        p.start(QString::fromLatin1(program), QStringList{"-h", server().Server()} + args);
        return p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0;
    };
    ASSERT_TRUE(admin("cupsreject", {"-r", "out of labels", "A-Printer"}));
    const QString refused = printTo(QStringLiteral("A-Printer"));
    ASSERT_TRUE(admin("cupsaccept", {"A-Printer"}));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("print error 1: ")) &&
                refused.contains(QStringLiteral("not accepting jobs")))
        << refused.toStdString();

    // No print server where the client looks for one.
    vdCupsSetServer(QStringLiteral("127.0.0.1:1"));
    const QString unreachable = printTo(QStringLiteral("A-Printer"));
    vdCupsSetServer(server().Server());
    EXPECT_TRUE(unreachable.startsWith(QStringLiteral("print error 0: the print server 127.0.0.1:1 cannot be reached")))
        << unreachable.toStdString();

    EXPECT_FALSE(server().WaitForReceived(1, 1500));
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    // The queue takes jobs again.
    EXPECT_TRUE(printTo(QStringLiteral("A-Printer")).isEmpty());
    EXPECT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(w.StatusBar->currentMessage(), QStringLiteral("1 label sent to A-Printer"));
}

// A stopped queue keeps the job: the status says so beside "sent", and the
// label prints once the queue starts again.
TEST_F(SampleLabelsPrinted, AStoppedQueueIsNamedBesideTheSentLabels)
{
    TfrmZPL &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDheld^FS^XZ"));
    auto admin = [&](const char *program, const QStringList &args) {
        QProcess p;
        p.start(QString::fromLatin1(program), QStringList{"-h", server().Server()} + args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(admin("cupsdisable", {"-r", "paper jam", "A-Printer"}));
    ui.ClearPrompts();
    w.Printers->setCurrentIndex(-1);
    w.Printers->setEditText(QStringLiteral("A-Printer"));
    w.Controller()->PrintClick();
    const QString status = w.StatusBar->currentMessage();
    ASSERT_TRUE(admin("cupsenable", {"A-Printer"}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("1 label sent to A-Printer; queue A-Printer is stopped: job ")) &&
                status.endsWith(QStringLiteral(" is waiting (paper jam)")))
        << status.toStdString();
    ASSERT_TRUE(server().WaitForReceived(1));
    EXPECT_EQ(server().Received().first(), QByteArray("^XA^FDheld^FS^XZ"));
}

// A printer that refuses the queue's connection shows only once the queue
// has tried it: the window names it then, without waiting for it meanwhile,
// and the job stays spooled. A second job behind the first is named as well.
TEST_F(SampleLabelsPrinted, APrinterOutOfReachIsNamedOnceTheQueueHasTriedIt)
{
    auto admin = [&](const char *program, const QStringList &args) {
        QProcess p;
        p.start(QString::fromLatin1(program), QStringList{"-h", server().Server()} + args);
        return p.waitForFinished(vdtest::kEventDeadlineMs) && p.exitCode() == 0;
    };
    ASSERT_TRUE(server().AddUnreachableQueue(QStringLiteral("Out-Of-Reach")));
    TfrmZPL &w = open();
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setPlainText(QStringLiteral("^XA^FDfar^FS^XZ"));
    ui.ClearPrompts();
    w.Printers->setCurrentIndex(-1);
    w.Printers->setEditText(QStringLiteral("Out-Of-Reach"));
    w.Print->click();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    const QString sent = QStringLiteral("1 label sent to Out-Of-Reach");
    EXPECT_TRUE(w.StatusBar->currentMessage().startsWith(sent)) << w.StatusBar->currentMessage().toStdString();
    const bool named = vdtest::waitUntil([&] { return w.StatusBar->currentMessage() != sent; });
    const QString status = w.StatusBar->currentMessage();
    // A second print waits behind the first, which is still trying: named too.
    bool secondNamed = false;
    QString second;
    if (named) {
        w.Print->click();
        secondNamed = vdtest::waitUntil([&] { return w.StatusBar->currentMessage() != sent; });
        second = w.StatusBar->currentMessage();
    }
    // The queue goes, and its waiting jobs with it.
    EXPECT_TRUE(admin("lpadmin", {"-x", "Out-Of-Reach"}));
    ASSERT_TRUE(named);
    EXPECT_TRUE(status.startsWith(sent + QStringLiteral("; queue Out-Of-Reach cannot reach its printer: job ")) &&
                status.contains(QStringLiteral(" is waiting (")))
        << status.toStdString();
    ASSERT_TRUE(secondNamed);
    EXPECT_TRUE(second.startsWith(sent + QStringLiteral("; queue Out-Of-Reach cannot reach its printer: job ")) &&
                second.contains(QStringLiteral(" is waiting behind job ")))
        << second.toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

// Design Report opens the designer window over the chosen label.
TEST_F(SampleLabels, DesignReportOpensTheDesignerOverTheLabel)
{
    TfrmZPL &w = open();
    select(w, QStringLiteral("serial-label.vd3"));
    ui.ClearPrompts();
    QString title;
    QStringList tabs;
    TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
        title = form->windowTitle();
        for (int i = 0; i < form->Tabs()->count(); ++i)
            tabs << form->Tabs()->tabText(i);
        return int(mrOk);
    };
    w.Controller()->DesignRClick();
    TvdxDesignerForm::ShowModalHook() = {};
    EXPECT_EQ(title, QStringLiteral("Vendari - serial-label.vd3"));
    ASSERT_GE(tabs.size(), 2);
    EXPECT_EQ(tabs.first(), QStringLiteral("Code"));
    EXPECT_TRUE(ui.Prompts().isEmpty()) << "an unchanged label closes without a question";
}

TEST_F(SampleLabels, TheWindowsOwnReportPreparesOverTheSampleData)
{
    // The report that Export - Print writes: its two report pages start a
    // new page for every detail line of data sets 3 and 1.
    TfrmZPL &w = open();
    TvdxReport *report = w.Report();
    // Its pictures travel inside the template.
    for (const char *name : {"Logo1", "Logo2", "Stamp"}) {
        auto *picture = qobject_cast<TvdxPictureView *>(report->FindObject(QString::fromUtf8(name)));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_GT(picture->Picture()->Width(), 0) << name;
    }
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join('\n').toStdString();
    EXPECT_TRUE(report->Errors().isEmpty()) << report->Errors().join('\n').toStdString();
    EXPECT_EQ(report->PreviewPages()->Count(), 24);
}

// Select Report writes a PDF of the label beside it; qpdf accepts it and
// pdftotext reads the label's text from it.
TEST_F(SampleLabels, SelectWritesAPdfThatReadersAccept)
{
    TfrmZPL &w = open();
    const QString path = select(w, QStringLiteral("product-label.vd3"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    const QString pdf = vdChangeFileExt(path, QStringLiteral(".pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const pdftest::ToolResult check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (!check.ran)
        GTEST_SKIP() << "qpdf not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    const pdftest::ToolResult text =
        pdftest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                       QStringLiteral("-")});
    ASSERT_TRUE(text.ran) << "pdftotext not installed";
    EXPECT_TRUE(text.output.contains(QStringLiteral("Qty"))) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains(QStringLiteral("Amount"))) << text.output.toStdString();
    // One page per label row.
    const pdftest::ToolResult info = pdftest::runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_FALSE(info.output.contains(QStringLiteral("Pages:          0"))) << info.output.toStdString();
}

TEST_F(SampleLabels, OwnReportIsWrittenToTheGivenPdf)
{
    TfrmZPL &w = open();
    TvdxReport report(w.Data()->ComponentOwner());
    ASSERT_TRUE(report.LoadFromFile(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3")));
    TLibraryReportCommands commands(&report, w.Data()->ComponentOwner());
    const QString pdf = dir.file(QStringLiteral("out/Report.pdf"));
    QDir().mkpath(dir.file(QStringLiteral("out")));
    commands.ExportOwnReportToPDF(pdf);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const pdftest::ToolResult check = pdftest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
    // A file that cannot be written is reported, not passed over.
    EXPECT_THROW(commands.ExportOwnReportToPDF(dir.file(QStringLiteral("missing/folder/Report.pdf"))), Exception);
}

TEST_F(SampleLabels, TheOwnReportsTableAndCheckBoxPrepare)
{
    // Page 2 of the template prints one table per detail line of data set 1:
    // headings in row 1, the line's values in row 3; every page of page 1
    // carries the checked box in its footer.
    TfrmZPL &w = open();
    TvdxReport *report = w.Report();
    ASSERT_NE(report->FindObject(QStringLiteral("TableObject1")), nullptr);
    ASSERT_NE(report->FindObject(QStringLiteral("CheckBox1")), nullptr);
    ASSERT_TRUE(report->PrepareReport(true)) << report->Errors().join('\n').toStdString();
    TvdxCustomPreviewPages *pages = report->PreviewPages();
    ASSERT_EQ(pages->Count(), 24);
    int boxes = 0;
    QStringList ids;
    for (int i = 0; i < pages->Count(); ++i) {
        TvdxReportPage *page = pages->GetPage(i);
        ASSERT_NE(page, nullptr);
        for (TvdxComponent *c : page->AllObjects()) {
            if (c->inherits("TvdxCheckBoxView"))
                ++boxes;
            if (!c->inherits("TvdxTableObject"))
                continue;
            // Row 3 of the table, cells left to right.
            QStringList cells;
            const QList<TvdxComponent *> rows = c->Objects().List().mid(5);
            ASSERT_EQ(rows.size(), 5);
            for (TvdxComponent *cell : rows[2]->Objects().List())
                cells << qobject_cast<TvdxCustomMemoView *>(cell)->Text().trimmed();
            QStringList heads;
            for (TvdxComponent *cell : rows[0]->Objects().List())
                heads << qobject_cast<TvdxCustomMemoView *>(cell)->Text().trimmed();
            EXPECT_EQ(heads, (QStringList{"ID", "Description", "Price", "Amount", ""}));
            ASSERT_EQ(cells.size(), 5);
            EXPECT_FALSE(cells[1].isEmpty());
            EXPECT_FALSE(cells[2].isEmpty());
            EXPECT_TRUE(cells[4].isEmpty());
            ids << cells[0];
        }
    }
    EXPECT_EQ(boxes, 12);
    QStringList expected;
    for (int id = 1; id <= 12; ++id)
        expected << QString::number(id);
    EXPECT_EQ(ids, expected);
}
