// Letters of complex scripts in faces that lack them (Latin faces, plain and
// bold) or that have them without the tables to lay them out (faces of
// another script holding a few of its digits or letters). Each memo's text
// is written in the font whose glyphs draw it: the tool succeeds, every
// font is embedded, poppler and mupdf read the text back and draw the ink
// that vd-render draws, and every glyph of every subset is a glyph that the
// subset's own face gives the characters its text maps.
//
// Which face stands in for a block of letters is chosen once per face and
// style in a process, at the block's first letter: the Tamil memos go
// through three exports, each face's first Tamil letter another consonant
// in each, so that every consonant comes first once.
#include "FontToolsOracle.h"
#include "PdfExportTestUtil.h"
#include "PdfInk.h"
#include "common/TestSupport.h"
#include "platform/FontMap.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace pdftest;

namespace scriptfaces {

struct Memo {
    QString family;
    int style = 0; // bit 0 bold
    QString text;
    // Read right to left, as a user sets the memos of such text.
    bool rtl() const { return text.isRightToLeft(); }
};

const QStringList &latinFaces()
{
    static const QStringList faces = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Serif")};
    return faces;
}

// The Tamil consonants, each drawn with the vowel sign aa.
QString tamilLine(int firstConsonant)
{
    static const QString consonants = QStringLiteral(u"கஙசஞடணதநபமயரலவழளறன");
    QStringList words;
    for (qsizetype i = 0; i < consonants.size(); ++i)
        words << QString(consonants[(firstConsonant + i) % consonants.size()]) + QChar(0x0BBE);
    return words.join(u' ');
}

// Words of each script, and Tamil words that start with a letter the
// Grantha faces have too.
const QStringList &scriptWords()
{
    static const QStringList words = {
        QStringLiteral(u"வணக்கம்"),       QStringLiteral(u"விலை ₹100"),    QStringLiteral(u"ப"),
        QStringLiteral(u"பள்ளி தமிழ்"),  QStringLiteral(u"नमस्ते दुनिया"), QStringLiteral(u"নমস্কার বাংলা"),
        QStringLiteral(u"สวัสดีครับ"),     QStringLiteral(u"నమస్కారం"),      QStringLiteral(u"ನಮಸ್ಕಾರ"),
        QStringLiteral(u"നമസ്കാരം"),      QStringLiteral(u"ආයුබෝවන්"),     QStringLiteral(u"សួស្តី"),
        QStringLiteral(u"မင်္ဂလာပါ"),      QStringLiteral(u"שלום עולם"),    QStringLiteral(u"مرحبا بالعالم"),
    };
    return words;
}

// Faces holding letters of a script they have no tables for.
const QList<Memo> &unshapedLetters()
{
    static const QList<Memo> memos = {
        {QStringLiteral("Noto Sans Grantha"), 0, QStringLiteral(u"பவ ௦௧௨")},
        {QStringLiteral("Noto Sans Kaithi"), 0, QStringLiteral(u"०१२३")},
        {QStringLiteral("Noto Sans Multani"), 0, QStringLiteral(u"੦੧੨੩")},
        {QStringLiteral("Noto Sans Syloti Nagri"), 0, QStringLiteral(u"০১২৩")},
        {QStringLiteral("Noto Sans Tamil Supplement"), 0, QStringLiteral(u"𑿀𑿁𑿂")},
        {QStringLiteral("Noto Sans Tirhuta"), 0, QStringLiteral(u"৴৵৶")},
        {QStringLiteral("Noto Serif Grantha"), 0, QStringLiteral(u"பவ")},
        {QStringLiteral("Noto Serif Khojki"), 0, QStringLiteral(u"ઋ૦૧")},
    };
    return memos;
}

constexpr int kExports = 3;

// The memos of export k: first a line of Tamil consonants in each face and
// style, then a share of the words of every script in each, and in the
// first export the faces of other scripts.
QList<Memo> memosOf(int k)
{
    QList<Memo> memos;
    QList<Memo> faces;
    for (const QString &family : latinFaces())
        for (const int style : {0, 1})
            faces.append(Memo{family, style, QString()});
    for (qsizetype f = 0; f < faces.size(); ++f)
        memos.append(Memo{faces[f].family, faces[f].style, tamilLine(int(k * faces.size() + f))});
    const QStringList &words = scriptWords();
    for (qsizetype w = 0; w < words.size(); ++w)
        for (qsizetype f = 0; f < faces.size(); ++f)
            if ((w + f) % kExports == k)
                memos.append(Memo{faces[f].family, faces[f].style, words[w]});
    if (k == 0)
        memos += unshapedLetters();
    return memos;
}

QByteArray memoTemplate(const QList<Memo> &memos)
{
    QList<MemoRow> rows;
    for (const Memo &m : memos)
        rows.append(MemoRow{m.family, m.style, m.text,
                            m.rtl() ? QStringLiteral(R"(RTLReading="True" )") : QStringLiteral(R"(RTLReading="False" )")});
    return memoRowsTemplate(rows);
}

// The used glyphs of every font subset of a file against the face it was
// made from (the installed file of the font's name and style): each glyph
// a code of the page's text leads to must be one that the face's character
// map and layout rules give the characters the font's ToUnicode map holds
// (fontTools' closure of them and of their canonical decompositions), and
// never .notdef; a composite glyph the writer added must be made of such
// glyphs. A CFF subset is matched by outline, its glyphs numbered anew.
const char kSubsetGlyphsScript[] = R"PY(
import io, json, re, subprocess, sys, unicodedata
from pypdf import PdfReader
from pypdf.generic import ContentStream
from fontTools.ttLib import TTFont
from fontTools import subset
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen

def face_of(base):
    # 'ABCDEF+Family,Bold': the family's file of that style as fontconfig
    # matches it, of tables as the writer embeds it.
    family, _, style = base.split('+', 1)[-1].partition(',')
    pattern = family + (':weight=200' if 'Bold' in style else '') + (':slant=100' if 'Italic' in style else '')
    out = subprocess.run(['fc-match', '-s', '--format', '%{family}\t%{fontformat}\t%{file}\t%{index}\n', pattern],
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split('\t')
        if len(parts) == 4 and family in parts[0].split(',') and parts[1] in ('TrueType', 'CFF'):
            return parts[2], int(parts[3] or 0)
    return None

def unicode_map(stream):
    data = stream.get_data().decode('latin-1')
    out = {}
    def text(hexs):
        b = bytes.fromhex(hexs)
        return b.decode('utf-16-be', 'replace')
    for block in re.findall(r'beginbfchar(.*?)endbfchar', data, re.S):
        for code, dst in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>', block):
            out[int(code, 16)] = text(dst)
    for block in re.findall(r'beginbfrange(.*?)endbfrange', data, re.S):
        for lo, hi, dst in re.findall(r'<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(<[0-9A-Fa-f]*>|\[[^\]]*\])', block):
            lo, hi = int(lo, 16), int(hi, 16)
            if dst.startswith('['):
                for i, d in enumerate(re.findall(r'<([0-9A-Fa-f]*)>', dst)):
                    out[lo + i] = text(d)
            else:
                d = dst[1:-1]
                first = int(d, 16)
                for i in range(hi - lo + 1):
                    out[lo + i] = text(('%0' + str(len(d)) + 'X') % (first + i))
    return out

def codes_by_font(page):
    fonts, current = {}, None
    contents = page.get_contents()
    if contents is None:
        return fonts
    for operands, op in ContentStream(contents, page.pdf).operations:
        if op == b'Tf':
            current = operands[0]
        elif op in (b'Tj', b"'", b'"', b'TJ'):
            items = operands[0] if op == b'TJ' else [operands[-1]]
            for s in items:
                if isinstance(s, (bytes, str)) or hasattr(s, 'original_bytes'):
                    raw = s.original_bytes if hasattr(s, 'original_bytes') else bytes(s, 'latin-1')
                    for i in range(0, len(raw) - 1, 2):
                        fonts.setdefault(current, set()).add((raw[i] << 8) | raw[i + 1])
    return fonts

def outline(glyph_set, name):
    pen = RecordingPen()
    glyph_set[name].draw(pen)
    return tuple((op, tuple((round(x), round(y)) for x, y in args)) for op, args in pen.value)

def closure(face, chars):
    opts = subset.Options()
    opts.layout_features = ['*']
    opts.layout_scripts = ['*']
    s = subset.Subsetter(opts)
    s.populate(unicodes=[ord(c) for c in chars])
    s._prune_pre_subset(face)
    s._closure_glyphs(face)
    return s.glyphs_retained

problems, checked = [], 0
reader = PdfReader(sys.argv[1])
for number, page in enumerate(reader.pages, 1):
    resources = page.get('/Resources', {}).get_object()
    font_dict = resources.get('/Font', {}).get_object()
    for name, codes in codes_by_font(page).items():
        font = font_dict[name].get_object()
        base = str(font['/BaseFont'])[1:]
        if font.get('/Subtype') != '/Type0':
            problems.append('%s: not a CID font' % base)
            continue
        cid_font = font['/DescendantFonts'][0].get_object()
        descriptor = cid_font['/FontDescriptor'].get_object()
        program = descriptor.get('/FontFile2') or descriptor.get('/FontFile3')
        texts = unicode_map(font['/ToUnicode'].get_object())
        chars = set(''.join(texts.get(c, '') for c in codes))
        # Shaping splits a vowel sign into the parts Unicode decomposes it to.
        chars |= set(unicodedata.normalize('NFD', ''.join(chars)))
        ps = base.split('+', 1)[-1]
        found = face_of(base)
        if found is None:
            problems.append('%s: no installed face of this name' % base)
            continue
        path, index = found
        face = TTFont(path, fontNumber=index, lazy=False)
        order = face.getGlyphOrder()
        kept = closure(face, chars)
        face = TTFont(path, fontNumber=index, lazy=False)
        embedded = TTFont(io.BytesIO(program.get_object().get_data())) if descriptor.get('/FontFile2') else None
        if embedded is not None:
            mapping = cid_font.get('/CIDToGIDMap')
            table = mapping.get_object().get_data() if mapping is not None and mapping != '/Identity' else None
            for code in sorted(codes):
                gid = ((table[2 * code] << 8) | table[2 * code + 1]) if table is not None else code
                checked += 1
                if gid == 0:
                    problems.append('%s: code %d draws .notdef' % (base, code))
                elif gid < len(order):
                    if order[gid] not in kept:
                        problems.append('%s: code %d draws glyph %d (%s), which %s gives none of %r'
                                        % (base, code, gid, order[gid], ps, ''.join(sorted(chars))))
                elif gid >= len(embedded.getGlyphOrder()):
                    problems.append('%s: code %d draws glyph %d, past the subset\'s glyphs' % (base, code, gid))
                else:
                    glyph = embedded['glyf'][embedded.getGlyphOrder()[gid]]
                    parts = [embedded.getGlyphID(c.glyphName) for c in glyph.components] if glyph.isComposite() else []
                    if not parts or any(p >= len(order) or order[p] not in kept for p in parts):
                        problems.append('%s: code %d draws an added glyph %d of parts %r not of %r'
                                        % (base, code, gid, parts, ''.join(sorted(chars))))
        else:
            fs = CFFFontSet()
            fs.decompile(io.BytesIO(program.get_object().get_data()), None)
            strings = fs[fs.fontNames[0]].CharStrings
            glyph_set = face.getGlyphSet()
            wanted = {outline(glyph_set, g) for g in kept}
            for code in sorted(codes):
                checked += 1
                cid_name = 'cid%05d' % code
                if cid_name not in strings:
                    problems.append('%s: code %d has no glyph' % (base, code))
                    continue
                pen = RecordingPen()
                strings[cid_name].draw(pen)
                drawn = tuple((op, tuple((round(x), round(y)) for x, y in args)) for op, args in pen.value)
                if code == 0 or drawn not in wanted:
                    problems.append('%s: code %d draws no glyph %s gives %r' % (base, code, ps, ''.join(sorted(chars))))
print(json.dumps({'problems': problems, 'checked': checked}))
)PY";

bool haveReaders()
{
    return haveTools() && !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()
           && !ttftest::fontToolsPython().isEmpty();
}

} // namespace scriptfaces

