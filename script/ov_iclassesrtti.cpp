/*
 * Gives scripts a basic class library (objects, lists, string lists, streams, components and XML)
 * by registering host classes with a program and answering the member calls made on them. The
 * TovClassesFunctions constructor declares the members by syntax, and CallMethod, GetProp and
 * SetProp later receive the upper-case member name and pass the work to the host object. Range,
 * type and state errors are raised as exceptions in the host classes or in the dispatcher. XML
 * items are plain nodes, so scripts hold QObject views of them. Two tables under one lock record
 * which view stands for which node and which nodes are document roots, and views must be released
 * before their nodes go.
 */
#include "script/ov_iclassesrtti.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "script/ov_iclasses.h"
#include "script/ov_xml.h"
#include "script/ov_iparams.h"

#include <QRecursiveMutex>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

// ---------------------------------------------------------------------------
// Script class names.
QString ovScriptClassName(const QMetaObject *meta)
{
    // The core bases scripts know by their platform names.
    static const std::pair<const QMetaObject *, const char *> bases[] = {
        {&QObject::staticMetaObject, "TObject"},
        {&TvdPersistent::staticMetaObject, "TPersistent"},
        {&TvdComponent::staticMetaObject, "TComponent"},
        {&TvdBaseCollection::staticMetaObject, "TCollection"},
        {&TvdBaseCollectionItem::staticMetaObject, "TCollectionItem"}};
    // The match is by exact class, not by inheritance: a class derived from TvdComponent is not
    // reported as TComponent but falls through to ovClassScriptName.
    for (const auto &[m, name] : bases)
        if (m == meta)
            return QString::fromLatin1(name);
    return ovClassScriptName(meta);
}

namespace {
// Whole-file load and atomic save of the list and stream classes.
template <class Load>
void loadFromFile(const QString &fileName, Load load)
{
    // The file is a local, so it is closed on return and also when load throws. It is opened
    // without text mode, so line ends reach the loader unchanged.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EovBindingError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    load(f);
}

// The save callback sees nothing but the QIODevice that vdAtomicSave hands it, which is why the
// SaveToStream methods serve files and streams alike. A callback should not open or touch the
// target file itself.
template <class Save>
void saveToFile(const QString &fileName, Save save)
{
    vdRaiseSaveError<EovBindingError, EovBindingError>(fileName, vdAtomicSave(fileName, save));
}

// A class item under a name of its own choosing.
class TovNamedClassVariable : public TovClassVariable {
public:
    // The base constructor is given no script name, so the names are overwritten here after it has
    // run. The upper-case copy has to change together with the name, or the two would describe
    // different classes.
    TovNamedClassVariable(const QMetaObject *meta, const QString &name, const QString &ancestor, TovScript *program)
        : TovClassVariable(meta, ancestor, program)
    {
        m_name = name;
        m_upperName = name.toUpper();
        TypeName = name;
    }
};
} // namespace

// Registers meta under scriptName and returns the new class item. When the name is already taken
// it returns null instead of raising, and callers use that to skip adding the members a second
// time.
TovClassVariable *ovAddHostClass(TovScript *script, const QMetaObject *meta, const QString &scriptName,
                                 const QString &ancestor)
{
    // A class whose script name is its own C++ name needs no renamed item and goes through the
    // program's ordinary registration.
    if (scriptName == QLatin1String(meta->className()))
        return script->AddClass(meta, ancestor);
    if (script->Find(scriptName))
        return nullptr;
    auto *cls = new TovNamedClassVariable(meta, scriptName, ancestor, script);
    // The default property is copied at this moment, not looked up later, so the ancestor must be
    // registered and have its default property before its descendants. That is how a TStringList
    // can be indexed like a TStrings, whose Strings property was added first.
    if (TovClassVariable *ac = script->FindClass(ancestor))
        cls->DefProperty = ac->DefProperty;
    script->Add(scriptName, cls);
    return cls;
}

// Always throws, and chooses the message by the cause: nil when there is no object, otherwise the
// script name of the class that was wanted.
void ovWrongObject(const QObject *obj, const QMetaObject *want)
{
    throw EovClassError(obj ? QStringLiteral("Object is not a %1").arg(ovScriptClassName(want))
                            : QStringLiteral("Object reference is nil"));
}

// Turns argument i into the device inside a stream object. ovStreamDevice returns null for nil and
// also for an object that is not a TovHostStream, so the check below covers both. The reference
// belongs to the stream object and must not be kept beyond its life.
QIODevice &ovStreamArg(TovMethodHelper *caller, int i)
{
    QIODevice *d = ovStreamDevice(ovValueToObject(caller->GetVParam(i)));
    if (!d)
        throw EovClassError(QStringLiteral("Stream is nil"));
    return *d;
}

