/*
 * Checks an enhanced metafile and replays its records onto a Canvas, fitted into a destination
 * rectangle. readEmfHeader first validates the header and walks the whole record chain; EmfPlay
 * then works out the placement, and its run loop hands one record at a time to record, which
 * changes state or draws. Records share the mapping state, the object table, the open path and the
 * canvas's own pen, brush and position, so they must be played in file order. Structural errors
 * are raised through fail, while handlers throw View::Overrun, which run turns into such a
 * failure.
 */
#include "platform/EmfPlayer_p.h"

namespace emfplay {

// Returns the header fields only after the whole chain has been checked, so the player can step
// from record to record without testing sizes again. The checks count on fail not returning, since
// each following line uses what was just verified.
EmfHeader readEmfHeader(const QByteArray &data)
{
    if (data.isEmpty())
        fail(QStringLiteral("The metafile is empty"));
    if (data.size() > EmfPlayer::MaxBytes)
        fail(QStringLiteral("The metafile is too large"));
    View v{reinterpret_cast<const uchar *>(data.constData()), data.size()};
    // The fields read below end at offset 88, the device height in millimetres being the last.
    if (v.n < 88)
        fail(QStringLiteral("The enhanced metafile header is truncated"));
    if (v.u32(0) != emf::EMR_HEADER || v.u32(40) != emf::ENHMETA_SIGNATURE)
        fail(QStringLiteral("The data is not an enhanced metafile"));
    // The header is itself the first record, so its size must be a multiple of four and lie within
    // the data, like that of any other.
    const quint32 hsize = v.u32(4);
    if (hsize < 88 || hsize % 4 || hsize > quint64(v.n))
        fail(QStringLiteral("The enhanced metafile header has an invalid size"));
    EmfHeader h;
    h.bounds = TRect(v.i32(8), v.i32(12), v.i32(16), v.i32(20));
    h.frame = TRect(v.i32(24), v.i32(28), v.i32(32), v.i32(36));
    h.bytes = v.u32(48);
    h.records = v.u32(52);
    h.handles = v.u16(56);
    const quint32 nDesc = v.u32(60), offDesc = v.u32(64);
    h.devicePx = QSize(v.i32(72), v.i32(76));
    h.deviceMm = QSize(v.i32(80), v.i32(84));
    // The description is optional, and one that does not fit inside the header is left out rather
    // than refused. Its length counts 16-bit characters: 20 of them at offset 100 need a header of
    // at least 140 bytes.
    if (nDesc > 0 && nDesc < 4096 && offDesc >= 88 && quint64(offDesc) + quint64(nDesc) * 2 <= hsize) {
        for (quint32 i = 0; i < nDesc; ++i) {
            quint16 ch = v.u16(offDesc + 2 * i);
            // Zeros separate the parts of the text and become bars, and the bars at the end are
            // cut off: "App", zero, "Title", zero, zero reads "App|Title".
            h.description.append(ch ? QChar(ch) : QChar(QLatin1Char('|')));
        }
        while (h.description.endsWith(QLatin1Char('|')))
            h.description.chop(1);
    }
    // Walk the record chain: every size sane and inside the data, ending in EOF.
    qsizetype at = 0;
    quint32 count = 0;
    bool eof = false;
    while (at < v.n) {
        // Type and size take eight bytes, so a shorter rest cannot be a record.
        if (v.n - at < 8)
            fail(QStringLiteral("The enhanced metafile is truncated at offset %1").arg(at));
        const quint32 type = v.u32(at), size = v.u32(at + 4);
        // The minimum of eight guarantees that the walk moves forward; a size of zero would
        // otherwise loop for ever. The message counts records from one.
        if (size < 8 || size % 4 || qint64(size) > v.n - at)
            fail(QStringLiteral("Metafile record %1 at offset %2 has an invalid size (%3)").arg(count + 1).arg(at).arg(size));
        ++count;
        at += size;
        // The walk ends at the first end record, so bytes after it are not examined. Playback
        // stops at the same record.
        if (type == emf::EMR_EOF) {
            eof = true;
            break;
        }
    }
    if (!eof)
        fail(QStringLiteral("The enhanced metafile is truncated: it has no end record"));
    return h;
}

namespace {

// Plays one metafile once. The mapping, path and object state come from PlayerBase; this class
// adds the reading of the record layouts.
class EmfPlay : public PlayerBase {
public:
    EmfPlay(Canvas &c, const QByteArray &data, const EmfHeader &h, const TRect &dest)
        : PlayerBase(c), m_data(data), m_h(h)
    {
        // Without usable device sizes the ratio keeps the value PlayerBase gave it, which avoids a
        // division by zero.
        if (h.devicePx.width() > 0 && h.deviceMm.width() > 0)
            m_pxPerMmX = double(h.devicePx.width()) / h.deviceMm.width();
        if (h.devicePx.height() > 0 && h.deviceMm.height() > 0)
            m_pxPerMmY = double(h.devicePx.height()) / h.deviceMm.height();
        // The frame is in hundredths of a millimetre and becomes device pixels. A device of 1920
        // pixels over 480 mm has 4 pixels per mm, so a frame width of 10000 gives 400 pixels.
        double fl = h.frame.Left * m_pxPerMmX / 100, ft = h.frame.Top * m_pxPerMmY / 100;
        double fw = (double(h.frame.Right) - h.frame.Left) * m_pxPerMmX / 100;
        double fh = (double(h.frame.Bottom) - h.frame.Top) * m_pxPerMmY / 100;
        // Frames are whole 0.01 mm; the pictures they describe are whole pixels.
        fl = std::nearbyint(fl), ft = std::nearbyint(ft), fw = std::nearbyint(fw), fh = std::nearbyint(fh);
        // Written as a negation so that a NaN size also takes the fallback. The bounds include
        // their last pixel, hence the added one: 0 to 99 is 100 pixels wide.
        if (!(fw > 0 && fh > 0)) {
            fl = h.bounds.Left, ft = h.bounds.Top;
            fw = double(h.bounds.Right) - h.bounds.Left + 1;
            fh = double(h.bounds.Bottom) - h.bounds.Top + 1;
        }
        double sx = fw > 0 ? dest.Width() / fw : 1, sy = fh > 0 ? dest.Height() / fh : 1;
        sx = finiteOr(sx, 1), sy = finiteOr(sy, 1);
        // The offset moves the frame's top left corner onto that of dest. With fl = 100, sx = 0.5
        // and dest.Left = 20 the offset is -30, and x = 100 maps to 50 - 30 = 20.
        m_placement = QTransform(sx, 0, 0, sy, dest.Left - fl * sx, dest.Top - ft * sy);
        limitClipWork(dest);
        // The table gets its size from the header's handle count and does not grow while records
        // create objects. It has at least one slot, because slot 0 exists but is not given to
        // created objects.
        m_objects.resize(std::max<quint32>(h.handles, 1));
        applyTransform();
    }

