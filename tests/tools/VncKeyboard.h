// Keys typed into the window of a tool run on Qt's "vnc" platform, as a user
// types them: the test is the VNC client (RFB 3.3, no authentication) and
// sends key presses and releases by their X key symbols. No display server
// is needed.
#pragma once
#include "common/TestSupport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace toolstest {

namespace keysym {
inline constexpr quint32 Control = 0xffe3, Alt = 0xffe9;
}

inline sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The environment of a tool whose window the test types into on port. Qt's
// VNC platform leaves its server and frame buffers to the end of the
// process: the leak checker of a sanitized build is told so, in a file of
// the folder given, and not to list what it let go on the tool's stderr.
inline void useVncPlatform(QProcessEnvironment &env, quint16 port, const QString &folder)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1280x800:port=%1").arg(port));
    const QString suppressions = folder + QStringLiteral("/vnc-leaks.supp");
    QFile file(suppressions);
    if (file.open(QIODevice::WriteOnly) && file.write("leak:libqvnc.so\n") > 0 && file.flush()) {
        const QString before = env.value(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   (before.isEmpty() ? QString() : before + QLatin1Char(':')) + QStringLiteral("suppressions=") + suppressions + QStringLiteral(":print_suppressions=0"));
    }
}

class VncKeyboard {
public:
    VncKeyboard() = default;
    ~VncKeyboard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    VncKeyboard(const VncKeyboard &) = delete;
    VncKeyboard &operator=(const VncKeyboard &) = delete;

    // Connects to the tool's VNC server (it may still be starting) and shakes
    // hands; false with why when it did not answer in time or as RFB does.
    bool Connect(quint16 port, QString &why)
    {
        const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
        const sockaddr_in a = loopback(port);
        while (m_fd < 0 && !deadline.hasExpired()) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
                ::close(m_fd);
                m_fd = -1;
                QThread::msleep(50);
            }
        }
        if (m_fd < 0) {
            why = QStringLiteral("no VNC server on port %1").arg(port);
            return false;
        }
        // Version 3.3, which every server speaks: the server names the one
        // security type, 1 for none.
        QByteArray version, security, init, name;
        if (!read(12, version) || !version.startsWith("RFB 003.")) {
            why = QStringLiteral("no RFB greeting: ") + QString::fromLatin1(version);
            return false;
        }
        send("RFB 003.003\n");
        if (!read(4, security) || security != QByteArray("\0\0\0\1", 4)) {
            why = QStringLiteral("the server wants authentication or refused the connection");
            return false;
        }
        send(QByteArray(1, '\x01')); // shared
        if (!read(24, init)) {
            why = QStringLiteral("no server initialisation");
            return false;
        }
        int nameLength = 0;
        for (int i = 20; i < 24; ++i)
            nameLength = (nameLength << 8) | quint8(init[i]);
        if (!read(nameLength, name)) {
            why = QStringLiteral("no server name");
            return false;
        }
        return true;
    }

    // One key pressed and let go with the modifier keys held (X key
    // symbols: a letter's is its lower-case code).
    void Type(quint32 key, const QList<quint32> &held = {})
    {
        for (quint32 m : held)
            event(m, true);
        event(key, true);
        event(key, false);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            event(*it, false);
    }

private:
    void event(quint32 key, bool down)
    {
        QByteArray message(8, '\0');
        message[0] = 4; // KeyEvent
        message[1] = down ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            message[4 + i] = char((key >> (24 - 8 * i)) & 0xff);
        send(message);
    }
    void send(const QByteArray &bytes)
    {
        for (qsizetype done = 0; m_fd >= 0 && done < bytes.size();) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }
    bool read(int n, QByteArray &into)
    {
        into.clear();
        const QDeadlineTimer deadline(vdtest::kEventDeadlineMs);
        while (into.size() < n && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[256];
            const ssize_t got = ::recv(m_fd, buffer, size_t(qMin<qsizetype>(n - into.size(), sizeof buffer)), 0);
            if (got <= 0)
                return false;
            into.append(buffer, got);
        }
        return into.size() == n;
    }

    int m_fd = -1;
};

} // namespace toolstest
