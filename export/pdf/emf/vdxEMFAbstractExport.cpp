/*
 * Plays an enhanced metafile record by record and keeps the device context state that a subclass
 * draws from. PlayMetaFile sets up the state, then PlayRecord reads one record at a time, lets
 * ApplyState update FDC and only then passes the record to DoRecord. Known records stay in
 * FEMRList, because the object table and the contexts hold bare pointers to them. TDeviceContext
 * turns the selected pen, brush and font records into plain values, and the LogToDev and LenToDev
 * methods map coordinates and lengths under the current state.
 */
#include "export/pdf/emf/vdxEMFAbstractExport.h"

#include "export/pdf/emf/vdxEMFRecordDescriptions.h"
#include "export/pdf/emf/vdxEMFRecords.h"
#include "export/pdf/vdxExportPDFHelpers.h"
#include "platform/EmfPlayer.h"
#include "platform/EmfRecords.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

// ---- record objects ---------------------------------------------------------------------

uint32_t TEnhMetaObj::U32(qint64 offset) const
{
    // Offsets count from the start of the record, with type at 0 and size at 4. A field beyond the
    // end reads as 0, so a cut record yields zeros instead of failing.
    return Has(offset, 4) ? qFromLittleEndian<quint32>(FP.constData() + offset) : 0;
}

uint16_t TEnhMetaObj::U16(qint64 offset) const
{
    return Has(offset, 2) ? qFromLittleEndian<quint16>(FP.constData() + offset) : 0;
}

