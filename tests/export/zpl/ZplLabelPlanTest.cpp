// Label jobs written straight from the rows, vector and bitmap: for every
// template the plan takes, the bytes, the error list and the result are those
// of the engine's streamed export, also when the run is stopped, the output
// fails or the data does not open; templates it cannot answer for go the
// engine's way.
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
    QString dataSet = QStringLiteral("serials"); // the name the template binds
    bool bitmap = false;                         // labels drawn, not commands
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
    dataSet.SetUserName(job.dataSet);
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
    filter.SetPrintAsBitmap(job.bitmap);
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
// engine's records: the same in every respect. Bitmap labels are drawn from
// records only.
PlanRun expectPlanSameAsEngine(const QString &dir, const QString &db, const PlanJob &job, bool planTakesIt = true)
{
    const PlanRun engine = runPlanJob(dir, db, job, Road::Records);
    const PlanRun placed = job.bitmap ? engine : runPlanJob(dir, db, job, Road::Placed);
    const PlanRun plan = runPlanJob(dir, db, job, Road::Quick);
    EXPECT_FALSE(engine.direct);
    EXPECT_FALSE(engine.placed);
    EXPECT_FALSE(placed.direct);
    EXPECT_EQ(plan.direct, planTakesIt) << plan.why.toStdString();
    EXPECT_EQ(plan.eligible, planTakesIt) << plan.why.toStdString();
    // Whatever the quick road takes, the engine writes vector labels as it places them.
    if (planTakesIt && placed.labels > 0 && !job.bitmap) {
        EXPECT_TRUE(placed.placed);
    }
    for (const PlanRun *other : {&placed, &plan}) {
        SCOPED_TRACE(other == &plan ? "quick road" : "placed");
        EXPECT_EQ(other->ok, engine.ok);
        EXPECT_EQ(other->errors, engine.errors);
        EXPECT_EQ(other->labels, engine.labels);
        EXPECT_EQ(other->terminated, engine.terminated);
        EXPECT_EQ(other->bytes, engine.bytes);
    }
    // Every road leaves the template as the job found it.
    for (const PlanRun *run : {&engine, &placed, &plan})
        EXPECT_EQ(run->after, run->before) << (run == &plan ? "quick road" : run == &placed ? "placed" : "records");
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

// The barcodes bound as the designer's data tree writes a field: in angle
// brackets, alone or inside text brackets.
QByteArray planDataTreeBound(const QByteArray &s)
{
    return planEdited(s, {{"BarType=\"bcCode128\" DataSetName=\"serials\" DataField=\"Serial\"",
                           "BarType=\"bcCode128\" Expression=\"&lt;serials.&#34;Serial&#34;&gt;\""},
                          {"BarType=\"bcCodeQR\" DataSetName=\"serials\" DataField=\"Url\"",
                           "BarType=\"bcCodeQR\" Expression=\" [&lt;serials.&#34;Url&#34;&gt;] \""}});
}

// Barcodes that size themselves to their symbols, as new ones do.
const std::pair<const char *, const char *> kAutoSize128{"AutoSize=\"False\" BarType=\"bcCode128\"",
                                                         "BarType=\"bcCode128\""};
const std::pair<const char *, const char *> kAutoSizeQR{"AutoSize=\"False\" BarType=\"bcCodeQR\"",
                                                        "BarType=\"bcCodeQR\""};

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
        {"bound-as-the-data-tree-writes", planDataTreeBound(s), {}},
        // What only the designer reads: the numbers the data tree gives the
        // fields it drops, descriptions, selection groups.
        {"designer-only-attributes",
         planEdited(planDataTreeBound(s),
                    {{kPlanProduct, "<TvdxMemoView Name=\"Product\" IndexTag=\"1\" Description=\"dropped\" "
                                    "GroupIndex=\"2\" "},
                     {kPlanSerial, "<TvdxMemoView Name=\"Serial\" IndexTag=\"2\" "},
                     {"Name=\"MasterData1\" ", "Name=\"MasterData1\" Description=\"one per row\" "},
                     {"<TvdxBarcodeView Name=\"Code128\" ", "<TvdxBarcodeView Name=\"Code128\" IndexTag=\"3\" "}}),
         {}},
        // Aligned to the left where it stands, as the data tree drops fields
        // into a band.
        {"aligned-left",
         planEdited(s, {{"<TvdxMemoView Name=\"Product\" Left=\"10\"", "<TvdxMemoView Name=\"Product\" Left=\"0\" "
                                                                        "Align=\"baLeft\""}}),
         {}},
        // A band a second row does not fit under prints one label per page
        // without Start New Page.
        {"once-a-page-without-start-new-page", planEdited(s, {{" StartNewPage=\"True\"", ""}}), {}},
        {"once-a-page-band-not-at-top",
         planEdited(s, {{"Height=\"188.9765\" Left=\"0\" Top=\"0\"", "Height=\"120\" Left=\"12\" Top=\"40\""},
                        {" StartNewPage=\"True\"", ""}}),
         {}},
        {"auto-size", planEdited(s, {kAutoSize128, kAutoSizeQR}), {}},
        // Three dots a module: longer addresses make the symbol taller than
        // the object, which then grows with it.
        {"auto-size-qr-grows",
         planEdited(s, {kAutoSizeQR, {"DataField=\"Url\" Rotation=\"0\" ShowText=\"False\" Text=\"x\" Zoom=\"1\"",
                                      "DataField=\"Url\" Rotation=\"0\" ShowText=\"False\" Text=\"x\" Zoom=\"3\""}}),
         {}},
        {"auto-size-rotated",
         planEdited(s, {kAutoSize128, kAutoSizeQR,
                        {"DataField=\"Serial\" Rotation=\"0\"", "DataField=\"Serial\" Rotation=\"90\""},
                        {"DataField=\"Url\" Rotation=\"0\" ShowText=\"False\" Text=\"x\" Zoom=\"1\"",
                         "DataField=\"Url\" Rotation=\"270\" ShowText=\"False\" Text=\"x\" Zoom=\"2\""}}),
         {}},
        {"auto-size-ean13-datamatrix",
         planEdited(s, {{"AutoSize=\"False\" BarType=\"bcCode128\"", "BarType=\"bcCodeEAN13\" CalcCheckSum=\"True\""},
                        {"AutoSize=\"False\" BarType=\"bcCodeQR\"", "BarType=\"bcCodeDataMatrix\""}}),
         {}},
        {"auto-size-aztec", planEdited(s, {{"AutoSize=\"False\" BarType=\"bcCodeQR\"", "BarType=\"bcCodeAztec\""}}),
         {}},
        // A band of the paper's 30 mm, as the designer sizes it.
        {"band-of-30-mm",
         planEdited(s, {{"PaperHeight=\"50\"", "PaperHeight=\"30\""},
                        {"Height=\"188.9765\"", "Height=\"113.3859\""},
                        {"Top=\"84\" Width=\"230\" Height=\"70\"", "Top=\"76\" Width=\"230\" Height=\"36\""},
                        {"Top=\"30\" Width=\"110\" Height=\"110\"", "Top=\"2\" Width=\"110\" Height=\"110\""}}),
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
        // Texts past what a printer keeps of one field go as their boxes
        // show them; barcode data past one field is refused.
        {"texts-past-a-field",
         {{QStringLiteral("SN1"), QStringLiteral("[TotalPages#] ") + QStringLiteral("label printer ribbon ").repeated(500),
           QStringLiteral("\u00e9tiquette ").repeated(1000), QStringLiteral("u")},
          serialPlanRows(1)[0]}},
        {"barcode-filling-a-field", {{QString(3072, u'1'), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("u")}}},
        {"barcode-past-a-field",
         {serialPlanRows(1)[0], {QString(3073, u'1'), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("u")}}},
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

// One template case over every set of rows, a test case per template: the
// whole table is hundreds of jobs, each run two or three ways.
class ZplLabelPlanTemplate : public ZplLabelPlan, public ::testing::WithParamInterface<std::string> {
protected:
    // The sets of rows, made once for all the cases.
    static void SetUpTestSuite()
    {
        s_rows = new vdtest::TempDir;
        const auto rows = planRowCases();
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString file = s_rows->file(QStringLiteral("rows%1.db").arg(i));
            s_files.push_back({rows[i].name, file, makePlanRows(file, rows[i].rows)});
        }
    }
    static void TearDownTestSuite()
    {
        s_files.clear();
        delete s_rows;
        s_rows = nullptr;
    }

    void timesRows(bool bitmap)
    {
        for (const PlanTemplateCase &t : planTemplateCases()) {
            if (GetParam() != t.name)
                continue;
            for (const RowsFile &rows : s_files) {
                SCOPED_TRACE(std::string(t.name) + " x " + rows.name);
                ASSERT_EQ(rows.error, QString());
                PlanJob job{t.templ, t.setup};
                job.bitmap = bitmap;
                expectPlanSameAsEngine(tmp.path(), rows.file, job);
            }
            return;
        }
        FAIL() << "no template case " << GetParam();
    }

private:
    struct RowsFile {
        const char *name;
        QString file;
        QString error;
    };
    static inline vdtest::TempDir *s_rows = nullptr;
    static inline std::vector<RowsFile> s_files;
};

TEST_P(ZplLabelPlanTemplate, TimesRowsWriteTheEnginesBytes) { timesRows(false); }

// Drawn, the labels are the pixels of the engine's pages.
TEST_P(ZplLabelPlanTemplate, TimesRowsDrawTheEnginesBitmaps) { timesRows(true); }

std::vector<std::string> planTemplateNames()
{
    std::vector<std::string> names;
    for (const PlanTemplateCase &t : planTemplateCases())
        names.push_back(t.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Templates, ZplLabelPlanTemplate, ::testing::ValuesIn(planTemplateNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             return vdtest::caseName(QString::fromStdString(info.param));
                         });

TEST_F(ZplLabelPlan, TheSerialJobIsTakenAndErrorsAreListedAlike)
{
    const QString file
        = db({serialPlanRows(2)[0],
              {QStringLiteral("\u00e9\u20ac"), QStringLiteral("p"), QStringLiteral("l"), QString(3000, u'\u20ac')}});
    const PlanRun plan = runPlanJob(tmp.path(), file, PlanJob{serialPlanTemplate()}, Road::Quick);
    EXPECT_TRUE(plan.direct) << plan.why.toStdString();
    EXPECT_FALSE(plan.ok);
    // The symbols' own refusals as the rows are read, then the field's as
    // the label is written.
    ASSERT_EQ(plan.errors.size(), 3) << plan.errors.join(u'|').toStdString();
    EXPECT_TRUE(plan.errors[0].startsWith(QLatin1String("Code128: "))) << plan.errors[0].toStdString();
    EXPECT_TRUE(plan.errors[1].startsWith(QLatin1String("QR: "))) << plan.errors[1].toStdString();
    EXPECT_EQ(plan.errors[2], QStringLiteral("QR: its barcode data of 9003 bytes does not fit one ZPL field (3072 "
                                             "bytes at most)"));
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
        {"aligned left away from where it stands",
         planEdited(s, {{kPlanSerial, "<TvdxMemoView Name=\"Serial\" Align=\"baLeft\" "}}),
         "Serial is aligned to the left (Align) but stands elsewhere: move it there, or set Align to none"},
        {"two rows a page without start new page",
         planEdited(s, {{"Height=\"188.9765\"", "Height=\"94\""}, {" StartNewPage=\"True\"", ""}}),
         "MasterData1 prints a row below another on one page: turn on its Start New Page for a label per row"},
        {"pdf417, as high as its rows", planEdited(s, {{kPlanQR, "BarType=\"bcCodePDF417\""}}),
         "QR: its barcode type is not written"},
        // Grown for its row, the engine would move the text under it.
        {"auto size barcode over a text",
         planEdited(s, {kAutoSizeQR,
                        {"Name=\"Lot\" Left=\"10\" Top=\"54\"", "Name=\"Lot\" Left=\"260\" Top=\"150\""}}),
         "QR sizes itself to its symbol (AutoSize) and would move the objects below it"},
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

const QString kEmptyQr = QStringLiteral("QR: its barcode data is empty; a barcode needs at least one character");

// The samples that come with the program, over the demo's database and the
// queries its window binds them to, with rows added that the symbols fit
// differently (a long text, an empty one, accents, a code that does not
// encode). A job stops at its first refused row: the empty one stops the run
// over every row, so a second run leaves it out to reach the rows after it.
TEST_F(ZplLabelPlan, TheBundledSamplesTakeTheQuickRoad)
{
    const QString file = tmp.file(QStringLiteral("products.sqlite"));
    const QByteArray kAccented = "Kabel \xc3\x98 3 \xc3\x97 1,5 mm\xc2\xb2 \xe2\x80\x93 gr\xc3\xbcn";
    ASSERT_TRUE(vdtest::runSqlite(
        file, vdtest::readFile(vdtest::dataPath(QStringLiteral("../../samples/products.sql")))
                  + "INSERT INTO DetailTable VALUES (13, 2, 6, '" + QByteArray(300, 'w')
                  + "', 1, 1.00, 1.00, '4006381-33403-7'), (14, 2, 7, '', 2, 0.50, 1.00, '4006381-33404-4'), "
                    "(15, 2, 8, '" + kAccented + "', 3, 2.00, 6.00, '4006381-33405-1'), "
                    "(16, 2, 9, 'Fuse', 1, 0.20, 0.20, 'no code');\n"));
    const struct {
        const char *file, *dataSet, *sql;
        bool codesTheCertificate; // its EAN-13 holds CertificateCode
    } samples[] = {
        {"product-label.vd3", "vdxDBDataset1",
         "SELECT DetailID, Description, Quantity, Amount, REPLACE(CertificateCode, '-', '') AS CertificateCode "
         "FROM DetailTable %1 ORDER BY DetailID",
         true},
        {"serial-label.vd3", "vdxDBDataset3",
         "SELECT DetailID, Description, Quantity, 'CERT' AS Seria, printf('%03d', DetailID) AS Nr FROM DetailTable "
         "%1 ORDER BY DetailID",
         false},
    };
    const struct {
        const char *name, *where;
        bool pastTheEmptyRow;
    } rowSets[] = {
        {"every row", "", false},
        {"without the empty row", "WHERE DetailID <> 14", true},
    };
    for (const auto &sample : samples)
        for (const auto &rows : rowSets)
            for (const bool bitmap : {false, true}) {
                SCOPED_TRACE(std::string(sample.file) + ", " + rows.name + (bitmap ? ", bitmap" : ", vector"));
                PlanJob job{
                    vdtest::readFile(vdtest::dataPath(QStringLiteral("../../samples/") + QLatin1String(sample.file)))};
                job.dataSet = QLatin1String(sample.dataSet);
                job.sql = QString::fromLatin1(sample.sql).arg(QLatin1String(rows.where));
                job.bitmap = bitmap;
                const PlanRun plan = expectPlanSameAsEngine(tmp.path(), file, job);
                const QString errors = plan.errors.join(u'|');
                if (!rows.pastTheEmptyRow) {
                    // The row with no description has no data for its QR
                    // code: the job is refused there, on every road.
                    EXPECT_EQ(plan.labels, 14);
                    EXPECT_FALSE(plan.ok);
                    EXPECT_TRUE(plan.errors.contains(kEmptyQr)) << errors.toStdString();
                    continue;
                }
                // The accented row is printed; the last row's certificate
                // code is refused by name where a symbol holds it.
                EXPECT_FALSE(plan.errors.contains(kEmptyQr)) << errors.toStdString();
                EXPECT_EQ(plan.labels, 15);
                EXPECT_EQ(plan.ok, !sample.codesTheCertificate) << errors.toStdString();
                EXPECT_EQ(plan.errors.size(), sample.codesTheCertificate ? 1 : 0) << errors.toStdString();
                if (sample.codesTheCertificate && !plan.errors.isEmpty())
                    EXPECT_TRUE(plan.errors[0].startsWith(QLatin1String("Ean13: "))) << errors.toStdString();
                // Written as the row holds it, in UTF-8 (^CI28).
                if (!bitmap)
                    EXPECT_TRUE(plan.bytes.contains(kAccented)) << plan.bytes.right(2000).toStdString();
            }
}

// An empty or missing value is refused as no data for the symbol, never
// printed as the template's placeholder text ("x"), whichever road the job takes.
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
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.errors.contains(kEmptyQr)) << run.errors.join(u'|').toStdString();
        EXPECT_FALSE(run.bytes.contains("^FDMA,^FS")) << run.bytes.toStdString();
        EXPECT_FALSE(run.bytes.contains("^FDMA,x^FS"));
    }
}

