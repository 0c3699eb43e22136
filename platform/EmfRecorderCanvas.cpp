/*
 * Turns Canvas drawing calls into an Enhanced Metafile held in memory. Each call brings the
 * recorded device state up to date, then appends one or more little-endian records to m_data and
 * widens m_bounds. m_state holds what the caller asked for, while m_emitted holds what a player
 * has selected at this point in the stream, so state records are written only where the two
 * differ. Pens, brushes and fonts are handle numbers counted in m_refs, with saved device states
 * holding references of their own. finish() comes last: it unwinds the saved states, writes the
 * end record and puts the header, whose totals are known only then, in front.
 */
#include "platform/EmfRecorderCanvas.h"
#include "platform/TextShaping.h"
#include "platform/EmfRecords.h"
#include <QtEndian>
#include <cmath>
#include <cstring>

using namespace emf;

// One record being built: type and size first, the size patched at the end.
class EmfRecorderCanvas::Record {
public:
    explicit Record(std::uint32_t type)
    {
        // Most records are a few numbers: room for them at once instead of
        // growing four bytes at a time.
        m_bytes.reserve(kTypicalRecordBytes);
        u32(type);
        // Placeholder for the record size at byte offset 4, which finish() fills in once the
        // length is known.
        u32(0);
    }
    void u32(std::uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void i16(std::int16_t v)
    {
        char b[2];
        qToLittleEndian(std::uint16_t(v), b);
        m_bytes.append(b, 2);
    }
    // Copies the bit pattern instead of converting the value, so a float takes the same
    // little-endian path as an integer.
    void f32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void u8(std::uint8_t v) { m_bytes.append(char(v)); }
    void bytes(const QByteArray &b) { m_bytes.append(b); }
    // QRect's right() and bottom() are the last pixels inside, so QRect(0, 0, 10, 10) is written
    // as 0, 0, 9, 9. Use rectl() for a TRect, whose edges go out just as they are.
    void rect(const QRect &r) // inclusive RECTL
    {
        i32(r.left());
        i32(r.top());
        i32(r.right());
        i32(r.bottom());
    }
    void rectl(const TRect &r)
    {
        i32(r.Left);
        i32(r.Top);
        i32(r.Right);
        i32(r.Bottom);
    }
    // Zero-fills up to the next multiple of four, as metafile records must be; 10 bytes become 12,
    // and 12 stay 12.
    void pad()
    {
        while (m_bytes.size() % 4)
            m_bytes.append('\0');
    }
    qsizetype size() const { return m_bytes.size(); }
    // Overwrites four bytes already written. The caller must pass an offset at least four below
    // size(), since nothing is checked or grown here.
    void patch32(qsizetype at, std::uint32_t v) { qToLittleEndian(v, m_bytes.data() + at); }
    // Pads before patching so that the stored size includes the padding. The reference points into
    // this Record, so its bytes must be copied before the Record goes out of scope, as append()
    // does.
    QByteArray &finish()
    {
        pad();
        patch32(4, std::uint32_t(m_bytes.size()));
        return m_bytes;
    }

private:
    static constexpr qsizetype kTypicalRecordBytes = 64;
    QByteArray m_bytes;
};

namespace {

// One coordinate outside the signed 16-bit range makes the whole set unfit, because a record holds
// its points in a single width. An empty set fits.
bool fits16(std::span<const TPoint> pts)
{
    for (const TPoint &p : pts)
        if (p.X < -32768 || p.X > 32767 || p.Y < -32768 || p.Y > 32767)
            return false;
    return true;
}

// Keeps the low 24 bits, leaving the top byte of the written colour zero.
std::uint32_t colorRef(TColor c)
{
    return std::uint32_t(ColorToRGB(c)) & 0xFFFFFF;
}

// A device-independent bitmap (header and bits), bottom-up rows.
void makeDib(const QImage &src, bool alpha, QByteArray &header, QByteArray &bits)
{
    const int w = src.width(), h = src.height();
    const int bpp = alpha ? 32 : 24;
    // Rows of a bitmap end on a 4-byte boundary. Three pixels at 24 bits are 72 bits, giving (72 +
    // 31) / 32 = 3 words or 12 bytes: 9 of colour and 3 of padding.
    const int stride = ((w * bpp + 31) / 32) * 4;
    header.resize(40);
    char *hp = header.data();
    qToLittleEndian<std::uint32_t>(40, hp);
    qToLittleEndian<std::int32_t>(w, hp + 4);
    // A positive height is what tells a reader that the rows run bottom-up, so it has to agree
    // with the flipped row order in the loop below.
    qToLittleEndian<std::int32_t>(h, hp + 8);
    qToLittleEndian<std::uint16_t>(1, hp + 12);
    qToLittleEndian<std::uint16_t>(std::uint16_t(bpp), hp + 14);
    qToLittleEndian<std::uint32_t>(BI_RGB, hp + 16);
    qToLittleEndian<std::uint32_t>(std::uint32_t(stride * h), hp + 20);
    qToLittleEndian<std::int32_t>(3780, hp + 24); // 96 per inch
    qToLittleEndian<std::int32_t>(3780, hp + 28);
    qToLittleEndian<std::uint32_t>(0, hp + 32);
    qToLittleEndian<std::uint32_t>(0, hp + 36);
    // With alpha the colours must be premultiplied, which is what AlphaBlend expects of a source
    // with per-pixel alpha. Both formats hold 32 bits per pixel, so each line can be read as QRgb.
    QImage img = src.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Starting from zeros gives the padding at the end of each row a fixed value, as the loop
    // writes only the pixels.
    bits = QByteArray(qsizetype(stride) * h, '\0');
    for (int y = 0; y < h; ++y) {
        // Output row 0 takes the last image row, h - 1, and the final output row takes image row
        // 0.
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(h - 1 - y));
        uchar *out = reinterpret_cast<uchar *>(bits.data()) + qsizetype(y) * stride;
        for (int x = 0; x < w; ++x) {
            QRgb p = line[x];
            *out++ = uchar(qBlue(p));
            *out++ = uchar(qGreen(p));
            *out++ = uchar(qRed(p));
            if (alpha)
                *out++ = uchar(qAlpha(p));
        }
    }
}

// Copy leaves the switch and shares the final return, which also serves a value outside the enum.
std::uint32_t rop2Of(PenMode m)
{
    switch (m) {
    case PenMode::Xor:
        return R2_XORPEN;
    case PenMode::NotXor:
        return R2_NOTXORPEN;
    case PenMode::Not:
        return R2_NOT;
    case PenMode::Copy:
        break;
    }
    return R2_COPYPEN;
}

} // namespace