    // Relies on the chain checked by readEmfHeader: sizes are at least eight and inside the data,
    // so the loop advances and meets the end record.
    void run()
    {
        View all{reinterpret_cast<const uchar *>(m_data.constData()), m_data.size()};
        qsizetype at = 0;
        quint32 index = 0;
        while (at + 8 <= all.n) {
            const quint32 type = all.u32(at), size = all.u32(at + 4);
            // Handlers see only their own record. Offsets in them count from its start, and the
            // type and size fields take the first eight bytes.
            View r = all.sub(at, size);
            ++index;
            try {
                if (!record(type, r))
                    break;
            } catch (const View::Overrun &) {
                // A handler that reads too far ends the whole playback with the record's position.
                // What earlier records drew is not taken back.
                fail(QStringLiteral("Metafile record %1 (type %2) at offset %3 is corrupt").arg(index).arg(type).arg(at));
            }
            at += size;
        }
    }

private:
    TRect rectAt(const View &r, qsizetype off) const
    {
        return TRect(r.c32(off), r.c32(off + 4), r.c32(off + 8), r.c32(off + 12));
    }

    // Points of a poly record: count at off, points after it.
    std::vector<TPoint> points(const View &r, qsizetype countOff, qsizetype ptsOff, bool small, quint32 *countOut = nullptr)
    {
        // The count is compared with the bytes present before the vector is allocated, so a
        // corrupt count cannot ask for a huge block. Three small points need 12 bytes, three large
        // ones 24.
        const quint32 n = r.u32(countOff);
        const qsizetype each = small ? 4 : 8;
        if (qint64(n) * each > r.n - ptsOff)
            throw View::Overrun();
        std::vector<TPoint> pts(n);
        for (quint32 i = 0; i < n; ++i) {
            const qsizetype o = ptsOff + qsizetype(i) * each;
            pts[i] = small ? TPoint(r.i16(o), r.i16(o + 2)) : TPoint(r.c32(o), r.c32(o + 4));
        }
        if (countOut)
            *countOut = n;
        return pts;
    }

    // Continues from the current position, either into the open path or directly on the canvas,
    // and leaves the position at the last point so that the next record can carry on from there.
    void polyTo(quint32 type, const std::vector<TPoint> &pts)
    {
        const bool bezier = type == emf::EMR_POLYBEZIERTO || type == emf::EMR_POLYBEZIERTO16;
        if (pts.empty())
            return;
        if (m_inPath) {
            // A path without elements has no start yet, so it begins at the canvas position.
            if (m_path.elementCount() == 0)
                m_path.moveTo(QPointF(m_c.PenPos().X, m_c.PenPos().Y));
            if (bezier) {
                // Each curve takes three points; a rest of one or two is dropped. Seven points
                // give two curves.
                for (size_t i = 0; i + 2 < pts.size(); i += 3)
                    m_path.cubicTo(QPointF(pts[i].X, pts[i].Y), QPointF(pts[i + 1].X, pts[i + 1].Y),
                                   QPointF(pts[i + 2].X, pts[i + 2].Y));
            } else {
                for (const TPoint &p : pts)
                    m_path.lineTo(QPointF(p.X, p.Y));
            }
        } else {
            std::vector<TPoint> all;
            all.reserve(pts.size() + 1);
            // The canvas calls expect the starting point in the list, whereas the record holds
            // only the points after it.
            all.push_back(m_c.PenPos());
            all.insert(all.end(), pts.begin(), pts.end());
            if (bezier)
                m_c.PolyBezier(all);
            else
                m_c.Polyline(all);
        }
        m_c.MoveTo(pts.back().X, pts.back().Y);
    }

