// The report with its options and data sets together: connection strings
// named by the template, the password message mode, database data sets over
// real SQLite files (written by the sqlite3 tool), and damaged templates.
#include "common/TestSupport.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxDBSet.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using vdtest::runSqlite;

// Saves into memory, so that tests can compare templates byte for byte. The returned array keeps
// its data after the buffer is gone.
QByteArray reportDataSaveBytes(TvdxReport &r)
{
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    r.SaveToStream(b, true, false, false);
    return b.data();
}

// The bytes are taken by value because QBuffer works on an array it does not own, which must be
// modifiable and live until the load is over. The result tells whether the stream was read to its
// end as a template; error lines are a separate matter, and a load may return true and still leave
// some.
bool reportDataLoadBytes(TvdxReport &r, QByteArray bytes)
{
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    r.LoadFromStream(b);
    return r.StreamLoaded();
}

// A template with a database data set "Customers" (used by the report), a
// switched-off user data set, and the connection name "Shop".
QByteArray shopTemplate()
{
    TvdxReport r;
    auto *data = new TvdxDataPage(&r);
    data->SetName(QStringLiteral("Data"));
    auto *db = new TvdxDBDataset(data);
    db->SetName(QStringLiteral("Customers"));
    // The left side is the column of the table and the right side the name the report uses: column
    // Name is asked for as "Customer", and CustNo as "No".
    db->SetFieldAliases({QStringLiteral("Name=Customer"), QStringLiteral("CustNo=No")});
    auto *off = new TvdxUserDataSet(data);
    off->SetName(QStringLiteral("Spare"));
    off->SetEnabled(false);
    r.DataSets()->Add(db);
    r.DataSets()->Add(off);
    // Makes Customers the main data set of the report too, so a loaded copy must find it again
    // both in the list and through DataSet().
    r.SetDataSet(db);
    r.ReportOptions()->SetConnectionName(QStringLiteral("Shop")); // no handler here: only stored
    return reportDataSaveBytes(r);
}

// Gives each test a settings tree of its own in a temporary folder, along with the helpers that
// put a connection named Shop and a small database there.
class ReportData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading creates objects from the class names in the XML, so the classes have to be
        // registered before the first template is read.
        vdxRegisterReportClasses();
        // Both scopes point into the test's folder, so the connection look-ups made while loading
        // see what setConnection wrote and not the settings of the machine running the tests.
        vdSetSettingsRoot(dir.file(QStringLiteral("user")), dir.file(QStringLiteral("machine")));
    }
    void TearDown() override { vdSetSettingsRoot(QString()); }

    bool haveSqlite() const { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }
    QString makeShop()
    {
        // Returns the path of a database with two rows, or an empty string when the sqlite3 tool
        // fails, which callers must check before they use it.
        const QString f = dir.file(QStringLiteral("shop.db"));
        const bool ok = runSqlite(f, "CREATE TABLE customers (CustNo INTEGER, Name VARCHAR(30));\n"
                                     "INSERT INTO customers VALUES (1, 'Alpha');\n"
                                     "INSERT INTO customers VALUES (2, 'Beta');\n");
        return ok ? f : QString();
    }
    // Writes under the entry Shop, the connection name stored by shopTemplate, and in the settings
    // path a new report uses by default. If either differed, the look-up during a load would find
    // nothing.
    static void setConnection(TvdSettingsScope scope, const QString &section, const QString &value)
    {
        auto store = vdCreateSettingsStore(QStringLiteral("\\Software\\Quennet"), scope);
        store->WriteString(section, QStringLiteral("Shop"), value);
    }

    vdtest::TempDir dir;
};

} // namespace

