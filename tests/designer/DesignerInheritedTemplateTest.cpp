// vd-design CHILD.vd3 --db products.sqlite --dataset "vdxDBDataset3=...",
// in the real window, where the child inherits through a parent from the
// serial sample whose bands read that data set: the window opens it (as the
// command line does, then by File > Open) and File > Preview shows the
// sample's twelve labels with the child's text on each, without a word;
// also for a window whose open begins while another window's open waits for
// the parent's password.
#include "common/TestSupport.h"

#ifdef VD_DESIGN_SESSION
#include "DesignerMenuClick.h"
#include "common/InheritedChain.h"
#include "common/NestedPasswordUi.h"
#include "SampleDataWindow.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreview.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWindow>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char *kPassword = "secret";

class DesignerInheritedTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 is not installed";
        vdSetSettingsRoot(dir.file(QStringLiteral("config")));
        child = vdtest::writeInheritedChain(dir, QStringLiteral(VD_SOURCE_DIR "/samples/serial-label.vd3"));
        ASSERT_FALSE(child.isEmpty());
        ASSERT_NO_FATAL_FAILURE(vdxOpenSampleData(
            dir,
            QStringLiteral("vdxDBDataset3=SELECT DetailID, Description, Quantity, 'CERT' AS Seria, "
                           "printf('%03d', DetailID) AS Nr FROM DetailTable ORDER BY DetailID"),
            data));
    }
    void TearDown() override
    {
        TvdxPreviewForm::ShowModalHook() = nullptr;
        vdSetSettingsRoot(QString());
    }

    using Window = vdxSampleDataWindow;

    void openAsTheCommandLine(Window &w) { w.open(child, data); }

    // File > Open, the child chosen.
    void openByMenu(Window &w)
    {
        ui.QueueText(child);
        vdxClickMenuPath(w.form.get(), {w.form->FileMenu()}, vdxDesignerAction(w.form.get(), QStringLiteral("OpenCmd")));
        QApplication::processEvents();
        ASSERT_EQ(w.report.FileName(), child);
    }

    // File > Preview: the pages the preview shows once built, and the texts
    // of their memos.
    int preview(Window &w, QString &text)
    {
        int pages = -1;
        TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
            TvdxPreview *control = form->PreviewControl();
            const qsizetype said = ui.Prompts().size();
            EXPECT_TRUE(vdtest::waitUntil(
                [&] { return !control->Running() && (control->PageCount() > 0 || ui.Prompts().size() > said); }));
            pages = control->PageCount();
            TvdxCustomPreviewPages *shown = control->PreviewPages();
            for (int i = 0; shown && i < pages; ++i)
                for (TvdxComponent *c : shown->GetPage(i)->AllObjects())
                    if (auto *memo = qobject_cast<TvdxCustomMemoView *>(c))
                        text += memo->Text().trimmed() + u'\n';
            return int(mrOk);
        };
        vdxClickMenuPath(w.form.get(), {w.form->FileMenu()}, vdxDesignerAction(w.form.get(), QStringLiteral("PreviewCmd")));
        TvdxPreviewForm::ShowModalHook() = nullptr;
        QApplication::processEvents();
        return pages;
    }

    // The sample's twelve labels, each with the child's text, and nothing said.
    void expectTheChildsLabels(Window &w)
    {
        EXPECT_NE(w.report.FindObject(QStringLiteral("Own")), nullptr);
        EXPECT_NE(w.report.FindObject(QStringLiteral("Seria")), nullptr);
        QString text;
        EXPECT_EQ(preview(w, text), 12);
        EXPECT_EQ(text.count(QStringLiteral("Child note")), 12) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("CERT")), 12) << text.toStdString();
        QStringList said;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox") || p.kind == QLatin1String("MessageDlg"))
                said << p.text;
        EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    }

    // Ctrl+S on a design marked changed, typed where the keys go in the
    // window: whether the save wrote.
    bool save(Window &w)
    {
        w.form->ObjectModified(w.form.get());
        bool written = false;
        const QMetaObject::Connection saved =
            QObject::connect(w.form.get(), &TvdxDesignerForm::designSaved, [&written](bool ok) { written = ok; });
        w.form->activateWindow();
        QApplication::processEvents();
        QWindow *keys = QGuiApplication::focusWindow();
        EXPECT_EQ(keys, w.form->windowHandle()) << "the window has not the keyboard";
        if (keys)
            QTest::keyClick(keys, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        QObject::disconnect(saved);
        return written;
    }

    QStringList said() const
    {
        QStringList texts;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox") || p.kind == QLatin1String("MessageDlg"))
                texts << p.text;
        return texts;
    }

    vdtest::TempDir dir;
    QString child;
    vdtool::TDataSets data;
    HeadlessUiProvider ui;
    vdtest::NestedPasswordUi passwords{ui, QString::fromLatin1(kPassword)};
    TvdScopedUiProvider scoped{&passwords};
};

