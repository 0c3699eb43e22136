/*
 * Tests the XML classes by building or parsing trees of TvdXMLItem under a TvdXMLDocument and
 * comparing texts, saved bytes and error messages exactly. Many tests go through saveToBytes and
 * loadBytes, which put an in-memory QBuffer in place of a file. The tests of partial loading keep
 * their file or buffer alive, because an unloaded subtree is read from its source later. Expected
 * error positions count from 1 and build on the length of kHeader, so changing that constant
 * shifts them. The last groups drive TvdValuedXMLReader through two small subclasses and compare
 * vdXMLAsReadBack with a real save and load.
 */
#include "core/vdXML.h"
#include "core/vdXMLReadBack.h"
#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <climits>
#include <limits>
#include <gtest/gtest.h>

namespace {

// Saves into a buffer of its own and returns the bytes by value, so the result outlives the
// buffer. The document's settings are left alone: a test that wants line breaks calls
// SetAutoIndent first.
QByteArray saveToBytes(TvdXMLDocument &doc)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc.SaveToStream(b);
    return b.data();
}

// Partial loading is switched off by the false, because the buffer is gone when this returns: an
// item left unloaded would have no stream to be read from later. Tests of partial loading
// therefore hold their own QBuffer and call LoadFromStream themselves.
void loadBytes(TvdXMLDocument &doc, const QByteArray &bytes)
{
    QBuffer b;
    // The data has to be set before the buffer is opened, since QBuffer ignores setData while it
    // is open.
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    doc.LoadFromStream(b, false);
}

// Loads and expects the one error of the reader.
void expectInvalid(const QByteArray &bytes)
{
    // The message compared is the bare one, with no reason or position after it. Input that has
    // its header but goes wrong later gives a longer message and does not fit this helper.
    TvdXMLDocument doc;
    try {
        loadBytes(doc, bytes);
        // ADD_FAILURE records the failure and does not throw, so the catch below cannot take it
        // for the expected error. Cutting the input to 80 bytes keeps the output readable.
        ADD_FAILURE() << "no error for: " << bytes.left(80).constData();
    } catch (const TvdInvalidXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid file format"));
    }
}

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

} // namespace

// ---- Escaping ---------------------------------------------------------------------------------

TEST(XmlEscape, EscapesEachListedCharacterAsDecimalReference)
{
    // The tab and the apostrophe pass unchanged, and so do characters beyond ASCII. An ampersand
    // is escaped even where it already starts an entity: &quot; becomes &#38;quot; so that
    // unescaping gives back the typed text and not a quote.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QString(QChar(0)), QStringLiteral("&#0;")},
        {QStringLiteral("\n"), QStringLiteral("&#10;")},
        {QStringLiteral("\r"), QStringLiteral("&#13;")},
        {QStringLiteral("\""), QStringLiteral("&#34;")},
        {QStringLiteral("&"), QStringLiteral("&#38;")},
        {QStringLiteral("<"), QStringLiteral("&#60;")},
        {QStringLiteral(">"), QStringLiteral("&#62;")},
        {QStringLiteral("it's\ta"), QStringLiteral("it's\ta")},
        {QStringLiteral("Größe €"), QStringLiteral("Größe €")},
        {QStringLiteral("&quot;"), QStringLiteral("&#38;quot;")},
        {QStringLiteral("a<b>&c"), QStringLiteral("a&#60;b&#62;&#38;c")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeXMLAttr(c.in), c.out) << c.in.toStdString();
}

TEST(XmlEscape, LongTextsKeepCodeZero)
{
    // Code zero stands behind 40 other characters here. A conversion that took the text for a
    // zero-terminated string would lose both it and the y after it.
    const QString s = QString(40, u'x') + QChar(0) + QStringLiteral("y");
    EXPECT_EQ(EscapeXMLAttr(s), QString(40, u'x') + QStringLiteral("&#0;y"));
    EXPECT_EQ(UnescapeXMLAttr(EscapeXMLAttr(s)), s);
}

