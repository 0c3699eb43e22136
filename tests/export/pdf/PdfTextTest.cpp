// The text of memo views in PDF pages: the operators written for the
// layout cases, and what qpdf and poppler read back from whole files.
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "export/pdf/vdxExportHelpers.h"
#include "export/pdf/vdxExportPDFText.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxDrawText.h"

#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace pdftest;

namespace {

void setMemo(TvdxMemoView &m, const QString &text, double w = 200, double h = 60, const QString &face = "Arial",
             int size = 10)
{
    m.SetBounds(20, 20, w, h);
    m.SetText(text);
    m.Font()->SetName(face);
    m.Font()->SetSize(size);
    m.Font()->SetColor(clBlack);
}

// One page, uncompressed, so the content stream can be read as text.
class TextPage {
public:
    explicit TextPage(const QString &file, bool embed = false)
    {
        page.SetBounds(0, 0, 600, 600);
        f.SetShowDialog(false);
        f.SetCompressed(false);
        f.SetEmbeddedFonts(embed);
        f.SetFileName(file);
        ok = f.DoStart();
        if (ok)
            f.StartPage(&page, 0);
    }
    void finish()
    {
        f.FinishPage(&page, 0);
        f.Finish();
    }
    QString content() const { return QString::fromLatin1(f.PageContent()); }

    TvdxReportPage page;
    TvdxPDFExport f{nullptr, true};
    bool ok = false;
};

int count(const QString &text, const QString &what) { return int(text.count(what)); }

// The operands of the first "Td" after skip others.
QPointF td(const QString &content, int skip = 0)
{
    const QRegularExpression re(QStringLiteral("([-0-9.]+) ([-0-9.]+) Td"));
    auto it = re.globalMatch(content);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == skip)
            return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return QPointF(-1, -1);
}

ToolResult tool(const QString &name, const QStringList &args) { return runTool(name, args); }

} // namespace

TEST(PdfText, TJBodyCarriesFractionsAcrossSpaces)
{
    // 0x24 "A", 3 the space glyph.
    EXPECT_EQ(SpacedGlyphsToTJ({0x24, 3, 0x25, 3, 0x26}, -250.5, 3), QByteArray("00240003>-250<00250003>-251<0026"));
    EXPECT_EQ(SpacedGlyphsToTJ({0x24, 3, 0x25}, 0, 3), QByteArray("002400030025"));
    EXPECT_EQ(SpacedGlyphsToTJ({}, 12, 3), QByteArray());
    // The space is the font's glyph of U+0020, whatever its index: glyph 3
    // is then an ordinary glyph.
    EXPECT_EQ(SpacedGlyphsToTJ({0x24, 9, 3, 0x25}, -100, 9), QByteArray("00240009>-100<00030025"));
    TRemapedString line;
    line.Data = {1, 2, 3};
    line.CharWidth = {500, 600, 250};
    line.IsSpace = {false, false, true};
    // Deltas 10.4, 20.4 averaged to 15.4; the last glyph gets no number.
    EXPECT_EQ(GlyphsToTJ(line, {489.6, 579.6, 250}, true), QByteArray("0001>15<0002>16<0003"));
    EXPECT_EQ(GlyphsToTJ(line, {500, 600, 250}, false), QByteArray("000100020003"));
}

TEST(PdfText, SimulatedStylesOfFacesWithoutThem)
{
    TvdFont f;
    f.SetName(QStringLiteral("Tahoma"));
    f.SetSize(14);
    f.SetStyle(TvdFont::TFontStyles(TvdFont::fsItalic | TvdFont::fsBold));
    EXPECT_EQ(ItalicSimulation(f), QStringLiteral("1 0 0.25 1"));
    EXPECT_TRUE(BoldSimulation(f).isEmpty()); // Tahoma has a real bold
    f.SetName(QStringLiteral("Arial Black"));
    f.SetColor(clRed);
    EXPECT_EQ(BoldSimulation(f), QStringLiteral("2 Tr 0.40 w 1 0 0 RG"));
    f.SetName(QStringLiteral("Arial"));
    EXPECT_TRUE(ItalicSimulation(f).isEmpty());
    f.SetSize(10);
    EXPECT_DOUBLE_EQ(EMFFontSize(f), 10.0);
    f.SetName(QStringLiteral("Liberation Sans"));
    EXPECT_DOUBLE_EQ(EMFFontSize(f), 10.0);
}

