/*
 * Shows one picture in a modal dialog and lets the user load, paste, copy or clear it. The form
 * works on a TPicture of its own, and vdxEditPicture moves the graphic in before showing and back
 * out only on mrOk. Files and pasted text both pass through DecodePicture, and the form's picture
 * is replaced only once a usable graphic exists, so a failed attempt keeps the old one. The view
 * widget holds a plain pointer to the same TPicture and gets no notice of changes, so every change
 * must be followed by UpdateStatus, which renews the size text and repaints.
 */
#include "designer/periphery/picture/vdxPictureEditor.h"

#include "core/vdGraphic.h"
#include "core/vdImageList.h"
#include "core/vdPictureGraphics.h"
#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxPictureEditorImpl {

// Clipboard text beyond this is no picture we take.
constexpr qsizetype MaxPastedText = 32 * 1024 * 1024;
// Files beyond this are refused before reading.
constexpr qint64 MaxPictureFile = 256 * 1024 * 1024;

// The hint key is only stored here, as a property; UpdateResouces later reads it back and turns it
// into the tooltip.
QToolButton *toolButton(QWidget *parent, const char *name, int image, int hintKey)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setProperty("HintKey", hintKey);
    b->setAutoRaise(true);
    vdxSetGlyph(b, image);
    return b;
}

} // namespace vdxPictureEditorImpl

using namespace vdxPictureEditorImpl;

TvdxPictureEditorImage::TvdxPictureEditorImage(TPicture *picture, QWidget *parent)
    : QWidget(parent), m_picture(picture)
{
    setAutoFillBackground(true);
}