    // Adds a separate figure that starts at its own first point and, unlike polyTo, leaves the
    // canvas position alone. A curve list holds one start and then groups of three, so seven
    // points make two curves.
    void addPolyToPath(const std::vector<TPoint> &pts, bool close, bool bezier)
    {
        if (pts.empty())
            return;
        m_path.moveTo(QPointF(pts[0].X, pts[0].Y));
        if (bezier) {
            for (size_t i = 1; i + 2 < pts.size(); i += 3)
                m_path.cubicTo(QPointF(pts[i].X, pts[i].Y), QPointF(pts[i + 1].X, pts[i + 1].Y),
                               QPointF(pts[i + 2].X, pts[i + 2].Y));
        } else {
            for (size_t i = 1; i < pts.size(); ++i)
                m_path.lineTo(QPointF(pts[i].X, pts[i].Y));
        }
        if (close)
            m_path.closeSubpath();
    }

    // The region block has a 32-byte header with the rectangle count at offset 8, followed by 16
    // bytes for each rectangle. A block shorter than its header gives an empty region, while a
    // count that does not fit is treated as corruption.
    QRegion regionData(const View &r, qsizetype off, qsizetype len)
    {
        View d = r.sub(off, len);
        if (d.n < 32)
            return QRegion();
        const quint32 n = d.u32(8);
        if (qint64(n) * 16 > d.n - 32)
            throw View::Overrun();
        // Rectangles of foreign regions need not be sorted or disjoint, so
        // they are united one by one; very long lists count as their bounds.
        QRegion rgn;
        QRect bounds;
        for (quint32 i = 0; i < n; ++i) {
            TRect t = rectAt(d, 32 + qsizetype(i) * 16).Normalized();
            // Empty rectangles are skipped, so they do not stretch the bounds either.
            if (t.IsEmpty())
                continue;
            bounds = bounds.united(t.toQRect());
            if (n <= 2048)
                rgn += t.toQRect();
        }
        return n <= 2048 ? rgn : QRegion(bounds);
    }

    // Stores a created object under the handle the record names, replacing what was there. Slot 0
    // and handles past the table are ignored. Creating does not select: a later record has to do
    // that.
    void handleObject(quint32 ih, const GdiObject &o)
    {
        if (ih >= 1 && ih < m_objects.size())
            m_objects[ih] = o;
    }

