/*
 * Reads RSA private keys and X.509 certificates from their ASN.1 form, links them together and
 * decrypts password-protected data. A private key is read directly or after DecryptPBE; a
 * certificate is copied and split into issuer, subject and public key. CheckPrivateKey and
 * CheckOwner then record the matching key and the issuing certificate, which is what the signer
 * and its chain are built from. DecryptPBE joins the ciphertext and chooses between PBES2, the
 * PKCS#12 schemes and libcrypto by the algorithm identifier. Malformed input raises
 * ESignException, while SigningProblems reports its findings as text and leaves the decision to
 * the caller.
 */
#include "export/pdf/crypto/vdxPDFX509Certificate.h"

#include "export/pdf/crypto/vdxAlgorithms.h"
#include "export/pdf/crypto/vdxCipher.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFPFX.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace vdxX509Impl {

[[noreturn]] void fail(const char *message) { throw ESignException(QString::fromLatin1(message)); }

const char *const kInvalidPrivateKey = "Invalid private key";
const char *const kUnsupportedAlgorithm = "Unsupported algorithm";
const char *const kRsaPss = "Unsupported algorithm: RSA-PSS is not supported for signing";

// An RSA key restricted to PSS signatures (id-RSASSA-PSS,
// 1.2.840.113549.1.1.10): the signature written is PKCS #1 v1.5.
bool isRsaPss(const TvdxASN1ObjectID *oid)
{
    // Compares the identifier's content octets, without tag and length. 2A is 40 x 1 + 2 for
    // "1.2", 86 48 is 6 x 128 + 72 = 840, and 86 F7 0D is 113549 in the same base-128 form.
    return oid && oid->Data() == QByteArray::fromHex("2A864886F70D01010A");
}

// Fails for every key algorithm but rsaEncryption, naming RSA-PSS.
void requireRsa(const TvdxASN1ObjectID *oid)
{
    // The identifier must not be null here; both callers test it first. RSA-PSS gets its own
    // message because such a key is RSA all the same, and "Unsupported algorithm" alone would
    // puzzle its owner.
    if (oid->OIDName() != OID_rsaEncryption)
        fail(isRsaPss(oid) ? kRsaPss : kUnsupportedAlgorithm);
}
const char *const kInvalidEncryptedData = "Invalid Encrypted Data.";
const char *const kInvalidName = "Invalid name of certificate";
const char *const kInvalidCertificate = "Invalid certificate";

bool isContainerTag(TvdxASN1Base *v, uint32_t tag)
{
    return v && v->IsTag(tag) && AsContainer(v);
}

} // namespace vdxX509Impl

// ---- private keys ---------------------------------------------------------------------------------

void TvdxRSAPrivateKey::Read(TvdxASN1Container *info, TvdxASN1Container *)
{
    using namespace vdxX509Impl;
    // Expects a PKCS#8 PrivateKeyInfo: version, algorithm, and an OCTET STRING whose octets are
    // themselves a DER-encoded RSA key. Further items and the attributes argument are not looked
    // at.
    if (!info || info->Count() < 3)
        fail(kInvalidPrivateKey);
    TvdxASN1Integer *version = AsInteger(info->GetItems(0));
    TvdxASN1Container *algorithm = AsContainer(info->GetItems(1));
    TvdxASN1Data *keyData = AsData(info->GetItems(2));
    if (!version || !algorithm || !algorithm->IsTag(ASN1_TAG_SEQUENCE) || !keyData
        || !keyData->IsTag(ASN1_TAG_OCTET_STRING))
        fail(kInvalidPrivateKey);
    FVersion = int32_t(uint32_t(uint64_t(version->Value())));
    TvdxASN1ObjectID *oid = algorithm->IsEmpty() ? nullptr : AsObjectID(algorithm->GetItems(0));
    if (!oid)
        fail(kInvalidPrivateKey);
    FAlgorithmName = oid->OIDName();
    requireRsa(oid);
    if (keyData->Data().isEmpty())
        fail(kInvalidPrivateKey);
    std::unique_ptr<TvdxASN1Base> key = ReadASN1Object(keyData->Data(), 0);
    auto *c = AsContainer(key.get());
    // An RSAPrivateKey has nine integers: version, modulus, two exponents, two primes, two CRT
    // exponents and the coefficient. Testing every item also refuses a multi-prime key, whose
    // tenth item is a SEQUENCE.
    if (!c || c->Count() < 9)
        fail(kInvalidPrivateKey);
    for (int i = 0; i < c->Count(); ++i)
        if (!AsInteger(c->GetItems(i)))
            fail(kInvalidPrivateKey);
    // Ownership moves only after all the checks, so a failure leaves the earlier FKey in place. c
    // points at the same object that key held.
    key.release();
    FKey.reset(c);
}

