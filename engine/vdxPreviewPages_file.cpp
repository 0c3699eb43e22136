// Prepared-report files: the store's document plus what a reader needs to
// build pages without the template (report settings, source pages, alias
// dictionary, pictures, deferred values, styles).
#include "engine/vdxPreviewPages.h"

#include "core/vdxRes.h"
#include "core/vdxXMLSerializer.h"
#include "engine/vdxPreviewPages_p.h"
#include "platform/FileNames.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxReportInputs.h"
#include "report/vdxClass_styles.h"
#include "report/vdxDMPClass.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>

namespace {

QString boolText(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// Every object of a tree, depth first.
void forEachObject(TvdxComponent *c, const std::function<void(TvdxComponent *)> &f, int depth = 0)
{
    // Objects nested deeper than vdxMaxNesting are passed over without an error. The starting
    // component itself never reaches f, so a caller that wants it included has to handle it
    // separately.
    if (depth > vdxMaxNesting)
        return;
    for (TvdxComponent *child : c->Objects().List()) {
        f(child);
        forEachObject(child, f, depth + 1);
    }
}

// Being noreturn, it lets the dictionary checks in rebuildFromDocument carry on without an else:
// past a failed check no code runs, so obj is non-null by the time it is used.
[[noreturn]] void badDictionary(const QString &alias, const QString &why)
{
    throw Exception(QStringLiteral("Invalid prepared report: dictionary entry \"%1\" %2").arg(alias, why));
}

} // namespace

// ---------------------------------------------------------------------------
void TvdxPreviewPages::prepareDocument()
{
    // Brings the non-page sections of the document up to date just before a save. The sections
    // filled here are cleared first, so saving twice does not double their entries; the page items
    // themselves are not touched.
    TvdXMLItem *report = RootItem("report");
    report->Clear();
    if (FReport) {
        TvdXMLItem *r = report->Add(FReport->ClassName());
        // The text is stored as raw attributes, which is why the report name has to be escaped: a
        // quote in it would otherwise end the attribute early. The names must match those
        // rebuildFromDocument looks for.
        r->SetText(QStringLiteral("DotMatrixReport=\"%1\" PreviewOptions.OutlineVisible=\"%2\" "
                                  "PreviewOptions.OutlineWidth=\"%3\" ReportOptions.Name=\"%4\"")
                       .arg(boolText(FReport->DotMatrixReport()),
                            boolText(FReport->PreviewOptions()->OutlineVisible()),
                            QString::number(FReport->PreviewOptions()->OutlineWidth()),
                            EscapeXMLAttr(FReport->ReportOptions()->Name())));
    }
    TvdXMLItem *sources = RootItem("sourcepages");
    sources->Clear();
    // The order of the pages matters. Dictionary entries refer to a source page by its position,
    // as in Page0 or Page1, and reading appends the pages in the order written here.
    for (TvdxReportPage *page : std::as_const(FSourcePages)) {
        TvdxXMLSerializer ser;
        ser.WriteRootComponent(page, true, sources->Add());
    }
    TvdXMLItem *dictionary = RootItem("dictionary");
    dictionary->Clear();
    // The alias becomes the element name and the source name its attribute. An empty source name
    // comes out as name="" and is read back as a numbering sentinel, not as an error.
    for (const QString &alias : FDictionary.Names())
        dictionary->Add(alias)->SetText(QStringLiteral("name=\"%1\"").arg(EscapeXMLAttr(FDictionary.GetSourceName(alias))));
    FPictureCache->SaveToXML(FXMLDoc->Root());
    TvdXMLItem *post = RootItem("postprocessing");
    // Cleared even when there is no postprocessor, so deferred values from an earlier save do not
    // stay in the file.
    post->Clear();
    if (FPostProcessor)
        FPostProcessor->SaveToXML(post);
    if (IsStylesActive()) {
        TvdXMLItem *styles = RootItem("styles");
        styles->Clear();
        Styles()->SaveToXMLItem(styles);
    }
}

void TvdxPreviewPages::SaveToStream(QIODevice &stream)
{
    // With compression on, the document is first written to the compressor's own stream, and
    // Compress then packs it into the caller's stream. Compress therefore has to come last, after
    // the whole document is written.
    std::unique_ptr<TvdxCustomCompressor> compressor;
    QIODevice *dest = &stream;
    if (FReport && FReport->ReportOptions()->Compressed() && vdxCompressorClass()) {
        compressor.reset(vdxCompressorClass()(nullptr));
        compressor->Report = FReport;
        compressor->SetIsVD3File(false);
        compressor->CreateStream();
        dest = compressor->Stream();
    }
    prepareDocument();
    FXMLDoc->SaveToStream(*dest);
    if (compressor)
        compressor->Compress(stream);
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::readDocument(QIODevice &stream, bool allowPartialLoading)
{
    if (allowPartialLoading) {
        FXMLDoc->LoadFromStream(stream, true);
        rebuildFromDocument(FXMLDoc->OldVersion());
        return;
    }
    // Read whole, yet page items keep their unloadable mark: they can still
    // go to the swap file, and a second save writes the same file.
    FXMLDoc->Clear();
    // Copied out of the reader because the reader is gone by the time the document is rebuilt; the
    // flag decides how source pages and styles are parsed.
    bool oldFormat = false;
    {
        TvdXMLReader r(stream);
        r.SetPartialLoading(TvdXMLReader::KeepMarked);
        r.ReadDocument(FXMLDoc->Root());
        oldFormat = r.OldFormat();
    }
    rebuildFromDocument(oldFormat);
}

void TvdxPreviewPages::rebuildFromDocument(bool oldFormat)
{
    // Turns a freshly read document into live objects. The order is binding: source pages come
    // first, because both the page item check and the dictionary look things up in FSourcePages.
    TvdXMLItem *root = FXMLDoc->Root();
    if (root->Name().compare(QLatin1String("preparedreport"), Qt::CaseInsensitive) != 0)
        throw TvdInvalidXMLException(
            QStringLiteral("Invalid file format: %1 cannot be read as a prepared report").arg(root->Name()));
    // These pointers belong to whatever tree was there before, so they are reset and looked up
    // again in the new one.
    FPagesItem = nullptr;
    FNumbersItem = nullptr;
    PagesItem();

    // The report's own settings: these four and nothing else a file might add.
    TvdXMLItem *report = RootItem("report");
    // A setting missing from the file keeps the value the report already has, hence the PropExists
    // test before each assignment.
    if (FReport && report->Count() > 0) {
        const TvdXMLItem *r = report->Items(0);
        if (r->PropExists(QStringLiteral("DotMatrixReport")))
            FReport->SetDotMatrixReport(r->GetPropAsBoolean(QStringLiteral("DotMatrixReport")));
        if (r->PropExists(QStringLiteral("PreviewOptions.OutlineVisible")))
            FReport->PreviewOptions()->SetOutlineVisible(r->GetPropAsBoolean(QStringLiteral("PreviewOptions.OutlineVisible")));
        if (r->PropExists(QStringLiteral("PreviewOptions.OutlineWidth")))
            FReport->PreviewOptions()->SetOutlineWidth(vdxPropInt(r, QStringLiteral("PreviewOptions.OutlineWidth")));
        if (r->PropExists(QStringLiteral("ReportOptions.Name")))
            FReport->ReportOptions()->SetName(r->GetProp(QStringLiteral("ReportOptions.Name")));
    }

    TvdXMLItem *sources = RootItem("sourcepages");
    for (int i = 0; i < sources->Count(); ++i) {
        TvdXMLItem *el = sources->Items(i);
        // The element name picks the class. Any name other than TvdxDMPPage, compared without
        // regard to case, is read as an ordinary report page.
        TvdxReportPage *page = el->Name().compare(QLatin1String("TvdxDMPPage"), Qt::CaseInsensitive) == 0
                                   ? new TvdxDMPPage(nullptr)
                                   : new TvdxReportPage(nullptr);
        // The page has no parent and is not yet in FSourcePages, so a failed read has to delete it
        // here before passing the error on.
        try {
            TvdxXMLSerializer ser;
            ser.OldFormat = oldFormat;
            ser.SetOwner(page);
            ser.ReadRootComponent(page, el);
        } catch (...) {
            delete page;
            throw;
        }
        TvdxXMLSerializer ser;
        // Uses the base name of every object visited to hold its source text. forEachObject leaves
        // out the page itself, so the page gets its own text on the next line.
        forEachObject(page, [&](TvdxComponent *obj) { obj->SetBaseName(vdxSourceTagText(ser, obj)); });
        page->SetBaseName(ser.WriteComponentStr(page));
        FSourcePages.append(page);
    }
    // The pages now live as objects in FSourcePages, and prepareDocument writes these elements
    // anew from there on a save.
    sources->Clear();
    dropForeignPageItems();

    FDictionary.Clear();
    TvdXMLItem *dictionary = RootItem("dictionary");
    for (int i = 0; i < dictionary->Count(); ++i) {
        const TvdXMLItem *el = dictionary->Items(i);
        const QString alias = el->Name();
        const QString sourceName = el->GetProp(QStringLiteral("name"));
        if (sourceName.isEmpty()) {
            // A sentinel of the alias numbering: a name that resolves to nothing.
            FDictionary.Add(alias, QString(), nullptr);
            continue;
        }
        // For "Page2.Memo1" the dot is at 5, so one character from position 4 gives page 2, the
        // third source page, and the rest gives the object name Memo1. "Page.Memo1" passes this
        // test but fails the number conversion below.
        const qsizetype dot = sourceName.indexOf(QLatin1Char('.'));
        if (dot < 0 || !sourceName.startsWith(QLatin1String("Page"), Qt::CaseInsensitive))
            badDictionary(alias, QStringLiteral("has no source name of the form Page<n>.<object>"));
        bool ok = false;
        const int p = sourceName.mid(4, dot - 4).toInt(&ok);
        if (!ok || p < 0 || p >= FSourcePages.size())
            badDictionary(alias, QStringLiteral("names a source page that does not exist"));
        const QString objName = sourceName.mid(dot + 1, 255);
        // The cast yields null both when nothing has that name and when what was found is not a
        // TvdxComponent, so one check covers both.
        auto *obj = qobject_cast<TvdxComponent *>(FSourcePages[p]->FindObject(objName));
        if (!obj)
            badDictionary(alias, QStringLiteral("names an object that does not exist"));
        // The link is kept both ways: the object knows its alias, and the dictionary leads from
        // the alias to the object.
        obj->SetAliasName(alias);
        FDictionary.Add(alias, sourceName, obj);
    }

    FPictureCache->LoadFromXML(root);

    const int post = root->Find(QStringLiteral("postprocessing"));
    if (post >= 0) {
        if (FPostProcessor)
            FPostProcessor->LoadFromXML(root->Items(post));
        // Dropped whether or not there was a postprocessor to load it; a save creates the section
        // again. The styles position is looked up after this, since removing an element shifts
        // those behind it.
        delete root->Items(post);
    }
    // Wherever it stands, the root's first child included.
    const int styles = root->Find(QStringLiteral("styles"));
    if (styles >= 0) {
        if (TvdxStyles *s = Styles())
            s->LoadFromXMLItem(root->Items(styles), nullptr, oldFormat);
        delete root->Items(styles);
    }
}

// An item counts as a page if it is stored whole or is named after an existing source page. With
// two source pages, page0 and page1 pass, while page2, page-1 and a bare "page" do not. At most
// five characters after the prefix are read as the number.
bool TvdxPreviewPages::isPageItem(const TvdXMLItem *item) const
{
    if (storedWhole(item))
        return true;
    const QString &name = item->Name();
    if (!name.startsWith(QLatin1String("page"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const int p = name.mid(4, 5).toInt(&ok);
    return ok && p >= 0 && p < FSourcePages.size();
}

void TvdxPreviewPages::dropForeignPageItems()
{
    // Only pages count as pages: an element a page cannot be built from
    // would pass for one (a report of such elements alone exports as a
    // document of no page). Their logical numbers go with them where the
    // file keeps one per element.
    TvdXMLItem *pages = PagesItem();
    TvdXMLItem *numbers = NumbersItem();
    // Decided before the loop, while both counts are still those of the file. With equal counts,
    // entry i of one list belongs to entry i of the other, so both are deleted together.
    const bool numbered = numbers->Count() == pages->Count();
    // Runs backwards so that a deletion does not shift the items still to be checked.
    for (int i = pages->Count() - 1; i >= 0; --i) {
        if (isPageItem(pages->Items(i)))
            continue;
        delete pages->Items(i);
        if (numbered)
            delete numbers->Items(i);
    }
}

void TvdxPreviewPages::LoadFromStream(QIODevice &stream, bool allowPartialLoading)
{
    Clear();
    QIODevice *source = &stream;
    std::unique_ptr<TvdxCustomCompressor> compressor;
    if (vdxCompressorClass()) {
        // The data may come from the compressor's stream, which is destroyed when this function
        // returns, so no page item may be left to be read later.
        allowPartialLoading = false;
        compressor.reset(vdxCompressorClass()(nullptr));
        compressor->Report = FReport;
        compressor->SetIsVD3File(false);
        try {
            compressor->CreateStream();
            // If Decompress returns false, source stays the caller's stream and the document is
            // read from it directly. Otherwise the unpacked stream is rewound, since reading must
            // start at its beginning.
            if (compressor->Decompress(stream)) {
                source = compressor->Stream();
                source->seek(0);
            }
        } catch (const Exception &) {
            // A decompression failure goes through the report's error list and error mode instead
            // of being rethrown here. The store stays empty, as it was cleared on entry.
            compressor.reset();
            if (FReport) {
                FReport->AddError(GetResources()->Get(QStringLiteral("clDecompressError")));
                HandleReportError(FReport->EngineOptions()->ReportErrorMode(),
                                  GetResources()->Get(QStringLiteral("clErrors")) + QStringLiteral("\r\n") +
                                      FReport->Errors().join(QStringLiteral("\r\n")));
            }
            return;
        }
    }
    try {
        readDocument(*source, allowPartialLoading);
    } catch (...) {
        // A file that does not load leaves nothing half-built behind.
        Clear();
        throw;
    }
}

bool TvdxPreviewPages::LoadFromFile(const QString &fileName, bool exceptionIfNotFound)
{
    return LoadFromFile(fileName, exceptionIfNotFound, false);
}

bool TvdxPreviewPages::LoadFromFile(const QString &fileName, bool exceptionIfNotFound, bool allowPartialLoading)
{
    // A missing file gives an empty store and false if the caller allows it. Otherwise loading
    // goes on, and the attempt to open the file raises the error.
    const bool exists = vdIsRegularFile(fileName);
    if (!exists && !exceptionIfNotFound) {
        Clear();
        return false;
    }
    if (allowPartialLoading && !vdxCompressorClass()) {
        // The document opens the file and keeps it as the source of page
        // items it has not read yet.
        Clear();
        try {
            FXMLDoc->LoadFromFile(fileName);
            rebuildFromDocument(FXMLDoc->OldVersion());
        } catch (...) {
            Clear();
            throw;
        }
        SourceFile = fileName;
        return exists;
    }
    QFile f;
    // The helper returns the reason for a failure, so an empty string means the file is open.
    if (const QString why = vdOpenForReading(f, fileName); !why.isEmpty())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why));
    // Partial loading is off here because f closes at the end of this function and could not serve
    // later reads.
    LoadFromStream(f, false);
    SourceFile = fileName;
    return exists;
}

// ---------------------------------------------------------------------------
void TvdxPreviewPages::SaveToFile(const QString &fileName)
{
    // Absolute: a relative name would be taken relative to the base path again.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    TvdxIOTransportFile transport(nullptr, true);
    transport.BasePath = QFileInfo(path).absolutePath();
    SaveToFilter(&transport, path);
}

// Runs one save through a transport: open the filter, get a stream, write, free the stream, close
// the filter. An object that is not a transport gives false and nothing is written.
bool TvdxPreviewPages::SaveToFilter(QObject *filter, const QString &fileName)
{
    auto *transport = qobject_cast<TvdxCustomIOTransport *>(filter);
    if (!transport)
        return false;
    transport->FilterAccess = faWrite;
    // The report's own file name, without its folder, is a fallback used when neither the caller
    // nor the transport names a file.
    if (fileName.isEmpty() && transport->FileName.isEmpty() && FReport)
        transport->FileName = QFileInfo(FReport->FileName()).fileName();
    transport->SetReport(FReport);
    // Over a file the report reads (its template, its database) it would
    // leave neither; over the pages' own file it is a save. Asked in the
    // save dialog, and again as the file takes its name.
    std::optional<TvdxReportReadFiles> reading;
    if (FReport)
        reading.emplace(*FReport, QStringLiteral("prepared report"));
    bool opened = false;
    try {
        opened = transport->OpenFilter();
        // Checked between opening the filter, which may settle the transport's file name, and
        // asking for the stream to write to. A name passed by the caller takes precedence over the
        // transport's.
        if (opened && FReport)
            vdxRefuseOverReportInput(*FReport, fileName.isEmpty() ? transport->FileName : fileName,
                                     QStringLiteral("prepared report"));
        if (opened)
            if (QIODevice *stream = transport->GetStream(fileName)) {
                try {
                    // The transport gets the first chance to process the stream itself; if it
                    // returns false, the document is written here.
                    if (!transport->DoFilterProcessStream(stream, this))
                        SaveToStream(*stream);
                } catch (...) {
                    // An error while freeing the stream is swallowed so that the original failure
                    // is the one rethrown. After a successful write FreeStream is not shielded,
                    // and its error is reported like any other.
                    try {
                        transport->FreeStream(stream);
                    } catch (const Exception &) {
                    }
                    throw;
                }
                transport->FreeStream(stream);
            }
    } catch (...) {
        // Also reached when opening the filter or the file name check throws. Errors from closing
        // are swallowed for the same reason, and the transport is detached from the report before
        // the rethrow.
        try {
            transport->CloseFilter();
        } catch (const Exception &) {
        }
        transport->SetReport(nullptr);
        throw;
    }
    transport->CloseFilter();
    transport->SetReport(nullptr);
    return opened;
}
