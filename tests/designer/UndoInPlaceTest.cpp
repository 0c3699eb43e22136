// Undo and redo as the designer's commands run them. Where the design and
// the state it goes back (on) to differ only in values of objects without
// children, those objects take the values and stay; whatever else changed
// reads the snapshot anew. Either way the design is what reading the
// snapshot into a new report gives, every value of every object.
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace vdxUndoInPlaceTest {

// A view whose A sets B as well: a B written after A reads back only when A
// is read first, so A laid alone over an object gives another B than a load.
class TvdxUndoCoupledView : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(int A READ A WRITE SetA)
    Q_PROPERTY(int B READ B WRITE SetB)
    Q_CLASSINFO("default:A", "0")
    Q_CLASSINFO("default:B", "0")
public:
    Q_INVOKABLE explicit TvdxUndoCoupledView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    int A() const { return m_a; }
    void SetA(int v)
    {
        m_a = v;
        m_b = 10 * v;
    }
    int B() const { return m_b; }
    void SetB(int v) { m_b = v; }

private:
    int m_a = 0, m_b = 0;
};

// The report as loading its template leaves it (with its data page).
void readBack(TvdxReport &r)
{
    QByteArray bytes = designerTemplateText(&r);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    r.LoadFromStream(in);
}

// Every value of the report, defaults included.
QByteArray everyValue(TvdxReport &r)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    r.SaveToStream(out, true, true, false);
    return out.data();
}

struct Step {
    const char *name;
    // Run before the first snapshot, then between the two.
    std::function<void(TvdxReport &)> before, change;
    bool inPlace;
};

template <class T> T *find(TvdxReport &r, const char *name)
{
    return qobject_cast<T *>(r.FindObject(QString::fromLatin1(name)));
}

class UndoInPlace : public ::testing::TestWithParam<Step> {
protected:
    void SetUp() override
    {
        vdRegisterClass<TvdxUndoCoupledView>();
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxReportTitle(page);
        band->SetName(QStringLiteral("ReportTitle1"));
        band->SetBounds(0, 20, 700, 100);
        for (int i = 0; i < 3; ++i) {
            auto *memo = new TvdxMemoView(band);
            memo->SetName(QStringLiteral("Memo%1").arg(i + 1));
            memo->SetBounds(10 + 100 * i, 10, 90, 20);
            memo->SetText(QStringLiteral("Text %1").arg(i + 1));
        }
        auto *coupled = new TvdxUndoCoupledView(page);
        coupled->SetName(QStringLiteral("Coupled1"));
        coupled->SetBounds(10, 200, 50, 20);
        coupled->SetA(1);
        coupled->SetB(3);
        auto *pic = new TvdxPictureView(page);
        pic->SetName(QStringLiteral("Picture1"));
        pic->SetBounds(100, 200, 40, 40);
        readBack(report);
    }

    // The objects now, held so that it shows whether they were freed.
    QList<QPointer<TvdxComponent>> held()
    {
        QList<QPointer<TvdxComponent>> list;
        for (TvdxComponent *c : report.GetAllObjects())
            list.append(c);
        return list;
    }

    // What reading Entry into a new report gives.
    QByteArray loaded(const QByteArray &entry)
    {
        TvdxReport fresh;
        QByteArray bytes = entry;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        fresh.LoadFromStream(in);
        return everyValue(fresh);
    }

    // The design went to Entry (saved as Text), as its objects stayed or
    // not; Before is what they were.
    void expectAt(const QByteArray &entry, const QByteArray &text, const QList<QPointer<TvdxComponent>> &before,
                  bool inPlace, bool replaced, int replacing)
    {
        EXPECT_EQ(replaced, !inPlace);
        EXPECT_EQ(replacing, inPlace ? 0 : 1) << "told once before the objects are replaced";
        if (inPlace) {
            QList<TvdxComponent *> now = report.GetAllObjects();
            ASSERT_EQ(now.size(), before.size());
            for (qsizetype i = 0; i < now.size(); ++i)
                EXPECT_EQ(now[i], before[i].data()) << "the objects stay, in their order";
            for (TvdxComponent *c : now)
                EXPECT_FALSE(c->HasState(TvdComponent::csLoading)) << c->Name().toStdString();
        } else {
            for (const QPointer<TvdxComponent> &c : before)
                EXPECT_TRUE(c.isNull()) << "the objects were read anew";
        }
        EXPECT_EQ(designerTemplateText(&report), text);
        EXPECT_EQ(everyValue(report), loaded(entry)) << "every value as a load gives it";
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join(u'\n').toStdString();
    }

    FaultyUndoReport report;
};

