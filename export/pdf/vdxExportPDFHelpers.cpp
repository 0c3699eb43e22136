/*
 * Turns text, glyph numbers, object references and stream data into PDF syntax and writes them to
 * a QIODevice, where a short write ends in an exception. The string builders return bytes and
 * touch no device, while the stream writers finish a whole object, from its dictionary entries to
 * "endobj". Object numbers come from TPDFObjectsHelper::UpdateXRef, which records the device's
 * position in the cross-reference section, so it has to run just before the object is written.
 * Once the objects are out, the section is sorted and grouped by PrepareToOut and then printed by
 * WriteTo. The reference sets collect object numbers, and the last functions map PDF versions and
 * PDF/A standards to and from their texts.
 */
#include "export/pdf/vdxExportPDFHelpers.h"

#include "core/vdGZip.h"
#include "platform/CodePage.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <limits>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Takes uint8_t so that the shift cannot give a negative index: where char is signed, a byte such
// as 0xE9 would be negative. 0x4A gives "4A".
void appendHexByte(QByteArray &out, uint8_t b)
{
    out.append(kHexDigits[b >> 4]);
    out.append(kHexDigits[b & 15]);
}

void appendHexUnit(QByteArray &out, uint16_t u)
{
    appendHexByte(out, uint8_t(u >> 8));
    appendHexByte(out, uint8_t(u & 0xFF));
}

// The output functions below all end here, so this is the one place where a failed write to the
// target becomes an exception. Fewer bytes taken than offered counts as a failure too, because
// lengths and offsets already written rely on the full count.
void writeBytes(QIODevice &stream, const char *data, qint64 length)
{
    if (length <= 0)
        return;
    if (stream.write(data, length) != length) {
        // The device's reason ("No space left on device") where it has one. A
        // buffered file whose flush the system cut short has none yet: the
        // next attempt gets it.
        QString why = stream.errorString();
        if (auto *file = qobject_cast<QFileDevice *>(&stream); file && (why.isEmpty() || why == QLatin1String("Unknown error"))) {
            file->flush();
            why = file->errorString();
        }
        // "Unknown error" is what Qt reports when no reason was set, so it is treated like an
        // empty text and left out of the message.
        throw EPDFWriteError(why.isEmpty() || why == QLatin1String("Unknown error")
                                 ? QStringLiteral("Stream write error")
                                 : QStringLiteral("Stream write error: %1").arg(why));
    }
}

} // namespace

// Guards the offsets that AddId and SetOffset store. Zero and kMaxPdfOffset itself are accepted; a
// negative position, such as a failed query might give, throws.
TPdfOffset CheckedPdfOffset(qint64 pos)
{
    if (pos < 0 || pos > kMaxPdfOffset)
        throw EPDFExportError(QStringLiteral("PDF output position out of range: %1").arg(pos));
    return pos;
}

// ---- Writing primitives ------------------------------------------------------

namespace {
// Operators and numbers are plain ASCII: no code page to go through.
QByteArray pdfHelpersAnsiBytes(const QString &text)
{
    // One character outside ASCII sends the whole text through EncodeAnsi, not just that
    // character. Below 0x80 Latin-1 gives the same single byte, so the quick conversion loses
    // nothing.
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return EncodeAnsi(text);
    return text.toLatin1();
}
} // namespace

// Appends in place to spare a temporary array for ASCII text. With 3 bytes in out and a text of 5
// characters, out grows to 8 and the characters fill positions 3 to 7.
void AppendAnsiText(QByteArray &out, const QString &text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    // Taken after the resize, which may move the buffer.
    char *d = out.data() + at;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            // Drops both the characters copied so far and the unfilled rest, since EncodeAnsi
            // delivers the whole text again. Without the cut the ASCII start would appear twice.
            out.truncate(at);
            out += EncodeAnsi(text);
            return;
        }
        *d++ = char(c.unicode());
    }
}

void WriteRaw(QIODevice &stream, const QString &text)
{
    WriteRaw(stream, pdfHelpersAnsiBytes(text));
}

void WriteRaw(QIODevice &stream, const QByteArray &bytes)
{
    writeBytes(stream, bytes.constData(), bytes.size());
}

void WriteRaw(QIODevice &stream, const char *latin1)
{
    writeBytes(stream, latin1, qint64(qstrlen(latin1)));
}

