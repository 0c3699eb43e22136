// Screen side of the code editor: caret and scrolling, the character grid
// with its gutter marks, keys, typed characters and the mouse.
#include "designer/scripteditor/vdxSynMemo.h"

#include "core/vdxRes.h"
#include "designer/scripteditor/vdxCodeCompletion.h"
#include "preview/vdxPopupForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace vdxSynMemoView {

// Turns keys, typed text, mouse and drag events into caret moves and edits, and draws the visible
// part of the text as a grid of equal cells. Nearly all caret movement goes through SetPos, which
// clamps the position, scrolls it into view and keeps the previous position as a possible
// selection anchor. Caret and selection positions are 1-based, with x as the column and y as the
// line, while the scroll offset counts hidden cells from 0; a selection start with x equal to 0
// means there is no selection. Painting first has the visible lines lexed, then draws each line in
// runs that share one attribute and one selection state. Font, gutter and size changes must
// refresh the window size in cells, because scrolling, paging and painting all read it.
const QColor kSkyBlue(166, 202, 240);

// Shifted digits of a US keyboard: Ctrl+Shift+3 arrives as "#".
int digitOfKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,       Qt::Key_NumberSign,
                                    Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                    Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int i = 0; i < 10; ++i)
        if (shifted[i] == key)
            return i;
    return -1;
}

} // namespace vdxSynMemoView
using namespace vdxSynMemoView;

// ---------------------------------------------------------------- caret and scrolling

void TvdxSyntaxMemo::SetPos(int x, int y)
{
    if (!m_message.isEmpty()) {
        m_message.clear();
        UpdateView();
    }
    x = std::clamp(x, 1, MaxLength);
    y = std::clamp(y, 1, int(m_lines.size()));
    // Without a window size in cells there is nothing to scroll against, so the offset stays as it
    // is. With 80 visible columns and offset 0, column 100 gives offset 20, which shows columns 21
    // to 100; going back to column 15 then gives offset 14.
    if (m_windowSize.x() > 0 && m_windowSize.y() > 0) {
        const QPoint old = m_offset;
        if (m_offset.y() >= m_lines.size())
            m_offset.setY(int(m_lines.size()) - 1);
        // Both directions, so the caret always ends in view.
        if (x > m_offset.x() + m_windowSize.x())
            m_offset.setX(x - m_windowSize.x());
        else if (x <= m_offset.x())
            m_offset.setX(x - 1);
        if (y > m_offset.y() + m_windowSize.y())
            m_offset.setY(y - m_windowSize.y());
        else if (y <= m_offset.y())
            m_offset.setY(y - 1);
        if (old != m_offset)
            UpdateView();
    }
    // The position before this call becomes the anchor for extendOrClearSelection. Only one step
    // is remembered, so a second SetPos for the same key press would replace the anchor with the
    // place in between.
    m_tempPos = m_pos;
    m_pos = QPoint(x, y);
    placeCaret();
    updateScrollBars();
    UpdateView();
}

