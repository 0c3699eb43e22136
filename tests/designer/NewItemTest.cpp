// The New Item dialog: the registered wizards and the template folder as
// lists; OK runs a wizard or puts a template in place of the design, which
// changes only when the template loads or the wizard finishes.
#include "PeripheryTestDesigner.h"
#include "common/TestSupport.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include "report/vdxDsgnIntf.h"
#include "report/vdxClass.h"
#include "report/vdxClass_page.h"
#include "report/vdxDMPClass.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The designer is declared after the report it is built on, so it is destroyed first. Each test
// gets a fresh report, designer and template folder, while the wizard registry is shared by the
// whole process.
class NewItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vdxRegisterReportClasses();
        vdxRegisterStdWizards();
        report = std::make_unique<TvdxReport>();
        auto *page = new TvdxReportPage(report.get());
        // The page name serves as a marker: as long as hasOriginal finds it, the design has not
        // been replaced.
        page->SetName(QStringLiteral("Original"));
        report->SetFileName(QStringLiteral("/somewhere/original.vd3"));
        designer = std::make_unique<PeripheryTestDesigner>(report.get());
        // The file names are chosen so that sorting reverses the order in which form() lists them:
        // the broken template ends up in row 0 and the good one in row 1.
        sample = dir.file(QStringLiteral("b-sample.vd3"));
        ASSERT_TRUE(QFile::copy(vdtest::dataPath(QStringLiteral("report/sample.vd3")), sample));
        broken = dir.file(QStringLiteral("a-broken.vd3"));
        ASSERT_TRUE(vdtest::writeFile(broken, "<TvdxReport><"));
    }
    // Emptying the registry again keeps the rows fixed from test to test: four standard wizards in
    // rows 0 to 3, an added one in row 4.
    void TearDown() override { vdxUnregisterStdWizards(); }

    std::unique_ptr<TvdxNewItemForm> form()
    {
        auto f = std::make_unique<TvdxNewItemForm>(designer.get());
        // The template list comes from this hook, so it has to be set before LoadItems. The lambda
        // captures the fixture, so the form must not outlive it.
        f->OnGetTemplateList = [this](QStringList &list) { list = {sample, broken}; };
        f->LoadItems();
        return f;
    }
    // Closes with OK on the page with that row selected (-1: none).
    static void accept(std::unique_ptr<TvdxNewItemForm> f, QWidget *tab, int row)
    {
        f->Pages->setCurrentWidget(tab);
        // The row belongs to the list on the chosen tab, so the same number means a wizard on one
        // page and a template on the other.
        QListWidget *list = tab == f->ItemsTab ? f->ItemsLV : f->TemplateLV;
        if (row >= 0)
            list->setCurrentRow(row);
        else
            list->clearSelection();
        f->accept();
        f.reset(); // the work is done as the dialog goes
    }
    bool hasOriginal() const { return report->FindObject(QStringLiteral("Original")) != nullptr; }

    vdtest::TempDir dir;
    QString sample, broken;
    std::unique_ptr<TvdxReport> report;
    std::unique_ptr<PeripheryTestDesigner> designer;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scope{&ui};
};

TEST_F(NewItemTest, ListsTheFourWizardsAndTheSortedTemplates)
{
    auto f = form();
    QStringList names;
    QList<int> images;
    for (int i = 0; i < f->ItemsLV->count(); ++i) {
        names << f->ItemsLV->item(i)->text();
        // The role holds the position in the wizard image list: 1 for the two wizards with
        // dialogs, 0 for the two plain reports, and 5 for a template.
        images << f->ItemsLV->item(i)->data(TvdxNewItemForm::ImageIndexRole).toInt();
    }
    EXPECT_EQ(names, (QStringList{"Standard Report Wizard", "Standard Report", "Dot-Matrix Report Wizard",
                                  "Dot-Matrix Report"}));
    EXPECT_EQ(images, (QList<int>{1, 0, 1, 0}));
    ASSERT_EQ(f->TemplateLV->count(), 2);
    EXPECT_EQ(f->TemplateLV->item(0)->text(), QStringLiteral("a-broken.vd3"));
    EXPECT_EQ(f->TemplateLV->item(1)->text(), QStringLiteral("b-sample.vd3"));
    EXPECT_EQ(f->TemplateLV->item(1)->data(TvdxNewItemForm::ImageIndexRole).toInt(), 5);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("New Item"));
    EXPECT_EQ(f->InheritCB->text(), QStringLiteral("Inherit the report"));
}

