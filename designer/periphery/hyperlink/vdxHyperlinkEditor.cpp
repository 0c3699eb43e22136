/*
 * Lets the user choose what a click on a view does, and writes the answer into that view's
 * hyperlink. Six kinds of link each have a radio button and a panel, kept in lists of equal order
 * so that one index joins radio, panel and hint. Data goes from the view into the controls when
 * the dialog is first shown, and back into the view when it closes with OK; the designer supplies
 * the report whose pages and variables fill the lists. The view has to be set before the dialog is
 * shown, and two flags keep the loading on show and the writing from running twice.
 */
#include "designer/periphery/hyperlink/vdxHyperlinkEditor.h"

#include "core/vdResources.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdFont.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxHyperlinkEditorImpl {

constexpr int HandPointCursor = -21;
constexpr int NavyColor = 0x800000;

// Gives the names in the order of the collection, or an empty list without a report or without
// variables. With " Totals" and "Sum" in the collection only "Sum" is returned. The names are held
// by value, so the list outlives the report; TemplateVariables depends on that, as its report is
// gone when it returns.
QStringList variableNames(const TvdxReport *report)
{
    QStringList names;
    if (!report || !report->Variables())
        return names;
    const TvdxVariables *vars = report->Variables();
    for (int i = 0; i < vars->Count(); ++i) {
        const QString name = vars->Items(i)->Name();
        // Names with a leading blank are categories.
        if (!name.startsWith(QLatin1Char(' ')))
            names << name;
    }
    return names;
}

// A panel: its labels and controls in rows.
QWidget *makePanel(QWidget *parent, const char *name, const QList<QPair<QLabel *, QWidget *>> &rows)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    for (const auto &[label, control] : rows) {
        // The labels and controls arrive without a parent. The panel takes them over here and
        // deletes them with itself.
        label->setParent(panel);
        control->setParent(panel);
        col->addWidget(label);
        col->addWidget(control);
        col->addSpacing(4);
    }
    // The stretch takes the spare height, so the rows stay together at the top of the panel.
    col->addStretch(1);
    return panel;
}

// The edit is created without a parent, as in the two helpers below. It must go through makePanel,
// or something else must take ownership of it.
QLineEdit *lineEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

TvdxHyperlinkButtonEdit *buttonEdit(const char *name)
{
    auto *e = new TvdxHyperlinkButtonEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox *combo(const char *name, bool editable)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    return c;
}

} // namespace vdxHyperlinkEditorImpl

using namespace vdxHyperlinkEditorImpl;

TvdxHyperlinkButtonEdit::TvdxHyperlinkButtonEdit(QWidget *parent) : QWidget(parent)
{
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(Edit, 1);
    row->addWidget(Button);
}

QString TvdxHyperlinkButtonEdit::text() const
{
    return Edit->text();
}

void TvdxHyperlinkButtonEdit::setText(const QString &text)
{
    Edit->setText(text);
}

