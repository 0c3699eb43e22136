// Database data sets over real SQLite files (made by the sqlite3 tool, so the
// files come from an independent writer): navigation, aliases, typed fields,
// blobs, field errors, ranges, handler restore, and bad database files.
#include "common/TestSupport.h"
#include "core/vdStringStream.h"
#include "core/vdUtils.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

using vdtest::runSqlite;

// The declared types drive the typed tests: MEMO and NTEXT are memos, BLOB a plain blob, DECIMAL,
// BIGINT, TIMESTAMP and BOOLEAN typed values. Beta holds the nulls, Delta an empty text and an
// empty blob. Tests count on these eleven columns, this row order and these values, so a new
// column or row changes their numbers.
const QByteArray kCustomers =
    "CREATE TABLE customers (CustNo INTEGER, Name VARCHAR(30), Amount DECIMAL(10,2), Big BIGINT,"
    " Notes MEMO, Photo BLOB, Stamp TIMESTAMP, Active BOOLEAN, Hidden TEXT, Wide NVARCHAR(20), WNotes NTEXT);\n"
    "INSERT INTO customers VALUES (1, 'Alpha', 12.50, 9000000000, 'line one\nline two\n', X'00FF10', "
    "'2024-01-31 12:00:00', 1, 'h1', 'Żółw', 'wide memo');\n"
    "INSERT INTO customers VALUES (2, 'Beta', '0.125', NULL, NULL, NULL, NULL, 0, 'h2', NULL, NULL);\n"
    "INSERT INTO customers VALUES (3, 'Gamma', 7, 5, 'x', X'41', '1899-12-31 06:00:00', 1, 'h3', 'w', NULL);\n"
    "INSERT INTO customers VALUES (4, 'Delta', NULL, 1, '', X'', NULL, 0, 'h4', '', NULL);\n";

// Builds the chain that the tests read through: the SQLite file, the query over it, the report's
// data set over the query, and the list that initializes and finalizes that data set for the
// report. Nothing is opened here, so a test can still change the SQL, range or aliases first.
class DBSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so its resets
        // must cope with pointers that were never filled.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        dbFile = dir.file(QStringLiteral("shop.db"));
        // A fatal failure here also keeps the body from running, so no test meets a null ds.
        ASSERT_TRUE(runSqlite(dbFile, kCustomers));
        query = std::make_unique<TvdxSqlDataSet>();
        query->SetDatabaseFile(dbFile);
        // The order is fixed by CustNo, so the first row is 1 (Alpha) and the last is 4 (Delta)
        // whatever order the file stores them in.
        query->SetSQL(QStringLiteral("SELECT * FROM customers ORDER BY CustNo"));
        report = std::make_unique<TvdxReport>();
        // Made with the report as its owner and never deleted by the tests; ds must not be used
        // once the report is freed.
        ds = new TvdxDBDataset(report.get());
        ds->SetName(QStringLiteral("Customers"));
        ds->SetDataSet(query.get());
        sets = std::make_unique<TvdxReportDataSets>(report.get());
        sets->Add(ds);
    }
    void TearDown() override
    {
        // The order matters: the list refers to the report and its data set, and the data set
        // refers to the query, so each goes before what it points to.
        sets.reset();
        report.reset();
        query.reset();
    }
    // Walks the data set, not the query, so its range and aliases apply. It moves the cursor and
    // leaves it at the end; a caller that wants a row afterwards has to go back to it.
    QStringList rowsOf(const QString &field)
    {
        QStringList out;
        ds->First();
        while (!ds->Eof()) {
            out << ds->GetValue(field).toString();
            ds->Next();
        }
        return out;
    }

    vdtest::TempDir dir;
    QString dbFile;
    std::unique_ptr<TvdxSqlDataSet> query;
    std::unique_ptr<TvdxReport> report;
    std::unique_ptr<TvdxReportDataSets> sets;
    TvdxDBDataset *ds = nullptr;
};

} // namespace

