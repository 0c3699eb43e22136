// Another program in the way of a reader: a sqlite3 shell holding an SQLite
// file locked (an exclusive transaction) until the test lets go.
#pragma once
#include "common/TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace vdtest {

class SqliteLock {
public:
    explicit SqliteLock(const QString &file)
    {
        m_shell.start(QStringLiteral("sqlite3"), {file});
        if (!m_shell.waitForStarted(kEventDeadlineMs))
            return;
        // In the rollback journal's mode the lock is taken at BEGIN.
        m_shell.write("BEGIN EXCLUSIVE; SELECT 'held';\n");
        QByteArray out;
        while (!out.contains("held") && m_shell.waitForReadyRead(kEventDeadlineMs))
            out += m_shell.readAllStandardOutput();
        m_holding = out.contains("held");
    }
    ~SqliteLock() { Release(); }
    SqliteLock(const SqliteLock &) = delete;
    SqliteLock &operator=(const SqliteLock &) = delete;

    bool Holding() const { return m_holding; }
    // Ends the transaction and waits until the shell has let go of the file.
    void Release()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(kEventDeadlineMs))
            m_shell.kill(), m_shell.waitForFinished();
        m_holding = false;
    }

private:
    QProcess m_shell;
    bool m_holding = false;
};

} // namespace vdtest
