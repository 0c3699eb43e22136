/*
 * Makes the report model usable from scripts: constants, enumerations, classes with their members
 * and three date functions. vdxRegisterClassRTTI puts a factory into the module list, and the
 * module's constructor declares the names to the script with three static dispatchers, CallMethod,
 * GetProp and SetProp. A dispatcher picks its branch by class name and then by member name, so a
 * member needs both a declaration in the constructor and a branch in a dispatcher. The lists
 * behind Objects, AllObjects, Lines and DrillState are helper objects parented to the report
 * object they describe and brought up to date at each read.
 */
#include "report/vdxClassRTTI.h"

#include "core/vdFormat.h"
#include "core/vdFormatSettings.h"
#include "core/vdXML.h"
#include "core/vdxVariables.h"
#include "platform/CodePage.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_styles.h"
#include "report/vdFont.h"
#include "core/vdPictureGraphics.h"
#include "script/ov_iclasses.h"
#include "script/ov_igraphicsrtti.h"
#include "script/ov_iparams.h"

#include <QFile>
#include <QWidget>

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }
using namespace ovparams;


// Classes are matched by name: bands and pages register their classes by
// name, and a class that is not there yet is simply not bound.
bool isClass(const QMetaObject *cls, const char *name) { return cls && qstrcmp(cls->className(), name) == 0; }

// The registry entry counts only if its meta-object carries the very name asked for. An entry
// whose meta-object belongs to another class gives null, so a script class is not bound to the
// wrong C++ class.
const QMetaObject *metaByName(const QString &name)
{
    const TvdClassInfo *info = vdFindClass(name);
    return info && info->meta && qstrcmp(info->meta->className(), name.toLatin1().constData()) == 0 ? info->meta
                                                                                                      : nullptr;
}

[[noreturn]] void invalidCast() { throw EInvalidCast(QStringLiteral("Invalid class typecast")); }

// The checked cast behind AsBrushFill, AsGradientFill and AsGlassFill. A fill of another kind
// raises EInvalidCast instead of giving nil, so AsGlassFill on a brush fill ends in an exception.
template <class T>
Variant castFill(QObject *instance)
{
    auto *f = qobject_cast<T *>(instance);
    if (!f)
        invalidCast();
    return Variant::fromObject(f);
}

// A list object that lives with the component it lists (so scripts cannot
// free it), refilled on every read.
TovHostList *listOf(TvdxComponent *c, const char *tag, const QList<TvdxComponent *> &items)
{
    // The tag is the object name, and it keeps the Objects and AllObjects lists of one component
    // apart. Only direct children are searched; otherwise the list of a nested component with the
    // same tag could be taken for this one.
    auto *list = c->findChild<TovHostList *>(QLatin1String(tag), Qt::FindDirectChildrenOnly);
    if (!list) {
        list = new TovHostList();
        list->setObjectName(QLatin1String(tag));
        list->setParent(c);
    }
    // The same object is refilled, so a list a script kept from an earlier read shows the new
    // content too. Each read costs a pass over all items, which counts when a script reads the
    // property inside a loop.
    list->Clear();
    for (TvdxComponent *item : items)
        list->Add(item);
    return list;
}

// Gives one list per memo, made at the first read of Lines and found again by its name. As a child
// of the memo it goes when the memo goes, and it is loaded from the memo's lines at every read.
TvdxScriptWideStrings *linesOf(TvdxCustomMemoView *memo)
{
    auto *list = memo->findChild<TvdxScriptWideStrings *>(QStringLiteral("__lines"), Qt::FindDirectChildrenOnly);
    if (!list) {
        list = new TvdxScriptWideStrings();
        list->setObjectName(QStringLiteral("__lines"));
        list->setParent(memo);
    }
    list->SetLines(memo->Lines());
    return list;
}

// Unlike the list of linesOf, this one is tied to the report's own string list by a pointer and
// writes changes back. The pointer is taken once, when the list is made, so DrillState() has to
// return the same list for as long as the report lives.
TvdxScriptLinkedStrings *drillStateOf(TvdxReport *r)
{
    auto *list = r->findChild<TvdxScriptLinkedStrings *>(QStringLiteral("__drillState"), Qt::FindDirectChildrenOnly);
    if (!list) {
        list = new TvdxScriptLinkedStrings(&r->DrillState());
        list->setObjectName(QStringLiteral("__drillState"));
        list->setParent(r);
    }
    list->Refresh();
    return list;
}

// True when the call comes from the report's own script (its main block, one
// of its procedures or an expression evaluated in it).
bool calledFromScriptOf(TovMethodHelper *c, TvdxReport *r)
{
    // The walk starts at the calling program itself and climbs through its parents, so a nested
    // procedure is matched as well. A call without a program gives false.
    for (TovScript *p = c->Prog; p; p = p->Parent())
        if (p == r->Script())
            return true;
    return false;
}

// Formats the date with one pattern and turns the text back into a number. For a day in March the
// pattern m gives the text 3, and StrToInt makes it the number 3.
int datePart(const Variant &date, const char *pattern)
{
    return StrToInt(FormatDateTime(QString::fromLatin1(pattern), date.toDouble()));
}

// The script module for the report classes. The dispatchers are static because they are handed
// over as plain function pointers; they keep no state, and everything they need comes in as
// arguments.
class TFunctions : public TovRTTIModule {
public:
    explicit TFunctions(TovScript *aScript);

    static Variant CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                              TovMethodHelper *caller);
    static Variant GetProp(QObject *instance, const QMetaObject *classType, const QString &name);
    static void SetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value);
};

// Runs a string list method for CallMethod. Parameters are read by position and must follow the
// declared syntax: Insert takes the index first, then the text. Indexed properties arrive as a
// name with .GET or .SET, the index first and the new value after it. Methods without a result
// return 0.
Variant stringsMethod(TovHostStrings *l, const QString &name, TovMethodHelper *c)
{
    Variant result(0);
    if (is(name, "CREATE"))
        return result;
    if (is(name, "ADD"))
        result = Variant(l->Add(PS(c, 0)));
    else if (is(name, "ADDOBJECT"))
        result = Variant(l->AddObject(PS(c, 0), PO(c, 1)));
    else if (is(name, "CLEAR"))
        l->Clear();
    else if (is(name, "DELETE"))
        l->Delete(PI(c, 0));
    else if (is(name, "INDEXOF"))
        result = Variant(l->IndexOf(PS(c, 0)));
    else if (is(name, "INSERT"))
        l->Insert(PI(c, 0), PS(c, 1));
    else if (is(name, "LOADFROMFILE"))
        l->LoadFromFile(PS(c, 0));
    else if (is(name, "LOADFROMSTREAM"))
        l->LoadFromStream(ovStreamArg(c, 0));
    else if (is(name, "SAVETOFILE"))
        l->SaveToFile(PS(c, 0));
    else if (is(name, "SAVETOSTREAM"))
        l->SaveToStream(ovStreamArg(c, 0));
    else if (is(name, "OBJECTS.GET"))
        result = objectValue(l->Objects(PI(c, 0)));
    else if (is(name, "OBJECTS.SET"))
        l->SetObjects(PI(c, 0), PO(c, 1));
    else if (is(name, "STRINGS.GET"))
        result = Variant(l->Strings(PI(c, 0)));
    else if (is(name, "STRINGS.SET"))
        l->SetStrings(PI(c, 0), PS(c, 1));
    return result;
}

