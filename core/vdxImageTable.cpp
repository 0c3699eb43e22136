/*
 * Answers questions about four image lists from constant arrays: which entries a list has, which
 * entry an index stands for, how many images the list holds and how large its tiles are. Both
 * entry lookups go through tableOf, which turns a list kind into a view of its array, while the
 * two size functions answer from the kind alone and don't look at the arrays. The single-entry
 * lookup is a binary search, so each array must stay sorted by index without repeats. Nothing is
 * built or changed at run time, so the functions can be called in any order.
 */
#include "core/vdxImageTable.h"

#include <algorithm>
#include <iterator>

namespace {

// The designer's main button images (and their greyed twins). Where one index
// serves two places, both are named: the picture fits each of them.
const TvdxImageTableEntry kMainButtons[] = {
    {0, "document-new", "New report (File menu, StandardTB)"},
    {1, "document-open", "Open a report; Load in the variables, list, picture and style editors; Open Script File"},
    {2, "document-save", "Save the report; Save in the variables and style editors; Save Script to File"},
    {3, "document-print-preview", "Preview the report (StandardTB)"},
    {5, "edit-cut", "Cut (Edit menu, StandardTB, code editor menu)"},
    {6, "edit-copy", "Copy (Edit menu, StandardTB, code editor menu, picture editor)"},
    {7, "edit-paste", "Paste (Edit menu, StandardTB, code editor menu, picture editor)"},
    {8, "edit-undo", "Undo"},
    {9, "edit-redo", "Redo"},
    {10, "vd:page-add", "New page"},
    {11, "window-new", "New dialog form"},
    {12, "vd:page-delete", "Delete page"},
    {13, "document-properties", "Page settings"},
    {14, "object-order-front", "Bring to front"},
    {15, "object-order-back", "Send to back"},
    {16, "object-ungroup", "Ungroup"},
    {17, "object-group", "Group"},
    {18, "distribute-horizontal-gaps", "Space horizontally (AlignTB)"},
    {19, "distribute-vertical-gaps", "Space vertically (AlignTB)"},
    {20, "format-text-bold", "Bold (TextTB)"},
    {21, "format-text-italic", "Italic (TextTB)"},
    {22, "format-text-underline", "Underline (TextTB)"},
    {23, "format-text-color", "Font colour, with the colour bar under it (TextTB)"},
    {24, "draw-highlight", "Conditional highlight (TextTB)"},
    {25, "format-justify-left", "Align text left (TextTB); Word wrap in the text editor"},
    {26, "format-justify-center", "Centre text (TextTB)"},
    {27, "format-justify-right", "Align text right (TextTB)"},
    {28, "format-justify-fill", "Justify text (TextTB)"},
    {29, "format-align-vertical-top", "Text to the top (TextTB)"},
    {30, "format-align-vertical-center", "Text to the middle (TextTB)"},
    {31, "format-align-vertical-bottom", "Text to the bottom (TextTB)"},
    {32, "format-border-set-top", "Top frame line (FrameTB, frame editor)"},
    {33, "format-border-set-bottom", "Bottom frame line (FrameTB, frame editor)"},
    {34, "format-border-set-left", "Left frame line (FrameTB, frame editor)"},
    {35, "format-border-set-right", "Right frame line (FrameTB, frame editor)"},
    {36, "format-border-set-all", "All frame lines (FrameTB, frame editor, Frame in the highlight editor)"},
    {37, "format-border-set-none", "No frame lines (FrameTB, frame editor)"},
    {38, "format-fill-color", "Fill colour, with the colour bar under it (FrameTB); Fill in the highlight editor"},
    {39, "format-stroke-color", "Frame colour, with the colour bar under it (FrameTB)"},
    {40, "format-border-style", "Frame editor (FrameTB)"},
    {41, "object-stroke-style", "Frame line style (FrameTB)"},
    {42, "show-grid", "Show grid (AlignTB)"},
    {43, "snap", "Align to grid (AlignTB)"},
    {44, "grid-rectangular", "Fit the selection to the grid (AlignTB)"},
    {45, "align-horizontal-left", "Align left edges (AlignTB)"},
    {46, "align-horizontal-center", "Align middles (AlignTB)"},
    {47, "align-horizontal-right", "Align right edges (AlignTB)"},
    {48, "align-vertical-top", "Align tops (AlignTB)"},
    {49, "align-vertical-center", "Align centres (AlignTB)"},
    {50, "align-vertical-bottom", "Align bottoms (AlignTB)"},
    {51, "edit-delete", "Delete (Edit menu, code editor menu)"},
    {52, "code-function", "A function in the data tree; Variables... (Report menu, data tree's variables tab)"},
    {53, "server-database", "Data sets: Report > Data..., the data tree's root and Select DataSet, data band editor rows"},
    {54, "vd:field", "A data field: data tree field of another type, in-place field list"},
    {55, "dialog-cancel", "Cancel in the editor dialogs"},
    {56, "dialog-ok", "OK in the editor dialogs"},
    {57, "vd:center-band-v", "Centre vertically in the band (AlignTB)"},
    {58, "vd:center-band-h", "Centre horizontally in the band (AlignTB)"},
    {59, "font", "Font dialog (TextTB, highlight editor)"},
    {60, "vd:same-width", "Same width (AlignTB)"},
    {61, "vd:same-height", "Same height (AlignTB)"},
    {62, "crosshairs", "Position of the selection (status bar)"},
    {63, "measure", "Size of the selection (status bar)"},
    {64, "object-rotate-right", "Text rotation (TextTB)"},
    {65, "folder-new", "New category (variables editor)"},
    {66, "folder", "A category: variables, functions and classes roots and categories, variables editor tree"},
    {67, "vd:variable-add", "New variable (variables editor)"},
    {68, "document-edit", "Edit (variables, style and watch windows, breakpoints)"},
    {69, "view-list-text", "Edit list (variables editor)"},
    {70, "insert-math-expression", "Insert expression (text and list editors)"},
    {72, "table", "A data set in the data tree"},
    {73, "vd:property", "A class property in the data tree"},
    {74, "code-block", "A class method in the data tree"},
    {78, "code-class", "A class in the data tree"},
    {79, "vd:event", "A class event in the data tree"},
    {80, "code-variable", "A variable or system variable (data tree, variables editor)"},
    {81, "edit-delete", "Delete (variables editor)"},
    {82, "edit-clear", "Clear the picture (picture editor)"},
    {85, "black_sum", "Insert aggregate (text and list editors)"},
    {87, "color-management", "Report styles (Report menu)"},
    {88, "edit-delete", "Delete a style (style editor)"},
    {89, "list-add", "Add a style (style editor)"},
    {90, "process-stop", "Terminate script (code page)"},
    {91, "quickview", "Evaluate (code page)"},
    {92, "vd:breakpoint", "Toggle breakpoint (code page)"},
    {93, "debug-run-cursor", "Run to cursor (code page)"},
    {94, "vd:breakpoint-toggle", "Enable or disable a breakpoint (breakpoints window)"},
    {97, "vd:watch-add", "Add watch (watch window)"},
    {98, "edit-delete", "Delete a watch or breakpoint"},
    {99, "emblem-symbolic-link", "Inherited object mark (design surface, report tree)"},
    {100, "go-up", "Move up (highlight editor)"},
    {101, "go-down", "Move down (highlight editor)"},
    {102, "vd:field-string", "A text field in the data tree"},
    {103, "debug-run", "Run script (code page)"},
    {104, "vd:field-number", "A numeric field in the data tree"},
    {105, "debug-step-into", "Trace into (code page)"},
    {106, "vd:field-date", "A date and time field in the data tree"},
    {107, "vd:field-boolean", "A Boolean field in the data tree"},
    {110, "transform-move", "Move handle of a table"},
    {111, "vd:marker-right", "Row selector of a table; drop mark beside a list editor"},
    {112, "vd:marker-down", "Column selector of a table; drop mark on a band caption"},
    {113, "edit-select-none", "Show the unselected data sets (report data dialog)"},
    {117, "collapse-all", "Collapse all (data tree)"},
    {118, "expand-all", "Expand all (data tree)"},
    {121, "view-filter", "Name filter set (tree filter boxes)"},
    {122, "edit-find", "Name filter empty (tree filter boxes)"},
    {123, "insert-text", "Create a caption with a dropped field (data tree)"},
    {124, "insert-text-frame", "Create a field text with a dropped field (data tree)"},
    {125, "view-sort-ascending", "Sort ascending (data tree, report data dialog)"},
    {126, "view-sort-descending", "Sort descending (data tree, report data dialog)"},
    {127, "view-sort", "No sort (data tree, report data dialog)"},
    {128, "edit-select-all", "Show all data sets (report data dialog)"},
    {129, "vd:check-box", "Show the selected data sets (report data dialog)"},
    {131, "document-swap", "Swap two barcodes of a composite barcode"},
    {132, "debug-step-out", "Run until return (code page)"},
    {133, "debug-step-over", "Step over (code page)"},
    {134, "edit-find", "Find (StandardTB)"},
    {135, "select-rectangular", "Select what the frame touches (StandardTB)"},
    {136, "vd:guides-off", "Auto guides off (ruler)"},
    {137, "vd:guides-h", "Horizontal auto guides (ruler)"},
    {138, "vd:guides-v", "Vertical auto guides (ruler)"},
    {139, "vd:guides-hv", "Horizontal and vertical auto guides (ruler)"},
    {141, "view-barcode", "Change the barcode type (composite barcode editor)"},
    {142, "view-barcode-add", "Add a barcode (composite barcode editor)"},
    {143, "color-gradient", "Fill editor (FrameTB)"},
    {146, "list-add", "Add a style (StylesDockTB)"},
    {147, "edit-delete", "Delete a style (StylesDockTB)"},
    {148, "tab-new", "Add a style sheet (StylesDockTB, style editor)"},
    {149, "tab-close", "Delete a style sheet (StylesDockTB, style editor)"},
    {150, "bookmarks", "Style book (StylesDockTB, style editor)"},
    {152, "draw-brush", "Style editing mode (StylesDockTB)"},
};

// The object images: palette buttons and report tree nodes.
const TvdxImageTableEntry kObjects[] = {
    {0, "tool-pointer", "Select tool (palette)"},
    {1, "vd:band", "Insert a band (palette)"},
    {2, "draw-text", "Text object"},
    {3, "insert-image", "Picture object"},
    {4, "vd:subreport", "Subreport object"},
    {5, "vd:line", "Line object"},
    {6, "shapes", "Drawing objects category (palette)"},
    {7, "draw-line", "Diagonal line"},
    {8, "draw-rectangle", "Rectangle"},
    {9, "draw-rectangle-rounded", "Rounded rectangle"},
    {10, "draw-ellipse", "Ellipse"},
    {11, "draw-triangle", "Triangle"},
    {21, "vd:dmp-command", "Dot-matrix printer command"},
    {23, "view-barcode", "Barcode objects, linear, two-dimensional and composite"},
    {24, "vd:check-box", "Check box object"},
    {27, "vd:hand", "Hand tool (palette)"},
    {28, "zoom-select", "Zoom tool (palette)"},
    {29, "tool-text", "Text editing tool (palette)"},
    {30, "edit-paste-style", "Format copying tool (palette)"},
    {31, "vd:diamond", "Diamond"},
    {32, "vd:system-text", "System text (aggregates, system variables)"},
    {34, "x-office-document", "The report (report tree)"},
    {35, "page-simple", "A report page (report tree)"},
    {36, "view-form", "A dialog page (report tree)"},
    {37, "server-database", "The data page (report tree)"},
    {40, "vd:band", "A band (report tree)"},
    {63, "vd:line-arrow-end", "Line with an arrow at its end"},
    {64, "vd:line-arrow-start", "Line with an arrow at its start"},
    {65, "vd:line-arrows", "Line with arrows at both ends; a table's resize grip while dragged"},
    {66, "vd:other", "Other objects category (palette)"},
    {67, "insert-table", "Table object; a table's resize grip"},
    {71, "vd:table-cell", "A table cell"},
    {72, "object-columns", "A table column"},
    {73, "object-rows", "A table row"},
    {83, "document-sign", "Digital signature object"},
    {86, "view-list-text", "List box"},
    {87, "vd:combo-box", "Combo box"},
};

// The preview window's buttons, menus, outline tools and tabs.
const TvdxImageTableEntry kPreviewButtons[] = {
    {0, "document-open", "Open a prepared report"},
    {1, "document-save", "Save or export"},
    {2, "document-print", "Print; a printer in the printer lists"},
    {4, "edit-find", "Find text"},
    {5, "view-preview", "Page thumbnails"},
    {7, "document-properties", "Page settings"},
    {8, "go-first", "First page"},
    {9, "go-previous", "Previous page"},
    {10, "go-next", "Next page"},
    {11, "go-last", "Last page"},
    {12, "view-list-tree", "Outline"},
    {13, "collapse-all", "Collapse all (outline)"},
    {14, "expand-all", "Expand all (outline)"},
    {15, "zoom-in", "Zoom in"},
    {16, "zoom-out", "Zoom out"},
    {17, "tab-close", "Close a tab"},
    {21, "document-edit", "Edit the report in the designer"},
    {22, "view-fullscreen", "Full screen"},
    {23, "mail-send", "Send by e-mail"},
    {24, "application-pdf", "Export to PDF"},
    {25, "draw-highlight", "Highlight editable objects"},
    {26, "edit-copy", "Copy content"},
    {27, "edit-paste", "Paste content"},
    {31, "view-sort-ascending", "Outline sorted ascending"},
    {32, "view-sort-descending", "Outline sorted descending"},
    {33, "view-sort", "Outline not sorted"},
    {34, "document-save-all", "Save or export all tabs"},
    {35, "vd:drop-down", "Drop-down button of the data-link in-place editor"},
};

// The new-item dialog's large images.
const TvdxImageTableEntry kWizard[] = {
    {0, "document-new", "Empty report"},
    {1, "tools-wizard", "Report wizard"},
    {5, "document-new-from-template", "A template to inherit from"},
};

// Picks the array for a list kind and wraps it in a span, which takes its length from the array
// itself, so an added row needs no count changed here. The arrays have different lengths and so
// different types; the span gives the callers one type for all four. It copies no rows: the arrays
// have static storage, so the view and the strings its entries point to stay valid until the
// program ends.
std::span<const TvdxImageTableEntry> tableOf(TvdxImageListKind kind)
{
    // The switch has no default, so compilers that check switches over enumerations can report a
    // kind that was added to the enum but not here. Without its case, a new kind would get the
    // empty span below, and every lookup in it would come back empty-handed.
    switch (kind) {
    case TvdxImageListKind::MainButtons: return kMainButtons;
    case TvdxImageListKind::Objects: return kObjects;
    case TvdxImageListKind::PreviewButtons: return kPreviewButtons;
    case TvdxImageListKind::Wizard: return kWizard;
    }
    // Reached only with a value outside the four enumerators, such as a cast integer. The empty
    // span makes loops over it do nothing and the search in vdxImageTableEntry end at once with
    // nullptr.
    return {};
}

} // namespace

