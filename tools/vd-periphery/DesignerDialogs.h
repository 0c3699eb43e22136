// The designer's find panel, options, new-item, report wizard and
// connections dialogs for vd-periphery, over an empty design (or FILE.vd3).
#pragma once
#include <QDialog>
#include <QString>
#include <memory>

// Names this part opens.
extern const char *const vdPeripheryDesignerDialogNames;
// The dialog of that name, or none when the name is not one of them.
std::unique_ptr<QDialog> vdPeripheryDesignerDialog(const QString &name, const QString &file);
