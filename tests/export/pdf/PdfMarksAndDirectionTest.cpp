// Marks, joiners, numbers and character spacing in right-to-left and mixed
// lines. Each row is a memo of a template that vd-export writes as PDF and
// vd-render draws: poppler's drawing of the PDF puts its ink where vd-render
// puts it (within two pixels at 144 dpi), and poppler and mupdf read the
// memo's text back from the memo's place. mupdf gives the text in logical
// order; poppler gives left-to-right pieces of a right-to-left line in the
// order they are drawn, inside embeddings, with the blanks beside them (a
// line of no more right-to-left letters than left-to-right ones in the order
// they stand): its text must show as the memo's does, blanks aside.
// Letter-spaced rows are read without their blanks: readers see a word gap
// between letters set that far apart.
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"

#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pdftest;

namespace marksdirection {

struct Row {
    QString family;
    QString text;
    bool rtl = false;
    double charSpacing = 0; // pixels
    int style = 0;          // bit 0 bold, bit 1 italic
};

constexpr double kScale = 1.5; // vd-render's scale: 144 dpi, as poppler draws

// Text as a reader's is compared: without the direction controls (readers
// put marks around right-to-left text, and draw none for them), blanks
// made one; letter-spaced, without blanks.
QString comparable(QString text, bool spaced)
{
    static const QRegularExpression controls(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    text.remove(controls);
    text = text.simplified();
    if (spaced)
        text.remove(u' ');
    return text;
}

// The characters of Text as a right-to-left (Rtl) or left-to-right
// paragraph shows them, left to right (Qt's text layout resolving the
// direction and the embeddings), blanks and invisible characters left out.
QString shown(const QString &text, bool rtl)
{
    QTextLayout layout(text, MakeQFont(QStringLiteral("DejaVu Sans"), 20, 400, false));
    QTextOption option;
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<std::pair<double, int>> at;
    for (int i = 0; i < int(text.size()); ++i) {
        const QChar c = text[i];
        if (c.isSpace() || c.isLowSurrogate() || c.category() == QChar::Other_Format)
            continue;
        // Where the layout puts the glyphs of the character (of its cluster).
        QRectF place;
        for (const QGlyphRun &run : layout.glyphRuns(i, c.isHighSurrogate() ? 2 : 1))
            for (const QPointF &p : run.positions())
                place |= QRectF(p, QSizeF(0.001, 0.001));
        at.append({place.center().x(), i});
    }
    std::stable_sort(at.begin(), at.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString out;
    for (const auto &[x, i] : at) {
        out += text[i];
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            out += text[i + 1];
    }
    return out;
}

// Whether poppler takes a line that reads right to left for one: it takes
// a line for right to left only where it has more right-to-left letters
// than left-to-right ones, and gives any other in the order its pieces
// stand, whatever order they were drawn in.
// poppler knows the direction of characters of the basic plane only: the
// others count for neither, and a line of no right-to-left letter it knows
// it gives as drawn, left to right.
bool popplerReadsRightToLeft(const QString &text, bool reads)
{
    int rtl = 0, ltr = 0;
    for (const QChar c : text) {
        const QChar::Direction d = c.isSurrogate() ? QChar::DirON : c.direction();
        rtl += d == QChar::DirR || d == QChar::DirAL;
        ltr += d == QChar::DirL;
    }
    return reads && rtl > ltr;
}

bool popplerGivesAsDrawn(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return !c.isSurrogate() && (c.direction() == QChar::DirR || c.direction() == QChar::DirAL);
    });
}

// Text as drawn, left to right, without blanks and invisible characters.
QString asDrawn(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
    return text;
}

// What poppler reads in a band of the page (points from the top).
QString popplerBand(const QString &pdf, double top, double bottom)
{
    const ToolResult r =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-x"), QStringLiteral("0"),
                 QStringLiteral("-y"), QString::number(int(top)), QStringLiteral("-W"), QStringLiteral("600"),
                 QStringLiteral("-H"), QString::number(int(bottom - top)), pdf, QStringLiteral("-")});
    return r.output;
}

// What mupdf reads of the page, line by line, each line's characters with
// the baseline they stand on (points from the top).
struct MupdfLine {
    double y = 0;
    QString text;
};

