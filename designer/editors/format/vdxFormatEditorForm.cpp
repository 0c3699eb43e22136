/*
 * Edits the display formats of a memo, one for each bracketed expression in its text. SetMemo
 * notes the memo and its text; showing the dialog runs ShowStep, which pairs expressions and
 * formats by position in the private collection m_formats and loads the first pair. The controls
 * always describe m_current, so storeFormat has to run before m_current moves to another format.
 * The memo itself changes only in Commit, which done calls on OK.
 */
#include "designer/editors/format/vdxFormatEditorForm.h"

#include "core/vdResources.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_memo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vdxFormatEditorFormImpl {

// List position is the format's Kind.
const char *const CategoryKeys[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};

// The part after the first ";" of a sample entry.
QString formatPart(const QString &entry)
{
    // Only the first semicolon separates, so "12.50;a;b" gives "a;b". An entry without one has no
    // format and gives an empty string.
    const qsizetype i = entry.indexOf(u';');
    return i < 0 ? QString() : entry.mid(i + 1, 255);
}

QString samplePart(const QString &entry)
{
    // An entry without a semicolon is all sample text.
    const qsizetype i = entry.indexOf(u';');
    return i < 0 ? entry : entry.left(i);
}

} // namespace vdxFormatEditorFormImpl

using namespace vdxFormatEditorFormImpl;

// "[,]" gives "[" and "]". Without a comma the open token is empty and the whole string becomes
// the close token, which makes vdxScanExpressions find nothing.
void vdxSplitExpressionDelimiters(const QString &delimiters, QString &openToken, QString &closeToken)
{
    const qsizetype comma = delimiters.indexOf(u',');
    openToken = comma < 0 ? QString() : delimiters.left(comma);
    closeToken = delimiters.mid(comma + 1, 255);
}

// Returns the expressions in text order with their tokens and keeps duplicates, because the
// position of an expression selects its format. "[a] + [b]" with "[" and "]" gives "[a]" and
// "[b]".
QStringList vdxScanExpressions(const QString &text, const QString &openToken, const QString &closeToken)
{
    QStringList result;
    // An empty token would match everywhere and never advance.
    if (openToken.isEmpty() || closeToken.isEmpty())
        return result;
    qsizetype pos = text.indexOf(openToken);
    while (pos >= 0) {
        // GetBracketedText reports through these variables, which are int, so the qsizetype
        // position is copied first.
        int start = int(pos);
        int end = start;
        const QString expr = GetBracketedText(text, openToken, closeToken, start, end);
        // An end that did not move means no bracketed text was found; the scan stops there and
        // keeps what it has.
        if (end == start)
            break;
        result.append(openToken + expr + closeToken);
        // The expression with its tokens is done with; inner tokens start nothing.
        pos = text.indexOf(openToken, qsizetype(end) + 1);
    }
    return result;
}

TvdxFormatEditorForm::TvdxFormatEditorForm(QWidget *parent)
    : TvdxBaseDialog(parent), m_formats(std::make_unique<TvdxFormatCollection>())
{
    setObjectName(QStringLiteral("vdxFormatEditorForm"));
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ExpressionL = new QLabel(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    CategoryL = new QLabel(this);
    CategoryLB = new QListWidget(this);
    CategoryLB->setObjectName(QStringLiteral("CategoryLB"));
    FormatL = new QLabel(this);
    FormatLB = new QListWidget(this);
    FormatLB->setObjectName(QStringLiteral("FormatLB"));
    FormatStrL = new QLabel(GroupBox1);
    FormatE = new QLineEdit(GroupBox1);
    FormatE->setObjectName(QStringLiteral("FormatE"));
    SeparatorL = new QLabel(GroupBox1);
    SeparatorE = new QLineEdit(GroupBox1);
    SeparatorE->setObjectName(QStringLiteral("SeparatorE"));
    SeparatorE->setText(QStringLiteral(","));
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    auto *box = new QGridLayout(GroupBox1);
    box->addWidget(FormatStrL, 0, 0);
    box->addWidget(FormatE, 0, 1);
    box->addWidget(SeparatorL, 1, 0);
    box->addWidget(SeparatorE, 1, 1);

    auto *grid = new QGridLayout;
    grid->addWidget(ExpressionL, 0, 0, 1, 2);
    grid->addWidget(ComboBox1, 1, 0, 1, 2);
    grid->addWidget(CategoryL, 2, 0);
    grid->addWidget(FormatL, 2, 1);
    grid->addWidget(CategoryLB, 3, 0);
    grid->addWidget(FormatLB, 3, 1);
    grid->addWidget(GroupBox1, 4, 0, 1, 2);
    // Only the sample column has a stretch factor, so it takes the extra width when the dialog
    // grows.
    grid->setColumnStretch(1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // Reacts to the current row, so the keyboard works as well as the mouse. m_updating keeps it
    // quiet while ShowStep and showFormat change the list.
    connect(CategoryLB, &QListWidget::currentRowChanged, this, [this](int) {
        if (!m_updating)
            categoryClick();
    });
    // itemClicked comes from the user only. When showFormat selects a row in code, the format text
    // is therefore not overwritten.
    connect(FormatLB, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item)
            FormatE->setText(item->data(Qt::UserRole).toString());
    });
    // activated is emitted for a user's choice and not for setCurrentIndex, so ShowStep can select
    // the first expression without triggering a store.
    connect(ComboBox1, &QComboBox::activated, this, &TvdxFormatEditorForm::expressionChosen);
    UpdateResouces();
    resize(420, 360);
}