float TEnhMetaObj::F32(qint64 offset) const
{
    // Copies the bit pattern, not the number: 0x3F800000 becomes 1.0. A missing field gives 0.0.
    const uint32_t u = U32(offset);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

QByteArray TEnhMetaObj::Bytes(qint64 offset, qint64 length) const
{
    if (offset < 0 || length <= 0 || offset >= FP.size())
        return QByteArray();
    // Clips to what the record holds: offset 40 and length 100 in a 60 byte record give 20 bytes.
    return FP.mid(offset, std::min<qint64>(length, FP.size() - offset));
}

QImage TEnhMetaObj::Bitmap(qint64 offBmiField, qint64 offBitsField, uint32_t usage, bool alpha) const
{
    // Each field names a pair in the record: the offset of the data, then 4 bytes on its length.
    // Both parts must be present, or the result is a null image.
    const QByteArray bmi = Bytes(U32(offBmiField), U32(offBmiField + 4));
    const QByteArray bits = Bytes(U32(offBitsField), U32(offBitsField + 4));
    if (bmi.isEmpty() || bits.isEmpty())
        return QImage();
    return DecodeMetafileDib(bmi, bits, usage, alpha);
}

QString TEnhMetaObj::WideString(qint64 offset, qint64 count) const
{
    QString s;
    // The count comes from the file and may be far too large; the range check ends the loop at the
    // last whole character. Zero characters are kept, so callers cut the text themselves.
    for (qint64 i = 0; i < count && Has(offset + 2 * i, 2); ++i)
        s.append(QChar(U16(offset + 2 * i)));
    return s;
}

// ---- stock objects ----------------------------------------------------------------------

namespace {

// Writes the words low byte first on any host, the order in which U32 reads them back.
QByteArray le(std::initializer_list<uint32_t> words)
{
    QByteArray b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            b.append(char((w >> (8 * i)) & 0xFF));
    return b;
}

std::vector<std::unique_ptr<TEnhMetaObj>> makeStock()
{
    // Stock objects are built as ordinary creation records, so the accessors read them just like
    // objects from the file. The slot is the low part of the handle. Slot 9 stays empty, and
    // GetStockRecord gives null for it.
    std::vector<std::unique_ptr<TEnhMetaObj>> t(20);
    auto brush = [&](uint32_t n, uint32_t style, uint32_t colour) {
        t[n] = std::make_unique<TEnhMetaObj>(le({emf::EMR_CREATEBRUSHINDIRECT, 24, 0x80000000u + n, style, colour, 0}));
    };
    auto pen = [&](uint32_t n, uint32_t style, uint32_t colour) {
        t[n] = std::make_unique<TEnhMetaObj>(le({emf::EMR_CREATEPEN, 28, 0x80000000u + n, style, 1, 1, colour}));
    };
    auto font = [&](uint32_t n, const char *face, uint32_t charset) {
        // The ten words fill bytes 0 to 39, with height at 12 and weight at 28. The character set
        // is byte 35, inside the word at 32, and the face name starts at 40.
        QByteArray b = le({emf::EMR_EXTCREATEFONTINDIRECTW, 332, 0x80000000u + n, 12, 0, 0, 0, 400, 0, 0});
        b[35] = char(charset);
        QByteArray name(64, '\0');
        // Widens the ASCII name to UTF-16 by filling every second byte; the others stay zero.
        for (int i = 0; face[i]; ++i)
            name[2 * i] = face[i];
        b += name;
        b.resize(332, '\0');
        t[n] = std::make_unique<TEnhMetaObj>(b);
    };
    brush(0, 0, 0xFFFFFF);
    brush(1, 0, 0xC0C0C0);
    brush(2, 0, 0x808080);
    brush(3, 0, 0x404040);
    brush(4, 0, 0);
    brush(5, 1, 0);
    brush(18, 0, 0xFFFFFF);
    pen(6, 0, 0xFFFFFF);
    pen(7, 0, 0);
    pen(8, 5, 0);
    pen(19, 0, 0);
    t[15] = std::make_unique<TEnhMetaObj>(le({emf::EMR_CREATEPALETTE, 16, 0x8000000Fu, 0x300}));
    font(10, "Terminal", 255);
    font(11, "Courier", 0);
    font(12, "Serif", 0);
    font(13, "System", 1);
    font(14, "System", 1);
    font(16, "Fixedsys", 1);
    font(17, "Serif", 1);
    return t;
}

const std::vector<std::unique_ptr<TEnhMetaObj>> &stockTable()
{
    // Built once on first use and kept until the program ends, so pointers to stock records may be
    // stored freely.
    static const std::vector<std::unique_ptr<TEnhMetaObj>> t = makeStock();
    return t;
}

} // namespace

bool IsStockObject(uint32_t handle) { return handle >= 0x80000000u && handle <= 0x80000013u; }

const TEnhMetaObj *GetStockRecord(uint32_t handle)
{
    return IsStockObject(handle) ? stockTable()[handle - 0x80000000u].get() : nullptr;
}

// Points are row vectors, so the result applies a first and then b. If a moves by 10 and b
// doubles, eDx is 10 * 2 + 0 = 20; the other way round it would be 10.
TXForm MultiplyXForm(const TXForm &a, const TXForm &b)
{
    using L = long double;
    TXForm r;
    r.eM11 = float(L(a.eM11) * b.eM11 + L(a.eM12) * b.eM21);
    r.eM12 = float(L(a.eM11) * b.eM12 + L(a.eM12) * b.eM22);
    r.eM21 = float(L(a.eM21) * b.eM11 + L(a.eM22) * b.eM21);
    r.eM22 = float(L(a.eM21) * b.eM12 + L(a.eM22) * b.eM22);
    r.eDx = float(L(a.eDx) * b.eM11 + L(a.eDy) * b.eM21 + b.eDx);
    r.eDy = float(L(a.eDx) * b.eM12 + L(a.eDy) * b.eM22 + b.eDy);
    return r;
}

// ---- device context ---------------------------------------------------------------------

uint32_t TDeviceContext::LogPenStyle() const
{
    const TEnhMetaObj *p = FData.Pen;
    if (!p)
        return 0x2200;
    // The two pen records lay out their fields differently: style, width and colour are at 12, 16
    // and 24 in the plain one, at 28, 32 and 40 in the extended one. SelectHandle puts no other
    // type from the file into this slot.
    return p->iType() == emf::EMR_CREATEPEN ? p->U32(12) : p->U32(28);
}

double TDeviceContext::PenWidth() const
{
    const TEnhMetaObj *p = FData.Pen;
    if (!p)
        return 1;
    return p->iType() == emf::EMR_CREATEPEN ? p->I32(16) : double(p->U32(32));
}

uint32_t TDeviceContext::PenColor() const
{
    const TEnhMetaObj *p = FData.Pen;
    if (!p)
        return 0;
    return p->iType() == emf::EMR_CREATEPEN ? p->U32(24) : p->U32(40);
}

float TDeviceContext::MiterLimit() const
{
    float f;
    std::memcpy(&f, &FData.MiterLimitBits, 4);
    // The field may hold a float or an integer. The bits of integer 10 read as a float are a tiny
    // number below 1, so they are taken as the integer 10; 0x41200000 is 10.0 already.
    if (std::isnan(f) || f < 1)
        return float(int32_t(FData.MiterLimitBits));
    return f;
}

uint32_t TDeviceContext::BrushStyle() const
{
    const TEnhMetaObj *b = FData.Brush;
    return b && b->iType() == emf::EMR_CREATEBRUSHINDIRECT ? b->U32(12) : 0;
}

uint32_t TDeviceContext::BrushHatch() const
{
    const TEnhMetaObj *b = FData.Brush;
    return b && b->iType() == emf::EMR_CREATEBRUSHINDIRECT ? b->U32(20) : 0;
}

uint32_t TDeviceContext::BrushColor() const
{
    const TEnhMetaObj *b = FData.Brush;
    if (!b || b->iType() != emf::EMR_CREATEBRUSHINDIRECT)
        return 0xFFFFFF;
    // The value needs more than the 24 bits of an RGB colour and so marks "paints nothing" rather
    // than a colour.
    if (BrushStyle() == emf::BS_NULL)
        return 0x1FFFFFFF;
    return b->U32(16);
}

QString TDeviceContext::FontFamily() const
{
    if (!FData.Font)
        return QStringLiteral("Serif");
    // The name field is 32 characters wide, and what follows its terminator is not part of the
    // name.
    QString s = FData.Font->WideString(40, 32);
    const qsizetype zero = s.indexOf(QChar(0));
    return zero >= 0 ? s.left(zero) : s;
}

bool TDeviceContext::FontItalic() const { return FData.Font && FData.Font->U8(32) == 1; }
bool TDeviceContext::FontUnderline() const { return FData.Font && FData.Font->U8(33) == 1; }
bool TDeviceContext::FontStrikeOut() const { return FData.Font && FData.Font->U8(34) == 1; }
uint8_t TDeviceContext::FontCharSet() const { return FData.Font ? FData.Font->U8(35) : 1; }
// The orientation is in tenths of a degree: 900 is 90 degrees, about 1.571.
double TDeviceContext::FontRadian() const { return FontOrientation() / 10.0 * std::numbers::pi / 180; }

// Answers 0 for left, 1 for right and 2 for centre. Centre (6) contains the bit of right (2), so
// it has to be tested first.
int TDeviceContext::HAlign() const
{
    const uint32_t a = FData.TextAlignmentMode;
    if ((a & 6) == 6)
        return 2;
    return (a & 2) ? 1 : 0;
}

// Answers 0 for top, 1 for bottom and 2 for baseline; baseline (0x18) contains the bit of bottom
// (8) and is tested first for that reason.
int TDeviceContext::VAlign() const
{
    const uint32_t a = FData.TextAlignmentMode;
    if ((a & 0x18) == 0x18)
        return 2;
    return (a & 8) ? 1 : 0;
}

namespace {

// Averages each channel on its own, so no carry spills into the next one. It rounds down: 0xFF and
// 0x00 give 0x7F. Bits above 24 are dropped.
uint32_t brushMeanColour(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8)
        r |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) >> 1) << shift;
    return r;
}

} // namespace

