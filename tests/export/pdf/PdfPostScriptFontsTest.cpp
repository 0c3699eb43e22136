// Fonts with PostScript (CFF) outlines through the tool: the URW fonts of
// every desktop (name-keyed) and a CJK font (CID-keyed), as a memo and as a
// form field, plain and PDF/A-2b. Every font goes in as an embedded subset,
// both readers draw the text from it as Qt draws it with the installed font,
// the text reads back exactly, and the tool succeeds.
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"
#include "platform/CffCidFont.h"
#include "platform/FontMap.h"
#include "platform/TextShaping.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace {

struct CffCase {
    const char *family;
    int style; // bit 0 bold, bit 1 italic
    QString text;
};

const QList<CffCase> &cffCases()
{
    static const QList<CffCase> cases = {
        {"Nimbus Sans", 0, QStringLiteral(u"Quick brown fox: 1990–2000 … Größe")},
        {"Nimbus Sans", 3, QStringLiteral(u"Bold oblique Ça va? €12")},
        {"Nimbus Roman", 0, QStringLiteral(u"Œuvre «complète» naïve")},
        {"Nimbus Mono PS", 0, QStringLiteral(u"mono(x) = {1, 2};")},
        {"URW Gothic", 0, QStringLiteral(u"Jump over the lazy dog")},
        {"URW Bookman", 0, QStringLiteral(u"Bookman — Ætna ßø")},
        {"C059", 0, QStringLiteral(u"Century schoolbook §7")},
        {"P052", 2, QStringLiteral(u"Palatino italic ½ ¾")},
        {"Noto Sans CJK JP", 0, QStringLiteral(u"日本語のテキスト 東京 ⽇本")},
        // A symbol font whose cmap holds codes of its own, not the characters.
        {"D050000L", 0, QStringLiteral(u"✈✉☎★✓➀")},
    };
    return cases;
}

// The memo and the field (an editable memo) in the face, one above the other.
QByteArray cffTemplate(const CffCase &c)
{
    QString memo = QStringLiteral(R"(<TvdxMemoView Name="%1" Left="10" Top="%2" Width="560" Height="40" %3 Font.Charset="1" )"
                                  R"(Font.Color="0" Font.Height="-16" Font.Name="%4" Font.Style="%5" Text="%6"/>)");
    const QString text = c.text.toHtmlEscaped();
    const QString family = QString::fromLatin1(c.family);
    const QString body = memo.arg(QStringLiteral("Memo"), QStringLiteral("10"), QString(), family).arg(c.style).arg(text)
                         + memo.arg(QStringLiteral("Field"), QStringLiteral("80"), QStringLiteral(R"(Editable="3")"), family)
                               .arg(c.style)
                               .arg(text);
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="1" ReportOptions.Name="CFF">
  <TvdxReportPage Name="Page1" PaperWidth="160" PaperHeight="45" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxReportTitle Name="Title1" Height="160" Left="0" Top="0" Width="600">
      %1
    </TvdxReportTitle>
  </TvdxReportPage>
</TvdxReport>
)")
        .arg(body)
        .toUtf8();
}

