#include "designer/scripteditor/vdxSynAttributes.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "script/ov_iparser.h"
#include "script/ov_xml.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace vdxSynAttributesImpl {

bool synAttrLessNoCase(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

const QString kDoubleQuote = QStringLiteral("\"");

} // namespace vdxSynAttributesImpl
using namespace vdxSynAttributesImpl;

// ---------------------------------------------------------------- styles

void TvdxAttributeStyle::SetKeywords(const QStringList &words)
{
    m_keywords = words;
    std::sort(m_keywords.begin(), m_keywords.end(), synAttrLessNoCase);
}

void TvdxAttributeStyle::SetCommaKeywords(const QString &text)
{
    QStringList words;
    for (const QString &w : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        words << w.trimmed();
    SetKeywords(words);
}

bool TvdxAttributeStyle::HasKeyword(QStringView word) const
{
    return std::binary_search(m_keywords.begin(), m_keywords.end(), word, [](const auto &a, const auto &b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseInsensitive) < 0;
    });
}

TvdxAttributeStyles::TvdxAttributeStyles() : m_default(std::make_unique<TvdxAttributeStyle>()) {}
TvdxAttributeStyles::~TvdxAttributeStyles() = default;

int TvdxAttributeStyles::GetUniqueID() const
{
    // The smallest id from 6 on that no style holds, whatever order the
    // styles are in.
    int id = caNumber + 1;
    while (id < 256 && m_byId[id])
        ++id;
    return id;
}

TvdxAttributeStyle *TvdxAttributeStyles::Add()
{
    const int id = GetUniqueID();
    if (id > vdxMaxStyleID)
        throw Exception(QStringLiteral("Collection is full."));
    auto s = std::make_unique<TvdxAttributeStyle>();
    s->m_id = quint8(id);
    m_byId[id] = s.get();
    m_items.push_back(std::move(s));
    return m_items.back().get();
}

void TvdxAttributeStyles::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    m_byId[m_items[size_t(i)]->m_id] = nullptr;
    m_items.erase(m_items.begin() + i);
}

void TvdxAttributeStyles::Clear()
{
    m_items.clear();
    std::fill(std::begin(m_byId), std::end(m_byId), nullptr);
}

int TvdxAttributeStyles::FindStyleIDByKeyword(QStringView name, TCharAttr attrType) const
{
    for (const auto &s : m_items)
        if (s->AttrType == attrType && s->HasKeyword(name))
            return s->m_id;
    return attrType;
}

TvdxAttributeStyle *TvdxAttributeStyles::GetStyleByID(int id) const
{
    if (id >= 0 && id < 256 && m_byId[id])
        return m_byId[id];
    return m_default.get();
}

// ---------------------------------------------------------------- dialects

const QString &vdxDefaultSqlKeywords()
{
    static const QString words = QStringLiteral(
        "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,call,cast,"
        "check,column,commit,committed,computed,conditional,constraint,containing,count,create,current,cursor,"
        "database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,end,entry_point,escape,"
        "exception,execute,exists,exit,external,extract,filter,for,foreign,from,full,function,generator,grant,group,"
        "having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,left,level,like,merge,names,no,not,"
        "null,of,on,only,or,order,outer,parameter,password,plan,position,primary,privileges,procedure,protected,"
        "read,retain,returns,revoke,right,rollback,schema,select,set,shadow,shared,snapshot,some,suspend,table,then,"
        "to,transaction,trigger,uncommitted,union,unique,update,user,using,values,view,wait,when,where,while,with,"
        "work");
    return words;
}

TvdxSynDialectStyle::TvdxSynDialectStyle() : Keywords(vdxDefaultSqlKeywords()) {}

TvdxSynDialectStyles::TvdxSynDialectStyles() : m_default(std::make_unique<TvdxSynDialectStyle>()) {}
TvdxSynDialectStyles::~TvdxSynDialectStyles() = default;

TvdxSynDialectStyle *TvdxSynDialectStyles::Add()
{
    m_list.push_back(std::make_unique<TvdxSynDialectStyle>());
    return m_list.back().get();
}

