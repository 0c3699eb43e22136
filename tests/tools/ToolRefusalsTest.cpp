// What the tools once let pass without a word: a signature whose placeholder
// the report lacks, a template nested past the reader's limit, an empty raw
// job, a decoder that took the process down; and Ctrl+C during a long run.
#include "StoredPicture.h"
#include "ToolRun.h"
#include "common/HostileSvg.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <vector>

using namespace toolstest;

namespace {

QString refusalTemplate(const char *name) { return vdtest::dataPath(QStringLiteral("tools/") + QLatin1String(name)); }

// A template whose objects nest `depth` levels below the page.
QByteArray nestedTemplate(int depth)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                     "<TvdxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\" PaperSize=\"256\">";
    for (int i = 0; i < depth; ++i)
        xml += "<TvdxMemoView Name=\"M" + QByteArray::number(i) + "\" Left=\"1\" Top=\"1\" Width=\"10\" Height=\"10\">";
    for (int i = 0; i < depth; ++i)
        xml += "</TvdxMemoView>";
    return xml + "</TvdxReportPage></TvdxReport>\n";
}

} // namespace

TEST(ToolRefusals, WhatWasSilentlyIgnoredIsAnError)
{
    vdtest::TempDir dir;
    const QString garbage = dir.file(QStringLiteral("garbage.p12"));
    ASSERT_TRUE(vdtest::writeFile(garbage, "not a certificate"));
    const QString deep = dir.file(QStringLiteral("deep.vd3"));
    ASSERT_TRUE(vdtest::writeFile(deep, nestedTemplate(300)));
    const QString shallow = dir.file(QStringLiteral("shallow.vd3"));
    ASSERT_TRUE(vdtest::writeFile(shallow, nestedTemplate(40)));
    const QString empty = dir.file(QStringLiteral("empty.zpl"));
    ASSERT_TRUE(vdtest::writeFile(empty, ""));
    const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl"));
    const QString pdf2 = dir.file(QStringLiteral("out2.pdf")), zpl2 = dir.file(QStringLiteral("out2.zpl"));
    const struct {
        const char *tool;
        QStringList args;
        const char *message;
        QString notWritten;
    } cases[] = {
        {"vd-export",
         {"--pdf", pdf, "--signature", "Sig1", garbage, "pw", refusalTemplate("every-kind.vd3")},
         "--signature Sig1: the report has no signature placeholder \"Sig1\"",
         pdf},
        {"vd-export", {"--pdf", pdf2, deep}, "objects nested deeper than 256 levels", pdf2},
        {"vd-zpl", {deep, "-o", zpl}, "objects nested deeper than 256 levels", zpl},
        {"vd-zpl", {"--raw", empty, "-o", zpl2}, "is empty: there is nothing to print", zpl2},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args);
        const std::string what = std::string(c.tool) + " " + c.args.join(u' ').toStdString();
        EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << what << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.notWritten)) << what;
    }
    // Nesting within the limit still reads.
    const ToolRun ok = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, shallow});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
}

