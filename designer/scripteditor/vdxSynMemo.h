// The code editor of the designer's code page: a self-drawn grid of fixed
// character cells over a line list, with colouring, bookmarks, breakpoints,
// the debugger's line marks, a gutter and a snapshot undo.
#pragma once
#include "designer/scripteditor/vdxSynAttributes.h"
#include "preview/vdxPopupForm.h"
#include "preview/vdxScrollWin.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStaticText>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QDropEvent;
class TovParser;
class QAction;
class TovScript;
class TCustomIniFile;
class QListWidget;

class TvdxCompletionList;
class TvdxCompletionItem;
class TvdxCodeCompletionThread;

class TvdxBreakPoint {
public:
    QString Condition;
    // "F4" marks the one-shot run-to-cursor breakpoint.
    QString SpecialCondition;
    bool Enabled = true;
    int Line = 0;
};

// Sources of the completion popup.
enum TvdxCompletionListType : quint8 { cltRtti = 1, cltScript = 2, cltAddon = 4 };
using TvdxCompletionListTypes = quint8;

using TvdxCodeCompletionEvent = std::function<void(const QString &name, TvdxCompletionList &list)>;

// The lines of a script file: UTF-8 when the bytes are valid UTF-8, else
// Latin-1, so that no byte is lost; CR LF, LF and CR end lines.
QStringList vdxScriptFileLines(const QByteArray &bytes);

class TvdxSyntaxMemo : public TvdxScrollWin {
    Q_OBJECT
public:
    static constexpr int MaxLength = 1024;
    static constexpr int MaxUndo = 32;

    explicit TvdxSyntaxMemo(QWidget *owner = nullptr);
    ~TvdxSyntaxMemo() override;

