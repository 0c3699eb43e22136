/*
 * Reads a PKCS#12 file and finds the certificate that belongs to its private key, with the chain
 * of owners above it. LoadFromStream takes the content into FContentInfo and the MAC parameters
 * into the FMac members; IsCheckPassword tests a password against them and keeps an accepted one
 * in FValidPassword; Parse then decrypts with that password and fills FCertificates and
 * FPrivateKeys through ReadSafeBag. The three must be called in that order. Free functions beside
 * the class derive keys, compute the HMAC and unwrap PKCS#7 content, and failures that stop the
 * reading are thrown as ESignException.
 */
#include "export/pdf/crypto/vdxPDFPFX.h"

#include "export/pdf/crypto/vdxHash.h"

#include <QFile>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <QSet>

namespace vdxPFXImpl {

[[noreturn]] void raise(const QString &message) { throw ESignException(message); }

[[noreturn]] void raiseLogged(TLogList *log, const QString &message)
{
    // Logging comes before the throw, so the reason is in the log even if a caller drops the
    // exception. The log may be null.
    if (log)
        log->append(message);
    throw ESignException(message);
}

bool isSequence(TvdxASN1Base *v) { return v && v->IsTag(ASN1_TAG_SEQUENCE) && AsContainer(v); }

// The octets repeated to the next multiple of V (unchanged when already one).
QByteArray repeatToBlocks(const QByteArray &s, qsizetype v)
{
    if (s.isEmpty() || s.size() % v == 0)
        return s;
    // With V = 64, 70 octets grow to 128: one whole copy and the first 58 octets of a second.
    // Empty input has already returned above and adds nothing to the hashed data.
    const qsizetype len = (s.size() / v + 1) * v;
    QByteArray r;
    r.reserve(len);
    while (r.size() < len)
        r += s.left(len - r.size());
    return r;
}

// Block := (Block + B + 1) mod 2^(8 v), big-endian, in place; v = B's size.
void addBlock(char *block, const QByteArray &b)
{
    // The initial carry supplies the + 1 of the formula, and the carry left after the most
    // significant octet is dropped, which gives the modulus: FF FF plus 00 00 becomes 00 00.
    unsigned carry = 1;
    for (qsizetype i = b.size() - 1; i >= 0; --i) {
        const unsigned sum = uint8_t(block[i]) + uint8_t(b[i]) + carry;
        block[i] = char(sum & 0xFF);
        carry = sum >> 8;
    }
}

// The octets of a (possibly segmented) OCTET STRING.
void appendOctets(TvdxASN1Base *v, QByteArray &out)
{
    if (!v || !v->IsTag(ASN1_TAG_OCTET_STRING))
        raise(QStringLiteral("Unknown structure."));
    // A primitive string holds its octets itself. A constructed one holds segments, which the
    // recursion appends in their order; a segment of another type raises.
    if (TvdxASN1Data *d = AsData(v)) {
        out += d->Data();
        return;
    }
    auto *c = AsContainer(v);
    if (!c || c->IsEmpty())
        raise(QStringLiteral("Unknown structure."));
    for (int i = 0; i < c->Count(); ++i)
        appendOctets(c->GetItems(i), out);
}

} // namespace vdxPFXImpl

// ---- derivation, MAC and decryption -------------------------------------------------------------------

QByteArray PasswordToBMP(const QByteArray &password)
{
    // The password is read as UTF-8 and written as big-endian UTF-16 with two closing zero octets,
    // so "ab" becomes 00 61 00 62 00 00. An empty password still yields the two zeros.
    const QString text = QString::fromUtf8(password);
    QByteArray r;
    r.reserve(text.size() * 2 + 2);
    for (QChar c : text) {
        r += char(c.unicode() >> 8);
        r += char(c.unicode() & 0xFF);
    }
    r += QByteArray(2, '\0');
    return r;
}

QByteArray TvdxPKCS12Document::DerivingKey(const QByteArray &password, const QByteArray &salt, uint8_t id,
                                           TOIDName algorithm, int iteration, uint32_t len)
{
    // An algorithm without a hash class gives an empty key, not an exception; the overload below
    // does the same for a null digest or a length of 0.
    const TvdxHashClass *hashClass = HashClassByOID(algorithm);
    return hashClass ? DerivingKey(password, salt, id, hashClass->Md(), iteration, len) : QByteArray();
}

