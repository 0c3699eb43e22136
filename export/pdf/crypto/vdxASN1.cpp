/*
 * Decodes BER octets into a tree of value objects and encodes such a tree again. Reader::read
 * takes one element and hands the content of a constructed one to readChildren, which calls read
 * for the children; LoadFromBytes and ReadASN1Object start this at depth 0. For output, ToAnsi
 * reserves TotalSize octets and AppendTo walks down the tree, so the size methods and the encoding
 * methods must agree octet for octet. Values that were read keep their content octets as they
 * came, and a container remembers an indefinite length, so both are written back in the same form.
 */
#include "export/pdf/crypto/vdxASN1.h"

#include "export/pdf/crypto/vdxHelpers.h"

#include <QIODevice>
#include <typeinfo>

namespace vdxASN1Reading {

const char *const kCannotCalc = "Invalid ASN.1 document. Cannot calculate length or tag.";
const char *const kVeryLargeTag = "Invalid ASN.1 document. Very large Tag";
const char *const kInvalidTag = "Invalid ASN.1 document. Invalid tag was found";
const char *const kVeryLargeLength = "Invalid ASN.1 document. Very large length.";
const char *const kBooleanLength = "Invalid ASN.1 document. Tag Boolean length not equal to 1";
const char *const kTooDeep = "Invalid ASN.1 document. Nesting too deep.";

[[noreturn]] void fail(const char *message) { throw ESignException(QString::fromLatin1(message)); }

// Number of octets of a length in the long form.
int lengthOctets(uint64_t len)
{
    // Zero gives 0 octets, which is harmless here because callers use the long form only from 128
    // upwards.
    int n = 0;
    while (len) {
        ++n;
        len >>= 8;
    }
    return n;
}

// Below 128 the length is its own single octet. From there on a count octet comes first, then the
// length with the high octet leading: 300 is 0x012C and becomes 82 01 2C.
void appendLength(QByteArray &out, uint64_t len)
{
    if (len < 128) {
        out += char(len);
        return;
    }
    const int n = lengthOctets(len);
    out += char(0x80 + n);
    for (int i = n - 1; i >= 0; --i)
        out += char((len >> (8 * i)) & 0xFF);
}

// One element of a byte string, read as BER.
class Reader {
public:
    // Keeps a pointer into the data and a reference to it, not a copy, so the byte array must
    // outlive the reader and stay unchanged meanwhile.
    explicit Reader(const QByteArray &data)
        : m_d(reinterpret_cast<const uint8_t *>(data.constData())), m_bytes(data)
    {
    }

