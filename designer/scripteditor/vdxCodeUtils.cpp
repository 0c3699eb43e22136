/*
 * Keeps the words and parameter lists that frame script handlers as texts in the string resources,
 * then reads them back to search and extend a script held as a list of lines. The two tables feed
 * RegisterCodeTemplates, and the lookups register them on first use, so no set-up call is needed.
 * The searches walk the lines with a CommentTracker that skips block comments; headings are looked
 * for from the top down, the main block from the bottom up. AddEventHandler joins both halves: it
 * finds the place, then writes a heading in the form the searches recognise.
 */
#include "designer/scripteditor/vdxCodeUtils.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"

#include <QRegularExpression>

namespace vdxCodeUtilsImpl {

struct LanguageTemplate {
    const char *language;
    // endproc closes a whole handler and end a nested block. An empty lastend marks a language
    // without a main block, which LocateMainBlock and GenerateEmptyCode both rely on.
    const char *proc, *begin, *endproc, *end, *lastend, *openquote, *closequote;
};

// The language name becomes part of the resource key and is also the prefix of the lines in the
// event texts, so both places must spell it alike. A word here may not contain a double quote, as
// GetTemplateAttribute ends a value at the first one.
const LanguageTemplate kLanguages[] = {
    {"VevuvaRirivo", "procedure", "begin", "end;", "end", "end.", "{", "}"},
    {"D++Edirud", "void", "{", "}", "}", "}", "/*", "*/"},
    {"DadavOvurid", "sub", "", "end sub", "end sub", "", "/\\", "/\\"},
    {"JScript", "function", "{", "}", "}", "", "/*", "*/"},
};

struct EventTemplate {
    const char *eventType;
    const char *pascal, *cpp, *basic, *js;
};

// AddEventHandler pastes these lists into scripts and GetEventHandlers compares headings with them
// apart from case. Changing even a space here means handlers already written in scripts are no
// longer listed for their event.
const EventTemplate kEvents[] = {
    {"TvdxNotifyEvent", "(Sender: TvdxComponent);", "(TvdxComponent Sender)", "(Sender)", "(Sender)"},
    {"TvdxCloseQueryEvent", "(Sender: TvdxComponent; var CanClose: Boolean);", "(TvdxComponent Sender, bool &CanClose)",
     "(Sender, byref CanClose)", "(Sender, &CanClose)"},
    {"TvdxKeyEvent", "(Sender: TvdxComponent; var Key: Word; Shift: Integer);",
     "(TvdxComponent Sender, word &Key, int Shift)", "(Sender, byref Key, Shift)", "(Sender, &Key, Shift)"},
    {"TvdxKeyPressEvent", "(Sender: TvdxComponent; var Key: Char);", "(TvdxComponent Sender, char &Key)",
     "(Sender, byref Key)", "(Sender, &Key)"},
    {"TvdxMouseEvent", "(Sender: TvdxComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);",
     "(TvdxComponent Sender, TMouseButton Button, int Shift, int X, int Y)", "(Sender, Button, Shift, X, Y)",
     "(Sender, Button, Shift, X, Y)"},
    {"TvdxMouseMoveEvent", "(Sender: TvdxComponent; Shift: Integer; X, Y: Integer);",
     "(TvdxComponent Sender, int Shift, int X, int Y)", "(Sender, Shift, X, Y)", "(Sender, Shift, X, Y)"},
    {"TvdxPreviewClickEvent", "(Sender: TvdxView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);",
     "(TvdxView Sender, TMouseButton Button, int Shift, bool &Modified)", "(Sender, Button, Shift, byref Modified)",
     "(Sender, Button, Shift, &Modified)"},
    {"TvdxMouseEnterViewEvent", "(Sender: TvdxView; var Modified: Boolean);", "(TvdxView Sender, bool &Modified)",
     "(Sender, byref Modified)", "(Sender, &Modified)"},
    {"TvdxMouseLeaveViewEvent", "(Sender: TvdxView; var Modified: Boolean);", "(TvdxView Sender, bool &Modified)",
     "(Sender, byref Modified)", "(Sender, &Modified)"},
    {"TvdxRunDialogsEvent", "(var Result: Boolean);", "(bool &Result)", "(byref Result)", "(&Result)"},
    {"TvdxContentChangedEvent", "(Sender: TvdxComponent; ModifyObjects: TList; var Refresh: Boolean);",
     "(TvdxComponent Sender, TList ModifyObjects, bool &Refresh)", "(Sender, ModifyObjects, byref Refresh)",
     "(Sender, ModifyObjects, &Refresh)"},
};

void ensureTemplates()
{
    // The static runs its initialiser once. RegisterCodeTemplates must not call the lookups below,
    // since they would enter this initialisation again while it is still running.
    static const bool once = [] {
        // One language key stands for the whole set: if it is present, the texts already in the
        // resources are kept.
        if (!GetResources()->Contains(QStringLiteral("TvdxVevuvaRirivo")))
            RegisterCodeTemplates();
        return true;
    }();
    Q_UNUSED(once);
}

bool isWordCharCU(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The line with string literals and the line comment blanked out, upper-cased.
QString codePart(const QString &line)
{
    QString s = line.toUpper();
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // Blanks instead of removal keep the words on both sides of a literal apart. For
            // example, s := 'end.'; leaves no END. to be taken for the end of the program.
            s[i] = QLatin1Char(' ');
            continue;
        }
        // Quotes are tested before the slashes, so // inside a literal does not cut the line. A
        // doubled quote closes the literal and opens it again, which blanks it correctly. An
        // unclosed literal blanks the rest of its line only.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            s[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('/')) {
            s.truncate(i);
            break;
        }
    }
    return s;
}

