// Component copying, streaming and the prepared-page difference texts; data links.
#include "core/vdFiler.h"
#include "core/vdXML.h"
#include "core/vdxVariables.h"
#include "core/vdxXMLSerializer.h"
#include "platform/Exception.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Adds nothing to TvdxView. It exists as a class that can be registered, so that loading a saved
// tree can make children of it.
class TvdxTestView : public TvdxView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxTestView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
};

// Keeps extra data as a binary property.
class TvdxBlobView : public TvdxView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvdxBlobView(TvdComponent *owner = nullptr) : TvdxView(owner) {}
    // An empty value writes no property at all, so a loaded object then keeps the empty default.
    QByteArray Blob;
    // Switched on by a test to make saving fail at exactly this object. It can be switched off
    // again to save the same tree.
    bool FailWriting = false;
    // Writes name and value as one pair, in the order ReadBinaryProperty relies on. The throw
    // comes before the first write, so a failing object adds nothing of its own.
    void WriteBinaryProperties(TvdBinaryWriter &writer) const override
    {
        if (FailWriting)
            throw Exception(QStringLiteral("blob not written"));
        if (Blob.isEmpty())
            return;
        writer.WritePropName(QStringLiteral("Blob"));
        writer.WriteBinary(Blob);
    }
    // Returning false tells the caller the name belongs to someone else, and the reader is left
    // unmoved. For its own name it takes exactly one value, matching the one WriteBinary put
    // there.
    bool ReadBinaryProperty(const QString &name, TvdBinaryReader &reader) override
    {
        if (name != QLatin1String("Blob"))
            return false;
        Blob = reader.ReadBinary();
        return true;
    }
};

// The static object below runs this constructor while the program starts, before a test can load a
// stream that names these classes.
struct Registrar {
    Registrar()
    {
        vdRegisterClass<TvdxTestView>();
        vdRegisterClass<TvdxBlobView>();
    }
} registrar;

} // namespace