EmfRecorderCanvas::EmfRecorderCanvas(int width, int height, int logPixels)
    : Canvas(CanvasKind::Metafile, logPixels, logPixels), m_width(std::max(0, width)), m_height(std::max(0, height))
{
    // Slot 0 is a filler, since handle 0 of a metafile stands for the metafile itself. Real
    // objects start at 1, where allocHandle() begins its search.
    m_refs.assign(1, 0);
}

EmfRecorderCanvas::~EmfRecorderCanvas() = default;

// Joins the two names in the form the header wants: each ends in a null and one more null closes
// the list. finish() copies the text into the header, so a call after it changes nothing in the
// result.
void EmfRecorderCanvas::setDescription(const QString &application, const QString &picture)
{
    m_description = application + QChar(0) + picture + QChar(0) + QChar(0);
}

// The one way for a record to enter m_data, which keeps m_records in step with the stream. The
// header is the exception and is counted by finish().
void EmfRecorderCanvas::append(Record &rec)
{
    m_data.append(rec.finish());
    ++m_records;
}

// Returns the lowest free handle: with counts 0, 1, 0, 1 it gives 2. The handle still has a count
// of zero, so it must be selected through selectNew() before the next allocation, or the same
// number would be handed out twice.
std::uint32_t EmfRecorderCanvas::allocHandle()
{
    for (size_t i = 1; i < m_refs.size(); ++i)
        if (m_refs[i] == 0)
            return std::uint32_t(i);
    m_refs.push_back(0);
    // Remembers the highest handle ever used and never goes down, because the header must state a
    // handle table large enough for the whole playback.
    m_maxHandle = std::max<std::uint32_t>(m_maxHandle, std::uint32_t(m_refs.size() - 1));
    return std::uint32_t(m_refs.size() - 1);
}

// Stock objects belong to the system and have no slot in m_refs, so they are left uncounted here
// and in release().
void EmfRecorderCanvas::addRef(std::uint32_t h)
{
    if (!(h & STOCK_OBJECT) && h < m_refs.size())
        ++m_refs[h];
}

// Drops one reference and, when the last one goes, writes the delete record, after which
// allocHandle() may reuse the number. Call it only after the record that deselects the object,
// since a device should not delete what it still has selected.
void EmfRecorderCanvas::release(std::uint32_t h)
{
    if ((h & STOCK_OBJECT) || h >= m_refs.size() || m_refs[h] <= 0)
        return;
    if (--m_refs[h] == 0) {
        Record r(EMR_DELETEOBJECT);
        r.u32(h);
        append(r);
    }
}

// Selects h (already created, or a stock object) and lets the previous
// selection go.
void EmfRecorderCanvas::selectNew(std::uint32_t &slot, std::uint32_t h)
{
    Record r(EMR_SELECTOBJECT);
    r.u32(h);
    append(r);
    std::uint32_t old = slot;
    slot = h;
    // The new reference is taken before the old one is dropped, so selecting the same handle again
    // can't bring its count to zero and delete it.
    addRef(h);
    release(old);
}

// Makes the pen in the stream match m_state.pen. An unchanged description writes nothing.
// Otherwise a new object is created and selected, and the old one is deleted unless a saved state
// still holds it.
void EmfRecorderCanvas::syncPen()
{
    const CanvasPen &p = m_state.pen;
    if (m_emitted.penKnown && m_emitted.penDesc == p)
        return;
    m_emitted.penKnown = true;
    m_emitted.penDesc = p;
    if (p.style == PenStyle::Null) {
        selectNew(m_emitted.pen, STOCK_OBJECT | NULL_PEN);
        return;
    }
    std::uint32_t base = PS_SOLID;
    switch (p.style) {
    case PenStyle::Dash: base = PS_DASH; break;
    case PenStyle::Dot: base = PS_DOT; break;
    case PenStyle::DashDot: base = PS_DASHDOT; break;
    case PenStyle::DashDotDot: base = PS_DASHDOTDOT; break;
    case PenStyle::InsideFrame: base = PS_INSIDEFRAME; break;
    case PenStyle::User: base = PS_USERSTYLE; break;
    default: break;
    }
    const std::uint32_t h = allocHandle();
    // The simple pen record has no room for caps, joins or custom dashes, so geometric and
    // user-styled pens need the extended one.
    if (!p.geometric && p.style != PenStyle::User) {
        Record r(EMR_CREATEPEN);
        r.u32(h);
        r.u32(base);
        r.i32(std::max(0, p.width));
        // The width is stored as a point, of which only the x part counts.
        r.i32(0);
        r.u32(colorRef(p.color));
        append(r);
    } else {
        std::uint32_t style = base | (p.geometric ? PS_GEOMETRIC : PS_COSMETIC);
        if (p.geometric) {
            style |= p.cap == PenEndCap::Square ? PS_ENDCAP_SQUARE : p.cap == PenEndCap::Flat ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
            style |= p.join == PenJoin::Bevel ? PS_JOIN_BEVEL : p.join == PenJoin::Miter ? PS_JOIN_MITER : PS_JOIN_ROUND;
        }
        // An extended pen takes at most 16 dash lengths, so longer lists are cut. Other styles
        // write a count of zero and no entries.
        const QList<int> dashes = p.style == PenStyle::User ? p.dashes.mid(0, 16) : QList<int>();
        Record r(EMR_EXTCREATEPEN);
        r.u32(h);
        r.u32(0); // no brush bitmap
        r.u32(0);
        r.u32(0);
        r.u32(0);
        r.u32(style);
        // A geometric pen gets a width of at least 1, while a cosmetic one may keep 0.
        r.u32(std::uint32_t(std::max(p.geometric ? 1 : 0, p.width)));
        r.u32(BS_SOLID);
        r.u32(colorRef(p.color));
        r.u32(0);
        r.u32(std::uint32_t(dashes.size()));
        for (int d : dashes)
            r.u32(std::uint32_t(std::max(0, d)));
        append(r);
    }
    // Created objects start with no reference; selecting adds one.
    selectNew(m_emitted.pen, h);
}

