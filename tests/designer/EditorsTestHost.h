// A designer for the standard editors' tests: it answers the units, keeps
// the script, records where the code page was shown, and the dialogs the
// editors open are answered from a table the test fills.
#pragma once
#include "common/TestSupport.h"
#include "designer/DesignerTestSupport.h"
#include "designer/editors/base/vdxEditorsHost.h"
#include "report/vdxClass_report.h"
#include "report/vdxDBSet.h"

#include <QHash>
#include <QPoint>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

// A real SQLite file with a customers table, as the report's data set
// "Customers".
struct EditorsCustomers {
    TvdxSqlDataSet query;
    TvdxDBDataset set;
    void Open(vdtest::TempDir &dir, TvdxReport &report, const QString &columns = QStringLiteral("Name TEXT, City TEXT"))
    {
        const QString conn = QStringLiteral("editors-customers");
        const QString file = dir.file(QStringLiteral("customers.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE customers (%1)").arg(columns)));
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        query.SetDatabaseFile(file);
        query.SetSQL(QStringLiteral("SELECT * FROM customers"));
        set.SetUserName(QStringLiteral("Customers"));
        set.SetDataSet(&query);
        report.DataSets()->Add(&set);
    }
};

class EditorsTestDesigner : public EditingTestDesigner, public IvdxEditorsHost {
public:
    using EditingTestDesigner::EditingTestDesigner;

    TvdxDesignerUnits EditorUnits() const override { return Units; }
    QStringList EditorScript() override { return Script; }
    void SetEditorScript(const QStringList &lines) override { Script = lines; }
    void ShowCodeAt(int line, int column) override
    {
        CodeShown = true;
        Caret = QPoint(column, line);
    }
    bool CheckOp(TvdxDesignerRestriction op) override { return !Forbidden.contains(int(op)); }
    void AddPictureToCache(TvdxComponent *picView) override { CachedPictures << picView; }
    void SetPage(TvdxPage *value) override
    {
        EditingTestDesigner::SetPage(value);
        ++PageSwitches;
    }

    TvdxDesignerUnits Units = duCM;
    QStringList Script;
    bool CodeShown = false;
    QPoint Caret;
    QList<int> Forbidden;
    QList<TvdxComponent *> CachedPictures;
    int PageSwitches = 0;
};

// Answers the editors' dialogs while alive and puts the previous ones back.
class ScopedEditorDialogs {
public:
    ScopedEditorDialogs() : m_saved(vdxEditorDialogs()) {}
    ~ScopedEditorDialogs() { vdxEditorDialogs() = m_saved; }
    void Answer(const QString &kind, TvdxEditorDialog dialog)
    {
        vdxEditorDialogs().insert(kind, std::move(dialog));
        Asked[kind] = 0;
    }
    // A dialog that counts its openings and answers ok after running edit.
    void Answer(const QString &kind, bool ok, std::function<void(TvdxComponent *)> edit = {})
    {
        Answer(kind, [this, kind, ok, edit](TvdxCustomDesigner *, TvdxComponent *c) {
            ++Asked[kind];
            if (ok && edit)
                edit(c);
            return ok;
        });
    }
    QHash<QString, int> Asked;

private:
    QHash<QString, TvdxEditorDialog> m_saved;
};
