// Printer objects over an in-memory print system: paper table, geometry,
// device settings, page and raw jobs, and failures.
#include "common/FakePrinterBackend.h"
#include "common/TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinter.h"
#include "preview/vdxPrinterPropertiesDlg.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <cerrno>

using namespace vdtest;

namespace {

// Office queue: A4 (default), Letter, a roll nobody has a code for, three trays,
// long-edge duplex by default, 300 and 600 dpi (600 by default), three qualities.
void addOffice(FakePrinterBackend &b, const QString &name = QStringLiteral("Office"))
{
    // Media sizes are in hundredths of a millimetre, so 21590 x 27940 is Letter's 215.9 x 279.4
    // mm. The order of media and trays matters to the tests, because codes and bin numbers are
    // handed out in that order.
    FakeQueue &q = b.add(name);
    q.media = {FakeMedia("iso_a4_210x297mm", 21000, 29700), FakeMedia("na_letter_8.5x11in", 21590, 27940),
               FakeMedia("roll_100x50mm", 10000, 5000, 0), FakeMedia("iso_a4_210x297mm.Borderless", 21000, 29700, 0)};
    q.sources = {{"auto", "Automatic"}, {"tray-1", "Tray 1"}, {"tray-2", "Tray 2"}};
    q.sides = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
    q.resolutions = {{300, 300}, {600, 600}};
    q.qualities = {3, 4, 5};
    q.defaults.media = "iso_a4_210x297mm";
    q.defaults.source = "tray-2";
    q.defaults.sides = "two-sided-long-edge";
    q.defaults.dpiX = q.defaults.dpiY = 600;
}

// pdfinfo's report of a PDF; empty when the tool is missing.
QString pdfInfo(const QByteArray &pdf)
{
    // The result is also empty if the tool ran but printed nothing, so callers can only tell that
    // there is no report.
    const QString tool = QStandardPaths::findExecutable("pdfinfo");
    if (tool.isEmpty())
        return {};
    TempDir dir;
    writeFile(dir.file("j.pdf"), pdf);
    QProcess p;
    p.start(tool, {dir.file("j.pdf")});
    p.waitForFinished(vdtest::kEventDeadlineMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Page count from pdfinfo's "Pages:" line: the text after the six characters of the label is
// trimmed and converted. Gives -1 when the tool is missing and 0 when it reports no such line, so
// a bad PDF differs from a missing tool.
int pdfPages(const QByteArray &pdf)
{
    const QString tool = QStandardPaths::findExecutable("pdfinfo");
    if (tool.isEmpty())
        return -1;
    TempDir dir;
    writeFile(dir.file("j.pdf"), pdf);
    QProcess p;
    p.start(tool, {dir.file("j.pdf")});
    p.waitForFinished(vdtest::kEventDeadlineMs);
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// A queue whose device reports no resolution.
class ZeroDpiPrinter : public TvdxPrinter {
public:
    ZeroDpiPrinter(const QString &name, const QString &port, PrinterBackend *b)
        : TvdxPrinter(name, port, b), m_b(b) {}
    // The empty caps make Init fail with "Printer selected is not valid", although the fake queue
    // itself states 600 dpi.
    TvdxDeviceCaps QueryDeviceCaps() const override { return {}; }

protected:
    // Keeps a copy on this class and the same backend, so that copying runs into the same missing
    // resolution instead of succeeding as a plain TvdxPrinter.
    std::unique_ptr<TvdxCustomPrinter> NewInstance(const QString &name, const QString &port) const override
    {
        return std::make_unique<ZeroDpiPrinter>(name, port, m_b);
    }

private:
    PrinterBackend *m_b;
};

} // namespace

TEST(PaperTable, LookupAndShape)
{
    struct Case { int code; bool found; double w, h; };
    const Case cases[] = {{9, true, 210, 297}, {1, true, 215.9, 279.4}, {4, true, 431.8, 279.4},
                          {66, true, 420, 594}, {68, true, 322, 445}, {48, false, -1, -1},
                          {49, false, -1, -1}, {256, false, -1, -1}, {0, false, -1, -1}};
    for (const Case &c : cases) {
        // Preset to -1 to show that a failed lookup leaves both outputs as they were.
        double w = -1, h = -1;
        EXPECT_EQ(vdxLookupPaperSize(c.code, w, h), c.found) << c.code;
        EXPECT_DOUBLE_EQ(w, c.w) << c.code;
        EXPECT_DOUBLE_EQ(h, c.h) << c.code;
    }
    // These four codes are the ones whose table entry is wider than high. Any other code in the
    // list would mean that width and height were swapped in the table.
    QList<int> wide;
    for (const TPaperInfo &p : vdxPaperInfo)
        if (p.X > p.Y)
            wide << p.Typ;
    EXPECT_EQ(wide, (QList<int>{4, 35, 39, 46}));
    // This lookup takes tenths of a millimetre, whereas vdxLookupPaperSize returns millimetres:
    // 2100 x 2970 is the 210 x 297 of code 9. 0 means that no paper has the size.
    EXPECT_EQ(vdxPaperCodeForSize(2100, 2970), 9);
    EXPECT_EQ(vdxPaperCodeForSize(2159, 2794), 1);
    EXPECT_EQ(vdxPaperCodeForSize(1000, 500), 0);
}

TEST(PrinterGeometry, FromDevicePixels)
{
    // Caps are dpi, paper size, offset of the printable area and its size, in pixels. At 600 dpi
    // 4960 pixels are 209.97 mm, so 210, and the right margin is 4960 - 100 - 4760 = 100 pixels,
    // or 4.23 mm, so 4. In the 254 dpi case width 210.5 becomes 210 and height 297.5 becomes 298;
    // left 2.5 becomes 2 and top 3.5 becomes 4.
    struct Case { TvdxDeviceCaps caps; bool ok; TvdxPageGeometry g; };
    const Case cases[] = {
        // A4 at 600 dpi as drivers report it.
        {{600, 600, 4960, 7016, 100, 100, 4760, 6816}, true, {210, 297, 4, 4, 4, 4}},
        // 254 dpi makes tenths of a millimetre: halves go to the even neighbour.
        {{254, 254, 2105, 2975, 25, 35, 2050, 2900}, true, {210, 298, 2, 4, 3, 4}},
        {{0, 600, 4960, 7016, 100, 100, 4760, 6816}, false, {}},
        {{600, 0, 4960, 7016, 100, 100, 4760, 6816}, false, {}},
    };
    for (const Case &c : cases) {
        TvdxPageGeometry g;
        // A zero resolution on either axis is refused, and the geometry then keeps its initial
        // values.
        ASSERT_EQ(vdxGeometryFromDeviceCaps(c.caps, g), c.ok);
        EXPECT_EQ(g.paperWidth, c.g.paperWidth);
        EXPECT_EQ(g.paperHeight, c.g.paperHeight);
        EXPECT_EQ(g.left, c.g.left);
        EXPECT_EQ(g.top, c.g.top);
        EXPECT_EQ(g.right, c.g.right);
        EXPECT_EQ(g.bottom, c.g.bottom);
    }
}

TEST(VirtualPrinter, AnswersFromThePaperTable)
{
    TvdxVirtualPrinter p("Virtual", "");
    // Before Init there is already one paper, so the list can be read at any time.
    EXPECT_EQ(p.Papers().size(), 1);
    p.Init();
    EXPECT_TRUE(p.Initialized());
    EXPECT_EQ(p.DPI(), QPoint(600, 600));
    EXPECT_EQ(p.DefPaper(), 9);
    EXPECT_EQ(p.DefPaperWidth(), 210);
    EXPECT_EQ(p.DefPaperHeight(), 297);
    // The custom size 256 comes first and the 66 papers of the table follow: codes 1 to 68 without
    // 48 and 49.
    EXPECT_EQ(p.Papers().size(), 67);
    EXPECT_EQ(p.Papers().first().number, 256);
    EXPECT_EQ(p.Bins().size(), 1);
    // Init knows the default paper but selects none; Paper stays 0 until parameters are set.
    EXPECT_EQ(p.Paper(), 0);

    struct Case { int code; double w, h; TPrinterOrientation o; int paper; double pw, ph; };
    // A table paper ignores the passed size and is turned for landscape: 210 x 297 becomes 297 x
    // 210. A custom size is taken as passed. Code 48 is not in the table, so it becomes 256 and
    // keeps 100 x 50 even in landscape.
    const Case cases[] = {{9, 0, 0, poLandscape, 9, 297, 210}, {9, 0, 0, poPortrait, 9, 210, 297},
                          {256, 100, 50, poPortrait, 256, 100, 50}, {48, 100, 50, poLandscape, 256, 100, 50}};
    for (const Case &c : cases) {
        p.SetViewParams(c.code, c.w, c.h, c.o);
        EXPECT_EQ(p.Paper(), c.paper) << c.code;
        EXPECT_EQ(p.PaperWidth(), c.pw) << c.code;
        EXPECT_EQ(p.PaperHeight(), c.ph) << c.code;
        EXPECT_EQ(p.Orientation(), c.o);
        EXPECT_EQ(p.LeftMargin(), 5);
        EXPECT_EQ(p.BottomMargin(), 5);
    }
    // Bin 258 is kept although this printer lists a single bin: the number is not checked against
    // Bins.
    p.SetPrintParams(11, 0, 0, poPortrait, 258, TvdxPrintOptions::dmNone, 1);
    EXPECT_EQ(p.Bin(), 258);
    EXPECT_EQ(p.PaperWidth(), 148);
}

TEST(CustomPrinter, NamesAndNumbers)
{
    TvdxVirtualPrinter p("Virtual", "");
    p.Init();
    // Name lookups ignore case and fall back to a usable number, 256 for papers and 7 for bins.
    EXPECT_EQ(p.PaperNameToNumber("a4"), 9);
    EXPECT_EQ(p.PaperNameToNumber("No such paper"), 256);
    EXPECT_EQ(p.BinNameToNumber("No such bin"), 7);
    EXPECT_EQ(p.BinNameToNumber("DEFAULT"), 7);
    // Index lookups go from number to list position and give -1 when it is absent. Code 9 is at
    // index 9 because the custom size occupies index 0.
    EXPECT_EQ(p.PaperIndex(9), 9);
    EXPECT_EQ(p.PaperIndex(48), -1);
    EXPECT_EQ(p.BinIndex(7), 0);
    EXPECT_EQ(p.BinIndex(8), -1);
}

TEST(Printer, ReadsTheQueue)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    ASSERT_TRUE(p.Initialized());
    // The custom size 256 leads, then the media in queue order. A4 and Letter get their table
    // codes 9 and 1; the roll has none and takes 257, the first free number above 256.
    QList<int> codes;
    for (const TvdxNamedNumber &e : p.Papers())
        codes << e.number;
    // The borderless A4 is a second medium of the same size: it gets its own code.
    EXPECT_EQ(codes, (QList<int>{256, 9, 1, 257, 258}));
    // The automatic source becomes 7 and the trays are numbered from 257 on, so the queue's
    // default tray-2 is 258.
    QList<int> bins;
    for (const TvdxNamedNumber &e : p.Bins())
        bins << e.number;
    EXPECT_EQ(bins, (QList<int>{7, 257, 258}));
    EXPECT_EQ(p.Bins()[1].name, "Tray 1");
    EXPECT_EQ(p.DefBin(), 258);
    EXPECT_EQ(p.DefDuplex(), 2);
    EXPECT_TRUE(p.IsDuplexActive());
    EXPECT_EQ(p.DPI(), QPoint(600, 600));
    EXPECT_EQ(p.DefPaper(), 9);
    EXPECT_EQ(p.Paper(), 9);
    EXPECT_EQ(p.PaperWidth(), 210);
    EXPECT_EQ(p.PaperHeight(), 297);
    // 4.23 mm margins are 100 device pixels, whole millimetres again.
    EXPECT_EQ(p.LeftMargin(), 4);
    EXPECT_EQ(p.TopMargin(), 4);
    EXPECT_EQ(p.RightMargin(), 4);
    EXPECT_EQ(p.BottomMargin(), 4);
    // -1 means that nothing was chosen in the properties; the defaults are reported separately by
    // DefBin and DefDuplex.
    EXPECT_EQ(p.Bin(), -1);
    EXPECT_EQ(p.Duplex(), -1);

    // Letter is 215.9 x 279.4 mm: turned and rounded to whole millimetres it is 279 x 216.
    p.SetViewParams(1, 0, 0, poLandscape);
    EXPECT_EQ(p.Paper(), 1);
    EXPECT_EQ(p.PaperWidth(), 279);
    EXPECT_EQ(p.PaperHeight(), 216);
    // A code the queue lacks is a custom size measured on A4's margins.
    p.SetViewParams(11, 120, 80, poPortrait);
    EXPECT_EQ(p.Paper(), 256);
    EXPECT_EQ(p.PaperWidth(), 120);
    EXPECT_EQ(p.PaperHeight(), 80);
    EXPECT_EQ(p.LeftMargin(), 4);
}

TEST(Printer, QueueWithoutMediaOrResolution)
{
    // A raw queue states nothing: one "Custom" paper, 600 dpi, A4 geometry.
    FakePrinterBackend b;
    b.add("Raw");
    TvdxPrinter p("Raw", "", &b);
    p.Init();
    ASSERT_TRUE(p.Initialized());
    EXPECT_EQ(p.Papers().size(), 1);
    EXPECT_EQ(p.Bins().size(), 1);
    EXPECT_EQ(p.DPI(), QPoint(600, 600));
    EXPECT_EQ(p.PaperWidth(), 210);
    EXPECT_EQ(p.DefDuplex(), 1);
    // Even A4 becomes the custom size here, because the code must be among the printer's own
    // papers.
    p.SetViewParams(9, 0, 0, poPortrait);
    EXPECT_EQ(p.Paper(), 256);
    p.SetViewParams(256, 100, 60, poPortrait);
    EXPECT_EQ(p.PaperWidth(), 100);
    EXPECT_EQ(p.PaperHeight(), 60);
}

TEST(Printer, PrintParamsWriteTheDeviceMode)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    // The same pointer is read after each SetPrintParams below, so the calls must update this
    // structure in place rather than replace it.
    const TvdxDeviceMode *m = p.DeviceMode();
    ASSERT_NE(m, nullptr);

    // Bin 7: the driver default, or the bin chosen in the properties.
    p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmSimplex, 2);
    // The queue's default tray-2 answers to bin 7.
    EXPECT_EQ(m->defaultSource, 258);
    EXPECT_EQ(m->duplex, 1);
    // Simplex is written as value 1 with the field flag left clear, so the value and the flag have
    // to be read together.
    EXPECT_FALSE(m->fields & DM_DUPLEX);
    EXPECT_EQ(m->copies, 2);
    // A paper with a code needs no length; only a custom size fills it.
    EXPECT_EQ(m->paperLength, 0);
    // SetBin acts as a choice in the properties, so bin 7 now means 257 and no longer the queue's
    // default. With dmNone the duplex returns to the queue's 2 and its flag is set.
    p.SetBin(257);
    p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
    EXPECT_EQ(m->defaultSource, 257);
    EXPECT_EQ(m->duplex, 2);
    EXPECT_TRUE(m->fields & DM_DUPLEX);
    // A bin named in the call wins over the one from SetBin. dmHorizontal is 3, the short edge.
    p.SetPrintParams(9, 0, 0, poPortrait, 258, TvdxPrintOptions::dmHorizontal, 1);
    EXPECT_EQ(m->defaultSource, 258);
    EXPECT_EQ(m->duplex, 3);