TvdxHyperlinkEditorForm::TvdxHyperlinkEditorForm(TvdxCustomDesigner *designer, QWidget *owner)
    : TvdxBaseDialog(owner ? owner : designer), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxHyperlinkEditorForm"));
    // This editor has neither a help topic nor a mirrored layout.
    SetHelpOnF1(false);
    SetMirrorsRightToLeft(false);
    setProperty("Tag", 6200);

    KindGB = vdxTag(new QGroupBox(this), 6201);
    UrlRB = vdxTag(new QRadioButton(KindGB), 6202);
    PageNumberRB = vdxTag(new QRadioButton(KindGB), 6203);
    AnchorRB = vdxTag(new QRadioButton(KindGB), 6204);
    ReportRB = vdxTag(new QRadioButton(KindGB), 6205);
    ReportPageRB = vdxTag(new QRadioButton(KindGB), 6206);
    CustomRB = vdxTag(new QRadioButton(KindGB), 6207);
    // The names stand in the order of radios(), because the loop below pairs them by position.
    const char *radioNames[] = {"UrlRB", "PageNumberRB", "AnchorRB", "ReportRB", "ReportPageRB", "CustomRB"};
    auto *kindCol = new QVBoxLayout(KindGB);
    int n = 0;
    for (QRadioButton *rb : radios()) {
        rb->setObjectName(QLatin1String(radioNames[n++]));
        kindCol->addWidget(rb);
        // The clicked signal comes from the user and not from setChecked. Code that checks a radio
        // button itself therefore has to call KindChanged afterwards, as LoadHyperlink does.
        connect(rb, &QRadioButton::clicked, this, &TvdxHyperlinkEditorForm::KindChanged);
    }
    kindCol->addStretch(1);

    PropertiesGB = vdxTag(new QGroupBox(this), 6208);
    PropertiesGB->setMinimumSize(300, 250);
    auto label = [](int key) { return vdxTag(new QLabel, key); };
    UrlE = lineEdit("UrlE");
    UrlExprE = buttonEdit("UrlExprE");
    UrlP = makePanel(PropertiesGB, "UrlP", {{label(6209), UrlE}, {label(6210), UrlExprE}});
    PageNumberE = lineEdit("PageNumberE");
    PageNumberExprE = buttonEdit("PageNumberExprE");
    PageNumberP = makePanel(PropertiesGB, "PageNumberP", {{label(6211), PageNumberE}, {label(6212), PageNumberExprE}});
    AnchorE = lineEdit("AnchorE");
    AnchorExprE = buttonEdit("AnchorExprE");
    AnchorP = makePanel(PropertiesGB, "AnchorP", {{label(6213), AnchorE}, {label(6214), AnchorExprE}});
    ReportNameE = buttonEdit("ReportNameE");
    ReportParamCB = combo("ReportParamCB", true);
    ReportValueE = lineEdit("ReportValueE");
    ReportExprE = buttonEdit("ReportExprE");
    ReportP = makePanel(PropertiesGB, "ReportP",
                        {{label(6215), ReportNameE}, {label(6216), ReportParamCB}, {label(6217), ReportValueE},
                         {label(6218), ReportExprE}});
    ReportPageCB = combo("ReportPageCB", false);
    ReportPageParamCB = combo("ReportPageParamCB", true);
    ReportPageValueE = lineEdit("ReportPageValueE");
    ReportPageExprE = buttonEdit("ReportPageExprE");
    ReportPageP = makePanel(PropertiesGB, "ReportPageP",
                            {{label(6219), ReportPageCB}, {label(6216), ReportPageParamCB},
                             {label(6217), ReportPageValueE}, {label(6218), ReportPageExprE}});
    CustomE = lineEdit("CustomE");
    CustomExprE = buttonEdit("CustomExprE");
    CustomP = makePanel(PropertiesGB, "CustomP", {{label(6220), CustomE}, {label(6221), CustomExprE}});
    // The panels are in no layout of the group box. They lie on top of each other at one place,
    // and KindChanged leaves one of them visible. With 12 pixels on either side, the width of 276
    // fills the minimum width of 300 set above.
    for (QWidget *p : panels())
        p->setGeometry(12, 20, 276, 220);

    Hint1L = vdxTag(new QLabel(this), 6222);
    Hint2L = new QLabel(this);
    Hint2L->setObjectName(QStringLiteral("Hint2L"));
    Hint2L->setWordWrap(true);
    ModifyAppearanceCB = vdxTag(new QCheckBox(this), 6229);
    ModifyAppearanceCB->setObjectName(QStringLiteral("ModifyAppearanceCB"));
    OkB = vdxTag(new QPushButton(this), 1);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = vdxTag(new QPushButton(this), 2);
    CancelB->setObjectName(QStringLiteral("CancelB"));

    auto *top = new QHBoxLayout;
    top->addWidget(KindGB);
    top->addWidget(PropertiesGB, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ModifyAppearanceCB);
    bottom->addStretch(1);
    bottom->addWidget(OkB);
    bottom->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(Hint1L);
    main->addWidget(Hint2L);
    main->addLayout(bottom);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // The six expression buttons share one handler, which passes the present text to the
    // designer's expression dialog. ReportNameE is left out because its button picks a file.
    for (TvdxHyperlinkButtonEdit *e :
         {UrlExprE, PageNumberExprE, AnchorExprE, ReportExprE, ReportPageExprE, CustomExprE}) {
        connect(e->Button, &QToolButton::clicked, this, [this, e] {
            if (!m_designer)
                return;
            const QString result = m_designer->InsertExpression(e->text());
            // An empty result keeps the expression that was there, so this button cannot be used
            // to clear the edit.
            if (!result.isEmpty())
                e->setText(result);
        });
    }
    connect(ReportNameE->Button, &QToolButton::clicked, this, &TvdxHyperlinkEditorForm::ChooseReportFile);
    // One radio button has to be checked before UpdateResouces runs, since KindChanged shows a
    // panel and a hint only for a checked one. Both calls stand last because they reach into the
    // radios, the panels and Hint2L.
    UrlRB->setChecked(true);
    UpdateResouces();
}

// Hint2L carries no tag, as its text depends on the checked kind. KindChanged sets it again after
// the base class has renewed the other texts.
void TvdxHyperlinkEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    KindChanged();
}

TvdxHyperlinkEditorForm::~TvdxHyperlinkEditorForm() = default;

