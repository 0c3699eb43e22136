// The PDF417, Data Matrix, Aztec and QR symbols of a wide set of texts and
// settings, reduced to digests. The digests were taken before the encoders
// were tuned for speed: a change of any module, codeword, error text or cover
// rectangle shows here, so that faster code keeps every symbol as it was.
// zxing-cpp and zint check the symbols themselves in the other suites.
#include "barcode/vdxAztecEncoder.h"
#include "barcode/vdxBarcodeAztec.h"
#include "barcode/vdxBarcodeDataMatrix.h"
#include "barcode/vdxBarcodePDF417.h"
#include "barcode/vdxBarcodeQR.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// A running 64-bit hash that takes each byte by xor and then a multiplication, so the order of the
// values counts as much as the values themselves. The constants and the order of the add calls are
// part of every expected digest: changing either invalidates all of them at once.
struct SymbolDigest {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v)
    {
        // Shifting takes the low byte first whatever the byte order of the machine, so one digest
        // holds for all platforms.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    void add(const QString &s)
    {
        // The length goes in before the characters, which keeps neighbouring strings apart: "AB"
        // then "C" gives another digest than "A" then "BC".
        add(std::uint64_t(s.size()));
        for (QChar c : s)
            add(c.unicode());
    }
    void add(const T2DBooleanArray &m)
    {
        // The dimensions come first, so a 2 by 8 matrix differs from an 8 by 2 one with the same
        // run of bits.
        add(std::uint64_t(m.Columns()));
        add(std::uint64_t(m.Rows()));
        std::uint64_t word = 0;
        int n = 0;
        // Modules are read column by column and packed 64 to a word, the earliest in the highest
        // bit. A 10 by 10 symbol gives one full word and a rest of 36 bits.
        for (int c = 0; c < m.Columns(); ++c)
            for (int r = 0; r < m.Rows(); ++r) {
                word = (word << 1) | (m.Get(c, r) ? 1 : 0);
                if (++n == 64) {
                    add(word);
                    word = 0;
                    n = 0;
                }
            }
        // The rest is added even when no modules are left over: an 8 by 8 matrix gives its full
        // word and then a zero. Skipping the empty rest would change those digests.
        add(word);
    }
    // Takes the drawn form of the symbol in list order, so a cover that paints the same modules
    // with other rectangles, or in another order, counts as a change. The error text goes in last,
    // which pins the message for texts that cannot be encoded.
    void addCover(const TvdxBarcode2DBaseWithUnion &e)
    {
        add(std::uint64_t(e.SymbolColumns()));
        add(std::uint64_t(e.SymbolRows()));
        add(std::uint64_t(e.VectorPrimitives().size()));
        for (const TvdxVectorPrimitive &p : e.VectorPrimitives()) {
            add(std::uint64_t(p.Left));
            add(std::uint64_t(p.Top));
            add(std::uint64_t(p.Width));
            add(std::uint64_t(p.Height));
        }
        // The two dot lists are read in pairs by one index, so DotsL must be at least as long as
        // DotsR.
        add(std::uint64_t(e.DotsR().size()));
        for (size_t i = 0; i < e.DotsR().size(); ++i) {
            add(std::uint64_t(e.DotsR()[i]));
            add(std::uint64_t(e.DotsL()[i]));
        }
        add(e.ErrorText());
    }
};

