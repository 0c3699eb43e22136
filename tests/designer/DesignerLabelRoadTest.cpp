// A label made in the designer window as a new user makes one: a data set and
// its fields dragged from the data tree onto a small label page, saved with
// Ctrl+S, then printed by vd-zpl over a SQLite table. The fields the data
// tree drops carry its numbers and sit aligned in a band without Start New
// Page that holds one row a page: the job goes straight from the rows, and
// writes the bytes the report engine writes for the same label.
#include "designer/WiredWindowFixture.h"
#include "report/vdxDBSet.h"

#include <QProcess>

namespace {

#ifdef VD_ZPL_TOOL

struct ZplRun {
    int rc = -1;
    QString err;
};

ZplRun runZpl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VD_ZPL_TOOL), args);
    ZplRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class DesignerLabelRoad : public WiredWindow {
protected:
    void SetUp() override
    {
        WiredWindow::SetUp();
        if (HasFatalFailure())
            return;
        // A bare label of 50 x 9 mm: no title, no margins.
        delete title;
        title = nullptr;
        memo1 = nullptr;
        page->SetPaperWidth(50);
        page->SetPaperHeight(9);
        page->SetLeftMargin(0);
        page->SetRightMargin(0);
        page->SetTopMargin(0);
        page->SetBottomMargin(0);
        db = dir.file(QStringLiteral("parts.db"));
        ASSERT_TRUE(vdtest::runSqlite(
            db, "CREATE TABLE Parts (Code TEXT, Name TEXT);\n"
                "INSERT INTO Parts VALUES ('P-0001', 'Cable tie'), ('P-0002', 'Ceiling rose'), "
                "('P-0003', 'Fuse 10 A'), ('P-0004', '');\n"));
        query.SetDatabaseFile(db);
        query.SetSQL(QStringLiteral("SELECT * FROM \"Parts\" ORDER BY rowid"));
        parts.SetUserName(QStringLiteral("Parts"));
        parts.SetDataSet(&query);
        report->DataSets()->Add(&parts);
        form->ReloadReport();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window and the report go before the data set they list.
        WiredWindow::TearDown();
    }

    QString db;
    TvdxSqlDataSet query;
    TvdxDBDataset parts;
};

TEST_F(DesignerLabelRoad, FieldsDraggedFromTheDataTreePrintOnTheQuickRoadAsTheEngineDoes)
{
    TvdxDataTreeForm *tree = dataTree();
    ASSERT_TRUE(tree);
    TvdxTreeView *view = tree->DataTree();
    clickNode(view, dataNode(QStringLiteral("Parts")));
    for (const char *field : {"Code", "Name"})
        clickNode(view, dataNode(QStringLiteral("Parts"), QString::fromLatin1(field)), Qt::ControlModifier);
    ASSERT_EQ(tree->GetSelectionCount(), 3);
    const QPoint from = at(150, 20), to = at(20, 8);
    ASSERT_TRUE(dragSelection(view, ws, {from, (from + to) / 2, to}));

    // What the data tree made: a band over the data set, its fields numbered
    // and aligned, and no Start New Page.
    TvdxMasterData *band = nullptr;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *b = qobject_cast<TvdxMasterData *>(c))
            band = b;
    ASSERT_TRUE(band);
    EXPECT_FALSE(band->StartNewPage());
    QList<int> tags;
    for (TvdxComponent *c : band->Objects().List())
        if (auto *m = qobject_cast<TvdxMemoView *>(c))
            tags << m->IndexTag();
    EXPECT_EQ(tags, (QList<int>{1, 2}));

    const QString file = dir.file(QStringLiteral("parts-label.vd3"));
    ui.QueueText(file);
    if (QApplication::activeWindow() != form)
        reactivate();
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == form ? focus : form, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(form->Modified());
    const QByteArray saved = vdtest::readFile(file);
    ASSERT_TRUE(saved.contains("IndexTag=\"1\"")) << saved.toStdString();
    ASSERT_FALSE(saved.contains("StartNewPage")) << saved.toStdString();

    // The same label with a script that does nothing: the engine prints it.
    const QByteArray script = "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
    ASSERT_TRUE(saved.contains(script)) << saved.toStdString();
    const QString engineFile = dir.file(QStringLiteral("parts-engine.vd3"));
    ASSERT_TRUE(vdtest::writeFile(engineFile, QByteArray(saved).replace(
                                                  script, "ScriptText.Text=\"begin&#13;&#10;  &#13;&#10;end.\"")));

    for (const bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector" : "bitmap");
        QByteArray written[2];
        for (const bool quick : {true, false}) {
            SCOPED_TRACE(quick ? "quick road" : "engine road");
            const QString out = dir.file(quick ? QStringLiteral("quick.zpl") : QStringLiteral("engine.zpl"));
            QStringList args{quick ? file : engineFile, QStringLiteral("--db"), db, QStringLiteral("-o"), out};
            if (vector)
                args << QStringLiteral("--vector");
            const ZplRun r = runZpl(args);
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            EXPECT_EQ(r.err.contains(QLatin1String("labels went through the report engine")), !quick)
                << r.err.toStdString();
            written[quick ? 0 : 1] = vdtest::readFile(out);
        }
        EXPECT_EQ(written[0].count("^XZ"), 4) << written[0].toStdString();
        if (vector) {
            EXPECT_TRUE(written[0].contains("^FDP-0003^FS")) << written[0].toStdString();
            EXPECT_TRUE(written[0].contains("^FDCeiling rose^FS")) << written[0].toStdString();
        }
        EXPECT_EQ(written[0], written[1]);
    }
}

#endif

} // namespace
