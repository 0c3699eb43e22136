#include "SerializerSample.h"
#include "common/TestSupport.h"
#include "core/vdUtils.h"
#include "core/vdXML.h"
#include "platform/CodePage.h"
#include "core/vdxXMLSerializer.h"

#include <QBuffer>
#include <cmath>
#include <iomanip>
#include <gtest/gtest.h>

namespace {

class Serializer : public ::testing::Test {
protected:
    void SetUp() override { registerSampleClasses(); }

    // A root with a page holding two views; Memo1 refers to Target (owned by the root).
    void buildTree(SampleRoot &root)
    {
        root.SetTitle("Report & co");
        auto *page = new SamplePage(&root);
        page->SetName("Page1");
        page->SetPaperWidth(297);
        auto *memo = new SampleView(page);
        memo->SetName("Memo1");
        memo->isMemo = true;
        memo->memoText = "Line 1\r\nLine \"2\"\r\n";
        memo->SetCount(3);
        memo->Font()->SetStyle(SampleFont::fsBold);
        auto *target = new SampleView(&root);
        target->SetName("Target");
        target->blob = QByteArray("\x01\x02\xff", 3);
        memo->SetLink(target);
    }
};

} // namespace

TEST_F(Serializer, DefaultsAreNotWrittenButFloatsAlwaysAre)
{
    TvdxXMLSerializer s;
    SampleView v;
    EXPECT_EQ(s.ObjToXML(&v), QStringLiteral(" Left=\"0\" Top=\"0\" Lines.Text=\"\" Font.Name=\"Arial\""));
}

// A float is written as FloatToStr writes it, 15 digits in the general
// form, whichever way the writer finds the digits: whole numbers, a few
// decimals, values of 15 digits and more, tiny and huge ones, halves that
// round to even, the edges where the form changes.
TEST_F(Serializer, FloatsAreWrittenAsFloatToStrWritesThem)
{
    std::vector<double> values = {0,        -0.0,      1,        -1,          2,         27,        30.5,
                                  -2.25,    0.1,       0.2,      0.3,         1.0 / 3,   2.0 / 3,   1e-4,
                                  -1e-4,    9.9999e-5, 1.5e-4,   0.00012345,  1e-5,      1e14,      1e15,
                                  -1e15,    1e15 - 1,  999999999999999.4, 999999999999999.6, 1e16, 1e20,
                                  123456789.123456789, 12345678901234.5, 1234567890123.45, 0.30000000000000004,
                                  1.005,    2.675,     99.995,   4.9406564584124654e-324, 1.7976931348623157e308,
                                  1000000000000005.0, 7.55906, 204.09462, 151.1812, 219.21274};
    // Decimals of every length up to nine, signs and magnitudes.
    for (int digits = 1; digits <= 9; ++digits)
        for (qint64 n : {qint64(1), qint64(7), qint64(125), qint64(99999), qint64(123456789), qint64(987654321012)})
            for (double sign : {1.0, -1.0})
                values.push_back(sign * double(n) / std::pow(10.0, digits));
    TvdxXMLSerializer s;
    for (double v : values) {
        SampleView view;
        view.SetLeft(v);
        const QString expected = QStringLiteral(" Left=\"%1\"").arg(FloatToStr(v, XMLFormatSettings()));
        EXPECT_TRUE(s.ObjToXML(&view).startsWith(expected)) << std::setprecision(17) << v << ": "
                                                              << s.ObjToXML(&view).toStdString();
    }
}

