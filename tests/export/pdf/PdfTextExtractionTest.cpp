// Text a reader takes out of the PDF is the text that was drawn, in every
// script and in both readers (poppler and mupdf, which honours no
// /ActualText): a memo alone, a memo after a form field in the same font and
// the field's own value, before and after qpdf flattens the field into the
// page. Letters typed into a field (pypdf fills it, poppler draws it anew)
// find their glyphs in the field's font.
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"
#include "platform/FontMap.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <QPainter>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct ScriptCase {
    const char *name;
    const char *family;
    QString text;   // the memo and the field's value
    QString typed;  // letters a user types into the field, none of them in text
    bool rtl = false;
    // mupdf draws letters typed into the field: it takes its Japanese font
    // for every ideograph, which has no simplified-only ones.
    bool mupdfTypes = true;
};

// Latin with ligatures, alphabets, scripts whose clusters are reordered,
// split or merged, characters that share a glyph, and CJK from a font of
// 65,535 glyphs.
const QList<ScriptCase> &scriptCases()
{
    static const QList<ScriptCase> cases = {
        {"Latin with ligatures", "DejaVu Sans", QStringLiteral(u"office fire affluent"), QStringLiteral(u"Wąż Ćma"), false},
        {"Cyrillic", "DejaVu Sans", QStringLiteral(u"Съешь же ещё"), QStringLiteral(u"Юлия Фёдор"), false},
        {"Greek", "DejaVu Sans", QStringLiteral(u"Καλημέρα κόσμε"), QStringLiteral(u"Ψυχή ζωή"), false},
        {"Arabic", "Noto Sans Arabic", QStringLiteral(u"السلام عليكم"), QStringLiteral(u"قطن"), true},
        {"Hebrew", "Noto Sans Hebrew", QStringLiteral(u"שלום עולם"), QStringLiteral(u"בית קפה"), true},
        {"Devanagari", "Noto Sans Devanagari", QStringLiteral(u"हिन्दी किताबें"), QStringLiteral(u"घर"), false},
        {"Bengali", "Noto Sans Bengali", QStringLiteral(u"বাংলা বোন"), QStringLiteral(u"জল"), false},
        {"Tamil", "Noto Sans Tamil", QStringLiteral(u"தமிழ் மொழி"), QStringLiteral(u"கடல்"), false},
        {"Kannada", "Noto Sans Kannada", QStringLiteral(u"ಕನ್ನಡ ಭಾಷೆ"), QStringLiteral(u"ಮನೆ"), false},
        {"Thai", "Noto Sans Thai", QStringLiteral(u"ภาษาไทย น้ำ"), QStringLiteral(u"ช้าง"), false},
        // Characters that share a glyph of a font with PostScript outlines,
        // each drawn first then later: a radical and its ideograph, two
        // dashes, two ellipses, two dots, two circled ones.
        {"CFF shared glyphs, radical first", "Noto Sans CJK JP",
         QStringLiteral(u"電話 ⽇本 03‒1234 ⋯ ‧ ➀ 日本語 1990–2000 … ・ ①"), QStringLiteral(u"桜働駅"), false},
        {"CFF shared glyphs, ideograph first", "Noto Sans CJK JP",
         QStringLiteral(u"日本語 1990–2000 … ・ ① 電話 ⽇本 03‒1234 ⋯ ‧ ➀"), QStringLiteral(u"桜働駅"), false},
        {"CFF Kangxi radicals", "Noto Sans CJK JP", QStringLiteral(u"⼀⼈⼝⼤⼥⼦⼭⽔⽕⽊⽉⾦ 一人口大女子山水火木月金 ⼈⼝"),
         QStringLiteral(u"桜働駅"), false},
        {"CJK", "Noto Sans CJK JP", QStringLiteral(u"日本語 文 一人口"), QStringLiteral(u"桜働駅"), false},
    };
    return cases;
}

