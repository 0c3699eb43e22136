// Vector label jobs written straight from the rows: for every template the
// plan takes, the bytes, the error list and the result are those of the
// engine's streamed export, also when the run is stopped, the output fails
// or the data does not open; templates it cannot answer for go the engine's way.
#include "ZplReportUtil.h"
#include "ZplTestUtil.h"

#include "engine/vdxPreviewPages.h"
#include "export/zpl/vdxZplLabelPlan.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

using namespace zpltest;

namespace {

QByteArray serialPlanTemplate()
{
    return vdtest::readFile(vdtest::dataPath(QStringLiteral("zpl/serial-100x50.vd3")));
}

using PlanRow = std::array<QVariant, 4>;

// The serial table, columns without a type so that values keep theirs.
QString makePlanRows(const QString &file, const std::vector<PlanRow> &rows)
{
    QString error = makeDatabase(file, {"CREATE TABLE serials (Serial, Product, Lot, Url)"});
    if (!error.isEmpty())
        return error;
    const QString conn = QStringLiteral("zpl-plan-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO serials VALUES (?, ?, ?, ?)"));
        for (const PlanRow &r : rows) {
            for (int i = 0; i < 4; ++i)
                q.bindValue(i, r[size_t(i)]);
            if (!q.exec() && error.isEmpty())
                error = QStringLiteral("insert failed");
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return error;
}

std::vector<PlanRow> serialPlanRows(int n)
{
    std::vector<PlanRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QStringLiteral("SN%1").arg(i, 8, 10, QLatin1Char('0')),
                        QStringLiteral("Thermal label printer model %1").arg(i % 7 + 1),
                        QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("https://example.org/s/SN%1").arg(i, 8, 10, QLatin1Char('0'))});
    return rows;
}

struct PlanRun {
    bool ok = false;
    QByteArray bytes;
    QStringList errors;
    bool direct = false;
    bool eligible = false;
    QString why;
    int labels = 0;
    bool terminated = false;
    bool placed = false; // the engine's pages went out as they were placed
    QByteArray before, after; // the template as saved before and after the job
};

struct PlanJob {
    explicit PlanJob(QByteArray t, std::function<void(TvdxZPLExport &)> s = {}, int stop = -1, qint64 lim = -1)
        : templ(std::move(t)), setup(std::move(s)), stopAt(stop), limit(lim)
    {
    }
    QByteArray templ;
    std::function<void(TvdxZPLExport &)> setup;
    int stopAt = -1;   // the run is stopped at this label's progress
    qint64 limit = -1; // the output refuses writes past this many bytes
    QString sql;       // the data set's query instead of the table
};

// The roads a label job takes: straight from the rows, through the engine
// with each object written as it is placed, or through the engine's records.
enum class Road { Quick, Placed, Records };

PlanRun runPlanJob(const QString &dir, const QString &db, const PlanJob &job, Road road)
{
    const bool direct = road == Road::Quick;
    PlanRun run;
    const QString file = dir + QStringLiteral("/job.vd3");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(job.templ);
    }
    TvdxSqlDataSet query;
    query.SetDatabaseFile(db);
    query.SetSQL(job.sql.isEmpty() ? QStringLiteral("SELECT * FROM \"serials\" ORDER BY rowid") : job.sql);
    TvdxDBDataset dataSet;
    dataSet.SetUserName(QStringLiteral("serials"));
    dataSet.SetDataSet(&query);
    TvdxReport report;
    report.SetSilentMode(int(TvdxEngineOptions::simSilent));
    if (!report.LoadFromFile(file)) {
        run.errors << QStringLiteral("load: ") + report.ErrorMessage();
        return run;
    }
    if (!report.DataSets()->Find(&dataSet))
        report.DataSets()->Add(&dataSet);
    TvdxZPLExport filter(nullptr, true);
    filter.SetPrintAsBitmap(false);
    filter.SetShowProgress(false);
    if (job.setup)
        job.setup(filter);
    filter.SetDirectLabels(direct);
    // Leaving out page headers and footers, of which these templates have
    // none, keeps the engine's records.
    if (road == Road::Records)
        filter.SetSuppressPageHeadersFooters(true);
    run.eligible = TvdxZplLabelPlan::IsEligible(&report, filter, &run.why);
    const auto saved = [&report] {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        report.SaveToStream(b);
        return b.data();
    };
    run.before = saved();
    zpltest::LimitedSink sink(job.limit);
    filter.SetStream(&sink);
    report.OnProgress = [&](TvdxReport *r, TvdxReport::TvdxProgressType type, int page) {
        if (type != TvdxReport::ptExporting)
            return;
        run.labels = std::max(run.labels, page);
        if (auto *pages = dynamic_cast<TvdxPreviewPages *>(r->PreviewPages()))
            run.placed = run.placed || pages->PlacesPages();
        if (job.stopAt >= 0 && page >= job.stopAt)
            r->SetTerminated(true);
    };
    run.ok = report.PrepareAndExport(&filter);
    filter.SetStream(nullptr);
    run.bytes = sink.bytes;
    run.errors = report.Errors();
    run.direct = filter.LastJobDirect();
    run.terminated = report.Terminated();
    run.after = saved();
    return run;
}