    // Custom sizes in tenths, halves to even, turned for landscape.
    p.SetPrintParams(256, 100.25, 50, poLandscape, 7, TvdxPrintOptions::dmNone, 1);
    EXPECT_EQ(m->paperSize, 256);
    EXPECT_EQ(m->paperLength, 1002);
    EXPECT_EQ(m->paperWidth, 500);
    EXPECT_TRUE(m->fields & DM_PAPERLENGTH);
    EXPECT_EQ(p.JobOptions().value("media"), "Custom.50x100.2mm");
    EXPECT_EQ(p.Paper(), 256);
    EXPECT_EQ(p.Orientation(), poLandscape);

    p.SetPrintParams(9, 0, 0, poPortrait, 258, TvdxPrintOptions::dmVertical, 1);
    const QMap<QString, QString> o = p.JobOptions();
    EXPECT_EQ(o.value("media"), "iso_a4_210x297mm");
    EXPECT_EQ(o.value("media-source"), "tray-2");
    EXPECT_EQ(o.value("sides"), "two-sided-long-edge");
    // A single copy is not mentioned in the options.
    EXPECT_FALSE(o.contains("copies"));

    // A job returns to the driver's bin and duplex.
    p.SetBin(257);
    p.BeginDoc();
    p.BeginPage();
    p.EndPage();
    p.EndDoc();
    EXPECT_EQ(p.Bin(), -1);
    p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
    EXPECT_EQ(m->defaultSource, 258);
    EXPECT_EQ(m->duplex, 2);
}

