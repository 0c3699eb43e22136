#include "export/zpl/vdxExportZPL.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "core/vdGraphic.h"
#include "core/vdxCrossCast.h"
#include "core/vdxRecentCache.h"
#include "core/vdxRes.h"
#include "export/zpl/vdxExportZPLDialog.h"
#include "export/zpl/vdxZplCharset.h"
#include "export/zpl/vdxZplLabelPlan.h"
#include "platform/QPainterCanvas.h"
#include "report/vdFont.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const TZplScale kDensityTable[] = {
    {1.5833, 2.0, 7, 0},
    {2.11458, 2.5, 8, 0},
    {3.16667, 4.0, 10, 0},
    {6.34375, 8.0, 10, 0},
    {1.0, 1.0, 1, 0},
};

// Halves to even; values no label can hold are kept finite and in range.
qint64 zround(double v)
{
    if (std::isnan(v))
        return 0;
    return qint64(std::nearbyint(std::clamp(v, -1e15, 1e15)));
}

qint64 zceil(double v)
{
    if (std::isnan(v))
        return 0;
    return qint64(std::ceil(std::clamp(v, -1e15, 1e15)));
}

// Largest bitmap the filter draws (pixels): an A4 page at 600 dpi fits.
constexpr qint64 kMaxBitmapPixels = 64ll * 1024 * 1024;
constexpr qint64 kMaxBitmapSide = 32767;

// An RGB32 image whose pixels are not set yet.
QImage newImage(qint64 w, qint64 h, const char *what)
{
    if (w < 0 || h < 0 || w > kMaxBitmapSide || h > kMaxBitmapSide || w * h > kMaxBitmapPixels)
        throw EZPLExportError(QStringLiteral("%1 too large for a ZPL bitmap (%2 x %3 dots)")
                                  .arg(QLatin1String(what))
                                  .arg(w)
                                  .arg(h));
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (w && h && image.isNull())
        throw EZPLExportError(QStringLiteral("Not enough memory for a ZPL bitmap (%1 x %2 dots)").arg(w).arg(h));
    return image;
}

QImage whiteImage(qint64 w, qint64 h, const char *what)
{
    QImage image = newImage(w, h, what);
    image.fill(Qt::white);
    return image;
}

const char kZplExportHexDigits[] = "0123456789ABCDEF";

// Numbers go into the buffer without a text of their own: a label writes dozens.
void appendNumber(QByteArray &out, qint64 v)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    const qsizetype n = end - digits;
    const qsizetype at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, digits, size_t(n));
}

// What an object is exported as, by the first class of the order below it
// derives from; the same for every object of one class, so found once per class.
enum class ZplObjectKind { Picture, Barcode, Barcode2D, Line, Shape, Memo, Other };

ZplObjectKind zplObjectKind(const QMetaObject *meta)
{
    // Keyed by the class, which never dies.
    thread_local TvdxRecentCache<const QMetaObject *, ZplObjectKind, 8> recent;
    if (const ZplObjectKind *known = recent.find(meta))
        return *known;
    ZplObjectKind kind = ZplObjectKind::Other;
    if (meta->inherits(&TvdxPictureView::staticMetaObject))
        kind = ZplObjectKind::Picture;
    else if (meta->inherits(&TvdxBarCodeView::staticMetaObject))
        kind = ZplObjectKind::Barcode;
    else if (meta->inherits(&TvdxBarcode2DView::staticMetaObject))
        kind = ZplObjectKind::Barcode2D;
    else if (meta->inherits(&TvdxLineView::staticMetaObject))
        kind = ZplObjectKind::Line;
    else if (meta->inherits(&TvdxShapeView::staticMetaObject))
        kind = ZplObjectKind::Shape;
    else if (meta->inherits(&TvdxCustomMemoView::staticMetaObject))
        kind = ZplObjectKind::Memo;
    return recent.add(meta, kind);
}

// Whether a line holds "#]", the end of the page-count and copy-name
// markers: looked for on every text of a placed label, one character at a time.
bool hasMarkerEnd(const QStringList &lines)
{
    for (const QString &line : lines)
        for (qsizetype at = line.indexOf(u'#'); at >= 0 && at + 1 < line.size(); at = line.indexOf(u'#', at + 1))
            if (line.at(at + 1) == u']')
                return true;
    return false;
}

// Appends the UTF-8 of s; ASCII, as commands and most field data are, byte for byte.
void appendUtf8(QByteArray &out, const QString &s)
{
    const qsizetype at = out.size();
    out.resize(at + s.size());
    char *o = out.data() + at;
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) {
            out.truncate(at);
            out += s.toUtf8();
            return;
        }
        *o++ = char(c.unicode());
    }
}

// Field data sent as it is in UTF-8 is printable ASCII that neither ends the
// field ("^") nor starts a command ("~").
inline bool notPlainFieldChar(char16_t u) { return u < 0x20 || u >= 0x7F || u == u'^' || u == u'~'; }

// Appends s when it is such text, in one pass; otherwise leaves out as it
// was and says no.
bool appendPlainField(QByteArray &out, const QString &s)
{
    const qsizetype at = out.size();
    out.resize(at + s.size());
    char *o = out.data() + at;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (notPlainFieldChar(u)) {
            out.truncate(at);
            return false;
        }
        *o++ = char(u);
    }
    return true;
}

// What else a field written at once refuses besides what notPlainFieldChar
// does: a text's backslash (a field block command may follow) and, on a
// label whose page count comes later, a marker's end ("#]").
struct PlainRefusal {
    bool backslash = false;
    bool markerEnd = false;
};

// copyPlainField one unit at a time: s[0, n) to o, whether it is all plain.
// Accumulates instead of branching per character.
bool copyPlainUnits(char *o, const char16_t *s, qsizetype n, PlainRefusal refuse)
{
    bool bad = false;
    char16_t prev = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        bad |= notPlainFieldChar(u);
        bad |= refuse.backslash && u == u'\\';
        bad |= refuse.markerEnd && u == u']' && prev == u'#';
        o[i] = char(u);
        prev = u;
    }
    return !bad;
}

#ifdef __SSE2__
// The bits of the bytes copyPlainField refuses but for a marker's end.
inline unsigned badBits(__m128i bytes, __m128i also)
{
    // Signed: bytes from 0x80 up are below 0x20 too.
    __m128i bad = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('^')));
    bad = _mm_or_si128(bad, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('~')));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(bad, _mm_cmpeq_epi8(bytes, also))));
}

// The bits of the ']' bytes that follow a '#' (the unit before the first
// byte being before).
inline unsigned markerEndBits(__m128i bytes, bool hashBefore)
{
    const unsigned hash = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#'))));
    const unsigned close = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']'))));
    return close & ((hash << 1) | unsigned(hashBefore));
}

inline __m128i loadUnits(const char16_t *s) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s)); }

