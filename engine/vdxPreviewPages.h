// The prepared report: one XML document whose page items hold, per placed
// object, a record of its differences from a source object (a private copy of
// the template object). Pages are rebuilt as live objects on demand through a
// small most-recently-used cache; the export loop drives filters over them.
#pragma once
#include "core/vdPictureCache.h"
#include "core/vdXML.h"
#include "core/vdxWriteWatch.h"
#include "core/vdxXMLSerializer.h"
#include "engine/vdxEnginePages.h"
#include "platform/TextShaping.h"
#include "report/vdxClass_engine.h"
#include "report/vdxReportInputs.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class TvdxXMLSerializer;
class TvdxPreparedAttributes;
class TvdxCustomMemoView;
class TvdxCustomExportFilter;
class TvdxCustomIOTransport;
class TvdxView;
class TvdxHyperlink;

// Alias names of source objects. Names: case-insensitive, each with an index
// into SourceNames; SourceNames: "Page<p>.<name>" with the source object, in
// insertion order.
class TvdxDictionary {
public:
    void Add(const QString &name, const QString &sourceName, TvdxComponent *obj);
    // Adds the next free alias of Base and answers it.
    QString AddUnique(const QString &base, const QString &sourceName, TvdxComponent *obj);
    QString CreateUniqueName(const QString &base);
    TvdxComponent *GetObject(const QString &name) const;
    QString GetSourceName(const QString &name) const;
    void Clear();

    int NamesCount() const { return int(FNames.size()); }
    // Aliases in their sorted order, sentinels included.
    QStringList Names() const;

private:
    struct Entry {
        QString name;
        int source;
    };
    // A base asked for: its sentinels and the count of names between them.
    struct Base {
        QString low, high;
        int between = 0;
    };
    // The source index of Name, or nullptr for none.
    const int *source(const QString &name) const;
    void insertName(const QString &name, int source);
    int namesBetween(const QString &base);

    // In insertion order; FIndex finds them by their case-folded name.
    QList<Entry> FNames;
    QHash<QString, qsizetype> FIndex;
    QHash<QString, Base> FBases;
    // The numbered alias a search looks up, reused between lookups.
    QString FProbe;
    QList<QPair<QString, TvdxComponent *>> FSourceNames;
};

// Names of page items already built while tracking is on.
class TvdxSignaturePages {
public:
    void Activate()
    {
        Active = true;
        FList.clear();
    }
    void Deactivate() { Active = false; }
    // True when listed; a new name is added and False answered.
    bool IsContaine(const QString &name);
    bool Active = false;

private:
    QStringList FList;
};

class TvdxPreviewPages;

class TvdxOutline : public TvdxCustomOutline {
    Q_OBJECT
public:
    explicit TvdxOutline(TvdxCustomPreviewPages *aPreviewPages) : TvdxCustomOutline(aPreviewPages) {}

    int GetCount() override;
    void AddItem(const QString &text, int top) override;
    // Deletes every later sibling of From.
    void DeleteItems(TvdXMLItem *from) override;
    void LevelDown(int index) override;
    void LevelRoot() override;
    void LevelUp() override;
    void GetItem(int index, QString &text, int &page, int &top) override;
    // Every later sibling of From goes to the target page of the move, the
    // first one to top NewTop.
    void ShiftItems(TvdXMLItem *from, int newTop) override;
    TvdXMLItem *GetCurPosition() override;
    TvdXMLItem *Root();

private:
    std::unique_ptr<TvdXMLItem> FOwnRoot;
};

class TvdxPreviewPages : public TvdxCustomPreviewPages, public IvdxEnginePages {
public:
    explicit TvdxPreviewPages(TvdxReport *aReport);
    ~TvdxPreviewPages() override;

