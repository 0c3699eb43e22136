/*
 * Turns a glyph that is put together from two others into one plain charstring.
 * ExpandSeacCharString runs the glyph through a SeacOutline to learn whether its endchar names two
 * parts, finds these by way of StandardEncodingSid and the font's glyphOfSid, and runs each
 * through an outline of its own. All of them append absolute points to one shared path. The path
 * is then written back as relative moves, lines and curves. A SeacOutline keeps its stack, pen and
 * flags after a run, so each charstring needs a new one.
 */
#include "platform/CffSeac.h"

#include <cmath>

namespace {

// Kinds 'm' and 'l' use p[0] and p[1]; 'c' uses all six values: two control points, then the end
// point.
struct SeacPathOp {
    char kind = 'm'; // 'm'oveto, 'l'ineto, 'c'urveto: absolute points
    double p[6] = {};
};

// Reads a Type 2 charstring into an outline of absolute points; stops at
// the endchar, noting a seac's operands instead of drawing it.
class SeacOutline {
public:
    // The offset dx, dy is added to the points as they are stored, while the pen stays in the
    // glyph's own coordinates. Font and path are held by reference and must outlive this object.
    SeacOutline(const CffCharStrings &font, QList<SeacPathOp> &path, double dx, double dy)
        : m_font(font), m_path(path), m_dx(dx), m_dy(dy)
    {
    }
    // Running out of bytes is no failure to exec, so m_ended is tested too: a charstring without
    // an endchar counts as unreadable.
    bool run(QByteArrayView cs) { return exec(cs, 0) && m_ended; }
    bool isSeac() const { return m_seac; }
    // Valid once isSeac() is true, for i from 0 to 3: the accent's x and y offset, the base's
    // code, the accent's code.
    double seacArg(int i) const { return m_seacArgs[i]; }
    // The width operand, when the charstring has one (its value is
    // relative to the Private DICT's nominal width).
    bool hasWidth() const { return m_hasWidth; }
    double width() const { return m_width; }

private:
    static constexpr int kMaxStack = 96;
    // The glyph itself runs at depth 0, so ten nested subroutine calls are accepted; the limit
    // also ends a subroutine that calls itself.
    static constexpr int kMaxDepth = 10;

