// The designer window over a report template.
//   vd-design FILE.vd3                 opens the window
//   vd-design FILE.vd3 --grab OUT.png  renders it offscreen to a PNG and exits
//   vd-design FILE.vd3 --code ...      opens on the code page (the report's script)
//   vd-design FILE.vd3 --edit NAME ... opens the double-click editor of an object
//                                      (with --grab, the editor's window is grabbed);
//                                      Report, Data, Variables: the report's dialogs
//   vd-design FILE.vd3 --styles ...    opens the style editor (Report > Styles...)
//   vd-design FILE.vd3 --preview ...   runs File > Preview (with --grab, the
//                                      preview's window is grabbed once the
//                                      report is built, and the number of its
//                                      pages printed)
//   vd-design FILE.vd3 --db FILE [--dataset NAME=SOURCE]... ...
//                                      gives the template the tables and queries
//                                      of a SQLite file as data sets, bound
//                                      before the template loads (the data
//                                      options of every tool)
// A file that does not exist opens in the window as a new design that Save
// writes under that name (offscreen, with --grab, it is refused). A file
// that cannot be read is named with its cause, in the window's box and on
// standard error, and the program exits 1 once the box is closed; a
// session whose last save failed exits 1 too. One whose ancestors cannot be
// taken opens without them, saying so; with --grab it exits 1 instead.
//   vd-design --wizard --db FILE --dataset NAME[=SOURCE] --fields A,B [--group G]...
//             [--columnar] [--landscape] [--style NAME] -o OUT.vd3
//                                    runs the standard report wizard's Finish
//                                    headless over the data set NAME (a table
//                                    of the file, or the one bound) and saves
//                                    the result
#include "DesignSession.h"
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "app/startup/vdProgramFilters.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_export.h"
#include "report/vdxDsgnIntf.h"
#include "platform/ImageFile.h"
#include "platform/Interrupt.h"
#include "preview/window/vdxPreviewForm.h"
#include "engine/vdxPreviewPages.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-design FILE.vd3 [--db FILE [--dataset NAME=SOURCE]...] [--code]\n"
                      "                 [--edit NAME | --styles | --preview] [--grab OUT.png]\n"
                      "       vd-design --wizard --db FILE --dataset NAME[=SOURCE] --fields A,B [--group G]...\n"
                      "                 [--columnar] [--landscape] [--style NAME] -o OUT.vd3\n" VD_TOOL_DATA_USAGE;

// The template opened in the window as File > Open opens it (its engine
// options kept, what the reader could not resolve kept for a save, its errors
// shown); false (with the reason on standard error) when it cannot be read.
// A run to follow (Preview) names the template's faults itself, with their
// chains: its reader's lines of them are not said first.
bool openTemplate(TvdxDesignerForm *form, TvdxReport &report, const QString &file, bool runFollows)
{
    const QString shownName = QDir::toNativeSeparators(file);
    auto cannotLoad = [&shownName](const QString &cause) {
        std::fprintf(stderr, "vd-design: cannot load %s: %s\n", qPrintable(shownName), qPrintable(cause));
        std::fflush(stderr);
    };
    // The cause is the one the window's box gives, said as the box shows.
    bool said = false;
    const QMetaObject::Connection saying = QObject::connect(
        form, &TvdxDesignerForm::designNotLoaded, form, [&](const QString &, const QStringList &causes) {
            said = true;
            cannotLoad(causes.join(QLatin1String("; ")));
        });
    const bool loaded = form->LoadFile(file);
    QObject::disconnect(saying);
    if (loaded) {
        // What the reader skipped is said, not only shown in the window.
        for (const QString &line : report.Errors())
            if (!runFollows || !report.IsTemplateFault(line))
                std::fprintf(stderr, "vd-design: %s: %s\n", qPrintable(shownName), qPrintable(line));
        return true;
    }
    if (!said)
        cannotLoad(report.Errors().isEmpty() ? QStringLiteral("not a readable template")
                                             : report.Errors().join(QLatin1String("; ")));
    return false;
}

