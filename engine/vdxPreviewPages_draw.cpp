// Drawing one prepared page on any canvas, and the road to the print loop.
#include "engine/vdxPreviewPages.h"
#include "engine/vdxPrintLoopHook.h"

#include "core/vdVariant.h"
#include "platform/Canvas.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Draws one prepared page on a canvas and passes whole print jobs to an installed print loop.
// DrawPage takes the page from GetPage, draws it, then draws those of its views that are meant for
// paper or preview and can show within the clip. The page belongs to the cache and is used again,
// so the margins and flags changed for one drawing are put back by a guard. Print only calls the
// function set through vdxSetPrintLoop, which must be installed first.
TvdxPrintLoopFunc &printLoop()
{
    // Made on first use, so a loop can be installed even while other static objects are still
    // being set up.
    static TvdxPrintLoopFunc loop;
    return loop;
}

// Saturates, as page sizes and offsets times any scale must still give an int.
int rnd(double v) { return vdxRoundPx(v); }

// Whether any part of a logical rectangle lies in the canvas's clip; a
// metafile records everything, so there it always does.
bool rectVisible(const Canvas &canvas, const TRect &r)
{
    if (canvas.isMetafile() || !canvas.HasClip())
        return true;
    const int l = std::min(r.Left, r.Right), t = std::min(r.Top, r.Bottom);
    // Sides may come swapped, and an empty side counts as one pixel: Left 10 and Right 10 give a
    // width of 1, so a thin line is not lost.
    const QRect logical(l, t, std::max(1, std::abs(r.Right - r.Left)), std::max(1, std::abs(r.Bottom - r.Top)));
    // The clip region is in device coordinates, so the rectangle goes through the world transform
    // before the two are compared.
    return canvas.ClipRegion().intersects(canvas.WorldTransform().mapRect(logical));
}

// Whether any part of a view can show at this scale and offset; a memo that
// may grow past its height counts with its grown height.
bool viewVisible(Canvas &canvas, TvdxView *view, double scaleX, double scaleY, double offsetX, double offsetY)
{
    if (canvas.isMetafile())
        return true;
    double height = double(view->Height());
    if (auto *memo = qobject_cast<TvdxMemoView *>(view); memo && !memo->Clipped())
        height = std::max(memo->CalcHeight(), height);
    const double left = double(view->AbsLeft()), top = double(view->AbsTop());
    const int ox = rnd(offsetX), oy = rnd(offsetY);
    // Widened by 20 pixels on each side, whatever the scale. A view at 100 with width 50, scale 2
    // and offset 10 is tested from 190 to 330.
    const TRect r(rnd(left * scaleX) - 20 + ox, rnd(top * scaleY) - 20 + oy,
                  rnd((left + double(view->Width())) * scaleX + 20) + ox, rnd((top + height) * scaleY + 20) + oy);
    return rectVisible(canvas, r);
}

} // namespace

// Replaces the loop for the whole program; an empty one makes Print fail with its error again.
void vdxSetPrintLoop(TvdxPrintLoopFunc loop) { printLoop() = std::move(loop); }
const TvdxPrintLoopFunc &vdxPrintLoop() { return printLoop(); }

