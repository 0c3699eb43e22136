/*
 * Offers names for the word at the editor's caret and inserts the chosen one. A timer tick hands a
 * snapshot of the text to a worker thread, which compiles it into intermediate code; the queued
 * result is parsed as XML and walked into the script list. That list is combined with add-on, host
 * and class-member lists, filtered by the typed word and shown in a popup or used for a hint. The
 * result lists hold plain pointers into those lists, so the script list is locked while in use,
 * and code arriving meanwhile waits until the popup closes.
 */
#include "designer/scripteditor/vdxCodeCompletion.h"

#include "core/vdxRes.h"
#include "designer/scripteditor/vdxSynMemo.h"
#include "preview/vdxPopupForm.h"
#include "script/ov_iclasses.h"
#include "script/ov_iinterpreter.h"
#include "script/ov_iparser.h"
#include "script/ov_xml.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vdxCodeCompletionImpl {

bool completionLessNoCase(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// Defines where an identifier ends for the whole completion: the leftward expression walk, the
// replaced range and the name cut from the display text all use it. Everything from code 127 up
// counts as a word character, so non-Latin letters do not split a name.
bool isCompletionWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 127;
}

// Line of a "line:col" position; 0 when the colon is missing or first.
int lineOfPos(const QString &pos)
{
    const qsizetype c = pos.indexOf(QLatin1Char(':'));
    if (c <= 0)
        return 0;
    return pos.left(c).toInt();
}

bool nameIs(const TovXMLItem *item, const char *name) { return item->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Follows the last child down through nested compound statements to find where a routine's code
// ends. An inner position replaces the outer one only when it is not empty, so a last child
// without a position falls back to that of its enclosing block.
QString lastStatementPos(const TovXMLItem *item)
{
    QString pos = item->Prop(QStringLiteral("pos"));
    if (nameIs(item, "compoundstmt") && item->Count() > 0) {
        const QString inner = lastStatementPos(item->Items(item->Count() - 1));
        if (!inner.isEmpty())
            pos = inner;
    }
    return pos;
}

// The variable rule: names declared by a "var" element; answers the
// declaration text ("a, b: Integer").
QString readVar(TvdxCompletionList &list, TovXMLItem *var, int start, int end)
{
    QString decl;
    QString type;
    // The names come before their type in the element, so the items are first added with the type
    // still empty and are remembered here to receive it after the loop. For a name already listed,
    // AddVariable returns the existing item, and that item's type is then overwritten too.
    std::vector<TvdxCompletionItem *> added;
    for (int i = 0; i < var->Count(); ++i) {
        TovXMLItem *c = var->Items(i);
        if (nameIs(c, "ident")) {
            const QString n = c->Prop(QStringLiteral("text"));
            if (!decl.isEmpty())
                decl += QStringLiteral(", ");
            decl += n;
            added.push_back(list.AddVariable(n, type, start, end));
        } else if (nameIs(c, "type")) {
            type = c->Prop(QStringLiteral("text"));
        }
    }
    decl += QStringLiteral(": ") + type;
    for (TvdxCompletionItem *it : added)
        if (it)
            it->Typ = type;
    return decl;
}

void walkIL(TvdxCompletionList &list, TovXMLItem *item, int start, int end);

void walkChildren(TvdxCompletionList &list, TovXMLItem *item, int from, int start, int end)
{
    for (int i = from; i < item->Count(); ++i)
        walkIL(list, item->Items(i), start, end);
}

// Collects declarations depth first. start and end are the line range in which names found below
// this element are offered; a routine with parameters narrows the range for its own parameters and
// locals, while other elements pass it on unchanged.
void walkIL(TvdxCompletionList &list, TovXMLItem *item, int start, int end)
{
    if (nameIs(item, "procedure") || nameIs(item, "function")) {
        const int s = lineOfPos(item->Prop(QStringLiteral("pos")));
        const QString name = item->Count() > 0 ? item->Items(0)->Prop(QStringLiteral("text")) : QString();
        QString type;
        for (int i = 0; i < item->Count(); ++i)
            if (nameIs(item->Items(i), "type"))
                type = item->Items(i)->Prop(QStringLiteral("text"));
        QString params;
        int e = end;
        if (item->Count() > 1 && nameIs(item->Items(1), "parameters")) {
            TovXMLItem *ps = item->Items(1);
            // The range runs from the header line to one line past the start of the last
            // statement. A header at "10:1" with a last statement at "14:3" gives 10 and 15.
            // Without a parameters element, the end inherited from the enclosing level stays in
            // force.
            e = lineOfPos(lastStatementPos(item->Items(item->Count() - 1))) + 1;
            bool prevVar = false;
            for (int i = 0; i < ps->Count(); ++i) {
                TovXMLItem *p = ps->Items(i);
                // A varparams element is a marker for the var element after it. For a, then the
                // marker, then b, the marker's turn adds ";" and b's turn adds " var ", which
                // gives "a: Integer; var b: Integer".
                if (prevVar)
                    params += QStringLiteral(" var ");
                else if (i > 0)
                    params += QStringLiteral(";");
                if (nameIs(p, "varparams")) {
                    prevVar = true;
                    continue;
                }
                prevVar = false;
                // Does two jobs at once: it lists the parameters as variables visible inside the
                // routine and returns their text for the signature.
                if (nameIs(p, "var"))
                    params += readVar(list, p, s, e);
            }
            // Starts at child 2 because the name and the parameters have already been dealt with
            // above.
            walkChildren(list, item, 2, s, e);
        } else {
            walkChildren(list, item, 0, s, e);
        }
        // A routine without parameters lists none (not its position).
        list.AddFunction(name, type, params, s, -1);
        return;
    }
    if (nameIs(item, "var")) {
        readVar(list, item, start, end);
        walkChildren(list, item, 0, start, end);
        return;
    }
    walkChildren(list, item, 0, start, end);
}

// Result type of a host method; empty for a procedure.
QString completionResultType(const TovMethodHelper &m)
{
    // The empty result matters to AddFunction, which classifies an item without a type as a
    // procedure.
    if (!m.Syntax.trimmed().startsWith(QLatin1String("function"), Qt::CaseInsensitive))
        return QString();
    return m.TypeName.isEmpty() ? m.GetFullTypeName() : m.TypeName;
}

} // namespace vdxCodeCompletionImpl
using namespace vdxCodeCompletionImpl;

