// Preparation of a report: the data-set check, the template snapshot that
// undoes what the script changes while it runs, the script with every report
// object registered, the engine run, and progress reporting.
#include "report/vdxClass_report.h"
#include "report/vdxClass_band.h"

#include "core/vdFormat.h"
#include "core/vdUtils.h"
#include "core/vdXML.h"
#include "core/vdxProgress.h"
#include "core/vdxRes.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_export.h"
#include "report/vdxClass_picture.h"
#include "report/vdxDBSet.h"
#include "report/vdxDelayedCommands.h"
#include "report/vdxExpressionCache.h"
#include "report/vdxLongTexts.h"
#include "report/vdxPreviewPagesList.h"
#include "report/vdxPreviewServices.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

QString prepareRes(const char *key, const char *fallback)
{
    const QString k = QString::fromLatin1(key);
    const QString t = GetResStrByName(k);
    return (t.isEmpty() || t == k) ? QString::fromLatin1(fallback) : t;
}

// "%s" texts filled in order; a resource text that does not fit still shows its parts.
QString formatRes(const char *key, const char *fallback, const QStringList &args)
{
    QString fmt = prepareRes(key, fallback);
    // The stored text quotes with character references.
    fmt.replace(QLatin1String("&#34;"), QLatin1String("\""));
    QList<Variant> values;
    for (const QString &a : args)
        values << Variant(a);
    try {
        return Format(fmt, values);
    } catch (const Exception &) {
        return fmt + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    }
}

// Scripts know the prepared pages by the prepared-pages class, whichever
// class implements them.
const QString kPreviewPagesType = QStringLiteral("TvdxPreviewPages");

void bindObject(TovScript *script, const QString &name, QObject *obj, const QString &typ = QString())
{
    if (TovCustomVariable *v = script->FindLocal(name))
        v->SetValue(Variant::fromObject(obj));
    else if (!typ.isEmpty())
        script->AddVariable(name, typ, Variant::fromObject(obj));
    else
        script->AddObject(name, obj);
}

// Marks a flag for the duration of a scope.
struct FlagGuard {
    bool &flag;
    bool value;
    ~FlagGuard() { flag = value; }
};

} // namespace

void TvdxReport::SetTerminated(bool v)
{
    m_terminated = v;
    if (!m_script)
        return;
    if (v)
        m_script->Terminate();
    else if (m_script->Terminated())
        // A stop stays on the script until its main block runs again: a run
        // whose main block is empty would find its handlers stopped before
        // they start.
        m_script->ClearFlag(TovScript::FlagExit | TovScript::FlagTerminated);
}

void TvdxReport::BindScriptObjects()
{
    if (!m_script)
        return;
    TvdxCustomPreviewPages *pages = PreviewPages();
    bindObject(m_script.get(), QStringLiteral("Report"), this);
    bindObject(m_script.get(), QStringLiteral("PreviewPages"), pages, kPreviewPagesType);
    bindObject(m_script.get(), QStringLiteral("Engine"), m_engine.get());
    bindObject(m_script.get(), QStringLiteral("Outline"), pages ? pages->Outline() : nullptr);
}

TvdxComponent *TvdxReport::runningCopy(TvdxComponent *own, TvdxReport *active) const
{
    if (active == this || own->Name().isEmpty())
        return own;
    auto *copy = qobject_cast<TvdxComponent *>(active->FindObject(own->Name()));
    return copy && copy->Name() == own->Name() ? copy : own;
}

void TvdxReport::rebindScriptObjects()
{
    // The objects are new: script variables of their names see them again,
    // in the script of each template of the chain that names them.
    for (TvdxReport *r = this; r; r = r->m_parentReportObject.get())
        for (TvdxComponent *c : r->GetAllObjects())
            if (!c->IsAncestor() && !c->Name().isEmpty())
                if (TovCustomVariable *v = r->m_script->FindLocal(c->Name()))
                    v->SetValue(Variant::fromObject(r->runningCopy(c, this)));
}

