// Shared by the table tests: a table on a band, a report over a real SQLite
// file with a page of a chosen size, and what the export loop hands a
// trace filter, cut into the table parts it shows.
#pragma once
#include "engine/vdxPreviewPages.h"
#include "core/vdxVariables.h"
#include "engine/vdxTraceExport.h"
#include "objects/table/vdxTableObject.h"
#include "report/vdxClass.h"
#include "report/vdxClass_options.h"
#include "report/vdxDBSet.h"
#include "tests/common/TestSupport.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <memory>
#include <ostream>

// Readable lists in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace tabletest {

// A table of cols x rows at (10, 5) on a band of a report.
struct Grid {
    vdtest::ViewSheet sheet;
    TvdxTableObject *table;
    Grid(int cols, int rows)
    {
        table = new TvdxTableObject(sheet.band);
        table->SetName(QStringLiteral("TableObject1"));
        table->SetLeft(10);
        table->SetTop(5);
        table->SetColumnCount(cols);
        table->SetRowCount(rows);
        table->UpdateBounds();
    }
};

inline bool haveSqlite() { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }

// A report with one page (margins 0, the given printable size in pixels)
// and the tables of a SQLite file as data sets named like the tables.
struct SqliteReport {
    vdtest::TempDir dir;
    QString dbFile;
    std::vector<std::unique_ptr<TvdxSqlDataSet>> queries;
    std::vector<std::unique_ptr<TvdxDBDataset>> dataSets;
    std::unique_ptr<TvdxReport> report = std::make_unique<TvdxReport>();
    TvdxReportPage *page = nullptr;

    // False when the database could not be made.
    bool create(const QByteArray &sql, const QStringList &tables, double widthPx = 700, double heightPx = 1000)
    {
        dbFile = dir.file(QStringLiteral("data.db"));
        if (!vdtest::runSqlite(dbFile, sql))
            return false;
        for (const QString &t : tables) {
            auto q = std::make_unique<TvdxSqlDataSet>();
            q->SetDatabaseFile(dbFile);
            q->SetSQL(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
            auto ds = std::make_unique<TvdxDBDataset>(nullptr);
            ds->SetUserName(t);
            ds->SetDataSet(q.get());
            report->DataSets()->Add(ds.get());
            queries.push_back(std::move(q));
            dataSets.push_back(std::move(ds));
        }
        report->EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
        // The template objects stay the ones the test holds.
        report->EngineOptions()->SetDestroyForms(false);
        page = new TvdxReportPage(report.get());
        page->SetName(QStringLiteral("Page1"));
        page->SetLeftMargin(0);
        page->SetRightMargin(0);
        page->SetTopMargin(0);
        page->SetBottomMargin(0);
        page->SetPaperWidth(widthPx / 3.77953);
        page->SetPaperHeight(heightPx / 3.77953);
        return true;
    }
    TvdxDataSet *dataSet(const QString &name) const
    {
        for (const auto &d : dataSets)
            if (d->UserName() == name)
                return d.get();
        return nullptr;
    }
    void script(const QString &text) { report->SetScriptText(text.split(QLatin1Char('\n'))); }
};

// What the export loop hands a trace filter.
inline QStringList traceLines(TvdxReport &report)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TvdxTraceExport filter;
    filter.SetStream(&out);
    if (!report.PreviewPages()->Export(&filter))
        return {};
    return filter.Lines();
}

// One table part as the trace shows it: the page, and the texts of its
// cells (first field of a "r:c" text: rows; second: columns).
struct TracePart {
    int page = 0;
    QList<QString> rows, columns;
    double top = 0;
    QString describe() const
    {
        return QStringLiteral("p%1 c%2 r%3").arg(page).arg(columns.join(QLatin1Char(','))).arg(rows.join(QLatin1Char(',')));
    }
};

// Cells are exported column by column, table by table: a part starts on a
// new page or where the cells go back to the left. Cell texts are "row:column"; other
// texts are left out.
inline QList<TracePart> traceParts(const QStringList &lines)
{
    QList<TracePart> parts;
    int page = -1;
    double lastX = -1;
    bool open = false;
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("StartPage "))) {
            page = l.mid(10).toInt();
            open = false;
            continue;
        }
        if (!l.startsWith(QLatin1String("ExportObject TvdxTableCell")))
            continue;
        const QStringList f = l.split(QLatin1Char(' '));
        if (f.size() < 8)
            continue;
        const double x = f[3].toDouble(), y = f[4].toDouble();
        const QString text = f.mid(7).join(QLatin1Char(' '));
        if (!open || x < lastX - 0.01) {
            parts.append(TracePart{page, {}, {}, y});
            open = true;
        }
        lastX = x;
        const int colon = int(text.indexOf(QLatin1Char(':')));
        if (colon < 0)
            continue;
        const QString r = text.left(colon), c = text.mid(colon + 1);
        TracePart &p = parts.last();
        p.top = std::min(p.top, y);
        if (!p.rows.contains(r))
            p.rows.append(r);
        if (!p.columns.contains(c))
            p.columns.append(c);
    }
    return parts;
}

} // namespace tabletest
