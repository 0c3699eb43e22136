// The vd-layout tool: wrapped lines with their paragraph flags, then height,
// width and whether a word was cut; bad arguments end with a message.
#include "common/TestSupport.h"
#include <QProcess>
#include <gtest/gtest.h>

#ifdef VD_LAYOUT_TOOL
namespace {

// The -1 stays unless the tool finishes in time, so a tool that hangs or fails to start matches
// neither the 0 nor the 2 that the tests expect.
struct ToolRun {
    int rc = -1;
    QString out, err;
};

ToolRun runTool(const QStringList &args)
{
    // On the early return below, the destructor of QProcess kills a tool that is still running and
    // waits for it, so no process outlives the call.
    QProcess p;
    p.start(QStringLiteral(VD_LAYOUT_TOOL), args);
    ToolRun r;
    if (!p.waitForFinished(vdtest::kEventDeadlineMs))
        return r;
    r.rc = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(LayoutToolTest, FixedAdvancesWrapAtTheLastBlank)
{
    // Each character advances 60 / 6.25 = 9.6. Nine of them take 86.4 and fit into 100, while
    // "aaaa bbbb cccc" would need 14 x 9.6 = 134.4, so the break falls before the third word.
    const ToolRun r = runTool({QStringLiteral("--advance"), QStringLiteral("60"), QStringLiteral("--width"),
                               QStringLiteral("100"), QStringLiteral("aaaa bbbb cccc dddd")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    // The final newline would give an empty last piece. Without it, two text lines and three
    // summary lines make the five expected.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("1\taaaa bbbb"));
    EXPECT_EQ(lines[1], QStringLiteral("2\tcccc dddd"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("height\t")));
    EXPECT_EQ(lines[3], QStringLiteral("width\t86.4")); // 9 x 60 / 6.25
    EXPECT_EQ(lines[4], QStringLiteral("ForcedWordBreak\t0"));
}

TEST(LayoutToolTest, CutWordsTagsAndRealFonts)
{
    // Twelve letters need 115.2 against a width of 50 and hold no blank, so the word itself must
    // be cut.
    ToolRun r = runTool({QStringLiteral("--advance"), QStringLiteral("60"), QStringLiteral("--width"),
                         QStringLiteral("50"), QStringLiteral("abcdefghijkl")});
    ASSERT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("ForcedWordBreak\t1"))) << r.out.toStdString();
    r = runTool({QStringLiteral("--tags"), QStringLiteral("--advance"), QStringLiteral("60"),
                 QStringLiteral("--width"), QStringLiteral("100"), QStringLiteral("<b>aaaa</b> bbbb")});
    ASSERT_EQ(r.rc, 0);
    // The text fits on one line only if the tags take no width: 9 x 9.6 = 86.4, but 16 x 9.6 =
    // 153.6 with them counted. The 3 joins the 1 of a first line and the 2 of a last line.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("3\taaaa bbbb\n"))) << r.out.toStdString();
    r = runTool({QStringLiteral("--font"), QStringLiteral("DejaVu Sans"), QStringLiteral("--size"),
                 QStringLiteral("12"), QStringLiteral("--rtl"), QStringLiteral("--width"), QStringLiteral("60"),
                 QStringLiteral(u"שלום עולם שלום עולם")});
    ASSERT_EQ(r.rc, 0);
    // Three summary lines plus two text lines give five newlines. It is a lower bound because the
    // advances of a real font decide the exact number of lines.
    EXPECT_GE(r.out.count(u'\n'), 5) << "wrapped into at least two lines: " << r.out.toStdString();
}

TEST(LayoutToolTest, BadArgumentsEndWithAMessage)
{
    // In turn: no width at all, a width that is not a number, a size of zero and a negative
    // advance.
    for (const QStringList &args :
         {QStringList{QStringLiteral("text")}, QStringList{QStringLiteral("--width"), QStringLiteral("x"), QStringLiteral("t")},
          QStringList{QStringLiteral("--width"), QStringLiteral("10"), QStringLiteral("--size"), QStringLiteral("0"),
                      QStringLiteral("t")},
          QStringList{QStringLiteral("--width"), QStringLiteral("10"), QStringLiteral("--advance"),
                      QStringLiteral("-3"), QStringLiteral("t")}}) {
        const ToolRun r = runTool(args);
        EXPECT_EQ(r.rc, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("vd-layout: "))) << r.err.toStdString();
    }
}

} // namespace
#endif
