/*
 * Turns property values of the selected report objects into the text of an inspector row and back,
 * offers lists of choices, draws small samples and starts the dialogs for larger values. Reading
 * goes by Component(), one object, while several writers go over CompList() so that the rest of
 * the selection follows. GetValues calls the base first and then fills FValues; a typed number is
 * converted before anything is stored. The drawing helpers change the canvas they are given, so
 * what they reset and what their callers restore belong together.
 */
#include "designer/editors/property/vdxStandardPropertyEditors.h"

#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/scripteditor/vdxCodeUtils.h"
#include "platform/Canvas.h"
#include "preview/vdxPrinter.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_styles.h"
#include "report/vdxClass_view.h"
#include "report/vdxDMPClass.h"

#include <cmath>

namespace vdxStandardPropertyEditorsImpl {

QString shownNumber(double value)
{
    // Whole numbers without decimals, others with two.
    return FloatToShortStr(value);
}

// A typed number; garbage and infinities are no value.
double typedNumber(const QString &text)
{
    double v = 0;
    try {
        // The parser's own exception is replaced, so garbage and infinity reach the caller as the
        // same EPropertyValueError. It is thrown before the setters store anything, and the object
        // keeps its old value.
        v = StrToFloatLoose(text);
    } catch (const Exception &) {
        throw EPropertyValueError(GetResStrByName(QStringLiteral("prInvProp")));
    }
    if (!std::isfinite(v))
        throw EPropertyValueError(GetResStrByName(QStringLiteral("prInvProp")));
    return v;
}

TvdxReport *reportOf(QObject *o)
{
    if (auto *c = qobject_cast<TvdxComponent *>(o))
        return c->Report();
    return nullptr;
}

// Every edited text object bound to a whole field shows that field as its
// text, as the data tree would insert it.
void showBoundFields(const QList<QPointer<QObject>> &components)
{
    // An entry turns null when its object is deleted, and the cast then skips it. This must run
    // after the binding is written, because it reads the new data set and field: a set Orders with
    // the field Total gives [Orders."Total"].
    for (const QPointer<QObject> &o : components)
        if (auto *memo = qobject_cast<TvdxCustomMemoView *>(o.data()); memo && memo->IsDataField())
            memo->SetText(u'[' + memo->DataSet()->UserName() + QStringLiteral(".\"") + memo->DataField()
                          + QStringLiteral("\"]"));
}

TvdxCustomPrinter *currentPrinter()
{
    TvdxPrinters *printers = vdxGlobalPrinters();
    return printers ? printers->Printer() : nullptr;
}

// The tick scales with the box: in one of 20 by 20 at the origin it runs from (4, 10) down to (8,
// 15) and up to (16, 5). The pen width is put back to 1, but pen colour and brush stay changed, so
// the callers deal with those.
void drawCheck(Canvas &canvas, const TRect &box, bool checked)
{
    canvas.pen().color = clBtnShadow;
    canvas.brush().color = clWindow;
    canvas.Rectangle(box);
    if (!checked)
        return;
    canvas.pen().color = clBlack;
    canvas.pen().width = 2;
    const int w = box.Right - box.Left, h = box.Bottom - box.Top;
    canvas.MoveTo(box.Left + w / 5, box.Top + h / 2);
    canvas.LineTo(box.Left + w * 2 / 5, box.Bottom - h / 4);
    canvas.LineTo(box.Right - w / 5, box.Top + h / 4);
    canvas.pen().width = 1;
}

} // namespace vdxStandardPropertyEditorsImpl

using namespace vdxStandardPropertyEditorsImpl;

// ---------------------------------------------------------------------------
TvdxLocSizeXProperty::TvdxLocSizeXProperty(TvdxCustomDesigner *designer)
    : TvdxFloatProperty(designer), FRatio(vd1CharX)
{
}

TvdxLocSizeYProperty::TvdxLocSizeYProperty(TvdxCustomDesigner *designer) : TvdxLocSizeXProperty(designer)
{
    // The base constructor has set the horizontal character size; replacing it is all the vertical
    // editor needs, as both conversions are inherited.
    FRatio = vd1CharY;
}

// The stored value is in pixels at 96 to the inch. 192 pixels show as 5.08 in centimetres, 2 in
// inches and 192 in pixels; for characters they are divided by FRatio, the pixels of one character
// in this direction.
QString TvdxLocSizeXProperty::GetValue()
{
    const double px = GetFloatValue();
    switch (vdxEditorUnits(FDesigner)) {
    case duCM:
        return shownNumber(px / 96.0 * 2.54);
    case duInches:
        return shownNumber(px / 96.0);
    case duChars:
        return shownNumber(px / FRatio);
    case duPixels:
        break;
    }
    return shownNumber(px);
}

