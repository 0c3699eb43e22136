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

namespace vdtest {

// A chain whose templates name each other's objects in scripts and memos:
// base.vd3 (a copy of the serial sample), parent.vd3 between for two
// levels, and child.vd3 with the memo "Own" on the sample's band. Scripts
// are VevuvaRirivo, lines split by '\n'.
struct InheritedScriptCase {
    const char *name;
    const char *baseScript;   // replaces the sample's; null: the sample's own
    bool baseHandler;         // the sample's "SeriaLabel" names SeriaLabelOnBeforePrint
    const char *childScript;  // null: none
    const char *childText;    // the text of the child's memo "Own"
    const char *childNrLabel; // attributes the child gives the inherited "NrLabel"; null: none
    QStringList shows;        // texts on each label
    // Two levels: the script of parent.vd3 (null: none), and what each label
    // shows then. Its main block runs in place of the base's, which the
    // child's copies (a template without a script of its own runs the one
    // it inherits).
    const char *parentScript = nullptr;
    QStringList parentShows = {};
    bool twoLevels = false;
};

// A script as the attribute holds it.
inline QByteArray scriptAttribute(const char *script)
{
    return QString::fromUtf8(script).toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")).toUtf8();
}

// The chain of the case; the child's path, empty when a file could not be written.
inline QString writeInheritedScriptChain(const TempDir &dir, const QString &sample, const InheritedScriptCase &c)
{
    QFile in(sample);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QByteArray base = in.readAll();
    const QByteArray sampleScript = "ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"";
    if (!base.contains(sampleScript) || !base.contains("Name=\"SeriaLabel\""))
        return QString();
    if (c.baseScript)
        base.replace(sampleScript, "ScriptText.Text=\"" + scriptAttribute(c.baseScript) + '"');
    if (c.baseHandler)
        base.replace("Name=\"SeriaLabel\"", "Name=\"SeriaLabel\" OnBeforePrint=\"SeriaLabelOnBeforePrint\"");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvdxReport ParentReport=\"";
    const auto script = [](const char *text) {
        return text ? " ScriptText.Text=\"" + scriptAttribute(text) + '"' : QByteArray();
    };
    const QByteArray nrLabel =
        c.childNrLabel ? "<inherited Name=\"NrLabel\" " + QByteArray(c.childNrLabel) + "/>\n" : QByteArray();
    const QString child = dir.file(QStringLiteral("child.vd3"));
    const bool written =
        writeFile(dir.file(QStringLiteral("base.vd3")), base) &&
        (!c.twoLevels ||
         writeFile(dir.file(QStringLiteral("parent.vd3")), head + "base.vd3\"" + script(c.parentScript) + "/>\n")) &&
        writeFile(child, head + (c.twoLevels ? "parent.vd3\"" : "base.vd3\"") + script(c.childScript) +
                             ">\n<TvdxReportPage Name=\"Page1\"><TvdxMasterData Name=\"MasterData1\">\n" + nrLabel +
                             "<TvdxMemoView Name=\"Own\" Left=\"4\" Top=\"90\" Width=\"180\" Height=\"16\" "
                             "Font.Height=\"-9\" Font.Name=\"Arial\" Text=\"" +
                             QString::fromUtf8(c.childText).toHtmlEscaped().toUtf8() +
                             "\"/>\n</TvdxMasterData></TvdxReportPage>\n</TvdxReport>\n");
    return written ? child : QString();
}

// Templates that name objects they inherit, each over one level and over
// two: what each label shows.
inline QList<InheritedScriptCase> inheritedScriptCases()
{
    // The base script's function, called from scripts below it.
    const char *baseWord = "function BaseWord: String;\nbegin\n  Result := 'Base';\nend;\n\nbegin\nend.";
    const InheritedScriptCase cases[] = {
        {"AncestorScriptNamesItsOwnObjects",
         "begin\n  SeriaLabel.Text := 'Series:';\n  Code128.Visible := True;\n  MasterData1.Visible := True;\nend.", false,
         nullptr, "Child note", nullptr, {"Series:", "Child note"},
         // The script between names what the base brings.
         "begin\n  NrLabel.Text := 'No.';\nend.", {"Seria:", "No.", "Child note"}},
        {"ChildScriptNamesInheritedObjectsBandsAndPages", nullptr, false,
         "begin\n  QR.Visible := False;\n  NrLabel.Text := 'No.';\n"
         "  Own.Text := Code128.Name + ' ' + MasterData1.Name + ' ' + Page1.Name;\nend.",
         "Child note", nullptr, {"No.", "Code128 MasterData1 Page1"}},
        {"ChildMemoNamesInheritedObjectsBandsAndPages", nullptr, false, nullptr,
         "[Code128.Name] [MasterData1.Name] [Page1.Name]", nullptr, {"Code128 MasterData1 Page1"}},
        {"AncestorHandlerOfAnInheritedObject",
         "procedure SeriaLabelOnBeforePrint(Sender: TvdxComponent);\nbegin\n  SeriaLabel.Text := BaseWord + ':';\n"
         "end;\n\nfunction BaseWord: String;\nbegin\n  Result := 'Base';\nend;\n\nbegin\nend.",
         // The child's own script has no handler of its own for it.
         true, "begin\n  Own.Visible := True;\nend.", "Child note", nullptr, {"Base:", "Child note"}},
        // The child's memo comes after the inherited label on the band.
        {"ChildInheritedHandlerOfAnInheritedObject", baseWord, false,
         "procedure NrLabelOnBeforePrint_inherited(Sender: TvdxComponent);\nbegin\n"
         "  if Sender = NrLabel then\n    Own.Text := BaseWord + ' ' + Sender.Name;\nend;\n\nbegin\nend.",
         "Child note", "OnBeforePrint=\"NrLabelOnBeforePrint_inherited\"", {"Base NrLabel"}},
    };
    QList<InheritedScriptCase> chains;
    for (const InheritedScriptCase &c : cases) {
        chains << c;
        InheritedScriptCase two = c;
        two.twoLevels = true;
        if (c.parentScript)
            two.shows = c.parentShows;
        chains << two;
    }
    return chains;
}

// A case's test name: its name and its levels.
inline std::string inheritedScriptCaseName(const InheritedScriptCase &c)
{
    return std::string(c.name) + (c.twoLevels ? "TwoLevels" : "OneLevel");
}

} // namespace vdtest
