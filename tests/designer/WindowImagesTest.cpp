// The pictures the designer's windows show: every button, palette entry and
// tree node of the designer (page and code tabs, both trees), the variables
// editor and the new-item dialog takes an image that the image table gives a
// picture; none of them shows an empty tile.
#include "DesignerWindowFixture.h"

#include "core/vdImageList.h"
#include "core/vdxImageTable.h"
#include "core/vdxRes.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/trees/vdxDataTree.h"
#include "preview/vdxTreeView.h"

#include <QAction>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using WindowImagesTest = DesignerWindowFixture;

bool blank(const QIcon &icon)
{
    const QImage img = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 40)
                return false;
    return true;
}

TEST_F(WindowImagesTest, EveryPictureShownIsOneTheTableDraws)
{
    vdxRegisterStdWizards();
    form->SelectTab(0); // the code page and its toolbar
    QApplication::processEvents();
    form->SelectTab(1);
    QApplication::processEvents();
    {
        TvdxVarEditorForm vars(form);
        vars.show();
        QApplication::processEvents();
        TvdxNewItemForm items(form);
        items.LoadItems();
        items.show();
        QApplication::processEvents();
    }
    vdxUnregisterStdWizards();

    // Whatever any of them asked the lists for has a picture in the table.
    TvdxImageResources *res = GetImageResources();
    const std::pair<TvdxImageListKind, TvdImageList *> lists[] = {
        {TvdxImageListKind::MainButtons, res->MainButtonImages()},
        {TvdxImageListKind::Objects, res->ObjectImages()},
        {TvdxImageListKind::PreviewButtons, res->PreviewButtonImages()},
        {TvdxImageListKind::Wizard, res->WizardImages()},
    };
    int asked = 0;
    for (auto [kind, list] : lists)
        for (int index : list->SourceDrawn()) {
            ++asked;
            EXPECT_NE(vdxImageTableEntry(kind, index), nullptr) << "list " << int(kind) << " index " << index;
        }
    EXPECT_GT(asked, 100);

    // Each toolbar and palette button with an image shows something.
    int buttons = 0;
    for (QToolButton *b : form->findChildren<QToolButton *>()) {
        const QVariant index = b->property("ImageIndex");
        if (!index.isValid() || index.toInt() < 0)
            continue;
        ++buttons;
        EXPECT_FALSE(blank(b->icon())) << b->objectName().toStdString() << " image " << index.toInt();
    }
    EXPECT_GT(buttons, 50);
    // And so does each node of the data and report trees.
    int nodes = 0;
    for (QTreeWidget *tree : form->findChildren<QTreeWidget *>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (!(*it)->icon(0).isNull()) {
                ++nodes;
                EXPECT_FALSE(blank((*it)->icon(0))) << (*it)->text(0).toStdString();
            }
    EXPECT_GT(nodes, 5);

    // VD_GRAB_DIR keeps pictures of the trees to look at.
    if (auto *trees = form->findChild<TvdxDataTreeForm *>())
        for (auto [name, tree] : {std::pair{"data-tree-variables", trees->VariablesTree()},
                                  std::pair{"data-tree-functions", trees->FunctionsTree()},
                                  std::pair{"data-tree-classes", trees->ClassesTree()}}) {
            tree->resize(260, 420);
            saveGrab(tree->grab().toImage(), QString::fromLatin1(name) + QStringLiteral(".png"));
        }
}

} // namespace
