/*
 * Builds the report settings dialog, fills it from the designer's report and writes the edited
 * values back on OK. The constructor makes the controls, then calls UpdateResouces for the texts
 * and FormShow for the values, so both need the controls in place. OK goes through accept to done,
 * which runs commit and keeps the dialog open when that returns false. commit writes the printing
 * and engine options first, lets changeInheritance detach or inherit the report next, and writes
 * the descriptive data last. When the inheritance change fails, commit loads the report again from
 * a stream saved beforehand.
 */
#include "designer/editors/report/vdxReportEditorForm.h"

#include "core/vdFormatSettings.h"
#include "core/vdGraphic.h"
#include "core/vdImageList.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "designer/shell/vdxDesgn.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "preview/vdxPrinters.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vdxReportEditorFormImpl {

// Makes an empty label and appends it to the list. UpdateResouces hands out texts by position in
// that list, so the order of these calls in the constructor decides which label gets which text.
QLabel *reportEdLabel(QWidget *parent, QList<QLabel *> &labels)
{
    auto *l = new QLabel(parent);
    labels << l;
    return l;
}

QLineEdit *reportEdEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// A strict integer: digits with an optional sign, nothing else.
bool reportEdInteger(const QString &text, int &value)
{
    // Blanks around the number are dropped first, so " 3 " gives 3, while "3.5", "3a" and an empty
    // text leave ok false and value 0.
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace vdxReportEditorFormImpl

using namespace vdxReportEditorFormImpl;

// Without a printers argument the global printer list is used. The designer is also the dialog's
// parent widget and may be null; there is no report then, FormShow returns early and OK closes
// without writing.
TvdxReportEditorForm::TvdxReportEditorForm(TvdxCustomDesigner *designer, TvdxPrinters *printers)
    : TvdxBaseDialog(designer), m_designer(designer), m_printers(printers ? printers : vdxGlobalPrinters()),
      m_picture(std::make_unique<TPicture>())
{
    setObjectName(QStringLiteral("vdxReportEditorForm"));
    m_report = designer ? designer->Report() : nullptr;
    Tabs = new QTabWidget(this);
    auto *general = new QWidget;
    auto *inherit = new QWidget;
    auto *describe = new QWidget;
    Tabs->addTab(general, QString());
    Tabs->addTab(inherit, QString());
    Tabs->addTab(describe, QString());

    PrintersLB = new QListWidget(general);
    PrintersLB->setObjectName(QStringLiteral("PrintersLB"));
    CopiesE = reportEdEdit(general, "CopiesE");
    CollateCB = new QCheckBox(general);
    DoublePassCB = new QCheckBox(general);
    PrintIfEmptyCB = new QCheckBox(general);
    PasswordE = reportEdEdit(general, "PasswordE");
    PasswordE->setEchoMode(QLineEdit::Password);
    auto *g = new QGridLayout(general);
    g->addWidget(reportEdLabel(general, Labels), 0, 0, 1, 2); // printer
    g->addWidget(PrintersLB, 1, 0, 1, 2);
    g->addWidget(reportEdLabel(general, Labels), 2, 0); // copies
    g->addWidget(CopiesE, 2, 1);
    g->addWidget(CollateCB, 3, 0, 1, 2);
    g->addWidget(reportEdLabel(general, Labels), 4, 0, 1, 2); // general
    g->addWidget(DoublePassCB, 5, 0, 1, 2);
    g->addWidget(PrintIfEmptyCB, 6, 0, 1, 2);
    g->addWidget(reportEdLabel(general, Labels), 7, 0); // password
    g->addWidget(PasswordE, 7, 1);

    InheritStateL = new QLabel(inherit);
    InheritStateL->setObjectName(QStringLiteral("InheritStateL"));
    DontChangeRB = new QRadioButton(inherit);
    DetachRB = new QRadioButton(inherit);
    InheritRB = new QRadioButton(inherit);
    // With this choice kept, commit skips the saved copy, the inheritance change and the
    // designer's reload.
    DontChangeRB->setChecked(true);
    InheritLV = new QListWidget(inherit);
    InheritLV->setObjectName(QStringLiteral("InheritLV"));
    InheritLV->setViewMode(QListView::IconMode);
    PathE = reportEdEdit(inherit, "PathE");
    // The dialog gets the path edit's keys before the edit does, which lets eventFilter turn Enter
    // into loading that folder's templates.
    PathE->installEventFilter(this);
    BrowseB = new QToolButton(inherit);
    BrowseB->setText(QStringLiteral("\u2026"));
    auto *iv = new QVBoxLayout(inherit);
    iv->addWidget(InheritStateL);
    iv->addWidget(DontChangeRB);
    iv->addWidget(DetachRB);
    iv->addWidget(InheritRB);
    iv->addWidget(InheritLV, 1);
    auto *path = new QHBoxLayout;
    path->addWidget(reportEdLabel(inherit, Labels)); // templates path
    path->addWidget(PathE, 1);
    path->addWidget(BrowseB);
    iv->addLayout(path);

    NameE = reportEdEdit(describe, "NameE");
    AuthorE = reportEdEdit(describe, "AuthorE");
    DescriptionE = new QPlainTextEdit(describe);
    DescriptionE->setObjectName(QStringLiteral("DescriptionE"));
    // The image is tied to the dialog's own m_picture. The picture button edits that same object,
    // so a repaint is enough to show the result.
    PictureImg = new TvdxPictureEditorImage(m_picture.get(), describe);
    PictureImg->setFixedSize(64, 64);
    PictureB = new QToolButton(describe);
    PictureB->setObjectName(QStringLiteral("PictureB"));
    PictureB->setText(QStringLiteral("\u2026"));
    MajorE = reportEdEdit(describe, "MajorE");
    MinorE = reportEdEdit(describe, "MinorE");
    ReleaseE = reportEdEdit(describe, "ReleaseE");
    BuildE = reportEdEdit(describe, "BuildE");
    Created1L = new QLabel(describe);
    Modified1L = new QLabel(describe);
    auto *d = new QGridLayout(describe);
    d->addWidget(reportEdLabel(describe, Labels), 0, 0); // name
    d->addWidget(NameE, 0, 1, 1, 3);
    d->addWidget(reportEdLabel(describe, Labels), 1, 0); // author
    d->addWidget(AuthorE, 1, 1, 1, 3);
    d->addWidget(reportEdLabel(describe, Labels), 2, 0); // description
    d->addWidget(DescriptionE, 2, 1, 1, 2);
    auto *picture = new QVBoxLayout;
    picture->addWidget(PictureImg);
    picture->addWidget(PictureB);
    picture->addStretch();
    d->addLayout(picture, 2, 3);
    d->addWidget(reportEdLabel(describe, Labels), 3, 0); // version
    auto *version = new QHBoxLayout;
    for (QLineEdit *e : {MajorE, MinorE, ReleaseE, BuildE})
        version->addWidget(e);
    d->addLayout(version, 3, 1, 1, 3);
    d->addWidget(reportEdLabel(describe, Labels), 4, 0); // created
    d->addWidget(Created1L, 4, 1, 1, 3);
    d->addWidget(reportEdLabel(describe, Labels), 5, 0); // modified
    d->addWidget(Modified1L, 5, 1, 1, 3);

    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Tabs, 1);
    main->addLayout(buttons);
    resize(420, 440);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // On the inheritance page Enter reaches the path edit.
    connect(Tabs, &QTabWidget::currentChanged, this, [this](int i) { OkB->setDefault(i != 1); });
    connect(PictureB, &QToolButton::clicked, this, [this] {
        if (vdxEditPicture(m_picture.get(), m_designer ? static_cast<QWidget *>(m_designer) : this))
            PictureImg->update();
    });
    connect(BrowseB, &QToolButton::clicked, this, [this] {
        // An empty result means the user cancelled, and the current folder stays.
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"), PathE->text());
        if (!dir.isEmpty())
            setTemplatePath(dir);
    });
    UpdateResouces();
    FormShow();
}