TEST_F(DBSetTest, NavigatesEveryRowAndCountsThem)
{
    // Only the list is initialized; the count is then asked for before any First.
    sets->Initialize();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(rowsOf("Name"), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    // Four steps from row 0 give 4, one past the last row. The query itself still stands on its
    // last row, Delta, so one Prior lands on Gamma (CustNo 3), not on Delta.
    EXPECT_EQ(ds->RecNo(), 4);
    // Prior steps back through the same rows.
    ds->Prior();
    EXPECT_EQ(ds->GetValue("CustNo").toInt(), 3);
    EXPECT_TRUE(report->Errors().isEmpty()) << report->Errors().join('\n').toStdString();
    sets->Finalize();
}

TEST_F(DBSetTest, BackslashesInTheFileNameAreFolderSeparators)
{
    // The name is turned to forward slashes when it is set, so DatabaseFile gives back the
    // original path and the file still opens.
    query->SetDatabaseFile(QString(dbFile).replace('/', '\\'));
    EXPECT_EQ(query->DatabaseFile(), dbFile);
    sets->Initialize();
    EXPECT_EQ(ds->RecordCount(), 4);
}

TEST_F(DBSetTest, EmptyResultIsAtItsEndAtOnce)
{
    query->SetSQL("SELECT * FROM customers WHERE CustNo > 100");
    sets->Initialize();
    ds->First();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecordCount(), 0);
    // With no current row a known field reads as null. It is not an unknown field, so no error
    // line may appear in the report.
    EXPECT_TRUE(ds->GetValue("Name").isNull());
    QStringList list;
    ds->GetFieldList(list);
    // The columns come from the statement, not from a row, so all eleven are listed for an empty
    // result.
    EXPECT_EQ(list.size(), 11);
    EXPECT_TRUE(report->Errors().isEmpty()) << report->Errors().join('\n').toStdString();
}

TEST_F(DBSetTest, RangeCountStopsEarly)
{
    // The end count limits only the walk: the data set reports its end after two rows while the
    // query behind it still has four.
    ds->SetRangeEnd(TvdxDataSet::reCount);
    ds->SetRangeEndCount(2);
    sets->Initialize();
    EXPECT_EQ(rowsOf("CustNo"), QStringList({"1", "2"}));
    EXPECT_EQ(ds->RecordCount(), 4); // the query's own count
}

TEST_F(DBSetTest, CurrentRangePrintsOnlyTheRecordCurrentAtOpen)
{
    // The query has to be open and placed before the data set starts, since the range is taken
    // from the row it stands on then. Both ends set to the current record leave exactly one row.
    query->Open();
    query->Next(); // Beta is current
    ds->SetRangeBegin(TvdxDataSet::rbCurrent);
    ds->SetRangeEnd(TvdxDataSet::reCurrent);
    sets->Initialize();
    EXPECT_EQ(rowsOf("Name"), QStringList({"Beta"}));
    sets->Finalize();
    // Finalize leaves the query open and still on Beta, because closing the data source was not
    // asked for.
    EXPECT_EQ(query->FindField("Name")->AsString(), "Beta");
}