// Tells the host and the input method where the caret is. The scroll handlers call it too, so
// OnChangePos also fires when only the view has moved. During a key or mouse move it fires before
// the selection is updated, so a handler still sees the earlier selection.
void TvdxSyntaxMemo::placeCaret()
{
    if (OnChangePos)
        OnChangePos();
    if (hasFocus())
        QApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QPoint TvdxSyntaxMemo::cellAt(int x, int y) const
{
    int col = (x - m_gutterWidth) / std::max(1, m_charWidth) + m_offset.x() + 1;
    // Left of the text the division would give columns before the first visible one, so a point in
    // the gutter is pinned to the first visible column.
    if (x < m_gutterWidth)
        col = m_offset.x() + 1;
    if (m_multiByteLang) {
        // Measured: the column whose text reaches the point.
        const QFontMetrics fm(font());
        const QString &line = m_lines[std::clamp(m_pos.y(), 1, int(m_lines.size())) - 1];
        col = m_offset.x() + 1;
        int w = 0;
        for (int i = m_offset.x(); i < line.size(); ++i) {
            w += fm.horizontalAdvance(line.at(i));
            if (w >= x - m_gutterWidth) {
                col = i + 1;
                break;
            }
        }
    }
    const int line = std::max(0, y) / std::max(1, m_charHeight) + m_offset.y() + 1;
    return QPoint(col, line);
}

void TvdxSyntaxMemo::SetPosByCoords(int x, int y)
{
    const QPoint c = cellAt(x, y);
    SetPos(c.x(), c.y());
}

// Counts whole cells only: a viewport 500 pixels wide with a gutter of 30 and cells of 8 holds 58
// columns. Paint adds one row and one column for the cells that are cut off at the edges. A
// viewport narrower than the gutter gives 0 columns instead of a negative number.
void TvdxSyntaxMemo::updateWindowSize()
{
    const QSize vs = viewport()->size();
    m_windowSize = QPoint(std::max(0, (vs.width() - m_gutterWidth) / std::max(1, m_charWidth)),
                          vs.height() / std::max(1, m_charHeight));
}

// The scroll bars work in lines and columns, not pixels. The horizontal range is fixed at
// MaxLength, because the caret may go that far whatever the length of the lines.
void TvdxSyntaxMemo::updateScrollBars()
{
    SetVertPage(m_windowSize.y());
    SetHorzPage(m_windowSize.x());
    SetVertRange(int(m_lines.size()));
    SetHorzRange(MaxLength);
    LargeChange = std::max(1, m_windowSize.y());
    SetHorzPosition(m_offset.x());
    SetVertPosition(m_offset.y());
}

// Scrolling leaves the caret where it is in the text, so it can go out of view; the next SetPos
// scrolls back to it.
void TvdxSyntaxMemo::HorzPositionChanged()
{
    m_offset.setX(std::min(HorzPosition(), MaxLength));
    placeCaret();
    UpdateView();
}

void TvdxSyntaxMemo::VertPositionChanged()
{
    m_offset.setY(std::min(VertPosition(), int(m_lines.size())));
    placeCaret();
    UpdateView();
}

// Relies on CurrentPPI() still giving the old value here: a gutter of 30 going from 96 to 144
// becomes 45. The font is measured afterwards because the window size depends on the gutter width.
void TvdxSyntaxMemo::PPIChanging(int newPPI)
{
    m_gutterWidth = m_gutterWidth * newPPI / std::max(1, CurrentPPI());
    measureFont();
}

// Gives the five attribute fonts the new family and size but keeps the bold, italic, underline and
// strike-out of each, so the colouring styles survive a font change.
void TvdxSyntaxMemo::SetEditorFont(const QFont &f)
{
    setFont(f);
    for (QFont *a : {&CommentAttr, &KeywordAttr, &NumberAttr, &StringAttr, &TextAttr}) {
        const bool bold = a->bold(), italic = a->italic(), underline = a->underline(), strike = a->strikeOut();
        *a = f;
        a->setBold(bold);
        a->setItalic(italic);
        a->setUnderline(underline);
        a->setStrikeOut(strike);
    }
    // Decides how Paint draws: whole runs for fixed-pitch fonts, one character per cell for
    // others. A font requested as Courier New counts as fixed-pitch by its name, even if QFontInfo
    // reports otherwise.
    m_isMonoType = f.family().toUpper().contains(QLatin1String("COURIER NEW")) || QFontInfo(f).fixedPitch();
    measureFont();
}

// Sets the cell to the size of a bold "W", so that bold keywords fit the same grid as plain text.
// Both sizes are at least 1, since they serve as divisors elsewhere.
void TvdxSyntaxMemo::measureFont()
{
    QFont b = font();
    b.setBold(true);
    const QFontMetrics fm(b);
    m_charHeight = std::max(1, fm.height() + 1);
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('W')));
    updateWindowSize();
    updateScrollBars();
    UpdateView();
}

void TvdxSyntaxMemo::SetGutterWidth(int value)
{
    if (value == m_gutterWidth)
        return;
    m_gutterWidth = value;
    updateWindowSize();
    UpdateView();
}

// Showing the gutter restores the standard width of 30 pixels at 96 PPI and drops any width set
// before. Hiding it sets the width to 0, so the text starts at the left edge and no point inside
// the viewport counts as gutter.
void TvdxSyntaxMemo::SetShowGutter(bool value)
{
    m_showGutter = value;
    m_gutterWidth = value ? 30 * CurrentPPI() / 96 : 0;
    updateWindowSize();
    UpdateView();
}

void TvdxSyntaxMemo::resizeEvent(QResizeEvent *e)
{
    TvdxScrollWin::resizeEvent(e);
    updateWindowSize();
    updateScrollBars();
}

// Catches font changes that do not come through SetEditorFont; the cell size would otherwise
// belong to the old font.
void TvdxSyntaxMemo::changeEvent(QEvent *e)
{
    TvdxScrollWin::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        measureFont();
}

// The caret is drawn only while the editor has the focus, so both focus events need a repaint.
void TvdxSyntaxMemo::focusInEvent(QFocusEvent *e)
{
    TvdxScrollWin::focusInEvent(e);
    UpdateView();
}

void TvdxSyntaxMemo::focusOutEvent(QFocusEvent *e)
{
    TvdxScrollWin::focusOutEvent(e);
    UpdateView();
}

