/*
 * Carries a memo's format into and out of one privately owned sample memo, with a single copy
 * routine serving both directions. The caller's memo decides whether the font travels, and a null
 * memo leaves both sides as they were.
 */
#include "designer/settings/vdxSampleFormat.h"

#include "designer/settings/vdxDesigner.h"
#include "report/vdFont.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDMPClass.h"

namespace {

void copySampleFormat(TvdxCustomMemoView *from, TvdxCustomMemoView *to, bool withFont)
{
    to->SetFillType(from->FillType());
    to->Fill()->Assign(from->Fill());
    if (withFont)
        to->SetFont(from->Font());
    to->Frame()->Assign(from->Frame());
    to->SetHAlign(from->HAlign());
    to->SetVAlign(from->VAlign());
    to->SetRTLReading(from->RTLReading());
    to->SetParentFont(from->ParentFont());
}

} // namespace

TSampleFormat::TSampleFormat() : FMemo(std::make_unique<TvdxMemoView>())
{
    if (TvdxDesigner *settings = TvdxDesigner::Live()) {
        FMemo->SetFont(settings->DefaultFont());
        FMemo->SetRTLReading(settings->RTLLanguage());
        FMemo->SetParentFont(settings->MemoParentFont());
    }
}

// Defined here, where TvdxMemoView is a complete type: the unique_ptr has to delete it, and the
// header only declares the class.
TSampleFormat::~TSampleFormat() = default;

void TSampleFormat::ApplySample(TvdxCustomMemoView *memo)
{
    if (memo)
        copySampleFormat(FMemo.get(), memo, !qobject_cast<TvdxDMPMemoView *>(memo));
}

void TSampleFormat::SetAsSample(TvdxCustomMemoView *memo)
{
    if (memo)
        copySampleFormat(memo, FMemo.get(), !qobject_cast<TvdxDMPMemoView *>(memo));
}