// Each case sets up one memo, exports it on a page and checks the operators.
TEST(PdfText, OperatorsForTheLayoutCases)
{
    struct Case {
        const char *name;
        std::function<void(TvdxMemoView &)> setup;
        std::function<void(const QString &content)> check;
    };
    const QString para = QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen");
    const Case cases[] = {
        {"empty text: fill, clip and frame, no text object",
         [](TvdxMemoView &m) {
             setMemo(m, QString());
             qobject_cast<TvdxBrushFill *>(m.Fill())->SetBackColor(clYellow);
             m.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftTop));
         },
         [](const QString &c) {
             EXPECT_EQ(count(c, "BT"), 0) << c.toStdString();
             EXPECT_EQ(count(c, "\r\nW\r\nn\r\n"), 1) << c.toStdString();
             EXPECT_TRUE(c.contains(QStringLiteral("1 1 0 rg"))) << c.toStdString();
             EXPECT_GE(count(c, "S\r\n"), 1) << "frame";
         }},
        {"size 10 written as 10.000, the report's size",
         [](TvdxMemoView &m) { setMemo(m, QStringLiteral("Hello")); },
         [](const QString &c) {
             EXPECT_TRUE(c.contains(QStringLiteral("/F0 10.000 Tf"))) << c.toStdString();
             EXPECT_EQ(count(c, "> Tj"), 1);
         }},
        {"block paragraph: all lines but the last justified",
         [&](TvdxMemoView &m) {
             setMemo(m, para, 150, 100);
             m.SetHAlign(TvdxCustomMemoView::haBlock);
         },
         [](const QString &c) {
             const int tj = count(c, "> Tj"), TJ = count(c, ">] TJ");
             EXPECT_EQ(tj, 1) << c.toStdString();
             EXPECT_GE(TJ, 2) << c.toStdString();
         }},
        {"block line without a space: Tj",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Supercalifragilistic"));
             m.SetHAlign(TvdxCustomMemoView::haBlock);
         },
         [](const QString &c) {
             EXPECT_EQ(count(c, ">] TJ"), 0);
             EXPECT_EQ(count(c, "> Tj"), 1);
         }},
        {"word wrap breaks a long text into lines",
         [&](TvdxMemoView &m) { setMemo(m, para, 120, 200); },
         [](const QString &c) { EXPECT_GE(count(c, "BT"), 3) << c.toStdString(); }},
        {"no word wrap keeps one line",
         [&](TvdxMemoView &m) {
             setMemo(m, para, 120, 200);
             m.SetWordWrap(false);
         },
         [](const QString &c) { EXPECT_EQ(count(c, "BT"), 1) << c.toStdString(); }},
        {"underline 1.2 points below the baseline, 0.80 wide",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Under"));
             m.Font()->SetStyle(TvdFont::fsUnderline);
         },
         [](const QString &c) {
             const QPointF p = td(c);
             EXPECT_TRUE(c.contains(QStringLiteral("0.80 w"))) << c.toStdString();
             EXPECT_TRUE(c.contains(Fixed2(p.x()) + u' ' + Fixed2(p.y() - 1.2) + QStringLiteral(" m")))
                 << c.toStdString();
             // The rule runs to the line's right end.
             EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\d+\\.\\d\\d ")
                                            + QRegularExpression::escape(Fixed2(p.y() - 1.2)) + QStringLiteral(" l\\r"))
                             .match(c)
                             .hasMatch())
                 << c.toStdString();
         }},
        {"strike-out 2.8 points above the baseline",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Struck"));
             m.Font()->SetStyle(TvdFont::fsStrikeOut);
         },
         [](const QString &c) {
             const QPointF p = td(c);
             EXPECT_TRUE(c.contains(QStringLiteral("0.57 w"))) << c.toStdString();
             EXPECT_TRUE(c.contains(Fixed2(p.x()) + u' ' + Fixed2(p.y() + 2.8) + QStringLiteral(" m")))
                 << c.toStdString();
             // The rule runs to the line's right end.
             EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n\\d+\\.\\d\\d ")
                                            + QRegularExpression::escape(Fixed2(p.y() + 2.8)) + QStringLiteral(" l\\r"))
                             .match(c)
                             .hasMatch())
                 << c.toStdString();
         }},
        {"ruled lines of an underlined memo",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Ruled"), 200, 60);
             m.SetUnderlinesTextMode(TvdxCustomMemoView::ulmUnderlinesAll);
         },
         [](const QString &c) { EXPECT_GE(count(c, " l\r\nS"), 3) << c.toStdString(); }},
        {"negative gap goes to the vector path",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Vector text"));
             m.SetGapX(-2);
         },
         [](const QString &c) {
             EXPECT_EQ(count(c, "%--Vector Begin"), 1) << c.toStdString();
             EXPECT_EQ(count(c, "%--Vector End"), 1);
             EXPECT_GE(count(c, "BT"), 1);
         }},
        {"bold face of its own: no simulation",
         [](TvdxMemoView &m) {
             setMemo(m, QStringLiteral("Bold"));
             m.Font()->SetStyle(TvdFont::fsBold);
         },
         [](const QString &c) { EXPECT_EQ(count(c, "Tr"), 0) << c.toStdString(); }},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        vdtest::TempDir tmp;
        TextPage p(tmp.file("t.pdf"));
        ASSERT_TRUE(p.ok);
        TvdxMemoView m;
        cs.setup(m);
        p.f.ExportObject(&m);
        cs.check(p.content());
        p.finish();
        const ToolResult check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), tmp.file("t.pdf")});
        if (check.ran) {
            EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        }
    }
}

TEST(PdfText, AlignmentMovesTheLineInsideTheBox)
{
    // x of one line for each alignment; the box is 200 px from x = 20 px.
    auto lineX = [](TvdxCustomMemoView::TvdxHAlign align, bool rtl) {
        vdtest::TempDir tmp;
        TextPage p(tmp.file("a.pdf"));
        TvdxMemoView m;
        setMemo(m, QStringLiteral("Short line"));
        m.SetHAlign(align);
        m.SetRTLReading(rtl);
        p.f.ExportObject(&m);
        return td(p.content()).x();
    };
    const double left = lineX(TvdxCustomMemoView::haLeft, false);
    const double center = lineX(TvdxCustomMemoView::haCenter, false);
    const double right = lineX(TvdxCustomMemoView::haRight, false);
    EXPECT_NEAR(left, (20 + 2) * 0.75, 0.01);
    EXPECT_GT(center, left + 10);
    EXPECT_NEAR(center - left, (right - left) / 2, 0.02);
    // Right-to-left block text sits on the right, as right-aligned text does.
    EXPECT_NEAR(lineX(TvdxCustomMemoView::haBlock, true), right, 0.6);
}

TEST(PdfText, VerticalAlignmentMovesTheBaseline)
{
    auto baseline = [](TvdxCustomMemoView::TvdxVAlign align) {
        vdtest::TempDir tmp;
        TextPage p(tmp.file("v.pdf"));
        TvdxMemoView m;
        setMemo(m, QStringLiteral("Line"), 200, 100);
        m.SetVAlign(align);
        p.f.ExportObject(&m);
        return td(p.content()).y();
    };
    const double top = baseline(TvdxCustomMemoView::vaTop);
    const double center = baseline(TvdxCustomMemoView::vaCenter);
    const double bottom = baseline(TvdxCustomMemoView::vaBottom);
    EXPECT_GT(top, center);
    EXPECT_GT(center, bottom);
    EXPECT_NEAR(top - center, center - bottom, 0.02);
}

