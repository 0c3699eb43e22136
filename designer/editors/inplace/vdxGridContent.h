// The content of several text objects as one plain-text table, the way a
// spreadsheet exchanges cells: objects ordered by top, then left; a row of
// objects is a text row (CRLF between rows), a new column a TAB. Pasting
// fills the objects cell by cell: surplus cells of a row are dropped,
// objects beyond a row's cells keep their text, and the first object always
// takes the first cell.
#pragma once
#include <QList>
#include <QString>

class TvdxComponent;

// The selection in reading order; objects at the same place (to two
// decimals) take part once, the first in selection order.
QList<TvdxComponent *> vdxGridOrder(const QList<TvdxComponent *> &objects);

// One object's text for a table cell: its lines joined by one space.
QString vdxGridCellText(TvdxComponent *object);

// The table text of the objects (only text objects contribute text; every
// object contributes its separators).
QString vdxGridCopyText(const QList<TvdxComponent *> &objects);

// Pastes a table text into the objects; objects that may not be modified
// and non-text objects take their cell without changing. Answers whether any
// object's text changed.
bool vdxGridPasteText(const QList<TvdxComponent *> &objects, const QString &text);
