/*
 * Holds the report with its data sets, variables, styles, options, script and engine, and moves a
 * template between them and a stream or file. Loading runs from LoadFromFile or LoadFromFilter
 * through ProcessIOTransport to LoadFromStream, which unpacks and deciphers, reads the tree and
 * then puts the application's running options back; saving takes the mirrored path through
 * SaveToStream. A load asked for while a report action runs is queued as a delayed command.
 * Notification and ValidateRename keep m_ownedNames in step with the owned components. Errors met
 * while reading gather in one sorted list that reportErrors hands on together.
 */
#include "report/vdxClass_report.h"
#include "core/vdXML.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "report/vdxClassRTTI.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxReportInputs.h"
#include "report/vdxTemplateAsRead.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_signature.h"
#include "report/vdxClass_styles.h"
#include "report/vdxClass_view.h"
#include "report/vdxClass_io.h"
#include "report/vdxIOTransportDialog.h"
#include "report/vdxDBSet.h"
#include "report/vdxDelayedCommands.h"
#include "report/vdxExpressionCache.h"
#include "report/vdxPreviewPagesList.h"
#include "report/vdxPreviewServices.h"
#include "core/vdxProgress.h"
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

QString reportRes(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString t = GetResStrByName(k);
    // An empty answer and the key handed back both count as a missing text, so the fallback shows
    // instead of a bare key such as clErrors.
    return (t.isEmpty() || t == k) ? QString::fromLatin1(fallback) : t;
}

struct ModuleStartup {
    // Runs with the static initialisation of this unit, so the classes are registered without an
    // explicit call; a later call finds the work done.
    ModuleStartup() { vdxRegisterReportClasses(); }
} moduleStartup;

} // namespace

QRecursiveMutex &vdxGlobalLock()
{
    // A function-local static exists from the first call on, even if that call comes from another
    // unit's static initialisation. The mutex is recursive, so a thread that holds it can take it
    // again without blocking itself.
    static QRecursiveMutex lock;
    return lock;
}

TvdxVD2Events &vdxVD2Events()
{
    static TvdxVD2Events events;
    return events;
}

TvdxVariables *vdxGlobalVariables()
{
    static TvdxVariables vars;
    return &vars;
}

void vdxRegisterReportClasses()
{
    // The initialiser of a function-local static runs once, so repeated calls register nothing
    // twice.
    static const bool done = [] {
        vdRegisterClass<TvdxReport>();
        vdRegisterClass<TvdxReportPage>();
        vdRegisterClass<TvdxDataPage>();
        vdRegisterClass<TvdxDialogPage>();
        vdxRegisterBandClasses();
        vdRegisterClass<TvdxShapeView>();
        vdRegisterClass<TvdxLineView>();
        vdRegisterClass<TvdxPictureView>();
        vdxRegisterSignatureView();
        vdxInitIOTransportClasses();
        vdxInitDialogIOTransport();
        // Named here so that linking the report also links the database data set.
        vdxRegisterDBSetClasses();
        vdxRegisterClassRTTI();
        TvdxPreviewPagesHooks &hooks = vdxPreviewPagesHooks();
        // Hooks set earlier are left alone. Both are set together, so that a post-processor made
        // with new here is also deleted here.
        if (!hooks.createPostProcessor) {
            hooks.createPostProcessor = [] { return new TvdxPostProcessor(); };
            hooks.freePostProcessor = [](TvdxPostProcessor *p) { delete p; };
        }
        if (!vdxReportPreviewPagesHook())
            vdxReportPreviewPagesHook() = [](TvdxReport *report) { return report->PreviewPages(); };
        return true;
    }();
    Q_UNUSED(done)
}

// ---------------------------------------------------------------------------
TvdxReport::TvdxReport(TvdComponent *owner) : TvdxComponent(owner)
{
    m_version = QStringLiteral("2023.2");
    m_dataSets = std::make_unique<TvdxReportDataSets>(this);
    m_variables = std::make_unique<TvdxVariables>(this);
    m_styles = std::make_shared<TvdxStyles>(this);
    m_engineOptions = std::make_unique<TvdxEngineOptions>();
    m_previewOptions = std::make_unique<TvdxPreviewOptions>();
    m_printOptions = std::make_unique<TvdxPrintOptions>();
    m_reportOptions = std::make_unique<TvdxReportOptions>(this);
    m_enabledDataSets = std::make_unique<TvdxReportDataSets>(this);
    m_iniFile = QStringLiteral("\\Software\\Quennet");
    m_showProgress = true;
    m_storeInDFM = true;
    SetvdComponentStyle(vdComponentStyle() | csHandlesNestedProperties);
    m_script = std::make_unique<TovScript>(nullptr);
    // Declarations added before preparation need the module types too.
    m_script->SetSharedItemsSource(vdxReportScriptModules);
    // The report's terminate path reaches a script that loops: a stop asked
    // for while the report is made, or Ctrl+C or SIGTERM at any time. A stop
    // left over from an earlier run does not cut short a later handler.
    // While the report is made under a window that can stop it (the progress
    // window, a preview), that window's events go through now and then, so
    // its Stop reaches a script that loops (the clock is read every eighth
    // pass of a loop: a pass of a tight loop costs about as much as reading it).
    m_script->OnQueryStop = [this] { return QueryStop(); };
    // Built on the raw script pointer: the script must exist before the cache, and the destructor
    // resets the cache before the script.
    m_expressionCache = std::make_unique<TvdxExpressionCache>(m_script.get());
    m_delayedCommands = std::make_unique<TvdxDelayedCommandManager>();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(50);
    QObject::connect(m_timer.get(), &QTimer::timeout, this, [this] { onTimer(); });
    m_engine.reset(vdxCreateEngine(this));
    m_previewPagesList = std::make_unique<TvdxPreviewPagesList>(this);
    m_engine->SetPreviewPages(m_previewPagesList->Current());
    // Has to come after the members above, since it dereferences the data set list, variables,
    // styles and all the option objects.
    Clear();
}