QByteArray TvdxPKCS12Document::DerivingKey(const QByteArray &password, const QByteArray &salt, uint8_t id,
                                           const EVP_MD *md, int iteration, uint32_t len)
{
    if (len == 0 || !md)
        return QByteArray();
    TvdxDigestHash hash(md);
    // The block of the hash: 64 octets for SHA-1 and SHA-256, 128 for
    // SHA-384 and SHA-512, 72 to 144 for SHA-3.
    const qsizetype v = EVP_MD_get_block_size(md);
    if (v <= 0 || hash.DigestSize() == 0)
        return QByteArray();
    const QByteArray d(v, char(id));
    QByteArray i = vdxPFXImpl::repeatToBlocks(salt, v) + vdxPFXImpl::repeatToBlocks(PasswordToBMP(password), v);
    // A count of zero or less is treated as one iteration.
    const int rounds = std::max(1, iteration);
    QByteArray result;
    result.reserve(qsizetype(len));
    // Each pass adds at most one digest. With SHA-1, a key of 24 octets takes 20 from the first
    // pass and 4 from the second.
    for (;;) {
        const QByteArray a = hash.Iterate(d + i, rounds);
        result += a.left(qsizetype(len) - result.size());
        if (result.size() >= qsizetype(len))
            return result;
        // A is repeated to one full block and added to every block of I. Without this change the
        // next pass would hash the same input and repeat the same octets.
        QByteArray b;
        while (b.size() < v)
            b += a;
        b.truncate(v);
        for (qsizetype off = 0; off + v <= i.size(); off += v)
            vdxPFXImpl::addBlock(i.data() + off, b);
    }
}

QByteArray CalcHMAC(const QByteArray &key, const QByteArray &data, TOIDName algorithm, TLogList *log)
{
    const TvdxHashClass *hashClass = HashClassByOID(algorithm);
    if (!hashClass)
        vdxPFXImpl::raiseLogged(log, QStringLiteral("Algorithm not supported"));
    return CalcHMAC(key, data, hashClass->Md(), log);
}

QByteArray CalcHMAC(const QByteArray &key, const QByteArray &data, const EVP_MD *md, TLogList *log)
{
    // The buffer has room for the largest digest libcrypto supports; macLen receives the length
    // really written. HMAC returns null on failure, which is reported like a missing digest.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!md
        || !HMAC(md, key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                 size_t(data.size()), mac, &macLen))
        vdxPFXImpl::raiseLogged(log, QStringLiteral("Algorithm not supported"));
    return QByteArray(reinterpret_cast<const char *>(mac), int(macLen));
}

QByteArray DecryptEncryptedData(TvdxASN1Container *wrapper, const QByteArray &password)
{
    const QString invalid = QStringLiteral("Invalid Encrypted Data.");
    // The wrapper is the explicit tag around EncryptedData, whose first two items are the version
    // and the encrypted content info.
    auto *ed = wrapper && !wrapper->IsEmpty() ? AsContainer(wrapper->GetItems(0)) : nullptr;
    if (!ed || !ed->IsTag(ASN1_TAG_SEQUENCE) || ed->Count() < 2)
        vdxPFXImpl::raise(invalid);
    TvdxASN1Integer *version = AsInteger(ed->GetItems(0));
    if (!version)
        vdxPFXImpl::raise(invalid);
    if (version->IsOver64Bit() || version->Value() != 0)
        vdxPFXImpl::raise(QStringLiteral("Invalid Encryption Algorithm Version."));
    auto *eci = AsContainer(ed->GetItems(1));
    if (!eci || eci->Count() < 3)
        vdxPFXImpl::raise(invalid);
    // Item 1 is the encryption algorithm with its parameters and item 2 the ciphertext; DecryptPBE
    // needs both, since salt and iteration count travel with the algorithm.
    return DecryptPBE(eci->GetItems(1), eci->GetItems(2), password);
}

