// The PDF signature: a PKCS#12 file and its password give a detached CMS
// SignedData over two byte ranges of a written PDF, as upper-case hex for
// the /Contents placeholder. Failures are statuses, not exceptions.
#pragma once
#include "export/pdf/crypto/vdxHelpers.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;
class TvdxASN1Base;
class TvdxASN1Container;
class TvdxASN1Data;
class TvdxPKCS12Document;

enum TSignatureSatus : int {
    ssOK = 0,
    ssWrongPassword = 1,
    ssUnknownHashAlgorithm = 2,
    ssUnknownChipherAlgorithm = 3,
    ssInvalidASN1File = 4,
    ssCantParseCertificate = 5,
    ssPrepareSignError = 6,
    ssSignDigestError = 7,
    ssCertificateNotFound = 8,
};

// The encoded SignedData must fit the 16,384 hex digits the PDF reserves.
constexpr int kPDFSignatureMaxOctets = 8192;

class TvdxPDFSignature {
public:
    // Password's octets are UTF-8 text. A file that exists but cannot be
    // opened raises ESignException.
    TvdxPDFSignature(const QString &path, const QByteArray &password);
    ~TvdxPDFSignature();
    TvdxPDFSignature(const TvdxPDFSignature &) = delete;
    TvdxPDFSignature &operator=(const TvdxPDFSignature &) = delete;

    // Hex of the SignedData over [0, ContentPosition) and [ContentEndPosition,
    // end); empty with Status 6 or 7 when a step failed.
    QByteArray CalcPDFSign(QIODevice &stream, int64_t contentPosition, int64_t contentEndPosition);

    TSignatureSatus Status() const { return FStatus; }
    void SetStatus(TSignatureSatus s) { FStatus = s; }
    QString CertificateCommonName() const;
    QString CertificateDistinguishedName() const;
    TLogList &DebugLog() { return *FDebugLog; }
    const TLogList &DebugLog() const { return *FDebugLog; }
    // The loaded file; nullptr when none existed.
    TvdxPKCS12Document *PFX() const { return FPFX.get(); }

private:
    void PrepareSign();
    void SignDigest(QIODevice &stream, int64_t contentPosition, int64_t contentEndPosition);

    TSignatureSatus FStatus = ssOK;
    std::unique_ptr<TLogList> FDebugLog;
    std::unique_ptr<TvdxPKCS12Document> FPFX;
    TvdxASN1Data *FDigest = nullptr;
    TvdxASN1Data *FSignedDigest = nullptr;
    TvdxASN1Container *FSignedAttrs = nullptr; // inside FSign
    std::unique_ptr<TvdxASN1Base> FSign;
};