// Assign replaces the target's state and drops its children: the source's child does not arrive,
// and the child the target had before is destroyed.
TEST(ComponentCopy, AssignCopiesPropertiesAndNameButNoChildren)
{
    TvdxTestView src;
    src.SetName(QStringLiteral("Src"));
    src.SetBounds(1.5, 2.25, 30, 40);
    src.SetVisible(false);
    src.Font()->SetName(QStringLiteral("Courier New"));
    // This child must not turn up in dst.
    new TvdxTestView(&src);
    TvdxTestView dst;
    auto *old = new TvdxTestView(&dst);
    // A QPointer turns null when its object is destroyed, which tells a freed child from one that
    // was merely detached.
    QPointer<TvdxTestView> oldGuard(old);
    dst.Assign(&src);
    EXPECT_EQ(dst.Name(), QStringLiteral("Src"));
    EXPECT_DOUBLE_EQ(double(dst.Left()), 1.5);
    EXPECT_DOUBLE_EQ(double(dst.Top()), 2.25);
    EXPECT_DOUBLE_EQ(double(dst.Height()), 40);
    EXPECT_FALSE(dst.Visible());
    // Changing the font of src switched its ParentFont off. The copy has to carry the flag
    // together with the font.
    EXPECT_FALSE(dst.ParentFont());
    EXPECT_EQ(dst.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(dst.Objects().Count(), 0);
    EXPECT_TRUE(oldGuard.isNull());
}

// The deep copy is two levels down, so both the direct child and its own child are checked.
TEST(ComponentCopy, AssignAllWithOriginalsCopiesTreeAndLinks)
{
    TvdxTestView src;
    auto *c1 = new TvdxTestView(&src);
    c1->SetName(QStringLiteral("C1"));
    c1->SetAliasName(QStringLiteral("alias"));
    // The link points at the source root, an object outside the copied children, to show how such
    // a pointer is treated.
    c1->SetOriginalComponent(&src);
    auto *c2 = new TvdxTestView(c1);
    c2->SetName(QStringLiteral("C2"));
    c2->SetLeft(7);
    TvdxTestView dst;
    dst.AssignAllWithOriginals(&src);
    ASSERT_EQ(dst.Objects().Count(), 1);
    TvdxComponent *d1 = dst.Objects()[0];
    EXPECT_EQ(d1->Name(), QStringLiteral("C1"));
    EXPECT_EQ(d1->AliasName(), QStringLiteral("alias"));
    // The link is copied as the same pointer: it still names src and is not redirected to dst.
    EXPECT_EQ(d1->OriginalComponent(), &src);
    ASSERT_EQ(d1->Objects().Count(), 1);
    EXPECT_DOUBLE_EQ(double(d1->Objects()[0]->Left()), 7);
}

// The flag changes what counts as stored, as IsDataLinkStored shows below. If it stayed on the
// source, a later ordinary save could leave values out.
TEST(ComponentCopy, AssignToDictMarksSourceOnlyForTheCall)
{
    TvdxTestView src, dst;
    dst.AssignToDict(&src);
    EXPECT_FALSE(src.vdComponentState().testFlag(TvdxComponent::csVdxSerializeToDict));
}

// Saves, loads and saves again. The single checks name the likely losses, and the final byte
// comparison covers whatever else the first save wrote.
TEST(ComponentStream, SavedObjectLoadsBackEqual)
{
    TvdxTestView src;
    src.SetBounds(10, 20, 30.5, 40);
    src.SetAnchors(TvdxComponent::vdaRight | TvdxComponent::vdaBottom);
    src.SetIndexTag(3);
    // Quotes and angle brackets have meaning in the saved text, so this value comes back equal
    // only if writing escapes them and reading undoes it.
    src.SetDescription(QStringLiteral("a \"quoted\" <text>"));
    auto *child = new TvdxTestView(&src);
    child->SetName(QStringLiteral("Child"));
    // Touching the child's font turns its ParentFont off, which the count of one below depends on.
    child->Font()->SetStyle(TvdFont::fsBold | TvdFont::fsItalic);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    src.SaveToStream(buf);
    const QByteArray first = buf.data();
    // Sets of flags are written as one decimal number: right and bottom together give 12, and bold
    // with italic gives 3 for the font style.
    EXPECT_TRUE(first.contains("Anchors=\"12\"")) << first.constData();
    EXPECT_TRUE(first.contains("IndexTag=\"3\""));
    // Only the child with its own font says so.
    EXPECT_EQ(first.count("ParentFont=\"False\""), 1);
    EXPECT_TRUE(first.contains("Font.Style=\"3\""));
    TvdxTestView back;
    // Saving leaves the position at the end of the buffer, so it must be rewound before loading.
    buf.seek(0);
    back.LoadFromStream(buf);
    EXPECT_EQ(back.Anchors(), src.Anchors());
    EXPECT_EQ(back.Description(), src.Description());
    ASSERT_EQ(back.Objects().Count(), 1);
    EXPECT_EQ(back.Objects()[0]->Font()->Style(), child->Font()->Style());
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    back.SaveToStream(again);
    // Equal bytes mean that nothing written the first time was lost, changed or reordered by the
    // load.
    EXPECT_EQ(again.data(), first);
}

// What the document tree of C holds, as saving sets the writer up, written.
static QByteArray treeBytes(TvdxComponent *c)
{
    TvdxReport *report = c->Report();
    // Null unless c is the report itself. The custom data handler and the name handling below both
    // depend on that.
    auto *self = qobject_cast<TvdxReport *>(c);
    TvdxXMLSerializer ser;
    ser.HandleNestedProperties = true;
    ser.SetOwner(report);
    if (self)
        ser.OnSaveCustomDataEvent = self->OnSaveCustomData;
    TvdXMLDocument doc;
    doc.SetAutoIndent(true);
    ser.WriteRootComponent(c, true, doc.Root());
    // A root other than a report gets its name put in front of the attributes the serializer
    // wrote. With the name Title and the text Height="100" the result is Name="Title"
    // Height="100"; with no text it is the name alone, without a trailing space. An unnamed root
    // is left as it is.
    if (!self && !c->Name().isEmpty()) {
        const QString t = doc.Root()->Text();
        doc.Root()->SetText(QStringLiteral("Name=\"%1\"").arg(c->Name()) + (t.isEmpty() ? QString() : u' ' + t));
    }
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    doc.SaveToStream(buf);
    return buf.data();
}

// Saving writes the elements as it walks the objects, without the document
// tree: the bytes are those of the tree, for a report with its nested lists
// and custom data, an object with children, one with nested lists only and
// one with neither.
TEST(ComponentStream, SavedBytesAreThoseOfTheDocumentTree)
{
    TvdxReport report;
    TvdxDataPage *data = nullptr;
    // Takes the first data page the report already has. One is made below if the search finds
    // none, so the test does not depend on what a new report contains.
    for (int i = 0; i < report.PagesCount() && !data; ++i)
        data = qobject_cast<TvdxDataPage *>(report.Pages(i));
    if (!data)
        data = new TvdxDataPage(&report);
    auto *ds = new TvdxUserDataSet(data);
    ds->SetName(QStringLiteral("PeopleDS"));
    ds->SetUserName(QStringLiteral("People"));
    // The page owns the data set, while this list is what the report refers to, so both steps are
    // needed.
    report.DataSets()->Add(ds);
    report.Variables()->SetVariable(QStringLiteral("Rate"), Variant(2.5));
    report.Styles()->Add()->SetName(QStringLiteral("Heading"));
    // Gives the report custom data to write. treeBytes attaches the same handler to its own
    // serializer, otherwise that element would be missing from the reference.
    report.OnSaveCustomData = [](TvdXMLItem *item) { item->SetProp(QStringLiteral("Key"), QStringLiteral("v")); };
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("Title"));
    band->SetHeight(100);
    auto *formatted = new TvdxMemoView(band);
    formatted->SetName(QStringLiteral("Formatted"));
    // Quotes, an ampersand, angle brackets, a line break and a non-ASCII letter make escaping and
    // encoding part of the comparison.
    formatted->SetText(QStringLiteral("[People.\"Name\"] & <more>\r\nüber"));
    // Two entries in each nested list, so that their order and separation are compared as well.
    formatted->Formats()->AddFormat()->SetFormatStr(QStringLiteral("%2.2f"));
    formatted->Formats()->AddFormat()->SetFormatStr(QStringLiteral("dd.mm.yyyy"));
    formatted->Highlights()->AddHighlight()->SetCondition(QStringLiteral("Value > 0"));
    formatted->Highlights()->AddHighlight()->SetCondition(QStringLiteral("Value < 0"));
    auto *plain = new TvdxMemoView(band);
    plain->SetName(QStringLiteral("Plain"));
    // Has neither name nor parent, which takes the path of treeBytes that adds no Name attribute.
    TvdxMemoView unnamed;
    const struct {
        const char *what;
        TvdxComponent *root;
    } cases[] = {
        {"report", &report}, {"band", band}, {"memo with nested lists", formatted}, {"bare memo", plain},
        {"unnamed memo", &unnamed},
    };
    for (const auto &c : cases) {
        // Adds the case name to a failure, since the cases share the same expectation.
        SCOPED_TRACE(c.what);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        c.root->SaveToStream(buf);
        EXPECT_EQ(buf.data(), treeBytes(c.root)) << buf.data().constData();
    }
    // The report's parts are all there to compare.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    report.SaveToStream(buf);
    // Equal bytes would also result if both ways left a part out. Looking for each element rules
    // that out.
    for (const char *part : {"<Datasets", "<Variables", "<Styles", "<Highlights", "<Formats", "<VdxCustomData"})
        EXPECT_TRUE(buf.data().contains(part)) << part;
}

