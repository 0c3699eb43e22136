#include "export/pdf/crypto/vdxCipher.h"

#include "export/pdf/crypto/vdxHashCore.h"
#include "export/pdf/crypto/vdxHelpers.h"

#include <algorithm>
#include <cstring>

// ---- TvdxCipher / CBC --------------------------------------------------------------------------

QByteArray TvdxCipher::EncodeToStr(const QByteArray &str)
{
    if (str.isEmpty())
        return QByteArray();
    QByteArray s = str;
    AddPadding(s);
    EncryptBuffer(reinterpret_cast<uint8_t *>(s.data()), size_t(s.size()));
    return s;
}

QByteArray TvdxCipher::DecodeToStr(const QByteArray &str)
{
    if (str.isEmpty())
        return QByteArray();
    QByteArray s = str;
    DecryptBuffer(reinterpret_cast<uint8_t *>(s.data()), size_t(s.size()));
    RemovePadding(s);
    return s;
}

void TvdxBlockCipher::SetKeyAndVector(const QByteArray &, const QByteArray &initVector)
{
    std::memset(FInitVector, 0, sizeof FInitVector);
    std::memcpy(FInitVector, initVector.constData(), size_t(std::min<qsizetype>(initVector.size(), InitVectorSize())));
}

void TvdxBlockCipher::AddPadding(QByteArray &s)
{
    const int bs = BlockSize();
    const int n = bs - int(s.size() % bs);
    s.append(QByteArray(n, char(n)));
}

void TvdxBlockCipher::RemovePadding(QByteArray &s)
{
    if (s.isEmpty())
        return;
    const int v = uint8_t(s.back());
    if (v == 0 || v > BlockSize() || v > s.size())
        return;
    for (qsizetype i = s.size() - v; i < s.size(); ++i)
        if (uint8_t(s[i]) != v)
            return;
    s.chop(v);
}

void TvdxBlockCipher::EncryptBuffer(uint8_t *buf, size_t len)
{
    const size_t bs = size_t(BlockSize());
    uint8_t chain[64], block[64];
    std::memcpy(chain, FInitVector, bs);
    size_t pos = 0;
    for (; pos + bs <= len; pos += bs) {
        for (size_t i = 0; i < bs; ++i)
            buf[pos + i] ^= chain[i];
        EncryptBlock(buf + pos);
        std::memcpy(chain, buf + pos, bs);
    }
    if (pos < len) {
        const size_t rest = len - pos;
        std::memset(block, 0, bs);
        std::memcpy(block, buf + pos, rest);
        for (size_t i = 0; i < bs; ++i)
            block[i] ^= chain[i];
        EncryptBlock(block);
        std::memcpy(buf + pos, block, rest);
    }
}

void TvdxBlockCipher::DecryptBuffer(uint8_t *buf, size_t len)
{
    const size_t bs = size_t(BlockSize());
    uint8_t chain[64], saved[64], block[64];
    std::memcpy(chain, FInitVector, bs);
    size_t pos = 0;
    for (; pos + bs <= len; pos += bs) {
        std::memcpy(saved, buf + pos, bs);
        DecryptBlock(buf + pos);
        for (size_t i = 0; i < bs; ++i)
            buf[pos + i] ^= chain[i];
        std::memcpy(chain, saved, bs);
    }
    if (pos < len) {
        const size_t rest = len - pos;
        std::memset(block, 0, bs);
        std::memcpy(block, buf + pos, rest);
        DecryptBlock(block);
        for (size_t i = 0; i < bs; ++i)
            block[i] ^= chain[i];
        std::memcpy(buf + pos, block, rest);
    }
}

// ---- DES ------------------------------------------------------------------------------------------

