// Every save dialog of the designer, the preview and the demo, reached
// through the demo's window as a user reaches it (Design, Show, the PDF
// buttons) with the mouse and the keys: a name typed without an extension
// gets the extension of the dialog's filter, and a file that is there is not
// replaced unless the user says so.
#include "DemoFakes.h"
#include "common/CupsServer.h"
#include "designer/DesignerMenuClick.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "preview/control/vdxPreview.h"
#include "preview/vdxPrintDialog.h"
#include "preview/vdxPrinters.h"
#include "preview/window/vdxPreviewForm.h"
#include "platform/SameFile.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <unistd.h>

namespace {

// Writes its output file, as the demo's scripts do.
const char *kWrite = "import sys\nopen(sys.argv[2], 'w').write('new')\n";

class SaveDialogs : public DemoWindowTest {
public:
    // The table's steps work the fixture's window and prompts.
    using DemoWindowTest::dir;
    using DemoWindowTest::ui;

    void SetUp() override
    {
        DemoWindowTest::SetUp();
        library.exporter = true;
        library.reports = true;
        ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("write.py")), kWrite));
        writeConfig(dir.file(QStringLiteral("out/Report.pdf")));
    }
    // The scripts write their output; Export - Print writes its PDF to reportPdf.
    void writeConfig(const QString &reportPdf)
    {
        const QString text = QStringLiteral("[Scripts]\nFirstScript=%1\nSecondScript=%1\nReportPDF=%2\nTimeLimit=120\n")
                                 .arg(dir.file(QStringLiteral("write.py")), reportPdf);
        ASSERT_TRUE(vdtest::writeFile(configPath(), text.toUtf8()));
    }
    void TearDown() override
    {
        TvdxDesignerForm::ShowModalHook() = {};
        TvdxPreviewForm::ShowModalHook() = nullptr;
        ui.OnShowModal = nullptr;
        DemoWindowTest::TearDown();
    }

    // The demo's window with a copy of a sample template chosen (its PDF
    // written beside it).
    TfrmZPL &chosen()
    {
        TfrmZPL &w = open();
        w.show();
        QApplication::processEvents();
        const QString path = dir.file(QStringLiteral("serial-label.vd3"));
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), path));
        }
        QFile::remove(vdChangeFileExt(path, QStringLiteral(".pdf")));
        ui.QueueText(path);
        click(w.SelectR);
        ui.ClearPrompts();
        return w;
    }
    static void click(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    // A template that inherits from the ancestor ancestorName, which
    // inherits from the serial sample (serial-label.vd3), and whose picture
    // object links picture; each file in the test's folder.
    QString writePictureChild(const QString &name, const QString &ancestorName, const QString &picture)
    {
        const QString grand = dir.file(QStringLiteral("serial-label.vd3"));
        if (!QFileInfo::exists(grand))
            EXPECT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), grand));
        EXPECT_TRUE(vdtest::writeFile(dir.file(ancestorName), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                              "<TvdxReport ParentReport=\"serial-label.vd3\"/>\n"));
        const QString path = dir.file(name);
        EXPECT_TRUE(vdtest::writeFile(
            path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"" + ancestorName.toUtf8() +
                      "\">\n<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">\n"
                      "<TvdxPictureView Name=\"Logo\" Left=\"150\" Top=\"90\" Width=\"20\" Height=\"20\" FileLink=\"" +
                      picture.toUtf8() + "\"/>\n</TvdxMasterData></TvdxReportPage>\n</TvdxReport>\n"));
        return path;
    }
    // The picture those templates link: logo.png in the test's folder.
    QString writeLogo()
    {
        const QString logo = dir.file(QStringLiteral("logo.png"));
        if (!QFileInfo::exists(logo))
            EXPECT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("pictures/rgba.png")), logo));
        return logo;
    }
    // Name in the test's folder as a hard (or symbolic) link to target.
    QString hardLink(const QString &target, const QString &name)
    {
        const QString link = dir.file(name);
        QFile::remove(link);
        EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        return link;
    }
    QString softLink(const QString &target, const QString &name)
    {
        const QString link = dir.file(name);
        QFile::remove(link);
        EXPECT_TRUE(QFile::link(target, link));
        return link;
    }
    // Design: Act works in the designer window.
    void inDesigner(TfrmZPL &w, const std::function<void(TvdxDesignerForm *)> &act)
    {
        bool opened = false;
        TvdxDesignerForm::ShowModalHook() = [&](TvdxDesignerForm *form) {
            opened = true;
            form->show();
            QApplication::processEvents();
            form->SetTemplatePath(dir.path());
            act(form);
            form->SetModified(false);
            return int(mrOk);
        };
        click(w.DesignR);
        TvdxDesignerForm::ShowModalHook() = {};
        EXPECT_TRUE(opened);
    }
    // Show: Act works in the preview window once the report is built in it.
    void inPreview(TfrmZPL &w, const std::function<void(TvdxPreviewForm *)> &act)
    {
        bool opened = false;
        TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *form) {
            opened = true;
            TvdxPreview *preview = form->PreviewControl();
            EXPECT_TRUE(vdtest::waitUntil([&] { return preview->PageCount() > 0 && !preview->Running(); }));
            act(form);
            return int(mrOk);
        };
        click(w.ShowR);
        TvdxPreviewForm::ShowModalHook() = nullptr;
        EXPECT_TRUE(opened);
    }
    // A dialog of the designer's Report menu, shown; Act works in it.
    void inReportDialog(TvdxDesignerForm *form, const char *command, const std::function<void(QDialog &)> &act)
    {
        ui.OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            QApplication::processEvents();
            act(dialog);
            return int(mrCancel);
        };
        QMenu *menu = form->MainMenu()->findChild<QMenu *>(QStringLiteral("ReportMenu"));
        vdxClickMenuPath(form, {menu}, vdxDesignerAction(form, QString::fromLatin1(command)));
        ui.OnShowModal = nullptr;
    }
    // The menu of a tool button that drops one down: the item Pick chooses,
    // clicked with the mouse.
    static void clickMenuItem(QToolButton *button, const std::function<bool(QAction *)> &pick)
    {
        ASSERT_NE(button, nullptr);
        QAction *picked = nullptr;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || picked)
                return;
            for (QAction *a : menu->actions())
                if (!picked && pick(a))
                    picked = a;
            if (picked)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(picked).center());
            else
                menu->close();
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        poll.stop();
        EXPECT_NE(picked, nullptr);
    }
    static QToolButton *toolButton(TvdxPreviewForm *form, QAction *action)
    {
        for (QToolBar *bar : form->findChildren<QToolBar *>())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
                return b;
        return nullptr;
    }
};