// A wizard registered with a bitmap and no image gets its bitmap added to
// the wizard images.
TEST_F(NewItemTest, AWizardWithABitmapGetsAnImage)
{
    QImage bmp(32, 32, QImage::Format_ARGB32);
    bmp.fill(Qt::red);
    vdxWizardRegistry().Register(&TvdxCustomWizard::staticMetaObject, bmp);
    auto f = form();
    TvdxWizardCollection &reg = vdxWizardRegistry();
    // The index is read while the wizard is still registered, and after form() has filled the
    // lists, as that is when the bitmap gets its place.
    const int index = reg.GetWizardItem(reg.Count() - 1)->ButtonImageIndex;
    // Unregistering comes before the assertions, so a failed ASSERT cannot leave the extra wizard
    // behind for the next test.
    vdxWizardRegistry().Unregister(&TvdxCustomWizard::staticMetaObject);
    ASSERT_EQ(f->ItemsLV->count(), 5);
    EXPECT_EQ(index, GetImageResources()->WizardImages()->Count() - 1);
    EXPECT_EQ(f->ItemsLV->item(4)->data(TvdxNewItemForm::ImageIndexRole).toInt(), index);
    EXPECT_FALSE(f->ItemsLV->item(4)->icon().isNull());
}

// At another density the lists take the images of that density, a wizard's
// own bitmap included, and the icons grow with them.
TEST_F(NewItemTest, TheImagesFollowTheDensity)
{
    QImage bmp(32, 32, QImage::Format_ARGB32);
    bmp.fill(Qt::red);
    vdxWizardRegistry().Register(&TvdxCustomWizard::staticMetaObject, bmp);
    // The density and the registry are global. Restoring them in a destructor covers an early exit
    // from the test as well.
    struct Restore {
        ~Restore()
        {
            SetImagesPPI(96);
            vdxWizardRegistry().Unregister(&TvdxCustomWizard::staticMetaObject);
        }
    } restore;
    auto f = form();
    const int at96 = f->ItemsLV->item(4)->data(TvdxNewItemForm::ImageIndexRole).toInt();
    // 192 is twice the base density of 96, so the 32 pixel images become 64 pixels wide.
    f->HandleDPIChanged(192);
    TvdImageList *images = GetImageResources()->WizardImages();
    EXPECT_EQ(images->Width(), 64);
    EXPECT_EQ(f->ItemsLV->iconSize(), QSize(64, 64));
    EXPECT_EQ(f->TemplateLV->iconSize(), QSize(64, 64));
    // The index is read again, since the list for this density is a different one and the wizard's
    // place in it need not be the same.
    const int at192 = f->ItemsLV->item(4)->data(TvdxNewItemForm::ImageIndexRole).toInt();
    const QImage own = images->Image(at192);
    EXPECT_EQ(own.size(), QSize(64, 64));
    // Pixel (60, 60) lies outside the 32 by 32 area that an unscaled copy in the corner would
    // cover.
    EXPECT_EQ(own.pixelColor(60, 60), QColor(Qt::red)) << "the bitmap scaled, not in a corner";
    EXPECT_EQ(f->ItemsLV->item(0)->data(TvdxNewItemForm::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(f->ItemsLV->item(0)->icon().availableSizes().value(0), QSize(64, 64));
    // Back at 96 the first list is used again, without a second copy.
    const int count96 = GetImageResources()->GetImageList(QStringLiteral("WizardImages"), 96, 32, 32)->Count();
    f->HandleDPIChanged(96);
    EXPECT_EQ(f->ItemsLV->item(4)->data(TvdxNewItemForm::ImageIndexRole).toInt(), at96);
    EXPECT_EQ(GetImageResources()->WizardImages()->Count(), count96);
    EXPECT_EQ(f->ItemsLV->iconSize(), QSize(32, 32));
}

TEST_F(NewItemTest, ATemplateLoadsWithoutItsFileName)
{
    auto f = form();
    // The tab pointer is fetched before the move. Function arguments are evaluated in no fixed
    // order, so reading f->TemplateTab inside the call could happen after f was emptied.
    QWidget *tab = f->TemplateTab;
    accept(std::move(f), tab, 1);
    EXPECT_FALSE(hasOriginal());
    EXPECT_GT(report->GetAllObjects().size(), 2);
    // With no file name the new design is not tied to the template file it came from.
    EXPECT_TRUE(report->FileName().isEmpty());
    EXPECT_TRUE(report->ParentReport().isEmpty());
}

TEST_F(NewItemTest, InheritingStoresTheParentRelativeToTheApplicationFolder)
{
    auto f = form();
    f->InheritCB->setChecked(true);
    QWidget *tab = f->TemplateTab;
    accept(std::move(f), tab, 1);
    const QString parent = report->ParentReport();
    ASSERT_FALSE(parent.isEmpty());
    EXPECT_TRUE(QDir::isRelativePath(parent)) << parent.toStdString();
    // The stored path is resolved against the application folder first. Canonical paths are
    // compared because the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QFileInfo(QDir(report->GetApplicationFolder()).filePath(parent)).canonicalFilePath(),
              QFileInfo(sample).canonicalFilePath());
    EXPECT_TRUE(report->ParentReportObject());
    EXPECT_FALSE(hasOriginal());
    EXPECT_TRUE(report->FileName().isEmpty());
}

TEST_F(NewItemTest, ABrokenOrForeignTemplateIsReportedAndTheDesignKept)
{
    // Four ways to be no template: XML cut off in the middle, well-formed XML with a foreign root
    // element, binary data and an empty file.
    for (const QByteArray &bytes : {QByteArray("<TvdxReport><"), QByteArray("<?xml version=\"1.0\"?><stylesheet/>"),
                                    QByteArray("\x89PNG\r\n\x1a\n junk"), QByteArray()}) {
        ASSERT_TRUE(vdtest::writeFile(broken, bytes));
        // Loading and inheriting must both leave the design, its file name and its parent
        // untouched, so each input is tried both ways.
        for (bool inherit : {false, true}) {
            // Prompts pile up in the provider; clearing them makes sure the message checked below
            // belongs to this round.
            ui.ClearPrompts();
            auto f = form();
            f->InheritCB->setChecked(inherit);
            QWidget *tab = f->TemplateTab;
            accept(std::move(f), tab, 0);
            EXPECT_TRUE(hasOriginal()) << bytes.constData();
            EXPECT_EQ(report->FileName(), QStringLiteral("/somewhere/original.vd3"));
            EXPECT_TRUE(report->ParentReport().isEmpty());
            ASSERT_FALSE(ui.Prompts().isEmpty()) << bytes.constData();
            EXPECT_TRUE(ui.Prompts().last().text.contains(QStringLiteral("a-broken.vd3")))
                << ui.Prompts().last().text.toStdString();
        }
    }
}

TEST_F(NewItemTest, NoSelectionAndCancelChangeNothing)
{
    {
        auto f = form();
        QWidget *tab = f->ItemsTab;
        accept(std::move(f), tab, -1);
    }
    {
        auto f = form();
        f->TemplateLV->setCurrentRow(1);
        f->Pages->setCurrentWidget(f->TemplateTab);
        // The form is destroyed at the end of this block. As the work is done on destruction, the
        // checks have to come after it.
        f->reject();
    }
    EXPECT_TRUE(hasOriginal());
    EXPECT_FALSE(designer->Modified());
}

TEST_F(NewItemTest, TheEmptyReportWizardsReplaceTheDesign)
{
    // Rows 1 and 3 are the plain and the dot-matrix report, which build their design without
    // asking anything.
    for (int row : {1, 3}) {
        auto f = form();
        QWidget *tab = f->ItemsTab;
        accept(std::move(f), tab, row);
        EXPECT_FALSE(hasOriginal());
        EXPECT_TRUE(designer->Modified());
        // The new design has two pages: the one called Data comes first and the printable page
        // second. Only row 3 gives a dot-matrix page, and the report's own flag has to agree with
        // it.
        ASSERT_EQ(report->PagesCount(), 2);
        EXPECT_EQ(report->Pages(0)->Name(), QStringLiteral("Data"));
        EXPECT_EQ(report->Pages(1)->Name(), QStringLiteral("Page1"));
        EXPECT_EQ(qobject_cast<TvdxDMPPage *>(report->Pages(1)) != nullptr, row == 3);
        EXPECT_EQ(report->DotMatrixReport(), row == 3);
    }
}

TEST_F(NewItemTest, ACancelledWizardLeavesTheDesignUnmodified)
{
    // Every modal dialog is answered with Cancel, including the one the wizard in row 0 opens.
    ui.OnShowModal = [](QDialog &) { return int(mrCancel); };
    auto f = form();
    QWidget *tab = f->ItemsTab;
    accept(std::move(f), tab, 0);
    EXPECT_TRUE(hasOriginal());
    EXPECT_FALSE(designer->Modified());
    // No undo step may be left behind either, or the user could undo a change that never took
    // place.
    EXPECT_EQ(designer->Undo.UndoCount(), 0);
}

} // namespace
