// Record objects, derived state and record descriptions of the metafile
// replay: text advances, pattern brushes, the BMP image of a record's
// bitmap (read back by Qt's BMP reader), the average colour of brushes and
// the texts that the comment output shows.
#include "EmfRecordBuilder.h"
#include "export/pdf/emf/vdxEMFAbstractExport.h"
#include "export/pdf/emf/vdxEMFRecordDescriptions.h"
#include "export/pdf/emf/vdxEMFRecords.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QBuffer>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using emftest::EmfBuilder;

namespace {

// The engine with comments on; the hook sees each record after its state.
class DescribingProbe : public TEMFAbstractExport {
public:
    // Switches comments on in the constructor, so descriptions are there from the first record. A
    // caller that wants them off has to clear ShowComments before PlayMetaFile.
    DescribingProbe(QIODevice &in, std::function<void(DescribingProbe &, const TEnhMetaObj &)> hook)
        : TEMFAbstractExport(in, nullptr), m_hook(std::move(hook))
    {
        ShowComments = true;
    }
    QStringList descriptions;

protected:
    // The argument is ignored; what gets stored is the result of Parsing() for the current record.
    // The tests rely on one entry per record: a file of header, one record and end gives three.
    void Comment(const QString &) override { descriptions << Parsing(); }
    // The hook may be empty, and calling an empty std::function throws, hence the check.
    void DoRecord(const TEnhMetaObj &rec) override
    {
        if (m_hook)
            m_hook(*this, rec);
    }

private:
    std::function<void(DescribingProbe &, const TEnhMetaObj &)> m_hook;
};

// Plays the metafile from start to end and returns the descriptions. The hook runs only inside
// PlayMetaFile, so a lambda may capture the caller's locals by reference and the caller can read
// them once this returns.
QStringList describe(const QByteArray &bytes, std::function<void(DescribingProbe &, const TEnhMetaObj &)> hook = {})
{
    // QBuffer needs a pointer to a byte array it may modify, so the constant input is copied.
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    DescribingProbe p(in, std::move(hook));
    p.PlayMetaFile();
    return p.descriptions;
}

// EMR_CREATEMONOBRUSH or EMR_CREATEDIBPATTERNBRUSHPT of an 8 x 8 1-bit DIB
// (rows from the bottom) with the low bytes Rows.
EmfBuilder &patternBrush(EmfBuilder &b, uint32_t type, uint32_t index, std::initializer_list<uint8_t> rows,
                         int height = 8)
{
    // Offsets count from the start of the record. The two header words and six fields take 32
    // bytes, where the bitmap header starts; that header and its two colours take 40 + 8 = 48, so
    // the bits start at 80. Each row fills four bytes, which makes 32 for eight rows.
    std::vector<int64_t> w = {index, 0, 32, 48, 80, int64_t(rows.size()) * 4,
                              40, 8, height, 1 | (1 << 16), 0, 0, 0, 0, 0, 0, 0x000000, 0xFFFFFF};
    // Rows of a DIB are padded to 32 bits, so each row is a word of its own. Little-endian order
    // puts the low byte first, and that byte holds the eight pixels.
    for (uint8_t r : rows)
        w.push_back(r);
    QByteArray bytes;
    bytes += EmfBuilder::word(type) + EmfBuilder::word(uint32_t(8 + 4 * w.size()));
    for (int64_t v : w)
        bytes += EmfBuilder::word(uint32_t(v));
    // Goes in as raw bytes because add() accepts only an initializer list, while the number of
    // words here depends on the rows.
    return b.raw(bytes);
}

} // namespace

// The limit is stored by some writers as a float and by others as an integer, and both bit
// patterns must be read as 10.
TEST(EmfState, MiterLimitIsReadAsFloatOrInteger)
{
    for (uint32_t bits : {10u, 0x41200000u}) { // the integer 10, the float 10.0
        EmfBuilder b;
        // Record 27 only marks the moment to look: by the time the hook sees it, record 58 before
        // it has changed the state. The start value of 0 makes the test fail if the hook never
        // gets there.
        b.add(58, {bits}).add(27, {0, 0}).eof();
        float seen = 0;
        describe(b.bytes(), [&](DescribingProbe &p, const TEnhMetaObj &r) {
            if (r.iType() == 27)
                seen = p.DC().MiterLimit();
        });
        EXPECT_FLOAT_EQ(seen, 10) << bits;
    }
}

