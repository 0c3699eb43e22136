/*
 * Runs recorded report pages through the store's Export and checks which hooks it calls, in what
 * order, and which objects it hands over. A filter and its transport write hook names into one
 * shared log, while the trace lines of the base filter give the objects and their positions. The
 * fixtures record pages first; a test then sets options or a planned failure on the filter, calls
 * Export, and compares the log, the trace, the return value and LastExportEnd. Later changes to
 * template objects call for a new recording, so tests that need other content clear the store and
 * fill it again.
 */
#include "StoreFixture.h"

#include "engine/vdxTraceExport.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_options.h"

namespace {

// Records every call the loop makes, besides the trace lines.
class RecordingTransport : public TvdxIOTransportFile {
public:
    // Holds the caller's log by reference, so transport calls and filter calls land in one
    // sequence. The log must outlive the transport.
    explicit RecordingTransport(QStringList &log) : TvdxIOTransportFile(nullptr, true), m_log(log) {}
    bool OpenFilter() override
    {
        m_log << "OpenFilter";
        return opens;
    }
    void CloseFilter() override
    {
        m_log << "CloseFilter";
        TvdxIOTransportFile::CloseFilter();
    }
    bool opens = true;

private:
    QStringList &m_log;
};

// Adds a call log and failure switches to the trace filter. ExportObject calls appear in Lines()
// only, not in the log, so the log can be compared as a whole whatever the pages contain.
class RecordingFilter : public TvdxTraceExport {
public:
    RecordingFilter()
    {
        SetShowDialogOptions(doShowExportSettings);
        OnBeforeExport = [this](QObject *) { log << "OnBeforeExport"; };
        OnBeginExport = [this](QObject *) { log << "OnBeginExport"; };
        SetIOTransport(&transport);
        SetStream(&sink);
        sink.open(QIODevice::WriteOnly);
    }
    int ShowModal() override
    {
        log << "ShowModal";
        return modal;
    }
    // The answer comes from the switch, not from the base class, which has already written its
    // "Start" line by then. A refused start therefore still leaves "DoStart" in the log.
    bool Start() override
    {
        TvdxTraceExport::Start();
        log << "DoStart";
        return starts;
    }
    void StartPage(TvdxComponent *page, int index) override
    {
        TvdxTraceExport::StartPage(page, index);
        log << QStringLiteral("StartPage %1").arg(index);
    }
    // The base call comes first, so the object that triggers the stop or the error is still in the
    // trace. With stopAt "Memo1" the names end with Memo1, not with the object before it.
    void ExportObject(TvdxComponent *obj) override
    {
        TvdxTraceExport::ExportObject(obj);
        if (obj->Name() == stopAt)
            SetTerminated(true);
        if (obj->Name() == failAt)
            throw Exception(QStringLiteral("disk full"));
    }
    void FinishPage(TvdxComponent *page, int index) override
    {
        TvdxTraceExport::FinishPage(page, index);
        log << QStringLiteral("FinishPage %1").arg(index);
    }
    void Finish() override
    {
        TvdxTraceExport::Finish();
        log << "DoFinish";
    }
    void ClearResources() override { log << "ClearResources"; }
    // Takes the third word of each ExportObject line: "ExportObject TvdxMemoView Memo1 10.00 ..."
    // gives Memo1. A name with a space in it would be cut short.
    QStringList objectNames() const
    {
        QStringList names;
        for (const QString &l : Lines())
            if (l.startsWith("ExportObject"))
                names << l.section(' ', 2, 2);
        return names;
    }

    // Declared before transport, which binds a reference to it: members are built in this order
    // and destroyed in reverse, so the log exists for the transport's whole life.
    QStringList log;
    RecordingTransport transport{log};
    QBuffer sink;
    int modal = mrOk;
    bool starts = true;
    QString stopAt, failAt;
};

} // namespace

struct ExportLoop : StoreFixture {
    ExportLoop()
    {
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        store().AddSourcePage(page);
        // The band goes to the page added just before it, and its text carries the zero-based
        // index: the second page reads "page 1".
        for (int i = 0; i < 3; ++i) {
            store().AddPage(page);
            placeBand(20, QStringLiteral("page %1").arg(i));
        }
        store().Finish();
    }
    RecordingFilter filter;
};

