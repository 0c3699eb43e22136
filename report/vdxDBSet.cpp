/*
 * Feeds a report with the rows of an SQL query, reached directly or through a data source.
 * Initialize puts handlers on the query for the run and keeps the host's, the first row or value
 * asked for opens the query, and Finalize returns to the kept row, closes or idles the query and
 * gives the handlers back. Row moves go through one wrapper that remembers the first failure of a
 * run, so that a broken read is not mistaken for the end of the rows. Values are looked up by
 * alias in a map that is rebuilt whenever the query rebuilds its fields.
 */
#include "report/vdxDBSet.h"

#include "core/vdResources.h"
#include "core/vdStringStream.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "report/vdxClass_report.h"
#include "report/vdxSqliteCheckedTables.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {
QString dbsetRes(const char *key) { return GetResources()->Get(QString::fromLatin1(key)); }

// User name Orders and field Total give Orders."Total", the form a field has in an expression.
QString fieldRef(const QString &userName, const QString &field)
{
    return userName + QLatin1String(".\"") + field + QLatin1Char('"');
}
} // namespace

TvdxDBDataset::TvdxDBDataset(TvdComponent *owner) : TvdxCustomDBDataSet(owner) {}

// Runs one read of the query and returns what it returns. Once a read has failed during a run,
// each later one throws the same message without touching the query, until restoreHandlers or
// Initialize clears it.
template <typename F>
auto TvdxDBDataset::reading(F &&step) -> decltype(step())
{
    if (!m_failure.isEmpty())
        throw EvdxDatabaseError(m_failure);
    try {
        return step();
    } catch (const Exception &e) {
        // Outside a run nothing is remembered, so the next read tries the query again.
        if (m_hooked)
            m_failure = e.message();
        throw;
    }
}

TvdxDBDataset::~TvdxDBDataset() { restoreHandlers(); }

// A query set here displaces the data source. Setting null leaves the source alone, and m_ds is
// then resolved from it.
void TvdxDBDataset::SetDataSet(TvdxSqlDataSet *value)
{
    m_dataSet = value;
    if (value)
        m_dataSource = nullptr;
    m_ds = GetDataSet();
}

void TvdxDBDataset::SetDataSource(TvdxSqlDataSource *value)
{
    m_dataSource = value;
    if (value)
        m_dataSet = nullptr;
    m_ds = GetDataSet();
}

TvdxSqlDataSet *TvdxDBDataset::GetDataSet() const
{
    if (m_dataSet)
        return m_dataSet;
    if (m_dataSource)
        return m_dataSource->DataSet();
    return nullptr;
}

// Gives the query back as Initialize found it. The handlers put on it capture this object, so the
// destructor calls this too; m_hooked makes a repeated call do nothing.
void TvdxDBDataset::restoreHandlers()
{
    if (!m_hooked)
        return;
    if (m_ds) {
        m_ds->AfterOpen = m_saveOpen;
        m_ds->BeforeClose = m_saveClose;
        m_ds->AfterRefresh = m_saveRefresh;
        m_ds->OnFieldsChange = m_saveFieldsChange;
        m_ds->StopWaiting = m_saveStopWaiting;
        // Another data set of the run on the same query saved a record made for the run.
        m_ds->SetCheckedTables(m_saveChecked == m_runChecked && m_runMadeRecord ? nullptr : m_saveChecked);
    }
    m_saveOpen = m_saveClose = m_saveRefresh = m_saveFieldsChange = nullptr;
    m_saveStopWaiting = nullptr;
    m_saveChecked.reset();
    m_runChecked.reset();
    m_runMadeRecord = false;
    m_hooked = false;
    m_failure.clear();
}

// Also clears m_initialized, so the next row or value asked for goes through Open again.
void TvdxDBDataset::releaseBookmark()
{
    if (m_ds)
        m_ds->FreeBookmark(m_bookmark);
    m_bookmark.clear();
    m_initialized = false;
}

