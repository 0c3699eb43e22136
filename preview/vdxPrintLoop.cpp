/*
 * Sends the finished pages of a report to a printer or a file. Print saves the options, settles
 * the printer, the sheet and the page selection, and runs the job; its finish step puts back what
 * it changed. runJob repeats the run for collated copies, and runMode picks the path: pageStep for
 * one page per sheet, splitStep for one page over several sheets, joinLoop for several pages on
 * one sheet. The print job opens with the first sheet, through beginDoc, after the print
 * parameters are set. The FLast members remember the last parameters, so that the printer is set
 * up again only where something changes.
 */
#include "preview/vdxPrintLoop.h"

#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "core/vdxRes.h"
#include "engine/vdxPreviewPages.h"
#include "engine/vdxPrintLoopHook.h"
#include "platform/Exception.h"
#include "preview/vdxPrintDialog.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kLoopInvalidPrinter = QStringLiteral("Printer selected is not valid");
// An excess of a page over whole sheets below this needs no sheet of its own (mm).
constexpr double kSplitTolerance = 11;
// More sheets than this for one page is a broken page or sheet size, not a poster.
constexpr int kMaxSheetsPerPage = 10000;

int rnd(double v) { return int(RoundHalfEven(v)); }

TPrinterOrientation orientationOf(const TvdxReportPage *page)
{
    return page->Orientation() == TvdxReportPage::poLandscape ? poLandscape : poPortrait;
}

} // namespace

TvdxPrintLoop::TvdxPrintLoop(TvdxPreviewPages *pages, TvdxPrinters *printers)
    : FPages(pages), FReport(pages ? pages->Report() : nullptr),
      FPrinters(printers ? printers : vdxGlobalPrinters())
{
    // Can be replaced by the host. The dialog gets the loop's own printer list, so the printer it
    // switches to is the one Print reads afterwards.
    ShowDialog = [this](TvdxReport *report, TvdxDuplexMode &duplex) {
        return vdxExecutePrintDialog(report, duplex, FPrinters);
    };
}

TvdxPrintLoop::~TvdxPrintLoop() = default;

// How many sheets one direction of a page takes, at least 1. On sheets of 210, a page of 430
// leaves 10 over two sheets, below the tolerance, and takes 2; a page of 440 leaves 20 and takes
// 3. A size that is zero, negative or not a number gives 1.
int TvdxPrintLoop::SheetsFor(double pageSize, double sheetSize)
{
    if (!(sheetSize > 0) || !(pageSize > 0))
        return 1;
    const double ratio = pageSize / sheetSize;
    // Tested before the conversion to int, which is undefined for values out of range. The answer
    // is one above the limit, so splitStep refuses the page.
    if (!(ratio < kMaxSheetsPerPage))
        return kMaxSheetsPerPage + 1;
    const int n = int(std::trunc(ratio));
    const int count = pageSize - n * sheetSize < kSplitTolerance ? rnd(ratio) : n + 1;
    return std::max(1, count);
}

// How many pages fit along one side of a sheet: 297 over 148 gives 2. A page larger than the sheet
// still gets one place.
int TvdxPrintLoop::PagesPerSheet(double sheetSize, double pageSize)
{
    if (!(sheetSize > 0) || !(pageSize > 0))
        return 1;
    const double ratio = sheetSize / pageSize;
    if (!(ratio < kMaxSheetsPerPage))
        return kMaxSheetsPerPage;
    // A hair of rounding must not cost a page that fits exactly.
    return std::max(1, int(std::floor(ratio + 1e-9)));
}

// Records the failure and reports it. FFailed is not cleared again, so Print answers false even if
// the rest of the run succeeds.
void TvdxPrintLoop::fail(const QString &message)
{
    FFailed = true;
    if (!FReport)
        return;
    FReport->AddError(message);
    // A thread-safe run must not open a window, so its errors are only added to the report.
    const TvdxSilentMode mode = FThreadSafe ? simSilent : FReport->EngineOptions()->ReportErrorMode();
    const QString text = GetResStrByName(QStringLiteral("clErrors")) + QStringLiteral("\r\n") + message;
    if (FInProgress && mode == simMessageBoxes)
        FHeldMessages << text;
    else
        HandleReportError(mode, text);
}

