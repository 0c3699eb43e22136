// Shows the designer's tool windows over a small sample report:
//   vd-inspector [--window inspector] [--grab OUT.png]
// --grab draws the window offscreen into a PNG and exits.
#include "designer/inspector/vdxInsp.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "tools/common/ToolCli.h"

#include <QApplication>
#include <QImage>

namespace {

// The designer window's part the tool windows talk to.
class SampleDesigner : public TvdxCustomDesigner {
public:
    explicit SampleDesigner(TvdxReport *report) : TvdxCustomDesigner(nullptr, report) {}
    void DisableInspectorUpdate() override {}
    void EnableInspectorUpdate() override {}
    void UpdateInspector() override {}
    void ReloadObjects(bool) override {}
    void Lock() override {}
    void UpdateDataTree() override {}
    void UpdatePage() override {}
    bool IsDataTree(QObject *) override { return false; }
    QString GetDataSelectedAsExp() override { return QString(); }
};

} // namespace

int main(int argc, char **argv)
{
    static const char usage[] = "usage: vd-inspector [--window inspector] [--grab OUT.png]\n"
                                "  shows a designer tool window over a sample report; --grab draws it into a PNG\n";
    const vdtool::TWindowCommand command = vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--window")});
    if (!vdtool::InitWindowTool("vd-inspector", usage, command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString which = command.values.value(QStringLiteral("--window"), QStringLiteral("inspector"));
    if (which != QLatin1String("inspector"))
        return vdtool::Fail(QStringLiteral("unknown window %1").arg(which));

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
    SampleDesigner designer(&report);

    QWidget *window = nullptr;
    auto *insp = new TvdxObjectInspector(&designer);
    insp->resize(260, 560);
    designer.SelectedObjects()->Add(memo);
    QList<QObject *> objects{page, band, memo, picture};
    insp->SetObjects(objects);
    insp->SetSelectedObjects(designer.SelectedObjects());
    insp->SetActiveProperty(QStringLiteral("Font.Size"));
    window = insp;

    window->show();
    if (command.grabTo.isEmpty())
        return app.exec();
    app.processEvents();
    const QImage image = window->grab().toImage();
    if (!image.save(command.grabTo, "PNG"))
        return vdtool::Fail(QStringLiteral("cannot write %1").arg(command.grabTo));
    delete insp;
    return 0;
}
