/*
 * Exposes tables, rows, columns, cells, the builder and its cell records to report scripts. The
 * constructor declares the script-side classes and ties their members to three static handlers,
 * one each for calls, reads and writes. A handler first compares the class a member was declared
 * on, then its upper-case name, so a declaration and its branch have to be changed together.
 * Arguments are fetched by position and objects travel inside Variants. A call or read that
 * matches no branch yields 0, and a write that matches none does nothing.
 */
#include "objects/table/vdxTableObjectRTTI.h"

#include "objects/table/vdxCellData.h"
#include "objects/table/vdxTableBuilder.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClassRTTI.h"
#include "script/ov_iclasses.h"
#include "script/ov_iclassesrtti.h"
#include "script/ov_irtti.h"

namespace vdxTableObjectRTTI_cpp {

QString S(const char *text) { return QString::fromLatin1(text); }
// The comparison is case-sensitive, so the literal passed in must be written in upper case or its
// branch is not reached.
bool is(const QString &name, const char *upper) { return name == QLatin1String(upper); }
// Compares meta-object addresses and does not walk up the inheritance chain. A member declared on
// the row and column base is therefore handled in the base's branch, not in the one for rows.
bool isClass(const QMetaObject *cls, const QMetaObject &want) { return cls == &want; }
int PI(TovMethodHelper *c, int i) { return c->GetVParam(i).toInt(); }
// The object may be of another class than the method wants; callers narrow it with qobject_cast,
// which turns a mismatch into null.
QObject *PO(TovMethodHelper *c, int i) { return ovValueToObject(c->GetVParam(i)); }
// A null pointer becomes the number 0, the same value the handlers give when there is no result.
Variant objectValue(QObject *obj) { return obj ? Variant::fromObject(obj) : Variant(0); }

// Reads an optional band argument. An omitted or null one counts as 0, and a number outside tbData
// to tbLocalAggregateFooter falls back to tbData, so the cast cannot produce a value beyond that
// range.
TvdxTableBandType bandArg(TovMethodHelper *c, int i)
{
    const Variant v = c->GetVParam(i);
    const int n = v.isEmptyOrNull() ? 0 : v.toInt();
    return n >= tbData && n <= tbLocalAggregateFooter ? TvdxTableBandType(n) : tbData;
}

} // namespace vdxTableObjectRTTI_cpp

using namespace vdxTableObjectRTTI_cpp;