// ---------------------------------------------------------------- lists

TvdxCompletionList::TvdxCompletionList() = default;
TvdxCompletionList::~TvdxCompletionList() = default;

// Binary search, valid only while the list stays sorted without regard to case, which add()
// ensures. lower_bound may stop at the next greater name, hence the equality check afterwards.
TvdxCompletionItem *TvdxCompletionList::find(const Entries &list, const QString &name)
{
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const auto &e, const QString &n) { return completionLessNoCase(e->Name, n); });
    if (it != list.end() && (*it)->Name.compare(name, Qt::CaseInsensitive) == 0)
        return it->get();
    return nullptr;
}

// Keeps one item per name in each list, ignoring case. A repeated name returns the item already
// there with its type, range and parent untouched, so the first declaration decides where the name
// is visible.
TvdxCompletionItem *TvdxCompletionList::add(Entries &list, const QString &name, const QString &type, int start,
                                            int end, const QString &parentFunc)
{
    if (TvdxCompletionItem *have = find(list, name))
        return have;
    auto item = std::make_unique<TvdxCompletionItem>();
    item->Name = name;
    item->Typ = type;
    item->StartVisible = start;
    item->EndVisible = end;
    // The parent is looked up among the functions only, so it has to be added before its children;
    // otherwise Parent stays null.
    if (!parentFunc.isEmpty())
        item->Parent = find(m_lists[2], parentFunc);
    // Inserting at the sorted position keeps find() working. The items live on the heap behind
    // unique_ptr, so pointers handed out earlier survive the vector's moves and growth, and end
    // only with DestroyItems or the list itself.
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const auto &e, const QString &n) { return completionLessNoCase(e->Name, n); });
    return list.insert(it, std::move(item))->get();
}

TvdxCompletionItem *TvdxCompletionList::AddConstant(const QString &name, const QString &type, int start, int end,
                                                    const QString &parentFunc)
{
    TvdxCompletionItem *i = add(m_lists[0], name, type, start, end, parentFunc);
    i->ItemType = itConstant;
    return i;
}

TvdxCompletionItem *TvdxCompletionList::AddVariable(const QString &name, const QString &type, int start, int end,
                                                    const QString &parentFunc)
{
    TvdxCompletionItem *i = add(m_lists[1], name, type, start, end, parentFunc);
    // An entry whose name equals its type is shown as a type rather than a variable.
    i->ItemType = name.compare(type, Qt::CaseInsensitive) == 0 ? itType : itVar;
    return i;
}

TvdxCompletionItem *TvdxCompletionList::AddClass(const QString &name, const QString &type, int start, int end,
                                                 const QString &parentFunc)
{
    TvdxCompletionItem *i = add(m_lists[3], name, type, start, end, parentFunc);
    i->ItemType = itType;
    return i;
}

TvdxCompletionItem *TvdxCompletionList::AddFunction(const QString &name, const QString &type, const QString &params,
                                                    int start, int end, const QString &parentFunc)
{
    TvdxCompletionItem *i = add(m_lists[2], name, type, start, end, parentFunc);
    i->Params = params;
    // The missing type is tested first, so a "create" without a result type is a procedure and
    // only one with a type becomes a constructor.
    i->ItemType = type.isEmpty() ? itProcedure
                  : name.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0 ? itConstructor
                                                                                      : itFunction;
    return i;
}

int TvdxCompletionList::Count() const
{
    int n = 0;
    for (const auto &l : m_lists)
        n += int(l.size());
    return n;
}

