// Opening a template in the designer window, by each way a user has: the
// command line's road, File > Open, the recent-file list and a file dropped
// on the window. A template whose references the reader cannot resolve (a
// data set the session does not offer, by component or by name, a style or an
// object the template lacks) opens with its errors shown, and an edit saved
// with Ctrl+S writes every such reference and every engine option back as the
// file had them. A file that cannot be read leaves the design that was open,
// with its title, as it was.
#include "EngineOptionsOffDefault.h"
#include "common/TestSupport.h"
#include "designer/DesignerMenuClick.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace designer_open_template_test {

// The ways into the window.
enum class Entry { CommandLine, CommandLineWithData, FileOpen, RecentFile, Dropped };

const char *entryName(Entry e)
{
    switch (e) {
    case Entry::CommandLine: return "command line";
    case Entry::CommandLineWithData: return "command line with the data sets";
    case Entry::FileOpen: return "File > Open";
    case Entry::RecentFile: return "recent file";
    case Entry::Dropped: return "dropped file";
    }
    return "";
}

// The data sets an application (vd-design --db) puts beside the report: its
// report is made with their owner, and a reference by component finds them.
struct OutsideData {
    TvdComponent owner;
    TvdxUserDataSet *set = nullptr;
    OutsideData()
    {
        owner.SetName(QStringLiteral("DataModule"));
        set = new TvdxUserDataSet(&owner);
        set->SetName(QStringLiteral("vdxDBDataset1"));
        set->SetUserName(QStringLiteral("vdxDBDataset1"));
    }
};

struct Template {
    const char *name;
    // Fills the template's band and memos (and the outside data sets).
    std::function<void(TvdxReport &, TvdxMasterData *, TvdxMemoView *, OutsideData &)> build;
    // Element lines taken out of the written file (the objects it lacks).
    QList<QByteArray> cutNames;
    // What the load says without the outside data sets (nothing: no line).
    QStringList says;
    // The same with them.
    QStringList saysWithData;
};

const Template kTemplates[] = {
    {"a band bound to a data set by component",
     [](TvdxReport &r, TvdxMasterData *band, TvdxMemoView *, OutsideData &data) {
         r.DataSets()->Add(data.set);
         band->SetDataSet(data.set);
     },
     {},
     {QStringLiteral("Missing vdxDBDataset1")},
     {}},
    {"a band bound to a data set by name",
     [](TvdxReport &r, TvdxMasterData *band, TvdxMemoView *memo, OutsideData &) {
         r.DataSets()->Add(QStringLiteral("Customers"));
         band->SetDataSetName(QStringLiteral("Customers"));
         memo->SetDataSetName(QStringLiteral("Customers"));
     },
     {},
     {},
     {}},
    {"a memo in a style the report lacks",
     [](TvdxReport &r, TvdxMasterData *, TvdxMemoView *memo, OutsideData &) {
         TvdxStyleItem *body = r.Styles()->Add();
         body->SetName(QStringLiteral("Body"));
         memo->SetStyle(QStringLiteral("Heading"));
     },
     {},
     {},
     {}},
    {"objects linked to objects the template lacks",
     [](TvdxReport &, TvdxMasterData *band, TvdxMemoView *memo, OutsideData &) {
         auto *next = new TvdxMemoView(band);
         next->SetName(QStringLiteral("Memo2"));
         next->SetBounds(10, 20, 100, 20);
         memo->SetFlowTo(next);
         auto *child = new TvdxChild(band->Parent());
         child->SetName(QStringLiteral("Child1"));
         child->SetBounds(0, 77.5906L, 793.7013L, 20);
         band->SetChild(child);
     },
     {"Memo2", "Child1"},
     {QStringLiteral("Missing Child1"), QStringLiteral("Missing Memo2")},
     {QStringLiteral("Missing Child1"), QStringLiteral("Missing Memo2")}},
};

