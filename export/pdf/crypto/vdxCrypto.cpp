#include "export/pdf/crypto/vdxCrypto.h"

#include "export/pdf/crypto/vdxHashCore.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

TCryptoHash::TCryptoHash(int chunkSize) : FChunk(chunkSize, '\0') {}

void TCryptoHash::Reset() { FLength = 0; }

void TCryptoHash::Push(uint8_t b)
{
    const int size = ChunkSize();
    chunk()[FLength % size] = b;
    ++FLength;
    if (FLength % size == 0)
        TransformChunk(chunk());
}

void TCryptoHash::Push(const void *data, size_t size)
{
    const auto *p = static_cast<const uint8_t *>(data);
    const size_t chunkSize = size_t(ChunkSize());
    while (size) {
        const size_t fill = size_t(FLength % int64_t(chunkSize));
        const size_t take = std::min(size, chunkSize - fill);
        std::memcpy(chunk() + fill, p, take);
        FLength += int64_t(take);
        p += take;
        size -= take;
        if (fill + take == chunkSize)
            TransformChunk(chunk());
    }
}

void TCryptoHash::Push(QIODevice &stream)
{
    stream.seek(0);
    QByteArray piece(ChunkSize(), Qt::Uninitialized);
    for (;;) {
        const qint64 n = stream.read(piece.data(), piece.size());
        if (n <= 0)
            break;
        Push(piece.constData(), size_t(n));
    }
}

void TCryptoHash::PadAndFinish(int n, bool littleEndian)
{
    const int size = ChunkSize();
    const uint32_t bits = uint32_t(uint64_t(FLength) * 8);
    Push(uint8_t(0x80));
    while (FLength % size != size - n)
        Push(uint8_t(0));
    uint8_t *field = chunk() + size - n;
    std::memset(field, 0, size_t(n));
    if (littleEndian)
        StoreLE32(field, bits);
    else
        StoreBE32(field + n - 4, bits);
    TransformChunk(chunk());
}

// ---- MD5 --------------------------------------------------------------------------------------

TCryptoMD5::TCryptoMD5() : TCryptoHash(64) { Reset(); }

void TCryptoMD5::Reset()
{
    TCryptoHash::Reset();
    FState[0] = 0x67452301;
    FState[1] = 0xefcdab89;
    FState[2] = 0x98badcfe;
    FState[3] = 0x10325476;
}

void TCryptoMD5::TransformChunk(const uint8_t *chunk) { MD5CompressBlock(FState, chunk); }

void TCryptoMD5::GetDigest(void *digest, int size)
{
    Q_ASSERT(size == DigestSize());
    PadAndFinish(8, true);
    uint8_t full[16];
    for (int i = 0; i < 4; ++i)
        StoreLE32(full + 4 * i, FState[i]);
    std::memcpy(digest, full, size_t(std::clamp(size, 0, 16)));
}

// ---- SHA-1 ------------------------------------------------------------------------------------

TCryptoSHA1::TCryptoSHA1() : TCryptoHash(64) { Reset(); }

void TCryptoSHA1::Reset()
{
    TCryptoHash::Reset();
    FState[0] = 0x67452301;
    FState[1] = 0xEFCDAB89;
    FState[2] = 0x98BADCFE;
    FState[3] = 0x10325476;
    FState[4] = 0xC3D2E1F0;
}

void TCryptoSHA1::TransformChunk(const uint8_t *chunk) { SHA1CompressBlock(FState, chunk, FSchedule); }

void TCryptoSHA1::GetDigest(void *digest, int size)
{
    Q_ASSERT(size == DigestSize());
    PadAndFinish(8, false);
    uint8_t full[20];
    for (int i = 0; i < 5; ++i)
        StoreBE32(full + 4 * i, FState[i]);
    std::memcpy(digest, full, size_t(std::clamp(size, 0, 20)));
}
