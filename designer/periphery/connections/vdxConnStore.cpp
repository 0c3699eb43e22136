/*
 * Keeps named connection strings in two INI files, one for the machine and one for the user, under
 * the same section name. Reading takes the machine's entries first and leaves out names that fail
 * vdxConnectionNameProblem(). Writing handles each kind separately and rewrites its whole section
 * when the entries differ from those read earlier. It does not check names itself, so callers do
 * that beforehand.
 */
#include "designer/periphery/connections/vdxConnStore.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QFileInfo>

namespace vdxConnStore {

// Keeps the order of the rows. The comparison made when saving therefore also sees a changed order
// as a change.
QList<TvdxConnectionEntry> ofKind(const QList<TvdxConnectionEntry> &rows, bool system)
{
    QList<TvdxConnectionEntry> out;
    for (const TvdxConnectionEntry &e : rows)
        if (e.System == system)
            out.append(e);
    return out;
}

TvdSettingsScope scopeOf(bool system) { return system ? TvdSettingsScope::LocalMachine : TvdSettingsScope::CurrentUser; }

// Characters an INI key cannot keep: the separator, a section or comment
// start, line breaks.
bool badNameChar(QChar c) { return c == u'=' || c == u'[' || c == u';' || c == u'\r' || c == u'\n'; }

} // namespace vdxConnStore

QString vdxConnectionsKey() { return QStringLiteral("\\Software\\Quennet"); }
QString vdxConnectionsSection() { return QStringLiteral("Connections"); }

QList<TvdxConnectionEntry> vdxReadConnections(QStringList *skipped)
{
    QList<TvdxConnectionEntry> out;
    for (bool system : {true, false}) {
        const QString file = vdSettingsFileName(vdxConnectionsKey(), vdxConnStore::scopeOf(system));
        // Read only: a store that is not there is not created.
        if (!QFileInfo(file).isFile())
            continue;
        TMemIniFile store(file);
        for (const QString &name : store.ReadSection(vdxConnectionsSection())) {
            // The empty list turns off the duplicate test, so only the form of the name counts
            // here.
            if (!vdxConnectionNameProblem(name, system, {}).isEmpty()) {
                if (skipped)
                    skipped->append(name);
                continue;
            }
            out.append({name, system, store.ReadString(vdxConnectionsSection(), name, QString())});
        }
    }
    return out;
}

// Returns an empty string for a usable name, otherwise the message for the first rule it breaks.
QString vdxConnectionNameProblem(const QString &name, bool system, const QList<TvdxConnectionEntry> &rows, int except)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The connection needs a name.");
    if (name.trimmed() != name)
        return QStringLiteral("The connection name \"%1\" begins or ends with blanks.").arg(name);
    for (QChar c : name)
        if (vdxConnStore::badNameChar(c))
            return QStringLiteral("The connection name \"%1\" may not contain \"=\", \"[\", \";\" or line breaks.")
                .arg(name);
    // The store reads a line that starts so as a comment.
    if (name.startsWith(QLatin1Char('#')))
        return QStringLiteral("The connection name \"%1\" may not begin with \"#\".").arg(name);
    // Names are unique within a kind, ignoring case: System "Sales" and System "SALES" clash, but
    // a User "sales" may stand beside them. The row at except is passed over, as an edited entry
    // would otherwise clash with itself.
    for (int i = 0; i < rows.size(); ++i)
        if (i != except && rows[i].System == system && rows[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("There is already a %1 connection named \"%2\".")
                .arg(system ? QStringLiteral("System") : QStringLiteral("User"), rows[i].Name);
    return QString();
}

bool vdxWriteConnections(const QList<TvdxConnectionEntry> &before, const QList<TvdxConnectionEntry> &rows,
                         QString &error)
{
    using namespace vdxConnStore;
    QStringList problems;
    for (bool system : {true, false}) {
        const QList<TvdxConnectionEntry> now = ofKind(rows, system);
        // An unchanged kind is skipped, so editing only User entries does not touch the machine's
        // file.
        if (now == ofKind(before, system))
            continue;
        const QString file = vdSettingsFileName(vdxConnectionsKey(), scopeOf(system));
        try {
            TMemIniFile store(file);
            // Erasing first makes deleted entries and the old names of renamed ones disappear.
            store.EraseSection(vdxConnectionsSection());
            for (const TvdxConnectionEntry &e : now)
                store.WriteString(vdxConnectionsSection(), e.Name, e.Value);
            // The changes are held in memory until this call writes the file.
            store.UpdateFile();
        } catch (const Exception &e) {
            // The loop goes on after a failure, so the other kind still gets its chance to be
            // saved.
            problems << QStringLiteral("%1 connections not saved: %2")
                            .arg(system ? QStringLiteral("System") : QStringLiteral("User"), e.message());
        }
    }
    error = problems.join(QLatin1Char('\n'));
    return problems.isEmpty();
}
