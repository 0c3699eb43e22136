// The page view's half of the text search: pages are recorded as metafiles
// one at a time and their text records scanned for the search text.
#include "engine/vdxPreviewPages.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreview.h"
#include "preview/search/vdxEmfTextRecords.h"
#include "preview/search/vdxSearchForm.h"
#include "preview/workspace/vdxPreviewWorkspace.h"

// Hands out a reference to one shared function object, so a caller can assign another recorder and
// SearchPages uses it from then on. The default draws the page into a metafile canvas and returns
// its bytes, or an empty array without pages.
TvdxPageRecorder &vdxPreviewPageRecorder()
{
    static TvdxPageRecorder recorder = [](TvdxCustomPreviewPages *pages, int index) -> QByteArray {
        if (!pages)
            return {};
        const QPointF size = pages->GetPageSize(index);
        // A page of zero or tiny size still gets a canvas of at least 1 x 1.
        const int w = std::max(1, vdxPreviewRound(size.x())), h = std::max(1, vdxPreviewRound(size.y()));
        EmfRecorderCanvas canvas(w, h, 96);
        try {
            pages->DrawPage(index, canvas, 1, 1, 0, 0, false);
        } catch (const Exception &) {
            // What was recorded before the failure is still searched.
        } catch (const std::exception &) {
        }
        return canvas.finish();
    };
    return recorder;
}

bool TvdxPreviewWorkspace::SearchPages()
{
    if (!Preview)
        return false;
    TvdxSearchState &s = Preview->SearchState();
    s.Found = false;
    if (TvdxSearchForm *form = Preview->SearchFrm())
        form->CleartrvFind();
    if (s.FindAll)
        FLastFoundPage = 0;
    TvdxCustomPreviewPages *pages = PreviewPages();
    while (pages && FLastFoundPage >= 0 && FLastFoundPage < FPageList.Count()) {
        // The recording outlives the call, so looking for the next hit on the same page does not
        // draw it again. An empty one is recorded anew.
        if (FEMFImagePage != FLastFoundPage || FEMFImage.isEmpty())
            FEMFImage = vdxPreviewPageRecorder()(pages, FLastFoundPage);
        FEMFImagePage = FLastFoundPage;
        s.RecordCounter = 0;
        s.RecordCounter = vdxWalkEmfTextRecords(FEMFImage, [&](const TvdxEmfTextRecord &r) {
            const int p = vdxSearchTextPos(r.Text, s.Text, s.CaseSensitive);
            // Records up to the last hit were dealt with by an earlier call: after a hit in record
            // 4 the scan goes on with record 5.
            if (p == 0 || r.Index <= s.LastFoundRecord)
                return true;
            if (s.FindAll) {
                if (TvdxSearchForm *form = Preview->SearchFrm())
                    form->AddHit(FLastFoundPage, r.Bounds, vdxMakeFoundSnippet(r.Text, p, int(s.Text.size())));
                return true;
            }
            s.Found = true;
            s.FoundRect = r.Bounds;
            s.LastFoundRecord = r.Index;
            return false;
        });
        if (!s.FindAll && s.Found) {
            ScrollToFound();
            Preview->SetAllowF3(true);
            break;
        }
        ++FLastFoundPage;
        // The marker belongs to the page just left and must not hide hits on the next one.
        s.LastFoundRecord = -1;
    }
    // A find-all search never sets Found, so it shows no message and returns false even with hits
    // in the tree.
    if (!s.FindAll && !s.Found) {
        vdUiProvider().MessageBox(TvdxPreview::ResText(QStringLiteral("clStrNotFound"), QStringLiteral("Text not found")),
                                  TvdxPreview::ResText(QStringLiteral("mbInfo"), QStringLiteral("Information")),
                                  MB_OK | MB_ICONINFORMATION);
        Preview->SetAllowF3(false);
    }
    return s.Found;
}