bool TvdxReport::QueryStop(bool waiting)
{
    // A waiting call lets events through at once. Otherwise the counter masked with 7 is zero only
    // at multiples of 8 (8, 16, 24), so seven polls in eight skip the work. The counter moves only
    // while the conditions before it hold.
    if (m_preparing && !m_terminated && (m_progress || m_preview) && (waiting || (++m_stopPolls & 7) == 0) &&
        !m_engineOptions->EnableThreadSafe())
        letEventsThrough();
    // Asked after the events have gone through, because handling them may be what sets
    // m_terminated.
    if (!vdInterruptRequested() && !(m_preparing && m_terminated))
        return false;
    // An interrupt is carried over to the report's own flag, so that the report run sees the stop
    // as well as the script.
    if (!m_terminated)
        SetTerminated(true);
    return true;
}

TvdxReport::~TvdxReport()
{
    // The designer lets go of the report before anything is taken apart.
    if (m_designer)
        m_designer->SetReport(nullptr);
    m_timer->stop();
    // A form that is already closing is not closed a second time; a form that is gone gives a null
    // pointer, which fails the cast.
    if (auto *form = qobject_cast<TvdxCustomPreviewForm *>(m_previewForm.data()); form && !form->IsClosing())
        form->close();
    SetPreview(nullptr);
    // Queued commands hold the report; they go before it.
    m_delayedCommands->Clear();
    // Pages and objects go before the lists they may refer to. The owner list
    // is let go of from its end first (cheap); what the tree does not free is
    // freed afterwards.
    // Every owned name goes: one clear instead of a lookup per component.
    m_ownedNames.clear();
    // Guarded pointers, because freeing the tree or one leftover may free another component in the
    // list. Its pointer is then null, and deleting null does nothing.
    QList<QPointer<TvdComponent>> leftovers;
    while (ComponentCount() > 0) {
        TvdComponent *c = Components(ComponentCount() - 1);
        RemoveComponent(c);
        // Asked now, while the parents still stand; once the tree is freed the chain could not be
        // followed.
        if (!inTree(c))
            leftovers.append(c);
    }
    TvdxComponent::Clear();
    for (const QPointer<TvdComponent> &c : std::as_const(leftovers))
        delete c.data();
    dropAncestor();
    m_previewPagesList.reset();
    m_expressionCache.reset();
    m_script.reset();
    m_engine.reset();
    closeProgressWindow();
}

