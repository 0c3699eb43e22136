// vd-design: opens a template in the designer window; --grab renders it
// offscreen and exits; a file it cannot read exits 1.
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "common/TestSupport.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <set>
#include <gtest/gtest.h>

#ifdef VD_DESIGN_TOOL
namespace {

int runDesignTool(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VD_DESIGN_TOOL), args);
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return -1;
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(DesignerTool, GrabsTheWindowOverATemplate)
{
    vdtest::TempDir dir;
    const QString png = dir.file(QStringLiteral("design.png"));
    ASSERT_EQ(runDesignTool({vdtest::dataPath(QStringLiteral("report/sample.vd3")), QStringLiteral("--grab"), png}), 0);
    const QImage img(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(1024, 768));
}

// --code opens on the code page: the script editor's gutter, with its sky
// blue line dots, is in the picture, and not in the design page's; under
// the editor, inside the window, the watch and breakpoint windows with
// their caption bars.
TEST(DesignerTool, CodeOpensOnTheCodePage)
{
    vdtest::TempDir dir;
    auto lineDots = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == QColor(166, 202, 240);
        return n;
    };
    const QString design = dir.file(QStringLiteral("design.png"));
    const QString code = dir.file(QStringLiteral("code.png"));
    const QString sample = vdtest::dataPath(QStringLiteral("report/sample.vd3"));
    ASSERT_EQ(runDesignTool({sample, QStringLiteral("--grab"), design}), 0);
    ASSERT_EQ(runDesignTool({sample, QStringLiteral("--code"), QStringLiteral("--grab"), code}), 0);
    const QImage designImg(design), codeImg(code);
    ASSERT_FALSE(codeImg.isNull());
    EXPECT_EQ(codeImg.size(), QSize(1024, 768));
    EXPECT_GT(lineDots(codeImg), 20);
    EXPECT_EQ(lineDots(designImg), 0);
    // In the lower middle of the window: the caption bars of the two docked
    // debugger windows, and the windows themselves, whose white lists fill
    // the site (a window left floating leaves the site's grey there).
    auto count = [](const QImage &img, const QColor &colour) {
        int n = 0;
        for (int y = img.height() * 3 / 4; y < img.height() - 30; ++y)
            for (int x = img.width() / 3; x < img.width() * 2 / 3; ++x)
                n += img.pixelColor(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(codeImg, QColor(206, 220, 236)), 1000);
    EXPECT_EQ(count(designImg, QColor(206, 220, 236)), 0);
    EXPECT_GT(count(codeImg, Qt::white), 10000);
}