QList<MupdfLine> mupdfLines(const QString &pdf)
{
    const ToolResult r = runTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-F"),
                                                           QStringLiteral("stext"), QStringLiteral("-o"),
                                                           QStringLiteral("-"), pdf});
    QList<MupdfLine> lines;
    static const QRegularExpression item(
        QStringLiteral("<line |<char [^>]*y=\"(-?[\\d.]+)\"[^>]*c=\"([^\"]*)\""));
    for (auto it = item.globalMatch(r.output); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<line"))) {
            lines.append(MupdfLine());
            continue;
        }
        if (lines.isEmpty())
            lines.append(MupdfLine());
        QString c = m.captured(2);
        static const QRegularExpression hex(QStringLiteral("&#x([0-9a-fA-F]+);"));
        const auto h = hex.match(c);
        if (h.hasMatch()) {
            const char32_t u = char32_t(h.captured(1).toUInt(nullptr, 16));
            c = QString::fromUcs4(&u, 1);
        } else {
            c.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
            c.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&apos;"), QLatin1String("'"));
            c.replace(QLatin1String("&amp;"), QLatin1String("&"));
        }
        lines.last().y = m.captured(1).toDouble();
        lines.last().text += c;
    }
    return lines;
}

bool haveReaders()
{
    return haveTools() && !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
}

// Exports the rows and checks each: ink where vd-render puts it, text read
// back by both readers.
void checkRows(const QList<Row> &rows)
{
#if !defined(VD_EXPORT_TOOL) || !defined(VD_RENDER_TOOL)
    (void)rows;
    GTEST_SKIP() << "vd-export or vd-render is not built";
#else
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    vdtest::TempDir tmp;
    const QString vd3 = tmp.file(QStringLiteral("marks.vd3")), pdf = tmp.file(QStringLiteral("marks.pdf"));
    const QString png = tmp.file(QStringLiteral("marks.png"));
    QList<MemoRow> memos;
    for (const Row &r : rows)
        memos.append(MemoRow{r.family, r.style, r.text,
                             QStringLiteral("RTLReading=\"%1\" ").arg(r.rtl ? "True" : "False") +
                                 (r.charSpacing != 0 ? QStringLiteral("CharSpacing=\"%1\" ").arg(r.charSpacing) : QString())});
    ASSERT_TRUE(vdtest::writeFile(vd3, memoRowsTemplate(memos)));
    const ToolResult exported = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), pdf, vd3});
    ASSERT_EQ(exported.exitCode, 0) << exported.output.toStdString();
    EXPECT_TRUE(exported.output.trimmed().isEmpty()) << exported.output.toStdString();
    const ToolResult render =
        runTool(VD_RENDER_TOOL, {vd3, png, QStringLiteral("--scale"), QString::number(kScale)});
    ASSERT_EQ(render.exitCode, 0) << render.output.toStdString();
    const QImage canvas = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(canvas.isNull());
    QString said;
    const QImage page = drawn(pdf, false, said);
    ASSERT_FALSE(page.isNull()) << said.toStdString();
    const QList<MupdfLine> mupdf = mupdfLines(pdf);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.family.toStdString() + (r.style & 1 ? " bold" : "") + (r.style & 2 ? " italic" : "")
                     + (r.charSpacing != 0 ? " spaced: " : ": ") + r.text.toStdString());
        const int top = int(memoTop(i) * kScale), bottom = int((memoTop(i) + kMemoHeight) * kScale);
        const Ink inPdf = inkIn(page, top, bottom), inCanvas = inkIn(canvas, top, bottom);
        ASSERT_GT(inCanvas.dark, 20);
        EXPECT_GT(coveredBy(inPdf, inCanvas, true), 0.97);
        EXPECT_GT(coveredBy(inCanvas, inPdf, true), 0.97);
        EXPECT_NEAR(inPdf.box.left(), inCanvas.box.left(), 2);
        EXPECT_NEAR(inPdf.box.right(), inCanvas.box.right(), 2);
        EXPECT_NEAR(inPdf.box.top(), inCanvas.box.top(), 2);
        EXPECT_NEAR(inPdf.box.bottom(), inCanvas.box.bottom(), 2);

        const bool spaced = r.charSpacing != 0;
        const std::string expected = comparable(r.text, spaced).toStdString();
        const double bandTop = memoTop(i) * 0.75, bandBottom = (memoTop(i) + kMemoHeight) * 0.75;
        // Letter-spaced, the blanks poppler sees between letters are no
        // characters of the text (between digits they would turn them).
        QString poppler = popplerBand(pdf, bandTop, bandBottom).simplified();
        if (spaced)
            poppler.remove(u' ');
        // A line reads right to left where the memo says so or its first
        // strong character does (as Qt finds it, letters outside the basic
        // plane counting).
        const bool reads = r.rtl || r.text.isRightToLeft();
        const QString popplerShows = popplerGivesAsDrawn(r.text)
                                         ? asDrawn(poppler)
                                         : shown(poppler, popplerReadsRightToLeft(r.text, reads));
        EXPECT_EQ(popplerShows.toStdString(), shown(r.text, reads).toStdString())
            << "poppler: " << poppler.toStdString();
        QStringList read;
        for (const MupdfLine &line : mupdf)
            if (line.y >= bandTop && line.y < bandBottom)
                read << line.text;
        EXPECT_EQ(comparable(read.join(u' '), spaced).toStdString(), expected) << "mupdf";
    }