struct SaveDialogCase {
    const char *where;
    const char *extension;
    // Reaches the dialog from the demo's window; the name it is to take is queued.
    std::function<void(SaveDialogs &, TfrmZPL &)> save;
    // A file an open dialog asks for first (none: the save dialog comes first).
    const char *opensFirst = nullptr;
};

// Every save dialog, a test case each.
const std::vector<SaveDialogCase> &saveDialogCases()
{
    static const std::vector<SaveDialogCase> cases = {
        {"designer: File > Save As", "vd3",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [](TvdxDesignerForm *form) {
                 vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("SaveAsCmd")));
             });
         }},
        {"designer: Ctrl+S after File > New Report", "vd3",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [](TvdxDesignerForm *form) {
                 vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("NewReportCmd")));
                 // An edit (everything a pixel to the right), then Save.
                 form->Workspace()->setFocus();
                 QTest::keyClick(form->Workspace(), Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClick(form->Workspace(), Qt::Key_Right, Qt::ControlModifier);
                 QApplication::processEvents();
                 EXPECT_TRUE(form->Modified());
                 QTest::keyClick(form, Qt::Key_S, Qt::ControlModifier);
             });
         }},
        {"designer: Save Script on the code page", "pas",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [](TvdxDesignerForm *form) {
                 QTabBar *tabs = form->Tabs();
                 QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
                 QApplication::processEvents();
                 SaveDialogs::click(vdxDesignerButton(form, QStringLiteral("SaveScriptB")));
             });
         }},
        {"designer: Report > Variables, Save", "vk3",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [&t](TvdxDesignerForm *form) {
                 t.inReportDialog(form, "VariablesCmd", [](QDialog &dialog) {
                     SaveDialogs::click(dialog.findChild<QToolButton *>(QStringLiteral("SaveB")));
                 });
             });
         }},
        {"designer: Report > Styles, Save", "vs3",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [&t](TvdxDesignerForm *form) {
                 t.inReportDialog(form, "ReportStylesCmd", [](QDialog &dialog) {
                     SaveDialogs::click(dialog.findChild<QToolButton *>(QStringLiteral("SaveB")));
                 });
             });
         }},
        {"preview: Save, Prepared Report", "vp3",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inPreview(w, [](TvdxPreviewForm *form) {
                 SaveDialogs::clickMenuItem(SaveDialogs::toolButton(form, form->SaveB), [](QAction *a) {
                     return a->property("vdxKind").toString() == QLatin1String("prepared");
                 });
             });
         }},
        {"preview: Save, PDF export", "pdf",
         [](SaveDialogs &t, TfrmZPL &w) {
             // The export's own settings dialog: OK.
             t.ui.OnShowModal = [](QDialog &) { return int(mrOk); };
             t.inPreview(w, [](TvdxPreviewForm *form) {
                 SaveDialogs::clickMenuItem(SaveDialogs::toolButton(form, form->SaveB), [](QAction *a) {
                     return a->property("vdxKind").toString() == QLatin1String("export") &&
                            a->text().contains(QLatin1String("PDF"));
                 });
             });
             t.ui.OnShowModal = nullptr;
         }},
        {"demo: Export", "pdf", [](SaveDialogs &, TfrmZPL &w) { SaveDialogs::click(w.Button1); }},
        // The PDF to process first, then where to put the result.
        {"demo: Select PDF", "pdf", [](SaveDialogs &, TfrmZPL &w) { SaveDialogs::click(w.Button2); },
         "serial-label.pdf"},
    };
    return cases;
}