    // Reads the element at Pos within Limit into Value (left empty for
    // skipped elements and end-of-contents); answers the octets consumed, 0
    // at the limit. InIndefinite: the enclosing container has no length, so
    // an end-of-contents pair closes it (Eoc set).
    int64_t read(int64_t pos, int64_t limit, bool inIndefinite, int depth, std::unique_ptr<TvdxASN1Base> &value,
                 bool &eoc)
    {
        value.reset();
        eoc = false;
        // 0 is the end signal for the calling loops. An element that is read takes at least two
        // octets, identifier and length, so those loops advance on every other answer.
        if (pos >= limit)
            return 0;
        const int64_t start = pos;
        const uint8_t id = m_d[pos++];
        const uint8_t cls = id >> 6;
        const bool constructed = id & 0x20;
        uint64_t tag = id & 0x1F;
        // Five set bits announce a tag number in the following octets, seven bits in each, with
        // the high bit set on all but the last. BF 81 01 is thus a constructed context element
        // with tag 1 * 128 + 1 = 129.
        if (tag == 0x1F) {
            if (pos >= limit)
                fail(kCannotCalc);
            tag = 0;
            for (;;) {
                if (pos >= limit)
                    fail(kCannotCalc);
                const uint8_t b = m_d[pos++];
                tag = tag * 128 + (b & 0x7F);
                // Checked after each octet: the tag is stored in 32 bits, and stopping here also
                // keeps the 64-bit product from overflowing, however many octets follow.
                if (tag > 0xFFFFFFFFull)
                    fail(kVeryLargeTag);
                if (!(b & 0x80))
                    break;
            }
        }
        if (pos >= limit)
            fail(kCannotCalc);
        const uint8_t first = m_d[pos++];
        // Two zero octets are a terminator, not a value. They count as 2 consumed octets so that
        // the enclosing indefinite container includes them in its size.
        if (id == 0 && first == 0) {
            if (!inIndefinite)
                fail(kInvalidTag);
            eoc = true;
            return 2;
        }
        // Universal tag 0 is reserved for end-of-contents: written back it
        // would end its container.
        if (cls == ASN1_CLASS_UNIVERSAL && tag == 0)
            fail(kInvalidTag);
        bool indefinite = false;
        uint64_t len = 0;
        // Exactly 0x80 means that the length is unknown, a smaller octet is the length itself, and
        // in a larger one the low seven bits count the length octets: 82 01 2C gives n = 2 and a
        // length of 300.
        if (first == 0x80) {
            indefinite = true;
        } else if (first < 0x80) {
            len = first;
        } else {
            const int n = first & 0x7F;
            // Four octets keep the length within 32 bits, so adding it to a position below cannot
            // overflow.
            if (n > 4)
                fail(kVeryLargeLength);
            for (int i = 0; i < n; ++i) {
                if (pos >= limit)
                    fail(kCannotCalc);
                len = (len << 8) | m_d[pos++];
            }
        }
        const int64_t header = pos - start;
        // A length running past the data is a broken file, not something to step over.
        if (!indefinite && len > uint64_t(limit - pos))
            fail(kVeryLargeLength);

        // A primitive element has no inner elements among which an end-of-contents pair could be
        // found, so it needs a definite length.
        if (!constructed) {
            if (indefinite)
                fail(kCannotCalc);
            const QByteArray content = m_bytes.mid(pos, qsizetype(len));
            value = makePrimitive(uint32_t(tag), cls, content);
            return header + int64_t(len);
        }

        // Outside the universal class the tag number does not tell the type, so a constructed
        // element there is kept as a container. A constructed universal string such as tag 3
        // yields no value, but its octets are still consumed.
        const bool container = cls != ASN1_CLASS_UNIVERSAL || tag == ASN1_TAG_OCTET_STRING
                               || tag == ASN1_TAG_SEQUENCE || tag == ASN1_TAG_SET;
        // The top level is depth 0, so 64 nested constructed elements are read and the next one
        // fails. The limit bounds the recursion here and, for trees that were read, also that of
        // copying, comparing and encoding.
        if (depth >= kASN1MaxDepth)
            fail(kTooDeep);
        std::unique_ptr<TvdxASN1Container> c;
        if (container) {
            c = std::make_unique<TvdxASN1Container>(uint32_t(tag), cls);
            c->SetUnknowLength(indefinite);
        } else if (!indefinite) {
            // Constructed strings of other kinds are stepped over.
            return header + int64_t(len);
        }
        // A skipped element of indefinite length gets here too, with a null container: its
        // children must be walked to find where it ends. With a definite length the children may
        // not reach past it, while an indefinite one may use everything up to the limit of its
        // parent.
        const int64_t consumed = readChildren(pos, indefinite ? limit : pos + int64_t(len), indefinite, depth, c.get());
        value = std::move(c);
        return header + (indefinite ? consumed : int64_t(len));
    }

private:
    // Children from Pos: to End for a definite length, else up to the
    // end-of-contents pair (included in the answer) or the limit. Into
    // Container, or dropped when it is null.
    int64_t readChildren(int64_t pos, int64_t end, bool indefinite, int depth, TvdxASN1Container *container)
    {
        const int64_t start = pos;
        for (;;) {
            std::unique_ptr<TvdxASN1Base> child;
            bool eoc = false;
            const int64_t n = read(pos, end, indefinite, depth + 1, child, eoc);
            if (n == 0)
                break;
            pos += n;
            if (eoc)
                break;
            // The child is null when read stepped over an element; its octets are already counted
            // in pos.
            if (child && container)
                container->Add(std::move(child));
        }
        return pos - start;
    }