TEST_F(Serializer, EveryKindHasItsAttributeForm)
{
    SampleRoot root;
    auto *other = new SampleView(&root);
    other->SetName("Other");
    auto *v = new SampleView(&root);
    v->SetLeft(1.5);
    v->SetTop(-2.25);
    v->SetCount(7);
    v->SetAlign(SampleView::haCenter);
    v->SetFrame(SampleView::Borders(SampleView::ftLeft | SampleView::ftBottom));
    v->SetVisible(false);
    v->SetLetter(QLatin1Char('Z'));
    v->SetBig(1234567890123LL);
    v->SetCaption("a \"q\" & <b>");
    v->SetLines({"one", "two"});
    v->Font()->SetSize(12);
    v->Font()->SetStyle(SampleFont::FontStyles(SampleFont::fsBold | SampleFont::fsItalic));
    v->SetLink(other);
    v->SetValue(Variant(42));
    TvdxXMLSerializer s;
    s.SetOwner(&root);
    const QString xml = s.ObjToXML(v);
    EXPECT_EQ(xml, QStringLiteral(" Left=\"1.5\" Top=\"-2.25\" Count=\"7\" Align=\"haCenter\" Frame=\"9\""
                                  " Visible=\"False\" Letter=\"90\" Big=\"1234567890123\""
                                  " Caption=\"a &#34;q&#34; &#38; &#60;b&#62;\" Lines.Text=\"one&#13;&#10;two\""
                                  " Font.Name=\"Arial\" Font.Size=\"12\" Font.Style=\"3\" Link=\"Other\" Value=\"42\""));

    // Read back into a fresh view: every value survives.
    auto *w = new SampleView(&root);
    s.XMLToObj(xml, w);
    s.ResolveFixups();
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join('\n').toStdString();
    EXPECT_EQ(w->Left(), 1.5);
    EXPECT_EQ(w->Top(), -2.25);
    EXPECT_EQ(w->Count(), 7);
    EXPECT_EQ(w->Align(), SampleView::haCenter);
    EXPECT_EQ(int(w->Frame()), 9);
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Letter(), QLatin1Char('Z'));
    EXPECT_EQ(w->Big(), 1234567890123LL);
    EXPECT_EQ(w->Caption(), "a \"q\" & <b>");
    EXPECT_EQ(w->Lines(), QStringList({"one", "two"}));
    EXPECT_EQ(w->Font()->Size(), 12);
    EXPECT_EQ(int(w->Font()->Style()), 3);
    EXPECT_EQ(w->Link(), other);
    EXPECT_EQ(w->Value().toString(), "42"); // values read back as text
}

TEST_F(Serializer, DifferencesAgainstAnAncestor)
{
    SampleRoot root;
    auto *ref = new SampleView(&root);
    ref->SetName("Ref");
    SampleView anc, obj;
    anc.SetCaption("ancestor text");
    anc.SetLeft(10);
    obj.SetLeft(10.0000001); // within 1e-6: not written
    anc.SetLines({"same"});
    obj.SetLines({"same"});
    anc.SetLink(ref);       // cleared in the descendant
    anc.SetCount(5);        // descendant has the default 0: differs from the ancestor
    obj.SetValue(Variant(QStringLiteral("v")));
    anc.SetValue(Variant(QStringLiteral("v")));
    TvdxXMLSerializer s;
    s.SetOwner(&root);
    EXPECT_EQ(s.ObjToXML(&obj, QString(), &anc), QStringLiteral(" Count=\"0\" Link=\"nil\""));
    // Reading "nil" leaves the reference as it was; the empty caption keeps the ancestor's.
    anc.SetLeft(3);
    s.XMLToObj(QStringLiteral(" Count=\"0\" Link=\"nil\""), &anc);
    s.ResolveFixups();
    EXPECT_EQ(anc.Link(), ref);
    EXPECT_EQ(anc.Caption(), "ancestor text");
    EXPECT_TRUE(s.Errors().isEmpty());
    // Float differences of 1e-6 or more are written.
    obj.SetLeft(10.00001);
    EXPECT_TRUE(s.ObjToXML(&obj, QString(), &anc).contains(" Left=\"10.00001\""));
}

TEST_F(Serializer, AttributeSyntaxVariants)
{
    const struct { const char *text; double left; int count; } cases[] = {
        {" Left=\"1.5\" Count=\"2\"", 1.5, 2},
        {"Left = \"1,5\"   Count  =\"2\"", 1.5, 2},
        {" Left=\"1 234,5\"", 1234.5, 0},
        {" Count=\"$10\"", 0, 16},
        {" Left=\"2\" Count=\"3", 2, 3}, // missing final quote: value runs to the end
    };
    for (const auto &c : cases) {
        SampleView v;
        TvdxXMLSerializer s;
        s.XMLToObj(QString::fromLatin1(c.text), &v);
        EXPECT_EQ(v.Left(), c.left) << c.text;
        EXPECT_EQ(v.Count(), c.count) << c.text;
        EXPECT_TRUE(s.Errors().isEmpty()) << c.text;
    }
}

