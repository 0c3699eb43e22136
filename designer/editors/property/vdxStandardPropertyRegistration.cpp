// The inspector's choice of editor for the report's properties, and the
// properties it never lists. Order matters: the registry looks from the last
// entry back for a class and name, and takes the first type-only entry.
#include "designer/editors/property/vdxStandardPropertyEditors.h"

#include "report/vdFont.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_highlight.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"

#include <QtGlobal>

// Entries match at different widths: by type, class and name; by type and name with no class; or
// by type alone, given as a null class and an empty name. Classes are passed as addresses of
// static meta-objects, so no component has to exist when this runs.
void vdxRegisterStandardPropertyEditors()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call after the automatic one at start-up returns above and
    // adds no second set of entries.
    done = true;
    TvdxPropertyEditorCollection &r = vdxPropertyEditorRegistry();
    const QMetaObject *component = &TvdxComponent::staticMetaObject;
    const QMetaObject *page = &TvdxReportPage::staticMetaObject;
    // Horizontal measures take the X editor and vertical ones the Y editor, which derives from X
    // and declares only its own constructor. Pair a new size property by its direction.
    r.Register("double", component, QStringLiteral("Left"), &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("double", component, QStringLiteral("Top"), &vdxNewPropertyEditor<TvdxLocSizeYProperty>);
    r.Register("double", component, QStringLiteral("Width"), &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("double", component, QStringLiteral("Height"), &vdxNewPropertyEditor<TvdxLocSizeYProperty>);
    // The page's measures are held in millimetres and so need the paper editors. The location and
    // size editors count 96 pixels to the inch, so they would take a width of 210 for 210 / 96 =
    // 2.19 inches, about 56 mm.
    r.Register("double", page, QStringLiteral("PaperWidth"), &vdxNewPropertyEditor<TvdxPaperXProperty>);
    r.Register("double", page, QStringLiteral("PaperHeight"), &vdxNewPropertyEditor<TvdxPaperYProperty>);
    r.Register("double", page, QStringLiteral("LeftMargin"), &vdxNewPropertyEditor<TvdxPaperXProperty>);
    r.Register("double", page, QStringLiteral("RightMargin"), &vdxNewPropertyEditor<TvdxPaperXProperty>);
    r.Register("double", page, QStringLiteral("TopMargin"), &vdxNewPropertyEditor<TvdxPaperYProperty>);
    r.Register("double", page, QStringLiteral("BottomMargin"), &vdxNewPropertyEditor<TvdxPaperYProperty>);
    r.Register("int", page, QStringLiteral("PaperSize"), &vdxNewPropertyEditor<TvdxPaperProperty>);
    // Events are registered through a call of their own, which takes no type, class or name.
    r.RegisterEventEditor(&vdxNewPropertyEditor<TvdxEventProperty>);
    // With a null class and an empty name, this serves bool properties that have no closer match.
    r.Register("bool", nullptr, QString(), &vdxNewPropertyEditor<TvdxBooleanProperty>);
    r.Register("TvdxFrame", nullptr, QString(), &vdxNewPropertyEditor<TvdxFrameProperty>);
    r.Register("TvdxCustomFill", nullptr, QString(), &vdxNewPropertyEditor<TvdxFillProperty>);
    r.Register("TPicture", nullptr, QString(), &vdxNewPropertyEditor<TvdxPictureProperty>);
    r.Register("TBitmap", nullptr, QString(), &vdxNewPropertyEditor<TvdxBitmapProperty>);
    r.Register("TvdxDataSet", nullptr, QString(), &vdxNewPropertyEditor<TvdxDataSetProperty>);
    r.Register("QString", &TvdxView::staticMetaObject, QStringLiteral("DataField"),
               &vdxNewPropertyEditor<TvdxDataFieldProperty>);
    r.Register("QStringList", nullptr, QString(), &vdxNewPropertyEditor<TvdxStringsProperty>);
    // This entry names a class and a property, so the memo's text gets its own editor, while other
    // string lists fall back to the type-only entry above.
    r.Register("QStringList", &TvdxCustomMemoView::staticMetaObject, QStringLiteral("Memo"),
               &vdxNewPropertyEditor<TvdxMemoProperty>);
    r.Register("TvdxCustomFill::TBrushStyle", nullptr, QString(), &vdxNewPropertyEditor<TvdxBrushProperty>);
    // The frame publishes the line's style type under its own alias.
    r.Register("TvdxFrameLine::TvdxFrameStyle", nullptr, QString(), &vdxNewPropertyEditor<TvdxFrameStyleProperty>);
    r.Register("TvdxFrameStyle", nullptr, QString(), &vdxNewPropertyEditor<TvdxFrameStyleProperty>);
    r.Register("QString", &TvdxMemoView::staticMetaObject, QStringLiteral("DisplayFormat"),
               &vdxNewPropertyEditor<TvdxDisplayFormatProperty>);
    r.Register("QString", &TvdxDMPMemoView::staticMetaObject, QStringLiteral("DisplayFormat"),
               &vdxNewPropertyEditor<TvdxDisplayFormatProperty>);
    r.Register("QString", &TvdxView::staticMetaObject, QStringLiteral("Style"),
               &vdxNewPropertyEditor<TvdxStyleProperty>);
    // The band's columns are edited like component widths. The page has a ColumnWidth too, but
    // that one is hidden below.
    r.Register("double", &TvdxDataBand::staticMetaObject, QStringLiteral("ColumnWidth"),
               &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("double", &TvdxDataBand::staticMetaObject, QStringLiteral("ColumnGap"),
               &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("QString", &TvdxPrintOptions::staticMetaObject, QStringLiteral("Printer"),
               &vdxNewPropertyEditor<TvdxPrinterProperty>);
    r.Register("int", &TvdxPrintOptions::staticMetaObject, QStringLiteral("PrintOnSheet"),
               &vdxNewPropertyEditor<TvdxPaperProperty>);
    // These three give a name but no class, so they are not tied to one component class.
    r.Register("double", nullptr, QStringLiteral("NextCrossGap"), &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("double", nullptr, QStringLiteral("AddWidth"), &vdxNewPropertyEditor<TvdxLocSizeXProperty>);
    r.Register("double", nullptr, QStringLiteral("AddHeight"), &vdxNewPropertyEditor<TvdxLocSizeYProperty>);

    // The names form one list separated by semicolons. Adjacent literals are joined with nothing
    // between them, so each piece but the last must end in a semicolon; otherwise Variables and
    // DataSetName would merge into the single name VariablesDataSetName.
    vdxHideProperties(&TvdxReport::staticMetaObject,
                      QStringLiteral("DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;"
                                     "DataSetName;DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM;"
                                     "ParentReport"));
    vdxHideProperties(&TvdxEngineOptions::staticMetaObject,
                      QStringLiteral("NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache"));
    vdxHideProperties(&TvdxPreviewOptions::staticMetaObject,
                      QStringLiteral("AllowEdit;AllowPreviewEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;"
                                     "ShowCaptions;Zoom;ZoomMode"));
    vdxHideProperties(&TvdxReportOptions::staticMetaObject,
                      QStringLiteral("CreateDate;LastChange;Compressed;Password"));
    vdxHideProperties(page, QStringLiteral("Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides"));
    vdxHideProperties(&TvdxDMPPage::staticMetaObject, QStringLiteral("BackPicture;Color;Font;Frame"));
    vdxHideProperties(&TvdxReportComponent::staticMetaObject, QStringLiteral("GroupIndex"));
    vdxHideProperties(&TvdxView::staticMetaObject, QStringLiteral("DataSetName;BrushStyle;URL;IndexTag"));
    vdxHideProperties(&TvdxBand::staticMetaObject, QStringLiteral("Vertical"));
    vdxHideProperties(&TvdxDataBand::staticMetaObject, QStringLiteral("DataSetName"));
    vdxHideProperties(&TvdxGroupHeader::staticMetaObject, QStringLiteral("DrillName"));
    vdxHideProperties(&TvdFont::staticMetaObject, QStringLiteral("Height;Pitch"));
    vdxHideProperties(&TvdxHighlight::staticMetaObject, QStringLiteral("Active"));
    vdxHideProperties(&TvdxPictureView::staticMetaObject, QStringLiteral("ImageIndex"));
    vdxHideProperties(&TvdxSubreport::staticMetaObject, QStringLiteral("Page"));
    // Left and Top were given editors for components above. Hiding is a separate step per class
    // and leaves those entries in place.
    vdxHideProperties(&TvdxDataPage::staticMetaObject, QStringLiteral("Left;Tag;Top;Visible"));
    vdxHideProperties(&TvdxCustomMemoView::staticMetaObject, QStringLiteral("FirstParaBreak;LastParaBreak"));
}

// Qt runs the function during static initialisation, normally before main and before a
// QApplication exists. Nothing registered above may need one, or rely on another source file's
// globals being constructed already.
Q_CONSTRUCTOR_FUNCTION(vdxRegisterStandardPropertyEditors)