// Works like syncPen() for the brush, with three outcomes: the stock null brush, a bitmap pattern,
// or a solid or hatched brush. A pattern style without an image falls through to the last and
// becomes solid.
void EmfRecorderCanvas::syncBrush()
{
    const CanvasBrush &b = m_state.brush;
    if (m_emitted.brushKnown && m_emitted.brushDesc == b)
        return;
    m_emitted.brushKnown = true;
    m_emitted.brushDesc = b;
    if (b.style == BrushStyle::Clear) {
        selectNew(m_emitted.brush, STOCK_OBJECT | NULL_BRUSH);
        return;
    }
    if (b.style == BrushStyle::Pattern && !b.pattern.isNull()) {
        QByteArray header, bits;
        makeDib(b.pattern, false, header, bits);
        const std::uint32_t h = allocHandle();
        Record r(EMR_CREATEDIBPATTERNBRUSHPT);
        r.u32(h);
        r.u32(DIB_RGB_COLORS);
        // Offset of the bitmap header from the start of the record: 8 bytes of type and size plus
        // six 4-byte fields make 32. The pixels follow the 40-byte header at 72. Adding a field
        // before the bitmap moves both offsets.
        r.u32(32);
        r.u32(std::uint32_t(header.size()));
        r.u32(std::uint32_t(32 + header.size()));
        r.u32(std::uint32_t(bits.size()));
        r.bytes(header);
        r.bytes(bits);
        append(r);
        selectNew(m_emitted.brush, h);
        return;
    }
    std::uint32_t style = BS_SOLID, hatch = 0;
    switch (b.style) {
    case BrushStyle::Horizontal: style = BS_HATCHED; hatch = HS_HORIZONTAL; break;
    case BrushStyle::Vertical: style = BS_HATCHED; hatch = HS_VERTICAL; break;
    case BrushStyle::FDiagonal: style = BS_HATCHED; hatch = HS_FDIAGONAL; break;
    case BrushStyle::BDiagonal: style = BS_HATCHED; hatch = HS_BDIAGONAL; break;
    case BrushStyle::Cross: style = BS_HATCHED; hatch = HS_CROSS; break;
    case BrushStyle::DiagCross: style = BS_HATCHED; hatch = HS_DIAGCROSS; break;
    default: break;
    }
    const std::uint32_t h = allocHandle();
    Record r(EMR_CREATEBRUSHINDIRECT);
    r.u32(h);
    r.u32(style);
    r.u32(colorRef(b.color));
    r.u32(hatch);
    append(r);
    selectNew(m_emitted.brush, h);
}

// Makes the font in the stream match m_state.font. fallbackTextRecords() relies on the comparison
// here: it changes only the name in m_state.font, and the next text record gets a new font object.
void EmfRecorderCanvas::syncFont()
{
    const CanvasFont &f = m_state.font;
    if (m_emitted.fontKnown && m_emitted.fontDesc == f)
        return;
    m_emitted.fontKnown = true;
    m_emitted.fontDesc = f;
    const std::uint32_t h = allocHandle();
    Record r(EMR_EXTCREATEFONTINDIRECTW);
    r.u32(h);
    // LOGFONTW
    r.i32(f.height);
    r.i32(f.width);
    r.i32(f.escapement);
    r.i32(f.orientation);
    r.i32(f.weight);
    r.u8(f.italic ? 1 : 0);
    r.u8(f.underline ? 1 : 0);
    r.u8(f.strikeOut ? 1 : 0);
    r.u8(f.charset);
    r.u8(0); // OUT_DEFAULT_PRECIS
    r.u8(0); // CLIP_DEFAULT_PRECIS
    r.u8(0); // DEFAULT_QUALITY
    r.u8(f.pitchAndFamily);
    // Writes a fixed-width text field, zero-filled. The last place is kept for the terminating
    // null, so a 32-character field holds at most 31 characters of the name.
    auto wstr = [&r](const QString &s, int chars) {
        for (int i = 0; i < chars; ++i)
            r.i16(i < s.size() && i < chars - 1 ? std::int16_t(s.at(i).unicode()) : 0);
    };
    wstr(f.name, 32);
    // The rest of the panose form: full name, style, version... left empty.
    wstr(QString(), 64);
    wstr(QString(), 32);
    // Six 4-byte fields, then the 10 panose bytes with 2 bytes of padding. The structure has a
    // fixed size, so these zeros must be written even though they carry nothing.
    for (int i = 0; i < 6; ++i)
        r.u32(0);
    for (int i = 0; i < 12; ++i)
        r.u8(0);
    append(r);
    selectNew(m_emitted.font, h);
}

// Writes the plain values that differ from what the stream last set. Text colour and alignment are
// compared only for text, so changes to them wait until a text record needs them.
void EmfRecorderCanvas::syncValues(bool text)
{
    auto value = [this](std::uint32_t type, std::uint32_t v) {
        Record r(type);
        r.u32(v);
        append(r);
    };
    if (m_state.bkMode != m_emitted.bkMode) {
        m_emitted.bkMode = m_state.bkMode;
        value(EMR_SETBKMODE, std::uint32_t(m_state.bkMode));
    }
    if (m_state.bkColor != m_emitted.bkColor) {
        m_emitted.bkColor = m_state.bkColor;
        value(EMR_SETBKCOLOR, colorRef(m_state.bkColor));
    }
    if (m_state.polyFillMode != m_emitted.fillMode) {
        m_emitted.fillMode = m_state.polyFillMode;
        value(EMR_SETPOLYFILLMODE, std::uint32_t(m_state.polyFillMode));
    }
    // The raster operation belongs to the pen in m_state but to the device in the metafile, where
    // it also affects fills. It is therefore synced even when the pen itself is not.
    if (m_state.pen.mode != m_emitted.rop2) {
        m_emitted.rop2 = m_state.pen.mode;
        value(EMR_SETROP2, rop2Of(m_state.pen.mode));
    }
    if (text) {
        if (m_state.textColor != m_emitted.textColor) {
            m_emitted.textColor = m_state.textColor;
            value(EMR_SETTEXTCOLOR, colorRef(m_state.textColor));
        }
        if (m_state.textAlign != m_emitted.textAlign) {
            m_emitted.textAlign = m_state.textAlign;
            value(EMR_SETTEXTALIGN, m_state.textAlign);
        }
    }
}

// Must run before the drawing record is appended, as a player applies records in order. Callers
// ask only for the tools the record uses, which avoids creating objects nobody draws with.
void EmfRecorderCanvas::prepare(bool pen, bool brush, bool text)
{
    syncValues(text);
    if (pen)
        syncPen();
    if (brush)
        syncBrush();
    if (text)
        syncFont();
}

// Gives the device rectangle a shape may touch. The pen margin is added before the world transform
// so that it scales with the drawing. A line from (10,10) to (20,10) with width 3 grows by 2.5 on
// each side and, untransformed, gives 7, 7 to 23, 13.
QRect EmfRecorderCanvas::drawnBounds(const QRectF &logical, bool withPen) const
{
    QRectF l = logical.normalized();
    if (withPen && m_state.pen.style != PenStyle::Null) {
        double h = std::max(1, m_state.pen.width) / 2.0 + 1;
        l.adjust(-h, -h, h, h);
    }
    QRectF d = m_state.world.mapRect(l);
    // Infinity or NaN can't be turned into an integer, so such a shape gets a null rectangle,
    // which addBounds() ignores.
    if (!std::isfinite(d.left()) || !std::isfinite(d.right()) || !std::isfinite(d.top()) || !std::isfinite(d.bottom()))
        return QRect();
    // Clamps before the cast, because converting a double beyond the int range is undefined.
    auto clampI = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return QRect(QPoint(clampI(std::floor(d.left())), clampI(std::floor(d.top()))),
                 QPoint(clampI(std::ceil(d.right())), clampI(std::ceil(d.bottom()))));
}

