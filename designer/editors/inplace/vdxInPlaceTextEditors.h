// In-place editors that act on an object where it is drawn: a text editor
// laid over a text object, the drop target on a master data band's caption
// that hands dragged fields to the band's tagged objects, and the button that
// loads an object's content through its data link.
#pragma once
#include "report/vdxClass_bases.h"

#include <QPlainTextEdit>
#include <QPointer>

// A multi-line edit over the object: opened by a release, closed by Esc
// (typed text dropped), Ctrl+Enter, losing the focus or the mouse leaving.
class TvdxInPlaceMemoEditorBase : public TvdxInPlaceEditor {
public:
    TvdxInPlaceMemoEditorBase(const QMetaObject *aClassRef, QWidget *aOwner);
    ~TvdxInPlaceMemoEditorBase() override;

    void EditInPlace(QWidget *aParent, const QRect &aRect) override;
    bool EditInPlaceDone() override;
    bool DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;
    bool DoMouseWheel(TvdxShiftState shift, int wheelDelta, QPoint mousePos,
                      TvdxInteractiveEventsParams &eventParams) override;
    void FinalizeUI(TvdxInteractiveEventsParams &eventParams) override;

    virtual void LoadEditorText() {}
    virtual void StoreEditorText() {}
    virtual void CreateEditorControl() = 0;

    // Commits a modified text (one modification reported) and hides the edit.
    void FinishEdit();
    QPlainTextEdit *InPlaceMemo() const { return FInPlaceMemo; }
    bool Edited() const { return FEdited; }

protected:
    // Hooks the control's focus and keys; call after creating it.
    void attachControl();

    QPointer<QPlainTextEdit> FInPlaceMemo;
    bool FEdited = false;

private:
    class KeyFilter;
    KeyFilter *FFilter = nullptr;
    bool FFinishing = false;
};

class TvdxInPlaceTextEditorBase : public TvdxInPlaceMemoEditorBase {
public:
    TvdxInPlaceTextEditorBase(const QMetaObject *aClassRef, QWidget *aOwner);
    void CreateEditorControl() override;
};

class TvdxInPlaceMemoEditor : public TvdxInPlaceTextEditorBase {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceMemoEditor";
    using TvdxInPlaceTextEditorBase::TvdxInPlaceTextEditorBase;
    void LoadEditorText() override;
    void StoreEditorText() override;
};

class TvdxInPlaceBandEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceBandEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    bool DoCustomDragOver(QObject *source, int x, int y, int state, bool &accept,
                          TvdxInteractiveEventsParams &eventParams) override;
    bool DoCustomDragDrop(QObject *source, int x, int y, TvdxInteractiveEventsParams &eventParams) override;
    void DrawCustomEditor(Canvas &aCanvas, const QRect &aRect) override;
    void FinalizeUI(TvdxInteractiveEventsParams &eventParams) override;

    // The caption strip above the band, in host pixels.
    QRectF CaptionRect() const;
    bool DrawDragDrop() const { return FDrawDragDrop; }

private:
    bool FDrawDragDrop = false;
};

class TvdxInPlaceDataLinkEditor : public TvdxInPlaceEditor {
public:
    static constexpr const char *EditorClassName = "TvdxInPlaceDataLinkEditor";
    using TvdxInPlaceEditor::TvdxInPlaceEditor;
    void InitializeUI(TvdxInteractiveEventsParams &eventParams) override;
    void FinalizeUI(TvdxInteractiveEventsParams &eventParams) override;
    void DrawCustomEditor(Canvas &aCanvas, const QRect &aRect) override;
    bool DoMouseUp(int x, int y, TvdxMouseButton button, TvdxShiftState shift,
                   TvdxInteractiveEventsParams &eventParams) override;

    // The 16 x 16 button, centred on the object's last drawn rectangle.
    QRect ButtonRect() const;
    bool DrawButtonFlag() const { return FDrawButton; }
    bool HasLink() const;

private:
    bool FDrawButton = false;
};
