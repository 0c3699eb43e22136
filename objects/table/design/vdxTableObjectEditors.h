// The designer's editors of tables: the cell's and the row's (column's)
// context-menu commands, and filling a row or column with data fields
// dropped from the designer's data tree.
#pragma once
#include "report/vdxClass_bases.h"
#include "report/vdxDsgnIntf.h"

#include <functional>

class TvdxTableCell;

// The designer's text editor for a cell: true when confirmed, with the new
// text. The designer installs it at start-up (objects do not see the
// designer's dialogs); unset, a cell has no editor to open.
using TvdxTableCellTextEditor = std::function<bool(TvdxTableCell *cell, TvdxCustomDesigner *designer, QString &text)>;
TvdxTableCellTextEditor &vdxTableCellTextEditorHook();

class TvdxTableCellEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    // The text editor dialog; a confirmed text replaces the data field.
    bool Edit() override;
    // "Join cell" for two or more selected cells only, "Split cell" for one
    // selected cell that spans.
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxTableRowColumnEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxDragDropRowColumnEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "TvdxDragDropRowColumnEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    // Accepts drags from the designer's data tree.
    bool DoCustomDragOver(QObject *source, int x, int y, int state, bool &accept,
                          TvdxInteractiveEventsParams &eventParams) override;
    // The selected fields fill the cells in order; the rest are ignored.
    bool DoCustomDragDrop(QObject *source, int x, int y, TvdxInteractiveEventsParams &eventParams) override;
};
