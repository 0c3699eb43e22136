// The byte-level PDF layer: primitives, string forms, the stream writer,
// numbering with the cross-reference table, and the reference sets.
#include "core/vdGZip.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Taking ints lets a test write byte values above 127, such as 0xE4, in braces without a narrowing
// error, and zero bytes are kept because no C string is involved.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Flips every byte: keeps the length, and shows where encryption applied.
class FlipEncryptor : public TPDFObjectEncryptor {
public:
    QByteArray Encrypt(const QByteArray &data, int32_t objNo) const override
    {
        // Encrypt is const, so the number is kept in a mutable member for the tests to read
        // afterwards.
        lastObjNo = objNo;
        QByteArray out = data;
        // Works on the copy, so the caller's data stays as it was. For example 0x41 becomes 0xBE.
        for (char &c : out)
            c = char(~uchar(c));
        return out;
    }
    void WriteEncryptDictionary(QIODevice &, int32_t) const override {}
    mutable int32_t lastObjNo = -1;
};

// A device that refuses every write.
class FullDevice : public QIODevice {
public:
    // The device has to be open, or QIODevice::write would fail by itself before it reached
    // writeData.
    FullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// A source that claims ten bytes and fails to deliver them.
class BrokenSource : public QIODevice {
public:
    BrokenSource() { open(QIODevice::ReadOnly); }
    // The size promises data that readData then refuses with -1, so a caller that trusts the
    // length still meets a read error.
    qint64 size() const override { return 10; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

// Runs WriteStream into memory and returns what it wrote. No "obj" header is written here, so the
// results begin with the dictionary, or inside it when openDict is false.
QByteArray streamObject(const QByteArray &data, bool compress, bool openDict,
                        const TPDFObjectEncryptor *enc = nullptr, int32_t objNo = 7)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    auto src = std::make_unique<QBuffer>();
    // QBuffer ignores setData while it is open, so the data has to be set before open. Ownership
    // of the source then passes to WriteStream.
    src->setData(data);
    src->open(QIODevice::ReadOnly);
    WriteStream(out, std::move(src), false, true, openDict, enc, compress, objNo);
    return out.data();
}

} // namespace

TEST(PdfPrimitives, LinesEndWithCrLfAndTextGoesOutAsAnsi)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteRaw(b, QString::fromUtf8("\xC3\xA4\xE2\x82\xAC")); // a-umlaut, euro sign
    WriteLine(b, "x");
    WriteLine(b, QString());
    WriteRaw(b, QByteArray("\xE2\xE3", 2)); // bytes as they are
    // The a-umlaut and the euro sign become the single bytes E4 and 80, the empty line is a bare
    // CR LF, and the QByteArray overload passes E2 E3 through without conversion.
    EXPECT_EQ(b.data(), bytes({0xE4, 0x80, 'x', 13, 10, 13, 10, 0xE2, 0xE3}));
}

TEST(PdfPrimitives, NonLatinTextBecomesQuestionMarksNotACrash)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    WriteRaw(b, QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80")); // CJK and an emoji
    // Without this check the loop below would also pass on empty output. How many question marks
    // appear is left open, since the emoji is two UTF-16 units but one character.
    EXPECT_FALSE(b.data().isEmpty());
    for (char c : b.data())
        EXPECT_EQ(c, '?');
}

TEST(PdfPrimitives, AShortWriteIsReported)
{
    FullDevice d;
    EXPECT_THROW(WriteLine(d, "abc"), EPDFWriteError);
    EXPECT_THROW(WriteRaw(d, QString("x")), EPDFWriteError);
}

TEST(PdfPrimitives, ObjectHeadersAndReferences)
{
    EXPECT_EQ(ObjHeader(12), "12 0 obj");
    EXPECT_EQ(ObjRef(1), "1 0 R");
    EXPECT_EQ(ObjRef(0), "0 0 R");
    // The largest int32_t has to come out in full, without a sign or digit grouping.
    EXPECT_EQ(ObjRef(2147483647), "2147483647 0 R");
}