// A handle outside the table, or one with no object, ends up as null and is answered with white.
uint32_t TDeviceContext::BrushAverageColor(uint32_t index, const std::vector<const TEnhMetaObj *> &objects) const
{
    const TEnhMetaObj *o = IsStockObject(index) ? GetStockRecord(index)
                           : index < objects.size()  ? objects[index]
                                                     : nullptr;
    return BrushAverageColorOf(o);
}

uint32_t TDeviceContext::BrushAverageColorOf(const TEnhMetaObj *o) const
{
    if (!o)
        return 0xFFFFFF;
    switch (o->iType()) {
    case emf::EMR_CREATEBRUSHINDIRECT: {
        const uint32_t colour = o->U32(16);
        switch (o->U32(12)) {
        case 0: return colour;
        case 1: return 0x1FFFFFFF;
        case 2: {
            const uint32_t hatch = o->U32(20);
            if (hatch <= 5 || hatch == 7)
                return brushMeanColour(colour, BrushColor());
            if (hatch == 6)
                return colour;
            if (hatch == 8)
                return FData.TextColor;
            if (hatch == 9)
                return brushMeanColour(FData.TextColor, BrushColor());
            if (hatch == 10 || hatch == 11)
                return BrushColor();
            return 0x808080;
        }
        default: return 0x808080;
        }
    }
    case emf::EMR_CREATEMONOBRUSH:
    case emf::EMR_CREATEDIBPATTERNBRUSHPT: {
        const TEMRCreateBrushObj brush(*o);
        const QByteArray bits = brush.Bits();
        const qsizetype words = bits.size() / 4;
        if (words == 0)
            return 0xFFFFFF;
        qint64 set = 0;
        // One byte in four is counted: rows are padded to 4 bytes, and a monochrome pattern 8
        // pixels wide has its pixels in the first. That is why f divides by 8 per word.
        for (qsizetype i = 0; i < words; ++i)
            set += std::popcount(uint8_t(bits[4 * i]));
        const double f = double(set) / (8.0 * double(words));
        uint32_t r = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            // Clear bits take the text colour and set bits the background. Black text on white
            // with half the bits set gives 0.5 * 255 = 127.5, rounded to 128 per channel.
            const double t = (FData.TextColor >> shift) & 0xFF, b = (FData.BkColor >> shift) & 0xFF;
            r |= uint32_t(std::nearbyint((1 - f) * t + f * b)) << shift;
        }
        return r;
    }
    default: return 0xFFFFFF;
    }
}