void TvdxSynDialectStyles::Clear()
{
    while (!m_list.empty())
        m_list.pop_back();
    if (m_activeIndex >= 0)
        SetActiveIndex(-1);
}

void TvdxSynDialectStyles::SetActiveIndex(int value)
{
    m_activeIndex = value;
    if (OnActiveChanged)
        OnActiveChanged();
}

TvdxSynDialectStyle *TvdxSynDialectStyles::ActiveDialicet() const
{
    if (m_activeIndex >= 0 && m_activeIndex < Count())
        return m_list[size_t(m_activeIndex)].get();
    return m_default.get();
}

void TvdxSynDialectStyles::SaveTo(const QString &section, TCustomIniFile &ini) const
{
    const QString d = section + QStringLiteral("\\SQLDialects");
    ini.WriteInteger(d, QStringLiteral("Count"), Count());
    for (int i = 0; i < Count(); ++i) {
        const TvdxSynDialectStyle *ds = GetItem(i);
        const QString s = d + QStringLiteral("\\SQL.") + QString::number(i);
        ini.EraseSection(s);
        auto writeUnless = [&](const char *key, const QString &value, const QString &def) {
            if (!value.isEmpty() && value != def)
                ini.WriteString(s, QLatin1String(key), value);
        };
        writeUnless("Keywords", ds->Keywords, vdxDefaultSqlKeywords());
        writeUnless("CommentLine1", ds->CommentLine1, QStringLiteral("--"));
        writeUnless("CommentLine2", ds->CommentLine2, QString());
        writeUnless("CommentBlock1", ds->CommentBlock1, QStringLiteral("/*,*/"));
        writeUnless("CommentBlock2", ds->CommentBlock2, QString());
        writeUnless("StringQuotes", ds->StringQuotes, kDoubleQuote);
        writeUnless("HexSequence", ds->HexSequence, QStringLiteral("0x"));
        ini.WriteString(s, QStringLiteral("Name"), ds->Name);
        const QString a = s + QStringLiteral("\\AttributeStyles");
        ini.EraseSection(a);
        const TvdxAttributeStyles &st = ds->AttributeStyles();
        ini.WriteInteger(a, QStringLiteral("Count"), st.Count());
        for (int j = 0; j < st.Count(); ++j) {
            const TvdxAttributeStyle *style = st.Items(j);
            const QString ss = a + QStringLiteral("\\Style.") + QString::number(j);
            ini.WriteInteger(ss, QStringLiteral("AttrType"), style->AttrType);
            ini.WriteString(ss, QStringLiteral("Keywords"), style->Keywords().join(QLatin1Char(',')));
            const QColor c = style->FontColor;
            // Stored as a Windows colour: red in the low byte.
            ini.WriteInteger(ss, QStringLiteral("FontColor"), c.red() | (c.green() << 8) | (c.blue() << 16));
            ini.WriteInteger(ss, QStringLiteral("FontStyle"), style->FontStyle);
        }
    }
}