// The token occurs in the code part as a whole word (word edges only where
// the token itself begins or ends with a word character).
bool hasToken(const QString &code, const QString &token)
{
    // Some templates have an empty begin or lastend. An empty token would be found everywhere and
    // has no first or last character to test below.
    if (token.isEmpty())
        return false;
    const QString t = token.toUpper();
    for (qsizetype at = code.indexOf(t); at >= 0; at = code.indexOf(t, at + 1)) {
        // With the token END, ENDIF fails on the right and BACKEND on the left, while END; passes.
        // A token such as { has no word edges and matches anywhere.
        const bool leftOk = !isWordCharCU(t.front()) || at == 0 || !isWordCharCU(code.at(at - 1));
        const qsizetype after = at + t.size();
        const bool rightOk = !isWordCharCU(t.back()) || after >= code.size() || !isWordCharCU(code.at(after));
        if (leftOk && rightOk)
            return true;
    }
    return false;
}

// Block-comment depth tracking over the lines, forwards or backwards.
class CommentTracker {
public:
    CommentTracker(const QString &language, bool reverse)
        : m_open(GetTemplateAttribute(language, QStringLiteral("openquote"))),
          m_close(GetTemplateAttribute(language, QStringLiteral("closequote"))), m_reverse(reverse)
    {
    }
    // Updates the depth with the line; true when the line lies wholly outside comments.
    bool Outside(const QString &line)
    {
        // Only the presence of the marks is looked at, not their number or order. A line with
        // both, such as x := 1; { note }, leaves the depth as it was and still counts as code when
        // the depth is 0.
        const bool o = !m_open.isEmpty() && line.contains(m_open);
        const bool c = !m_close.isEmpty() && line.contains(m_close);
        const int before = m_depth;
        if (o && !c)
            m_depth += m_reverse ? -1 : 1;
        else if (c && !o)
            m_depth += m_reverse ? 1 : -1;
        // A stray mark that leaves no open comment must not push the depth below 0, or the next
        // real comment would only bring it back to 0 and be read as code.
        if (m_depth < 0)
            m_depth = 0;
        // The lines that open or close a comment are partly comment: they
        // count in neither direction.
        return before == 0 && m_depth == 0;
    }

private:
    QString m_open, m_close;
    bool m_reverse;
    int m_depth = 0;
};

} // namespace vdxCodeUtilsImpl
using namespace vdxCodeUtilsImpl;

