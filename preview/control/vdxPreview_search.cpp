// The control's half of the text search: the panel, the programmatic calls
// and showing a hit.
#include "preview/control/vdxPreview.h"

#include "preview/control/vdxPreviewSplitter.h"
#include "preview/search/vdxSearchForm.h"
#include "preview/workspace/vdxPreviewWorkspace.h"

#include <QCheckBox>
#include <QLineEdit>

bool TvdxPreview::FindFmVisible() const { return FFindShown; }

// FSearch.Text is emptied on showing so that FindButtonClick cannot take the panel's unchanged
// text for a finished search and return early. Hiding drops the found mark, and the viewport
// update paints it away.
void TvdxPreview::SetFindFmVisible(bool value)
{
    const bool changed = value != FFindShown;
    if (value) {
        // A shown panel always searches anew at its first Find.
        FSearch.Text.clear();
        FSearchFrm->CleartrvFind();
    }
    FFindShown = value;
    FSearchFrm->setVisible(value);
    FFindSplitter->setVisible(value);
    if (!value) {
        FSearch.Found = false;
        FWorkspace->viewport()->update();
    }
    if (IvdxPreviewHost *host = Host())
        host->SetFindDown(value);
    layoutParts();
    // The pages are refitted only on a real change, after layoutParts has settled the space left
    // for the workspace.
    if (changed)
        UpdatePages();
}

// With a host, its button state is what gets toggled and the panel follows it; without one the
// panel's own visibility is flipped. Focus then goes to wherever typing makes sense.
void TvdxPreview::Find()
{
    if (IvdxPreviewHost *host = Host()) {
        const bool down = !host->FindDown();
        host->SetFindDown(down);
        SetFindFmVisible(down);
    } else
        SetFindFmVisible(!FindFmVisible());
    if (FindFmVisible())
        FSearchFrm->edtFind->setFocus();
    else
        FWorkspace->setFocus();
}

bool TvdxPreview::FindText(const QString &searchString, bool fromTop, bool isCaseSensitive)
{
    FSearch.Text = searchString;
    FSearch.CaseSensitive = isCaseSensitive;
    // FLastFoundPage counts from 0 and FPageNo from 1, so with FAllowF3 set and page 5 current the
    // search starts at index 4.
    FWorkspace->FLastFoundPage = fromTop ? 0 : FAllowF3 ? FPageNo - 1 : 0;
    FSearch.LastFoundRecord = -1;
    FWorkspace->SearchPages();
    if (FSearch.Found)
        ShowFoundPage();
    return FSearch.Found;
}

void TvdxPreview::FindTextClear()
{
    FSearch.LastFoundRecord = -1;
    FWorkspace->FLastFoundPage = 0;
    FSearch.Found = false;
    FWorkspace->viewport()->update();
}

void TvdxPreview::FindNext()
{
    // After a search that listed every hit FAllowF3 is false, so there is no single hit to step on
    // from.
    if (FSearch.Found && !FAllowF3)
        return;
    FWorkspace->FLastFoundPage = FSearch.Found ? FPageNo - 1 : 0;
    FWorkspace->SearchPages();
    if (FSearch.Found)
        ShowFoundPage();
}

void TvdxPreview::ShowFoundPage()
{
    // Updates are held back while the page changes, and the one explicit repaint then shows page
    // and mark together. A hit at index 4 becomes page 5.
    FWorkspace->FDisableUpdate = true;
    SetPageNo(FWorkspace->FLastFoundPage + 1);
    FWorkspace->FDisableUpdate = false;
    FWorkspace->viewport()->update();
}

void TvdxPreview::FindButtonClick()
{
    if (!PreviewPages() || PageCount() == 0)
        return;
    TvdxSearchForm *f = FSearchFrm;
    const QString text = f->edtFind->text();
    const bool caseSensitive = f->chkCase->isChecked(), findAll = f->chkFindAll->isChecked();
    // The list of every hit is complete already.
    if (text == FSearch.Text && caseSensitive == FSearch.CaseSensitive && findAll == FSearch.FindAll && FSearch.FindAll)
        return;
    FSearch.Text = text;
    FSearch.CaseSensitive = caseSensitive;
    FSearch.FindAll = findAll;
    FSearch.FromBeginning = f->chkBeg->isChecked();
    if (f->trvFind->topLevelItemCount() > 0)
        f->CleartrvFind();
    if (!FSearch.FindAll) {
        if (FSearch.FromBeginning) {
            FWorkspace->FLastFoundPage = 0;
            FSearch.LastFoundRecord = -1;
        } else if (FAllowF3)
            FWorkspace->FLastFoundPage = FPageNo - 1;
        else {
            FWorkspace->FLastFoundPage = 0;
            FSearch.LastFoundRecord = -1;
        }
        FWorkspace->setFocus();
    } else {
        // Listing every hit starts before the first record and clears FAllowF3, which makes
        // FindNext return while a hit is marked.
        FSearch.LastFoundRecord = -1;
        FAllowF3 = false;
    }
    FWorkspace->SearchPages();
    if (FSearch.FindAll)
        f->trvFind->expandAll();
    else if (FSearch.Found)
        ShowFoundPage();
}

void TvdxPreview::FindResultChange(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Only hit nodes carry a page index; a page node has none and is resolved from its caption
    // below.
    const QVariant page = node->data(0, vdxFoundPageRole);
    if (page.isValid()) {
        const QRect r = node->data(0, vdxFoundRectRole).toRect();
        FSearch.FoundRect = TRect(r.left(), r.top(), r.right(), r.bottom());
        FSearch.Found = true;
        FWorkspace->FLastFoundPage = page.toInt();
        FWorkspace->ScrollToFound();
        ShowFoundPage();
        return;
    }
    const QString caption = node->text(0);
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    bool ok = false;
    // The number follows the first blank: "Pages 3" gives 3. Without a blank or a valid number ok
    // stays false and the page is kept.
    const int number = blank < 0 ? 0 : caption.mid(blank + 1).trimmed().toInt(&ok);
    if (ok)
        SetPageNo(number);
}
