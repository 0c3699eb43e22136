// Copies the designer's selected objects to the clipboard as text and pastes
// them back into the current page, of this or another report or designer.
// The text is the header "#VD3 clipboard#", LF CR, then one XML element per
// object with positions relative to the selection's top-left corner.
#pragma once
#include <QPointF>
#include <QString>

class IvdxClipboardText;
class TvdxComponent;
class TvdxCustomDesigner;
class TvdxPage;
class TvdxPictureCache;
class TvdXMLItem;

class TvdxClipboard {
public:
    static constexpr const char *Header = "#VD3 clipboard#";

    // text: the clipboard to use (not owned); the system clipboard when nothing.
    explicit TvdxClipboard(TvdxCustomDesigner *aDesigner, IvdxClipboardText *text = nullptr);
    TvdxClipboard(const TvdxClipboard &) = delete;
    TvdxClipboard &operator=(const TvdxClipboard &) = delete;

    // Not owned: the designer's picture cache; pictures travel as its indexes.
    TvdxPictureCache *PictureCache = nullptr;
    // Whether a paste that fails says so through the UI provider (it always
    // says so in LastError).
    bool ShowErrors = true;

    void Copy();
    // True when the clipboard held designer objects, even when none could be
    // placed; false when the designer's own paste hook took the work. A text
    // that cannot be read whole changes nothing: LastError says why.
    bool Paste();
    bool PasteAvailable() const;
    const QString &LastError() const { return FLastError; }
    // Where the objects on the clipboard were copied from (the top-left of
    // their selection, page pixels), while the clipboard still holds what
    // this clipboard copied; false else.
    bool CopiedPlace(QPointF &topLeft) const;

    // Whether a page of that kind holds an object of that class.
    static bool PageAccepts(const TvdxPage *page, const QMetaObject *cls);

private:
    bool holdsObjects() const;
    QString elementOf(TvdxComponent *obj, long double minLeft, long double minTop);
    void writeObject(TvdxComponent *obj, QString &out, long double minLeft, long double minTop);
    void fail(const QString &message);

    TvdxCustomDesigner *FDesigner;
    IvdxClipboardText *FText;
    QString FLastError;
    QString FCopiedText;
    QPointF FCopiedPlace;
};
