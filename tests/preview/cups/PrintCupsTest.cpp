// Printing prepared reports through a real print server: what arrives at the
// queue is read back with the PDF tools, the job's settings over IPP.
#include "common/CupsServer.h"
#include "common/PdfPages.h"
#include "common/ShownDialogs.h"
#include "common/TestSupport.h"
#include "engine/vdxPreviewPages.h"
#include "core/vdxProgress.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrintLoop.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include "preview/vdxPrintDialog.h"
#include "preview/vdxPrinters.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>
#include <thread>

using namespace vdtest;

namespace {

QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfinfoPages(const QString &path)
{
    const QString info = run(tool("pdfinfo"), {path});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// One page as the report's page sets it: paper code (256 with its size),
// orientation, bin for its first use and for later ones, and duplex.
struct PageSet {
    int paper;
    double w = 0, h = 0;
    bool landscape = false;
    QString bin = {}, binOther = {};
    TvdxReportPage::TvdxDuplexMode duplex = TvdxReportPage::dmNone;
};
// A job as the server keeps it: its settings and its document's pages
// ("595x842 P1").
struct Received {
    QString media, source, sides;
    QStringList pages;
    bool operator==(const Received &o) const
    {
        return media == o.media && source == o.source && sides == o.sides && pages == o.pages;
    }
};

void PrintTo(const Received &r, std::ostream *os)
{
    *os << "{" << r.media.toStdString() << " " << r.source.toStdString() << " " << r.sides.toStdString() << " ["
        << r.pages.join(", ").toStdString() << "]}";
}

// The report shown in a preview window, which prints it through the print
// dialog and says what fails in message boxes; the report leaves the window
// at the end.
struct ShownPreview {
    explicit ShownPreview(TvdxReport &r) : report(r)
    {
        r.SetSilentMode(int(TvdxEngineOptions::simMessageBoxes));
        r.PrintOptions()->SetShowDialog(true);
        r.PreviewOptions()->SetMaximized(false);
        r.SetPreview(form.PreviewControl());
        form.Init(&r);
        form.show();
        form.activateWindow();
        QApplication::processEvents();
    }
    ~ShownPreview() { report.SetPreview(nullptr); }
    QWidget *PrintButton() const
    {
        for (QToolBar *bar : form.findChildren<QToolBar *>())
            if (QWidget *w = bar->widgetForAction(form.PrintB))
                return w;
        return nullptr;
    }
    TvdxReport &report;
    TvdxPreviewForm form;
};

class PrintCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CupsServer::Shared().Ok())
            GTEST_SKIP() << "no test print server: " << CupsServer::Shared().SkipReason().toStdString();
        if (tool("pdftotext").isEmpty() || tool("pdfinfo").isEmpty())
            GTEST_SKIP() << "pdftotext and pdfinfo missing (poppler-utils)";
        CupsServer::Shared().ClearReceived();
        jobsBefore = int(CupsServer::Shared().Jobs().size());
        printers = std::make_unique<TvdxPrinters>();
        printers->SetPrinterIndex(printers->IndexOf("A-Printer"));
        report = makeReport();
    }

    std::unique_ptr<TvdxReport> makeReport()
    {
        auto r = std::make_unique<TvdxReport>();
        r->Engine()->FinalPass = true;
        r->SetShowProgress(false);
        r->SetSilentMode(simSilent);
        r->PrintOptions()->SetShowDialog(false);
        r->PrintOptions()->SetPrinter("A-Printer");
        auto *page = new TvdxReportPage(r.get());
        page->SetName("Page1");
        auto *band = new TvdxBand(page);
        band->SetName("MasterData1");
        band->SetBounds(0, 0, 300, 40);
        auto *memo = new TvdxMemoView(band);
        memo->SetName("Memo1");
        memo->SetBounds(0, 0, 200, 30);
        return r;
    }

    static TvdxPreviewPages &store(TvdxReport &r) { return *dynamic_cast<TvdxPreviewPages *>(r.PreviewPages()); }

    // Pages of the given size (mm) with the markers "P1", "P2"... at (20, 40) px.
    static void addPages(TvdxReport &r, int count, double w = 210, double h = 297, const QString &prefix = "P")
    {
        auto *page = qobject_cast<TvdxReportPage *>(r.FindObject("Page1"));
        auto *band = qobject_cast<TvdxBand *>(r.FindObject("MasterData1"));
        auto *memo = qobject_cast<TvdxMemoView *>(r.FindObject("Memo1"));
        page->SetPaperSize(256);
        page->SetPaperWidth(w);
        page->SetPaperHeight(h);
        page->SetLeftMargin(0);
        page->SetTopMargin(0);
        for (int i = 0; i < count; ++i) {
            const int n = store(r).Count() + 1;
            store(r).AddPage(page);
            memo->SetText(QStringLiteral("%1%2").arg(prefix).arg(n));
            band->SetBounds(20, 40, 300, 40);
            store(r).AddObject(band);
        }
    }

    bool print(TvdxReport &r) { return vdxPrintPreviewPages(&store(r), printers.get()); }

    // The document of the n-th job received since the test began.
    QList<PdfPage> received(int n, QString *path = nullptr)
    {
        if (!CupsServer::Shared().WaitForReceived(n + 1))
            return {};
        const QByteArray pdf = CupsServer::Shared().Received().value(n);
        const QString file = dir.file(QStringLiteral("job%1.pdf").arg(n));
        writeFile(file, pdf);
        if (path)
            *path = file;
        return readPdfPages(file);
    }

    QList<CupsServer::JobInfo> newJobs() const { return CupsServer::Shared().Jobs().mid(jobsBefore); }

    // The office queue of a PPD with A4, A5, Letter and custom sizes, two
    // trays, both two-sided modes and two resolutions; false when it cannot
    // be added.
    static bool officeQueue()
    {
        static bool ok = [] {
            CupsServer &server = CupsServer::Shared();
            if (!server.AddPpdQueue("Office", dataPath("preview/two-tray-office.ppd")))
                return false;
            return waitUntil([] { return TvdxPrinters().Printers().contains("Office"); });
        }();
        return ok;
    }

    void addSetPage(TvdxReport &r, const PageSet &p, TvdxCustomPrinter *printer)
    {
        auto *page = qobject_cast<TvdxReportPage *>(r.FindObject("Page1"));
        auto *band = qobject_cast<TvdxBand *>(r.FindObject("MasterData1"));
        auto *memo = qobject_cast<TvdxMemoView *>(r.FindObject("Memo1"));
        page->SetOrientation(TvdxReportPage::poPortrait);
        page->SetPaperSize(p.paper);
        if (p.paper == 256) {
            page->SetPaperWidth(p.w);
            page->SetPaperHeight(p.h);
        }
        page->SetOrientation(p.landscape ? TvdxReportPage::poLandscape : TvdxReportPage::poPortrait);
        page->SetBin(p.bin.isEmpty() ? 7 : printer->BinNameToNumber(p.bin));
        page->SetBinOtherPages(p.binOther.isEmpty() ? 7 : printer->BinNameToNumber(p.binOther));
        page->SetDuplex(p.duplex);
        const int n = store(r).Count() + 1;
        store(r).AddPage(page);
        memo->SetText(QStringLiteral("P%1").arg(n));
        band->SetBounds(20, 40, 300, 40);
        store(r).AddObject(band);
    }

    QList<Received> receivedJobs(QStringList *titles = nullptr) const
    {
        QList<Received> list;
        for (const CupsServer::JobInfo &j : newJobs()) {
            Received r{j.media, j.mediaSource, j.sides, {}};
            for (const PdfPage &p : readPdfPages(CupsServer::Shared().JobDocument(j.id)))
                r.pages << (p.size() + QLatin1Char(' ') + p.markers().join(' ')).trimmed();
            list << r;
            if (titles)
                *titles << j.title;
        }
        return list;
    }

    TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    std::unique_ptr<TvdxPrinters> printers;
    std::unique_ptr<TvdxReport> report;
    int jobsBefore = 0;
};

