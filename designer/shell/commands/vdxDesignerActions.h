// The designer window's editing, arranging and insertion commands: what the
// Edit menu, the alignment palette, the band menu, the zoom box and the
// formatting toolbars do to the shown page and the selection. One instance
// lives inside each designer window (TvdxDesignerActions::Of).
#pragma once
#include "designer/settings/vdxSampleFormat.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <memory>

class QMetaObject;
class TvdxBand;
class TvdxComponent;
class TvdxDesigner;
class TvdxDesignerForm;
class TvdxDialogPage;
class TvdxPage;

class TvdxDesignerActions : public QObject {
    Q_OBJECT
public:
    // The alignment palette, in the order of its buttons.
    enum TvdxAlignCommand {
        acAlignLefts,
        acAlignHorzCenters,
        acAlignRights,
        acAlignTops,
        acAlignVertCenters,
        acAlignBottoms,
        acSpaceHorz,
        acSpaceVert,
        acCenterHorz,
        acCenterVert,
        acSameWidth,
        acSameHeight,
        acSetToGrid
    };
    Q_ENUM(TvdxAlignCommand)

    explicit TvdxDesignerActions(TvdxDesignerForm *form);
    ~TvdxDesignerActions() override;
    // The commands of a designer window; nothing before they are built.
    static TvdxDesignerActions *Of(const TvdxDesignerForm *form);

    TvdxDesignerForm *Form() const { return FForm; }
    TSampleFormat &SampleFormat() { return *FSampleFormat; }

    // --- Edit menu. Undo, cut, copy, paste and select all serve a focused
    // text box or the code page first.
    bool Undo();
    bool Redo();
    void Cut();
    void Copy();
    void CopyContent();
    void Paste();
    void Delete();
    void SelectAll();
    void SelectAllOfType(bool onPage);
    void Group();
    void Ungroup();
    void BringToFront();
    void SendToBack();
    void Edit();
    TvdxPage *NewPage();
    TvdxDialogPage *NewDialog();
    bool DeletePage();
    // A child band chained between the first selected band and its child.
    TvdxBand *AddChildBand();
    // Whether the Add child band item applies to the first selected object.
    bool CanAddChildBand() const;
    // Every selected object that comes from the ancestor template takes the
    // ancestor's values again (with its children too on request). False when
    // none did; an object that cannot be read back keeps its state.
    bool RevertInherited(bool withChildren);

    // --- alignment palette; false when nothing was changed.
    bool Align(TvdxAlignCommand command);

    // --- band menu: tag mod 100 indexes the band classes, 100 and more make
    // the band vertical. Nothing on the code page.
    TvdxBand *InsertBand(int tag);
    // Whether the band menu offers a band of that class on the shown page.
    bool BandAllowed(int tag) const;
    // Top of a new horizontal band: below the lowest band when bands are
    // placed freely, else 10000 for the layout to stack.
    static long double NewBandTop(bool freePlacement, long double lowestBottom, long double bandHeader,
                                  long double gridY);

    // --- zoom box: "150 %", "150%", "150" give 1.5; the box then reads
    // "150%". False for texts that are no number (nothing changes).
    bool ApplyZoomText(const QString &text);
    // The typed text as the box shows it once applied: without blanks and "%".
    static QString CleanZoomText(const QString &text);
    // Entries 6 (page width) and 7 (whole page) of the zoom box.
    QString ZoomEntryText(int entry) const;

    // --- language box: asks first, clears the code on yes.
    bool ChangeScriptLanguage(const QString &language);

    // --- an object drawn on the page (the workspace's insertion).
    TvdxComponent *ObjectInserted();

    // --- formatting toolbars: the effect of the control with that tag on
    // every selected object without rfDontModify (the boxes are read by
    // their names; value carries the rotation of tag 30). False when no
    // object took it, or while the controls are being refreshed.
    bool ToolButtonClick(int tag, int value = 0);
    // Set while the controls show the selection, so that nothing is applied back.
    bool UpdatingControls = false;
    // Colours last chosen for the font, fill and frame buttons; the colour and
    // line style the next format applies.
    int FontColor = 0, FillColor = 0xFFFFFF, FrameColor = 0;
    int Color = 0;
    int LineStyle = 0;
    // The font the font dialog gave (tag 43).
    QFont ChosenFont;

private:
    bool textControlCommand(const char *slot);
    bool codePageCommand(int key, Qt::KeyboardModifiers modifiers);
    QList<TvdxComponent *> selectedObjects() const;
    void modified();

    TvdxDesignerForm *FForm;
    std::unique_ptr<TSampleFormat> FSampleFormat;
    // A preview-page designer's settings: the application's restrictions and
    // its own, live while the window lives.
    std::unique_ptr<TvdxDesigner> FPreviewSettings;
};