TEST(PdfText, FieldAppearanceHighlightsOneLine)
{
    vdtest::TempDir tmp;
    TextPage p(tmp.file("h.pdf"));
    TvdxMemoView m;
    setMemo(m, QStringLiteral("zero\r\none\r\ntwo\r\nthree"), 200, 100);
    const double top = p.f.WriteText(&m, true, 2);
    const QString c = p.content();
    EXPECT_TRUE(c.startsWith(QStringLiteral("/Tx BMC"))) << c.toStdString();
    EXPECT_TRUE(c.trimmed().endsWith(QStringLiteral("EMC")));
    EXPECT_EQ(count(c, " re\r\nf\r\n"), 1) << c.toStdString();
    EXPECT_EQ(count(c, PdfColorStr(clHighlightText) + QStringLiteral(" rg")), 1);
    EXPECT_EQ(count(c, "BT"), 4);
    // The box comes right before the third line's text.
    const qsizetype box = c.indexOf(QStringLiteral(" re\r\n"));
    EXPECT_EQ(c.left(box).count(QStringLiteral("BT")), 2);
    EXPECT_LT(top, 5);
}

TEST(PdfText, RotatedMemoIsWrittenAsTurnedRuns)
{
    vdtest::TempDir tmp;
    TextPage p(tmp.file("r.pdf"));
    TvdxMemoView m;
    setMemo(m, QStringLiteral("Turned text"), 40, 200);
    m.SetRotation(90);
    p.f.WriteText(&m, true, -1);
    const QString c = p.content();
    EXPECT_EQ(count(c, "%--Vector Begin"), 1) << c.toStdString();
    EXPECT_TRUE(c.contains(QStringLiteral("0 1 -1 0 "))) << c.toStdString();
    EXPECT_TRUE(c.contains(QStringLiteral(" cm"))) << c.toStdString();
    p.finish();
    const ToolResult text = tool(QStringLiteral("pdftotext"), {tmp.file("r.pdf"), QStringLiteral("-")});
    if (text.ran) {
        EXPECT_TRUE(text.output.simplified().contains(QStringLiteral("Turned text"))) << text.output.toStdString();
    }
}

// Whole files: qpdf accepts them, pdftotext gives the text back and pdffonts
// lists the fonts, embedded as subsets with or without the option.
TEST(PdfText, ReadersGetTheTextAndTheFontsBack)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    struct Case {
        const char *name;
        QString text;
        QString face;
        TvdFont::TFontStyles style;
        bool rtl;
        QString expected; // what pdftotext gives back
    };
    const QList<Case> cases = {
        {"latin", QStringLiteral("Copper wire 2.5 mm"), QStringLiteral("Arial"), {}, false,
         QStringLiteral("Copper wire 2.5 mm")},
        {"serif bold", QStringLiteral("Invoice Nr 007"), QStringLiteral("Times New Roman"), TvdFont::fsBold, false,
         QStringLiteral("Invoice Nr 007")},
        {"mono", QStringLiteral("SN-0042"), QStringLiteral("Courier New"), {}, false, QStringLiteral("SN-0042")},
        {"accents and ligature", QStringLiteral("Größe office"), QStringLiteral("Arial"), {}, false,
         QStringLiteral("Größe office")},
        {"right to left", QStringLiteral("שלום"), QStringLiteral("Tahoma"), {}, true, QStringLiteral("שלום")},
        {"character no font has", QStringLiteral("Box \U0010FFFD end"), QStringLiteral("Arial"), {}, false,
         QStringLiteral("end")},
    };
    for (const bool embed : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (embed ? " embedded" : " not embedded"));
            vdtest::TempDir tmp;
            const QString file = tmp.file("f.pdf");
            {
                TextPage p(file, embed);
                ASSERT_TRUE(p.ok);
                TvdxMemoView m;
                setMemo(m, c.text, 300, 40, c.face, 12);
                m.Font()->SetStyle(c.style);
                m.SetRTLReading(c.rtl);
                p.f.ExportObject(&m);
                p.finish();
            }
            const ToolResult check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
            if (check.ran) {
                EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
            }
            const ToolResult text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                       file, QStringLiteral("-")});
            ASSERT_TRUE(text.ran);
            EXPECT_TRUE(text.output.simplified().contains(c.expected)) << text.output.toStdString();
            const ToolResult fonts = tool(QStringLiteral("pdffonts"), {file});
            ASSERT_TRUE(fonts.ran);
            const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
            ASSERT_EQ(rows.size(), 1) << fonts.output.toStdString();
            EXPECT_TRUE(rows[0].contains(QStringLiteral("CID TrueType"))) << fonts.output.toStdString();
            EXPECT_TRUE(rows[0].contains(QStringLiteral("Identity-H")));
            // Columns: emb sub uni object ID.
            const QStringList cols = rows[0].split(u' ', Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 6);
            // Embedded with or without the option: the text is glyph indices
            // of the font's own file, which a reader cannot map otherwise.
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << fonts.output.toStdString();
            EXPECT_EQ(cols[cols.size() - 3], QStringLiteral("yes")) << "ToUnicode map";

            const QByteArray pdf = vdtest::readFile(file);
            const QRegularExpression length1(QStringLiteral("/Length1 (\\d+)"));
            const auto m = length1.match(QString::fromLatin1(pdf));
            EXPECT_TRUE(m.hasMatch());
            if (m.hasMatch()) {
                // The embedded file is a subset, far smaller than the installed font.
                const qint64 installed = QFileInfo(ttftest::installedFontFile(c.face)).size();
                EXPECT_GT(m.captured(1).toLongLong(), 0);
                EXPECT_LT(m.captured(1).toLongLong() * 2, installed) << installed;
            }
        }
    }
}

