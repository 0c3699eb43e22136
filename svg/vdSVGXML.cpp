/*
 * Reads SVG text into a tree of items with their attributes, tolerating loose markup but throwing
 * for text that is cut short, nests too deeply or grows too far through entities. LoadFromXML
 * first expands the entities the document declares, then has the base class pull items from
 * TvdxSVGXMLReader, and last walks the finished tree to settle namespaces. The reader delivers one
 * tag or one run of text per call and keeps a stack of open elements. Predefined and numeric
 * references are decoded only when attributes are split and text items are added, so a decoded "<"
 * is not taken for markup.
 */
#include "svg/vdSVGXML.h"

#include <QBuffer>
#include <QHash>
#include <algorithm>
#include <functional>
#include <cstring>

namespace {

// Only these four end a tag's name. Other places in the reader count every byte up to 32 as blank.
bool isXmlBlank(uchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Compared as a whole and with case; elements under any other non-empty address are treated as
// foreign.
const QLatin1String kSVGNamespace("http://www.w3.org/2000/svg");

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.'; }

// The general entities of the internal subset: <!ENTITY name "value">.
// Parameter entities and external ones are passed over.
QHash<QString, QString> declaredEntities(QStringView subset)
{
    QHash<QString, QString> out;
    qsizetype at = 0;
    while ((at = subset.indexOf(u"<!ENTITY", at)) >= 0) {
        qsizetype i = at + 8;
        // The search position moves past the keyword before any "continue" below, otherwise a
        // skipped declaration would be found again without end.
        at = i;
        while (i < subset.size() && subset.at(i).isSpace())
            ++i;
        if (i >= subset.size() || subset.at(i) == u'%')
            continue;
        const qsizetype nameStart = i;
        while (i < subset.size() && isNameChar(subset.at(i)))
            ++i;
        const QString name = subset.mid(nameStart, i - nameStart).toString();
        while (i < subset.size() && subset.at(i).isSpace())
            ++i;
        // An external entity has a word such as SYSTEM where the quote is expected, and so drops
        // out here.
        if (name.isEmpty() || i >= subset.size() || (subset.at(i) != u'"' && subset.at(i) != u'\''))
            continue;
        // The value ends at the same kind of quote that opened it, so "it's" is read whole. The
        // scan resumes behind that quote, and "<!ENTITY" inside a value does not count as a
        // declaration. Without a closing quote the scan stops and keeps what it has.
        const qsizetype close = subset.indexOf(subset.at(i), i + 1);
        if (close < 0)
            break;
        if (!out.contains(name)) // the first declaration binds
            out.insert(name, subset.mid(i + 1, close - i - 1).toString());
        at = close + 1;
    }
    return out;
}

// An SVG text the reader refuses; the message says why.
[[noreturn]] void refuse(const QString &why)
{
    throw TvdInvalidXMLException(QStringLiteral("Invalid file format: %1").arg(why));
}

// Entities may make the text at most this many times its own size, plus
// the floor (nested definitions would otherwise make it explode).
constexpr qsizetype kEntityGrowth = 4;
// The floor lets small files use long definitions: 10,000 characters may become 40,000 + 65,536 =
// 105,536.
constexpr qsizetype kEntityFloor = qsizetype(1) << 16;

// The text with every reference to an entity of the internal subset
// replaced by its value, itself expanded, wherever it stands after the
// document type: in attribute values and as content, markup included.
// A text that would grow past its bound is refused; references nested past
// the depth bound (a definition naming itself) stay as written.
QString expandDeclaredEntities(const QString &xml)
{
    const qsizetype doctype = xml.indexOf(QLatin1String("<!DOCTYPE"));
    if (doctype < 0)
        return xml;
    const qsizetype open = xml.indexOf(u'[', doctype);
    const qsizetype firstClose = xml.indexOf(u'>', doctype);
    // A ">" ahead of the "[" closes the document type without a subset, and the bracket then
    // belongs to later content.
    if (open < 0 || (firstClose >= 0 && firstClose < open))
        return xml;
    const qsizetype close = xml.indexOf(u']', open);
    if (close < 0)
        return xml;
    const QHash<QString, QString> entities = declaredEntities(QStringView(xml).mid(open + 1, close - open - 1));
    if (entities.isEmpty())
        return xml;
    const qsizetype bodyStart = xml.indexOf(u'>', close);
    if (bodyStart < 0)
        return xml;
    const qsizetype limit = xml.size() * kEntityGrowth + kEntityFloor;
    // Empty values nested in each other grow nothing but take time.
    const qsizetype maxExpansions = std::max(kEntityFloor, xml.size());
    auto tooLarge = [&] {
        refuse(QStringLiteral("its nested entities expand it past %1 characters or %2 references")
                   .arg(limit)
                   .arg(maxExpansions));
    };
    // The head is copied unexpanded, declarations included, and counts towards the limit. The
    // reader drops the declarations later as nested tags.
    QString out = xml.left(bodyStart + 1);
    qsizetype expansions = 0;
    // A std::function lets the lambda call itself. The views it receives point into xml and the
    // entity table, which stay unchanged, and not into out, whose buffer moves as it grows.
    std::function<void(QStringView, int)> expand = [&](QStringView text, int depth) {
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype amp = text.indexOf(u'&', i);
            if (amp < 0) {
                out += text.mid(i);
                break;
            }
            out += text.mid(i, amp - i);
            qsizetype j = amp + 1;
            while (j < text.size() && isNameChar(text.at(j)))
                ++j;
            // Only "&name;" with at least one name character is looked up. "&#65;" stops at the
            // "#" and "&lt;" is normally not declared, so both stay for UnescapeText.
            const auto it = j < text.size() && text.at(j) == u';' && j > amp + 1
                                ? entities.constFind(text.mid(amp + 1, j - amp - 1).toString())
                                : entities.constEnd();
            // Only the "&" is written and the scan goes on right behind it, so the rest follows as
            // plain text. An entity a defined as "&a;" is replaced eight times and then left as
            // "&a;".
            if (it == entities.constEnd() || depth >= 8) {
                out += u'&';
                i = amp + 1;
                continue;
            }
            // One counter serves all depths, so it bounds the total work and not just the nesting.
            if (++expansions > maxExpansions)
                tooLarge();
            expand(*it, depth + 1);
            i = j + 1;
        }
        // Each level checks its result before the caller adds more, so definitions that multiply
        // each other are stopped early instead of after they have filled memory.
        if (out.size() > limit)
            tooLarge();
    };
    expand(QStringView(xml).mid(bodyStart + 1), 0);
    return out;
}

// The namespaces in force at an item: the default one and the prefixes.
struct NamespaceScope {
    QString defaultUri;
    std::vector<std::pair<QString, QString>> prefixes;