// Runs a tool in Env; as runTool.
ToolResult runIn(const QProcessEnvironment &env, const QString &tool, const QStringList &args)
{
    ToolResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    r.ran = true;
    if (!p.waitForFinished(vdtest::kEventDeadlineMs)) {
        p.kill();
        p.waitForFinished();
        r.exitCode = -3;
        r.output = tool + QStringLiteral(" did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

// Exports the memo and the field of C, plain and PDF/A-2b, with the fonts
// Env's fontconfig knows: both go in as embedded CFF subsets, read back as
// their text in poppler and mupdf, and both readers draw them with the ink
// Qt draws (FontFile: Qt's font is that file's; empty: the installed face).
void expectExportedAsDrawn(const CffCase &c, const QProcessEnvironment &env, const QString &fontFile)
{
#ifdef VD_EXPORT_TOOL
    vdtest::TempDir tmp;
    const QString vd3 = tmp.file(QStringLiteral("cff.vd3"));
    ASSERT_TRUE(vdtest::writeFile(vd3, cffTemplate(c)));
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa ? "PDF/A-2b" : "form");
        const QString file = tmp.file(pdfa ? QStringLiteral("cff-a.pdf") : QStringLiteral("cff.pdf"));
        // A file from before is replaced by a run that succeeds.
        ASSERT_TRUE(vdtest::writeFile(file, "old"));
        const ToolResult r = runIn(env, VD_EXPORT_TOOL,
                                   {QStringLiteral("--pdf"), file, QStringLiteral("--set"),
                                    pdfa ? QStringLiteral("PDFStandard=PDF/A-2b") : QStringLiteral("InteractiveForms=True"),
                                    vd3});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QLatin1String("warning")) || r.output.contains(QLatin1String("font")))
            << r.output.toStdString();
        ASSERT_TRUE(vdtest::readFile(file).startsWith("%PDF-"));

        // Every font an embedded subset of CFF outlines.
        const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {file});
        ASSERT_EQ(fonts.exitCode, 0) << fonts.output.toStdString();
        const QStringList rows = fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(rows.isEmpty()) << fonts.output.toStdString();
        static const QRegularExpression row(
            QStringLiteral("^[A-Z]{6}\\+\\S.*\\s+CID Type 0C\\s+Identity-H\\s+yes\\s+yes\\s+yes\\s"));
        for (const QString &line : rows)
            EXPECT_TRUE(row.match(line).hasMatch()) << line.toStdString() << "\n" << fonts.output.toStdString();

        // The memo, then the field's value, in both readers.
        const QString expected = QStringList(2, c.text.simplified()).join(u'|');
        const QString poppler =
            runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
                .output;
        EXPECT_EQ(readerLines(poppler).join(u'|').toStdString(), expected.toStdString()) << "poppler";
        const QString text = file + QStringLiteral(".txt");
        ASSERT_EQ(runTool(QStringLiteral("mutool"),
                          {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("text"), QStringLiteral("-o"), text, file})
                      .exitCode,
                  0);
        const QString mupdf = QString::fromUtf8(vdtest::readFile(text));
        EXPECT_EQ(readerLines(mupdf).join(u'|').toStdString(), expected.toStdString()) << "mupdf";

        // Both readers draw memo and field from the embedded font, the
        // same ink as Qt, saying nothing.
        for (const bool mu : {false, true}) {
            SCOPED_TRACE(mu ? "mupdf" : "poppler");
            QString said;
            const QImage page = drawn(file, mu, said);
            ASSERT_FALSE(page.isNull()) << said.toStdString();
            EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
            // Report pixels to 144 dpi: 1.5 image pixels each.
            const Ink memo = inkIn(page, 15, 75), field = inkIn(page, 120, 180);
            const QSize band(page.width(), 60);
            const Ink qt = fontFile.isEmpty() ? qtTextInk(QString::fromLatin1(c.family), c.style, c.text, band)
                                              : qtTextInk(fontFile, c.text, band);
            ASSERT_GT(qt.dark, 100);
            for (const Ink *drawnInk : {&memo, &field}) {
                const char *what = drawnInk == &memo ? "memo" : "field";
                EXPECT_GT(coveredBy(*drawnInk, qt), 0.95) << what;
                EXPECT_GT(coveredBy(qt, *drawnInk), 0.95) << what;
                EXPECT_NEAR(drawnInk->box.width(), qt.box.width(), 4) << what;
            }
        }
    }
#else
    Q_UNUSED(c);
    Q_UNUSED(env);
    Q_UNUSED(fontFile);
#endif
}

