// The report engine: turns the report pages of a loaded template into
// prepared pages. It arranges the bands of each page, walks the data sets
// through master-detail levels and groups, breaks pages and columns, and hands
// every band it outputs to the prepared-pages store.
#pragma once
#include "engine/vdxEnginePages.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_view.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class TvdxAggregateList;
class TvdxDataSet;
class TvdxReportPage;
class TvdxDataBand;
class TvdxObjectShifter;
class TvdxGroupHeader;
class TvdxSplitTail;
class TvdxSubreport;

// Bands shown again at the top of each new page and column.
struct TvdxHeaderListItem {
    TvdxBand *Band = nullptr;
    long double Left = 0;
    bool IsInKeepList = false;
};

class TvdxHeaderList {
public:
    void AddItem(TvdxBand *band, long double left, bool inKeepList) { m_items.append({band, left, inKeepList}); }
    // Removes the first item of the band (nothing when none).
    void RemoveItem(TvdxBand *band);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TvdxHeaderListItem &Items(int index) { return m_items[index]; }

private:
    QList<TvdxHeaderListItem> m_items;
};

class TvdxEngine : public TvdxCustomEngine {
    Q_OBJECT
public:
    explicit TvdxEngine(TvdxReport *aReport);
    ~TvdxEngine() override;

    // --- TvdxCustomEngine
    TvdxCustomAggregateList *GetAggregates() override;
    long double GetPageHeight() override;
    void EndPage() override;
    void BreakAllKeep() override;
    void NewColumn() override;
    void NewPage() override;
    void PrepareShiftTree(TvdxReportComponent *container) override;
    TvdxBand *ShowBand(TvdxBand *band) override;
    void ShowBand(const QMetaObject *bandClass) override;
    void Stretch(TvdxReportComponent *band, bool skipGetData = false) override;
    void UnStretch(TvdxReportComponent *band) override;
    void InitializeSplit(TvdxReportComponent *container, QList<TvdxComponent *> &savedObjects,
                         QList<TvdxComponent *> &splitObject) override;
    bool SplitObjects(TvdxReportComponent *container, QList<TvdxComponent *> &savedObjects,
                      QList<TvdxComponent *> &splitObject, long double aHeight) override;
    void FinalizeSplit(TvdxReportComponent *container, QList<TvdxComponent *> &savedObjects,
                       QList<TvdxComponent *> &splitObject, long double splitHeight) override;
    long double HeaderHeight(bool addReprintOnNewPage = false) override;
    long double FooterHeight() override;
    long double FreeSpace() override;
    // The value of the aggregate call under the band being output.
    Variant GetAggregateValue(const QString &name, const QString &expression, TvdxComponent *dataRow,
                              int flags) override;
    void ProcessObject(TvdxComponent *reportObject) override;
    bool Run(bool aRunDialogs, bool aClearLast = false, TvdxPage *aPage = nullptr) override;
    QString NoPageReason() override;
    // The work of the last run, counted in steps that each take about the
    // same time: bands output, child links followed, records of the
    // prepared pages looked through. A test sets VD_ENGINE_STEPS to a file
    // to have each run write it there.
    qint64 Steps() const;
    QString NoRowsReason() override;

    bool Initialize();
    void Finalize();

    TvdxHeaderList &HeaderList() { return m_headerList; }
    TvdxAggregateList *AggregateList() const { return m_aggregates.get(); }
    TvdxObjectShifter *ShiftEngine() const { return m_shiftEngine.get(); }
    // A stretchable view that fills its container to the bottom.
    static bool IsStretchToBottom(TvdxComponent *view);
    TvdxReportPage *CurPage() const { return m_page; }

protected:
    // Filters, group conditions and outline texts are evaluated here.
    virtual Variant Evaluate(const QString &expr);
    // Script events of the report and its pages and bands: the report runs
    // the named procedure, with Param as its one in-out parameter when given.
    virtual void DoEvent(const QString &proc, QObject *sender, Variant *param);
    // Before and after a report object is output (its OnBeforePrint and
    // OnAfterPrint, and the host program's events).
    virtual void DoBeforePrint(TvdxReportComponent *c);
    virtual void DoAfterPrint(TvdxReportComponent *c);

private:
    // --- run (vdxEngine.cpp)
    void arrangeBands(TvdxReportPage *page, bool vertical);
    bool runDialogs();
    void runReportPages(TvdxPage *aPage);
    void runReportPagesOnce(TvdxPage *aPage);
    void runPage(TvdxReportPage *page);
    void pageBody();
    void finishBandAggregates(TvdxBand *band, int processMode);
    void callEvent(const QString &proc, QObject *sender, Variant *param = nullptr);
    void addError(const QString &key, const QString &fallback, const QString &name);
    IvdxEnginePages *pagesExtras() const;