    // --- building
    void Clear() override;
    void Initialize() override;
    void Finish() override;
    void AddObject(TvdxComponent *obj) override;
    void AddPage(TvdxReportPage *page) override;
    void AddSourcePage(TvdxReportPage *page) override;
    void AddToSourcePage(TvdxComponent *obj) override;
    void BeginPass() override;
    void ClearFirstPassPages() override;
    void CutObjects(int aPosition) override;
    void DeleteObjects(int aPosition) override;
    void PasteObjects(long double x, long double y) override;
    int GetCurPosition() override;
    long double GetLastY(long double columnPosition = 0) override;
    bool BandExists(TvdxBand *band) override;
    void AddPicture(TvdxComponent *picture) override;
    int AddGraphic(TGraphic *graphic) override;
    IvdxCachedGraphicRef GetPicture(TvdxCachedGraphicType cacheType, int imageIndex) override;
    TvdxPictureCacheOptions *GetPictureCacheOptions() override;
    // Page items the engine alone asks for.
    void UpdatePageDimension(int index, long double width, long double height, int aOrientation = 0) override;
    void UpdatePageDimensions(TvdxReportPage *page, long double width, long double height) override;
    void UpdatePageLastColumn(int aColumn, long double aColumnPos, bool aReset) override;
    void GetLastColumnPos(int &aColumn, long double &columnPos) override;
    qint64 RecordsVisited() const override { return FRecordsVisited; }

    // --- anchors
    void AddAnchor(const QString &text) override;
    TvdXMLItem *FindAnchor(const QString &text);
    TvdXMLItem *FindAnchorRoot();
    int GetAnchorPage(const QString &text) override;
    int GetAnchorCurPosition() override;
    // Anchors after From go to the target page of the move, top NewTop.
    void ShiftAnchors(int from, int newTop) override;
    void DeleteAnchors(int from) override;

    // --- logical page numbers
    void IncLogicalPageNumber() override;
    void ResetLogicalPageNumber() override;
    int GetLogicalPageNo() override;
    int GetLogicalTotalPages() override;

    // --- pages
    int GetCount() override;
    TvdxReportPage *GetPage(int index) override;
    QPointF GetPageSize(int index) override;
    void ClearCache() override;
    void LockPage();
    void UnlockPage();
    TvdxReportPage *LockedPage() const { return FLockedPage; }
    void AddFrom(TvdxReport *report) override;
    void AddFromPreviewPages(TvdxCustomPreviewPages *vPreviewPages) override;
    // Runs a filter over the pages: True when the output opened and the
    // pages ran without an error.
    bool Export(TvdxCustomExportFilter *filter) override;
    // Streamed export (vdxPreviewPages_export.cpp): pages go to the filter
    // while the report is prepared, as soon as the engine can no longer
    // change them, and leave the prepared report then; page indexes stay
    // those of the whole run.
    bool SupportsStreamedExport() const override { return true; }
    bool BeginStreamedExport(TvdxCustomExportFilter *filter) override;
    bool EndStreamedExport(bool refused = false) override;
    bool StreamPageDirect(int index, const std::function<void(bool stopped)> &write) override;
    // Pages written to the stream and dropped, all from the first page on.
    int StreamedPages() const { return FStreamedPages; }
    // Whether the streamed pages go to the filter object by object as they
    // are placed, with no record kept (vdxPagesGoStraight.h).
    bool PlacesPages() const { return FPlaced.has_value(); }
    // Scales in device pixels per report pixel, offsets in device pixels.
    void DrawPage(int index, Canvas &canvas, double scaleX, double scaleY, double offsetX, double offsetY,
                  bool bHighlightEditable = false) override;
    // Runs the print loop the printing layer installed (vdxPrintLoopHook.h).
    bool Print() override;

    // --- prepared-report files (vdxPreviewPages_file.cpp)
    void SaveToStream(QIODevice &stream) override;
    // With partial loading the caller keeps Stream open while the store is used.
    void LoadFromStream(QIODevice &stream, bool allowPartialLoading = false) override;
    void SaveToFile(const QString &fileName) override;
    bool LoadFromFile(const QString &fileName, bool exceptionIfNotFound = false) override;
    // Partial loading from a file the store opens and keeps until cleared.
    bool LoadFromFile(const QString &fileName, bool exceptionIfNotFound, bool allowPartialLoading);
    bool SaveToFilter(QObject *filter, const QString &fileName) override;

    // --- interaction and page editing (vdxPreviewPages_interact.cpp)
    void ObjectOver(int index, int x, int y, TvdxMouseButton button, TvdxShiftState shift, double scale, int offsetX,
                    int offsetY, TvdxPreviewIntEventParams &eventParams) override;
    void FireMouseLeave() override;
    void ModifyObject(TvdxComponent *component) override;
    void ModifyPage(int index, TvdxReportPage *page) override;
    void AddEmptyPage(int index) override;
    void DeletePage(int index) override;
    // How the last Export ended.
    enum TvdxExportEnd { eeNone, eeFinished, eeStopped, eeFailed };
    TvdxExportEnd LastExportEnd() const { return FLastExportEnd; }

