// Export fonts and their PDF objects: shaping into glyph indices, the used
// glyph lists, the correction tables, the PDF font names, and a small PDF
// read back by qpdf, poppler and fontTools.
#include "FontToolsOracle.h"
#include "PdfTools.h"
#include "common/TestSupport.h"
#include "export/pdf/forms/vdxPDFFormFont.h"
#include "export/pdf/vdxExportPDFFonts.h"
#include "platform/FontMap.h"
#include "platform/Rounding.h"
#include "platform/TextShaping.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vdtest;

namespace {

std::shared_ptr<TvdFont> newFont(const QString &name, TvdFont::TFontStyles style = {}, int size = 12)
{
    auto f = std::make_shared<TvdFont>();
    f->SetName(name);
    f->SetStyle(style);
    f->SetSize(size);
    return f;
}
#define pdfTestFont(...) (*newFont(__VA_ARGS__))

const auto kBold = TvdFont::TFontStyles(TvdFont::fsBold);
const auto kItalic = TvdFont::TFontStyles(TvdFont::fsItalic);

// An export font whose file is the one given.
class FileFont : public TvdxPDFFont {
public:
    FileFont(const TvdFont &font, const QString &file) : TvdxPDFFont(font), m_file(file) {}
    QString LocateFontFile() const override { return m_file; }

private:
    QString m_file;
};

using pdftest::runTool;
using pdftest::ToolResult;

} // namespace

// ---- Tables --------------------------------------------------------------------------

TEST(PDFFontTables, MonospacedCorrections)
{
    struct Case {
        const char *font;
        int size;
        double factor;
    };
    const Case cases[] = {
        {"consolas", 8, 1.012}, {"Consolas", 16, 1.0},       {"Consolas", 6, 0.986}, {"COURIER NEW", 15, 1.003},
        {"Lucida Console", 6, 1.0}, {"Lucida Console", 8, 0.998}, {"Arial", 10, 1.0},   {"Consolas", -1, 1.0},
        {"Consolas", 65, 1.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(PDFMonospacedFontCorrections().GetCorrection(c.font, c.size), c.factor)
            << c.font << " " << c.size;
}

TEST(PDFFontTables, AddAndDeleteCorrections)
{
    TPDFMonospacedFontCorrectionList mono;
    mono.AddCorrection("Mono X", 70, 2.0); // out of range: ignored
    mono.AddCorrection("Mono X", 9, 1.5);
    EXPECT_DOUBLE_EQ(mono.GetCorrection("mono x", 9), 1.5);
    EXPECT_DOUBLE_EQ(mono.GetCorrection("mono x", 10), 1.0);
    mono.DeleteCorrection("MONO X");
    EXPECT_DOUBLE_EQ(mono.GetCorrection("mono x", 9), 1.0);
    // Names beyond ASCII, and longer than most, are found in any case too.
    const QString accented = QStringLiteral(u"Ünïcödé Mono"), longName = QString(80, u'M');
    mono.AddCorrection(accented, 9, 1.25);
    mono.AddCorrection(longName, 9, 1.5);
    EXPECT_DOUBLE_EQ(mono.GetCorrection(accented.toUpper(), 9), 1.25);
    EXPECT_DOUBLE_EQ(mono.GetCorrection(longName.toLower(), 9), 1.5);
    EXPECT_DOUBLE_EQ(mono.GetCorrection(QStringLiteral(u"Ünïcödé"), 9), 1.0);

    float corr = 0;
    EXPECT_TRUE(EMFPDFFontCorrections().IsGetCorrection("Verdana", corr));
    EXPECT_EQ(corr, 0.999f);
    EXPECT_TRUE(EMFPDFFontCorrections().IsGetCorrection("trebuchet ms", corr));
    EXPECT_EQ(corr, 0.998f);
    EXPECT_FALSE(EMFPDFFontCorrections().IsGetCorrection("Liberation Sans", corr));
    EXPECT_EQ(corr, 1.0f);
    TEMFPDFFontCorrectionList emf;
    emf.AddCorrection("A", 0.5f);
    emf.DeleteCorrection("a");
    EXPECT_FALSE(emf.IsGetCorrection("A", corr));
}

TEST(PDFFontTables, SimulatedStyles)
{
    EXPECT_TRUE(PDFFontSimulations().IsNeedsItalic("Tahoma"));
    EXPECT_FALSE(PDFFontSimulations().IsNeedsBold("Tahoma"));
    EXPECT_TRUE(PDFFontSimulations().IsNeedsBold("MS UI Gothic"));
    EXPECT_FALSE(PDFFontSimulations().IsNeedsBold("ms ui gothic")); // exact names
    EXPECT_EQ(StyleWithoutSimulation(pdfTestFont("Tahoma", kBold | kItalic)), kBold);
    EXPECT_EQ(StyleWithoutSimulation(pdfTestFont("Arial Black", kBold | kItalic)), TvdFont::TFontStyles());
    EXPECT_EQ(StyleWithoutSimulation(pdfTestFont("Arial", kBold | kItalic)), kBold | kItalic);

    TPDFFontSimulationList list;
    list.AddFont("X", {});
    EXPECT_EQ(list.Count(), 0);
    list.AddFont("X", kBold);
    list.AddFont("X", kItalic);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.IsNeedsBold("X") && list.IsNeedsItalic("X"));
}

TEST(PDFFontTables, FontSizes)
{
    struct Case {
        const char *font;
        int points;
        double size;
    };
    const Case cases[] = {
        // The report's size; the monospaced corrections stay.
        {"Arial", 10, 10}, {"Arial", 12, 12}, {"Arial", 8, 8}, {"Courier New", 10, 10.04}, {"Consolas", 16, 16},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(PDFFontSize(pdfTestFont(c.font, {}, c.points)), c.size) << c.font << " " << c.points;
}

// ---- Names -------------------------------------------------------------------------------

TEST(TvdxPDFFont, NamesBeforeTheFileIsRead)
{
    struct Case {
        const char *face;
        TvdFont::TFontStyles style;
        const char *name;
    };
    const Case cases[] = {
        {"Arial", kBold, "Arial,Bold"},
        {"Times New Roman", kBold | kItalic, "Times#20New#20Roman,BoldItalic"},
        {"MS UI Gothic", kBold, "MS#20UI#20Gothic"},
        {"Tahoma", kItalic, "Tahoma"},
        {"A(b)/c%[d]", {}, "A#28b#29#2Fc#25#5Bd#5D"},
    };
    for (const Case &c : cases) {
        TvdxPDFFont font(pdfTestFont(c.face, c.style));
        EXPECT_EQ(font.GetFontName(), QByteArray(c.name)) << c.face;
    }
}

TEST(TvdxPDFFont, NamesFromTheFontFile)
{
    // A face the file holds keeps its name; a face that maps to another
    // family is named by the family actually embedded.
    TvdxPDFFont real(pdfTestFont("Liberation Sans", kBold));
    real.SoftRemapString("a", false, false);
    ASSERT_NE(real.ttf(), nullptr);
    EXPECT_TRUE(real.ttf()->SubstitutionName.isEmpty());
    EXPECT_EQ(real.GetFontName(), "Liberation#20Sans,Bold");

    TvdxPDFFont mapped(pdfTestFont("Arial", kBold));
    mapped.SoftRemapString("a", false, false);
    ASSERT_NE(mapped.ttf(), nullptr);
    EXPECT_EQ(mapped.ttf()->SubstitutionName, "Arial Bold - Liberation Sans Bold");
    EXPECT_EQ(mapped.GetFontName(), "Liberation#20Sans,Bold");

    // An unknown face falls back to the first font of the file it maps to.
    TvdxPDFFont unknown(pdfTestFont("No Such Face 123"));
    unknown.SoftRemapString("a", false, false);
    ASSERT_NE(unknown.ttf(), nullptr);
    EXPECT_TRUE(unknown.ttf()->SubstitutionName.startsWith("No Such Face 123 - ")) << unknown.ttf()->SubstitutionName.toStdString();
    EXPECT_EQ(unknown.GetFontName(), "DejaVu#20Sans");

    // A non-ASCII face: the PostScript name of the font.
    TvdxPDFFont cyrillic(pdfTestFont(QString::fromUtf8("\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82")));
    EXPECT_EQ(cyrillic.GetFontName(), QByteArray());
    cyrillic.SoftRemapString("a", false, false);
    EXPECT_EQ(cyrillic.GetFontName(), "DejaVu#20Sans"); // substituted: the family
}

TEST(TrueTypeCollection, WantedNames)
{
    const QString gothic = QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
    EXPECT_EQ(TrueTypeCollection::WantedFontName(gothic, true, false), "MS Gothic");
    EXPECT_EQ(TrueTypeCollection::WantedFontName("Tahoma Bold", true, true), "Tahoma Negreta");
    EXPECT_EQ(TrueTypeCollection::WantedFontName("Arial", true, true), "Arial Bold Italic");
    EXPECT_EQ(TrueTypeCollection::WantedFontName("Arial", false, true), "Arial Italic");
}

// ---- Shaping -------------------------------------------------------------------------------

TEST(TvdxExportFont, SpacesAndWidths)
{
    TvdxPDFFont font(pdfTestFont("Liberation Sans"));
    const TRemapedString rs = font.SoftRemapString("a b", false, false);
    ASSERT_EQ(rs.Data.size(), 3);
    EXPECT_EQ(rs.Data[1], 3); // the space
    EXPECT_EQ(rs.SpacesCount, 1);
    EXPECT_EQ(rs.IsSpace, QList<bool>({false, true, false}));
    EXPECT_FALSE(rs.IsHasLigatures);
    // Liberation Sans: a 1139, space 569 of 2048 units.
    EXPECT_EQ(rs.CharWidth, QList<int>({556, 278, 556}));
    EXPECT_EQ(rs.Width, 556 + 278 + 556);
    EXPECT_EQ(font.UsedAlphabetUnicode, QList<quint16>({'a', ' ', 'b'}));
    EXPECT_EQ(font.Widths, QList<qint32>({556, 278, 556}));
    EXPECT_TRUE(font.SoftRemapString("", false, false).Data.isEmpty());
}

TEST(TvdxExportFont, LigatureIsOneGlyph)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    const TRemapedString rs = font.SoftRemapString("fi", false, false);
    ASSERT_EQ(rs.Data.size(), 1);
    EXPECT_TRUE(rs.IsHasLigatures);
    // A merged glyph stands for the characters it was made of.
    ASSERT_EQ(font.UsedAlphabetUnicode.size(), 1);
    EXPECT_EQ(font.UsedAlphabetUnicode[0], 'f');
    EXPECT_EQ(font.UsedAlphabetText.value(0), QStringLiteral("fi"));
    // In a string with a ligature the other glyphs keep their characters.
    font.SoftRemapString("off", false, false);
    EXPECT_EQ(font.UsedAlphabetUnicode.value(1), 'o');
}

TEST(TvdxExportFont, CombiningMarkJoinsItsBase)
{
    // x with acute has no precomposed glyph. Noto Sans's acute stands on
    // the x where the pen leaves it: base and mark stay apart.
    TvdxPDFFont font(pdfTestFont("Noto Sans"));
    const TRemapedString rs = font.SoftRemapString(QStringLiteral("x\u0301x"), false, false);
    ASSERT_EQ(rs.Data.size(), 3);
    EXPECT_EQ(rs.CharWidth[1], -1);
    EXPECT_GT(rs.CharWidth[0], 0);
    EXPECT_EQ(rs.Width, rs.CharWidth[0] + rs.CharWidth[2]);
    EXPECT_EQ(font.UsedAlphabetUnicode[1], 0x0301);

    // DejaVu Sans's positioning moves its acute off the pen: the x and the
    // acute are drawn as one glyph of their own, with the x's advance,
    // standing for both characters.
    TvdxPDFFont moved(pdfTestFont("DejaVu Sans"));
    const TRemapedString m = moved.SoftRemapString(QStringLiteral("x\u0301x"), false, false);
    ASSERT_EQ(m.Data.size(), 2);
    EXPECT_EQ(m.CharWidth[0], m.CharWidth[1]);
    EXPECT_EQ(m.Width, m.CharWidth[0] + m.CharWidth[1]);
    EXPECT_EQ(moved.UsedAlphabetText.value(0), QStringLiteral("x\u0301"));
    EXPECT_EQ(moved.UsedAlphabetUnicode.value(1), 'x');

    // e with acute is composed into the font's own glyph, which stands for
    // the characters it was drawn for: e and the acute, as the text has them.
    TvdxPDFFont composed(pdfTestFont("DejaVu Sans"));
    const TRemapedString e = composed.SoftRemapString(QStringLiteral("Cafe\u0301"), false, false);
    EXPECT_EQ(e.Data.size(), 4);
    EXPECT_EQ(composed.UsedAlphabetUnicode, QList<quint16>({'C', 'a', 'f', 'e'}));
    EXPECT_EQ(composed.UsedAlphabetText.value(3), QStringLiteral("e\u0301"));
    // The same glyph drawn for the precomposed letter reads as that letter:
    // a code of its own.
    const TRemapedString precomposed = composed.SoftRemapString(QStringLiteral("\u00E9"), false, false);
    ASSERT_EQ(precomposed.Data.size(), 1);
    EXPECT_NE(precomposed.Data[0], e.Data[3]);
    EXPECT_EQ(composed.UsedAlphabet.value(4), composed.UsedAlphabet.value(3));
    EXPECT_EQ(composed.UsedAlphabetUnicode.value(4), 0x00E9);
}

TEST(TvdxExportFont, RightToLeftWordIsInDisplayOrder)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD"); // shalom
    const TRemapedString rs = font.SoftRemapString(hebrew, true, false);
    ASSERT_EQ(rs.Data.size(), 4);
    // Leftmost glyph first: the last letter; its Unicode is the mirrored character.
    EXPECT_EQ(font.UsedAlphabetUnicode, QList<quint16>({0x05DD, 0x05D5, 0x05DC, 0x05E9}));
    // CharWidth runs in reverse glyph order.
    QList<int> advances;
    for (quint16 g : rs.Data)
        advances.append(font.Widths[font.UsedAlphabet.indexOf(g)]);
    EXPECT_EQ(rs.CharWidth, QList<int>(advances.rbegin(), advances.rend()));
}

