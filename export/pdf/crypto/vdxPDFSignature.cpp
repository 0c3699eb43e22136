/*
 * Produces a detached CMS SignedData over a PDF's two byte ranges, using the signer from a PKCS#12
 * file. The constructor loads the file, checks the password and parses the contents, recording how
 * far it got in the status. For each signature CalcPDFSign has PrepareSign build the whole
 * structure with zero octets where the digest and the signature go; SignDigest then hashes the
 * document and fills both places. Those places are raw pointers into the tree that FSign owns, so
 * SignDigest depends on a PrepareSign that succeeded just before it.
 */
#include "export/pdf/crypto/vdxPDFSignature.h"

#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxHash.h"
#include "export/pdf/crypto/vdxPDFPFX.h"
#include "export/pdf/crypto/vdxPDFRSA.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace vdxPDFSignatureImpl {

// The document is hashed through one buffer of this size.
constexpr qint64 kHashPiece = 0x80000;

// Returns a new object each time, because each place in the tree owns its items. The NULL stands
// for the algorithm's absent parameters.
std::unique_ptr<TvdxASN1Container> sha1AlgorithmIdentifier()
{
    auto alg = TvdxASN1Container::CreateSEQUENCE();
    alg->Add(std::make_unique<TvdxASN1ObjectID>(OID_sha1));
    alg->Add(std::make_unique<TvdxASN1Null>());
    return alg;
}

std::unique_ptr<TvdxASN1Container> contextContainer(uint32_t tag)
{
    return std::make_unique<TvdxASN1Container>(tag, ASN1_CLASS_CONTEXT);
}

// The buffer must hold at least kHashPiece octets. An empty range returns without seeking. Reads
// may come back short, so the loop counts what arrived; a read of nothing raises, since it would
// otherwise repeat for ever.
void hashRange(QIODevice &stream, TvdxHash &hash, QByteArray &buffer, qint64 from, qint64 to)
{
    if (to <= from)
        return;
    if (!stream.seek(from))
        throw ESignException(QStringLiteral("Cannot read the document to sign"));
    qint64 left = to - from;
    while (left > 0) {
        const qint64 n = stream.read(buffer.data(), std::min(left, kHashPiece));
        if (n <= 0)
            throw ESignException(QStringLiteral("Cannot read the document to sign"));
        hash.Update(buffer.constData(), size_t(n));
        left -= n;
    }
}

} // namespace vdxPDFSignatureImpl

TvdxPDFSignature::TvdxPDFSignature(const QString &path, const QByteArray &password)
    : FDebugLog(std::make_unique<TLogList>())
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        FStatus = ssCertificateNotFound;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ESignException(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // The document writes to this log for as long as it lives. FDebugLog is declared before FPFX,
    // so it is destroyed after it; keep that order.
    FPFX = std::make_unique<TvdxPKCS12Document>(FDebugLog.get());
    try {
        FPFX->LoadFromStream(file);
    } catch (const Exception &) {
        FStatus = ssInvalidASN1File;
        return;
    }
    if (!FPFX->IsCheckPassword(password)) {
        FStatus = ssWrongPassword;
        return;
    }
    try {
        FPFX->Parse();
    } catch (const Exception &) {
        // Without a MAC the password check above has nothing to compare with, so a wrong password
        // may show only here.
        FStatus = FPFX->PasswordRefused() ? ssWrongPassword : ssCantParseCertificate;
    }
}

// Defined here, where TvdxPKCS12Document and the ASN.1 types are complete, as their unique_ptr
// members require.
TvdxPDFSignature::~TvdxPDFSignature() = default;

QString TvdxPDFSignature::CertificateCommonName() const
{
    return FPFX && FPFX->Chain() ? FPFX->Chain()->CommonName() : QString();
}

QString TvdxPDFSignature::CertificateDistinguishedName() const
{
    return FPFX && FPFX->Chain() ? FPFX->Chain()->DistinguishedName() : QString();
}

