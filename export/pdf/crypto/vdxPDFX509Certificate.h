// X.509 certificates and RSA private keys out of PKCS#12 bags: the whole
// certificate for the signature, its issuer and subject names and its RSA
// public key; the private key plain or password-encrypted. A certificate is
// paired with its key by modulus and linked to its issuer by name.
#pragma once
#include <QDateTime>
#include <QStringList>
#include "core/vdCoreClasses.h"
#include "export/pdf/crypto/vdxASN1.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TvdxRSAPrivateKey {
public:
    TvdxRSAPrivateKey() = default;
    TvdxRSAPrivateKey(const TvdxRSAPrivateKey &) = delete;
    TvdxRSAPrivateKey &operator=(const TvdxRSAPrivateKey &) = delete;

    // A PKCS#8 PrivateKeyInfo with an RSA key; raises ESignException.
    void Read(TvdxASN1Container *privateKeyInfo, TvdxASN1Container *attributes);
    // The bag value wrapper of a shrouded key bag; Password is UTF-8.
    void ReadCrypted(TvdxASN1Container *wrapper, TvdxASN1Container *attributes, const QByteArray &password);

    int Version() const { return FVersion; }
    TOIDName AlgorithmName() const { return FAlgorithmName; }
    TvdxASN1Container *Key() const { return FKey.get(); }
    TvdxASN1Integer *Modulus() const { return item(1); }
    TvdxASN1Integer *PublicExponent() const { return item(2); }
    TvdxASN1Integer *PrivateExponent() const { return item(3); }
    TvdxASN1Integer *Prime1() const { return item(4); }
    TvdxASN1Integer *Prime2() const { return item(5); }
    TvdxASN1Integer *Exponent1() const { return item(6); }
    TvdxASN1Integer *Exponent2() const { return item(7); }
    TvdxASN1Integer *Coeficient() const { return item(8); }

private:
    TvdxASN1Integer *item(int i) const { return FKey ? AsInteger(FKey->GetItems(i)) : nullptr; }
    int FVersion = 0;
    TOIDName FAlgorithmName = OID_undef;
    std::unique_ptr<TvdxASN1Container> FKey;
};

// One attribute of a name; the value belongs to the certificate's tree.
class TvdxX509KeyValue {
public:
    TvdxX509KeyValue(TOIDName key, TvdxASN1Base *value) : FKey(key), FValue(value) {}
    TOIDName Key() const { return FKey; }
    TvdxASN1Base *Value() const { return FValue; }

private:
    TOIDName FKey;
    TvdxASN1Base *FValue;
};

class TvdxX509KeyValueList : public TvdOwnObjList<TvdxX509KeyValue> {
public:
    void AddX509KeyValue(TOIDName key, TvdxASN1Base *value) { Add(new TvdxX509KeyValue(key, value)); }
    TvdxX509KeyValue *GetX509KeyValue(int index) const { return GetItem(index); }
    // Same number of pairs, pairwise the same key and equal values.
    bool IsEqual(const TvdxX509KeyValueList &other) const;
};

class TvdxX509Certificate {
public:
    TvdxX509Certificate() = default;
    TvdxX509Certificate(const TvdxX509Certificate &) = delete;
    TvdxX509Certificate &operator=(const TvdxX509Certificate &) = delete;

    // Reads a Certificate SEQUENCE (copied); raises ESignException.
    void Load(TvdxASN1Container *container);
    // True and the key kept when its modulus is this certificate's.
    bool CheckPrivateKey(TvdxRSAPrivateKey *privateKey);
    // True and Owner kept when Owner's subject is this certificate's issuer.
    bool CheckOwner(TvdxX509Certificate *owner);
    // 1 when the first item of a tbsCertificate is the explicit version.
    static int GetVersionShift(TvdxASN1Base *version);

    TvdxRSAPrivateKey *PrivateKey() const { return FPrivateKey; }
    TvdxX509Certificate *Owner() const { return FOwner; }
    TvdxASN1Container *ASN1Certificate() const { return FASN1Certificate.get(); }
    TvdxASN1Container *PublicKey() const { return FPublicKey.get(); }
    const TvdxX509KeyValueList &Issuer() const { return FIssuer; }
    const TvdxX509KeyValueList &Subject() const { return FSubject; }
    QString CommonName() const;
    QString DistinguishedName() const;
    // Why readers will not trust a signature made at At with this
    // certificate: expired, not yet valid, or a key usage that does not
    // cover signing; empty when none of these holds.
    QStringList SigningProblems(const QDateTime &at) const;
    // "CN", "O"...; empty for attributes without a short name.
    static QString KeyShortName(TOIDName key);

private:
    static void ReadName(TvdxASN1Base *name, TvdxX509KeyValueList &list);
    void ReadPublicKey(TvdxASN1Base *info);

    TvdxRSAPrivateKey *FPrivateKey = nullptr;
    TvdxX509KeyValueList FIssuer;
    TvdxX509KeyValueList FSubject;
    std::unique_ptr<TvdxASN1Container> FPublicKey;
    std::unique_ptr<TvdxASN1Container> FASN1Certificate;
    TvdxX509Certificate *FOwner = nullptr;
};

// Password-based decryption of PKCS#12 content (SHA-1 derived key and vector,
// triple DES or RC2); raises ESignException.
// An object identifier as libcrypto names it ("camellia-256-cbc"), else
// dotted; "?" for anything else.
QString ObjectIDText(const TvdxASN1ObjectID *oid);

QByteArray DecryptPBE(TvdxASN1Base *algorithmIdentifier, TvdxASN1Base *encryptedContent, const QByteArray &password);
// PKCS #5 v2 (PBES2): a key from PBKDF2 over the password's UTF-8 octets
// (HMAC with SHA-1, -256, -384 or -512), then AES-CBC or triple DES. Params
// is the PBES2-params SEQUENCE; raises ESignException.
QByteArray DecryptPBES2(TvdxASN1Container *params, const QByteArray &cipherText, const QByteArray &password);