TEST(Printer, PageJobArrivesAsOnePdf)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    // One-sided is asked for although the queue defaults to the long edge, which lets the
    // submitted "sides" show that the request won.
    p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmSimplex, 1);
    p.SetTitle("Two pages");
    p.BeginDoc();
    ASSERT_TRUE(p.Printing());
    // The canvas exists between BeginDoc and EndDoc and is null afterwards, so callers must not
    // keep the pointer beyond the job.
    ASSERT_NE(p.Canvas(), nullptr);
    EXPECT_TRUE(p.Canvas()->isPrinter());
    EXPECT_EQ(p.Canvas()->LogPixelsY(), 600);
    for (int page = 0; page < 2; ++page) {
        p.BeginPage();
        // Coordinates are device pixels: at 600 dpi, 100 is about 4.2 mm.
        p.Canvas()->Rectangle(TRect{100, 100, 2000, 1000});
        p.EndPage();
    }
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    EXPECT_EQ(p.Canvas(), nullptr);
    ASSERT_EQ(b.submitted.size(), 1);
    const FakeSubmission &s = b.submitted.first();
    EXPECT_EQ(s.title, "Two pages");
    EXPECT_EQ(s.mimeType, "application/pdf");
    EXPECT_EQ(s.options.value("sides"), "one-sided");
    EXPECT_TRUE(s.bytes.startsWith("%PDF"));
    // The checks above need no tool, so they have already run when the test skips here.
    const int pages = pdfPages(s.bytes);
    if (pages < 0)
        GTEST_SKIP() << "pdfinfo not installed (poppler-utils)";
    EXPECT_EQ(pages, 2);
}

