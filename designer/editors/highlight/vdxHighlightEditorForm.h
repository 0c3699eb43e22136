// The "Highlight Editor" dialog: the conditional highlights of a text memo,
// each a condition with the frame, fill, font and visibility that apply when
// it holds. It edits a private copy and writes the memo's Highlights on OK.
#pragma once
#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;
class TvdxCustomDesigner;
class TvdxCustomMemoView;
class TvdxHighlight;
class TvdxHighlightCollection;

class TvdxHighlightEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxHighlightEditorForm(QWidget *parent = nullptr);
    ~TvdxHighlightEditorForm() override;

    // The memo edited; setting it loads its highlights.
    TvdxCustomMemoView *MemoView() const { return m_memo; }
    void SetMemoView(TvdxCustomMemoView *memo);
    // Answers the expression editor; unset takes the memo's report designer.
    TvdxCustomDesigner *Designer = nullptr;

    TvdxHighlightCollection *Highlights() const { return m_highlights.get(); }
    TvdxHighlight *CurrentHighlight() const;
    void UpdateResouces() override;
    // Writes the private list to the memo (an empty one as one default).
    void Commit();
    // The sample as drawn now.
    QImage SampleImage() const;

    QGroupBox *ConditionsGB, *StyleGB;
    QListWidget *HighlightsLB;
    QPushButton *AddB, *DeleteB, *EditB;
    QToolButton *UpB, *DownB, *FrameB, *FillB, *FontB;
    QCheckBox *FrameCB, *FillCB, *FontCB, *VisibleCB;
    QWidget *PaintBox1;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

private:
    void loadList(int select);
    void updateControls();
    void add();
    void edit();
    void remove();
    void move(int delta);
    void editFrame();
    void editFill();
    void editFont();
    QString askExpression(const QString &start);

    TvdxCustomMemoView *m_memo = nullptr;
    std::unique_ptr<TvdxHighlightCollection> m_highlights;
    bool m_updating = false;
};
