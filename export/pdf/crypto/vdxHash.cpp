#include "export/pdf/crypto/vdxHash.h"

#include "export/pdf/crypto/vdxHashCore.h"
#include "export/pdf/crypto/vdxHelpers.h"

#include <algorithm>
#include <cstring>

namespace vdxHashImpl {

const uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const uint8_t kMD5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

const uint32_t kSHA256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

inline uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// Buffers input into 64-byte blocks: tops up a partial buffer, then whole
// blocks straight from the input, then the rest into the buffer.
template <class Compress>
void feedBlocks(uint8_t *buffer, uint32_t &fill, const uint8_t *p, size_t len, Compress compress)
{
    if (fill) {
        const size_t take = std::min<size_t>(64 - fill, len);
        std::memcpy(buffer + fill, p, take);
        fill += uint32_t(take);
        p += take;
        len -= take;
        if (fill < 64)
            return;
        compress(buffer);
        fill = 0;
    }
    while (len >= 64) {
        compress(p);
        p += 64;
        len -= 64;
    }
    if (len) {
        std::memcpy(buffer, p, len);
        fill = uint32_t(len);
    }
}

// 0x80, zeros and the 64-bit bit length (8 bytes already laid out) so that
// the message ends on a block boundary.
template <class Compress>
void padBlocks(uint8_t *buffer, uint32_t fill, const uint8_t lengthField[8], Compress compress)
{
    buffer[fill++] = 0x80;
    if (fill > 56) {
        std::memset(buffer + fill, 0, 64 - fill);
        compress(buffer);
        fill = 0;
    }
    std::memset(buffer + fill, 0, 56 - fill);
    std::memcpy(buffer + 56, lengthField, 8);
    compress(buffer);
}

} // namespace vdxHashImpl


