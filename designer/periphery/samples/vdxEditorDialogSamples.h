// The hyperlink, picture, signature, tab-order and editors-configurator
// dialogs over sample content (or a template file), for the command-line
// viewer: each dialog owns what it shows.
#pragma once
#include <QDialog>
#include <QString>
#include <memory>

// NAME: hyperlink, picture, signature, taborder, regeditors. None for another name.
std::unique_ptr<QDialog> vdxCreateEditorDialogSample(const QString &name, const QString &file);
// The names above, for the viewer's usage line.
QString vdxEditorDialogSampleNames();