// The job through the plan, through the engine placing and through the
// engine's records: the same in every respect.
PlanRun expectPlanSameAsEngine(const QString &dir, const QString &db, const PlanJob &job, bool planTakesIt = true)
{
    const PlanRun engine = runPlanJob(dir, db, job, Road::Records);
    const PlanRun placed = runPlanJob(dir, db, job, Road::Placed);
    const PlanRun plan = runPlanJob(dir, db, job, Road::Quick);
    EXPECT_FALSE(engine.direct);
    EXPECT_FALSE(engine.placed);
    EXPECT_FALSE(placed.direct);
    EXPECT_EQ(plan.direct, planTakesIt) << plan.why.toStdString();
    EXPECT_EQ(plan.eligible, planTakesIt) << plan.why.toStdString();
    // Whatever the quick road takes, the engine writes as it places it.
    if (planTakesIt && placed.labels > 0) {
        EXPECT_TRUE(placed.placed);
    }
    for (const PlanRun *other : {&placed, &plan}) {
        SCOPED_TRACE(other == &plan ? "quick road" : "placed");
        EXPECT_EQ(other->ok, engine.ok);
        EXPECT_EQ(other->errors, engine.errors);
        EXPECT_EQ(other->labels, engine.labels);
        EXPECT_EQ(other->terminated, engine.terminated);
        EXPECT_EQ(other->bytes, engine.bytes);
        // The template is left as the job found it.
        EXPECT_EQ(other->after, other->before);
    }
    return plan;
}

QByteArray planEdited(QByteArray t, std::initializer_list<std::pair<const char *, const char *>> edits)
{
    for (const auto &[from, to] : edits) {
        EXPECT_TRUE(t.contains(from)) << from;
        t.replace(from, to);
    }
    return t;
}

const char *kPlanProduct = "<TvdxMemoView Name=\"Product\" ";
const char *kPlanSerial = "<TvdxMemoView Name=\"Serial\" ";
const char *kPlanCode128 = "BarType=\"bcCode128\"";
const char *kPlanQR = "BarType=\"bcCodeQR\"";

// The serial label bound as most templates are: the barcodes by Expression
// (bare and in brackets), the product by its text alone.
QByteArray planExpressionBound(const QByteArray &s)
{
    return planEdited(
        s, {{"BarType=\"bcCode128\" DataSetName=\"serials\" DataField=\"Serial\"",
             "BarType=\"bcCode128\" Expression=\"serials.&#34;Serial&#34;\""},
            {"BarType=\"bcCodeQR\" DataSetName=\"serials\" DataField=\"Url\"",
             "BarType=\"bcCodeQR\" Expression=\"[serials.&#34;Url&#34;]\""},
            {"Height=\"20\" DataSetName=\"serials\" DataField=\"Product\" ", "Height=\"20\" "}});
}

struct PlanTemplateCase {
    const char *name;
    QByteArray templ;
    std::function<void(TvdxZPLExport &)> setup;
};

