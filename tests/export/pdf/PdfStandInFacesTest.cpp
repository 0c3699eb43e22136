// Characters a memo's face lacks, drawn from the faces that stand in for
// them: combining marks that the URW faces, a CJK face or DejaVu Sans lack,
// drawn with their letters from a face that has them; and form fields in a
// face of one script whose value is in another, or right to left. Each row
// as poppler and mupdf draw the PDF has the ink vd-render draws for the same
// memo, and both read the row's text back; a field tells a reader to align
// what it draws anew as its value is drawn.
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"
#include "platform/FontMap.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace standin {

struct Row {
    QString family;
    int style = 0; // bit 0 bold, bit 1 italic
    QString text;
    bool field = false;
    // A right-to-left memo, justified: its line ends at the right.
    bool rtl = false;
};

const QString kMarks = QStringLiteral(u"Z\u0303 n\u0308 q\u0323\u0307 e\u030A x\u0327");

// The URW faces have no combining marks, the CJK face only the dot above;
// DejaVu Sans has no Tamil and no keycap.
const QList<Row> &markRows()
{
    static const QList<Row> rows = {
        {QStringLiteral("Nimbus Sans"), 0, kMarks},
        {QStringLiteral("Nimbus Sans"), 1, kMarks},
        {QStringLiteral("Nimbus Roman"), 2, kMarks},
        {QStringLiteral("Nimbus Mono PS"), 0, kMarks},
        {QStringLiteral("C059"), 0, kMarks},
        {QStringLiteral("P052"), 0, kMarks},
        {QStringLiteral("Z003"), 0, kMarks},
        {QStringLiteral("URW Bookman"), 0, kMarks},
        {QStringLiteral("URW Gothic"), 1, kMarks},
        {QStringLiteral("Noto Sans CJK JP"), 0, kMarks},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"a \u0BCD b")},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"key 1\u20E3 #\u20E3")},
        {QStringLiteral("Nimbus Sans"), 0, kMarks, true},
    };
    return rows;
}

// Fields whose value a stand-in face draws, and one read right to left.
const QList<Row> &fieldRows()
{
    static const QList<Row> rows = {
        {QStringLiteral("Arial"), 0, QStringLiteral(u"한국어 漢字"), true},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"日本語"), true},
        {QStringLiteral("Noto Sans Hebrew"), 0, QStringLiteral(u"שלום עולם"), true, true},
    };
    return rows;
}

bool haveReaders()
{
    return haveTools() && !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
}

