// An export reads the font files it shapes from once for the whole run. A
// letter-spaced memo goes to the page through a metafile of its own, a
// turned one through a vector canvas of its own, and one of automatic width
// is drawn once to learn its width: a run of many such memos opens no face
// more often than a run of one. The opens are counted in vd-export itself,
// by a helper preloaded into it that writes down each font file opened,
// whoever opens it.
#include "PdfInk.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

namespace shapingfaces {

using namespace pdftest;

// The font files opened by one export of the memos, by name, with how often.
QMap<QString, int> fontOpens(const QList<MemoRow> &memos, QString &failure)
{
    QMap<QString, int> opens;
#if !defined(VD_EXPORT_TOOL) || !defined(VD_FONT_OPEN_LOG)
    (void)memos;
    (void)failure;
#else
    vdtest::TempDir tmp;
    const QString vd3 = tmp.file(QStringLiteral("memos.vd3")), pdf = tmp.file(QStringLiteral("memos.pdf"));
    const QString log = tmp.file(QStringLiteral("opens.log"));
    if (!vdtest::writeFile(vd3, memoRowsTemplate(memos))) {
        failure = QStringLiteral("the template could not be written");
        return opens;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VD_FONT_OPEN_LOG));
    env.insert(QStringLiteral("VD_TEST_FONT_OPEN_LOG"), log);
    // A sanitizer's runtime wants to be loaded first; the helper comes before it.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VD_EXPORT_TOOL), {QStringLiteral("--pdf"), pdf, vd3});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        failure = QStringLiteral("vd-export failed: ") + QString::fromUtf8(p.readAll());
        return opens;
    }
    for (const QByteArray &line : vdtest::readFile(log).split('\n'))
        if (!line.isEmpty())
            ++opens[QFileInfo(QString::fromLocal8Bit(line)).fileName()];
#endif
    return opens;
}

QString listed(const QMap<QString, int> &opens)
{
    QStringList out;
    for (auto it = opens.begin(); it != opens.end(); ++it)
        out << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return out.join(QStringLiteral(", "));
}

} // namespace shapingfaces

// Latin, Arabic (a stand-in face's), digits and Hebrew in Arial, read right
// to left: one memo, then ten.
class PdfShapingFaces : public ::testing::TestWithParam<const char *> {};

TEST_P(PdfShapingFaces, FaceFilesReadOncePerRun)
{
#if !defined(VD_EXPORT_TOOL) || !defined(VD_FONT_OPEN_LOG)
    GTEST_SKIP() << "vd-export or the open log is not built";
#endif
    using namespace shapingfaces;
    const MemoRow memo{QStringLiteral("Arial"), 0, QStringLiteral(u"Price مرحبا 42 שלום end"),
                       QStringLiteral(R"(RTLReading="True" )") + QString::fromLatin1(GetParam())};
    QString failure;
    const QMap<QString, int> one = fontOpens({memo}, failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QMap<QString, int> many = fontOpens(QList<MemoRow>(10, memo), failure);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The memo's own face and the Arabic stand-in are among those read.
    ASSERT_TRUE(one.contains(QFileInfo(FontFilePath(QStringLiteral("Arial"), 400, false)).fileName()))
        << listed(one).toStdString();
    ASSERT_GE(one.size(), 2) << listed(one).toStdString();
    EXPECT_EQ(listed(many).toStdString(), listed(one).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Memos, PdfShapingFaces,
                         ::testing::Values(R"(CharSpacing="1" )", R"(Rotation="90" )", R"(AutoWidth="True" )"));
