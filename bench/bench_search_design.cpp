// The designer's find panel in collect mode over 2,000 text objects and a
// 10,000-line script, against the same search written plainly with Qt (every
// object's string properties through its QMetaObject, every script line,
// the hits into a QTreeWidget) in the same run; the ratio is reported as the
// counter "ratio".
#include "designer/periphery/find/vdxSearchDesignForm.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxDsgnIntf.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

class BenchSearchDesigner : public TvdxCustomDesigner {
public:
    using TvdxCustomDesigner::TvdxCustomDesigner;
    QStringList GetCode() override { return Report()->ScriptText(); }
    void SetSelection(TvdxComponent *, const QString &, QPoint, QPoint) override {}
};

struct SearchFixture {
    TvdxReport report;
    std::unique_ptr<BenchSearchDesigner> designer;
    std::unique_ptr<TvdxSearchDesignForm> form;

    SearchFixture()
    {
        vdxRegisterReportClasses();
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("Band1"));
        for (int i = 0; i < 2000; ++i) {
            auto *m = new TvdxMemoView(band);
            m->SetName(QStringLiteral("Memo%1").arg(i + 1));
            m->SetText(QStringLiteral("Invoice line %1 [Items.\"Amount\"] total").arg(i));
        }
        QStringList script;
        for (int i = 0; i < 10000; ++i)
            script << QStringLiteral("  Total%1 := Total%1 + Items.\"Amount\"; // line").arg(i);
        report.SetScriptText(script);
        designer = std::make_unique<BenchSearchDesigner>(nullptr, &report);
        form = std::make_unique<TvdxSearchDesignForm>();
        form->Designer = designer.get();
        form->FindAllCB->setChecked(true);
        // A text found in every hundredth object and script line.
        form->edtFind->setText(QStringLiteral("line 1"));
    }
};

// The peer: the same search written plainly with Qt, into a QTreeWidget of
// the same shape. Every object's readable string properties (hidden ones
// left out, as the find panel leaves them), its string lists joined, and
// the same of the objects it holds that are not components (its font, its
// frame), through their QMetaObject; a hit is a node under its object's
// node, made on the first hit. Then every script line, each occurrence a
// node under the script's node.
class PlainSearch {
public:
    explicit PlainSearch(const QString &what) : m_what(what) {}
    int run(TvdxReport &report, QTreeWidget &tree)
    {
        tree.clear();
        m_script = nullptr;
        for (TvdxComponent *c : report.AllObjects()) {
            QTreeWidgetItem *node = nullptr;
            search(c, c, QString(), node, tree);
        }
        const QStringList lines = report.ScriptText();
        for (int i = 0; i < lines.size(); ++i)
            for (int at = lines[i].indexOf(m_what, 0, Qt::CaseInsensitive); at >= 0;
                 at = lines[i].indexOf(m_what, at + 1, Qt::CaseInsensitive)) {
                if (!m_script) {
                    m_script = new QTreeWidgetItem(QStringList{QStringLiteral("Script")});
                    tree.addTopLevelItem(m_script);
                }
                new QTreeWidgetItem(m_script, {QStringLiteral("[%1; %2]: %3").arg(i + 1).arg(at + 1).arg(lines[i])});
            }
        return tree.topLevelItemCount();
    }

private:
    void search(TvdxComponent *owner, QObject *obj, const QString &prefix, QTreeWidgetItem *&node, QTreeWidget &tree)
    {
        const QMetaObject *mo = obj->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty prop = mo->property(i);
            const QString name = QString::fromLatin1(prop.name());
            if (name == QLatin1String("objectName") || !prop.isReadable())
                continue;
            QString text;
            const int type = prop.metaType().id();
            if (type == QMetaType::QString) {
                if (vdxIsPropertyHidden(mo, name))
                    continue;
                text = prop.read(obj).toString();
            } else if (type == QMetaType::QStringList) {
                text = prop.read(obj).toStringList().join(QLatin1Char('\n'));
            } else if (prop.metaType().flags() & QMetaType::PointerToQObject) {
                QObject *child = prop.read(obj).value<QObject *>();
                if (child && child != obj && !qobject_cast<TvdComponent *>(child) && qobject_cast<TvdPersistent *>(child))
                    search(owner, child, prefix + name + QLatin1Char('.'), node, tree);
                continue;
            } else {
                continue;
            }
            if (text.indexOf(m_what, 0, Qt::CaseInsensitive) < 0)
                continue;
            if (!node) {
                node = new QTreeWidgetItem(QStringList{owner->Name()});
                tree.addTopLevelItem(node);
            }
            new QTreeWidgetItem(node, {prefix + name + QLatin1String(": ") + text});
            node->setExpanded(true);
        }
    }

    const QString m_what;
    QTreeWidgetItem *m_script = nullptr;
};

void BM_SearchCollect(benchmark::State &state)
{
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope(&ui);
    SearchFixture f;
    PlainSearch plainSearch(f.form->edtFind->text());
    QTreeWidget plainTree;
    double ours = 0, plain = 0;
    int plainNodes = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Each in turn first.
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer t;
            t.start();
            if ((k == 0) == oursFirst) {
                f.form->Find();
                ours += double(t.nsecsElapsed());
            } else {
                plainNodes = plainSearch.run(f.report, plainTree);
                plain += double(t.nsecsElapsed());
            }
        }
        oursFirst = !oursFirst;
    }
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    state.counters["nodes"] = f.form->FindTree->topLevelItemCount();
    state.counters["peer_nodes"] = plainNodes;
}
BENCHMARK(BM_SearchCollect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