// Centres the picture in widget coordinates and shrinks it with its proportions kept. A 400 x 300
// picture in a 200 x 200 view becomes 200 x 150 at (0, 25).
QRect TvdxPictureEditorImage::PictureRect() const
{
    const int w = m_picture ? m_picture->Width() : 0, h = m_picture ? m_picture->Height() : 0;
    // A missing picture counts as 0 x 0 and gives an empty rectangle, which paintEvent takes as
    // nothing to draw.
    if (w <= 0 || h <= 0)
        return {};
    QSize size(w, h);
    if (Stretched())
        size.scale(width(), height(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// One side too large is enough: 100 x 300 in a 200 x 150 view is shrunk to 50 x 150. Smaller
// pictures are never enlarged.
bool TvdxPictureEditorImage::Stretched() const
{
    return m_picture && (m_picture->Width() > width() || m_picture->Height() > height());
}

void TvdxPictureEditorImage::paintEvent(QPaintEvent *)
{
    const QRect r = PictureRect();
    if (r.isEmpty() || !m_picture->Graphic())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterCanvas canvas(p, CanvasKind::Screen, logicalDpiX(), logicalDpiY());
    try {
        // Right and bottom are computed as left + width and top + height because QRect::right()
        // and bottom() lie one pixel less far out.
        m_picture->Graphic()->Draw(canvas, TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    } catch (const Exception &) {
        // A picture that cannot draw leaves the area blank.
    }
}

TvdxPictureEditorForm::TvdxPictureEditorForm(QWidget *owner)
    : TvdxBaseDialog(owner), m_picture(std::make_unique<TPicture>())
{
    setObjectName(QStringLiteral("vdxPictureEditorForm"));
    setProperty("Tag", 4000);
    auto *toolbar = new QToolBar(this);
    LoadB = toolButton(toolbar, "LoadB", 1, 4001);
    CopyB = toolButton(toolbar, "CopyB", 6, 4002);
    PasteB = toolButton(toolbar, "PasteB", 7, 4003);
    ClearB = toolButton(toolbar, "ClearB", 82, 4004);
    CancelB = toolButton(toolbar, "CancelB", 55, 2);
    OkB = toolButton(toolbar, "OkB", 56, 1);
    for (QToolButton *b : {LoadB, CopyB, PasteB, ClearB})
        toolbar->addWidget(b);
    toolbar->addSeparator();
    toolbar->addWidget(CancelB);
    toolbar->addWidget(OkB);

    ScrollBox = new QScrollArea(this);
    // The view grows with the scroll area, so PictureRect measures against the visible space;
    // scroll bars come in only below the view's 200 x 150 minimum.
    ScrollBox->setWidgetResizable(true);
    ImageView = new TvdxPictureEditorImage(m_picture.get());
    ImageView->setObjectName(QStringLiteral("Image"));
    ImageView->setMinimumSize(200, 150);
    // The view was created without a parent; setWidget makes the scroll area its owner.
    ScrollBox->setWidget(ImageView);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar);
    StatusPanel->setMinimumWidth(50);
    StatusBar->addWidget(StatusPanel);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(toolbar);
    main->addWidget(ScrollBox, 1);
    main->addWidget(StatusBar);
    resize(420, 340);

    connect(LoadB, &QToolButton::clicked, this, &TvdxPictureEditorForm::LoadClick);
    connect(CopyB, &QToolButton::clicked, this, &TvdxPictureEditorForm::CopyClick);
    connect(PasteB, &QToolButton::clicked, this, &TvdxPictureEditorForm::PasteClick);
    connect(ClearB, &QToolButton::clicked, this, &TvdxPictureEditorForm::ClearClick);
    connect(OkB, &QToolButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QToolButton::clicked, this, &QDialog::reject);
    // Must stay behind the creation of the buttons, StatusPanel and ImageView, since it touches
    // all of them.
    UpdateResouces();
}

// Defined here because the header only forward-declares TPicture, and unique_ptr needs the full
// type to delete it.
TvdxPictureEditorForm::~TvdxPictureEditorForm() = default;

void TvdxPictureEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    for (QToolButton *b : {LoadB, CopyB, PasteB, ClearB, CancelB, OkB}) {
        const QString hint = GetResStr(b->property("HintKey").toInt());
        b->setToolTip(hint);
        // The hint doubles as caption only for a button left without a glyph, which would
        // otherwise be blank.
        if (b->icon().isNull())
            b->setText(hint);
    }
    // The text for an empty picture is a resource string too, so it is renewed along with the
    // hints.
    UpdateStatus();
}

// A caller may have filled Image() after construction, so the status is brought up to date when
// the dialog appears.
void TvdxPictureEditorForm::showEvent(QShowEvent *event)
{
    TvdxBaseDialog::showEvent(event);
    UpdateStatus();
}

QString TvdxPictureEditorForm::StatusText() const
{
    const TGraphic *g = m_picture->Graphic();
    if (!g || g->Empty())
        return GetResStrByName(QStringLiteral("piEmpty"));
    return QStringLiteral("%1 x %2").arg(g->Width()).arg(g->Height());
}

void TvdxPictureEditorForm::UpdateStatus()
{
    StatusPanel->setText(StatusText());
    ImageView->update();
}

// Builds label|masks pairs. Extensions ".png", "JPG" and "jpg" give " (*.png *.JPG)|*.png;*.JPG|":
// a leading dot is dropped and duplicates are found regardless of case, the first spelling being
// kept.
QString TvdxPictureEditorForm::PictureFilter()
{
    QStringList masks;
    for (const QString &ext : GetGraphicFormats()->BuildFormatsStrings(stExtension)) {
        QString e = ext.trimmed();
        if (e.isEmpty())
            continue;
        if (e.startsWith(QLatin1Char('.')))
            e.remove(0, 1);
        const QString mask = QStringLiteral("*.") + e;
        if (!masks.contains(mask, Qt::CaseInsensitive))
            masks << mask;
    }
    return GetResStrByName(QStringLiteral("ftPictures")) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
           QStringLiteral(")|") + masks.join(QLatin1Char(';')) + QLatin1Char('|') +
           GetResStrByName(QStringLiteral("ftAllFiles")) + QStringLiteral("|*.*");
}

std::unique_ptr<TGraphic> TvdxPictureEditorForm::DecodePicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    // QBuffer wants a pointer to a non-const array; the copy shares its data with the original, so
    // it costs next to nothing.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        std::unique_ptr<TGraphic> g = GetGraphicFormats()->LoadFromStream(buffer);
        // A graphic that was read but holds nothing counts as a failure, like an Exception or a
        // failed allocation in the reader.
        if (g && !g->Empty())
            return g;
    } catch (const Exception &) {
    } catch (const std::bad_alloc &) {
    }
    return nullptr;
}