    // --- checks before a run and reasons after it (vdxEngine_checks.cpp)
    // Refuses, through the report's errors, subreports that show their own
    // page again or nest too deep, and child bands chained too long: the
    // run would recurse until the stack ran out.
    bool checkNesting(const QList<TvdxReportPage *> &pages);
    bool checkSubreports(const QList<TvdxReportPage *> &pages);
    bool checkChildChains(const QList<TvdxReportPage *> &pages);
    // Runs a subreport's page unless a script has made it come round to a
    // page being shown, nest too deep or show too much below one band:
    // then the run stops with an error naming the subreports.
    void runSubreport(TvdxSubreport *sub);
    // Counts a band shown inside subreports (or the run of sub, showing
    // page) against the bound of what may be shown below one band; past it
    // the run stops, naming the subreports.
    void countSubreportWork(TvdxSubreport *sub = nullptr, TvdxReportPage *page = nullptr);
    // A data set the run goes through, for what NoRowsReason and NoPageReason name.
    void noteDataSet(const TvdxDataSet *ds);

    // --- page flow (vdxEngine_pages.cpp)
    void startReportPage();
    // Raise an error naming the page when it has no room for bands (less
    // than a pixel between its margins, less its footers, for a band).
    void checkPageRoom();
    void checkBandRoom(TvdxBand *band);
    void startPreviewPage();
    void startNextColumn();
    void outputHeaderChain(TvdxBand *band);
    void outputColumnFooter();
    void outputPageFooter(TvdxBand *band);
    void addPageOutline();
    long double columnPosition(int column) const;

    // --- band output (vdxEngine_bands.cpp)
    void outputBand(TvdxBand *band);
    bool hasDataToPrint(TvdxComponent *component, bool force);
    void runDataBands(TvdxComponent *component);
    void startGroups(TvdxDataBand *b, TvdxGroupHeader *g, bool first, int from);
    void checkGroups(TvdxDataBand *b, TvdxGroupHeader *g, long double &rowStartY, int rowPos);
    void endGroups(TvdxGroupHeader *g, int from, TvdxDataBand *b);
    void applyDrillDown(TvdxDataBand *b, TvdxGroupHeader *g);
    void advanceBandColumn(TvdxDataBand *b, int rowPos, int &colStartPos, long double &rowStartY,
                           long double colStartY);
    void startKeep(TvdxBand *band, int position);
    void endKeep(TvdxBand *band);
    void addReprintHeader(TvdxBand *band);
    void removeReprintHeader(TvdxBand *band);
    void addBandOutline(TvdxBand *band);
    void leaveBandOutline(TvdxBand *band);
    void notifyObjects(TvdxBand *band);
    void showSubreports(TvdxBand *band);
    bool conditionTrue(const QString &expr);
    void resetReprintFlags();
    void resetSuppressRepeated(TvdxBand *band);
    void restretchAfterSuppress(TvdxBand *band);
    void processMessages();

    // --- vertical bands (vdxEngine_vertical.cpp)
    void startVerticalMaster(TvdxBand *band, QList<int> &pages, TvdxBand *&master, long double &savedX);
    void prepareVerticalBands(TvdxBand *masterBand);
    void runVerticalBands(const QList<TvdxBand *> &list);
    void showVerticalBand(TvdxBand *band);
    void outputVerticalPages(const QList<int> &pageList, TvdxBand *masterBand, long double savedX);
    // Copies made for vertical cells: never filled again, freed after output.
    bool isVerticalCopy(TvdxReportComponent *container, TvdxComponent *child) const;
    void freeVerticalCopies(TvdxReportComponent *container);

