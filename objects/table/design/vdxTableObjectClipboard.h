// Rows and columns of a table through the system clipboard: a header, then
// a one-row (one-column) table as unindented template XML. A paste inserts a
// new row (column) before the target and copies the clipboard's cells into it.
#pragma once
#include "report/vdxClass_bases.h"

#include <QString>

class TvdxTableRowColumnBase;

// The text the clipboard starts with.
QString vdxTableClipboardHeader();
// Header and XML of a table holding a copy of the row or column; empty for
// an object without a table.
QString vdxTableClipboardText(TvdxTableRowColumnBase *source);
// Whether the text starts with the header (case-sensitive).
bool vdxTableClipboardHasTable(const QString &text);
// Inserts a row (column) before the target and fills it from the text; only
// a table root with columns, rows and cells is taken. True when pasted.
bool vdxPasteTableClipboardText(TvdxTableRowColumnBase *target, const QString &text);

// The copy and paste of rows and columns in the designer; the buffer and
// content-type arguments are not used: the system clipboard carries the text.
class TvdxRowColumnCopyPasteEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "TvdxRowColumnCopyPasteEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;

    void CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                     TvdxCopyPasteType copyAs) override;
    void PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                      TvdxCopyPasteType pasteAs) override;
    bool IsPasteAvailable(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                          TvdxCopyPasteType pasteAs) override;
};