TEST_F(Serializer, DottedAndOneLetterNames)
{
    SampleView v;
    v.isMemo = true;
    TvdxXMLSerializer s;
    s.XMLToObj(QStringLiteral(" l=\"1,25\" t=\"2\" w=\"30.5\" h=\"4\" Font.Size=\"14\" font.style=\"5\""
                              " x=\"a&#13;&#10;b\" Font.Missing.Deep=\"1\" Nope.Size=\"9\""),
               &v);
    EXPECT_EQ(v.Left(), 1.25);
    EXPECT_EQ(v.Top(), 2);
    EXPECT_EQ(v.width, 30.5);
    EXPECT_EQ(v.height, 4);
    EXPECT_EQ(v.Font()->Size(), 14);
    EXPECT_EQ(int(v.Font()->Style()), 5);
    EXPECT_EQ(v.memoText, "a\r\nb");
    EXPECT_TRUE(s.Errors().isEmpty());

    // "u" in an old-format file: ANSI bytes of the text decoded as UTF-8.
    TvdxXMLSerializer old;
    old.OldFormat = true;
    // (an old file's attribute text was itself read through the ANSI code page)
    old.XMLToObj(QStringLiteral(" u=\"") + DecodeAnsi(QByteArray("Gr\xc3\xbc\xc3\x9f")) + "\"", &v);
    EXPECT_EQ(v.memoText, QString::fromUtf8("Grüß"));
    // Memo text on an object that is no memo is not taken.
    SampleView plain;
    s.XMLToObj(QStringLiteral(" x=\"zzz\""), &plain);
    EXPECT_TRUE(plain.memoText.isEmpty());
}

// In an old-format file the memo text's bytes are UTF-8 read through the ANSI
// code page, while a character reference names its character in any file:
// &#233; once became one byte of a broken UTF-8 sequence and read as U+FFFD.
TEST_F(Serializer, OldFormatMemoTextKeepsItsCharacterReferences)
{
    const struct {
        const char *attributes; // as the file has them, its bytes UTF-8
        QString text;
    } cases[] = {
        {" Text=\"caf&#233;\"", QString::fromUtf8("café")},
        {" u=\"caf&#233;\"", QString::fromUtf8("café")},
        {" Text=\"&#8364;5 &#x20AC;\"", QString::fromUtf8("€5 €")},
        {" Text=\"&#128;&#255;\"", QString(QChar(0x80)) + QChar(0xFF)},
        {" Text=\"Gr\xc3\xbc&#223;e\"", QString::fromUtf8("Grüße")},
        {" Text=\"a&#13;&#10;b &amp;&#38;lt;\"", QStringLiteral("a\r\nb &&lt;")},
        // "x" is not re-read as UTF-8, in either kind of file.
        {" x=\"caf&#233;\"", QString::fromUtf8("café")},
    };
    for (const auto &c : cases) {
        for (const bool oldFormat : {false, true}) {
            SampleView v;
            v.isMemo = true;
            TvdxXMLSerializer s;
            s.OldFormat = oldFormat;
            const QByteArray bytes(c.attributes);
            // An old file's attribute text is read through the ANSI code page.
            const QString text = oldFormat ? DecodeAnsi(bytes) : QString::fromUtf8(bytes);
            s.XMLToObj(text, &v);
            EXPECT_EQ(v.memoText, c.text) << c.attributes << " old=" << oldFormat;
            SampleView prepared;
            prepared.isMemo = true;
            s.XMLToObj(*TvdxXMLSerializer::PrepareAttributes(text, prepared.metaObject()), &prepared);
            EXPECT_EQ(prepared.memoText, c.text) << c.attributes << " old=" << oldFormat << " prepared";
        }
    }
}

