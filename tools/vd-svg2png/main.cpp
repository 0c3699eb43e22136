// vd-svg2png in.svg out W H: loads an SVG picture through the picture-format
// registry and draws it W x H. The suffix of out picks the format: ".emf"
// records an enhanced metafile, ".ppm" (on white), ".png" and the other
// image formats draw on an image.
#include "ToolCli.h"
#include "ToolSvgCheck.h"
#include "core/vdPictureGraphics.h"
#include "platform/AtomicFile.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/ImageFile.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cctype>
#include <malloc.h>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-svg2png in.svg out.png|.ppm|.emf W H\n"
                      "  draws the SVG picture W x H pixels (1 to 16384); the extension of out picks the format\n";

// A picture as screens show it: 96 pixels per inch, with or without an
// application (which would say so of its screen).
constexpr int kDotsPerMeter = 3780;

int fail(const QString &message)
{
    return vdtool::Fail(message);
}

// Whether drawing the document may need fonts, which only a GUI application
// gives. The reader measures text (text, tspan, textPath) while it loads, and
// an image may hold a drawing of its own; no other element touches a font.
// What is not plain 8-bit XML (UTF-16, compressed) or may define elements
// through entities is taken to need them.
bool mayNeedFonts(const QByteArray &bytes)
{
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && std::isspace(uchar(bytes[start])))
        ++start;
    if (start >= bytes.size() || bytes[start] != '<' || bytes.contains('\0') || bytes.contains("<!ENTITY"))
        return true;
    for (const char *name : {"text", "tspan", "image"})
        for (qsizetype at = bytes.indexOf(name, 1); at > 0; at = bytes.indexOf(name, at + 1))
            if (bytes[at - 1] == '<' || bytes[at - 1] == ':')
                return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-svg2png", kUsage, argc, argv); rc >= 0)
        return rc;
    const QStringList args = vdtool::Arguments(argc, argv);
    for (const QString &a : args.mid(1))
        if (vdtool::IsOption(a))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
    bool okW = false, okH = false;
    const int w = args.size() == 5 ? args.at(3).toInt(&okW) : 0;
    const int h = args.size() == 5 ? args.at(4).toInt(&okH) : 0;
    if (args.size() != 5)
        return vdtool::Usage(QStringLiteral("give the SVG file, the output file, the width and the height"));
    if (!okW || !okH || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return vdtool::Usage(QStringLiteral("the width and height are whole numbers from 1 to 16384"));
    const QString in = args.at(1), out = args.at(2);
    const QString suffix = QFileInfo(out).suffix().toLower();
    // Nothing is read yet: a picture written over the SVG would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({out}, {{QStringLiteral("SVG file"), in}}); rc >= 0)
        return rc;
    vdtool::StopOnSignalKeeping(out);
    // One picture and out: the heap only grows. Blocks the reader and the
    // painter free are taken again instead of being unmapped or trimmed and
    // faulted in afresh, and the heap grows in large steps.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 16 << 20);
    QFile f(in);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1: %2").arg(in, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(in, f.errorString()));
    // Starting Qt's GUI side (its platform, plugins and fonts) costs more than
    // drawing most pictures: only a picture that may need fonts gets it, and
    // only it needs the platform settled.
    std::unique_ptr<QGuiApplication> app;
    if (mayNeedFonts(bytes)) {
        vdtool::Init();
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    try {
        TSVGEnvironment::SetBaseDirectory(QFileInfo(in).absolutePath());
        QBuffer source(&bytes);
        source.open(QIODevice::ReadOnly);
        std::unique_ptr<TGraphic> g = GetGraphicFormats()->LoadFromStream(source);
        if (!g)
            return fail(QStringLiteral("%1 is no picture the registry knows").arg(in));
        // The picture reader takes what it can of a file that is no
        // well-formed document (bad UTF-8, an entity naming itself) and would
        // draw a blank or partial picture: such a file is refused by its error.
        if (const QString why = vdtool::SvgDocumentProblem(in, bytes); !why.isEmpty())
            return fail(why);
        const TRect rect(0, 0, w, h);
        if (suffix == QLatin1String("emf")) {
            EmfRecorderCanvas canvas(w, h);
            GetGraphicFormats()->Draw(canvas, g.get(), rect, gqHiQuality);
            if (const TvdSaveResult r = vdAtomicSaveBytes(out, canvas.finish()); !r.ok())
                return vdtool::CannotWrite(out, r.reason);
            vdtool::Leave();
        }
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        // Formats without alpha show the drawing on white.
        image.fill(suffix == QLatin1String("png") ? Qt::transparent : Qt::white);
        {
            QPainterCanvas canvas(image);
            GetGraphicFormats()->Draw(canvas, g.get(), rect, gqHiQuality);
        }
        const QImage saved = suffix == QLatin1String("png") ? image : image.convertToFormat(QImage::Format_RGB888);
        // Before a format Qt writes itself, Qt still loads every image plugin
        // to ask whether it writes the format instead: none is looked for.
        if (QStringList{QStringLiteral("png"), QStringLiteral("ppm"), QStringLiteral("bmp")}.contains(suffix))
            QCoreApplication::setLibraryPaths({});
        if (const QString why = vdSaveImageFile(saved, out, suffix.toLatin1().constData()); !why.isEmpty())
            return vdtool::CannotWrite(out, why);
    } catch (const Exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    vdtool::Leave();
}