    // Searches from the newest declaration backwards, so an inner element can redefine a prefix.
    // The empty result for an undeclared prefix means "no namespace" to resolveNamespaces.
    QString uriOf(const QString &prefix) const
    {
        for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
            if (it->first == prefix)
                return it->second;
        return {};
    }
};

// Elements of the SVG namespace lose their prefix; elements of another
// namespace get a name that no element kind has, so that they are skipped
// with their content. An element without a namespace counts as SVG, as
// hand-written files leave it out. An undeclared prefix stays in the name.
void resolveNamespaces(TvdXMLItem *item, int depth, const NamespaceScope &outer)
{
    // Bounds the recursion; items below this depth keep the names they were read with.
    if (depth > 256)
        return;
    const QString &name = item->Name();
    // Text, comments, document types and closing tags have no namespace. An item without a name
    // also ends the walk for everything below it.
    if (name.isEmpty() || name.at(0) == u'#' || name.at(0) == u'!' || name.at(0) == u'/')
        return;
    // Most elements declare nothing and share the outer scope. The first xmlns attribute makes a
    // private copy, which lives on this stack frame until the children are done and leaves
    // siblings unaffected.
    const NamespaceScope *scope = &outer;
    NamespaceScope own;
    if (const auto *svg = dynamic_cast<const TvdxSVGXMLItem *>(item); svg && svg->AttributeNodes()) {
        const TvdxSVGAttributeNodes &nodes = *svg->AttributeNodes();
        for (int i = 0; i < nodes.Count(); ++i) {
            const QString &attribute = nodes.Name(i).Text;
            if (!attribute.startsWith(QLatin1String("xmlns")))
                continue;
            if (scope == &outer) {
                own = outer;
                scope = &own;
            }
            // "xmlns" has 5 characters and sets the default; "xmlns:svg" yields the prefix "svg"
            // from position 6. An empty xmlns value clears the default, after which plain names
            // count as SVG again.
            if (attribute.size() == 5)
                own.defaultUri = nodes.Value(i);
            else if (attribute.at(5) == u':')
                own.prefixes.emplace_back(attribute.mid(6), nodes.Value(i));
        }
    }
    const qsizetype colon = name.indexOf(u':');
    const QString uri = colon > 0 ? scope->uriOf(name.left(colon)) : scope->defaultUri;
    // A string of its own, because name refers to the item's current name, which SetName is about
    // to replace.
    const QString local = colon > 0 ? name.mid(colon + 1) : name;
    // With svg bound to the SVG namespace, "svg:rect" becomes "rect". A foreign element gets its
    // address in braces before the local name, and an empty address leaves the name alone.
    if (uri == kSVGNamespace)
        item->SetName(local);
    else if (!uri.isEmpty())
        item->SetName(QLatin1String("{") + uri + QLatin1String("}") + local);
    for (int i = 0; i < item->Count(); ++i)
        resolveNamespaces(item->Items(i), depth + 1, *scope);
}

} // namespace

