/*
 * Keeps the list that pairs placeholders with certificate data. Init puts the default entry first,
 * and named entries follow it. ExportSignatureView searches by name, falls back on entry 0 and
 * stores the used mark through SetData, because GetData returns a copy. Two further methods carry
 * entry 0 from and to the export's properties, so the default has to stay in front.
 */
#include "export/pdf/signature/vdxPDFSignatureInfo.h"

#include "export/pdf/vdxExportPDF.h"

TSignatureInfo::TSignatureInfo(TvdxDigitalSignatureView *view)
{
    // Without a view the entry keeps the default values of TSignatureData.
    if (!view)
        return;
    FData.Name = view->Name();
    FData.Description = view->Description();
    FData.Kind = view->Kind();
}

std::unique_ptr<TSignatureInfo> TSignatureInfo::CreateData(const TSignatureData &sd)
{
    // make_unique cannot reach the private constructor, hence the plain new.
    std::unique_ptr<TSignatureInfo> info(new TSignatureInfo);
    info->FData = sd;
    // The copy starts unused even when its source was used; a caller that takes it at once has to
    // set the flag itself.
    info->FData.Used = false;
    return info;
}

std::unique_ptr<TSignatureInfo> TSignatureInfo::CreateUnknown(const TvdxPDFExport *pdfExport, const QString &aName)
{
    std::unique_ptr<TSignatureInfo> info(new TSignatureInfo);
    info->FData.Name = aName;
    if (pdfExport) {
        info->FData.Location = pdfExport->DigitalSignLocation();
        info->FData.Reason = pdfExport->DigitalSignReason();
        info->FData.ContactInfo = pdfExport->DigitalSignContactInfo();
        info->FData.CertificatePath = pdfExport->DigitalSignCertificatePath();
        info->FData.CertificatePassword = pdfExport->DigitalSignCertificatePassword();
    }
    return info;
}

void TSignatureInfoList::Init()
{
    Clear();
    AddDefault();
}

// The entry has an empty name, and without an export its other values stay empty too.
void TSignatureInfoList::AddDefault() { FList.push_back(TSignatureInfo::CreateUnknown(FPDFExport, QString())); }

void TSignatureInfoList::AddData(const TSignatureData &sd) { FList.push_back(TSignatureInfo::CreateData(sd)); }

bool TSignatureInfoList::IsFind(const QString &name, int &index) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i]->FData.Name == name) {
            index = int(i);
            return true;
        }
    index = -1;
    return false;
}

bool TSignatureInfoList::IsContain(const QString &name) const
{
    int i = -1;
    return IsFind(name, i);
}

void TSignatureInfoList::GetOldDigitalSignDataFromExport()
{
    if (FList.empty()) {
        // CreateUnknown already reads the export's values, so nothing is left to copy.
        AddDefault();
        return;
    }
    if (!FPDFExport)
        return;
    // A reference, so the entry itself changes; its name, description, kind and used mark stay as
    // they are.
    TSignatureData &d = FList.front()->FData;
    d.Location = FPDFExport->DigitalSignLocation();
    d.Reason = FPDFExport->DigitalSignReason();
    d.ContactInfo = FPDFExport->DigitalSignContactInfo();
    d.CertificatePath = FPDFExport->DigitalSignCertificatePath();
    d.CertificatePassword = FPDFExport->DigitalSignCertificatePassword();
}

void TSignatureInfoList::SetOldDigitalSignDataToExport()
{
    if (FList.empty() || !FPDFExport)
        return;
    const TSignatureData &d = FList.front()->FData;
    FPDFExport->SetDigitalSignLocation(d.Location);
    FPDFExport->SetDigitalSignReason(d.Reason);
    FPDFExport->SetDigitalSignContactInfo(d.ContactInfo);
    FPDFExport->SetDigitalSignCertificatePath(d.CertificatePath);
    FPDFExport->SetDigitalSignCertificatePassword(d.CertificatePassword);
}