TvdxTableBindings::TvdxTableBindings(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = Script;
    // The handlers cast script integers directly to the C++ enumerations, so the names here must
    // keep the same order as the C++ members.
    s->AddEnum(S("TvdxTablePagination"), S("tpAcrossThenDown, tpDownThenAcross, tpDownThenAcrossWrapped"));
    s->AddEnum(S("TvdxTableBandType"), S("tbData, tbHeader, tbFooter, tbAggregateFooter, tbLocalAggregateFooter"));
    const TovCallMethodNewEvent call = &TvdxTableBindings::CallMethod;
    const TovGetValueEvent get = &TvdxTableBindings::GetProp;
    const TovSetValueEvent set = &TvdxTableBindings::SetProp;
    const QString I = S("Integer");

    // The second argument names the script-side parent class. Members are added only when AddClass
    // returns a class, here and in the blocks below.
    if (TovClassVariable *c = s->AddClass(&TvdxTableCell::staticMetaObject, S("TvdxCustomMemoView"))) {
        c->AddMethod(S("function ParentTable: TvdxTableObject"), call);
        c->AddMethod(S("function ParentRow: TvdxTableRow"), call);
    }
    if (TovClassVariable *c = s->AddClass(&TvdxCellData::staticMetaObject, S("TObject"))) {
        c->AddProperty(S("ColSpan"), I, get, set);
        c->AddProperty(S("RowSpan"), I, get, set);
        c->AddProperty(S("Value"), S("Variant"), get, set);
        c->AddProperty(S("Text"), S("String"), get, set);
    }
    if (TovClassVariable *c = s->AddClass(&TvdxCustomTableBuilder::staticMetaObject, S("TPersistent"))) {
        // The default values are part of the declared signature, yet the handler also copes with
        // an empty argument itself: bandArg covers the band, and an explicit test covers the index
        // of PrintRows and PrintColumns.
        c->AddMethod(S("procedure PrintRow(Index: Integer; TableBandType: TvdxTableBandType = tbData)"), call);
        c->AddMethod(S("procedure PrintRows(Index: Integer = 0)"), call);
        c->AddMethod(S("procedure PrintColumn(Index: Integer; TableBandType: TvdxTableBandType = tbData)"), call);
        c->AddMethod(S("procedure PrintColumns(Index: Integer = 0)"), call);
        c->AddMethod(S("procedure PageBreak"), call);
        c->AddMethod(S("function ColumnCount: Integer"), call);
        c->AddMethod(S("function RowCount: Integer"), call);
        // Indexed properties are served by CallMethod rather than GetProp. A read arrives under
        // the property name with .GET appended, here CELLDATA.GET, with the two indices as
        // parameters 0 and 1.
        c->AddIndexProperty(S("CellData"), S("Integer,Integer"), S("TvdxCellData"), call, false);
        c->AddProperty(S("PaginationOrder"), S("TvdxTablePagination"), get, set);
        // The printing indices are declared without a setter, and SetProp has no branch for them.
        c->AddProperty(S("PrintingRowIndex"), I, get);
        c->AddProperty(S("PrintingColumnIndex"), I, get);
    }
    // Declared ahead of the column and row classes, which name it as their parent and take
    // ParentTable and Index from it.
    if (TovClassVariable *c = s->AddClass(&TvdxTableRowColumnBase::staticMetaObject, S("TvdxComponent"))) {
        c->AddMethod(S("function ParentTable: TvdxTableObject"), call);
        c->AddProperty(S("Index"), I, get);
    }
    s->AddClass(&TvdxTableColumn::staticMetaObject, S("TvdxTableRowColumnBase"));
    // Scripts know rows as TvdxTableRow, while the handlers work through TvdxCustomTableRow.
    if (TovClassVariable *c = s->AddClass(&TvdxTableRow::staticMetaObject, S("TvdxTableRowColumnBase"))) {
        c->AddProperty(S("CellCount"), I, get);
        c->AddIndexProperty(S("Cells"), I, S("TvdxTableCell"), call, false);
    }
    if (TovClassVariable *c = s->AddClass(&TvdxTableObject::staticMetaObject, S("TvdxStretcheable"))) {
        c->AddMethod(S("function CreateNewColumn(Index: Integer): TvdxTableColumn"), call);
        c->AddMethod(S("function CreateNewRow(Index: Integer): TvdxTableRow"), call);
        c->AddMethod(S("procedure AddColumn(Value: TvdxTableColumn)"), call);
        c->AddMethod(S("procedure InsertColumn(Index: Integer; Value: TvdxTableColumn)"), call);
        c->AddMethod(S("procedure MoveColumn(Index, NewIndex: Integer)"), call);
        c->AddMethod(S("procedure DeleteColumn(Index: Integer)"), call);
        c->AddMethod(S("procedure AddRow(Value: TvdxTableRow)"), call);
        c->AddMethod(S("procedure InsertRow(Index: Integer; Value: TvdxTableRow)"), call);
        c->AddMethod(S("procedure SwapRows(Row1, Row2: Integer)"), call);
        c->AddMethod(S("procedure DeleteRow(Index: Integer)"), call);
        c->AddMethod(S("procedure UpdateBounds;"), call);
        c->AddMethod(S("procedure JoinSelection(TopX: Integer; TopY: Integer; BottomX: Integer; BottomY: Integer)"),
                     call);
        c->AddMethod(S("procedure SplitCell(aCell: TvdxTableCell)"), call);
        // On the table, Cells is a plain function with two arguments and arrives as CELLS. On a
        // row it is an indexed property and arrives as CELLS.GET.
        c->AddMethod(S("function Cells(X, Y: Integer): TvdxTableCell"), call);
        c->AddIndexProperty(S("Columns"), I, S("TvdxTableColumn"), call, false);
        c->AddIndexProperty(S("Rows"), I, S("TvdxTableRow"), call, false);
        c->AddProperty(S("TableHeight"), S("Extended"), get, set);
        c->AddProperty(S("TableWidth"), S("Extended"), get, set);
        // Declared read-only: a script gets the builder from the table but cannot assign one.
        c->AddProperty(S("TableBuilder"), S("TvdxCustomTableBuilder"), get);
    }
}