TEST(XmlEscape, UnescapeTable)
{
    // Unescaping goes over the text once and does not look again at what it produced: &#38;#x41;
    // gives the text &#x41; and not A. A reference without digits, without its semicolon, with a
    // wrong digit or beyond 10FFFF stays as it was typed. Codes above FFFF become a surrogate
    // pair, so 128512 and x1F600 both give the same two UTF-16 units, while a lone surrogate such
    // as xD800 is accepted as one unit.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("&#60;&#62;&#34;&#38;"), QStringLiteral("<>\"&")},
        {QStringLiteral("&quot;&amp;&lt;&gt;"), QStringLiteral("\"&<>")},
        {QStringLiteral("&#38;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        // Other XML tools write the apostrophe entity and hexadecimal references.
        {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("It&#x27;s &#X41;&#x1F600;"), QStringLiteral("It's A") + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("&#x00000041;&#0000000065;"), QStringLiteral("AA")},
        {QStringLiteral("&#xD800;"), QString(QChar(char16_t(0xD800)))},
        {QStringLiteral("&#x10FFFF;"), QString::fromUcs4(U"\U0010FFFF")},
        {QStringLiteral("&#x110000;"), QStringLiteral("&#x110000;")},
        {QStringLiteral("&#xFFFFFFFFFF;"), QStringLiteral("&#xFFFFFFFFFF;")},
        {QStringLiteral("&#x;"), QStringLiteral("&#x;")},
        {QStringLiteral("&#xg;"), QStringLiteral("&#xg;")},
        {QStringLiteral("&#x41"), QStringLiteral("&#x41")},
        {QStringLiteral("&#38;#x41;"), QStringLiteral("&#x41;")},
        {QStringLiteral("&#65"), QStringLiteral("&#65")},
        {QStringLiteral("x&#"), QStringLiteral("x&#")},
        {QStringLiteral("&#;"), QStringLiteral("&#;")},
        {QStringLiteral("&#6a;"), QStringLiteral("&#6a;")},
        {QStringLiteral("&#99999999;"), QStringLiteral("&#99999999;")},
        {QStringLiteral("a & b"), QStringLiteral("a & b")},
        {QStringLiteral("&"), QStringLiteral("&")},
        {QStringLiteral("&#128512;"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QStringLiteral("&#65;&#66;"), QStringLiteral("AB")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnescapeXMLAttr(c.in), c.out) << c.in.toStdString();
}

TEST(XmlEscape, EveryUtf16UnitRoundTripsThroughAFile)
{
    QString all;
    // The surrogate codes are included. DBFF and DC00 happen to stand side by side and form a
    // valid pair, the others stand alone, and each must come back as the unit it was. The counter
    // is wider than 16 bits because a char16_t could never reach 0x10000 and the loop would not
    // end.
    for (char32_t c = 0; c < 0x10000; ++c)
        all += QChar(char16_t(c));
    all += QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(UnescapeXMLAttr(EscapeXMLAttr(all)), all);
    TvdXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("r"));
    // The same text is stored as an attribute and as content, since the two are read by different
    // rules and both have to keep line breaks, brackets, quotes and code zero.
    doc.Root()->SetProp(QStringLiteral("all"), all);
    doc.Root()->SetValue(all);
    TvdXMLDocument back;
    loadBytes(back, saveToBytes(doc));
    EXPECT_EQ(back.Root()->GetProp(QStringLiteral("all")), all);
    EXPECT_EQ(back.Root()->Value(), all);
}

TEST(XmlEscape, VariantToXMLStr)
{
    // Default settings are put in place for this scope, so the point in 1.5 does not depend on
    // what other settings are active.
    ScopedFormatSettings fs(FormatSettings{});
    EXPECT_EQ(VariantToXMLStr(Variant(42)), QStringLiteral("42"));
    EXPECT_EQ(VariantToXMLStr(Variant::fromSmallint(-7)), QStringLiteral("-7"));
    EXPECT_EQ(VariantToXMLStr(Variant::fromByte(200)), QStringLiteral("200"));
    EXPECT_EQ(VariantToXMLStr(Variant(1.5)), QStringLiteral("1.5"));
    // True is written as 1 here, whereas SetPropAsBoolean writes -1. Reading takes both for true,
    // but the texts are not interchangeable when bytes are compared.
    EXPECT_EQ(VariantToXMLStr(Variant(true)), QStringLiteral("1"));
    EXPECT_EQ(VariantToXMLStr(Variant(false)), QStringLiteral("0"));
    EXPECT_EQ(VariantToXMLStr(Variant(QStringLiteral("a\"b"))), QStringLiteral("a&#34;b"));
    // Variants without a value give an empty text, and so do the Int64 and LongWord kinds below,
    // even though they hold a 5. Callers that need wide integers in XML have SetPropAsInt64
    // instead.
    EXPECT_EQ(VariantToXMLStr(Variant()), QString());
    EXPECT_EQ(VariantToXMLStr(Variant::null()), QString());
    EXPECT_EQ(VariantToXMLStr(Variant::fromInt64(5)), QString());
    EXPECT_EQ(VariantToXMLStr(Variant::fromLongWord(5)), QString());
}

// ---- Items and attributes ---------------------------------------------------------------------

TEST(XmlItem, AttributeAccessOnRawText)
{
    TvdXMLItem it;
    it.SetProp(QStringLiteral("Left"), QStringLiteral("1"));
    it.SetProp(QStringLiteral("Top"), QStringLiteral("2"));
    it.SetProp(QStringLiteral("Width"), QStringLiteral("3"));
    // The attributes are kept as one raw text in the form they have in the file. SetProp escapes
    // and edits that text, GetProp searches and unescapes it, so the order of the entries is the
    // order of writing.
    EXPECT_EQ(it.Text(), QStringLiteral("Left=\"1\" Top=\"2\" Width=\"3\""));
    // Replacing keeps the position.
    it.SetProp(QStringLiteral("top"), QStringLiteral("a\"b"));
    // The name is found without regard to case, but the entry is rewritten with the caller's
    // spelling: Top becomes top. The quote in the value is stored as &#34; because a bare one
    // would end the value early.
    EXPECT_EQ(it.Text(), QStringLiteral("Left=\"1\" top=\"a&#34;b\" Width=\"3\""));
    EXPECT_EQ(it.GetProp(QStringLiteral("TOP")), QStringLiteral("a\"b"));
    EXPECT_EQ(it.GetProp(QStringLiteral("left")), QStringLiteral("1"));
    // The letters eft are followed by =" inside Left, but a name counts only where it starts an
    // entry, so this one does not exist and its value is empty.
    EXPECT_FALSE(it.PropExists(QStringLiteral("eft")));
    EXPECT_EQ(it.GetProp(QStringLiteral("eft")), QString());
    EXPECT_TRUE(it.PropExists(QStringLiteral("width")));
    it.DeleteProp(QStringLiteral("top"));
    // Deleting takes the blank behind the entry along, so one blank remains between the
    // neighbours. The last entry has none behind it, and the blank before it stays in the text, as
    // the next deletion shows.
    EXPECT_EQ(it.Text(), QStringLiteral("Left=\"1\" Width=\"3\""));
    it.DeleteProp(QStringLiteral("Width"));
    EXPECT_EQ(it.Text(), QStringLiteral("Left=\"1\" "));
    it.SetProp(QStringLiteral("New"), QStringLiteral("x"));
    // The blank left over from the deletion serves as separator. SetProp adds one only when the
    // text does not already end with it.
    EXPECT_EQ(it.Text(), QStringLiteral("Left=\"1\" New=\"x\""));
}

TEST(XmlItem, NameMatchesOnlyAtStartOrAfterBlank)
{
    TvdXMLItem it;
    // A plain search for Left=" would stop inside xLeft and give 9. The x before it rules that
    // place out, so the value comes from the second entry.
    it.SetText(QStringLiteral("xLeft=\"9\" Left=\"1\""));
    EXPECT_EQ(it.GetProp(QStringLiteral("left")), QStringLiteral("1"));
    // The first B does follow a blank, but it stands inside the value of A and is followed by
    // =&#34; and not by =" itself. The lookup has to pass over it and find 2.
    it.SetText(QStringLiteral("A=\" B=&#34;\" B=\"2\""));
    EXPECT_EQ(it.GetProp(QStringLiteral("B")), QStringLiteral("2"));
}

// Integer attributes are written as text like any other: added at the end
// with one blank before them, or in place of an entry of the same name.
TEST(XmlItem, IntegerAttributesAddOrReplaceTheirEntry)
{
    struct Case {
        const char *before, *name;
        qint64 value;
        const char *after;
    };
    // Each row gives the raw text before, the name and number to set, and the raw text after. A
    // trailing blank is not doubled, N is replaced by n in its old place, and xn is a different
    // name, so n is added behind it. The last two rows need 64 bits.
    const Case cases[] = {
        {"", "n", 1, "n=\"1\""},
        {"a=\"x\"", "n", -42, "a=\"x\" n=\"-42\""},
        {"a=\"x\" ", "n", 7, "a=\"x\" n=\"7\""},
        {"n=\"123\" a=\"x\"", "n", 5, "n=\"5\" a=\"x\""},
        {"a=\"x\" N=\"1\"", "n", 20, "a=\"x\" n=\"20\""},
        {"xn=\"1\"", "n", 2, "xn=\"1\" n=\"2\""},
        {"", "t", Q_INT64_C(9000000000), "t=\"9000000000\""},
        {"", "t", std::numeric_limits<qint64>::min(), "t=\"-9223372036854775808\""},
    };
    for (const Case &c : cases) {
        TvdXMLItem it;
        it.SetText(QString::fromLatin1(c.before));
        it.SetPropAsInt64(QString::fromLatin1(c.name), c.value);
        EXPECT_EQ(it.Text(), QString::fromLatin1(c.after)) << c.before << " + " << c.name;
        EXPECT_EQ(it.GetPropAsInt64(QString::fromLatin1(c.name)), c.value) << c.before << " + " << c.name;
        // The 32-bit setter has to produce the same text wherever the number fits. The range check
        // comes first because converting 9000000000 to int would change the number.
        if (c.value >= INT_MIN && c.value <= INT_MAX) {
            TvdXMLItem same;
            same.SetText(QString::fromLatin1(c.before));
            same.SetPropAsInteger(QString::fromLatin1(c.name), int(c.value));
            EXPECT_EQ(same.Text(), it.Text());
        }
    }
}

TEST(XmlItem, TypedAttributesUseInvariantFormat)
{
    // These settings swap the two separators. If the typed setters followed them, 1234.5 would be
    // written as 1234,5 and a file could not be read under other settings.
    FormatSettings comma;
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    ScopedFormatSettings fs(comma);

    TvdXMLItem it;
    it.SetPropAsFloat(QStringLiteral("f"), 1234.5);
    EXPECT_EQ(it.GetProp(QStringLiteral("f")), QStringLiteral("1234.5"));
    EXPECT_DOUBLE_EQ(it.GetPropAsFloat(QStringLiteral("f")), 1234.5);
    it.SetPropAsFloat(QStringLiteral("g"), 0.1 + 0.2);
    // The comparison is exact on purpose. The sum is not the double nearest to 0.3, so a text
    // rounded to 15 digits would read back as a neighbouring number.
    EXPECT_EQ(it.GetPropAsFloat(QStringLiteral("g")), 0.1 + 0.2);
    it.SetPropAsInteger(QStringLiteral("i"), -42);
    EXPECT_EQ(it.GetPropAsInteger(QStringLiteral("i")), -42);
    it.SetPropAsInt64(QStringLiteral("j"), Q_INT64_C(9000000000));
    EXPECT_EQ(it.GetPropAsInt64(QStringLiteral("j")), Q_INT64_C(9000000000));
    it.SetPropAsBoolean(QStringLiteral("b"), true);
    // True is stored as -1 and false as 0. Reading is wider: the block on malformed values below
    // shows that TRUE and 7 also count as true, while x does not.
    EXPECT_EQ(it.GetProp(QStringLiteral("b")), QStringLiteral("-1"));
    EXPECT_TRUE(it.GetPropAsBoolean(QStringLiteral("b")));
    it.SetPropAsBoolean(QStringLiteral("b"), false);
    EXPECT_EQ(it.GetProp(QStringLiteral("b")), QStringLiteral("0"));

    const double when = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 250);
    it.SetPropAsDateTime(QStringLiteral("d"), when);
    // Dates have a fixed form: day, month and year with points, then the time with a colon even
    // before the milliseconds. A date whose time part is zero is written without a time, as with
    // 31.12.1999 below.
    EXPECT_EQ(it.GetProp(QStringLiteral("d")), QStringLiteral("29.02.2024 13:05:07:250"));
    // Encoding and decoding the time goes through fractions of a double, so a tiny difference is
    // allowed. The date without a time is compared exactly further down.
    EXPECT_NEAR(it.GetPropAsDateTime(QStringLiteral("d")), when, 1e-9);
    it.SetPropAsDateTime(QStringLiteral("d"), EncodeDate(1999, 12, 31));
    EXPECT_EQ(it.GetProp(QStringLiteral("d")), QStringLiteral("31.12.1999"));
    EXPECT_EQ(it.GetPropAsDateTime(QStringLiteral("d")), EncodeDate(1999, 12, 31));

    // Missing or malformed values give zero.
    it.SetText(QStringLiteral("f=\"1,5\" i=\"x\" b=\"TRUE\" c=\"7\" d=\"31.13.2000\""));
    // The comma does not count as a decimal separator even though the active settings say so. The
    // text 1,5 is malformed as a whole and gives 0, not 1 or 1.5.
    EXPECT_EQ(it.GetPropAsFloat(QStringLiteral("f")), 0.0);
    EXPECT_EQ(it.GetPropAsInteger(QStringLiteral("i")), 0);
    EXPECT_EQ(it.GetPropAsInteger(QStringLiteral("none")), 0);
    EXPECT_TRUE(it.GetPropAsBoolean(QStringLiteral("b")));
    EXPECT_TRUE(it.GetPropAsBoolean(QStringLiteral("c")));
    EXPECT_FALSE(it.GetPropAsBoolean(QStringLiteral("i")));
    // There is no month 13, so the whole date is dropped and not carried over into the next year.
    EXPECT_EQ(it.GetPropAsDateTime(QStringLiteral("d")), 0.0);
}

TEST(XmlItem, TreeOperations)
{
    TvdXMLItem root;
    TvdXMLItem *a = root.Add(QStringLiteral("a"));
    TvdXMLItem *b = root.Add(QStringLiteral("B"));
    // Find compares names without regard to case and gives an index, or -1 when there is none, and
    // leaves the tree unchanged. FindItem below gives an item and adds it when it is missing:
    // asking for c raises the count from 2 to 3, while asking for A returns the existing a.
    EXPECT_EQ(root.Find(QStringLiteral("b")), 1);
    EXPECT_EQ(root.Find(QStringLiteral("c")), -1);
    TvdXMLItem *c = root.FindItem(QStringLiteral("c"));
    EXPECT_EQ(root.Count(), 3);
    EXPECT_EQ(root.FindItem(QStringLiteral("A")), a);
    // Moving between parents.
    a->AddItem(c);
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(c->Parent(), a);
    EXPECT_EQ(c->Root(), &root);
    auto *d = new TvdXMLItem();
    // The new item is handed to root, so the test does not delete it. Inserting at 0 moves the
    // others up: a to 1 and b to 2.
    root.InsertItem(0, d);
    EXPECT_EQ(root.IndexOf(d), 0);
    EXPECT_EQ(root.IndexOf(b), 2);
    // A child takes itself out of its parent's list when it is deleted. Without that, Clear below
    // would meet a dangling pointer.
    delete b;
    EXPECT_EQ(root.Count(), 2);
    root.Clear();
    EXPECT_EQ(root.Count(), 0);
    // An emptied item still counts as loaded. Otherwise it could be mistaken for one whose
    // children wait to be read from a stream.
    EXPECT_TRUE(root.Loaded());
}

// ---- Writing -------------------------------------------------------------------------------------

namespace {
// The sample has one case for each form of output: an element with nothing in it, one with
// attributes alone, one with children and one with content. The memo value holds a line break and
// brackets, which must be written as references.
void buildSample(TvdXMLDocument &doc)
{
    TvdXMLItem *r = doc.Root();
    r->SetName(QStringLiteral("report"));
    r->SetProp(QStringLiteral("Name"), QStringLiteral("R & \"D\""));
    TvdXMLItem *p = r->Add(QStringLiteral("page"));
    p->Add(QStringLiteral("empty"));
    TvdXMLItem *m = p->Add(QStringLiteral("memo"));
    m->SetProp(QStringLiteral("Text"), QStringLiteral("a\r\nb<c>"));
    TvdXMLItem *v = r->Add(QStringLiteral("val"));
    v->SetValue(QStringLiteral("x < y"));
}
} // namespace

TEST(XmlWriter, OneLineWithoutAutoIndent)
{
    TvdXMLDocument doc;
    buildSample(doc);
    // Elements without children or content close themselves. The line break inside the attribute
    // is written as &#13;&#10; because it is part of the value, while no line breaks stand between
    // the tags.
    EXPECT_EQ(saveToBytes(doc),
              kHeader + "<report Name=\"R &#38; &#34;D&#34;\"><page><empty/>"
                        "<memo Text=\"a&#13;&#10;b&#60;c&#62;\"/></page><val>x &#60; y</val></report>");
}

TEST(XmlWriter, IndentedLinesEndWithCrLf)
{
    TvdXMLDocument doc;
    buildSample(doc);
    doc.SetAutoIndent(true);
    // Line breaks and the two blanks per level go between tags, never into content: val keeps its
    // text and its end tag on one line, since added blanks there would become part of its value.
    EXPECT_EQ(saveToBytes(doc),
              kHeader + "\r\n"
                        "<report Name=\"R &#38; &#34;D&#34;\">\r\n"
                        "  <page>\r\n"
                        "    <empty/>\r\n"
                        "    <memo Text=\"a&#13;&#10;b&#60;c&#62;\"/>\r\n"
                        "  </page>\r\n"
                        "  <val>x &#60; y</val>\r\n"
                        "</report>\r\n");
}

TEST(XmlWriter, RawTextKeepsItsLeadingBlank)
{
    TvdXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("r"));
    // The writer puts one blank between name and attributes unless the text already starts with
    // one. The reader takes that blank as the separator, so after a round trip the text has lost
    // it although the file looks the same.
    doc.Root()->SetText(QStringLiteral(" a=\"1\""));
    EXPECT_EQ(saveToBytes(doc), kHeader + "<r a=\"1\"/>");
    TvdXMLDocument back;
    loadBytes(back, saveToBytes(doc));
    EXPECT_EQ(back.Root()->Text(), QStringLiteral("a=\"1\""));
}

