/*
 * Loads short SVG texts and checks the element tree that comes out: names, attributes, text,
 * entities and namespaces. Most tests go through Loaded, which parses in its constructor and hands
 * out the root's children by index. Text that is cut short, nested too deep or grows too much
 * through entities must raise TvdInvalidXMLException with its cause. Oddities such as stray end
 * tags or unknown entities must load all the same. The limits are tested from both sides, so
 * changing one means changing a refused case and an accepted one.
 */
#include "svg/vdSVGXML.h"

#include <gtest/gtest.h>

namespace {

// The item pointers handed out point into doc's tree, so the tests use them only while their
// Loaded is alive. An exception from the load leaves the constructor and fails the test.
struct Loaded {
    TvdxSVGXMLDocument doc;
    TvdxSVGXMLItem *root = nullptr;
    explicit Loaded(const char *text)
    {
        doc.LoadFromXML(QString::fromUtf8(text));
        root = doc.SVGRoot();
    }
    // The index is not checked here, so tests that depend on the number of children assert Count
    // first.
    TvdxSVGXMLItem *child(int i) const { return root->ChildNodes().GetItems(i); }
};

} // namespace

TEST(SvgXml, CommentHoldingBracketIsSkippedWhole)
{
    // Ending the comment at its first > would leave "b" as text and <c> as an element, which the
    // count of 1 rules out. The DOCTYPE likewise holds a > inside its brackets that must not end
    // it.
    Loaded l("<?xml version=\"1.0\"?><!DOCTYPE svg [ <!ENTITY x \"y\"> ]>"
             "<svg><!-- a > b <c> --><rect/></svg>");
    EXPECT_EQ(l.root->NodeName(), QStringLiteral("svg"));
    ASSERT_EQ(l.root->ChildNodes().Count(), 1);
    EXPECT_EQ(l.child(0)->NodeName(), QStringLiteral("rect"));
}

TEST(SvgXml, TextNodesAreTrimmedAndUnescaped)
{
    // The line break and blanks between the two text elements give no node of their own, hence two
    // children. Entity names match in any case, so &Quot; is a quote. &#0; names no valid
    // character and stays as written, like the unknown &bogus;.
    Loaded l("<svg><text>  Hello &lt;b&gt;  </text>\n  <text>&amp;lt; &#65;&#x42; &Quot; &bogus; &#0;</text></svg>");
    ASSERT_EQ(l.root->ChildNodes().Count(), 2);
    TvdxSVGXMLItem *text = l.child(0);
    ASSERT_EQ(text->ChildNodes().Count(), 1);
    EXPECT_EQ(text->ChildNodes().GetItems(0)->NodeName(), QStringLiteral("#text"));
    EXPECT_EQ(text->ChildNodes().GetItems(0)->Text(), QStringLiteral("Hello <b>"));
    EXPECT_EQ(text->Text(), QStringLiteral("Hello <b>"));
    // One pass: an escaped ampersand is not decoded twice.
    EXPECT_EQ(l.child(1)->Text(), QStringLiteral("&lt; AB \" &bogus; &#0;"));
}

TEST(SvgXml, Utf8EndToEnd)
{
    // The escapes are UTF-8 sequences of two, three and four bytes. The four-byte one takes two
    // UTF-16 units in a QString, so it shows whether surrogate pairs survive.
    Loaded l("<svg><text id=\"\xC3\xA4\xE2\x82\xAC\">\xE2\x98\xBA \xF0\x9F\x98\x80</text></svg>");
    EXPECT_EQ(l.child(0)->GetAttributes(QStringLiteral("id")), QString::fromUtf8("\xC3\xA4\xE2\x82\xAC"));
    EXPECT_EQ(l.child(0)->Text(), QString::fromUtf8("\xE2\x98\xBA \xF0\x9F\x98\x80"));
}