TEST(Printer, PageJobHasThePaperOfTheSettings)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    struct Case { int code; double w, h; TPrinterOrientation o; const char *size; };
    // Sizes are in points, 72 to the inch: 297 mm is 841.9 and 210 mm is 595.3, shown as 842 and
    // 595. The custom 100 x 50 mm gives 283 x 142 and stays unturned in portrait.
    const Case cases[] = {{9, 0, 0, poLandscape, "842 x 595 pts"},
                          {9, 0, 0, poPortrait, "595 x 842 pts"},
                          {256, 100, 50, poPortrait, "283 x 142 pts"}};
    for (const Case &c : cases) {
        // The printer and the backend are shared by the cases, so the earlier submission is
        // removed to make index 0 this case's job.
        b.submitted.clear();
        p.SetPrintParams(c.code, c.w, c.h, c.o, 7, TvdxPrintOptions::dmNone, 1);
        p.BeginDoc();
        p.BeginPage();
        p.EndPage();
        p.EndDoc();
        ASSERT_EQ(b.submitted.size(), 1);
        const QString info = pdfInfo(b.submitted[0].bytes);
        if (info.isEmpty())
            GTEST_SKIP() << "pdfinfo not installed (poppler-utils)";
        EXPECT_TRUE(info.contains(c.size)) << info.toStdString();
    }
}

