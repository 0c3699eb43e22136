/*
 * Implements the reset, copy and load rules of a report's four option objects, and the list that
 * ties data-set names to live data sets. Each option object's Assign ignores a source of another
 * class, and its Clear puts back just part of the state, so what survives either call is part of
 * the behaviour. List items hold both a name and a link: setting a name searches for the data set
 * through the report that owns the list, and Initialize and Finalize then reach the linked data
 * sets only. The option classes are registered during static initialisation.
 */
#include "report/vdxClass_options.h"
#include "report/vdxPictureProperty.h"

#include "core/vdGraphic.h"
#include "core/vdResources.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "core/vdFiler.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Returns local time as days since 30 December 1899, with the time of day as the fraction: 1
// January 1900 at 06:00 gives 2 + 21600000 / 86400000 = 2.25.
double nowDays()
{
    // Date and time come from one reading; two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

QString optionsRes(const char *key) { return GetResources()->Get(QString::fromLatin1(key)); }

} // namespace

// ---------------------------------------------------------------------------
TvdxEngineOptions::TvdxEngineOptions() { Clear(); }

// Also run by the constructor, after the field initialisers. Memory limit, temp folder, file
// cache, silent mode and thread settings are not touched, so on a used object they keep their
// values.
void TvdxEngineOptions::Clear()
{
    m_convertNulls = true;
    m_ignoreDevByZero = false;
    m_ignoreExprError = false;
    m_doublePass = false;
    m_zeroPrecision = 1e-17L;
}

void TvdxEngineOptions::Assign(const TvdPersistent *source)
{
    // The cast gives null for a null source as well as for another class, and this object then
    // stays unchanged.
    auto *s = qobject_cast<const TvdxEngineOptions *>(source);
    if (!s)
        return;
    m_convertNulls = s->m_convertNulls;
    m_doublePass = s->m_doublePass;
    m_maxMemSize = s->m_maxMemSize;
    m_printIfEmpty = s->m_printIfEmpty;
    m_silentMode = s->m_silentMode;
    m_tempDir = s->m_tempDir;
    m_useFileCache = s->m_useFileCache;
    m_ignoreDevByZero = s->m_ignoreDevByZero;
    m_ignoreExprError = s->m_ignoreExprError;
    m_zeroPrecision = s->m_zeroPrecision;
}

// Copies the settings that Assign leaves out (form destruction, thread safety, global data-set
// list), plus silent mode and file cache, which both methods copy. The thread pointer is copied by
// neither.
void TvdxEngineOptions::AssignThreadProps(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxEngineOptions *>(source);
    if (!s)
        return;
    m_silentMode = s->m_silentMode;
    m_useFileCache = s->m_useFileCache;
    m_destroyForms = s->m_destroyForms;
    m_enableThreadSafe = s->m_enableThreadSafe;
    m_useGlobalDataSetList = s->m_useGlobalDataSetList;
}

// ---------------------------------------------------------------------------
TvdxPreviewOptions::TvdxPreviewOptions() { Clear(); }

// Resets the outline, page cache and thumbnail settings. Buttons, zoom, window flags and editing
// rights keep what the user or application chose.
void TvdxPreviewOptions::Clear()
{
    m_outlineExpand = true;
    m_outlineVisible = false;
    m_outlineWidth = 120;
    m_pagesInCache = 50;
    m_thumbnailVisible = false;
}

// Copies every field, including the right-to-left flag, which is not a declared property. A new
// field has to be added here by hand.
void TvdxPreviewOptions::Assign(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxPreviewOptions *>(source);
    if (!s)
        return;
    m_allowEdit = s->m_allowEdit;
    m_allowPreviewEdit = s->m_allowPreviewEdit;
    m_buttons = s->m_buttons;
    m_doubleBuffered = s->m_doubleBuffered;
    m_maximized = s->m_maximized;
    m_mdiChild = s->m_mdiChild;
    m_modal = s->m_modal;
    m_outlineExpand = s->m_outlineExpand;
    m_outlineVisible = s->m_outlineVisible;
    m_outlineWidth = s->m_outlineWidth;
    m_pagesInCache = s->m_pagesInCache;
    m_showCaptions = s->m_showCaptions;
    m_thumbnailVisible = s->m_thumbnailVisible;
    m_zoom = s->m_zoom;
    m_zoomMode = s->m_zoomMode;
    m_pictureCacheInFile = s->m_pictureCacheInFile;
    m_rtlPreview = s->m_rtlPreview;
}