// The template as its own session wrote it, with the objects it names but
// lacks taken out.
QByteArray writeTemplate(const Template &t)
{
    OutsideData data;
    TvdxReport r(&data.owner);
    setEveryEngineOptionOffDefault(*r.EngineOptions());
    auto *dataPage = new TvdxDataPage(&r);
    dataPage->SetName(QStringLiteral("Data"));
    auto *page = new TvdxReportPage(&r);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    // Where the design surface lays it: below its header, across the page.
    band->SetBounds(0, 18.89765L, 793.7013L, 40);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetText(QStringLiteral("Label"));
    memo->SetBounds(10, 0, 100, 20);
    t.build(r, band, memo, data);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r.SaveToStream(buffer, true, false, false);
    QList<QByteArray> lines = buffer.data().split('\n');
    for (const QByteArray &name : t.cutNames)
        lines.removeIf([&](const QByteArray &line) { return line.contains("Name=\"" + name + "\""); });
    return lines.join('\n');
}

class DesignerOpenTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { vdSetSettingsRoot(dir.path() + QStringLiteral("/config")); }
    void TearDown() override
    {
        closeWindow();
        vdSetSettingsRoot(QString());
    }
    // A window over a fresh report (made as vd-design makes it, beside the
    // outside data sets, when asked).
    void openWindow(bool withData)
    {
        closeWindow();
        if (withData)
            data = std::make_unique<OutsideData>();
        report = std::make_unique<TvdxReport>(withData ? &data->owner : nullptr);
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        form->FreeOnClose = false;
        report->SetDesigner(form);
        form->show();
        QApplication::processEvents();
        ws = form->Workspace();
    }
    void closeWindow()
    {
        delete form;
        form = nullptr;
        report.reset();
        data.reset();
    }
    void clickFileMenu(QAction *item)
    {
        vdxClickMenuPath(form, {form->FileMenu()}, item);
    }
    // The file opened by one way in; false when the window never showed it.
    void open(Entry entry, const QString &file)
    {
        switch (entry) {
        case Entry::CommandLine:
        case Entry::CommandLineWithData:
            // What vd-design does with the file it is given.
            form->LoadFile(file);
            break;
        case Entry::FileOpen:
            ui.QueueText(file);
            clickFileMenu(vdxDesignerAction(form, QStringLiteral("OpenCmd")));
            break;
        case Entry::RecentFile: {
            form->UpdateRecentFiles(file);
            QAction *item = nullptr;
            for (QAction *a : form->FileMenu()->actions())
                if (a->property("Tag").toInt() == 100 && a->data().toString() == file)
                    item = a;
            ASSERT_NE(item, nullptr);
            clickFileMenu(item);
            break;
        }
        case Entry::Dropped: {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(file)});
            const QPoint p = ws->rect().center();
            QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(ws, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDragMoveEvent move(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(ws, &move);
            QDropEvent drop(p, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(ws, &drop);
            ASSERT_TRUE(drop.isAccepted());
            // The file opens once the drag has ended.
            const int loads = form->ReloadCount();
            const qsizetype prompts = ui.Prompts().size();
            vdtest::waitUntil([&] { return form->ReloadCount() != loads || ui.Prompts().size() != prompts; });
            QApplication::processEvents();
            break;
        }
        }
        QApplication::processEvents();
    }
    QStringList boxes() const
    {
        QStringList list;
        for (const auto &prompt : ui.Prompts())
            if (prompt.kind == QLatin1String("MessageBox"))
                list << prompt.text;
        return list;
    }
    TvdxMemoView *memo1() const { return qobject_cast<TvdxMemoView *>(report->FindObject(QStringLiteral("Memo1"))); }
    QPoint at(long double x, long double y) const
    {
        return QPoint(int(std::lround(double(x * ws->Scale()))), int(std::lround(double(y * ws->Scale()))));
    }
    // Memo1 picked with the mouse and moved a pixel right with Ctrl+Right.
    void nudgeMemo1()
    {
        TvdxMemoView *memo = memo1();
        ASSERT_NE(memo, nullptr);
        QTest::mouseClick(ws, Qt::LeftButton, {}, at(memo->AbsLeft() + 40, memo->AbsTop() + 10));
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), memo);
        ws->setFocus();
        QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_TRUE(form->Modified());
    }
    // The report as a snapshot writes it.
    QByteArray design() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        report->SaveToStream(buffer, true, false, false);
        return buffer.data();
    }

    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    std::unique_ptr<OutsideData> data;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TDesignerWorkspace *ws = nullptr;
};