// An object that fails while it is written, after more than the writer
// holds before it flushes: the failure comes through and the stream stays
// empty, as it did when the whole document was made first.
TEST(ComponentStream, AFailureHalfwayLeavesTheStreamUntouched)
{
    // The root gets 300 children with 400 characters of description each, about 120,000
    // characters, ahead of the one that fails.
    TvdxTestView root;
    root.SetName(QStringLiteral("Root"));
    for (int i = 0; i < 300; ++i)
        (new TvdxTestView(&root))->SetDescription(QString(400, u'x'));
    // Made last, so the walk reaches it after the other children have been written.
    auto *last = new TvdxBlobView(&root);
    last->Blob = "fails";
    last->FailWriting = true;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_THROW(root.SaveToStream(buf), Exception);
    // A partial document would be worse than none for a caller that catches the exception, so not
    // one byte may have reached the device.
    EXPECT_EQ(buf.size(), 0);
    // Without the failure all of it is written.
    last->FailWriting = false;
    // The same buffer can be used again because the failed attempt left it empty.
    root.SaveToStream(buf);
    // The descriptions alone account for 300 * 400 = 120,000 bytes, so a larger size shows that
    // the children were written.
    EXPECT_GT(buf.size(), 300 * 400);
}

TEST(ComponentStream, BinaryPropertiesTravelWithTheObject)
{
    TvdxTestView root;
    auto *blob = new TvdxBlobView(&root);
    blob->SetName(QStringLiteral("B"));
    // The length is given because the data begins with a zero byte, where a C string would end:
    // two control bytes and the seven letters make 9.
    blob->Blob = QByteArray("\x00\x01picture", 9);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    root.SaveToStream(buf);
    EXPECT_TRUE(buf.data().contains("PropData=")) << buf.data().constData();
    TvdxTestView back;
    buf.seek(0);
    back.LoadFromStream(buf);
    ASSERT_EQ(back.Objects().Count(), 1);
    // The cast succeeds only if loading made the child from its registered class and not as some
    // other view.
    auto *b = qobject_cast<TvdxBlobView *>(back.Objects()[0]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Blob, blob->Blob);
}