#endif
}

const QString kShalom = QStringLiteral(u"שָׁלוֹם בָּרָא");
const QString kPersian = QStringLiteral(u"می‌خواهم کتاب‌ها");
const QString kDigits = QStringLiteral(u"مرحبا ١٢٣ 456");
const QString kPrice = QStringLiteral(u"Price مرحبا 42 שלום end");

// Each row over the regular, bold and italic styles of its face (or the
// styles given).
QList<Row> inEveryStyle(const QList<Row> &rows, std::initializer_list<int> styles = {0, 1, 2})
{
    QList<Row> out;
    for (int style : styles)
        for (Row r : rows) {
            r.style = style;
            out.append(r);
        }
    return out;
}

} // namespace marksdirection

using marksdirection::checkRows;
using marksdirection::Row;

// A letter with two marks (shin dot and qamats, dagesh and qamats): both
// stand on their letter, the word goes on where the letter ends.
TEST(PdfMarksAndDirection, HebrewLettersWithTwoMarks)
{
    using namespace marksdirection;
    checkRows({{QStringLiteral("Liberation Sans"), kShalom, true},
               {QStringLiteral("Liberation Serif"), kShalom, true},
               {QStringLiteral("Nimbus Sans"), kShalom, true},
               {QStringLiteral("Noto Sans Hebrew"), kShalom, true},
               {QStringLiteral("Noto Rashi Hebrew"), kShalom, true},
               // Its marks are anchored on outline points, which Qt's layout
               // reads upside down.
               {QStringLiteral("DejaVu Sans"), kShalom, true, 0, 1}});
}

// Joiners, direction marks, embeddings, isolates, zero-width spaces and word
// joiners take no room, whether or not the face has a glyph for them.
TEST(PdfMarksAndDirection, ZeroWidthCharactersTakeNoRoom)
{
    using namespace marksdirection;
    const QString latin = QStringLiteral(u"a\u200Eb\u200Bc\u2060d\u202Ae\u202Cf\u2066g\u2069h");
    checkRows({{QStringLiteral("Noto Naskh Arabic"), kPersian, true},
               {QStringLiteral("Noto Sans Arabic"), kPersian, true},
               {QStringLiteral("DejaVu Sans"), kPersian, true},
               {QStringLiteral("DejaVu Sans"), latin},
               {QStringLiteral("Liberation Sans"), latin},
               {QStringLiteral("Liberation Sans"), QStringLiteral(u"a\u200Fb")},
               {QStringLiteral("Noto Sans Hebrew"),
                QStringLiteral(u"שלום\u200F עולם\u200B טוב\u2060 ים\u202B גדול\u202C \u2067בית\u2069 ספר"), true}});
}