// Typed into a field only: ideographs and syllables, none of them in the
// value or the subset option, in the fonts of three CJK languages.
const QList<ScriptCase> &cjkTypingCases()
{
    static const QList<ScriptCase> cases = {
        {"Simplified Chinese", "Noto Sans CJK SC", QStringLiteral(u"中文 汉字"), QStringLiteral(u"们这说话"), false, false},
        {"Korean", "Noto Sans CJK KR", QStringLiteral(u"한국어"), QStringLiteral(u"안녕하세요"), false},
        // The first and the last of the first level of each standard.
        {"JIS X 0208 first level", "Noto Sans CJK JP", QStringLiteral(u"日本語"), QStringLiteral(u"亜腕"), false, false},
        {"GB2312 first level", "Noto Sans CJK SC", QStringLiteral(u"中文"), QStringLiteral(u"啊座"), false, false},
        {"KS X 1001 syllables", "Noto Sans CJK KR", QStringLiteral(u"한국어"), QStringLiteral(u"가힝"), false, false},
        {"KS X 1001 Hanja", "Noto Sans CJK KR", QStringLiteral(u"한국어"), QStringLiteral(u"東京佳丁"), false, false},
        {"Big5 first level", "Noto Sans CJK TC", QStringLiteral(u"中文"), QStringLiteral(u"一籲"), false, false},
    };
    return cases;
}

// Fields in a face of other scripts, whose value a face standing in draws:
// typed letters of the value's scripts come from that face (for CJK, the
// first level of the national standard of its collection).
const QList<ScriptCase> &standInTypingCases()
{
    static const QList<ScriptCase> cases = {
        {"Korean in a Latin face", "Arial", QStringLiteral(u"한국어 漢字"), QStringLiteral(u"서울 大韓"), false, false},
        {"Japanese in a Latin face", "DejaVu Sans", QStringLiteral(u"日本語"), QStringLiteral(u"東京 ひらがな"), false, false},
        {"Thai in a Latin face", "Arial", QStringLiteral(u"ภาษาไทย"), QStringLiteral(u"ช้าง"), false},
    };
    return cases;
}

// Fields typed into: every script's, each CJK standard's and those whose
// value a face stands in for.
const QList<ScriptCase> &typingCases()
{
    static const QList<ScriptCase> cases = scriptCases() + cjkTypingCases() + standInTypingCases();
    return cases;
}

QString popplerText(const QString &pdf)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .output;
}

QString mupdfText(const QString &pdf)
{
    const QString out = pdf + QStringLiteral(".mu.txt");
    const ToolResult r =
        runTool(QStringLiteral("mutool"), {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("text"),
                                           QStringLiteral("-o"), out, pdf});
    if (r.exitCode != 0)
        return QString();
    return QString::fromUtf8(vdtest::readFile(out));
}

void setUpMemo(TvdxMemoView &m, const ScriptCase &c, const char *name, double top)
{
    m.SetName(QString::fromLatin1(name));
    m.SetBounds(10, top, 560, 40);
    m.SetText(c.text);
    m.Font()->SetName(QString::fromLatin1(c.family));
    m.Font()->SetSize(14);
    m.SetRTLReading(c.rtl);
    m.SetWordWrap(false);
}

// One page: with a field, the field first and a memo of the same text and
// font below it; without, the memo alone (forms on, so only the field's
// absence differs).
QString exportCase(vdtest::TempDir &tmp, const ScriptCase &c, bool withField)
{
    const QString file = tmp.file(withField ? QStringLiteral("field.pdf") : QStringLiteral("memo.pdf"));
    TvdxReportPage page;
    page.SetBounds(0, 0, 600, 200);
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetFileName(file);
    f.SetInteractiveForms(true);
    f.SetEmbeddedFonts(true);
    EXPECT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    TvdxMemoView field, memo;
    if (withField) {
        setUpMemo(field, c, "Field", 10);
        field.SetEditable(TvdxComponent::ferAllowInExport);
        f.ExportObject(&field);
    }
    setUpMemo(memo, c, "Memo", 100);
    f.ExportObject(&memo);
    f.FinishPage(&page, 0);
    f.DoFinish();
    return file;
}