// One colour has to stand in for a brush that is not solid. Set bits count as background and clear
// bits as text colour; the hatches in the table give the text colour, their own colour or grey,
// depending on their number.
TEST(EmfState, BrushAverageColourStandsForPatternsAndHatches)
{
    struct Case {
        const char *name;
        std::function<void(EmfBuilder &)> brush; // creates object 1
        // Colours hold red in the lowest byte, so 0x0000FF is red. For the first case 16 / 64 of
        // 255 is 63.75, rounded to 64 or 0x40 in each channel. The null brush expects 0x1FFFFFFF,
        // which is larger than any 24-bit colour and so cannot be confused with one.
        uint32_t text, back, expected;
    } cases[] = {
        // 16 of 64 bits set: a quarter of the background.
        {"mono 8x8 with 16 set bits",
         [](EmfBuilder &b) { patternBrush(b, 93, 1, {0xFF, 0, 0, 0xFF, 0, 0, 0, 0}); }, 0, 0xFFFFFF, 0x404040},
        {"DIB pattern all set", [](EmfBuilder &b) { patternBrush(b, 94, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); },
         0, 0x0000FF, 0x0000FF},
        {"solid", [](EmfBuilder &b) { b.add(39, {1, 0, 0x123456, 0}); }, 0, 0xFFFFFF, 0x123456},
        {"null", [](EmfBuilder &b) { b.add(39, {1, 1, 0x123456, 0}); }, 0, 0xFFFFFF, 0x1FFFFFFF},
        {"hatch 8 takes the text colour", [](EmfBuilder &b) { b.add(39, {1, 2, 0x123456, 8}); }, 0x00FF00, 0xFFFFFF,
         0x00FF00},
        {"hatch 6 its own colour", [](EmfBuilder &b) { b.add(39, {1, 2, 0x123456, 6}); }, 0, 0xFFFFFF, 0x123456},
        {"hatch 12 grey", [](EmfBuilder &b) { b.add(39, {1, 2, 0x123456, 12}); }, 0, 0xFFFFFF, 0x808080},
        {"other style grey", [](EmfBuilder &b) { b.add(39, {1, 3, 0x123456, 0}); }, 0, 0xFFFFFF, 0x808080},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        // The text and background colours are set before the brush is created, and all three are
        // in place when record 27 triggers the query.
        b.add(24, {c.text}).add(25, {c.back});
        c.brush(b);
        b.add(27, {0, 0}).eof();
        uint32_t seen = 0;
        describe(b.bytes(), [&](DescribingProbe &p, const TEnhMetaObj &r) {
            // The brush is looked up by its index in the object table; it is never selected, so
            // the result does not depend on the current brush.
            if (r.iType() == 27)
                seen = p.DC().BrushAverageColor(1, p.Objects());
        });
        EXPECT_EQ(seen, c.expected) << c.name;
    }
    // An empty slot and a slot outside the table.
    EmfBuilder b;
    b.add(27, {0, 0}).eof();
    describe(b.bytes(), [&](DescribingProbe &p, const TEnhMetaObj &r) {
        if (r.iType() == 27) {
            // The builder's header announces eight handles, so 3 is a valid slot with nothing in
            // it and 1000 lies beyond the table. Both give white.
            EXPECT_EQ(p.DC().BrushAverageColor(3, p.Objects()), 0xFFFFFFu);
            EXPECT_EQ(p.DC().BrushAverageColor(1000, p.Objects()), 0xFFFFFFu);
        }
    });
}