TvdxFormatEditorForm::~TvdxFormatEditorForm() = default;

void TvdxFormatEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(4500));
    CategoryL->setText(GetResStr(4501));
    FormatL->setText(GetResStr(4502));
    FormatStrL->setText(GetResStr(4503));
    SeparatorL->setText(GetResStr(4504));
    ExpressionL->setText(GetResStr(4401));
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// The format and separator edits come along as children of GroupBox1. The OK and Cancel buttons
// are left out.
QList<QWidget *> TvdxFormatEditorForm::HostedControls() const
{
    return {CategoryL, CategoryLB, FormatL, FormatLB, GroupBox1, ComboBox1, ExpressionL};
}

// Keeps a plain pointer, so the memo must stay alive until Commit. Clearing m_copied makes the
// next collectExpressions load this memo's formats.
void TvdxFormatEditorForm::SetMemo(TvdxCustomMemoView *memo)
{
    m_memo = memo;
    m_memoText = memo ? memo->Text() : QString();
    m_copied = false;
}

void TvdxFormatEditorForm::showEvent(QShowEvent *event)
{
    TvdxBaseDialog::showEvent(event);
    ShowStep();
}

void TvdxFormatEditorForm::collectExpressions()
{
    // The memo's formats are copied once per SetMemo; a later ShowStep would otherwise throw away
    // edits already stored in m_formats.
    if (!m_copied) {
        if (m_memo)
            m_formats->Assign(m_memo->Formats());
        else
            m_formats->Clear();
        m_copied = true;
    }
    ComboBox1->clear();
    QString openToken, closeToken;
    if (m_memo)
        vdxSplitExpressionDelimiters(m_memo->ExpressionDelimiters(), openToken, closeToken);
    const QStringList found = vdxScanExpressions(m_memoText, openToken, closeToken);
    for (int i = 0; i < found.size(); ++i) {
        // Missing formats are added as the expressions are counted: three expressions and one
        // stored format add two. The item's data is the index of its format.
        if (i >= m_formats->Count())
            m_formats->AddFormat();
        ComboBox1->addItem(found.at(i), i);
    }
    // Surplus formats go from the end, so the remaining ones keep their expressions. With no
    // expressions this empties the collection, and the branch below adds one back, so at least one
    // format always exists on return.
    while (m_formats->Count() > found.size())
        m_formats->Delete(m_formats->Count() - 1);

    const bool any = !found.isEmpty();
    ComboBox1->setEnabled(any);
    ExpressionL->setEnabled(any);
    if (!any) {
        // No expression: the memo's display format, read without creating one.
        TvdxFormat *f = m_formats->AddFormat();
        if (m_memo && m_memo->Formats()->Count() > 0)
            f->Assign(m_memo->Formats()->GetItem(0));
    }
}

