// The designer's format sample: one memo that remembers the format last
// applied through the toolbars, so that new text objects start with it.
#pragma once
#include <memory>

class TvdxCustomMemoView;
class TvdxMemoView;

class TSampleFormat {
public:
    // With a live settings component the memo takes its default font,
    // right-to-left reading and parent-font flag.
    TSampleFormat();
    ~TSampleFormat();
    TSampleFormat(const TSampleFormat &) = delete;
    TSampleFormat &operator=(const TSampleFormat &) = delete;

    // Fill, font (not onto dot-matrix memos), frame, alignments,
    // right-to-left reading and parent-font flag from the sample into memo.
    void ApplySample(TvdxCustomMemoView *memo);
    // The same properties from memo into the sample (no font from dot-matrix memos).
    void SetAsSample(TvdxCustomMemoView *memo);
    TvdxMemoView *Memo() const { return FMemo.get(); }

private:
    std::unique_ptr<TvdxMemoView> FMemo;
};