// Both views start with the same bounds, so any text Diff returns comes from what the test itself
// changes.
class DiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmpl.SetBounds(10, 20, 30, 40);
        obj.SetBounds(10, 20, 30, 40);
    }
    TvdxTestView tmpl, obj;
};

// A shift of 0.00005 counts as no change, while 0.5 is written. Each attribute starts with a
// space, so the parts can be strung together after other text.
TEST_F(DiffTest, CoordinatesChangeBeyondTheTolerance)
{
    obj.SetLeft(10.00005);
    EXPECT_EQ(obj.Diff(&tmpl), QString());
    obj.SetLeft(10.5);
    obj.SetTop(21);
    obj.SetWidth(31);
    obj.SetHeight(42.25);
    EXPECT_EQ(obj.Diff(&tmpl), QStringLiteral(" l=\"10.5\" t=\"21\" w=\"31\" h=\"42.25\""));
}

TEST_F(DiffTest, FlagsAndFonts)
{
    obj.SetVisible(false);
    obj.SetAllowMirrorMode(true);
    obj.SetTag(5);
    // The order is that of Diff and not of the calls: Tag was set last but stands before
    // AllowMirrorMode. Flags appear as 0 and 1.
    EXPECT_EQ(obj.Diff(&tmpl), QStringLiteral(" Visible=\"0\" Tag=\"5\" AllowMirrorMode=\"1\""));
    TvdxTestView o2;
    o2.SetBounds(10, 20, 30, 40);
    // ParentFont True: no font attributes, however the font differs.
    o2.Font()->SetName(QStringLiteral("Courier New"));
    // Must follow the change of the font name, because that change switched ParentFont off.
    o2.SetParentFont(true);
    EXPECT_EQ(o2.Diff(&tmpl), QString());
    // Any change to the font ends ParentFont again, and then the name set earlier is written too.
    // The style is the sum of its flags: bold 1 and strikeout 8 give 9.
    o2.Font()->SetStyle(TvdFont::fsBold | TvdFont::fsStrikeOut);
    o2.Font()->SetSize(12);
    o2.Font()->SetColor(255);
    o2.Font()->SetCharset(204);
    EXPECT_EQ(o2.Diff(&tmpl), QStringLiteral(" Font.Name=\"Courier New\" Font.Size=\"12\" Font.Color=\"255\""
                                             " Font.Style=\"9\" Font.Charset=\"204\" ParentFont=\"0\""));
}

