#include "export/pdf/crypto/vdxPDFRSA.h"

#include "export/pdf/crypto/vdxASN1.h"
#include "export/pdf/crypto/vdxHelpers.h"
#include "export/pdf/crypto/vdxPDFX509Certificate.h"

#include <algorithm>

// ---- TBigWord -----------------------------------------------------------------------------------

TBigWord TBigWord::CreateDigit(uint32_t value)
{
    TBigWord r;
    if (value) {
        r.FDigits.assign(1, value);
        r.FCount = 1;
    }
    return r;
}

TBigWord TBigWord::CreateASN1(const QByteArray &ansiStr, qsizetype len)
{
    if (len <= 0 || len > ansiStr.size())
        len = ansiStr.size();
    TBigWord r;
    r.SetCount(int((len + 3) / 4));
    for (qsizetype i = 0; i < len; ++i) {
        const qsizetype fromEnd = len - 1 - i;
        r.FDigits[size_t(fromEnd / 4)] |= uint32_t(uint8_t(ansiStr[i])) << (8 * (fromEnd % 4));
    }
    r.TrimDigits();
    return r;
}

void TBigWord::SetCount(int n)
{
    if (FDigits.size() < size_t(n))
        FDigits.resize(size_t(n));
    std::fill(FDigits.begin(), FDigits.begin() + n, 0u);
    FCount = n;
}

void TBigWord::TrimDigits()
{
    while (FCount > 0 && FDigits[size_t(FCount - 1)] == 0)
        --FCount;
}

bool TBigWord::IsZero() const
{
    for (int i = 0; i < FCount; ++i)
        if (FDigits[size_t(i)])
            return false;
    return true;
}

int TBigWord::BitLength() const
{
    for (int i = FCount - 1; i >= 0; --i)
        if (const uint32_t d = FDigits[size_t(i)]) {
            int bits = 0;
            for (uint32_t x = d; x; x >>= 1)
                ++bits;
            return 32 * i + bits;
        }
    return 0;
}

QByteArray TBigWord::ToAnsiString() const
{
    QByteArray r(4 * FCount, '\0');
    for (int i = 0; i < FCount; ++i) {
        const uint32_t d = FDigits[size_t(FCount - 1 - i)];
        r[4 * i] = char(d >> 24);
        r[4 * i + 1] = char(d >> 16);
        r[4 * i + 2] = char(d >> 8);
        r[4 * i + 3] = char(d);
    }
    return r;
}

TValueSign TBigWord::Compare(const TBigWord &b) const
{
    int na = FCount, nb = b.FCount;
    while (na > 0 && FDigits[size_t(na - 1)] == 0)
        --na;
    while (nb > 0 && b.FDigits[size_t(nb - 1)] == 0)
        --nb;
    if (na != nb)
        return na < nb ? vsLess : vsGreater;
    for (int i = na - 1; i >= 0; --i) {
        const uint32_t x = FDigits[size_t(i)], y = b.FDigits[size_t(i)];
        if (x != y)
            return x < y ? vsLess : vsGreater;
    }
    return vsEqual;
}

void TBigWord::Summa(const TBigWord &b, const TBigWord &c)
{
    const int n = std::max(b.FCount, c.FCount);
    TBigWord r;
    r.SetCount(n + 1);
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t s = uint64_t(i < b.FCount ? b.FDigits[size_t(i)] : 0)
                           + (i < c.FCount ? c.FDigits[size_t(i)] : 0) + carry;
        r.FDigits[size_t(i)] = uint32_t(s);
        carry = s >> 32;
    }
    r.FDigits[size_t(n)] = uint32_t(carry);
    r.TrimDigits();
    *this = std::move(r);
}

void TBigWord::Add(const TBigWord &b) { Summa(*this, b); }