TEST(PdfStringForms, EscapeLiteral)
{
    struct Case {
        QByteArray in, out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"(a)", "\\(a\\)"},
        {"a\\b", "a\\\\b"},
        {"l1\nl2\r", "l1\\nl2\\r"},
        {bytes({41}), bytes({92, 41})},
        {bytes({0, 9, 255}), bytes({0, 9, 255})}, // other bytes copied
    };
    // A backslash added by the escaping must not be escaped again: "(a)" gains two backslashes and
    // no more. In the numeric cases 41 is the closing parenthesis and 92 the backslash.
    for (const Case &c : cases)
        EXPECT_EQ(EscapeLiteral(c.in), c.out) << c.in.toStdString();
}

// The emoji is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits 0x3D give D83D and
// whose lower ten bits 0x200 give DE00.
TEST(PdfStringForms, HexAnsiAndUnicodeStrings)
{
    EXPECT_EQ(HexAnsiString("", 3), "<>");
    EXPECT_EQ(HexAnsiString(bytes({0, 0xAB, 0x7F}), 3), "<00AB7F>");
    // Even a null string yields the byte order mark FE FF.
    EXPECT_EQ(ToUTF16BE(QString()), bytes({0xFE, 0xFF}));
    EXPECT_EQ(ToUTF16BE("A"), bytes({0xFE, 0xFF, 0, 'A'}));
    EXPECT_EQ(HexUnicodeString(QString(), 5), "<FEFF>");
    EXPECT_EQ(HexUnicodeString(QString::fromUtf8("A\xE2\x82\xAC"), 5), "<FEFF004120AC>");
    // A character outside the basic plane: its two surrogate units.
    EXPECT_EQ(HexUnicodeString(QString::fromUtf8("\xF0\x9F\x98\x80"), 5), "<FEFFD83DDE00>");
}

TEST(PdfStringForms, HexStringsAreEncryptedUnderTheirObject)
{
    FlipEncryptor enc;
    // Encryption comes before the hex coding: 00 0F turns into FF F0, and the angle brackets stay
    // plain.
    EXPECT_EQ(HexAnsiString(bytes({0x00, 0x0F}), 42, &enc), "<FFF0>");
    EXPECT_EQ(enc.lastObjNo, 42);
    // The byte order mark is part of the encrypted data, so FE FF shows up as 01 00.
    EXPECT_EQ(HexUnicodeString("", 9, &enc), "<0100>");
}