// The bounds are equal in both pairs, yet a band still writes its top, and a null band still ends
// its text with left and top. Code that reads these texts can count on finding the position.
TEST(Diff, BandsAlwaysWriteTopAndNullBandsPosition)
{
    TvdxBand a, b;
    a.SetBounds(0, 100, 200, 30);
    b.SetBounds(0, 100, 200, 30);
    EXPECT_EQ(b.Diff(&a), QStringLiteral(" t=\"100\""));
    TvdxNullBand na, nb;
    na.SetBounds(3, 4, 5, 6);
    nb.SetBounds(3, 4, 5, 6);
    const QString all = nb.AllDiff(&na);
    EXPECT_TRUE(all.endsWith(QStringLiteral(" l=\"3\" t=\"4\""))) << all.toStdString();
}

// With automatic width the stored width is left out, although it differs from the other memo. The
// value 99 itself is kept and appears once the option is off.
TEST(Diff, AutoWidthMemoWritesNoWidth)
{
    TvdxCustomMemoView a, b;
    b.SetWidth(99);
    b.SetAutoWidth(true);
    EXPECT_EQ(b.BaseDiff(&a), QString());
    b.SetAutoWidth(false);
    EXPECT_EQ(b.BaseDiff(&a), QStringLiteral(" w=\"99\""));
}

// AllDiff puts the published properties first, in the long form with True and False, and then the
// short text of Diff. A changed Visible therefore appears twice, once in each form.
TEST(Diff, AllDiffListsChangedPublishedProperties)
{
    TvdxTestView a, b;
    a.SetBounds(1, 2, 3, 4);
    b.SetBounds(1, 2, 3, 4);
    b.SetDescription(QStringLiteral("x"));
    b.SetVisible(false);
    const QString d = b.AllDiff(&a);
    EXPECT_TRUE(d.contains(QStringLiteral("Description=\"x\""))) << d.toStdString();
    EXPECT_TRUE(d.contains(QStringLiteral("Visible=\"False\"")));
    EXPECT_TRUE(d.endsWith(QStringLiteral(" Visible=\"0\"")));
    // The state must not stay on the object, where later work on it would take it for one being
    // written to preview pages.
    EXPECT_FALSE(b.vdComponentState().testFlag(TvdxComponent::csVdxSerializeToPreviewPages));
}

