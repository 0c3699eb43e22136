// The print loop against printers that record what it asks of them.
#include "PrintFixture.h"

#include "common/PdfPages.h"

#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "report/vdxClass.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace vdtest;

namespace {

using PrintLoop = PrintFixture;

// The first object of a kind in a component's tree.
template <class T>
T *firstOf(TvdxComponent *root)
{
    // The order of GetAllObjects decides which match counts as first. With no match the answer is
    // null, so callers must check it.
    for (TvdxComponent *c : root->GetAllObjects())
        if (auto *t = qobject_cast<T *>(c))
            return t;
    return nullptr;
}

// Page numbers in the options count from 1 and the log from 0: "2,4" reversed prints page 4 and
// then page 2, logged as "page 3" and "page 1".
TEST_F(PrintLoop, PageSelectionOrderAndParity)
{
    // Parity goes by the number counted from 1, so the even pages of five are 2 and 4, logged as 1
    // and 3. An open range runs to the last page, and a list such as "5,6,7" keeps the one page
    // that exists.
    struct Case {
        const char *name;
        QString numbers;
        bool reverse;
        TvdxPrintOptions::TvdxPrintPages pages;
        QStringList printed;
    } cases[] = {
        {"all", "", false, TvdxPrintOptions::ppAll, {"page 0", "page 1", "page 2", "page 3", "page 4"}},
        {"2,4 reversed", "2,4", true, TvdxPrintOptions::ppAll, {"page 3", "page 1"}},
        {"even of five", "", false, TvdxPrintOptions::ppEven, {"page 1", "page 3"}},
        {"odd reversed", "", true, TvdxPrintOptions::ppOdd, {"page 4", "page 2", "page 0"}},
        {"open range", "4-", false, TvdxPrintOptions::ppAll, {"page 3", "page 4"}},
        {"past the end skipped", "5,6,7", false, TvdxPrintOptions::ppAll, {"page 4"}},
    };
    addPages(5);
    for (const Case &c : cases) {
        // The log belongs to the fixture and grows with each print, so every case starts it
        // afresh.
        log.clear();
        report.PrintOptions()->SetPageNumbers(c.numbers);
        report.PrintOptions()->SetReverse(c.reverse);
        report.PrintOptions()->SetPrintPages(c.pages);
        EXPECT_TRUE(print()) << c.name;
        EXPECT_EQ(only("page "), c.printed) << c.name;
        EXPECT_EQ(only("BeginPage").size(), c.printed.size()) << c.name;
        // The options come back as they were.
        EXPECT_EQ(report.PrintOptions()->PageNumbers(), c.numbers) << c.name;
    }
    // The submissions are not cleared between cases, so six cases must leave six jobs.
    EXPECT_EQ(backend.submitted.size(), std::size(cases));
}

// Three pages end on the front of a sheet. One empty page fills its back, so that the second copy
// starts on a front: 3 + 1 + 3 pages are begun. Nothing is added after the last copy.
TEST_F(PrintLoop, CollatedCopiesOnDuplexStartEachCopyOnANewSheet)
{
    // Duplex comes from the default of the queue here; the print options do not ask for it.
    backend.queues["Office"].defaults.sides = QStringLiteral("two-sided-long-edge");
    addPages(3);
    report.PrintOptions()->SetCollate(true);
    report.PrintOptions()->SetCopies(2);
    ASSERT_TRUE(print());
    const QStringList expected{"BeginPage", "page 0", "BeginPage", "page 1", "BeginPage", "page 2",
                               "BeginPage", // the empty back of the first copy
                               "BeginPage", "page 0", "BeginPage", "page 1", "BeginPage", "page 2"};
    // Only page starts and progress lines are kept, so the empty back shows as a BeginPage with no
    // "page" line after it.
    QStringList seen;
    for (const QString &l : log)
        if (l == "BeginPage" || l.startsWith("page "))
            seen << l;
    EXPECT_EQ(seen, expected);
    // Each copy prints one copy; the printer is never asked for two.
    for (const QString &l : only("SetPrintParams"))
        EXPECT_TRUE(l.endsWith("copies1")) << l.toStdString();

    // Without duplex nothing is added; uncollated copies go to the printer.
    backend.queues["Office"].defaults.sides.clear();
    log.clear();
    ASSERT_TRUE(print());
    // Three pages times two copies, with no filler between them.
    EXPECT_EQ(only("BeginPage").size(), 6);
    report.PrintOptions()->SetCollate(false);
    log.clear();
    ASSERT_TRUE(print());
    // Uncollated, the loop goes through the pages once and leaves the repeating to the printer, so
    // the count of 2 must reach both SetPrintParams and the options of the job.
    EXPECT_EQ(only("BeginPage").size(), 3);
    EXPECT_EQ(only("SetPrintParams").size(), 1);
    EXPECT_TRUE(only("SetPrintParams").value(0).endsWith("copies2"));
    EXPECT_EQ(backend.submitted.last().options.value("copies"), "2");
}

// Pages as the print system got them: "media: 595x842 P1, ..." per job,
// jobs apart by " | ".
std::string submittedJobs(const FakePrinterBackend &backend)
{
    QStringList jobs;
    for (const FakeSubmission &s : backend.submitted) {
        QStringList pages;
        // Trimming drops the space left at the end when a page has no marker, so an empty page
        // reads as its size alone.
        for (const PdfPage &p : readPdfPages(s.bytes))
            pages << (p.size() + QLatin1Char(' ') + p.markers().join(' ')).trimmed();
        jobs << s.options.value("media") + ": " + pages.join(", ");
    }
    return jobs.join(" | ").toStdString();
}

// Three pages of one size need one SetPrintParams call. In points, 210 mm is 210 / 25.4 * 72 = 595
// and 297 mm is 842.
TEST_F(PrintLoop, DefaultModeSetsParamsOnlyWhenThePaperChanges)
{
    // The submitted bytes can only be read back with these tools, so the test is skipped rather
    // than failed when they are missing.
    if (!PdfToolsMissing().isEmpty())
        GTEST_SKIP() << PdfToolsMissing().toStdString();
    addPages(3, 210, 297);
    ASSERT_TRUE(print());
    EXPECT_EQ(only("SetPrintParams"), QStringList{"SetPrintParams 256 210x297 P bin7 dup0 copies1"});
    EXPECT_EQ(only("BeginDoc").size(), 1);
    EXPECT_EQ(only("EndDoc").size(), 1);
    EXPECT_EQ(submittedJobs(backend), "Custom.210x297mm: 595x842 P1, 595x842 P2, 595x842 P3");

    // A label after them is printed on its own paper, in a job of its own,
    // after the pages before it; a landscape page turns only its own sheet.
    addPages(1, 100, 150);
    // The fifth page is added by hand, because addPages would set the width and height again.
    page->SetOrientation(TvdxReportPage::poLandscape); // 150 x 100 mm
    store().AddPage(page);
    memo->SetText(QStringLiteral("P5"));
    store().AddObject(band);
    // Only the submissions and the log of the second print are to be compared; the pages in the
    // store stay and are printed again.
    backend.submitted.clear();
    log.clear();
    ASSERT_TRUE(print());
    // One call for the three A4 pages, one for the portrait label and one for the landscape label.
    EXPECT_EQ(only("SetPrintParams").size(), 3);
    EXPECT_EQ(only("SetPrintParams").value(1), "SetPrintParams 256 100x150 P bin7 dup0 copies1");
    // The loop opens a single document although two jobs come out of it, so the split at the
    // change of paper happens beneath the calls logged here.
    EXPECT_EQ(only("BeginDoc").size(), 1);
    // 100 x 150 mm is 283 x 425 points. Both labels share one medium and one job; the landscape
    // page only has its sides swapped.
    EXPECT_EQ(submittedJobs(backend), "Custom.210x297mm: 595x842 P1, 595x842 P2, 595x842 P3 | "
                                      "Custom.100x150mm: 283x425 P4, 425x283 P5");
    // The parts of one print must carry the same title.
    for (const FakeSubmission &s : backend.submitted)
        EXPECT_EQ(s.title, backend.submitted.first().title);
}

// A file has no print system to make copies: every copy is in it, in the
// order collation asks, in every mode that prints page by page.
TEST_F(PrintLoop, PrintToFileWritesEveryCopyInOrder)
{
    if (!PdfToolsMissing().isEmpty())
        GTEST_SKIP() << PdfToolsMissing().toStdString();
    // Two pages in three copies make six sheets. The split case has two sheets to a page, hence
    // twelve, and uncollated copies repeat sheet by sheet: the first sheet three times, then the
    // second three times.
    struct Case {
        const char *name;
        TvdxPrintOptions::TvdxPrintMode mode;
        bool collate;
        QStringList markers; // one entry per sheet
    } cases[] = {
        {"uncollated", TvdxPrintOptions::pmDefault, false, {"P1", "P1", "P1", "P2", "P2", "P2"}},
        {"collated", TvdxPrintOptions::pmDefault, true, {"P1", "P2", "P1", "P2", "P1", "P2"}},
        {"scaled, uncollated", TvdxPrintOptions::pmScale, false, {"P1", "P1", "P1", "P2", "P2", "P2"}},
        // Each sheet of a split page as often as asked (the second sheets are empty).
        {"split, uncollated", TvdxPrintOptions::pmSplit, false, {"P1", "P1", "P1", "", "", "", "P2", "P2", "P2", "", "", ""}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // An empty store makes the markers start at P1 again for each case.
        store().Clear();
        // 430 mm is too long for a 297 mm sheet and needs two, while 200 mm fits on one. The memo
        // sits at the top of the page, so the second sheet carries no marker.
        addPages(2, 150, c.mode == TvdxPrintOptions::pmSplit ? 430 : 200);
        const QString out = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        report.PrintOptions()->SetPrnOutFileName(out);
        report.PrintOptions()->SetCopies(3);
        report.PrintOptions()->SetCollate(c.collate);
        report.PrintOptions()->SetPrintMode(c.mode);
        report.PrintOptions()->SetPrintOnSheet(9);
        ASSERT_TRUE(print()) << c.name;
        QStringList seen;
        for (const PdfPage &p : readPdfPages(out))
            seen << p.markers().join(' ');
        // Joined text keeps the place of sheets without a marker, which show as neighbouring bars,
        // and gives a readable message on failure.
        EXPECT_EQ(seen.join('|').toStdString(), c.markers.join('|').toStdString()) << c.name;
    }
    // Output to a file must bypass the print system altogether.
    EXPECT_TRUE(backend.submitted.isEmpty());
}

TEST_F(PrintLoop, SheetCounts)
{
    // Split: an excess under 11 mm needs no sheet; never fewer than one.
    EXPECT_EQ(TvdxPrintLoop::SheetsFor(430, 287), 2);
    // The excess is 295 - 287 = 8 mm, which is dropped; for 430 it is 143 mm, which takes a second
    // sheet.
    EXPECT_EQ(TvdxPrintLoop::SheetsFor(295, 287), 1);
    EXPECT_EQ(TvdxPrintLoop::SheetsFor(8, 100), 1);
    // A sheet length of zero must give an answer, not a division by zero.
    EXPECT_EQ(TvdxPrintLoop::SheetsFor(300, 0), 1);
    // Join: whole pages only, never fewer than one.
    EXPECT_EQ(TvdxPrintLoop::PagesPerSheet(297, 140), 2);
    // Two pages of 148.5 mm fill 297 mm exactly, and an exact fit still counts as whole.
    EXPECT_EQ(TvdxPrintLoop::PagesPerSheet(297, 148.5), 2);
    EXPECT_EQ(TvdxPrintLoop::PagesPerSheet(100, 140), 1);
    EXPECT_EQ(TvdxPrintLoop::PagesPerSheet(0, 140), 1);
}

// The pages are as wide as the sheet, so only the height decides: against 287 mm, 430 needs two
// sheets, while 295 and 8 need one.
TEST_F(PrintLoop, SplitPrintsBigPagesOnSeveralSheets)
{
    struct Case {
        double height;
        int sheets;
    } cases[] = {{430, 2}, {295, 1}, {8, 1}};
    // One list serves all the prints below, so that the printer selected on it stays selected.
    auto printers = makePrinters();
    printers->SetPrinterIndex(printers->IndexOf("Labels"));
    report.PrintOptions()->SetPrinter("Labels");
    report.PrintOptions()->SetPrintMode(TvdxPrintOptions::pmSplit);
    report.PrintOptions()->SetPrintOnSheet(256); // the printer's own sheet, 200 x 287 mm
    for (const Case &c : cases) {
        store().Clear();
        addPages(1, 200, c.height);
        log.clear();
        EXPECT_TRUE(print(printers.get())) << c.height;
        EXPECT_EQ(only("BeginPage").size(), c.sheets) << c.height;
        EXPECT_EQ(only("SetPrintParams").value(0), "SetPrintParams 256 200x287 P bin7 dup0 copies1") << c.height;
    }

    // The first page's bin, then the bin of the others, each where it starts.
    store().Clear();
    // Three pages give two parameter calls: page 1 takes bin 257, page 2 changes to 258, and page
    // 3 needs no change. The second sheet of a page causes no call of its own.
    page->SetBin(257);
    page->SetBinOtherPages(258);
    addPages(3, 200, 430);
    log.clear();
    EXPECT_TRUE(print(printers.get()));
    EXPECT_EQ(only("SetPrintParams"), (QStringList{"SetPrintParams 256 200x287 P bin257 dup0 copies1",
                                                   "SetPrintParams 256 200x287 P bin258 dup0 copies1"}));
    // Three pages of two sheets each.
    EXPECT_EQ(only("BeginPage").size(), 6);
}

// 210 / 100 gives two columns and 297 / 140 two rows, so a sheet has four places and five pages
// take two sheets. A third row would need 420 mm.
TEST_F(PrintLoop, JoinPlacesWholePagesOnASheet)
{
    // 100 x 140 mm pages on A4: two across, two down (a third row would
    // leave the sheet).
    addPages(5, 100, 140);
    report.PrintOptions()->SetPrintMode(TvdxPrintOptions::pmJoin);
    report.PrintOptions()->SetPrintOnSheet(9);
    ASSERT_TRUE(print());
    EXPECT_EQ(only("BeginPage").size(), 2);
    EXPECT_EQ(only("SetPrintParams"), QStringList{"SetPrintParams 9 210x297 P bin7 dup0 copies1"});

    // Each page twice: five pages, ten places, three sheets.
    report.PrintOptions()->SetCopies(2);
    log.clear();
    ASSERT_TRUE(print());
    // Copies take up places on the sheet: ten places at four a sheet fill two sheets and half of a
    // third.
    EXPECT_EQ(only("BeginPage").size(), 3);
}

// The page is half of A4 in both directions, 210 / 105 = 297 / 148.5 = 2, so the scale is the same
// either way. Each page still gets a sheet of its own.
TEST_F(PrintLoop, ScaleFitsThePageOnTheSheet)
{
    addPages(2, 105, 148.5);
    report.PrintOptions()->SetPrintMode(TvdxPrintOptions::pmScale);
    report.PrintOptions()->SetPrintOnSheet(9);
    ASSERT_TRUE(print());
    EXPECT_EQ(only("SetPrintParams"), QStringList{"SetPrintParams 9 210x297 P bin7 dup0 copies1"});
    EXPECT_EQ(only("BeginPage").size(), 2);
    // The scale used stays readable in the store after the print has ended.
    EXPECT_NEAR(double(store().PrintScale), 2.0, 1e-9);
}

TEST_F(PrintLoop, NoPrintersSaysSoAndAnswersFalse)
{
    addPages(1);
    NullPrinterBackend none;
    TvdxPrinters printers(&none);
    EXPECT_FALSE(print(&printers));
    // This must stop the test when it fails, because the next lines read the first prompt.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, GetResStrByName("clNoPrinters"));
    // A lookup that merely gave back its key would pass the check above; this one makes sure there
    // is a real text.
    EXPECT_NE(ui.Prompts()[0].text, "clNoPrinters");
}

// Every mode and order answers False when the printer is unusable or the
// print system refuses the job, and leaves the printer list unlocked.
TEST_F(PrintLoop, FailuresAnswerFalseInEveryModeAndOrder)
{
    // In join mode all three pages fit on one A4 sheet; the other modes print them one by one.
    addPages(3, 100, 140);
    // In silent mode failures are looked for in the error list of the report instead of in a
    // prompt.
    report.SetSilentMode(simSilent);
    const TvdxPrintOptions::TvdxPrintMode modes[] = {TvdxPrintOptions::pmDefault, TvdxPrintOptions::pmScale,
                                                     TvdxPrintOptions::pmSplit, TvdxPrintOptions::pmJoin};
    // Two thread settings, four modes and two orders make 16 combinations, each tried with a
    // refused job, an unreadable queue and a working printer.
    for (bool threadSafe : {false, true}) {
        report.EngineOptions()->SetEnableThreadSafe(threadSafe);
        for (auto mode : modes) {
            for (bool reverse : {false, true}) {
                const std::string what = "mode " + std::to_string(int(mode)) + (reverse ? " reversed" : "") +
                                         (threadSafe ? " thread-safe" : "");
                report.PrintOptions()->SetPrintMode(mode);
                report.PrintOptions()->SetPrintOnSheet(9);
                report.PrintOptions()->SetReverse(reverse);

                // The list is made outside print() so that its lock count can still be read after
                // the failure.
                backend.failSubmit = true;
                auto printers = makePrinters();
                EXPECT_FALSE(print(printers.get())) << "refused " << what;
                EXPECT_EQ(printers->ChangeLockCount(), 0) << what;
                // The reason given by the print system must reach the user, not just the False.
                EXPECT_TRUE(report.Errors().join("\n").contains("fake refusal")) << what;
                backend.failSubmit = false;
                report.ClearErrors();

                // The queue is made unreadable before the new list is built, so that the whole
                // print meets it in that state.
                backend.queues["Office"].readable = false;
                auto broken = makePrinters();
                EXPECT_FALSE(print(broken.get())) << "invalid " << what;
                EXPECT_EQ(broken->ChangeLockCount(), 0) << what;
                EXPECT_FALSE(report.Errors().isEmpty()) << what;
                // The backend is shared by all combinations, so the queue must work again before
                // the next print.
                backend.queues["Office"].readable = true;
                report.ClearErrors();

                log.clear();
                // A print straight after two failures shows that neither left anything behind that
                // blocks the next one.
                EXPECT_TRUE(print()) << "working " << what;
            }
        }
    }
    EXPECT_TRUE(backend.submitted.size() > 0);
}

// The progress number is the page number, so the event with 2 comes second in forward order and
// third in reverse (4, 3, 2).
TEST_F(PrintLoop, StopAbortsTheJob)
{
    addPages(4);
    report.OnProgress = [](TvdxReport *r, TvdxReport::TvdxProgressType type, int n) {
        if (type == TvdxReport::ptPrinting && n == 2)
            r->SetTerminated(true);
    };
    for (bool reverse : {false, true}) {
        report.PrintOptions()->SetReverse(reverse);
        log.clear();
        EXPECT_FALSE(print()) << reverse;
        // The job must be aborted exactly once, whichever way the pages run.
        EXPECT_EQ(only("Abort").size(), 1) << reverse;
        // Whether EndDoc still follows the abort is left open; it may just not be called twice.
        EXPECT_TRUE(only("EndDoc").size() <= 1);
    }
    // Pages begun before the stop must not reach the print system.
    EXPECT_TRUE(backend.submitted.isEmpty());
}

TEST_F(PrintLoop, BadInputIsRefusedOrClamped)
{
    addPages(3);
    report.SetSilentMode(simSilent);
    // "0" lies below the first page, "9-3" runs backwards and "1,,2" has an empty entry. "7" is
    // well formed but lies past the third and last page, which leaves nothing to print.
    for (const char *numbers : {"0", "9-3", "1,,2", "7"}) {
        report.ClearErrors();
        report.PrintOptions()->SetPageNumbers(numbers);
        log.clear();
        EXPECT_FALSE(print()) << numbers;
        // The selection is checked before a document is opened, so a refusal leaves no empty job.
        EXPECT_TRUE(only("BeginDoc").isEmpty()) << numbers;
        EXPECT_FALSE(report.Errors().isEmpty()) << numbers;
    }
    EXPECT_TRUE(backend.submitted.isEmpty());

    // Copies of 0 print once.
    report.PrintOptions()->SetPageNumbers(QString());
    // Collation is off so that the copy count is handed to the printer, where the raised value can
    // be seen as "copies1".
    report.PrintOptions()->SetCopies(0);
    report.PrintOptions()->SetCollate(false);
    log.clear();
    ASSERT_TRUE(print());
    EXPECT_TRUE(only("SetPrintParams").value(0).endsWith("copies1"));
    EXPECT_EQ(only("BeginPage").size(), 3);

    // A paper code the printer lacks prints on a custom size.
    store().Clear();
    // The width and height stay 210 x 297 mm from addPages, and those name the custom medium. The
    // page has no objects, yet it is still printed.
    page->SetPaperSize(4242);
    store().AddPage(page);
    log.clear();
    ASSERT_TRUE(print());
    EXPECT_EQ(only("BeginPage").size(), 1);
    EXPECT_EQ(backend.submitted.last().options.value("media"), "Custom.210x297mm");
}

// These three modes lay pages out on a chosen sheet. SheetsFor and PagesPerSheet answer 1 for a
// zero sheet, so the refusal has to come from a check of its own.
TEST_F(PrintLoop, ZeroSheetSizeIsRefused)
{
    FakeQueue &q = backend.queues["Office"];
    q.media = {FakeMedia(QStringLiteral("broken"), 0, 0, 0)};
    q.defaults.media = QStringLiteral("broken");
    addPages(2);
    report.SetSilentMode(simSilent);
    for (auto mode : {TvdxPrintOptions::pmSplit, TvdxPrintOptions::pmJoin, TvdxPrintOptions::pmScale}) {
        report.PrintOptions()->SetPrintMode(mode);
        // This selects the sheet of the printer itself, which is the 0 x 0 medium set above.
        report.PrintOptions()->SetPrintOnSheet(256);
        log.clear();
        EXPECT_FALSE(print()) << int(mode);
        // No page may be started on a sheet without a size.
        EXPECT_TRUE(only("BeginPage").isEmpty()) << int(mode);
    }
}

TEST_F(PrintLoop, PrintToFileKeepsTheName)
{
    addPages(2);
    QTemporaryDir dir;
    // The content is PDF whatever the extension, and the file must appear under exactly the name
    // given, with no ending added or changed.
    const QString out = dir.filePath("report.prn");
    report.PrintOptions()->SetPrnOutFileName(out);
    // The list is kept so that its printer can be examined after the print.
    auto printers = makePrinters();
    ASSERT_TRUE(print(printers.get()));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    // The shared printer forgets the file afterwards.
    EXPECT_TRUE(printers->Printer()->FileName().isEmpty());
}

// A print to a file the report reads (its template, under any name) is
// refused before the first page, naming both; the file stays.
TEST_F(PrintLoop, PrintToAFileTheReportReadsIsRefused)
{
    addPages(2);
    QTemporaryDir dir;
    const QString templ = dir.filePath("label.vd3"), linked = dir.filePath("label.pdf");
    ASSERT_TRUE(vdtest::writeFile(templ, "<TvdxReport/>"));
    // The link gives the template a second name with another extension, so comparing the names
    // alone would not find the clash.
    ASSERT_TRUE(QFile::link(templ, linked));
    report.SetFileName(templ);
    report.SetSilentMode(simSilent);
    for (const QString &out : {templ, linked}) {
        report.ClearErrors();
        log.clear();
        report.PrintOptions()->SetPrnOutFileName(out);
        EXPECT_FALSE(print()) << out.toStdString();
        EXPECT_TRUE(only("BeginDoc").isEmpty()) << out.toStdString();
        // The message names the requested output first and the template second, so for the link
        // the two paths differ.
        EXPECT_TRUE(report.Errors().contains(
            QStringLiteral("refusing to write %1: it is the same file as the template %2").arg(out, templ)))
            << report.Errors().join('\n').toStdString();
        // Reading the bytes back shows that the file was not even emptied before the refusal.
        EXPECT_EQ(vdtest::readFile(templ), QByteArray("<TvdxReport/>"));
    }
    EXPECT_TRUE(backend.submitted.isEmpty());
}

TEST_F(PrintLoop, ThreadSafeModeUsesAPrivateCopyAndUnlocks)
{
    addPages(2);
    report.EngineOptions()->SetEnableThreadSafe(true);
    report.PrintOptions()->SetShowDialog(true); // never shown in thread-safe mode
    auto printers = makePrinters();
    // The loop is built directly, since print() gives no way to set its ShowDialog.
    TvdxPrintLoop loop(&store(), printers.get());
    bool asked = false;
    loop.ShowDialog = [&](TvdxReport *, TvdxDuplexMode &) { return asked = true; };
    // The start value is neither 0 nor 1, so the check below also fails if no progress event
    // arrives.
    int lockDuringJob = -1;
    report.OnProgress = [&](TvdxReport *, TvdxReport::TvdxProgressType, int) {
        lockDuringJob = printers->ChangeLockCount();
    };
    ASSERT_TRUE(loop.Print());
    EXPECT_FALSE(asked);
    // The list is locked once while the pages are printed, and the lock is released again by the
    // end of Print.
    EXPECT_EQ(lockDuringJob, 1);
    EXPECT_EQ(printers->ChangeLockCount(), 0);
    // The shared printer must not be left in a printing state by a job done on a private copy.
    EXPECT_FALSE(printers->Printer()->Printing());
}

TEST_F(PrintLoop, CancelledDialogPrintsNothing)
{
    addPages(2);
    report.PrintOptions()->SetShowDialog(true);
    auto printers = makePrinters();
    TvdxPrintLoop loop(&store(), printers.get());
    loop.ShowDialog = [](TvdxReport *r, TvdxDuplexMode &) {
        // The dialog changes an option and is then cancelled; the change must be undone, so the
        // count is back at 1 afterwards.
        r->PrintOptions()->SetCopies(9);
        return false;
    };
    EXPECT_FALSE(loop.Print());
    // Not even SetPrintParams may be called once the dialog is cancelled.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(report.PrintOptions()->Copies(), 1);
    EXPECT_EQ(store().PrintCopyNo, 0);
}

// The host hears of a print before the first page and after the job, and of
// every page with the copy it belongs to, in every mode.
TEST_F(PrintLoop, ReportEventsInOrderInEveryMode)
{
    // The comparison is logged as 1 when the handler gets this very report, hence the "1" in the
    // expected lines.
    report.OnPrintReport = [this](TvdxReport *r) { log << QStringLiteral("OnPrintReport %1").arg(r == &report); };
    report.OnAfterPrintReport = [this](TvdxReport *r) {
        log << QStringLiteral("OnAfterPrintReport %1").arg(r == &report);
    };
    report.OnPrintPage = [this](TvdxReportPage *p, int copyNo) {
        // The page passed to the handler has its objects, so the marker on it tells which page it
        // is. A page without a memo is logged as "?".
        auto *m = firstOf<TvdxMemoView>(p);
        log << QStringLiteral("OnPrintPage %1 copy%2").arg(m ? m->Text().trimmed() : QStringLiteral("?")).arg(copyNo);
    };
    const QString start = "OnPrintReport 1", end = "OnAfterPrintReport 1";
    // Copies are numbered only where the loop repeats pages itself. In the uncollated default case
    // the printer makes them, so each page is heard once, as copy 1. In the join case progress
    // comes once for the sheet, after its four places, with the number of its last page: P2,
    // logged as "page 1".
    struct Case {
        const char *name;
        TvdxPrintOptions::TvdxPrintMode mode;
        double heightMM;
        int copies;
        bool collate;
        QStringList events;
    } cases[] = {
        {"default collated", TvdxPrintOptions::pmDefault, 140, 2, true,
         {start, "OnPrintPage P1 copy1", "page 0", "OnPrintPage P2 copy1", "page 1", "OnPrintPage P1 copy2",
          "page 0", "OnPrintPage P2 copy2", "page 1", end}},
        {"default uncollated", TvdxPrintOptions::pmDefault, 140, 2, false,
         {start, "OnPrintPage P1 copy1", "page 0", "OnPrintPage P2 copy1", "page 1", end}},
        {"scale", TvdxPrintOptions::pmScale, 140, 1, true,
         {start, "OnPrintPage P1 copy1", "page 0", "OnPrintPage P2 copy1", "page 1", end}},
        // One page over two sheets is one page to the host.
        {"split", TvdxPrintOptions::pmSplit, 430, 1, true,
         {start, "OnPrintPage P1 copy1", "page 0", "OnPrintPage P2 copy1", "page 1", end}},
        // Four places on one sheet: each page twice, its copies numbered.
        {"join", TvdxPrintOptions::pmJoin, 140, 2, false,
         {start, "OnPrintPage P1 copy1", "OnPrintPage P1 copy2", "OnPrintPage P2 copy1", "OnPrintPage P2 copy2",
          "page 1", end}},
    };
    for (const Case &c : cases) {
        // Clearing restarts the markers at P1, which the expected events name.
        store().Clear();
        addPages(2, 100, c.heightMM);
        report.PrintOptions()->SetPrintMode(c.mode);
        report.PrintOptions()->SetPrintOnSheet(9);
        report.PrintOptions()->SetCopies(c.copies);
        report.PrintOptions()->SetCollate(c.collate);
        log.clear();
        ASSERT_TRUE(print()) << c.name;
        QStringList seen;
        // Printer calls are left out, so that only the order of host events and progress is
        // compared.
        for (const QString &l : log)
            if (l.startsWith("On") || l.startsWith("page "))
                seen << l;
        EXPECT_EQ(seen, c.events) << c.name;
        // Outside a print the copy number is 0, whichever mode ran last.
        EXPECT_EQ(store().PrintCopyNo, 0) << c.name;
    }

    // An unusable printer still closes what it opened, and prints no page.
    backend.queues["Office"].readable = false;
    report.SetSilentMode(simSilent);
    log.clear();
    EXPECT_FALSE(print());
    // The closing event must follow the opening one even on failure, or a host that prepares
    // something in the first could not undo it.
    EXPECT_EQ(only("On"), (QStringList{start, end}));
    backend.queues["Office"].readable = true;

    // A cancelled dialog happens before printing: nothing is heard.
    report.PrintOptions()->SetShowDialog(true);
    auto printers = makePrinters();
    // The loop is built by hand to give it a dialog that cancels.
    TvdxPrintLoop loop(&store(), printers.get());
    loop.ShowDialog = [](TvdxReport *, TvdxDuplexMode &) { return false; };
    log.clear();
    EXPECT_FALSE(loop.Print());
    EXPECT_TRUE(only("On").isEmpty());
}

// The template's script handler runs after the host's event and before the
// first page, while the report keeps its script.
TEST_F(PrintLoop, ScriptHandlerOfTheTemplateRunsBeforeThePages)
{
    vdxRegisterReportClasses();
    report.SetOnReportPrint(QStringLiteral("ReportPrinted"));
    // The handler sets a variable, which the host events read to tell whether it has run yet. The
    // last line is the empty main block of the script.
    report.SetScriptText(QStringLiteral("procedure ReportPrinted(Sender: Variant);\n"
                                        "begin Set('Printed', 1) end;\n"
                                        "begin end.")
                             .split('\n'));
    // Through a template: the handler's name is stored and read back.
    QBuffer stored;
    stored.open(QIODevice::ReadWrite);
    report.SaveToStream(stored);
    // Writing leaves the position at the end of the buffer, so it must go back to the start before
    // reading.
    stored.seek(0);
    report.LoadFromStream(stored);
    ASSERT_EQ(report.OnReportPrint(), "ReportPrinted");
    // Loading gives the report new objects. The pointers of the fixture must be taken from them
    // before addPages uses page, band and memo.
    page = nullptr;
    for (int i = 0; i < report.PagesCount() && !page; ++i)
        page = qobject_cast<TvdxReportPage *>(report.Pages(i));
    ASSERT_NE(page, nullptr);
    band = firstOf<TvdxBand>(page);
    memo = firstOf<TvdxMemoView>(page);
    ASSERT_TRUE(band && memo);
    // The variable starts at 0, so a 1 can only come from the script handler.
    report.Variables()->SetVariable(QStringLiteral("Printed"), Variant(0));
    report.EngineOptions()->SetDestroyForms(false);
    // These settings of the constructor are made again after the load, so the test does not depend
    // on what the template brought back.
    report.PrintOptions()->SetShowDialog(false);
    report.SetShowProgress(false);
    // The script must be prepared before printing, as no report run does it here.
    ASSERT_TRUE(report.PrepareScript());
    addPages(2);

    // The variable is read at the moment of each event, not when the handlers are set.
    auto printed = [this] { return report.Variables()->GetVariable(QStringLiteral("Printed")).toInt(); };
    report.OnPrintReport = [&](TvdxReport *) { log << QStringLiteral("OnPrintReport %1").arg(printed()); };
    report.OnPrintPage = [&](TvdxReportPage *, int) { log << QStringLiteral("OnPrintPage %1").arg(printed()); };
    report.OnAfterPrintReport = [&](TvdxReport *) {
        log << QStringLiteral("OnAfterPrintReport %1").arg(printed());
    };
    ASSERT_TRUE(print()) << report.Errors().join('\n').toStdString();
    // The 0 shows that the host is called before the script handler, and the 1 on both pages that
    // the handler ran before the first of them.
    EXPECT_EQ(only("On"),
              (QStringList{"OnPrintReport 0", "OnPrintPage 1", "OnPrintPage 1", "OnAfterPrintReport 1"}));
}

} // namespace
