// The part of a page's graphics state that text sets (font and size, fill
// colour, dash), followed by reading the operators written to the page, so a
// text writer leaves out what already holds.
#pragma once
#include <QByteArray>
#include <vector>

class TvdxPDFTextState {
public:
    // A new page: the initial state (black fill, solid lines, no font).
    void Reset(const QByteArray *content);
    // Reads what was appended to content since the last call. Another buffer,
    // or one that shrank, is read from its start with nothing known.
    void Follow(const QByteArray &content);
    // The operands of the Tf, rg and d in force ("/F1 10.000", "0 0 0",
    // "[] 0"); empty when not known.
    const QByteArray &Font() const { return m_levels.back().font; }
    const QByteArray &Fill() const { return m_levels.back().fill; }
    const QByteArray &Dash() const { return m_levels.back().dash; }

private:
    struct Level {
        QByteArray font, fill, dash;
    };
    void apply(const QByteArray &op, const QByteArray &operands);

    std::vector<Level> m_levels{Level{}};
    const QByteArray *m_content = nullptr;
    qsizetype m_seen = 0;
};