// Saving, copying and comparing read the parts a view never made (frame and
// its lines, fill, hyperlink, processing, data link) from shared new ones:
// they stay unmade in the object and its ancestor, and what is written and
// copied is what the made parts give.
TEST(ComponentStream, ReadingAViewMakesNoPartsAndReadsAsMadeOnes)
{
    // Collects addresses, not values. PeekPart answers without making a part, so an unmade part
    // shows up as the address of the shared new one. The order is fixed, which lets two results be
    // compared as a whole.
    const auto parts = [](const TvdxMemoView &m) {
        const TvdPersistent *frame = m.PeekPart("Frame");
        return std::vector<const TvdPersistent *>{frame,
                                                  frame->PeekPart("LeftLine"),
                                                  frame->PeekPart("TopLine"),
                                                  frame->PeekPart("RightLine"),
                                                  frame->PeekPart("BottomLine"),
                                                  m.PeekPart("Fill"),
                                                  m.PeekPart("Hyperlink"),
                                                  m.PeekPart("Processing"),
                                                  m.PeekPart("DataLink")};
    };
    // The accessors make a part when it is first asked for, which is just what PeekPart avoids.
    // The frame's lines are parts of their own and need separate calls.
    const auto makeAll = [](TvdxMemoView &m) {
        m.Frame()->LeftLine();
        m.Frame()->TopLine();
        m.Frame()->RightLine();
        m.Frame()->BottomLine();
        m.Fill();
        m.Hyperlink();
        m.Processing();
        m.DataLink();
    };
    const TvdxMemoView fresh;
    // The addresses of a view that made nothing, used below to show that the ancestor still has
    // nothing of its own.
    const auto shared = parts(fresh);
    struct Case {
        const char *name;
        std::function<void(TvdxMemoView &)> set;
    };
    const Case cases[] = {
        {"new", [](TvdxMemoView &) {}},
        {"framed sides", [](TvdxMemoView &m) { m.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop); }},
        {"colour and link",
         [](TvdxMemoView &m) {
             m.SetColor(clRed);
             m.Hyperlink()->SetValue(QStringLiteral("https://example.org"));
         }},
        {"one line of its own", [](TvdxMemoView &m) { m.Frame()->BottomLine()->SetWidth(3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxMemoView lazy, made, ancestor;
        for (TvdxMemoView *m : {&lazy, &made}) {
            m->SetBounds(1, 2, 30, 8);
            m->SetText(QStringLiteral("Item"));
            c.set(*m);
        }
        // Comes after the case's values are set, so lazy and made differ in which parts exist and
        // not in what they hold.
        makeAll(made);
        // Taken after the setup, because a case may rightly have made some parts already, such as
        // the frame. What follows must not add to them.
        const auto before = parts(lazy);

        EXPECT_EQ(TvdxXMLSerializer().WriteComponentStr(&lazy), TvdxXMLSerializer().WriteComponentStr(&made));
        std::vector<TvdxXMLSerializer::TypedValue> copied, copiedMade;
        EXPECT_TRUE(TvdxXMLSerializer::CopyDifferences(&lazy, &ancestor, nullptr, copied));
        EXPECT_TRUE(TvdxXMLSerializer::CopyDifferences(&made, &ancestor, nullptr, copiedMade));
        EXPECT_EQ(copied.size(), copiedMade.size());
        EXPECT_EQ(lazy.Diff(&ancestor), made.Diff(&ancestor));
        // The reverse direction matters as well: here the view with unmade parts is the one
        // compared against.
        EXPECT_EQ(ancestor.Diff(&lazy), ancestor.Diff(&made));

        // Equal addresses prove that writing, copying and comparing neither made a part nor
        // replaced one.
        EXPECT_EQ(parts(lazy), before);
        EXPECT_EQ(parts(ancestor), shared);
    }
}

// Reading or copying a view whose frame, fill, link or processing hold a new
// one's values makes none of them (templates store a new frame's values);
// any other value makes the part. Either way the object writes as its source.
TEST(ComponentStream, ReadingOrCopyingANewPartsValuesMakesNone)
{
    // Names the parts a view has made, in a fixed order and separated by spaces. The expected
    // strings in the cases depend on that form, with an empty string for none.
    const auto made = [](const TvdxMemoView &m) {
        QStringList names;
        for (const char *n : {"Frame", "Fill", "Hyperlink", "Processing"})
            if (!m.vdxUnmadePart(n))
                names << QLatin1String(n);
        return names.join(QLatin1Char(' '));
    };
    struct Case {
        const char *name;
        std::function<void(TvdxMemoView &)> set;
        const char *made;
    };
    const Case cases[] = {
        {"new", [](TvdxMemoView &) {}, ""},
        {"new parts made",
         [](TvdxMemoView &m) {
             // Makes the parts but changes nothing in them, so the loaded and the copied view are
             // expected to have none.
             m.Frame()->LeftLine();
             m.Fill();
             m.Hyperlink();
             m.Processing();
         },
         ""},
        {"framed sides", [](TvdxMemoView &m) { m.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop); }, "Frame"},
        {"wide frame", [](TvdxMemoView &m) { m.Frame()->SetWidth(2.5); }, "Frame"},
        {"one line of its own", [](TvdxMemoView &m) { m.Frame()->BottomLine()->SetWidth(3); }, "Frame"},
        {"shadow", [](TvdxMemoView &m) { m.Frame()->SetDropShadow(true); }, "Frame"},
        {"colour", [](TvdxMemoView &m) { m.SetColor(clRed); }, "Fill"},
        {"gradient", [](TvdxMemoView &m) { m.SetFillType(ftGradient); }, "Fill"},
        {"link", [](TvdxMemoView &m) { m.Hyperlink()->SetValue(QStringLiteral("https://example.org")); }, "Hyperlink"},
        {"processed at the end",
         [](TvdxMemoView &m) { m.Processing()->SetProcessAt(TvdxObjectProcessing::paReportFinished); },
         "Processing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxMemoView src;
        src.SetName(QStringLiteral("Memo1"));
        src.SetBounds(1, 2, 30, 8);
        src.SetText(QStringLiteral("Item"));
        c.set(src);
        // The reference text for both roads, taken before the source is saved or copied.
        const QString written = TvdxXMLSerializer().WriteComponentStr(&src);

        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        src.SaveToStream(buf);
        TvdxMemoView read;
        buf.seek(0);
        read.LoadFromStream(buf);
        EXPECT_EQ(made(read), QLatin1String(c.made));
        EXPECT_EQ(TvdxXMLSerializer().WriteComponentStr(&read), written);

        TvdxMemoView copy;
        std::vector<TvdxXMLSerializer::TypedValue> room;
        // Stops here if the typed copy declines, since the checks after it would then say nothing
        // about copying.
        ASSERT_TRUE(copy.AssignToDictFresh(&src, room));
        copy.SetName(src.Name());
        EXPECT_EQ(made(copy), QLatin1String(c.made));
        EXPECT_EQ(TvdxXMLSerializer().WriteComponentStr(&copy), written);
    }
}

// A band linked to its child band, copied as a prepared report's source
// page copies it: outside any report the link finds nothing by either road,
// so the typed copy takes it and gives what the text road gives; inside a
// report the text road resolves the link, and the typed copy leaves it to it.
TEST(ComponentStream, ABandsChildLinkCopiedOutsideAReportIsLeftUnsetByEitherRoad)
{
    // The child band stands in the same report as its master, so the link can be resolved by name
    // there and nowhere else in this test.
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *master = new TvdxMasterData(page);
    master->SetName(QStringLiteral("MasterData1"));
    master->SetBounds(0, 20, 300, 18);
    auto *child = new TvdxChild(page);
    child->SetName(QStringLiteral("Child1"));
    child->SetBounds(0, 60, 300, 10);
    master->SetChild(child);
    master->SetKeepChild(true);

    // Copies by the typed road or by the text road, as fresh says. The owner passed in frees the
    // copy.
    const auto copyOf = [](TvdxMasterData *src, TvdComponent *owner, bool fresh) {
        auto *copy = new TvdxMasterData(owner);
        std::vector<TvdxXMLSerializer::TypedValue> room;
        if (fresh)
            EXPECT_TRUE(copy->AssignToDictFresh(src, room));
        else
            copy->AssignToDict(src);
        copy->SetName(src->Name());
        return copy;
    };
    // A page without a report around it, so there is nowhere to look the child band up.
    TvdxReportPage outside;
    TvdxMasterData *byText = copyOf(master, &outside, false), *typed = copyOf(master, &outside, true);
    EXPECT_EQ(byText->Child(), nullptr);
    EXPECT_EQ(typed->Child(), nullptr);
    // The link is dropped alone: the other values still arrive.
    EXPECT_TRUE(typed->KeepChild());
    EXPECT_EQ(TvdxXMLSerializer().WriteComponentStr(typed), TvdxXMLSerializer().WriteComponentStr(byText));

    auto *inside = new TvdxMasterData(page);
    std::vector<TvdxXMLSerializer::TypedValue> room;
    // False means the typed road did not do the copy, and the caller has to follow with
    // AssignToDict, as the next line does.
    EXPECT_FALSE(inside->AssignToDictFresh(master, room));
    inside->AssignToDict(master);
    EXPECT_EQ(inside->Child(), child);
}

// A source-page object keeps its written text: it holds no room beyond it.
TEST(ComponentStream, WrittenTextKeepsNoRoomBeyondItself)
{
    TvdxMemoView m;
    m.SetBounds(1, 2, 30, 8);
    m.SetText(QStringLiteral("Item"));
    const QString written = TvdxXMLSerializer().WriteComponentStr(&m);
    EXPECT_TRUE(written.startsWith(QStringLiteral("TvdxMemoView "))) << written.toStdString();
    // A string that grew piece by piece can hold much more room than text. Up to 64 characters of
    // slack are accepted, which matters when many objects each keep such a text.
    EXPECT_LE(written.capacity(), written.size() + 64);
}

// A new link is loaded when data is fetched: it is given out at that moment and empty at the
// loading moment. dlmGetLink asks for it whatever the loading type, and a null link gives an empty
// text.
TEST(DataLink, LoadMomentsAndStorage)
{
    TvdxDataLink link;
    link.SetLink(QStringLiteral("a.png"));
    EXPECT_EQ(TvdxDataLink::GetLink(&link, TvdxDataLink::dlmOnGetData), QStringLiteral("a.png"));
    EXPECT_EQ(TvdxDataLink::GetLink(&link, TvdxDataLink::dlmOnLoading), QString());
    EXPECT_EQ(TvdxDataLink::GetLink(&link, TvdxDataLink::dlmGetLink), QStringLiteral("a.png"));
    EXPECT_EQ(TvdxDataLink::GetLink(nullptr, TvdxDataLink::dlmGetLink), QString());
    const TvdxComponent::TvdxComponentState dict = TvdxComponent::csVdxSerializeToDict;
    // In the dictionary state a link with the default loading type is not stored, while an
    // ordinary save does store it. Loading on preview makes it stored in both.
    EXPECT_FALSE(TvdxDataLink::IsDataLinkStored(&link, dict));
    EXPECT_TRUE(TvdxDataLink::IsDataLinkStored(&link, {}));
    link.SetLoadingType(TvdxDataLink::dltOnPreview);
    EXPECT_TRUE(TvdxDataLink::IsDataLinkStored(&link, dict));
    EXPECT_EQ(TvdxDataLink::GetLink(&link, TvdxDataLink::dlmOnLoading), QStringLiteral("a.png"));
}

// SaveState and RestoreState act on links whose processing type is an expression. The first round
// shows that text which merely looks like an expression is not enough.
TEST(DataLink, ExpressionStateAndDiff)
{
    TvdxDataLink link;
    link.SetLink(QStringLiteral("<Customers.\"Photo\">"));
    TvdxDataLink::SaveState(&link);
    link.SetLink(QStringLiteral("x.png"));
    TvdxDataLink::RestoreState(&link);
    EXPECT_EQ(link.Link(), QStringLiteral("x.png")); // a plain link is left alone
    link.SetProcessingType(TvdxDataLink::dpExpression);
    link.SetLink(QStringLiteral("<expr>"));
    TvdxDataLink::SaveState(&link);
    link.SetLink(QStringLiteral("value.png"));
    TvdxDataLink::RestoreState(&link);
    EXPECT_EQ(link.Link(), QStringLiteral("<expr>"));
    // Restoring also empties the saved copy, so a later restore cannot bring back an old
    // expression.
    EXPECT_EQ(link.TempLink(), QString());

    TvdxDataLink tmpl;
    tmpl.SetLink(QStringLiteral("<expr>"));
    TvdxDataLink shown;
    shown.Assign(&tmpl);
    shown.SetLoadingType(TvdxDataLink::dltOnPreview);
    // The loading type alone differs here, and that gives no text: the link itself has to differ.
    EXPECT_EQ(shown.Diff(QStringLiteral("DataLink"), &tmpl), QString());
    shown.SetLink(QStringLiteral("b&c.png"));
    EXPECT_EQ(shown.Diff(QStringLiteral("DataLink"), &tmpl),
              QStringLiteral(" DataLink.Link=\"b&#38;c.png\" DataLink.LoadingType=\"2\""));
    shown.SetLoadingType(TvdxDataLink::dltOnGetData);
    // With loading on data the link is left out again although it still differs from the template,
    // so both conditions are needed.
    EXPECT_EQ(shown.Diff(QStringLiteral("DataLink"), &tmpl), QString());
}

#include "ComponentStreamTest.moc"
