// The designer's tool windows against plain Qt views holding the same rows:
// filling the object inspector for 500 selected memos (merging 500 property
// lists) against a QTreeView over a QStandardItemModel of those rows, and
// rebuilding the report tree of a 5,000-object report against a QTreeWidget
// filled with the same nodes.
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/inspector/vdxInsp.h"
#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "designer/trees/vdxReportTree.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

class BenchDesigner : public TvdxCustomDesigner {
public:
    explicit BenchDesigner(TvdxReport *r) : TvdxCustomDesigner(nullptr, r) {}
    void DisableInspectorUpdate() override {}
    void EnableInspectorUpdate() override {}
    void UpdateInspector() override {}
    bool IsDataTree(QObject *) override { return false; }
    QString GetDataSelectedAsExp() override { return QString(); }
};

struct MemoReport {
    explicit MemoReport(int memos, int perBand)
    {
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        TvdxBand *band = nullptr;
        for (int i = 0; i < memos; ++i) {
            if (i % perBand == 0) {
                band = new TvdxMasterData(page);
                band->SetName(QStringLiteral("Band%1").arg(i / perBand + 1));
            }
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            all.append(m);
        }
    }
    TvdxReport report;
    QList<QObject *> all;
};

void BM_Inspector_Fill500Memos(benchmark::State &state)
{
    // The designer's own value editors, as in the window.
    vdxRegisterStandardPropertyEditors();
    MemoReport r(500, 50);
    BenchDesigner designer(&r.report);
    TvdxObjectInspector insp(&designer);
    insp.resize(260, 600);
    // Two selections of 500 taken in turn: each one is listed anew.
    MemoReport other(500, 50);
    TvdxSelectedObjectsList *selected = designer.SelectedObjects();
    int rows = 0;
    bool first = true;
    for (auto _ : state) {
        selected->Clear();
        selected->ClearInspectorList();
        for (QObject *o : first ? r.all : other.all)
            selected->Add(o);
        first = !first;
        insp.SetSelectedObjects(selected);
        rows = insp.RowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Inspector_Fill500Memos)->Unit(benchmark::kMillisecond);

// After an edit the window shows the same selection again (1, 50 or 500
// memos): the rows of a few stay and show the new values.
void BM_Inspector_RefreshAfterEdit(benchmark::State &state)
{
    vdxRegisterStandardPropertyEditors();
    MemoReport r(500, 50);
    BenchDesigner designer(&r.report);
    TvdxObjectInspector insp(&designer);
    insp.resize(260, 600);
    const QList<QObject *> selected = r.all.mid(0, state.range(0));
    for (QObject *o : selected)
        designer.SelectedObjects()->Add(o);
    insp.SetSelectedObjects(designer.SelectedObjects());
    int left = 0;
    for (auto _ : state) {
        for (QObject *o : selected)
            static_cast<TvdxMemoView *>(o)->SetLeft(++left % 100);
        insp.UpdateProperties();
        benchmark::DoNotOptimize(insp.RowCount());
    }
}
BENCHMARK(BM_Inspector_RefreshAfterEdit)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Inspector_QStandardItemModelPeer(benchmark::State &state)
{
    vdxRegisterStandardPropertyEditors();
    MemoReport r(500, 50);
    // The same rows (name and value of the first memo) as the inspector shows.
    BenchDesigner designer(&r.report);
    TvdxObjectInspector insp(&designer);
    for (QObject *o : r.all)
        designer.SelectedObjects()->Add(o);
    insp.SetSelectedObjects(designer.SelectedObjects());
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < insp.RowCount(); ++i)
        rows.append({insp.RowItem(i)->Name(), insp.RowItem(i)->Editor()->GetValue()});
    QTreeView view;
    view.resize(260, 600);
    for (auto _ : state) {
        auto *model = new QStandardItemModel(int(rows.size()), 2);
        for (int i = 0; i < rows.size(); ++i) {
            model->setItem(i, 0, new QStandardItem(rows[i].first));
            model->setItem(i, 1, new QStandardItem(rows[i].second));
        }
        view.setModel(model);
        // Row geometry, as the inspector sizes its grid for the rows.
        view.doItemsLayout();
        delete view.model();
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_Inspector_QStandardItemModelPeer)->Unit(benchmark::kMillisecond);

void BM_ReportTree_Rebuild5000(benchmark::State &state)
{
    MemoReport r(5000, 100);
    BenchDesigner designer(&r.report);
    TvdxReportTreeForm tree(&designer);
    tree.resize(220, 600);
    for (auto _ : state)
        tree.UpdateItems();
    state.counters["nodes"] = double(r.all.size());
}
BENCHMARK(BM_ReportTree_Rebuild5000)->Unit(benchmark::kMillisecond);

void BM_ReportTree_QTreeWidgetPeer(benchmark::State &state)
{
    MemoReport r(5000, 100);
    QTreeWidget tree;
    tree.resize(220, 600);
    // The nodes carry what the report tree's do: a name, the component and
    // an object image.
    QIcon icon;
    if (TvdImageList *images = GetImageResources()->ObjectImages(); images && images->Count() > 0)
        icon = QIcon(QPixmap::fromImage(images->Image(0)));
    for (auto _ : state) {
        tree.clear();
        std::function<void(TvdxComponent *, QTreeWidgetItem *)> add = [&](TvdxComponent *c, QTreeWidgetItem *parent) {
            auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
            node->setText(0, c->Name());
            node->setData(0, Qt::UserRole + 1, QVariant::fromValue(static_cast<QObject *>(c)));
            node->setIcon(0, icon);
            for (TvdxComponent *child : c->Objects().List())
                add(child, node);
        };
        add(&r.report, nullptr);
        tree.expandAll();
    }
    state.counters["nodes"] = double(r.all.size());
}
BENCHMARK(BM_ReportTree_QTreeWidgetPeer)->Unit(benchmark::kMillisecond);

} // namespace