// A test case per way in: each opens every template, or every file, anew.
class DesignerOpenByEntry : public DesignerOpenTemplateTest, public ::testing::WithParamInterface<Entry> {};
class DesignerOpenUnreadableByEntry : public DesignerOpenByEntry {};

std::string entryTestName(const ::testing::TestParamInfo<Entry> &info)
{
    return vdtest::caseName(QString::fromLatin1(entryName(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Entries, DesignerOpenByEntry,
                         ::testing::Values(Entry::CommandLine, Entry::CommandLineWithData, Entry::FileOpen,
                                           Entry::RecentFile, Entry::Dropped),
                         entryTestName);
INSTANTIATE_TEST_SUITE_P(Entries, DesignerOpenUnreadableByEntry,
                         ::testing::Values(Entry::CommandLine, Entry::FileOpen, Entry::RecentFile, Entry::Dropped),
                         entryTestName);

TEST_P(DesignerOpenByEntry, UnresolvedReferencesOpenAndSaveBackAsTheyWere)
{
    const Entry entry = GetParam();
    int n = 0;
    for (const Template &t : kTemplates) {
        const QByteArray original = writeTemplate(t);
        SCOPED_TRACE(std::string(t.name) + ", " + entryName(entry));
        const bool withData = entry == Entry::CommandLineWithData;
        openWindow(withData);
        const QString name = QStringLiteral("label%1.vd3").arg(++n);
        const QString file = dir.file(name);
        ASSERT_TRUE(vdtest::writeFile(file, original));
        ui.ClearPrompts();
        open(entry, file);
        ASSERT_EQ(report->FileName(), file);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - ") + name);
        // The load's errors are shown, once, and the file is open.
        const QStringList shown = boxes();
        const QStringList &says = withData ? t.saysWithData : t.says;
        if (says.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
            for (const QString &line : says)
                EXPECT_TRUE(shown[0].contains(line)) << shown[0].toStdString();
        }
        EXPECT_FALSE(shown.join(u'\n').contains(QLatin1String("Couldn't load file")));

        nudgeMemo1();
        QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_FALSE(form->Modified());
        // The file as read, but for the edit: Memo1 a pixel to the right.
        QString expectedText = QString::fromUtf8(vdtest::withoutSaveTime(original));
        static const QRegularExpression memo1Left(QStringLiteral("Name=\"Memo1\"[^>]* Left=\"(10)\""));
        const QRegularExpressionMatch m = memo1Left.match(expectedText);
        ASSERT_TRUE(m.hasMatch()) << original.toStdString();
        expectedText.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("11"));
        const QByteArray expected = expectedText.toUtf8();
        EXPECT_EQ(vdtest::withoutSaveTime(vdtest::readFile(file)).toStdString(), expected.toStdString());
    }
}

// A file that cannot be read, by any way in: one box, "Couldn't load file"
// with the file's name and why, and the design open before (edited, not saved) stays as it was, with its title,
// its page, its selection and its undo steps.
TEST_P(DesignerOpenUnreadableByEntry, AFileThatCannotBeReadLeavesTheOpenDesignAsItWas)
{
    const Entry entry = GetParam();
    const QString kept = dir.file(QStringLiteral("kept.vd3"));
    const QByteArray keptBytes = writeTemplate(kTemplates[0]);
    ASSERT_TRUE(vdtest::writeFile(kept, keptBytes));
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("folder.vd3"))));
    const struct {
        const char *what;
        const char *name;
        QByteArray bytes; // nothing written for a null array
        const char *why;  // what the box says after the file's name
    } files[] = {
        {"a file that is not there", "missing.vd3", QByteArray(), "No such file or directory"},
        {"a folder", "folder.vd3", QByteArray(), "Is a directory"},
        {"plain text", "text.vd3", "just some words\n", "Invalid file format"},
        {"binary junk", "junk.vd3", QByteArray("\x00\x01\x02\xff<TvdxReport", 15),
         "Invalid file format: the file is cut short (it ends inside its XML declaration)"},
        {"a prepared report", "pages.vd3",
         "<?xml version=\"1.0\"?>\n<preparedreport>\n  <previewpages/>\n</preparedreport>\n",
         "Invalid file format: preparedreport cannot be read as TvdxReport"},
        {"a style file", "styles.vd3", "<?xml version=\"1.0\"?>\n<style/>\n",
         "Invalid file format: style cannot be read as TvdxReport"},
        {"a template cut inside a tag", "cut.vd3",
         "<?xml version=\"1.0\"?>\n<TvdxReport>\n  <TvdxReportPage Name=\"Page1\" PaperWid",
         "Invalid file format: the file is cut short (it ends before </TvdxReport>)"},
        {"a template cut before its end", "short.vd3",
         "<?xml version=\"1.0\"?>\n<TvdxReport>\n  <TvdxReportPage Name=\"Page1\">\n",
         "Invalid file format: the file is cut short (it ends before </TvdxReport>)"},
    };
    for (const auto &f : files) {
        if (!f.bytes.isNull()) {
            ASSERT_TRUE(vdtest::writeFile(dir.file(QString::fromLatin1(f.name)), f.bytes));
        }
    }
    for (const auto &f : files) {
        SCOPED_TRACE(std::string(f.what) + ", " + entryName(entry));
        openWindow(false);
        form->LoadFile(kept);
        ASSERT_EQ(report->FileName(), kept);
        nudgeMemo1();
        const QByteArray before = design();
        const QString title = form->windowTitle();
        const QStringList recent = form->RecentFiles();
        const int undo = form->UndoBuffer()->UndoCount();
        TvdxPage *page = form->Page();
        ASSERT_EQ(title, QStringLiteral("Vendari - kept.vd3"));

        ui.ClearPrompts();
        // "Save changes?" No: the edit is not written, the load goes on.
        ui.QueueAnswer(IDNO);
        const QString path = dir.file(QString::fromLatin1(f.name));
        open(entry, path);
        // The recent-file entry was put there to be clicked; nothing else is added.
        QStringList expectRecent = recent;
        if (entry == Entry::RecentFile) {
            expectRecent.removeAll(path);
            expectRecent << path;
            while (expectRecent.size() > 8)
                expectRecent.removeFirst();
        }
        // After the save question, one box: the file and why.
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QLatin1String("Save changes to"))) << shown[0].toStdString();
        EXPECT_EQ(shown[1].toStdString(),
                  (QStringLiteral("Couldn't load file: ") + path + u'\n' + QString::fromUtf8(f.why)).toStdString());
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(report->FileName(), kept);
        EXPECT_EQ(design().toStdString(), before.toStdString());
        EXPECT_TRUE(form->Modified());
        EXPECT_EQ(form->UndoBuffer()->UndoCount(), undo);
        EXPECT_EQ(form->RecentFiles(), expectRecent);
        ASSERT_NE(form->Page(), nullptr);
        EXPECT_EQ(form->Page()->Name(), page ? QStringLiteral("Page1") : QString());
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), memo1());
        // The design is the window's: Undo takes the edit back.
        QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(double(memo1()->Left()), 10.0);
        EXPECT_EQ(vdtest::readFile(kept), keptBytes) << "nothing was saved";
    }
}