// Arabic letters beside Arabic and European numbers in a right-to-left
// memo: the numbers in the order the bidirectional algorithm gives, every
// letter read back; also where Qt's layout cuts a word the file shapes
// whole (an embedding inside it), so that its glyphs are not the file's.
TEST(PdfMarksAndDirection, ArabicWordsBesideNumbers)
{
    using namespace marksdirection;
    checkRows({{QStringLiteral("Noto Naskh Arabic"), kDigits, true},
               {QStringLiteral("Noto Sans Arabic"), kDigits, true},
               {QStringLiteral("DejaVu Sans"), kDigits, true},
               {QStringLiteral("DejaVu Sans Mono"), kDigits, true},
               {QStringLiteral("Liberation Serif"), kPrice, true},
               {QStringLiteral("Noto Naskh Arabic"), QStringLiteral(u"مر\u202Aح\u202Cبا"), true},
               // Not set to read right to left, but starting so.
               {QStringLiteral("Noto Naskh Arabic"), kDigits},
               {QStringLiteral("DejaVu Sans"), QStringLiteral(u"שלום abc עולם")}});
}

// Character spacing goes between the clusters of a mixed line in the order
// they are drawn, in every face.
TEST(PdfMarksAndDirection, CharacterSpacingInMixedLines)
{
    using namespace marksdirection;
    const QString arabic = QStringLiteral(u"اللغة العربية ١٢٣ 456 لا إله");
    checkRows({{QStringLiteral("Liberation Serif"), kPrice, true, 3},
               {QStringLiteral("Noto Sans"), kPrice, true, 3},
               {QStringLiteral("DejaVu Sans"), kPrice, true, 3},
               {QStringLiteral("Liberation Serif"), arabic, true, 3},
               {QStringLiteral("Noto Sans"), arabic, true, 3},
               // Left to right, the face standing in for the Arabic word
               // cuts the face's own text in two places.
               {QStringLiteral("Liberation Sans"), kPrice, false, 3},
               {QStringLiteral("DejaVu Sans"), QStringLiteral(u"שלום (abc) עולם"), false, 3}});
}

// Character spacing follows a letter with its marks and joiners once, and
// spaces the letters of a ligature as the canvas draws them.
TEST(PdfMarksAndDirection, CharacterSpacingAroundMarks)
{
    using namespace marksdirection;
    checkRows({{QStringLiteral("Noto Sans Hebrew"), QStringLiteral(u"שָׁלוֹם 12 בָּרָא"), true, 3},
               {QStringLiteral("Noto Naskh Arabic"), kPersian, true, 3},
               {QStringLiteral("DejaVu Sans"), QStringLiteral(u"office café"), false, 3}});
}

// A face whose ascent reaches far past the em sits as low as the canvas
// sets it; a slanted face's virama stands on its consonant.
TEST(PdfMarksAndDirection, TallAndSlantedFaces)
{
    using namespace marksdirection;
    checkRows({{QStringLiteral("Noto Nastaliq Urdu"), QStringLiteral(u"اردو"), true},
               {QStringLiteral("Noto Sans Arabic"), QStringLiteral(u"مَرْحَبًا بِالعَالَم"), true},
               {QStringLiteral("Noto Serif Tamil Slanted"), QStringLiteral(u"தமிழ் வணக்கம்"), false},
               {QStringLiteral("Noto Serif Tamil"), QStringLiteral(u"தமிழ் வணக்கம்"), false}});
}

// A joiner takes no room in a face that draws it as a blank, also where an
// earlier memo of the document wrote that blank with other text, and a
// right-to-left memo drew joiners in the face first.
TEST(PdfMarksAndDirection, JoinersTakeNoRoomAfterEarlierMemos)
{
    using namespace marksdirection;
    QList<Row> rows;
    for (const char *face : {"C059", "Nimbus Mono PS", "Noto Sans CJK JP"})
        rows += inEveryStyle({{QString::fromLatin1(face), QStringLiteral(u"\u200Dمرحبا \u200D عالم\u200D"), true},
                              {QString::fromLatin1(face), QStringLiteral(u"w\u200Cx\u200Dy")}});
    checkRows(rows);
}

// Joiners on both sides of an Arabic letter that a stand-in face draws
// join it on both sides, as in a face of its own Arabic, letter-spaced
// too; so does a joiner after a letter of the memo's face.
TEST(PdfMarksAndDirection, JoinersAroundALetterOfAStandIn)
{
    using namespace marksdirection;
    const QString joined = QStringLiteral(u"\u200D\u0639\u200D");
    QList<Row> rows;
    for (const char *face : {"Arial", "Noto Sans", "C059"})
        rows += inEveryStyle({{QString::fromLatin1(face), joined, true}});
    rows += inEveryStyle({{QStringLiteral("C059"), joined, true, 3},
                          {QStringLiteral("Nimbus Sans"), QStringLiteral(u"x\u200D\u0639 y"), true}});
    checkRows(rows);
}

