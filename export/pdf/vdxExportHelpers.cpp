/*
 * Turns numbers, points and rotations into PDF text, tests text for a script and for tags, and
 * decodes ternary raster operation codes. The number texts share AppendPDFFloat, so points and the
 * rotation matrix get the same trimmed form. For a raster code, DecodeOperation spells the low
 * word as reverse Polish, Evaluate works that out on truth-table bytes, GetReversePolish accepts
 * the code if the result equals its bits 16 to 23, and RopUsesOperands reads the operands off the
 * accepted form.
 */
#include "export/pdf/vdxExportHelpers.h"

#include "core/vdUtils.h"

#include <cmath>
#include <cstring>

void AppendPDFFloat(QByteArray &out, int decimals, double value)
{
    char buf[kFormatFixedMax];
    qsizetype n = FormatFixedTo(buf, value, decimals);
    // Zeros are cut only behind a decimal point: 2.50 becomes 2.5, while 100 written with no
    // decimals has no point and keeps its zeros.
    if (std::memchr(buf, '.', size_t(n))) {
        while (n > 0 && buf[n - 1] == '0')
            --n;
        if (n > 0 && buf[n - 1] == '.')
            --n;
    }
    out.append(buf, n);
}

void AppendFixed2(QByteArray &out, double value)
{
    char buf[kFormatFixedMax];
    out.append(buf, FormatFixedTo(buf, value, 2));
}

QString FloatToPDFStr(int decimals, double value)
{
    QByteArray s;
    AppendPDFFloat(s, decimals, value);
    return QString::fromLatin1(s);
}

QString PairToStr(int decimals, double x, double y)
{
    QByteArray s;
    AppendPDFFloat(s, decimals, x);
    s += ' ';
    AppendPDFFloat(s, decimals, y);
    return QString::fromLatin1(s);
}

QString PointToStr(const QPointF &point, int decimals)
{
    return PairToStr(decimals, point.x(), point.y());
}

QString PictureFormatName(TvdxPictureFormat format)
{
    switch (format) {
    case TvdxPictureFormat::pfPNG: return QStringLiteral("PNG");
    case TvdxPictureFormat::pfEMF: return QStringLiteral("VDEMF");
    case TvdxPictureFormat::pfBMP: return QStringLiteral("BMP");
    case TvdxPictureFormat::pfJPG: return QStringLiteral("JPG");
    case TvdxPictureFormat::pfBMP32: return QStringLiteral("BMP");
    }
    return QString();
}

// ---- Rotation ---------------------------------------------------------------------

void TRotation2D::Init(double radian, const QPointF &center, int precision)
{
    FCenter = center;
    Sinus = std::sin(radian);
    Cosinus = std::cos(radian);
    const double cx = center.x();
    const double cy = center.y();
    // C1 and C2 shift the turned plane so that the centre maps to itself. A quarter turn about
    // (10, 0) gives C1 = 10 and C2 = -10, hence the matrix "0 1 -1 0 10 -10".
    C1 = cx - cx * Cosinus + cy * Sinus;
    C2 = cy - cx * Sinus - cy * Cosinus;
    FMatrix = FloatToPDFStr(4, Cosinus) + u' ' + FloatToPDFStr(4, Sinus) + u' ' + FloatToPDFStr(4, -Sinus) + u' '
              + FloatToPDFStr(4, Cosinus) + u' ' + FloatToPDFStr(precision, C1) + u' ' + FloatToPDFStr(precision, C2);
}

QPointF TRotation2D::Turn(const QPointF &point) const
{
    const double dx = point.x() - FCenter.x();
    const double dy = point.y() - FCenter.y();
    // This turns against the direction of Matrix, so a turned point drawn under that matrix lands
    // where it was: a quarter turn about the origin takes (1, 0) to (0, -1), and the matrix takes
    // it back.
    return QPointF(FCenter.x() + dx * Cosinus + dy * Sinus, FCenter.y() - dx * Sinus + dy * Cosinus);
}

QString TRotation2D::Turn2Str(const QPointF &point) const
{
    return PointToStr(Turn(point), 3);
}

// ---- Outline nodes ----------------------------------------------------------------

TvdxCustomOutlineNode::~TvdxCustomOutlineNode()
{
    // Siblings are freed in a loop: a long chain would exhaust the stack.
    TvdxCustomOutlineNode *next = Next;
    Next = nullptr;
    while (next) {
        TvdxCustomOutlineNode *after = next->Next;
        // Cut from its chain first, a sibling finds no Next in its own destructor, so the
        // recursion goes only as deep as the tree is nested.
        next->Next = nullptr;
        delete next;
        next = after;
    }
    delete First;
    First = nullptr;
}

// ---- Routines -------------------------------------------------------------------------

uint32_t ArraySum(const QList<uint32_t> &values)
{
    uint32_t sum = 0;
    for (uint32_t v : values)
        sum += v;
    return sum;
}

bool HasDevanagari(const QString &text)
{
    for (QChar ch : text)
        if (ch.unicode() >= 0x0900 && ch.unicode() <= 0x097F)
            return true;
    return false;
}

