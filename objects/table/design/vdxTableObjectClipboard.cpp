/*
 * Turns one table row or column into text for the system clipboard and builds a new row or column
 * from such text. Copying fills a scratch table with one row or one column, writes it as XML and
 * puts a header in front. Pasting goes the other way: header test, XML parse, shape check, load
 * into a scratch table, and only then a change to the target's table. The editor class ties both
 * directions to the designer's copy and paste calls, and a function run at load time registers it
 * for rows and columns.
 */
#include "objects/table/design/vdxTableObjectClipboard.h"

#include "core/vdXML.h"
#include "core/vdxXMLSerializer.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <memory>

namespace vdxTableObjectClipboard_cpp {

// Compares pointers, not names, so rows with equal or empty names are still told apart. The result
// is -1 when the row is not in the table, and the callers stop on it.
int rowIndexIn(TvdxTableObject *table, const TvdxTableRowColumnBase *row)
{
    for (int i = 0; i < table->RowCount(); ++i)
        if (table->Rows(i) == row)
            return i;
    return -1;
}

int columnIndexIn(TvdxTableObject *table, const TvdxTableRowColumnBase *column)
{
    for (int i = 0; i < table->ColumnCount(); ++i)
        if (table->Columns(i) == column)
            return i;
    return -1;
}

// Only a table of columns and rows whose children are cells is pasted.
bool isTableItem(const TvdXMLItem &root)
{
    // The check runs on the parsed items, before the serializer builds objects from them, so a
    // text with foreign element names is refused early. A root without children passes, and so
    // does a row without cells.
    if (root.Name() != QLatin1String("TvdxTableObject"))
        return false;
    for (int i = 0; i < root.Count(); ++i) {
        const TvdXMLItem *child = root.Items(i);
        if (child->Name() == QLatin1String("TvdxTableColumn")) {
            // A column may have no child items: a single one rejects the whole text, even when it
            // is a cell.
            if (child->Count() != 0)
                return false;
        } else if (child->Name() == QLatin1String("TvdxTableRow")) {
            for (int k = 0; k < child->Count(); ++k)
                if (child->Items(k)->Name() != QLatin1String("TvdxTableCell"))
                    return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace vdxTableObjectClipboard_cpp

QString vdxTableClipboardHeader() { return QStringLiteral("#VD6 clipboard#table#"); }

QString vdxTableClipboardText(TvdxTableRowColumnBase *source)
{
    using namespace vdxTableObjectClipboard_cpp;
    TvdxTableObject *table = source ? source->ParentTable() : nullptr;
    if (!table)
        return QString();
    // The copy is made in a table of its own, freed on return, so the resizing and renaming below
    // do not touch the source table.
    auto scratch = std::make_unique<TvdxTableObject>();
    if (qobject_cast<TvdxCustomTableRow *>(source)) {
        const int y = rowIndexIn(table, source);
        if (y < 0)
            return QString();
        // The scratch size must be set before its cells are filled. A row from a table of 4
        // columns gives 4 columns by 1 row, and its cell (x, 0) takes the content of cell (x, y).
        scratch->SetRowCount(1);
        scratch->SetColumnCount(table->ColumnCount());
        for (int x = 0; x < table->ColumnCount(); ++x) {
            scratch->Columns(x)->SetWidth(table->Columns(x)->Width());
            scratch->Cells(x, 0)->AssignAll(table->Cells(x, y));
        }
        scratch->Rows(0)->SetHeight(table->Rows(y)->Height());
    } else if (qobject_cast<TvdxTableColumn *>(source)) {
        const int x = columnIndexIn(table, source);
        if (x < 0)
            return QString();
        scratch->SetColumnCount(1);
        scratch->SetRowCount(table->RowCount());
        scratch->Columns(0)->SetWidth(table->Columns(x)->Width());
        for (int y = 0; y < table->RowCount(); ++y) {
            scratch->Rows(y)->SetHeight(table->Rows(y)->Height());
            scratch->Cells(0, y)->AssignAll(table->Cells(x, y));
        }
    } else {
        return QString();
    }
    // A table outside a report names its columns and rows all alike: the
    // clipboard carries no names, so that they read back one by one.
    for (int i = 0; i < scratch->ColumnCount(); ++i)
        scratch->Columns(i)->SetName(QString());
    for (int i = 0; i < scratch->RowCount(); ++i)
        scratch->Rows(i)->SetName(QString());
    TvdXMLItem root;
    TvdxXMLSerializer serializer;
    serializer.SetOwner(table->Report());
    serializer.WriteRootComponent(scratch.get(), true, &root);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer's life ends with this block, before the buffer's bytes are read back as
        // UTF-8.
        TvdXMLWriter writer(buffer);
        writer.SetAutoIndent(false);
        writer.WriteRootItem(&root);
    }
    return vdxTableClipboardHeader() + QString::fromUtf8(buffer.data());
}

bool vdxTableClipboardHasTable(const QString &text) { return text.startsWith(vdxTableClipboardHeader()); }

bool vdxPasteTableClipboardText(TvdxTableRowColumnBase *target, const QString &text)
{
    using namespace vdxTableObjectClipboard_cpp;
    TvdxTableObject *table = target ? target->ParentTable() : nullptr;
    if (!table || !vdxTableClipboardHasTable(text))
        return false;
    const bool toRow = qobject_cast<TvdxCustomTableRow *>(target) != nullptr;
    const int index = toRow ? rowIndexIn(table, target) : columnIndexIn(table, target);
    // A target that is not a row was looked up as a column. This test refuses one that is neither,
    // or that its table does not list, before any text is parsed.
    if (index < 0 || (!toRow && !qobject_cast<TvdxTableColumn *>(target)))
        return false;

    // The header is not XML: the reader gets what follows it.
    QBuffer in;
    in.setData(text.mid(vdxTableClipboardHeader().size()).toUtf8());
    in.open(QIODevice::ReadOnly);
    TvdXMLItem root;
    // An Exception from the reader becomes a plain false. The target's table is still untouched
    // here, as it is when loading the scratch table fails further down.
    try {
        TvdXMLReader reader(in);
        reader.ReadRootItem(&root, true);
    } catch (const Exception &) {
        return false;
    }
    if (!isTableItem(root))
        return false;
    auto scratch = std::make_unique<TvdxTableObject>();
    try {
        TvdxXMLSerializer serializer;
        serializer.SetOwner(scratch.get());
        serializer.ReadRootComponent(scratch.get(), &root);
    } catch (const Exception &) {
        return false;
    }
    scratch->UpdateBounds();
    // The copies take new names in this report, not the source's.
    for (int y = 0; y < scratch->RowCount(); ++y)
        for (int x = 0; x < scratch->ColumnCount(); ++x)
            if (TvdxTableCell *cell = scratch->Cells(x, y))
                cell->SetName(QString());

    if (toRow) {
        // The new row takes the target's index and the target moves down: with index 2 the new row
        // is row 2 and the target becomes row 3.
        TvdxCustomTableRow *row = table->CreateNewRow(index);
        table->UpdateBounds();
        // The smaller count wins: 5 copied cells fill 3 columns, and 2 copied cells fill the first
        // 2 of 3. A scratch table without rows gives 0, so its row 0 is never asked for.
        const int n = std::min(table->ColumnCount(), scratch->RowCount() > 0 ? scratch->ColumnCount() : 0);
        for (int x = 0; x < n; ++x)
            if (TvdxTableCell *from = scratch->Cells(x, 0))
                row->Cells(x)->AssignAll(from);
        if (table->Report())
            row->CreateUniqueNames();
    } else {
        TvdxTableColumn *column = table->CreateNewColumn(index);
        table->UpdateBounds();
        // A copied row pasted onto a column passes the checks too. Its scratch table has one row,
        // so at most the first cell of the new column is filled.
        const int n = std::min(table->RowCount(), scratch->ColumnCount() > 0 ? scratch->RowCount() : 0);
        for (int y = 0; y < n; ++y)
            if (TvdxTableCell *from = scratch->Cells(0, y))
                table->Cells(index, y)->AssignAll(from);
        if (table->Report())
            column->CreateUniqueNames();
    }
    table->UpdateBounds();
    return true;
}

void TvdxRowColumnCopyPasteEditor::CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &, QIODevice *,
                                               TvdxCopyPasteType)
{
    // Any component other than a row or column casts to null and yields an empty text, which
    // leaves the clipboard as it was.
    const QString text = vdxTableClipboardText(qobject_cast<TvdxTableRowColumnBase *>(copyFrom));
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TvdxRowColumnCopyPasteEditor::PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                                QIODevice *, TvdxCopyPasteType)
{
    if (vdxPasteTableClipboardText(qobject_cast<TvdxTableRowColumnBase *>(pasteTo),
                                   QGuiApplication::clipboard()->text())) {
        eventParams.Refresh = true;
        eventParams.Modified = true;
    }
}

bool TvdxRowColumnCopyPasteEditor::IsPasteAvailable(TvdxComponent *, TvdxInteractiveEventsParams &,
                                                    TvdxCopyPasteType)
{
    // Looks at the header only. The XML behind it is parsed by the paste itself, which may still
    // refuse it.
    return vdxTableClipboardHasTable(QGuiApplication::clipboard()->text());
}

namespace {
void registerTableClipboard()
{
    const TvdxComponentEditorVisibility designer = vdxEditorVisibility(evDesigner);
    vdxInPlaceEditorRegistry().Register(&TvdxTableRow::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxRowColumnCopyPasteEditor>()}, {designer});
    vdxInPlaceEditorRegistry().Register(&TvdxTableColumn::staticMetaObject,
                                        {vdxInPlaceEditorClass<TvdxRowColumnCopyPasteEditor>()}, {designer});
}
} // namespace

// Qt runs the function when the module is loaded, so no other code has to call it.
Q_CONSTRUCTOR_FUNCTION(registerTableClipboard)
