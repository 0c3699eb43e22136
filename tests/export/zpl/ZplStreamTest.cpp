// Long label runs: labels stream to the output while the report is prepared,
// the prepared report holds a few pages whatever the row count, the bytes are
// those of preparing first and exporting after, and a stop or a refusing
// output ends the run early and cleanly.
#include "ZplReportUtil.h"
#include "ZplTestUtil.h"

#include "barcode/vdxBarcodeView.h"
#include "engine/vdxPreviewPages.h"
#include "report/vdxClass_memo.h"
#include "script/ov_iinterpreter.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

using namespace zpltest;

namespace {

QString serialTemplate() { return vdtest::dataPath(QStringLiteral("zpl/serial-100x50.vd3")); }

// The serial table of the label job, rows numbered from 1.
QString makeSerials(const QString &file, int rows)
{
    return makeDatabase(
        file, {"CREATE TABLE serials (Serial TEXT, Product TEXT, Lot TEXT, Url TEXT)",
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO serials SELECT printf('SN%08d', i), printf('Printer model %d ^FS', i % 7), "
                              "printf('L%04d', i / 50), printf('https://example.org/s/SN%08d', i) FROM n")
                   .arg(rows)});
}

// Takes the bytes; notes how many pages the report held at each write, and
// refuses writes past a limit when given one.
class StreamProbe : public zpltest::LimitedSink {
public:
    explicit StreamProbe(TvdxReport &report, qint64 limit = -1) : LimitedSink(limit), m_report(report) {}
    int mostPagesHeld = 0;
    int writes = 0;
    // Object records of the pages held, and those of them kept as attribute text.
    int records = 0;
    int textRecords = 0;
    // Whether the pages went to the filter as they were placed.
    bool placed = false;

protected:
    void written() override
    {
        ++writes;
        if (auto *pages = dynamic_cast<TvdxPreviewPages *>(m_report.PreviewPages())) {
            mostPagesHeld = std::max(mostPagesHeld, pages->Count() - pages->StreamedPages());
            placed = placed || pages->PlacesPages();
            TvdXMLItem *held = pages->PagesItem();
            for (int i = 0; i < held->Count(); ++i)
                countRecords(held->Items(i), 0);
        }
    }

private:
    void countRecords(TvdXMLItem *item, int depth)
    {
        for (int i = 0; i < item->Count() && depth < 8; ++i) {
            TvdXMLItem *rec = item->Items(i);
            ++records;
            if (!rec->Text().isEmpty())
                ++textRecords;
            countRecords(rec, depth + 1);
        }
    }

    TvdxReport &m_report;
};

struct StreamRun {
    bool ok = false;
    QByteArray bytes;
    int mostPagesHeld = 0;
    int records = 0, textRecords = 0;
    bool placed = false;
    int labelsDone = 0;
    QString error;
    bool streamed = false;
    bool direct = false; // written straight from the rows
};

// The template through PrepareAndExport; stopAfter labels sets the report's stop.
StreamRun streamTemplate(const QString &templ, TableDataSets &data, bool bitmap, qint64 limit = -1,
                         int stopAfter = -1, bool direct = true,
                         const std::function<void(TvdxReport &)> &host = {})
{
    StreamRun run;
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!report.LoadFromFile(templ)) {
        run.error = report.ErrorMessage();
        return run;
    }
    data.AddTo(report);
    if (host)
        host(report);
    TvdxZPLExport filter(nullptr, true);
    filter.SetPrintAsBitmap(bitmap);
    filter.SetDirectLabels(direct);
    filter.SetShowProgress(false);
    StreamProbe probe(report, limit);
    filter.SetStream(&probe);
    report.OnProgress = [&](TvdxReport *r, TvdxReport::TvdxProgressType type, int page) {
        if (type != TvdxReport::ptExporting)
            return;
        run.labelsDone = std::max(run.labelsDone, page);
        if (stopAfter >= 0 && page >= stopAfter)
            r->SetTerminated(true);
    };
    run.streamed = report.CanStreamExport(&filter);
    run.ok = report.PrepareAndExport(&filter);
    filter.SetStream(nullptr);
    run.bytes = probe.bytes;
    run.direct = filter.LastJobDirect();
    run.mostPagesHeld = probe.mostPagesHeld;
    run.records = probe.records;
    run.textRecords = probe.textRecords;
    run.placed = probe.placed;
    run.error = report.ErrorMessage();
    return run;
}