TEST_F(DBSetTest, FieldListAliasesAndHiddenFields)
{
    sets->Initialize();
    QStringList list;
    ds->GetFieldList(list);
    EXPECT_EQ(list.size(), 11);
    EXPECT_EQ(list.first(), "CustNo");

    // Each entry is column=alias, and a leading minus hides the column. Once a list is set,
    // columns it does not name disappear too, so eleven fields become two.
    ds->SetFieldAliases({"CustNo=Customer No", "Name=Customer", "-Hidden=Unseen"});
    ds->GetFieldList(list);
    EXPECT_EQ(list, QStringList({"Customer No", "Customer"}));
    EXPECT_EQ(ds->FieldsCount(), 2);
    // Both directions of the lookup ignore case, and a name that is in no entry comes back
    // unchanged.
    EXPECT_EQ(ds->ConvertAlias("customer no"), "CustNo");
    EXPECT_EQ(ds->GetAlias("custno"), "Customer No");
    EXPECT_EQ(ds->ConvertAlias("Other"), "Other");
    EXPECT_TRUE(ds->HasField("CUSTOMER"));
    EXPECT_FALSE(ds->HasField("Unseen"));
    EXPECT_EQ(rowsOf("Customer"), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    EXPECT_EQ(ds->GetFieldType("Customer No"), TvdxDataSet::fftNumeric);
    EXPECT_EQ(ds->GetFieldType("Customer"), TvdxDataSet::fftString);
    // The width is the length declared in VARCHAR(30), reached here through the alias.
    EXPECT_EQ(ds->GetDisplayWidth("Customer"), 30);
}

TEST_F(DBSetTest, TypedValues)
{
    sets->Initialize();
    ds->First();
    struct Case {
        const char *field;
        quint16 varType;
        QString text;
    };
    // An empty text means that the text is not compared; only Stamp uses it, and its value is
    // checked as a number below. Active is stored as 1 but must come out as a boolean, hence
    // "True".
    const Case cases[] = {
        {"CustNo", varInteger, "1"},     {"Amount", varDouble, "12.5"}, {"Big", varInt64, "9000000000"},
        {"Name", varString, "Alpha"},    {"Stamp", varDate, ""},         {"Active", varBoolean, "True"},
        {"Notes", varString, "line one\nline two\n"},
    };
    for (const Case &c : cases) {
        const Variant v = ds->GetValue(c.field);
        EXPECT_EQ(v.varType(), c.varType) << c.field;
        if (!c.text.isEmpty()) {
            EXPECT_EQ(v.toString(), c.text) << c.field;
        }
    }
    // Dates are day numbers counted from 1899-12-30: 45322 whole days, and half a day for noon.
    EXPECT_DOUBLE_EQ(ds->GetValue("Stamp").toDouble(), 45322.5); // 2024-01-31 noon
    EXPECT_EQ(ds->GetFieldType("Stamp"), TvdxDataSet::fftDateTime);
    EXPECT_EQ(ds->GetFieldType("Active"), TvdxDataSet::fftBoolean);
    EXPECT_EQ(ds->GetFieldType("Notes"), TvdxDataSet::fftString);
    EXPECT_EQ(ds->GetDisplayWidth("Stamp"), 20);
    // BIGINT and TIMESTAMP declare no length, so these widths follow from the field type alone.
    EXPECT_EQ(ds->GetDisplayWidth("Big"), 15);
    EXPECT_EQ(ds->GetValue("Wide").toString(), QStringLiteral("Żółw"));

    ds->Next(); // Beta: nulls
    EXPECT_TRUE(ds->GetValue("Big").isNull());
    EXPECT_TRUE(ds->GetValue("Stamp").isNull());
    EXPECT_DOUBLE_EQ(ds->GetValue("Amount").toDouble(), 0.125);
}

TEST_F(DBSetTest, BCDAsCurrencyOrFloat)
{
    sets->Initialize();
    ds->First();
    Variant v = ds->GetValue("Amount");
    EXPECT_EQ(v.varType(), varDouble);
    EXPECT_DOUBLE_EQ(v.toDouble(), 12.5);
    // The switch works on the next read of the same row, with no reopening of the query.
    ds->SetBCDToCurrency(true);
    v = ds->GetValue("Amount");
    EXPECT_EQ(v.varType(), varCurrency);
    // A currency is an integer scaled by 10000, so 12.5 is held as 125000 and the 0.125 of the
    // next row as 1250.
    EXPECT_EQ(v.rawInt(), 125000);
    ds->Next(); // stored as text 0.125: exact to four places
    EXPECT_EQ(ds->GetValue("Amount").rawInt(), 1250);
    ds->Next();
    ds->Next(); // Delta: null
    // A null must stay null and not turn into a currency of zero.
    EXPECT_TRUE(ds->GetValue("Amount").isNull());
}

TEST_F(DBSetTest, BlobFieldsToStreamsAndLines)
{
    sets->Initialize();
    ds->First();
    EXPECT_TRUE(ds->IsBlobField("Photo"));
    EXPECT_TRUE(ds->IsBlobField("Notes"));
    EXPECT_TRUE(ds->IsMemoBlobField("Notes"));
    EXPECT_FALSE(ds->IsMemoBlobField("Photo"));
    EXPECT_TRUE(ds->IsWideMemoBlobField("WNotes"));
    EXPECT_FALSE(ds->IsBlobField("Name"));

    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ds->AssignBlobTo("Photo", &buf);
    // The stream is rewound after writing, so the caller can read it from the start at once.
    EXPECT_EQ(buf.pos(), 0);
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string before its first byte.
    EXPECT_EQ(buf.data(), QByteArray("\x00\xFF\x10", 3));

    QStringList lines;
    ds->AssignBlobToLines("Notes", lines);
    // Notes ends with a line break, and that break must not add an empty third line.
    EXPECT_EQ(lines, QStringList({"line one", "line two"}));
    // The letter case tells the two states apart: capitals for a blob with data, small letters
    // (Beta, below) for a null one.
    EXPECT_EQ(ds->GetDisplayText("Photo"), "(BLOB)");
    ds->Next();
    EXPECT_EQ(ds->GetDisplayText("Photo"), "(blob)");
    // A non-blob field leaves the target alone.
    QBuffer other;
    other.open(QIODevice::ReadWrite);
    ds->AssignBlobTo("Name", &other);
    EXPECT_TRUE(other.data().isEmpty());
}

TEST_F(DBSetTest, WideMemosReachStringStreamsAndWideStringLists)
{
    sets->Initialize();
    ds->First();
    struct Kind {
        const char *field;
        bool memo, wideMemo;
    };
    // The two memo checks exclude each other: MEMO answers only the first, NTEXT only the second.
    // Photo is a blob but no memo, and Name is not a blob at all.
    for (const Kind &k : {Kind{"Notes", true, false}, Kind{"WNotes", false, true}, Kind{"Photo", false, false},
                          Kind{"Name", false, false}}) {
        EXPECT_EQ(ds->IsMemoBlobField(k.field), k.memo) << k.field;
        EXPECT_EQ(ds->IsWideMemoBlobField(k.field), k.wideMemo) << k.field;
    }

    // Into a string stream a wide memo goes as text; into other streams as its UTF-16 bytes.
    TvdStringStream text;
    ds->AssignBlobTo("WNotes", &text);
    EXPECT_EQ(text.pos(), 0);
    EXPECT_EQ(text.DataString(), QStringLiteral("wide memo"));
    QBuffer raw;
    raw.open(QIODevice::ReadWrite);
    ds->AssignBlobTo("WNotes", &raw);
    const QString wide = QStringLiteral("wide memo");
    // The expected bytes are the string's own code units in the machine's byte order, without a
    // byte order mark: 9 characters give 18 bytes.
    EXPECT_EQ(raw.data(), QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2));
    // Other blobs keep their bytes in a string stream too.
    TvdStringStream photo;
    ds->AssignBlobTo("Photo", &photo);
    EXPECT_EQ(photo.data(), QByteArray("\x00\xFF\x10", 3));

    TvdWideStrings list;
    ds->AssignBlobTo("WNotes", list);
    EXPECT_EQ(list.Strings(), QStringList{QStringLiteral("wide memo")});
    // The list is replaced, not added to: the line from WNotes is gone after this call.
    ds->AssignBlobTo("Notes", list);
    EXPECT_EQ(list.Strings(), QStringList({"line one", "line two"}));
    // Not a blob: the list stays as it was.
    ds->AssignBlobTo("Name", list);
    EXPECT_EQ(list.Strings(), QStringList({"line one", "line two"}));
}

