// What the enhanced and the Windows metafile players share: checked reads
// of record bytes, the device context both keep, bitmap decoding and the
// header readers.
#pragma once
#include "platform/EmfPlayer.h"
#include "platform/CodePage.h"
#include "platform/EmfRecords.h"
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace emfplay {

// A record's bytes; every read is checked against its size.
struct View {
    // Borrowed, not owned: the source array must outlive this view and every view cut from it.
    const uchar *p = nullptr;
    qsizetype n = 0;

    // Unrelated to EMetafileError, so a handler for that type alone does not catch it.
    struct Overrun {};
    void need(qsizetype off, qsizetype len) const
    {
        // Compares with n - off instead of adding off and len, as the sum could overflow. An empty
        // read exactly at the end passes.
        if (off < 0 || len < 0 || off > n || len > n - off)
            throw Overrun();
    }
    quint32 u32(qsizetype off) const { need(off, 4); return qFromLittleEndian<quint32>(p + off); }
    qint32 i32(qsizetype off) const { return qint32(u32(off)); }
    // A coordinate, kept where sums and differences cannot overflow.
    qint32 c32(qsizetype off) const { return std::clamp<qint32>(i32(off), -(1 << 26), 1 << 26); }
    quint16 u16(qsizetype off) const { need(off, 2); return qFromLittleEndian<quint16>(p + off); }
    qint16 i16(qsizetype off) const { return qint16(u16(off)); }
    quint8 u8(qsizetype off) const { need(off, 1); return p[off]; }
    float f32(qsizetype off) const
    {
        // Going through u32 settles the byte order, and memcpy reinterprets the bits without
        // breaking aliasing rules. The result may be NaN or infinite, so a caller has to filter
        // it, for instance with finiteOr.
        quint32 u = u32(off);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    View sub(qsizetype off, qsizetype len) const
    {
        // Offsets in the new view start again at 0, and reads through it stop at len even when the
        // outer view goes on.
        need(off, len);
        return View{p + off, len};
    }
};

inline TColor colorOf(quint32 colorRef)
{
    // COLORREF: 0x00bbggrr; palette-relative forms keep their RGB part.
    return TColor(colorRef & 0xFFFFFF);
}

inline double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Decodes a DIB; a null image when the format is not supported. Sizes are
// checked against the available bytes and the pixel limit. Colour indexes
// (DIB_PAL_COLORS) go through the selected logical palette.
QImage decodeDib(const View &bmi, const View &bits, quint32 usage, bool alpha, bool *topDown = nullptr,
                 const QList<QRgb> *logPalette = nullptr);

// ---- the part both players share ---------------------------------------------

struct GdiObject {
    // Tells which of the fields below is meaningful; selection goes by this value alone.
    enum Kind { None, Pen, Brush, Font, Region, Palette, Other } kind = None;
    CanvasPen pen;
    CanvasBrush brush;
    CanvasFont font;
    QRegion region; // logical units (WMF)
    QList<QRgb> palette;
};

// The mapping part of the device context, which the canvas does not keep. saveDC copies it whole,
// so a setting that must survive a save and restore belongs here.
struct MapState {
    quint32 mapMode = emf::MM_TEXT;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    QTransform world;
    bool arcClockwise = false;
    // Object index of the selected logical palette; -1 for the default one.
    qint64 palette = -1;
};

// Entries of a logical palette: red, green, blue and flags per entry.
inline QList<QRgb> paletteEntries(const View &r, qsizetype off, quint32 count)
{
    // The count comes from the data, so it is capped before memory is reserved. It is then cut to
    // the whole entries present: with 10 bytes left, 2 entries are read. An offset past the end
    // gives an empty list.
    count = std::min<quint32>(count, 4096);
    if (qint64(count) * 4 > r.n - off)
        count = quint32(std::max<qint64>(0, (r.n - off) / 4));
    QList<QRgb> out;
    out.reserve(count);
    for (quint32 i = 0; i < count; ++i)
        out.append(qRgb(r.u8(off + 4 * i), r.u8(off + 4 * i + 1), r.u8(off + 4 * i + 2)));
    return out;
}

// Keeps the device context while records play. Logical coordinates pass through the world
// transform, the mapping mode and the placement, and end in the transform the caller had set. The
// caller's clip limits every clip selected through selectClip, and the destructor gives the canvas
// state back.
class PlayerBase {
public:
    PlayerBase(Canvas &c) : m_c(c)
    {
        // The caller's transform and clip are captured before anything changes, because
        // fullTransform and selectClip build on them for the whole playback.
        m_t0 = c.WorldTransform();
        if (c.HasClip())
            m_clip0 = c.ClipRegion();
        // This level is the destructor's target and the base from which restoreDC counts.
        m_baseDepth = c.SaveDC();
        // Playback starts from a default device context.
        c.setPen(CanvasPen{});
        c.pen().width = 0;
        c.setBrush(CanvasBrush{});
        c.setFont(defaultFont());
        c.SetTextColor(clBlack);
        c.SetBkColor(clWhite);
        c.SetBkMode(BkMode::Opaque);
        c.SetPolyFillMode(PolyFillMode::Alternate);
        c.SetTextAlign(0);
        c.MoveTo(0, 0);
    }
    ~PlayerBase()
    {
        // Restoring to the constructor's level also drops saves that the metafile left open. The
        // test skips the restore if that level is already gone.
        if (m_c.SavedDepth() >= m_baseDepth)
            m_c.RestoreDC(m_baseDepth);
    }

protected:
    static CanvasFont defaultFont()
    {
        CanvasFont f;
        f.height = -16;
        return f;
    }

    // Maps logical units to metafile device units. The metric, English and twips modes have y
    // pointing up, hence their negative sy. At the default density MM_LOMETRIC scales by about
    // 0.378, so x = 100 lands near 37.8.
    QTransform mapping() const
    {
        double sx = 1, sy = 1;
        const double pmx = m_pxPerMmX, pmy = m_pxPerMmY;
        switch (m_ms.mapMode) {
        case emf::MM_LOMETRIC: sx = pmx * 0.1, sy = -pmy * 0.1; break;
        case emf::MM_HIMETRIC: sx = pmx * 0.01, sy = -pmy * 0.01; break;
        case emf::MM_LOENGLISH: sx = pmx * 0.254, sy = -pmy * 0.254; break;
        case emf::MM_HIENGLISH: sx = pmx * 0.0254, sy = -pmy * 0.0254; break;
        case emf::MM_TWIPS: sx = pmx * 25.4 / 1440, sy = -pmy * 25.4 / 1440; break;
        case emf::MM_ISOTROPIC:
        case emf::MM_ANISOTROPIC:
            // A zero window extent would divide by zero; the scale then stays 1.
            if (m_ms.winExt.x() != 0 && m_ms.winExt.y() != 0) {
                sx = m_ms.vpExt.x() / m_ms.winExt.x();
                sy = m_ms.vpExt.y() / m_ms.winExt.y();
                if (m_ms.mapMode == emf::MM_ISOTROPIC) {
                    // Both axes take the smaller magnitude but keep their own sign. A 100 x 100
                    // window on a 200 x -50 viewport gives 2 and -0.5, which become 0.5 and -0.5.
                    double m = std::min(std::abs(sx), std::abs(sy));
                    sx = std::copysign(m, sx);
                    sy = std::copysign(m, sy);
                }
            }
            break;
        default:
            break;
        }
        // A zero or non-finite scale would make the matrix impossible to invert, so both axes fall
        // back to 1 together.
        if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
            sx = sy = 1;
        // The offsets make the window origin land on the viewport origin. With winOrg 10, scale 2
        // and vpOrg 5 the offset is -15, and 10 maps to 20 - 15 = 5.
        return QTransform(sx, 0, 0, sy, m_ms.vpOrg.x() - m_ms.winOrg.x() * sx, m_ms.vpOrg.y() - m_ms.winOrg.y() * sy);
    }

    // Metafile device units -> canvas device units.
    QTransform deviceToCanvas() const { return m_placement * m_t0; }
    // Qt applies the leftmost matrix first, so the order of the factors matters.
    QTransform fullTransform() const { return m_ms.world * mapping() * m_placement * m_t0; }
    // Has to be called after a change to m_ms or m_placement; the canvas keeps the old transform
    // until then.
    void applyTransform() { m_c.SetWorldTransform(fullTransform()); }

    QRegion mapDeviceRegion(const QRegion &r) const
    {
        const QTransform t = deviceToCanvas();
        // Turned regions are scan converted per rectangle: many count as
        // their bounds, and none is converted past the picture's extent.
        const std::optional<QRect> limit = m_c.ClipWorkLimit(false);
        if (t.type() > QTransform::TxScale && r.rectCount() > 64)
            return TransformedRegion(r.boundingRect(), t, limit);
        QRegion out;
        for (const QRect &q : r)
            out += TransformedRegion(q, t, limit);
        return out;
    }

    // Region work of every record stays within the picture's extent on the
    // canvas (and the canvas's own bounds).
    void limitClipWork(const TRect &dest)
    {
        const QRectF extent = m_t0.mapRect(QRectF(dest.Left, dest.Top, double(dest.Width()), double(dest.Height())));
        // Clamping to 2^28 either way keeps the integer conversion and the one-pixel margin within
        // int, even when a large dest is scaled up.
        const double span = double(1 << 28);
        const QRectF bounded = extent.normalized().intersected(QRectF(-span, -span, 2 * span, 2 * span));
        m_c.SetClipWorkLimit(bounded.toAlignedRect().adjusted(-1, -1, 1, 1));
    }

    // Takes a region already in canvas device units. A null region with Copy removes the
    // metafile's clip and brings back the caller's; with another mode it changes nothing.
    void selectClip(const QRegion *canvasRegion, ClipMode mode)
    {
        if (mode == ClipMode::Copy) {
            if (!canvasRegion) {
                m_c.SelectClipRegion(m_clip0 ? &*m_clip0 : nullptr, ClipMode::Copy);
                return;
            }
            // Copy replaces the whole clip, so the caller's clip has to be intersected in
            // beforehand.
            QRegion r = m_clip0 ? canvasRegion->intersected(*m_clip0) : *canvasRegion;
            m_c.SelectClipRegion(&r, ClipMode::Copy);
            return;
        }
        if (!canvasRegion)
            return;
        // A mode that adds area could reach beyond the caller's clip, so that clip is applied
        // again afterwards.
        m_c.SelectClipRegion(canvasRegion, mode);
        if (m_clip0)
            m_c.SelectClipRegion(&*m_clip0, ClipMode::And);
    }

    // The canvas and both stacks must grow together, since restoreDC uses one index for all of
    // them.
    void saveDC()
    {
        m_c.SaveDC();
        m_msStack.push_back(m_ms);
        m_pathStack.push_back(m_inPath);
    }
    void restoreDC(int level)
    {
        const int depth = int(m_msStack.size());
        // Negative levels count back from the newest save, positive ones up from the oldest. With
        // three saves, -1 gives index 2 and 1 gives index 0. Level 0 and levels out of range are
        // ignored.
        const int index = level < 0 ? depth + level : level - 1;
        if (level == 0 || index < 0 || index >= depth)
            return;
        // The + 1 steps over the constructor's own save, so a metafile can never restore past its
        // own first one.
        m_c.RestoreDC(m_baseDepth + 1 + index);
        m_ms = m_msStack[size_t(index)];
        // The restored entry goes too, together with all newer ones.
        m_msStack.resize(size_t(index));
        m_pathStack.resize(size_t(index));
        applyTransform();
    }

    void selectStock(quint32 index)
    {
        switch (index) {
        case emf::WHITE_BRUSH: m_c.setBrush({clWhite, BrushStyle::Solid}); break;
        case emf::LTGRAY_BRUSH: m_c.setBrush({RGBColor(0xC0, 0xC0, 0xC0), BrushStyle::Solid}); break;
        case emf::GRAY_BRUSH: m_c.setBrush({RGBColor(0x80, 0x80, 0x80), BrushStyle::Solid}); break;
        case emf::DKGRAY_BRUSH: m_c.setBrush({RGBColor(0x40, 0x40, 0x40), BrushStyle::Solid}); break;
        case emf::BLACK_BRUSH: m_c.setBrush({clBlack, BrushStyle::Solid}); break;
        case emf::NULL_BRUSH: m_c.setBrush({clWhite, BrushStyle::Clear}); break;
        case emf::DC_BRUSH: m_c.setBrush({clWhite, BrushStyle::Solid}); break;
        case emf::WHITE_PEN:
        case emf::BLACK_PEN:
        case emf::DC_PEN: {
            CanvasPen p;
            p.width = 0;
            p.color = index == emf::WHITE_PEN ? clWhite : clBlack;
            m_c.setPen(p);
            break;
        }
        case emf::NULL_PEN: {
            CanvasPen p;
            p.style = PenStyle::Null;
            m_c.setPen(p);
            break;
        }
        case emf::OEM_FIXED_FONT:
        case emf::ANSI_FIXED_FONT:
        case emf::SYSTEM_FIXED_FONT: {
            CanvasFont f = defaultFont();
            f.name = QStringLiteral("Courier New");
            m_c.setFont(f);
            break;
        }
        case emf::ANSI_VAR_FONT:
        case emf::SYSTEM_FONT:
        case emf::DEVICE_DEFAULT_FONT:
        case emf::DEFAULT_GUI_FONT:
            m_c.setFont(defaultFont());
            break;
        default:
            break;
        }
    }

    // The selected logical palette; none for the default one.
    const QList<QRgb> *selectedPalette() const
    {
        // The index is checked on every call, because the object in that slot may have changed
        // since it was selected. The returned pointer leads into m_objects and must not be kept
        // across changes to it.
        const qint64 i = m_ms.palette;
        return i >= 0 && size_t(i) < m_objects.size() && m_objects[size_t(i)].kind == GdiObject::Palette
                   ? &m_objects[size_t(i)].palette
                   : nullptr;
    }

    // Changes entries of a palette object, growing it as needed.
    void setPaletteEntries(quint32 index, quint32 start, const QList<QRgb> &entries)
    {
        if (index >= m_objects.size() || m_objects[index].kind != GdiObject::Palette || start > 4096)
            return;
        QList<QRgb> &pal = m_objects[index].palette;
        for (qsizetype i = 0; i < entries.size() && start + i < 4096; ++i) {
            // Gaps are filled with black: writing one entry at 4 into a palette of 2 makes it 5
            // long, with 2 and 3 black. Entries from 4096 on are dropped, which bounds the memory
            // a record can claim.
            if (start + i >= quint32(pal.size()))
                pal.resize(start + i + 1, qRgb(0, 0, 0));
            pal[start + i] = entries[i];
        }
    }

    void resizePalette(quint32 index, quint32 count)
    {
        // Shrinking discards the entries at the end, growing appends black ones.
        if (index < m_objects.size() && m_objects[index].kind == GdiObject::Palette)
            m_objects[index].palette.resize(std::min<quint32>(count, 4096), qRgb(0, 0, 0));
    }

    void selectObject(quint32 index)
    {
        if (index >= m_objects.size())
            return;
        const GdiObject &o = m_objects[index];
        switch (o.kind) {
        case GdiObject::Pen: {
            // The drawing mode belongs to the device context and not to the pen object, so it is
            // carried over to the new pen.
            PenMode mode = m_c.pen().mode;
            m_c.setPen(o.pen);
            m_c.pen().mode = mode;
            break;
        }
        case GdiObject::Brush: m_c.setBrush(o.brush); break;
        case GdiObject::Font: m_c.setFont(o.font); break;
        case GdiObject::Region: {
            // The region is mapped with the transform in force now; later mapping changes do not
            // move the clip. It replaces the metafile's earlier clip but stays inside the
            // caller's.
            QRegion r = mapLogicalRegion(o.region);
            selectClip(&r, ClipMode::Copy);
            break;
        }
        // Palettes have no effect here, as colour lookup finds them through m_ms.palette.
        default: break;
        }
    }

    QRegion mapLogicalRegion(const QRegion &r) const
    {
        QRegion out;
        // Object regions are in logical units and need the full transform, unlike those in
        // mapDeviceRegion, which start from device units.
        const QTransform t = fullTransform();
        const std::optional<QRect> limit = m_c.ClipWorkLimit(false);
        if (t.type() > QTransform::TxScale && r.rectCount() > 64)
            return TransformedRegion(r.boundingRect(), t, limit);
        for (const QRect &q : r)
            out += TransformedRegion(q, t, limit);
        return out;
    }

    void setRop2(quint32 rop2)
    {
        // Codes other than the three tested below draw as a plain copy.
        PenMode m = PenMode::Copy;
        if (rop2 == emf::R2_XORPEN)
            m = PenMode::Xor;
        else if (rop2 == emf::R2_NOTXORPEN)
            m = PenMode::NotXor;
        else if (rop2 == emf::R2_NOT)
            m = PenMode::Not;
        m_c.pen().mode = m;
    }

    static PenStyle penStyleOf(quint32 s)
    {
        // The mask removes the cap, join and pen type bits that share this value. PS_ALTERNATE has
        // no style of its own and is drawn dotted.
        switch (s & emf::PS_STYLE_MASK) {
        case emf::PS_DASH: return PenStyle::Dash;
        case emf::PS_DOT:
        case emf::PS_ALTERNATE: return PenStyle::Dot;
        case emf::PS_DASHDOT: return PenStyle::DashDot;
        case emf::PS_DASHDOTDOT: return PenStyle::DashDotDot;
        case emf::PS_NULL: return PenStyle::Null;
        case emf::PS_INSIDEFRAME: return PenStyle::InsideFrame;
        case emf::PS_USERSTYLE: return PenStyle::User;
        default: return PenStyle::Solid;
        }
    }

    // The hatch value counts only for BS_HATCHED. Styles not listed, pattern ones included, become
    // a solid brush in the given colour.
    static CanvasBrush brushOf(quint32 style, quint32 color, quint32 hatch)
    {
        CanvasBrush b;
        b.color = colorOf(color);
        switch (style) {
        case emf::BS_NULL: b.style = BrushStyle::Clear; break;
        case emf::BS_HATCHED:
            switch (hatch) {
            case emf::HS_HORIZONTAL: b.style = BrushStyle::Horizontal; break;
            case emf::HS_VERTICAL: b.style = BrushStyle::Vertical; break;
            case emf::HS_FDIAGONAL: b.style = BrushStyle::FDiagonal; break;
            case emf::HS_BDIAGONAL: b.style = BrushStyle::BDiagonal; break;
            case emf::HS_CROSS: b.style = BrushStyle::Cross; break;
            default: b.style = BrushStyle::DiagCross; break;
            }
            break;
        default: b.style = BrushStyle::Solid; break;
        }
        return b;
    }

    // A pattern brush; its average colour stands in where tiles cannot go.
    static CanvasBrush patternBrush(const QImage &img)
    {
        CanvasBrush b;
        // Without a usable image the result is a plain grey brush.
        b.color = clGray;
        if (img.isNull())
            return b;
        b.style = BrushStyle::Pattern;
        b.pattern = img.convertToFormat(QImage::Format_RGB32);
        // The average samples at most the top left 64 x 64 pixels, so a huge tile costs no more
        // than a small one. Equal numbers of black and white pixels give 127 per channel.
        qint64 r = 0, g = 0, bl = 0, n = 0;
        for (int y = 0; y < img.height() && y < 64; ++y)
            for (int x = 0; x < img.width() && x < 64; ++x) {
                QRgb p = img.pixel(x, y);
                r += qRed(p), g += qGreen(p), bl += qBlue(p), ++n;
            }
        if (n)
            b.color = RGBColor(int(r / n), int(g / n), int(bl / n));
        return b;
    }

    void arcCall(quint32 type, const TRect &box, TPoint s, TPoint e)
    {
        // A clockwise arc from s to e is the same curve as the counterclockwise one from e to s,
        // so swapping the points is enough.
        if (m_ms.arcClockwise)
            std::swap(s, e);
        if (type == emf::EMR_ARC)
            m_c.Arc(box, s, e);
        else if (type == emf::EMR_CHORD)
            m_c.Chord(box, s, e);
        else
            m_c.Pie(box, s, e);
    }

    // Path building: drawing calls between BEGINPATH and ENDPATH add here.
    void pathMove(QPointF p)
    {
        m_path.moveTo(p);
    }
    void pathLine(QPointF p)
    {
        // QPainterPath would start an empty path at 0,0; the line has to begin at the current pen
        // position instead.
        if (m_path.elementCount() == 0)
            m_path.moveTo(QPointF(m_c.PenPos().X, m_c.PenPos().Y));
        m_path.lineTo(p);
    }

    // Not owned; the canvas must outlive the player, whose destructor still uses it.
    Canvas &m_c;
    QTransform m_t0;
    std::optional<QRegion> m_clip0;
    // Takes metafile device units to the units of the caller's dest; m_t0 follows it.
    QTransform m_placement;
    // 96 pixels per inch, about 3.78 per millimetre, used by the modes with physical units.
    double m_pxPerMmX = 96 / 25.4, m_pxPerMmY = 96 / 25.4;
    MapState m_ms;
    std::vector<MapState> m_msStack;
    std::vector<bool> m_pathStack;
    // Addressed by the object index in the records; MapState::palette refers to the same slots.
    std::vector<GdiObject> m_objects;
    bool m_inPath = false;
    QPainterPath m_path;
    int m_baseDepth = 0;
};

// Being noreturn, it can end a switch case or a branch without a break or a return value.
[[noreturn]] inline void fail(const QString &message)
{
    throw EMetafileError(message);
}

struct EmfHeader {
    TRect bounds, frame;
    quint32 bytes = 0, records = 0, handles = 0;
    QSize devicePx, deviceMm;
    QString description;
};

// Checks an enhanced metafile's header and its record chain.
EmfHeader readEmfHeader(const QByteArray &data);

struct WmfHeader {
    bool placeable = false;
    TRect box;
    // May be zero or negative; EmfPlayer::ReadHeader then assumes 1440.
    int inch = 0;
    qsizetype recordsAt = 0;
    quint16 objects = 0;
};

// Checks a Windows metafile's header and its record chain.
WmfHeader readWmfHeader(const QByteArray &data);

} // namespace emfplay
