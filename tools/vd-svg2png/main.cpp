// vd-svg2png in.svg out W H: loads an SVG picture through the picture-format
// registry and draws it W x H. The suffix of out picks the format: ".emf"
// records an enhanced metafile, ".ppm" (on white), ".png" and the other
// image formats draw on an image.
#include "ToolCli.h"
#include "core/vdPictureGraphics.h"
#include "platform/AtomicFile.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/ImageFile.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "svg/vdSVGEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>

namespace {

const char kUsage[] = "usage: vd-svg2png in.svg out.png|.ppm|.emf W H\n"
                      "  draws the SVG picture W x H pixels (1 to 16384); the extension of out picks the format\n";

int fail(const QString &message)
{
    return vdtool::Fail(message);
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-svg2png", kUsage, argc, argv); rc >= 0)
        return rc;
    vdtool::Init();
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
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
    vdtool::StopOnSignalKeeping(out);
    try {
        TSVGEnvironment::SetBaseDirectory(QFileInfo(in).absolutePath());
        QFile f(in);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1: %2").arg(in, f.errorString()));
        std::unique_ptr<TGraphic> g = GetGraphicFormats()->LoadFromStream(f);
        if (!g)
            return fail(QStringLiteral("%1 is no picture the registry knows").arg(in));
        const TRect rect(0, 0, w, h);
        if (suffix == QLatin1String("emf")) {
            EmfRecorderCanvas canvas(w, h);
            GetGraphicFormats()->Draw(canvas, g.get(), rect, gqHiQuality);
            if (const TvdSaveResult r = vdAtomicSaveBytes(out, canvas.finish()); !r.ok())
                return fail(QStringLiteral("cannot write %1: %2").arg(out, r.reason));
            return 0;
        }
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        // Formats without alpha show the drawing on white.
        image.fill(suffix == QLatin1String("png") ? Qt::transparent : Qt::white);
        {
            QPainterCanvas canvas(image);
            GetGraphicFormats()->Draw(canvas, g.get(), rect, gqHiQuality);
        }
        const QImage saved = suffix == QLatin1String("png") ? image : image.convertToFormat(QImage::Format_RGB888);
        if (const QString why = vdSaveImageFile(saved, out, suffix.toLatin1().constData()); !why.isEmpty())
            return fail(QStringLiteral("cannot write %1: %2").arg(out, why));
    } catch (const Exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