TEST_F(Serializer, BadValuesGiveOneErrorLineAndTheRestLoads)
{
    SampleView v;
    TvdxXMLSerializer s;
    s.XMLToObj(QStringLiteral(" Count=\"12x\" Misspeled=\"1\" Left=\"abc\" Count=\"12x\" Top=\"7\""
                              " Align=\"haRight\" Align=\"17\" Visible=\"2\" Font.Size=\"99999999999\" Caption=\"ok\""),
               &v);
    EXPECT_EQ(s.Errors(), QStringList({"'12x' is not a valid integer value", "'99999999999' is not a valid integer value",
                                       "'abc' is not a valid floating point value", "Invalid value 17 of property Align",
                                       "Invalid value 2 of property Visible"}));
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.Top(), 7);
    EXPECT_EQ(v.Align(), SampleView::haRight); // the out-of-range value was not applied
    EXPECT_TRUE(v.Visible());
    EXPECT_EQ(v.Font()->Size(), 10);
    EXPECT_EQ(v.Caption(), "ok");
    // An unknown enumeration name is not applied and raises nothing.
    TvdxXMLSerializer s2;
    s2.XMLToObj(QStringLiteral(" Align=\"haNowhere\" align=\"HACENTER\""), &v);
    EXPECT_TRUE(s2.Errors().isEmpty());
    EXPECT_EQ(v.Align(), SampleView::haCenter);
}

// A text read once and applied again and again must leave an object, and
// the error list, exactly as the text itself does, page after page.
TEST_F(Serializer, PreparedTextsApplyAsTheTextItself)
{
    const char *texts[] = {
        " Left=\"1.5\" Count=\"2\"",
        "Left = \"1,5\"   Count  =\"2\"",
        " Left=\"1 234,5\" Top=\"-0.25\"",
        " Count=\"$10\" Big=\"-9000000000\" Letter=\"65\"",
        " Left=\"2\" Count=\"3", // missing final quote
        " l=\"1,25\" t=\"2\" w=\"30.5\" h=\"4\" Font.Size=\"14\" font.style=\"5\"",
        " x=\"a&#13;&#10;b\" Text=\"&quot;[x]&quot;\" u=\"Gr\xfc\xdf\"",
        " Font.Missing.Deep=\"1\" Nope.Size=\"9\" Caption=\"&lt;b&gt; &amp; c\"",
        " Count=\"12x\" Misspeled=\"1\" Left=\"abc\" Top=\"7\" Align=\"haRight\" Align=\"17\"",
        " Visible=\"2\" Font.Size=\"99999999999\" Caption=\"ok\" Align=\"haNowhere\" align=\"HACENTER\"",
        " Left=\"1e9\" Top=\"1e400\" w=\"-20000000\" h=\"nan\"", // out of range: clamped, with a message
        " Lines.Text=\"a&#13;&#10;b\" Frame=\"3\" Visible=\"False\" Link=\"Target\" Value=\"5\"",
        " Name=\"Renamed\" PropData=\"0556616C75650600\" =\"x\" Left=\"3\"", // an empty name ends the text
    };
    for (const bool memo : {false, true})
        for (const bool oldFormat : {false, true})
            for (const char *t : texts) {
                const QString text = QString::fromLatin1(t);
                SampleView byText, byPrepared;
                byText.isMemo = byPrepared.isMemo = memo;
                TvdxXMLSerializer s1, s2;
                s1.OldFormat = s2.OldFormat = oldFormat;
                const auto prepared = TvdxXMLSerializer::PrepareAttributes(text, byPrepared.metaObject());
                for (int page = 0; page < 2; ++page) {
                    s1.XMLToObj(text, &byText);
                    s2.XMLToObj(*prepared, &byPrepared);
                    // What the page changes in between goes back the same way.
                    byText.SetLeft(byText.Left() + 1);
                    byPrepared.SetLeft(byPrepared.Left() + 1);
                }
                TvdxXMLSerializer w;
                w.SerializeDefaultValues = true;
                const QString where = QStringLiteral("%1 memo=%2 old=%3").arg(text).arg(memo).arg(oldFormat);
                EXPECT_EQ(w.ObjToXML(&byPrepared), w.ObjToXML(&byText)) << qPrintable(where);
                EXPECT_EQ(byPrepared.width, byText.width) << qPrintable(where);
                EXPECT_EQ(byPrepared.height, byText.height) << qPrintable(where);
                EXPECT_EQ(byPrepared.memoText, byText.memoText) << qPrintable(where);
                EXPECT_EQ(s2.Errors(), s1.Errors()) << qPrintable(where);
                EXPECT_EQ(s2.Fixups().size(), s1.Fixups().size()) << qPrintable(where);
            }

    // Prepared for another class: applied as the text itself.
    const QString text = QStringLiteral(" Left=\"4\" Caption=\"c\"");
    const auto forPage = TvdxXMLSerializer::PrepareAttributes(text, &SamplePage::staticMetaObject);
    SampleView v;
    TvdxXMLSerializer s;
    s.XMLToObj(*forPage, &v);
    EXPECT_EQ(v.Left(), 4);
    EXPECT_EQ(v.Caption(), "c");
    EXPECT_TRUE(s.Errors().isEmpty());
}

