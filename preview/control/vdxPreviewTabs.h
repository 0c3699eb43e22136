// The prepared reports a preview shows in tabs, each with the view it had
// when another tab became current.
#pragma once
#include "report/vdxClass_options.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class TvdxComponent;
class TvdxCustomPreviewPages;
class TvdxPreview;
class TvdxReport;

struct TvdxPreviewTabItem {
    QString Name;
    int Top = 0;
    int Left = 0;
    int PageNo = 1;
    int ThumbTop = 0;
    QPointer<TvdxReport> Report;
    TvdxCustomPreviewPages *PreviewPages = nullptr;
    // The report page prepared for a detail-page tab.
    QPointer<TvdxComponent> DetailPage;
    double Zoom = 1.0;
    TvdxPreviewOptions::TvdxZoomMode ZoomMode = TvdxPreviewOptions::zmDefault;
    int OutlineItem = 0;
    // The tab owns its report.
    bool FreeObjects = false;
};

class TvdxPreviewTabs {
public:
    explicit TvdxPreviewTabs(TvdxPreview *preview);
    ~TvdxPreviewTabs();
    TvdxPreviewTabs(const TvdxPreviewTabs &) = delete;
    TvdxPreviewTabs &operator=(const TvdxPreviewTabs &) = delete;

    TvdxPreviewTabItem *AddTab(TvdxReport *aReport, TvdxComponent *aDetailPage, const QString &tabName,
                               bool aFreeObjects);
    // Lets the item's report go (freeing it when the tab owns it and no
    // other tab shows it) and removes the item.
    void DeleteTab(int index);
    // Every tab but the first.
    void ClearItems();
    int Count() const { return int(FItems.size()); }
    TvdxPreviewTabItem *GetItems(int index) const;
    // Saves the view into the current item and shows the item at Index.
    void SetCurrentTab(int index);
    int CurTab() const { return FCurTab; }
    void SetCurTab(int value) { FCurTab = value; }

private:
    TvdxPreview *FPreview;
    std::vector<std::unique_ptr<TvdxPreviewTabItem>> FItems;
    int FCurTab = 0;
};
