// A text object's text printed in parts over pages, and huge texts drawn in
// clipped boxes. A part looks at the start of what is left of the text only,
// yet takes what laying out all of it takes; a clipped box in any alignment
// and rotation counts every line but keeps those it can show, and draws
// what drawing the whole text draws there.
#include "common/TestSupport.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDrawText.h"
#include "report/vdxTextMeasure.h"
#include "report/vdFont.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Measures as the ordinary measurer does and counts what it is asked.
class CountingMeasure : public TvdxTextMeasure {
public:
    QList<int> Advances(const Canvas &canvas, const QString &text) const override
    {
        total += text.size();
        longest = std::max(longest, text.size());
        return TvdxTextMeasure::Advances(canvas, text);
    }
    mutable qsizetype total = 0;
    mutable qsizetype longest = 0;
};

// The shared layout object measures with `measure` for a scope.
class MeasureScope {
public:
    explicit MeasureScope(const TvdxTextMeasure *measure) { vdxGlobalDrawText().SetMeasure(measure); }
    ~MeasureScope() { vdxGlobalDrawText().SetMeasure(nullptr); }
};

QString randomWords(const QStringList &dictionary, int words, QRandomGenerator &random)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << dictionary[random.bounded(int(dictionary.size()))];
    return out.join(u' ');
}

QString paragraphs(const QStringList &dictionary, int count, int maxWords, const QStringList &breaks,
                   QRandomGenerator &random)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += randomWords(dictionary, 1 + random.bounded(maxWords), random) + breaks[i % breaks.size()];
    return text;
}

const QStringList kLatin = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                          "tempor incididunt ut labore et dolore magna aliqua")
                               .split(u' ');
const QStringList kCyrillic = QStringLiteral(u"ПРОГРАММИРОВАНИЕ ДОСТОПРИМЕЧАТЕЛЬНОСТЬ ПРЕДПРИНИМАТЕЛЬСТВО "
                                             u"электрификация переосвидетельствование и в на")
                                  .split(u' ');
const QStringList kHebrew = QStringLiteral(u"שלום עולם זהו טקסט בעברית לבדיקה של שבירת שורות ארוכות מאוד").split(u' ');
const QStringList kArabic = QStringLiteral(u"مرحبا بالعالم هذا نص باللغة العربية لاختبار تقسيم الأسطر الطويلة").split(u' ');

struct MemoCase {
    const char *name;
    std::function<QString(QRandomGenerator &)> text;
    std::function<void(TvdxMemoView &)> setup;
};

