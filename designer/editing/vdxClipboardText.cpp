/*
 * Passes text to and from Qt's application clipboard, fetched anew on each call, through one
 * shared stateless object.
 */
#include "designer/editing/vdxClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool TvdxSystemClipboardText::HasText() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    // Null data, like a null clipboard, counts as no text.
    const QMimeData *data = cb ? cb->mimeData() : nullptr;
    return data && data->hasText();
}

QString TvdxSystemClipboardText::Text() const
{
    const QClipboard *cb = QGuiApplication::clipboard();
    return cb ? cb->text() : QString();
}

void TvdxSystemClipboardText::SetText(const QString &text)
{
    if (QClipboard *cb = QGuiApplication::clipboard())
        cb->setText(text);
}

IvdxClipboardText &vdxSystemClipboardText()
{
    // Built on the first call, once even if threads race.
    static TvdxSystemClipboardText instance;
    return instance;
}