// Qt reports 120 units for one wheel notch, so a delta of 240 scrolls up by twice SmallChange. The
// caret does not move.
void TvdxSyntaxMemo::wheelEvent(QWheelEvent *e)
{
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0)
        SetVertPosition(VertPosition() - steps * SmallChange);
    e->accept();
}

// ---------------------------------------------------------------- painting

int TvdxSyntaxMemo::lineNumberGutterWidth(int lineNumber) const
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(std::max(1, 11 * CurrentPPI() / 96));
    return QFontMetrics(f).horizontalAdvance(QString::number(lineNumber)) + 10;
}

// The run-text slot of the gutter's line numbers, after the 256 attribute bytes.
constexpr int kSynMemoNumberSlot = 256;

// Draws a text from a cache of laid-out texts. The slot is the attribute byte, or
// kSynMemoNumberSlot for line numbers, and must lie in 0..256. The font argument only decides
// whether the cached texts still fit: drawing uses the painter's own font and pen, so the caller
// must set both first. Colour is not part of the key, so one text can be drawn in several colours.
void TvdxSyntaxMemo::drawRunText(QPainter &p, int slot, const QFont &font, QPoint baseline, qreal ascent,
                                 const QString &text)
{
    if (m_runTexts.empty())
        m_runTexts.resize(kSynMemoNumberSlot + 1);
    RunTexts &cache = m_runTexts[size_t(slot)];
    // Layouts belong to one font, so a slot whose font has changed starts again empty.
    if (cache.font != font) {
        cache.font = font;
        cache.texts.clear();
    }
    auto it = cache.texts.constFind(text);
    if (it == cache.texts.cend()) {
        // Bounded: a long session scrolls through many distinct runs.
        if (cache.texts.size() >= 8192)
            cache.texts.clear();
        QStaticText st(text);
        // By default QStaticText guesses whether a text is rich text; source code that contains
        // tags such as "<b>" would then be drawn as markup.
        st.setTextFormat(Qt::PlainText);
        it = cache.texts.insert(text, st);
    }
    // A static text is placed by its top; drawn so, the baseline stays where a
    // plain text drawn at the rounded ascent has it.
    p.drawStaticText(QPointF(baseline.x(), baseline.y() - ascent), *it);
}