TEST(ZplStream, SameBytesAsPreparingFirstWithAFewPagesHeld)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 300), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    for (const bool bitmap : {false, true}) {
        SCOPED_TRACE(bitmap ? "bitmap" : "vector");
        const QByteArray whole = exportTemplate(serialTemplate(), &data,
                                                [&](TvdxZPLExport &f) { f.SetPrintAsBitmap(bitmap); });
        ASSERT_FALSE(whole.startsWith("<error")) << whole.constData();
        ASSERT_EQ(whole.count("^XZ"), 300);
        const StreamRun run = streamTemplate(serialTemplate(), data, bitmap);
        ASSERT_TRUE(run.ok) << run.error.toStdString();
        EXPECT_TRUE(run.streamed);
        EXPECT_TRUE(run.bytes == whole) << "streamed " << run.bytes.size() << " bytes, whole " << whole.size();
        // Labels left while later rows were still being prepared.
        EXPECT_LE(run.mostPagesHeld, 3);
        EXPECT_EQ(run.labelsDone, 300);
    }
}

// Templates the quick road refuses take the engine's streamed pages: the
// bytes are those of keeping the whole prepared report and exporting it
// after, whatever a script, a highlight or a format did to each label and
// however many labels and headers each page holds.
struct EngineRoadCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> edits;
    std::vector<const char *> shows = {}; // in the kept bytes: the edit reached the labels
    int pages = 60;
    bool typed = true; // every record handed over as objects (a group header's is text)
    // Vector labels written as the engine places them, no record kept.
    bool straight = false;
    std::function<void(TvdxReport &)> host = {}; // the host program's own script functions
};

