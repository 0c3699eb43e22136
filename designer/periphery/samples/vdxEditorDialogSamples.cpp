/*
 * Builds one of five editor dialogs by name and fills it with sample content, so it can be shown
 * without a designer window. The picture, hyperlink and tab order dialogs can take their content
 * from a file and fall back to built-in content when it cannot be used. Report, designer and
 * signature objects sit in a SampleContent that becomes a child of the dialog, so the caller owns
 * a single pointer and deleting it frees the rest.
 */
#include "designer/periphery/samples/vdxEditorDialogSamples.h"

#include "core/vdGraphic.h"
#include "core/vdxVariables.h"
#include "designer/periphery/hyperlink/vdxHyperlinkEditor.h"
#include "designer/periphery/picture/vdxPictureEditor.h"
#include "designer/periphery/picture/vdxSignatureEditor.h"
#include "designer/periphery/regeditors/vdxRegEditorsDialog.h"
#include "designer/periphery/taborder/vdxTabOrderEditor.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_signature.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace vdxEditorDialogSamplesImpl {

// A designer without a window: enough for the dialogs' questions.
class SampleDesigner : public TvdxCustomDesigner {
public:
    explicit SampleDesigner(TvdxReport *report) : TvdxCustomDesigner(nullptr, report) {}
    // Hands the expression back unchanged, as if the user had accepted it without editing.
    QString InsertExpression(const QString &expr) override { return expr; }
    void ReloadObjects(bool) override {}
};

// Keeps a dialog's content alive exactly as long as the dialog.
class SampleContent : public QObject {
public:
    // As a child it is deleted by the dialog's base destructor, after the dialog class's own
    // destructor has run, so that destructor can still reach these objects.
    explicit SampleContent(QObject *dialog) : QObject(dialog) {}
    ~SampleContent() override
    {
        // The designer was built over the report, so it has to go first.
        designer.reset();
        signature.reset();
        report.reset();
    }
    std::unique_ptr<TvdxReport> report;
    std::unique_ptr<SampleDesigner> designer;
    std::unique_ptr<TvdxDigitalSignatureView> signature;
};

// Returns the loaded report if it has at least one page. An empty name, a failed load or a report
// without pages leads to the built-in one.
std::unique_ptr<TvdxReport> sampleReport(const QString &file)
{
    auto report = std::make_unique<TvdxReport>();
    report->SetSilentMode(TvdxEngineOptions::simSilent);
    if (!file.isEmpty() && report->LoadFromFile(file) && report->PagesCount() > 0)
        return report;
    // Drops whatever a failed or empty load left behind before the sample pages are added.
    report->Clear();
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto *band = new TvdxReportTitle(page);
    band->SetName(QStringLiteral("ReportTitle1"));
    band->SetBounds(0, 0, 700, 60);
    auto *memo = new TvdxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 10, 200, 20);
    memo->SetText(QStringLiteral("Invoice [InvoiceID]"));
    memo->Hyperlink()->SetKind(TvdxHyperlink::hkDetailPage);
    // Must match the name given to the second report page below, or the link points nowhere.
    memo->Hyperlink()->SetDetailPage(QStringLiteral("Details"));
    memo->Hyperlink()->SetReportVariable(QStringLiteral("InvoiceID"));
    memo->Hyperlink()->SetExpression(QStringLiteral("<InvoiceID>"));
    auto *details = new TvdxReportPage(report.get());
    details->SetName(QStringLiteral("Details"));
    auto *dialog = new TvdxDialogPage(report.get());
    dialog->SetName(QStringLiteral("DialogPage1"));
    // The name decides the widget: Label1 gets a QLabel and the other three a QLineEdit, so the
    // page mixes input fields with a control that takes no input.
    const char *controls[] = {"CustomerEdit", "Label1", "FromEdit", "ToEdit"};
    for (const char *name : controls) {
        auto *c = new TvdxDialogControl(dialog);
        c->SetName(QLatin1String(name));
        if (QLatin1String(name).startsWith(QLatin1String("Label")))
            c->SetControl(new QLabel);
        else
            c->SetControl(new QLineEdit);
    }
    report->Variables()->Add()->SetName(QStringLiteral(" Invoice"));
    // The memo's text and hyperlink refer to this name; rename them together.
    report->Variables()->Add()->SetName(QStringLiteral("InvoiceID"));
    report->Variables()->Add()->SetName(QStringLiteral("Customer"));
    return report;
}

