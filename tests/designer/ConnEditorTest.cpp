// The connections dialog over two settings stores in temporary folders: rows
// saved, reopened and found by the reports' ConnectionName lookup; names
// checked before they reach a store; stores rewritten only when their rows
// changed; an unwritable store reported and kept.
#include "common/TestSupport.h"
#include "designer/periphery/connections/vdxConnEditor.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_options.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs the connections dialog without a screen or real settings: both stores live under one
// temporary folder, and the callback on ui plays the item dialog from the queued answers. A test
// queues an answer, calls New or Edit on the form, and after CloseAndSave reads the result through
// a fresh form or straight from the store file.
class ConnEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two roots are only paths at this point. One test creates the user folder itself, and
        // another puts a plain file where the machine folder would go.
        userRoot = dir.file(QStringLiteral("user"));
        machineRoot = dir.file(QStringLiteral("machine"));
        vdSetSettingsRoot(userRoot, machineRoot);
        ui.OnShowModal = [this](QDialog &d) {
            // A dialog of another type, or an item dialog with no answer queued, is cancelled, so
            // a dialog that opens unexpectedly cannot leave the test waiting.
            auto *item = qobject_cast<TvdxConnectionItemEdit *>(&d);
            if (!item || answers.isEmpty())
                return int(mrCancel);
            // Each item dialog uses up one answer, in the order queued, and a cancelling answer is
            // used up too.
            const Answer a = answers.takeFirst();
            if (!a.ok)
                return int(mrCancel);
            item->NameE->setText(a.name);
            item->ConnE->setText(a.value);
            (a.system ? item->SystemRB : item->UserRB)->setChecked(true);
            return int(mrOk);
        };
    }
    // Runs before the members are destroyed, so the settings root is changed while the temporary
    // folder still exists.
    void TearDown() override { vdSetSettingsRoot(QString()); }

    QString userFile() const { return vdSettingsFileName(vdxConnectionsKey(), TvdSettingsScope::CurrentUser); }
    QString machineFile() const { return vdSettingsFileName(vdxConnectionsKey(), TvdSettingsScope::LocalMachine); }

    // Flattens the form's rows to Name|Kind|Value, for example "A|System|a", so that one list
    // comparison covers content, order and count. It reads Rows(), not the texts shown in ConnLV.
    static QStringList rowTexts(const TvdxConnEditorForm &f)
    {
        QStringList out;
        for (const TvdxConnectionEntry &e : f.Rows())
            out << e.Name + QLatin1Char('|') + (e.System ? QStringLiteral("System") : QStringLiteral("User")) +
                       QLatin1Char('|') + e.Value;
        return out;
    }
    // The answer has to be queued before New(), because the dialog is answered while that call is
    // running.
    void add(TvdxConnEditorForm &f, const QString &name, bool system, const QString &value)
    {
        answers.append({true, name, system, value});
        f.New();
    }
    // Sets both the current item and the selection, so the tests do not depend on which of them
    // Edit and Delete go by. The row must exist, since topLevelItem gives null outside the range.
    static void select(TvdxConnEditorForm &f, int row)
    {
        f.ConnLV->setCurrentItem(f.ConnLV->topLevelItem(row));
        f.ConnLV->topLevelItem(row)->setSelected(true);
    }

    // Filled by position as ok, name, system, value. With ok false the other three are ignored.
    struct Answer {
        bool ok;
        QString name;
        bool system;
        QString value;
    };
    QList<Answer> answers;
    vdtest::TempDir dir;
    QString userRoot, machineRoot;
    HeadlessUiProvider ui;
    // Declared after ui so that it is destroyed first; it holds a pointer to ui.
    TvdScopedUiProvider scope{&ui};
};

