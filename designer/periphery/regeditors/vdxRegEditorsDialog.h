// The "Editors configurator": for every report object class with in-place
// editors, which editor classes it has and where each is active (designer,
// preview, both, neither). Changes go to the registry at once, when the
// visibility drop-down closes; OK and Cancel only close the dialog.
#pragma once
#include "report/vdxClass_inplace.h"

#include "core/vdBaseDialog.h"

class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;
class TvdxPopupForm;

class TvdxRegEditorsDialog : public TvdxBaseDialog {
    Q_OBJECT
public:
    // registry: the one edited (the process-wide one when none is given).
    explicit TvdxRegEditorsDialog(QWidget *owner = nullptr, TvdxComponentEditorsClasses *registry = nullptr);
    ~TvdxRegEditorsDialog() override;

    // "[evPreview,evDesigner]", "[evDesigner]", "[]".
    static QString VisibilityText(TvdxComponentEditorVisibility visibility);

    // Fills the class list and loads the first class (done when shown).
    void FillComponents();
    // Loads the editors of the class named by a row of ComponentsLB.
    void LoadComponent(int index);
    // Makes a row's visibility the working set (row 1-based; 0: none).
    void SelectRow(int row);
    // The drop-down: opens with the working set, toggles states, writes on close.
    void ShowPopup();
    void TogglePopupItem(int state);
    void ClosePopup();

    int EditedRow() const { return m_editedRow; }
    TvdxComponentEditorVisibility WorkingSet() const { return m_working; }
    TvdxComponentEditorsRegItem *CurrentItem() const { return m_item; }

    QListWidget *ComponentsLB;
    QTableWidget *EditorsVL;
    QWidget *ComboPanel;
    QToolButton *ComboBtn;
    QPushButton *OkBTN, *CancelBTN;
    TvdxPopupForm *Popup;
    QListWidget *PopupLB;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeComboPanel();
    void popupClosed();
    void updateComboGlyph();

    TvdxComponentEditorsClasses *m_registry;
    TvdxComponentEditorsRegItem *m_item = nullptr;
    int m_editedRow = 0;
    TvdxComponentEditorVisibility m_working = 0;
    bool m_filled = false;
    bool m_loading = false;
};

class TvdxDesignerForm;
// The designer window's command: the dialog over the process-wide registry,
// then the workspace's in-place editors rebuilt from it.
void vdxShowRegEditorsDialog(TvdxDesignerForm *designer);