// Characters the memo's font lacks are written in fonts that have them, each
// embedded as a subset of its own with its own character map: readers give
// the text back exactly, and every run draws ink.
TEST(PdfText, CharactersTheFontLacksComeBackFromFontsThatHaveThem)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const QStringList words = {QStringLiteral(u"Zażółć"), QStringLiteral(u"λόγος"), QStringLiteral(u"Жук"),
                               QStringLiteral(u"مرحبا"),  QStringLiteral(u"中文"),    QStringLiteral(u"ひらがな"),
                               QStringLiteral(u"😀")};
    for (const bool embed : {true, false}) {
        SCOPED_TRACE(embed ? "embedded" : "not embedded");
        vdtest::TempDir tmp;
        const QString file = tmp.file("scripts.pdf");
        QString content;
        {
            TextPage p(file, embed);
            ASSERT_TRUE(p.ok);
            TvdxMemoView m;
            setMemo(m, words.join(u'\n'), 300, 7 * 22, QStringLiteral("Arial"), 12);
            p.f.ExportObject(&m);
            content = p.content();
            p.finish();
        }
        const ToolResult check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        if (check.ran) {
            EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        }
        const ToolResult text =
            tool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
        ASSERT_TRUE(text.ran);
        // pdftotext marks a right-to-left line with embedding controls.
        QString back = text.output;
        back.remove(QChar(0x202B)).remove(QChar(0x202C)).remove(u'\f');
        EXPECT_EQ(back.split(u'\n', Qt::SkipEmptyParts), words) << text.output.toStdString();
        // One font for the memo's own, one for each family standing in (the
        // very family the screen draws with); all embedded subsets with a
        // character map.
        const ToolResult fonts = tool(QStringLiteral("pdffonts"), {file});
        const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
        for (const QString &word : words.mid(3)) {
            const QString family = FallbackFamily(QStringLiteral("Arial"), 400, false, word.toUcs4().value(0));
            ASSERT_FALSE(family.isEmpty()) << qPrintable(word);
            EXPECT_TRUE(fonts.output.contains(u'+' + family + u' ')) << qPrintable(family) << fonts.output.toStdString();
        }
        EXPECT_GE(rows.size(), 3) << fonts.output.toStdString();
        for (const QString &row : rows) {
            const QStringList cols = row.split(u' ', Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 6);
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << qPrintable(row);
            EXPECT_EQ(cols[cols.size() - 4], QStringLiteral("yes")) << qPrintable(row);
            EXPECT_EQ(cols[cols.size() - 3], QStringLiteral("yes")) << qPrintable(row);
        }
        // No glyph is the empty box (glyph 0) of any font.
        const QRegularExpression hex(QStringLiteral("<([0-9A-F]{4,})>"));
        EXPECT_TRUE(hex.match(content).hasMatch()) << content.toStdString();
        for (auto it = hex.globalMatch(content); it.hasNext();) {
            const QString glyphs = it.next().captured(1);
            for (qsizetype at = 0; at + 4 <= glyphs.size(); at += 4)
                EXPECT_NE(glyphs.mid(at, 4), QStringLiteral("0000")) << qPrintable(glyphs);
        }
        // Every word has ink where the reader places it.
        const QString png = tmp.file("page");
        ASSERT_TRUE(tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
                                                      QStringLiteral("-singlefile"), file, png})
                        .ran);
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        const ToolResult box = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
        const QRegularExpression word(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
        // Right-to-left words are drawn in reading order, letter by letter,
        // which poppler takes as a word per letter: the boxes are counted
        // by line.
        QSet<QString> seenLines;
        for (auto it = word.globalMatch(box.output); it.hasNext();) {
            const auto m = it.next();
            seenLines.insert(m.captured(2));
            const double k = 144.0 / 72;
            const QRect r(QPoint(int(m.captured(1).toDouble() * k), int(m.captured(2).toDouble() * k)),
                          QPoint(int(m.captured(3).toDouble() * k), int(m.captured(4).toDouble() * k)));
            int ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    ink += page.valid(x, y) && qGray(page.pixel(x, y)) < 128;
            EXPECT_GT(ink, r.width()) << qPrintable(m.captured(5));
        }
        EXPECT_EQ(seenLines.size(), words.size()) << box.output.toStdString();
    }
}

TEST(PdfText, EachPageListsItsOwnFonts)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString file = tmp.file("pages.pdf");
    {
        TvdxReportPage page;
        page.SetBounds(0, 0, 400, 400);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetEmbeddedFonts(true);
        f.SetFileName(file);
        ASSERT_TRUE(f.DoStart());
        const char *faces[] = {"Arial", "Courier New", "Arial"};
        for (int i = 0; i < 3; ++i) {
            f.StartPage(&page, i);
            TvdxMemoView m;
            setMemo(m, QStringLiteral("Page %1").arg(i + 1), 200, 40, QString::fromLatin1(faces[i]));
            f.ExportObject(&m);
            f.FinishPage(&page, i);
        }
        f.Finish();
    }
    const ToolResult check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (check.ran) {
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    }
    for (int i = 1; i <= 3; ++i) {
        const ToolResult text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(i),
                                                                   QStringLiteral("-l"), QString::number(i), file,
                                                                   QStringLiteral("-")});
        EXPECT_EQ(text.output.simplified(), QStringLiteral("Page %1").arg(i));
        const ToolResult fonts = tool(QStringLiteral("pdffonts"), {QStringLiteral("-f"), QString::number(i),
                                                                   QStringLiteral("-l"), QString::number(i), file});
        EXPECT_EQ(fonts.output.split(u'\n', Qt::SkipEmptyParts).size(), 3) << fonts.output.toStdString();
    }
    // Two fonts for the document, the first shared by pages 1 and 3.
    const ToolResult all = tool(QStringLiteral("pdffonts"), {file});
    EXPECT_EQ(all.output.split(u'\n', Qt::SkipEmptyParts).size(), 4) << all.output.toStdString();
}

TEST(PdfText, VectorRunsLandWhereLaidOutText)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    // The word's box as pdftotext -bbox reads it, for a memo written as
    // text and one written through its vector runs.
    auto wordBox = [](double gapX) {
        vdtest::TempDir tmp;
        const QString file = tmp.file("b.pdf");
        {
            TextPage p(file);
            TvdxMemoView m;
            setMemo(m, QStringLiteral("Placed"));
            m.SetGapX(gapX);
            p.f.ExportObject(&m);
            p.finish();
        }
        const ToolResult r = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
        const QRegularExpression re(QStringLiteral("xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\""));
        const auto m = re.match(r.output);
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-100, -100);
    };
    const QPointF text = wordBox(0), vector = wordBox(-0.5);
    EXPECT_NEAR(text.x(), 15, 1);
    EXPECT_NEAR(vector.x(), text.x(), 2);
    EXPECT_NEAR(vector.y(), text.y(), 3);
}