TEST(XmlWriter, FixtureRoundTripsByteExact)
{
    const QByteArray bytes = vdtest::readFile(vdtest::dataPath(QStringLiteral("xml/template.xml")));
    ASSERT_FALSE(bytes.isEmpty());
    TvdXMLDocument doc;
    loadBytes(doc, bytes);
    // The fixture is stored in the indented form, so indenting has to be on before saving or the
    // bytes could not match.
    doc.SetAutoIndent(true);
    EXPECT_EQ(saveToBytes(doc), bytes);

    TvdXMLItem *memo = doc.Root()->GetItems(0)->GetItems(0)->GetItems(0);
    // The lookup uses text in lower case although the next line asks for Text, as names are
    // compared without case. Line breaks inside the value come back as CR and LF.
    EXPECT_EQ(memo->GetProp(QStringLiteral("text")), QStringLiteral("Grüße <b>\"x\"</b>\r\nZeile 2"));
    EXPECT_EQ(doc.Root()->GetItems(0)->GetItems(0)->GetItems(1)->GetProp(QStringLiteral("Text")),
              QStringLiteral("Größe €"));
    EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("ReportOptions.Name")), QStringLiteral("Labels & more"));
    EXPECT_EQ(doc.Root()->FindItem(QStringLiteral("notes"))->Value(), QStringLiteral("Line one & two"));
    EXPECT_FALSE(doc.OldVersion());
}

// ---- Reading ----------------------------------------------------------------------------------

