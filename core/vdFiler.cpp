/*
 * Packs typed property values into a byte run and reads them back. Each writer method puts down a
 * one-byte type tag and then the payload, with lengths first where the size varies; property names
 * go in without a tag. The reader walks the same bytes with one cursor, m_pos, and checks the
 * remaining size before it touches a payload. Names and values carry no separators, so a caller
 * has to read them in the order they were written, or step over a value with SkipValue. Mismatched
 * tags and short data surface as EReadError.
 */
#include "core/vdFiler.h"

#include <cmath>
#include <cstring>

// 80-bit extended floats, converted without relying on the host's long double.
static void encodeExtended(double v, unsigned char out[10])
{
    // Zero and NaN both leave as ten zero bytes, which decode as +0. An infinity sets the top
    // mantissa bit and the all-ones exponent, with the sign in the highest bit of the last byte.
    std::memset(out, 0, 10);
    if (v == 0 || !std::isfinite(v)) {
        if (std::isinf(v)) {
            out[7] = 0x80;
            out[8] = 0xFF;
            out[9] = v < 0 ? 0xFF : 0x7F;
        }
        return;
    }
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e); // 0.5 <= m < 1
    // This format stores its leading 1 bit explicitly, so m is scaled to fill all 64 bits. For
    // 1.0, frexp gives m = 0.5 and e = 1; the mantissa becomes 2^63 and the exponent 1 - 1 + 16383
    // = 16383.
    const quint64 mant = quint64(std::ldexp(m, 64));
    const quint16 exp = quint16(e - 1 + 16383) | (v < 0 ? 0x8000 : 0);
    // The copies keep the host's byte order, so the little-endian layout relies on a little-endian
    // machine.
    std::memcpy(out, &mant, 8);
    std::memcpy(out + 8, &exp, 2);
}

static double decodeExtended(const unsigned char in[10])
{
    quint64 mant;
    quint16 se;
    std::memcpy(&mant, in, 8);
    std::memcpy(&se, in + 8, 2);
    const int exp = se & 0x7FFF;
    const bool neg = se & 0x8000;
    if (exp == 0 && mant == 0)
        return neg ? -0.0 : 0.0;
    // The shift drops the explicit leading bit. What remains is the fraction: zero means infinity,
    // anything else NaN.
    if (exp == 0x7FFF)
        return (mant << 1) ? std::nan("") : (neg ? -HUGE_VAL : HUGE_VAL);
    // The mantissa is a whole number here, hence the extra 63. For 1.0 this is 2^63 * 2^(16383 -
    // 16383 - 63) = 1. Converting it to double rounds 64 bits to 53.
    const double v = std::ldexp(double(mant), exp - 16383 - 63);
    return neg ? -v : v;
}

void TvdBinaryWriter::WritePropName(const QString &name)
{
    // The length prefix is a single byte, so longer names are cut to 255 bytes to keep prefix and
    // text in step.
    const QByteArray b = name.toLatin1().left(255);
    m_data.append(char(b.size()));
    m_data.append(b);
}

