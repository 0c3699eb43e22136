#include "DemoRoads.h"
#include "app/uDemoData.h"
#include "app/uZPLController.h"
#include "common/PostgresServer.h"
#include "export/pdf/PdfTools.h"
#include "report/vdxDBSet.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QLineEdit>
#include <QTabWidget>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace {

PostgresServer *g_server = nullptr;

QStringList codes(TvdxDBDataset *ds)
{
    QStringList r;
    ds->Initialize();
    for (ds->First(); !ds->Eof(); ds->Next())
        r << ds->GetValue(QStringLiteral("COD")).toString();
    ds->Finalize();
    return r;
}

// The lines of the README's first code block of a language, as written.
QStringList readmeBlock(const QString &language)
{
    const QString readme = QString::fromUtf8(vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/README.md")));
    const qsizetype start = readme.indexOf(QStringLiteral("```") + language + u'\n');
    if (start < 0)
        return {};
    const qsizetype from = start + 4 + language.size();
    return readme.mid(from, readme.indexOf(QStringLiteral("```"), from) - from).split(u'\n', Qt::SkipEmptyParts);
}

// A label per row of data set 4, its code written as a text field.
QByteArray codeLabelTemplate()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<TvdxReport ScriptLanguage="VevuvaRirivo" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets><item DataSetName="vdxDBDataset4"/></Datasets>
  <TvdxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TvdxReportPage Name="Page1" PaperWidth="58" PaperHeight="40" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="MasterData1" Height="151" Left="0" Top="0" Width="219" DataSetName="vdxDBDataset4" RowCount="0" StartNewPage="True">
      <TvdxMemoView Name="Code" Left="4" Top="4" Width="210" Height="140" Font.Height="-11" Font.Name="Arial" Text="[vdxDBDataset4.&#34;COD&#34;]"/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
)";
}

// The field texts of ZPL labels, one per label.
QStringList labelTexts(const QString &zpl)
{
    QStringList texts;
    static const QRegularExpression field(QStringLiteral("\\^FD(.*?)\\^FS"));
    for (const QRegularExpressionMatch &m : field.globalMatch(zpl))
        texts << m.captured(1);
    return texts;
}

// Runs statements on the test server over a connection of its own.
bool runOnServer(const QStringList &statements, QString *error = nullptr)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("vd_fixture"));
        db.setHostName(g_server->Host());
        db.setPort(g_server->Port());
        db.setDatabaseName(g_server->Database());
        db.setUserName(g_server->User());
        db.setPassword(g_server->Password());
        ok = db.open();
        if (!ok && error)
            *error = db.lastError().text();
        QSqlQuery q(db);
        for (const QString &sql : statements) {
            if (!ok)
                break;
            ok = q.exec(sql);
            if (!ok && error)
                *error = sql + QStringLiteral(": ") + q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("vd_fixture"));
    return ok;
}

} // namespace

class RemoteDatabase : public DemoJobTest {
protected:
    static void SetUpTestSuite()
    {
        g_server = new PostgresServer;
        if (!g_server->Start())
            return;
        // The README's table, made as it says, word for word; beside it a
        // table whose names were made with quotes, one without the column,
        // and a view whose read the test breaks off (below).
        QStringList setup = readmeBlock(QStringLiteral("sql"));
        setup << QStringLiteral("CREATE TABLE \"QuotedCodes\" (COD varchar(20), note text)")
              << QStringLiteral("INSERT INTO \"QuotedCodes\" VALUES ('Q-1', 'x'), ('Ü-2', 'y')")
              << QStringLiteral("CREATE TABLE \"QuotedColumn\" (\"COD\" varchar(20))")
              << QStringLiteral("CREATE TABLE \"NoCodes\" (code varchar(20))")
              << QStringLiteral("CREATE TABLE vd_hold (hold boolean)")
              << QStringLiteral("INSERT INTO vd_hold VALUES (false)")
              << QStringLiteral("CREATE FUNCTION vd_hold_here() RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$ "
                                "BEGIN IF (SELECT hold FROM vd_hold) THEN PERFORM pg_sleep(3600); END IF; "
                                "RETURN true; END $$")
              << QStringLiteral("CREATE VIEW \"SlowCodes\" AS SELECT lpad(g::text, 300, '0') AS cod "
                                "FROM generate_series(1, %1) g "
                                "WHERE CASE WHEN g <= %2 THEN true ELSE vd_hold_here() END")
                     .arg(kSlowRows)
                     .arg(kRowsBeforeTheHold);
        QString error;
        s_setupError.clear();
        if (!runOnServer(setup, &error))
            s_setupError = error;
    }
    static void TearDownTestSuite()
    {
        delete g_server;
        g_server = nullptr;
    }
    void SetUp() override
    {
        if (!g_server || !g_server->Running())
            GTEST_SKIP() << "no PostgreSQL server: " << (g_server ? g_server->SkipReason().toStdString() : "");
        ASSERT_TRUE(s_setupError.isEmpty()) << s_setupError.toStdString();
        DemoJobTest::SetUp();
    }