// Draws from back to front: background and gutter, then each line with its marks, then the caret
// and the message bar. It may widen the gutter on the way and then asks for another paint.
void TvdxSyntaxMemo::Paint(QPainter &p)
{
    m_paintTextCalls = 0;
    const QRect r = viewport()->rect();
    const QColor control = palette().color(QPalette::Base);
    p.fillRect(r, control);
    const int ppi = CurrentPPI();
    auto sc = [ppi](int v) { return v * ppi / 96; };
    if (m_showGutter) {
        p.fillRect(QRect(0, 0, std::max(0, m_gutterWidth - 1), r.height()), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(m_gutterWidth - 4, 0, m_gutterWidth - 4, r.height());
    }
    const int firstLine = m_offset.y();
    // Includes the partly visible bottom row: with offset 0, 30 rows and 100 lines the last index
    // is 30, which makes 31 rows. With only 10 lines it is 9.
    const int lastLine = std::min<int>(firstLine + m_windowSize.y() + 1, int(m_lines.size())) - 1;
    // Lexing goes only as far as the last visible line. While the attributes are being updated
    // they are not read at all, and the text is drawn as caText.
    if (!m_synAttributes->Updating())
        EnsureSyntax(lastLine);
    QPoint sa, sb;
    orderedSelection(sa, sb);
    const bool selected = HasSelection();
    auto inSel = [&](int col, int line) {
        if (!selected)
            return false;
        const int k = line * MaxLength + col;
        return k >= sa.y() * MaxLength + sa.x() && k < sb.y() * MaxLength + sb.x();
    };
    TvdxAttributeStyles &styles = m_dialects->ActiveStyles();
    // Picks the font and colour of an attribute. Values up to caNumber are the built-in kinds;
    // higher ones up to vdxMaxStyleID are dialect styles, whose AttrType selects the base font and
    // whose own colour and style flags then override it. Anything else is drawn as plain text.
    auto fontFor = [&](int attr, QColor &color) -> QFont {
        QFont f;
        TCharAttr kind = TCharAttr(attr);
        const TvdxAttributeStyle *st = nullptr;
        if (attr > caNumber && attr <= vdxMaxStyleID) {
            st = styles.GetStyleByID(attr);
            kind = st->AttrType;
        }
        switch (kind) {
        case caComment: f = CommentAttr; color = QColor(0, 0, 128); break;
        case caKeyword: f = KeywordAttr; color = palette().color(QPalette::WindowText); break;
        case caString: f = StringAttr; color = QColor(0, 0, 128); break;
        case caNumber: f = NumberAttr; color = QColor(0, 128, 0); break;
        default: f = TextAttr; color = palette().color(QPalette::WindowText); break;
        }
        if (st) {
            color = st->FontColor;
            f.setBold(st->FontStyle & vdxFsBold);
            f.setItalic(st->FontStyle & vdxFsItalic);
            f.setUnderline(st->FontStyle & vdxFsUnderline);
            f.setStrikeOut(st->FontStyle & vdxFsStrikeOut);
        }
        return f;
    };
    const int cw = m_charWidth, ch = m_charHeight;
    struct RunStyle {
        QFont font;
        QColor color;
        int ascent = 0;
        qreal ascentF = 0;
        bool ready = false;
    };
    std::array<RunStyle, 256> runStyles;
    QFont numberFont(QStringLiteral("Tahoma"));
    numberFont.setPixelSize(std::max(1, sc(11)));
    const QFontMetrics numberMetrics(numberFont);
    const qreal numberAscentF = QFontMetricsF(numberFont).ascent();
    const int synCount = m_synAttributes->Count();
    // Remember what the painter holds, so that equal settings are not repeated. Code that sets
    // another font or pen inside the line loop has to reset both, or the next run is drawn with
    // the wrong one.
    int lastSlot = -1;
    QColor lastPen;
    for (int li = firstLine; li <= lastLine; ++li) {
        // Selection, active line, run marks and breakpoints use the 1-based number; the line list,
        // attributes and bookmarks use the 0-based index.
        const int line = li + 1;
        const int y = (li - firstLine) * ch;
        const QString &text = m_lines[li];
        const QByteArrayView attrs =
            li < synCount && !m_synAttributes->Updating() ? m_synAttributes->LineView(li) : QByteArrayView();
        const bool active = line == m_activeLine;
        const int firstCol = m_offset.x() + 1;
        // Counts the partly visible column too. On a line that ends left of the scroll offset this
        // is smaller than firstCol, so no run is drawn.
        const int lastCol = std::min<int>(int(text.size()), m_offset.x() + m_windowSize.x() + 1);
        int x = m_gutterWidth;
        int col = firstCol;
        while (col <= lastCol) {
            // Attributes can be shorter than the text; the rest counts as caText. The cast keeps
            // bytes above 127 from turning negative.
            const int attr = col - 1 < attrs.size() ? int(quint8(attrs[col - 1])) : int(caText);
            const bool sel = inSel(col, line);
            int end = col + 1;
            // Extends the run while attribute and selection state stay the same. If columns 1 and
            // 2 are keyword, 3 and 4 are text and the selection starts at column 2, the runs are
            // 1, 2 and 3 to 4.
            while (end <= lastCol) {
                const int a2 = end - 1 < attrs.size() ? int(quint8(attrs[end - 1])) : int(caText);
                if (a2 != attr || inSel(end, line) != sel)
                    break;
                ++end;
            }
            // Fonts, colours and ascents are worked out once per attribute per paint.
            RunStyle &rs = runStyles[attr & 0xFF];
            if (!rs.ready) {
                rs.font = fontFor(attr, rs.color);
                // Adds the missing pixels after each character: with a cell of 10 and a regular
                // "W" of 9 the spacing is 1. Without it plain runs would be narrower than their
                // cells and drift away from the caret.
                if (m_isMonoType && !m_multiByteLang)
                    rs.font.setLetterSpacing(QFont::AbsoluteSpacing,
                                             cw - QFontMetricsF(rs.font).horizontalAdvance(QLatin1Char('W')));
                const QFontMetricsF fm(rs.font);
                rs.ascentF = fm.ascent();
                rs.ascent = qRound(rs.ascentF);
                rs.ready = true;
            }
            QColor fg = rs.color;
            QColor bg = control;
            // The active line uses the same block colours as the selection, so a selection on that
            // line does not stand out.
            if (sel || active) {
                bg = BlockColor;
                fg = BlockFontColor;
            }
            const int n = end - col;
            // The client area already has the control colour.
            if (bg != control)
                p.fillRect(QRect(x, y, n * cw, ch), bg);
            const int slot = attr & 0xFF;
            // Setting a font or pen is not free; neighbouring runs often share them.
            if (slot != lastSlot) {
                p.setFont(rs.font);
                lastSlot = slot;
            }
            if (fg != lastPen) {
                p.setPen(fg);
                lastPen = fg;
            }
            if (m_isMonoType || m_multiByteLang) {
                // One text per run; the spacing makes each advance exactly one
                // cell, so runs of other fonts (bold keywords) keep the grid.
                drawRunText(p, slot, rs.font, QPoint(x, y + rs.ascent), rs.ascentF, text.mid(col - 1, n));
                ++m_paintTextCalls;
            } else {
                // The characters of a proportional font have different widths, so each is placed
                // at the left edge of its own cell to keep the columns aligned.
                for (int i = 0; i < n; ++i)
                    drawRunText(p, slot, rs.font, QPoint(x + i * cw, y + rs.ascent), rs.ascentF,
                                QString(text.at(col - 1 + i)));
            }
            x += n * cw;
            col = end;
        }
        // The last condition covers the line where a selection of several lines starts: its end of
        // line is selected too, so the space after the text is filled unless the selection starts
        // further right than the columns drawn.
        if (inSel(1, line) || active || (selected && line > sa.y() && line < sb.y())
            || (selected && line == sa.y() && sa.x() <= std::max(lastCol, m_offset.x()) + 1 && line < sb.y())) {
            // Selection and current line run to the right edge.
            const QColor bg = BlockColor;
            p.fillRect(QRect(std::max(x, m_gutterWidth), y, r.width(), ch), bg);
        }
        if (m_showGutter) {
            // The marks set fonts and pens of their own.
            lastSlot = -1;
            // An invalid colour differs from any valid one, so the next run sets its pen again.
            lastPen = QColor();
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            p.setBrush(kSkyBlue);
            p.drawEllipse(QRect(6, y + sc(8), sc(4), sc(4)));
            if (m_showLineNumber && line % 5 == 0) {
                p.setFont(numberFont);
                const QString num = QString::number(line);
                const int need = numberMetrics.horizontalAdvance(num) + 10;
                // Clears the place of the number first, so that the dot just drawn does not show
                // through the digits.
                p.fillRect(QRect(4, y + 2, need - 10, numberMetrics.height()), palette().color(QPalette::Button));
                p.setPen(kSkyBlue);
                drawRunText(p, kSynMemoNumberSlot, numberFont, QPoint(4, y + 2 + numberMetrics.ascent()), numberAscentF, num);
                // Numbers 25 pixels wide need 35, so a gutter of 30 grows to 35. Lines already
                // drawn still have the old left edge; the requested repaint puts them right, and
                // as the gutter is then wide enough, it does not ask again.
                if (m_gutterWidth < need) {
                    m_gutterWidth = need;
                    updateWindowSize();
                    UpdateView();
                } else if (sc(30) >= need && m_gutterWidth != sc(30) && m_gutterWidth > need) {
                    // Back to the standard width once the numbers fit again.
                }
            }
            const int bm = IsBookmark(li);
            if (bm >= 0) {
                // The black box, shifted by one pixel right and up, shows as an edge behind the
                // green one with the bookmark's number.
                p.fillRect(QRect(13, y + 3, sc(10), sc(11)), Qt::black);
                p.fillRect(QRect(12, y + 4, sc(10), sc(11)), QColor(0, 128, 0));
                QFont bf(QStringLiteral("Tahoma"));
                bf.setPixelSize(std::max(1, sc(9)));
                bf.setBold(true);
                p.setFont(bf);
                p.setPen(Qt::white);
                p.drawText(QRect(12, y + 4, sc(10), sc(11)), Qt::AlignCenter, QString::number(bm));
            }
            if (GetRunLine(line)) {
                p.setPen(Qt::black);
                p.setBrush(QColor(0, 0, 255));
                p.drawEllipse(QRect(4, y + 7, sc(4), sc(4)));
                p.setPen(Qt::cyan);
                p.drawPoint(5, y + 7);
                p.drawPoint(4, y + 8);
            }
            // Drawn after the other marks, so a breakpoint covers them where they overlap. A
            // disabled one is grey with a black outline.
            if (const TvdxBreakPoint *bp = findBreakPoint(line)) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(bp->Enabled ? QColor(Qt::red) : QColor(Qt::black));
                p.setBrush(bp->Enabled ? QColor(Qt::red) : QColor(128, 128, 128));
                p.drawEllipse(QRect(2, y + 4, sc(11), sc(11)));
                p.setRenderHint(QPainter::Antialiasing, false);
            }
            p.setBrush(Qt::NoBrush);
        }
    }
    // The caret: a 2-pixel bar in its cell.
    if (hasFocus() && m_pos.x() > m_offset.x() && m_pos.y() > m_offset.y()
        && m_pos.y() <= m_offset.y() + m_windowSize.y() + 1) {
        const int cx = (m_pos.x() - m_offset.x() - 1) * cw + m_gutterWidth;
        const int cy = (m_pos.y() - m_offset.y() - 1) * ch;
        p.fillRect(QRect(cx, cy, 2, ch), palette().color(QPalette::Text));
    }
    // Painted last, so the bar lies over the bottom lines until SetPos clears the message.
    if (!m_message.isEmpty()) {
        QFont mf(QStringLiteral("Tahoma"));
        mf.setPixelSize(std::max(1, sc(11)));
        mf.setBold(true);
        const QFontMetrics fm(mf);
        const int h = fm.height() + 6;
        p.fillRect(QRect(0, r.height() - h, r.width(), h), QColor(128, 0, 0));
        p.setFont(mf);
        p.setPen(Qt::white);
        p.drawText(QPoint(6, r.height() - h + 3 + fm.ascent()), m_message);
    }
}

