// Text model and editing operations of the code editor; painting and input
// are in vdxSynMemo_view.cpp, completion in vdxCodeCompletion.cpp.
#include "designer/scripteditor/vdxSynMemo.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/scripteditor/vdxCodeCompletion.h"
#include "platform/IniFile.h"
#include "script/ov_iparser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QStringDecoder>

namespace vdxSynMemoImpl {

// "0".."9", "A".."Z", "a".."z", "_" and everything from 127 on.
bool isWordChar(QChar c)
{
    // Works on single UTF-16 units, so both halves of a surrogate pair count as word characters
    // and word jumps cannot stop inside the pair. The no-break space (160) counts as one too.
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 127;
}

// Lines at CR LF, LF or CR; a final break opens an empty last line, as
// typing it does (SetText drops it again).
QStringList splitLines(const QString &text)
{
    // Empty text still yields a line, which replaceRange relies on when it takes the first and
    // last part. "a\r\n" becomes "a" and an empty line.
    TvdWideStrings w;
    w.SetText(text);
    QStringList lines = std::move(w.Strings());
    if (text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r'))
        lines.append(QString());
    return lines;
}

// Blanks are code units below 33: the space, the tab and other control characters. trimmedLength
// and firstNonBlank use the same limit, so the three must change together.
QString rightTrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() < 33)
        --n;
    return s.left(n);
}

// Turns a position into one number in which the row outweighs the column. The order holds while
// columns stay within 1..MaxLength.
int posKey(QPoint p) { return p.y() * TvdxSyntaxMemo::MaxLength + p.x(); }

// Breakpoints belong to one report file: two files of the same name in
// different folders must not share them, so a path is made absolute.
QString breakPointsKey(const QString &section, const QString &fileName)
{
    // Backslashes are turned first, so both spellings of a path give the same key and the test
    // below finds either separator. A bare name without a folder is used as it is.
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.contains(QLatin1Char('/')))
        name = QFileInfo(name).absoluteFilePath();
    return section + QStringLiteral("\\BreakPoints\\") + name;
}

} // namespace vdxSynMemoImpl
using namespace vdxSynMemoImpl;

// The attributes keep raw pointers to the parser and the dialects, so both are created before them
// and must outlive them.
TvdxSyntaxMemo::TvdxSyntaxMemo(QWidget *owner)
    : TvdxScrollWin(owner), m_parser(std::make_unique<TovParser>()),
      m_dialects(std::make_unique<TvdxSynDialectStyles>())
{
    // -1 marks a free slot. Bookmarks hold 0-based lines while breakpoints and the caret are
    // 1-based, which is why their comparisons differ by one throughout.
    m_bookmarks.fill(-1);
    m_parser->SetSkipSpace(false);
    m_synAttributes = std::make_unique<TvdxSynAttributes>(m_parser.get(), m_dialects.get());
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    const QPalette pal = palette();
    BlockColor = pal.color(QPalette::Highlight);
    BlockFontColor = pal.color(QPalette::HighlightedText);
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleHint(QFont::Monospace);
    CommentAttr = KeywordAttr = NumberAttr = StringAttr = TextAttr = f;
    CommentAttr.setItalic(true);
    KeywordAttr.setBold(true);
    SetEditorFont(f);
    // The gutter is 30 pixels at 96 dpi and scales with the screen: at 144 dpi it is 30 * 144 / 96
    // = 45.
    m_gutterWidth = m_showGutter ? 30 * CurrentPPI() / 96 : 0;

    m_popup = new QMenu(this);
    m_cutAction = m_popup->addAction(GetResStr(2407), this, [this] { CutToClipboard(); });
    m_copyAction = m_popup->addAction(GetResStr(2408), this, [this] { CopyToClipboard(); });
    m_pasteAction = m_popup->addAction(GetResStr(2409), this, [this] { PasteFromClipboard(); });
    m_deleteAction = m_popup->addAction(GetResStr(2412), this, [this] { KeyDown(Qt::Key_Delete, Qt::NoModifier); });
    m_popup->addAction(GetResStr(2414), this, [this] { SelectAll(); });

    m_rttiList = std::make_unique<TvdxCompletionList>();
    m_scriptList = std::make_unique<TvdxCompletionList>();
    m_addonList = std::make_unique<TvdxCompletionList>();
    m_classList = std::make_unique<TvdxCompletionList>();
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, [this] { CompletionTimerTick(); });
    m_thread = std::make_unique<TvdxCodeCompletionThread>(this);
    updateScrollBars();
}

TvdxSyntaxMemo::~TvdxSyntaxMemo()
{
    // Teardown goes from what triggers work to the data it uses: timer, completion popup, worker
    // thread, then marks. ClearBreakPoints still runs OnBreakPointsChanged, so whatever that
    // callback captures must be alive when the editor is destroyed.
    m_destroying = true;
    m_timer->stop();
    CompletionClose();
    // Popups still waiting for their deferred deletion go now, while the
    // lists their closing touches still exist.
    for (TvdxPopupForm *f : findChildren<TvdxPopupForm *>(Qt::FindDirectChildrenOnly)) {
        // Disconnecting first keeps the form's closing signals from reaching an editor that is
        // already being destroyed. Deleting inside the loop works because findChildren returned a
        // separate list.
        f->disconnect(this);
        delete f;
    }
    // The worker must be gone before the lists it fills.
    m_thread.reset();
    ClearBreakPoints();
}

