// The "Tab Order" dialog: the keyboard order of the window controls of a
// dialog page (or of the selected container control). The order is the
// parent's child list; the dialog reorders it while open and puts the old
// order, and the old focus chain, back on Cancel.
#pragma once
#include "core/vdBaseDialog.h"
#include <QList>
#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;
class TvdxComponent;
class TvdxCustomDesigner;
class TvdxDialogControl;

class TvdxTabOrderEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxTabOrderEditorForm(TvdxCustomDesigner *designer, QWidget *owner = nullptr);
    ~TvdxTabOrderEditorForm() override;

    // Whether a child takes part: a dialog control wrapping a widget that can
    // take the focus (labels and the like cannot).
    static bool IsWindowControl(const TvdxComponent *child);

    // The first selected object, else the designer's page.
    TvdxComponent *Parent() const { return m_parent; }
    // The listed children in row order.
    QList<TvdxDialogControl *> Rows() const;
    void MoveUp();
    void MoveDown();

    QLabel *Label1;
    QListWidget *ControlsLB;
    QPushButton *UpB, *DownB, *OkB, *CancelB;

    void done(int result) override;
    // Puts back the child order and the focus chain of the opening (Cancel).
    void RestoreOrder();

private:
    void fillList();
    void moveRow(int delta);
    // The focus chain follows the rows.
    void renumber();

    TvdxCustomDesigner *m_designer;
    TvdxComponent *m_parent = nullptr;
    QList<TvdxComponent *> m_oldOrder;
    // The listed widgets in their focus-chain order at opening.
    QList<QPointer<QWidget>> m_oldChain;
};

// Opens the dialog over the designer: Modified after OK, the objects
// reloaded in every case. Returns whether OK closed it.
bool vdxShowTabOrderEditor(TvdxCustomDesigner *designer);