// Text stays a literal string while its characters lie in the printable ASCII range and its
// parentheses balance. Otherwise it is written as UTF-16BE hex without the FEFF mark that
// HexUnicodeString adds. Equal counts of parentheses are not enough: "a)b(" closes before it opens
// and goes out as hex.
TEST(PdfStringForms, UriStrings)
{
    struct Case {
        QString in;
        QByteArray out;
    } cases[] = {
        {"http://x.org/a?b=1", "(http://x.org/a?b=1)"},
        {"f(a(b)c)", "(f(a(b)c))"}, // nested and balanced: kept literal, unescaped
        {"a)b(", "<0061002900620028>"},  // ")" before any "("
        {"a(b", "<006100280062>"},       // left open
        {QString::fromUtf8("\xC3\xA4"), "<00E4>"},
        {"a\tb", "<006100090062>"}, // below 32
        {"~", "(~)"},
        {QString(QChar(127)), "<007F>"},
        {"", "()"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PdfUriString(c.in), c.out) << c.in.toStdString();
}

TEST(PdfStringForms, FeffHexAndGlyphs)
{
    EXPECT_EQ(HexUTF16FEFF(""), "FEFF");
    EXPECT_EQ(HexUTF16FEFF(QString::fromUtf8("a\xC3\xA9")), "FEFF006100E9");
    EXPECT_EQ(GlyphsToHex({}), "");
    // Four hex digits per glyph, leading zeros included, so that the codes can be split again
    // without separators.
    EXPECT_EQ(GlyphsToHex({0, 1, 0xABCD, 0xFFFF}), "00000001ABCDFFFF");
}

TEST(WriteStream, UncompressedObjectIsByteExact)
{
    // Length counts the three bytes of "q Q" and not the LF that separates the data from
    // endstream.
    EXPECT_EQ(streamObject("q Q", false, true),
              QByteArray("<</Length 3>>\r\nstream\r\nq Q\nendstream\r\nendobj\r\n"));
    // The caller opened the dictionary with entries of its own.
    EXPECT_EQ(streamObject("ab", false, false), QByteArray("/Length 2>>\r\nstream\r\nab\nendstream\r\nendobj\r\n"));
}

TEST(WriteStream, EmptyStreamKeepsLengthAndEnd)
{
    EXPECT_EQ(streamObject("", false, true), QByteArray("<</Length 0>>\r\nstream\r\n\nendstream\r\nendobj\r\n"));
    const QByteArray z = streamObject("", true, true);
    // Deflating nothing still gives eight bytes: two of zlib header, two of an empty deflate block
    // and four of checksum.
    EXPECT_TRUE(z.startsWith("<</Length 8/Filter/FlateDecode>>\r\nstream\r\n")) << z.toStdString();
}

TEST(WriteStream, CompressedDataIsZlibAtTheFastestLevelAndInflatesBack)
{
    // Page-content-like lines past one read block of the block-wise deflate.
    QByteArray data;
    // The fixed seed makes the data the same on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    while (data.size() < 200000) {
        // Unsigned arithmetic wraps modulo 2^32 by definition. As multiplier and increment are
        // both odd, the low bit flips on each step, and the "l" and "m" lines below alternate.
        seed = seed * 1103515245u + 12345u;
        data += QByteArray::number((seed >> 8) % 60000 / 100.0, 'f', 2) + ' ' + QByteArray::number((seed >> 4) % 800)
                + (seed & 1 ? " m\r\n" : " l\r\nS\r\n");
    }
    const QByteArray out = streamObject(data, true, true);
    const QByteArray head = "<</Length ";
    ASSERT_TRUE(out.startsWith(head));
    const qsizetype close = out.indexOf("/Filter/FlateDecode>>\r\nstream\r\n");
    ASSERT_GT(close, 0);
    // The digits between the head and the filter entry are the stated Length. The checks below
    // measure the file by this number.
    const int length = out.mid(head.size(), close - head.size()).toInt();
    const qsizetype start = close + qsizetype(strlen("/Filter/FlateDecode>>\r\nstream\r\n"));
    const QByteArray packed = out.mid(start, length);
    // mid() returns fewer bytes when the output ends early, so a Length that runs past the end
    // fails here.
    ASSERT_EQ(packed.size(), length);
    EXPECT_EQ(uchar(packed[0]), 0x78); // deflate, 32 KiB window
    EXPECT_EQ(uchar(packed[1]), 0x01); // fastest level
    EXPECT_EQ(ZDecompress(packed), data);
    // A Length that is too small would leave packed bytes in front of the line feed, so this
    // closes the check from the other side.
    EXPECT_EQ(out.mid(start + length), QByteArray("\nendstream\r\nendobj\r\n"));

    // The same bytes as the block-wise deflate at its fastest level.
    QBuffer source(&data), blockwise;
    source.open(QIODevice::ReadOnly);
    blockwise.open(QIODevice::WriteOnly);
    ZCompressStream(source, blockwise, TvdCompressionLevel::clFastest);
    // Compared as a bool so that a mismatch prints the two sizes and not the binary data.
    EXPECT_TRUE(packed == blockwise.data()) << packed.size() << " vs " << blockwise.data().size();
}

TEST(WriteStream, EncryptsTheWrittenDataUnderItsObject)
{
    FlipEncryptor enc;
    // 'A' and 'B' (41 42) are flipped to BE BD, while the dictionary and the keywords around them
    // stay readable.
    EXPECT_EQ(streamObject("AB", false, true, &enc, 11),
              QByteArray("<</Length 2>>\r\nstream\r\n") + bytes({0xBE, 0xBD}) + "\nendstream\r\nendobj\r\n");
    EXPECT_EQ(enc.lastObjNo, 11);
}

TEST(WriteStream, AFailingSourceIsReportedInEveryMode)
{
    FlipEncryptor enc;
    // Mode 0 copies the data plainly, mode 1 compresses it and mode 2 encrypts it uncompressed.
    for (int mode = 0; mode < 3; ++mode) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_ANY_THROW(WriteStream(out, std::make_unique<BrokenSource>(), false, true, true,
                                     mode == 2 ? &enc : nullptr, mode == 1, 3))
            << mode;
        // A stream that broke off must not be closed as if it were complete.
        EXPECT_FALSE(out.data().contains("endstream")) << mode;
    }
}