// Decodes in a single pass and does not look at its own output again: "&amp;lt;" becomes "&lt;",
// not "<". A reference it does not know stays as written.
QString UnescapeText(const QString &s)
{
    if (!s.contains(u'&'))
        return s;
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype semi = s.indexOf(u';', i + 1);
        // A semicolon far away belongs to other text, and the "&" is then an ordinary character.
        // The longest useful number, "&#1114111;", has its semicolon 9 places on, well within 12.
        if (semi < 0 || semi - i > 12) {
            out += c;
            ++i;
            continue;
        }
        const QStringView ref = QStringView(s).mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (ref.compare(u"lt", Qt::CaseInsensitive) == 0)
            code = '<';
        else if (ref.compare(u"gt", Qt::CaseInsensitive) == 0)
            code = '>';
        else if (ref.compare(u"amp", Qt::CaseInsensitive) == 0)
            code = '&';
        else if (ref.compare(u"quot", Qt::CaseInsensitive) == 0)
            code = '"';
        else if (ref.compare(u"apos", Qt::CaseInsensitive) == 0)
            code = '\'';
        else if (ref.size() > 1 && ref.at(0) == u'#') {
            bool ok = false;
            uint v = 0;
            if (ref.at(1) == u'x' || ref.at(1) == u'X')
                v = ref.mid(2).toUInt(&ok, 16);
            else
                v = ref.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and values above the Unicode range are not characters, so
            // their references stay in the text.
            if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                code = char32_t(v);
        }
        // Zero can serve as the "nothing decoded" mark because the check above does not let it
        // through as a character.
        if (code == 0) {
            out += c;
            ++i;
            continue;
        }
        // A character beyond U+FFFF takes two QChars, which fromUcs4 produces.
        out += QString::fromUcs4(&code, 1);
        i = semi + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------

TvdxSVGAttributeNodes::TvdxSVGAttributeNodes(const QString &text)
{
    // Splits the rest of a tag into two lists kept in step: entry i of m_names belongs to entry i
    // of m_values. For x="1" y="2" the second round starts right behind the quote after 1. A last
    // value without its closing quote is dropped.
    m_names.reserve(8);
    m_values.reserve(8);
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        // Stops only at an equals sign directly followed by a double quote, so a lone "=" is
        // passed over.
        qsizetype eq = start;
        while (eq + 1 < n && !(data[eq] == u'=' && data[eq + 1] == u'"'))
            ++eq;
        if (eq + 1 >= n)
            break;
        qsizetype close = eq + 2;
        while (close < n && data[close] != u'"')
            ++close;
        if (close >= n)
            break;
        // The name is the last word before "=": a malformed pair before it
        // ("a = \"1\"") does not swallow the next attribute.
        const QStringView before = QStringView(data + start, eq - start).trimmed();
        qsizetype blank = before.size();
        while (blank > 0 && before.at(blank - 1).unicode() > 32)
            --blank;
        m_names << SVGName(before.mid(blank));
        const QStringView value = QStringView(data + eq + 2, close - eq - 2).trimmed();
        // Decoding comes after the split, so a "&quot;" inside a value cannot end it. Values
        // without "&" skip that work.
        m_values << (value.contains(u'&') ? UnescapeText(value.toString()) : value.toString());
        start = close + 1;
    }
}