int TDeviceContext::FontSize() const { return FData.Font ? std::abs(FData.Font->I32(12)) : 12; }
int TDeviceContext::FontWeight() const { return FData.Font ? std::abs(FData.Font->I32(28)) : 400; }
int TDeviceContext::FontOrientation() const { return FData.Font ? FData.Font->I32(20) : 0; }
// A positive height means the cell height, a negative one the character height. FontSize drops the
// sign, so this is how to tell them apart.
bool TDeviceContext::IsFontHeight() const { return FData.Font && FData.Font->I32(12) > 0; }

// Splits the world transform so that scale, then shift (a shear), then rotation gives its four
// factors back; the translation is left out. The result is cached while FDecomposed is set.
void TDeviceContext::Decompose() const
{
    if (FDecomposed)
        return;
    const TXForm &x = FData.XForm;
    const double det = double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21;
    double angle, sy;
    // Near a quarter turn eM22 vanishes and the division below would blow up, so the angle is
    // fixed and the scale is taken from eM21.
    if (std::abs(x.eM22) < 0.0001) {
        angle = std::numbers::pi / 2;
        sy = -x.eM21;
    } else {
        // atan covers only -90 to 90 degrees, so a half turn comes out as angle 0 with both scales
        // negative. Plain scaling by 2 and 3 gives det 6, angle 0, sy 3 and sx 6 / 3 = 2.
        angle = std::atan(-double(x.eM21) / x.eM22);
        sy = x.eM22 / std::cos(angle);
    }
    // A degenerate transform collapses to no scaling rather than dividing by zero.
    const double sx = sy != 0 ? det / sy : 0;
    const double shear = det != 0 ? (double(x.eM11) * x.eM21 + double(x.eM12) * x.eM22) / det : 0;
    FRotationXForm = TXForm{float(std::cos(angle)), float(std::sin(angle)), float(-std::sin(angle)),
                            float(std::cos(angle)), 0, 0};
    FShiftXForm = TXForm{1, float(shear), 0, 1, 0, 0};
    FScaleXForm = TXForm{float(sx), 0, 0, float(sy), 0, 0};
    FDecomposed = true;
}

int TDeviceContext::LineOrientation() const
{
    Decompose();
    // Keeps a sine rounded slightly past 1 from turning into NaN in asin.
    const double s = std::clamp(double(FRotationXForm.eM12), -1.0, 1.0);
    // Tenths of a degree with the sign turned: eM12 = 1 gives -900.
    return int(std::nearbyint(-std::asin(s) * 180 / std::numbers::pi * 10));
}

QPointF TDeviceContext::XFormScale() const
{
    Decompose();
    return QPointF(FScaleXForm.eM11, FScaleXForm.eM22);
}

// The object's type decides which slot it goes to. An unknown handle or an empty table entry
// leaves the current selection alone.
void TDeviceContext::SelectHandle(uint32_t index, const std::vector<const TEnhMetaObj *> &objects)
{
    if (IsStockObject(index)) {
        const uint32_t n = index - 0x80000000u;
        const TEnhMetaObj *r = GetStockRecord(index);
        if (n == 6 || n == 7 || n == 8 || n == 19)
            FData.Pen = r;
        else if (n <= 5 || n == 18)
            FData.Brush = r;
        else if ((n >= 10 && n <= 14) || n == 16 || n == 17)
            FData.Font = r;
        else if (n == 15)
            FData.Palette = r;
        return;
    }
    if (index >= objects.size() || !objects[index])
        return;
    const TEnhMetaObj *o = objects[index];
    switch (o->iType()) {
    case 38: case 95: FData.Pen = o; break;
    case 39: case 93: case 94: FData.Brush = o; break;
    case 82: FData.Font = o; break;
    case 49: FData.Palette = o; break;
    case 99: case 122: FData.ColorSpace = o; break;
    default: break;
    }
}