void TvdxPrintLoop::progressStart()
{
    FReport->InternalOnProgressStart(TvdxReport::ptPrinting);
    FInProgress = true;
}

void TvdxPrintLoop::progressStop()
{
    // Cleared first, so that a failure from here on is shown at once instead of being held for a
    // stop that has already passed.
    FInProgress = false;
    FReport->InternalOnProgressStop(TvdxReport::ptPrinting);
    const QStringList held = std::exchange(FHeldMessages, {});
    // The window the progress blocked has the keys again before a box
    // comes, which then gives them back to it.
    if (!held.isEmpty() && QCoreApplication::instance())
        QCoreApplication::processEvents();
    for (const QString &text : held)
        HandleReportError(simMessageBoxes, text);
}

// Turns a position in the run into a page index. Selected numbers count from 1: in a report of 5
// pages "3" gives 2, while "9" or text that is no number gives -1, which the callers pass over.
int TvdxPrintLoop::indexAt(int a) const
{
    if (!FHasSelection)
        return a;
    const int n = FSelection.value(a).toInt() - 1;
    return n < 0 || n >= FPages->Count() ? -1 : n;
}

// Odd and even go by the page's number in the report, not by its place in the selection: "2,4"
// with odd pages prints nothing.
bool TvdxPrintLoop::skipped(int index) const
{
    if (index < 0 || index >= FPages->Count())
        return true;
    const auto pages = FReport ? FReport->PrintOptions()->PrintPages() : TvdxPrintOptions::ppAll;
    return (pages == TvdxPrintOptions::ppOdd && (index + 1) % 2 == 0) ||
           (pages == TvdxPrintOptions::ppEven && (index + 1) % 2 == 1);
}

// Opens the job at the first sheet that is really printed, so a run whose pages are all skipped
// sends no empty job. The callers set the print parameters before it.
bool TvdxPrintLoop::beginDoc()
{
    if (FPrintedAny)
        return true;
    FPrinter->BeginDoc();
    if (!FPrinter->Printing()) {
        // The reason is read before Abort, so nothing Abort does can lose it.
        const QString why = FPrinter->LastError();
        FPrinter->Abort();
        fail(why.isEmpty() ? QStringLiteral("The print job did not start") : why);
        return false;
    }
    FPrintedAny = true;
    return true;
}

void TvdxPrintLoop::drawPage(int index, double scaleX, double scaleY, double offsetX, double offsetY)
{
    if (Canvas *canvas = FPrinter->Canvas())
        FPages->DrawPage(index, *canvas, scaleX, scaleY, offsetX, offsetY, false);
}

int TvdxPrintLoop::loopCopies() const
{
    // Uncollated copies are the printer's to make; a file has nobody to make
    // them, so each sheet is written as often as asked.
    const bool collate = FReport && FReport->PrintOptions()->Collate();
    return !collate && !FPrinter->FileName().isEmpty() ? FCopies : 1;
}

void TvdxPrintLoop::firePrintPage(TvdxReportPage *page)
{
    if (FReport && FReport->OnPrintPage)
        FReport->OnPrintPage(page, FPages->PrintCopyNo);
}