    TDemoRemoteSettings settings(const QString &password, const QString &table = QStringLiteral("LabelCodes")) const
    {
        TDemoRemoteSettings s;
        s.Server = g_server->Host();
        s.Port = g_server->Port();
        s.Database = g_server->Database();
        s.User = g_server->User();
        s.Password = password;
        s.Table = table;
        return s;
    }

    // The [Remote] section, with the README's Table= line unless another is given.
    void writeConfig(const QString &password, QString tableLine = QString())
    {
        if (tableLine.isEmpty())
            for (const QString &line : readmeBlock(QStringLiteral("ini")))
                if (line.startsWith(QLatin1String("Table=")))
                    tableLine = line;
        ASSERT_FALSE(tableLine.isEmpty()) << "the README has no Table= line";
        const TDemoRemoteSettings s = settings(password);
        const QString text = QStringLiteral("[Remote]\nServer=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n%6\n")
                                 .arg(s.Server)
                                 .arg(s.Port)
                                 .arg(s.Database, s.User, s.Password, tableLine);
        ASSERT_TRUE(vdtest::writeFile(configPath(), text.toUtf8()));
    }

    // Chooses a template over data set 4 (its PDF written beside it).
    QString selectCodeLabel(TfrmZPL &w, const QString &name = QStringLiteral("codes.vd3"))
    {
        const QString path = dir.file(name);
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        EXPECT_TRUE(vdtest::writeFile(path, codeLabelTemplate()));
        ui.QueueText(path);
        w.Controller()->SelectRClick();
        return path;
    }

    static constexpr int kSlowRows = 200;
    static constexpr int kRowsBeforeTheHold = 84;
    static inline QString s_setupError;
};

// The README's recipe as it stands: its CREATE TABLE and INSERT lines made
// the table (in the suite's set-up), and its Table= line reads it; the
// rows print, one label each, and data set 5 reads the same table.
TEST_F(RemoteDatabase, TheReadmesTablePrintsItsRows)
{
    QStringList expected;
    static const QRegularExpression value(QStringLiteral("'([^']*)'"));
    for (const QString &line : readmeBlock(QStringLiteral("sql")))
        if (line.startsWith(QLatin1String("INSERT")))
            for (const QRegularExpressionMatch &m : value.globalMatch(line))
                expected << m.captured(1);
    ASSERT_EQ(expected.size(), 3) << readmeBlock(QStringLiteral("sql")).join('\n').toStdString();
    writeConfig(g_server->Password());
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    // Texts as fields, to be read back.
    w.PrintAB->setChecked(false);
    EXPECT_EQ(messages(), QStringList{"Connected to the remote database successfully!"});
    EXPECT_EQ(codes(w.Data()->DataSet(5)), expected);
    ui.ClearPrompts();
    const QString path = selectCodeLabel(w);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(vdChangeFileExt(path, QStringLiteral(".pdf"))));
    w.Controller()->PrintClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(labelTexts(sink.jobs[0].text), expected);
}

