// vd-editors1 --dialog NAME [FILE.vd3] [--grab OUT.png]
// Opens one of the designer's editor dialogs on a report (an empty one when
// no file is given): "styles" (the style editor), "stylebar" (the Styles
// toolbar), "memo" (the text editor of the first text object), "sysmemo"
// (the system text editor), "aggregate" or "expr" (the expression editor). --grab renders the window offscreen to a PNG and exits.
#include "ToolCli.h"
#include "designer/editors/memo/vdxEditExpr.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "designer/editors/style/vdxDesignerStyles.h"
#include "designer/editors/style/vdxStyleEditor.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxReportInputs.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {

const char kUsage[] = "usage: vd-editors1 --dialog styles|stylebar|memo|sysmemo|aggregate|expr [FILE.vd3] [--grab OUT.png]\n"
                      "  opens one of the designer's editor dialogs on the template (an empty report without one);\n"
                      "  --grab draws it offscreen into a PNG and exits\n";

// Samples shown when the report has no styles of its own.
void vdEditorsAddSampleStyles(TvdxReport &report)
{
    TvdxStyles *s = report.Styles();
    if (s->Count() > 0)
        return;
    const struct {
        const char *name;
        int size, color;
        bool bold;
    } samples[] = {{"Title", 16, 0x800000, true}, {"Header", 11, 0x000000, true}, {"Data", 10, 0x404040, false}};
    for (const auto &d : samples) {
        TvdxStyleItem *item = s->Add();
        item->SetName(QString::fromLatin1(d.name));
        item->Font()->SetSize(d.size);
        item->Font()->SetColor(d.color);
        if (d.bold)
            item->Font()->SetStyle(TvdFont::fsBold);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const int rc = vdtool::Begin("vd-editors1", kUsage, argc, argv); rc >= 0)
        return rc;
    QString grabTo, dialog, file;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (QString twice; a == "--grab" && i + 1 < argc) {
            if (!vdtool::TakeOneFile(QStringLiteral("--grab"), vdtool::Argument(argv[++i]), grabTo, twice))
                return vdtool::Usage(twice);
        } else if (a == "--dialog" && i + 1 < argc)
            dialog = vdtool::Argument(argv[++i]);
        else if (!a.startsWith("--"))
            file = vdtool::Argument(a);
        else
            return vdtool::Usage(QStringLiteral("unknown option ") + vdtool::Argument(a));
    }
    // Nothing is read yet: a picture written over the template would leave neither.
    if (const int rc = vdtool::RefuseOutputOverInput({grabTo}, {{QStringLiteral("template"), file}}); rc >= 0)
        return rc;
    if (!grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(grabTo);
    if (!vdtool::Init(grabTo.isEmpty()))
        return 1;
    QApplication app(argc, argv);

    TvdxReport report;
    if (!file.isEmpty()) {
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "vd-editors1: \"%s\" does not exist\n", qPrintable(file));
            return 1;
        }
        if (!report.LoadFromFile(file)) {
            std::fprintf(stderr, "vd-editors1: \"%s\" could not be read\n", qPrintable(file));
            return 1;
        }
        // What the template reads besides (its ancestors, its pictures) is known now.
        if (const int rc = vdtool::RefuseOutputOverMoreInputs(vdxReportInputFiles(report)); rc >= 0)
            return rc;
    }
    vdEditorsAddSampleStyles(report);
    TvdxCustomDesigner designer(nullptr, &report);
    TvdxCustomMemoView *memo = nullptr;
    for (TvdxComponent *c : report.AllObjects())
        if (!memo && (memo = qobject_cast<TvdxCustomMemoView *>(c)))
            if (auto *page = qobject_cast<TvdxPage *>(c->Page()))
                designer.SetPage(page);

    std::unique_ptr<QWidget> window;
    if (dialog == QLatin1String("styles")) {
        auto *form = new TvdxStyleEditorForm(&designer);
        form->FormShow();
        window.reset(form);
    } else if (dialog == QLatin1String("stylebar")) {
        auto *bar = new TvdxStylesToolBar(&designer);
        bar->StyleEditModeCmd(true);
        window.reset(bar);
    } else if (dialog == QLatin1String("memo")) {
        auto *form = new TvdxMemoEditorForm(&designer);
        form->MemoView = memo;
        window.reset(form);
    } else if (dialog == QLatin1String("sysmemo") || dialog == QLatin1String("aggregate")) {
        auto *form = new TvdxSysMemoEditorForm(&designer);
        form->AggregateOnly = dialog == QLatin1String("aggregate");
        form->Text = memo ? memo->Text() : QString();
        window.reset(form);
    } else if (dialog == QLatin1String("expr")) {
        window.reset(new TvdxExprEditorForm(&designer));
    } else {
        std::fprintf(stderr, "vd-editors1: unknown dialog \"%s\" (styles, stylebar, memo, sysmemo, aggregate, expr)\n", qPrintable(dialog));
        return 2;
    }
    window->show();
    if (!grabTo.isEmpty()) {
        app.processEvents();
        if (const QString why = vdSaveImageFile(window->grab().toImage(), grabTo); !why.isEmpty()) {
            return vdtool::CannotWrite(QStringLiteral("\"%1\"").arg(grabTo), why);
        }
        return 0;
    }
    return app.exec();
}