class SaveDialogsEach : public SaveDialogs, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Dialogs, SaveDialogsEach, ::testing::Range(0, int(saveDialogCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(saveDialogCases()[size_t(info.param)].where));
                         });

TEST_P(SaveDialogsEach, AddsItsExtensionAndAsksBeforeReplacingAFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed: the demo's PDF buttons run it";
    const SaveDialogCase &c = saveDialogCases()[size_t(GetParam())];
    const QString bare = dir.file(QStringLiteral("saved"));
    const QString full = bare + u'.' + QLatin1String(c.extension);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file that is there, answered No" : "a new name");
        window.reset();
        TfrmZPL &w = chosen();
        if (existing) {
            ASSERT_TRUE(vdtest::writeFile(full, "old"));
        }
        if (c.opensFirst)
            ui.QueueText(dir.file(QString::fromLatin1(c.opensFirst)));
        ui.QueueText(bare);
        if (existing)
            ui.QueueAnswer(IDNO);
        c.save(*this, w);
        QApplication::processEvents();
        EXPECT_FALSE(prompts(QStringLiteral("SaveFileName")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(bare)) << "nothing under the bare name";
        const QString asked = QStringLiteral("saved.%1 already exists.\nDo you want to replace it?")
                                  .arg(QLatin1String(c.extension));
        if (!existing) {
            ASSERT_TRUE(QFileInfo::exists(full));
            EXPECT_NE(vdtest::readFile(full), QByteArray("old"));
            EXPECT_FALSE(messages().contains(asked));
        } else {
            EXPECT_TRUE(messages().contains(asked)) << messages().join(u'\n').toStdString();
            EXPECT_EQ(vdtest::readFile(full), QByteArray("old"));
        }
        ui.ClearPrompts();
    }
}