namespace {
[[noreturn]] void listIndexError(int index)
{
    throw EovBindingError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
} // namespace

// ---------------------------------------------------------------------------
void TovHostList::check(int index, int count) const
{
    // The limit is a parameter and not Count() itself, because an insertion may use one position
    // more than an access.
    if (index < 0 || index >= count)
        listIndexError(index);
}

QObject *TovHostList::Items(int index) const
{
    check(index, Count());
    return m_items.at(index).data();
}

void TovHostList::SetItems(int index, QObject *obj)
{
    check(index, Count());
    m_items[index] = obj;
}

int TovHostList::Add(QObject *obj)
{
    m_items.append(obj);
    return Count() - 1;
}

void TovHostList::Delete(int index)
{
    check(index, Count());
    m_items.removeAt(index);
}

int TovHostList::IndexOf(const QObject *obj) const
{
    // Compares identity, not content, and returns the first match. Remove builds on this, so an
    // object listed twice loses just its first entry per call.
    for (int i = 0; i < Count(); ++i)
        if (m_items.at(i).data() == obj)
            return i;
    return -1;
}

void TovHostList::Insert(int index, QObject *obj)
{
    // Count() + 1 allows insertion right after the last entry: with 3 entries index 3 appends,
    // while index 4 raises.
    check(index, Count() + 1);
    m_items.insert(index, obj);
}

int TovHostList::Remove(const QObject *obj)
{
    const int i = IndexOf(obj);
    if (i >= 0)
        m_items.removeAt(i);
    return i;
}

// ---------------------------------------------------------------------------
void TovHostStrings::check(int index) const
{
    if (index < 0 || index >= Count())
        listIndexError(index);
}

QString TovHostStrings::Strings(int index) const
{
    check(index);
    return m_lines.at(index);
}

void TovHostStrings::SetStrings(int index, const QString &s)
{
    check(index);
    m_lines[index] = s;
}

QObject *TovHostStrings::Objects(int index) const
{
    check(index);
    // m_objects runs parallel to m_lines, entry by entry, so one check against Count() covers both
    // lists. The entries are QPointers: when an attached object is destroyed elsewhere, its line
    // stays and this returns null.
    return m_objects.at(index).data();
}

void TovHostStrings::SetObjects(int index, QObject *obj)
{
    check(index);
    m_objects[index] = obj;
}

int TovHostStrings::AddObject(const QString &s, QObject *obj)
{
    InsertObject(Count(), s, obj);
    return Count() - 1;
}

void TovHostStrings::Clear()
{
    // The two lists must change together here, in Delete, in InsertObject and in Move; a step
    // applied to one alone would attach objects to the wrong lines. The attached objects
    // themselves are not deleted.
    m_lines.clear();
    m_objects.clear();
}

void TovHostStrings::Delete(int index)
{
    check(index);
    m_lines.removeAt(index);
    m_objects.removeAt(index);
}

int TovHostStrings::IndexOf(const QString &s) const
{
    // Compares the whole line without regard to case and returns the first match, or -1.
    for (int i = 0; i < Count(); ++i)
        if (m_lines.at(i).compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Finds the first line whose part before the first '=' equals the name, ignoring case. "Color=Red"
// is found by "color". A line without '=' has no name and is passed over, and blanks are not
// trimmed, so "Color =Red" is not found by "Color".
int TovHostStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const qsizetype eq = m_lines.at(i).indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(m_lines.at(i)).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TovHostStrings::IndexOfObject(const QObject *obj) const
{
    // A null obj finds the first line with no object, which includes a line whose object has since
    // been destroyed.
    for (int i = 0; i < Count(); ++i)
        if (m_objects.at(i).data() == obj)
            return i;
    return -1;
}

void TovHostStrings::InsertObject(int index, const QString &s, QObject *obj)
{
    // Unlike check, this accepts index equal to Count(), which appends; AddObject relies on that.
    if (index < 0 || index > Count())
        listIndexError(index);
    m_lines.insert(index, s);
    m_objects.insert(index, obj);
}

void TovHostStrings::Move(int curIndex, int newIndex)
{
    // Equal indexes return before the range checks, so such a call changes nothing and raises
    // nothing, whatever the index.
    if (curIndex == newIndex)
        return;
    check(curIndex);
    check(newIndex);
    // newIndex is the position the line has afterwards: moving 0 to 2 in A, B, C, D gives B, C, A,
    // D.
    m_lines.move(curIndex, newIndex);
    m_objects.move(curIndex, newIndex);
}

QString TovHostStrings::Names(int index) const
{
    const QString &s = Strings(index);
    // A line without '=' gives an empty name, the same result as a line that begins with '='.
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    return eq >= 0 ? s.left(eq) : QString();
}

QString TovHostStrings::Values(const QString &name) const
{
    // The value starts after the first '=', so for the line "a=b=c" the value of "a" is "b=c". A
    // missing name and a name with nothing after '=' both give an empty string.
    const int i = IndexOfName(name);
    return i >= 0 ? m_lines.at(i).mid(m_lines.at(i).indexOf(QLatin1Char('=')) + 1) : QString();
}

void TovHostStrings::SetValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    // An empty value means removal: the whole line goes, together with its attached object. If the
    // name is not present nothing happens, so no "name=" line is ever written by this method.
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // An existing line is rewritten with the name as the caller spells it: setting "COLOR" to
    // "Blue" turns "Color=Red" into "COLOR=Blue". The attached object stays, since just the text
    // changes.
    if (i >= 0)
        SetStrings(i, name + QLatin1Char('=') + value);
    else
        Add(name + QLatin1Char('=') + value);
}

// Joins the lines with commas, quoting where SetCommaText would otherwise split or lose them. The
// lines a b, c and d"e become "a b",c,"d""e": the first has a blank, the last an inner quote that
// is doubled.
QString TovHostStrings::CommaText() const
{
    QStringList parts;
    for (const QString &s : m_lines) {
        // An empty line has to be quoted. Without the quotes a list holding one empty line would
        // give the same text as a list with no lines, and reading it back would lose the line.
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
                quote = true;
                break;
            }
        if (quote) {
            QString q = s;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << s;
        }
    }
    // A single empty line is written as an empty pair of quotes.
    return parts.join(QLatin1Char(','));
}

// Parses what CommaText writes and also looser input. Blanks separate items as commas do, so a b,c
// gives three lines, and control characters count as blanks. The result is collected first and
// replaces the lines in one step, which also drops the attached objects.
void TovHostStrings::SetCommaText(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= 32)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // Inside quotes blanks and commas are ordinary text and a doubled quote stands for one
        // quote. When the closing quote is missing, the item runs to the end of the text.
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // This may take nothing when the text stands on a comma, as with the second comma in
            // a,,b. That yields an empty line, and the comma is consumed below, so the outer loop
            // still moves forward.
            while (i < n && text.at(i).unicode() > 32 && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        out << item;
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // A comma at the very end promises one more item that the outer loop would never see:
            // "a," gives "a" and an empty line.
            if (i >= n)
                out << QString();
        }
    }
    replaceAll(out);
}

QString TovHostStrings::Text() const
{
    QString r;
    // The last line gets a line break too, so a trailing empty line is not lost: one empty line
    // gives a bare CR LF, no lines give an empty text.
    for (const QString &s : m_lines)
        r += s + QLatin1String("\r\n");
    return r;
}

// Splits at CR LF, at a lone CR and at a lone LF, so text from different systems loads alike. Two
// breaks in a row give an empty line between them.
void TovHostStrings::SetText(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out << text.mid(start, i - start);
            // CR followed by LF is one break. Without the extra step the LF would count as a
            // second one, and an empty line would appear after each line.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last break is a line when there is any. A final break therefore adds no empty
    // line, and the result of Text() reads back as the same number of lines.
    if (start < text.size())
        out << text.mid(start);
    replaceAll(out);
}

void TovHostStrings::SetLines(const QStringList &lines) { replaceAll(lines); }

void TovHostStrings::replaceAll(const QStringList &lines)
{
    m_lines = lines;
    // Builds a list of null pointers of matching length. This keeps the two lists parallel, and it
    // means that setting Text or CommaText or loading from a stream detaches the objects.
    m_objects = QList<QPointer<QObject>>(lines.size());
}

void TovHostStrings::LoadFromStream(QIODevice &stream)
{
    // Reads from the stream's current position to its end; it does not rewind first, unlike
    // TovHostMemoryStream::LoadFromStream.
    QByteArray bytes = stream.readAll();
    // The UTF-8 byte order mark is removed before either decoding, so it cannot turn up as a
    // character at the start of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding takes place in this conversion to QString, so hasError means something only
    // after it. One invalid sequence, such as the byte E9 followed by a plain letter, makes the
    // whole input be decoded again as ANSI, not just that part.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = DecodeAnsi(bytes);
    SetText(text);
}

void TovHostStrings::SaveToStream(QIODevice &stream) const
{
    // Writes UTF-8 without a byte order mark, whatever encoding the lines were loaded from. A
    // short write counts as failure, so the caller never takes a partly written text for a
    // complete one.
    const QByteArray bytes = Text().toUtf8();
    if (stream.write(bytes) != bytes.size())
        throw EovBindingError(QStringLiteral("Stream write error"));
}