// ---------------------------------------------------------------- text

void TvdxSyntaxMemo::SetLines(const QStringList &lines)
{
    // Replaces the whole document: linesChanged also empties the undo history, so this cannot be
    // undone, and doChange marks the text as modified even when it was just loaded.
    m_lines = lines;
    linesChanged();
    doChange();
}

// Just one closing break is dropped: "a\r\n" gives one line, "a\r\n\r\n" gives "a" and an empty
// line. The size test keeps the single empty line of an empty text.
void TvdxSyntaxMemo::SetText(const QString &text)
{
    QStringList l = splitLines(text);
    // A final line break ends the last line rather than opening another.
    if (l.size() > 1 && l.last().isEmpty())
        l.removeLast();
    SetLines(l);
}

QStringList vdxScriptFileLines(const QByteArray &bytes)
{
    // Decoding is strict UTF-8 first. Latin-1 is the fallback because it maps every byte to a
    // character and so cannot fail. The conversion runs when the result is assigned to the string,
    // so hasError may be asked only after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    QStringList l = splitLines(text);
    if (l.size() > 1 && l.last().isEmpty())
        l.removeLast();
    return l;
}

QString TvdxSyntaxMemo::Text() const { return m_lines.join(QStringLiteral("\r\n")); }

void TvdxSyntaxMemo::linesChanged()
{
    // The text keeps at least one line at all times; the editing methods index the caret's line
    // without checking for an empty list.
    if (m_lines.isEmpty())
        m_lines << QString();
    m_synAttributes->SetCount(0);
    m_runFlags.clear();
    // Lets the first edit of the new text take an undo snapshot, since addUndo does nothing while
    // this flag is false.
    m_moved = true;
    m_typedSinceSnapshot = false;
    m_undo.clear();
    m_pos = QPoint(1, 1);
    m_offset = QPoint(0, 0);
    clearSelection();
    dropMarksBeyondText();
    updateScrollBars();
    placeCaret();
    UpdateView();
}

void TvdxSyntaxMemo::dropMarksBeyondText()
{
    // Marks beyond the text (a new text, or an undone edit that had added
    // lines) would point nowhere.
    const int n = int(m_lines.size());
    std::erase_if(m_breakPoints, [n](const auto &bp) { return bp->Line > n; });
    for (int &b : m_bookmarks)
        if (b >= n)
            b = -1;
    BreakPointsChanged();
}

void TvdxSyntaxMemo::doChange()
{
    m_modified = true;
    // A timer already running is not restarted, so steady typing does not keep postponing the next
    // completion tick.
    if (!m_completionForm && (m_showInCodeCompletion & cltScript) && m_script && !m_timer->isActive())
        m_timer->start();
    if (OnChangeText)
        OnChangeText();
    emit textChanged();
}

void TvdxSyntaxMemo::addUndo()
{
    // Must be called before the text changes. A snapshot is taken only when m_moved is set, by a
    // finished operation for instance; edits that follow without it share the earlier snapshot and
    // are undone in one step.
    m_typedSinceSnapshot = false;
    if (!m_moved)
        return;
    // Built in one buffer: a snapshot is the whole text.
    qsizetype total = 10;
    for (const QString &l : m_lines)
        total += l.size() + 2;
    QString entry;
    entry.reserve(total);
    // The caret takes a fixed header of ten characters, column then row, each right-aligned in
    // five: column 7 on row 12 gives "    7   12". Undo cuts the entry at these same offsets.
    entry += QStringLiteral("%1%2").arg(m_pos.x(), 5).arg(m_pos.y(), 5);
    for (const QString &l : m_lines) {
        entry += l;
        entry += QLatin1String("\r\n");
    }
    m_undo << entry;
    // Past the limit the oldest snapshots go first.
    while (m_undo.size() > MaxUndo)
        m_undo.removeFirst();
    m_moved = false;
}

void TvdxSyntaxMemo::Undo()
{
    // The next edit must start a new step of its own instead of joining the one just undone. The
    // state before the undo is not kept, so there is no redo here.
    m_moved = true;
    if (m_undo.isEmpty())
        return;
    const QString e = m_undo.takeLast();
    const int x = e.left(5).trimmed().toInt();
    const int y = e.mid(5, 5).trimmed().toInt();
    QStringList l = splitLines(e.mid(10));
    // addUndo ends each line with a break, the last one too, so splitting yields one empty line
    // too many. Lines "a" and "" are stored as "a\r\n\r\n", split into three and are two again
    // after this.
    if (l.size() > 1 && l.last().isEmpty())
        l.removeLast();
    m_lines = l;
    if (m_lines.isEmpty())
        m_lines << QString();
    m_runFlags.clear();
    clearSelection();
    // Snapshots hold no marks, so breakpoints and bookmarks keep their present lines and lose only
    // those past the restored end.
    dropMarksBeyondText();
    updateScrollBars();
    SetPos(x, y);
    InvalidateSyntax(1);
    doChange();
}

