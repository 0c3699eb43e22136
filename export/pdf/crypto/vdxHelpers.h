// Byte-level routines of the signature code: byte order, rotations, hex
// text, the signing debug log and the exception every signing step raises.
#pragma once
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Raised by every failure of reading certificates and keys and of signing.
VD_DECLARE_EXCEPTION(ESignException, Exception)
// Raised for an algorithm of a certificate file that libcrypto cannot run,
// named in the message; not for data that fails to decrypt.
VD_DECLARE_EXCEPTION(ESignUnsupported, ESignException)

inline uint32_t SwapBytes32(uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}
// A big-endian 64-bit value given as its two 32-bit words as they lie in
// memory (Lo first) in host order.
inline uint64_t SwapBytes64(uint32_t lo, uint32_t hi)
{
    return (uint64_t(SwapBytes32(lo)) << 32) | SwapBytes32(hi);
}
inline uint32_t RotateLeft32(uint32_t x, unsigned n)
{
    n &= 31;
    return n ? (x << n) | (x >> (32 - n)) : x;
}
inline uint16_t RotateLeft16(uint16_t x, unsigned n)
{
    n &= 15;
    return n ? uint16_t((x << n) | (x >> (16 - n))) : x;
}
inline uint16_t RotateRight16(uint16_t x, unsigned n)
{
    n &= 15;
    return n ? uint16_t((x >> n) | (x << (16 - n))) : x;
}

// Two hex digits per byte, high nibble first.
QByteArray BytesToHex(const void *buf, qsizetype count, bool upperCase);
QByteArray StrToHex(const QByteArray &s, bool upperCase);
// The decimal text of a number.
QByteArray IntToAnsi(int64_t n);
// N bytes C.
QByteArray AnsiStringOfChar(char c, qsizetype n);

// The signing debug log: progress and error lines of reading a certificate
// file, saved by the signature error dialog.
class TLogList : public QStringList {
public:
    using QStringList::QStringList;
    // All lines, each ended by a line break.
    QString Text() const;
    // Replaces the file. Raises EInOutError (report/vdxClass_io.h) when it
    // cannot be written.
    void Save(const QString &fileName) const;
    // Appends the lines and one empty line to an existing file; a missing
    // file is written as by Save.
    void SaveAppend(const QString &fileName) const;
};