TEST(TCrossReferenceEntry, LinesAreTwentyBytesWithCrLf)
{
    // Ten digits, a space, five digits, a space and the letter make 18 characters, and CR LF
    // brings the line to 20 bytes.
    EXPECT_EQ(TCrossReferenceEntry(0, 0, true, 65535).EntryStr(false), "0000000000 65535 f");
    EXPECT_EQ(TCrossReferenceEntry(3, 1234, false, 0).EntryStr(false), "0000001234 00000 n");
    // The flag adds a trailing space, giving 19 characters, so a one-byte line end again makes 20.
    // The object number 3 does not appear in the text.
    EXPECT_EQ(TCrossReferenceEntry(3, 1234, false, 0).EntryStr(true), "0000001234 00000 n ");
    EXPECT_EQ(TCrossReferenceEntry(3, 2147483647, false, 0).EntryStr(false), "2147483647 00000 n");
}

// A device that keeps only its position: the writers see files of any size
// without one byte on disk.
class PositionDevice : public QIODevice {
public:
    PositionDevice() { open(QIODevice::WriteOnly); }
    // Counts the position as well, so a seek beyond the last write already makes the file that
    // large.
    qint64 size() const override { return std::max(m_end, pos()); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // QIODevice moves the position after writeData returns, so pos() is still the start of
        // this write. The maximum keeps the size when an earlier part is written over.
        m_end = std::max(m_end, pos() + len);
        return len;
    }

private:
    qint64 m_end = 0;
};

// Offsets past 2 GiB and past 4 GiB fill the table's ten digits; only one
// that ten digits cannot hold stops the file.
TEST(TCrossReferenceSection, OffsetsPastTwoAndFourGigabytes)
{
    TPDFObjectsHelper h;
    PositionDevice out;
    h.FpdfStream = &out;
    // These are 2^31 + 45, 2^32 + 17 and the largest number of ten digits. Cut to 32 bits, the
    // second would read as 17.
    const qint64 positions[] = {2147483693LL, 4294967296LL + 17, 9999999999LL};
    for (const qint64 at : positions) {
        ASSERT_TRUE(out.seek(at));
        // The offset is taken from the stream position at the moment of the call, hence the seek
        // before it.
        h.UpdateXRef();
    }
    h.CRS().SetOffset(1, 3000000000LL); // a late offset, as of the page tree
    const TCrossReferenceSection &s = h.CRS();
    EXPECT_EQ(s.OutLine(1), "3000000000 00000 n");
    EXPECT_EQ(s.OutLine(2), "4294967313 00000 n");
    EXPECT_EQ(s.OutLine(3), "9999999999 00000 n");
    h.CRS().PrepareToOut();
    QBuffer table;
    table.open(QIODevice::WriteOnly);
    h.CRS().WriteTo(table);
    EXPECT_EQ(table.data(), "xref\r\n0 4\r\n0000000000 65535 f\r\n3000000000 00000 n\r\n4294967313 00000 n\r\n"
                            "9999999999 00000 n\r\n");
    ASSERT_TRUE(out.seek(10000000000LL));
    try {
        h.UpdateXRef();
        // ADD_FAILURE lets the test go on, where FAIL would return and skip the negative offset
        // below.
        ADD_FAILURE() << "an offset of eleven digits was taken";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("PDF output position out of range: 10000000000"));
    }
    EXPECT_THROW(h.CRS().SetOffset(1, -1), EPDFExportError);
}

TEST(TCrossReferenceSection, ConsecutiveNumbersFormOneSubsection)
{
    TCrossReferenceSection s(false);
    // Numbering starts at 1 because the section already holds the free entry 0.
    for (int i = 1; i <= 41; ++i)
        EXPECT_EQ(s.AddNext(100 * i), i);
    EXPECT_EQ(s.NextId(), 42);
    s.PrepareToOut();
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    s.WriteTo(b);
    const QList<QByteArray> lines = b.data().split('\n');
    ASSERT_EQ(lines.size(), 2 + 1 + 42); // xref, header, 42 entries, final empty piece
    EXPECT_EQ(lines[0], "xref\r");
    EXPECT_EQ(lines[1], "0 42\r");
    EXPECT_EQ(lines[2], "0000000000 65535 f\r");
    EXPECT_EQ(lines[3], "0000000100 00000 n\r");
    EXPECT_EQ(lines[43], "0000004100 00000 n\r");
    for (int i = 2; i < 44; ++i)
        EXPECT_EQ(lines[i].size() + 1, 20); // with its LF
}

