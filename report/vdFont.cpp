/*
 * Setters normalise a value where it has limits, store it only when it differs, then notify
 * through OnChange unless m_updating is nonzero. Only the height is stored; the point size is
 * derived from it and m_ppi with the sign flipped. Assign writes the fields directly, so a copy
 * notifies once.
 */
#include "report/vdFont.h"
#include "platform/GraphicsTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TvdFont::TvdFont() = default;

void TvdFont::changed()
{
    if (m_updating == 0 && OnChange)
        OnChange();
}

void TvdFont::SetCharset(int value)
{
    // Masked before the comparison, so 256 counts as 0 and does not notify when 0 is already set.
    value &= 0xFF;
    if (value != m_charset) {
        m_charset = value;
        changed();
    }
}

void TvdFont::SetColor(int value)
{
    if (value != m_color) {
        m_color = value;
        changed();
    }
}

void TvdFont::SetHeight(int value)
{
    value = std::clamp(value, -kMaxHeight, kMaxHeight);
    if (value != m_height) {
        m_height = value;
        changed();
    }
}

void TvdFont::SetName(const QString &value)
{
    // An empty name is ignored and the previous one stays.
    if (value != m_name && !value.isEmpty()) {
        m_name = value;
        changed();
    }
}

// Negated in 64 bits: the saturated extreme has no positive counterpart in int.
static int vdFontNegated(int value) { return int(std::clamp<std::int64_t>(-std::int64_t(value), INT32_MIN, INT32_MAX)); }

// At 96 ppi a height of -16 gives 12 points; a positive height gives a negative size.
int TvdFont::Size() const { return vdFontNegated(MulDiv(m_height, 72, m_ppi)); }

void TvdFont::SetSize(int points) { SetHeight(vdFontNegated(MulDiv(points, m_ppi, 72))); }

void TvdFont::SetStyle(TFontStyles value)
{
    value &= TFontStyles(fsBold | fsItalic | fsUnderline | fsStrikeOut);
    if (value != m_style) {
        m_style = value;
        changed();
    }
}

void TvdFont::Assign(const TvdPersistent *source)
{
    const auto *f = qobject_cast<const TvdFont *>(source);
    if (!f) {
        TvdPersistent::Assign(source);
        return;
    }
    if (f == this)
        return;
    ++m_updating;
    m_charset = f->m_charset;
    m_color = f->m_color;
    // Same point size at this font's resolution.
    m_height = f->m_ppi == m_ppi ? f->m_height : std::clamp(vdFontNegated(MulDiv(f->Size(), m_ppi, 72)), -kMaxHeight, kMaxHeight);
    m_name = f->m_name;
    m_style = f->m_style;
    --m_updating;
    // Notifies even when the copied values were the same.
    changed();
}

bool TvdFont::Equals(const TvdFont &o) const
{
    // Sizes are compared, not heights: -16 at 96 ppi equals -32 at 192.
    return m_charset == o.m_charset && m_color == o.m_color && Size() == o.Size() && m_name == o.m_name
           && m_style == o.m_style;
}
