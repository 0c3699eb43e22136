/*
 * Checks the QR encoder from single modules up to the facade: drawing and scoring a matrix, the
 * version tables, turning text into codewords, and reading a symbol back with its margin. Expected
 * values are either worked out by hand or come from a longer route through the same code, such as
 * adding up the four penalty rules. Whole encodings go through one helper with a fresh encoder, so
 * no test inherits state from another. Random input uses fixed seeds, so a failing case can be run
 * again.
 */
#include "barcode/vdxQREncoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Collects the 15 format bits from the copy around the top left finder, bit k from the k-th cell.
// The walk goes down column 8, then left along row 8, and skips (8, 6) and (6, 8), which belong to
// the timing patterns: k = 6 reads (8, 7) and k = 9 reads (5, 8).
int formatWordAt(const TByteMatrix &m)
{
    static const int first[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                     {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    int word = 0;
    for (int k = 0; k < 15; ++k)
        word |= m.Get(first[k][0], first[k][1]) << k;
    return word;
}

// Encodes with a new TEncoder. Exceptions are not caught here, so a text that does not fit, or a
// character the mode cannot carry, reaches the calling test.
TQRCode qREncoderEncode(const QString &text, TQRCodeEncoding enc = qrAuto, TQRErrorLevels level = ecL, int codePage = 0)
{
    TEncoder e;
    e.Codepage = codePage;
    TQRCode code;
    e.Encode(text, enc, TErrorCorrectionLevel::From(level), code);
    return code;
}

} // namespace

TEST(QRMatrix, FormatAndVersionWords)
{
    // Level M with mask 0 has five zero data bits, so its check bits are zero too and only the
    // fixed pattern 0x5412 remains. Level L has data bits 01000 and check bits 1111010110,
    // together 0x23D6, and 0x23D6 XOR 0x5412 gives 0x77C4.
    EXPECT_EQ(TMatrixUtil::FormatInfoBits(TErrorCorrectionLevel::From(ecM), 0), 0x5412);
    EXPECT_EQ(TMatrixUtil::FormatInfoBits(TErrorCorrectionLevel::From(ecL), 0), 0x77C4);
    EXPECT_EQ(TMatrixUtil::VersionInfoBits(7), 0x07C94);
    // Both format copies are written with the same word.
    const TQRCode code = qREncoderEncode(QStringLiteral("HELLO"), qrAuto, ecM);
    const TByteMatrix &m = *code.Matrix;
    const int word = formatWordAt(m);
    EXPECT_EQ(word, TMatrixUtil::FormatInfoBits(TErrorCorrectionLevel::From(ecM), code.MaskPattern));
    int second = 0;
    // The second copy is split: bits 0 to 7 run left from the right edge along row 8, bits 8 to 14
    // run down column 8 to the bottom. In a symbol 21 wide that is x = 20 to 13, then y = 14 to
    // 20, which leaves (8, 13) for the dark module.
    for (int k = 0; k < 15; ++k)
        second |= (k < 8 ? m.Get(m.Width() - 1 - k, 8) : m.Get(8, m.Width() - 15 + k)) << k;
    EXPECT_EQ(second, word);
    EXPECT_EQ(m.Get(8, m.Width() - 8), 1); // the dark module
}

TEST(QRMatrix, Version7AlignmentPatternsAndVersionInfo)
{
    const TVersion *v7 = TVersion::GetVersionForNumber(7);
    TByteMatrix m(45, 45);
    TBitArray bits;
    // Zero codewords are enough, as only function modules are read back, but the stream is still
    // filled to the full count the version holds.
    for (int i = 0; i < v7->TotalCodewords(); ++i)
        bits.AppendBits(0, 8);
    TMatrixUtil util;
    util.BuildMatrix(bits, TErrorCorrectionLevel::From(ecL), *v7, 0, m);
    EXPECT_FALSE(util.MatrixUtilError);
    auto isAlignment = [&](int cx, int cy) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const bool dark = std::abs(dx) == 2 || std::abs(dy) == 2 || (dx == 0 && dy == 0);
                if (m.Get(cx + dx, cy + dy) != int(dark))
                    return false;
            }
        return true;
    };
    // Version 7 has centres at 6, 22 and 38 on both axes. Six of the nine combinations carry a
    // pattern; the three tested below fall on the finders and must stay without one.
    for (auto [x, y] : {std::pair{6, 22}, {22, 6}, {22, 22}, {22, 38}, {38, 22}, {38, 38}})
        EXPECT_TRUE(isAlignment(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{6, 6}, {6, 38}, {38, 6}})
        EXPECT_FALSE(isAlignment(x, y)) << x << "," << y;
    // The two copies are transposed blocks of 18 bits. Bit 3 * i + j lies at (i, 34 + j) and at
    // (34 + j, i), so bit 5 is read at (1, 36) and (36, 1).
    int word = 0, word2 = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j) {
            word |= m.Get(i, 45 - 11 + j) << (3 * i + j);
            word2 |= m.Get(45 - 11 + j, i) << (3 * i + j);
        }
    EXPECT_EQ(word, 0x07C94);
    EXPECT_EQ(word2, 0x07C94);
}

