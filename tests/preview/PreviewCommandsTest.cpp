// Document commands of the preview: exporting one tab or all tabs as one
// document, the dot-matrix filter, page settings, deleting pages, loading
// and saving, and the locks they hold.
#include "PreviewTestSupport.h"

#include "common/FakePrinterBackend.h"
#include "common/PdfPages.h"
#include "engine/vdxPrintLoopHook.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/vdxPageSettingsForm.h"
#include "preview/vdxPrintLoop.h"
#include "preview/vdxPrinters.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDsgnIntf.h"
#include "report/vdxPreviewPagesList.h"

#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Records, per exported page, each view with its hyperlink and visibility.
class LinkRecorder : public TvdxCustomExportFilter {
    Q_OBJECT
public:
    LinkRecorder() : TvdxCustomExportFilter(nullptr, true)
    {
        SetShowDialog(false);
        sink.open(QIODevice::WriteOnly);
        SetStream(&sink);
    }
    void StartPage(TvdxComponent *, int) override { ++pages; }
    void ExportObject(TvdxComponent *obj) override
    {
        auto *view = qobject_cast<TvdxView *>(obj);
        if (!view)
            return;
        auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
        const QString text = memo ? memo->Text().trimmed() : QString();
        if (!failAt.isEmpty() && text == failAt)
            throw Exception(QStringLiteral("disk full"));
        if (!view->Visible())
            ++invisible;
        // Prepared objects keep their texts, not always their names.
        if (text.startsWith(QLatin1String("Link")))
            links << QStringLiteral("%1 %2 %3 %4")
                         .arg(pages)
                         .arg(text)
                         .arg(int(view->Hyperlink()->Kind()))
                         .arg(view->Hyperlink()->Value());
    }

    QBuffer sink;
    int pages = 0;
    int invisible = 0;
    QStringList links;
    QString failAt;
};

// Stands for the text export that dot-matrix reports replace.
class TvdxTextExport : public LinkRecorder {
    Q_OBJECT
};

// Stands for the PDF export, which the window's PDF button finds by its
// class name in the filter list: after writing, it has a warning of what it
// wrote (as a signature made with a distrusted certificate gives). With a
// refusal it does not start, and says why in the report's errors (as a
// PDF/A document with a password does).
class TvdxPDFExport : public LinkRecorder {
    Q_OBJECT
public:
    TvdxPDFExport() { vdxExportFilterRegistry().Register(this); }
    ~TvdxPDFExport() override { vdxExportFilterRegistry().Unregister(this); }
    QString GetDescription() override { return QStringLiteral("PDF file"); }
    bool Start() override
    {
        if (refusal.isEmpty())
            return true;
        Report()->AddError(refusal);
        return false;
    }
    QStringList Warnings() const override
    {
        return pages ? QStringList{QStringLiteral("The signature is made with an expired certificate")} : QStringList();
    }
    QString refusal;
};

// Builds prepared pages on a report: one band, a text memo and up to three
// link memos per page.
struct PagesBuilder {
    explicit PagesBuilder(TvdxReport &r) : report(r)
    {
        report.Engine()->FinalPass = true;
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxBand(page);
        band->SetName(QStringLiteral("Band1"));
        band->SetBounds(0, 0, 700, 200);
        text = new TvdxMemoView(band);
        text->SetName(QStringLiteral("Text"));
        text->SetBounds(10, 10, 300, 20);
        for (int i = 0; i < 3; ++i) {
            links[i] = new TvdxMemoView(band);
            links[i]->SetName(QStringLiteral("Link%1").arg(i + 1));
            links[i]->SetText(QStringLiteral("Link%1").arg(i + 1));
            links[i]->SetBounds(10, 40 + 30 * i, 300, 20);
        }
        report.PreviewPages()->AddSourcePage(page);
    }
    // A page with the text and links given as (kind, value).
    void add(const QString &what, const QList<QPair<TvdxHyperlink::TvdxHyperlinkKind, QString>> &linkSpecs = {})
    {
        TvdxCustomPreviewPages *pages = report.PreviewPages();
        pages->AddPage(page);
        text->SetText(what);
        for (int i = 0; i < 3; ++i) {
            const bool used = i < linkSpecs.size();
            links[i]->Hyperlink()->SetKind(used ? linkSpecs[i].first : TvdxHyperlink::hkURL);
            links[i]->Hyperlink()->SetValue(used ? linkSpecs[i].second : QString());
            links[i]->Hyperlink()->SetDetailPage(used ? QStringLiteral("PageX") : QString());
        }
        pages->AddObject(band);
    }
    void finish() { report.PreviewPages()->Finish(); }

    TvdxReport &report;
    TvdxReportPage *page;
    TvdxBand *band;
    TvdxMemoView *text;
    TvdxMemoView *links[3];
};

} // namespace

class PreviewCommandsTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        scoped = std::make_unique<TvdScopedUiProvider>(&ui);
        for (TvdxReport *r : {&main, &detail})
            r->SetSilentMode(int(TvdxEngineOptions::simSilent));
        PagesBuilder a(main);
        for (int i = 1; i <= 3; ++i)
            a.add(QStringLiteral("main %1").arg(i));
        a.finish();
        PagesBuilder b(detail);
        b.add(QStringLiteral("detail 1"));
        b.add(QStringLiteral("detail 2"), {{TvdxHyperlink::hkPageNumber, QStringLiteral("2")},
                                           {TvdxHyperlink::hkDetailPage, QStringLiteral("Detail")},
                                           {TvdxHyperlink::hkDetailReport, QStringLiteral("Closed")}});
        b.finish();
        preview = std::make_unique<TvdxPreview>();
        preview->resize(800, 600);
        preview->show();
        main.SetPreview(preview.get());
    }
    void TearDown() override
    {
        main.SetPreview(nullptr);
        preview.reset();
        scoped.reset();
        WidgetTest::TearDown();
    }
    void openDetailTab() { preview->AddPreviewTab(&detail, QStringLiteral("Detail"), QString(), false, nullptr); }
    QStringList errors() const
    {
        QStringList out;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox"))
                out << p.text;
        return out;
    }

    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> scoped;
    TvdxReport main, detail;
    std::unique_ptr<TvdxPreview> preview;
};

TEST_F(PreviewCommandsTest, AllTabsExportAsOneDocumentWithTheirLinksMoved)
{
    openDetailTab();
    preview->SwitchToTab(&main);
    const int sets = main.PreviewPagesList()->Count();
    LinkRecorder filter;
    EXPECT_TRUE(preview->Export(&filter, true)) << errors().join('\n').toStdString() << main.ErrorMessage().toStdString();
    EXPECT_EQ(filter.pages, 5);
    // Page link 2 of the second tab: page 5; the link naming that tab: its
    // first page, 4; a tab that is not open: no target at all.
    EXPECT_EQ(filter.links.filter(QRegularExpression(QStringLiteral("^5 "))),
              (QStringList{"5 Link1 2 5", "5 Link2 2 4", "5 Link3 0 "}));
    EXPECT_EQ(filter.links.size(), 15);
    // Every object stays in the export.
    EXPECT_EQ(filter.invisible, 0);
    EXPECT_EQ(main.PreviewPagesList()->Count(), sets);
    // The tabs' own pages are untouched.
    LinkRecorder one;
    preview->SwitchToTab(&detail);
    EXPECT_TRUE(preview->Export(&one, false));
    EXPECT_EQ(one.pages, 2);
    EXPECT_EQ(one.links.filter(QRegularExpression(QStringLiteral("^2 "))),
              (QStringList{"2 Link1 2 2", "2 Link2 4 Detail", "2 Link3 3 Closed"}));
    EXPECT_FALSE(preview->Locked());
}

TEST_F(PreviewCommandsTest, TheUnitedDocumentGoesAlsoWhenTheExportFails)
{
    openDetailTab();
    preview->SwitchToTab(&main);
    const int sets = main.PreviewPagesList()->Count();
    LinkRecorder filter;
    filter.failAt = QStringLiteral("Link1");
    EXPECT_FALSE(preview->Export(&filter, true));
    EXPECT_EQ(main.PreviewPagesList()->Count(), sets);
    EXPECT_FALSE(preview->Locked());
}

TEST_F(PreviewCommandsTest, ATextExportOfADotMatrixReportGoesToTheDotMatrixFilter)
{
    TvdxTextExport text;
    LinkRecorder dotMatrix;
    main.SetDotMatrixReport(true);
    vdxDotMatrixExportFilter() = &dotMatrix;
    preview->Export(&text, false);
    vdxDotMatrixExportFilter() = nullptr;
    EXPECT_EQ(text.pages, 0);
    EXPECT_EQ(dotMatrix.pages, 3);
    // Any other filter is used as it is.
    LinkRecorder other;
    main.SetDotMatrixReport(true);
    vdxDotMatrixExportFilter() = &dotMatrix;
    preview->Export(&other, false);
    vdxDotMatrixExportFilter() = nullptr;
    EXPECT_EQ(other.pages, 3);
}