    // --- state
    TvdXMLDocument *XMLDoc() const { return FXMLDoc.get(); }
    TvdxDictionary &Dictionary() { return FDictionary; }
    const QList<TvdxReportPage *> &SourcePages() const { return FSourcePages; }
    TvdxSignaturePages &SignaturePages() { return FSignaturePages; }
    TvdxPictureCache *PictureCache() const { return FPictureCache.get(); }
    TvdxCachedGraphicType CachedGraphicState() const { return FCachedGraphicState; }
    // Built pages, most recently used first.
    int PageCacheCount() const { return int(FPageCache.size()); }
    bool PageCached(int index) const;
    // The child of the root of that name, made on first use.
    TvdXMLItem *RootItem(const char *name);
    TvdXMLItem *PagesItem();
    TvdXMLItem *NumbersItem();
    TvdXMLItem *PageItem(int index);
    // The page's item as it is held (maybe unloaded); none once streamed out.
    TvdXMLItem *StoredPageItem(int index);
    // The page's entry of the logical page numbers.
    TvdXMLItem *NumberItem(int index);
    TvdxComponent *LastObjectOver = nullptr;
    TvdxComponent *LastDrill = nullptr;

private:
    friend class TvdxOutline;
    friend class TvdxPinnedPage;
    struct CacheEntry {
        int key;
        TvdxReportPage *page;
    };
    bool storedWhole(const TvdXMLItem *pageItem) const;
    // A page item a page is built from: one stored whole, or "page" and the
    // index of a source page.
    bool isPageItem(const TvdXMLItem *item) const;
    // Takes out of a loaded report the elements among its pages that are none.
    void dropForeignPageItems();
    // Deferred: views hand their deferred content to the post-processor.
    void writeObject(TvdxComponent *obj, TvdXMLItem *parent, bool whole, int depth, bool deferred);
    void copySourceTree(TvdxComponent *src, TvdxComponent *owner, QList<QPair<TvdxComponent *, TvdxComponent *>> &pairs,
                        int depth);
    TvdxReportPage *buildPage(int index);
    // A page of source page Source with the settings of its page item.
    TvdxReportPage *newSourcedPage(TvdXMLItem *item, TvdxReportPage *source);
    // InOrder: Parent was built before and may still hold pooled objects
    // below it; the records' objects take its first places in their order.
    void readRecords(TvdXMLItem *item, TvdxComponent *parent, int depth, bool inOrder = false);
    // ReadRecords of a new page's own records; the page is freed when they fail.
    void readOwnRecords(TvdXMLItem *item, TvdxReportPage *page);
    // The memo text a streamed record carries beside it (writeObject).
    void applyTextAside(const TvdXMLItem *rec, TvdxComponent *obj) const;
    // Adds what a serializer met while building a page to the report's errors.
    void noteFileErrors(const TvdxXMLSerializer &ser);
    void evict(CacheEntry &entry);
    bool unloadable(int key) const;
    bool useFileCache() const;
    int pagesInCache() const;
    bool finalPassOfDoublePass() const;
    // Save and load parts.
    void prepareDocument();
    void rebuildFromDocument(bool oldFormat);
    void readDocument(QIODevice &stream, bool allowPartialLoading);
    // Interaction parts.
    void followHyperlink(TvdxView *view);
    void openDetailReport(const TvdxHyperlink &link);
    void openDetailPage(const TvdxHyperlink &link);
    // Anchors, outline items and logical numbers of pages from Index on move by Delta.
    void movePageReferences(int index, int delta);
    // Export loop parts.
    void runPages(TvdxCustomExportFilter *filter, QSet<int> &pageNumbers, bool &stopped);
    void filterBeforeExport(TvdxCustomExportFilter *filter);
    TvdxCustomIOTransport *filterTransport(TvdxCustomExportFilter *filter);
    void releaseTransport(TvdxCustomExportFilter *filter, TvdxCustomIOTransport *transport);
    void exportPage(TvdxCustomExportFilter *filter, int index, const QSet<int> &pageNumbers);
    // Placed: an object the engine is placing right now, left as it is.
    void exportObject(TvdxCustomExportFilter *filter, TvdxComponent *obj, bool placed = false);
    // Writes the pages before End to the stream and drops them; a failure
    // ends the stream and stops the engine.
    void streamPages(int end);
    // Runs one step of a streamed export: a stop or a failure in it ends the
    // stream (and the run) as the page loop ends it. False once ended.
    bool streamStep(const std::function<void()> &step);
    // The same for a step called in place (a placed page takes several per label).
    template <class Step> bool runStreamStep(Step &&step);
    // Pages placed straight: the engine's own page is started in the filter
    // when added, takes each object as it is placed, and is finished when
    // the next one is added; the filter holds it until it is final. A
    // failure while placing is raised when its page would be written.
    struct PlacedPages {
        // Out of line: clang cannot use the member initializers below before
        // the enclosing class is complete.
        PlacedPages();
        QPointer<TvdxReportPage> page;
        int index = -1; // the page being placed; none once finished
        int objects = 0;
        long double left = 0, top = 0; // its margins, as its place while exporting
        int failedPage = -1;
        std::exception_ptr failure;
        // Items of pages written and their numbers, for the next pages.
        std::unique_ptr<TvdXMLItem> pageItems = std::make_unique<TvdXMLItem>();
        std::unique_ptr<TvdXMLItem> numberItems = std::make_unique<TvdXMLItem>();
    };
    // A page's item or number entry: a spare one when placing.
    TvdXMLItem *addPlacedItem(TvdXMLItem *parent, const QString &name, bool number);
    void openPlacedPage(TvdxReportPage *page, int index);
    void closePlacedPage();
    void placeObject(TvdxComponent *obj);
    void releasePlacedPages(int end);
    // The engine goes back to a page already placed: the run fails.
    void placedPageChanged(const QString &what);
    std::optional<PlacedPages> FPlaced;
    struct ExportStream {
        TvdxCustomExportFilter *filter = nullptr;
        TvdxCustomIOTransport *transport = nullptr;
        TvdxExportEnd end = eeNone; // eeStopped or eeFailed once it ended early
        // Stopped by the report (the user's Cancel, Ctrl+C), not by the
        // filter for a reason of its own.
        bool reportStopped = false;
    };
    // Page reuse while exporting (vdxPreviewPages_reuse.cpp): the page last
    // built from a source page is filled anew for the next page made from the
    // same source page with the same records, instead of being built again.
    struct ReusedObject {
        TvdxComponent *obj;
        TvdxComponent *source;
        int records;      // records directly under its own
        QStringList keys; // attributes its last record set
        // The stored attributes set back before a record of the same keys
        // as the last one, once made.
        QString restore;
        bool restoreMade = false;
        // The same read once, when every stored attribute in it is whole.
        std::shared_ptr<const TvdxPreparedAttributes> prepared;
    };
    struct ReusablePage {
        TvdxReportPage *page = nullptr;
        int source = -1;
        QString settings; // the page item's own settings applied
        long double left = 0, top = 0;
        int records = 0;
        QList<ReusedObject> objects; // in record order, depth first
    };
    // A source object's stored attributes: keys and "name=value" texts, in order.
    struct StoredAttributes {
        QStringList keys;
        QStringList texts;
    };
    // Called with a page just built from source page Source while exporting.
    void noteBuiltPage(TvdxReportPage *page, TvdXMLItem *item, int source);
    // The spare page filled with Item's records, or none (the spare is then dropped).
    TvdxReportPage *reuseSparePage(TvdXMLItem *item, int source);
    // Takes an exported page out of the cache as the spare, when it can be reused.
    bool keepSparePage(TvdxReportPage *page);
    void dropSparePage();
    const StoredAttributes &storedAttributes(TvdxComponent *source);