void WriteLine(QIODevice &stream, const QString &text)
{
    // One write per line: content streams are made of many short lines.
    QByteArray line = pdfHelpersAnsiBytes(text);
    line.append("\r\n", 2);
    writeBytes(stream, line.constData(), line.size());
}

void WriteLine(QIODevice &stream, const QByteArray &bytes)
{
    WriteRaw(stream, bytes);
    writeBytes(stream, "\r\n", 2);
}

void WriteLine(QIODevice &stream, const char *latin1)
{
    WriteRaw(stream, latin1);
    writeBytes(stream, "\r\n", 2);
}

// The generation is fixed at 0 here and in ObjRef, which matches the generation AddId records for
// the same object.
QByteArray ObjHeader(int32_t objNo)
{
    return QByteArray::number(objNo) + " 0 obj";
}

QByteArray ObjRef(int32_t objNo)
{
    return QByteArray::number(objNo) + " 0 R";
}

// ---- String forms ----------------------------------------------------------------

QByteArray EscapeLiteral(const QByteArray &bytes)
{
    // The result lacks the enclosing parentheses; the caller adds them. Line ends are escaped
    // because a PDF reader takes a bare CR or CR LF inside a literal string as a single LF, which
    // would change the bytes.
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        switch (c) {
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '(': out.append("\\("); break;
        case ')': out.append("\\)"); break;
        case '\\': out.append("\\\\"); break;
        default: out.append(c);
        }
    }
    return out;
}

// Encrypts first and writes hex after, so the result needs no escaping whatever bytes the
// encryption yields. Without an encryptor objNo has no effect: "AB" becomes "<4142>".
QByteArray HexAnsiString(const QByteArray &bytes, int32_t objNo, const TPDFObjectEncryptor *encryptor)
{
    const QByteArray data = encryptor ? encryptor->Encrypt(bytes, objNo) : bytes;
    QByteArray out;
    // Sized from data and not from bytes, as it is the encrypted form that gets written: two
    // digits for each byte plus the angle brackets.
    out.reserve(data.size() * 2 + 2);
    out.append('<');
    for (char c : data)
        appendHexByte(out, uint8_t(c));
    out.append('>');
    return out;
}

// Starts with the byte order mark FE FF, by which a PDF reader tells UTF-16 from single-byte text.
// "A" gives FE FF 00 41. Characters beyond the basic plane pass as their two surrogate units, in
// order.
QByteArray ToUTF16BE(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2 + 2);
    out.append(char(0xFE));
    out.append(char(0xFF));
    for (QChar ch : text) {
        out.append(char(ch.unicode() >> 8));
        out.append(char(ch.unicode() & 0xFF));
    }
    return out;
}

// The byte order mark is part of what gets encrypted, so it shows up again only after decryption.
QByteArray HexUnicodeString(const QString &text, int32_t objNo, const TPDFObjectEncryptor *encryptor)
{
    return HexAnsiString(ToUTF16BE(text), objNo, encryptor);
}

// Prefers the readable literal form and falls back to hex digits, four for each UTF-16 unit, when
// the text holds anything outside printable ASCII or its parentheses do not pair up.
QByteArray PdfUriString(const QString &text)
{
    bool literal = true;
    int depth = 0;
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 32 || u > 126) {
            literal = false;
            break;
        }
        // A literal PDF string may hold parentheses unescaped as long as they balance. "a(b)c"
        // stays literal. "a(b" ends with depth 1 and goes to hex, and "a)b(" is turned down at its
        // first ")", although the counts are equal.
        if (u == '(') {
            ++depth;
        } else if (u == ')') {
            if (depth == 0) {
                literal = false;
                break;
            }
            --depth;
        }
    }
    if (literal && depth == 0)
        return '(' + text.toLatin1() + ')';
    QByteArray out;
    out.reserve(text.size() * 4 + 2);
    out.append('<');
    for (QChar ch : text)
        appendHexUnit(out, ch.unicode());
    out.append('>');
    return out;
}

// Unlike HexUnicodeString this gives bare digits, without angle brackets or encryption: "A"
// becomes "FEFF0041".
QByteArray HexUTF16FEFF(const QString &text)
{
    QByteArray out("FEFF");
    out.reserve(text.size() * 4 + 4);
    for (QChar ch : text)
        appendHexUnit(out, ch.unicode());
    return out;
}

