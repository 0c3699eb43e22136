/*
 * Carries text and pictures between report objects and the system clipboard. For text, the group
 * methods look at the size of the selection: several objects travel as one table through the grid
 * functions, a single one goes to CopyContent or PasteContent. The picture editor does not share
 * that base and spreads a pasted picture over the selection itself. Pastes answer through
 * eventParams, where Refresh asks for a repaint and Modified is only ever added to, so a change
 * reported earlier is kept.
 */
#include "designer/editors/inplace/vdxInPlaceClipboards.h"

#include "core/vdGraphic.h"
#include "designer/editors/inplace/vdxGridContent.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

// The extern declaration in the header gives this constant external linkage; without it a const
// pointer at namespace scope would be private to this file.
const char *const vdxPictureMimeType = "application/x-vendari-picture";

namespace vdxInPlaceClipboardsImpl {
// QGuiApplication::clipboard needs a GUI application. Under a plain QCoreApplication, or with no
// application object, the result is null, and callers have to test for it.
QClipboard *clipboard() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

QString clipboardText()
{
    QClipboard *c = clipboard();
    return c ? c->text() : QString();
}

bool clipboardModifiable(TvdxComponent *c) { return c && !(c->Restrictions() & TvdxComponent::rfDontModify); }

QList<TvdxComponent *> selectionOf(const TvdxInteractiveEventsParams &p)
{
    // Without a selection list the result is empty, which callers handle like a selection of one.
    return p.SelectionList ? *p.SelectionList->ItemsList() : QList<TvdxComponent *>();
}

// Lines from a UTF-16 buffer: an FF FE mark is skipped, lines end at CR, LF
// or CRLF, and a final line break adds no empty line.
QStringList linesFromBuffer(QIODevice &buffer)
{
    // The position may stand at the end after writing, so reading starts from the beginning again.
    buffer.seek(0);
    QByteArray bytes = buffer.readAll();
    if (bytes.startsWith("\xFF\xFE"))
        bytes.remove(0, 2);
    // Half a UTF-16 unit cannot be decoded: 7 bytes are cut to 6 and read as 3 units.
    if (bytes.size() % 2)
        bytes.chop(1);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace vdxInPlaceClipboardsImpl

using namespace vdxInPlaceClipboardsImpl;

// ---------------------------------------------------------------------------
void TvdxInPlaceBaseCopyPasteEditor::CopyGoupContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &eventParams,
                                                     QIODevice *buffer, TvdxCopyPasteType copyAs)
{
    const QList<TvdxComponent *> selection = selectionOf(eventParams);
    // The buffer and the content type matter only for a single object; a table goes to the
    // clipboard as text.
    if (selection.size() <= 1 || !eventParams.EditorsList) {
        CopyContent(copyFrom, eventParams, buffer, copyAs);
        return;
    }
    // One transfer for the whole table.
    if (QClipboard *c = clipboard())
        c->setText(vdxGridCopyText(selection));
}

void TvdxInPlaceBaseCopyPasteEditor::PasteGoupContent(TvdxComponent *pasteTo,
                                                      TvdxInteractiveEventsParams &eventParams, QIODevice *buffer,
                                                      TvdxCopyPasteType pasteAs)
{
    const QList<TvdxComponent *> selection = selectionOf(eventParams);
    if (selection.size() <= 1) {
        PasteContent(pasteTo, eventParams, buffer, pasteAs);
        return;
    }
    // Restrictions are checked per object inside the grid paste, so a protected object in the
    // selection does not stop the others.
    const bool changed = vdxGridPasteText(selection, clipboardText());
    eventParams.Refresh = true;
    eventParams.Modified = eventParams.Modified || changed;
}

// ---------------------------------------------------------------------------
void TvdxInPlaceMemoCopyPasteEditor::CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &,
                                                 QIODevice *buffer, TvdxCopyPasteType copyAs)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(copyFrom);
    if (!memo || copyAs != cptText)
        return;
    // A buffer receives the one-line cell text, two bytes per UTF-16 unit and without a byte order
    // mark, so "abc" takes 6 bytes. The clipboard receives the full text with its line breaks.
    if (buffer) {
        const QString cell = vdxGridCellText(memo);
        buffer->write(reinterpret_cast<const char *>(cell.utf16()), cell.size() * 2);
        return;
    }
    if (QClipboard *c = clipboard())
        c->setText(memo->Text());
}

void TvdxInPlaceMemoCopyPasteEditor::PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                                  QIODevice *buffer, TvdxCopyPasteType)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(pasteTo);
    if (!memo || !clipboardModifiable(memo))
        return;
    const QString before = memo->Text();
    // The buffer is read only when there is no selection list; with one, the text comes from the
    // clipboard even if a buffer was passed.
    if (!buffer || eventParams.SelectionList)
        memo->SetText(clipboardText());
    else
        memo->SetMemo(linesFromBuffer(*buffer));
    eventParams.Refresh = true;
    // A paste that changed nothing is no modification.
    eventParams.Modified = eventParams.Modified || memo->Text() != before;
}