void TvdBinaryWriter::WriteInteger(qint64 value)
{
    // Picks the narrowest signed size that holds the value: 127 takes one byte, 128 takes two.
    // ReadInteger accepts all four tags, so the width chosen here does not matter to the caller.
    if (value >= -128 && value <= 127) {
        tag(TvdValueType::vaInt8);
        const qint8 x = qint8(value);
        raw(&x, 1);
    } else if (value >= -32768 && value <= 32767) {
        tag(TvdValueType::vaInt16);
        const qint16 x = qint16(value);
        raw(&x, 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        tag(TvdValueType::vaInt32);
        const qint32 x = qint32(value);
        raw(&x, 4);
    } else {
        tag(TvdValueType::vaInt64);
        raw(&value, 8);
    }
}

void TvdBinaryWriter::WriteBoolean(bool value)
{
    // The tag is the whole value; no payload follows.
    tag(value ? TvdValueType::vaTrue : TvdValueType::vaFalse);
}

void TvdBinaryWriter::WriteFloat(double value)
{
    tag(TvdValueType::vaExtended);
    unsigned char b[10];
    encodeExtended(value, b);
    raw(b, 10);
}

void TvdBinaryWriter::WriteCurrency(qint64 scaledBy10000)
{
    tag(TvdValueType::vaCurrency);
    // The amount stays a whole number of ten-thousandths, so 12.5 is passed in as 125000.
    // ReadFloat divides by 10000 again.
    raw(&scaledBy10000, 8);
}

void TvdBinaryWriter::WriteDate(double value)
{
    tag(TvdValueType::vaDate);
    raw(&value, 8);
}

void TvdBinaryWriter::WriteString(const QString &value)
{
    // Plain ASCII has the same bytes in Latin-1 and UTF-8 and takes the compact forms. One
    // character from 128 up sends the whole text through UTF-8, so nothing is lost.
    bool ascii = true;
    for (QChar c : value)
        if (c.unicode() >= 128) {
            ascii = false;
            break;
        }
    if (ascii) {
        const QByteArray b = value.toLatin1();
        // The short form has a one-byte length and ends at 255 bytes; from 256 on a four-byte
        // length is needed. Empty text is a vaString of length 0.
        if (b.size() <= 255) {
            tag(TvdValueType::vaString);
            m_data.append(char(b.size()));
        } else {
            tag(TvdValueType::vaLString);
            const qint32 n = qint32(b.size());
            raw(&n, 4);
        }
        m_data.append(b);
    } else {
        const QByteArray b = value.toUtf8();
        tag(TvdValueType::vaUTF8String);
        const qint32 n = qint32(b.size());
        raw(&n, 4);
        m_data.append(b);
    }
}

void TvdBinaryWriter::WriteIdent(const QString &value)
{
    // These three words have tags of their own and are stored without text. ReadIdent returns them
    // in a fixed spelling, so "TRUE" comes back as "True".
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return tag(TvdValueType::vaFalse);
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return tag(TvdValueType::vaTrue);
    if (value.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        return tag(TvdValueType::vaNil);
    tag(TvdValueType::vaIdent);
    const QByteArray b = value.toLatin1().left(255);
    m_data.append(char(b.size()));
    m_data.append(b);
}

void TvdBinaryWriter::WriteBinary(const QByteArray &bytes)
{
    tag(TvdValueType::vaBinary);
    const qint32 n = qint32(bytes.size());
    raw(&n, 4);
    m_data.append(bytes);
}

void TvdBinaryWriter::WriteNil()
{
    tag(TvdValueType::vaNil);
}

// ---------------------------------------------------------------------------
void TvdBinaryReader::need(qsizetype n) const
{
    // Lengths are read as signed 32-bit numbers, so corrupt data can yield a negative one. It is
    // rejected without setting m_ranOut, since no overrun took place.
    if (n < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    if (m_pos + n > m_data.size()) {
        // The flag makes AtEnd true although m_pos stays where it was, so a loop that catches the
        // error and tests AtEnd stops. It is mutable because this check also runs from the const
        // NextValue.
        m_ranOut = true;
        throw EReadError(QStringLiteral("Stream read error"));
    }
}

template <class T> T TvdBinaryReader::take()
{
    // The check comes before the copy, so a failed read leaves m_pos unchanged. memcpy is used
    // because a value may start at an unaligned offset.
    need(sizeof(T));
    T v;
    std::memcpy(&v, m_data.constData() + m_pos, sizeof(T));
    m_pos += sizeof(T);
    return v;
}

QString TvdBinaryReader::ReadPropName()
{
    const int n = take<quint8>();
    need(n);
    const QString s = QString::fromLatin1(m_data.constData() + m_pos, n);
    m_pos += n;
    return s;
}

TvdValueType TvdBinaryReader::NextValue() const
{
    // Peeks without moving the cursor. The byte is cast unchecked, so an unknown tag has to be
    // caught by the default branch of the caller's switch.
    need(1);
    return TvdValueType(quint8(m_data.at(m_pos)));
}

TvdValueType TvdBinaryReader::ReadValueType()
{
    return TvdValueType(take<quint8>());
}

qint64 TvdBinaryReader::ReadInteger()
{
    // The tag is consumed before it is judged, so after a type mismatch the cursor stands on the
    // payload, not on the value's start.
    switch (ReadValueType()) {
    case TvdValueType::vaInt8:
        return take<qint8>();
    case TvdValueType::vaInt16:
        return take<qint16>();
    case TvdValueType::vaInt32:
        return take<qint32>();
    case TvdValueType::vaInt64:
        return take<qint64>();
    default:
        throw EReadError(QStringLiteral("Invalid property value"));
    }
}

bool TvdBinaryReader::ReadBoolean()
{
    const TvdValueType t = ReadValueType();
    if (t == TvdValueType::vaTrue)
        return true;
    if (t == TvdValueType::vaFalse)
        return false;
    throw EReadError(QStringLiteral("Invalid property value"));
}

double TvdBinaryReader::ReadFloat()
{
    // Peeks first because the default branch hands over to ReadInteger, which must read the tag
    // itself. Whole numbers are thereby accepted where a float is expected.
    const TvdValueType t = NextValue();
    switch (t) {
    case TvdValueType::vaExtended: {
        ++m_pos;
        need(10);
        const double v = decodeExtended(reinterpret_cast<const unsigned char *>(m_data.constData() + m_pos));
        m_pos += 10;
        return v;
    }
    case TvdValueType::vaDouble:
    case TvdValueType::vaDate:
        ++m_pos;
        return take<double>();
    case TvdValueType::vaSingle:
        ++m_pos;
        return take<float>();
    case TvdValueType::vaCurrency:
        ++m_pos;
        return double(take<qint64>()) / 10000.0;
    default:
        return double(ReadInteger());
    }
}

QString TvdBinaryReader::readTextOf(TvdValueType t)
{
    // Expects the tag to be consumed already; t tells how wide the length is and how the bytes are
    // decoded.
    qsizetype n = 0;
    switch (t) {
    case TvdValueType::vaString:
    case TvdValueType::vaIdent:
        n = take<quint8>();
        break;
    case TvdValueType::vaLString:
    case TvdValueType::vaUTF8String:
    case TvdValueType::vaBinary:
        n = take<qint32>();
        break;
    case TvdValueType::vaWString: {
        const qint32 chars = take<qint32>();
        // The length counts UTF-16 units, two bytes each. It is widened before doubling so that a
        // large count does not overflow 32 bits.
        need(qsizetype(chars) * 2);
        const QString s = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_data.constData() + m_pos), chars);
        m_pos += qsizetype(chars) * 2;
        return s;
    }
    default:
        throw EReadError(QStringLiteral("Invalid property value"));
    }
    need(n);
    const char *p = m_data.constData() + m_pos;
    m_pos += n;
    return t == TvdValueType::vaUTF8String ? QString::fromUtf8(p, n) : QString::fromLatin1(p, n);
}

QString TvdBinaryReader::ReadString()
{
    const TvdValueType t = ReadValueType();
    // Both kinds could be decoded by readTextOf, but an identifier or raw bytes must not pass as a
    // text property.
    if (t == TvdValueType::vaIdent || t == TvdValueType::vaBinary)
        throw EReadError(QStringLiteral("Invalid property value"));
    return readTextOf(t);
}

QString TvdBinaryReader::ReadIdent()
{
    const TvdValueType t = ReadValueType();
    switch (t) {
    case TvdValueType::vaIdent:
        return readTextOf(t);
    case TvdValueType::vaFalse:
        return QStringLiteral("False");
    case TvdValueType::vaTrue:
        return QStringLiteral("True");
    case TvdValueType::vaNil:
        return QStringLiteral("nil");
    case TvdValueType::vaNull:
        return QStringLiteral("Null");
    default:
        throw EReadError(QStringLiteral("Invalid property value"));
    }
}

QByteArray TvdBinaryReader::ReadBinary()
{
    if (ReadValueType() != TvdValueType::vaBinary)
        throw EReadError(QStringLiteral("Invalid property value"));
    const qint32 n = take<qint32>();
    need(n);
    const QByteArray b = m_data.mid(m_pos, n);
    m_pos += n;
    return b;
}

QVariant TvdBinaryReader::ReadValue()
{
    // Peeks so that the typed reader chosen below still finds its tag. Lists, sets and collections
    // are refused with the cursor unmoved.
    switch (NextValue()) {
    case TvdValueType::vaInt8:
    case TvdValueType::vaInt16:
    case TvdValueType::vaInt32:
    case TvdValueType::vaInt64: {
        const qint64 v = ReadInteger();
        // Numbers within 32 bits become an int variant and larger ones a 64-bit variant, whatever
        // width they were stored in.
        return v >= INT32_MIN && v <= INT32_MAX ? QVariant(int(v)) : QVariant(v);
    }
    case TvdValueType::vaExtended:
    case TvdValueType::vaDouble:
    case TvdValueType::vaSingle:
    case TvdValueType::vaCurrency:
    case TvdValueType::vaDate:
        return ReadFloat();
    case TvdValueType::vaTrue:
    case TvdValueType::vaFalse:
        return ReadBoolean();
    case TvdValueType::vaString:
    case TvdValueType::vaLString:
    case TvdValueType::vaWString:
    case TvdValueType::vaUTF8String:
        return ReadString();
    case TvdValueType::vaIdent:
        return ReadIdent();
    case TvdValueType::vaBinary:
        return ReadBinary();
    case TvdValueType::vaNil:
    case TvdValueType::vaNull:
        ++m_pos;
        return QVariant();
    default:
        throw EReadError(QStringLiteral("Invalid property value"));
    }
}

void TvdBinaryReader::SkipValue()
{
    const TvdValueType t = NextValue();
    switch (t) {
    case TvdValueType::vaList: {
        ++m_pos;
        // Items follow one another until a vaNull tag, which therefore serves as the terminator
        // and not as an item. Recursion handles lists inside lists.
        while (NextValue() != TvdValueType::vaNull)
            SkipValue();
        ++m_pos;
        return;
    }
    case TvdValueType::vaSet: {
        ++m_pos;
        for (;;) {
            // A set is a run of length-prefixed names closed by an empty one, so a zero length
            // byte ends it.
            const int n = take<quint8>();
            if (n == 0)
                break;
            need(n);
            m_pos += n;
        }
        return;
    }
    case TvdValueType::vaCollection:
        // Item lists nest properties of their own; not produced by our writer.
        throw EReadError(QStringLiteral("Invalid property value"));
    default:
        // Scalars are decoded and thrown away, which moves the cursor exactly past them and raises
        // the same errors as a real read.
        ReadValue();
    }
}