TEST(XmlReader, TextContentRoundTripsExactly)
{
    const QString values[] = {
        QStringLiteral("two words  and  blanks"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("   "),
        QStringLiteral("\t"),
        QStringLiteral("Grüße €漢字"),
        QStringLiteral("&quot; typed by a user"),
        QStringLiteral("line1\r\nline2\n"),
        QStringLiteral("<tag> & \"quotes\" 'apostrophes'"),
    };
    // Both layouts must give the same values. The indented one is the harder case, because the
    // reader has to tell the writer's blanks between tags from values made of blanks, such as the
    // three blanks or the single tab above.
    for (bool indent : {false, true}) {
        TvdXMLDocument doc;
        doc.SetAutoIndent(indent);
        doc.Root()->SetName(QStringLiteral("root"));
        for (const QString &v : values) {
            TvdXMLItem *it = doc.Root()->Add(QStringLiteral("v"));
            it->SetValue(v);
            it->SetProp(QStringLiteral("attr"), v);
        }
        TvdXMLDocument back;
        loadBytes(back, saveToBytes(doc));
        ASSERT_EQ(back.Root()->Count(), int(std::size(values)));
        for (int i = 0; i < back.Root()->Count(); ++i) {
            EXPECT_EQ(back.Root()->GetItems(i)->Value(), values[i]) << indent;
            EXPECT_EQ(back.Root()->GetItems(i)->GetProp(QStringLiteral("attr")), values[i]) << indent;
        }
    }
}

TEST(XmlReader, ValueRules)
{
    TvdXMLDocument doc;
    // Blanks that merely lay out the file are dropped: the line break before </r> does not become
    // the value of r. Once other characters stand in the text, its blanks count too, so the value
    // of b starts with the line break and two blanks before the word.
    loadBytes(doc, kHeader + "<r>\r\n  <a>x</a>\r\n  before<b/>\r\n  <c><d/>tail</c>\r\n</r>");
    TvdXMLItem *r = doc.Root();
    ASSERT_EQ(r->Count(), 3);
    EXPECT_EQ(r->GetItems(0)->Value(), QStringLiteral("x"));
    // Text before a child's start tag is that child's value.
    EXPECT_EQ(r->GetItems(1)->Value(), QStringLiteral("\r\n  before"));
    // Text between the last child and the end tag belongs to the element being closed, so tail
    // goes to c and not to d.
    EXPECT_EQ(r->GetItems(2)->Value(), QStringLiteral("tail"));
    EXPECT_EQ(r->Value(), QString());
}

TEST(XmlReader, TagSplittingAndSelfClosing)
{
    TvdXMLDocument doc;
    // The end tag </R> closes <r>, since names are compared without regard to case here as well.
    loadBytes(doc, kHeader + "<r  a=\"1\"><x a=\"2\" /><y/><z\tq=\"1\"/></R>");
    TvdXMLItem *r = doc.Root();
    EXPECT_EQ(r->Name(), QStringLiteral("r"));
    // Two blanks follow the name in the file. The first separates and is dropped, the second stays
    // in the raw text.
    EXPECT_EQ(r->Text(), QStringLiteral(" a=\"1\""));
    ASSERT_EQ(r->Count(), 3);
    // The blank before the closing slash stays too, but the slash itself does not. Code that
    // compares raw texts has to expect such blanks; GetProp does not mind them.
    EXPECT_EQ(r->GetItems(0)->Text(), QStringLiteral("a=\"2\" "));
    EXPECT_EQ(r->GetItems(0)->Count(), 0);
    EXPECT_EQ(r->GetItems(1)->Name(), QStringLiteral("y"));
    // Only a blank separates the name.
    EXPECT_EQ(r->GetItems(2)->Name(), QStringLiteral("z\tq=\"1\""));
}

TEST(XmlReader, CommentsAnywhere)
{
    TvdXMLDocument doc;
    // A comment may hold > and whole tags, so it cannot end at the first >. Neither the --->, the
    // empty <!---->, nor the <b/> inside a comment may swallow <a/> or add an item, which leaves
    // one child.
    loadBytes(doc, kHeader + "<!-- a > b --><r><!-- x --->still--><a/><!----><!--<b/>--></r><!-- end -->");
    ASSERT_EQ(doc.Root()->Count(), 1);
    EXPECT_EQ(doc.Root()->GetItems(0)->Name(), QStringLiteral("a"));
}

TEST(XmlReader, OldStyleHeaderReadsAttributesThroughAnsiCodePage)
{
    TvdXMLDocument doc;
    doc.LoadFromFile(vdtest::dataPath(QStringLiteral("xml/oldstyle.xml")));
    // The file counts as old when its header names neither encoding nor standalone. Raw bytes are
    // then taken as ANSI characters and not as UTF-8.
    EXPECT_TRUE(doc.OldVersion());
    EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("Caption")), QStringLiteral("Café €"));
    EXPECT_EQ(doc.Root()->GetItems(0)->GetProp(QStringLiteral("Name")), QStringLiteral("Ä"));

    TvdXMLDocument other;
    // Leaving out the encoding is not enough to make a file old while standalone is there. The
    // bytes C3 A9 are read as UTF-8 and give one character, where the ANSI reading would give two.
    loadBytes(other, "<?xml version=\"1.0\" standalone=\"no\"?><r a=\"\xC3\xA9\"/>");
    EXPECT_FALSE(other.OldVersion());
    EXPECT_EQ(other.Root()->GetProp(QStringLiteral("a")), QStringLiteral("é"));
}

// Raw bytes of an old-style file are ANSI (Windows-1252) characters; a
// character reference names its character by its code in either kind of
// file, so byte 0x80 is the euro sign and &#128; the character 128.
TEST(XmlReader, CharacterReferencesNameTheirCharacterInEitherStyle)
{
    // The parts in order are é from &#233;, character 128 from &#128;, then é and € from the raw
    // bytes, then € from the last reference. That one is written in decimal in the attribute and
    // in hexadecimal in the content.
    const QString expected = QString::fromUtf8("é") + QChar(0x80) + QString::fromUtf8("é€€");
    const struct {
        const char *header;
        QByteArray raw; // é and € as the file's own bytes
    } styles[] = {
        {"<?xml version=\"1.0\"?>", "\xE9\x80"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>", "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto &st : styles) {
        TvdXMLDocument doc;
        const QByteArray refs = "&#233;&#128;";
        // References must be resolved after the raw bytes have been decoded. Turning &#128; into a
        // byte first would let the ANSI table make it a second euro sign in the old style.
        loadBytes(doc, QByteArray(st.header) + "<r a=\"" + refs + st.raw + "&#8364;\"><i/>" + refs + st.raw +
                           "&#x20AC;</r>");
        EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("a")), expected) << st.header;
        EXPECT_EQ(doc.Root()->Value(), expected) << st.header;
    }
}

// An attribute whose value stands outside double quotes was read as
// something else (the value taken from the next double quote anywhere in
// the tag, or dropped with every attribute after it): the reader refuses the
// file and says where.
TEST(XmlReader, AttributesOutsideTheirQuotesAreRefusedWhereTheyStand)
{
    // The first placeholder takes the reason, the second the place. For a value without its quotes
    // the place is where the value starts, for a wrong name it is the name: in <r><a v='abc'/>
    // behind the header, v stands in column 61 and the apostrophe in 63.
    const QString bad = QStringLiteral("Invalid file format: %1 (%2)");
    const struct {
        QByteArray bytes;
        QString error; // none: read
    } cases[] = {
        {kHeader + "\n<r>\n  <a x=\"1\" v=abc/>\n</r>",
         bad.arg("the value of attribute v of <a> is not in double quotes", "line 3, column 14")},
        {kHeader + "\n<r>\n<a v=abc y=\"2\"/></r>",
         bad.arg("the value of attribute v of <a> is not in double quotes", "line 3, column 6")},
        {kHeader + "<r><a v='abc'/></r>",
         bad.arg("the value of attribute v of <a> is not in double quotes", "line 1, column 63")},
        {kHeader + "<r><a hidden v=\"1\"/></r>", bad.arg("attribute hidden of <a> has no value", "line 1, column 61")},
        {kHeader + "<r><a v/></r>", bad.arg("attribute v of <a> has no value", "line 1, column 61")},
        {kHeader + "<r><a x=\"1\"y=\"2\"/></r>",
         bad.arg("attribute y of <a> follows the one before without a blank", "line 1, column 66")},
        {kHeader + "<r><a =\"1\"/></r>", bad.arg("an attribute of <a> has no name", "line 1, column 61")},
        {kHeader + "<r><a v=\"1/></r>", bad.arg("the value of attribute v of <a> has no closing quote", "line 1, column 63")},
        // Columns count characters, not bytes.
        {kHeader + "\r\n<r t=\"\xC3\xA9\xE2\x82\xAC\" v=1/>",
         bad.arg("the value of attribute v of <r> is not in double quotes", "line 2, column 13")},
        {"<?xml version=\"1.0\"?><r t=\"\xE9\x80\" v=1/>",
         bad.arg("the value of attribute v of <r> is not in double quotes", "line 1, column 34")},
        // What the writer and other tools write reads as before.
        {kHeader + "<r  a = \"1\"\tb=\"x='y' z\"\r\n c=\"\" /><!-- d=e --></r>", QString()},
    };
    // A row with an error fails if loading gets through, and a row without one fails in the catch,
    // because no message equals the empty text. One loop can therefore check both kinds.
    for (const auto &c : cases) {
        TvdXMLDocument doc;
        try {
            loadBytes(doc, c.bytes);
            EXPECT_TRUE(c.error.isEmpty()) << "no error for: " << c.bytes.constData();
        } catch (const TvdInvalidXMLException &e) {
            EXPECT_EQ(e.message(), c.error) << c.bytes.constData();
        }
    }
    // A stream without positions says the byte.
    class Sequential : public QBuffer {
    public:
        bool isSequential() const override { return true; }
    };
    Sequential b;
    b.setData(kHeader + "<r><a v=abc/></r>");
    b.open(QIODevice::ReadOnly);
    TvdXMLDocument doc;
    try {
        doc.LoadFromStream(b, false);
        ADD_FAILURE() << "no error";
    } catch (const TvdInvalidXMLException &e) {
        EXPECT_EQ(e.message(), bad.arg("the value of attribute v of <a> is not in double quotes", "byte 63"));
    }
}

TEST(XmlReader, BytesBeforeHeaderAreIgnored)
{
    TvdXMLDocument doc;
    // The three bytes are a UTF-8 byte-order mark, which some editors put at the start of a file.
    loadBytes(doc, "\xEF\xBB\xBF" + kHeader + "<r/>");
    EXPECT_EQ(doc.Root()->Name(), QStringLiteral("r"));
}

TEST(XmlReader, InvalidInputGivesOneError)
{
    const QByteArray cases[] = {
        "<r/>",
        "garbage",
    };
    // Neither text has an XML header, so the reader cannot name a place in a document and gives
    // the bare message.
    for (const QByteArray &c : cases)
        expectInvalid(c);
}

