/*
 * Offers the registered wizards and the report templates as two icon lists and carries out the
 * selected one after an OK. Filling the lists stores an index in each item, and the later work
 * uses that index to find the wizard in the registry or the path in the sorted template list. The
 * work itself starts from Apply, which the destructor calls if the dialog was accepted, so it
 * normally runs once the modal loop has ended. A template is first loaded into a trial report and
 * replaces the design only if that succeeds.
 */
#include "designer/periphery/newitem/vdxNewItemForm.h"

#include "core/vdImageList.h"
#include "core/vdxRes.h"
#include "designer/periphery/wizard/vdxStdWizard.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/Rounding.h"
#include "platform/UiProvider.h"
#include "report/vdxClass.h"
#include "report/vdxClass_page.h"
#include "report/vdxDsgnIntf.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace vdxNewItemForm {

constexpr int kTemplateImage = 5;
// This comes after ImageIndexRole, as an item carries both values. In ItemsLV it holds a position
// in the wizard registry, in TemplateLV a position in FTemplates.
constexpr int kRegistryIndexRole = Qt::UserRole + 2;

QListWidget *newIconList(QWidget *parent)
{
    auto *lv = new QListWidget(parent);
    lv->setViewMode(QListView::IconMode);
    lv->setIconSize(QSize(32, 32));
    lv->setResizeMode(QListView::Adjust);
    lv->setMovement(QListView::Static);
    lv->setGridSize(QSize(110, 70));
    lv->setWordWrap(true);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return lv;
}

QIcon wizardIcon(int index)
{
    TvdImageList *images = GetImageResources()->WizardImages();
    return images ? images->Icon(index) : QIcon();
}

// The image of a wizard in the wizard list of the current density. A wizard
// that brought its own bitmap has it added to each density's list once.
int wizardImageIndex(TvdxWizardItem *w)
{
    // The larger choice goes first: WizardButtonBmp wins over ButtonBmp. With neither, or without
    // an image list, the index the wizard already has is used.
    const QImage img = !w->WizardButtonBmp.isNull() ? w->WizardButtonBmp : w->ButtonBmp;
    TvdImageList *images = GetImageResources()->WizardImages();
    if (img.isNull() || !images)
        return w->ButtonImageIndex;
    // The cache lasts as long as the program. Its key joins the image list with the bitmap's
    // cacheKey, which copies of an unchanged QImage share, so reopening the dialog does not add
    // the bitmap again.
    static QHash<QPair<const TvdImageList *, qint64>, int> added;
    const auto key = qMakePair(static_cast<const TvdImageList *>(images), img.cacheKey());
    auto it = added.find(key);
    // An index at or past the end of the list means that the list has been refilled since, and the
    // bitmap has to be added once more.
    if (it == added.end() || *it >= images->Count()) {
        // Bitmaps are made for 96 PPI, where the list's tiles are 32 wide.
        const double f = images->Width() / 32.0;
        // In a list with tiles 48 wide the factor is 48 / 32 = 1.5, so a bitmap of 32 by 32 is
        // added as 48 by 48. At a factor of 1 it goes in unscaled.
        images->Add(f == 1 ? img
                           : img.scaled(RoundInt(img.width() * f), RoundInt(img.height() * f), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation));
        it = added.insert(key, images->Count() - 1);
    }
    w->ButtonImageIndex = *it;
    return *it;
}

