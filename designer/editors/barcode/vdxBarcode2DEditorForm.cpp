/*
 * Edits a 2D barcode object with a live preview and a settings table built from the Qt properties
 * of its current type. Type, sample text and table values go into the object at once, while
 * expression, zoom, rotation and the check boxes wait for OK. SetBarcode therefore keeps a
 * snapshot first, and done copies it back on any result but OK. The preview draws a temporary copy
 * that combines the object with the waiting options. The flag m_updating marks changes made by the
 * code itself, so that the signal handlers ignore them.
 */
#include "designer/editors/barcode/vdxBarcode2DEditorForm.h"
#include "designer/editors/barcode/vdxBarcodeRotation.h"
#include "designer/editors/barcode/vdxBarcodeZoom.h"

#include "barcode/vdxBarcode2DProperties.h"
#include "barcode/vdxBarcode2DTypes.h"
#include "barcode/vdxBarcode2DView.h"
#include "core/vdUtils.h"
#include "core/vdxRes.h"
#include "platform/Exception.h"
#include "platform/QPainterCanvas.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vdxBarcode2DEditorFormImpl {

// Holds no picture of its own: every paint asks the form for a new image, so calling update() on
// it is all a handler needs to refresh the preview.
class Barcode2DPreviewBox : public QWidget {
public:
    Barcode2DPreviewBox(TvdxBarcode2DEditorForm *form, QWidget *parent) : QWidget(parent), m_form(form) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_form->PreviewImage());
    }

private:
    TvdxBarcode2DEditorForm *m_form;
};

