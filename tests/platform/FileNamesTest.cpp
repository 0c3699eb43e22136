#include "platform/FileNames.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Names come back byte for byte, whatever they hold; those that are UTF-8
// read as the same text Qt makes of them.
TEST(FileNames, KeepEveryByteOfAName)
{
    const QByteArray names[] = {
        "plain.vd3",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80.vd3", // UTF-8, a four-byte character too
        "out\xff.zpl",                                 // Latin-1 and other single bytes
        "\xe9t\xe9.vd3",
        "\xc3(",                 // a sequence cut short
        "\xc0\xaf",              // an overlong slash
        "\xed\xa0\x80\xed\xb0\x80", // surrogates written out
        "\xf4\x90\x80\x80",      // past U+10FFFF
        "\xf0\x9f\x98",          // cut at the end
        "\x80\xbf\xfe",          // loose continuation bytes
    };
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QString text = vdFileNameFromBytes(name);
        EXPECT_EQ(vdFileNameBytes(text), name);
        if (QString::fromUtf8(name).toUtf8() == name)
            EXPECT_EQ(text, QString::fromUtf8(name));
    }
    // A name that is text stays that text.
    EXPECT_EQ(vdFileNameBytes(QStringLiteral("a\u00e9\U0001F600")), QStringLiteral("a\u00e9\U0001F600").toUtf8());
}

// What a name is, for a refusal; and a read that never waits on a FIFO.
TEST(FileNames, OddFilesAreNamedAndNeverWaitedOn)
{
    vdtest::TempDir tmp;
    const QString file = tmp.file("file"), fifo = tmp.file("fifo"), sock = tmp.file("sock");
    ASSERT_TRUE(vdtest::writeFile(file, "bytes"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray sockName = QFile::encodeName(sock);
    ASSERT_LT(size_t(sockName.size()), sizeof address.sun_path);
    std::copy(sockName.cbegin(), sockName.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    const struct {
        QString name;
        QString kind, readError;
    } cases[] = {
        {file, QString(), QString()},
        {fifo, QStringLiteral("a FIFO"), QStringLiteral("Is a FIFO")},
        {sock, QStringLiteral("a socket"), QStringLiteral("Is a socket")},
        {QStringLiteral("/dev/zero"), QStringLiteral("a device"), QStringLiteral("Is a device")},
        {tmp.path(), QStringLiteral("a folder"), qt_error_string(EISDIR)},
        {tmp.file("missing"), QString(), qt_error_string(ENOENT)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(vdOddFileKind(c.name), c.kind);
        QFile f;
        EXPECT_EQ(vdOpenForReading(f, c.name), c.readError);
        EXPECT_EQ(f.isOpen(), c.readError.isEmpty());
    }
}

// A name as a URI SQLite reads back as the same bytes.
TEST(FileNames, UriEscapesAllButPlainBytes)
{
    EXPECT_EQ(vdFileUri(vdFileNameFromBytes("/tmp/a b%?#\xff.sqlite")),
              QStringLiteral("file:///tmp/a%20b%25%3F%23%FF.sqlite"));
}

} // namespace