// One page of memos (one per text, a line each) in Family at 14 points.
QString exportMemos(vdtest::TempDir &tmp, const QString &name, const char *family, const QStringList &texts,
                    const std::function<void(TvdxPDFExport &)> &setup = {})
{
    const QString file = tmp.file(name);
    TvdxReportPage page;
    page.SetBounds(0, 0, 600, 60 + 50 * double(texts.size()));
    TvdxPDFExport f(nullptr, true);
    f.SetShowDialog(false);
    f.SetFileName(file);
    if (setup)
        setup(f);
    EXPECT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    std::vector<std::unique_ptr<TvdxMemoView>> memos;
    for (const QString &text : texts) {
        auto m = std::make_unique<TvdxMemoView>();
        const ScriptCase c{"", family, text, QString(), false};
        setUpMemo(*m, c, "Memo", 10 + 50 * double(memos.size()));
        f.ExportObject(m.get());
        memos.push_back(std::move(m));
    }
    f.FinishPage(&page, 0);
    f.DoFinish();
    return file;
}

// The letters (each with its marks) a user types into the field, one per
// word so that each has a box of its own.
QStringList typedLetters(const ScriptCase &c)
{
    QStringList letters;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, c.typed);
    for (qsizetype at = 0, next = graphemes.toNextBoundary(); next >= 0; at = next, next = graphemes.toNextBoundary())
        if (!c.typed.mid(at, next - at).trimmed().isEmpty())
            letters << c.typed.mid(at, next - at);
    return letters;
}

// Dark pixels of Page (72 dpi) in a box given in points from the top left.
int inkIn(const QImage &page, double x0, double y0, double x1, double y1)
{
    int dark = 0;
    for (int y = std::max(0, int(y0)); y <= int(y1) && y < page.height(); ++y)
        for (int x = std::max(0, int(x0)); x <= int(x1) && x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 160;
    return dark;
}

bool haveTextReaders()
{
    return haveTools() && !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

} // namespace

// A test case per script.
class PdfTextExtractionScripts : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Scripts, PdfTextExtractionScripts, ::testing::Range(0, int(scriptCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(scriptCases()[info.param].name));
                         });

TEST_P(PdfTextExtractionScripts, ReadsBackExactlyInBothReaders)
{
    if (!haveTextReaders())
        GTEST_SKIP() << "poppler-utils, mupdf-tools or qpdf not installed";
    const ScriptCase &c = scriptCases()[GetParam()];
    vdtest::TempDir tmp;
    const QString alone = exportCase(tmp, c, false);
    const QString withField = exportCase(tmp, c, true);
    const QString flat = tmp.file(QStringLiteral("flat.pdf"));
    const ToolResult flatten = runTool(QStringLiteral("qpdf"), {QStringLiteral("--flatten-annotations=all"), withField, flat});
    ASSERT_EQ(flatten.exitCode, 0) << flatten.output.toStdString();
    struct Read {
        const char *what;
        QString file;
        int lines; // the memo, and the field's value above it
    } reads[] = {{"memo alone", alone, 1}, {"field and memo", withField, 2}, {"flattened", flat, 2}};
    for (const Read &r : reads) {
        for (const bool mupdf : {false, true}) {
            const QString out = mupdf ? mupdfText(r.file) : popplerText(r.file);
            const QStringList lines = readerLines(out);
            const QStringList expected(r.lines, c.text.simplified());
            EXPECT_EQ(lines.join(u'|').toStdString(), expected.join(u'|').toStdString())
                << (mupdf ? "mupdf, " : "poppler, ") << r.what;
        }
    }
}