void RegisterCodeTemplates()
{
    TvdStringResources *res = GetResources();
    res->BeginUpdate();
    for (const LanguageTemplate &t : kLanguages) {
        const QString text = QStringLiteral("proc=\"%1\" begin=\"%2\" endproc=\"%3\" end=\"%4\" lastend=\"%5\" "
                                            "openquote=\"%6\" closequote=\"%7\"")
                                 .arg(QLatin1String(t.proc), QLatin1String(t.begin), QLatin1String(t.endproc),
                                      QLatin1String(t.end), QLatin1String(t.lastend), QLatin1String(t.openquote),
                                      QLatin1String(t.closequote));
        // The key is built as in GetTemplateAttribute, for example TvdxJScript. Event types are
        // stored under their own names in the same resources, so a language name must not yield an
        // event type's key.
        res->AddOrSet(QStringLiteral("Tvdx") + QLatin1String(t.language), text);
    }
    for (const EventTemplate &e : kEvents) {
        const QString text = QStringLiteral("VevuvaRirivo=%1\r\nD++Edirud=%2\r\nDadavOvurid=%3\r\nJScript=%4")
                                 .arg(QLatin1String(e.pascal), QLatin1String(e.cpp), QLatin1String(e.basic),
                                      QLatin1String(e.js));
        res->AddOrSet(QLatin1String(e.eventType), text);
    }
    res->EndUpdate();
}

QString GetTemplateAttribute(const QString &language, const QString &name)
{
    ensureTemplates();
    const QString key = QStringLiteral("Tvdx") + language;
    const QString text = GetResources()->Get(key);
    // A lookup that answers the key itself is treated as a missing template.
    if (text.isEmpty() || text == key)
        return QString();
    const QString upper = text.toUpper();
    const QString mark = name.toUpper() + QStringLiteral("=\"");
    // Only the first hit is tried, so end must stand before lastend in the text. In the other
    // order END=" would first be found inside LASTEND=" and the space test below would answer
    // empty.
    const qsizetype at = upper.indexOf(mark);
    if (at < 0 || (at > 0 && upper.at(at - 1) != QLatin1Char(' ')))
        return QString();
    const qsizetype from = at + mark.size();
    const qsizetype to = text.indexOf(QLatin1Char('"'), from);
    return to < 0 ? text.mid(from) : text.mid(from, to - from);
}

