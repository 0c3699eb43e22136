// Input the tools once read as something else, or went wrong on without a
// word: an attribute outside its quotes, a character reference of an
// old-style file, a font height at the end of int, an inheritance chain
// past its depth, SVG files that are no well-formed XML, a PNG that
// decodes to gigabytes; and Qt's own lines among the tools' messages.
#include "StoredPicture.h"
#include "ToolRun.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace toolstest;

namespace {

// A one-memo template; Memo is the memo's element as the file has it.
QByteArray memoTemplate(const QByteArray &memo, const QByteArray &header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>")
{
    return header + "\n<TvdxReport>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
                    "PaperSize=\"256\">\n<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">\n" +
           memo + "\n</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";
}

const QByteArray kMemo = "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" Text=\"Hello\"/>";

QByteArray memoWith(const QByteArray &from, const QByteArray &to)
{
    QByteArray memo = kMemo;
    return memoTemplate(memo.replace(from, to));
}

// "line L, column C" of the first byte of Marker in Bytes (ASCII).
QString whereIs(const QByteArray &bytes, const QByteArray &marker)
{
    const qsizetype at = bytes.indexOf(marker);
    const qsizetype lineStart = bytes.lastIndexOf('\n', at) + 1;
    return QStringLiteral("line %1, column %2").arg(bytes.left(at).count('\n') + 1).arg(at - lineStart + 1);
}

// A PNG of W x H white pixels, one bit each: a few kilobytes for any size.
QByteArray blankPng(quint32 w, quint32 h)
{
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray c;
        for (int s = 24; s >= 0; s -= 8)
            c += char((quint32(data.size()) >> s) & 0xff);
        const QByteArray body = QByteArray(type, 4) + data;
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        c += body;
        for (int s = 24; s >= 0; s -= 8)
            c += char((crc >> s) & 0xff);
        return c;
    };
    QByteArray ihdr;
    for (const quint32 v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            ihdr += char((v >> s) & 0xff);
    ihdr += QByteArray("\x01\x00\x00\x00\x00", 5); // 1-bit grey, no interlace
    const QByteArray row = QByteArray(1, '\0') + QByteArray(int((w + 7) / 8), '\xff');
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray idat;
    char out[65536];
    for (quint32 y = 0; y <= h; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = y < h ? uInt(row.size()) : 0;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
            idat.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

// Text as UTF-16 with a byte-order mark, the bytes in the order given.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : QStringLiteral("\ufeff") + text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

} // namespace

// An attribute outside double quotes once read as something else: the memo
// of Text=Hello came out empty with exit 0, Width=200 took the next quoted
// value in the tag and wrapped the memo a letter a line. Every tool refuses
// the file, says where the attribute stands, and keeps its old output.
TEST(ToolMalformedInput, AnAttributeOutsideItsQuotesIsRefusedWhereItStands)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("in.vd3"));
    const QString vp3in = dir.file(QStringLiteral("in.vp3"));
    const QString good = dir.file(QStringLiteral("good.vd3"));
    ASSERT_TRUE(vdtest::writeFile(good, memoTemplate(kMemo)));
    const ToolRun saved = runTool(QStringLiteral("vd-export"), {"--save", vp3in, good});
    ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    QByteArray prepared = vdtest::readFile(vp3in);
    ASSERT_TRUE(prepared.contains("<m1 u=\"Hello\"/>"));
    prepared.replace("<m1 u=\"Hello\"/>", "<m1 u=Hello/>");
    const QString out = dir.file(QStringLiteral("out"));
    const struct {
        const char *what;
        QByteArray file;
        QString in;
        QByteArray marker; // where the reader stops
        QString why;
        const char *tool;
        QStringList args;
    } cases[] = {
        {"Text unquoted", memoWith("Text=\"Hello\"", "Text=Hello"), templ, "Hello/>",
         "the value of attribute Text of <TvdxMemoView> is not in double quotes", "vd-prepare", {templ}},
        {"Width unquoted", memoWith("Width=\"200\"", "Width=200"), templ, "200 Height",
         "the value of attribute Width of <TvdxMemoView> is not in double quotes", "vd-export", {"--pdf", out, templ}},
        {"Text in single quotes", memoWith("Text=\"Hello\"", "Text='Hello'"), templ, "'Hello'",
         "the value of attribute Text of <TvdxMemoView> is not in double quotes", "vd-zpl", {templ, "-o", out}},
        {"an attribute without a value", memoWith("Text=", "Visible Text="), templ, "Visible",
         "attribute Visible of <TvdxMemoView> has no value", "vd-render", {templ, out + ".png"}},
        {"no blank between two attributes", memoWith("\" Text=", "\"Text="), templ, "Text=",
         "attribute Text of <TvdxMemoView> follows the one before without a blank", "vd-export",
         {"--save", out + ".vp3", templ}},
        {"a prepared report's value unquoted", prepared, vp3in, "Hello/>",
         "the value of attribute u of <m1> is not in double quotes", "vd-export", {"--pdf", out, vp3in}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(vdtest::writeFile(c.in, c.file));
        const QStringList outputs = {out, out + ".png", out + ".vp3"};
        for (const QString &o : outputs)
            ASSERT_TRUE(vdtest::writeFile(o, "old output"));
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args);
        EXPECT_EQ(r.rc, 1) << r.err.toStdString();
        const QString message = QStringLiteral("%1: Invalid file format: %2 (%3)").arg(c.in, c.why, whereIs(c.file, c.marker));
        EXPECT_TRUE(r.err.contains(message)) << "wanted: " << message.toStdString() << "\ngot: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        for (const QString &o : outputs)
            EXPECT_EQ(vdtest::readFile(o), "old output") << o.toStdString();
    }
}

// A character reference names its character by its code in either kind of
// file; in an old-style one (a declaration without standalone=) &#233;
// read as U+FFFD, where raw UTF-8 bytes of the same text read right.
TEST(ToolMalformedInput, CharacterReferencesReadAsTheirCharactersInOldStyleFiles)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("refs.vd3")), zpl = dir.file(QStringLiteral("refs.zpl"));
    const QByteArray memo = "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" "
                            "Text=\"caf&#233; &#8364;5 &#x20AC; Gr\xc3\xbc&#223;e &amp;&#60;\"/>";
    const QString text = QString::fromUtf8("café €5 € Grüße &<");
    for (const char *header : {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"}) {
        SCOPED_TRACE(header);
        ASSERT_TRUE(vdtest::writeFile(templ, memoTemplate(memo, header)));
        const ToolRun r = runTool(QStringLiteral("vd-prepare"), {templ, "--eval", "Memo1.Text"});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.outText().trimmed(), text);
        const ToolRun z = runTool(QStringLiteral("vd-zpl"), {templ, "--vector", "-o", zpl});
        EXPECT_EQ(z.rc, 0) << z.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(vdtest::readFile(zpl)).contains(QStringLiteral("^FD") + text + QStringLiteral("^FS")))
            << vdtest::readFile(zpl).constData();
    }
}