// ---------------------------------------------------------------- keys

void TvdxSyntaxMemo::extendOrClearSelection(bool shift)
{
    if (shift) {
        if (m_selStart.x() == 0)
            m_selStart = m_tempPos;
        m_selEnd = m_pos;
    } else {
        clearSelection();
    }
    UpdateView();
}

void TvdxSyntaxMemo::pageUp()
{
    const int rows = std::max(1, m_windowSize.y());
    if (m_offset.y() > rows) {
        // The offset changes before SetPos, which then finds the caret in view and leaves the
        // scrolling alone.
        m_offset.ry() -= rows - 1;
        SetPos(m_pos.x(), m_pos.y() - (rows - 1));
    } else if (m_offset.y() == 0) {
        SetPos(m_pos.x(), 1);
    } else {
        const int hidden = m_offset.y();
        m_offset.setY(0);
        SetPos(m_pos.x(), m_pos.y() - hidden);
    }
    UpdateView();
}

void TvdxSyntaxMemo::pageDown()
{
    const int rows = std::max(1, m_windowSize.y());
    const int count = int(m_lines.size());
    // The new offset is at most the line count minus 2, so at least two lines stay in view. When
    // the last line already fits, only the caret moves, to that line.
    if (m_offset.y() + rows < count) {
        m_offset.ry() += rows - 1;
        SetPos(m_pos.x(), m_pos.y() + rows - 1);
    } else {
        SetPos(m_pos.x(), count);
    }
    UpdateView();
}