void TvdxSynDialectStyles::LoadFrom(const QString &section, const TCustomIniFile &ini, QStringList *messages)
{
    Clear();
    const QString d = section + QStringLiteral("\\SQLDialects");
    // A broken count is no reason to allocate millions of dialects: only
    // sections that exist are read.
    const int sections = int(ini.ReadSections().size());
    const int count = std::min(ini.ReadInteger(d, QStringLiteral("Count"), 0), sections);
    for (int i = 0; i < count; ++i) {
        const QString s = d + QStringLiteral("\\SQL.") + QString::number(i);
        if (!ini.SectionExists(s))
            continue;
        TvdxSynDialectStyle *ds = Add();
        ds->Keywords = ini.ReadString(s, QStringLiteral("Keywords"), vdxDefaultSqlKeywords());
        ds->CommentLine1 = ini.ReadString(s, QStringLiteral("CommentLine1"), QStringLiteral("--"));
        ds->CommentLine2 = ini.ReadString(s, QStringLiteral("CommentLine2"), QString());
        ds->CommentBlock1 = ini.ReadString(s, QStringLiteral("CommentBlock1"), QStringLiteral("/*,*/"));
        ds->CommentBlock2 = ini.ReadString(s, QStringLiteral("CommentBlock2"), QString());
        ds->StringQuotes = ini.ReadString(s, QStringLiteral("StringQuotes"), kDoubleQuote);
        ds->HexSequence = ini.ReadString(s, QStringLiteral("HexSequence"), QStringLiteral("0x"));
        ds->Name = ini.ReadString(s, QStringLiteral("Name"), QString());
        const QString a = s + QStringLiteral("\\AttributeStyles");
        const int n = std::min(ini.ReadInteger(a, QStringLiteral("Count"), 0), sections);
        for (int j = 0; j < n; ++j) {
            const QString ss = a + QStringLiteral("\\Style.") + QString::number(j);
            if (!ini.SectionExists(ss))
                continue;
            if (ds->AttributeStyles().GetUniqueID() > vdxMaxStyleID) {
                // Keep what fits and say so, rather than losing the dialect.
                if (messages)
                    messages->append(QStringLiteral("Collection is full."));
                break;
            }
            TvdxAttributeStyle *st = ds->AttributeStyles().Add();
            const int type = ini.ReadInteger(ss, QStringLiteral("AttrType"), 0);
            st->AttrType = type >= caNo && type <= caNumber ? TCharAttr(type) : caNo;
            st->SetCommaKeywords(ini.ReadString(ss, QStringLiteral("Keywords"), QString()));
            const int c = ini.ReadInteger(ss, QStringLiteral("FontColor"), 0);
            st->FontColor = QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
            st->FontStyle = quint8(ini.ReadInteger(ss, QStringLiteral("FontStyle"), 0));
        }
    }
}

// ---------------------------------------------------------------- lexer settings

namespace {

// A grammar's lexer settings in the order the grammar gives them, so that
// applying them does what reading the grammar itself did.
struct TvdxGrammarSetting {
    enum Kind { Keyword, IdentChars, CommentLine1, CommentLine2, CommentBlock1, CommentBlock2, StringQuotes, HexSequence };
    Kind kind;
    QString text;
};

std::vector<TvdxGrammarSetting> readGrammarSettings(const QString &grammar)
{
    std::vector<TvdxGrammarSetting> out;
    TovXMLDocument doc;
    doc.LoadFromBytes(grammar.toUtf8());
    TovXMLItem *root = doc.Root();
    if (!root)
        return out;
    const int pi = root->Find(QStringLiteral("parser"));
    if (pi < 0)
        return out;
    TovXMLItem *p = root->Items(pi);
    static const std::pair<const char *, TvdxGrammarSetting::Kind> kinds[] = {
        {"identchars", TvdxGrammarSetting::IdentChars},       {"commentline1", TvdxGrammarSetting::CommentLine1},
        {"commentline2", TvdxGrammarSetting::CommentLine2},   {"commentblock1", TvdxGrammarSetting::CommentBlock1},
        {"commentblock2", TvdxGrammarSetting::CommentBlock2}, {"stringquotes", TvdxGrammarSetting::StringQuotes},
        {"hexsequence", TvdxGrammarSetting::HexSequence}};
    for (int i = 0; i < p->Count(); ++i) {
        TovXMLItem *item = p->Items(i);
        const QString n = item->Name().toLower();
        if (n == QLatin1String("keywords")) {
            for (int k = 0; k < item->Count(); ++k)
                out.push_back({TvdxGrammarSetting::Keyword, item->Items(k)->Name()});
            continue;
        }
        for (const auto &[name, kind] : kinds)
            if (n == QLatin1String(name))
                out.push_back({kind, item->Prop(QStringLiteral("text"))});
    }
    return out;
}

} // namespace