TEST_F(ReportData, ConnectionNameOfTheTemplateReachesTheReportsHandler)
{
    setConnection(TvdSettingsScope::LocalMachine, QStringLiteral("Connections"), QStringLiteral("machine"));
    setConnection(TvdSettingsScope::CurrentUser, QStringLiteral("ConnectionsAlt"), QStringLiteral("user-alt"));
    const QByteArray bytes = shopTemplate();
    // Checks that the name really is in the file; otherwise the calls counted below could not come
    // from loading it.
    EXPECT_TRUE(bytes.contains("ReportOptions.ConnectionName=\"Shop\"")) << bytes.constData();

    TvdxReport r;
    QStringList got;
    r.SetOnSetConnection([&](const QString &s) { got << s; });
    ASSERT_TRUE(reportDataLoadBytes(r, bytes)) << r.ErrorMessage().toStdString();
    EXPECT_EQ(r.ReportOptions()->ConnectionName(), QStringLiteral("Shop"));
    // The handler is called once for each stored value, the machine's first and the user's after
    // it, even though they come from different sections. A handler that simply assigns the value
    // therefore ends up with the user's.
    EXPECT_EQ(got, QStringList({QStringLiteral("machine"), QStringLiteral("user-alt")}));

    // Copying options in keeps the report's handler, and copying does not look up.
    got.clear();
    TvdxReportOptions other;
    other.SetConnectionName(QStringLiteral("Shop"));
    r.SetReportOptions(&other);
    EXPECT_TRUE(got.isEmpty());
    ASSERT_TRUE(r.OnSetConnection());
    // Setting the name on the report's own options does look up, which gives the same two calls as
    // a load. It also proves that the handler survived the copy.
    r.ReportOptions()->SetConnectionName(QStringLiteral("Shop"));
    EXPECT_EQ(got.size(), 2);

    // A new template and Clear keep it as well.
    got.clear();
    // The same report is used again, so two new calls show that neither Clear nor the load dropped
    // the handler.
    r.Clear();
    ASSERT_TRUE(reportDataLoadBytes(r, bytes));
    EXPECT_EQ(got.size(), 2);

    // Without a handler nothing is called.
    TvdxReport plain;
    EXPECT_FALSE(plain.OnSetConnection());
    ASSERT_TRUE(reportDataLoadBytes(plain, bytes));
    EXPECT_EQ(plain.ReportOptions()->ConnectionName(), QStringLiteral("Shop"));
}