TEST_F(ExportLoop, CallsComeInTheFixedOrder)
{
    // Page numbers count from 1, the index given to StartPage from 0, so "2" selects the page
    // logged as "StartPage 1".
    filter.SetPageNumbers("2");
    EXPECT_TRUE(store().Export(&filter));
    EXPECT_EQ(filter.log, (QStringList{"OnBeforeExport", "ShowModal", "OpenFilter", "OnBeginExport", "DoStart",
                                       "StartPage 1", "FinishPage 1", "DoFinish", "CloseFilter", "ClearResources"}));
    EXPECT_EQ(filter.Report(), &report);
    EXPECT_GT(filter.CreationTime(), 40000);
    EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeFinished);
    // The trace went to the caller's stream, a line per call.
    EXPECT_EQ(QString::fromUtf8(filter.sink.data()).split('\n', Qt::SkipEmptyParts), filter.Lines());
    EXPECT_TRUE(filter.Lines().contains("ExportObject TvdxMemoView Memo1 10.00 20.00 100.00 20.00 page 1"))
        << filter.Lines().join('\n').toStdString();
}

TEST_F(ExportLoop, EveryPageOpensWithItsBackgroundAndHandsDirectChildrenOnly)
{
    auto *inner = new TvdxMemoView(memo1); // a grandchild of the band
    inner->SetName("Inner");
    EXPECT_TRUE(store().Export(&filter));
    QStringList expected;
    // Four names a page: the background first, then the band, then the band's own memos.
    for (int i = 0; i < 3; ++i)
        expected << "_pagebackground" << "MasterData1" << "Memo1" << "Memo2";
    EXPECT_EQ(filter.objectNames(), expected);
    EXPECT_EQ(filter.Lines().first(), "Start");
    EXPECT_EQ(filter.Lines().last(), "Finish");

    // The same filter runs again. Its first run left twelve names, so an empty list also shows
    // that a new export starts a new trace. The page background is held back too.
    filter.SetDataOnly(true); // a plain band is no data band: nothing passes
    EXPECT_TRUE(store().Export(&filter));
    EXPECT_TRUE(filter.objectNames().isEmpty());
}

TEST_F(ExportLoop, MemoWithoutExportVisibilityNeverReachesTheFilter)
{
    // The fixture has already recorded three pages with memo2 visible to exports. They must go,
    // and the visibility must be set before the page is recorded again.
    store().Clear();
    memo2->SetVisibility(TvdxView::vsPreview);
    store().AddSourcePage(page);
    store().AddPage(page);
    placeBand(20);
    EXPECT_TRUE(store().Export(&filter));
    EXPECT_EQ(filter.objectNames(), (QStringList{"_pagebackground", "MasterData1", "Memo1"}));
}

TEST_F(ExportLoop, PageSelectionsPickTheirPagesOnly)
{
    struct Case {
        const char *pages;
        QStringList started;
    };
    const Case cases[] = {
        {"", {"StartPage 0", "StartPage 1", "StartPage 2"}},
        {"1,3", {"StartPage 0", "StartPage 2"}},
        {"2-", {"StartPage 1", "StartPage 2"}},
        {"5-9", {}}, // names no page of this report: none, not all
        {"7", {}},
    };
    // A new filter for each case starts with an empty log. "1,3" gives indexes 0 and 2, and the
    // open range "2-" runs to the last page, index 2. A selection that matches no page still
    // counts as a successful export and reaches DoFinish.
    for (const Case &c : cases) {
        RecordingFilter f;
        f.SetPageNumbers(QLatin1String(c.pages));
        EXPECT_TRUE(store().Export(&f)) << c.pages;
        EXPECT_EQ(f.log.filter("StartPage"), c.started) << c.pages;
        EXPECT_TRUE(f.log.contains("DoFinish")) << c.pages;
    }
}

TEST_F(ExportLoop, CurrentPageWithoutPreviewIsTheFirst)
{
    filter.SetCurPage(true);
    EXPECT_TRUE(store().Export(&filter));
    // Export writes the page it settled on back into the filter's PageNumbers, here the first one.
    EXPECT_EQ(filter.PageNumbers(), "1");
    EXPECT_TRUE(filter.log.contains("StartPage 0"));
    EXPECT_FALSE(filter.log.contains("StartPage 1"));
}

TEST_F(ExportLoop, CancelledDialogAndClosedTransportExportNothing)
{
    filter.modal = mrCancel;
    EXPECT_FALSE(store().Export(&filter));
    // The cancel comes before the transport is opened, so there is nothing to close;
    // ClearResources runs all the same.
    EXPECT_EQ(filter.log, (QStringList{"OnBeforeExport", "ShowModal", "ClearResources"}));

    RecordingFilter closed;
    // Without dialog options ShowModal is not called. CloseFilter follows even an OpenFilter that
    // answered false, so a transport must cope with being closed unopened.
    closed.SetShowDialogOptions(0);
    closed.transport.opens = false;
    EXPECT_FALSE(store().Export(&closed));
    EXPECT_EQ(closed.log, (QStringList{"OnBeforeExport", "OpenFilter", "CloseFilter", "ClearResources"}));
    EXPECT_FALSE(store().Export(nullptr));
}

