// Untrusted metafiles: offsets and counts that point past their record,
// region and palette sizes that disagree with the record, zero divisors and
// files with nothing but EMF+ comments. The replay must end cleanly, touch
// nothing outside the record and never write a NaN.
#include "EmfRecordBuilder.h"
#include "EmfTranslate.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using emftest::EmfBuilder;
using emftest::translateWith;

namespace {

// Builds one record: type, size in bytes, then the words. The size matches the words given, so
// three words give 8 + 12 = 20, and whatever is broken lies in the fields and not in the record's
// framing. The words are 64-bit so that negative and large unsigned values fit in one list; only
// the low 32 bits are written, which turns -2147483648 into 0x80000000.
QByteArray rec(uint32_t type, std::initializer_list<int64_t> words)
{
    QByteArray b = EmfBuilder::word(type) + EmfBuilder::word(uint32_t(8 + 4 * words.size()));
    for (int64_t w : words)
        b += EmfBuilder::word(uint32_t(w));
    return b;
}

// The checks shared by all replays here: the balance counter ends at zero, no number was printed
// as nan or inf, and the lines that save the graphics state are as many as those that restore it.
// Carriage returns are removed first, because the count compares whole lines with "q" and "Q".
void expectSound(const emftest::Translated &t, const char *name)
{
    EXPECT_EQ(t.balance, 0) << name;
    // As words: descriptions hold names such as "BitmapInfoHeader".
    static const QRegularExpression notANumber(QStringLiteral("(^|[^a-z])(nan|inf)([^a-z]|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(t.content.contains(notANumber)) << name << "\n" << t.content.toStdString();
    QString c = t.content;
    c.remove(u'\r');
    const QStringList lines = c.split(u'\n');
    EXPECT_EQ(lines.count(QStringLiteral("q")), lines.count(QStringLiteral("Q"))) << name;
}

} // namespace

// Each case holds records whose framing is right but whose inner offsets, counts or indexes lead
// outside. Some first create and select an object and then draw a rectangle, so that the bad data
// is used and not merely stored.
TEST(EmfReplayBadInput, OffsetsAndCountsOutsideTheirRecord)
{
    // Sixteen below 2^31: adding a length of 16 or more overflows a signed 32-bit sum, so a bounds
    // check written as offset + length <= size could wrongly pass.
    constexpr int64_t kFar = 0x7FFFFFF0;
    struct Case {
        const char *name;
        QByteArray records;
    } cases[] = {
        {"text: string and advances past the end",
         rec(84, {0, 0, 10, 10, 1, 0, 0, 5, 5, kFar, kFar, 0, 0, 0, 0, 0, kFar})},
        {"text: an opaque rectangle whose right and bottom edges are the lowest integer",
         rec(84, {0, 0, 10, 10, 1, 0, 0, 5, 5, 1, 76, 2, 0, 0, -2147483648LL, -2147483648LL, 80, 0x41, 10})},
        {"text: a million characters in a short record",
         rec(84, {0, 0, 10, 10, 2, 0, 0, 5, 5, 1000000, 76, 0x2010, 0, 0, 0, 0, 76, 0x00410041})},
        {"poly-polygon16: counts beyond the points", rec(91, {0, 0, 10, 10, 3, 9999, 5000, 5000, 4999, 0x00010001})},
        {"poly-polyline: a count of zero polygons", rec(7, {0, 0, 10, 10, 0, 0})},
        {"poly-draw: types past the end", rec(56, {0, 0, 10, 10, 500000, 1, 1, 2, 2})},
        {"bezier16: two points", rec(85, {0, 0, 10, 10, 2, 0, 0x00050005})},
        {"fill region: nCount beyond the record",
         rec(39, {1, 0, 255, 0}) + rec(71, {0, 0, 10, 10, 48, 1, 32, 1, 100000, 0, 0, 0, 10, 10, 0, 0, 10, 10})},
        {"clip region: nCount beyond the record", rec(75, {48, 1, 32, 1, 0x7FFFFFFF, 16, 0, 0, 10, 10, 0, 0, 10, 10})},
        {"clip region: copy without region data", rec(75, {0, 5})},
        {"mono brush: header and bits outside",
         rec(93, {1, 0, kFar, 40, kFar, 32}) + rec(37, {1}) + rec(43, {0, 0, 10, 10})},
        {"mono brush: huge size in its header",
         rec(93, {1, 0, 32, 40, 72, 32, 40, 0x7FFFFFFF, 0x7FFFFFFF, 1 | (1 << 16), 0, 0, 0, 0, 0, 0}) + rec(37, {1})
             + rec(43, {0, 0, 10, 10})},
        {"DIB pattern brush: bits outside",
         rec(94, {1, 0, 32, 40, kFar, 32, 40, 8, 8, 1 | (1 << 16), 0, 0, 0, 0, 0, 0}) + rec(37, {1})
             + rec(43, {0, 0, 10, 10})},
        {"extended pen: style entries past the end", rec(95, {1, 0, 0, 0, 0, 0x10000, 3, 0, 0, 0, 100000}) + rec(37, {1})},
        {"bit block: bitmap offsets outside",
         rec(76, {0, 0, 10, 10, 0, 0, 10, 10, 0xCC0020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kFar, 40, kFar, 400})},
        {"alpha blend: bitmap offsets outside",
         rec(114, {0, 0, 10, 10, 0, 0, 10, 10, 0x01FF0000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kFar, 40, kFar, 400})},
        {"select of indexes outside the table", rec(37, {100000}) + rec(37, {0x80000099}) + rec(40, {100000})},
        {"create with an index outside the table", rec(39, {100000, 0, 255, 0})},
        {"palette: entries past the end", rec(49, {1, 0x300 | (60000 << 16)}) + rec(50, {1, 0, 60000})},
        {"comment: size past the end", rec(70, {100000, 0x43494447, 2})},
        {"small text: characters past the end", rec(108, {0, 0, 100000, 0x100, 1, 0, 0})},
        {"poly text: strings past the end", rec(97, {0, 0, 10, 10, 1, 0, 0, 100000})},
    };
    for (const Case &c : cases) {
        // Comments are switched on for the second pass because describing a record reads its
        // fields through separate code, which has to respect the same limits.
        for (bool comments : {false, true}) {
            EmfBuilder b;
            b.raw(c.records).eof();
            const auto t = translateWith(b.bytes(), [&](TEMFtoPDFExport &x) { x.ShowComments = comments; });
            expectSound(*t, c.name);
        }
    }
}

// The entry count can come from the header or from the end record, and neither may lead the reader
// past the bytes that are present.
TEST(EmfReplayBadInput, PaletteOfTheEndRecordStaysInsideIt)
{
    // The header announces four entries; the end record holds one and
    // points its offset to the last four bytes.
    EmfBuilder b(8, 4);
    // The record is 8 + 12 = 20 bytes long and its offset is 16, so one entry of four bytes fits.
    // The four entries claimed would reach byte 32.
    b.add(14, {4, 16, 0x00112233});
    const auto t = translateWith(b.bytes(), [](TEMFtoPDFExport &x) { x.ShowComments = true; });
    expectSound(*t, "palette");
    EmfBuilder far(8, 2);
    // Here the offset itself lies far outside the record, so not even the first entry can be read.
    far.add(14, {2, 0x7FFFFFF0, 0});
    expectSound(*translateWith(far.bytes()), "palette offset outside");
}

// Scales are quotients of extents, frame sizes and denominators, so each zero among them could put
// nan or inf into the output. Every case ends by drawing a rectangle, which pushes coordinates
// through the scale.
TEST(EmfReplayBadInput, ZeroDivisorsGiveNoNaN)
{
    // A header with no millimetres and a frame of width and height -1.
    QByteArray header = rec(1, {0, 0, 99, 99, 0, 0, -1, -1, 0x464D4520, 0x10000, 0, 0, 8, 0, 0, 0, 1000, 1000, 0, 0,
                                0, 0, 0, 0, 0});
    // In the window case the viewport is 10 and the window 0, which would make the scale 10 / 0.
    // The two scaling records have the same trouble with their denominators of 0.
    struct Case {
        const char *name;
        QByteArray records;
    } cases[] = {
        {"degenerate header", header + rec(43, {0, 0, 10, 10})},
        {"zero window extent", header + rec(17, {8}) + rec(9, {0, 0}) + rec(11, {10, 10}) + rec(43, {0, 0, 10, 10})},
        {"zero scale denominators",
         header + rec(17, {8}) + rec(31, {1, 0, 1, 0}) + rec(32, {1, 0, 1, 0}) + rec(43, {0, 0, 10, 10})},
        {"degenerate world transform",
         header + rec(35, {0, 0, 0, 0, 0, 0}) + rec(38, {2, 0, 3, 3, 0}) + rec(37, {2}) + rec(43, {0, 0, 10, 10})},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        // The builder's own header comes first; a second header resets the state.
        b.raw(c.records).eof();
        expectSound(*translateWith(b.bytes(), [](TEMFtoPDFExport &x) { x.ShowComments = true; }), c.name);
        // Also as the only header.
        QByteArray alone = c.records + rec(14, {0, 16, 20});
        // Without the builder's header no valid scale has been set beforehand, so the degenerate
        // header has to be survived from the very start.
        expectSound(*translateWith(alone), c.name);
    }
}

// With nothing but comment records to replay, the page must still come out well formed.
TEST(EmfReplayBadInput, EmfPlusOnlyFilesReplayEmpty)
{
    // A dual file whose drawing is in EMF+ comments only.
    EmfBuilder b;
    b.add(70, {16, 0x2B464D45, 0x00010001, 28, 0x00000004}).add(70, {12, 0x2B464D45, 0x00004002, 12}).eof();
    const auto t = translateWith(b.bytes());
    expectSound(*t, "EMF+ only");
    // What remains is the frame of the page: save the state, clip to the target of 100 x 100
    // points, restore. Comparing the whole string shows that the comments added no drawing.
    EXPECT_EQ(t->content, QStringLiteral("q\n0 0 100 100 re\nW*\nn\nQ\n"));
}
