// A report with prepared pages, each holding a filled memo that names its
// page ("P1", "P2"...), and a printer list over a print system held in
// memory whose printer objects record what the print loop asks of them.
#pragma once
#include "common/FakePrinterBackend.h"
#include "engine/vdxPreviewPages.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrintLoop.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <gtest/gtest.h>

namespace vdtest {

// A queue's printer object that logs the calls of a page job.
class RecordingPrinter : public TvdxPrinter {
public:
    // The backend and log are borrowed, so both must outlive the printer. They are kept here as
    // well as passed on, because NewInstance needs them to build a further printer.
    RecordingPrinter(const QString &name, PrinterBackend *backend, QStringList *log)
        : TvdxPrinter(name, QString(), backend), m_backend(backend), m_log(log)
    {
    }
    // Each override logs before it forwards, so the request is on record even if the real call
    // fails. The numbers go in as plain text: 210.0 is logged as "210" and 148.5 as "148.5", which
    // the expected strings rely on.
    void SetPrintParams(int paper, double w, double h, TPrinterOrientation o, int bin, TvdxDuplexMode d,
                        int copies) override
    {
        *m_log << QStringLiteral("SetPrintParams %1 %2x%3 %4 bin%5 dup%6 copies%7")
                      .arg(paper)
                      .arg(w)
                      .arg(h)
                      .arg(o == poLandscape ? "L" : "P")
                      .arg(bin)
                      .arg(int(d))
                      .arg(copies);
        TvdxPrinter::SetPrintParams(paper, w, h, o, bin, d, copies);
    }
    void BeginDoc() override
    {
        *m_log << QStringLiteral("BeginDoc");
        TvdxPrinter::BeginDoc();
    }
    void BeginPage() override
    {
        *m_log << QStringLiteral("BeginPage");
        TvdxPrinter::BeginPage();
    }
    void EndDoc() override
    {
        *m_log << QStringLiteral("EndDoc");
        TvdxPrinter::EndDoc();
    }
    void Abort() override
    {
        *m_log << QStringLiteral("Abort");
        TvdxPrinter::Abort();
    }

protected:
    // A printer made from this one writes to the same log, so the calls of a private copy are
    // recorded along with those of the shared printer.
    std::unique_ptr<TvdxCustomPrinter> NewInstance(const QString &name, const QString &) const override
    {
        return std::make_unique<RecordingPrinter>(name, m_backend, m_log);
    }

private:
    PrinterBackend *m_backend;
    QStringList *m_log;
};

struct PrintFixture : ::testing::Test {
    PrintFixture()
    {
        FakeQueue &q = backend.add(QStringLiteral("Office"));
        // Media sizes are in hundredths of a millimetre: 21000 x 29700 is 210 x 297 mm.
        q.media = {FakeMedia(QStringLiteral("iso_a4_210x297mm"), 21000, 29700),
                   FakeMedia(QStringLiteral("na_letter_8.5x11in"), 21590, 27940)};
        q.sides = {QStringLiteral("one-sided"), QStringLiteral("two-sided-long-edge"),
                   QStringLiteral("two-sided-short-edge")};
        q.defaults.media = QStringLiteral("iso_a4_210x297mm");
        // At 72 dots per inch one dot is one PDF point.
        q.defaults.dpiX = q.defaults.dpiY = 72;
        FakeQueue &l = backend.add(QStringLiteral("Labels"));
        // The only sheet of this queue is 200 x 287 mm, the size the split test expects in
        // SetPrintParams.
        l.media = {FakeMedia(QStringLiteral("custom_sheet_200x287mm"), 20000, 28700, 0)};
        l.defaults.media = QStringLiteral("custom_sheet_200x287mm");
        l.defaults.dpiX = l.defaults.dpiY = 72;
        backend.defaultPrinter = QStringLiteral("Office");

        // No test runs the report to prepare it; pages are put into the store by hand, so the
        // final pass is set here.
        report.Engine()->FinalPass = true;
        report.SetShowProgress(false);
        // A test that turns the dialog on must give the loop its own ShowDialog handler.
        report.PrintOptions()->SetShowDialog(false);
        // Progress counts pages from 1 and the log from 0, so page 1 is logged as "page 0". A test
        // that replaces this handler gets no "page" lines.
        report.OnProgress = [this](TvdxReport *, TvdxReport::TvdxProgressType type, int n) {
            if (type == TvdxReport::ptPrinting)
                log << QStringLiteral("page %1").arg(n - 1);
        };
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxBand(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 300, 40);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(0, 0, 200, 40);
        memo->SetColor(0x0000FF); // red
    }

    TvdxPreviewPages &store() { return *dynamic_cast<TvdxPreviewPages *>(report.PreviewPages()); }

    // Adds count pages of the given size (mm), each with its marker memo.
    void addPages(int count, double widthMM = 210, double heightMM = 297)
    {
        page->SetPaperSize(256);
        page->SetPaperWidth(widthMM);
        page->SetPaperHeight(heightMM);
        for (int i = 0; i < count; ++i) {
            // The number goes on from what the store holds: after three pages, the next call
            // starts at P4. Only clearing the store restarts it at P1.
            const int n = store().Count() + 1;
            // The page must come first, since the band is added to the page opened last. The text
            // is set before AddObject because the band is stored with the marker it has then.
            store().AddPage(page);
            memo->SetText(QStringLiteral("P%1").arg(n));
            store().AddObject(band);
        }
        memo->SetText(QString());
    }

    // The factory points at the fixture's log, so the list must not outlive the fixture.
    std::unique_ptr<TvdxPrinters> makePrinters()
    {
        return std::make_unique<TvdxPrinters>(&backend, [this](const QString &name, PrinterBackend *b) {
            return std::make_unique<RecordingPrinter>(name, b, &log);
        });
    }

    // Without a list each print gets a new one, and nothing such as the selected printer carries
    // over. A test passes its own list when it needs to look at its state afterwards.
    bool print(TvdxPrinters *printers = nullptr)
    {
        std::unique_ptr<TvdxPrinters> own;
        if (!printers) {
            own = makePrinters();
            printers = own.get();
        }
        TvdxPrintLoop loop(&store(), printers);
        return loop.Print();
    }

    QStringList only(const QString &prefix) const
    {
        QStringList r;
        for (const QString &l : log)
            if (l.startsWith(prefix))
                r << l;
        return r;
    }

    // Order matters, as members are destroyed in reverse: the report goes first, while the log and
    // the backend that its handlers and printers use still exist.
    FakePrinterBackend backend;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    QStringList log;
    TvdxReport report;
    // These point into the report, so they must be fetched again after a template is loaded into
    // it.
    TvdxReportPage *page;
    TvdxBand *band;
    TvdxMemoView *memo;
};

} // namespace vdtest