    static std::unique_ptr<TvdxASN1Base> makePrimitive(uint32_t tag, uint8_t cls, const QByteArray &content)
    {
        // A tag of another class may equal a universal number and mean something else, so the
        // typed classes are not used for it.
        if (cls != ASN1_CLASS_UNIVERSAL)
            return std::make_unique<TvdxASN1Data>(tag, cls, content);
        switch (tag) {
        case ASN1_TAG_BOOLEAN:
            if (content.size() != 1)
                fail(kBooleanLength);
            return TvdxASN1Boolean::FromData(content);
        case ASN1_TAG_INTEGER: return TvdxASN1Integer::FromData(content);
        case ASN1_TAG_NULL: return std::make_unique<TvdxASN1Null>();
        case ASN1_TAG_OBJECT_ID: return TvdxASN1ObjectID::FromData(content);
        default: return std::make_unique<TvdxASN1Data>(tag, cls, content);
        }
    }

    const uint8_t *m_d;
    const QByteArray &m_bytes;
};

} // namespace vdxASN1Reading

// ---- TvdxASN1Base ------------------------------------------------------------------------------

int64_t TvdxASN1Base::TagSize() const
{
    // Must match EncodeTag, since the result goes into the length of the enclosing containers. Tag
    // 129 needs two groups of seven bits and so takes 3 octets.
    if (FTag <= 30)
        return 1;
    int64_t n = 1;
    for (uint32_t t = FTag; t; t >>= 7)
        ++n;
    return n;
}

QByteArray TvdxASN1Base::EncodeTag() const
{
    QByteArray out;
    const uint8_t lead = uint8_t((FClass << 6) | ConstructedBit());
    if (FTag <= 30) {
        out += char(lead | FTag);
        return out;
    }
    out += char(lead | 0x1F);
    // 32 bits fill at most five groups of seven. They are collected from the low end and written
    // from the high end, with the continuation bit on all but the last: 129 gives the groups 1 and
    // 1, written as 81 01.
    char groups[5];
    int n = 0;
    for (uint32_t t = FTag; t; t >>= 7)
        groups[n++] = char(t & 0x7F);
    while (n > 1)
        out += char(groups[--n] | 0x80);
    out += groups[0];
    return out;
}

int64_t TvdxASN1Base::LengthSizeOf(int64_t len) const
{
    return len < 128 ? 1 : 1 + vdxASN1Reading::lengthOctets(uint64_t(len));
}

QByteArray TvdxASN1Base::EncodeLength() const
{
    QByteArray out;
    vdxASN1Reading::appendLength(out, uint64_t(ContentSize()));
    return out;
}

QByteArray TvdxASN1Base::EncodeData() const { return QByteArray(); }

bool TvdxASN1Base::IsEqual(const TvdxASN1Base *other) const
{
    // The dynamic types must match exactly, which is what lets the overrides cast other to their
    // own class after this test. A null other is unequal.
    return other && typeid(*this) == typeid(*other) && FClass == other->FClass && FTag == other->FTag;
}

void TvdxASN1Base::AppendTo(QByteArray &out) const
{
    out += EncodeTag();
    out += EncodeLength();
    out += EncodeData();
}

QByteArray TvdxASN1Base::ToAnsi() const
{
    QByteArray out;
    out.reserve(qsizetype(TotalSize()));
    AppendTo(out);
    return out;
}

std::unique_ptr<TvdxASN1Base> TvdxASN1Null::CreateCopy() const { return std::make_unique<TvdxASN1Null>(); }

// ---- data values ---------------------------------------------------------------------------------