TEST_F(DBSetTest, UnknownFieldsGiveErrorLinesNotExceptions)
{
    // Two ways to miss a field: a name that is neither an alias nor a column ("Nope"), and an
    // alias whose column the query does not return ("Vanished" for "Gone").
    ds->SetFieldAliases({"CustNo=Customer No", "Gone=Vanished"});
    sets->Initialize();
    ds->First();
    EXPECT_TRUE(ds->GetValue("Nope").isNull());
    // The display text of a missing field is the message itself, so it would be seen in the
    // printed report.
    EXPECT_EQ(ds->GetDisplayText("Nope"), "Field not found: Customers.\"Nope\"");
    // Listed alias whose column is missing: the error names the column.
    report->SetCurObject("Memo1");
    EXPECT_TRUE(ds->GetValue("Vanished").isNull());
    const QStringList errors = report->Errors();
    // No object was current when this was recorded, so the part before the colon is empty. The
    // later error carries the name set by SetCurObject.
    EXPECT_TRUE(errors.contains(": Field not found: Customers.\"Nope\"")) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.contains("Memo1: Field not found: Customers.\"Gone\"")) << errors.join('\n').toStdString();
    // "Nope" was asked for twice, by value and by display text, and still makes one line.
    EXPECT_EQ(errors.size(), 2); // sorted, no duplicate lines
}

TEST_F(DBSetTest, FieldErrorWithoutReportDoesNotCrash)
{
    // This data set has no report and is in no list, so a field error has nowhere to be recorded
    // and must simply give null.
    TvdxDBDataset loose;
    loose.SetName("Loose");
    loose.SetDataSet(query.get());
    loose.Initialize();
    loose.First();
    EXPECT_TRUE(loose.GetValue("Nope").isNull());
    loose.Finalize();
}

TEST_F(DBSetTest, FieldErrorAfterTheReportWasFreedDoesNotCrash)
{
    TvdxDBDataset loose;
    loose.SetName("Loose");
    loose.SetDataSet(query.get());
    {
        // The list is declared after the report, so it is destroyed first; both are gone at the
        // end of the block while the data set and its query live on.
        TvdxReport shortLived;
        TvdxReportDataSets list(&shortLived);
        list.Add(&loose);
        list.Initialize();
        // Being initialized through the list is what ties the data set to the report.
        EXPECT_EQ(loose.ReportRef(), &shortLived);
    }
    // The link must be cleared when the report goes, or the field error below would be written to
    // a freed object.
    EXPECT_EQ(loose.ReportRef(), nullptr);
    loose.First();
    EXPECT_TRUE(loose.GetValue("Nope").isNull());
    EXPECT_EQ(loose.GetDisplayText("Nope"), "Field not found: Loose.\"Nope\"");
    // The list is gone without having finalized its data set, so that is done here directly, while
    // the query still exists.
    loose.Finalize();
}