// A NUL character in a text, as a reference or as a raw byte of the file, is
// part of it: vd-prepare printed the text up to it and no further.
TEST(ToolMalformedInput, ANulCharacterDoesNotEndAText)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("nul.vd3")), zpl = dir.file(QStringLiteral("nul.zpl"));
    for (const QByteArray &text : {QByteArray("ab&#0;cd"), QByteArray("ab\0cd", 5)}) {
        SCOPED_TRACE(text.contains('\0') ? "raw byte" : "reference");
        ASSERT_TRUE(vdtest::writeFile(templ, memoWith("Text=\"Hello\"", "Text=\"" + text + "\"")));
        const ToolRun r = runTool(QStringLiteral("vd-prepare"), {templ, "--eval", "Memo1.Text"});
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QByteArray("ab\0cd", 5));
        const ToolRun z = runTool(QStringLiteral("vd-zpl"), {templ, "--vector", "-o", zpl});
        EXPECT_EQ(z.rc, 0) << z.err.toStdString();
        EXPECT_TRUE(vdtest::readFile(zpl).contains("^FDab_00cd^FS")) << vdtest::readFile(zpl).constData();
    }
}

// The smaller ones: a font height at the end of int overflowed the drawing
// (UBSan) and one past the layout's range reached vd-layout; a chain of 40
// ancestors was called circular; vd-svg2png drew a blank or partial picture
// with exit 0 for an SVG of bad UTF-8 or an entity naming itself, and took
// one with blanks before <svg for no picture at all; a 16,000 x 16,000 PNG of
// a few kilobytes took gigabytes and seconds to draw.
TEST(ToolMalformedInput, TheSmallerOnes)
{
    vdtest::TempDir dir;
    const QString in = dir.file(QStringLiteral("in")), out = dir.file(QStringLiteral("out.png"));
    // Forty templates, each naming the next as its ancestor.
    for (int i = 0; i <= 40; ++i) {
        const QByteArray parent = i < 40 ? " ParentReport=\"base" + QByteArray::number(i + 1) + ".vd3\"" : "";
        ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("base%1.vd3").arg(i)),
                                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport" + parent +
                                          "><TvdxReportPage Name=\"P" + QByteArray::number(i) +
                                          "\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\"/></TvdxReport>\n"));
    }
    const QByteArray svgBody = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                               "<rect width=\"40\" height=\"20\" fill=\"#c03030\"/>";
    const StoredPicture picture(vdtest::dataPath(QStringLiteral("tools/every-kind.vd3")), "Picture1");
    ASSERT_TRUE(picture.found());
    const QString lines = QStringLiteral("W&#13;&#10;").repeated(3000);
    const struct {
        const char *what;
        QByteArray file; // written to in
        const char *tool;
        QStringList args;
        int rc;
        QString message; // in what the tool says; empty: says nothing
        bool drawn = false; // out is a picture with the red of the SVG
    } cases[] = {
        {"a font height at the end of int",
         memoWith("Text=\"Hello\"", "Font.Height=\"2147483647\" Text=\"Hello\""), "vd-render", {in, out}, 0, {}},
        {"a font height at the other end",
         memoWith("Text=\"Hello\"", "Font.Height=\"-2147483648\" Text=\"Hello\""), "vd-export",
         {"--pdf", out + ".pdf", in}, 0, {}},
        {"many lines of the tallest font",
         memoWith("Text=\"Hello\"", "Font.Height=\"-16384\" Text=\"" + lines.toLatin1() + "\""), "vd-render",
         {in, out, "--scale", "4"}, 0, {}},
        {"vd-layout past the largest size", {}, "vd-layout", {"--width", "100", "--size", "2147483647", "W"}, 2,
         QStringLiteral("vd-layout: --size must be a number of points from 1 to 12288")},
        {"an inheritance chain 40 deep", {}, "vd-prepare", {dir.file(QStringLiteral("base0.vd3"))}, 1,
         QStringLiteral("Ancestor reports nested deeper than 32 levels: base33.vd3")},
        {"an inheritance chain 30 deep", {}, "vd-prepare", {dir.file(QStringLiteral("base10.vd3"))}, 0, {}},
        {"an SVG of bad UTF-8", svgBody + "<text x=\"1\" y=\"15\">caf\xe9</text></svg>\n", "vd-svg2png",
         {in, out, "40", "20"}, 1,
         QStringLiteral("vd-svg2png: %1 is not well-formed XML: line 1, column 2: Encountered incorrectly encoded "
                        "content.").arg(in)},
        {"an SVG entity naming itself",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"&a;\">\n]>\n" + svgBody + "<text>&a;</text></svg>\n",
         "vd-svg2png", {in, out, "40", "20"}, 1,
         QStringLiteral("vd-svg2png: %1 is not well-formed XML: line 5, column 117: Self-referencing entity detected.")
             .arg(in)},
        {"blanks before <svg", "\n  \n" + svgBody + "</svg>\n", "vd-svg2png", {in, out, "40", "20"}, 0, {}, true},
        {"a 16,000 x 16,000 PNG", picture.with(StoredPicture::png(), blankPng(16000, 16000)), "vd-render", {in, out}, 1,
         QStringLiteral("%1: Picture of Picture1 cannot be read and is left out: PNG: picture too large to decode "
                        "(16000 x 16000 pixels; the limit is 67108864)").arg(in)},
        {"an 8,192 x 8,192 PNG", picture.with(StoredPicture::png(), blankPng(8192, 8192)), "vd-render", {in, out}, 0, {}},
        {"a PNG given as an SVG", blankPng(40, 20), "vd-svg2png", {in, out, "40", "20"}, 1,
         QStringLiteral("vd-svg2png: %1 is not an SVG document: it is a PNG picture").arg(in)},
        {"a UTF-16 SVG", utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") +
                                   QString::fromLatin1(svgBody + "</svg>\n"), false),
         "vd-svg2png", {in, out, "40", "20"}, 0, {}, true},
        {"a UTF-16 template", utf16(QString::fromLatin1(memoTemplate(kMemo, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")), true),
         "vd-render", {in, out}, 0, {}},
        {"a template with a document type",
         memoTemplate(kMemo, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TvdxReport>"), "vd-render",
         {in, out}, 0, {}},
        {"a template with an entity declared",
         memoTemplate(kMemo, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TvdxReport [<!ENTITY n \"Hello\">]>"),
         "vd-export", {"--pdf", out, in}, 1,
         QStringLiteral("Invalid file format: a document type with declarations (entities and the like), which these "
                        "files do not hold (line 2, column 23)")},
        {"a '<' in a value", memoWith("Text=\"Hello\"", "Text=\"a<b\""), "vd-render", {in, out}, 1,
         QStringLiteral("%1: Invalid file format: a \"<\" inside a tag (a value carries it as &lt;) (line 5, column 76)")
             .arg(in)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.isEmpty()) {
            ASSERT_TRUE(vdtest::writeFile(in, c.file));
        }
        ASSERT_TRUE(vdtest::writeFile(out, "old output"));
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_FALSE(r.err.contains(QStringLiteral("runtime error"))) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.message)) << "wanted: " << c.message.toStdString() << "\ngot: " << r.err.toStdString();
        }
        const QByteArray written = vdtest::readFile(out);
        if (c.rc != 0 || !c.args.contains(out)) {
            EXPECT_EQ(written, "old output");
        } else if (c.drawn) {
            const QImage image = QImage::fromData(written);
            ASSERT_EQ(image.size(), QSize(40, 20));
            EXPECT_EQ(image.pixel(20, 10), qRgb(0xc0, 0x30, 0x30));
        } else {
            EXPECT_FALSE(QImage::fromData(written).isNull());
        }
    }
}