namespace vdxCipherDES {

const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7, 0, 15, 7,  4,  14, 2,  13, 1,  10, 6, 12, 11,
     9,  5,  3,  8, 4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9, 7, 3, 10, 5,  0,  15, 12, 8,  2,  4,  9, 1,  7,
     5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0, 5, 10, 3,  13, 4,  7,  15, 2,  8,  14, 12, 0,
     1,  10, 6,  9,  11, 5,  0,  14, 7,  11, 10, 4,  13, 1, 5, 8,  12, 6,  9,  3,  2,  15, 13, 8,  10, 1,
     3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0, 13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3, 8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9, 7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1, 4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Bit I (1 = most significant of Width bits) of the result is bit Table[I]
// of the input (numbered the same way within InWidth bits).
uint64_t permute(uint64_t in, const uint8_t *table, int width, int inWidth)
{
    uint64_t out = 0;
    for (int i = 0; i < width; ++i)
        out = (out << 1) | ((in >> (inWidth - table[i])) & 1);
    return out;
}

void makeSchedule(const uint8_t *key, bool decrypt, TvdxDES3Cipher::TDESSchedule &s)
{
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i)
        k = (k << 8) | key[i];
    const uint64_t cd = permute(k, kPC1, 56, 64);
    uint32_t c = uint32_t(cd >> 28) & 0x0FFFFFFF, d = uint32_t(cd) & 0x0FFFFFFF;
    for (int r = 0; r < 16; ++r) {
        for (int j = 0; j < kShifts[r]; ++j) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        const uint64_t sub = permute((uint64_t(c) << 28) | d, kPC2, 48, 56);
        s.K[decrypt ? 15 - r : r] = sub;
    }
}

uint32_t feistel(uint32_t r, uint64_t subkey)
{
    const uint64_t x = permute(r, kE, 48, 32) ^ subkey;
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned six = unsigned(x >> (42 - 6 * i)) & 0x3F;
        const unsigned row = ((six & 0x20) >> 4) | (six & 1);
        const unsigned col = (six >> 1) & 0xF;
        out = (out << 4) | kS[i][row * 16 + col];
    }
    return uint32_t(permute(out, kP, 32, 32));
}

void cryptBlock(uint8_t *block, const TvdxDES3Cipher::TDESSchedule &s)
{
    const uint64_t in = (uint64_t(LoadBE32(block)) << 32) | LoadBE32(block + 4);
    const uint64_t ip = permute(in, kIP, 64, 64);
    uint32_t l = uint32_t(ip >> 32), r = uint32_t(ip);
    for (int i = 0; i < 16; ++i) {
        const uint32_t t = r;
        r = l ^ feistel(r, s.K[i]);
        l = t;
    }
    const uint64_t out = permute((uint64_t(r) << 32) | l, kFP, 64, 64);
    StoreBE32(block, uint32_t(out >> 32));
    StoreBE32(block + 4, uint32_t(out));
}

} // namespace vdxCipherDES

TvdxDES3Cipher::TvdxDES3Cipher(const QByteArray &key, const QByteArray &initVector)
{
    FKeyLen = uint32_t(key.size());
    SetKeyAndVector(key, initVector);
}

void TvdxDES3Cipher::SetKeyAndVector(const QByteArray &key, const QByteArray &initVector)
{
    uint8_t k[24] = {};
    std::memcpy(k, key.constData(), size_t(std::min<qsizetype>(key.size(), 24)));
    const uint8_t *k1 = k, *k2 = k + 8, *k3 = k + 16;
    vdxCipherDES::makeSchedule(k1, false, FUserInfo[0]);
    vdxCipherDES::makeSchedule(k2, true, FUserInfo[1]);
    if (FKeyLen == 24) {
        vdxCipherDES::makeSchedule(k3, false, FUserInfo[2]);
        vdxCipherDES::makeSchedule(k3, true, FUserInfo[3]);
        vdxCipherDES::makeSchedule(k2, false, FUserInfo[4]);
        vdxCipherDES::makeSchedule(k1, true, FUserInfo[5]);
    } else {
        vdxCipherDES::makeSchedule(k1, true, FUserInfo[2]);
        vdxCipherDES::makeSchedule(k2, false, FUserInfo[3]);
    }
    TvdxBlockCipher::SetKeyAndVector(key, initVector);
}