// Faces without a bold or italic of their own get them drawn: stroked
// glyphs s/35 points wide, and a slanted text matrix.
TEST(PdfText, SimulatedStylesInTheContent)
{
    const struct {
        const char *face;
        TvdFont::TFontStyle style;
        QString expected;
    } cases[] = {
        {"Arial Black", TvdFont::fsBold, QStringLiteral("\r\n2 Tr 0.29 w 0 0 0 RG\r\n")},
        {"Tahoma", TvdFont::fsItalic, QStringLiteral("\r\n1 0 0.25 1 ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        vdtest::TempDir tmp;
        TextPage p(tmp.file("s.pdf"));
        ASSERT_TRUE(p.ok);
        TvdxMemoView m;
        setMemo(m, QStringLiteral("Styled"), 200, 40, QString::fromLatin1(c.face), 10);
        m.Font()->SetStyle(c.style);
        p.f.ExportObject(&m);
        const QString content = p.content();
        EXPECT_TRUE(content.contains(c.expected)) << content.toStdString();
        if (c.style == TvdFont::fsItalic) {
            // The slanted matrix sits where the line starts.
            const QPointF at = td(content);
            EXPECT_TRUE(content.contains(QStringLiteral("1 0 0.25 1 ") + PairToStr(3, at.x(), at.y())
                                         + QStringLiteral(" Tm")))
                << content.toStdString();
        } else {
            // Filling again where the line ends.
            const qsizetype et = content.indexOf(QStringLiteral("ET\r\n"));
            EXPECT_EQ(content.mid(et - 6, 10), QStringLiteral("0 Tr\r\nET\r\n")) << content.toStdString();
        }
        p.finish();
        if (haveTools()) {
            EXPECT_FALSE(renderPage(tmp.file("s.pdf")).isNull());
        }
    }
}

// A bold the memo's face is drawn emboldened in (a listed face) is no
// stand-in's: the face standing in for letters it lacks draws its own bold,
// unsmeared, as the screen draws it, wherever its run stands in the line.
TEST(PdfText, EmboldenedPerRunsFace)
{
    for (const QString &text : {QStringLiteral(u"abc \uD55C\uAD6D\uC5B4 xyz"), QStringLiteral(u"\uD55C\uAD6D abc")}) {
        SCOPED_TRACE(text.toStdString());
        vdtest::TempDir tmp;
        TextPage p(tmp.file("s.pdf"));
        ASSERT_TRUE(p.ok);
        TvdxMemoView m;
        setMemo(m, text, 300, 40, QStringLiteral("Arial Black"), 10);
        m.Font()->SetStyle(TvdFont::fsBold);
        p.f.ExportObject(&m);
        const QString content = p.content();
        // Each show in the fill mode in force where it stands.
        bool smeared = false;
        QString font;
        QStringList shows;
        static const QRegularExpression op(QStringLiteral("(/F\\d+) [\\d.]+ Tf|([02]) Tr|> Tj"));
        for (auto it = op.globalMatch(content); it.hasNext();) {
            const auto mt = it.next();
            if (!mt.captured(1).isEmpty())
                font = mt.captured(1);
            else if (!mt.captured(2).isEmpty())
                smeared = mt.captured(2) == u'2';
            else
                shows << font + (smeared ? QStringLiteral(" smeared") : QStringLiteral(" filled"));
        }
        shows.removeDuplicates();
        EXPECT_EQ(shows, text.startsWith(u'a') ? QStringList({"/F0 smeared", "/F1 filled"})
                                               : QStringList({"/F1 filled", "/F0 smeared"}))
            << content.toStdString();
        EXPECT_TRUE(content.contains(QStringLiteral("0 Tr\r\nET"))) << content.toStdString();
        p.finish();
    }
}

namespace {

// How far the ink of Img leans: the slope of its rows' mean x against
// their height (positive: the top stands further right).
double inkSlant(const QImage &img)
{
    double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                const double h = -y; // up
                n += 1;
                sy += h;
                sx += x;
                syy += h * h;
                sxy += h * x;
            }
    const double var = syy - sy * sy / n;
    return n < 50 || var <= 0 ? 0 : (sxy - sx * sy / n) / var;
}

} // namespace

// Italic asked of a face that has none (Noto CJK, Symbola) is drawn slanted,
// as the screen slants it; a face with an italic or oblique of its own
// and upright text are not slanted by the writer. Poppler's drawing leans
// as Qt's does.
TEST(PdfText, FacesWithoutItalicAreSlantedAsOnScreen)
{
    const struct {
        const char *face;
        bool italic;
        const char *text;
        bool slanted;
    } cases[] = {
        {"Noto Sans CJK JP", true, "日日日", true},
        {"Symbola", true, "HIH", true},
        {"Noto Sans CJK JP", false, "日日日", false},
        {"DejaVu Sans", true, "HIH", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.italic ? " italic" : ""));
        const QString text = QString::fromUtf8(c.text);
        vdtest::TempDir tmp;
        const QString file = tmp.file("slant.pdf");
        {
            TextPage p(file, true);
            ASSERT_TRUE(p.ok);
            TvdxMemoView m;
            setMemo(m, text, 300, 80, QString::fromLatin1(c.face), 36);
            if (c.italic)
                m.Font()->SetStyle(TvdFont::fsItalic);
            p.f.ExportObject(&m);
            EXPECT_EQ(p.content().contains(QStringLiteral("1 0 0.25 1 ")), c.slanted) << p.content().toStdString();
            p.finish();
        }
        if (!haveTools())
            continue;
        const ToolResult r = tool("pdftoppm", {"-r", "96", "-png", "-singlefile", file, tmp.file("slant")});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        // At 96 dpi a report pixel is an image pixel: the memo's box.
        const QImage page = QImage(tmp.file("slant.png")).copy(20, 20, 300, 80);
        ASSERT_FALSE(page.isNull());
        QImage screen(300, 80, QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            painter.setPen(Qt::black);
            painter.setFont(MakeQFont(QString::fromLatin1(c.face), 48, 400, c.italic));
            painter.drawText(QPointF(10, 60), text);
        }
        // Italic leans, drawn slanted or of its own; upright does not.
        const double pdf = inkSlant(page), qt = inkSlant(screen);
        EXPECT_NEAR(pdf, qt, 0.08) << "poppler " << pdf << ", Qt " << qt;
        if (c.italic)
            EXPECT_GT(pdf, 0.12);
        else
            EXPECT_LT(std::abs(pdf), 0.05);
    }
}