// Grows the picture bounds that finish() puts in the header. Parts outside the clip's bounding box
// are cut off first, so hidden drawing doesn't enlarge the picture. The bounds inside each single
// record are not cut this way.
void EmfRecorderCanvas::addBounds(const QRect &r)
{
    if (r.isNull() || !r.isValid())
        return;
    QRect c = r;
    if (m_state.clip)
        c = c.intersected(m_state.clip->boundingRect().adjusted(0, 0, 0, 0));
    if (c.isEmpty())
        return;
    m_bounds = m_bounds.isNull() ? c : m_bounds.united(c);
}

// Shared by the records made of bounds, a count and points. It picks the compact 16-bit type when
// every point fits; a single X of 40000 switches the whole record to 32 bits. For curves the
// control points are measured too, and a Bezier curve never leaves their hull. Callers run
// prepare() first.
void EmfRecorderCanvas::writeBoundsAndPoints(std::uint32_t type16, std::uint32_t type32, std::span<const TPoint> pts,
                                             bool withPen)
{
    QRectF lb;
    if (!pts.empty()) {
        int l = pts[0].X, t = pts[0].Y, r = l, b = t;
        for (const TPoint &p : pts) {
            l = std::min(l, p.X), r = std::max(r, p.X);
            t = std::min(t, p.Y), b = std::max(b, p.Y);
        }
        lb = QRectF(QPointF(l, t), QPointF(r, b));
    }
    QRect db = drawnBounds(lb, withPen);
    addBounds(db);
    const bool small = fits16(pts);
    Record rec(small ? type16 : type32);
    rec.rect(db);
    rec.u32(std::uint32_t(pts.size()));
    for (const TPoint &p : pts) {
        if (small) {
            rec.i16(std::int16_t(p.X));
            rec.i16(std::int16_t(p.Y));
        } else {
            rec.i32(p.X);
            rec.i32(p.Y);
        }
    }
    append(rec);
}

// ---- state ----

int EmfRecorderCanvas::SaveDC()
{
    if (active()) {
        Record r(EMR_SAVEDC);
        append(r);
        m_emittedSaved.push_back(m_emitted);
        // The saved copy keeps these objects in use. Without the extra references, choosing
        // another pen after the save would delete the one that the restore brings back.
        addRef(m_emitted.pen);
        addRef(m_emitted.brush);
        addRef(m_emitted.font);
    }
    return Canvas::SaveDC();
}

bool EmfRecorderCanvas::RestoreDC(int level)
{
    // Read before the base class restores, since that changes the depth. A negative level counts
    // back from the top and a positive one from the bottom: at depth 3, level -1 gives index 2 and
    // level 1 gives index 0.
    const int depth = SavedDepth();
    const int index = level < 0 ? depth + level : level - 1;
    if (!Canvas::RestoreDC(level))
        return false;
    if (!active() || index >= int(m_emittedSaved.size()))
        return true;
    Record r(EMR_RESTOREDC);
    // The record wants a relative, negative level; going from depth 3 to index 0 writes -3.
    r.i32(index - depth);
    append(r);
    // The selections of the dropped states (and the current one) go.
    Emitted current = m_emitted;
    // The references taken by SaveDC() pass to the current state along with this copy, so nothing
    // is added for it and only the replaced and skipped states are released below. The releases
    // follow the restore record, when those objects are no longer selected.
    m_emitted = m_emittedSaved[size_t(index)];
    std::vector<Emitted> dropped(m_emittedSaved.begin() + index + 1, m_emittedSaved.end());
    m_emittedSaved.resize(size_t(index));
    release(current.pen);
    release(current.brush);
    release(current.font);
    for (const Emitted &e : dropped) {
        release(e.pen);
        release(e.brush);
        release(e.font);
    }
    return true;
}

void EmfRecorderCanvas::IntersectClipRect(const TRect &r)
{
    // The base class is called even when nothing is being recorded. Its clip in m_state is also
    // what addBounds() cuts against.
    Canvas::IntersectClipRect(r);
    if (!active())
        return;
    Record rec(EMR_INTERSECTCLIPRECT);
    rec.rectl(r.Normalized());
    append(rec);
}

void EmfRecorderCanvas::ExcludeClipRect(const TRect &r)
{
    Canvas::ExcludeClipRect(r);
    if (!active())
        return;
    Record rec(EMR_EXCLUDECLIPRECT);
    rec.rectl(r.Normalized());
    append(rec);
}

void EmfRecorderCanvas::SelectClipRegion(const QRegion *rgn, ClipMode mode)
{
    // No region has a meaning only with Copy, where it removes the clip; with other modes the call
    // is ignored.
    if (!rgn && mode != ClipMode::Copy)
        return;
    Canvas::SelectClipRegion(rgn, mode);
    if (!active())
        return;
    Record rec(EMR_EXTSELECTCLIPRGN);
    if (!rgn) {
        rec.u32(0);
        rec.u32(std::uint32_t(mode));
    } else {
        const int n = int(rgn->rectCount());
        // Size of the region data: a 32-byte header and 16 bytes per rectangle, so two rectangles
        // make 64.
        rec.u32(std::uint32_t(32 + 16 * n));
        rec.u32(std::uint32_t(mode));
        rec.u32(32); // RGNDATAHEADER
        rec.u32(1);  // RDH_RECTANGLES
        rec.u32(std::uint32_t(n));
        rec.u32(std::uint32_t(16 * n));
        QRect b = rgn->boundingRect();
        rec.rectl(TRect::fromQRect(b));
        for (const QRect &q : *rgn)
            rec.rectl(TRect::fromQRect(q));
    }
    append(rec);
}

void EmfRecorderCanvas::SetWorldTransform(const QTransform &t)
{
    QTransform before = WorldTransform();
    Canvas::SetWorldTransform(t);
    // An unchanged transform although another was asked for means the canvas refused it, so
    // nothing is recorded. Setting the transform it already has is still written.
    if (!active() || (WorldTransform() == before && !(t == before)))
        return;
    XForm x = XForm::fromQTransform(WorldTransform());
    Record rec(EMR_SETWORLDTRANSFORM);
    rec.f32(x.eM11);
    rec.f32(x.eM12);
    rec.f32(x.eM21);
    rec.f32(x.eM22);
    rec.f32(x.eDx);
    rec.f32(x.eDy);
    append(rec);
}

