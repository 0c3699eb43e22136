// The inspector's rows: which properties a report object lists, in what
// order, with which editor, filtered by name, and how the lists of several
// selected objects merge so that a typed value reaches each object's own
// property.
#include "barcode/vdxBarcodeView.h"
#include "core/vdPersistent.h"
#include "report/inspector/vdxPropertyList.h"
#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_preset.h"
#include "report/vdxClass_report.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>

// A node of a chain whose last link points back at the first.
class PropListLoopNode : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(int Weight READ Weight WRITE SetWeight)
    Q_PROPERTY(PropListLoopNode *Next READ Next WRITE SetNext)
public:
    // Weight gives a node a plain row beside the object row Next, so a list of a node has
    // something to show besides the link.
    int Weight() const { return m_weight; }
    void SetWeight(int v) { m_weight = v; }
    PropListLoopNode *Next() const { return m_next; }
    // The pointer is borrowed: the node neither owns nor deletes its successor, which lets two
    // nodes on the stack point at each other.
    void SetNext(PropListLoopNode *n) { m_next = n; }

private:
    int m_weight = 0;
    PropListLoopNode *m_next = nullptr;
};

// An object with one published property and extra ones in a given order.
class PropListExtHolder : public QObject, public IInspectedProperties {
    Q_OBJECT
    Q_INTERFACES(IInspectedProperties)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Angle READ Angle WRITE SetAngle)
public:
    // With reversed false the extra properties come as Pen, Brush, and with true as Brush, Pen.
    // Either way the count and the names are the same, so two holders built differently have lists
    // of equal length whose third and fourth rows disagree.
    explicit PropListExtHolder(bool reversed)
    {
        // The accessors work on the object handed to them, not on a captured this. The writer uses
        // toInt(), which yields 0 for text that is no number, so a bad value has to be refused
        // before it gets here or pen would silently become 0.
        auto addP = [this] {
            m_ext.AddProperty(QStringLiteral("Pen"), QMetaType::fromType<int>(),
                              [](const QObject *o) { return QVariant(static_cast<const PropListExtHolder *>(o)->pen); },
                              [](QObject *o, const QVariant &v) { static_cast<PropListExtHolder *>(o)->pen = v.toInt(); });
        };
        auto addQ = [this] {
            m_ext.AddProperty(QStringLiteral("Brush"), QMetaType::fromType<int>(),
                              [](const QObject *o) { return QVariant(static_cast<const PropListExtHolder *>(o)->brush); },
                              [](QObject *o, const QVariant &v) { static_cast<PropListExtHolder *>(o)->brush = v.toInt(); });
        };
        if (reversed) {
            addQ();
            addP();
        } else {
            addP();
            addQ();
        }
    }
    // The returned list is a member of the holder, so the pointer is good only as long as the
    // holder lives and the caller must not delete it.
    TvdxExtPropList *GetExtProperties() override { return &m_ext; }
    int Size() const { return m_size; }
    void SetSize(int v) { m_size = v; }
    int Angle() const { return m_angle; }
    void SetAngle(int v) { m_angle = v; }
    // The two values start out different, 1 and 2, so that a write landing on the wrong one shows
    // up.
    int pen = 1;
    int brush = 2;

private:
    TvdxExtPropList m_ext;
    int m_size = 0;
    int m_angle = 0;
};

// A part held by PropListPartHolder, and a part of another class.
class PropListPart : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(int Depth READ Depth WRITE SetDepth)
public:
    int Depth() const { return m_depth; }
    void SetDepth(int v) { m_depth = v; }

private:
    int m_depth = 0;
};

// Deriving from PropListPart lets an object of this class sit in a Part property of the declared
// type while having a meta-object of its own. That is the difference the nesting test relies on.
class PropListOtherPart : public PropListPart {
    Q_OBJECT
    Q_PROPERTY(int Extra READ Extra WRITE SetExtra)
public:
    // Extra is a constant that ignores writes: the property exists to give the class a row its
    // base lacks.
    int Extra() const { return 0; }
    void SetExtra(int) {}
};

class PropListPartHolder : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(PropListPart *Part READ Part WRITE SetPart)
public:
    int Size() const { return m_size; }
    void SetSize(int v) { m_size = v; }
    PropListPart *Part() const { return m_part; }
    // The holder borrows the part and never deletes it, so whoever sets it must keep it alive. The
    // pointer starts as null, which stands for a holder without a part.
    void SetPart(PropListPart *p) { m_part = p; }

private:
    int m_size = 0;
    PropListPart *m_part = nullptr;
};

// A holder of another class: selected with the first, it lists the rows
// both share.
class PropListOtherHolder : public PropListPartHolder {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    // Width belongs to this class alone, so a selection that also holds a PropListPartHolder has
    // no shared row for it. The value is a constant and writes are ignored.
    int Width() const { return 0; }
    void SetWidth(int) {}
};

