// Following the text state through a content stream.
#include "export/pdf/vdxPDFTextState.h"

#include <algorithm>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

} // namespace

void TvdxPDFTextState::Reset(const QByteArray *content)
{
    m_levels.assign(1, Level{QByteArray(), QByteArrayLiteral("0 0 0"), QByteArrayLiteral("[] 0"),
                             QByteArrayLiteral("0 0 0"), QByteArrayLiteral("1"), QByteArrayLiteral("0"),
                             QByteArrayLiteral("0"), QByteArrayLiteral("10")});
    m_content = content;
    m_seen = content ? content->size() : 0;
}

void TvdxPDFTextState::apply(const QByteArray &op, const QByteArray &operands)
{
    Level &top = m_levels.back();
    if (op == "q") {
        m_levels.push_back(top);
    } else if (op == "Q") {
        if (m_levels.size() > 1)
            m_levels.pop_back();
        else
            m_levels.back() = Level{};  // restores what was before this stream: unknown
    } else if (op == "Tf") {
        top.font = operands;
    } else if (op == "rg") {
        top.fill = operands;
    } else if (op == "g" || op == "k" || op == "sc" || op == "scn" || op == "cs") {
        top.fill.clear();
    } else if (op == "RG") {
        top.stroke = operands;
    } else if (op == "G" || op == "K" || op == "SC" || op == "SCN" || op == "CS") {
        top.stroke.clear();
    } else if (op == "w") {
        top.width = operands;
    } else if (op == "J") {
        top.cap = operands;
    } else if (op == "j") {
        top.join = operands;
    } else if (op == "M") {
        top.miter = operands;
    } else if (op == "d") {
        top.dash = operands;
    } else if (op == "gs") {
        top = Level{};
    }
}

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
            int depth = 0;
            for (; i < n; ++i) {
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
            i += 2;
        } else if (c == '>' && i + 1 < n && d[i + 1] == '>') {
            i += 2;
        } else if (c == '<') {
            while (i < n && d[i] != '>')
                ++i;
            i += i < n;
        } else if (c == '[' || c == ']' || c == '{' || c == '}') {
            ++i;
        } else {
            // A name, a number or an operator.
            ++i;
            while (i < n && !isSpace(d[i]) && !isDelimiter(d[i]))
                ++i;
            const bool operand = c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
            if (!operand) {
                const QByteArray op(d + start, i - start);
                const QByteArray operands =
                    operandsStart >= 0 ? QByteArray(d + operandsStart, operandsEnd - operandsStart) : QByteArray();
                operandsStart = operandsEnd = -1;
                if (op == "ID") {
                    // Inline image data: binary up to "EI" between spaces.
                    ++i;
                    while (i + 2 < n && !(isSpace(d[i]) && d[i + 1] == 'E' && d[i + 2] == 'I'
                                          && (i + 3 == n || isSpace(d[i + 3]))))
                        ++i;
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
        operandsEnd = std::min(i, n);
    }
    m_seen = n;
}