void TvdxRSAPrivateKey::ReadCrypted(TvdxASN1Container *wrapper, TvdxASN1Container *attributes,
                                    const QByteArray &password)
{
    using namespace vdxX509Impl;
    // The wrapper's first item is an EncryptedPrivateKeyInfo: the algorithm identifier and then
    // the encrypted octets.
    TvdxASN1Container *info = wrapper && !wrapper->IsEmpty() ? AsContainer(wrapper->GetItems(0)) : nullptr;
    if (!info || !info->IsTag(ASN1_TAG_SEQUENCE) || info->Count() < 2)
        fail(kInvalidEncryptedData);
    const QByteArray plain = DecryptPBE(info->GetItems(0), info->GetItems(1), password);
    // The plaintext is a PrivateKeyInfo, so Read can take it from here. Read parses the inner key
    // into a tree of its own, and this one can be freed on return. Octets from a wrong password
    // that still decrypt are likely to fail at this parse or in Read.
    std::unique_ptr<TvdxASN1Base> value = ReadASN1Object(plain, 0);
    auto *c = AsContainer(value.get());
    if (!c)
        fail(kInvalidPrivateKey);
    Read(c, attributes);
}

// ---- names ----------------------------------------------------------------------------------------

bool TvdxX509KeyValueList::IsEqual(const TvdxX509KeyValueList &other) const
{
    // Names are equal only with the same attributes in the same order. An attribute without a
    // value makes them unequal, even when both lists lack it; two empty lists are equal.
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TvdxX509KeyValue *a = GetItem(i), *b = other.GetItem(i);
        if (a->Key() != b->Key() || !a->Value() || !a->Value()->IsEqual(b->Value()))
            return false;
    }
    return true;
}

// ---- certificates -----------------------------------------------------------------------------------

int TvdxX509Certificate::GetVersionShift(TvdxASN1Base *version)
{
    // Answers how far the certificate's fields are moved by the optional [0] version in front.
    // Without it the certificate is version 1 and the serial number comes first.
    if (!version || !version->IsTag(0) || !version->IsClass(ASN1_CLASS_CONTEXT))
        return 0;
    auto *c = AsContainer(version);
    TvdxASN1Integer *v = c && !c->IsEmpty() ? AsInteger(c->GetItems(0)) : nullptr;
    // The field counts from zero, so 1 means v2 and 2 means v3. An explicit 0 is refused, since
    // DER leaves a default value out. The size is tested before Value is used.
    if (!v || v->IsOver64Bit() || (v->Value() != 1 && v->Value() != 2))
        vdxX509Impl::fail("Invalid certificate version");
    return 1;
}