TEST(TvdxExportFont, ArabicTakesItsJoinedForms)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    const QString word = QStringLiteral("\u0643\u062A\u0628");
    const TRemapedString rs = font.SoftRemapString(word, true, false);
    ASSERT_EQ(rs.Data.size(), 3);
    const QList<quint32> isolated = QRawFont::fromFont(QFont("DejaVu Sans")).glyphIndexesForString(word);
    // Leftmost is the final beh, rightmost the initial kaf: not the isolated glyphs.
    EXPECT_NE(rs.Data[0], isolated[2]);
    EXPECT_NE(rs.Data[2], isolated[0]);
    EXPECT_EQ(font.UsedAlphabetUnicode, QList<quint16>({0x0628, 0x062A, 0x0643}));
}

TEST(TvdxExportFont, IndexStringsAreNotShaped)
{
    TvdxPDFFont font(pdfTestFont("Liberation Sans"));
    const QString glyphs = QString(QChar(68)) + QChar(3) + QChar(68); // "a", space, "a"
    const TRemapedString rs = font.SoftRemapString(glyphs, false, true);
    EXPECT_EQ(rs.Data, QList<quint16>({68, 3, 68}));
    EXPECT_EQ(rs.CharWidth, QList<int>({556, 278, 556}));
}

TEST(TvdxExportFont, SameCharacterWidthKeepsTheFirstWidth)
{
    TvdxPDFFont font(pdfTestFont("Liberation Sans"));
    font.SetSameCharacterWidth(true);
    const TRemapedString rs = font.SoftRemapString("aa", false, false);
    EXPECT_EQ(rs.CharWidth, QList<int>({556, 556}));
    font.Widths[0] = 500; // as if the first use had measured 500
    const TRemapedString again = font.SoftRemapString("a", false, false);
    EXPECT_EQ(again.CharWidth, QList<int>({500}));
    EXPECT_EQ(again.Width, 500);
}

