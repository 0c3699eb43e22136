/*
 * Plays metafile bytes into images and checks the pixels, the errors thrown and the canvas state
 * left behind. Valid input comes from WmfBuilder, which lays down Windows metafile records word by
 * word, or from EmfRecorderCanvas, which records a drawn scene. The tests then overwrite fields at
 * known byte offsets and pass the result to EmfPlayer. Broken framing must already fail in
 * ReadHeader, while a bad count inside a well-framed record fails in Play. After a failure the
 * saved-state depth of the canvas must be back at zero.
 */
#include "CanvasTestScene.h"
#include "platform/EmfPlayer.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/EmfRecords.h"
#include "platform/QPainterCanvas.h"
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A placeable Windows metafile assembled record by record.
class WmfBuilder {
public:
    // Copies the words into a list so that rawRecord can work out the record size from their
    // number.
    void record(quint16 fn, std::initializer_list<qint16> params)
    {
        QList<qint16> p(params);
        rawRecord(fn, p);
    }
    // The size field counts 16-bit words and includes the three of the record's own head, two for
    // the size and one for the function. Five parameters therefore give 8. A sizeWords of zero or
    // more is written in place of the true size, while m_maxRecord still follows the real length.
    void rawRecord(quint16 fn, const QList<qint16> &p, int sizeWords = -1)
    {
        w32(quint32(sizeWords >= 0 ? sizeWords : 3 + p.size()));
        w16(fn);
        for (qint16 v : p)
            w16(quint16(v));
        m_maxRecord = std::max<quint32>(m_maxRecord, quint32(3 + p.size()));
    }
    // The colour goes out low word first: 0x008000 becomes 0x8000 and 0x0000. The first turns
    // negative as a qint16, but w16 casts it back to the same bits.
    void color(quint16 fn, quint32 rgb) { record(fn, {qint16(rgb & 0xFFFF), qint16(rgb >> 16)}); }
    // Works on a copy of the body, so records can still be added and bytes() called again. The
    // result is a 22-byte placeable header, an 18-byte metafile header and then the records, which
    // puts the first record at offset 40.
    QByteArray bytes(qint16 right = 100, qint16 bottom = 100, int objects = 4, bool eof = true)
    {
        QByteArray body = m_body;
        if (eof) {
            // The end record is three words long with function 0.
            char e[6] = {3, 0, 0, 0, 0, 0};
            body.append(e, 6);
        }
        QByteArray out;
        auto put16 = [&out](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
        auto put32 = [&out](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
        put32(wmf::PLACEABLE_KEY);
        put16(0);
        put16(0), put16(0), put16(quint16(right)), put16(quint16(bottom));
        put16(96);
        put32(0);
        // The checksum is the exclusive or of the ten words written so far, so it must be taken
        // after the whole 20 bytes are in place and before anything else is appended.
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= qFromLittleEndian<quint16>(out.constData() + i);
        put16(sum);
        put16(1), put16(9), put16(0x300);
        // The size is in words and leaves out the 22 placeable bytes; it covers the 18-byte header
        // and the body.
        put32(quint32((18 + body.size()) / 2));
        put16(quint16(objects));
        put32(m_maxRecord);
        put16(0);
        return out + body;
    }

private:
    void w16(quint16 v) { char b[2]; qToLittleEndian(v, b); m_body.append(b, 2); }
    void w32(quint32 v) { char b[4]; qToLittleEndian(v, b); m_body.append(b, 4); }
    QByteArray m_body;
    // Starts at 3, the length of the end record, which does not pass through rawRecord.
    quint32 m_maxRecord = 3;
};

// A red rectangle and a blue ellipse in a 100 x 100 window.
QByteArray sampleWmf()
{
    using namespace wmf;
    WmfBuilder b;
    b.record(META_SETWINDOWORG, {0, 0});
    b.record(META_SETWINDOWEXT, {100, 100});
    b.record(META_CREATEBRUSHINDIRECT, {0, 0x00FF, 0x0000, 0}); // solid red
    b.record(META_SELECTOBJECT, {0});
    b.record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0}); // null pen
    b.record(META_SELECTOBJECT, {1});
    // Rectangle and ellipse parameters run backwards: bottom, right, top, left.
    b.record(META_RECTANGLE, {50, 50, 10, 10});
    // The brush is still selected when its slot is freed. The next object created takes the lowest
    // free slot, so the blue brush becomes object 0 while the pen stays object 1, and the font
    // later gets slot 2.
    b.record(META_DELETEOBJECT, {0});
    b.record(META_CREATEBRUSHINDIRECT, {0, 0x0000, 0x00FF, 0}); // solid blue, slot 0 again
    b.record(META_SELECTOBJECT, {0});
    b.record(META_ELLIPSE, {90, 90, 60, 60});
    b.record(META_SETBKMODE, {1});
    b.color(META_SETTEXTCOLOR, 0x008000);
    b.record(META_CREATEFONTINDIRECT, {-12, 0, 0, 0, 400, 0, 0, 0, 0, 0x7241, 0x6169, 0x006C, 0}); // "Arial"
    b.record(META_SELECTOBJECT, {2});
    // TEXTOUT: length, "Hi", y, x
    b.record(META_TEXTOUT, {2, 0x6948, 60, 10});
    return b.bytes();
}