// What the rows of fields past one field make of a job, on every road: the
// texts within a field, the barcode refused by name with nothing else of the
// job lost from the list.
TEST_F(ZplLabelPlan, FieldsPastWhatAPrinterKeepsAreCutOrRefused)
{
    const QString words = QStringLiteral("label printer ribbon ").repeated(500);
    const struct {
        const char *what;
        PlanRow row;
        bool ok, okDrawn;
        QString error;
    } cases[] = {
        {"texts", {QStringLiteral("SN1"), words, words, QStringLiteral("u")}, true, true, QString()},
        {"linear barcode", {QString(3073, u'1'), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("u")}, false,
         false, QStringLiteral("Code128: its barcode data of 3073 bytes does not fit one ZPL field (3072 bytes at most)")},
        // "MA," and the address make one byte too many for the field; drawn,
        // the symbol holds the address alone.
        {"QR code", {QStringLiteral("SN1"), QStringLiteral("p"), QStringLiteral("l"), QString(3070, u'7')}, false, true,
         QStringLiteral("QR: its barcode data of 3073 bytes does not fit one ZPL field (3072 bytes at most)")},
    };
    for (const auto &c : cases)
        for (const bool bitmap : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bitmap ? " drawn" : ""));
            PlanJob job{serialPlanTemplate()};
            job.bitmap = bitmap;
            const PlanRun run = expectPlanSameAsEngine(tmp.path(), db({c.row}), job);
            const bool ok = bitmap ? c.okDrawn : c.ok;
            EXPECT_EQ(run.ok, ok) << run.errors.join(u'|').toStdString();
            EXPECT_EQ(run.errors.contains(c.error), !ok) << run.errors.join(u'|').toStdString();
            if (ok && !bitmap) {
                EXPECT_GT(run.bytes.count("^FS"), 4);
                for (const QByteArray &piece : run.bytes.split('^'))
                    EXPECT_LE(piece.size(), 3072 + 2) << piece.left(40).toStdString();
            }
        }
}