TEST_F(DBSetTest, QueryReopenedWithOtherColumnsBehindTheDataSet)
{
    ds->First(); // no Initialize: the wrapper's handlers are not installed
    EXPECT_EQ(ds->GetValue("Name").toString(), "Alpha");
    query->Close();
    query->SetSQL("SELECT Name AS Other, Amount FROM customers ORDER BY CustNo DESC");
    query->Open();
    // The new order puts Delta first, and the field must be found among the new columns although
    // the data set was not told of the reopening.
    EXPECT_EQ(ds->GetValue("Other").toString(), "Delta");
    EXPECT_TRUE(ds->GetValue("Name").isNull());
    // A name asked for before, in any case, now at another column.
    query->Close();
    query->SetSQL("SELECT Amount, CustNo AS Other, Name FROM customers ORDER BY CustNo");
    query->Open();
    // Name was the second column, then absent, and is now the third. Neither its old place nor the
    // earlier miss may be remembered. "Other" likewise moved from the first column to the second.
    EXPECT_EQ(ds->GetValue("Name").toString(), "Alpha");
    EXPECT_EQ(ds->GetValue("NAME").toString(), "Alpha");
    EXPECT_EQ(ds->GetValue("other").toInt(), 1);
    EXPECT_EQ(ds->GetDisplayText("Other"), "1");
    EXPECT_TRUE(report->Errors().isEmpty()); // no report set: nothing recorded, nothing broken
}

TEST_F(DBSetTest, DisplayTextOfAClosedQueryIsTheFieldReference)
{
    // Without the installed handlers the wrapper does not see the query close.
    ds->First();
    query->Close();
    // With no value to show, the text is the reference a report would use for the field, and no
    // exception is thrown.
    EXPECT_EQ(ds->GetDisplayText("Name"), "Customers.\"Name\"");
}

TEST_F(DBSetTest, FinalizePutsTheHostsHandlersBack)
{
    // The handlers hold these locals by reference while the query outlives the test body, so the
    // query has to be closed for good before the body ends.
    int opened = 0, closed = 0;
    query->AfterOpen = [&](TvdxSqlDataSet *) { ++opened; };
    query->BeforeClose = [&](TvdxSqlDataSet *) { ++closed; };
    // Makes Finalize close the query, which is the one close counted below.
    ds->SetCloseDataSource(true);
    sets->Initialize();
    ds->First();
    EXPECT_EQ(opened, 1); // the host's handler still runs, once
    sets->Finalize();
    EXPECT_FALSE(query->Active());
    // The host's BeforeClose must run for the close that Finalize makes, and only once.
    EXPECT_EQ(closed, 1);
    query->Open();
    EXPECT_EQ(opened, 2);
    // The wrapper's own handler is gone: reopening does not touch its field map.
    query->Close();
    EXPECT_EQ(closed, 2);
}

TEST_F(DBSetTest, InitializeWithoutQueryNamesTheComponent)
{
    // Handed to the report like ds, so it is not deleted here.
    auto *bare = new TvdxDBDataset(report.get());
    bare->SetName("Orphan");
    try {
        // A missing query is found already at Initialize, unlike a missing file, which shows only
        // when the first row is asked for.
        bare->Initialize();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "DataSet Orphan is not connected to data");
    }
}

TEST_F(DBSetTest, DataSourceLinksTheQuery)
{
    TvdxSqlDataSource src;
    src.SetDataSet(query.get());
    // The data set keeps one link at a time: setting the source clears the direct query and the
    // other way round. GetDataSet gives the query through whichever link is set.
    ds->SetDataSource(&src);
    EXPECT_EQ(ds->DataSet(), nullptr);
    EXPECT_EQ(ds->GetDataSet(), query.get());
    ds->SetDataSet(query.get());
    EXPECT_EQ(ds->DataSource(), nullptr);
    // A query that goes away is forgotten.
    query.reset();
    // The link is cleared when the query is destroyed, so no dangling pointer is left. TearDown
    // then resets an already empty pointer, which does nothing.
    EXPECT_EQ(ds->GetDataSet(), nullptr);
}

// ---------------------------------------------------------------------------
class BadDatabase : public ::testing::Test {
protected:
    // Opens the file with a query on table t and returns the error text, or an empty string if the
    // open worked. Each call uses a fresh data set, so a test may call it again to print the
    // message.
    QString openError(const QString &file)
    {
        TvdxSqlDataSet q;
        q.SetDatabaseFile(file);
        q.SetSQL(QStringLiteral("SELECT * FROM t"));
        try {
            q.Open();
        } catch (const EvdxDatabaseError &e) {
            return e.message();
        }
        return QString();
    }
    vdtest::TempDir dir;
};

TEST_F(BadDatabase, MissingFileIsNamedAndNotCreated)
{
    const QString f = dir.file("none.db");
    EXPECT_TRUE(openError(f).startsWith("Database file not found: ")) << openError(f).toStdString();
    // SQLite by default creates a file that is not there, so opening a mistyped name must not
    // leave an empty database behind.
    EXPECT_FALSE(QFile::exists(f));
}