// ---------------------------------------------------------------------------
TvdxPrintOptions::TvdxPrintOptions() { Clear(); }

// The output file name and the page-size swap are left as they are; the other fields return to
// their initial values.
void TvdxPrintOptions::Clear()
{
    m_copies = 1;
    m_collate = true;
    m_pageNumbers.clear();
    m_pagesOnSheet = 0;
    m_printer.reset();
    m_printMode = pmDefault;
    m_printOnSheet = 0;
    m_printPages = ppAll;
    m_reverse = false;
    m_showDialog = true;
    m_duplex = dmNone;
    m_splicingLine = 3;
}

// While no printer is set, the caption is looked up at each call. Passing the result back to
// SetPrinter would fix that caption as a real name, and an empty string that was set is returned
// as empty.
QString TvdxPrintOptions::Printer() const { return m_printer ? *m_printer : optionsRes("prDefault"); }

void TvdxPrintOptions::Assign(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxPrintOptions *>(source);
    if (!s)
        return;
    m_copies = s->m_copies;
    m_collate = s->m_collate;
    m_pageNumbers = s->m_pageNumbers;
    // Copies the optional itself, so an unset printer stays unset instead of becoming the caption
    // text.
    m_printer = s->m_printer;
    m_printMode = s->m_printMode;
    m_printOnSheet = s->m_printOnSheet;
    m_printPages = s->m_printPages;
    m_reverse = s->m_reverse;
    m_showDialog = s->m_showDialog;
    m_splicingLine = s->m_splicingLine;
}

// ---------------------------------------------------------------------------
TvdxReportOptions::TvdxReportOptions(TvdxReport *report) : m_picture(std::make_unique<TPicture>()), m_report(report)
{
    m_createDate = m_lastChange = nowDays();
}

// Defined here because the header only forward-declares TPicture, and unique_ptr needs the
// complete type to delete it.
TvdxReportOptions::~TvdxReportOptions() = default;

void TvdxReportOptions::Clear()
{
    // With the info flag set, the descriptive fields survive, while connection, name and password
    // below are cleared either way.
    if (!m_info) {
        m_author.clear();
        m_compressed = false;
        // One reading of the clock serves both.
        m_createDate = m_lastChange = nowDays();
        m_description.clear();
        m_picture->Clear();
        m_versionBuild.clear();
        m_versionMajor.clear();
        m_versionMinor.clear();
        m_versionRelease.clear();
    }
    m_connectionName.clear();
    m_initString.clear();
    m_name.clear();
    m_password.clear();
    // Forgets the accepted password, so a template loaded next with the same password has to be
    // confirmed again.
    m_prevPassword.clear();
}

void TvdxReportOptions::Assign(const TvdPersistent *source)
{
    auto *s = qobject_cast<const TvdxReportOptions *>(source);
    if (!s)
        return;
    m_author = s->m_author;
    m_compressed = s->m_compressed;
    // Written straight to the field: going through SetConnectionName would search the settings and
    // call the handler during a mere copy.
    m_connectionName = s->m_connectionName;
    m_createDate = s->m_createDate;
    m_description = s->m_description;
    m_initString = s->m_initString;
    m_lastChange = s->m_lastChange;
    m_name = s->m_name;
    m_password = s->m_password;
    SetPicture(s->m_picture.get());
    m_versionBuild = s->m_versionBuild;
    m_versionMajor = s->m_versionMajor;
    m_versionMinor = s->m_versionMinor;
    m_versionRelease = s->m_versionRelease;
}

// Swaps the graphic inside the existing TPicture, so a pointer obtained from Picture() stays
// valid. Null empties the picture.
void TvdxReportOptions::SetPicture(const TPicture *v)
{
    m_picture->SetGraphic(v ? v->Graphic() : nullptr);
}