// The working folder of a designer started elsewhere; put back at the end.
class WorkingFolder {
public:
    WorkingFolder() : m_before(QDir::currentPath()) {}
    ~WorkingFolder() { QDir::setCurrent(m_before); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;
    static void enter(const QString &folder) { ASSERT_TRUE(QDir::setCurrent(folder)) << qPrintable(folder); }

private:
    QString m_before;
};

// The File menu's recent entry that shows the name.
QAction *recentItem(TvdxDesignerForm *form, const QString &name)
{
    for (QAction *a : form->FileMenu()->actions())
        if (a->property("Tag").toInt() == 100 && a->text() == name)
            return a;
    return nullptr;
}

// A template opened by its relative name, as typed on a command line, is
// kept in the recent list by its absolute path: a designer started in
// another folder picks it with the mouse from its File menu and opens it.
// Once the file is gone, picking it says in one box which file and why, and
// the design open stays as it was.
TEST_F(DesignerOpenTemplateTest, ARecentFileOpensInADesignerStartedInAnotherFolder)
{
    WorkingFolder folder;
    const QString a = dir.file(QStringLiteral("a")), b = dir.file(QStringLiteral("b"));
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    const QString file = a + QStringLiteral("/unbound-a.vd3");
    ASSERT_TRUE(vdtest::writeFile(file, writeTemplate(kTemplates[1])));

    WorkingFolder::enter(a);
    openWindow(false);
    open(Entry::CommandLine, QStringLiteral("unbound-a.vd3"));
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(form->RecentFiles(), QStringList{file});
    EXPECT_EQ(form->RecentFileMenuCaptions(), QStringList{file});
    closeWindow();

    WorkingFolder::enter(b);
    openWindow(false);
    ASSERT_EQ(form->RecentFileMenuCaptions(), QStringList{file});
    QAction *item = recentItem(form, file);
    ASSERT_NE(item, nullptr);
    ui.ClearPrompts();
    clickFileMenu(item);
    QApplication::processEvents();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(report->FileName(), file);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - unbound-a.vd3"));
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("Label"));

