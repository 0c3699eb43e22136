// Small helpers shared by the test executables.
#pragma once
#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>

namespace vdtest {

// How long a test waits for something that must happen (a tool or server to
// finish or answer, a window to fill, a worker or a job to arrive): long
// enough for a loaded two-core machine under the sanitizers, and well under
// the per-test watchdog. Nothing waits a fixed time and then looks.
constexpr int kEventDeadlineMs = 120000;

// Runs the event loop until Done() holds; false when the deadline passed first.
bool waitUntil(const std::function<bool()> &done, int ms = kEventDeadlineMs);

// Folder of checked-in test fixtures (tests/data).
QString dataPath(const QString &relative);

// Whole-file helpers for fixtures and outputs.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// A saved template's text without the time of the save, to compare two saves.
QByteArray withoutSaveTime(const QByteArray &xml);

// Feeds an SQL script to the sqlite3 shell on a database file (made when
// missing): fixtures are built by the real tool, not by the code under test.
bool runSqlite(const QString &file, const QByteArray &script);

// The names in a folder as the system keeps them (bytes that Qt's own file
// names could not carry), sorted; "." and ".." left out.
QList<QByteArray> namesIn(const QByteArray &folder);
// Removes a folder of plain files by such names.
void removeFolder(const QByteArray &folder);

// A loopback TCP port nothing listens on at the moment (0 when none was had).
int freeLoopbackPort();

// A parameterized test case's name made of a table row's words: each run of
// other characters becomes one "_" ("vd-zpl, label road" gives vd_zpl_label_road).
std::string caseName(const QString &words);

// A text of words on one line, at least Chars long (a long fixed text).
inline QString words(qsizetype chars)
{
    QString text;
    for (int i = 0; text.size() < chars; ++i)
        text += QStringLiteral("label%1 ribbon ").arg(i % 97);
    return text;
}

// Counts the paints of the widgets it filters the events of.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A fresh temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

} // namespace vdtest