bool TvdxReport::PrepareScript(TvdxReport *activeReport)
{
    TvdxReport *ancestor = m_parentReportObject.get();
    if (!ancestor) {
        if (!m_saveParentScript)
            m_saveParentScript = m_script->Parent();
    } else {
        if (!m_saveParentScript && m_script->Parent() != ancestor->Script())
            m_saveParentScript = m_script->Parent();
        if (m_saveParentScript)
            ancestor->m_saveParentScript = m_saveParentScript;
    }
    TvdxReport *active = activeReport ? activeReport : this;
    m_script->SetSharedItemsSource(vdxReportScriptModules);
    m_ancestorScriptFault.clear();

    if (ancestor) {
        TovScript *up = ancestor->Script();
        const TovAddedBy saved = up->AddedBy();
        up->SetAddedBy(ovAddedByReport);
        for (int i = 0; i < m_script->Count(); ++i) {
            auto *helper = dynamic_cast<TovMethodHelper *>(m_script->Items(i));
            if (!helper || helper->AddedBy != ovAddedByReport || up->FindLocal(helper->Name()))
                continue;
            TovCallMethodEvent handler = [this](QObject *, const QMetaObject *, const QString &methodName,
                                                Variant &params) -> Variant {
                return OnUserFunction ? OnUserFunction(methodName, params) : Variant();
            };
            up->AddMethod(helper->Syntax, handler, helper->Category, helper->Description);
        }
        up->SetAddedBy(saved);
        if (!ancestor->PrepareScript(active)) {
            // A script further up that failed is named by the line its
            // child made: the one between compiled nothing to point at.
            m_ancestorScriptFault = !ancestor->m_ancestorScriptFault.isEmpty()
                                        ? ancestor->m_ancestorScriptFault
                                        : formatRes("clScrError", "Script error at %s: %s",
                                                    {QLatin1String("Parent report: ") + m_parentReport +
                                                         QLatin1String(" Line: ") + up->ErrorPos,
                                                     up->ErrorMsg});
            AddError(m_ancestorScriptFault);
            return false;
        }
    }

    m_expressionCache->Clear();
    m_expressionCache->SetScriptLanguage(m_scriptLanguage);
    m_engine->NotifyList().clear();

    m_script->ClearItems(ovOwnerMark(active));
    struct AddedByGuard {
        TovScript *s;
        ~AddedByGuard() { s->SetAddedBy(0); }
    } addedByGuard{m_script.get()};
    m_script->SetAddedBy(ovOwnerMark(active));
    m_script->MainProg = true;
    m_script->SetParent(ancestor ? ancestor->Script() : m_saveParentScript);

    // The script's list is sorted by name: objects added in that order land
    // at its end instead of shifting the names after them. Equal names keep
    // their order, so the same one of them is added.
    const QList<TvdxComponent *> &all = GetAllObjects();
    std::vector<std::pair<QString, TvdxComponent *>> named;
    named.reserve(size_t(all.size()));
    for (TvdxComponent *c : all) {
        TvdxComponent *obj = runningCopy(c, active);
        obj->SetIsDesigning(false);
        obj->BeforeStartReport();
        if (auto *pic = qobject_cast<TvdxPictureView *>(obj))
            pic->SetPictureChanged(true);
        // Each object is known once, to the script of the template that
        // brings it: the running report's copy of what it inherits is named
        // by the ancestor's script, which the scripts below it see.
        if (!c->IsAncestor() && !c->Name().isEmpty())
            named.emplace_back(c->Name(), obj);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto &[name, obj] : named)
        m_script->AddObject(name, obj);

    TvdxCustomPreviewPages *pages = active->PreviewPages();
    m_script->AddObject(QStringLiteral("Report"), active);
    m_script->AddVariable(QStringLiteral("PreviewPages"), kPreviewPagesType, Variant::fromObject(pages));
    m_script->AddObject(QStringLiteral("Engine"), active->Engine());
    m_script->AddObject(QStringLiteral("Outline"), pages ? pages->Outline() : nullptr);
    m_script->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), Variant::null());
    m_script->AddVariable(QStringLiteral("Self"), QStringLiteral("TvdxView"), Variant::null());
    addScriptMethods(active);

    if (const auto &hook = vdxVD2Events().OnPrepareScript)
        hook(active);

    m_script->SetLines(m_scriptText);
    m_script->SetSyntaxType(m_scriptLanguage);
    bool ok = false;
    try {
        ok = m_script->Compile();
    } catch (const Exception &e) {
        // An unknown language raises while its grammar is selected.
        m_script->ErrorMsg = e.message();
    }
    if (!ok)
        AddError(formatRes("clScrError", "Script error at %s: %s", {m_script->ErrorPos, m_script->ErrorMsg}));
    m_isScriptObjectsAdded = ok;
    return ok;
}