std::vector<EngineRoadCase> engineRoadCases()
{
    const char *product = "<TvdxMemoView Name=\"Product\" ";
    const char *serial = "<TvdxMemoView Name=\"Serial\" ";
    // Every few labels the script hides the lot, moves and resizes the
    // serial, moves the product and rewrites the serial's text.
    const char *script =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  Lot.Visible := n mod 3 &lt;&gt; 0;&#13;&#10;  Serial.Left := 10 + (n mod 4) * 7.25;&#13;&#10;"
        "  Serial.Width := 200 + (n mod 5);&#13;&#10;  Product.Top := 8 + (n mod 3) * 1.5;&#13;&#10;"
        "  if n mod 2 = 0 then Serial.Text := 'No. ' + IntToStr(n) + ' &amp; &lt;more&gt;';&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    // On some labels only, another object's script turns the Code 128,
    // frames the QR code and fills it (drawn on bitmap labels): none is a
    // value the engine sets itself.
    const char *barcodeScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  if n mod 3 = 0 then Code128.Rotation := 90;&#13;&#10;"
        "  if n mod 3 = 1 then Code128.Rotation := 0;&#13;&#10;"
        "  if n mod 5 = 2 then QR.Frame.Typ := 15;&#13;&#10;"
        "  if n mod 5 = 4 then QR.Frame.Typ := 0;&#13;&#10;"
        "  if n mod 7 = 3 then QR.Fill.AsBrushFill.BackColor := 0;&#13;&#10;"
        "  if n mod 7 = 5 then QR.Fill.AsBrushFill.BackColor := 536870911;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    // Every other label the script changes what the commands before a
    // field are made of: a height, an alignment, a caption, a position.
    const char *layoutScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  if n mod 2 = 0 then Serial.Height := 40 else Serial.Height := 18;&#13;&#10;"
        "  if n mod 3 = 0 then Lot.HAlign := haCenter else Lot.HAlign := haLeft;&#13;&#10;"
        "  if n mod 4 = 1 then Lot.VAlign := vaBottom else Lot.VAlign := vaTop;&#13;&#10;"
        "  Code128.ShowText := n mod 2 = 0;&#13;&#10;"
        "  QR.Left := 250 + (n mod 3) * 2;&#13;&#10;"
        "  if n mod 2 = 0 then Lot.Font.Size := 14 else Lot.Font.Size := 8;&#13;&#10;"
        "  Lot.Font.Style := [fsBold]; Lot.Font.Color := clRed;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    // Every other label the script hides the lot: on pages of several
    // labels, another label's each time.
    const char *alternateScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  Lot.Visible := n mod 2 = 0;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    // On some labels only, the script gives the QR code a higher error
    // level and, a few labels on, a lower one: a setting of the symbol, no
    // value the engine sets itself.
    const char *settingsScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  if n mod 4 = 1 then TvdxQRProperties(QR.BarProperties).ErrorLevels := ecH;&#13;&#10;"
        "  if n mod 4 = 3 then TvdxQRProperties(QR.BarProperties).ErrorLevels := ecL;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    // The QR code's own event writes its error level and quiet zone from
    // the row, and the Code 128's own event turns it on some rows.
    const char *eventScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure QROnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  if n mod 3 = 0 then TvdxQRProperties(QR.BarProperties).ErrorLevels := ecQ else TvdxQRProperties(QR.BarProperties).ErrorLevels := ecM;&#13;&#10;"
        "  if n mod 5 = 0 then TvdxQRProperties(QR.BarProperties).QuietZone := 2;&#13;&#10;"
        "end;&#13;&#10;"
        "procedure Code128OnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;"
        "  if n mod 4 = 2 then Code128.Rotation := 180 else Code128.Rotation := 0;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    const char *hostScript =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  TurnCode(n);&#13;&#10;end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    const auto turnCode = [](TvdxReport &report) {
        report.Script()->AddMethod(
            QStringLiteral("procedure TurnCode(N: Integer)"),
            [&report](QObject *, const QMetaObject *, const QString &, Variant &params) -> Variant {
                if (auto *code = qobject_cast<TvdxBarCodeView *>(report.FindObject(QStringLiteral("Code128"))))
                    code->SetRotation(params.arrayGet(0).toInt() % 3 == 0 ? 90 : 0);
                return Variant();
            });
    };
    const char *master = "<TvdxMasterData Name=\"MasterData1\" Height=\"188.9765\"";
    return {
        {"script",
         {{"ScriptLanguage=\"VevuvaRirivo\"", script},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}}},
        {"highlight",
         {{serial, "<TvdxMemoView Name=\"Serial\" Highlight.Condition=\"Length(&lt;serials.&#34;Lot&#34;&gt;) &gt; 0\" "
                   "Highlight.Font.Style=\"1\" Highlight.FillType=\"ftBrush\" "}},
         {},
         60,
         true,
         true},
        {"barcode script",
         {{"ScriptLanguage=\"VevuvaRirivo\"", barcodeScript},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "},
          {"<TvdxBarcode2DView Name=\"QR\" ",
           "<TvdxBarcode2DView Name=\"QR\" Hyperlink.Value=\"[serials.&#34;Url&#34;]\" "}},
         {"^FWR", "^FWN"}},
        {"layout script",
         {{"ScriptLanguage=\"VevuvaRirivo\"", layoutScript},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}},
         {"^FB486,3,0,L,0", "^FB486,2,0,C,0", "^FB486,2,0,L,0", "^BC,,Y", "^BC,,N", "^FO529,", "^FO533,",
          "^AA,29,14", "^AA,17,8"}},
        {"stretching memo", {{product, "<TvdxMemoView Name=\"Product\" StretchMode=\"smMaxHeight\" "}}, {}, 60, true, true},
        // A header on the first label of each lot only: its record comes
        // before the label's on some pages and not on others.
        {"group header",
         {{master, "<TvdxGroupHeader Name=\"LotHeader\" Height=\"20\" Left=\"0\" Top=\"0\" Width=\"377.953\" "
                   "Condition=\"serials.&#34;Lot&#34;\"><TvdxMemoView Name=\"LotTitle\" Left=\"10\" Top=\"2\" "
                   "Width=\"200\" Height=\"16\" Text=\"Lot [serials.&#34;Lot&#34;] starts\"/></TvdxGroupHeader>"
                   "<TvdxMasterData Name=\"MasterData1\" Height=\"188.9765\""},
          {"Height=\"188.9765\" Left=\"0\" Top=\"0\"", "Height=\"160\" Left=\"0\" Top=\"30\""}},
         {"^FDLot L0001 starts^FS"},
         60,
         false,
         true},
        // Seven labels a page, the last page holding four, the lot hidden on
        // every other label.
        {"several labels a page",
         {{"ScriptLanguage=\"VevuvaRirivo\"", alternateScript},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "},
          {"Height=\"188.9765\" Left=\"0\" Top=\"0\" Width=\"377.953\" DataSetName=\"serials\" RowCount=\"0\" "
           "StartNewPage=\"True\"",
           "Height=\"25\" Left=\"0\" Top=\"0\" Width=\"377.953\" DataSetName=\"serials\" RowCount=\"0\" "
           "StartNewPage=\"False\""}},
         {},
         9},
        {"format",
         {{serial, "<TvdxMemoView Name=\"Serial\" DisplayFormat.Kind=\"fkNumeric\" "
                   "DisplayFormat.FormatStr=\"%2.2f\" "}},
         {},
         60,
         true,
         true},
        {"mirrored margins",
         {{"LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\"",
           "LeftMargin=\"4\" RightMargin=\"2\" TopMargin=\"3\" BottomMargin=\"1.5\" MirrorMargins=\"True\""},
          {"Height=\"188.9765\"", "Height=\"160\""}},
         {},
         60,
         true,
         true},
        {"hidden object", {{"<TvdxMemoView Name=\"Lot\" ", "<TvdxMemoView Name=\"Lot\" Visible=\"False\" "}}, {}, 60,
         true, true},
        // Three labels a page between a header and a footer that number
        // the pages and count the labels.
        {"page header and footer",
         {{master, "<TvdxPageHeader Name=\"PageHeader1\" Height=\"20\" Left=\"0\" Top=\"0\" Width=\"377.953\">"
                   "<TvdxMemoView Name=\"Head\" Left=\"10\" Top=\"2\" Width=\"200\" Height=\"16\" "
                   "Text=\"Page [Page#]\"/></TvdxPageHeader>"
                   "<TvdxPageFooter Name=\"PageFooter1\" Height=\"20\" Left=\"0\" Top=\"160\" Width=\"377.953\">"
                   "<TvdxMemoView Name=\"Foot\" Left=\"10\" Top=\"2\" Width=\"300\" Height=\"16\" "
                   "Text=\"[Page#]: [COUNT(MasterData1)] labels, [Line#] so far\"/></TvdxPageFooter>"
                   "<TvdxMasterData Name=\"MasterData1\" Height=\"188.9765\""},
          {"Height=\"188.9765\" Left=\"0\" Top=\"0\" Width=\"377.953\" DataSetName=\"serials\" RowCount=\"0\" "
           "StartNewPage=\"True\"",
           "Height=\"40\" Left=\"0\" Top=\"30\" Width=\"377.953\" DataSetName=\"serials\" RowCount=\"0\" "
           "StartNewPage=\"False\""}},
         {"^FDPage 2^FS", "^FD2: 3 labels, 7 so far^FS"},
         20,
         true,
         true},
        // The engine moves, splits or goes back to what it placed: the
        // pages keep their records.
        {"kept together",
         {{"RowCount=\"0\" StartNewPage=\"True\"", "RowCount=\"0\" StartNewPage=\"True\" KeepTogether=\"True\""}}},
        {"split band",
         {{"RowCount=\"0\" StartNewPage=\"True\"", "RowCount=\"0\" StartNewPage=\"True\" AllowSplit=\"True\""}}},
        {"two columns",
         {{"RowCount=\"0\" StartNewPage=\"True\"",
           "RowCount=\"0\" StartNewPage=\"False\" Columns=\"2\" ColumnWidth=\"180\""},
          {"Height=\"188.9765\" Left=\"0\" Top=\"0\"", "Height=\"60\" Left=\"0\" Top=\"0\""}},
         {},
         10},
        {"barcode settings script",
         {{"ScriptLanguage=\"VevuvaRirivo\"", settingsScript},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}}},
        {"barcode events",
         {{"ScriptLanguage=\"VevuvaRirivo\"", eventScript},
          {"<TvdxBarcode2DView Name=\"QR\" ", "<TvdxBarcode2DView Name=\"QR\" OnBeforePrint=\"QROnBeforePrint\" "},
          {"<TvdxBarcodeView Name=\"Code128\" ",
           "<TvdxBarcodeView Name=\"Code128\" OnBeforePrint=\"Code128OnBeforePrint\" "}},
         {"^FWI", "^FWN"}},
        // A host program's own script function turns the Code 128 on some
        // labels without being handed it: the streamed labels still show
        // each turn.
        {"host function",
         {{"ScriptLanguage=\"VevuvaRirivo\"", hostScript},
          {product, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}},
         {"^FWR", "^FWN"},
         60,
         true,
         false,
         turnCode},
        // The QR code's link comes from an expression that gives the
        // template's empty link on the first label only.
        {"link expression",
         {{"<TvdxBarcode2DView Name=\"QR\" ",
           "<TvdxBarcode2DView Name=\"QR\" Hyperlink.Expression=\"IIF(&lt;serials.&#34;Serial&#34;&gt; = "
           "'SN00000001', '', &lt;serials.&#34;Url&#34;&gt;)\" "}},
         {},
         60,
         true,
         true},
    };
}

