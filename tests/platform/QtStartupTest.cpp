// What a program settles before its QApplication: the platform it runs on
// and a runtime folder Qt accepts without a warning.
#include "common/TestSupport.h"
#include "platform/QtStartup.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or clears environment variables for one test and puts them back.
class EnvironmentScope {
public:
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so no change
    // reaches the next test.
    ~EnvironmentScope()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            // A null entry marks a variable that was not set, which must be removed again rather
            // than set to nothing.
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        // Has to come before the change, or the value saved would be the new one.
        remember(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    void remember(const char *name)
    {
        // Only the value from before the first set() counts: XDG_RUNTIME_DIR is set twice in one
        // test below, and the second call must not save the first one's work.
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    QMap<QByteArray, QByteArray> m_saved;
};

// Global because a Qt message handler is a plain function and can capture nothing.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        g_warnings << text;
}

} // namespace

TEST(QtStartup, PlatformFollowsWhetherWindowsAreShownAndThereIsADisplay)
{
    // A null display or platform means the variable is unset; a null chosen expects
    // QT_QPA_PLATFORM to hold nothing afterwards.
    const struct {
        bool windows;
        const char *display;
        const char *platform; // the caller's QT_QPA_PLATFORM
        bool usable;
        const char *chosen;
    } cases[] = {
        {false, nullptr, nullptr, true, "offscreen"},
        {false, ":0", nullptr, true, "offscreen"},
        {true, ":0", nullptr, true, nullptr},
        {true, nullptr, nullptr, false, nullptr},
        {true, nullptr, "offscreen", true, "offscreen"},
        {false, nullptr, "minimal", true, "minimal"},
    };
    for (const auto &c : cases) {
        // One scope per row, so a platform chosen in one row is gone before the next.
        EnvironmentScope env;
        env.set("DISPLAY", c.display ? QByteArray(c.display) : QByteArray());
        // Cleared so that the display column alone says whether there is a display.
        env.set("WAYLAND_DISPLAY", QByteArray());
        env.set("QT_QPA_PLATFORM", c.platform ? QByteArray(c.platform) : QByteArray());
        EXPECT_EQ(vdPrepareQtStartup(c.windows), c.usable) << c.windows << " " << (c.display ? c.display : "-");
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chosen ? QByteArray(c.chosen) : QByteArray())
            << c.windows << " " << (c.display ? c.display : "-");
    }
    // The first 30 characters are compared; the wording after them is free.
    EXPECT_EQ(vdNoDisplayMessage(QStringLiteral("vendari")).left(30), QStringLiteral("vendari: no display to show wi"));
}

TEST(QtStartup, MissingRuntimeFolderIsMadeOursAndQtSaysNothing)
{
    // Declared before env and so destroyed after it: TMPDIR is put back while tmp still exists.
    vdtest::TempDir tmp;
    EnvironmentScope env;
    env.set("TMPDIR", QFile::encodeName(tmp.path()));
    env.set("XDG_RUNTIME_DIR", QByteArray());
    env.set("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // A folder of that name left with loose permissions is tightened.
    const QString expected = tmp.path() + QStringLiteral("/runtime-%1").arg(::geteuid());
    ASSERT_TRUE(QDir().mkpath(expected));
    // The mode mkpath gives depends on the umask; chmod makes it 0755 for certain.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);

    vdPrepareQtStartup(false);
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    // The mask drops the file type bits: 040700 becomes 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    g_warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collectWarnings);
    // Qt checks the folder's owner and permissions here and warns if they are wrong, so the
    // handler surrounds just this call.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(old);
    EXPECT_EQ(runtime, expected);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();

    // A runtime folder of the session's own stays as it is.
    env.set("XDG_RUNTIME_DIR", QFile::encodeName(tmp.path()));
    // TMPDIR still names tmp, so a folder chosen afresh would end in /runtime-1000 for user 1000
    // and fail the comparison.
    vdPrepareQtStartup(false);
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), tmp.path());
}
