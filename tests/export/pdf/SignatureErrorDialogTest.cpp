// The window explaining a certificate that cannot sign, offscreen through the
// UI provider: its words per status, the buttons the caller offers, the
// answer, and the signing log appended to a file the user picks.
#include "export/pdf/dialogs/vdxSignatureErrorDialog.h"
#include "export/pdf/crypto/vdxPDFSignature.h"
#include "export/pdf/signature/vdxPDFSignatureError.h"
#include "common/TestSupport.h"
#include "platform/UiProvider.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A failed signature: no file, then the status wanted and the log lines.
std::unique_ptr<TvdxPDFSignature> failedSignature(int status, const QStringList &log)
{
    auto s = std::make_unique<TvdxPDFSignature>(QString(), QByteArray());
    s->SetStatus(TSignatureSatus(status));
    s->DebugLog().clear();
    s->DebugLog().append(log);
    return s;
}

// HOME in a fresh folder, so the documents folder the log is proposed in is ours.
class ScopedHome {
public:
    explicit ScopedHome(const QString &home)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~ScopedHome()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home, m_config;
    bool m_hadConfig;
};

class SignatureErrorDialog : public ::testing::Test {
protected:
    // Shows the window for s through the provider; act runs on it while it is open.
    int show(TvdxPDFSignature &s, unsigned buttons, std::function<int(TvdxSignatureErrorDialog &)> act)
    {
        ui.OnShowModal = [&](QDialog &dialog) {
            auto *d = qobject_cast<TvdxSignatureErrorDialog *>(&dialog);
            EXPECT_TRUE(d);
            if (!d)
                return int(mrCancel);
            d->show();
            return act(*d);
        };
        const int r = ShowSignatureError(s, buttons);
        ui.OnShowModal = nullptr;
        return r;
    }
    // Near the left edge: a check box takes clicks on its box and text only.
    static void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
};

TEST_F(SignatureErrorDialog, CaptionsAndTheWordsForEachStatus)
{
    const struct {
        int status;
        const char *text;
    } cases[] = {{1, "Wrong password"},
                 {2, "Unknown hash algorithm"},
                 {3, "Unknown chipher algorithm"},
                 {4, "Invalid certificate file"},
                 {5, "Can't parse certificate"},
                 {6, "Prepare signature error"},
                 {7, "Signature digest error"},
                 {8, "Certificate file not found"},
                 {128 + 1, "Wrong password"},
                 {0, "Unknown Signature Error"},
                 {9, "Unknown Signature Error"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        auto s = failedSignature(c.status, {QStringLiteral("step 1")});
        QString label, title, save, ignore, ok, cancel;
        show(*s, mbOK | mbCancel | mbIgnore, [&](TvdxSignatureErrorDialog &d) {
            label = d.lblDescription->text();
            title = d.windowTitle();
            save = d.cbSaveLog->text();
            ignore = d.btnIgnore->text();
            ok = d.btnOk->text();
            cancel = d.btnCancel->text();
            return int(mrOk);
        });
        EXPECT_EQ(label, QString::fromUtf8(c.text));
        EXPECT_EQ(title, QStringLiteral("Signature Error"));
        EXPECT_EQ(save, QStringLiteral("Save Log"));
        EXPECT_EQ(ignore, QStringLiteral("Ignore certificate"));
        EXPECT_EQ(ok, QStringLiteral("OK"));
        EXPECT_EQ(cancel, QStringLiteral("Cancel"));
    }
    ASSERT_FALSE(ui.Prompts().isEmpty());
    EXPECT_EQ(ui.Prompts()[0].kind, QStringLiteral("ShowModal"));
    EXPECT_EQ(ui.Prompts()[0].caption, QStringLiteral("Signature Error"));
}

// Which buttons show, what each click answers, and what closing does.
TEST_F(SignatureErrorDialog, ButtonsOfferedAndTheAnswer)
{
    auto s = failedSignature(ssWrongPassword, {QStringLiteral("x")});
    bool okShown = false, cancelShown = true, ignoreShown = true;
    int r = show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
        okShown = d.btnOk->isVisible();
        cancelShown = d.btnCancel->isVisible();
        ignoreShown = d.btnIgnore->isVisible();
        EXPECT_TRUE(d.btnOk->isDefault());
        click(d.btnOk);
        EXPECT_FALSE(d.isVisible());
        return int(mrOk);
    });
    EXPECT_EQ(r, int(mrOk));
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(ignoreShown);

    r = show(*s, mbCancel | mbIgnore, [&](TvdxSignatureErrorDialog &d) {
        EXPECT_FALSE(d.btnOk->isVisible());
        EXPECT_TRUE(d.btnCancel->isVisible());
        EXPECT_TRUE(d.btnIgnore->isVisible());
        // Ignore sits at the left, Cancel at the right.
        EXPECT_LT(d.btnIgnore->x(), d.width() / 2);
        EXPECT_GT(d.btnCancel->x(), d.width() / 2);
        click(d.btnIgnore);
        return int(mrCancel); // what a plain dialog's exec says for anything but OK
    });
    EXPECT_EQ(r, int(mrIgnore));

    r = show(*s, mbCancel | mbIgnore, [&](TvdxSignatureErrorDialog &d) {
        click(d.btnCancel);
        return int(mrCancel);
    });
    EXPECT_EQ(r, int(mrCancel));

    // The window's close box counts as Cancel.
    r = show(*s, mbCancel | mbIgnore, [&](TvdxSignatureErrorDialog &d) {
        d.close();
        return int(mrCancel);
    });
    EXPECT_EQ(r, int(mrCancel));

    // A provider answering OK unseen, with no OK offered: the first button offered.
    ui.QueueAnswer(mrOk);
    EXPECT_EQ(ShowSignatureError(*s, mbCancel | mbIgnore), int(mrCancel));
}