void EmfRecorderCanvas::ModifyWorldTransform(const QTransform &t, int mode)
{
    QTransform before = WorldTransform();
    Canvas::ModifyWorldTransform(t, mode);
    if (!active())
        return;
    // Works out what the canvas should hold if it accepted the change. In Qt the left factor is
    // applied first, so t * before is the left multiplication.
    QTransform expected = mode == MWT_IDENTITY       ? QTransform()
                          : mode == MWT_LEFTMULTIPLY ? t * before
                          : mode == MWT_RIGHTMULTIPLY ? before * t
                                                      : before;
    if (!(WorldTransform() == expected))
        return; // refused by the canvas
    // The record carries the caller's matrix and the mode, not the product, because the player
    // does the multiplication itself.
    XForm x = XForm::fromQTransform(t);
    Record rec(EMR_MODIFYWORLDTRANSFORM);
    rec.f32(x.eM11);
    rec.f32(x.eM12);
    rec.f32(x.eM21);
    rec.f32(x.eM22);
    rec.f32(x.eDx);
    rec.f32(x.eDy);
    rec.u32(std::uint32_t(mode));
    append(rec);
}

// ---- drawing ----

void EmfRecorderCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
    if (!active())
        return;
    Record r(EMR_MOVETOEX);
    r.i32(x);
    r.i32(y);
    append(r);
}

void EmfRecorderCanvas::LineTo(int x, int y)
{
    if (active()) {
        prepare(true, false);
        // Uses the position before the move, which is why penPos is updated only at the end of the
        // method. That update happens even when nothing is recorded.
        addBounds(drawnBounds(QRectF(QPointF(m_state.penPos.X, m_state.penPos.Y), QPointF(x, y)), true));
        Record r(EMR_LINETO);
        r.i32(x);
        r.i32(y);
        append(r);
    }
    m_state.penPos = TPoint(x, y);
}

void EmfRecorderCanvas::Polyline(std::span<const TPoint> points)
{
    if (!active() || points.size() < 2)
        return;
    prepare(true, false);
    writeBoundsAndPoints(EMR_POLYLINE16, EMR_POLYLINE, points, true);
}

void EmfRecorderCanvas::PolyBezier(std::span<const TPoint> points)
{
    if (!active() || points.size() < 4)
        return;
    prepare(true, false);
    // A Bezier chain is one start point plus three per segment, and leftover points are dropped: 9
    // points give 1 + 8 / 3 * 3 = 7.
    writeBoundsAndPoints(EMR_POLYBEZIER16, EMR_POLYBEZIER, points.first(1 + (points.size() - 1) / 3 * 3), true);
}

void EmfRecorderCanvas::Polygon(std::span<const TPoint> points)
{
    if (!active() || points.size() < 2)
        return;
    prepare(true, true);
    writeBoundsAndPoints(EMR_POLYGON16, EMR_POLYGON, points, true);
}

// Keeps the leading polygons whose points are all present and stops at the first bad count. With 8
// points and counts 4, 3, 5 it writes the first two polygons and 7 points, as 4 + 3 + 5 exceeds 8.
void EmfRecorderCanvas::PolyPolygon(std::span<const TPoint> points, std::span<const int> counts)
{
    if (!active())
        return;
    std::vector<int> valid;
    size_t total = 0;
    for (int c : counts) {
        if (c < 0 || total + size_t(c) > points.size())
            break;
        valid.push_back(c);
        total += size_t(c);
    }
    // Besides skipping empty work, this ensures that used[0] below exists, since counts of zero
    // are accepted.
    if (valid.empty() || total == 0)
        return;
    prepare(true, true);
    std::span<const TPoint> used = points.first(total);
    int l = used[0].X, t = used[0].Y, r = l, b = t;
    for (const TPoint &p : used) {
        l = std::min(l, p.X), r = std::max(r, p.X);
        t = std::min(t, p.Y), b = std::max(b, p.Y);
    }
    QRect db = drawnBounds(QRectF(QPointF(l, t), QPointF(r, b)), true);
    addBounds(db);
    const bool small = fits16(used);
    Record rec(small ? EMR_POLYPOLYGON16 : EMR_POLYPOLYGON);
    rec.rect(db);
    rec.u32(std::uint32_t(valid.size()));
    rec.u32(std::uint32_t(total));
    for (int c : valid)
        rec.u32(std::uint32_t(c));
    for (const TPoint &p : used) {
        if (small) {
            rec.i16(std::int16_t(p.X));
            rec.i16(std::int16_t(p.Y));
        } else {
            rec.i32(p.X);
            rec.i32(p.Y);
        }
    }
    append(rec);
}

// Common path of the shapes defined by a box. The extra numbers follow the box in record order:
// the corner size, or the start and end points. Passing fill as false, as Arc does, leaves the
// brush unsynced.
void EmfRecorderCanvas::shapeRecord(std::uint32_t type, const TRect &r, const QList<std::int32_t> &extra, bool fill)
{
    if (!active())
        return;
    prepare(true, fill);
    addBounds(drawnBounds(r.toQRectF(), true));
    Record rec(type);
    rec.rectl(r);
    for (std::int32_t v : extra)
        rec.i32(v);
    append(rec);
}

void EmfRecorderCanvas::Rectangle(const TRect &r) { shapeRecord(EMR_RECTANGLE, r, {}, true); }
void EmfRecorderCanvas::RoundRect(const TRect &r, int w, int h) { shapeRecord(EMR_ROUNDRECT, r, {w, h}, true); }
void EmfRecorderCanvas::Ellipse(const TRect &r) { shapeRecord(EMR_ELLIPSE, r, {}, true); }
void EmfRecorderCanvas::Arc(const TRect &r, TPoint s, TPoint e) { shapeRecord(EMR_ARC, r, {s.X, s.Y, e.X, e.Y}, false); }
void EmfRecorderCanvas::Pie(const TRect &r, TPoint s, TPoint e) { shapeRecord(EMR_PIE, r, {s.X, s.Y, e.X, e.Y}, true); }
void EmfRecorderCanvas::Chord(const TRect &r, TPoint s, TPoint e) { shapeRecord(EMR_CHORD, r, {s.X, s.Y, e.X, e.Y}, true); }

// Fills with the current brush, right and bottom edges excluded. For Left 10 and Right 20 the
// record says 10 to 21, and the missing pen brings the fill back to units 10 to 19.
void EmfRecorderCanvas::FillRect(const TRect &r)
{
    // Written as a rectangle without outline, one unit larger to the right
    // and bottom since a rectangle without pen leaves those edges out.
    TRect n = r.Normalized();
    if (!active() || n.IsEmpty() || m_state.brush.style == BrushStyle::Clear)
        return;
    CanvasPen saved = m_state.pen;
    m_state.pen.style = PenStyle::Null;
    // Keeps an Xor or Not pen from altering the fill colour. Both pen changes are temporary:
    // m_state gets its pen back below, and the next drawing call writes whatever is needed to
    // return to it.
    m_state.pen.mode = PenMode::Copy;
    shapeRecord(EMR_RECTANGLE, TRect(n.Left, n.Top, n.Right + 1, n.Bottom + 1), {}, true);
    m_state.pen = saved;
}