    // Typed records (vdxPreviewPages_typed.cpp). A streamed page is built
    // again as soon as it is final: a record then carries the values its
    // attributes would set instead of their text, and building the page sets
    // them on an object holding the source's stored values. Objects go back
    // to a pool once their page is written.
    struct TypedStep {
        enum Kind : quint8 { Value, Bound, AttrText };
        Kind kind = Value;
        int bound = 0; // 0..3: l, t, w, h
        TvdxXMLSerializer::TypedValue value;
        QString text; // attribute text of a part kept as text
    };
    struct TypedRecord {
        TvdxComponent *source = nullptr;
        std::vector<TypedStep> steps;
        // The bounds the record holds (l, t, w, h), as the engine reads and moves them.
        long double bounds[4] = {0, 0, 0, 0};
        bool has[4] = {false, false, false, false};
    };
    struct TypedObject {
        TvdxComponent *source = nullptr;
        // What the last record set, to be set back to the source's values.
        std::vector<TvdxXMLSerializer::CopiedProperty> changed;
        // The objects it holds as made: one replaced (a fill of another
        // kind) cannot be set back property by property.
        std::vector<const void *> held;
        bool reusable = true;
        // Whether the last record set a value other than a text or a number:
        // only such a setter replaces what the object holds.
        bool mayReplace = false;
        // Free to be built again: below nothing and in the pool's list, or
        // still in the place it was last built in, found there.
        bool free = false;
    };
    struct TypedPage {
        TvdxReportPage *page = nullptr;
        int source = -1;
        QString settings;
        long double left = 0, top = 0;
    };
    class RecordTaker;
    // Writes Obj's record as typed values; false when it needs the text.
    bool writeTyped(TvdxComponent *obj, TvdxComponent *source, TvdXMLItem *item);
    bool typedClass(TvdxComponent *obj) const;
    bool recordTyped(TvdxComponent *obj, TvdxComponent *source, TypedRecord &r);
    // The object a typed record builds, or none; At (the object in the place
    // it goes to) is taken when it is a pooled one of the record's source.
    // Reused says whether the object was built before.
    TvdxComponent *buildTyped(TypedRecord &r, TvdxComponent *at = nullptr, bool *reused = nullptr);
    bool freeTyped(const TvdxComponent *obj) const;
    // A pooled object leaves where it was last built, for any record of its source.
    void poolTyped(TvdxComponent *obj);
    bool restoreTyped(TvdxComponent *target, TypedObject &t);
    TypedRecord *typedRecord(const TvdXMLItem *rec) const;
    bool hasTypedRecords(const TvdXMLItem *pageItem) const;
    TvdxReportPage *buildTypedPage(TvdXMLItem *item, int source);
    // After a typed page was written: its objects go back to the pool and
    // the page is kept for the next one.
    bool recycleTypedPage(TvdxReportPage *page);
    void recycleTyped(TvdxComponent *obj, int depth);
    // Typed objects below Root are no longer this store's to free.
    void forgetTyped(TvdxComponent *root, int depth = 0);
    void clearTypedRecords(TvdXMLItem *item, int depth);
    void dropTypedSpare();
    void dropTyped();
    // What of a generic object may differ from its source on its next
    // record: what did on its first one, what the engine sets on every row
    // and what scripts wrote since.
    struct WatchedObject {
        QPointer<QObject> object; // another object made where it was is not it
        std::vector<bool> visit;  // places in the class's published list
        std::vector<int> places;  // the places set in Visit, ascending
        bool whole = false;      // compare everything
        bool heldOpen = false;   // the objects it holds are compared whole
    };
    // Nothing where the object is to be compared whole.
    const WatchedObject *propertiesToCompare(TvdxComponent *obj);
    void noteCompared(TvdxComponent *obj, const std::vector<TvdxXMLSerializer::TypedValue> &values);
    bool hostMayWrite() const;
    std::unique_ptr<TvdxWriteWatch> FWriteWatch;
    QHash<const TvdxComponent *, WatchedObject> FWatched;
    QSet<TypedRecord *> FTypedRecordSet;
    // Records read back, kept with their room for the next objects' records.
    std::vector<std::unique_ptr<TypedRecord>> FTypedRecordSpares;
    // Room for the values a comparison gives, kept from object to object.
    std::vector<TvdxXMLSerializer::TypedValue> FComparedValues;
    std::unique_ptr<TypedRecord> takeTypedRecord();
    void giveBackTypedRecord(std::unique_ptr<TypedRecord> r);
    QHash<TvdxComponent *, TypedObject> FTyped;
    QHash<TvdxComponent *, QList<TvdxComponent *>> FTypedPool;
    std::optional<TypedPage> FTypedBuilt, FTypedSpare;
    // Record items of written pages, empty, for the records of the next ones.
    std::unique_ptr<TvdXMLItem> FSpareItems;
    TvdXMLItem *addRecordItem(TvdXMLItem *parent);
    void spareRecordItems(TvdXMLItem *item, int depth);
    bool FTypedRecords = false; // whether streamed pages take typed records

