// A template's engine options through File > Open and File > Save As in the
// window: what the template says (its silent mode among them) is saved back
// as it was read, whatever the report said before, and load errors are shown
// even for a template that keeps quiet when it runs.
#include "DesignerWindowFixture.h"
#include "EngineOptionsOffDefault.h"
#include "common/TestSupport.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"

#include <QRegularExpression>

namespace {

QByteArrayList engineAttributes(const QByteArray &xml)
{
    static const QRegularExpression attr(QStringLiteral("EngineOptions\\.\\w+=\"[^\"]*\""));
    QByteArrayList found;
    for (auto it = attr.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        found << it.next().captured().toUtf8();
    return found;
}

using DesignerTemplateOptionsTest = DesignerWindowFixture;

TEST_F(DesignerTemplateOptionsTest, OpenAndSaveAsKeepTheTemplatesEngineOptions)
{
    const struct {
        const char *name;
        std::function<void(TvdxEngineOptions &)> set; // the template's options
        TvdxEngineOptions::TvdxSilentMode before;     // the window's report before the open
        const char *missing;                          // a data set the template names that is nowhere
    } cases[] = {
        {"every option off its default",
         [](TvdxEngineOptions &o) { setEveryEngineOptionOffDefault(o); },
         TvdxEngineOptions::simMessageBoxes, nullptr},
        {"errors raised, opened over a quiet report",
         [](TvdxEngineOptions &o) { o.SetNewSilentMode(TvdxEngineOptions::simReThrow); }, TvdxEngineOptions::simSilent,
         nullptr},
        {"the defaults, opened over a quiet report", [](TvdxEngineOptions &) {}, TvdxEngineOptions::simSilent, nullptr},
        {"quiet, with a data set that is missing",
         [](TvdxEngineOptions &o) {
             o.SetNewSilentMode(TvdxEngineOptions::simSilent);
             o.SetTempDir(QStringLiteral("/srv/spool"));
         },
         TvdxEngineOptions::simMessageBoxes, "Nowhere"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("template%1.vd3").arg(++n));
        const QString again = dir.file(QStringLiteral("again%1.vd3").arg(n));
        {
            TvdxReport source;
            auto *p = new TvdxReportPage(&source);
            p->SetName(QStringLiteral("Page1"));
            auto *band = new TvdxMasterData(p);
            band->SetName(QStringLiteral("MasterData1"));
            band->SetHeight(40);
            auto *memo = new TvdxMemoView(band);
            memo->SetName(QStringLiteral("Memo1"));
            memo->SetBounds(0, 0, 100, 20);
            c.set(*source.EngineOptions());
            source.SaveToFile(file);
        }
        QByteArray written = vdtest::readFile(file);
        if (c.missing) {
            ASSERT_TRUE(vdtest::writeFile(
                file, written.replace("Name=\"MasterData1\"", QByteArray("Name=\"MasterData1\" DataSet=\"") + c.missing + "\"")));
        }
        report->SetSilentMode(int(c.before));
        form->SetModified(false);

        // Opened and saved once: the options are the template's. Opened and
        // saved again: the same file (the time of the save aside).
        QByteArray saved[2];
        for (int round = 0; round < 2; ++round) {
            const QString from = round == 0 ? file : again;
            const QString to = dir.file(QStringLiteral("again%1-%2.vd3").arg(n).arg(round));
            ui.ClearPrompts();
            ui.QueueText(from);
            clickMenu(QStringLiteral("FileMenu"), QStringLiteral("OpenCmd"));
            QStringList boxes;
            for (const auto &prompt : ui.Prompts())
                if (prompt.kind == QLatin1String("MessageBox"))
                    boxes << prompt.text;
            // What the reader could not take is shown, though the template
            // keeps quiet when it runs.
            if (c.missing) {
                ASSERT_FALSE(boxes.isEmpty());
                EXPECT_TRUE(boxes[0].contains(QLatin1String(c.missing))) << boxes[0].toStdString();
                break;
            }
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return report->FileName() == from; }, vdtest::kEventDeadlineMs));
            ASSERT_NE(report->FindObject(QStringLiteral("Memo1")), nullptr);

            ui.QueueText(to);
            clickMenu(QStringLiteral("FileMenu"), QStringLiteral("SaveAsCmd"));
            ASSERT_TRUE(QFileInfo::exists(to));
            saved[round] = vdtest::readFile(to);
            EXPECT_EQ(engineAttributes(saved[round]), engineAttributes(written));
            EXPECT_FALSE(saved[round].contains("EngineOptions.SilentMode"));
            QFile::remove(again);
            QFile::copy(to, again);
        }
        if (!c.missing) {
            EXPECT_EQ(vdtest::withoutSaveTime(saved[1]).toStdString(), vdtest::withoutSaveTime(saved[0]).toStdString());
        }
        report->TakeTemplateEngineOptions();
    }
}

} // namespace
