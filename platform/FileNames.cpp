/*
 * Carries file names between the bytes the system uses and QString without losing bytes that are
 * not UTF-8, and builds checks, opening and path functions on that. Names go to stat, open and
 * realpath through vdFileNameBytes, and the results of getcwd and realpath come back through
 * vdFileNameFromBytes. The two must therefore stay exact inverses for names that came from the
 * system.
 */
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QUtf8StringView>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Byte 0xFF becomes 0xDCFF, a lone low surrogate. Valid UTF-8 never decodes to one, so an escape
// can't be mistaken for a real character.
constexpr char16_t kByteBase = 0xDC00; // a byte b >= 0x80 that is no UTF-8 is kByteBase + b

bool isEscapedByte(char16_t c) { return c >= kByteBase + 0x80 && c <= kByteBase + 0xFF; }

// The caller must pass no surrogate, as none is checked for here. U+00E9 takes the two-byte branch
// and gives 0xC3 0xA9.
void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

} // namespace

QString vdFileNameFromBytes(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            name += QChar(b);
            ++i;
            continue;
        }
        // least is the smallest code point that needs this length. 0xC0 0xAF would decode to 0x2F,
        // a slash, but that is below 0x80, so both bytes are escaped instead.
        int length = 0;
        char32_t cp = 0, least = 0;
        if ((b & 0xE0) == 0xC0)
            length = 2, cp = b & 0x1F, least = 0x80;
        else if ((b & 0xF0) == 0xE0)
            length = 3, cp = b & 0x0F, least = 0x800;
        else if ((b & 0xF8) == 0xF0)
            length = 4, cp = b & 0x07, least = 0x10000;
        // A sequence cut off by the end of the name fails here, before the loop could read past
        // it.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Encoded surrogates are refused too: 0xED 0xB2 0x80 would give U+DC80, the escape of the
        // single byte 0x80, and would be written back as one byte.
        valid = valid && cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (valid) {
            name += QString::fromUcs4(&cp, 1);
            i += length;
        } else {
            // Only one byte is consumed, so decoding resumes at the very next one: 0xC3 0x41 gives
            // 0xDCC3 and then "A".
            name += QChar(char16_t(kByteBase + b));
            ++i;
        }
    }
    return name;
}

QByteArray vdFileNameBytes(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return isEscapedByte(c.unicode()); }))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Pairs must be tested before escapes, since the low half can lie in the escape range:
        // U+1F480 is 0xD83D 0xDC80.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(c)) {
            out += char(c - kByteBase);
        } else if (QChar::isSurrogate(c)) {
            // Any other lone surrogate has no UTF-8 form and can't be restored, so U+FFFD takes
            // its place.
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool vdIsRegularFile(const QString &name)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return !name.isEmpty() && ::stat(vdFileNameBytes(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString vdOddFileKind(const QString &name)
{
    struct stat st {};
    // Empty means regular as well as missing or unreachable; callers can't tell these apart from
    // the result.
    if (name.isEmpty() || ::stat(vdFileNameBytes(name).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    return kindOf(st.st_mode);
}

QString vdOpenForReading(QFile &file, const QString &name)
{
    // Without waiting: a FIFO that took the name since it was looked at
    // opens at once here, and is refused below.
    const int fd = ::open(vdFileNameBytes(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because the stat inside vdOddFileKind may overwrite errno.
        const int cause = errno;
        // A socket does not open at all.
        const QString kind = vdOddFileKind(name);
        return kind.isEmpty() ? qt_error_string(cause) : QStringLiteral("Is ") + kind;
    }
    // Asks the descriptor, not the name, so the answer concerns the file actually opened. The
    // zeroed mode lets the branches below tell a failed fstat from a file of another kind.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int cause = errno;
        ::close(fd);
        // A folder does open read-only, so it is refused here, with the system's own wording.
        if (S_ISDIR(st.st_mode))
            return qt_error_string(EISDIR);
        if (st.st_mode != 0)
            return QStringLiteral("Is ") + kindOf(st.st_mode);
        return qt_error_string(cause);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    // An empty string means success; any other result is the message to show.
    return QString();
}

QString vdAbsoluteFileName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here))
        return QDir::current().absoluteFilePath(name);
    // The name is appended as it stands, without resolving dots: "../a" in /home gives
    // "/home/../a". In the root folder the slash is already there, and an empty name gives the
    // folder with its trailing slash.
    QString folder = vdFileNameFromBytes(QByteArray(here));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return name.isEmpty() ? folder : folder + name;
}

QString vdCanonicalFileName(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // realpath needs every part of the path to exist, so a missing file or dangling link gives an
    // empty result. It allocates the buffer, which must be released with free.
    char *resolved = ::realpath(vdFileNameBytes(name).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString canonical = vdFileNameFromBytes(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}

QString vdFileUri(const QString &name)
{
    // Escaped bytes are turned back before encoding, so a raw 0xFF becomes %FF and U+00E9 becomes
    // %C3%A9. Slashes stay as separators.
    const QByteArray path = vdFileNameBytes(QDir::cleanPath(vdAbsoluteFileName(name)));
    QString uri = QStringLiteral("file://");
    uri.reserve(uri.size() + path.size() * 3);
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/')
            uri += QChar(c);
        else
            uri += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return uri;
}