// Members are told apart by the class they were registered on.
Variant TvdxTableBindings::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                               TovMethodHelper *c)
{
    // Procedures leave this 0 untouched, so a script call gets a defined value whether or not the
    // member returns something.
    Variant result(0);
    if (isClass(classType, TvdxCustomTableBuilder::staticMetaObject)) {
        auto *b = ovNeed<TvdxCustomTableBuilder>(instance);
        // The row and column variants mirror each other. PrintRow and PrintColumn need an index,
        // whereas the plural forms test for an empty argument first and pass 0 in its place.
        if (is(name, "PRINTROW"))
            b->PrintRow(PI(c, 0), bandArg(c, 1));
        else if (is(name, "PRINTROWS"))
            b->PrintRows(c->GetVParam(0).isEmptyOrNull() ? 0 : PI(c, 0));
        else if (is(name, "PRINTCOLUMN"))
            b->PrintColumn(PI(c, 0), bandArg(c, 1));
        else if (is(name, "PRINTCOLUMNS"))
            b->PrintColumns(c->GetVParam(0).isEmptyOrNull() ? 0 : PI(c, 0));
        else if (is(name, "PAGEBREAK"))
            b->PageBreak();
        else if (is(name, "COLUMNCOUNT"))
            result = Variant(b->ColumnCount());
        else if (is(name, "ROWCOUNT"))
            result = Variant(b->RowCount());
        else if (is(name, "CELLDATA.GET"))
            result = objectValue(b->GetCellData(PI(c, 0), PI(c, 1)));
    } else if (isClass(classType, TvdxTableCell::staticMetaObject)) {
        auto *cell = ovNeed<TvdxTableCell>(instance);
        if (is(name, "PARENTTABLE"))
            result = objectValue(cell->ParentTable());
        else if (is(name, "PARENTROW"))
            result = objectValue(cell->ParentRow());
    } else if (isClass(classType, TvdxTableRowColumnBase::staticMetaObject)) {
        // Serves both rows and columns, since ParentTable is declared once on their common base.
        if (is(name, "PARENTTABLE"))
            result = objectValue(ovNeed<TvdxTableRowColumnBase>(instance)->ParentTable());
    } else if (isClass(classType, TvdxTableRow::staticMetaObject)) {
        if (is(name, "CELLS.GET"))
            result = objectValue(ovNeed<TvdxCustomTableRow>(instance)->GetCell(PI(c, 0)));
    } else if (isClass(classType, TvdxTableObject::staticMetaObject)) {
        auto *t = ovNeed<TvdxTableObject>(instance);
        // Creation hands back an object the table already owns. An index outside the range makes
        // Cells, Columns and Rows return null, which the script receives as 0. For the Add and
        // Insert calls, an argument of the wrong class is cast to null, and the table ignores it.
        if (is(name, "CREATENEWCOLUMN"))
            result = objectValue(t->CreateNewColumn(PI(c, 0)));
        else if (is(name, "CREATENEWROW"))
            result = objectValue(t->CreateNewRow(PI(c, 0)));
        else if (is(name, "ADDCOLUMN"))
            t->AddColumn(qobject_cast<TvdxTableColumn *>(PO(c, 0)));
        else if (is(name, "INSERTCOLUMN"))
            t->InsertColumn(PI(c, 0), qobject_cast<TvdxTableColumn *>(PO(c, 1)));
        else if (is(name, "MOVECOLUMN"))
            t->MoveColumn(PI(c, 0), PI(c, 1));
        else if (is(name, "DELETECOLUMN"))
            t->DeleteColumn(PI(c, 0));
        else if (is(name, "ADDROW"))
            t->AddRow(qobject_cast<TvdxCustomTableRow *>(PO(c, 0)));
        else if (is(name, "INSERTROW"))
            t->InsertRow(PI(c, 0), qobject_cast<TvdxCustomTableRow *>(PO(c, 1)));
        else if (is(name, "SWAPROWS"))
            t->SwapRows(PI(c, 0), PI(c, 1));
        else if (is(name, "DELETEROW"))
            t->DeleteRow(PI(c, 0));
        else if (is(name, "UPDATEBOUNDS"))
            t->UpdateBounds();
        else if (is(name, "JOINSELECTION"))
            t->JoinSelection(PI(c, 0), PI(c, 1), PI(c, 2), PI(c, 3));
        else if (is(name, "SPLITCELL"))
            t->SplitCell(qobject_cast<TvdxTableCell *>(PO(c, 0)));
        else if (is(name, "CELLS"))
            result = objectValue(t->Cells(PI(c, 0), PI(c, 1)));
        else if (is(name, "COLUMNS.GET"))
            result = objectValue(t->Columns(PI(c, 0)));
        else if (is(name, "ROWS.GET"))
            result = objectValue(t->Rows(PI(c, 0)));
    }
    return result;
}

