// The combo box's drop-down in the preview and the designer: a button on the
// object opens its items; a choice sets the selected index and so the text.
#pragma once
#include "designer/editors/inplace/vdxInPlaceEditors.h"

class TvdxComboBoxView;

class TvdxComboBoxInPlaceEditor : public TvdxInPlaceBaseListBoxEditor {
public:
    static constexpr const char *EditorClassName = "TvdxComboBoxInPlaceEditor";
    using TvdxInPlaceBaseListBoxEditor::TvdxInPlaceBaseListBoxEditor;

    bool DoMouseDown(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                     TvdxInteractiveEventsParams &eventParams) override;
    void InitializeUI(TvdxInteractiveEventsParams &eventParams) override;
    void FinalizeUI(TvdxInteractiveEventsParams &eventParams) override;
    bool ApplySelection(QObject *sender) override;
    void DrawListItem(QPainter &aCanvas, QListWidget *control, int index, const QRect &aRect,
                      QStyle::State state) override;
    // The editor rectangle's height less one, made even.
    int GetButtonSize() override;
    bool FillList() override;
    void GetPopupBounds(TPoint &pos, int &width, int &height) override;
    QListWidget *CreateListBox() override;
    bool ShowPopup(QWidget *aParent, const TRect &aRect, int x, int y) override;

    long double LastScale() const { return FLastScale; }

private:
    TvdxComboBoxView *view() const;
    long double FLastScale = 1;
};