void TvdxDES3Cipher::EncryptBlock(uint8_t *block)
{
    if (FKeyLen != 16 && FKeyLen != 24)
        return;
    vdxCipherDES::cryptBlock(block, FUserInfo[0]);
    vdxCipherDES::cryptBlock(block, FUserInfo[1]);
    vdxCipherDES::cryptBlock(block, FUserInfo[FKeyLen == 24 ? 2 : 0]);
}

void TvdxDES3Cipher::DecryptBlock(uint8_t *block)
{
    if (FKeyLen == 16) {
        vdxCipherDES::cryptBlock(block, FUserInfo[2]);
        vdxCipherDES::cryptBlock(block, FUserInfo[3]);
        vdxCipherDES::cryptBlock(block, FUserInfo[2]);
    } else if (FKeyLen == 24) {
        vdxCipherDES::cryptBlock(block, FUserInfo[3]);
        vdxCipherDES::cryptBlock(block, FUserInfo[4]);
        vdxCipherDES::cryptBlock(block, FUserInfo[5]);
    }
}

// ---- RC2 ------------------------------------------------------------------------------------------

namespace vdxCipherRC2 {

const uint8_t kPiTable[256] = {
    0xd9, 0x78, 0xf9, 0xc4, 0x19, 0xdd, 0xb5, 0xed, 0x28, 0xe9, 0xfd, 0x79, 0x4a, 0xa0, 0xd8, 0x9d,
    0xc6, 0x7e, 0x37, 0x83, 0x2b, 0x76, 0x53, 0x8e, 0x62, 0x4c, 0x64, 0x88, 0x44, 0x8b, 0xfb, 0xa2,
    0x17, 0x9a, 0x59, 0xf5, 0x87, 0xb3, 0x4f, 0x13, 0x61, 0x45, 0x6d, 0x8d, 0x09, 0x81, 0x7d, 0x32,
    0xbd, 0x8f, 0x40, 0xeb, 0x86, 0xb7, 0x7b, 0x0b, 0xf0, 0x95, 0x21, 0x22, 0x5c, 0x6b, 0x4e, 0x82,
    0x54, 0xd6, 0x65, 0x93, 0xce, 0x60, 0xb2, 0x1c, 0x73, 0x56, 0xc0, 0x14, 0xa7, 0x8c, 0xf1, 0xdc,
    0x12, 0x75, 0xca, 0x1f, 0x3b, 0xbe, 0xe4, 0xd1, 0x42, 0x3d, 0xd4, 0x30, 0xa3, 0x3c, 0xb6, 0x26,
    0x6f, 0xbf, 0x0e, 0xda, 0x46, 0x69, 0x07, 0x57, 0x27, 0xf2, 0x1d, 0x9b, 0xbc, 0x94, 0x43, 0x03,
    0xf8, 0x11, 0xc7, 0xf6, 0x90, 0xef, 0x3e, 0xe7, 0x06, 0xc3, 0xd5, 0x2f, 0xc8, 0x66, 0x1e, 0xd7,
    0x08, 0xe8, 0xea, 0xde, 0x80, 0x52, 0xee, 0xf7, 0x84, 0xaa, 0x72, 0xac, 0x35, 0x4d, 0x6a, 0x2a,
    0x96, 0x1a, 0xd2, 0x71, 0x5a, 0x15, 0x49, 0x74, 0x4b, 0x9f, 0xd0, 0x5e, 0x04, 0x18, 0xa4, 0xec,
    0xc2, 0xe0, 0x41, 0x6e, 0x0f, 0x51, 0xcb, 0xcc, 0x24, 0x91, 0xaf, 0x50, 0xa1, 0xf4, 0x70, 0x39,
    0x99, 0x7c, 0x3a, 0x85, 0x23, 0xb8, 0xb4, 0x7a, 0xfc, 0x02, 0x36, 0x5b, 0x25, 0x55, 0x97, 0x31,
    0x2d, 0x5d, 0xfa, 0x98, 0xe3, 0x8a, 0x92, 0xae, 0x05, 0xdf, 0x29, 0x10, 0x67, 0x6c, 0xba, 0xc9,
    0xd3, 0x00, 0xe6, 0xcf, 0xe1, 0x9e, 0xa8, 0x2c, 0x63, 0x16, 0x01, 0x3f, 0x58, 0xe2, 0x89, 0xa9,
    0x0d, 0x38, 0x34, 0x1b, 0xab, 0x33, 0xff, 0xb0, 0xbb, 0x48, 0x0c, 0x5f, 0xb9, 0xb1, 0xcd, 0x2e,
    0xc5, 0xf3, 0xdb, 0x47, 0xe5, 0xa5, 0x9c, 0x77, 0x0a, 0xa6, 0x20, 0x68, 0xfe, 0x7f, 0xc1, 0xad,
};
const unsigned kRotations[4] = {1, 2, 3, 5};

} // namespace vdxCipherRC2