TEST(QRMatrix, PenaltyRules)
{
    // Rule 4: 62 % dark is two full 5 % steps away from 50 %.
    TByteMatrix m(10, 10);
    m.Clear(0);
    // Fills rows 0 to 5 and two modules of row 6. The distance from 50 is 12, which holds two
    // whole steps of 5 at 10 points each.
    for (int i = 0; i < 62; ++i)
        m.SetInteger(i % 10, i / 10, 1);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule4(m), 20);
    // Rule 1 and 2 on a uniform 5 x 5 block: 5 rows and 5 columns of runs of
    // five (3 each) and 16 squares.
    TByteMatrix u(5, 5);
    u.Clear(1);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule1(u), 30);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule2(u), 48);
    // Rule 3: the finder-like pattern with four light modules after it, and
    // the same pattern at the edge where only the symbol's end follows.
    TByteMatrix r(11, 1);
    r.Clear(0);
    const int pat[7] = {1, 0, 1, 1, 1, 0, 1};
    for (int i = 0; i < 7; ++i)
        r.SetInteger(i, 0, pat[i]);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(r), 40);
    // Seven modules leave no room for the light ones, and the rule does not count the area outside
    // the matrix as light, so the score is 0 instead of 40.
    TByteMatrix edge(7, 1);
    for (int i = 0; i < 7; ++i)
        edge.SetInteger(i, 0, pat[i]);
    EXPECT_EQ(TMaskUtil::ApplyMaskPenaltyRule3(edge), 0);
}

TEST(QRMatrix, MaskConditions)
{
    struct Case { int mask, x, y; bool inverted; };
    // The points tell similar formulas apart. At (1, 1) the product is 1, and its remainders by 2
    // and 3 add up to 2: not zero, so mask 5 leaves the module, but even, so mask 6 inverts it. At
    // (1, 5) they add up to 1 + 2 = 3, and mask 6 leaves it. The last two rows pin the answers for
    // the numbers -1 and 8, outside the eight masks.
    const Case cases[] = {{0, 0, 0, true}, {0, 1, 0, false}, {1, 5, 2, true}, {1, 0, 1, false}, {2, 3, 7, true},
                          {2, 4, 0, false}, {3, 1, 2, true}, {4, 0, 2, false}, {4, 0, 0, true}, {5, 2, 3, true},
                          {5, 1, 1, false}, {6, 1, 5, false}, {6, 1, 1, true}, {7, 0, 0, true}, {-1, 3, 3, true}, {8, 0, 0, false}};
    for (const Case &c : cases)
        EXPECT_EQ(TMaskUtil::GetDataMaskBit(c.mask, c.x, c.y), c.inverted) << c.mask << " " << c.x << "," << c.y;
}