// Limits the table to types that bc2dValueText can print and vdxWriteBarcode2DProperty can parse.
// Both treat whatever is not enum, Bool or Double as an int, so a type added here needs a branch
// in each of them.
bool bc2dListedType(const QMetaProperty &p)
{
    if (p.isEnumType())
        return true;
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString bc2dValueText(const QObject *o, const QMetaProperty &p)
{
    const QVariant v = p.read(o);
    // A value without a key in the enum gives an empty text.
    if (p.isEnumType())
        return QString::fromLatin1(p.enumerator().valueToKey(v.toInt()));
    if (p.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (p.metaType().id() == QMetaType::Double)
        return FloatToStr(v.toDouble());
    return QString::number(v.toInt());
}

// Scale of the preview: the small square symbols are drawn twice as large.
double bc2dPreviewScale(vdx2D::TvdxBarcode2DType t)
{
    switch (t) {
    case vdx2D::bcCodeDataMatrix:
    case vdx2D::bcCodeQR:
    case vdx2D::bcCodeAztec:
    case vdx2D::bcPharmacodeTT:
        return 2;
    default:
        return 1;
    }
}

bool bc2dIsDatabar(int t) { return t == vdx2D::bcGS1DatabarE || t == vdx2D::bcGS1DatabarES; }

} // namespace vdxBarcode2DEditorFormImpl

using namespace vdxBarcode2DEditorFormImpl;

// Property indexes count inherited ones first, so starting at the base class's count skips what
// all types share. If the base ended at 5 properties, 0 to 4 would be skipped and listing would
// begin at 5. A null object, or one that adds no properties of its own, gives an empty list.
QStringList vdxBarcode2DListedProperties(const QObject *properties)
{
    QStringList names;
    if (!properties)
        return names;
    const QMetaObject *m = properties->metaObject();
    for (int i = TvdxBarcode2DProperties::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        if (p.isReadable() && bc2dListedType(p))
            names << QString::fromLatin1(p.name());
    }
    return names;
}

// Parses the text by the property's type and then writes it, or with check set stops short of
// writing. False means an unknown name, a text that does not parse, or a write that the property
// refused. The object must not be null.
bool vdxWriteBarcode2DProperty(QObject *properties, const QString &name, const QString &text, bool check)
{
    const QMetaObject *m = properties->metaObject();
    const int i = m->indexOfProperty(name.toLatin1().constData());
    if (i < 0)
        return false;
    const QMetaProperty p = m->property(i);
    if (!p.isWritable())
        return true; // read-only settings are shown, not written
    const QString t = text.trimmed();
    QVariant value;
    if (p.isEnumType()) {
        bool ok = false;
        // Key names must match in case, unlike True and False below.
        const int v = p.enumerator().keyToValue(t.toLatin1().constData(), &ok);
        if (!ok)
            return false;
        value = v;
    } else if (p.metaType().id() == QMetaType::Bool) {
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            value = true;
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            value = false;
        else
            return false;
    } else if (p.metaType().id() == QMetaType::Double) {
        bool ok = false;
        const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return false;
        value = v;
    } else {
        bool ok = false;
        // Fractions such as "2.5" and numbers outside the int range fail here.
        const int v = t.toInt(&ok);
        if (!ok)
            return false;
        value = v;
    }
    // With check set the expression ends before write is called, so the object stays untouched.
    return check || p.write(properties, value);
}

TvdxBarcode2DEditorForm::TvdxBarcode2DEditorForm(TvdxCustomDesigner *designer, QWidget *parent)
    : TvdxBaseDialog(parent), m_designer(designer)
{
    setObjectName(QStringLiteral("vdxBarcode2DEditorForm"));
    Tabs = new QTabWidget(this);
    TabGeneral = new QWidget;
    TabAdditional = new QWidget;
    Tabs->addTab(TabGeneral, QString());
    Tabs->addTab(TabAdditional, QString());
    CodeLbl = new QLabel(TabGeneral);
    CodeE = new QLineEdit(TabGeneral);
    CodeE->setObjectName(QStringLiteral("CodeE"));
    CodeB = new QToolButton(TabGeneral);
    CodeB->setText(QStringLiteral("\u2026"));
    TypeLbl = new QLabel(TabGeneral);
    TypeCB = new QComboBox(TabGeneral);
    TypeCB->setObjectName(QStringLiteral("TypeCB"));
    const QMetaEnum types = QMetaEnum::fromType<vdx2D::TvdxBarcode2DType>();
    // The combo index is later cast straight to the enum type, so the keys must run from 0 without
    // gaps and the items must stay in this order.
    for (int i = 0; i < types.keyCount(); ++i)
        TypeCB->addItem(GetResStrByName(QLatin1String(types.key(i))));
    ZoomLbl = new QLabel(TabGeneral);
    // The helper is a local; the form keeps the pointers to the widgets it made.
    TvdxBarcodeZoomEdit zoomEdit;
    QHBoxLayout *zoom = zoomEdit.Make(TabGeneral);
    ZoomE = zoomEdit.Edit;
    ZoomUpB = zoomEdit.Up;
    ZoomDownB = zoomEdit.Down;
    OptionsGB = new QGroupBox(TabGeneral);
    AutoSizeCB = new QCheckBox(OptionsGB);
    ViewTextCB = new QCheckBox(OptionsGB);
    EditText = new QLineEdit(OptionsGB);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setText(QStringLiteral("123456"));
    // An event filter is used because the event that takes the text over depends on the barcode
    // type, see eventFilter.
    EditText->installEventFilter(this);
    RotationGB = new QGroupBox(TabGeneral);
    Rotation0RB = new QRadioButton(RotationGB);
    Rotation90RB = new QRadioButton(RotationGB);
    Rotation180RB = new QRadioButton(RotationGB);
    Rotation270RB = new QRadioButton(RotationGB);
    BarPropertiesLb1 = new QGroupBox(TabAdditional);
    BarVList = new QTableWidget(0, 2, BarPropertiesLb1);
    BarVList->setObjectName(QStringLiteral("BarVList"));
    BarVList->horizontalHeader()->hide();
    BarVList->verticalHeader()->hide();
    BarVList->horizontalHeader()->setStretchLastSection(true);
    ExamplePB = new Barcode2DPreviewBox(this, this);
    ExamplePB->setObjectName(QStringLiteral("ExamplePB"));
    ExamplePB->setMinimumSize(220, 200);
    OkB = new QPushButton(this);
    CancelB = new QPushButton(this);
    OkB->setDefault(true);

    auto *grid = new QGridLayout(TabGeneral);
    grid->addWidget(CodeLbl, 0, 0);
    auto *code = new QHBoxLayout;
    code->addWidget(CodeE, 1);
    code->addWidget(CodeB);
    grid->addLayout(code, 0, 1);
    grid->addWidget(TypeLbl, 1, 0);
    grid->addWidget(TypeCB, 1, 1);
    grid->addWidget(ZoomLbl, 2, 0);
    grid->addLayout(zoom, 2, 1);
    auto *options = new QVBoxLayout(OptionsGB);
    options->addWidget(AutoSizeCB);
    options->addWidget(ViewTextCB);
    options->addWidget(EditText);
    auto *rotation = new QVBoxLayout(RotationGB);
    for (QRadioButton *r : {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB})
        rotation->addWidget(r);
    auto *groups = new QHBoxLayout;
    groups->addWidget(OptionsGB);
    groups->addWidget(RotationGB);
    grid->addLayout(groups, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    auto *props = new QVBoxLayout(BarPropertiesLb1);
    props->addWidget(BarVList);
    auto *extra = new QVBoxLayout(TabAdditional);
    extra->addWidget(BarPropertiesLb1);
    auto *top = new QHBoxLayout;
    top->addWidget(Tabs);
    top->addWidget(ExamplePB, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkB);
    buttons->addWidget(CancelB);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);

    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    connect(TypeCB, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(CodeB, &QToolButton::clicked, this, [this] {
        if (!m_designer)
            return;
        const QString s = m_designer->InsertExpression(CodeE->text());
        if (!s.isEmpty())
            CodeE->setText(s);
    });
    // cellChanged is also emitted when code fills the table, hence the flag. Column 0 holds the
    // property names and is not an edit.
    connect(BarVList, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_updating && column == 1)
            valueEdited(row);
    });
    // These options just repaint: PreviewImage reads them from the controls, and the object gets
    // them in done. clicked is not emitted by setChecked, so loading a barcode does not trigger
    // it.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{AutoSizeCB, ViewTextCB, Rotation0RB,
                                                                       Rotation90RB, Rotation180RB, Rotation270RB})
        connect(b, &QAbstractButton::clicked, ExamplePB, qOverload<>(&QWidget::update));
    UpdateResouces();
}

