// The report wizard's column arithmetic, apart from any report object so it
// can be checked and fuzzed on its own: column widths from the measured
// header and data widths, fitting to the printable width, and the wrapping
// of columns onto further rows.
#pragma once
#include <QList>
#include <QPointF>

struct TvdxWizardWidths {
    QList<double> Widths; // one per column
    double Sum = 0;       // of the unfitted widths
    double HeaderSum = 0;
    double MaxHeader = 0;
    bool Fitted = false;
};

// Width of each column: the data width, or the header width when that is
// wider. With fit on and the total past pageWidth, the columns whose data is
// wider than their header give up the overflow in proportion to that excess
// (when the headers alone fit), else all columns become their headers scaled
// to pageWidth. A pageWidth of 0 or less fits nothing. Widths that are not
// finite or are negative count as 0.
TvdxWizardWidths vdxWizardColumnWidths(const QList<double> &headers, const QList<double> &data, double pageWidth,
                                       bool fit);

// Top-left corners of columns laid out left to right, a new row (rowHeight
// lower) starting when a column would pass pageWidth + 1; a column never
// starts an empty row. rows receives the number of rows (at least 1).
QList<QPointF> vdxWizardWrapColumns(const QList<double> &widths, double pageWidth, double rowHeight,
                                    int *rows = nullptr);