// Names are read as SQL reads what a user writes: a table made with quotes
// is named with them, and a column made with quotes as "COD" is not the cod
// that COD reads; a name that is no name is refused before anything reaches
// the server; a table or column that is not there is named at start, with
// the server's words, not at the first print.
TEST_F(RemoteDatabase, TheTableIsNamedAsSqlNamesItAndWhatIsMissingIsSaidAtStart)
{
    const struct {
        const char *table;
        int rows;         // when it connects
        const char *says; // when it does not
    } cases[] = {
        {"labelcodes", 3, ""},
        {"LABELCODES", 3, ""},
        {"public.LabelCodes", 3, ""},
        {"\"QuotedCodes\"", 2, ""},
        {"QuotedCodes", 0, "relation \"quotedcodes\" does not exist"},
        {"\"LabelCodes\"", 0, "relation \"LabelCodes\" does not exist"},
        {"\"QuotedColumn\"", 0, "column \"cod\" does not exist"},
        {"\"NoCodes\"", 0, "column \"cod\" does not exist"},
        {"Missing", 0, "relation \"missing\" does not exist"},
        {"LabelCodes; DROP TABLE LabelCodes", 0, "is no table name as SQL writes one"},
        {"LabelCodes WHERE false", 0, "is no table name as SQL writes one"},
        {"\"Label\"\"", 0, "is no table name as SQL writes one"},
        {"a.b.c.d", 0, "is no table name as SQL writes one"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        TDemoData data;
        const QString said = data.ConnectRemote(settings(g_server->Password(), QString::fromUtf8(c.table)));
        if (!*c.says) {
            EXPECT_EQ(said, QStringLiteral("Connected to the remote database successfully!"));
            EXPECT_TRUE(data.RemoteConnected());
            EXPECT_EQ(codes(data.DataSet(4)).size(), c.rows);
            continue;
        }
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.table))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("successfully"))) << said.toStdString();
        EXPECT_FALSE(data.RemoteConnected());
        // The data sets say the same when read, and give no rows.
        try {
            codes(data.DataSet(4));
            ADD_FAILURE() << "data set 4 read";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says).section(u' ', 0, 1))) << e.message().toStdString();
        }
    }
    // The injection did not reach the server.
    TDemoData data;
    EXPECT_EQ(data.ConnectRemote(settings(g_server->Password())),
              QStringLiteral("Connected to the remote database successfully!"));
    EXPECT_EQ(codes(data.DataSet(4)).size(), 3);
}

TEST_F(RemoteDatabase, DataSets4And5ReadTheCodColumn)
{
    TDemoData data;
    EXPECT_EQ(data.ConnectRemote(settings(g_server->Password(), QStringLiteral("\"QuotedCodes\""))),
              QStringLiteral("Connected to the remote database successfully!"));
    ASSERT_TRUE(data.RemoteConnected());
    const QStringList expected = {"Q-1", "Ü-2"};
    EXPECT_EQ(codes(data.DataSet(4)), expected);
    EXPECT_EQ(codes(data.DataSet(5)), expected);
}

TEST_F(RemoteDatabase, WindowConnectsAtStart)
{
    writeConfig(g_server->Password());
    TfrmZPL &w = open();
    EXPECT_EQ(messages(), QStringList{"Connected to the remote database successfully!"});
    EXPECT_TRUE(w.Data()->RemoteConnected());
}

// After the connection failed at start, a report over data sets 4 and 5
// writes no PDF and prints no label: each says why (the server's words).
TEST_F(RemoteDatabase, WrongPasswordGivesTheFailureAndTheWindowStarts)
{
    writeConfig(QStringLiteral("wrong"));
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("Failed to connect to the remote database: ")));
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("password"))) << messages()[0].toStdString();
    EXPECT_FALSE(w.Data()->RemoteConnected());
    for (int n : {4, 5}) {
        try {
            codes(w.Data()->DataSet(n));
            ADD_FAILURE() << "data set " << n << " read";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.message().toStdString();
        }
    }
    ui.ClearPrompts();
    const QString path = selectCodeLabel(w);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("password"))) << messages()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(vdChangeFileExt(path, QStringLiteral(".pdf"))));
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("password"))) << messages()[0].toStdString();
    EXPECT_TRUE(sink.jobs.isEmpty());
    // The window works on.
    w.PageControl1->setCurrentIndex(1);
    w.Controller()->PrintClick();
    EXPECT_EQ(sink.jobs.size(), 1);
}