// Defined here, where TvdxBarcode2DView is a complete type, as destroying the object held by
// m_snapshot requires.
TvdxBarcode2DEditorForm::~TvdxBarcode2DEditorForm() = default;

void TvdxBarcode2DEditorForm::UpdateResouces()
{
    TvdxBaseDialog::UpdateResouces();
    setWindowTitle(GetResStr(3500) + QStringLiteral(" 2D"));
    Tabs->setTabText(0, GetResStr(4701));
    Tabs->setTabText(1, GetResStr(2716));
    CodeLbl->setText(GetResStr(3501));
    TypeLbl->setText(GetResStr(3502));
    ZoomLbl->setText(GetResStr(3503));
    OptionsGB->setTitle(GetResStr(3504));
    RotationGB->setTitle(GetResStr(3505));
    AutoSizeCB->setText(GetResStrByName(QStringLiteral("pvAutoSize")));
    ViewTextCB->setText(GetResStr(3507));
    rotationRadios().SetCaptions();
    OkB->setText(GetResStr(1));
    CancelB->setText(GetResStr(2));
}

// The object is edited in place, so it has to stay alive while the dialog is in use. A null
// barcode returns before any control is touched.
void TvdxBarcode2DEditorForm::SetBarcode(TvdxBarcode2DView *barcode)
{
    m_barcode = barcode;
    if (!barcode)
        return;
    // Taken before any edit can reach the object, as this copy is what a cancel restores.
    m_snapshot = std::make_unique<TvdxBarcode2DView>();
    m_snapshot->AssignAll(barcode);
    m_updating = true;
    CodeE->setText(barcode->Expression());
    TypeCB->setCurrentIndex(int(barcode->BarType()));
    AutoSizeCB->setChecked(barcode->AutoSize());
    ViewTextCB->setChecked(barcode->ShowText());
    ZoomE->setText(FloatToStr(barcode->Zoom()));
    EditText->setText(barcode->Text());
    rotationRadios().Show(barcode->Rotation());
    m_updating = false;
    Tabs->setCurrentIndex(0);
    // Stays outside the guarded block because loadProperties sets m_updating and resets it to
    // false itself; the flag does not nest.
    loadProperties();
    ExamplePB->update();
}

TvdxBarcodeRotationRadios TvdxBarcode2DEditorForm::rotationRadios() const
{
    return {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB};
}

int TvdxBarcode2DEditorForm::CheckedRotation() const
{
    return rotationRadios().Checked();
}

// Hides the settings tab for types that list no properties, and names the group after the type
// currently chosen.
void TvdxBarcode2DEditorForm::updatePages()
{
    const bool any = m_barcode && !vdxBarcode2DListedProperties(m_barcode->BarProperties()).isEmpty();
    Tabs->setTabVisible(1, any);
    BarPropertiesLb1->setTitle(GetResStrByName(QStringLiteral("oiProp")) + QLatin1Char(' ') + TypeCB->currentText());
}

