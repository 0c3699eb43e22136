/*
 * Turns an enhanced-metafile record into one readable line: a name taken from its type number,
 * then the record's fields as "name: value" pairs. DescribeEmfRecord guards the type range, asks
 * body() for the fields and puts the label in front. body() switches on the type and reads values
 * at fixed byte offsets through a Describer, leaving longer layouts such as point lists, bitmaps,
 * text and comments to helper functions. Counts found in a record are limited by the record's
 * length, by a test before each read or by a fixed cap, so a damaged count cannot drive a huge
 * loop. Some text comes from the engine's device context and not from the record, so the result
 * also depends on the state at the time of the call.
 */
#include "export/pdf/emf/vdxEMFRecordDescriptions.h"

#include "export/pdf/emf/vdxEMFAbstractExport.h"
#include "export/pdf/emf/vdxEMFRecords.h"
#include "core/vdUtils.h"
#include "export/pdf/vdxExportHelpers.h"

#include <algorithm>
#include <vector>

// The buffer starts with at least one character because AddWide grows it by doubling, and doubling
// a size of zero would never end.
TQuickWideFragment::TQuickWideFragment(int maxSize) : FText(std::max(maxSize, 1), QChar(0)) {}

// Appends at FCount, the used length, and not at the end of FText, which is usually longer. With a
// buffer of 4 holding 3 characters, adding 6 needs 9, so the size goes 4, 8, 16.
void TQuickWideFragment::AddWide(const QString &s)
{
    while (FCount + s.size() > FText.size())
        FText.resize(FText.size() * 2);
    std::copy(s.begin(), s.end(), FText.begin() + FCount);
    FCount += int(s.size());
}

// Drops characters from the end by lowering the count; the buffer keeps its size and the next
// AddWide overwrites them. A negative size removes nothing and a size above the count leaves zero,
// so callers may cut a trailing blank without asking whether anything was added.
void TQuickWideFragment::CutBy(int size) { FCount = std::max(0, FCount - std::max(size, 0)); }