// Each glyph takes exactly four digits, leading zeros included, so 0x01AF becomes "01AF". The loop
// fills just the room made by the resize; a change to the digit count has to be made in both
// places.
void AppendGlyphsHex(QByteArray &out, const QList<uint16_t> &glyphs)
{
    const qsizetype at = out.size();
    out.resize(at + glyphs.size() * 4);
    char *d = out.data() + at;
    for (uint16_t g : glyphs) {
        *d++ = kHexDigits[g >> 12];
        *d++ = kHexDigits[(g >> 8) & 15];
        *d++ = kHexDigits[(g >> 4) & 15];
        *d++ = kHexDigits[g & 15];
    }
}

QByteArray GlyphsToHex(const QList<uint16_t> &glyphs)
{
    QByteArray out;
    AppendGlyphsHex(out, glyphs);
    return out;
}

// ---- Streams ---------------------------------------------------------------------

namespace {
// zlib's fastest level, the same as the block-wise path below.
constexpr int kStreamCompressionLevel = 1;
} // namespace

// Writes the rest of an object whose header is already out. The data is compressed before
// "/Length" is written, since the dictionary comes ahead of the data and the target is never
// rewound. The caller lends packed as the place for the compressed bytes and can use it again for
// the next stream.
void WriteStreamBytes(QIODevice &target, QByteArrayView bytes, bool length1Mode, bool closeDict, bool openDict,
                      const TPDFObjectEncryptor *encryptor, bool compress, int32_t objNo, QByteArray &packed)
{
    if (openDict)
        WriteRaw(target, "<<");
    // A TrueType font file states its unpacked length as well.
    if (length1Mode)
        WriteRaw(target, "/Length1 " + QByteArray::number(bytes.size()));
    QByteArrayView data = bytes;
    if (compress) {
        // Deflated from where the bytes are, by the thread's own compressor.
        ZCompressBytes(bytes, packed, kStreamCompressionLevel);
        // From here data is only a view into packed, which must stay unchanged until the bytes are
        // written.
        data = packed;
        WriteRaw(target, "/Length " + QByteArray::number(data.size()));
        WriteRaw(target, "/Filter/FlateDecode");
    } else {
        WriteRaw(target, "/Length " + QByteArray::number(data.size()));
    }
    WriteLine(target, closeDict ? ">>" : "");
    WriteLine(target, "stream");
    if (encryptor) {
        const QByteArray sealed = encryptor->Encrypt(data.toByteArray(), objNo);
        // "/Length" was written from the size before encryption, so a cipher that adds padding or
        // a prefix would make it false.
        if (sealed.size() != data.size())
            throw EPDFExportError(QStringLiteral("Encryption changed the stream length"));
        WriteRaw(target, sealed);
    } else {
        // Data in memory goes out from where it is.
        writeBytes(target, data.data(), data.size());
    }
    // This line end sets "endstream" apart from the data and is not counted in "/Length".
    writeBytes(target, "\n", 1);
    WriteLine(target, "endstream");
    WriteLine(target, "endobj");
}