// Returns true when the key is used up; on false, keyPressEvent passes its text to KeyPress. The
// completion popup is asked first, then come the editing and navigation keys, then the Ctrl and
// Ctrl+Shift shortcuts.
bool TvdxSyntaxMemo::KeyDown(int key, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    const bool ctrlAlone = ctrl && !shift && !alt;
    if (completionKey(key, mods))
        return true;
    bool handled = true;
    bool navigation = false;
    switch (key) {
    case Qt::Key_Backspace:
        if (ctrl)
            SelectWordAtCaret();
        Backspace();
        break;
    case Qt::Key_Tab: {
        // Fills up to the next tab stop: with stops every 4 columns and the caret at column 6,
        // three spaces lead to column 9. SetTabStops keeps the divisor at 1 or more.
        const int n = m_tabStops - ((m_pos.x() - 1) % m_tabStops);
        SetSelText(QString(n, QLatin1Char(' ')));
        m_moved = true;
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with any other modifier does nothing but still counts as handled, so it does not
        // reach KeyPress.
        if (mods == Qt::NoModifier || mods == Qt::KeypadModifier)
            Enter();
        break;
    case Qt::Key_PageUp: pageUp(); navigation = true; break;
    case Qt::Key_PageDown: pageDown(); navigation = true; break;
    case Qt::Key_Home:
        SetPos(1, ctrl ? 1 : m_pos.y());
        navigation = true;
        break;
    case Qt::Key_End:
        if (ctrl)
            SetPos(trimmedLength(int(m_lines.size())) + 1, int(m_lines.size()));
        else
            SetPos(trimmedLength(m_pos.y()) + 1, m_pos.y());
        navigation = true;
        break;
    case Qt::Key_Left:
        if (ctrl)
            WordLeft();
        else
            SetPos(m_pos.x() - 1, m_pos.y());
        navigation = true;
        break;
    case Qt::Key_Right:
        if (ctrl)
            WordRight();
        else
            SetPos(m_pos.x() + 1, m_pos.y());
        navigation = true;
        break;
    case Qt::Key_Up: SetPos(m_pos.x(), m_pos.y() - 1); navigation = true; break;
    case Qt::Key_Down: SetPos(m_pos.x(), m_pos.y() + 1); navigation = true; break;
    case Qt::Key_F5:
        if (ctrl && m_addWatch && HasSelection())
            m_addWatch(SelText());
        else
            handled = false;
        break;
    case Qt::Key_Insert:
        if (ctrl)
            CopyToClipboard();
        else if (shift)
            PasteFromClipboard();
        m_moved = true;
        break;
    case Qt::Key_Delete:
        if (ctrl) {
            // The word at the caret; after the line's last word the
            // selection is empty and nothing is deleted.
            const int before = m_pos.x();
            const QString &line = m_lines[m_pos.y() - 1];
            if (before - 1 < line.size()) {
                // Looks for the word from one column further right. A selection ending at or
                // before the old caret is dropped, and one that starts earlier is cut to it: with
                // "bar" in columns 5 to 7 and the caret at 6, only "ar" is deleted.
                SetPos(before + 1, m_pos.y());
                SelectWordAtCaret();
                if (m_selEnd.x() <= before)
                    clearSelection();
                if (m_selStart.x() != 0 && m_selStart.x() < before)
                    m_selStart.setX(before);
            }
            if (!HasSelection()) {
                // The search moved the caret by a column, so it goes back when there is nothing to
                // delete.
                SetPos(before, m_pos.y());
                clearSelection();
                m_moved = true;
                break;
            }
        }
        if (shift)
            CutToClipboard();
        else
            DeleteKey();
        m_moved = true;
        break;
    default:
        handled = false;
    }
    if (navigation) {
        m_moved = true;
        extendOrClearSelection(shift);
    }
    if (handled)
        return true;
    if (ctrlAlone) {
        if (key == Qt::Key_Slash) {
            ToggleLineComment();
        } else if (key == Qt::Key_A) {
            SelectAll();
        } else if (key == Qt::Key_C) {
            CopyToClipboard();
        } else if (key == Qt::Key_V) {
            PasteFromClipboard();
        } else if (key == Qt::Key_X) {
            CutToClipboard();
        } else if (key == Qt::Key_Z) {
            Undo();
        } else if (key == Qt::Key_Y) {
            DeleteCaretLine();
        } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            GotoBookmark(key - Qt::Key_0);
        } else if (key == Qt::Key_Space) {
            if (OnCodeCompletion)
                CompletionShow();
        } else if (key == Qt::Key_I || key == Qt::Key_U) {
            IndentBlock(key == Qt::Key_I);
        }
        // Unassigned Ctrl combinations are used up as well, so they do not arrive at KeyPress.
        return true;
    }
    if (ctrl && shift && !alt) {
        const int n = digitOfKey(key);
        if (n >= 0) {
            const int line = m_pos.y() - 1;
            // A line without a bookmark gets number n, and pressing the same number again removes
            // it. If the line has a different number, nothing changes: on a line with bookmark 3,
            // Ctrl+Shift+5 has no effect.
            const int have = IsBookmark(line);
            if (have < 0)
                AddBookmark(line, n);
            else if (have == n)
                DeleteBookmark(n);
        }
        return true;
    }
    return false;
}