std::vector<PlanTemplateCase> planTemplateCases()
{
    const QByteArray s = serialPlanTemplate();
    auto density = [](TvdxZPLExport::TZplDensity d) { return [d](TvdxZPLExport &f) { f.SetFZplDensity(d); }; };
    return {
        {"serial", s, {}},
        {"serial-300dpi", s, density(TvdxZPLExport::d12_dpmm_300_dpi)},
        {"code39", planEdited(s, {{kPlanCode128, "BarType=\"bcCode39\""}}), {}},
        {"ean13-check-digit", planEdited(s, {{kPlanCode128, "BarType=\"bcCodeEAN13\" CalcCheckSum=\"True\""}}), {}},
        {"interleaved-2of5", planEdited(s, {{kPlanCode128, "BarType=\"bcCode_2_5_interleaved\""}}), {}},
        {"datamatrix", planEdited(s, {{kPlanQR, "BarType=\"bcCodeDataMatrix\""}}), {}},
        {"aztec", planEdited(s, {{kPlanQR, "BarType=\"bcCodeAztec\""}}), {}},
        {"frames",
         planEdited(s, {{"Font.Style=\"1\" Frame.Typ=\"0\"", "Font.Style=\"1\" Frame.Typ=\"15\" Frame.Width=\"2\""},
                        {"Name=\"Lot\" Left=\"10\" Top=\"54\" Width=\"230\" Height=\"18\" ParentFont=\"False\" "
                         "Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-12\" Font.Name=\"Arial\" "
                         "Font.Style=\"0\" Frame.Typ=\"0\"",
                         "Name=\"Lot\" Left=\"10\" Top=\"54\" Width=\"230\" Height=\"18\" ParentFont=\"False\" "
                         "Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-12\" Font.Name=\"Arial\" "
                         "Font.Style=\"0\" Frame.Typ=\"4\" Frame.Width=\"3\""}}),
         {}},
        {"align",
         planEdited(s, {{kPlanProduct, "<TvdxMemoView Name=\"Product\" HAlign=\"haCenter\" VAlign=\"vaBottom\" "},
                        {kPlanSerial, "<TvdxMemoView Name=\"Serial\" HAlign=\"haRight\" VAlign=\"vaCenter\" "}}),
         {}},
        {"rotation-90",
         planEdited(s, {{kPlanProduct, "<TvdxMemoView Name=\"Product\" Rotation=\"90\" "},
                        {"ShowText=\"True\" Text=\"0\"", "ShowText=\"True\" Text=\"0\" Rotation=\"90\""}}),
         {}},
        {"rotation-180",
         planEdited(s, {{kPlanSerial, "<TvdxMemoView Name=\"Serial\" Rotation=\"180\" "},
                        {"DataField=\"Url\" Rotation=\"0\"", "DataField=\"Url\" Rotation=\"180\""}}),
         {}},
        {"rotation-270",
         planEdited(s, {{kPlanSerial, "<TvdxMemoView Name=\"Serial\" Rotation=\"270\" "},
                        {"DataField=\"Serial\" Rotation=\"0\"", "DataField=\"Serial\" Rotation=\"270\""},
                        {"DataField=\"Url\" Rotation=\"0\"", "DataField=\"Url\" Rotation=\"270\""}}),
         {}},
        {"codepage-pageinit", s,
         [](TvdxZPLExport &f) {
             f.CodePage = QStringLiteral("^CI27");
             f.PageInit = QStringLiteral("^LH10,10^PW800");
             f.PrinterInit = QStringLiteral("~JA");
             f.PrinterFinish = QStringLiteral("^XA^IDR:*.*^XZ");
         }},
        {"nulls-kept",
         planEdited(s, {{"ScriptLanguage=\"VevuvaRirivo\"",
                         "ScriptLanguage=\"VevuvaRirivo\" EngineOptions.ConvertNulls=\"False\""}}),
         {}},
        {"hex-text", s, [](TvdxZPLExport &f) { f.SetHexText(true); }},
        {"no-line-breaks", s, [](TvdxZPLExport &f) { f.SetBreakLines(false); }},
        {"millimetres", s, [](TvdxZPLExport &f) { f.SetBMillimeters(true); }},
        {"margins",
         planEdited(s, {{"LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\"",
                         "LeftMargin=\"4\" RightMargin=\"2\" TopMargin=\"3\" BottomMargin=\"1.5\""},
                        {"Height=\"188.9765\"", "Height=\"160\""}}),
         {}},
        {"band-not-at-top",
         planEdited(s, {{"Height=\"188.9765\" Left=\"0\" Top=\"0\"", "Height=\"120\" Left=\"12\" Top=\"40\""}}),
         {}},
        {"bound-by-expression", planExpressionBound(s), {}},
        {"two-fields-one-text",
         planEdited(s,
                    {{"Text=\"Lot [serials.&#34;Lot&#34;]\"",
                      "Text=\"[serials.&#34;Lot&#34;]/[serials.&#34;Serial&#34;] of [serials.&#34;Product&#34;]\""}}),
         {}},
    };
}

