// The designer's Open and Save As through IO transports: the file dialog
// transport (its dialog answered by the test) and a registered in-memory
// transport, over a real report; templates written, read back and compared.
#include "common/TestSupport.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/settings/vdxDesigner.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_io.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxIOTransportDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTabBar>
#include <gtest/gtest.h>
#include <memory>

namespace designer_file_transport_test {

// A transport over one in-memory file; what it writes stays for the next read.
class MemoryTransport : public TvdxCustomIOTransport {
public:
    // With noRegister left false, as the transport test does, the instance shows up among the
    // designer's filters; passing true is for throwaway instances.
    explicit MemoryTransport(TvdComponent *owner = nullptr, bool noRegister = false)
        : TvdxCustomIOTransport(owner, noRegister)
    {
        FVisibility = fvDesigner;
    }
    // The factory is instantiated for this very class, so a copy made through it is again a
    // MemoryTransport and passes the cast in AssignSharedProperties.
    TvdxIOTransportClass ClassType() const override { return &vdxNewIOTransport<MemoryTransport>; }
    QString GetDescription() override { return QStringLiteral("Memory"); }
    // Asks nobody: the fixed name stands in for a user's choice, and it is the name the report
    // carries after a save or an open.
    bool OpenFilter() override
    {
        FileName = QStringLiteral("memory.vd3");
        return true;
    }
    // The name is ignored, as there is one store for all names. The caller gets a new buffer that
    // has to come back through FreeStream, which deletes it and, after a write, keeps its bytes.
    QIODevice *GetStream(const QString &) override
    {
        auto *buffer = new QBuffer;
        if (FilterAccess == faRead) {
            // The data goes in before the open, because QBuffer ignores setData while it is open.
            buffer->setData(Stored());
            buffer->open(QIODevice::ReadOnly);
        } else
            buffer->open(QIODevice::WriteOnly);
        return buffer;
    }
    void FreeStream(QIODevice *aStream, const QString &) override
    {
        auto *buffer = qobject_cast<QBuffer *>(aStream);
        // Written bytes reach the store here and not during the write, so they have to be taken
        // before the delete below. After a read the store stays as it was.
        if (buffer && FilterAccess == faWrite)
            Stored() = buffer->data();
        delete aStream;
        // Reads and writes both count: one save followed by one open makes 2.
        ++Uses;
    }
    // Copies hand their use count back to the registered instance.
    void AssignSharedProperties(TvdxCustomIOTransport *source) override
    {
        // The count is overwritten, not added to. For the registered instance to reach 2 on its
        // second use, the copy has to start from the 1 already counted.
        if (auto *m = dynamic_cast<MemoryTransport *>(source))
            Uses = m->Uses;
    }
    // One array shared by all instances, so what one copy writes another can read. It outlives a
    // single test, which is why SetUp clears it.
    static QByteArray &Stored()
    {
        static QByteArray data;
        return data;
    }
    int Uses = 0;
};

QStringList transportTabTexts(QTabBar *tabs)
{
    QStringList list;
    for (int i = 0; i < tabs->count(); ++i)
        list << tabs->tabText(i);
    return list;
}

// A file that can't be opened and an empty file both give an empty array, so a test comparing two
// files should first check that one of them has content.
QByteArray transportReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a real report and designer window with the settings in a temporary folder, the prompts
// collected in ui and the file dialog replaced by a queue of answers.
class DesignerFileTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider = std::make_unique<TvdScopedUiProvider>(&ui);
        vdSetSettingsRoot(dir.path() + QStringLiteral("/config"));
        report = std::make_unique<TvdxReport>();
        report->SetIniFile(dir.path() + QStringLiteral("/designer.ini"));
        // The runner is global and is replaced by a lambda that holds this fixture, so the old one
        // is kept here and put back in TearDown; otherwise a later dialog would call into a
        // destroyed fixture.
        savedRunner = vdxFileDialogRunner();
        // Each request is recorded first, even one that ends as a cancel. With no answer queued
        // the default answer goes back, which the cancel tests use as a dismissed dialog.
        vdxFileDialogRunner() = [this](const TvdxFileDialogRequest &r) {
            requests.append(r);
            TvdxFileDialogAnswer a;
            if (answers.isEmpty())
                return a;
            a.fileName = answers.takeFirst();
            a.accepted = !a.fileName.isEmpty();
            return a;
        };
        MemoryTransport::Stored().clear();
    }
    void TearDown() override
    {
        // The form goes before the report it was created over, and the provider goes last, so
        // prompts during the teardown still reach ui. Deleting a null form is harmless if open()
        // was not called.
        delete form;
        form = nullptr;
        report.reset();
        vdxFileDialogRunner() = savedRunner;
        vdSetSettingsRoot(QString());
        provider.reset();
    }
    TvdxDesignerForm *open()
    {
        form = vdCreateForm<TvdxDesignerForm>(nullptr, report.get(), false);
        // The fixture deletes the form itself in TearDown, so closing must not free it as well.
        form->FreeOnClose = false;
        report->SetDesigner(form);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // Asks a temporary instance built with noRegister true, so that looking up the text adds no
    // transport to the list.
    static QString dialogDescription() { return TvdxIOTransportFileDialog(nullptr, true).GetDescription(); }
    // Gives -1 when no filter has that description. It reads the form, so open() has to come
    // first.
    int indexOf(const QString &description) const { return form->FilterDescriptions().indexOf(description); }
    // A small template on disk with one memo.
    QString writeTemplate(const QString &name, const QString &memoText)
    {
        // A separate report writes the file, so the report under test knows nothing of it until it
        // is loaded.
        TvdxReport r;
        new TvdxDataPage(&r);
        auto *page = new TvdxReportPage(&r);
        page->SetName(QStringLiteral("Page1"));
        auto *band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        // The arguments are left, top, width and height: the band is 30 high and holds the memo of
        // 20.
        band->SetBounds(0, 20, 0, 30);
        auto *memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetText(memoText);
        memo->SetBounds(10, 0, 100, 20);
        const QString path = dir.path() + u'/' + name;
        r.SaveToFile(path);
        return path;
    }
    // Searches the pages anew on each call and gives null if none has the memo. Loading replaces
    // the report's objects, so don't keep the pointer across a load.
    TvdxMemoView *memo1() const
    {
        for (int i = 0; i < report->PagesCount(); ++i)
            if (auto *m = qobject_cast<TvdxMemoView *>(report->Pages(i)->FindObject(QStringLiteral("Memo1"))))
                return m;
        return nullptr;
    }

    // Declared first and so destroyed last, after the report and provider.
    vdtest::TempDir dir;
    HeadlessUiProvider ui;
    std::unique_ptr<TvdScopedUiProvider> provider;
    std::unique_ptr<TvdxReport> report;
    TvdxDesignerForm *form = nullptr;
    TvdxFileDialogRunner savedRunner;
    // File names for the coming dialogs, taken from the front, one per dialog.
    QStringList answers;
    QList<TvdxFileDialogRequest> requests;
};