TEST(PdfScriptFaces, LettersGoInTheSubsetOfTheFaceThatDrawsThem)
{
#if !defined(VD_EXPORT_TOOL) || !defined(VD_RENDER_TOOL)
    GTEST_SKIP() << "vd-export or vd-render is not built";
#else
    if (!scriptfaces::haveReaders())
        GTEST_SKIP() << "poppler-utils, mupdf-tools or fontTools not installed";
    for (const scriptfaces::Memo &m : scriptfaces::unshapedLetters())
        if (MapFontFamily(m.family) != m.family)
            GTEST_SKIP() << m.family.toStdString() << " is not installed";
    for (int k = 0; k < scriptfaces::kExports; ++k) {
        SCOPED_TRACE("export " + std::to_string(k + 1));
        const QList<scriptfaces::Memo> memos = scriptfaces::memosOf(k);
        vdtest::TempDir tmp;
        const QString vd3 = tmp.file(QStringLiteral("scripts.vd3")), pdf = tmp.file(QStringLiteral("scripts.pdf"));
        ASSERT_TRUE(vdtest::writeFile(vd3, scriptfaces::memoTemplate(memos)));
        const ToolResult r = runTool(VD_EXPORT_TOOL, {QStringLiteral("--pdf"), pdf, vd3});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();

        // Every font embedded.
        const ToolResult fonts = runTool(QStringLiteral("pdffonts"), {pdf});
        ASSERT_EQ(fonts.exitCode, 0) << fonts.output.toStdString();
        static const QRegularExpression flags(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
        for (const QString &line : fonts.output.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
            const QRegularExpressionMatch m = flags.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_EQ(m.captured(1).toStdString(), "yes") << "not embedded: " << line.toStdString();
        }

        // Both readers read every memo's text.
        QStringList expected;
        for (const scriptfaces::Memo &m : memos)
            expected << m.text.simplified();
        const QString poppler =
            runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                .output;
        const QString muText = pdf + QStringLiteral(".txt");
        ASSERT_EQ(runTool(QStringLiteral("mutool"), {QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("text"),
                                                     QStringLiteral("-o"), muText, pdf})
                      .exitCode,
                  0);
        const QStringList readers[] = {readerLines(poppler),
                                       readerLines(QString::fromUtf8(vdtest::readFile(muText)))};
        for (int reader = 0; reader < 2; ++reader)
            for (qsizetype i = 0; i < memos.size(); ++i)
                EXPECT_EQ(readers[reader].value(i).toStdString(), expected[i].toStdString())
                    << (reader ? "mupdf" : "poppler") << ", " << memos[i].family.toStdString() << " style "
                    << memos[i].style;

        // Each memo's ink as vd-render draws it, in both readers.
        const QString png = tmp.file(QStringLiteral("scripts.png"));
        const ToolResult render = runTool(VD_RENDER_TOOL, {vd3, png, QStringLiteral("--scale"), QStringLiteral("1.5")});
        ASSERT_EQ(render.exitCode, 0) << render.output.toStdString();
        const QImage qt = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(qt.isNull());
        for (const bool mu : {false, true}) {
            SCOPED_TRACE(mu ? "mupdf" : "poppler");
            QString said;
            const QImage page = drawn(pdf, mu, said);
            ASSERT_FALSE(page.isNull()) << said.toStdString();
            EXPECT_TRUE(said.trimmed().isEmpty()) << said.toStdString();
            for (qsizetype i = 0; i < memos.size(); ++i) {
                const int top = memoTop(i) * 3 / 2;
                const Ink inPdf = inkIn(page, top, top + kMemoHeight * 3 / 2);
                const Ink inQt = inkIn(qt, top, top + kMemoHeight * 3 / 2);
                const std::string what = memos[i].family.toStdString() + " style " + std::to_string(memos[i].style)
                                         + ": " + memos[i].text.toStdString();
                ASSERT_GT(inQt.dark, 20) << what;
                EXPECT_GT(coveredBy(inPdf, inQt), 0.95) << what;
                EXPECT_GT(coveredBy(inQt, inPdf), 0.95) << what;
                EXPECT_NEAR(inPdf.box.width(), inQt.box.width(), 4) << what;
            }
        }

        // Every glyph of every subset is its own face's.
        QString error;
        const QJsonObject checked =
            ttftest::runFontTools(QString::fromLatin1(scriptfaces::kSubsetGlyphsScript), {pdf}, &error);
        ASSERT_TRUE(checked.contains(QStringLiteral("problems"))) << error.toStdString();
        EXPECT_GT(checked.value(QStringLiteral("checked")).toInt(), 100);
        QStringList problems;
        for (const QJsonValue &p : checked.value(QStringLiteral("problems")).toArray())
            problems << p.toString();
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
#endif
}
