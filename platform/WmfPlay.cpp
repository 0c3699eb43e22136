/*
 * Plays a Windows metafile onto a Canvas, scaled into a destination rectangle. PlayWmf first has
 * readWmfHeader check the header and the size of each record up to the end record, so a truncated
 * file is refused before anything is drawn. WmfPlay then walks the same records again and hands
 * each one to record, which draws on the canvas or changes the mapping state and the object table
 * inherited from PlayerBase. Create records fill slots of that table and later records name the
 * slots by number, so the order of creating and deleting decides what a number means. A record
 * whose parameters run past its end stops playback, and what earlier records drew stays.
 */
#include "platform/EmfPlayer_p.h"

namespace emfplay {

// Accepts the plain form and the placeable one, which has 22 more bytes in front. The checks count
// on fail not returning. The result's recordsAt is where WmfPlay::run starts, and run relies on
// the record sizes checked here.
WmfHeader readWmfHeader(const QByteArray &data)
{
    if (data.isEmpty())
        fail(QStringLiteral("The metafile is empty"));
    if (data.size() > EmfPlayer::MaxBytes)
        fail(QStringLiteral("The metafile is too large"));
    View v{reinterpret_cast<const uchar *>(data.constData()), data.size()};
    WmfHeader h;
    qsizetype at = 0;
    if (v.n >= 4 && v.u32(0) == wmf::PLACEABLE_KEY) {
        if (v.n < 22)
            fail(QStringLiteral("The placeable metafile header is truncated"));
        h.placeable = true;
        // Corners are signed and kept as stored, even when left lies right of right; the WmfPlay
        // constructor uses their signed differences.
        h.box = TRect(v.i16(6), v.i16(8), v.i16(10), v.i16(12));
        h.inch = v.u16(14);
        at = 22;
    }
    // From here offsets are relative to at, which is 0 for a plain file and 22 after a placeable
    // header.
    if (v.n - at < 18)
        fail(QStringLiteral("The Windows metafile header is truncated"));
    const quint16 type = v.u16(at), headerWords = v.u16(at + 2);
    // Type 1 is a metafile kept in memory, 2 one kept on disk; both have the same layout. The
    // header length of 9 words is the 18 bytes skipped to reach the first record.
    if ((type != 1 && type != 2) || headerWords != 9)
        fail(QStringLiteral("The data is not a Windows metafile"));
    h.objects = v.u16(at + 10);
    h.recordsAt = at + 18;
    // Walk the records: sizes in 16-bit words, at least 3, inside the data.
    qsizetype pos = h.recordsAt;
    quint32 count = 0;
    bool eof = false;
    while (pos < v.n) {
        if (v.n - pos < 6)
            fail(QStringLiteral("The Windows metafile is truncated at offset %1").arg(pos));
        // A record starts with its size in words (4 bytes) and its function (2 bytes), which is
        // why 6 bytes must be left and 3 words is the least size.
        const quint32 words = v.u32(pos);
        const quint16 fn = v.u16(pos + 4);
        ++count;
        // A size of 0 would keep the walk on the same spot for good. The product is taken in 64
        // bits because twice a large 32-bit count would wrap and could pass as small.
        if (words < 3 || qint64(words) * 2 > v.n - pos)
            fail(QStringLiteral("Metafile record %1 at offset %2 has an invalid size (%3)").arg(count).arg(pos).arg(words));
        pos += qsizetype(words) * 2;
        // Bytes after the end record are not looked at. The walk, not the file size stored in the
        // header, decides where the metafile ends.
        if (fn == wmf::META_EOF) {
            eof = true;
            break;
        }
    }
    if (!eof)
        fail(QStringLiteral("The Windows metafile is truncated: it has no end record"));
    return h;
}

namespace {

class WmfPlay : public PlayerBase {
public:
    // Sets up the mapping before any record is played. Data is kept by reference, so the byte
    // array must outlive the player.
    WmfPlay(Canvas &c, const QByteArray &data, const WmfHeader &h, const TRect &dest)
        : PlayerBase(c), m_data(data), m_h(h)
    {
        // The picture's window maps onto dest; the records may move the window.
        m_ms.mapMode = emf::MM_ANISOTROPIC;
        TRect box = h.box.Normalized();
        // The normalized box only answers whether there is an area. The window takes the box as
        // stored, so a reversed box gives a negative extent and a mirrored picture. For example, a
        // box 1000 wide played into a dest 200 wide scales x by 0.2.
        if (h.placeable && !box.IsEmpty()) {
            m_ms.winOrg = QPointF(h.box.Left, h.box.Top);
            m_ms.winExt = QPointF(h.box.Right - h.box.Left, h.box.Bottom - h.box.Top);
        } else {
            // Without a usable box one window unit is one unit of dest until a record sets the
            // extent. The minimum of 1 keeps an empty dest from giving a zero extent.
            m_ms.winExt = QPointF(std::max(1, dest.Width()), std::max(1, dest.Height()));
        }
        m_ms.vpExt = QPointF(dest.Width(), dest.Height());
        // The viewport starts at 0,0, so the offset of dest is applied apart from the window
        // mapping, and records that move the window leave it alone.
        m_placement = QTransform::fromTranslate(dest.Left, dest.Top);
        limitClipWork(dest);
        // The table has a fixed number of slots from the header, at least one; addObject does not
        // enlarge it.
        m_objects.resize(std::max<int>(h.objects, 1));
        applyTransform();
    }