TvdxSVGAttributeNodes::~TvdxSVGAttributeNodes() = default;

// Compares without case from the front, so of two attributes with the same name the first one
// counts.
int TvdxSVGAttributeNodes::IndexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).Text.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TvdxSVGAttributeNodes::GetValueByName(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : m_values.at(i);
}

// Wraps an attribute's value in an item on first request and returns the same item afterwards. The
// list owns it, so the pointer dies with the list, which SetData replaces. Changing the item's
// value does not change what GetValueByName returns.
TvdxSVGXMLItem *TvdxSVGAttributeNodes::FindNode(const QString &name)
{
    const int i = IndexOfName(name);
    if (i < 0)
        return nullptr;
    if (m_nodes.size() < size_t(m_names.size()))
        m_nodes.resize(size_t(m_names.size()));
    auto &node = m_nodes[size_t(i)];
    if (!node) {
        node = std::make_unique<TvdxSVGXMLItem>();
        node->SetValue(m_values.at(i));
    }
    return node.get();
}

TvdxSVGXMLItem *TvdxSVGIXMLChildNodes::GetItems(int index) const
{
    if (!m_item || index < 0 || index >= m_item->Count())
        return nullptr;
    // The cast is unchecked: the children of an SVG item have to be SVG items themselves.
    return static_cast<TvdxSVGXMLItem *>(m_item->GetItems(index));
}

// ---------------------------------------------------------------------------

TvdxSVGXMLItem::~TvdxSVGXMLItem() = default;

// Plain href wins when both are present; an empty one counts as absent and falls back to the older
// prefixed form.
QString TvdxSVGXMLItem::HRef() const
{
    const QString h = GetAttributes(QStringLiteral("href"));
    return h.isEmpty() ? GetAttributes(QStringLiteral("xlink:href")) : h;
}

QString TvdxSVGXMLItem::GetAttributes(const QString &name) const
{
    return m_attributeNodes ? m_attributeNodes->GetValueByName(name) : QString();
}

bool TvdxSVGXMLItem::HasAttribute(const QString &name) const
{
    return m_attributeNodes && m_attributeNodes->IsHasAttribute(name);
}

// The item must already have its name and value, since they decide how it is decoded. The parent's
// m_text is overwritten by each text or CDATA child, so it ends up with the last one.
void TvdxSVGXMLItem::AddItem(TvdXMLItem *item)
{
    if (item->Name() == QLatin1String("#text")) {
        item->SetText(UnescapeText(item->Value()));
        m_text = item->Text();
    } else if (item->Name() == QLatin1String("![CDATA[")) {
        // Character data is literal: no entity is decoded inside it.
        m_text = item->Text();
    }
    TvdXMLItem::AddItem(item);
}

void TvdxSVGXMLItem::SetData(const QString &name, const QString &text, const QString &value)
{
    TvdXMLItem::SetData(name, text, value);
    // The text of a tag is everything behind its name. A second call builds a new list and frees
    // the old one with the items FindNode made.
    m_attributeNodes = std::make_unique<TvdxSVGAttributeNodes>(text);
}

// ---------------------------------------------------------------------------

void TvdxSVGXMLReader::ReadItem(QString &name, QString &value, QString &text)
{
    // Processing instructions (a style sheet link, say) are passed over like
    // the XML declaration, wherever they stand.
    do
        readOne(name, value, text);
    while (name.startsWith(u'?'));
    // Runs after the loop, so a skipped processing instruction does not count as an open element.
    track(name, text);
}

void TvdxSVGXMLReader::track(const QString &name, const QString &text)
{
    if (name.isEmpty() && text.isEmpty()) {
        // A stray "<>" also yields two empty strings, so AtEnd has to confirm that the input is
        // really over before open elements mean a cut file.
        if (!m_open.empty() && AtEnd())
            refuse(QStringLiteral("the file is cut short (it ends before </%1>)").arg(m_open.back()));
        return;
    }
    // Closes the innermost element without comparing names, and ignores a closing tag when nothing
    // is open.
    if (name.startsWith(u'/')) {
        if (!m_open.empty())
            m_open.pop_back();
        return;
    }
    // What the item loop skips, and character data.
    if (name == QLatin1String("!--") || name == QLatin1String("!DOCTYPE") || name.startsWith(u'#')
        || name == QLatin1String("![CDATA["))
        return;
    if (m_open.size() > size_t(MaxNesting))
        refuse(QStringLiteral("its elements nest deeper than %1 levels").arg(MaxNesting));
    // An element without children opens nothing.
    if (!name.endsWith(u'/') && !text.endsWith(u'/'))
        m_open.push_back(name);
}

