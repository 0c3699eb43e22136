// The bundled samples and the sample database of the build, with the data
// sets of the demo window as the README binds them.
#pragma once
#include <QString>

namespace toolstest {

inline QString sample(const QString &name)
{
    return QStringLiteral(VD_SOURCE_DIR "/samples/") + name;
}

inline QString sampleDatabase()
{
    return QStringLiteral(VD_APP_BUILD_DIR "/products.sqlite");
}

inline const char kDetails[] = "vdxDBDataset1=SELECT DetailID, Description, Quantity, Amount, "
                               "REPLACE(CertificateCode, '-', '') AS CertificateCode FROM DetailTable ORDER BY DetailID";
inline const char kSerials[] = "vdxDBDataset3=SELECT DetailID, Description, Quantity, 'CERT' AS Seria, "
                               "printf('%03d', DetailID) AS Nr FROM DetailTable ORDER BY DetailID";

} // namespace toolstest