struct PlanRowCase {
    const char *name;
    std::vector<PlanRow> rows;
};

std::vector<PlanRowCase> planRowCases()
{
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    return {
        {"none", {}},
        {"plain", serialPlanRows(3)},
        {"empty", {{QString(), QString(), QString(), QString()}, serialPlanRows(1)[0]}},
        {"empty-after-values",
         {serialPlanRows(1)[0], {QString(), QString(), QString(), QString()}, serialPlanRows(3)[2]}},
        {"null", {{null, null, null, null}, serialPlanRows(1)[0]}},
        {"numbers", {{12345, 3.25, -7, 1e21}, {0, 0.1, 2147483648LL, -0.5}}},
        {"unicode",
         {{QStringLiteral("Seri\u00e9 \u20ac"), QStringLiteral("Drucker \u00fc\u00f6\u00e4 \u65e5\u672c"),
           QStringLiteral("\U0001F600"), QStringLiteral("https://example.org/\u00e9")}}},
        {"markers",
         {{QStringLiteral("[TotalPages#]"), QStringLiteral("of [TOTALPAGES#] [CopyName#]"),
           QStringLiteral("[COPYNAME#]"), QStringLiteral("u")},
          serialPlanRows(2)[1]}},
        // A "#" or "]" apart from a marker's end, and one at either end of a text.
        {"hashes",
         {{QStringLiteral("#1 a#b"), QStringLiteral("]#[ ]] #"), QStringLiteral("end#"), QStringLiteral("x#]y")},
          {QStringLiteral("#"), QStringLiteral("]"), QStringLiteral("#]"), QStringLiteral("a]#")}}},
        // Texts past eight and sixteen characters, markers and characters to
        // escape before, across and after those lengths.
        {"long",
         {{QStringLiteral("[TotalPages#]"), QStringLiteral("abcd[TotalPages#]1234567"),
           QStringLiteral("[TotalPages#] of the lot, see notes"), QStringLiteral("https://example.org/s/a^b~c")},
          {QStringLiteral("SN0123456789\\ABCD#]"), QStringLiteral("1234567[COPYNAME#] and more text here"),
           QStringLiteral("L0001-\u00e9-0123456789"), QStringLiteral("https://example.org/\u20ac/0123456789")},
          {QStringLiteral("SN01234567890123"), QStringLiteral("Thermal printer model 7 #]"),
           QStringLiteral("0123456789abcdef\x01"), QStringLiteral("https://example.org/s/SN0123456789")}}},
        {"specials",
         {{QStringLiteral("A^B~C\\D"), QStringLiteral("line one\nline two\r\nthree\\"), QStringLiteral("tab\there_x_"),
           QStringLiteral("~DG^XZ\\&")}}},
        {"long-url",
         {{QStringLiteral("SN1"), QStringLiteral("p"), QStringLiteral("l"),
           QStringLiteral("https://example.org/a/very/long/path/") + QString(180, u'x')},
          serialPlanRows(1)[0]}},
        {"not-encodable",
         {{QStringLiteral("\u00e9\u20ac\u00e9"), QStringLiteral("p"), QStringLiteral("l"), QString(3000, u'\u20ac')},
          serialPlanRows(2)[1]}},
    };
}

class ZplLabelPlan : public ::testing::Test {
protected:
    vdtest::TempDir tmp;
    QString db(const std::vector<PlanRow> &rows, const char *name = "rows.db")
    {
        const QString file = tmp.file(QString::fromLatin1(name));
        QFile::remove(file);
        EXPECT_EQ(makePlanRows(file, rows), QString());
        return file;
    }
};

TEST_F(ZplLabelPlan, TemplatesTimesRowsWriteTheEnginesBytes)
{
    const auto rows = planRowCases();
    std::vector<QString> files;
    for (size_t i = 0; i < rows.size(); ++i)
        files.push_back(db(rows[i].rows, (std::string("rows") + std::to_string(i) + ".db").c_str()));
    for (const PlanTemplateCase &t : planTemplateCases()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(std::string(t.name) + " x " + rows[i].name);
            expectPlanSameAsEngine(tmp.path(), files[i], PlanJob{t.templ, t.setup});
        }
    }
}

