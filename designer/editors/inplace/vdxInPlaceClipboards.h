// Copy and paste of objects' content (not of the objects themselves): the
// text of text objects, several of them as one spreadsheet table, and the
// picture of picture objects, through the system clipboard.
#pragma once
#include "report/vdxClass_bases.h"

class QIODevice;

// Group copy and paste of the selection; a single object goes to the
// editor's own CopyContent and PasteContent.
class TvdxInPlaceBaseCopyPasteEditor : public TvdxInPlaceEditor {
public:
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    void CopyGoupContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                         TvdxCopyPasteType copyAs) override;
    void PasteGoupContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                          TvdxCopyPasteType pasteAs) override;
};

class TvdxInPlaceMemoCopyPasteEditor : public TvdxInPlaceBaseCopyPasteEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceMemoCopyPasteEditor";
    using TvdxInPlaceBaseCopyPasteEditor::TvdxInPlaceBaseCopyPasteEditor;
    void CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                     TvdxCopyPasteType copyAs) override;
    void PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                      TvdxCopyPasteType pasteAs) override;
    bool IsPasteAvailable(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                          TvdxCopyPasteType pasteAs) override;
    TvdxCopyPasteType DefaultContentType() override { return cptText; }
};

class TvdxInPlacePictureCopyPasteEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlacePictureCopyPasteEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    void CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                     TvdxCopyPasteType copyAs) override;
    void PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                      TvdxCopyPasteType pasteAs) override;
    bool IsPasteAvailable(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                          TvdxCopyPasteType pasteAs) override;
};

// The clipboard format that carries a whole picture (class name and bytes).
extern const char *const vdxPictureMimeType;

void vdxRegisterInPlaceClipboards();
void vdxUnregisterInPlaceClipboards();