// 16 units of s as bytes to o, saturated: a unit from 0x100 up becomes
// 0xFF, refused as every byte from 0x7F up is.
inline __m128i copyBlock16(char *o, const char16_t *s)
{
    const __m128i bytes = _mm_packus_epi16(loadUnits(s), loadUnits(s + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), bytes);
    return bytes;
}

// The same for 8 units, the upper 8 bytes a letter (neither refused nor
// part of a marker).
inline __m128i copyBlock8(char *o, const char16_t *s)
{
    const __m128i bytes = _mm_packus_epi16(loadUnits(s), _mm_set1_epi16('a'));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(o), bytes);
    return bytes;
}
#endif

// Copies s to o when it is plain field data that refuse takes no character
// of; otherwise says no, o then holding part of it or more. Eight or sixteen
// characters at a time where the processor has the instructions.
bool copyPlainField(char *o, const QString &s, PlainRefusal refuse)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
#ifdef __SSE2__
    if (n >= 8) {
        // A NUL is refused anyway: what else the field refuses, or nothing more.
        const __m128i also = _mm_set1_epi8(refuse.backslash ? '\\' : '\0');
        unsigned bad = 0;
        const auto add = [&](qsizetype at, __m128i bytes) {
            bad |= badBits(bytes, also);
            if (refuse.markerEnd)
                bad |= markerEndBits(bytes, at > 0 && u[at - 1] == u'#');
        };
        qsizetype at = 0;
        for (; at + 16 <= n; at += 16)
            add(at, copyBlock16(o + at, u + at));
        if (at + 8 <= n) {
            add(at, copyBlock8(o + at, u + at));
            at += 8;
        }
        // The last units with some before them again: the same bytes again.
        if (at < n)
            add(n - 8, copyBlock8(o + n - 8, u + n - 8));
        return !bad;
    }
#endif
    return copyPlainUnits(o, u, n, refuse);
}

// The object's head, then the field "^FD" prefix s "^FS" (and the line's
// end) written at once, as WriteZplField writes plain data, when s is plain
// field data that refuse takes no character of; otherwise leaves out as it
// was and says no. The prefix is plain ASCII.
bool appendPlainFieldLine(QByteArray &out, QByteArrayView objectHead, const QString &s, bool breakLines,
                          PlainRefusal refuse, QLatin1String prefix = {})
{
    const qsizetype headSize = objectHead.size() + 3 + prefix.size(), endSize = breakLines ? 5 : 3;
    const qsizetype at = out.size();
    out.resize(at + headSize + s.size() + endSize);
    char *o = out.data() + at;
    if (!objectHead.isEmpty())
        std::memcpy(o, objectHead.data(), size_t(objectHead.size()));
    std::memcpy(o + objectHead.size(), "^FD", 3);
    if (!prefix.isEmpty())
        std::memcpy(o + objectHead.size() + 3, prefix.data(), size_t(prefix.size()));
    if (!copyPlainField(o + headSize, s, refuse)) {
        out.truncate(at);
        return false;
    }
    o += headSize + s.size();
    if (breakLines)
        std::memcpy(o, "^FS\r\n", 5);
    else
        std::memcpy(o, "^FS", 3);
    return true;
}

// Appends bytes held elsewhere with one resize and a copy: QByteArray's own
// append goes the long way through insert, once per cached head.
void appendBytes(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.constData(), size_t(bytes.size()));
}

// The same for a literal.
template <size_t N> void appendBytes(QByteArray &out, const char (&bytes)[N])
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(N - 1));
    std::memcpy(out.data() + at, bytes, N - 1);
}

// Equal texts, found at once for the copies of one text a filter keeps.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// A byte of field data that goes as a "^FH" escape (with highBytes, the
// upper half too); "_" then goes as one as well.
inline bool fieldEscapes(char c, bool highBytes)
{
    const uchar b = uchar(c);
    return c == '^' || c == '~' || b < 0x20 || b == 0x7F || (highBytes && b >= 0x80);
}

// What a field's text escapes or breaks.
bool zplSpecialChar(QChar c) { return c == u'\\' || c == u'\r' || c == u'\n'; }

// The field of a barcode the printer has no command for.
QString notSupported() { return QStringLiteral("not supported Barcode"); }

// What a label shows of a barcode the printer has no command for.
QString notSupportedShown() { return QStringLiteral("the words \"%1\"").arg(notSupported()); }
QString dataAsText() { return QStringLiteral("its data as plain text"); }

// The letter of OrientationLetter, without a text.
char orientationChar(int r)
{
    if (r >= 90 && r <= 179)
        return 'R';
    if (r >= 180 && r <= 269)
        return 'I';
    if (r >= 270 && r <= 359)
        return 'B';
    return 'N';
}
} // namespace

// ---------------------------------------------------------------------------
TvdxZPLExport::TvdxZPLExport(TvdComponent *owner, bool noRegister) : TvdxBaseDialogExportFilter(owner, noRegister)
{
    SetDefaultExtResource(QStringLiteral("ZPLExtension"));
    SetFilterDescResource(QStringLiteral("ZPLFilter"));
}

TvdxZPLExport::~TvdxZPLExport() = default;

bool TvdxZPLExport::TakesWholeJob(TvdxReport *report)
{
    FPlan.reset();
    FEngineReason.clear();
    FNoRows.clear();
    if (!FDirectLabels)
        FEngineReason = QStringLiteral("labels straight from the rows are turned off");
    FLastJobDirect = FDirectLabels && TvdxZplLabelPlan::IsEligible(report, *this, &FEngineReason);
    if (FLastJobDirect)
        FEngineReason.clear();
    return FLastJobDirect;
}

void TvdxZPLExport::BuildWholeJob(TvdxReport *report)
{
    FPlan.reset();
    FPlan = std::make_unique<TvdxZplLabelPlan>(*this, report);
    FPlan->Build();
}

QString TvdxZPLExport::WhyNothingToExport(TvdxReport *report)
{
    FNoRows = report->Engine()->NoRowsReason();
    return FNoRows;
}

void TvdxZPLExport::EndWholeJob(TvdxReport *)
{
    if (!FPlan)
        return;
    // The template gets its values back however the last labels go.
    const std::unique_ptr<TvdxZplLabelPlan> plan = std::move(FPlan);
    plan->End();
}

const TZplScale &TvdxZPLExport::DensityRow(int index)
{
    if (index < 0 || index >= int(std::size(kDensityTable)))
        index = d8_dpmm_203_dpi;
    return kDensityTable[index];
}

void TvdxZPLExport::SetFZplDensity(TZplDensity value)
{
    const int row = int(value);
    if (row < 0 || row >= int(std::size(kDensityTable)))
        return;
    FZplDensity = value;
    FScaleIndex = row;
}

QString TvdxZPLExport::GetDescription() { return GetResStr(9523); }

TvdxExportDialogClass TvdxZPLExport::ExportDialogClass() { return &vdxNewExportDialog<TvdxExportZPLDialog>; }