TEST_F(DesignerInheritedTemplate, OpensAndPreviewsTheChildsLabelsWithoutAWordTwice)
{
    Window w(data.Owner());
    {
        SCOPED_TRACE("opened as by the command line");
        ASSERT_NO_FATAL_FAILURE(openAsTheCommandLine(w));
        expectTheChildsLabels(w);
    }
    {
        SCOPED_TRACE("opened again by File > Open");
        ui.ClearPrompts();
        ASSERT_NO_FATAL_FAILURE(openByMenu(w));
        expectTheChildsLabels(w);
    }
    EXPECT_EQ(passwords.asked, 0);
}

TEST_F(DesignerInheritedTemplate, AnOpenBegunWhileAnotherWindowsOpenWaitsForThePasswordPreviewsTheLabels)
{
    ASSERT_TRUE(vdtest::writeInheritedParent(dir, QString::fromLatin1(kPassword)));
    Window waiting(data.Owner());
    Window begun(data.Owner());
    passwords.whileAsking = [&] {
        SCOPED_TRACE("the window whose open began meanwhile");
        ASSERT_NO_FATAL_FAILURE(openByMenu(begun));
        expectTheChildsLabels(begun);
    };
    ASSERT_NO_FATAL_FAILURE(openAsTheCommandLine(waiting));
    EXPECT_FALSE(passwords.whileAsking) << "no password asked for";
    SCOPED_TRACE("the window whose open waited");
    expectTheChildsLabels(waiting);
    EXPECT_EQ(passwords.asked, 2) << "once for each open";
}

// With the parent gone, the window opens the child and says so, and Ctrl+S
// writes the child over its own file as that holds it (its ParentReport, its
// text, what it says of the objects it inherits), refusing nothing; once the
// parent is back, File > Open previews the sample's labels with the child's
// text as before. The same for a child the window wrote itself.
class DesignerInheritedTemplateSave : public DesignerInheritedTemplate, public ::testing::WithParamInterface<bool> {};

TEST_P(DesignerInheritedTemplateSave, AChildWhoseParentIsMissingSavesItsOwnContentOverItsFile)
{
    if (GetParam()) {
        Window w(data.Owner());
        ASSERT_NO_FATAL_FAILURE(openAsTheCommandLine(w));
        ASSERT_TRUE(save(w));
        ASSERT_TRUE(vdtest::readFile(child).contains("<inherited")) << vdtest::readFile(child).toStdString();
    }
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("parent.vd3"))));
    {
        Window w(data.Owner());
        ui.ClearPrompts();
        ASSERT_NO_FATAL_FAILURE(openAsTheCommandLine(w));
        EXPECT_TRUE(said().join(u'\n').contains(QStringLiteral("Ancestor report \"parent.vd3\" not found")))
            << said().join(u'\n').toStdString();
        ui.ClearPrompts();
        EXPECT_TRUE(save(w));
        EXPECT_TRUE(said().isEmpty()) << said().join(u'\n').toStdString();
    }
    const QByteArray saved = vdtest::readFile(child);
    EXPECT_TRUE(saved.contains("ParentReport=\"parent.vd3\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Child note")) << saved.toStdString();

    ASSERT_TRUE(vdtest::writeInheritedParent(dir));
    Window w(data.Owner());
    ui.ClearPrompts();
    ASSERT_NO_FATAL_FAILURE(openByMenu(w));
    // The sample's paper and band, not values the save pinned down.
    auto *page = qobject_cast<TvdxReportPage *>(w.report.FindObject(QStringLiteral("Page1")));
    auto *band = qobject_cast<TvdxComponent *>(w.report.FindObject(QStringLiteral("MasterData1")));
    ASSERT_TRUE(page && band);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth()), 50) << saved.toStdString();
    EXPECT_NEAR(double(band->Height()), 113.3859, 1e-3) << saved.toStdString();
    expectTheChildsLabels(w);
}

INSTANTIATE_TEST_SUITE_P(Children, DesignerInheritedTemplateSave, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "WrittenByTheWindow" : "WrittenByHand");
                         });

} // namespace
#endif