// Prepares a run without opening the query: it swaps the handlers, picks the shared record of
// checked tables and resets the flags. The rows are read by the first call that needs them.
void TvdxDBDataset::Initialize()
{
    m_ds = GetDataSet();
    if (!m_ds)
        throw Exception(dbsetRes("dbNotConn").replace(QLatin1String("%s"), Name()));
    // A second Initialize must not keep our own handlers as the host's.
    restoreHandlers();
    m_saveOpen = m_ds->AfterOpen;
    m_saveClose = m_ds->BeforeClose;
    m_saveRefresh = m_ds->AfterRefresh;
    m_saveFieldsChange = m_ds->OnFieldsChange;
    m_saveStopWaiting = m_ds->StopWaiting;
    m_saveChecked = m_ds->CheckedTables();
    m_hooked = true;
    m_failure.clear();
    // The field map is renewed first, so a host handler that asks this data set for a value finds
    // the new fields.
    m_ds->AfterOpen = [this](TvdxSqlDataSet *sender) {
        updateFields();
        if (m_saveOpen)
            m_saveOpen(sender);
    };
    // The host's handler runs while the bookmark is still held; it has to be freed before the
    // query closes.
    m_ds->BeforeClose = [this](TvdxSqlDataSet *sender) {
        if (m_saveClose)
            m_saveClose(sender);
        releaseBookmark();
    };
    m_ds->AfterRefresh = [this](TvdxSqlDataSet *sender) {
        if (m_needFieldsUpdate)
            updateFields();
        if (m_saveRefresh)
            m_saveRefresh(sender);
    };
    // Only notes the change; the map is rebuilt by the next refresh or open, or earlier by
    // syncFields when the query's generation has moved on.
    m_ds->OnFieldsChange = [this](TvdxSqlDataSet *sender) {
        m_needFieldsUpdate = true;
        if (m_saveFieldsChange)
            m_saveFieldsChange(sender);
    };
    // A locked file is waited for while the report runs: its Stop (the
    // progress window's Cancel) ends the wait as it ends the run.
    m_ds->StopWaiting = [this] {
        if (TvdxReport *report = ReportRef(); report && report->QueryStop(true))
            return true;
        return m_saveStopWaiting && m_saveStopWaiting();
    };
    // The run's data sets share what their checks found sound: a table two
    // of them read, or one reads again, is checked once. The first in the
    // report's list gives the record: its query's own, which knows what
    // earlier runs found (the file unchanged), or one for the run; those
    // before this one were all set up for this run already.
    if (TvdxReport *report = ReportRef(); report && report->DataSets()) {
        const TvdxReportDataSets &sets = *report->DataSets();
        for (int i = 0; i < sets.Count(); ++i) {
            // Data sets of another kind give null here and are passed over.
            auto *other = qobject_cast<TvdxDBDataset *>(sets.GetItem(i)->DataSet());
            if (other == this)
                break;
            if (other && other->m_hooked && other->m_runChecked) {
                m_runChecked = other->m_runChecked;
                m_runMadeRecord = other->m_runMadeRecord;
                break;
            }
        }
    }
    if (!m_runChecked)
        m_runChecked = m_saveChecked;
    if (!m_runChecked) {
        m_runChecked = std::make_shared<TvdxSqliteCheckedTables>();
        // Tells restoreHandlers to drop the record. With A and B on one query, A saves null and B
        // saves A's new record; without this mark B would put that record back after the run.
        m_runMadeRecord = true;
    }
    m_ds->SetCheckedTables(m_runChecked);
    m_eofFlag = false;
    m_initialized = false;
}

void TvdxDBDataset::Finalize()
{
    if (!m_ds)
        return;
    // A bookmark is held only when the range starts or ends at the current row; the host gets its
    // query back on that row.
    if (!m_bookmark.isEmpty()) {
        try {
            m_ds->GotoBookmark(m_bookmark);
        } catch (const Exception &) {
            // A query that cannot be read again stays where it is.
        }
        m_ds->FreeBookmark(m_bookmark);
        m_bookmark.clear();
    }
    if (CloseDataSource())
        Close();
    else
        // Open between runs, but holding no lock on the file while idle.
        m_ds->EndRead();
    restoreHandlers();
    m_initialized = false;
}

