// Base of the editor dialogs that show the data tree on their right-hand
// side: the dialog's own controls sit in FClientPanel, the tree in FLPanel,
// a splitter between them. Double-clicking or dropping a tree item inserts
// its text into the edited text, enclosed in the expression delimiters when
// the caret is not already inside an expression.
#pragma once
#include "core/vdBaseDialog.h"
#include <QPoint>
#include <functional>

class QEvent;
class QPlainTextEdit;
class QSplitter;
class QWidget;
class TCustomIniFile;
class TvdxCustomDesigner;
class TvdxDataTreeForm;

class TvdxBaseFormEditorDataTree : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxBaseFormEditorDataTree(TvdxCustomDesigner *designer, QWidget *parent = nullptr);
    ~TvdxBaseFormEditorDataTree() override;

    // The text a tree item becomes at the caret: a "<...>" item is wrapped
    // in the delimiters ("[,]" style) unless the caret is inside an open
    // expression; other texts (Copy(,,)) stay as they are.
    static QString EncloseFieldInDelimiters(const QString &field, const QString &lineText, const QString &delimiters,
                                            int caretColumn);
    // Moves the memo's caret to the point and inserts the tree's field there.
    static void InsertFieldAtPoint(QPlainTextEdit *memo, TvdxDataTreeForm *tree, const QPoint &point,
                                   const QString &delimiters);
    // Whether a drag over the text may be accepted: the tree has a field.
    bool DataTreeDragAccepted() const;
    // Routes drags from the tree over memo's viewport to InsertFieldAtPoint.
    void AcceptDataTreeDrops(QPlainTextEdit *memo, const QString &delimiters);

    // Double click in the tree; the derived dialog inserts the item.
    virtual void DataTreeDblClick() {}

    // "Form5." + class name, in the designer's preferences.
    QString PreferencesSection() const;
    virtual void LoadPreferences(TCustomIniFile *store);
    virtual void SavePreferences(TCustomIniFile *store);
    int LPanelWidth() const;
    void SetLPanelWidth(int width);

    TvdxCustomDesigner *Designer() const { return FDesigner; }

    QWidget *FClientPanel;
    QWidget *FLPanel;
    QSplitter *FSplitter;
    TvdxDataTreeForm *FDataTree;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TvdxCustomDesigner *FDesigner;

private:
    void applyLPanelWidth();

    int FLPanelWidth = 300;
    bool FPrefsLoaded = false;
    QPlainTextEdit *FDropMemo = nullptr;
    QString FDropDelimiters;
};

// A drag or drop from the tree over a text control: the drag is accepted
// while the tree has a field, the drop hands its point to insert. Answers
// whether the event was one of these (and so is handled).
bool vdxHandleDataTreeDrop(QEvent *event, TvdxDataTreeForm *tree, const std::function<void(const QPoint &)> &insert);