void TDeviceContext::DeselectHandle(uint32_t index)
{
    for (const TEnhMetaObj **slot : {&FData.Pen, &FData.Brush, &FData.Font, &FData.Palette, &FData.ColorSpace}) {
        // Offset 8 of a creation record holds its handle. Once the slot is null, the accessors
        // fall back to their defaults; the record itself lives on in FEMRList.
        if (*slot && (*slot)->U32(8) == index) {
            *slot = nullptr;
            return;
        }
    }
}

namespace {
constexpr uint32_t kMaxClipRects = 10000;
} // namespace

// ---- the engine ------------------------------------------------------------------------

TEMFAbstractExport::TEMFAbstractExport(QIODevice &in, QIODevice *out) : FOutStream(out)
{
    // A sequential device cannot be rewound and is read from where it stands. If seeking fails,
    // FIn stays empty and there is nothing to play.
    if (in.isSequential() || in.seek(0))
        FIn = in.readAll();
    FDC = std::make_unique<TDeviceContext>();
    FDC->Init();
}

TEMFAbstractExport::~TEMFAbstractExport() = default;

void TEMFAbstractExport::PlayMetaFile()
{
    // The subclass's state class is known only now, after construction.
    FDC = CreateDeviceContext();
    FDC->Init();
    FDCList.clear();
    BeforePlay();
    FLastType = 0;
    FPos = 0;
    FStopReason.clear();
    // Ends at the end record, at the end of the data or when PlayRecord gives up; AfterPlay still
    // runs then, so the subclass can finish its output.
    while (FLastType != emf::EMR_EOF && FPos < FIn.size())
        if (!PlayRecord())
            break;
    AfterPlay();
}

bool TEMFAbstractExport::PlayRecord()
{
    // While a record is drawn, PositionCurrent is where the previous one ended and PositionNext
    // where this one will end. Line records need both.
    FDC->FData.PositionCurrent = FDC->FData.PositionNext;
    // Records start on multiples of 4: 21 becomes 24. This may pass the end of the data, so the
    // remainder below can be negative.
    FPos = (FPos + 3) & ~qint64(3);
    if (FIn.size() - FPos < 8) {
        if (FPos < FIn.size())
            FStopReason = QStringLiteral("The metafile ends inside a record header at offset %1").arg(FPos);
        FPos = FIn.size();
        return false;
    }
    const uint32_t type = qFromLittleEndian<quint32>(FIn.constData() + FPos);
    const uint32_t size = qFromLittleEndian<quint32>(FIn.constData() + FPos + 4);
    FLastType = type;
    if (size < 8) {
        // A zero size would never move on.
        FStopReason = QStringLiteral("Metafile record at offset %1 has an invalid size (%2)").arg(FPos).arg(size);
        return false;
    }
    // A last record longer than the file is cut to what is there and still played.
    const qint64 available = std::min<qint64>(size, FIn.size() - FPos);
    // A type outside 1 to 122 touches no state and is not kept; the subclass only hears its type
    // and size.
    if (type < 1 || type > 122) {
        if (ShowComments)
            SetParsing(DescribeUnknownRecord(type, size, FIn.mid(FPos, available)));
        FPos += available;
        Comment(QString());
        DoUnknownRecord(type, size);
        return true;
    }
    // Must be stored before ApplyState, which may put its address into the object table. The list
    // holds pointers to the records, so growing it does not move them.
    FEMRList.push_back(std::make_unique<TEnhMetaObj>(FIn.mid(FPos, available)));
    FPos += available;
    const TEnhMetaObj &rec = *FEMRList.back();
    ApplyState(rec);
    if (ShowComments)
        SetParsing(DescribeEmfRecord(rec, *this));
    Comment(QString());
    DoRecord(rec);
    return true;
}

void TEMFAbstractExport::SetObject(uint32_t index, const TEnhMetaObj *obj)
{
    if (index < FObjects.size())
        FObjects[index] = obj;
}