// Maps each lower-case alias to its original spelling and its field. An alias the query has no
// field for is kept with null, so that a listed name without a field can be told from an unknown
// name.
void TvdxDBDataset::updateFields()
{
    m_fieldMap.clear();
    // The recent lookups hold pointers to the old fields and must go together with the map.
    m_recentFields = {};
    QStringList list;
    GetFieldList(list);
    for (const QString &alias : std::as_const(list)) {
        const QString key = alias.toLower();
        // Of aliases that differ only in case, the first one listed wins.
        if (m_fieldMap.contains(key))
            continue;
        TvdxSqlField *f = m_ds ? m_ds->FindField(ConvertAlias(alias)) : nullptr;
        m_fieldMap.insert(key, {alias, f});
    }
    m_needFieldsUpdate = false;
    m_fieldsGeneration = m_ds ? m_ds->FieldsGeneration() : -1;
}

void TvdxDBDataset::Open()
{
    if (m_initialized)
        return;
    // Set before reading, because a host handler called while the query opens may ask for a value,
    // which would otherwise enter Open again.
    m_initialized = true;
    if (!m_ds)
        m_ds = GetDataSet();
    if (!m_ds)
        throw Exception(dbsetRes("dbNotConn").replace(QLatin1String("%s"), Name()));
    try {
        reading([this] { readAnew(); });
    } catch (...) {
        // Opening again on the next request gives the same message, not silence.
        m_initialized = false;
        throw;
    }
    // Closing a query read again let go of the run's state.
    m_initialized = true;
    updateFields();
    // The row the query stands on after reading becomes the range's fixed end: First starts from
    // it, Next compares with it and Finalize returns to it.
    if (RangeBegin() == rbCurrent || RangeEnd() == reCurrent)
        m_bookmark = m_ds->GetBookmark();
    else
        m_bookmark.clear();
    TvdxCustomDBDataSet::Open();
}

// Makes sure the run sees present data: a closed query is opened, an open one is refreshed in
// place or closed and opened again, depending on the range.
void TvdxDBDataset::readAnew()
{
    if (!m_ds->Active()) {
        m_ds->Open();
        return;
    }
    // A query left open by an earlier run (CloseDataSource off) holds that
    // run's rows: this run reads the database as it stands now, or fails
    // with the reason, never printing rows that may be gone.
    if (RangeBegin() == rbCurrent || RangeEnd() == reCurrent) {
        // The range starts or ends at the host's current row: kept in place.
        m_ds->Refresh();
        return;
    }
    // This runs the before-close handler, which frees the bookmark and clears m_initialized; Open
    // sets the flag again afterwards.
    m_ds->Close();
    m_ds->Open();
}

void TvdxDBDataset::Close()
{
    TvdxCustomDBDataSet::Close();
    releaseBookmark();
    if (m_ds) {
        // Our own before-close handling already ran: keep the host's only.
        auto hook = m_ds->BeforeClose;
        // The swap lasts for this one call, so a query opened again in the same run still has our
        // handler.
        if (m_hooked)
            m_ds->BeforeClose = m_saveClose;
        m_ds->Close();
        if (m_hooked)
            m_ds->BeforeClose = hook;
    }
}

void TvdxDBDataset::First()
{
    if (!m_initialized)
        Open();
    // A range from the current row starts at the bookmark, any other at the query's first row.
    reading([this] {
        if (RangeBegin() == rbCurrent && !m_bookmark.isEmpty())
            m_ds->GotoBookmark(m_bookmark);
        else
            m_ds->First();
    });
    m_eofFlag = false;
    TvdxCustomDBDataSet::First();
}

// Moves on unless the range ends here. The end is checked before moving, since the row being left
// may be the last one of the range.
void TvdxDBDataset::Next()
{
    if (!m_initialized)
        Open();
    m_eofFlag = false;
    // Leaving the bookmarked row ends the range, even if the query has more rows.
    if (RangeEnd() == reCurrent && TvdxSqlDataSet::CompareBookmarks(m_ds->GetBookmark(), m_bookmark))
        m_eofFlag = true;
    // Keeps the query from reading a row the range does not use. With RangeEndCount 3 it stays put
    // once RecNo is 2, as 2 + 1 >= 3; a range that both starts and ends at the current row is a
    // single row and never moves.
    const bool stop = (RangeEnd() == reCount && RecNo() + 1 >= RangeEndCount()) ||
                      (RangeEnd() == reCurrent && RangeBegin() == rbCurrent);
    const bool flag = m_eofFlag;
    if (!stop)
        reading([this] { m_ds->Next(); });
    TvdxCustomDBDataSet::Next();
    // The base step clears the flag; the kept bookmark's end stays.
    m_eofFlag = m_eofFlag || flag;
}

