// Event-handler code: templates per language, finding handlers outside
// comments, the main block and the inserted handler text.
#include "designer/scripteditor/vdxCodeUtils.h"

#include <gtest/gtest.h>

namespace {

// The language names are the keys of each lookup below. Scripts are plain lists of lines:
// AddEventHandler and GenerateEmptyCode change the list they are given, the Locate functions just
// read it, and positions count from 0, with -1 for nothing found.
const QString kPascal = QStringLiteral("VevuvaRirivo");
const QString kCpp = QStringLiteral("D++Edirud");
const QString kBasic = QStringLiteral("DadavOvurid");
const QString kJs = QStringLiteral("JScript");

TEST(CodeUtils, TemplatesAndParameters)
{
    RegisterCodeTemplates();
    EXPECT_EQ(GetTemplateAttribute(kPascal, QStringLiteral("proc")), QStringLiteral("procedure"));
    EXPECT_EQ(GetTemplateAttribute(kPascal, QStringLiteral("lastend")), QStringLiteral("end."));
    // "end" is not found inside "endproc" or "lastend".
    EXPECT_EQ(GetTemplateAttribute(kPascal, QStringLiteral("end")), QStringLiteral("end"));
    EXPECT_EQ(GetTemplateAttribute(kBasic, QStringLiteral("openquote")), QStringLiteral("/\\"));
    // Basic has no word that opens a block, so the attribute is empty. The sub expected further
    // down therefore has a blank line where the Pascal handler has "begin".
    EXPECT_EQ(GetTemplateAttribute(kBasic, QStringLiteral("begin")), QString());
    // An unknown language answers with an empty string, the same as a missing attribute, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(GetTemplateAttribute(QStringLiteral("Cobol"), QStringLiteral("proc")), QString());
    // The same kind of event is written differently in each language: type before name here, name
    // before type with the closing semicolon in Pascal, and names alone in JScript.
    EXPECT_EQ(GetEventParams(QStringLiteral("TvdxNotifyEvent"), kCpp), QStringLiteral("(TvdxComponent Sender)"));
    EXPECT_EQ(GetEventParams(QStringLiteral("TvdxMouseLeaveViewEvent"), kPascal),
              QStringLiteral("(Sender: TvdxView; var Modified: Boolean);"));
    EXPECT_EQ(GetEventParams(QStringLiteral("TvdxRunDialogsEvent"), kJs), QStringLiteral("(&Result)"));
    EXPECT_EQ(GetEventParams(QStringLiteral("TNoSuchEvent"), kJs), QString());
}

TEST(CodeUtils, HandlerInsertedBeforeTheMainBegin)
{
    QStringList l;
    for (int i = 0; i < 9; ++i)
        l << QStringLiteral("// line %1").arg(i);
    // The main "begin" lands at index 9, after the nine comment lines. The inner begin and end
    // cancel out, and the quoted 'end' must not count, or the pairing would settle on the wrong
    // "begin".
    l << QStringLiteral("begin") << QStringLiteral("  if x then") << QStringLiteral("  begin")
      << QStringLiteral("    y := 'end';") << QStringLiteral("  end;") << QStringLiteral("end.");
    EXPECT_EQ(LocateMainBlock(l, kPascal), 9);
    // The result is the insertion index plus 3, here 9 + 3 = 12: the closing "end;" counted from
    // 0, or the empty body line counted from 1.
    EXPECT_EQ(AddEventHandler(l, kPascal, QStringLiteral("TvdxNotifyEvent"), QStringLiteral("Memo1OnClick")), 12);
    // Five lines go in, the last one blank as a separator, so the old main "begin" moves from 9 to
    // 14 and is the sixth line compared.
    EXPECT_EQ(l.mid(9, 6), QStringList({"procedure Memo1OnClick(Sender: TvdxComponent);", "begin", "", "end;", "",
                                        "begin"}));
    // The name is given in lower case on purpose: Pascal names match whatever their case.
    EXPECT_EQ(LocateEventHandler(l, kPascal, QStringLiteral("memo1onclick")), 9);
}

TEST(CodeUtils, BlockWordsCountAsWholeWordsOutsideStringsAndComments)
{
    const QStringList l{QStringLiteral("var Ending: Integer;"), QStringLiteral("begin"),
                        QStringLiteral("  s := 'begin';"), QStringLiteral("  Ending := 1; // end"),
                        QStringLiteral("  { end of"), QStringLiteral("    the end }"), QStringLiteral("end.")};
    // Just the "begin" at 1 and the final "end." count. "Ending", the quoted word, the line
    // comment and the brace comment that runs over two lines must all be skipped.
    EXPECT_EQ(LocateMainBlock(l, kPascal), 1);
}

TEST(CodeUtils, CppHandlerAndEmptyPrograms)
{
    QStringList l;
    GenerateEmptyCode(l, kCpp);
    EXPECT_EQ(l, QStringList({"{", "", "}"}));
    // The main block's brace is at 0, so the handler goes to the very top and the result is 0 + 3.
    EXPECT_EQ(AddEventHandler(l, kCpp, QStringLiteral("TvdxNotifyEvent"), QStringLiteral("Memo1OnClick")), 3);
    EXPECT_EQ(l.mid(0, 5), QStringList({"void Memo1OnClick(TvdxComponent Sender)", "{", "", "}", ""}));
    // The list still holds the C++ handler and program here. Generating replaces the content
    // instead of adding to it, and for JScript that leaves an empty list.
    GenerateEmptyCode(l, kPascal);
    EXPECT_EQ(l, QStringList({"begin", "", "end."}));
    GenerateEmptyCode(l, kJs);
    EXPECT_TRUE(l.isEmpty());
}

TEST(CodeUtils, LanguagesWithoutMainBlockAppendAtTheEnd)
{
    QStringList l{QStringLiteral("x = 1"), QStringLiteral("ShowMessage(x)")};
    // Without a main block to stay in front of, the handler follows the two existing lines, at
    // index 2, which gives 2 + 3 = 5.
    EXPECT_EQ(AddEventHandler(l, kBasic, QStringLiteral("TvdxNotifyEvent"), QStringLiteral("Memo1OnClick")), 5);
    EXPECT_EQ(l, QStringList({"x = 1", "ShowMessage(x)", "sub Memo1OnClick(Sender)", "", "", "end sub", ""}));
}

TEST(CodeUtils, ScriptWithoutMainBlockGetsNoHandler)
{
    QStringList l{QStringLiteral("procedure A;"), QStringLiteral("begin end;")};
    // Pascal needs a main block to insert before. When none is found the answer is -1 and the
    // script must stay as it was, which the size check confirms.
    EXPECT_EQ(AddEventHandler(l, kPascal, QStringLiteral("TvdxNotifyEvent"), QStringLiteral("B")), -1);
    EXPECT_EQ(l.size(), 2);
    // An "end." with no "begin" before it: the search has to stop at the edge of the list and
    // report -1.
    QStringList one{QStringLiteral("end.")};
    EXPECT_EQ(LocateMainBlock(one, kPascal), -1);
}

TEST(CodeUtils, HandlersListedOnlyOutsideCommentsWithTheirParameters)
{
    // Index 0 shows that the keyword's case does not matter. Memo2 is expected to be left out
    // because of the comment after its declaration, Memo3 and Memo5 because they lie inside
    // comments, and Key because its parameters belong to another event type.
    const QStringList l{QStringLiteral("PROCEDURE Memo1OnClick(Sender: TvdxComponent);"),
                        QStringLiteral("procedure Memo2OnClick(Sender: TvdxComponent); // two"),
                        QStringLiteral("{ procedure Memo3OnClick(Sender: TvdxComponent); }"),
                        QStringLiteral("procedure Memo4OnClick(Sender: TvdxComponent);"),
                        QStringLiteral("{"),
                        QStringLiteral("procedure Memo5OnClick(Sender: TvdxComponent);"),
                        QStringLiteral("}"),
                        QStringLiteral("procedure Key(Sender: TvdxComponent; var Key: Char);"),
                        QStringLiteral("begin"),
                        QStringLiteral("end.")};
    QStringList handlers;
    GetEventHandlers(l, kPascal, QStringLiteral("TvdxNotifyEvent"), handlers);
    EXPECT_EQ(handlers, QStringList({"Memo1OnClick", "Memo4OnClick"}));
    // The same list is passed again without clearing it: the second call must drop the names found
    // by the first.
    GetEventHandlers(l, kPascal, QStringLiteral("TvdxKeyPressEvent"), handlers);
    EXPECT_EQ(handlers, QStringList({"Key"}));
    EXPECT_EQ(LocateEventHandler(l, kPascal, QStringLiteral("Memo5OnClick")), -1);
    EXPECT_EQ(LocateEventHandler(l, kPascal, QStringLiteral("Memo4OnClick")), 3);
}

} // namespace