bool HasSupportedTag(const QString &text)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A later bracket replaces one left open: in "a < b <i>" the tag read is "I".
        if (ch == u'<') {
            start = i;
        } else if (ch == u'>' && start >= 0) {
            // Apart from the font colour tag, the text between the brackets must match whole, so a
            // closing "</b>" alone does not count.
            const QString tag = text.mid(start + 1, i - start - 1).toUpper();
            if (tag == u"B" || tag == u"I" || tag == u"U" || tag == u"SUB" || tag == u"SUP" || tag == u"STRIKE"
                || tag == u"NOWRAP" || tag.startsWith(u"FONT COLOR"))
                return true;
            start = -1;
        }
    }
    return false;
}

// ---- Ternary raster operations --------------------------------------------------------

namespace vdxExportHelpers_rop {
// "+" and "-" are markers, not operands: "-" applies the next operator
// before the parse goes on.
constexpr const char *kParseStrings[8] = {"SPDDDDDD", "SPDSPDSP", "SDPSDPSD", "DDDDDDDD",
                                          "DDDDDDDD", "S+SP-DSS", "S+SP-PDS", "S+SD-PDS"};
constexpr char kOperators[4] = {'n', 'x', 'o', 'a'};
} // namespace vdxExportHelpers_rop

QByteArray TTernaryRasterOperation::DecodeOperation(uint16_t operationCode)
{
    using namespace vdxExportHelpers_rop;
    // Bits 0 and 1 give the offset, 2 to 4 the parse string, 5 the parity, and 6 to 15 five
    // operators, the first in the lowest bits.
    const int offset = operationCode & 3;
    const char *parse = kParseStrings[(operationCode >> 2) & 7];
    const bool parity = (operationCode >> 5) & 1;
    int ops[5];
    for (int i = 0; i < 5; ++i)
        ops[i] = (operationCode >> (6 + 2 * i)) & 3;
    // Trailing inversions cancel in pairs; the parity bit adds one.
    int last = 4;
    while (last >= 0 && ops[last] == 0)
        --last;
    // With the low word 0x0020 five inversions and the parity bit make six, so nothing is inverted
    // and the form is "S".
    const bool invert = ((4 - last) + (parity ? 1 : 0)) % 2 == 1;
    int binary = 0;
    for (int i = 0; i <= last; ++i)
        if (ops[i] != 0)
            ++binary;

    QByteArray rpn;
    int operands = 0, next = 0;
    // Binary operators each join two values, so n of them need n + 1 operands. A string that ends
    // sooner leaves too few, and Evaluate refuses the form.
    for (const char *c = parse + offset; *c && operands < binary + 1; ++c) {
        if (*c == '+')
            continue;
        if (*c == '-') {
            if (next <= last)
                rpn += kOperators[ops[next++]];
            continue;
        }
        rpn += *c;
        ++operands;
    }
    while (next <= last)
        rpn += kOperators[ops[next++]];
    if (invert)
        rpn += 'n';
    return rpn;
}

int TTernaryRasterOperation::Evaluate(const QByteArray &reversePolish)
{
    uint8_t stack[16];
    int top = 0;
    for (const char c : reversePolish) {
        switch (c) {
        case 'D':
        case 'P':
        case 'S':
            if (top == 16)
                return -1;
            // The three bytes run through the eight combinations of D, P and S, so bitwise results
            // are truth tables: "PSDPxax" goes 0x5A, 0x48, 0xB8.
            stack[top++] = c == 'D' ? 0xAA : c == 'P' ? 0xF0 : 0xCC;
            break;
        case 'n':
            if (top < 1)
                return -1;
            stack[top - 1] = uint8_t(~stack[top - 1]);
            break;
        case 'x':
        case 'o':
        case 'a': {
            if (top < 2)
                return -1;
            const uint8_t b = stack[--top], a = stack[top - 1];
            stack[top - 1] = c == 'x' ? uint8_t(a ^ b) : c == 'o' ? uint8_t(a | b) : uint8_t(a & b);
            break;
        }
        case '0':
        case '1':
            if (top == 16)
                return -1;
            stack[top++] = c == '0' ? 0x00 : 0xFF;
            break;
        default: return -1;
        }
    }
    // More than one value left over means that operators are lacking; an empty form fails here
    // too.
    return top == 1 ? stack[0] : -1;
}

QByteArray TTernaryRasterOperation::GetReversePolish(uint32_t rop)
{
    if (rop > 0x00FFFFFF)
        return QByteArray();
    const int index = int((rop >> 16) & 0xFF);
    const QByteArray rpn = DecodeOperation(uint16_t(rop & 0xFFFF));
    // A malformed form gives -1, which no index from 0 to 255 equals, so one test refuses both
    // cases.
    if (Evaluate(rpn) != index)
        return QByteArray();
    // The constant operations read no operand.
    if (index == 0x00)
        return QByteArrayLiteral("0");
    if (index == 0xFF)
        return QByteArrayLiteral("1");
    return rpn;
}

TRopOperands RopUsesOperands(uint32_t rop)
{
    // The constant forms "0" and "1" hold none of the three letters and so report no operand, as a
    // refused code does.
    const QByteArray rpn = TTernaryRasterOperation::GetReversePolish(rop);
    return TRopOperands{rpn.contains('D'), rpn.contains('P'), rpn.contains('S')};
}