// Serves every declared method, constructor and indexed property. The order of the checks matters:
// the date functions belong to no class and go first, then the constructors, which have no object
// yet, then the nil check, and last the members that work on an instance.
Variant TFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                               TovMethodHelper *c)
{
    Variant result(0);
    // These three names are tested whatever the class is, so a class method with one of these
    // names would never reach its own branch below.
    if (is(name, "DAYOF"))
        return Variant(datePart(c->GetVParam(0), "d"));
    if (is(name, "MONTHOF"))
        return Variant(datePart(c->GetVParam(0), "m"));
    if (is(name, "YEAROF"))
        return Variant(datePart(c->GetVParam(0), "yyyy"));

    // String lists are dealt with completely here, above the general nil check. Create must not
    // touch the instance, while the other methods get theirs through ovNeed.
    if (isClass(classType, "TvdxScriptWideStrings")) {
        if (is(name, "CREATE"))
            return Variant::fromObject(new TvdxScriptWideStrings());
        return stringsMethod(ovNeed<TvdxScriptWideStrings>(instance), name, c);
    }
    if (isClass(classType, "TvdxVariables") && is(name, "CREATE"))
        return Variant::fromObject(new TvdxVariables());
    if (isClass(classType, "TvdxArray") && is(name, "CREATE"))
        return Variant::fromObject(new TvdxArray());
    // The report argument goes through qobject_cast, so an object of another class reaches the
    // TvdxStyles constructor as null.
    if (isClass(classType, "TvdxStyles") && is(name, "CREATE"))
        return Variant::fromObject(new TvdxStyles(qobject_cast<TvdxReport *>(PO(c, 0))));
    // From here on the branches can count on an instance, though not on its class. The message
    // carries the method name, so the script's author can find the call.
    if (!instance)
        throw EovNilObjectError(QStringLiteral("Cannot call %1 of a nil object").arg(c->Name()));

    // The chain expects classType to be the class that declares the member, not the class of the
    // instance, because isClass compares names exactly. FindObject is declared on TvdxComponent
    // and is found only in that branch, even when the object is a memo.
    if (isClass(classType, "TvdxCustomFill")) {
        if (is(name, "ASBRUSHFILL"))
            result = castFill<TvdxBrushFill>(instance);
        else if (is(name, "ASGRADIENTFILL"))
            result = castFill<TvdxGradientFill>(instance);
        else if (is(name, "ASGLASSFILL"))
            result = castFill<TvdxGlassFill>(instance);
    } else if (isClass(classType, "TvdxComponent")) {
        auto *comp = ovNeed<TvdxComponent>(instance);
        if (is(name, "CLEAR"))
            comp->Clear();
        else if (is(name, "FINDOBJECT"))
            result = objectValue(comp->FindObject(PS(c, 0)));
        else if (is(name, "LOADFROMSTREAM"))
            comp->LoadFromStream(ovStreamArg(c, 0));
        else if (is(name, "SAVETOSTREAM"))
            comp->SaveToStream(ovStreamArg(c, 0), c->GetVParam(1).toBool(), false, false);
        else if (is(name, "SETBOUNDS"))
            comp->SetBounds(PF(c, 0), PF(c, 1), PF(c, 2), PF(c, 3));
    } else if (isClass(classType, "TvdxDataSet")) {
        // The navigation methods go straight to the data set and leave the result at 0. The field
        // methods take the field name as their first parameter, and so do the indexed properties
        // DisplayText, DisplayWidth, FieldType and Value.
        auto *ds = ovNeed<TvdxDataSet>(instance);
        if (is(name, "OPEN"))
            ds->Open();
        else if (is(name, "CLOSE"))
            ds->Close();
        else if (is(name, "FIRST"))
            ds->First();
        else if (is(name, "NEXT"))
            ds->Next();
        else if (is(name, "PRIOR"))
            ds->Prior();
        else if (is(name, "EOF"))
            result = Variant(ds->Eof());
        else if (is(name, "FIELDSCOUNT"))
            result = Variant(ds->FieldsCount());
        else if (is(name, "HASFIELD"))
            result = Variant(ds->HasField(PS(c, 0)));
        else if (is(name, "ISBLOBFIELD"))
            result = Variant(ds->IsBlobField(PS(c, 0)));
        else if (is(name, "RECORDCOUNT"))
            result = Variant(ds->RecordCount());
        else if (is(name, "GETFIELDLIST")) {
            // A nil argument or an object that is not a string list gives null here, and the call
            // then does nothing. The base TovHostStrings is accepted, so any list class derived
            // from it will do.
            auto *list = qobject_cast<TovHostStrings *>(PO(c, 0));
            if (list) {
                // The data set fills a plain QStringList, which is then handed to the script's
                // list in one step.
                QStringList fields;
                ds->GetFieldList(fields);
                list->SetLines(fields);
            }
        } else if (is(name, "DISPLAYTEXT.GET"))
            result = Variant(ds->GetDisplayText(PS(c, 0)));
        else if (is(name, "DISPLAYWIDTH.GET"))
            result = Variant(ds->GetDisplayWidth(PS(c, 0)));
        else if (is(name, "FIELDTYPE.GET"))
            result = Variant(int(ds->GetFieldType(PS(c, 0))));
        else if (is(name, "VALUE.GET"))
            result = ds->GetValue(PS(c, 0));
    } else if (isClass(classType, "TvdxDialogControl")) {
        // Control() can be null when the dialog control has no widget; the call then does nothing.
        if (is(name, "SETFOCUS"))
            if (QWidget *w = ovNeed<TvdxDialogControl>(instance)->Control())
                w->setFocus();
    } else if (isClass(classType, "TvdxStretcheable")) {
        if (is(name, "CALCHEIGHT"))
            result = Variant(ovNeed<TvdxStretcheable>(instance)->CalcHeight());
    } else if (isClass(classType, "TvdxCustomMemoView")) {
        if (is(name, "CALCWIDTH"))
            result = Variant(ovNeed<TvdxCustomMemoView>(instance)->CalcWidth());
    } else if (isClass(classType, "TvdxPictureView")) {
        auto *pv = ovNeed<TvdxPictureView>(instance);
        if (is(name, "LOADFROMFILE")) {
            // The file closes when f goes out of scope, also when loading the picture throws. A
            // failed open raises EFOpenError with the file name and the system's reason.
            QFile f(PS(c, 0));
            if (!f.open(QIODevice::ReadOnly))
                throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(PS(c, 0), f.errorString()));
            pv->LoadPictureFromStream(f, true);
        } else if (is(name, "LOADFROMSTREAM")) {
            pv->LoadPictureFromStream(ovStreamArg(c, 0), true);
        }
    } else if (isClass(classType, "TvdxBand") || isClass(classType, "TvdxReportPage")) {
        // AlignChildren is declared separately on bands and on report pages, which is why two
        // class names lead here. Both are handled through TvdxComponent, their common base.
        if (is(name, "ALIGNCHILDREN"))
            ovNeed<TvdxComponent>(instance)->AlignChildren();
    } else if (isClass(classType, "TvdxDialogPage")) {
        if (is(name, "SHOWMODAL"))
            result = Variant(ovNeed<TvdxDialogPage>(instance)->ShowModal());
    } else if (isClass(classType, "TvdxVariables")) {
        // The name of a variable is read as text here. TvdxArray below has a property of the same
        // name, but its key is passed on as a Variant without conversion.
        auto *vars = ovNeed<TvdxVariables>(instance);
        if (is(name, "VARIABLES.GET"))
            result = vars->GetVariable(PS(c, 0));
        else if (is(name, "VARIABLES.SET"))
            vars->SetVariable(PS(c, 0), c->GetVParam(1));
    } else if (isClass(classType, "TvdxArray")) {
        auto *arr = ovNeed<TvdxArray>(instance);
        if (is(name, "VARIABLES.GET"))
            result = arr->GetVariable(c->GetVParam(0));
        else if (is(name, "VARIABLES.SET"))
            arr->SetVariable(c->GetVParam(0), c->GetVParam(1));
    } else if (isClass(classType, "TvdxStyles")) {
        auto *st = ovNeed<TvdxStyles>(instance);
        if (is(name, "ADD"))
            result = objectValue(st->Add());
        else if (is(name, "FIND"))
            result = objectValue(st->Find(PS(c, 0)));
        else if (is(name, "APPLY"))
            st->Apply();
        else if (is(name, "GETLIST")) {
            // As with GetFieldList, an argument that is not a string list is passed over without
            // an error.
            if (auto *list = qobject_cast<TovHostStrings *>(PO(c, 0))) {
                QStringList names;
                st->GetList(names);
                list->SetLines(names);
            }
        } else if (is(name, "LOADFROMFILE"))
            st->LoadFromFile(PS(c, 0));
        else if (is(name, "LOADFROMSTREAM"))
            st->LoadFromStream(ovStreamArg(c, 0));
        else if (is(name, "SAVETOFILE"))
            st->SaveToFile(PS(c, 0));
        else if (is(name, "SAVETOSTREAM"))
            st->SaveToStream(ovStreamArg(c, 0));
        else if (is(name, "ITEMS.GET")) {
            // The index is checked before GetItem sees it, so a bad one becomes an EListError the
            // script can report. With three styles the valid indexes are 0 to 2; both -1 and 3
            // raise the error.
            const int i = PI(c, 0);
            if (i < 0 || i >= st->Count())
                throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
            result = objectValue(st->GetItem(i));
        }
    } else if (isClass(classType, "TvdxReport")) {
        // PrepareReport and ShowReport share a branch because both turn into a refresh when the
        // report's own script calls them during a preview. Both conditions are needed: the same
        // call from another report's script, or without a preview, really prepares or shows the
        // report.
        auto *r = ovNeed<TvdxReport>(instance);
        if (is(name, "CALC"))
            result = r->CalcFromScript(PS(c, 0));
        else if (is(name, "GETDATASET"))
            result = objectValue(r->GetDataset(PS(c, 0)));
        else if (is(name, "LOADFROMFILE"))
            result = Variant(r->LoadFromFile(PS(c, 0), false));
        else if (is(name, "SAVETOFILE"))
            r->SaveToFile(PS(c, 0));
        else if (is(name, "PRINT"))
            r->Print();
        else if (is(name, "PREPAREREPORT") || is(name, "SHOWREPORT")) {
            // A report that rebuilds itself while it is previewed refreshes the preview.
            if (calledFromScriptOf(c, r) && r->Preview())
                r->RefreshActivePreviewedReport();
            else if (is(name, "PREPAREREPORT"))
                r->PrepareReport(true);
            else
                r->ShowReport(true);
        }
    } else if (isClass(classType, "TvdxCustomPreviewPages")) {
        // ModifyObject ignores an argument that is not a component. Page.GET passes the index on
        // unchanged and wraps whatever page comes back.
        auto *pages = ovNeed<TvdxCustomPreviewPages>(instance);
        if (is(name, "MODIFYOBJECT")) {
            if (auto *comp = qobject_cast<TvdxComponent *>(PO(c, 0)))
                pages->ModifyObject(comp);
        } else if (is(name, "PAGE.GET"))
            result = objectValue(pages->GetPage(PI(c, 0)));
        // Page[i] := ... changes nothing: the pages are rebuilt from the store.
    } else if (isClass(classType, "TvdxCustomEngine")) {
        // Anchors are kept by the prepared pages, so both anchor calls need them: without pages
        // AddAnchor does nothing and GetAnchorPage answers 0. ShowBand and ProcessObject hand over
        // the result of the cast, so the engine receives null for an object of another class.
        auto *e = ovNeed<TvdxCustomEngine>(instance);
        if (is(name, "ADDANCHOR")) {
            if (e->PreviewPages())
                e->PreviewPages()->AddAnchor(PS(c, 0));
        } else if (is(name, "GETANCHORPAGE"))
            result = Variant(e->PreviewPages() ? e->PreviewPages()->GetAnchorPage(PS(c, 0)) : 0);
        else if (is(name, "NEWPAGE"))
            e->NewPage();
        else if (is(name, "NEWCOLUMN"))
            e->NewColumn();
        else if (is(name, "SHOWBAND"))
            e->ShowBand(qobject_cast<TvdxBand *>(PO(c, 0)));
        else if (is(name, "STOPREPORT"))
            e->StopReport();
        else if (is(name, "FREESPACE"))
            result = Variant(double(e->FreeSpace()));
        else if (is(name, "PROCESSOBJECT"))
            e->ProcessObject(qobject_cast<TvdxComponent *>(PO(c, 0)));
        else if (is(name, "GETPOSTPROCESSOR")) {
            // Without prepared pages, or with pages that have no post-processor, the result stays
            // 0 and no wrapper is made.
            TvdxPostProcessor *pp = e->PreviewPages() ? e->PreviewPages()->PostProcessor() : nullptr;
            if (!pp)
                return result;
            // Scripts get a wrapper object in place of the post-processor itself. One wrapper per
            // engine is enough; it is found again by its type among the engine's direct children
            // and is deleted with the engine.
            auto *holder = e->findChild<TvdxScriptPostProcessor *>(QString(), Qt::FindDirectChildrenOnly);
            if (!holder) {
                holder = new TvdxScriptPostProcessor();
                holder->setParent(e);
            }
            // Set at every call, because the post-processor may be another one than when the
            // wrapper was made. A script that kept the wrapper then works with the current one
            // too.
            holder->PostProcessor = pp;
            result = Variant::fromObject(holder);
        }
    } else if (isClass(classType, "TvdxScriptPostProcessor")) {
        // The wrapper can exist without a target; its methods then return 0 and do nothing.
        TvdxPostProcessor *pp = ovNeed<TvdxScriptPostProcessor>(instance)->PostProcessor;
        if (!pp)
            return result;
        if (is(name, "RESETDUPLICATES")) {
            pp->ResetDuplicates(PS(c, 0));
        } else if (is(name, "GETMACROLIST")) {
            // Each call makes a new list, unlike Lines or Objects, so the script holds a snapshot
            // that later macro changes do not alter. When the macro is not found the script gets
            // an empty list, not nil.
            auto *list = new TvdxScriptWideStrings();
            if (const QStringList *macros = pp->GetMacroList(PS(c, 0)))
                list->SetLines(*macros);
            // A copy for the script: freed with the program unless the script frees it.
            if (c->Prog)
                c->Prog->AdoptCreated(list);
            result = Variant::fromObject(list);
        }
    } else if (isClass(classType, "TvdxCustomOutline")) {
        auto *o = ovNeed<TvdxCustomOutline>(instance);
        if (is(name, "ADDITEM")) {
            // The position of an outline entry is not a script parameter. It is read from the
            // report's engine, and if the outline has no engine, or that engine leads to no report
            // or report engine, 0 is used.
            TvdxReport *r = o->Engine() ? o->Engine()->Report() : nullptr;
            // CurY may have a fraction while AddItem takes an integer. In the default rounding
            // mode nearbyint goes to the nearest whole number and takes halves to the even one:
            // 120.6 gives 121, 120.5 gives 120.
            const long double y = r && r->Engine() ? r->Engine()->CurY : 0;
            o->AddItem(PS(c, 0), int(std::nearbyint(double(y))));
        } else if (is(name, "LEVELROOT"))
            o->LevelRoot();
        else if (is(name, "LEVELUP"))
            o->LevelUp();
    }
    // A member that matches no branch also ends here and gives 0 without an error. A method
    // declared in the constructor but forgotten in this chain therefore fails silently.
    return result;
}