TEST_F(ReportData, DatabaseDataSetOfALoadedTemplateOpensThroughTheReport)
{
    if (!haveSqlite())
        GTEST_SKIP() << "sqlite3 tool not installed";
    const QString dbFile = makeShop();
    ASSERT_FALSE(dbFile.isEmpty());
    // The stored value is the database path itself, so loading the template hands that path to the
    // handler below.
    setConnection(TvdSettingsScope::CurrentUser, QStringLiteral("Connections"), dbFile);

    // The application points its query at whatever the template's connection names.
    TvdxSqlDataSet query;
    query.SetSQL(QStringLiteral("SELECT * FROM customers ORDER BY CustNo"));
    TvdxReport r;
    r.SetOnSetConnection([&](const QString &s) { query.SetDatabaseFile(s); });
    ASSERT_TRUE(reportDataLoadBytes(r, shopTemplate())) << r.ErrorMessage().toStdString();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorMessage().toStdString();
    // The query has its file already, although it is not yet tied to a data set of the report: the
    // handler ran during the load.
    EXPECT_EQ(query.DatabaseFile(), dbFile);

    ASSERT_EQ(r.DataSets()->Count(), 2);
    // The name is given in lower case on purpose, since data sets are found without regard to
    // case. The cast also shows that the object was created as its real class.
    auto *ds = qobject_cast<TvdxDBDataset *>(r.GetDataset(QStringLiteral("customers")));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(r.DataSet(), ds);
    EXPECT_EQ(r.DataSetName(), QStringLiteral("Customers"));
    // The template does not hold the application's query, so the two are joined after the load and
    // before Initialize, which refuses a database data set without one.
    ds->SetDataSet(&query);

    r.DataSets()->Initialize();
    EXPECT_EQ(ds->ReportRef(), &r);
    QStringList names;
    // The rows come in the order of the SQL, and the values are asked for by the alias, so this
    // covers the way from table to report: column Name of row 1 arrives as Customer with the value
    // Alpha.
    for (ds->First(); !ds->Eof(); ds->Next())
        names << ds->GetValue(QStringLiteral("Customer")).toString();
    EXPECT_EQ(names, QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(ds->RecordCount(), 2);

    // A field the data set does not offer is an error line of the report, not an exception.
    r.SetCurObject(QStringLiteral("Memo1"));
    // Goes back to a valid row, as the loop above left the data set at its end.
    ds->First();
    EXPECT_TRUE(ds->GetValue(QStringLiteral("Nope")).isNull());
    ASSERT_EQ(r.Errors().size(), 1);
    // The line starts with the current object and then names the data set and the quoted field, so
    // a user can find the expression that is wrong.
    EXPECT_EQ(r.Errors()[0], QStringLiteral("Memo1: Field not found: Customers.\"Nope\""));
    r.DataSets()->Finalize();

    TvdxDataSet *found = nullptr;
    QString field;
    // Splits the expression into its data set and its field; the quotes are not part of the field
    // name that comes back.
    r.GetDatasetAndField(QStringLiteral("Customers.\"Customer\""), found, field);
    EXPECT_EQ(found, ds);
    EXPECT_EQ(field, QStringLiteral("Customer"));
}

TEST_F(ReportData, MissingDatabaseFileIsNamedAndNothingBreaks)
{
    const QString missing = dir.file(QStringLiteral("gone.db"));
    setConnection(TvdSettingsScope::CurrentUser, QStringLiteral("Connections"), missing);
    TvdxSqlDataSet query;
    query.SetSQL(QStringLiteral("SELECT * FROM customers"));
    TvdxReport r;
    r.SetOnSetConnection([&](const QString &s) { query.SetDatabaseFile(s); });
    ASSERT_TRUE(reportDataLoadBytes(r, shopTemplate())) << r.ErrorMessage().toStdString();
    auto *ds = qobject_cast<TvdxDBDataset *>(r.GetDataset(QStringLiteral("Customers")));
    ASSERT_NE(ds, nullptr);
    ds->SetDataSet(&query);
    // Initialize stands outside the try block because it must succeed: the file is not opened
    // until the first record is asked for.
    r.DataSets()->Initialize();

    // Stays empty if nothing is thrown, so the comparison below fails in that case as well.
    QString message;
    try {
        ds->First();
    } catch (const EvdxDatabaseError &e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("Database file not found: ") + missing) << message.toStdString();
    // SQLite by default creates a database file that does not exist, which would turn a wrong path
    // into an empty database.
    EXPECT_FALSE(QFile::exists(missing)) << "opening must not create the file";
    // Asked again it fails the same way instead of reading an empty table.
    EXPECT_THROW(ds->Eof(), EvdxDatabaseError);
    r.DataSets()->Finalize();

    // The report stays whole: it saves and loads again.
    TvdxReport back;
    // The data set is still tied to the failing query while it is saved, so saving must not depend
    // on being able to open it.
    ASSERT_TRUE(reportDataLoadBytes(back, reportDataSaveBytes(r))) << back.ErrorMessage().toStdString();
    EXPECT_EQ(back.DataSets()->Count(), 2);
}

TEST_F(ReportData, DataSetWithoutQueryIsNamedAtInitialize)
{
    TvdxReport r;
    ASSERT_TRUE(reportDataLoadBytes(r, shopTemplate()));
    // Initialize is where a missing query has to show up, by the data set's name and before a
    // record is read. An empty message means that nothing was thrown.
    QString message;
    try {
        r.DataSets()->Initialize();
    } catch (const Exception &e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("DataSet Customers is not connected to data"));
}

TEST_F(ReportData, DisabledDataSetSurvivesLoadAndSave)
{
    const QByteArray first = shopTemplate();
    TvdxReport r;
    ASSERT_TRUE(reportDataLoadBytes(r, first));
    auto *spare = qobject_cast<TvdxUserDataSet *>(r.FindObject(QStringLiteral("Spare")));
    ASSERT_NE(spare, nullptr);
    EXPECT_FALSE(spare->Enabled());
    // The list must hold an item for the set even though it is switched off; an item lost here
    // would also be lost in the next save.
    EXPECT_EQ(r.DataSets()->Find(spare)->DataSetName(), QStringLiteral("Spare"));
    // Not offered to the application's lists while switched off, but kept.
    QList<QPair<QString, TvdxDataSet *>> active;
    r.GetActiveDataSetList(active);
    for (const auto &a : std::as_const(active))
        EXPECT_NE(a.second, spare);
    const QByteArray second = reportDataSaveBytes(r);
    // The bytes can be the same because shopTemplate has its own data page. Without one the loader
    // would add it, and the second save would differ.
    EXPECT_EQ(second, first);
}

TEST_F(ReportData, PasswordMessageFollowsTheApplicationsSilentMode)
{
    QByteArray bytes;
    {
        TvdxReport r;
        // With a password set, loading asks for it, and the answers come from the texts queued
        // below.
        r.ReportOptions()->SetPassword(QStringLiteral("pw"));
        r.ReportOptions()->SetAuthor(QStringLiteral("Ann"));
        // The template's own mode must not decide how the application hears of errors.
        r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        bytes = reportDataSaveBytes(r);
    }
    // Makes sure that the file asks for silence. Without that, the exception in the first block
    // would prove nothing about which mode wins.
    ASSERT_TRUE(bytes.contains("EngineOptions.NewSilentMode=\"simSilent\"")) << bytes.constData();

    HeadlessUiProvider ui;
    // Puts ui in place of the user for the rest of the test. One answer is queued before each
    // load, as each load asks once.
    TvdScopedUiProvider scope(&ui);
    {
        TvdxReport r;
        // The mode is set before the load and must hold although the file says simSilent: here the
        // wrong password throws and is also listed.
        r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simReThrow);
        ui.QueueText(QStringLiteral("wrong"));
        EXPECT_THROW(reportDataLoadBytes(r, bytes), Exception);
        EXPECT_TRUE(r.Errors().contains(QStringLiteral("Invalid password")));
    }
    {
        TvdxReport r;
        r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        ui.QueueText(QStringLiteral("wrong"));
        EXPECT_NO_THROW(reportDataLoadBytes(r, bytes));
        EXPECT_TRUE(r.Errors().contains(QStringLiteral("Invalid password")));
        EXPECT_TRUE(r.ReportOptions()->Author().isEmpty()) << "a refused template is cleared";
        // The same report tries again with the right password. Its error list must start empty, or
        // the refusal of the first attempt would still be there.
        ui.QueueText(QStringLiteral("pw"));
        reportDataLoadBytes(r, bytes);
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorMessage().toStdString();
        EXPECT_EQ(r.ReportOptions()->Author(), QStringLiteral("Ann"));
    }
}

