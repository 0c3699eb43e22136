// The algorithms a certificate file names by object identifier, as
// libcrypto has them (its default and legacy algorithms): the digest of a
// MAC, password-based decryption by any scheme libcrypto reads, and the
// names of algorithms for messages.
#pragma once
#include <QString>
#include <memory>
#include <openssl/types.h>

class TvdxASN1ObjectID;

struct TvdxEvpMdFree {
    void operator()(EVP_MD *md) const;
};
using TvdxEvpMd = std::unique_ptr<EVP_MD, TvdxEvpMdFree>;

// The digest the identifier names; null when libcrypto has none, or only an
// extendable-output function (no fixed digest size).
TvdxEvpMd DigestOfOID(const TvdxASN1ObjectID *oid);
// CipherText decrypted under the password-based scheme that the DER of an
// AlgorithmIdentifier (Algorithm) names, with its parameters, as libcrypto
// does it. Raises ESignUnsupported naming the scheme, its cipher or its
// pseudo-random function when libcrypto has not got it, and ESignException
// when the content does not decrypt (a wrong password, or damage).
QByteArray LibcryptoPbeDecrypt(const QByteArray &algorithm, const QByteArray &cipherText, const QByteArray &password);
// The identifier for a message: libcrypto's name with the dotted form
// ("aria-256-cbc (1.2.410.200046.1.1.12)"), or the dotted form alone.
QString AlgorithmName(const TvdxASN1ObjectID *oid);