// Answers reads of plain properties; indexed ones go through CallMethod. The branches return
// directly, and only an unmatched class or name reaches the 0 at the end.
Variant TvdxTableBindings::GetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    if (isClass(classType, TvdxTableRowColumnBase::staticMetaObject)) {
        if (is(name, "INDEX"))
            return Variant(ovNeed<TvdxTableRowColumnBase>(instance)->Index());
    } else if (isClass(classType, TvdxTableRow::staticMetaObject)) {
        if (is(name, "CELLCOUNT"))
            return Variant(ovNeed<TvdxCustomTableRow>(instance)->CellCount());
    } else if (isClass(classType, TvdxTableObject::staticMetaObject)) {
        auto *t = ovNeed<TvdxTableObject>(instance);
        if (is(name, "TABLEHEIGHT"))
            return Variant(t->TableHeight());
        if (is(name, "TABLEWIDTH"))
            return Variant(t->TableWidth());
        // This read can have a side effect: the table makes its builder on first use, and it
        // raises when asked outside the manual-build event.
        if (is(name, "TABLEBUILDER"))
            return objectValue(t->TableBuilder());
    } else if (isClass(classType, TvdxCustomTableBuilder::staticMetaObject)) {
        auto *b = ovNeed<TvdxCustomTableBuilder>(instance);
        // The enumeration goes out as its number, the form in which SetProp takes it back.
        if (is(name, "PAGINATIONORDER"))
            return Variant(int(b->PaginationOrder()));
        if (is(name, "PRINTINGROWINDEX"))
            return Variant(b->PrintingRowIndex());
        if (is(name, "PRINTINGCOLUMNINDEX"))
            return Variant(b->PrintingColumnIndex());
    } else if (isClass(classType, TvdxCellData::staticMetaObject)) {
        auto *d = ovNeed<TvdxCellData>(instance);
        if (is(name, "COLSPAN"))
            return Variant(d->ColSpan());
        if (is(name, "ROWSPAN"))
            return Variant(d->RowSpan());
        // Value is passed on as the Variant it is, keeping its type, while Text is always
        // delivered as a string.
        if (is(name, "VALUE"))
            return d->Value();
        if (is(name, "TEXT"))
            return Variant(d->Text());
    }
    return Variant(0);
}

// Carries out writes for the properties declared with a setter. Rows, columns and table cells have
// none, so they need no branch here.
void TvdxTableBindings::SetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value)
{
    if (isClass(classType, TvdxTableObject::staticMetaObject)) {
        auto *t = ovNeed<TvdxTableObject>(instance);
        // Setting a size is more than storing a number: the table spreads the difference over its
        // rows or columns and then lays itself out again.
        if (is(name, "TABLEHEIGHT"))
            t->SetTableHeight(value.toDouble());
        else if (is(name, "TABLEWIDTH"))
            t->SetTableWidth(value.toDouble());
    } else if (isClass(classType, TvdxCustomTableBuilder::staticMetaObject)) {
        if (is(name, "PAGINATIONORDER")) {
            const int n = value.toInt();
            // A number outside the enumeration is dropped and the current order stays, unlike
            // bandArg, which replaces such a number with a default.
            if (n >= tpAcrossThenDown && n <= tpDownThenAcrossWrapped)
                ovNeed<TvdxCustomTableBuilder>(instance)->SetPaginationOrder(TvdxTablePagination(n));
        }
    } else if (isClass(classType, TvdxCellData::staticMetaObject)) {
        // Spans are converted to integers and Text to a string, but Value keeps whatever type the
        // script assigned.
        auto *d = ovNeed<TvdxCellData>(instance);
        if (is(name, "COLSPAN"))
            d->SetColSpan(value.toInt());
        else if (is(name, "ROWSPAN"))
            d->SetRowSpan(value.toInt());
        else if (is(name, "VALUE"))
            d->SetValue(value);
        else if (is(name, "TEXT"))
            d->SetText(VarToStr(value));
    }
}

namespace {
void registerTableBindings() { ovRegisterRTTIModule<TvdxTableBindings>(); }
} // namespace

// Runs during static initialisation and registers only the module's type. Declaring the classes is
// left to the constructor, which needs a script to fill.
Q_CONSTRUCTOR_FUNCTION(registerTableBindings)
