// Which certificate signs which signature placeholder of a report: one entry
// per named placeholder, and entry 0, the default, from the export's own
// DigitalSign properties.
#pragma once
#include "report/vdxClass_signature.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TvdxPDFExport;

using TPDFSignatureKind = TvdxDigitalSignatureView::TPDFSignatureKind;

enum TSignatureErrorHandling { seShowDialog, seCancelExport, seIgnoreCertificate };

// A set of TPDFSignatureKind.
using TSignatureKindSet = unsigned;
constexpr TSignatureKindSet SignatureKinds(std::initializer_list<TPDFSignatureKind> kinds)
{
    TSignatureKindSet s = 0;
    for (TPDFSignatureKind k : kinds)
        s |= 1u << unsigned(k);
    return s;
}

struct TSignatureData {
    QString Name; // the placeholder's component name; empty for the default entry
    QString Description;
    TPDFSignatureKind Kind = TvdxDigitalSignatureView::skInvisible;
    QString Location;
    QString Reason;
    QString ContactInfo;
    QString CertificatePath;
    QByteArray CertificatePassword;
    bool Used = false; // taken by an export of this document already
};

// The /ByteRange numbers of a signature whose /Contents string runs from
// ContentPosition to ContentEndPosition in a file of FileSize bytes, closed
// by "]"; raises when they do not fit the Room blanks kept for them.
QByteArray SignatureByteRangeText(int64_t contentPosition, int64_t contentEndPosition, int64_t fileSize,
                                  int room = 81);

class TSignatureInfo {
public:
    // Name, description and kind of the placeholder; the rest empty.
    explicit TSignatureInfo(TvdxDigitalSignatureView *view);
    // A copy of SD, not used yet.
    static std::unique_ptr<TSignatureInfo> CreateData(const TSignatureData &sd);
    // Name AName; with an export, its DigitalSign values.
    static std::unique_ptr<TSignatureInfo> CreateUnknown(const TvdxPDFExport *pdfExport, const QString &aName);

    TSignatureData FData;

private:
    TSignatureInfo() = default;
};

class TSignatureInfoList {
public:
    explicit TSignatureInfoList(TvdxPDFExport *pdfExport = nullptr) : FPDFExport(pdfExport) {}

    TvdxPDFExport *PDFExport() const { return FPDFExport; }
    void SetPDFExport(TvdxPDFExport *e) { FPDFExport = e; }
    int Count() const { return int(FList.size()); }
    void Clear() { FList.clear(); }
    // Clear, then the default entry.
    void Init();
    void AddDefault();
    void AddData(const TSignatureData &sd);
    void Add(std::unique_ptr<TSignatureInfo> info) { FList.push_back(std::move(info)); }
    TSignatureData GetData(int index) const { return FList.at(size_t(index))->FData; }
    void SetData(int index, const TSignatureData &value) { FList.at(size_t(index))->FData = value; }
    void Delete(int index) { FList.erase(FList.begin() + index); }
    // The first entry named Name (case-sensitive); Index -1 when none.
    bool IsFind(const QString &name, int &index) const;
    bool IsContain(const QString &name) const;
    // Entry 0 takes the export's five DigitalSign values (made when the list is empty).
    void GetOldDigitalSignDataFromExport();
    // The reverse, when the list is not empty.
    void SetOldDigitalSignDataToExport();

private:
    TvdxPDFExport *FPDFExport;
    std::vector<std::unique_ptr<TSignatureInfo>> FList;
};