// A CFF font of boxes whose accented letters are seac composites (the
// base letter and the accent of Standard Encoding at an offset), written
// by fontTools to Path.
bool makeSeacFont(const QString &path, QString *error)
{
    ttftest::runFontTools(QStringLiteral(R"PY(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.misc.psCharStrings import T2CharString
from fontTools.encodings.StandardEncoding import StandardEncoding
def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0)); pen.closePath()
def ring(pen, cx, cy, r):
    k = 0.5523 * r
    pen.moveTo((cx, cy - r)); pen.curveTo((cx - k, cy - r), (cx - r, cy - k), (cx - r, cy))
    pen.curveTo((cx - r, cy + k), (cx - k, cy + r), (cx, cy + r))
    pen.curveTo((cx + k, cy + r), (cx + r, cy + k), (cx + r, cy))
    pen.curveTo((cx + r, cy - k), (cx + k, cy - r), (cx, cy - r)); pen.closePath()
shapes = {
    'space': lambda p: None,
    'A': lambda p: (box(p, 50, 0, 150, 700), box(p, 450, 0, 550, 700), box(p, 150, 300, 450, 400)),
    'N': lambda p: (box(p, 60, 0, 160, 700), box(p, 440, 0, 540, 700), box(p, 160, 500, 440, 600)),
    'c': lambda p: (box(p, 60, 0, 160, 480), box(p, 160, 0, 420, 90), box(p, 160, 390, 420, 480)),
    'e': lambda p: (box(p, 60, 0, 160, 480), box(p, 160, 0, 420, 90), box(p, 160, 200, 420, 280)),
    'u': lambda p: (box(p, 60, 0, 160, 480), box(p, 360, 0, 460, 480), box(p, 160, 0, 360, 90)),
    'acute': lambda p: box(p, 100, 0, 200, 150),
    'dieresis': lambda p: (box(p, 0, 0, 80, 80), box(p, 220, 0, 300, 80)),
    'ring': lambda p: ring(p, 150, 75, 75),
    'tilde': lambda p: box(p, 0, 0, 300, 60),
    'cedilla': lambda p: box(p, 100, -200, 200, 0),
}
code = {n: StandardEncoding.index(n) for n in shapes if n != 'space'}
# The accented letters: base, accent and the accent's offset.
seacs = {'eacute': ('e', 'acute', 140, 560), 'udieresis': ('u', 'dieresis', 110, 560),
         'Aring': ('A', 'ring', 150, 760), 'Ntilde': ('N', 'tilde', 150, 760), 'ccedilla': ('c', 'cedilla', 140, 0)}
# One whose base letter the font does not have.
code['b'] = StandardEncoding.index('b')
seacs['bacute'] = ('b', 'acute', 140, 560)
order = ['.notdef'] + list(shapes) + list(seacs)
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: 'space', 0x41: 'A', 0x4E: 'N', 0x63: 'c', 0x65: 'e', 0x75: 'u',
                      0xE9: 'eacute', 0xFC: 'udieresis', 0xC5: 'Aring', 0xD1: 'Ntilde', 0xE7: 'ccedilla'})
cs = {}
for n in ['.notdef'] + list(shapes):
    pen = T2CharStringPen(600, None)
    if n == '.notdef':
        box(pen, 50, 0, 550, 700)
    else:
        shapes[n](pen)
    cs[n] = pen.getCharString()
for n, (b, a, dx, dy) in seacs.items():
    cs[n] = T2CharString(program=[600, dx, dy, code[b], code[a], 'endchar'])
fb.setupCFF('SeacAccentTest-Regular', {'FullName': 'Seac Accent Test'}, cs, {})
fb.setupHorizontalMetrics({n: (600, 0) for n in order})
fb.setupHorizontalHeader(ascent=900, descent=-250)
fb.setupNameTable({'familyName': 'Seac Accent Test', 'styleName': 'Regular'})
fb.setupOS2(sTypoAscender=900, sTypoDescender=-250, usWinAscent=900, usWinDescent=250, achVendID='VDXT')
fb.setupPost()
fb.save(sys.argv[1])
print('{}')
)PY"),
                          {path}, error);
    return QFile::exists(path);
}

// An environment whose fontconfig knows the fonts of Dir's folder "fonts"
// besides the installed ones; empty when it cannot be set up.
QProcessEnvironment fontEnvironment(const vdtest::TempDir &dir)
{
    const QString config = dir.file(QStringLiteral("fonts.conf"));
    if (!vdtest::writeFile(config, QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                                  "  <cachedir>%1</cachedir>\n  <dir>%2</dir>\n"
                                                  "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                                                  "</fontconfig>\n")
                                       .arg(dir.file(QStringLiteral("font-cache")), dir.file(QStringLiteral("fonts")))
                                       .toUtf8()))
        return {};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), config);
    return env;
}

} // namespace

// A test case per face: each is exported, drawn and read back by two readers.
class PdfPostScriptFace : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Faces, PdfPostScriptFace, ::testing::Range(0, int(cffCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             const CffCase &c = cffCases()[info.param];
                             return vdtest::caseName(QStringLiteral("%1 style%2").arg(QLatin1String(c.family)).arg(c.style));
                         });

TEST_P(PdfPostScriptFace, EmbeddedAsASubsetDrawnAndReadBackInBothReaders)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveTools() || QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    const CffCase &c = cffCases()[GetParam()];
    const QString family = QString::fromLatin1(c.family);
    const int weight = c.style & 1 ? 700 : 400;
    ASSERT_FALSE(FontFileTable(FontFilePath(family, weight, c.style & 2), "CFF ",
                               FontFileIndex(family, weight, c.style & 2))
                     .isEmpty())
        << "not a font with PostScript outlines: " << FontFilePath(family, weight, c.style & 2).toStdString();
    expectExportedAsDrawn(c, QProcessEnvironment::systemEnvironment(), QString());
#endif
}