// The bitmap is cut out of the record and given a file header, and an independent reader then
// decodes it. This checks the offsets and the order of rows and channels together.
TEST(EmfRecords, BitmapOfARecordAsABmpFile)
{
    // STRETCHDIBITS with a 2 x 2 24-bit DIB: bottom row blue, red; top row green, white.
    const QByteArray header = EmfBuilder::word(40) + EmfBuilder::word(2) + EmfBuilder::word(2)
                              + EmfBuilder::word(1 | (24 << 16)) + QByteArray(24, '\0');
    // Pixels are stored blue, green, red; rows padded to four bytes.
    const QByteArray bits = QByteArray::fromHex("FF00000000FF0000" "00FF00FFFFFF0000");
    // The fields fill 80 bytes: 8 for type and size, 40 left at zero, four words for the offsets
    // and sizes of header and bits, and 16 more zeros. The bitmap header follows at 80 and the
    // bits at 120, so the record ends at 136.
    QByteArray rec = EmfBuilder::word(81) + EmfBuilder::word(80 + 40 + 16) + QByteArray(40, '\0')
                     + EmfBuilder::word(80) + EmfBuilder::word(40) + EmfBuilder::word(120) + EmfBuilder::word(16)
                     + QByteArray(16, '\0') + header + bits;
    const TEnhMetaObj r(rec);
    // Takes the offsets of the bitmap header and of the bits. Everything from 80 to the end of the
    // record is copied, 136 - 80 = 56 bytes, behind a file header of 14.
    const QByteArray bmp = DibAsBmpFile(r, 80, 120);
    ASSERT_EQ(bmp.size(), 14 + 56);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 2), 136u - 80 + 14);
    // The field at byte 10 says where the pixels start: 14 for the file header plus the distance
    // 120 - 80 = 40 between the two offsets.
    EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 10), 14u + 40);
    const QImage img = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(img.size(), QSize(2, 2));
    // QImage counts rows from the top, so the row stored first is y = 1. The mask drops the alpha
    // byte.
    EXPECT_EQ(img.pixel(0, 1) & 0xFFFFFF, 0x0000FFu); // blue, bottom left
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0xFF0000u); // red
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x00FF00u); // green, top left
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
    // Offsets outside the record give nothing.
    EXPECT_TRUE(DibAsBmpFile(r, 4000, 4100).isEmpty());
    // Both offsets lie inside the record here, but the bits would start before their header, and
    // that is refused too.
    EXPECT_TRUE(DibAsBmpFile(r, 120, 80).isEmpty());
}

// Covers how the advance array is split, reversed text, glyph indexes and an array that is cut
// short.
TEST(EmfRecords, TextAdvancesWithAndWithoutVerticalPairs)
{
    // Builds a text record whose fixed part is 76 bytes, with the string right behind it and the
    // advances after that. The size is written as 0 at first and filled in at the end, when the
    // length is known.
    auto textRecord = [](uint32_t options, std::initializer_list<int32_t> dx, const QString &text) {
        QByteArray r = EmfBuilder::word(84) + EmfBuilder::word(0) + QByteArray(16, '\0') + EmfBuilder::word(1)
                       + QByteArray(8, '\0') + EmfBuilder::word(0) + EmfBuilder::word(0)
                       + EmfBuilder::word(uint32_t(text.size())) + EmfBuilder::word(76) + EmfBuilder::word(options)
                       + QByteArray(16, '\0');
        // Advances start on a multiple of four: "abc" takes 6 bytes, rounded up to 8, so they
        // begin at 76 + 8 = 84. The resize below fills the gap with zeros.
        const uint32_t offDx = 76 + uint32_t((text.size() * 2 + 3) / 4 * 4);
        r += EmfBuilder::word(offDx);
        for (QChar c : text)
            r += char(c.unicode() & 0xFF), r += char(c.unicode() >> 8);
        r.resize(offDx, '\0');
        for (int32_t v : dx)
            r += EmfBuilder::word(uint32_t(v));
        qToLittleEndian<quint32>(quint32(r.size()), r.data() + 4);
        return r;
    };
    {
        const TEnhMetaObj r(textRecord(0, {10, -3, 7}, QStringLiteral("abc")));
        const TEMRExtTextOutWObj t(r);
        EXPECT_EQ(t.OutputDx(), (QList<int32_t>{10, -3, 7}));
        EXPECT_TRUE(t.OutputDy().isEmpty());
        // 10 + 7 = 17; the -3 is left out of the sum, though OutputDx still reports it.
        EXPECT_EQ(t.TextLength(), 17); // negative advances do not count
        EXPECT_EQ(t.OutputString(QStringLiteral("Arial"), false, false), QStringLiteral("abc"));
        // With the second argument set, the characters come back in reverse order.
        EXPECT_EQ(t.OutputString(QStringLiteral("Arial"), true, false), QStringLiteral("cba"));
    }
    {
        // ETO_PDY: pairs of horizontal and vertical advances.
        const TEnhMetaObj r(textRecord(0x2000, {10, 1, 20, 2, 30, 3}, QStringLiteral("xyz")));
        const TEMRExtTextOutWObj t(r);
        EXPECT_EQ(t.OutputDx(), (QList<int32_t>{10, 20, 30}));
        EXPECT_EQ(t.OutputDy(), (QList<int32_t>{1, 2, 3}));
    }
    {
        // Glyph indices the face has no character for come back as "?".
        const TEnhMetaObj r(textRecord(0x10, {10}, QString(QChar(0xFFF0))));
        EXPECT_EQ(TEMRExtTextOutWObj(r).OutputString(QStringLiteral("Arial"), false, true), QStringLiteral("?"));
    }
    {
        // Advances claimed past the record are not read.
        QByteArray cut = textRecord(0, {10, 20, 30}, QStringLiteral("abc"));
        // Removes the last two advances. The record then has 88 bytes while its size field still
        // says 96 and the text still has three characters. Only the four bytes from 84 to 88 are
        // left, which is one advance.
        cut.chop(8);
        const TEnhMetaObj r(cut);
        EXPECT_EQ(TEMRExtTextOutWObj(r).OutputDx(), (QList<int32_t>{10}));
    }
}

