// Script code the designer writes for the user: the words that frame a
// handler and the main program per language, the parameter lists of the
// event types, and the search for and insertion of handlers in a script.
#pragma once
#include <QString>
#include <QStringList>

// Adds (or replaces) the language and event-type templates in the string resources.
void RegisterCodeTemplates();
// Attribute of a language's template ("proc", "begin", "endproc", "end",
// "lastend", "openquote", "closequote"); empty when there is none.
QString GetTemplateAttribute(const QString &language, const QString &name);
// Parameter list of a handler of that event type ("TvdxNotifyEvent").
QString GetEventParams(const QString &eventType, const QString &language);
// Handlers whose parameter list matches the event type.
void GetEventHandlers(const QStringList &lines, const QString &language, const QString &eventType, QStringList &list);
// Index of the handler's heading line, or -1.
int LocateEventHandler(const QStringList &lines, const QString &language, const QString &name);
// Index before which new handlers go, or -1.
int LocateMainBlock(const QStringList &lines, const QString &language);
// Inserts an empty handler; answers the 1-based line of its empty body line, or -1.
int AddEventHandler(QStringList &lines, const QString &language, const QString &eventType, const QString &name);
void GenerateEmptyCode(QStringList &lines, const QString &language);
