// The search panel docked at the right of the preview control: the text to
// find, the options, the Find button and the tree of all hits.
#pragma once
#include "core/vdBaseForm.h"
#include "platform/GraphicsTypes.h"

#include <QTreeWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class TvdxPreview;

// The result tree keeps the wheel to itself: turning it over the hits never
// scrolls the pages.
class TTView : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// Roles of a hit node: the page index and the hit's rectangle.
constexpr int vdxFoundPageRole = Qt::UserRole + 20;
constexpr int vdxFoundRectRole = Qt::UserRole + 21;

class TvdxSearchForm : public TvdxBaseForm {
    Q_OBJECT
public:
    explicit TvdxSearchForm(TvdxPreview *preview);
    ~TvdxSearchForm() override;

    QFrame *pnlSearch;
    QLabel *lblFind;
    QLineEdit *edtFind;
    QPushButton *btnFind;
    QGroupBox *gbSearch;
    QCheckBox *chkBeg;
    QCheckBox *chkCase;
    QCheckBox *chkFindAll;
    TTView *trvFind;

    // Removes every node with its data.
    void CleartrvFind();
    // The page node "Pages N" (created when missing) and a hit under it.
    void AddHit(int pageIndex, const TRect &rect, const QString &snippet);
    void UpdateResouces() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void chkFindAllClick();
    void edtFindKeyDown(QKeyEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QTreeWidgetItem *findPageNode(const QString &caption) const;
    TvdxPreview *FPreview;
};