TvdxASN1Data::TvdxASN1Data(const QByteArray &value) : TvdxASN1Data(ASN1_TAG_OCTET_STRING, ASN1_CLASS_UNIVERSAL, value)
{
}

TvdxASN1Data::TvdxASN1Data(uint32_t tag, uint8_t cls, const QByteArray &value) : TvdxASN1Base(tag, cls), FData(value)
{
}

// Writes the content straight from FData, where the base version would first fetch it through
// EncodeData.
void TvdxASN1Data::AppendTo(QByteArray &out) const
{
    out += EncodeTag();
    vdxASN1Reading::appendLength(out, uint64_t(FData.size()));
    out += FData;
}

std::unique_ptr<TvdxASN1Base> TvdxASN1Data::CreateCopy() const
{
    return std::make_unique<TvdxASN1Data>(FTag, FClass, FData);
}

bool TvdxASN1Data::IsEqual(const TvdxASN1Base *other) const
{
    // Values compare by their octets, not by meaning: two booleans read from 01 and FF are both
    // true and yet unequal.
    return TvdxASN1Base::IsEqual(other) && static_cast<const TvdxASN1Data *>(other)->FData == FData;
}

QString TvdxASN1Data::DataToWide() const
{
    if (FClass == ASN1_CLASS_UNIVERSAL && FTag == ASN1_TAG_UTF8STRING)
        return QString::fromUtf8(FData);
    if (FClass == ASN1_CLASS_UNIVERSAL && FTag == ASN1_TAG_BMPSTRING) {
        QString s;
        // Two octets form one UTF-16 unit, high octet first, so 00 41 becomes "A". An odd octet at
        // the end is dropped.
        for (qsizetype i = 0; i + 1 < FData.size(); i += 2)
            s += QChar(char16_t((uint8_t(FData[i]) << 8) | uint8_t(FData[i + 1])));
        return s;
    }
    return QString::fromLatin1(FData);
}

// Subclasses derive their value from the octets once, at construction; replacing the octets alone
// would leave the two in disagreement.
void TvdxASN1ImmutableData::SetData(const QByteArray &)
{
    throw ESignException(QStringLiteral("Cannot change ASN.1 value for this class"));
}

TvdxASN1Boolean::TvdxASN1Boolean(bool value)
    : TvdxASN1ImmutableData(ASN1_TAG_BOOLEAN, ASN1_CLASS_UNIVERSAL, QByteArray(1, value ? char(0xFF) : '\0')),
      FValue(value)
{
}

TvdxASN1Boolean::TvdxASN1Boolean(const QByteArray &data, bool value)
    : TvdxASN1ImmutableData(ASN1_TAG_BOOLEAN, ASN1_CLASS_UNIVERSAL, data), FValue(value)
{
}

std::unique_ptr<TvdxASN1Boolean> TvdxASN1Boolean::FromData(const QByteArray &data)
{
    if (data.size() != 1)
        vdxASN1Reading::fail(vdxASN1Reading::kBooleanLength);
    // Every octet but zero counts as true, and the octet itself is kept, so a 01 from a file is
    // written back as 01 and not as FF.
    return std::unique_ptr<TvdxASN1Boolean>(new TvdxASN1Boolean(data, data[0] != '\0'));
}

std::unique_ptr<TvdxASN1Base> TvdxASN1Boolean::CreateCopy() const
{
    return std::unique_ptr<TvdxASN1Base>(new TvdxASN1Boolean(FData, FValue));
}

namespace vdxASN1Reading {

// Lays the number out as eight octets, high octet first, then drops leading octets that only
// repeat the sign. 127 gives 7F, 128 gives 00 80 because a lone 80 would read as -128, and 0 keeps
// its last octet.
QByteArray shortestTwosComplement(int64_t v)
{
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((uint64_t(v) >> (8 * (7 - i))) & 0xFF);
    int skip = 0;
    while (8 - skip >= 2) {
        const uint8_t a = uint8_t(b[skip]), n = uint8_t(b[skip + 1]);
        if ((a == 0x00 && !(n & 0x80)) || (a == 0xFF && (n & 0x80)))
            ++skip;
        else
            break;
    }
    return b.mid(skip);
}

} // namespace vdxASN1Reading