void TEMFAbstractExport::DoHeaderState(const TEnhMetaObj &rec)
{
    // The header fixes the number of handles; SetObject ignores any index beyond it.
    FObjects.assign(rec.U16(56), nullptr);
    TDeviceContext::Data &d = FDC->FData;
    d.DeviceTopLeft = QPoint(rec.I32(8), rec.I32(12));
    const double mmX = rec.I32(80), mmY = rec.I32(84);
    // The frame is in hundredths of a millimetre, the origin in pixels: 1920 pixels over 480 mm
    // and a frame starting at 1000 give 1920 / 480 * 1000 / 100 = 40.
    d.rTopLeft = QPointF(mmX != 0 ? double(rec.I32(72)) / mmX * rec.I32(24) / 100 : 0,
                         mmY != 0 ? double(rec.I32(76)) / mmY * rec.I32(28) / 100 : 0);
    const double fw = double(rec.I32(32)) - rec.I32(24) + 1, fh = double(rec.I32(36)) - rec.I32(28) + 1;
    // Pixels of the bounds per hundredth of a millimetre, times 2540 for an inch: 1000 pixels over
    // 25400 units give 100 dpi.
    d.DeviceDPI = QPointF(fw != 0 ? std::abs((double(rec.I32(16)) - rec.I32(8) + 1) / fw) * 2540 : 0,
                          fh != 0 ? std::abs((double(rec.I32(20)) - rec.I32(12) + 1) / fh) * 2540 : 0);
    if (rec.U32(68) > 0)
        ReadEOFPalette(rec);
}

// The palette sits in the end record, so this looks ahead while the header is being applied and
// leaves FPos alone. If the header announces entries but no end record is reached, the export
// fails.
void TEMFAbstractExport::ReadEOFPalette(const TEnhMetaObj &header)
{
    // The header is the record just read; walk on by the record sizes.
    qint64 pos = FPos - header.Length();
    uint32_t type = header.iType(), size = uint32_t(header.Length());
    while (type != emf::EMR_EOF && pos < FIn.size()) {
        pos = (pos + qint64(size) + 3) & ~qint64(3);
        if (FIn.size() - pos < 8)
            break;
        type = qFromLittleEndian<quint32>(FIn.constData() + pos);
        size = qFromLittleEndian<quint32>(FIn.constData() + pos + 4);
        if (size < 8)
            break;
    }
    if (type != emf::EMR_EOF)
        throw EPDFExportError(QStringLiteral("EMR_EoF not found"));
    const TEnhMetaObj eof(FIn.mid(pos, size));
    // Only the entries the end record holds.
    const uint32_t off = eof.U32(12);
    // If the header claims 256 entries but the end record is 36 bytes long with its palette at 16,
    // (36 - 16) / 4 = 5 are read.
    const qint64 held = off < eof.Length() ? (eof.Length() - off) / 4 : 0;
    const uint32_t n = uint32_t(std::min<qint64>(header.U32(68), held));
    FDC->FData.EOFPalette.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i)
        FDC->FData.EOFPalette[i] = eof.U32(qint64(off) + 4 * i);
}