// A file cut short (a copy that broke off, a full disk at the writer's end)
// is no report: however well-formed the part that is there, every tool that
// reads it refuses it by name and writes nothing. It once loaded as an empty
// or a blank report, and --save wrote that back.
TEST(ToolRefusals, AFileCutShortIsRefusedByName)
{
    vdtest::TempDir dir;
    const QByteArray prepared = vdtest::readFile(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")));
    const QByteArray templ = vdtest::readFile(refusalTemplate("every-kind.vd3"));
    const qsizetype sources = prepared.indexOf("<sourcepages>");
    const qsizetype sourcesEnd = prepared.indexOf("</sourcepages>") + 14;
    const qsizetype lastPage = templ.lastIndexOf("</TvdxReportPage>");
    ASSERT_GT(sources, 0);
    ASSERT_GT(sourcesEnd, sources);
    ASSERT_GT(lastPage, 0);
    const QString beforeSources = dir.file(QStringLiteral("before-sources.vp3"));
    const QString afterSources = dir.file(QStringLiteral("after-sources.vp3"));
    const QString cutTemplate = dir.file(QStringLiteral("cut.vd3"));
    ASSERT_TRUE(vdtest::writeFile(beforeSources, prepared.left(sources)));
    ASSERT_TRUE(vdtest::writeFile(afterSources, prepared.left(sourcesEnd)));
    ASSERT_TRUE(vdtest::writeFile(cutTemplate, templ.left(lastPage)));
    const QString pdf = dir.file(QStringLiteral("out.pdf")), vp3 = dir.file(QStringLiteral("out.vp3"));
    const QString png = dir.file(QStringLiteral("out.png")), zpl = dir.file(QStringLiteral("out.zpl"));
    const struct {
        const char *tool;
        QStringList args;
        const char *endsBefore;
        QString notWritten;
    } cases[] = {
        {"vd-export", {"--pdf", pdf, beforeSources}, "</preparedreport>", pdf},
        {"vd-export", {"--pdf", pdf, afterSources}, "</preparedreport>", pdf},
        {"vd-export", {"--save", vp3, afterSources}, "</preparedreport>", vp3},
        {"vd-preview", {afterSources, "--grab", png}, "</preparedreport>", png},
        {"vd-export", {"--pdf", pdf, cutTemplate}, "</TvdxReport>", pdf},
        {"vd-zpl", {cutTemplate, "-o", zpl}, "</TvdxReport>", zpl},
    };
    for (const auto &c : cases) {
        const ToolRun r = runTool(QString::fromLatin1(c.tool), c.args);
        const std::string what = std::string(c.tool) + " " + c.args.join(u' ').toStdString();
        EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("the file is cut short (it ends before %1)")
                                       .arg(QString::fromLatin1(c.endsBefore))))
            << what << ": " << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.notWritten)) << what;
    }
    // The whole file still reads.
    const QString whole = dir.file(QStringLiteral("whole.vp3"));
    ASSERT_TRUE(vdtest::writeFile(whole, prepared));
    const ToolRun ok = runTool(QStringLiteral("vd-export"), {"--pdf", pdf, whole});
    EXPECT_EQ(ok.rc, 0) << ok.err.toStdString();
}

// Wherever a file is cut (right after its XML declaration, inside a tag, one
// byte short of its end, or nothing at all), and whatever other kind of file
// stands in its place, every tool that reads it refuses it by name, exits 1
// and writes nothing. A file of only its declaration once passed for an
// empty report (a 0-page PDF, a blank .vp3 written back, exit 0), a
// template of another kind for a blank one with a warning, and a cut inside
// a tag said only "Invalid file format".
TEST(ToolRefusals, AFileCutAnywhereOrOfAnotherKindIsRefused)
{
    vdtest::TempDir dir;
    struct Kind {
        const char *ext;
        QByteArray whole;
        const char *root;
        const char *otherRoot;
    };
    const Kind kinds[] = {
        {"vd3", vdtest::readFile(refusalTemplate("every-kind.vd3")), "TvdxReport", "preparedreport"},
        {"vp3", vdtest::readFile(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3"))), "preparedreport",
         "TvdxReport"},
    };
    const QString pdf = dir.file(QStringLiteral("out.pdf")), vp3 = dir.file(QStringLiteral("out.vp3"));
    const QString png = dir.file(QStringLiteral("out.png")), zpl = dir.file(QStringLiteral("out.zpl"));
    for (const Kind &k : kinds) {
        ASSERT_GT(k.whole.size(), 1000) << k.ext;
        const QByteArray &whole = k.whole;
        const qsizetype declarationEnd = whole.indexOf("?>") + 2;
        // Inside a tag well within the root, five bytes after its "<".
        qsizetype tag = whole.indexOf('<', whole.size() / 2);
        while (tag > 0 && whole.indexOf('>', tag) - tag < 10)
            tag = whole.indexOf('<', tag + 1);
        ASSERT_GT(tag, 0) << k.ext;
        const QByteArray trimmed = whole.trimmed();
        const QString other = QString::fromLatin1(k.ext) == QLatin1String("vd3")
                                  ? vdtest::dataPath(QStringLiteral("preview/three-pages.vp3"))
                                  : refusalTemplate("every-kind.vd3");
        const struct {
            const char *what;
            QByteArray bytes;
            QString message;
        } cuts[] = {
            {"empty", QByteArray(), QStringLiteral("Invalid file format: the file is empty")},
            {"after its declaration", whole.left(declarationEnd) + "\n",
             QStringLiteral("Invalid file format: the file is cut short (it ends after its XML declaration)")},
            {"inside a tag", whole.left(tag + 5),
             QStringLiteral("Invalid file format: the file is cut short (it ends before </%1>)").arg(k.root)},
            {"one byte short", trimmed.left(trimmed.size() - 1),
             QStringLiteral("Invalid file format: the file is cut short (it ends before </%1>)").arg(k.root)},
            {"of another kind", vdtest::readFile(other),
             QString::fromLatin1(k.ext) == QLatin1String("vd3")
                 ? QStringLiteral("Invalid file format: %1 cannot be read as TvdxReport").arg(k.otherRoot)
                 : QStringLiteral("Invalid file format: %1 cannot be read as a prepared report").arg(k.otherRoot)},
        };
        const QString file = dir.file(QStringLiteral("cut.") + QLatin1String(k.ext));
        QList<QPair<QString, QStringList>> tools = {
            {"vd-export", {"--pdf", pdf, file}},
            {"vd-export", {"--save", vp3, file}},
        };
        if (QLatin1String(k.ext) == QLatin1String("vd3"))
            tools += {{"vd-zpl", {file, "-o", zpl}}, {"vd-prepare", {file}}, {"vd-render", {file, png}}};
        else
            tools += {{"vd-preview", {file, "--grab", png}}};
        int turn = 0;
        for (const auto &cut : cuts) {
            ASSERT_TRUE(vdtest::writeFile(file, cut.bytes));
            // Every tool reads the file cut after its declaration; the other
            // cuts go to the tools in turn (they read through three loaders).
            QList<QPair<QString, QStringList>> runs = tools;
            if (QLatin1String(cut.what) != QLatin1String("after its declaration"))
                runs = {tools[turn++ % tools.size()]};
            for (const auto &[tool, args] : runs) {
                const std::string what = std::string(k.ext) + " " + cut.what + ": " + tool.toStdString() + " " +
                                         args.join(u' ').toStdString();
                const ToolRun r = runTool(tool, args);
                EXPECT_EQ(r.rc, 1) << what << ": " << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(file + QStringLiteral(": ") + cut.message)) << what << ": " << r.err.toStdString();
                for (const QString &out : {pdf, vp3, png, zpl})
                    EXPECT_FALSE(QFileInfo::exists(out)) << what << ": wrote " << out.toStdString();
            }
        }
    }
}

