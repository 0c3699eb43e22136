/*
 * Exercises the persistence layer with two small classes: a component that has a property of each
 * kind under test and logs its own destruction, and a collection item with a caption. The tests go
 * from ownership, naming and free notifications through name keys, collections and the class
 * registry to reflection, which reaches the same properties by name. The last test writes tagged
 * binary values and reads them back in the same order. The destruction log is shared by the whole
 * program, so a test that compares it has to clear it first.
 */
#include "core/vdFiler.h"
#include "core/vdPersistent.h"

#include <gtest/gtest.h>

namespace {

// Every LogComponent destructor appends here, in whichever test it runs.
QStringList g_log;

// The "default:" class infos are texts that reflection turns into ordinals: "alRight" becomes 1
// and "stBold|stItalic" becomes 1 + 2 = 3. They have to agree with the initial values of the
// fields, and the Reflection test expects these very numbers and this order of properties.
class LogComponent : public TvdComponent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(Align Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(Styles Style READ Style2 WRITE SetStyle2)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(LogComponent *Link READ Link WRITE SetLink)
    Q_CLASSINFO("default:Width", "100")
    Q_CLASSINFO("default:Alignment", "alRight")
    Q_CLASSINFO("default:Style", "stBold|stItalic")
    Q_CLASSINFO("default:Visible", "True")
public:
    // Stored in a single byte, so ordinal access through reflection is also tried on an
    // enumeration smaller than int.
    enum Align : quint8 { alLeft, alRight, alCenter };
    Q_ENUM(Align)
    enum StyleFlag { stBold = 1, stItalic = 2, stUnderline = 4 };
    Q_DECLARE_FLAGS(Styles, StyleFlag)
    Q_FLAG(Styles)

    explicit LogComponent(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
    // This body runs before the base class destructor, so an owner logs itself ahead of the
    // children it frees.
    ~LogComponent() override { g_log << "free " + Name(); }
    int Width() const { return m_width; }
    void SetWidth(int w) { m_width = w; }
    Align Alignment() const { return m_align; }
    void SetAlignment(Align a) { m_align = a; }
    Styles Style2() const { return m_style; }
    void SetStyle2(Styles s) { m_style = s; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    LogComponent *Link() const { return m_link; }
    // Deregisters from the old target before registering with the new one, so a target that is no
    // longer linked does not go on notifying this component. Null is allowed and just clears the
    // link.
    void SetLink(LogComponent *l)
    {
        if (m_link)
            m_link->RemoveFreeNotification(this);
        m_link = l;
        if (l)
            l->FreeNotification(this);
    }

protected:
    // Drops the link when its target is being removed, which keeps Link() from returning a freed
    // object. Other components and other operations leave it alone.
    void Notification(TvdComponent *c, Operation op) override
    {
        TvdComponent::Notification(c, op);
        if (op == opRemove && c == m_link)
            m_link = nullptr;
    }

private:
    // These initial values repeat the defaults declared in the class infos above.
    int m_width = 100;
    Align m_align = alRight;
    Styles m_style = Styles(stBold | stItalic);
    bool m_visible = true;
    LogComponent *m_link = nullptr;
};

class NamedItem : public TvdBaseCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c) { m_caption = c; }
    // qobject_cast yields null for another class and for a null source alike, so both go to the
    // base class, which raises EConvertError.
    void Assign(const TvdPersistent *src) override
    {
        if (auto *n = qobject_cast<const NamedItem *>(src))
            m_caption = n->m_caption;
        else
            TvdBaseCollectionItem::Assign(src);
    }

private:
    QString m_caption;
};

} // namespace

TEST(Component, OwnsChildrenAndFreesThemLastFirst)
{
    // Components freed by earlier tests may have left entries.
    g_log.clear();
    {
        LogComponent root;
        root.SetName("Root");
        auto *a = new LogComponent(&root);
        a->SetName("A");
        auto *b = new LogComponent(&root);
        b->SetName("B");
        auto *c = new LogComponent(a);
        c->SetName("C");
        EXPECT_EQ(root.ComponentCount(), 2);
        // The name is matched without regard to case, and only among the components that Root owns
        // directly.
        EXPECT_EQ(root.FindComponent("b"), b);
        EXPECT_EQ(root.FindComponent("C"), nullptr); // owned by A, not Root
        // Unlike FindComponent, this search also reaches components owned further down.
        EXPECT_EQ(root.FindObject("c"), c);
        EXPECT_EQ(b->ComponentIndex(), 1);
    }
    // Root logs itself first, then its children go from last to first. A again logs itself before
    // it frees C, so C comes last although it was not created under Root.
    EXPECT_EQ(g_log, QStringList({"free Root", "free B", "free A", "free C"}));
}