// A "<" inside a tag, an end tag that closes another element and a CDATA
// section are refused where they stand; a document type before the root
// says nothing the reader needs, and one with declarations (entities) is
// refused as that, not as a "<" in a tag.
TEST(XmlReader, MisplacedMarkupIsRefusedWhereItStands)
{
    const QString bad = QStringLiteral("Invalid file format: %1 (%2)");
    const QString lessThan = QStringLiteral("a \"<\" inside a tag (a value carries it as &lt;)");
    const QString docType = QStringLiteral("a document type with declarations (entities and the like), which these "
                                           "files do not hold");
    const QString cdata
        = QStringLiteral("a CDATA section, which these files do not hold (texts are attribute values)");
    const struct {
        QByteArray bytes;
        QString error; // none: read, its root <r> holding one <a>
    } cases[] = {
        {kHeader + "<r><a<b/></r>", bad.arg(lessThan, "line 1, column 60")},
        {kHeader + "\n<r>\n  <a v=\"x<y\"/>\n</r>", bad.arg(lessThan, "line 3, column 10")},
        {kHeader + "<r></s>", bad.arg("</s> does not close <r>", "line 1, column 58")},
        {kHeader + "\r\n<r>\r\n<a>\r\n</b></a></r>", bad.arg("</b> does not close <a>", "line 4, column 1")},
        {kHeader + "</r>", bad.arg("</r> closes no element", "line 1, column 55")},
        {kHeader + "\n<r><![CDATA[x]]><a/></r>", bad.arg(cdata, "line 2, column 4")},
        {kHeader + "\n<r><a/><![CDATA[if (a < b) x = 1;]]></r>", bad.arg(cdata, "line 2, column 8")},
        {kHeader + "\n<!DOCTYPE r>\n<r><a/></r>", QString()},
        {kHeader + "<?app settings?><!DOCTYPE r><r><a/></r>", QString()},
        {kHeader + "\n<!DOCTYPE r [\n  <!ENTITY e \"x\">\n]>\n<r><a/></r>", bad.arg(docType, "line 3, column 3")},
        {kHeader + "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ELEMENT r ANY>]><r><a/></r>", bad.arg(docType, "line 1, column 83")},
        {kHeader + "<!DOCTYPE r [ ]><r><a/></r>", QString()},
    };
    // Rows without an error must also leave the expected tree, so that a document type or
    // processing instruction is skipped without taking the root or its child with it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        TvdXMLDocument doc;
        try {
            loadBytes(doc, c.bytes);
            EXPECT_TRUE(c.error.isEmpty()) << "no error";
            EXPECT_EQ(doc.Root()->Name(), QStringLiteral("r"));
            EXPECT_EQ(doc.Root()->Count(), 1);
        } catch (const TvdInvalidXMLException &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

// A document saved as UTF-16, with or without a byte-order mark, reads as
// its UTF-8 twin; an odd number of bytes is refused as no UTF-16.
TEST(XmlReader, Utf16DocumentsReadAsTheirDeclarationSays)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r v=\"caf\u00e9 \u20ac \U0001F600\">"
                                        "<a>Gr\u00fc\u00dfe</a></r>");
    // Builds the bytes unit by unit from the UTF-16 codes, so the machine's own byte order plays
    // no part. The letter r, 0072, becomes 72 00 in little endian and 00 72 in big endian. The
    // character beyond FFFF goes out as its two surrogates, each swapped on its own.
    auto utf16 = [&](bool bigEndian, bool bom) {
        QByteArray bytes;
        for (const QChar c : (bom ? QStringLiteral("\ufeff") : QString()) + text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    for (const bool bigEndian : {false, true})
        for (const bool bom : {false, true}) {
            // Without a mark the byte order has to be told from the first bytes, so each order is
            // tried both ways.
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (bom ? " endian with a mark" : " endian"));
            TvdXMLDocument doc;
            loadBytes(doc, utf16(bigEndian, bom));
            EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("v")), QStringLiteral("caf\u00e9 \u20ac \U0001F600"));
            ASSERT_EQ(doc.Root()->Count(), 1);
            EXPECT_EQ(doc.Root()->GetItems(0)->Value(), QStringLiteral("Gr\u00fc\u00dfe"));
        }
    TvdXMLDocument doc;
    try {
        // One extra byte leaves half a unit at the end. The document before it is complete, but
        // the file is refused as a whole rather than read up to that byte.
        loadBytes(doc, utf16(false, true) + QByteArray(1, '>'));
        ADD_FAILURE() << "no error";
    } catch (const TvdInvalidXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid file format: the file says it is UTF-16, but its text does not "
                                              "decode as UTF-16"));
    }
}

// A file cut anywhere is an error that says where it ends: nothing at all,
// right after the declaration (it once loaded as an empty document), inside
// a tag or a comment, or before the root's end.
TEST(XmlReader, CutFilesSayWhereTheyEnd)
{
    const QString cut = QStringLiteral("Invalid file format: the file is cut short (%1)");
    const struct {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"", QStringLiteral("Invalid file format: the file is empty")},
        {kHeader, cut.arg("it ends after its XML declaration")},
        {kHeader + "\r\n  \r\n", cut.arg("it ends after its XML declaration")},
        {kHeader + "<!-- a note -->", cut.arg("it ends after its XML declaration")},
        {"<?xml vers", cut.arg("it ends inside its XML declaration")},
        {kHeader + "<roo", cut.arg("it ends inside its first tag")},
        {kHeader + "<r><a x=\"1", cut.arg("it ends before </r>")},
        {kHeader + "<r><!-- never closed", cut.arg("it ends before </r>")},
        {kHeader + "<r><a/></r", cut.arg("it ends before </r>")},
        {kHeader + "<r><a/>", cut.arg("it ends before </r>")},
    };
    // The message depends on how far reading got. Until the first tag is complete the root has no
    // known name, so <roo is reported as its first tag; after that the message names the end tag
    // that is still due, even when the cut falls inside a child, a comment or </r itself.
    for (const auto &c : cases) {
        TvdXMLDocument doc;
        try {
            loadBytes(doc, c.bytes);
            ADD_FAILURE() << "no error for: " << c.bytes.constData();
        } catch (const TvdInvalidXMLException &e) {
            EXPECT_EQ(e.message(), c.message) << c.bytes.constData();
        }
    }
    // A reader asked for one element after another answers false at the end.
    QBuffer b;
    b.setData("<a/>  ");
    b.open(QIODevice::ReadOnly);
    // This reader is used without ReadHeader, so the buffer may start with an element. The blanks
    // behind it are no second element: the next call returns false and leaves the item as the
    // first call filled it.
    TvdXMLReader r(b);
    TvdXMLItem item;
    EXPECT_TRUE(r.ReadRootItem(&item));
    EXPECT_FALSE(r.ReadRootItem(&item));
    EXPECT_EQ(item.Name(), QStringLiteral("a"));
}

// A file that ends before its root closes was cut short, wherever the cut
// falls: an error that says so, never a document that passes for whole.
// What was read stays in the tree.
TEST(XmlReader, FileEndingBeforeItsRootClosesIsAnError)
{
    TvdXMLDocument doc;
    try {
        doc.LoadFromFile(vdtest::dataPath(QStringLiteral("xml/truncated_after_children.xml")));
        ADD_FAILURE();
    } catch (const TvdInvalidXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid file format: the file is cut short (it ends before </root>)"));
    }
    // The exception does not empty the document. Callers that catch it and want nothing of a cut
    // file have to call Clear themselves.
    ASSERT_EQ(doc.Root()->Count(), 2);
    EXPECT_EQ(doc.Root()->GetItems(1)->GetItems(0)->Name(), QStringLiteral("g"));

    TvdXMLDocument bad;
    try {
        bad.LoadFromFile(vdtest::dataPath(QStringLiteral("xml/truncated_in_tag.xml")));
        ADD_FAILURE();
    } catch (const TvdInvalidXMLException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid file format: the file is cut short (it ends before </root>)"));
        // What was read stays in the tree.
        EXPECT_EQ(bad.Root()->Count(), 2);
    }
}

TEST(XmlReader, LeavesStreamBehindLastTag)
{
    QBuffer b;
    b.setData(kHeader + "<r><a/></r>TRAILER");
    b.open(QIODevice::ReadOnly);
    TvdXMLItem item;
    {
        TvdXMLReader r(b);
        r.ReadHeader();
        r.ReadRootItem(&item);
    }
    EXPECT_EQ(b.readAll(), QByteArray("TRAILER"));
}

TEST(XmlReader, ConsecutiveElementsByConsecutiveReaders)
{
    QBuffer b;
    b.setData("<a x=\"1\"><b/></a><c y=\"2\"/>");
    b.open(QIODevice::ReadOnly);
    QStringList names;
    for (;;) {
        // A new item and a new reader serve each round, so nothing is carried over but the
        // position of the stream. At the end nothing fills the item, and its empty name ends the
        // loop.
        TvdXMLItem item;
        TvdXMLReader r(b);
        r.ReadRootItem(&item);
        if (item.Name().isEmpty())
            break;
        names << item.Name() + u':' + item.Text() + u':' + QString::number(item.Count());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("a:x=\"1\":1"), QStringLiteral("c:y=\"2\":0")}));
}

