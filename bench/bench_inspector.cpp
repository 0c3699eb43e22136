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
#include "report/inspector/vdxPropertyList.h"
#include "report/vdxDsgnIntf.h"

#include <QHash>
#include <algorithm>
#include <QMetaProperty>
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

// The peer: the same merge written plainly with Qt. Each of the 500 memos'
// published properties (its class's, listed once per class and run, those
// hidden for it or a class it derives from left out as the inspector leaves
// them out), counted by name; those
// all of them have are the rows (sorted, the name left out), each with the
// first memo's value as text, the events apart as the inspector keeps them
// on their own tab; the properties into a QStandardItemModel shown by a
// QTreeView laid out for its rows. The inspector may take the lists of an
// earlier selection of the same classes and rebind them to these objects
// instead of merging again: that is its own way to the same rows.
void BM_Inspector_QStandardItemModelPeer(benchmark::State &state)
{
    // The same registrations: which properties are hidden.
    vdxRegisterStandardPropertyEditors();
    MemoReport r(500, 50);
    QTreeView view;
    view.resize(260, 600);
    int rowCount = 0;
    struct Published {
        QByteArray name;
        bool event;
    };
    for (auto _ : state) {
        QHash<const QMetaObject *, QList<Published>> published;
        QHash<QByteArray, int> count;
        QList<Published> order;
        for (QObject *o : r.all) {
            const QMetaObject *mo = o->metaObject();
            auto it = published.find(mo);
            if (it == published.end()) {
                QList<Published> names;
                for (int i = 0; i < mo->propertyCount(); ++i) {
                    const QMetaProperty p = mo->property(i);
                    const QByteArray name(p.name());
                    bool hidden = false;
                    for (const QMetaObject *c = mo; c && !hidden; c = c->superClass())
                        hidden = vdxIsPropertyHidden(c, QString::fromLatin1(name));
                    // String lists have no row: their own editor opens them.
                    if (p.isReadable() && name != "objectName" && !hidden
                        && p.metaType().id() != QMetaType::QStringList)
                        names.append({name, vdxIsEventPropertyType(vdxPropertyTypeOf(p))});
                }
                it = published.insert(mo, names);
            }
            for (const Published &p : *it)
                if (count[p.name]++ == 0)
                    order.append(p);
        }
        // Sorted by name as the inspector lists them; each object's own name
        // is no shared row.
        std::sort(order.begin(), order.end(),
                  [](const Published &a, const Published &b) { return qstricmp(a.name, b.name) < 0; });
        QObject *first = r.all.first();
        auto *model = new QStandardItemModel(0, 2);
        QStandardItemModel events(0, 2);
        for (const Published &p : order) {
            if (count.value(p.name) != r.all.size() || p.name == "Name")
                continue;
            const QVariant v = first->property(p.name.constData());
            QObject *sub = v.value<QObject *>();
            const QString text = sub ? QStringLiteral("(%1)").arg(QLatin1String(sub->metaObject()->className()))
                                     : v.toString();
            (p.event ? &events : model)
                ->appendRow({new QStandardItem(QString::fromLatin1(p.name)), new QStandardItem(text)});
        }
        rowCount = model->rowCount();
        view.setModel(model);
        // Row geometry, as the inspector sizes its grid for the rows.
        view.doItemsLayout();
        delete view.model();
    }
    state.counters["rows"] = double(rowCount);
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

// The peer: a QTreeWidget filled with a node per component of the same
// report, walked as the report tree walks it, and expanded whole.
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
        tree.setUpdatesEnabled(false);
        tree.clear();
        // Built apart and put into the view at once, as the report tree does.
        std::function<QTreeWidgetItem *(TvdxComponent *, QTreeWidgetItem *)> add =
            [&](TvdxComponent *c, QTreeWidgetItem *parent) {
                auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
                node->setText(0, c->Name());
                node->setData(0, Qt::UserRole + 1, QVariant::fromValue(static_cast<QObject *>(c)));
                node->setIcon(0, icon);
                for (TvdxComponent *child : c->Objects().List())
                    add(child, node);
                return node;
            };
        tree.addTopLevelItem(add(&r.report, nullptr));
        tree.expandAll();
        tree.setUpdatesEnabled(true);
    }
    state.counters["nodes"] = double(r.all.size());
}
BENCHMARK(BM_ReportTree_QTreeWidgetPeer)->Unit(benchmark::kMillisecond);

} // namespace
