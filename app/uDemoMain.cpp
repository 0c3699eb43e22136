/*
 * Builds the frame of the demo's window: a menu bar, an empty area below it for a derived window's
 * controls, and three actions whose triggers run the matching Execute methods. The constructor
 * sets a provisional caption, which BeforeShow replaces with one made from GetDemoTitle. Derived
 * classes supply that title and the opener for the web page.
 */
#include "app/uDemoMain.h"
#include "app/uDemoServices.h"
#include "designer/periphery/about/vdxAboutForm.h"
#include "platform/UiProvider.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

TfrmDemoMain::TfrmDemoMain(QWidget *owner) : TvdBaseForm(owner)
{
    // GetDemoTitle is virtual, and a call from this constructor would not reach a derived class's
    // version, so the full caption waits for BeforeShow.
    setWindowTitle(QStringLiteral("Quennet, Inc."));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(505, 231);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_menu = new QMenuBar(this);
    outer->setMenuBar(m_menu);
    // Made without a parent, since addLayout below hands it to outer, which then owns it.
    m_client = new QVBoxLayout;
    m_client->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(m_client);

    aExit = new QAction(QStringLiteral("E&xit"), this);
    aExit->setObjectName(QStringLiteral("aExit"));
    // Without a window manager nothing else closes the window on Alt+F4.
    aExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    aGoToSite = new QAction(QStringLiteral("&Go to Site..."), this);
    aGoToSite->setObjectName(QStringLiteral("aGoToSite"));
    aShowAbout = new QAction(QStringLiteral("&About Vendari..."), this);
    aShowAbout->setObjectName(QStringLiteral("aShowAbout"));
    connect(aExit, &QAction::triggered, this, [this] { aExitExecute(); });
    connect(aGoToSite, &QAction::triggered, this, [this] { aGoToSiteExecute(); });
    connect(aShowAbout, &QAction::triggered, this, [this] { aShowAboutExecute(); });
    QMenu *file = m_menu->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(aExit);
    QMenu *help = m_menu->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    help->addAction(aGoToSite);
    help->addAction(aShowAbout);
    // The shortcut works wherever the keys are in the window.
    addAction(aExit);
}

void TfrmDemoMain::setVisible(bool visible)
{
    // Must be read before the base call, which changes isVisible(); showing a window that is
    // already visible does not activate it again.
    const bool opening = visible && !isVisible();
    TvdBaseForm::setVisible(visible);
    // The window has the keys as it opens, also on a display without a
    // window manager to hand them over.
    if (opening && isVisible())
        activateWindow();
}

void TfrmDemoMain::BeforeShow()
{
    TvdBaseForm::BeforeShow();
    setWindowTitle(QStringLiteral("%1 - Quennet, Inc.").arg(GetDemoTitle()));
}

void TfrmDemoMain::aExitExecute()
{
    close();
}

void TfrmDemoMain::aGoToSiteExecute()
{
    // Without an opener, as in this base class, the command does nothing; an empty answer from
    // OpenUrl means success and shows no box.
    if (IShellOpener *shell = ShellOpener())
        if (const QString why = shell->OpenUrl(QUrl(SiteAddress)); !why.isEmpty())
            vdUiProvider().MessageBox(QStringLiteral("Cannot open %1: %2").arg(SiteAddress, why),
                                      windowTitle(), MB_OK | MB_ICONERROR);
}

void TfrmDemoMain::aShowAboutExecute()
{
    ShowAboutBox(this);
}