namespace vdxEMFRecordDescriptions {

// Indexed directly by record type, so the order is the type number and slot 0 is only a filler. An
// entry inserted or dropped in the middle would shift the names of all later types; the 123 slots
// match the 1 to 122 check in EmfRecordLabel.
const char *const kNames[123] = {
    nullptr, "Header", "PolyBezier", "Polygon", "Polyline", "PolyBezierTo", "PolylineTo", "PolyPolyline",
    "PolyPolygon", "SetWindowExtEx", "SetWindowOrgEx", "SetViewPortExtExX", "SetViewPortOrgEx", "BrushOrgEx", "EoF",
    "SetPixelV", "SetMapperFlags", "SetMapMode", "SetBkMode", "SetPolyFillMode", "SetRop2", "SetStretchBltMode",
    "SetTextAlign", "SetColorAdjustment", "SetTextColor", "SetBkColor", "OffsetClipRgn", "MoveToEx", "SetMetaRgn",
    "ExcludeClipRect", "IntersectClipRect", "ScaleViewportExtEx", "ScaleWindowExtEx", "SaveDC", "RestoreDC",
    "SetWorldTransform", "ModifyWorldTransform", "SelectObject", "CreatePen", "CreateBrushIndirect", "DeleteObject",
    "AngleArc", "Ellipse", "Rectangle", "RoundRect", "Arc", "Chord", "Pie", "SelectPalette", "CreatePalette",
    "SetPaletteEntries", "ResizePalette", "RealizePalette", "ExtFloodFill", "LineTo", "ArcTo", "PolyDraw",
    "SetArcDirection", "SetMiterLimit", "BeginPath", "EndPath", "CloseFigure", "FillPath", "StrokeAndFillPath",
    "StrokePath", "FlattenPath", "WidenPath", "SelectClipPath", "AbortPath", "Reserved_69", "GDIComment", "FillRgn",
    "FrameRgn", "InvertRgn", "PaintRgn", "ExtSelectClipRgn", "BitBlt", "StretchBlt", "MaskBlt", "PLGBlt",
    "SetDIBitsToDevice", "StretchDIBits", "ExtCreateFontIndirectW", "ExtTextOutA", "ExtTextOutW", "PolyBezier16",
    "Polygon16", "Polyline16", "PolyBezierTo16", "PolylineTo16", "PolyPolyline16", "PolyPolygon16", "PolyDraw16",
    "CreateMonoBrush", "CreateDIBPatternBrushPt", "ExtCreatePen", "PolyTextOutA", "PolyTextOutW", "SetICMMode",
    "CreateColorSpace", "SetColorSpace", "DeleteColorSpace", "GLSRecord", "GLSBoundedRecord", "PixelFormat",
    "DrawEscape", "ExtEscape", "StartDoc", "SmallTextOut", "ForceUFIMapping", "NamedEscape", "ColorCorrectPalette",
    "SetIcmProfileA", "SetIcmProfileW", "AlphaBlend", "SetLayout", "TransparentBlt", "TransparentDIB",
    "GradientFill", "SetLinkedUFIs", "SetTextJustification", "ColorMatchToTargetW", "CreateColorSpaceW"};

const QString kSep = QStringLiteral("    ");

// One field: d signed, u unsigned, w 16-bit unsigned, r rectangle, p point,
// P unsigned pair, g single as "%.3g", x XFORM.
struct Field {
    const char *name;
    char kind;
    // Byte offset from the start of the record, not from the end of its type and size words; the
    // first field of a record is therefore at 8.
    int off;
};

QString gFormat(double v, int digits) { return QString::number(v, 'g', digits); }

class Describer {
public:
    // Keeps a reference, so the record must outlive the Describer.
    Describer(const TEnhMetaObj &r) : r(r) {}
    // Formats one field according to its kind letter. Kind 'u' has no case of its own and ends in
    // the default, as would a mistyped letter, which prints as an unsigned word without any error.
    QString value(char kind, qint64 off) const
    {
        switch (kind) {
        case 'd': return QString::number(r.I32(off));
        case 'w': return QString::number(r.U16(off));
        case 'r': return rect(off);
        case 'p': return QStringLiteral("%1, %2").arg(r.I32(off)).arg(r.I32(off + 4));
        case 'P': return QStringLiteral("%1, %2").arg(r.U32(off)).arg(r.U32(off + 4));
        case 'g': return gFormat(r.F32(off), 3);
        case 'x': return xform(off);
        default: return QString::number(r.U32(off));
        }
    }
    QString rect(qint64 off) const
    {
        return QStringLiteral("%1, %2, %3, %4").arg(r.I32(off)).arg(r.I32(off + 4)).arg(r.I32(off + 8)).arg(r.I32(off + 12));
    }
    // Prints six consecutive singles, 24 bytes in all, and names each of them itself.
    QString xform(qint64 off) const
    {
        static const char *const n[] = {"eM11", "eM12", "eM21", "eM22", "eDx", "eDy"};
        QStringList parts;
        for (int i = 0; i < 6; ++i)
            parts << QStringLiteral("xform.%1: %2").arg(QLatin1String(n[i]), gFormat(r.F32(off + 4 * i), 4));
        return parts.join(kSep);
    }
    // Joins the fields in list order with no separator at the end, so callers add kSep themselves
    // before appending more. Kind 'x' leaves out the field's name because xform() already labels
    // its six parts.
    QString fields(std::initializer_list<Field> list) const
    {
        QStringList parts;
        for (const Field &f : list)
            parts << (f.kind == 'x' ? value('x', f.off) : QLatin1String(f.name) + QStringLiteral(": ") + value(f.kind, f.off));
        return parts.join(kSep);
    }
    // Unsigned words separated by blanks, the last blank dropped.
    QString words(qint64 off, qint64 count) const
    {
        TQuickWideFragment f;
        for (qint64 i = 0; i < count && r.Has(off + 4 * i, 4); ++i)
            f.AddWide(QString::number(r.U32(off + 4 * i)) + u' ');
        f.CutBy(1);
        return f.Text();
    }
    // Two upper-case digits per byte without blanks. Bytes() cuts the range to the record, so an
    // oversized count gives a shorter dump.
    QString hex(qint64 off, qint64 count) const
    {
        return QString::fromLatin1(r.Bytes(off, count).toHex().toUpper());
    }
    const TEnhMetaObj &r;
};

// Needs a type from 1 to 122, as the array is read without a check; EmfRecordLabel makes that
// check. Type 117 is the one name printed without the EMR_ prefix.
QString label(uint32_t type)
{
    if (type == 117)
        return QStringLiteral("TransparentDIB");
    return QStringLiteral("EMR_") + QLatin1String(kNames[type]);
}

// Lists the points of the single-list records, whose count is at 24 and whose points start at 28.
// A point takes 4 bytes when small (two 16-bit values) and 8 otherwise.
QString points(const Describer &d, const TEnhMetaObj &r, bool small)
{
    // The count is cut to the points that fit: a small record of 44 bytes claiming 10 points has
    // (44 - 28) / 4 = 4. The inner max keeps a record shorter than 28 bytes from giving a negative
    // number.
    const qint64 n = std::min<qint64>(r.U32(24), std::max<qint64>(0, (r.Length() - 28) / (small ? 4 : 8)));
    TQuickWideFragment f;
    for (qint64 i = 0; i < n; ++i) {
        const qint64 o = 28 + i * (small ? 4 : 8);
        f.AddWide(small ? QStringLiteral(" (%1:%2)").arg(r.I16(o)).arg(r.I16(o + 2))
                        : QStringLiteral(" (%1:%2)").arg(r.I32(o)).arg(r.I32(o + 4)));
    }
    (void)d;
    return f.Text();
}

// Lists several polygons: the table of point counts starts at 32, one word each, and the points of
// all polygons follow it in one run. The numbers printed as nPolys, cpts and in brackets after
// each polygon are the record's own; only the points listed are limited by its length.
QString polyPoly(const Describer &d, const TEnhMetaObj &r, bool small)
{
    const qint64 step = small ? 4 : 8;
    const qint64 nPolys = std::min<qint64>(r.U32(24), std::max<qint64>(0, (r.Length() - 32) / 4));
    QString s = d.fields({{"rclBounds", 'r', 8}, {"nPolys", 'u', 24}, {"cpts", 'u', 28}});
    TQuickWideFragment f;
    // The position runs on from one polygon to the next. With two polygons of 3 and 4 small
    // points, the counts take 32 to 39, the first points start at 40 and the second ones at 40 + 3
    // * 4 = 52.
    qint64 at = 32 + 4 * nPolys;
    for (qint64 p = 0; p < nPolys; ++p) {
        // The limit is worked out again for each polygon from what is left after the earlier ones,
        // so a count that is too large uses up the rest and later polygons list no points.
        const qint64 count = std::min<qint64>(r.U32(32 + 4 * p), std::max<qint64>(0, (r.Length() - at) / step));
        f.AddWide(QStringLiteral("    Poly: %1 (%2)").arg(p).arg(r.U32(32 + 4 * p)));
        for (qint64 i = 0; i < count; ++i, at += step)
            f.AddWide(small ? QStringLiteral(" (%1:%2)").arg(r.I16(at)).arg(r.I16(at + 2))
                            : QStringLiteral(" (%1:%2)").arg(r.I32(at)).arg(r.I32(at + 4)));
    }
    return s + f.Text();
}

// Describes the bitmap header at offset h and ends with a separator, so the caller can go on
// appending.
QString bitmapHeader(const Describer &d, qint64 h)
{
    const TEnhMetaObj &r = d.r;
    QString s;
    // The header's first word is its own size, and 12 marks the old core header. Its width and
    // height are 16-bit, so its fields sit at other offsets than in the info header and need a
    // branch of their own.
    if (r.U32(h) == 12) {
        s = QStringLiteral("BitmapCoreHeader( ") + kSep;
        s += QStringLiteral("bcSize: %1").arg(r.U32(h)) + kSep + QStringLiteral("bcWidth: %1").arg(r.I16(h + 4)) + kSep
             + QStringLiteral("bcHeight: %1").arg(r.I16(h + 6)) + kSep + QStringLiteral("bcPlanes: %1").arg(r.U16(h + 8))
             + kSep + QStringLiteral("bcBitCount: %1").arg(r.U16(h + 10)) + kSep;
    } else {
        s = QStringLiteral("BitmapInfoHeader( ") + kSep;
        // Field holds int offsets, hence the casts; brush() has already checked that h lies inside
        // the record.
        s += d.fields({{"biSize", 'u', int(h)}, {"biWidth", 'd', int(h + 4)}, {"biHeight", 'd', int(h + 8)},
                       {"biPlanes", 'w', int(h + 12)}, {"biBitCount", 'w', int(h + 14)},
                       {"biCompression", 'u', int(h + 16)}, {"biSizeImage", 'u', int(h + 20)},
                       {"biXPelsPerMeter", 'd', int(h + 24)}, {"biYPelsPerMeter", 'd', int(h + 28)},
                       {"biClrUsed", 'u', int(h + 32)}, {"biClrImportant", 'u', int(h + 36)}})
             + kSep;
    }
    return s + QStringLiteral(")") + kSep;
}

// Describes the two pattern-brush records, 93 and 94, which share one layout: a fixed part up to
// offset 32, with the header and the bits located by the offsets stored in it.
QString brush(const Describer &d)
{
    const TEnhMetaObj &r = d.r;
    const TEMRCreateBrushObj b(r);
    QString s = d.fields({{"ihBrush", 'u', 8}, {"iUsage", 'u', 12}, {"offBmi", 'u', 16}, {"cbBmi", 'u', 20},
                          {"offBits", 'u', 24}, {"cbBits", 'u', 28}})
                + kSep;
    const qint64 h = r.U32(16);
    // Without a readable size word the kind of header cannot be told, so the description ends
    // after the fixed fields.
    if (!r.Has(h, 4))
        return s + QStringLiteral("etc.");
    s += bitmapHeader(d, h);
    // The bits are shown as 32-bit words, hence the division by 4. The byte count is first limited
    // to the record's length, and words() stops where the record ends.
    s += QStringLiteral("Bits: ( %1 )").arg(d.words(r.U32(24), std::min<int64_t>(b.Len(), r.Length()) / 4));
    // The two colours are shown only for a one-bit bitmap with an info header and usage 0, where
    // the table holds four-byte colours. A core header has three-byte entries, and another usage
    // may hold palette indices, so neither can be read this way.
    if (r.iType() == 94 && r.U32(h) != 12 && r.U16(h + 14) == 1 && r.U32(12) == 0) {
        QString colours;
        for (int i = 0; i < 2; ++i) {
            // The colour table follows the header directly, and its start depends on the header's
            // own size: with a size of 40 the two entries are at h + 40 and h + 44.
            const qint64 c = h + r.U32(h) + 4 * i;
            colours += QStringLiteral(" B,G,R,A: %1,%2,%3,%4").arg(r.U8(c)).arg(r.U8(c + 1)).arg(r.U8(c + 2)).arg(r.U8(c + 3));
        }
        s += QStringLiteral(" bmiColors: (") + colours + QStringLiteral(")");
    }
    return s + kSep + QStringLiteral("etc.");
}

// Handles both text records, 83 and 84, through the same wrapper because their fixed fields are
// laid out alike. Only the string differs: the narrow form is read as one byte per character,
// while the wide form is decoded with the font family now selected in the engine's device context.
QString text(const Describer &d, const TEMFAbstractExport &engine, bool wide)
{
    const TEnhMetaObj &r = d.r;
    const TEMRExtTextOutWObj t(r);
    // The narrow count is capped at 1 << 20 (1048576) characters before it is used as a length;
    // Bytes() then cuts it to the record.
    QString out = wide ? t.OutputString(engine.DC().FontFamily(), false, t.IsOption(0x10))
                       : QString::fromLatin1(r.Bytes(t.offString(), std::min<uint32_t>(t.nChars(), 1 << 20)));
    QStringList parts;
    parts << d.fields({{"rclBounds", 'r', 8}, {"iGraphicsMode", 'u', 24}, {"exScale", 'g', 28}, {"eyScale", 'g', 32}})
          << QStringLiteral("emrtext.ptlReference: ") + d.value('p', 36)
          << QStringLiteral("emrtext.nChars: %1").arg(t.nChars()) << QStringLiteral("emrtext.offString: %1").arg(t.offString())
          << QStringLiteral("emrtext.fOptions: %1").arg(t.fOptions()) << QStringLiteral("emrtext.rcl: ") + d.rect(56)
          << QStringLiteral("emrtext.offDx: %1").arg(t.offDx()) << QStringLiteral("OutputString: ") + out;
    QString s = parts.join(kSep) + kSep;
    const QList<int32_t> dx = t.OutputDx();
    TQuickWideFragment f;
    uint32_t sum = 0;
    for (int32_t v : dx) {
        f.AddWide(QString::number(uint32_t(v)) + u' ');
        // The sum is unsigned and wraps, so a negative advance prints as a large number yet still
        // counts correctly: 10 and -1 print as 10 and 4294967295, and their sum is 9.
        sum += uint32_t(v);
    }
    f.CutBy(1);
    s += QStringLiteral("Dx: ") + f.Text();
    // Only the wide form gets the sum of the advances, first in logical units and then as a device
    // length with one decimal under the engine's current mapping.
    if (wide)
        s += QStringLiteral(" (%1) (%2)").arg(sum).arg(FloatToFixedStr(engine.LenToDev(double(sum)), 1, u'.'));
    // Option 0x2000 says that the record carries vertical advances too; they are listed separately
    // from the horizontal ones.
    if (t.IsOption(0x2000)) {
        TQuickWideFragment g;
        for (int32_t v : t.OutputDy())
            g.AddWide(QString::number(uint32_t(v)) + u' ');
        g.CutBy(1);
        s += kSep + QStringLiteral("Dy: ") + g.Text();
    }
    return s;
}

// Names the kind of a comment record and dumps its remaining data. The data starts at offset 12,
// and its first word identifies the kind, so it is compared before anything is dumped.
QString gdiComment(const Describer &d)
{
    const TEnhMetaObj &r = d.r;
    const uint32_t cb = r.U32(8);
    // The argument counts from the start of the comment data, not of the record. With cb = 8,
    // data(4) dumps the 4 bytes at offset 16; when nothing is left from that point it gives a
    // single blank, which also prevents a negative length.
    auto data = [&](qint64 from) { return from < cb ? u' ' + d.hex(12 + from, cb - from) : QString(u' '); };
    QString s = QStringLiteral("cbData: %1").arg(cb) + kSep;
    const uint32_t id = r.U32(12);
    if (id == 0)
        return s + QStringLiteral("EMR_COMMENT_EMFSPOOL ") + data(4);
    // The identifiers are four characters read as a little-endian word: 0x2B464D45 is "EMF+" and
    // 0x43494447 below is "GDIC".
    if (id == 0x2B464D45)
        return s + QStringLiteral("EMR_COMMENT_EMFPLUS ") + data(4);
    // An unknown identifier may be ordinary data, so the dump starts at 0 and includes it.
    if (id != 0x43494447)
        return s + QStringLiteral("EMR_COMMENT") + data(0);
    s += QStringLiteral("EMR_COMMENT_PUBLIC ");
    // Public comments carry a second word with the subtype, so the known ones dump from data
    // offset 8, after both words.
    switch (r.U32(16)) {
    // The group's rectangle fills data offsets 8 to 23 and is printed in readable form, so the
    // dump goes on at 24.
    case 2: return s + QStringLiteral("EMR_COMMENT_BEGINGROUP rcl: ") + d.rect(20) + data(24);
    case 3: return s + QStringLiteral("EMR_COMMENT_ENDGROUP") + data(8);
    case 64: return s + QStringLiteral("EMR_COMMENT_UNICODE_STRING") + data(8);
    case 128: return s + QStringLiteral("EMR_COMMENT_UNICODE_END") + data(8);
    case 0x40000004: return s + QStringLiteral("EMR_COMMENT_MULTIFORMATS") + data(8);
    case 0x80000001: return s + QStringLiteral("EMR_COMMENT_WINDOWS_METAFILE") + data(8);
    // Here the dump starts at 4 so that the unrecognised subtype word stays visible.
    default: return s + QStringLiteral("EMR_COMMENT_PUBLIC") + data(4);
    }
}

// Gives the fields of one record without its label, or an empty string for types that have none
// listed here. A closing "etc." tells the reader that the record holds more than is printed.
QString body(const TEnhMetaObj &r, const TEMFAbstractExport &engine)
{
    const Describer d(r);
    const QString etc = kSep + QStringLiteral("etc.");
    switch (r.iType()) {
    case 1: {
        QString s = d.fields({{"rclBounds", 'r', 8}, {"rclFrame", 'r', 24}, {"nRecords", 'u', 52}, {"nHandles", 'w', 56}})
                    + kSep + QStringLiteral("Description: ") + HeaderDescription(r) + kSep
                    + QStringLiteral("nPalEntries: %1").arg(r.U32(68)) + kSep
                    + QStringLiteral("szlDevice: ") + d.value('P', 72) + kSep
                    + QStringLiteral("szlMillimeters: ") + d.value('P', 80);
        // These two fields belong to the header's first extension; in a shorter header the same
        // offsets may already hold something else, such as the description text.
        if (HeaderExtension(r) >= 1)
            s += kSep + QStringLiteral("cbPixelFormat: %1").arg(r.U32(88)) + kSep + QStringLiteral("bOpenGL: %1").arg(r.U32(96));
        return s;
    }
    case 14: {
        QString s = d.fields({{"nPalEntries", 'u', 8}, {"offPalEntries", 'u', 12}});
        // No record can hold more entries than its length divided by 4, so this bounds the loop
        // even when the stored count is absurd. Entries past the end read as 0.
        const uint32_t n = std::min<uint32_t>(r.U32(8), uint32_t(r.Length() / 4));
        TQuickWideFragment f;
        for (uint32_t i = 0; i < n; ++i)
            f.AddWide(QStringLiteral("    %1: %2").arg(i).arg(r.U32(qint64(r.U32(12)) + 4 * i)));
        // The closing size word comes right after the palette, so its place follows from the
        // stored count: with the palette at 16 and 2 entries it is at 16 + 4 * 2 = 24.
        return s + f.Text() + kSep + QStringLiteral("nSizeLast: %1").arg(r.U32(qint64(r.U32(12)) + 4 * qint64(r.U32(8))));
    }
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89:
        // Types 85 and above are the 16-bit twins of the records before them, with the same fields
        // but small points.
        return d.fields({{"rclBounds", 'r', 8}, {"cpts", 'u', 24}}) + points(d, r, r.iType() >= 85);
    case 7: case 8: case 90: case 91: return polyPoly(d, r, r.iType() >= 90);
    case 56: case 92: {
        const bool small = r.iType() == 92;
        const qint64 step = small ? 4 : 8;
        // Each point costs its coordinates plus one type byte, hence step + 1. A small record of
        // 44 bytes has room for (44 - 28) / 5 = 3 points.
        const qint64 n = std::min<qint64>(r.U32(24), std::max<qint64>(0, (r.Length() - 28) / (step + 1)));
        TQuickWideFragment f;
        for (qint64 i = 0; i < n; ++i) {
            const qint64 o = 28 + step * i;
            const int x = small ? r.I16(o) : r.I32(o), y = small ? r.I16(o + 2) : r.I32(o + 4);
            // The type bytes follow after all the points, not after each one: with 3 small points
            // the coordinates take 28 to 39 and the types are at 40, 41 and 42.
            f.AddWide(QStringLiteral(" (%1:%2 %3)").arg(x).arg(y).arg(r.U8(28 + step * n + i)));
        }
        return d.fields({{"rclBounds", 'r', 8}, {"cpts", 'u', 24}}) + kSep + f.Text();
    }
    case 9: case 11: return d.fields({{"szlExtent", 'p', 8}});
    case 10: case 12: case 13: return d.fields({{"ptlOrigin", 'p', 8}});
    case 15: return d.fields({{"ptlPixel", 'p', 8}, {"crColor", 'u', 16}});
    case 16: return d.fields({{"dwFlags", 'u', 8}});
    case 17: case 18: case 19: case 20: case 21: case 22: case 98: case 115: case 67:
        return d.fields({{"iMode", 'u', 8}});
    case 23:
        return d.fields({{"ColorAdjustment.caSize", 'w', 8}, {"ColorAdjustment.caFlags", 'w', 10},
                         {"ColorAdjustment.caIlluminantIndex", 'w', 12}, {"ColorAdjustment.caRedGamma", 'w', 14},
                         {"ColorAdjustment.caGreenGamma", 'w', 16}, {"ColorAdjustment.caBlueGamma", 'w', 18}})
               + etc;
    case 24: case 25: return d.fields({{"crColor", 'u', 8}});
    case 26: return d.fields({{"ptlOffset", 'p', 8}});
    case 27: case 54: return d.fields({{"ptl", 'p', 8}});
    case 29: case 30: return d.fields({{"rclClip", 'r', 8}});
    case 31: case 32: return d.fields({{"xNum", 'd', 8}, {"xDenom", 'd', 12}, {"yNum", 'd', 16}, {"yDenom", 'd', 20}});
    case 34: return d.fields({{"iRelative", 'd', 8}});
    case 35: return d.xform(8);
    case 36: return d.xform(8) + kSep + d.fields({{"iMode", 'u', 32}});
    case 37: case 40: return d.fields({{"ihObject", 'u', 8}});
    case 48: return d.fields({{"ihPal", 'u', 8}});
    case 100: case 101: return d.fields({{"ihCS", 'u', 8}});
    case 38:
        // The pen width is stored as a point of which only x counts, so the word at 20 is passed
        // over and the colour is read at 24.
        return d.fields({{"ihPen", 'u', 8}, {"lopn.lopnStyle", 'u', 12}, {"lopn.lopnWidth.X", 'd', 16},
                         {"lopn.lopnColor", 'u', 24}});
    case 39:
        return d.fields({{"ihBrush", 'u', 8}, {"lb.lbStyle", 'u', 12}, {"lb.lbColor", 'u', 16}, {"lb.lbHatch", 'u', 20}});
    case 41:
        return d.fields({{"ptlCenter", 'p', 8}, {"nRadius", 'u', 16}, {"eStartAngle", 'g', 20}, {"eSweepAngle", 'g', 24}});
    case 42: case 43: return d.fields({{"rclBox", 'r', 8}});
    case 44: return d.fields({{"rclBox", 'r', 8}, {"szlExtent", 'p', 24}});
    case 45: case 46: case 47: case 55:
        return d.fields({{"rclBox", 'r', 8}, {"ptlStart", 'p', 24}, {"ptlEnd", 'p', 32}});
    case 49: case 50: {
        const bool create = r.iType() == 49;
        // Creating a palette stores a 16-bit count at 14 with the entries from 16; setting entries
        // stores a 32-bit count at 16 with the entries from 20. The loop below serves both through
        // n and first.
        const uint32_t n = create ? r.U16(14) : r.U32(16);
        const qint64 first = create ? 16 : 20;
        QString s = create ? d.fields({{"ihPal", 'u', 8}, {"lgpl.palVersion", 'w', 12}, {"lgpl.palNumEntries", 'w', 14}})
                           : d.fields({{"ihPal", 'u', 8}, {"iStart", 'u', 12}, {"cEntries", 'u', 16}});
        TQuickWideFragment f;
        for (uint32_t i = 0; i < n && r.Has(first + 4 * qint64(i), 4); ++i)
            f.AddWide(QStringLiteral("    %1: %2").arg(i).arg(r.U32(first + 4 * qint64(i))));
        return s + f.Text();
    }
    case 51: return d.fields({{"ihPal", 'u', 8}, {"cEntries", 'u', 12}});
    case 53: return d.fields({{"ptlStart", 'p', 8}, {"crColor", 'u', 16}, {"iMode", 'u', 20}});
    case 57: return d.fields({{"iArcDirection", 'u', 8}});
    // The value comes from the device context and not from the record, so it is this record's own
    // limit only if the engine has applied the record to its state before asking for the
    // description.
    case 58: return QStringLiteral("eMiterLimit: ") + gFormat(engine.DC().MiterLimit(), 3);
    case 62: case 63: case 64: return d.fields({{"rclBounds", 'r', 8}});
    case 70: return gdiComment(d);
    case 71:
        return d.fields({{"rclBounds", 'r', 8}, {"cbRgnData", 'u', 24}, {"ihBrush", 'u', 28}}) + kSep
               + QStringLiteral("RgnDataHeader( ")
               + d.fields({{"dwSize", 'u', 32}, {"iType", 'u', 36}, {"nCount", 'u', 40}, {"nRgnSize", 'u', 44},
                           {"rcBound", 'r', 48}})
               + QStringLiteral(")") + etc;
    case 72:
        return d.fields({{"rclBounds", 'r', 8}, {"cbRgnData", 'u', 24}, {"ihBrush", 'u', 28}, {"szlStroke", 'P', 32}}) + etc;
    case 73: case 74: return d.fields({{"rclBounds", 'r', 8}, {"cbRgnData", 'u', 24}}) + etc;
    case 75: {
        QString s = d.fields({{"cbRgnData", 'u', 8}, {"iMode", 'u', 12}}) + kSep;
        // With no region data there is no region header either, so the count must not be read.
        // Otherwise the header starts at 16, its rectangle count is at 24, and the rectangles of
        // 16 bytes each begin at 48.
        if (r.U32(8) != 0) {
            const uint32_t n = r.U32(24);
            s += QStringLiteral("nCount: %1").arg(n);
            TQuickWideFragment f;
            for (uint32_t i = 0; i < n && r.Has(48 + 16 * qint64(i), 16); ++i)
                f.AddWide(QStringLiteral("    %1: %2").arg(i).arg(d.rect(48 + 16 * qint64(i))));
            s += f.Text();
        }
        return s;
    }
    case 76:
        return d.fields({{"rclBounds", 'r', 8}, {"xDest", 'd', 24}, {"yDest", 'd', 28}, {"cxDest", 'd', 32},
                         {"cyDest", 'd', 36}, {"dwRop", 'u', 40}, {"xSrc", 'd', 44}, {"ySrc", 'd', 48},
                         {"xformSrc", 'x', 52}, {"crBkColorSrc", 'u', 76}, {"iUsageSrc", 'u', 80},
                         {"offBmiSrc", 'u', 84}, {"cbBmiSrc", 'u', 88}, {"offBitsSrc", 'u', 92}, {"cbBitsSrc", 'u', 96}});
    case 77: case 78: case 114: case 116:
        return d.fields({{"rclBounds", 'r', 8}, {"xDest", 'd', 24}, {"yDest", 'd', 28}, {"cxDest", 'd', 32},
                         {"cyDest", 'd', 36}, {"dwRop", 'u', 40}})
               + etc;
    case 79:
        return d.fields({{"rclBounds", 'r', 8}, {"aptlDest[0]", 'p', 24}, {"aptlDest[1]", 'p', 32},
                         {"aptlDest[2]", 'p', 40}, {"xSrc", 'd', 48}, {"ySrc", 'd', 52}, {"cxSrc", 'd', 56},
                         {"cySrc", 'd', 60}})
               + etc;
    case 80:
        return d.fields({{"rclBounds", 'r', 8}, {"xDest", 'd', 24}, {"yDest", 'd', 28}, {"xSrc", 'd', 32},
                         {"ySrc", 'd', 36}, {"cxSrc", 'd', 40}, {"cySrc", 'd', 44}})
               + etc;
    case 81:
        return d.fields({{"rclBounds", 'r', 8}, {"xDest", 'd', 24}, {"yDest", 'd', 28}, {"xSrc", 'd', 32},
                         {"ySrc", 'd', 36}, {"cxSrc", 'd', 40}, {"cySrc", 'd', 44}, {"offBmiSrc", 'u', 48},
                         {"cbBmiSrc", 'u', 52}, {"offBitsSrc", 'u', 56}, {"cbBitsSrc", 'u', 60}, {"iUsageSrc", 'u', 64},
                         {"dwRop", 'u', 68}, {"cxDest", 'd', 72}, {"cyDest", 'd', 76}});
    case 82: {
        // Names are fixed-size arrays filled up with zeros, so the text is cut at the first zero;
        // a name that fills the whole array has none and is kept in full.
        auto name = [&](qint64 off, int chars) {
            QString s = r.WideString(off, chars);
            const qsizetype z = s.indexOf(QChar(0));
            return z >= 0 ? s.left(z) : s;
        };
        QString s = d.fields({{"ihFont", 'u', 8}, {"elfw.elfLogFont.lfHeight", 'd', 12},
                              {"elfw.elfLogFont.lfWidth", 'd', 16}, {"elfw.elfLogFont.lfEscapement", 'd', 20},
                              {"elfw.elfLogFont.lfOrientation", 'd', 24}, {"elfw.elfLogFont.lfWeight", 'd', 28}});
        static const char *const bytes[] = {"lfItalic", "lfUnderline", "lfStrikeOut", "lfCharSet", "lfOutPrecision",
                                            "lfClipPrecision", "lfQuality", "lfPitchAndFamily"};
        // These eight settings are single bytes in a row from 32 to 39, directly before the face
        // name at 40; the order of the array must match the order of the bytes.
        for (int i = 0; i < 8; ++i)
            s += kSep + QStringLiteral("elfw.elfLogFont.%1: %2").arg(QLatin1String(bytes[i])).arg(r.U8(32 + i));
        s += kSep + QStringLiteral("elfw.elfLogFont.lfFaceName: ") + name(40, 32);
        // The length is counted from the font data at 12: a record of 332 bytes gives exactly 320
        // and shows only the face name, and a longer one also shows the full name and the style.
        if (r.Length() - 12 > 320)
            s += kSep + QStringLiteral("elfw.elfFullName: ") + name(104, 64) + kSep + QStringLiteral("elfw.elfStyle: ")
                 + name(232, 32);
        return s + etc;
    }
    case 83: case 84: return text(d, engine, r.iType() == 84);
    case 93: case 94: return brush(d);
    case 95: {
        QString s = d.fields({{"ihPen", 'u', 8}, {"offBmi", 'u', 12}, {"cbBmi", 'u', 16}, {"offBits", 'u', 20},
                              {"cbBits", 'u', 24}, {"elp.elpPenStyle", 'u', 28}, {"elp.elpWidth", 'u', 32},
                              {"elp.elpBrushStyle", 'u', 36}, {"elp.elpColor", 'u', 40}, {"elp.elpHatch", 'u', 44},
                              {"elp.elpNumEntries", 'u', 48}});
        TQuickWideFragment f;
        // The dash lengths start at 52. The count is not clamped beforehand; the Has test ends the
        // loop at the end of the record.
        for (uint32_t i = 0; i < r.U32(48) && r.Has(52 + 4 * qint64(i), 4); ++i)
            f.AddWide(kSep + QStringLiteral("%1: %2").arg(i).arg(r.U32(52 + 4 * qint64(i))));
        return s + f.Text();
    }
    case 96: case 97: {
        const bool wide = r.iType() == 97;
        QString s = d.fields({{"rclBounds", 'r', 8}, {"iGraphicsMode", 'u', 24}, {"exScale", 'g', 28},
                              {"eyScale", 'g', 32}, {"cStrings", 'd', 36}});
        TQuickWideFragment f;
        // Each string has a 40-byte descriptor, the first at 40 and the second at 80. The count is
        // signed, so a negative one lists nothing, and the Has test accepts only complete
        // descriptors.
        for (int32_t i = 0; i < r.I32(36) && r.Has(40 + 40 * qint64(i), 40); ++i) {
            const qint64 e = 40 + 40 * qint64(i);
            const uint32_t n = std::min<uint32_t>(r.U32(e + 8), 1 << 20);
            // The text lies apart from its descriptor, and its offset counts from the start of the
            // record, not from e.
            const QString str = wide ? r.WideString(r.U32(e + 12), n) : QString::fromLatin1(r.Bytes(r.U32(e + 12), n));
            f.AddWide(kSep + QString::number(i) + u':' + kSep
                      + d.fields({{"ptlReference", 'p', int(e)}, {"nChars", 'u', int(e + 8)}, {"offString", 'u', int(e + 12)},
                                  {"fOptions", 'u', int(e + 16)}, {"rcl", 'r', int(e + 20)}, {"offDx", 'u', int(e + 36)}})
                      + kSep + QStringLiteral("OutputString: ") + str + etc);
        }
        return s + f.Text();
    }
    case 99: case 122:
        return d.fields({{"ihCS", 'u', 8}, {"lcs.lcsSignature", 'u', 12}, {"lcs.lcsVersion", 'u', 16},
                         {"lcs.lcsSize", 'u', 20}, {"lcs.lcsCSType", 'd', 24}, {"lcs.lcsIntent", 'd', 28}})
               + etc;
    case 102: return QStringLiteral("cbData: %1").arg(r.U32(8)) + kSep + QStringLiteral("Data:") + d.hex(12, r.U32(8));
    case 103:
        return d.fields({{"rclBounds", 'r', 8}}) + kSep + QStringLiteral("cbData: %1").arg(r.U32(24)) + kSep
               + QStringLiteral("Data:") + d.hex(28, r.U32(24));
    case 104: return d.fields({{"pfd.nSize", 'w', 8}, {"pfd.nVersion", 'w', 10}, {"pfd.dwFlags", 'u', 12}}) + etc;
    case 108: {
        const uint32_t n = std::min<uint32_t>(r.U32(16), 1 << 20), options = r.U32(20);
        const bool noRect = options & 0x100;
        // The 16 bytes of the clip rectangle at 36 are left out entirely when option 0x100 is set,
        // which moves the text from 52 up to 36.
        const qint64 at = noRect ? 36 : 52;
        QString s = QStringLiteral("ptlReference: ") + d.value('p', 8) + kSep + QStringLiteral("nChars: %1").arg(r.U32(16))
                    + kSep + QStringLiteral("fuOptions: %1").arg(options) + kSep
                    + QStringLiteral("iGraphicsMode: %1").arg(r.U32(24)) + kSep + QStringLiteral("exScale: ")
                    + d.value('g', 28) + kSep + QStringLiteral("eyScale: ") + d.value('g', 32) + kSep;
        if (!noRect)
            s += QStringLiteral("rclClip: ") + d.rect(36) + kSep;
        return s + QStringLiteral("OutputString: ")
               + ((options & 0x200) ? QString::fromLatin1(r.Bytes(at, n)) : r.WideString(at, n));
    }
    case 109: return d.fields({{"Checksum", 'u', 8}, {"Index", 'u', 12}});
    case 111:
        return d.fields({{"ihPalette", 'u', 8}, {"nFirstEntry", 'u', 12}, {"nPalEntries", 'u', 16}, {"nReserved", 'u', 20}});
    case 112: case 113: return d.fields({{"dwFlags", 'u', 8}, {"cbName", 'u', 12}, {"cbData", 'u', 16}}) + etc;
    case 118:
        return d.fields({{"rclBounds", 'r', 8}, {"nVer", 'u', 24}, {"nTri", 'u', 28}, {"ulMode", 'u', 32}}) + etc;
    case 105: case 106: case 107: case 110: case 119: case 120: case 121: return QStringLiteral("etc.");
    default: return QString(); // described by the label alone
    }
}

} // namespace vdxEMFRecordDescriptions