TEST(XmlReader, OldStyleValuesThroughAnsiCodePage)
{
    TvdXMLDocument doc;
    // One value holds a raw ANSI byte, E9, and a reference beyond the ANSI range, 8364. The first
    // goes through the code page and the second does not.
    loadBytes(doc, "<?xml version=\"1.0\"?><r><v>Caf\xE9 &#8364;</v></r>");
    EXPECT_EQ(doc.Root()->GetItems(0)->Value(), QStringLiteral("Café €"));
}

TEST(XmlReader, TagsAcrossBufferBoundaries)
{
    // Long attribute texts cross the reader's buffer in every position.
    TvdXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("r"));
    for (int i = 0; i < 400; ++i) {
        TvdXMLItem *it = doc.Root()->Add(QStringLiteral("item"));
        // The texts grow by 7 characters per item, from 2 to 2795, so tag ends fall at ever
        // different distances from the reader's block limits. The ü takes two bytes in UTF-8 and
        // can itself be split between blocks.
        it->SetProp(QStringLiteral("v"), QString(i * 7 + 1, QChar(u'a' + i % 26)) + QStringLiteral("ü"));
    }
    QByteArray bytes = saveToBytes(doc);
    // Searching from byte 65530 finds the next tag end, and the comment goes right behind it,
    // between two items. Escaped values hold no bare >, so the place found cannot lie inside an
    // attribute.
    bytes.insert(bytes.indexOf('>', 65530) + 1, "<!-- comment across -->");
    TvdXMLDocument back;
    loadBytes(back, bytes);
    ASSERT_EQ(back.Root()->Count(), 400);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(back.Root()->GetItems(i)->GetProp(QStringLiteral("v")), doc.Root()->GetItems(i)->GetProp(QStringLiteral("v")));
}

// A tag longer than the reader's buffer (a huge text in one attribute) is
// read in runs: whole, refused where a '<' stands in it, named where the
// file ends inside it, and a comment still known by its first bytes.
TEST(XmlReader, TagsLongerThanTheBuffer)
{
    const QByteArray text(200000, 'a');
    const QString cut = QStringLiteral("Invalid file format: the file is cut short (%1)");
    // The columns follow from the lengths: 54 for the header, 9 for <r><a v=" and 200000 for the
    // text put the < at 200064. A position counted within the current block alone would come out
    // too small.
    const struct {
        QByteArray bytes;
        QString error; // none: reads back
    } cases[] = {
        {kHeader + "<r><a v=\"" + text + "\"/></r>", QString()},
        {kHeader + "<r><!--" + text + "--><a v=\"" + text + "\"/></r>", QString()},
        {kHeader + "<r><a v=\"" + text + "<b/></r>",
         QStringLiteral("Invalid file format: a \"<\" inside a tag (a value carries it as &lt;) (line 1, column 200064)")},
        {kHeader + "<!DOCTYPE r [" + QByteArray(200000, ' ') + "<!ENTITY e \"x\">]><r><a v=\"" + text + "\"/></r>",
         QStringLiteral("Invalid file format: a document type with declarations (entities and the like), which these "
                        "files do not hold (line 1, column 200068)")},
        {kHeader + "<r><a v=\"" + text, cut.arg("it ends before </r>")},
        {kHeader + "<r" + text, cut.arg("it ends inside its first tag")},
    };
    for (const auto &c : cases) {
        TvdXMLDocument doc;
        try {
            loadBytes(doc, c.bytes);
            EXPECT_TRUE(c.error.isEmpty()) << "no error for case of " << c.bytes.size() << " bytes";
            ASSERT_EQ(doc.Root()->Count(), 1);
            EXPECT_EQ(doc.Root()->GetItems(0)->GetProp(QStringLiteral("v")), QString::fromLatin1(text));
        } catch (const TvdInvalidXMLException &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

TEST(XmlReader, DeepNestingNeitherCrashesNorRecurses)
{
    // One call per level would use up the stack at this depth. That goes for loading and saving,
    // and also for destroying the tree when each document goes out of scope.
    const int depth = 300000;
    QByteArray bytes = kHeader;
    for (int i = 0; i < depth; ++i)
        bytes += "<a>";
    {
        // Truncated: an error, and every open item ends at the end of the file.
        TvdXMLDocument doc;
        EXPECT_THROW(loadBytes(doc, bytes), TvdInvalidXMLException);
        int n = 0;
        // The loop goes down from the root and counts steps, not items, so 300000 nested items
        // give one less.
        for (TvdXMLItem *it = doc.Root(); it->Count() > 0; it = it->GetItems(0))
            ++n;
        EXPECT_EQ(n, depth - 1);
        const QByteArray out = saveToBytes(doc);
        // Each level writes <a></a>, 7 characters, except the innermost, which closes itself as
        // <a/> with 4. That makes 7 * depth - 3. The complete file below must give the same size,
        // there written as 7 * (depth - 1) + 4.
        EXPECT_EQ(out.size(), kHeader.size() + qsizetype(depth) * 7 - 3);
    }
    for (int i = 0; i < depth; ++i)
        bytes += "</a>";
    TvdXMLDocument doc;
    loadBytes(doc, bytes);
    EXPECT_EQ(saveToBytes(doc).size(), kHeader.size() + qsizetype(depth - 1) * 7 + 4);
}

TEST(XmlReader, BinaryNoiseNeverCrashes)
{
    // The fixed start value makes each run produce the same noise, so a failing round can be
    // repeated. The multiplication wraps around, which is well defined for an unsigned type.
    quint32 seed = 12345;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = kHeader;
        const int n = 50 + round * 3;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            static const char alphabet[] = "<>/=\" ab!-\r\n\x00\xff&#;";
            // The index comes from the top byte of the seed. One is taken off sizeof for the zero
            // that ends the literal; the zero byte inside the alphabet is meant and stays in.
            bytes += alphabet[(seed >> 24) % (sizeof alphabet - 1)];
        }
        TvdXMLDocument doc;
        try {
            loadBytes(doc, bytes);
            // Noise that happens to load must also be fit to be written. Any exception other than
            // the reader's own passes the catch and fails the test.
            saveToBytes(doc);
        } catch (const TvdInvalidXMLException &) {
        }
    }
}

// ---- Partial loading ----------------------------------------------------------------------------

TEST(XmlPartial, MarkedSubtreesStayOnDisk)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("partial.xml"));
    // The test works on a copy because the document goes back to its file when an item is loaded,
    // so the file has to stay in place until the last LoadItem.
    QFile::copy(vdtest::dataPath(QStringLiteral("xml/partial.xml")), file);
    TvdXMLDocument doc;
    doc.LoadFromFile(file);
    TvdXMLItem *pages = doc.Root()->GetItems(0);
    ASSERT_EQ(pages->Count(), 3);

    TvdXMLItem *p0 = pages->GetItems(0);
    // Unloadable says that the item may be put out to disk, Loaded whether its children are in
    // memory now. An item waiting on disk shows no children but already has its name and
    // attributes, with the marker taken out of the text.
    EXPECT_TRUE(p0->Unloadable());
    EXPECT_FALSE(p0->Loaded());
    EXPECT_EQ(p0->Count(), 0);
    EXPECT_EQ(p0->Text(), QStringLiteral("a=\"1\""));

    // The marker counts only after a blank: this one is an ordinary attribute.
    TvdXMLItem *p1 = pages->GetItems(1);
    EXPECT_FALSE(p1->Unloadable());
    EXPECT_EQ(p1->Count(), 1);
    EXPECT_EQ(p1->GetProp(QStringLiteral("ld")), QStringLiteral("0"));

    TvdXMLItem *p2 = pages->GetItems(2);
    EXPECT_FALSE(p2->Loaded());
    // When the marker is cut out, the blank that was left next to it stays, so the raw text can
    // end in one.
    EXPECT_EQ(p2->Text(), QStringLiteral("z=\"2\" "));

    doc.LoadItem(p0);
    EXPECT_TRUE(p0->Loaded());
    ASSERT_EQ(p0->Count(), 2);
    EXPECT_EQ(p0->GetItems(1)->GetItems(0)->Name(), QStringLiteral("d"));
    // Loading fills in the children and leaves the attributes alone. Had the tag been read again
    // as it stands, the marker would be back in the text.
    EXPECT_EQ(p0->Text(), QStringLiteral("a=\"1\""));

    // Nested marked items load with their parent and stay unloadable.
    doc.LoadItem(p2);
    ASSERT_EQ(p2->Count(), 1);
    EXPECT_TRUE(p2->GetItems(0)->Unloadable());
    EXPECT_TRUE(p2->GetItems(0)->Loaded());
    EXPECT_EQ(p2->GetItems(0)->Count(), 1);
}