// Derives the codeword count from the geometry alone and compares it with the table. For version 7
// there are 192 + 58 + 31 + 150 - 10 + 36 = 457 function modules, which leaves 2025 - 457 = 1568
// data modules or 196 codewords.
TEST(QRVersion, TablesAgreeWithTheModuleCount)
{
    for (int v = 1; v <= 40; ++v) {
        const TVersion *ver = TVersion::GetVersionForNumber(v);
        const int size = 17 + 4 * v;
        // Function modules: finders with separators and format cells, timing,
        // alignment patterns, version information.
        const int n = v == 1 ? 0 : v / 7 + 2;
        const int align = n == 0 ? 0 : n * n - 3;
        // Each finder with its separator takes 8 x 8 modules, and 31 is two format copies of 15
        // plus the dark module. An alignment pattern centred on a timing line shares five modules
        // with it, which would be counted twice; there are n - 2 such patterns on each of the two
        // lines.
        int function = 3 * 64 + 2 * (size - 16) + 31 + align * 25 - (n > 2 ? (n - 2) * 2 * 5 : 0) + (v >= 7 ? 36 : 0);
        const int dataModules = size * size - function;
        // The division drops remainder bits: version 2 has 359 data modules, so 44 codewords and 7
        // bits left over.
        EXPECT_EQ(ver->TotalCodewords(), dataModules / 8) << v;
        for (TQRErrorLevels level : {ecL, ecM, ecQ, ecH}) {
            const TECBlocks &ec = ver->GetECBlocksForLevel(TErrorCorrectionLevel::From(level));
            EXPECT_EQ(ec.GetDataCodewords() + ec.GetTotalECCodewords(), ver->TotalCodewords()) << v << " " << level;
        }
    }
    EXPECT_EQ(TVersion::GetVersionForNumber(0), nullptr);
    EXPECT_EQ(TVersion::GetVersionForNumber(41), nullptr);
}

TEST(QREncoder, SizesAndCapacity)
{
    EXPECT_EQ(qREncoderEncode(QStringLiteral("12345678")).Version, 1);
    EXPECT_EQ(qREncoderEncode(QStringLiteral("12345678")).MatrixWidth, 21);
    EXPECT_EQ(qREncoderEncode(QStringLiteral("12345678")).Mode, TMode::qmNumeric);
    EXPECT_EQ(qREncoderEncode(QStringLiteral("HELLO WORLD")).Mode, TMode::qmAlphanumeric);
    EXPECT_EQ(qREncoderEncode(QStringLiteral("hello")).Mode, TMode::qmByte);
    EXPECT_EQ(qREncoderEncode(QString()).Version, 1);

    // 7089 digits fill version 40 at level L to the last bit: 4 mode bits, a 14 bit count and 2363
    // groups of 10 bits make 23648 bits, or 2956 bytes, so one more digit has to throw. At level
    // H, 3057 digits give 10208 bits, or 1276 bytes, in the same way.
    const TQRCode full = qREncoderEncode(QString(7089, u'7'));
    EXPECT_EQ(full.Version, 40);
    EXPECT_EQ(full.MatrixWidth, 177);
    EXPECT_THROW(qREncoderEncode(QString(7090, u'7')), EQREncoderError);
    EXPECT_THROW(qREncoderEncode(QString(3058, u'7'), qrAuto, ecH), EQREncoderError);
    EXPECT_EQ(qREncoderEncode(QString(3057, u'7'), qrAuto, ecH).Version, 40);
}