// Reads the plain properties; indexed ones go through CallMethod. There is no nil check at the top
// as there is in CallMethod: each branch gets its object through ovNeed.
Variant TFunctions::GetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    if (isClass(classType, "TvdxScriptWideStrings")) {
        auto *l = ovNeed<TvdxScriptWideStrings>(instance);
        if (is(name, "COUNT"))
            return Variant(l->Count());
        if (is(name, "TEXT"))
            return Variant(l->Text());
    } else if (isClass(classType, "TvdxComponent")) {
        auto *comp = ovNeed<TvdxComponent>(instance);
        // Objects holds the component's own object list, AllObjects whatever GetAllObjects
        // collects. They use different tags, so a script can hold both lists at once without one
        // overwriting the other.
        if (is(name, "OBJECTS"))
            return Variant::fromObject(listOf(comp, "__objects", comp->Objects().List()));
        if (is(name, "ALLOBJECTS"))
            return Variant::fromObject(listOf(comp, "__allObjects", comp->GetAllObjects()));
        // Parent, Page, Variables and Styles are wrapped by objectValue. The lists made by the
        // helpers above are never null and go straight into Variant::fromObject.
        if (is(name, "PARENT"))
            return objectValue(comp->Parent());
        if (is(name, "PAGE"))
            return objectValue(comp->Page());
        if (is(name, "ABSLEFT"))
            return Variant(double(comp->AbsLeft()));
        if (is(name, "ABSTOP"))
            return Variant(double(comp->AbsTop()));
    } else if (isClass(classType, "TvdxDataSet")) {
        if (is(name, "RECNO"))
            return Variant(ovNeed<TvdxDataSet>(instance)->RecNo());
    } else if (isClass(classType, "TvdxView")) {
        if (is(name, "TAGSTR"))
            return Variant(ovNeed<TvdxView>(instance)->TagStr());
    } else if (isClass(classType, "TvdxCustomMemoView")) {
        auto *m = ovNeed<TvdxCustomMemoView>(instance);
        if (is(name, "TEXT"))
            return Variant(m->Text());
        // The trip through the ANSI code page and back gives the text as that code page can hold
        // it; characters outside it do not survive. SetProp sends a new value through the same two
        // steps before storing it.
        if (is(name, "ANSITEXT"))
            return Variant(DecodeAnsi(EncodeAnsi(m->Text())));
        if (is(name, "LINES"))
            return Variant::fromObject(linesOf(m));
        if (is(name, "VALUE"))
            return m->Value();
    } else if (isClass(classType, "TvdxBand")) {
        if (is(name, "OVERFLOW"))
            return Variant(ovNeed<TvdxBand>(instance)->Overflow());
    } else if (isClass(classType, "TvdxDialogPage")) {
        if (is(name, "MODALRESULT"))
            return Variant(ovNeed<TvdxDialogPage>(instance)->ModalResult());
    } else if (isClass(classType, "TvdxEngineOptions")) {
        if (is(name, "DESTROYFORMS"))
            return Variant(ovNeed<TvdxEngineOptions>(instance)->DestroyForms());
    } else if (isClass(classType, "TvdxReport")) {
        // Variables and Styles hand out the report's own objects, so a script that changes them
        // changes the report. DrillState gives a helper list that writes its changes back.
        auto *r = ovNeed<TvdxReport>(instance);
        if (is(name, "TERMINATED"))
            return Variant(r->Terminated());
        if (is(name, "VARIABLES"))
            return objectValue(r->Variables());
        if (is(name, "STYLES"))
            return objectValue(r->Styles());
        if (is(name, "DRILLSTATE"))
            return Variant::fromObject(drillStateOf(r));
    } else if (isClass(classType, "TvdxCustomPreviewPages")) {
        auto *pages = ovNeed<TvdxCustomPreviewPages>(instance);
        if (is(name, "COUNT"))
            return Variant(pages->Count());
        if (is(name, "CURPAGE"))
            return Variant(pages->CurPage);
    }
    // The answer for a property without a branch, so a missing branch shows up as a 0 in the
    // script and not as an error.
    return Variant(0);
}