    // --- stretch, shift and split (vdxEngine_stretch.cpp)
    bool measureChild(TvdxReportComponent *container, TvdxReportComponent *child);
    long double fitContainer(TvdxReportComponent *container, bool stretched, bool onParent);
    void stretchToBottom(TvdxReportComponent *container, long double bottom);
    void freeAddedObjects(TvdxReportComponent *container);
    bool splitWanted(TvdxBand *band);
    void SplitBand(TvdxBand *band);
    // One part of a cut; `tail`, when given, keeps the objects below it.
    bool splitPart(TvdxReportComponent *container, QList<TvdxComponent *> &splitObject, long double aHeight,
                   TvdxSplitTail *tail);
    void finishPart(TvdxReportComponent *container, QList<TvdxComponent *> &splitObject, long double splitHeight,
                    TvdxSplitTail *tail);
    void showSubreportsOnParent(TvdxReportComponent *container);

    std::unique_ptr<TvdxObjectShifter> m_shiftEngine;
    TvdxHeaderList m_headerList;
    QElapsedTimer m_messagesTimer;
    QList<QPair<QString, int>> m_hBandNamesTree;
    TvdxReportPage *m_page = nullptr;
    TvdxBand *m_curBand = nullptr;
    // The views Stretch last found in a container, with the object list they
    // came from: UnStretch takes them again while the list is the same.
    struct ChildViews {
        const TvdxComponent *container = nullptr;
        QList<TvdxComponent *> objects;
        QList<TvdxReportComponent *> views;
    } m_childViews;
    const QList<TvdxReportComponent *> &childViews(TvdxComponent *container);
    // The bands of the page being run found by class, with the object list
    // they came from: asked several times per page, searched again only when
    // the page or its list changes.
    struct PageBands {
        const TvdxReportPage *page = nullptr;
        QList<TvdxComponent *> objects;
        QList<QPair<const QMetaObject *, TvdxBand *>> found;
    } m_pageBands;
    TvdxBand *pageBand(const QMetaObject *bandClass);
    TvdxBand *m_lastBandOnPage = nullptr;
    TvdxBand *m_startNewPageBand = nullptr;
    TvdxNullBand *m_outputTo = nullptr;
    long double m_pageCurX = 0;
    long double m_firstColumnY = 0;
    long double m_prevFooterHeight = 0;
    bool m_firstReportPage = false;
    bool m_isFirstPage = false;
    bool m_isLastPage = false;
    bool m_isFirstBand = false;
    bool m_titlePrinted = false;
    bool m_callFromAddPage = false;
    bool m_callFromPHeader = false;
    bool m_callFromEndPage = false;
    bool m_dontShowHeaders = false;
    bool m_keeping = false;
    TvdxBand *m_keepBand = nullptr;
    long double m_keepCurY = 0;
    int m_keepPosition = 0;
    TvdXMLItem *m_keepOutline = nullptr;
    int m_keepAnchor = 0;
    bool m_keepHeader = false;
    bool m_keepFooter = false;
    int m_subSavePageN = -1;
    long double m_subSaveCurY = -1;
    bool m_breakShowBandTree = false;
    bool m_lockResetAggregates = false;
    // The page printing on its own and the subreports shown inside it now,
    // outermost first; the subreport runs and the bands they showed since
    // the outermost one began.
    TvdxReportPage *m_ownPage = nullptr;
    QList<TvdxSubreport *> m_showing;
    QList<TvdxReportPage *> m_showingPages;
    qint64 m_subreportWork = 0;
    // Work of the run: bands output, child links followed by the checks
    // (records the store looked through are counted by the store).
    qint64 m_steps = 0;
    qint64 m_recordsVisitedBefore = 0;
    // Data rows the run went through (report, page and data-band rows); -1 before a run.
    qint64 m_dataRows = -1;
    QStringList m_runDataSets;
    QList<const TvdxDataSet *> m_runDataSetsSeen;
    std::unique_ptr<TvdxAggregateList> m_aggregates;
    TvdxBand *m_vMasterBand = nullptr;
    QList<TvdxBand *> m_vHeaderList;
    QList<int> m_vPageList;
    // Padding rows of a deferred child (PadChildRows).
    struct Padding {
        TvdxBand *parent = nullptr;
        int pages0 = 0;
        int padPos = 0;
        TvdXMLItem *padOutline = nullptr;
        int padAnchor = 0;
    };
    void padChildRows(const Padding &pad, bool cut);
};

// Installs the engine as the report's engine class.
void vdxRegisterEngine();

// What a label job over data sets without rows says instead of printing.
QString vdxNoRowsMessage(const QStringList &dataSetNames);