void TvdxX509Certificate::Load(TvdxASN1Container *container)
{
    using namespace vdxX509Impl;
    if (!container)
        fail(kInvalidCertificate);
    // Keeps a copy of its own, so the certificate does not depend on the caller's tree. The cast
    // relies on the copy of a container being a container too.
    FASN1Certificate.reset(static_cast<TvdxASN1Container *>(container->CreateCopy().release()));
    auto *tbs = FASN1Certificate->IsEmpty() ? nullptr : AsContainer(FASN1Certificate->GetItems(0));
    if (!tbs || tbs->IsEmpty())
        fail(kInvalidCertificate);
    const int shift = GetVersionShift(tbs->GetItems(0));
    // Six fields are required after the version: serial number, signature algorithm, issuer,
    // validity, subject and public key. With a version that makes seven items.
    if (tbs->Count() < shift + 6)
        fail(kInvalidCertificate);
    if (!AsInteger(tbs->GetItems(shift)))
        fail("Invalid serial number of certificate");
    ReadName(tbs->GetItems(shift + 2), FIssuer);
    auto *validity = AsContainer(tbs->GetItems(shift + 3));
    // Only the presence of the two dates is tested; whether they cover a given moment is for
    // SigningProblems to say.
    if (!validity || validity->Count() < 2)
        fail("Wrong validity data");
    ReadName(tbs->GetItems(shift + 4), FSubject);
    ReadPublicKey(tbs->GetItems(shift + 5));
}

void TvdxX509Certificate::ReadName(TvdxASN1Base *name, TvdxX509KeyValueList &list)
{
    auto *c = AsContainer(name);
    if (!c)
        vdxX509Impl::fail(vdxX509Impl::kInvalidName);
    // Flattens the name's sets into one list and keeps their order, which IsEqual relies on. A set
    // holding two attributes gives two entries. Malformed entries are skipped, so they do not stop
    // the certificate from loading.
    list.Clear();
    for (int i = 0; i < c->Count(); ++i) {
        auto *rdn = AsContainer(c->GetItems(i));
        if (!rdn)
            continue;
        for (int j = 0; j < rdn->Count(); ++j) {
            auto *attr = AsContainer(rdn->GetItems(j));
            if (!attr || attr->Count() < 2)
                continue;
            if (TvdxASN1ObjectID *oid = AsObjectID(attr->GetItems(0)))
                list.AddX509KeyValue(oid->OIDName(), attr->GetItems(1));
        }
    }
}

void TvdxX509Certificate::ReadPublicKey(TvdxASN1Base *info)
{
    using namespace vdxX509Impl;
    auto *c = AsContainer(info);
    if (!c || c->Count() < 2)
        fail(kInvalidName);
    auto *algorithm = AsContainer(c->GetItems(0));
    TvdxASN1ObjectID *oid = algorithm && !algorithm->IsEmpty() ? AsObjectID(algorithm->GetItems(0)) : nullptr;
    if (!oid)
        fail(kInvalidName);
    requireRsa(oid);
    TvdxASN1Data *bits = AsData(c->GetItems(1));
    if (!bits || bits->Data().isEmpty())
        fail(kInvalidName);
    // Parsing starts at offset 1 because a BIT STRING's first octet gives the number of unused
    // bits. In 00 30 82 ... the key's SEQUENCE begins at the 30.
    std::unique_ptr<TvdxASN1Base> key = ReadASN1Object(bits->Data(), 1);
    auto *k = AsContainer(key.get());
    if (!k)
        fail(kInvalidName);
    // Hands the object from key to FPublicKey without a copy; k is the same object, already known
    // to be a container.
    key.release();
    FPublicKey.reset(k);
}

bool TvdxX509Certificate::CheckPrivateKey(TvdxRSAPrivateKey *privateKey)
{
    if (!privateKey || !FPublicKey || FPublicKey->IsEmpty())
        return false;
    // The modulus is the first item of an RSA public key. Both sides are compared as stored
    // octets, including any leading zero, so the two encodings must be identical.
    TvdxASN1Data *modulus = AsData(FPublicKey->GetItems(0));
    TvdxASN1Integer *own = privateKey->Modulus();
    if (!modulus || !own || modulus->Data() != own->Data())
        return false;
    // Set only on a match; a key that does not fit leaves an earlier link untouched.
    FPrivateKey = privateKey;
    return true;
}

bool TvdxX509Certificate::CheckOwner(TvdxX509Certificate *owner)
{
    // An issuer is found by name: this certificate's issuer must equal the other's subject. A
    // self-signed certificate therefore matches itself, so code that follows owners has to guard
    // against a loop.
    if (!owner || !FIssuer.IsEqual(owner->FSubject))
        return false;
    FOwner = owner;
    return true;
}

