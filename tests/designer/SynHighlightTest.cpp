// Colouring of the code editor: keywords per language, strings, comments
// that span lines across edits, dialect styles and their storage, and the
// lazy lexing that stops at the painted window.
#include "designer/scripteditor/vdxSynMemo.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the colouring through the attribute store, which holds one byte per character for each
// line lexed so far. SetSyntax chooses the language, SetLines gives the text, and EnsureSyntax or
// a paint lexes down to the line needed; only then do the bytes read from SynAttributes mean
// anything. Lexing is lazy and carries state from line to line, so several tests edit, scroll or
// switch language and compare with an editor that starts afresh. Line numbers are 1-based for the
// caret and for attrs, but 0-based for EnsureSyntax and the store.
struct SynHighlightFixture : ::testing::Test {
    void SetUp() override
    {
        memo = std::make_unique<TvdxSyntaxMemo>();
        memo->resize(600, 300);
    }
    // Attribute bytes of a 1-based line.
    QByteArray attrs(int line)
    {
        memo->EnsureSyntax(int(memo->Lines().size()) - 1);
        return memo->SynAttributes().GetLine(line - 1);
    }
    std::unique_ptr<TvdxSyntaxMemo> memo;
};

using SynHighlight = SynHighlightFixture;

TEST_F(SynHighlight, KeywordsIgnoreCaseInEveryLanguage)
{
    // keywordAt is a 0-based offset into the line: for x BEGIN the bytes 2 to 6 are checked.
    struct Case {
        const char *language, *line;
        int keywordAt, keywordLen;
    };
    const Case cases[] = {
        {"VevuvaRirivo", "Begin", 0, 5},
        {"VevuvaRirivo", "x BEGIN", 2, 5},
        {"D++Edirud", "IF (x) y;", 0, 2},
        {"JScript", "While (x) y;", 0, 5},
    };
    for (const Case &c : cases) {
        memo->SetSyntax(QString::fromLatin1(c.language));
        memo->SetLines({QString::fromLatin1(c.line)});
        const QByteArray a = attrs(1);
        for (int i = c.keywordAt; i < c.keywordAt + c.keywordLen; ++i)
            EXPECT_EQ(int(a[i]), caKeyword) << c.language << " " << c.line;
    }
}

TEST_F(SynHighlight, TokenKinds)
{
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    // The second line has the same literal without its closing quote, which must not turn the rest
    // of the line into a string.
    memo->SetLines({QStringLiteral("x := 'abc' + 12 // note"), QStringLiteral("x := 'abc")});
    const QByteArray a = attrs(1);
    EXPECT_EQ(int(a[0]), caText);        // x
    EXPECT_EQ(int(a[1]), caComment);     // blank
    EXPECT_EQ(int(a[2]), caText);        // :
    // The literal covers offsets 5 to 9, so both quotes are coloured with it.
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(int(a[i]), caString);
    EXPECT_EQ(int(a[13]), caNumber);
    EXPECT_EQ(int(a[14]), caNumber);
    EXPECT_EQ(int(a[17]), caComment);
    // An unclosed literal is no literal: the quote is text, abc a word.
    const QByteArray b = attrs(2);
    EXPECT_EQ(int(b[5]), caText);
    EXPECT_EQ(int(b[6]), caText);
    EXPECT_EQ(int(b[8]), caText);
}

TEST_F(SynHighlight, BlockCommentStaysCommentAfterAnEditInside)
{
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  x := 1;"), QStringLiteral("  { start"),
                    QStringLiteral("  a := 2;"), QStringLiteral("  b := 3;"), QStringLiteral("  c := 4;"),
                    QStringLiteral("  end }"), QStringLiteral("  y := 5;"), QStringLiteral("end.")});
    for (int l = 3; l <= 7; ++l)
        EXPECT_EQ(int(attrs(l)[4]), caComment) << l;
    memo->SetPos(3, 5);
    QTest::keyClicks(memo.get(), QStringLiteral("q"));
    for (int l = 4; l <= 7; ++l) {
        const QByteArray a = attrs(l);
        // Starts at offset 2 because leading blanks carry caComment even outside a comment and
        // would prove nothing.
        for (int i = 2; i < a.size(); ++i)
            ASSERT_EQ(int(a[i]), caComment) << l << ":" << i;
    }
    EXPECT_EQ(int(attrs(8)[2]), caText);
}

