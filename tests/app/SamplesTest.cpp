/*
 * Checks the demo's sample data and report templates without opening its window. The database
 * tests open the sample file through TDemoData and walk its data sets with First, Next and Eof,
 * the way a report would. The template tests load files with vdLoadReportFile and look at the
 * report it returns or the Exception it throws. Each test builds its own objects and temporary
 * folder, so none depends on another having run.
 */
#include "DemoFakes.h"
#include "app/uDemoData.h"
#include "app/uLibraryServices.h"
#include "core/vdPersistent.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Row of a data set whose DetailID is id (the set is left there).
bool seek(TvdxDBDataset *ds, int id)
{
    ds->Initialize();
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->GetValue(QStringLiteral("DetailID")).toInt() == id)
            return true;
    // Without a match the set has run to Eof, so callers assert the result before they read a
    // field.
    return false;
}

} // namespace

TEST(DemoSamples, QueriesOverTheSampleDatabase)
{
    TDemoData data;
    // OpenLocal returns its error text, so an empty string means success; the ASSERT stops here
    // because all that follows needs the open database.
    ASSERT_TRUE(data.OpenLocal(sampleDatabase()).isEmpty());
    TvdxDBDataset *ds3 = data.DataSet(3);
    ASSERT_TRUE(seek(ds3, 7));
    // Compared as text on purpose: a number would lose the leading zeros.
    EXPECT_EQ(ds3->GetValue(QStringLiteral("Nr")).toString(), QStringLiteral("007"));
    EXPECT_EQ(ds3->GetValue(QStringLiteral("Seria")).toString(), QStringLiteral("CERT"));
    EXPECT_EQ(ds3->RecordCount(), 12);

    TvdxDBDataset *ds1 = data.DataSet(1);
    int rows = 0;
    ds1->Initialize();
    for (ds1->First(); !ds1->Eof(); ds1->Next(), ++rows) {
        const QString code = ds1->GetValue(QStringLiteral("CertificateCode")).toString();
        EXPECT_FALSE(code.contains(QLatin1Char('-'))) << code.toStdString();
        // Every certificate code is a valid EAN-13 number.
        ASSERT_EQ(code.size(), 13);
        // The first 12 digits are weighted 1, 3, 1, 3 and so on, and the 13th brings the total up
        // to a multiple of 10. For 123456789012 the sum is 92, so the check digit is 8. The outer
        // % 10 turns 10 into 0 when the sum already ends in 0.
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (code[i].unicode() - '0') * (i % 2 ? 3 : 1);
        EXPECT_EQ((10 - sum % 10) % 10, code[12].unicode() - '0') << code.toStdString();
    }
    EXPECT_EQ(rows, 12);

    // Query 2 is defined but not opened at start.
    data.Query(2)->Open();
    EXPECT_EQ(data.Query(2)->RecordCount(), 2);
    EXPECT_EQ(data.DataSet(1)->UserName(), QStringLiteral("vdxDBDataset1"));
    // Data set and query numbers do not run in parallel: data set 5 reads query 4.
    EXPECT_EQ(data.DataSet(5)->DataSet(), data.Query(4));
}

TEST(DemoSamples, MissingDatabaseIsNamed)
{
    TDemoData data;
    const QString problem = data.OpenLocal(QStringLiteral("/nonexistent/products.sqlite"));
    EXPECT_TRUE(problem.contains(QStringLiteral("products.sqlite"))) << problem.toStdString();
}

TEST(DemoSamples, SamplesLieBesideTheExecutable)
{
    // EXPECT rather than ASSERT, so one run names each missing file.
    for (const char *name : {"products.sqlite", "product-label.vd3", "serial-label.vd3", "FileCheck.py", "FileCheck2.py"})
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(VD_APP_BUILD_DIR "/") + QString::fromUtf8(name))) << name;
}

TEST(DemoSamples, BrokenOrMissingTemplateGivesItsMessage)
{
    vdtest::TempDir dir;
    try {
        vdLoadReportFile(dir.file(QStringLiteral("missing.vd3")), false);
        // Reached only if the load did not throw; FAIL also returns from the test, so the broken
        // file below is then not tried.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Report file not found: "))) << e.message().toStdString();
    }
    const QString broken = dir.file(QStringLiteral("broken.vd3"));
    // The XML stops inside the page's opening tag, so the file exists but cannot be parsed.
    ASSERT_TRUE(vdtest::writeFile(broken, "<TvdxReport><TvdxReportPage"));
    try {
        vdLoadReportFile(broken, false);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot load "))) << e.message().toStdString();
    }
}

TEST(DemoSamples, LabelTemplatesLoadWithTheirObjects)
{
    struct Case {
        const char *name;
        QStringList objects; // name:class
    };
    const Case cases[] = {
        {"product-label.vd3",
         {"MasterData1:TvdxMasterData", "Description:TvdxMemoView", "Ean13:TvdxBarCodeView",
          "Code128:TvdxBarCodeView", "QR:TvdxBarcode2DView"}},
        {"serial-label.vd3",
         {"MasterData1:TvdxMasterData", "Seria:TvdxMemoView", "Nr:TvdxMemoView", "Code128:TvdxBarCodeView",
          "QR:TvdxBarcode2DView"}},
    };
    for (const Case &c : cases) {
        const QString path = QStringLiteral(VD_SOURCE_DIR "/samples/") + QString::fromUtf8(c.name);
        try {
            const auto report = vdLoadReportFile(path, false);
            EXPECT_TRUE(report->Errors().isEmpty()) << c.name << ": " << report->Errors().join('\n').toStdString();
            for (const QString &o : c.objects) {
                const QStringList parts = o.split(u':');
                TvdComponent *found = report->FindObject(parts[0]);
                ASSERT_NE(found, nullptr) << c.name << " " << o.toStdString();
                // className gives the object's run-time class, so an object of a derived class
                // with its own Q_OBJECT would not pass.
                EXPECT_EQ(QString::fromUtf8(found->metaObject()->className()), parts[1]) << c.name;
            }
        } catch (const Exception &e) {
            // A template that throws is recorded as a failure and the loop goes on to the next
            // one.
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
    }
}

// The demo's loader reports a template's errors its own way, then leaves the
// template's engine options as the file says: saved again, it is the same file.
TEST(DemoSamples, ALoadedTemplateKeepsItsEngineOptions)
{
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("unattended.vd3"));
    {
        // The block destroys the source report before the file is loaded, so the options seen
        // later come from the file alone.
        TvdxReport source;
        (new TvdxDataPage(&source))->SetName(QStringLiteral("Data"));
        auto *page = new TvdxReportPage(&source);
        page->SetName(QStringLiteral("Page1"));
        TvdxEngineOptions *o = source.EngineOptions();
        o->SetNewSilentMode(TvdxEngineOptions::simSilent);
        o->SetMaxMemSize(64);
        o->SetTempDir(QStringLiteral("/var/tmp/labels"));
        o->SetUseFileCache(true);
        o->SetConvertNulls(false);
        o->SetDoublePass(true);
        o->SetPrintIfEmpty(false);
        o->SetIgnoreDevByZero(true);
        o->SetIgnoreExprError(true);
        source.SaveToFile(file);
    }
    const auto report = vdLoadReportFile(file, false);
    EXPECT_EQ(report->EngineOptions()->NewSilentMode(), TvdxEngineOptions::simSilent);
    const QString again = dir.file(QStringLiteral("again.vd3"));
    // Saved under a second name, so the first file stays as the reference for the comparison.
    report->SaveToFile(again);
    EXPECT_EQ(vdtest::readFile(again).toStdString(), vdtest::readFile(file).toStdString());
}