TEST_F(ExportLoop, FailedStartAnswersFalseAndReportsNothing)
{
    // A refused start skips pages and DoFinish but still closes the transport. It counts as
    // eeFailed although no error text is added to the report.
    filter.starts = false;
    EXPECT_FALSE(store().Export(&filter));
    EXPECT_FALSE(filter.log.contains("StartPage 0"));
    EXPECT_FALSE(filter.log.contains("DoFinish"));
    EXPECT_TRUE(filter.log.contains("CloseFilter"));
    EXPECT_TRUE(report.Errors().isEmpty());
    EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeFailed);
}

TEST_F(ExportLoop, UserStopStillFinishesAndIsToldApart)
{
    // Memo2 is missing from the names because the loop looks at the flag between objects. The open
    // page is still finished, pages 1 and 2 never start, and the filter's flag is down again
    // afterwards.
    filter.stopAt = "Memo1";
    EXPECT_FALSE(store().Export(&filter));
    EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeStopped);
    EXPECT_EQ(filter.objectNames(), (QStringList{"_pagebackground", "MasterData1", "Memo1"}));
    const QStringList tail = filter.log.mid(filter.log.indexOf("StartPage 0"));
    EXPECT_EQ(tail, (QStringList{"StartPage 0", "FinishPage 0", "DoFinish", "CloseFilter", "ClearResources"}));
    EXPECT_FALSE(filter.Terminated());
    EXPECT_TRUE(report.Errors().isEmpty());

    // The report's Terminated stops it too.
    RecordingFilter second;
    // Set before the first page starts, yet the background is still handed over: the loop first
    // heeds the stop after it.
    second.OnBeginExport = [&](QObject *) { report.SetTerminated(true); };
    EXPECT_FALSE(store().Export(&second));
    EXPECT_EQ(second.objectNames(), (QStringList{"_pagebackground"}));
}

namespace {
class NoBackgroundFilter : public RecordingFilter {
public:
    bool ExportsPageBackground() const override { return false; }
};
} // namespace

TEST_F(ExportLoop, FilterWithoutPageBackgroundGetsNoneAndStillStopsWhereTheBackgroundWas)
{
    // Hides the fixture's member of the same name, so this test runs on the local filter.
    NoBackgroundFilter filter;
    EXPECT_TRUE(store().Export(&filter));
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << "MasterData1" << "Memo1" << "Memo2";
    EXPECT_EQ(filter.objectNames(), expected);

    // Stopped before the first page's objects: none of them is handed over.
    NoBackgroundFilter stopped;
    // With no background to hand over, the stop takes effect before the band. StartPage 0 and
    // FinishPage 0 still come as a pair.
    stopped.OnBeginExport = [&](QObject *) { report.SetTerminated(true); };
    EXPECT_FALSE(store().Export(&stopped));
    EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeStopped);
    EXPECT_TRUE(stopped.objectNames().isEmpty());
    const QStringList tail = stopped.log.mid(stopped.log.indexOf("StartPage 0"));
    EXPECT_EQ(tail, (QStringList{"StartPage 0", "FinishPage 0", "DoFinish", "CloseFilter", "ClearResources"}));
}

namespace {
// Drops its output when told to and then refuses to finish, as a file export
// does; a stop of its own (at StopAt) has a reason, which its finish gives.
class DroppingFilter : public RecordingFilter {
public:
    // Keeps a reason that is already set, so the filter's own "certificate refused" is not
    // replaced by the general text.
    void Abandon() override
    {
        log << "Abandon";
        if (reason.isEmpty())
            reason = "not written: cut short";
    }
    void ExportObject(TvdxComponent *obj) override
    {
        if (obj->Name() == stopAt)
            reason = "certificate refused";
        RecordingFilter::ExportObject(obj);
    }
    // The base call logs DoFinish before the throw, so the log shows that Finish was reached even
    // when it fails.
    void Finish() override
    {
        RecordingFilter::Finish();
        if (!reason.isEmpty())
            throw Exception(reason);
    }
    QString reason;
};
} // namespace