QByteArray ExtractOctetString(TvdxASN1Container *wrapper)
{
    QByteArray out;
    // A null or empty wrapper is passed on as null, so appendOctets raises the error for it.
    vdxPFXImpl::appendOctets(wrapper && !wrapper->IsEmpty() ? wrapper->GetItems(0) : nullptr, out);
    return out;
}

QByteArray ExtractPKCS7Info(TvdxASN1Container *contentInfo, const QByteArray &password, TLogList *log)
{
    using vdxPFXImpl::raiseLogged;
    if (!contentInfo || contentInfo->IsEmpty())
        raiseLogged(log, QStringLiteral("ContentInfo.IsEmpty: Unknown structure."));
    TvdxASN1ObjectID *type = AsObjectID(contentInfo->GetItems(0));
    if (!type)
        raiseLogged(log, QStringLiteral("ContentType.IsNot(ASN1_TAG_OBJECT_ID): Unknown structure."));
    // The content is optional in a ContentInfo: a type alone gives empty octets and no error.
    if (contentInfo->Count() == 1)
        return QByteArray();
    auto *content = AsContainer(contentInfo->GetItems(1));
    // The content must sit inside the explicit context tag [0]. The class is tested as well as the
    // number, because a tag number alone does not tell a context tag from a universal one.
    if (!content || !content->IsTag(0) || !content->IsClass(ASN1_CLASS_CONTEXT) || content->IsEmpty())
        raiseLogged(log, QStringLiteral("ExtractPKCS7Info: Unknown structure."));
    switch (type->OIDName()) {
    case OID_pkcs7_data:
        if (log)
            log->append(QStringLiteral("OID_pkcs7_data"));
        // ExtractOctetString has no log of its own, so its message is added here before the
        // exception goes on.
        try {
            return ExtractOctetString(content);
        } catch (const ESignException &e) {
            if (log)
                log->append(e.message());
            throw;
        }
    case OID_pkcs7_encryptedData:
        if (log)
            log->append(QStringLiteral("OID_pkcs7_encryptedData"));
        // Why it does not decrypt is the last word of the log, which a
        // failed signing shows.
        try {
            return DecryptEncryptedData(content, password);
        } catch (const ESignException &e) {
            if (log)
                log->append(e.message());
            // A bare throw keeps the exception's own class. Parse relies on it to tell
            // ESignUnsupported from a failed decryption.
            throw;
        }
    default: raiseLogged(log, QStringLiteral("TvdxASN1ObjectID(ContentType).OIDName: Unsupported document."));
    }
}

// ---- the document -----------------------------------------------------------------------------------

TvdxPKCS12Document::TvdxPKCS12Document(TLogList *debugLog) : FDebugLog(debugLog) {}

TvdxPKCS12Document::~TvdxPKCS12Document() = default;

void TvdxPKCS12Document::Fail(const QString &message) { vdxPFXImpl::raiseLogged(FDebugLog, message); }

void TvdxPKCS12Document::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ESignException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromStream(f);
}

void TvdxPKCS12Document::LoadFromStream(QIODevice &stream)
{
    // Results of an earlier file are dropped before anything is read, so they do not survive a
    // load that throws. FChain points at an entry of FCertificates and has to be cleared together
    // with it. FKeyError and FKeyRefused are reset by Parse instead.
    FValidPassword.clear();
    FContentInfo.clear();
    FMacSalt.clear();
    FMacDigest.clear();
    FMacAlgorithmName = OID_undef;
    FMacMd.reset();
    FMacIterations = 1;
    FPasswordRefused = false;
    FChain = nullptr;
    FChainLen = 0;
    FCertificates.Clear();
    FPrivateKeys.Clear();

    TvdxASN1Document doc;
    doc.LoadFromStream(stream);
    auto *pfx = doc.Count() > 0 ? AsContainer(doc.GetItems(0)) : nullptr;
    if (!pfx || !pfx->IsTag(ASN1_TAG_SEQUENCE))
        Fail(QStringLiteral("ASN1 sequence not found."));
    if (pfx->Count() < 2)
        vdxPFXImpl::raise(QStringLiteral("Unknown structure."));
    TvdxASN1Integer *version = AsInteger(pfx->GetItems(0));
    // PKCS#12 defines version 3 for this structure; other values are refused.
    if (!version || version->IsOver64Bit() || version->Value() != 3)
        Fail(QStringLiteral("Invalid version of document."));
    auto *authSafe = AsContainer(pfx->GetItems(1));
    if (!authSafe || !authSafe->IsTag(ASN1_TAG_SEQUENCE))
        Fail(QStringLiteral("PKCS#7 information not found."));
    // No password is known at this stage, so an empty one is passed. The octets kept here are both
    // the input of the MAC and what Parse reads later, so they must stay unchanged between the
    // two.
    FContentInfo = ExtractPKCS7Info(authSafe, QByteArray(), FDebugLog);
    // MacData is optional. Without it the MAC members keep their reset values, by which
    // IsCheckPassword and Parse recognise a file that has no MAC.
    if (pfx->Count() > 2) {
        auto *macData = AsContainer(pfx->GetItems(2));
        if (!macData || !macData->IsTag(ASN1_TAG_SEQUENCE))
            Fail(QStringLiteral("MacData information not found."));
        ReadMacData(macData);
    }
}