TEST_F(BadDatabase, ForeignFilesAreNotSQLite)
{
    // The cases are plain text, the mere beginning of SQLite's header text in a file shorter than
    // that header, and another binary format.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"text.db", "hello, this is no database at all"},
                 {"short.db", "SQLite"},
                 {"zip.db", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0')}};
    for (const auto &c : cases) {
        const QString f = dir.file(c.name);
        ASSERT_TRUE(vdtest::writeFile(f, c.bytes));
        EXPECT_TRUE(openError(f).startsWith("Not an SQLite database: ")) << c.name << openError(f).toStdString();
        EXPECT_EQ(vdtest::readFile(f), c.bytes) << "file changed";
    }
    // A folder exists, so it is not reported as missing, but it is no database either.
    EXPECT_TRUE(openError(dir.path()).startsWith("Not an SQLite database: "));
}

TEST_F(BadDatabase, BadQueryIsReportedWithTheDatabaseText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    const QString f = dir.file("ok.db");
    // The file is sound but has no table t, so the failure comes from preparing the query and
    // carries SQLite's own words.
    ASSERT_TRUE(runSqlite(f, "CREATE TABLE other (a INTEGER);\n"));
    const QString msg = openError(f);
    EXPECT_TRUE(msg.contains("no such table")) << msg.toStdString();
}

TEST_F(BadDatabase, ReportDataSetPassesTheMessageOn)
{
    TvdxSqlDataSet q;
    q.SetDatabaseFile(dir.file("missing.db"));
    q.SetSQL("SELECT 1");
    TvdxDBDataset d;
    d.SetName("Lost");
    d.SetDataSet(&q);
    // Does not touch the file, so it passes even though the file is missing.
    d.Initialize();
    EXPECT_THROW(d.First(), EvdxDatabaseError);
    // Not marked open after the failure: the next request fails the same way.
    EXPECT_THROW(d.First(), EvdxDatabaseError);
    QStringList list;
    d.GetFieldList(list); // listing fields ignores the failure
    EXPECT_TRUE(list.isEmpty());
    // With no fields to ask, width and type fall back to fixed answers, 10 and numeric, instead of
    // throwing.
    EXPECT_EQ(d.GetDisplayWidth("x"), 10);
    EXPECT_EQ(d.GetFieldType("x"), TvdxDataSet::fftNumeric);
}

// A long result is read as the cursor goes and only a window of it is held:
// every row still arrives in order, the count is the whole result's, and
// going back (to the first row, a bookmark, one row) runs the query again.
TEST(DBSetWindow, LongResultsWalkAndGoBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    vdtest::TempDir dir;
    const QString db = dir.file(QStringLiteral("long.db"));
    ASSERT_TRUE(vdtest::runSqlite(db, "CREATE TABLE t (n INTEGER, s TEXT);\n"
                                      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5000) "
                                      "INSERT INTO t SELECT i, 'row ' || i FROM c;\n"));
    TvdxSqlDataSet q;
    q.SetDatabaseFile(db);
    q.SetSQL(QStringLiteral("SELECT n, s FROM t ORDER BY n;"));
    q.Open();
    // The full count is known while the cursor is still on the first row.
    EXPECT_EQ(q.RecordCount(), 5000);
    QByteArray mark;
    int expected = 1;
    for (; !q.Eof(); q.Next(), ++expected) {
        ASSERT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), expected);
        // Taken at n = 10, which is row number 9 counted from 0; by the end of the walk that row
        // is thousands of rows behind.
        if (expected == 10)
            mark = q.GetBookmark();
    }
    // The loop's last Next moves past row 5000 and the counter goes with it, so 5001 means that no
    // row was lost or read twice.
    EXPECT_EQ(expected, 5001);
    EXPECT_EQ(q.FieldByName(QStringLiteral("s"))->RawValue().toString(), QStringLiteral("row 5000"));
    // At the end the cursor stays on the last row, numbered from 0, and its fields remain
    // readable. That is why Prior gives 4999 and not 5000.
    EXPECT_EQ(q.RecNo(), 4999);
    EXPECT_EQ(q.RecordCount(), 5000);
    // Back one row, within what is held.
    q.Prior();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), 4999);
    // Back to a bookmark long left behind.
    ASSERT_TRUE(q.GotoBookmark(mark));
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), 10);
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("s"))->RawValue().toString(), QStringLiteral("row 11"));
    // A bookmark is the row number as text, from "0" to "4999" here. One past the end and a
    // negative one are refused, and the cursor stays where it was, on n = 11.
    EXPECT_FALSE(q.GotoBookmark("5000"));
    EXPECT_FALSE(q.GotoBookmark("-1"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), 11);
    q.First();
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), 1);
    // Refresh keeps the row number.
    ASSERT_TRUE(q.GotoBookmark("2999"));
    q.Refresh();
    // Bookmark "2999" is the row with n = 3000, and running the query again must return to it
    // rather than to the first row.
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->RawValue().toInt(), 3000);
    q.Close();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());
}