// --------------------------------------------------------------- text helpers
QString TvdxZPLExport::EscapeZplText(const QString &s)
{
    QString r;
    r.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        r += c;
        if (c != u'\\' || i + 1 >= s.size())
            continue;
        // A lone backslash prints as it is; before these it would start a
        // command of the field block (a line break follows as "\&").
        const QChar next = s[i + 1];
        if (next == u'&' || next == u'(' || next == u'\\' || next == u'\r' || next == u'\n')
            r += c;
    }
    return r;
}

QByteArray TvdxZPLExport::ToZplHex(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const uchar b = uchar(c);
        out += '_';
        out += kZplExportHexDigits[b >> 4];
        out += kZplExportHexDigits[b & 15];
    }
    return out;
}

QByteArray TvdxZPLExport::FieldHexEscaped(const QByteArray &bytes, bool highBytes)
{
    auto special = [highBytes](char c) { return fieldEscapes(c, highBytes); };
    if (std::none_of(bytes.begin(), bytes.end(), special))
        return QByteArray();
    QByteArray out;
    out.reserve(bytes.size() + 16);
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (c == '_' || special(c)) {
            out += '_';
            out += kZplExportHexDigits[b >> 4];
            out += kZplExportHexDigits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

QString TvdxZPLExport::OrientationLetter(int r) { return QString(QLatin1Char(orientationChar(r))); }

// ------------------------------------------------------------------ writers
void TvdxZPLExport::WriteZplText(const QString &s)
{
    FBuffer += s.toUtf8();
    flushWhenFull();
}

void TvdxZPLExport::WriteZplLine(const QString &s)
{
    appendUtf8(FBuffer, s);
    if (FBreakLines)
        FBuffer += "\r\n";
    flushWhenFull();
}

void TvdxZPLExport::WriteFieldOrigin(qint64 x, qint64 y)
{
    FBuffer += "^FO";
    appendNumber(FBuffer, x);
    FBuffer += ',';
    appendNumber(FBuffer, y);
}

void TvdxZPLExport::WriteZplField(const QString &data, const QString &prefix)
{
    if (FCapture) {
        FCapture->at = FBuffer.size();
        FCapture->prefix = prefix;
        ++FCapture->count;
        return;
    }
    // The bytes the printer reads by the label's character set; outside
    // UTF-8 its upper half travels as "^FH" escapes, so the ZPL text itself
    // stays ASCII whatever road it takes to the printer.
    if (!FHexText && FCharset == vdxZplUtf8Charset) {
        const qsizetype at = FBuffer.size();
        FBuffer += "^FD";
        if (appendPlainField(FBuffer, prefix) && appendPlainField(FBuffer, data)) {
            FBuffer += FBreakLines ? QByteArrayView("^FS\r\n") : QByteArrayView("^FS");
            return;
        }
        FBuffer.truncate(at);
    }
    const QByteArray bytes = vdxZplEncodeText(data, FCharset);
    if (FHexText) {
        FBuffer += "^FH^FD";
        FBuffer += prefix.toUtf8();
        for (const char c : bytes) {
            FBuffer += '_';
            FBuffer += kZplExportHexDigits[uchar(c) >> 4];
            FBuffer += kZplExportHexDigits[uchar(c) & 15];
        }
    } else {
        // Characters that would end the field or start a command go out as
        // "^FH" escapes; everything else is sent as it is.
        const QByteArray escaped = FieldHexEscaped(bytes, FCharset != vdxZplUtf8Charset);
        FBuffer += escaped.isEmpty() ? "^FD" : "^FH^FD";
        FBuffer += prefix.toUtf8();
        FBuffer += escaped.isEmpty() ? bytes : escaped;
    }
    FBuffer += "^FS";
    if (FBreakLines)
        FBuffer += "\r\n";
}

void TvdxZPLExport::WriteGraphicField(const TvdxMonoBitmap &b)
{
    vdxAppendGraphicField(FBuffer, b, FBreakLines);
    flushWhenFull();
}

void TvdxZPLExport::Flush()
{
    if (FBuffer.isEmpty() || !Exp || FWriteFailed)
        return;
    // Emptied, written or not, but keeping its room: the next label fills
    // it again without growing it byte by byte. The end of the job frees it.
    struct Empty {
        QByteArray &buffer;
        ~Empty() { buffer.resize(0); }
    } empty{FBuffer};
    writeAll(Exp, FBuffer);
}

void TvdxZPLExport::writeAll(QIODevice *out, const QByteArray &data)
{
    const qint64 written = out->write(data);
    if (written == data.size())
        return;
    FWriteFailed = true;
    const QString reason = written < 0 ? out->errorString()
                                       : QStringLiteral("%1 of %2 bytes written").arg(written).arg(data.size());
    throw EZPLExportError(QStringLiteral("Cannot write the ZPL output: %1").arg(reason));
}

qint64 TvdxZPLExport::D(double v) const { return zround(v * scale().dpp); }
qint64 TvdxZPLExport::X(double v) const { return zround(v * scale().dpp + leftMargin); }
qint64 TvdxZPLExport::Y(double v) const { return zround(v * scale().dpp + topMargin); }

void TvdxZPLExport::endZplLine()
{
    if (FBreakLines)
        FBuffer += "\r\n";
    flushWhenFull();
}

// Every object writes these: straight into the buffer, no text formatting.
void TvdxZPLExport::writeOrientation(int rotation)
{
    FBuffer += "^FW";
    FBuffer += orientationChar(rotation);
    endZplLine();
}

void TvdxZPLExport::writeFontLine(qint64 height, qint64 width)
{
    FBuffer += "^A";
    appendUtf8(FBuffer, PrinterFont);
    FBuffer += ',';
    appendNumber(FBuffer, height);
    FBuffer += ',';
    appendNumber(FBuffer, width);
    endZplLine();
}

void TvdxZPLExport::writeBox(const char *cmd, qint64 w, qint64 h, qint64 t, const char *orientation)
{
    FBuffer += cmd;
    appendNumber(FBuffer, w);
    FBuffer += ',';
    appendNumber(FBuffer, h);
    FBuffer += ',';
    appendNumber(FBuffer, t);
    if (orientation) {
        FBuffer += ",,";
        FBuffer += orientation;
    }
    FBuffer += "^FS";
    endZplLine();
}

void TvdxZPLExport::fieldSize(TvdxView *view, int rotation, qint64 &fw, qint64 &fh) const
{
    const bool turned = rotation == 90 || rotation == 270;
    fw = D(double(turned ? view->Height() : view->Width()));
    fh = D(double(turned ? view->Width() : view->Height()));
}

// ------------------------------------------------------------------ the run
bool TvdxZPLExport::Start()
{
    Exp = nullptr;
    FTransport = nullptr;
    FBuffer.clear();
    FHeads.clear();
    FHeld.clear();
    FHeldFields.clear();
    FPlacedOpen = false;
    FWriteFailed = false;
    FWarnings.clear();
    FWarned.clear();
    if (FileName().isEmpty() && !Stream())
        return false;
    try {
        if (Stream()) {
            Exp = Stream();
        } else {
            FTransport = IOTransport() ? IOTransport() : DefaultIOTransport();
            FTransport->FilterAccess = faWrite;
            Exp = FTransport->GetStream(FileName());
            if (!Exp)
                throw EZPLExportError(QStringLiteral("Cannot create the file \"%1\"").arg(FileName()));
        }
        WriteZplLine(PrinterInit);
        Flush();
    } catch (const Exception &e) {
        // The export loop only learns False; the reason goes to the error list.
        if (Report())
            Report()->AddError(e.message());
        Exp = nullptr;
        FTransport = nullptr;
        return false;
    }
    return true;
}

namespace {
// A page keeps its paper size in whole pixels, up to half a pixel off: a dot
// or more at the printer (40 mm at 8 dpmm gave 319 rows, not 320). A size
// that is the paper's, rounded, is taken exactly; one set otherwise stays.
double exactPagePixels(double pixels, long double paperMM)
{
    const double exact = double(paperMM * vdxMMToPixels);
    return std::fabs(pixels - exact) <= 0.5 ? exact : pixels;
}
} // namespace

QString TvdxZPLExport::LabelStart() const
{
    // Field data is UTF-8 unless the label's own commands choose a set: a
    // printer left at its default would read it as another code page.
    if (vdxZplHasCharsetCommand(CodePage))
        return QStringLiteral("^XA") + CodePage;
    return QStringLiteral("^XA^CI28") + CodePage;
}

void TvdxZPLExport::StartPage(TvdxComponent *page, int index)
{
    Q_UNUSED(index)
    // The same lines start every label of a job: made once, not per label.
    LabelHead &head = FLabelHead;
    if (!head.made || !sameText(head.codePage, CodePage) || !sameText(head.pageInit, PageInit)
        || head.breakLines != FBreakLines) {
        head.bytes.clear();
        for (const QString &line : {LabelStart(), PageInit}) {
            appendUtf8(head.bytes, line);
            if (FBreakLines)
                head.bytes += "\r\n";
        }
        head.charset = vdxZplCharsetAfter(PageInit, vdxZplCharsetAfter(CodePage, vdxZplUtf8Charset));
        head.codePage = CodePage;
        head.pageInit = PageInit;
        head.breakLines = FBreakLines;
        head.made = true;
    }
    appendBytes(FBuffer, head.bytes);
    FHeadEnd = FBuffer.size();
    FPlacedOpen = PlacingPages();
    flushWhenFull();
    FCharset = head.charset;
    const double f = FBMillimeters ? 3.78 : 1.0;
    const double dpp = scale().dpp;
    // Margins as the page stores them (millimetres); pages without them have none.
    // The page class itself through its accessors: no look-up by name per label.
    const auto *reportPage = page && page->metaObject() == &TvdxReportPage::staticMetaObject
                                 ? static_cast<const TvdxReportPage *>(page)
                                 : nullptr;
    const double pageLeft = reportPage ? double(reportPage->LeftMargin())
                            : page     ? page->property("LeftMargin").toDouble()
                                       : 0;
    const double pageTop = reportPage ? double(reportPage->TopMargin())
                           : page     ? page->property("TopMargin").toDouble()
                                      : 0;
    leftMargin = page ? pageLeft * f * dpp : 0;
    topMargin = page ? pageTop * f * dpp : 0;
    if (!std::isfinite(leftMargin))
        leftMargin = 0;
    if (!std::isfinite(topMargin))
        topMargin = 0;
    // The same for every object of a label: heads made with other settings go.
    checkHeadSettings();
    if (FPrintAsBitmap) {
        FPageCanvas.reset();
        if (!FPageImage.isNull()) {
            FSpareImage = std::move(FPageImage);
            FSpareWhite = false;
        }
        FPageImage = QImage();
        const double w = reportPage ? exactPagePixels(double(page->Width()), reportPage->PaperWidth())
                         : page     ? double(page->Width())
                                    : 0;
        const double h = reportPage ? exactPagePixels(double(page->Height()), reportPage->PaperHeight())
                         : page     ? double(page->Height())
                                    : 0;
        const qint64 iw = zround(w * f * dpp), ih = zround(h * f * dpp);
        // Labels of one size follow each other: the last label's image, made
        // white again, saves allocating and setting up a new one per label.
        // A new image is not filled: the ink plane makes white what is drawn
        // on or read (a large label is mostly neither).
        if (!FSpareImage.isNull() && FSpareImage.width() == iw && FSpareImage.height() == ih) {
            FPageImage = std::move(FSpareImage);
            FSpareImage = QImage();
            if (!FSpareWhite)
                FInk.clear();
            FSpareWhite = false;
        } else {
            FSpareImage = QImage();
            FPageImage = newImage(iw, ih, "Page");
            FInk.reset(FPageImage.width(), FPageImage.height());
        }
        FInk.painted.clear();
    }
}

void TvdxZPLExport::ExportObject(TvdxComponent *obj)
{
    if (!obj)
        return;
    if (FPrintAsBitmap) {
        if (isPageBackground(obj))
            return;
        if (FPageImage.isNull())
            return;
        // A symbol of more data than a field takes is no more printable drawn.
        switch (zplObjectKind(obj->metaObject())) {
        case ZplObjectKind::Barcode:
            checkBarcodeData(obj, static_cast<TvdxBarCodeView *>(obj)->Text());
            break;
        case ZplObjectKind::Barcode2D:
            checkBarcodeData(obj, static_cast<TvdxBarcode2DView *>(obj)->Text());
            break;
        default:
            break;
        }
        if (auto *rc = vdxCrossCast<TvdxReportComponent>(obj)) {
            if (!FPageCanvas) {
                FPageCanvas = std::make_unique<QPainterCanvas>(FPageImage, 96);
                FPageCanvas->setInkPlane(&FInk);
            } else {
                FPageCanvas->restart();
            }
            rc->Draw(*FPageCanvas, scale().dpp, scale().dpp, 0, 0);
            // Objects apart leave white between them unread; many are
            // taken as one area so that rows stay cheap to scan.
            FInk.addPainted(FPageCanvas->touchedRect());
        }
        return;
    }
    switch (zplObjectKind(obj->metaObject())) {
    case ZplObjectKind::Picture:
        if (!isPageBackground(obj))
            exportPicture(static_cast<TvdxPictureView *>(obj));
        break;
    case ZplObjectKind::Barcode:
        exportBarcode(static_cast<TvdxBarCodeView *>(obj));
        break;
    case ZplObjectKind::Barcode2D:
        exportBarcode2D(static_cast<TvdxBarcode2DView *>(obj));
        break;
    case ZplObjectKind::Line:
        exportLine(static_cast<TvdxLineView *>(obj));
        break;
    case ZplObjectKind::Shape:
        exportShape(static_cast<TvdxShapeView *>(obj));
        break;
    case ZplObjectKind::Memo:
        if (auto *m = static_cast<TvdxCustomMemoView *>(obj); m->Visibility().testFlag(TvdxView::vsExport))
            exportMemo(m);
        break;
    case ZplObjectKind::Other:
        break;
    }
    flushWhenFull();
}

void TvdxZPLExport::FinishPage(TvdxComponent *page, int index)
{
    Q_UNUSED(index)
    FPage = page;
    FPageCanvas.reset();
    if (FPrintAsBitmap && !FPageImage.isNull()) {
        WriteFieldOrigin(zround(leftMargin), zround(topMargin));
        // Thresholded, inverted and padding cleared row by row on the way
        // out, and made white again for the next label.
        vdxTakeImageField(FBuffer, FPageImage, FBreakLines, FInk);
        FSpareImage = std::move(FPageImage);
        FSpareWhite = true;
    }
    if (!FPageImage.isNull())
        FPageImage = QImage();
    FPlacedOpen = false;
    if (PlacingPages()) {
        // Held until final: the next page starts in the room of one released.
        HeldPage &held = FHeld.emplace_back();
        held.index = index;
        held.headEnd = FHeadEnd;
        std::swap(held.bytes, FBuffer);
        std::swap(held.fields, FHeldFields);
        std::swap(FBuffer, FSpareBuffer);
        FBuffer.resize(0);
        FHeldFields.clear();
        return;
    }
    appendBytes(FBuffer, "^XZ");
    Flush();
}

void TvdxZPLExport::ReleasePlacedPage(int index, int totalPages, bool stopped)
{
    if (FHeld.empty() || FHeld.front().index != index)
        return;
    HeldPage page = std::move(FHeld.front());
    FHeld.pop_front();
    // The page being placed meanwhile stays apart.
    QByteArray placing;
    std::swap(placing, FBuffer);
    struct Back {
        TvdxZPLExport &f;
        QByteArray &placing;
        QByteArray &released;
        ~Back()
        {
            std::swap(f.FBuffer, placing);
            // The room written from stays for the next page.
            QByteArray &room = placing.capacity() >= released.capacity() ? placing : released;
            room.resize(0);
            std::swap(f.FSpareBuffer, room);
        }
    } back{*this, placing, page.bytes};
    // As the export loop writes a page: a stop at its start leaves its
    // first lines, a field that fails ends it there.
    try {
        if (stopped) {
            FBuffer.append(page.bytes.constData(), page.headEnd);
        } else if (page.fields.empty()) {
            std::swap(FBuffer, page.bytes);
        } else {
            qsizetype from = 0;
            for (const HeldField &field : page.fields) {
                FBuffer.append(page.bytes.constData() + from, field.at - from);
                from = field.at;
                QString text = filledMarkers(field.text, totalPages);
                if (field.box) {
                    field.box->SetText(text);
                    cutToField(field.box.get(), text);
                }
                WriteZplField(memoFieldText(text), QString());
            }
            FBuffer.append(page.bytes.constData() + from, page.bytes.size() - from);
        }
    } catch (...) {
        appendBytes(FBuffer, "^XZ");
        Flush();
        throw;
    }
    appendBytes(FBuffer, "^XZ");
    Flush();
}

void TvdxZPLExport::Finish()
{
    FPageCanvas.reset();
    FPageImage = QImage();
    FSpareImage = QImage();
    if (!Exp)
        return;
    QIODevice *out = Exp;
    TvdxCustomIOTransport *transport = FTransport;
    Exp = nullptr;
    FTransport = nullptr;
    // A page placed when the run ended early never reaches the output.
    if (FPlacedOpen) {
        FBuffer.resize(0);
        FPlacedOpen = false;
    }
    if (FWriteFailed) {
        // The failure is already reported; the partial output is dropped.
        FBuffer.clear();
        if (transport)
            transport->FreeStream(out);
        return;
    }
    try {
        FBuffer += PrinterFinish.toUtf8();
        if (FBreakLines)
            FBuffer += "\r\n";
        const QByteArray data = std::move(FBuffer);
        FBuffer.clear();
        writeAll(out, data);
    } catch (...) {
        if (transport)
            transport->FreeStream(out);
        throw;
    }
    if (transport) {
        // A file transport commits the file here and raises when it cannot.
        if (!transport->DoFilterProcessStream(out, this))
            transport->FreeStream(out);
    }
}

void TvdxZPLExport::ClearResources()
{
    // A job that ended on an exception gives the template its values back
    // while the report is still there.
    FPlan.reset();
    FPageCanvas.reset();
    FPageImage = QImage();
    FSpareImage = QImage();
    FBuffer.clear();
    FHeads.clear();
    FLabelHead = LabelHead();
    FHeld.clear();
    FHeldFields.clear();
    FSpareBuffer = QByteArray();
    FPlacedOpen = false;
}

// --------------------------------------------------------------- the objects
QString TvdxZPLExport::memoText(TvdxCustomMemoView *memo)
{
    // A text of one line with no break inside is that line: no joined copy.
    const QStringList &lines = memo->Lines();
    if (lines.isEmpty())
        return QString();
    if (lines.size() == 1) {
        const QString &line = lines.front();
        // Most labels' lines hold nothing to escape or break: one look.
        if (std::none_of(line.cbegin(), line.cend(), zplSpecialChar))
            return line;
        if (!line.contains(u'\r') && !line.contains(u'\n'))
            return memoFieldText(line);
    }
    return memoFieldText(memo->Text());
}

QString TvdxZPLExport::memoFieldText(QString text)
{
    // The line list ends with a line break of its own.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    // Most labels' texts hold nothing to escape or break.
    if (std::none_of(text.cbegin(), text.cend(), zplSpecialChar))
        return text;
    text = EscapeZplText(text);
    // Line breaks inside the text become the field block's own ("\&").
    text.replace(QLatin1String("\r\n"), QLatin1String("\\&"));
    text.replace(u'\n', QLatin1String("\\&"));
    text.replace(u'\r', QLatin1String("\\&"));
    return text;
}

bool TvdxZPLExport::cutToField(TvdxCustomMemoView *memo, QString &shown) const
{
    // Most texts are far shorter than a field: no measuring.
    const QStringList &lines = memo->Lines();
    qsizetype units = 0;
    for (const QString &line : lines)
        units += line.size() + 2;
    if (units * writtenBytesPerUnit() <= FieldBytes || writtenFieldBytes(memoText(memo)) <= FieldBytes)
        return false;
    shown = withinField(memo->ShownLines().join(QLatin1String("\r\n")));
    return true;
}

qsizetype TvdxZPLExport::writtenFieldBytes(const QString &data, const QString &prefix) const
{
    const QByteArray bytes = vdxZplEncodeText(data, FCharset);
    const qsizetype head = prefix.toUtf8().size();
    if (FHexText)
        return head + 3 * bytes.size();
    // As FieldHexEscaped escapes them: "_" only once anything else is.
    const bool high = FCharset != vdxZplUtf8Charset;
    qsizetype escaped = 0, underscores = 0;
    for (const char c : bytes) {
        if (fieldEscapes(c, high))
            ++escaped;
        else if (c == '_')
            ++underscores;
    }
    return head + bytes.size() + (escaped ? 2 * (escaped + underscores) : 0);
}

QString TvdxZPLExport::withinField(const QString &text) const
{
    // The written size grows with every character taken: the longest start
    // that fits is found by halving.
    const auto fits = [&](qsizetype n) { return writtenFieldBytes(memoFieldText(text.left(n))) <= FieldBytes; };
    if (fits(text.size()))
        return text;
    qsizetype fitting = 0, over = text.size();
    while (over - fitting > 1) {
        const qsizetype mid = fitting + (over - fitting) / 2;
        (fits(mid) ? fitting : over) = mid;
    }
    // Never half a character.
    if (fitting > 0 && text.at(fitting - 1).isHighSurrogate())
        --fitting;
    return text.left(fitting);
}

void TvdxZPLExport::checkBarcodeData(const TvdxComponent *barcode, const QString &data, const QString &prefix) const
{
    // A field with no data prints no symbol, whatever the symbology.
    if (data.isEmpty())
        throw EZPLExportError(QStringLiteral("%1: its barcode data is empty; a barcode needs at least one character")
                                  .arg(barcode->Name()));
    // Most barcodes' data is a few characters: nothing to count.
    if (writtenBytesPerUnit() * (data.size() + prefix.size()) <= FieldBytes)
        return;
    const qsizetype bytes = writtenFieldBytes(data, prefix);
    if (bytes > FieldBytes)
        throw EZPLExportError(QStringLiteral("%1: its barcode data of %2 bytes does not fit one ZPL field (%3 bytes "
                                             "at most)")
                                  .arg(barcode->Name())
                                  .arg(bytes)
                                  .arg(FieldBytes));
}

QString TvdxZPLExport::filledMarkers(const QString &text, int totalPages)
{
    if (!text.contains(QLatin1String("#]")))
        return text;
    TvdxMemoView scratch;
    scratch.SetText(text);
    scratch.SetTotalPages(totalPages);
    scratch.SetCopyNo(1);
    scratch.ExtractMacros();
    return scratch.Text();
}

bool TvdxZPLExport::isPageBackground(TvdxComponent *obj)
{
    return vdxCrossCast<TvdxPictureView>(obj) && obj->Name() == QLatin1String("_pagebackground");
}

void TvdxZPLExport::exportMemo(TvdxCustomMemoView *memo)
{
    const double fh0 = std::fabs(double(memo->Font()->Height()));
    const int rotation = memo->Rotation();
    const auto vAlign = memo->VAlign();
    const auto hAlign = memo->HAlign();
    const double top = double(memo->AbsTop());
    const double left = double(memo->AbsLeft());
    const HeadKey key{{fh0, double(memo->Width()), double(memo->Height()), top, left, double(rotation), double(vAlign),
                       double(hAlign)}};
    const QByteArrayView commands = objectHead(memo, key, [&] {
        const double dpp = scale().dpp;
        // A zero font height or scale would divide by zero: one line, no scaling.
        const qint64 lines = fh0 > 0 ? zround(double(memo->Height()) / fh0) : 1;
        const double fontScale = FFontScale > 0 ? FFontScale : 1.0;
        const qint64 fh = zround(fh0 * dpp / fontScale);
        const qint64 fw = zround(double(fh) / 2);
        qint64 FW = 0, FH = 0;
        fieldSize(memo, rotation, FW, FH);
        qint64 y = Y(top);
        switch (vAlign) {
        case TvdxCustomMemoView::vaBottom:
            y = Y(top) + FH - lines * fh;
            break;
        case TvdxCustomMemoView::vaCenter:
            y = Y(top) + zround(double(FH) / 2) - zround(double(lines * fh) / 2);
            break;
        default:
            break;
        }
        const char *just = "L";
        switch (hAlign) {
        case TvdxCustomMemoView::haRight: just = "R"; break;
        case TvdxCustomMemoView::haCenter: just = "C"; break;
        case TvdxCustomMemoView::haBlock: just = "J"; break;
        default: break;
        }
        WriteFieldOrigin(X(left), y);
        FBuffer += "^FB";
        appendNumber(FBuffer, FW);
        FBuffer += ',';
        appendNumber(FBuffer, lines);
        FBuffer += ",0,";
        FBuffer += just;
        FBuffer += ",0";
        endZplLine();
        writeOrientation(rotation);
        writeFontLine(fh, fw);
    });
    // On a placed page the page count is known only once the page is final.
    const bool markers = PlacingPages() && !FCapture && memo->AllowExpressions();
    const QStringList &lines = memo->Lines();
    if (QString shown; cutToField(memo, shown)) {
        writeHead(commands);
        // The box shows the text as the markers fill it in, wherever they are.
        if (markers && hasMarkerEnd(lines)) {
            auto box = std::make_shared<TvdxMemoView>();
            box->Assign(memo);
            box->SetLeft(memo->AbsLeft());
            box->SetTop(memo->AbsTop());
            FHeldFields.push_back({FBuffer.size(), memo->Text(), std::move(box)});
        } else {
            WriteZplField(memoFieldText(shown), QString());
        }
        exportFrame(memo);
        return;
    }
    // Most labels' texts are one line of plain ASCII with nothing to escape
    // and no marker: written as WriteZplField writes it, in one pass over
    // the line instead of three.
    if (lines.size() == 1 && !FCapture && !FHexText && FCharset == vdxZplUtf8Charset
        && appendPlainFieldLine(FBuffer, commands, lines.front(), FBreakLines, PlainRefusal{true, markers})) {
        exportFrame(memo);
        return;
    }
    writeHead(commands);
    if (markers && hasMarkerEnd(lines))
        FHeldFields.push_back({FBuffer.size(), memo->Text(), nullptr});
    else
        WriteZplField(memoText(memo), QString());
    exportFrame(memo);
}

void TvdxZPLExport::exportFrame(TvdxView *view)
{
    const TvdxFrame *frame = view->Frame();
    if (!frame || !(frame->Width() > 0))
        return;
    const auto typ = frame->Typ();
    using F = TvdxFrame;
    if (!typ.testAnyFlags(F::ftLeft | F::ftRight | F::ftTop | F::ftBottom))
        return;
    const double L = double(view->AbsLeft()), T = double(view->AbsTop());
    const double W = double(view->Width()), H = double(view->Height());
    const qint64 x = W > 0 ? X(L) : X(L + W);
    const qint64 y = H > 0 ? Y(T) : Y(T + H);
    const qint64 w = std::abs(D(W));
    const qint64 h = std::abs(D(H));
    if (typ.testFlag(F::ftLeft) && typ.testFlag(F::ftRight) && typ.testFlag(F::ftTop) && typ.testFlag(F::ftBottom)) {
        WriteFieldOrigin(x, y);
        writeBox("^GB", w, h, D(frame->Width()));
        return;
    }
    if (typ.testFlag(F::ftTop)) {
        WriteFieldOrigin(x, y);
        writeBox("^GB", w, 0, D(frame->TopLine()->Width()));
    }
    if (typ.testFlag(F::ftLeft)) {
        WriteFieldOrigin(x, y);
        writeBox("^GB", 0, h, D(frame->LeftLine()->Width()));
    }
    if (typ.testFlag(F::ftBottom)) {
        WriteFieldOrigin(x, y + h);
        writeBox("^GB", w, 0, D(frame->BottomLine()->Width()));
    }
    if (typ.testFlag(F::ftRight)) {
        // The right side takes the top line's settings, read here only: the
        // exported object keeps its own right line.
        WriteFieldOrigin(x + w, y);
        writeBox("^GB", 0, h, D(frame->TopLine()->Width()));
    }
}

void TvdxZPLExport::exportLine(TvdxLineView *line)
{
    const double L = double(line->AbsLeft()), T = double(line->AbsTop());
    const double W = double(line->Width()), H = double(line->Height());
    const qint64 x = W > 0 ? X(L) : X(L + W);
    const qint64 y = H > 0 ? Y(T) : Y(T + H);
    const qint64 w = std::abs(D(W));
    const qint64 h = std::abs(D(H));
    const qint64 t = D(line->Frame()->Width());
    WriteFieldOrigin(x, y);
    if (W != 0 || H != 0) {
        const bool same = (W > 0 && H > 0) || (W < 0 && H < 0);
        writeBox("^GD", w, h, t, same ? "L" : "R");
    } else {
        writeBox("^GB", 0, 0, t);
    }
}

void TvdxZPLExport::exportShape(TvdxShapeView *shape)
{
    const double L = double(shape->AbsLeft()), T = double(shape->AbsTop());
    const double W = double(shape->Width()), H = double(shape->Height());
    const qint64 x = W > 0 ? X(L) : X(L + W);
    const qint64 y = H > 0 ? Y(T) : Y(T + H);
    WriteFieldOrigin(x, y);
    writeBox(shape->Shape() == TvdxShapeView::skEllipse ? "^GE" : "^GB", std::abs(D(W)), std::abs(D(H)),
             D(shape->Frame()->Width()));
}

void TvdxZPLExport::exportPicture(TvdxPictureView *picture)
{
    WriteFieldOrigin(X(double(picture->AbsLeft())), Y(double(picture->AbsTop())));
    const double W = double(picture->Width()), H = double(picture->Height());
    if (!(W >= 1 && H >= 1))
        return;
    const double dpp = scale().dpp;
    QImage image = whiteImage(zceil(W * dpp), zceil(H * dpp), "Picture");
    // Every format draws itself (raster, metafile, vector) stretched over the field.
    if (const TGraphic *graphic = picture->GetGraphic(); graphic && !graphic->Empty()) {
        QPainterCanvas canvas(image, 96);
        graphic->Draw(canvas, TRect(0, 0, image.width(), image.height()));
    }
    TvdxMonoBitmap bitmap = vdxImageToMono(image);
    image = QImage();
    vdxInvertBitmap(bitmap);
    vdxClearPaddingBits(bitmap);
    WriteGraphicField(bitmap);
}

void TvdxZPLExport::exportBarcode(TvdxBarCodeView *barcode)
{
    using B = TvdxBarcode;
    const int rotation = barcode->Rotation();
    const auto type = barcode->BarType();
    const bool showText = barcode->ShowText();
    // The command around the show-text letter: written straight into the
    // buffer, as every label of the job repeats it.
    const char *head = nullptr, *tail = nullptr;
    bool supported = true;
    switch (type) {
    case B::bcCode_2_5_interleaved: head = "^B2,,", tail = ",N,N"; break;
    case B::bcCode_2_5_industrial: head = "^BI,,", tail = ",N"; break;
    case B::bcCode_2_5_matrix: head = "^BJ,,", tail = ",N"; break;
    case B::bcCode39: head = "^B3,N,,", tail = ",N"; break;
    case B::bcCode39Extended: head = "^B3,Y,,", tail = ",N"; break;
    case B::bcCode128:
    case B::bcCode128A:
    case B::bcCode128B:
    case B::bcCode128C:
    case B::bcCodeEAN128:
    case B::bcCodeEAN128A:
    case B::bcCodeEAN128B:
    case B::bcCodeEAN128C: head = "^BC,,", tail = ",N,N"; break;
    case B::bcCode93:
    case B::bcCode93Extended: head = "^BA,,", tail = ",N,N"; break;
    case B::bcCodeMSI: head = "^BM,,,", tail = ",N,N"; break;
    case B::bcCodePostNet: head = "^BZ,,", tail = ",N,0"; break;
    case B::bcCodeCodabar: head = "^BK,N,,", tail = ",N,,"; break;
    case B::bcCodeEAN8: head = "^B8,,", tail = ",N"; break;
    case B::bcCodeEAN13: head = "^BE,,", tail = ",N"; break;
    case B::bcCodeUPC_A: head = "^BU,,", tail = ",N,Y"; break;
    case B::bcCodeUPC_E0:
    case B::bcCodeUPC_E1: head = "^B9,,", tail = ",N,Y"; break;
    case B::bcCodeUSPSIntelligentMail: head = "^BZ,,", tail = ",N,3"; break;
    case B::bcCodeUPC_Supp2:
    case B::bcCodeUPC_Supp5:
    case B::bcGS1Code128: supported = false; break;
    default: // no command of its own: the data alone
        break;
    }
    const HeadKey key{{double(barcode->Width()), double(barcode->Height()), double(barcode->AbsLeft()),
                       double(barcode->AbsTop()), double(rotation), barcode->Zoom(), double(type), double(showText)}};
    const QByteArrayView commands = objectHead(barcode, key, [&] {
        qint64 FW = 0, FH = 0;
        fieldSize(barcode, rotation, FW, FH);
        WriteFieldOrigin(X(double(barcode->AbsLeft())), Y(double(barcode->AbsTop())));
        FBuffer += "^BY";
        appendNumber(FBuffer, zround(barcode->Zoom() * scale().module1D));
        FBuffer += ",,";
        appendNumber(FBuffer, FH);
        endZplLine();
        writeOrientation(rotation);
        if (!supported) {
            writeFontLine(zround(double(barcode->Height())), zround(double(barcode->Width())));
        } else if (head) {
            FBuffer += head;
            FBuffer += showText ? 'Y' : 'N';
            FBuffer += tail;
            endZplLine();
        }
    });
    if (!supported || !head)
        warnNotDrawn(barcode, QMetaEnum::fromType<TvdxBarcode::TvdxBarcodeType>().valueToKey(type),
                     supported ? dataAsText() : notSupportedShown());
    // Most linear barcodes' data is plain ASCII: written at once, as WriteZplField writes it.
    const QString data = supported ? barcode->Text() : notSupported();
    if (supported && !FCapture)
        checkBarcodeData(barcode, data);
    if (FCapture || FHexText || FCharset != vdxZplUtf8Charset
        || !appendPlainFieldLine(FBuffer, commands, data, FBreakLines, PlainRefusal{})) {
        writeHead(commands);
        WriteZplField(data, QString());
    }
}

qint64 TvdxZPLExport::module2D(TvdxBarcode2DView *barcode) const
{
    return zround(barcode->Zoom() * scale().module2D);
}

void TvdxZPLExport::exportBarcode2D(TvdxBarcode2DView *barcode)
{
    using namespace vdx2D;
    const int rotation = barcode->Rotation();
    const TvdxBarcode2DType type = barcode->BarType();
    // Modes 2 to 6; 4 (standard symbol) when the settings carry none.
    int mode = 4;
    if (type == bcCodeMaxiCode)
        if (QObject *props = barcode->BarProperties()) {
            bool ok = false;
            const int m = props->property("Mode").toInt(&ok);
            if (ok && m >= 2 && m <= 6)
                mode = m;
        }
    const bool supported = type != bcGS1DatabarE && type != bcGS1DatabarES;
    const HeadKey key{{double(barcode->Width()), double(barcode->Height()), double(barcode->AbsLeft()),
                       double(barcode->AbsTop()), double(rotation), barcode->Zoom(), double(type), double(mode)}};
    const QByteArrayView commands = objectHead(barcode, key, [&] {
        qint64 FW = 0, FH = 0;
        fieldSize(barcode, rotation, FW, FH);
        const TZplScale &row = scale();
        const qint64 module = module2D(barcode);
        WriteFieldOrigin(X(double(barcode->AbsLeft())), Y(double(barcode->AbsTop())));
        FBuffer += "^BY";
        appendNumber(FBuffer, type == bcCodePDF417 ? 2 * module : module);
        FBuffer += ",,";
        appendNumber(FBuffer, FH);
        endZplLine();
        writeOrientation(rotation);
        switch (type) {
        case bcCodePDF417:
            FBuffer += "^B7,,,,,";
            endZplLine();
            break;
        case bcCodeDataMatrix:
            FBuffer += "^BX,,,,,,";
            endZplLine();
            break;
        case bcCodeQR:
            FBuffer += "^BY2,2,0";
            endZplLine();
            FBuffer += "^BQ,2,";
            appendNumber(FBuffer, module);
            endZplLine();
            break;
        case bcCodeAztec:
            FBuffer += "^BO,";
            appendNumber(FBuffer, row.module2D);
            FBuffer += ",,,,,";
            endZplLine();
            break;
        case bcCodeMaxiCode:
            FBuffer += "^BD";
            appendNumber(FBuffer, mode);
            FBuffer += ",,";
            endZplLine();
            break;
        case bcGS1DatabarE:
        case bcGS1DatabarES:
            writeFontLine(zround(double(barcode->Height())), zround(double(barcode->Width())));
            break;
        default: // bcPharmacodeTT: no command of its own
            break;
        }
    });
    if (!supported || type == bcPharmacodeTT)
        warnNotDrawn(barcode, QMetaEnum::fromType<TvdxBarcode2DType>().valueToKey(type),
                     supported ? dataAsText() : notSupportedShown());
    if (!supported) {
        writeHead(commands);
        WriteZplField(notSupported(), QString());
        return;
    }
    // Mostly plain ASCII (a web address, a serial): written at once, as the
    // linear barcodes' data is.
    const QString data = barcode->Text();
    const bool qr = type == bcCodeQR;
    if (!FCapture)
        checkBarcodeData(barcode, data, qr ? QStringLiteral("MA,") : QString());
    if (FCapture || FHexText || FCharset != vdxZplUtf8Charset
        || !appendPlainFieldLine(FBuffer, commands, data, FBreakLines, PlainRefusal{},
                                 qr ? QLatin1String("MA,") : QLatin1String())) {
        writeHead(commands);
        WriteZplField(data, qr ? QStringLiteral("MA,") : QString());
    }
}

void TvdxZPLExport::warnNotDrawn(const TvdxComponent *barcode, const char *type, const QString &shown)
{
    const QString name = barcode->Name().isEmpty() ? barcode->ClassName() : barcode->Name();
    const QString typeName = QString::fromLatin1(type ? type : "?");
    if (FWarned.contains(name + QLatin1Char(' ') + typeName))
        return;
    FWarned.insert(name + QLatin1Char(' ') + typeName);
    FWarnings.append(QStringLiteral("%1 (%2) is no barcode the printer draws: its labels show %3 in its place; "
                                    "printed as a bitmap, they draw it")
                         .arg(name, typeName, shown));
}

template <class Write>
QByteArrayView TvdxZPLExport::objectHead(const TvdxComponent *obj, const HeadKey &key, Write &&write)
{
    // A label plan takes its pieces apart as they are written.
    if (FCapture) {
        write();
        return {};
    }
    const void *id = obj->OriginalComponent() ? static_cast<const void *>(obj->OriginalComponent()) : obj;
    auto it = FHeads.find(id);
    const QMetaObject *kind = obj->metaObject();
    if (it != FHeads.end() && it->second.kind == kind && it->second.key == key)
        return it->second.bytes;
    // Objects of pages built and freed one after another: a handful at a time.
    if (FHeads.size() >= 256)
        FHeads.clear();
    Head &h = FHeads[id];
    h.bytes.clear();
    // Written apart, then taken: the buffer is never flushed half way.
    std::swap(h.bytes, FBuffer);
    try {
        write();
    } catch (...) {
        std::swap(h.bytes, FBuffer);
        FHeads.erase(id);
        throw;
    }
    std::swap(h.bytes, FBuffer);
    h.kind = kind;
    h.key = key;
    return h.bytes;
}

void TvdxZPLExport::writeHead(QByteArrayView head)
{
    // Empty while a plan captures: written already.
    if (head.isEmpty())
        return;
    appendBytes(FBuffer, head);
    flushWhenFull();
}

void TvdxZPLExport::checkHeadSettings()
{
    const TZplScale &row = scale();
    const std::array<double, 7> settings{row.dpp,    row.module1D, double(row.module2D), leftMargin,
                                         topMargin, FFontScale,   double(FBreakLines)};
    // Bit for bit, as the heads' keys are compared.
    if (std::memcmp(settings.data(), FHeadSettings.data(), sizeof settings) != 0 || !sameText(PrinterFont, FHeadFont)) {
        FHeads.clear();
        FHeadSettings = settings;
        FHeadFont = PrinterFont;
    }
}
