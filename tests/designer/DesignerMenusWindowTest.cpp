// The real designer window's menus and status bar as a user works them: the
// View and Help menus, the fill editor's button, the options dialog and the
// status bar's coordinates and units.
#include "designer/WiredWindowFixture.h"
#include "core/vdResources.h"
#include "designer/controls/vdxRuler.h"
#include "designer/editors/fill/vdxFillEditorForm.h"
#include "designer/periphery/options/vdxOptionsEditor.h"
#include "report/vdxClass_shape.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// View menu: rulers, guides, automatic guides and the two guide commands,
// which delete the page's guides, or, with automatic guides, pick their
// directions. Help menu: F1 opens the topic of what is in front, About the
// about box.
TEST_F(WiredWindow, TheViewAndHelpMenusWork)
{
    form->SetShowRulers(true);
    form->SetShowGuides(true);
    form->SetAutoGuides(false);
    clickMenu({"ViewMenu"}, "ShowRulersCmd");
    EXPECT_FALSE(form->ShowRulers());
    EXPECT_FALSE(form->TopRuler()->isVisible());
    clickMenu({"ViewMenu"}, "ShowRulersCmd");
    EXPECT_TRUE(form->ShowRulers());
    EXPECT_TRUE(form->TopRuler()->isVisible());
    clickMenu({"ViewMenu"}, "ShowGuidesCmd");
    EXPECT_FALSE(form->ShowGuides());
    EXPECT_FALSE(ws->ShowGuides());
    clickMenu({"ViewMenu"}, "ShowGuidesCmd");
    EXPECT_TRUE(form->ShowGuides());

    page->SetHGuides({QStringLiteral("40"), QStringLiteral("80")});
    page->SetVGuides({QStringLiteral("100")});
    form->SetModified(false);
    QAction *deleteH = form->findChild<QAction *>(QStringLiteral("DeleteHGuidesCmd"));
    QAction *deleteV = form->findChild<QAction *>(QStringLiteral("DeleteVGuidesCmd"));
    ASSERT_TRUE(deleteH && deleteV);
    clickMenu({"ViewMenu"}, "DeleteHGuidesCmd");
    EXPECT_EQ(deleteH->text(), QStringLiteral("Delete Horizontal Guides"));
    EXPECT_TRUE(page->HGuides().isEmpty());
    EXPECT_EQ(page->VGuides(), QStringList{"100"});
    EXPECT_TRUE(form->Modified());
    clickMenu({"ViewMenu"}, "DeleteVGuidesCmd");
    EXPECT_TRUE(page->VGuides().isEmpty());

    // With automatic guides the same items pick the directions.
    clickMenu({"ViewMenu"}, "AutoGuidesCmd");
    ASSERT_TRUE(form->AutoGuides());
    EXPECT_TRUE(form->AutoGuidesH());
    clickMenu({"ViewMenu"}, "DeleteHGuidesCmd");
    EXPECT_EQ(deleteH->text(), QStringLiteral("Use Horizontal Guides"));
    EXPECT_FALSE(form->AutoGuidesH());
    EXPECT_TRUE(form->AutoGuidesV());
    clickMenu({"ViewMenu"}, "DeleteVGuidesCmd");
    EXPECT_FALSE(form->AutoGuidesV());
    clickMenu({"ViewMenu"}, "AutoGuidesCmd");
    EXPECT_FALSE(form->AutoGuides());

    // Help: F1 opens the topic of the window, of the code editor on the code page.
    QStringList opened;
    TvdStringResources::SetHelpViewer([&](QWidget *, const QString &path) { opened << path; });
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_F1);
    clickTab(0);
    QTest::keyClick(codeEditor(), Qt::Key_F1);
    clickMenu({"HelpMenu"}, "HelpContentsCmd");
    TvdStringResources::SetHelpViewer(nullptr);
    ASSERT_EQ(opened.size(), 3) << qPrintable(opened.join(QLatin1Char(' ')));
    EXPECT_TRUE(opened[0].endsWith(QLatin1String("::/Designer.htm"))) << qPrintable(opened[0]);
    EXPECT_TRUE(opened[1].endsWith(QLatin1String("::/Script.htm"))) << qPrintable(opened[1]);
    EXPECT_TRUE(opened[2].endsWith(QLatin1String("::/Script.htm"))) << qPrintable(opened[2]);

    QStringList shown;
    ui.OnShowModal = [&](QDialog &d) {
        shown << QString::fromLatin1(d.metaObject()->className());
        return int(QDialog::Accepted);
    };
    clickMenu({"HelpMenu"}, "AboutCmd");
    EXPECT_EQ(shown, QStringList{"TvdxAboutForm"});
    QMenu *help = form->findChild<QMenu *>(QStringLiteral("HelpMenu"));
    EXPECT_EQ(help->title().remove(QLatin1Char('&')), QStringLiteral("Help"));
}