// A one-field CJK form stays small: the field's font keeps the glyphs its
// value and the typed letters need, not the font's 65,535.
TEST(PdfTextExtraction, AOneFieldCjkFormStaysSmall)
{
    vdtest::TempDir tmp;
    const ScriptCase &cjk = scriptCases().back();
    ASSERT_STREQ(cjk.name, "CJK");
    const QString file = exportCase(tmp, cjk, true);
    EXPECT_LT(QFileInfo(file).size(), 1000 * 1000);
}

// A test case per CJK standard: each form takes seconds to make.
class PdfCjkFieldForm : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Standards, PdfCjkFieldForm, ::testing::Range(0, int(cjkTypingCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(cjkTypingCases()[info.param].name));
                         });

// A one-field form in each CJK face keeps, beside the value, the most
// typed characters of its national standard (several thousand), every font
// embedded, within 1,000,000 bytes; Big5's first level, of 5,401
// ideographs, and KS X 1001's 2,350 syllables with its 4,888 Hanja, within
// 1,400,000.
TEST_P(PdfCjkFieldForm, OfEachStandardStaysWithinItsBound)
{
    for (const ScriptCase &c : cjkTypingCases().mid(GetParam(), 1)) {
        SCOPED_TRACE(c.name);
        const bool large = QByteArray(c.name).startsWith("Big5") || QByteArray(c.family).endsWith("KR");
        const qint64 bound = large ? 1400 * 1000 : 1000 * 1000;
        vdtest::TempDir tmp;
        const QString file = exportCase(tmp, c, true);
        EXPECT_LT(QFileInfo(file).size(), bound);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
            EXPECT_EQ(unembeddedFonts(file).join(u'\n').toStdString(), "");
    }
}

// A test case per field.
class PdfTypedLetters : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Fields, PdfTypedLetters, ::testing::Range(0, int(typingCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(typingCases()[info.param].name));
                         });

// pypdf fills the field with letters its value does not hold and asks the
// reader to draw the field anew; poppler draws every letter from the field's
// font, embedded (for CJK, the first level of the national standard of the
// field's collection): each comes back as text, and each word's box has ink.
TEST_P(PdfTypedLetters, AreDrawnFromTheFieldsFont)
{
    if (!haveTextReaders() || ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "poppler-utils, qpdf or pypdf not installed";
    const QString script = QStringLiteral(R"(
import json, sys
from pypdf import PdfReader, PdfWriter
w = PdfWriter()
w.clone_document_from_reader(PdfReader(sys.argv[1]))
w.update_page_form_field_values(w.pages[0], {'Field1': sys.argv[3]})
with open(sys.argv[2], 'wb') as out:
    w.write(out)
print(json.dumps({'ok': True}))
)");
    const ScriptCase &c = typingCases()[GetParam()];
    vdtest::TempDir tmp;
    const QString form = exportCase(tmp, c, true);
    // The field's font is the file's: a reader draws typed letters
    // with it, not with a font of its own.
    EXPECT_EQ(unembeddedFonts(form).join(u'\n').toStdString(), "");
    const QString filled = tmp.file(QStringLiteral("filled.pdf")), drawn = tmp.file(QStringLiteral("drawn.pdf"));
    const QStringList letters = typedLetters(c);
    const QString typed = letters.join(u' ');
    QString error;
    const QJsonObject o = ttftest::runFontTools(script, {form, filled, typed}, &error);
    ASSERT_TRUE(o.value(QStringLiteral("ok")).toBool()) << error.toStdString();
    const ToolResult cairo = runTool(QStringLiteral("pdftocairo"), {QStringLiteral("-pdf"), filled, drawn});
    ASSERT_EQ(cairo.exitCode, 0) << cairo.output.toStdString();
    EXPECT_FALSE(cairo.output.contains(QLatin1String("couldn't find a font"))) << cairo.output.toStdString();
    const QString text = popplerText(drawn);
    for (const QString &letter : letters)
        EXPECT_TRUE(text.contains(letter)) << letter.toStdString() << " in\n" << text.toStdString();

    // Each letter's box, from the top left in points, as poppler drew it.
    const ToolResult box = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), drawn, QStringLiteral("-")});
    const QImage page = renderPage(drawn);
    ASSERT_FALSE(page.isNull());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"(-?[\\d.]+)\" yMin=\"(-?[\\d.]+)\" xMax=\"(-?[\\d.]+)\" yMax=\"(-?[\\d.]+)\">([^<]*)</word>"));
    int inked = 0, boxes = 0;
    for (auto it = word.globalMatch(box.output); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3).toDouble() <= 0 || m.captured(2).toDouble() > 60)
            continue; // the memo below the field
        ++boxes;
        const int dark = inkIn(page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                               m.captured(4).toDouble());
        inked += dark > 0;
        EXPECT_GT(dark, 0) << "no ink for " << m.captured(5).toStdString();
    }
    EXPECT_EQ(boxes, letters.size()) << box.output.toStdString();
    EXPECT_EQ(inked, boxes);
}

