// The library's about box: name, logo, version, the maker's notice and three
// links (web page, sales and support mail) that open through a replaceable
// opener, so tests and headless runs never start a browser or mail client.
#pragma once
#include "core/vdBaseDialog.h"
#include <QLabel>
#include <functional>

class QPushButton;

// Opens an address ("https://..." or "mailto:..."); the default hands it to
// the desktop.
using TvdxAboutOpener = std::function<void(const QString &address)>;
// Installs an opener (empty restores the desktop one); returns the previous one.
TvdxAboutOpener vdxSetAboutOpener(TvdxAboutOpener opener);

// Adds the texts 2600..2603 to the process-wide string resources where a
// loaded translation has not set them already. Runs at application start-up
// and again before the box is built.
void vdxRegisterAboutStrings();

// A label that opens its text when clicked: Tag 1 as an address, Tag 2 as a
// mail address ("mailto:" + text).
class TvdxAboutLink : public QLabel {
    Q_OBJECT
public:
    TvdxAboutLink(const QString &text, int tag, QWidget *parent = nullptr);
    int Tag = 0;
    // The address the click opens.
    QString Target() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TvdxAboutForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxAboutForm(QWidget *owner = nullptr);

    static QString VersionText();
    static QString NoticeText(int year);
    static const char *WebAddress;
    static const char *SalesAddress;
    static const char *SupportAddress;

    QLabel *Label1 = nullptr;  // library name
    QLabel *Label10 = nullptr; // registered sign
    QLabel *Image1 = nullptr;  // logo
    QLabel *Label2 = nullptr;  // version
    QLabel *Label3 = nullptr;  // notice line
    QLabel *Label4 = nullptr;
    TvdxAboutLink *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    TvdxAboutLink *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    TvdxAboutLink *Label9 = nullptr;
    QPushButton *Button1 = nullptr;
};

// Creates the box with that owner, shows it modally through the UI provider
// and frees it, also when showing fails.
void ShowAboutBox(QWidget *owner);
