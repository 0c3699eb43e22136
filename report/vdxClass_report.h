// The report object: root of a template's component tree and the object
// through which applications load and save templates (.vd3 files).
#pragma once
#include "platform/Interrupt.h"
#include "core/vdVariant.h"
#include "core/vdxRecentCache.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_options.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class TCustomIniFile;
class TovScript;
class TvdxVariables;
class TvdxStyles;
class TvdxExpressionCache;
class TovCustomVariable;
class TvdxDelayedCommandManager;
class TvdxPreviewPagesList;
class TvdxCustomPreview;
class TvdxTemplateAsRead;
class TvdxCustomExportFilter;
class TvdxReportPage;
class TvdxView;
class TvdxProgress;
class QTimer;

// A failed report expression.
VD_DECLARE_EXCEPTION(EReportScriptError, Exception)

// The module's global lock: template reading of thread-safe reports.
QRecursiveMutex &vdxGlobalLock();
// Process-wide variables that scripts see as vdxGlobalVariables.
TvdxVariables *vdxGlobalVariables();
// Registers the report classes that templates name (once per process).
void vdxRegisterReportClasses();

class TvdxReport;
// Process-wide hooks for templates of an older generation. The library sets
// none of them; the report consults them.
struct TvdxVD2Events {
    std::function<void(const QString &varName, Variant &value)> OnGetValue;
    std::function<void(QObject *sender)> OnPrepareScript;
    // True when the hook read the template itself.
    std::function<bool(TvdxReport *report, QIODevice &stream)> OnLoad;
    std::function<Variant(Variant &params)> OnGetScriptValue;
    // File-dialog pattern of the older files.
    QString Filter;
};
TvdxVD2Events &vdxVD2Events();

class TvdxReport : public TvdxComponent {
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString ParentReport READ ParentReport WRITE SetParentReport)
    Q_PROPERTY(QString DataSetName READ DataSetName WRITE SetDataSetName)
    Q_PROPERTY(bool DotMatrixReport READ DotMatrixReport WRITE SetDotMatrixReport)
    Q_PROPERTY(TvdxEngineOptions *EngineOptions READ EngineOptions WRITE SetEngineOptions)
    Q_PROPERTY(TvdxPreviewOptions *PreviewOptions READ PreviewOptions WRITE SetPreviewOptions)
    Q_PROPERTY(TvdxPrintOptions *PrintOptions READ PrintOptions WRITE SetPrintOptions)
    Q_PROPERTY(TvdxReportOptions *ReportOptions READ ReportOptions WRITE SetReportOptions)
    Q_PROPERTY(QString IniFile READ IniFile WRITE SetIniFile)
    Q_PROPERTY(bool OldStyleProgress READ OldStyleProgress WRITE SetOldStyleProgress)
    Q_PROPERTY(QString ScriptLanguage READ ScriptLanguage WRITE SetScriptLanguage)
    Q_PROPERTY(QStringList ScriptText READ ScriptText WRITE SetScriptText)
    Q_PROPERTY(bool ShowProgress READ ShowProgress WRITE SetShowProgress)
    Q_PROPERTY(bool StoreInDFM READ StoreInDFM WRITE SetStoreInDFM)
    Q_PROPERTY(QString OnReportPrint READ OnReportPrint WRITE SetOnReportPrint)
    Q_PROPERTY(QString OnRunDialogs READ OnRunDialogs WRITE SetOnRunDialogs)
    Q_PROPERTY(QString OnStartReport READ OnStartReport WRITE SetOnStartReport)
    Q_PROPERTY(QString OnStopReport READ OnStopReport WRITE SetOnStopReport)
    Q_CLASSINFO("type:OnReportPrint", "TvdxNotifyEvent")
    Q_CLASSINFO("type:OnRunDialogs", "TvdxRunDialogsEvent")
    Q_CLASSINFO("type:OnStartReport", "TvdxNotifyEvent")
    Q_CLASSINFO("type:OnStopReport", "TvdxNotifyEvent")
    Q_CLASSINFO("default:DotMatrixReport", "False")
    Q_CLASSINFO("default:OldStyleProgress", "False")
    Q_CLASSINFO("default:ShowProgress", "True")
    Q_CLASSINFO("default:StoreInDFM", "True")