TEST_P(UndoInPlace, GoesBackAndOnAsALoadWould)
{
    const Step &step = GetParam();
    if (step.before)
        step.before(report);
    TvdxUndoBuffer buffer;
    ASSERT_TRUE(buffer.AddUndo(&report));
    const QByteArray first = buffer.UndoEntry(0), firstText = designerTemplateText(&report);
    step.change(report);
    ASSERT_TRUE(buffer.AddUndo(&report));
    const QByteArray second = buffer.UndoEntry(1), secondText = designerTemplateText(&report);
    ASSERT_NE(first, second);
    // The objects are designed, as in the window.
    for (TvdxComponent *c : report.GetAllObjects())
        c->SetIsDesigning(true);

    int replacing = 0;
    bool replaced = false;
    QList<QPointer<TvdxComponent>> before = held();
    ASSERT_TRUE(buffer.Undo(&report, [&] { ++replacing; }, &replaced)) << buffer.LastError().toStdString();
    EXPECT_EQ(buffer.UndoCount(), 1);
    EXPECT_EQ(buffer.RedoCount(), 1);
    EXPECT_EQ(buffer.RedoEntry(0), second) << "the redo snapshot is the design before the undo";
    {
        SCOPED_TRACE("undo");
        expectAt(first, firstText, before, step.inPlace, replaced, replacing);
    }
    if (step.inPlace)
        for (TvdxComponent *c : report.GetAllObjects())
            EXPECT_TRUE(c->IsDesigning()) << "objects that stay stay designed";

    replacing = 0;
    before = held();
    ASSERT_TRUE(buffer.Redo(&report, [&] { ++replacing; }, &replaced)) << buffer.LastError().toStdString();
    EXPECT_EQ(buffer.UndoCount(), 2);
    EXPECT_EQ(buffer.RedoCount(), 0);
    EXPECT_EQ(buffer.UndoEntry(1), second);
    SCOPED_TRACE("redo");
    expectAt(second, secondText, before, step.inPlace, replaced, replacing);
}

const Step kSteps[] = {
    {"Moved", nullptr,
     [](TvdxReport &r) {
         for (const char *n : {"Memo1", "Memo2", "Memo3"})
             find<TvdxMemoView>(r, n)->SetLeft(find<TvdxMemoView>(r, n)->Left() + 7.25);
     },
     true},
    {"Resized", nullptr, [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo2")->SetBounds(110, 12, 120, 33.5); }, true},
    {"TextChanged", nullptr, [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo1")->SetText(QStringLiteral("a & \"b\"")); },
     true},
    {"FontChanged", [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo1")->Font()->SetHeight(-20); },
     [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo1")->Font()->SetHeight(-13); }, true},
    // A value now written that was not: the other values as before.
    {"HiddenFromDefault", nullptr, [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo3")->SetVisible(false); }, false},
    {"Deleted", nullptr, [](TvdxReport &r) { delete find<TvdxMemoView>(r, "Memo2"); }, false},
    {"Added",
     nullptr,
     [](TvdxReport &r) {
         auto *m = new TvdxMemoView(find<TvdxBand>(r, "ReportTitle1"));
         m->SetName(QStringLiteral("Memo4"));
         m->SetBounds(400, 10, 90, 20);
     },
     false},
    {"Renamed", nullptr, [](TvdxReport &r) { find<TvdxMemoView>(r, "Memo1")->SetName(QStringLiteral("First")); }, false},
    {"BandMoved", nullptr, [](TvdxReport &r) { find<TvdxBand>(r, "ReportTitle1")->SetTop(40); }, false},
    {"PictureMoved", nullptr, [](TvdxReport &r) { find<TvdxPictureView>(r, "Picture1")->SetLeft(150); }, false},
    {"ReportChanged", nullptr,
     [](TvdxReport &r) {
         r.SetScriptText({QStringLiteral("begin"), QStringLiteral("  x := 1;"), QStringLiteral("end.")});
         find<TvdxMemoView>(r, "Memo1")->SetLeft(50);
     },
     false},
    // A laid over alone gives B = 10, a load B = 3: read anew.
    {"SideEffectOfASetter", nullptr,
     [](TvdxReport &r) {
         auto *c = find<TvdxUndoCoupledView>(r, "Coupled1");
         c->SetA(2);
         c->SetB(3);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Steps, UndoInPlace, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<Step> &info) { return std::string(info.param.name); });

// A load that fails after values were laid over the objects (the check found
// them other than the snapshot) puts back the design the undo started from.
TEST(UndoInPlaceFailure, AFailedLoadAfterTheOverlayPutsTheDesignBack)
{
    vdRegisterClass<TvdxUndoCoupledView>();
    FaultyUndoReport report;
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *c = new TvdxUndoCoupledView(page);
    c->SetName(QStringLiteral("Coupled1"));
    c->SetA(1);
    c->SetB(3);
    readBack(report);
    c = qobject_cast<TvdxUndoCoupledView *>(report.FindObject(QStringLiteral("Coupled1")));
    ASSERT_TRUE(c);
    TvdxUndoBuffer buffer;
    ASSERT_TRUE(buffer.AddUndo(&report));
    c->SetA(2);
    c->SetB(3);
    ASSERT_TRUE(buffer.AddUndo(&report));
    const QByteArray current = designerTemplateText(&report);
    report.FailLoad = true;
    bool replaced = false;
    EXPECT_FALSE(buffer.Undo(&report, nullptr, &replaced));
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(buffer.LastError().contains(QStringLiteral("broken snapshot"))) << buffer.LastError().toStdString();
    EXPECT_EQ(designerTemplateText(&report), current) << "the design as before the undo";
    EXPECT_EQ(buffer.UndoCount(), 2);
    EXPECT_EQ(buffer.RedoCount(), 0);
}

} // namespace vdxUndoInPlaceTest

#include "UndoInPlaceTest.moc"