// Climbs from the component through its parents until it meets the report, so the report counts as
// inside its own tree. Null, or a component that is not a TvdxComponent, fails the cast and counts
// as outside.
bool TvdxReport::inTree(const TvdComponent *component) const
{
    // Parents never form a ring (SetParent refuses one).
    for (const TvdxComponent *c = qobject_cast<const TvdxComponent *>(component); c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

QString TvdxReport::GetDescription() const { return reportRes("obReport", "Report object"); }

// Brings the report back to an empty template with default options. The enabled data sets, the
// error list and the file name are not reset in this body; LoadFromStream clears the errors, and
// LoadFromFile drops the name when another file is read.
void TvdxReport::Clear()
{
    TvdxComponent::Clear();
    m_isScriptObjectsAdded = false;
    m_dataSets->Clear();
    m_variables->Clear();
    m_engineOptions->Clear();
    m_previewOptions->Clear();
    m_printOptions->Clear();
    m_reportOptions->Clear();
    m_styles->ClearAll();
    m_dataSet = nullptr;
    // Cleared together with the pointer: a name left here would make fixDataSets look the old data
    // set up again after the next load.
    m_dataSetName.clear();
    m_dotMatrixReport = false;
    SetParentReport(QString());
    m_scriptLanguage = QStringLiteral("VevuvaRirivo");
    m_scriptText = QStringList{QStringLiteral("begin"), QString(), QStringLiteral("end.")};
    m_sysVariables = QStringList{QStringLiteral("Date"),        QStringLiteral("Time"),       QStringLiteral("Page"),
                                 QStringLiteral("Page#"),       QStringLiteral("TotalPages"), QStringLiteral("TotalPages#"),
                                 QStringLiteral("Line"),        QStringLiteral("Line#"),      QStringLiteral("CopyName#"),
                                 QStringLiteral("TableRow"),    QStringLiteral("TableColumn")};
    m_onRunDialogs.clear();
    m_onStartReport.clear();
    m_onStopReport.clear();
    m_keptReferences.clear();
    m_templateFaults.clear();
}

void TvdxReport::AddTemplateFault(const QString &line)
{
    // Kept in order of arrival, each line once, whereas AddError sorts its lines.
    if (!m_templateFaults.contains(line))
        m_templateFaults.append(line);
}

bool TvdxReport::IsTemplateFault(const QString &line) const
{
    // A stored fault matches in full or when the asked line is followed by a bracketed addition.
    // Asking for "Memo1" finds "Memo1 (size)" but not "Memo10", because the space and the bracket
    // belong to the prefix compared.
    return std::any_of(m_templateFaults.cbegin(), m_templateFaults.cend(), [&](const QString &fault) {
        return fault == line || fault.startsWith(line + QStringLiteral(" ("));
    });
}

TvdComponent *TvdxReport::FindObject(const QString &name) const
{
    // An object of the tree wins over a data set of the same name. The enabled data sets are asked
    // only while the report is loading, when references in the template have to be resolved.
    if (TvdComponent *c = TvdxComponent::FindObject(name))
        return c;
    return findLoadingDataSet(name);
}

TvdComponent *TvdxReport::findLoadingDataSet(const QString &name) const
{
    return IsLoading() ? findEnabledDataSet(name) : nullptr;
}

TvdComponent *TvdxReport::findEnabledDataSet(const QString &name) const
{
    if (!m_engineOptions->UseGlobalDataSetList() && m_enabledDataSets->Count() > 0) {
        // Only the part after the last dot is looked up: Form1.Customers asks for Customers, and a
        // name without a dot is used whole.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString dsName = dot < 0 ? name : name.mid(dot + 1);
        return const_cast<TvdxReport *>(this)->FindDataSet(nullptr, dsName);
    }
    return nullptr;
}

// The report owns every component of its tree. Telling each of them of every
// insertion and removal (the framework's broadcast) would make loading and
// freeing a large template quadratic; report components refer to each other
// through guarded pointers instead.
void TvdxReport::Notification(TvdComponent *component, Operation operation)
{
    if (!component)
        return;
    // Once the table is empty a removal skips the key altogether, which is why the destructor
    // clears the table before it removes the components.
    if (component->Owner() == this && !component->Name().isEmpty() && (operation == opInsert || !m_ownedNames.isEmpty())) {
        const TvdNameKey &key = component->NameKey();
        if (operation == opInsert) {
            // The first holder of a name keeps the entry. A second component arriving under the
            // same name is not indexed, and its removal leaves the entry alone because the pointer
            // differs.
            if (!m_ownedNames.contains(key))
                m_ownedNames.insert(key, component);
        } else if (m_ownedNames.value(key) == component) {
            m_ownedNames.remove(key);
        }
    }
    if (operation != opRemove)
        return;
    RemoveFreeNotification(component);
    // Only addresses are compared: the component is being destroyed.
    for (int i = m_dataSets->Count() - 1; i >= 0; --i)
        if (static_cast<TvdComponent *>(m_dataSets->GetItem(i)->DataSet()) == component)
            m_dataSets->Delete(i);
    // Only the pointer goes; DataSetName then answers the name that the setter stored.
    if (static_cast<TvdComponent *>(m_dataSet) == component)
        m_dataSet = nullptr;
}

// Checks a new name and in the same step moves the component's entry in m_ownedNames from the old
// name to the new one. A change of letter case alone, such as Memo1 to memo1, is no rename here
// and leaves the table as it is. A name already taken raises before anything has been changed.
void TvdxReport::ValidateRename(TvdComponent *component, const QString &curName, const QString &newName,
                                const TvdNameKey &newKey)
{
    const bool owned = component && component->Owner() == this;
    if (owned && curName.compare(newName, Qt::CaseInsensitive) != 0) {
        TvdComponent *other = newName.isEmpty() ? nullptr : m_ownedNames.value(newKey);
        // An entry blocks the name only if it still holds true: another component, still owned by
        // this report and still carrying that key. A stale entry is overwritten by the insert
        // below.
        const bool taken = other && other != component && other->Owner() == this && other->NameKey() == newKey;
        if (taken)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
        // Nothing raises after this check: the new name will be stored.
        if (!curName.isEmpty()) {
            // The component's cached key serves only if curName is its present name; otherwise the
            // key is folded from the text. The entry found is erased only when it points to this
            // component, so that another holder of the old name keeps its place.
            const TvdNameKey oldKey = curName == component->Name() ? component->NameKey() : TvdNameKey::Folded(curName);
            const auto it = m_ownedNames.find(oldKey);
            if (it != m_ownedNames.end() && *it == component)
                m_ownedNames.erase(it);
        }
        if (!newName.isEmpty() && (!other || other->Owner() != this || other->NameKey() != newKey))
            m_ownedNames.insert(newKey, component);
    }
    // Designing: the owners above hear of it. The framework's own check
    // (a walk over every owned component) is what the table above did.
    ValidateRenameAbove(component, curName, newName, newKey);
}

// The result says whether the indexes could settle the question, not whether something was found.
// True with a null found means that there is no such component; false means that this report
// cannot tell and the caller has to search another way.
bool TvdxReport::vdxFindByName(const QString &name, TvdComponent *&found) const
{
    found = nullptr;
    // Below another object the index would be that object's tree.
    if (Parent())
        return false;
    if (name.isEmpty())
        return true;
    // The index of the tree is asked first; the table of owned names also covers components that
    // the report owns but that do not stand in its tree.
    TvdComponent *c = const_cast<TvdxReport *>(this)->GetSortedObjects()->Find(name);
    if (!c)
        c = m_ownedNames.value(TvdNameKey::Folded(name));
    // The report itself is not given out as a match, so its own name answers true with nothing
    // found.
    if (c != this)
        found = c;
    return true;
}

// Claims no names: it only makes room in both indexes before many components arrive, which saves
// growing them step by step.
void TvdxReport::ReserveNames(qsizetype count)
{
    m_ownedNames.reserve(count);
    GetSortedObjects()->Reserve(count);
}

void TvdxReport::GetActiveDataSetList(QList<QPair<QString, TvdxDataSet *>> &list) const
{
    if (m_engineOptions->UseGlobalDataSetList()) {
        vdxGetDataSetList(list);
        return;
    }
    list.clear();
    // Items without a resolved data set are passed over, so the result can be shorter than the
    // list of enabled data sets.
    for (int i = 0; i < m_enabledDataSets->Count(); ++i)
        if (TvdxDataSet *ds = m_enabledDataSets->GetItem(i)->DataSet())
            list.append({ds->UserName(), ds});
}

TvdxDataSet *TvdxReport::GetDataset(const QString &alias) const
{
    TvdxDataSetItem *item = m_dataSets->Find(alias);
    return item ? item->DataSet() : nullptr;
}

QString TvdxReport::GetAlias(TvdxDataSet *dataSet) const
{
    if (!dataSet)
        return QString();
    if (m_dataSets->Find(dataSet))
        return dataSet->UserName();
    // This is a text to show, not an alias: looking it up with GetDataset is not meant to find
    // anything. A null data set gives an empty string instead.
    return reportRes("clDSNotIncl", "(dataset is not included in Report.DataSets)");
}

void TvdxReport::GetDatasetAndField(const QString &complexName, TvdxDataSet *&dataSet, QString &field) const
{
    dataSet = nullptr;
    // Short names only are kept, an expression may be any text.
    FieldSplit found;
    const FieldSplit *split = m_fieldSplits.find(complexName);
    if (!split) {
        // Splits at the first dot followed by a quote. In Customers."City", 16 characters long,
        // dot is 9, so the field starts at 11 and takes 16 - 11 - 1 = 4 characters, City, leaving
        // out the closing quote. Without such a pair dot is -1, the field is empty and the data
        // set stays null.
        found.dot = complexName.indexOf(QLatin1String(".\""));
        if (found.dot >= 0)
            found.field = complexName.mid(found.dot + 2, complexName.size() - (found.dot + 2) - 1);
        // For a text over 256 characters split points at the local found, which is therefore
        // declared outside this block.
        split = complexName.size() <= 256 ? &m_fieldSplits.add(complexName, std::move(found)) : &found;
    }
    field = split->field;
    if (split->dot < 0)
        return;
    // Looked up in place: expressions name a field on every row.
    const TvdxDataSetItem *item = m_dataSets->Find(QStringView(complexName).left(split->dot));
    dataSet = item ? item->DataSet() : nullptr;
}

void TvdxReport::GetDataSetList(QList<QPair<QString, TvdxDataSet *>> &list, bool onlyDB) const
{
    list.clear();
    for (int i = 0; i < m_dataSets->Count(); ++i) {
        TvdxDataSet *ds = m_dataSets->GetItem(i)->DataSet();
        // With onlyDB a TvdxUserDataSet and its subclasses are left out; inherits compares class
        // names as text, so the type itself is not needed here.
        if (!ds || (onlyDB && ds->inherits("TvdxUserDataSet")))
            continue;
        list.append({ds->UserName(), ds});
    }
}

QString TvdxReport::DataSetName() const { return m_dataSet ? m_dataSet->UserName() : m_dataSetName; }

void TvdxReport::SetDataSetName(const QString &value)
{
    // Kept even if no data set answers to the name, so that fixDataSets can try it again when the
    // template has been read.
    m_dataSetName = value;
    m_dataSet = value.isEmpty() ? nullptr : FindDataSet(m_dataSet, value);
    // An application's data set may be freed first: Notification forgets it.
    if (m_dataSet)
        m_dataSet->FreeNotification(this);
}

void TvdxReport::SetDataSet(TvdxDataSet *value)
{
    m_dataSet = value;
    m_dataSetName = value ? value->UserName() : QString();
    if (value)
        value->FreeNotification(this);
}

TvdxPage *TvdxReport::Pages(int index) const { return qobject_cast<TvdxPage *>(Objects().Items(index)); }

bool TvdxReport::IsThreadSafe() const { return m_engineOptions->EnableThreadSafe(); }

int TvdxReport::SilentMode() const { return int(m_engineOptions->NewSilentMode()); }

void TvdxReport::SetSilentMode(int mode) { m_engineOptions->SetNewSilentMode(TvdxEngineOptions::TvdxSilentMode(mode)); }

TvdxDataSet *TvdxReport::FindDataSetOf(TvdxReport *report, TvdxDataSet *dataSet, const QString &dsName)
{
    // Without a report, or with the global list in use, vdxFindDataSet does the search and gets
    // the given data set as well. Otherwise only the report's enabled data sets count, and dataSet
    // plays no part.
    if (!report || report->EngineOptions()->UseGlobalDataSetList())
        return vdxFindDataSet(dataSet, dsName, report);
    TvdxDataSetItem *item = report->EnabledDataSets()->Find(dsName);
    return item ? item->DataSet() : nullptr;
}

void TvdxReport::AddError(const QString &line)
{
    // Keeps the list sorted and free of duplicates: lower_bound finds the first line not less than
    // the new one, which is either the same text or the place to insert before. The errors
    // therefore read in sorted order, not in the order they occurred.
    const auto it = std::lower_bound(m_errors.begin(), m_errors.end(), line);
    if (it != m_errors.end() && *it == line)
        return;
    m_errors.insert(it, line);
}

QString TvdxReport::ErrorMessage() const
{
    QString text;
    for (const QString &line : m_errors)
        text += line + QLatin1String("\r\n");
    return reportRes("clErrors", "The following error(s) have occured:") + QLatin1String("\r\n") + text;
}

void TvdxReport::reportErrors()
{
    // The lines stay in the list after being reported; LoadFromStream clears them before its next
    // read.
    if (!m_errors.isEmpty())
        HandleReportError(m_engineOptions->ReportErrorMode(), ErrorMessage());
}

QString TvdxReport::EncodePassword(const QString &plain)
{
    QString s = plain;
    for (QChar &c : s)
        c = QChar(char16_t(c.unicode() - 10));
    return s;
}

QString TvdxReport::DecodePassword(const QString &stored)
{
    QString s = stored;
    for (QChar &c : s)
        c = QChar(char16_t(c.unicode() + 10));
    return s;
}

// ---------------------------------------------------------------------------
void TvdxReport::WriteNestedProperties(TvdXMLItem *item, TvdPersistent *ancestor)
{
    Q_UNUSED(ancestor)
    if (m_dataSets->Count() > 0)
        SaveCollectionToXMLItem(m_dataSets.get(), QStringLiteral("Datasets"), item, true, nullptr, this);
    // Empty collections write no element, so a template without variables or styles has none to
    // read back.
    if (m_variables->Count() > 0)
        m_variables->SaveToXMLItem(item->Add(QStringLiteral("Variables")));
    if (m_styles->Count() > 0)
        m_styles->SaveToXMLItem(item->Add(QStringLiteral("Styles")));
}

bool TvdxReport::ReadNestedProperty(TvdXMLItem *item)
{
    // The three names are those that WriteNestedProperties writes and have to change together with
    // them. False tells the caller that the element is none of these collections.
    const QString n = item->Name();
    if (n.compare(QLatin1String("Datasets"), Qt::CaseInsensitive) == 0) {
        LoadCollectionFromXMLItem(m_dataSets.get(), item, this, nullptr, m_xmlSerializer);
        return true;
    }
    if (n.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
        m_variables->LoadFromXMLItem(item, m_xmlSerializer && m_xmlSerializer->OldFormat);
        return true;
    }
    if (n.compare(QLatin1String("Styles"), Qt::CaseInsensitive) == 0) {
        m_styles->LoadFromXMLItem(item, nullptr, m_xmlSerializer && m_xmlSerializer->OldFormat);
        return true;
    }
    return false;
}

void TvdxReport::vdxKeepReference(TvdPersistent *obj, const QString &propName, const QString &value)
{
    if (!obj)
        return;
    KeptReferences &kept = m_keptReferences[obj];
    // The map is keyed by address, which a new object may take over from a freed one. If the
    // stored pointer no longer matches, the texts belong to the former object and are dropped; an
    // entry just made takes the same path.
    if (kept.obj != obj) {
        kept.obj = obj;
        kept.values.clear();
    }
    const QByteArray prop = propName.toLatin1();
    for (auto &[name, text] : kept.values)
        if (name == prop) {
            text = value;
            return;
        }
    kept.values.append({prop, value});
}

QString TvdxReport::vdxKeptReference(TvdPersistent *obj, const char *propName, bool set)
{
    // With set false the kept text is answered and stays for the next call. With set true it is
    // removed and the answer is empty, just as if nothing had been kept.
    const auto it = m_keptReferences.find(obj);
    if (it == m_keptReferences.end())
        return QString();
    // An object freed and another made at its address: nothing was kept for it.
    if (it->obj != obj) {
        m_keptReferences.erase(it);
        return QString();
    }
    for (qsizetype i = 0; i < it->values.size(); ++i) {
        if (it->values.at(i).first != propName)
            continue;
        const QString text = it->values.at(i).second;
        if (!set)
            return text;
        // Set since: what it names now is written.
        it->values.removeAt(i);
        if (it->values.isEmpty())
            m_keptReferences.erase(it);
        return QString();
    }
    return QString();
}

bool TvdxReport::AcceptsRootElement(const QString &elementName) const
{
    // A report with an ancestor is written as an "inherited" element.
    if (elementName.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0)
        return true;
    const TvdClassInfo *info = vdFindClass(elementName);
    // A registered subclass of TvdxReport is accepted as a root too; an element name with no
    // registered class is refused.
    return info && info->meta && info->meta->inherits(&TvdxReport::staticMetaObject);
}

void TvdxReport::CheckDataPage()
{
    // Taken before the page is made, so the loops below see only what was there already. One walk
    // answers both questions: whether a data page exists, in which case nothing is changed, and
    // whether the name Data is taken.
    const QList<TvdxComponent *> all = GetAllObjects();
    bool dataTaken = false;
    for (TvdxComponent *c : all) {
        if (qobject_cast<TvdxDataPage *>(c))
            return;
        dataTaken = dataTaken || c->Name().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
    }
    auto *page = new TvdxDataPage(this);
    // The tree was walked already: only the data sets are left to ask.
    if (dataTaken || findLoadingDataSet(QStringLiteral("Data")))
        page->CreateUniqueName();
    else
        page->SetName(QStringLiteral("Data"));
    // The data page goes to the front, ahead of the pages already read.
    Objects().Move(Objects().IndexOf(page), 0);
    int moved = 0;
    for (TvdxComponent *c : all)
        if (qobject_cast<TvdxDialogComponent *>(c)) {
            c->SetParent(page);
            c->SetTop(20);
            // Lays the moved components out in a row, 64 apart: the first three get the lefts 60,
            // 124 and 188, all with top 20.
            c->SetLeft(60 + 64 * moved);
            ++moved;
        }
}

void TvdxReport::fixDataSets()
{
    // Names that loaded before their data set get a second look.
    for (int i = 0; i < m_dataSets->Count(); ++i) {
        TvdxDataSetItem *item = m_dataSets->GetItem(i);
        // Setting the same name again repeats the lookup, which may succeed now that the whole
        // template has been read.
        if (!item->DataSet() && !item->DataSetName().isEmpty())
            item->SetDataSetName(item->DataSetName());
    }
    if (!m_dataSet && !m_dataSetName.isEmpty())
        SetDataSetName(m_dataSetName);
    if (m_engineOptions->UseGlobalDataSetList())
        return;
    struct Kept {
        TvdxDataSet *ds;
        QString name;
    };
    // The new list is built aside, in the old order, because Clear below drops the items it is
    // drawn from. Each entry carries either a data set or, with a null pointer, just a name.
    QList<Kept> kept;
    for (int i = 0; i < m_dataSets->Count(); ++i) {
        TvdxDataSetItem *item = m_dataSets->GetItem(i);
        TvdxDataSet *ds = item->DataSet();
        const QString name = item->DataSetName();
        if (!ds) {
            // Not offered by the application now: the template keeps the name.
            if (!name.isEmpty())
                kept.append({nullptr, name});
            continue;
        }
        // Matched by user name first and by component name second.
        TvdxDataSetItem *enabled = m_enabledDataSets->Find(ds->UserName());
        if (!enabled)
            enabled = m_enabledDataSets->Find(ds->Name());
        // The enabled list's data set replaces the one found before. A data set that is not
        // enabled stays if it has no owner or its owner is a report component; one owned by
        // anything else is reduced to its name.
        if (enabled && enabled->DataSet())
            kept.append({enabled->DataSet(), QString()});
        else if (!ds->Owner() || qobject_cast<TvdxComponent *>(ds->Owner()))
            kept.append({ds, QString()});
        else
            kept.append({nullptr, name});
    }
    m_dataSets->Clear();
    for (const Kept &k : kept) {
        if (k.ds)
            m_dataSets->Add(k.ds);
        else
            m_dataSets->Add(k.name);
    }
}

void TvdxReport::readTree(QIODevice &stream, bool &deciphered)
{
    try {
        // A handler that answers true has read the stream itself; without a handler, or when it
        // answers false, the regular reader runs.
        const auto &onLoad = vdxVD2Events().OnLoad;
        if (!onLoad || !onLoad(this, stream))
            TvdxComponent::LoadFromStream(stream);
    } catch (const Exception &e) {
        // The failure is recorded instead of raised, and ProcessIOTransport answers this flag
        // after a load. Deciphering with a wrong password yields text that is no XML, so an XML
        // error after deciphering is reported as a password error.
        m_streamLoaded = false;
        const bool xmlError = e.className() == QByteArray("TvdInvalidXMLException");
        AddError(xmlError && deciphered ? QStringLiteral("Invalid password") : e.message());
    }
}

void TvdxReport::LoadFromStream(QIODevice &stream)
{
    // A load replaces the tree that a running action still works on, so it waits as a command.
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxLoadFromStreamCommand(this, stream));
        return;
    }
    ClearErrors();
    m_templateEngineOptions.reset();
    QIODevice *source = &stream;
    std::unique_ptr<TvdxCustomCompressor> compressor;
    std::unique_ptr<TvdxCustomCrypter> crypter;
    if (vdxCompressorClass()) {
        compressor.reset(vdxCompressorClass()(nullptr));
        compressor->Report = this;
        compressor->SetIsVD3File(true);
        try {
            compressor->CreateStream();
            // Only when Decompress answers true is the unpacked stream read, from its start;
            // otherwise source stays the stream that was passed in. The crypter below follows the
            // same rule and works on whichever stream came out here.
            if (compressor->Decompress(*source)) {
                source = compressor->Stream();
                source->seek(0);
            }
        } catch (const Exception &) {
            AddError(reportRes("clDecompressError", "Stream decompress error"));
            reportErrors();
            return;
        }
    }
    // The password to decipher with has to come from outside the template, whose own options
    // cannot be read before the stream is deciphered.
    m_reportOptions->SetPassword(m_reportOptions->HiddenPassword());
    bool deciphered = false;
    if (vdxCrypterClass()) {
        crypter.reset(vdxCrypterClass()(nullptr));
        try {
            crypter->CreateStream();
            if (crypter->Decrypt(*source, EncodeAnsi(m_reportOptions->Password()))) {
                source = crypter->Stream();
                source->seek(0);
                deciphered = true;
            }
        } catch (const Exception &) {
            AddError(QStringLiteral("clDecryptError"));
            reportErrors();
            return;
        }
    }

    m_engineOptions->SetPrintIfEmpty(true);
    TvdxEngineOptions engine;
    // The running options are copied aside here, because reading the template overwrites them;
    // finish puts them back.
    engine.Assign(m_engineOptions.get());
    TvdxPreviewOptions preview;
    preview.Assign(m_previewOptions.get());
    const QString iniFile = m_iniFile;
    const bool oldStyleProgress = m_oldStyleProgress, showProgress = m_showProgress, storeInDFM = m_storeInDFM;
    m_streamLoaded = true;

    // Runs after a finished read as well as after one that threw, so the running options come back
    // either way. It also frees the compressor and the crypter, whose stream source may point to,
    // so source must not be read after it.
    auto finish = [&] {
        compressor.reset();
        crypter.reset();
        CheckDataPage();
        fixDataSets();
        TvdxEngineOptions *eo = m_engineOptions.get();
        m_templateEngineOptions = std::make_unique<TvdxEngineOptions>();
        // Keeps the options as the template gave them, before the running values go over them.
        m_templateEngineOptions->Assign(eo);
        // These five engine options belong to the template and outlive the restore: they are noted
        // before Assign brings the running values back, and set again after it. The outline,
        // thumbnail and page cache settings below are carried over in the same way.
        const bool convertNulls = eo->ConvertNulls(), ignoreDiv = eo->IgnoreDevByZero(),
                   ignoreExpr = eo->IgnoreExprError(), doublePass = eo->DoublePass(), printIfEmpty = eo->PrintIfEmpty();
        eo->Assign(&engine);
        eo->SetConvertNulls(convertNulls);
        eo->SetIgnoreDevByZero(ignoreDiv);
        eo->SetIgnoreExprError(ignoreExpr);
        eo->SetDoublePass(doublePass);
        eo->SetPrintIfEmpty(printIfEmpty);
        TvdxPreviewOptions *po = m_previewOptions.get();
        const bool outlineVisible = po->OutlineVisible(), outlineExpand = po->OutlineExpand(),
                   thumbs = po->ThumbnailVisible();
        const int outlineWidth = po->OutlineWidth(), pagesInCache = po->PagesInCache();
        po->Assign(&preview);
        po->SetOutlineVisible(outlineVisible);
        po->SetOutlineExpand(outlineExpand);
        po->SetOutlineWidth(outlineWidth);
        po->SetPagesInCache(pagesInCache);
        po->SetThumbnailVisible(thumbs);
        m_iniFile = iniFile;
        m_oldStyleProgress = oldStyleProgress;
        m_showProgress = showProgress;
        m_storeInDFM = storeInDFM;
        // SaveToStream writes the password encoded unless a crypter ciphers the whole template.
        // One that was not deciphered therefore needs decoding here, while a deciphered one
        // already holds the plain text.
        if (!deciphered) {
            m_reportOptions->SetPassword(DecodePassword(m_reportOptions->Password()));
            m_passwordDecoded = true;
        }
    };
    // What the template leaves unsaid is the default, not the value from
    // before: the options read are then exactly the template's (the running
    // ones come back below anyway).
    {
        const TvdxEngineOptions defaults;
        m_engineOptions->Assign(&defaults);
    }
    // The template's own text, for a save without the ancestor (a stream
    // read once cannot give it).
    const qint64 start = source == &stream && !stream.isSequential() ? stream.pos() : -1;
    // readTree turns an Exception into an error line; anything else thrown arrives here, and
    // finish has to run before it travels on.
    try {
        readTree(*source, deciphered);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // A start of 0 or more means that the template was read straight from a stream that can seek.
    // Unpacked or deciphered templates and sequential streams have -1, and their text is not kept.
    if (m_ancestorUnread && m_ancestorChain.isEmpty() && start >= 0 && !m_reportOptions->Info())
        keepAsRead(stream, start);

    // With Info set the load ends here with an emptied report, before errors are reported or the
    // password is checked.
    if (m_reportOptions->Info()) {
        Clear();
        return;
    }
    m_reportOptions->ErrorMode = m_engineOptions->ReportErrorMode();
    // The order matters: CheckPassword comes last and is not reached for a reload, a thread-safe
    // report or a deciphered template. When it refuses, the report is emptied and the gathered
    // errors are not reported.
    if (m_reloading || IsThreadSafe() || deciphered || m_reportOptions->CheckPassword())
        reportErrors();
    else
        Clear();
}

void TvdxReport::SaveToStream(QIODevice &stream, bool saveChildren, bool saveDefaultValues, bool useGetAncestor)
{
    // The tree is written into the crypter's stream if there is one, else into the compressor's,
    // else directly. Afterwards the data moves outwards, from crypter to compressor to stream, so
    // it is ciphered first and compressed second; LoadFromStream undoes the two in the opposite
    // order.
    QIODevice *dest = &stream;
    std::unique_ptr<TvdxCustomCompressor> compressor;
    std::unique_ptr<TvdxCustomCrypter> crypter;
    if (m_reportOptions->Compressed() && vdxCompressorClass()) {
        compressor.reset(vdxCompressorClass()(nullptr));
        compressor->Report = this;
        compressor->SetIsVD3File(true);
        compressor->CreateStream();
        dest = compressor->Stream();
    }
    const QString password = m_reportOptions->Password();
    if (!password.isEmpty() && vdxCrypterClass()) {
        crypter.reset(vdxCrypterClass()(nullptr));
        crypter->CreateStream();
        dest = crypter->Stream();
    }
    m_reportOptions->SetPrevPassword(password);
    // Set on the report itself only for the time of writing, because the options are written from
    // there.
    if (!crypter)
        m_reportOptions->SetPassword(EncodePassword(password));
    try {
        // Merging with the text as read needs a direct write with the very settings keepAsRead
        // used for its reference copy: children, no default values, no ancestor. Any other save
        // writes the tree as it stands.
        if (m_asRead && dest == &stream && saveChildren && !saveDefaultValues && !useGetAncestor) {
            QBuffer now;
            now.open(QIODevice::WriteOnly);
            TvdxComponent::SaveToStream(now, saveChildren, saveDefaultValues, useGetAncestor);
            const QByteArray text = m_asRead->Merge(now.buffer());
            vdWriteWhole(stream, text.constData(), text.size());
        } else
            TvdxComponent::SaveToStream(*dest, saveChildren, saveDefaultValues, useGetAncestor);
    } catch (...) {
        m_reportOptions->SetPassword(password);
        throw;
    }
    // The plain password comes back on both ways out; if it stayed encoded, the next save would
    // encode it a second time.
    m_reportOptions->SetPassword(password);
    if (crypter) {
        // The crypter's output goes into the compressor if there is one, and only then does
        // Compress write to the stream.
        crypter->Crypt(compressor ? *compressor->Stream() : stream, EncodeAnsi(password));
        crypter.reset();
    }
    if (compressor)
        compressor->Compress(stream);
}

// Keeps two texts of the same template: the bytes as read and what the report writes right after
// loading. A later save passes its new text to Merge, which has this pair to work with.
void TvdxReport::keepAsRead(QIODevice &stream, qint64 start)
{
    QByteArray read;
    // If the stream cannot go back to the start, read stays empty and nothing is kept.
    if (stream.seek(start))
        read = stream.readAll();
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    try {
        SaveToStream(written, true, false, false);
    } catch (const Exception &) {
        // What cannot be written now fails the save that tries it.
        return;
    }
    if (!read.isEmpty())
        m_asRead = std::make_unique<TvdxTemplateAsRead>(read, written.buffer());
}

bool TvdxReport::LoadFromFile(const QString &fileName, bool exceptionIfNotFound)
{
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxLoadFromFileCommand(this, fileName, exceptionIfNotFound));
        // False here only says that nothing has been loaded yet; the queued command does the load
        // later.
        return false;
    }
    // Compared before the name is touched. Reloading the current file keeps its name throughout,
    // while another file's load drops the old name first and takes the new one only after the
    // check for existence.
    const bool own = fileName == m_fileName;
    Clear();
    if (!own)
        m_fileName.clear();
    const bool exists = vdIsRegularFile(fileName);
    // The report has been cleared by now, so a missing file leaves it empty and without a file
    // name unless it was the current one.
    if (!exists && !exceptionIfNotFound)
        return false;
    TvdxIOTransportFile transport(nullptr, true);
    if (!own)
        m_fileName = fileName;
    bool ok = false;
    try {
        ok = ProcessIOTransport(&transport, fileName, faRead);
    } catch (const Exception &e) {
        if (!exists && exceptionIfNotFound)
            throw;
        // An unreadable file: the reason goes into the error list.
        AddError(e.message());
        ok = false;
    }
    return exists && ok;
}

