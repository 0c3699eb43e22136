#include "report/vdxTemplateAsRead.h"

#include "core/vdPersistent.h"
#include "core/vdXML.h"
#include "core/vdxXMLSerializer.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <memory>

namespace {

std::unique_ptr<TvdXMLDocument> parse(const QByteArray &text)
{
    auto doc = std::make_unique<TvdXMLDocument>();
    doc->SetAutoIndent(true);
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    doc->LoadFromStream(buffer);
    return doc;
}

// An element that stands for an object of the report (as opposed to an
// item an object holds: its data sets, variables, styles).
bool isObject(const TvdXMLItem *item)
{
    if (item->Name().compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0)
        return true;
    const TvdClassInfo *cls = TvdClassRegistry::Instance().Find(item->Name());
    return cls && cls->isComponent;
}

// Names ignore case in a report.
QString key(const TvdXMLItem *item) { return item->GetProp(QStringLiteral("Name")).toLower(); }

// The objects below an element by name, the first of each name.
void indexObjects(TvdXMLItem *item, QHash<QString, TvdXMLItem *> &index)
{
    for (int i = 0; i < item->Count(); ++i) {
        TvdXMLItem *child = item->Items(i);
        if (!isObject(child))
            continue;
        if (const QString k = key(child); !k.isEmpty() && !index.contains(k))
            index.insert(k, child);
        indexObjects(child, index);
    }
}

bool sameTree(const TvdXMLItem *a, const TvdXMLItem *b)
{
    if (a->Name() != b->Name() || a->Text() != b->Text() || a->Value() != b->Value() || a->Count() != b->Count())
        return false;
    for (int i = 0; i < a->Count(); ++i)
        if (!sameTree(a->Items(i), b->Items(i)))
            return false;
    return true;
}

void copyInto(TvdXMLItem *parent, const TvdXMLItem *source, int index = -1)
{
    auto *item = new TvdXMLItem;
    item->SetName(source->Name());
    item->SetText(source->Text());
    item->SetValue(source->Value());
    if (index < 0 || index > parent->Count())
        parent->AddItem(item);
    else
        parent->InsertItem(index, item);
    for (int i = 0; i < source->Count(); ++i)
        copyInto(item, source->Items(i));
}

QHash<QString, QString> attributes(const TvdXMLItem *item, QStringList *order = nullptr)
{
    QHash<QString, QString> values;
    TvdxXMLSerializer::ForEachAttribute(item->Text(), [&](QStringView name, QStringView, QStringView) {
        const QString n = name.toString();
        values.insert(n.toLower(), item->GetProp(n));
        if (order)
            *order << n;
        return true;
    });
    return values;
}

// The items an element holds that are no objects, by element name.
QStringList heldItemNames(const TvdXMLItem *item)
{
    QStringList names;
    for (int i = 0; i < item->Count(); ++i)
        if (const TvdXMLItem *child = item->Items(i); !isObject(child) && !names.contains(child->Name(), Qt::CaseInsensitive))
            names << child->Name();
    return names;
}

QList<TvdXMLItem *> heldItems(const TvdXMLItem *item, const QString &name)
{
    QList<TvdXMLItem *> items;
    for (int i = 0; i < item->Count(); ++i)
        if (TvdXMLItem *child = item->Items(i); !isObject(child) && child->Name().compare(name, Qt::CaseInsensitive) == 0)
            items << child;
    return items;
}

class Merger {
public:
    Merger(TvdXMLDocument &read, TvdXMLDocument &written, TvdXMLDocument &now)
        : m_read(read.Root()), m_written(written.Root()), m_now(now.Root())
    {
        indexObjects(m_read, m_readIndex);
        indexObjects(m_written, m_writtenIndex);
        indexObjects(m_now, m_nowIndex);
    }

