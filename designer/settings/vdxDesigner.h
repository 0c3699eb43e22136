// The designer's settings component: defaults for new reports, folders,
// restrictions that switch commands off, and the application's hooks into
// loading, saving and the template list. The most recent live one is the one
// the designer reads; without any, everything is allowed.
#pragma once
#include "core/vdPersistent.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"

#include <QStringList>
#include <functional>
#include <memory>

class TvdFont;
class TvdxReport;
class TvdxCustomMemoView;

// A set of TvdxDesignerRestriction values (bit = 1 << ordinal).
class TvdxDesignerRestrictions {
public:
    TvdxDesignerRestrictions() = default;
    // Listing a value twice is harmless, since Include() only sets a bit that is already set.
    TvdxDesignerRestrictions(std::initializer_list<TvdxDesignerRestriction> values)
    {
        for (TvdxDesignerRestriction r : values)
            Include(r);
    }
    // Drops the bits above the last restriction, so a number from outside cannot bring in unknown
    // ones and two sets with the same restrictions compare equal.
    static TvdxDesignerRestrictions FromBits(quint32 bits)
    {
        TvdxDesignerRestrictions r;
        r.FBits = bits & AllBits;
        return r;
    }
    bool Contains(TvdxDesignerRestriction r) const { return FBits & bit(r); }
    void Include(TvdxDesignerRestriction r) { FBits |= bit(r); }
    // Clearing a bit that is not set changes nothing.
    void Exclude(TvdxDesignerRestriction r) { FBits &= ~bit(r); }
    bool IsEmpty() const { return FBits == 0; }
    quint32 Bits() const { return FBits; }
    // Gives the union and leaves both operands as they were: 5 + 6 yields 7, because bit 2 is in
    // both and is merged, not added.
    TvdxDesignerRestrictions operator+(TvdxDesignerRestrictions other) const { return FromBits(FBits | other.FBits); }
    bool operator==(const TvdxDesignerRestrictions &other) const = default;

    // Relies on drDontEditInternalDatasets having the highest ordinal. If that ordinal were 3, the
    // result would be (1 << 4) - 1 = 15, which covers bits 0 to 3. A restriction added after it
    // could still be set by Include(), but FromBits() would strip it, and so would operator+,
    // which goes through FromBits().
    static constexpr quint32 AllBits = (1u << (drDontEditInternalDatasets + 1)) - 1;

private:
    // The ordinal must stay below 32, the width of the shifted value; ordinal 3 gives 8.
    static quint32 bit(TvdxDesignerRestriction r) { return 1u << unsigned(r); }
    quint32 FBits = 0;
};

// Passed to OnAfterUpdateReport, so that one handler can tell a load from a save.
enum TvdxDesignerUpdateEvent { fduLoadReport, fduSaveReport };