void TvdxDBDataset::Prior()
{
    if (!m_initialized)
        Open();
    reading([this] { m_ds->Prior(); });
    TvdxCustomDBDataSet::Prior();
}

bool TvdxDBDataset::Eof()
{
    if (!m_initialized)
        Open();
    // A read that broke off left the query closed: that is no end of the rows.
    reading([] {});
    return TvdxCustomDBDataSet::Eof() || m_ds->Eof() || m_eofFlag;
}

// The query's own count; the range limits are not applied to it.
int TvdxDBDataset::RecordCount()
{
    if (!m_initialized)
        Open();
    return reading([this] { return m_ds->RecordCount(); });
}

bool TvdxDBDataset::IsHasMaster()
{
    TvdxSqlDataSet *ds = GetDataSet();
    return ds && ds->MasterSource();
}

// Lists the names a report may use. With aliases set, only their lines count: "CustNo=Number"
// lists Number, "Total" lists itself and "-Notes=Notes" is left out. Without aliases the query's
// fields and then its aggregates are listed.
void TvdxDBDataset::GetFieldList(QStringList &list)
{
    list.clear();
    if (!FieldAliases().isEmpty()) {
        for (const QString &line : FieldAliases()) {
            const int eq = line.indexOf(QLatin1Char('='));
            const QString field = eq < 0 ? line : line.left(eq);
            if (field.startsWith(QLatin1Char('-')))
                continue;
            list.append(eq < 0 ? line : line.mid(eq + 1));
        }
        return;
    }
    TvdxSqlDataSet *ds = GetDataSet();
    if (!ds)
        return;
    try {
        if (ds->FieldDefs().isEmpty())
            ds->UpdateFieldDefs();
        list = ds->FieldNames() + ds->AggregateFieldNames();
    } catch (const Exception &) {
        // A query that cannot describe itself gives an empty list, not an error.
        list.clear();
    }
}

int TvdxDBDataset::FieldsCount()
{
    QStringList list;
    GetFieldList(list);
    return int(list.size());
}

// Compares the generation stored by updateFields with the query's present one, so that no lookup
// uses a field pointer from before a rebuild.
void TvdxDBDataset::syncFields()
{
    // The query rebuilt its fields behind our back (reopened without our handlers).
    if (m_ds && m_fieldsGeneration != m_ds->FieldsGeneration())
        updateFields();
}

// Finds a field first by the exact spelling among recent lookups, then by lower case in the map.
// Null with listed true means the alias is known but the query has no such field; null with listed
// false means the name is unknown.
TvdxSqlField *TvdxDBDataset::mappedField(const QString &alias, bool *listed)
{
    syncFields();
    const auto *found = m_recentFields.find(alias);
    if (!found) {
        const auto it = m_fieldMap.constFind(alias.toLower());
        const bool inMap = it != m_fieldMap.constEnd();
        // Misses are remembered too, so an unknown name asked for on every row searches the map
        // once while it stays among the recent ones.
        found = &m_recentFields.add(alias, {inMap, inMap ? it->second : nullptr});
    }
    *listed = found->first;
    return found->second;
}

