// The attributes of a document's root with its name first, as a document
// that names its root writes them: Name="..." and then the others.
#pragma once
#include <QString>
#include <QStringView>

QString NamedRootAttributes(const QString &name, QStringView attributes);
