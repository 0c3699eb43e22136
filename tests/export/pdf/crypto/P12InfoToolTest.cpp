// The command-line view of a certificate file.
#include "CertFiles.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#ifdef VD_P12INFO_TOOL
// Runs the tool as a child process on good and bad input and checks what a calling script would
// see: exit code, standard output and standard error. The expected codes are 0 for a file that can
// sign, 1 for one that cannot and 2 when the password argument is left out. A single QProcess
// serves all runs, so each must have finished before the next start.
TEST(P12InfoTool, PrintsStatusNamesChainAndLog)
{
    if (!certtest::haveOpenssl())
        GTEST_SKIP() << "openssl not installed";
    certtest::selfSigned(QStringLiteral("signer"), QStringLiteral("/CN=Signer/O=Firm/C=DE"));
    const QString file = certtest::p12(QStringLiteral("signer"), QStringLiteral("signer"), {QStringLiteral("signer")},
                                       QStringLiteral("secret"));
    QProcess p;
    p.start(QStringLiteral(VD_P12INFO_TOOL), {file, QStringLiteral("secret")});
    // Asserted because an exit code means nothing while the tool is still running.
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(QStringLiteral("Status: 0 ssOK\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("CommonName: Signer\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("DistinguishedName: CN=Signer, O=Firm, C=DE\n")));
    // The file holds just the self-signed certificate, so the chain is the signer alone.
    EXPECT_TRUE(out.contains(QStringLiteral("ChainLen: 1\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("Log:\n  OID_pkcs7_data\n  AuthSafe.Count: 2\n")));

    p.start(QStringLiteral(VD_P12INFO_TOOL), {file, QStringLiteral("wrong")});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 1);
    // The number before the name is the status, which here happens to equal the exit code.
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("Status: 1 ssWrongPassword\n"));
    // The failure is said on standard error too, where scripts look for it.
    EXPECT_EQ(p.readAllStandardError(), "vd-p12info: " + file.toUtf8() + " cannot sign: the password is wrong\n");

    // Made from the good file's path, which keeps it beside that file.
    const QString garbage = file + QStringLiteral(".garbage");
    {
        // The inner scope closes the file, so its bytes are written out before the tool opens it.
        QFile g(garbage);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("this is no certificate file");
    }
    // Nothing creates the second path, so the loop covers both unreadable content and an absent
    // file.
    for (const QString &bad : {garbage, file + QStringLiteral(".missing")}) {
        p.start(QStringLiteral(VD_P12INFO_TOOL), {bad, QStringLiteral("secret")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1) << bad.toStdString();
        const QByteArray err = p.readAllStandardError();
        // Only the prefix and the path are fixed, as the two failures have different causes to
        // report.
        EXPECT_TRUE(err.startsWith("vd-p12info: ") && err.contains(bad.toUtf8())) << err.constData();
    }

    p.start(QStringLiteral(VD_P12INFO_TOOL), {file});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 2);
}
#endif