void TvdxReport::SaveToFile(const QString &fileName)
{
    TvdxIOTransportFile transport(nullptr, true);
    transport.BasePath = QFileInfo(fileName).absolutePath();
    // Nothing is caught here: an exception raised while writing reaches the caller, whereas
    // LoadFromFile turns read errors into error lines.
    ProcessIOTransport(&transport, fileName, faWrite);
}

bool TvdxReport::LoadFromFilter(TvdxCustomIOTransport *filter, const QString &fileName)
{
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxLoadFromCommand(this, filter, fileName));
        return false;
    }
    return ProcessIOTransport(filter, fileName, faRead);
}

bool TvdxReport::SaveToFilter(TvdxCustomIOTransport *filter, const QString &fileName)
{
    return ProcessIOTransport(filter, fileName, faWrite);
}

// Runs one load or save through a transport in a fixed order: open the filter, get the stream,
// move the data, free the stream, close the filter. The guard for the stream is declared after the
// one for the filter, so after an exception the stream is freed before the filter closes.
bool TvdxReport::ProcessIOTransport(TvdxCustomIOTransport *filter, const QString &fileName, TvdxFilterAccess access)
{
    if (!filter)
        return false;
    filter->FilterAccess = access;
    // If neither side names a file, the transport is offered the report's current file name
    // without its folder.
    if (fileName.isEmpty() && filter->FileName.isEmpty())
        filter->FileName = QFileInfo(m_fileName).fileName();
    filter->SetReport(this);
    // A template saved under a new name over a file it reads (its database,
    // a picture, an ancestor) would leave neither; over itself it is a save.
    // Asked in the save dialog, and again as the file takes its name.
    std::optional<TvdxReportReadFiles> reading;
    if (access == faWrite)
        reading.emplace(*this, QStringLiteral("template"));
    // On the way out after an error the filter is closed and the stream freed
    // by these guards; the normal path does both itself, so that a save that
    // cannot be committed raises its error instead of passing for done.
    struct Close {
        TvdxCustomIOTransport *f;
        bool done = false;
        ~Close()
        {
            if (!done) {
                try {
                    f->CloseFilter();
                } catch (const Exception &) {
                }
            }
            f->SetReport(nullptr);
        }
    } close{filter};
    bool result = filter->OpenFilter();
    // The guard still closes the filter on this way out and takes the report off it.
    if (!result)
        return false;
    if (access == faWrite)
        vdxRefuseOverReportInput(*this, fileName.isEmpty() ? filter->FileName : fileName, QStringLiteral("template"));
    QIODevice *stream = filter->GetStream(fileName);
    // An opened filter that gives no stream counts as a success: result is still true, and no
    // template data is moved here.
    if (!stream) {
        // Marked before the call, so that the guard does not close the filter again if CloseFilter
        // throws.
        close.done = true;
        filter->CloseFilter();
        return result;
    }
    struct Free {
        TvdxCustomIOTransport *f;
        QIODevice *s;
        ~Free()
        {
            if (!s)
                return;
            try {
                f->FreeStream(s);
            } catch (const Exception &) {
            }
        }
    } freeStream{filter, stream};
    // The name the transport settled on becomes the report's, and a later call without a name
    // starts from it.
    if (!filter->FileName.isEmpty())
        m_fileName = filter->FileName;
    // The ancestor is named from the folder the template goes to.
    if (access == faWrite)
        adjustParentReportPath(qobject_cast<TvdxIOTransportFile *>(filter) && !fileName.isEmpty() ? fileName : m_fileName);
    // When the transport answers true it has handled the stream itself, and neither the load nor
    // the save below runs.
    if (!filter->DoFilterProcessStream(stream, this)) {
        if (access == faRead) {
            LoadFromStream(*stream);
            result = m_streamLoaded;
        } else {
            try {
                SaveToStream(*stream, true, false, false);
            } catch (const Exception &) {
                // A writer stopped by a full disk: name the file and the reason.
                if (auto *f = dynamic_cast<TvdAtomicFile *>(stream); f && !f->failureText().isEmpty())
                    throw EFWriteError(vdSaveWriteMessage(f->fileName(), f->failureText()));
                throw;
            }
        }
    }
    // The guard is disarmed before the call, so a throw from FreeStream does not free the stream
    // twice; the other guard then still closes the filter.
    freeStream.s = nullptr;
    filter->FreeStream(stream);
    close.done = true;
    filter->CloseFilter();
    return result;
}

std::unique_ptr<TCustomIniFile> TvdxReport::GetIniFile() const { return vdCreateSettingsStore(m_iniFile); }

QString TvdxReport::GetApplicationFolder() const
{
    // A report being designed answers the current folder, any other the folder of the executable.
    // The slash is added only if missing, since a root folder already ends in one.
    QString dir = IsDesigning() ? QDir::currentPath() : QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
