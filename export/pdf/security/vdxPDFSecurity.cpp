#include "export/pdf/security/vdxPDFSecurity.h"

#include "core/vdHashUtils.h"
#include "export/pdf/security/vdxRC4.h"

#include <QIODevice>

namespace vdxPDFSecurity_impl {

QByteArray md5(const QByteArray &a, const QByteArray &b = QByteArray())
{
    TvdMD5 h;
    h.Init();
    h.Update(a.constData(), a.size());
    if (!b.isEmpty())
        h.Update(b.constData(), b.size());
    h.Finalize();
    return h.DigestBytes();
}

QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    TvdxRC4 cipher;
    cipher.Start(reinterpret_cast<const uint8_t *>(key.constData()), int(key.size()));
    QByteArray out(data.size(), Qt::Uninitialized);
    cipher.Crypt(reinterpret_cast<const uint8_t *>(data.constData()), reinterpret_cast<uint8_t *>(out.data()),
                 data.size());
    return out;
}

QByteArray xorEach(const QByteArray &key, int b)
{
    QByteArray k = key;
    for (char &c : k)
        c = char(uint8_t(c) ^ uint8_t(b));
    return k;
}

// The key used in both O and U steps: 19 further passes, each with the key
// XORed by the pass number.
QByteArray nineteenPasses(const QByteArray &key, QByteArray data)
{
    for (int b = 1; b <= 19; ++b)
        data = rc4(xorEach(key, b), data);
    return data;
}

QByteArray objectKey(const QByteArray &fileKey, int32_t objNo)
{
    const uint32_t n = uint32_t(objNo);
    const char tail[5] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), 0, 0};
    return md5(fileKey, QByteArray(tail, 5));
}

} // namespace vdxPDFSecurity_impl

namespace securityImpl = vdxPDFSecurity_impl;

const QByteArray &TvdxPDFSecurityHandler::PaddingString()
{
    static const QByteArray padding = QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
    return padding;
}

QByteArray TvdxPDFSecurityHandler::PadPassword(const QByteArray &password)
{
    QByteArray p = password.left(32);
    p += PaddingString().left(32 - p.size());
    return p;
}

int32_t TvdxPDFSecurityHandler::PermissionValue(TvdxPDFEncBits flags)
{
    // Bits 1, 2, 7, 8 and 13 up are set; revision 3 readers take bits 9 to 12
    // as further permissions, so each goes with the flag it belongs to.
    uint32_t p = 0xFFFFF0C0u;
    if (flags.testFlag(vdxPDF::ePrint))
        p |= 4u | 2048u; // print; print at full quality
    if (flags.testFlag(vdxPDF::eModify))
        p |= 8u | 1024u; // modify; assemble (insert, rotate, delete pages)
    if (flags.testFlag(vdxPDF::eCopy))
        p |= 16u | 512u; // copy; extract for accessibility
    if (flags.testFlag(vdxPDF::eAnnot))
        p |= 32u | 256u; // annotate; fill in form fields
    return int32_t(p);
}

void TvdxPDFSecurityHandler::MakeEncryptionKeys(const QByteArray &userPassword, const QByteArray &ownerPassword,
                                                TvdxPDFEncBits flags, const QByteArray &fileIdHex)
{
    m_p = PermissionValue(flags);
    const QByteArray user = PadPassword(userPassword);
    const QByteArray owner = PadPassword(ownerPassword.isEmpty() ? userPassword : ownerPassword);

    // O: the padded user password under a key from the owner password.
    QByteArray h = securityImpl::md5(owner);
    for (int i = 0; i < 50; ++i)
        h = securityImpl::md5(h);
    m_o = securityImpl::nineteenPasses(h, securityImpl::rc4(h, user));

    // The file key.
    const uint32_t p = uint32_t(m_p);
    const char pBytes[4] = {char(p & 0xFF), char((p >> 8) & 0xFF), char((p >> 16) & 0xFF), char((p >> 24) & 0xFF)};
    const QByteArray fileId = QByteArray::fromHex(fileIdHex);
    QByteArray k = securityImpl::md5(user + m_o + QByteArray(pBytes, 4), fileId);
    for (int i = 0; i < 50; ++i)
        k = securityImpl::md5(k);
    m_key = k;

    // U: the padding string and the file identifier under the file key.
    const QByteArray x = securityImpl::nineteenPasses(m_key, securityImpl::rc4(m_key, securityImpl::md5(PaddingString(), fileId)));
    m_u = x + QByteArray(16, '\0');
}

QByteArray TvdxPDFSecurityHandler::ObjectKey(int32_t objNo) const { return securityImpl::objectKey(m_key, objNo); }

QByteArray TvdxPDFSecurityHandler::CryptString(const QByteArray &data, int32_t objNo, bool escape) const
{
    const QByteArray crypted = securityImpl::rc4(ObjectKey(objNo), data);
    return escape ? EscapeLiteral(crypted) : crypted;
}

QByteArray TvdxPDFSecurityHandler::CryptHexString(const QByteArray &data, int32_t objNo) const
{
    return CryptString(data, objNo, false).toHex().toUpper();
}

QByteArray TvdxPDFSecurityHandler::Encrypt(const QByteArray &data, int32_t objNo) const
{
    return CryptString(data, objNo, false);
}

void TvdxPDFSecurityHandler::WriteEncryptDictionary(QIODevice &stream, int32_t objNo) const
{
    WriteLine(stream, ObjHeader(objNo));
    WriteLine(stream, "<<");
    WriteLine(stream, "/Filter /Standard");
    WriteLine(stream, "/V 2");
    WriteLine(stream, "/R 3");
    WriteLine(stream, "/Length 128");
    WriteLine(stream, "/P " + QByteArray::number(m_p));
    // Not encrypted; only the bytes a literal string cannot hold are escaped.
    WriteLine(stream, "/O (" + EscapeLiteral(m_o) + ')');
    WriteLine(stream, "/U (" + EscapeLiteral(m_u) + ')');
    WriteLine(stream, ">>");
    WriteLine(stream, "endobj");
}

void EncryptStream(QIODevice &source, QIODevice &target, const QByteArray &fileKey, int32_t objNo)
{
    const QByteArray data = source.readAll();
    const QByteArray out = securityImpl::rc4(securityImpl::objectKey(fileKey, objNo), data);
    if (target.write(out) != out.size())
        throw EPDFWriteError(QStringLiteral("Cannot write the encrypted stream of object %1").arg(objNo));
}