// A test case per template: each is prepared and exported four ways.
class ZplStreamEngineRoad : public ::testing::TestWithParam<size_t> {};

INSTANTIATE_TEST_SUITE_P(Templates, ZplStreamEngineRoad, ::testing::Range(size_t(0), engineRoadCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return vdtest::caseName(QString::fromLatin1(engineRoadCases()[info.param].name));
                         });

TEST_P(ZplStreamEngineRoad, LabelsStreamTheBytesOfTheKeptReport)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 60), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    const QByteArray s = vdtest::readFile(serialTemplate());
    const EngineRoadCase c = engineRoadCases()[GetParam()];
    QByteArray t = s;
    for (const auto &[from, to] : c.edits) {
        ASSERT_TRUE(t.contains(from)) << c.name << ": " << from;
        t.replace(from, to);
    }
    const QString file = tmp.file(QStringLiteral("refused.vd3"));
    ASSERT_TRUE(vdtest::writeFile(file, t));
    for (const bool bitmap : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (bitmap ? " bitmap" : " vector"));
        const QByteArray kept =
            exportTemplate(file, &data, [&](TvdxZPLExport &f) { f.SetPrintAsBitmap(bitmap); }, c.host);
        ASSERT_FALSE(kept.startsWith("<error")) << kept.constData();
        ASSERT_EQ(kept.count("^XZ"), c.pages);
        if (!bitmap) {
            for (const char *shown : c.shows)
                EXPECT_TRUE(kept.contains(shown)) << shown;
        }
        const StreamRun run = streamTemplate(file, data, bitmap, -1, -1, true, c.host);
        ASSERT_TRUE(run.ok) << run.error.toStdString();
        EXPECT_TRUE(run.streamed);
        EXPECT_FALSE(run.direct);
        EXPECT_TRUE(run.bytes == kept) << "streamed " << run.bytes.size() << " bytes, kept " << kept.size();
        EXPECT_LE(run.mostPagesHeld, 3);
        EXPECT_EQ(run.placed, c.straight && !bitmap);
        if (run.placed) {
            EXPECT_EQ(run.records, 0);
        } else {
            // Handed over as objects: no page held was written as text.
            EXPECT_GT(run.records, 0);
            if (c.typed) {
                EXPECT_EQ(run.textRecords, 0);
            }
        }
    }
}

