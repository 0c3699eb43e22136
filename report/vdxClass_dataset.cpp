/*
 * Supplies rows to a report: a base data set that counts records and applies the range limits, a
 * user data set whose values come from handlers, and alias lookup for database fields. Each data
 * set enters a process-wide list on construction and leaves it on destruction, and the searches by
 * name walk that list under its lock. Navigation starts with First, then alternates Eof and Next;
 * the three share the record number and the end flag. TvdxDataSetRef ties a component to a data
 * set and uses free notifications to drop the pointer in time.
 */
#include "report/vdxClass_dataset.h"

#include "core/vdxRes.h"
#include "core/vdResources.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_report.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Holds the process-wide data-set list's lock for a scope.
class ListLock {
public:
    ListLock() : m_list(vdxGlobalDataSetList()) { m_list->Lock(); }
    ~ListLock() { m_list->Unlock(); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;
    TvdxGlobalDataSetList *operator->() const { return m_list; }

private:
    TvdxGlobalDataSetList *m_list;
};

bool isBlank(const QString &s)
{
    // Characters up to the space, such as tabs and line breaks, count as blank, and so does an
    // empty string. A no-break space is above that limit and does not.
    for (const QChar c : s)
        if (c > QChar(' '))
            return false;
    return true;
}

QString datasetRes(const char *key) { return GetResources()->Get(QString::fromLatin1(key)); }


} // namespace

// ---------------------------------------------------------------------------
TvdxDataSet::TvdxDataSet(TvdComponent *owner) : TvdxDialogComponent(owner)
{
    ListLock list;
    list->Add(this);
}

TvdxDataSet::~TvdxDataSet()
{
    // Out of the list before any part is torn down: no search can reach it.
    {
        ListLock list;
        list->Remove(this);
    }
    // Reports and items keep guarded data-set pointers: they hear of the end
    // while this is still a data set, not from the component base.
    AnnounceDestruction();
}

void TvdxDataSet::SetUserName(const QString &value)
{
    if (isBlank(value))
        throw EPropertyError(datasetRes("prInvProp"));
    m_userName = value;
}

void TvdxDataSet::SetName(const QString &value)
{
    TvdxDialogComponent::SetName(value);
    // The user name follows the component name only while it is empty. Named "Orders" first, the
    // set gets the user name "Orders"; renamed to "Sales" later, it keeps "Orders", so references
    // by user name still match.
    if (!value.isEmpty() && (m_userName.isEmpty() || m_userName == value))
        SetUserName(value);
}

QString TvdxDataSet::GetDisplayText(const QString &index)
{
    Q_UNUSED(index)
    return QString();
}

int TvdxDataSet::GetDisplayWidth(const QString &index)
{
    Q_UNUSED(index)
    return 10;
}

TvdxDataSet::TvdxFieldType TvdxDataSet::GetFieldType(const QString &index)
{
    Q_UNUSED(index)
    return fftNumeric;
}

Variant TvdxDataSet::GetValue(const QString &index)
{
    Q_UNUSED(index)
    return Variant::null();
}

void TvdxDataSet::Open()
{
    if (OnOpen)
        OnOpen(this);
}

void TvdxDataSet::Close()
{
    if (OnClose)
        OnClose(this);
}

void TvdxDataSet::First()
{
    m_recNo = 0;
    m_eofFlag = false;
    if (OnFirst)
        OnFirst(this);
}

void TvdxDataSet::Next()
{
    m_eofFlag = false;
    ++m_recNo;
    // With a count of 3 the records are 0, 1 and 2. The step from 2 reaches 3, is set back to 2
    // and raises the flag, so RecNo stays on the last record while Eof answers true. OnNext is not
    // called for that step.
    if (m_rangeEnd == reCount && m_recNo >= m_rangeEndCount) {
        m_recNo = m_rangeEndCount - 1;
        m_eofFlag = true;
    } else if (OnNext) {
        OnNext(this);
    }
}

void TvdxDataSet::Prior()
{
    --m_recNo;
    if (OnPrior)
        OnPrior(this);
}

bool TvdxDataSet::Eof()
{
    // The comparison with the count also covers a count of 0: right after First, 0 >= 0 ends the
    // loop before a row is read. The handler gets this result by reference and can overrule it
    // either way.
    bool result = m_rangeEnd == reCount && (m_recNo >= m_rangeEndCount || m_eofFlag);
    if (OnCheckEOF)
        OnCheckEOF(this, result);
    return result;
}

int TvdxDataSet::RecordCount()
{
    // The number is known only when the range runs from the first record to a fixed count.
    // Otherwise 0 comes back, which does not mean that the set is empty.
    return m_rangeBegin == rbFirst && m_rangeEnd == reCount ? m_rangeEndCount : 0;
}

bool TvdxDataSet::HasField(const QString &fName)
{
    QStringList list;
    GetFieldList(list);
    return list.contains(fName, Qt::CaseInsensitive);
}

QString TvdxDataSet::fieldError(const QString &fieldName)
{
    const QString msg =
        datasetRes("dbFldNotFound") + QLatin1Char(' ') + m_userName + QLatin1String(".\"") + fieldName + QLatin1Char('"');
    // The report may be gone or never set: the error then has nowhere to go.
    if (m_reportRef)
        m_reportRef->AddError(m_reportRef->CurObject() + QLatin1String(": ") + msg);
    return msg;
}