bool TvdxReport::PrepareReport(bool clearLastReport)
{
    if (IsReportActionRunning()) {
        m_delayedCommands->AddCommand(new TvdxPrepareReportCommand(this, clearLastReport));
        return false;
    }
    m_preparing = true;
    bool result = false;
    {
        FlagGuard preparing{m_preparing, false};
        if (clearLastReport)
            PreviewPages()->Clear();
        if (TvdxCustomPreview *preview = Preview())
            preview->Init(this, PreviewPages());
        ClearErrors();
        SetTerminated(false);
        for (const QString &fault : std::as_const(m_templateFaults))
            AddError(fault);
        addMissingDataSetErrors();

        if (m_errors.isEmpty()) {
            const QString password = m_reportOptions->Password();
            std::unique_ptr<QIODevice> snapshot;
            std::optional<TvdxLongTexts> longTexts;
            QString snapshotFile;
            // The temporary file goes however the run ends, a failed write included.
            const auto removeSnapshotFile = qScopeGuard([&snapshotFile] {
                if (!snapshotFile.isEmpty())
                    QFile::remove(snapshotFile);
            });
            int splicingLine = 0;
            bool snapshotLost = false;
            if (m_engineOptions->DestroyForms()) {
                if (m_engineOptions->UseFileCache()) {
                    snapshotFile = NewTempFileNameIn(m_engineOptions->TempDir(), QStringLiteral("vdx"));
                    auto file = std::make_unique<QFile>(snapshotFile);
                    if (!snapshotFile.isEmpty() && file->open(QIODevice::ReadWrite | QIODevice::Truncate))
                        snapshot = std::move(file);
                }
                if (!snapshot) {
                    auto buffer = std::make_unique<QBuffer>();
                    buffer->open(QIODevice::ReadWrite);
                    snapshot = std::move(buffer);
                }
                m_reportOptions->SetPassword(QString());
                splicingLine = m_printOptions->SplicingLine();
                // Long texts stay out of it: the objects read back take them.
                longTexts.emplace(this, true);
                try {
                    SaveToStream(*snapshot, true, false, false);
                    // A small template waits in the file's buffer: a full disk shows here.
                    if (auto *file = qobject_cast<QFile *>(snapshot.get()); file && !file->flush())
                        throw EFWriteError(QStringLiteral("Stream write error: %1").arg(file->errorString()));
                } catch (const Exception &e) {
                    AddError(e.message());
                    snapshot.reset();
                    // Without it the run's changes could not be taken back:
                    // the template is worth more than this run.
                    snapshotLost = true;
                }
                longTexts->PutBack();
                m_reportOptions->SetPassword(password);
            }

            // The run's own progress window, from before the script's main
            // block until the preparation ends.
            struct RunProgress {
                TvdxReport *r;
                explicit RunProgress(TvdxReport *report) : r(report)
                {
                    if (!r->m_progressWhilePreparing || r->m_engineOptions->EnableThreadSafe())
                        return;
                    // Until the engine tells its pages, what is going on.
                    QString message;
                    try {
                        message = Format(prepareRes("prRunning", "Preparing page %d"), {Variant(1)});
                    } catch (const Exception &) {
                    }
                    // A streamed export's window already stands for the job.
                    if (r->m_exportProgress && r->m_progress)
                        r->m_progress->SetMessage(message);
                    else
                        r->showProgressWindow(message);
                    r->m_runProgress = true;
                }
                ~RunProgress()
                {
                    if (!std::exchange(r->m_runProgress, false))
                        return;
                    // A Stop that came after the run last looked still stops it.
                    if (r->m_progress && r->m_progress->Terminated() && !r->m_terminated)
                        r->SetTerminated(true);
                    if (r->m_exportProgress)
                        return;
                    r->closeProgressWindow();
                    // The window it blocked is the active one again.
                    QCoreApplication::processEvents();
                }
            } runProgress(this);
            try {
                if (OnBeginDoc && !snapshotLost)
                    OnBeginDoc(this);
                bool ran = false;
                if (!snapshotLost && PrepareScript()) {
                    if (OnAfterScriptCompile)
                        OnAfterScriptCompile(this);
                    if (m_script->Statement() && m_script->Statement()->Count() > 0) {
                        const ScriptRun run = scriptRun();
                        m_script->Execute();
                    }
                    if (!m_terminated)
                        ran = m_engine->Run(true, false, nullptr);
                    // What the host reads after the run: the last object put out.
                    flushSelf();
                    if (ran) {
                        if (OnEndDoc)
                            OnEndDoc(this);
                        result = true;
                    }
                }
                if (!ran)
                    if (QWidget *form = PreviewForm(); form && form != Preview())
                        form->close();
            } catch (const Exception &e) {
                QString line = e.message();
                if (!m_script->ErrorPos.isEmpty())
                    line += QLatin1Char(' ') + m_script->ErrorPos;
                AddError(line);
                // Pages of rows whose read broke off are no report: a preview
                // keeps none of them to show, print or export. (Pages that
                // stream to an export are dropped with its output.)
                if (dynamic_cast<const EvdxDatabaseError *>(&e) && Preview()) {
                    if (TvdxCustomPreviewPages *pages = PreviewPages())
                        pages->Clear();
                    if (QWidget *form = PreviewForm(); form && form != Preview())
                        form->close();
                }
            }

            if (snapshot) {
                const QStringList errors = m_errors;
                snapshot->seek(0);
                m_reloading = true;
                // The copy lacks what the reader refused (a link that closed a
                // circle): the template still has it.
                const QStringList faults = m_templateFaults;
                const auto duplex = m_printOptions->Duplex();
                // The ancestors the run's scripts were compiled under stay:
                // the report's script and its expressions refer to their
                // functions and to the objects they name, and run after the
                // preparation too (a click in the preview, an expression
                // asked afterwards). The snapshot names the same ones; the
                // copies it reads of them again are let go.
                const QString ranUnderName = m_parentReport;
                const bool scriptUnder =
                    m_parentReportObject && m_script->Parent() == m_parentReportObject->Script();
                std::unique_ptr<TvdxReport> ranUnder = detachAncestor();
                m_preparing = false;
                try {
                    LoadFromStream(*snapshot);
                } catch (const Exception &e) {
                    m_errors = errors;
                    AddError(e.message());
                }
                if (ranUnder && m_parentReport == ranUnderName) {
                    detachAncestor().reset();
                    m_parentReportObject = std::move(ranUnder);
                    if (scriptUnder)
                        m_script->SetParent(m_parentReportObject->Script());
                }
                if (longTexts)
                    longTexts->GiveTo(this);
                for (const QString &fault : faults)
                    AddTemplateFault(fault);
                m_reloading = false;
                m_preparing = true;
                m_reportOptions->SetPassword(password);
                m_printOptions->SetSplicingLine(splicingLine);
                m_printOptions->SetDuplex(duplex);
                rebindScriptObjects();
                snapshot.reset();
                const QStringList loadErrors = m_errors;
                m_errors = errors;
                for (const QString &line : loadErrors)
                    AddError(line);
            }
        }

        if (!m_errors.isEmpty()) {
            result = false;
            reportErrors();
        }
    }
    RunDelayedCommands();
    return result;
}