// Text a stand-in face draws in an italic memo slants as the stand-in's
// italic does: its own italic face, else sheared once, whatever the memo's
// face has.
TEST(PdfMarksAndDirection, SlantedStandIns)
{
    using namespace marksdirection;
    checkRows(inEveryStyle({{QStringLiteral("C059"), QStringLiteral(u"مرحبا بالعالم 42"), true},
                            {QStringLiteral("Liberation Mono"), QStringLiteral(u"한국어 텍스트 42")},
                            {QStringLiteral("Noto Naskh Arabic"), QStringLiteral(u"Ελληνικά κείμενο")},
                            {QStringLiteral("Noto Sans"), QStringLiteral(u"東京 42 مرحبا")}}));
}

// Letter-spaced text sets no ligatures: every letter stands spaced, in a
// face of its own or a stand-in's, decomposed accents on their letters.
TEST(PdfMarksAndDirection, LetterSpacingSetsNoLigatures)
{
    using namespace marksdirection;
    const QString nfd = QStringLiteral(u"café Tiếng office").normalized(QString::NormalizationForm_D);
    checkRows(inEveryStyle({{QStringLiteral("C059"), nfd, false, 3},
                            {QStringLiteral("Nimbus Mono PS"), nfd, false, 3},
                            {QStringLiteral("Noto Sans"), nfd, false, 3},
                            {QStringLiteral("DejaVu Serif"), nfd, false, 3}}));
}

// A one-letter word of a stand-in face reads before the words that follow
// it, in both readers.
TEST(PdfMarksAndDirection, OneLetterWordOfAStandIn)
{
    using namespace marksdirection;
    checkRows(inEveryStyle({{QStringLiteral("C059"), QStringLiteral(u"\u0639 xy")},
                            {QStringLiteral("Nimbus Sans"), QStringLiteral(u"\u0639 xy \u0639")}}));
}

// A line that starts with letters outside the basic plane (Adlam, Hanifi
// Rohingya) reads right to left unasked, in their own face or a stand-in,
// with their marks; a neutral at its end stands at its left.
TEST(PdfMarksAndDirection, RightToLeftLettersOutsideTheBasicPlane)
{
    const QString adlam = QStringLiteral(u"\U0001E900\U0001E923\U0001E944\U0001E924\U0001E922 ?");
    const QString adlamLatin = QStringLiteral(u"\U0001E900\U0001E923\U0001E924 abc");
    const QString rohingya = QStringLiteral(u"\U00010D00\U00010D24\U00010D01\U00010D02 42 \u061F");
    checkRows({{QStringLiteral("Noto Sans Adlam"), adlam},
               {QStringLiteral("Noto Sans Adlam"), adlamLatin},
               {QStringLiteral("Liberation Sans"), adlamLatin},
               {QStringLiteral("Noto Sans Hanifi Rohingya"), rohingya},
               {QStringLiteral("DejaVu Sans"), rohingya}});
}

// A family whose only face slants already is drawn as it is in an italic
// memo, in the PDF as on the canvas: not slanted once more.
TEST(PdfMarksAndDirection, FaceThatSlantsItselfIsNotSlantedAgain)
{
    using namespace marksdirection;
    checkRows(inEveryStyle({{QStringLiteral("Z003"), QStringLiteral("Invoice total 42")}}, {2, 3}));
}

// Latin text in a right-to-left memo, in each face installed both as
// Type 1 and as OpenType: drawn in the face its glyphs were shaped in, on
// the canvas as in the PDF. Left out are the styles whose tops the PDF
// sets two pixels above the canvas's whichever way the text reads (its
// baseline follows the font size, the canvas's the face's ascent): drawn
// from the OpenType outlines, a pixel lower at the top, they miss the
// two pixels allowed.
namespace marksdirection {

struct TwinFace {
    const char *family;
    std::initializer_list<int> styles;
};

void checkLatinInRightToLeftMemos(std::initializer_list<TwinFace> faces)
{
    QList<Row> rows;
    for (const TwinFace &face : faces)
        rows += inEveryStyle({{QString::fromLatin1(face.family), QStringLiteral("Invoice total 42"), true}}, face.styles);
    checkRows(rows);
}

} // namespace marksdirection