// The first common name in the subject decides, even when its value is missing; later ones are not
// consulted. Without any the result is empty.
QString TvdxX509Certificate::CommonName() const
{
    for (int i = 0; i < FSubject.Count(); ++i) {
        const TvdxX509KeyValue *kv = FSubject.GetItem(i);
        if (kv->Key() == OID_commonName)
            return kv->Value() ? kv->Value()->DataToWide() : QString();
    }
    return QString();
}

// Returns an empty string for an attribute not listed here, which DistinguishedName then shows as
// "=value".
QString TvdxX509Certificate::KeyShortName(TOIDName key)
{
    switch (key) {
    case OID_pkcs9_emailAddress: return QStringLiteral("MAIL");
    case OID_commonName: return QStringLiteral("CN");
    case OID_surname: return QStringLiteral("Surname");
    case OID_serialNumber: return QStringLiteral("SERIALNUMBER");
    case OID_countryName: return QStringLiteral("C");
    case OID_localityName: return QStringLiteral("L");
    case OID_stateOrProvinceName: return QStringLiteral("ST");
    case OID_streetAddress: return QStringLiteral("STREET");
    case OID_organizationName: return QStringLiteral("O");
    case OID_organizationUnitName: return QStringLiteral("OU");
    case OID_title: return QStringLiteral("T");
    case OID_postalCode: return QStringLiteral("PC");
    case OID_givenName: return QStringLiteral("GivenName");
    case OID_initials: return QStringLiteral("Initials");
    case OID_generationQualifier: return QStringLiteral("GQ");
    case OID_dnQualifier: return QStringLiteral("DNQ");
    case OID_pseudonym: return QStringLiteral("Pseudonym");
    default: return QString();
    }
}

// Lists the attributes in the order the certificate has them, for example "C=DE, O=Example,
// CN=Signer".
QString TvdxX509Certificate::DistinguishedName() const
{
    QStringList parts;
    for (int i = 0; i < FSubject.Count(); ++i) {
        const TvdxX509KeyValue *kv = FSubject.GetItem(i);
        parts << KeyShortName(kv->Key()) + u'=' + (kv->Value() ? kv->Value()->DataToWide() : QString());
    }
    return parts.join(QStringLiteral(", "));
}

QString ObjectIDText(const TvdxASN1ObjectID *oid)
{
    if (!oid)
        return QStringLiteral("?");
    // d2i_ASN1_OBJECT needs the full encoding with tag and length, and it advances the pointer it
    // is given, so p is separate from the array.
    const QByteArray der = oid->ToAnsi();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    const std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> o(d2i_ASN1_OBJECT(nullptr, &p, long(der.size())),
                                                                      ASN1_OBJECT_free);
    char text[128] = {};
    // The final 0 asks for the name where libcrypto knows the identifier and for dotted digits
    // where it does not. Anything that cannot be converted becomes "?".
    if (!o || OBJ_obj2txt(text, int(sizeof text), o.get(), 0) <= 0)
        return QStringLiteral("?");
    return QString::fromLatin1(text);
}