// Treats the four lists as one sequence: constants, variables, functions, classes. With 2
// constants and 3 variables, index 4 becomes 2 after the constants are skipped and picks the third
// variable. An index out of range gives null.
TvdxCompletionItem *TvdxCompletionList::GetItem(int index) const
{
    if (index < 0)
        return nullptr;
    for (const auto &l : m_lists) {
        if (index < int(l.size()))
            return l[size_t(index)].get();
        index -= int(l.size());
    }
    return nullptr;
}

// The same name may stand in more than one list; the earlier list wins, so a constant hides a
// variable and a variable hides a function.
TvdxCompletionItem *TvdxCompletionList::Find(const QString &name) const
{
    for (const auto &l : m_lists)
        if (TvdxCompletionItem *i = find(l, name))
            return i;
    return nullptr;
}

void TvdxCompletionList::DestroyItems()
{
    // While the popup or a hint is using the list, its items are referenced by plain pointers that
    // clearing would leave dangling.
    if (Locked)
        return;
    for (auto &l : m_lists)
        l.clear();
}

// Builds text such as "Foo(a: Integer): Integer". CompletionAccept later reads the name back from
// the front of it and takes a "(" right after the name as the sign of a call, so a change of
// format here also changes what gets inserted.
QString vdxCompletionDisplayText(const TvdxCompletionItem &item)
{
    QString s = item.Name;
    if ((item.ItemType == itProcedure || item.ItemType == itFunction) && !item.Params.isEmpty())
        s += QLatin1Char('(') + item.Params + QLatin1Char(')');
    else if (item.ItemType == itIndex)
        s += QLatin1Char('[') + item.Params + QLatin1Char(']');
    if (!item.Typ.isEmpty() && item.ItemType != itType)
        s += QStringLiteral(": ") + item.Typ;
    return s;
}

QString vdxCompletionKindWord(const TvdxCompletionItem &item, const QString &displayText)
{
    // This case-sensitive test looks at the whole display text, including parameters and type, and
    // overrides the item's own kind.
    if (displayText.contains(QLatin1String("Constructor")))
        return QStringLiteral("constructor");
    switch (item.ItemType) {
    case itVar: return QStringLiteral("var");
    case itProperty:
    case itIndex: return QStringLiteral("property");
    case itType: return QStringLiteral("type");
    case itEvent: return QStringLiteral("event");
    case itProcedure: return QStringLiteral("procedure");
    case itFunction: return QStringLiteral("function");
    case itConstant: return QStringLiteral("constant");
    case itConstructor: return QStringLiteral("constructor");
    }
    return QString();
}

void vdxFillCompletionFromIL(TvdxCompletionList &list, TovXMLItem *root)
{
    // Clearing comes before the null check, so a missing root leaves an unlocked list empty.
    // Top-level names get the range 0 to -1, which VisibleOn accepts on every line.
    list.DestroyItems();
    if (root)
        walkIL(list, root, 0, -1);
}

// ---------------------------------------------------------------- worker

TvdxCodeCompletionThread::TvdxCodeCompletionThread(QObject *receiverContext)
{
    Q_UNUSED(receiverContext);
}

TvdxCodeCompletionThread::~TvdxCodeCompletionThread()
{
    // A QThread must not be destroyed while it runs. The flag ends the loop, but a compilation
    // already under way has to return before wait() does.
    Terminate();
    wait();
}

void TvdxCodeCompletionThread::Terminate()
{
    {
        // The flag is set under the mutex so that the worker cannot miss it between testing its
        // wait condition and going to sleep.
        std::lock_guard lock(m_mutex);
        m_terminated = true;
    }
    m_wake.notify_all();
}

void TvdxCodeCompletionThread::Request(Snapshot snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_terminated)
            return;
        // Overwrites a snapshot the worker has not yet taken, so fast typing leads to one pass
        // over the latest text instead of a queue of outdated ones.
        m_next = std::move(snapshot);
        m_pending = true;
    }
    m_wake.notify_all();
    // The thread starts only after the snapshot is stored, so its first wait finds m_pending
    // already set and goes straight on.
    if (!isRunning())
        start(QThread::LowPriority);
}

void TvdxCodeCompletionThread::run()
{
    // The private programs live and die on this thread.
    std::vector<std::unique_ptr<TovScript>> programs;
    for (;;) {
        Snapshot s;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pending || m_terminated; });
            // Termination is tested before the snapshot is taken, so a request still pending at
            // shutdown is dropped.
            if (m_terminated)
                break;
            // The snapshot is moved out under the lock and compiled without it, so the editor can
            // queue the next one without waiting for the pass.
            s = std::move(m_next);
            m_pending = false;
        }
        try {
            // The programs are kept between passes and rebuilt only when the number of ancestors
            // changes. Two ancestors give three programs, where 0 has parent 1 and 1 has parent 2.
            if (programs.size() != s.parents.size() + 1) {
                // The program, then one copy per ancestor as its parent.
                programs.clear();
                programs.push_back(std::make_unique<TovScript>());
                for (size_t i = 0; i < s.parents.size(); ++i) {
                    programs.push_back(std::make_unique<TovScript>());
                    programs[i]->SetParent(programs.back().get());
                }
            }
            // Snapshot parents are shifted by one because program 0 is the editor's own text.
            for (size_t i = 0; i < s.parents.size(); ++i) {
                programs[i + 1]->SetLines(s.parents[i]);
                programs[i + 1]->SetSyntaxType(s.language);
            }
            TovScript &prog = *programs.front();
            prog.SetLines(s.lines);
            prog.SetSyntaxType(s.language);
            QBuffer buf;
            buf.open(QIODevice::WriteOnly);
            const bool ok = prog.GetILCode(buf);
            {
                std::lock_guard lock(m_mutex);
                // Compiling may take long, so termination is checked once more before a result is
                // sent out.
                if (m_terminated)
                    break;
            }
            if (ok)
                emit ilReady(buf.data(), s.generation);
        } catch (...) {
            // A pass that fails leaves the previous list in place.
        }
        // Counts failed passes as well as successful ones; a pass cut short by termination is not
        // counted.
        ++m_passes;
    }
    // Parents are freed after the programs that point at them.
    while (!programs.empty())
        programs.erase(programs.begin());
}