// Delivers either a run of text or one tag. Text comes out as "#text" with its raw characters in
// value; a tag gives its name, and the rest of it in text. At the end of the input all three stay
// empty.
void TvdxSVGXMLReader::readOne(QString &name, QString &value, QString &text)
{
    name.clear();
    value.clear();
    text.clear();
    Bytes &pre = m_pre;
    pre.clear();
    if (m_lastText) {
        // The "<" that ended the text node is already consumed.
        m_lastText = false;
    } else {
        // Text up to the next "<", taken in runs of the read-ahead buffer.
        for (;;) {
            const std::string_view run = Buffered();
            if (run.empty())
                return;
            const void *lt = std::memchr(run.data(), '<', run.size());
            const size_t n = lt ? size_t(static_cast<const char *>(lt) - run.data()) : run.size();
            // The run is a view of the read buffer, so its bytes are copied before Consume moves
            // on.
            pre.append(run.data(), n);
            Consume(lt ? n + 1 : n);
            if (lt)
                break;
        }
        bool blank = true;
        // Bytes of UTF-8 letters are negative where char is signed; without the cast they would
        // pass as blanks and the text would be lost.
        for (size_t i = 0; blank && i < pre.size(); ++i)
            blank = uchar(pre[i]) <= 32;
        if (!blank) {
            name = QStringLiteral("#text");
            value = QString::fromUtf8(pre.data(), qsizetype(pre.size()));
            m_lastText = true;
            if (m_created) {
                // A blank before is remembered once seen, while the blank after is set anew by
                // each text run, so the last run decides it.
                m_created->m_spaceBefore |= uchar(pre[0]) <= 32;
                m_created->m_spaceAfter = uchar(pre[pre.size() - 1]) <= 32;
            }
            return;
        }
        if (m_created && !pre.empty())
            m_created->m_spaceBefore = true;
    }
    enum { Plain, Comment, CData } mode = Plain;
    Bytes &tag = m_tag;
    tag.clear();
    auto endsWith2 = [&](char a) { return tag.size() >= 2 && tag[tag.size() - 1] == a && tag[tag.size() - 2] == a; };
    bool closed = false;
    uchar c;
    // Byte by byte while the start of the tag decides what it is, then in
    // runs up to the next byte that matters.
    while (!closed) {
        // Eight is the length of "![CDATA[", the longest opening to recognise. From there on the
        // kind of tag is settled and whole runs can be taken.
        if (mode == Plain && tag.size() >= 8) {
            const std::string_view run = Buffered();
            if (run.empty())
                break;
            size_t n = 0;
            while (n < run.size() && run[n] != '<' && run[n] != '>')
                ++n;
            tag.append(run.data(), n);
            Consume(n);
            // The run held no bracket, so the buffer is refilled first; otherwise ReadByte below
            // fetches the bracket that stopped it.
            if (n == run.size())
                continue;
        } else if (mode != Plain) {
            const std::string_view run = Buffered();
            if (run.empty())
                break;
            const void *gt = std::memchr(run.data(), '>', run.size());
            const size_t n = gt ? size_t(static_cast<const char *>(gt) - run.data()) : run.size();
            // The ">" itself is left for ReadByte. If the two characters before it do not close
            // the section, as in "a > b", it joins the content and the search goes on.
            tag.append(run.data(), n);
            Consume(n);
            if (!gt)
                continue;
        }
        if (!ReadByte(c))
            break;
        // A tag inside a tag is dropped whole. That is how the declarations in a document type
        // disappear: <!DOCTYPE svg [<!ENTITY a "x">]> leaves "!DOCTYPE svg []".
        if (c == '<' && mode == Plain) {
            SkipNestedTag();
            continue;
        }
        if (c == '>' && (mode == Plain || (mode == Comment && endsWith2('-')) || (mode == CData && endsWith2(']')))) {
            closed = true;
            break;
        }
        tag.push_back(char(c));
        if (mode == Plain) {
            if (tag.size() == 3 && tag.is("!--", 3)) {
                mode = Comment;
                // The blank also parts the opening dashes from what follows, so the ">" in "<!-->"
                // does not end the comment.
                tag.push_back(' '); // the name stays apart from the content
            } else if (tag.size() == 8 && tag.is("![CDATA[", 8)) {
                mode = CData;
            }
        }
    }
    // Blanks in front of a tag are not an item of their own; they travel as the tag's value.
    if (!pre.empty())
        value = QString::fromUtf8(pre.data(), qsizetype(pre.size()));
    if (!closed)
        refuse(QStringLiteral("the file is cut short (it ends inside %1)")
                   .arg(mode == Comment ? QStringLiteral("a comment")
                        : mode == CData ? QStringLiteral("a CDATA section")
                                        : QStringLiteral("a tag")));
    if (mode == CData) {
        name = QStringLiteral("![CDATA[");
        // Cuts the 8 opening characters and the closing "]]": for "![CDATA[ab]]" that is 12 - 10 =
        // 2 characters. The length cannot go negative, as the section closes only after both
        // brackets were added.
        text = QString::fromUtf8(tag.data() + 8, qsizetype(tag.size()) - 10);
        return;
    }
    // The name runs to the first blank. In 'rect x="1"/' the slash stays at the end of the text,
    // where track finds it and opens no level.
    size_t sep = 0;
    while (sep < tag.size() && !isXmlBlank(uchar(tag[sep])))
        ++sep;
    size_t nameLength = sep;
    const char *rest = sep < tag.size() ? tag.data() + sep + 1 : "";
    qsizetype restLength = sep < tag.size() ? qsizetype(tag.size() - sep - 1) : 0;
    // "<g/>": the name without the slash, the slash marks the empty element.
    if (sep == tag.size() && nameLength > 1 && tag[nameLength - 1] == '/' && tag[0] != '/') {
        --nameLength;
        rest = "/";
        restLength = 1;
    }
    name = internedName(tag.data(), nameLength);
    text = QString::fromUtf8(rest, restLength);
}