void TvdxReportOptions::WriteBinaryProperties(TvdBinaryWriter &writer) const
{
    TvdPersistent::WriteBinaryProperties(writer);
    // Templates without a picture stay as they were.
    vdxWritePictureProperty(writer, QStringLiteral("Picture.Data"), *m_picture);
}

bool TvdxReportOptions::ReadBinaryProperty(const QString &name, TvdBinaryReader &reader)
{
    if (name != QLatin1String("Picture.Data"))
        return TvdPersistent::ReadBinaryProperty(name, reader);
    // A picture that does not decode is dropped, and said; the rest of the template loads.
    vdxReadPictureProperty(reader, *m_picture, QStringLiteral("ReportOptions"));
    // The name was ours, so it counts as handled even if the picture could not be decoded.
    return true;
}

void TvdxReportOptions::SetConnectionName(const QString &v)
{
    m_connectionName = v;
    // The name is kept even without a handler. Assigning OnSetConnection later does not repeat the
    // search, so set the handler first.
    if (v.isEmpty() || !OnSetConnection)
        return;
    // Machine-wide first, then the user's; the "Alt" key after both.
    const QString base = QStringLiteral("\\Software\\Quennet");
    const struct {
        const char *section;
        TvdSettingsScope scope;
    } places[] = {{"Connections", TvdSettingsScope::LocalMachine},
                  {"Connections", TvdSettingsScope::CurrentUser},
                  {"ConnectionsAlt", TvdSettingsScope::LocalMachine},
                  {"ConnectionsAlt", TvdSettingsScope::CurrentUser}};
    // The loop does not stop at a hit: a name present in both "Connections" places calls the
    // handler twice, machine value first, user value second.
    for (const auto &p : places) {
        // Read-only: a key that does not exist is not created.
        if (!QFileInfo::exists(vdSettingsFileName(base, p.scope)))
            continue;
        const auto store = vdCreateSettingsStore(base, p.scope);
        const QString value = store->ReadString(QString::fromLatin1(p.section), v, QString());
        if (!value.isEmpty())
            OnSetConnection(value);
    }
}

// Cancelling the query counts as a wrong password. Without a report the result is a plain false,
// with no message.
bool TvdxReportOptions::CheckPassword()
{
    if (m_password.isEmpty() || m_password == m_prevPassword || m_password == m_hiddenPassword)
        return true;
    QString entered;
    if (vdUiProvider().PasswordQuery(QStringLiteral("Password"), QStringLiteral("Password:"), entered) && entered == m_password) {
        // Remembers the text and not a flag, so changing the password makes the next call ask
        // again.
        m_prevPassword = m_password;
        return true;
    }
    if (m_report) {
        m_report->AddError(QStringLiteral("Invalid password"));
        // Shows all errors gathered in the report so far, not just the one added above.
        HandleReportError(ErrorMode, optionsRes("clErrors") + QLatin1String("\r\n") + m_report->Errors().join(QLatin1String("\r\n")));
    }
    return false;
}

// ---------------------------------------------------------------------------
TvdxDataSetItem::TvdxDataSetItem() = default;

// Null while the item is outside a TvdxReportDataSets, or when that list has no report.
TvdxReport *TvdxDataSetItem::report() const
{
    auto *c = qobject_cast<TvdxReportDataSets *>(Collection());
    return c ? c->Report() : nullptr;
}

TvdxDataSet *TvdxDataSetItem::DataSet() const { return m_dataSet; }

// The report drops the item when the data set goes (see its Notification):
// a data set of the application may be freed before the report.
void TvdxDataSetItem::link(TvdxDataSet *ds)
{
    m_dataSet = ds;
    if (TvdxReport *r = report(); r && ds)
        ds->FreeNotification(r);
}

void TvdxDataSetItem::SetDataSet(TvdxDataSet *value)
{
    link(value);
    m_dataSetName = value ? value->UserName() : QString();
}