// Each accented letter of a seac font goes into the CIDFont as one outline:
// the base letter's and the accent's at its offset, exactly as fontTools
// composes the two, and with the letter's width. A seac whose base letter
// the font lacks is refused with a message.
TEST(PdfPostScriptFonts, SeacLettersAreDrawnOutInTheCidFont)
{
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools not installed";
    vdtest::TempDir tmp;
    const QString font = tmp.file(QStringLiteral("seac.otf"));
    QString error;
    ASSERT_TRUE(makeSeacFont(font, &error)) << error.toStdString();
    const QByteArray source = FontFileTable(font, "CFF ");
    ASSERT_FALSE(source.isEmpty());
    // Glyphs 12 to 16 are the seac letters, 5 the plain "e", 17 the broken one.
    const QList<CffCidGlyph> cids = {{5, 5}, {112, 12}, {113, 13}, {114, 14}, {115, 15}, {116, 16}};
    const QByteArray cid = CidKeyedCff(source, cids, &error);
    ASSERT_FALSE(cid.isEmpty()) << error.toStdString();
    const QString cidFile = tmp.file(QStringLiteral("seac.cff"));
    ASSERT_TRUE(vdtest::writeFile(cidFile, cid));
    const QJsonObject drawn = ttftest::runFontTools(QStringLiteral(R"PY(
import sys, json
from fontTools.cffLib import CFFFontSet
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import RecordingPen, DecomposingRecordingPen
cff = CFFFontSet()
cff.decompile(open(sys.argv[1], 'rb'), None)
top = cff[cff.fontNames[0]]
src = TTFont(sys.argv[2])
glyphs = src.getGlyphSet()
order = src.getGlyphOrder()
def points(value):
    return [[op, [list(map(float, p)) for p in args]] for op, args in value if op not in ('closePath', 'endPath')]
out = {}
for cid in map(int, sys.argv[3:]):
    name = order[cid % 100]
    ours = top.CharStrings['cid%05d' % cid]
    mine = RecordingPen()
    ours.draw(mine)
    theirs = DecomposingRecordingPen(glyphs)
    glyphs[name].draw(theirs)
    src['CFF '].cff[0].CharStrings[name].draw(RecordingPen())
    out[name] = {'same': points(mine.value) == points(theirs.value), 'contours': len([1 for op, a in mine.value if op == 'moveTo']),
                 'width': ours.width, 'theirs': src['CFF '].cff[0].CharStrings[name].width}
print(json.dumps(out))
)PY"),
                                                     {cidFile, font, "5", "112", "113", "114", "115", "116"}, &error);
    ASSERT_EQ(drawn.size(), 6) << error.toStdString();
    const struct {
        const char *name;
        int contours; // the base letter's and the accent's
    } letters[] = {{"e", 3}, {"eacute", 4}, {"udieresis", 5}, {"Aring", 4}, {"Ntilde", 4}, {"ccedilla", 4}};
    for (const auto &l : letters) {
        SCOPED_TRACE(l.name);
        const QJsonObject g = drawn.value(QLatin1String(l.name)).toObject();
        EXPECT_TRUE(g.value("same").toBool());
        EXPECT_EQ(g.value("contours").toInt(), l.contours);
        EXPECT_EQ(g.value("width").toDouble(), 600);
        EXPECT_EQ(g.value("theirs").toDouble(), 600);
    }

    error.clear();
    EXPECT_TRUE(CidKeyedCff(source, {{5, 5}, {117, 17}}, &error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("accented glyph 17"))) << error.toStdString();
}

// A memo and a field in a seac font export, are embedded, read back as
// their text in both readers, and both readers draw the accents where Qt
// draws them.
TEST(PdfPostScriptFonts, SeacLettersDrawAndReadBackInBothReaders)
{
#ifndef VD_EXPORT_TOOL
    GTEST_SKIP() << "vd-export is not built";
#else
    if (!haveTools() || QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        GTEST_SKIP() << "poppler-utils or mupdf-tools not installed";
    if (ttftest::fontToolsPython().isEmpty())
        GTEST_SKIP() << "fontTools not installed";
    vdtest::TempDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.file(QStringLiteral("fonts"))));
    const QString font = tmp.file(QStringLiteral("fonts/seac.otf"));
    QString error;
    ASSERT_TRUE(makeSeacFont(font, &error)) << error.toStdString();
    const QProcessEnvironment env = fontEnvironment(tmp);
    ASSERT_FALSE(env.isEmpty());
    expectExportedAsDrawn(CffCase{"Seac Accent Test", 0, QStringLiteral(u"éüÅÑç")}, env, font);
#endif
}