void TvdxPrintLoop::afterPage(int index)
{
    if (FReport)
        FReport->InternalOnProgress(TvdxReport::ptPrinting, index + 1);
    FPrinter->EndPage();
    // Keeps the window alive between pages. Handlers that run here may end the report, which is
    // why Terminated is tested again before the next page.
    if (!FThreadSafe && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Answers true to go on, also for a page that is passed over, and false once the job has been
// aborted or could not start.
bool TvdxPrintLoop::pageStep(int index)
{
    if (skipped(index))
        return true;
    if (FReport && FReport->Terminated()) {
        FPrinter->Abort();
        return false;
    }
    TvdxReportPage *page = FPages->GetPage(index);
    if (!page)
        return true;
    const bool collate = FReport && FReport->PrintOptions()->Collate();
    FPages->PrintCopyNo = collate ? FCopyNo : 1;
    const int sheetCopies = loopCopies();
    // Copies are made in one place only. For 3 copies: collated, runJob repeats the whole run and
    // both counts are 1; uncollated on a printer, the printer makes 3; uncollated to a file, the
    // loop below writes 3 and the printer is asked for 1.
    const int printCopies = collate || sheetCopies > 1 ? 1 : FCopies;
    firePrintPage(page);

    int bin = page->BinOtherPages();
    // The first page that names a given bin is fed from it, and later pages with the same bin are
    // fed from their BinOtherPages.
    if (!FUsedBins.contains(page->Bin())) {
        bin = page->Bin();
        FUsedBins << bin;
    }
    const TvdxDuplexMode e = FDuplex != TvdxPrintOptions::dmNone ? FDuplex : TvdxDuplexMode(int(page->Duplex()));
    // A change of duplex mode starts on a front side. The flag then flips with each two-sided
    // page: after pages 1 and 3 it is true, so the next page would fall on a back.
    if (int(e) != FLastDuplex)
        FBackSide = false;
    if (e == TvdxPrintOptions::dmVertical || e == TvdxPrintOptions::dmHorizontal)
        FBackSide = !FBackSide;

    const bool scale = FReport->PrintOptions()->PrintMode() == TvdxPrintOptions::pmScale;
    const TPrinterOrientation orientation = orientationOf(page);
    const double pw = double(page->PaperWidth()), ph = double(page->PaperHeight());
    // Both at -1 count as "nothing printed yet", which forces the first setup.
    const bool first = FLastPaper == -1 && FLastBin == -1;
    if (scale) {
        if (first || bin != FLastBin || int(orientation) != FLastOrientation || int(e) != FLastDuplex) {
            FPrinter->SetPrintParams(FReport->PrintOptions()->PrintOnSheet(), FSheetWidth, FSheetHeight, orientation,
                                     bin, e, printCopies);
            // Read back because the scale below must fit the sheet the printer now reports for
            // this orientation.
            FSheetWidth = FPrinter->PaperWidth();
            FSheetHeight = FPrinter->PaperHeight();
        }
    } else if (first || page->PaperSize() != FLastPaper || rnd(pw) != FLastWidth || rnd(ph) != FLastHeight ||
               bin != FLastBin || int(orientation) != FLastOrientation || int(e) != FLastDuplex) {
        FPrinter->SetPrintParams(page->PaperSize(), pw, ph, orientation, bin, e, printCopies);
    }
    if (!beginDoc())
        return false;

    double fx = 1, fy = 1;
    if (scale && pw > 0 && ph > 0) {
        // Each direction is fitted on its own: a page of 200 x 300 on a sheet of 100 x 210 gets
        // 0.5 and 0.7. PrintScale holds the smaller, 0.5.
        fx = FSheetWidth / pw;
        fy = FSheetHeight / ph;
        FPages->PrintScale = std::min(fx, fy);
    }
    const QPoint dpi = FPrinter->DPI();
    for (int copy = 0; copy < sheetCopies; ++copy) {
        if (copy > 0) {
            FPrinter->EndPage();
            ++FSheets;
        }
        FPrinter->BeginPage();
        // Page units are 1/96 inch, so at 600 dpi the scale is 6.25. The negative offsets take off
        // the printer's margins, in mm, so that distances count from the paper's edge and not from
        // the printable area.
        drawPage(index, fx * dpi.x() / 96.0, fy * dpi.y() / 96.0, -FPrinter->LeftMargin() * dpi.x() / 25.4,
                 -FPrinter->TopMargin() * dpi.y() / 25.4);
    }
    afterPage(index);

    FLastPaper = page->PaperSize();
    FLastWidth = rnd(pw);
    FLastHeight = rnd(ph);
    FLastBin = bin;
    FLastOrientation = int(orientation);
    FLastDuplex = int(e);
    ++FSheets;
    // Comes last, since the lines above still read the page, which the cache may own.
    FPages->ClearCache();
    return true;
}

// Cuts one page into sheets, row by row, each sheet showing the next part of it. Its answer means
// the same as that of pageStep.
bool TvdxPrintLoop::splitStep(int index)
{
    if (skipped(index))
        return true;
    if (FReport->Terminated()) {
        FPrinter->Abort();
        return false;
    }
    TvdxReportPage *page = FPages->GetPage(index);
    if (!page)
        return true;
    const bool collate = FReport->PrintOptions()->Collate();
    FPages->PrintCopyNo = collate ? FCopyNo : 1;
    const int sheetCopies = loopCopies();
    const int printCopies = collate || sheetCopies > 1 ? 1 : FCopies;
    firePrintPage(page);
    const int bin = index == 0 ? page->Bin() : page->BinOtherPages();

    const double pw = double(page->PaperWidth()), ph = double(page->PaperHeight());
    int cols = SheetsFor(pw, FSheetWidth), rows = SheetsFor(ph, FSheetHeight);
    const int tcols = SheetsFor(pw, FSheetHeight), trows = SheetsFor(ph, FSheetWidth);
    // The sheet is turned only if that saves sheets. A page of 297 x 420 on sheets of 210 x 297
    // needs 2 x 2 upright but 1 x 2 turned, so it is turned; a tie stays upright.
    const bool turned = qint64(tcols) * trows < qint64(cols) * rows;
    double sheetW = turned ? FSheetHeight : FSheetWidth, sheetH = turned ? FSheetWidth : FSheetHeight;
    if (turned) {
        cols = tcols;
        rows = trows;
    }
    const double splice = FSplice;
    double pieceW = sheetW, pieceH = sheetH;
    // Only a direction that needs more than one sheet gives up a strip for gluing, and it is then
    // counted again. In the example above a strip of 10 leaves 200 of the 210 height, and 420 over
    // 200 makes 3 rows instead of 2.
    if (cols > 1 && pieceW - splice > 0) {
        pieceW -= splice;
        cols = SheetsFor(pw, pieceW);
    }
    if (rows > 1 && pieceH - splice > 0) {
        pieceH -= splice;
        rows = SheetsFor(ph, pieceH);
    }
    // Stops before the first sheet of this page: a broken size would otherwise feed paper almost
    // without end.
    if (qint64(cols) * rows > kMaxSheetsPerPage) {
        FPrinter->Abort();
        fail(QStringLiteral("Page %1 needs more than %2 sheets").arg(index + 1).arg(kMaxSheetsPerPage));
        return false;
    }

    const TPrinterOrientation orientation = turned ? poLandscape : poPortrait;
    // The first page's bin and the bin of the others take effect where they change.
    if (!FPrintedAny || int(orientation) != FLastOrientation || bin != FLastBin)
        FPrinter->SetPrintParams(FReport->PrintOptions()->PrintOnSheet(), FSheetWidth, FSheetHeight, orientation, bin,
                                 FDuplex, printCopies);
    if (!beginDoc())
        return false;
    FLastOrientation = int(orientation);
    FLastBin = bin;

    const QPoint dpi = FPrinter->DPI();
    const double mmX = dpi.x() / 25.4, mmY = dpi.y() / 25.4;
    const double sw = mmX * sheetW, sh = mmY * sheetH;
    const double overlapX = splice * mmX, overlapY = splice * mmY;
    const double printableW = sw - (FPrinter->LeftMargin() + FPrinter->RightMargin()) * mmX;
    const double printableH = sh - (FPrinter->TopMargin() + FPrinter->BottomMargin()) * mmY;
    double offsetY = -FPrinter->TopMargin() * mmY;
    for (int r = 0; r < rows; ++r) {
        double offsetX = -FPrinter->LeftMargin() * mmX;
        for (int c = 0; c < cols; ++c) {
            Canvas *canvas = FPrinter->Canvas();
            // IntersectClipRect can only narrow the clip, so the state is saved for each sheet and
            // restored on every way out, also when drawing throws.
            const int saved = canvas ? canvas->SaveDC() : 0;
            try {
                // Each sheet shows only its own printable area.
                if (canvas)
                    canvas->IntersectClipRect(TRect(0, 0, rnd(printableW), rnd(printableH)));
                for (int copy = 0; copy < sheetCopies; ++copy) {
                    FPrinter->BeginPage();
                    drawPage(index, dpi.x() / 96.0, dpi.y() / 96.0, offsetX, offsetY);
                    FPrinter->EndPage();
                }
            } catch (...) {
                if (canvas)
                    canvas->RestoreDC(saved);
                throw;
            }
            if (canvas)
                canvas->RestoreDC(saved);
            ++FSheets;
            // Neighbouring sheets share the strip. At 10 dots per mm, a printable width of 200 mm
            // and a strip of 10 mm, the page moves by 1900 dots, so the last 100 of one sheet come
            // again on the next.
            offsetX -= printableW - overlapX;
        }
        offsetY -= printableH - overlapY;
    }
    if (FReport)
        FReport->InternalOnProgress(TvdxReport::ptPrinting, index + 1);
    if (!FThreadSafe && QCoreApplication::instance())
        QCoreApplication::processEvents();
    FPages->ClearCache();
    return true;
}

// Lays pages out in a grid of equal cells, sized by the first page that can be printed. Copies
// fill cells of their own, so the printer is asked for one copy.
bool TvdxPrintLoop::joinLoop()
{
    int a = 0;
    int firstIndex = -1;
    for (; a < FPageCount && firstIndex < 0; ++a)
        firstIndex = indexAt(a);
    if (firstIndex < 0)
        return true;
    TvdxReportPage *firstPage = FPages->GetPage(firstIndex);
    if (!firstPage)
        return true;
    const double pw = double(firstPage->PaperWidth()), ph = double(firstPage->PaperHeight());
    int cols = PagesPerSheet(FSheetWidth, pw), rows = PagesPerSheet(FSheetHeight, ph);
    const int tcols = PagesPerSheet(FSheetHeight, pw), trows = PagesPerSheet(FSheetWidth, ph);
    TPrinterOrientation orientation = poPortrait;
    // Turned only if more pages fit. Pages of 148 x 210 on a sheet of 210 x 297 fit once upright
    // and 2 x 1 turned, so the sheet goes landscape.
    if (qint64(tcols) * trows > qint64(cols) * rows) {
        cols = tcols;
        rows = trows;
        orientation = poLandscape;
    }
    const TvdxDuplexMode duplex =
        FDuplex != TvdxPrintOptions::dmNone ? FDuplex : TvdxDuplexMode(int(firstPage->Duplex()));
    if (!FPrintedAny)
        FPrinter->SetPrintParams(FReport->PrintOptions()->PrintOnSheet(), FSheetWidth, FSheetHeight, orientation,
                                 firstPage->Bin(), duplex, 1);
    if (!beginDoc())
        return false;

    const QPoint dpi = FPrinter->DPI();
    const double stepX = dpi.x() / 25.4 * pw, stepY = dpi.y() / 25.4 * ph;
    // Asked after each placed page, so that the loop ends with the last one. Without it, a grid
    // filled exactly by the last page would be followed by a blank sheet.
    auto anyLeft = [&](int from) {
        for (int i = from; i < FPageCount; ++i)
            if (indexAt(i) >= 0)
                return true;
        return false;
    };
    // The search for the first page has moved this position on, so placing starts again from the
    // beginning.
    a = 0;
    int current = -1;
    bool remain = true;
    // Copies of one page run on across sheets, so none is dropped at a sheet's end.
    int counter = 1;
    while (remain) {
        FPrinter->BeginPage();
        double offsetY = -FPrinter->TopMargin() * dpi.y() / 25.4;
        for (int r = 0; r < rows && remain; ++r) {
            double offsetX = -FPrinter->LeftMargin() * dpi.x() / 25.4;
            for (int c = 0; c < cols && remain; ++c) {
                FPages->PrintCopyNo = counter;
                // The counter is the number of the copy to place now, and only 1 fetches a new
                // page. With 3 copies of pages A and B on sheets of two cells the sheets are A A,
                // A B, B B.
                if (counter == 1) {
                    current = -1;
                    while (a < FPageCount && current < 0)
                        current = indexAt(a++);
                } else {
                    FPages->ClearCache();
                }
                counter = counter >= FCopies ? 1 : counter + 1;
                if (current < 0) {
                    remain = false;
                    break;
                }
                if (TvdxReportPage *placed = FPages->GetPage(current))
                    firePrintPage(placed);
                drawPage(current, dpi.x() / 96.0, dpi.y() / 96.0, offsetX, offsetY);
                offsetX += stepX;
                // The last page placed, every copy of it too: nothing is left.
                if (counter == 1 && !anyLeft(a))
                    remain = false;
            }
            offsetY += stepY;
        }
        afterPage(std::max(current, 0));
        // Tested after the sheet has been ended, so an abort does not come in the middle of a
        // page.
        if (FReport->Terminated()) {
            FPrinter->Abort();
            return false;
        }
        ++FSheets;
        FPages->ClearCache();
    }
    return true;
}

bool TvdxPrintLoop::pageLoop(bool split)
{
    const bool reverse = FReport->PrintOptions()->Reverse();
    for (int n = 0; n < FPageCount; ++n) {
        // Reversing turns the order of the run, not that of the report: the selection "1,3" prints
        // 3 and then 1.
        const int a = reverse ? FPageCount - 1 - n : n;
        const int index = indexAt(a);
        if (index < 0)
            continue;
        if (!(split ? splitStep(index) : pageStep(index)))
            return false;
    }
    return true;
}

bool TvdxPrintLoop::runMode()
{
    switch (FReport->PrintOptions()->PrintMode()) {
    case TvdxPrintOptions::pmDefault:
    case TvdxPrintOptions::pmScale:
        return pageLoop(false);
    case TvdxPrintOptions::pmSplit:
        return pageLoop(true);
    case TvdxPrintOptions::pmJoin:
        return joinLoop();
    }
    return true;
}

// Runs the job between the progress start and stop. Both ways out pass progressStop, which also
// shows the messages held back meanwhile.
bool TvdxPrintLoop::runJob()
{
    TvdxPrintOptions *opts = FReport->PrintOptions();
    // Clears a stop left over from an earlier run, which would abort this one at its first page.
    FReport->SetTerminated(false);
    progressStart();
    const QString name = FReport->ReportOptions()->Name();
    FPrinter->SetTitle(name.isEmpty() ? FReport->FileName() : name);
    FCopies = std::max(1, opts->Copies());
    bool ok = true;
    try {
        // Joined sheets place every copy themselves.
        if (opts->Collate() && opts->PrintMode() != TvdxPrintOptions::pmJoin) {
            for (int copy = 1; copy <= FCopies && ok; ++copy) {
                FCopyNo = copy;
                ok = runMode();
                if (!ok)
                    break;
                // Three pages printed on both sides end on the front of the second sheet. An empty
                // page fills its back, or the next copy would begin there. IsDuplexActive also
                // covers a printer that is set to two sides by itself. Nothing is added after the
                // last copy.
                if (FPrintedAny && (FBackSide || FPrinter->IsDuplexActive()) && FPageCount % 2 == 1 &&
                    copy < FCopies) {
                    // The next copy starts on a sheet of its own.
                    FBackSide = false;
                    FPrinter->BeginPage();
                    FPrinter->EndPage();
                }
                if (FReport->Terminated()) {
                    // A stop that arrives after the last copy finds everything printed, so the job
                    // is completed normally; before that it is aborted.
                    if (copy < FCopies)
                        FPrinter->Abort();
                    ok = copy == FCopies;
                    break;
                }
            }
        } else {
            FCopyNo = 1;
            ok = runMode();
        }
        if (ok && FPrintedAny) {
            FPrinter->EndDoc();
            // Some failures show only when the job is closed, so the error is read once more after
            // EndDoc.
            if (!FPrinter->LastError().isEmpty()) {
                fail(FPrinter->LastError());
                ok = false;
            }
        }
    } catch (...) {
        if (FPrinter->Printing())
            FPrinter->Abort();
        progressStop();
        throw;
    }
    progressStop();
    return ok && !FFailed;
}

bool TvdxPrintLoop::Print()
{
    if (!FPages || !FReport)
        return false;
    // Returns up to here need no cleanup. From LockPrinterChange below on, each way out has to
    // call finish, which also releases that lock.
    if (!FPrinters->HasPhysicalPrinters()) {
        ShowErrorMsg(GetResStrByName(QStringLiteral("clNoPrinters")));
        return false;
    }
    FPages->PrintScale = 1;
    // A print to file lands nowhere the report reads: refused in the file
    // dialog, before the first page and as the file takes its name.
    TvdxReportReadFiles reading(*FReport);
    TvdxPrintOptions *opts = FReport->PrintOptions();
    FThreadSafe = FReport->EngineOptions()->EnableThreadSafe();
    if (FThreadSafe)
        FPrinters->LockPrinterChange();

    // The options as they were, and the shared printer's file name: both come
    // back on every way out.
    TvdxPrintOptions saved;
    saved.Assign(opts);
    const auto savedDuplex = opts->Duplex();
    const QString savedOut = opts->PrnOutFileName();
    TvdxCustomPrinter *shared = nullptr;
    QString sharedFileName;
    TvdxCustomPreview *preview = nullptr;
    bool previewLocked = false;
    bool started = false;
    auto finish = [&] {
        if (previewLocked)
            preview->Unlock(true);
        // Whoever heard that printing began hears that it ended, however it ended.
        if (started && FReport->OnAfterPrintReport) {
            // Cleared before the event: if a handler throws out of a finish() call inside the try
            // block, the catch calls finish again, and the event must not fire twice.
            started = false;
            FReport->OnAfterPrintReport(FReport);
        }
        FPages->PrintCopyNo = 0;
        // The options go back only after OnAfterPrintReport, so its handler still sees those the
        // print was made with.
        opts->Assign(&saved);
        opts->SetDuplex(savedDuplex);
        opts->SetPrnOutFileName(savedOut);
        if (shared)
            shared->SetFileName(sharedFileName);
        // FPrinter may point at this copy, so both are dropped together.
        FCopy.reset();
        FPrinter = nullptr;
        if (FThreadSafe)
            FPrinters->UnlockPrinterChange();
    };

    // The host's event, then the template's script handler (which outlives
    // the run only while the report keeps its forms).
    auto start = [&] {
        started = true;
        if (FReport->OnPrintReport)
            FReport->OnPrintReport(FReport);
        FReport->DoNotifyEvent(FReport, FReport->OnReportPrint(), !FReport->EngineOptions()->DestroyForms());
    };

    bool result = false;
    try {
        FDuplex = opts->Duplex();
        // The printer named in the options becomes current before the dialog opens, so the dialog
        // shows it. An unknown name leaves the current printer.
        const int named = FPrinters->IndexOf(opts->Printer());
        if (named >= 0)
            FPrinters->SetPrinterIndex(named);

        bool dialogShown = false;
        if (opts->ShowDialog() && !FThreadSafe) {
            dialogShown = true;
            TvdxDuplexMode chosen = FDuplex;
            // A missing dialog function counts as a cancel. finish then undoes whatever the dialog
            // wrote into the options.
            if (!ShowDialog || !ShowDialog(FReport, chosen)) {
                finish();
                return false;
            }
            FDuplex = chosen;
            // The dialog switches the current printer but does not write its name to the options,
            // so that is done here.
            if (TvdxCustomPrinter *p = FPrinters->Printer())
                opts->SetPrinter(p->Name());
            opts->SetDuplex(FDuplex);
        }

        if (FThreadSafe) {
            // A thread-safe run prints on a copy of its own, so its file name and page setup do
            // not touch the shared printer.
            const int i = FPrinters->IndexOf(opts->Printer());
            TvdxCustomPrinter *source = i >= 0 ? FPrinters->Items(i) : FPrinters->Printer();
            if (source) {
                try {
                    FCopy = source->CreateCopy();
                } catch (const Exception &e) {
                    fail(e.message());
                }
            }
            FPrinter = FCopy.get();
        } else {
            FPrinter = FPrinters->Printer();
            shared = FPrinter;
            // A file chosen in the dialog is for this print only: the next
            // print without the dialog goes to the printer again.
            if (shared && !dialogShown)
                sharedFileName = shared->FileName();
        }
        if (!FPrinter || !FPrinter->Initialized()) {
            // The print events fire for an invalid printer too, so that a handler waiting for the
            // end of the print is called.
            start();
            // If making the copy failed, that error has been reported already and a second message
            // would add nothing.
            if (!FFailed)
                fail(kLoopInvalidPrinter);
            finish();
            return false;
        }
        if (!opts->PrnOutFileName().isEmpty())
            FPrinter->SetFileName(opts->PrnOutFileName());
        // Checked after the name from the options has replaced the printer's, so this is the name
        // really written to. It comes before start, so no print event fires for a refused file.
        if (const QString refusal = vdRefusalOverReadFiles(FPrinter->FileName()); !refusal.isEmpty()) {
            fail(refusal);
            finish();
            return false;
        }

        if (opts->PrintMode() != TvdxPrintOptions::pmDefault) {
            const int sheet = opts->PrintOnSheet();
            // The sheet is measured upright, and the loops decide themselves whether to turn it. A
            // custom sheet keeps the printer's present size; for any other the sizes are passed as
            // 0 beside the paper code.
            FPrinter->SetViewParams(sheet, sheet == vdxCustomPaper ? FPrinter->PaperWidth() : 0,
                                    sheet == vdxCustomPaper ? FPrinter->PaperHeight() : 0, poPortrait);
            FSheetWidth = FPrinter->PaperWidth() > 0 ? FPrinter->PaperWidth() : FPrinter->DefPaperWidth();
            FSheetHeight = FPrinter->PaperHeight() > 0 ? FPrinter->PaperHeight() : FPrinter->DefPaperHeight();
            FSplice = std::max(0, opts->SplicingLine());
            // Written so that a size that is not a number fails as well; the loops divide by these
            // values.
            if (!(FSheetWidth > 0) || !(FSheetHeight > 0)) {
                fail(QStringLiteral("The sheet to print on has no size"));
                finish();
                return false;
            }
        }

        start();
        preview = FReport->Preview();
        if (preview) {
            // Every lock taken is given back, whether or not it was the first.
            preview->Lock();
            previewLocked = true;
            preview->update();
        }

        const QString numbers = opts->PageNumbers();
        FSelection.clear();
        ParsePageNumbers(numbers, FSelection, FPages->Count());
        // Digits that led to no page still count as a selection: "12" in a report of 5 pages must
        // end in the error below, not print the whole report. An empty text selects all pages.
        FHasSelection = !FSelection.isEmpty() ||
                        std::any_of(numbers.begin(), numbers.end(), [](QChar c) { return c.isDigit(); });
        FPageCount = FHasSelection ? int(FSelection.size()) : FPages->Count();
        bool anyPage = false;
        for (int a = 0; a < FPageCount && !anyPage; ++a)
            anyPage = indexAt(a) >= 0;
        if (FHasSelection && !anyPage) {
            fail(QStringLiteral("The pages \"%1\" are not in the report").arg(numbers));
        } else {
            FPages->ClearCache();
            result = runJob();
        }
    } catch (const Exception &e) {
        // A bad page range, a page that cannot be built: reported, not raised.
        fail(e.message());
        finish();
        return false;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result && !FFailed;
}

// Each print gets a fresh loop, because FFailed, FPrintedAny and the FLast values are not reset by
// Print.
bool vdxPrintPreviewPages(TvdxPreviewPages *pages, TvdxPrinters *printers)
{
    TvdxPrintLoop loop(pages, printers);
    return loop.Print();
}

namespace {
// The initializer runs at program start and registers this loop with the engine, which can then
// print without depending on the preview code. The bool exists only to have something to
// initialize.
const bool kPrintLoopInstalled = [] {
    vdxSetPrintLoop([](TvdxPreviewPages *pages) { return vdxPrintPreviewPages(pages); });
    return true;
}();
} // namespace