    // Subroutine numbers are stored less this bias, so that short operands reach more of them:
    // with 200 subroutines the operand -107 means index 0.
    static int bias(qsizetype count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

    // The first operator that clears the stack may carry the width first.
    void takeWidth(bool odd)
    {
        // Later operators may also have a surplus operand, but it is no width by then.
        if (m_widthDone)
            return;
        m_widthDone = true;
        // The caller decides from the operand count whether there is one too many. The width lies
        // at the bottom of the stack; removing it shifts the operator's own operands to index 0.
        // For "50 10 20 rmoveto", 50 is taken and 10, 20 remain.
        if (odd && !m_stack.isEmpty()) {
            m_hasWidth = true;
            m_width = m_stack.takeFirst();
        }
    }
    void moveTo(double x, double y)
    {
        // Takes the new pen position itself, where lineTo and curveTo take distances.
        m_x = x;
        m_y = y;
        SeacPathOp op;
        op.kind = 'm';
        op.p[0] = m_x + m_dx;
        op.p[1] = m_y + m_dy;
        m_path.append(op);
    }
    void lineTo(double dx, double dy)
    {
        m_x += dx;
        m_y += dy;
        SeacPathOp op;
        op.kind = 'l';
        op.p[0] = m_x + m_dx;
        op.p[1] = m_y + m_dy;
        m_path.append(op);
    }
    void curveTo(double ax, double ay, double bx, double by, double cx, double cy)
    {
        SeacPathOp op;
        op.kind = 'c';
        // Each pair is relative to the point before it: a to the pen, b to a, c to b. The pen
        // moves to c once all three are worked out.
        double x = m_x + ax, y = m_y + ay;
        op.p[0] = x + m_dx;
        op.p[1] = y + m_dy;
        x += bx;
        y += by;
        op.p[2] = x + m_dx;
        op.p[3] = y + m_dy;
        x += cx;
        y += cy;
        op.p[4] = x + m_dx;
        op.p[5] = y + m_dy;
        m_x = x;
        m_y = y;
        m_path.append(op);
    }
    // hvcurveto / vhcurveto: curves alternating between starting
    // horizontally and vertically; the last may end with an extra operand.
    void alternatingCurves(bool horizontal)
    {
        const QList<double> &s = m_stack;
        for (qsizetype i = 0; i + 4 <= s.size(); i += 4, horizontal = !horizontal) {
            // The extra operand belongs to the last curve, which is the one with five operands
            // left. With nine operands the first curve sees 9 and gets 0, the second sees 5 and
            // gets s[8].
            const double last = (s.size() - i == 5) ? s[i + 4] : 0;
            if (horizontal)
                curveTo(s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
            else
                curveTo(0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
        }
    }

    // Runs one charstring or subroutine. Stack, pen and stem count are members, so a subroutine
    // works on its caller's state as if its bytes stood in place of the call. False means
    // unreadable, and the caller must then drop what was already appended to the path.
    bool exec(QByteArrayView cs, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        for (qsizetype at = 0; at < cs.size();) {
            const int b0 = quint8(cs[at]);
            // Bytes from 32 up and 28 begin a number; the others are operators.
            if (b0 >= 32 || b0 == 28) {
                double v = 0;
                if (b0 <= 246 && b0 >= 32) {
                    // One byte covers -107 to 107: 139 is 0.
                    v = b0 - 139;
                    at += 1;
                } else if (b0 >= 247 && b0 <= 254) {
                    if (at + 1 >= cs.size())
                        return false;
                    const int b1 = quint8(cs[at + 1]);
                    // Two bytes cover 108 to 1131 and the same range below zero: 247, 0 is 108;
                    // 250, 255 is 1131; 254, 255 is -1131.
                    v = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
                    at += 2;
                } else if (b0 == 28) {
                    if (at + 2 >= cs.size())
                        return false;
                    // The cast to 16 bits restores the sign: FF FF is -1.
                    v = qint16((quint8(cs[at + 1]) << 8) | quint8(cs[at + 2]));
                    at += 3;
                } else { // 255: 16.16 fixed
                    if (at + 4 >= cs.size())
                        return false;
                    // Put together unsigned, so that the top byte can fill the sign bit without a
                    // signed overflow.
                    const qint32 f = qint32((quint32(quint8(cs[at + 1])) << 24) | (quint32(quint8(cs[at + 2])) << 16)
                                            | (quint32(quint8(cs[at + 3])) << 8) | quint32(quint8(cs[at + 4])));
                    v = f / 65536.0;
                    at += 5;
                }
                if (m_stack.size() >= kMaxStack)
                    return false;
                m_stack.append(v);
                continue;
            }
            // Moves past the operator first, since hint masks and two-byte operators read the
            // bytes after it.
            ++at;
            QList<double> &s = m_stack;
            // The count before takeWidth. Where a width may have been removed, the cases below ask
            // s.size() again.
            const qsizetype n = s.size();
            switch (b0) {
            case 1: case 3: case 18: case 23: // hstem, vstem, hstemhm, vstemhm
                // Stems come as pairs of operands, so an odd count means a width is in front.
                takeWidth(s.size() % 2);
                m_stems += int(s.size() / 2);
                s.clear();
                break;
            case 19: case 20: // hintmask, cntrmask: stems before them are vertical
                takeWidth(s.size() % 2);
                m_stems += int(s.size() / 2);
                s.clear();
                // The mask has one bit per stem declared so far, rounded up to whole bytes: 9
                // stems take 2. This is why stems are counted although hints are dropped; with a
                // wrong count, mask bytes would be run as operators.
                at += (m_stems + 7) / 8;
                break;
            case 21: // rmoveto
                takeWidth(n > 2);
                if (s.size() < 2)
                    return false;
                moveTo(m_x + s[0], m_y + s[1]);
                s.clear();
                break;
            case 22: // hmoveto
            case 4: // vmoveto
                takeWidth(n > 1);
                if (s.isEmpty())
                    return false;
                moveTo(m_x + (b0 == 22 ? s[0] : 0), m_y + (b0 == 4 ? s[0] : 0));
                s.clear();
                break;
            case 5: // rlineto
                for (qsizetype i = 0; i + 1 < n; i += 2)
                    lineTo(s[i], s[i + 1]);
                s.clear();
                break;
            case 6: // hlineto
            case 7: // vlineto
                for (qsizetype i = 0; i < n; ++i) {
                    // The direction changes with each operand; hlineto starts horizontally,
                    // vlineto vertically.
                    const bool h = (i % 2 == 0) == (b0 == 6);
                    lineTo(h ? s[i] : 0, h ? 0 : s[i]);
                }
                s.clear();
                break;
            case 8: // rrcurveto
                for (qsizetype i = 0; i + 5 < n; i += 6)
                    curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                s.clear();
                break;
            case 24: { // rcurveline
                qsizetype i = 0;
                // The last two operands are kept back for the line: with eight, one curve uses
                // s[0] to s[5] and the line s[6] and s[7].
                for (; i + 5 < n - 2; i += 6)
                    curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                if (i + 1 < n)
                    lineTo(s[i], s[i + 1]);
                s.clear();
                break;
            }
            case 25: { // rlinecurve
                qsizetype i = 0;
                // The reverse case: the last six operands are kept back for the curve, so eight
                // give one line and one curve.
                for (; i + 1 < n - 6; i += 2)
                    lineTo(s[i], s[i + 1]);
                if (i + 5 < n)
                    curveTo(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
                s.clear();
                break;
            }
            case 26: // vvcurveto
            case 27: { // hhcurveto: curves along one axis, the first may lean
                qsizetype i = 0;
                double first = 0;
                // An odd count puts a sideways start for the first curve in front; the loop sets
                // it to 0 for the curves after it.
                if (n % 2) {
                    first = s[0];
                    i = 1;
                }
                for (; i + 3 < n; i += 4, first = 0) {
                    if (b0 == 26)
                        curveTo(first, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
                    else
                        curveTo(s[i], first, s[i + 1], s[i + 2], s[i + 3], 0);
                }
                s.clear();
                break;
            }
            case 30: // vhcurveto
            case 31: // hvcurveto
                alternatingCurves(b0 == 31);
                s.clear();
                break;
            case 10: // callsubr
            case 29: { // callgsubr
                const QList<QByteArrayView> &subrs = b0 == 10 ? m_font.localSubrs : m_font.globalSubrs;
                if (s.isEmpty())
                    return false;
                // Takes the number off the stack but leaves what lies below it, which may be
                // operands for the subroutine.
                const qsizetype i = qsizetype(s.takeLast()) + bias(subrs.size());
                if (i < 0 || i >= subrs.size())
                    return false;
                if (!exec(subrs[i], depth + 1))
                    return false;
                // An endchar inside a subroutine ends the whole glyph, so the bytes after the call
                // are not run.
                if (m_ended)
                    return true;
                break;
            }
            case 11: // return
                // Hands control back to the calling charstring. In the glyph itself it ends the
                // run without m_ended, and run() then fails.
                return true;
            case 14: // endchar
                // An endchar has no operands or four, so one or five include a width.
                takeWidth(n == 1 || n == 5);
                if (s.size() == 4) {
                    m_seac = true;
                    for (int i = 0; i < 4; ++i)
                        m_seacArgs[i] = s[i];
                }
                s.clear();
                m_ended = true;
                return true;
            case 12: {
                if (at >= cs.size())
                    return false;
                const int b1 = quint8(cs[at++]);
                // A flex is drawn as its two curves; the thirteenth operand, the flex depth, does
                // not alter the outline.
                if (b1 == 35 && n >= 13) { // flex
                    curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
                    curveTo(s[6], s[7], s[8], s[9], s[10], s[11]);
                } else if (b1 == 34 && n >= 7) { // hflex
                    curveTo(s[0], 0, s[1], s[2], s[3], 0);
                    // The -s[2] takes back the height the first curve gained, so the flex ends at
                    // the y it started from.
                    curveTo(s[4], 0, s[5], -s[2], s[6], 0);
                } else if (b1 == 36 && n >= 9) { // hflex1
                    curveTo(s[0], s[1], s[2], s[3], s[4], 0);
                    // The last distance is the negative sum of the other vertical ones, which
                    // closes the flex at its starting y.
                    curveTo(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
                } else if (b1 == 37 && n >= 11) { // flex1
                    // The eleventh operand is the last distance along the main axis, the one the
                    // first five pairs move along further. On the other axis the flex returns to
                    // where it started.
                    double dx = 0, dy = 0;
                    for (int i = 0; i < 10; i += 2) {
                        dx += s[i];
                        dy += s[i + 1];
                    }
                    curveTo(s[0], s[1], s[2], s[3], s[4], s[5]);
                    if (std::abs(dx) > std::abs(dy))
                        curveTo(s[6], s[7], s[8], s[9], s[10], -dy);
                    else
                        curveTo(s[6], s[7], s[8], s[9], -dx, s[10]);
                } else {
                    return false; // arithmetic and storage: not in outlines worth redrawing
                }
                s.clear();
                break;
            }
            default:
                // An unknown operator fails the whole glyph, so no outline with a piece left out
                // is passed on.
                return false;
            }
        }
        return true;
    }

    const CffCharStrings &m_font;
    QList<SeacPathOp> &m_path;
    const double m_dx, m_dy;
    QList<double> m_stack;
    double m_x = 0, m_y = 0;
    int m_stems = 0;
    bool m_widthDone = false, m_hasWidth = false, m_ended = false, m_seac = false;
    double m_width = 0;
    double m_seacArgs[4] = {};
};

// A number of a charstring: an integer in its shortest form, else 16.16.
void seacPutNumber(QByteArray &o, double v)
{
    const double r = std::round(v);
    // 1/131072 is half the smallest 16.16 step: a value this close to an integer is written as
    // that integer.
    if (std::abs(v - r) < 1.0 / 131072 && std::abs(r) <= 32767) {
        const int i = int(r);
        if (i >= -107 && i <= 107) {
            o += char(i + 139);
        } else if (i >= 108 && i <= 1131) {
            // Reverses the two-byte form exec reads: 300 becomes 247, 192, and below -300 becomes
            // 251, 192.
            o += char(((i - 108) >> 8) + 247);
            o += char((i - 108) & 0xFF);
        } else if (i >= -1131 && i <= -108) {
            o += char(((-i - 108) >> 8) + 251);
            o += char((-i - 108) & 0xFF);
        } else {
            o += char(28);
            // High byte first: 2000 becomes 28, 07, D0.
            o += char((i >> 8) & 0xFF);
            o += char(i & 0xFF);
        }
        return;
    }
    // 1.5 becomes 98304, written as 255, 00, 01, 80, 00.
    const qint32 f = qint32(std::lround(v * 65536));
    o += char(255);
    for (int k = 3; k >= 0; --k)
        o += char((quint32(f) >> (8 * k)) & 0xFF);
}

// The value seacPutNumber writes for V.
double seacWritten(double v)
{
    // Must make the same choice and round the same way as seacPutNumber, or the pen kept while
    // writing drifts from the one a reader has.
    const double r = std::round(v);
    if (std::abs(v - r) < 1.0 / 131072 && std::abs(r) <= 32767)
        return r;
    return qint32(std::lround(v * 65536)) / 65536.0;
}

} // namespace

int StandardEncodingSid(int code)
{
    // These codes run in step with the string IDs: 32 gives 1, 65 gives 34, 126 gives 95.
    if (code >= 32 && code <= 126)
        return code - 31;
    // Codes from 161 with a glyph, in order, each the next string ID from 96.
    static const quint8 upper[] = {161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
                                   175, 177, 178, 179, 180, 182, 183, 184, 185, 186, 187, 188, 189, 191,
                                   193, 194, 195, 196, 197, 198, 199, 200, 202, 203, 205, 206, 207, 208,
                                   225, 227, 232, 233, 234, 235, 241, 245, 248, 249, 250, 251};
    // The position gives the ID: 161 at index 0 yields 96, 177 at index 15 yields 111. 176 is not
    // listed and falls through to 0.
    for (int i = 0; i < int(sizeof upper); ++i)
        if (upper[i] == code)
            return 96 + i;
    return 0;
}

QByteArray ExpandSeacCharString(const CffCharStrings &font, int glyph, bool *seac, QString *error)
{
    *seac = false;
    if (glyph < 0 || glyph >= font.glyphs.size())
        return {};
    QList<SeacPathOp> path;
    // Anything the glyph draws before its endchar goes into the path too and stays in the result.
    SeacOutline outer(font, path, 0, 0);
    if (!outer.run(font.glyphs[glyph]) || !outer.isSeac())
        return {};
    *seac = true;
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    // The accent is drawn at its offset from the base, both from the origin.
    const double adx = outer.seacArg(0), ady = outer.seacArg(1);
    const int parts[2] = {int(outer.seacArg(2)), int(outer.seacArg(3))};
    for (int k = 0; k < 2; ++k) {
        // The parts are named by Standard Encoding codes whatever encoding the font itself has. ID
        // 0 stands for no glyph, so it is not looked up.
        const int sid = StandardEncodingSid(parts[k]);
        const int component = sid ? font.glyphOfSid.value(sid, -1) : -1;
        if (component < 0 || component == glyph)
            return failed(QStringLiteral("the accented glyph %1 is built of the code %2, which the font does not have")
                              .arg(glyph)
                              .arg(parts[k]));
        // The first round draws the base where it stands, the second the accent at its offset.
        // Widths of the parts are ignored; the composite's own counts. A part that is itself a
        // composite is refused, so there is no recursion.
        SeacOutline part(font, path, k ? adx : 0, k ? ady : 0);
        if (!part.run(font.glyphs[component]) || part.isSeac())
            return failed(QStringLiteral("a part of the accented glyph %1 cannot be read").arg(glyph));
    }

    QByteArray o;
    // Must come before the first operator, where a reader looks for it: the first rmoveto then has
    // three operands. Without a width nothing is written, and the font's default still applies.
    if (outer.hasWidth())
        seacPutNumber(o, outer.width());
    double x = 0, y = 0;
    auto delta = [&](double tx, double ty) {
        // Distances are measured from the pen as the written numbers place it, not from the exact
        // point, so rounding errors do not add up along the outline.
        const double dx = seacWritten(tx - x), dy = seacWritten(ty - y);
        seacPutNumber(o, dx);
        seacPutNumber(o, dy);
        x += dx;
        y += dy;
    };
    if (path.isEmpty() || path.front().kind != 'm') {
        // An outline must start with a move.
        delta(0, 0);
        o += char(21);
    }
    // One operator per entry keeps the stack small: a curve needs six operands, and a width adds
    // one to the first move.
    for (const SeacPathOp &op : path) {
        switch (op.kind) {
        case 'm':
            delta(op.p[0], op.p[1]);
            o += char(21); // rmoveto
            break;
        case 'l':
            delta(op.p[0], op.p[1]);
            o += char(5); // rlineto
            break;
        default:
            // Each call moves x and y on, so the next point comes out relative to this one, as
            // rrcurveto expects.
            delta(op.p[0], op.p[1]);
            delta(op.p[2], op.p[3]);
            delta(op.p[4], op.p[5]);
            o += char(8); // rrcurveto
            break;
        }
    }
    o += char(14); // endchar
    return o;
}