TEST_F(DesignerFileTransportTest, OpenGoesThroughTheDialogTransportAndLoadsTheChosenTemplate)
{
    const QString file = writeTemplate(QStringLiteral("chosen.vd3"), QStringLiteral("hello"));
    open();
    ASSERT_GE(indexOf(dialogDescription()), 0) << form->FilterDescriptions().join(u',').toStdString();
    answers << file;
    form->OpenCmd(indexOf(dialogDescription()));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(requests[0].filter.startsWith(QStringLiteral("Report (*.vd3)|*.vd3")))
        << requests[0].filter.toStdString();
    EXPECT_EQ(report->FileName(), file);
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("hello"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - chosen.vd3"));
    EXPECT_FALSE(form->Modified());
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(DesignerFileTransportTest, CancellingTheOpenDialogKeepsTheDesignAndItsName)
{
    const QString file = writeTemplate(QStringLiteral("kept.vd3"), QStringLiteral("kept"));
    open();
    form->LoadFile(file);
    ASSERT_NE(memo1(), nullptr);
    form->OpenCmd(indexOf(dialogDescription()));
    // The dialog did run, so the unchanged design below is the result of the cancel and not of a
    // command that stopped earlier.
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(report->FileName(), file);
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("kept"));
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(DesignerFileTransportTest, AnUnreadableFileThroughTheTransportSaysSoAndKeepsNoName)
{
    const QString broken = dir.path() + QStringLiteral("/broken.vd3");
    ASSERT_TRUE(vdtest::writeFile(broken, QByteArrayLiteral("<?xml version=\"1.0\"?><nonsense")));
    open();
    answers << broken;
    form->OpenCmd(indexOf(dialogDescription()));
    // One box: the file and why.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts().last().text.toStdString(),
              (QStringLiteral("Couldn't load file: ") + broken +
               QStringLiteral("\nInvalid file format: the file is cut short (it ends inside its first tag)"))
                  .toStdString());
    EXPECT_EQ(ui.Prompts().last().caption, QStringLiteral("Error"));
    EXPECT_TRUE(report->FileName().isEmpty());
    EXPECT_EQ(transportTabTexts(form->Tabs()),
              (QStringList{QStringLiteral("Code"), QStringLiteral("Data"), QStringLiteral("Page1")}));
    EXPECT_EQ(transportReadFile(broken), QByteArray("<?xml version=\"1.0\"?><nonsense")) << "the file is untouched";
}

TEST_F(DesignerFileTransportTest, SaveAsWritesTheChosenFileAndAReloadGivesTheSameTemplate)
{
    const QString file = writeTemplate(QStringLiteral("first.vd3"), QStringLiteral("text"));
    open();
    form->LoadFile(file);
    memo1()->SetText(QStringLiteral("changed"));
    // Setting the text directly on the memo bypasses the window's editing, so the modified flag is
    // set by hand.
    form->SetModified(true);
    const QString target = dir.path() + QStringLiteral("/second.vd3");
    answers << target;
    ASSERT_TRUE(form->SaveFile(true));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].fileName, QStringLiteral("first")) << "the dialog suggests the current name";
    EXPECT_EQ(requests[0].initialDir, dir.path());
    EXPECT_EQ(report->FileName(), target);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vendari - second.vd3"));
    EXPECT_EQ(form->RecentFiles().last(), target);
    EXPECT_FALSE(form->Modified());
    const QByteArray saved = transportReadFile(target);
    ASSERT_FALSE(saved.isEmpty());
    form->LoadFile(target);
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("changed"));
    const QString again = dir.path() + QStringLiteral("/again.vd3");
    report->SaveToFile(again);
    // Saving the reloaded report gives the same bytes as the first save, so nothing was lost or
    // reordered on the way through the file.
    EXPECT_EQ(transportReadFile(again), saved);
}