// A script gives a text object another text, or other delimiters, on each
// label: every label shows its own text's values, not those of the text
// the object expanded before.
TEST(ZplStream, EngineLabelsExpandTheTextAScriptSetsForThem)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 30), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    QByteArray t = vdtest::readFile(serialTemplate());
    const char *script =
        "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"var n: Integer;&#13;&#10;"
        "procedure ProductOnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;  n := n + 1;&#13;&#10;"
        "  Serial.ExpressionDelimiters := '[,]';&#13;&#10;"
        "  if n mod 3 = 0 then Serial.Text := 'Lot [serials.&#34;Lot&#34;] of [serials.&#34;Serial&#34;]';&#13;&#10;"
        "  if n mod 3 = 1 then Serial.Text := 'S/N [serials.&#34;Serial&#34;]';&#13;&#10;"
        "  if n mod 3 = 2 then begin&#13;&#10;"
        "    Serial.ExpressionDelimiters := '&lt;%,%&gt;';&#13;&#10;"
        "    if n mod 4 = 1 then Serial.Text := 'S/N [serials.&#34;Serial&#34;]'&#13;&#10;"
        "    else Serial.Text := 'At &lt;%serials.&#34;Url&#34;%&gt;';&#13;&#10;"
        "  end;&#13;&#10;"
        "end;&#13;&#10;begin&#13;&#10;  n := 0;&#13;&#10;end.\"";
    for (const auto &[from, to] :
         {std::pair<const char *, const char *>{"ScriptLanguage=\"VevuvaRirivo\"", script},
          {"<TvdxMemoView Name=\"Product\" ", "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}}) {
        ASSERT_TRUE(t.contains(from)) << from;
        t.replace(from, to);
    }
    const QString file = tmp.file(QStringLiteral("texts.vd3"));
    ASSERT_TRUE(vdtest::writeFile(file, t));
    const StreamRun run = streamTemplate(file, data, false);
    ASSERT_TRUE(run.ok) << run.error.toStdString();
    EXPECT_FALSE(run.direct);
    ASSERT_EQ(run.bytes.count("^XZ"), 30);
    const QList<QByteArray> labels = run.bytes.split('Z');
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(n);
        const QByteArray serial = QStringLiteral("SN%1").arg(n, 8, 10, QLatin1Char('0')).toUtf8();
        QByteArray shown;
        if (n % 3 == 0)
            shown = "Lot L" + QStringLiteral("%1").arg(n / 50, 4, 10, QLatin1Char('0')).toUtf8() + " of " + serial;
        else if (n % 3 == 1)
            shown = "S/N " + serial;
        else if (n % 4 == 1)
            shown = "S/N [serials.\"Serial\"]";
        else
            shown = "At https://example.org/s/" + serial;
        EXPECT_TRUE(labels[n - 1].contains("^FD" + shown + "^FS")) << labels[n - 1].constData();
    }
}

