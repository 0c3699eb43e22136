// Certificate files made by openssl at test time (only throw-away keys, in
// a temporary folder that lives as long as the test program), and the
// openssl command line as an oracle.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace certtest {

struct OpensslResult {
    bool ran = false;
    int exitCode = -1;
    QByteArray out; // standard output
    QByteArray err; // standard error
    bool ok() const { return ran && exitCode == 0; }
};

bool haveOpenssl();
// Runs openssl with Args, feeding Input to its standard input.
OpensslResult openssl(const QStringList &args, const QByteArray &input = QByteArray());

// The folder every file below is made in.
QString certDir();
QString path(const QString &name);

// NAME.key (PEM) with an RSA key of Bits bits, made once.
QString rsaKey(const QString &name, int bits = 2048);
// NAME.crt (PEM), self-signed, subject Subj ("/CN=Signer/O=Firm/C=DE").
QString selfSigned(const QString &name, const QString &subj, int bits = 2048);
// NAME.crt (PEM), self-signed over Name's RSA key with fixed dates
// ("20010101000000Z") and, when not empty, a critical keyUsage extension
// ("keyCertSign"); made by libcrypto, so dates in the past or far ahead are
// no matter of the clock.
QString datedSelfSigned(const QString &name, const QString &cn, const char *notBefore, const char *notAfter,
                        const char *keyUsage = "");
// NAME.crt signed by Issuer's key and certificate (a CA when Ca is set).
QString issued(const QString &name, const QString &subj, const QString &issuer, int bits = 2048, bool ca = false);
// NAME.p12 of Key's key and the certificates (first Key's own), with
// extra pkcs12 options (default "-legacy").
QString p12(const QString &name, const QString &key, const QStringList &certs, const QString &password,
            const QStringList &options = {QStringLiteral("-legacy")});

// The DER of a PEM certificate file, and of a PEM key as PKCS#8.
QByteArray certDer(const QString &name);
QByteArray keyPkcs8Der(const QString &name);

// A PFX of the given SafeContents DERs (each in a plain data ContentInfo),
// with a SHA-1 MAC of Password computed by libcrypto. Segments > 1 writes
// the authSafe octets as a constructed OCTET STRING of that many pieces.
QByteArray buildPfx(const QList<QByteArray> &safeContents, const QByteArray &password, int version = 3,
                    int segments = 1);

// SafeBags: a plain key bag (PKCS#8 DER), a certificate bag (certificate
// DER), a bag of bags; without attributes unless given.
QByteArray keyBag(const QByteArray &pkcs8);
QByteArray certBag(const QByteArray &certificate);
QByteArray safeContentsBag(const QList<QByteArray> &bags);
// SafeContents: a SEQUENCE of the bags.
QByteArray safeContents(const QList<QByteArray> &bags);

} // namespace certtest