TEST_F(DesignerFileTransportTest, ACancelledSaveAsWritesNothingAndChangesNoNameCaptionOrRecentFiles)
{
    const QString file = writeTemplate(QStringLiteral("named.vd3"), QStringLiteral("text"));
    open();
    form->LoadFile(file);
    form->SetModified(true);
    const QStringList recent = form->RecentFiles();
    const QString title = form->windowTitle();
    EXPECT_FALSE(form->SaveFile(true));
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(report->FileName(), file);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(form->RecentFiles(), recent);
    EXPECT_TRUE(form->Modified());
}

TEST_F(DesignerFileTransportTest, SaveOfANamedReportWritesWithoutADialog)
{
    const QString file = writeTemplate(QStringLiteral("plain.vd3"), QStringLiteral("text"));
    open();
    form->LoadFile(file);
    memo1()->SetText(QStringLiteral("saved"));
    form->SetModified(true);
    ASSERT_TRUE(form->SaveFile(false));
    EXPECT_TRUE(requests.isEmpty());
    // The template's memo read "text", so finding "saved" shows the file was written again.
    EXPECT_TRUE(transportReadFile(file).contains("saved"));
    EXPECT_FALSE(form->Modified());
}

TEST_F(DesignerFileTransportTest, ARegisteredTransportSavesAndOpensThroughACopyThatHandsItsSettingsBack)
{
    // Has to exist before the form's filters are searched for "Memory" below.
    MemoryTransport registered;
    const QString file = writeTemplate(QStringLiteral("mem.vd3"), QStringLiteral("in memory"));
    open();
    const int index = indexOf(QStringLiteral("Memory"));
    ASSERT_GE(index, 0);
    form->LoadFile(file);
    ASSERT_TRUE(form->SaveWithTransport(index));
    EXPECT_EQ(registered.Uses, 1) << "the copy's use came back";
    EXPECT_TRUE(MemoryTransport::Stored().contains("in memory"));
    EXPECT_EQ(report->FileName(), QStringLiteral("memory.vd3"));

    form->NewReportCmd();
    // The new design's memo holds other text, so "in memory" further down can come only from the
    // stored bytes.
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("[Page#]"));
    form->OpenCmd(index);
    EXPECT_EQ(registered.Uses, 2);
    ASSERT_NE(memo1(), nullptr);
    EXPECT_EQ(memo1()->Text().trimmed(), QStringLiteral("in memory"));
    EXPECT_EQ(report->FileName(), QStringLiteral("memory.vd3"));
    EXPECT_TRUE(ui.Prompts().isEmpty());
}

TEST_F(DesignerFileTransportTest, TheSettingsComponentsEventsTakeOverLoadingAndSaving)
{
    // Handed to neither the report nor the form; its handlers take effect while it exists.
    TvdxDesigner settings;
    int loads = 0, saves = 0, afterLoad = 0, afterSave = 0;
    settings.OnLoadReport = [&](TvdxReport *r) {
        ++loads;
        r->Clear();
        new TvdxDataPage(r);
        auto *page = new TvdxReportPage(r);
        page->SetName(QStringLiteral("FromHost"));
        return true;
    };
    // Refuses the first save (1 == 2 is false) and accepts the second (2 == 2).
    settings.OnSaveReport = [&](TvdxReport *, bool) { return ++saves == 2; };
    settings.OnAfterUpdateReport = [&](QObject *, TvdxDesignerUpdateEvent e, TvdxReport *) {
        (e == fduLoadReport ? afterLoad : afterSave)++;
    };
    open();
    form->OpenCmd(0);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(transportTabTexts(form->Tabs()).last(), QStringLiteral("FromHost"));
    EXPECT_EQ(afterLoad, 1);
    form->SetModified(true);
    EXPECT_FALSE(form->SaveFile(false, true)) << "the host refused";
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(form->SaveFile(false, true));
    EXPECT_FALSE(form->Modified());
    // The event follows the refused save as well as the accepted one, hence 2.
    EXPECT_EQ(afterSave, 2);
}

} // namespace designer_file_transport_test
