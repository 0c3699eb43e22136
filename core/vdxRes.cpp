/*
 * Ties the report layer to the shared string resources and keeps its image lists. The string
 * accessors go through GetResources, so the help topics and the script-message listener are
 * registered before a text is looked up. On a language change the listener copies seventeen texts
 * into strings the script layer owns. The image side is one lazily created object whose list
 * getters go through access, which remembers a list until ResetImages drops the pointer. The Set
 * methods cut strips into those same lists, and the glyph methods draw from them.
 */
#include "core/vdxRes.h"
#include "core/vdGraphics.h"
#include "core/vdIconTheme.h"
#include "core/vdImageList.h"
#include "core/vdxImageTable.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// A key's position is its link to the script layer: text i goes to target i. Moving a key here
// without moving its target puts the message into another variable.
const std::array<const char *, 17> vdxScriptMessageKeys = {
    "SLangNotFound",   "SInvalidLanguage", "SIdRedeclared", "SUnknownType",     "SIncompatibleTypes",
    "SIdUndeclared",   "SClassRequired",   "SIndexRequired", "SStringError",    "SClassError",
    "SArrayRequired",  "SVarRequired",     "SNotEnoughParams", "STooManyParams", "SLeftCantAssigned",
    "SForError",       "SEventError",
};

namespace {

struct HelpEntry {
    const char *form;
    const char *topic;
};

// Form class names paired with help pages; vdxResInitialize hands them to the string resources.
const HelpEntry kHelpTopics[] = {
    {"TvdxDesignerForm", "Designer.htm"},
    {"TvdxOptionsEditor", "Designer_options.htm"},
    {"TvdxReportEditorForm", "Report_options.htm"},
    {"TvdxPageEditorForm", "Page_options.htm"},
    {"TvdxCrossEditorForm", "Cross_tab_reports.htm"},
    {"TvdxChartEditorForm", "Diagrams.htm"},
    {"TvdxSyntaxMemo", "Script.htm"},
    {"TvdxDialogPage", "Dialogue_forms.htm"},
    {"TvdxDialogComponent", "Data_access_components.htm"},
    {"TvdxVarEditorForm", "Variables.htm"},
    {"TvdxHighlightEditorForm", "Conditional_highlighting.htm"},
    {"TvdxSysMemoEditorForm", "Inserting_aggregate_function.htm"},
    {"TvdxFormatEditorForm", "Values_formatting.htm"},
    {"TvdxGroupEditorForm", "Report_with_groups.htm"},
    {"TvdxPictureEditorForm", "Picture_object.htm"},
    {"TvdxMemoEditorForm", "Text_object.htm"},
    {"TvdxSQLEditorForm", "TvdxADOQuery.htm"},
};

// Borrowed pointers, null until vdxSetScriptMessageTargets is called. The strings must outlive
// their stay here, since a language change writes through them.
std::array<QString *, 17> g_scriptTargets{};

// Registered by address, so it has static storage rather than living in a function.
TvdxStringResourcesChangedListener g_listener;
bool g_initialized = false;

// The holder is built on the first call, so code running during static initialization can use it
// too. It stays null until GetImageResources fills it.
std::unique_ptr<TvdxImageResources> &imageResources()
{
    static std::unique_ptr<TvdxImageResources> instance;
    return instance;
}

} // namespace

void vdxResInitialize()
{
    if (g_initialized)
        return;
    // Set before the registrations, so a call that comes back here from one of them returns at
    // once and registers nothing twice.
    g_initialized = true;
    // Not GetResources, which would call this function again.
    TvdStringResources *res = GetStringResources();
    res->AddListener(&g_listener);
    for (const HelpEntry &e : kHelpTopics)
        res->AddHelpTopic(QString::fromLatin1(e.form), QString::fromLatin1(e.topic));
}

void TvdxStringResourcesChangedListener::StringResourcesChanged(TvdStringResources *sender)
{
    // Null targets are skipped: a language change before the script layer has handed over its
    // variables does nothing.
    for (size_t i = 0; i < vdxScriptMessageKeys.size(); ++i)
        if (g_scriptTargets[i])
            *g_scriptTargets[i] = sender->Get(QString::fromLatin1(vdxScriptMessageKeys[i]));
}