// Draws the border as four fills one unit thick inside the rectangle, using the brush and not the
// pen. The corners are painted twice, which does no harm because FillRect() always copies.
void EmfRecorderCanvas::FrameRect(const TRect &r)
{
    TRect n = r.Normalized();
    if (!active() || n.IsEmpty() || m_state.brush.style == BrushStyle::Clear)
        return;
    FillRect(TRect(n.Left, n.Top, n.Right, n.Top + 1));
    FillRect(TRect(n.Left, n.Bottom - 1, n.Right, n.Bottom));
    FillRect(TRect(n.Left, n.Top, n.Left + 1, n.Bottom));
    FillRect(TRect(n.Right - 1, n.Top, n.Right, n.Bottom));
}

// Replays the path between begin and end records, then strokes or fills it in one operation. Tools
// are synced first, so no object records land inside the path. The fill rule comes from
// m_state.polyFillMode, not from the path.
void EmfRecorderCanvas::DrawPath(const QPainterPath &path, bool stroke, bool fill)
{
    if (!active() || path.isEmpty() || (!stroke && !fill))
        return;
    prepare(stroke, fill);
    auto ri = [](double v) { return std::int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9)); };
    Record begin(EMR_BEGINPATH);
    append(begin);
    QPointF subStart, last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            Record r(EMR_MOVETOEX);
            r.i32(ri(e.x));
            r.i32(ri(e.y));
            append(r);
            subStart = last = QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            Record r(EMR_LINETO);
            r.i32(ri(e.x));
            r.i32(ri(e.y));
            append(r);
            last = QPointF(e.x, e.y);
            // A line back to the start closes the figure, so a stroke gets a join at that corner
            // instead of two end caps.
            if (last == subStart) {
                Record c(EMR_CLOSEFIGURE);
                append(c);
            }
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c1 = path.elementAt(i + 1), c2 = path.elementAt(i + 2);
            TPoint pts[3] = {TPoint(ri(e.x), ri(e.y)), TPoint(ri(c1.x), ri(c1.y)), TPoint(ri(c2.x), ri(c2.y))};
            Record r(fits16(pts) ? EMR_POLYBEZIERTO16 : EMR_POLYBEZIERTO);
            // Writes 0, 0, -1, -1, an empty inclusive rectangle. The bounds of the whole path go
            // into the closing record instead.
            r.rect(QRect());
            r.u32(3);
            for (const TPoint &p : pts) {
                if (fits16(pts)) {
                    r.i16(std::int16_t(p.X));
                    r.i16(std::int16_t(p.Y));
                } else {
                    r.i32(p.X);
                    r.i32(p.Y);
                }
            }
            append(r);
            i += 2;
            last = QPointF(c2.x, c2.y);
        }
    }
    Record end(EMR_ENDPATH);
    append(end);
    QRect db = drawnBounds(path.boundingRect(), stroke);
    addBounds(db);
    Record op(stroke && fill ? EMR_STROKEANDFILLPATH : stroke ? EMR_STROKEPATH : EMR_FILLPATH);
    op.rect(db);
    append(op);
}

// Writes one run of text. x and y go into the record as the reference point, while origin, left,
// width, ascent, descent and angle serve only to work out the bounds.
void EmfRecorderCanvas::textRecord(int x, int y, unsigned options, const TRect *rect, const QString &text,
                                   const QList<int> &adv, const QPointF &origin, double left, double width,
                                   double ascent, double descent, double angle)
{
    prepare(false, false, true);
    QTransform rot;
    rot.translate(origin.x(), origin.y());
    // The text angle runs counterclockwise, but Qt's rotate() turns clockwise with y pointing
    // down, hence the minus sign.
    rot.rotate(-angle);
    QRectF box = rot.mapRect(QRectF(left, -ascent, width, ascent + descent));
    if (rect) {
        // Clipping is applied before the opaque box: clipped text can't reach outside the
        // rectangle, but an opaque background always fills all of it.
        if (options & ETO_CLIPPED)
            box = box.intersected(rect->Normalized().toQRectF());
        if (options & ETO_OPAQUE)
            box = box.united(rect->Normalized().toQRectF());
    }
    QRect db = drawnBounds(box, false);
    addBounds(db);
    Record r(EMR_EXTTEXTOUTW);
    r.rect(db);
    r.u32(m_state.world.isIdentity() ? GM_COMPATIBLE : GM_ADVANCED);
    r.f32(0);
    r.f32(0);
    r.i32(x);
    r.i32(y);
    r.u32(std::uint32_t(text.size()));
    // Bytes before the string: 8 for type and size, 16 for bounds, 12 for mode and scales, and 40
    // for the text block. A field added above must be counted here.
    const std::uint32_t offString = 76;
    // Length of the string rounded up to four bytes, which must match the pad() call after the
    // characters. Five characters take 10 bytes, rounded to 12, so the advances start at 76 + 12 =
    // 88.
    const std::uint32_t strBytes = std::uint32_t((text.size() * 2 + 3) / 4 * 4);
    r.u32(offString);
    r.u32(options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING));
    r.rectl(rect ? *rect : TRect());
    r.u32(offString + strBytes);
    for (QChar c : text)
        r.i16(std::int16_t(c.unicode()));
    r.pad();
    for (int v : adv)
        r.i32(v);
    append(r);
}

void EmfRecorderCanvas::ExtTextOut(int x, int y, unsigned options, const TRect *rect, const QString &text,
                                   std::span<const int> dx)
{
    // Placed even when nothing is recorded, because the width is also needed to move the pen
    // position below.
    TextPlacement tp = PlaceText(x, y, text, dx, 1, options);
    if (active()) {
        // Every character carries its advance so that other players place it as we did.
        QList<int> adv = CharAdvances(text);
        // The caller's spacing replaces the measured advances. If it is shorter than the text, the
        // remaining characters keep their measured ones.
        for (size_t i = 0; i < dx.size() && i < size_t(text.size()); ++i)
            adv[qsizetype(i)] = dx[i];
        // Text the canvas read right to left (asked by the call or the text
        // alignment, or its first strong character said so) says so to other
        // players too.
        const unsigned reading = ReadsRightToLeft(text, options) ? ETO_RTLREADING : 0;
        if (tp.glyphFonts.isEmpty())
            textRecord(x, y, options | reading, rect, text, adv, tp.origin, 0, tp.width, tp.ascent, tp.descent, tp.angle);
        else
            fallbackTextRecords(options, rect, text, adv, tp);
    }
    if (m_state.textAlign & TA_UPDATECP) {
        const double a = tp.angle * M_PI / 180.0;
        // TA_CENTER contains the TA_RIGHT bit, so it has to be tested first. At angle 0 and width
        // 50, left-aligned text moves the position by +50, right-aligned by -50 and centred not at
        // all.
        double sign = (m_state.textAlign & TA_CENTER) == TA_CENTER ? 0 : (m_state.textAlign & TA_RIGHT) ? -1 : 1;
        auto sat = [](double v) { return SaturatedInt((long long)std::clamp(std::nearbyint(v), -4e9, 4e9)); };
        m_state.penPos = TPoint(sat(m_state.penPos.X + sign * tp.width * std::cos(a)),
                                sat(m_state.penPos.Y - sign * tp.width * std::sin(a)));
    }
}