void TvdxFormatEditorForm::ShowStep()
{
    collectExpressions();
    // Clearing and filling the list can change its current row, which would run categoryClick
    // halfway through.
    m_updating = true;
    CategoryLB->clear();
    for (const char *key : CategoryKeys)
        CategoryLB->addItem(GetResStrByName(QLatin1String(key)));
    m_updating = false;
    if (ComboBox1->count() > 0)
        ComboBox1->setCurrentIndex(0);
    // Fetched again each time because collectExpressions may have deleted the format m_current
    // pointed to. Item 0 exists even for a memo without expressions.
    m_current = m_formats->GetItem(0);
    showFormat();
}

// Fills the sample list for the selected category. Text, row 0, needs no format string, and only
// numbers, row 1, use a decimal separator, so the edits are enabled to match.
void TvdxFormatEditorForm::categoryClick()
{
    FormatLB->clear();
    const int cat = CategoryLB->currentRow();
    FormatE->setEnabled(cat > 0);
    FormatStrL->setEnabled(cat > 0);
    SeparatorE->setEnabled(cat == 1);
    SeparatorL->setEnabled(cat == 1);
    // Text has no samples, and the test also keeps the index into CategoryKeys valid when no row
    // is selected.
    if (cat < 1 || cat > 3)
        return;
    TvdStringResources *res = GetResources();
    // Samples are looked up by name, for numbers fkNumber1 to fkNumber10. A missing one is skipped
    // and does not end the search, so gaps are allowed.
    for (int i = 1; i <= 10; ++i) {
        const QString key = QLatin1String(CategoryKeys[cat]) + QString::number(i);
        if (!res->Contains(key))
            continue;
        const QString entry = res->Get(key);
        auto *item = new QListWidgetItem(samplePart(entry), FormatLB);
        item->setData(Qt::UserRole, formatPart(entry));
    }
}

void TvdxFormatEditorForm::showFormat()
{
    if (!m_current)
        return;
    // The signal is held off and categoryClick is called directly, since an unchanged row emits
    // nothing and the samples would not be refilled.
    m_updating = true;
    CategoryLB->setCurrentRow(int(m_current->Kind()));
    m_updating = false;
    categoryClick();
    // Several rows may share a format: the last one stays selected.
    for (int i = 0; i < FormatLB->count(); ++i)
        if (FormatLB->item(i)->data(Qt::UserRole).toString() == m_current->FormatStr())
            FormatLB->setCurrentRow(i);
    FormatE->setText(m_current->FormatStr());
    SeparatorE->setText(m_current->DecimalSeparator());
}

// Writes the controls back into m_current, the reverse of showFormat.
void TvdxFormatEditorForm::storeFormat()
{
    if (!m_current)
        return;
    // With no row selected currentRow is -1, which is bounded to 0 and stored as text.
    const int cat = qBound(0, CategoryLB->currentRow(), 3);
    m_current->SetKind(TvdxFormat::TvdxFormatKind(cat));
    m_current->SetFormatStr(cat == 0 ? QString() : FormatE->text());
    const QString sep = SeparatorE->text();
    // Only the first character counts: ",." is stored as ",".
    m_current->SetDecimalSeparator(sep.isEmpty() ? QString() : sep.left(1));
    // A text format carries no separators, so this overrides the one just stored.
    if (cat == 0) {
        m_current->SetDecimalSeparator(QString());
        m_current->SetThousandSeparator(QString());
    }
}

void TvdxFormatEditorForm::expressionChosen(int index)
{
    // The controls still hold the previous expression's format at this point; storing after
    // m_current changes would write it into the wrong one.
    storeFormat();
    const int i = ComboBox1->itemData(index).toInt();
    if (i < 0 || i >= m_formats->Count())
        return;
    m_current = m_formats->GetItem(i);
    showFormat();
}

// Stores the format on display first, since it may have edits not yet in m_formats, then replaces
// the memo's whole collection.
void TvdxFormatEditorForm::Commit()
{
    storeFormat();
    if (m_memo)
        m_memo->Formats()->Assign(m_formats.get());
}

// Cancel needs no undo, because until Commit the edits live only in m_formats.
void TvdxFormatEditorForm::done(int result)
{
    if (result == QDialog::Accepted)
        Commit();
    TvdxBaseDialog::done(result);
}