// The default printer row, the port wording and the inheritance state also come from resources but
// are set in FormShow, so calling this alone leaves them as they were.
void TvdxReportEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(4700));
    Tabs->setTabText(0, GetResStr(4701));
    Tabs->setTabText(1, GetResStr(4702));
    Tabs->setTabText(2, GetResStr(4703));
    // Labels in the order made: printer, copies, general, password, path,
    // name, author, description, version, created, modified.
    const int keys[] = {4704, 4705, 4706, 4707, 4729, 4708, 4709, 4710, 4711, 4712, 4713};
    // Pairs labels and keys by index and stops at the shorter list. Labels[4], the templates path,
    // gets keys[4], which is 4729. A label added in the constructor needs its key at the same
    // position here, or the texts after it shift by one.
    for (int i = 0; i < Labels.size() && i < int(std::size(keys)); ++i)
        Labels[i]->setText(GetResStr(keys[i]));
    CollateCB->setText(GetResStr(4714));
    DoublePassCB->setText(GetResStr(4715));
    PrintIfEmptyCB->setText(GetResStr(4716));
    BrowseB->setToolTip(GetResStr(4728));
    DontChangeRB->setText(GetResStr(4725));
    DetachRB->setText(GetResStr(4726));
    InheritRB->setText(GetResStr(4727));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// Can be run again: the lists are cleared before they are filled, and edits in the controls it
