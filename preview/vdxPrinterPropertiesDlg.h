// The printer's own settings dialog: the paper, tray, two-sided mode, print
// quality and resolution the queue offers, each where it offers any.
#pragma once
#include "preview/vdxPrinter.h"
#include <QDialog>
#include <QPoint>

class QComboBox;
class QLabel;

class TvdxPrinterPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TvdxPrinterPropertiesDialog(const QString &printer, const TvdxPrinterSettings &settings,
                                QWidget *parent = nullptr);
    // The offer with the choices made; a setting the queue does not offer
    // keeps the value it came with.
    TvdxPrinterSettings Settings() const;
    QComboBox *PaperBox() const { return m_paper; }
    QComboBox *BinBox() const { return m_bins; }
    QComboBox *SidesBox() const { return m_sides; }
    QComboBox *QualityBox() const { return m_quality; }
    QComboBox *ResolutionBox() const { return m_resolution; }
    // The label of a box, nullptr for a box the queue gives nothing to choose.
    QLabel *LabelOf(QComboBox *box) const;

private:
    TvdxPrinterSettings m_settings;
    QComboBox *m_paper, *m_bins, *m_sides, *m_quality, *m_resolution;
};

// Shows the dialog through the UI provider; true with the choices in
// settings when confirmed.
bool vdxPrinterPropertiesDialog(const QString &printer, TvdxPrinterSettings &settings);