// No save dialog writes over a file the report reads or the command
// processes: a name that is the template, the database, the PDF handed to
// the script (itself, or a hard or symbolic link to it) is refused with a
// message naming both, before the dialog asks whether to replace the file,
// and the file stays as it was.
TEST_F(SaveDialogs, NoDialogWritesOverAFileTheReportReads)
{
    // The window's own database, so that a broken refusal harms only this test.
    databaseFile = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_TRUE(QFile::copy(sampleDatabase(), databaseFile));
    const QString templ = dir.file(QStringLiteral("serial-label.vd3"));
    const QString pdf = dir.file(QStringLiteral("serial-label.pdf"));
    const QString processed = dir.file(QStringLiteral("processed.pdf"));
    ASSERT_TRUE(vdtest::writeFile(processed, "%PDF-1.4 chosen to process"));
    const auto exportPdf = [](SaveDialogs &t, TfrmZPL &w) {
        t.ui.OnShowModal = [](QDialog &) { return int(mrOk); };
        t.inPreview(w, [](TvdxPreviewForm *form) {
            clickMenuItem(toolButton(form, form->SaveB), [](QAction *a) {
                return a->property("vdxKind").toString() == QLatin1String("export") &&
                       a->text().contains(QLatin1String("PDF"));
            });
        });
        t.ui.OnShowModal = nullptr;
    };
    const auto savePrepared = [](SaveDialogs &t, TfrmZPL &w) {
        t.inPreview(w, [](TvdxPreviewForm *form) {
            clickMenuItem(toolButton(form, form->SaveB), [](QAction *a) {
                return a->property("vdxKind").toString() == QLatin1String("prepared");
            });
        });
    };
    const struct {
        const char *where;
        std::function<void(SaveDialogs &, TfrmZPL &)> save;
        std::function<QString()> output; // the name typed in the dialog
        QString role, input;             // what the refusal names
        const char *opensFirst = nullptr;
    } cases[] = {
        {"preview: PDF export over the template", exportPdf, [&] { return templ; }, "template", templ},
        {"preview: PDF export over the database, linked", exportPdf,
         [&] { return softLink(databaseFile, QStringLiteral("db-soft.pdf")); }, "database", databaseFile},
        {"preview: Save, Prepared Report, over the template, hard-linked", savePrepared,
         [&] { return hardLink(templ, QStringLiteral("template-hard.vp3")); }, "template", templ},
        {"designer: File > Save As over the database, hard-linked",
         [](SaveDialogs &t, TfrmZPL &w) {
             t.inDesigner(w, [](TvdxDesignerForm *form) {
                 vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("SaveAsCmd")));
             });
         },
         [&] { return hardLink(databaseFile, QStringLiteral("db-hard.vd3")); }, "database", databaseFile},
        {"demo: Export over the PDF it processes", [](SaveDialogs &, TfrmZPL &w) { click(w.Button1); },
         [&] { return pdf; }, "PDF", pdf},
        {"demo: Select PDF over the PDF chosen, linked", [](SaveDialogs &, TfrmZPL &w) { click(w.Button2); },
         [&] { return softLink(processed, QStringLiteral("processed-soft.pdf")); }, "PDF", processed,
         "processed.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        window.reset();
        TfrmZPL &w = chosen();
        const QString input = c.input;
        const QByteArray before = vdtest::readFile(input);
        ASSERT_FALSE(before.isEmpty());
        const QString output = c.output();
        if (c.opensFirst)
            ui.QueueText(dir.file(QString::fromLatin1(c.opensFirst)));
        ui.QueueText(output);
        ui.QueueAnswer(IDYES); // replace the file that is there
        c.save(*this, w);
        QApplication::processEvents();
        QStringList said;
        for (const auto &p : ui.Prompts())
            said << p.text;
        const QString refusal = QStringLiteral("efusing to write %1: it is the same file as the %2 %3")
                                    .arg(QDir::toNativeSeparators(output), c.role, QDir::toNativeSeparators(input));
        EXPECT_TRUE(said.join(u'\n').contains(refusal)) << said.join(u'\n').toStdString();
        // Refused before anybody was asked to replace the file.
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("already exists"))) << said.join(u'\n').toStdString();
        EXPECT_TRUE(vdtest::readFile(input) == before) << "the input changed";
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("successfully")));
        ui.ClearPrompts();
    }

    // Select Report writes the PDF beside the report: a report whose PDF name
    // is the report itself, or a link to it, is not chosen.
    const QString named = dir.file(QStringLiteral("label.pdf"));
    ASSERT_TRUE(QFile::copy(templ, named));
    const QString linked = dir.file(QStringLiteral("linked.vd3"));
    ASSERT_TRUE(QFile::copy(templ, linked));
    hardLink(linked, QStringLiteral("linked.pdf"));
    for (const QString &report : {named, linked}) {
        SCOPED_TRACE(report.toStdString());
        window.reset();
        TfrmZPL &w = open();
        w.show();
        const QByteArray before = vdtest::readFile(report);
        ui.QueueText(report);
        click(w.SelectR);
        EXPECT_TRUE(messages().join(u'\n').contains(
            QStringLiteral("it is the same file as the report %1").arg(QDir::toNativeSeparators(report))))
            << messages().join(u'\n').toStdString();
        EXPECT_TRUE(vdtest::readFile(report) == before);
        EXPECT_TRUE(w.Controller()->ReportFileName().isEmpty()) << "the report was chosen all the same";
        ui.ClearPrompts();
    }

    // Export - Print writes the configured PDF: never over the database.
    window.reset();
    writeConfig(hardLink(databaseFile, QStringLiteral("Report.pdf")));
    const QByteArray database = vdtest::readFile(databaseFile);
    TfrmZPL &w = chosen();
    click(w.Button3);
    EXPECT_TRUE(messages().join(u'\n').contains(
        QStringLiteral("it is the same file as the database %1").arg(QDir::toNativeSeparators(databaseFile))))
        << messages().join(u'\n').toStdString();
    EXPECT_TRUE(vdtest::readFile(databaseFile) == database);
}