void MD5CompressBlock(uint32_t state[4], const uint8_t *block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // One step: the round's function F of b, c, d, then the rotation.
    auto step = [&](uint32_t f, int i, int g, unsigned shift) {
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + RotateLeft32(a + f + vdxHashImpl::kMD5Sine[i] + x[g], shift);
        a = t;
    };
    for (int i = 0; i < 16; ++i)
        step((b & c) | (~b & d), i, i, vdxHashImpl::kMD5Shift[0][i & 3]);
    for (int i = 16; i < 32; ++i)
        step((d & b) | (~d & c), i, (5 * i + 1) & 15, vdxHashImpl::kMD5Shift[1][i & 3]);
    for (int i = 32; i < 48; ++i)
        step(b ^ c ^ d, i, (3 * i + 5) & 15, vdxHashImpl::kMD5Shift[2][i & 3]);
    for (int i = 48; i < 64; ++i)
        step(c ^ (b | ~d), i, (7 * i) & 15, vdxHashImpl::kMD5Shift[3][i & 3]);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void SHA1CompressBlock(uint32_t state[5], const uint8_t *block, uint32_t *w)
{
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBE32(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    auto step = [&](uint32_t f, uint32_t k, int i) {
        const uint32_t t = RotateLeft32(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft32(b, 30);
        b = a;
        a = t;
    };
    for (int i = 0; i < 20; ++i)
        step((b & c) | (~b & d), 0x5A827999, i);
    for (int i = 20; i < 40; ++i)
        step(b ^ c ^ d, 0x6ED9EBA1, i);
    for (int i = 40; i < 60; ++i)
        step((b & c) | (b & d) | (c & d), 0x8F1BBCDC, i);
    for (int i = 60; i < 80; ++i)
        step(b ^ c ^ d, 0xCA62C1D6, i);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// ---- TvdxHash -------------------------------------------------------------------------------

void TvdxHash::MoveDigestTo(void *destination, int size) const
{
    const uint32_t n = size < 0 ? DigestSize() : std::min<uint32_t>(uint32_t(size), uint32_t(FDigest.size()));
    std::memcpy(destination, FDigest.data(), n);
}

QByteArray TvdxHash::DigestToAnsi() const
{
    return QByteArray(reinterpret_cast<const char *>(FDigest.data()), qsizetype(DigestSize()));
}

QByteArray TvdxHash::DigestFromAnsiToAnsi(const QByteArray &s)
{
    Initialize();
    UpdateByAnsi(s);
    Finalize();
    return DigestToAnsi();
}

QByteArray TvdxHash::Iterate(const QByteArray &s, int count)
{
    QByteArray cur = s;
    for (int i = 0; i < count; ++i)
        cur = DigestFromAnsiToAnsi(cur);
    return cur;
}

// ---- MD5 ------------------------------------------------------------------------------------

void TvdxMD5Hash::Initialize()
{
    FCount[0] = FCount[1] = 0;
    FState[0] = 0x67452301;
    FState[1] = 0xefcdab89;
    FState[2] = 0x98badcfe;
    FState[3] = 0x10325476;
    FBufLen = 0;
}

void TvdxMD5Hash::Transform(const uint8_t *block) { MD5CompressBlock(FState, block); }

void TvdxMD5Hash::Update(const void *buf, size_t len)
{
    if (!len)
        return;
    const uint64_t bits = ((uint64_t(FCount[1]) << 32) | FCount[0]) + uint64_t(len) * 8;
    FCount[0] = uint32_t(bits);
    FCount[1] = uint32_t(bits >> 32);
    vdxHashImpl::feedBlocks(FBuffer, FBufLen, static_cast<const uint8_t *>(buf), len,
               [this](const uint8_t *b) { Transform(b); });
}

void TvdxMD5Hash::Finalize()
{
    uint8_t len[8];
    StoreLE32(len, FCount[0]);
    StoreLE32(len + 4, FCount[1]);
    vdxHashImpl::padBlocks(FBuffer, FBufLen, len, [this](const uint8_t *b) { Transform(b); });
    FBufLen = 0;
    for (int i = 0; i < 4; ++i)
        StoreLE32(FDigest.data() + 4 * i, FState[i]);
}

// ---- SHA-1 ----------------------------------------------------------------------------------

void TvdxSHA1Hash::Initialize()
{
    Size = 0;
    CA = 0x67452301;
    CB = 0xEFCDAB89;
    CC = 0x98BADCFE;
    CD = 0x10325476;
    CE = 0xC3D2E1F0;
    BufSize = 0;
}

void TvdxSHA1Hash::Compress(const uint8_t *block)
{
    uint32_t s[5] = {CA, CB, CC, CD, CE};
    SHA1CompressBlock(s, block, W);
    CA = s[0];
    CB = s[1];
    CC = s[2];
    CD = s[3];
    CE = s[4];
}

void TvdxSHA1Hash::Update(const void *buf, size_t len)
{
    if (!len)
        return;
    Size += int64_t(len);
    vdxHashImpl::feedBlocks(Buffer, BufSize, static_cast<const uint8_t *>(buf), len, [this](const uint8_t *b) { Compress(b); });
}

void TvdxSHA1Hash::Finalize()
{
    const uint64_t bits = uint64_t(Size) * 8;
    uint8_t len[8];
    StoreBE32(len, uint32_t(bits >> 32));
    StoreBE32(len + 4, uint32_t(bits));
    vdxHashImpl::padBlocks(Buffer, BufSize, len, [this](const uint8_t *b) { Compress(b); });
    BufSize = 0;
    const uint32_t s[5] = {CA, CB, CC, CD, CE};
    for (int i = 0; i < 5; ++i)
        StoreBE32(FDigest.data() + 4 * i, s[i]);
}

// ---- SHA-256 --------------------------------------------------------------------------------

void TvdxSHA256Hash::Initialize()
{
    static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(FHash, init, sizeof FHash);
    FLenHi = FLenLo = 0;
    FIndex = 0;
}

void TvdxSHA256Hash::Compress(const uint8_t *block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBE32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = vdxHashImpl::rotr(w[i - 15], 7) ^ vdxHashImpl::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = vdxHashImpl::rotr(w[i - 2], 17) ^ vdxHashImpl::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = FHash[0], b = FHash[1], c = FHash[2], d = FHash[3];
    uint32_t e = FHash[4], f = FHash[5], g = FHash[6], h = FHash[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t S1 = vdxHashImpl::rotr(e, 6) ^ vdxHashImpl::rotr(e, 11) ^ vdxHashImpl::rotr(e, 25);
        const uint32_t ch = (e & f) ^ (~e & g);
        const uint32_t t1 = h + S1 + ch + vdxHashImpl::kSHA256K[i] + w[i];
        const uint32_t S0 = vdxHashImpl::rotr(a, 2) ^ vdxHashImpl::rotr(a, 13) ^ vdxHashImpl::rotr(a, 22);
        const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = S0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    FHash[0] += a;
    FHash[1] += b;
    FHash[2] += c;
    FHash[3] += d;
    FHash[4] += e;
    FHash[5] += f;
    FHash[6] += g;
    FHash[7] += h;
}

void TvdxSHA256Hash::Update(const void *buf, size_t len)
{
    if (!len)
        return;
    const uint64_t bits = ((uint64_t(FLenHi) << 32) | FLenLo) + uint64_t(len) * 8;
    FLenHi = uint32_t(bits >> 32);
    FLenLo = uint32_t(bits);
    vdxHashImpl::feedBlocks(FBuffer, FIndex, static_cast<const uint8_t *>(buf), len, [this](const uint8_t *b) { Compress(b); });
}

void TvdxSHA256Hash::Finalize()
{
    uint8_t len[8];
    StoreBE32(len, FLenHi);
    StoreBE32(len + 4, FLenLo);
    vdxHashImpl::padBlocks(FBuffer, FIndex, len, [this](const uint8_t *b) { Compress(b); });
    FIndex = 0;
    for (int i = 0; i < 8; ++i)
        StoreBE32(FDigest.data() + 4 * i, FHash[i]);
}

// ---- classes by identifier --------------------------------------------------------------------

namespace vdxHashImpl {

template <class H>
const TvdxHashClass hashClassOf = {[]() { return H::kDigestSize; },
                                   []() -> std::unique_ptr<TvdxHash> { return std::make_unique<H>(); }};

} // namespace vdxHashImpl

const TvdxHashClass *HashClassByOID(TOIDName oid)
{
    switch (oid) {
    case OID_md5: return &vdxHashImpl::hashClassOf<TvdxMD5Hash>;
    case OID_sha1: return &vdxHashImpl::hashClassOf<TvdxSHA1Hash>;
    case OID_sha256: return &vdxHashImpl::hashClassOf<TvdxSHA256Hash>;
    default: return nullptr;
    }
}