// A picture whose bytes are damaged (cut short, or with a chunk that fails
// its check), whose stored value claims more bytes than it holds or whose
// hexadecimal text is cut, and a GIF cut in its image: the tools name it as
// they name every other value of a template they leave out, and refuse the
// template (exit 1, nothing written), since the output would lack the
// picture. Stored data that ended early and a cut GIF once vanished from
// every output without a word, and a damaged PNG was named yet passed.
TEST(ToolRefusals, ADamagedPictureIsNamed)
{
    vdtest::TempDir dir;
    const StoredPicture picture(refusalTemplate("every-kind.vd3"), "Picture1");
    ASSERT_TRUE(picture.found());
    const QByteArray png = StoredPicture::png(), gifKind = StoredPicture::kind("TvdxGIFGraphic");
    const QByteArray good = picture.pngFile();
    QByteArray badCrc = good;
    const qsizetype idat = badCrc.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    badCrc[idat + 6] = char(badCrc[idat + 6] ^ 0x5a);
    const QByteArray gif = vdtest::readFile(vdtest::dataPath(QStringLiteral("gif/noise256.gif")));
    ASSERT_GT(gif.size(), 10000);
    const QByteArray hex = picture.stored(png, good).toHex().toUpper();
    const QByteArray svgKind = StoredPicture::kind("TvdxSVGGraphic");
    struct Damaged {
        std::string what;
        QByteArray templ;
        QString why; // after "left out: "
        bool pdfOnly = false; // the tools share the loading: one of them reads it
    };
    std::vector<Damaged> pictures = {
        {"a PNG cut to 60 bytes", picture.with(png, good.left(60)), ""},
        {"a PNG chunk that fails its check", picture.with(png, badCrc), ""},
        {"a stored length past its end", picture.with(png, good, 1000), "its stored data ends early"},
        {"its hexadecimal text cut", picture.withHex(hex.left((hex.size() / 2) | 1)), "its stored data ends early"},
        {"a GIF cut in its image", picture.with(gifKind, gif.left(gif.size() / 2)), "TGif: Unexpected end of file"},
    };
    // SVG pictures that cannot be read (garbage, cut, nested past the
    // reader's limits) vanished without a word.
    for (const vdtest::HostileSvg &h : vdtest::hostileSvgs())
        pictures.push_back({std::string("an SVG: ") + h.what, picture.with(svgKind, h.file),
                            QStringLiteral("The SVG image is not valid: ") + QLatin1String(h.why), true});
    // The template rebuilt around an untouched picture, a PNG, a GIF or an SVG,
    // loads without a word but the one that names what keeps its labels from
    // the quick road.
    for (const QByteArray &same :
         {picture.with(png, good), picture.with(gifKind, gif), picture.with(svgKind, vdtest::goodSvg())}) {
        const QString file = dir.file(QStringLiteral("same.vd3"));
        ASSERT_TRUE(vdtest::writeFile(file, same));
        const ToolRun clean = runTool(QStringLiteral("vd-zpl"), {file, "-o", dir.file(QStringLiteral("same.zpl"))});
        EXPECT_EQ(clean.rc, 0) << clean.err.toStdString();
        EXPECT_TRUE(clean.err.startsWith(QStringLiteral("vd-zpl: labels went through the report engine, which is slower: ")))
            << clean.err.toStdString();
        EXPECT_EQ(clean.err.count(u'\n'), 1) << clean.err.toStdString();
    }
    const QString pdf = dir.file(QStringLiteral("out.pdf")), zpl = dir.file(QStringLiteral("out.zpl"));
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.what);
        const QString damaged = dir.file(QStringLiteral("damaged.vd3"));
        ASSERT_TRUE(vdtest::writeFile(damaged, p.templ));
        for (const QStringList &args : {QStringList{"--pdf", pdf, damaged}, QStringList{damaged, "-o", zpl}}) {
            if (p.pdfOnly && args.first() != QLatin1String("--pdf"))
                continue;
            const QString tool = args.first() == QLatin1String("--pdf") ? QStringLiteral("vd-export")
                                                                        : QStringLiteral("vd-zpl");
            const ToolRun r = runTool(tool, args);
            EXPECT_EQ(r.rc, 1) << tool.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(damaged + QStringLiteral(": Picture of Picture1 cannot be read and is left out: ") +
                                       p.why))
                << tool.toStdString() << ": " << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(pdf) || QFileInfo::exists(zpl)) << tool.toStdString() << ": wrote its output";
        }
    }
}