// Stores the plain properties. The branches match the properties the constructor declares with
// both get and set; a new one needs a branch here as well, or the assignment is dropped without an
// error.
void TFunctions::SetProp(QObject *instance, const QMetaObject *classType, const QString &name, const Variant &value)
{
    if (isClass(classType, "TvdxScriptWideStrings")) {
        if (is(name, "TEXT"))
            ovNeed<TvdxScriptWideStrings>(instance)->SetText(VarToStr(value));
    } else if (isClass(classType, "TvdxComponent")) {
        // A value that is not a component leads to SetParent with null.
        if (is(name, "PARENT"))
            ovNeed<TvdxComponent>(instance)->SetParent(qobject_cast<TvdxComponent *>(ovValueToObject(value)));
    } else if (isClass(classType, "TvdxView")) {
        if (is(name, "TAGSTR"))
            ovNeed<TvdxView>(instance)->SetTagStr(VarToStr(value));
    } else if (isClass(classType, "TvdxCustomMemoView")) {
        // Lines() returns a reference, so assigning to it replaces the memo's text lines directly.
        // A value that is not a string list leaves the memo unchanged. The helper list a script
        // got from an earlier read shows the new lines only after Lines is read again.
        auto *m = ovNeed<TvdxCustomMemoView>(instance);
        if (is(name, "TEXT"))
            m->SetText(VarToStr(value));
        else if (is(name, "ANSITEXT"))
            m->SetText(DecodeAnsi(EncodeAnsi(VarToStr(value))));
        else if (is(name, "LINES")) {
            // A copy: the list stays the script's.
            if (auto *l = qobject_cast<TovHostStrings *>(ovValueToObject(value)))
                m->Lines() = l->Lines();
        }
    } else if (isClass(classType, "TvdxDialogPage")) {
        if (is(name, "MODALRESULT"))
            ovNeed<TvdxDialogPage>(instance)->SetModalResult(value.toInt());
    } else if (isClass(classType, "TvdxEngineOptions")) {
        if (is(name, "DESTROYFORMS"))
            ovNeed<TvdxEngineOptions>(instance)->SetDestroyForms(value.toBool());
    } else if (isClass(classType, "TvdxReport")) {
        if (is(name, "TERMINATED"))
            ovNeed<TvdxReport>(instance)->SetTerminated(value.toBool());
    } else if (isClass(classType, "TvdxCustomPreviewPages")) {
        if (is(name, "CURPAGE"))
            ovNeed<TvdxCustomPreviewPages>(instance)->CurPage = value.toInt();
    }
}

