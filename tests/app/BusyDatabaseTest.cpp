// The demo's database file in another program's way: held locked, the
// window's queries wait for it as the tools do, and the progress window's
// Cancel ends the wait at once, with a message naming the file and the lock;
// damaged half way, a job makes nothing of the rows that came.
#include "DemoFakes.h"
#include "app/uDemoData.h"
#include "app/uZPLController.h"
#include "common/SqliteLock.h"
#include "core/vdxProgress.h"
#include "preview/control/vdxPreview.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// A label per row of data set 2 (the invoices), a query the window does not
// open at start: a job reads it.
QByteArray invoiceLabelTemplate()
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<TvdxReport ScriptLanguage="VevuvaRirivo" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets><item DataSetName="vdxDBDataset2"/></Datasets>
  <TvdxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TvdxReportPage Name="Page1" PaperWidth="58" PaperHeight="40" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxMasterData Name="MasterData1" Height="151" Left="0" Top="0" Width="219" DataSetName="vdxDBDataset2" RowCount="0" StartNewPage="True">
      <TvdxMemoView Name="Company" Left="4" Top="4" Width="210" Height="40" Font.Height="-11" Font.Name="Arial" Text="[vdxDBDataset2.&#34;Company&#34;]"/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>
)";
}

class BusyDemoDatabase : public DemoWindowTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 tool not installed";
        DemoWindowTest::SetUp();
        databaseFile = dir.file(QStringLiteral("products.sqlite"));
        ASSERT_TRUE(QFile::copy(sampleDatabase(), databaseFile));
        QFile::setPermissions(databaseFile, QFile::ReadOwner | QFile::WriteOwner);
    }
};

} // namespace

// The window's queries, opened at start, wait for a file held locked: the
// lock goes during the wait (at the first look whether to stop), and every
// row is read.
TEST_F(BusyDemoDatabase, TheQueriesWaitForAFileHeldLocked)
{
    TDemoData data;
    vdtest::SqliteLock lock(databaseFile);
    ASSERT_TRUE(lock.Holding());
    int asked = 0;
    data.Query(1)->StopWaiting = [&] {
        if (asked++ == 0)
            lock.Release();
        return false;
    };
    EXPECT_EQ(data.OpenLocal(databaseFile), QString());
    EXPECT_GE(asked, 1);
    EXPECT_EQ(data.Query(1)->RecordCount(), 12);
    EXPECT_EQ(data.Query(3)->RecordCount(), 12);
}

// A template over the invoices while the file is held locked: Select
// Report's PDF (pages through the engine) and Show ZPL (labels straight from
// the rows) each wait, and the progress window's Cancel, clicked while the
// run waits, ends it with a message naming the file and the lock; no PDF,
// no ZPL. Once the file is free, both make what they should.
TEST_F(BusyDemoDatabase, CancelEndsTheWaitAndTheMessageNamesTheFileAndTheLock)
{
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, vdtest::kEventDeadlineMs));
    w.PrintAB->setChecked(false);
    const QString path = dir.file(QStringLiteral("invoices.vd3"));
    const QString pdf = vdChangeFileExt(path, QStringLiteral(".pdf"));
    ASSERT_TRUE(vdtest::writeFile(path, invoiceLabelTemplate()));
    auto clickSelect = [&] {
        ui.QueueText(path);
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.SelectR->mapTo(&w, w.SelectR->rect().center()));
    };
    auto clickShowZpl = [&] {
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.ShowZPL->mapTo(&w, w.ShowZPL->rect().center()));
    };

    vdtest::SqliteLock lock(databaseFile);
    // The window, started, holds no lock on the file: another program takes one.
    ASSERT_TRUE(lock.Holding());
    w.Memo1->setPlainText(QStringLiteral("earlier"));
    const struct {
        const char *road;
        std::function<void()> click;
    } roads[] = {{"Select Report", clickSelect}, {"Show ZPL", clickShowZpl}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        // Set when the run waits (asked after the run's own look for a stop).
        bool waiting = false;
        w.Data()->Query(2)->StopWaiting = [&] {
            waiting = true;
            return false;
        };
        bool clicked = false;
        QTimer cancel;
        cancel.setInterval(10);
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (!waiting || clicked)
                return;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TvdxProgress *>(top); p && p->isVisible()) {
                    QTest::mouseClick(p->CancelB(), Qt::LeftButton, {}, p->CancelB()->rect().center());
                    clicked = true;
                }
        });
        cancel.start();
        ui.ClearPrompts();
        road.click();
        cancel.stop();
        EXPECT_TRUE(waiting);
        EXPECT_TRUE(clicked) << "no progress window while the run waited";
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages()[0].contains(QStringLiteral("Stopped while waiting for the database file %1, which "
                                                           "another program holds locked")
                                               .arg(databaseFile)))
            << messages()[0].toStdString();
        EXPECT_TRUE(lock.Holding());
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("earlier"));
    }

    lock.Release();
    w.Data()->Query(2)->StopWaiting = nullptr;
    ui.ClearPrompts();
    clickSelect();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    clickShowZpl();
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(w.Memo1->toPlainText().count(QStringLiteral("^XZ")), 2);
}