// Deterministic texts of every character class the encoders treat apart.
QStringList digestTexts()
{
    // All texts run into one digest per case, so adding, removing or moving an entry changes every
    // expected value in the tests below.
    QStringList texts = {
        QStringLiteral("https://example.com/track?id=4711-0815-2024&c=DE"),
        QStringLiteral("0104012345678901172512311012345A21987654321"),
        QStringLiteral("ACME Logistics GmbH\nHauptstrasse 12\n10115 Berlin\nGermany\nRef 2024-000123"),
        QStringLiteral("WIFI:T:WPA;S:warehouse-5;P:correct horse battery staple;;"),
        QStringLiteral("https://shop.example.org/products/label-printer-thermal-4inch?ref=qr&utm_source=box"
                       "&utm_medium=label&utm_campaign=winter-2024&batch=000000123456789"),
        QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nORG:Example Corp\nTEL:+49-30-1234567\n"
                       "EMAIL:jane.doe@example.com\nADR:;;Main St 1;Springfield;;12345;USA\nEND:VCARD"),
        QString(),
        QStringLiteral("1"),
        QStringLiteral("12345678"),
        QStringLiteral("A"),
        QStringLiteral("Hello, World. Tab\there: done\r\n"),
        QStringLiteral("&1;0104012345678901&1;10ABC"),
        QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln \u20ac 5,00 \u00a9"),
        QStringLiteral("ABC>*\r 123XYZ ABC>*\r 123XYZ"),
        QStringLiteral("@ABC^[\\]_ !\"#$%&'()*+,-./0123456789:;<=>?"),
    };
    // The first loop below walks the whole array, but the mixed runs pick with next() % 6: a
    // seventh alphabet would need that number raised as well.
    const QString classes[] = {
        QStringLiteral("0123456789"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz .,:"),
        QStringLiteral("ABCabc019 .,:;!?-/\r\n\t@\\^_`|~{}[]()'\"#$%&*+<=>"),
        QStringLiteral("ABCDEFG 0123>*\r"),
        QStringLiteral("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?"),
    };
    // A small generator of its own instead of a library one, since unsigned 32-bit arithmetic
    // wraps the same way everywhere. It returns 0 to 32767; the first draw is 21468, which picks
    // index 8 of the ten digits. One extra draw anywhere shifts all texts after it.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // Eight lengths for each of the six alphabets give 48 texts, from two characters up to 900.
    const int lengths[] = {2, 5, 13, 29, 60, 130, 400, 900};
    for (const QString &cls : classes)
        for (int len : lengths) {
            QString t;
            for (int i = 0; i < len; ++i)
                t += cls[int(next() % unsigned(cls.size()))];
            texts << t;
        }
    // Bytes of every value, in runs and scattered.
    for (int len : {3, 7, 40, 250, 600}) {
        // The values 0 to 255 include U+0000, which a QString keeps in the middle of the text
        // because it carries its own length.
        QString t;
        for (int i = 0; i < len; ++i)
            t += QChar(char16_t(next() % 256));
        texts << t;
    }
    // Mixed runs: digits, words and bytes in turn.
    for (int k = 0; k < 12; ++k) {
        QString t;
        // Two to nine pieces, each of 1 to 24 characters from an alphabet drawn anew.
        const int pieces = 2 + int(next() % 8);
        for (int p = 0; p < pieces; ++p) {
            const QString &cls = classes[next() % 6];
            const int len = 1 + int(next() % 24);
            // About one character in 17 is replaced by one from 128 to 255. Either branch makes
            // one more draw after the test, so each character uses up two numbers.
            for (int i = 0; i < len; ++i)
                t += (next() % 17 == 0) ? QChar(char16_t(128 + next() % 128)) : cls[int(next() % unsigned(cls.size()))];
        }
        texts << t;
    }
    return texts;
}

// One group of settings: run feeds the symbol of a single text into the digest, and expected is
// the digest after all texts.
struct DigestCase {
    const char *name;
    std::function<void(SymbolDigest &, const QString &)> run;
    std::uint64_t expected;
};

void checkDigests(const std::vector<DigestCase> &cases)
{
    const QStringList texts = digestTexts();
    for (const DigestCase &c : cases) {
        // The digest is shared by all texts of the case, so a mismatch names the settings that
        // changed but not the text.
        SymbolDigest d;
        for (const QString &t : texts)
            c.run(d, t);
        // The failure message prints the value found in hexadecimal, the form used in the tables.
        EXPECT_EQ(d.h, c.expected) << c.name << ": 0x" << std::hex << d.h;
    }
}

// Needs an engine whose settings are already made. It serves the engines that offer Matrix()
// themselves; the Aztec and QR tests read the matrix from the encoder instead.
template <typename Engine> void addEngine(SymbolDigest &d, Engine &e, const QString &t)
{
    e.SetText(t);
    d.add(e.Matrix());
    d.addCover(e);
}

} // namespace

