// The standard security handler, revision 3: 128-bit RC4 keys derived from
// the passwords, the permissions and the file identifier; the strings and
// streams of each object encrypted under that object's own key.
#pragma once
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QByteArray>
#include <cstdint>

class QIODevice;

class TvdxPDFSecurityHandler : public TPDFObjectEncryptor {
public:
    // The 32-byte padding string of the standard handler.
    static const QByteArray &PaddingString();
    // The first 32 bytes of the password, padded with the padding string.
    static QByteArray PadPassword(const QByteArray &password);
    // P: bits 3 to 6 and 9 to 12 from the flags, the others as the standard
    // wants them (all flags -4, none -3904).
    static int32_t PermissionValue(TvdxPDFEncBits flags);

    // O, the file key and U from the UTF-8 passwords, the permissions and
    // the file identifier (32 hex digits). An empty owner password stands
    // for the user password.
    void MakeEncryptionKeys(const QByteArray &userPassword, const QByteArray &ownerPassword, TvdxPDFEncBits flags,
                            const QByteArray &fileIdHex);

    // MD5 of the file key, the three low bytes of ObjNo and generation 0.
    QByteArray ObjectKey(int32_t objNo) const;
    // Data under the object key of ObjNo, same length; with Escape, as the
    // body of a literal string.
    QByteArray CryptString(const QByteArray &data, int32_t objNo, bool escape) const;
    // The same without escaping, as upper-case hex digits without brackets.
    QByteArray CryptHexString(const QByteArray &data, int32_t objNo) const;

    QByteArray Encrypt(const QByteArray &data, int32_t objNo) const override;
    void WriteEncryptDictionary(QIODevice &stream, int32_t objNo) const override;

    const QByteArray &FEncKey() const { return m_key; }
    const QByteArray &FOPass() const { return m_o; }
    const QByteArray &FUPass() const { return m_u; }
    int32_t FEncBits() const { return m_p; }

private:
    QByteArray m_key; // 16 bytes
    QByteArray m_o;   // 32 bytes
    QByteArray m_u;   // 32 bytes
    int32_t m_p = -4;
};

// Reads the whole of Source and writes it encrypted under the object key
// of ObjNo (FileKey the 16-byte file key) to Target.
void EncryptStream(QIODevice &source, QIODevice &target, const QByteArray &fileKey, int32_t objNo);