// Constructing an instance is enough to make it live, and its settings then hide those of the
// instance before it; nothing is merged unless the caller does so, as CreatePreviewPageSettings()
// does for restrictions. The "default:" entries repeat the initialisers of FCloseQuery, FGradient
// and FStandalone, so change both places together. The Restrictions property travels as a plain
// int through RestrictionBits() and SetRestrictionBits(), while code uses the typed set.
class TvdxDesigner : public TvdComponent {
    Q_OBJECT
    Q_PROPERTY(bool CloseQuery READ CloseQuery WRITE SetCloseQuery)
    Q_PROPERTY(QString DefaultScriptLanguage READ DefaultScriptLanguage WRITE SetDefaultScriptLanguage)
    Q_PROPERTY(TvdFont *DefaultFont READ DefaultFont WRITE SetDefaultFont)
    Q_PROPERTY(double DefaultLeftMargin READ DefaultLeftMargin WRITE SetDefaultLeftMargin)
    Q_PROPERTY(double DefaultRightMargin READ DefaultRightMargin WRITE SetDefaultRightMargin)
    Q_PROPERTY(double DefaultTopMargin READ DefaultTopMargin WRITE SetDefaultTopMargin)
    Q_PROPERTY(double DefaultBottomMargin READ DefaultBottomMargin WRITE SetDefaultBottomMargin)
    Q_PROPERTY(int DefaultPaperSize READ DefaultPaperSize WRITE SetDefaultPaperSize)
    Q_PROPERTY(TvdxReportPage::TPrinterOrientation DefaultOrientation READ DefaultOrientation WRITE SetDefaultOrientation)
    Q_PROPERTY(bool Gradient READ Gradient WRITE SetGradient)
    Q_PROPERTY(int GradientEnd READ GradientEnd WRITE SetGradientEnd)
    Q_PROPERTY(int GradientStart READ GradientStart WRITE SetGradientStart)
    Q_PROPERTY(QString OpenDir READ OpenDir WRITE SetOpenDir)
    Q_PROPERTY(QString SaveDir READ SaveDir WRITE SetSaveDir)
    Q_PROPERTY(QString TemplatesExt READ TemplatesExt WRITE SetTemplatesExt)
    Q_PROPERTY(QString TemplateDir READ TemplateDir WRITE SetTemplateDir)
    Q_PROPERTY(bool Standalone READ Standalone WRITE SetStandalone)
    Q_PROPERTY(int Restrictions READ RestrictionBits WRITE SetRestrictionBits)
    Q_PROPERTY(bool RTLLanguage READ RTLLanguage WRITE SetRTLLanguage)
    Q_PROPERTY(bool MemoParentFont READ MemoParentFont WRITE SetMemoParentFont)
    Q_CLASSINFO("default:CloseQuery", "True")
    Q_CLASSINFO("default:Gradient", "False")
    Q_CLASSINFO("default:Standalone", "False")

public:
    using TvdxLoadReportEvent = std::function<bool(TvdxReport *report)>;
    using TvdxAfterUpdateReportEvent = std::function<void(QObject *sender, TvdxDesignerUpdateEvent eventType, TvdxReport *report)>;
    using TvdxLoadRecentReportEvent = std::function<bool(TvdxReport *report, const QString &fileName)>;
    using TvdxSaveReportEvent = std::function<bool(TvdxReport *report, bool saveAs)>;
    using TvdxNotifyEvent = std::function<void(QObject *sender)>;
    using TvdxGetTemplateListEvent = std::function<void(QStringList &list)>;

    // Q_INVOKABLE lets the meta-object system create the component without knowing its type at
    // compile time.
    Q_INVOKABLE explicit TvdxDesigner(TvdComponent *owner = nullptr);
    ~TvdxDesigner() override;

    // The live instance: the most recently created one still alive, or nothing.
    static TvdxDesigner *Live();
    // Whether the designer may do op under the live instance.
    static bool CheckOp(TvdxDesignerRestriction op);
    // For a designer of one prepared page: a new live instance that also
    // refuses page, report, preview, variables and options changes, on top of
    // what the instance live before refused. Freeing it makes that one live again.
    static std::unique_ptr<TvdxDesigner> CreatePreviewPageSettings(TvdComponent *owner = nullptr);
    // The fixed part of what a preview page refuses, without the restrictions inherited from an
    // earlier live instance.
    static TvdxDesignerRestrictions PreviewPageRestrictions();