namespace {

// The names come in row order, which lets a test compare order as well as content. A null list
// gives no names, so the result of SubProperty() can be passed without a check.
QStringList propListNames(const TvdxPropertyList *list)
{
    QStringList names;
    for (int i = 0; list && i < list->Count(); ++i)
        names << list->GetPropertyItem(i)->Name();
    return names;
}

// Gives the first row whose name matches exactly, case included, or null when there is none or the
// list itself is null. Tests that call Editor() on the result at once depend on the row being
// there.
TvdxPropertyItem *propListFind(const TvdxPropertyList *list, const QString &name)
{
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->GetPropertyItem(i)->Name() == name)
            return list->GetPropertyItem(i);
    return nullptr;
}

class PropertyListTest : public ::testing::Test {
protected:
    // The tree is built from the top down because each constructor is given its parent: report,
    // page, band, then the three views on the band. GoogleTest makes a new fixture for each test,
    // so values typed into these objects don't carry over to the next test.
    void SetUp() override
    {
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        memo1 = new TvdxMemoView(band);
        memo1->SetName(QStringLiteral("Memo1"));
        memo2 = new TvdxMemoView(band);
        memo2->SetName(QStringLiteral("Memo2"));
        picture = new TvdxPictureView(band);
        picture->SetName(QStringLiteral("Picture1"));
    }

    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo1 = nullptr;
    TvdxMemoView *memo2 = nullptr;
    TvdxPictureView *picture = nullptr;
};

TEST_F(PropertyListTest, PublishedPropertiesSortedWithEditorsByKind)
{
    TvdxPropertyList list(nullptr);
    list.SetComponent(memo1);
    const QStringList names = propListNames(&list);
    QStringList sorted = names;
    // Sorting the names again must change nothing if the list is already ordered without regard to
    // case. The sort is stable so that names equal but for their case keep the order of the list
    // and can't cause a false mismatch.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    // Qt gives objectName to each QObject, so it turns up in the meta-object and has to be left
    // out of the rows.
    EXPECT_FALSE(names.contains(QStringLiteral("objectName")));

    // Each case pairs a property with a test of its editor's type. The dynamic_cast also accepts
    // an editor derived from the named one. Visible, a Boolean, is expected to use the enum editor
    // like HAlign.
    struct Case {
        const char *name;
        bool (*isKind)(TvdxPropertyEditor *);
    } cases[] = {
        {"Name", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxNameProperty *>(e) != nullptr; }},
        {"Rotation", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxIntegerProperty *>(e) != nullptr; }},
        {"Left", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxFloatProperty *>(e) != nullptr; }},
        {"HAlign", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxEnumProperty *>(e) != nullptr; }},
        {"Visible", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxEnumProperty *>(e) != nullptr; }},
        {"Color", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxColorProperty *>(e) != nullptr; }},
        {"Font", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxFontProperty *>(e) != nullptr; }},
        {"Restrictions", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxSetProperty *>(e) != nullptr; }},
        {"FlowTo", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxComponentProperty *>(e) != nullptr; }},
        {"DataField", [](TvdxPropertyEditor *e) { return dynamic_cast<TvdxStringProperty *>(e) != nullptr; }},
    };
    for (const Case &c : cases) {
        TvdxPropertyItem *item = propListFind(&list, QString::fromLatin1(c.name));
        // A missing row ends the test here, before its editor is reached through a null pointer.
        ASSERT_TRUE(item) << c.name;
        EXPECT_TRUE(c.isKind(item->Editor())) << c.name;
    }

    // Nested lists: the font's own properties, one row per set element.
    TvdxPropertyItem *font = propListFind(&list, QStringLiteral("Font"));
    ASSERT_TRUE(font->SubProperty());
    // The nested list works on the memo's own font object rather than on a copy, and its parent is
    // the list that holds the Font row.
    EXPECT_EQ(font->SubProperty()->Component(), memo1->Font());
    EXPECT_EQ(font->SubProperty()->Parent(), &list);
    EXPECT_TRUE(propListNames(font->SubProperty()).contains(QStringLiteral("Size")));
    TvdxPropertyItem *restrictions = propListFind(&list, QStringLiteral("Restrictions"));
    ASSERT_TRUE(restrictions->SubProperty());
    EXPECT_GT(restrictions->SubProperty()->Count(), 1);
    EXPECT_TRUE(dynamic_cast<TvdxSetElementProperty *>(restrictions->SubProperty()->GetPropertyItem(0)->Editor()));
    // A Boolean reads and writes as False and True.
    TvdxPropertyItem *visible = propListFind(&list, QStringLiteral("Visible"));
    // The value reads back as "True" with a capital, while lower-case "false" is accepted on
    // writing, so the text is matched without regard to case.
    EXPECT_EQ(visible->Editor()->GetValue(), QStringLiteral("True"));
    visible->Editor()->SetValue(QStringLiteral("false"));
    EXPECT_FALSE(memo1->Visible());
    // A word that is neither value throws, and the property keeps the False set just before.
    EXPECT_THROW(visible->Editor()->SetValue(QStringLiteral("maybe")), Exception);
    EXPECT_FALSE(memo1->Visible());
}

