// Double-click editors and context-menu commands of the standard report
// objects: views, memos, lines, pictures, bands, pages, dialog controls and
// subreports. Menu items carry a tag; Execute(tag, checked) applies it.
#pragma once
#include "report/vdxDsgnIntf.h"

// Declares the designer's editors, one class per kind of report object, in two branches: objects
// drawn as views and bands. GetMenuItems builds the context menu and Execute receives the tag of
// the chosen item, so the two overrides of a class must agree on their tags. HasEditor returning
// true goes with an override of Edit, which does the double-click work. Instances come from the
// factories that vdxRegisterStandardComponentEditors stores per object class.
class TvdxViewEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;

protected:
    // A checkable item showing the state of a property of the component.
    QAction *addItem(const char *key, int tag, bool checked);
    void addSeparator();
};

// Not registered for an object class itself: it holds the menu shared by the two memo editors
// below, which differ only in the dialog behind Edit.
class TvdxCustomMemoEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Registered for TvdxCustomMemoView, so a text class without an entry of its own gets this editor
// too.
class TvdxMemoEditor : public TvdxCustomMemoEditor {
public:
    using TvdxCustomMemoEditor::TvdxCustomMemoEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};

class TvdxSysMemoEditor : public TvdxCustomMemoEditor {
public:
    using TvdxCustomMemoEditor::TvdxCustomMemoEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};

// Serves both TvdxLineView and TvdxDMPLineView. It adds menu commands only and leaves HasEditor
// and Edit as inherited.
class TvdxLineEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxPictureEditor : public TvdxViewEditor {
public:
    using TvdxViewEditor::TvdxViewEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Derives from TvdxComponentEditor and not from TvdxViewEditor, so bands get none of the view
// items and need an addItem of their own.
class TvdxBandEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;

protected:
    // At most one object selected: the band's own items may show.
    bool singleSelection() const;
    // The first selected object when it may be changed, else none.
    class TvdxBand *modifiableBand() const;
    QAction *addItem(const char *key, int tag, bool checked);
};

class TvdxDataBandEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxHeaderEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxPageHeaderEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxGroupHeaderEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

class TvdxColumnHeaderEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Registered so that a column footer does not fall back to an ancestor's editor.
class TvdxColumnFooterEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    // The empty body deliberately skips the inherited call, which would bring in the general band
    // items.
    void GetMenuItems() override {}
    // With no items there is no tag to apply, so any tag is answered with false.
    bool Execute(int, bool) override { return false; }
};

// Keeps the menu free of band items in the same way as the column footer's editor.
class TvdxOverlayEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    void GetMenuItems() override {}
    bool Execute(int, bool) override { return false; }
};

class TvdxPageFooterEditor : public TvdxBandEditor {
public:
    using TvdxBandEditor::TvdxBandEditor;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Offers a double-click action only; the menu stays whatever TvdxComponentEditor supplies.
class TvdxPageEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};

class TvdxDialogControlEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    // Opens (creating when needed) the control's OnClick handler.
    bool Edit() override;
};

class TvdxSubreportEditor : public TvdxComponentEditor {
public:
    using TvdxComponentEditor::TvdxComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems() override;
    bool Execute(int tag, bool checked) override;
};

// Registers the editors above for the standard classes. Runs once.
void vdxRegisterStandardComponentEditors();