// A 300-dpi page with a Code 128 and a QR code: the decoding library's own
// search of smaller copies aborted the process on it.
TEST(ToolRefusals, ZxdecodeReadsAPageWithALinearAndAMatrixCode)
{
    vdtest::TempDir dir;
    const QString page = dir.file(QStringLiteral("page.png"));
    const ToolRun drawn =
        runTool(QStringLiteral("vd-render"), {refusalTemplate("code128-and-qr.vd3"), page, "--scale", "3"});
    ASSERT_EQ(drawn.rc, 0) << drawn.err.toStdString();
    const ToolRun r = runTool(QStringLiteral("vd-zxdecode"), {page, "--format"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    QStringList lines = r.outText().split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Code128 ]C0 ABC-12345-XYZ", "QRCode ]Q1 https://example.test/path?q=1234567890"}));
}

namespace {

// A one-memo template whose script never ends: in the memo's event handler
// (VevuvaRirivo) or in the main block (JScript).
QByteArray loopingTemplate(bool inEvent)
{
    const QByteArray script =
        inEvent ? "ScriptLanguage=\"VevuvaRirivo\" ScriptText.Text=\"procedure Memo1OnBeforePrint(Sender: TvdxComponent);"
                  "&#13;&#10;begin&#13;&#10;  while True do ;&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\""
                : "ScriptLanguage=\"JScript\" ScriptText.Text=\"var n = 0;&#13;&#10;while (true) { n++; }\"";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport " + script +
           ">\n<TvdxDataPage Name=\"Data\"/>\n<TvdxReportPage Name=\"Page1\" PaperWidth=\"58\" PaperHeight=\"40\" "
           "PaperSize=\"256\">\n<TvdxReportTitle Name=\"ReportTitle1\" Height=\"40\" Width=\"219\">\n"
           "<TvdxMemoView Name=\"Memo1\" Left=\"7\" Top=\"3\" Width=\"200\" Height=\"18\" "
           "OnBeforePrint=\"Memo1OnBeforePrint\" Text=\"Hello\"/>\n</TvdxReportTitle>\n</TvdxReportPage>\n</TvdxReport>\n";
}

// A template of `objects` memos on one page: loading and drawing it take
// seconds and read no flag, so the watchdog is what ends a stopped run.
QByteArray crowdedTemplate(int objects)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                     "<TvdxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">"
                     "<TvdxReportTitle Name=\"Title\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"1000\">";
    for (int i = 0; i < objects; ++i)
        xml += "<TvdxMemoView Name=\"M" + QByteArray::number(i) + "\" Left=\"" + QByteArray::number(i % 70 * 10) +
               "\" Top=\"" + QByteArray::number(i / 70 % 100 * 10) + "\" Width=\"10\" Height=\"10\" Text=\"x\"/>";
    return xml + "</TvdxReportTitle></TvdxReportPage></TvdxReport>\n";
}

