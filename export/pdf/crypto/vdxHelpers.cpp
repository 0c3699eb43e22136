/*
 * Turns bytes and numbers into text for the signature code and writes the collected log lines to
 * disk as UTF-8. Both ways of saving join the lines through Text first, write them as one buffer
 * and throw when the file cannot be opened or takes fewer bytes than given.
 */
#include "export/pdf/crypto/vdxHelpers.h"

#include "report/vdxClass_io.h"

#include <QFile>

QByteArray BytesToHex(const void *buf, qsizetype count, bool upperCase)
{
    // Both digit sets lie in one string, and an offset of 16 selects the upper-case one: byte 0xAF
    // gives "af" from the first half and "AF" from the second.
    static const char kHexDigits[] = "0123456789abcdef0123456789ABCDEF";
    const char *digits = kHexDigits + (upperCase ? 16 : 0);
    const auto *p = static_cast<const uint8_t *>(buf);
    QByteArray r(count * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        r[2 * i] = digits[p[i] >> 4];
        r[2 * i + 1] = digits[p[i] & 15];
    }
    return r;
}

QByteArray StrToHex(const QByteArray &s, bool upperCase) { return BytesToHex(s.constData(), s.size(), upperCase); }

QByteArray IntToAnsi(int64_t n) { return QByteArray::number(qlonglong(n)); }

QByteArray AnsiStringOfChar(char c, qsizetype n) { return n > 0 ? QByteArray(n, c) : QByteArray(); }

QString TLogList::Text() const
{
    QString t;
    for (const QString &line : *this) {
        t += line;
        t += u'\n';
    }
    return t;
}

void TLogList::Save(const QString &fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = Text().toUtf8();
    // The flush pushes out what QFile still buffers, so a write error raises here instead of
    // passing unnoticed when the destructor closes the file.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

void TLogList::SaveAppend(const QString &fileName) const
{
    if (!QFile::exists(fileName)) {
        Save(fileName);
        return;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = (Text() + u'\n').toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}