// ---------------------------------------------------------------- editor side

void TvdxSyntaxMemo::CompletionTimerTick()
{
    // Each start of the timer yields a single pass; without this the text would be recompiled at
    // every interval.
    m_timer->stop();
    if (m_destroying || !m_script || !(m_showInCodeCompletion & cltScript))
        return;
    TvdxCodeCompletionThread::Snapshot s;
    s.lines = m_lines;
    s.language = m_syntax.isEmpty() ? m_script->SyntaxType() : m_syntax;
    // Collects the ancestors nearest first, the order in which the worker chains its programs. The
    // walk ends at the global script, which is neither copied nor passed over to reach its own
    // parents.
    for (TovScript *p = m_script->Parent(); p; p = p->Parent()) {
        if (TovScript::GlobalScriptCreated() && p == TovScript::GlobalScript())
            break;
        s.parents.push_back(p->Lines());
    }
    // The counter is shared by all editors in the process and starts at 1, so no two snapshots
    // carry the same number.
    static std::atomic<quint64> generation{0};
    s.generation = ++generation;
    // Connected once only; a further connection per tick would apply each result several times.
    // The queued connection makes the lambda run on the editor's thread, the one that owns the
    // lists.
    if (!m_threadConnected) {
        connect(m_thread.get(), &TvdxCodeCompletionThread::ilReady, this,
                [this](const QByteArray &il, quint64) { applyScriptCompletion(il); }, Qt::QueuedConnection);
        m_threadConnected = true;
    }
    m_thread->Request(std::move(s));
}

void TvdxSyntaxMemo::applyScriptCompletion(const QByteArray &il)
{
    // Only the newest code is kept while the list is locked; CompletionClose applies it after
    // unlocking.
    if (m_scriptList->Locked) {
        // Applied as soon as the popup or hint lets go of the list.
        m_pendingIL = il;
        return;
    }
    m_pendingIL.clear();
    try {
        TovXMLDocument doc;
        // Parsing comes before the list is cleared, so code that cannot be loaded leaves the old
        // items in place.
        doc.LoadFromBytes(il);
        vdxFillCompletionFromIL(*m_scriptList, doc.Root());
    } catch (const Exception &) {
    }
}

void TvdxSyntaxMemo::SetShowInCodeComplition(TvdxCompletionListTypes value)
{
    // The popup's entries may point into the host list, so it is closed before that list is
    // cleared.
    CompletionClose();
    m_showInCodeCompletion = value;
    if (value & cltRtti)
        FillRtti();
    else
        m_rttiList->DestroyItems();
}

void TvdxSyntaxMemo::FillRtti()
{
    // The host names are collected once: a list that already has items is left alone, so it must
    // be emptied first to pick up later changes to the script.
    if (!(m_showInCodeCompletion & cltRtti) || !m_script || m_rttiList->Count() > 0)
        return;
    for (int i = 0; i < m_script->Count(); ++i) {
        TovObject *o = m_script->Items(i);
        if (auto *cls = dynamic_cast<TovClassVariable *>(o)) {
            m_rttiList->AddClass(m_script->ItemName(i), cls->TypeName);
        } else if (auto *m = dynamic_cast<TovMethodHelper *>(o)) {
            QStringList ps;
            for (int k = 0; k < m->ParamCount(); ++k)
                ps << m->GetParam(k)->Name() + QStringLiteral(": ") + m->GetParam(k)->GetFullTypeName();
            m_rttiList->AddFunction(m->Name(), completionResultType(*m), ps.join(QLatin1Char(';')));
        } else if (auto *v = dynamic_cast<TovCustomVariable *>(o)) {
            if (v->Typ == fvtEnum)
                continue;
            if (v->IsReadOnly)
                m_rttiList->AddConstant(v->Name(), v->GetFullTypeName());
            else
                m_rttiList->AddVariable(v->Name(), v->GetFullTypeName());
        }
    }
}

