// The "Fill Editor" dialog: a brush, gradient or glass fill, one private fill
// of each kind, with a live sample; the caller takes Fill after OK.
#pragma once
#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TvdxBrushFill;
class TvdxColorComboBox;
class TvdxCustomFill;
class TvdxGlassFill;
class TvdxGradientFill;

class TvdxFillEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxFillEditorForm(QWidget *parent = nullptr);
    ~TvdxFillEditorForm() override;

    // The private fill of the active tab.
    TvdxCustomFill *Fill() const;
    // Copies the fill into the private fill of its kind and opens that tab.
    void SetFill(const TvdxCustomFill *fill);
    bool IsSimpleFill() const { return m_simple; }
    // Brush only: the gradient and glass tabs go.
    void SetIsSimpleFill(bool value);
    void UpdateResouces() override;

    // The sample as drawn now.
    QImage SampleImage() const;

    QTabWidget *Tabs;
    QWidget *BrushTS, *GradientTS, *GlassTS, *PaintBox1;
    QComboBox *BrushStyleCB, *GradientStyleCB, *GlassOrientationCB;
    TvdxColorComboBox *BrushBackColorCB, *BrushForeColorCB, *GradientStartColorCB, *GradientEndColorCB,
        *GlassColorCB;
    QLineEdit *GlassBlendE;
    QCheckBox *GlassHatchCB;
    QList<QLabel *> Labels;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

private:
    void loadControls();
    bool readBlend(bool complain);

    std::unique_ptr<TvdxBrushFill> m_brush;
    std::unique_ptr<TvdxGradientFill> m_gradient;
    std::unique_ptr<TvdxGlassFill> m_glass;
    bool m_simple = false;
    bool m_updating = false;
};
