/*
 * Stores style declarations and the rules of a style sheet, and answers lookups in both. A
 * declaration list is three parallel lists of keys, values and attribute codes, with an index over
 * the codes that is built on the first question after a change. AddText cuts sheet text into
 * blocks and SetValuesFromText cuts a block into declarations; append then files the finished rule
 * under its selector. Duplicates are kept at both levels, and lookups find the first.
 */
#include "svg/vdSVGCSS.h"

#include <QIODevice>

void TvdxCSSStyle::Clear()
{
    // The name stays; the declarations go and the index is marked stale.
    m_keys.clear();
    m_values.clear();
    m_codes.clear();
    m_index.valid = false;
}

void TvdxCSSStyle::buildIndex() const
{
    m_index.set.reset();
    m_index.at.clear();
    int xlink = -1;
    for (qsizetype i = 0; i < m_codes.size(); ++i) {
        const int code = m_codes[i];
        if (code >= 0) {
            const auto a = TSVGAttribute(code);
            // The first position of an attribute is kept: with fill at positions 0 and 2, the
            // index answers 0.
            if (!m_index.set.test(a)) {
                m_index.set.set(a);
                m_index.at.append({a, int(i)});
            }
        } else if (code == -2 && xlink < 0) {
            xlink = int(i);
        }
    }
    // Decided after the loop because a plain href wins wherever it stands: xlink:href at 0 and
    // href at 1 give 1.
    if (xlink >= 0 && !m_index.set.test(at_href)) {
        m_index.set.set(at_href);
        m_index.at.append({at_href, xlink});
    }
    m_index.valid = true;
}

// Scans the key texts rather than the index, so names that are no known attribute are found too.
int TvdxCSSStyle::indexOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TvdxCSSStyle::GetStyle(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_values.at(i);
}

bool TvdxCSSStyle::IsHasKey(const QString &key) const { return indexOf(key) >= 0; }

void TvdxCSSStyle::SetStyle(const QString &key, const QString &value) { SetStyle(SVGName(key), value); }

void TvdxCSSStyle::SetStyle(const TSVGName &key, const QString &value)
{
    if (key.Text.isEmpty() || value.isEmpty())
        return;
    // The three lists must grow together: buildIndex takes a position in the codes and
    // AttributeValue reads the values with it.
    m_keys.append(key.Text);
    m_values.append(value);
    m_codes.append(key.XLinkHref ? int16_t(-2) : key.Attribute);
    m_index.valid = false;
}

void TvdxCSSStyle::SetPrefixStyle(const QString &index, const QString &value)
{
    // Without this check an empty name would still store the bare prefixes as keys.
    if (index.isEmpty() || value.isEmpty())
        return;
    SetStyle(index, value);
    for (const char *prefix : {"-webkit-", "-moz-", "-ms-", "-o-"})
        SetStyle(QLatin1String(prefix) + index, value);
}

// Each piece is split at its first colon, so "a:b:c" gives key "a" and value "b:c". Pieces without
// a colon are skipped, and SetStyle drops empty keys and values.
void TvdxCSSStyle::SetValuesFromText(const QString &text)
{
    QStringView rest = QStringView(text).trimmed();
    while (!rest.isEmpty()) {
        const qsizetype semi = rest.indexOf(u';');
        const QStringView decl = semi < 0 ? rest : rest.left(semi);
        rest = semi < 0 ? QStringView() : rest.mid(semi + 1).trimmed();
        const qsizetype colon = decl.indexOf(u':');
        if (colon < 0)
            continue;
        SetStyle(SVGName(decl.left(colon).trimmed()), decl.mid(colon + 1).trimmed().toString());
    }
}

QString TvdxCSSStyle::Text(bool formatted) const
{
    QString out;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_values.at(i).isEmpty())
            continue;
        if (formatted)
            out += QLatin1String("\r\n\t");
        out += m_keys.at(i);
        out += formatted ? QLatin1String(": ") : QLatin1String(":");
        out += m_values.at(i);
        // A value set directly may bring its own semicolon; it is not doubled.
        if (!out.endsWith(u';'))
            out += u';';
    }
    return out;
}

void TvdxCSSStyle::AssignTo(TvdxCSSStyle &dest) const
{
    // Appending a list to itself would double every declaration.
    if (&dest == this)
        return;
    dest.m_name = m_name;
    // Copied declarations land behind those the target already has, so the target's own win.
    dest.m_keys += m_keys;
    dest.m_values += m_values;
    dest.m_codes.append(m_codes.constData(), m_codes.size());
    dest.m_index.valid = false;
}

