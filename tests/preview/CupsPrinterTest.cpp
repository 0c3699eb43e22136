// Printers against a real print server on loopback.
#include "common/CupsServer.h"
#include "common/TestSupport.h"
#include "platform/PrinterBackend.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_options.h"
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

// Every test here shares one print server. Without it they are skipped, and the documents received
// so far are cleared first, so that waiting for one document means one sent by the current test.
class CupsPrinters : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CupsServer::Shared().Ok())
            GTEST_SKIP() << "no test print server: " << CupsServer::Shared().SkipReason().toStdString();
        CupsServer::Shared().ClearReceived();
    }
};

} // namespace

// The default queue is made current on construction and is already initialized, although the test
// never calls Init(); the printers picked through Items() in the other tests are initialized by
// hand.
TEST_F(CupsPrinters, ListsTheQueuesWithTheDefaultCurrent)
{
    TvdxPrinters list;
    EXPECT_TRUE(list.HasPhysicalPrinters());
    EXPECT_EQ(list.Printers(), (QStringList{"A-Printer", "b-Printer"}));
    EXPECT_EQ(list.GetDefaultPrinterName(), "b-Printer");
    EXPECT_EQ(list.PrinterIndex(), 1);
    TvdxCustomPrinter *b = list.Printer();
    ASSERT_TRUE(b->Initialized());
    // A raw queue names no media, trays or resolution.
    EXPECT_EQ(b->Papers().size(), 1);
    EXPECT_EQ(b->Bins().size(), 1);
    EXPECT_EQ(b->DPI(), QPoint(600, 600));
}

// A page job runs in a fixed order: Init, parameters and title, BeginDoc, then BeginPage and
// EndPage around each page's drawing, and EndDoc. Failures don't come back from these calls; they
// are read from Printing() and LastError().
TEST_F(CupsPrinters, TwoPagePageJobArrivesWhole)
{
    TvdxPrinters list;
    TvdxCustomPrinter *p = list.Items(list.IndexOf("A-Printer"));
    p->Init();
    p->SetPrintParams(256, 100, 150, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
    p->SetTitle("Two pages");
    p->BeginDoc();
    ASSERT_TRUE(p->Printing());
    for (int page = 0; page < 2; ++page) {
        p->BeginPage();
        p->Canvas()->Rectangle(TRect{0, 0, 1000, 1000});
        p->EndPage();
    }
    p->EndDoc();
    ASSERT_TRUE(p->LastError().isEmpty()) << p->LastError().toStdString();
    // The server delivers the job in its own time after EndDoc, so Received() may be read only
    // after this wait.
    ASSERT_TRUE(CupsServer::Shared().WaitForReceived(1));
    const QByteArray pdf = CupsServer::Shared().Received().first();
    ASSERT_TRUE(pdf.startsWith("%PDF")) << pdf.left(40).toStdString();
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo not installed (poppler-utils)";
    TempDir dir;
    writeFile(dir.file("job.pdf"), pdf);
    QProcess info;
    info.start(pdfinfo, {dir.file("job.pdf")});
    ASSERT_TRUE(info.waitForFinished(vdtest::kEventDeadlineMs));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The line end in the pattern keeps a count such as 20 from passing as 2.
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+2\\n"))) << text.toStdString();
    EXPECT_TRUE(CupsServer::Shared().JobTitles().contains("Two pages"));
}

// A queue without a driver hands every byte to its device (a label printer
// on a raw queue): a page job is refused there with the way out, before
// anything reaches the print server; raw data still goes.
TEST_F(CupsPrinters, APageJobToARawOnlyQueueIsRefusedAndSaysToPrintLabels)
{
    ASSERT_TRUE(CupsServer::Shared().AddRawQueue("Label-Raw"));
    // A new queue may take a while to be listed. Each try builds a fresh printer list, and the
    // list used below is made only once the name is there.
    ASSERT_TRUE(waitUntil([] { return TvdxPrinters().Printers().contains("Label-Raw"); }));
    // The refusal is measured against this count, since the shared server may already hold jobs
    // from other tests.
    const int jobsBefore = int(CupsServer::Shared().Jobs().size());
    TvdxPrinters list;
    TvdxCustomPrinter *label = list.Items(list.IndexOf("Label-Raw"));
    label->Init();
    label->SetPrintParams(256, 58, 40, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
    label->SetTitle("Pages to a label printer");
    label->BeginDoc();
    EXPECT_FALSE(label->Printing());
    EXPECT_TRUE(label->LastError().contains("takes only raw data")) << label->LastError().toStdString();
    EXPECT_TRUE(label->LastError().contains("label print")) << label->LastError().toStdString();
    // The printer object is released from the job attempt even though BeginDoc refused it, before
    // the job count is compared.
    label->Abort();
    EXPECT_EQ(int(CupsServer::Shared().Jobs().size()), jobsBefore) << "nothing went to the queue";

    // The same page job to a page printer goes.
    TvdxCustomPrinter *page = list.Items(list.IndexOf("A-Printer"));
    page->Init();
    page->SetPrintParams(256, 58, 40, poPortrait, 7, TvdxPrintOptions::dmNone, 1);
    page->BeginDoc();
    EXPECT_TRUE(page->Printing()) << page->LastError().toStdString();
    // It is enough that the job was started; aborting it without drawing a page leaves the label
    // data as the document to look for below.
    page->Abort();

    // Raw data, as the label print sends it, reaches the label printer byte for byte.
    std::unique_ptr<RawJobSink> raw = vdPrinterBackend().CreateRawSink();
    // The steps depend on each other, and && stops at the first that fails, so LastError() then
    // belongs to that step.
    ASSERT_TRUE(raw->Open("Label-Raw") && raw->CreateJob("Labels") && raw->StartDocument()) << raw->LastError().toStdString();
    const QByteArray zpl = "^XA^FO20,20^FDlabel^FS^XZ";
    EXPECT_EQ(raw->Write(zpl), zpl.size());
    ASSERT_TRUE(raw->FinishDocument()) << raw->LastError().toStdString();
    raw->Close();
    ASSERT_TRUE(CupsServer::Shared().WaitForReceived(1));
    // The whole content is compared, so a converted, wrapped or shortened document would fail
    // here.
    EXPECT_EQ(CupsServer::Shared().Received().last(), zpl);
}
