// vd-emf2pdf [--comments] IN.emf OUT.pdf
// Replays an enhanced metafile into a one-page PDF the size of the
// metafile's frame, the way the PDF export replays the metafiles of views;
// with --comments every record's description goes into the page content.
#include "ToolCli.h"
#include "export/pdf/emf/vdxEMFtoPDFExport.h"
#include "export/pdf/vdxExportPDFDocument.h"
#include "export/pdf/vdxExportPDFFonts.h"
#include "platform/AtomicFile.h"
#include "platform/EmfPlayer.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cstdio>

namespace {

const char kUsage[] = "usage: vd-emf2pdf [--comments] IN.emf OUT.pdf\n"
                      "  replays an enhanced metafile into a one-page PDF; --comments writes each record's\n"
                      "  description into the page\n";

// The frame of the header (hundredths of a millimetre) in report pixels.
bool frameSize(const QByteArray &emf, double &width, double &height)
{
    if (emf.size() < 40 || qFromLittleEndian<quint32>(emf.constData()) != 1)
        return false;
    auto i32 = [&](int off) { return double(qFromLittleEndian<qint32>(emf.constData() + off)); };
    width = (i32(32) - i32(24)) / 2540.0 * 96;
    height = (i32(36) - i32(28)) / 2540.0 * 96;
    return width >= 1 && height >= 1 && width < 200000 && height < 200000;
}

// Why the metafile cannot be drawn (a record whose counts run past it),
// empty when it can: the replay passes over what it cannot read, while the
// export refuses such a picture when it draws the view. Played once onto a
// pixel, as that drawing would.
QString unplayable(const QByteArray &emf)
{
    try {
        QImage pixel(1, 1, QImage::Format_RGB32);
        QPainterCanvas canvas(pixel);
        EmfPlayer::PlayEmf(canvas, emf, TRect(0, 0, 1, 1));
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-emf2pdf", kUsage, argc, argv); rc >= 0)
        return rc;
    QStringList files;
    bool comments = false;
    for (const QString &a : vdtool::Arguments(argc, argv).mid(1)) {
        if (a == QLatin1String("--comments"))
            comments = true;
        else if (vdtool::IsOption(a))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
        else
            files << a;
    }
    if (files.size() != 2)
        return vdtool::Usage(QStringLiteral("give the metafile and the PDF file"));
    // Nothing is read yet: a PDF written over the metafile would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({files[1]}, {{QStringLiteral("metafile"), files[0]}}); rc >= 0)
        return rc;
    vdtool::StopOnSignalKeeping(files[1]);
    // Shows no window: runs without a display.
    vdtool::Init();
    QGuiApplication app(argc, argv);
    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vd-emf2pdf: cannot read %s\n", qPrintable(files[0]));
        return 1;
    }
    QByteArray emf = in.readAll();
    double w = 0, h = 0;
    if (!frameSize(emf, w, h)) {
        std::fprintf(stderr, "vd-emf2pdf: %s is not an enhanced metafile with a frame\n", qPrintable(files[0]));
        return 1;
    }
    if (const QString why = unplayable(emf); !why.isEmpty()) {
        std::fprintf(stderr, "vd-emf2pdf: %s: %s; %s was not written\n", qPrintable(files[0]), qPrintable(why),
                     qPrintable(files[1]));
        return 1;
    }
    TvdAtomicFile out(files[1]);
    if (!out.open())
        return vdtool::CannotWrite(files[1], out.failureText());
    try {
        TvdxPDFDocument doc;
        doc.OnWriteFontObjects = [&doc] {
            for (int i = 0; i < doc.Fonts().Count(); ++i)
                if (doc.Fonts().Get(i)->Saved()) // drawn with
                    WriteFontObjects(doc.POH(), *doc.Fonts().Get(i), doc.Options().Compressed);
        };
        doc.POH().FEmbedded = true;
        doc.POH().FQuality = 95;
        doc.Start(&out);
        doc.StartPage(w, h);
        QBuffer source(&emf);
        source.open(QIODevice::ReadOnly);
        TEMFtoPDFExport player(source, doc.OutStream(), TPdfRect{0, h * 0.75, w * 0.75, 0}, doc.POH());
        player.Fonts = &doc.Fonts();
        player.ShowComments = comments;
        player.PlayMetaFile();
        if (!player.StopReason().isEmpty())
            std::fprintf(stderr, "vd-emf2pdf: %s\n", qPrintable(player.StopReason()));
        doc.FinishPage();
        doc.Finish();
    } catch (const Exception &e) {
        std::fprintf(stderr, "vd-emf2pdf: %s\n", qPrintable(e.message()));
        return 1;
    }
    if (!out.commit())
        return vdtool::CannotWrite(files[1], out.failureText());
    return 0;
}