// A barcode's Font, declared again by its class for the font of its text,
// is one row, and that row edits the font the barcode draws with.
TEST_F(PropertyListTest, APropertyDeclaredAgainIsOneRowOfTheSubclass)
{
    TvdxBarCodeView barcode(nullptr);
    TvdxPropertyList list(nullptr);
    list.SetComponent(&barcode);
    // A Qt meta-object counts inherited properties too, so a name declared in both base and
    // subclass appears in it twice. The list has to fold the two into one row.
    EXPECT_EQ(propListNames(&list).count(QStringLiteral("Font")), 1);
    TvdxPropertyItem *font = propListFind(&list, QStringLiteral("Font"));
    ASSERT_TRUE(font && font->SubProperty());
    EXPECT_EQ(font->SubProperty()->Component(), barcode.BarFont());
}

TEST_F(PropertyListTest, HiddenPropertyLeftOutEventsMarkedByType)
{
    // The row is shown to exist first, so that its absence further down can be put down to the
    // hiding and not to a misspelt name.
    TvdxPropertyList before(nullptr);
    before.SetComponent(memo1);
    ASSERT_TRUE(propListFind(&before, QStringLiteral("TagStr")));
    // The entry goes into the registry shared by the whole process, not into the fixture, so it
    // would outlast this test if the loop below didn't undo it.
    vdxHideProperties(&TvdxMemoView::staticMetaObject, QStringLiteral("TagStr"));
    TvdxPropertyList list(nullptr);
    list.SetComponent(memo1);
    EXPECT_FALSE(propListFind(&list, QStringLiteral("TagStr")));
    // Only this test's entry goes: the standard hidden properties stay for the tests after it.
    TvdxPropertyEditorCollection &registry = vdxPropertyEditorRegistry();
    // The entry to undo is known by three things together: no editor class, the memo's meta-object
    // and the name TagStr. Its name is cleared instead of the item being removed, so the count and
    // the indexes stay put while the loop runs.
    for (int i = 0; i < registry.Count(); ++i) {
        TvdxPropertyEditorItem *item = registry.GetPropertyEditorItem(i);
        if (!item->EditorClass && item->ComponentClass == &TvdxMemoView::staticMetaObject &&
            item->PropertyName == QLatin1String("TagStr"))
            item->PropertyName.clear();
    }
    EXPECT_FALSE(vdxIsPropertyHidden(&TvdxMemoView::staticMetaObject, QStringLiteral("TagStr")));
    // Events are listed with their type, for the inspector to move them out.
    TvdxPropertyItem *ev = propListFind(&list, QStringLiteral("OnBeforePrint"));
    ASSERT_TRUE(ev);
    // The type of the OnBeforePrint row counts as an event type, that of Hint doesn't, and neither
    // does the bare text "TvdxEvent".
    EXPECT_TRUE(vdxIsEventPropertyType(vdxPropertyItemType(ev)));
    EXPECT_FALSE(vdxIsEventPropertyType(vdxPropertyItemType(propListFind(&list, QStringLiteral("Hint")))));
    EXPECT_FALSE(vdxIsEventPropertyType("TvdxEvent"));
}

TEST_F(PropertyListTest, FilterKeepsObjectPropertiesOnlyThroughMatchingSubProperties)
{
    TvdxPropertyList list(nullptr);
    // The filter is set before the component so that the rows are chosen with it. It is kept in
    // upper case, "col" becoming "COL", and so matches names whatever their case.
    list.SetFilter(QStringLiteral("col"));
    EXPECT_EQ(list.Filter(), QStringLiteral("COL"));
    list.SetComponent(memo1);
    for (const QString &name : propListNames(&list)) {
        TvdxPropertyItem *item = propListFind(&list, name);
        // A row that doesn't contain COL may stay only if it has a nested list. Font is such a
        // row: its own name doesn't match, but the Color inside it does.
        EXPECT_TRUE(name.toUpper().contains(QStringLiteral("COL")) || item->SubProperty()) << qPrintable(name);
    }
    TvdxPropertyItem *font = propListFind(&list, QStringLiteral("Font"));
    ASSERT_TRUE(font);
    EXPECT_EQ(propListNames(font->SubProperty()), QStringList{QStringLiteral("Color")});
    EXPECT_TRUE(propListFind(&list, QStringLiteral("Color")));
    // Hyperlink is an object property too, but nothing beneath it matches, so it goes just like
    // the plain Name row.
    EXPECT_FALSE(propListFind(&list, QStringLiteral("Hyperlink")));
    EXPECT_FALSE(propListFind(&list, QStringLiteral("Name")));
    // A matching object property keeps all its own properties.
    TvdxPropertyList fontList(nullptr);
    fontList.SetFilter(QStringLiteral("FONT"));
    fontList.SetComponent(memo1);
    TvdxPropertyItem *f = propListFind(&fontList, QStringLiteral("Font"));
    ASSERT_TRUE(f);
    // Here the name Font matches by itself, so the filter isn't applied to the rows below it. Had
    // it been, rows such as Size or Color would be gone, as neither contains FONT.
    EXPECT_GT(f->SubProperty()->Count(), 3);
}