void TovHostStrings::LoadFromFile(const QString &fileName)
{
    loadFromFile(fileName, [this](QIODevice &f) { LoadFromStream(f); });
}

void TovHostStrings::SaveToFile(const QString &fileName) const
{
    saveToFile(fileName, [this](QIODevice &f) { SaveToStream(f); });
}

void TovHostStrings::Assign(const TvdPersistent *source)
{
    if (auto *src = qobject_cast<const TovHostStrings *>(source)) {
        // Assigning a list to itself must stop here: replaceAll resets the object list, and the
        // copy that follows would then read the emptied one.
        if (src == this)
            return;
        replaceAll(src->m_lines);
        m_objects = src->m_objects;
        return;
    }
    TvdPersistent::Assign(source);
}

// ---------------------------------------------------------------------------
namespace {
// The one ordering used by Sort, Find and AddObject. They must agree on it, because Find is a
// binary search and misses lines in a list ordered by any other rule.
int compareText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }
} // namespace

void TovHostStringList::SetSorted(bool sorted)
{
    // Turning sorting on orders the existing lines once; from then on AddObject keeps the order by
    // choosing the position. Turning it off leaves the lines as they are.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

// Binary search, valid only while the lines are in compareText order. When nothing matches, index
// is where the text belongs: for "d" in a, c, e the search looks at c, then e, and leaves index 2.
// Callers may use index in both cases.
bool TovHostStringList::Find(const QString &s, int &index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareText(m_lines.at(mid), s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            // For a match under dupAccept the search goes on to the left, so in b, b, b it ends at
            // 0. Otherwise lo = mid, with hi already at mid - 1, ends the loop at the match just
            // found, here 1.
            if (c == 0) {
                found = true;
                // Duplicates accepted: the first of the equal ones.
                if (m_duplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

// Sorts a list of positions instead of the lines, so that lines and objects can be rearranged by
// the same order. The sort is stable: B, a, A becomes a, A, B, with the lines that differ only in
// case keeping their relative order.
void TovHostStringList::Sort()
{
    QList<int> order(Count());
    for (int i = 0; i < Count(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return compareText(m_lines.at(a), m_lines.at(b)) < 0; });
    QStringList lines;
    QList<QPointer<QObject>> objects;
    // The new lists are built completely before either member is replaced, because the order
    // refers to positions in the old ones.
    for (int i : order) {
        lines << m_lines.at(i);
        objects << m_objects.at(i);
    }
    m_lines = lines;
    m_objects = objects;
}

int TovHostStringList::AddObject(const QString &s, QObject *obj)
{
    // The position is chosen freely only in a sorted list; otherwise the line is appended.
    if (!m_sorted)
        return TovHostStrings::AddObject(s, obj);
    int index = 0;
    if (Find(s, index)) {
        // The existing line is kept as it is, with its own spelling and object; the new object is
        // not attached. The caller gets the index of the line already there.
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EovBindingError(QStringLiteral("String list does not allow duplicates"));
        // Accepted: after the equal ones.
        while (index < Count() && compareText(m_lines.at(index), s) == 0)
            ++index;
    }
    // The base method is named explicitly because this class's own InsertObject refuses sorted
    // lists. The index comes from Find, so the order holds.
    TovHostStrings::InsertObject(index, s, obj);
    return index;
}

int TovHostStringList::IndexOf(const QString &s) const
{
    if (!m_sorted)
        return TovHostStrings::IndexOf(s);
    // In a sorted list the binary search replaces the linear scan, so its answer depends on the
    // order being intact.
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TovHostStringList::InsertObject(int index, const QString &s, QObject *obj)
{
    // A position chosen by the caller could break the order Find depends on, so a sorted list
    // takes new lines through AddObject only. SetStrings refuses for the same reason.
    if (m_sorted)
        throw EovBindingError(QStringLiteral("Operation not allowed on sorted list"));
    TovHostStrings::InsertObject(index, s, obj);
}

void TovHostStringList::SetStrings(int index, const QString &s)
{
    if (m_sorted)
        throw EovBindingError(QStringLiteral("Operation not allowed on sorted list"));
    TovHostStrings::SetStrings(index, s);
}

void TovHostStringList::replaceAll(const QStringList &lines)
{
    TovHostStrings::replaceAll(lines);
    // Replaced or loaded text arrives in any order and must be sorted before the next Find. The
    // base has just reset the objects, so there are no pairs to preserve.
    if (m_sorted)
        Sort();
}

// ---------------------------------------------------------------------------
QString TovHostStream::Read(qint64 count)
{
    // A stream that may not be read and a count of zero or less give an empty string, not an
    // error.
    if (count <= 0 || !m_canRead)
        return QString();
    // Limits the request to what is left, so a huge count from a script asks for no more than the
    // stream holds. The lower bound of 0 covers a position beyond the end of a file.
    const qint64 left = std::max<qint64>(0, m_device->size() - m_device->pos());
    const QByteArray bytes = m_device->read(std::min(count, left));
    // Latin-1 maps each byte to one character from 0 to 255, so binary data survives in a script
    // string and the text length equals the byte count. Write does the reverse.
    return QString::fromLatin1(bytes);
}

qint64 TovHostStream::Write(const QString &buffer, qint64 count)
{
    // Never more bytes than the text has characters.
    count = std::min<qint64>(count, buffer.size());
    if (count <= 0 || !m_canWrite)
        return 0;
    QByteArray bytes(count, Qt::Uninitialized);
    // Each character gives its low byte. Text from Read is written back unchanged, but a character
    // above 255 loses its high part: U+0416 is written as 16 hex.
    for (qint64 i = 0; i < count; ++i)
        bytes[i] = char(buffer.at(i).unicode() & 0xFF);
    const qint64 n = m_device->write(bytes);
    // A device failure is reported as -1 and reaches the caller as 0 bytes written.
    return n < 0 ? 0 : n;
}

qint64 TovHostStream::Seek(qint64 offset, int origin)
{
    // An origin other than 1 or 2 counts from the start. With a size of 100, Seek(-10, 2) goes to
    // 90. The result is read back from the device, because SetPosition may have limited the
    // target.
    qint64 base = 0;
    if (origin == 1)
        base = m_device->pos();
    else if (origin == 2)
        base = m_device->size();
    SetPosition(base + offset);
    return m_device->pos();
}

void TovHostStream::SetPosition(qint64 pos)
{
    // A target before the start lands on 0, for example when Seek goes back 5 from position 2.
    if (pos < 0)
        pos = 0;
    // A buffer pads with zeros when sought past its end; leave the size alone.
    if (auto *buf = qobject_cast<QBuffer *>(m_device); buf && pos > buf->size())
        pos = buf->size();
    m_device->seek(pos);
}

qint64 TovHostStream::Position() const { return m_device->pos(); }
qint64 TovHostStream::Size() const { return m_device->size(); }

// Copies from the source's current position to this stream's current position, and returns the
// number of bytes written. A missing source raises, while a stream that does not permit the
// transfer returns 0. A count of zero or less copies nothing.
qint64 TovHostStream::CopyFrom(TovHostStream *source, qint64 count)
{
    if (!source)
        throw EovBindingError(QStringLiteral("CopyFrom: no source stream"));
    constexpr qint64 BufSize = 0x100000;
    qint64 done = 0;
    if (!source->m_canRead || !m_canWrite)
        return 0;
    while (done < count) {
        // Works in blocks of at most 1048576 bytes to bound the memory used: a count of 2500000
        // takes two full blocks and one of 402848. An empty read means the source has ended, so
        // done may stay below count.
        const QByteArray chunk = source->Device()->read(std::min(BufSize, count - done));
        if (chunk.isEmpty())
            break;
        const qint64 n = m_device->write(chunk);
        if (n > 0)
            done += n;
        // A short or failed write ends the copy, since going on would leave a gap in the data.
        if (n < chunk.size())
            break;
    }
    return done;
}

// Null for nil and for any object that is not a TovHostStream. The device stays owned by the
// stream object.
QIODevice *ovStreamDevice(QObject *obj)
{
    auto *s = qobject_cast<TovHostStream *>(obj);
    return s ? s->Device() : nullptr;
}

TovHostMemoryStream::TovHostMemoryStream() : TovHostStream(&m_buffer)
{
    m_buffer.open(QIODevice::ReadWrite);
}

void TovHostMemoryStream::Clear()
{
    // QBuffer ignores setData while it is open, so it is closed first. Opening it again also puts
    // the position back to 0.
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_buffer.open(QIODevice::ReadWrite);
}

void TovHostMemoryStream::LoadFromStream(QIODevice &source)
{
    // Loading a stream from itself has nothing to change, and returning here also leaves its
    // position alone.
    if (&source == &m_buffer)
        return;
    // Takes the whole source, wherever its position was, and leaves the source at its end. The
    // bytes are read before the buffer is replaced, and afterwards this stream stands at position
    // 0.
    source.seek(0);
    const QByteArray bytes = source.readAll();
    m_buffer.close();
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadWrite);
}

void TovHostMemoryStream::SaveToStream(QIODevice &dest) const
{
    // Writing the buffer into itself would add its content at the current position, so that case
    // does nothing. Otherwise all the bytes are written, whatever this stream's position is.
    if (&dest == &m_buffer)
        return;
    if (dest.write(m_buffer.data()) != m_buffer.data().size())
        throw EovBindingError(QStringLiteral("Stream write error"));
}

void TovHostMemoryStream::LoadFromFile(const QString &fileName)
{
    loadFromFile(fileName, [this](QIODevice &f) { LoadFromStream(f); });
}

void TovHostMemoryStream::SaveToFile(const QString &fileName) const
{
    saveToFile(fileName, [this](QIODevice &f) { SaveToStream(f); });
}

// The base receives the address of m_file before m_file is constructed, so the base constructor
// may store that pointer but must not use it.
TovHostFileStream::TovHostFileStream(const QString &fileName, int mode) : TovHostStream(&m_file), m_file(fileName)
{
    // fmCreate is recognised by its whole high byte, whatever the low bits say. It creates the
    // file, or empties an existing one.
    if ((mode & 0xFF00) == 0xFF00) {
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw EovBindingError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, m_file.errorString()));
        return;
    }
    // The two lowest bits choose the access: 0 reads, 1 writes, 2 does both and 3 is refused.
    // fmOpenReadWrite + fmShareDenyNone is 66, and 66 & 3 is 2. The sharing bits are accepted but
    // have no effect here.
    const int access = mode & 3;
    // Mode 1 opens the device for reading as well, so these flags, not the device, are what make
    // Read and CopyFrom respect write-only access.
    m_canRead = access != 1;
    m_canWrite = access != 0;
    // Opening for writing alone must neither empty nor create the file.
    const QIODevice::OpenMode qm =
        (access == 0 ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::ExistingOnly;
    if (access == 3 || !m_file.open(qm))
        throw EovBindingError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, m_file.errorString()));
}

// ---------------------------------------------------------------------------
namespace {
// Programs on different threads may share these tables.
QRecursiveMutex gXmlViewsLock;
// Maps an XML item to its view. Wrap looks here first, so asking for the same item twice gives the
// same object. The lock is recursive because Wrap holds it while the constructor takes it again,
// and the destructor holds it while calling ReleaseViews.
QHash<const TovXMLItem *, TovHostXMLItem *> &xmlViews()
{
    static QHash<const TovXMLItem *, TovHostXMLItem *> views;
    return views;
}
// Items that belong to a TovHostXMLDocument. A view never deletes an item listed here, and
// InsertItem refuses to move one into another tree.
QSet<const TovXMLItem *> &xmlDocRoots()
{
    static QSet<const TovXMLItem *> roots;
    return roots;
}
} // namespace

// Creates a new item along with its view; until the item is inserted somewhere, this view is what
// frees it.
TovHostXMLItem::TovHostXMLItem() : m_item(new TovXMLItem)
{
    QMutexLocker lock(&gXmlViewsLock);
    xmlViews().insert(m_item, this);
}

TovHostXMLItem::TovHostXMLItem(TovXMLItem *item) : m_item(item)
{
    QMutexLocker lock(&gXmlViewsLock);
    xmlViews().insert(m_item, this);
}

// Deleting a view deletes its item too, unless the item is the root of a document. A view that
// ReleaseViews has detached has no item left and returns at once.
TovHostXMLItem::~TovHostXMLItem()
{
    if (!m_item)
        return;
    QMutexLocker lock(&gXmlViewsLock);
    xmlViews().remove(m_item);
    if (xmlDocRoots().contains(m_item))
        return;
    // The views of the items below go first, while those items still exist. The own entry has left
    // the table already, hence false.
    ReleaseViews(m_item, false);
    delete m_item;  // leaves its parent's list
}

// Null passes through as null, so the parent of a top item becomes nil for the script. The lock
// covers both the search and the creation; otherwise two threads could each make a view of the
// same item.
TovHostXMLItem *TovHostXMLItem::Wrap(TovXMLItem *item)
{
    if (!item)
        return nullptr;
    QMutexLocker lock(&gXmlViewsLock);
    if (TovHostXMLItem *v = xmlViews().value(item))
        return v;
    return new TovHostXMLItem(item);
}

// Deletes the views of everything below item, and with includeSelf its own view as well. The XML
// items stay; the caller frees or reuses them. Call it before items are destroyed, so that no view
// is left pointing at one.
void TovHostXMLItem::ReleaseViews(TovXMLItem *item, bool includeSelf)
{
    QMutexLocker lock(&gXmlViewsLock);
    for (int i = 0; i < item->Count(); ++i)
        ReleaseViews(item->Items(i), true);
    if (includeSelf)
        if (TovHostXMLItem *v = xmlViews().take(item)) {
            // Detaching comes before deleting: with m_item still set, the destructor would delete
            // the item too and so change the child list that the calling loop is walking through.
            v->m_item = nullptr;
            delete v;
        }
}

void TovHostXMLItem::InsertItem(int index, TovHostXMLItem *child)
{
    if (!child || !child->m_item || !m_item)
        throw EovBindingError(QStringLiteral("XML item is nil"));
    // Walks from the target up to the top, starting with the target itself. If A holds B,
    // inserting A into B passes B and then meets A, and raises; allowing it would make a loop of
    // parents with no top.
    for (TovXMLItem *p = m_item; p; p = p->Parent())
        if (p == child->m_item)
            throw EovBindingError(QStringLiteral("Cannot add an XML item to itself or to one of its own items"));
    QMutexLocker lock(&gXmlViewsLock);
    // The document frees its root, so putting the root inside another item would give it a second
    // owner.
    if (xmlDocRoots().contains(child->m_item))
        throw EovBindingError(QStringLiteral("Cannot add the root of a document to another item"));
    m_item->InsertItem(index, child->m_item);
}

TovHostXMLDocument::TovHostXMLDocument() : m_doc(std::make_unique<TovXMLDocument>())
{
    QMutexLocker lock(&gXmlViewsLock);
    // The root is registered once, here, and loading does not register it again. The table
    // therefore relies on the root staying the same object for the life of the document.
    xmlDocRoots().insert(m_doc->Root());
}

// The views are released in the destructor body because m_doc, and the items with it, is destroyed
// right after the body ends.
TovHostXMLDocument::~TovHostXMLDocument()
{
    QMutexLocker lock(&gXmlViewsLock);
    TovHostXMLItem::ReleaseViews(m_doc->Root(), true);
    xmlDocRoots().remove(m_doc->Root());
}

TovHostXMLItem *TovHostXMLDocument::Root()
{
    TovHostXMLItem *v = TovHostXMLItem::Wrap(m_doc->Root());
    // The document frees its root's view; a script cannot.
    if (!v->parent())
        v->setParent(this);
    return v;
}

void TovHostXMLDocument::LoadFromStream(QIODevice &stream)
{
    // Views of the items below the root go before the load, so that none outlives an item it
    // stands for. The root's own view is kept (false), and a script may go on using it. If the
    // load fails, the other views are gone all the same.
    TovHostXMLItem::ReleaseViews(m_doc->Root(), false);
    m_doc->LoadFromStream(stream);
}

void TovHostXMLDocument::LoadFromFile(const QString &fileName)
{
    // The same order as in LoadFromStream, and for the same reason.
    TovHostXMLItem::ReleaseViews(m_doc->Root(), false);
    m_doc->LoadFromFile(fileName);
}

// ---------------------------------------------------------------------------
// The module.
namespace {
using namespace ovparams;


// Creates the object for a constructor call. cls is the class to create, while c->ClassRef is the
// class whose constructor is called; they differ when a constructor is inherited. A constructor
// called on an existing object creates nothing and returns that object.
QObject *classesConstruct(QObject *instance, const QMetaObject *cls, TovMethodHelper *c)
{
    if (instance)
        return instance;
    if (cls == &TovHostFileStream::staticMetaObject || c->ClassRef == &TovHostFileStream::staticMetaObject) {
        // A derived class can get here through the inherited constructor. Creating a plain file
        // stream for it would return an object of the wrong class, so it is refused.
        if (cls != &TovHostFileStream::staticMetaObject)
            throw EovClassError(QStringLiteral("Cannot create an instance of %1").arg(ovScriptClassName(cls)));
        return new TovHostFileStream(PS(c, 0), PI(c, 1));
    }
    if (cls == &QObject::staticMetaObject)
        return new QObject;
    if (cls->inherits(&TvdComponent::staticMetaObject)) {
        TvdComponent *owner = nullptr;
        // Argument 0 is an owner only in TvdComponent's own constructor; another constructor may
        // have a different first parameter or none. Nil is accepted and means no owner.
        if (c->ClassRef == &TvdComponent::staticMetaObject && c->ParamCount() > 0)
            if (QObject *o = PO(c, 0))
                owner = ovNeed<TvdComponent>(o);
        if (cls == &TvdComponent::staticMetaObject)
            return new TvdComponent(owner);
        // newInstance works through Qt's meta-object and returns null when the class has no
        // invokable constructor with these arguments. The form that takes an owner is tried first.
        if (QObject *o = cls->newInstance(Q_ARG(TvdComponent *, owner)))
            return o;
        // The constructor without arguments is a fallback only when no owner was asked for. With
        // an owner it would drop the request silently, so the call ends in the error below
        // instead.
        if (!owner)
            if (QObject *o = cls->newInstance())
                return o;
    } else if (QObject *o = cls->newInstance()) {
        return o;
    }
    throw EovClassError(QStringLiteral("Cannot create an instance of %1").arg(ovScriptClassName(cls)));
}

// The dispatch methods compare these pointers for equality. For methods and properties classType
// is the class that declares the member, not the class of the instance, so Add on a TStringList
// arrives under mStrings.
const QMetaObject *const mObject = &QObject::staticMetaObject;
const QMetaObject *const mPersistent = &TvdPersistent::staticMetaObject;
const QMetaObject *const mCollectionItem = &TvdBaseCollectionItem::staticMetaObject;
const QMetaObject *const mCollection = &TvdBaseCollection::staticMetaObject;
const QMetaObject *const mList = &TovHostList::staticMetaObject;
const QMetaObject *const mStrings = &TovHostStrings::staticMetaObject;
const QMetaObject *const mStringList = &TovHostStringList::staticMetaObject;
const QMetaObject *const mStream = &TovHostStream::staticMetaObject;
const QMetaObject *const mFileStream = &TovHostFileStream::staticMetaObject;
const QMetaObject *const mMemoryStream = &TovHostMemoryStream::staticMetaObject;
const QMetaObject *const mComponent = &TvdComponent::staticMetaObject;
const QMetaObject *const mXMLItem = &TovHostXMLItem::staticMetaObject;
const QMetaObject *const mXMLDocument = &TovHostXMLDocument::staticMetaObject;

} // namespace

// Registers ancestors before descendants, since ovAddHostClass copies the default property from
// the ancestor. A new member needs its declaration here and a branch in CallMethod, GetProp or
// SetProp under the same class, with the name in upper case. Indexed properties arrive there as
// NAME.GET and NAME.SET.
TovClassesFunctions::TovClassesFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = aScript;
    const QString I = QStringLiteral("Integer");
    const std::pair<const char *, int> consts[] = {
        {"fmCreate", 0xFF00},         {"fmOpenRead", 0},        {"fmOpenWrite", 1},
        {"fmOpenReadWrite", 2},       {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
        {"fmShareDenyNone", 64},      {"soFromBeginning", 0},   {"soFromCurrent", 1},
        {"soFromEnd", 2}};
    for (const auto &[name, value] : consts)
        s->AddConst(QString::fromLatin1(name), I, Variant(value));
    s->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    s->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));

    // This callback form also passes the method helper, through which CallMethod reads the
    // arguments and writes var parameters back.
    const TovCallMethodNewEvent call = &TovClassesFunctions::CallMethod;
    const TovGetValueEvent get = &TovClassesFunctions::GetProp;
    const TovSetValueEvent set = &TovClassesFunctions::SetProp;
    auto add = [s](const QMetaObject *meta, const char *name, const char *ancestor) {
        return ovAddHostClass(s, meta, QString::fromLatin1(name), QString::fromLatin1(ancestor));
    };
    auto S = [](const char *t) { return QString::fromLatin1(t); };

    // A null result means the class name is already registered, so its members are not declared
    // twice. The blocks below follow the same pattern.
    if (TovClassVariable *c = add(mObject, "TObject", "")) {
        c->AddConstructor(S("constructor Create"), call);
        c->AddMethod(S("procedure Free"), call);
        c->AddMethod(S("function ClassName: String"), call);
    }
    if (TovClassVariable *c = add(mPersistent, "TPersistent", "TObject"))
        c->AddMethod(S("procedure Assign(Source: TPersistent)"), call);
    add(mCollectionItem, "TCollectionItem", "TPersistent");
    if (TovClassVariable *c = add(mCollection, "TCollection", "TPersistent")) {
        c->AddMethod(S("procedure Clear"), call);
        c->AddProperty(S("Count"), I, get);
        // The final true makes the property read-only, which is why CallMethod has ITEMS.GET but
        // no ITEMS.SET for collections.
        c->AddDefaultProperty(S("Items"), I, S("TCollectionItem"), call, true);
    }
    if (TovClassVariable *c = add(mList, "TList", "TObject")) {
        c->AddMethod(S("function Add(Item: TObject): Integer"), call);
        c->AddMethod(S("procedure Clear"), call);
        c->AddMethod(S("procedure Delete(Index: Integer)"), call);
        c->AddMethod(S("function IndexOf(Item: TObject): Integer"), call);
        c->AddMethod(S("procedure Insert(Index: Integer; Item: TObject)"), call);
        c->AddMethod(S("function Remove(Item: TObject): Integer"), call);
        c->AddProperty(S("Count"), I, get);
        c->AddDefaultProperty(S("Items"), I, S("TObject"), call);
    }
    if (TovClassVariable *c = add(mStrings, "TStrings", "TPersistent")) {
        c->AddConstructor(S("constructor Create"), call);
        c->AddMethod(S("function Add(const S: string): Integer"), call);
        c->AddMethod(S("function AddObject(const S: string; AObject: TObject): Integer"), call);
        c->AddMethod(S("procedure Clear"), call);
        c->AddMethod(S("procedure Delete(Index: Integer)"), call);
        c->AddMethod(S("function IndexOf(const S: string): Integer"), call);
        c->AddMethod(S("function IndexOfName(const Name: string): Integer"), call);
        c->AddMethod(S("function IndexOfObject(AObject: TObject): Integer"), call);
        c->AddMethod(S("procedure Insert(Index: Integer; const S: string)"), call);
        c->AddMethod(S("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)"), call);
        c->AddMethod(S("procedure LoadFromFile(const FileName: string)"), call);
        c->AddMethod(S("procedure LoadFromStream(Stream: TStream)"), call);
        c->AddMethod(S("procedure SaveToFile(const FileName: string)"), call);
        c->AddMethod(S("procedure Move(CurIndex, NewIndex: Integer)"), call);
        c->AddMethod(S("procedure SaveToStream(Stream: TStream)"), call);
        c->AddProperty(S("CommaText"), S("string"), get, set);
        c->AddProperty(S("Count"), I, get);
        c->AddIndexProperty(S("Names"), I, S("string"), call, true);
        c->AddIndexProperty(S("Objects"), I, S("TObject"), call);
        c->AddIndexProperty(S("Values"), S("String"), S("string"), call);
        c->AddDefaultProperty(S("Strings"), I, S("string"), call);
        c->AddProperty(S("Text"), S("string"), get, set);
    }
    // Declares just what TStringList adds. Its other members, and the default property Strings,
    // come from TStrings.
    if (TovClassVariable *c = add(mStringList, "TStringList", "TStrings")) {
        c->AddMethod(S("function Find(s: String; var Index: Integer): Boolean"), call);
        c->AddMethod(S("procedure Sort"), call);
    }
    if (TovClassVariable *c = add(mStream, "TStream", "TObject")) {
        c->AddMethod(S("function Read(var Buffer: string; Count: Longint): Longint"), call);
        c->AddMethod(S("function Write(Buffer: string; Count: Longint): Longint"), call);
        c->AddMethod(S("function Seek(Offset: Longint; Origin: Word): Longint"), call);
        c->AddMethod(S("function CopyFrom(Source: TStream; Count: Longint): Longint"), call);
        c->AddProperty(S("Position"), S("Longint"), get, set);
        c->AddProperty(S("Size"), S("Longint"), get);
    }
    if (TovClassVariable *c = add(mFileStream, "TFileStream", "TStream"))
        c->AddConstructor(S("constructor Create(Filename: String; Mode: Word)"), call);
    if (TovClassVariable *c = add(mMemoryStream, "TMemoryStream", "TStream")) {
        c->AddMethod(S("procedure Clear"), call);
        c->AddMethod(S("procedure LoadFromStream(Stream: TStream)"), call);
        c->AddMethod(S("procedure LoadFromFile(Filename: String)"), call);
        c->AddMethod(S("procedure SaveToStream(Stream: TStream)"), call);
        c->AddMethod(S("procedure SaveToFile(Filename: String)"), call);
    }
    if (TovClassVariable *c = add(mComponent, "TComponent", "TPersistent")) {
        // Its AOwner argument is the one classesConstruct reads when the constructor's class is
        // TvdComponent.
        c->AddConstructor(S("constructor Create(AOwner: TComponent)"), call);
        c->AddProperty(S("Owner"), S("TComponent"), get);
    }
    if (TovClassVariable *c = add(mXMLItem, "TovXMLItem", "TObject")) {
        c->AddConstructor(S("constructor Create"), call);
        c->AddMethod(S("procedure AddItem(Item: TovXMLItem)"), call);
        c->AddMethod(S("procedure Clear"), call);
        c->AddMethod(S("procedure InsertItem(Index: Integer; Item: TovXMLItem)"), call);
        c->AddMethod(S("function Add: TovXMLItem"), call);
        c->AddMethod(S("function Find(const Name: String): Integer"), call);
        c->AddMethod(S("function FindItem(const Name: String): TovXMLItem"), call);
        c->AddMethod(S("function Root: TovXMLItem"), call);
        c->AddProperty(S("Data"), I, get, set);
        c->AddProperty(S("Count"), I, get);
        c->AddDefaultProperty(S("Items"), I, S("TovXMLItem"), call, true);
        c->AddIndexProperty(S("Prop"), S("String"), S("String"), call);
        c->AddProperty(S("Name"), S("String"), get, set);
        c->AddProperty(S("Parent"), S("TovXMLItem"), get);
        c->AddProperty(S("Text"), S("String"), get, set);
    }
    if (TovClassVariable *c = add(mXMLDocument, "TovXMLDocument", "TObject")) {
        c->AddConstructor(S("constructor Create"), call);
        c->AddMethod(S("procedure SaveToStream(Stream: TStream)"), call);
        c->AddMethod(S("procedure LoadFromStream(Stream: TStream)"), call);
        c->AddMethod(S("procedure SaveToFile(const FileName: String)"), call);
        c->AddMethod(S("procedure LoadFromFile(const FileName: String)"), call);
        c->AddProperty(S("Root"), S("TovXMLItem"), get);
    }
}