// One row of the class table: the name scripts use and the name of the parent class. Rows are
// added from top to bottom, and an ancestor that is itself in the table stands above its
// descendants; a new row has to keep to that.
struct ClassEntry {
    const char *name;
    const char *ancestor;
};

// Every class in registration order; a class not linked into this program
// (a band or page kind still to come) is left out.
const ClassEntry kClasses[] = {
    {"TvdxDataLink", "TPersistent"},
    {"TvdxHyperlink", "TPersistent"},
    {"TvdxCustomFill", "TPersistent"},
    {"TvdxBrushFill", "TvdxCustomFill"},
    {"TvdxGradientFill", "TvdxCustomFill"},
    {"TvdxGlassFill", "TvdxCustomFill"},
    {"TvdxFillGaps", "TPersistent"},
    {"TvdxObjectProcessing", "TPersistent"},
    {"TWideStrings", "TPersistent"},
    {"TvdxComponent", "TComponent"},
    {"TvdxReportComponent", "TvdxComponent"},
    {"TvdxDialogComponent", "TvdxReportComponent"},
    {"TvdxDataSet", "TvdxDialogComponent"},
    {"TvdxUserDataSet", "TvdxDataSet"},
    {"TvdxCustomDBDataSet", "TvdxDataSet"},
    {"TvdxDialogControl", "TvdxReportComponent"},
    {"TvdxFrameLine", "TPersistent"},
    {"TvdxFrame", "TPersistent"},
    {"TvdFont", "TPersistent"},
    {"TvdxView", "TvdxReportComponent"},
    {"TvdxShapeView", "TvdxView"},
    {"TvdxStretcheable", "TvdxView"},
    {"TvdxHighlight", "TPersistent"},
    {"TvdxFormat", "TPersistent"},
    {"TvdxCustomMemoView", "TvdxStretcheable"},
    {"TvdxMemoView", "TvdxCustomMemoView"},
    {"TvdxSysMemoView", "TvdxCustomMemoView"},
    {"TvdxDMPMemoView", "TvdxCustomMemoView"},
    {"TvdxCustomLineView", "TvdxStretcheable"},
    {"TvdxLineView", "TvdxCustomLineView"},
    {"TvdxDMPLineView", "TvdxCustomLineView"},
    {"TvdxDMPCommand", "TvdxView"},
    {"TvdxPictureView", "TvdxView"},
    {"TvdxDigitalSignatureView", "TvdxPictureView"},
    {"TvdxSubreport", "TvdxView"},
    {"TvdxBand", "TvdxReportComponent"},
    {"TvdxDataBand", "TvdxBand"},
    {"TvdxHeader", "TvdxBand"},
    {"TvdxFooter", "TvdxBand"},
    {"TvdxPageHeader", "TvdxBand"},
    {"TvdxPageFooter", "TvdxBand"},
    {"TvdxColumnHeader", "TvdxBand"},
    {"TvdxColumnFooter", "TvdxBand"},
    {"TvdxGroupHeader", "TvdxBand"},
    {"TvdxGroupFooter", "TvdxBand"},
    {"TvdxReportTitle", "TvdxBand"},
    {"TvdxReportSummary", "TvdxBand"},
    {"TvdxChild", "TvdxBand"},
    {"TvdxOverlay", "TvdxBand"},
    {"TvdxMasterData", "TvdxDataBand"},
    {"TvdxDetailData", "TvdxDataBand"},
    {"TvdxSubdetailData", "TvdxDataBand"},
    {"TvdxDataBand4", "TvdxDataBand"},
    {"TvdxDataBand5", "TvdxDataBand"},
    {"TvdxDataBand6", "TvdxDataBand"},
    {"TvdxPage", "TvdxComponent"},
    {"TvdxReportPage", "TvdxPage"},
    {"TvdxCustomPreview", "TCustomControl"},
    {"TvdxCustomPreviewPages", "TObject"},
    {"TvdxPreviewPages", "TvdxCustomPreviewPages"},
    {"TvdxDialogPage", "TvdxPage"},
    {"TvdxDMPPage", "TvdxReportPage"},
    {"TvdxDataPage", "TvdxPage"},
    {"TvdxEngineOptions", "TPersistent"},
    {"TvdxPrintOptions", "TPersistent"},
    {"TvdxPreviewOptions", "TPersistent"},
    {"TvdxReportOptions", "TPersistent"},
    {"TvdxVariable", "TCollectionItem"},
    {"TvdxVariables", "TCollection"},
    {"TvdxStyleItem", "TCollectionItem"},
    {"TvdxStyles", "TCollection"},
    {"TvdxArray", "TCollection"},
    {"TvdxReport", "TvdxComponent"},
    {"TvdxPostProcessor", "TPersistent"},
    {"TvdxCustomEngine", "TPersistent"},
    {"TvdxEngine", "TvdxCustomEngine"},
    {"TvdxCustomOutline", "TPersistent"},
    {"TvdxOutline", "TvdxCustomOutline"},
};