// Takes ownership of source and opens it if need be. A QBuffer is handed to WriteStreamBytes,
// which spares a copy; other devices, and buffers of 1 GiB or more that are to be compressed, go
// through the device-based path below. Both paths write the same sequence of dictionary entries,
// so a change to one belongs in the other too.
void WriteStream(QIODevice &target, std::unique_ptr<QIODevice> source, bool length1Mode, bool closeDict,
                 bool openDict, const TPDFObjectEncryptor *encryptor, bool compress, int32_t objNo)
{
    if (!source)
        throw EPDFExportError(QStringLiteral("No stream data"));
    if (!source->isOpen() && !source->open(QIODevice::ReadOnly))
        throw EPDFExportError(QStringLiteral("Stream read error"));
    auto *inMemory = qobject_cast<QBuffer *>(source.get());
    if (inMemory && (!compress || inMemory->size() < (qint64(1) << 30))) {
        QByteArray packed;
        // Uses the buffer's whole content, whatever its read position.
        WriteStreamBytes(target, QByteArrayView(inMemory->data()), length1Mode, closeDict, openDict, encryptor,
                         compress, objNo, packed);
        return;
    }
    if (openDict)
        WriteRaw(target, "<<");
    if (length1Mode)
        WriteRaw(target, "/Length1 " + QByteArray::number(source->size()));

    std::unique_ptr<QIODevice> data;
    if (compress) {
        // Opened for both directions because the compressed bytes are first written and later read
        // back. Without the seek to 0 the reading would begin at the end and find nothing.
        auto packed = std::make_unique<QBuffer>();
        packed->open(QIODevice::ReadWrite);
        ZCompressStream(*source, *packed, TvdCompressionLevel::clFastest);
        packed->seek(0);
        WriteRaw(target, "/Length " + QByteArray::number(packed->size()));
        WriteRaw(target, "/Filter/FlateDecode");
        data = std::move(packed);
    } else {
        WriteRaw(target, "/Length " + QByteArray::number(source->size()));
        // "/Length" states the size of the whole source, so the copy has to begin at its first
        // byte. After the move source is null and only data may be used.
        source->seek(0);
        data = std::move(source);
    }
    WriteLine(target, closeDict ? ">>" : "");
    WriteLine(target, "stream");

    if (encryptor) {
        // Encrypt works on one byte array, so the entire stream is held in memory here, unlike in
        // the block-wise copy below.
        const QByteArray plain = data->readAll();
        if (plain.size() != data->size())
            throw EPDFExportError(QStringLiteral("Stream read error"));
        const QByteArray sealed = encryptor->Encrypt(plain, objNo);
        if (sealed.size() != plain.size())
            throw EPDFExportError(QStringLiteral("Encryption changed the stream length"));
        WriteRaw(target, sealed);
    } else if (auto *buffer = qobject_cast<QBuffer *>(data.get())) {
        // Data in memory goes out from where it is.
        const QByteArray &bytes = buffer->data();
        const qint64 from = buffer->pos();
        writeBytes(target, bytes.constData() + from, bytes.size() - from);
    } else {
        const qint64 expected = data->size();
        qint64 copied = 0;
        char block[65536];
        for (;;) {
            // Zero at the end and -1 on an error both leave the loop; the comparison of counts
            // after it tells them apart. A file of 150000 bytes passes as blocks of up to 65536,
            // for instance 65536, 65536 and 18928.
            const qint64 n = data->read(block, sizeof(block));
            if (n <= 0)
                break;
            writeBytes(target, block, n);
            copied += n;
        }
        // "/Length" is already out: a short read would leave a damaged file.
        if (copied != expected)
            throw EPDFExportError(QStringLiteral("Stream read error"));
    }
    writeBytes(target, "\n", 1);
    WriteLine(target, "endstream");
    WriteLine(target, "endobj");
}

// ---- Cross-reference table ---------------------------------------------------------

TCrossReferenceEntry::TCrossReferenceEntry(int32_t id, TPdfOffset offset, bool freeEntry, int32_t generationNumber)
    : FId(id), FOffset(offset), FGenerationNumber(generationNumber), FFreeEntry(freeEntry)
{
}

// Ten digits of offset, a space, five digits of generation, a space and the letter make 18
// characters. With the CR LF from WriteLine that is the 20 bytes a PDF reader expects, as it finds
// entries by multiplying. Offset 1234 gives "0000001234 00000 n".
QByteArray TCrossReferenceEntry::EntryStr(bool singleCharacterEOL) const
{
    QByteArray s = QByteArray::number(FOffset).rightJustified(10, '0') + ' '
                   + QByteArray::number(FGenerationNumber).rightJustified(5, '0') + ' ' + (FFreeEntry ? 'f' : 'n');
    if (singleCharacterEOL)
        s.append(' ');
    return s;
}

// The header of a run: the first object number and how many entries follow. "5 2" covers objects 5
// and 6.
QByteArray TCrossReferenceEntry::SubsectionStr() const
{
    return QByteArray::number(FId) + ' ' + QByteArray::number(FSubsection.Length);
}

// Expects next to be the start of the run directly after this one; PrepareToOut checks that before
// the call. Next keeps its own length, which no longer matters once it is not a start.
void TCrossReferenceEntry::CombiteSubsections(TCrossReferenceEntry &next)
{
    FSubsection.Length += next.FSubsection.Length;
    next.FSubsection.Start = false;
}

