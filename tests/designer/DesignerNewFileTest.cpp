// What vd-design NEW.vd3 --db FILE opens for a file that is not there yet,
// in the real window: a new design under that name, the database's tables in
// its data tree at once, and Ctrl+S writing the file without asking for a
// name; the file then opens as any template.
#include "common/TestSupport.h"

#ifdef VD_DESIGN_SESSION
#include "DesignSession.h"
#include "ToolDataOptions.h"
#include "ToolReport.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxDataTree.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The window vd-design shows over its report.
std::unique_ptr<TvdxDesignerForm> showWindow(TvdxReport &report)
{
    std::unique_ptr<TvdxDesignerForm> form(vdCreateForm<TvdxDesignerForm>(nullptr, &report, false));
    form->FreeOnClose = false;
    report.SetDesigner(form.get());
    form->show();
    QApplication::processEvents();
    return form;
}

// The data set nodes under the data tree's root, and whether the tree shows.
QStringList dataTreeSets(TvdxDesignerForm *form, bool &shown)
{
    auto *tree = form->DataTree() ? qobject_cast<TvdxDataTreeForm *>(form->DataTree()->parentWidget()) : nullptr;
    QStringList sets;
    shown = false;
    if (!tree || !tree->DataTree())
        return sets;
    TvdxTreeView *view = tree->DataTree();
    shown = view->isVisible();
    if (QTreeWidgetItem *root = view->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            sets << root->child(i)->text(0);
    return sets;
}

class WorkingFolder {
public:
    explicit WorkingFolder(const QString &folder) : m_before(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(m_before); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QString m_before;
};

TEST(DesignerNewFile, CtrlSWritesTheNewDesignUnderItsNameWithTheDatabaseTablesInTheDataTree)
{
    vdtest::TempDir dir;
    vdSetSettingsRoot(dir.file(QStringLiteral("config")));
    const QString db = dir.file(QStringLiteral("shop.sqlite"));
    ASSERT_TRUE(vdtest::runSqlite(db, "CREATE TABLE Customers (Name TEXT, City TEXT);\n"
                                      "INSERT INTO Customers VALUES ('Ann', 'Oslo');\n"
                                      "CREATE TABLE Orders (Id INTEGER, Amount REAL);\n"));
    // As typed in the folder the designer starts in.
    WorkingFolder folder(dir.path());
    const QString file = dir.file(QStringLiteral("NEW.vd3"));

    vdtool::TDataOptions options;
    const QStringList args{QStringLiteral("--db"), db};
    for (int i = 0; i < args.size(); ++i)
        ASSERT_TRUE(options.Take(args, i));
    vdtool::TDataSets data;
    QString error;
    ASSERT_TRUE(data.Open(options, error)) << error.toStdString();
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    {
        TvdxReport report(data.Owner());
        const std::unique_ptr<TvdxDesignerForm> form = showWindow(report);
        vdtool::NewDesign(form.get(), report, data, QStringLiteral("NEW.vd3"));
        QApplication::processEvents();

        EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - NEW.vd3"));
        bool shown = false;
        EXPECT_EQ(dataTreeSets(form.get(), shown),
                  (QStringList{QStringLiteral("Customers"), QStringLiteral("Orders")}));
        EXPECT_TRUE(shown);
        if (qEnvironmentVariableIsSet("VD_GRAB_DIR"))
            form->grab().save(qEnvironmentVariable("VD_GRAB_DIR") + QStringLiteral("/new-file-window.png"));
        // Not written yet: Save is offered, Undo is not.
        EXPECT_TRUE(form->Modified());
        EXPECT_TRUE(form->SaveEnabled());
        EXPECT_EQ(form->UndoBuffer()->UndoCount(), 1);
        EXPECT_FALSE(QFile::exists(file));

        int saves = 0;
        QObject::connect(form.get(), &TvdxDesignerForm::designSaved,
                         [&saves](bool written) { saves += written ? 1 : 100; });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(ui.Prompts().isEmpty()) << "no name asked for, nothing said";
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_FALSE(form->Modified());
        EXPECT_FALSE(form->SaveEnabled());
        EXPECT_EQ(form->RecentFiles(), QStringList{file});
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - NEW.vd3"));
    }
    // The file is a template of the new design over the two data sets.
    TvdxReport again(data.Owner());
    ASSERT_TRUE(again.LoadFromFile(file)) << again.Errors().join(u'\n').toStdString();
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(u'\n').toStdString();
    QStringList sets;
    for (int i = 0; i < again.DataSets()->Count(); ++i)
        sets << again.DataSets()->GetItem(i)->DataSetName();
    EXPECT_EQ(sets, (QStringList{QStringLiteral("Customers"), QStringLiteral("Orders")}));
    for (const char *name : {"Page1", "ReportTitle1", "MasterData1", "PageFooter1", "Memo1"})
        EXPECT_NE(again.FindObject(QString::fromLatin1(name)), nullptr) << name;
    vdSetSettingsRoot(QString());
}

// A new file in a folder that is not there: Ctrl+S says why it wrote
// nothing, the design stays modified, and the session hears of the failure.
TEST(DesignerNewFile, ASaveThatFailsSaysWhyAndKeepsTheDesignModified)
{
    vdtest::TempDir dir;
    vdSetSettingsRoot(dir.file(QStringLiteral("config")));
    vdtool::TDataSets data;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    const QString file = dir.file(QStringLiteral("no-such-folder/NEW.vd3"));
    {
        TvdxReport report(data.Owner());
        const std::unique_ptr<TvdxDesignerForm> form = showWindow(report);
        vdtool::NewDesign(form.get(), report, data, file);
        QList<bool> saves;
        QObject::connect(form.get(), &TvdxDesignerForm::designSaved, [&saves](bool written) { saves << written; });
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(saves, QList<bool>{false});
        ASSERT_EQ(ui.Prompts().size(), 1);
        EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Error"));
        EXPECT_TRUE(ui.Prompts()[0].text.contains(QLatin1String("No such file or directory")))
            << ui.Prompts()[0].text.toStdString();
        EXPECT_TRUE(form->Modified());
        EXPECT_TRUE(form->SaveEnabled());
        EXPECT_EQ(report.FileName(), file);
        EXPECT_TRUE(form->RecentFiles().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    vdSetSettingsRoot(QString());
}

} // namespace
#endif