// Each problem found adds one text, so several can come back together. The list is also empty when
// no certificate is loaded or libcrypto cannot parse it.
QStringList TvdxX509Certificate::SigningProblems(const QDateTime &at) const
{
    QStringList problems;
    if (!FASN1Certificate)
        return problems;
    const QByteArray der = FASN1Certificate->ToAnsi();
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    const std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    if (!x)
        return problems;
    time_t when = time_t(at.toSecsSinceEpoch());
    // struct tm counts years from 1900 and months from 0, so a year of 125, month 0 and day 9
    // become "2025-01-09".
    auto text = [](const ASN1_TIME *t) {
        struct tm tm = {};
        if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
            return QStringLiteral("?");
        return QStringLiteral("%1-%2-%3")
            .arg(tm.tm_year + 1900, 4, 10, QLatin1Char('0'))
            .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
            .arg(tm.tm_mday, 2, 10, QLatin1Char('0'));
    };
    const ASN1_TIME *notBefore = X509_get0_notBefore(x.get()), *notAfter = X509_get0_notAfter(x.get());
    // X509_cmp_time gives -1 for a time earlier than or equal to the given one, so the exact
    // second of notAfter already counts as expired. It gives 0 on an error, and neither test then
    // adds a problem.
    if (notAfter && X509_cmp_time(notAfter, &when) < 0)
        problems << QStringLiteral("the certificate expired on %1").arg(text(notAfter));
    if (notBefore && X509_cmp_time(notBefore, &when) > 0)
        problems << QStringLiteral("the certificate is not valid before %1").arg(text(notBefore));
    // The extensions are read by libcrypto; without them any use is allowed.
    const uint32_t flags = X509_get_extension_flags(x.get());
    // Either of the two bits is enough. A certificate with no key usage extension passes, as the
    // flag is then not set.
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(x.get()) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        problems << QStringLiteral("the certificate's key usage does not allow signing (neither digitalSignature nor "
                                   "nonRepudiation)");
    // Accepts the e-mail protection purpose or "any purpose"; an extension that names only others,
    // such as server authentication, is reported.
    if ((flags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(x.get()) & (XKU_SMIME | XKU_ANYEKU)))
        problems << QStringLiteral("the certificate's extended key usage does not allow signing documents");
    return problems;
}

// ---- password-based decryption ----------------------------------------------------------------------

namespace vdxX509Impl {

// An integer item that fits the iteration limit, at least 1.
int iterationCount(TvdxASN1Base *v)
{
    TvdxASN1Integer *n = AsInteger(v);
    // The 64-bit test comes first because Value is only meaningful within that range. 1,048,576
    // iterations are still accepted and 1,048,577 are refused; zero and negative counts become 1.
    if (!n || n->IsOver64Bit() || n->Value() > kPKCS12MaxIterations)
        fail(kInvalidEncryptedData);
    return int(std::max<int64_t>(1, n->Value()));
}

// The digest of a PBKDF2 pseudo-random function; nullptr for an unknown one.
const EVP_MD *prfDigest(TOIDName prf)
{
    // Leaving a function out here does not refuse it for good: DecryptPBES2 raises
    // ESignUnsupported for it, and DecryptPBE then turns to libcrypto.
    switch (prf) {
    case OID_hmacWithSHA1: return EVP_sha1();
    case OID_hmacWithSHA256: return EVP_sha256();
    case OID_hmacWithSHA384: return EVP_sha384();
    case OID_hmacWithSHA512: return EVP_sha512();
    default: return nullptr;
    }
}

} // namespace vdxX509Impl