// Public entry to the names: the range check keeps label() inside its array, and an unknown type
// gives an empty string.
QString EmfRecordLabel(uint32_t type)
{
    if (type < 1 || type > 122)
        return QString();
    return vdxEMFRecordDescriptions::label(type);
}

// Types outside 1 to 122 give an empty string; DescribeUnknownRecord covers those. A record
// without listed fields is described by its label alone, with no separator behind it.
QString DescribeEmfRecord(const TEnhMetaObj &r, const TEMFAbstractExport &engine)
{
    const uint32_t type = r.iType();
    if (type < 1 || type > 122)
        return QString();
    const QString body = vdxEMFRecordDescriptions::body(r, engine);
    // Both point-and-type lists read as the 32-bit record's name.
    const QString label = EmfRecordLabel(type == 92 ? 56 : type);
    return body.isEmpty() ? label : label + vdxEMFRecordDescriptions::kSep + body;
}

// Type and size are printed as signed numbers, so a type of 0xFFFFFFFF shows as -1. The bytes
// passed in are dumped in full as hex, with no limit on their length.
QString DescribeUnknownRecord(uint32_t type, uint32_t size, const QByteArray &bytes)
{
    return QStringLiteral("######################### Unknown\r\nType:%1 Size:%2 Data:").arg(qint32(type)).arg(qint32(size))
           + QString::fromLatin1(bytes.toHex().toUpper());
}