// Finds the first page that is, or is not, a dialog page. If none matches, the first page of the
// other kind is returned, so a loaded report without dialog pages still gives the tab order editor
// a page. The result is null just for a report with no pages.
TvdxPage *firstPageOf(TvdxReport *report, bool dialog)
{
    for (int i = 0; i < report->PagesCount(); ++i)
        if (bool(qobject_cast<TvdxDialogPage *>(report->Pages(i))) == dialog)
            return report->Pages(i);
    return report->PagesCount() > 0 ? report->Pages(0) : nullptr;
}

// Decodes the file if possible; a missing, unreadable or undecodable one gives a 160 by 100
// gradient.
std::unique_ptr<TGraphic> samplePicture(const QString &file)
{
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            if (auto g = TvdxPictureEditorForm::DecodePicture(f.readAll()))
                return g;
    }
    QImage img(160, 100, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient grad(0, 0, 160, 100);
    grad.setColorAt(0, QColor(0x1F, 0x4E, 0x96));
    grad.setColorAt(1, QColor(0xF2, 0xA9, 0x00));
    p.fillRect(img.rect(), grad);
    // Painting must be finished before the image is saved below.
    p.end();
    QByteArray png;
    // Goes through PNG bytes so that the gradient becomes a TGraphic by the same decoder as a real
    // file.
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "PNG");
    return TvdxPictureEditorForm::DecodePicture(png);
}

// Takes the dialog off the designer it was created over.
void detach(QDialog *dialog)
{
    // Passing the current flags keeps the window type and hints, which setParent with a parent
    // alone would reset.
    dialog->setParent(nullptr, dialog->windowFlags());
}

} // namespace vdxEditorDialogSamplesImpl

using namespace vdxEditorDialogSamplesImpl;

// Keep in step with the names compared in vdxCreateEditorDialogSample.
QString vdxEditorDialogSampleNames()
{
    return QStringLiteral("hyperlink, picture, signature, taborder, regeditors");
}

// The file is a picture for "picture" and a report for "hyperlink" and "taborder"; the other two
// ignore it. An unknown name gives null.
std::unique_ptr<QDialog> vdxCreateEditorDialogSample(const QString &name, const QString &file)
{
    // With no registry passed, this sample edits the process-wide one, so changes made in it last
    // beyond the dialog.
    if (name == QLatin1String("regeditors"))
        return std::make_unique<TvdxRegEditorsDialog>();
    if (name == QLatin1String("picture")) {
        auto form = std::make_unique<TvdxPictureEditorForm>();
        form->Image()->SetGraphicOwned(samplePicture(file));
        form->UpdateStatus();
        return form;
    }
    if (name == QLatin1String("signature")) {
        auto form = std::make_unique<TvdxSignatureEditorForm>();
        // Already owned by the form through its parent, so no release is needed here.
        auto *content = new SampleContent(form.get());
        content->signature = std::make_unique<TvdxDigitalSignatureView>();
        TvdxDigitalSignatureView *s = content->signature.get();
        s->SetName(QStringLiteral("DigitalSignature1"));
        s->SetKind(TvdxDigitalSignatureView::skVisible);
        s->SetIsDesigning(true);
        s->SetBounds(0, 0, 480, 160);
        s->Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);
        s->SetCustomizable(true);
        s->CommonName = QStringLiteral("Jane Example");
        s->Reason = QStringLiteral("Approved");
        s->Location = QStringLiteral("Example City");
        // Comes last because the form edits a copy: properties set on the signature afterwards
        // would not show in it.
        form->SetSignature(s);
        return form;
    }
    if (name != QLatin1String("hyperlink") && name != QLatin1String("taborder"))
        return nullptr;
    // Has no parent yet, so the unique_ptr frees it if building the dialog throws.
    auto content = std::make_unique<SampleContent>(nullptr);
    content->report = sampleReport(file);
    content->designer = std::make_unique<SampleDesigner>(content->report.get());
    std::unique_ptr<QDialog> dialog;
    if (name == QLatin1String("hyperlink")) {
        content->designer->SetPage(firstPageOf(content->report.get(), false));
        auto form = std::make_unique<TvdxHyperlinkEditorForm>(content->designer.get());
        // Takes the first view in the report; if there is none, View is set to null.
        TvdxComponent *target = nullptr;
        for (TvdxComponent *c : content->report->AllObjects())
            if (qobject_cast<TvdxView *>(c)) {
                target = c;
                break;
            }
        form->View = static_cast<TvdxView *>(target);
        dialog = std::move(form);
    } else {
        content->designer->SetPage(firstPageOf(content->report.get(), true));
        dialog = std::make_unique<TvdxTabOrderEditorForm>(content->designer.get());
    }
    // Detaching comes before the content is handed over: the content owns the designer, so a
    // dialog still parented to that designer would close an ownership loop.
    detach(dialog.get());
    content.release()->setParent(dialog.get());
    return dialog;
}