void TvdxPreviewPages::DrawPage(int index, Canvas &canvas, double scaleX, double scaleY, double offsetX,
                                double offsetY, bool bHighlightEditable)
{
    const bool printing = canvas.isPrinter();
    // Must be set before GetPage, because building a page loads its pictures in this state.
    FCachedGraphicState = printing ? cgOriginal : cgThumbnail;
    TvdxReportPage *page = GetPage(index);
    if (!page) {
        // The guard below does not exist yet, so this early return resets the state itself.
        FCachedGraphicState = cgOriginal;
        return;
    }
    const long double savedLeft = page->LeftMargin(), savedRight = page->RightMargin();
    // The index counts from 0, so the second, fourth and later even pages swap their margins.
    const bool mirrored = page->MirrorMargins() && index % 2 == 1;
    if (mirrored) {
        page->SetLeftMargin(savedRight);
        page->SetRightMargin(savedLeft);
    }
    // Stays 0 when printing, which tells the guard that there is no canvas state to restore.
    int savedDC = 0;
    if (!printing) {
        savedDC = canvas.SaveDC();
        canvas.IntersectClipRect(TRect(rnd(offsetX), rnd(offsetY),
                                       rnd(double(page->PaperWidth() * vdxMMFactor) * scaleX + offsetX) - 1,
                                       rnd(double(page->PaperHeight() * vdxMMFactor) * scaleY + offsetY) - 1));
    }
    // Margins, clip and picture state come back however the drawing ends.
    struct Restore {
        TvdxPreviewPages *self;
        TvdxReportPage *page;
        Canvas &canvas;
        bool mirrored;
        long double left, right;
        int savedDC;
        ~Restore()
        {
            if (mirrored) {
                page->SetLeftMargin(left);
                page->SetRightMargin(right);
            }
            if (savedDC > 0)
                canvas.RestoreDC(savedDC);
            page->SetIsPrinting(false);
            self->FCachedGraphicState = cgOriginal;
        }
    } restore{this, page, canvas, mirrored, savedLeft, savedRight, savedDC};

    page->SetIsPrinting(printing);
    page->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
    // The page has been drawn from the paper's corner, while objects are placed from the margins,
    // so the offsets move only now. On a mirrored page this already reads the swapped left margin.
    offsetX += double(page->LeftMargin() * vdxMMFactor) * scaleX;
    offsetY += double(page->TopMargin() * vdxMMFactor) * scaleY;

    const int count = Count();
    const TvdxView::TvdxVisibilityType needed = printing ? TvdxView::vsPrint : TvdxView::vsPreview;
    const QList<TvdxComponent *> objects = page->AllObjects();
    for (TvdxComponent *obj : objects) {
        auto *view = qobject_cast<TvdxView *>(obj);
        if (!view || !view->Visibility().testFlag(needed))
            continue;
        // Tested with the moved offsets, the same ones the view is drawn with.
        if (!viewVisible(canvas, view, scaleX, scaleY, offsetX, offsetY))
            continue;
        view->SetIsPrinting(printing);
        // A page from the cache may hold pictures loaded for another use, such as thumbnails when
        // it is now printed, so they are loaded again where the view asks for it.
        if (auto *cached = dynamic_cast<IvdxCachedView *>(obj);
            cached && cached->IsGraphicReloadNeeded(FCachedGraphicState))
            cached->LoadGraphicFromCache(FPictureCache.get(), FCachedGraphicState);
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(view)) {
            // Set at each drawing, since the same cached page can be drawn for several copies or
            // at another print scale.
            memo->SetTotalPages(count);
            memo->SetCopyNo(PrintCopyNo);
            memo->SetPrintScale(double(PrintScale));
        }
        try {
            if (!view->IsOwnerDraw()) {
                // On screen, editable objects may be highlighted and the
                // preview's selection shows; paper and metafiles get the objects only.
                if (printing || canvas.isMetafile())
                    view->Draw(canvas, scaleX, scaleY, offsetX, offsetY);
                else
                    view->InteractiveDraw(canvas, scaleX, scaleY, offsetX, offsetY,
                                          bHighlightEditable && view->Editable().testFlag(TvdxComponent::ferAllowInPreview),
                                          clNavy);
            }
        } catch (...) {
            // The view lives on in the cache, so its printing flag must not stay set when drawing
            // fails.
            view->SetIsPrinting(false);
            throw;
        }
        view->SetIsPrinting(false);
    }
}

// Returns what the installed loop returns. Without a loop it gives false, and the reason is
// recorded only when there is a report to take it.
bool TvdxPreviewPages::Print()
{
    const TvdxPrintLoopFunc &loop = vdxPrintLoop();
    if (!loop) {
        if (FReport)
            FReport->AddError(QStringLiteral("Printing is not available"));
        return false;
    }
    return loop(this);
}