bool TBigWord::Difference(const TBigWord &b, const TBigWord &c)
{
    const TValueSign cmp = b.Compare(c);
    if (cmp == vsEqual) {
        FCount = 0;
        return false;
    }
    const TBigWord &big = cmp == vsGreater ? b : c;
    const TBigWord &small = cmp == vsGreater ? c : b;
    TBigWord r;
    r.SetCount(big.FCount);
    int64_t borrow = 0;
    for (int i = 0; i < big.FCount; ++i) {
        int64_t d = int64_t(big.FDigits[size_t(i)]) - (i < small.FCount ? small.FDigits[size_t(i)] : 0) - borrow;
        borrow = d < 0;
        if (d < 0)
            d += int64_t(1) << 32;
        r.FDigits[size_t(i)] = uint32_t(d);
    }
    r.TrimDigits();
    *this = std::move(r);
    return cmp == vsLess;
}

void TBigWord::Subtract(const TBigWord &b) { Difference(*this, b); }

void TBigWord::Product(const TBigWord &b, const TBigWord &c)
{
    const TBigWord &small = b.Compare(c) == vsLess ? b : c;
    const TBigWord &big = &small == &b ? c : b;
    if (small.IsZero()) {
        FCount = 0;
        return;
    }
    if (small.Compare(CreateDigit(1)) == vsEqual) {
        TBigWord copy = big;
        *this = std::move(copy);
        return;
    }
    TBigWord r;
    r.SetCount(b.FCount + c.FCount);
    uint32_t *out = r.FDigits.data();
    for (int i = 0; i < small.FCount; ++i) {
        const uint64_t s = small.FDigits[size_t(i)];
        if (!s)
            continue;
        uint64_t carry = 0;
        for (int j = 0; j < big.FCount; ++j) {
            const uint64_t t = s * big.FDigits[size_t(j)] + out[i + j] + carry;
            out[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        for (int k = i + big.FCount; carry; ++k) {
            const uint64_t t = uint64_t(out[k]) + carry;
            out[k] = uint32_t(t);
            carry = t >> 32;
        }
    }
    r.TrimDigits();
    *this = std::move(r);
}

void TBigWord::Multiply(const TBigWord &b) { Product(*this, b); }

void TBigWord::Reminder(const TBigWord &b, const TBigWord &c)
{
    if (c.IsZero() || b.Compare(c) == vsLess) {
        TBigWord copy = b;
        *this = std::move(copy);
        TrimDigits();
        return;
    }
    TBigWord divisor = c;
    divisor.TrimDigits();
    const int n = divisor.FCount;
    const uint32_t *d = divisor.FDigits.data();
    // R stays below 2C, so one digit more than C holds it.
    std::vector<uint32_t> r(size_t(n) + 1, 0);
    const int bits = b.BitLength();
    for (int bit = bits - 1; bit >= 0; --bit) {
        uint32_t carry = (b.FDigits[size_t(bit / 32)] >> (bit % 32)) & 1;
        for (int i = 0; i <= n; ++i) {
            const uint32_t v = r[size_t(i)];
            r[size_t(i)] = (v << 1) | carry;
            carry = v >> 31;
        }
        bool geq = r[size_t(n)] != 0;
        if (!geq) {
            geq = true;
            for (int i = n - 1; i >= 0; --i)
                if (r[size_t(i)] != d[i]) {
                    geq = r[size_t(i)] > d[i];
                    break;
                }
        }
        if (geq) {
            int64_t borrow = 0;
            for (int i = 0; i <= n; ++i) {
                int64_t x = int64_t(r[size_t(i)]) - (i < n ? d[i] : 0) - borrow;
                borrow = x < 0;
                if (x < 0)
                    x += int64_t(1) << 32;
                r[size_t(i)] = uint32_t(x);
            }
        }
    }
    FDigits = std::move(r);
    FCount = n + 1;
    TrimDigits();
}

void TBigWord::CalcReminder(const TBigWord &b) { Reminder(*this, b); }

void TBigWord::ShiftRight1()
{
    for (int i = 0; i < FCount; ++i) {
        const uint32_t next = i + 1 < FCount ? FDigits[size_t(i + 1)] : 0;
        FDigits[size_t(i)] = (FDigits[size_t(i)] >> 1) | (next << 31);
    }
    TrimDigits();
}

void TBigWord::PowerAndMod(const TBigWord &a, const TBigWord &e, const TBigWord &m)
{
    if (m.IsZero())
        throw ESignException(QStringLiteral("RSA Error"));
    TBigWord base = a, exp = e;
    exp.TrimDigits();
    TBigWord result = CreateDigit(1);
    while (!exp.IsZero()) {
        if (exp.IsOdd()) {
            result.Multiply(base);
            result.CalcReminder(m);
        }
        exp.ShiftRight1();
        if (exp.IsZero())
            break;
        base.Multiply(base);
        base.CalcReminder(m);
    }
    *this = std::move(result);
}

// ---- RSASign ------------------------------------------------------------------------------------

namespace vdxRSAImpl {

[[noreturn]] void rsaError() { throw Exception(QStringLiteral("RSA Error")); }

TBigWord partOf(TvdxASN1Integer *v)
{
    if (!v)
        rsaError();
    return TBigWord::CreateASN1(v->Data());
}

} // namespace vdxRSAImpl

QByteArray RSASign(TvdxRSAPrivateKey *privateKey, TvdxASN1Container *digestInfo)
{
    using vdxRSAImpl::partOf;
    using vdxRSAImpl::rsaError;
    if (!privateKey || !privateKey->Modulus() || !digestInfo)
        rsaError();
    const QByteArray t = digestInfo->ToAnsi();
    QByteArray modulusOctets = privateKey->Modulus()->Data();
    qsizetype lead = 0;
    while (lead < modulusOctets.size() && modulusOctets[lead] == '\0')
        ++lead;
    const qsizetype k = modulusOctets.size() - lead;
    if (k - 11 < t.size())
        throw ESignException(QStringLiteral("Small modulus size for Digital Signature"));

    const TBigWord n = TBigWord::CreateASN1(modulusOctets);
    const int nBits = n.BitLength();
    if (nBits > kRSAMaxModulusBits)
        throw ESignException(QStringLiteral("Unsupported key size"));
    const TBigWord p = partOf(privateKey->Prime1()), q = partOf(privateKey->Prime2());
    const TBigWord dP = partOf(privateKey->Exponent1()), dQ = partOf(privateKey->Exponent2());
    const TBigWord qInv = partOf(privateKey->Coeficient()), e = partOf(privateKey->PublicExponent());
    // Parts that cannot belong to this modulus would only cost time.
    if (p.IsZero() || q.IsZero() || p.BitLength() + q.BitLength() > nBits + 1 || dP.Compare(p) != vsLess
        || dQ.Compare(q) != vsLess || qInv.Compare(p) != vsLess || e.IsZero() || e.Compare(n) != vsLess)
        rsaError();

    QByteArray em(k, char(0xFF));
    em[0] = '\0';
    em[1] = '\x01';
    em[k - t.size() - 1] = '\0';
    std::copy(t.begin(), t.end(), em.end() - t.size());
    const TBigWord m = TBigWord::CreateASN1(em);
    if (m.Compare(n) != vsLess)
        rsaError();

    TBigWord s1, s2, h, s;
    s1.PowerAndMod(m, dP, p);
    s2.PowerAndMod(m, dQ, q);
    if (s1.Compare(s2) != vsLess) {
        h.Difference(s1, s2);
    } else {
        TBigWord d;
        d.Difference(s2, s1);
        if (d.Compare(p) != vsLess)
            d.CalcReminder(p);
        h.Difference(p, d);
    }
    h.Multiply(qInv);
    h.CalcReminder(p);
    s.Product(h, q);
    s.Add(s2);

    // A key whose parts disagree would hand out a wrong signature, and with
    // it a factor of the modulus: check before anything leaves.
    TBigWord check;
    check.PowerAndMod(s, e, n);
    if (check.Compare(m) != vsEqual)
        rsaError();

    const QByteArray raw = s.ToAnsiString();
    QByteArray out(k, '\0');
    const qsizetype take = std::min(raw.size(), k);
    std::copy(raw.end() - take, raw.end(), out.end() - take);
    return out;
}
