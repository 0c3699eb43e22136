// What the engine refuses before a run, and what it can say after a run
// that made no page or printed no row.
#include "engine/vdxEngine.h"

#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "platform/Exception.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace {

// A subreport's page runs inside the band that shows it, a few stack
// frames per level; real templates nest a handful.
constexpr int kMaxSubreportDepth = 32;
// Bands shown by subreports below one band of a page that prints on its
// own, their runs counted too: two subreports a level, twenty levels down,
// are a million runs; three levels of 400 rows, 64 million bands.
constexpr qint64 kMaxSubreportWork = 100000;

QString subreportChain(const QList<TvdxSubreport *> &chain, const QList<TvdxReportPage *> &pages = {})
{
    QStringList parts;
    for (qsizetype i = 0; i < chain.size(); ++i)
        parts << QStringLiteral("%1 (%2)").arg(chain[i]->Name(),
                                               (i < pages.size() ? pages[i] : chain[i]->SubPage())->Name());
    return parts.join(QStringLiteral(" → "));
}

// Subreports anywhere on the page (in bands, tables and other containers)
// that show a page.
QList<TvdxSubreport *> subreportsOn(const TvdxReportPage *page)
{
    QList<TvdxSubreport *> list;
    for (TvdxComponent *c : page->GetAllObjects())
        if (auto *s = qobject_cast<TvdxSubreport *>(c); s && s->SubPage())
            list.append(s);
    return list;
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

QString dataSetName(const TvdxDataSet *ds)
{
    return ds->UserName().isEmpty() ? ds->Name() : ds->UserName();
}

} // namespace

QString vdxNoRowsMessage(const QStringList &dataSetNames)
{
    return QStringLiteral("no rows: nothing printed (data set%1 %2)")
        .arg(dataSetNames.size() == 1 ? QString() : QStringLiteral("s"), quotedNames(dataSetNames));
}

// ---------------------------------------------------------------------------
bool TvdxEngine::checkNesting(const QList<TvdxReportPage *> &pages)
{
    return checkSubreports(pages) && checkChildChains(pages);
}

bool TvdxEngine::checkSubreports(const QList<TvdxReportPage *> &pages)
{
    QHash<const TvdxReportPage *, QList<TvdxSubreport *>> shows;
    for (TvdxReportPage *page : pages)
        shows.insert(page, subreportsOn(page));
    // Pages looked at whole: the longest chain of subreports below each.
    QHash<const TvdxReportPage *, QList<TvdxSubreport *>> deepest;
    QList<const TvdxReportPage *> pagePath;
    QList<TvdxSubreport *> path;
    QString error;
    const std::function<bool(const TvdxReportPage *)> visit = [&](const TvdxReportPage *page) {
        pagePath.append(page);
        QList<TvdxSubreport *> longest;
        for (TvdxSubreport *s : shows.value(page)) {
            const TvdxReportPage *next = s->SubPage();
            path.append(s);
            if (pagePath.contains(next)) {
                error = QStringLiteral("Subreports show a page inside itself: %1").arg(subreportChain(path));
                return false;
            }
            const auto known = deepest.constFind(next);
            const qsizetype below = known != deepest.cend() ? known->size() : 0;
            if (path.size() + below > kMaxSubreportDepth) {
                error = QStringLiteral("Subreports nest deeper than %1 levels: %2")
                            .arg(kMaxSubreportDepth)
                            .arg(subreportChain(path + (known != deepest.cend() ? *known : QList<TvdxSubreport *>())));
                return false;
            }
            if (known == deepest.cend() && !visit(next))
                return false;
            const QList<TvdxSubreport *> chain = QList<TvdxSubreport *>{s} + deepest.value(next);
            if (chain.size() > longest.size())
                longest = chain;
            path.removeLast();
        }
        pagePath.removeLast();
        deepest.insert(page, longest);
        return true;
    };
    // Pages that print on their own first: a chain then starts where a run would.
    QList<TvdxReportPage *> starts;
    for (TvdxReportPage *page : pages)
        if (!page->IsSubReport())
            starts.append(page);
    for (TvdxReportPage *page : pages)
        if (page->IsSubReport())
            starts.append(page);
    for (TvdxReportPage *page : std::as_const(starts))
        if (!deepest.contains(page) && !visit(page)) {
            FReport->AddError(error);
            return false;
        }
    return true;
}