void vdxSetScriptMessageTargets(const std::array<QString *, 17> &targets)
{
    // Stores the pointers and writes no text; the strings are filled at the next
    // StringResourcesChanged.
    g_scriptTargets = targets;
}

TvdStringResources *GetResources()
{
    vdxResInitialize();
    return GetStringResources();
}

QString GetResStr(int id)
{
    return GetResources()->Get(id);
}

QString GetResStrByName(const QString &name)
{
    return GetResources()->Get(name);
}

void ShowErrorMsg(const QString &text)
{
    vdUiProvider().MessageBox(text, GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
}

int ShowConfirmMsg(const QString &text, unsigned buttons)
{
    // The mask keeps the button group alone, so an icon flag passed in buttons cannot mix with the
    // question icon.
    return vdUiProvider().MessageBox(text, GetResStrByName(QStringLiteral("mbConfirm")),
                                     (buttons & MB_BUTTONMASK) | MB_ICONQUESTION);
}

void ShowInfoMsg(const QString &text)
{
    vdUiProvider().MessageBox(text, GetResStrByName(QStringLiteral("mbInfo")), MB_OK | MB_ICONINFORMATION);
}

void HandleReportError(TvdxSilentMode mode, const QString &msg)
{
    // After simMessageBoxes and simSilent the caller carries on. simReThrow raises a new Exception
    // from the text, so it needs no exception in flight.
    switch (mode) {
    case simMessageBoxes: ShowErrorMsg(msg); break;
    case simSilent: break;
    case simReThrow: throw Exception(msg);
    }
}

TvdxImageResources *GetImageResources()
{
    std::unique_ptr<TvdxImageResources> &instance = imageResources();
    if (!instance) {
        vdxResInitialize();
        instance = std::make_unique<TvdxImageResources>();
    }
    return instance.get();
}

void SetImagesPPI(int value)
{
    GetImageResources()->SetImagesPPI(value);
}

// ------------------------------------------------------------ TvdxImageResources

TvdxImageResources::TvdxImageResources() = default;
TvdxImageResources::~TvdxImageResources() = default;

void TvdxImageResources::ResetImages()
{
    // Forgets the pointers without deleting the lists. The next getter call asks GetImageList
    // again, with the density then in force.
    m_disabled = m_main = m_preview = m_objects = m_wizard = nullptr;
}

// field is a reference to the member, so the list found here is stored there and later calls
// return it directly.
TvdImageList *TvdxImageResources::access(TvdImageList *&field, TvdxImageListKind kind, const char *listName,
                                         bool greyed)
{
    if (field)
        return field;
    const int tile = vdxImageTileSize(kind);
    field = GetImageList(QString::fromLatin1(listName), ImagesPPI(), tile, tile);
    // A list kept from an earlier visit to this density is already filled.
    if (field->Count() == 0) {
        // Each picture is rendered from its SVG when first used, at the size asked for.
        field->AddFromSource(vdxImageListSize(kind), [kind, tile, greyed](int index, const QSize &pixels) {
            // This runs after access has returned, hence the captures by value. An index without a
            // table entry gives a null image.
            const TvdxImageTableEntry *entry = vdxImageTableEntry(kind, index);
            if (!entry)
                return QImage();
            // Tiles are square, so the width alone gives the size to render.
            const QImage img = vdRenderIcon(QString::fromLatin1(entry->icon), tile, pixels.width());
            return greyed && !img.isNull() ? vdGreyImage(img) : img;
        });
    }
    return field;
}

TvdImageList *TvdxImageResources::DisabledButtonImages()
{
    // Built from the same picture kind as MainButtonImages, so an index means the same picture in
    // both lists; SpeedButtonGlyph relies on that.
    return access(m_disabled, TvdxImageListKind::MainButtons, "DisabledImages", true);
}

TvdImageList *TvdxImageResources::MainButtonImages()
{
    return access(m_main, TvdxImageListKind::MainButtons, "MainButton", false);
}

TvdImageList *TvdxImageResources::PreviewButtonImages()
{
    return access(m_preview, TvdxImageListKind::PreviewButtons, "PreviewImages", false);
}

TvdImageList *TvdxImageResources::ObjectImages()
{
    return access(m_objects, TvdxImageListKind::Objects, "ObjectImages", false);
}

TvdImageList *TvdxImageResources::WizardImages()
{
    return access(m_wizard, TvdxImageListKind::Wizard, "WizardImages", false);
}

void TvdxImageResources::fill(TvdImageList *list, TvdImageList *disabled, const TBitmap &images, bool clear, int tile)
{
    if (clear) {
        list->Clear();
        DisabledButtonImages()->Clear();
    }
    // The strip must already be drawn for the current density, as its tiles are cut at the scaled
    // size: 16 at 120 ppi gives 16 * 120 / 96 = 20 pixels. Halves round to the even number by
    // default, so 16.5 becomes 16 and 17.5 becomes 18.
    const int size = static_cast<int>(std::nearbyint(tile * ImagesPPI() / 96.0));
    SplitImageStrip(images, size, size, disabled, *list);
}

void TvdxImageResources::SetButtonImages(const TBitmap &images, bool clear)
{
    fill(MainButtonImages(), DisabledButtonImages(), images, clear, 16);
}

void TvdxImageResources::SetObjectImages(const TBitmap &images, bool clear)
{
    // Null for the disabled list: these pictures get no greyed twins.
    fill(ObjectImages(), nullptr, images, clear, 16);
}

void TvdxImageResources::SetPreviewButtonImages(const TBitmap &images, bool clear)
{
    fill(PreviewButtonImages(), nullptr, images, clear, 16);
}

void TvdxImageResources::SetWizardImages(const TBitmap &images, bool clear)
{
    // Wizard pictures are 32 pixels at 96 ppi, twice the size of the others.
    fill(WizardImages(), nullptr, images, clear, 32);
}

std::unique_ptr<TvdBitmap> TvdxImageResources::SpeedButtonGlyph(int index)
{
    TvdImageList *main = MainButtonImages();
    TvdImageList *disabled = DisabledButtonImages();
    const int w = main->Width();
    const int h = main->Height();
    // For 16 by 16 tiles this is 32 by 16, the disabled twin starting at x = 16.
    QImage glyph(2 * w, h, QImage::Format_RGB32);
    // The image has no alpha channel, so the pixels the pictures leave open must hold the colour
    // that is later declared transparent.
    glyph.fill(toQColor(GlyphBackground));
    {
        // The inner block ends the painter before the image is handed on.
        QPainter p(&glyph);
        main->Draw(p, 0, 0, index);
        disabled->Draw(p, w, 0, index);
    }
    auto bmp = std::make_unique<TvdBitmap>();
    bmp->SetImage(glyph, pf24bit);
    bmp->SetTransparentColor(GlyphBackground);
    return bmp;
}

void TvdxImageResources::SetSpeedButtonGlyph(QAbstractButton *button, int index)
{
    if (!button)
        return;
    // Its disabled form is the picture greyed, as in the disabled list.
    button->setIcon(MainButtonImages()->Icon(index));
    // Without this the button would scale the icon to the style's default size.
    button->setIconSize(QSize(MainButtonImages()->Width(), MainButtonImages()->Height()));
}

void TvdxImageResources::SetButtonColorBar(int index, TColor color)
{
    TvdImageList *main = MainButtonImages();
    // An index outside the list is ignored.
    if (index < 0 || index >= main->Count())
        return;
    const int w = main->Width();
    const int h = main->Height();
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(toQColor(GlyphBackground));
    {
        QPainter p(&img);
        main->Draw(p, 0, 0, index);
        // Both corners are inclusive: on a 16 by 16 tile the bar covers columns 1 to 15 and rows
        // 13 to 15. A later call covers the same pixels, so a new colour replaces the earlier bar.
        p.fillRect(QRect(QPoint(1, h - 3), QPoint(w - 1, h - 1)), toQColor(ColorToRGB(color)));
    }
    // Masking by the fill colour makes the untouched background transparent again.
    main->ReplaceMasked(index, img, GlyphBackground);
}
