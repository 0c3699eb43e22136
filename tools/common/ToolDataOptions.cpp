/*
 * Turns the data options of a command line into one shared database name and a list of bindings.
 * Take answers true even for a data option given wrongly and keeps just the first problem, so
 * Check has to follow once all words are taken. Inputs then names the database files to be read.
 */
#include "ToolDataOptions.h"

namespace vdtool {

bool TDataOptions::Take(const QStringList &args, int &i)
{
    const QString &a = args.at(i);
    // Words after the option: with 5 arguments and i at 1, left is 3, just enough for --query.
    const int left = int(args.size()) - i - 1;
    auto refuse = [&](const QString &why) {
        if (m_problem.isEmpty())
            m_problem = why;
        // On the last word, nothing is left for a caller stepping on from i to misread as an
        // option.
        i = int(args.size()) - 1;
        return true;
    };
    if (a == QLatin1String("--db") || a == QLatin1String("--sqlite")) {
        if (left < 1)
            return refuse(a + QStringLiteral(" needs a database file"));
        // A second database would be read in place of the first one.
        if (QString twice; !TakeOneFile(a, args.at(++i), m_database, twice))
            return refuse(twice);
        return true;
    }
    if (a == QLatin1String("--dataset")) {
        if (left < 1)
            return refuse(QStringLiteral("--dataset needs NAME=TABLE or NAME=SELECT ..."));
        const QString &binding = args.at(++i);
        // The first "=" splits, so "d=SELECT a FROM t WHERE b=1" gives "d" and keeps "b=1" in the
        // query; "=t" has eq 0 and is refused.
        const qsizetype eq = binding.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? binding.left(eq).trimmed() : QString();
        const QString source = eq > 0 ? binding.mid(eq + 1).trimmed() : QString();
        if (name.isEmpty() || source.isEmpty()) {
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("--dataset needs NAME=TABLE or NAME=SELECT ..., not \"%1\"").arg(binding);
            return true;
        }
        m_bindings.append({name, source, QString()});
        return true;
    }
    if (a == QLatin1String("--query")) {
        if (left < 3)
            return refuse(QStringLiteral("--query needs NAME FILE SQL"));
        const QString name = args.at(i + 1).trimmed(), file = args.at(i + 2), sql = args.at(i + 3);
        i += 3;
        if (name.isEmpty() || file.isEmpty() || sql.trimmed().isEmpty()) {
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("--query needs NAME FILE SQL, none of them empty");
            return true;
        }
        m_bindings.append({name, sql, file});
        return true;
    }
    return false;
}

bool TDataOptions::Check(QString &error) const
{
    if (!m_problem.isEmpty()) {
        error = m_problem;
        return false;
    }
    // Decided only here because --dataset may come before --db; --query bindings bring their own
    // file and pass.
    if (m_database.isEmpty())
        for (const Binding &b : m_bindings)
            if (b.database.isEmpty()) {
                error = QStringLiteral("--dataset needs a database to read from: --db FILE");
                return false;
            }
    return true;
}

QList<TInputFile> TDataOptions::Inputs() const
{
    QList<TInputFile> files;
    if (!m_database.isEmpty())
        files.append({QStringLiteral("database"), m_database});
    for (const Binding &b : m_bindings)
        if (!b.database.isEmpty())
            files.append({QStringLiteral("database"), b.database});
    return files;
}

} // namespace vdtool