    // Text. Setting it resets caret, scroll, undo and colouring.
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines);
    void SetText(const QString &text);
    QString Text() const;

    QPoint GetPos() const { return m_pos; }
    void SetPos(int x, int y);
    void SetPosByCoords(int x, int y);
    int GetPlainPos() const;
    QPoint PlainToPos(int plain) const;
    QPoint SelStart() const { return m_selStart; }
    QPoint SelEnd() const { return m_selEnd; }
    void SetSelStart(QPoint p) { m_selStart = p; }
    void SetSelEnd(QPoint p) { m_selEnd = p; }
    bool HasSelection() const;
    QString SelText() const;
    void SetSelText(const QString &value);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();
    int UndoCount() const { return int(m_undo.size()); }
    const QStringList &UndoEntries() const { return m_undo; }
    bool Find(const QString &searchText, bool caseSensitive, int &searchFrom);
    void ShowMessage(const QString &s);
    QString Message() const { return m_message; }
    void UpdateView() { viewport()->update(); }

    // Editing operations the keys drive (public for hosts and tests).
    void Backspace();
    void DeleteKey();
    void Enter();
    void IndentBlock(bool indent);
    void ToggleLineComment();
    void DeleteCaretLine();
    void WordLeft();
    void WordRight();
    void SelectWordAtCaret();

    // Bookmarks (0-based line indexes) and breakpoints (1-based lines).
    int IsBookmark(int line) const;
    int Bookmark(int number) const { return number >= 0 && number < 10 ? m_bookmarks[size_t(number)] : -1; }
    void AddBookmark(int line, int number);
    void DeleteBookmark(int number);
    void GotoBookmark(int number);
    void AddBreakPoint(int number, const QString &condition = QString(), const QString &special = QString());
    void AddNewBreakPoint();
    void ToggleBreakPoint(int number, const QString &condition = QString());
    void DeleteBreakPoint(int number);
    void DeleteF4BreakPoints();
    void ClearBreakPoints();
    bool IsBreakPoint(int number) const { return findBreakPoint(number) != nullptr; }
    bool IsActiveBreakPoint(int number) const;
    QString GetBreakPointCondition(int number) const;
    QString GetBreakPointSpecialCondition(int number) const;
    TvdxBreakPoint *GetBreakPoint(int number) const { return findBreakPoint(number); }
    // In the order they were added.
    const std::vector<std::unique_ptr<TvdxBreakPoint>> &BreakPoints() const { return m_breakPoints; }
    // Called whenever a breakpoint is added, removed, moved or changed.
    std::function<void()> OnBreakPointsChanged;
    void BreakPointsChanged();
    bool GetRunLine(int index) const;
    void SetRunLine(int index, bool value);

    // Settings store: the dialects and this report file's breakpoints.
    void LoadFromIni(const QString &iniPath, const QString &section, const QString &fileName);
    void SaveToIni(const QString &iniPath, const QString &section, const QString &fileName);
    void LoadFromStore(const TCustomIniFile &ini, const QString &section, const QString &fileName);
    void SaveToStore(TCustomIniFile &ini, const QString &section, const QString &fileName) const;

    // Colouring.
    QString Syntax() const { return m_syntax; }
    void SetSyntax(const QString &value);
    void EnsureSyntax(int endLine);
    void InvalidateSyntax(int line);
    TvdxSynAttributes &SynAttributes() { return *m_synAttributes; }
    TvdxSynDialectStyles &SynDialectStyles() { return *m_dialects; }
    TvdxAttributeStyles &AttributeStyles() { return m_dialects->ActiveStyles(); }
    TovParser &Parser() { return *m_parser; }
    // Number of lexing passes so far (tests and benchmarks).
    int LexPasses() const { return m_lexPasses; }

    int ActiveLine() const { return m_activeLine; }
    void SetActiveLine(int value);
    int GutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int value);
    bool ShowGutter() const { return m_showGutter; }
    void SetShowGutter(bool value);
    bool ShowLineNumber() const { return m_showLineNumber; }
    void SetShowLineNumber(bool v) { m_showLineNumber = v; UpdateView(); }
    int TabStops() const { return m_tabStops; }
    void SetTabStops(int v) { m_tabStops = std::max(1, v); }
    bool Modified() const { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    bool MultiByteLang() const { return m_multiByteLang; }
    void SetMultiByteLang(bool v) { m_multiByteLang = v; UpdateView(); }
    QColor BlockColor, BlockFontColor;
    QFont CommentAttr, KeywordAttr, NumberAttr, StringAttr, TextAttr;
    void SetEditorFont(const QFont &font);
    int CharWidth() const { return m_charWidth; }
    int CharHeight() const { return m_charHeight; }
    QPoint Offset() const { return m_offset; }
    QPoint WindowSize() const { return m_windowSize; }
    bool IsMonoType() const { return m_isMonoType; }
    // Runs drawn with one text call in the last paint (fixed-pitch fonts draw a run at once).
    int LastPaintTextCalls() const { return m_paintTextCalls; }

    QMenu *PopupMenu() const { return m_popup; }
    // The host's watch list: adds a last popup item, shown while text is
    // selected ("Add Watch (" + selection + ")"), also on Ctrl+F5.
    void SetAddWatchHandler(std::function<void(const QString &expression)> handler);
    QAction *AddWatchAction() const { return m_addWatchAction; }

    // Completion (see vdxCodeCompletion.cpp).
    TovScript *Script() const { return m_script; }
    void SetScript(TovScript *s) { m_script = s; }
    TvdxCodeCompletionEvent OnCodeCompletion;
    TvdxCompletionListTypes ShowInCodeComplition() const { return m_showInCodeCompletion; }
    void SetShowInCodeComplition(TvdxCompletionListTypes value);
    int CodeCompletionWidth() const { return m_ccWidth; }
    int CodeCompletionHeight() const { return m_ccHeight; }
    void SetCodeCompletionWidth(int v) { CompletionClose(); m_ccWidth = v; }
    void SetCodeCompletionHeight(int v) { CompletionClose(); m_ccHeight = v; }
    int CodeCompletionMinWidth = 300;
    int CodeCompletionMinHeight = 100;
    bool EnableHint() const { return m_enableHint; }
    void SetEnableHint(bool v) { m_enableHint = v; }
    void FillRtti();
    void CompletionShow();
    void CompletionAccept();
    void CompletionClose();
    bool CompletionOpen() const { return m_completionForm != nullptr; }
    QListWidget *CompletionListBox() const { return m_completionLB; }
    TvdxPopupForm *CompletionForm() const { return m_completionForm; }
    TvdxCompletionList &RttiCompletionList() { return *m_rttiList; }
    TvdxCompletionList &ScriptCompletionList() { return *m_scriptList; }
    TvdxCompletionList &AddonCompletionList() { return *m_addonList; }
    TvdxCompletionList &ClassCompletionList() { return *m_classList; }
    TvdxCodeCompletionThread *CodeCompletionThread() const { return m_thread.get(); }
    QTimer *CompletionTimer() const { return m_timer; }
    // Fires the timer's tick now (tests).
    void CompletionTimerTick();
    // The candidates for an expression, as (display text, item).
    void GetCompletionItems(const QString &expression, QList<QPair<QString, TvdxCompletionItem *>> &list,
                            bool allLines, const QString &filter, bool exact);
    QString GetExpressionAtPos(int line, int column) const;
    bool CaretInString() const;
    // The hint text for the word under a cell; empty when none.
    QString HintAt(int column, int line, QString *header = nullptr);

    // Events.
    // The text a drop of this drag would insert at the drop point; empty
    // refuses the drag.
    std::function<QString(const QDropEvent *event)> OnDropText;
    std::function<void()> OnChangePos;
    std::function<void()> OnChangeText;

signals:
    void textChanged();

protected:
    void Paint(QPainter &painter) override;
    void HorzPositionChanged() override;
    void VertPositionChanged() override;
    void PPIChanging(int newPPI) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;

public:
    // Key handling without a widget event (tests, the completion popup).
    bool KeyDown(int key, Qt::KeyboardModifiers mods);
    void KeyPress(const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier);

private:
    friend class TvdxCodeCompletionThread;
    void linesChanged();
    void doChange();
    void dropMarksBeyondText();
    void addUndo();
    void replaceRange(QPoint from, QPoint to, const QString &value);
    void shiftMarks(int line, int delta);
    void orderedSelection(QPoint &a, QPoint &b) const;
    void clearSelection() { m_selStart = m_selEnd = QPoint(0, 0); }
    int trimmedLength(int line) const; // 1-based line
    int firstNonBlank(int line) const; // column, 0 when blank
    void placeCaret();
    void updateScrollBars();
    void updateWindowSize();
    void measureFont();
    void pageUp();
    void pageDown();
    void extendOrClearSelection(bool shift);
    TvdxBreakPoint *findBreakPoint(int number) const;
    int lineNumberGutterWidth(int lineNumber) const;
    QPoint cellAt(int x, int y) const;
    QString identAt(int column, int line) const;
    void updateContextMenu();
    void applyScriptCompletion(const QByteArray &il);
    void completionFilterChanged();
    void fillCompletionBox(const QString &expression, const QString &filter);
    bool completionKey(int key, Qt::KeyboardModifiers mods);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QStringList m_lines{QString()};
    std::vector<bool> m_runFlags;
    QStringList m_undo;
    QPoint m_pos{1, 1};
    QPoint m_tempPos{1, 1};
    QPoint m_selStart{0, 0}, m_selEnd{0, 0};
    QPoint m_offset{0, 0};
    QPoint m_windowSize{0, 0};
    bool m_moved = true;
    bool m_typedSinceSnapshot = false;
    bool m_modified = false;
    QString m_message;
    std::array<int, 10> m_bookmarks;
    std::vector<std::unique_ptr<TvdxBreakPoint>> m_breakPoints;
    int m_activeLine = -1;
    int m_gutterWidth = 30;
    bool m_showGutter = true;
    bool m_showLineNumber = true;
    int m_tabStops = 2;
    bool m_multiByteLang = false;
    bool m_isMonoType = true;
    int m_charWidth = 8;
    int m_charHeight = 16;
    bool m_down = false;
    bool m_doubleClicked = false;
    bool m_toggleBreakPointDown = false;
    int m_paintTextCalls = 0;
    // Run texts already laid out, per attribute byte (the last slot: line
    // numbers). Shaping the same texts again on every paint was most of its cost.
    struct RunTexts {
        QFont font;
        QHash<QString, QStaticText> texts;
    };
    std::vector<RunTexts> m_runTexts;
    void drawRunText(QPainter &p, int slot, const QFont &font, QPoint baseline, qreal ascent, const QString &text);
    int m_lexPasses = 0;
    QString m_syntax;
    std::unique_ptr<TovParser> m_parser;
    std::unique_ptr<TvdxSynDialectStyles> m_dialects;
    std::unique_ptr<TvdxSynAttributes> m_synAttributes;
    QMenu *m_popup = nullptr;
    std::function<void(const QString &)> m_addWatch;
    QAction *m_addWatchAction = nullptr;
    QAction *m_cutAction = nullptr, *m_copyAction = nullptr, *m_pasteAction = nullptr, *m_deleteAction = nullptr;

    // Completion.
    TovScript *m_script = nullptr;
    TvdxCompletionListTypes m_showInCodeCompletion = cltRtti | cltScript | cltAddon;
    int m_ccWidth = 300;
    int m_ccHeight = 100;
    bool m_enableHint = true;
    bool m_destroying = false;
    QTimer *m_timer = nullptr;
    std::unique_ptr<TvdxCompletionList> m_rttiList, m_scriptList, m_addonList, m_classList;
    std::unique_ptr<TvdxCodeCompletionThread> m_thread;
    QPointer<TvdxPopupForm> m_completionForm;
    // The same popup as a plain object, for comparisons while it is being destroyed.
    QObject *m_completionFormObj = nullptr;
    QListWidget *m_completionLB = nullptr;
    QList<QPair<QString, TvdxCompletionItem *>> m_codeCompList;
    int m_startCodeCompPos = 0;
    QString m_completionFilter;
    QByteArray m_pendingIL;
    bool m_threadConnected = false;
};