TEST_F(PrintCups, RangesOrderAndParity)
{
    struct Case {
        const char *name;
        QString numbers;
        bool reverse;
        TvdxPrintOptions::TvdxPrintPages pages;
        QStringList markers;
    } cases[] = {
        {"2,4 reversed", "2,4", true, TvdxPrintOptions::ppAll, {"P4", "P2"}},
        {"even", "", false, TvdxPrintOptions::ppEven, {"P2", "P4"}},
        {"odd of 2-5 reversed", "2-5", true, TvdxPrintOptions::ppOdd, {"P5", "P3"}},
    };
    addPages(*report, 5);
    int job = 0;
    for (const Case &c : cases) {
        report->PrintOptions()->SetPageNumbers(c.numbers);
        report->PrintOptions()->SetReverse(c.reverse);
        report->PrintOptions()->SetPrintPages(c.pages);
        ASSERT_TRUE(print(*report)) << c.name;
        QString path;
        const QList<PdfPage> pages = received(job++, &path);
        EXPECT_EQ(pdfinfoPages(path), c.markers.size()) << c.name;
        QStringList seen;
        for (const PdfPage &p : pages) {
            seen << p.markers();
            EXPECT_NEAR(p.width, 595.3, 1) << c.name;
            EXPECT_NEAR(p.height, 841.9, 1) << c.name;
        }
        EXPECT_EQ(seen, c.markers) << c.name;
    }
}