// Loads a template into a report; the reason when it does not load.
QString loadInto(TvdxReport *report, const QString &path)
{
    try {
        // A handler on the report takes the place of LoadFromFile. It has no return value, so only
        // an exception from it counts as a failure.
        if (report->OnLoadTemplate) {
            report->OnLoadTemplate(report, path);
            return QString();
        }
        if (report->LoadFromFile(path, true))
            return QString();
        return report->Errors().isEmpty() ? QStringLiteral("not a report template")
                                          : report->Errors().join(QLatin1String("; "));
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace vdxNewItemForm

TvdxNewItemForm::TvdxNewItemForm(TvdxCustomDesigner *designer, QWidget *owner)
    : TvdxBaseDialog(owner ? owner : designer), FDesigner(designer)
{
    setObjectName(QStringLiteral("TvdxNewItemForm"));
    setProperty("Tag", 5300);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto *outer = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    ItemsTab = new QWidget;
    auto *il = new QVBoxLayout(ItemsTab);
    ItemsLV = vdxNewItemForm::newIconList(ItemsTab);
    il->addWidget(ItemsLV);
    TemplateTab = new QWidget;
    auto *tl = new QVBoxLayout(TemplateTab);
    TemplateLV = vdxNewItemForm::newIconList(TemplateTab);
    InheritCB = vdxTag(new QCheckBox(TemplateTab), 5303);
    tl->addWidget(TemplateLV);
    tl->addWidget(InheritCB);
    Pages->addTab(ItemsTab, QString());
    Pages->addTab(TemplateTab, QString());
    outer->addWidget(Pages, 1);
    auto *buttons = new QHBoxLayout;
    OkB = vdxTag(new QPushButton(this), 1);
    OkB->setDefault(true);
    CancelB = vdxTag(new QPushButton(this), 2);
    buttons->addStretch(1);
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    outer->addLayout(buttons);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(ItemsLV, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(TemplateLV, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // This default has to be in place before LoadItems runs at the end of the constructor. A
    // designer that is not a TvdxDesignerForm gives an empty template list.
    OnGetTemplateList = [this](QStringList &list) {
        list.clear();
        if (auto *form = qobject_cast<TvdxDesignerForm *>(FDesigner))
            form->GetTemplateList(list);
    };
    resize(460, 330);
    UpdateResouces();
    LoadItems();
}

void TvdxNewItemForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    // The titles are set by position, so the two tabs must have been added already, the wizards
    // first and the templates second.
    Pages->setTabText(0, GetResStr(5301));
    Pages->setTabText(1, GetResStr(5302));
}

TvdxNewItemForm::~TvdxNewItemForm()
{
    // The body runs while the child widgets still exist, so Apply can read the lists. The designer
    // has to outlive the form for the same reason.
    if (result() == QDialog::Accepted)
        Apply();
}

void TvdxNewItemForm::LoadItems()
{
    ItemsLV->clear();
    TemplateLV->clear();
    TvdxWizardCollection &reg = vdxWizardRegistry();
    for (int i = 0; i < reg.Count(); ++i) {
        TvdxWizardItem *w = reg.GetWizardItem(i);
        // A wizard object is made just to ask for its description and is deleted at the end of the
        // turn. If none can be made, the item stays with an empty caption.
        std::unique_ptr<TvdxCustomWizard> wizard(vdxCreateWizard(w->ClassRef, nullptr, FDesigner));
        auto *item = new QListWidgetItem(wizard ? wizard->GetDescription() : QString(), ItemsLV);
        item->setData(vdxNewItemForm::kRegistryIndexRole, i);
    }
    FTemplates.clear();
    if (OnGetTemplateList)
        OnGetTemplateList(FTemplates);
    // Sorting must come before the items are made, because each item stores its position in the
    // sorted list.
    std::sort(FTemplates.begin(), FTemplates.end());
    for (int i = 0; i < FTemplates.size(); ++i) {
        // Only the file name is shown; "forms/list.tpl" appears as "list.tpl". Two templates of
        // the same name in different folders look alike but keep their own index.
        auto *item = new QListWidgetItem(QFileInfo(FTemplates[i]).fileName(), TemplateLV);
        item->setData(ImageIndexRole, vdxNewItemForm::kTemplateImage);
        item->setData(vdxNewItemForm::kRegistryIndexRole, i);
    }
    updateImages();
}

// Works out the image index of each wizard again, since every density has its own image list.
// Templates keep the fixed index they got in LoadItems.
void TvdxNewItemForm::updateImages()
{
    TvdImageList *images = GetImageResources()->WizardImages();
    const QSize tile = images ? QSize(images->Width(), images->Height()) : QSize(32, 32);
    TvdxWizardCollection &reg = vdxWizardRegistry();
    for (int i = 0; i < ItemsLV->count(); ++i) {
        QListWidgetItem *item = ItemsLV->item(i);
        const int at = item->data(vdxNewItemForm::kRegistryIndexRole).toInt();
        if (at >= 0 && at < reg.Count())
            item->setData(ImageIndexRole, vdxNewItemForm::wizardImageIndex(reg.GetWizardItem(at)));
    }
    for (QListWidget *list : {ItemsLV, TemplateLV}) {
        list->setIconSize(tile);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setIcon(vdxNewItemForm::wizardIcon(list->item(i)->data(ImageIndexRole).toInt()));
    }
}

void TvdxNewItemForm::UpdateFormPPI(int newPPI)
{
    TvdxBaseDialog::UpdateFormPPI(newPPI);
    updateImages();
}

void TvdxNewItemForm::Apply()
{
    if (FApplied)
        return;
    // The flag is set before the work starts, so a template that fails to load is not tried again
    // by the destructor.
    FApplied = true;
    if (Pages->currentWidget() == ItemsTab)
        applyWizard();
    else
        applyTemplate();
}

void TvdxNewItemForm::applyWizard()
{
    QListWidgetItem *item = ItemsLV->currentItem();
    // The current item can be one that merely has the focus, so it must be selected as well.
    if (!item || !item->isSelected())
        return;
    TvdxWizardCollection &reg = vdxWizardRegistry();
    const int index = item->data(vdxNewItemForm::kRegistryIndexRole).toInt();
    if (index < 0 || index >= reg.Count())
        return;
    std::unique_ptr<TvdxCustomWizard> wizard(vdxCreateWizard(reg.GetWizardItem(index)->ClassRef, nullptr, FDesigner));
    // The design is marked as modified only if the wizard reports that it did something.
    if (wizard && wizard->Execute() && FDesigner)
        FDesigner->SetModified(true);
}

void TvdxNewItemForm::applyTemplate()
{
    QListWidgetItem *item = TemplateLV->currentItem();
    if (!item || !item->isSelected() || !FDesigner || !FDesigner->Report())
        return;
    const QString path = FTemplates.value(item->data(vdxNewItemForm::kRegistryIndexRole).toInt());
    TvdxReport *report = FDesigner->Report();
    // Tried on a scratch report first: a template that does not load leaves
    // the design as it was.
    {
        TvdxReport probe;
        // The trial uses the same handler as the real report, so both loads take the same path
        // through loadInto.
        probe.OnLoadTemplate = report->OnLoadTemplate;
        QString why = vdxNewItemForm::loadInto(&probe, path);
        // A file of another kind reads as a report with nothing but the data page.
        bool pages = false;
        // One page that is not a data page is enough. A data page alone leaves the flag false, a
        // data page with a report page sets it.
        for (int i = 0; i < probe.PagesCount(); ++i)
            pages = pages || !qobject_cast<TvdxDataPage *>(probe.Pages(i));
        if (why.isEmpty() && !pages)
            why = QStringLiteral("not a report template");
        if (!why.isEmpty()) {
            vdUiProvider().MessageBox(QStringLiteral("Cannot load %1: %2").arg(QDir::toNativeSeparators(path), why),
                                      windowTitle(), MB_OK | MB_ICONERROR);
            return;
        }
    }
    FDesigner->Lock();
    report->Clear();
    // The parent is looked up beside the application, not the old file.
    report->SetFileName(QString());
    if (InheritCB->isChecked()) {
        const QString folder = report->GetApplicationFolder();
        // With the application in "/app", the template "/app/forms/list.tpl" is stored as
        // "forms/list.tpl". Without an application folder the path is used as it is.
        QString relative = folder.isEmpty() ? path : QDir(folder).relativeFilePath(path);
        report->SetParentReport(relative);
    } else
        vdxNewItemForm::loadInto(report, path);
    // The name is cleared again because loading can set it. The new design must not pass for the
    // template file itself.
    report->SetFileName(QString());
    FDesigner->ReloadReport();
}

void vdxShowNewItemDialog(TvdxCustomDesigner *designer)
{
    TvdxNewItemForm form(designer);
    // The provider's answer is copied into the form's result, since the destructor decides by that
    // result. The choice is carried out when the form goes out of scope at the end of this
    // function.
    if (vdUiProvider().ShowModal(form) != mrOk)
        form.setResult(QDialog::Rejected);
    else
        form.setResult(QDialog::Accepted);
}