void TvdxPKCS12Document::ReadMacData(TvdxASN1Container *macData)
{
    if (macData->Count() < 2)
        Fail(QStringLiteral("MacData.Count < 2: Unknown MacData structure."));
    FMacSalt.clear();
    FMacDigest.clear();
    FMacAlgorithmName = OID_undef;
    FMacMd.reset();
    FMacIterations = 1;
    auto *mac = AsContainer(macData->GetItems(0));
    if (!mac || !mac->IsTag(ASN1_TAG_SEQUENCE))
        Fail(QStringLiteral("MacData[0].IsNot(ASN1_TAG_SEQUENCE): Unknown MacData structure."));
    // The digest structure consists of exactly two items, the algorithm and the digest value.
    if (mac->Count() != 2)
        Fail(QStringLiteral("Mac.Count <> 2: Unknown digest structure."));
    auto *algorithm = AsContainer(mac->GetItems(0));
    if (!algorithm || !algorithm->IsTag(ASN1_TAG_SEQUENCE))
        Fail(QStringLiteral("Mac[0].IsNot(ASN1_TAG_SEQUENCE)Unknown digest structure."));
    TvdxASN1ObjectID *oid = algorithm->IsEmpty() ? nullptr : AsObjectID(algorithm->GetItems(0));
    if (!oid)
        Fail(QStringLiteral("Unknown digest structure."));
    FMacAlgorithmName = oid->OIDName();
    // SHA-1 in older files, SHA-256 in those made today, and whatever else
    // libcrypto reads (MD5, SHA-224, SHA-512/256, SHA-3...) where asked for.
    FMacMd = DigestOfOID(oid);
    // An unavailable digest ends the load with a message that names it; otherwise IsCheckPassword
    // would return false for a correct password too.
    if (!FMacMd)
        Fail(QStringLiteral("Unsupported digest algorithm %1 of the MAC: the certificate file cannot be checked")
                 .arg(AlgorithmName(oid)));
    TvdxASN1Data *digest = AsData(mac->GetItems(1));
    if (!digest || !digest->IsTag(ASN1_TAG_OCTET_STRING))
        Fail(QStringLiteral("Digest.IsNot(ASN1_TAG_OCTET_STRING): Unknown digest structure."));
    FMacDigest = digest->Data();
    TvdxASN1Data *salt = AsData(macData->GetItems(1));
    if (!salt || !salt->IsTag(ASN1_TAG_OCTET_STRING))
        Fail(QStringLiteral("MacSalt.IsNot(ASN1_TAG_OCTET_STRING):Unknown MacData structure."));
    FMacSalt = salt->Data();
    // The iteration count is optional and stays 1 when absent. A count above kPKCS12MaxIterations
    // is refused, because the file alone would decide how long the derivation runs; zero and
    // negative values become 1.
    if (macData->Count() > 2) {
        TvdxASN1Integer *n = AsInteger(macData->GetItems(2));
        if (!n || n->IsOver64Bit() || n->Value() > kPKCS12MaxIterations)
            Fail(QStringLiteral("Unknown MacData structure."));
        FMacIterations = int(std::max<int64_t>(1, n->Value()));
    }
}