TEST(TCrossReferenceSection, AGapStartsANewSubsection)
{
    TCrossReferenceSection s(false);
    // The next two entries become 57 and 58. With 60 set directly, 59 is missing, and neither it
    // nor 1 to 56 is filled with free entries; the table gets a new header after each gap.
    s.SetNextId(57);
    s.AddNext(10);
    s.AddNext(20);
    s.SetOffset(60, 30); // not allocated: appended
    s.PrepareToOut();
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    s.WriteTo(b);
    EXPECT_EQ(b.data(), QByteArray("xref\r\n0 1\r\n0000000000 65535 f\r\n57 2\r\n0000000010 00000 n\r\n"
                                   "0000000020 00000 n\r\n60 1\r\n0000000030 00000 n\r\n"));
}

TEST(TCrossReferenceSection, SortsByNumberAndFixesLateOffsets)
{
    TCrossReferenceSection s(false);
    s.AddId(3, 300);
    s.AddId(1, 0);
    s.AddId(2, 200);
    // Replaces the placeholder 0 given to object 1. It comes before PrepareToOut, which sorts the
    // entries for output.
    s.SetOffset(1, 100);
    s.PrepareToOut();
    ASSERT_EQ(s.Count(), 4);
    QByteArray header;
    EXPECT_TRUE(s.IsSubsection(0, header));
    EXPECT_EQ(header, "0 4");
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(s.IsSubsection(i, header));
        // Offset and number have to move together in the sort: entry i carries i * 100 although 3
        // was added first.
        EXPECT_EQ(s.OutLine(i), QByteArray::number(i * 100).rightJustified(10, '0') + " 00000 n");
    }
}

TEST(TCrossReferenceSection, DuplicateNumbersAbort)
{
    TCrossReferenceSection s(false);
    s.AddNext(10);
    // AddNext has already given out number 1. AddId takes the repeat without complaint, and the
    // clash comes to light only in PrepareToOut.
    s.AddId(1, 20);
    try {
        s.PrepareToOut();
        FAIL() << "no exception";
    } catch (const EPDFExportError &e) {
        EXPECT_EQ(e.message(), "Cross Reference Error: Entries with the same Id's");
    }
}

TEST(TCrossReferenceSection, ClearStartsNumberingAgain)
{
    TCrossReferenceSection s(false);
    s.AddNext(1);
    s.AddNext(2);
    s.Clear();
    s.Init();
    // The one entry left is the free entry 0, so the next object gets number 1 again.
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.AddNext(5), 1);
}

TEST(TReferenceArray, KeepsEachNumberOnceInInsertionOrder)
{
    TReferenceArray a;
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    a.WriteAsArray(b, "/Annots");
    EXPECT_TRUE(b.data().isEmpty()); // not even the caption

    EXPECT_EQ(a.Add(3), 0);
    EXPECT_EQ(a.Add(9), 1);
    // Adding a known number returns its existing index and leaves the count at two.
    EXPECT_EQ(a.Add(3), 0);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.GetRef(1), "9 0 R");
    a.WriteAsArray(b, "/Kids");
    EXPECT_EQ(b.data(), "/Kids [3 0 R 9 0 R]\r\n");
    EXPECT_THROW(a.GetNo(2), EListError);
    EXPECT_THROW(a.GetNo(-1), EListError);

    // Adds 100 to 1099, none of which equals 3 or 9, so the count grows by the full 1000 and the
    // last index is 1001.
    for (int i = 0; i < 1000; ++i) // past the doubling of its capacity
        a.Add(i + 100);
    EXPECT_EQ(a.Count(), 1002);
    EXPECT_EQ(a.GetNo(1001), 1099);
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    // 9 had index 1 before. Getting 0 now shows that the lookup of known numbers was emptied along
    // with the list.
    EXPECT_EQ(a.Add(9), 0);
}