TEST_F(PropertyListTest, ExtraPropertiesFollowThePublishedOnes)
{
    PropListExtHolder holder(false);
    TvdxPropertyList list(nullptr);
    list.SetComponent(&holder);
    // The published properties are sorted, Angle before Size although declared the other way
    // round. The extra ones come after them in the order they were added: sorted, Brush would
    // stand before Pen.
    EXPECT_EQ(propListNames(&list),
              (QStringList{QStringLiteral("Angle"), QStringLiteral("Size"), QStringLiteral("Pen"), QStringLiteral("Brush")}));
    TvdxPropertyItem *pen = propListFind(&list, QStringLiteral("Pen"));
    EXPECT_EQ(pen->Editor()->GetValue(), QStringLiteral("1"));
    pen->Editor()->SetValue(QStringLiteral("7"));
    EXPECT_EQ(holder.pen, 7);
    // The throw must come before the holder's writer runs, since that would turn "seven" into 0.
    // The 7 typed before is still there afterwards.
    EXPECT_THROW(pen->Editor()->SetValue(QStringLiteral("seven")), Exception);
    EXPECT_EQ(holder.pen, 7);
}

TEST_F(PropertyListTest, MemoAndPictureShareOnlyMultiSelectProperties)
{
    auto merged = vdxCreatePropertyList({memo1, picture}, nullptr, QString());
    ASSERT_TRUE(merged);
    TvdxPropertyList memoList(nullptr);
    memoList.SetComponent(memo1);
    TvdxPropertyList pictureList(nullptr);
    pictureList.SetComponent(picture);
    const QStringList names = propListNames(merged.get());
    // Both objects have a Name, yet the row is dropped: a property shared by the selection must
    // also be marked as editable for several objects at once.
    EXPECT_FALSE(names.contains(QStringLiteral("Name")));
    EXPECT_FALSE(names.contains(QStringLiteral("AutoSize"))); // picture only
    EXPECT_FALSE(names.contains(QStringLiteral("WordWrap"))); // memo only
    // Each merged row is checked against the lists of both objects taken alone, and its editor
    // must carry paMultiSelect.
    for (const QString &n : names) {
        EXPECT_TRUE(propListFind(&memoList, n)) << qPrintable(n);
        EXPECT_TRUE(propListFind(&pictureList, n)) << qPrintable(n);
        EXPECT_TRUE(propListFind(merged.get(), n)->Editor()->GetAttributes() & paMultiSelect);
    }
    ASSERT_TRUE(names.contains(QStringLiteral("Left")));
    // One write through the merged row changes both objects, although they are of different
    // classes.
    propListFind(merged.get(), QStringLiteral("Left"))->Editor()->SetValue(QStringLiteral("37"));
    EXPECT_DOUBLE_EQ(memo1->Left(), 37);
    EXPECT_DOUBLE_EQ(picture->Left(), 37);
    // An empty selection gives a null pointer rather than a list without rows, so callers have to
    // test the result.
    EXPECT_EQ(vdxCreatePropertyList({}, nullptr, QString()), nullptr);
}

TEST_F(PropertyListTest, TwoObjectsOfOneClassPairIncludingNestedLists)
{
    auto merged = vdxCreatePropertyList({memo1, memo2}, nullptr, QString());
    ASSERT_TRUE(merged);
    TvdxPropertyItem *font = propListFind(merged.get(), QStringLiteral("Font"));
    ASSERT_TRUE(font && font->SubProperty());
    // The nested lists are merged as well: the Size row under the merged Font stands for the font
    // of each memo.
    propListFind(font->SubProperty(), QStringLiteral("Size"))->Editor()->SetValue(QStringLiteral("17"));
    EXPECT_EQ(memo1->Font()->Size(), 17);
    EXPECT_EQ(memo2->Font()->Size(), 17);
    TvdxPropertyItem *hAlign = propListFind(merged.get(), QStringLiteral("HAlign"));
    // The enum value is typed by its name. The second memo is the one checked, as it shows that
    // the write went past the first object.
    hAlign->Editor()->SetValue(QStringLiteral("haRight"));
    EXPECT_EQ(memo2->HAlign(), TvdxCustomMemoView::haRight);
}

