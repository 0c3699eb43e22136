/*
 * Shows a modal dialog in which the user picks paper, bin, sides, quality and resolution for a
 * print queue, and hands the choices back in the settings structure it was given. The constructor
 * fills one combo box per list, keeping the printer object's own number or point as item data
 * beside the translated text. Reading the choices back therefore uses that data and never the
 * text. The caller's structure changes only when the dialog ends with OK.
 */
#include "preview/vdxPrinterPropertiesDlg.h"
#include "core/vdxRes.h"
#include "platform/UiProvider.h"
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString res(const char *key) { return GetResStrByName(QString::fromLatin1(key)); }

// Equal axes are shown once: 600 by 600 gives "600" and the unit text, 1200 by 600 gives "1200 x
// 600" and the unit text.
QString resolutionText(QPoint r)
{
    const QString dpi = res("prpDpi");
    return r.x() == r.y() ? QStringLiteral("%1 %2").arg(r.x()).arg(dpi)
                          : QStringLiteral("%1 x %2 %3").arg(r.x()).arg(r.y()).arg(dpi);
}

QString qualityText(int quality)
{
    switch (quality) {
    case 3: return res("prpDraft");
    case 5: return res("prpHigh");
    default: return res("prpNormal");
    }
}

QString sidesText(int duplex)
{
    switch (duplex) {
    case 2: return res("prpLongEdge");
    case 3: return res("prpShortEdge");
    default: return res("prpOneSided");
    }
}

// Selects the entry holding value; the first one when none does.
void select(QComboBox *box, const QVariant &value)
{
    // findData returns -1 for a value not in the list, and max turns that into index 0. With
    // qualities 3, 4, 5 and a stored quality of 0, the box shows 3, and Settings() then returns 3
    // even if the user touches nothing.
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

} // namespace

TvdxPrinterPropertiesDialog::TvdxPrinterPropertiesDialog(const QString &printer, const TvdxPrinterSettings &settings,
                                                         QWidget *parent)
    : QDialog(parent), m_settings(settings), m_paper(new QComboBox(this)), m_bins(new QComboBox(this)),
      m_sides(new QComboBox(this)), m_quality(new QComboBox(this)), m_resolution(new QComboBox(this))
{
    setObjectName(QStringLiteral("vdxPrinterPropertiesDialog"));
    setWindowTitle(printer);
    m_paper->setObjectName(QStringLiteral("PaperCB"));
    m_bins->setObjectName(QStringLiteral("BinCB"));
    m_sides->setObjectName(QStringLiteral("SidesCB"));
    m_quality->setObjectName(QStringLiteral("QualityCB"));
    m_resolution->setObjectName(QStringLiteral("ResolutionCB"));

    // Each box is filled before its selection is made, because the search only sees items already
    // added.
    for (const TvdxNamedNumber &p : settings.papers)
        m_paper->addItem(p.name, p.number);
    select(m_paper, settings.paper);
    for (const TvdxNamedNumber &b : settings.bins)
        m_bins->addItem(b.name, b.number);
    select(m_bins, settings.bin);
    for (int d : settings.duplexModes)
        m_sides->addItem(sidesText(d), d);
    select(m_sides, settings.duplex);
    for (int q : settings.qualities)
        m_quality->addItem(qualityText(q), q);
    select(m_quality, settings.quality);
    for (QPoint r : settings.resolutions)
        m_resolution->addItem(resolutionText(r), r);
    select(m_resolution, settings.resolution);

    auto *form = new QFormLayout(this);
    const struct {
        QComboBox *box;
        const char *key;
    } rows[] = {{m_paper, "prpPaper"},
                {m_bins, "prpBin"},
                {m_sides, "prpSides"},
                {m_quality, "prpQuality"},
                {m_resolution, "prpResolution"}};
    for (const auto &row : rows) {
        if (row.box->count() == 0) {
            // Nothing offered: no row.
            row.box->hide();
            continue;
        }
        auto *label = new QLabel(res(row.key), this);
        label->setBuddy(row.box);
        // A single choice is shown, not offered.
        row.box->setEnabled(row.box->count() > 1);
        form->addRow(label, row.box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(res("1"));
    buttons->button(QDialogButtonBox::Cancel)->setText(res("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Finds the label through the buddy link set in the constructor; a box that got no row has no
// label and yields nullptr.
QLabel *TvdxPrinterPropertiesDialog::LabelOf(QComboBox *box) const
{
    for (QLabel *label : findChildren<QLabel *>())
        if (label->buddy() == box)
            return label;
    return nullptr;
}

TvdxPrinterSettings TvdxPrinterPropertiesDialog::Settings() const
{
    // Starting from the settings passed in keeps the lists, and also the value of any box with no
    // entries. Reading an empty box would give an invalid variant, which converts to 0 and would
    // overwrite that value.
    TvdxPrinterSettings s = m_settings;
    if (m_paper->count() > 0)
        s.paper = m_paper->currentData().toInt();
    if (m_bins->count() > 0)
        s.bin = m_bins->currentData().toInt();
    if (m_sides->count() > 0)
        s.duplex = m_sides->currentData().toInt();
    if (m_quality->count() > 0)
        s.quality = m_quality->currentData().toInt();
    if (m_resolution->count() > 0)
        s.resolution = m_resolution->currentData().toPoint();
    return s;
}

bool vdxPrinterPropertiesDialog(const QString &printer, TvdxPrinterSettings &settings)
{
    // Widgets need a QApplication; with a plain core application, or none at all, the result is
    // the same as a cancel.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    TvdxPrinterPropertiesDialog dlg(printer, settings, QApplication::activeWindow());
    if (vdUiProvider().ShowModal(dlg) != mrOk)
        return false;
    settings = dlg.Settings();
    return true;
}
