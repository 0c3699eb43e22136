#include "core/vdXMLReadBack.h"

#include "core/vdXML.h"

#include <vector>

namespace {

// Names the writer puts as they are and the reader takes whole.
bool plainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
              || c == u'.' || c == u'-' || c == u':'))
            return false;
    }
    return true;
}

// The writer's UTF-8 has no place for a surrogate without its partner.
bool hasLoneSurrogate(const QString &s)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    for (qsizetype i = 0, n = s.size(); i < n; ++i) {
        if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            ++i;
        else if (QChar::isSurrogate(p[i]))
            return true;
    }
    return false;
}

// What the reader takes of an element's tag: an attribute text that ends in
// a blank or a slash, holds a bracket or the unloading marker reads back
// otherwise (the marker is looked for loosely: a false alarm only costs the
// text route).
bool textReadsBack(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QChar last = text.back();
    if (last == u' ' || last == u'/' || text.contains(u'<') || text.contains(u'>') || hasLoneSurrogate(text))
        return false;
    for (qsizetype i = text.indexOf(QLatin1String("=\"0\"")); i >= 0; i = text.indexOf(QLatin1String("=\"0\""), i + 1))
        if (i >= 2 && (text.at(i - 2).unicode() | 0x20) == u'l' && (text.at(i - 1).unicode() | 0x20) == u'd')
            return false;
    return true;
}

bool itemReadsBack(const TvdXMLItem *item)
{
    if (item->Unloadable() || !item->Loaded() || !plainName(item->Name()) || !textReadsBack(item->Text()))
        return false;
    // The writer keeps an element's content only when it has no children.
    if (!item->Value().isEmpty() && (item->Count() > 0 || hasLoneSurrogate(item->Value())))
        return false;
    return true;
}

} // namespace

bool vdXMLAsReadBack(TvdXMLItem *root)
{
    std::vector<TvdXMLItem *> items{root};
    for (size_t i = 0; i < items.size(); ++i) {
        TvdXMLItem *item = items[i];
        if (!itemReadsBack(item))
            return false;
        for (int k = 0; k < item->Count(); ++k)
            items.push_back(item->Items(k));
    }
    // The blank between name and attributes is the writer's own unless the
    // text brings one: the reader drops one either way.
    for (TvdXMLItem *item : items)
        if (item->Text().startsWith(u' '))
            item->SetText(item->Text().mid(1));
    return true;
}