// Walks left from the character before the 1-based column and returns the dotted path that ends
// there, leaving out the contents of brackets and quotes. For "x := Form.Button(1, 2).Cap" with
// the caret at the end it gives "Form.Button.Cap": the argument list is skipped and the space
// before Form ends the walk.
QString TvdxSyntaxMemo::GetExpressionAtPos(int line, int column) const
{
    if (line < 1 || line > m_lines.size())
        return QString();
    const QString &s = m_lines[line - 1];
    QString expr;
    bool inSingle = false, inDouble = false;
    int paren = 0, bracket = 0;
    // Column 5 starts at index 3, the fourth character. Column 1 gives -1 and so an empty result,
    // and a column past the line's end starts at its last character.
    for (int i = std::min<int>(column - 1, int(s.size())) - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') && !inDouble) {
            inSingle = !inSingle;
            continue;
        }
        if (c == QLatin1Char('"') && !inSingle) {
            inDouble = !inDouble;
            continue;
        }
        if (inSingle || inDouble)
            continue;
        if (c == QLatin1Char(')')) {
            ++paren;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // An opening bracket without a partner means the caret is inside an argument list, so
            // "Foo(Ba" yields just "Ba". The square brackets below work the same way.
            if (paren == 0)
                break;
            --paren;
            continue;
        }
        if (c == QLatin1Char(']')) {
            ++bracket;
            continue;
        }
        if (c == QLatin1Char('[')) {
            if (bracket == 0)
                break;
            --bracket;
            continue;
        }
        if (paren > 0 || bracket > 0)
            continue; // spaces inside brackets do not end the walk
        if (c == QLatin1Char(' '))
            break;
        if (isCompletionWordChar(c) || c == QLatin1Char('.'))
            expr.prepend(c);
        else
            break;
    }
    return expr.trimmed();
}

bool TvdxSyntaxMemo::CaretInString() const
{
    const int y = m_pos.y();
    const QString &line = m_lines[y - 1];
    // A caret beyond the trimmed text cannot be inside a literal.
    if (m_pos.x() - 1 > trimmedLength(y))
        return false;
    const QString quotes = m_parser->StringQuotes();
    if (quotes.isEmpty())
        return false;
    // From the line start, read tokens up to the caret: a literal that
    // covers the caret position means the caret is inside it.
    TovParser p;
    p.SetSkipSpace(false);
    p.SetStringQuotes(quotes);
    p.SetText(line);
    const int caret = m_pos.x(); // caret stands before this 1-based character
    int i = 1;
    // Jumps from literal to literal so that a quote ending one is not taken for the start of
    // another. If an opening quote is at column 6 and reading ends at position 10, carets 7 to 9
    // count as inside; a caret at 6 stands before the quote and ends the loop.
    while (i <= line.size() && i < caret) {
        if (line.at(i - 1) == quotes.at(0)) {
            p.SetPosition(i);
            if (p.GetString().isEmpty())
                return false; // unclosed: no literal
            const int end = p.Position();
            if (caret > i && caret < end)
                return true;
            i = end;
            continue;
        }
        ++i;
    }
    return false;
}