TEST_F(PropertyListTest, LargeSelectionsListTheSameRowsAndWriteToEveryObject)
{
    // Many objects of a class, and classes mixed, give the rows a pair of
    // them gives; a typed value, top-level, nested or a set element, reaches
    // every object.
    QList<QObject *> memos{memo1, memo2};
    // The loop brings memos to 8 objects and mixed to 11: memo1 and picture, six more memos, and
    // three pictures for i of 0, 2 and 4. Both are well above a pair.
    QList<QObject *> mixed{memo1, picture};
    QList<TvdxPictureView *> pictures{picture};
    for (int i = 0; i < 6; ++i) {
        auto *m = new TvdxMemoView(band);
        m->SetName(QStringLiteral("MemoMany%1").arg(i));
        memos.append(m);
        mixed.append(m);
        if (i % 2 == 0) {
            auto *p = new TvdxPictureView(band);
            p->SetName(QStringLiteral("PictureMany%1").arg(i));
            mixed.append(p);
            pictures.append(p);
        }
    }
    auto pair = vdxCreatePropertyList({memo1, memo2}, nullptr, QString());
    auto many = vdxCreatePropertyList(memos, nullptr, QString());
    ASSERT_TRUE(pair && many);
    EXPECT_EQ(propListNames(many.get()), propListNames(pair.get()));
    TvdxPropertyItem *font = propListFind(many.get(), QStringLiteral("Font"));
    ASSERT_TRUE(font && font->SubProperty());
    EXPECT_EQ(propListNames(font->SubProperty()),
              propListNames(propListFind(pair.get(), QStringLiteral("Font"))->SubProperty()));
    TvdxPropertyEditor *size = propListFind(font->SubProperty(), QStringLiteral("Size"))->Editor();
    // RecordCount is the number of objects a row writes to, here the 8 memos, even though the row
    // lies in a nested list.
    EXPECT_EQ(size->RecordCount(), memos.size());
    size->SetValue(QStringLiteral("19"));
    TvdxPropertyItem *style = propListFind(font->SubProperty(), QStringLiteral("Style"));
    // Style sits inside Font and has rows of its own, so fsBold is reached two nested lists down.
    ASSERT_TRUE(style && style->SubProperty());
    propListFind(style->SubProperty(), QStringLiteral("fsBold"))->Editor()->SetValue(QStringLiteral("True"));
    propListFind(many.get(), QStringLiteral("HAlign"))->Editor()->SetValue(QStringLiteral("haCenter"));
    for (QObject *o : memos) {
        auto *m = static_cast<TvdxMemoView *>(o);
        EXPECT_EQ(m->Font()->Size(), 19) << qPrintable(m->Name());
        EXPECT_TRUE(m->Font()->Style().testFlag(TvdFont::fsBold)) << qPrintable(m->Name());
        EXPECT_EQ(m->HAlign(), TvdxCustomMemoView::haCenter) << qPrintable(m->Name());
    }

    auto mixedPair = vdxCreatePropertyList({memo1, picture}, nullptr, QString());
    auto mixedMany = vdxCreatePropertyList(mixed, nullptr, QString());
    ASSERT_TRUE(mixedPair && mixedMany);
    EXPECT_EQ(propListNames(mixedMany.get()), propListNames(mixedPair.get()));
    TvdxPropertyEditor *left = propListFind(mixedMany.get(), QStringLiteral("Left"))->Editor();
    EXPECT_EQ(left->RecordCount(), mixed.size());
    // The editor names the first selected object as its component, so the order of the selection
    // matters.
    EXPECT_EQ(left->Component(), memo1);
    left->SetValue(QStringLiteral("41"));
    for (QObject *o : mixed)
        EXPECT_DOUBLE_EQ(static_cast<TvdxView *>(o)->Left(), 41) << qPrintable(static_cast<TvdxView *>(o)->Name());

    // An object that goes before the value is typed is skipped.
    auto again = vdxCreatePropertyList(memos, nullptr, QString());
    // The list is built first and the memo deleted afterwards, so the list still has a record of
    // an object that is gone. takeLast() also removes the pointer from memos, which keeps the loop
    // below to the 7 that are left.
    delete memos.takeLast();
    propListFind(again.get(), QStringLiteral("Top"))->Editor()->SetValue(QStringLiteral("12"));
    for (QObject *o : memos)
        EXPECT_DOUBLE_EQ(static_cast<TvdxView *>(o)->Top(), 12);
}