TEST_F(ZplLabelPlan, TheSerialJobIsTakenAndErrorsAreListedAlike)
{
    const QString file
        = db({serialPlanRows(2)[0],
              {QStringLiteral("\u00e9\u20ac"), QStringLiteral("p"), QStringLiteral("l"), QString(3000, u'\u20ac')}});
    const PlanRun plan = runPlanJob(tmp.path(), file, PlanJob{serialPlanTemplate()}, Road::Quick);
    EXPECT_TRUE(plan.direct) << plan.why.toStdString();
    EXPECT_FALSE(plan.ok);
    ASSERT_EQ(plan.errors.size(), 2) << plan.errors.join(u'|').toStdString();
    EXPECT_TRUE(plan.errors[0].startsWith(QLatin1String("Code128: "))) << plan.errors[0].toStdString();
    EXPECT_TRUE(plan.errors[1].startsWith(QLatin1String("QR: "))) << plan.errors[1].toStdString();
    EXPECT_EQ(plan.bytes.count("^XZ"), 2);
    expectPlanSameAsEngine(tmp.path(), file, PlanJob{serialPlanTemplate()});
}

// Each refusal names what to change, in words the template's author knows.
TEST_F(ZplLabelPlan, TemplatesItCannotAnswerForGoTheEnginesWay)
{
    const QByteArray s = serialPlanTemplate();
    const struct {
        const char *name;
        QByteArray templ;
        const char *why;
    } cases[] = {
        {"script",
         planEdited(
             s, {{"ScriptLanguage=\"VevuvaRirivo\"",
                  "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"begin&#13;&#10;  Set('x', 1);&#13;&#10;end.\""}}),
         "script"},
        {"event",
         planEdited(s, {{kPlanProduct, "<TvdxMemoView Name=\"Product\" OnBeforePrint=\"ProductOnBeforePrint\" "}}),
         "Product sets OnBeforePrint"},
        {"stretching memo",
         planEdited(s, {{kPlanProduct, "<TvdxMemoView Name=\"Product\" StretchMode=\"smMaxHeight\" "}}),
         "Product sets StretchMode"},
        {"two bands",
         planEdited(s, {{"</TvdxReportPage>", "<TvdxPageFooter Name=\"Footer\" Height=\"20\" Left=\"0\" Top=\"300\" "
                                              "Width=\"377.953\"/></TvdxReportPage>"}}),
         "one master data band and nothing else"},
        {"format",
         planEdited(s, {{kPlanSerial, "<TvdxMemoView Name=\"Serial\" DisplayFormat.Kind=\"fkNumeric\" "
                                      "DisplayFormat.FormatStr=\"%2.2f\" "}}),
         "Serial sets DisplayFormat"},
        {"highlight", planEdited(s, {{kPlanSerial, "<TvdxMemoView Name=\"Serial\" Highlight.Condition=\"Value = 1\" "}}),
         "Serial sets Highlight"},
        {"variable in a text", planEdited(s, {{"Text=\"Lot [serials.&#34;Lot&#34;]\"", "Text=\"Lot [Line#]\""}}),
         "Lot: its text is more than"},
        {"page number in a text", planEdited(s, {{"Text=\"Lot [serials.&#34;Lot&#34;]\"", "Text=\"Lot [Page]\""}}),
         "Lot: its text is more than"},
        {"band too tall", planEdited(s, {{"Height=\"188.9765\"", "Height=\"400\""}}),
         "MasterData1 does not fit the page"},
        {"pdf417, as high as its rows", planEdited(s, {{kPlanQR, "BarType=\"bcCodePDF417\""}}),
         "QR: its barcode type is not written"},
        {"auto size barcode",
         planEdited(s, {{"AutoSize=\"False\" BarType=\"bcCode128\"", "BarType=\"bcCode128\""}}),
         "Code128 sizes itself to its symbol (AutoSize)"},
        {"expression of more than a field",
         planEdited(planExpressionBound(s),
                    {{"Expression=\"serials.&#34;Serial&#34;\"", "Expression=\"UpperCase(&lt;serials.&#34;Serial&#34;&gt;)\""}}),
         "Code128: its Expression is more than a field"},
        {"expression with a field and more",
         planEdited(planExpressionBound(s), {{"Expression=\"[serials.&#34;Url&#34;]\"",
                                              "Expression=\"[serials.&#34;Url&#34;] + &#39;?x&#39;\""}}),
         "QR: its Expression is more than a field"},
    };
    const QString file = db(serialPlanRows(3));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PlanRun plan = expectPlanSameAsEngine(tmp.path(), file, PlanJob{c.templ}, false);
        EXPECT_TRUE(plan.why.contains(QLatin1String(c.why))) << plan.why.toStdString();
        EXPECT_FALSE(plan.why.contains(u'\n'));
    }
}

// An empty or missing value prints an empty symbol, never the template's
// placeholder text ("x"), whichever road the job takes.
TEST_F(ZplLabelPlan, EmptyValuesAreNotTheTemplatesPlaceholder)
{
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    const QString file
        = db({{QStringLiteral("SN1"), QStringLiteral("p"), QStringLiteral("l"), QString()},
              {QStringLiteral("SN2"), QStringLiteral("p"), QStringLiteral("l"), null}});
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        const PlanRun run = runPlanJob(tmp.path(), file, PlanJob{serialPlanTemplate()}, direct ? Road::Quick : Road::Placed);
        EXPECT_EQ(run.direct, direct);
        EXPECT_EQ(run.bytes.count("^FDMA,^FS"), 2) << run.bytes.toStdString();
        EXPECT_FALSE(run.bytes.contains("^FDMA,x^FS"));
    }
}

TEST_F(ZplLabelPlan, StoppedRunsEndAlike)
{
    const QString file = db(serialPlanRows(12));
    for (const int stopAt : {1, 2, 3, 7, 12}) {
        SCOPED_TRACE(stopAt);
        expectPlanSameAsEngine(tmp.path(), file, PlanJob{serialPlanTemplate(), {}, stopAt});
    }
    // With an error in the rows read past the stop.
    std::vector<PlanRow> rows = serialPlanRows(8);
    rows[5][0] = QStringLiteral("\u00e9\u20ac");
    const QString bad = db(rows, "bad.db");
    for (const int stopAt : {2, 3, 4, 5})
        expectPlanSameAsEngine(tmp.path(), bad, PlanJob{serialPlanTemplate(), {}, stopAt});
}

TEST_F(ZplLabelPlan, FailingOutputEndsAlike)
{
    const QString file = db(serialPlanRows(10));
    for (const qint64 limit : {0LL, 1LL, 400LL, 1500LL, 3000LL}) {
        SCOPED_TRACE(limit);
        expectPlanSameAsEngine(tmp.path(), file, PlanJob{serialPlanTemplate(), {}, -1, limit});
    }
}

TEST_F(ZplLabelPlan, DataThatDoesNotOpenEndsAlike)
{
    const QString file = db(serialPlanRows(2));
    PlanJob job{serialPlanTemplate()};
    job.sql = QStringLiteral("SELECT * FROM \"no_such_table\"");
    expectPlanSameAsEngine(tmp.path(), file, job);
    const PlanRun plan = runPlanJob(tmp.path(), file, job, Road::Quick);
    EXPECT_FALSE(plan.ok);
    EXPECT_FALSE(plan.errors.isEmpty());
}

#ifdef VD_ZPL_TOOL
// vd-zpl says in one line why vector labels went the slow way; a template
// the quick road takes, and bitmap jobs, which always draw, say nothing.
TEST_F(ZplLabelPlan, ToolSaysWhyLabelsWentThroughTheEngine)
{
    const QString file = db(serialPlanRows(3));
    const QByteArray refused = planEdited(planExpressionBound(serialPlanTemplate()),
                                          {{"Expression=\"[serials.&#34;Url&#34;]\"",
                                            "Expression=\"&lt;serials.&#34;Url&#34;&gt; + &#39;/x&#39;\""}});
    const struct {
        const char *name;
        QByteArray templ;
        bool vector;
        const char *said; // nullptr: nothing on standard error
    } cases[] = {
        {"refused", refused, true,
         "vd-zpl: labels went through the report engine, which is slower: QR: its Expression is more than a field"},
        {"bound by expression", planExpressionBound(serialPlanTemplate()), true, nullptr},
        {"bitmap", refused, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString templ = tmp.file(QStringLiteral("tool.vd3"));
        vdtest::writeFile(templ, c.templ);
        QStringList args{"--db", file, templ, "-o", tmp.file(QStringLiteral("out.zpl"))};
        if (c.vector)
            args.prepend(QStringLiteral("--vector"));
        const ToolRun r = runTool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(vdtest::readFile(tmp.file(QStringLiteral("out.zpl"))).count("^XZ"), 3);
        if (!c.said) {
            EXPECT_EQ(r.err, QString());
            continue;
        }
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.said))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
}
#endif

} // namespace
