// vd-svgdump [--paths] file.svg: prints the resolved element tree of an SVG
// file, with each element's geometry when asked. A file that is no
// well-formed SVG document is refused with what is wrong with it.
#include "ToolCli.h"
#include "ToolSvgCheck.h"
#include "platform/Exception.h"
#include "svg/vdSVGDump.h"
#include "svg/vdSVGEnvironment.h"
#include "svg/vdSVGRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {

const char kUsage[] = "usage: vd-svgdump [--paths] file.svg\n"
                      "  prints the resolved element tree; --paths adds each element's geometry\n";

// Why the file is no SVG document (it cannot be read, is no well-formed
// XML, or its root is no svg element); empty when it is one.
QString notSvg(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open %1: %2").arg(file, f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
    return vdtool::SvgDocumentProblem(file, bytes);
}

} // namespace

int main(int argc, char **argv)
{
    // Text geometry needs the font machinery of a GUI application.
    if (const int rc = vdtool::Begin("vd-svgdump", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QGuiApplication app(argc, argv);
    QStringList args = vdtool::Arguments(argc, argv).mid(1);
    const bool paths = args.removeAll(QStringLiteral("--paths")) > 0;
    for (const QString &a : args)
        if (vdtool::IsOption(a))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
    if (args.size() != 1)
        return vdtool::Usage(args.isEmpty() ? QStringLiteral("no SVG file given")
                                            : QStringLiteral("one SVG file at a time"));
    const QString why = notSvg(args.at(0));
    if (!why.isEmpty())
        return vdtool::Fail(why);
    try {
        TSVGEnvironment::SetBaseDirectory(QFileInfo(args.at(0)).absolutePath());
        TSVGRootObj root;
        root.LoadFromFile(args.at(0));
        const QByteArray out = SVGDumpTree(root, paths).toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    } catch (const Exception &e) {
        return vdtool::Fail(e.message());
    }
    return vdtool::FinishOutput();
}