// Without a dot, all names visible on the caret's line are offered; with one, the path before the
// last dot is resolved to a class and its members are listed. allLines lifts the line check, and
// exact asks for the whole name instead of a prefix. Both comparisons ignore case, and a null
// filter leaves the list unfiltered.
void TvdxSyntaxMemo::GetCompletionItems(const QString &expression, QList<QPair<QString, TvdxCompletionItem *>> &list,
                                        bool allLines, const QString &filter, bool exact)
{
    list.clear();
    QStringList parts = expression.split(QLatin1Char('.'));
    parts.removeLast(); // the filter word
    // The member list is rebuilt on every call, so item pointers taken from it by an earlier call
    // are no longer valid.
    m_classList->DestroyItems();
    const int line = m_pos.y();
    // Only the script list is checked against the caret's line, since its items alone carry ranges
    // from the source text.
    auto take = [&](TvdxCompletionList &l, bool checkLines) {
        for (int i = 0; i < l.Count(); ++i) {
            TvdxCompletionItem *it = l.GetItem(i);
            if (checkLines && !allLines && !it->VisibleOn(line))
                continue;
            list.append({vdxCompletionDisplayText(*it), it});
        }
    };
    if (parts.isEmpty()) {
        take(*m_addonList, false);
        take(*m_scriptList, true);
        take(*m_rttiList, false);
    } else {
        // The first name is looked up in the same order as the lists are offered, so an add-on
        // name hides a script one, which in turn hides a host one.
        TvdxCompletionItem *first = m_addonList->Find(parts[0]);
        if (!first)
            first = m_scriptList->Find(parts[0]);
        if (!first)
            first = m_rttiList->Find(parts[0]);
        QString type;
        if (first && (first->StartVisible < line || first->StartVisible == 0)
            && (line < first->EndVisible || first->EndVisible < 0))
            type = first->Typ;
        // Replaces the type with that of each further member in the path. For "Form.Font.Na" the
        // loop runs once, for Font. An unknown class or member empties the type, which ends the
        // loop and leaves no members to list.
        for (int i = 1; i < parts.size() && !type.isEmpty() && m_script; ++i) {
            TovClassVariable *cls = m_script->FindClass(type);
            TovCustomHelper *m = cls ? cls->Find(parts[i]) : nullptr;
            type = m ? m->TypeName : QString();
        }
        TovClassVariable *cls = !type.isEmpty() && m_script ? m_script->FindClass(type) : nullptr;
        // The classes may live in the parent programs (the report's script
        // sees the global one's): the class and its ancestors are looked for
        // along the chain the script itself searches.
        QList<const TovScript *> chain;
        for (const TovScript *p = cls ? m_script : nullptr; p; p = p->Parent()) {
            chain << p;
            if (p->SharedItems())
                chain << p->SharedItems();
        }
        for (const TovScript *owner : std::as_const(chain)) {
            for (int i = 0; i < owner->Count(); ++i) {
                auto *c = dynamic_cast<TovClassVariable *>(owner->Items(i));
                if (!c || (c != cls && !m_script->ClassInherits(owner->ItemName(i), type)))
                    continue;
                for (int k = 0; k < c->MembersCount(); ++k) {
                    TovCustomHelper *h = c->Members(k);
                    if (auto *prop = dynamic_cast<TovPropertyHelper *>(h)) {
                        // AddVariable sets a variable or type kind by itself, so the property kind
                        // has to be assigned afterwards; the event case below does the same.
                        m_classList->AddVariable(prop->Name(), prop->GetFullTypeName())->ItemType = itProperty;
                    } else if (auto *meth = dynamic_cast<TovMethodHelper *>(h)) {
                        QStringList ps;
                        for (int j = 0; j < meth->ParamCount(); ++j)
                            ps << meth->GetParam(j)->Name() + QStringLiteral(": ")
                                      + meth->GetParam(j)->GetFullTypeName();
                        TvdxCompletionItem *it = m_classList->AddFunction(meth->Name(), completionResultType(*meth),
                                                                          ps.join(QLatin1Char(';')));
                        // The index kind makes the display text use square brackets, so accepting
                        // such an item inserts the name without "()".
                        if (meth->IndexMethod)
                            it->ItemType = itIndex;
                    } else if (h) {
                        m_classList->AddVariable(h->Name(), h->GetFullTypeName())->ItemType = itEvent;
                    }
                }
            }
        }
    }
    take(*m_classList, false);
    if (filter.isNull())
        return;
    const QString f = filter.toUpper();
    QList<QPair<QString, TvdxCompletionItem *>> kept;
    for (const auto &e : list) {
        const QString n = e.second->Name.toUpper();
        if (exact ? n == f : n.startsWith(f))
            kept.append(e);
    }
    list = kept;
}

void TvdxSyntaxMemo::fillCompletionBox(const QString &expression, const QString &filter)
{
    if (m_showInCodeCompletion & cltAddon) {
        // The add-on list is rebuilt at every filter change. The handler receives the path before
        // the last dot, "a.b" for "a.b.c", or a null string when there is no dot.
        m_addonList->DestroyItems();
        if (OnCodeCompletion) {
            const qsizetype dot = expression.lastIndexOf(QLatin1Char('.'));
            OnCodeCompletion(dot < 0 ? QString() : expression.left(dot), *m_addonList);
        }
    }
    GetCompletionItems(expression, m_codeCompList, false, filter.isNull() ? QStringLiteral("") : filter, false);
    if (!m_completionLB)
        return;
    m_completionLB->clear();
    // Rows are added in the order of m_codeCompList and must stay that way, because
    // CompletionAccept uses the current row as an index into it.
    for (const auto &e : m_codeCompList) {
        auto *wi = new QListWidgetItem(vdxCompletionKindWord(*e.second, e.first) + QLatin1Char(' ') + e.first);
        wi->setData(Qt::UserRole, e.first);
        m_completionLB->addItem(wi);
    }
    if (m_completionLB->count() > 0)
        m_completionLB->setCurrentRow(0);
}