TEST(TvdxExportFont, ForceAnsiKeepsTheLowByte)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    font.SetForceAnsi(true);
    font.SoftRemapString(QStringLiteral("\u0411"), false, false);
    EXPECT_EQ(font.UsedAlphabetUnicode, QList<quint16>({0x11}));
}

TEST(TvdxExportFont, FontFilesThatCannotBeReadGiveClearErrors)
{
    TempDir dir;
    const QString missing = dir.file("missing.ttf");
    FileFont absent(pdfTestFont("Liberation Sans"), missing);
    try {
        absent.SoftRemapString("a", false, false);
        FAIL() << "no error";
    } catch (const EPDFExportError &e) {
        EXPECT_TRUE(e.message().startsWith("Cannot read the font file \"" + missing + "\" of the font \"Liberation Sans\""))
            << e.message().toStdString();
    }
    const QString empty = dir.file("empty.ttf");
    ASSERT_TRUE(writeFile(empty, QByteArray()));
    FileFont nothing(pdfTestFont("Liberation Sans"), empty);
    EXPECT_THROW(nothing.SoftRemapString("a", false, false), EPDFExportError);

    const QString junk = dir.file("junk.ttf");
    ASSERT_TRUE(writeFile(junk, QByteArray("this is no font at all")));
    FileFont garbage(pdfTestFont("Liberation Sans"), junk);
    try {
        garbage.SoftRemapString("a", false, false);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "TrueType font format error");
    }

    // Another font's file: its glyph indices would not fit the shaped text.
    FileFont other(pdfTestFont("Liberation Sans"), ttftest::installedFontFile("DejaVu Sans"));
    EXPECT_THROW(other.SoftRemapString("a", false, false), EPDFExportError);

    // Letters Qt would draw from another face are shaped in the face's
    // file: a file that shapes nothing fails, naming the text and the font.
    if (MapFontFamily(QStringLiteral("Noto Sans Tamil Supplement")) == QStringLiteral("Noto Sans Tamil Supplement")) {
        FileFont unshaped(pdfTestFont("Noto Sans Tamil Supplement"), junk);
        const QString text = QString::fromUcs4(U"\U00011FC0\U00011FC1");
        try {
            unshaped.SoftRemapString(text, false, false);
            FAIL() << "no error";
        } catch (const EPDFTextGlyphError &e) {
            EXPECT_TRUE(e.message().startsWith("The text \"" + text + "\" cannot be written in the font \"Noto Sans "
                                                                      "Tamil Supplement\""))
                << e.message().toStdString();
        }
    }
}

// A face whose file is a Type 1 font with no OpenType twin cannot be
// embedded: the fallback face is, for the same characters, and a warning
// names the face and its file.
TEST(TvdxExportFont, TypeOneFileWithoutTwinIsEmbeddedThroughTheFallbackFace)
{
    const QString pfb = QStringLiteral("/usr/share/fonts/X11/Type1/NimbusSansNarrow-Regular.pfb");
    if (!QFileInfo::exists(pfb))
        GTEST_SKIP() << "no Type 1 fonts installed";
    FileFont font(pdfTestFont("Nimbus Sans Narrow"), pfb);
    const TRemapedString rs = font.SoftRemapString(QStringLiteral("Narrow 12"), false, false);
    EXPECT_EQ(rs.Data.size(), 9);
    EXPECT_FALSE(rs.Data.contains(quint16(0)));
    font.LoadFontData();
    ASSERT_NE(font.ttf(), nullptr);
    EXPECT_EQ(font.FontFilePath(), FontFilePath(QStringLiteral("DejaVu Sans"), 400, false));
    EXPECT_TRUE(font.EmbeddingWarning().contains(QLatin1String("\"Nimbus Sans Narrow\"")))
        << font.EmbeddingWarning().toStdString();
    EXPECT_TRUE(font.EmbeddingWarning().contains(pfb)) << font.EmbeddingWarning().toStdString();
    // The face's own file, where it has tables, says nothing.
    FileFont own(pdfTestFont("Nimbus Sans Narrow"), FontFilePath(QStringLiteral("Nimbus Sans Narrow"), 400, false));
    own.SoftRemapString(QStringLiteral("Narrow 12"), false, false);
    EXPECT_TRUE(own.EmbeddingWarning().isEmpty());
    EXPECT_TRUE(own.IsCFF());
}

// A font file is read once while its size and time stay: later exports (a
// font of each) take the bytes kept, a changed file is read again, and a
// subset built for one export leaves the kept bytes as the file has them.
TEST(TvdxExportFont, FontFileIsReadAgainOnlyWhenItChanges)
{
    TempDir dir;
    const QString file = dir.file("kept.ttf");
    QFile source(ttftest::installedFontFile("Liberation Sans"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(writeFile(file, original));
    const auto setTime = [&file](const QDateTime &t) {
        QFile f(file);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(t, QFileDevice::FileModificationTime);
    };
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-3600);
    ASSERT_TRUE(setTime(time));

    FileFont first(pdfTestFont("Liberation Sans"), file);
    first.SoftRemapString("Kept bytes", false, false);
    ASSERT_TRUE(first.ttf() != nullptr);
    first.PackTTFFont();
    EXPECT_LT(first.FontDataSize, original.size()); // a subset

    // Same size and time, other bytes: not read again.
    QByteArray junk(original.size(), 'x');
    ASSERT_TRUE(writeFile(file, junk));
    ASSERT_TRUE(setTime(time));
    FileFont second(pdfTestFont("Liberation Sans"), file);
    EXPECT_NO_THROW(second.SoftRemapString("Kept bytes", false, false));
    EXPECT_EQ(second.FontData, original);
    second.PackTTFFont();
    EXPECT_EQ(second.FontData.left(second.FontDataSize), first.FontData.left(first.FontDataSize));

    // A new time: the junk is read and refused.
    ASSERT_TRUE(setTime(time.addSecs(60)));
    FileFont third(pdfTestFont("Liberation Sans"), file);
    EXPECT_THROW(third.SoftRemapString("Kept bytes", false, false), Exception);
}

// ---- Font list and objects -------------------------------------------------------------------

TEST(TPDFGLobalFonts, KeysFontsByNameAndUnsimulatedStyle)
{
    TPDFObjectsHelper poh;
    TPDFGLobalFonts fonts;
    TReferenceArray page;
    poh.FPageFonts = &page;
    const int a = GetObjFontNumber(poh, fonts, pdfTestFont("Tahoma", kItalic));
    const int b = GetObjFontNumber(poh, fonts, pdfTestFont("Tahoma"));
    const int c = GetObjFontNumber(poh, fonts, pdfTestFont("Tahoma", kBold));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0); // simulated italic: the same font object
    EXPECT_EQ(c, 1);
    EXPECT_EQ(fonts.Get(1)->Name, "/F1");
    EXPECT_EQ(page.Count(), 2);
    EXPECT_EQ(fonts.IndexByReference(fonts.Get(1)->Reference), 1);
    EXPECT_EQ(fonts.IndexByReference(999), -1);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    OutPageFonts(out, &page, fonts);
    EXPECT_EQ(out.data(), "/Font << /F0 " + ObjRef(fonts.Get(0)->Reference) + " /F1 " + ObjRef(fonts.Get(1)->Reference)
                              + " >>\r\n");
    TReferenceArray none;
    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    OutPageFonts(empty, &none, fonts);
    EXPECT_TRUE(empty.data().isEmpty());
}