// The demo's PDF commands over a template that inherits from anc.pdf (an
// ancestor template under a PDF's name), which inherits from the serial
// sample, and whose picture object links logo.png: Export and Select PDF
// refuse, in the Save As dialog, every file the template reads (named, or
// linked hard or soft), and Select Report a report whose PDF beside it
// would be one; each with the one refusal sentence, before anybody is
// asked whether to replace a file, the file intact and the script not run.
TEST_F(SaveDialogs, DemoPdfCommandsRefuseEveryFileTheTemplateReads)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed: the demo's PDF buttons run it";
    const QString ran = dir.file(QStringLiteral("script-ran"));
    const QString script = dir.file(QStringLiteral("marks.py"));
    ASSERT_TRUE(vdtest::writeFile(script, "import sys\nopen(sys.argv[2], 'w').write('new')\nopen(" +
                                              QStringLiteral("r'%1'").arg(ran).toUtf8() + ", 'w').write('ran')\n"));
    ASSERT_TRUE(vdtest::writeFile(configPath(), QStringLiteral("[Scripts]\nFirstScript=%1\nSecondScript=%1\n")
                                                    .arg(script)
                                                    .toUtf8()));
    const QString logo = writeLogo();
    const auto writeChild = [&](const QString &name, const QString &picture) {
        return writePictureChild(name, QStringLiteral("anc.pdf"), picture);
    };
    const QString child = writeChild(QStringLiteral("child.vd3"), logo);
    const QString grand = dir.file(QStringLiteral("serial-label.vd3"));
    const QString ancestor = dir.file(QStringLiteral("anc.pdf"));
    // What was said, and whether a refusal of output over input was among it
    // before any question and nothing ran.
    const auto expectRefused = [&](const QString &output, const QString &role, const QString &input,
                                   const QByteArray &before) {
        QStringList said;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox"))
                said << p.text;
        const QString sentence = vdOutputRefusalSentence(vdOutputOverInputRefusal(output, {{role, input}}));
        EXPECT_TRUE(sentence.startsWith(QStringLiteral("Refusing to write"))) << sentence.toStdString();
        EXPECT_TRUE(said.contains(sentence)) << said.join(u'\n').toStdString();
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("already exists"))) << said.join(u'\n').toStdString();
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("Command: "))) << said.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran)) << "the script ran";
        EXPECT_TRUE(vdtest::readFile(input) == before) << "the input changed";
    };

    TfrmZPL &w = open();
    w.show();
    QApplication::processEvents();
    const QString processed = dir.file(QStringLiteral("processed.pdf"));
    ASSERT_TRUE(vdtest::writeFile(processed, "%PDF-1.4 chosen to process"));
    ui.QueueText(child);
    click(w.SelectR);
    ASSERT_EQ(w.Controller()->ReportFileName(), child);
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("child.pdf"))));
    const struct {
        const char *where;
        QPushButton *button;
        std::function<QString()> output; // the name typed in the Save As dialog
        QString role, input;             // what the refusal names
    } cases[] = {
        {"Export over the ancestor, its name typed bare", w.Button1, [&] { return dir.file(QStringLiteral("anc")); },
         "ancestor template", ancestor},
        {"Export over the grandparent, linked", w.Button1,
         [&] { return softLink(grand, QStringLiteral("grand-soft.pdf")); }, "ancestor template", grand},
        {"Export over the linked picture, hard-linked", w.Button1,
         [&] { return hardLink(logo, QStringLiteral("logo-hard.pdf")); }, "linked picture", logo},
        {"Select PDF over the ancestor", w.Button2, [&] { return ancestor; }, "ancestor template", ancestor},
        {"Select PDF over the linked picture, linked", w.Button2,
         [&] { return softLink(logo, QStringLiteral("logo-soft.pdf")); }, "linked picture", logo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        ui.ClearPrompts();
        const QByteArray before = vdtest::readFile(c.input);
        ASSERT_FALSE(before.isEmpty());
        QString output = c.output();
        if (c.button == w.Button2)
            ui.QueueText(processed); // the PDF to process
        ui.QueueText(output);
        ui.QueueAnswer(IDYES); // would replace the file that is there
        click(c.button);
        if (!output.endsWith(QLatin1String(".pdf")))
            output += QLatin1String(".pdf");
        expectRefused(output, c.role, c.input, before);
    }

    // Select Report writes its PDF beside the report: not over an ancestor or
    // a linked picture of that name.
    const struct {
        const char *where;
        QString report, role, input;
    } reports[] = {
        {"a report whose ancestor is its PDF's name", writeChild(QStringLiteral("anc.vd3"), logo), "ancestor template",
         ancestor},
        {"a report whose linked picture is its PDF's name",
         writeChild(QStringLiteral("pic.vd3"), hardLink(logo, QStringLiteral("pic.pdf"))), "linked picture",
         dir.file(QStringLiteral("pic.pdf"))},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.where);
        ui.ClearPrompts();
        const QByteArray before = vdtest::readFile(r.input);
        ui.QueueText(r.report);
        ui.QueueAnswer(IDYES);
        click(w.SelectR);
        expectRefused(vdChangeFileExt(r.report, QStringLiteral(".pdf")), r.role, r.input, before);
        EXPECT_EQ(w.Controller()->ReportFileName(), child) << "the report was chosen all the same";
    }
}