    std::unique_ptr<TvdXMLDocument> FXMLDoc;
    TvdxDictionary FDictionary;
    QList<TvdxReportPage *> FSourcePages;
    // While pages are exported: each source page's stored settings, written
    // once instead of once per page built from it.
    QHash<const TvdxReportPage *, QByteArray> FSourcePageStreams;
    bool FKeepSourcePageStreams = false;
    // While pages are exported: the font files memos drawn to learn their
    // width shape from, read once for the run.
    ShapingFaces FExportShaping;
    std::optional<ReusablePage> FLastBuilt; // the page last built while exporting
    std::optional<ReusablePage> FSparePage; // owned here, out of the cache
    QHash<const TvdxComponent *, StoredAttributes> FStoredAttributes;
    // Values of the source objects, read once for all the objects written
    // against them; dropped whenever a source object may change.
    TvdxFixedAncestors FSourceValues;
    // The values a source page's object is copied through, room kept.
    std::vector<TvdxXMLSerializer::TypedValue> FCopyValues;
    TvdXMLItem *FPagesItem = nullptr;
    TvdXMLItem *FNumbersItem = nullptr; // "logicalpagenumbers", looked up once per document
    QStringList FSourcePageNames;       // "page<n>", shared by every page made from it
    QList<CacheEntry> FPageCache;
    TvdxReportPage *FLockedPage = nullptr;
    std::unique_ptr<TvdxPictureCache> FPictureCache;
    qint64 FXMLSize = 0;
    int FFirstPageIndex = -1;
    int FFirstObjectIndex = 0;
    int FFirstOutlineIndex = 0;
    int FLogicalPageN = 0;
    long double FLastY = 0;
    TvdxCachedGraphicType FCachedGraphicState = cgOriginal;
    TvdxSignaturePages FSignaturePages;
    TvdxExportEnd FLastExportEnd = eeNone;
    std::optional<ExportStream> FStream;
    // The report's inputs, refused to the streamed export's file from its
    // save dialog until the file takes its name.
    std::optional<TvdxReportReadFiles> FStreamReading;
    int FStreamedPages = 0;
    // When the export loop last let events through.
    QElapsedTimer FLastExportEvents;
    // The bands the current page's records come from, as BandExists has read
    // them: a page start asks for each band it shows, and the page only grows
    // meanwhile, so the records are read once each. Read again from the
    // start once records were taken off a page (FRecordsTaken) or the page
    // is another.
    struct BandsOnPage {
        const TvdXMLItem *page = nullptr;
        int read = 0;
        const TvdXMLItem *last = nullptr; // the last record read
        quint64 taken = 0;
        QSet<const TvdxComponent *> bands;
        bool pageFooter = false;
        bool columnFooter = false;
    };
    BandsOnPage FBandsOnPage;
    quint64 FRecordsTaken = 0;
    qint64 FRecordsVisited = 0;
    // Records left a page (deleted, cut, unloaded, moved away).
    void recordsTaken() { ++FRecordsTaken; }
};

// A built page held pinned in the cache for as long as the handle lives: no
// other fetch evicts it. The previous pin comes back afterwards, unless that
// page has left the cache meanwhile. Page() is none when the page does not
// build, or once the store was cleared under the handle.
class TvdxPinnedPage {
public:
    TvdxPinnedPage(TvdxPreviewPages &pages, int index);
    ~TvdxPinnedPage() { Release(); }
    TvdxPinnedPage(const TvdxPinnedPage &) = delete;
    TvdxPinnedPage &operator=(const TvdxPinnedPage &) = delete;

    TvdxReportPage *Page() const;
    void Release();

private:
    TvdxPreviewPages *m_pages;
    TvdxReportPage *m_page = nullptr;
    TvdxReportPage *m_previous = nullptr;
    bool m_held = false;
};

// Pixels per millimetre.
constexpr long double vdxMMFactor = 3.77953L;