// Classes that are not components (no class registry entry) by their own metadata.
const QMetaObject *knownMeta(const QString &name)
{
    // Built once, at the first call, and shared by all scripts after that. The key is the class
    // name from the meta-object, which for these classes is also the script name.
    static const QHash<QString, const QMetaObject *> known = [] {
        QHash<QString, const QMetaObject *> h;
        for (const QMetaObject *m :
             {&TvdxDataLink::staticMetaObject, &TvdxHyperlink::staticMetaObject, &TvdxCustomFill::staticMetaObject,
              &TvdxBrushFill::staticMetaObject, &TvdxGradientFill::staticMetaObject, &TvdxGlassFill::staticMetaObject,
              &TvdxObjectProcessing::staticMetaObject, &TvdxFillGaps::staticMetaObject, &TvdxComponent::staticMetaObject,
              &TvdxReportComponent::staticMetaObject, &TvdxFrameLine::staticMetaObject, &TvdxFrame::staticMetaObject,
              &TvdFont::staticMetaObject,
              &TvdxFormat::staticMetaObject, &TvdxView::staticMetaObject, &TvdxStretcheable::staticMetaObject,
              &TvdxCustomMemoView::staticMetaObject, &TvdxCustomLineView::staticMetaObject,
              &TvdxBand::staticMetaObject, &TvdxPage::staticMetaObject, &TvdxCustomPreview::staticMetaObject,
              &TvdxCustomPreviewPages::staticMetaObject,
              &TvdxEngineOptions::staticMetaObject, &TvdxPrintOptions::staticMetaObject,
              &TvdxPreviewOptions::staticMetaObject, &TvdxReportOptions::staticMetaObject,
              &TvdxVariable::staticMetaObject, &TvdxVariables::staticMetaObject, &TvdxStyleItem::staticMetaObject,
              &TvdxStyles::staticMetaObject, &TvdxArray::staticMetaObject, &TvdxCustomEngine::staticMetaObject,
              &TvdxCustomOutline::staticMetaObject})
            h.insert(QString::fromLatin1(m->className()), m);
        // Here the script name and the C++ name differ, so the pair is entered by hand. The
        // dispatchers see the meta-object's name: the constructor has to ask for TWideStrings,
        // while CallMethod, GetProp and SetProp ask for TvdxScriptWideStrings.
        h.insert(QStringLiteral("TWideStrings"), &TvdxScriptWideStrings::staticMetaObject);
        // Binds the script's TvdxPostProcessor to the wrapper that GetPostProcessor returns, so
        // its calls arrive in the TvdxScriptPostProcessor branch.
        h.insert(QStringLiteral("TvdxPostProcessor"), &TvdxScriptPostProcessor::staticMetaObject);
        // The engine's prepared pages, reached through their base.
        h.insert(QStringLiteral("TvdxPreviewPages"), &TvdxCustomPreviewPages::staticMetaObject);
        return h;
    }();
    // The fixed table is asked before the class registry, so the entries made by hand above win
    // over a registered class of the same name.
    if (const QMetaObject *m = known.value(name))
        return m;
    if (const QMetaObject *m = metaByName(name))
        return m;
    // The engine's classes when the engine does not register them: their bases.
    if (name == QLatin1String("TvdxEngine"))
        return &TvdxCustomEngine::staticMetaObject;
    if (name == QLatin1String("TvdxOutline"))
        return &TvdxCustomOutline::staticMetaObject;
    // Null tells the constructor to leave the class out.
    return nullptr;
}