// The inverse of GetValue: 2.54 typed in centimetres is stored as 96 pixels. The factors of both
// methods have to change together.
void TvdxLocSizeXProperty::SetValue(const QString &value)
{
    const double t = typedNumber(value);
    double px = t;
    switch (vdxEditorUnits(FDesigner)) {
    case duCM:
        px = t * 96.0 / 2.54;
        break;
    case duInches:
        px = t * 96.0;
        break;
    case duChars:
        px = t * FRatio;
        break;
    case duPixels:
        break;
    }
    SetFloatValue(px);
    for (const QPointer<QObject> &o : CompList())
        if (auto *c = qobject_cast<TvdxComponent *>(o.data()))
            c->UpdateBounds();
}

TvdxPaperXProperty::TvdxPaperXProperty(TvdxCustomDesigner *designer) : TvdxFloatProperty(designer), FRatio(vd1CharX)
{
}

TvdxPaperYProperty::TvdxPaperYProperty(TvdxCustomDesigner *designer) : TvdxPaperXProperty(designer)
{
    FRatio = vd1CharY;
}

// Here the stored value is in millimetres, so pixels and characters go through inches: 210
// millimetres show as 21 centimetres, or as 210 * 96 / 25.4 = 793.7 pixels.
QString TvdxPaperXProperty::GetValue()
{
    const double mm = GetFloatValue();
    switch (vdxEditorUnits(FDesigner)) {
    case duCM:
        return shownNumber(mm / 10.0);
    case duInches:
        return shownNumber(mm / 25.4);
    case duPixels:
        return shownNumber(mm * 96.0 / 25.4);
    case duChars:
        return shownNumber(mm * 96.0 / 25.4 / FRatio);
    }
    return shownNumber(mm);
}

// Mirrors GetValue: 8.5 inches become 215.9 millimetres. No UpdateBounds call follows, unlike for
// positions and sizes.
void TvdxPaperXProperty::SetValue(const QString &value)
{
    const double t = typedNumber(value);
    double mm = t;
    switch (vdxEditorUnits(FDesigner)) {
    case duCM:
        mm = t * 10.0;
        break;
    case duInches:
        mm = t * 25.4;
        break;
    case duPixels:
        mm = t * 25.4 / 96.0;
        break;
    case duChars:
        mm = t * 25.4 / 96.0 * FRatio;
        break;
    }
    SetFloatValue(mm);
}

// ---------------------------------------------------------------------------
QString TvdxDataSetProperty::GetValue()
{
    TvdxReport *report = reportOf(Component());
    auto *ds = Component() ? qvariant_cast<TvdxDataSet *>(PropInfo().read(Component())) : nullptr;
    if (ds && report)
        return report->GetAlias(ds);
    // A binding to a data set the session does not offer keeps its name (and
    // is saved with it): the row shows that name, not "not assigned".
    if (Component()) {
        // The kept name is read from a second property, named like the edited one plus Name, so
        // for DataSet it is DataSetName. A component without such a property gives an empty text
        // and falls through.
        const QString kept = Component()->property(QByteArray(PropInfo().name()) + "Name").toString();
        if (!kept.isEmpty())
            return kept;
    }
    return GetResStrByName(QStringLiteral("prNotAssigned"));
}

void TvdxDataSetProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    TvdxReport *report = reportOf(Component());
    if (!report)
        return;
    QList<QPair<QString, TvdxDataSet *>> list;
    report->GetDataSetList(list);
    // Non-null when the edited object is itself a data set; it is then left out, so the list does
    // not offer it as its own source.
    auto *self = qobject_cast<TvdxDataSet *>(Component());
    for (const auto &item : list)
        if (!self || item.second != self)
            FValues.append(item.first);
}

// An empty text clears the binding: ds stays null and that null is written. Any other text must
// name a data set of the report; without a report no name is found.
void TvdxDataSetProperty::SetValue(const QString &value)
{
    TvdxDataSet *ds = nullptr;
    if (!value.isEmpty()) {
        TvdxReport *report = reportOf(Component());
        ds = report ? report->GetDataset(value) : nullptr;
        if (!ds)
            invalidValue();
    }
    // The two lists run in parallel: props[i] belongs to comps[i], so one index must serve both.
    // Deleted components and read-only properties are passed over.
    const auto &comps = CompList();
    const auto &props = PropList();
    for (int i = 0; i < comps.size(); ++i)
        if (comps[i] && props[i].isWritable())
            props[i].write(comps[i], QVariant::fromValue(ds));
    showBoundFields(CompList());
}

void TvdxDataFieldProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    auto *view = qobject_cast<TvdxView *>(Component());
    if (!view || !view->DataSet())
        return;
    QStringList fields;
    try {
        view->DataSet()->GetFieldList(fields);
    } catch (const Exception &) {
        // A set that cannot list its fields offers none.
    }
    FValues.append(fields);
}

void TvdxDataFieldProperty::SetValue(const QString &value)
{
    SetStrValue(value);
    showBoundFields(CompList());
}

// ---------------------------------------------------------------------------
void TvdxEventProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    TvdxReport *report = reportOf(Component());
    if (!report)
        return;
    GetEventHandlers(vdxEditorScript(FDesigner), report->ScriptLanguage(),
                     QString::fromLatin1(vdxPropertyTypeOf(PropInfo())), FValues);
}

// Opens the script at the handler of this event and creates the handler if needed. When the
// current value already has its handler, the code is only shown and the result is false, because
// neither property nor script has changed. A designer, a report and the permission to edit the
// script are required.
bool TvdxEventProperty::Edit()
{
    auto *component = qobject_cast<TvdxComponent *>(Component());
    TvdxReport *report = component ? component->Report() : nullptr;
    if (!FDesigner || !report || !FDesigner->CheckOp(drDontEditReportScript))
        return false;
    const QString language = report->ScriptLanguage();
    QStringList lines = vdxEditorScript(FDesigner);
    const QString current = GetStrValue();
    if (!current.isEmpty()) {
        const int at = LocateEventHandler(lines, language, current);
        if (at >= 0) {
            vdxEditorShowCode(FDesigner, at + 3, 1);
            return false;
        }
    }
    // A name the script lacks (its code was cleared by a change of
    // language, say) gets its handler as an empty value gets a new one.
    QString name = current;
    if (name.isEmpty()) {
        // A new handler is named after component and event: Memo1 with OnBeforePrint gives
        // Memo1OnBeforePrint, or Memo1OnBeforePrint_inherited when IsAncestor is true.
        name = component->Name() + QString::fromLatin1(PropInfo().name());
        if (component->IsAncestor())
            name += QStringLiteral("_inherited");
        SetStrValue(name);
    }
    int bodyLine = -1;
    // Searched again because the name built above may already stand in the script; using that
    // handler avoids a second one of the same name.
    const int at = LocateEventHandler(lines, language, name);
    if (at >= 0) {
        bodyLine = at + 3;
    } else {
        // Works on the local copy of the script. Only the vdxSetEditorScript call below hands it
        // to the designer, so a failure leaves the designer's script as it was, and showing the
        // code has to wait for that call.
        bodyLine = AddEventHandler(lines, language, QString::fromLatin1(vdxPropertyTypeOf(PropInfo())), name);
        if (bodyLine < 0) {
            // No main block to put it before: a new name goes again, a name
            // the event had stays.
            if (current.isEmpty())
                SetStrValue(QString());
            throw Exception(GetResStrByName(QStringLiteral("dsCantFindProc")));
        }
        vdxSetEditorScript(FDesigner, lines);
    }
    vdxEditorShowCode(FDesigner, bodyLine, 3);
    return true;
}

void TvdxStyleProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    if (TvdxReport *report = reportOf(Component()))
        report->Styles()->GetList(FValues);
}

void TvdxPrinterProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    FValues.append(GetResStrByName(QStringLiteral("prDefault")));
    if (TvdxPrinters *printers = vdxGlobalPrinters())
        FValues.append(printers->Printers());
}

// A number the printer does not list shows as the name of its entry 256, if it has one, otherwise
// as digits. The loop runs to the end before falling back, since the real match may come after
// entry 256.
QString TvdxPaperProperty::GetValue()
{
    TvdxCustomPrinter *printer = currentPrinter();
    if (!printer)
        return QString::number(GetOrdValue());
    const int number = int(GetOrdValue());
    QString custom;
    for (const TvdxNamedNumber &p : printer->Papers()) {
        if (p.number == number)
            return p.name;
        if (p.number == 256)
            custom = p.name;
    }
    return custom.isEmpty() ? QString::number(number) : custom;
}