TEST(Barcode2DSymbolDigest, PDF417)
{
    // Turns a settings function into a runner that builds a new engine for each text, so nothing
    // is left over from the text before. The inner lambda captures setUp by value because it
    // outlives this call.
    auto pdf = [](std::function<void(TvdxBarcodePDF417 &)> setUp) {
        return [setUp](SymbolDigest &d, const QString &t) {
            TvdxBarcodePDF417 e;
            setUp(e);
            addEngine(d, e, t);
            // Codewords, column count and error level are pinned beside the picture, which helps
            // to tell a change in the encoding from one in the drawing.
            for (int cw : e.Codewords())
                d.add(std::uint64_t(cw));
            d.add(std::uint64_t(e.CodeColumns()));
            d.add(std::uint64_t(e.ErrorLevel()));
        };
    };
    checkDigests({
        {"automatic", pdf([](TvdxBarcodePDF417 &) {}), 0x1fd98427e0781775ull},
        {"text", pdf([](TvdxBarcodePDF417 &e) { e.SetCompactionMode(PDF417CompactionMode::TextComp); }), 0xb7b5ad3ee2f2592dull},
        {"numeric", pdf([](TvdxBarcodePDF417 &e) { e.SetCompactionMode(PDF417CompactionMode::Numeric); }), 0xff2657e14cbb9c1cull},
        {"binary", pdf([](TvdxBarcodePDF417 &e) { e.SetCompactionMode(PDF417CompactionMode::Binary); }), 0x460dc99f7738b725ull},
        {"level 0, utf-8",
         pdf([](TvdxBarcodePDF417 &e) {
             e.SetErrorCorrection(PDF417ErrorCorrection::Level0);
             e.SetCodePage(CP_UTF8);
         }), 0x82cb7e73aeb9ae25ull},
        {"level 8", pdf([](TvdxBarcodePDF417 &e) { e.SetErrorCorrection(PDF417ErrorCorrection::Level8); }), 0xabbb555cb2610504ull},
        {"5 columns, 20 rows",
         pdf([](TvdxBarcodePDF417 &e) {
             e.SetColumns(5);
             e.SetRows(20);
         }), 0x248ff80907ba44c2ull},
        {"aspect 3", pdf([](TvdxBarcodePDF417 &e) { e.SetAspectRatio(3); }), 0x876b08f2c5cac6f8ull},
    });
}

TEST(Barcode2DSymbolDigest, DataMatrix)
{
    auto dm = [](std::function<void(TvdxBarcodeDataMatrix &)> setUp) {
        return [setUp](SymbolDigest &d, const QString &t) {
            TvdxBarcodeDataMatrix e;
            setUp(e);
            addEngine(d, e, t);
            for (std::uint8_t cw : e.Codewords())
                d.add(cw);
            d.add(std::uint64_t(e.UsedSize()));
        };
    };
    using E = DatamatrixEncoding;
    // A vector rather than a list passed straight on, because the forced schemes are appended to
    // it below.
    std::vector<DigestCase> cases = {
        {"automatic", dm([](TvdxBarcodeDataMatrix &) {}), 0x67ce22bbeb59b2e3ull},
        {"gs1", dm([](TvdxBarcodeDataMatrix &e) { e.SetGS1Rule(true); }), 0xdc78d5db99ad6a08ull},
        {"utf-8", dm([](TvdxBarcodeDataMatrix &e) { e.SetCodePage(CP_UTF8); }), 0x6d8a45a9f8bef6d2ull},
        {"32x32", dm([](TvdxBarcodeDataMatrix &e) { e.SetSymbolSize(DatamatrixSymbolSize::Size32x32); }), 0xdadc4035396eccdeull},
        {"12x36", dm([](TvdxBarcodeDataMatrix &e) { e.SetSymbolSize(DatamatrixSymbolSize::Size12x36); }), 0xd171b6cbc5b758caull},
        {"144x144", dm([](TvdxBarcodeDataMatrix &e) { e.SetSymbolSize(DatamatrixSymbolSize::Size144x144); }), 0x528539e4cff7202aull},
    };
    const struct {
        E scheme;
        const char *name;
        std::uint64_t expected;
    } schemes[] = {
        {E::Ascii, "ascii", 0xe692038251e9257full},  {E::C40, "c40", 0x9a0cf330812b36e5ull},
        {E::Txt, "text", 0x123f4cf68eff6478ull},     {E::Base256, "base 256", 0x17d00af421c34a3ull},
        {E::X12, "x12", 0x6d562195020fb32bull},      {E::Edifact, "edifact", 0x2647e63007c4a4fbull},
    };
    for (const auto &s : schemes) {
        // Each runner captures its own copy of the scheme, since the cases run after this loop has
        // ended.
        const E scheme = s.scheme;
        cases.push_back({s.name, dm([scheme](TvdxBarcodeDataMatrix &e) { e.SetEncoding(scheme); }), s.expected});
    }
    checkDigests(cases);
}