// ---------------------------------------------------------------------------
TvdxUserDataSet::TvdxUserDataSet(TvdComponent *owner) : TvdxDataSet(owner) {}

Variant TvdxUserDataSet::GetValue(const QString &index)
{
    // Both handlers work on one variant: OnNewGetValue runs second, sees what OnGetValue left, and
    // has the last word if it writes.
    Variant v = Variant::null();
    if (OnGetValue)
        OnGetValue(index, v);
    if (OnNewGetValue)
        OnNewGetValue(this, index, v);
    return v;
}

QString TvdxUserDataSet::GetDisplayText(const QString &index)
{
    QString result;
    if (OnGetValue) {
        Variant v = Variant::null();
        OnGetValue(index, v);
        result = VarToStr(v);
    }
    // Starts from a fresh null, unlike GetValue: when this handler is set, its text replaces the
    // earlier one even if it leaves the value untouched.
    if (OnNewGetValue) {
        Variant v = Variant::null();
        OnNewGetValue(this, index, v);
        result = VarToStr(v);
    }
    return result;
}

bool TvdxUserDataSet::IsBlobField(const QString &fName)
{
    return OnIsBlobField ? OnIsBlobField(this, fName) : false;
}

void TvdxUserDataSet::AssignBlobTo(const QString &fName, QObject *obj)
{
    if (OnGetBlobValue)
        OnGetBlobValue(this, fName, obj);
}

// ---------------------------------------------------------------------------
TvdxCustomDBDataSet::TvdxCustomDBDataSet(TvdComponent *owner) : TvdxDataSet(owner) {}

QString TvdxCustomDBDataSet::ConvertAlias(const QString &fName) const
{
    // Turns an alias back into its field name; GetAlias goes the other way. With the line
    // "CUST_NO=Customer", "customer" gives "CUST_NO". The first matching line wins, the split is
    // at the first "=", and a name without a match is returned as it came.
    for (const QString &line : m_aliases) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QString::localeAwareCompare(line.mid(eq + 1).toLower(), fName.toLower()) == 0)
            return line.left(eq);
    }
    return fName;
}

QString TvdxCustomDBDataSet::GetAlias(const QString &fName) const
{
    for (const QString &line : m_aliases) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).compare(fName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return fName;
}

// ---------------------------------------------------------------------------
TvdxCustomDatabase::TvdxCustomDatabase(TvdComponent *owner) : TvdxDialogComponent(owner) {}

// ---------------------------------------------------------------------------
TvdxDataSet *vdxFindDataSet(TvdxDataSet *dataSet, const QString &name, TvdxReport *report)
{
    if (name.isEmpty())
        return nullptr;
    // Without a report there is no search: the caller's data set comes back whatever its name is.
    if (!report)
        return dataSet;
    ListLock list;
    for (TvdxDataSet *ds : std::as_const(list->List())) {
        if (ds->UserName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A data set without a report matches for every report; only one that belongs to a
        // different report is passed over.
        TvdxReport *owner = ds->Report();
        if (owner && owner != report)
            continue;
        return ds;
    }
    return dataSet;
}

void vdxGetDataSetList(QList<QPair<QString, TvdxDataSet *>> &out)
{
    ListLock list;
    out.clear();
    for (TvdxDataSet *ds : std::as_const(list->List()))
        if (ds->Enabled() && !ds->UserName().isEmpty())
            out.append({ds->UserName(), ds});
}

QList<TvdxDataSet *> vdxAllDataSets()
{
    ListLock list;
    // The result is a copy made under the lock, so later additions and removals do not disturb a
    // caller's loop. It owns none of the data sets.
    return list->List();
}

// The variable exists for its initialiser, which registers the classes during static
// initialisation.
static const bool s_dataSetClasses = [] {
    vdRegisterClass<TvdxDataSet>();
    vdRegisterClass<TvdxUserDataSet>();
    vdRegisterClass<TvdxCustomDBDataSet>();
    return true;
}();

// ---------------------------------------------------------------------------
void TvdxDataSetRef::link(TvdxDataSet *value)
{
    // Returning early on the same data set keeps the holder from dropping and renewing its
    // notification. On a change the old set is released before the new one is asked to notify the
    // holder.
    if (value == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveFreeNotification(m_holder);
    m_dataSet = value;
    if (value)
        value->FreeNotification(m_holder);
}

void TvdxDataSetRef::SetDataSet(TvdxDataSet *value)
{
    link(value);
    m_name = value ? value->UserName() : QString();
}

QString TvdxDataSetRef::Name() const { return m_dataSet ? m_dataSet->UserName() : m_name; }

void TvdxDataSetRef::SetName(const QString &value)
{
    // Stored before the lookup, so the name can still be read when no data set is found for it.
    m_name = value;
    link(m_holder->FindDataSet(m_dataSet, value));
}

void TvdxDataSetRef::Removed(TvdComponent *component)
{
    if (!component || component != m_dataSet)
        return;
    // Cleared directly and not through link, which would call RemoveFreeNotification on the
    // departing data set.
    m_dataSet = nullptr;
    m_name.clear();
}
