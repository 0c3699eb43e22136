// A cell's content cut across pages: the lines of its text that fit, and
// the part of its objects the engine places, page after page.
#include "objects/table/vdxTableCell.h"

#include "report/vdxClass_engine.h"
#include "report/vdxClass_report.h"

#include <algorithm>

namespace vdxTableCell_split_cpp {
constexpr double kCellSplitEps = 0.0001;
} // namespace vdxTableCell_split_cpp

using namespace vdxTableCell_split_cpp;

double TvdxTableCell::SplitObjects(double aHeight, bool &isSplit)
{
    isSplit = false;
    TvdxReport *report = Report();
    if (!report)
        return double(Height());
    TvdxCustomEngine *engine = report->Engine();
    const bool first = !m_splitActive;
    if (first) {
        TvdxCustomMemoView::InitPart();
        m_savedObjects.clear();
        m_splitObjects.clear();
        engine->InitializeSplit(this, m_savedObjects, m_splitObjects);
        m_splitActive = true;
        SetSaveHeight(double(Height()));
    }
    const double gapY = GapY();
    TvdxCustomMemoView::SetHeight(aHeight - 2 * gapY);
    const double unused = TvdxCustomMemoView::DrawPart();
    double height = double(Height());
    if (height - unused < kCellSplitEps) {
        // Not one line fits.
        isSplit = true;
        return 0;
    }
    height = TvdxCustomMemoView::CalcHeight();
    TvdxCustomMemoView::SetHeight(height);
    // Text left over continues only where the cell's own height had room
    // for it: beyond that it was clipped anyway.
    const bool textLeft = HasPartMemo() && (SaveHeight() - (height + 2 * gapY)) > kCellSplitEps;
    if (!m_savedObjects.isEmpty()) {
        const TvdxContainerPadding *pad = ContainerPadding();
        if (!first) {
            for (TvdxComponent *c : m_savedObjects)
                c->SetTop(c->Top() + pad->TopPading() + pad->BottomPading());
            height += pad->TopPading();
        }
        SetSaveHeight(SaveHeight() + pad->BottomPading());
        const bool objectsLeft =
            engine->SplitObjects(this, m_savedObjects, m_splitObjects, aHeight - pad->BottomPading());
        isSplit = objectsLeft || textLeft;
        // The engine fits the cell to the objects it placed: the text kept
        // needs its height all the same.
        height = std::max(height, double(Height()));
    } else {
        isSplit = textLeft;
    }
    TvdxCustomMemoView::SetHeight(height);
    LockAnchorsUpdate();
    return height;
}

void TvdxTableCell::CleanSplit()
{
    if (!m_splitActive)
        return;
    if (TvdxReport *report = Report())
        report->Engine()->FinalizeSplit(this, m_savedObjects, m_splitObjects, Height());
}

void TvdxTableCell::restoreSplitObjects()
{
    if (!m_splitActive)
        return;
    m_splitActive = false;
    if (!m_savedObjects.isEmpty()) {
        TvdxObjectsNotifyList &list = Objects();
        while (list.Count() > 0)
            list.Delete(list.Count() - 1);
        for (TvdxComponent *c : m_savedObjects)
            list.Add(c);
    }
    m_savedObjects.clear();
    m_splitObjects.clear();
}
