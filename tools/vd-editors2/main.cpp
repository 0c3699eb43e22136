// vd-editors2 --dialog NAME FILE.vd3 [--object NAME] [--grab OUT.png] [--save]
// Opens an editor dialog on a report template: the display formats or
// highlights of a text memo, the frame or fill of a view (the first memo, or
// the object named), a data band or group header (the first, or the one
// named), the first page's options, the report's variables, settings or data
// sets, a barcode, or the lines of a memo's text. --grab renders the dialog
// offscreen to a PNG and exits; otherwise the dialog runs, and after OK
// --save writes the template back.
#include "ToolCli.h"
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "designer/editors/band/vdxDataBandEditorForm.h"
#include "designer/editors/barcode/vdxBarcode2DEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeEditorForm.h"
#include "designer/editors/band/vdxGroupEditorForm.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/editors/format/vdxFormatEditorForm.h"
#include "designer/editors/frame/vdxFrameEditorForm.h"
#include "designer/editors/highlight/vdxHighlightEditorForm.h"
#include "designer/editors/page/vdxPageEditorForm.h"
#include "designer/editors/report/vdxReportDataForm.h"
#include "designer/editors/report/vdxReportEditorForm.h"
#include "designer/editors/strings/vdxStringsEditorForm.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/shell/vdxDesgn.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_page.h"
#include "platform/Exception.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxReportInputs.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QImage>
#include <cstdio>