// A server that is down at start: the failure is said, the window starts,
// a print says why it prints nothing, and once the server is up the next
// print connects again and prints the table's rows.
TEST_F(RemoteDatabase, StoppedServerGivesTheFailureAndPrintingResumesOnceItIsBack)
{
    PostgresServer stopped;
    ASSERT_TRUE(stopped.Start()) << stopped.SkipReason().toStdString();
    const int port = stopped.Port();
    stopped.Stop();
    const QString text = QStringLiteral("[Remote]\nServer=127.0.0.1\nPort=%1\nDatabase=postgres\nUser=vd\n"
                                        "Password=%2\nTable=LabelCodes\n")
                             .arg(port)
                             .arg(stopped.Password());
    ASSERT_TRUE(vdtest::writeFile(configPath(), text.toUtf8()));
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("Failed to connect to the remote database: ")))
        << messages()[0].toStdString();
    EXPECT_FALSE(messages()[0].contains(QStringLiteral("PSQL"))) << messages()[0].toStdString();
    EXPECT_FALSE(w.Data()->RemoteConnected());
    EXPECT_EQ(w.CodePage->text(), QStringLiteral("^PW464^LS0"));
    w.PrintAB->setChecked(false);
    ui.ClearPrompts();
    const QString path = selectCodeLabel(w);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("Cannot connect to the remote database: ")))
        << messages()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(vdChangeFileExt(path, QStringLiteral(".pdf"))));
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(sink.jobs.isEmpty());

    ASSERT_TRUE(stopped.Restart()) << stopped.SkipReason().toStdString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("vd_back"));
    db.setHostName(stopped.Host());
    db.setPort(stopped.Port());
    db.setDatabaseName(stopped.Database());
    db.setUserName(stopped.User());
    db.setPassword(stopped.Password());
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    for (const QString &sql : readmeBlock(QStringLiteral("sql")))
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("vd_back"));
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(sink.jobs.size(), 1);
    EXPECT_EQ(labelTexts(sink.jobs[0].text), (QStringList{"A-100", "B-200", "C-300"}));
}

// The server goes while the rows of a job arrive. Its view hands out the
// first rows, then holds in pg_sleep until the test stops the server, so the
// read always breaks off part way, whatever the timing. Neither road makes
// anything of the rows that came: Select Report writes no PDF (pages through
// the engine), Print sends no job (labels straight from the rows); each says
// why, and each next job reads again. With the server back and the view no
// longer holding, Print sends every label and Select Report writes every page.
TEST_F(RemoteDatabase, AReadTheServerBreaksOffMakesNothingAndTheNextJobReadsItAll)
{
    writeConfig(g_server->Password(), QStringLiteral("Table=\"SlowCodes\""));
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    w.PrintAB->setChecked(false);
    ASSERT_EQ(messages(), QStringList{"Connected to the remote database successfully!"});
    ASSERT_TRUE(runOnServer({QStringLiteral("UPDATE vd_hold SET hold = true")}));
    const QString pdf = dir.file(QStringLiteral("slow.pdf"));

    // Runs a job while a second connection waits for the view to hold, then
    // stops the server under the job.
    auto breakOff = [&](const std::function<void()> &job) {
        std::atomic<bool> held{false}, ended{false};
        std::thread watcher([&held, &ended] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("vd_watch"));
                db.setHostName(g_server->Host());
                db.setPort(g_server->Port());
                db.setDatabaseName(g_server->Database());
                db.setUserName(g_server->User());
                db.setPassword(g_server->Password());
                if (db.open()) {
                    QSqlQuery q(db);
                    const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
                    while (!held && !ended && !deadline.hasExpired()) {
                        held = q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'")) &&
                               q.next() && q.value(0).toInt() > 0;
                        if (!held)
                            QThread::msleep(20);
                    }
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("vd_watch"));
            if (held)
                g_server->Stop();
        });
        ui.ClearPrompts();
        job();
        // A job that ended without the server going read no held row.
        ended = true;
        watcher.join();
        EXPECT_TRUE(held) << "the view never held";
        ASSERT_EQ(messages().size(), 1) << messages().join('\n').toStdString();
        EXPECT_TRUE(messages()[0].contains(QLatin1String("the remote database"))) << messages()[0].toStdString();
        ASSERT_TRUE(g_server->Restart()) << g_server->SkipReason().toStdString();
    };

    breakOff([&] { selectCodeLabel(w, QStringLiteral("slow.vd3")); });
    EXPECT_FALSE(QFileInfo::exists(pdf));
    breakOff([&] { w.Controller()->PrintClick(); });
    EXPECT_TRUE(sink.jobs.isEmpty());

    ASSERT_TRUE(runOnServer({QStringLiteral("UPDATE vd_hold SET hold = false")}));
    QStringList all;
    for (int i = 1; i <= kSlowRows; ++i)
        all << QString::number(i).rightJustified(300, u'0');
    ui.ClearPrompts();
    w.Controller()->PrintClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    ASSERT_EQ(sink.jobs.size(), 1);
    const QStringList printed = labelTexts(sink.jobs[0].text);
    EXPECT_EQ(printed.size(), kSlowRows);
    EXPECT_TRUE(printed == all);
    selectCodeLabel(w, QStringLiteral("slow.vd3"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    const pdftest::ToolResult info = pdftest::runTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.ran) << "pdfinfo not installed";
    EXPECT_TRUE(info.output.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(kSlowRows))))
        << info.output.toStdString();
}