// Declares everything to one script: constants, enumerations, graphic classes, report classes with
// their members, the global variables and the date functions. The enumerations come before the
// classes whose members name them, as the FieldType property does with TvdxFieldType.
TFunctions::TFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = Script;
    // The length constants are in pixels at 96 to the inch. A tenth of a centimetre is 96 / 25.4 =
    // 3.77953, a whole one ten times that, so a script writes 2 * vd1cm for 75.5906 pixels.
    s->AddConst(S("vd01cm"), S("Extended"), Variant(3.77953));
    s->AddConst(S("vd1cm"), S("Extended"), Variant(37.7953));
    s->AddConst(S("vd01in"), S("Extended"), Variant(9.6));
    s->AddConst(S("vd1in"), S("Extended"), Variant(96));
    s->AddConst(S("vd1CharX"), S("Extended"), Variant(9.6));
    s->AddConst(S("vd1CharY"), S("Extended"), Variant(17));
    s->AddConst(S("clTransparent"), S("Integer"), Variant(536870911));
    s->AddConst(S("crHand"), S("Integer"), Variant(150));
    s->AddConst(S("crZoom"), S("Integer"), Variant(151));
    s->AddConst(S("crFormat"), S("Integer"), Variant(152));

    // The lists carry names without numbers, so only the order of the names can tie them to the
    // C++ values. A value added in C++ needs its name at the same place here.
    s->AddEnum(S("TvdxStretchMode"), S("smDontStretch, smActualHeight, smMaxHeight"));
    s->AddEnum(S("TvdxShiftMode"), S("smDontShift, smAlways, smWhenOverlapped"));
    s->AddEnum(S("TvdxDuplexMode"), S("dmNone, dmVertical, dmHorizontal, dmSimplex"));
    s->AddEnum(S("TvdxAlign"), S("baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden"));
    s->AddEnum(S("TvdxFrameStyle"), S("fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble"));
    // AddEnumSet is for types whose values can be combined, such as a frame with both a left and a
    // top line; AddEnum is for a choice of one.
    s->AddEnumSet(S("TvdxFrameTypes"), S("ftLeft, ftRight, ftTop, ftBottom"));
    s->AddEnumSet(S("TvdxAnchors"), S("vdaLeft, vdaTop, vdaRight, vdaBottom"));
    s->AddEnum(S("TvdxHAlign"), S("haLeft, haRight, haCenter, haBlock"));
    s->AddEnum(S("TvdxVAlign"), S("vaTop, vaBottom, vaCenter"));
    s->AddEnumSet(S("TvdxRestrictions"),
                  S("rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit, rfDontEditInPreview, rfDontCopy"));
    s->AddEnum(S("TvdxShapeKind"),
               S("skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2"));
    s->AddEnumSet(S("TvdxPreviewButtons"),
                  S("pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, "
                    "pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail, pbCopy, pbPaste, pbSelection, "
                    "pbInplaceEdit"));
    s->AddEnum(S("TvdxZoomMode"), S("zmDefault, zmWholePage, zmPageWidth, zmManyPages"));
    s->AddEnum(S("TvdxPrintPages"), S("ppAll, ppOdd, ppEven"));
    s->AddEnumSet(S("TvdxDMPFontStyles"), S("fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, "
                                            "fsxCondensed, fsxWide, fsx12cpi, fsx15cpi"));
    s->AddEnum(S("TvdxRangeBegin"), S("rbFirst, rbCurrent"));
    s->AddEnum(S("TvdxRangeEnd"), S("reLast, reCurrent, reCount"));
    // CallMethod returns the field type as an int, so this order has to be that of the C++
    // enumeration: the second name, fftString, must stand for 1.
    s->AddEnum(S("TvdxFieldType"), S("fftNumeric, fftString, fftBoolean"));
    s->AddEnum(S("TvdxFormatKind"), S("fkText, fkNumeric, fkDateTime, fkBoolean"));
    s->AddEnum(S("TvdxFillType"), S("ftBrush, ftGradient, ftGlass"));
    s->AddEnum(S("TvdxPrintMode"), S("pmDefault, pmSplit, pmJoin, pmScale"));
    s->AddEnumSet(S("TvdxVisibilityTypes"), S("vsPreview, vsExport, vsPrint"));
    s->AddEnum(S("TvdxUnderlinesTextMode"),
               S("ulmNone, ulmUnderlinesAll, ulmUnderlinesText, ulmUnderlinesTextAndEmptyLines"));
    s->AddEnum(S("TvdxHyperlinkKind"),
               S("hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom, hkNone"));
    s->AddEnum(S("TvdxProcessAtMode"), S("paDefault, paReportFinished, paReportPageFinished, paPageFinished, "
                                         "paColumnFinished, paDataFinished, paGroupFinished, paCustom"));
    s->AddEnum(S("TPDFSignatureKind"), S("skInvisible, skVisible, skEmpty"));
    s->AddEnum(S("TvdxCustomSignatureGraphicType"), S("gtNo, gtImported, gtName"));
    s->AddEnum(S("TvdxDataLinkProcessing"), S("dpString, dpExpression"));
    s->AddEnumSet(S("TvdxDataLinkLoading"), S("dltOnGetData, dltOnPreview"));

    // The picture formats' graphic classes, known to scripts as graphics.
    if (s->FindClass(S("TGraphic")))
        if (TvdxGraphicFormats *formats = GetGraphicFormats())
            for (int i = 0; i < formats->Count(); ++i)
                if (TvdxCustomGraphicFormatClass f = formats->GetItem(i))
                    if (TGraphicClassRef g = f->GetGraphicClass())
                        ovAddHostClass(s, &ovs::TGraphic::staticMetaObject, QString::fromLatin1(g->name),
                                       S("TGraphic"));

    // One function of each kind serves all classes; the class and member name passed with a call
    // tell them which member is meant.
    const TovCallMethodNewEvent call = &TFunctions::CallMethod;
    const TovGetValueEvent get = &TFunctions::GetProp;
    const TovSetValueEvent set = &TFunctions::SetProp;
    for (const ClassEntry &e : kClasses) {
        const QString name = QString::fromLatin1(e.name);
        // Null means no C++ class is available under this name. The row is skipped, and the rest
        // of the table is still added.
        const QMetaObject *meta = knownMeta(name);
        // The string list only where the script knows its ancestor.
        if (!meta || (name == QLatin1String("TWideStrings") && !s->Find(S("TPersistent"))))
            continue;
        // AddClass receives only the meta-object and no name. These five are, or can be, bound to
        // a meta-object with another name: TvdxEngine, for instance, falls back to
        // TvdxCustomEngine. They go through ovAddHostClass, which takes the script name as an
        // argument.
        const bool hostNamed = name == QLatin1String("TWideStrings") || name == QLatin1String("TvdxPostProcessor")
                               || name == QLatin1String("TvdxPreviewPages") || name == QLatin1String("TvdxEngine")
                               || name == QLatin1String("TvdxOutline");
        TovClassVariable *c = hostNamed
                                  ? ovAddHostClass(s, meta, name, QString::fromLatin1(e.ancestor))
                                  : s->AddClass(meta, QString::fromLatin1(e.ancestor));
        // A class that could not be added gets no members, and the loop goes on with the next row.
        if (!c)
            continue;
        // Declares a method by its Pascal heading and ties it to CallMethod. The order of the
        // parameters in the heading is the order in which CallMethod reads them by number, so both
        // have to be changed together.
        auto M = [&](const char *syntax) { c->AddMethod(S(syntax), call); };
        const QString I = S("Integer"), Str = S("String");
        // Members are declared once, on the class that introduces them, and derived classes reach
        // them through the ancestor given in the table. AddMethod thus needs no repeat for each
        // band or view.
        if (name == QLatin1String("TvdxCustomFill")) {
            M("function AsBrushFill: TvdxBrushFill");
            M("function AsGradientFill: TvdxGradientFill");
            M("function AsGlassFill: TvdxGlassFill");
        } else if (name == QLatin1String("TWideStrings")) {
            // CallMethod receives this as CREATE, and there it makes a new list without needing an
            // instance.
            c->AddConstructor(S("constructor Create"), call);
            M("function Add(const S: string): Integer");
            M("function AddObject(const S: string; AObject: TObject): Integer");
            M("procedure Clear");
            M("procedure Delete(Index: Integer)");
            M("function IndexOf(const S: string): Integer");
            M("procedure Insert(Index: Integer; const S: string)");
            M("procedure LoadFromFile(const FileName: string)");
            M("procedure LoadFromStream(Stream: TStream)");
            M("procedure SaveToFile(const FileName: string)");
            M("procedure SaveToStream(Stream: TStream)");
            // A property declared without set, like Count, can only be read.
            c->AddProperty(S("Count"), I, get);
            c->AddIndexProperty(S("Objects"), I, S("TObject"), call);
            // The default property lets a script write List[0] for List.Strings[0]; both reach
            // CallMethod as STRINGS.GET or STRINGS.SET.
            c->AddDefaultProperty(S("Strings"), I, S("string"), call);
            c->AddProperty(S("Text"), S("string"), get, set);
        } else if (name == QLatin1String("TvdxComponent")) {
            M("procedure Clear");
            M("function FindObject(s: String): TvdxComponent");
            M("procedure LoadFromStream(Stream: TStream)");
            // SaveChildren may be left out and then counts as True, so children are saved unless
            // the script says otherwise.
            M("procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)");
            M("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)");
            // Both lists are refilled at the next read, so whatever a script adds to or removes
            // from them is lost then. Objects are moved to another component through Parent
            // instead.
            c->AddProperty(S("Objects"), S("TList"), get);
            c->AddProperty(S("AllObjects"), S("TList"), get);
            c->AddProperty(S("Parent"), S("TvdxComponent"), get, set);
            c->AddProperty(S("Page"), S("TvdxPage"), get);
            c->AddProperty(S("AbsLeft"), S("Extended"), get);
            c->AddProperty(S("AbsTop"), S("Extended"), get);
        } else if (name == QLatin1String("TvdxDataSet")) {
            M("procedure Open");
            M("procedure Close");
            M("procedure First");
            M("procedure Next");
            M("procedure Prior");
            M("function Eof: Boolean");
            M("function FieldsCount: Integer");
            M("function HasField(const fName: String): Boolean");
            M("function IsBlobField(const fName: String): Boolean");
            M("function RecordCount: Integer");
            // The parameter is declared as TStrings, and CallMethod accepts any object derived
            // from TovHostStrings for it.
            M("procedure GetFieldList(List: TStrings)");
            c->AddProperty(S("RecNo"), I, get);
            // The closing true goes with indexed properties that CallMethod answers only for .GET;
            // there is no .SET branch for these four.
            c->AddIndexProperty(S("DisplayText"), Str, Str, call, true);
            c->AddIndexProperty(S("DisplayWidth"), Str, I, call, true);
            c->AddIndexProperty(S("FieldType"), Str, S("TvdxFieldType"), call, true);
            c->AddIndexProperty(S("Value"), Str, S("Variant"), call, true);
        } else if (name == QLatin1String("TvdxDialogControl")) {
            M("procedure SetFocus");
        } else if (name == QLatin1String("TvdxView")) {
            c->AddProperty(S("TagStr"), Str, get, set);
        } else if (name == QLatin1String("TvdxStretcheable")) {
            // Declared on TvdxStretcheable, so memo views and line views have it through their
            // ancestor.
            M("function CalcHeight: Extended");
        } else if (name == QLatin1String("TvdxCustomMemoView")) {
            M("function CalcWidth: Extended");
            c->AddProperty(S("Text"), Str, get, set);
            c->AddProperty(S("AnsiText"), Str, get, set);
            // Reading gives the helper list that belongs to the memo, while assigning copies the
            // lines out of the given list, which remains the script's own.
            c->AddProperty(S("Lines"), S("TWideStrings"), get, set);
            c->AddProperty(S("Value"), S("Variant"), get);
        } else if (name == QLatin1String("TvdxPictureView")) {
            M("procedure LoadFromFile(filename: String)");
            M("procedure LoadFromStream(Stream: TStream)");
        } else if (name == QLatin1String("TvdxBand")) {
            M("procedure AlignChildren");
            c->AddProperty(S("Overflow"), S("Boolean"), get);
        } else if (name == QLatin1String("TvdxReportPage")) {
            M("procedure AlignChildren");
        } else if (name == QLatin1String("TvdxPreviewPages")) {
            // These members are declared under TvdxPreviewPages, but its meta-object is that of
            // the base class, so the dispatchers handle them in their TvdxCustomPreviewPages
            // branches.
            M("procedure ModifyObject(Component: TvdxComponent)");
            c->AddProperty(S("Count"), I, get);
            c->AddProperty(S("CurPage"), I, get, set);
            c->AddIndexProperty(S("Page"), I, S("TvdxReportPage"), call);
        } else if (name == QLatin1String("TvdxDialogPage")) {
            M("function ShowModal: Integer");
            c->AddProperty(S("ModalResult"), I, get, set);
        } else if (name == QLatin1String("TvdxEngineOptions")) {
            c->AddProperty(S("DestroyForms"), S("Boolean"), get, set);
        } else if (name == QLatin1String("TvdxVariables")) {
            c->AddConstructor(S("constructor Create"), call);
            // With the default property a script can write Vars['Name'] for both reading and
            // assigning.
            c->AddDefaultProperty(S("Variables"), Str, S("Variant"), call);
        } else if (name == QLatin1String("TvdxStyles")) {
            c->AddConstructor(S("constructor Create(AReport: TvdxReport)"), call);
            M("function Add: TvdxStyleItem");
            M("function Find(const Name: String): TvdxStyleItem");
            M("procedure Apply");
            M("procedure GetList(List: TStrings)");
            M("procedure LoadFromFile(const FileName: String)");
            M("procedure LoadFromStream(Stream: TStream)");
            M("procedure SaveToFile(const FileName: String)");
            M("procedure SaveToStream(Stream: TStream)");
            // Read-only as a slot: a script can change the style item it gets, but cannot put
            // another one in its place.
            c->AddDefaultProperty(S("Items"), I, S("TvdxStyleItem"), call, true);
        } else if (name == QLatin1String("TvdxArray")) {
            c->AddConstructor(S("constructor Create"), call);
            // The index is a Variant, so a script may use numbers or texts as keys.
            c->AddDefaultProperty(S("Variables"), S("Variant"), S("Variant"), call);
        } else if (name == QLatin1String("TvdxReport")) {
            M("function Calc(const Expr: String): Variant");
            // The result type is written TvdxDataset while the table has TvdxDataSet; Pascal names
            // do not depend on case.
            M("function GetDataset(const Alias: String): TvdxDataset");
            M("function LoadFromFile(const FileName: String): Boolean");
            M("procedure SaveToFile(const FileName: String)");
            M("procedure ShowReport");
            M("procedure PrepareReport");
            M("procedure Print");
            c->AddProperty(S("Terminated"), S("Boolean"), get, set);
            c->AddProperty(S("Variables"), S("TvdxVariables"), get);
            c->AddProperty(S("Styles"), S("TvdxStyles"), get);
            // There is no set, yet a script can change the drill state: edits to the list are
            // written through to the report.
            c->AddProperty(S("DrillState"), S("TStrings"), get);
        } else if (name == QLatin1String("TvdxCustomEngine")) {
            // Declared on TvdxCustomEngine, so TvdxEngine has these methods through its ancestor.
            M("procedure AddAnchor(const Text: String)");
            M("procedure NewPage");
            M("procedure NewColumn");
            M("procedure ShowBand(Band: TvdxBand)");
            M("procedure StopReport");
            M("function FreeSpace: Extended");
            M("function GetAnchorPage(const Text: String): Integer");
            M("function GetPostProcessor: TvdxPostProcessor");
            // The heading names TvdxView, while CallMethod casts to the wider TvdxComponent.
            M("procedure ProcessObject(ReportObject: TvdxView)");
        } else if (name == QLatin1String("TvdxPostProcessor")) {
            M("function GetMacroList(const MacroName: String): TWideStrings");
            // BandName may be left out: an empty text.
            M("procedure ResetDuplicates(const BandName: String = '')");
        } else if (name == QLatin1String("TvdxCustomOutline")) {
            // Only the text comes from the script; CallMethod adds the engine's current vertical
            // position.
            M("procedure AddItem(const Text: String)");
            M("procedure LevelRoot");
            M("procedure LevelUp");
        }
    }

    s->AddObject(S("vdxGlobalVariables"), vdxGlobalVariables());

    // The category under which the three date functions are declared. They belong to no class, and
    // CallMethod knows them by name alone.
    const QString date = S("ctDate");
    s->AddMethod(S("function DayOf(Date: TDateTime): Integer"), call, date);
    s->AddMethod(S("function MonthOf(Date: TDateTime): Integer"), call, date);
    s->AddMethod(S("function YearOf(Date: TDateTime): Integer"), call, date);
    // IIF and the aggregates are macro functions each report adds to its own script.
}

} // namespace