TEST(TvdxPDFFont, MetricsAndAdjustments)
{
    TvdxPDFFont font(pdfTestFont("Liberation Sans"));
    font.LoadOutlineTextMetrics();
    ASSERT_TRUE(font.TextMetric);
    // Liberation Sans: winAscent 1854, winDescent 434, typo 1491 / -431 of 2048.
    EXPECT_EQ(font.TextMetric->tmAscent, 905);
    EXPECT_EQ(font.TextMetric->tmDescent, 212);
    EXPECT_EQ(font.TextMetric->tmInternalLeading, 117);
    EXPECT_EQ(font.TextMetric->otmAscent, 728);
    EXPECT_EQ(font.TextMetric->otmDescent, -210);
    EXPECT_EQ(font.TextMetric->tmWeight, 400);
    EXPECT_NEAR(font.FontHeightToPointSizeFactor(), 1000.0 / 1117, 1e-9);

    TvdxPDFFont italic(pdfTestFont("Liberation Serif", kItalic));
    italic.LoadOutlineTextMetrics();
    ASSERT_TRUE(italic.TextMetric);
    EXPECT_LT(italic.TextMetric->otmItalicAngle, -100); // tenths of a degree

    TRemapedString rs;
    rs.Width = 2000;
    rs.SpacesCount = 2;
    EXPECT_DOUBLE_EQ(font.SpaceAdjustment(rs, 18, 10), (2000 - 1800) / 2.0);
    EXPECT_DOUBLE_EQ(font.SpaceAdjustment(rs, 18, 0), 1000);

    TvdxPDFFont form(pdfTestFont("Arial"));
    auto redFont = newFont("Arial", {}, 10);
    TvdFont &red = *redFont;
    red.SetColor(clNone);
    form.Update(font, red);
    EXPECT_EQ(form.FontName(), font.Name);
    EXPECT_DOUBLE_EQ(form.Size(), 10.0);
    EXPECT_EQ(form.Color(), 0);
}

namespace {

struct TextLine {
    std::shared_ptr<TvdFont> font;
    QString text;
    bool rtl;
};

// A one-page PDF built from the shared object primitives; each line shows
// its text in its font.
QByteArray writeTextPdf(const std::vector<TextLine> &lines, bool embedded, bool compressed)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TPDFObjectsHelper poh;
    poh.Clear();
    poh.FpdfStream = &out;
    poh.FEmbedded = embedded;
    TPDFGLobalFonts fonts;
    TReferenceArray pageFonts;
    poh.FPageFonts = &pageFonts;

    WriteLine(out, "%PDF-1.7");
    const int32_t treeNo = poh.UpdateXRef();
    auto content = std::make_unique<QBuffer>();
    content->open(QIODevice::ReadWrite);
    double y = 800;
    for (const TextLine &l : lines) {
        const int index = GetObjFontNumber(poh, fonts, *l.font);
        TvdxPDFFont *f = fonts.Get(index);
        const TRemapedString rs = f->SoftRemapString(l.text, l.rtl, false);
        WriteLine(*content, "BT " + f->Name + " 12 Tf 40 " + QByteArray::number(y) + " Td <" + GlyphsToHex(rs.Data)
                                + "> Tj ET");
        y -= 30;
    }
    const int32_t contentNo = poh.UpdateXRef();
    WriteLine(out, ObjHeader(contentNo));
    content->seek(0);
    WriteStream(out, std::move(content), false, true, true, nullptr, compressed, contentNo);
    const int32_t pageNo = poh.UpdateXRef();
    WriteLine(out, ObjHeader(pageNo));
    WriteLine(out, "<< /Type /Page /MediaBox [0 0 595 842] /Parent " + ObjRef(treeNo));
    WriteRaw(out, "/Resources << ");
    OutPageFonts(out, &pageFonts, fonts);
    WriteLine(out, ">> /Contents " + ObjRef(contentNo) + " >>");
    WriteLine(out, "endobj");
    for (int i = 0; i < fonts.Count(); ++i)
        WriteFontObjects(poh, *fonts.Get(i), compressed);
    poh.CRS().SetOffset(treeNo, int32_t(out.pos()));
    WriteLine(out, ObjHeader(treeNo));
    WriteLine(out, "<< /Type /Pages /Kids [" + ObjRef(pageNo) + "] /Count 1 >>");
    WriteLine(out, "endobj");
    const int32_t catalogNo = poh.UpdateXRef();
    WriteLine(out, ObjHeader(catalogNo));
    WriteLine(out, "<< /Type /Catalog /Pages " + ObjRef(treeNo) + " >>");
    WriteLine(out, "endobj");
    const qint64 xref = out.pos();
    poh.CRS().PrepareToOut();
    poh.CRS().WriteTo(out);
    WriteLine(out, "trailer");
    WriteLine(out, "<< /Size " + QByteArray::number(poh.CRS().NextId()) + " /Root " + ObjRef(catalogNo) + " >>");
    WriteLine(out, "startxref");
    WriteLine(out, QByteArray::number(xref));
    WriteLine(out, "%%EOF");
    return out.data();
}

