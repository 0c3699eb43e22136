// Opens arbitrary bytes as a template in the designer window offscreen:
// whatever the bytes hold (unknown classes, NaN or huge geometry, band
// cycles), loading ends in a design the window can show, every page is laid
// out and painted, and a few gestures and guide drags run over it without a
// crash or a hang. What a reader can take of the bytes, saved again, is
// opened the same way.
#include "core/vdUtils.h"
#include "platform/Exception.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxReportTree.h"
#include "fuzz/FuzzApplication.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdint>

namespace {

// The window and its report are made once: making them took more than any
// input's own work. Each input then loads its file into them, as a user
// opens one template after another.
// Files of the inputs: removed at exit, unlike the window.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

struct DesignerWindow {
    QTemporaryDir &dir = scratch();
    TvdxReport report;
    TvdxDesignerForm *form = nullptr;
    // What the pages are painted on, made once: a fresh image of this size
    // per page cost more than the painting (its memory mapped, faulted in
    // and given back each time). Every paint starts by filling its area.
    QImage page{QSize(1200, 1600), QImage::Format_RGB32};
    QImage guides{QSize(400, 400), QImage::Format_RGB32};
    DesignerWindow()
    {
        HeadlessUiProvider ui;
        TvdScopedUiProvider scoped(&ui);
        report.SetIniFile(dir.filePath(QStringLiteral("designer.ini")));
        form = vdCreateForm<TvdxDesignerForm>(nullptr, &report, false);
        form->SetPreferences(0);
        form->FreeOnClose = false;
        report.SetDesigner(form);
        form->ReloadReport();
        // Edits made by the gestures below leave the inspector as it is:
        // refreshing it after each edit took half of an input's time. (Not
        // shown, it lists a selection only when asked; the loop below asks
        // for the rows of each page shown.)
        form->DisableInspectorUpdate();
    }
};

DesignerWindow &designerWindow()
{
    // Never freed: at exit it would outlive the application it belongs to.
    static DesignerWindow *window = new DesignerWindow;
    return *window;
}

} // namespace

VD_FUZZ_INITIALIZE(designerWindow())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    DesignerWindow &window = designerWindow();
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    TvdxReport &report = window.report;
    TvdxDesignerForm *form = window.form;
    QTemporaryFile file(window.dir.filePath(QStringLiteral("input-XXXXXX.vd3")));
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    // The bytes as they are (a template read with losses opens empty), then
    // what of them could be read, saved again: that opens with its objects.
    QTemporaryFile readable(window.dir.filePath(QStringLiteral("readable-XXXXXX.vd3")));
    if (!readable.open())
        return 0;
    readable.close();
    // Asked once: a temporary file works its name out anew each time.
    const QString names[] = {file.fileName(), readable.fileName()};
    {
        TvdxReport partial;
        partial.SetIniFile(window.dir.filePath(QStringLiteral("partial.ini")));
        try {
            if (partial.LoadFromFile(names[0]))
                partial.SaveToFile(names[1]);
        } catch (const Exception &) {
        }
    }
    TDesignerWorkspace *ws = form->Workspace();
    auto *inspector = form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
    auto *tree = form->ReportTree() ? qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget()) : nullptr;
    for (const QString &name : names) {
        // The last pass's gestures are let go as a user does: "No" to saving
        // them. (Clearing the flag instead took a snapshot for undo and
        // refreshed the whole window, only for the load to drop both.)
        if (form->Modified())
            ui.QueueAnswer(IDNO);
        form->LoadFile(name);
        for (int i = 0; i < report.PagesCount() && i < 8; ++i) {
            if (!report.Pages(i))
                continue;
            // Showing a page lays out its bands and lists it in the
            // inspector; the page the load showed is not shown again.
            if (report.Pages(i) != form->Page())
                form->SetPage(report.Pages(i));
            const QSize size = ws->size().boundedTo(window.page.size());
            if (size.isEmpty())
                continue;
            QPainter p(&window.page);
            ws->PaintTo(p, QRect(QPoint(0, 0), size));
            p.end();
            // The inspector and the report tree, not shown, follow the
            // window only when asked: the rows and the node of the page shown.
            if (inspector)
                inspector->RowCount();
            if (tree)
                tree->NodeOf(report.Pages(i));
            // A rubber band over the page, a select-all drag and a key step.
            ws->MouseMove(5, 5, 0);
            ws->MouseDown(5, 5, Qt::LeftButton, vdssCtrl);
            ws->MouseMove(400, 400, 0);
            ws->MouseUp(400, 400, Qt::LeftButton, 0);
            ws->KeyDown(Qt::Key_Right, vdssCtrl);
            ws->KeyUp();
            // Guides: a new one from the left ruler, every edge as an automatic
            // guide, and the first vertical guide dragged with what sticks to it.
            ws->RulerDrop(true, 50, 50);
            ws->SetAutoGuides(true);
            QPainter g(&window.guides);
            ws->PaintTo(g, QRect(QPoint(0, 0), size.boundedTo(window.guides.size())));
            g.end();
            ws->SetAutoGuides(false);
            const QStringList vertical = ws->VGuides();
            if (!vertical.isEmpty()) {
                const int gx = RoundInt(StrToFloatLoose(vertical.first()) * double(ws->Scale()));
                ws->MouseMove(gx, 300, 0);
                ws->MouseDown(gx, 300, Qt::LeftButton, 0);
                ws->MouseMove(gx + 40, 300, 0);
                ws->MouseMove(1, 300, 0);
                ws->MouseUp(1, 300, Qt::LeftButton, 0);
            }
        }
    }
    return 0;
}
