// ASN.1 values as a tree: BER in, DER out. Certificate files are read into
// it and the CMS signature is built as one and encoded.
#pragma once
#include "core/vdCoreClasses.h"
#include "export/pdf/crypto/vdxOIDNames.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class QIODevice;

enum : uint32_t {
    ASN1_TAG_BOOLEAN = 1,
    ASN1_TAG_INTEGER = 2,
    ASN1_TAG_BIT_STRING = 3,
    ASN1_TAG_OCTET_STRING = 4,
    ASN1_TAG_NULL = 5,
    ASN1_TAG_OBJECT_ID = 6,
    ASN1_TAG_UTF8STRING = 12,
    ASN1_TAG_SEQUENCE = 16,
    ASN1_TAG_SET = 17,
    ASN1_TAG_BMPSTRING = 30,
};
enum : uint8_t { ASN1_CLASS_UNIVERSAL = 0, ASN1_CLASS_APPLICATION = 1, ASN1_CLASS_CONTEXT = 2, ASN1_CLASS_PRIVATE = 3 };

// Containers nested deeper than this are refused while reading.
constexpr int kASN1MaxDepth = 64;

class TvdxASN1Base {
public:
    TvdxASN1Base(uint32_t tag, uint8_t cls) : FTag(tag), FClass(cls) {}
    virtual ~TvdxASN1Base() = default;
    TvdxASN1Base(const TvdxASN1Base &) = delete;
    TvdxASN1Base &operator=(const TvdxASN1Base &) = delete;

    uint32_t Tag() const { return FTag; }
    uint8_t ASN1Class() const { return FClass; }
    bool IsTag(uint32_t tag) const { return FTag == tag; }
    bool IsNot(uint32_t tag) const { return FTag != tag; }
    bool IsClass(uint8_t cls) const { return FClass == cls; }

    // Number of length octets and of content octets.
    int64_t LengthSize() const { return LengthSizeOf(ContentSize()); }
    virtual int64_t ContentSize() const { return 0; }
    // 0x20 for containers.
    virtual uint8_t ConstructedBit() const { return 0; }
    QByteArray EncodeTag() const;
    virtual QByteArray EncodeLength() const;
    virtual QByteArray EncodeData() const;
    virtual std::unique_ptr<TvdxASN1Base> CreateCopy() const = 0;
    // Same class of object, tag class and tag (subclasses add content).
    virtual bool IsEqual(const TvdxASN1Base *other) const;
    // The content as text.
    virtual QString DataToWide() const { return QString(); }

    // Identifier, length and content octets.
    QByteArray ToAnsi() const;
    // Appends the complete encoding.
    virtual void AppendTo(QByteArray &out) const;
    // Identifier plus length plus content octets.
    int64_t TotalSize() const
    {
        const int64_t content = ContentSize();
        return TagSize() + LengthSizeOf(content) + content;
    }

protected:
    int64_t TagSize() const;
    // Length octets for a content of that size (each size computed once:
    // nested containers would otherwise sum their children again per level).
    virtual int64_t LengthSizeOf(int64_t contentSize) const;

    uint32_t FTag;
    uint8_t FClass;
};

class TvdxASN1Null : public TvdxASN1Base {
public:
    TvdxASN1Null() : TvdxASN1Base(ASN1_TAG_NULL, ASN1_CLASS_UNIVERSAL) {}
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;
};

class TvdxASN1Data : public TvdxASN1Base {
public:
    // An OCTET STRING.
    explicit TvdxASN1Data(const QByteArray &value);
    TvdxASN1Data(uint32_t tag, uint8_t cls, const QByteArray &value);

    int64_t ContentSize() const override { return FData.size(); }
    QByteArray EncodeData() const override { return FData; }
    void AppendTo(QByteArray &out) const override;
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;
    bool IsEqual(const TvdxASN1Base *other) const override;
    // UTF8String and BMPString decode as such, everything else as Latin-1.
    QString DataToWide() const override;

    const QByteArray &Data() const { return FData; }
    virtual void SetData(const QByteArray &value) { FData = value; }

protected:
    QByteArray FData;
};

// Values whose content is fixed at construction.
class TvdxASN1ImmutableData : public TvdxASN1Data {
public:
    using TvdxASN1Data::TvdxASN1Data;
    // Raises ESignException "Cannot change ASN.1 value for this class".
    void SetData(const QByteArray &value) override;
};