// The numbers are EMF record types. Types not listed here, mostly plain drawing, leave the state
// as it is.
void TEMFAbstractExport::ApplyState(const TEnhMetaObj &r)
{
    TDeviceContext::Data &d = FDC->FData;
    const uint32_t t = r.iType();
    auto point = [&](qint64 off) { return QPoint(r.I32(off), r.I32(off + 4)); };
    auto regionOf = [&](qint64 off) {
        // Kept where sums and differences cannot overflow.
        auto c = [&](qint64 o) { return std::clamp<int32_t>(r.I32(o), -(1 << 26), 1 << 26); };
        const int l = c(off), tp = c(off + 4), rt = c(off + 8), b = c(off + 12);
        // Metafile rectangles exclude their right and bottom edges, while a QRect made from two
        // points includes them, hence the - 1: 10 to 20 is 10 wide. Swapped corners are put in
        // order first.
        return QRegion(QRect(QPoint(std::min(l, rt), std::min(tp, b)), QPoint(std::max(l, rt) - 1, std::max(tp, b) - 1)));
    };
    switch (t) {
    case emf::EMR_HEADER: DoHeaderState(r); break;
    case 9: d.WindowExtEx = QSize(r.I32(8), r.I32(12)); break;
    case 10: d.WindowOrgEx = point(8); break;
    case 11: d.ViewPortExtEx = QSize(r.I32(8), r.I32(12)); break;
    case 12: d.ViewPortOrgEx = point(8); break;
    case 13: d.BrushOrgEx = point(8); break;
    case 16: d.MapperFlags = r.U32(8); break;
    case 17: d.MapMode = r.U32(8); break;
    case 18: d.BkMode = r.U32(8); break;
    case 19: d.PolyFillMode = r.U32(8); break;
    case 20: d.SetRop2 = r.U32(8); break;
    case 21: d.StretchMode = r.U32(8); break;
    case 22: d.TextAlignmentMode = r.U32(8); break;
    case 24: d.TextColor = r.U32(8); break;
    case 25: d.BkColor = r.U32(8); break;
    case 57: d.iArcDirection = r.U32(8); break;
    case 58: d.MiterLimitBits = r.U32(8); break;
    case 59: d.IsPathBracketOpened = true; break;
    case 60: case 68: d.IsPathBracketOpened = false; break;
    case 98: d.ICMMode = r.U32(8); break;
    case 115: d.Layout = r.U32(8); break;
    case 5: case 6: {
        // The last point becomes the next position. Three points put it at 28 + 8 * 2 = 44; n must
        // be tested first, as n - 1 would wrap for 0.
        const uint32_t n = r.U32(24);
        if (n > 0 && r.Has(28 + 8 * qint64(n - 1), 8))
            d.PositionNext = point(28 + 8 * qint64(n - 1));
        break;
    }
    case 88: case 89: {
        // The same with 16-bit coordinates, so a point takes 4 bytes instead of 8.
        const uint32_t n = r.U32(24);
        if (n > 0 && r.Has(28 + 4 * qint64(n - 1), 4))
            d.PositionNext = QPoint(r.I16(28 + 4 * qint64(n - 1)), r.I16(30 + 4 * qint64(n - 1)));
        break;
    }
    case 27: case 54: d.PositionNext = point(8); break;
    case 55: d.PositionNext = point(32); break;
    case 30: // intersect
        // No region means unclipped, so the first intersection is the rectangle itself.
        d.ClipRgn = d.ClipRgn ? d.ClipRgn->intersected(regionOf(8)) : regionOf(8);
        break;
    case 29: // exclude
        if (d.ClipRgn)
            d.ClipRgn = d.ClipRgn->subtracted(regionOf(8));
        break;
    case 75: { // ExtSelectClipRgn
        const uint32_t cb = r.U32(8), mode = r.U32(12);
        if (cb == 0) {
            d.ClipRgn.reset();
            break;
        }
        // RGNDATA: header of 32 bytes from 16, then nCount rectangles.
        const uint32_t count = r.U32(24);
        QRegion rgn;
        // Unions grow worse than linearly; no drawing needs more rectangles.
        for (uint32_t i = 0; i < count && i < kMaxClipRects && r.Has(48 + 16 * qint64(i), 16); ++i)
            rgn += regionOf(48 + 16 * qint64(i));
        if (!d.ClipRgn) {
            d.ClipRgn = rgn;
            break;
        }
        switch (mode) {
        case 1: d.ClipRgn = rgn.intersected(*d.ClipRgn); break;
        case 2: d.ClipRgn = rgn.united(*d.ClipRgn); break;
        case 3: d.ClipRgn = rgn.xored(*d.ClipRgn); break;
        case 4: d.ClipRgn = rgn.subtracted(*d.ClipRgn); break;
        case 5: d.ClipRgn = rgn; break;
        default: break;
        }
        break;
    }
    case 26: // offset
        if (d.ClipRgn)
            d.ClipRgn = d.ClipRgn->translated(r.I32(8), r.I32(12));
        break;
    case 28: d.ClipRgn.reset(); break;
    case 31: case 32: {
        // Only the isotropic (7) and anisotropic (8) modes have extents that may be scaled.
        if (d.MapMode != 7 && d.MapMode != 8)
            break;
        QSize &ext = t == 31 ? d.ViewPortExtEx : d.WindowExtEx;
        // The extent is multiplied, then divided: 300 scaled by 2 / 3 gives 200. The product is
        // formed unsigned because signed overflow would be undefined.
        const int32_t xd = r.I32(12), yd = r.I32(20);
        // A zero denominator leaves that extent as it is.
        if (xd != 0)
            ext.setWidth(int(std::nearbyint(double(int32_t(uint32_t(ext.width()) * uint32_t(r.I32(8)))) / xd)));
        if (yd != 0)
            ext.setHeight(int(std::nearbyint(double(int32_t(uint32_t(ext.height()) * uint32_t(r.I32(16)))) / yd)));
        break;
    }
    case emf::EMR_SAVEDC: {
        // The copy becomes current and the original goes on the stack. CreateDeviceContext keeps
        // it of the subclass's own type.
        std::unique_ptr<TDeviceContext> next = CreateDeviceContext();
        next->CopyFrom(*FDC);
        FDCList.push_back(std::move(FDC));
        FDC = std::move(next);
        break;
    }
    case emf::EMR_RESTOREDC:
        // The argument is relative: -1 takes back the latest saved state, -2 the one before it.
        // Zero or more changes nothing, and the loop stops when the stack is empty.
        for (int32_t rel = r.I32(8); rel < 0 && !FDCList.empty(); ++rel) {
            FDC = std::move(FDCList.back());
            FDCList.pop_back();
        }
        break;
    case 35: {
        FDC->SetXForm(TXForm{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)});
        break;
    }
    case 36: {
        const TXForm x{r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28)};
        // Mode 2 applies the new transform before the current one, mode 3 after it.
        switch (r.U32(32)) {
        case 1: FDC->SetXForm(TXForm()); break;
        case 2: FDC->SetXForm(MultiplyXForm(x, FDC->XForm())); break;
        case 3: FDC->SetXForm(MultiplyXForm(FDC->XForm(), x)); break;
        case 4: FDC->SetXForm(x); break;
        default: break;
        }
        break;
    }
    case 38: case 39: case 49: case 82: case 93: case 94: case 95: case 99: case 122:
        // Creating does not select. A reused handle replaces the table entry only; a context still
        // using the old record keeps a valid pointer.
        SetObject(r.U32(8), &r);
        break;
    case 37: case 48: case 100: FDC->SelectHandle(r.U32(8), FObjects); break;
    case 40: case 101: FDC->DeselectHandle(r.U32(8)); break;
    default: break;
    }
}