TEST_F(ZplLabelPlan, StoppedRunsEndAlike)
{
    const QString file = db(serialPlanRows(12));
    // With an error in the rows read past the stop.
    std::vector<PlanRow> rows = serialPlanRows(8);
    rows[5][0] = QStringLiteral("\u00e9\u20ac");
    const QString bad = db(rows, "bad.db");
    for (const bool bitmap : {false, true}) {
        for (const int stopAt : {1, 2, 3, 7, 12}) {
            SCOPED_TRACE(std::to_string(stopAt) + (bitmap ? " bitmap" : " vector"));
            PlanJob job{serialPlanTemplate(), {}, stopAt};
            job.bitmap = bitmap;
            expectPlanSameAsEngine(tmp.path(), file, job);
        }
        for (const int stopAt : {2, 3, 4, 5}) {
            SCOPED_TRACE(std::to_string(stopAt) + (bitmap ? " bitmap, bad row" : " vector, bad row"));
            PlanJob job{serialPlanTemplate(), {}, stopAt};
            job.bitmap = bitmap;
            expectPlanSameAsEngine(tmp.path(), bad, job);
        }
    }
}

TEST_F(ZplLabelPlan, FailingOutputEndsAlike)
{
    const QString file = db(serialPlanRows(10));
    for (const bool bitmap : {false, true}) {
        // A bitmap label is some 6 KB.
        for (const qint64 limit : {0LL, 1LL, 400LL, 1500LL, 3000LL, 9000LL, 20000LL}) {
            SCOPED_TRACE(std::to_string(limit) + (bitmap ? " bitmap" : " vector"));
            PlanJob job{serialPlanTemplate(), {}, -1, limit};
            job.bitmap = bitmap;
            expectPlanSameAsEngine(tmp.path(), file, job);
        }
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
// vd-zpl says in one line why labels went the slow way, vector and bitmap
// alike; a template the quick road takes says nothing.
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
        {"refused bitmap", refused, false,
         "vd-zpl: labels went through the report engine, which is slower: QR: its Expression is more than a field"},
        {"bound by expression", planExpressionBound(serialPlanTemplate()), true, nullptr},
        {"bound by expression bitmap", planDataTreeBound(serialPlanTemplate()), false, nullptr},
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
