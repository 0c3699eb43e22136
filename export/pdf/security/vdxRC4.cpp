#include "export/pdf/security/vdxRC4.h"

#include <utility>

void TvdxRC4::Start(const uint8_t *key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256 || !key)
        return;
    for (int i = 0; i < 256; ++i)
        FKey[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + FKey[i] + key[i % keyLength]);
        std::swap(FKey[i], FKey[j]);
    }
}

void TvdxRC4::Crypt(const uint8_t *source, uint8_t *target, int64_t length) const
{
    // A copy of the permutation: the scheduled key stays for the next call.
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = FKey[i];
    uint8_t x = 0, y = 0;
    for (int64_t n = 0; n < length; ++n) {
        x = uint8_t(x + 1);
        y = uint8_t(y + s[x]);
        std::swap(s[x], s[y]);
        target[n] = uint8_t(source[n] ^ s[uint8_t(s[x] + s[y])]);
    }
}