TCrossReferenceSection::TCrossReferenceSection(bool singleCharacterEOL) : FSingleCharacterEOL(singleCharacterEOL)
{
    FNextId = 1;
    Init();
}

// Adds object 0, the head of the free list, which PDF requires with generation 65535. Calling it
// on a table that still has this entry would make PrepareToOut throw over the duplicate number.
void TCrossReferenceSection::Init()
{
    m_entries.emplace_back(0, FSectionOffset, true, 65535);
}

// Leaves the table without object 0, so Init has to follow before it is used again.
void TCrossReferenceSection::Clear()
{
    m_entries.clear();
    FNextId = 1;
}

// Does not look for an existing entry and does not move FNextId. A number given here that AddNext
// later hands out as well is noticed only in PrepareToOut.
void TCrossReferenceSection::AddId(int32_t id, TPdfOffset offset)
{
    m_entries.emplace_back(id, CheckedPdfOffset(offset), false, 0);
}

int32_t TCrossReferenceSection::AddNext(TPdfOffset offset)
{
    const int32_t id = FNextId;
    // The number is used up only after the entry is stored: if the offset is out of range, the
    // exception leaves FNextId as it was.
    AddId(id, offset);
    ++FNextId;
    return id;
}

int TCrossReferenceSection::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].FId == id)
            return int(i);
    return -1;
}

// Adds the entry when the number is unknown, so an offset may be set for an object that was never
// registered. The search is linear, so the cost grows with the table.
void TCrossReferenceSection::SetOffset(int32_t id, TPdfOffset offset)
{
    const int i = IndexOfId(id);
    if (i < 0)
        AddId(id, offset);
    else
        m_entries[size_t(i)].FOffset = CheckedPdfOffset(offset);
}

// Has to run after the last entry is added and before WriteTo, which prints in stored order and
// relies on the run lengths worked out here.
void TCrossReferenceSection::PrepareToOut()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const TCrossReferenceEntry &a, const TCrossReferenceEntry &b) { return a.FId < b.FId; });
    // Sorting has brought equal numbers side by side, so comparing neighbours finds every
    // duplicate.
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].FId == m_entries[i - 1].FId)
            throw EPDFExportError(QStringLiteral("Cross Reference Error: Entries with the same Id's"));
    // Goes backwards so that each entry takes over a run that is already complete. If every entry
    // begins as a run of one, the numbers 0, 1, 2, 5, 6 end as "0 3" and "5 2". Going forwards, 0
    // would absorb 1, and 2 could no longer join because 1 had ceased to be a start. The signed
    // index lets an empty table or a single entry skip the loop.
    for (int i = int(m_entries.size()) - 2; i >= 0; --i) {
        TCrossReferenceEntry &e = m_entries[size_t(i)];
        TCrossReferenceEntry &next = m_entries[size_t(i) + 1];
        if (e.FSubsection.Start && next.FSubsection.Start && next.FId == e.FId + 1)
            e.CombiteSubsections(next);
    }
}

// Leaves subsectionStr untouched when the entry is not the start of a run, so the caller must
// check the result first.
bool TCrossReferenceSection::IsSubsection(int index, QByteArray &subsectionStr) const
{
    const TCrossReferenceEntry &e = m_entries.at(size_t(index));
    if (!e.FSubsection.Start)
        return false;
    subsectionStr = e.SubsectionStr();
    return true;
}

QByteArray TCrossReferenceSection::OutLine(int index) const
{
    return m_entries.at(size_t(index)).EntryStr(FSingleCharacterEOL);
}

// Prints "xref", then a header ahead of each run and one line for each entry. The trailer is not
// written here.
void TCrossReferenceSection::WriteTo(QIODevice &stream) const
{
    WriteLine(stream, "xref");
    QByteArray header;
    for (int i = 0; i < Count(); ++i) {
        if (IsSubsection(i, header))
            WriteLine(stream, header);
        WriteLine(stream, OutLine(i));
    }
}

// ---- Reference sets ----------------------------------------------------------------

TReferenceArray::TReferenceArray()
{
    FData.reserve(32);
}

// Keeps the set free of duplicates and in order of first insertion. Adding 7, 9 and 7 returns 0, 1
// and 0. FCount must follow the size of FData, since GetNo checks its range against FCount.
int TReferenceArray::Add(int32_t objNo)
{
    const int i = int(FData.indexOf(objNo));
    if (i >= 0)
        return i;
    if (FData.size() == FData.capacity())
        FData.reserve(FData.capacity() * 2);
    FData.append(objNo);
    FCount = int(FData.size());
    return FCount - 1;
}