// The target is not owned and has to outlive this list. The first Refresh fills the list from it.
TvdxScriptLinkedStrings::TvdxScriptLinkedStrings(QStringList *target) : m_target(target) { Refresh(); }

// Takes over changes made to the target from outside. Equal content is left alone, so an unchanged
// list is not rebuilt at every read. The base version of replaceAll is called by name because the
// override below would write the same lines back to their source.
void TvdxScriptLinkedStrings::Refresh()
{
    if (m_lines != *m_target)
        TovHostStrings::replaceAll(*m_target);
}

// Changes the list's own lines first and then carries the result to the target. The order matters
// in all these overrides, since writing back first would store the old lines. If the base throws
// on a bad index, writeBack is not reached and the target keeps its content.
void TvdxScriptLinkedStrings::SetStrings(int index, const QString &s)
{
    TovHostStrings::SetStrings(index, s);
    writeBack();
}

// Only the text can reach the target, because a QStringList has no place for objects; the object
// stays with this list.
void TvdxScriptLinkedStrings::InsertObject(int index, const QString &s, QObject *obj)
{
    TovHostStrings::InsertObject(index, s, obj);
    writeBack();
}

// Empties the report's own list as well, not just the script's view of it.
void TvdxScriptLinkedStrings::Clear()
{
    TovHostStrings::Clear();
    writeBack();
}

void TvdxScriptLinkedStrings::Delete(int index)
{
    TovHostStrings::Delete(index);
    writeBack();
}

// The order is part of the content, so a move is written back too: after Move(0, 2) on the lines
// a, b, c both lists hold b, c, a.
void TvdxScriptLinkedStrings::Move(int curIndex, int newIndex)
{
    TovHostStrings::Move(curIndex, newIndex);
    writeBack();
}

// Replacing the whole content from outside is written back like a single edit; only Refresh goes
// round this override.
void TvdxScriptLinkedStrings::replaceAll(const QStringList &lines)
{
    TovHostStrings::replaceAll(lines);
    writeBack();
}

// Adds the report module to the modules scripts are built with. It may be called more than once:
// the static below runs its initialiser only the first time, so the module is entered once.
void vdxRegisterClassRTTI()
{
    static const bool done = [] {
        // The place depends on what the list holds at this moment. With six modules the new one
        // goes to index 4, ahead of the last two; with only two it goes to the end, since an index
        // beyond the size is not allowed. The four modules it must follow therefore have to be
        // registered before this call.
        QList<TovRTTIModuleClass> &list = ovRTTIModuleClasses();
        // After system functions, base classes, graphics and forms.
        list.insert(qMin(4, int(list.size())), [](TovScript *script) -> TovObject * { return new TFunctions(script); });
        // The value itself is not used; it only gives the static something to be initialised with.
        return true;
    }();
    Q_UNUSED(done)
}