// Subtrees after a tag longer than the reader's buffer are found again where
// they stand in the file, and so is the long one.
TEST(XmlPartial, MarkedSubtreesAfterALongTag)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("long.xml"));
    const QByteArray text(300000, 'a');
    vdtest::writeFile(file, kHeader + "<r><pages><p v=\"" + text + "\" ld=\"0\"><o n=\"1\"/></p><p k=\"2\" ld=\"0\"><o n=\"2\"/>"
                                      "</p><q v=\"" + text + "\"/><p k=\"3\" ld=\"0\"><o n=\"3\"/></p></pages></r>");
    TvdXMLDocument doc;
    doc.LoadFromFile(file);
    ASSERT_EQ(doc.Root()->Count(), 1);
    TvdXMLItem *pages = doc.Root()->GetItems(0);
    ASSERT_EQ(pages->Count(), 4);
    EXPECT_EQ(pages->GetItems(2)->GetProp(QStringLiteral("v")), QString::fromLatin1(text));
    // Loading out of order shows that each item keeps its own place in the file. Index 2 is the
    // long <q>, which has no marker, so the item at index 3 holds number 3 while 0 and 1 hold 1
    // and 2.
    for (int i : {3, 1, 0}) {
        TvdXMLItem *p = pages->GetItems(i);
        EXPECT_FALSE(p->Loaded()) << i;
        doc.LoadItem(p);
        ASSERT_EQ(p->Count(), 1) << i;
        EXPECT_EQ(p->GetItems(0)->GetProp(QStringLiteral("n")), QString::number(i == 3 ? 3 : i + 1)) << i;
    }
    EXPECT_EQ(pages->GetItems(0)->GetProp(QStringLiteral("v")), QString::fromLatin1(text));
}

TEST(XmlPartial, SavingWritesUnloadedSubtreesWhole)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("partial.xml"));
    const QByteArray original = vdtest::readFile(vdtest::dataPath(QStringLiteral("xml/partial.xml")));
    vdtest::writeFile(file, original);
    TvdXMLDocument doc;
    doc.LoadFromFile(file);
    // The subtrees still on disk are read for writing and let go again. The bytes match the
    // source, markers included, while the items stay unloaded and childless.
    EXPECT_EQ(saveToBytes(doc), original);
    EXPECT_FALSE(doc.Root()->GetItems(0)->GetItems(0)->Loaded());
    EXPECT_EQ(doc.Root()->GetItems(0)->GetItems(0)->Count(), 0);

    // Save over the source file itself, then the pages are unloaded again and
    // point into the new file.
    doc.Root()->SetProp(QStringLiteral("saved"), QStringLiteral("1"));
    // The target is also the source of the unloaded pages, so it must not be overwritten before
    // they have been copied. Afterwards the old positions no longer hold: the added attribute
    // moves what follows it by 10 bytes, so the items need new ones for LoadItem to work.
    doc.SaveToFile(file);
    QByteArray expected = original;
    expected.replace("<preparedreport>", "<preparedreport saved=\"1\">");
    EXPECT_EQ(vdtest::readFile(file), expected);
    TvdXMLItem *p0 = doc.Root()->GetItems(0)->GetItems(0);
    EXPECT_FALSE(p0->Loaded());
    doc.LoadItem(p0);
    EXPECT_EQ(p0->Count(), 2);
    // No helper file may remain next to the saved one.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("partial.xml")});
}

TEST(XmlPartial, UnloadAndLoadThroughSwapFile)
{
    vdtest::TempDir tmp;
    TvdXMLDocument doc;
    // The directory has to be set before the first UnloadItem, which creates the swap file there.
    // This document was built in memory and has no source file to read its pages from.
    doc.SetTempDir(tmp.path());
    doc.Root()->SetName(QStringLiteral("pages"));
    for (int i = 0; i < 3; ++i) {
        TvdXMLItem *p = doc.Root()->Add(QStringLiteral("page"));
        p->SetUnloadable(true);
        p->SetPropAsInteger(QStringLiteral("n"), i);
        p->Add(QStringLiteral("obj"))->SetProp(QStringLiteral("t"), QStringLiteral("Text ü \"%1\"").arg(i));
    }
    const QByteArray before = saveToBytes(doc);
    for (int i = 0; i < 3; ++i)
        doc.UnloadItem(doc.Root()->GetItems(i));
    EXPECT_EQ(doc.Root()->GetItems(1)->Count(), 0);
    EXPECT_FALSE(doc.Root()->GetItems(1)->Loaded());
    // The three pages share one swap file, so there is one match for the pattern and not three.
    EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("vd*")}, QDir::Files).size(), 1);
    // Saving reads unloaded pages back without loading them for good.
    EXPECT_EQ(saveToBytes(doc), before);
    EXPECT_FALSE(doc.Root()->GetItems(1)->Loaded());
    doc.LoadItem(doc.Root()->GetItems(1));
    ASSERT_EQ(doc.Root()->GetItems(1)->Count(), 1);
    EXPECT_EQ(doc.Root()->GetItems(1)->GetItems(0)->GetProp(QStringLiteral("t")), QStringLiteral("Text ü \"1\""));
    // Unloading again appends; loading finds the newest copy.
    doc.Root()->GetItems(1)->GetItems(0)->SetProp(QStringLiteral("t"), QStringLiteral("changed"));
    // The page's content has changed since it was last put out, so its earlier copy is stale and
    // the item must point to the new one. Reading from the old place would give the text with the
    // 1 again.
    doc.UnloadItem(doc.Root()->GetItems(1));
    doc.LoadItem(doc.Root()->GetItems(1));
    EXPECT_EQ(doc.Root()->GetItems(1)->GetItems(0)->GetProp(QStringLiteral("t")), QStringLiteral("changed"));
    // Clear also removes the swap file. After it no unloaded item is left that could need it.
    doc.Clear();
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("vd*")}, QDir::Files).isEmpty());
}

TEST(XmlPartial, UnloadableItemWithoutAttributesStaysUnloadable)
{
    TvdXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("r"));
    TvdXMLItem *p = doc.Root()->Add(QStringLiteral("page"));
    p->SetUnloadable(true);
    p->Add(QStringLiteral("x"));
    const QByteArray bytes = saveToBytes(doc);
    // Two blanks are needed when there are no attributes: the reader cuts the name at the first,
    // and the marker counts only with a blank of its own before it. With a single blank the item
    // would come back as an ordinary one.
    EXPECT_EQ(bytes, kHeader + "<r><page  ld=\"0\"><x/></page></r>");
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    TvdXMLDocument back;
    // Partial loading is on here, so b has to stay open until LoadItem has read the page's
    // children from it.
    back.LoadFromStream(b, true);
    EXPECT_FALSE(back.Root()->GetItems(0)->Loaded());
    EXPECT_EQ(back.Root()->GetItems(0)->Text(), QString());
    back.LoadItem(back.Root()->GetItems(0));
    EXPECT_EQ(back.Root()->GetItems(0)->Count(), 1);
}

TEST(XmlPartial, WithoutPartialLoadingMarkersAreOnlyRemoved)
{
    QBuffer b;
    b.setData(vdtest::readFile(vdtest::dataPath(QStringLiteral("xml/partial.xml"))));
    b.open(QIODevice::ReadOnly);
    TvdXMLDocument doc;
    // The same file as in the tests above, now read in one go. The marker is still taken out of
    // the text, but the item is not unloadable, so saving this document would write it without
    // one.
    doc.LoadFromStream(b, false);
    TvdXMLItem *p0 = doc.Root()->GetItems(0)->GetItems(0);
    EXPECT_TRUE(p0->Loaded());
    EXPECT_FALSE(p0->Unloadable());
    EXPECT_EQ(p0->Count(), 2);
    EXPECT_EQ(p0->Text(), QStringLiteral("a=\"1\""));
}

// ---- Saving to files -------------------------------------------------------------------------