    // Plays records until record answers false at the end record. The steps need no size check of
    // their own, since readWmfHeader has refused sizes below 3 words or beyond the data.
    void run()
    {
        View all{reinterpret_cast<const uchar *>(m_data.constData()), m_data.size()};
        qsizetype at = m_h.recordsAt;
        quint32 index = 0;
        while (at + 6 <= all.n) {
            const quint32 words = all.u32(at);
            const quint16 fn = all.u16(at + 4);
            // The view covers just this record, so offsets in record count from its size field and
            // its parameters begin at byte 6.
            View r = all.sub(at, qsizetype(words) * 2);
            ++index;
            try {
                if (!record(fn, r))
                    break;
            } catch (const View::Overrun &) {
                // An overrun says nothing about where it happened, so it is turned into a message
                // with the record's number (from 1), function and offset.
                fail(QStringLiteral("Metafile record %1 (function 0x%2) at offset %3 is corrupt")
                         .arg(index)
                         .arg(fn, 4, 16, QLatin1Char('0'))
                         .arg(at));
            }
            at += qsizetype(words) * 2;
        }
    }

private:
    // Parameter words start after size and function.
    static qint16 p(const View &r, int i) { return r.i16(6 + 2 * qsizetype(i)); }
    // For slot numbers, counts and flags, where a value above 32767 must not turn negative.
    static quint16 pu(const View &r, int i) { return r.u16(6 + 2 * qsizetype(i)); }
    // Takes two parameter words, so the parameter after it is i + 2.
    static quint32 pu32(const View &r, int i) { return r.u32(6 + 2 * qsizetype(i)); }
    static qsizetype params(const View &r) { return (r.n - 6) / 2; }

    // Rectangle stored as bottom, right, top, left from parameter i.
    static TRect revRect(const View &r, int i) { return TRect(p(r, i + 3), p(r, i + 2), p(r, i + 1), p(r, i)); }

    // Puts the object into the lowest free slot, which is the number later records use for it.
    // With slots 0 to 2 taken and 1 deleted, the next object becomes 1. Each create record must
    // therefore add something, even when its content can't be read, or the numbers after it would
    // shift.
    void addObject(const GdiObject &o)
    {
        for (size_t i = 0; i < m_objects.size(); ++i)
            if (m_objects[i].kind == GdiObject::None) {
                m_objects[i] = o;
                return;
            }
        // A table fuller than its header says: ignore the object.
    }