// The same for an SVG picture of `shapes` paths.
QByteArray crowdedSvg(int shapes)
{
    QByteArray xml = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">";
    for (int i = 0; i < shapes; ++i)
        xml += "<path fill=\"#" + QByteArray::number(0x100000 + i % 0xEFFFFF, 16) + "\" d=\"M" +
               QByteArray::number(i % 100) + " 0 L100 " + QByteArray::number(i % 97) + " L0 100 Z\"/>";
    return xml + "</svg>\n";
}

// A prepared report of `pages` copies of a stored report's first page.
QByteArray manyPages(int pages)
{
    const QByteArray stored = vdtest::readFile(vdtest::dataPath(QStringLiteral("preview/three-pages.vp3")));
    const qsizetype list = stored.indexOf("<previewpages>") + qsizetype(sizeof "<previewpages>") - 1;
    const qsizetype end = stored.indexOf("</page0>", list) + qsizetype(sizeof "</page0>") - 1;
    return stored.left(stored.indexOf("<logicalpagenumbers>")) + "<previewpages>" +
           stored.mid(list, end - list).repeated(pages) + stored.mid(stored.indexOf("</previewpages>"));
}

// Everything in a folder, files and folders alike.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A test case per kind of long work.
enum class LongWork { EndlessRows, LoopInAHandler, LoopInTheMainBlock, CrowdedPage, CrowdedPicture, ManyPages };

class ToolRefusalsLongWork : public ::testing::TestWithParam<LongWork> {};

