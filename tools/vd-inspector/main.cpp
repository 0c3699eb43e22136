// Shows the designer's tool windows over a small sample report:
//   vd-inspector [--window inspector|reporttree|datatree] [--tab 0-3] [--grab OUT.png]
// --grab draws the window offscreen into a PNG and exits.
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/inspector/vdxInsp.h"
#include "designer/trees/vdxDataTree.h"
#include "designer/trees/vdxReportTree.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_dataset.h"
#include "core/vdxVariables.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "tools/common/ToolCli.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QTreeWidget>
#include <QImage>
#include <memory>

namespace {

// The designer window's part the tool windows talk to.
class SampleDesigner : public TvdxCustomDesigner {
public:
    // The designer gets no owner; it works on the caller's report, which must outlive it.
    explicit SampleDesigner(TvdxReport *report) : TvdxCustomDesigner(nullptr, report) {}
    // These overrides are empty because no designer window stands behind the tool windows: their
    // requests to lock, reload or refresh simply return.
    void DisableInspectorUpdate() override {}
    void EnableInspectorUpdate() override {}
    void UpdateInspector() override {}
    void ReloadObjects(bool) override {}
    void Lock() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    // Answers false for every object, even the data tree this tool itself opens, and
    // GetDataSelectedAsExp accordingly has no expression to give.
    bool IsDataTree(QObject *) override { return false; }
    QString GetDataSelectedAsExp() override { return QString(); }
};

} // namespace

int main(int argc, char **argv)
{
    static const char usage[] =
        "usage: vd-inspector [--window inspector|reporttree|datatree] [--tab 0-3] [--grab OUT.png]\n"
        "  shows a designer tool window over a sample report; --tab picks the data tree's tab;\n"
        "  --grab draws it into a PNG\n";
    // A result of 0 or more is an exit code to return at once; a negative one means carry on.
    if (const int rc = vdtool::Begin("vd-inspector", usage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command =
        vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--window"), QStringLiteral("--tab")});
    // Stands before QApplication because Qt picks its platform plugin in that constructor; a
    // choice made later would come too late for drawing offscreen.
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString which = command.values.value(QStringLiteral("--window"), QStringLiteral("inspector"));
    // Stays 0, the first tab, without --tab. The option is checked whichever window is asked for,
    // though only the data tree uses it.
    double tab = 0;
    QString problem;
    if (command.values.contains(QStringLiteral("--tab")) &&
        !vdtool::ReadNumber(QStringLiteral("--tab"), command.values.value(QStringLiteral("--tab")), 0, 3, true, &tab,
                            &problem))
        return vdtool::Usage(problem);
    // Turned away before anything is built, so the final else further down can only mean datatree.
    if (which != QLatin1String("inspector") && which != QLatin1String("reporttree")
        && which != QLatin1String("datatree"))
        return vdtool::Fail(QStringLiteral("unknown window %1").arg(which));

    // The designer's own value editors, as in the designer window.
    vdxRegisterStandardPropertyEditors();
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 10, 200, 20);
    auto *picture = new TvdxPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    // Lives on the stack and is added by address, so it has to stay in scope for as long as a
    // window shows the report.
    TvdxUserDataSet customers;
    customers.SetUserName(QStringLiteral("Customers"));
    customers.SetFields({QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Age")});
    report.DataSets()->Add(&customers);
    report.Variables()->SetVariable(QStringLiteral("Var1"), Variant(1));
    SampleDesigner designer(&report);
    // The memo is selected before any window exists; the inspector branch hands this same
    // selection on.
    designer.SelectedObjects()->Add(memo);

    // Declared after the report and the designer, so it is destroyed before them and no window
    // outlives the designer it was given.
    std::unique_ptr<QWidget> window;
    if (which == QLatin1String("inspector")) {
        auto *insp = new TvdxObjectInspector(&designer);
        window.reset(insp);
        insp->resize(260, 560);
        // All four objects are offered, but only the memo is selected, so Font.Size below is meant
        // for the memo.
        insp->SetObjects(QList<QObject *>{page, band, memo, picture});
        insp->SetSelectedObjects(designer.SelectedObjects());
        insp->SetActiveProperty(QStringLiteral("Font.Size"));
    } else if (which == QLatin1String("reporttree")) {
        auto *tree = new TvdxReportTreeForm(&designer);
        window.reset(tree);
        tree->resize(220, 360);
        tree->UpdateItems();
    } else {
        auto *tree = new TvdxDataTreeForm(&designer);
        window.reset(tree);
        // Unlike the report tree, which gets only the designer, this form is also handed the
        // report directly, before its items are filled.
        tree->SetReport(&report);
        tree->resize(300, 400);
        tree->UpdateItems();
        tree->ShowTab(int(tab));
        // The Classes tab opens its first class, as a click on it would.
        if (QTreeWidgetItem *root = tree->ClassesTree()->topLevelItem(0); root && root->childCount() > 0)
            root->child(0)->setExpanded(true);
    }

    window->show();
    // Without --grab the event loop runs until the window is closed, and its result becomes the
    // exit code.
    if (command.grabTo.isEmpty())
        return app.exec();
    // The event loop never runs when grabbing, so pending show and layout events are handled here,
    // before the picture is taken.
    app.processEvents();
    const QImage image = window->grab().toImage();
    // An empty text means the PNG was written; otherwise it holds the reason for the failure.
    if (const QString why = vdSaveImageFile(image, command.grabTo); !why.isEmpty())
        return vdtool::Fail(QStringLiteral("cannot write %1: %2").arg(command.grabTo, why));
    return 0;
}