class TvdxASN1Boolean : public TvdxASN1ImmutableData {
public:
    explicit TvdxASN1Boolean(bool value);
    // Data must be one octet.
    static std::unique_ptr<TvdxASN1Boolean> FromData(const QByteArray &data);
    bool Value() const { return FValue; }
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;

private:
    TvdxASN1Boolean(const QByteArray &data, bool value);
    bool FValue;
};

class TvdxASN1Integer : public TvdxASN1ImmutableData {
public:
    // The shortest two's-complement form.
    explicit TvdxASN1Integer(int64_t value);
    // Content octets as given; Value set when at most 8 of them.
    static std::unique_ptr<TvdxASN1Integer> FromData(const QByteArray &data);
    int64_t Value() const { return FValue; }
    bool IsOver64Bit() const { return FIsOver64Bit; }
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;

private:
    TvdxASN1Integer(const QByteArray &data, int64_t value, bool over);
    int64_t FValue = 0;
    bool FIsOver64Bit = false;
};

class TvdxASN1ObjectID : public TvdxASN1ImmutableData {
public:
    explicit TvdxASN1ObjectID(TOIDName name);
    // Content octets as given; OIDName from the table or OID_undef.
    static std::unique_ptr<TvdxASN1ObjectID> FromData(const QByteArray &data);
    TOIDName OIDName() const { return FOIDName; }
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;

private:
    TvdxASN1ObjectID(const QByteArray &data, TOIDName name);
    TOIDName FOIDName;
};

class TvdxASN1Container : public TvdxASN1Base {
public:
    TvdxASN1Container(uint32_t tag, uint8_t cls) : TvdxASN1Base(tag, cls) {}
    static std::unique_ptr<TvdxASN1Container> CreateSEQUENCE(uint8_t cls = ASN1_CLASS_UNIVERSAL);
    static std::unique_ptr<TvdxASN1Container> CreateSET();

    int64_t ContentSize() const override;
    uint8_t ConstructedBit() const override { return 0x20; }
    QByteArray EncodeLength() const override;
    QByteArray EncodeData() const override;
    void AppendTo(QByteArray &out) const override;
    std::unique_ptr<TvdxASN1Base> CreateCopy() const override;
    bool IsEqual(const TvdxASN1Base *other) const override;

    // Takes ownership; answers the index.
    int Add(std::unique_ptr<TvdxASN1Base> object);
    // Adds and answers the added value, still owned by the container.
    template <class T>
    T *AddNew(std::unique_ptr<T> object)
    {
        T *p = object.get();
        Add(std::move(object));
        return p;
    }
    TvdxASN1Base *GetItems(int index) const { return FList.GetItem(index); }
    int Count() const { return FList.Count(); }
    bool IsEmpty() const { return FList.Count() == 0; }
    bool UnknowLength() const { return FUnknowLength; }
    void SetUnknowLength(bool v) { FUnknowLength = v; }

protected:
    int64_t LengthSizeOf(int64_t contentSize) const override;

private:
    TvdOwnObjList<TvdxASN1Base> FList;
    bool FUnknowLength = false;
};

class TvdxASN1Document {
public:
    TvdxASN1Document() = default;
    TvdxASN1Document(const TvdxASN1Document &) = delete;
    TvdxASN1Document &operator=(const TvdxASN1Document &) = delete;

    int Add(std::unique_ptr<TvdxASN1Base> object);
    void Clear() { FList.Clear(); }
    TvdxASN1Base *GetItems(int index) const { return FList.GetItem(index); }
    int Count() const { return FList.Count(); }
    // Everything from the stream's position to its end; the position is
    // restored. Values read before a failure stay in the document.
    void LoadFromStream(QIODevice &stream);
    void LoadFromBytes(const QByteArray &data);

private:
    TvdOwnObjList<TvdxASN1Base> FList;
};

// Reads one value from Data at the 0-based Offset; nullptr when Offset is at
// or past the end. Raises ESignException on malformed input.
std::unique_ptr<TvdxASN1Base> ReadASN1Object(const QByteArray &data, int64_t offset = 0);

// Typed views of a value, nullptr when it is of another kind.
inline TvdxASN1Container *AsContainer(TvdxASN1Base *v) { return dynamic_cast<TvdxASN1Container *>(v); }
inline TvdxASN1Data *AsData(TvdxASN1Base *v) { return dynamic_cast<TvdxASN1Data *>(v); }
inline TvdxASN1Integer *AsInteger(TvdxASN1Base *v) { return dynamic_cast<TvdxASN1Integer *>(v); }
inline TvdxASN1ObjectID *AsObjectID(TvdxASN1Base *v) { return dynamic_cast<TvdxASN1ObjectID *>(v); }