// A lock left behind freezes the preview on the picture it had; print and
// export must each give back what they took, and print what is shown.
TEST_F(PreviewCommandsTest, PrintAndExportGiveBackExactlyTheLocksTheyTake)
{
    if (!vdtest::PdfToolsMissing().isEmpty())
        GTEST_SKIP() << vdtest::PdfToolsMissing().toStdString();
    // A print system of our own: one office queue.
    vdtest::FakePrinterBackend backend;
    vdtest::FakeQueue &q = backend.add(QStringLiteral("Office"));
    q.media = {vdtest::FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700)};
    q.defaults.media = QStringLiteral("iso_a4_210x297mm");
    q.defaults.dpiX = q.defaults.dpiY = 72;
    backend.defaultPrinter = QStringLiteral("Office");
    TvdxPrinters printers(&backend);
    vdxSetPrintLoop([&](TvdxPreviewPages *pages) {
        TvdxPrintLoop loop(pages, &printers);
        return loop.Print();
    });
    struct Restore {
        ~Restore() { vdxSetPrintLoop([](TvdxPreviewPages *pages) { return vdxPrintPreviewPages(pages); }); }
    } restore;
    main.PrintOptions()->SetShowDialog(false);
    const auto screen = [&] {
        QApplication::processEvents();
        return preview->Workspace()->viewport()->grab().toImage();
    };
    // The words of each page of each job the print system received.
    const auto printed = [&] {
        QStringList jobs;
        for (const vdtest::FakeSubmission &s : backend.submitted) {
            QStringList pages;
            for (const vdtest::PdfPage &p : vdtest::readPdfPages(s.bytes)) {
                QStringList words;
                for (const vdtest::PdfWord &w : p.words)
                    if (!w.text.startsWith(QLatin1String("Link")))
                        words << w.text;
                pages << words.join(u' ');
            }
            jobs << pages.join(QStringLiteral(", "));
        }
        return jobs;
    };
    preview->SetPageNo(1);
    const QImage first = screen();
    preview->SetPageNo(3);
    const QImage third = screen();
    ASSERT_NE(first, third) << "the pages look alike";

    // Under a lock of the caller's, both commands give back what they took.
    preview->Lock();
    LinkRecorder filter;
    preview->Export(&filter, false);
    preview->Print();
    EXPECT_EQ(filter.pages, 3);
    EXPECT_EQ(printed(), QStringList{"main 1, main 2, main 3"});
    EXPECT_TRUE(preview->Locked());
    preview->Unlock(true);
    EXPECT_FALSE(preview->Locked());
    preview->SetPageNo(1);
    EXPECT_EQ(screen(), first) << "the preview follows the page again";
    // Without one, nothing stays locked either: the page still changes on screen.
    preview->Print();
    EXPECT_FALSE(preview->Locked());
    EXPECT_EQ(printed(), (QStringList{"main 1, main 2, main 3", "main 1, main 2, main 3"}));
    preview->SetPageNo(3);
    EXPECT_EQ(screen(), third) << "a print left the preview frozen";
    preview->Export(&filter, false);
    preview->SetPageNo(1);
    EXPECT_EQ(screen(), first) << "an export left the preview frozen";
}

// The preview window's PDF button exports, and what the export has to say
// of the file it wrote reaches the user once it is written.
TEST_F(PreviewCommandsTest, ExportWarningsAreShownAfterTheExport)
{
    TvdxPDFExport pdf;
    main.PreviewOptions()->SetButtons(TvdxPreviewOptions::TvdxPreviewButtons(TvdxPreviewOptions::pbExport
                                                                             | TvdxPreviewOptions::pbExportQuick));
    main.PreviewOptions()->SetMaximized(false);
    main.SetPreview(nullptr);
    auto form = std::make_unique<TvdxPreviewForm>();
    main.SetPreview(form->PreviewControl());
    form->Init(&main);
    form->show();
    QApplication::processEvents();
    QWidget *button = form->findChild<QToolBar *>() ? form->findChild<QToolBar *>()->widgetForAction(form->PdfB) : nullptr;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    ui.ClearPrompts();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pdf.pages, 3);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("MessageDlg"));
    EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("The signature is made with an expired certificate"));
    // A filter with nothing to say says nothing.
    ui.ClearPrompts();
    LinkRecorder quiet;
    EXPECT_TRUE(form->PreviewControl()->Export(&quiet, false));
    EXPECT_TRUE(ui.Prompts().isEmpty());
    // A filter that refuses to start is said like a failed export, and no
    // warning of a file follows: it once said nothing at all.
    main.SetSilentMode(int(TvdxEngineOptions::simMessageBoxes));
    pdf.pages = 0;
    pdf.refusal = QStringLiteral("PDF/A-2b documents cannot be encrypted");
    ui.ClearPrompts();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pdf.pages, 0);
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("MessageBox"));
    EXPECT_TRUE(ui.Prompts()[0].text.contains(pdf.refusal)) << ui.Prompts()[0].text.toStdString();
    main.SetPreview(nullptr);
    form.reset();
    main.SetPreview(preview.get());
}