// The plain label through the engine instead of straight from the rows: the
// same bytes; vector labels written as the engine places their objects,
// bitmap labels' objects handed to the export without attribute text.
TEST(ZplStream, EngineLabelsHandTheirObjectsOverWithoutText)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 40), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    for (const bool bitmap : {false, true}) {
        SCOPED_TRACE(bitmap ? "bitmap" : "vector");
        const QByteArray kept = exportTemplate(serialTemplate(), &data, [&](TvdxZPLExport &f) {
            f.SetPrintAsBitmap(bitmap);
            f.SetDirectLabels(false);
        });
        ASSERT_FALSE(kept.startsWith("<error")) << kept.constData();
        ASSERT_EQ(kept.count("^XZ"), 40);
        const StreamRun run = streamTemplate(serialTemplate(), data, bitmap, -1, -1, false);
        ASSERT_TRUE(run.ok) << run.error.toStdString();
        EXPECT_TRUE(run.streamed);
        EXPECT_FALSE(run.direct);
        EXPECT_TRUE(run.bytes == kept) << "streamed " << run.bytes.size() << " bytes, kept " << kept.size();
        EXPECT_EQ(run.placed, !bitmap);
        if (bitmap) {
            EXPECT_GT(run.records, 0);
            EXPECT_EQ(run.textRecords, 0);
        } else {
            EXPECT_EQ(run.records, 0);
        }
    }
}

// Labels written as they are placed cannot be changed afterwards: when the
// host sends the engine back to a page already written, the run ends with
// that reason and the labels before it stand as written.
TEST(ZplStream, EngineGoingBackToAWrittenLabelEndsThePlacedRun)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 12), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    const QByteArray whole = exportTemplate(serialTemplate(), &data, [](TvdxZPLExport &f) {
        f.SetPrintAsBitmap(false);
        f.SetDirectLabels(false);
    });
    ASSERT_EQ(whole.count("^XZ"), 12);
    int bands = 0;
    const auto host = [&bands](TvdxReport &report) {
        report.OnBeforePrint = [&bands, &report](TvdxReportComponent *c) {
            if (c->Name() == QLatin1String("MasterData1") && ++bands == 6)
                report.PreviewPages()->CurPage = 1;
        };
    };
    const StreamRun run = streamTemplate(serialTemplate(), data, false, -1, -1, false, host);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.placed);
    EXPECT_TRUE(run.error.contains(QLatin1String("changed a page already written"))) << run.error.toStdString();
    // The labels written before are whole and the same.
    ASSERT_GE(run.bytes.count("^XZ"), 1);
    EXPECT_LT(run.bytes.count("^XZ"), 6);
    const qsizetype end = run.bytes.lastIndexOf("^XZ") + 3;
    EXPECT_TRUE(whole.startsWith(run.bytes.left(end)));
}

TEST(ZplStream, ReportsThatNeedLaterPagesArePreparedWhole)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 5), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    // "Label n of N": the total is known only at the end.
    QByteArray templ = vdtest::readFile(serialTemplate());
    templ.replace("Text=\"Lot [serials.&#34;Lot&#34;]\"", "Text=\"[Page#] / [TotalPages#]\"");
    ASSERT_TRUE(templ.contains("[TotalPages#]"));
    const QString counted = tmp.file(QStringLiteral("counted.vd3"));
    vdtest::writeFile(counted, templ);
    const StreamRun run = streamTemplate(counted, data, false);
    ASSERT_TRUE(run.ok) << run.error.toStdString();
    EXPECT_FALSE(run.streamed);
    EXPECT_EQ(run.bytes.count("^XZ"), 5);
    EXPECT_TRUE(run.bytes.contains("^FD1 / 5^FS")) << run.bytes.constData();
    EXPECT_TRUE(run.bytes.contains("^FD5 / 5^FS")) << run.bytes.constData();
}

TEST(ZplStream, OutputThatFillsUpEndsTheRunWithTheReason)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 2000), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    const StreamRun run = streamTemplate(serialTemplate(), data, false, 20000);
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.error.contains(QLatin1String("Cannot write the ZPL output: No space left on device")))
        << run.error.toStdString();
    // The run stopped with the output, long before the last row.
    EXPECT_LT(run.labelsDone, 200);
    EXPECT_LE(run.bytes.size(), 20000);
}