public:
    enum TvdxInheriteMode { imDefault, imDelete, imRename };
    enum TvdxProgressType { ptRunning, ptExporting, ptPrinting };

    Q_INVOKABLE explicit TvdxReport(TvdComponent *owner = nullptr);
    ~TvdxReport() override;

    TvdxReport *Report() const override { return const_cast<TvdxReport *>(this); }
    bool vdxIsReport() const override { return true; }
    QString GetDescription() const override;
    void Clear() override;
    TvdComponent *FindObject(const QString &name) const override;

    // --- published
    QString Version() const { return m_version; }
    void SetVersion(const QString &) { m_version = QStringLiteral("2023.2"); }
    QString ParentReport() const { return m_parentReport; }
    void SetParentReport(const QString &value);
    QString DataSetName() const;
    void SetDataSetName(const QString &value);
    TvdxDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TvdxDataSet *value);
    bool DotMatrixReport() const { return m_dotMatrixReport; }
    void SetDotMatrixReport(bool v) { m_dotMatrixReport = v; }
    QString IniFile() const { return m_iniFile; }
    void SetIniFile(const QString &v) { m_iniFile = v; }
    bool OldStyleProgress() const { return m_oldStyleProgress; }
    void SetOldStyleProgress(bool v) { m_oldStyleProgress = v; }
    QString ScriptLanguage() const { return m_scriptLanguage; }
    void SetScriptLanguage(const QString &v) { m_scriptLanguage = v; }
    QStringList ScriptText() const { return m_scriptText; }
    void SetScriptText(const QStringList &v) { m_scriptText = v; }
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool v) { m_showProgress = v; }
    bool StoreInDFM() const { return m_storeInDFM; }
    void SetStoreInDFM(bool v) { m_storeInDFM = v; }
    QString OnReportPrint() const { return m_onReportPrint; }
    void SetOnReportPrint(const QString &v) { m_onReportPrint = v; }
    QString OnRunDialogs() const { return m_onRunDialogs; }
    void SetOnRunDialogs(const QString &v) { m_onRunDialogs = v; }
    QString OnStartReport() const { return m_onStartReport; }
    void SetOnStartReport(const QString &v) { m_onStartReport = v; }
    QString OnStopReport() const { return m_onStopReport; }
    void SetOnStopReport(const QString &v) { m_onStopReport = v; }

    TvdxEngineOptions *EngineOptions() const { return m_engineOptions.get(); }
    void SetEngineOptions(TvdxEngineOptions *v) { m_engineOptions->Assign(v); }
    TvdxPreviewOptions *PreviewOptions() const { return m_previewOptions.get(); }
    void SetPreviewOptions(TvdxPreviewOptions *v) { m_previewOptions->Assign(v); }
    TvdxPrintOptions *PrintOptions() const { return m_printOptions.get(); }
    void SetPrintOptions(TvdxPrintOptions *v) { m_printOptions->Assign(v); }
    TvdxReportOptions *ReportOptions() const { return m_reportOptions.get(); }
    void SetReportOptions(TvdxReportOptions *v) { m_reportOptions->Assign(v); }
    // Data sets the template uses, and those the application offers.
    TvdxReportDataSets *DataSets() const { return m_dataSets.get(); }
    TvdxReportDataSets *EnabledDataSets() const { return m_enabledDataSets.get(); }
    // Data set of DataSets by user name or component name (ignoring case).
    TvdxDataSet *GetDataset(const QString &alias) const;
    QString GetAlias(TvdxDataSet *dataSet) const;
    // Splits Customers."Name" into the data set and the field name.
    void GetDatasetAndField(const QString &complexName, TvdxDataSet *&dataSet, QString &field) const;
    void GetDataSetList(QList<QPair<QString, TvdxDataSet *>> &list, bool onlyDB = false) const;
    // The global list, or the data sets the application offers this report.
    void GetActiveDataSetList(QList<QPair<QString, TvdxDataSet *>> &list) const;

    // The engine and the prepared pages (stand-ins until their subsystems register theirs).
    TvdxCustomEngine *Engine() const { return m_engine.get(); }
    // The current and the main prepared-page sets.
    TvdxCustomPreviewPages *PreviewPages() const;
    TvdxCustomPreviewPages *MainPreviewPages() const;

    // --- public state
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &v) { m_fileName = v; }
    bool Modified() const { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    QString CurObject() const { return m_curObject; }
    // Taken by value: the engine names each object it fills with a fresh copy
    // of its name, moved in.
    void SetCurObject(QString v) { m_curObject = std::move(v); }
    bool Reloading() const { return m_reloading; }
    void SetReloading(bool v) { m_reloading = v; }
    // Also true once the process got Ctrl+C under the tools' handler.
    bool Terminated() const { return m_terminated || vdInterruptRequested(); }
    // Setting True also stops a running script.
    void SetTerminated(bool v);
    // Asked by the loops of a run (a script's, a wait for a locked database
    // file): true once the run is to stop (the user's Stop, Ctrl+C or
    // SIGTERM). While the report is made under a window that can stop it, that
    // window's events go through now and then: every eighth call, or every
    // call of a loop that waits rather than works.
    bool QueryStop(bool waiting = false);
    bool StreamLoaded() const { return m_streamLoaded; }
    // The engine options as the last load read them from the template,
    // before the running ones were put back over them; handed over once (none
    // when no template was read since). Whoever saves the template again
    // (the designer) puts them back, so a save keeps what the file said.
    std::unique_ptr<TvdxEngineOptions> TakeTemplateEngineOptions() { return std::move(m_templateEngineOptions); }
    int PagesCount() const { return Objects().Count(); }
    TvdxPage *Pages(int index) const;
    TvdxVariables *Variables() const { return m_variables.get(); }
    // Names of the system variables, in their fixed order.
    const QStringList &SysVariables() const { return m_sysVariables; }
    QStringList &DrillState() { return m_drillState; }
    // The report's styles, written into the template under "Styles".
    TvdxStyles *Styles() const { return m_styles.get(); }

    // The value of an expression of the report's script language, evaluated
    // in aScript (none: the report's script). A failed expression adds
    // "CurObject: message" to the error list and raises EReportScriptError
    // (IgnoreExprError: the expression text is the value).
    Variant Calc(const QString &expr, TovScript *aScript = nullptr);
    // A field's value as expressions see it: nulls become the field type's
    // empty value when the engine options convert them.
    Variant DataSetFieldValue(TvdxDataSet *ds, const QString &field);
    // While one lives, expressions are worked out as before a run (the name
    // of a file the template will read): the report's own functions (IIF,
    // Get) are known, a data field is not read (no row is open yet: the
    // expression fails), and once it ends the error list is as it was.
    class TCalcBeforeRun {
    public:
        explicit TCalcBeforeRun(TvdxReport &report);
        ~TCalcBeforeRun();
        TCalcBeforeRun(const TCalcBeforeRun &) = delete;
        TCalcBeforeRun &operator=(const TCalcBeforeRun &) = delete;

    private:
        TvdxReport &m_report;
        QStringList m_errors;
        bool m_lent = false; // the report's functions added for the while
    };
    // Calc for a script's own call: errors are raised as "Error in Calc
    // expression:" and the message, without an error line.
    Variant CalcFromScript(const QString &expr);
    // The object the running expressions see as Self.
    TvdxComponent *SelfValue() const { return m_selfValue; }
    void SetSelfValue(TvdxComponent *value);
    // The same for the object being put out, several times per object and
    // row: the script's Self takes it when a script or a host hook next
    // runs (at once while one runs), not on every call.
    void SetSelfForOutput(TvdxComponent *value);
    // The script variable "Value" that views fill while they compute.
    Variant LocalValue() const;
    void SetLocalValue(const Variant &value);

    // --- preparation (vdxClass_report_prepare.cpp)
    bool PrepareReport(bool clearLastReport = true);
    bool PrepareScript(TvdxReport *activeReport = nullptr);
    bool PreparePage(TvdxPage *aPage);
    TovScript *Script() const { return m_script.get(); }
    TvdxExpressionCache *ExpressionCache() const { return m_expressionCache.get(); }
    bool CaseSensitiveExpressions() const;
    void SetCaseSensitiveExpressions(bool value);
    bool Preparing() const { return m_preparing; }
    bool IsScriptObjectsAdded() const { return m_isScriptObjectsAdded; }
    // Declares a host function for scripts, answered by OnUserFunction.
    void AddFunction(const QString &funcName, const QString &category = QString(),
                     const QString &description = QString());
    void DoNotifyEvent(QObject *obj, const QString &eventName, bool runAlways = false);
    void DoParamEvent(const QString &eventName, Variant &params, bool runAlways = false);
    void DoBeforePrint(TvdxReportComponent *c);
    void DoAfterPrint(TvdxReportComponent *c);
    void DoPreviewClick(TvdxView *v, TvdxMouseButton button, TvdxShiftState shift, bool &modified,
                        TvdxInteractiveEventsParams &eventParams, bool dblClick = false);
    void DoMouseEnter(TvdxView *sender, TvdxComponent *aPreviousObject, TvdxInteractiveEventsParams &eventParams);
    void DoMouseLeave(TvdxView *sender, int x, int y, TvdxComponent *aNextObject,
                      TvdxInteractiveEventsParams &eventParams);
    void DoMouseUp(TvdxView *sender, int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams);
    // For hosts that prepare without a preview to follow the run (the
    // designer's runs): the progress window with its Stop button shows for
    // the whole preparation, the script's main block included, whatever
    // ShowProgress says, and a script that loops lets the window's events
    // through, so Stop or Esc ends it.
    bool ProgressWhilePreparing() const { return m_progressWhilePreparing; }
    void SetProgressWhilePreparing(bool v) { m_progressWhilePreparing = v; }
    virtual void InternalOnProgressStart(TvdxProgressType progressType);
    virtual void InternalOnProgress(TvdxProgressType progressType, int progress);
    virtual void InternalOnProgressStop(TvdxProgressType progressType);
    void SetProgressMessage(const QString &value, bool isHint = false, bool bHandleMessage = true);

    // --- entry points (vdxClass_report_show.cpp)
    void ShowReport(bool clearLastReport = true);
    void ShowPreparedReport();
    void RefreshActivePreviewedReport();
    void DesignReport(bool modal = true, bool mdiChild = false);
    void DesignReport(QObject *iDesigner, QObject *editor);
    void DesignReportInPanel(QWidget *panel);
    bool DesignPreviewPage();
    bool Print();
    bool Export(TvdxCustomExportFilter *filter);
    // Prepares the report and exports it through the filter. Where no page
    // depends on later ones, each page goes to the filter as soon as it is
    // final and is dropped then, so a run of any length holds a few pages;
    // otherwise (two passes, total pages, subreports, post-processed
    // objects, a preview, a page selection) the report is prepared whole
    // first. False when preparing or exporting failed or was stopped.
    bool PrepareAndExport(TvdxCustomExportFilter *filter);
    // Whether PrepareAndExport streams the pages to that filter.
    bool CanStreamExport(TvdxCustomExportFilter *filter);
    void SelectPrinter();
    bool IsReportActionRunning() const;
    void RunDelayedCommands();
    TvdxDelayedCommandManager *DelayedCommands() const { return m_delayedCommands.get(); }
    TvdxPreviewPagesList *PreviewPagesList() const { return m_previewPagesList.get(); }
    void SetPreviewPages(TvdxCustomPreviewPages *value);
    void SetMainPreviewPages(TvdxCustomPreviewPages *value);
    TvdxCustomPreview *Preview() const;
    void SetPreview(TvdxCustomPreview *value);
    QWidget *PreviewForm() const;
    TvdxCustomDesigner *Designer() const { return m_designer; }
    void SetDesigner(TvdxCustomDesigner *value) { m_designer = value; }
    // The 50 ms timer that prepares a shown report from the preview's loop.
    QTimer *Timer() const { return m_timer.get(); }
    // Binds "Report", "PreviewPages", "Engine" and "Outline" to the current objects.
    void BindScriptObjects();

    // --- events of the host program
    std::function<void(TvdxReport *)> OnBeginDoc, OnEndDoc, OnAfterScriptCompile, OnPreview;
    std::function<void(const QString &varName, Variant &value)> OnGetValue;
    std::function<void(TvdxReport *, const QString &varName, Variant &value)> OnNewGetValue;
    std::function<Variant(const QString &methodName, Variant &params)> OnUserFunction;
    std::function<void(TvdxReportComponent *)> OnBeforePrint, OnAfterPrint;
    // Builds an object (a table) at print time instead of its own script
    // event: True when it did.
    std::function<bool(TvdxReportComponent *)> OnObjectManualBuild;
    std::function<void(TvdxReport *, TvdxProgressType, int)> OnProgressStart, OnProgress, OnProgressStop;
    std::function<void(TvdxView *, TvdxMouseButton, TvdxShiftState, bool &modified)> OnClickObject,
        OnDblClickObject;
    std::function<void(TvdxView *)> OnMouseEnter, OnMouseLeave;
    // The object under the mouse in the preview.
    std::function<void(TvdxComponent *)> OnMouseOverObject;
    // Loads the template of a detail report in place of its file: True when it did.
    std::function<bool(TvdxReport *detail, const QString &templateName)> OnLoadDetailTemplate;
    std::function<void(QObject *sender)> OnClosePreview;
    // Printing: before the first page and after the job, and for every page
    // sent to the printer with the copy it belongs to.
    std::function<void(TvdxReport *)> OnPrintReport, OnAfterPrintReport;
    std::function<void(TvdxReportPage *page, int copyNo)> OnPrintPage;

    // Whether the report runs with thread-safe engine options.
    bool IsThreadSafe() const;
    // Data-set lookup of components (nothing for a missing report: the global list).
    static TvdxDataSet *FindDataSetOf(TvdxReport *report, TvdxDataSet *dataSet, const QString &dsName);

    // Error list: sorted, each line once.
    const QStringList &Errors() const { return m_errors; }
    void AddError(const QString &line);
    void ClearErrors() { m_errors.clear(); }
    // What of the template read no run can go past (ancestors that come
    // round again, nest too deep or are missing; child bands in a circle),
    // each with the chain it was found in. A preparation refuses to start
    // while there are any; reading another template forgets them.
    const QStringList &TemplateFaults() const { return m_templateFaults; }
    void AddTemplateFault(const QString &line);
    // Whether an error line of the reader says one of the faults, which
    // say it again with their chains (a run that refuses to start does).
    bool IsTemplateFault(const QString &line) const;
    // "The following error(s) have occured:", CR LF and the lines.
    QString ErrorMessage() const;
    // The serializer reading this report, while it reads.
    TvdxXMLSerializer *XMLSerializer() const { return m_xmlSerializer; }
    void SetXMLSerializer(TvdxXMLSerializer *s) { m_xmlSerializer = s; }
    // Object of the ancestor template that Name stands for (none without ancestor).
    virtual void GetAncestor(const QString &name, TvdPersistent *&ancestor);

    // --- inheritance (vdxClass_inherit.cpp)
    // The separate report holding the ancestor template's content.
    TvdxReport *ParentReportObject() const { return m_parentReportObject.get(); }
    // Loads the ancestor template instead of the file road when set.
    std::function<void(TvdxReport *report, const QString &templateName)> OnLoadTemplate;
    // Turns this report into one that inherits from the template; False when
    // it is the report's own file, the ancestor cannot be read or the user cancels.
    bool InheritFromTemplate(const QString &templName, TvdxInheriteMode inheriteMode = imDefault);

    // --- templates
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream, bool saveChildren = true, bool saveDefaultValues = false,
                      bool useGetAncestor = false) override;
    // False when the file is missing, unreadable or not a readable template
    // (the reasons are in Errors).
    bool LoadFromFile(const QString &fileName, bool exceptionIfNotFound = false);
    // Raises when the file cannot be written.
    void SaveToFile(const QString &fileName);
    bool LoadFromFilter(TvdxCustomIOTransport *filter, const QString &fileName);
    bool SaveToFilter(TvdxCustomIOTransport *filter, const QString &fileName);
    bool ProcessIOTransport(TvdxCustomIOTransport *filter, const QString &fileName, TvdxFilterAccess access);
    void CheckDataPage();
    std::unique_ptr<TCustomIniFile> GetIniFile() const;
    QString GetApplicationFolder() const;
    void WriteNestedProperties(TvdXMLItem *item, TvdPersistent *ancestor) override;
    bool ReadNestedProperty(TvdXMLItem *item) override;
    bool AcceptsRootElement(const QString &elementName) const override;
    // References a load could not resolve (a data set the application does
    // not offer now, an object the template lacks) stay as they were written:
    // saving the report puts them back while they stay empty.
    void vdxKeepReference(TvdPersistent *obj, const QString &propName, const QString &value) override;
    bool vdxKeepsReferences() const override { return !m_keptReferences.isEmpty(); }
    QString vdxKeptReference(TvdPersistent *obj, const char *propName, bool set) override;
    // The tree's name index, then the names of the components it owns.
    bool vdxFindByName(const QString &name, TvdComponent *&found) const override;
    // A hidden ancestor copy, while it reads the report's content: a name
    // of none of its objects is what the report finds outside its own tree
    // (the application's data sets), so the copy's bands read them too.
    TvdComponent *vdxFindOutside(const QString &name) const override;
    // Room for that many names in the report's tables (a template about to be read).
    void ReserveNames(qsizetype count);

    // Password kept in templates: every UTF-16 unit lowered by 10 (raised when read).
    static QString EncodePassword(const QString &plain);
    static QString DecodePassword(const QString &stored);

    TvdxGetCustomDataEvent OnGetCustomData;
    TvdxSaveCustomDataEvent OnSaveCustomData;
    // Receives the connection strings that ReportOptions.ConnectionName finds
    // in the settings; the options call it, so they hold it.
    using TvdxSetConnectionEvent = std::function<void(const QString &connString)>;
    const TvdxSetConnectionEvent &OnSetConnection() const { return m_reportOptions->OnSetConnection; }
    void SetOnSetConnection(TvdxSetConnectionEvent handler) { m_reportOptions->OnSetConnection = std::move(handler); }
    // The designer's connection editor: the current string in, the edited one out.
    std::function<QString(const QString &connString)> OnEditConnection;
    // How load errors are shown (error box, nothing, or an exception).
    int SilentMode() const;
    void SetSilentMode(int mode);