// The two steps have separate handlers so that the status tells which one failed; the reason
// itself goes to the debug log.
QByteArray TvdxPDFSignature::CalcPDFSign(QIODevice &stream, int64_t contentPosition, int64_t contentEndPosition)
{
    try {
        PrepareSign();
    } catch (const Exception &e) {
        FDebugLog->append(e.message());
        FStatus = ssPrepareSignError;
        return QByteArray();
    }
    QByteArray der;
    try {
        SignDigest(stream, contentPosition, contentEndPosition);
        der = FSign->ToAnsi();
        // Measured on the real encoding, as 8192 octets become the 16,384 hex digits reserved in
        // the PDF.
        if (der.size() > kPDFSignatureMaxOctets)
            throw ESignException(QStringLiteral("Signature larger than %1 bytes").arg(kPDFSignatureMaxOctets));
    } catch (const Exception &e) {
        FDebugLog->append(e.message());
        FStatus = ssSignDigestError;
        return QByteArray();
    }
    return StrToHex(der, true);
}

void TvdxPDFSignature::PrepareSign()
{
    using namespace vdxPDFSignatureImpl;
    // Resetting FSign frees the previous tree, so the pointers into it are cleared along with it.
    FSign.reset();
    FDigest = FSignedDigest = nullptr;
    FSignedAttrs = nullptr;
    TvdxX509Certificate *signer = FPFX ? FPFX->Chain() : nullptr;
    if (!signer || !signer->PrivateKey() || !signer->ASN1Certificate())
        throw ESignException(QStringLiteral("No certificate with a private key to sign with"));
    auto *tbs = AsContainer(signer->ASN1Certificate()->GetItems(0));
    // Only a certificate with an explicit version field has it as item 0. The shift of 0 or 1
    // makes the later indexes fit both layouts.
    const int shift = TvdxX509Certificate::GetVersionShift(tbs->GetItems(0));

    auto contentInfo = TvdxASN1Container::CreateSEQUENCE();
    contentInfo->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs7_signedData));
    auto *explicitContent = contentInfo->AddNew(contextContainer(0));
    auto *signedData = explicitContent->AddNew(TvdxASN1Container::CreateSEQUENCE());
    signedData->Add(std::make_unique<TvdxASN1Integer>(1));
    signedData->AddNew(TvdxASN1Container::CreateSET())->Add(sha1AlgorithmIdentifier());
    signedData->AddNew(TvdxASN1Container::CreateSEQUENCE())->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs7_data));
    auto *certificates = signedData->AddNew(contextContainer(0));
    QSet<const TvdxX509Certificate *> written;
    // Writes the signer first, then each issuer in turn. A self-signed root can be its own owner,
    // and the set ends the walk there, as it does for a longer loop.
    for (const TvdxX509Certificate *c = signer; c && !written.contains(c); c = c->Owner()) {
        written.insert(c);
        certificates->Add(c->ASN1Certificate()->CreateCopy());
    }
    auto *signerInfo = signedData->AddNew(TvdxASN1Container::CreateSET())->AddNew(TvdxASN1Container::CreateSEQUENCE());
    signerInfo->Add(std::make_unique<TvdxASN1Integer>(1));
    // Identifies the signer's certificate by copies of its issuer name and serial number, in that
    // order. With a version field present these are items 3 and 1 of the certificate body.
    auto *issuerAndSerial = signerInfo->AddNew(TvdxASN1Container::CreateSEQUENCE());
    issuerAndSerial->Add(tbs->GetItems(shift + 2)->CreateCopy());
    issuerAndSerial->Add(tbs->GetItems(shift)->CreateCopy());
    signerInfo->Add(sha1AlgorithmIdentifier());
    FSignedAttrs = signerInfo->AddNew(contextContainer(0));
    auto *digestAttr = FSignedAttrs->AddNew(TvdxASN1Container::CreateSEQUENCE());
    digestAttr->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs9_messageDigest));
    // Twenty zero octets, the length of a SHA-1 digest; SignDigest replaces them without changing
    // the size.
    FDigest = digestAttr->AddNew(TvdxASN1Container::CreateSET())->AddNew(
        std::make_unique<TvdxASN1Data>(QByteArray(20, '\0')));
    auto *typeAttr = FSignedAttrs->AddNew(TvdxASN1Container::CreateSEQUENCE());
    typeAttr->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs9_contentType));
    typeAttr->AddNew(TvdxASN1Container::CreateSET())->Add(std::make_unique<TvdxASN1ObjectID>(OID_pkcs7_data));
    auto *signatureAlg = signerInfo->AddNew(TvdxASN1Container::CreateSEQUENCE());
    signatureAlg->Add(std::make_unique<TvdxASN1ObjectID>(OID_rsaEncryption));
    signatureAlg->Add(std::make_unique<TvdxASN1Null>());
    // As long as the signature will be, so the size below is the final one.
    const QByteArray modulus = signer->PrivateKey()->Modulus() ? signer->PrivateKey()->Modulus()->Data() : QByteArray();
    // Counts as RSASign does, without leading zeros: 257 stored octets with a zero in front give
    // 256. The two counts must agree for the size test to hold.
    qsizetype k = modulus.size();
    for (qsizetype i = 0; i < modulus.size() && modulus[i] == '\0'; ++i)
        --k;
    FSignedDigest = signerInfo->AddNew(std::make_unique<TvdxASN1Data>(QByteArray(k, '\0')));
    FSign = std::move(contentInfo);
    // Refuses an oversized structure, such as one with a long chain, before the document is read
    // at all.
    if (FSign->TotalSize() > kPDFSignatureMaxOctets)
        throw ESignException(QStringLiteral("Signature larger than %1 bytes").arg(kPDFSignatureMaxOctets));
}