void TvdxPaperProperty::GetValues()
{
    TvdxPropertyEditor::GetValues();
    if (TvdxCustomPrinter *printer = currentPrinter())
        for (const TvdxNamedNumber &p : printer->Papers())
            FValues.append(p.name);
}

void TvdxPaperProperty::SetValue(const QString &value)
{
    TvdxCustomPrinter *printer = currentPrinter();
    if (!printer) {
        TvdxIntegerProperty::SetValue(value);
        return;
    }
    SetOrdValue(printer->PaperNameToNumber(value));
}

// ---------------------------------------------------------------------------
void TvdxBooleanProperty::OnDrawItem(Canvas &canvas, const TRect &r)
{
    TvdxPropertyEditor::OnDrawItem(canvas, r);
    const CanvasBrush saved = canvas.brush();
    // The box is a square taken from the row height: a row from 0 to 20 gives 0 to 15 across and 1
    // to 16 down.
    drawCheck(canvas, TRect(r.Left, r.Top + 1, r.Left + (r.Bottom - r.Top) - 5, r.Bottom - 4), GetOrdValue() != 0);
    canvas.setBrush(saved);
    canvas.pen().color = clGray;
}

void TvdxBooleanProperty::OnDrawLBItem(Canvas &canvas, int index, const TRect &r)
{
    canvas.brush().color = clWindow;
    TvdxPropertyEditor::OnDrawLBItem(canvas, index, r);
    const CanvasBrush saved = canvas.brush();
    const bool checked = index >= 0 && index < FValues.size() && FValues[index] == QLatin1String("True");
    drawCheck(canvas, TRect(r.Left + 2, r.Top + 2, r.Left + (r.Bottom - r.Top) - 2, r.Bottom - 2), checked);
    canvas.setBrush(saved);
    canvas.pen().color = clGray;
}

namespace vdxStandardPropertyEditorsImpl {
void drawBrushSample(Canvas &canvas, const TRect &box, int style)
{
    const CanvasBrush saved = canvas.brush();
    canvas.pen().color = clBlack;
    canvas.brush().color = clBlack;
    canvas.brush().style = BrushStyle(std::clamp(style, 0, int(BrushStyle::DiagCross)));
    canvas.Rectangle(box);
    canvas.setBrush(saved);
}

// style is the ordinal of the property or the index in the drop-down list, so pens must stay in
// that order. Values from 0 to 4 pick a pen; any other draws the double line.
void drawFrameSample(Canvas &canvas, int left, int top, int right, int bottom, int lineLeft, int style)
{
    canvas.pen().color = TColor(0x808080);
    canvas.brush().color = clWhite;
    canvas.Rectangle(left, top, right, bottom);
    canvas.pen().color = clBlack;
    canvas.pen().width = 2;
    const int y = (top + bottom) / 2;
    // The double style is two solid lines two pixels apart.
    static const PenStyle pens[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot,
                                    PenStyle::DashDotDot};
    if (style >= 0 && style < 5) {
        canvas.pen().style = pens[style];
        canvas.MoveTo(lineLeft, y);
        canvas.LineTo(lineLeft + 32, y);
    } else {
        canvas.pen().style = PenStyle::Solid;
        for (int dy : {-2, 2}) {
            canvas.MoveTo(lineLeft, y + dy);
            canvas.LineTo(lineLeft + 32, y + dy);
        }
    }
    canvas.pen().style = PenStyle::Solid;
    canvas.pen().width = 1;
}
} // namespace vdxStandardPropertyEditorsImpl

void TvdxBrushProperty::OnDrawItem(Canvas &canvas, const TRect &r)
{
    TvdxPropertyEditor::OnDrawItem(canvas, r);
    drawBrushSample(canvas, TRect(r.Left, r.Top + 1, r.Left + (r.Bottom - r.Top) - 5, r.Bottom - 4),
                    int(GetOrdValue()));
    canvas.pen().color = clGray;
}

void TvdxBrushProperty::OnDrawLBItem(Canvas &canvas, int index, const TRect &r)
{
    TvdxPropertyEditor::OnDrawLBItem(canvas, index, r);
    drawBrushSample(canvas, TRect(r.Left + 2, r.Top + 2, r.Left + (r.Bottom - r.Top) - 2, r.Bottom - 2), index);
    canvas.pen().color = clGray;
}

