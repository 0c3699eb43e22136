// The designer's "Designer Options" dialog: grid, units, fonts, colours,
// band placement, guides, hints and code-completion choices of the designer
// window, its workspace and its code editor. Closed with OK it checks every
// number first and writes nothing unless all of them are sound.
#pragma once
#include "platform/GraphicsTypes.h"

#include "core/vdBaseDialog.h"
#include <QSize>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TvdxDesignerForm;
class TvdxSyntaxMemo;

class TvdxOptionsEditor : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxOptionsEditor(TvdxDesignerForm *owner);

    // The colour swatches' size at a density: 161 x 21 at 96 pixels per inch.
    static QSize SwatchSize(int ppi);
    // Fills the controls from the designer (done on construction).
    void LoadValues();
    // Checks every number, then writes all values back; false (with the
    // reason shown) when a number is not sound, nothing written then.
    bool ApplyValues();
    // The designer's default preferences; closes as cancelled.
    void RestoreDefaults();
    // The colours as chosen so far (written on OK).
    TColor WorkspaceColor = 0, ToolsColor = 0, IntersectionsColor = 0;
    void SetSwatchColors();

    QRadioButton *CMRB = nullptr, *InchesRB = nullptr, *PixelsRB = nullptr;
    QLineEdit *CME = nullptr, *InchesE = nullptr, *PixelsE = nullptr, *DialogFormE = nullptr;
    QCheckBox *ShowGridCB = nullptr, *AlignGridCB = nullptr, *GuidesStickCB = nullptr, *GuidesAsAnchorCB = nullptr;
    QComboBox *CodeWindowFontCB = nullptr, *CodeWindowSizeCB = nullptr;
    QComboBox *MemoEditorFontCB = nullptr, *MemoEditorSizeCB = nullptr;
    QCheckBox *ObjectFontCB = nullptr;
    QPushButton *WorkspaceB = nullptr, *ToolB = nullptr, *IntersectionsB = nullptr;
    QLabel *WorkspacePB = nullptr, *ToolPB = nullptr, *IntersectionsPB = nullptr;
    QCheckBox *LCDCB = nullptr, *EditAfterInsCB = nullptr, *FreeBandsCB = nullptr;
    QLineEdit *GapE = nullptr;
    QCheckBox *BandsCaptionsCB = nullptr, *StartupCB = nullptr;
    QLineEdit *EGuidAcc = nullptr;
    QCheckBox *EnableWorkspaceHints = nullptr;
    QCheckBox *ShowScriptVARCB = nullptr, *ShowADDVARCB = nullptr, *ShowRttiVARCB = nullptr;
    QLineEdit *TBE = nullptr;
    QCheckBox *MultiBCB = nullptr, *EnableCodeWindowHint = nullptr;
    QPushButton *OkB = nullptr, *CancelB = nullptr, *RestoreDefaultsB = nullptr;

    void accept() override;

private:
    void buildUi();
    void chooseColor(TColor &color);
    TvdxSyntaxMemo *codeMemo() const;
    TvdxDesignerForm *FOwner;
};

// The designer's Options command.
void vdxShowOptionsEditor(TvdxDesignerForm *owner);