TEST_F(ExportLoop, AStoppedExportIsDroppedAndOnlyTheFiltersOwnStopIsAnError)
{
    // Finish throws in both passes. After the report's stop that exception is kept out of the
    // errors and the end stays eeStopped; after the filter's own stop its text becomes the error
    // and the end is eeFailed. The second pass must get as far as Memo1, so the stop of the first
    // must not carry over.
    for (const bool filterStops : {false, true}) {
        SCOPED_TRACE(filterStops ? "the filter's own stop" : "the report's stop (the user's)");
        report.ClearErrors();
        DroppingFilter dropping;
        if (filterStops)
            dropping.stopAt = "Memo1";
        else
            dropping.OnBeginExport = [&](QObject *) { report.SetTerminated(true); };
        EXPECT_FALSE(store().Export(&dropping));
        const QStringList tail = dropping.log.mid(dropping.log.indexOf("StartPage 0"));
        EXPECT_EQ(tail.join(", ").toStdString(),
                  "StartPage 0, FinishPage 0, Abandon, DoFinish, CloseFilter, ClearResources");
        if (filterStops) {
            EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeFailed);
            EXPECT_EQ(report.Errors().join('\n').toStdString(), "certificate refused");
        } else {
            EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeStopped);
            EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join('\n').toStdString();
        }
    }
    report.SetTerminated(false);
}

TEST_F(ExportLoop, ErrorIsReportedOnceAndTheFilterStillFinishes)
{
    // The exception leaves ExportObject in the middle of page 0. That page is still finished and
    // the transport closed, but pages 1 and 2 are not started.
    filter.failAt = "Memo2";
    EXPECT_FALSE(store().Export(&filter));
    EXPECT_EQ(store().LastExportEnd(), TvdxPreviewPages::eeFailed);
    EXPECT_TRUE(report.Errors().contains("disk full"));
    const QStringList tail = filter.log.mid(filter.log.indexOf("StartPage 0"));
    EXPECT_EQ(tail, (QStringList{"StartPage 0", "FinishPage 0", "DoFinish", "CloseFilter", "ClearResources"}));
}

#include "report/vdxClass_band.h"

// Page header, data and page footer bands on each of three pages.
struct ExportBands : StoreFixture {
    ExportBands()
    {
        header = new TvdxPageHeader(page);
        header->SetName("PageHeader1");
        header->SetBounds(0, 0, 700, 20);
        data = new TvdxMasterData(page);
        data->SetName("MasterData2");
        data->SetBounds(0, 60, 700, 20);
        auto *m = new TvdxMemoView(data);
        m->SetName("DataMemo");
        footer = new TvdxPageFooter(page);
        footer->SetName("PageFooter1");
        footer->SetBounds(0, 900, 700, 20);
        // Set before AddSourcePage, so the recorded source page carries the margins.
        page->setProperty("LeftMargin", 10);
        page->setProperty("TopMargin", 5);
        store().AddSourcePage(page);
        for (int i = 0; i < pages; ++i) {
            store().AddPage(page);
            store().AddObject(header);
            store().AddObject(data);
            store().AddObject(footer);
        }
        store().Finish();
    }
    int pages = 3;
    TvdxPageHeader *header;
    TvdxMasterData *data;
    TvdxPageFooter *footer;
    RecordingFilter filter;
};

TEST_F(ExportBands, SuppressedHeadersAndFootersStayOnTheirOwnPage)
{
    filter.SetSuppressPageHeadersFooters(true);
    EXPECT_TRUE(store().Export(&filter));
    const QStringList names = filter.objectNames();
    // The header stays on the first page only and the footer on the last only. One header before
    // the first MasterData2 and one footer after the last, with three data bands between them,
    // prove that.
    EXPECT_EQ(names.count("PageHeader1"), 1);
    EXPECT_EQ(names.count("PageFooter1"), 1);
    EXPECT_EQ(names.count("MasterData2"), 3);
    EXPECT_LT(names.indexOf("PageHeader1"), names.indexOf("MasterData2"));
    EXPECT_GT(names.lastIndexOf("PageFooter1"), names.lastIndexOf("MasterData2"));
}

TEST_F(ExportBands, DataOnlyKeepsObjectsOfDataBandsAndMarginsShiftPositions)
{
    filter.SetDataOnly(true);
    EXPECT_TRUE(store().Export(&filter));
    // The data band itself is left out, only its memo passes, once a page. The band's top still
    // counts towards the memo's position: 60 + 18.90 = 78.90. At 96 pixels to the inch, 10 mm is
    // 10 / 25.4 * 96 = 37.80.
    EXPECT_EQ(filter.objectNames(), (QStringList{"DataMemo", "DataMemo", "DataMemo"}));
    const QString line = filter.Lines().filter("DataMemo").first();
    // 10 mm and 5 mm margins: 37.80 and 18.90 pixels, the band at 60.
    EXPECT_TRUE(line.startsWith("ExportObject TvdxMemoView DataMemo 37.80 78.90 ")) << line.toStdString();
}