// A symbolic link made while the demo's script runs, leading the output it
// was given onto a file the template reads, does not lead the script's PDF
// there: the output is refused as it takes its name, with the one refusal
// sentence, and the file stays.
TEST_F(SaveDialogs, DemoScriptOutputLinkedMeanwhileOntoAnAncestorIsRefused)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 is not installed: the demo's PDF buttons run it";
    const QString grand = dir.file(QStringLiteral("serial-label.vd3"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VD_APP_BUILD_DIR "/serial-label.vd3"), grand));
    const QString child = dir.file(QStringLiteral("child.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"serial-label.vd3\"/>\n"));
    const QString output = dir.file(QStringLiteral("late.pdf"));
    // The script points the output's name at the grandparent, then writes
    // the output it was given.
    const QString script = dir.file(QStringLiteral("links.py"));
    ASSERT_TRUE(vdtest::writeFile(script, QStringLiteral("import os, sys\nos.symlink(r'%1', r'%2')\n"
                                                         "open(sys.argv[2], 'w').write('new')\n")
                                              .arg(grand, output)
                                              .toUtf8()));
    ASSERT_TRUE(vdtest::writeFile(configPath(), QStringLiteral("[Scripts]\nFirstScript=%1\nSecondScript=%1\n")
                                                    .arg(script)
                                                    .toUtf8()));
    const QString processed = dir.file(QStringLiteral("processed.pdf"));
    ASSERT_TRUE(vdtest::writeFile(processed, "%PDF-1.4 chosen to process"));
    TfrmZPL &w = open();
    w.show();
    ui.QueueText(child);
    click(w.SelectR);
    ASSERT_EQ(w.Controller()->ReportFileName(), child);
    const QByteArray before = vdtest::readFile(grand);
    for (QPushButton *button : {w.Button1, w.Button2}) {
        SCOPED_TRACE(button->text().toStdString());
        QFile::remove(output);
        ui.ClearPrompts();
        if (button == w.Button2)
            ui.QueueText(processed);
        ui.QueueText(output);
        click(button);
        QStringList said;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox"))
                said << p.text;
        EXPECT_TRUE(said.contains(vdOutputRefusalSentence(
            vdOutputOverInputRefusal(output, {{QStringLiteral("ancestor template"), grand}}))))
            << said.join(u'\n').toStdString();
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("successfully"))) << said.join(u'\n').toStdString();
        EXPECT_TRUE(vdtest::readFile(grand) == before) << "the grandparent was written over";
    }
}