bool TvdxPKCS12Document::IsCheckPassword(const QByteArray &password)
{
    // Without MacData there is nothing to check the password against: a
    // wrong one shows when the contents do not decrypt.
    if (FMacAlgorithmName == OID_undef && FMacDigest.isEmpty() && !FMacMd) {
        FValidPassword = password;
        return true;
    }
    // Some MAC data was read but no digest is set, so no password can be confirmed.
    if (!FMacMd)
        return false;
    try {
        // Purpose 3 selects the MAC key, whose length is the digest size: 32 octets for SHA-256.
        const QByteArray key = DerivingKey(password, FMacSalt, 3, FMacMd.get(), FMacIterations,
                                           uint32_t(EVP_MD_get_size(FMacMd.get())));
        const QByteArray mac = CalcHMAC(key, FContentInfo, FMacMd.get(), FDebugLog);
        // The sizes are compared first because CRYPTO_memcmp reads the same number of octets from
        // both buffers. Its running time does not depend on where they differ.
        if (mac.size() != FMacDigest.size() || CRYPTO_memcmp(mac.constData(), FMacDigest.constData(), size_t(mac.size())))
            return false;
    } catch (const Exception &) {
        // A failure of the derivation or the HMAC counts as a password that does not match, so
        // callers get false and FValidPassword keeps its former value.
        return false;
    }
    FValidPassword = password;
    return true;
}