TEST(ExportOnePage, HeaderAndFooterBothStayOnASinglePage)
{
    struct One : ExportBands {
        // GoogleTest declares TestBody pure virtual; an empty body lets the fixture be created as
        // a plain local object.
        void TestBody() override {}
    };
    One one;
    // Drops the three pages the constructor recorded. On a single page the first is also the last,
    // so neither header nor footer is suppressed.
    one.store().Clear();
    one.store().AddSourcePage(one.page);
    one.store().AddPage(one.page);
    one.store().AddObject(one.header);
    one.store().AddObject(one.footer);
    one.filter.SetSuppressPageHeadersFooters(true);
    EXPECT_TRUE(one.store().Export(&one.filter));
    EXPECT_EQ(one.filter.objectNames(), (QStringList{"_pagebackground", "PageHeader1", "PageFooter1"}));
}

// An object that exports itself, as a table does: each cell, then the cell's
// contents between BeginClip and EndClip; or, for a filter that does not take
// contents, the whole object between BeginClip and EndClip.
class SelfExportingView : public TvdxView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit SelfExportingView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    // The result tells the loop whether the object is done. True means its parts have been handed
    // over; after false the loop hands over the object itself as well, which is why Table1 appears
    // a second time after EndClip in the whole-object trace.
    bool ExportInternal(TvdPersistent *f) override
    {
        auto *filter = qobject_cast<TvdxCustomExportFilter *>(f);
        if (!filter->IsProcessInternal()) {
            filter->BeginClip(this);
            filter->ExportObject(this);
            filter->EndClip();
            return false;
        }
        // The cell is handed over before its clip begins, so the clip covers only its contents.
        // Each BeginClip needs its EndClip, also for a cell without contents.
        for (TvdxComponent *cell : Objects().List()) {
            filter->ExportObject(cell);
            filter->BeginClip(cell);
            for (TvdxComponent *content : cell->Objects().List())
                filter->ExportObject(content);
            filter->EndClip();
        }
        return true;
    }
};

// Declines the contents of self-exporting objects, which sends SelfExportingView down its
// whole-object branch.
class WholeObjectsTrace : public TvdxTraceExport {
public:
    bool IsProcessInternal() override { return false; }
};

TEST_F(ExportLoop, ObjectsThatExportThemselvesClipTheirContents)
{
    vdRegisterClass<SelfExportingView>();
    // Created after the band's two memos, so its lines follow Memo2 in the trace; the search for
    // Memo2 below relies on that.
    auto *table = new SelfExportingView(band);
    table->SetName("Table1");
    table->SetBounds(300, 0, 200, 20);
    auto *cell = new TvdxMemoView(table);
    cell->SetName("Cell1");
    cell->SetBounds(0, 0, 100, 20);
    auto *content = new TvdxMemoView(cell);
    content->SetName("Content1");
    store().Clear();
    store().AddSourcePage(page);
    store().AddPage(page);
    placeBand(20);
    store().Finish();

    struct Case {
        TvdxTraceExport *filter;
        QStringList tail;
    };
    TvdxTraceExport cells;
    WholeObjectsTrace whole;
    const Case cases[] = {
        {&cells, {"ExportObject TvdxMemoView Cell1", "BeginClip Cell1", "ExportObject TvdxMemoView Content1", "EndClip",
                  "FinishPage 0"}},
        {&whole, {"BeginClip Table1", "ExportObject SelfExportingView Table1", "EndClip",
                  "ExportObject SelfExportingView Table1", "FinishPage 0"}},
    };
    for (const Case &c : cases) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        c.filter->SetStream(&sink);
        EXPECT_TRUE(store().Export(c.filter));
        // Keeps the first three words of a line, which drops positions and text; shorter lines
        // such as "EndClip" stay as they are.
        QStringList lines = c.filter->Lines();
        for (QString &l : lines)
            l = l.section(' ', 0, 2);
        const int at = lines.indexOf("ExportObject TvdxMemoView Memo2");
        // Without Memo2 the index would be -1 and the comparison would start at the top of the
        // trace, so the test ends here.
        ASSERT_GE(at, 0) << lines.join('\n').toStdString();
        // Each tail ends with "FinishPage 0", so the comparison also fails if anything more is
        // exported after the table.
        EXPECT_EQ(lines.mid(at + 1, c.tail.size()), c.tail) << lines.join('\n').toStdString();
    }
}

#include "ExportLoopTest.moc"