// Documents use few element names many times: their strings are shared.
QString TvdxSVGXMLReader::internedName(const char *bytes, size_t n)
{
    // Compares raw bytes, so a known name is returned without being decoded again.
    for (const auto &[key, string] : m_names)
        if (key.size() == n && std::memcmp(key.data(), bytes, n) == 0)
            return string;
    QString s = QString::fromUtf8(bytes, qsizetype(n));
    // The cap keeps this linear search short in a file with endless different names; later names
    // simply get strings of their own.
    if (m_names.size() < MaxInternedNames)
        m_names.emplace_back(std::string(bytes, n), s);
    return s;
}

// Starts behind a "<" that is already consumed and returns once the matching ">" is consumed too,
// counting the pairs in between.
void TvdxSVGXMLReader::SkipNestedTag()
{
    int depth = 1;
    uchar c;
    while (ReadByte(c)) {
        if (c == '<')
            ++depth;
        else if (c == '>') {
            if (depth == 1)
                return;
            --depth;
        }
    }
    refuse(QStringLiteral("the file is cut short (it ends inside a tag)"));
}

// ---------------------------------------------------------------------------

TvdxSVGXMLDocument::TvdxSVGXMLDocument() { SetRootItem(new TvdxSVGXMLItem()); }

TvdxSVGXMLDocument::~TvdxSVGXMLDocument() = default;

// Needs the stream to be set already, since it is dereferenced here.
TvdValuedXMLReader *TvdxSVGXMLDocument::CreateReader() { return new TvdxSVGXMLReader(*m_valuedXMLStream); }

void TvdxSVGXMLDocument::LoadFromXML(const QString &xml)
{
    // Expanded first: a refused text leaves nothing behind.
    const QByteArray bytes = expandDeclaredEntities(xml).toUtf8();
    auto *buffer = new QBuffer();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    BeginValuedXML(buffer, true);
    try {
        IsReadItem(m_root);
    } catch (...) {
        // The reading state is closed on failure as well, and the exception goes on to the caller.
        // Items read before the failure are not removed here.
        EndValuedXML();
        throw;
    }
    EndValuedXML();
    // Waits for the whole tree, because an element's prefix may be declared among its own
    // attributes, which are known only once it has been read.
    resolveNamespaces(m_root, 0, NamespaceScope());
}