// The order is a contract: panels(), the object names in the constructor and the hints in
// KindChanged use the same positions. A new kind has to be put at the same index in each of them.
QList<QRadioButton *> TvdxHyperlinkEditorForm::radios() const
{
    return {UrlRB, PageNumberRB, AnchorRB, ReportRB, ReportPageRB, CustomRB};
}

QList<QWidget *> TvdxHyperlinkEditorForm::panels() const
{
    return {UrlP, PageNumberP, AnchorP, ReportP, ReportPageP, CustomP};
}

// Loads the file into a temporary report that is separate from the one being designed, so reading
// the variables does not touch the open design. An empty name returns at once without a load.
QStringList TvdxHyperlinkEditorForm::TemplateVariables(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    try {
        TvdxReport report;
        report.SetSilentMode(TvdxEngineOptions::simSilent);
        if (!report.LoadFromFile(fileName))
            return {};
        return variableNames(&report);
    } catch (...) {
        // Any failure to read leaves the list empty.
        return {};
    }
}

void TvdxHyperlinkEditorForm::showEvent(QShowEvent *event)
{
    TvdxBaseDialog::showEvent(event);
    // The flag keeps a second show, for example after the dialog was hidden, from overwriting what
    // the user has entered.
    if (!m_loaded)
        LoadHyperlink();
}

// Fills the lists first and then selects from them. Without a view the dialog stays on the kind
// that is checked, with its lists filled.
void TvdxHyperlinkEditorForm::LoadHyperlink()
{
    m_loaded = true;
    TvdxReport *report = m_designer ? m_designer->Report() : nullptr;
    ReportPageParamCB->clear();
    ReportPageParamCB->addItems(variableNames(report));
    ReportPageCB->clear();
    if (report) {
        TvdxPage *current = m_designer->Page();
        for (int i = 0; i < report->PagesCount(); ++i) {
            TvdxPage *page = report->Pages(i);
            // The page being designed is left out of the targets, and so are pages that are not
            // report pages, such as a data page.
            if (qobject_cast<TvdxReportPage *>(page) && page != current)
                ReportPageCB->addItem(page->Name());
        }
    }
    if (!View) {
        KindChanged();
        return;
    }
    const TvdxHyperlink *link = View->Hyperlink();
    // Each case checks its radio button and fills the fields of its own panel only. The other
    // panels keep what they have, and Commit does not read them.
    switch (link->Kind()) {
    case TvdxHyperlink::hkURL:
        UrlRB->setChecked(true);
        UrlE->setText(link->Value());
        UrlExprE->setText(link->Expression());
        break;
    case TvdxHyperlink::hkAnchor:
        AnchorRB->setChecked(true);
        AnchorE->setText(link->Value());
        AnchorExprE->setText(link->Expression());
        break;
    case TvdxHyperlink::hkPageNumber:
        PageNumberRB->setChecked(true);
        PageNumberE->setText(link->Value());
        PageNumberExprE->setText(link->Expression());
        break;
    case TvdxHyperlink::hkCustom:
        CustomRB->setChecked(true);
        CustomE->setText(link->Value());
        CustomExprE->setText(link->Expression());
        break;
    case TvdxHyperlink::hkDetailReport:
        ReportRB->setChecked(true);
        ReportNameE->setText(link->DetailReport());
        ReportParamCB->clear();
        ReportParamCB->addItems(TemplateVariables(link->DetailReport()));
        // The text is set after the items, because adding items to an empty combo box selects the
        // first one and would replace it. As the box is editable, a variable that is not in the
        // template is still shown.
        ReportParamCB->setEditText(link->ReportVariable());
        ReportValueE->setText(link->Value());
        ReportExprE->setText(link->Expression());
        break;
    case TvdxHyperlink::hkDetailPage:
        ReportPageRB->setChecked(true);
        // This box takes listed names only, so the page list above must be complete by now. A name
        // that is not found gives index -1, which leaves nothing selected.
        ReportPageCB->setCurrentIndex(ReportPageCB->findText(link->DetailPage()));
        ReportPageParamCB->setEditText(link->ReportVariable());
        ReportPageValueE->setText(link->Value());
        ReportPageExprE->setText(link->Expression());
        break;
    // No radio button stands for a view without a link, so the URL kind is offered and its fields
    // are left as they are.
    case TvdxHyperlink::hkNone:
        UrlRB->setChecked(true);
        break;
    }
    KindChanged();
}

// Goes through radios and panels by index and shows the panel whose radio button is checked. With
// AnchorRB checked the index is 2, so AnchorP becomes visible and the hint is resource 6225. The
// radio buttons share a parent and exclude each other, so one panel at most is visible.
void TvdxHyperlinkEditorForm::KindChanged()
{
    static const int hints[] = {6223, 6224, 6225, 6226, 6227, 6228};
    const QList<QRadioButton *> rbs = radios();
    const QList<QWidget *> ps = panels();
    for (int i = 0; i < rbs.size(); ++i) {
        ps[i]->move(12, 20);
        ps[i]->setVisible(rbs[i]->isChecked());
        if (rbs[i]->isChecked())
            Hint2L->setText(GetResStr(hints[i]));
    }
}