// A linked data set answers with its current user name, so a rename shows at once; the stored name
// serves when there is no link.
QString TvdxDataSetItem::DataSetName() const { return m_dataSet ? m_dataSet->UserName() : m_dataSetName; }

void TvdxDataSetItem::SetDataSetName(const QString &value)
{
    m_dataSetName = value;
    if (value.isEmpty()) {
        m_dataSet = nullptr;
        return;
    }
    if (TvdxReport *r = report()) {
        // The report's own search comes first and vdxFindDataSet is the fallback. If both fail,
        // the link becomes null and the stored name remains.
        TvdxDataSet *ds = r->FindDataSet(m_dataSet, value);
        if (!ds)
            ds = vdxFindDataSet(m_dataSet, value, r);
        link(ds);
    }
}

// ---------------------------------------------------------------------------
TvdxReportDataSets::TvdxReportDataSets(TvdxReport *report)
    : TvdBaseCollection(factoryOf<TvdxDataSetItem>()), m_report(report)
{
}

TvdxDataSetItem *TvdxReportDataSets::Add(const QString &name)
{
    // The item joins the list before it gets its name, because the name search reaches the report
    // through the collection. Duplicates are not checked.
    auto *item = static_cast<TvdxDataSetItem *>(TvdBaseCollection::Add());
    item->SetDataSetName(name);
    return item;
}

TvdxDataSetItem *TvdxReportDataSets::Add(TvdxDataSet *ds)
{
    auto *item = static_cast<TvdxDataSetItem *>(TvdBaseCollection::Add());
    item->SetDataSet(ds);
    return item;
}

TvdxDataSetItem *TvdxReportDataSets::GetItem(int index) const
{
    return static_cast<TvdxDataSetItem *>(Items(index));
}

// Pass a non-null data set: null compares equal to the first item without a link.
TvdxDataSetItem *TvdxReportDataSets::Find(TvdxDataSet *ds) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DataSet() == ds)
            return GetItem(i);
    return nullptr;
}

TvdxDataSetItem *TvdxReportDataSets::Find(const QString &name) const { return Find(QStringView(name)); }

TvdxDataSetItem *TvdxReportDataSets::Find(QStringView name) const
{
    // List order decides: with items "orders" and "Orders", a search for "Orders" returns the
    // first, since it already matches without case.
    for (int i = 0; i < Count(); ++i) {
        TvdxDataSet *ds = GetItem(i)->DataSet();
        if (!ds)
            continue;
        // Expressions name their data set as it is named, every row: the
        // exact name is looked at before a comparison without case.
        const QString user = ds->UserName();
        if (QStringView(user) == name || user.compare(name, Qt::CaseInsensitive) == 0 ||
            ds->Name().compare(name, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    }
    return nullptr;
}

// Removes the first match and stops, as later indexes have shifted. Unlike Find, it compares the
// user name only, not Name().
void TvdxReportDataSets::Delete(const QString &name)
{
    for (int i = 0; i < Count(); ++i) {
        TvdxDataSet *ds = GetItem(i)->DataSet();
        if (ds && ds->UserName().compare(name, Qt::CaseInsensitive) == 0) {
            TvdBaseCollection::Delete(i);
            return;
        }
    }
}

void TvdxReportDataSets::Initialize()
{
    for (int i = 0; i < Count(); ++i)
        if (TvdxDataSet *ds = GetItem(i)->DataSet()) {
            // The report is handed over before Initialize, so the data set can already use it
            // there.
            ds->SetReportRef(m_report);
            ds->Initialize();
        }
}

void TvdxReportDataSets::Finalize()
{
    for (int i = 0; i < Count(); ++i)
        if (TvdxDataSet *ds = GetItem(i)->DataSet())
            ds->Finalize();
}

// The variable exists only so that the lambda runs while statics are initialised; the class
// registry must be usable that early.
static const bool s_optionClasses = [] {
    vdRegisterClass<TvdxEngineOptions>();
    vdRegisterClass<TvdxPreviewOptions>();
    vdRegisterClass<TvdxPrintOptions>();
    vdRegisterClass<TvdxReportOptions>();
    return true;
}();