// Rebuilds the whole table from the object. It runs for a new barcode, after a type change and
// after a refused value, so the cells show what the object really holds.
void TvdxBarcode2DEditorForm::loadProperties()
{
    m_updating = true;
    BarVList->setRowCount(0);
    QObject *props = m_barcode ? m_barcode->BarProperties() : nullptr;
    // A null object yields no names, so the loop that dereferences it does not run.
    const QStringList names = vdxBarcode2DListedProperties(props);
    BarVList->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        const QMetaProperty p = props->metaObject()->property(props->metaObject()->indexOfProperty(names[r].toLatin1()));
        auto *name = new QTableWidgetItem(names[r]);
        // Names are read-only because they are the keys used to find the property when a value is
        // written.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        BarVList->setItem(r, 0, name);
        const QString value = bc2dValueText(props, p);
        BarVList->setItem(r, 1, new QTableWidgetItem(value));
        if (p.isEnumType() || p.metaType().id() == QMetaType::Bool) {
            // A pick list of the value names.
            auto *pick = new QComboBox(BarVList);
            if (p.isEnumType())
                for (int k = 0; k < p.enumerator().keyCount(); ++k)
                    pick->addItem(QString::fromLatin1(p.enumerator().key(k)));
            else
                pick->addItems({QStringLiteral("False"), QStringLiteral("True")});
            // Set before the connection is made, so showing the stored value is not taken for an
            // edit.
            pick->setCurrentText(value);
            // The row number can be captured because rows are not moved singly, the table is
            // rebuilt as a whole. Setting the item's text raises cellChanged, so a pick follows
            // the same path to valueEdited as a typed value.
            connect(pick, &QComboBox::currentTextChanged, this, [this, r](const QString &text) {
                if (!m_updating)
                    BarVList->item(r, 1)->setText(text);
            });
            BarVList->setCellWidget(r, 1, pick);
        }
    }
    m_updating = false;
    updatePages();
}

// Gives -1 for a name that is not listed, which SetValueText ignores.
int TvdxBarcode2DEditorForm::RowOf(const QString &name) const
{
    for (int r = 0; r < BarVList->rowCount(); ++r)
        if (BarVList->item(r, 0)->text() == name)
            return r;
    return -1;
}

QString TvdxBarcode2DEditorForm::valueText(int row) const { return BarVList->item(row, 1)->text(); }

void TvdxBarcode2DEditorForm::SetValueText(int row, const QString &text)
{
    if (row < 0 || row >= BarVList->rowCount())
        return;
    // Raises cellChanged like typing does, so the value is also checked and written to the object.
    BarVList->item(row, 1)->setText(text);
}

// Writes one cell to the object at once. If that fails, a message is shown and the table is
// reloaded, which replaces the refused text with the stored value.
void TvdxBarcode2DEditorForm::valueEdited(int row)
{
    if (!m_barcode)
        return;
    QObject *props = m_barcode->BarProperties();
    const QString name = BarVList->item(row, 0)->text();
    if (!vdxWriteBarcode2DProperty(props, name, valueText(row))) {
        vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")),
                                  GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
        // The cell shows what the object holds.
        loadProperties();
        return;
    }
    ExamplePB->update();
}

// Runs over the rows with the object's current properties, checking them or writing them; the flag
// is inverted because the called function expects check instead of write. It stops at the first
// failure. m_barcode must be set, which done makes sure of.
bool TvdxBarcode2DEditorForm::checkAndWriteProperties(bool write)
{
    QObject *props = m_barcode->BarProperties();
    for (int r = 0; r < BarVList->rowCount(); ++r) {
        const QString value = valueText(r);
        // An empty value ends the list.
        if (value.trimmed().isEmpty())
            break;
        if (!vdxWriteBarcode2DProperty(props, BarVList->item(r, 0)->text(), value, !write))
            return false;
    }
    return true;
}

// Applies the new type to the object right away, then reads back its text and settings, in that
// order, since both are to be those held after the change. Picking the same type again just
// repaints.
void TvdxBarcode2DEditorForm::typeChanged()
{
    if (m_updating || !m_barcode)
        return;
    const auto type = vdx2D::TvdxBarcode2DType(TypeCB->currentIndex());
    if (type != m_barcode->BarType()) {
        m_barcode->SetBarType(type);
        m_updating = true;
        EditText->setText(m_barcode->Text());
        // Has to be reset before loadProperties, which manages the flag on its own.
        m_updating = false;
        loadProperties();
    }
    ExamplePB->update();
}