void TvdxReport::addMissingDataSetErrors()
{
    for (int i = 0; i < m_dataSets->Count(); ++i) {
        TvdxDataSetItem *item = m_dataSets->GetItem(i);
        if (!item->DataSet())
            AddError(formatRes("clDSNotExist", "Dataset \"%s\" does not exist", {item->DataSetName()}));
    }
    // So is a subreport whose page the reader could not find: it would print
    // nothing where the template shows it.
    for (const KeptReferences &kept : std::as_const(m_keptReferences))
        if (auto *sub = qobject_cast<TvdxSubreport *>(kept.obj.data()); sub && !sub->SubPage())
            for (const auto &[prop, value] : kept.values)
                if (prop == "Page")
                    AddError(QStringLiteral("Missing ") + value);
}

bool TvdxReport::prepareWholeJob(TvdxCustomExportFilter *filter)
{
    // What PrepareReport does around the engine's run, for a template without
    // script, events or dialogs.
    m_preparing = true;
    bool result = false;
    {
        FlagGuard preparing{m_preparing, false};
        ClearErrors();
        SetTerminated(false);
        for (const QString &fault : std::as_const(m_templateFaults))
            AddError(fault);
        addMissingDataSetErrors();
        if (m_errors.isEmpty()) {
            try {
                if (OnBeginDoc)
                    OnBeginDoc(this);
                InternalOnProgressStart(ptRunning);
                struct Stop {
                    TvdxReport *r;
                    ~Stop() { r->InternalOnProgressStop(ptRunning); }
                } stop{this};
                filter->BuildWholeJob(this);
                if (OnEndDoc)
                    OnEndDoc(this);
                result = true;
            } catch (const Exception &e) {
                AddError(e.message());
            }
        }
        if (!m_errors.isEmpty()) {
            result = false;
            reportErrors();
        }
    }
    RunDelayedCommands();
    return result;
}