// mupdf fills a CJK field (the page's one widget) too, its own fonts
// drawing the letters whatever the field's font: each typed letter comes
// back as text and has ink.
TEST(PdfTextExtraction, LettersTypedIntoACjkFieldAreDrawnByMupdf)
{
    if (!haveTextReaders())
        GTEST_SKIP() << "poppler-utils, mupdf-tools or qpdf not installed";
    for (const ScriptCase &c : QList<ScriptCase>{scriptCases().back()} + cjkTypingCases()) {
        if (!c.mupdfTypes)
            continue;
        SCOPED_TRACE(c.name);
        vdtest::TempDir tmp;
        const QString form = exportCase(tmp, c, true);
        const QString fill = tmp.file(QStringLiteral("fill.js")), filled = tmp.file(QStringLiteral("filled.pdf"));
        ASSERT_TRUE(vdtest::writeFile(fill, R"(
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.loadPage(0);
var widgets = page.getWidgets();
for (var i = 0; i < widgets.length; ++i) {
    widgets[i].setTextValue(scriptArgs[2]);
    widgets[i].update();
}
page.update();
doc.save(scriptArgs[1], "");
)"));
        const QStringList letters = typedLetters(c);
        const ToolResult r = runTool(QStringLiteral("mutool"), {QStringLiteral("run"), fill, form, filled, letters.join(u' ')});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QString text = mupdfText(filled);
        for (const QString &letter : letters)
            EXPECT_TRUE(text.contains(letter)) << letter.toStdString() << " in\n" << text.toStdString();
        // Each letter's box as mupdf drew it, from the top left in points.
        const QString png = tmp.file(QStringLiteral("filled.png"));
        ASSERT_EQ(runTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
                                                    QStringLiteral("-o"), png, filled})
                      .exitCode,
                  0);
        const QImage page = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(page.isNull());
        const ToolResult chars = runTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-F"),
                                                                   QStringLiteral("stext"), QStringLiteral("-o"),
                                                                   QStringLiteral("-"), filled});
        static const QRegularExpression quad(QStringLiteral(
            "<char quad=\"(-?[\\d.]+) (-?[\\d.]+) [-\\d.]+ [-\\d.]+ [-\\d.]+ [-\\d.]+ (-?[\\d.]+) (-?[\\d.]+)\"[^>]*c=\"&#x([0-9a-f]+);\""));
        int boxes = 0;
        for (auto it = quad.globalMatch(chars.output); it.hasNext();) {
            const auto m = it.next();
            const char32_t ch = char32_t(m.captured(5).toUInt(nullptr, 16));
            if (!letters.contains(QString::fromUcs4(&ch, 1)) || m.captured(2).toDouble() > 60)
                continue; // the memo below the field, or its value
            ++boxes;
            EXPECT_GT(inkIn(page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                            m.captured(4).toDouble()),
                      0)
                << "no ink for " << QString::fromUcs4(&ch, 1).toStdString();
        }
        EXPECT_EQ(boxes, letters.size()) << chars.output.toStdString();
    }
}

