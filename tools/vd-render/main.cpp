// vd-render TEMPLATE OUT.png|OUT.jpg|OUT.bmp|OUT.emf [--page N] [--scale S]
// Draws the views of one report page of a template as they print: onto an
// image (the file's extension picks the format) or into an enhanced metafile.
#include "ToolCli.h"
#include "ToolReport.h"
#include "app/startup/vdObjectKinds.h"
#include "platform/AtomicFile.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/Exception.h"
#include "platform/ImageFile.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <cmath>

namespace {

const char kUsage[] = "usage: vd-render TEMPLATE OUT.png|OUT.jpg|OUT.bmp|OUT.emf [--page N] [--scale S]\n"
                      "  draws report page N (1, the first, by default) of the template at scale S\n"
                      "  (1 by default, at most 50); the extension of OUT picks the format\n";

// The image format of an output file's extension; empty for one we cannot write.
QByteArray imageFormat(const QString &file)
{
    // Lowercasing and folding "jpeg" into "jpg" lets OUT.JPEG and out.jpg give the same format.
    const QString suffix = QFileInfo(file).suffix().toLower();
    const QByteArray format = suffix == QLatin1String("jpeg") ? QByteArray("jpg") : suffix.toLatin1();
    // A format must be in this list and also have a writer in the running Qt, since some writers
    // come from plugins. A suffix such as "gif" is turned down even if Qt could write it.
    for (const char *known : {"png", "jpg", "bmp"})
        if (format == known && QImageWriter::supportedImageFormats().contains(format))
            return format;
    return {};
}

// A view that cannot be drawn (a damaged metafile picture) fails the page,
// by the view's name; nothing is written then.
void drawViews(Canvas &canvas, const QList<TvdxView *> &views, double scale)
{
    // List order is drawing order: a later view paints over an earlier one.
    for (TvdxView *v : views) {
        if (!v->Visible() || !v->Printable())
            continue;
        // Saved and restored around each view, so that pen, clip or other state set by one does
        // not carry over to the next.
        canvas.SaveDC();
        try {
            v->Draw(canvas, scale, scale, 0, 0);
        } catch (const Exception &e) {
            // Thrown again with the view's name in front; main catches it and reports it through
            // notDrawn.
            throw Exception(QStringLiteral("%1 cannot be drawn: %2").arg(v->Name(), e.message()));
        }
        canvas.RestoreDC();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-render", kUsage, argc, argv); rc >= 0)
        return rc;
    const QStringList args = vdtool::Arguments(argc, argv).mid(1);
    QStringList files;
    int pageNo = 1;
    double scale = 1;
    // An option with a value takes two words, and the inner ++i steps over the second. An option
    // left as the last word has no value and falls through to the IsOption branch.
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--page") && hasValue)
            pageNo = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--scale") && hasValue)
            scale = args[++i].toDouble(&ok);
        else if (vdtool::IsOption(args[i]))
            return vdtool::Usage((hasValue ? QStringLiteral("unknown option ") : QString()) + args[i] +
                                 (hasValue ? QString() : QStringLiteral(" needs a value")));
        else
            files << args[i];
        // Only a failed conversion clears ok, and by then i stands on the value. So "--page two"
        // names args[i - 1], "--page", and args[i], "two".
        if (!ok)
            return vdtool::Usage(QStringLiteral("%1 takes a number, not \"%2\"").arg(args[i - 1], args[i]));
    }
    if (files.size() != 2)
        return vdtool::Usage(QStringLiteral("give a template and an output file"));
    // Nothing is read yet: a picture written over the template would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({files[1]}, {{QStringLiteral("template"), files[0]}}); rc >= 0)
        return rc;
    vdtool::StopOnSignalKeeping(files[1]);
    vdtool::Init();
    QGuiApplication app(argc, argv);
    // Comes before LoadTemplate, so the object kinds are registered by the time the template is
    // read.
    vdRegisterObjectKinds();
    if (pageNo < 1)
        return vdtool::Usage(QStringLiteral("--page counts from 1"));
    // Written as a negation because "nan" converts to a number that compares false with
    // everything: scale <= 0 would let it through.
    if (!(scale > 0) || scale > 50)
        return vdtool::Usage(QStringLiteral("--scale must be above 0 and at most 50"));

    TvdxReport report;
    QString error;
    if (!vdtool::LoadTemplate(report, files[0], error))
        return vdtool::Fail(error);
    // An output over a file the template reads (an ancestor, a linked
    // picture) is named as such whatever its extension.
    if (const int rc = vdtool::RefuseOutputOverReport(report); rc >= 0)
        return rc;
    // An empty format has two meanings, a metafile or an unknown extension, and the emf flag tells
    // them apart.
    const bool emf = files[1].endsWith(QLatin1String(".emf"), Qt::CaseInsensitive);
    const QByteArray format = emf ? QByteArray() : imageFormat(files[1]);
    if (!emf && format.isEmpty())
        return vdtool::Usage(QStringLiteral("cannot write %1: the extension names no format this tool writes "
                                            "(.png, .jpg, .bmp, .emf)")
                                 .arg(files[1]));
    // --page counts report pages alone. Pages of other classes are passed over, so page 2 is the
    // second report page wherever it stands in the template.
    QList<TvdxReportPage *> pages;
    for (int i = 0; i < report.PagesCount(); ++i)
        if (auto *p = qobject_cast<TvdxReportPage *>(report.Pages(i)))
            pages << p;
    // Also catches a template without report pages, as pageNo is at least 1 here. After this check
    // pages[pageNo - 1] is in range.
    if (pageNo > pages.size())
        return vdtool::Fail(QStringLiteral("the template has %1 report page(s)").arg(pages.size()));
    QList<TvdxView *> views;
    // The picture is sized by the views, not by the paper. Starting from 1 keeps the size positive
    // for a page without views.
    double right = 1, bottom = 1;
    for (TvdxComponent *c : pages[pageNo - 1]->AllObjects())
        if (auto *v = qobject_cast<TvdxView *>(c)) {
            // Hidden and non-printing views are collected too: they count towards the size, though
            // drawViews skips them.
            views << v;
            // A negative width counts as 0, and 4 units of margin are added before scaling. A view
            // at 100 with width 50 reaches 154, which at scale 2 makes the image at least 308
            // pixels wide.
            right = std::max(right, double(v->AbsLeft() + std::max<long double>(v->Width(), 0)) + 4);
            bottom = std::max(bottom, double(v->AbsTop() + std::max<long double>(v->Height(), 0)) + 4);
        }
    const int w = std::max(1, int(std::ceil(right * scale)));
    const int h = std::max(1, int(std::ceil(bottom * scale)));
    // Multiplied in 64 bits because the product may not fit an int: 60000 x 60000 is 3.6 billion.
    // The limit is 400 million pixels in all, not 20000 on each side.
    if (qint64(w) * h > 20000LL * 20000LL)
        return vdtool::Fail(QStringLiteral("the page is too large to draw"));

    // Used by both output paths. Each saves only after drawViews has returned, so the message that
    // nothing was written holds.
    const auto notDrawn = [&](const Exception &e) {
        return vdtool::Fail(QStringLiteral("%1: %2; %3 was not written").arg(files[0], e.message(), files[1]));
    };
    if (emf) {
        EmfRecorderCanvas canvas(w, h);
        try {
            drawViews(canvas, views, scale);
        } catch (const Exception &e) {
            return notDrawn(e);
        }
        // The metafile is complete only after finish, so it is built in memory and saved in one
        // go.
        if (const TvdSaveResult r = vdAtomicSaveBytes(files[1], canvas.finish()); !r.ok())
            return vdtool::CannotWrite(files[1], r.reason);
        return 0;
    }
    QImage img(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white page has to be filled in before drawing.
    img.fill(Qt::white);
    try {
        // The canvas lives inside the try block, so it is gone before the image is saved below.
        QPainterCanvas canvas(img);
        drawViews(canvas, views, scale);
    } catch (const Exception &e) {
        return notDrawn(e);
    }
    // The format is passed by name, so the one checked above is the one written.
    if (const QString why = vdSaveImageFile(img, files[1], format.isEmpty() ? nullptr : format.constData()); !why.isEmpty())
        return vdtool::CannotWrite(files[1], why);
    return 0;
}
