/*
 * Collects the texts that report objects produce while a report is built, filed by object name,
 * and lets some of them be worked out at a later moment. Add files a text and queues its entry
 * when the entry's process mode is not the default. ProcessExpressions and ProcessObject take
 * matching entries off the queue and let the view behind them fill in the texts. The m_processing
 * flag is set during such a pass and opens waiting texts, which otherwise read as empty. The texts
 * can be written to XML and read back.
 */
#include "report/vdxClass_postprocessor.h"

#include "core/vdXML.h"
#include "core/vdxCrossCast.h"

int TvdxMacrosItem::AddObject(const QString &s, int mark, bool supressed)
{
    // A suppressed repeat gets the index of the text before it: "A", "A" answers 0 and 0. With
    // NeedReset set in between, the second "A" is stored anew and answers 1.
    if (supressed && !m_items.isEmpty() && !NeedReset && s == m_items.last())
        return int(m_items.size()) - 1;
    m_items.append(s);
    m_marks.append(mark);
    NeedReset = false;
    return int(m_items.size()) - 1;
}

QString TvdxMacrosItem::GetItem(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QString();
    // Mark 1 means the text is final. A waiting text, mark 0, shows itself just during a
    // processing pass of the parent.
    if (m_marks.at(index) == 1 || (m_parent && m_parent->Processing()))
        return m_items.at(index);
    return QString();
}

void TvdxMacrosItem::SetItem(int index, const QString &value)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = value;
    // Writing settles a text just during a pass; outside one, the text changes but goes on
    // waiting.
    if (m_parent && m_parent->Processing())
        m_marks[index] = 1;
}

void TvdxPostProcessor::Clear()
{
    for (auto &e : m_macroses)
        delete e.second;
    // The map owns the items and the queue points to the same ones, so both are emptied together.
    m_macroses.clear();
    m_processList.clear();
    m_groupLevel = 0;
    m_dataLevel = 0;
}

TvdxMacrosItem *TvdxPostProcessor::Find(const QString &name) const
{
    // Asked for every placed object: most reports have nothing here.
    if (m_macroses.isEmpty())
        return nullptr;
    auto it = m_macroses.constFind(key(name));
    return it == m_macroses.constEnd() ? nullptr : it->second;
}

QStringList TvdxPostProcessor::Names() const
{
    QStringList names;
    for (const auto &e : m_macroses)
        names << e.first;
    return names;
}

int TvdxPostProcessor::Add(const QString &bandName, const QString &name, const QString &content,
                           TvdxProcessAtMode processMode, TvdxComponent *component, bool supressed, bool empty)
{
    // The first call for a name fixes mode, component and levels. Later calls just add texts,
    // which is why the tests below read item->ProcessAt and not the argument.
    TvdxMacrosItem *item = Find(name);
    if (!item) {
        item = new TvdxMacrosItem(this);
        item->ProcessAt = processMode;
        item->BaseComponent = component;
        item->GroupLevel = m_groupLevel;
        item->DataLevel = m_dataLevel;
        m_macroses.insert(key(name), {name, item});
    }
    if (!bandName.isEmpty() && item->BandName.isEmpty())
        item->BandName = bandName;
    // Comparing the counts tells a newly stored text from a suppressed repeat, since AddObject
    // answers a valid index for both.
    const int before = item->Count();
    const int index = item->AddObject(content, item->ProcessAt == TvdxObjectProcessing::paDefault ? 1 : 0, supressed);
    const bool added = item->Count() > before;
    if (added && empty)
        item->SetItem(index, QString());
    // Compared with the last queued entry alone: adding for A, A, B, A queues A, B, A.
    if (item->ProcessAt != TvdxObjectProcessing::paDefault && added
        && (m_processList.isEmpty() || m_processList.last() != item))
        m_processList.append(item);
    return index;
}