// Errors from Play pass through to the caller, so a test using this helper also asserts that
// nothing is thrown. The painter has to end before the image is handed back.
QImage metafileBadInputPlay(const QByteArray &bytes, const TRect &dest, int w = 200, int h = 200)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas c(img);
    EmfPlayer::Play(c, bytes, dest);
    c.painter().end();
    return img;
}

QByteArray sampleEmf()
{
    EmfRecorderCanvas rec(200, 150);
    canvastest::drawScene(rec);
    return rec.finish();
}

// Offset of the first record of a type, -1 when none.
qsizetype findRecord(const QByteArray &emf, quint32 type)
{
    // Each record starts with a 32-bit type and a 32-bit size in bytes, and the size leads to the
    // next one. The chain must be intact, since a size of zero would keep the walk on the same
    // record.
    qsizetype at = 0;
    while (at + 8 <= emf.size()) {
        if (qFromLittleEndian<quint32>(emf.constData() + at) == type)
            return at;
        at += qFromLittleEndian<quint32>(emf.constData() + at + 4);
    }
    return -1;
}

// Overwrites four bytes in place, so at + 4 must not pass the end. Calling data() detaches the
// array first, which leaves other copies of the same bytes unchanged.
void put32(QByteArray &b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }

} // namespace

TEST(WmfPlayer, PlaceableMetafileFillsTheTargetRectangle)
{
    const QByteArray wmf = sampleWmf();
    MetafileHeaderInfo info = EmfPlayer::ReadHeader(wmf);
    EXPECT_EQ(info.kind, MetafileKind::PlaceableWmf);
    EXPECT_EQ(info.width, 100);
    EXPECT_EQ(info.height, 100);
    const QImage img = metafileBadInputPlay(wmf, TRect(0, 0, 200, 200));
    // The 100-unit window is stretched to 200 pixels, so positions double. Pixel (40,40) is
    // logical (20,20) inside the rectangle, (150,150) is the ellipse's centre at (75,75), and
    // (110,40) is (55,20), just right of the rectangle.
    EXPECT_EQ(img.pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(150, 150) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(110, 40) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_GT(canvastest::countColor(img, qRgb(0, 128, 0), 60), 10); // the text
}

TEST(WmfPlayer, ConvertsToEnhancedMetafileThroughTheRecorder)
{
    const QByteArray wmf = sampleWmf();
    EmfRecorderCanvas rec(100, 100);
    EmfPlayer::Play(rec, wmf, TRect(0, 0, 100, 100));
    const QByteArray emf = rec.finish();
    EXPECT_EQ(EmfPlayer::Detect(emf), MetafileKind::Enhanced);
    EXPECT_FALSE(canvastest::svgElements(canvastest::toSvg(emf)).isEmpty());
    const QImage direct = metafileBadInputPlay(wmf, TRect(0, 0, 100, 100), 100, 100);
    const QImage viaEmf = metafileBadInputPlay(emf, TRect(0, 0, 100, 100), 100, 100);
    // One pixel in a hundred may differ, which leaves room for edges rounded differently on the
    // way through the recorder.
    EXPECT_LT(canvastest::differingShare(direct, viaEmf), 0.01);
}

TEST(MetafileBadInput, BrokenFramingIsRefusedBeforeDrawing)
{
    const QByteArray emf = sampleEmf();
    // The header is the first record, so its size field is also the offset of the second record.
    const qsizetype second = qFromLittleEndian<quint32>(emf.constData() + 4);
    struct Case {
        const char *name;
        std::function<QByteArray()> make;
    };
    // Offsets used below: the enhanced signature starts at byte 40, its end record takes 20 bytes,
    // and a Windows metafile's end record takes 6. In the Windows sample, byte 24 is the header
    // size in words and byte 40 the first record's size. The size 0xFFFFFFF0 is a multiple of
    // four, so only a comparison with the data's length can refuse it, and 14 fails on alignment.
    const Case cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"not a metafile", [] { return QByteArray("just some text, not a picture at all"); }},
        {"header cut", [&] { return emf.left(60); }},
        {"signature damaged", [&] { QByteArray b = emf; b[41] = 'X'; return b; }},
        {"header size beyond data", [&] { QByteArray b = emf; put32(b, 4, 0x100000); return b; }},
        {"no end record", [&] { return emf.left(emf.size() - 20); }},
        {"cut in a record", [&] { return emf.left(emf.size() / 2 + 2); }},
        {"record size zero", [&] { QByteArray b = emf; put32(b, second + 4, 0); return b; }},
        {"record size odd", [&] { QByteArray b = emf; put32(b, second + 4, 14); return b; }},
        {"record size huge", [&] { QByteArray b = emf; put32(b, second + 4, 0xFFFFFFF0u); return b; }},
        {"wmf header only", [] { return sampleWmf().left(30); }},
        {"wmf no end record", [] { QByteArray w = sampleWmf(); return w.left(w.size() - 6); }},
        {"wmf record size zero", [] { QByteArray w = sampleWmf(); put32(w, 40, 0); return w; }},
        {"wmf record size huge", [] { QByteArray w = sampleWmf(); put32(w, 40, 0x7FFFFFFF); return w; }},
        {"wmf wrong header", [] { QByteArray w = sampleWmf(); w[24] = 5; return w; }},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = c.make();
        // A missing end record must be noticed here too, so reading the header has to involve the
        // record chain down to its end.
        EXPECT_THROW(EmfPlayer::ReadHeader(bytes), EMetafileError) << c.name;
        QImage img(50, 50, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainterCanvas canvas(img);
            try {
                EmfPlayer::Play(canvas, bytes, TRect(0, 0, 50, 50));
                ADD_FAILURE() << c.name << ": no error";
            } catch (const EMetafileError &e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
            // The canvas is left as it was.
            EXPECT_EQ(canvas.SavedDepth(), 0) << c.name;
        }
        // All 50 x 50 pixels are still white, which shows that the refusal came before the first
        // drawing record took effect.
        EXPECT_EQ(canvastest::countColor(img, qRgb(255, 255, 255), 0), 2500) << c.name;
    }
}