TEST_F(ConnEditorTest, AUserConnectionComesBackAndTheReportFindsIt)
{
    {
        TvdxConnEditorForm f;
        EXPECT_EQ(f.ConnLV->topLevelItemCount(), 0);
        // The value has its own equals signs and a semicolon. It must come back whole, so only the
        // first equals sign of a stored line may separate name from value.
        add(f, QStringLiteral("Sales"), false, QStringLiteral("Driver=QSQLITE;Database=/tmp/sales.db"));
        ASSERT_EQ(f.ConnLV->topLevelItemCount(), 1);
        EXPECT_EQ(f.ConnLV->currentItem()->text(1), QStringLiteral("User"));
        EXPECT_EQ(f.ConnLV->currentItem()->text(2), QStringLiteral("ADO Database"));
        f.CloseAndSave();
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Nothing was written to the machine-wide store.
    EXPECT_FALSE(QFileInfo::exists(machineFile()));
    // A second form has none of the first one's rows in memory, so what it lists was read from the
    // store.
    TvdxConnEditorForm again;
    EXPECT_EQ(rowTexts(again), QStringList{"Sales|User|Driver=QSQLITE;Database=/tmp/sales.db"});

    TvdxReport report;
    QStringList seen;
    // The report passes on the stored value, not the name, and does so once for the one
    // SetConnectionName call.
    report.ReportOptions()->OnSetConnection = [&seen](const QString &s) { seen << s; };
    report.ReportOptions()->SetConnectionName(QStringLiteral("Sales"));
    EXPECT_EQ(seen, QStringList{"Driver=QSQLITE;Database=/tmp/sales.db"});
}

TEST_F(ConnEditorTest, ChangingTheTypeMovesTheValueBetweenStores)
{
    {
        TvdxConnEditorForm f;
        add(f, QStringLiteral("Main"), true, QStringLiteral("db=1"));
        f.CloseAndSave();
    }
    EXPECT_EQ(TMemIniFile(machineFile()).ReadString(QStringLiteral("Connections"), QStringLiteral("Main"), {}),
              QStringLiteral("db=1"));
    {
        TvdxConnEditorForm f;
        select(f, 0);
        // Name and value stay the same and only the kind changes. The save must then both remove
        // the key from the machine store and add it to the user store, or the connection would be
        // listed twice.
        answers.append({true, QStringLiteral("Main"), false, QStringLiteral("db=1")});
        f.Edit();
        EXPECT_EQ(f.ConnLV->topLevelItem(0)->text(1), QStringLiteral("User"));
        f.CloseAndSave();
    }
    EXPECT_TRUE(TMemIniFile(machineFile()).ReadSection(QStringLiteral("Connections")).isEmpty());
    EXPECT_EQ(TMemIniFile(userFile()).ReadString(QStringLiteral("Connections"), QStringLiteral("Main"), {}),
              QStringLiteral("db=1"));
}

TEST_F(ConnEditorTest, DeletingEveryRowEmptiesBothStores)
{
    {
        TvdxConnEditorForm f;
        add(f, QStringLiteral("A"), true, QStringLiteral("a"));
        add(f, QStringLiteral("B"), false, QStringLiteral("b"));
        f.CloseAndSave();
    }
    TvdxConnEditorForm f;
    ASSERT_EQ(f.ConnLV->topLevelItemCount(), 2);
    // "No" keeps the row.
    select(f, 0);
    // The answer is queued ahead of Delete(), which asks its question before it returns.
    ui.QueueAnswer(IDNO);
    f.Delete();
    EXPECT_EQ(f.ConnLV->topLevelItemCount(), 2);
    EXPECT_EQ(ui.Prompts().last().text, QStringLiteral("Delete connection A?"));
    for (int i = 0; i < 2; ++i) {
        // Row 0 is chosen both times because the remaining row moves up after the first deletion.
        select(f, 0);
        ui.QueueAnswer(IDYES);
        f.Delete();
    }
    EXPECT_EQ(f.ConnLV->topLevelItemCount(), 0);
    f.CloseAndSave();
    EXPECT_TRUE(TMemIniFile(machineFile()).ReadSection(QStringLiteral("Connections")).isEmpty());
    EXPECT_TRUE(TMemIniFile(userFile()).ReadSection(QStringLiteral("Connections")).isEmpty());
}

TEST_F(ConnEditorTest, NamesAreCheckedBeforeTheyBecomeRows)
{
    TvdxConnEditorForm f;
    add(f, QStringLiteral("Sales"), true, QStringLiteral("s"));
    // The cases share one form and run in order, so the accepted user row "Sales" stays in the
    // list for the later ones.
    struct Case {
        const char *name;
        bool system;
        bool accepted;
    } cases[] = {
        {"sales", true, false},     // same kind, other letter case
        {"Sales", false, true},     // the other kind may have it
        {"", true, false},          // blank
        {"   ", false, false},      // blank
        {"a=b", true, false},       // the key separator
        {"[x", true, false},        // a section start
        {"x;y", true, false},       // a comment start
        {"two\nlines", true, false} // a line break
    };
    for (const Case &c : cases) {
        const int before = f.ConnLV->topLevelItemCount();
        const int prompts = int(ui.Prompts().size());
        add(f, QString::fromUtf8(c.name), c.system, QStringLiteral("v"));
        EXPECT_EQ(f.ConnLV->topLevelItemCount(), before + (c.accepted ? 1 : 0)) << c.name;
        // An accepted name may add one prompt at most, while a refused one must add at least two.
        // If the dialog is shown again after a refusal, the queue is empty by then and the
        // callback cancels it.
        EXPECT_EQ(int(ui.Prompts().size()) > prompts + 1, !c.accepted) << c.name;
    }
    // A connection string over two lines could not be stored either.
    const int before = f.ConnLV->topLevelItemCount();
    add(f, QStringLiteral("Other"), true, QStringLiteral("a\nb"));
    EXPECT_EQ(f.ConnLV->topLevelItemCount(), before);
    // Editing a row keeps its own name free for it.
    select(f, 0);
    // "SALES" equals the System row "Sales" when letter case is ignored, so this edit passes only
    // if the row being edited is left out of the duplicate check.
    answers.append({true, QStringLiteral("SALES"), true, QStringLiteral("s2")});
    f.Edit();
    EXPECT_EQ(f.ConnLV->topLevelItem(0)->text(0), QStringLiteral("SALES"));
}

TEST_F(ConnEditorTest, CancelAndTheEmptyEditorButtonChangeNothing)
{
    TvdxConnEditorForm f;
    answers.append({false, {}, true, {}});
    f.New();
    EXPECT_EQ(f.ConnLV->topLevelItemCount(), 0);
    add(f, QStringLiteral("A"), true, QStringLiteral("a"));
    select(f, 0);
    answers.append({false, {}, true, {}});
    f.Edit();
    EXPECT_EQ(rowTexts(f), QStringList{"A|System|a"});

    TvdxConnectionItemEdit item;
    item.ConnE->setText(QStringLiteral("keep"));
    // Neither a missing report nor a report without an OnEditConnection handler may alter the
    // text. Once a handler is set, its return value replaces the text: "keep" becomes "keep;x=1".
    item.EditConnection();
    EXPECT_EQ(item.ConnE->text(), QStringLiteral("keep"));
    TvdxReport report;
    item.Report = &report;
    item.EditConnection();
    EXPECT_EQ(item.ConnE->text(), QStringLiteral("keep"));
    report.OnEditConnection = [](const QString &s) { return s + QStringLiteral(";x=1"); };
    item.ConnB->click();
    EXPECT_EQ(item.ConnE->text(), QStringLiteral("keep;x=1"));
}

// A store is rewritten only when its rows changed, and keeps its other
// sections; junk lines in it are skipped.
TEST_F(ConnEditorTest, OnlyChangedStoresAreRewrittenAndJunkIsSkipped)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile()).path()));
    // ConnectionsAlt begins with the name of the real section, so matching by prefix would pick up
    // Old as a connection. The last two lines have no equals sign and no name, and neither may
    // become a row.
    const QByteArray userText = "[ConnectionsAlt]\nOld=o\n[Connections]\nKept=k\njunk line\n=nameless\n";
    ASSERT_TRUE(vdtest::writeFile(userFile(), userText));
    {
        TvdxConnEditorForm f;
        EXPECT_EQ(rowTexts(f), QStringList{"Kept|User|k"});
        add(f, QStringLiteral("Sys"), true, QStringLiteral("s"));
        f.CloseAndSave();
    }
    // Only a System row was added, so the user file must be the same byte for byte, junk lines
    // included.
    EXPECT_EQ(vdtest::readFile(userFile()), userText);
    {
        TvdxConnEditorForm f;
        // A new user row forces the rewrite. The other section must survive it, and the new key
        // comes after the existing one.
        add(f, QStringLiteral("Two"), false, QStringLiteral("t"));
        f.CloseAndSave();
    }
    TMemIniFile user(userFile());
    EXPECT_EQ(user.ReadString(QStringLiteral("ConnectionsAlt"), QStringLiteral("Old"), {}), QStringLiteral("o"));
    EXPECT_EQ(user.ReadSection(QStringLiteral("Connections")), (QStringList{"Kept", "Two"}));
}

TEST_F(ConnEditorTest, AnUnwritableStoreIsReportedAndKept)
{
    // The machine-wide folder is a file: nothing can be written below it.
    ASSERT_TRUE(vdtest::writeFile(machineRoot, "not a folder"));
    TvdxConnEditorForm f;
    add(f, QStringLiteral("Sys"), true, QStringLiteral("s"));
    add(f, QStringLiteral("Usr"), false, QStringLiteral("u"));
    // Drops whatever adding the rows has recorded, so the count below covers the save alone.
    ui.ClearPrompts();
    f.CloseAndSave();
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_TRUE(ui.Prompts()[0].text.contains(QStringLiteral("System connections not saved")))
        << ui.Prompts()[0].text.toStdString();
    EXPECT_EQ(vdtest::readFile(machineRoot), QByteArray("not a folder"));
    // The user's store was written all the same.
    EXPECT_EQ(TMemIniFile(userFile()).ReadString(QStringLiteral("Connections"), QStringLiteral("Usr"), {}),
              QStringLiteral("u"));
}

} // namespace