QString GetEventParams(const QString &eventType, const QString &language)
{
    ensureTemplates();
    const QString text = GetResources()->Get(eventType);
    if (text.isEmpty() || text == eventType)
        return QString();
    // The language is matched with its case, unlike the attribute names. For JScript, the line
    // JScript=(Sender, &Key) gives (Sender, &Key).
    const QString prefix = language + QLatin1Char('=');
    for (const QString &l : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (l.startsWith(prefix))
            return l.mid(prefix.size());
    return QString();
}

void GetEventHandlers(const QStringList &lines, const QString &language, const QString &eventType, QStringList &list)
{
    list.clear();
    const QString params = GetEventParams(eventType, language);
    const QString w = GetTemplateAttribute(language, QStringLiteral("proc")).toUpper();
    CommentTracker comments(language, false);
    for (const QString &line : lines) {
        if (!comments.Outside(line))
            continue;
        // The keyword must be at the very start of the line; an indented heading is not listed.
        if (!line.toUpper().startsWith(w))
            continue;
        const QString rest = line.mid(w.size());
        const qsizetype paren = rest.indexOf(QLatin1Char('('));
        // A heading needs a word boundary after the keyword.
        if (!w.isEmpty() && !rest.isEmpty() && isWordCharCU(rest.at(0)))
            continue;
        const QString name = (paren < 0 ? rest : rest.left(paren)).trimmed();
        const QString ptext = paren < 0 ? QString() : rest.mid(paren).left(255).trimmed();
        // The parameter text runs to the end of the line, so anything after the list prevents a
        // match. An unknown event type has an empty list and therefore matches headings without
        // parentheses.
        if (!name.isEmpty() && ptext.compare(params, Qt::CaseInsensitive) == 0)
            list << name;
    }
}

int LocateEventHandler(const QStringList &lines, const QString &language, const QString &name)
{
    // The parenthesis ends the name, so a search for Button1 does not stop at Button10. Exactly
    // one space is expected after the keyword, as AddEventHandler writes it.
    const QString target = (GetTemplateAttribute(language, QStringLiteral("proc")) + QLatin1Char(' ') + name
                            + QLatin1Char('('))
                               .toUpper();
    CommentTracker comments(language, false);
    for (int i = 0; i < lines.size(); ++i) {
        if (!comments.Outside(lines[i]))
            continue;
        if (lines[i].toUpper().startsWith(target))
            return i;
    }
    return -1;
}

int LocateMainBlock(const QStringList &lines, const QString &language)
{
    const QString lastEnd = GetTemplateAttribute(language, QStringLiteral("lastend"));
    // Without a main block new code goes at the end.
    if (lastEnd.isEmpty())
        return int(lines.size());
    const QString begin = GetTemplateAttribute(language, QStringLiteral("begin"));
    const QString end = GetTemplateAttribute(language, QStringLiteral("end"));
    CommentTracker comments(language, true);
    int i = int(lines.size()) - 1;
    for (; i >= 0; --i)
        if (comments.Outside(lines[i]) && hasToken(codePart(lines[i]), lastEnd))
            break;
    if (i < 0)
        return -1;
    --i;
    if (i < 0)
        return -1;
    int depth = 1;
    for (; i >= 0; --i) {
        if (!comments.Outside(lines[i]))
            continue;
        const QString code = codePart(lines[i]);
        const bool hasEnd = hasToken(code, end);
        const bool hasBegin = hasToken(code, begin);
        // A line with both words, such as } else {, closes one block and opens another, so the
        // depth stays.
        if (hasEnd && !hasBegin)
            ++depth;
        else if (hasBegin && !hasEnd)
            --depth;
        if (depth == 0)
            return i;
    }
    return 0;
}

int AddEventHandler(QStringList &lines, const QString &language, const QString &eventType, const QString &name)
{
    const int i = LocateMainBlock(lines, language);
    if (i < 0)
        return -1;
    // The list has five entries even where begin is empty, which keeps the returned position
    // right. Whether the name is already in use is not checked here.
    const QStringList add{GetTemplateAttribute(language, QStringLiteral("proc")) + QLatin1Char(' ') + name
                              + GetEventParams(eventType, language),
                          GetTemplateAttribute(language, QStringLiteral("begin")), QString(),
                          GetTemplateAttribute(language, QStringLiteral("endproc")), QString()};
    for (int k = 0; k < add.size(); ++k)
        lines.insert(i + k, add[k]);
    // The body is the third inserted line, index i + 2, hence i + 3 counted from 1. In a fresh
    // begin, blank, end. script i is 0 and the answer is 3.
    return i + 3;
}

void GenerateEmptyCode(QStringList &lines, const QString &language)
{
    lines.clear();
    const QString lastEnd = GetTemplateAttribute(language, QStringLiteral("lastend"));
    // Without a main block the script stays empty, and LocateMainBlock then answers 0 for the
    // first handler.
    if (!lastEnd.isEmpty())
        lines << GetTemplateAttribute(language, QStringLiteral("begin")) << QString() << lastEnd;
}