TEST_F(PropertyListTest, ASelectionIsListedWithoutMakingTheObjectsParts)
{
    // Many text objects that have made none of their frame, fill,
    // hyperlink, processing and highlight: listing them together makes none
    // for any but the first (whose own list shows its values); a value
    // typed into a nested row makes the parts of every object and reaches
    // each.
    QList<TvdxMemoView *> memos;
    QList<QObject *> objects;
    for (int i = 0; i < 100; ++i) {
        auto *m = new TvdxMemoView(band);
        m->SetName(QStringLiteral("Plain%1").arg(i));
        memos.append(m);
        objects.append(m);
    }
    const char *const parts[] = {"Frame", "Fill", "Hyperlink", "Processing"};
    // Counts what a memo has not yet made: 1 for an empty highlight collection plus 1 for each of
    // the four named parts still reported as unmade. A fresh memo therefore gives 5, and each part
    // made lowers the count.
    auto unmade = [&](TvdxMemoView *m) {
        int n = m->Highlights()->Count() == 0;
        for (const char *part : parts)
            n += m->vdxUnmadePart(part) != nullptr;
        return n;
    };
    // The starting point is checked before anything is listed. Without it, a part made by the
    // constructor would look like one made by the listing.
    for (TvdxMemoView *m : memos)
        ASSERT_EQ(unmade(m), 5) << qPrintable(m->Name());
    auto merged = vdxCreatePropertyList(objects, nullptr, QString());
    ASSERT_TRUE(merged);
    // A pair lists the same rows; it makes its parts at once, so it is a
    // pair of other objects.
    EXPECT_EQ(propListNames(merged.get()),
              propListNames(vdxCreatePropertyList({new TvdxMemoView(band), new TvdxMemoView(band)}, nullptr, QString()).get()));
    // The loop starts at 1 because the first memo's parts may be made in order to show its values.
    for (qsizetype i = 1; i < memos.size(); ++i)
        EXPECT_EQ(unmade(memos[i]), 5) << "listed, not made: " << qPrintable(memos[i]->Name());

    struct Typed {
        // A row of the merged list, a row nested in it and the text to type. The highlight is
        // reached through a row called Highlight, while the counts are taken on the Highlights
        // collection.
        const char *row, *nested, *value;
    } typed[] = {{"Frame", "Width", "2"}, {"Highlight", "Condition", "Value > 1"}, {"Fill", "BackColor", "255"}};
    for (const Typed &t : typed) {
        TvdxPropertyItem *item = propListFind(merged.get(), QLatin1String(t.row));
        ASSERT_TRUE(item && item->SubProperty()) << t.row;
        TvdxPropertyItem *nested = propListFind(item->SubProperty(), QLatin1String(t.nested));
        ASSERT_TRUE(nested) << t.row << '.' << t.nested;
        nested->Editor()->SetValue(QLatin1String(t.value));
    }
    for (TvdxMemoView *m : memos) {
        EXPECT_DOUBLE_EQ(double(m->Frame()->Width()), 2) << qPrintable(m->Name());
        // Exactly one highlight is expected: typing the condition makes one in each memo and
        // doesn't add a second.
        ASSERT_EQ(m->Highlights()->Count(), 1) << qPrintable(m->Name());
        EXPECT_EQ(m->Highlight()->Condition(), QStringLiteral("Value > 1")) << qPrintable(m->Name());
        // BackColor belongs to the brush fill, so the fill must be of that class. The cast gives
        // null for another one, and the assertion stops the test before it is used.
        auto *fill = qobject_cast<TvdxBrushFill *>(m->Fill());
        ASSERT_TRUE(fill) << qPrintable(m->Name());
        EXPECT_EQ(fill->BackColor(), 255) << qPrintable(m->Name());
    }
}