// Splits text that needs several fonts into separate records. Font number 0 is the selected font,
// and k above 0 means entry k - 1 of tp.fallbackFamilies. It borrows m_state for each piece and
// must restore it at the end.
void EmfRecorderCanvas::fallbackTextRecords(unsigned options, const TRect *rect, const QString &text,
                                            const QList<int> &adv, const TextPlacement &tp)
{
    // The font of each unit: a cluster's units go with its first glyph.
    const int n = int(text.size());
    std::vector<int> unitFont(size_t(n), -1);
    for (qsizetype g = 0; g < tp.glyphUnits.size() && g < tp.glyphFonts.size(); ++g) {
        const int u = tp.glyphUnits[g];
        if (u >= 0 && u < n && unitFont[size_t(u)] < 0)
            unitFont[size_t(u)] = tp.glyphFonts[g];
    }
    // Units without a glyph of their own take the font of the unit before, or font 0 at the start.
    // With glyph units 0, 0, 2 and fonts 1, 0, 0 the result is 1, 1, 0.
    for (int u = 0; u < n; ++u)
        if (unitFont[size_t(u)] < 0)
            unitFont[size_t(u)] = u > 0 ? unitFont[size_t(u - 1)] : 0;
    // Each run of one font and one direction becomes a text record of its
    // own with that font selected, from the left end of its glyphs on the
    // baseline, so that any player draws the glyphs this canvas drew: a run
    // of one font that another direction's text cuts in two stands in two
    // places. Each piece reads in its own direction, so that its blanks and
    // numbers stand where they stood in the whole.
    const CanvasFont font = m_state.font;
    const unsigned align = m_state.textAlign;
    const bool rtlParagraph = ReadsRightToLeft(text, options);
    // Odd levels read right to left and even ones left to right. The paragraph's level is the
    // starting value for each unit before the runs overwrite it.
    std::vector<int> level(size_t(n), rtlParagraph ? 1 : 0);
    for (const DirectionalRun &r : DirectionalRuns(text, rtlParagraph))
        std::fill(level.begin() + r.start, level.begin() + r.start + r.length, r.level);
    // The pieces are placed by their own left end and baseline, so the caller's alignment must not
    // act on them again. prepare() inside textRecord() writes the change.
    m_state.textAlign = TA_LEFT | TA_BASELINE;
    const double a = tp.angle * M_PI / 180.0;
    bool first = true;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && unitFont[size_t(end)] == unitFont[size_t(start)] && level[size_t(end)] == level[size_t(start)])
            ++end;
        const int k = unitFont[size_t(start)];
        double left = 0;
        bool placed = false;
        // Looks for the smallest offset, not the first, since in right-to-left text the first
        // glyph of the piece need not be the leftmost.
        for (qsizetype g = 0; g < tp.glyphUnits.size() && g < tp.offsets.size(); ++g)
            if (tp.glyphUnits[g] >= start && tp.glyphUnits[g] < end && (!placed || tp.offsets[g] < left)) {
                left = tp.offsets[g];
                placed = true;
            }
        double width = 0;
        for (int u = start; u < end; ++u)
            width += adv.value(u);
        m_state.font.name = k == 0 ? font.name : tp.fallbackFamilies.value(k - 1, font.name);
        const QString part = text.mid(start, end - start);
        // The opaque background goes with the first piece only; painted again by a later piece, it
        // would cover the text already drawn.
        unsigned opts = options & ~(ETO_OPAQUE | ETO_RTLREADING);
        if (first)
            opts |= options & ETO_OPAQUE;
        if (level[size_t(start)] & 1)
            opts |= ETO_RTLREADING;
        // Moves along the baseline, with y pointing down. At 90 degrees and a left offset of 10
        // the piece starts 10 units above the origin.
        const QPointF at = tp.origin + QPointF(std::cos(a), -std::sin(a)) * left;
        auto ri = [](double v) { return int(std::clamp(std::nearbyint(v), -1e9, 1e9)); };
        textRecord(ri(at.x()), ri(at.y()), opts, rect, part, adv.mid(start, end - start), tp.origin, left, width,
                   tp.ascent, tp.descent, tp.angle);
        first = false;
        start = end;
    }
    m_state.font = font;
    // ExtTextOut() reads the alignment again after this returns to decide how the pen position
    // moves, so it must be the caller's own by then.
    m_state.textAlign = align;
}

// Draws part of an image scaled into dest. A negative width or height means mirroring, so only a
// zero size is turned away.
void EmfRecorderCanvas::StretchDIBits(const TRect &dest, const QImage &image, const TRect &src, std::uint32_t rop)
{
    if (!active() || dest.Width() == 0 || dest.Height() == 0)
        return;
    TRect s = src.Normalized().Intersect(TRect(0, 0, image.width(), image.height()));
    // These operations use no source pixels and therefore go ahead with a null image or an empty
    // source rectangle.
    const bool noSource = rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT;
    if (!noSource && (image.isNull() || s.IsEmpty()))
        return;
    syncValues(false);
    // Of the operations handled here without a source, this is the one that paints with the brush.
    if (rop == PATCOPY)
        syncBrush();
    QRect db = drawnBounds(dest.toQRectF(), false);
    addBounds(db);
    if (noSource) {
        // Pattern and constant operations are a bit-block transfer without source.
        TRect d = dest.Normalized();
        Record r(EMR_BITBLT);
        r.rect(db);
        r.i32(d.Left);
        r.i32(d.Top);
        r.i32(d.Width());
        r.i32(d.Height());
        r.u32(rop);
        r.i32(0);
        r.i32(0);
        const XForm id;
        r.f32(id.eM11);
        r.f32(id.eM12);
        r.f32(id.eM21);
        r.f32(id.eM22);
        r.f32(id.eDx);
        r.f32(id.eDy);
        r.u32(0);
        r.u32(DIB_RGB_COLORS);
        // Zero offsets and sizes for the bitmap header and bits tell the player that there is no
        // source.
        for (int i = 0; i < 4; ++i)
            r.u32(0);
        append(r);
        return;
    }
    QByteArray header, bits;
    {
        QImage part = image.copy(s.toQRect());
        // The record is written with positive sizes, so mirroring is done in the pixels. Only a
        // differing sign flips: dest width -20 with src width 10 mirrors, while two negative
        // widths cancel out.
        if ((dest.Width() < 0) != (src.Width() < 0) || (dest.Height() < 0) != (src.Height() < 0))
            part = part.mirrored((dest.Width() < 0) != (src.Width() < 0), (dest.Height() < 0) != (src.Height() < 0));
        makeDib(part, false, header, bits);
    }
    TRect d = dest.Normalized();
    Record r(EMR_STRETCHDIBITS);
    r.rect(db);
    r.i32(d.Left);
    r.i32(d.Top);
    // The source starts at 0, 0 because only the needed part was copied out of the image.
    r.i32(0);
    r.i32(0);
    r.i32(s.Width());
    r.i32(s.Height());
    // Length of the fixed fields, after which the bitmap header begins; the pixels follow its 40
    // bytes at 120. Keep it in step with the fields written above and below.
    const std::uint32_t offBmi = 80;
    r.u32(offBmi);
    r.u32(std::uint32_t(header.size()));
    r.u32(offBmi + std::uint32_t(header.size()));
    r.u32(std::uint32_t(bits.size()));
    r.u32(DIB_RGB_COLORS);
    r.u32(rop);
    r.i32(d.Width());
    r.i32(d.Height());
    r.bytes(header);
    r.bytes(bits);
    append(r);
}