TEST_F(PrintCups, CollatedDuplexCopiesAndTheJobSettings)
{
    addPages(*report, 3);
    report->PrintOptions()->SetCopies(2);
    report->PrintOptions()->SetCollate(true);
    report->PrintOptions()->SetDuplex(TvdxPrintOptions::dmVertical);
    ASSERT_TRUE(print(*report));
    QStringList seen;
    for (const PdfPage &p : received(0))
        seen << (p.words.isEmpty() ? QStringLiteral("-") : p.markers().join(' '));
    // The second copy starts on a sheet of its own.
    EXPECT_EQ(seen, (QStringList{"P1", "P2", "P3", "-", "P1", "P2", "P3"}));

    // Uncollated: the print server makes the copies.
    report->PrintOptions()->SetCollate(false);
    report->PrintOptions()->SetDuplex(TvdxPrintOptions::dmHorizontal);
    ASSERT_TRUE(print(*report));
    EXPECT_EQ(received(1).size(), 3);

    const QList<CupsServer::JobInfo> jobs = newJobs();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].copies, 1);
    EXPECT_EQ(jobs[0].sides, "two-sided-long-edge");
    EXPECT_EQ(jobs[1].copies, 2);
    EXPECT_EQ(jobs[1].sides, "two-sided-short-edge");
}