TEST(Component, NameRules)
{
    LogComponent root;
    auto *a = new LogComponent(&root);
    a->SetName("Memo1");
    auto *b = new LogComponent(&root);
    try {
        // The error text quotes the name as it was asked for, "memo1", not the existing "Memo1".
        b->SetName("memo1");
        FAIL() << "duplicate accepted";
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A component named memo1 already exists"));
    }
    // A name may not begin with a digit or contain a space, while the leading underscore of "_x2"
    // below is accepted.
    EXPECT_THROW(b->SetName("1abc"), EComponentError);
    EXPECT_THROW(b->SetName("a b"), EComponentError);
    a->SetName("MEMO1"); // own name in another case is fine
    EXPECT_EQ(a->Name(), QStringLiteral("MEMO1"));
    b->SetName("_x2");
    // Moving a component to an owner that already has its name fails.
    LogComponent other;
    auto *c = new LogComponent(&other);
    c->SetName("_X2");
    // "_X2" clashes with the "_x2" already in root, since case does not count here either.
    EXPECT_THROW(root.InsertComponent(c), EComponentError);
    // The refused move must leave the component with its old owner, which still frees it.
    EXPECT_EQ(c->Owner(), &other);
}

TEST(Component, DesigningOwnersCheckNamesOnRename)
{
    LogComponent root;
    // Set before the children exist, so they are created under an owner that is already designing.
    root.SetDesigning(true);
    auto *a = new LogComponent(&root);
    a->SetName("Memo1");
    auto *b = new LogComponent(&root);
    EXPECT_THROW(b->SetName("MEMO1"), EComponentError);
    // Renaming has to release "Memo1" and take "Memo2" at once; the two lookups at the end fail if
    // a stale name is kept.
    a->SetName("Memo2");
    b->SetName("memo1"); // the old name is free
    EXPECT_EQ(root.FindComponent("MEMO1"), b);
    EXPECT_EQ(root.FindComponent("memo2"), a);
}

// Keys compare as the folded (or lowered) texts do, ASCII or not.
TEST(NameKey, EqualityHashAndOrderFollowTheFoldedText)
{
    // The expected results are written out and also checked against what Qt's own toCaseFolded and
    // toLower give, so a wrong expectation is noticed as well.
    struct Case {
        QString a, b;
        bool foldedEqual, loweredEqual;
    };
    const Case cases[] = {
        {"Memo1", "mEMO1", true, true},
        {"Memo1", "Memo2", false, false},
        {"Memo", "Memo1", false, false},
        {"", "", true, true},
        {QStringLiteral("\u00C4rger"), QStringLiteral("\u00E4RGER"), true, true},
        {QStringLiteral("\u212Aey"), "KEY", true, true}, // Kelvin sign folds and lowers to k
        {QStringLiteral("Stra\u00DFe"), "STRASSE", false, false}, // one letter folds to one letter
        {QStringLiteral("\u00C4"), "A", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.a + u'/' + c.b).toStdString());
        const TvdNameKey fa = TvdNameKey::Folded(c.a), fb = TvdNameKey::Folded(c.b);
        EXPECT_EQ(fa == fb, c.foldedEqual);
        EXPECT_EQ(fa == fb, c.a.toCaseFolded() == c.b.toCaseFolded());
        const TvdNameKey la = TvdNameKey::Lowered(c.a), lb = TvdNameKey::Lowered(c.b);
        EXPECT_EQ(la == lb, c.loweredEqual);
        EXPECT_EQ(la == lb, c.a.toLower() == c.b.toLower());
        // Equal keys must have equal hashes or a table would miss them. Unequal keys may share a
        // hash, so nothing is asked of them.
        if (c.foldedEqual) {
            EXPECT_EQ(qHash(fa, 7), qHash(fb, 7));
        }
        if (c.loweredEqual) {
            EXPECT_EQ(qHash(la, 7), qHash(lb, 7));
        }
        // Comparing in both directions also covers equal keys, where neither may be less than the
        // other.
        EXPECT_EQ(la < lb, c.a.toLower() < c.b.toLower());
        EXPECT_EQ(lb < la, c.b.toLower() < c.a.toLower());
    }
    // An ASCII name is its own key: nothing is copied.
    const QString name = QStringLiteral("Memo12");
    // The same data pointer means that the key shares the string's buffer. Its text therefore
    // keeps the capital M, and ignoring case is left to the hash and the comparison.
    EXPECT_EQ(TvdNameKey::Folded(name).Text().constData(), name.constData());
    QHash<TvdNameKey, int> table;
    table.insert(TvdNameKey::Folded(name), 1);
    EXPECT_EQ(table.value(TvdNameKey::Folded("MEMO12")), 1);
    EXPECT_FALSE(table.contains(TvdNameKey::Folded("Memo1")));
}

