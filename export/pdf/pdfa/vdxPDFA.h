// What a PDF/A document carries beyond its pages: attached files with their
// relationship to the document (an invoice XML beside the printed invoice),
// the structure tree root with its role map, the XMP metadata packet and the
// sRGB output intent.
#pragma once
#include "export/pdf/pdfa/vdxPDFStructTree.h"
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

enum class TEmbeddedRelation { erData, erSource, erAlternative, erSupplement, erUnspecified };
enum class TZUGFeRD_ConformanceLevel { clMINIMUM, clBASIC, clCOMFORT, clEXTENDED };

// "Alternative", "BASIC"...
QByteArray EmbeddedRelationName(TEmbeddedRelation relation);
QString ZUGFeRDLevelName(TZUGFeRD_ConformanceLevel level);

struct TEmbeddedFile {
    int32_t FXRef = 0; // the attachment's /Filespec object, once written
    QString FName;
    TZUGFeRD_ConformanceLevel FZUGFeRD_ConformanceLevel = TZUGFeRD_ConformanceLevel::clBASIC;
    std::unique_ptr<QIODevice> FFileStream; // until written
    QString FDescription;
    QDateTime FModDate = QDateTime::currentDateTime();
    TEmbeddedRelation FRelation = TEmbeddedRelation::erAlternative;
    QString FMIME = QStringLiteral("text/xml");
};

// The values the XMP packet takes from the document.
struct TvdxXMPValues {
    QString Title, Author, Subject, Keywords, Creator, Producer;
    QString CreationDateTimeMeta; // "2026-01-31T12:00:00+01:00"
    QString PDFVersion;           // "1.4".."1.7"
    QString FileID;               // 32 hex digits
    QString Part;                 // "1".."3"
    QString Conformance;          // "A" or "B"
    QString ZUGFeRDDescription;   // an rdf:Description element, or empty
};

// The XMP packet: the template with its placeholders filled, the values
// XML-escaped; on one line when Compressed.
QByteArray BuildXMPMetadata(const TvdxXMPValues &values, bool compressed);
// The invoice element of the packet for an attached invoice file.
QString ZUGFeRDDescriptionFor(const QString &fileName, TZUGFeRD_ConformanceLevel level);
// The published profile's bytes (the "Profile" resource) and the template
// (the "Metafile" resource).
QByteArray SRGBProfile();
QByteArray XMPTemplate();

class TvdxPDFAWriter {
public:
    // Takes the stream. Files stay until written or until the writer goes.
    void AddEmbeddedFile(const QString &name, const QString &description, const QDateTime &modDate,
                         TEmbeddedRelation relation, const QString &mime, std::unique_ptr<QIODevice> fileStream);
    // Sets the invoice description (made from the name and level when
    // zugferdDescription is empty), then adds the file as an alternative
    // text/xml representation.
    void AddEmbeddedXML(const QString &name, const QString &description, const QDateTime &modDate,
                        std::unique_ptr<QIODevice> fileStream, TZUGFeRD_ConformanceLevel level,
                        const QString &zugferdDescription);
    void ClearEmbeddedFiles() { FEmbeddedFiles.clear(); }
    int EmbeddedFileCount() const { return int(FEmbeddedFiles.size()); }
    QString EmbeddedFileName(int i) const { return FEmbeddedFiles.at(size_t(i))->FName; }
    const QString &ZUGFeRDDescription() const { return FZUGFeRDDescription; }

    // The objects, in this order, through the document's objects helper;
    // then the catalog's lines for them.
    void WriteEmbeddedFiles(TPDFObjectsHelper &poh, bool compressed);
    // With a tree that holds elements (tagged content), the tree with its
    // parent tree; otherwise an empty root.
    void WriteStructTree(TPDFObjectsHelper &poh, TvdxPDFStructTree *tree = nullptr, int pageCount = 0);
    void WriteMetadata(TPDFObjectsHelper &poh, TvdxXMPValues values, bool compressed);
    void WriteOutputIntent(TPDFObjectsHelper &poh, bool compressed);
    QList<QByteArray> CatalogEntries() const;

    int32_t FMetaFileId = 0;
    int32_t FStructId = 0;
    bool FMarked = false; // the structure tree has elements
    int32_t FColorProfileId = 0;
    int32_t FAttachmentsNamesId = 0;
    int32_t FAttachmentsListId = 0;

private:
    std::vector<std::unique_ptr<TEmbeddedFile>> FEmbeddedFiles;
    QString FZUGFeRDDescription;
};
