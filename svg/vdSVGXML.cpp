#include "svg/vdSVGXML.h"

#include <QBuffer>
#include <cstring>

namespace {

bool isXmlBlank(uchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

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
            if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                code = char32_t(v);
        }
        if (code == 0) {
            out += c;
            ++i;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = semi + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------

TvdxSVGAttributeNodes::TvdxSVGAttributeNodes(const QString &text)
{
    m_names.reserve(8);
    m_values.reserve(8);
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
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
        m_values << (value.contains(u'&') ? UnescapeText(value.toString()) : value.toString());
        start = close + 1;
    }
}

TvdxSVGAttributeNodes::~TvdxSVGAttributeNodes() = default;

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
    return static_cast<TvdxSVGXMLItem *>(m_item->GetItems(index));
}

// ---------------------------------------------------------------------------

TvdxSVGXMLItem::~TvdxSVGXMLItem() = default;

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
}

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
            pre.append(run.data(), n);
            Consume(lt ? n + 1 : n);
            if (lt)
                break;
        }
        bool blank = true;
        for (size_t i = 0; blank && i < pre.size(); ++i)
            blank = uchar(pre[i]) <= 32;
        if (!blank) {
            name = QStringLiteral("#text");
            value = QString::fromUtf8(pre.data(), qsizetype(pre.size()));
            m_lastText = true;
            return;
        }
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
        if (mode == Plain && tag.size() >= 8) {
            const std::string_view run = Buffered();
            if (run.empty())
                break;
            size_t n = 0;
            while (n < run.size() && run[n] != '<' && run[n] != '>')
                ++n;
            tag.append(run.data(), n);
            Consume(n);
            if (n == run.size())
                continue;
        } else if (mode != Plain) {
            const std::string_view run = Buffered();
            if (run.empty())
                break;
            const void *gt = std::memchr(run.data(), '>', run.size());
            const size_t n = gt ? size_t(static_cast<const char *>(gt) - run.data()) : run.size();
            tag.append(run.data(), n);
            Consume(n);
            if (!gt)
                continue;
        }
        if (!ReadByte(c))
            break;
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
                tag.push_back(' '); // the name stays apart from the content
            } else if (tag.size() == 8 && tag.is("![CDATA[", 8)) {
                mode = CData;
            }
        }
    }
    if (!pre.empty())
        value = QString::fromUtf8(pre.data(), qsizetype(pre.size()));
    if (!closed) {
        name = QString::fromUtf8(tag.data(), qsizetype(tag.size()));
        return;
    }
    if (mode == CData) {
        name = QStringLiteral("![CDATA[");
        text = QString::fromUtf8(tag.data() + 8, qsizetype(tag.size()) - 10);
        return;
    }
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
    for (const auto &[key, string] : m_names)
        if (key.size() == n && std::memcmp(key.data(), bytes, n) == 0)
            return string;
    QString s = QString::fromUtf8(bytes, qsizetype(n));
    if (m_names.size() < MaxInternedNames)
        m_names.emplace_back(std::string(bytes, n), s);
    return s;
}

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
    RaiseException();
}

// ---------------------------------------------------------------------------

TvdxSVGXMLDocument::TvdxSVGXMLDocument() { SetRootItem(new TvdxSVGXMLItem()); }

TvdxSVGXMLDocument::~TvdxSVGXMLDocument() = default;

TvdValuedXMLReader *TvdxSVGXMLDocument::CreateReader() { return new TvdxSVGXMLReader(*m_valuedXMLStream); }

void TvdxSVGXMLDocument::LoadFromXML(const QString &xml)
{
    auto *buffer = new QBuffer();
    buffer->setData(xml.toUtf8());
    buffer->open(QIODevice::ReadOnly);
    BeginValuedXML(buffer, true);
    try {
        IsReadItem(m_root);
    } catch (...) {
        EndValuedXML();
        throw;
    }
    EndValuedXML();
}