std::string longWorkName(const ::testing::TestParamInfo<LongWork> &info)
{
    const char *const names[] = {"EndlessRows", "LoopInAHandler", "LoopInTheMainBlock",
                                 "CrowdedPage", "CrowdedPicture", "ManyPages"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Works, ToolRefusalsLongWork,
                         ::testing::Values(LongWork::EndlessRows, LongWork::LoopInAHandler, LongWork::LoopInTheMainBlock,
                                           LongWork::CrowdedPage, LongWork::CrowdedPicture, LongWork::ManyPages),
                         longWorkName);

// Ctrl+C or SIGTERM, sent once, during a run that would go on for hours (a
// band of endless rows, a report script that loops in an event handler or in
// its main block) or in work that reads no flag (loading and drawing a
// crowded page or picture): the tool stops, names the stop in one whole line
// and exits 130; it writes nothing, leaves no temporary file, and the output
// an earlier run left stays as it was.
TEST_P(ToolRefusalsLongWork, OneSignalStopsTheRunAndKeepsTheOldOutput)
{
    vdtest::TempDir dir;
    // The input of the long work.
    const LongWork work = GetParam();
    const QString input = dir.file(work == LongWork::CrowdedPicture ? QStringLiteral("crowded.svg")
                                   : work == LongWork::ManyPages    ? QStringLiteral("pages.vp3")
                                                                    : QStringLiteral("long.vd3"));
    switch (work) {
    case LongWork::EndlessRows:
        ASSERT_TRUE(vdtest::writeFile(
            input, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                   "<TvdxReportPage Name=\"Page1\" PaperWidth=\"50\" PaperHeight=\"30\" PaperSize=\"256\">"
                   "<TvdxMasterData Name=\"Rows\" Left=\"0\" Top=\"0\" Width=\"180\" Height=\"20\" RowCount=\"2000000000\">"
                   "<TvdxMemoView Name=\"Row\" Left=\"0\" Top=\"0\" Width=\"180\" Height=\"20\" Text=\"row\"/>"
                   "</TvdxMasterData></TvdxReportPage></TvdxReport>\n"));
        break;
    case LongWork::LoopInAHandler: ASSERT_TRUE(vdtest::writeFile(input, loopingTemplate(true))); break;
    case LongWork::LoopInTheMainBlock: ASSERT_TRUE(vdtest::writeFile(input, loopingTemplate(false))); break;
    case LongWork::CrowdedPage: ASSERT_TRUE(vdtest::writeFile(input, crowdedTemplate(60000))); break;
    case LongWork::CrowdedPicture: ASSERT_TRUE(vdtest::writeFile(input, crowdedSvg(200000))); break;
    case LongWork::ManyPages: ASSERT_TRUE(vdtest::writeFile(input, manyPages(20000))); break;
    }
    // The tools' own temporary files go here, where a left one is seen.
    const QString temp = dir.file(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString runtime = dir.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    const QString out = dir.file(QStringLiteral("out"));
    const QStringList outputs = {out + ".vp3", out + ".pdf", out + ".zpl", out + ".png"};
    for (const QString &file : outputs)
        ASSERT_TRUE(vdtest::writeFile(file, "the earlier run's output"));
    const QStringList files = entriesIn(dir.path());
    struct Case {
        const char *tool;
        QStringList args;
        QString line; // on standard error, whole and alone
    };
    QList<Case> cases;
    switch (work) {
    case LongWork::EndlessRows:
    case LongWork::LoopInAHandler:
    case LongWork::LoopInTheMainBlock:
        cases = {
            {"vd-prepare", {input}, "stopped"},
            {"vd-export", {"--save", out + ".vp3", input}, "stopped; " + out + ".vp3 was not written"},
            {"vd-export", {"--pdf", out + ".pdf", input}, "stopped; " + out + ".pdf was not written"},
            {"vd-zpl", {input, "-o", out + ".zpl"}, "stopped; nothing was written or printed"},
        };
        break;
    case LongWork::CrowdedPage:
        cases = {
            {"vd-export", {"--pdf", out + ".pdf", "--save", out + ".vp3", input},
             "stopped; " + out + ".vp3 and " + out + ".pdf were not written"},
            {"vd-render", {input, out + ".png"}, "stopped; " + out + ".png was not written"},
            {"vd-design", {input, "--grab", out + ".png"}, "stopped; " + out + ".png was not written"},
        };
        break;
    case LongWork::CrowdedPicture:
        cases = {{"vd-svg2png", {input, out + ".png", "2000", "2000"}, "stopped; " + out + ".png was not written"}};
        break;
    case LongWork::ManyPages:
        cases = {
            {"vd-preview", {input, "--grab", out + ".png"}, "stopped; " + out + ".png was not written"},
            {"vd-export", {"--pdf", out + ".pdf", input}, "stopped; " + out + ".pdf was not written"},
        };
        break;
    }
    for (const Case &c : cases)
        for (int sig : {SIGINT, SIGTERM}) {
            const std::string what = std::string(c.tool) + " " + c.args.join(u' ').toStdString() +
                                     (sig == SIGINT ? " (SIGINT)" : " (SIGTERM)");
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(toolPath(QString::fromLatin1(c.tool)), c.args);
            ASSERT_TRUE(p.waitForStarted()) << what;
            // The signal goes once the tool catches it (its handler is set
            // just before the run starts), never before.
            const bool caught = vdtest::waitUntil(
                [&] { return p.state() != QProcess::Running || catchesSignal(p.processId(), sig); });
            ASSERT_TRUE(caught && p.state() == QProcess::Running)
                << what << ": the handler was never set: " << p.readAllStandardError().toStdString();
            ASSERT_TRUE(endsOnSignal(p, sig)) << what << ": went on after one signal";
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << what;
            EXPECT_EQ(p.exitCode(), 130) << what;
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
                      (QLatin1String(c.tool) + QStringLiteral(": ") + c.line + u'\n').toStdString())
                << what;
            for (const QString &file : outputs)
                EXPECT_EQ(vdtest::readFile(file), QByteArray("the earlier run's output")) << what << ": " << file.toStdString();
            EXPECT_EQ(entriesIn(dir.path()), files) << what;
            EXPECT_EQ(entriesIn(temp), QStringList()) << what;
        }
}