TEST(MetafileBadInput, CorruptRecordContentGivesAClearError)
{
    const QByteArray emf = sampleEmf();
    const qsizetype poly = findRecord(emf, emf::EMR_POLYGON16);
    const qsizetype text = findRecord(emf, emf::EMR_EXTTEXTOUTW);
    const qsizetype font = findRecord(emf, emf::EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_GE(poly, 0);
    ASSERT_GE(text, 0);
    ASSERT_GE(font, 0);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray manyPoints = emf;
    // The point count follows the 8-byte record head and 16 bytes of bounds. At four bytes a
    // point, 0x40000000 points need 2^32 bytes, which is zero in 32-bit arithmetic, so the check
    // has to be made in a wider type or by division.
    put32(manyPoints, poly + 24, 0x40000000);
    QByteArray manyChars = emf;
    // In a text record the character count stands at 44 and the string's offset at 48. The offset
    // set below wraps round in 32 bits as soon as 0x100 is added to it.
    put32(manyChars, text + 44, 0x00100000);
    QByteArray stringOutside = emf;
    put32(stringOutside, text + 48, 0xFFFFFF00u);
    QByteArray shortFont = emf;
    put32(shortFont, font + 4, 20); // the record's own size shrinks; the chain is redone below
    {
        // Keep the chain intact: pad the cut record into a comment-like filler.
        QByteArray b = emf;
        const quint32 oldSize = qFromLittleEndian<quint32>(b.constData() + font + 4);
        // The font record keeps its first 20 bytes, and the oldSize - 20 bytes after it become a
        // comment record with its own type and size. The total length stays the same, so the chain
        // still reaches the end record and only the font's content is too short.
        QByteArray filler(int(oldSize - 20), '\0');
        put32(filler, 0, emf::EMR_GDICOMMENT);
        put32(filler, 4, oldSize - 20);
        put32(b, font + 4, 20);
        b.replace(font + 20, filler.size(), filler);
        shortFont = b;
    }
    const Case cases[] = {
        {"polygon count beyond record", manyPoints},
        {"text length beyond record", manyChars},
        {"text offset outside record", stringOutside},
        {"font record too short", shortFont},
    };
    for (const Case &c : cases) {
        // Framing is intact in these cases, so the error must come from playing the record itself.
        EXPECT_NO_THROW(EmfPlayer::ReadHeader(c.bytes)) << c.name;
        QImage img(50, 50, QImage::Format_RGB32);
        QPainterCanvas canvas(img);
        EXPECT_THROW(EmfPlayer::Play(canvas, c.bytes, TRect(0, 0, 50, 50)), EMetafileError) << c.name;
        EXPECT_EQ(canvas.SavedDepth(), 0);
    }
    // WMF: a polygon claiming more points than its record holds.
    WmfBuilder b;
    // The record is truthfully 8 words long and has room for two points, but its first word claims
    // 30000.
    b.rawRecord(wmf::META_POLYGON, {30000, 1, 2, 3, 4});
    QImage img(50, 50, QImage::Format_RGB32);
    QPainterCanvas canvas(img);
    EXPECT_THROW(EmfPlayer::Play(canvas, b.bytes(), TRect(0, 0, 50, 50)), EMetafileError);
}

TEST(MetafileBadInput, OversizedBitmapsAndBadHandlesAreSkipped)
{
    QByteArray emf = sampleEmf();
    const qsizetype dib = findRecord(emf, emf::EMR_STRETCHDIBITS);
    ASSERT_GE(dib, 0);
    // The offset at 48 counts from the start of the record and leads to the bitmap header, whose
    // width and height stand 4 and 8 bytes in. The product of 100000 x 100000 is 10^10 pixels,
    // more than 32 bits hold.
    const quint32 offBmi = qFromLittleEndian<quint32>(emf.constData() + dib + 48);
    put32(emf, dib + offBmi + 4, 100000); // biWidth
    put32(emf, dib + offBmi + 8, 100000); // biHeight
    const qsizetype sel = findRecord(emf, emf::EMR_SELECTOBJECT);
    put32(emf, sel + 8, 60000); // a handle the table does not have
    const QImage img = metafileBadInputPlay(emf, TRect(0, 0, 200, 150), 200, 150);
    EXPECT_EQ(img.pixel(20, 20) & 0xFFFFFF, 0xFF0000u) << "the rest still draws";
}

TEST(MetafileBadInput, RandomDamageNeverCrashes)
{
    const QByteArray inputs[] = {sampleEmf(), sampleWmf()};
    // A fixed seed makes a failing round repeatable.
    QRandomGenerator rng(1234);
    QImage img(64, 64, QImage::Format_RGB32);
    // One canvas serves all the rounds, so state left behind by one damaged file would carry into
    // the next; the depth check after each round watches for that.
    QPainterCanvas canvas(img);
    int errors = 0;
    for (const QByteArray &base : inputs) {
        for (int round = 0; round < 300; ++round) {
            QByteArray b = base;
            // Between one and eight bytes are overwritten. Damage may go unnoticed or raise
            // EMetafileError; another exception type would fail the test.
            const int flips = 1 + int(rng.bounded(8));
            for (int i = 0; i < flips; ++i)
                b[qsizetype(rng.bounded(quint32(b.size())))] = char(rng.bounded(256));
            try {
                EmfPlayer::Play(canvas, b, TRect(0, 0, 64, 64));
            } catch (const EMetafileError &) {
                ++errors;
            }
            ASSERT_EQ(canvas.SavedDepth(), 0);
        }
    }
    // Without this the test could pass although no damage ever reached a check.
    EXPECT_GT(errors, 0);
}

TEST(EmfPlayer, GradientRectanglesFromOtherWriters)
{
    EmfRecorderCanvas rec(100, 20);
    QByteArray emf = rec.finish();
    // EMR_GRADIENTFILL: two vertices (black at 0,0; white at 100,20), one horizontal rectangle.
    QByteArray r(8 + 16 + 12 + 2 * 16 + 8, '\0');
    // Layout: head 8 bytes, bounds 16, vertex count at 24, rectangle count at 28, mode at 32, then
    // two 16-byte vertices from 36 and the rectangle's two indexes at 68. Zero filling already
    // provides the black vertex at (0,0) and the first index.
    put32(r, 0, emf::EMR_GRADIENTFILL);
    put32(r, 4, quint32(r.size()));
    put32(r, 24, 2);
    put32(r, 28, 1);
    put32(r, 32, 0); // GRADIENT_FILL_RECT_H
    put32(r, 36 + 16, 100);
    put32(r, 36 + 20, 20);
    for (int c = 0; c < 3; ++c)
        qToLittleEndian<quint16>(0xFF00, r.data() + 36 + 16 + 8 + 2 * c);
    put32(r, 36 + 32 + 4, 1);
    // The record goes in front of the 20-byte end record. The totals in the file's header are not
    // adjusted, so the player has to accept stale ones.
    emf.insert(emf.size() - 20, r);
    const QImage img = metafileBadInputPlay(emf, TRect(0, 0, 100, 20), 100, 20);
    EXPECT_LT(qGray(img.pixel(1, 10)), 20);
    EXPECT_GT(qGray(img.pixel(98, 10)), 235);
    EXPECT_NEAR(qGray(img.pixel(50, 10)), 128, 12);
    // A vertex index outside the list is ignored; a count beyond the record is an error.
    QByteArray bad = emf;
    // Counted back from the end, this is the rectangle count at offset 28 of the gradient record.
    // A thousand rectangles of 8 bytes would need 8000 bytes, and the record has 8.
    put32(bad, bad.size() - 20 - r.size() + 28, 1000);
    QImage target(10, 10, QImage::Format_RGB32);
    QPainterCanvas canvas(target);
    EXPECT_THROW(EmfPlayer::Play(canvas, bad, TRect(0, 0, 10, 10)), EMetafileError);
}

namespace {

// Turns bytes into record parameters. An odd length gets a zero byte first, so 3 bytes give 2
// words; the array is passed by value and the caller's stays as it was.
QList<qint16> words(QByteArray bytes)
{
    if (bytes.size() % 2)
        bytes.append('\0');
    QList<qint16> out;
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        out.append(qint16(qFromLittleEndian<quint16>(bytes.constData() + i)));
    return out;
}

// A positive height means that the bitmap's rows are stored from the bottom up. Fields not set
// here stay zero, among them the compression, which means plain pixels.
QByteArray dibHeader(int w, int h, int bpp, quint32 imageSize, quint32 colours)
{
    QByteArray b(40, '\0');
    put32(b, 0, 40);
    put32(b, 4, quint32(w));
    put32(b, 8, quint32(h));
    qToLittleEndian<quint16>(1, b.data() + 12);
    qToLittleEndian<quint16>(quint16(bpp), b.data() + 14);
    put32(b, 20, imageSize);
    put32(b, 32, colours);
    return b;
}

} // namespace

// Windows metafiles select logical palettes for colour-index bitmaps and
// fill with pattern brushes made from bitmaps.
TEST(WmfPlayer, PalettesAndPatternBrushes)
{
    using namespace wmf;
    WmfBuilder b;
    b.record(META_SETWINDOWORG, {0, 0});
    b.record(META_SETWINDOWEXT, {100, 100});
    // Palette (object 0): red, blue.
    b.record(META_CREATEPALETTE, {0x300, 2, 0x00FF, 0x0000, 0x0000, 0x00FF});
    b.record(META_SELECTPALETTE, {0});
    // A 2 x 1 bitmap whose colour table holds palette indexes 1 and 0.
    QByteArray dib = dibHeader(2, 1, 8, 4, 2);
    dib.append("\x01\x00\x00\x00", 4);
    dib.append("\x00\x01\x00\x00", 4);
    QList<qint16> p{qint16(SRCCOPY & 0xFFFF), qint16(SRCCOPY >> 16), 1 /* DIB_PAL_COLORS */, 1, 2, 0, 0,
                    20, 40, 10, 10};
    p += words(dib);
    b.rawRecord(META_STRETCHDIB, p);
    // A 2 x 2 pattern (object 1): red, green over blue, white.
    QByteArray pat = dibHeader(2, 2, 24, 16, 0);
    pat.append("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8); // bottom row: blue, white
    pat.append("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8); // top row: red, green
    QList<qint16> q{5 /* BS_DIBPATTERN */, 0 /* DIB_RGB_COLORS */};
    q += words(pat);
    b.rawRecord(META_DIBCREATEPATTERNBRUSH, q);
    b.record(META_SELECTOBJECT, {1});
    b.record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0}); // null pen, object 2
    b.record(META_SELECTOBJECT, {2});
    // The rectangle spans (10,50) to (90,90). The pattern repeats every two pixels, so even x and
    // even y show its top left pixel, and (20,60) is red.
    b.record(META_RECTANGLE, {90, 90, 50, 10});
    const QImage img = metafileBadInputPlay(b.bytes(), TRect(0, 0, 100, 100), 100, 100);
    EXPECT_EQ(img.pixel(15, 20) & 0xFFFFFF, 0x0000FFu) << "index 1 of the palette";
    EXPECT_EQ(img.pixel(40, 20) & 0xFFFFFF, 0xFF0000u) << "index 0 of the palette";
    EXPECT_EQ(img.pixel(20, 60) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(21, 60) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(20, 61) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(21, 61) & 0xFFFFFF, 0xFFFFFFu);
}
