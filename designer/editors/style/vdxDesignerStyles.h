// The designer's Styles toolbar: the style box that gives the selection a
// style, the style-sheet box (switch, add, delete, rename in place), the
// style-book mode menu and the style editing mode, in which formatting the
// selection changes the style instead of detaching views from it.
#pragma once
#include <QList>
#include <QToolBar>
#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;
class TvdxCustomDesigner;
class TvdxView;

class TvdxStylesToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TvdxStylesToolBar(TvdxCustomDesigner *designer, QWidget *parent = nullptr);

    // Refills both boxes from the report (after load, undo, style commands
    // and the Styles dialog); the style box keeps the style it showed.
    void UpdateStyleLists();
    // Whether both boxes list what the report holds.
    bool ListsMatchReport() const;
    // Check marks and enabled states (after every control update).
    void UpdateStyleButtons();

    // Report > Styles...: the style editor, modal; answers whether it was confirmed.
    bool ReportStylesCmd();
    // Format tag 33: entry 0 ("No style") clears the style of the selection.
    void ApplyStyleEntry(int entry);
    void StyleEditModeCmd(bool on);
    void ToggleStyleBook(int tag);
    void StyleAddNewCmd();
    void StyleDeleteCmd();
    void StyleSheetAddCmd();
    void StyleSheetChosen(int entry);
    void StyleSheetDeleteCmd();
    // Answers whether the sheet took the new name; the box shows the name kept.
    bool RenameSheetEntry(int entry, const QString &newName);

    // The formatting side: outside style editing mode the views a font,
    // colour, frame or fill format changed lose their style; inside it, a
    // change to the selection updates the styles it uses.
    void FormatApplied(const QList<TvdxView *> &changed);
    void SelectionModified();
    bool EditStyles() const { return FEditStyles; }

    // The views of the selection that may be modified.
    QList<TvdxView *> SelectedViews() const;

    QToolButton *StyleBookTB, *StyleModeTB, *StyleSheetAddTB, *StyleSheetDeleteTB, *StyleAddTB, *StyleDeleteTB;
    QComboBox *StyleSheetCB, *StyleCB;
    QMenu *StyleModePopup;
    QAction *StyleBookDesignMI, *StyleBookPreviewMI;
    // Runs the style editor; unset shows it through the UI provider.
    std::function<bool(QDialog &dialog)> RunDialog;

private:
    void modified();
    TvdxCustomDesigner *FDesigner;
    bool FEditStyles = false;
    bool FFilling = false;
};