// sets are overwritten with the report's values.
void TvdxReportEditorForm::FormShow()
{
    if (!m_report)
        return;
    PrintersLB->clear();
    // The default printer takes row 0, so printer i of m_printers ends up in row i + 1.
    PrintersLB->addItem(GetResStrByName(QStringLiteral("prDefault")));
    for (int i = 0; i < m_printers->Count(); ++i) {
        TvdxCustomPrinter *p = m_printers->Items(i);
        QString text = p->Name();
        if (!p->Port().isEmpty())
            text += QLatin1Char(' ') + GetResStrByName(QStringLiteral("rePrnOnPort")) + QLatin1Char(' ') + p->Port();
        // The list owns the row. Its text may include the port, but its user data holds the bare
        // name, which is what gets compared below and stored by commit. A printer "Laser" on port
        // "LPT1" shows both, yet is saved as "Laser".
        auto *row = new QListWidgetItem(text, PrintersLB);
        row->setData(Qt::UserRole, p->Name());
    }
    // The default row has no printer object behind it, so its own text serves as the name to
    // compare and store.
    PrintersLB->item(0)->setData(Qt::UserRole, PrintersLB->item(0)->text());
    // Every row carries the printer picture.
    const QIcon printerIcon = GetImageResources()->PreviewButtonImages()->Icon(2);
    for (int i = 0; i < PrintersLB->count(); ++i)
        PrintersLB->item(i)->setIcon(printerIcon);
    // When no row matches the report's printer, none is made current here; commit writes a printer
    // only if there is a current row.
    const QString printer = m_report->PrintOptions()->Printer();
    for (int i = 0; i < PrintersLB->count(); ++i)
        if (PrintersLB->item(i)->data(Qt::UserRole).toString() == printer)
            PrintersLB->setCurrentRow(i);
    CollateCB->setChecked(m_report->PrintOptions()->Collate());
    CopiesE->setText(QString::number(m_report->PrintOptions()->Copies()));
    DoublePassCB->setChecked(m_report->EngineOptions()->DoublePass());
    PrintIfEmptyCB->setChecked(m_report->EngineOptions()->PrintIfEmpty());
    TvdxReportOptions *o = m_report->ReportOptions();
    // A hidden password is not shown: the edit is emptied, greyed and disabled. commit makes the
    // same test and leaves the password alone, since writing the empty edit would wipe it.
    if (!o->HiddenPassword().isEmpty()) {
        PasswordE->setEnabled(false);
        QPalette pal = PasswordE->palette();
        pal.setColor(QPalette::Base, QColor(128, 128, 128));
        PasswordE->setPalette(pal);
        PasswordE->clear();
    } else {
        PasswordE->setText(o->Password());
    }
    // A parent name made of blanks counts as no parent. Detaching is offered only when there is
    // one.
    const QString parent = m_report->ParentReport().trimmed();
    if (!parent.isEmpty()) {
        InheritStateL->setText(GetResStrByName(QStringLiteral("riInherited")).replace(QLatin1String("%s"), parent));
        DetachRB->setEnabled(true);
    } else {
        InheritStateL->setText(GetResStrByName(QStringLiteral("riNotInherited")));
        DetachRB->setEnabled(false);
    }
    FillTemplates();
    m_picture->SetGraphic(o->Picture() ? o->Picture()->Graphic() : nullptr);
    PictureImg->update();
    NameE->setText(o->Name());
    AuthorE->setText(o->Author());
    DescriptionE->setPlainText(o->Description().join(QLatin1Char('\n')));
    MajorE->setText(o->VersionMajor());
    MinorE->setText(o->VersionMinor());
    ReleaseE->setText(o->VersionRelease());
    BuildE->setText(o->VersionBuild());
    Created1L->setText(DateTimeToStr(o->CreateDate()));
    Modified1L->setText(DateTimeToStr(o->LastChange()));
}