TEST(Component, FreeNotificationClearsReference)
{
    LogComponent root;
    auto *target = new LogComponent(&root);
    auto *holder = new LogComponent(&root);
    holder->SetLink(target);
    // Deleting the target sends opRemove to the holder, whose Notification clears the link.
    delete target;
    EXPECT_EQ(holder->Link(), nullptr);
    // And the other way round: the holder going first leaves nothing dangling.
    auto *t2 = new LogComponent(&root);
    auto *h2 = new LogComponent(&root);
    h2->SetLink(t2);
    delete h2;
    // LogComponent's destructor does not deregister from its target, so the base class has to.
    // Otherwise t2 would notify the freed h2 here.
    delete t2;
}

TEST(Component, DesigningPropagatesToOwnedComponents)
{
    LogComponent root;
    auto *a = new LogComponent(&root);
    // Two ways are covered: a component that is already owned receives the state now, and one
    // created later takes it from its owner.
    root.SetDesigning(true);
    EXPECT_TRUE(a->HasState(TvdComponent::csDesigning));
    auto *b = new LogComponent(&root);
    EXPECT_TRUE(b->HasState(TvdComponent::csDesigning));
}

TEST(Persistent, AssignErrorNamesBothClasses)
{
    LogComponent a;
    NamedItem item;
    try {
        // A LogComponent is not a NamedItem, so the call falls through to the base class. Its
        // message names the source first and the target second.
        item.Assign(&a);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot assign a LogComponent to a NamedItem"));
    }
    EXPECT_THROW(item.Assign(nullptr), EConvertError);
}

TEST(BaseCollection, AddDeleteAssignAndIndex)
{
    // The factory decides the class of the items that Add and Insert create, which is what makes
    // the static_casts below valid.
    TvdBaseCollection coll(TvdBaseCollection::factoryOf<NamedItem>());
    auto *a = static_cast<NamedItem *>(coll.Add());
    a->SetCaption("a");
    auto *b = static_cast<NamedItem *>(coll.Add());
    b->SetCaption("b");
    // The order is now c, a, b, while the identifiers follow creation. That is why identifier 1
    // still finds b, which stands at index 2.
    auto *c = static_cast<NamedItem *>(coll.Insert(0));
    c->SetCaption("c");
    EXPECT_EQ(coll.Count(), 3);
    EXPECT_EQ(c->Index(), 0);
    EXPECT_EQ(coll.FindItemID(1), b);

    TvdBaseCollection copy(TvdBaseCollection::factoryOf<NamedItem>());
    copy.Assign(&coll);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(static_cast<NamedItem *>(copy.Items(0))->Caption(), "c");
    EXPECT_EQ(static_cast<NamedItem *>(copy.Items(2))->Caption(), "b");

    // What remains is c, b, so deleting index 0 removes c and the pointer to b stays good.
    delete a; // an item freed on its own leaves its collection
    EXPECT_EQ(coll.Count(), 2);
    coll.Delete(0);
    EXPECT_EQ(coll.Items(0), b);
    EXPECT_THROW(coll.Delete(5), EListError);
    coll.Clear();
    EXPECT_EQ(coll.Count(), 0);
}

TEST(ClassRegistry, FindsByNameIgnoringCaseAndCreates)
{
    vdRegisterClass<LogComponent>();
    vdRegisterClass<NamedItem>();
    const TvdClassInfo *info = vdFindClass("logcomponent");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isComponent);
    LogComponent owner;
    // The new component belongs to owner and is freed with it, so the test does not delete it.
    TvdPersistent *obj = info->create(&owner);
    EXPECT_EQ(qobject_cast<LogComponent *>(obj)->Owner(), &owner);
    EXPECT_FALSE(vdFindClass("NamedItem")->isComponent);
    // Two ways to look up a class: vdFindClass answers null for an unknown name, and Get raises.
    EXPECT_EQ(vdFindClass("Nothing"), nullptr);
    EXPECT_THROW(TvdClassRegistry::Instance().Get("Nothing"), EClassNotFound);
}

