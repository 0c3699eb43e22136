// The two-dimensional "Barcode Editor": expression, type, auto size, text,
// zoom, rotation and the type's own settings (a name/value list on the
// second page), with a live preview. Type, text and settings change the
// object at once; Cancel restores it from the snapshot taken when shown.
// Every setting is checked before anything is written on OK.
#pragma once
#include "designer/editors/barcode/vdxBarcodeRotation.h"

#include "core/vdBaseDialog.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;
class TvdxBarcode2DView;
class TvdxCustomDesigner;

// The settings a type offers in the list: integer, enumeration, floating
// point and boolean properties of its properties object.
QStringList vdxBarcode2DListedProperties(const QObject *properties);
// Writes one value as text; false (nothing written) when it does not fit.
bool vdxWriteBarcode2DProperty(QObject *properties, const QString &name, const QString &text, bool check = false);

class TvdxBarcode2DEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxBarcode2DEditorForm(TvdxCustomDesigner *designer, QWidget *parent = nullptr);
    ~TvdxBarcode2DEditorForm() override;

    TvdxBarcode2DView *Barcode() const { return m_barcode; }
    void SetBarcode(TvdxBarcode2DView *barcode);
    void UpdateResouces() override;
    QImage PreviewImage() const;
    int CheckedRotation() const;
    // The row of a named setting, -1 when not listed.
    int RowOf(const QString &name) const;
    // Sets a value cell as the user would (a text or an enumeration choice).
    void SetValueText(int row, const QString &text);

    QTabWidget *Tabs;
    QWidget *TabGeneral, *TabAdditional;
    QLabel *CodeLbl, *TypeLbl, *ZoomLbl;
    QLineEdit *CodeE, *ZoomE, *EditText;
    QToolButton *CodeB, *ZoomUpB, *ZoomDownB;
    QComboBox *TypeCB;
    QGroupBox *OptionsGB, *RotationGB, *BarPropertiesLb1;
    QCheckBox *AutoSizeCB, *ViewTextCB;
    QRadioButton *Rotation0RB, *Rotation90RB, *Rotation180RB, *Rotation270RB;
    QTableWidget *BarVList;
    QWidget *ExamplePB;
    QPushButton *OkB, *CancelB;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TvdxBarcodeRotationRadios rotationRadios() const;
    void typeChanged();
    void loadProperties();
    void valueEdited(int row);
    bool checkAndWriteProperties(bool write);
    void updatePages();
    QString valueText(int row) const;

    TvdxCustomDesigner *m_designer;
    TvdxBarcode2DView *m_barcode = nullptr;
    std::unique_ptr<TvdxBarcode2DView> m_snapshot;
    bool m_updating = false;
};
