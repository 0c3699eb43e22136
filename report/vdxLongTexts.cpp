#include "report/vdxLongTexts.h"

#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_memo.h"

#include <utility>

namespace {

// Root, then every object below it in child order: the places of a tree.
QList<TvdxComponent *> placesOf(TvdxComponent *root, bool below)
{
    QList<TvdxComponent *> list{root};
    if (below)
        list += root->GetAllObjects();
    return list;
}

} // namespace

bool TvdxLongTexts::LinesReadBack(const QStringList &lines)
{
    // Written joined by line breaks without the last one; read, split at
    // every break, a final one adding no line.
    if (lines.isEmpty() || lines.last().isEmpty())
        return false;
    for (const QString &line : lines)
        if (line.contains(u'\r') || line.contains(u'\n'))
            return false;
    return true;
}

bool TvdxLongTexts::Takes(const TvdxCustomMemoView *memo)
{
    if (!memo || !memo->TextIsLines())
        return false;
    const QStringList &lines = const_cast<TvdxCustomMemoView *>(memo)->Lines();
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size();
    return size >= vdxLongText && LinesReadBack(lines);
}

TvdxLongTexts::TvdxLongTexts(TvdxComponent *root, bool below) : m_below(below)
{
    if (!root)
        return;
    const QList<TvdxComponent *> places = placesOf(root, below);
    for (int i = 0; i < places.size(); ++i) {
        auto *memo = qobject_cast<TvdxCustomMemoView *>(places[i]);
        if (!Takes(memo))
            continue;
        m_taken.append({i, memo, memo->metaObject(), memo->Name(), std::exchange(memo->Lines(), QStringList())});
    }
}

TvdxLongTexts::~TvdxLongTexts() { PutBack(); }

void TvdxLongTexts::PutBack()
{
    if (std::exchange(m_back, true))
        return;
    for (const Taken &t : std::as_const(m_taken))
        if (t.memo)
            t.memo->Lines() = t.lines;
}

void TvdxLongTexts::GiveTo(TvdxComponent *root) const
{
    if (!root || m_taken.isEmpty())
        return;
    const QList<TvdxComponent *> places = placesOf(root, m_below);
    // The root read back is the one written, whatever its name; any other
    // object at the same place must have the name too.
    auto same = [](const Taken &t, TvdxComponent *c, bool byName) {
        return c && c->metaObject() == t.meta && (!byName || c->Name() == t.name);
    };
    for (const Taken &t : m_taken) {
        TvdxComponent *to = t.place < places.size() ? places[t.place] : nullptr;
        if (!same(t, to, t.place > 0)) {
            to = nullptr;
            for (TvdxComponent *c : places)
                if (same(t, c, true)) {
                    to = c;
                    break;
                }
        }
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(to))
            memo->Lines() = t.lines;
    }
}