void TvdxPDFSignature::SignDigest(QIODevice &stream, int64_t contentPosition, int64_t contentEndPosition)
{
    using namespace vdxPDFSignatureImpl;
    // Clamping keeps both ranges inside the file and stops them overlapping. For a size of 1000
    // and positions 400 and 2000, the end becomes 1000, so octets 0 to 399 are hashed and the
    // second range is empty.
    const qint64 size = stream.size();
    contentPosition = std::clamp<int64_t>(contentPosition, 0, size);
    contentEndPosition = std::clamp<int64_t>(contentEndPosition, contentPosition, size);
    TvdxSHA1Hash sha1;
    QByteArray buffer(int(kHashPiece), Qt::Uninitialized);
    hashRange(stream, sha1, buffer, 0, contentPosition);
    hashRange(stream, sha1, buffer, contentEndPosition, size);
    sha1.Finalize();
    // Must come before the attributes are copied below, as the copies have to carry the real
    // digest.
    FDigest->SetData(sha1.DigestToAnsi());

    // The signed attributes are signed as a SET (tag 31 in place of A0).
    auto set = TvdxASN1Container::CreateSET();
    for (int i = 0; i < FSignedAttrs->Count(); ++i)
        set->Add(FSignedAttrs->GetItems(i)->CreateCopy());
    // The signature covers this hash of the attributes, not the document directly; the document is
    // bound in through the messageDigest attribute.
    const QByteArray h = sha1.DigestFromAnsiToAnsi(set->ToAnsi());

    auto digestInfo = TvdxASN1Container::CreateSEQUENCE();
    digestInfo->Add(sha1AlgorithmIdentifier());
    digestInfo->Add(std::make_unique<TvdxASN1Data>(h));
    // The signature has as many octets as its placeholder, so the encoded lengths around it stay
    // as they were.
    FSignedDigest->SetData(RSASign(FPFX->Chain()->PrivateKey(), digestInfo.get()));
}