void TvdxSyntaxMemo::CompletionShow()
{
    if (CaretInString())
        return;
    // Closing an earlier popup also unlocks the list and applies waiting code, so the new popup
    // starts from the latest items before the lock is set again.
    CompletionClose();
    auto *form = new TvdxPopupForm(this);
    // The keyboard stays with the editor, so typing goes on in the text and completionKey steers
    // the list; the list box refuses focus for the same reason.
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, QColor(166, 202, 240));
    form->setPalette(pal);
    form->SetResizable(true);
    form->setMinimumSize(CodeCompletionMinWidth, CodeCompletionMinHeight);
    auto *lb = new QListWidget(form);
    lb->setFrameShape(QFrame::NoFrame);
    lb->setFocusPolicy(Qt::NoFocus);
    auto *lay = new QVBoxLayout(form);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(lb);
    m_completionForm = form;
    m_completionFormObj = form;
    m_completionLB = lb;
    m_scriptList->Locked = true;
    m_timer->stop();
    connect(lb, &QListWidget::itemDoubleClicked, this, [this] { CompletionAccept(); });
    // However the popup goes (Escape, accept, losing the activation), the
    // editor forgets it, unlocks the list and keeps its size.
    form->installEventFilter(this);
    // The form is deleted with a delay, so a newer popup may exist by the time the old one goes.
    // Then m_completionFormObj differs from gone and the newer popup is left alone.
    connect(form, &QObject::destroyed, this, [this](QObject *gone) {
        if (m_destroying)
            return;
        if (m_completionFormObj == nullptr || m_completionFormObj == gone) {
            // The pointer still names the half-destroyed widget: forget it
            // without reading it.
            if (m_completionFormObj == gone)
                m_completionForm.clear();
            m_completionFormObj = nullptr;
            CompletionClose();
        }
    });
    const QString expr = GetExpressionAtPos(m_pos.y(), m_pos.x());
    const qsizetype dot = expr.lastIndexOf(QLatin1Char('.'));
    m_completionFilter = dot < 0 ? expr : expr.mid(dot + 1);
    // First column of the word being completed: a caret at 9 after "But" gives 6. Backspace, Left
    // and Right are held to the word that starts here.
    m_startCodeCompPos = m_pos.x() - int(m_completionFilter.size());
    fillCompletionBox(dot < 0 ? QString() : expr, m_completionFilter);
    if (m_completionLB->count() == 0) {
        CompletionClose();
        return;
    }
    // Columns count from 1, hence the -1 for x. The row has no such correction, which puts the
    // popup one line below the caret so that it does not cover the typed word.
    const QPoint cell((m_pos.x() - m_offset.x() - 1) * m_charWidth + m_gutterWidth,
                      (m_pos.y() - m_offset.y()) * m_charHeight);
    form->setGeometry(QRect(viewport()->mapToGlobal(cell), QSize(m_ccWidth, m_ccHeight)));
    form->show();
}

bool TvdxSyntaxMemo::eventFilter(QObject *watched, QEvent *event)
{
    // Only the popup's own close (a live widget) is looked at: the filter
    // also sees events while the popup is being destroyed.
    if (event->type() == QEvent::Close && watched == m_completionFormObj && m_completionFormObj) {
        const auto *w = static_cast<QWidget *>(watched);
        m_ccWidth = w->width();
        m_ccHeight = w->height();
    }
    // The close event is only observed, not consumed, so the popup closes as usual.
    return TvdxScrollWin::eventFilter(watched, event);
}

void TvdxSyntaxMemo::completionFilterChanged()
{
    if (!m_completionForm)
        return;
    const QString expr = GetExpressionAtPos(m_pos.y(), m_pos.x());
    const qsizetype dot = expr.lastIndexOf(QLatin1Char('.'));
    m_completionFilter = dot < 0 ? expr : expr.mid(dot + 1);
    // The box stays open even when nothing matches any more, so deleting a character can bring the
    // entries back.
    fillCompletionBox(dot < 0 ? QString() : expr, m_completionFilter);
}

void TvdxSyntaxMemo::CompletionAccept()
{
    if (!m_completionLB || m_completionLB->currentRow() < 0 || m_completionLB->currentRow() >= m_codeCompList.size()) {
        CompletionClose();
        return;
    }
    const auto entry = m_codeCompList[m_completionLB->currentRow()];
    const QString display = entry.first;
    int n = 0;
    // Cuts the name out of the display text: "Foo(a: Integer): Integer" becomes "Foo" and, because
    // "(" follows, "Foo()". A routine without parameters has no bracket there and is inserted
    // bare.
    while (n < display.size() && isCompletionWordChar(display.at(n)))
        ++n;
    QString name = display.left(n);
    const bool call = n < display.size() && display.at(n) == QLatin1Char('(');
    if (call)
        name += QStringLiteral("()");
    // The typed word is replaced, keyword or not, up to the end of the
    // identifier that starts where the completion started.
    const QString &line = m_lines[m_pos.y() - 1];
    // Turns the 1-based start column into a 0-based index and runs to the end of the identifier.
    // For "Button" starting at column 6 with the caret at 8 after "Bu", end goes from 5 to 11 and
    // the selection runs from column 6 up to, but not including, 12, so the rest of the old word
    // is replaced too.
    int end = std::max(m_startCodeCompPos, 1) - 1;
    while (end < line.size() && isCompletionWordChar(line.at(end)))
        ++end;
    const int from = std::max(1, m_pos.x() - int(m_completionFilter.size()));
    m_selStart = QPoint(from, m_pos.y());
    m_selEnd = QPoint(std::max(end + 1, from), m_pos.y());
    TvdxCompletionItem *item = entry.second;
    CompletionClose();
    SetSelText(name);
    QString msg;
    if (call) {
        // Steps back one column to put the caret between the inserted parentheses.
        SetPos(m_pos.x() - 1, m_pos.y());
        if (!item->Params.isEmpty())
            msg = QStringLiteral("Parameters: (") + item->Params + QStringLiteral(")  ");
    }
    if (!item->Typ.isEmpty())
        msg += QStringLiteral("Type: ") + item->Typ;
    if (!msg.isEmpty())
        ShowMessage(msg);
    m_completionFilter.clear();
}