TEST(Printer, PageJobToFileAndRefusals)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    TempDir dir;
    // A file name diverts the job: the PDF is written there and nothing is submitted.
    p.SetFileName(dir.file("out.pdf"));
    p.BeginDoc();
    p.BeginPage();
    p.EndPage();
    p.EndDoc();
    EXPECT_TRUE(b.submitted.isEmpty());
    EXPECT_TRUE(readFile(dir.file("out.pdf")).startsWith("%PDF"));

    // An aborted job sends nothing and leaves the file as it was: the
    // earlier job's file stays whole, a new name is not made.
    const QByteArray before = readFile(dir.file("out.pdf"));
    for (const QString &name : {QStringLiteral("out.pdf"), QStringLiteral("new.pdf")}) {
        p.SetFileName(dir.file(name));
        p.BeginDoc();
        p.BeginPage();
        p.Canvas()->Rectangle(TRect{0, 0, 100, 100});
        // The first page is not ended and the second is still open, so Abort has to cope with a
        // job stopped in the middle of a page.
        p.BeginPage();
        p.Abort();
        EXPECT_FALSE(p.Printing());
    }
    EXPECT_EQ(readFile(dir.file("out.pdf")), before);
    EXPECT_FALSE(QFile::exists(dir.file("new.pdf")));
    // A listing of the whole folder also catches a leftover under another name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"}); // no temporary file left
    EXPECT_TRUE(b.submitted.isEmpty());

    // Unwritable output: the job does not start.
    p.SetFileName(dir.file("missing/folder/out.pdf"));
    p.BeginDoc();
    // BeginDoc does not throw when it fails, so callers have to look at Printing before they draw.
    EXPECT_FALSE(p.Printing());
    EXPECT_FALSE(p.LastError().isEmpty());

    // Without a file name the job goes to the queue again. The refusal comes when the pages are
    // submitted, so EndDoc has to record it in LastError.
    p.SetFileName(QString());
    b.failSubmit = true;
    p.BeginDoc();
    p.BeginPage();
    p.EndDoc();
    EXPECT_EQ(p.LastError(), "fake refusal");
}