TEST_F(SynHighlight, DialectStyleGivesItsId)
{
    memo->SetSyntax(QStringLiteral("SQL"));
    // An added style gets an id of its own, and that id is the byte stored for its words. The
    // first one is 6.
    TvdxAttributeStyle *st = memo->AttributeStyles().Add();
    st->AttrType = caKeyword;
    st->SetKeywords({QStringLiteral("select")});
    st->FontColor = QColor(200, 0, 0);
    st->FontStyle = vdxFsItalic;
    EXPECT_EQ(st->StyleID(), 6);
    // The language is chosen again once the style has its keywords, so that they are known before
    // the text is lexed.
    memo->SetSyntax(QStringLiteral("SQL"));
    memo->SetLines({QStringLiteral("select a from t -- all")});
    const QByteArray a = attrs(1);
    // The word select belongs to the added style and gets its id, while from is just one of the
    // dialect's own keywords and keeps caKeyword.
    EXPECT_EQ(int(a[0]), 6);
    EXPECT_EQ(int(a[9]), caKeyword); // from
    EXPECT_EQ(int(a[17]), caComment);
    // Painted in the style's colour.
    memo->show();
    const QImage img = memo->viewport()->grab().toImage();
    bool red = false;
    // Only the six character cells right of the gutter on the first line are searched, which is
    // where select stands. The exact colour is needed, so blended edge pixels do not count.
    for (int y = 0; y < memo->CharHeight() && !red; ++y)
        for (int x = memo->GutterWidth(); x < memo->GutterWidth() + 6 * memo->CharWidth() && !red; ++x)
            red = img.pixelColor(x, y) == QColor(200, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(SynHighlight, StyleIdsTakeTheSmallestFreeId)
{
    TvdxAttributeStyles styles;
    TvdxAttributeStyle *a = styles.Add();
    TvdxAttributeStyle *b = styles.Add();
    EXPECT_EQ(a->StyleID(), 6);
    EXPECT_EQ(b->StyleID(), 7);
    // Delete takes a position, not an id: position 0 is the style with id 6.
    styles.Delete(0);
    // Now only 7 exists: 6 is free again.
    EXPECT_EQ(styles.GetUniqueID(), 6);
    // This style takes the freed 6, and with 7 still in use the next free id is 8.
    styles.Add();
    EXPECT_EQ(styles.GetUniqueID(), 8);
    // Ids 8 to 199 add 192 styles to the two present, which makes 194. With 199 as the highest id
    // there is none left, and the next Add throws.
    for (int i = 8; i <= 199; ++i)
        styles.Add();
    EXPECT_EQ(styles.Count(), 194);
    EXPECT_THROW(styles.Add(), Exception);
    // An unknown id gives a style with id 0 and not a null pointer, so the result can be used
    // without a check.
    EXPECT_EQ(styles.GetStyleByID(250)->StyleID(), 0);
}

TEST_F(SynHighlight, DialectStorageRoundTripsAndSkipsWhatDoesNotFit)
{
    TMemIniFile ini;
    TvdxSynDialectStyles d;
    d.Add()->Name = QStringLiteral("Plain");
    d.SaveTo(QStringLiteral("Designer"), ini);
    const QString s0 = QStringLiteral("Designer\\SQLDialects\\SQL.0");
    // A dialect left at its defaults stores nothing but its name. The count of its attribute
    // styles is written all the same, even when it is 0.
    EXPECT_EQ(ini.ReadSection(s0), QStringList({"Name"}));
    EXPECT_EQ(ini.ReadString(s0 + QStringLiteral("\\AttributeStyles"), QStringLiteral("Count"), QString()),
              QStringLiteral("0"));

    TvdxSynDialectStyle *x = d.Add();
    x->Name = QStringLiteral("Mine");
    x->CommentLine1 = QStringLiteral("#");
    x->Keywords = QStringLiteral("pick,from");
    TvdxAttributeStyle *st = x->AttributeStyles().Add();
    st->AttrType = caKeyword;
    st->SetKeywords({QStringLiteral("pick"), QStringLiteral("drop")});
    st->FontColor = QColor(1, 2, 3);
    st->FontStyle = vdxFsBold | vdxFsUnderline;
    // Saves over the same store, so the section of the first dialect is written a second time
    // while the second one is new.
    d.SaveTo(QStringLiteral("Designer"), ini);

    TvdxSynDialectStyles back;
    back.LoadFrom(QStringLiteral("Designer"), ini);
    ASSERT_EQ(back.Count(), 2);
    // Neither keywords nor the comment mark were stored for this dialect, so loading has to fill
    // in the defaults.
    EXPECT_EQ(back.GetItem(0)->Keywords, vdxDefaultSqlKeywords());
    EXPECT_EQ(back.GetItem(0)->CommentLine1, QStringLiteral("--"));
    EXPECT_EQ(back.GetItem(1)->Name, QStringLiteral("Mine"));
    EXPECT_EQ(back.GetItem(1)->CommentLine1, QStringLiteral("#"));
    EXPECT_EQ(back.GetItem(1)->Keywords, QStringLiteral("pick,from"));
    ASSERT_EQ(back.GetItem(1)->AttributeStyles().Count(), 1);
    const TvdxAttributeStyle *bs = back.GetItem(1)->AttributeStyles().Items(0);
    EXPECT_EQ(bs->AttrType, caKeyword);
    // The keywords were given as pick, drop and come back sorted.
    EXPECT_EQ(bs->Keywords(), QStringList({"drop", "pick"}));
    EXPECT_EQ(bs->FontColor, QColor(1, 2, 3));
    EXPECT_EQ(bs->FontStyle, vdxFsBold | vdxFsUnderline);

    // 200 stored styles: 194 load, with a message.
    const QString a = QStringLiteral("Designer\\SQLDialects\\SQL.1\\AttributeStyles");
    // Raises the stored count above what the ids allow. Ids 6 to 199 give room for 194 styles, so
    // six of the 200 are left out.
    ini.WriteInteger(a, QStringLiteral("Count"), 200);
    for (int j = 0; j < 200; ++j)
        ini.WriteInteger(a + QStringLiteral("\\Style.") + QString::number(j), QStringLiteral("AttrType"), 3);
    QStringList messages;
    back.LoadFrom(QStringLiteral("Designer"), ini, &messages);
    EXPECT_EQ(back.GetItem(1)->AttributeStyles().Count(), 194);
    // One message for the whole collection, not one for each of the six styles that found no room.
    EXPECT_EQ(messages, QStringList({"Collection is full."}));
    // A broken count is skipped, not allocated.
    ini.WriteString(QStringLiteral("Designer\\SQLDialects"), QStringLiteral("Count"), QStringLiteral("2000000000"));
    back.LoadFrom(QStringLiteral("Designer"), ini);
    EXPECT_EQ(back.Count(), 2);
}

TEST_F(SynHighlight, PaintingTheTopLexesNothingBelowTheWindow)
{
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    QStringList l;
    for (int i = 0; i < 10000; ++i)
        l << QStringLiteral("  x%1 := %1; { c }").arg(i);
    memo->SetLines(l);
    memo->show();
    memo->viewport()->grab();
    // The store's count is the number of lines lexed so far. Two lines more than the window are
    // allowed, so a partly visible line at the bottom does no harm.
    const int window = memo->WindowSize().y();
    EXPECT_GT(memo->SynAttributes().Count(), 0);
    EXPECT_LE(memo->SynAttributes().Count(), window + 2);
    // Scrolling down lexes only as far as the new window.
    memo->SetPos(1, 5000);
    memo->viewport()->grab();
    EXPECT_LE(memo->SynAttributes().Count(), 5000 + 2);
}

TEST_F(SynHighlight, LinesAfterAnEmptyLineAreColouredInALaterPass)
{
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memo->SetLines({QStringLiteral("var"), QString(), QStringLiteral("{ note }"), QStringLiteral("begin end.")});
    // Stops after the first line, so the next call must resume there and pass the empty second
    // line. Such a line has no bytes even when it has been lexed, so an empty entry must not be
    // taken for the end of the work.
    memo->EnsureSyntax(0);
    memo->EnsureSyntax(3);
    EXPECT_EQ(int(memo->SynAttributes().GetLine(2)[2]), caComment);
    EXPECT_EQ(int(memo->SynAttributes().GetLine(3)[0]), caKeyword);
}

TEST_F(SynHighlight, UnknownLanguageKeepsLexingWithoutKeywords)
{
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    // A known language comes first, so keywords left over from it would still colour begin.
    // Literals keep their colour without any known language.
    memo->SetSyntax(QStringLiteral("Klingon"));
    memo->SetLines({QStringLiteral("begin 'a' { c }")});
    const QByteArray a = attrs(1);
    EXPECT_EQ(int(a[0]), caText);
    EXPECT_EQ(int(a[6]), caString);
    EXPECT_EQ(int(a[11]), caComment);
}

TEST_F(SynHighlight, ALanguageChosenAgainLexesAsWhenChosenFirst)
{
    // Settings of one language must not leak into the next, whichever was
    // chosen before and however often.
    const char *const languages[] = {"VevuvaRirivo", "D++Edirud", "DadavOvurid", "JScript", "SQL"};
    // The lines mix comment marks, quotes and number forms of several languages, so a setting left
    // behind by one of them is likely to change some byte.
    const QStringList lines = {QStringLiteral("begin if while select x := 'a' \"b\" 0x1F $1F"),
                               QStringLiteral("{ c } (* d *) /* e */ // f -- g # h")};
    // Returns the bytes of both lines joined, so one comparison covers the two.
    auto lex = [&](TvdxSyntaxMemo &m, const char *language) {
        m.SetSyntax(QString::fromLatin1(language));
        m.SetLines(lines);
        m.EnsureSyntax(1);
        return m.SynAttributes().GetLine(0) + '|' + m.SynAttributes().GetLine(1);
    };
    // Runs all 25 pairs: first, then before, then first again must give the same bytes as a new
    // editor that saw only first. A pair of equal names covers choosing the same language three
    // times.
    for (const char *first : languages) {
        TvdxSyntaxMemo fresh;
        const QByteArray expected = lex(fresh, first);
        for (const char *before : languages) {
            TvdxSyntaxMemo m;
            lex(m, first);
            lex(m, before);
            EXPECT_EQ(lex(m, first), expected) << first << " after " << before;
        }
    }
}

// The store keeps every line's bytes where a pass and the painter find them,
// through each way of changing a line: compared with plain per-line arrays.
TEST_F(SynHighlight, AttributeStoreKeepsEveryLineThroughItsChanges)
{
    // Works on the store directly. The editor is not shown and nothing asks for lexing, so only
    // the steps below change it.
    TvdxSynAttributes &store = memo->SynAttributes();
    std::vector<QByteArray> model;
    enum Op { Count, LineLen, Put, Delete, Truncate, SetAll };
    // One operation with its argument: index is a line, or a number of lines for Count and
    // Truncate. Some steps leave bytes empty because they do not use them.
    struct Step {
        const char *name;
        Op op;
        int index;
        QByteArray bytes;
    };
    // What a line holds after SetLineLen: the given number of bytes, each marked as unknown.
    const QByteArray unknown3(3, char(vdxAttrUnknown));
    const Step steps[] = {
        {"grow to four empty lines", Count, 4, {}},
        {"size the second", LineLen, 1, {}},
        {"put a longer first", Put, 0, QByteArray("\x01\x02\x03\x03\x03\x03", 6)},
        {"put a shorter first", Put, 0, QByteArray("\x05", 1)},
        {"put the last", Put, 3, QByteArray("\x02\x02", 2)},
        {"empty the second", Put, 1, QByteArray()},
        {"size the third", LineLen, 2, {}},
        {"delete the first", Delete, 0, {}},
        {"set all from a short buffer", SetAll, 0, QByteArray("\x04\x04\x00\x00\x01\x01\x01", 7)},
        {"grow to six", Count, 6, {}},
        {"put the fifth", Put, 4, QByteArray("\x03\x03\x03", 3)},
        {"delete the last", Delete, 4, {}},
        {"delete one in the middle", Delete, 1, {}},
        {"drop from the second on", Truncate, 1, {}},
        {"drop nothing beyond the end", Truncate, 7, {}},
        {"shrink to none", Count, 0, {}},
    };
    for (const Step &s : steps) {
        switch (s.op) {
        case Count:
            store.SetCount(s.index);
            model.resize(size_t(s.index));
            break;
        case LineLen:
            // The old content is not kept; sizing a line sets all of its bytes to unknown.
            store.SetLineLen(s.index, 3);
            model[size_t(s.index)] = unknown3;
            break;
        case Put:
            store.PutLine(s.index, s.bytes);
            model[size_t(s.index)] = s.bytes;
            break;
        case Delete:
            store.Delete(s.index);
            model.erase(model.begin() + s.index);
            break;
        case Truncate:
            store.Truncate(s.index);
            // resize would make the model longer for an index past its end, whereas truncating
            // there must do nothing.
            if (size_t(s.index) < model.size())
                model.resize(size_t(s.index));
            break;
        case SetAll: {
            // Line by line, the two break bytes after each skipped.
            qsizetype at = 0;
            for (QByteArray &l : model) {
                // The buffer may end early. At this step the lines have lengths 0, 3 and 2 and
                // there are 7 bytes: the second line takes bytes 2 to 4, the third would start at
                // 7 and so keeps what it had.
                for (qsizetype k = 0; k < l.size() && at + k < s.bytes.size(); ++k)
                    l[k] = s.bytes[at + k];
                at += l.size() + 2;
            }
            store.SetAllAttributes(s.bytes);
            break;
        }
        }
        QByteArray joined;
        for (const QByteArray &l : model)
            joined += l + QByteArray(2, '\0');
        // Stops the test on a wrong count, since the loop below indexes the model by the store's
        // own count.
        ASSERT_EQ(store.Count(), int(model.size())) << s.name;
        EXPECT_EQ(store.GetAllAttributes(), joined) << s.name;
        for (int i = 0; i < store.Count(); ++i) {
            EXPECT_EQ(store.GetLine(i), model[size_t(i)]) << s.name << ", line " << i;
            EXPECT_EQ(store.LineView(i), model[size_t(i)]) << s.name << ", line " << i;
        }
    }
    // The last step left the store empty, so index 0 is already out of range.
    EXPECT_THROW(store.Delete(0), Exception);
    EXPECT_THROW(store.SetCount(-1), Exception);
}

// Typing into a line, by keys, colours the text as an editor given the new
// text from the start does; undoing it brings back the colours and the pixels
// of every line.
TEST_F(SynHighlight, TypingIntoALineAndUndoKeepTheOtherLinesColours)
{
    memo->show();
    memo->setFocus();
    memo->SetSyntax(QStringLiteral("VevuvaRirivo"));
    memo->SetLines({QStringLiteral("begin"), QStringLiteral("  { open"), QStringLiteral("  x := 1;"),
                    QStringLiteral("  } y := 'a';"), QStringLiteral("  z := 2; // note"), QStringLiteral("end.")});
    // Gives the colours an editor of the same size gets for these lines in one go. The size
    // matters because the paint lexes only the visible part, and so decides how many lines are in
    // the result.
    auto freshColours = [](const QStringList &lines) {
        TvdxSyntaxMemo m;
        m.resize(600, 300);
        m.show();
        m.SetSyntax(QStringLiteral("VevuvaRirivo"));
        m.SetLines(lines);
        m.viewport()->grab();
        return m.SynAttributes().GetAllAttributes();
    };
    memo->SetPos(3, 3);
    const QImage before = memo->viewport()->grab().toImage();
    const QByteArray colours = memo->SynAttributes().GetAllAttributes();
    ASSERT_EQ(colours, freshColours(memo->Lines()));
    // Inside the comment, then closing it early: the lines below it change
    // colour, the ones above keep theirs.
    QTest::keyClicks(memo.get(), QStringLiteral("ab"));
    memo->viewport()->grab();
    EXPECT_EQ(memo->SynAttributes().GetAllAttributes(), freshColours(memo->Lines()));
    QTest::keyClicks(memo.get(), QStringLiteral("} w"));
    memo->viewport()->grab();
    const QByteArray closed = memo->SynAttributes().GetAllAttributes();
    EXPECT_EQ(closed, freshColours(memo->Lines()));
    EXPECT_EQ(memo->SynAttributes().GetLine(0), QByteArray(5, char(caKeyword)));
    EXPECT_EQ(int(memo->SynAttributes().GetLine(3)[6]), caText); // y, no longer in the comment
    // One undo takes back ab and the later text together, since they were typed without a break;
    // the paints in between do not split the step.
    QTest::keyClick(memo.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(memo->Lines().at(2), QStringLiteral("  x := 1;"));
    // The grab stands before the comparison of the bytes because painting is what lexes the
    // visible lines again after the undo.
    EXPECT_EQ(memo->viewport()->grab().toImage(), before);
    EXPECT_EQ(memo->SynAttributes().GetAllAttributes(), colours);
}

} // namespace