    bool CloseQuery() const { return FCloseQuery; }
    void SetCloseQuery(bool v) { FCloseQuery = v; }
    QString DefaultScriptLanguage() const { return FDefaultScriptLanguage; }
    void SetDefaultScriptLanguage(const QString &v) { FDefaultScriptLanguage = v; }
    // The font stays owned by this component and must not be deleted by the caller.
    // SetDefaultFont() copies into the same object, so a pointer obtained earlier remains valid
    // until the component is destroyed, and changes made through it alter the settings directly.
    TvdFont *DefaultFont() const { return FDefaultFont.get(); }
    // Copies the font.
    void SetDefaultFont(TvdFont *v);
    double DefaultLeftMargin() const { return FDefaultLeftMargin; }
    void SetDefaultLeftMargin(double v) { FDefaultLeftMargin = v; }
    double DefaultRightMargin() const { return FDefaultRightMargin; }
    void SetDefaultRightMargin(double v) { FDefaultRightMargin = v; }
    double DefaultTopMargin() const { return FDefaultTopMargin; }
    void SetDefaultTopMargin(double v) { FDefaultTopMargin = v; }
    double DefaultBottomMargin() const { return FDefaultBottomMargin; }
    void SetDefaultBottomMargin(double v) { FDefaultBottomMargin = v; }
    int DefaultPaperSize() const { return FDefaultPaperSize; }
    void SetDefaultPaperSize(int v) { FDefaultPaperSize = v; }
    TvdxReportPage::TPrinterOrientation DefaultOrientation() const { return FDefaultOrientation; }
    void SetDefaultOrientation(TvdxReportPage::TPrinterOrientation v) { FDefaultOrientation = v; }
    bool Gradient() const { return FGradient; }
    void SetGradient(bool v) { FGradient = v; }
    int GradientEnd() const { return FGradientEnd; }
    void SetGradientEnd(int v) { FGradientEnd = v; }
    int GradientStart() const { return FGradientStart; }
    void SetGradientStart(int v) { FGradientStart = v; }
    QString OpenDir() const { return FOpenDir; }
    void SetOpenDir(const QString &v) { FOpenDir = v; }
    QString SaveDir() const { return FSaveDir; }
    void SetSaveDir(const QString &v) { FSaveDir = v; }
    QString TemplatesExt() const { return FTemplatesExt; }
    // A leading dot is dropped from a text longer than one character.
    void SetTemplatesExt(const QString &v);
    QString TemplateDir() const { return FTemplateDir; }
    void SetTemplateDir(const QString &v) { FTemplateDir = v; }
    bool Standalone() const { return FStandalone; }
    void SetStandalone(bool v) { FStandalone = v; }
    // Returns a copy: calling Include() on the result does not restrict anything until the set is
    // handed back through SetRestrictions().
    TvdxDesignerRestrictions Restrictions() const { return FRestrictions; }
    // Replaces the whole set instead of adding to it. On the live instance the next CheckOp()
    // already sees the change, because it reads the set anew on each call.
    void SetRestrictions(TvdxDesignerRestrictions v) { FRestrictions = v; }
    int RestrictionBits() const { return int(FRestrictions.Bits()); }
    // A negative number is reinterpreted as unsigned and then masked, so -1 switches on every
    // restriction and 0 clears them all.
    void SetRestrictionBits(int v) { FRestrictions = TvdxDesignerRestrictions::FromBits(quint32(v)); }
    bool RTLLanguage() const { return FRTLLanguage; }
    void SetRTLLanguage(bool v) { FRTLLanguage = v; }
    bool MemoParentFont() const { return FMemoParentFont; }
    void SetMemoParentFont(bool v) { FMemoParentFont = v; }

    // The hooks start out empty and are plain members, not properties, so they are assigned in
    // code. Calling an empty std::function throws std::bad_function_call, so a caller has to test
    // a hook before using it.
    TvdxLoadReportEvent OnLoadReport;
    TvdxAfterUpdateReportEvent OnAfterUpdateReport;
    TvdxLoadRecentReportEvent OnLoadRecentReport;
    TvdxSaveReportEvent OnSaveReport;
    TvdxNotifyEvent OnShow;
    TvdxNotifyEvent OnInsertObject;
    TvdxNotifyEvent OnShowStartupScreen;
    TvdxGetTemplateListEvent OnGetTemplateList;

private:
    bool FCloseQuery = true;
    QString FDefaultScriptLanguage;
    // Created in the constructor and never replaced afterwards, which is why SetDefaultFont() can
    // assign to it without a null check.
    std::unique_ptr<TvdFont> FDefaultFont;
    double FDefaultLeftMargin = 10;
    double FDefaultRightMargin = 10;
    double FDefaultTopMargin = 10;
    double FDefaultBottomMargin = 10;
    int FDefaultPaperSize = 9;
    TvdxReportPage::TPrinterOrientation FDefaultOrientation = TvdxReportPage::poPortrait;
    bool FGradient = false;
    int FGradientEnd = 11982554;
    // The literal is larger than the greatest int, hence the explicit cast: the 32 bits are kept
    // and the stored value is -16777211.
    int FGradientStart = int(0xFF000005u);
    QString FOpenDir;
    QString FSaveDir;
    // The constructor fills this directly, bypassing the setter, so its initial text is already
    // written without a dot.
    QString FTemplatesExt;
    QString FTemplateDir;
    bool FStandalone = false;
    // Starts empty, so a newly created component allows everything while it is live, even when the
    // one before it was restricted.
    TvdxDesignerRestrictions FRestrictions;
    bool FRTLLanguage = false;
    bool FMemoParentFont = false;
};