TEST_F(PrintCups, ScaleSplitAndJoinLayouts)
{
    // As designed, for the marker's position at scale 1.
    addPages(*report, 1, 105, 148.5);
    ASSERT_TRUE(print(*report));
    const QList<PdfPage> plain = received(0);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(plain[0].words.size(), 1);
    EXPECT_NEAR(plain[0].width, 105 / 25.4 * 72, 1);
    const PdfWord at1 = plain[0].words[0];

    // Scaled onto A4: the sheet's size, the marker twice as far from the corner.
    report->PrintOptions()->SetPrintMode(TvdxPrintOptions::pmScale);
    report->PrintOptions()->SetPrintOnSheet(9);
    ASSERT_TRUE(print(*report));
    const QList<PdfPage> scaled = received(1);
    ASSERT_EQ(scaled.size(), 1);
    EXPECT_NEAR(scaled[0].width, 595.3, 1);
    EXPECT_NEAR(scaled[0].height, 841.9, 1);
    ASSERT_EQ(scaled[0].words.size(), 1);
    EXPECT_NEAR(scaled[0].words[0].x, 2 * at1.x, 2);
    EXPECT_NEAR(scaled[0].words[0].y, 2 * at1.y, 3);

    // Split: a page 430 mm high takes two A4 sheets, the marker on the first.
    store(*report).Clear();
    addPages(*report, 1, 200, 430);
    report->PrintOptions()->SetPrintMode(TvdxPrintOptions::pmSplit);
    ASSERT_TRUE(print(*report));
    const QList<PdfPage> split = received(2);
    ASSERT_EQ(split.size(), 2);
    EXPECT_EQ(split[0].markers(), QStringList{"P1"});
    EXPECT_TRUE(split[1].words.isEmpty());
    EXPECT_NEAR(split[1].height, 841.9, 1);

    // Join: 100 x 140 mm pages, four to an A4 sheet in two rows.
    store(*report).Clear();
    addPages(*report, 5, 100, 140);
    report->PrintOptions()->SetPrintMode(TvdxPrintOptions::pmJoin);
    ASSERT_TRUE(print(*report));
    const QList<PdfPage> joined = received(3);
    ASSERT_EQ(joined.size(), 2);
    ASSERT_EQ(joined[0].markers(), (QStringList{"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(joined[1].markers(), QStringList{"P5"});
    const auto &w = joined[0].words;
    const double mm = 72 / 25.4;
    EXPECT_NEAR(w[1].x - w[0].x, 100 * mm, 2);
    EXPECT_NEAR(w[1].y, w[0].y, 1);
    EXPECT_NEAR(w[2].y - w[0].y, 140 * mm, 2);
    EXPECT_NEAR(w[2].x, w[0].x, 1);
}

TEST_F(PrintCups, PrintToFileAndRefusedQueue)
{
    addPages(*report, 2);
    const QString out = dir.file("report.prn");
    report->PrintOptions()->SetPrnOutFileName(out);
    ASSERT_TRUE(print(*report));
    EXPECT_EQ(pdfinfoPages(out), 2);
    EXPECT_EQ(readPdfPages(out).value(1).markers(), QStringList{"P2"});
    EXPECT_TRUE(newJobs().isEmpty());

    // A queue that does not exist (any more) refuses the job.
    report->PrintOptions()->SetPrnOutFileName(QString());
    ASSERT_TRUE(CupsServer::Shared().AddRawQueue("Gone"));
    printers = std::make_unique<TvdxPrinters>();
    printers->SetPrinterIndex(printers->IndexOf("Gone"));
    report->PrintOptions()->SetPrinter("Gone");
    ASSERT_TRUE(CupsServer::Shared().RemoveQueue("Gone")) << CupsServer::Shared().SkipReason().toStdString();
    EXPECT_FALSE(print(*report));
    const QString errors = report->Errors().join(u'\n');
    EXPECT_TRUE(errors.contains(QStringLiteral("the printer \"Gone\" no longer exists on the print server %1").arg(CupsServer::Shared().Server())))
        << errors.toStdString();
}

// The preview's Print button with the print dialog: pages sent to a queue
// without a driver (a label printer's raw queue) would print as garbage, so
// the job is refused with a message that says to use the label print and
// nothing reaches the queue; the same pages to a page printer arrive whole.
// A class is judged by its members, not by what it calls itself: a job sent
// to it may go to any of them.
TEST_F(PrintCups, PreviewPrintToARawOnlyQueueIsRefusedWithTheWayOut)
{
    CupsServer &server = CupsServer::Shared();
    static const bool added = server.AddRawQueue("Label-Raw") && server.AddRawQueue("Label-Raw-2")
                              && server.AddClass("Labels", {"Label-Raw", "Label-Raw-2"})
                              && server.AddClass("Labels-And-Pages", {"Label-Raw-2", "A-Printer"})
                              && server.AddClass("Pages", {"b-Printer"});
    ASSERT_TRUE(added) << server.SkipReason().toStdString();
    ASSERT_TRUE(waitUntil([] {
        const QStringList names = TvdxPrinters().Printers();
        return names.contains("Label-Raw") && names.contains("Labels") && names.contains("Labels-And-Pages")
               && names.contains("Pages");
    }));
    vdxGlobalPrinters()->FillPrinters();
    addPages(*report, 2);
    ShownPreview shownPreview(*report);
    QWidget *button = shownPreview.PrintButton();
    ASSERT_TRUE(button && button->isVisible());
    auto printTo = [&](const QString &queue) {
        ui.ClearPrompts();
        ui.OnShowModal = [queue](QDialog &d) {
            auto *dlg = dynamic_cast<TvdxPrintDialog *>(&d);
            if (!dlg)
                return int(mrCancel);
            const int i = dlg->PrintersCB->findText(queue);
            dlg->PrintersCB->setCurrentIndex(i);
            emit dlg->PrintersCB->activated(i);
            return int(mrOk);
        };
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        QStringList shown;
        for (const auto &p : ui.Prompts())
            if (p.kind != QLatin1String("ShowModal"))
                shown << p.text;
        return shown;
    };

    for (const char *queue : {"Label-Raw", "Labels", "Labels-And-Pages"}) {
        SCOPED_TRACE(queue);
        const QStringList refused = printTo(queue);
        ASSERT_EQ(refused.size(), 1) << refused.join('|').toStdString();
        EXPECT_TRUE(refused[0].contains(QStringLiteral("\"%1\"").arg(queue))) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains("takes only raw data")) << refused[0].toStdString();
        EXPECT_TRUE(refused[0].contains("label print")) << refused[0].toStdString();
        EXPECT_TRUE(newJobs().isEmpty()) << "nothing went to the queue";
    }

    int sent = 0;
    for (const char *queue : {"A-Printer", "Pages"}) {
        SCOPED_TRACE(queue);
        EXPECT_TRUE(printTo(queue).isEmpty());
        const QList<PdfPage> pages = received(sent++);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1].markers(), QStringList{"P2"});
        ASSERT_EQ(newJobs().size(), sent);
    }
}