TEST(ZplStream, StopEndsTheRunEarly)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 2000), QString());
    TableDataSets data(db, {QStringLiteral("serials")});
    const StreamRun run = streamTemplate(serialTemplate(), data, false, -1, 25);
    EXPECT_FALSE(run.ok);
    EXPECT_GE(run.labelsDone, 25);
    EXPECT_LT(run.labelsDone, 100);
    EXPECT_LT(run.bytes.count("^XZ"), 100);
}

// Hands every text the export draws on to the bitmap filter, noting where
// its characters are.
class DrawnTextProbe : public TvdxZPLExport {
public:
    DrawnTextProbe() : TvdxZPLExport(nullptr, true) { SetPrintAsBitmap(true); }
    void ExportObject(TvdxComponent *obj) override
    {
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(obj))
            drawn << (memo->Memo().size() == 1 ? memo->Memo().first().constData() : nullptr);
        TvdxZPLExport::ExportObject(obj);
    }
    QList<const QChar *> drawn;
};

// A huge field on a one-line label streamed as vd-zpl prints it: the label
// is drawn from the data set's own text, not from copies (the page's record
// and the object built from it held one each, 100 MB apiece for a 50 MB
// field), whether the text is one expression or a data field, on a page
// built anew and on the pages filled again; the bytes are those of exporting
// after preparing, ordinary texts beside it included.
TEST(ZplStream, AHugeFieldIsDrawnFromTheDataSetsOwnText)
{
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("huge.db"));
    QString words;
    for (int i = 0; words.size() < 1024 * 1024; ++i)
        words += QStringLiteral("label%1 printer ribbon ").arg(i % 97);
    const QStringList bodies = {words, QStringLiteral("a \"quoted\" & <tagged> text"), QStringLiteral("Żółw")};
    {
        ASSERT_EQ(makeDatabase(db, {"CREATE TABLE T (Body TEXT)"}), QString());
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("huge-writer"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        for (const QString &body : bodies) {
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO T VALUES (?)")));
            q.addBindValue(body);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("huge-writer"));
    const struct {
        const char *name;
        const char *binding;
    } cases[] = {
        {"one expression", R"(Text="[T.&#34;Body&#34;]")"},
        {"data field", R"(DataSetName="T" DataField="Body" Text="")"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString templ = tmp.file(QStringLiteral("huge.vd3"));
        vdtest::writeFile(templ, QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="2023.2" ScriptLanguage="VevuvaRirivo" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets><item DataSetName="T"/></Datasets>
  <TvdxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TvdxReportPage Name="Page1" PaperWidth="58" PaperHeight="20" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="MasterData1" Height="60" Left="0" Top="0" Width="219" DataSetName="T" RowCount="0" StartNewPage="True">
      <TvdxMemoView Name="Body" Left="7" Top="4" Width="204" Height="19" Font.Charset="1" Font.Height="-13" Font.Name="Arial" )") + c.binding + R"(/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
)");
        TvdxSqlDataSet query;
        query.SetDatabaseFile(db);
        query.SetSQL(QStringLiteral("SELECT * FROM \"T\" ORDER BY rowid"));
        TvdxDBDataset dataSet;
        dataSet.SetUserName(QStringLiteral("T"));
        dataSet.SetDataSet(&query);
        TvdxReport report;
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        ASSERT_TRUE(report.LoadFromFile(templ)) << report.ErrorMessage().toStdString();
        report.DataSets()->Add(&dataSet);
        // Each row's text as the data set holds it (kept, so that no copy can
        // take its place), and where the filled label's text is.
        QStringList rows;
        QList<const QChar *> filled;
        report.OnAfterPrint = [&](TvdxReportComponent *obj) {
            if (auto *memo = qobject_cast<TvdxCustomMemoView *>(obj)) {
                rows << query.FieldByName(QStringLiteral("Body"))->RawValue().toString();
                filled << (memo->Memo().size() == 1 ? memo->Memo().first().constData() : nullptr);
            }
        };
        DrawnTextProbe filter;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        filter.SetStream(&out);
        EXPECT_TRUE(report.CanStreamExport(&filter));
        ASSERT_TRUE(report.PrepareAndExport(&filter)) << report.ErrorMessage().toStdString();
        filter.SetStream(nullptr);
        report.OnAfterPrint = nullptr;

        ASSERT_EQ(rows, bodies);
        ASSERT_EQ(filter.drawn.size(), bodies.size());
        for (int i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(filled[i], rows[i].constData()) << "filled label " << i << " holds a copy";
            EXPECT_EQ(filter.drawn[i], rows[i].constData()) << "drawn label " << i << " holds a copy";
        }
        TableDataSets data(db, {QStringLiteral("T")});
        const QByteArray whole = exportTemplate(templ, &data, [](TvdxZPLExport &f) { f.SetPrintAsBitmap(true); });
        ASSERT_EQ(whole.count("^XZ"), 3) << whole.left(200).constData();
        EXPECT_TRUE(out.data() == whole) << "streamed " << out.data().size() << " bytes, whole " << whole.size();
    }
}

#ifdef VD_ZPL_TOOL
TEST(ZplStream, ToolKeepsNoPartialFileWhenTheDiskFills)
{
    // A file size limit stands in for a full disk: the write is refused
    // part-way through the job, or only with its very last byte.
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        GTEST_SKIP() << "no prlimit";
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeSerials(db, 2000), QString());
    // Without a limit the job is written whole.
    const ToolRun whole = runTool({"--vector", "--db", db, serialTemplate(), "-o", tmp.file("whole.zpl")});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    const qint64 size = QFileInfo(tmp.file(QStringLiteral("whole.zpl"))).size();
    ASSERT_EQ(vdtest::readFile(tmp.file("whole.zpl")).count("^XZ"), 2000);
    ASSERT_TRUE(QFile::remove(tmp.file(QStringLiteral("whole.zpl"))));

    for (const qint64 limit : {qint64(300000), size - 1}) {
        SCOPED_TRACE(limit);
        QProcess p;
        p.start(QStringLiteral("prlimit"), {QStringLiteral("--fsize=%1").arg(limit), QStringLiteral(VD_ZPL_TOOL),
                                             QStringLiteral("--vector"), QStringLiteral("--db"), db, serialTemplate(),
                                             QStringLiteral("-o"), tmp.file(QStringLiteral("out.zpl"))});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QLatin1String("Cannot write the ZPL output"))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(tmp.file(QStringLiteral("out.zpl"))));
        // Nothing else left behind either.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("serials.db")});
    }
}

// The output takes labels in pieces, not a system call each: a file gets
// thousands of labels in a few writes, standard output the same bytes.
TEST(ZplStream, ToolWritesLabelsInPieces)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is missing (scripts/install-deps.sh installs it)";
    vdtest::TempDir tmp;
    const QString db = tmp.file(QStringLiteral("serials.db"));
    constexpr int kLabels = 3000;
    ASSERT_EQ(makeSerials(db, kLabels), QString());
    const ToolRun plain = runTool({"--vector", "--db", db, serialTemplate(), "-o", tmp.file("plain.zpl")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QByteArray expected = vdtest::readFile(tmp.file("plain.zpl"));
    ASSERT_EQ(expected.count("^XZ"), kLabels);

    for (const char *target : {"traced.zpl", "-"}) {
        SCOPED_TRACE(target);
        const QString output = target == QLatin1String("-") ? QStringLiteral("-") : tmp.file(target);
        const QString log = tmp.file(QStringLiteral("writes.log"));
        QProcess p;
        // The sanitizer checks for leaks through ptrace, which strace holds.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(env);
        p.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-e"),
                         QStringLiteral("trace=write,writev,pwrite64,pwritev"), QStringLiteral("-o"), log,
                         QStringLiteral(VD_ZPL_TOOL), QStringLiteral("--vector"), QStringLiteral("--db"), db,
                         serialTemplate(), QStringLiteral("-o"), output});
        ASSERT_TRUE(p.waitForFinished(600000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray written = output == QLatin1String("-") ? p.readAllStandardOutput() : vdtest::readFile(output);
        EXPECT_TRUE(written == expected) << written.size() << " bytes, expected " << expected.size();
        // About a megabyte in 64 KiB pieces: some twenty writes, not
        // thousands. Standard output is live and also takes what waited too
        // long, so only the file's writes are counted.
        if (output != QLatin1String("-")) {
            // -y names each descriptor's file: the output's temporary file sits beside it.
            const QByteArray into = '<' + QFile::encodeName(tmp.path()) + '/';
            int calls = 0;
            for (const QByteArray &line : vdtest::readFile(log).split('\n'))
                calls += line.contains(into) ? 1 : 0;
            EXPECT_GT(calls, 0);
            EXPECT_LE(calls, expected.size() / (64 * 1024) + 2) << calls << " writes for " << kLabels << " labels";
        }
    }
}
#endif

} // namespace
