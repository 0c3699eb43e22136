// Loading and saving a 20 MB template-like document, beside Qt's stream
// reader building a tree of the same elements from the same file.
#include "core/vdXML.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Pages of bands of text objects with many attributes and escaped texts.
QByteArray makeTemplate(qsizetype targetSize)
{
    QByteArray out;
    // The size is tested only before a band starts, so the last band and the closing tags run past
    // the target; the extra 64 KiB leaves room for them without reallocation.
    out.reserve(targetSize + 65536);
    // Line ends, indents and character references must match what SaveToStream writes, because
    // BM_XmlSave compares the saved length with this text's length.
    out += "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";
    out += "<TvdxReport Version=\"6.2\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Quennet\" "
           "PreviewOptions.Buttons=\"4095\" ReportOptions.CreateDate=\"45123.5\" "
           "ReportOptions.Name=\"Labels &#38; &#34;more&#34;\">\r\n";
    int page = 0, object = 0;
    while (out.size() < targetSize) {
        out += "  <TvdxReportPage Name=\"Page" + QByteArray::number(++page)
               + "\" PaperWidth=\"101.6\" PaperHeight=\"152.4\" PaperSize=\"256\" LeftMargin=\"2\" "
                 "RightMargin=\"2\" TopMargin=\"2\" BottomMargin=\"2\" Frame.Typ=\"0\">\r\n";
        // The size is tested here as well, so the last page may hold fewer than four bands; its
        // closing tag is still written.
        for (int band = 0; band < 4 && out.size() < targetSize; ++band) {
            // With at most four bands to a page, page * 10 + band stays unique: page 3, band 2
            // gives MasterData32.
            out += "    <TvdxMasterData Name=\"MasterData" + QByteArray::number(page * 10 + band)
                   + "\" FillType=\"ftBrush\" Frame.Typ=\"0\" Height=\"94.48825\" Left=\"0\" Top=\"18.89765\" "
                     "Width=\"376.063305\" DataSet=\"vdxDBDataset1\" DataSetName=\"Query\" RowCount=\"0\">\r\n";
            for (int i = 0; i < 25; ++i) {
                ++object;
                // Object numbers run on across bands and pages, so memo names do not repeat. Top
                // restarts in each band: i = 2 gives 7.55906. The text mixes numeric character
                // references with raw multi-byte UTF-8, so a reader has to handle both.
                out += "      <TvdxMemoView Name=\"Memo" + QByteArray::number(object)
                       + "\" AllowVectorExport=\"True\" Left=\"7.55906\" Top=\"" + QByteArray::number(i * 3.77953, 'f', 5)
                       + "\" Width=\"362.83488\" Height=\"18.89765\" DataField=\"ARTIKEL\" DataSet=\"vdxDBDataset1\" "
                         "DataSetName=\"Query\" Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-13\" "
                         "Font.Name=\"Arial\" Font.Style=\"1\" Frame.Typ=\"0\" HAlign=\"haCenter\" "
                         "ParentFont=\"False\" VAlign=\"vaCenter\" Text=\"[Query.&#34;ARTIKEL&#34;] &#38; "
                         "Gr&#252;&#223;e &#60;b&#62;" + QByteArray::number(object)
                       + "&#60;/b&#62;&#13;&#10;Zeile 2 — €\"/>\r\n";
            }
            out += "      <TvdxBarcode2DView Name=\"QR" + QByteArray::number(page * 10 + band)
                   + "\" Left=\"10\" Top=\"100\" Width=\"80\" Height=\"80\" BarType=\"bcCodeQR\" "
                     "Text=\"https://example.invalid/?a=1&#38;b=2\" Zoom=\"1\"/>\r\n";
            out += "    </TvdxMasterData>\r\n";
        }
        out += "  </TvdxReportPage>\r\n";
    }
    out += "</TvdxReport>\r\n";
    return out;
}

// Writes the document to a temporary directory once; the load, save and peer benchmarks all read
// that file. The directory is deleted with the fixture.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    qint64 size = 0;
    Fixture()
    {
        file = dir.filePath(QStringLiteral("template.vd3"));
        // Closed when the constructor returns, which flushes the data before a benchmark opens the
        // file.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        const QByteArray bytes = makeTemplate(20 * 1024 * 1024);
        f.write(bytes);
        size = bytes.size();
    }
};

Fixture &fixture()
{
    // Built on the first call, which each benchmark makes before its timed loop, so generating the
    // file is not measured.
    static Fixture f;
    return f;
}

void BM_XmlLoad(benchmark::State &state)
{
    Fixture &fx = fixture();
    for (auto _ : state) {
        // Created and destroyed inside the loop, so the time covers freeing the tree as well as
        // building it.
        TvdXMLDocument doc;
        doc.LoadFromFile(fx.file);
        benchmark::DoNotOptimize(doc.Root()->Count());
    }
    state.SetBytesProcessed(state.iterations() * fx.size);
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);

void BM_XmlSave(benchmark::State &state)
{
    Fixture &fx = fixture();
    TvdXMLDocument doc;
    // Loaded once outside the loop, so only saving is timed.
    doc.LoadFromFile(fx.file);
    // The source is indented, so the sizes can agree only if the output is indented too.
    doc.SetAutoIndent(true);
    const QString out = fx.dir.filePath(QStringLiteral("saved.vd3"));
    qint64 written = 0;
    for (auto _ : state) {
        QFile f(out);
        // Opening and truncating the file, and closing it at the end of the pass, are part of the
        // measured time.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        doc.SaveToStream(f);
        // Writing began at position 0, so the position is the number of bytes written.
        written = f.pos();
    }
    // Compares the last pass's length only, not the content; a difference marks the run as failed.
    if (written != fx.size)
        state.SkipWithError("saved file differs in size");
    state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond);

// The peer: Qt's reader over the same file into a tree of every element
// with its name and its attributes, as our document keeps them.
struct PeerElement {
    QString name;
    QXmlStreamAttributes attributes;
    // Held by pointer so that an element's address stays valid when its parent's vector grows; the
    // stack of open elements relies on that.
    std::vector<std::unique_ptr<PeerElement>> children;
};

void BM_QXmlStreamReaderRead(benchmark::State &state)
{
    Fixture &fx = fixture();
    for (auto _ : state) {
        QFile f(fx.file);
        f.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&f);
        PeerElement root;
        // The path from the root to the innermost open element. The root is a holder without a
        // name, and the document's own top element becomes its child.
        std::vector<PeerElement *> open{&root};
        // atEnd() also turns true after a parse error, so the loop ends on malformed input and
        // hasError() below tells the cases apart.
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType token = r.readNext();
            if (token == QXmlStreamReader::StartElement) {
                auto e = std::make_unique<PeerElement>();
                e->name = r.name().toString();
                e->attributes = r.attributes();
                // Taken before the move, which leaves e null.
                PeerElement *raw = e.get();
                open.back()->children.push_back(std::move(e));
                open.push_back(raw);
            } else if (token == QXmlStreamReader::EndElement && open.size() > 1) {
                // The size test above keeps the root on the stack, so open.back() always has an
                // element.
                open.pop_back();
            }
        }
        if (r.hasError())
            state.SkipWithError("Qt reader failed");
        benchmark::DoNotOptimize(root.children.size());
    }
    state.SetBytesProcessed(state.iterations() * fx.size);
}
BENCHMARK(BM_QXmlStreamReaderRead)->Unit(benchmark::kMillisecond);

} // namespace