// The preview's Print button, a queue chosen in the print dialog and then
// deleted on the server before OK: the job fails, and the box says which
// printer and why, with the "Printing page" window gone (it would hide the
// box's text and OK); OK in the box gives the preview the keys back, and
// nothing reached a queue. Through the real windows, offscreen.
TEST_F(PrintCups, AQueueDeletedAfterTheDialogListedItIsNamedAboveNoProgressWindow)
{
    CupsServer &server = CupsServer::Shared();
    ASSERT_TRUE(server.AddPpdQueue("Vanishing", dataPath("preview/page-printer.ppd"))) << server.SkipReason().toStdString();
    ASSERT_TRUE(waitUntil([] { return TvdxPrinters().Printers().contains("Vanishing"); }));
    vdxGlobalPrinters()->FillPrinters();
    addPages(*report, 2);
    report->SetShowProgress(true);
    ShownPreview shownPreview(*report);
    TvdxPreviewForm &form = shownPreview.form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, kEventDeadlineMs));
    QWidget *button = shownPreview.PrintButton();
    ASSERT_TRUE(button && button->isVisible());

    ShownDialogs shown;
    TvdScopedUiProvider scopedShown(&shown);
    bool chosen = false, deleted = false, progressWithBox = true;
    QStringList said;
    QPointer<QWidget> handled;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A box shown beside a run's progress window shuts no window out: the
        // one with the keys is looked at as well.
        QWidget *modal = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
        QWindow *keys = QGuiApplication::focusWindow();
        if (!modal || modal == handled || !modal->isVisible() || keys != modal->windowHandle())
            return;
        if (auto *dlg = qobject_cast<TvdxPrintDialog *>(modal)) {
            handled = dlg;
            // The queue as the user picks it: its name typed into the printer box.
            dlg->PrintersCB->setFocus();
            QTest::keyClicks(dlg->PrintersCB, QStringLiteral("Vanishing"));
            chosen = dlg->PrintersCB->currentText() == QLatin1String("Vanishing");
            deleted = server.RemoveQueue("Vanishing");
            QTest::mouseClick(dlg->OkB, Qt::LeftButton);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            handled = box;
            said << box->text();
            progressWithBox = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TvdxProgress *>(w) && w->isVisible())
                    progressWithBox = true;
            QTest::keyClick(keys, Qt::Key_Return);
        }
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    poll.stop();

    EXPECT_TRUE(chosen) << "the print dialog did not list the queue";
    EXPECT_TRUE(deleted) << server.SkipReason().toStdString();
    ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("\"Vanishing\""))) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("no longer exists"))) << said[0].toStdString();
    EXPECT_FALSE(said[0].contains(QStringLiteral("No such file"))) << said[0].toStdString();
    EXPECT_FALSE(progressWithBox) << "the progress window still showed with the box";
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == form.windowHandle(); }))
        << "the preview has not the keys again";
    EXPECT_TRUE(newJobs().isEmpty());
}

TEST_F(PrintCups, TwoThreadSafeReportsPrintAtOnce)
{
    std::unique_ptr<TvdxReport> second = makeReport();
    addPages(*report, 2, 210, 297, "A");
    addPages(*second, 2, 210, 297, "B");
    report->EngineOptions()->SetEnableThreadSafe(true);
    second->EngineOptions()->SetEnableThreadSafe(true);
    bool ok1 = false, ok2 = false;
    std::thread t1([&] { ok1 = print(*report); });
    std::thread t2([&] { ok2 = print(*second); });
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(printers->ChangeLockCount(), 0);
    QStringList all;
    for (int n = 0; n < 2; ++n) {
        QStringList one;
        for (const PdfPage &p : received(n))
            one << p.markers();
        all << one.join(' ');
    }
    all.sort();
    EXPECT_EQ(all, (QStringList{"A1 A2", "B1 B2"}));
}