// Runs a method or an indexed property: first chosen by declaring class, then by upper-case name.
// A procedure, and a name that matches no branch, returns 0 without an error, so a declaration
// without a branch here goes unnoticed.
Variant TovClassesFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                                        TovMethodHelper *c)
{
    Variant result(0);
    // Constructors are handled before the class branches, because for them classType is the class
    // to create and instance may be null.
    if (c->Typ == fvtConstructor && is(name, "CREATE"))
        return Variant::fromObject(classesConstruct(instance, classType, c));

    if (classType == mObject) {
        if (is(name, "FREE")) {
            // Goes through ovFreeObject instead of a plain delete, because an object that
            // something else owns must be refused.
            ovFreeObject(objectValue(instance));
        } else if (is(name, "CLASSNAME")) {
            // Asks the instance for its real class, so a string list answers TStringList although
            // the method is declared by TObject.
            result = Variant(ovScriptClassName(ovNeed<QObject>(instance)->metaObject()));
        }
    } else if (classType == mPersistent) {
        if (is(name, "ASSIGN"))
            ovNeed<TvdPersistent>(instance)->Assign(qobject_cast<TvdPersistent *>(PO(c, 0)));
    } else if (classType == mCollection) {
        auto *col = ovNeed<TvdBaseCollection>(instance);
        if (is(name, "CLEAR")) {
            col->Clear();
        } else if (is(name, "ITEMS.GET")) {
            const int i = PI(c, 0);
            // Checked here so that a bad index raises the same "List index out of bounds" error as
            // the host's own lists.
            if (i < 0 || i >= col->Count())
                listIndexError(i);
            result = objectValue(col->Items(i));
        }
    } else if (classType == mList) {
        // In the SET branches the assigned value follows the indexes: Items has one index at
        // position 0, so the new object is argument 1.
        auto *l = ovNeed<TovHostList>(instance);
        if (is(name, "ADD"))
            result = Variant(l->Add(PO(c, 0)));
        else if (is(name, "CLEAR"))
            l->Clear();
        else if (is(name, "DELETE"))
            l->Delete(PI(c, 0));
        else if (is(name, "INDEXOF"))
            result = Variant(l->IndexOf(PO(c, 0)));
        else if (is(name, "INSERT"))
            l->Insert(PI(c, 0), PO(c, 1));
        else if (is(name, "REMOVE"))
            result = Variant(l->Remove(PO(c, 0)));
        else if (is(name, "ITEMS.GET"))
            result = objectValue(l->Items(PI(c, 0)));
        else if (is(name, "ITEMS.SET"))
            l->SetItems(PI(c, 0), PO(c, 1));
    } else if (classType == mStrings) {
        auto *l = ovNeed<TovHostStrings>(instance);
        if (is(name, "ADD"))
            result = Variant(l->Add(PS(c, 0)));
        else if (is(name, "ADDOBJECT"))
            result = Variant(l->AddObject(PS(c, 0), PO(c, 1)));
        else if (is(name, "CLEAR"))
            l->Clear();
        else if (is(name, "DELETE"))
            l->Delete(PI(c, 0));
        else if (is(name, "INDEXOF"))
            result = Variant(l->IndexOf(PS(c, 0)));
        else if (is(name, "INDEXOFNAME"))
            result = Variant(l->IndexOfName(PS(c, 0)));
        else if (is(name, "INDEXOFOBJECT"))
            result = Variant(l->IndexOfObject(PO(c, 0)));
        else if (is(name, "INSERT"))
            l->Insert(PI(c, 0), PS(c, 1));
        else if (is(name, "INSERTOBJECT"))
            l->InsertObject(PI(c, 0), PS(c, 1), PO(c, 2));
        else if (is(name, "LOADFROMFILE"))
            l->LoadFromFile(PS(c, 0));
        else if (is(name, "LOADFROMSTREAM"))
            l->LoadFromStream(ovStreamArg(c, 0));
        else if (is(name, "SAVETOFILE"))
            l->SaveToFile(PS(c, 0));
        else if (is(name, "MOVE"))
            l->Move(PI(c, 0), PI(c, 1));
        else if (is(name, "SAVETOSTREAM"))
            l->SaveToStream(ovStreamArg(c, 0));
        else if (is(name, "NAMES.GET"))
            result = Variant(l->Names(PI(c, 0)));
        else if (is(name, "OBJECTS.GET"))
            result = objectValue(l->Objects(PI(c, 0)));
        else if (is(name, "OBJECTS.SET"))
            l->SetObjects(PI(c, 0), PO(c, 1));
        else if (is(name, "VALUES.GET"))
            result = Variant(l->Values(PS(c, 0)));
        else if (is(name, "VALUES.SET"))
            l->SetValues(PS(c, 0), PS(c, 1));
        else if (is(name, "STRINGS.GET"))
            result = Variant(l->Strings(PI(c, 0)));
        else if (is(name, "STRINGS.SET"))
            l->SetStrings(PI(c, 0), PS(c, 1));
    } else if (classType == mStringList) {
        auto *l = ovNeed<TovHostStringList>(instance);
        if (is(name, "FIND")) {
            int index = 0;
            const bool found = l->Find(PS(c, 0), index);
            // Index is a var parameter, so the result has to be stored back into the argument. It
            // is stored even when nothing was found, and then tells the script where the text
            // would be inserted.
            c->SetVParam(1, Variant(index));
            result = Variant(found);
        } else if (is(name, "SORT")) {
            l->Sort();
        }
    } else if (classType == mStream) {
        auto *st = ovNeed<TovHostStream>(instance);
        if (is(name, "READ")) {
            const QString buf = st->Read(PL(c, 1));
            // Replaces the script's whole buffer with what was read. The number returned is the
            // text length, which equals the byte count because Read gives one character per byte.
            c->SetVParam(0, Variant(buf));
            result = Variant(int(buf.size()));
        } else if (is(name, "WRITE")) {
            result = Variant(int(st->Write(PS(c, 0), PL(c, 1))));
        } else if (is(name, "SEEK")) {
            // Returned as a 64-bit value, since a position in a large file does not fit into an
            // int.
            result = Variant::fromInt64(st->Seek(PL(c, 0), PI(c, 1)));
        } else if (is(name, "COPYFROM")) {
            result = Variant::fromInt64(st->CopyFrom(ovNeed<TovHostStream>(PO(c, 0)), PL(c, 1)));
        }
    } else if (classType == mMemoryStream) {
        auto *st = ovNeed<TovHostMemoryStream>(instance);
        if (is(name, "CLEAR"))
            st->Clear();
        else if (is(name, "LOADFROMSTREAM"))
            st->LoadFromStream(ovStreamArg(c, 0));
        else if (is(name, "LOADFROMFILE"))
            st->LoadFromFile(PS(c, 0));
        else if (is(name, "SAVETOSTREAM"))
            st->SaveToStream(ovStreamArg(c, 0));
        else if (is(name, "SAVETOFILE"))
            st->SaveToFile(PS(c, 0));
    } else if (classType == mXMLItem) {
        auto *v = ovNeed<TovHostXMLItem>(instance);
        TovXMLItem *it = v->Item();
        if (!it)
            throw EovClassError(QStringLiteral("Object reference is nil"));
        if (is(name, "ADDITEM")) {
            // Adding is inserting at the end. It goes through the view's InsertItem, not the
            // item's, to get the checks for loops and document roots.
            v->InsertItem(it->Count(), ovNeed<TovHostXMLItem>(PO(c, 0)));
        } else if (is(name, "CLEAR")) {
            // Views first, then the items, for the reason given at ReleaseViews. The view of the
            // item being cleared stays, as the item itself does.
            TovHostXMLItem::ReleaseViews(it, false);
            it->Clear();
        } else if (is(name, "INSERTITEM")) {
            v->InsertItem(PI(c, 0), ovNeed<TovHostXMLItem>(PO(c, 1)));
        } else if (is(name, "ADD")) {
            result = objectValue(TovHostXMLItem::Wrap(it->Add()));
        } else if (is(name, "FIND")) {
            result = Variant(it->Find(PS(c, 0)));
        } else if (is(name, "FINDITEM")) {
            result = objectValue(TovHostXMLItem::Wrap(it->FindItem(PS(c, 0))));
        } else if (is(name, "ROOT")) {
            result = objectValue(TovHostXMLItem::Wrap(it->Root()));
        } else if (is(name, "ITEMS.GET")) {
            const int i = PI(c, 0);
            if (i < 0 || i >= it->Count())
                listIndexError(i);
            result = objectValue(TovHostXMLItem::Wrap(it->Items(i)));
        } else if (is(name, "PROP.GET")) {
            result = Variant(it->Prop(PS(c, 0)));
        } else if (is(name, "PROP.SET")) {
            it->SetProp(PS(c, 0), PS(c, 1));
        }
    } else if (classType == mXMLDocument) {
        // Saving leaves the items alone and goes straight to the inner document. Loading goes
        // through the wrapper, which releases the views first; calling the inner document directly
        // would skip that.
        auto *d = ovNeed<TovHostXMLDocument>(instance);
        if (is(name, "SAVETOSTREAM"))
            d->Document()->SaveToStream(ovStreamArg(c, 0));
        else if (is(name, "LOADFROMSTREAM"))
            d->LoadFromStream(ovStreamArg(c, 0));
        else if (is(name, "SAVETOFILE"))
            d->Document()->SaveToFile(PS(c, 0));
        else if (is(name, "LOADFROMFILE"))
            d->LoadFromFile(PS(c, 0));
    }
    return result;
}