void TvdxHyperlinkEditorForm::ChooseReportFile()
{
    const QString file = vdUiProvider().OpenFileName(QString(), QString(), GetStringResources()->Get(2471));
    // A cancelled choice comes back as an empty name and leaves the report and its parameters
    // alone.
    if (file.isEmpty())
        return;
    ReportNameE->setText(file);
    // The old names belong to the previous template. They go even when the new file cannot be
    // read, in which case TemplateVariables adds nothing.
    ReportParamCB->clear();
    ReportParamCB->setEditText(QString());
    ReportParamCB->addItems(TemplateVariables(file));
}

// Writes only the checked kind. It may be called more than once: done calls it on OK and
// vdxEditHyperlink calls it again, and the flag turns the second call into nothing.
void TvdxHyperlinkEditorForm::Commit()
{
    if (!View || m_committed)
        return;
    m_committed = true;
    // Answered without being shown: the view's own values stay.
    if (!m_loaded)
        LoadHyperlink();
    TvdxHyperlink *link = View->Hyperlink();
    struct Simple {
        QRadioButton *rb;
        TvdxHyperlink::TvdxHyperlinkKind kind;
        QLineEdit *value;
        TvdxHyperlinkButtonEdit *expr;
    };
    // These four kinds differ only in their controls, so a table serves them. The two detail kinds
    // below also write a target and a report variable and are handled apart.
    const Simple simple[] = {{UrlRB, TvdxHyperlink::hkURL, UrlE, UrlExprE},
                             {PageNumberRB, TvdxHyperlink::hkPageNumber, PageNumberE, PageNumberExprE},
                             {AnchorRB, TvdxHyperlink::hkAnchor, AnchorE, AnchorExprE},
                             {CustomRB, TvdxHyperlink::hkCustom, CustomE, CustomExprE}};
    for (const Simple &s : simple)
        if (s.rb->isChecked()) {
            link->SetKind(s.kind);
            link->SetValue(s.value->text());
            link->SetExpression(s.expr->text());
        }
    if (ReportRB->isChecked()) {
        link->SetKind(TvdxHyperlink::hkDetailReport);
        link->SetDetailReport(ReportNameE->text());
        link->SetReportVariable(ReportParamCB->currentText());
        link->SetValue(ReportValueE->text());
        link->SetExpression(ReportExprE->text());
    } else if (ReportPageRB->isChecked()) {
        link->SetKind(TvdxHyperlink::hkDetailPage);
        link->SetDetailPage(ReportPageCB->currentText());
        link->SetReportVariable(ReportPageParamCB->currentText());
        link->SetValue(ReportPageValueE->text());
        link->SetExpression(ReportPageExprE->text());
        // A detail page prints only on demand.
        TvdxReport *report = m_designer ? m_designer->Report() : nullptr;
        // The cast lets only a report page through, so another object that happens to have the
        // name is not hidden.
        if (report && !link->DetailPage().isEmpty())
            if (auto *page = qobject_cast<TvdxReportPage *>(report->FindObject(link->DetailPage())))
                page->SetVisible(false);
    }
    // The cursor applies to a view of whatever class, the font only to memo views. The underline
    // is added to the present style with OR, so bold or italic text stays so.
    if (ModifyAppearanceCB->isChecked()) {
        View->SetCursor(HandPointCursor);
        if (qobject_cast<TvdxCustomMemoView *>(View)) {
            TvdFont *font = View->Font();
            font->SetColor(NavyColor);
            font->SetStyle(font->Style() | TvdFont::fsUnderline);
        }
    }
}

void TvdxHyperlinkEditorForm::done(int result)
{
    // QDialog's accept and reject both arrive here. The values are written before the base class
    // closes the dialog, so whoever waits for the close finds the hyperlink updated; a rejected
    // dialog writes nothing.
    if (result == QDialog::Accepted)
        Commit();
    TvdxBaseDialog::done(result);
}

bool vdxEditHyperlink(TvdxCustomDesigner *designer, TvdxView *view)
{
    TvdxHyperlinkEditorForm form(designer);
    // The view must be set before ShowModal, because showEvent loads the controls from it.
    form.View = view;
    if (vdUiProvider().ShowModal(form) != mrOk)
        return false;
    // This covers a UI provider that answers OK without the dialog passing through done. After a
    // normal OK the call does nothing.
    form.Commit();
    return true;
}
