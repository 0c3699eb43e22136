// What the tools once let pass without a word: a signature whose placeholder
// the report lacks, a template nested past the reader's limit, an empty raw
// job, a decoder that took the process down; and Ctrl+C during a long run.
#include "ToolRun.h"
#include "common/SaveFaults.h"
#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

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

// Ctrl+C during a run that would go on for hours: the tool stops, says so
// and exits 130, having written nothing.
TEST(ToolRefusals, CtrlCStopsALongRun)
{
    vdtest::TempDir dir;
    const QString endless = dir.file(QStringLiteral("endless.vd3"));
    ASSERT_TRUE(vdtest::writeFile(
        endless, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport Version=\"2023.2\">"
                 "<TvdxReportPage Name=\"Page1\" PaperWidth=\"50\" PaperHeight=\"30\" PaperSize=\"256\">"
                 "<TvdxMasterData Name=\"Rows\" Left=\"0\" Top=\"0\" Width=\"180\" Height=\"20\" RowCount=\"2000000000\">"
                 "<TvdxMemoView Name=\"Row\" Left=\"0\" Top=\"0\" Width=\"180\" Height=\"20\" Text=\"row\"/>"
                 "</TvdxMasterData></TvdxReportPage></TvdxReport>\n"));
    const QString out = dir.file(QStringLiteral("out"));
    const struct {
        const char *tool;
        QStringList args;
    } cases[] = {
        {"vd-prepare", {endless}},
        {"vd-export", {"--save", out + ".vp3", endless}},
        {"vd-export", {"--pdf", out + ".pdf", endless}},
        {"vd-zpl", {endless, "-o", out + ".zpl"}},
    };
    for (const auto &c : cases) {
        QProcess p;
        p.setProcessEnvironment(bareEnvironment());
        p.start(toolPath(QString::fromLatin1(c.tool)), c.args);
        ASSERT_TRUE(p.waitForStarted());
        // The signal goes once the tool catches it (its handler is set just
        // before the run starts), never before.
        const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
        bool caught = false;
        for (QDeadlineTimer deadline(120000); !caught && !deadline.hasExpired() && p.state() == QProcess::Running;) {
            QFile f(status);
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &line : f.readAll().split('\n'))
                    if (line.startsWith("SigCgt:"))
                        caught = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1;
            if (!caught)
                QThread::msleep(20);
        }
        ASSERT_TRUE(caught) << c.tool << " never set its Ctrl+C handler: " << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(120000)) << c.tool << " went on after Ctrl+C";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.tool;
        EXPECT_EQ(p.exitCode(), 130) << c.tool;
        EXPECT_TRUE(p.readAllStandardError().contains("stopped")) << c.tool;
    }
    // Only the PDF that streams its pages as they are made keeps them, as a
    // finished document.
    EXPECT_EQ(vdtest::filesIn(dir.path()), (QStringList{"endless.vd3", "out.pdf"}));
    const QByteArray pdf = vdtest::readFile(out + ".pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF"));
}