// ---------------------------------------------------------------------------

void TvdxCSSList::Clear()
{
    // The maps hold plain pointers into the rules freed here, so they have to be emptied along
    // with them.
    m_styles.clear();
    m_byName.clear();
    m_byId.clear();
    m_byClass.clear();
    m_elementIds.clear();
    m_byElement.fill(nullptr);
    m_universal = nullptr;
}

TvdxCSSStyle *TvdxCSSList::GetStyle(int index) const
{
    return index >= 0 && index < Count() ? m_styles[size_t(index)].get() : nullptr;
}

TvdxCSSStyle *TvdxCSSList::GetStyleByName(const QString &name) const { return find(m_byName, name); }

// The list owns the rule; the maps point to it, which stays valid when the vector grows because
// each rule is its own allocation. The name must be set beforehand, since it decides where the
// rule is filed.
TvdxCSSStyle *TvdxCSSList::append(std::unique_ptr<TvdxCSSStyle> style)
{
    TvdxCSSStyle *s = style.get();
    m_styles.push_back(std::move(style));
    const QString &name = s->Name();
    // A repeated selector stays in the list and is saved, but lookups by selector keep answering
    // the first rule.
    if (!m_byName.emplace(name, s).second)
        return s;
    // "#a" is filed by id as "a", while "rect#a" merely records that id "a" occurs with an element
    // kind.
    const qsizetype hash = name.indexOf(u'#');
    if (hash == 0)
        m_byId.emplace(name.mid(1), s);
    else if (hash > 0)
        m_elementIds.insert(name.mid(hash + 1));
    else if (name.startsWith(u'.'))
        m_byClass.emplace(name.mid(1), s);
    else if (name == QLatin1String("*"))
        m_universal = s;
    else if (TSVGElement kind; SVGElementByName(name, kind))
        m_byElement[kind] = s;
    return s;
}

int TvdxCSSList::AddText(const QString &sheet)
{
    // Comments, each up to the next "*/"; an unterminated one stays. One
    // pass, so that many comments cost no more than their text.
    QString s;
    s.reserve(sheet.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = sheet.indexOf(QLatin1String("/*"), from);
        const qsizetype close = open < 0 ? -1 : sheet.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0) {
            s += QStringView(sheet).mid(from);
            break;
        }
        s += QStringView(sheet).mid(from, open - from);
        from = close + 2;
    }
    // In "a{b:c}d{e:f}" the first block opens at 1 and closes at 5, and the next selector starts
    // at 6. A block without a closing brace ends the loop and is not added.
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = s.indexOf(u'{', pos);
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        AddName(s.mid(pos, open - pos).trimmed(), s.mid(open + 1, close - open - 1).trimmed());
        pos = close + 1;
    }
    return -1;
}

TvdxCSSStyle *TvdxCSSList::AddName(const QString &name, const QString &values)
{
    auto style = std::make_unique<TvdxCSSStyle>();
    style->SetName(name);
    style->SetValuesFromText(values);
    return append(std::move(style));
}

QString TvdxCSSList::AddStyle(std::unique_ptr<TvdxCSSStyle> style)
{
    // The text leaves out the selector, so declarations alone decide equality, including their
    // order.
    const QString text = style->Text(false);
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i]->Text(false) == text)
            return QLatin1Char('s') + QString::number(i);
    // The size is read before appending, so the number is the new rule's index: with three rules
    // held, the selector is ".s3" and the answer "s3".
    const QString name = QLatin1Char('s') + QString::number(m_styles.size());
    style->SetName(QLatin1Char('.') + name);
    append(std::move(style));
    return name;
}

void TvdxCSSList::Assign(const TvdxCSSList &source)
{
    // Clear would otherwise empty the very list being copied.
    if (&source == this)
        return;
    Clear();
    // Selectors are kept: the copied tree looks its rules up by them.
    for (const auto &s : source.m_styles)
        append(std::make_unique<TvdxCSSStyle>(*s));
}

void TvdxCSSList::Save(QIODevice &stream, bool formatted) const
{
    QString out;
    const QLatin1String br = formatted ? QLatin1String("\r\n") : QLatin1String("");
    // Unformatted, a rule ".a" with fill red is written as ".a{fill:red;}".
    for (const auto &s : m_styles)
        out += s->Name() + br + u'{' + s->Text(formatted) + br + u'}' + br;
    stream.write(out.toUtf8());
}