TEST(TPageByPageReferenceArray, GrowsOnWriteAndAnswersEmptyBeyond)
{
    TPageByPageReferenceArray p;
    EXPECT_EQ(p.Capacity(), 32);
    // Reading is lenient: an unset, too large or negative page answers nullptr or 0 and does not
    // grow the array. Writing to a negative page throws, as the end of the test shows.
    EXPECT_EQ(p.GetData(0), nullptr);
    EXPECT_EQ(p.GetData(1000), nullptr);
    EXPECT_EQ(p.GetData(-1), nullptr);
    EXPECT_EQ(p.GetContents(1000), 0);
    EXPECT_EQ(p.GetContents(-5), 0);

    p.SetContents(40, 7);
    EXPECT_EQ(p.Capacity(), 64); // twice the capacity
    p.SetContents(500, 8);
    // Doubling 64 gives 128, too little for index 500, so the capacity becomes the index plus one.
    EXPECT_EQ(p.Capacity(), 501); // or just enough
    EXPECT_EQ(p.GetContents(40), 7);
    EXPECT_EQ(p.GetContents(500), 8);

    auto *a = new TReferenceArray;
    a->Add(4);
    p.SetData(2, a);
    EXPECT_EQ(p.GetData(2), a);
    // The array owns the sets handed to it, so the pointer a must not be used after this line.
    p.SetData(2, new TReferenceArray); // the old set is freed
    EXPECT_EQ(p.GetData(2)->Count(), 0);
    EXPECT_THROW(p.SetData(-1, new TReferenceArray), EListError);
    EXPECT_THROW(p.SetContents(-1, 1), EListError);
}

TEST(TPageByPageReferenceArray, PackedSetsComeBackInTheirOrder)
{
    TPageByPageReferenceArray p;
    // Covers numbers that are not ascending, an empty set, a single number and a run of
    // neighbours.
    const QList<QList<int32_t>> sets = {{7, 3, 12}, {}, {5}, {40, 41}};
    for (int page = 0; page < sets.size(); ++page) {
        auto *a = new TReferenceArray;
        for (int32_t no : sets[page])
            a->Add(no);
        p.SetData(page, a);
        p.Pack(page);
    }
    p.Pack(30); // unset: stays unset
    EXPECT_EQ(p.GetData(30), nullptr);
    // Asked for out of order, each set is the page's own again.
    for (int page : {2, 0, 3, 1}) {
        TReferenceArray *a = p.GetData(page);
        // Page 1 was packed empty and still comes back as a set, unlike page 30, which was never
        // set and stays nullptr.
        ASSERT_NE(a, nullptr) << page;
        QList<int32_t> back;
        for (int i = 0; i < a->Count(); ++i)
            back << a->GetNo(i);
        EXPECT_EQ(back, sets[page]) << page;
        EXPECT_EQ(p.GetData(page), a) << "made once";
    }
    // A set made again takes numbers as before, and packs again.
    p.GetData(2)->Add(6);
    // The set is now 5 and 6, and the second packing has to include the number added after the
    // first.
    p.Pack(2);
    EXPECT_EQ(p.GetData(2)->GetRef(1), "6 0 R");
    // A new set replaces a packed one.
    p.Pack(0);
    p.SetData(0, new TReferenceArray);
    // A count of 3 here would mean that the old packed numbers 7, 3 and 12 had outlived the
    // replacement.
    EXPECT_EQ(p.GetData(0)->Count(), 0);
}

TEST(TPDFObjectsHelper, NumbersTakeTheStreamPositionAsOffset)
{
    TPDFObjectsHelper h;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    h.FpdfStream = &out;
    EXPECT_EQ(h.UpdateXRef(), 1);
    WriteLine(out, "abc");
    // "abc" with its CR LF is five bytes, so object 2 starts at offset 5. UpdateXRef therefore has
    // to be called before the object itself is written.
    EXPECT_EQ(h.UpdateXRef(), 2);
    EXPECT_EQ(h.LastObjectXRefID(), 2);
    const TCrossReferenceSection &s = h.CRS();
    // The count includes the free entry 0 next to the two objects.
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Entry(1).FOffset, 0);
    EXPECT_EQ(s.Entry(2).FOffset, 5);

    h.StartBBox();
    EXPECT_TRUE(h.IsBBoxRelative());
    h.EndBBox();
    EXPECT_FALSE(h.IsBBoxRelative());

    h.Clear();
    EXPECT_EQ(h.CRS().Count(), 1);
    // Clear also restarts the numbering, even though the stream has moved on from its beginning.
    EXPECT_EQ(h.UpdateXRef(), 1);
}