TEST_F(ReportData, DamagedTemplatesLoadWithErrorLines)
{
    struct Case {
        const char *what;
        QByteArray xml;
        const char *errorPart; // within the error message; nullptr: no error line
        // Independent of errorPart: a template may be read to its end and still leave error lines.
        bool loaded;
    };
    const QByteArray head = "<?xml version=\"1.0\"?><TvdxReport><TvdxDataPage Name=\"Data\">";
    const QByteArray tail = "</TvdxDataPage></TvdxReport>";
    // An empty errorPart asks for some error line without fixing its text, since the wording is
    // left to the XML reader. The junk case passes its length of 14 because it begins with a zero
    // byte, where a plain C string would end.
    const Case cases[] = {
        {"unknown class", head + "<TvdxNoSuchSet Name=\"X\"/>" + tail, "Cannot find class TvdxNoSuchSet", true},
        {"duplicate data set", head + "<TvdxUserDataSet Name=\"U\"/><TvdxUserDataSet Name=\"U\"/>" + tail,
         "Duplicate name U", true},
        {"Boolean out of range", head + "<TvdxUserDataSet Name=\"U\" Enabled=\"7\"/>" + tail,
         "Invalid value 7 of property Enabled", true},
        {"enumeration out of range", head + "<TvdxUserDataSet Name=\"U\" RangeEnd=\"99\"/>" + tail,
         "Invalid value 99 of property RangeEnd", true},
        {"text for a number", head + "<TvdxUserDataSet Name=\"U\" RangeEndCount=\"ten\"/>" + tail,
         "'ten' is not a valid integer value", true},
        {"text for an option number", "<?xml version=\"1.0\"?><TvdxReport PrintOptions.Copies=\"two\"/>",
         "'two' is not a valid integer value", true},
        // A value name the type does not have is left unapplied without a line.
        {"unknown Boolean name", head + "<TvdxUserDataSet Name=\"U\" Enabled=\"maybe\"/>" + tail, nullptr, true},
        {"unknown enumeration name", head + "<TvdxUserDataSet Name=\"U\" RangeEnd=\"reSometimes\"/>" + tail, nullptr,
         true},
        {"cut short", head + "<TvdxUserDataSet Name=\"U\"", "", false},
        {"cut before the root closes", head + "<TvdxUserDataSet Name=\"U\" Enabled=\"False\"/>",
         "Invalid file format: the file is cut short (it ends before </TvdxReport>)", false},
        {"binary junk", QByteArray("\x00\x01\x02<TvdxReport", 14), "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TvdxReport r;
        // In silent mode the errors are gathered in the list, where the checks below can read
        // them, and are not thrown.
        r.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        EXPECT_EQ(reportDataLoadBytes(r, c.xml), c.loaded);
        if (!c.errorPart) {
            EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(r.Errors().isEmpty());
            EXPECT_TRUE(r.ErrorMessage().contains(QString::fromLatin1(c.errorPart))) << r.ErrorMessage().toStdString();
        }
        // The case cut before the root closes has a U with Enabled set to False, so this check
        // also demands that a template which failed to load leaves no such object behind.
        if (auto *u = qobject_cast<TvdxUserDataSet *>(r.FindObject(QStringLiteral("U")))) {
            // Bad values are not applied: the defaults stay.
            EXPECT_TRUE(u->Enabled());
            EXPECT_EQ(u->RangeEnd(), TvdxDataSet::reLast);
        }
        // Copies stays at its default of 1 in the case with "two" as well: text that is no number
        // is not applied as 0.
        EXPECT_EQ(r.PrintOptions()->Copies(), 1);
        // Holds for templates that did not load too, since a report is left with a data page to
        // work on.
        ASSERT_GT(r.PagesCount(), 0);
        EXPECT_TRUE(qobject_cast<TvdxDataPage *>(r.Pages(0)));
        // Whatever was read still saves and reads back.
        TvdxReport back;
        back.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        EXPECT_TRUE(reportDataLoadBytes(back, reportDataSaveBytes(r))) << back.ErrorMessage().toStdString();
        EXPECT_TRUE(back.Errors().isEmpty()) << back.ErrorMessage().toStdString();
    }
}

TEST_F(ReportData, ApplicationsDataSetMayGoBeforeTheReport)
{
    TvdxReport r;
    // Has no owner, as a data set of the application would, so the test deletes it itself while
    // the report still refers to it.
    auto *ds = new TvdxUserDataSet(nullptr);
    ds->SetName(QStringLiteral("App"));
    r.DataSets()->Add(ds);
    r.SetDataSet(ds);
    ASSERT_EQ(r.DataSet(), ds);
    delete ds;
    // Deleting the data set must clear both places that point to it, the main data set and the
    // list; a pointer left in either would be read by the save below.
    EXPECT_EQ(r.DataSet(), nullptr);
    EXPECT_EQ(r.DataSets()->Count(), 0);
    QList<QPair<QString, TvdxDataSet *>> list;
    r.GetDataSetList(list);
    EXPECT_TRUE(list.isEmpty());
    // The name stays as the template's main data set; saving reads no freed object.
    EXPECT_EQ(r.DataSetName(), QStringLiteral("App"));
    EXPECT_FALSE(reportDataSaveBytes(r).contains("<Datasets>"));
}

TEST_F(ReportData, OlderGenerationHookMayReadTheTemplate)
{
    const QByteArray bytes = shopTemplate();
    // The hook is shared by all reports in the process and captures local variables by reference,
    // so it has to be reset before this test ends.
    auto &hook = vdxVD2Events().OnLoad;
    int calls = 0;
    bool handled = true;
    hook = [&](TvdxReport *report, QIODevice &stream) {
        ++calls;
        if (handled) {
            // Uses up the stream as a real reader of another format would. Returning true then
            // tells the report that the work is done.
            stream.readAll();
            report->ReportOptions()->SetAuthor(QStringLiteral("old format"));
        }
        return handled;
    };
    TvdxReport r;
    EXPECT_TRUE(reportDataLoadBytes(r, bytes));
    EXPECT_EQ(r.ReportOptions()->Author(), QStringLiteral("old format"));
    // Customers is missing although the bytes describe it, which shows that the report's own
    // reader did not run after the hook.
    EXPECT_EQ(r.FindObject(QStringLiteral("Customers")), nullptr);
    EXPECT_TRUE(qobject_cast<TvdxDataPage *>(r.Pages(0))) << "a data page is still ensured";
    // Declined: the template is read as usual.
    handled = false;
    EXPECT_TRUE(reportDataLoadBytes(r, bytes));
    EXPECT_NE(r.FindObject(QStringLiteral("Customers")), nullptr);
    // The hook was asked at both loads, also at the one it declined.
    EXPECT_EQ(calls, 2);
    hook = nullptr;
}

TEST_F(ReportData, QueryOutlivesTheReportThatUsedIt)
{
    if (!haveSqlite())
        GTEST_SKIP() << "sqlite3 tool not installed";
    const QString dbFile = makeShop();
    ASSERT_FALSE(dbFile.isEmpty());
    TvdxSqlDataSet query;
    query.SetDatabaseFile(dbFile);
    query.SetSQL(QStringLiteral("SELECT * FROM customers"));
    int hostOpens = 0;
    // The handler belongs to the application. The report opens the query through its data set and
    // must leave this handler working during and after that.
    query.AfterOpen = [&](TvdxSqlDataSet *) { ++hostOpens; };
    {
        TvdxReport r;
        ASSERT_TRUE(reportDataLoadBytes(r, shopTemplate()));
        auto *ds = qobject_cast<TvdxDBDataset *>(r.GetDataset(QStringLiteral("Customers")));
        ASSERT_NE(ds, nullptr);
        ds->SetDataSet(&query);
        r.DataSets()->Initialize();
        ds->First();
        EXPECT_EQ(ds->GetValue(QStringLiteral("Customer")).toString(), QStringLiteral("Alpha"));
        EXPECT_EQ(hostOpens, 1);
        // No Finalize: the report simply goes.
    }
    // The data set tied to the query went with the report. Closing and opening again would reach
    // the freed object if the query still kept a link to it.
    query.Close();
    query.Open();
    EXPECT_EQ(hostOpens, 2);
    EXPECT_EQ(query.RecordCount(), 2);
}

TEST_F(ReportData, OfferedDataSetTakesThePlaceOfTheTemplatesOwn)
{
    // Declared before the report, so it is destroyed after it and stays valid while the report's
    // lists point to it.
    TvdxUserDataSet app;
    app.SetName(QStringLiteral("AppCustomers"));
    app.SetUserName(QStringLiteral("Customers"));
    TvdxReport r;
    // With the global list off, the sets in EnabledDataSets are the ones offered, so data sets
    // created elsewhere in the process cannot change the result.
    r.EngineOptions()->SetUseGlobalDataSetList(false);
    r.EnabledDataSets()->Add(&app);
    ASSERT_TRUE(reportDataLoadBytes(r, shopTemplate())) << r.ErrorMessage().toStdString();
    // "Customers" comes from the application; the spare set of the template stays.
    ASSERT_EQ(r.DataSets()->Count(), 2);
    // The match is made by the user name Customers, as the object itself is called AppCustomers.
    // The main data set and the look-up by name must lead to the same object.
    EXPECT_EQ(r.DataSets()->GetItem(0)->DataSet(), &app);
    EXPECT_EQ(r.DataSets()->GetItem(1)->DataSetName(), QStringLiteral("Spare"));
    EXPECT_EQ(r.DataSet(), &app);
    EXPECT_EQ(r.GetDataset(QStringLiteral("customers")), &app);
    QList<QPair<QString, TvdxDataSet *>> active;
    r.GetActiveDataSetList(active);
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active[0].second, &app);
}
