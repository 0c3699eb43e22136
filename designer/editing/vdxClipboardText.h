// The system clipboard as the designer's object clipboard sees it: plain text
// only. Tests and headless tools put a recording clipboard in its place.
#pragma once
#include <QString>

class IvdxClipboardText {
public:
    virtual ~IvdxClipboardText() = default;
    virtual bool HasText() const = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
};

// The application's clipboard (QGuiApplication::clipboard()).
class TvdxSystemClipboardText : public IvdxClipboardText {
public:
    bool HasText() const override;
    QString Text() const override;
    void SetText(const QString &text) override;
};

// The process-wide instance the designer uses unless given another.
IvdxClipboardText &vdxSystemClipboardText();
