// child.vd3 → parent.vd3 → serial-label.vd3 (a copy of the sample, whose
// bands read vdxDBDataset3) in a test's folder: the child puts the text
// "Child note" on the sample's band, the parent adds nothing but, when
// given, a password. And label.vd3 → product-label.vd3, a child of a copy of
// the product sample with a text of its own.
#pragma once
#include "common/TestSupport.h"
#include "report/vdxClass_report.h"

#include <QFile>

namespace vdtest {

// The parent alone, written again (with a password or without).
inline bool writeInheritedParent(const TempDir &dir, const QString &password = QString())
{
    const QByteArray stored =
        password.isEmpty() ? QByteArray()
                           : " ReportOptions.Password=\"" + TvdxReport::EncodePassword(password).toHtmlEscaped().toUtf8() + '"';
    return writeFile(dir.file(QStringLiteral("parent.vd3")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport "
                                                             "ParentReport=\"serial-label.vd3\"" + stored + "/>\n");
}

// The whole chain; the child's path, empty when a file could not be written.
inline QString writeInheritedChain(const TempDir &dir, const QString &sample, const QString &password = QString())
{
    const QString child = dir.file(QStringLiteral("child.vd3"));
    const bool written =
        QFile::copy(sample, dir.file(QStringLiteral("serial-label.vd3"))) && writeInheritedParent(dir, password) &&
        writeFile(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"parent.vd3\">\n"
                         "<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">\n"
                         "<TvdxMemoView Name=\"Own\" Left=\"4\" Top=\"90\" Width=\"150\" Height=\"16\" "
                         "Font.Height=\"-11\" Font.Name=\"Arial\" Text=\"Child note\"/>\n"
                         "</TvdxMasterData></TvdxReportPage>\n</TvdxReport>\n");
    return written ? child : QString();
}

// label.vd3 inheriting from a copy of the product sample beside it, with
// the text "Own" (Arial, 8 points) on the sample's band, beside its amount;
// the child's path, empty when a file could not be written.
inline QString writeProductLabelChild(const TempDir &dir, const QString &sample)
{
    const QString child = dir.file(QStringLiteral("label.vd3"));
    const bool written =
        QFile::copy(sample, dir.file(QStringLiteral("product-label.vd3"))) &&
        writeFile(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"product-label.vd3\">\n"
                         "<TvdxReportPage Name=\"Page1\"><inherited Name=\"MasterData1\">\n"
                         "<TvdxMemoView Name=\"Own\" Left=\"135\" Top=\"26\" Width=\"80\" Height=\"14\" "
                         "Font.Height=\"-11\" Font.Name=\"Arial\" Text=\"Own\"/>\n"
                         "</inherited></TvdxReportPage>\n</TvdxReport>\n");
    return written ? child : QString();
}

} // namespace vdtest
