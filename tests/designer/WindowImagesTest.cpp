// The pictures the designer's windows show: every button, palette entry and
// tree node of the designer (page and code tabs, both trees), the variables
// editor and the new-item dialog takes an image that the image table gives a
// picture; none of them shows an empty tile.
#include "DesignerWindowFixture.h"

#include "core/vdImageList.h"
#include "core/vdxImageTable.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "designer/editors/variables/vdxEditVar.h"
#include "designer/periphery/newitem/vdxNewItemForm.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/trees/vdxDataTree.h"
#include "preview/vdxTreeView.h"
#include "report/vdxClass_report.h"

#include <QAction>
#include <QMap>
#include <QToolBar>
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

// How wide a picture is drawn inside an area of a grab: the columns with a
// pixel well apart from the area's corner colour (the background there).
int drawnWidth(const QImage &grab, const QRect &area)
{
    const QImage img = grab.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(img.rect());
    if (r.isEmpty())
        return 0;
    const QRgb back = img.pixel(r.topLeft());
    int left = img.width(), right = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::abs(qRed(c) - qRed(back)) + std::abs(qGreen(c) - qGreen(back)) + std::abs(qBlue(c) - qBlue(back)) > 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < left ? 0 : right - left + 1;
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

    // The debugger's watch and breakpoint windows show their buttons' pictures.
    const std::pair<const char *, QStringList> debugLists[] = {
        {"TvdxWatchForm", {QStringLiteral("AddB"), QStringLiteral("DeleteB"), QStringLiteral("EditB")}},
        {"TvdxBreakPointsForm", {QStringLiteral("DeleteB"), QStringLiteral("EditB"), QStringLiteral("ToggleEnableB")}},
    };
    for (const auto &[cls, names] : debugLists) {
        QWidget *list = nullptr;
        for (QWidget *w : form->findChildren<QWidget *>())
            if (w->inherits(cls))
                list = w;
        ASSERT_NE(list, nullptr) << cls;
        for (const QString &name : names) {
            auto *b = list->findChild<QToolButton *>(name);
            ASSERT_NE(b, nullptr) << cls << " " << name.toStdString();
            EXPECT_TRUE(b->text().isEmpty() && !blank(b->icon()))
                << cls << " " << name.toStdString() << " shows \"" << b->text().toStdString() << '"';
        }
    }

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


// Moved to a screen of 200 %, the window's toolbars and palette show their
// pictures at 32 pixels, drawn at that density (each button's picture is
// drawn twice as wide as at 100 %), the code page's toolbar built afterwards
// too; back at 100 % they are 16 pixels again.
TEST_F(WindowImagesTest, TheToolbarsFollowTheWindowToAnotherDensity)
{
    struct Restore {
        ~Restore() { SetImagesPPI(96); }
    } restore;
    form->resize(1400, 900);
    const char *const names[] = {"StandardTB", "TextTB", "FrameTB", "AlignTB", "ObjectsTB1", "CodeTB"};
    // Each toolbar's first button showing a picture, and how wide it is drawn.
    auto widths = [&](int side, const char *when) {
        QMap<QString, int> out;
        for (const char *name : names) {
            auto *tb = form->findChild<QToolBar *>(QString::fromLatin1(name));
            if (!tb)
                continue;
            QToolButton *button = nullptr;
            for (QToolButton *b : tb->findChildren<QToolButton *>())
                if (!button && b->isVisible() && !b->icon().isNull()
                    && (b->property("ImageIndex").isValid()
                        || (b->defaultAction() && b->defaultAction()->property("ImageIndex").isValid())))
                    button = b;
            if (!button)
                continue;
            SCOPED_TRACE(std::string(when) + " " + name + " " + button->objectName().toStdString());
            EXPECT_EQ(tb->iconSize(), QSize(side, side));
            const QImage img = button->grab().toImage();
            QRect icon(QPoint(0, 0), QSize(side, side));
            icon.moveCenter(button->rect().center());
            out.insert(QString::fromLatin1(name) + u'/' + button->objectName(), drawnWidth(img, icon));
            saveGrab(img, QStringLiteral("toolbar-%1-%2.png").arg(side).arg(QLatin1String(name)));
        }
        return out;
    };
    const QMap<QString, int> at100 = widths(16, "at 100 %");
    form->HandleDPIChanged(192, form->geometry());
    QApplication::processEvents();
    ASSERT_EQ(GetImageResources()->MainButtonImages()->Width(), 32);
    form->SelectTab(0); // the code page: its toolbar is made now
    QApplication::processEvents();
    const QMap<QString, int> code200 = widths(32, "at 200 %, code page");
    EXPECT_TRUE(code200.contains(QStringLiteral("CodeTB/OpenScriptB"))) << qPrintable(code200.keys().join(u','));
    EXPECT_GT(code200.value(QStringLiteral("CodeTB/OpenScriptB")), 16);
    form->SelectTab(1);
    QApplication::processEvents();
    const QMap<QString, int> at200 = widths(32, "at 200 %");
    int compared = 0;
    for (auto it = at100.constBegin(); it != at100.constEnd(); ++it) {
        if (!at200.contains(it.key()))
            continue;
        ++compared;
        EXPECT_GE(at200.value(it.key()), it.value() * 3 / 2 + 1) << qPrintable(it.key()) << " " << it.value();
    }
    EXPECT_GE(compared, 5);
    form->HandleDPIChanged(96, form->geometry());
    QApplication::processEvents();
    const QMap<QString, int> back = widths(16, "back at 100 %");
    for (auto it = at100.constBegin(); it != at100.constEnd(); ++it)
        EXPECT_EQ(back.value(it.key()), it.value()) << qPrintable(it.key());
}

// The variables editor's tree: the root, also as "(no variables defined)",
// and the categories show a folder, the variables their own picture; at
// 200 % those pictures are drawn larger, from the pictures of that density.
TEST_F(WindowImagesTest, TheVariablesTreeShowsItsNodesPictures)
{
    struct Restore {
        ~Restore() { SetImagesPPI(96); }
    } restore;
    TvdImageList *main = GetImageResources()->MainButtonImages();
    auto same = [](const QIcon &icon, const QImage &picture) {
        return icon.pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32)
               == picture.convertToFormat(QImage::Format_ARGB32);
    };
    // The width of the picture drawn in the node's icon place.
    auto iconWidth = [](QTreeWidget *tree, QTreeWidgetItem *node) {
        tree->clearSelection();
        tree->setCurrentItem(nullptr);
        const QRect row = tree->visualItemRect(node);
        const QRect icon(row.left(), row.top(), tree->iconSize().width() + 4, row.height());
        return drawnWidth(tree->viewport()->grab().toImage(), icon);
    };
    {
        TvdxVarEditorForm vars(form);
        vars.resize(600, 500);
        vars.show();
        QApplication::processEvents();
        QTreeWidgetItem *root = vars.VarTree->topLevelItem(0);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->text(0), QStringLiteral("(no variables defined)"));
        EXPECT_FALSE(blank(root->icon(0)));
        EXPECT_TRUE(same(root->icon(0), main->Image(66)));
    }
    TvdxVariable *category = report->Variables()->Add();
    category->SetName(QStringLiteral(" Totals"));
    TvdxVariable *sum = report->Variables()->Add();
    sum->SetName(QStringLiteral("Sum"));
    sum->SetValue(QStringLiteral("1"));
    TvdxVarEditorForm vars(form);
    vars.resize(600, 500);
    vars.show();
    QApplication::processEvents();
    QTreeWidgetItem *root = vars.VarTree->topLevelItem(0);
    ASSERT_TRUE(root && root->childCount() == 1 && root->child(0)->childCount() == 1);
    EXPECT_TRUE(same(root->icon(0), main->Image(66)));
    EXPECT_TRUE(same(root->child(0)->icon(0), main->Image(66)));
    EXPECT_TRUE(same(root->child(0)->child(0)->icon(0), main->Image(80)));
    const int width100 = iconWidth(vars.VarTree, root);
    EXPECT_GT(width100, 8);
    EXPECT_LE(width100, 16);

    vars.HandleDPIChanged(192);
    QApplication::processEvents();
    TvdImageList *at200 = GetImageResources()->MainButtonImages();
    ASSERT_EQ(at200->Width(), 32);
    EXPECT_EQ(vars.VarTree->iconSize(), QSize(32, 32));
    EXPECT_TRUE(same(root->icon(0), at200->Image(66)));
    EXPECT_TRUE(same(root->child(0)->child(0)->icon(0), at200->Image(80)));
    EXPECT_GE(iconWidth(vars.VarTree, root), width100 * 3 / 2 + 1);
    saveGrab(vars.grab().toImage(), QStringLiteral("variables-200.png"));
}

} // namespace