TEST(PdfText, JustifiedParagraphOfThreeLines)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("j.pdf");
    const QString text =
        QStringLiteral("Justified text fills each line from the left edge to the right edge, all but the last line.");
    TextPage p(file);
    ASSERT_TRUE(p.ok);
    TvdxMemoView m;
    setMemo(m, text, 220, 80, QStringLiteral("Arial"), 10);
    m.SetHAlign(TvdxCustomMemoView::haBlock);
    p.f.ExportObject(&m);
    const QString content = p.content();
    // TJ, TJ, Tj in this order and nothing else.
    QStringList shows;
    const QRegularExpression show(QStringLiteral("(>\\] TJ|> Tj)\\r\\n"));
    for (auto it = show.globalMatch(content); it.hasNext();)
        shows << it.next().captured(1);
    EXPECT_EQ(shows, QStringList({QStringLiteral(">] TJ"), QStringLiteral(">] TJ"), QStringLiteral("> Tj")}))
        << content.toStdString();
    // The font is set once for the three lines; black is the page's colour
    // already, so no colour is set.
    EXPECT_EQ(count(content, " Tf\r\n"), 1);
    EXPECT_EQ(count(content, " rg\r\n"), 0);
    EXPECT_EQ(count(content, "BT\r\n"), 3);
    p.finish();
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    // The justified lines end at the right edge of the text area: the box
    // from 20 px with 2 px gaps on either side, 216 px wide.
    const ToolResult bbox = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    ASSERT_TRUE(bbox.ran);
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\""));
    QMap<int, double> lineEnds, lineStarts;
    for (auto it = word.globalMatch(bbox.output); it.hasNext();) {
        const auto w = it.next();
        const int line = int(std::round(w.captured(2).toDouble()));
        lineEnds[line] = std::max(lineEnds.value(line), w.captured(3).toDouble());
        lineStarts[line] = lineStarts.contains(line) ? std::min(lineStarts[line], w.captured(1).toDouble())
                                                     : w.captured(1).toDouble();
    }
    ASSERT_EQ(lineEnds.size(), 3) << bbox.output.toStdString();
    const QList<double> ends = lineEnds.values();
    const double right = (20 + 220 - 2) * 0.75;
    EXPECT_NEAR(ends[0], right, 0.6);
    EXPECT_NEAR(ends[1], right, 0.6);
    EXPECT_LT(ends[2], right - 20); // the last line keeps its own width
    for (double start : lineStarts.values())
        EXPECT_NEAR(start, (20 + 2) * 0.75, 0.6);
    const ToolResult plain = tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_EQ(plain.output.simplified(), text);
}

TEST(PdfText, RuledLinesStopWhenTheLineHeightIsNotPositive)
{
    // A line spacing that eats the font's height leaves no line height: no
    // ruled line at all, not an endless run of them.
    double fontHeight = 0;
    {
        TvdxMemoView probe;
        setMemo(probe, QStringLiteral("Ruled"), 200, 60);
        TvdxDrawText &dt = probe.DrawTextObject();
        dt.Lock();
        dt.SetFont(*probe.Font());
        dt.SetGaps(0, 0, 0);
        const TRect r{20, 20, 221, 81};
        dt.SetDimensions(1, 1, 1, r, r);
        fontHeight = dt.LineHeight();
        dt.Unlock();
    }
    ASSERT_GT(fontHeight, 5);
    for (double spacing : {-fontHeight, -fontHeight - 1, -200.0}) {
        vdtest::TempDir tmp;
        TextPage p(tmp.file("u.pdf"));
        ASSERT_TRUE(p.ok);
        TvdxMemoView m;
        setMemo(m, QStringLiteral("Ruled"), 200, 60);
        m.SetLineSpacing(spacing);
        m.SetUnderlinesTextMode(TvdxCustomMemoView::ulmUnderlinesAll);
        p.f.ExportObject(&m);
        const QString content = p.content();
        EXPECT_EQ(count(content, " l\r\nS"), 0) << spacing;
        p.finish();
    }
}

namespace {

// The text of tests/data/pdf/text.vd3 exported by the export tool.
QString exportTextTemplate(const vdtest::TempDir &tmp, const QStringList &extra = {})
{
#ifdef VD_EXPORT_TOOL
    const QString pdf = tmp.file("text.pdf");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VD_EXPORT_TOOL),
            QStringList{QStringLiteral("--pdf"), pdf} + extra + QStringList{vdtest::dataPath("pdf/text.vd3")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAll().toStdString();
        return QString();
    }
    return pdf;
#else
    Q_UNUSED(tmp)
    Q_UNUSED(extra)
    return QString();
#endif
}

} // namespace