// Printing through the office queue of a PPD, the current printer and the
// report's.
class PrintOffice : public PrintCups {
protected:
    void SetUp() override
    {
        PrintCups::SetUp();
        if (IsSkipped())
            return;
        if (!officeQueue())
            GTEST_SKIP() << "no PPD queue: " << CupsServer::Shared().SkipReason().toStdString();
        printers = std::make_unique<TvdxPrinters>();
        printers->SetPrinterIndex(printers->IndexOf("Office"));
        office = printers->Printer();
        report->PrintOptions()->SetPrinter("Office");
    }
    TvdxCustomPrinter *office = nullptr;
};

// Each page reaches the printer with its own size and orientation; paper,
// tray and sides take effect at the page where they change: such a page
// starts a job of its own, the jobs in page order under one title.
TEST_F(PrintOffice, MixedPagesArriveAsTheyWereSet)
{
    ASSERT_EQ(office->BinNameToNumber("Tray 2"), 258);
    const QString a4 = "iso_a4_210x297mm", a5 = "iso_a5_148x210mm";
    struct Case {
        const char *name;
        QList<PageSet> pages;
        QList<Received> jobs;
    } cases[] = {
        {"portrait and landscape A4: one job",
         {PageSet{9}, PageSet{9, 0, 0, true}},
         {{a4, "", "one-sided", {"595x842 P1", "842x595 P2"}}}},
        {"three A4 pages and a label",
         {PageSet{9}, PageSet{9}, PageSet{9}, PageSet{256, 100, 150}},
         {{a4, "", "one-sided", {"595x842 P1", "595x842 P2", "595x842 P3"}},
          {"Custom.100x150mm", "", "one-sided", {"283x425 P4"}}}},
        {"trays and sides per page",
         {PageSet{9, 0, 0, false, "Tray 1", "", TvdxReportPage::dmSimplex},
          PageSet{9, 0, 0, true, "Tray 2", "", TvdxReportPage::dmVertical},
          // Tray 2 again: its bin for later pages.
          PageSet{11, 0, 0, false, "Tray 2", "Tray 1", TvdxReportPage::dmSimplex}},
         {{a4, "tray-1", "one-sided", {"595x842 P1"}},
          {a4, "tray-2", "two-sided-long-edge", {"842x595 P2"}},
          {a5, "tray-1", "one-sided", {"420x595 P3"}}}},
    };
    for (const Case &c : cases) {
        report = makeReport();
        report->PrintOptions()->SetPrinter("Office");
        report->ReportOptions()->SetName(QString::fromLatin1(c.name));
        for (const PageSet &p : c.pages)
            addSetPage(*report, p, office);
        jobsBefore = int(CupsServer::Shared().Jobs().size());
        ASSERT_TRUE(print(*report)) << c.name << report->Errors().join('\n').toStdString();
        QStringList titles;
        EXPECT_EQ(receivedJobs(&titles), c.jobs) << c.name;
        EXPECT_EQ(titles.join('|').toStdString(), QStringList(c.jobs.size(), QString::fromLatin1(c.name)).join('|').toStdString());
    }
}

// Copies the print server makes are the uncollated ones, each page as often
// as asked before the next.
TEST_F(PrintOffice, UncollatedCopiesAreTheServersToMake)
{
    addPages(*report, 2);
    report->PrintOptions()->SetCopies(3);
    report->PrintOptions()->SetCollate(false);
    ASSERT_TRUE(print(*report));
    const QList<CupsServer::JobInfo> jobs = newJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].copies, 3);
    EXPECT_EQ(jobs[0].copiesHandling, "separate-documents-uncollated-copies");
    EXPECT_EQ(readPdfPages(CupsServer::Shared().JobDocument(jobs[0].id)).size(), 2);
}