// ---------------------------------------------------------------------------
// A file of our own is read through SQLite's handle, texts from their stored
// bytes; a host's connection goes through the Qt Sql driver. Both roads must
// give the same field types, values (kinds, nulls, every code unit of odd
// UTF-8 too) and errors, in files of either text encoding.
namespace {

// What one road gave, as plain text, so that two roads are compared by three strings and a
// difference shows in the test's output.
struct DataSetReadOutcome {
    std::string defs;
    std::string rows; // a line per row
    std::string error;
};

// Opens and reads the query to its end. On an error the columns and rows gathered before it are
// kept, so both roads must also fail at the same point.
DataSetReadOutcome readThroughDataSet(TvdxSqlDataSet &q, const QString &name)
{
    DataSetReadOutcome o;
    try {
        q.Open();
        for (const TvdxSqlFieldDef &d : q.FieldDefs())
            o.defs += QStringLiteral("%1:%2:%3 ").arg(d.Name).arg(int(d.DataType)).arg(d.Size).toStdString();
        for (; !q.Eof(); q.Next()) {
            QStringList row;
            for (TvdxSqlField *f : q.Fields()) {
                const QVariant &v = f->RawValue();
                // Values are shown as hex, texts by their UTF-16 code units, so that zeros inside,
                // lone surrogates and byte order marks count in the comparison instead of
                // vanishing in print.
                const QByteArray bytes =
                    v.typeId() == QMetaType::QByteArray
                        ? v.toByteArray()
                        : QByteArray(reinterpret_cast<const char *>(v.toString().utf16()), v.toString().size() * 2);
                QString shown;
                // A field that cannot be shown must not end the walk: its message takes the place
                // of the text, and both roads have to give the same one.
                try {
                    shown = f->DisplayText();
                } catch (const Exception &e) {
                    shown = QStringLiteral("error ") + e.message();
                }
                // All four arguments go in with one call, so a percent sign in a shown text is not
                // taken for a placeholder. The type name and the null mark tell apart values whose
                // bytes are equal, such as a null and an empty text.
                row << QStringLiteral("%1 %2 %3 [%4]")
                           .arg(QString::fromLatin1(v.metaType().name()), v.isNull() ? "null" : "-",
                                QString::fromLatin1(bytes.toHex()), shown);
            }
            o.rows += row.join(QStringLiteral(" | ")).toStdString() + "\n";
        }
    } catch (const EvdxDatabaseError &e) {
        // The message names the file on one road and the connection on the other; both become "DB"
        // so that the rest can be compared.
        o.error = QString(e.message()).replace(name, QStringLiteral("DB")).toStdString();
    }
    q.Close();
    return o;
}

} // namespace