    void Run()
    {
        patch(m_read, m_written, m_now);
        walk(m_now, m_read);
        for (auto it = m_writtenIndex.cbegin(); it != m_writtenIndex.cend(); ++it)
            if (!m_nowIndex.contains(it.key()))
                if (TvdXMLItem *gone = m_readIndex.value(it.key()))
                    m_drop.insert(gone);
        // Each dropped subtree once, from its top.
        QList<TvdXMLItem *> tops;
        for (TvdXMLItem *item : std::as_const(m_drop)) {
            bool below = false;
            for (TvdXMLItem *p = item->Parent(); p && !below; p = p->Parent())
                below = m_drop.contains(p);
            if (!below)
                tops << item;
        }
        qDeleteAll(tops);
    }

private:
    // What changed between written and now, applied to read: its attributes
    // and the items it holds.
    static void patch(TvdXMLItem *read, const TvdXMLItem *written, const TvdXMLItem *now)
    {
        const QHash<QString, QString> before = attributes(written);
        QStringList order;
        const QHash<QString, QString> after = attributes(now, &order);
        for (const QString &name : std::as_const(order)) {
            const QString value = after.value(name.toLower());
            if (!before.contains(name.toLower()) || before.value(name.toLower()) != value)
                read->SetProp(name, value);
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!after.contains(it.key()))
                read->DeleteProp(it.key());
        if (written->Value() != now->Value())
            read->SetValue(now->Value());
        QStringList names = heldItemNames(written);
        for (const QString &n : heldItemNames(now))
            if (!names.contains(n, Qt::CaseInsensitive))
                names << n;
        for (const QString &n : std::as_const(names)) {
            const QList<TvdXMLItem *> was = heldItems(written, n), is = heldItems(now, n);
            bool same = was.size() == is.size();
            for (qsizetype i = 0; same && i < was.size(); ++i)
                same = sameTree(was.at(i), is.at(i));
            if (same)
                continue;
            // Held items come before the objects.
            const QList<TvdXMLItem *> old = heldItems(read, n);
            int at = old.isEmpty() ? 0 : read->IndexOf(old.first());
            qDeleteAll(old);
            for (const TvdXMLItem *item : is)
                copyInto(read, item, at++);
        }
    }

    // The objects below now, each with the element of its parent in read.
    void walk(const TvdXMLItem *now, TvdXMLItem *readParent)
    {
        for (int i = 0; i < now->Count(); ++i) {
            const TvdXMLItem *child = now->Items(i);
            if (!isObject(child))
                continue;
            const QString k = key(child);
            // An object without a name cannot be told from another: the
            // file keeps what it held.
            if (k.isEmpty())
                continue;
            const TvdXMLItem *written = m_writtenIndex.value(k);
            TvdXMLItem *read = m_readIndex.value(k);
            const bool moved = written && read && key(written->Parent()) != key(now);
            if (written && read && !moved && !m_drop.contains(read)) {
                patch(read, written, child);
                walk(child, read);
                continue;
            }
            // As read on loading but not in the file (made by the load): only
            // a change puts it there.
            if (written && !read && sameTree(written, child))
                continue;
            // Added or moved: written whole where it is now; what the file
            // held of it, or of objects moved in with it, goes.
            if (read)
                m_drop.insert(read);
            QHash<QString, TvdXMLItem *> inside;
            indexObjects(const_cast<TvdXMLItem *>(child), inside);
            for (auto it = inside.cbegin(); it != inside.cend(); ++it)
                if (TvdXMLItem *old = m_readIndex.value(it.key()))
                    m_drop.insert(old);
            copyInto(readParent, child);
        }
    }

    TvdXMLItem *m_read;
    TvdXMLItem *m_written;
    TvdXMLItem *m_now;
    QHash<QString, TvdXMLItem *> m_readIndex, m_writtenIndex, m_nowIndex;
    QSet<TvdXMLItem *> m_drop;
};

} // namespace

QByteArray TvdxTemplateAsRead::Merge(const QByteArray &now) const
{
    const std::unique_ptr<TvdXMLDocument> read = parse(m_read), written = parse(m_written), current = parse(now);
    Merger(*read, *written, *current).Run();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    read->SaveToStream(out);
    return out.buffer();
}