TEST(XmlFile, SaveReplacesOldFileOnlyWhenComplete)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file(QStringLiteral("doc.xml"));
    vdtest::writeFile(file, "old contents");

    // The subtree to read back is gone from the source stream: the save fails.
    QBuffer src;
    src.setData(kHeader + "<r><p a=\"1\" ld=\"0\"><x/></p></r>");
    src.open(QIODevice::ReadOnly);
    TvdXMLDocument doc;
    doc.LoadFromStream(src, true);
    // The buffer has to be closed before its data can be replaced. The document still holds the
    // place of <p> in it, and after the swap there are just < characters there, so reading the
    // subtree back for the save fails.
    src.close();
    src.setData(QByteArray("<p a=\"1\"><x>"));
    src.setData(QByteArray(200, '<'));
    src.open(QIODevice::ReadOnly);
    EXPECT_THROW(doc.SaveToFile(file), TvdInvalidXMLException);
    // The old contents survive because the new ones are written elsewhere and take the file's
    // place once they are complete. The directory listing shows that the unfinished file is
    // removed after the failure.
    EXPECT_EQ(vdtest::readFile(file), QByteArray("old contents"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.xml")});

    TvdXMLDocument ok;
    ok.Root()->SetName(QStringLiteral("r"));
    ok.SaveToFile(file);
    EXPECT_EQ(vdtest::readFile(file), kHeader + "<r/>");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.xml")});
}

TEST(XmlFile, MissingFileRaisesOpenError)
{
    TvdXMLDocument doc;
    // A file that cannot be opened raises a type of its own, so callers can tell it from a file
    // that opens but is no valid XML.
    EXPECT_THROW(doc.LoadFromFile(QStringLiteral("/nonexistent/dir/x.xml")), EFOpenError);
}

// ---- Streaming reader of general XML ------------------------------------------------------------

namespace {
class TestValuedReader : public TvdValuedXMLReader {
public:
    using TvdValuedXMLReader::TvdValuedXMLReader;

protected:
    // Skips to the > that matches a < already read, hence the start at 1. In <!DOCTYPE svg [
    // <!ENTITY x "y"> ]> the inner < raises the depth to 2, its > lowers it to 1, and the last >
    // brings it to 0. If the input ends first, that is an error. Brackets inside quotes are
    // counted like others.
    void SkipNestedTag() override
    {
        int depth = 1;
        uchar c;
        while (ReadByte(c)) {
            if (c == '<')
                ++depth;
            else if (c == '>' && --depth == 0)
                return;
        }
        RaiseException();
    }
};

class TestValuedDocument : public TvdValuedXMLDocument {
public:
    void Load(const QByteArray &text)
    {
        QBuffer b;
        b.setData(text);
        b.open(QIODevice::ReadOnly);
        // The document works on a buffer that lives in this function, so EndValuedXML has to run
        // on both ways out, before the buffer goes. The exception is passed on for the test to
        // see.
        BeginValuedXML(&b);
        try {
            IsReadItem(Root());
        } catch (...) {
            EndValuedXML();
            throw;
        }
        EndValuedXML();
    }

protected:
    void PrepareValuedXML() override { m_oldVersion = false; }
    // The stream is dereferenced here, so m_valuedXMLStream has to be set before a reader is asked
    // for.
    TvdValuedXMLReader *CreateReader() override { return new TestValuedReader(*m_valuedXMLStream); }
};
} // namespace

TEST(XmlValued, ReadsGeneralXml)
{
    TestValuedDocument doc;
    doc.Load("<?xml version='1.0'?>\n<!DOCTYPE svg [ <!ENTITY x \"y\"> ]>\n"
             "<svg width='10' title='say \"hi\"' h=\"it's\">\n"
             "  <!-- a > b -->\n"
             "  <rect x='1'/>\n"
             "  <text>  Hello  </text>\n"
             "  <g\r\nid=\"g1\"><circle r=\"2\" /></g>\n"
             "</svg>");
    TvdXMLItem *svg = doc.Root();
    EXPECT_EQ(svg->Name(), QStringLiteral("svg"));
    // Attributes are brought into the form that TvdXMLItem searches, with double quotes. Double
    // quotes inside a value turn into single ones so that they do not end it: 'say "hi"' becomes
    // "say 'hi'". The apostrophe in it's can stay.
    EXPECT_EQ(svg->Text(), QStringLiteral("width=\"10\" title=\"say 'hi'\" h=\"it's\""));
    ASSERT_EQ(svg->Count(), 3);
    EXPECT_EQ(svg->GetItems(0)->Name(), QStringLiteral("rect"));
    // Unlike TvdXMLReader, this reader trims the blanks around content.
    EXPECT_EQ(svg->GetItems(1)->Value(), QStringLiteral("Hello"));
    TvdXMLItem *g = svg->GetItems(2);
    // Here a line break ends the name as well, where TvdXMLReader accepts a blank alone.
    EXPECT_EQ(g->Name(), QStringLiteral("g"));
    EXPECT_EQ(g->Text(), QStringLiteral("id=\"g1\""));
    ASSERT_EQ(g->Count(), 1);
    EXPECT_EQ(g->GetItems(0)->Name(), QStringLiteral("circle"));
}

TEST(XmlValued, DeepAndTruncatedInput)
{
    QByteArray text = "<svg>";
    for (int i = 0; i < 200000; ++i)
        text += "<g>";
    TestValuedDocument doc;
    // The missing end tags do not raise an error in this reader, in contrast to TvdXMLReader; the
    // open elements end with the input. Input that stops inside a tag, as below, does raise one.
    doc.Load(text);
    EXPECT_EQ(doc.Root()->Name(), QStringLiteral("svg"));
    EXPECT_EQ(doc.Root()->Count(), 1);
    TestValuedDocument bad;
    EXPECT_THROW(bad.Load("<svg><a <b <c"), TvdInvalidXMLException);
}

// ---- Reading back without the text ------------------------------------------------------------

namespace {

// Name, text and value of every item, depth first.
QStringList treeText(const TvdXMLItem *item, int depth = 0)
{
    // Passing the four texts to one arg call fills the placeholders in a single pass, so a % in an
    // attribute is not taken for another placeholder.
    QStringList out{QStringLiteral("%1<%2|%3|%4>").arg(QString(depth, u' '), item->Name(), item->Text(), item->Value())};
    for (int i = 0; i < item->Count(); ++i)
        out += treeText(item->Items(i), depth + 1);
    return out;
}

} // namespace

TEST(XmlReadBack, TreeBecomesWhatSavingAndLoadingGivesOrStaysAsItWas)
{
    const QString lone(QChar(0xD800));
    // The last column says whether vdXMLAsReadBack can work out the result in the tree itself. It
    // declines where writing or parsing the text could change more than one leading blank, such as
    // content beside children, brackets, a marker, a lone surrogate or a name outside plain
    // characters.
    const struct {
        const char *what;
        QString rootText;
        QString childName;
        QString childText;
        QString childValue;
        bool withGrandChild;
        bool inMemory; // false: only the text can tell
    } cases[] = {
        {"plain attributes", QStringLiteral("a=\"1\" b=\"x&#34;y\""), QStringLiteral("Child"), QStringLiteral("c=\"2\""), {}, false, true},
        {"no attributes", {}, QStringLiteral("Child"), {}, {}, true, true},
        {"leading blank", QStringLiteral(" a=\"1\""), QStringLiteral("Child"), QStringLiteral(" b=\"2\""), {}, true, true},
        {"two leading blanks", QStringLiteral("  a=\"1\""), QStringLiteral("Child"), {}, {}, false, true},
        {"other characters", QStringLiteral("a=\"\u00e9\U0001F600\t\""), QStringLiteral("Child.x_1-2:3"), {}, {}, false, true},
        {"content without children", {}, QStringLiteral("Child"), {}, QStringLiteral(" x < & \"y\"\r\n"), false, true},
        {"blank content", {}, QStringLiteral("Child"), {}, QStringLiteral("  \t"), false, true},
        {"content beside children", {}, QStringLiteral("Child"), {}, QStringLiteral("v"), true, false},
        {"trailing blank", QStringLiteral("a=\"1\" "), QStringLiteral("Child"), {}, {}, false, false},
        {"trailing slash", {}, QStringLiteral("Child"), QStringLiteral("a=\"1\" /"), {}, true, false},
        {"bracket", QStringLiteral("a=\"<\""), QStringLiteral("Child"), {}, {}, false, false},
        {"unloading marker", {}, QStringLiteral("Child"), QStringLiteral("a=\"1\" LD=\"0\""), {}, false, false},
        {"lone surrogate in attributes", QStringLiteral("Name=\"") + lone + u'"', QStringLiteral("Child"), {}, {}, false, false},
        {"lone surrogate in content", {}, QStringLiteral("Child"), {}, lone, false, false},
        {"name with a blank", {}, QStringLiteral("Chi ld"), {}, {}, false, false},
        {"name beyond ASCII", {}, QStringLiteral("Ch\u00efld"), {}, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TvdXMLDocument doc;
        doc.SetAutoIndent(true);
        doc.Root()->SetName(QStringLiteral("Root"));
        doc.Root()->SetText(c.rootText);
        TvdXMLItem *child = doc.Root()->Add(c.childName);
        child->SetText(c.childText);
        child->SetValue(c.childValue);
        if (c.withGrandChild)
            child->Add(QStringLiteral("Grand"))->SetText(QStringLiteral("g=\"1\""));
        doc.Root()->Add(QStringLiteral("Last"));
        // Both the old state and the result of the real round trip have to be taken before
        // vdXMLAsReadBack, because it changes the tree in place.
        const QStringList before = treeText(doc.Root());

        // Some of those the text route does not even read back.
        TvdXMLDocument loaded;
        try {
            loadBytes(loaded, saveToBytes(doc));
        } catch (const TvdInvalidXMLException &) {
            // This name stands for a document that failed to load. If vdXMLAsReadBack claimed
            // success for such a row, the comparison below would fail on it.
            loaded.Root()->SetName(QStringLiteral("unreadable"));
        }
        const bool inMemory = vdXMLAsReadBack(doc.Root());
        EXPECT_EQ(inMemory, c.inMemory);
        // On true the tree must equal the one that was saved and loaded; on false it must be
        // untouched, so that the caller can still save it and take the longer way.
        EXPECT_EQ(treeText(doc.Root()), inMemory ? treeText(loaded.Root()) : before);
    }
}