void TvdxFrameStyleProperty::OnDrawItem(Canvas &canvas, const TRect &r)
{
    // The base is not called: the text starts at 38 to clear the sample, which takes the first 34
    // pixels.
    canvas.TextOut(r.Left + 38, r.Top, GetValue());
    drawFrameSample(canvas, r.Left, r.Top + 1, r.Left + 34, r.Bottom - 4, r.Left + 1, int(GetOrdValue()));
    canvas.pen().color = clGray;
}

void TvdxFrameStyleProperty::OnDrawLBItem(Canvas &canvas, int index, const TRect &r)
{
    // Uses the brush set by the caller, so it has to come before drawFrameSample, which leaves a
    // white brush behind.
    canvas.FillRect(r);
    if (index >= 0 && index < FValues.size())
        canvas.TextOut(r.Left + 40, r.Top + 1, FValues[index]);
    drawFrameSample(canvas, r.Left + 2, r.Top + 2, r.Left + 36, r.Bottom - 2, r.Left + 3, index);
    canvas.pen().color = clGray;
}

// ---------------------------------------------------------------------------
bool TvdxMemoProperty::Edit()
{
    // The text changes; a bound field stays bound here.
    auto *view = qobject_cast<TvdxView *>(Component());
    // Read before the dialog runs and written back after OK, so a change the dialog makes to the
    // field does not last.
    const QString field = view ? view->DataField() : QString();
    if (!vdxRunEditorDialog(QStringLiteral("Memo"), FDesigner, vdComponent()))
        return false;
    if (view)
        view->SetDataField(field);
    return true;
}

bool TvdxFrameProperty::Edit()
{
    // The dialog edits the first component's frame; the others take it.
    auto *first = qobject_cast<TvdxView *>(Component());
    if (!first || !vdxRunEditorDialog(QStringLiteral("Frame"), FDesigner, first))
        return false;
    TvdxFrame *frame = first->Frame();
    // The first view already holds the result; selected objects that are not views are skipped. A
    // cancelled dialog does not get this far.
    for (const QPointer<QObject> &o : CompList())
        if (auto *v = qobject_cast<TvdxView *>(o.data()); v && v != first)
            v->Frame()->Assign(frame);
    return true;
}

bool TvdxFillProperty::Edit()
{
    auto *first = qobject_cast<TvdxView *>(Component());
    if (!first || !vdxRunEditorDialog(QStringLiteral("Fill"), FDesigner, first))
        return false;
    for (const QPointer<QObject> &o : CompList())
        if (auto *v = qobject_cast<TvdxView *>(o.data()); v && v != first)
            v->SetFill(first->Fill());
    return true;
}

QString TvdxPictureProperty::GetValue()
{
    auto *pic = qobject_cast<TvdxPictureView *>(Component());
    // A picture object without bytes counts as not assigned, the same as no picture.
    const bool has = pic && pic->Picture() && !vdxPictureToBytes(*pic->Picture()).isEmpty();
    return GetResStrByName(has ? QStringLiteral("prPict") : QStringLiteral("prNotAssigned"));
}

bool TvdxPictureProperty::Edit()
{
    if (!vdxRunEditorDialog(QStringLiteral("Picture"), FDesigner, vdComponent()))
        return false;
    if (auto *pic = qobject_cast<TvdxPictureView *>(Component()); pic && FDesigner)
        FDesigner->AddPictureToCache(pic);
    return true;
}

QString TvdxBitmapProperty::GetValue() { return GetResStrByName(QStringLiteral("prPict")); }

bool TvdxBitmapProperty::Edit() { return vdxRunEditorDialog(QStringLiteral("Picture"), FDesigner, vdComponent()); }

bool TvdxStringsProperty::Edit() { return vdxRunEditorDialog(QStringLiteral("Strings"), FDesigner, vdComponent()); }

bool TvdxDisplayFormatProperty::Edit()
{
    auto *first = qobject_cast<TvdxCustomMemoView *>(Component());
    if (!first || !vdxRunEditorDialog(QStringLiteral("Format"), FDesigner, first))
        return false;
    // The format spreads over the designer's selection rather than over CompList(), and memos
    // restricted by rfDontModify are left alone.
    if (FDesigner && FDesigner->SelectedObjects())
        for (TvdxComponent *c : *FDesigner->SelectedObjects()->ItemsList())
            if (auto *m = qobject_cast<TvdxCustomMemoView *>(c);
                m && m != first && !(m->Restrictions() & TvdxComponent::rfDontModify))
                m->Formats()->Assign(first->Formats());
    return true;
}