TEST_F(PropertyListTest, NestedObjectsOfOneClassOnlyPair)
{
    // Holders whose parts are given by class: 'A' a part, 'B' a part of
    // another class, '-' none; the holders' own classes by '1' and '2'. A
    // nested row is written into the parts of the first part's class only;
    // parts of a class other than the first object's drop the row, and
    // without a part of its own the first object keeps it, unnested.
    struct Case {
        // parts and classes have the same length, and position i in both describes holder i. "A-A"
        // with "112" is two plain holders and one of the other class, the middle one having no
        // part.
        const char *parts;
        const char *classes;
        bool listed;      // the Part row
        bool nested;      // with its own rows
        // One digit for each holder, 0 where there is no part or nothing was written. "A-A" gives
        // "505", as the 5 reaches the first and third parts. "AAB" loses its row over the third
        // part's class, so nothing can be typed and it stays "000". "-AA" keeps the row but has no
        // Depth beneath it, hence "000" again.
        const char *depths; // after 5 is typed into Part.Depth
    } cases[] = {
        {"AAA", "111", true, true, "555"},
        {"AAB", "111", false, false, "000"},
        {"BAA", "111", false, false, "000"},
        {"A-A", "111", true, true, "505"},
        {"-AA", "111", true, false, "000"},
        {"A", "1", true, true, "5"},
        {"ABA", "112", false, false, "000"},
        {"A-A", "112", true, true, "505"},
        {"-BA", "112", true, false, "000"},
        {"AA-", "122", true, true, "550"},
        {"AAB", "122", false, false, "000"},
        {"A-B", "122", false, false, "000"},
        {"-AB", "122", true, false, "000"},
    };
    for (const Case &c : cases) {
        const QByteArray parts(c.parts);
        // The parts are declared before the holders, and the merged list after both, so
        // destruction runs list, holders, parts. No holder is left with a pointer to a deleted
        // part.
        std::vector<std::unique_ptr<PropListPart>> owned;
        std::vector<std::unique_ptr<PropListPartHolder>> holders;
        QList<QObject *> objects;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const char kind = parts[i];
            if (c.classes[i] == '2')
                holders.push_back(std::make_unique<PropListOtherHolder>());
            else
                holders.push_back(std::make_unique<PropListPartHolder>());
            if (kind != '-') {
                owned.push_back(kind == 'A' ? std::make_unique<PropListPart>() : std::make_unique<PropListOtherPart>());
                holders.back()->SetPart(owned.back().get());
            }
            objects.append(holders.back().get());
        }
        auto merged = vdxCreatePropertyList(objects, nullptr, QString());
        ASSERT_TRUE(merged) << c.parts << ' ' << c.classes;
        // Size is shared by both holder classes, so its row covers the whole selection whatever
        // happens to Part.
        TvdxPropertyEditor *size = propListFind(merged.get(), QStringLiteral("Size"))->Editor();
        EXPECT_EQ(size->RecordCount(), parts.size()) << c.parts;
        TvdxPropertyItem *part = propListFind(merged.get(), QStringLiteral("Part"));
        EXPECT_EQ(part != nullptr, c.listed) << c.parts << ' ' << c.classes;
        EXPECT_EQ(part && part->SubProperty(), c.nested) << c.parts;
        if (part) {
            // The Part row itself counts the holders that have no part: for "A-A" it has 3
            // records, though only two parts receive a typed depth.
            EXPECT_EQ(part->Editor()->RecordCount(), parts.size()) << c.parts << ' ' << c.classes;
        }
        // Where the row is missing or has no nested list, nothing is typed and the depths must all
        // read 0.
        if (part && part->SubProperty())
            propListFind(part->SubProperty(), QStringLiteral("Depth"))->Editor()->SetValue(QStringLiteral("5"));
        QByteArray depths;
        // The depths are read from the objects and not through the list, so they show where the
        // value really went. They are 0 or 5 here, so one character each is enough.
        for (const auto &h : holders)
            depths += char('0' + (h->Part() ? h->Part()->Depth() : 0));
        EXPECT_EQ(depths, QByteArray(c.depths)) << c.parts << ' ' << c.classes;
    }
}

TEST_F(PropertyListTest, PairingByPositionNeverCrossesNames)
{
    // Equal lengths, but the extra properties come in another order: the
    // value typed into Pen must reach each object's Pen, never Brush.
    PropListExtHolder a(false);
    // a lists Angle, Size, Pen, Brush and b lists Angle, Size, Brush, Pen.
    PropListExtHolder b(true);
    auto merged = vdxCreatePropertyList({&a, &b}, nullptr, QString());
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->Count(), 4);
    propListFind(merged.get(), QStringLiteral("Pen"))->Editor()->SetValue(QStringLiteral("9"));
    EXPECT_EQ(a.pen, 9);
    EXPECT_EQ(b.pen, 9);
    // Pairing by position alone would match a's third row, Pen, with b's third row, Brush, and
    // write the 9 there. The untouched 2 shows that names decide.
    EXPECT_EQ(b.brush, 2);
    // FindSame gives the row of this list that corresponds to the item passed in. An item
    // describing no property has no counterpart and gives null.
    EXPECT_EQ(merged->FindSame(propListFind(merged.get(), QStringLiteral("Brush")))->Name(), QStringLiteral("Brush"));
    TvdxPropertyItem none;
    EXPECT_EQ(merged->FindSame(&none), nullptr);
}