void TvdxPostProcessor::ProcessExpressions(TvdxReport *report, TvdxBand *, TvdxProcessAtMode processMode)
{
    m_processing = true;
    try {
        // The index moves on just for entries that stay; removing one brings the next to the same
        // position.
        for (int i = 0; i < m_processList.size();) {
            TvdxMacrosItem *item = m_processList.at(i);
            bool match = item->ProcessAt != TvdxObjectProcessing::paDefault && item->ProcessAt == processMode;
            if (match && processMode == TvdxObjectProcessing::paDataFinished)
                match = item->DataLevel == m_dataLevel;
            if (match && processMode == TvdxObjectProcessing::paGroupFinished) {
                auto *v = qobject_cast<TvdxView *>(item->BaseComponent);
                const int level = v ? v->Processing()->GroupLevel() : 0;
                // A view with its own group level is matched by that level. Level 0 means the
                // level that was current when the entry was made: an entry made at level 2 is then
                // due when group 2 finishes.
                match = level == m_groupLevel || (level == 0 && item->GroupLevel == m_groupLevel);
            }
            if (!match) {
                ++i;
                continue;
            }
            if (auto *v = qobject_cast<TvdxView *>(item->BaseComponent))
                v->ProcessDictionary(item, report, this);
            // Removed after the view has run, so an entry whose processing throws stays queued.
            m_processList.removeAt(i);
        }
    } catch (...) {
        // Left set, the flag would make GetItem show waiting texts outside a pass.
        m_processing = false;
        throw;
    }
    // Done after the loop, because the matching above reads m_groupLevel.
    if (processMode == TvdxObjectProcessing::paGroupFinished)
        LeaveGroup();
    m_processing = false;
}

void TvdxPostProcessor::ProcessObject(TvdxReport *report, TvdxComponent *component)
{
    // Looks at neither mode nor levels: the first waiting entry of the component is processed at
    // once, and the search ends there.
    for (int i = 0; i < m_processList.size(); ++i) {
        TvdxMacrosItem *item = m_processList.at(i);
        if (item->ProcessAt == TvdxObjectProcessing::paDefault || item->BaseComponent != component)
            continue;
        m_processing = true;
        try {
            if (auto *v = qobject_cast<TvdxView *>(component))
                v->ProcessDictionary(item, report, this);
        } catch (...) {
            m_processing = false;
            throw;
        }
        m_processing = false;
        m_processList.removeAt(i);
        return;
    }
}

bool TvdxPostProcessor::LoadValue(TvdxComponent *component)
{
    if (!component || component->Name().isEmpty())
        return false;
    // Asked for every object of every page built: most hold nothing here.
    TvdxMacrosItem *item = Find(component->Name());
    if (!item)
        return false;
    auto *v = vdxCrossCast<TvdxView>(component);
    if (!v)
        return false;
    return v->LoadContentFromDictionary(nullptr, item);
}

void TvdxPostProcessor::ResetDuplicates(const QString &bandName)
{
    for (auto &e : m_macroses)
        if (bandName.isEmpty() || e.second->BandName == bandName)
            e.second->NeedReset = true;
}

void TvdxPostProcessor::ResetSuppressed()
{
    for (auto &e : m_macroses) {
        e.second->LastIndex = -1;
        e.second->Component = nullptr;
    }
}

const QStringList *TvdxPostProcessor::GetMacroList(const QString &name) const
{
    TvdxMacrosItem *item = Find(name);
    // The list belongs to the entry, so the pointer is no longer valid after Clear.
    return item ? &item->Texts() : nullptr;
}

void TvdxPostProcessor::SaveToXML(TvdXMLItem *item) const
{
    for (const auto &e : m_macroses) {
        TvdXMLItem *x = item->Add(e.first);
        // Just the texts are saved, without marks, modes or levels.
        for (const QString &t : e.second->Texts())
            x->Add(QStringLiteral("i"))->SetText(QStringLiteral("cnt=\"") + EscapeXMLAttr(t) + QLatin1Char('"'));
    }
}

void TvdxPostProcessor::LoadFromXML(TvdXMLItem *item)
{
    for (int i = 0; i < item->Count(); ++i) {
        TvdXMLItem *x = item->Items(i);
        if (x->Name().isEmpty())
            continue;
        TvdxMacrosItem *m = Find(x->Name());
        if (!m) {
            // No parent is needed: the texts are added with mark 1, so GetItem shows them without
            // a processing pass.
            m = new TvdxMacrosItem(nullptr);
            m_macroses.insert(key(x->Name()), {x->Name(), m});
        }
        for (int j = 0; j < x->Count(); ++j)
            m->AddObject(x->Items(j)->GetProp(QStringLiteral("cnt")), 1, false);
    }
    // The source node is emptied once read, so its content cannot be loaded from it twice.
    item->Clear();
}