void TReferenceArray::Clear()
{
    FData.resize(0);
    FCount = 0;
}

int32_t TReferenceArray::GetNo(int index) const
{
    if (index < 0 || index >= FCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FData.at(index);
}

QByteArray TReferenceArray::GetRef(int index) const
{
    return ObjRef(GetNo(index));
}

// An empty set writes nothing, not even the caption, so the dictionary simply lacks that key. With
// the caption "/Annots" and objects 3 and 5 the line is "/Annots [3 0 R 5 0 R]".
void TReferenceArray::WriteAsArray(QIODevice &stream, const QByteArray &caption) const
{
    if (FCount == 0)
        return;
    QByteArray line = caption + " [";
    for (int i = 0; i < FCount; ++i) {
        if (i > 0)
            line.append(' ');
        line.append(GetRef(i));
    }
    line.append(']');
    WriteLine(stream, line);
}

// FData, FPacked and FContents run in parallel, one slot per index, and must keep equal sizes:
// Grow looks at FContents alone to decide for all three.
TPageByPageReferenceArray::TPageByPageReferenceArray()
{
    FData.resize(32);
    FPacked.resize(32);
    FContents.resize(32, 0);
}

TPageByPageReferenceArray::~TPageByPageReferenceArray() = default;

void TPageByPageReferenceArray::Grow(int index)
{
    if (index < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    if (size_t(index) < FContents.size())
        return;
    // Doubling keeps repeated growth cheap, and the second term covers a far jump: from 32 slots,
    // index 40 leads to 64 and index 100 to 101.
    const size_t n = std::max(FContents.size() * 2, size_t(index) + 1);
    FData.resize(n);
    FPacked.resize(n);
    FContents.resize(n, 0);
}

// Returns null for an index out of range or a slot never set. A packed set is rebuilt on demand.
// The array keeps ownership, and the pointer is valid only until SetData or Pack is called for the
// same index.
TReferenceArray *TPageByPageReferenceArray::GetData(int index)
{
    if (index < 0 || size_t(index) >= FData.size())
        return nullptr;
    std::unique_ptr<TReferenceArray> &slot = FData[size_t(index)];
    Packed &packed = FPacked[size_t(index)];
    // Zero counts as packed, so a set that was empty when packed comes back as an empty set and
    // not as null.
    if (!slot && packed.count >= 0) {
        slot = std::make_unique<TReferenceArray>();
        for (int32_t i = 0; i < packed.count; ++i)
            slot->Add(FPool[packed.start + size_t(i)]);
        packed = Packed();
    }
    return slot.get();
}

void TPageByPageReferenceArray::SetData(int index, TReferenceArray *value)
{
    // Ownership is taken before Grow, so value is freed even if Grow throws on a negative index.
    std::unique_ptr<TReferenceArray> owned(value);
    Grow(index);
    FData[size_t(index)] = std::move(owned);
    // Forgets an earlier packed run; otherwise setting null would let GetData bring the old
    // numbers back.
    FPacked[size_t(index)] = Packed();
}

// Moves the numbers of one set into the shared FPool and frees the set, leaving only a start and a
// count. It does nothing if the slot holds no set, so packing twice is harmless. A set that is
// unpacked and packed again gets a new run at the end of the pool.
void TPageByPageReferenceArray::Pack(int index)
{
    if (index < 0 || size_t(index) >= FData.size() || !FData[size_t(index)])
        return;
    const TReferenceArray &set = *FData[size_t(index)];
    Packed &packed = FPacked[size_t(index)];
    packed.start = uint32_t(FPool.size());
    packed.count = set.Count();
    for (int i = 0; i < set.Count(); ++i)
        FPool.push_back(set.GetNo(i));
    FData[size_t(index)].reset();
}

// Zero stands for "no value": slots added by Grow hold it too, so a caller cannot tell them from
// an index out of range.
int32_t TPageByPageReferenceArray::GetContents(int index) const
{
    if (index < 0 || size_t(index) >= FContents.size())
        return 0;
    return FContents[size_t(index)];
}

void TPageByPageReferenceArray::SetContents(int index, int32_t value)
{
    Grow(index);
    FContents[size_t(index)] = value;
}

// ---- The objects helper ---------------------------------------------------------------

TPDFObjectsHelper::TPDFObjectsHelper() : FCRS(std::make_unique<TCrossReferenceSection>(false)) {}

TPDFObjectsHelper::~TPDFObjectsHelper() = default;

// Init restores object 0, which Clear removed. The stream pointer and FLastRequestedXRef keep
// their values.
void TPDFObjectsHelper::Clear()
{
    FCRS->Clear();
    FCRS->Init();
    FIsBBoxReleative = false;
}

// Hands out the next object number and records the present stream position as its offset. Call it
// when the stream stands where the object's header will begin, as anything written in between
// would make the offset point too early. Without a stream the offset is 0.
int32_t TPDFObjectsHelper::UpdateXRef()
{
    const TPdfOffset offset = FpdfStream ? FpdfStream->pos() : 0;
    FLastRequestedXRef = FCRS->AddNext(offset);
    return FLastRequestedXRef;
}

// ---- Versions and standards -------------------------------------------------------------

namespace vdxExportPDFHelpers_names {
// The order has to follow the enumerators of TPDFVersion, and the next table those of
// TPDFStandard, because the functions below convert between index and enumerator by a plain cast.
// A new entry also needs the bounds 4 or 7 raised.
constexpr const char *kVersionTexts[] = {"1.4", "1.5", "1.6", "1.7"};
constexpr const char *kStandardTexts[] = {"None",     "PDF/A-1a", "PDF/A-1b", "PDF/A-2a",
                                          "PDF/A-2b", "PDF/A-3a", "PDF/A-3b"};
} // namespace vdxExportPDFHelpers_names

QString PDFVersionText(TPDFVersion version)
{
    const int i = int(version);
    // A value outside the table reads as "1.7"; for the standards the fallback is "None".
    return QString::fromLatin1(vdxExportPDFHelpers_names::kVersionTexts[i >= 0 && i < 4 ? i : 3]);
}

QString PDFStandardText(TPDFStandard standard)
{
    const int i = int(standard);
    return QString::fromLatin1(vdxExportPDFHelpers_names::kStandardTexts[i >= 0 && i < 7 ? i : 0]);
}

// Accepts only the exact texts of the table and throws on others, unlike the conversion the other
// way, which falls back to a default.
TPDFVersion PDFVersionFromStr(const QString &text)
{
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(vdxExportPDFHelpers_names::kVersionTexts[i]))
            return TPDFVersion(i);
    throw EPDFExportError(QStringLiteral("Unknown/unsupported PDF version: \"%1\"").arg(text));
}

TPDFStandard PDFStandardFromStr(const QString &text)
{
    for (int i = 0; i < 7; ++i)
        if (text == QLatin1String(vdxExportPDFHelpers_names::kStandardTexts[i]))
            return TPDFStandard(i);
    throw EPDFExportError(QStringLiteral("Unknown/unsupported PDF standard: \"%1\"").arg(text));
}

bool IsPDFA1Standard(TPDFStandard standard)
{
    return standard == TPDFStandard::psPDFA_1a || standard == TPDFStandard::psPDFA_1b;
}

bool IsPDFAStandard(TPDFStandard standard) { return standard != TPDFStandard::psNone; }

bool IsPDFA3Standard(TPDFStandard standard)
{
    return standard == TPDFStandard::psPDFA_3a || standard == TPDFStandard::psPDFA_3b;
}

// Conformance level "a" is the one that demands a tagged document structure, in each part of
// PDF/A.
bool IsTaggedPDFAStandard(TPDFStandard standard)
{
    return standard == TPDFStandard::psPDFA_1a || standard == TPDFStandard::psPDFA_2a
           || standard == TPDFStandard::psPDFA_3a;
}

// A standard overrides the chosen version: PDF/A-1 is based on PDF 1.4, parts 2 and 3 on 1.7. The
// PDF/A-1 test must come first, since IsPDFAStandard is true for it as well.
TPDFVersion VersionForStandard(TPDFStandard standard, TPDFVersion current)
{
    if (IsPDFA1Standard(standard))
        return TPDFVersion::pv14;
    if (IsPDFAStandard(standard))
        return TPDFVersion::pv17;
    return current;
}