// Every line a tool says on standard error starts with its name, Qt's own
// warnings too; the offscreen platform's notices of window features it lacks
// ("This plugin does not support propagateSizeHints()") are left out.
TEST(ToolMalformedInput, EveryMessageStartsWithTheToolsName)
{
    vdtest::TempDir dir;
    const QString templ = dir.file(QStringLiteral("memo.vd3")), bad = dir.file(QStringLiteral("bad.vd3"));
    ASSERT_TRUE(vdtest::writeFile(templ, memoTemplate(kMemo)));
    ASSERT_TRUE(vdtest::writeFile(bad, memoWith("Text=\"Hello\"", "Text=Hello")));
    const QString png = dir.file(QStringLiteral("grab.png"));
    const struct {
        const char *tool;
        QStringList args;
        int rc;
    } cases[] = {
        {"vd-design", {templ, "--grab", png}, 0},
        {"vd-design", {templ, "--preview", "--grab", png}, 0},
        {"vd-demo", {"--grab", png}, 0},
        {"vd-widgets", {"--grab", png}, 0},
        {"vd-design", {bad, "--grab", png}, 1},
        {"vd-zpl", {bad, "-o", dir.file(QStringLiteral("out.zpl"))}, 1},
    };
    for (const auto &c : cases) {
        const QString tool = QString::fromLatin1(c.tool);
        SCOPED_TRACE(c.tool + (QLatin1Char(' ') + c.args.join(u' ')).toStdString());
        const ToolRun r = runTool(tool, c.args);
        EXPECT_EQ(r.rc, c.rc) << r.err.toStdString();
        for (const QString &line : r.err.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(tool + QStringLiteral(": "))) << line.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("This plugin does not support"))) << r.err.toStdString();
    }
}