double TEMFAbstractExport::LogToDevX(double x) const
{
    const TDeviceContext::Data &d = FDC->FData;
    // Modes 1 to 6 only shift between the origins. Otherwise window units are scaled to the
    // viewport: origin 100, window extent 1000 and viewport extent 500 take 300 to 200 * 500 /
    // 1000 = 100, before the viewport and frame origins. A zero window extent counts as 1.
    if (d.MapMode >= 1 && d.MapMode <= 6)
        return x - d.WindowOrgEx.x() + d.ViewPortOrgEx.x();
    const double we = d.WindowExtEx.width() != 0 ? d.WindowExtEx.width() : 1;
    return (x - d.WindowOrgEx.x()) * d.ViewPortExtEx.width() / we + d.ViewPortOrgEx.x() - d.rTopLeft.x();
}

double TEMFAbstractExport::LogToDevY(double y) const
{
    const TDeviceContext::Data &d = FDC->FData;
    if (d.MapMode >= 1 && d.MapMode <= 6)
        return y - d.WindowOrgEx.y() + d.ViewPortOrgEx.y();
    const double we = d.WindowExtEx.height() != 0 ? d.WindowExtEx.height() : 1;
    return (y - d.WindowOrgEx.y()) * d.ViewPortExtEx.height() / we + d.ViewPortOrgEx.y() - d.rTopLeft.y();
}

QPointF TEMFAbstractExport::ApplyWorldTransform(const QPointF &p) const
{
    if (!EnableTransform)
        return p;
    const TXForm &x = FDC->XForm();
    // Drops translation, rotation and mirroring: with eM11 = -2 an x of 5 becomes 10.
    if (ScalingOnly)
        return QPointF(std::abs(x.eM11) * p.x(), std::abs(x.eM22) * p.y());
    return QPointF(p.x() * x.eM11 + p.y() * x.eM21 + x.eDx, p.x() * x.eM12 + p.y() * x.eM22 + x.eDy);
}

double TEMFAbstractExport::LenToDevX(double v) const
{
    const TDeviceContext::Data &d = FDC->FData;
    double k = 1;
    if (!(d.MapMode >= 1 && d.MapMode <= 6) && d.WindowExtEx.width() != 0)
        k = double(d.ViewPortExtEx.width()) / d.WindowExtEx.width();
    // Lengths ignore the origins and count as at least one unit, so a pen of width 0 keeps some
    // thickness. With viewport to window 500 / 1000 and a world scale of 2, width 0 gives 0.5 * 1
    // * 2 = 1. A mirrored transform can make the result negative.
    return k * std::max(v, 1.0) * FDC->XFormScale().x();
}

double TEMFAbstractExport::LenToDevY(double v) const
{
    const TDeviceContext::Data &d = FDC->FData;
    double k = 1;
    if (!(d.MapMode >= 1 && d.MapMode <= 6) && d.WindowExtEx.height() != 0)
        k = double(d.ViewPortExtEx.height()) / d.WindowExtEx.height();
    return k * std::max(v, 1.0) * FDC->XFormScale().y();
}

// One width for both directions: the mean of the two sizes without their signs, so -2 across and 4
// down give 3.
double TEMFAbstractExport::LenToDev(double v) const { return (std::abs(LenToDevX(v)) + std::abs(LenToDevY(v))) / 2; }