TEST_F(Serializer, TreeRoundTripThroughAStream)
{
    QByteArray bytes;
    {
        SampleRoot root;
        buildTree(root);
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        TvdxXMLSerializer s(&buf);
        s.OnSaveCustomDataEvent = [](TvdXMLItem *item) { item->SetProp("Key", "v"); };
        s.WriteRootComponent(&root);
    }
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
                                "<SampleRoot Title=\"Report &#38; co\">\r\n"
                                "  <SamplePage Name=\"Page1\" PaperWidth=\"297\">\r\n"
                                "    <SampleView Name=\"Memo1\" Left=\"0\" Top=\"0\" Count=\"3\" Lines.Text=\"\""
                                " Font.Name=\"Arial\" Font.Style=\"1\" Link=\"Target\" Text=\"Line 1&#13;&#10;Line &#34;2&#34;\"/>\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("<SampleView Name=\"Target\" Left=\"0\" Top=\"0\" Lines.Text=\"\" Font.Name=\"Arial\" PropData=\"04426C6F620A030000000102FF\"/>"))
        << text.toStdString();
    // The custom-data item is the root element's last child.
    EXPECT_TRUE(text.contains("  <VdxCustomData Key=\"v\"/>\r\n</SampleRoot>")) << text.toStdString();

    SampleRoot root2;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TvdxXMLSerializer r(&in);
    int customItems = 0;
    r.OnGetCustomDataEvent = [&](TvdXMLItem *item) { customItems += item->GetProp("Key") == "v"; };
    r.ReadRootComponent(&root2);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join('\n').toStdString();
    EXPECT_EQ(customItems, 1);
    EXPECT_EQ(root2.Title(), "Report & co");
    ASSERT_EQ(root2.ComponentCount(), 2);
    auto *page = qobject_cast<SamplePage *>(root2.Components(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PaperWidth(), 297);
    auto *memo = qobject_cast<SampleView *>(root2.FindObject("Memo1"));
    auto *target = qobject_cast<SampleView *>(root2.FindObject("Target"));
    ASSERT_TRUE(memo && target);
    EXPECT_EQ(memo->Owner(), page);
    EXPECT_EQ(memo->Link(), target); // resolved by name after the whole tree
    EXPECT_EQ(memo->Count(), 3);
    EXPECT_EQ(int(memo->Font()->Style()), 1);
    EXPECT_EQ(target->blob, QByteArray("\x01\x02\xff", 3));
    EXPECT_EQ(memo->loadedCalls, 1);
    EXPECT_FALSE(memo->HasState(TvdComponent::csLoading));
}