namespace {

// Control runs from the command line through loading the template to one branch per dialog name,
// and each branch leaves its form in the same dialog pointer. A branch usually looks up its object
// in the report, stops with an error if there is none, and hands the object to the form before
// showing it. For three of the dialogs the edited value comes back through a stored closure, which
// runs only after OK and before the file is written. A few dialogs need a designer window, which
// is created first and must outlive them.
const char kUsage[] = "usage: vd-editors2 --dialog NAME FILE.vd3 [--object NAME] [--grab OUT.png] [--save]\n"
                      "NAME: format, frame, fill, highlight, page, band, group, strings, variables, report, data,\n"
                      "      barcode, barcode2d\n";


} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-editors2", kUsage, argc, argv); rc >= 0)
        return rc;
    QString dialogName, file, objectName, grabTo;
    bool save = false;
    // An option that takes a value matches only if another word follows, so a trailing "--grab"
    // ends up as an unknown option. The following word is taken as the value even when it starts
    // with "--". A second bare word is refused, while a repeated --dialog or --object replaces the
    // earlier one.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--dialog" && i + 1 < argc)
            dialogName = vdtool::Argument(argv[++i]).toLower();
        else if (a == "--object" && i + 1 < argc)
            objectName = vdtool::Argument(argv[++i]);
        else if (QString twice; a == "--grab" && i + 1 < argc) {
            if (!vdtool::TakeOneFile(QStringLiteral("--grab"), vdtool::Argument(argv[++i]), grabTo, twice))
                return vdtool::Usage(twice);
        } else if (a == "--save")
            save = true;
        else if (!a.startsWith("--") && file.isEmpty())
            file = vdtool::Argument(argv[i]);
        else
            return vdtool::Usage(a.startsWith("--") ? QStringLiteral("unknown option ") + vdtool::Argument(a)
                                                    : QStringLiteral("one template at a time"));
    }
    // The branches below rely on this list. Their last else opens the frame editor for whatever is
    // left, so a name added here without a branch of its own would open that editor instead of
    // being refused.
    static const QStringList dialogs = {QStringLiteral("format"), QStringLiteral("frame"), QStringLiteral("fill"),
                                        QStringLiteral("highlight"), QStringLiteral("page"), QStringLiteral("band"),
                                        QStringLiteral("group"), QStringLiteral("strings"), QStringLiteral("variables"),
                                        QStringLiteral("report"), QStringLiteral("data"), QStringLiteral("barcode"),
                                        QStringLiteral("barcode2d")};
    if (file.isEmpty())
        return vdtool::Usage(QStringLiteral("no template given"));
    if (!dialogs.contains(dialogName))
        return vdtool::Usage(QStringLiteral("unknown dialog \"%1\"").arg(dialogName));
    // Nothing is read yet: a picture written over the template would leave
    // neither (--save writes the template itself back, as asked).
    if (const int rc = vdtool::RefuseOutputOverInput({grabTo}, {{QStringLiteral("template"), file}}); rc >= 0)
        return rc;
    // The template written back matters more than the picture.
    if (save || !grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(save ? file : grabTo);
    if (!vdtool::Init(grabTo.isEmpty()))
        return 1;
    QApplication app(argc, argv);

    TvdxReport report;
    try {
        // Loading can fail in two ways, by returning false or by throwing, and both end with a
        // message and exit code 1.
        if (!report.LoadFromFile(file, true)) {
            std::fprintf(stderr, "vd-editors2: cannot read %s\n", qPrintable(file));
            return 1;
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "vd-editors2: cannot read %s: %s\n", qPrintable(file), qPrintable(e.message()));
        return 1;
    }
    // What the template reads besides (its ancestors, its pictures) is known now.
    if (const int rc = vdtool::RefuseOutputOverMoreInputs(vdxReportInputFiles(report)); rc >= 0)
        return rc;

    // The window first: the dialog it owns goes before it.
    std::unique_ptr<TvdxDesignerForm> designer;
    std::unique_ptr<QDialog> dialog;
    // Stays empty unless the strings, fill or frame editor is chosen. The closures hold plain
    // pointers to the form and the report object, so they may run only while both exist.
    std::function<void()> takeResult;
    // With --object the lookup goes by name alone and className is ignored. Callers therefore cast
    // the result again, and an object of the wrong type becomes null and is reported as missing.
    // Without --object the first object in AllObjects order that inherits the class is taken.
    auto findObject = [&](const char *className) -> TvdxComponent * {
        if (!objectName.isEmpty())
            return qobject_cast<TvdxComponent *>(report.FindObject(objectName));
        for (TvdxComponent *c : report.AllObjects())
            if (c->inherits(className))
                return c;
        return nullptr;
    };
    // Prints the requested object name if there was one, otherwise the kind of object, and returns
    // the exit code so that a branch can leave main with it directly.
    auto missing = [&](const char *what) {
        std::fprintf(stderr, "vd-editors2: no %s in %s\n", objectName.isEmpty() ? what : qPrintable(objectName),
                     qPrintable(file));
        return 1;
    };

    if (dialogName == QLatin1String("page") || dialogName == QLatin1String("variables") ||
        dialogName == QLatin1String("report")) {
        designer.reset(vdCreateForm<TvdxDesignerForm>(nullptr, &report, false));
        // The unique_ptr already owns this window, so closing must not delete it as well.
        designer->FreeOnClose = false;
        report.SetDesigner(designer.get());
        if (dialogName == QLatin1String("page")) {
            auto *page = qobject_cast<TvdxReportPage *>(findObject("TvdxReportPage"));
            if (!page)
                return missing("report page");
            // The editor is given only the designer, so the page has to be set there before the
            // editor is constructed.
            designer->SetPage(page);
            dialog = std::make_unique<TvdxPageEditorForm>(designer.get());
        } else if (dialogName == QLatin1String("report")) {
            dialog = std::make_unique<TvdxReportEditorForm>(designer.get());
        } else {
            dialog = std::make_unique<TvdxVarEditorForm>(designer.get());
        }
    } else if (dialogName == QLatin1String("data")) {
        dialog = std::make_unique<TvdxReportDataForm>(&report);
    } else if (dialogName == QLatin1String("barcode2d")) {
        auto *bar = qobject_cast<TvdxBarcode2DView *>(findObject("TvdxBarcode2DView"));
        if (!bar)
            return missing("2D barcode");
        // The form is set up through its own type first, because the shared pointer knows it only
        // as a QDialog. It has no parent, so that pointer is its sole owner.
        auto *form = new TvdxBarcode2DEditorForm(nullptr);
        form->SetBarcode(bar);
        dialog.reset(form);
    } else if (dialogName == QLatin1String("barcode")) {
        auto *bar = qobject_cast<TvdxBarCodeView *>(findObject("TvdxBarCodeView"));
        if (!bar)
            return missing("barcode");
        auto *form = new TvdxBarcodeEditorForm(nullptr);
        form->SetBarcode(bar);
        dialog.reset(form);
    } else if (dialogName == QLatin1String("band")) {
        auto *band = qobject_cast<TvdxDataBand *>(findObject("TvdxDataBand"));
        if (!band)
            return missing("data band");
        auto *form = new TvdxDataBandEditorForm(nullptr);
        form->SetDataBand(band);
        dialog.reset(form);
    } else if (dialogName == QLatin1String("group")) {
        auto *band = qobject_cast<TvdxGroupHeader *>(findObject("TvdxGroupHeader"));
        if (!band)
            return missing("group header");
        auto *form = new TvdxGroupEditorForm(nullptr);
        form->SetGroupHeader(band);
        dialog.reset(form);
    } else {
        TvdxView *view = qobject_cast<TvdxView *>(findObject("TvdxCustomMemoView"));
        auto *memo = qobject_cast<TvdxCustomMemoView *>(view);
        // Frame and fill work on any view, the others need a text object. With --object naming a
        // view that is no memo, "fill" goes on with memo null, while "format" stops here as
        // missing. Without --object even frame and fill start from the first memo.
        const bool needsMemo = dialogName != QLatin1String("frame") && dialogName != QLatin1String("fill");
        if (!view || (needsMemo && !memo))
            return missing("text object");
        if (dialogName == QLatin1String("format")) {
            auto *form = new TvdxFormatEditorForm;
            form->SetMemo(memo);
            dialog.reset(form);
        } else if (dialogName == QLatin1String("highlight")) {
            auto *form = new TvdxHighlightEditorForm;
            form->SetMemoView(memo);
            dialog.reset(form);
        } else if (dialogName == QLatin1String("strings")) {
            auto *form = new TvdxStringsEditorForm;
            form->SetLines(memo->Memo());
            dialog.reset(form);
            // The form got the lines earlier; the memo receives the edited ones only when this
            // runs after OK.
            takeResult = [form, memo] { memo->SetMemo(form->Lines()); };
        } else if (dialogName == QLatin1String("fill")) {
            auto *form = new TvdxFillEditorForm;
            form->SetFill(view->Fill());
            dialog.reset(form);
            takeResult = [form, view] { view->SetFill(form->Fill()); };
        } else {
            auto *form = new TvdxFrameEditorForm;
            form->SetFrame(view->Frame());
            dialog.reset(form);
            // Assigns into the frame the view already has, whereas the fill branch passes the
            // form's fill to a setter.
            takeResult = [form, view] { view->Frame()->Assign(form->Frame()); };
        }
    }

    // This path never calls exec, so neither takeResult nor --save has any effect together with
    // --grab.
    if (!grabTo.isEmpty()) {
        dialog->show();
        QApplication::processEvents();
        if (const QString why = vdSaveImageFile(dialog->grab().toImage(), grabTo); !why.isEmpty()) {
            return vdtool::CannotWrite(grabTo, why);
        }
        return 0;
    }
    // Cancelling is a normal end with exit code 0, and the template file is not written.
    if (dialog->exec() != QDialog::Accepted)
        return 0;
    // Calling an empty std::function would throw, hence the test. The result must be taken before
    // saving, or the file would get the old lines, fill or frame.
    if (takeResult)
        takeResult();
    if (save) {
        try {
            // Writes over the file the report was loaded from; an exception here gives exit code
            // 1.
            report.SaveToFile(file);
        } catch (const Exception &e) {
            std::fprintf(stderr, "vd-editors2: cannot write %s: %s\n", qPrintable(file), qPrintable(e.message()));
            return 1;
        }
    }
    return 0;
}