    // Reads the bitmap records in three layouts and passes the picture on to the canvas. A bitmap
    // that decodeDib cannot handle skips the record, but offsets that leave the record throw and
    // end playback.
    void bitmapRecord(quint32 type, const View &r)
    {
        if (type == emf::EMR_STRETCHDIBITS) {
            const TRect dst = TRect::Bounds(r.c32(24), r.c32(28), r.c32(72), r.c32(76));
            const qint32 xs = r.c32(32), ys = r.c32(36), cxs = r.c32(40), cys = r.c32(44);
            const quint32 offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
            const quint32 usage = r.u32(64), rop = r.u32(68);
            if (cbBmi == 0) {
                // With no bitmap, the raster operation alone decides the result, so it goes to the
                // canvas with a null image.
                m_c.StretchDIBits(dst, QImage(), TRect(), rop);
                return;
            }
            bool down = false;
            QImage img = decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), usage, false, &down, selectedPalette());
            if (img.isNull())
                return;
            // In bottom-up bitmaps ys counts from the lowest row, but the decoded image starts at
            // the top. With height 100, ys = 10 and cys = 30 the source begins at row 60.
            const int top = down ? ys : img.height() - ys - cys;
            m_c.StretchDIBits(dst, img, TRect::Bounds(xs, top, cxs, cys), rop);
            return;
        }
        if (type == emf::EMR_SETDIBITSTODEVICE) {
            const qint32 xd = r.c32(24), yd = r.c32(28), xs = r.c32(32), ys = r.c32(36), cxs = r.c32(40), cys = r.c32(44);
            const quint32 offBmi = r.u32(48), cbBmi = r.u32(52), offBits = r.u32(56), cbBits = r.u32(60);
            bool down = false;
            QImage img = decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), r.u32(64), false, &down, selectedPalette());
            if (img.isNull())
                return;
            const int top = down ? ys : img.height() - ys - cys;
            // This record has no destination size of its own, so the source extent serves for both
            // and the picture is not scaled in logical units.
            m_c.StretchDIBits(TRect::Bounds(xd, yd, cxs, cys), img, TRect::Bounds(xs, top, cxs, cys), SRCCOPY);
            return;
        }
        // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT share the first fields.
        const TRect dst = TRect::Bounds(r.c32(24), r.c32(28), r.c32(32), r.c32(36));
        // The field at offset 40 has three meanings: a raster operation, the blend settings for
        // EMR_ALPHABLEND, or the transparent colour for EMR_TRANSPARENTBLT.
        const quint32 rop = r.u32(40);
        const qint32 xs = r.c32(44), ys = r.c32(48);
        const quint32 usage = r.u32(80), offBmi = r.u32(84), cbBmi = r.u32(88), offBits = r.u32(92), cbBits = r.u32(96);
        qint32 cxs = dst.Width(), cys = dst.Height();
        // EMR_BITBLT has no source extents in its record and copies at the destination's size;
        // offsets 100 and 104 are read only for the other types.
        if (type != emf::EMR_BITBLT) {
            cxs = r.c32(100);
            cys = r.c32(104);
        }
        if (cbBmi == 0) {
            // Without a source, only the operations that need neither bitmap nor brush pass
            // through; any other becomes a fill with the current brush. Blended and transparent
            // records draw nothing here.
            if (type == emf::EMR_BITBLT || type == emf::EMR_STRETCHBLT)
                m_c.StretchDIBits(dst, QImage(), TRect(), rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT ? rop : PATCOPY);
            return;
        }
        // The top byte of the blend settings tells whether pixels carry alpha, and bits 16 to 23
        // hold the overall opacity. The value 0x01800000 means alpha per pixel with an opacity of
        // 128.
        const bool alpha = type == emf::EMR_ALPHABLEND && ((rop >> 24) & emf::AC_SRC_ALPHA);
        QImage img = decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), usage, alpha, nullptr, selectedPalette());
        if (img.isNull())
            return;
        const TRect src = TRect::Bounds(xs, ys, cxs, cys);
        if (type == emf::EMR_ALPHABLEND)
            m_c.AlphaBlend(dst, img, src, int((rop >> 16) & 0xFF), alpha);
        else if (type == emf::EMR_TRANSPARENTBLT)
            m_c.DrawTransparent(dst, img, src, colorOf(rop));
        else
            m_c.StretchDIBits(dst, img, src, rop);
    }

    // Decodes the string and its optional spacing, then draws both with a single ExtTextOut call.
    // The offsets of string and spacing count from the start of the record.
    void textRecord(quint32 type, const View &r)
    {
        const qint32 x = r.c32(36), y = r.c32(40);
        const quint32 n = r.u32(44), offString = r.u32(48), options = r.u32(52);
        const TRect rc = rectAt(r, 56);
        const quint32 offDx = r.u32(72);
        const bool wide = type == emf::EMR_EXTTEXTOUTW;
        // The limit of about a million characters is checked before the text is resized.
        if (n > 1u << 20)
            throw View::Overrun();
        QString text;
        if (wide) {
            View s = r.sub(offString, qsizetype(n) * 2);
            text.resize(n);
            for (quint32 i = 0; i < n; ++i)
                text[i] = QChar(s.u16(2 * i));
        } else {
            View s = r.sub(offString, n);
            text = DecodeAnsi(QByteArrayView(reinterpret_cast<const char *>(s.p), s.n));
        }
        std::vector<int> dx;
        // With pairs, each character has a horizontal and a vertical step. Only the first is read,
        // and the stride of eight skips the other.
        const qsizetype step = (options & 0x2000) ? 8 : 4; // ETO_PDY pairs
        // Spacing that does not fit in the record is left out and the text is still drawn, unlike
        // a string that does not fit.
        if (offDx && qint64(offDx) + qint64(n) * step <= r.n && n > 0) {
            dx.resize(n);
            for (quint32 i = 0; i < n; ++i)
                dx[i] = r.c32(offDx + qsizetype(i) * step);
            // The record has one distance for each byte. If decoding joined bytes into fewer
            // characters, the distances no longer match and are dropped.
            if (!wide && text.size() != qsizetype(n))
                dx.clear();
        }
        unsigned opts = options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING);
        if (options & 0x10) {
            // Glyph indexes of the recording device's font cannot be mapped
            // to characters: only the opaque rectangle is kept.
            text.clear();
            dx.clear();
        }
        // The rectangle counts only for an opaque background or clipping; otherwise the canvas
        // gets none.
        m_c.ExtTextOut(x, y, opts, (opts & (ETO_OPAQUE | ETO_CLIPPED)) ? &rc : nullptr, text, dx);
    }

    // Rectangles as bands of interpolated colour, triangles in their mean colour.
    void gradientRecord(const View &r)
    {
        // The vertices start at offset 36 with 16 bytes each, and the mesh follows them. Mode 2
        // has triangles of three indexes; the other modes have rectangles of two.
        const quint32 nVer = r.u32(24), nTri = r.u32(28), mode = r.u32(32);
        const qsizetype verOff = 36;
        if (qint64(nVer) * 16 > r.n - verOff)
            throw View::Overrun();
        struct Vertex {
            qint32 x, y;
            int rgb[3];
        };
        std::vector<Vertex> v(nVer);
        for (quint32 i = 0; i < nVer; ++i) {
            const qsizetype o = verOff + qsizetype(i) * 16;
            // Colour channels are 16 bits wide with the useful part in the high byte: 0xFF00
            // becomes 255.
            v[i] = Vertex{r.c32(o), r.c32(o + 4), {r.u16(o + 8) >> 8, r.u16(o + 10) >> 8, r.u16(o + 12) >> 8}};
        }
        const qsizetype meshOff = verOff + qsizetype(nVer) * 16;
        const qsizetype each = mode == 2 ? 12 : 8;
        if (qint64(nTri) * each > r.n - meshOff)
            throw View::Overrun();
        const CanvasBrush savedBrush = m_c.brush();
        const CanvasPen savedPen = m_c.pen();
        // Without a pen the triangles get no outline, which would show as seams between
        // neighbours. Pen and brush are put back after the loop.
        m_c.pen().style = PenStyle::Null;
        auto colorAt = [](const Vertex &a, const Vertex &b, double t) {
            return RGBColor(int(std::lround(a.rgb[0] + (b.rgb[0] - a.rgb[0]) * t)),
                            int(std::lround(a.rgb[1] + (b.rgb[1] - a.rgb[1]) * t)),
                            int(std::lround(a.rgb[2] + (b.rgb[2] - a.rgb[2]) * t)));
        };
        for (quint32 i = 0; i < nTri && i < 65536; ++i) {
            const qsizetype o = meshOff + qsizetype(i) * each;
            const quint32 a = r.u32(o), b = r.u32(o + 4);
            if (mode == 2) {
                const quint32 c = r.u32(o + 8);
                // Indexes come straight from the file, so a triangle that names a missing vertex
                // is skipped and the rest are still drawn. Rectangles are treated the same way
                // below.
                if (a >= nVer || b >= nVer || c >= nVer)
                    continue;
                Vertex m = v[a];
                for (int k = 0; k < 3; ++k)
                    m.rgb[k] = (v[a].rgb[k] + v[b].rgb[k] + v[c].rgb[k]) / 3;
                // With the same vertex twice and t = 0, colorAt simply turns the mean into a
                // colour.
                m_c.brush() = {colorAt(m, m, 0), BrushStyle::Solid};
                m_c.Polygon({TPoint(v[a].x, v[a].y), TPoint(v[b].x, v[b].y), TPoint(v[c].x, v[c].y)});
                continue;
            }
            if (a >= nVer || b >= nVer)
                continue;
            const TRect box = TRect(v[a].x, v[a].y, v[b].x, v[b].y).Normalized();
            const bool vertical = mode == 1;
            const int extent = vertical ? box.Height() : box.Width();
            // One band for each unit of extent, at most 256. The lower limit of one avoids a
            // division by zero for an empty box.
            const int steps = std::clamp(extent, 1, 256);
            for (int k = 0; k < steps; ++k) {
                // Each band ends where the next begins, so no gaps appear. With extent 600 and 256
                // steps the edges run 0, 2, 4, 7. The 64-bit product keeps large extents from
                // overflowing.
                const int from = int(qint64(extent) * k / steps), to = int(qint64(extent) * (k + 1) / steps);
                // Dividing by steps - 1 gives the first band exactly the colour of a and the last
                // exactly that of b.
                m_c.brush() = {colorAt(v[a], v[b], steps > 1 ? double(k) / (steps - 1) : 0), BrushStyle::Solid};
                m_c.FillRect(vertical ? TRect(box.Left, box.Top + from, box.Right, box.Top + to)
                                      : TRect(box.Left + from, box.Top, box.Left + to, box.Bottom));
            }
        }
        m_c.setBrush(savedBrush);
        m_c.setPen(savedPen);
    }

    // false at the end record.
    bool record(quint32 type, const View &r)
    {
        using namespace emf;
        switch (type) {
        case EMR_HEADER:
            break;
        case EMR_EOF:
            return false;
        // ---- mapping ----
        case EMR_SETMAPMODE:
            // Every mapping record follows the same pattern: change m_ms, then call
            // applyTransform, so that later drawing uses the new mapping.
            m_ms.mapMode = r.u32(8);
            applyTransform();
            break;
        case EMR_SETWINDOWEXTEX:
            m_ms.winExt = QPointF(r.i32(8), r.i32(12));
            applyTransform();
            break;
        case EMR_SETWINDOWORGEX:
            m_ms.winOrg = QPointF(r.i32(8), r.i32(12));
            applyTransform();
            break;
        case EMR_SETVIEWPORTEXTEX:
            m_ms.vpExt = QPointF(r.i32(8), r.i32(12));
            applyTransform();
            break;
        case EMR_SETVIEWPORTORGEX:
            m_ms.vpOrg = QPointF(r.i32(8), r.i32(12));
            applyTransform();
            break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            const qint32 xn = r.i32(8), xd = r.i32(12), yn = r.i32(16), yd = r.i32(20);
            // A zero divisor in either direction leaves both extents unchanged. Otherwise an
            // extent of 200 scaled by 1/2 becomes 100.
            if (xd != 0 && yd != 0) {
                QPointF &e = type == EMR_SCALEVIEWPORTEXTEX ? m_ms.vpExt : m_ms.winExt;
                e = QPointF(e.x() * xn / xd, e.y() * yn / yd);
                applyTransform();
            }
            break;
        }
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            XForm x{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
            QTransform t = x.toQTransform();
            bool ok = std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
                      std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
            if (type == EMR_SETWORLDTRANSFORM) {
                // A matrix with infinite or NaN values, or one that cannot be inverted, is ignored
                // and the previous one stays in force.
                if (ok && t.isInvertible())
                    m_ms.world = t;
            } else {
                // QTransform maps row vectors, so in a product the left factor acts first: a left
                // multiply applies the record's matrix before the current one. Identity ignores
                // the matrix in the record, and an unknown mode changes nothing.
                const quint32 mode = r.u32(32);
                QTransform n = m_ms.world;
                if (mode == MWT_IDENTITY)
                    n = QTransform();
                else if (ok && mode == MWT_LEFTMULTIPLY)
                    n = t * m_ms.world;
                else if (ok && mode == MWT_RIGHTMULTIPLY)
                    n = m_ms.world * t;
                // The product is tested as well, since multiplying can lose invertibility through
                // rounding or overflow.
                if (n.isInvertible())
                    m_ms.world = n;
            }
            applyTransform();
            break;
        }
        // ---- device-context values ----
        case EMR_SETBKMODE:
            m_c.SetBkMode(r.u32(8) == 1 ? BkMode::Transparent : BkMode::Opaque);
            break;
        case EMR_SETBKCOLOR:
            m_c.SetBkColor(colorOf(r.u32(8)));
            break;
        case EMR_SETTEXTCOLOR:
            m_c.SetTextColor(colorOf(r.u32(8)));
            break;
        case EMR_SETTEXTALIGN:
            m_c.SetTextAlign(r.u32(8));
            break;
        case EMR_SETPOLYFILLMODE:
            m_c.SetPolyFillMode(r.u32(8) == 2 ? PolyFillMode::Winding : PolyFillMode::Alternate);
            break;
        case EMR_SETROP2:
            setRop2(r.u32(8));
            break;
        case EMR_SETARCDIRECTION:
            m_ms.arcClockwise = r.u32(8) == 2;
            break;
        case EMR_SAVEDC:
            saveDC();
            break;
        case EMR_RESTOREDC:
            restoreDC(r.i32(8));
            break;
        // ---- clipping ----
        case EMR_INTERSECTCLIPRECT:
            m_c.IntersectClipRect(rectAt(r, 8));
            break;
        case EMR_EXCLUDECLIPRECT:
            m_c.ExcludeClipRect(rectAt(r, 8));
            break;
        case EMR_EXTSELECTCLIPRGN: {
            const quint32 cb = r.u32(8), mode = r.u32(12);
            // Only 1 to 5 are valid modes, and the cast to ClipMode below depends on that.
            if (mode < 1 || mode > 5)
                break;
            // A record without region data is meaningful only in mode 5, where it removes the clip
            // region; with other modes it does nothing.
            if (cb == 0) {
                if (mode == 5)
                    selectClip(nullptr, ClipMode::Copy);
                break;
            }
            // Region rectangles are in device units, so they go through mapDeviceRegion and not
            // through the full transform that a clip path takes.
            QRegion rgn = mapDeviceRegion(regionData(r, 16, cb));
            selectClip(&rgn, ClipMode(mode));
            break;
        }
        case EMR_SELECTCLIPPATH: {
            const quint32 mode = r.u32(8);
            if (mode >= 1 && mode <= 5 && !m_path.isEmpty()) {
                // Bounded like every region: no device is larger. Scan
                // conversion costs rows times edges, so large or intricate
                // paths clip to their bounding box.
                QPainterPath bound;
                // The box spans -131072 to 131072 in both directions and shrinks further when the
                // canvas reports a work limit.
                QRectF boundRect(-(1 << 17), -(1 << 17), 1 << 18, 1 << 18);
                if (const std::optional<QRect> limit = m_c.ClipWorkLimit(false))
                    boundRect = boundRect.intersected(QRectF(*limit));
                bound.addRect(boundRect);
                const QPainterPath mapped = fullTransform().map(m_path).intersected(bound);
                const QRectF box = mapped.boundingRect();
                QRegion rgn;
                if (box.height() <= 8192 && mapped.elementCount() <= 4096)
                    rgn = QRegion(mapped.toFillPolygon().toPolygon(),
                                  m_c.GetPolyFillMode() == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
                else
                    rgn = QRegion(box.toAlignedRect());
                selectClip(&rgn, ClipMode(mode));
            }
            // Selecting uses up the path, even when the mode was invalid and no clip was set.
            m_path = QPainterPath();
            m_inPath = false;
            break;
        }
        // ---- objects ----
        case EMR_CREATEPEN: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            const quint32 style = r.u32(12);
            o.pen.style = penStyleOf(style);
            // The width is kept between 0 and 2^20; a negative value becomes 0.
            o.pen.width = std::clamp(r.i32(16), 0, 1 << 20);
            o.pen.color = colorOf(r.u32(24));
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_EXTCREATEPEN: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            const quint32 style = r.u32(28);
            o.pen.style = penStyleOf(style);
            o.pen.geometric = (style & PS_GEOMETRIC) != 0;
            const quint32 cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
            o.pen.cap = cap == PS_ENDCAP_SQUARE ? PenEndCap::Square : cap == PS_ENDCAP_FLAT ? PenEndCap::Flat : PenEndCap::Round;
            o.pen.join = join == PS_JOIN_BEVEL ? PenJoin::Bevel : join == PS_JOIN_MITER ? PenJoin::Miter : PenJoin::Round;
            o.pen.width = int(std::min<quint32>(r.u32(32), 1u << 20));
            // A pen whose brush is null draws nothing, whatever line style was given.
            if (r.u32(36) == BS_NULL)
                o.pen.style = PenStyle::Null;
            o.pen.color = colorOf(r.u32(40));
            const quint32 n = r.u32(48);
            // Only a user style reads the dash lengths that start at offset 52. At most 16 are
            // kept, each limited to 2^20, and a pen left without any becomes solid.
            if (o.pen.style == PenStyle::User) {
                if (qint64(n) * 4 > r.n - 52)
                    throw View::Overrun();
                for (quint32 i = 0; i < n && i < 16; ++i)
                    o.pen.dashes.append(int(std::min<quint32>(r.u32(52 + 4 * qsizetype(i)), 1u << 20)));
                if (o.pen.dashes.isEmpty())
                    o.pen.style = PenStyle::Solid;
            }
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush = brushOf(r.u32(12), r.u32(16), r.u32(20));
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            const quint32 usage = r.u32(12), offBmi = r.u32(16), cbBmi = r.u32(20), offBits = r.u32(24), cbBits = r.u32(28);
            o.brush = patternBrush(decodeDib(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), usage, false, nullptr,
                                             selectedPalette()));
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            GdiObject o;
            o.kind = GdiObject::Font;
            // The font description takes 92 bytes: 28 for the values and 64 for a name of 32
            // characters.
            View lf = r.sub(12, 92);
            o.font.height = std::clamp(lf.i32(0), -100000, 100000);
            o.font.width = std::clamp(lf.i32(4), -100000, 100000);
            // Angles are in tenths of a degree. The remainder keeps its sign: 3700 becomes 100 and
            // -900 stays -900.
            o.font.escapement = lf.i32(8) % 3600;
            o.font.orientation = lf.i32(12) % 3600;
            o.font.weight = std::clamp(lf.i32(16), 0, 1000);
            o.font.italic = lf.u8(20) != 0;
            o.font.underline = lf.u8(21) != 0;
            o.font.strikeOut = lf.u8(22) != 0;
            o.font.charset = lf.u8(23);
            o.font.pitchAndFamily = lf.u8(27);
            QString name;
            // A name that fills all 32 characters has no closing zero, so the loop is bounded by
            // the field and not by the zero alone.
            for (int i = 0; i < 32; ++i) {
                quint16 ch = lf.u16(28 + 2 * i);
                if (!ch)
                    break;
                name.append(QChar(ch));
            }
            o.font.name = name.isEmpty() ? QStringLiteral("Arial") : name;
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_CREATEPALETTE: {
            GdiObject o;
            o.kind = GdiObject::Palette;
            o.palette = paletteEntries(r, 16, r.u16(14));
            handleObject(r.u32(8), o);
            break;
        }
        case EMR_SELECTPALETTE: {
            const quint32 ih = r.u32(8);
            // The selection is stored as a handle, with -1 for a stock palette. Bitmap records
            // fetch it through selectedPalette when they decode colour indexes.
            m_ms.palette = (ih & STOCK_OBJECT) ? -1 : qint64(ih);
            break;
        }
        case EMR_SETPALETTEENTRIES:
            setPaletteEntries(r.u32(8), r.u32(12), paletteEntries(r, 20, r.u32(16)));
            break;
        case EMR_RESIZEPALETTE:
            resizePalette(r.u32(8), r.u32(12));
            break;
        case EMR_SELECTOBJECT: {
            const quint32 ih = r.u32(8);
            // The high bit marks a built-in object, and the rest is its number: 0x80000005 selects
            // stock object 5. Other values are slots in m_objects.
            if (ih & STOCK_OBJECT)
                selectStock(ih & 0x7FFFFFFF);
            else
                selectObject(ih);
            break;
        }
        case EMR_DELETEOBJECT: {
            const quint32 ih = r.u32(8);
            // Deleting empties the slot but keeps the table's size, so other handles stay valid
            // and a later record can fill this one again.
            if (ih >= 1 && ih < m_objects.size())
                m_objects[ih] = GdiObject();
            break;
        }
        // ---- lines and shapes ----
        case EMR_MOVETOEX: {
            TPoint p(r.c32(8), r.c32(12));
            // The canvas position is moved as well while a path is open, because polyTo reads it
            // when the path is still empty.
            if (m_inPath)
                pathMove(QPointF(p.X, p.Y));
            m_c.MoveTo(p.X, p.Y);
            break;
        }
        case EMR_LINETO: {
            TPoint p(r.c32(8), r.c32(12));
            if (m_inPath) {
                pathLine(QPointF(p.X, p.Y));
                // The line goes into the path without being drawn, so the position must be moved
                // by hand; outside a path LineTo takes this step's place.
                m_c.MoveTo(p.X, p.Y);
            } else {
                m_c.LineTo(p.X, p.Y);
            }
            break;
        }
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO:
            polyTo(type, points(r, 24, 28, false));
            break;
        case EMR_POLYLINETO16:
        case EMR_POLYBEZIERTO16:
            polyTo(type, points(r, 24, 28, true));
            break;
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON:
        case EMR_POLYGON16: {
            const bool small = type == EMR_POLYLINE16 || type == EMR_POLYBEZIER16 || type == EMR_POLYGON16;
            std::vector<TPoint> pts = points(r, 24, 28, small);
            const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
            const bool bezier = type == EMR_POLYBEZIER || type == EMR_POLYBEZIER16;
            // While a path is open, figures are collected instead of drawn. Only polygons are
            // closed there.
            if (m_inPath)
                addPolyToPath(pts, polygon, bezier);
            else if (polygon)
                m_c.Polygon(pts);
            else if (bezier)
                m_c.PolyBezier(pts);
            else
                m_c.Polyline(pts);
            break;
        }
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYGON16: {
            const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
            const quint32 nPolys = r.u32(24), total = r.u32(28);
            // The count table is checked before counts is allocated, and the points are checked in
            // the same way before theirs.
            if (qint64(nPolys) * 4 > r.n - 32)
                throw View::Overrun();
            std::vector<int> counts(nPolys);
            qint64 sum = 0;
            for (quint32 i = 0; i < nPolys; ++i) {
                // Each count is limited so that it fits an int, and the sum is kept in 64 bits so
                // that many large counts cannot wrap it.
                counts[i] = int(std::min<quint32>(r.u32(32 + 4 * qsizetype(i)), 0x7FFFFFFF));
                sum += counts[i];
            }
            const qsizetype ptsOff = 32 + qsizetype(nPolys) * 4;
            const qsizetype each = small ? 4 : 8;
            // The counts may add up to less than the stated total but not to more, and the total
            // must fit in the record. That keeps the slices taken below inside pts.
            if (sum > total || qint64(total) * each > r.n - ptsOff)
                throw View::Overrun();
            std::vector<TPoint> pts(static_cast<size_t>(sum));
            for (qint64 i = 0; i < sum; ++i) {
                const qsizetype o = ptsOff + qsizetype(i) * each;
                pts[size_t(i)] = small ? TPoint(r.i16(o), r.i16(o + 2)) : TPoint(r.c32(o), r.c32(o + 4));
            }
            const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
            if (m_inPath) {
                // Here at is the index of the current figure's first point. Counts 3 and 4 give
                // the slices 0 to 2 and 3 to 6.
                size_t at = 0;
                for (int c : counts) {
                    addPolyToPath(std::vector<TPoint>(pts.begin() + qsizetype(at), pts.begin() + qsizetype(at + size_t(c))), polygon, false);
                    at += size_t(c);
                }
            } else if (polygon) {
                m_c.PolyPolygon(pts, counts);
            } else {
                size_t at = 0;
                for (int c : counts) {
                    m_c.Polyline(std::span<const TPoint>(pts).subspan(at, size_t(c)));
                    at += size_t(c);
                }
            }
            break;
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            TRect b = rectAt(r, 8);
            if (m_inPath) {
                // Shapes are normalized before they enter the path, so swapped corners do not give
                // a negative size.
                if (type == EMR_RECTANGLE)
                    m_path.addRect(b.Normalized().toQRectF());
                else
                    m_path.addEllipse(b.Normalized().toQRectF());
            } else if (type == EMR_RECTANGLE) {
                m_c.Rectangle(b);
            } else {
                m_c.Ellipse(b);
            }
            break;
        }
        case EMR_ROUNDRECT:
            m_c.RoundRect(rectAt(r, 8), r.c32(24), r.c32(28));
            break;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
            arcCall(type, rectAt(r, 8), TPoint(r.c32(24), r.c32(28)), TPoint(r.c32(32), r.c32(36)));
            break;
        case EMR_ARCTO: {
            TRect b = rectAt(r, 8);
            TPoint e(r.c32(32), r.c32(36));
            arcCall(EMR_ARC, b, TPoint(r.c32(24), r.c32(28)), e);
            m_c.MoveTo(e.X, e.Y);
            break;
        }
        case EMR_SETPIXELV: {
            // A pixel is drawn as a filled square of one logical unit, so it scales with the
            // picture. The brush is borrowed for this and then put back.
            CanvasBrush saved = m_c.brush();
            m_c.setBrush({colorOf(r.u32(16)), BrushStyle::Solid});
            m_c.FillRect(TRect::Bounds(r.c32(8), r.c32(12), 1, 1));
            m_c.setBrush(saved);
            break;
        }
        case EMR_FILLRGN:
        case EMR_PAINTRGN: {
            // EMR_FILLRGN has a brush handle at offset 28, which moves its region data to 32;
            // EMR_PAINTRGN has none and uses the current brush.
            const qsizetype dataOff = type == EMR_FILLRGN ? 32 : 28;
            const quint32 cb = r.u32(24);
            QRegion rgn = regionData(r, dataOff, cb);
            CanvasBrush saved = m_c.brush();
            if (type == EMR_FILLRGN) {
                const quint32 ih = r.u32(28);
                // A handle that is out of range or does not name a brush leaves the current brush
                // in use.
                if (ih & STOCK_OBJECT)
                    selectStock(ih & 0x7FFFFFFF);
                else if (ih < m_objects.size() && m_objects[ih].kind == GdiObject::Brush)
                    m_c.setBrush(m_objects[ih].brush);
            }
            int n = 0;
            for (const QRect &q : rgn) {
                // The number of rectangles drawn is capped, since overlapping input can split into
                // far more pieces than were listed.
                if (++n > 100000)
                    break;
                m_c.FillRect(TRect::fromQRect(q));
            }
            m_c.setBrush(saved);
            break;
        }
        // ---- paths ----
        case EMR_BEGINPATH:
            // Starting a path throws away whatever an earlier one left behind.
            m_inPath = true;
            m_path = QPainterPath();
            break;
        case EMR_ENDPATH:
            // Only the collecting stops here. The finished path is kept for a later fill, stroke
            // or clip record.
            m_inPath = false;
            break;
        case EMR_ABORTPATH:
            m_inPath = false;
            m_path = QPainterPath();
            break;
        case EMR_CLOSEFIGURE:
            // An empty path has no figure to close.
            if (m_path.elementCount())
                m_path.closeSubpath();
            break;
        case EMR_FLATTENPATH:
        case EMR_WIDENPATH:
            break;
        case EMR_FILLPATH:
        case EMR_STROKEPATH:
        case EMR_STROKEANDFILLPATH:
            // The two flags are stroke and fill, each switched off only by the record that asks
            // for the other alone. The path is used up afterwards.
            m_c.DrawPath(m_path, type != EMR_FILLPATH, type != EMR_STROKEPATH);
            m_path = QPainterPath();
            m_inPath = false;
            break;
        // ---- text and bitmaps ----
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA:
            textRecord(type, r);
            break;
        case EMR_GRADIENTFILL:
            gradientRecord(r);
            break;
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE:
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            bitmapRecord(type, r);
            break;
        default:
            // Comments, palettes, colour management and the rest do not draw.
            break;
        }
        return true;
    }

    // A reference, not a copy: the byte array given to the constructor must live as long as the
    // player.
    const QByteArray &m_data;
    EmfHeader m_h;
};

} // namespace
} // namespace emfplay

// The header and the record chain are checked before the player exists, so a broken chain fails
// with nothing drawn. Damage inside a single record shows only while it is played, when part of
// the picture may already be on the canvas.
void EmfPlayer::PlayEmf(Canvas &canvas, const QByteArray &bytes, const TRect &dest)
{
    emfplay::EmfHeader h = emfplay::readEmfHeader(bytes);
    emfplay::EmfPlay play(canvas, bytes, h, dest);
    play.run();
}