TEST(SvgXml, Attributes)
{
    // An attribute's name must touch its equals sign, so "a = " gives no attribute a. Names are
    // found in any case. A bare double quote inside single quotes becomes a single one, while a
    // quote written as &quot; stays double.
    Loaded l("<svg><rect a = \"1\" B=\"2\" c='x\"y' d=\"&quot;q&amp;&#x41;\"/>"
             "<use xlink:href=\"#x\"/><use href=\"\" xlink:href=\"#y\"/><use HRef=\"#z\"/></svg>");
    TvdxSVGXMLItem *rect = l.child(0);
    EXPECT_FALSE(rect->HasAttribute(QStringLiteral("a")));
    EXPECT_EQ(rect->GetAttributes(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(rect->GetAttributes(QStringLiteral("c")), QStringLiteral("x'y"));
    EXPECT_EQ(rect->GetAttributes(QStringLiteral("d")), QStringLiteral("\"q&A"));
    EXPECT_EQ(l.child(1)->HRef(), QStringLiteral("#x"));
    // The href on this element is empty, so HRef falls back to xlink:href.
    EXPECT_EQ(l.child(2)->HRef(), QStringLiteral("#y"));
    EXPECT_EQ(l.child(3)->HRef(), QStringLiteral("#z"));
    TvdxSVGXMLItem *node = rect->AttributeNodes()->FindNode(QStringLiteral("B"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->NodeValue(), QStringLiteral("2"));
    // Looking a name up twice must give the same node, not a new one for each call.
    EXPECT_EQ(rect->AttributeNodes()->FindNode(QStringLiteral("B")), node);
    EXPECT_EQ(rect->AttributeNodes()->FindNode(QStringLiteral("zz")), nullptr);
}

TEST(SvgXml, TagNamesEndAtAnyWhitespace)
{
    // Only a blank, tab, CR or LF, or the slash of an empty element, ends the name; anything else
    // left in it would make the element unknown. The svg prefix is not declared here, so it stays
    // part of the name.
    Loaded l("<svg><rect\nwidth=\"1\"/><circle\r\nr=\"2\"/><ellipse\trx=\"3\"/><g/><svg:rect x=\"1\"/></svg>");
    ASSERT_EQ(l.root->ChildNodes().Count(), 5);
    EXPECT_EQ(l.child(0)->NodeName(), QStringLiteral("rect"));
    EXPECT_EQ(l.child(0)->GetAttributes(QStringLiteral("width")), QStringLiteral("1"));
    EXPECT_EQ(l.child(1)->NodeName(), QStringLiteral("circle"));
    EXPECT_EQ(l.child(2)->NodeName(), QStringLiteral("ellipse"));
    // An empty element written without a blank before the slash.
    EXPECT_EQ(l.child(3)->NodeName(), QStringLiteral("g"));
    EXPECT_EQ(l.child(3)->ChildNodes().Count(), 0);
    EXPECT_EQ(l.child(4)->NodeName(), QStringLiteral("svg:rect"));
}

TEST(SvgXml, CDataIsLiteralUpToItsEnd)
{
    // Neither the > nor the &lt; has a meaning inside the section, and the blanks at both ends are
    // kept, unlike in a text node. The rect after it shows that parsing resumes at the right
    // place.
    Loaded l("<svg><style><![CDATA[ a > b { fill: red } &lt; ]]></style><rect/></svg>");
    ASSERT_EQ(l.root->ChildNodes().Count(), 2);
    EXPECT_EQ(l.child(0)->Text(), QStringLiteral(" a > b { fill: red } &lt; "));
}

TEST(SvgXml, BrokenInput)
{
    // A text cut anywhere before its root element ends, nested past the
    // element tree's depth or whose entities explode is refused by name;
    // each once loaded what it got to without a word (or ran for minutes).
    QString deep = QStringLiteral("<svg>");
    // None of these groups is closed, yet the refusal must name the depth: the limit has to act
    // while reading, before the end of the text is reached.
    for (int i = 0; i < 200000; ++i)
        deep += QStringLiteral("<g>");
    QString laughs = QStringLiteral("<!DOCTYPE svg [<!ENTITY a0 \"xxxxxxxxxx\">");
    // Each level repeats the one below ten times. a0 has 10 characters, so a9 in full would have
    // 10 * 10^9, far too many to build before measuring them.
    for (int i = 1; i < 10; ++i) {
        laughs += QStringLiteral("<!ENTITY a%1 \"").arg(i);
        for (int k = 0; k < 10; ++k)
            laughs += QStringLiteral("&a%1;").arg(i - 1);
        laughs += QStringLiteral("\">");
    }
    // Here the full expansion is empty, but reaching it takes 10^7 references to e0. A bound on
    // the length of the result alone would never stop it.
    QString empties = QStringLiteral("<!DOCTYPE svg [<!ENTITY e0 \"\">");
    for (int i = 1; i < 8; ++i)
        empties += QStringLiteral("<!ENTITY e%1 \"%2\">").arg(i).arg(QStringLiteral("&e%1;").arg(i - 1).repeated(10));
    // Builds a complete document whose depth follows from levels. MaxNesting groups inside the svg
    // are one level too many, and one group fewer just fits.
    const auto nested = [](int levels) {
        return QStringLiteral("<svg>") + QStringLiteral("<g>").repeated(levels) + QStringLiteral("<rect/>")
               + QStringLiteral("</g>").repeated(levels) + QStringLiteral("</svg>");
    };
    const struct {
        const char *what;
        QString text;
        // Holds only the start of the message, so the entity cases can leave open the limit that
        // follows "past ". For an early end the message names the innermost open element: after
        // <svg><g><rect/> that is </g>, since the rect is already closed.
        const char *why; // after "Invalid file format: "
    } refused[] = {
        {"a nested \"<\" whose \">\" never comes", QStringLiteral("<svg><rect <g"),
         "the file is cut short (it ends inside a tag)"},
        {"cut inside a tag", QStringLiteral("<svg><rect width=\"1\""), "the file is cut short (it ends inside a tag)"},
        {"cut inside a comment", QStringLiteral("<svg><!-- open"), "the file is cut short (it ends inside a comment)"},
        {"cut inside CDATA", QStringLiteral("<svg><style><![CDATA[ x"),
         "the file is cut short (it ends inside a CDATA section)"},
        {"cut after text", QStringLiteral("<svg>text"), "the file is cut short (it ends before </svg>)"},
        {"cut after a tag", QStringLiteral("<svg width=\"4\"><g><rect/>\r\n"),
         "the file is cut short (it ends before </g>)"},
        {"cut after a \"<\"", QStringLiteral("<svg><"), "the file is cut short (it ends inside a tag)"},
        {"200,000 groups deep", deep, "its elements nest deeper than 128 levels"},
        {"one level too deep", nested(TvdxSVGXMLReader::MaxNesting), "its elements nest deeper than 128 levels"},
        {"a billion laughs", laughs + QStringLiteral("]><svg><text>&a9;</text></svg>"), "its nested entities expand it past "},
        {"nested empty entities", empties + QStringLiteral("]><svg><text>&e7;</text></svg>"),
         "its nested entities expand it past "},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        // Each case gets a new document, so nothing left by a refused load can affect the next
        // one.
        TvdxSVGXMLDocument doc;
        try {
            doc.LoadFromXML(r.text);
            // Reached only when nothing was thrown. Another exception type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "loaded";
        } catch (const TvdInvalidXMLException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Invalid file format: ") + QLatin1String(r.why)))
                << e.message().toStdString();
        }
    }
    // What is whole loads: no text at all, markup before the root, stray
    // end tags, a depth the element tree takes and whatever follows the root.
    for (const QString &text : {QString(), QStringLiteral("\x01\x02<<>>"), QStringLiteral("<svg></g></svg>"),
                                nested(TvdxSVGXMLReader::MaxNesting - 1),
                                QStringLiteral("<svg><rect/></svg><g>trailing")}) {
        // Cut to 40 characters because the nested text would swamp the trace.
        SCOPED_TRACE(text.left(40).toStdString());
        TvdxSVGXMLDocument d;
        EXPECT_NO_THROW(d.LoadFromXML(text));
    }
}

TEST(SvgXml, EntitiesOfTheInternalSubsetExpand)
{
    // The subset holds > inside declarations and quoted values, so the DOCTYPE must be read up to
    // its closing bracket. The parameter entity gives no text, and the external one is not loaded.
    // box uses w and red in its own value, so its expansion has to be expanded again.
    Loaded l("<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"svg11.dtd\" [\n"
             "  <!ENTITY red \"#c03030\">\n  <!ENTITY w '50'>\n  <!ENTITY % param \"ignored\">\n"
             "  <!ENTITY ext SYSTEM \"file.xml\">\n"
             "  <!ENTITY box \"<rect width='&w;' fill='&red;'/>\">\n  <!ENTITY red \"#000000\">\n]>\n"
             "<svg><circle fill=\"&red;\" r=\"&w;\"/>&box;<text>&w; &amp; &ext; &nope;</text></svg>");
    EXPECT_EQ(l.root->NodeName(), QStringLiteral("svg"));
    // The three are the circle, the rect that &box; turned into, and the text.
    ASSERT_EQ(l.root->ChildNodes().Count(), 3);
    // The first declaration of a name binds.
    EXPECT_EQ(l.child(0)->GetAttributes(QStringLiteral("fill")), QStringLiteral("#c03030"));
    EXPECT_EQ(l.child(0)->GetAttributes(QStringLiteral("r")), QStringLiteral("50"));
    // An entity holding markup gives elements, its own references expanded.
    EXPECT_EQ(l.child(1)->NodeName(), QStringLiteral("rect"));
    EXPECT_EQ(l.child(1)->GetAttributes(QStringLiteral("width")), QStringLiteral("50"));
    EXPECT_EQ(l.child(1)->GetAttributes(QStringLiteral("fill")), QStringLiteral("#c03030"));
    // External and unknown entities stay as written.
    EXPECT_EQ(l.child(2)->Text(), QStringLiteral("50 & &ext; &nope;"));
}

TEST(SvgXml, EntityExpansionIsBounded)
{
    // Entities that grow the text a little expand in full.
    QString text = QStringLiteral("<!DOCTYPE svg [<!ENTITY a0 \"xxxxxxxxxx\">");
    // The same shape as the refused "laughs" text, but with fewer levels: a1 has 100 characters,
    // a2 1,000 and a3 10,000. Repetition by itself must therefore not be refused.
    for (int i = 1; i < 4; ++i) {
        text += QStringLiteral("<!ENTITY a%1 \"").arg(i);
        for (int k = 0; k < 10; ++k)
            text += QStringLiteral("&a%1;").arg(i - 1);
        text += QStringLiteral("\">");
    }
    text += QStringLiteral("]><svg><text>&a3;</text><rect width=\"&a1;\"/></svg>");
    TvdxSVGXMLDocument d;
    d.LoadFromXML(text);
    ASSERT_EQ(d.SVGRoot()->NodeName(), QStringLiteral("svg"));
    EXPECT_EQ(d.SVGRoot()->ChildNodes().GetItems(0)->Text(), QString(10000, u'x'));
    // A recursive definition ends at the depth bound, its last reference as written.
    TvdxSVGXMLDocument r;
    // Each round adds one x and one reference, so eight rounds give eight x and leave &me;
    // standing. The text grows so little that this loads, while the entities that multiply are
    // refused.
    r.LoadFromXML(QStringLiteral("<!DOCTYPE svg [<!ENTITY me \"x&me;\">]><svg><text>&me;</text></svg>"));
    EXPECT_EQ(r.SVGRoot()->ChildNodes().GetItems(0)->Text(), QStringLiteral("xxxxxxxx&me;"));
}

TEST(SvgXml, ElementsAreTakenByTheirNamespace)
{
    // What counts is the namespace a prefix is bound to, not the prefix itself. Names in the SVG
    // namespace lose their prefix, and names in another one get it in braces in front. The inner g
    // changes the default namespace, so its plain rect is foreign, while s:circle still uses the
    // root's binding and stays SVG.
    Loaded l("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" xmlns:o=\"http://example.com/o\">"
             "<s:rect/><o:rect/><rect/><g xmlns=\"http://example.com/o\"><rect/><s:circle/></g>"
             "<x:rect/><svg:g xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:path/></svg:g></s:svg>");
    EXPECT_EQ(l.root->NodeName(), QStringLiteral("svg"));
    ASSERT_EQ(l.root->ChildNodes().Count(), 6);
    EXPECT_EQ(l.child(0)->NodeName(), QStringLiteral("rect"));
    EXPECT_EQ(l.child(1)->NodeName(), QStringLiteral("{http://example.com/o}rect"));
    // No namespace counts as SVG: hand-written files leave it out.
    EXPECT_EQ(l.child(2)->NodeName(), QStringLiteral("rect"));
    EXPECT_EQ(l.child(3)->NodeName(), QStringLiteral("{http://example.com/o}g"));
    EXPECT_EQ(l.child(3)->ChildNodes().GetItems(0)->NodeName(), QStringLiteral("{http://example.com/o}rect"));
    EXPECT_EQ(l.child(3)->ChildNodes().GetItems(1)->NodeName(), QStringLiteral("circle"));
    // An undeclared prefix keeps the name, which no element kind has.
    EXPECT_EQ(l.child(4)->NodeName(), QStringLiteral("x:rect"));
    // The prefix is declared on this very element, so an element's own declarations must be read
    // before its name is resolved. The same prefix undeclared stays in the name, as
    // TagNamesEndAtAnyWhitespace shows.
    EXPECT_EQ(l.child(5)->NodeName(), QStringLiteral("g"));
    EXPECT_EQ(l.child(5)->ChildNodes().GetItems(0)->NodeName(), QStringLiteral("path"));
}
