/*
 * Gives scripts the common dialogs, the message and input prompts, and ini files. The host classes
 * do the work, and the two module constructors describe them to the script engine as text
 * signatures tied to a static CallMethod. When a script makes a call, CallMethod receives the
 * class's meta-object and the method name, picks the branch by both, unpacks the parameters and
 * returns a Variant. A signature and its branch are linked only by the name, so a method needs
 * both. File dialogs and prompts go through the UI provider, while the other dialogs open Qt
 * widgets directly.
 */
#include "script/ov_idialogsrtti.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "script/ov_iclasses.h"
#include "script/ov_iclassesrtti.h"
#include "script/ov_iparams.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Dialogs the UI provider has no prompt for are shown only by the Qt provider
// on a real display; elsewhere they answer "cancelled" at once.
bool canShowWidgets() { return dynamic_cast<QtUiProvider *>(&vdUiProvider()) && !QtUiProvider::IsHeadless(); }
} // namespace

// Asks the UI provider for a file to open. An empty name means cancelled, and FileName then keeps
// its earlier value, so a script can test the result and still rely on the old name.
bool TovHostOpenDialog::Execute()
{
    const QString name = vdUiProvider().OpenFileName(Title, InitialDir, Filter);
    if (name.isEmpty())
        return false;
    FileName = name;
    return true;
}

// Works like the open dialog but through the provider's save prompt; here too FileName changes
// only when a name was chosen.
bool TovHostSaveDialog::Execute()
{
    const QString name = vdUiProvider().SaveFileName(Title, InitialDir, Filter);
    if (name.isEmpty())
        return false;
    FileName = name;
    return true;
}

