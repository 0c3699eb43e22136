// Pictures from the installed icon theme (breeze, from the system's icon
// folders) and the program's own SVG icons drawn in the same style, rendered
// from their SVG at any pixel size.
#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

// The theme folders searched, in order (each .../icons/breeze that exists
// under the XDG data folders).
QStringList vdIconThemeDirs();

// The SVG file of an icon at a design size (16, 22, 32, 48, 64) or empty.
// A name "vd:NAME" is one of the program's own icons, drawn at 16 or 32.
QString vdIconFile(const QString &name, int designSize);

// The icon drawn into a transparent square of `pixels` pixels, for a list
// whose pictures are designed at `baseSize` (16 or 32). At a whole multiple
// of baseSize that design, scaled; else a design of exactly that size; else
// one at most an eighth smaller, centred without scaling (22 in 24); else the
// nearest larger design scaled down. Null when the icon is not found.
QImage vdRenderIcon(const QString &name, int baseSize, int pixels);