TEST(DesignerTool, AnUnreadableFileExits1)
{
    vdtest::TempDir dir;
    const QString png = dir.file(QStringLiteral("design.png"));
    QByteArray err;
    EXPECT_EQ(runDesignTool({dir.file(QStringLiteral("missing.vd3")), QStringLiteral("--grab"), png}, &err), 1);
    EXPECT_TRUE(err.contains("cannot load")) << err.constData();
    const QString broken = dir.file(QStringLiteral("broken.vd3"));
    ASSERT_TRUE(vdtest::writeFile(broken, "<TvdxReport><"));
    EXPECT_EQ(runDesignTool({broken, QStringLiteral("--grab"), png}), 1);
    EXPECT_EQ(runDesignTool({broken, QStringLiteral("--edit"), QStringLiteral("Styles"), QStringLiteral("--grab"), png}), 1);
    // No picture of an empty designer passes for the file.
    EXPECT_FALSE(QFileInfo::exists(png));

    // The cause said is the one the window's box gives.
    const QString folder = dir.file(QStringLiteral("folder.vd3"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cut = dir.file(QStringLiteral("cut.vd3"));
    ASSERT_TRUE(vdtest::writeFile(cut, vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3")).left(1500)));
    const struct {
        QString file;
        const char *cause;
    } causes[] = {{dir.file(QStringLiteral("missing.vd3")), "No such file or directory"},
                  {folder, "Is a directory"},
                  {cut, "the file is cut short"}};
    for (const auto &c : causes) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(runDesignTool({c.file, QStringLiteral("--grab"), png}, &err), 1);
        const QString said = QString::fromUtf8(err);
        EXPECT_TRUE(said.contains(QStringLiteral("cannot load %1: ").arg(c.file))) << err.constData();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.cause))) << err.constData();
        EXPECT_FALSE(said.contains(QStringLiteral("not a readable template"))) << err.constData();
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// The command line opens a template as File > Open does: one whose band
// names a data set the session lacks opens and says what it could not
// find; given the database that has it, nothing is missing. A file of
// another kind is no template.
TEST(DesignerTool, ATemplateWhoseDataSetIsMissingOpensAndSaysSo)
{
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("bound.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport EngineOptions.NewSilentMode=\"simSilent\">"
              "<TvdxDataPage Name=\"Data\"/><TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\" "
              "Height=\"40\" Width=\"200\" DataSet=\"vdxDBDataset1\" DataSetName=\"vdxDBDataset1\"><TvdxMemoView "
              "Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"x\"/></TvdxMasterData></TvdxReportPage></TvdxReport>\n"));
    const QString db = dir.file(QStringLiteral("labels.sqlite"));
    {
        const QString conn = QStringLiteral("designer-tool-db");
        {
            QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            sql.setDatabaseName(db);
            ASSERT_TRUE(sql.open());
            QSqlQuery q(sql);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE vdxDBDataset1 (Name TEXT)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO vdxDBDataset1 VALUES ('Ann')")));
            sql.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    const QString png = dir.file(QStringLiteral("design.png"));
    QByteArray err;
    EXPECT_EQ(runDesignTool({file, QStringLiteral("--grab"), png}, &err), 0) << err.constData();
    EXPECT_TRUE(err.contains("Missing vdxDBDataset1")) << err.constData();
    EXPECT_FALSE(QImage(png).isNull());
    QFile::remove(png);
    EXPECT_EQ(runDesignTool({file, QStringLiteral("--db"), db, QStringLiteral("--grab"), png}, &err), 0) << err.constData();
    EXPECT_FALSE(err.contains("Missing")) << err.constData();
    EXPECT_FALSE(QImage(png).isNull());
    QFile::remove(png);

    const QString pages = dir.file(QStringLiteral("pages.vd3"));
    ASSERT_TRUE(vdtest::writeFile(pages, "<?xml version=\"1.0\"?>\n<preparedreport>\n  <previewpages/>\n</preparedreport>\n"));
    EXPECT_EQ(runDesignTool({pages, QStringLiteral("--grab"), png}, &err), 1);
    EXPECT_TRUE(err.contains("cannot load")) << err.constData();
    EXPECT_FALSE(QFileInfo::exists(png));
}

TEST(DesignerTool, EditReportDataAndVariablesGrabTheReportDialogs)
{
    vdtest::TempDir dir;
    for (const char *name : {"Report", "Data", "Variables"}) {
        SCOPED_TRACE(name);
        const QString png = dir.file(QStringLiteral("%1.png").arg(QLatin1String(name)));
        QByteArray err;
        ASSERT_EQ(runDesignTool({vdtest::dataPath(QStringLiteral("report/sample.vd3")), QStringLiteral("--edit"),
                                 QString::fromLatin1(name), QStringLiteral("--grab"), png},
                                &err),
                  0)
            << err.constData();
        const QImage img(png);
        EXPECT_FALSE(img.isNull());
        // A dialog, not the 1024 x 768 window.
        EXPECT_LT(img.width(), 1024);
    }
}

// An object's double-click editor and the style editor over the editors
// template, each grabbed as a dialog.
TEST(DesignerTool, EditAnObjectAndStylesGrabTheirEditors)
{
    vdtest::TempDir dir;
    const QString file = vdtest::dataPath(QStringLiteral("designer/editors.vd3"));
    const struct {
        QStringList args;
        const char *png;
    } cases[] = {
        {{QStringLiteral("--edit"), QStringLiteral("Memo1")}, "memo.png"},
        {{QStringLiteral("--edit"), QStringLiteral("PageNo")}, "sysmemo.png"},
        {{QStringLiteral("--styles")}, "styles.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.png);
        const QString png = dir.file(QString::fromLatin1(c.png));
        QByteArray err;
        ASSERT_EQ(runDesignTool(QStringList{file} + c.args + QStringList{QStringLiteral("--grab"), png}, &err), 0)
            << err.constData();
        const QImage img(png);
        ASSERT_FALSE(img.isNull());
        EXPECT_LT(img.width(), 1024);
    }
}

// A band, a group, both barcodes and the page each open their own dialog.
TEST(DesignerTool, EditReachesTheDialogsOfBandsBarcodesAndThePage)
{
    vdtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("objects.vd3"));
    {
        TvdxReport report;
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *group = new TvdxGroupHeader(page);
        group->SetName(QStringLiteral("GroupHeader1"));
        group->SetCondition(QStringLiteral("Customers.\"Name\""));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetTop(100);
        auto *bar = new TvdxBarCodeView(band);
        bar->SetName(QStringLiteral("BarCode1"));
        auto *bar2D = new TvdxBarcode2DView(band);
        bar2D->SetName(QStringLiteral("Barcode2D1"));
        report.SaveToFile(file);
    }
    std::set<std::pair<int, int>> sizes;
    for (const char *name : {"MasterData1", "GroupHeader1", "BarCode1", "Barcode2D1", "Page1"}) {
        SCOPED_TRACE(name);
        const QString png = dir.file(QStringLiteral("%1.png").arg(QLatin1String(name)));
        QByteArray err;
        ASSERT_EQ(runDesignTool({file, QStringLiteral("--edit"), QString::fromLatin1(name), QStringLiteral("--grab"), png},
                                &err),
                  0)
            << err.constData();
        const QImage img(png);
        ASSERT_FALSE(img.isNull());
        EXPECT_LT(img.width(), 1024);
        sizes.insert({img.width(), img.height()});
    }
    // Four different dialogs at least (the two barcode dialogs may share a size).
    EXPECT_GE(sizes.size(), 4u);
}

} // namespace
#endif