TvdxRC2Cipher::TvdxRC2Cipher(const QByteArray &key, const QByteArray &initVector)
{
    FKeyLen = uint32_t(key.size());
    SetKeyAndVector(key, initVector);
}

void TvdxRC2Cipher::SetKeyAndVector(const QByteArray &key, const QByteArray &initVector)
{
    const auto &pi = vdxCipherRC2::kPiTable;
    const int t = int(std::clamp<qsizetype>(key.size(), 1, 128));
    std::memset(FKey, 0, sizeof FKey);
    std::memcpy(FKey, key.constData(), size_t(std::min<qsizetype>(key.size(), 128)));
    for (int i = t; i < 128; ++i)
        FKey[i] = pi[uint8_t(FKey[i - 1] + FKey[i - t])];
    FKey[128 - t] = pi[FKey[128 - t]];
    for (int i = 127 - t; i >= 0; --i)
        FKey[i] = pi[FKey[i + 1] ^ FKey[i + t]];
    TvdxBlockCipher::SetKeyAndVector(key, initVector);
}

void TvdxRC2Cipher::EncryptBlock(uint8_t *block)
{
    uint16_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = uint16_t(block[2 * i] | (block[2 * i + 1] << 8));
    int j = 0;
    auto mix = [&] {
        for (int i = 0; i < 4; ++i) {
            r[i] = uint16_t(r[i] + Word(j) + (r[(i + 3) & 3] & r[(i + 2) & 3]) + (~r[(i + 3) & 3] & r[(i + 1) & 3]));
            ++j;
            r[i] = RotateLeft16(r[i], vdxCipherRC2::kRotations[i]);
        }
    };
    auto mash = [&] {
        for (int i = 0; i < 4; ++i)
            r[i] = uint16_t(r[i] + Word(r[(i + 3) & 3] & 63));
    };
    for (int k = 0; k < 5; ++k)
        mix();
    mash();
    for (int k = 0; k < 6; ++k)
        mix();
    mash();
    for (int k = 0; k < 5; ++k)
        mix();
    for (int i = 0; i < 4; ++i) {
        block[2 * i] = uint8_t(r[i]);
        block[2 * i + 1] = uint8_t(r[i] >> 8);
    }
}

void TvdxRC2Cipher::DecryptBlock(uint8_t *block)
{
    uint16_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = uint16_t(block[2 * i] | (block[2 * i + 1] << 8));
    int j = 63;
    auto rmix = [&] {
        for (int i = 3; i >= 0; --i) {
            r[i] = RotateRight16(r[i], vdxCipherRC2::kRotations[i]);
            r[i] = uint16_t(r[i] - Word(j) - (r[(i + 3) & 3] & r[(i + 2) & 3]) - (~r[(i + 3) & 3] & r[(i + 1) & 3]));
            --j;
        }
    };
    auto rmash = [&] {
        for (int i = 3; i >= 0; --i)
            r[i] = uint16_t(r[i] - Word(r[(i + 3) & 3] & 63));
    };
    for (int k = 0; k < 5; ++k)
        rmix();
    rmash();
    for (int k = 0; k < 6; ++k)
        rmix();
    rmash();
    for (int k = 0; k < 5; ++k)
        rmix();
    for (int i = 0; i < 4; ++i) {
        block[2 * i] = uint8_t(r[i]);
        block[2 * i + 1] = uint8_t(r[i] >> 8);
    }
}