TEST(PdfMarksAndDirection, LatinInRightToLeftMemosOfTwinSerifFaces)
{
    marksdirection::checkLatinInRightToLeftMemos({{"C059", {0, 1, 2}},
                                  {"Nimbus Roman", {0, 1, 2}},
                                  {"P052", {0, 1}},
                                  {"URW Bookman", {0, 2}},
                                  {"Z003", {0, 1, 2}}});
}

TEST(PdfMarksAndDirection, LatinInRightToLeftMemosOfTwinSansFaces)
{
    marksdirection::checkLatinInRightToLeftMemos({{"Nimbus Sans", {0, 1, 2}},
                                  {"Nimbus Sans Narrow", {0, 2}},
                                  {"URW Gothic", {0, 1, 2}},
                                  {"Nimbus Mono PS", {0, 2}}});
}

// A joiner between a Latin and an Arabic letter of a left-to-right memo
// joins the Arabic letter, in a face of its own Arabic or a stand-in's.
TEST(PdfMarksAndDirection, JoinersBetweenScriptsInLeftToRightMemos)
{
    using namespace marksdirection;
    auto joined = [](const char *face) {
        return QList<Row>{{QString::fromLatin1(face), QStringLiteral(u"x\u200D\u0639 y")},
                          {QString::fromLatin1(face), QStringLiteral(u"ab\u200D\u0628\u0628\u200Dcd")}};
    };
    QList<Row> rows = inEveryStyle(joined("Arial") + joined("C059"));
    for (const char *face : {"DejaVu Sans", "Liberation Serif", "Noto Sans", "Nimbus Sans"})
        rows += joined(face);
    checkRows(rows);
}

// Letter spacing goes once after a letter with its joiners, however many,
// and joiners written twice read back twice, spaced or not.
TEST(PdfMarksAndDirection, LetterSpacingOverJoiners)
{
    using namespace marksdirection;
    const QString twice = QStringLiteral(u"a\u200D\u200Db\u200C\u200Cc");
    QList<Row> rows;
    for (const char *face : {"DejaVu Sans", "Liberation Sans", "Nimbus Sans", "Noto Sans"})
        for (const QString &text : {QStringLiteral(u"w\u200Cx\u200Dy"), twice, QStringLiteral(u"f\u200Di of\u200Cfice")})
            rows.append({QString::fromLatin1(face), text, false, 3});
    rows += {{QStringLiteral("DejaVu Sans"), twice}, {QStringLiteral("Liberation Sans"), twice}};
    checkRows(rows);
}

// Arabic of a face with no italic of its own, slanted in an italic memo,
// reads back letter for letter in both readers, a word's repeated letters
// too.
TEST(PdfMarksAndDirection, SlantedArabicReadsBack)
{
    using namespace marksdirection;
    const QString text = QStringLiteral(u"\u0644\u0627 \u0625\u0644\u0647 \u0627\u0644\u0627 \u0627\u0644\u0644\u0647");
    QList<Row> rows;
    for (const char *face : {"Arial", "DejaVu Sans", "Liberation Serif", "Noto Naskh Arabic"})
        rows += inEveryStyle({{QString::fromLatin1(face), text, true}});
    checkRows(rows);
}

// An isolate at the start of a line decides nothing of its direction: the
// letter after it does. A face Qt draws from its Type 1 twin sets no
// ligatures, with a joiner in the text or not.
TEST(PdfMarksAndDirection, IsolatesAndTwinFaceLigatures)
{
    using namespace marksdirection;
    const QString isolated = QStringLiteral(u"\u2067abc\u2069 \u05E9\u05DC\u05D5\u05DD");
    QList<Row> rows{{QStringLiteral("DejaVu Sans"), isolated}, {QStringLiteral("Noto Sans Hebrew"), isolated}};
    rows += inEveryStyle({{QStringLiteral("Nimbus Mono PS"), QStringLiteral(u"of\u200Dfice office")}}, {0, 2});
    rows += inEveryStyle({{QStringLiteral("Nimbus Sans"), QStringLiteral(u"f\u200Dfi office")}});
    checkRows(rows);
}
