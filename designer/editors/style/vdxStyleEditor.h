// The style editor: adds, deletes and renames the report's named styles, sets
// their fill, font and frame, manages style sheets and the style-book mode,
// and loads and saves style files (.vs3). It edits a private copy and writes
// it back to the report only on OK.
#pragma once
#include "core/vdBaseDialog.h"
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TvdFont;
class TvdxColorComboBox;
class TvdxCustomDesigner;
class TvdxCustomFill;
class TvdxFrame;
class TvdxReport;
class TvdxStyleItem;
class TvdxStyles;

// The editors of other dialogs the style editor opens, each answering
// whether the user confirmed. Unset, the designer's own fill and frame
// dialogs open.
struct TvdxStyleEditorHooks {
    // Edits a copy of the style's fill (of the same kind) in place; on true the copy is kept.
    std::function<bool(QWidget *parent, TvdxCustomFill *fill)> EditFill;
    std::function<bool(QWidget *parent, TvdxFrame *frame)> EditFrame;
    // The font dialog; unset uses the platform font dialog through the UI provider.
    std::function<bool(QWidget *parent, TvdFont *font)> EditFont;
};

// The platform font dialog through the UI provider; true when confirmed.
bool vdxPlatformFontDialog(QWidget *parent, TvdFont *font);

class TvdxStyleEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxStyleEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);
    ~TvdxStyleEditorForm() override;

    TvdxStyleEditorHooks Hooks;

    // Copies the report's styles and fills the controls (what showing does).
    void FormShow();
    // Writes the private styles back when the result is OK (what hiding does).
    void FormHide();

    TvdxStyles *Styles() const { return FStyles.get(); }
    TvdxStyleItem *SelectedStyle() const;
    void LoadTree(int index);
    void UpdateControls();

    // The commands of the buttons and boxes, callable by tests.
    void AddStyle();
    void DeleteStyle();
    void EditStyleName();
    // What ending a label edit does: the name changes only for a style that
    // may be renamed, to a non-empty, unused name; answers whether it did.
    bool RenameSelected(const QString &newName);
    void EditFill();
    void EditFont();
    void EditFrame();
    void SheetChanged(int index);
    void AddSheet();
    void DeleteSheet();
    void ToggleStyleBook(int tag);
    void LoadStyles();
    void SaveStyles();
    // The name a chosen save name is written to: its extension becomes ".vs3".
    static QString StyleFileName(const QString &chosen);
    void UpdateResouces() override;

    QTreeWidget *StylesTV;
    QWidget *PaintBox;
    QPushButton *ColorB, *FontB, *FrameB;
    TvdxColorComboBox *FontColorCB;
    QCheckBox *DefCB, *ApplyFillCB, *ApplyFontCB, *ApplyFrameCB;
    QToolButton *AddB, *DeleteB, *EditB, *StyleBookModeTB, *AddSheetTB, *DeleteSheetTB, *LoadB, *SaveB, *CancelB, *OkB;
    QComboBox *StyleSheetCB;
    QMenu *StyleModePopup;
    QAction *StyleBookDesignMI, *StyleBookPreviewMI;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyBoxesClicked();
    void defClicked();
    void fontColorChanged();
    void updateStyleBookMenu();
    void fillSheetBox(const QString &select);
    void repaintSample();
    void itemChanged(QTreeWidgetItem *item);

    TvdxCustomDesigner *FDesigner;
    std::unique_ptr<TvdxStyles> FStyles;
    bool FLock = false;
    bool FShown = false;
    friend class TvdxStyleSampleBox;
};

// Draws a memo with the selected style, centred in the box.
class TvdxStyleSampleBox : public QWidget {
    Q_OBJECT
public:
    explicit TvdxStyleSampleBox(TvdxStyleEditorForm *form);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TvdxStyleEditorForm *FForm;
};