// Reads a property, chosen by declaring class and then by name. A name without a branch gives 0,
// not an error.
Variant TovClassesFunctions::GetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    if (classType == mCollection) {
        if (is(name, "COUNT"))
            return Variant(ovNeed<TvdBaseCollection>(instance)->Count());
    } else if (classType == mList) {
        if (is(name, "COUNT"))
            return Variant(ovNeed<TovHostList>(instance)->Count());
    } else if (classType == mStrings) {
        auto *l = ovNeed<TovHostStrings>(instance);
        if (is(name, "COUNT"))
            return Variant(l->Count());
        if (is(name, "COMMATEXT"))
            return Variant(l->CommaText());
        if (is(name, "TEXT"))
            return Variant(l->Text());
    } else if (classType == mStream) {
        auto *st = ovNeed<TovHostStream>(instance);
        if (is(name, "POSITION"))
            return Variant::fromInt64(st->Position());
        if (is(name, "SIZE"))
            return Variant::fromInt64(st->Size());
    } else if (classType == mComponent) {
        if (is(name, "OWNER"))
            return objectValue(ovNeed<TvdComponent>(instance)->Owner());
    } else if (classType == mXMLItem) {
        TovXMLItem *it = ovNeed<TovHostXMLItem>(instance)->Item();
        if (!it)
            throw EovClassError(QStringLiteral("Object reference is nil"));
        if (is(name, "DATA"))
            return Variant(int(reinterpret_cast<qintptr>(it->Data())));
        if (is(name, "COUNT"))
            return Variant(it->Count());
        if (is(name, "NAME"))
            return Variant(it->Name());
        // An item at the top has no parent; Wrap passes the null on, and the script sees nil.
        if (is(name, "PARENT"))
            return objectValue(TovHostXMLItem::Wrap(it->Parent()));
        if (is(name, "TEXT"))
            return Variant(it->Text());
    } else if (classType == mXMLDocument) {
        if (is(name, "ROOT"))
            return objectValue(ovNeed<TovHostXMLDocument>(instance)->Root());
    }
    return Variant(0);
}