bool TvdxEngine::checkChildChains(const QList<TvdxReportPage *> &pages)
{
    TvdxChildChains chains;
    for (TvdxReportPage *page : pages)
        for (TvdxComponent *c : page->Objects().List())
            if (auto *band = qobject_cast<TvdxBand *>(c))
                if (const QString fault = chains.Fault(band); !fault.isEmpty()) {
                    m_steps += chains.Links();
                    FReport->AddError(fault);
                    return false;
                }
    m_steps += chains.Links();
    return true;
}

void TvdxEngine::runSubreport(TvdxSubreport *sub)
{
    // Pages are kept as they were when shown: a script may point a
    // subreport elsewhere while its page runs.
    TvdxReportPage *page = sub->SubPage();
    const auto chain = [&] {
        return subreportChain(m_showing + QList<TvdxSubreport *>{sub}, m_showingPages + QList<TvdxReportPage *>{page});
    };
    if (page == m_ownPage || m_showingPages.contains(page))
        throw Exception(QStringLiteral("Subreports show a page inside itself: %1").arg(chain()));
    if (m_showing.size() >= kMaxSubreportDepth)
        throw Exception(QStringLiteral("Subreports nest deeper than %1 levels: %2").arg(kMaxSubreportDepth).arg(chain()));
    if (m_showing.isEmpty())
        m_subreportWork = 0;
    countSubreportWork(sub, page);
    m_showing.append(sub);
    m_showingPages.append(page);
    struct Leave {
        TvdxEngine *e;
        ~Leave()
        {
            e->m_showing.removeLast();
            e->m_showingPages.removeLast();
        }
    } leave{this};
    runDataBands(page);
}

void TvdxEngine::countSubreportWork(TvdxSubreport *sub, TvdxReportPage *page)
{
    if (++m_subreportWork <= kMaxSubreportWork)
        return;
    QList<TvdxSubreport *> chain = m_showing;
    QList<TvdxReportPage *> pages = m_showingPages;
    if (sub) {
        chain.append(sub);
        pages.append(page);
    }
    throw Exception(QStringLiteral("Subreports show more than %1 bands inside one band of %2: %3")
                        .arg(kMaxSubreportWork)
                        .arg(m_ownPage ? m_ownPage->Name() : QString(), subreportChain(chain, pages)));
}

// ---------------------------------------------------------------------------
QString TvdxEngine::NoRowsReason()
{
    if (m_dataRows != 0 || m_runDataSets.isEmpty())
        return QString();
    return vdxNoRowsMessage(m_runDataSets);
}

QString TvdxEngine::NoPageReason()
{
    // Pages loaded rather than made.
    if (m_dataRows < 0)
        return QStringLiteral("The prepared report holds no page");
    QStringList subreportPages, hiddenPages;
    bool any = false, prints = false;
    for (int i = 0; i < FReport->PagesCount(); ++i) {
        auto *page = qobject_cast<TvdxReportPage *>(FReport->Pages(i));
        if (!page)
            continue;
        any = true;
        if (page->IsSubReport())
            subreportPages << page->Name();
        else if (!page->Visible())
            hiddenPages << page->Name();
        else
            prints = true;
    }
    QString why;
    if (!any)
        why = QStringLiteral("the template has no report page");
    else if (!prints && hiddenPages.isEmpty())
        why = QStringLiteral("every report page prints only inside a subreport (%1)")
                  .arg(subreportPages.join(QStringLiteral(", ")));
    else if (!prints && subreportPages.isEmpty())
        why = QStringLiteral("every report page is hidden (%1)").arg(hiddenPages.join(QStringLiteral(", ")));
    else if (!prints)
        why = QStringLiteral("every report page is hidden (%1) or prints only inside a subreport (%2)")
                  .arg(hiddenPages.join(QStringLiteral(", ")), subreportPages.join(QStringLiteral(", ")));
    else if (m_dataRows == 0 && !m_runDataSets.isEmpty())
        why = QStringLiteral("data set%1 %2 %3 no rows")
                  .arg(m_runDataSets.size() == 1 ? QString() : QStringLiteral("s"), quotedNames(m_runDataSets),
                       m_runDataSets.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    else
        why = QStringLiteral("its pages had nothing to print");
    return QStringLiteral("The report makes no page: ") + why;
}

void TvdxEngine::noteDataSet(const TvdxDataSet *ds)
{
    // Once per detail run of every master row: the few sets are told apart
    // by address, and named once.
    if (m_runDataSetsSeen.contains(ds))
        return;
    m_runDataSetsSeen.append(ds);
    const QString name = dataSetName(ds);
    if (!m_runDataSets.contains(name))
        m_runDataSets.append(name);
}