void TvdxPictureEditorForm::invalidImage()
{
    vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("erInvalidImg")), GetResStrByName(QStringLiteral("mbError")),
                              MB_OK | MB_ICONERROR);
}

void TvdxPictureEditorForm::LoadClick()
{
    const QString file = vdUiProvider().OpenFileName(QString(), QString(), PictureFilter());
    if (!file.isEmpty())
        LoadFile(file);
}

bool TvdxPictureEditorForm::LoadFile(const QString &fileName)
{
    QFile f(fileName);
    std::unique_ptr<TGraphic> g;
    // The size is tested before readAll, so a file over the limit is never brought into memory. A
    // file that will not open leaves g null and ends in the same message.
    if (f.open(QIODevice::ReadOnly) && f.size() <= MaxPictureFile)
        g = DecodePicture(f.readAll());
    if (!g) {
        invalidImage();
        return false;
    }
    m_picture->SetGraphicOwned(std::move(g));
    UpdateStatus();
    return true;
}

void TvdxPictureEditorForm::CopyClick()
{
    const TGraphic *g = m_picture->Graphic();
    if (!g || g->Empty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    TvdxCustomGraphicFormatClass format = GetGraphicFormats()->FindByGraphic(&g->graphicClass());
    // Text formats are copied as text, which PasteClick can decode again; going through an image
    // would lose the original data.
    if (format && format->IsTextData(g)) {
        clipboard->setText(format->GetTextData(g));
        return;
    }
    QImage image = g->ToImage();
    // A graphic that yields no image directly is tried once more as a 32-bit bitmap. If that fails
    // too, the clipboard keeps its former content.
    if (image.isNull())
        if (std::unique_ptr<TBitmap> bmp = GetGraphicFormats()->ConvertToBitmap(g, pf32bit))
            image = bmp->ToImage();
    if (!image.isNull())
        clipboard->setImage(image);
}

void TvdxPictureEditorForm::PasteClick()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    std::unique_ptr<TGraphic> g;
    // An image takes precedence: if it is null or too large, the text beside it is not tried and
    // the paste is refused.
    if (data && data->hasImage()) {
        // Clipboard images are taken as bitmaps.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        // The product is formed in 64 bits, as 70000 x 70000 = 4,900,000,000 would overflow an
        // int.
        if (!image.isNull() && qint64(image.width()) * image.height() <= vdMaxGraphicPixels) {
            auto bmp = std::make_unique<TBitmap>();
            bmp->SetImage(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                  : image.convertToFormat(QImage::Format_RGB32));
            g = std::move(bmp);
        }
    } else if (data && data->hasText()) {
        // The limit below counts UTF-16 units; the UTF-8 bytes handed to the decoder can be up to
        // three times as many.
        const QString text = data->text();
        // The text may be a picture stream (SVG); anything else is refused.
        if (text.size() <= MaxPastedText)
            g = DecodePicture(text.toUtf8());
    }
    if (!g) {
        invalidImage();
        return;
    }
    m_picture->SetGraphicOwned(std::move(g));
    UpdateStatus();
}

void TvdxPictureEditorForm::ClearClick()
{
    m_picture->Clear();
    UpdateStatus();
}

bool vdxEditPicture(TPicture *picture, QWidget *owner)
{
    if (!picture)
        return false;
    TvdxPictureEditorForm form(owner);
    form.Image()->SetGraphic(picture->Graphic());
    // SetGraphic went straight to the TPicture, past the form, so the size text has to be renewed
    // by hand.
    form.UpdateStatus();
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    picture->SetGraphic(form.Image()->Graphic());
    // True means OK was chosen, even if the picture was not changed.
    return true;
}