// Pages that differ in paper, tray or sides go to the print system as runs
// of their own, in order; when it refuses one, those already sent are
// withdrawn and nothing after it is sent.
TEST(Printer, PageJobRunsAndARefusedRun)
{
    // 0 refuses nothing; 2 makes the backend refuse the second submission, after one run has been
    // accepted.
    for (int refused : {0, 2}) {
        FakePrinterBackend b;
        addOffice(b);
        b.failSubmitNumber = refused;
        TvdxPrinter p("Office", "", &b);
        p.Init();
        p.SetTitle("Runs");
        struct Sheet { int paper; TPrinterOrientation o; int bin; TvdxDuplexMode d; };
        // Sheets one and two share paper, tray and sides, so they form a run of two pages. The
        // third changes the tray, the fourth the paper and the sides, which gives three runs.
        const Sheet sheets[] = {{9, poPortrait, 257, TvdxPrintOptions::dmSimplex},
                                {9, poLandscape, 257, TvdxPrintOptions::dmSimplex}, // turned: same run
                                {9, poPortrait, 258, TvdxPrintOptions::dmSimplex},
                                {1, poPortrait, 258, TvdxPrintOptions::dmVertical}};
        for (const Sheet &s : sheets) {
            // The settings come before BeginDoc and BeginPage because each page is assigned to a
            // run by the settings in force when it starts.
            p.SetPrintParams(s.paper, 0, 0, s.o, s.bin, s.d, 1);
            if (!p.Printing())
                p.BeginDoc();
            p.BeginPage();
            p.Canvas()->Rectangle(TRect{0, 0, 100, 100});
            p.EndPage();
        }
        p.EndDoc();
        if (refused) {
            EXPECT_EQ(p.LastError(), "fake refusal");
            EXPECT_EQ(b.submitted.size(), 1); // the third run is never sent
            // Job 1 is the first run, which had already been accepted when the second was refused.
            EXPECT_EQ(b.cancelledJobs, QList<int>{1});
            continue;
        }
        EXPECT_TRUE(p.LastError().isEmpty());
        ASSERT_EQ(b.submitted.size(), 3);
        QStringList runs;
        for (const FakeSubmission &s : b.submitted) {
            EXPECT_EQ(s.title, "Runs");
            // Media, tray, sides and page count of each run in one line, so that a single
            // comparison checks both the contents and the order.
            runs << QStringLiteral("%1 %2 %3 %4")
                        .arg(s.options.value("media"), s.options.value("media-source"), s.options.value("sides"))
                        .arg(pdfPages(s.bytes));
        }
        EXPECT_EQ(runs.join(" | ").toStdString(), "iso_a4_210x297mm tray-1 one-sided 2 | "
                                                  "iso_a4_210x297mm tray-2 one-sided 1 | "
                                                  "na_letter_8.5x11in tray-2 two-sided-long-edge 1");
        EXPECT_TRUE(b.cancelledJobs.isEmpty());
    }
}

// A print to file replaces the file only when all of it got written; a FIFO
// is written in place.
TEST(Printer, PrintToFileIsWrittenSafely)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    TempDir dir;
    const QString out = dir.file("report.pdf");
    writeFile(out, "old contents");
    // Prints three pages to the file without calling EndPage: the next BeginPage or EndDoc
    // finishes the open page.
    auto job = [&](const QString &file) {
        p.SetFileName(file);
        p.BeginDoc();
        for (int page = 0; page < 3; ++page) {
            p.BeginPage();
            p.Canvas()->Rectangle(TRect{0, 0, 1000, 1000});
        }
        p.EndDoc();
    };
    {
        // The block limits the fault to this one job. 300 bytes are fewer than the PDF needs, so
        // the write breaks off midway with "no space left".
        TvdWriteFault full;
        full.bytesLeft = 300;
        TvdScopedWriteFault scope(full);
        job(out);
    }
    // The message must give both the system's reason and the file concerned.
    EXPECT_TRUE(p.LastError().contains(qt_error_string(ENOSPC))) << p.LastError().toStdString();
    EXPECT_TRUE(p.LastError().contains("report.pdf")) << p.LastError().toStdString();
    EXPECT_EQ(readFile(out), "old contents");
    job(out);
    // A successful job clears the error left by the one before.
    EXPECT_TRUE(p.LastError().isEmpty());
    EXPECT_EQ(pdfPages(readFile(out)), 3);

    const QString fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QByteArray piped;
    // Opening a FIFO for writing waits for a reader, so the reader has to run on its own thread
    // before the job starts. It finishes when the job closes its end.
    std::thread reader([&] { piped = readFile(fifo); });
    job(fifo);
    // Joined first, because piped belongs to the reader until its thread ends.
    reader.join();
    EXPECT_TRUE(p.LastError().isEmpty()) << p.LastError().toStdString();
    // Replacing the path by a finished temporary file would have left a regular file here.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(piped.startsWith("%PDF"));
    EXPECT_EQ(pdfPages(piped), 3);
    EXPECT_TRUE(b.submitted.isEmpty());
}

