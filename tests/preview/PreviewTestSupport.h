// Shared pieces of the preview tests: a prepared-pages double that records
// what the preview asks of it (DrawPage, ObjectOver) and a report that shows
// it in a preview control.
#pragma once
#include "WidgetTestSupport.h"

#include "engine/vdxPreviewPages.h"
#include "platform/Canvas.h"
#include "preview/control/vdxPreview.h"
#include "preview/workspace/vdxPreviewWorkspace.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <memory>

// Pages of given sizes (report pixels); each call the preview makes is
// recorded, and a drawn page is a black box the size of the page's first
// tenth, so that tests can find it on a grab.
class PagesDouble : public TvdxCustomPreviewPages {
public:
    struct Draw {
        int index;
        double scale;
        double offsetX, offsetY;
    };
    struct Over {
        int index;
        int x, y;
        TvdxMouseIntEvents kind;
        int offsetX, offsetY;
    };

    PagesDouble(TvdxReport *report, const QList<QPointF> &sizes) : TvdxCustomPreviewPages(report), Sizes(sizes)
    {
        for (int i = 0; i < sizes.size(); ++i) {
            auto *page = new TvdxReportPage(nullptr);
            page->SetTopMargin(10);
            page->SetLeftMargin(10);
            m_pages.emplace_back(page);
        }
    }

    int GetCount() override { return int(Sizes.size()); }
    QPointF GetPageSize(int index) override { return index >= 0 && index < Sizes.size() ? Sizes[index] : QPointF(); }
    TvdxReportPage *GetPage(int index) override
    {
        return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)].get() : nullptr;
    }
    void Clear() override
    {
        Sizes.clear();
        m_pages.clear();
    }
    void DrawPage(int index, Canvas &canvas, double scaleX, double, double offsetX, double offsetY, bool) override
    {
        Draws.append({index, scaleX, offsetX, offsetY});
        if (PaintMark) {
            canvas.setBrush(CanvasBrush{clBlack, BrushStyle::Solid});
            canvas.FillRect(TRect(int(offsetX) + 20, int(offsetY) + 20, int(offsetX) + 30, int(offsetY) + 30));
        }
    }
    void ObjectOver(int index, int x, int y, TvdxMouseButton, TvdxShiftState, double, int offsetX, int offsetY,
                    TvdxPreviewIntEventParams &params) override
    {
        Overs.append({index, x, y, params.MouseEventType, offsetX, offsetY});
        if (ConsumeMouseDown && params.MouseEventType == meMouseDown)
            params.RetResult = true;
    }
    bool SaveToFilter(QObject *, const QString &) override
    {
        ++Saves;
        return true;
    }
    QStringList Kinds() const
    {
        static const char *names[] = {"click", "dbclick", "move", "up", "down", "dragover", "dragdrop", "wheel"};
        QStringList out;
        for (const Over &o : Overs)
            if (o.kind != meMouseMove)
                out << QString::fromLatin1(names[o.kind]);
        return out;
    }

    QList<QPointF> Sizes;
    QList<Draw> Draws;
    QList<Over> Overs;
    int Saves = 0;
    bool PaintMark = true;
    bool ConsumeMouseDown = false;

private:
    std::vector<std::unique_ptr<TvdxReportPage>> m_pages;
};

// A report whose prepared pages are a double, shown in a preview control.
struct PreviewOnDouble {
    explicit PreviewOnDouble(const QList<QPointF> &sizes, QSize size = QSize(700, 500))
    {
        report.SetSilentMode(int(TvdxEngineOptions::simSilent));
        pages = new PagesDouble(&report, sizes);
        // The report's list owns the set from here on.
        report.SetPreviewPages(pages);
        preview = std::make_unique<TvdxPreview>();
        preview->resize(size);
        preview->show();
        report.SetPreview(preview.get());
        QApplication::processEvents();
    }
    ~PreviewOnDouble()
    {
        report.SetPreview(nullptr);
        preview.reset();
    }
    TvdxPreviewWorkspace *ws() const { return preview->Workspace(); }

    TvdxReport report;
    PagesDouble *pages = nullptr;
    std::unique_ptr<TvdxPreview> preview;
};

inline QList<QPointF> a4Pages(int n)
{
    return QList<QPointF>(n, QPointF(794, 1123));
}
