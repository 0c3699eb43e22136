// vd-itemsedit [ITEM...] [--combo] [--grab OUT.png]
// Shows the items editor of a list box (a combo box with --combo) holding
// the given items and prints the items after OK. --grab renders the editor
// offscreen to a PNG and exits.
#include "ToolCli.h"
#include "designer/editors/vdxListControlEditor.h"
#include "objects/controls/vdxComboBox.h"
#include "objects/controls/vdxListBox.h"
#include "report/vdxClass.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-itemsedit [ITEM...] [--combo] [--grab OUT.png]\n"
                      "  shows the items editor of a list box (a combo box with --combo) and prints the\n"
                      "  items after OK; --grab draws it offscreen into a PNG and exits\n";

} // namespace

int main(int argc, char **argv)
{
    // A result below zero means the run goes on; zero or more is already the exit code.
    if (const int rc = vdtool::Begin("vd-itemsedit", kUsage, argc, argv); rc >= 0)
        return rc;
    QString grabTo;
    bool combo = false;
    QStringList items;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // The text left in twice is the message handed to Usage when TakeOneFile refuses the
        // value. A --grab in last place has no value to take, misses this branch and goes on to
        // the tests below.
        if (QString twice; a == "--grab" && i + 1 < argc) {
            if (!vdtool::TakeOneFile(QStringLiteral("--grab"), vdtool::Argument(argv[++i]), grabTo, twice))
                return vdtool::Usage(twice);
        } else if (a == "--combo")
            combo = true;
        else if (vdtool::IsOption(vdtool::Argument(a)))
            return vdtool::Usage(QStringLiteral("unknown option ") + vdtool::Argument(a));
        else
            items << vdtool::Argument(argv[i]);
    }
    if (!grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(grabTo);
    // Gets true only when a window will really be shown, and has to run before the QApplication is
    // constructed.
    if (!vdtool::Init(grabTo.isEmpty()))
        return 1;
    QApplication app(argc, argv);

    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *band = new TvdxBand(page);
    // The two view classes are different pointer types, so one branch is cast to the shared base
    // to give the conditional a single type.
    TvdxCustomListControlView *view = combo ? static_cast<TvdxCustomListControlView *>(new TvdxComboBoxView(band))
                                            : new TvdxListBoxView(band);
    view->SetItems(items);
    // Declared after the report and so destroyed before it, which means the form never outlives
    // the report behind its view.
    TvdxListControlEditorForm form(nullptr);
    form.setWindowTitle(QString::fromLatin1(combo ? "ComboBox editor" : "ListBox editor"));
    form.SetListControlView(view);
    if (!grabTo.isEmpty()) {
        form.show();
        // Handles the pending layout and paint events, so that the grab finds a finished window.
        QApplication::processEvents();
        if (const QString why = vdSaveImageFile(form.grab().toImage(), grabTo); !why.isEmpty()) {
            std::fprintf(stderr, "vd-itemsedit: cannot write %s: %s\n", qPrintable(grabTo), qPrintable(why));
            return 1;
        }
        return 0;
    }
    // Closing the editor without OK prints no items and exits with 1.
    if (form.exec() != QDialog::Accepted)
        return 1;
    // Read back from the view and not from the form, so this prints what the editor stored in the
    // control.
    for (const QString &item : view->Items())
        std::printf("%s\n", qPrintable(item));
    return 0;
}