void vdxLoadParserSettingsFromGrammar(TovParser &parser, const QString &grammar)
{
    // Every editor that opens reads its language's grammar; parsing the XML
    // once per grammar text keeps opening an editor cheap. Editors live on
    // the GUI thread only.
    static QHash<QString, std::vector<TvdxGrammarSetting>> parsed;
    auto it = parsed.constFind(grammar);
    if (it == parsed.constEnd())
        it = parsed.insert(grammar, readGrammarSettings(grammar));
    for (const TvdxGrammarSetting &s : *it) {
        switch (s.kind) {
        case TvdxGrammarSetting::Keyword: parser.AddKeyword(s.text); break;
        case TvdxGrammarSetting::IdentChars: parser.ConstructCharset(s.text); break;
        case TvdxGrammarSetting::CommentLine1: parser.SetCommentLine1(s.text); break;
        case TvdxGrammarSetting::CommentLine2: parser.SetCommentLine2(s.text); break;
        case TvdxGrammarSetting::CommentBlock1: parser.SetCommentBlock1(s.text); break;
        case TvdxGrammarSetting::CommentBlock2: parser.SetCommentBlock2(s.text); break;
        case TvdxGrammarSetting::StringQuotes: parser.SetStringQuotes(s.text); break;
        case TvdxGrammarSetting::HexSequence: parser.SetHexSequence(s.text); break;
        }
    }
}

void vdxApplyDialectToParser(TovParser &parser, const TvdxSynDialectStyle &ds)
{
    QStringList words;
    const QString kw = ds.Keywords.isEmpty() ? vdxDefaultSqlKeywords() : ds.Keywords;
    for (const QString &w : kw.split(QLatin1Char(','), Qt::SkipEmptyParts))
        words << w.trimmed();
    parser.SetKeywords(words);
    parser.SetCommentLine1(ds.CommentLine1.isEmpty() ? QStringLiteral("--") : ds.CommentLine1);
    parser.SetCommentLine2(ds.CommentLine2);
    parser.SetCommentBlock1(ds.CommentBlock1.isEmpty() ? QStringLiteral("/*,*/") : ds.CommentBlock1);
    parser.SetCommentBlock2(ds.CommentBlock2);
    parser.SetStringQuotes(ds.StringQuotes.isEmpty() ? kDoubleQuote : ds.StringQuotes);
    parser.SetHexSequence(ds.HexSequence.isEmpty() ? QStringLiteral("0x") : ds.HexSequence);
}

// ---------------------------------------------------------------- attribute store

TvdxSynAttributes::TvdxSynAttributes(TovParser *parser, TvdxSynDialectStyles *dialects)
    : m_parser(parser), m_dialects(dialects)
{
    if (m_dialects)
        m_dialects->OnActiveChanged = [this] { UpdateSyntaxDialect(); };
}

TvdxSynAttributes::~TvdxSynAttributes()
{
    if (m_dialects)
        m_dialects->OnActiveChanged = nullptr;
}

void TvdxSynAttributes::SetCapacity(int value)
{
    if (value < Count())
        throw Exception(QStringLiteral("Invalid Capacity %1").arg(value));
    m_capacity = value;
}

qsizetype TvdxSynAttributes::lineLength(int index) const
{
    const qsizetype end = size_t(index) + 1 < m_starts.size() ? m_starts[size_t(index) + 1] : m_all.size();
    return end - m_starts[size_t(index)] - 2;
}

void TvdxSynAttributes::moveStarts(int from, qsizetype delta)
{
    for (size_t i = size_t(from); i < m_starts.size(); ++i)
        m_starts[i] += delta;
}

void TvdxSynAttributes::appendLine(qsizetype len)
{
    m_starts.push_back(m_all.size());
    m_all.append(len, char(vdxAttrUnknown));
    m_all.append(2, '\0');
}

QByteArrayView TvdxSynAttributes::LineView(int index) const
{
    return QByteArrayView(m_all.constData() + m_starts[size_t(index)], lineLength(index));
}

void TvdxSynAttributes::SetCount(int value)
{
    if (value < 0)
        throw Exception(QStringLiteral("Invalid count %1").arg(value));
    if (value > m_capacity)
        m_capacity = value;
    if (value < Count()) {
        Truncate(value);
        return;
    }
    while (Count() < value)
        appendLine(0);
}

void TvdxSynAttributes::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("Error Message"));
    m_updating = true;
    const qsizetype n = lineLength(index) + 2;
    m_all.remove(m_starts[size_t(index)], n);
    m_starts.erase(m_starts.begin() + index);
    moveStarts(index, -n);
    m_updating = false;
}