// One glyph drawn for two texts (DejaVu's fi ligature for "fi" and for the
// ligature character itself) reads back as each in both readers: each text
// has a code of its own that reaches the glyph through the CID-to-glyph
// map, also in a PDF/A-1 file, whose CIDSet lists the codes.
TEST(PdfTextExtraction, AGlyphDrawnForTwoTextsReadsAsEach)
{
    if (!haveTextReaders())
        GTEST_SKIP() << "poppler-utils, mupdf-tools or qpdf not installed";
    const QStringList texts = {QStringLiteral(u"fine office"), QStringLiteral(u"\uFB01ne \uFB03ce")};
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa ? "PDF/A-1b" : "plain");
        vdtest::TempDir tmp;
        const QString file = exportMemos(tmp, QStringLiteral("shared.pdf"), "DejaVu Sans", texts,
                                         [&](TvdxPDFExport &f) {
                                             f.SetCompressed(false);
                                             if (pdfa)
                                                 f.SetPDFStandard(TPDFStandard::psPDFA_1b);
                                         });
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        const QByteArray bytes = vdtest::readFile(file);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/CIDToGIDMap \\d+ 0 R")).match(QString::fromLatin1(bytes)).hasMatch());
        EXPECT_EQ(bytes.contains("/CIDSet "), pdfa);
        EXPECT_EQ(readerLines(popplerText(file)).join(u'|').toStdString(), texts.join(u'|').toStdString());
        // mupdf spells ligature characters out as the letters they join.
        const QString spelled = texts.join(u'|').replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB03),
                                                                                                  QStringLiteral("ffi"));
        EXPECT_EQ(readerLines(mupdfText(file)).join(u'|').toStdString(), spelled.toStdString());
    }
}

// A cluster of more glyphs than characters is drawn as one composite glyph
// of the subset: its parts stand where the text layout puts them, as Qt
// draws the same text (ink and its extent alike).
TEST(PdfTextExtraction, CompositeGlyphsDrawTheClusterWhereItsGlyphsStand)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const struct {
        const char *family;
        QString text;
    } cases[] = {{"Noto Sans Tamil", QStringLiteral(u"மொழி கொ")},
                 {"Noto Sans Bengali", QStringLiteral(u"বোন কৌ")},
                 {"Noto Sans Thai", QStringLiteral(u"น้ำ ทำ")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        vdtest::TempDir tmp;
        const QString file = exportMemos(tmp, QStringLiteral("split.pdf"), c.family, {c.text});
        // Poppler at 144 dpi, two image pixels per point.
        const QString prefix = tmp.file(QStringLiteral("split"));
        const ToolResult r = runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"),
                                                                 QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                                 file, prefix});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QImage pdf = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pdf.isNull());
        // Qt draws the text at the size the PDF writes (13.9 points).
        QImage qt(pdf.size(), QImage::Format_RGB32);
        qt.fill(Qt::white);
        {
            QPainter p(&qt);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(MakeQFont(QString::fromLatin1(c.family), 13.9 * 2, 400, false));
            p.setPen(Qt::black);
            p.drawText(QPointF(40, 120), c.text);
        }
        auto ink = [](const QImage &img, QRect &box) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 128) {
                        ++n;
                        box = box.isNull() ? QRect(x, y, 1, 1) : box.united(QRect(x, y, 1, 1));
                    }
            return n;
        };
        QRect pdfBox, qtBox;
        const int a = ink(pdf, pdfBox), b = ink(qt, qtBox);
        ASSERT_GT(b, 100);
        EXPECT_NEAR(double(a) / b, 1.0, 0.12) << "poppler " << a << ", Qt " << b;
        EXPECT_NEAR(pdfBox.width(), qtBox.width(), 4) << "poppler " << pdfBox.width() << ", Qt " << qtBox.width();
        EXPECT_NEAR(pdfBox.height(), qtBox.height(), 4) << "poppler " << pdfBox.height() << ", Qt " << qtBox.height();
    }
}