// The rows exported (fields as fields) and drawn by vd-render: each row's
// ink and text in both readers. PdfBytes, where given, gets the file.
void expectDrawnAsRendered(const QList<Row> &rows, QByteArray *pdfBytes = nullptr)
{
#if !defined(VD_EXPORT_TOOL) || !defined(VD_RENDER_TOOL)
    Q_UNUSED(rows);
    Q_UNUSED(pdfBytes);
    GTEST_SKIP() << "vd-export or vd-render is not built";
#else
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    QList<MemoRow> memos;
    for (const Row &r : rows) {
        if (MapFontFamily(r.family) != r.family && r.family != QLatin1String("Arial"))
            ADD_FAILURE() << r.family.toStdString() << " is not installed";
        memos.append(MemoRow{r.family, r.style, r.text,
                             QString(r.field ? QStringLiteral(R"(Editable="3" )") : QString())
                                 + (r.rtl ? QStringLiteral(R"(RTLReading="True" HAlign="haBlock" )") : QString())});
    }
    vdtest::TempDir tmp;
    const QString vd3 = tmp.file(QStringLiteral("rows.vd3")), pdf = tmp.file(QStringLiteral("rows.pdf"));
    if (!vdtest::writeFile(vd3, memoRowsTemplate(memos))) {
        ADD_FAILURE() << "cannot write " << vd3.toStdString();
        return;
    }
    const ToolResult r =
        runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), pdf, QStringLiteral("--set"), QStringLiteral("InteractiveForms=True"), vd3});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();
    if (pdfBytes)
        *pdfBytes = vdtest::readFile(pdf);

    QStringList expected;
    for (const Row &row : rows)
        expected << row.text.simplified();
    const QString muText = pdf + QStringLiteral(".txt");
    EXPECT_EQ(runTool(QStringLiteral("mutool"), {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("text"),
                                                 QStringLiteral("-o"), muText, pdf})
                  .exitCode,
              0);
    const QStringList read[] = {
        readerLines(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                        .output),
        readerLines(QString::fromUtf8(vdtest::readFile(muText)))};
    for (int reader = 0; reader < 2; ++reader)
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(read[reader].value(i).toStdString(), expected[i].toStdString())
                << (reader ? "mupdf, " : "poppler, ") << rows[i].family.toStdString() << " style " << rows[i].style;

    const QString png = tmp.file(QStringLiteral("rows.png"));
    const ToolResult render = runTool(VD_RENDER_TOOL, {vd3, png, QStringLiteral("--scale"), QStringLiteral("1.5")});
    EXPECT_EQ(render.exitCode, 0) << render.output.toStdString();
    const QImage qt = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (qt.isNull()) {
        ADD_FAILURE() << "vd-render drew nothing";
        return;
    }
    for (const bool mu : {false, true}) {
        SCOPED_TRACE(mu ? "mupdf" : "poppler");
        QString said;
        const QImage page = drawn(pdf, mu, said);
        if (page.isNull()) {
            ADD_FAILURE() << said.toStdString();
            continue;
        }
        EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int top = memoTop(i) * 3 / 2;
            const Ink inPdf = inkIn(page, top, top + kMemoHeight * 3 / 2);
            const Ink inQt = inkIn(qt, top, top + kMemoHeight * 3 / 2);
            const std::string what =
                rows[i].family.toStdString() + " style " + std::to_string(rows[i].style) + ": " + rows[i].text.toStdString();
            EXPECT_GT(inQt.dark, 20) << what;
            EXPECT_GT(coveredBy(inPdf, inQt), 0.95) << what;
            EXPECT_GT(coveredBy(inQt, inPdf), 0.95) << what;
            EXPECT_NEAR(inPdf.box.left(), inQt.box.left(), 2) << what;
            EXPECT_NEAR(inPdf.box.width(), inQt.box.width(), 4) << what;
        }
    }
#endif
}

// Letters with a mark above them, each row after a row of the letter alone
// as the memo's face draws it with the mark (its own, or the one standing
// in): the faces position the marks by anchors on their outlines
// (DejaVu Sans), by tables that call the marks letters (Liberation), or not
// at all (the URW faces, whose stand-in draws the letter and the mark).
struct MarkPlace {
    QString family;
    int style = 0;
    QString text; // a letter and a mark above it
};

const QList<MarkPlace> &markPlaces()
{
    static const QList<MarkPlace> places = {
        {QStringLiteral("Arial"), 0, QStringLiteral(u"Z\u0303")},
        {QStringLiteral("Arial"), 1, QStringLiteral(u"O\u0308")},
        {QStringLiteral("Times New Roman"), 2, QStringLiteral(u"Z\u0303")},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"Z\u0303")},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"e\u030A")},
        {QStringLiteral("DejaVu Sans"), 0, QStringLiteral(u"n\u0308")},
        {QStringLiteral("Nimbus Sans"), 0, QStringLiteral(u"Z\u0303")},
        {QStringLiteral("Nimbus Roman"), 3, QStringLiteral(u"A\u0308")},
    };
    return places;
}