QList<MemoCase> memoCases()
{
    auto none = [](TvdxMemoView &) {};
    return {
        {"paragraphs of words", [](QRandomGenerator &r) { return paragraphs(kLatin, 40, 60, {"\r\n"}, r); }, none},
        {"empty lines and every kind of line break",
         [](QRandomGenerator &r) { return paragraphs(kLatin, 50, 30, {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n"}, r); },
         none},
        {"words longer than the box",
         [](QRandomGenerator &r) {
             QString t;
             for (int i = 0; i < 20; ++i)
                 t += randomWords(kLatin, 8, r) + u' ' + QString(40 + r.bounded(260), u'x') + u' '
                      + randomWords(kLatin, 8, r) + QStringLiteral("\r\n");
             return t;
         },
         none},
        {"Cyrillic words broken after a syllable",
         [](QRandomGenerator &r) { return paragraphs(kCyrillic, 30, 30, {"\r\n"}, r); },
         [](TvdxMemoView &m) { m.SetWordBreak(true); }},
        {"tags",
         [](QRandomGenerator &r) {
             QString t;
             for (int i = 0; i < 25; ++i)
                 t += QStringLiteral("<b>%1</b> <i>%2</i> <font color=\"#FF0000\">%3</font> x<sub>2</sub> "
                                     "<nowrap>%4</nowrap> %5\r\n")
                          .arg(randomWords(kLatin, 10, r), randomWords(kLatin, 8, r), randomWords(kLatin, 12, r),
                               randomWords(kLatin, 4, r), randomWords(kLatin, 20, r));
             return t;
         },
         [](TvdxMemoView &m) { m.SetAllowHTMLTags(true); }},
        {"right to left",
         [](QRandomGenerator &r) {
             QString t;
             for (int i = 0; i < 40; ++i)
                 t += randomWords(i % 2 ? kHebrew : kArabic, 5 + r.bounded(35), r) + QStringLiteral("\r\n");
             return t;
         },
         [](TvdxMemoView &m) {
             m.SetRTLReading(true);
             m.SetHAlign(TvdxCustomMemoView::haRight);
         }},
        {"one paragraph of 24,000 characters",
         [](QRandomGenerator &r) { return randomWords(kLatin, 4000, r).left(24000); }, none},
        {"one right-to-left paragraph, justified",
         [](QRandomGenerator &r) { return randomWords(kHebrew, 1500, r); },
         [](TvdxMemoView &m) {
             m.SetRTLReading(true);
             m.SetHAlign(TvdxCustomMemoView::haBlock);
         }},
        {"a long paragraph that ends in Arabic",
         [](QRandomGenerator &r) { return randomWords(kLatin, 1500, r) + u' ' + randomWords(kArabic, 3, r); }, none},
        {"line spacing 10",
         [](QRandomGenerator &r) { return paragraphs(kLatin, 40, 60, {"\r\n"}, r); },
         [](TvdxMemoView &m) {
             m.SetLineSpacing(10);
             m.SetGapY(4);
         }},
        {"negative line spacing, -2", [](QRandomGenerator &r) { return paragraphs(kLatin, 40, 60, {"\r\n"}, r); },
         [](TvdxMemoView &m) { m.SetLineSpacing(-2); }},
        {"paragraph gap, justified, long paragraphs",
         [](QRandomGenerator &r) { return paragraphs(kLatin, 8, 600, {"\r\n"}, r); },
         [](TvdxMemoView &m) {
             m.SetParagraphGap(20);
             m.SetHAlign(TvdxCustomMemoView::haBlock);
             m.SetWordBreak(true);
         }},
        {"frame and gaps", [](QRandomGenerator &r) { return paragraphs(kLatin, 40, 60, {"\r\n"}, r); },
         [](TvdxMemoView &m) {
             m.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
             m.Frame()->SetWidth(3);
             m.SetGapX(5);
             m.SetGapY(6);
         }},
        {"rotated by 90", [](QRandomGenerator &r) { return paragraphs(kLatin, 10, 30, {"\r\n"}, r); },
         [](TvdxMemoView &m) { m.SetRotation(90); }},
        {"automatic width", [](QRandomGenerator &r) { return paragraphs(kLatin, 80, 8, {"\r\n"}, r); },
         [](TvdxMemoView &m) { m.SetAutoWidth(true); }},
        {"unwrapped lines", [](QRandomGenerator &r) { return paragraphs(kLatin, 60, 60, {"\r\n"}, r); },
         [](TvdxMemoView &m) { m.SetWordWrap(false); }},
        {"Chinese without blanks",
         [](QRandomGenerator &r) {
             const QString chars = QStringLiteral(u"漢字仮名交じり文日本語中文测试");
             QString t;
             for (int i = 0; i < 3000; ++i)
                 t += chars[r.bounded(int(chars.size()))];
             return t;
         },
         none},
    };
}

// What a part is when the whole of what is left is laid out: the lines
// kept, the text left, whether the cut falls inside a paragraph, and the
// height DrawPart answers.
struct Part {
    QString kept;
    QString rest;
    bool paraBreak = false;
    double result = 0;
};

// A layout object set up as the memo sets up its own, in its text box.
void configureLike(TvdxDrawText &dt, TvdxMemoView &memo)
{
    memo.PrepareDrawBounds(1, 1, 0, 0);
    dt.SetUseDefaultCharset(memo.UseDefaultCharset());
    dt.SetFont(*memo.Font());
    dt.SetOptions(memo.WordWrap(), memo.AllowHTMLTags(), memo.RTLReading(), memo.WordBreak(), memo.Clipped(),
                  memo.Wysiwyg(), memo.Rotation());
    dt.SetGaps(memo.ParagraphGap(), memo.CharSpacing(), memo.LineSpacing());
    dt.SetDimensions(1, 1, 1, memo.TextRect(), memo.TextRect());
}

// A memo of 200 x 100 with a case's settings and text.
void setUpCase(TvdxMemoView &memo, const MemoCase &c, quint32 seed)
{
    QRandomGenerator random(seed);
    memo.SetBounds(10, 10, 200, 100);
    c.setup(memo);
    memo.SetText(c.text(random));
}

Part wholeRestPart(TvdxMemoView &memo, const QString &rest)
{
    // An automatic width is the width of the whole rest.
    memo.SetText(rest);
    TvdxDrawText dt;
    TvdxDrawTextLocker lock(dt);
    configureLike(dt, memo);
    TvdxMemoView lines;
    lines.SetText(rest);
    dt.SetText(lines.Memo(), memo.FirstParaBreak(), 0);
    dt.SetParaBreaks(memo.FirstParaBreak(), false);
    Part p;
    p.rest = dt.GetOutBoundsText(p.paraBreak);
    lines.SetText(dt.GetInBoundsText());
    p.kept = lines.Text();
    const double unused = dt.UnusedSpace();
    p.result = unused == 0 ? double(memo.Height()) : 2 * memo.GapY() + unused;
    return p;
}

} // namespace

// Every part, page after page in boxes of changing height, is the part that
// laying out the whole rest of the text gives, and so is the text left. A
// test case per text.
class MemoPartsEach : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Texts, MemoPartsEach, ::testing::Range(0, int(memoCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return vdtest::caseName(QString::fromLatin1(memoCases()[info.param].name));
                         });

TEST_P(MemoPartsEach, EachPartIsThePartOfTheWholeRest)
{
    const double heights[] = {250, 60, 400, 19, 6, 140};
    const MemoCase c = memoCases()[GetParam()];
    TvdxMemoView memo;
    setUpCase(memo, c, 97);
    memo.InitPart();
    QString rest = memo.PartMemo();
    ASSERT_EQ(rest, memo.Text());
    int pages = 0;
    for (; !rest.isEmpty() && pages < 2000; ++pages) {
        memo.SetHeight(heights[pages % std::size(heights)]);
        const Part expected = wholeRestPart(memo, rest);
        const double result = memo.DrawPart();
        ASSERT_EQ(memo.Text(), expected.kept) << "page " << pages;
        ASSERT_EQ(memo.LastParaBreak(), expected.paraBreak) << "page " << pages;
        ASSERT_EQ(result, expected.result) << "page " << pages;
        rest = memo.PartMemo();
        ASSERT_EQ(rest, expected.rest) << "page " << pages;
        ASSERT_EQ(memo.HasPartMemo(), !rest.isEmpty());
        // As storing the part does: the next one begins where this one ended.
        memo.SetFirstParaBreak(memo.LastParaBreak());
        memo.SetLastParaBreak(false);
    }
    EXPECT_TRUE(rest.isEmpty()) << "the text ends";
    EXPECT_GT(pages, 1);
}

// A text of 1 MB in one paragraph printed in parts: each part measures
// a few times what it takes, never the whole rest.
TEST(MemoPartsTest, EachPartMeasuresOnlyWhatItTakes)
{
    QRandomGenerator random(5);
    TvdxMemoView memo;
    memo.SetBounds(10, 10, 200, 250);
    memo.SetText(randomWords(kLatin, 200000, random).left(1 << 20));
    CountingMeasure measure;
    MeasureScope scope(&measure);
    memo.InitPart();
    qsizetype left = memo.Text().size();
    for (int page = 0; page < 50; ++page) {
        measure.total = 0;
        memo.DrawPart();
        const qsizetype taken = memo.Text().size();
        ASSERT_GT(taken, 100);
        EXPECT_LT(measure.total, 20 * taken + 4096) << "page " << page;
        left -= taken;
        memo.SetFirstParaBreak(memo.LastParaBreak());
        memo.SetLastParaBreak(false);
    }
    EXPECT_GT(left, 900000);
}

// The height a text needs counts the lines of its whole layout, also where
// a long paragraph is measured a piece at a time.
TEST(MemoPartsTest, CalcHeightCountsTheLinesOfTheWholeLayout)
{
    QList<MemoCase> cases = memoCases();
    cases.append({"one paragraph of 300,000 characters",
                  [](QRandomGenerator &r) { return randomWords(kLatin, 60000, r).left(300000); },
                  [](TvdxMemoView &m) { m.SetWordBreak(true); }});
    for (const MemoCase &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxMemoView memo;
        setUpCase(memo, c, 3);
        const int r = memo.ReducedAngle();
        if (r == 90 || r == 270 || memo.AutoWidth())
            continue;
        TvdxDrawText dt;
        TvdxDrawTextLocker lock(dt);
        configureLike(dt, memo);
        dt.SetText(memo.Memo());
        EXPECT_EQ(memo.CalcHeight(), std::nearbyint(dt.CalcHeight() + memo.ExtraHeight()));
    }
}

namespace {

QImage drawMemo(TvdxMemoView &memo, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    memo.Draw(canvas, 1, 1, 0, 0);
    return image;
}

// The pixels of a rectangle of an image.
QImage area(const QImage &image, const TRect &r) { return image.copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

} // namespace

// A clipped box in every alignment and rotation keeps only the lines that
// can show and draws in it what drawing the whole text without a clip
// draws there.
TEST(MemoPartsTest, AClippedBoxShowsWhatTheWholeTextShows)
{
    const struct {
        const char *name;
        std::function<QString(QRandomGenerator &)> text;
        bool tags;
    } texts[] = {
        {"paragraphs", [](QRandomGenerator &r) { return paragraphs(kLatin, 120, 60, {"\r\n", "\r\n\r\n"}, r); }, false},
        {"one paragraph", [](QRandomGenerator &r) { return randomWords(kLatin, 5000, r); }, false},
        {"tags",
         [](QRandomGenerator &r) {
             QString t;
             for (int i = 0; i < 100; ++i)
                 t += QStringLiteral("<b>%1 <i>%2</i></b> %3\r\n")
                          .arg(randomWords(kLatin, 10, r), randomWords(kLatin, 8, r), randomWords(kLatin, 12, r));
             return t;
         },
         true},
    };
    const TvdxCustomMemoView::TvdxVAlign aligns[] = {TvdxCustomMemoView::vaTop, TvdxCustomMemoView::vaCenter,
                                                     TvdxCustomMemoView::vaBottom};
    for (const auto &t : texts)
        for (int rotation : {0, 90, 180, 270})
            for (auto align : aligns) {
                // From the top and upright the box lays out its first lines only.
                if (align == TvdxCustomMemoView::vaTop && rotation == 0)
                    continue;
                SCOPED_TRACE(std::string(t.name) + ", rotation " + std::to_string(rotation) + ", alignment "
                             + std::to_string(int(align)));
                QRandomGenerator random(11);
                TvdxMemoView memo;
                memo.SetBounds(20, 20, 180, 120);
                memo.SetAllowHTMLTags(t.tags);
                memo.SetRotation(rotation);
                memo.SetVAlign(align);
                memo.SetText(t.text(random));
                const QImage clipped = drawMemo(memo, 220, 160);
                const TRect box = memo.TextRect();
                const int kept = int(vdxGlobalDrawText().Lines().size());
                EXPECT_LE(kept, 20);
                EXPECT_GT(vdxGlobalDrawText().LineCount(), 200);
                memo.SetClipped(false);
                const QImage whole = drawMemo(memo, 220, 160);
                EXPECT_EQ(vdxGlobalDrawText().Lines().size(), vdxGlobalDrawText().LineCount());
                EXPECT_TRUE(area(clipped, box) == area(whole, box));
                int dark = 0;
                for (int y = box.Top; y < box.Bottom; ++y)
                    for (int x = box.Left; x < box.Right; ++x)
                        dark += qGray(clipped.pixel(x, y)) < 128;
                EXPECT_GT(dark, 100) << "the box shows the text";
            }
}

// A huge text in one paragraph, centred or from the bottom, upright or
// turned: no line of it is measured at once, the box keeps a few lines and
// shows the ones drawing all of them would show (the text's end from the
// bottom, its middle in the centre).
TEST(MemoPartsTest, AHugeTextIsMeasuredAPieceAtATime)
{
    QString words;
    for (int i = 0; words.size() < 1024 * 1024; ++i)
        words += QStringLiteral("label%1 printer ribbon ").arg(i % 97);
    const qsizetype middle = words.size() / 2;
    words.replace(middle, 7, QStringLiteral("MIDDLE "));
    words += QStringLiteral("THEEND");
    const struct {
        TvdxCustomMemoView::TvdxVAlign align;
        int rotation;
        const char *shows;
    } cases[] = {
        {TvdxCustomMemoView::vaBottom, 0, "THEEND"},   {TvdxCustomMemoView::vaCenter, 0, "MIDDLE"},
        {TvdxCustomMemoView::vaBottom, 90, "THEEND"},  {TvdxCustomMemoView::vaCenter, 270, "MIDDLE"},
        {TvdxCustomMemoView::vaTop, 180, "label0 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + " " + c.shows);
        TvdxMemoView memo;
        memo.SetBounds(10, 10, 200, 100);
        memo.SetVAlign(c.align);
        memo.SetRotation(c.rotation);
        memo.SetText(words);
        CountingMeasure measure;
        {
            MeasureScope scope(&measure);
            drawMemo(memo, 240, 140);
        }
        EXPECT_LT(measure.longest, 200000);
        EXPECT_GT(measure.total, words.size()) << "every line counts";
        EXPECT_LE(vdxGlobalDrawText().Lines().size(), 20);
        EXPECT_TRUE(vdxGlobalDrawText().Lines().join(u' ').contains(QLatin1String(c.shows)));
        // The lines whole in the box: 6 across its height, 12 across its width.
        const QStringList shown = memo.ShownLines();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_LE(shown.size(), c.rotation % 180 ? 12 : 6);
        EXPECT_TRUE(shown.join(u' ').contains(QLatin1String(c.shows))) << shown.join(u'|').toStdString();
    }
}