// Runs the object's double-click editor; with a grab file the editor's
// window is saved instead of waiting for the user.
int editObject(TvdxDesignerForm *form, TvdxReport &report, const QString &name, const QString &grabFile,
               HeadlessUiProvider &headless)
{
    int status = 0;
    bool shown = false;
    if (!grabFile.isEmpty())
        headless.OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            QApplication::processEvents();
            shown = true;
            if (const QString why = vdSaveImageFile(dialog.grab().toImage(), grabFile); !why.isEmpty())
                status = vdtool::CannotWrite(grabFile, why);
            return int(mrCancel);
        };
    // "Report", "Data", "Variables" and "Styles" open the report's own
    // dialogs through the window's commands.
    static const std::pair<const char *, const char *> reportDialogs[] = {{"Report", "ReportOptionsCmd"},
                                                                          {"Data", "ReportDataCmd"},
                                                                          {"Variables", "VariablesCmd"},
                                                                          {"Styles", "ReportStylesCmd"}};
    QAction *command = nullptr;
    for (const auto &[dialogName, commandName] : reportDialogs)
        if (name == QLatin1String(dialogName))
            command = vdxDesignerAction(form, QString::fromLatin1(commandName));
    std::unique_ptr<TvdxComponentEditor> editor;
    if (!command) {
        auto *object = qobject_cast<TvdxComponent *>(report.FindObject(name));
        if (!object) {
            std::fprintf(stderr, "vd-design: no object named %s\n", qPrintable(name));
            return 1;
        }
        if (object->Page())
            form->SetPage(object->Page());
        editor.reset(vdxComponentEditorRegistry().GetComponentEditor(object, form, nullptr));
        if (!editor || !editor->HasEditor()) {
            std::fprintf(stderr, "vd-design: %s has no editor\n", qPrintable(name));
            return 1;
        }
    }
    try {
        if (command)
            command->trigger();
        else
            editor->Edit();
    } catch (const Exception &e) {
        std::fprintf(stderr, "vd-design: %s\n", qPrintable(e.message()));
        return 1;
    }
    if (!grabFile.isEmpty() && !shown) {
        std::fprintf(stderr, "vd-design: the editor of %s opened no window\n", qPrintable(name));
        status = 1;
    }
    return status;
}

// The wizard without a window: its form filled from the options, Finish,
// the result saved.
int runWizard(int argc, char **argv)
{
    QString table, out, style;
    QStringList fields, groups;
    bool columnar = false, landscape = false;
    vdtool::TDataOptions dataOptions;
    const QStringList args = vdtool::Arguments(argc, argv);
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // The data set the report is made over: one of the file's tables by
        // its name, or one bound here.
        if (a == QLatin1String("--dataset") && hasValue && !args[i + 1].contains(QLatin1Char('=')))
            table = args[++i];
        else if (dataOptions.Take(args, i)) {
            if ((a == QLatin1String("--dataset") || a == QLatin1String("--query")) && !dataOptions.Bindings().isEmpty())
                table = dataOptions.Bindings().last().name;
        } else if (a == QLatin1String("--fields") && hasValue)
            fields = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--group") && hasValue)
            groups << args[++i];
        else if (a == QLatin1String("--style") && hasValue)
            style = args[++i];
        else if (QString twice; (a == QLatin1String("-o") || a == QLatin1String("--output")) && hasValue) {
            if (!vdtool::TakeOneFile(a, args[++i], out, twice))
                return vdtool::Usage(twice);
        } else if (a == QLatin1String("--columnar"))
            columnar = true;
        else if (a == QLatin1String("--landscape"))
            landscape = true;
        else
            return vdtool::Usage(QStringLiteral("--wizard does not take ") + a);
    }
    QString dataError;
    if (!dataOptions.Check(dataError))
        return vdtool::Usage(dataError);
    if (table.isEmpty() || out.isEmpty() || (dataOptions.Database().isEmpty() && dataOptions.Bindings().isEmpty()))
        return vdtool::Usage(QStringLiteral("--wizard needs --db FILE, --dataset NAME and -o OUT.vd3"));
    if (const int rc = vdtool::RefuseOutputOverInput({out}, dataOptions.Inputs()); rc >= 0)
        return rc;
    vdtool::StopOnSignalKeeping(out);
    vdtool::Init();
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    HeadlessUiProvider headless;
    TvdScopedUiProvider quiet(&headless);

    vdtool::TDataSets sets;
    QString error;
    if (!sets.Open(dataOptions, error)) {
        // A stop while a locked file was waited for is no failure of the data.
        if (vdInterruptRequested())
            vdExitStopped();
        std::fprintf(stderr, "vd-design: %s\n", qPrintable(error));
        return 1;
    }
    TvdxReport report;
    TvdxStdWizardForm form(nullptr, nullptr, &report, false);
    auto fail = [](const QString &why) { return vdtool::Fail(why); };
    if (!form.SelectDataSet(table))
        return fail(QStringLiteral("the database has no table \"%1\"").arg(table));
    if (fields.isEmpty())
        form.AddAllFields();
    else if (!form.ChooseFields(fields))
        return fail(QStringLiteral("the table %1 lacks one of the fields %2").arg(table, fields.join(QLatin1Char(','))));
    if (!form.ChooseGroups(groups))
        return fail(QStringLiteral("the groups %1 are not among the fields").arg(groups.join(QLatin1Char(','))));
    if (!style.isEmpty() && !form.SelectStyle(style))
        return fail(QStringLiteral("no style set \"%1\"").arg(style));
    form.ColumnarRB->setChecked(columnar);
    form.TabularRB->setChecked(!columnar);
    form.LandscapeRB->setChecked(landscape);
    form.PortraitRB->setChecked(!landscape);
    form.Finish();
    if (form.result() != QDialog::Accepted)
        return fail(headless.Prompts().isEmpty() ? QStringLiteral("the wizard failed") : headless.Prompts().last().text);
    try {
        report.SaveToFile(out);
    } catch (const Exception &e) {
        return fail(e.message());
    }
    return 0;
}