// The ink of Both that the letter alone (Letter, the same band of another
// row) has not within a pixel: the mark.
Ink markInk(const Ink &letter, const Ink &both)
{
    Ink mark;
    for (int y = 0; y < both.image.height(); ++y)
        for (int x = 0; x < both.image.width(); ++x) {
            if (!isDark(both.image, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = letter.image.rect().contains(x + dx, y + dy) && isDark(letter.image, x + dx, y + dy);
            if (!near) {
                ++mark.dark;
                mark.box |= QRect(x, y, 1, 1);
            }
        }
    return mark;
}

} // namespace standin

// Letters with marks their face lacks, in plain, bold and italic faces, a
// lone virama and keycaps: every mark is drawn, in the PDF as vd-render
// draws it, and read back with its letter.
TEST(PdfStandInFaces, MarksTheFaceLacksAreDrawnWithTheirLetters)
{
    standin::expectDrawnAsRendered(standin::markRows());
}

// Fields in a Latin face whose value a CJK face stands in for, and a
// right-to-left field, a test case each: each value drawn as vd-render draws
// the memo and read back; the right-to-left one aligned right for a reader
// that draws it anew, as its appearance is, the others left.
class PdfStandInFields : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Fields, PdfStandInFields, ::testing::Range(0, int(standin::fieldRows().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(standin::fieldRows()[info.param].family);
                         });

TEST_P(PdfStandInFields, AreDrawnAsTheirMemosAndAlignedAsDrawn)
{
    const standin::Row &row = standin::fieldRows()[GetParam()];
    QByteArray pdf;
    standin::expectDrawnAsRendered({row}, &pdf);
    if (IsSkipped())
        return;
    static const QRegularExpression widget(QStringLiteral("/Q (\\d) /Rect \\["));
    QStringList q;
    for (auto it = widget.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        q << it.next().captured(1);
    EXPECT_EQ(q.join(u' ').toStdString(), row.rtl ? "2" : "0");
}

// Each mark stands above its letter, clear of it and within its width, as
// poppler and mupdf draw the PDF and as vd-render draws the memo: not beside
// the letter at its advance, nor inside a capital at a small letter's
// height, nor below the letter.
TEST(PdfStandInFaces, MarksStandAboveTheirLetters)
{
#if !defined(VD_EXPORT_TOOL) || !defined(VD_RENDER_TOOL)
    GTEST_SKIP() << "vd-export or vd-render is not built";
#else
    if (!standin::haveReaders())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    QList<MemoRow> memos;
    for (const standin::MarkPlace &p : standin::markPlaces()) {
        // Where a face stands in, the letter row has it draw the letter too,
        // in a memo of the same face (whose ascent sets the baseline): with
        // a dot below, which the marks above do not reach.
        const bool bold = p.style & 1, italic = p.style & 2;
        const bool own = RawFontFor(p.family, bold ? 700 : 400, italic, 40).supportsCharacter(p.text.toUcs4().value(1));
        memos.append(MemoRow{p.family, p.style, own ? p.text.left(1) : p.text.left(1) + QChar(0x0323), QString()});
        memos.append(MemoRow{p.family, p.style, p.text, QString()});
    }
    vdtest::TempDir tmp;
    const QString vd3 = tmp.file(QStringLiteral("marks.vd3")), pdf = tmp.file(QStringLiteral("marks.pdf"));
    const QString png = tmp.file(QStringLiteral("marks.png"));
    ASSERT_TRUE(vdtest::writeFile(vd3, memoRowsTemplate(memos)));
    const ToolResult exported = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), pdf, vd3});
    ASSERT_EQ(exported.exitCode, 0) << exported.output.toStdString();
    const ToolResult render = runTool(VD_RENDER_TOOL, {vd3, png, QStringLiteral("--scale"), QStringLiteral("1.5")});
    ASSERT_EQ(render.exitCode, 0) << render.output.toStdString();
    QString said;
    const QImage drawings[] = {QImage(png).convertToFormat(QImage::Format_RGB32), drawn(pdf, false, said),
                               drawn(pdf, true, said)};
    const char *const names[] = {"vd-render", "poppler", "mupdf"};
    for (int d = 0; d < 3; ++d) {
        ASSERT_FALSE(drawings[d].isNull()) << names[d] << ": " << said.toStdString();
        for (qsizetype i = 0; i < standin::markPlaces().size(); ++i) {
            const standin::MarkPlace &p = standin::markPlaces()[i];
            SCOPED_TRACE(std::string(names[d]) + ", " + p.family.toStdString() + " style " + std::to_string(p.style)
                         + ": " + p.text.toStdString());
            auto band = [&](qsizetype row) {
                const int top = memoTop(row) * 3 / 2;
                return inkIn(drawings[d], top, top + kMemoHeight * 3 / 2);
            };
            const Ink letter = band(2 * i), both = band(2 * i + 1);
            const Ink mark = standin::markInk(letter, both);
            ASSERT_GT(letter.dark, 20);
            ASSERT_GT(mark.dark, 5) << "no mark drawn";
            EXPECT_LT(mark.box.bottom(), letter.box.top()) << "the mark reaches into or below the letter";
            EXPECT_GE(mark.box.center().x(), letter.box.left()) << "the mark stands beside the letter";
            EXPECT_LE(mark.box.center().x(), letter.box.right()) << "the mark stands beside the letter";
        }
    }
#endif
}