TEST(Printer, RawJob)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    // Init is not called: a raw job needs neither papers nor resolution.
    p.SetTitle("Label");
    p.BeginRAWDoc();
    p.WriteRAWDoc("^XA");
    p.WriteRAWDoc("^XZ");
    p.EndRAWDoc();
    ASSERT_EQ(b.rawJobs.size(), 1);
    // The two writes arrive in order as one job, with nothing added between them.
    EXPECT_EQ(b.rawJobs[0].bytes, "^XA^XZ");
    EXPECT_EQ(b.rawJobs[0].title, "Label");
    EXPECT_TRUE(b.rawJobs[0].finished);
    EXPECT_TRUE(p.LastError().isEmpty());

    // The backend now takes only part of a write. A truncated label must not be printed, so the
    // job is cancelled instead of finished and the reason is left in LastError.
    b.partialWrite = 2;
    p.BeginRAWDoc();
    p.WriteRAWDoc("^XA^XZ");
    p.EndRAWDoc();
    ASSERT_EQ(b.rawJobs.size(), 2);
    EXPECT_FALSE(b.rawJobs[1].finished);
    EXPECT_TRUE(b.rawJobs[1].cancelled);
    EXPECT_FALSE(p.LastError().isEmpty());
}

TEST(Printer, UnreadableQueueStaysUninitialised)
{
    FakePrinterBackend b;
    addOffice(b);
    b.queues["Office"].readable = false;
    TvdxPrinter p("Office", "", &b);
    // Init does not throw on an unreadable queue. The lists keep their single entry, but
    // DeviceMode is null, so callers must check Initialized before using it.
    p.Init();
    EXPECT_FALSE(p.Initialized());
    EXPECT_EQ(p.Papers().size(), 1);
    EXPECT_EQ(p.Bins().size(), 1);
    EXPECT_EQ(p.DeviceMode(), nullptr);
    EXPECT_THROW(p.CreateCopy(), Exception);
    // Geometry questions on it change nothing.
    p.SetViewParams(9, 0, 0, poLandscape);
    EXPECT_EQ(p.Paper(), 0);
    b.queues["Office"].readable = true;
    // A failed Init can be repeated on the same object once the queue answers.
    p.Init();
    EXPECT_TRUE(p.Initialized());
}

TEST(Printer, ZeroResolutionIsAnErrorBoxOnlyOnTheGuiThread)
{
    FakePrinterBackend b;
    addOffice(b);
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);

    // Init runs on the GUI thread here, so the failure is shown through the provider.
    ZeroDpiPrinter p("Office", "", &b);
    p.Init();
    EXPECT_FALSE(p.Initialized());
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, "Printer selected is not valid");
    EXPECT_EQ(ui.Prompts()[0].caption, "Error");

    ui.ClearPrompts();
    ZeroDpiPrinter q("Office", "", &b);
    QString error;
    // On another thread no dialog may be shown, so the same text is available through LastError
    // alone. The join makes sure that Init is over before the results are read.
    std::thread([&] {
        q.Init();
        error = q.LastError();
    }).join();
    EXPECT_FALSE(q.Initialized());
    EXPECT_EQ(error, "Printer selected is not valid");
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST(Printer, CreateCopy)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    // The title and the file name are carried over to the copy, but this bin is not.
    p.SetBin(257);
    p.SetTitle("Run");
    p.SetFileName("/tmp/x.pdf");
    std::unique_ptr<TvdxCustomPrinter> copy = p.CreateCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<TvdxPrinter *>(copy.get()), nullptr);
    EXPECT_TRUE(copy->IsCopy());
    EXPECT_FALSE(p.IsCopy());
    EXPECT_TRUE(copy->Initialized());
    EXPECT_EQ(copy->Title(), "Run");
    EXPECT_EQ(copy->FileName(), "/tmp/x.pdf");
    // Init forgets the properties' bin, as on the original after its Init.
    EXPECT_EQ(copy->Bin(), -1);

    TvdxVirtualPrinter v("Virtual", "");
    // A virtual printer can be copied without Init, and the copy keeps its class.
    EXPECT_NE(dynamic_cast<TvdxVirtualPrinter *>(v.CreateCopy().get()), nullptr);

    // The reason a copy cannot be made reaches the caller.
    ZeroDpiPrinter z("Office", "", &b);
    // Run on a worker because the GUI thread would answer a zero resolution with an error box. The
    // exception is caught inside the thread, since one that leaves a std::thread ends the whole
    // program.
    std::thread([&] {
        try {
            z.CreateCopy();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "Printer selected is not valid");
        }
    }).join();
}