// Converts a field's value to the variant type that scripts and expressions work with. Decimal,
// large integer and timestamp fields are tested for null first, so that a null does not turn into
// zero or a date.
Variant TvdxDBDataset::GetValue(const QString &index)
{
    if (!m_initialized)
        Open();
    bool listed = false;
    TvdxSqlField *f = mappedField(index, &listed);
    if (!f) {
        // A listed alias is reported by the field name it stands for, an unknown one as it was
        // asked for.
        fieldError(listed ? ConvertAlias(index) : index);
        return Variant::null();
    }
    using T = TvdxSqlFieldType;
    switch (f->DataType()) {
    case T::BCD:
    case T::FMTBcd:
        if (f->IsNull())
            return Variant::null();
        if (m_bcdToCurrency)
            return Variant::fromCurrency(f->AsCurrency());
        // AsCurrency is scaled by 10,000: a stored 123456 becomes 12.3456.
        return Variant(double(f->AsCurrency()) / 10000.0);
    case T::Largeint: return f->IsNull() ? Variant::null() : Variant::fromInt64(f->AsLargeInt());
    case T::TimeStamp: return f->IsNull() ? Variant::null() : Variant::fromDate(f->AsDateTime());
    case T::Blob:
    case T::Memo: return Variant(f->AsString());
    case T::WideMemo: return Variant::fromString(f->AsString(), varUString);
    default:
        // A string is replaced by its display text only when both options are set and the host
        // formats the field through OnGetText.
        if (m_dsOptions.testFlag(dsoStringAsDisplayText) && m_dsOptions.testFlag(dsoStringValueAsDisplayText) &&
            f->OnGetText && f->IsString())
            return Variant(f->DisplayText());
        return f->AsVariant();
    }
}

// Gives the text to print for a field. Wide strings use the host's formatting only if the option
// asks for it; other types use the field's display text.
QString TvdxDBDataset::GetDisplayText(const QString &index)
{
    if (!m_initialized)
        Open();
    // With the query closed there is no value, so the field's reference, such as Orders."Total",
    // stands in its place.
    if (!m_ds->Active())
        return fieldRef(UserName(), index);
    syncFields();
    // With no names listed, the name is looked up in the query directly, without alias or map.
    if (m_fieldMap.isEmpty())
        return m_ds->FieldByName(index)->DisplayText();
    bool listed = false;
    TvdxSqlField *f = mappedField(index, &listed);
    if (!f)
        return fieldError(listed ? ConvertAlias(index) : index);
    using T = TvdxSqlFieldType;
    if (f->DataType() == T::WideString || f->DataType() == T::FixedWideChar) {
        if (f->OnGetText && m_dsOptions.testFlag(dsoStringAsDisplayText))
            return f->DisplayText();
        return f->AsString();
    }
    return f->DisplayText();
}

// Does not open the query: the width comes from an existing field, else from the field
// definition's type and size, else it is 10.
int TvdxDBDataset::GetDisplayWidth(const QString &index)
{
    TvdxSqlDataSet *ds = GetDataSet();
    if (!ds)
        return 10;
    const QString name = ConvertAlias(index);
    if (TvdxSqlField *f = ds->FindField(name))
        return f->DisplayWidth();
    try {
        if (ds->FieldDefs().isEmpty())
            ds->UpdateFieldDefs();
    } catch (const Exception &) {
        return 10;
    }
    const TvdxSqlFieldDef *def = ds->FindFieldDef(name);
    if (!def)
        return 10;
    using T = TvdxSqlFieldType;
    switch (def->DataType) {
    case T::String:
    case T::WideString:
    case T::FixedWideChar: return def->Size;
    case T::DateTime:
    case T::TimeStamp: return 20;
    case T::Largeint: return 15;
    default: return 10;
    }
}

// Sorts a field into text, boolean, date or number without opening the query. The type starts as
// Integer, so a field that is not found, or whose definitions cannot be read, counts as numeric.
TvdxDataSet::TvdxFieldType TvdxDBDataset::GetFieldType(const QString &index)
{
    TvdxSqlDataSet *ds = GetDataSet();
    if (!ds)
        return fftNumeric;
    const QString name = ConvertAlias(index);
    TvdxSqlFieldType t = TvdxSqlFieldType::Integer;
    if (TvdxSqlField *f = ds->FindField(name)) {
        t = f->DataType();
    } else {
        try {
            if (ds->FieldDefs().isEmpty())
                ds->UpdateFieldDefs();
            if (const TvdxSqlFieldDef *def = ds->FindFieldDef(name))
                t = def->DataType;
        } catch (const Exception &) {
        }
    }
    using T = TvdxSqlFieldType;
    switch (t) {
    case T::String:
    case T::WideString:
    case T::FixedWideChar:
    case T::Memo:
    case T::WideMemo: return fftString;
    case T::Boolean: return fftBoolean;
    case T::Date:
    case T::Time:
    case T::DateTime:
    case T::TimeStamp: return fftDateTime;
    default: return fftNumeric;
    }
}