// Binary data that ends before a value does (a length past its end, a cut
// hexadecimal text), or that breaks off between values, is named with its
// object; what was read before stays. It was once dropped without a word.
TEST_F(Serializer, DamagedStoredDataIsNamed)
{
    // "Blob", a binary value of three bytes: 01 02 FF.
    const struct {
        const char *hex;
        QByteArray blob;
        const char *error; // "" when none
    } cases[] = {
        {"04426C6F620A030000000102FF", QByteArray("\x01\x02\xff", 3), ""},
        {"04426C6F620A0A0000000102FF", QByteArray(), "Stored data of Target ends early; what follows is left out"},
        {"04426C6F620A030000000102F", QByteArray(), "Stored data of Target ends early; what follows is left out"},
        {"04426C6F620A03000000", QByteArray(), "Stored data of Target ends early; what follows is left out"},
        {"04426C6F620A030000000102FF0", QByteArray("\x01\x02\xff", 3),
         "Stored data of Target breaks off at character 27 of its hexadecimal text"},
        {"04426C6F620A030000000102FFX1", QByteArray("\x01\x02\xff", 3),
         "Stored data of Target breaks off at character 27 of its hexadecimal text"},
        {"04426C6F6206030000000102FF", QByteArray(),
         "Stored data of Target is damaged (Invalid property value); what follows is left out"},
    };
    for (const auto &c : cases) {
        SampleView v;
        v.SetName("Target");
        TvdxXMLSerializer s;
        s.XMLToObj(QStringLiteral(" PropData=\"%1\" Count=\"4\"").arg(QLatin1String(c.hex)), &v);
        EXPECT_EQ(v.blob, c.blob) << c.hex;
        EXPECT_EQ(s.Errors(), *c.error ? QStringList{QString::fromLatin1(c.error)} : QStringList()) << c.hex;
        EXPECT_EQ(v.Count(), 4) << c.hex << ": the attributes after it still apply";
    }
}

TEST_F(Serializer, UnknownClassesAndDanglingReferences)
{
    const QByteArray xml = vdtest::readFile(vdtest::dataPath("core/broken_template.xml"));
    ASSERT_FALSE(xml.isEmpty());
    QByteArray bytes = xml;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    SampleRoot root;
    TvdxXMLSerializer r(&in);
    r.ReadRootComponent(&root);
    EXPECT_EQ(r.Errors(), QStringList({"'1e' is not a valid integer value", "Cannot find class TBogusView", "Missing Nowhere"}))
        << r.Errors().join('\n').toStdString();
    // The unknown element's subtree is skipped: its child view does not exist.
    EXPECT_EQ(root.FindObject("Hidden"), nullptr);
    auto *memo = qobject_cast<SampleView *>(root.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Caption(), "again"); // a second element of the same name reuses it
    EXPECT_EQ(memo->Link(), nullptr);
    auto *memo2 = qobject_cast<SampleView *>(root.FindObject("Memo2"));
    ASSERT_NE(memo2, nullptr);
    EXPECT_EQ(memo2->Link(), memo);
    EXPECT_EQ(memo2->Top(), 5);
    // Every component finished loading.
    for (TvdComponent *c : root.ComponentList())
        EXPECT_FALSE(c->HasState(TvdComponent::csLoading));
}

TEST_F(Serializer, RootOfUnknownClassReadsNothing)
{
    QByteArray bytes("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><Nonsense Title=\"x\"><SampleView Name=\"A\"/></Nonsense>");
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    SampleRoot root;
    TvdxXMLSerializer r(&in);
    r.ReadRootComponent(&root);
    EXPECT_EQ(r.Errors(), QStringList({"Cannot find class Nonsense"}));
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_TRUE(root.Title().isEmpty());
}

TEST_F(Serializer, SyntaxErrorPropagates)
{
    QByteArray bytes("<?xml version=\"1.0\"?><SampleRoot><SampleView Name=\"A\" <x");
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    SampleRoot root;
    TvdxXMLSerializer r(&in);
    EXPECT_THROW(r.ReadRootComponent(&root), TvdInvalidXMLException);
    EXPECT_EQ(root.ComponentCount(), 0);
}

TEST_F(Serializer, InheritedElementsReorderAndReuse)
{
    SampleRoot root;
    auto *a = new SampleView(&root);
    a->SetName("A");
    auto *b = new SampleView(&root);
    b->SetName("B");
    TvdXMLItem item;
    item.SetName("SampleRoot");
    item.Add("inherited")->SetText("Name=\"A\" Count=\"4\"");
    item.Add("inherited")->SetText("Name=\"Gone\"");             // no such component: skipped
    item.Add("SampleView")->SetText("Name=\"B\" Count=\"5\"");   // existing: reused
    TvdxXMLSerializer r;
    r.ReadRootComponent(&root, &item);
    EXPECT_TRUE(r.Errors().isEmpty());
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), b); // A moved to the end
    EXPECT_EQ(root.Components(1), a);
    EXPECT_EQ(a->Count(), 4);
    EXPECT_EQ(b->Count(), 5);
}