// The common way out for every popup, also usable when none is open. The members are cleared
// before the form is touched, so a nested call finds nothing left to close.
void TvdxSyntaxMemo::CompletionClose()
{
    TvdxPopupForm *form = m_completionForm;
    m_completionForm = nullptr;
    m_completionFormObj = nullptr;
    m_completionLB = nullptr;
    // Must come before the waiting code is applied below, or applyScriptCompletion would only
    // store it again.
    m_scriptList->Locked = false;
    if (form) {
        m_ccWidth = form->width();
        m_ccHeight = form->height();
        form->removeEventFilter(this);
        form->hide();
        // The call may come from a signal of the form's own list box, such as a double click, so
        // the form must outlive the current event.
        form->deleteLater();
    }
    if (!m_pendingIL.isEmpty() && !m_destroying) {
        const QByteArray il = std::exchange(m_pendingIL, QByteArray());
        applyScriptCompletion(il);
    }
}

// Returns true when the popup has used up the key; false, also when no popup is open, leaves it to
// the editor.
bool TvdxSyntaxMemo::completionKey(int key, Qt::KeyboardModifiers mods)
{
    Q_UNUSED(mods);
    if (!m_completionForm || !m_completionLB)
        return false;
    QListWidget *lb = m_completionLB;
    switch (key) {
    case Qt::Key_Escape: CompletionClose(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Period: CompletionAccept(); return true;
    case Qt::Key_Up: lb->setCurrentRow(std::max(0, lb->currentRow() - 1)); return true;
    // With an empty box this gives min(-1, 0) = -1, which selects no row.
    case Qt::Key_Down: lb->setCurrentRow(std::min(lb->count() - 1, lb->currentRow() + 1)); return true;
    case Qt::Key_PageUp: lb->setCurrentRow(std::max(0, lb->currentRow() - 5)); return true;
    case Qt::Key_PageDown: lb->setCurrentRow(std::min(lb->count() - 1, lb->currentRow() + 5)); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        // The caret cannot move left of the word's start. At that point the key is still reported
        // as used, so Backspace does not delete text before the word.
        if (m_pos.x() > m_startCodeCompPos) {
            if (key == Qt::Key_Backspace)
                Backspace();
            else
                SetPos(m_pos.x() - 1, m_pos.y());
            completionFilterChanged();
        }
        return true;
    case Qt::Key_Right: {
        const QString &line = m_lines[m_pos.y() - 1];
        int end = std::max(m_startCodeCompPos, 1) - 1;
        while (end < line.size() && isCompletionWordChar(line.at(end)))
            ++end;
        // The caret may go as far as just behind the identifier: for "Button" starting at column
        // 6, end is 11 and column 12 is the last one reachable.
        if (m_pos.x() < end + 1) {
            SetPos(m_pos.x() + 1, m_pos.y());
            completionFilterChanged();
        }
        return true;
    }
    default: break;
    }
    return false;
}

QString TvdxSyntaxMemo::HintAt(int column, int line, QString *header)
{
    if (line < 1 || line > m_lines.size())
        return QString();
    const QString &s = m_lines[line - 1];
    // Moves to the end of the word under the column so that the leftward walk sees all of it. On
    // "Form.Font", column 7 moves on to 10 and the expression becomes "Form.Font".
    int end = std::min<int>(column, int(s.size()) + 1);
    while (end <= s.size() && end >= 1 && s.at(end - 1).isLetterOrNumber())
        ++end;
    const QString expr = GetExpressionAtPos(line, end);
    const qsizetype dot = expr.lastIndexOf(QLatin1Char('.'));
    const QString word = dot < 0 ? expr : expr.mid(dot + 1);
    if (word.isEmpty())
        return QString();
    // The earlier lock state is put back instead of plain false, since an open popup may still
    // need the lock.
    const bool wasLocked = m_scriptList->Locked;
    m_scriptList->Locked = true;
    if (m_showInCodeCompletion & cltAddon) {
        m_addonList->DestroyItems();
        if (OnCodeCompletion)
            OnCodeCompletion(dot < 0 ? QString() : expr.left(dot), *m_addonList);
    }
    QList<QPair<QString, TvdxCompletionItem *>> hits;
    // The hint ignores visible ranges for names without a path and wants the exact word; if
    // several lists contain it, the first hit supplies the header.
    GetCompletionItems(expr, hits, true, word, true);
    m_scriptList->Locked = wasLocked;
    if (hits.isEmpty())
        return QString();
    if (header)
        *header = vdxCompletionKindWord(*hits.first().second, hits.first().first) + QLatin1Char(' ')
                  + hits.first().first + QLatin1Char(';');
    QString text = GetResStrByName(QStringLiteral("prop") + word);
    // A lookup that returns nothing or just its own key counts as missing, and the general "no
    // data" text is used instead.
    if (text.isEmpty() || text == QStringLiteral("prop") + word)
        text = GetResStrByName(QStringLiteral("dtNoData"));
    return text;
}