protected:
    void Notification(TvdComponent *component, Operation operation) override;
    void ValidateRename(TvdComponent *component, const QString &curName, const QString &newName,
                        const TvdNameKey &newKey) override;

private:
    // Whether the component hangs below this report.
    bool inTree(const TvdComponent *component) const;
    // While loading, a name may also stand for an enabled data set.
    TvdComponent *findLoadingDataSet(const QString &name) const;
    // A name that stands for a data set enabled for the report.
    TvdComponent *findEnabledDataSet(const QString &name) const;
    friend class TvdxPreviewPagesList;
    bool resolve(const QString &expr, Variant &value);
    Variant calc(const QString &expr, TovScript *aScript, bool fromScript);
    void addScriptMethods(TvdxReport *activeReport);
    void onTimer();
    void reportErrors();
    // Whether the progress window shows for progress of that type.
    bool progressWindowFor(TvdxProgressType type) const;
    void showProgressWindow(const QString &message = QString());
    void closeProgressWindow();
    // Lets the window's events through now and then while a run goes on; a
    // Stop pressed in the progress window then stops the run.
    void letEventsThrough();
    // PrepareReport for a filter that writes the whole job itself.
    bool prepareWholeJob(TvdxCustomExportFilter *filter);
    // After preparing for an export: why the run holds nothing to export (no
    // page, or nothing the filter would write); empty when it holds something.
    QString emptyRunReason(TvdxCustomExportFilter *filter, bool whole);
    // "Dataset ... does not exist" for each listed data set not found.
    void addMissingDataSetErrors();
    void fixDataSets();
    void readTree(QIODevice &stream, bool &deciphered);
    void loadAncestor(const QString &value);
    // Takes the ancestor report away; a script that ran below the ancestor's
    // gets back the parent program it had before.
    std::unique_ptr<TvdxReport> detachAncestor();
    // The same, the ancestor freed.
    void dropAncestor();
    void adjustParentReportPath(const QString &target);
    void setAncestorFlags(bool value);
    // Keeps the template as its stream holds it from Start on, for a save
    // while an ancestor could not be read.
    void keepAsRead(QIODevice &stream, qint64 start);
    // The running report's object of the same name as one of this report's
    // own (an ancestor's), else that object itself.
    TvdxComponent *runningCopy(TvdxComponent *own, TvdxReport *active) const;
    // After the template snapshot is read back: every script of the chain
    // names the report's new objects.
    void rebindScriptObjects();

    QString m_curObject;
    TvdxDataSet *m_dataSet = nullptr;
    QString m_dataSetName;
    bool m_dotMatrixReport = false;
    QStringList m_drillState;
    QStringList m_errors;
    QStringList m_templateFaults;
    QString m_fileName;
    QString m_iniFile;
    bool m_modified = false;
    bool m_oldStyleProgress = false;
    QString m_parentReport;
    std::unique_ptr<TvdxReport> m_parentReportObject;
    // The report whose content this hidden ancestor copy is reading (none
    // once read): its references find outside components there.
    TvdxReport *m_contentOf = nullptr;
    // The templates of this report's load whose ancestors are loading, by
    // file, outermost first. Each load has its own: another report loading
    // meanwhile (from a dialog's event loop) has nothing to do with it.
    QStringList m_ancestorChain;
    // Error lines of an ancestor's load that name the way to it.
    QSet<QString> m_ancestorErrors;
    // A load of this report has decoded the password it read.
    bool m_passwordDecoded = false;
    bool m_reloading = false;
    QString m_scriptLanguage;
    QStringList m_scriptText;
    bool m_showProgress = true;
    bool m_storeInDFM = true;
    std::shared_ptr<TvdxStyles> m_styles;
    QStringList m_sysVariables;
    bool m_terminated = false;
    std::unique_ptr<TvdxVariables> m_variables;
    QString m_version;
    TvdxXMLSerializer *m_xmlSerializer = nullptr;
    bool m_streamLoaded = false;
    QString m_onReportPrint, m_onRunDialogs, m_onStartReport, m_onStopReport;
    std::unique_ptr<TvdxEngineOptions> m_engineOptions;
    std::unique_ptr<TvdxEngineOptions> m_templateEngineOptions;
    // An ancestor of the template read (at any depth) could not be read
    // (missing, no file, in a circle, too deep); the template as its file
    // holds it, which a save then writes back with what changed since.
    bool m_ancestorUnread = false;
    std::unique_ptr<TvdxTemplateAsRead> m_asRead;
    std::unique_ptr<TvdxPreviewOptions> m_previewOptions;
    std::unique_ptr<TvdxPrintOptions> m_printOptions;
    std::unique_ptr<TvdxReportOptions> m_reportOptions;
    std::unique_ptr<TvdxReportDataSets> m_dataSets;
    std::unique_ptr<TvdxReportDataSets> m_enabledDataSets;
    std::unique_ptr<TvdxCustomEngine> m_engine;
    std::unique_ptr<TvdxPreviewPagesList> m_previewPagesList;
    std::unique_ptr<TovScript> m_script;
    std::unique_ptr<TvdxExpressionCache> m_expressionCache;
    std::unique_ptr<TvdxDelayedCommandManager> m_delayedCommands;
    std::unique_ptr<QTimer> m_timer;
    TovScript *m_saveParentScript = nullptr;
    // The error line of the last PrepareScript when an ancestor's script
    // failed to compile (empty otherwise).
    QString m_ancestorScriptFault;
    bool m_preparing = false;
    bool m_isScriptObjectsAdded = false;
    // Variables whose expression text is being evaluated (cycle guard).
    QStringList m_evaluatingVariables;
    bool m_fieldsUnread = false;
    QPointer<QWidget> m_preview;
    QPointer<QWidget> m_previewForm;
    TvdxCustomDesigner *m_designer = nullptr;
    // Owned, but a child of the window the run started from: it may go with that window.
    QPointer<TvdxProgress> m_progress;
    bool m_progressWhilePreparing = false;
    // m_progress is the whole preparation's window (ProgressWhilePreparing).
    bool m_runProgress = false;
    // m_progress shows an export: a run that feeds it pages (a streamed
    // export) shares the window, which the export closes when it ends.
    bool m_exportProgress = false;
    // Passes of a script's loops asked to stop, counted while a window can stop them.
    quint32 m_stopPolls = 0;
    // Since the export's progress started: its message then shows the rate.
    QElapsedTimer m_exportClock;
    // Since events were last let through during a run: thousands of small
    // pages a second would otherwise spend their time polling for events.
    QElapsedTimer m_progressEvents;
    QPointer<TvdxComponent> m_selfValue;
    // Self was set for output and the script's variable does not hold it yet.
    bool m_selfPending = false;
    // Scripts and host hooks of this report running now: Self is written at once.
    int m_scriptRuns = 0;
    void writeSelf(TvdxComponent *value);
    void flushSelf()
    {
        if (m_selfPending)
            writeSelf(m_selfValue.data());
    }
    // Held while a script or host hook of this report runs.
    struct ScriptRun {
        int &runs;
        ~ScriptRun() { --runs; }
    };
    [[nodiscard]] ScriptRun scriptRun()
    {
        flushSelf();
        ++m_scriptRuns;
        return {m_scriptRuns};
    }
    // The script's "Self", set for every view printed: looked up again only
    // when the script's items have changed since.
    TovCustomVariable *m_selfVariable = nullptr;
    quint64 m_selfVariableVersion = ~quint64(0);
    // What setting Self gave last: the variable, the class of the object set
    // and the class the variable then held. Forgotten when the variable is
    // looked up again.
    struct SelfSet {
        const TovCustomVariable *variable = nullptr;
        const QMetaObject *valueClass = nullptr, *heldClass = nullptr;
    };
    SelfSet m_lastSelfSet;
    // The last script error given its place (line, column, handler): an
    // event handler that failed inside another one's call is placed once,
    // by the innermost handler.
    QString m_placedScriptError;
    // Where a name splits into data set and field, and the field: the same
    // few expressions name their fields on every row.
    struct FieldSplit {
        qsizetype dot = -1;
        QString field;
    };
    mutable TvdxRecentCache<QString, FieldSplit, 8> m_fieldSplits;
    // Names of the components the report owns (case-folded), for the owner-wide check.
    QHash<TvdNameKey, TvdComponent *> m_ownedNames;
    // Per object: the references the last load could not resolve, as written.
    struct KeptReferences {
        QPointer<TvdPersistent> obj; // gone: the entry is stale
        QList<QPair<QByteArray, QString>> values;
    };
    QHash<const TvdPersistent *, KeptReferences> m_keptReferences;
};