// The properties dialog offers what the queue's PPD lists, and the job
// carries the choices.
TEST_F(PrintOffice, PropertiesOfAQueueWithTwoTraysAndTwoResolutions)
{
    ASSERT_TRUE(office->Initialized());
    EXPECT_EQ(office->DPI(), QPoint(600, 600));
    QStringList papers, bins, sides, resolutions, qualities;
    ui.OnShowModal = [&](QDialog &d) {
        auto &dlg = dynamic_cast<TvdxPrinterPropertiesDialog &>(d);
        auto texts = [](QComboBox *box) {
            QStringList l;
            for (int i = 0; i < box->count(); ++i)
                l << box->itemText(i);
            return l;
        };
        papers = texts(dlg.PaperBox());
        bins = texts(dlg.BinBox());
        sides = texts(dlg.SidesBox());
        resolutions = texts(dlg.ResolutionBox());
        qualities = texts(dlg.QualityBox());
        EXPECT_EQ(dlg.ResolutionBox()->currentText(), "600 dpi");
        EXPECT_EQ(dlg.PaperBox()->currentText(), "A4 (210 x 297 mm)");
        dlg.BinBox()->setCurrentIndex(dlg.BinBox()->findText("Tray 2"));
        dlg.ResolutionBox()->setCurrentIndex(dlg.ResolutionBox()->findText("300 dpi"));
        dlg.SidesBox()->setCurrentIndex(dlg.SidesBox()->findText(GetResStrByName("prpLongEdge")));
        return int(mrOk);
    };
    office->PropertiesDlg();
    EXPECT_EQ(papers, (QStringList{"A5 (148 x 210 mm)", "A4 (210 x 297 mm)", "Letter (8.5 x 11 in)"}));
    EXPECT_EQ(bins, (QStringList{GetResStrByName("prDefault"), "Tray 1", "Tray 2"}));
    EXPECT_EQ(sides, (QStringList{GetResStrByName("prpOneSided"), GetResStrByName("prpLongEdge"),
                                  GetResStrByName("prpShortEdge")}));
    EXPECT_EQ(resolutions, (QStringList{"300 dpi", "600 dpi"}));
    EXPECT_EQ(qualities, QStringList{GetResStrByName("prpNormal")});
    EXPECT_EQ(office->DPI(), QPoint(300, 300));

    addPages(*report, 1);
    ASSERT_TRUE(print(*report)) << report->Errors().join('\n').toStdString();
    const QList<CupsServer::JobInfo> jobs = newJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].mediaSource, "tray-2");
    EXPECT_EQ(jobs[0].resolution, "300dpi");
    EXPECT_EQ(jobs[0].sides, "two-sided-long-edge");
}

// A queue's instances are printers of their own, "Queue/instance", with the
// defaults the user gave them; their jobs go to the queue.
TEST_F(PrintOffice, InstancesWithTheirOwnDefaults)
{
    CupsServer &server = CupsServer::Shared();
    ASSERT_TRUE(server.SetUserOptions("Office/a5duplex", {"media=iso_a5_148x210mm", "sides=two-sided-long-edge",
                                                         "media-source=tray-2"}))
        << server.SkipReason().toStdString();
    report->ReportOptions()->SetName("Instance");
    addPages(*report, 1, 148, 210);
    report->PrintOptions()->SetPrinter("Office/a5duplex");
    QStringList names;
    int defPaper = 0, defDuplex = 0, defBin = 0, tray2 = 0;
    bool printed = false;
    QString errors;
    server.AsUser([&] {
        TvdxPrinters list;
        names = list.Printers();
        const int i = list.IndexOf("Office/a5duplex");
        if (i < 0)
            return;
        list.SetPrinterIndex(i);
        TvdxCustomPrinter *p = list.Printer();
        defPaper = p->DefPaper();
        defDuplex = p->DefDuplex();
        defBin = p->DefBin();
        tray2 = p->BinNameToNumber("Tray 2");
        report->EngineOptions()->SetEnableThreadSafe(true);
        printed = vdxPrintPreviewPages(&store(*report), &list);
        errors = report->Errors().join('\n');
    });
    EXPECT_TRUE(names.contains("Office"));
    EXPECT_TRUE(names.contains("Office/a5duplex")) << names.join(", ").toStdString();
    EXPECT_EQ(defPaper, 11);
    EXPECT_EQ(defDuplex, 2);
    EXPECT_EQ(defBin, tray2);
    ASSERT_TRUE(printed) << errors.toStdString();
    const QList<CupsServer::JobInfo> jobs = newJobs();
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].printer, "Office");
    EXPECT_EQ(jobs[0].title, "Instance");
    EXPECT_EQ(jobs[0].sides, "two-sided-long-edge");
    EXPECT_EQ(jobs[0].mediaSource, "tray-2");

    // Without the user's options the instance is not there.
    EXPECT_FALSE(TvdxPrinters().Printers().contains("Office/a5duplex"));
}

} // namespace
