// Which editor each standard object gets on a double click and in its
// context menu, and the text dialogs those editors open. An object takes the
// editor of its own class, else of its last registered ancestor.
#include "designer/editors/component/vdxStandardComponentEditors.h"

#include "designer/editors/base/vdxEditorsHost.h"
#include "designer/editors/memo/vdxEditMemo.h"
#include "designer/editors/memo/vdxEditSysMemo.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_shape.h"
#include "report/vdxClass_signature.h"
#include "report/vdxDMPClass.h"

#include <QtGlobal>

namespace vdxStandardComponentRegistrationImpl {
template <class T>
TvdxComponentEditor *make(TvdxComponent *c, TvdxCustomDesigner *d, QMenu *m)
{
    return new T(c, d, m);
}

// The memo editor on a text object; OK with a changed text replaces it and
// unbinds the field.
bool runMemoDialog(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(component);
    if (!memo)
        return false;
    // The designer's own: it has the keys back when the editor closes.
    TvdxMemoEditorForm form(designer, designer);
    form.MemoView = memo;
    // Filled before it shows: a host that confirms unseen changes nothing.
    form.FormShow();
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    // A provider that answered without closing the dialog: close it with OK.
    if (form.result() != QDialog::Accepted)
        form.accept();
    return form.Apply();
}

bool runSysMemoDialog(TvdxCustomDesigner *designer, TvdxComponent *component)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(component);
    if (!memo)
        return false;
    TvdxSysMemoEditorForm form(designer, designer);
    form.Text = memo->Text();
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    if (form.result() != QDialog::Accepted)
        form.accept();
    memo->SetText(form.Text);
    return true;
}
} // namespace vdxStandardComponentRegistrationImpl

namespace vdxStandardComponentRegistrationImpl {

// The drawing objects on the designer's palette; the flags become the new
// object's line kind or shape.
void registerPalette()
{
    TvdxObjectCollection &p = vdxObjectRegistry();
    const TvdxObjectCategories dataAndReport = vdxCategory(ctData) | vdxCategory(ctReport);
    p.RegisterObject1<TvdxMemoView>(QImage(), QString(), QString(), 0, 2, dataAndReport);
    p.RegisterObject1<TvdxPictureView>(QImage(), QString(), QString(), 0, 3);
    vdxRegisterSignatureView();
    p.RegisterObject1<TvdxSubreport>(QImage(), QString(), QString(), 0, 4, vdxCategory(ctReport) | vdxCategory(ctDMP));
    p.RegisterObject1<TvdxSysMemoView>(QImage(), QString(), QString(), 0, 32);
    const QString draw = QStringLiteral("Draw");
    p.RegisterCategory(draw, QImage(), QStringLiteral("obCatDraw"), 6);
    p.RegisterCategory(QStringLiteral("Other"), QImage(), QStringLiteral("obCatOther"), 66);
    p.RegisterObject1<TvdxLineView>(QImage(), QString(), draw, 0, 5, dataAndReport);
    p.RegisterObject1<TvdxLineView>(QImage(), QStringLiteral("obDiagLine"), draw, 1, 7);
    for (quint16 arrows = 2; arrows <= 4; ++arrows)
        p.RegisterObject1<TvdxLineView>(QImage(), QStringLiteral("obDiagLine"), draw, arrows, 61 + arrows);
    const struct {
        TvdxShapeView::TvdxShapeKind kind;
        int image;
        const char *hint;
    } shapes[] = {{TvdxShapeView::skRectangle, 8, "obRect"},
                  {TvdxShapeView::skRoundRectangle, 9, "obRoundRect"},
                  {TvdxShapeView::skEllipse, 10, "obEllipse"},
                  {TvdxShapeView::skTriangle, 11, "obTrian"},
                  {TvdxShapeView::skDiamond, 31, "obDiamond"}};
    for (const auto &s : shapes)
        p.RegisterObject1<TvdxShapeView>(QImage(), QString::fromLatin1(s.hint), draw, quint16(s.kind), s.image);
}

} // namespace vdxStandardComponentRegistrationImpl

void vdxRegisterStandardComponentEditors()
{
    using namespace vdxStandardComponentRegistrationImpl;
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPalette();
    TvdxComponentEditorCollection &r = vdxComponentEditorRegistry();
    r.Register(&TvdxReportPage::staticMetaObject, &make<TvdxPageEditor>);
    r.Register(&TvdxView::staticMetaObject, &make<TvdxViewEditor>);
    r.Register(&TvdxCustomMemoView::staticMetaObject, &make<TvdxMemoEditor>);
    r.Register(&TvdxSysMemoView::staticMetaObject, &make<TvdxSysMemoEditor>);
    r.Register(&TvdxLineView::staticMetaObject, &make<TvdxLineEditor>);
    r.Register(&TvdxDMPLineView::staticMetaObject, &make<TvdxLineEditor>);
    r.Register(&TvdxPictureView::staticMetaObject, &make<TvdxPictureEditor>);
    r.Register(&TvdxBand::staticMetaObject, &make<TvdxBandEditor>);
    r.Register(&TvdxDataBand::staticMetaObject, &make<TvdxDataBandEditor>);
    r.Register(&TvdxHeader::staticMetaObject, &make<TvdxHeaderEditor>);
    r.Register(&TvdxPageHeader::staticMetaObject, &make<TvdxPageHeaderEditor>);
    r.Register(&TvdxPageFooter::staticMetaObject, &make<TvdxPageFooterEditor>);
    r.Register(&TvdxGroupHeader::staticMetaObject, &make<TvdxGroupHeaderEditor>);
    r.Register(&TvdxColumnHeader::staticMetaObject, &make<TvdxColumnHeaderEditor>);
    r.Register(&TvdxColumnFooter::staticMetaObject, &make<TvdxColumnFooterEditor>);
    r.Register(&TvdxOverlay::staticMetaObject, &make<TvdxOverlayEditor>);
    r.Register(&TvdxDialogControl::staticMetaObject, &make<TvdxDialogControlEditor>);
    r.Register(&TvdxSubreport::staticMetaObject, &make<TvdxSubreportEditor>);

    QHash<QString, TvdxEditorDialog> &dialogs = vdxEditorDialogs();
    if (!dialogs.contains(QStringLiteral("Memo")))
        dialogs.insert(QStringLiteral("Memo"), &runMemoDialog);
    if (!dialogs.contains(QStringLiteral("SysMemo")))
        dialogs.insert(QStringLiteral("SysMemo"), &runSysMemoDialog);
}

Q_CONSTRUCTOR_FUNCTION(vdxRegisterStandardComponentEditors)