void TvdxPKCS12Document::Parse()
{
    // Owns the parsed tree. The containers used below are only pointers into it, so it has to live
    // until the loop over the items is done.
    std::unique_ptr<TvdxASN1Base> authSafeValue;
    try {
        authSafeValue = ReadASN1Object(FContentInfo, 0);
    } catch (const ESignException &) {
        Fail(QStringLiteral("Parse - ReadASN1Object: AuthenticatedSafe cannot loaded"));
    }
    auto *authSafe = AsContainer(authSafeValue.get());
    FChain = nullptr;
    FChainLen = 0;
    FKeyError.clear();
    FKeyRefused = false;
    Log(QStringLiteral("AuthSafe.Count: %1").arg(authSafe ? authSafe->Count() : 0));
    // Without a MAC any password is taken: a wrong one shows only when the
    // encrypted contents do not decrypt, and is named so.
    const bool hasMac = !FMacDigest.isEmpty() || FMacMd;
    // FPasswordRefused lets a caller tell a wrong password from a damaged file. Fail throws, so
    // nothing after a call of this lambda runs.
    auto refused = [&] {
        FPasswordRefused = true;
        Fail(QStringLiteral("Wrong password: the certificate file has no MAC to check it, and its encrypted contents "
                            "do not decrypt with it"));
    };
    for (int i = 0; authSafe && i < authSafe->Count(); ++i) {
        auto *item = AsContainer(authSafe->GetItems(i));
        if (!item || !item->IsTag(ASN1_TAG_SEQUENCE))
            continue;
        Log(QStringLiteral("AuthSafe[%1].IsTag(ASN1_TAG_SEQUENCE)").arg(i));
        TvdxASN1ObjectID *type = item->IsEmpty() ? nullptr : AsObjectID(item->GetItems(0));
        const bool encrypted = type && type->OIDName() == OID_pkcs7_encryptedData;
        // Owns the bags of this item while the inner loop reads them.
        std::unique_ptr<TvdxASN1Base> safeValue;
        try {
            safeValue = ReadASN1Object(ExtractPKCS7Info(item, FValidPassword, FDebugLog), 0);
        } catch (const ESignUnsupported &) {
            // An algorithm that cannot be run says nothing about the password, so the exception
            // passes unchanged. This handler has to stand before the next one, which would catch
            // the derived class too.
            throw;
        } catch (const ESignException &) {
            // With no MAC, an encrypted item that cannot be read is put down to the password. With
            // a MAC the password can be tested beforehand, so the original error is kept.
            if (encrypted && !hasMac)
                refused();
            throw;
        }
        auto *safeContents = AsContainer(safeValue.get());
        if (!safeContents || !safeContents->IsTag(ASN1_TAG_SEQUENCE)) {
            // A wrong password can by chance leave valid padding and so produce octets that parse
            // as something else; this is treated as a refusal as well. Other items that are no
            // sequence are skipped.
            if (encrypted && !hasMac)
                refused();
            continue;
        }
        Log(QStringLiteral("SafeContents.Count: %1").arg(safeContents->Count()));
        for (int j = 0; j < safeContents->Count(); ++j) {
            auto *bag = AsContainer(safeContents->GetItems(j));
            if (!bag || !bag->IsTag(ASN1_TAG_SEQUENCE))
                continue;
            Log(QStringLiteral("SafeContents[%1].IsTag(ASN1_TAG_SEQUENCE)").arg(j));
            ReadSafeBag(bag);
        }
    }
    // A single key that was read shows that the password fits, so the refusal is reported only
    // when there is none.
    if (FKeyRefused && !hasMac && FPrivateKeys.Count() == 0)
        refused();
    if (FCertificates.Count() == 0)
        Fail(QStringLiteral("Certificates not found in pfx document"));
    // A key the file holds but that could not be read says why.
    if (FPrivateKeys.Count() == 0)
        Fail(FKeyError.isEmpty() ? QStringLiteral("Private key not found in pfx document")
                                 : QStringLiteral("Private key not found in pfx document: the key it holds cannot be "
                                                  "read (%1)")
                                       .arg(FKeyError));

    // FChain becomes the first certificate that matches a key. The inner break leaves only the
    // certificate loop, hence the second test of FChain.
    for (TvdxRSAPrivateKey *key : FPrivateKeys.List()) {
        for (TvdxX509Certificate *cert : FCertificates.List())
            if (cert->CheckPrivateKey(key)) {
                FChain = cert;
                break;
            }
        if (FChain)
            break;
    }
    if (!FChain)
        Fail(QStringLiteral("Not found pair certificate and private key"));

    // Each certificate is offered the others until CheckOwner accepts one. It is not offered
    // itself, and the whole pass runs before the walk along Owner() below.
    for (TvdxX509Certificate *cert : FCertificates.List())
        for (TvdxX509Certificate *other : FCertificates.List())
            if (other != cert && cert->CheckOwner(other))
                break;

    // The set ends the walk when owners form a loop, as with two certificates that each own the
    // other. A certificate with an intermediate and a root above it gives a length of 3.
    QSet<const TvdxX509Certificate *> seen;
    for (const TvdxX509Certificate *c = FChain; c && !seen.contains(c); c = c->Owner())
        seen.insert(c);
    FChainLen = int(seen.size());
}

void TvdxPKCS12Document::ReadSafeBag(TvdxASN1Container *bag)
{
    // Bag attributes are optional: a bag of id and value alone is read too.
    if (bag->Count() < 2)
        return;
    TvdxASN1ObjectID *bagId = AsObjectID(bag->GetItems(0));
    auto *wrapper = AsContainer(bag->GetItems(1));
    if (!bagId || !wrapper)
        return;
    // Attributes stay null when the bag has none, and the key readers are handed that null.
    TvdxASN1Container *attributes = bag->Count() > 2 ? AsContainer(bag->GetItems(2)) : nullptr;
    switch (bagId->OIDName()) {
    case OID_keyBag:
    case OID_pkcs_8ShroudedKeyBag:
        Log(QStringLiteral("BagId: OID_keyBag, OID_pkcs_8ShroudedKeyBag"));
        ReadKeyBag(bagId->OIDName(), wrapper, attributes);
        break;
    case OID_certBag:
        Log(QStringLiteral("BagId: OID_certBag"));
        ReadCertBag(wrapper);
        break;
    case OID_safeContentsBag: {
        auto *bags = wrapper->IsEmpty() ? nullptr : AsContainer(wrapper->GetItems(0));
        Log(QStringLiteral("BagId: OID_safeContentsBag; BagValue.Count: %1").arg(bags ? bags->Count() : 0));
        // Nested bags go through this same method, so their keys and certificates land in the same
        // lists as those of the outer level.
        for (int i = 0; bags && i < bags->Count(); ++i)
            if (auto *inner = AsContainer(bags->GetItems(i))) {
                Log(QStringLiteral("BagValue[%1] is TvdxASN1Container").arg(i));
                ReadSafeBag(inner);
            }
        break;
    }
    // Other kinds of bag, such as CRL and secret bags, are passed over without an error.
    default: break;
    }
}