// Reads one brush back bit by bit, then classifies three patterns, then feeds in a size that does
// not fit.
TEST(EmfRecords, MonochromeBrushBitsAndColours)
{
    EmfBuilder b;
    // Row from the top: the DIB's last row (0x80: the leftmost pixel set).
    patternBrush(b, 93, 1, {0, 0, 0, 0, 0, 0, 0, 0x80});
    const QByteArray bytes = b.bytes();
    const TEnhMetaObj r(bytes.mid(108)); // after the 108-byte header
    ASSERT_EQ(r.iType(), 93u);
    const TEMRCreateBrushObj brush(r);
    // Eight rows of four bytes, padding included.
    EXPECT_EQ(brush.Len(), 32);
    EXPECT_EQ(brush.CountMonoColors(), TMonoColors::mcBoth);
    // 1 bits in the background, 0 bits in the text colour; rows bottom-up,
    // the most significant bit leftmost.
    const QImage tile = brush.GetBitmap24OutOf1(0x0000FF, 0x00FF00);
    ASSERT_EQ(tile.size(), QSize(8, 8));
    // The arguments have red in the lowest byte while QImage has it in the third, so the 0x0000FF
    // passed in comes back as 0xFF0000. The pixel is set because the last stored row, 0x80, is the
    // top one.
    EXPECT_EQ(tile.pixel(0, 0) & 0xFFFFFF, 0xFF0000u); // set: background red
    EXPECT_EQ(tile.pixel(1, 0) & 0xFFFFFF, 0x00FF00u); // clear: text green
    // The bottom row is the first one stored, which is 0, so its pixels take the text colour.
    EXPECT_EQ(tile.pixel(0, 7) & 0xFFFFFF, 0x00FF00u);

    struct Count {
        // One full row among empty ones is enough for mcBoth; the other two results need all
        // pixels to agree.
        std::initializer_list<uint8_t> rows;
        TMonoColors expected;
    } counts[] = {{{0, 0, 0, 0, 0, 0, 0, 0}, TMonoColors::mcAllZero},
                  {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, TMonoColors::mcAllOne},
                  {{0, 0, 0xFF, 0, 0, 0, 0, 0}, TMonoColors::mcBoth}};
    for (const Count &c : counts) {
        EmfBuilder e;
        patternBrush(e, 93, 1, c.rows);
        const TEnhMetaObj rec(e.bytes().mid(108));
        EXPECT_EQ(TEMRCreateBrushObj(rec).CountMonoColors(), c.expected);
    }

    // A bitmap whose bits are not whole 32-bit rows.
    QByteArray odd = bytes.mid(108);
    // The bitmap header starts at byte 32 of the record, with the width 4, the compression 16 and
    // the image size 20 bytes into it. The stated 30 is not a multiple of four, so it cannot be
    // made of whole rows, and the error message repeats that number.
    qToLittleEndian<qint32>(16, odd.data() + 32 + 4);         // width 16
    qToLittleEndian<quint32>(1, odd.data() + 32 + 16);        // compressed: the stated size counts
    qToLittleEndian<quint32>(30, odd.data() + 32 + 20);       // biSizeImage 30
    const TEnhMetaObj wrong(odd);
    try {
        TEMRCreateBrushObj(wrong).CountMonoColors();
        // Reached only if the call above returns without throwing.
        FAIL() << "no error";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("EMR_CreateMonoBrush, wrong array length: 30"));
    }
}

