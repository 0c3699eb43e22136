// PKCS#12 certificate files (".pfx", ".p12"): the password is checked against
// the file's MAC, the contents are decrypted, and the signer is the
// certificate whose public key matches a private key, with the chain of its
// issuers that the file carries. Every step writes to a debug log.
#pragma once
#include "export/pdf/crypto/vdxAlgorithms.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFX509Certificate.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Iteration counts above this (MAC or key derivation) are refused: a file
// must not keep the signer busy for minutes.
constexpr int kPKCS12MaxIterations = 1 << 20;

class TvdxPKCS12Document {
public:
    // The log is not owned and must outlive the document.
    explicit TvdxPKCS12Document(TLogList *debugLog);
    ~TvdxPKCS12Document();
    TvdxPKCS12Document(const TvdxPKCS12Document &) = delete;
    TvdxPKCS12Document &operator=(const TvdxPKCS12Document &) = delete;

    // Resets the document and reads the file structure; raises ESignException.
    void LoadFromStream(QIODevice &stream);
    void LoadFromFile(const QString &fileName);
    // Password is UTF-8; never raises.
    bool IsCheckPassword(const QByteArray &password);
    // The certificates and keys, read with the checked password; raises
    // ESignException when no signer is found.
    void Parse();
    // A file without a MAC takes any password: whether Parse found that its
    // encrypted contents do not decrypt under it.
    bool PasswordRefused() const { return FPasswordRefused; }

    // PKCS#12 key derivation: ID 1 key, 2 vector, 3 MAC key; Len octets.
    static QByteArray DerivingKey(const QByteArray &password, const QByteArray &salt, uint8_t id, TOIDName algorithm,
                                  int iteration, uint32_t len);
    // The same over any digest libcrypto gives.
    static QByteArray DerivingKey(const QByteArray &password, const QByteArray &salt, uint8_t id, const EVP_MD *md,
                                  int iteration, uint32_t len);

    TvdxX509Certificate *Chain() const { return FChain; }
    int ChainLen() const { return FChainLen; }
    int CertificateCount() const { return FCertificates.Count(); }
    TvdxX509Certificate *Certificate(int i) const { return FCertificates.GetItem(i); }
    int PrivateKeyCount() const { return FPrivateKeys.Count(); }
    TOIDName MacAlgorithmName() const { return FMacAlgorithmName; }
    int MacIterations() const { return FMacIterations; }
    const QByteArray &ValidPassword() const { return FValidPassword; }

private:
    void ReadMacData(TvdxASN1Container *macData);
    void ReadSafeBag(TvdxASN1Container *bag);
    void ReadKeyBag(TOIDName bagId, TvdxASN1Container *wrapper, TvdxASN1Container *attributes);
    void ReadCertBag(TvdxASN1Container *wrapper);
    void Log(const QString &line) { FDebugLog->append(line); }
    [[noreturn]] void Fail(const QString &message);

    QByteArray FContentInfo;
    QByteArray FMacSalt;
    QByteArray FMacDigest;
    QString FKeyError; // why the first key bag could not be read
    bool FKeyRefused = false; // an encrypted key did not decrypt
    TOIDName FMacAlgorithmName = OID_undef;
    // The MAC's digest, of every algorithm libcrypto reads.
    TvdxEvpMd FMacMd;
    bool FPasswordRefused = false;
    int FMacIterations = 1;
    QByteArray FValidPassword;
    TvdOwnObjList<TvdxRSAPrivateKey> FPrivateKeys;
    TvdOwnObjList<TvdxX509Certificate> FCertificates;
    TvdxX509Certificate *FChain = nullptr;
    int FChainLen = 0;
    TLogList *FDebugLog;
};

// The password as PKCS#12 hashes it: UTF-16BE and two zero octets.
QByteArray PasswordToBMP(const QByteArray &password);
// HMAC over the hash of Algorithm; "Algorithm not supported" (logged) for
// an algorithm without a hash.
QByteArray CalcHMAC(const QByteArray &key, const QByteArray &data, TOIDName algorithm, TLogList *log);
QByteArray CalcHMAC(const QByteArray &key, const QByteArray &data, const EVP_MD *md, TLogList *log);
// The plaintext of the EncryptedData inside Wrapper (a ContentInfo's [0]).
QByteArray DecryptEncryptedData(TvdxASN1Container *wrapper, const QByteArray &password);
// The content octets of a ContentInfo: the data itself, or decrypted.
QByteArray ExtractPKCS7Info(TvdxASN1Container *contentInfo, const QByteArray &password, TLogList *log);
// The octets of the OCTET STRING in Wrapper, all segments of a constructed one.
QByteArray ExtractOctetString(TvdxASN1Container *wrapper);