// Counting the rows of a query while its rows still arrive (a script's
// RecordCount) asks the server on the same connection: the read goes on to
// its last row, and the count is the whole result's.
TEST_F(RemoteDatabase, CountingWhileTheRowsArriveKeepsTheRead)
{
    TDemoData data;
    ASSERT_EQ(data.ConnectRemote(settings(g_server->Password(), QStringLiteral("\"SlowCodes\""))),
              QStringLiteral("Connected to the remote database successfully!"));
    TvdxSqlDataSet *q = data.Query(4);
    q->Open();
    int rows = 0;
    for (; rows < 5 && !q->Eof(); q->Next())
        ++rows;
    EXPECT_EQ(q->RecordCount(), kSlowRows);
    for (; !q->Eof(); q->Next())
        ++rows;
    EXPECT_EQ(rows, kSlowRows);
    EXPECT_EQ(q->RecordCount(), kSlowRows);
}

// Jobs over data set 4, on a table of their own that holds the codes A-1,
// B-2 and C-3 at the start. Export - Print runs the window's own report,
// here a label per code.
class RemoteJobs : public RemoteDatabase, public ::testing::WithParamInterface<DemoJob> {
protected:
    void SetUp() override
    {
        RemoteDatabase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const QString missing = vdtest::PdfToolsMissing(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        if (GetParam() == DemoJob::ExportPrint && QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        QString error;
        ASSERT_TRUE(runOnServer({QStringLiteral("DROP TABLE IF EXISTS FreshCodes"),
                                 QStringLiteral("CREATE TABLE FreshCodes (COD varchar(20))"),
                                 QStringLiteral("INSERT INTO FreshCodes VALUES ('A-1'), ('B-2'), ('C-3')")},
                                &error))
            << error.toStdString();
        writeConfig(g_server->Password(), QStringLiteral("Table=FreshCodes"));
        if (GetParam() == DemoJob::ExportPrint)
            ASSERT_NO_FATAL_FAILURE(configureCopyScript());
        reportFile = dir.file(QStringLiteral("codes.vd3"));
        ASSERT_TRUE(vdtest::writeFile(reportFile, codeLabelTemplate()));
    }

    void TearDown() override
    {
        // A test that ended with the server stopped leaves it to the next one running.
        if (g_server && !g_server->Running())
            g_server->Restart();
        RemoteDatabase::TearDown();
    }

    // The window, its code label chosen unless choosing it is the job.
    TfrmZPL &openOnCodes()
    {
        TfrmZPL &w = openForJobs();
        EXPECT_EQ(messages(), QStringList{"Connected to the remote database successfully!"});
        if (GetParam() == DemoJob::ExportPrint) {
            QBuffer own;
            own.setData(codeLabelTemplate());
            own.open(QIODevice::ReadOnly);
            w.Report()->LoadFromStream(own);
        }
        if (GetParam() != DemoJob::SelectReportPdf)
            choose(w);
        return w;
    }

    // A label for each code the table holds at the start, and nothing said.
    static void expectEveryCode(const DemoMade &made)
    {
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_EQ(made.units, 3);
        for (const char *code : {"A-1", "B-2", "C-3"})
            EXPECT_TRUE(made.text.contains(QString::fromLatin1(code))) << code;
    }
};

TEST_P(RemoteJobs, ACodeAddedAndACodeDeletedBetweenJobsAreWhatTheNextJobMakes)
{
    TfrmZPL &w = openOnCodes();
    const struct {
        const char *step;
        const char *sql;
        int labels;
        bool hasAdded, hasDeleted;
    } steps[] = {
        {"the first job", nullptr, 3, false, true},
        {"a code added", "INSERT INTO FreshCodes VALUES ('D-4')", 4, true, true},
        {"a code deleted", "DELETE FROM FreshCodes WHERE COD = 'B-2'", 3, true, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.sql)
            ASSERT_TRUE(runOnServer({QString::fromLatin1(step.sql)}));
        const DemoMade made = run(w, GetParam());
        EXPECT_TRUE(made.said.isEmpty()) << made.said.join('\n').toStdString();
        EXPECT_EQ(made.units, step.labels);
        EXPECT_EQ(made.text.contains(QStringLiteral("D-4")), step.hasAdded);
        EXPECT_EQ(made.text.contains(QStringLiteral("B-2")), step.hasDeleted);
    }
}

// The server stopped after a good job: the next job makes nothing and says
// that the server cannot be reached; once it is back, the next job makes a
// label for every code, also when the server went and came back while the
// window sat idle.
TEST_P(RemoteJobs, AServerStoppedBetweenJobsMakesNothingAndOnceItIsBackTheNextJobMakesEveryLabel)
{
    TfrmZPL &w = openOnCodes();
    const DemoMade good = run(w, GetParam());
    EXPECT_TRUE(good.said.isEmpty()) << good.said.join('\n').toStdString();
    EXPECT_EQ(good.units, 3);

    g_server->Stop();
    const DemoMade stopped = run(w, GetParam());
    EXPECT_EQ(stopped.units, 0);
    ASSERT_EQ(stopped.said.size(), 1) << stopped.said.join('\n').toStdString();
    EXPECT_TRUE(stopped.said[0].contains(QStringLiteral("Cannot connect to the remote database: ")))
        << stopped.said[0].toStdString();

    for (const char *when : {"after the failed job", "while the window sat idle"}) {
        SCOPED_TRACE(when);
        if (g_server->Running())
            g_server->Stop();
        ASSERT_TRUE(g_server->Restart()) << g_server->SkipReason().toStdString();
        expectEveryCode(run(w, GetParam()));
    }
}

// A query whose range begins at the row it stands on is read again in
// place at every job (refreshed, not opened afresh): after the server went
// and came back while the window sat idle, the next job connects again and
// makes every label, as a job over a query opened afresh does.
TEST_P(RemoteJobs, AQueryReadFromItsCurrentRowConnectsAgainAfterTheServerCameBack)
{
    TfrmZPL &w = openOnCodes();
    w.Data()->DataSet(4)->SetRangeBegin(TvdxDataSet::rbCurrent);
    expectEveryCode(run(w, GetParam()));
    g_server->Stop();
    ASSERT_TRUE(g_server->Restart()) << g_server->SkipReason().toStdString();
    expectEveryCode(run(w, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Jobs, RemoteJobs,
                         ::testing::Values(DemoJob::Print, DemoJob::ShowZpl, DemoJob::SelectReportPdf,
                                           DemoJob::ShowReport, DemoJob::ExportPrint),
                         [](const ::testing::TestParamInfo<DemoJob> &info) { return std::string(demoJobName(info.param)); });