TEST(Printer, PropertiesDialogSetsBinAndDuplex)
{
    FakePrinterBackend b;
    addOffice(b);
    TvdxPrinter p("Office", "", &b);
    p.Init();
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    struct Choice {
        int binIndex, sidesIndex; // rows of the dialog's boxes
        bool confirm;
    };
    // Installs a handler that picks the rows, then opens the dialog. The choice is captured by
    // value because the handler stays in ui after this call has returned.
    auto choose = [&](Choice c) {
        ui.OnShowModal = [c](QDialog &d) {
            auto &dlg = dynamic_cast<TvdxPrinterPropertiesDialog &>(d);
            dlg.BinBox()->setCurrentIndex(c.binIndex);
            dlg.SidesBox()->setCurrentIndex(c.sidesIndex);
            return c.confirm ? int(mrOk) : int(mrCancel);
        };
        p.PropertiesDlg();
    };

    // Cancelled: nothing chosen.
    choose({1, 2, false});
    EXPECT_EQ(p.Bin(), -1);
    EXPECT_EQ(p.Duplex(), -1);

    // Tray 1 and short-edge duplex: the next job takes both even when asked
    // for the automatic bin and the driver's duplex.
    choose({1, 2, true});
    EXPECT_EQ(p.Bin(), 257);
    // The choice also becomes the default bin, which is why the automatic bin 7 leads to 257
    // below.
    EXPECT_EQ(p.DefBin(), 257);
    EXPECT_EQ(p.Duplex(), 3);
    // Here the chosen short edge overrides even the explicit dmSimplex.
    p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmSimplex, 1);
    EXPECT_EQ(p.DeviceMode()->defaultSource, 257);
    EXPECT_EQ(p.DeviceMode()->duplex, 3);
    EXPECT_EQ(p.JobOptions().value("media-source"), "tray-1");
    EXPECT_EQ(p.JobOptions().value("sides"), "two-sided-short-edge");

    // A job returns to the driver's long edge; choosing one-sided is a change.
    p.BeginDoc();
    p.EndDoc();
    EXPECT_EQ(p.Duplex(), -1);
    // Row 0 is one-sided, number 1. It differs from the queue's long edge, number 2, so it is
    // recorded as a choice instead of being left at -1.
    choose({2, 0, true});
    EXPECT_EQ(p.Bin(), 258);
    EXPECT_EQ(p.Duplex(), 1);
}

TEST(Printer, SidesAndDuplexModes)
{
    // Queue default sides -> duplex value; duplex value -> job "sides".
    struct Case {
        const char *sides;
        int duplex;
        const char *jobSides;
    };
    const Case cases[] = {{"one-sided", 1, "one-sided"},
                          {"two-sided-long-edge", 2, "two-sided-long-edge"},
                          {"two-sided-short-edge", 3, "two-sided-short-edge"},
                          {"", 1, "one-sided"}};
    for (const Case &c : cases) {
        FakePrinterBackend b;
        addOffice(b);
        // Set before Init, which reads the queue's defaults.
        b.queues["Office"].defaults.sides = c.sides;
        TvdxPrinter p("Office", "", &b);
        p.Init();
        EXPECT_EQ(p.DefDuplex(), c.duplex) << c.sides;
        // Any mode but 1 counts as active duplex.
        EXPECT_EQ(p.IsDuplexActive(), c.duplex != 1) << c.sides;
        // dmNone asks for no mode of its own, so the queue's default must come back in the job as
        // the keyword it was read from.
        p.SetPrintParams(9, 0, 0, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
        EXPECT_EQ(p.JobOptions().value("sides"), c.jobSides) << c.sides;
    }
}