// File > Preview through the window's command. With a grab file the preview
// is grabbed once the report is built in it; a run that ends without pages
// says why.
int previewReport(TvdxDesignerForm *form, TvdxReport &report, const QString &grabFile, HeadlessUiProvider &headless)
{
    QAction *command = vdxDesignerAction(form, QStringLiteral("PreviewCmd"));
    if (!command) {
        std::fprintf(stderr, "vd-design: the window has no Preview command\n");
        return 1;
    }
    if (grabFile.isEmpty()) {
        command->trigger();
        return 0;
    }
    int status = 1, pages = -1;
    const qsizetype promptsBefore = headless.Prompts().size();
    bool built = false;
    report.OnEndDoc = [&built](TvdxReport *) { built = true; };
    TvdxPreviewForm::ShowModalHook() = [&](TvdxPreviewForm *preview) {
        // The report is built on the report's timer once the window shows;
        // a run that fails closes the window or reports its errors.
        while (!(built && !report.IsReportActionRunning()) && preview->isVisible() &&
               headless.Prompts().size() == promptsBefore && !vdInterruptRequested())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        TvdxCustomPreviewPages *shown = preview->PreviewControl() ? preview->PreviewControl()->PreviewPages() : nullptr;
        if (built && shown && shown->Count() > 0) {
            pages = shown->Count();
            status = 0;
            if (const QString why = vdSaveImageFile(preview->grab().toImage(), grabFile); !why.isEmpty())
                status = vdtool::CannotWrite(grabFile, why);
        }
        return int(mrOk);
    };
    command->trigger();
    TvdxPreviewForm::ShowModalHook() = nullptr;
    report.OnEndDoc = nullptr;
    // Stopped: the picture was not taken, and that was said.
    if (vdInterruptRequested())
        vdExitStopped();
    if (pages < 0) {
        QStringList said;
        for (qsizetype i = promptsBefore; i < headless.Prompts().size(); ++i)
            said << headless.Prompts().at(i).text.trimmed();
        std::fprintf(stderr, "vd-design: the preview shows no pages%s%s\n",
                     said.isEmpty() ? "" : ": ", qPrintable(said.join(QLatin1String("; "))));
        if (const QString hint = vdtool::UnboundDataSetHint(report); !hint.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(hint.mid(1)));
        return 1;
    }
    std::printf("%d pages\n", pages);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-design", kUsage, argc, argv); rc >= 0)
        return rc;
    if (argc > 1 && qstrcmp(argv[1], "--wizard") == 0)
        return runWizard(argc, argv);
    QString file, grabFile, editName;
    vdtool::TDataOptions dataOptions;
    bool codePage = false, preview = false;
    const QStringList args = vdtool::Arguments(argc, argv);
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (dataOptions.Take(args, i))
            continue;
        if (QString twice; a == QLatin1String("--grab") && hasValue) {
            if (!vdtool::TakeOneFile(a, args[++i], grabFile, twice))
                return vdtool::Usage(twice);
        } else if (a == QLatin1String("--preview"))
            preview = true;
        else if (a == QLatin1String("--edit") && hasValue)
            editName = args[++i];
        else if (a == QLatin1String("--code"))
            codePage = true;
        else if (a == QLatin1String("--styles"))
            editName = QStringLiteral("Styles");
        else if (a == QLatin1String("--grab") || a == QLatin1String("--edit"))
            return vdtool::Usage(a + QStringLiteral(" needs a value"));
        else if (a.startsWith(QLatin1String("--")))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
        else if (!file.isEmpty())
            return vdtool::Usage(QStringLiteral("one template at a time"));
        else
            file = a;
    }
    if (QString error; !dataOptions.Check(error))
        return vdtool::Usage(error);
    if (file.isEmpty())
        return vdtool::Usage(QStringLiteral("no template given"));
    if (preview && !editName.isEmpty())
        return vdtool::Usage(QStringLiteral("--preview and --edit or --styles do not go together"));
    const bool batch = !grabFile.isEmpty();
    // Nothing is read yet: a picture written over the template or its
    // database would leave neither.
    QList<vdtool::TInputFile> inputs = dataOptions.Inputs();
    inputs.prepend({QStringLiteral("template"), file});
    if (const int rc = vdtool::RefuseOutputOverInput({grabFile}, inputs); rc >= 0)
        return rc;
    // Ctrl+C or SIGTERM ends the window as it ends the tools, a report
    // script that loops in a run from it included.
    if (batch)
        vdtool::StopOnSignalKeeping(grabFile);
    else
        vdtool::StopOnSignal(QStringLiteral("stopped"));
    // Offscreen with --grab; a window wants a display.
    if (!vdtool::Init(!batch))
        return 1;
    QApplication app(argc, argv);
    vdRegisterObjectKinds();
    HeadlessUiProvider headless;
    std::unique_ptr<TvdScopedUiProvider> quiet;
    if (batch)
        quiet = std::make_unique<TvdScopedUiProvider>(&headless);

    // Offscreen the window keeps no settings: an empty settings folder, thrown
    // away afterwards, gives the layout of a first start.
    QTemporaryDir settings;
    if (batch) {
        vdSetSettingsRoot(settings.path());
        vdOnStopExit([path = settings.path()] { QDir(path).removeRecursively(); });
    }

    // The designer's preview offers the program's export filters.
    const auto pdfExport = vdCreateProgramPdfExport(nullptr);
    // The data sets exist before the template loads: its references find
    // them by name, so nothing is reported missing.
    vdtool::TDataSets data;
    if (QString dataError; !data.Open(dataOptions, dataError)) {
        if (vdInterruptRequested())
            vdExitStopped();
        std::fprintf(stderr, "vd-design: %s\n", qPrintable(dataError));
        return 1;
    }
    TvdxReport report(data.Owner());
    auto *form = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
    report.SetDesigner(form);
    form->FreeOnClose = false;
    // The last save of the session decides, with the load, how it ends.
    bool saveFailed = false;
    QObject::connect(form, &TvdxDesignerForm::designSaved, form,
                     [&saveFailed](bool written) { saveFailed = !written; });
    // A window shows the load's messages over it.
    if (!batch && editName.isEmpty() && !preview)
        form->show();
    const QFileInfo info(file);
    bool loaded = true;
    // What the template stores but could not be read (a damaged picture).
    bool lostData = false;
    if (!batch && !info.exists() && !info.isSymLink())
        vdtool::NewDesign(form, report, data, file);
    else {
        loaded = openTemplate(form, report, file, preview);
        lostData = loaded && vdtool::LosesStoredData(report.Errors());
        data.LinkTo(report);
        form->UpdateDataTree();
    }
    // A file that did not load was named in the window and on standard
    // error: an empty designer left open (or its picture) would pass for it.
    if (!loaded) {
        delete form;
        return 1;
    }
    // What the template reads besides (its ancestors, its pictures) is known now.
    if (const int rc = vdtool::RefuseOutputOverReport(report); rc >= 0) {
        delete form;
        return rc;
    }
    // Ancestors that could not be taken (missing, no file, in a circle),
    // said above: the design shows without them, and its picture (or its
    // editor's) would pass for the template's.
    if (batch && !preview && !report.TemplateFaults().isEmpty()) {
        delete form;
        return 1;
    }
    // A run would leave out what the template stores but could not be read
    // (a damaged picture): refused as every tool that runs a template refuses it.
    if (preview && lostData) {
        vdtool::Fail(vdtool::LostStoredDataMessage(QDir::toNativeSeparators(file)));
        delete form;
        return 1;
    }
    if (!editName.isEmpty()) {
        const int status = editObject(form, report, editName, grabFile, headless);
        delete form;
        return status;
    }
    if (preview) {
        form->show();
        QApplication::processEvents();
        if (batch) {
            form->showNormal();
            form->resize(1024, 768);
            QApplication::processEvents();
        }
        const int status = previewReport(form, report, grabFile, headless);
        if (batch || status != 0) {
            delete form;
            return status;
        }
    }
    if (!batch) {
        form->show();
        // The keys go to the window from the start (Ctrl+S saves), also on
        // a display without a window manager to hand it the focus.
        form->activateWindow();
        if (codePage)
            form->SwitchToCodeWindow();
        const int result = app.exec();
        delete form;
        return !saveFailed ? result : 1;
    }
    // Offscreen: a fixed window size (a first start opens maximized on the
    // offscreen screen, which is smaller).
    form->show();
    QApplication::processEvents();
    form->showNormal();
    form->resize(1024, 768);
    QApplication::processEvents();
    if (codePage) {
        form->SwitchToCodeWindow();
        QApplication::processEvents();
    }
    int status = 0;
    if (const QString why = vdSaveImageFile(form->grab().toImage(), grabFile); !why.isEmpty())
        status = vdtool::CannotWrite(grabFile, why);
    delete form;
    return status;
}