// The public way to tableOf, which is local to this file. It suits callers that walk a whole list,
// since they meet just the indices in use. A position in the span is not an image index: the main
// button table skips 4, so its element at position 4 has index 5. Take the number from the entry's
// index field, or ask vdxImageTableEntry for a given one.
std::span<const TvdxImageTableEntry> vdxImageTable(TvdxImageListKind kind)
{
    return tableOf(kind);
}

// Finds an entry by its index rather than by its position, because the tables have gaps. The
// pointer leads into the constant array, so the caller must not free it and may keep it. Callers
// have to expect nullptr even for an index below vdxImageListSize: the main button list has 160
// places, yet 4 and 159 have no entry.
const TvdxImageTableEntry *vdxImageTableEntry(TvdxImageListKind kind, int index)
{
    const std::span<const TvdxImageTableEntry> t = tableOf(kind);
    // A binary search for the first entry whose index is not less than the one wanted. It relies
    // on ascending order: a row put in the wrong place could hide itself or others from the
    // search, though walking the table would still show them. If an index stood twice, only the
    // first of the two rows would be found. The comparison takes an entry on the left and a plain
    // number on the right, so no dummy entry has to be made for the search.
    auto it = std::lower_bound(t.begin(), t.end(), index,
                               [](const TvdxImageTableEntry &e, int i) { return e.index < i; });
    // The search stops at the next larger entry when the index is in a gap, so the match must be
    // checked. In the wizard table, with 0, 1 and 5, asking for 5 finds its row, 3 also stops at 5
    // and gives nullptr, and 6 runs to the end. The end test comes first because the end iterator
    // must not be dereferenced. A negative index stops at the first entry, 0, and fails the
    // comparison. The &* turns the span's iterator into a plain pointer.
    return it != t.end() && it->index == index ? &*it : nullptr;
}

// The sizes are written out and not derived from the tables, whose entry counts are smaller
// because of the gaps. Each must stay above the highest index of its table, or that entry would
// have no place in a list of this size. Whoever adds a row near the end has to check the number
// here as well.
int vdxImageListSize(TvdxImageListKind kind)
{
    switch (kind) {
    // The highest index in this table is 152, which leaves 153 to 159 free.
    case TvdxImageListKind::MainButtons: return 160;
    // The highest index is 87, so 88 to 95 are free.
    case TvdxImageListKind::Objects: return 96;
    // The highest index is 35, so 36 to 47 are free.
    case TvdxImageListKind::PreviewButtons: return 48;
    // The highest index is 5, so 6 to 15 are free.
    case TvdxImageListKind::Wizard: return 16;
    }
    // Zero for a value outside the enum agrees with the empty table that tableOf gives for it.
    return 0;
}

// Gives one number for both width and height, without scaling: a caller drawing at another
// resolution has to scale it.
int vdxImageTileSize(TvdxImageListKind kind)
{
    // Unlike the switches above, this test gives every kind but Wizard 16, including an added one,
    // and no compiler check would point that out. A new list with large images needs its own
    // condition here.
    return kind == TvdxImageListKind::Wizard ? 32 : 16;
}