TEST_F(Serializer, ComponentStringForms)
{
    SampleRoot root;
    TvdxXMLSerializer s;
    auto *c = s.ReadComponentStr(&root, QStringLiteral("  SampleView Count=\"9\" Caption=\"t\"  "));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Owner(), &root);
    EXPECT_EQ(qobject_cast<SampleView *>(c)->Count(), 9);
    EXPECT_EQ(s.WriteComponentStr(c), QStringLiteral("SampleView Left=\"0\" Top=\"0\" Count=\"9\" Caption=\"t\" Lines.Text=\"\" Font.Name=\"Arial\""));
    EXPECT_EQ(s.ReadComponentStr(&root, "   "), nullptr);
    EXPECT_EQ(s.ReadComponentStr(&root, "TNope A=\"1\""), nullptr);
    EXPECT_TRUE(s.Errors().contains("Cannot find class TNope"));

    // Through a stream: "<" text "/>" and back.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadWrite);
    TvdxXMLSerializer w(&buf);
    w.WriteComponent(c);
    EXPECT_TRUE(bytes.startsWith("<SampleView Left=\"0\""));
    EXPECT_TRUE(bytes.endsWith("/>"));
    buf.seek(0);
    auto *back = qobject_cast<SampleView *>(w.ReadComponent(&root));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Count(), 9);

    // Fixups kept for the caller when asked not to resolve them.
    QList<TvdxFixupItem> fixups;
    auto *d = s.ReadComponentStr(&root, "SampleView Link=\"X\"", true);
    ASSERT_NE(d, nullptr);
    s.CopyFixupList(&fixups);
    EXPECT_TRUE(fixups.isEmpty()); // discarded by DontFixup
}

TEST_F(Serializer, InheritedComponentsWriteOnlyTheirDifferences)
{
    SampleRoot root;
    auto *v = new SampleView(&root);
    v->SetName("Memo1");
    v->isAncestor = true;
    v->SetCount(2);
    v->SetCaption("same");
    SampleView ancestor;
    ancestor.SetCaption("same");
    ancestor.SetLeft(0);
    TvdxXMLSerializer s;
    QStringList asked;
    s.OnGetAncestor = [&](const QString &name, TvdPersistent *&anc) {
        asked << name;
        anc = &ancestor;
    };
    TvdXMLItem item;
    s.WriteRootComponent(&root, true, &item);
    ASSERT_EQ(item.Count(), 1);
    EXPECT_EQ(item.Items(0)->Name(), "inherited");
    EXPECT_EQ(item.Items(0)->Text(), "Name=\"Memo1\" Count=\"2\"");
    EXPECT_TRUE(asked.contains("Memo1"));
}

TEST_F(Serializer, ReferencesIntoNamedGlobalComponents)
{
    SampleRoot form;
    form.SetName("DataForm");
    auto *ds = new SampleView(&form);
    ds->SetName("Source");
    RegisterGlobalComponent(&form);
    SampleRoot root;
    auto *v = new SampleView(&root);
    v->SetLink(ds);
    TvdxXMLSerializer s;
    s.SetOwner(&root);
    const QString xml = s.ObjToXML(v);
    EXPECT_TRUE(xml.contains(" Link=\"DataForm.Source\"")) << xml.toStdString();
    auto *w = new SampleView(&root);
    s.XMLToObj(xml, w);
    s.ResolveFixups();
    EXPECT_EQ(w->Link(), ds);
    EXPECT_TRUE(s.Errors().isEmpty());
    UnregisterGlobalComponent(&form);
    // A component owned by something that is neither the root nor a global
    // component has no name to be written with.
    SampleRoot other;
    auto *inner = new SampleView(new SamplePage(&other));
    inner->SetName("Inner");
    v->SetLink(inner);
    EXPECT_FALSE(s.ObjToXML(v).contains("Link="));
}