TEST(PdfText, ReadersGetLigaturesMarksAndArabicBackExactly)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QString pdf = exportTextTemplate(tmp);
    if (pdf.isEmpty())
        GTEST_SKIP() << "no export tool";
    const ToolResult text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                               QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0);
    // Bidi marks poppler puts around right-to-left text are not the text.
    QString got = text.output;
    got.remove(QChar(0x202B)).remove(QChar(0x202C));
    const QStringList lines = got.split(u'\n');
    for (const QString &expected :
         {QStringLiteral("Vendari fi ligature"), QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0644\u0627"),
          QStringLiteral("Cafe\u0301 x\u0301y"), QStringLiteral("Underlined serif"), QStringLiteral("Struck bold mono")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << got.toStdString();
    const ToolResult fonts = tool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_EQ(fonts.output.count(QRegularExpression(QStringLiteral("\\n[A-Z]{6}\\+"))), 4) << fonts.output.toStdString();
    const QImage page = renderPage(pdf);
    ASSERT_FALSE(page.isNull());
}

// The export tool attaches an invoice XML file to a PDF/A-3b export of the
// same template; poppler gives the bytes back.
TEST(PdfText, ExportToolAttachesInvoiceXml)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    vdtest::TempDir tmp;
    const QByteArray invoice = "<?xml version=\"1.0\"?>\n<Invoice>4711</Invoice>\n";
    const QString xml = tmp.file("invoice.xml");
    ASSERT_TRUE(vdtest::writeFile(xml, invoice));
    const QString pdf = exportTextTemplate(
        tmp, {QStringLiteral("--set"), QStringLiteral("PDFStandard=PDF/A-3b"), QStringLiteral("--attach-xml"), xml});
    if (pdf.isEmpty())
        GTEST_SKIP() << "no export tool";
    const ToolResult list = tool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(list.output.contains(QStringLiteral("1: invoice.xml"))) << list.output.toStdString();
    const QString back = tmp.file("back.xml");
    const ToolResult save = tool(QStringLiteral("pdfdetach"),
                                 {QStringLiteral("-save"), QStringLiteral("1"), QStringLiteral("-o"), back, pdf});
    EXPECT_EQ(save.exitCode, 0) << save.output.toStdString();
    EXPECT_EQ(vdtest::readFile(back), invoice);
}

// A text far longer than its box: only what can show in the clipped box is
// laid out and written, the same whatever follows it. Each case writes the
// memo twice, with a long tail and without it (the head alone is longer
// than the box), and the page content must not tell them apart.
struct LongTextCase {
    const char *name;
    TvdxCustomMemoView::TvdxHAlign align;
    bool wordWrap;
    double paragraphGap;
    QString (*paragraph)(int);
};

QString wrappedParagraph(int i)
{
    return QStringLiteral("Paragraph %1 runs over more than one line of the box before it ends here.").arg(i);
}
QString shortParagraph(int i) { return QStringLiteral("line %1").arg(i); }
QString endlessLine(int i)
{
    return i == 0 ? QStringLiteral("one line without an end ").repeated(100) : QStringLiteral("after it %1").arg(i);
}

class PdfLongText : public ::testing::TestWithParam<LongTextCase> {};

TEST_P(PdfLongText, OnlyWhatShowsInTheBoxIsWritten)
{
    const LongTextCase &k = GetParam();
    auto write = [&](int paragraphs) {
        vdtest::TempDir tmp;
        TextPage p(tmp.file("long.pdf"));
        EXPECT_TRUE(p.ok);
        QStringList text;
        for (int i = 0; i < paragraphs; ++i)
            text << k.paragraph(i);
        TvdxMemoView m;
        setMemo(m, text.join(QStringLiteral("\r\n")), 200, 60);
        m.SetHAlign(k.align);
        m.SetWordWrap(k.wordWrap);
        m.SetParagraphGap(k.paragraphGap);
        p.f.ExportObject(&m);
        return p.content();
    };
    const QString head = write(40);
    const QString whole = write(20000);
    // Five lines fit in 60 px; the next ones may peek into the frame.
    EXPECT_LE(count(whole, "BT\r\n"), 8);
    EXPECT_GE(count(whole, "BT\r\n"), 5);
    EXPECT_EQ(whole, head);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfLongText,
    ::testing::Values(LongTextCase{"WrappedLeft", TvdxCustomMemoView::haLeft, true, 0, wrappedParagraph},
                      LongTextCase{"WrappedJustifiedIndented", TvdxCustomMemoView::haBlock, true, 12, wrappedParagraph},
                      LongTextCase{"ShortLinesIndented", TvdxCustomMemoView::haBlock, true, 12, shortParagraph},
                      LongTextCase{"ShortLinesCentred", TvdxCustomMemoView::haCenter, true, 0, shortParagraph},
                      LongTextCase{"EndlessLineUnwrapped", TvdxCustomMemoView::haLeft, false, 0, endlessLine}),
    [](const ::testing::TestParamInfo<LongTextCase> &i) { return std::string(i.param.name); });

// Memos one after another: the font, colour and dash the page already holds
// are not written again, a clip only where a line reaches the box's edge,
// and a reader draws each memo in its own colour, cut where it overflows.
TEST(PdfText, TextStateIsWrittenWhereItChanges)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("s.pdf");
    QString content;
    {
        TextPage p(file);
        ASSERT_TRUE(p.ok);
        const struct {
            const char *text;
            TColor color;
            double top, width;
            TColor fill;
        } memos[] = {
            {"First", clBlack, 20, 200, clNone},
            {"Second", clBlack, 100, 200, clNone},
            {"Third", clRed, 180, 200, clNone},
            {"Fourth", clBlack, 260, 200, clNone},
            {"Overflowing far past its narrow box", clBlue, 340, 60, clNone},
            {"Fifth", clBlack, 420, 200, clYellow},
        };
        for (const auto &d : memos) {
            TvdxMemoView m;
            setMemo(m, QString::fromLatin1(d.text));
            m.SetBounds(20, d.top, d.width, 60);
            m.SetWordWrap(false);
            m.Font()->SetColor(d.color);
            qobject_cast<TvdxBrushFill *>(m.Fill())->SetBackColor(d.fill);
            p.f.ExportObject(&m);
        }
        content = p.content();
        p.finish();
    }
    EXPECT_EQ(count(content, "BT"), 6) << content.toStdString();
    EXPECT_EQ(count(content, " Tf"), 1) << content.toStdString();
    EXPECT_EQ(count(content, " d\r\n"), 0) << content.toStdString();
    // Only the overflowing memo is clipped; the red one sets its colour and
    // puts black back, the blue one inside its own q ... Q.
    EXPECT_EQ(count(content, "\r\nW\r\nn\r\n"), 1) << content.toStdString();
    EXPECT_EQ(count(content, PdfColorStr(clRed) + QStringLiteral(" rg")), 1) << content.toStdString();
    EXPECT_EQ(count(content, PdfColorStr(clBlack) + QStringLiteral(" rg")), 1) << content.toStdString();
    EXPECT_EQ(count(content, PdfColorStr(clBlue) + QStringLiteral(" rg")), 1) << content.toStdString();

    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const ToolResult text = tool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    for (const char *word : {"First", "Second", "Third", "Fourth", "Overflowing", "Fifth"})
        EXPECT_TRUE(text.output.contains(QLatin1String(word))) << word << ": " << text.output.toStdString();
    const QImage img = renderPage(file);
    ASSERT_FALSE(img.isNull());
    // Pixels of a memo's row (report pixels top .. top + 20) by kind.
    auto inked = [&](double top, double left, double right, auto test) {
        int n = 0;
        for (int y = int(top * 0.75); y < int((top + 20) * 0.75); ++y)
            for (int x = int(left * 0.75); x < int(right * 0.75); ++x)
                n += test(img.pixel(x, y));
        return n;
    };
    auto red = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    auto blue = [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; };
    auto dark = [](QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; };
    for (double top : {20.0, 100.0, 260.0, 420.0}) {
        EXPECT_GT(inked(top, 20, 220, dark), 20) << top;
        EXPECT_EQ(inked(top, 20, 220, red), 0) << top;
    }
    EXPECT_GT(inked(180, 20, 220, red), 20);
    EXPECT_EQ(inked(180, 20, 220, dark), 0);
    EXPECT_GT(inked(340, 20, 80, blue), 20);
    EXPECT_EQ(inked(340, 82, 400, blue), 0) << "drawn past the box";
}