// Writes a property. A name without a branch is ignored, so a property declared with a setter also
// needs a branch here.
void TovClassesFunctions::SetProp(QObject *instance, const QMetaObject *classType, const QString &name,
                                  const Variant &value)
{
    if (classType == mStrings) {
        // Both properties replace all the lines at once, and with them the attached objects are
        // dropped.
        auto *l = ovNeed<TovHostStrings>(instance);
        if (is(name, "COMMATEXT"))
            l->SetCommaText(VarToStr(value));
        else if (is(name, "TEXT"))
            l->SetText(VarToStr(value));
    } else if (classType == mStream) {
        // An out-of-range value is not refused here; SetPosition limits it, so the position read
        // back may differ from the one assigned.
        if (is(name, "POSITION"))
            ovNeed<TovHostStream>(instance)->SetPosition(value.toInt64());
    } else if (classType == mXMLItem) {
        TovXMLItem *it = ovNeed<TovHostXMLItem>(instance)->Item();
        if (!it)
            throw EovClassError(QStringLiteral("Object reference is nil"));
        if (is(name, "DATA"))
            it->SetData(reinterpret_cast<void *>(qintptr(value.toInt())));
        else if (is(name, "NAME"))
            it->SetName(VarToStr(value));
        else if (is(name, "TEXT"))
            it->SetText(VarToStr(value));
    }
}