// Takes a 1-based line; one outside the text counts as empty. "ab  " gives 2, so callers use the
// result plus one, here 3, as the last caret column with text before it.
int TvdxSyntaxMemo::trimmedLength(int line) const
{
    if (line < 1 || line > m_lines.size())
        return 0;
    const QString &s = m_lines[line - 1];
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).unicode() < 33)
        --n;
    return n;
}

// Returns a 1-based column, or 0 for a blank or nonexistent line, so callers must test for 0
// before using it as an indentation. A tab counts as one column.
int TvdxSyntaxMemo::firstNonBlank(int line) const
{
    if (line < 1 || line > m_lines.size())
        return 0;
    const QString &s = m_lines[line - 1];
    for (int i = 0; i < s.size(); ++i)
        if (s.at(i).unicode() >= 33)
            return i + 1;
    return 0;
}

// Gives the caret's 1-based offset in Text(), counting two characters for each line break. With
// lines "ab" and "cd" and the caret at column 2 of row 2 the result is 4 + 2 = 6.
int TvdxSyntaxMemo::GetPlainPos() const
{
    int p = 0;
    for (int i = 0; i < m_pos.y() - 1 && i < m_lines.size(); ++i)
        p += int(m_lines[i].size()) + 2;
    return p + m_pos.x();
}

// Reverses GetPlainPos: for lines "ab" and "cd", 6 exceeds the first line's 4, leaving column 2 on
// row 2. Offsets past the end stay on the last line, and offsets below 1 become column 1.
QPoint TvdxSyntaxMemo::PlainToPos(int plain) const
{
    int y = 1;
    for (const QString &l : m_lines) {
        const int len = int(l.size()) + 2;
        if (plain <= len || y == m_lines.size())
            return QPoint(std::max(1, plain), y);
        plain -= len;
        ++y;
    }
    return QPoint(1, 1);
}

// ---------------------------------------------------------------- selection

bool TvdxSyntaxMemo::HasSelection() const { return m_selStart.x() != 0 && m_selStart != m_selEnd; }

// m_selStart stays where the selection began, so it may lie after m_selEnd. Code that needs text
// order goes through here. Without a selection the results mean nothing, so callers check for one
// before or after.
void TvdxSyntaxMemo::orderedSelection(QPoint &a, QPoint &b) const
{
    a = m_selStart;
    b = m_selEnd;
    if (posKey(a) > posKey(b))
        std::swap(a, b);
}

QString TvdxSyntaxMemo::SelText() const
{
    if (!HasSelection())
        return QString();
    QPoint a, b;
    orderedSelection(a, b);
    if (a.y() < 1 || b.y() > m_lines.size())
        return QString();
    // A selection that starts in the empty space right of a line's text takes nothing from that
    // line, not even its break, and so begins on the next line.
    if (a.x() > trimmedLength(a.y()) + 1 && a.y() < b.y())
        a = QPoint(1, a.y() + 1);
    // Trailing blanks and empty space on the last line are left out. This can put the end before
    // the start, which the next test turns into an empty result.
    b.setX(std::min(b.x(), trimmedLength(b.y()) + 1));
    if (a.y() == b.y())
        return b.x() > a.x() ? m_lines[a.y() - 1].mid(a.x() - 1, b.x() - a.x()) : QString();
    QStringList parts;
    parts << m_lines[a.y() - 1].mid(a.x() - 1);
    for (int y = a.y() + 1; y < b.y(); ++y)
        parts << m_lines[y - 1];
    parts << m_lines[b.y() - 1].left(b.x() - 1);
    return parts.join(QStringLiteral("\r\n"));
}

void TvdxSyntaxMemo::SetSelText(const QString &value)
{
    addUndo();
    // Without a selection both ends are the caret, so replacing becomes plain insertion.
    QPoint a = m_pos, b = m_pos;
    if (HasSelection())
        orderedSelection(a, b);
    replaceRange(a, b, value);
}

void TvdxSyntaxMemo::replaceRange(QPoint from, QPoint to, const QString &value)
{
    const int count = int(m_lines.size());
    // All text replacement through SetSelText ends here. The range is first forced into the text,
    // then the affected lines are rebuilt, the marks shifted and the caret placed behind the
    // inserted text.
    from.setY(std::clamp(from.y(), 1, count));
    to.setY(std::clamp(to.y(), 1, count));
    from.setX(std::clamp(from.x(), 1, MaxLength));
    QString &startLine = m_lines[from.y() - 1];
    // Typing in virtual space pads exactly to the caret.
    if (startLine.size() < from.x() - 1)
        startLine += QString(from.x() - 1 - startLine.size(), QLatin1Char(' '));
    to.setX(std::clamp(to.x(), 1, trimmedLength(to.y()) + 1));
    // The limit above can pull the end left of the start when the caret stands in trailing blanks
    // or past the text. With "ab" and the caret at column 6, the end drops to 3 and is set back to
    // 6.
    if (to.y() == from.y() && to.x() < from.x())
        to.setX(from.x());
    const QString left = m_lines[from.y() - 1].left(from.x() - 1);
    const QString right = m_lines[to.y() - 1].mid(to.x() - 1);
    // Replacing the "b" of "abc" with "x\r\ny" gives the parts "ax" and "yc". The length of the
    // last inserted piece is taken before the rest of the line is appended, because the caret
    // belongs between the two: column 2 of the new line.
    QStringList parts = splitLines(value);
    const int added = int(parts.size()) - 1;
    const int removed = to.y() - from.y();
    const int lastLen = int(parts.last().size());
    parts.first().prepend(left);
    parts.last().append(right);
    m_lines.erase(m_lines.begin() + (from.y() - 1), m_lines.begin() + to.y());
    for (int i = 0; i < parts.size(); ++i)
        m_lines.insert(from.y() - 1 + i, parts[i]);
    m_runFlags.clear();
    // Removal is applied before insertion, since both shifts count from the line where the range
    // starts.
    if (removed > 0)
        shiftMarks(from.y(), -removed);
    if (added > 0)
        shiftMarks(left.isEmpty() ? from.y() - 1 : from.y(), added);
    const QPoint caret(added == 0 ? from.x() + lastLen : lastLen + 1, from.y() + added);
    clearSelection();
    updateScrollBars();
    SetPos(caret.x(), caret.y());
    doChange();
    InvalidateSyntax(std::min(from.y(), caret.y()));
}