TvdxASN1Integer::TvdxASN1Integer(int64_t value)
    : TvdxASN1ImmutableData(ASN1_TAG_INTEGER, ASN1_CLASS_UNIVERSAL, vdxASN1Reading::shortestTwosComplement(value)),
      FValue(value)
{
}

TvdxASN1Integer::TvdxASN1Integer(const QByteArray &data, int64_t value, bool over)
    : TvdxASN1ImmutableData(ASN1_TAG_INTEGER, ASN1_CLASS_UNIVERSAL, data), FValue(value), FIsOver64Bit(over)
{
}

std::unique_ptr<TvdxASN1Integer> TvdxASN1Integer::FromData(const QByteArray &data)
{
    // A longer number, such as a big serial number, keeps its octets for output and comparison;
    // Value answers 0, so callers have to look at IsOver64Bit first.
    if (data.size() > 8)
        return std::unique_ptr<TvdxASN1Integer>(new TvdxASN1Integer(data, 0, true));
    uint64_t v = 0;
    // A set top bit means a negative number, so the octets are shifted into all ones: FF 7F gives
    // -129. A full eight octets push the filling out completely, and empty content gives 0.
    if (!data.isEmpty() && (uint8_t(data[0]) & 0x80))
        v = ~uint64_t(0);
    for (char c : data)
        v = (v << 8) | uint8_t(c);
    return std::unique_ptr<TvdxASN1Integer>(new TvdxASN1Integer(data, int64_t(v), false));
}

std::unique_ptr<TvdxASN1Base> TvdxASN1Integer::CreateCopy() const
{
    return std::unique_ptr<TvdxASN1Base>(new TvdxASN1Integer(FData, FValue, FIsOver64Bit));
}

TvdxASN1ObjectID::TvdxASN1ObjectID(TOIDName name)
    : TvdxASN1ImmutableData(ASN1_TAG_OBJECT_ID, ASN1_CLASS_UNIVERSAL, OIDTable(name)), FOIDName(name)
{
}

TvdxASN1ObjectID::TvdxASN1ObjectID(const QByteArray &data, TOIDName name)
    : TvdxASN1ImmutableData(ASN1_TAG_OBJECT_ID, ASN1_CLASS_UNIVERSAL, data), FOIDName(name)
{
}

std::unique_ptr<TvdxASN1ObjectID> TvdxASN1ObjectID::FromData(const QByteArray &data)
{
    // The octets are kept beside the name, so an identifier without a known name is still copied
    // and encoded correctly.
    return std::unique_ptr<TvdxASN1ObjectID>(new TvdxASN1ObjectID(data, OIDNameOfContent(data)));
}

std::unique_ptr<TvdxASN1Base> TvdxASN1ObjectID::CreateCopy() const
{
    return std::unique_ptr<TvdxASN1Base>(new TvdxASN1ObjectID(FData, FOIDName));
}

// ---- containers ------------------------------------------------------------------------------------

std::unique_ptr<TvdxASN1Container> TvdxASN1Container::CreateSEQUENCE(uint8_t cls)
{
    return std::make_unique<TvdxASN1Container>(ASN1_TAG_SEQUENCE, cls);
}

std::unique_ptr<TvdxASN1Container> TvdxASN1Container::CreateSET()
{
    return std::make_unique<TvdxASN1Container>(ASN1_TAG_SET, ASN1_CLASS_UNIVERSAL);
}

int64_t TvdxASN1Container::LengthSizeOf(int64_t contentSize) const
{
    return FUnknowLength ? 1 : TvdxASN1Base::LengthSizeOf(contentSize);
}

