/*
 * Computes MD5 and SHA-1 digests over data that arrives in pieces. Each object owns one libcrypto
 * context: the constructor starts it, the Push overloads feed it and count the bytes, and
 * GetDigest writes the result and starts an empty message. A libcrypto failure raises Exception.
 */
#include "export/pdf/crypto/vdxCrypto.h"

#include "platform/Exception.h"

#include <QIODevice>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace vdxCryptoImpl {

[[noreturn]] void hashFailed()
{
    ERR_clear_error();
    throw Exception(QStringLiteral("Digest failed"));
}

} // namespace vdxCryptoImpl

TCryptoHash::TCryptoHash(const EVP_MD *md) : FMd(md)
{
    FCtx = EVP_MD_CTX_new();
    if (!FCtx)
        vdxCryptoImpl::hashFailed();
    Reset();
}

TCryptoHash::~TCryptoHash() { EVP_MD_CTX_free(FCtx); }

void TCryptoHash::Reset()
{
    FLength = 0;
    if (EVP_DigestInit_ex(FCtx, FMd, nullptr) != 1)
        vdxCryptoImpl::hashFailed();
}

void TCryptoHash::Push(const void *data, size_t size)
{
    if (!size)
        return;
    if (EVP_DigestUpdate(FCtx, data, size) != 1)
        vdxCryptoImpl::hashFailed();
    FLength += int64_t(size);
}

void TCryptoHash::Push(QIODevice &stream)
{
    // Rewinds the stream only; bytes pushed into the hash earlier remain part of the message.
    stream.seek(0);
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = stream.read(piece.data(), piece.size());
        // Both the end of the stream and a read error stop the loop.
        if (n <= 0)
            break;
        Push(piece.constData(), size_t(n));
    }
}

void TCryptoHash::GetDigest(void *digest, int size)
{
    Q_ASSERT(size == DigestSize());
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(FCtx, full, &n) != 1)
        vdxCryptoImpl::hashFailed();
    // The clamp bounds the copy: a size of 32 on MD5 copies 16 octets.
    std::memcpy(digest, full, size_t(std::clamp(size, 0, int(n))));
    Reset();
}

TCryptoMD5::TCryptoMD5() : TCryptoHash(EVP_md5()) {}
TCryptoSHA1::TCryptoSHA1() : TCryptoHash(EVP_sha1()) {}