void TvdxSyntaxMemo::CopyToClipboard()
{
    if (HasSelection())
        QApplication::clipboard()->setText(SelText());
}

void TvdxSyntaxMemo::CutToClipboard()
{
    if (HasSelection()) {
        CopyToClipboard();
        SetSelText(QString());
    }
    UpdateView();
}

void TvdxSyntaxMemo::PasteFromClipboard()
{
    const QString t = QApplication::clipboard()->text();
    if (!t.isEmpty() || HasSelection())
        SetSelText(t);
}

void TvdxSyntaxMemo::SelectAll()
{
    SetPos(1, 1);
    m_selStart = QPoint(1, 1);
    const int last = int(m_lines.size());
    // Trailing blanks of the last line stay outside the selection, as they do in SelText.
    m_selEnd = QPoint(trimmedLength(last) + 1, last);
    SetPos(m_selEnd.x(), m_selEnd.y());
    UpdateView();
}

// searchFrom is a 1-based offset into Text() and moves past each match, so repeated calls step
// through matches that do not overlap: "aa" in "aaaa" is found at 1 and 3. After a failed search
// it does not advance.
bool TvdxSyntaxMemo::Find(const QString &searchText, bool caseSensitive, int &searchFrom)
{
    if (searchText.isEmpty())
        return false;
    if (searchFrom < 1)
        searchFrom = 1;
    const QString all = Text();
    const qsizetype at = all.indexOf(searchText, searchFrom - 1, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const QPoint p = PlainToPos(int(at) + 1);
    m_selStart = p;
    m_selEnd = QPoint(p.x() + int(searchText.size()), p.y());
    searchFrom = int(at) + 1 + int(searchText.size());
    SetPos(p.x(), p.y());
    UpdateView();
    return true;
}

void TvdxSyntaxMemo::ShowMessage(const QString &s)
{
    m_message = s;
    UpdateView();
}

// ---------------------------------------------------------------- marks

void TvdxSyntaxMemo::shiftMarks(int line, int delta)
{
    if (delta == 0)
        return;
    if (delta > 0) {
        for (auto &bp : m_breakPoints)
            if (bp->Line > line)
                bp->Line += delta;
        for (int &b : m_bookmarks)
            if (b >= line)
                b += delta;
    } else {
        // Lines line+1 .. line-delta were removed and their text joined
        // line: their marks go with the text, one breakpoint per line.
        const int lastRemoved = line - delta;
        for (auto &bp : m_breakPoints) {
            if (bp->Line > lastRemoved)
                bp->Line += delta;
            else if (bp->Line > line)
                bp->Line = -bp->Line; // decided below
        }
        // Negated entries cannot match the lookup, so the first one takes the line if it is free
        // and the later ones are dropped. Deciding in a second pass makes an existing breakpoint
        // on the line win, wherever it stands in the list.
        for (auto it = m_breakPoints.begin(); it != m_breakPoints.end();) {
            if ((*it)->Line < 0) {
                if (findBreakPoint(line)) {
                    it = m_breakPoints.erase(it);
                    continue;
                }
                (*it)->Line = line;
            }
            ++it;
        }
        for (int &b : m_bookmarks) {
            if (b >= lastRemoved)
                b += delta;
            else if (b >= line)
                b = line - 1;
        }
    }
    BreakPointsChanged();
}

// Takes a 0-based line. When several bookmarks share it, the lowest number is returned.
int TvdxSyntaxMemo::IsBookmark(int line) const
{
    for (int i = 0; i < 10; ++i)
        if (m_bookmarks[size_t(i)] == line)
            return i;
    return -1;
}

void TvdxSyntaxMemo::AddBookmark(int line, int number)
{
    if (number < 0 || number > 9 || line < 0 || line >= m_lines.size())
        return;
    m_bookmarks[size_t(number)] = line;
    UpdateView();
}

void TvdxSyntaxMemo::DeleteBookmark(int number)
{
    if (number < 0 || number > 9)
        return;
    m_bookmarks[size_t(number)] = -1;
    UpdateView();
}

void TvdxSyntaxMemo::GotoBookmark(int number)
{
    // SetPos counts rows from 1, so the stored 0-based line is raised by one.
    if (number >= 0 && number <= 9 && m_bookmarks[size_t(number)] >= 0)
        SetPos(1, m_bookmarks[size_t(number)] + 1);
}

// The pointer belongs to the list. It survives additions, because each breakpoint is allocated on
// its own, but not the removal of that breakpoint.
TvdxBreakPoint *TvdxSyntaxMemo::findBreakPoint(int number) const
{
    for (const auto &bp : m_breakPoints)
        if (bp->Line == number)
            return bp.get();
    return nullptr;
}

void TvdxSyntaxMemo::BreakPointsChanged()
{
    if (OnBreakPointsChanged)
        OnBreakPointsChanged();
}

void TvdxSyntaxMemo::AddBreakPoint(int number, const QString &condition, const QString &special)
{
    // Any non-blank line takes one, the last included.
    if (number < 1 || number > m_lines.size() || findBreakPoint(number) || trimmedLength(number) == 0)
        return;
    // Refusals above are silent, so a caller that needs the breakpoint afterwards has to look it
    // up, as LoadFromStore does.
    auto bp = std::make_unique<TvdxBreakPoint>();
    bp->Line = number;
    bp->Condition = condition;
    bp->SpecialCondition = special;
    m_breakPoints.push_back(std::move(bp));
    BreakPointsChanged();
    UpdateView();
}

void TvdxSyntaxMemo::AddNewBreakPoint() { AddBreakPoint(m_pos.y()); }

void TvdxSyntaxMemo::ToggleBreakPoint(int number, const QString &condition)
{
    if (IsBreakPoint(number))
        DeleteBreakPoint(number);
    else
        AddBreakPoint(number, condition);
}

void TvdxSyntaxMemo::DeleteBreakPoint(int number)
{
    std::erase_if(m_breakPoints, [number](const auto &bp) { return bp->Line == number; });
    BreakPointsChanged();
    UpdateView();
}

void TvdxSyntaxMemo::DeleteF4BreakPoints()
{
    // Run-to-cursor marks are ordinary breakpoints told apart by this tag alone; SaveToStore skips
    // them by the same text.
    std::erase_if(m_breakPoints, [](const auto &bp) { return bp->SpecialCondition == QLatin1String("F4"); });
    BreakPointsChanged();
    UpdateView();
}

void TvdxSyntaxMemo::ClearBreakPoints()
{
    // Repainting is left to the caller, unlike in the other removal methods.
    m_breakPoints.clear();
    BreakPointsChanged();
}

bool TvdxSyntaxMemo::IsActiveBreakPoint(int number) const
{
    const TvdxBreakPoint *bp = findBreakPoint(number);
    return bp && bp->Enabled;
}

QString TvdxSyntaxMemo::GetBreakPointCondition(int number) const
{
    const TvdxBreakPoint *bp = findBreakPoint(number);
    return bp ? bp->Condition : QString();
}

QString TvdxSyntaxMemo::GetBreakPointSpecialCondition(int number) const
{
    const TvdxBreakPoint *bp = findBreakPoint(number);
    return bp ? bp->SpecialCondition : QString();
}

bool TvdxSyntaxMemo::GetRunLine(int index) const
{
    // The flags are empty after a new text or a change in the number of lines, and each line then
    // reads as false.
    return index >= 1 && index <= int(m_runFlags.size()) && m_runFlags[size_t(index - 1)];
}

void TvdxSyntaxMemo::SetRunLine(int index, bool value)
{
    if (index < 1 || index > m_lines.size())
        return;
    // The flags are allocated on first use and match the line count. Methods that add or remove
    // lines clear them, since the flags would otherwise stand for the wrong lines.
    if (m_runFlags.size() != size_t(m_lines.size()))
        m_runFlags.resize(size_t(m_lines.size()), false);
    m_runFlags[size_t(index - 1)] = value;
}

void TvdxSyntaxMemo::SetActiveLine(int value)
{
    m_activeLine = value;
    UpdateView();
}

// ---------------------------------------------------------------- line operations

void TvdxSyntaxMemo::Backspace()
{
    m_message.clear();
    if (HasSelection()) {
        SetSelText(QString());
        m_moved = true;
        return;
    }
    // Deleting right after typing keeps the typed state as its own step.
    if (m_typedSinceSnapshot)
        m_moved = true;
    const int x = m_pos.x(), y = m_pos.y();
    if (x == 1) {
        if (y > 1) {
            addUndo();
            // Trailing blanks of the upper line are dropped before joining: "ab  " and "cd" become
            // "abcd" with the caret at column 3, the seam.
            const QString prev = rightTrimmed(m_lines[y - 2]);
            m_lines[y - 2] = prev + m_lines[y - 1];
            m_lines.removeAt(y - 1);
            m_runFlags.clear();
            shiftMarks(y - 1, -1);
            updateScrollBars();
            SetPos(int(prev.size()) + 1, y - 1);
            doChange();
            InvalidateSyntax(y - 1);
        }
        m_moved = true;
        return;
    }
    QString &line = m_lines[y - 1];
    const int fnb = firstNonBlank(y);
    int target = x - 1;
    // Applies on a blank line or with the caret right at the first text. At column 9, with lines
    // above starting at 9 and then at 5, the target is 5 and four characters go.
    if (fnb == 0 || x == fnb) {
        // Un-indent to the indentation of the nearest less indented line
        // above; without one, one character as any Backspace.
        for (int k = y - 1; k >= 1; --k) {
            const int f = firstNonBlank(k);
            if (f != 0 && f < x) {
                target = f;
                break;
            }
        }
    }
    addUndo();
    // The caret may stand past the end of the line, so only existing characters are removed. Going
    // from column 9 to 3 on a line of four blanks removes two; if the target is past the end too,
    // just the caret moves.
    if (target - 1 < line.size())
        line.remove(target - 1, std::min<qsizetype>(x - target, line.size() - (target - 1)));
    SetPos(target, y);
    doChange();
    InvalidateSyntax(y);
    m_moved = true;
}

void TvdxSyntaxMemo::DeleteKey()
{
    m_message.clear();
    if (HasSelection()) {
        SetSelText(QString());
        m_moved = true;
        return;
    }
    if (m_typedSinceSnapshot)
        m_moved = true;
    addUndo();
    const int x = m_pos.x(), y = m_pos.y();
    QString &line = m_lines[y - 1];
    if (x > line.size()) {
        if (y < m_lines.size()) {
            // Padding makes the next line's text land exactly at the caret: with "ab" and the
            // caret at column 5, two spaces are added before the join.
            if (line.size() < x - 1)
                line += QString(x - 1 - line.size(), QLatin1Char(' '));
            line += m_lines[y];
            m_lines.removeAt(y);
            m_runFlags.clear();
            shiftMarks(y, -1);
            updateScrollBars();
            doChange();
            InvalidateSyntax(y);
        }
    } else {
        line.remove(x - 1, 1);
        doChange();
        InvalidateSyntax(y);
    }
    m_moved = true;
    UpdateView();
}

void TvdxSyntaxMemo::Enter()
{
    addUndo();
    const int x = m_pos.x(), y = m_pos.y();
    const QString original = m_lines[y - 1];
    const QString trimmed = rightTrimmed(original);
    const int fnb = firstNonBlank(y);
    // The new line copies this line's indentation, or on a blank line starts at the caret's
    // column.
    const int indent = fnb == 0 ? x - 1 : fnb - 1;
    QString left = trimmed.left(x - 1);
    // The whole rest moves down, however long.
    QString right = trimmed.mid(x - 1);
    // With the caret in the indentation, the blanks to its right would add to the new indent.
    // Splitting "    foo" at column 3 leaves "  foo", which is trimmed so that the new line is "
    // foo" and not six spaces deep.
    if (fnb != 0 && x <= fnb)
        right = right.trimmed();
    m_lines[y - 1] = left;
    m_lines.insert(y, QString(std::min(indent, MaxLength - 1), QLatin1Char(' ')) + right);
    m_runFlags.clear();
    // At column 1 the whole text moves down and takes its marks along, by the same rule as in
    // replaceRange.
    shiftMarks(x == 1 ? y - 1 : y, 1);
    updateScrollBars();
    SetPos(std::min(indent, MaxLength - 1) + 1, y + 1);
    doChange();
    InvalidateSyntax(y);
    m_moved = true;
}

void TvdxSyntaxMemo::IndentBlock(bool indent)
{
    if (!HasSelection())
        return;
    addUndo();
    QPoint a, b;
    orderedSelection(a, b);
    int last = b.y();
    // A selection ending at column 1 has taken nothing from that line, so the line is not
    // indented.
    if (m_selEnd.x() == 1 && m_selEnd.y() == last && last > a.y())
        --last;
    last = std::min<int>(last, int(m_lines.size()));
    if (indent) {
        for (int y = a.y(); y <= last; ++y)
            m_lines[y - 1].prepend(QStringLiteral("  "));
    } else {
        // All lines lose the same amount, at most two characters, limited by the least indented
        // one, so their relative layout stays. Starting columns 4 and 2 give n = 1 and become 3
        // and 1. Blank lines neither limit this nor change.
        int n = 2;
        for (int y = a.y(); y <= last; ++y) {
            const int f = firstNonBlank(y);
            if (f != 0)
                n = std::min(n, f - 1);
        }
        if (n > 0)
            for (int y = a.y(); y <= last; ++y)
                if (firstNonBlank(y) != 0)
                    m_lines[y - 1].remove(0, n);
    }
    InvalidateSyntax(m_selStart.y());
    doChange();
}

void TvdxSyntaxMemo::ToggleLineComment()
{
    const QString marker = m_parser->CommentLine1();
    if (marker.isEmpty())
        return;
    // Forces a snapshot, making each toggle an undo step of its own.
    m_moved = true;
    addUndo();
    QPoint a, b;
    orderedSelection(a, b);
    const bool selected = a.x() != 0 && b.x() != 0 && a != b;
    const int y1 = selected ? a.y() : m_pos.y();
    const int y2 = selected ? b.y() : m_pos.y();
    if (y1 == y2) {
        QString &line = m_lines[y1 - 1];
        const int f = firstNonBlank(y1);
        // On a single line the marker is found behind the indentation too, but it is added at
        // column 1.
        if (f != 0 && QStringView(line).mid(f - 1).startsWith(marker))
            line.remove(f - 1, marker.size());
        else
            line.prepend(marker);
    } else {
        // Markers are removed only if all lines start with one; otherwise each line gets one more.
        // "--a" and "b" become "----a" and "--b", so toggling again restores the line that was
        // already a comment.
        bool all = true;
        for (int y = y1; y <= y2; ++y)
            all = all && m_lines[y - 1].startsWith(marker);
        for (int y = y1; y <= y2; ++y) {
            if (all)
                m_lines[y - 1].remove(0, marker.size());
            else
                m_lines[y - 1].prepend(marker);
        }
    }
    // A block is selected again as whole lines, so the next toggle meets the same lines. Without a
    // selection the caret goes down a line, so repeating the command works through successive
    // lines.
    if (y1 != y2 || selected) {
        m_selStart = QPoint(1, y1);
        m_selEnd = QPoint(trimmedLength(y2) + 1, y2);
        SetPos(m_selEnd.x(), m_selEnd.y());
    } else {
        SetPos(m_pos.x(), m_pos.y() + 1);
    }
    doChange();
    InvalidateSyntax(y1);
}

void TvdxSyntaxMemo::DeleteCaretLine()
{
    m_moved = true;
    addUndo();
    const int y = m_pos.y();
    // The last line is emptied instead of removed, which keeps the text from running out of lines.
    if (y >= m_lines.size()) {
        m_lines[y - 1].clear();
        SetPos(1, y);
    } else {
        m_lines.removeAt(y - 1);
        m_runFlags.clear();
        // The line's own marks go with it.
        std::erase_if(m_breakPoints, [y](const auto &bp) { return bp->Line == y; });
        for (int &bm : m_bookmarks)
            if (bm == y - 1)
                bm = -1;
        shiftMarks(y - 1, -1);
        updateScrollBars();
        SetPos(m_pos.x(), y);
    }
    doChange();
    InvalidateSyntax(y);
}

void TvdxSyntaxMemo::WordLeft()
{
    const int y = m_pos.y();
    const QString &line = m_lines[y - 1];
    int i = std::min<int>(m_pos.x() - 1, int(line.size())); // characters left of the caret
    while (i > 0 && !isWordChar(line.at(i - 1)))
        --i;
    // Only a caret already at column 1 goes to the end of the line above. From within the leading
    // blanks it first stops at column 1.
    if (i == 0 && y > 1 && m_pos.x() == 1) {
        SetPos(int(m_lines[y - 2].size()) + 1, y - 1);
        return;
    }
    while (i > 0 && isWordChar(line.at(i - 1)))
        --i;
    SetPos(i + 1, y);
}

void TvdxSyntaxMemo::WordRight()
{
    const int y = m_pos.y();
    const QString &line = m_lines[y - 1];
    const int trimmed = trimmedLength(y);
    int i = m_pos.x() - 1;
    // From the end of the text, or anywhere past it, the jump goes to the start of the next line;
    // on the last line nothing happens.
    if (i >= trimmed) {
        if (y < m_lines.size())
            SetPos(1, y + 1);
        return;
    }
    while (i < line.size() && isWordChar(line.at(i)))
        ++i;
    while (i < line.size() && !isWordChar(line.at(i)))
        ++i;
    // Trailing blanks are no place to stop: in "foo  " the scan reaches the end of the line, and
    // the caret is put at column 4, right behind the text.
    if (i >= line.size())
        i = trimmed;
    SetPos(i + 1, y);
}

void TvdxSyntaxMemo::SelectWordAtCaret()
{
    const int y = m_pos.y();
    const QString &line = m_lines[y - 1];
    // A caret directly behind a word selects that word. With no word character on either side both
    // ends coincide, which HasSelection reports as no selection.
    int i = std::min<int>(m_pos.x() - 1, int(line.size()));
    while (i > 0 && isWordChar(line.at(i - 1)))
        --i;
    int e = i;
    while (e < line.size() && isWordChar(line.at(e)))
        ++e;
    m_selStart = QPoint(i + 1, y);
    m_selEnd = QPoint(e + 1, y);
    SetPos(e + 1, y);
}

// ---------------------------------------------------------------- colouring

void TvdxSyntaxMemo::SetSyntax(const QString &value)
{
    m_syntax = value;
    // Back to the lexer's defaults: a grammar sets only what it names, and
    // the previous language's comment marks or quotes must not stay.
    m_parser->Clear();
    m_parser->SetSkipSpace(false);
    // SQL takes its settings from the active dialect, the other languages from their grammar. An
    // unknown name leaves the lexer at its defaults.
    if (value.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
        m_synAttributes->UpdateSyntaxDialect();
    } else {
        for (const QString &name : ovLanguageNames()) {
            if (name.compare(value, Qt::CaseInsensitive) == 0) {
                vdxLoadParserSettingsFromGrammar(*m_parser, ovGetLanguageGrammar(name));
                break;
            }
        }
    }
    // Keywords are recognised ignoring case in every language.
    m_parser->SetCaseSensitive(false);
    InvalidateSyntax(1);
}

void TvdxSyntaxMemo::EnsureSyntax(int endLine)
{
    // endLine is 0-based. Nothing is done when the attributes already reach that far, so repeated
    // calls are cheap until InvalidateSyntax cuts them back.
    endLine = std::min<int>(endLine, int(m_lines.size()) - 1);
    if (endLine < 0 || m_synAttributes->Count() >= endLine + 1)
        return;
    // Only the lines up to the window are lexed: the text below them cannot
    // change how these are coloured.
    QString text;
    qsizetype total = 0;
    for (int i = 0; i <= endLine; ++i)
        total += m_lines[i].size() + 2;
    text.reserve(total);
    // The text starts at the first line even if earlier lines are already coloured, because
    // UpdateSyntax expects the parser to hold all lines up to endLine. The two break characters
    // match the two break bytes kept per line in the attributes.
    for (int i = 0; i <= endLine; ++i) {
        text += m_lines[i];
        text += QStringLiteral("\r\n");
    }
    m_parser->SetText(text);
    m_synAttributes->UpdateSyntax(endLine, m_lines);
    ++m_lexPasses;
}

void TvdxSyntaxMemo::InvalidateSyntax(int line)
{
    m_synAttributes->Truncate(line <= 2 ? 0 : line - 2);
    UpdateView();
}

// ---------------------------------------------------------------- settings store

void TvdxSyntaxMemo::LoadFromIni(const QString &iniPath, const QString &section, const QString &fileName)
{
    ClearBreakPoints();
    std::unique_ptr<TCustomIniFile> ini = vdCreateSettingsStore(iniPath);
    LoadFromStore(*ini, section, fileName);
}

void TvdxSyntaxMemo::SaveToIni(const QString &iniPath, const QString &section, const QString &fileName)
{
    std::unique_ptr<TCustomIniFile> ini = vdCreateSettingsStore(iniPath);
    SaveToStore(*ini, section, fileName);
    // SaveToStore only fills the store it is given; a caller that uses it directly has to call
    // UpdateFile itself.
    ini->UpdateFile();
}

void TvdxSyntaxMemo::LoadFromStore(const TCustomIniFile &ini, const QString &section, const QString &fileName)
{
    // The text must be loaded before this runs, because AddBreakPoint refuses lines that are blank
    // or beyond the text and such entries would be lost.
    ClearBreakPoints();
    QStringList messages;
    m_dialects->LoadFrom(section, ini, &messages);
    if (!messages.isEmpty())
        ShowMessage(messages.first());
    const QString b = breakPointsKey(section, fileName);
    // Each breakpoint has a section of its own: a count beyond them is broken.
    const int count = std::min(ini.ReadInteger(b, QStringLiteral("Count"), 0), int(ini.ReadSections().size()));
    for (int i = 0; i < count; ++i) {
        const QString s = b + QStringLiteral("\\BP") + QString::number(i);
        if (!ini.SectionExists(s))
            continue;
        const int line = ini.ReadInteger(s, QStringLiteral("Line"), -1);
        // If two entries name the same line, the first one wins and its condition and enabled
        // state stay.
        if (IsBreakPoint(line))
            continue;
        AddBreakPoint(line, ini.ReadString(s, QStringLiteral("Condition"), QString()), QString());
        // AddBreakPoint may have refused the line, so the breakpoint is looked up before its state
        // is set. An entry without this value loads as disabled.
        if (TvdxBreakPoint *bp = findBreakPoint(line))
            bp->Enabled = ini.ReadBool(s, QStringLiteral("Enabled"), false);
    }
    BreakPointsChanged();
    UpdateView();
}

void TvdxSyntaxMemo::SaveToStore(TCustomIniFile &ini, const QString &section, const QString &fileName) const
{
    m_dialects->SaveTo(section, ini);
    const QString b = breakPointsKey(section, fileName);
    // Subsections of old breakpoints go too, or a shorter list would leave
    // stale entries behind.
    const QString prefix = b + QStringLiteral("\\BP");
    for (const QString &s : ini.ReadSections())
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            ini.EraseSection(s);
    ini.EraseSection(b);
    // A run-to-cursor mark is a one-shot: stored, it would come back as a
    // lasting breakpoint.
    std::vector<const TvdxBreakPoint *> kept;
    for (const auto &bp : m_breakPoints)
        if (bp->SpecialCondition != QLatin1String("F4"))
            kept.push_back(bp.get());
    // The count covers only the kept breakpoints, and these are numbered from 0 without gaps. With
    // three breakpoints of which one is a run-to-cursor mark, Count is 2 and the sections are BP0
    // and BP1, the range LoadFromStore walks through.
    ini.WriteInteger(b, QStringLiteral("Count"), int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) {
        const QString s = prefix + QString::number(i);
        ini.WriteString(s, QStringLiteral("Condition"), kept[i]->Condition);
        ini.WriteBool(s, QStringLiteral("Enabled"), kept[i]->Enabled);
        ini.WriteInteger(s, QStringLiteral("Line"), kept[i]->Line);
    }
}