int64_t TvdxASN1Container::ContentSize() const
{
    // The closing pair of an indefinite container is counted as content, since EncodeData and
    // AppendTo write it after the children. A sequence holding one NULL is 30 02 05 00, or 30 80
    // 05 00 00 00 with indefinite length: content 4, total 6.
    int64_t n = FUnknowLength ? 2 : 0;
    for (const TvdxASN1Base *c : FList.List())
        n += c->TotalSize();
    return n;
}

QByteArray TvdxASN1Container::EncodeLength() const
{
    return FUnknowLength ? QByteArray(1, char(0x80)) : TvdxASN1Base::EncodeLength();
}

QByteArray TvdxASN1Container::EncodeData() const
{
    QByteArray out;
    for (const TvdxASN1Base *c : FList.List())
        c->AppendTo(out);
    if (FUnknowLength)
        out += QByteArray(2, '\0');
    return out;
}

// Hands the same buffer down the tree, so that nested content is not built and copied again at
// each level as it would be through EncodeData.
void TvdxASN1Container::AppendTo(QByteArray &out) const
{
    out += EncodeTag();
    out += EncodeLength();
    for (const TvdxASN1Base *c : FList.List())
        c->AppendTo(out);
    if (FUnknowLength)
        out += QByteArray(2, '\0');
}

std::unique_ptr<TvdxASN1Base> TvdxASN1Container::CreateCopy() const
{
    auto copy = std::make_unique<TvdxASN1Container>(FTag, FClass);
    copy->FUnknowLength = FUnknowLength;
    for (const TvdxASN1Base *c : FList.List())
        copy->Add(c->CreateCopy());
    return copy;
}

// The order of the children counts, for a SET as well. The length form is not compared, so a
// definite and an indefinite container with the same children are equal.
bool TvdxASN1Container::IsEqual(const TvdxASN1Base *other) const
{
    if (!TvdxASN1Base::IsEqual(other))
        return false;
    const auto *o = static_cast<const TvdxASN1Container *>(other);
    if (o->Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!GetItems(i)->IsEqual(o->GetItems(i)))
            return false;
    return true;
}

int TvdxASN1Container::Add(std::unique_ptr<TvdxASN1Base> object)
{
    // The list takes over ownership from the released pointer. The object must not be null,
    // because sizing, copying and encoding call each child without a test.
    FList.Add(object.release());
    return FList.Count() - 1;
}

// ---- documents and reading ---------------------------------------------------------------------

int TvdxASN1Document::Add(std::unique_ptr<TvdxASN1Base> object)
{
    FList.Add(object.release());
    return FList.Count() - 1;
}

void TvdxASN1Document::LoadFromStream(QIODevice &stream)
{
    // The data is copied out and the stream put back before parsing, so the position is restored
    // even when the content raises an exception.
    const qint64 pos = stream.pos();
    const QByteArray data = stream.readAll();
    stream.seek(pos);
    LoadFromBytes(data);
}

void TvdxASN1Document::LoadFromBytes(const QByteArray &data)
{
    Clear();
    vdxASN1Reading::Reader reader(data);
    int64_t pos = 0;
    for (;;) {
        std::unique_ptr<TvdxASN1Base> value;
        bool eoc = false;
        const int64_t n = reader.read(pos, data.size(), false, 0, value, eoc);
        if (n == 0)
            break;
        pos += n;
        // An element that was stepped over advances the position but adds no item, so Count can be
        // lower than the number of elements in the data.
        if (value)
            Add(std::move(value));
    }
}

std::unique_ptr<TvdxASN1Base> ReadASN1Object(const QByteArray &data, int64_t offset)
{
    if (offset < 0 || offset >= data.size())
        return nullptr;
    vdxASN1Reading::Reader reader(data);
    std::unique_ptr<TvdxASN1Base> value;
    bool eoc = false;
    // Octets after the value are ignored. The answer is also null when the element there is a
    // constructed string that the reader steps over.
    reader.read(offset, data.size(), false, 0, value, eoc);
    return value;
}
