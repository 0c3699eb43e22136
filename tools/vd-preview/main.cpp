// The preview window over a prepared report.
//   vd-preview FILE.vp3                           opens the window
//   vd-preview FILE.vp3 --grab OUT.png [--page N]  renders it offscreen to a PNG and exits
//   vd-preview FILE.vp3 --find TEXT               prints the 1-based page of the first hit,
//                                                 or "Text not found" (exit 1)
// A file that cannot be read is reported and the window stays empty (exit 1
// with --grab and --find).
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/control/vdxPreview.h"
#include "preview/window/vdxPreviewForm.h"
#include "report/vdxClass.h"
#include "platform/ImageFile.h"
#include "platform/QtStartup.h"
#include "ToolCli.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-preview PREPARED.vp3 [--grab OUT.png [--page N]] [--find TEXT]\n";

// The prepared report read into the report's pages; false (with the reason
// on standard error) when the file is missing or broken.
bool loadPrepared(TvdxReport &report, const QString &file)
{
    QString failure;
    if (!QFileInfo(file).isFile())
        failure = QStringLiteral("no such file");
    else
        try {
            if (!report.PreviewPages()->LoadFromFile(file, false))
                failure = QStringLiteral("no such file");
        } catch (const Exception &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    if (failure.isEmpty())
        return true;
    report.PreviewPages()->Clear();
    std::fprintf(stderr, "vd-preview: cannot load %s: %s\n", qPrintable(QDir::toNativeSeparators(file)),
                 qPrintable(failure));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-preview", kUsage, argc, argv); rc >= 0)
        return rc;
    QString file, grabFile, findText;
    int page = 0;
    bool findGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = vdtool::Argument(argv[i]);
        if (QString twice; a == QLatin1String("--grab") && i + 1 < argc) {
            if (!vdtool::TakeOneFile(a, vdtool::Argument(argv[++i]), grabFile, twice))
                return vdtool::Usage(twice);
        } else if (a == QLatin1String("--page") && i + 1 < argc) {
            bool number = false;
            page = vdtool::Argument(argv[++i]).toInt(&number);
            if (!number || page < 1)
                return vdtool::Usage(QStringLiteral("--page takes a page number from 1 on, not \"%1\"")
                                         .arg(vdtool::Argument(argv[i])));
        }
        else if (a == QLatin1String("--find") && i + 1 < argc) {
            findText = vdtool::Argument(argv[++i]);
            findGiven = true;
        } else if (a == QLatin1String("--grab") || a == QLatin1String("--page") || a == QLatin1String("--find"))
            return vdtool::Usage(a + QStringLiteral(" needs a value"));
        else if (a.startsWith(QLatin1String("--")))
            return vdtool::Usage(QStringLiteral("unknown option ") + a);
        else if (!file.isEmpty())
            return vdtool::Usage(QStringLiteral("one prepared report at a time"));
        else
            file = a;
    }
    if (file.isEmpty())
        return vdtool::Usage(QStringLiteral("no prepared report given"));
    const bool batch = !grabFile.isEmpty() || findGiven;
    // Nothing is read yet: a picture written over the report would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({grabFile}, {{QStringLiteral("prepared report"), file}}); rc >= 0)
        return rc;
    if (!grabFile.isEmpty())
        vdtool::StopOnSignalKeeping(grabFile);
    if (!vdtool::Init(!batch))
        return 1;
    QApplication app(argc, argv);
    HeadlessUiProvider headless;
    std::unique_ptr<TvdScopedUiProvider> quiet;
    if (batch)
        quiet = std::make_unique<TvdScopedUiProvider>(&headless);

    TvdxReport report;
    const bool loaded = loadPrepared(report, file);
    // A file that did not load gives no picture: an empty preview would pass for it.
    if (!loaded && batch)
        return 1;

    auto *form = new TvdxPreviewForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    report.SetPreview(form->PreviewControl());
    form->Init(&report);
    TvdxPreview *preview = form->PreviewControl();
    if (!batch) {
        form->show();
        const int result = app.exec();
        report.SetPreview(nullptr);
        return loaded ? result : 1;
    }

    form->setWindowState(Qt::WindowNoState);
    form->resize(819, 622);
    form->show();
    QApplication::processEvents();
    int status = loaded ? 0 : 1;
    if (findGiven) {
        if (preview->FindText(findText, true, false))
            std::printf("%d\n", preview->PageNo());
        else {
            std::printf("Text not found\n");
            status = 1;
        }
    }
    // A page the report does not have is no picture of it (the preview
    // would show its last page instead).
    if (!grabFile.isEmpty() && report.PreviewPages()->GetCount() == 0) {
        // Nor is an empty window a picture of a report without pages.
        std::fprintf(stderr, "vd-preview: %s: %s; no picture written\n", qPrintable(QDir::toNativeSeparators(file)),
                     qPrintable(report.Engine()->NoPageReason()));
        status = 1;
    } else if (!grabFile.isEmpty() && page > report.PreviewPages()->GetCount()) {
        std::fprintf(stderr, "vd-preview: there is no page %d: %s has %d page%s\n", page,
                     qPrintable(QDir::toNativeSeparators(file)), report.PreviewPages()->GetCount(),
                     report.PreviewPages()->GetCount() == 1 ? "" : "s");
        status = 1;
    } else if (!grabFile.isEmpty()) {
        if (page > 0)
            preview->SetPageNo(page);
        QApplication::processEvents();
        if (const QString why = vdSaveImageFile(form->grab().toImage(), grabFile); !why.isEmpty())
            status = vdtool::CannotWrite(grabFile, why);
    }
    report.SetPreview(nullptr);
    delete form;
    // The page number is the answer: one that did not get out is no success.
    return findGiven ? vdtool::FinishOutput(status) : status;
}