bool TvdxReport::PreparePage(TvdxPage *aPage)
{
    ClearErrors();
    m_engine->NotifyList().clear();
    m_preparing = true;
    bool result = false;
    {
        FlagGuard preparing{m_preparing, false};
        m_script->SetSharedItemsSource(vdxReportScriptModules);
        for (TvdxComponent *c : GetAllObjects()) {
            if (auto *pic = qobject_cast<TvdxPictureView *>(c))
                pic->SetPictureChanged(true);
            c->BeforeStartReport();
            if (!m_isScriptObjectsAdded && !c->IsAncestor() && !c->Name().isEmpty())
                bindObject(m_script.get(), c->Name(), c);
        }
        if (!m_isScriptObjectsAdded)
            BindScriptObjects();
        result = m_engine->Run(false, false, aPage);
        flushSelf();
    }
    RunDelayedCommands();
    return result;
}

// ---------------------------------------------------------------------------
namespace {
QString progressText(TvdxReport *report, TvdxReport::TvdxProgressType type, int progress)
{
    const char *key = "prPrinting";
    const char *fallback = "Printing page %d";
    if (type == TvdxReport::ptRunning) {
        if (report->Engine()->FinalPass) {
            key = "prRunning";
            fallback = "Preparing page %d";
        } else {
            key = "prRunningFirst";
            fallback = "First pass: page %d";
        }
    } else if (type == TvdxReport::ptExporting) {
        key = "prExporting";
        fallback = "Exporting page %d";
    }
    try {
        return Format(prepareRes(key, fallback), {Variant(progress)});
    } catch (const Exception &) {
        return QString::number(progress);
    }
}
} // namespace

bool TvdxReport::progressWindowFor(TvdxProgressType type) const
{
    if (type == ptRunning && m_runProgress)
        return true;
    return (m_oldStyleProgress || type != ptRunning) && m_showProgress;
}