// A read that breaks off half way (a damaged page among the invoices) while
// Show Report fills its preview: the preview keeps no page of the rows that
// came, and the message names the damage.
TEST_F(BusyDemoDatabase, AReadThatBreaksOffLeavesNoPageInThePreview)
{
    const QByteArray count = "SELECT 'pages ' || page_count FROM pragma_page_count;\n";
    ASSERT_TRUE(vdtest::runSqlite(databaseFile,
                                  "WITH RECURSIVE c(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM c WHERE i < 400) "
                                  "INSERT INTO HeaderTable SELECT i, 'Company ' || i, printf('%01000d', i), 'N' || i, "
                                  "NULL FROM c;\n"));
    QProcess pages;
    pages.start(QStringLiteral("sqlite3"), {databaseFile, QString::fromLatin1(count)});
    ASSERT_TRUE(pages.waitForFinished(vdtest::kEventDeadlineMs));
    const int pageCount = QString::fromUtf8(pages.readAllStandardOutput()).section(u' ', 1).trimmed().toInt();
    ASSERT_GT(pageCount, 60);
    {
        // A page among the last ones the invoices took, half way through them.
        QFile f(databaseFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(pageCount - 30) * 4096);
        ASSERT_EQ(f.write(QByteArray(4096, '\xff')), 4096);
    }
    library.exporter = true;
    library.reports = true;
    TfrmZPL &w = open();
    ASSERT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    const QString path = dir.file(QStringLiteral("invoices.vd3"));
    ASSERT_TRUE(vdtest::writeFile(path, invoiceLabelTemplate()));
    ui.QueueText(path);
    w.Controller()->SelectRClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("Database file is damaged: %1").arg(databaseFile)))
        << messages()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(vdChangeFileExt(path, QStringLiteral(".pdf"))));

    ui.ClearPrompts();
    int shownPages = -1;
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
        TvdxPreview *preview = form->PreviewControl();
        // The report prepares while its window is up, until it ends (fails).
        TvdxReport *report = form->Report();
        const auto stop = report->OnProgressStop;
        bool ran = false;
        report->OnProgressStop = [&](TvdxReport *r, TvdxReport::TvdxProgressType type, int progress) {
            if (stop)
                stop(r, type, progress);
            ran = ran || type == TvdxReport::ptRunning;
        };
        EXPECT_TRUE(vdtest::waitUntil([&] { return ran && !report->Preparing() && !preview->Running(); }))
            << "the report did not run";
        report->OnProgressStop = stop;
        shownPages = preview->PageCount();
        return int(mrOk);
    };
    w.Controller()->ShowRClick();
    TvdxPreviewForm::ShowModalHook() = nullptr;
    ASSERT_EQ(messages().size(), 1) << "the run ended without a word, its preview showing " << shownPages << " pages";
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("Database file is damaged"))) << messages()[0].toStdString();
    EXPECT_EQ(shownPages, 0);
}