    // Gone: one box names the file and the cause; the design stays.
    const QByteArray before = design();
    ASSERT_TRUE(QFile::remove(file));
    ui.ClearPrompts();
    clickFileMenu(recentItem(form, file));
    QApplication::processEvents();
    ASSERT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(boxes()[0],
              QStringLiteral("Couldn't load file: ") + file + QStringLiteral("\nNo such file or directory"));
    EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(report->FileName(), file);
    EXPECT_EQ(design().toStdString(), before.toStdString());
    EXPECT_EQ(form->RecentFiles(), QStringList{file});
}

// Settings written by an older session keep recent files under the names
// typed then, relative ones among them. They show as they were kept; picked,
// such a name is the file of the folder the designer runs in: it opens when
// it is there (and its entry becomes the absolute path) and is named in one
// box when not. Odd entries (a blank, a folder) harm nothing.
TEST_F(DesignerOpenTemplateTest, RecentFilesKeptUnderRelativeNamesStillOpenOrSayWhy)
{
    WorkingFolder folder;
    const QString work = dir.file(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/sub")));
    ASSERT_TRUE(vdtest::writeFile(work + QStringLiteral("/sub/kept.vd3"), writeTemplate(kTemplates[1])));
    {
        const std::unique_ptr<TCustomIniFile> store = vdCreateSettingsStore(QStringLiteral("\\Software\\Quennet"));
        store->WriteString(QStringLiteral("Form5.TvdxDesignerForm"), QStringLiteral("RecentFiles"),
                           QStringLiteral("'..,\" \",gone.vd3,sub/kept.vd3'"));
    }
    WorkingFolder::enter(work);
    openWindow(false);
    const QStringList kept{QStringLiteral("sub/kept.vd3"), QStringLiteral("gone.vd3"), QStringLiteral(" "),
                           QStringLiteral("..")};
    ASSERT_EQ(form->RecentFileMenuCaptions(), kept);

    const struct {
        const char *caption;
        QString says; // the one box, or none
    } picks[] = {
        {"gone.vd3",
         QStringLiteral("Couldn't load file: ") + work + QStringLiteral("/gone.vd3\nNo such file or directory")},
        {"..", QStringLiteral("Couldn't load file: ") + dir.path() + QStringLiteral("\nIs a directory")},
        {" ", QStringLiteral("Couldn't load file: ") + work + QStringLiteral("/ \nNo such file or directory")},
        {"sub/kept.vd3", QString()},
    };
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.caption);
        QAction *item = recentItem(form, QString::fromLatin1(pick.caption));
        ASSERT_NE(item, nullptr);
        ui.ClearPrompts();
        clickFileMenu(item);
        QApplication::processEvents();
        if (pick.says.isEmpty()) {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
            EXPECT_EQ(boxes()[0], pick.says);
        }
    }
    // The kept file opened; its entry is now its absolute path, on top.
    const QString keptFile = work + QStringLiteral("/sub/kept.vd3");
    EXPECT_EQ(report->FileName(), QStringLiteral("sub/kept.vd3"));
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(form->RecentFileMenuCaptions(),
              (QStringList{keptFile, QStringLiteral("gone.vd3"), QStringLiteral(" "), QStringLiteral("..")}));
}

} // namespace designer_open_template_test