// An unknown name simply answers false here, whereas blobField reports it.
bool TvdxDBDataset::IsBlobField(const QString &fName)
{
    if (!m_initialized)
        Open();
    bool listed = false;
    TvdxSqlField *f = mappedField(fName, &listed);
    return f && f->IsBlob();
}

bool TvdxDBDataset::IsMemoBlobField(const QString &fName)
{
    if (!IsBlobField(fName))
        return false;
    bool listed = false;
    // The lookup cannot give null here, since IsBlobField has just found a field under this name.
    const TvdxSqlFieldType t = mappedField(fName, &listed)->BlobType();
    return t == TvdxSqlFieldType::String || t == TvdxSqlFieldType::Memo;
}

bool TvdxDBDataset::IsWideMemoBlobField(const QString &fName)
{
    if (!IsBlobField(fName))
        return false;
    bool listed = false;
    const TvdxSqlFieldType t = mappedField(fName, &listed)->BlobType();
    return t == TvdxSqlFieldType::WideString || t == TvdxSqlFieldType::FixedWideChar ||
           t == TvdxSqlFieldType::WideMemo;
}

// Returns the field only if it holds a blob. An unlisted name is reported as an error; a listed
// one that has no field or is no blob quietly gives null, which the callers take as nothing to
// load.
TvdxSqlField *TvdxDBDataset::blobField(const QString &fName)
{
    if (!m_initialized)
        Open();
    bool listed = false;
    TvdxSqlField *f = mappedField(fName, &listed);
    if (!listed) {
        fieldError(fName);
        return nullptr;
    }
    return f && f->IsBlob() ? f : nullptr;
}

void TvdxDBDataset::AssignBlobTo(const QString &fName, QObject *obj)
{
    auto *stream = qobject_cast<QIODevice *>(obj);
    if (!stream)
        return;
    TvdxSqlField *f = blobField(fName);
    if (!f)
        return;
    // A string stream takes a wide memo as text, not as its UTF-16 bytes.
    auto *text = qobject_cast<TvdStringStream *>(stream);
    if (text && f->BlobType() == TvdxSqlFieldType::WideMemo)
        text->WriteString(f->AsString());
    else
        f->SaveToStream(*stream);
    // Rewound so that the caller reads from the start of what was written.
    stream->seek(0);
}

// Picks the loading by blob type: wide memos go as raw bytes through the list's wide stream
// reader, wide strings as ready text, and the rest through AssignBlobToLines.
void TvdxDBDataset::AssignBlobTo(const QString &fName, TvdWideStrings &list)
{
    TvdxSqlField *f = blobField(fName);
    if (!f)
        return;
    using T = TvdxSqlFieldType;
    const T t = f->BlobType();
    if (t == T::WideMemo) {
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        f->SaveToStream(bytes);
        bytes.seek(0);
        list.LoadFromWStream(bytes);
    } else if (t == T::WideString || t == T::FixedWideChar) {
        list.SetText(f->AsString());
    } else {
        AssignBlobToLines(fName, list.Strings());
    }
}

void TvdxDBDataset::AssignBlobToLines(const QString &fName, QStringList &lines)
{
    TvdxSqlField *f = blobField(fName);
    if (!f)
        return;
    // A plain blob carries no text encoding and is read as UTF-8; the other types decode
    // themselves.
    const QString text = f->DataType() == TvdxSqlFieldType::Blob ? QString::fromUtf8(f->AsBytes()) : f->AsString();
    // The two-character break comes first in the pattern, or it would count as two breaks.
    // "a\r\nb\n" splits into a, b and an empty piece, which is removed below; empty text ends up
    // as no lines at all.
    lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line break ends the last line rather than starting an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
}

void vdxRegisterDBSetClasses()
{
    // The static is initialized by the first call only, so calling this repeatedly registers the
    // class once.
    static const bool done = [] {
        vdRegisterClass<TvdxDBDataset>();
        return true;
    }();
    Q_UNUSED(done)
}

// Registers the class during static initialization, so that it can be created by name without an
// explicit call.
static const bool s_dbSetClasses = [] {
    vdxRegisterDBSetClasses();
    return true;
}();