// Following the state through operators others wrote: levels of q ... Q,
// strings and inline images that only look like operators.
TEST(PdfTextState, FollowsTheOperatorsOfTheStream)
{
    const struct {
        const char *ops;
        const char *font, *fill, *dash;
    } cases[] = {
        {"", "", "0 0 0", "[] 0"},
        {"1 0 0 rg\r\n", "", "1 0 0", "[] 0"},
        {"q\r\n1 0 0 rg\r\n[2 1] 0 d\r\nQ\r\n", "", "0 0 0", "[] 0"},
        {"q\r\n0.5 0.5 0.5 rg\r\n", "", "0.5 0.5 0.5", "[] 0"},
        {"Q\r\n", "", "", ""},
        {"BT\r\n/F1 10.000 Tf\r\n<0041> Tj\r\nET\r\n", "/F1 10.000", "0 0 0", "[] 0"},
        {"BT\r\n(x 1 0 0 rg\\) Q q \\(\\)) Tj\r\nET\r\n", "", "0 0 0", "[] 0"},
        {"0.5 g\r\n", "", "", "[] 0"},
        {"/Cs1 cs 0.2 sc\r\n", "", "", "[] 0"},
        {"[3 2] 0 d\r\n", "", "0 0 0", "[3 2] 0"},
        {"/GS1 gs\r\n", "", "", ""},
        {"BI /W 1 /H 1 /BPC 8 /CS /G ID \x01 Q 1 rg EI\r\n", "", "0 0 0", "[] 0"},
        {"/Span <</ActualText (a rg)>> BDC\r\nEMC\r\n", "", "0 0 0", "[] 0"},
        {"%  Q rg\r\n0 1 0 rg\r\n", "", "0 1 0", "[] 0"},
    };
    for (const auto &c : cases) {
        QByteArray content("1 0 0 1 0 0 cm\r\n");
        TvdxPDFTextState state;
        state.Reset(&content);
        content += c.ops;
        state.Follow(content);
        EXPECT_EQ(state.Font(), QByteArray(c.font)) << c.ops;
        EXPECT_EQ(state.Fill(), QByteArray(c.fill)) << c.ops;
        EXPECT_EQ(state.Dash(), QByteArray(c.dash)) << c.ops;
    }
    // The stroke state frames leave out where it holds: colour, width, caps,
    // joins and mitre limit, each put back by Q and lost to what cannot be
    // read.
    const struct {
        const char *ops;
        const char *stroke, *width, *cap, *join, *miter;
    } strokes[] = {
        {"", "0 0 0", "1", "0", "0", "10"},
        {"0.5 0 1 RG\r\n0.75 w\r\n2 J\r\n1 j\r\n4 M\r\n", "0.5 0 1", "0.75", "2", "1", "4"},
        {"q\r\n1 0 0 RG\r\n3 w\r\n2 J\r\nQ\r\n", "0 0 0", "1", "0", "0", "10"},
        {"0.5 G\r\n", "", "1", "0", "0", "10"},
        {"0 0 0 1 K\r\n", "", "1", "0", "0", "10"},
        {"/Cs1 CS 0.2 SCN\r\n", "", "1", "0", "0", "10"},
        {"/GS1 gs\r\n", "", "", "", "", ""},
        {"BT\r\n(1 0 0 RG 9 w) Tj\r\nET\r\n", "0 0 0", "1", "0", "0", "10"},
    };
    for (const auto &c : strokes) {
        QByteArray content;
        TvdxPDFTextState state;
        state.Reset(&content);
        content += c.ops;
        state.Follow(content);
        EXPECT_EQ(state.Stroke(), QByteArray(c.stroke)) << c.ops;
        EXPECT_EQ(state.Width(), QByteArray(c.width)) << c.ops;
        EXPECT_EQ(state.Cap(), QByteArray(c.cap)) << c.ops;
        EXPECT_EQ(state.Join(), QByteArray(c.join)) << c.ops;
        EXPECT_EQ(state.Miter(), QByteArray(c.miter)) << c.ops;
    }
    // Read in pieces as written, and from the start of another buffer.
    QByteArray content;
    TvdxPDFTextState state;
    state.Reset(&content);
    content += "q\r\n";
    state.Follow(content);
    content += "1 0 0 rg\r\n";
    state.Follow(content);
    EXPECT_EQ(state.Fill(), QByteArray("1 0 0"));
    content += "Q\r\n";
    state.Follow(content);
    EXPECT_EQ(state.Fill(), QByteArray("0 0 0"));
    const QByteArray other("0 0 1 rg\r\n");
    state.Follow(other);
    EXPECT_EQ(state.Fill(), QByteArray("0 0 1"));
    EXPECT_TRUE(state.Font().isEmpty());
}
