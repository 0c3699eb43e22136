// Deferred values: duplicates, completion at finishing events and levels,
// taking values back, and the file form with hostile input.
#include "core/vdXML.h"
#include "report/vdxClass.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Completes its value with a fixed text.
class TvdxTotalView : public TvdxView {
public:
    QString Final = QStringLiteral("100");
    void ProcessDictionary(TvdxMacrosItem *aItem, TvdxReport *, TvdxPostProcessor *) override
    {
        // Just the last entry is written, so the item must hold at least one: with a Count of 0
        // the index would be -1.
        aItem->SetItem(aItem->Count() - 1, Final);
    }
};

// Takes its value and then asks to be dropped as a repeat.
class TvdxRepeatView : public TvdxView {
public:
    int Loaded = 0;
    // The True returned here is what LoadValue passes on to its caller as the request to drop the
    // view. The counter tells whether the view was reached at all.
    bool LoadContentFromDictionary(TvdxReport *, TvdxMacrosItem *) override
    {
        ++Loaded;
        return true;
    }
};

void loadXml(TvdxPostProcessor &p, const QByteArray &xml)
{
    TvdXMLDocument doc;
    // QBuffer reads from the array it is given without copying it, so the array has to be a named
    // local that outlives the buffer. The declaration is added here to let each case give just its
    // elements.
    QByteArray copy = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    doc.LoadFromStream(b);
    p.LoadFromXML(doc.Root());
}

TEST(PostProcessor, SuppressedDuplicatesShareAnIndex)
{
    TvdxPostProcessor p;
    // The next to last argument switches the suppression of duplicates on. The same text for the
    // same object then gets the index already handed out, and the object's name is compared
    // without regard to case.
    const int a = p.Add(QStringLiteral("Band1"), QStringLiteral("Memo1"), QStringLiteral("5"),
                        TvdxObjectProcessing::paDefault, nullptr, true, false);
    const int b = p.Add(QStringLiteral("Band1"), QStringLiteral("memo1"), QStringLiteral("5"),
                        TvdxObjectProcessing::paDefault, nullptr, true, false);
    EXPECT_EQ(a, b);
    // After the reset, the text no longer counts as a repeat, so it gets the next index although
    // nothing about it has changed.
    p.ResetDuplicates(QStringLiteral("Band1"));
    const int c = p.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("5"), TvdxObjectProcessing::paDefault,
                        nullptr, true, false);
    EXPECT_EQ(c, a + 1);
    // Without suppression an equal text is stored again under an index of its own.
    EXPECT_EQ(p.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("5"), TvdxObjectProcessing::paDefault, nullptr,
                    false, false),
              c + 1);
    EXPECT_EQ(p.GetMacroList(QStringLiteral("Nope")), nullptr);
}

TEST(PostProcessor, WaitingValueReadsEmptyUntilCompleted)
{
    TvdxPostProcessor p;
    TvdxTotalView v;
    v.Processing()->SetProcessAt(TvdxObjectProcessing::paReportFinished);
    const int i = p.Add(QString(), QStringLiteral("Total"), QStringLiteral("0"),
                        TvdxObjectProcessing::paReportFinished, &v, true, false);
    TvdxMacrosItem *item = p.Find(QStringLiteral("Total"));
    // The text "0" was stored, but a value waiting for its event reads as empty. The end of a page
    // is not that event; the end of the report is, and then the view writes its 100.
    EXPECT_EQ(item->GetItem(i), QString());
    p.ProcessExpressions(nullptr, nullptr, TvdxObjectProcessing::paPageFinished);
    EXPECT_EQ(item->GetItem(i), QString());
    p.ProcessExpressions(nullptr, nullptr, TvdxObjectProcessing::paReportFinished);
    EXPECT_EQ(item->GetItem(i), QStringLiteral("100"));
}

TEST(PostProcessor, GroupLevelsAndFloors)
{
    TvdxPostProcessor p;
    // Leaving more groups or data levels than were entered stops at 0. A negative level would
    // shift the levels that later values are stored with.
    p.LeaveGroup();
    p.LeaveData();
    EXPECT_EQ(p.GroupLevel(), 0);
    EXPECT_EQ(p.DataLevel(), 0);
    TvdxTotalView v;
    // Two groups are entered, so the value is stored at level 2. LeaveGroup brings the level to 1,
    // where the finishing event finds no value of its level and then steps down to 0 itself.
    // Entering twice more reaches level 2 again, and the value is completed.
    p.EnterGroup();
    p.EnterGroup();
    const int i = p.Add(QString(), QStringLiteral("G"), QStringLiteral("x"), TvdxObjectProcessing::paGroupFinished,
                        &v, false, false);
    p.LeaveGroup();
    p.ProcessExpressions(nullptr, nullptr, TvdxObjectProcessing::paGroupFinished);
    EXPECT_EQ(p.Find(QStringLiteral("G"))->GetItem(i), QString()) << "finished at level 1, stored at 2";
    EXPECT_EQ(p.GroupLevel(), 0) << "a finished group is left";
    p.EnterGroup();
    p.EnterGroup();
    p.ProcessExpressions(nullptr, nullptr, TvdxObjectProcessing::paGroupFinished);
    EXPECT_EQ(p.Find(QStringLiteral("G"))->GetItem(i), QStringLiteral("100"));
}

