// Enumerations of the PDF export that templates store by name: the file
// version, the PDF/A level and the permissions of an encrypted document.
#pragma once
#include <QFlags>
#include <QObject>
#include <QString>

namespace vdxPDF {
Q_NAMESPACE

enum class TPDFVersion { pv14, pv15, pv16, pv17 };
Q_ENUM_NS(TPDFVersion)

enum class TPDFStandard { psNone, psPDFA_1a, psPDFA_1b, psPDFA_2a, psPDFA_2b, psPDFA_3a, psPDFA_3b };
Q_ENUM_NS(TPDFStandard)

enum TvdxPDFEncBit { ePrint = 1, eModify = 2, eCopy = 4, eAnnot = 8 };
Q_DECLARE_FLAGS(TvdxPDFEncBits, TvdxPDFEncBit)
Q_FLAG_NS(TvdxPDFEncBits)

} // namespace vdxPDF

Q_DECLARE_OPERATORS_FOR_FLAGS(vdxPDF::TvdxPDFEncBits)

using TPDFVersion = vdxPDF::TPDFVersion;
using TPDFStandard = vdxPDF::TPDFStandard;
using TvdxPDFEncBit = vdxPDF::TvdxPDFEncBit;
using TvdxPDFEncBits = vdxPDF::TvdxPDFEncBits;

// "1.4" to "1.7".
QString PDFVersionText(TPDFVersion version);
// "None", "PDF/A-1a" ... "PDF/A-3b".
QString PDFStandardText(TPDFStandard standard);
// The version or standard of that text; EPDFExportError
// "Unknown/unsupported PDF version: "x"" (or standard) for any other text.
TPDFVersion PDFVersionFromStr(const QString &text);
TPDFStandard PDFStandardFromStr(const QString &text);
// The version a standard forces: 1.4 for PDF/A-1, 1.7 for the others, the
// given one without a standard.
TPDFVersion VersionForStandard(TPDFStandard standard, TPDFVersion current);
bool IsPDFA1Standard(TPDFStandard standard);
bool IsPDFAStandard(TPDFStandard standard);
// PDF/A-3a and 3b: the only parts that take attached files of any kind.
bool IsPDFA3Standard(TPDFStandard standard);
// PDF/A-1a, 2a and 3a: the page content is tagged into a structure tree.
bool IsTaggedPDFAStandard(TPDFStandard standard);