// Passes every event on to the base class, so the edit still handles its own keys and clicks. The
// key is taken on release, when the typed character is already in the text.
bool TvdxBarcode2DEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditText && m_barcode && !m_updating) {
        // DataBar texts are taken on a click, the others as typed.
        const bool databar = bc2dIsDatabar(TypeCB->currentIndex());
        if ((databar && event->type() == QEvent::MouseButtonRelease) ||
            (!databar && event->type() == QEvent::KeyRelease)) {
            m_barcode->SetText(EditText->text());
            ExamplePB->update();
        }
    }
    return TvdxBaseDialog::eventFilter(watched, event);
}

// Draws on a copy, so the options waiting for OK can be shown without changing the object. Without
// a barcode the result is a plain white image.
QImage TvdxBarcode2DEditorForm::PreviewImage() const
{
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    const int w = qMax(1, ExamplePB->width());
    const int h = qMax(1, ExamplePB->height());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!m_barcode)
        return img;
    TvdxBarcode2DView sample;
    sample.AssignAll(m_barcode);
    // No selection (-1) falls back to the first type.
    const auto type = vdx2D::TvdxBarcode2DType(qMax(0, TypeCB->currentIndex()));
    sample.SetBarType(type);
    // The zoom field does not affect the preview; its size comes from bc2dPreviewScale instead.
    sample.SetZoom(1);
    sample.SetShowText(ViewTextCB->isChecked());
    // Taken from the object and not from the edit, so a DataBar text still being typed appears
    // after the click that hands it over.
    sample.SetText(m_barcode->Text());
    sample.SetLeft(0);
    sample.SetTop(0);
    sample.SetRotation(CheckedRotation());
    // A DataBar height of 10 becomes 50 for the preview, while 17 is kept.
    if (bc2dIsDatabar(type) && sample.Height() < 17)
        sample.SetHeight(50);
    const double scale = bc2dPreviewScale(type);
    {
        // A first drawing goes to a throwaway one-pixel image, so that the width and height used
        // for centring below are read after the symbol has been drawn once.
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainterCanvas measure(scratch);
        sample.Draw(measure, scale, scale, 0, 0);
    }
    QPainterCanvas canvas(img);
    // Centres the scaled symbol: in a box 220 wide, a width of 60 at scale 2 starts at 110 - 60 =
    // 50 and leaves 50 on the right as well.
    sample.Draw(canvas, scale, scale, w / 2.0 - sample.Width() * scale / 2, h / 2.0 - sample.Height() * scale / 2);
    return img;
}

// On OK it checks, then writes, then closes; on any other result it puts the snapshot back.
// Without a barcode it simply closes.
void TvdxBarcode2DEditorForm::done(int result)
{
    if (!m_barcode) {
        TvdxBaseDialog::done(result);
        return;
    }
    if (result == QDialog::Accepted) {
        // Starts out invalid, so a text that throws while being parsed is caught by the same range
        // test as zero or a negative zoom.
        double zoom = -1;
        try {
            zoom = StrToFloatLoose(ZoomE->text());
        } catch (const Exception &) {
        }
        // Everything is checked first: a bad value keeps the dialog open and
        // the object as it is.
        if (!std::isfinite(zoom) || zoom <= 0 || !checkAndWriteProperties(false)) {
            vdUiProvider().MessageBox(GetResStrByName(QStringLiteral("prInvProp")),
                                      GetResStrByName(QStringLiteral("mbError")), MB_OK | MB_ICONERROR);
            // Returning without the base call is what keeps the dialog open.
            return;
        }
        m_barcode->SetExpression(CodeE->text());
        m_barcode->SetBarType(vdx2D::TvdxBarcode2DType(TypeCB->currentIndex()));
        m_barcode->SetAutoSize(AutoSizeCB->isChecked());
        m_barcode->SetShowText(ViewTextCB->isChecked());
        m_barcode->SetZoom(zoom);
        m_barcode->SetRotation(CheckedRotation());
        // Unlike in the preview, this minimum applies to every type: a height of 16 is saved as
        // 50.
        if (m_barcode->Height() < 17)
            m_barcode->SetHeight(50);
        // Comes after SetBarType, so the values go to the properties of the type being saved.
        checkAndWriteProperties(true);
        m_updating = true;
        BarVList->setRowCount(0);
        m_updating = false;
    } else if (m_snapshot) {
        // Undoes the type, text and settings that were written to the object while the dialog was
        // open.
        m_barcode->AssignAll(m_snapshot.get());
    }
    TvdxBaseDialog::done(result);
}