TEST_F(Serializer, SerializeDefaultValuesWritesEverything)
{
    SampleView v;
    TvdxXMLSerializer s;
    s.SerializeDefaultValues = true;
    EXPECT_EQ(s.ObjToXML(&v), QStringLiteral(" Tag=\"0\" Left=\"0\" Top=\"0\" Count=\"0\" Align=\"haLeft\" Frame=\"0\""
                                             " Visible=\"True\" Letter=\"65\" Big=\"-1\" Lines.Text=\"\""
                                             " Font.Name=\"Arial\" Font.Size=\"10\" Font.Style=\"0\""));
}

TEST_F(Serializer, TemplateFixtureLoadsAndSavesByteForByte)
{
    const QByteArray original = vdtest::readFile(vdtest::dataPath("core/sample_template.xml"));
    ASSERT_FALSE(original.isEmpty());
    QByteArray in = original;
    QBuffer inBuf(&in);
    inBuf.open(QIODevice::ReadOnly);
    SampleRoot root;
    // Memo text is taken by views flagged as memos before loading.
    TvdxXMLSerializer r(&inBuf);
    r.ReadRootComponent(&root);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join('\n').toStdString();
    auto *header = qobject_cast<SampleView *>(root.FindObject("Header"));
    auto *body = qobject_cast<SampleView *>(root.FindObject("Body"));
    auto *footer = qobject_cast<SampleView *>(root.FindObject("Footer"));
    ASSERT_TRUE(header && body && footer);
    EXPECT_EQ(header->Lines(), QStringList({"a", "", "c"}));
    EXPECT_EQ(header->Value().toString(), "12,5");
    EXPECT_EQ(body->Letter(), QChar(0x20AC));
    EXPECT_EQ(body->Big(), -9000000000LL);
    EXPECT_EQ(body->Link(), footer);
    EXPECT_EQ(footer->blob, QByteArray("\x00\xff", 2));
    // Body is a memo: its Text was not an ordinary property, so flag it and
    // read again to pick the text up.
    body->isMemo = true;
    inBuf.seek(0);
    TvdxXMLSerializer r2(&inBuf);
    r2.ReadRootComponent(&root);
    EXPECT_EQ(body->memoText, "Price: [Price]\r\nQty: [Qty]");

    QByteArray out;
    QBuffer outBuf(&out);
    outBuf.open(QIODevice::WriteOnly);
    TvdxXMLSerializer w(&outBuf);
    w.WriteRootComponent(&root);
    EXPECT_EQ(QString::fromUtf8(out), QString::fromUtf8(original));
}

TEST_F(Serializer, NestedPropertiesAndAncestorOnlyWrites)
{
    SampleRoot root;
    auto *v = new SampleView(&root);
    v->SetName("V");
    v->nested = true;
    v->blob = "xyz";
    auto *child = new SampleView(v);
    child->SetName("Child");
    TvdxXMLSerializer w;
    w.HandleNestedProperties = true;
    TvdXMLItem item;
    w.WriteRootComponent(&root, true, &item);
    TvdXMLItem *vi = item.Items(0);
    EXPECT_FALSE(vi->Text().contains("PropData")); // its data travels as nested content
    ASSERT_EQ(vi->Count(), 2);
    EXPECT_EQ(vi->Items(0)->Name(), "Nested");
    EXPECT_EQ(vi->Items(1)->Name(), "SampleView");

    SampleRoot back;
    TvdxXMLSerializer r;
    r.HandleNestedProperties = true;
    // The reader finds the nested handler on components it creates.
    auto *pre = new SampleView(&back);
    pre->SetName("V");
    pre->nested = true;
    r.ReadRootComponent(&back, &item);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join('\n').toStdString();
    EXPECT_EQ(pre->blob, "xyz");
    ASSERT_NE(back.FindObject("Child"), nullptr);

    // Without the flag the "Nested" item is an unknown class.
    SampleRoot plain;
    TvdxXMLSerializer r2;
    r2.ReadRootComponent(&plain, &item);
    EXPECT_EQ(r2.Errors(), QStringList({"Cannot find class Nested"}));

    // Saving the ancestor only: the ancestor's values, in full.
    SampleView obj, anc;
    obj.SetCount(1);
    anc.SetCount(2);
    TvdxXMLSerializer s;
    s.SaveAncestorOnly = true;
    EXPECT_TRUE(s.ObjToXML(&obj, QString(), &anc).contains(" Count=\"2\""));
}
