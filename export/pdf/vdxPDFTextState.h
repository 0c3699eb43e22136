// The part of a page's graphics state that text and frames set (font and
// size, fill and stroke colour, dash, line width, caps and joins), followed by
// reading the operators written to the page, so a writer leaves out what
// already holds.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

class TvdxPDFTextState {
public:
    // A new page: the initial state (black fill and stroke, solid lines of
    // width 1 with butt caps and mitred joins, no font).
    void Reset(const QByteArray *content);
    // Reads what was appended to content since the last call. Another buffer,
    // or one that shrank, is read from its start with nothing known.
    void Follow(const QByteArray &content);
    // The operands of the Tf, rg and d in force ("/F1 10.000", "0 0 0",
    // "[] 0"); empty when not known.
    const QByteArray &Font() const { return m_levels.back().font; }
    const QByteArray &Fill() const { return m_levels.back().fill; }
    const QByteArray &Dash() const { return m_levels.back().dash; }
    // The operands of the RG, w, J, j and M in force ("0 0 0", "1", "0",
    // "0", "10"); empty when not known.
    const QByteArray &Stroke() const { return m_levels.back().stroke; }
    const QByteArray &Width() const { return m_levels.back().width; }
    const QByteArray &Cap() const { return m_levels.back().cap; }
    const QByteArray &Join() const { return m_levels.back().join; }
    const QByteArray &Miter() const { return m_levels.back().miter; }

private:
    struct Level {
        QByteArray font, fill, dash, stroke, width, cap, join, miter;
    };
    void apply(QByteArrayView op, QByteArrayView operands);

    std::vector<Level> m_levels{Level{}};
    const QByteArray *m_content = nullptr;
    qsizetype m_seen = 0;
};