// A template that inherits from parent.vd3, which inherits from the serial
// sample, and whose picture object links logo.png: the designer's saves (Save
// As, the script, the variables, the styles) and the preview's Print to file
// refuse each file it reads, in the file dialog before it asks whether to
// replace the file, naming both; the file stays.
TEST_F(SaveDialogs, DesignerSavesAndPrintToFileRefuseEveryFileTheTemplateReads)
{
    vdtest::CupsServer &server = vdtest::CupsServer::Shared();
    if (!server.Ok())
        GTEST_SKIP() << "no test print server: " << server.SkipReason().toStdString();
    // The print dialog lists the queues of the server now running.
    vdxGlobalPrinters()->FillPrinters();
    databaseFile = dir.file(QStringLiteral("products.sqlite"));
    ASSERT_TRUE(QFile::copy(sampleDatabase(), databaseFile));
    const QString logo = writeLogo();
    const QString child = writePictureChild(QStringLiteral("child.vd3"), QStringLiteral("parent.vd3"), logo);
    const QString grand = dir.file(QStringLiteral("serial-label.vd3"));
    const QString parent = dir.file(QStringLiteral("parent.vd3"));

    const auto saveAs = [](SaveDialogs &t, TfrmZPL &w) {
        t.inDesigner(w, [](TvdxDesignerForm *form) {
            vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("SaveAsCmd")));
        });
    };
    // The designer's other saves: the script on the code page, Report > Variables and Report > Styles.
    const auto saveScript = [](SaveDialogs &t, TfrmZPL &w) {
        t.inDesigner(w, [](TvdxDesignerForm *form) {
            QTabBar *tabs = form->Tabs();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            QApplication::processEvents();
            click(vdxDesignerButton(form, QStringLiteral("SaveScriptB")));
        });
    };
    const auto saveIn = [](const char *command) {
        return [command](SaveDialogs &t, TfrmZPL &w) {
            t.inDesigner(w, [&t, command](TvdxDesignerForm *form) {
                t.inReportDialog(form, command, [](QDialog &dialog) {
                    click(dialog.findChild<QToolButton *>(QStringLiteral("SaveB")));
                });
            });
        };
    };
    // Print in the preview; in the print dialog, Print to file checked and OK, with the mouse.
    const auto printToFile = [](SaveDialogs &t, TfrmZPL &w) {
        bool printDialog = false;
        t.ui.OnShowModal = [&printDialog](QDialog &d) {
            auto *dlg = qobject_cast<TvdxPrintDialog *>(&d);
            if (!dlg)
                return int(mrOk);
            printDialog = true;
            dlg->show();
            QApplication::processEvents();
            click(dlg->FileCB);
            EXPECT_TRUE(dlg->FileCB->isChecked());
            click(dlg->OkB);
            return dlg->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
        };
        t.inPreview(w, [](TvdxPreviewForm *form) { click(toolButton(form, form->PrintB)); });
        t.ui.OnShowModal = nullptr;
        EXPECT_TRUE(printDialog) << "the print dialog was not shown";
    };
    const struct {
        const char *where;
        std::function<void(SaveDialogs &, TfrmZPL &)> save;
        std::function<QString()> output; // the name typed in the file dialog
        QString role, input;             // what the refusal names
    } cases[] = {
        {"designer: Save As over the database", saveAs, [&] { return databaseFile; }, "database", databaseFile},
        {"designer: Save As over the linked picture, linked", saveAs,
         [&] { return softLink(logo, QStringLiteral("logo-soft.vd3")); }, "linked picture", logo},
        {"designer: Save As over the parent template", saveAs, [&] { return parent; }, "ancestor template", parent},
        {"designer: Save As over the grandparent, hard-linked", saveAs,
         [&] { return hardLink(grand, QStringLiteral("grand-hard.vd3")); }, "ancestor template", grand},
        {"designer: Save Script over the template", saveScript, [&] { return child; }, "template", child},
        {"designer: Save Script over the database, linked", saveScript,
         [&] { return softLink(databaseFile, QStringLiteral("db-soft.pas")); }, "database", databaseFile},
        {"designer: Save Script over the parent template", saveScript, [&] { return parent; }, "ancestor template",
         parent},
        {"designer: Report > Variables, Save over the linked picture", saveIn("VariablesCmd"), [&] { return logo; },
         "linked picture", logo},
        {"designer: Report > Variables, Save over the template, hard-linked", saveIn("VariablesCmd"),
         [&] { return hardLink(child, QStringLiteral("child-hard.vk3")); }, "template", child},
        {"designer: Report > Styles, Save over the grandparent, linked", saveIn("ReportStylesCmd"),
         [&] { return softLink(grand, QStringLiteral("grand-soft.vs3")); }, "ancestor template", grand},
        {"designer: Report > Styles, Save over the database, hard-linked", saveIn("ReportStylesCmd"),
         [&] { return hardLink(databaseFile, QStringLiteral("db-hard.vs3")); }, "database", databaseFile},
        {"preview: Print to file over the template", printToFile, [&] { return child; }, "template", child},
        {"preview: Print to file over the database, hard-linked", printToFile,
         [&] { return hardLink(databaseFile, QStringLiteral("db-hard.pdf")); }, "database", databaseFile},
        {"preview: Print to file over the grandparent", printToFile, [&] { return grand; }, "ancestor template", grand},
        {"preview: Print to file over the linked picture, linked", printToFile,
         [&] { return softLink(logo, QStringLiteral("logo-soft.pdf")); }, "linked picture", logo},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        window.reset();
        TfrmZPL &w = open();
        w.show();
        QApplication::processEvents();
        ui.QueueText(child);
        click(w.SelectR);
        ui.ClearPrompts();
        const QByteArray before = vdtest::readFile(c.input);
        ASSERT_FALSE(before.isEmpty());
        const QString output = c.output();
        ui.QueueText(output);
        ui.QueueAnswer(IDYES); // would replace the file that is there
        c.save(*this, w);
        QApplication::processEvents();
        QStringList said;
        for (const auto &p : ui.Prompts())
            if (p.kind == QLatin1String("MessageBox") || p.kind == QLatin1String("MessageDlg"))
                said << p.text;
        const QString refusal = QStringLiteral("Refusing to write %1: it is the same file as the %2 %3")
                                    .arg(QDir::toNativeSeparators(output), c.role, QDir::toNativeSeparators(c.input));
        EXPECT_TRUE(said.join(u'\n').contains(refusal)) << said.join(u'\n').toStdString();
        // Refused before anybody was asked to replace the file.
        EXPECT_FALSE(said.join(u'\n').contains(QLatin1String("already exists"))) << said.join(u'\n').toStdString();
        EXPECT_TRUE(vdtest::readFile(c.input) == before) << "the input changed";
        // A lost input is put back: the next case reads it.
        if (vdtest::readFile(c.input) != before) {
            QFile::remove(c.input);
            EXPECT_TRUE(vdtest::writeFile(c.input, before));
        }
        ui.ClearPrompts();
    }
}

} // namespace