TEST_F(SignatureErrorDialog, NoSaveLogForAnEmptyLog)
{
    for (const QStringList &log : {QStringList(), QStringList{QStringLiteral(" \t"), QString(QChar(1))}}) {
        auto s = failedSignature(ssCertificateNotFound, log);
        bool shown = true;
        show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
            shown = d.cbSaveLog->isVisible();
            click(d.btnOk);
            return int(mrOk);
        });
        EXPECT_FALSE(shown) << log.join(u'|').toStdString();
    }
    auto s = failedSignature(ssCertificateNotFound, {QStringLiteral("  Reading the file")});
    bool shown = false;
    show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
        shown = d.cbSaveLog->isVisible();
        return int(mrOk);
    });
    EXPECT_TRUE(shown);
}

// "Save Log" proposes VDLog.txt in the documents folder and appends the log to
// the file chosen; cancelling the file dialog saves nothing, the window still closes.
TEST_F(SignatureErrorDialog, SaveLogProposesVDLogAndAppends)
{
    vdtest::TempDir tmp;
    ScopedHome home(tmp.path());
    const QString target = tmp.file("kept.txt");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\n");
    }
    auto s = failedSignature(ssWrongPassword, {QStringLiteral("Loading PFX"), QStringLiteral("MAC check failed")});
    ui.QueueText(target);
    int r = show(*s, mbCancel | mbIgnore, [&](TvdxSignatureErrorDialog &d) {
        click(d.cbSaveLog);
        EXPECT_TRUE(d.cbSaveLog->isChecked());
        click(d.btnCancel);
        return int(mrCancel);
    });
    EXPECT_EQ(r, int(mrCancel));
    const auto saves = [&] {
        QList<HeadlessUiProvider::Prompt> p;
        for (const auto &x : ui.Prompts())
            if (x.kind == QLatin1String("SaveFileName"))
                p << x;
        return p;
    };
    ASSERT_EQ(saves().size(), 1);
    const QString proposed = saves()[0].text.section(u'|', 0, 0);
    EXPECT_EQ(proposed, tmp.path() + QStringLiteral("/Documents/VDLog.txt"));
    EXPECT_TRUE(QFileInfo(tmp.path() + QStringLiteral("/Documents")).isDir());
    EXPECT_EQ(vdtest::readFile(target), QByteArray("earlier run\nLoading PFX\nMAC check failed\n\n"));

    // A second save appends again; a name without extension gets ".txt".
    ui.QueueText(tmp.file("bare"));
    show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
        click(d.cbSaveLog);
        click(d.btnOk);
        return int(mrOk);
    });
    EXPECT_TRUE(QFile::exists(tmp.file("bare.txt")));

    // Cancelled file dialog: nothing written.
    ui.ClearPrompts();
    ui.QueueText(QString());
    r = show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
        click(d.cbSaveLog);
        click(d.btnOk);
        return int(mrOk);
    });
    EXPECT_EQ(r, int(mrOk));
    EXPECT_EQ(saves().size(), 1);
    EXPECT_EQ(vdtest::readFile(target), QByteArray("earlier run\nLoading PFX\nMAC check failed\n\n"));

    // Unchecked: no file dialog at all.
    ui.ClearPrompts();
    show(*s, mbOK, [&](TvdxSignatureErrorDialog &d) {
        click(d.btnOk);
        return int(mrOk);
    });
    EXPECT_TRUE(saves().isEmpty());
}

TEST_F(SignatureErrorDialog, ScreenshotShowsTheText)
{
    auto s = failedSignature(ssWrongPassword, {QStringLiteral("x")});
    TvdxSignatureErrorDialog d;
    d.Setup(*s, mbCancel | mbIgnore);
    d.show();
    const QImage shot = d.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(441, 122));
    // The label's area holds drawn text: dark pixels on the light face.
    const QRect label = d.lblDescription->geometry();
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 96;
    EXPECT_GT(dark, 20);
}

// Right-to-left: the controls placed by hand change sides.
TEST_F(SignatureErrorDialog, RightToLeftMirrorsTheButtons)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    TvdxSignatureErrorDialog d;
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_GT(d.btnIgnore->x(), d.width() / 2);
    EXPECT_LT(d.btnCancel->x(), d.width() / 2);
    EXPECT_EQ(d.btnCancel->x(), d.width() - 354 - 75);
}

TEST_F(SignatureErrorDialog, ToolGrabsTheWindow)
{
#ifdef VD_PDFDIALOG_TOOL
    vdtest::TempDir tmp;
    const QString png = tmp.file("error.png");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VD_PDFDIALOG_TOOL),
            {QStringLiteral("--signature-error"), QStringLiteral("8"), QStringLiteral("--grab"), png});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(441, 122));
    // Unseen (offscreen), the answer is the first button offered.
    for (const auto &[buttons, answer] : {std::pair{"ok", "OK\n"}, std::pair{"cancel-ignore", "Cancel\n"}}) {
        QProcess q;
        q.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        q.setProcessEnvironment(env);
        q.start(QStringLiteral(VD_PDFDIALOG_TOOL), {QStringLiteral("--signature-error"), QStringLiteral("1"),
                                                    QStringLiteral("--buttons"), QString::fromLatin1(buttons)});
        ASSERT_TRUE(q.waitForFinished(vdtest::kEventDeadlineMs));
        EXPECT_EQ(q.exitCode(), 0);
        EXPECT_EQ(q.readAllStandardOutput(), QByteArray(answer)) << buttons;
    }
#else
    GTEST_SKIP() << "built without the vd-pdfdialog tool";
#endif
}

} // namespace