void TvdxPKCS12Document::ReadKeyBag(TOIDName bagId, TvdxASN1Container *wrapper, TvdxASN1Container *attributes)
{
    // Until the key is added to the list it belongs to this pointer, which frees a half-read key
    // on the early return.
    auto key = std::make_unique<TvdxRSAPrivateKey>();
    try {
        if (bagId == OID_keyBag) {
            Log(QStringLiteral("BagId: OID_keyBag"));
            key->Read(wrapper->IsEmpty() ? nullptr : AsContainer(wrapper->GetItems(0)), attributes);
        } else {
            Log(QStringLiteral("BagId: OID_pkcs_8ShroudedKeyBag"));
            key->ReadCrypted(wrapper, attributes, FValidPassword);
        }
    } catch (const ESignException &e) {
        Log(QStringLiteral("raise ?"));
        Log(e.message());
        // The first error is kept for the message of Parse. The exception is not passed on,
        // because another bag may still hold a readable key.
        if (FKeyError.isEmpty())
            FKeyError = e.message();
        // A key that does not decrypt, rather than one of an algorithm not
        // read: under a wrong password when nothing checked it.
        if (bagId == OID_pkcs_8ShroudedKeyBag && !dynamic_cast<const ESignUnsupported *>(&e))
            FKeyRefused = true;
        return;
    }
    FPrivateKeys.Add(key.release());
}

void TvdxPKCS12Document::ReadCertBag(TvdxASN1Container *wrapper)
{
    if (wrapper->IsEmpty()) {
        Log(QStringLiteral("BagValue.IsEmpty"));
        return;
    }
    // The bag holds a type and a wrapped OCTET STRING, whose octets are the encoded certificate.
    // Each unreadable step below logs a line and returns, so one bad entry does not stop the
    // others; Parse fails only when no certificate is left.
    auto *certBag = AsContainer(wrapper->GetItems(0));
    if (!certBag) {
        Log(QStringLiteral("not (BagValue[0] is TvdxASN1Container)"));
        return;
    }
    TvdxASN1ObjectID *certId = certBag->Count() >= 2 ? AsObjectID(certBag->GetItems(0)) : nullptr;
    auto *certValue = certBag->Count() >= 2 ? AsContainer(certBag->GetItems(1)) : nullptr;
    // Only X.509 certificates are taken; a bag with another certificate type is skipped.
    if (!certId || certId->OIDName() != OID_x509Certificate || !certValue || certValue->IsEmpty()) {
        Log(QStringLiteral("CertBag: Exit"));
        return;
    }
    QByteArray der;
    try {
        der = ExtractOctetString(certValue);
    } catch (const ESignException &) {
        Log(QStringLiteral("CertValue[0].IsNot(ASN1_TAG_OCTET_STRING)"));
        return;
    }
    if (der.isEmpty()) {
        Log(QStringLiteral("Data = \"\""));
        return;
    }
    std::unique_ptr<TvdxASN1Base> certObj;
    try {
        certObj = ReadASN1Object(der, 0);
    } catch (const ESignException &) {
        Log(QStringLiteral("CertObj: raise ?"));
        return;
    }
    auto *c = AsContainer(certObj.get());
    // The first item of a certificate is itself a sequence, the signed part, so anything else is
    // turned away before Load.
    if (!c || c->IsEmpty() || !AsContainer(c->GetItems(0))) {
        Log(QStringLiteral("CertObj: Exit"));
        return;
    }
    auto cert = std::make_unique<TvdxX509Certificate>();
    try {
        cert->Load(c);
    } catch (const ESignException &) {
        Log(QStringLiteral("Certificate: raise ?"));
        return;
    }
    // Ownership is given up only after Load has succeeded.
    FCertificates.Add(cert.release());
}