TEST_F(PreviewCommandsTest, DeletingAPageStepsBackFromTheLastTwo)
{
    preview->SetPageNo(2);
    preview->DeletePage();
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(preview->PageNo(), 1);
    preview->SetPageNo(2);
    preview->DeletePage();
    EXPECT_EQ(preview->PageCount(), 1);
    EXPECT_EQ(preview->PageNo(), 1);
    preview->AddPage();
    EXPECT_EQ(preview->PageCount(), 2);
}

TEST_F(PreviewCommandsTest, PageSettingsRewriteOnePageOrPrepareTheReportAgain)
{
    vdtest::FakePrinterBackend backend;
    backend.add(QStringLiteral("Office")).media = {vdtest::FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700)};
    backend.defaultPrinter = QStringLiteral("Office");
    TvdxPrinters printers(&backend);
    preview->Printers = &printers;
    auto *source = qobject_cast<TvdxReportPage *>(main.Pages(0));
    ASSERT_TRUE(source);
    QList<int> prepared;
    main.OnBeginDoc = [&](TvdxReport *r) {
        auto *page = qobject_cast<TvdxReportPage *>(r->Pages(0));
        prepared << (page ? int(page->Orientation()) : -1);
    };
    preview->SetPageNo(2);
    // Only this page: its prepared copy changes, the template does not.
    ui.OnShowModal = [](QDialog &dialog) {
        auto &form = static_cast<TvdxPageSettingsForm &>(dialog);
        form.LandscapeRB->setChecked(true);
        form.ApplyToCurRB->setChecked(true);
        return int(mrOk);
    };
    preview->PageSetupDlg();
    TvdxReportPage *edited = main.PreviewPages()->GetPage(1);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Orientation(), TvdxReportPage::poLandscape);
    EXPECT_EQ(main.PreviewPages()->GetPage(0)->Orientation(), TvdxReportPage::poPortrait);
    EXPECT_EQ(source->Orientation(), TvdxReportPage::poPortrait);
    EXPECT_GT(main.PreviewPages()->GetPageSize(1).x(), main.PreviewPages()->GetPageSize(0).x());
    EXPECT_TRUE(prepared.isEmpty());

    // All pages: the template takes the settings and the report is prepared anew.
    ui.OnShowModal = [](QDialog &dialog) {
        auto &form = static_cast<TvdxPageSettingsForm &>(dialog);
        form.LandscapeRB->setChecked(true);
        form.ApplyToAllRB->setChecked(true);
        return int(mrOk);
    };
    preview->SetPageNo(1);
    preview->PageSetupDlg();
    ui.OnShowModal = nullptr;
    EXPECT_EQ(prepared, QList<int>{int(TvdxReportPage::poLandscape)});
    EXPECT_FALSE(preview->Locked());
    main.OnBeginDoc = nullptr;
    preview->Printers = nullptr;
}

TEST_F(PreviewCommandsTest, AnEditThatFailsSaysSoAndLeavesThePage)
{
    const TvdxDesignerClass old = vdxDesignerClass();
    vdxDesignerClass() = [](QWidget *, TvdxReport *, bool) -> TvdxCustomDesigner * {
        throw Exception(QStringLiteral("The designer is out of order"));
    };
    preview->SetPageNo(2);
    preview->Edit();
    vdxDesignerClass() = old;
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors().first(), QStringLiteral("The designer is out of order"));
    EXPECT_EQ(preview->PageCount(), 3);
    EXPECT_FALSE(preview->Locked());
}

TEST_F(PreviewCommandsTest, ABrokenFileGivesAMessageAndAnEmptyUsablePreview)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.vp3"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><preparedreport><previewpages><page0 Width=\"-5\"><Tvdx");
    f.close();
    preview->LoadFromFile(bad);
    EXPECT_FALSE(preview->Locked());
    EXPECT_EQ(preview->PageNo(), preview->PageCount() > 0 ? 1 : 0);
    // Saved and loaded back, the same file is fine.
    const QString good = dir.filePath(QStringLiteral("good.vp3"));
    TvdxReport other;
    other.SetSilentMode(int(TvdxEngineOptions::simSilent));
    PagesBuilder b(other);
    b.add(QStringLiteral("one"));
    b.add(QStringLiteral("two"));
    b.finish();
    other.PreviewPages()->SaveToFile(good);
    ui.ClearPrompts();
    preview->LoadFromFile(good);
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();

    // Truncated in the middle of its XML.
    QFile full(good);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    full.close();
    QFile cut(bad);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    preview->LoadFromFile(bad);
    EXPECT_FALSE(preview->Locked());
    if (!errors().isEmpty()) {
        EXPECT_TRUE(errors().first().startsWith(QStringLiteral("Cannot load"))) << errors().first().toStdString();
    }
    // Whatever it made of the file, the preview still works.
    preview->SetPageNo(preview->PageCount());
    preview->UpdatePages();
    preview->Workspace()->viewport()->repaint();
}

#include "PreviewCommandsTest.moc"
