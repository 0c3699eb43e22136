// The code editor on its own: opens a script file with colouring, the
// gutter and its marks.
//   vd-scriptedit FILE [--language L] [--line N] [--breakpoint N] [--active-line N] [--grab OUT.png]
// --language defaults by extension (.pas, .cpp, .js, .vb, .sql); --line puts
// the caret (and the view) on that line; --breakpoint marks a line as the
// debugger would, --active-line shows it as the line a run stopped at;
// --grab renders offscreen into a PNG.
#include "ToolCli.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

QString languageOf(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("cpp") || ext == QLatin1String("c"))
        return QStringLiteral("D++Edirud");
    if (ext == QLatin1String("js"))
        return QStringLiteral("JScript");
    if (ext == QLatin1String("vb") || ext == QLatin1String("bas"))
        return QStringLiteral("DadavOvurid");
    if (ext == QLatin1String("sql"))
        return QStringLiteral("SQL");
    return QStringLiteral("VevuvaRirivo");
}

} // namespace

int main(int argc, char **argv)
{
    static const char usage[] = "usage: vd-scriptedit FILE [--language L] [--line N] [--breakpoint N] [--active-line N]\n"
                                "                     [--grab OUT.png]\n"
                                "  edits a script with the report designer's code editor;\n"
                                "  --grab draws it offscreen into a PNG and exits\n";
    if (const int rc = vdtool::Begin("vd-scriptedit", usage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command =
        vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--language"), QStringLiteral("--line"),
                                               QStringLiteral("--breakpoint"), QStringLiteral("--active-line")});
    // The script file is a plain word the shared reader does not know.
    QStringList files;
    QString problem, grabTo;
    for (int i = 1; i < argc; ++i) {
        const QString a = vdtool::Argument(argv[i]);
        QString twice;
        if (a == QLatin1String("--grab") && i + 1 < argc
            && !vdtool::TakeOneFile(a, vdtool::Argument(argv[i + 1]), grabTo, twice) && problem.isEmpty())
            problem = twice;
        if (a == QLatin1String("--language") || a == QLatin1String("--line") || a == QLatin1String("--grab")
            || a == QLatin1String("--breakpoint") || a == QLatin1String("--active-line")) {
            ++i;
            continue;
        }
        if (vdtool::IsOption(a) && problem.isEmpty())
            problem = QStringLiteral("unknown argument ") + a;
        else
            files << a;
    }
    // Nothing is read yet: a picture written over the script would leave neither.
    if (problem.isEmpty() && files.size() == 1)
        if (const int rc = vdtool::RefuseOutputOverInput({command.grabTo}, {{QStringLiteral("script"), files.first()}});
            rc >= 0)
            return rc;
    if (!command.grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(command.grabTo);
    if (!vdtool::Init(command.grabTo.isEmpty() && problem.isEmpty()))
        return 1;
    QApplication app(argc, argv);
    if (!problem.isEmpty())
        return vdtool::Usage(problem);
    if (command.problem.endsWith(QLatin1String(" needs a value")))
        return vdtool::Usage(command.problem);
    if (files.size() != 1)
        return vdtool::Usage(files.isEmpty() ? QStringLiteral("no script file") : QStringLiteral("one script file only"));
    QFile f(files.first());
    if (!f.open(QIODevice::ReadOnly))
        return vdtool::Fail(QStringLiteral("cannot read %1: %2").arg(files.first(), f.errorString()));
    const QStringList lines = vdxScriptFileLines(f.readAll());

    TvdxSyntaxMemo memo;
    memo.setWindowTitle(QFileInfo(files.first()).fileName());
    memo.resize(800, 560);
    memo.SetSyntax(command.values.value(QStringLiteral("--language"), languageOf(files.first())));
    memo.SetLines(lines);
    // Line numbers of the options, 0 where not given.
    double line = 0, bp = 0, active = 0;
    for (const auto &[option, value] : {std::pair(QStringLiteral("--line"), &line),
                                        std::pair(QStringLiteral("--breakpoint"), &bp),
                                        std::pair(QStringLiteral("--active-line"), &active)})
        if (command.values.contains(option) &&
            !vdtool::ReadNumber(option, command.values.value(option), 1, 1e9, true, value, &problem))
            return vdtool::Usage(problem);
    if (bp > 0)
        memo.AddBreakPoint(int(bp));
    if (active > 0) {
        memo.SetActiveLine(int(active));
        for (int i = 1; i <= memo.Lines().size(); ++i)
            memo.SetRunLine(i, !memo.Lines()[i - 1].trimmed().isEmpty());
    }
    memo.show();
    app.processEvents();
    if (line > 0)
        memo.SetPos(1, int(line));
    memo.setFocus();
    if (command.grabTo.isEmpty())
        return app.exec();
    app.processEvents();
    const QImage image = memo.grab().toImage();
    if (const QString why = vdSaveImageFile(image, command.grabTo); !why.isEmpty())
        return vdtool::CannotWrite(command.grabTo, why);
    return 0;
}
