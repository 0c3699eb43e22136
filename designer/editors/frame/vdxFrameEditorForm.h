// The "Frame Editor" dialog: four independently styled lines and a drop
// shadow, edited on a private frame that the caller takes after OK.
#pragma once
#include "report/vdxClass_frame.h"

#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TvdxColorComboBox;
class TvdxFrameSampleControl;
class TvdxLineStyleControl;

// A width as typed: "0,1" and "0.1" alike; false for anything else.
bool vdxParseFrameWidth(const QString &text, double &value);

class TvdxFrameEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxFrameEditorForm(QWidget *parent = nullptr);
    ~TvdxFrameEditorForm() override;

    // The private frame; setting copies the given one and shows it.
    TvdxFrame *Frame() const { return m_frame.get(); }
    void SetFrame(const TvdxFrame *frame);
    void UpdateResouces() override;

    // A line toggled: by its button or by a click on the sample.
    void LineToggled(TvdxFrame::TvdxFrameType line, bool show);

    QToolButton *FrameAllB, *FrameNoB, *FrameTopB, *FrameBottomB, *FrameLeftB, *FrameRightB;
    TvdxLineStyleControl *LineStyle;
    QComboBox *LineWidthCB, *ShadowWidthCB;
    TvdxColorComboBox *LineColorCB, *ShadowColorCB;
    TvdxFrameSampleControl *FrameSample;
    QCheckBox *ShadowCB;
    QGroupBox *FrameGB, *LineGB;
    QLabel *LineStyleL, *LineWidthL, *LineColorL, *ShadowWidthL, *ShadowColorL, *HintL;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

private:
    void showFrame();
    void refresh();
    QToolButton *buttonOf(TvdxFrame::TvdxFrameType line) const;
    TvdxFrameLine *lineOf(TvdxFrame::TvdxFrameType line) const;
    bool penWidth(double &width);

    std::unique_ptr<TvdxFrame> m_frame;
    bool m_updating = false;
};