bool TvdxInPlaceMemoCopyPasteEditor::IsPasteAvailable(TvdxComponent *, TvdxInteractiveEventsParams &,
                                                      TvdxCopyPasteType)
{
    QClipboard *c = clipboard();
    return c && c->mimeData() && c->mimeData()->hasText();
}

// ---------------------------------------------------------------------------
void TvdxInPlacePictureCopyPasteEditor::CopyContent(TvdxComponent *copyFrom, TvdxInteractiveEventsParams &,
                                                    QIODevice *, TvdxCopyPasteType)
{
    auto *view = qobject_cast<TvdxPictureView *>(copyFrom);
    QClipboard *c = clipboard();
    // Tested before anything is put on the clipboard, so a picture object without a graphic leaves
    // the present content in place.
    if (!view || !view->Picture() || !view->Picture()->Graphic() || !c)
        return;
    // Offers the same picture twice: in the format PasteContent prefers, and as a plain image that
    // other applications can read. A graphic that yields no image is offered in the first format
    // only.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(vdxPictureMimeType), vdxPictureToBytes(*view->Picture()));
    const QImage image = view->Picture()->Graphic()->ToImage();
    if (!image.isNull())
        data->setImageData(image);
    // The clipboard takes ownership of data, so it is not deleted here.
    c->setMimeData(data);
}

void TvdxInPlacePictureCopyPasteEditor::PasteContent(TvdxComponent *pasteTo, TvdxInteractiveEventsParams &eventParams,
                                                     QIODevice *, TvdxCopyPasteType)
{
    QClipboard *c = clipboard();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    if (!qobject_cast<TvdxPictureView *>(pasteTo) || !data)
        return;
    TPicture picture;
    bool ok = false;
    // The own format comes first; the plain image is tried when that format is absent or cannot be
    // decoded.
    if (data->hasFormat(QString::fromLatin1(vdxPictureMimeType)))
        ok = vdxPictureFromBytes(data->data(QString::fromLatin1(vdxPictureMimeType)), picture);
    if (!ok && data->hasImage()) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(qvariant_cast<QImage>(data->imageData()));
        // Ownership of the bitmap moves to the local picture, which holds the graphic for the loop
        // below.
        picture.SetGraphicOwned(std::move(bitmap));
        ok = picture.Graphic() != nullptr;
    }
    if (!ok)
        return;
    // With several objects selected the selection decides the targets; otherwise pasteTo is the
    // only one.
    QList<TvdxComponent *> targets = selectionOf(eventParams);
    if (targets.size() <= 1)
        targets = {pasteTo};
    bool changed = false;
    // Other kinds of objects and pictures that may not be modified are passed over. Any picture
    // written counts as a change, without comparing it to the old one.
    for (TvdxComponent *t : targets)
        if (auto *p = qobject_cast<TvdxPictureView *>(t); p && clipboardModifiable(p)) {
            p->Picture()->SetGraphic(picture.Graphic());
            changed = true;
        }
    eventParams.Refresh = true;
    eventParams.Modified = eventParams.Modified || changed;
}

bool TvdxInPlacePictureCopyPasteEditor::IsPasteAvailable(TvdxComponent *, TvdxInteractiveEventsParams &,
                                                         TvdxCopyPasteType)
{
    QClipboard *c = clipboard();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    // Accepts the same two formats that PasteContent tries; a format added there has to be added
    // here as well.
    return data && (data->hasImage() || data->hasFormat(QString::fromLatin1(vdxPictureMimeType)));
}

// ---------------------------------------------------------------------------
void vdxRegisterInPlaceClipboards()
{
    // Both editors are registered for evBoth. The group base class has no entry of its own and
    // works only through the text editor.
    TvdxComponentEditorsClasses &reg = vdxInPlaceEditorRegistry();
    reg.Register(&TvdxMemoView::staticMetaObject, {vdxInPlaceEditorClass<TvdxInPlaceMemoCopyPasteEditor>()}, {evBoth});
    reg.Register(&TvdxPictureView::staticMetaObject, {vdxInPlaceEditorClass<TvdxInPlacePictureCopyPasteEditor>()},
                 {evBoth});
}

void vdxUnregisterInPlaceClipboards()
{
    // Has to name the same class and editor pairs as the registration above.
    vdxUnregisterInPlaceEditor(&TvdxMemoView::staticMetaObject, vdxInPlaceEditorClass<TvdxInPlaceMemoCopyPasteEditor>());
    vdxUnregisterInPlaceEditor(&TvdxPictureView::staticMetaObject,
                               vdxInPlaceEditorClass<TvdxInPlacePictureCopyPasteEditor>());
}