TEST_F(PropertyListTest, NeverDescendsIntoAnObjectOnItsPath)
{
    // The two nodes form a ring, first to second and back to first, so a list that followed each
    // Next would never end.
    PropListLoopNode first, second;
    first.SetNext(&second);
    second.SetNext(&first);
    TvdxPropertyList list(nullptr);
    list.SetComponent(&first);
    TvdxPropertyItem *next = propListFind(&list, QStringLiteral("Next"));
    ASSERT_TRUE(next && next->SubProperty());
    TvdxPropertyItem *back = propListFind(next->SubProperty(), QStringLiteral("Next"));
    ASSERT_TRUE(back);
    // The row for second's Next is still listed, but it isn't opened, because its value is first,
    // the object the outer list started from.
    EXPECT_EQ(back->SubProperty(), nullptr);
    // Filtered out everywhere: an object property with nothing to show goes.
    list.SetFilter(QStringLiteral("nothing"));
    list.SetComponent(&first);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PropertyListTest, NumberRowsRefuseNonFiniteAndForeignText)
{
    TvdxPropertyList list(nullptr);
    list.SetComponent(memo1);
    // Known values are put in place so that each refused text can be seen to leave them alone.
    // They are set after the list was built, as the editors work on the memo itself.
    memo1->SetLeft(5);
    memo1->SetRotation(90);
    TvdxPropertyEditor *left = propListFind(&list, QStringLiteral("Left"))->Editor();
    TvdxPropertyEditor *rotation = propListFind(&list, QStringLiteral("Rotation"))->Editor();
    // "1e999" is written like a number but lies beyond the range of a double, about 1.8e308, so it
    // would become infinity. "1,2,3" has one comma too many, while a single comma is taken as the
    // decimal separator further down.
    for (const char *bad : {"NaN", "nan", "INF", "-Infinity", "1e999", "abc", "", "1,2,3"}) {
        EXPECT_THROW(left->SetValue(QString::fromLatin1(bad)), Exception) << bad;
        EXPECT_DOUBLE_EQ(memo1->Left(), 5) << bad;
    }
    // 99999999999 is above 2147483647, the largest 32-bit integer, and must be refused rather than
    // wrapped. "1.5" is refused rather than rounded.
    for (const char *bad : {"99999999999", "1.5", "x", "", "NaN"}) {
        EXPECT_THROW(rotation->SetValue(QString::fromLatin1(bad)), Exception) << bad;
        EXPECT_EQ(memo1->Rotation(), 90) << bad;
    }
    left->SetValue(QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(memo1->Left(), 2.5);
    // The extremes of an integer row are taken without overflowing what
    // derives from them (the font's height from its size, which stops at
    // the largest height a font has).
    TvdxPropertyEditor *size =
        propListFind(propListFind(&list, QStringLiteral("Font"))->SubProperty(), QStringLiteral("Size"))->Editor();
    // Height has the opposite sign to size, so the largest size ends at -kMaxHeight and the
    // smallest at +kMaxHeight. The smallest is the harder case, since -2147483648 has no positive
    // counterpart in an int. Reading the size back must give the sign that was typed.
    size->SetValue(QStringLiteral("2147483647"));
    EXPECT_EQ(memo1->Font()->Height(), -TvdFont::kMaxHeight);
    EXPECT_GT(size->GetValue().toLongLong(), 0);
    size->SetValue(QStringLiteral("-2147483648"));
    EXPECT_EQ(memo1->Font()->Height(), TvdFont::kMaxHeight);
    EXPECT_LT(size->GetValue().toLongLong(), 0);
}

} // namespace

#include "PropertyListTest.moc"

// Colours reach Qt as int: every registered class names them TColor, so the
// inspector shows "clNone" and opens the colour editor instead of a number.
TEST(PropertyListColors, EveryRegisteredColourPropertyIsATColor)
{
    // The page's Color is one that read as a number.
    ASSERT_NE(TvdClassRegistry::Instance().Find(QStringLiteral("TvdxReportPage")), nullptr);
    // Failures are collected as Class.Property and reported together at the end, so a single run
    // names each property that still needs its type.
    QStringList untyped;
    for (const QString &name : TvdClassRegistry::Instance().Names()) {
        const QMetaObject *meta = TvdClassRegistry::Instance().Get(name).meta;
        // A class without a meta-object is passed over. The count includes inherited properties,
        // so one declared in a base class is reported again under each registered subclass.
        for (int i = 0; meta && i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            // Only int properties whose name ends in "Color", in that spelling, are held to the
            // rule. Such a property passes when vdxPropertyTypeOf gives TColor for it, although Qt
            // itself sees a plain int.
            if (p.metaType().id() == QMetaType::Int && QByteArray(p.name()).endsWith("Color")
                && vdxPropertyTypeOf(p) != "TColor")
                untyped << name + QLatin1Char('.') + QLatin1String(p.name());
        }
    }
    EXPECT_TRUE(untyped.isEmpty()) << untyped.join(QLatin1String(", ")).toStdString();
}