// Reads the template folder and its files from the designer window and rebuilds the list. With a
// designer that is not a TvdxDesignerForm the list ends up empty and the path edit keeps its text.
void TvdxReportEditorForm::FillTemplates()
{
    auto *window = qobject_cast<TvdxDesignerForm *>(m_designer);
    m_templates.clear();
    if (window) {
        PathE->setText(window->TemplatePath());
        window->GetTemplateList(m_templates);
    }
    // Sorting has to come before the rows are made, because each row stores its index into
    // m_templates. Sorting afterwards would make rows point at other templates.
    m_templates.sort();
    InheritLV->clear();
    for (int i = 0; i < m_templates.size(); ++i) {
        // The row shows the file name without its folder; changeInheritance gets the full entry
        // back through the stored index.
        auto *item = new QListWidgetItem(QFileInfo(m_templates[i]).fileName(), InheritLV);
        item->setData(Qt::UserRole, i);
    }
}

// Hands a new folder to the designer window and lists its templates. The window holds the path,
// and FillTemplates reads it back into the edit.
void TvdxReportEditorForm::setTemplatePath(const QString &path)
{
    auto *window = qobject_cast<TvdxDesignerForm *>(m_designer);
    // A path that is not an existing folder is ignored: the window's folder and the list stay, and
    // so does the typed text.
    if (!window || !QFileInfo(path).isDir())
        return;
    window->SetTemplatePath(path);
    FillTemplates();
}

bool TvdxReportEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PathE && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            setTemplatePath(PathE->text());
            // Reporting the key as handled keeps Enter from travelling on to the edit and the
            // dialog, where it could press a button.
            return true;
        }
    }
    return TvdxBaseDialog::eventFilter(watched, event);
}

// Carries out the choice on the inheritance page. commit takes an empty result as success, so each
// failure has to yield some text.
QString TvdxReportEditorForm::changeInheritance()
{
    if (DontChangeRB->isChecked())
        return QString();
    QString error;
    if (m_designer)
        m_designer->Lock();
    try {
        // Detaching and inheriting both begin by clearing the parent; for detaching this is the
        // whole change.
        m_report->SetParentReport(QString());
        if (InheritRB->isChecked() && InheritLV->currentItem()) {
            // The row's data is an index into the sorted m_templates. value() returns an empty
            // string for an index outside the list instead of failing.
            const QString path = m_templates.value(InheritLV->currentItem()->data(Qt::UserRole).toInt());
            // Old errors are cleared so that those read after a failed attempt belong to this
            // attempt.
            m_report->ClearErrors();
            // A failure that left no error text gets a general message naming the template.
            // Several errors are joined, one to a line.
            if (!m_report->InheritFromTemplate(path, TvdxReport::imDefault))
                error = m_report->Errors().isEmpty() ? QStringLiteral("Cannot inherit from \"%1\"").arg(path)
                                                     : m_report->Errors().join(QLatin1Char('\n'));
        }
    } catch (const Exception &e) {
        // An exception becomes the same kind of error text, so commit has one way to handle
        // failure.
        error = e.message();
    }
    return error;
}