std::vector<TextLine> sampleLines()
{
    return {
        {newFont("Liberation Sans"), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F""e aus K\xC3\xB6ln"), false},
        {newFont("Liberation Serif", kBold), "Bold serif", false},
        {newFont("DejaVu Sans"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), true},
        {newFont("DejaVu Sans"), QStringLiteral("Cafe\u0301"), false},
        {newFont("DejaVu Sans"), QStringLiteral("\u0643\u062A\u0628"), true}, // kataba, joined forms
    };
}

class PdfFontOracle : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(PdfFontOracle, ToolsReadTheFonts)
{
    const bool compressed = GetParam();
    const QByteArray pdf = writeTextPdf(sampleLines(), true, compressed);
    TempDir dir;
    const QString file = dir.file("fonts.pdf");
    ASSERT_TRUE(writeFile(file, pdf));

    const ToolResult check = runTool("qpdf", {"--check", file});
    if (!check.ran)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_FALSE(check.output.contains("WARNING")) << check.output.toStdString();

    const ToolResult fonts = runTool("pdffonts", {file});
    if (!fonts.ran)
        GTEST_SKIP() << "pdffonts is not installed";
    ASSERT_EQ(fonts.exitCode, 0) << fonts.output.toStdString();
    // Embedded subsets with a ToUnicode map, named as subsets: six capitals
    // and "+" before the name.
    for (const char *name : {"Liberation Sans", "Liberation Serif,Bold", "DejaVu Sans"}) {
        const QRegularExpression row(
            QStringLiteral("\n[A-Z]{6}\\+%1\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes").arg(name));
        EXPECT_TRUE(fonts.output.contains(row)) << name << "\n" << fonts.output.toStdString();
    }

    const ToolResult text = runTool("pdftotext", {"-enc", "UTF-8", file, "-"});
    ASSERT_TRUE(text.ran);
    EXPECT_TRUE(text.output.contains(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F""e aus K\xC3\xB6ln"))) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains("Bold serif")) << text.output.toStdString();
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    EXPECT_TRUE(text.output.contains(hebrew)) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains(QStringLiteral("\u0643\u062A\u0628"))) << text.output.toStdString();
    EXPECT_TRUE(text.output.contains(QStringLiteral("Cafe\u0301")) || text.output.contains(QStringLiteral("Caf\u00E9")))
        << text.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Streams, PdfFontOracle, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Compressed" : "Plain"; });

TEST(PdfFontObjects, EmbeddedSubsetReadsInFontTools)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    const QByteArray pdf = writeTextPdf(sampleLines(), true, false);
    // The first FontFile2 stream of the plain file: Liberation Sans.
    const qsizetype ff = pdf.indexOf("/FontFile2 ");
    ASSERT_GT(ff, 0);
    const QByteArray ref = pdf.mid(ff + 11, pdf.indexOf(" 0 R", ff) - ff - 11);
    const qsizetype obj = pdf.indexOf("\r\n" + ref + " 0 obj\r\n");
    ASSERT_GT(obj, 0);
    const qsizetype len = pdf.indexOf("/Length ", obj) + 8;
    const int length = pdf.mid(len, pdf.indexOf(">>", len) - len).toInt();
    const qsizetype data = pdf.indexOf("stream\r\n", obj) + 8;
    TempDir dir;
    const QString ttf = dir.file("sub.ttf");
    ASSERT_TRUE(writeFile(ttf, pdf.mid(data, length)));

    const char *script = R"PY(
import sys, json
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
order = f.getGlyphOrder()
glyf = f['glyf']
names = ['a', 'G', 'odieresis', 'germandbls']
idx = {n: f.getGlyphID(n) for n in names}
outlines = {n: glyf[n].numberOfContours != 0 for n in names}
print(json.dumps({'glyphs': len(order), 'upem': f['head'].unitsPerEm, 'idx': idx, 'outlines': outlines,
                  'x_empty': glyf['x'].numberOfContours == 0 if 'x' in order else True}))
)PY";
    QString error;
    const QJsonObject r = ttftest::runFontTools(script, {ttf}, &error);
    ASSERT_FALSE(r.isEmpty()) << error.toStdString();
    EXPECT_EQ(r["upem"].toInt(), 2048);
    // Glyph indices are kept; used glyphs keep their outlines, others are dropped.
    const QJsonObject outlines = r["outlines"].toObject();
    for (const QString &n : {QStringLiteral("a"), QStringLiteral("G"), QStringLiteral("odieresis"),
                             QStringLiteral("germandbls")})
        EXPECT_TRUE(outlines[n].toBool()) << n.toStdString();
    EXPECT_TRUE(r["x_empty"].toBool());
}

TEST(PdfFontObjects, WithoutEmbeddingNoFontFile)
{
    std::vector<TextLine> lines{{newFont("Liberation Sans"), "ab ", false}};
    const QByteArray pdf = writeTextPdf(lines, false, false);
    EXPECT_FALSE(pdf.contains("/FontFile2"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Liberation#20Sans\r\n"));
    EXPECT_TRUE(pdf.contains("/CMapName /Liberation#20Sans def"));
    EXPECT_TRUE(pdf.contains("3 beginbfchar\r\n<0044> <0061>\r\n<0045> <0062>\r\n<0003> <0020>\r\nendbfchar"));
    EXPECT_TRUE(pdf.contains("/W [ 68 [556] 69 [556] 3 [278] \r\n]"));
    EXPECT_TRUE(pdf.contains("/Flags 32\r\n/FontBBox ["));
    EXPECT_TRUE(pdf.contains("/Subtype /Type0\r\n/BaseFont /Liberation#20Sans\r\n/Encoding /Identity-H"));
    EXPECT_TRUE(pdf.contains("/Ordering (UCS)\r\n/Ordering (Identity)"));
}

TEST(PdfFontObjects, MergedMarkHasWidthZeroAndBoldNameGoesIntoTheCMap)
{
    // Noto Sans's acute stands on the x where the pen leaves it.
    std::vector<TextLine> lines{{newFont("Liberation Sans", kBold), QStringLiteral("x"), false},
                                {newFont("Noto Sans"), QStringLiteral("x\u0301"), false}};
    const QByteArray pdf = writeTextPdf(lines, false, false);
    EXPECT_TRUE(pdf.contains("/CMapName /Liberation#20Sans+Bold def")) << pdf.toStdString();
    EXPECT_TRUE(QRegularExpression("/W \\[ \\d+ \\[\\d+\\] \\d+ \\[0\\] \\r\\n\\]").match(QString::fromLatin1(pdf)).hasMatch())
        << pdf.toStdString();
}

// The descriptor's numbers against fontTools' reading of the same files:
// /CapHeight from OS/2, /ItalicAngle in degrees from post, /StemV from the
// weight ((w / 65)^2 + 50: 88 for 400, 166 for 700).
TEST(PdfFontObjects, DescriptorNumbersFromTheFontFile)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    const struct {
        TvdFont::TFontStyles style;
        const char *stemV;
    } cases[] = {{{}, "88"}, {kBold, "166"}, {kItalic, "88"}};
    for (const auto &c : cases) {
        const bool bold = c.style.testFlag(TvdFont::fsBold), italic = c.style.testFlag(TvdFont::fsItalic);
        SCOPED_TRACE(std::string(bold ? "bold" : italic ? "italic" : "regular"));
        const QByteArray pdf = writeTextPdf({{newFont("Liberation Sans", c.style), "Hx", false}}, true, false);
        const qsizetype at = pdf.indexOf("/Type /FontDescriptor");
        ASSERT_GT(at, 0);
        const QByteArray descriptor = pdf.mid(at, pdf.indexOf(">>", at) - at);
        auto entry = [&](const QByteArray &key) {
            const qsizetype k = descriptor.indexOf("\r\n/" + key + ' ');
            return k < 0 ? QByteArray() : descriptor.mid(k + key.size() + 4, descriptor.indexOf('\r', k + 2) - k - key.size() - 4);
        };
        const QString file = FontFilePath(QStringLiteral("Liberation Sans"), bold ? 700 : 400, italic);
        QString error;
        const QJsonObject r = ttftest::runFontTools(R"PY(
import sys, json
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
print(json.dumps({'upem': f['head'].unitsPerEm, 'cap': f['OS/2'].sCapHeight, 'angle': f['post'].italicAngle}))
)PY",
                                                    {file}, &error);
        ASSERT_FALSE(r.isEmpty()) << error.toStdString();
        EXPECT_EQ(entry("StemV"), c.stemV);
        EXPECT_EQ(entry("CapHeight").toInt(), RoundInt(r["cap"].toInt() * 1000.0 / r["upem"].toInt()));
        EXPECT_DOUBLE_EQ(entry("ItalicAngle").toDouble(), r["angle"].toDouble());
        if (italic) {
            EXPECT_LT(entry("ItalicAngle").toDouble(), -5);
        }
    }
}

// ---- Shaping roads ---------------------------------------------------------------------------

namespace {

// Reaches both shaping roads of the export font.
class ShapingFont : public TvdxPDFFont {
public:
    using TvdxPDFFont::TvdxPDFFont;
    using TvdxExportFont::ShapePlain;
    using TvdxExportFont::ShapeWithLayout;
    using TvdxExportFont::IsPlainShapingText;
    using TvdxExportFont::PlainShapingFile;
    using TvdxExportFont::ShapedGlyph;
    using TvdxExportFont::ShapeWords;
    int FontFaceIndexOfFile() const { return Embedded().index; }
    bool ByTwin() const { return DrawnByTwin(); }
};

// Shapes Text both roads in Font and expects the same glyphs, advances and
// offsets.
void expectSameShaping(const ShapingFont &font, const char *face, const QString &text)
{
    ASSERT_TRUE(ShapingFont::IsPlainShapingText(text)) << text.toStdString();
    const auto direct = font.ShapePlain(text);
    const auto layout = font.ShapeWithLayout(text, false);
    ASSERT_EQ(direct.size(), layout.size()) << face << ": " << text.toStdString();
    for (qsizetype i = 0; i < direct.size(); ++i) {
        EXPECT_EQ(direct[i].glyph, layout[i].glyph) << face << ": " << text.toStdString() << " " << i;
        EXPECT_EQ(direct[i].advance, layout[i].advance) << face << ": " << text.toStdString() << " " << i;
        EXPECT_EQ(direct[i].offset, layout[i].offset) << face << ": " << text.toStdString() << " " << i;
        EXPECT_EQ(direct[i].diacritic, layout[i].diacritic);
    }
}

} // namespace

TEST(TvdxExportFont, PlainTextShapesInTheFileAsThroughALayout)
{
    // The direct road must give what the text layout gives, glyph for glyph:
    // ligatures, digits, punctuation, Latin-1 and extended Latin.
    const QStringList texts = {
        QStringLiteral("Vendari fi ligature"), QStringLiteral("office affluent ffi ffl"),
        QStringLiteral("Invoice 2026-04-01: 1,234.50 \u20AC"), QStringLiteral("Gr\u00FC\u00DFe aus K\u00F6ln"),
        QStringLiteral("\u0141\u00F3d\u017A \u0161\u010D\u0159\u017E\u00FD\u00E1\u00ED\u00E9"),
        QStringLiteral("\u201CQuoted\u201D \u2013 dash \u2026 \u2122"), QStringLiteral("   "), QStringLiteral("0123456789"),
        QStringLiteral("AVATAR WAVE Ty."),
    };
    // TrueType faces, faces Qt draws from a Type 1 twin (shaped in the
    // OpenType file embedded instead), CFF outlines and CJK collections.
    for (const char *face : {"Arial", "Times New Roman", "Courier New", "DejaVu Sans", "Arial Black", "Nimbus Sans",
                             "Nimbus Sans Narrow", "URW Bookman", "C059", "Noto Sans CJK JP"}) {
        for (const auto style : {TvdFont::TFontStyles(), kBold, kItalic}) {
            ShapingFont font(pdfTestFont(face, style));
            EXPECT_FALSE(font.PlainShapingFile().isEmpty()) << face;
            for (const QString &text : texts)
                expectSameShaping(font, face, text);
        }
    }
    // Text of one script other than Latin, in faces that have it.
    const struct {
        const char *face;
        QString text;
    } scripts[] = {
        {"DejaVu Sans", QStringLiteral(u"Ελληνικά κείμενα 2026")},
        {"DejaVu Sans", QStringLiteral(u"Съешь же ещё этих булок")},
        {"Nimbus Sans", QStringLiteral(u"Привет, мир!")},
        {"Noto Sans CJK JP", QStringLiteral(u"請求書 第123号 東京都品川区「テスト」")},
        {"Noto Sans CJK JP", QStringLiteral(u"한국어 텍스트")},
        {"Noto Serif CJK SC", QStringLiteral(u"中文文本，北京。")},
    };
    for (const auto &c : scripts) {
        ShapingFont font(pdfTestFont(c.face));
        EXPECT_FALSE(font.PlainShapingFile().isEmpty()) << c.face;
        expectSameShaping(font, c.face, c.text);
    }
    // What the direct road does not take: marks, bidi, controls, soft
    // hyphens, scripts mixed (a layout shapes each by itself).
    for (const QString &text : {QStringLiteral("e\u0301"), QStringLiteral("a\u05D0"), QStringLiteral("a\tb"),
                                QStringLiteral("soft\u00ADhyphen"), QStringLiteral("zw\u200Dj"),
                                QStringLiteral(u"Tokyo 東京"), QStringLiteral(u"Αθήνα Athens"),
                                QStringLiteral(u"か\u3099")})
        EXPECT_FALSE(ShapingFont::IsPlainShapingText(text)) << text.toStdString();
}

TEST(TvdxExportFont, RowsShapedWordByWordGiveTheWholeRunsGlyphs)
{
    // Words met before come from the face's store: each row must still get
    // the glyphs and clusters of the row shaped as one run, wherever in the
    // row (and in however many rows) its words stood before.
    const QStringList rows = {
        QStringLiteral(u"Invoice 1204 \u2014 M\u00FCller & S\u00F6hne GmbH, Stra\u00DFe 17: 3,04 \u20AC"),
        QStringLiteral(u"Stra\u00DFe 17: Invoice  1204,  office fi"),
        QStringLiteral(u" leading and trailing "),
        QStringLiteral(u"AVATAR WAVE Ty. 1204 office"),
        QStringLiteral(u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440 1204"),
        QStringLiteral(u"\u8ACB\u6C42\u66F8 \u7B2C1204\u53F7 \u6771\u4EAC\u90FD 1204\u5186"),
    };
    for (const char *face : {"DejaVu Sans", "Nimbus Sans", "Nimbus Sans Narrow", "C059", "Noto Sans CJK JP"}) {
        ShapingFont font(pdfTestFont(face));
        ShapingFaces faces;
        const QString file = font.PlainShapingFile();
        ASSERT_FALSE(file.isEmpty()) << face;
        int wordUpem = 0;
        if (QByteArray(face) != "Noto Sans CJK JP")
            EXPECT_FALSE(font.ShapeWords(rows[0], wordUpem).isEmpty()) << face << ": not shaped word by word";
        for (int pass = 0; pass < 2; ++pass)
            for (const QString &row : rows) {
                const auto shaped = font.ShapePlain(row);
                int upem = 0;
                const QList<FontRunGlyph> whole = ShapeFontFileRun(faces, file, row, 0, int(row.size()), false, &upem,
                                                                   font.FontFaceIndexOfFile(), font.ByTwin());
                ASSERT_EQ(shaped.size(), whole.size()) << face << ": " << row.toStdString();
                for (qsizetype i = 0; i < whole.size(); ++i) {
                    EXPECT_EQ(shaped[i].glyph, whole[i].glyph) << face << ": " << row.toStdString() << " " << i;
                    EXPECT_EQ(shaped[i].cluster, whole[i].cluster) << face << ": " << row.toStdString() << " " << i;
                }
                // Placed as the whole run places them.
                double x = 0;
                for (qsizetype i = 0; i < whole.size(); ++i) {
                    EXPECT_NEAR(shaped[i].x, (x + whole[i].xOffset) * 1000.0 / upem, 1e-3) << face << " " << i;
                    x += whole[i].xAdvance;
                }
            }
    }
}

TEST(TvdxExportFont, ShapingIsKeptPerString)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    const TRemapedString first = font.SoftRemapString(QStringLiteral("office \u05E9\u05DC\u05D5\u05DD"), false, false);
    const TRemapedString again = font.SoftRemapString(QStringLiteral("office \u05E9\u05DC\u05D5\u05DD"), false, false);
    EXPECT_EQ(first.Data, again.Data);
    EXPECT_EQ(first.CharWidth, again.CharWidth);
    EXPECT_EQ(first.Width, again.Width);
    // The same text read right to left is another shaping.
    const TRemapedString rtl = font.SoftRemapString(QStringLiteral("office \u05E9\u05DC\u05D5\u05DD"), true, false);
    EXPECT_NE(rtl.Data, first.Data);
}

TEST(TvdxExportFont, LigaturelessFaceKeepsOneGlyphPerCharacter)
{
    // "Calibri" maps to a face with an fi ligature; it is written character
    // by character, each at its isolated width.
    TvdxPDFFont font(pdfTestFont("Calibri"));
    const TRemapedString fi = font.SoftRemapString(QStringLiteral("fi"), false, false);
    ASSERT_EQ(fi.Data.size(), 2);
    EXPECT_FALSE(fi.IsHasLigatures);
    const TRemapedString f = font.SoftRemapString(QStringLiteral("f"), false, false);
    const TRemapedString i = font.SoftRemapString(QStringLiteral("i"), false, false);
    EXPECT_EQ(fi.Width, f.Width + i.Width);
    EXPECT_EQ(fi.Data, QList<quint16>({f.Data.value(0), i.Data.value(0)}));
}

TEST(TvdxExportFont, ArabicWordReversesCharWidth)
{
    TvdxPDFFont font(pdfTestFont("DejaVu Sans"));
    const QString word = QStringLiteral("\u0633\u0644\u0627\u0645"); // salam: seen, lam-alef, meem
    const TRemapedString rs = font.SoftRemapString(word, true, false);
    ASSERT_FALSE(rs.Data.isEmpty());
    QList<int> advances;
    for (quint16 code : rs.Data)
        advances.append(font.Widths[font.UsedCodes.indexOf(code)]);
    EXPECT_EQ(rs.CharWidth, QList<int>(advances.rbegin(), advances.rend()));
    // The lam-alef is one glyph reading as the lam, and a blank glyph drawn
    // after it (left of it) carries the alef: every code reads as one
    // letter, so readers that take the codes in the order drawn and readers
    // that turn the line back both read the word.
    ASSERT_EQ(rs.Data.size(), 4);
    QString read;
    for (const int i : rs.Emit) {
        const int entry = int(font.UsedCodes.indexOf(rs.Data[i]));
        read += QChar(font.UsedAlphabetUnicode[entry]);
        EXPECT_FALSE(font.UsedAlphabetText.contains(entry)) << "one letter per code";
    }
    EXPECT_EQ(read, word);
    // Drawn in reading order, right to left: each code's place is left of
    // the one read before it.
    ASSERT_EQ(rs.Position.size(), rs.Data.size());
    for (qsizetype k = 1; k < rs.Emit.size(); ++k)
        EXPECT_LT(rs.Position[rs.Emit[k]], rs.Position[rs.Emit[k - 1]]) << k;
}

TEST(TvdxExportFont, NoGlyphIsDroppedWhereOneCharacterMakesMany)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    // A face whose "a" becomes four glyphs: "aa" gives eight, more than three
    // per character.
    TempDir dir;
    const QString path = dir.file("quad.ttf");
    QString error;
    ttftest::runFontTools(QStringLiteral(R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
names = ['.notdef', 'space', 'a', 'b', 'c', 'd']
def box():
    p = TTGlyphPen(None)
    p.moveTo((50, 0)); p.lineTo((50, 500)); p.lineTo((450, 500)); p.lineTo((450, 0)); p.closePath()
    return p.glyph()
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({32: 'space', 97: 'a', 98: 'b', 99: 'c', 100: 'd'})
fb.setupGlyf({n: (TTGlyphPen(None).glyph() if n == 'space' else box()) for n in names})
fb.setupHorizontalMetrics({n: (500, 50) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Quad Split Test', 'styleName': 'Regular'})
fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
fb.setupPost()
addOpenTypeFeaturesFromString(fb.font, 'feature liga { sub a by b c d b; } liga;')
fb.save(sys.argv[1])
print('{}')
)PY"),
                          {path}, &error);
    ASSERT_TRUE(QFile::exists(path)) << error.toStdString();
    ASSERT_GE(QFontDatabase::addApplicationFont(path), 0);
    FileFont font(pdfTestFont("Quad Split Test"), path);
    const TRemapedString rs = font.SoftRemapString(QStringLiteral("aa"), false, false);
    EXPECT_TRUE(rs.IsHasLigatures);
    // Each "a" is drawn as one glyph of the subset's own that holds its four
    // glyphs side by side, so that it reads back as one "a".
    EXPECT_EQ(rs.Data.size(), 2);
    EXPECT_EQ(rs.CharWidth, QList<int>({2000, 2000}));
    ASSERT_EQ(font.SyntheticGlyphs.size(), 1);
    const TvdxExportFont::SyntheticGlyph &made = font.SyntheticGlyphs[0];
    EXPECT_EQ(made.components, QList<quint16>({3, 4, 5, 3}));
    EXPECT_EQ(made.offsets, QList<QPoint>({QPoint(0, 0), QPoint(500, 0), QPoint(1000, 0), QPoint(1500, 0)}));
    EXPECT_EQ(rs.Data[0], rs.Data[1]);
    EXPECT_EQ(font.UsedAlphabetUnicode.value(font.UsedCodes.indexOf(rs.Data[0])), 'a');
}

// A text layout may draw a run from another file of the face's names (here
// one added after the face was first used, numbering its glyphs otherwise):
// such a run's glyphs are not the face's, and the text is shaped in the
// face's own file instead.
TEST(TvdxExportFont, ARunFromAnotherFileOfTheFacesNamesIsNotTakenForTheFaces)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    TempDir dir;
    const QString own = dir.file("twin-own.ttf"), other = dir.file("twin-other.ttf");
    QString error;
    ttftest::runFontTools(QStringLiteral(R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
def box(x0, x1, top):
    p = TTGlyphPen(None)
    p.moveTo((x0, 0)); p.lineTo((x0, top)); p.lineTo((x1, top)); p.lineTo((x1, 0)); p.closePath()
    return p.glyph()
shapes = {'a': (50, 550, 500), 'alef': (50, 300, 700), 'bet': (300, 550, 700), 'x': (100, 200, 300)}
codes = {0x20: 'space', 0x61: 'a', 0x5D0: 'alef', 0x5D1: 'bet'}
def build(path, order):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({c: n for c, n in codes.items() if n in order})
    fb.setupGlyf({n: (box(*shapes[n]) if n in shapes else TTGlyphPen(None).glyph()) for n in order})
    fb.setupHorizontalMetrics({n: (600, 50) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Twin Names Test', 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(path)
build(sys.argv[1], ['.notdef', 'space', 'a', 'alef', 'bet'])
build(sys.argv[2], ['.notdef', 'space', 'x', 'a', 'bet', 'alef'])
print('{}')
)PY"),
                          {own, other}, &error);
    ASSERT_TRUE(QFile::exists(own) && QFile::exists(other)) << error.toStdString();
    ASSERT_GE(QFontDatabase::addApplicationFont(own), 0);
    FileFont font(pdfTestFont("Twin Names Test"), own);
    // The face as Qt has it now: the file given.
    EXPECT_EQ(font.SoftRemapString(QStringLiteral("a"), false, false).Data.size(), 1);
    ASSERT_GE(QFontDatabase::addApplicationFont(other), 0);
    const QString hebrew = QStringLiteral(u"\u05D0\u05D1");
    ASSERT_EQ(QRawFont::fromFont(MakeQFont(QStringLiteral("Twin Names Test"), 1000, 400, false)).glyphIndexesForString(hebrew),
              QList<quint32>({5, 4}))
        << "Qt draws the face from the other file now";
    const TRemapedString rs = font.SoftRemapString(hebrew, true, false);
    // The own file's bet and alef, right to left.
    QList<quint16> glyphs;
    for (const quint16 code : rs.Data)
        glyphs.append(font.UsedAlphabet.value(font.UsedCodes.indexOf(code)));
    EXPECT_EQ(glyphs, QList<quint16>({4, 3}));
}

#undef pdfTestFont

// The collection whose most typed characters a field of a CJK font keeps:
// the text's script decides first (Hangul, kana, Bopomofo), then the font
// (its language tag); a font of other scripts has none, whatever its text.
TEST(PdfFontObjects, TypingCollectionFollowsTheTextThenTheFont)
{
    const struct {
        const char *family;
        QString text;
        const char *ordering; // nullptr: the font's own glyphs
    } cases[] = {
        {"Noto Sans CJK JP", QStringLiteral(u"日本語"), "Japan1"},
        {"Noto Sans CJK SC", QStringLiteral(u"中文"), "GB1"},
        {"Noto Sans CJK TC", QStringLiteral(u"中文"), "CNS1"},
        {"Noto Sans CJK KR", QString(), "Korea1"},
        {"Noto Sans CJK JP", QStringLiteral(u"한국어"), "Korea1"},
        {"Noto Sans CJK SC", QStringLiteral(u"ひらがな"), "Japan1"},
        {"Noto Sans CJK JP", QStringLiteral(u"ㄅㄆ"), "CNS1"},
        {"DejaVu Sans", QStringLiteral(u"漢字"), nullptr},
        {"DejaVu Sans", QStringLiteral(u"Wąż"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.text.toStdString());
        const TvdxPDFFont font(*newFont(QString::fromLatin1(c.family)));
        const TPDFCJKCollection *collection = font.CJKCollection(c.text);
        if (!c.ordering) {
            EXPECT_EQ(collection, nullptr);
            continue;
        }
        ASSERT_NE(collection, nullptr);
        EXPECT_STREQ(collection->Ordering, c.ordering);
    }
}

// What a CJK field keeps for typing: the first level of the national
// standard of its collection, the standard's first and last ideograph or
// syllable of that level in it, and one of the second level not.
TEST(PdfFontObjects, CommonCjkLettersAreTheFirstLevelOfEachStandard)
{
    const struct {
        const char *ordering;
        QChar::Script script;
        int count; // of the first level
        QString first, last, beyond;
    } cases[] = {
        {"Japan1", QChar::Script_Han, 2965, QStringLiteral(u"亜"), QStringLiteral(u"腕"), QStringLiteral(u"鬱")},
        {"GB1", QChar::Script_Han, 3755, QStringLiteral(u"啊"), QStringLiteral(u"座"), QStringLiteral(u"亍")},
        {"Korea1", QChar::Script_Hangul, 2350, QStringLiteral(u"가"), QStringLiteral(u"힝"), QStringLiteral(u"똠")},
        {"CNS1", QChar::Script_Han, 5401, QStringLiteral(u"一"), QStringLiteral(u"籲"), QStringLiteral(u"乂")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ordering);
        const QString letters = CommonCJKLetters(c.ordering);
        int inScript = 0;
        for (const uint u : letters.toUcs4())
            inScript += QChar::script(u) == c.script && (c.script != QChar::Script_Hangul || (u >= 0xAC00 && u <= 0xD7A3));
        // The signs rows hold a few ideographs (numerals, radicals) too.
        EXPECT_GE(inScript, c.count);
        EXPECT_LE(inScript, c.count + 40);
        EXPECT_TRUE(letters.contains(c.first));
        EXPECT_TRUE(letters.contains(c.last));
        EXPECT_FALSE(letters.contains(c.beyond));
        EXPECT_TRUE(letters.contains(u'、')) << "the standard's signs";
    }
    EXPECT_TRUE(CommonCJKLetters("Identity").isEmpty());
    // Korean is written with Hanja too: all of the standard's.
    int hanja = 0;
    for (const uint u : CommonCJKLetters("Korea1").toUcs4())
        hanja += QChar::script(u) == QChar::Script_Han;
    EXPECT_GE(hanja, 4888);
    EXPECT_LE(hanja, 4888 + 40);
    for (const QChar c : QStringLiteral(u"東京漢字佳丁"))
        EXPECT_TRUE(CommonCJKLetters("Korea1").contains(c)) << QString(c).toStdString();
}

// ---- PostScript outlines ---------------------------------------------------------------------

namespace {

// pypdf and fontTools read each embedded CFF of a PDF: its kind, and for
// every code of the ToUnicode map that reads as one character the outline
// (bounds) and advance the CIDFont draws against those of that character's
// glyph in the installed font.
const char *const kCffOracle = R"PY(
import io, json, re, sys
from pypdf import PdfReader
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.pens.boundsPen import BoundsPen
sources = json.loads(sys.argv[2])
def outline(cs):
    pen = BoundsPen(None)
    cs.draw(pen)
    return [pen.bounds and [round(v, 3) for v in pen.bounds], cs.width]
out = {}
for page in PdfReader(sys.argv[1]).pages:
    for ref in page['/Resources']['/Font'].values():
        t0 = ref.get_object()
        base = str(t0['/BaseFont'])[1:]
        cid = t0['/DescendantFonts'][0].get_object()
        ff = cid['/FontDescriptor'].get_object().get('/FontFile3')
        r = {'subtype': str(cid['/Subtype']), 'file': ff is not None}
        out[base] = r
        if ff is None:
            continue
        ff = ff.get_object()
        r['filetype'] = str(ff['/Subtype'])
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(ff.get_data()), None)
        top = cff[cff.fontNames[0]]
        r['ros'] = [str(v) for v in top.ROS]
        glyphs = top.CharStrings
        for name in top.charset:
            outline(glyphs[name])
        path, index = sources[base.split('+', 1)[-1]]
        src = TTFont(path, fontNumber=index, lazy=True)
        theirs, cmap = src['CFF '].cff.topDictIndex[0].CharStrings, src.getBestCmap()
        tu = t0['/ToUnicode'].get_object().get_data().decode('latin-1')
        seen, checked, wrong = {}, 0, []
        for code, text in re.findall(r'<([0-9A-F]{4})> <([0-9A-F]+)>', tu):
            text = bytes.fromhex(text).decode('utf-16-be')
            if len(text) != 1 or ord(text) not in cmap:
                continue
            g = cmap[ord(text)]
            seen.setdefault(g, set()).add(text)
            checked += 1
            if outline(glyphs['cid%05d' % int(code, 16)]) != outline(theirs[g]):
                wrong.append(text)
        r['checked'] = checked
        r['wrong'] = wrong
        r['shared'] = sum(1 for t in seen.values() if len(t) > 1)
print(json.dumps(out))
)PY";

} // namespace

// Fonts with PostScript outlines, name-keyed (Nimbus Sans, Nimbus Roman) and
// CID-keyed (Noto Sans CJK), are embedded as CIDFonts of CFF outlines whose
// CIDs are the codes: fontTools reads every subset, each code draws the
// outline of its character's glyph in the installed font, and characters
// that share a glyph (a radical and its ideograph, two dashes) have codes of
// their own that draw the same outline.
TEST(PdfFontObjects, PostScriptOutlinesEmbedAsCidFontSubsets)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools is not installed";
    struct Face {
        const char *family;
        TvdFont::TFontStyles style;
        QString text;
        const char *name;
        int shared;
    };
    const Face faces[] = {
        {"Nimbus Sans", {}, QStringLiteral(u"Größe Ça 1990–2000 … €"), "Nimbus Sans", 0},
        {"Nimbus Roman", kBold, QStringLiteral(u"Bold serif Œuvre"), "Nimbus Roman,Bold", 0},
        {"Noto Sans CJK JP", {}, QStringLiteral(u"電話 ⽇本 03‒1234 ⋯ ‧ ➀ 日本語 1990–2000 … ・ ①"),
         "Noto Sans CJK JP", 5},
    };
    std::vector<TextLine> lines;
    QJsonObject sources;
    for (const Face &f : faces) {
        const QString family = QString::fromLatin1(f.family);
        const bool bold = f.style.testFlag(TvdFont::fsBold);
        const QString file = FontFilePath(family, bold ? 700 : 400, false);
        ASSERT_FALSE(FontFileTable(file, "CFF ", FontFileIndex(family, bold ? 700 : 400, false)).isEmpty())
            << f.family << " has no PostScript outlines: " << file.toStdString();
        lines.push_back({newFont(family, f.style), f.text, false});
        sources.insert(QString::fromLatin1(f.name), QJsonArray{file, FontFileIndex(family, bold ? 700 : 400, false)});
    }
    const QByteArray pdf = writeTextPdf(lines, true, false);
    TempDir dir;
    const QString file = dir.file("cff.pdf");
    ASSERT_TRUE(writeFile(file, pdf));
    QString error;
    const QJsonObject r = ttftest::runFontTools(
        kCffOracle, {file, QString::fromUtf8(QJsonDocument(sources).toJson(QJsonDocument::Compact))}, &error);
    ASSERT_FALSE(r.isEmpty()) << error.toStdString();
    ASSERT_EQ(r.size(), 3) << QJsonDocument(r).toJson().toStdString();
    for (const Face &f : faces) {
        SCOPED_TRACE(f.family);
        QJsonObject font;
        for (auto it = r.begin(); it != r.end(); ++it)
            if (it.key().endsWith(QLatin1Char('+') + QString::fromLatin1(f.name)))
                font = it.value().toObject();
        ASSERT_FALSE(font.isEmpty()) << QJsonDocument(r).toJson().toStdString();
        EXPECT_EQ(font["subtype"].toString(), QStringLiteral("/CIDFontType0"));
        EXPECT_EQ(font["filetype"].toString(), QStringLiteral("/CIDFontType0C"));
        EXPECT_EQ(font["ros"].toArray(), QJsonArray({"Adobe", "Identity", "0"}));
        EXPECT_EQ(font["checked"].toInt(), QSet<QChar>(f.text.begin(), f.text.end()).size());
        EXPECT_EQ(font["wrong"].toArray(), QJsonArray());
        EXPECT_EQ(font["shared"].toInt(), f.shared);
    }
}

// A CFF table the subsetter cannot read: the font goes in without its
// file, and the writer says why.
TEST(PdfFontObjects, PostScriptOutlinesThatCannotBeSubsetAreNamed)
{
    const QString installed = FontFilePath(QStringLiteral("Nimbus Sans"), 400, false);
    QFile source(installed);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << installed.toStdString();
    QByteArray bytes = source.readAll();
    // The CFF table's INDEXes made nonsense past its header.
    const qsizetype directory = 12;
    qsizetype cff = -1, length = 0;
    for (int i = 0; i < ((quint8(bytes[4]) << 8) | quint8(bytes[5])); ++i) {
        const qsizetype entry = directory + 16 * i;
        if (bytes.mid(entry, 4) == "CFF ") {
            auto u32 = [&](qsizetype at) {
                return (qsizetype(quint8(bytes[at])) << 24) | (quint8(bytes[at + 1]) << 16) | (quint8(bytes[at + 2]) << 8)
                       | quint8(bytes[at + 3]);
            };
            cff = u32(entry + 8);
            length = u32(entry + 12);
        }
    }
    ASSERT_GT(cff, 0);
    for (qsizetype i = 4; i < length; ++i)
        bytes[cff + i] = char(0xFF);
    TempDir dir;
    const QString broken = dir.file("broken.otf");
    ASSERT_TRUE(writeFile(broken, bytes));

    FileFont font(*newFont("Nimbus Sans"), broken);
    font.SoftRemapString(QStringLiteral("Broken"), false, false);
    ASSERT_TRUE(font.IsCFF());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TPDFObjectsHelper poh;
    poh.Clear();
    poh.FpdfStream = &out;
    poh.FEmbedded = true;
    QString why;
    WriteFontObjects(poh, font, false, false, &why);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(out.data().contains("/FontFile"));
    EXPECT_TRUE(out.data().contains("/Subtype /Type0")) << out.data().toStdString();
}
