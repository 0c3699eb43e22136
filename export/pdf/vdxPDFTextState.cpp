// Following the text state through a content stream.
#include "export/pdf/vdxPDFTextState.h"

#include <algorithm>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// These end a name, number or operator without a space: in "12 Tf(a)Tj" the first operator is
// "Tf".
bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

} // namespace

// Starts one level with the initial state. Bytes already in content are skipped as read, so they
// must not have changed that state. With null, the next Follow() starts over with nothing known.
void TvdxPDFTextState::Reset(const QByteArray *content)
{
    m_levels.assign(1, Level{QByteArray(), QByteArrayLiteral("0 0 0"), QByteArrayLiteral("[] 0"),
                             QByteArrayLiteral("0 0 0"), QByteArrayLiteral("1"), QByteArrayLiteral("0"),
                             QByteArrayLiteral("0"), QByteArrayLiteral("10")});
    m_content = content;
    m_seen = content ? content->size() : 0;
}

// Applies one operator to the innermost level. Operands are kept as written, so a caller compares
// text, not values: "1" and "1.0" differ.
void TvdxPDFTextState::apply(QByteArrayView op, QByteArrayView operands)
{
    // Most operators of a page (text, paths) change nothing followed here:
    // they are told apart by length and first letter before any copy.
    Level &top = m_levels.back();
    QByteArray *set = nullptr;  // the operand slot the operator sets
    QByteArray *clear = nullptr; // the slot it leaves unknown
    switch (op.size()) {
    case 1:
        switch (op[0]) {
        // Returns at once because push_back may move the levels, leaving top dangling.
        case 'q': m_levels.push_back(top); return;
        case 'Q':
            if (m_levels.size() > 1)
                m_levels.pop_back();
            else
                m_levels.back() = Level{};  // restores what was before this stream: unknown
            return;
        // The colour slots hold only RGB operands; a gray, CMYK or other colour space makes them
        // unknown, so the next rg or RG is written again.
        case 'g':
        case 'k': clear = &top.fill; break;
        case 'G':
        case 'K': clear = &top.stroke; break;
        case 'w': set = &top.width; break;
        case 'J': set = &top.cap; break;
        case 'j': set = &top.join; break;
        case 'M': set = &top.miter; break;
        case 'd': set = &top.dash; break;
        default: return;
        }
        break;
    case 2:
        if (op == "Tf")
            set = &top.font;
        else if (op == "rg")
            set = &top.fill;
        else if (op == "RG")
            set = &top.stroke;
        else if (op == "sc" || op == "cs")
            clear = &top.fill;
        else if (op == "SC" || op == "CS")
            clear = &top.stroke;
        else if (op == "gs")
            top = Level{};
        break;
    case 3:
        if (op == "scn")
            clear = &top.fill;
        else if (op == "SCN")
            clear = &top.stroke;
        break;
    default: return;
    }
    // An operator without operands stores an empty text, which also reads as unknown.
    if (set)
        *set = operands.toByteArray();
    else if (clear)
        clear->clear();
}

// Splits the new bytes into tokens, gathers the range of operands before each operator and hands
// both to apply(). Nothing of a token or operand is carried to the next call, so content must end
// after a whole operator whenever this is called.
void TvdxPDFTextState::Follow(const QByteArray &content)
{
    if (&content != m_content || content.size() < m_seen) {
        m_levels.assign(1, Level{});
        m_content = &content;
        m_seen = 0;
    }
    const char *d = content.constData();
    const qsizetype n = content.size();
    qsizetype i = m_seen;
    // Offsets of the operands since the last operator, -1 when there are none. For "0 0 0 rg" they
    // are 0 and 5, giving "0 0 0".
    qsizetype operandsStart = -1, operandsEnd = -1;
    while (i < n) {
        const char c = d[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == '%') {  // a comment to the end of the line
            while (i < n && d[i] != '\r' && d[i] != '\n')
                ++i;
            continue;
        }
        if (c == '(') {
            // Parentheses nest within a string: in "(a(b)c)" depth goes 1, 2, 1, 0 and only the
            // last one ends it.
            int depth = 0;
            for (; i < n; ++i) {
                // The escaped character is skipped too, so "\)" does not close the string.
                if (d[i] == '\\') {
                    ++i;
                } else if (d[i] == '(') {
                    ++depth;
                } else if (d[i] == ')' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else if (c == '<' && i + 1 < n && d[i + 1] == '<') {
            // Tested ahead of the single "<", which would otherwise read a dictionary as a hex
            // string.
            i += 2;
        } else if (c == '>' && i + 1 < n && d[i + 1] == '>') {
            i += 2;
        } else if (c == '<') {
            while (i < n && d[i] != '>')
                ++i;
            // Steps over the ">" unless the content ended first.
            i += i < n;
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
        } else {
            // A name, a number or an operator.
            ++i;
            while (i < n && !isSpace(d[i]) && !isDelimiter(d[i]))
                ++i;
            // The first character decides: "/F1", "-2" and ".5" are operands, other words are
            // operators except true, false and null below.
            const bool operand = c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
            if (!operand) {
                const QByteArrayView op(d + start, i - start);
                const QByteArrayView operands =
                    operandsStart >= 0 ? QByteArrayView(d + operandsStart, operandsEnd - operandsStart) : QByteArrayView();
                operandsStart = operandsEnd = -1;
                if (op == "ID") {
                    // Inline image data: binary up to "EI" between spaces.
                    ++i;
                    while (i + 2 < n && !(isSpace(d[i]) && d[i + 1] == 'E' && d[i + 2] == 'I'
                                          && (i + 3 == n || isSpace(d[i + 3]))))
                        ++i;
                    // Passes the space and "EI". Without an end marker this runs beyond n, which
                    // just ends the loop.
                    i += 3;
                    continue;
                }
                if (op != "true" && op != "false" && op != "null") {
                    apply(op, operands);
                    continue;
                }
            }
        }
        if (operandsStart < 0)
            operandsStart = start;
        // A backslash as the last byte of a string can carry i beyond the end.
        operandsEnd = std::min(i, n);
    }
    m_seen = n;
}