// Pins the exact wording and spacing of the comment output, one record per case.
TEST(EmfDescriptions, RecordsDescribeThemselves)
{
    // Points of the 16-bit records are packed with x in the low half and y in the high half, so (2
    // << 16) | 1 is shown as 1:2. Comment data is shown as bytes in file order: the word 0x0201
    // becomes 01020000. In the group comment, signature, kind and rectangle use 24 of the 28
    // bytes, which leaves four to print, AB000000.
    struct Case {
        const char *name;
        std::function<void(EmfBuilder &)> record;
        QString expected;
    } cases[] = {
        {"colour", [](EmfBuilder &b) { b.add(25, {0x0000FF}); }, "EMR_SetBkColor    crColor: 255"},
        {"line", [](EmfBuilder &b) { b.add(54, {3, -4}); }, "EMR_LineTo    ptl: 3, -4"},
        {"polyline16", [](EmfBuilder &b) { b.add(87, {0, 0, 10, 10, 2, 0, (10 << 16) | 10}); },
         "EMR_Polyline16    rclBounds: 0, 0, 10, 10    cpts: 2 (0:0) (10:10)"},
        {"label alone", [](EmfBuilder &b) { b.add(33, {}); }, "EMR_SaveDC"},
        {"special label", [](EmfBuilder &b) { b.add(13, {1, 2}); }, "EMR_BrushOrgEx    ptlOrigin: 1, 2"},
        {"rectangle", [](EmfBuilder &b) { b.add(43, {1, 2, 3, 4}); }, "EMR_Rectangle    rclBox: 1, 2, 3, 4"},
        {"pen", [](EmfBuilder &b) { b.add(38, {2, 0, 5, 5, 255}); },
         "EMR_CreatePen    ihPen: 2    lopn.lopnStyle: 0    lopn.lopnWidth.X: 5    lopn.lopnColor: 255"},
        {"restore", [](EmfBuilder &b) { b.add(34, {-1}); }, "EMR_RestoreDC    iRelative: -1"},
        {"escape", [](EmfBuilder &b) { b.add(105, {0}); }, "EMR_DrawEscape    etc."},
        {"mitre limit", [](EmfBuilder &b) { b.add(58, {10}); }, "EMR_SetMiterLimit    eMiterLimit: 10"},
        {"transform",
         [](EmfBuilder &b) { b.floats(35, {1, 0, 0, 2.5f, 10, 0}); },
         "EMR_SetWorldTransform    xform.eM11: 1    xform.eM12: 0    xform.eM21: 0    xform.eM22: 2.5    "
         "xform.eDx: 10    xform.eDy: 0"},
        {"clip region",
         [](EmfBuilder &b) { b.add(75, {48, 5, 32, 1, 1, 16, 0, 0, 10, 10, 0, 0, 10, 10}); },
         "EMR_ExtSelectClipRgn    cbRgnData: 48    iMode: 5    nCount: 1    0: 0, 0, 10, 10"},
        {"EMF+ comment", [](EmfBuilder &b) { b.add(70, {8, 0x2B464D45, 0x0201}); },
         "EMR_GDIComment    cbData: 8    EMR_COMMENT_EMFPLUS  01020000"},
        {"group comment", [](EmfBuilder &b) { b.add(70, {28, 0x43494447, 2, 1, 2, 3, 4, 0xAB}); },
         "EMR_GDIComment    cbData: 28    EMR_COMMENT_PUBLIC EMR_COMMENT_BEGINGROUP rcl: 1, 2, 3, 4 AB000000"},
        {"other comment", [](EmfBuilder &b) { b.add(70, {4, 0x12}); }, "EMR_GDIComment    cbData: 4    EMR_COMMENT 12000000"},
        {"poly-polygon16",
         [](EmfBuilder &b) { b.add(91, {0, 0, 9, 9, 2, 3, 2, 1, 0, (1 << 16) | 1, (9 << 16) | 9}); },
         "EMR_PolyPolygon16    rclBounds: 0, 0, 9, 9    nPolys: 2    cpts: 3    Poly: 0 (2) (0:0) (1:1)    Poly: 1 (1) "
         "(9:9)"},
        {"poly-draw16", [](EmfBuilder &b) { b.add(92, {0, 0, 9, 9, 1, (2 << 16) | 1, 6}); },
         "EMR_PolyDraw    rclBounds: 0, 0, 9, 9    cpts: 1     (1:2 6)"},
        {"angle arc", [](EmfBuilder &b) { b.add(41, {5, 6, 7, 0x42360000, 0x42B40000}); }, // 45.5f, 90.0f
         "EMR_AngleArc    ptlCenter: 5, 6    nRadius: 7    eStartAngle: 45.5    eSweepAngle: 90"},
    };
    for (const Case &c : cases) {
        EmfBuilder b;
        c.record(b);
        b.eof();
        const QStringList d = describe(b.bytes());
        // Header, the record under test and the end record. The assertion also protects the access
        // to d[1].
        ASSERT_EQ(d.size(), 3) << c.name;
        EXPECT_EQ(d[1].toStdString(), c.expected.toStdString()) << c.name;
    }
    // Only the start of the header's description is compared, since more fields follow the frame.
    const QStringList d = describe(EmfBuilder().add(14, {0, 16, 20}).bytes());
    EXPECT_TRUE(d[0].startsWith(QStringLiteral("EMR_Header    rclBounds: 0, 0, 99, 99    rclFrame: 0, 0, 10000, 10000")))
        << d[0].toStdString();
    EXPECT_EQ(d[1], QStringLiteral("EMR_EoF    nPalEntries: 0    offPalEntries: 16    nSizeLast: 20"));
}