void TvdxSynAttributes::Truncate(int index)
{
    if (index < 0)
        index = 0;
    if (index < Count()) {
        // The buffer keeps its capacity for the lines lexed again next.
        m_all.truncate(m_starts[size_t(index)]);
        m_starts.resize(size_t(index));
    }
}

void TvdxSynAttributes::SetLineLen(int index, int newLen)
{
    PutLine(index, QByteArray(std::max(0, newLen), char(vdxAttrUnknown)));
}

void TvdxSynAttributes::PutLine(int index, const QByteArray &line)
{
    const qsizetype old = lineLength(index);
    m_all.replace(m_starts[size_t(index)], old, line);
    moveStarts(index + 1, line.size() - old);
}

QByteArray TvdxSynAttributes::GetAllAttributes() const { return m_all; }

void TvdxSynAttributes::SetAllAttributes(const QByteArray &attr)
{
    char *const buf = m_all.data();
    for (int i = 0; i < Count(); ++i) {
        const qsizetype at = m_starts[size_t(i)];
        if (at >= attr.size())
            break;
        // An empty line still has its line break; the break bytes stay.
        const qsizetype n = std::min<qsizetype>(lineLength(i), attr.size() - at);
        if (n > 0)
            std::copy(attr.constBegin() + at, attr.constBegin() + at + n, buf + at);
    }
}

void TvdxSynAttributes::UpdateSyntax(int endLine, const QStringList &text)
{
    endLine = std::min<int>(endLine, int(text.size()) - 1);
    if (endLine < 0 || endLine + 1 <= Count())
        return;
    m_updating = true;
    const int first = Count();
    if (endLine + 1 > m_capacity)
        m_capacity = endLine + 1;
    qsizetype total = m_all.size();
    for (int i = first; i <= endLine; ++i)
        total += text[i].size() + 2;
    m_all.reserve(total);
    m_starts.reserve(size_t(endLine) + 1);
    for (int i = first; i <= endLine; ++i)
        appendLine(text[i].size());
    const int len = int(m_all.size());
    // The store is the joined buffer: one pointer for the whole pass, as
    // indexing the array checks for sharing on every byte.
    char *const buf = m_all.data();
    // Restart before the last run of plain text, so that comments and
    // strings that span lines are lexed again as a whole.
    int start = 1;
    int i = len - 1;
    while (i >= 0 && quint8(buf[i]) != caText)
        --i;
    if (i >= 0) {
        while (i > 1 && quint8(buf[i - 1]) == caText)
            --i;
        start = std::max(1, i); // the byte before the run, 1-based
    }
    TovParser &p = *m_parser;
    TvdxAttributeStyles &styles = m_dialects->ActiveStyles();
    auto assign = [&](int from, int to, int value) { // 1-based, to exclusive
        for (int k = std::max(from, 1); k < to && k <= len; ++k)
            if (quint8(buf[k - 1]) > 31)
                buf[k - 1] = char(value);
    };
    p.SetPosition(start);
    while (p.Position() < len) {
        int from = p.Position();
        p.SkipSpaces();
        assign(from, p.Position(), caComment);
        from = p.Position();
        if (from > p.Size())
            break;
        const QStringView word = p.GetWordView();
        if (!word.isEmpty()) {
            assign(from, p.Position(),
                   styles.FindStyleIDByKeyword(word, p.IsKeyWord(word) ? caKeyword : caText));
        } else if (!p.GetNumber().isEmpty()) {
            assign(from, p.Position(), caNumber);
        } else if (!p.GetString().isEmpty()) {
            assign(from, p.Position(), caString);
        } else {
            p.SetPosition(from + 1);
            assign(from, from + 1, caText);
        }
    }
    m_updating = false;
}

void TvdxSynAttributes::UpdateSyntaxDialect()
{
    if (m_parser && m_dialects)
        vdxApplyDialectToParser(*m_parser, *m_dialects->ActiveDialicet());
    Truncate(0);
}
