// The designer window's command surface: the actions with their shortcuts,
// the Edit, View and Report menus, the page popups, the Standard, Text,
// Frame and Align toolbars, the zoom box and the object palette. Built once
// per window (the BuildCommands hook); captions come from the string
// resources (vdxCommandStates).
#pragma once
#include <QIcon>
#include <QKeySequence>
#include <QSize>
#include <QString>
#include <functional>

class QAction;
class QToolButton;
class TvdxDesignerForm;

void vdxBuildDesignerCommands(TvdxDesignerForm *form);

// A new command of the window: its caption from the string resources, its
// shortcut (if any) for the whole window, Run on each trigger.
QAction *vdxNewDesignerCommand(TvdxDesignerForm *form, const char *name, int caption, const QKeySequence &key,
                               std::function<void()> run);
// An action of the window by its command name ("UndoCmd"); none when unknown.
QAction *vdxDesignerAction(const TvdxDesignerForm *form, const QString &name);
// A child of the window by its name and class, the one findChild finds;
// remembered while it lives under that name.
QObject *vdxDesignerNamed(const TvdxDesignerForm *form, const QString &name, const QMetaObject &type);
QObject *vdxDesignerNamed(const TvdxDesignerForm *form, QLatin1StringView name, const QMetaObject &type);
// A palette or toolbar button by its name ("BoldB", "ObjectSelectB").
QToolButton *vdxDesignerButton(const TvdxDesignerForm *form, const QString &name);

// An image of the designer's button images (none for -1 or past the end).
QIcon vdxDesignerButtonImage(int index);

// Palette per page: select tool chosen, buttons shown by the page's kind.
void vdxUpdatePaletteForPage(TvdxDesignerForm *form);
// The bars under the font, fill and frame colour buttons show the colours
// they apply next.
void vdxPaintColorBars(TvdxDesignerForm *form);
// The toolbars and the palette take their pictures again, at the image
// lists' size (after a change of density).
void vdxUpdateToolbarImages(TvdxDesignerForm *form);
// The size the toolbars show the main button images at.
QSize vdxButtonImageSize();
// With the settings component's Gradient on, the toolbars, the palette and
// the toolbar docks are drawn with its gradient, top to bottom.
void vdxApplyToolbarGradient(TvdxDesignerForm *form);