TEST(QREncoder, CharactersTheModeCannotCarryAreErrors)
{
    struct Case { const char16_t *text; TQRCodeEncoding enc; const char *message; };
    const Case cases[] = {
        {u"abc", qrAlphanumeric, "Character \"a\" (U+0061) is not allowed in alphanumeric mode"},
        {u"12a4", qrNumeric, "Character \"a\" (U+0061) is not allowed in numeric mode"},
        {u"A\u0416", qrISO88591, "Character \"\u0416\" (U+0416) is not in ISO-8859-1"},
        {u"\u00e9", qrShift_JIS, "Character \"\u00e9\" (U+00E9) cannot be represented in code page 932"},
    };
    for (const Case &c : cases) {
        try {
            qREncoderEncode(QString::fromUtf16(c.text), c.enc);
            // Reached only if the call did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << QString::fromUtf16(c.text).toStdString();
        } catch (const EQREncoderError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_NO_THROW(qREncoderEncode(QStringLiteral("ABC"), qrAlphanumeric));
}

// Kanji mode carries double-byte characters only, so the single A moves the whole text to byte
// mode. Empty text has nothing that rules kanji out and keeps it.
TEST(QREncoder, ShiftJISChoosesKanjiOnlyForDoubleByteText)
{
    EXPECT_EQ(qREncoderEncode(QString::fromUtf16(u"\u65E5\u672C"), qrShift_JIS).Mode, TMode::qmKanji);
    EXPECT_EQ(qREncoderEncode(QString::fromUtf16(u"A\u65E5"), qrShift_JIS).Mode, TMode::qmByte);
    EXPECT_EQ(qREncoderEncode(QString(), qrShift_JIS).Mode, TMode::qmKanji);
}

TEST(QREncoder, ECISegments)
{
    using Seg = std::pair<int, QByteArray>;
    EXPECT_EQ(QRSplitECI(QStringLiteral("A&ECI26;B"), 0), (std::vector<Seg>{{3, "A"}, {26, "B"}}));
    EXPECT_EQ(QRSplitECI(QString::fromUtf16(u"&ECI26;\u0416"), 0), (std::vector<Seg>{{26, "\xD0\x96"}}));
    EXPECT_EQ(QRSplitECI(QString::fromUtf16(u"\u0416"), 1251), (std::vector<Seg>{{22, "\xC6"}}));
    // A marker with letters in place of digits is still taken out, and the text after it gets
    // number 3 although the code page is 1251.
    EXPECT_EQ(QRSplitECI(QStringLiteral("&ECIxy;A"), 1251), (std::vector<Seg>{{3, "A"}}));
    // Number 25 is UTF-16 with the high byte first. The explicit length is needed because the
    // first byte is zero and would end a plain C string.
    EXPECT_EQ(QRSplitECI(QString::fromUtf16(u"&ECI25;A\u0416"), 0), (std::vector<Seg>{{25, QByteArray("\0A\x04\x16", 4)}}));
    // Broken markers are text.
    EXPECT_EQ(QRSplitECI(QStringLiteral("&ECI2;x"), 0), (std::vector<Seg>{{3, "&ECI2;x"}}));
    EXPECT_TRUE(QRSplitECI(QString(), 1251).empty());
    EXPECT_THROW(QRSplitECI(QString::fromUtf16(u"\u0416"), 28591), EQREncoderError);

    // One change of character set puts the symbol in ECI mode, and so does a code page on its own,
    // even for plain ASCII text.
    EXPECT_EQ(qREncoderEncode(QStringLiteral("A&ECI26;B")).Mode, TMode::qmECI);
    EXPECT_EQ(qREncoderEncode(QStringLiteral("abc"), qrAuto, ecL, 1251).Mode, TMode::qmECI);
    EXPECT_EQ(qREncoderEncode(QString(), qrAuto, ecL, 1251).Version, 1);
}

TEST(QREncoderFacade, QuietZoneAndRetainedSymbol)
{
    TvdxQREncoder f;
    EXPECT_EQ(f.Rows(), 0);
    f.SetData(QStringLiteral("12345678"));
    EXPECT_EQ(f.Rows(), 21 + 8);
    for (int bad : {101, -1}) {
        f.SetQuietZone(bad);
        EXPECT_EQ(f.QuietZone(), 4);
    }
    f.SetQuietZone(0);
    EXPECT_EQ(f.Rows(), 21);
    EXPECT_EQ(f.Columns(), 21);
    EXPECT_TRUE(f.IsBlack(0, 0));
    EXPECT_FALSE(f.IsBlack(21, 0));
    f.SetQuietZone(2);
    EXPECT_FALSE(f.IsBlack(1, 1));
    EXPECT_TRUE(f.IsBlack(2, 2));
    // Taken before the failing call, to show that the earlier symbol survives it: still 21 + 2 * 2
    // = 25 rows, with the same modules.
    const T2DBooleanArray before = f.Matrix();
    EXPECT_THROW(f.SetData(QString(7090, u'1')), EQREncoderError);
    EXPECT_EQ(f.Matrix(), before);
    EXPECT_EQ(f.Rows(), 25);
}

TEST(QREncoderFacade, ModulesPlacedLateMatchAFullEncoding)
{
    // The size is known at once, the modules only when read; a failure in
    // between keeps the symbol that was encoded, placed or not.
    struct Case { const char *text; TQRErrorLevels level; };
    const Case cases[] = {{"12345678", ecL}, {"https://example.org/p/SHIP-000001", ecM}, {"Hello, world", ecH}};
    for (const Case &c : cases) {
        TvdxQREncoder f;
        f.SetQuietZone(0);
        f.SetErrorLevels(c.level);
        f.SetData(QString::fromLatin1(c.text));
        const TQRCode full = qREncoderEncode(QString::fromLatin1(c.text), qrAuto, c.level);
        EXPECT_EQ(f.Rows(), full.MatrixWidth) << c.text;
        EXPECT_EQ(f.Version(), full.Version) << c.text;
        // The failing call has to come before any module is read. The mask and modules compared
        // below are then placed from the encoding kept from the earlier text; reading them first
        // would no longer test that.
        EXPECT_THROW(f.SetData(QString(7090, u'1')), EQREncoderError);
        EXPECT_EQ(f.Rows(), full.MatrixWidth) << c.text;
        EXPECT_FALSE(f.LastError().isEmpty());
        EXPECT_EQ(f.MaskPattern(), full.MaskPattern) << c.text;
        const TByteMatrix &m = *full.Matrix;
        for (int y = 0; y < m.Height(); ++y)
            for (int x = 0; x < m.Width(); ++x)
                ASSERT_EQ(f.Matrix().Get(x, y), m.Raw(x, y) == 1) << c.text << " " << x << "," << y;
    }
}

TEST(QRMatrix, PenaltyOfAnyMatrixIsTheSumOfItsRules)
{
    // Sides around the one-word limit, light and dark modules at several
    // densities, and finder-like patterns planted along rows, columns and
    // their ends, where the light modules beside them may fall outside.
    std::mt19937 rng(7);
    for (int side : {1, 2, 5, 7, 10, 11, 12, 21, 29, 45, 57, 61, 63, 64, 65, 69})
        for (int density : {0, 1, 3, 5, 7, 8})
            for (int planted : {0, 4}) {
                TByteMatrix m(side, side);
                std::uniform_int_distribution<int> eighth(0, 7), at(0, side - 1);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x)
                        m.SetBoolean(x, y, eighth(rng) < density);
                const char *patterns[] = {"00001011101", "10111010000", "1011101"};
                for (int k = 0; k < planted * side / 4; ++k) {
                    const char *p = patterns[k % 3];
                    const int len = int(std::strlen(p)), line = at(rng);
                    // Odd k starts at a random place, possibly partly outside; k divisible by 4
                    // starts at the near edge, and other even k end at the far edge. With side 5
                    // and k = 2 the seven long pattern starts at -2, and its last five modules,
                    // 11101, fill the line.
                    const int from = k % 2 ? at(rng) - len / 2 : k % 4 == 0 ? 0 : side - len;
                    for (int i = 0; i < len; ++i) {
                        const int along = from + i;
                        if (along < 0 || along >= side)
                            continue;
                        if (k % 3 == 1)
                            m.SetBoolean(line, along, p[i] == '1');
                        else
                            m.SetBoolean(along, line, p[i] == '1');
                    }
                }
                EXPECT_EQ(TMaskUtil::CalculateMaskPenalty(m),
                          TMaskUtil::ApplyMaskPenaltyRule1(m) + TMaskUtil::ApplyMaskPenaltyRule2(m)
                              + TMaskUtil::ApplyMaskPenaltyRule3(m) + TMaskUtil::ApplyMaskPenaltyRule4(m))
                    << "side " << side << " density " << density << " planted " << planted;
            }
}

TEST(QRMatrix, PenaltyIsTheSumOfItsRules)
{
    // The combined scan equals the four rules taken one by one, on real
    // symbols of several versions under every mask.
    for (int length : {5, 60, 300, 1200}) {
        // The text only selects the version here; the codewords drawn below are made up and not
        // its encoding.
        const TQRCode code = qREncoderEncode(QString(length, u'a') + QStringLiteral("Zz09"), qrAuto, ecM);
        for (int mask = 0; mask < 8; ++mask) {
            TByteMatrix m(code.MatrixWidth, code.MatrixWidth);
            TBitArray bits;
            const TVersion *v = TVersion::GetVersionForNumber(code.Version);
            for (int i = 0; i < v->TotalCodewords(); ++i)
                bits.AppendBits(uint32_t((i * 37 + length) & 0xFF), 8);
            TMatrixUtil util;
            util.BuildMatrix(bits, TErrorCorrectionLevel::From(ecM), *v, mask, m);
            EXPECT_EQ(TMaskUtil::CalculateMaskPenalty(m),
                      TMaskUtil::ApplyMaskPenaltyRule1(m) + TMaskUtil::ApplyMaskPenaltyRule2(m)
                          + TMaskUtil::ApplyMaskPenaltyRule3(m) + TMaskUtil::ApplyMaskPenaltyRule4(m))
                << length << " mask " << mask;
        }
    }
}

// The mask chosen from rows of bits is the one the four rules pick over
// each whole masked symbol, lowest penalty first and the lower number on
// ties, and the symbol is that mask's, for every version and level.
TEST(QRMatrix, ChosenMaskHasTheLowestPenaltyOfTheRules)
{
    std::mt19937 rng(79);
    // These versions have sides from 21 to 73, so rows shorter and longer than 64 modules are both
    // covered.
    for (int number = 1; number <= 14; ++number)
        for (const TQRErrorLevels level : {ecL, ecM, ecQ, ecH})
            for (int round = 0; round < 3; ++round) {
                const TVersion *v = TVersion::GetVersionForNumber(number);
                const TErrorCorrectionLevel ec = TErrorCorrectionLevel::From(level);
                TBitArray bits;
                std::uniform_int_distribution<int> byte(0, 255);
                for (int i = 0; i < v->TotalCodewords(); ++i)
                    bits.AppendBits(uint32_t(round == 0 ? 0 : round == 1 ? 0xEC : byte(rng)), 8);
                const int side = v->GetDimension();
                int want = -1, lowest = 0;
                TByteMatrix wanted(side, side), m(side, side);
                for (int mask = 0; mask < 8; ++mask) {
                    TMatrixUtil util;
                    util.BuildMatrix(bits, ec, *v, mask, m);
                    const int penalty = TMaskUtil::ApplyMaskPenaltyRule1(m) + TMaskUtil::ApplyMaskPenaltyRule2(m)
                                        + TMaskUtil::ApplyMaskPenaltyRule3(m) + TMaskUtil::ApplyMaskPenaltyRule4(m);
                    if (want < 0 || penalty < lowest) {
                        want = mask;
                        lowest = penalty;
                        // Kept apart from m, which the next mask draws over.
                        wanted = m;
                    }
                }
                TMatrixUtil util;
                TByteMatrix chosen(side, side);
                SCOPED_TRACE("version " + std::to_string(number) + " level " + std::to_string(int(level)) + " round "
                             + std::to_string(round));
                EXPECT_EQ(util.ChooseMaskAndBuild(bits, ec, *v, chosen), want);
                EXPECT_TRUE(chosen.GetArray() == wanted.GetArray());
                EXPECT_FALSE(util.MatrixUtilError);
            }
}

// The size alone comes from counting the data bits: the same version, data
// bytes and errors as building them, at every length around the capacity
// steps of each mode and level. A test case per text, mode and level.
struct SizeOnlyCase {
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    QString unit;
    TQRCodeEncoding encoding;
    int codePage;
    TQRErrorLevels level;
    bool everyLength; // a mode whose bits are counted; a sample of lengths for the others
};

// Crosses eleven texts with levels L and H, 22 cases in all. The last two texts do not suit their
// mode and fail from length 1 on, which checks that counting reports the same error as building.
std::vector<SizeOnlyCase> sizeOnlyCases()
{
    const QString digits = QStringLiteral("0123456789");
    const QString alnum = QStringLiteral("HELLO WORLD $%*+-./:");
    const QString latin1 = QStringLiteral("caf\u00e9 d\u00e9j\u00e0 vu");
    const QString utf8 = QStringLiteral("\u65e5\u672c https://example.org/");
    const QString markers = QStringLiteral("a&ECI000026;\u00e9");
    const struct {
        const char *name;
        QString unit;
        TQRCodeEncoding encoding;
        int codePage;
    } texts[] = {{"DigitsAuto", digits, qrAuto, 0},          {"AlphanumericAuto", alnum, qrAuto, 0},
                 {"Latin1Auto", latin1, qrAuto, 0},          {"Utf8Auto", utf8, qrAuto, 0},
                 {"DigitsNumeric", digits, qrNumeric, 0},    {"AlphanumericAlphanumeric", alnum, qrAlphanumeric, 0},
                 {"Latin1Iso88591", latin1, qrISO88591, 0}, {"Utf8Utf8Bom", utf8, qrUTF8BOM, 0},
                 {"MarkersAuto", markers, qrAuto, 0},        {"Utf8Iso88591", utf8, qrISO88591, 0},
                 {"AlphanumericNumeric", alnum, qrNumeric, 0}};
    std::vector<SizeOnlyCase> cases;
    for (const auto &t : texts)
        for (const TQRErrorLevels level : {ecL, ecH})
            cases.push_back({t.name, t.unit, t.encoding, t.codePage, level,
                             t.encoding == qrAuto && t.codePage == 0 && t.unit != markers});
    return cases;
}

class QREncoderSizeOnly : public ::testing::TestWithParam<SizeOnlyCase> {};

TEST_P(QREncoderSizeOnly, AgreesWithTheBuiltCodewords)
{
    const SizeOnlyCase &c = GetParam();
    const int step = c.everyLength ? 1 : 37;
    for (int n = 0; n <= 3000; n += (n < 60 ? 1 : step)) {
        QString text;
        while (text.size() < n)
            text += c.unit;
        // The cut can fall inside a marker, as at length 8, where the text is a&ECI000, so
        // unfinished markers are covered too.
        text.truncate(n);
        TEncoder full, sized;
        full.Codepage = sized.Codepage = c.codePage;
        sized.SizeOnly = true;
        TQRCodewords a, b;
        QString errorA, errorB;
        try {
            full.Codewords(text, c.encoding, TErrorCorrectionLevel::From(c.level), a);
        } catch (const Exception &e) {
            errorA = e.message();
        }
        try {
            sized.Codewords(text, c.encoding, TErrorCorrectionLevel::From(c.level), b);
        } catch (const Exception &e) {
            errorB = e.message();
        }
        SCOPED_TRACE(text.left(40).toStdString() + " n=" + std::to_string(n));
        // An empty string stands for no error, so this also catches one encoder throwing while the
        // other does not. Alphanumeric text at level H outgrows version 40 after 1852 characters,
        // and from there on the messages are compared.
        ASSERT_EQ(errorB, errorA);
        if (!errorA.isEmpty())
            continue;
        ASSERT_EQ(b.Version, a.Version);
        EXPECT_EQ(b.NumDataBytes, a.NumDataBytes);
        EXPECT_EQ(b.DataBits, a.DataBits);
        EXPECT_EQ(int(b.Mode), int(a.Mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, QREncoderSizeOnly, ::testing::ValuesIn(sizeOnlyCases()),
                         [](const ::testing::TestParamInfo<SizeOnlyCase> &info) {
                             return std::string(info.param.name) + (info.param.level == ecL ? "L" : "H");
                         });