void EmfRecorderCanvas::AlphaBlend(const TRect &dest, const QImage &image, const TRect &src, int constantAlpha,
                                   bool perPixelAlpha)
{
    // Unlike StretchDIBits(), this takes no mirrored target: an empty dest writes nothing, nor
    // does a constant alpha of zero or less.
    if (!active() || image.isNull() || dest.IsEmpty() || constantAlpha <= 0)
        return;
    TRect s = src.Normalized().Intersect(TRect(0, 0, image.width(), image.height()));
    if (s.IsEmpty())
        return;
    syncValues(false);
    QRect db = drawnBounds(dest.toQRectF(), false);
    addBounds(db);
    QByteArray header, bits;
    QImage part = image.copy(s.toQRect());
    if (!perPixelAlpha)
        part = part.convertToFormat(QImage::Format_RGB32);
    makeDib(part, true, header, bits);
    Record r(EMR_ALPHABLEND);
    r.rect(db);
    r.i32(dest.Left);
    r.i32(dest.Top);
    r.i32(dest.Width());
    r.i32(dest.Height());
    // BLENDFUNCTION: source-over, flags 0, constant alpha, alpha format.
    r.u32(std::uint32_t(std::min(constantAlpha, 255)) << 16 | std::uint32_t(perPixelAlpha ? AC_SRC_ALPHA : 0) << 24);
    r.i32(0);
    r.i32(0);
    const XForm id;
    r.f32(id.eM11);
    r.f32(id.eM12);
    r.f32(id.eM21);
    r.f32(id.eM22);
    r.f32(id.eDx);
    r.f32(id.eDy);
    r.u32(0);
    r.u32(DIB_RGB_COLORS);
    // Fixed part of this record, including the source width and height that are written after the
    // offsets.
    const std::uint32_t offBmi = 108;
    r.u32(offBmi);
    r.u32(std::uint32_t(header.size()));
    r.u32(offBmi + std::uint32_t(header.size()));
    r.u32(std::uint32_t(bits.size()));
    r.i32(s.Width());
    r.i32(s.Height());
    r.bytes(header);
    r.bytes(bits);
    append(r);
}

// Completes the metafile and returns it. The first call replaces m_data with the whole file, and
// later calls return that same data.
QByteArray EmfRecorderCanvas::finish()
{
    if (m_finished)
        return m_data;
    // Leave every saved state so the playing device ends where it began.
    if (SavedDepth() > 0)
        RestoreDC(1);
    Record eof(EMR_EOF);
    eof.u32(0);  // nPalEntries
    eof.u32(16); // offPalEntries
    // Size of this closing record itself, 8 bytes of type and size plus three fields, which lets a
    // reader find its start from the end of the file.
    eof.u32(20); // nSizeLast
    append(eof);

    const int ppi = LogPixelsX();
    Record h(EMR_HEADER);
    // With nothing drawn, the right and bottom edges lie one below left and top, which is how an
    // inclusive rectangle says it is empty.
    const QRect bounds = m_bounds.isNull() ? QRect(QPoint(0, 0), QPoint(-1, -1)) : m_bounds;
    h.rect(bounds);
    // Frame in 0.01 mm: the picture's own size.
    h.i32(0);
    h.i32(0);
    // An inch is 2540 hundredths of a millimetre, so 96 pixels at 96 per inch give 2540.
    h.i32(std::int32_t(std::nearbyint(m_width * 2540.0 / ppi)));
    h.i32(std::int32_t(std::nearbyint(m_height * 2540.0 / ppi)));
    h.u32(ENHMETA_SIGNATURE);
    h.u32(0x10000);
    const qsizetype nBytesAt = h.size();
    h.u32(0); // nBytes, patched
    // The header counts as a record too but doesn't pass through append(), hence the extra one.
    h.u32(m_records + 1);
    // The table size includes the reserved handle 0, so a highest handle of 3 gives 4. The field
    // is 16 bits wide, which sets the upper limit.
    h.i16(std::int16_t(std::min<std::uint32_t>(m_maxHandle + 1, 0xFFFF)));
    h.i16(0);
    const qsizetype descAt = h.size();
    h.u32(std::uint32_t(m_description.size()));
    h.u32(0); // offDescription, patched
    h.u32(0); // nPalEntries
    // Reference device: 20 inches square at the canvas resolution.
    h.i32(20 * ppi);
    h.i32(20 * ppi);
    // Twenty inches in millimetres, and below in micrometres. They must agree with the pixel size
    // above, since players derive the resolution from the ratio.
    h.i32(508);
    h.i32(508);
    h.u32(0); // cbPixelFormat
    h.u32(0); // offPixelFormat
    h.u32(0); // bOpenGL
    h.i32(508000);
    h.i32(508000);
    if (!m_description.isEmpty()) {
        // The text follows the fixed header fields, so its offset is simply the size so far.
        // Without a description the offset stays zero.
        h.patch32(descAt + 4, std::uint32_t(h.size()));
        for (QChar c : m_description)
            h.i16(std::int16_t(c.unicode()));
    }
    QByteArray header = h.finish();
    ++m_records;
    QByteArray all = header + m_data;
    // The header stands at the very front, so the position noted in it also holds in the joined
    // data. The total is known only now that both parts are together.
    qToLittleEndian(std::uint32_t(all.size()), all.data() + nBytesAt);
    m_data = all;
    m_finished = true;
    return m_data;
}