TEST(Reflection, KindsDefaultsAndOrdinalAccess)
{
    const QMetaObject *m = &LogComponent::staticMetaObject;
    const auto &props = vdPublishedProperties(m);
    QStringList names;
    for (const auto &p : props)
        names << p.name();
    // Inherited properties come first, then those of the class in the order of declaration.
    EXPECT_EQ(names, QStringList({"Name", "Tag", "Width", "Alignment", "Style", "Visible", "Link"}));
    // The default is optional because strings and object links have no ordinal to compare with.
    struct Case { const char *name; TvdPropKind kind; std::optional<qint64> def; };
    const Case cases[] = {
        {"Tag", TvdPropKind::Integer, 0},
        {"Width", TvdPropKind::Integer, 100},
        {"Alignment", TvdPropKind::Enumeration, 1},
        {"Style", TvdPropKind::Set, 3},
        {"Visible", TvdPropKind::Boolean, 1},
        {"Link", TvdPropKind::Object, std::nullopt},
        {"Name", TvdPropKind::String, std::nullopt},
    };
    for (const Case &c : cases) {
        const TvdPropInfo *p = vdFindProperty(m, c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->kind, c.kind) << c.name;
        EXPECT_EQ(vdPropertyDefault(m, *p), c.def) << c.name;
    }
    LogComponent obj;
    const TvdPropInfo *align = vdFindProperty(m, "alignment");
    vdSetOrdProp(&obj, *align, 2);
    EXPECT_EQ(obj.Alignment(), LogComponent::alCenter);
    EXPECT_EQ(vdGetOrdProp(&obj, *align), 2);
    const TvdPropInfo *style = vdFindProperty(m, "Style");
    // 5 is stBold + stUnderline, 1 + 4, so a set is handed over as its bit mask.
    vdSetOrdProp(&obj, *style, 5);
    EXPECT_EQ(int(obj.Style2()), 5);
    EXPECT_EQ(vdGetOrdProp(&obj, *style), 5);
    const TvdPropInfo *link = vdFindProperty(m, "Link");
    LogComponent other;
    vdSetObjectProp(&obj, *link, &other);
    EXPECT_EQ(obj.Link(), &other);
    EXPECT_EQ(vdGetObjectProp(&obj, *link), &other);
    NamedItem wrong;
    // The object's class is checked against the property's type before it is assigned; null is
    // accepted below and clears the link.
    EXPECT_THROW(vdSetObjectProp(&obj, *link, &wrong), EPropertyError);
    vdSetObjectProp(&obj, *link, nullptr);
    EXPECT_EQ(obj.Link(), nullptr);
    EXPECT_FALSE(vdIsStored(&obj, *vdFindProperty(m, "Name")));
}

TEST(BinaryProps, ValuesRoundTripByTag)
{
    // The values are picked for their encodings: 100000 does not fit in 16 bits, 300 characters do
    // not fit a one-byte length, the euro sign lies outside Latin-1, and -1234.5625 is exact in
    // binary. The byte array is given its length because it starts with a zero byte.
    TvdBinaryWriter w;
    w.WritePropName("A");
    w.WriteInteger(-5);
    w.WritePropName("B");
    w.WriteInteger(100000);
    w.WritePropName("C");
    w.WriteFloat(-1234.5625);
    w.WritePropName("D");
    w.WriteString(QString(300, 'x'));
    w.WritePropName("E");
    w.WriteString(QStringLiteral("Grüße €"));
    w.WritePropName("F");
    w.WriteBinary(QByteArray("\x00\x01\x02", 3));
    w.WritePropName("G");
    w.WriteBoolean(true);
    TvdBinaryReader r(w.Data());
    EXPECT_EQ(r.ReadPropName(), "A");
    // ReadValue goes by the stored tag and answers a QVariant, while the typed reads below ask for
    // one kind.
    EXPECT_EQ(r.ReadValue(), QVariant(-5));
    EXPECT_EQ(r.ReadPropName(), "B");
    EXPECT_EQ(r.ReadInteger(), 100000);
    EXPECT_EQ(r.ReadPropName(), "C");
    EXPECT_DOUBLE_EQ(r.ReadFloat(), -1234.5625);
    EXPECT_EQ(r.ReadPropName(), "D");
    EXPECT_EQ(r.ReadString(), QString(300, 'x'));
    EXPECT_EQ(r.ReadPropName(), "E");
    EXPECT_EQ(r.ReadString(), QStringLiteral("Grüße €"));
    EXPECT_EQ(r.ReadPropName(), "F");
    EXPECT_EQ(r.ReadBinary(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(r.ReadPropName(), "G");
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_THROW(r.ReadPropName(), EReadError);
    // A known 80-bit extended value: 1.0 is 0x3FFF with the integer bit set.
    TvdBinaryReader one(QByteArray::fromHex("050000000000000080ff3f"));
    // After the tag byte come the eight mantissa bytes, low byte first, and then the exponent
    // ff3f, which is 0x3FFF or 16383. That equals the exponent bias, so the value is 1 times 2 to
    // the power 0.
    EXPECT_DOUBLE_EQ(one.ReadFloat(), 1.0);
    // A length running past the end raises instead of reading outside.
    TvdBinaryReader cut(QByteArray::fromHex("0c10000000414243"));
    // The length field says 16, but only three bytes follow it.
    EXPECT_THROW(cut.ReadString(), EReadError);
}

#include "PersistentTest.moc"