// Inserts typed or input-method text in place of the selection. Control characters, such as tab or
// the code 127 of Delete, are dropped, and nothing happens if no character is left.
void TvdxSyntaxMemo::KeyPress(const QString &text, Qt::KeyboardModifiers mods)
{
    // Ctrl or Alt alone makes shortcuts; AltGr (Ctrl+Alt) still types.
    const bool shortcut = bool(mods & Qt::ControlModifier) != bool(mods & Qt::AltModifier);
    if (text.isEmpty() || shortcut)
        return;
    QString typed;
    for (QChar c : text)
        if (c.unicode() == ' ' || (c.unicode() >= 33 && c.unicode() != 127))
            typed += c;
    if (m_completionForm) {
        // While the popup is open only identifier characters type ("0" included).
        QString kept;
        for (QChar c : typed)
            if (c.unicode() >= 48)
                kept += c;
        typed = kept;
    }
    if (typed.isEmpty())
        return;
    SetSelText(typed);
    m_moved = false;
    m_typedSinceSnapshot = true;
    // Comes last, because the popup's filter has to see the text just inserted.
    completionFilterChanged();
}

void TvdxSyntaxMemo::keyPressEvent(QKeyEvent *e)
{
    if (KeyDown(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    KeyPress(e->text(), e->modifiers());
    e->accept();
}

bool TvdxSyntaxMemo::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the editor, not to window shortcuts.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->modifiers() & Qt::ControlModifier) {
            // Accepting the override makes Qt deliver the key to this widget as a normal key press
            // instead of triggering a shortcut.
            e->accept();
            return true;
        }
    } else if (e->type() == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(e);
        if (!im->commitString().isEmpty())
            KeyPress(im->commitString());
        e->accept();
        return true;
    } else if (e->type() == QEvent::ToolTip && m_enableHint) {
        auto *he = static_cast<QHelpEvent *>(e);
        // The event's position belongs to the whole widget, while cellAt expects viewport
        // coordinates.
        const QPoint vp = viewport()->mapFrom(this, he->pos());
        if (vp.x() >= m_gutterWidth) {
            const QPoint c = cellAt(vp.x(), vp.y());
            QString header;
            const QString hint = HintAt(c.x(), c.y(), &header);
            if (!hint.isEmpty()) {
                QToolTip::showText(he->globalPos(), QStringLiteral("<b>%1</b><br>%2")
                                                        .arg(header.toHtmlEscaped(), hint.toHtmlEscaped()), this);
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return TvdxScrollWin::event(e);
}

// ---------------------------------------------------------------- mouse

void TvdxSyntaxMemo::updateContextMenu()
{
    const bool sel = HasSelection() && !SelText().isEmpty();
    m_cutAction->setEnabled(sel);
    m_copyAction->setEnabled(sel);
    m_deleteAction->setEnabled(sel);
    m_pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
    if (m_addWatchAction) {
        m_addWatchAction->setVisible(sel);
        m_addWatchAction->setText(GetResStr(5901) + QStringLiteral(" (") + SelText() + QLatin1Char(')'));
    }
}

// The menu item is created once; later calls only replace the handler, which the item reads when
// it is chosen. An empty handler leaves the item without effect.
void TvdxSyntaxMemo::SetAddWatchHandler(std::function<void(const QString &)> handler)
{
    m_addWatch = std::move(handler);
    if (!m_addWatchAction) {
        m_addWatchAction = m_popup->addAction(GetResStr(5901), this, [this] {
            if (m_addWatch && HasSelection())
                m_addWatch(SelText());
        });
        m_addWatchAction->setVisible(false);
    }
}

void TvdxSyntaxMemo::mousePressEvent(QMouseEvent *e)
{
    // A right click leaves caret and selection alone, so the menu's commands work on what was
    // selected before.
    if (e->button() == Qt::RightButton) {
        updateContextMenu();
        if (!qEnvironmentVariableIsSet("VD_NO_CONTEXT_MENU") && QGuiApplication::platformName() != QLatin1String("offscreen"))
            m_popup->popup(e->globalPosition().toPoint());
        return;
    }
    if (m_doubleClicked) {
        m_doubleClicked = false;
        return;
    }
    m_moved = true;
    setFocus();
    m_down = true;
    const QPoint vp = e->position().toPoint();
    // A breakpoint is toggled only if the button goes down and comes up in the gutter; this
    // remembers the first half.
    m_toggleBreakPointDown = vp.x() < m_gutterWidth;
    // Read before the caret moves: with Shift and no selection yet, the old caret position becomes
    // the anchor.
    const QPoint before = m_pos;
    SetPosByCoords(vp.x(), vp.y());
    if (e->modifiers() & Qt::ShiftModifier) {
        if (m_selStart.x() == 0)
            m_selStart = before;
        m_selEnd = m_pos;
    } else {
        clearSelection();
    }
    UpdateView();
}

void TvdxSyntaxMemo::dragEnterEvent(QDragEnterEvent *e) { dragMoveEvent(e); }

void TvdxSyntaxMemo::dragMoveEvent(QDragMoveEvent *e)
{
    // The host is asked on every drag move as well as on the drop, so OnDropText should only work
    // out the text and change nothing.
    if (OnDropText && !OnDropText(e).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TvdxSyntaxMemo::dropEvent(QDropEvent *e)
{
    const QString text = OnDropText ? OnDropText(e) : QString();
    if (text.isEmpty()) {
        e->ignore();
        return;
    }
    const QPoint vp = e->position().toPoint();
    SetPosByCoords(vp.x(), vp.y());
    // SetSelText replaces the selection; clearing it first makes the drop a pure insertion at the
    // drop point.
    clearSelection();
    SetSelText(text);
    setFocus();
    UpdateView();
    e->acceptProposedAction();
}

void TvdxSyntaxMemo::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint vp = e->position().toPoint();
    viewport()->setCursor(vp.x() < m_gutterWidth ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (m_down) {
        const QPoint before = m_pos;
        SetPosByCoords(vp.x(), vp.y());
        // The press has cleared the selection, so the first move of a drag takes the press
        // position as anchor, and later moves shift only the end.
        if (m_selStart.x() == 0)
            m_selStart = before;
        m_selEnd = m_pos;
        UpdateView();
    }
}

void TvdxSyntaxMemo::mouseReleaseEvent(QMouseEvent *e)
{
    m_down = false;
    // Uses the caret's line, which the press has set and a drag may have moved on, so the line
    // reached last gets the breakpoint.
    if (m_toggleBreakPointDown && e->position().toPoint().x() < m_gutterWidth)
        ToggleBreakPoint(m_pos.y());
    m_toggleBreakPointDown = false;
}

void TvdxSyntaxMemo::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Needs no position of its own: the first press of the double click has already put the caret
    // on the word.
    SelectWordAtCaret();
    m_doubleClicked = true;
    UpdateView();
}