TEST(DBSetSqliteRoad, GivesWhatTheQtDriverGives)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    const QByteArray rows =
        "CREATE TABLE t (a INTEGER, b TEXT, c BLOB, d REAL, e, f BOOLEAN, g NUMERIC(10,2), h VARCHAR(5));\n"
        "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n"
        "INSERT INTO t VALUES (1, 'plain', X'00FF', 1.5, 'y', 1, 2.5, 'ab');\n"
        "INSERT INTO t VALUES (9223372036854775807, '', X'', 0.1, 7, 0, '7', 'Żółw');\n"
        // a byte order mark; a byte that is no UTF-8
        "INSERT INTO t VALUES (-3, CAST(X'EFBBBF41' AS TEXT), NULL, -0.0, 2.5, 't', 'x', CAST(X'41FF42' AS TEXT));\n"
        // U+FFFE and U+FFFF; an overlong form
        "INSERT INTO t VALUES (4, CAST(X'EFBFBE41EFBFBF' AS TEXT), X'41', 1e300, X'42', NULL, NULL, "
        "CAST(X'C080' AS TEXT));\n"
        // four bytes; a surrogate; a zero inside
        "INSERT INTO t VALUES (5, CAST(X'F09F988041' AS TEXT), NULL, NULL, CAST(X'EDA080' AS TEXT), NULL, NULL, "
        "CAST(X'610062' AS TEXT));\n"
        // a lone continuation byte; a cut sequence
        "INSERT INTO t VALUES (6, 'a \"quoted\" & <tagged> text', NULL, NULL, CAST(X'80' AS TEXT), NULL, NULL, "
        "CAST(X'E282' AS TEXT));\n"
        // dates as texts, as day numbers and as nothing a date reads
        "CREATE TABLE d (a DATE, b DATETIME, c TIMESTAMP, e TIME);\n"
        "INSERT INTO d VALUES ('2024-02-29', '2024-02-29 13:45:10', '2024-02-29T13:45:10.123', '07:05:00');\n"
        "INSERT INTO d VALUES (45351, 45351.5, 0, 0.25);\n"
        "INSERT INTO d VALUES (NULL, 'no date', X'00', '');\n";
    const char *queries[] = {
        "SELECT * FROM t ORDER BY rowid",
        "SELECT a + 1, \"b\" AS \"q\"\"x\", 1.0, NULL, x'41', upper(b), e || '' FROM t ORDER BY rowid",
        "SELECT e FROM t WHERE rowid > 1 ORDER BY rowid", // no declared type: the first value's kind
        "SELECT * FROM t WHERE 0",
        "SELECT * FROM d ORDER BY rowid",
        "SELECT a FROM t ORDER BY rowid;  ",
        "PRAGMA table_info(t)",
        "SELECT nosuch FROM t",
        "SELECT 1; SELECT 2",
        "SELECT a FROM t WHERE a = ?",
        "-- nothing to run",
        "SELECT abs(-9223372036854775808)",
        // fails on the third row
        "SELECT CASE WHEN rowid = 3 THEN abs(-9223372036854775808) ELSE rowid END AS n FROM t ORDER BY rowid",
    };
    vdtest::TempDir dir;
    for (const char *encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        const QString file = dir.file(QStringLiteral("t-%1.db").arg(QLatin1String(encoding)));
        // The encoding has to be set before the first table is made, since SQLite fixes it when
        // the database is created.
        ASSERT_TRUE(runSqlite(file, "PRAGMA encoding = '" + QByteArray(encoding) + "';\n" + rows));
        const QString conn = QStringLiteral("dbset-driver-road");
        {
            // The block ends the life of this handle before removeDatabase is called, as Qt
            // requires. The name must be free again because the next encoding adds a connection
            // under it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            for (const char *sql : queries) {
                SCOPED_TRACE(sql);
                TvdxSqlDataSet own, host;
                own.SetDatabaseFile(file);
                own.SetSQL(QString::fromUtf8(sql));
                host.SetConnectionName(conn);
                host.SetSQL(QString::fromUtf8(sql));
                // The name passed is the form in which the error message shows it: the path with
                // the platform's separators here, the connection name below.
                const DataSetReadOutcome a = readThroughDataSet(own, QDir::toNativeSeparators(file));
                const DataSetReadOutcome b = readThroughDataSet(host, conn);
                EXPECT_EQ(a.error, b.error);
                EXPECT_EQ(a.defs, b.defs);
                EXPECT_EQ(a.rows, b.rows);
            }
        }
        QSqlDatabase::removeDatabase(conn);
    }
}

// A huge text is read as one copy: SQLite holds its stored bytes only (no
// UTF-16 copy of its own beside ours) and lets them go at the end.
TEST(DBSetSqliteRoad, AHugeTextIsHeldOnceWhileItIsRead)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "sqlite3 tool not installed";
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("huge.db"));
    // Must match the length in the SQL below. The text is plain ASCII in a UTF-8 file, so it takes
    // 4 MB stored and would take 8 MB as UTF-16.
    constexpr int kChars = 4000000;
    ASSERT_TRUE(runSqlite(file, "CREATE TABLE t (s TEXT, n INTEGER);\n"
                                "INSERT INTO t VALUES (printf('%.*c', 4000000, 'x'), 1);\n"
                                "INSERT INTO t VALUES ('short', 2);\n"));
    TvdxSqlDataSet q;
    q.SetDatabaseFile(file);
    q.SetSQL(QStringLiteral("SELECT s, n FROM t ORDER BY rowid"));
    const qint64 before = sqlite3_memory_used();
    // Brings the high-water mark down to the present use, so that peaks of earlier tests in the
    // same process do not count.
    sqlite3_memory_highwater(1);
    q.Open();
    // This copy is Qt's memory, which SQLite's counters do not see.
    const QString text = q.FieldByName(QStringLiteral("s"))->RawValue().toString();
    ASSERT_EQ(text.size(), kChars);
    EXPECT_EQ(text.count(QLatin1Char('x')), kChars);
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("s"))->RawValue().toString(), QStringLiteral("short"));
    // Stepping past the last row is what ends the statement; only then can the memory left over be
    // judged.
    q.Next();
    EXPECT_TRUE(q.Eof());
    // The stored bytes (and some pages of cache), never a UTF-16 copy of 8 MB.
    const qint64 peak = sqlite3_memory_highwater(0) - before;
    // The limit of 8,000,000 bytes leaves room for the 4,000,000 stored ones and the cache, but
    // not for a UTF-16 copy as well.
    EXPECT_LT(peak, 2 * kChars) << peak;
    // The statement is done: the text's buffer is gone, the page cache
    // (2 MB at most) stays.
    const qint64 after = sqlite3_memory_used() - before;
    // At most 4,000,000 bytes: the cache fits below that, while a text buffer still held would
    // reach it alone.
    EXPECT_LT(after, kChars) << after;
}