    // Reads n points stored x first, unlike the single coordinates of most records, which have y
    // first.
    std::vector<TPoint> pointsAt(const View &r, int firstParam, int n)
    {
        // Checked before the vector is allocated, so a false count can't ask for more memory than
        // the record backs. Three points from parameter 1 need 7 parameters.
        if (n < 0 || qint64(firstParam) + qint64(n) * 2 > params(r))
            throw View::Overrun();
        std::vector<TPoint> pts(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            pts[size_t(i)] = TPoint(p(r, firstParam + 2 * i), p(r, firstParam + 2 * i + 1));
        return pts;
    }

    QString ansi(const View &r, qsizetype off, qsizetype len)
    {
        View s = r.sub(off, len);
        return DecodeAnsi(QByteArrayView(reinterpret_cast<const char *>(s.p), s.n));
    }

    // Where the bits of a packed DIB (header, colour table, bits) start; -1
    // for a header this player does not read.
    static qsizetype packedDibBitsOffset(const View &dib, quint32 usage)
    {
        const quint32 hs = dib.u32(0);
        qsizetype bitsOff = qsizetype(hs);
        // With palette colours the table holds 16-bit indexes instead of 4-byte colours.
        const int entry = usage == emf::DIB_PAL_COLORS ? 2 : 4;
        if (hs >= 40 && hs <= 1024) {
            const int bpp = dib.u16(14);
            const quint32 used = dib.u32(32);
            const quint32 compression = dib.u32(16);
            // A 40-byte header is followed by three 4-byte colour masks in this mode; longer
            // headers hold the masks themselves.
            if (compression == emf::BI_BITFIELDS && hs == 40)
                bitsOff += 12;
            // A count of 0 means the full table for the depth. A 4-bit picture with a 40-byte
            // header and RGB colours has 16 entries of 4 bytes, so its bits start at 40 + 64 =
            // 104.
            if (bpp >= 1 && bpp <= 8)
                bitsOff += qsizetype(used ? std::min<quint32>(used, 256) : (1u << bpp)) * entry;
        } else if (hs == 12) {
            const int bpp = dib.u16(10);
            // The old 12-byte header has no colour count, so the table is always full, with 3-byte
            // RGB entries: at 1 bit per pixel the bits start at 12 + 2 * 3 = 18.
            if (bpp >= 1 && bpp <= 8)
                bitsOff += qsizetype(1 << bpp) * (usage == emf::DIB_PAL_COLORS ? 2 : 3);
        } else {
            return -1;
        }
        return bitsOff > dib.n ? -1 : bitsOff;
    }

    // Shared by the bitmap records, which differ in where the coordinates and the DIB start and in
    // whether a source size is stored. Without stretch the source size is the destination's.
    void dibDraw(const View &r, int rop, int firstCoord, bool stretch, qsizetype dibOff,
                 quint32 usage = emf::DIB_RGB_COLORS)
    {
        // Coordinates in reverse order from firstCoord.
        int i = firstCoord;
        qint16 srcH = 0, srcW = 0, ySrc, xSrc, dstH, dstW, yDst, xDst;
        if (stretch) {
            srcH = p(r, i++);
            srcW = p(r, i++);
        }
        ySrc = p(r, i++);
        xSrc = p(r, i++);
        dstH = p(r, i++);
        dstW = p(r, i++);
        yDst = p(r, i++);
        xDst = p(r, i++);
        if (!stretch) {
            srcW = dstW;
            srcH = dstH;
        }
        const TRect dst = TRect::Bounds(xDst, yDst, dstW, dstH);
        // No bitmap in the record: callers pass r.n as dibOff to say so. Just the destination is
        // used then, with a null image.
        if (dibOff >= r.n) {
            m_c.StretchDIBits(dst, QImage(), TRect(), quint32(rop) == BLACKNESS || quint32(rop) == WHITENESS ? quint32(rop) : PATCOPY);
            return;
        }
        View dib = r.sub(dibOff, r.n - dibOff);
        const qsizetype bitsOff = packedDibBitsOffset(dib, usage);
        if (bitsOff < 0)
            return;
        bool down = false;
        // The decoder wants the header with its colour table and the bits as two pieces; down
        // tells whether the rows run from the top.
        QImage img = decodeDib(dib.sub(0, bitsOff), dib.sub(bitsOff, dib.n - bitsOff), usage, false, &down,
                               selectedPalette());
        if (img.isNull())
            return;
        // In a bottom-up DIB ySrc counts from the lowest row, while the image counts from the top.
        // With a height of 100, ySrc 10 and srcH 30 the part starts at row 60.
        const int top = down ? ySrc : img.height() - ySrc - srcH;
        m_c.StretchDIBits(dst, img, TRect::Bounds(xSrc, top, srcW, srcH), quint32(rop));
    }

    // Answers false for the end record only; functions not listed are skipped. Parameters mostly
    // stand in the reverse order of the drawing call's arguments, so y is parameter 0 and x
    // parameter 1.
    bool record(quint16 fn, const View &r)
    {
        using namespace wmf;
        switch (fn) {
        case META_EOF:
            return false;
        case META_SETWINDOWORG:
            m_ms.winOrg = QPointF(p(r, 1), p(r, 0));
            applyTransform();
            break;
        case META_SETWINDOWEXT:
            // A zero extent can't be scaled to the viewport, so such a record leaves the old
            // extent in place.
            if (p(r, 0) != 0 && p(r, 1) != 0) {
                m_ms.winExt = QPointF(p(r, 1), p(r, 0));
                applyTransform();
            }
            break;
        case META_OFFSETWINDOWORG:
            m_ms.winOrg += QPointF(p(r, 1), p(r, 0));
            applyTransform();
            break;
        case META_SCALEWINDOWEXT: {
            const qint16 yd = p(r, 0), yn = p(r, 1), xd = p(r, 2), xn = p(r, 3);
            // Zero divisors can't be used, and zero factors would make the extent zero. The
            // arithmetic is in floating point: an extent of 1001 scaled by 1/2 becomes 500.5.
            if (xd && yd && xn && yn) {
                m_ms.winExt = QPointF(m_ms.winExt.x() * xn / xd, m_ms.winExt.y() * yn / yd);
                applyTransform();
            }
            break;
        }
        case META_SETMAPMODE:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETVIEWPORTORG:
        case META_SCALEVIEWPORTEXT:
            // The viewport is the target rectangle.
            break;
        case META_SETBKMODE:
            m_c.SetBkMode(pu(r, 0) == 1 ? BkMode::Transparent : BkMode::Opaque);
            break;
        case META_SETBKCOLOR:
            m_c.SetBkColor(colorOf(pu32(r, 0)));
            break;
        case META_SETTEXTCOLOR:
            m_c.SetTextColor(colorOf(pu32(r, 0)));
            break;
        case META_SETTEXTALIGN:
            m_c.SetTextAlign(pu(r, 0));
            break;
        case META_SETPOLYFILLMODE:
            m_c.SetPolyFillMode(pu(r, 0) == 2 ? PolyFillMode::Winding : PolyFillMode::Alternate);
            break;
        case META_SETROP2:
            setRop2(pu(r, 0));
            break;
        case META_SAVEDC:
            saveDC();
            break;
        case META_RESTOREDC:
            // Signed, because a negative number names a saved state counted back from the latest.
            restoreDC(p(r, 0));
            break;
        case META_INTERSECTCLIPRECT:
            m_c.IntersectClipRect(revRect(r, 0));
            break;
        case META_EXCLUDECLIPRECT:
            m_c.ExcludeClipRect(revRect(r, 0));
            break;
        case META_SELECTCLIPREGION: {
            const quint16 i = pu(r, 0);
            // A number that is not a region's slot selects no region in Copy mode, instead of
            // being ignored.
            if (i < m_objects.size() && m_objects[i].kind == GdiObject::Region)
                selectObject(i);
            else
                selectClip(nullptr, ClipMode::Copy);
            break;
        }
        case META_CREATEPENINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            const quint16 style = pu(r, 0);
            o.pen.style = penStyleOf(style);
            o.pen.width = std::max<int>(0, p(r, 1));
            // Parameter 2 is passed over: the width is stored as a point, and its y is not used.
            o.pen.color = colorOf(pu32(r, 3));
            // The bits above the low byte hold the end cap and join, which only a geometric pen
            // has. Unknown values fall back to round.
            if (style & 0xFF00) {
                o.pen.geometric = true;
                const quint32 cap = style & emf::PS_ENDCAP_MASK, join = style & emf::PS_JOIN_MASK;
                o.pen.cap = cap == emf::PS_ENDCAP_SQUARE ? PenEndCap::Square : cap == emf::PS_ENDCAP_FLAT ? PenEndCap::Flat : PenEndCap::Round;
                o.pen.join = join == emf::PS_JOIN_BEVEL ? PenJoin::Bevel : join == emf::PS_JOIN_MITER ? PenJoin::Miter : PenJoin::Round;
            }
            // The record carries no dash lengths, so a user-defined style has nothing to draw
            // with.
            if (o.pen.style == PenStyle::User)
                o.pen.style = PenStyle::Solid;
            addObject(o);
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush = brushOf(pu(r, 0), pu32(r, 1), pu(r, 3));
            // The styles after hatched need a picture, which this record does not have.
            if (pu(r, 0) > emf::BS_HATCHED)
                o.brush.style = BrushStyle::Solid;
            addObject(o);
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            // Style, colour usage, then a packed DIB.
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush.color = clGray;
            const quint16 usage = pu(r, 1);
            // The DIB follows two parameter words, at byte 6 + 4 = 10. If it is missing or its
            // header is not read, the gray brush set above is added and still takes its slot.
            if (r.n > 10) {
                View dib = r.sub(10, r.n - 10);
                const qsizetype bitsOff = packedDibBitsOffset(dib, usage);
                if (bitsOff >= 0)
                    o.brush = patternBrush(decodeDib(dib.sub(0, bitsOff), dib.sub(bitsOff, dib.n - bitsOff), usage,
                                                     false, nullptr, selectedPalette()));
            }
            addObject(o);
            break;
        }
        case META_CREATEPATTERNBRUSH: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            // The bitmap is not read; a gray brush stands in so that the slot numbers of later
            // objects stay right.
            o.brush.color = clGray;
            addObject(o);
            break;
        }
        case META_CREATEFONTINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Font;
            o.font.height = p(r, 0);
            o.font.width = p(r, 1);
            // Angles are in tenths of a degree, so 3600 is a full turn: 4500 becomes 900, and -900
            // stays as it is.
            o.font.escapement = p(r, 2) % 3600;
            o.font.orientation = p(r, 3) % 3600;
            o.font.weight = std::clamp<int>(p(r, 4), 0, 1000);
            // After five 16-bit values (bytes 6 to 15) the font goes on in single bytes, so these
            // are read by byte offset.
            o.font.italic = r.u8(16) != 0;
            o.font.underline = r.u8(17) != 0;
            o.font.strikeOut = r.u8(18) != 0;
            o.font.charset = r.u8(19);
            o.font.pitchAndFamily = r.u8(23);
            qsizetype len = 0;
            // The face name ends at a zero byte, after 32 bytes or at the end of the record,
            // whichever comes first; a missing terminator is no error.
            while (24 + len < r.n && len < 32 && r.u8(24 + len))
                ++len;
            QString name = ansi(r, 24, len);
            o.font.name = name.isEmpty() ? QStringLiteral("Arial") : name;
            addObject(o);
            break;
        }
        case META_CREATEREGION: {
            GdiObject o;
            o.kind = GdiObject::Region;
            // Bounding box of the region (its scan lines are not needed for clipping here).
            TRect b(p(r, 7), p(r, 8), p(r, 9), p(r, 10));
            b = b.Normalized();
            // An empty box leaves the region empty, but the object is added all the same to hold
            // its slot.
            if (!b.IsEmpty())
                o.region = QRegion(b.toQRect());
            addObject(o);
            break;
        }
        case META_CREATEPALETTE: {
            GdiObject o;
            o.kind = GdiObject::Palette;
            o.palette = paletteEntries(r, 10, pu(r, 1));
            addObject(o);
            break;
        }
        case META_SELECTPALETTE: {
            const quint16 i = pu(r, 0);
            // Only the slot number is kept, and a slot holding something else is ignored. The
            // palette counts when later DIBs are decoded.
            if (i < m_objects.size() && m_objects[i].kind == GdiObject::Palette)
                m_ms.palette = i;
            break;
        }
        case META_SETPALENTRIES:
            // The record names no palette; it changes the selected one, and a negative slot means
            // none is selected.
            if (m_ms.palette >= 0)
                setPaletteEntries(quint32(m_ms.palette), pu(r, 0), paletteEntries(r, 10, pu(r, 1)));
            break;
        case META_RESIZEPALETTE:
            if (m_ms.palette >= 0)
                resizePalette(quint32(m_ms.palette), pu(r, 0));
            break;
        case META_SELECTOBJECT:
            selectObject(pu(r, 0));
            break;
        case META_DELETEOBJECT: {
            const quint16 i = pu(r, 0);
            if (i < m_objects.size())
                m_objects[i] = GdiObject();
            break;
        }
        case META_MOVETO:
            m_c.MoveTo(p(r, 1), p(r, 0));
            break;
        case META_LINETO:
            m_c.LineTo(p(r, 1), p(r, 0));
            break;
        case META_RECTANGLE:
            m_c.Rectangle(revRect(r, 0));
            break;
        case META_ELLIPSE:
            m_c.Ellipse(revRect(r, 0));
            break;
        case META_ROUNDRECT:
            // The corner's height and width come first, so the rectangle starts at parameter 2.
            m_c.RoundRect(revRect(r, 2), p(r, 1), p(r, 0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            // The end point is stored before the start point, each with y first, and the rectangle
            // follows from parameter 4.
            const TPoint e(p(r, 1), p(r, 0)), s(p(r, 3), p(r, 2));
            arcCall(fn == META_ARC ? emf::EMR_ARC : fn == META_PIE ? emf::EMR_PIE : emf::EMR_CHORD, revRect(r, 4), s, e);
            break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            // The count is read as signed; pointsAt refuses a negative one.
            std::vector<TPoint> pts = pointsAt(r, 1, p(r, 0));
            if (fn == META_POLYGON)
                m_c.Polygon(pts);
            else
                m_c.Polyline(pts);
            break;
        }
        case META_POLYPOLYGON: {
            const int n = pu(r, 0);
            // The list of counts must fit in the record before room is made for it.
            if (n + 1 > params(r))
                throw View::Overrun();
            std::vector<int> counts(static_cast<size_t>(n));
            int total = 0;
            for (int i = 0; i < n; ++i)
                total += counts[size_t(i)] = pu(r, 1 + i);
            // The points of all polygons follow the counts in one run. With two polygons of 4 and
            // 3 points, 7 points are read from parameter 3.
            m_c.PolyPolygon(pointsAt(r, 1 + n, total), counts);
            break;
        }
        case META_SETPIXEL: {
            // The pixel is filled with a brush of its own colour, so the selected brush is put
            // back for the records that follow.
            CanvasBrush saved = m_c.brush();
            m_c.setBrush({colorOf(pu32(r, 0)), BrushStyle::Solid});
            m_c.FillRect(TRect::Bounds(p(r, 3), p(r, 2), 1, 1));
            m_c.setBrush(saved);
            break;
        }
        case META_TEXTOUT: {
            const int len = p(r, 0);
            if (len < 0)
                throw View::Overrun();
            // The text is padded to whole words and y and x come after it. With 5 characters it
            // takes 3 words, so y is parameter 4 and x parameter 5.
            const int strWords = (len + 1) / 2;
            QString text = ansi(r, 8, len);
            m_c.TextOut(p(r, 2 + strWords), p(r, 1 + strWords), text);
            break;
        }
        case META_EXTTEXTOUT: {
            const qint16 y = p(r, 0), x = p(r, 1), n = p(r, 2);
            const quint16 opts = pu(r, 3);
            if (n < 0)
                throw View::Overrun();
            qsizetype off = 6 + 8;
            TRect rc;
            // The rectangle is stored only when one of these flags is set, and everything after it
            // moves by its 8 bytes. Its order is left, top, right, bottom, so revRect does not fit
            // here.
            const bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
            if (hasRect) {
                rc = TRect(r.i16(off), r.i16(off + 2), r.i16(off + 4), r.i16(off + 6));
                off += 8;
            }
            QString text = ansi(r, off, n);
            // Skips the text with its padding: 5 bytes take 6.
            off += (n + 1) / 2 * 2;
            std::vector<int> dx;
            // The spacings are optional and count bytes of the text. They are used only if all are
            // there and each byte became one character; with a double-byte character set the two
            // counts differ.
            if (off + qsizetype(n) * 2 <= r.n && text.size() == n) {
                dx.resize(size_t(n));
                for (int i = 0; i < n; ++i)
                    dx[size_t(i)] = r.i16(off + 2 * i);
            }
            const unsigned o = opts & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING);
            m_c.ExtTextOut(x, y, o, hasRect ? &rc : nullptr, text, dx);
            break;
        }
        case META_PATBLT: {
            const quint32 rop = pu32(r, 0);
            const TRect d = TRect::Bounds(p(r, 5), p(r, 4), p(r, 3), p(r, 2));
            m_c.StretchDIBits(d, QImage(), TRect(), rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT ? rop : PATCOPY);
            break;
        }
        case META_STRETCHDIB:
            // rop, usage, then the stretch coordinates, then the DIB.
            dibDraw(r, int(pu32(r, 0)), 3, true, 6 + 2 * 11, pu(r, 2));
            break;
        case META_DIBSTRETCHBLT: {
            // The high byte of the function number is the count of parameter words in the form
            // without a bitmap, and 3 words hold size and function. That form has a reserved word
            // before the destination, so coordinates are read one word later; the source values
            // are then not used.
            const bool noBitmap = r.n / 2 == (fn >> 8) + 3;
            if (noBitmap)
                dibDraw(r, int(pu32(r, 0)), 3, true, r.n);
            else
                dibDraw(r, int(pu32(r, 0)), 2, true, 6 + 2 * 10);
            break;
        }
        case META_DIBBITBLT: {
            // Same test as for the stretched form: function 0x0940 without a bitmap is 9 + 3 = 12
            // words long.
            const bool noBitmap = r.n / 2 == (fn >> 8) + 3;
            if (noBitmap)
                dibDraw(r, int(pu32(r, 0)), 3, false, r.n);
            else
                dibDraw(r, int(pu32(r, 0)), 2, false, 6 + 2 * 8);
            break;
        }
        case META_SETDIBTODEV: {
            const qint16 ySrc = p(r, 3), xSrc = p(r, 4), h = p(r, 5), w = p(r, 6), yd = p(r, 7), xd = p(r, 8);
            View dib = r.sub(6 + 2 * 9, r.n - (6 + 2 * 9));
            const qsizetype bitsOff = packedDibBitsOffset(dib, pu(r, 0));
            if (bitsOff < 0)
                break;
            bool down = false;
            QImage img = decodeDib(dib.sub(0, bitsOff), dib.sub(bitsOff, dib.n - bitsOff), pu(r, 0), false, &down,
                                   selectedPalette());
            if (!img.isNull())
                m_c.StretchDIBits(TRect::Bounds(xd, yd, w, h), img,
                                  TRect::Bounds(xSrc, down ? ySrc : img.height() - ySrc - h, w, h), SRCCOPY);
            break;
        }
        default:
            break;
        }
        return true;
    }

    // Refers to the caller's bytes, which PlayWmf holds until run is done.
    const QByteArray &m_data;
    WmfHeader m_h;
};

} // namespace
} // namespace emfplay

void EmfPlayer::PlayWmf(Canvas &canvas, const QByteArray &bytes, const TRect &dest)
{
    // Must come first: the player takes its window, table size and first record from this header.
    emfplay::WmfHeader h = emfplay::readWmfHeader(bytes);
    emfplay::WmfPlay play(canvas, bytes, h, dest);
    play.run();
}