void TvdxReport::showProgressWindow(const QString &message)
{
    closeProgressWindow();
    // Above the window the run was started from, and taking its input even
    // when that window is modal.
    QWidget *owner = TvdxProgress::OwnerOfRun();
    // Just after a dialog (the print dialog) the window it gave the keys
    // back to may not be active yet: a run of the shown preview is its own.
    if (!owner && Preview() && Preview()->isVisible())
        owner = Preview()->window();
    m_progress = new TvdxProgress(owner);
    m_progress->Execute(0, message, true, false);
}

void TvdxReport::closeProgressWindow()
{
    m_exportProgress = false;
    delete m_progress.data();
}

void TvdxReport::letEventsThrough()
{
    // Often enough for a Stop to land at once and the window to follow.
    constexpr qint64 kEventIntervalMs = 15;
    if (m_progressEvents.isValid() && m_progressEvents.elapsed() < kEventIntervalMs)
        return;
    QCoreApplication::processEvents();
    m_progressEvents.start();
    if (m_progress && m_progress->Terminated() && !m_terminated)
        SetTerminated(true);
}

void TvdxReport::InternalOnProgressStart(TvdxProgressType progressType)
{
    if (OnProgressStart)
        OnProgressStart(this, progressType, 0);
    if (progressType == ptExporting)
        m_exportClock.start();
    if (m_engineOptions->EnableThreadSafe())
        return;
    // The whole preparation's window stays what it is, and shows an export
    // made within the run too.
    if (progressWindowFor(progressType) && !(progressType == ptRunning && m_runProgress)) {
        if (!(progressType == ptExporting && m_runProgress && m_progress))
            showProgressWindow();
        m_exportProgress = progressType == ptExporting;
    }
    if (TvdxCustomPreview *preview = Preview(); preview && progressType == ptRunning)
        preview->InternalOnProgressStart(this, progressType, 0);
    QCoreApplication::processEvents();
    m_progressEvents.invalidate();
}

void TvdxReport::InternalOnProgress(TvdxProgressType progressType, int progress)
{
    if (OnProgress)
        OnProgress(this, progressType, progress);
    if (m_engineOptions->EnableThreadSafe())
        return;
    if (progressWindowFor(progressType) && m_progress) {
        // While the window shows an export, the pages written are the job's
        // progress, not the pages the run feeding it made.
        if (!(progressType == ptRunning && m_exportProgress)) {
            QString message = progressText(this, progressType, progress);
            // Long label runs: how fast the pages go out, once that means something.
            if (progressType == ptExporting && m_exportClock.isValid() && m_exportClock.elapsed() >= 1000)
                message += QStringLiteral(" (%1 pages/s)").arg(qint64(progress * 1000.0 / m_exportClock.elapsed()));
            m_progress->SetMessage(message);
        }
        if (m_progress->Terminated())
            SetTerminated(true);
    }
    if (TvdxCustomPreview *preview = Preview(); preview && progressType == ptRunning)
        preview->InternalOnProgress(this, progressType, progress - 1);
    letEventsThrough();
}

void TvdxReport::InternalOnProgressStop(TvdxProgressType progressType)
{
    if (OnProgressStop)
        OnProgressStop(this, progressType, 0);
    if (m_engineOptions->EnableThreadSafe())
        return;
    if (progressWindowFor(progressType) && !(progressType == ptRunning && m_runProgress)) {
        // An export made within the run gives the run its window back.
        if (progressType == ptExporting && m_runProgress)
            m_exportProgress = false;
        else
            closeProgressWindow();
    }
    if (TvdxCustomPreview *preview = Preview(); preview && progressType == ptRunning)
        preview->InternalOnProgressStop(this, progressType, 0);
    QCoreApplication::processEvents();
}

void TvdxReport::SetProgressMessage(const QString &value, bool isHint, bool bHandleMessage)
{
    if (m_engineOptions->EnableThreadSafe())
        return;
    if (m_oldStyleProgress && m_engine->Running && m_showProgress && m_progress)
        m_progress->SetMessage(value);
    if (auto *form = qobject_cast<TvdxCustomPreviewForm *>(m_previewForm.data()))
        form->SetMessageText(value, isHint);
    if (bHandleMessage)
        QCoreApplication::processEvents();
}