// The fill editor offers a shape a plain brush only; a text object all three fills.
TEST_F(WiredWindow, TheFillEditorOffersAShapeASimpleFillOnly)
{
    auto *shape = new TvdxShapeView(title);
    shape->SetName(QStringLiteral("Shape1"));
    shape->SetBounds(400, 10, 100, 40);
    reload();
    struct Seen {
        bool gradient = true, glass = true;
    } seen;
    int dialogs = 0;
    ui.OnShowModal = [&](QDialog &d) {
        if (auto *fill = qobject_cast<TvdxFillEditorForm *>(&d)) {
            ++dialogs;
            saveGrab(fill->grab().toImage(), QStringLiteral("fill-%1.png").arg(form->SelectedObjects()->Items(0)->Name()));
            seen.gradient = fill->Tabs->isTabVisible(1);
            seen.glass = fill->Tabs->isTabVisible(2);
            EXPECT_EQ(fill->Tabs->currentIndex(), 0);
        }
        return int(QDialog::Rejected);
    };
    QToolButton *fillEdit = form->findChild<QToolButton *>(QStringLiteral("FillEditB"));
    ASSERT_TRUE(fillEdit);
    for (auto [object, simple] : {std::pair<TvdxView *, bool>{shape, true}, std::pair<TvdxView *, bool>{memo1, false}}) {
        SCOPED_TRACE(qPrintable(object->Name()));
        const QPoint p = at(double(object->AbsLeft() + 5), double(object->AbsTop() + 5));
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), object);
        ASSERT_TRUE(fillEdit->isEnabled());
        dialogs = 0;
        QTest::mouseClick(fillEdit, Qt::LeftButton, {}, fillEdit->rect().center());
        ASSERT_EQ(dialogs, 1);
        EXPECT_EQ(seen.gradient, !simple);
        EXPECT_EQ(seen.glass, !simple);
    }
}

// The coordinates in the status bar have the decimals their unit needs and
// fit their panel.
TEST_F(WiredWindow, TheStatusBarCoordinatesFitTheirPanel)
{
    const QPoint p = at(double(memo1->AbsLeft() + 5), double(memo1->AbsTop() + 5));
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    ASSERT_EQ(form->SelectedObjects()->Count(), 1);
    QLabel *coords = nullptr;
    for (QLabel *l : form->StatusBar()->findChildren<QLabel *>())
        if (!form->Coord1().isEmpty() && l->text().startsWith(form->Coord1()))
            coords = l;
    ASSERT_TRUE(coords);
    // The units change with a double click on their panel, in this order.
    QLabel *unitsPanel = nullptr;
    for (QLabel *l : form->StatusBar()->findChildren<QLabel *>())
        if (l != coords && !form->UnitsText().isEmpty() && l->text() == form->UnitsText())
            unitsPanel = l;
    ASSERT_TRUE(unitsPanel);
    ASSERT_EQ(form->Units(), duCM);
    const struct {
        TvdxDesignerUnits units;
        const char *left; // the memo's left and top (20 px, 10 px below the band's top)
    } cases[] = {{duCM, " cm"}, {duInches, " in"}, {duPixels, " px"}};
    for (const auto &c : cases) {
        if (c.units != duCM)
            QTest::mouseDClick(unitsPanel, Qt::LeftButton, {}, unitsPanel->rect().center());
        ASSERT_EQ(form->Units(), c.units);
        move(p);
        QTest::mouseClick(ws, Qt::LeftButton, {}, p);
        SCOPED_TRACE(qPrintable(form->Coord1()));
        EXPECT_TRUE(form->Coord1().endsWith(QLatin1String(c.left)));
        EXPECT_TRUE(form->Coord2().endsWith(QLatin1String(c.left)));
        EXPECT_LE(coords->fontMetrics().horizontalAdvance(coords->text()), coords->contentsRect().width());
    }
    QTest::mouseDClick(unitsPanel, Qt::LeftButton, {}, unitsPanel->rect().center());
    ASSERT_EQ(form->Units(), duCM);
    move(p);
    QTest::mouseClick(ws, Qt::LeftButton, {}, p);
    // 20 px = 0.53 cm across, the width 300 px = 7.94 cm.
    EXPECT_TRUE(form->Coord1().startsWith(QLatin1String("0.53; "))) << qPrintable(form->Coord1());
    EXPECT_EQ(form->Coord2(), QStringLiteral("7.94; 0.79 cm"));
    grabWindow("status-bar.png");
}

// Opened from a window whose preferences were never read (a tool showing
// the dialog alone), the options dialog shows the memo editor's default
// font, not an empty name of size 0.
TEST_F(WiredWindow, TheOptionsDialogOfAFreshWindowShowsTheDefaultMemoFont)
{
    // Never given its preferences, and given them as vd-periphery does.
    for (const bool preferences : {false, true}) {
        SCOPED_TRACE(preferences);
        TvdxReport other;
        other.SetIniFile(dir.file(QStringLiteral("fresh.ini")));
        auto *fresh = vdCreateForm<TvdxDesignerForm>(nullptr, &other, false);
        fresh->FreeOnClose = false;
        if (preferences) {
            fresh->SetPreferences(0);
            other.SetDesigner(fresh);
            fresh->ReloadReport();
        }
        {
            TvdxOptionsEditor dlg(fresh);
            EXPECT_EQ(dlg.MemoEditorFontCB->currentText(), QStringLiteral("Arial"));
            EXPECT_EQ(dlg.MemoEditorSizeCB->currentText(), QStringLiteral("10"));
        }
        other.SetDesigner(nullptr);
        delete fresh;
    }
}

} // namespace