// Derives a key from the password with PBKDF2 and decrypts with the cipher the parameters name.
// The kind of exception matters: ESignUnsupported makes DecryptPBE try libcrypto, while fail
// reports malformed parameters and ends the attempt.
QByteArray DecryptPBES2(TvdxASN1Container *params, const QByteArray &cipherText, const QByteArray &password)
{
    using namespace vdxX509Impl;
    // PBES2-params: the key derivation (PBKDF2) and the encryption scheme.
    auto *kdf = params && params->Count() >= 2 ? AsContainer(params->GetItems(0)) : nullptr;
    auto *scheme = params && params->Count() >= 2 ? AsContainer(params->GetItems(1)) : nullptr;
    if (!kdf || !scheme || kdf->Count() < 2 || scheme->Count() < 2)
        fail(kInvalidEncryptedData);
    TvdxASN1ObjectID *kdfId = AsObjectID(kdf->GetItems(0));
    TvdxASN1ObjectID *schemeId = AsObjectID(scheme->GetItems(0));
    auto *kdfParams = AsContainer(kdf->GetItems(1));
    TvdxASN1Data *iv = AsData(scheme->GetItems(1));
    if (!kdfId || !schemeId || !kdfParams || kdfParams->Count() < 2 || !iv || !iv->IsTag(ASN1_TAG_OCTET_STRING))
        fail(kInvalidEncryptedData);
    if (kdfId->OIDName() != OID_pkcs5PBKDF2)
        throw ESignUnsupported(QStringLiteral("Unsupported key derivation function %1").arg(AlgorithmName(kdfId)));
    TvdxASN1Data *salt = AsData(kdfParams->GetItems(0));
    if (!salt || !salt->IsTag(ASN1_TAG_OCTET_STRING))
        fail(kInvalidEncryptedData);
    const int iterations = iterationCount(kdfParams->GetItems(1));
    // Then an optional key length and an optional PRF (HMAC-SHA1 by default).
    TOIDName prf = OID_hmacWithSHA1;
    TvdxASN1ObjectID *prfId = nullptr;
    // Zero means that the file states no key length.
    int declaredKeyLen = 0;
    // The two optional items are told apart by their type: an integer is the key length, a
    // sequence starting with an identifier is the PRF. Anything else is refused.
    for (int i = 2; i < kdfParams->Count(); ++i) {
        TvdxASN1Base *item = kdfParams->GetItems(i);
        if (TvdxASN1Integer *n = AsInteger(item)) {
            // Limits the stated length to 1 to 64 octets, so the conversion to int is exact.
            if (n->IsOver64Bit() || n->Value() < 1 || n->Value() > 64)
                fail(kInvalidEncryptedData);
            declaredKeyLen = int(n->Value());
        } else if (auto *alg = AsContainer(item); alg && !alg->IsEmpty() && AsObjectID(alg->GetItems(0))) {
            prfId = AsObjectID(alg->GetItems(0));
            prf = prfId->OIDName();
        } else {
            fail(kInvalidEncryptedData);
        }
    }
    const EVP_MD *md = prfDigest(prf);
    int keyLen = 0;
    bool des = false, camellia = false;
    // The cipher fixes the key length. A length stated in the file is only compared with it
    // afterwards.
    switch (schemeId->OIDName()) {
    case OID_aes128_CBC: keyLen = 16; break;
    case OID_aes192_CBC: keyLen = 24; break;
    case OID_aes256_CBC: keyLen = 32; break;
    case OID_camellia128_CBC: keyLen = 16; camellia = true; break;
    case OID_camellia192_CBC: keyLen = 24; camellia = true; break;
    case OID_camellia256_CBC: keyLen = 32; camellia = true; break;
    case OID_des_EDE3_CBC: keyLen = 24; des = true; break;
    default:
        throw ESignUnsupported(QStringLiteral("Unsupported encryption %1").arg(AlgorithmName(schemeId)));
    }
    // prfId cannot be null here: without a PRF in the file the default is HMAC-SHA1, which has a
    // digest.
    if (!md)
        throw ESignUnsupported(QStringLiteral("Unsupported key derivation function %1").arg(AlgorithmName(prfId)));
    // A file that names AES-256 but states 16 octets is refused, since the cipher needs 32.
    if (declaredKeyLen && declaredKeyLen != keyLen)
        fail("Invalid Encryption Algorithm.");
    // In CBC mode the vector is as long as a block: 8 octets for triple DES, 16 for AES and
    // Camellia.
    if (iv->Data().size() != (des ? 8 : 16))
        fail(kInvalidEncryptedData);
    // PKCS #5 takes the password's own octets (UTF-8), not the BMP form.
    QByteArray key(keyLen, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt->Data().constData()), int(salt->Data().size()),
                          iterations, md, keyLen, reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        fail(kInvalidEncryptedData);
    if (des)
        return TvdxDES3Cipher(key, iv->Data()).DecodeToStr(cipherText);
    if (camellia)
        return TvdxCamelliaCipher(key, iv->Data()).DecodeToStr(cipherText);
    return TvdxAESCipher(key, iv->Data()).DecodeToStr(cipherText);
}