// Also covers the text fragment helper, playback with comments off and the label lookup.
TEST(EmfDescriptions, UnknownRecordsAndTextAdvances)
{
    EmfBuilder b;
    // The unknown type is dumped whole, with its type and size words: 123 is 7B, the size is 8 + 4
    // = 12 or 0C, and then comes the data word AB.
    b.add(123, {0xAB});
    // EXTTEXTOUTW of "ab" with advances 5 and 7 (pairs with ETO_PDY).
    b.raw(EmfBuilder::word(84) + EmfBuilder::word(96) + QByteArray(16, '\0') + EmfBuilder::word(1) + QByteArray(8, '\0')
          + EmfBuilder::word(0) + EmfBuilder::word(0) + EmfBuilder::word(2) + EmfBuilder::word(76)
          + EmfBuilder::word(0x2000) + QByteArray(16, '\0') + EmfBuilder::word(80) + QByteArray("a\0b\0", 4)
          + EmfBuilder::word(5) + EmfBuilder::word(1) + EmfBuilder::word(7) + EmfBuilder::word(2));
    b.eof();
    const QStringList d = describe(b.bytes());
    ASSERT_EQ(d.size(), 4);
    EXPECT_EQ(d[1], QStringLiteral("######################### Unknown\r\nType:123 Size:12 Data:7B0000000C000000AB000000"));
    EXPECT_TRUE(d[2].startsWith(QStringLiteral("EMR_ExtTextOutW    rclBounds: 0, 0, 0, 0    iGraphicsMode: 1")));
    // The four advance words are read as pairs, (5, 1) and (7, 2). The bracketed 12 is the
    // horizontal sum 5 + 7; the vertical advances are listed apart under Dy.
    EXPECT_TRUE(d[2].contains(QStringLiteral("OutputString: ab    Dx: 5 7 (12) (12.0)    Dy: 1 2")))
        << d[2].toStdString();

    // The 2 passed to the constructor does not limit the text: all six characters come back.
    TQuickWideFragment f(2);
    f.AddWide(QStringLiteral("abcdef"));
    EXPECT_EQ(f.Text(), QStringLiteral("abcdef"));
    // Cuts from the end. Asking for 10 when only four characters are left empties the text and
    // does not run below zero.
    f.CutBy(2);
    EXPECT_EQ(f.Text(), QStringLiteral("abcd"));
    f.CutBy(10);
    EXPECT_EQ(f.Text(), QString());

    // With comments off nothing is described.
    QByteArray copy = EmfBuilder().add(25, {255}).eof().bytes();
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    DescribingProbe quiet(in, {});
    // Undoes what the constructor set, and has to come before playback. The hook passed above is
    // empty, which DoRecord allows.
    quiet.ShowComments = false;
    quiet.PlayMetaFile();
    for (const QString &s : quiet.descriptions)
        EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(EmfRecordLabel(117), QStringLiteral("TransparentDIB"));
    EXPECT_EQ(EmfRecordLabel(11), QStringLiteral("EMR_SetViewPortExtExX"));
}
