// vd-editors2 --dialog format|frame|fill FILE.vd3 [--object NAME] [--grab OUT.png] [--save]
// Opens an editor dialog on an object of a report template: the display
// formats of a text memo, or the frame or fill of a view (the first memo, or the
// object named). --grab renders the dialog offscreen to a PNG and exits;
// otherwise the dialog runs, and after OK --save writes the template back.
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "platform/Exception.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QImage>
#include <cstdio>

namespace {

int vdEditors2Usage()
{
    std::fprintf(stderr,
                 "usage: vd-editors2 --dialog format|frame|fill FILE.vd3 [--object NAME] [--grab OUT.png] [--save]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QString dialogName, file, objectName, grabTo;
    bool save = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--dialog" && i + 1 < argc)
            dialogName = QString::fromLocal8Bit(argv[++i]).toLower();
        else if (a == "--object" && i + 1 < argc)
            objectName = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--grab" && i + 1 < argc)
            grabTo = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--save")
            save = true;
        else if (!a.startsWith("--") && file.isEmpty())
            file = QString::fromLocal8Bit(argv[i]);
        else
            return vdEditors2Usage();
    }
    if (file.isEmpty() || (dialogName != QLatin1String("format") && dialogName != QLatin1String("frame") && dialogName != QLatin1String("fill")))
        return vdEditors2Usage();
    if (!grabTo.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TvdxReport report;
    try {
        if (!report.LoadFromFile(file, true)) {
            std::fprintf(stderr, "vd-editors2: cannot read %s\n", qPrintable(file));
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "vd-editors2: cannot read %s: %s\n", qPrintable(file), qPrintable(e.message()));
        return 1;
    }

    TvdxView *view = nullptr;
    if (!objectName.isEmpty()) {
        view = qobject_cast<TvdxView *>(report.FindObject(objectName));
    } else {
        for (TvdxComponent *c : report.AllObjects())
            if ((view = qobject_cast<TvdxCustomMemoView *>(c)))
                break;
    }
    auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
    if (!view || (dialogName == QLatin1String("format") && !memo)) {
        std::fprintf(stderr, "vd-editors2: no %s in %s\n",
                     objectName.isEmpty() ? "text object" : qPrintable(objectName), qPrintable(file));
        return 1;
    }

    std::unique_ptr<QDialog> dialog;
    std::function<void()> takeResult;
    if (dialogName == QLatin1String("format")) {
        auto *form = new TvdxFormatEditorForm;
        form->SetMemo(memo);
        dialog.reset(form);
    } else if (dialogName == QLatin1String("fill")) {
        auto *form = new TvdxFillEditorForm;
        form->SetFill(view->Fill());
        dialog.reset(form);
        takeResult = [form, view] { view->SetFill(form->Fill()); };
    } else {
        auto *form = new TvdxFrameEditorForm;
        form->SetFrame(view->Frame());
        dialog.reset(form);
        takeResult = [form, view] { view->Frame()->Assign(form->Frame()); };
    }

    if (!grabTo.isEmpty()) {
        dialog->show();
        QApplication::processEvents();
        if (!dialog->grab().save(grabTo)) {
            std::fprintf(stderr, "vd-editors2: cannot write %s\n", qPrintable(grabTo));
            return 1;
        }
        return 0;
    }
    if (dialog->exec() != QDialog::Accepted)
        return 0;
    if (takeResult)
        takeResult();
    if (save) {
        try {
            report.SaveToFile(file);
        } catch (const Exception &e) {
            std::fprintf(stderr, "vd-editors2: cannot write %s: %s\n", qPrintable(file), qPrintable(e.message()));
            return 1;
        }
    }
    return 0;
}