QByteArray DecryptPBE(TvdxASN1Base *algorithmIdentifier, TvdxASN1Base *encryptedContent, const QByteArray &password)
{
    using namespace vdxX509Impl;
    QByteArray cipherText;
    // A constructed string arrives in segments. They are joined before decryption because cipher
    // blocks and the CBC chain run across segment borders.
    if (auto *segments = AsContainer(encryptedContent)) {
        if (segments->IsEmpty())
            fail(kInvalidEncryptedData);
        for (int i = 0; i < segments->Count(); ++i) {
            TvdxASN1Data *d = AsData(segments->GetItems(i));
            if (!d)
                fail(kInvalidEncryptedData);
            cipherText += d->Data();
        }
    } else if (TvdxASN1Data *d = AsData(encryptedContent)) {
        cipherText = d->Data();
    } else {
        fail(kInvalidEncryptedData);
    }

    auto *alg = AsContainer(algorithmIdentifier);
    // Every scheme handled here needs its identifier and a parameter sequence with at least one
    // item, so the index 0 used below exists.
    if (!alg || !alg->IsTag(ASN1_TAG_SEQUENCE) || alg->Count() < 2)
        fail(kInvalidEncryptedData);
    TvdxASN1ObjectID *oid = AsObjectID(alg->GetItems(0));
    auto *params = AsContainer(alg->GetItems(1));
    if (!oid || !params || !params->IsTag(ASN1_TAG_SEQUENCE) || params->IsEmpty())
        fail(kInvalidEncryptedData);
    // Schemes, ciphers and key derivations of our own reading first; any
    // other that libcrypto reads, it decrypts.
    if (oid->OIDName() == OID_pkcs5PBES2) {
        // Only ESignUnsupported leads to libcrypto. Other exceptions pass through, so malformed
        // data is not tried a second time.
        try {
            return DecryptPBES2(params, cipherText, password);
        } catch (const ESignUnsupported &) {
            return LibcryptoPbeDecrypt(alg->ToAnsi(), cipherText, password);
        }
    }
    int keyLen = 0;
    bool des = false;
    // Triple DES with two keys takes 16 octets and with three keys 24; RC2 takes 128 bits as 16
    // octets and 40 bits as 5.
    switch (oid->OIDName()) {
    case OID_pbeWithSHA1And3_KeyTripleDES_CBC: des = true; keyLen = 24; break;
    case OID_pbeWithSHA1And2_KeyTripleDES_CBC: des = true; keyLen = 16; break;
    case OID_pbeWithSHA1And128BitRC2_CBC: keyLen = 16; break;
    case OID_pbeWithSHA1And40BitRC2_CBC: keyLen = 5; break;
    // The whole identifier is encoded again, since libcrypto reads the salt and other parameters
    // from it.
    default: return LibcryptoPbeDecrypt(alg->ToAnsi(), cipherText, password);
    }
    TvdxASN1Data *salt = AsData(params->GetItems(0));
    if (!salt || !salt->IsTag(ASN1_TAG_OCTET_STRING))
        fail(kInvalidEncryptedData);
    // Stays at 1 when the parameters hold no integer after the salt. A count that is given obeys
    // the same limit as in iterationCount.
    int iterations = 1;
    if (params->Count() > 1 && params->GetItems(1)->IsTag(ASN1_TAG_INTEGER)) {
        TvdxASN1Integer *n = AsInteger(params->GetItems(1));
        if (!n || n->IsOver64Bit() || n->Value() > kPKCS12MaxIterations)
            fail(kInvalidEncryptedData);
        iterations = int(std::max<int64_t>(1, n->Value()));
    }

    // The vector and the key come from the same password, salt and count; only the ID, 2 or 1,
    // makes them differ. The vector has 8 octets, the block size of both triple DES and RC2.
    const QByteArray iv = TvdxPKCS12Document::DerivingKey(password, salt->Data(), 2, OID_sha1, iterations, 8);
    const QByteArray key = TvdxPKCS12Document::DerivingKey(password, salt->Data(), 1, OID_sha1, iterations, uint32_t(keyLen));
    if (des)
        return TvdxDES3Cipher(key, iv).DecodeToStr(cipherText);
    return TvdxRC2Cipher(key, iv).DecodeToStr(cipherText);
}