TEST(Barcode2DSymbolDigest, Aztec)
{
    // Goes through the barcode object, where the percentage is set before the text and the symbol
    // size is left to the engine.
    auto engine = [](int percent) {
        return [percent](SymbolDigest &d, const QString &t) {
            TvdxBarcodeAztec e;
            e.SetMinECCPercent(percent);
            e.SetText(t);
            d.add(e.Encoder().Matrix());
            d.addCover(e);
        };
    };
    // Drives the encoder directly with a fixed number of layers; a negative number asks for the
    // compact form, as -4 does for the compact case below.
    auto encoder = [](int layers) {
        return [layers](SymbolDigest &d, const QString &t) {
            vdxAztec::TEncoder e;
            try {
                e.Encode(TAztecEncoder::ToLatin1(t), 23, layers);
            } catch (const std::exception &) {
                // A text that does not encode with these layers leaves a marker in the digest, so
                // which texts fail is pinned too, though not the wording of the exception.
                d.add(std::uint64_t(0xE));
                return;
            }
            d.add(e.Matrix());
            d.add(std::uint64_t(e.StreamBits()));
            d.add(std::uint64_t(e.CodeWords()));
            // Layers and form share one number: four compact layers give 9, twelve full ones give
            // 24.
            d.add(std::uint64_t(e.Layers() * 2 + (e.Compact() ? 1 : 0)));
        };
    };
    checkDigests({
        {"33%", engine(33), 0xee1617d63979d8c3ull},
        {"5%", engine(5), 0xac3116c8cb7888d1ull},
        {"80%", engine(80), 0xe5c27e9b9ddf0c70ull},
        {"compact 4 layers", encoder(-4), 0xa21a8cb6e1f131ddull},
        {"12 layers", encoder(12), 0x53fe754e2de2865aull},
        {"32 layers", encoder(32), 0xdd40a6bb48a79f77ull},
    });
}

TEST(Barcode2DSymbolDigest, QR)
{
    auto qr = [](std::function<void(TvdxBarcodeQR &)> setUp) {
        return [setUp](SymbolDigest &d, const QString &t) {
            TvdxBarcodeQR e;
            setUp(e);
            e.SetText(t);
            d.add(e.Encoder().Matrix());
            d.add(std::uint64_t(e.Encoder().Version()));
            // The mask choice is hashed on its own beside the version, so a change in how masks
            // are chosen shows as such and not just as different modules.
            d.add(std::uint64_t(e.Encoder().MaskPattern()));
            d.addCover(e);
        };
    };
    checkDigests({
        {"L", qr([](TvdxBarcodeQR &) {}), 0xce06c08f9bac3006ull},
        {"M, no quiet zone",
         qr([](TvdxBarcodeQR &e) {
             e.SetErrorLevels(ecM);
             e.SetQRQuietZone(0);
         }), 0x7a17d6705197b10eull},
        {"Q", qr([](TvdxBarcodeQR &e) { e.SetErrorLevels(ecQ); }), 0x71189c1c186711aaull},
        {"H, utf-8", qr([](TvdxBarcodeQR &e) {
             e.SetErrorLevels(ecH);
             e.SetEncoding(qrUTF8NoBOM);
         }), 0xe3f46d64015fc614ull},
    });
}