// Writes the controls to the report and returns false when the dialog has to stay open. The number
// is checked before the first setter runs, so a bad copies value changes nothing.
bool TvdxReportEditorForm::commit()
{
    int copies = 0;
    if (!reportEdInteger(CopiesE->text(), copies)) {
        ShowErrorMsg(QStringLiteral("'%1' is not a valid integer value").arg(CopiesE->text()));
        // Brings the page with the bad value to the front first, so that the edit is visible when
        // it gets the focus.
        Tabs->setCurrentIndex(0);
        CopiesE->setFocus();
        return false;
    }
    // The report as it is, to come back to when the inheritance change fails.
    QBuffer before;
    before.open(QIODevice::WriteOnly);
    // Taken before the setters below run, so the copy still holds the old printing and engine
    // options too. With the inheritance left alone changeInheritance returns no error, and no copy
    // is needed.
    if (!DontChangeRB->isChecked())
        m_report->SaveToStream(before);
    TvdxPrintOptions *p = m_report->PrintOptions();
    // Without a current row the report's printer stays as it was. Otherwise the name is stored
    // first and SelectPrinter is called after it.
    if (QListWidgetItem *row = PrintersLB->currentItem()) {
        p->SetPrinter(row->data(Qt::UserRole).toString());
        m_report->SelectPrinter();
    }
    p->SetCollate(CollateCB->isChecked());
    p->SetCopies(copies);
    m_report->EngineOptions()->SetDoublePass(DoublePassCB->isChecked());
    m_report->EngineOptions()->SetPrintIfEmpty(PrintIfEmptyCB->isChecked());
    // The same test as in FormShow: with a hidden password the edit was disabled and emptied, and
    // its text means nothing.
    if (m_report->ReportOptions()->HiddenPassword().isEmpty())
        m_report->ReportOptions()->SetPassword(PasswordE->text());
    const QString error = changeInheritance();
    if (!error.isEmpty()) {
        // Nothing half done: not detached, no other setting changed.
        QBuffer in(&before.buffer());
        in.open(QIODevice::ReadOnly);
        // Its own copy: no password asked for.
        const bool reloading = m_report->Reloading();
        // The flag's former value is kept and put back after the load, also when the load throws
        // an Exception, since the handler lets control run on to that line.
        m_report->SetReloading(true);
        try {
            m_report->LoadFromStream(in);
        } catch (const Exception &) {
        }
        m_report->SetReloading(reloading);
    }
    // Runs after a failed change as well as a good one, because the report was then loaded again
    // from the copy. It comes before the message, so the designer is up to date while the error is
    // shown.
    if (!DontChangeRB->isChecked() && m_designer)
        m_designer->ReloadReport();
    if (!error.isEmpty()) {
        ShowErrorMsg(error);
        return false;
    }
    // From here on nothing can refuse the dialog. These values wait for the inheritance change to
    // succeed, so a failed one leaves them in the controls only.
    TvdxReportOptions *o = m_report->ReportOptions();
    o->SetName(NameE->text());
    o->SetAuthor(AuthorE->text());
    // Splits at the line breaks FormShow joined with: three lines went in with two breaks and come
    // back as three.
    o->SetDescription(DescriptionE->toPlainText().split(QLatin1Char('\n')));
    o->SetVersionMajor(MajorE->text());
    o->SetVersionMinor(MinorE->text());
    o->SetVersionRelease(ReleaseE->text());
    o->SetVersionBuild(BuildE->text());
    // Up to this call the picture chosen in the dialog is held in m_picture and not set in the
    // report.
    o->SetPicture(m_picture.get());
    return true;
}

// accept and reject both end here. Returning without the base call is what keeps the dialog open
// after a failed commit; Cancel and a dialog without a report go straight to the base.
void TvdxReportEditorForm::done(int result)
{
    if (result == QDialog::Accepted && m_report && !commit())
        return;
    TvdxBaseDialog::done(result);
}