TEST(PostProcessor, FileFormKeepsEveryCharacter)
{
    TvdxPostProcessor p;
    const QString hostile = QStringLiteral("a \"quoted\" & <b>\r\nnext");
    p.Add(QString(), QStringLiteral("Memo1"), hostile, TvdxObjectProcessing::paDefault, nullptr, false, false);
    p.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("2"), TvdxObjectProcessing::paDefault, nullptr, false,
          false);
    TvdXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("postprocessing"));
    p.SaveToXML(doc.Root());
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    doc.SaveToStream(b);
    // Saving leaves the position at the end of the buffer, so it is wound back before the document
    // is read from it.
    b.seek(0);
    TvdXMLDocument back;
    back.LoadFromStream(b);
    TvdxPostProcessor q;
    q.LoadFromXML(back.Root());
    // Loading consumes the item it is given: its children are gone afterwards, so the same root
    // cannot be loaded a second time.
    EXPECT_EQ(back.Root()->Count(), 0);
    ASSERT_TRUE(q.GetMacroList(QStringLiteral("Memo1")));
    EXPECT_EQ(*q.GetMacroList(QStringLiteral("Memo1")), (QStringList{hostile, QStringLiteral("2")}));
    EXPECT_EQ(q.Find(QStringLiteral("Memo1"))->GetItem(0), hostile);
}

// The view answers "drop"; freeing it is the caller's business.
TEST(PostProcessor, LoadValueAnswersDropAndLeavesTheViewAlive)
{
    TvdxPostProcessor p;
    p.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("5"), TvdxObjectProcessing::paDefault, nullptr, false,
          false);
    // The test owns the view through the pointer and goes on using it after the True answer. A
    // LoadValue that freed it would break the checks below and free it twice.
    auto view = std::make_unique<TvdxRepeatView>();
    EXPECT_FALSE(p.LoadValue(view.get())) << "a view without a name takes nothing";
    view->SetName(QStringLiteral("memo1"));
    EXPECT_TRUE(p.LoadValue(view.get()));
    EXPECT_EQ(view->Loaded, 1);
    EXPECT_EQ(view->Name(), QStringLiteral("memo1"));
    view->SetName(QStringLiteral("Other"));
    // Nothing is stored under this name, so the view is not asked, which the unchanged counter
    // confirms.
    EXPECT_FALSE(p.LoadValue(view.get()));
    EXPECT_EQ(view->Loaded, 1);
}

// Whatever the "postprocessing" item holds, loading keeps what it can read
// and never fails.
TEST(PostProcessor, HostileFileForms)
{
    // Each row gives a document, the item to look up and the texts expected in order. An entry's
    // position is its index, so even one without a text must take its place in the list.
    const struct {
        const char *what;
        QByteArray xml;
        const char *name;
        QStringList texts;
    } cases[] = {
        {"entry without its attribute", "<postprocessing><Memo1><i/><i cnt=\"a\"/></Memo1></postprocessing>", "Memo1",
         {QString(), QStringLiteral("a")}},
        {"escaped quotes, ampersands and line breaks",
         "<postprocessing><M><i cnt=\"&quot;&amp;&#13;&#10;&lt;\"/></M></postprocessing>", "M",
         {QStringLiteral("\"&\r\n<")}},
        {"names that differ in case share an item",
         "<postprocessing><M><i cnt=\"1\"/></M><m><i cnt=\"2\"/></m></postprocessing>", "M",
         {QStringLiteral("1"), QStringLiteral("2")}},
        {"nested children count as entries, their own children are ignored",
         "<postprocessing><N><x cnt=\"1\"><i cnt=\"2\"/></x></N></postprocessing>", "N", {QStringLiteral("1")}},
        {"other attributes", "<postprocessing><O><i cnt=\"v\" cnt2=\"w\" junk=\"\"/></O></postprocessing>", "O",
         {QStringLiteral("v")}},
    };
    for (const auto &c : cases) {
        TvdxPostProcessor p;
        loadXml(p, c.xml);
        const QStringList *list = p.GetMacroList(QString::fromLatin1(c.name));
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(*list, c.texts) << c.what;
    }
    // A truncated document raises before anything is read.
    TvdXMLDocument doc;
    // The text breaks off inside an attribute value, so the parser itself raises and no item
    // reaches a post processor.
    QByteArray cut("<?xml version=\"1.0\" encoding=\"utf-8\"?><postprocessing><M><i cnt=\"1");
    QBuffer b(&cut);
    b.open(QIODevice::ReadOnly);
    EXPECT_ANY_THROW(doc.LoadFromStream(b));
}

} // namespace