// Lets the user pick a colour, starting from the current one. Color is left alone on cancel and
// where widgets cannot be shown.
bool TovHostColorDialog::Execute()
{
    if (!canShowWidgets())
        return false;
    // Color keeps red in the lowest byte, then green, then blue, so the bytes are taken apart in
    // that order; bits above the lowest 24 are ignored.
    const QColor c = QColorDialog::getColor(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
    // getColor reports a cancelled dialog as an invalid colour.
    if (!c.isValid())
        return false;
    // Packs the channels back in the same order: red 16, green 32 and blue 48 give 0x302010.
    Color = c.red() | (c.green() << 8) | (c.blue() << 16);
    return true;
}

// Copies m_font into a QFont, lets the user edit it and copies the result back only after OK.
// Name, size and the four style flags make the trip in both directions; a further font property
// would need a line on each side.
bool TovHostFontDialog::Execute()
{
    if (!canShowWidgets())
        return false;
    bool ok = false;
    QFont initial(m_font.Name(), m_font.Size());
    initial.setBold(m_font.Style() & TFont::fsBold);
    initial.setItalic(m_font.Style() & TFont::fsItalic);
    initial.setUnderline(m_font.Style() & TFont::fsUnderline);
    initial.setStrikeOut(m_font.Style() & TFont::fsStrikeout);
    const QFont f = QFontDialog::getFont(&ok, initial);
    // On cancel getFont returns the initial font, so only the ok flag tells whether the user
    // agreed.
    if (!ok)
        return false;
    m_font.SetName(f.family());
    m_font.SetSize(f.pointSize());
    // Starts from zero so that a style the user switched off disappears. With bold and underline
    // chosen, just those two flags are set.
    int style = 0;
    style |= f.bold() ? TFont::fsBold : 0;
    style |= f.italic() ? TFont::fsItalic : 0;
    style |= f.underline() ? TFont::fsUnderline : 0;
    style |= f.strikeOut() ? TFont::fsStrikeout : 0;
    m_font.SetStyle(QFlags<TFont::TFontStyle>::fromInt(style));
    return true;
}

// Loads the script's settings into a temporary printer and dialog, runs the dialog and reads the
// choices back once it is accepted. It prints nothing itself; the script gets the settings through
// the fields.
bool TovHostPrintDialog::Execute()
{
    if (!canShowWidgets())
        return false;
    QPrinter printer;
    printer.setCopyCount(Copies);
    printer.setCollateCopies(Collate);
    // The dialog keeps a pointer to the printer, so the printer has to be declared first and
    // thereby outlive it.
    QPrintDialog dlg(&printer);
    // Page limits and the preset range are passed on only when they are positive; zero leaves the
    // dialog's own defaults in force.
    if (MaxPage > 0)
        dlg.setMinMax(MinPage, MaxPage);
    if (FromPage > 0)
        dlg.setFromTo(FromPage, ToPage);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Copies = printer.copyCount();
    Collate = printer.collateCopies();
    // Printing to a file is recognised by the printer having an output file name after the dialog.
    PrintToFile = !printer.outputFileName().isEmpty();
    FromPage = dlg.fromPage();
    ToPage = dlg.toPage();
    // Whatever is neither a page range nor a selection, such as the current page, counts as
    // prAllPages.
    PrintRange = dlg.printRange() == QAbstractPrintDialog::PageRange   ? prPageNums
                 : dlg.printRange() == QAbstractPrintDialog::Selection ? prSelection
                                                                       : prAllPages;
    return true;
}

// Reports only whether the user accepted. The printer lives for this call alone, and no field of
// the dialog object is updated.
bool TovHostPrinterSetupDialog::Execute()
{
    if (!canShowWidgets())
        return false;
    QPrinter printer;
    QPrintDialog dlg(&printer);
    return dlg.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------
TovHostCustomIniFile::TovHostCustomIniFile(TCustomIniFile *ini) : m_ini(ini) {}
TovHostCustomIniFile::~TovHostCustomIniFile() = default;
// Each wrapper class decides here which ini implementation it creates; the shared base then works
// with it through the TCustomIniFile interface.
TovHostMemIniFile::TovHostMemIniFile(const QString &fileName) : TovHostCustomIniFile(new TMemIniFile(fileName)) {}
TovHostIniFile::TovHostIniFile(const QString &fileName) : TovHostCustomIniFile(new TIniFile(fileName)) {}

// Returns one value for each line of the section, in the same order, so positions in the result
// match those in ReadSectionValues.
QStringList ovReadSectionValuesEx(const TCustomIniFile &ini, const QString &section)
{
    // Each line's own value, also where a name comes twice.
    QStringList r;
    for (const QString &line : ini.ReadSectionValues(section)) {
        // Splits at the first equals sign only: "a=b=c" gives "b=c". A line without one gives an
        // empty string instead of being dropped, which keeps the positions aligned.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        r << (eq >= 0 ? line.mid(eq + 1) : QString());
    }
    return r;
}

// ---------------------------------------------------------------------------
namespace {
using namespace ovparams;

// A set as its bits: a set constructor gives the array of its element values.
unsigned setBits(const Variant &v)
{
    // Anything but an array is taken as a number that already holds the bits; an empty or null
    // value is the empty set.
    if (!v.isArray())
        return v.isEmptyOrNull() ? 0u : unsigned(v.toInt());
    unsigned bits = 0;
    // Runs over the array's own bounds, both inclusive. Elements 1 and 4 give 5, a repeated
    // element changes nothing because the bits are ORed, and empty elements are skipped.
    for (int i = v.arrayLowBound(1); i <= v.arrayHighBound(1); ++i) {
        const Variant e = v.arrayGet(i);
        if (!e.isEmptyOrNull())
            bits |= unsigned(e.toInt());
    }
    return bits;
}

// Fetches parameter i as the host string list, for the methods that read from or fill a script's
// TStrings.
TovHostStrings *stringsArg(TovMethodHelper *c, int i) { return ovNeed<TovHostStrings>(PO(c, i)); }

void replaceLines(TovHostStrings *l, const QStringList &lines)
{
    // Old content goes first, so the script's list ends up holding exactly the given lines, or
    // nothing if there are none.
    l->Clear();
    for (const QString &s : lines)
        l->Add(s);
}

// These addresses identify the classes, both when registering and when CallMethod compares
// classType. The comparison is exact: a derived class has its own meta-object and does not match
// its parent's.
const QMetaObject *const mCommonDialog = &TovHostCommonDialog::staticMetaObject;
const QMetaObject *const mCustomIni = &TovHostCustomIniFile::staticMetaObject;
const QMetaObject *const mMemIni = &TovHostMemIniFile::staticMetaObject;
const QMetaObject *const mIni = &TovHostIniFile::staticMetaObject;
} // namespace

// Registers the option types, the dialog classes and the free prompt functions with the script.
// The types used by the MessageDlg signature are added before it.
TovDialogsFunctions::TovDialogsFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = aScript;
    auto S = [](const char *t) { return QString::fromLatin1(t); };
    s->AddEnumSet(S("TOpenOptions"),
                  S("ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, "
                    "ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,"
                    "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, "
                    "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing"));
    s->AddEnum(S("TFileEditStyle"), S("fsEdit, fsComboBox"));
    s->AddEnumSet(S("TColorDialogOptions"), S("cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor"));
    s->AddEnumSet(S("TFontDialogOptions"),
                  S("fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
                    "fdNoOEMFonts,fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  fdNoVectorFonts,fdShowHelp, "
                    "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton"));
    s->AddEnum(S("TFontDialogDevice"), S("fdScreen, fdPrinter, fdBoth"));
    s->AddEnum(S("TPrintRange"), S("prAllPages, prSelection, prPageNums"));
    s->AddEnumSet(S("TPrintDialogOptions"),
                  S("poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile"));
    // CallMethod limits the dialog type to 0 to 4 and the buttons to eleven bits, which fits the
    // five and eleven names given here. Adding a name means widening those limits too.
    s->AddEnum(S("TMsgDlgType"), S("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
    s->AddEnumSet(S("TMsgDlgButtons"), S("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, "
                                         "mbNoToAll, mbYesToAll, mbHelp"));

    const TovCallMethodNewEvent call = &TovDialogsFunctions::CallMethod;
    // Execute is registered once, on the common parent. CallMethod therefore tests for the
    // parent's meta-object, not for those of the single dialogs.
    if (TovClassVariable *c = ovAddHostClass(s, mCommonDialog, S("TCommonDialog"), S("TComponent")))
        c->AddMethod(S("function Execute: Boolean"), call);
    // These classes add no methods of their own. They name TCommonDialog as parent, so they come
    // after it.
    const std::pair<const QMetaObject *, const char *> dialogs[] = {
        {&TovHostOpenDialog::staticMetaObject, "TOpenDialog"},
        {&TovHostSaveDialog::staticMetaObject, "TSaveDialog"},
        {&TovHostColorDialog::staticMetaObject, "TColorDialog"},
        {&TovHostFontDialog::staticMetaObject, "TFontDialog"},
        {&TovHostPrintDialog::staticMetaObject, "TPrintDialog"},
        {&TovHostPrinterSetupDialog::staticMetaObject, "TPrinterSetupDialog"}};
    for (const auto &[meta, name] : dialogs)
        ovAddHostClass(s, meta, S(name), S("TCommonDialog"));

    const QString other = S("ctOther");
    s->AddMethod(S("function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): "
                   "Integer"),
                 call, other, S("MessageDlg"));
    s->AddMethod(S("function InputBox(ACaption, APrompt, ADefault: string): string"), call, other, S("InputBox"));
    s->AddMethod(S("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean"), call, other,
                 S("InputQuery"));
}

// Handles Execute for the dialogs and the three free prompt functions. Names are compared with
// capitals, and a call that matches nothing yields 0.
Variant TovDialogsFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                                        TovMethodHelper *c)
{
    if (classType == mCommonDialog) {
        if (is(name, "EXECUTE"))
            return Variant(ovNeed<TovHostCommonDialog>(instance)->Execute());
        return Variant(0);
    }
    // The free functions come without an object, so a call that has one and was not handled above
    // cannot be meant for them.
    if (instance)
        return Variant(0);
    if (is(name, "MESSAGEDLG")) {
        // Brings the type into range before the cast to the enum: 9 becomes 4 and -1 becomes 0.
        const int type = std::clamp(c->GetVParam(1).toInt(), 0, 4);
        // The mask keeps the lowest eleven bits, one for each registered button name, and drops
        // anything above: 0x1801 becomes 1.
        const unsigned buttons = setBits(c->GetVParam(2)) & 0x7FF;
        return Variant(vdUiProvider().MessageDlg(PS(c, 0), TvdMsgDlgType(type), buttons));
    }
    if (is(name, "INPUTBOX")) {
        QString value = PS(c, 2);
        // The prompt works on value by reference, so after a cancel the default is read again from
        // the parameter instead of trusting what is left in value.
        if (!vdUiProvider().InputQuery(PS(c, 0), PS(c, 1), value))
            value = PS(c, 2);
        return Variant(value);
    }
    if (is(name, "INPUTQUERY")) {
        QString value = PS(c, 2);
        const bool ok = vdUiProvider().InputQuery(PS(c, 0), PS(c, 1), value);
        // Value is a var parameter in the script, so the text has to be stored back into the
        // call's parameters. This happens after a cancel too, and the Boolean result tells the two
        // cases apart.
        c->SetVParam(2, Variant(value));
        return Variant(ok);
    }
    return Variant(0);
}

// ---------------------------------------------------------------------------
TovIniFunctions::TovIniFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = aScript;
    auto S = [](const char *t) { return QString::fromLatin1(t); };
    const TovCallMethodNewEvent call = &TovIniFunctions::CallMethod;
    if (TovClassVariable *c = ovAddHostClass(s, mCustomIni, S("TCustomIniFile"), S("TObject"))) {
        const char *const methods[] = {
            "function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
            "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
            "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
            "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
            "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
            "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
            "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
            "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
            "function ReadFloat(const Section, Name: String; Default: Double): Double",
            "procedure WriteFloat(const Section, Name: String; Value: Double)",
            "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
            "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
            "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
            "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
            "function SectionExists(const Section: String): Boolean",
            "function ValueExists(const Section, Ident: String): Boolean",
            "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
            "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;"};
        c->AddConstructor(S("constructor Create(const FileName: String)"), call);
        for (const char *m : methods)
            c->AddMethod(S(m), call);
        // Only a getter is passed, and GetProp answers it.
        c->AddProperty(S("FileName"), S("String"), &TovIniFunctions::GetProp);
    }
    // One list serves both TMemIniFile and TIniFile, so a method added here appears in both and
    // needs its branch in the second half of CallMethod.
    const char *const common[] = {"procedure WriteString(const Section, Ident, Value: String)",
                                  "function ReadString(const Section, Ident, Default: String): String;",
                                  "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
                                  "procedure DeleteKey(const Section, Ident: String)",
                                  "procedure ReadSection(const Section: String; Strings: TStrings)",
                                  "procedure ReadSections(Strings: TStrings)",
                                  "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
                                  "procedure EraseSection(const Section: String)"};
    if (TovClassVariable *c = ovAddHostClass(s, mMemIni, S("TMemIniFile"), S("TCustomIniFile"))) {
        c->AddConstructor(S("constructor Create(const FileName: String)"), call);
        for (const char *m : common)
            c->AddMethod(S(m), call);
        for (const char *m : {"procedure Clear", "procedure GetStrings(List: TStrings)",
                              "procedure SetStrings(List: TStrings)", "procedure SaveIniFileToStream(oStream: TStream)",
                              "procedure LoadIniFileFromStream(oStream: TStream)"})
            c->AddMethod(S(m), call);
    }
    if (TovClassVariable *c = ovAddHostClass(s, mIni, S("TIniFile"), S("TCustomIniFile"))) {
        for (const char *m : common)
            c->AddMethod(S(m), call);
        c->AddMethod(S("procedure SaveIniFileToStream(oStream: TStream)"), call);
        c->AddMethod(S("procedure LoadIniFileFromStream(oStream: TStream)"), call);
    }
}

// Answers FileName, the one property registered here, by asking the wrapped ini object; other
// requests give 0.
Variant TovIniFunctions::GetProp(QObject *instance, const QMetaObject *classType, const QString &name)
{
    if (classType == mCustomIni && is(name, "FILENAME"))
        return Variant(ovNeed<TovHostCustomIniFile>(instance)->Ini()->FileName());
    return Variant(0);
}

// Runs in three stages: constructors, the typed methods registered on TCustomIniFile, then the
// methods of the two concrete classes. A method put in the wrong stage is not found, because each
// stage is chosen by classType.
Variant TovIniFunctions::CallMethod(QObject *instance, const QMetaObject *classType, const QString &name,
                                    TovMethodHelper *c)
{
    // Constructors come before anything that needs an object, since a Create call may arrive with
    // none.
    if (c->Typ == fvtConstructor && is(name, "CREATE")) {
        // An object that already exists is handed back as it is, and no second ini file is opened.
        if (instance)
            return Variant::fromObject(instance);
        if (classType == mMemIni)
            return Variant::fromObject(new TovHostMemIniFile(PS(c, 0)));
        if (classType == mIni)
            return Variant::fromObject(new TovHostIniFile(PS(c, 0)));
        // Reached for TCustomIniFile itself, which has no storage of its own to create; the script
        // gets an error naming the class.
        throw EovClassError(QStringLiteral("Cannot create an instance of %1").arg(ovScriptClassName(classType)));
    }
    // From here on an object is required, and the methods below work on its ini implementation.
    TCustomIniFile *ini = ovNeed<TovHostCustomIniFile>(instance)->Ini();
    if (classType == mCustomIni) {
        if (is(name, "READINTEGER"))
            return Variant(ini->ReadInteger(PS(c, 0), PS(c, 1), c->GetVParam(2).toInt()));
        if (is(name, "WRITEINTEGER"))
            ini->WriteInteger(PS(c, 0), PS(c, 1), c->GetVParam(2).toInt());
        else if (is(name, "READBOOL"))
            return Variant(ini->ReadBool(PS(c, 0), PS(c, 1), PB(c, 2)));
        else if (is(name, "WRITEBOOL"))
            ini->WriteBool(PS(c, 0), PS(c, 1), PB(c, 2));
        else if (is(name, "READDATE"))
            return Variant::fromDate(ini->ReadDate(PS(c, 0), PS(c, 1), PF(c, 2)));
        else if (is(name, "WRITEDATE"))
            ini->WriteDate(PS(c, 0), PS(c, 1), PF(c, 2));
        else if (is(name, "READDATETIME"))
            return Variant::fromDate(ini->ReadDateTime(PS(c, 0), PS(c, 1), PF(c, 2)));
        else if (is(name, "WRITEDATETIME"))
            ini->WriteDateTime(PS(c, 0), PS(c, 1), PF(c, 2));
        else if (is(name, "READFLOAT"))
            return Variant(ini->ReadFloat(PS(c, 0), PS(c, 1), PF(c, 2)));
        else if (is(name, "WRITEFLOAT"))
            ini->WriteFloat(PS(c, 0), PS(c, 1), PF(c, 2));
        else if (is(name, "READTIME"))
            return Variant::fromDate(ini->ReadTime(PS(c, 0), PS(c, 1), PF(c, 2)));
        else if (is(name, "WRITETIME"))
            ini->WriteTime(PS(c, 0), PS(c, 1), PF(c, 2));
        else if (is(name, "READBINARYSTREAM"))
            return Variant(ini->ReadBinaryStream(PS(c, 0), PS(c, 1), ovStreamArg(c, 2)));
        else if (is(name, "WRITEBINARYSTREAM"))
            ini->WriteBinaryStream(PS(c, 0), PS(c, 1), ovStreamArg(c, 2));
        else if (is(name, "SECTIONEXISTS"))
            return Variant(ini->SectionExists(PS(c, 0)));
        else if (is(name, "VALUEEXISTS"))
            return Variant(ini->ValueExists(PS(c, 0), PS(c, 1)));
        else if (is(name, "WRITETSTRINGS"))
            ini->WriteTStrings(PS(c, 0), stringsArg(c, 1)->Lines(), PB(c, 2));
        else if (is(name, "READTSTRINGS")) {
            TovHostStrings *l = stringsArg(c, 1);
            QStringList got;
            // Reads into a separate list, so the script's own list is touched only afterwards and
            // the third parameter alone decides whether it is emptied. If it holds three lines and
            // two are read, True leaves two and False leaves five.
            ini->ReadTStrings(PS(c, 0), got, true);
            if (PB(c, 2))
                l->Clear();
            for (const QString &s : got)
                l->Add(s);
        }
        // Procedures end here with 0 as their result, as do names that matched nothing. Leaving
        // now keeps parent class calls out of the branches below.
        return Variant(0);
    }
    if (classType != mMemIni && classType != mIni)
        return Variant(0);
    if (is(name, "WRITESTRING")) {
        ini->WriteString(PS(c, 0), PS(c, 1), PS(c, 2));
    } else if (is(name, "READSTRING")) {
        return Variant(ini->ReadString(PS(c, 0), PS(c, 1), PS(c, 2)));
    } else if (is(name, "READSECTIONVALUESEX")) {
        // Adds to whatever the list already holds, unlike the three section readers below, which
        // replace its content.
        TovHostStrings *l = stringsArg(c, 1);
        for (const QString &v : ovReadSectionValuesEx(*ini, PS(c, 0)))
            l->Add(v);
    } else if (is(name, "DELETEKEY")) {
        ini->DeleteKey(PS(c, 0), PS(c, 1));
    } else if (is(name, "READSECTION")) {
        replaceLines(stringsArg(c, 1), ini->ReadSection(PS(c, 0)));
    } else if (is(name, "READSECTIONS")) {
        replaceLines(stringsArg(c, 0), ini->ReadSections());
    } else if (is(name, "READSECTIONVALUES")) {
        replaceLines(stringsArg(c, 1), ini->ReadSectionValues(PS(c, 0)));
    } else if (is(name, "ERASESECTION")) {
        ini->EraseSection(PS(c, 0));
    } else if (is(name, "SAVEINIFILETOSTREAM")) {
        // A parameter that gives no device makes the call do nothing; loading below follows the
        // same rule.
        if (QIODevice *d = ovStreamDevice(PO(c, 0)))
            ini->SaveIniFileToStream(*d);
    } else if (is(name, "LOADINIFILEFROMSTREAM")) {
        if (QIODevice *d = ovStreamDevice(PO(c, 0)))
            ini->LoadIniFileFromStream(*d);
    } else if (auto *mem = dynamic_cast<TMemIniFile *>(ini)) {
        // These three need functions of TMemIniFile itself, hence the cast; for an ini object of
        // another kind the call ends with 0.
        if (is(name, "CLEAR"))
            mem->Clear();
        else if (is(name, "GETSTRINGS"))
            replaceLines(stringsArg(c, 0), mem->GetStrings());
        else if (is(name, "SETSTRINGS"))
            mem->SetStrings(stringsArg(c, 0)->Lines());
    }
    return Variant(0);
}
