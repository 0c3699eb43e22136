// Report scripts that read or write a member of a nil object, for every
// binding module and in every script language. Each script fails in the
// event handler of the memo Memo1 on line 5, at the member.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace vdtest {

struct NilMemberCase {
    const char *module; // the binding module that serves the class
    const char *type;   // a class of it
    const char *member; // read as v := o.MEMBER or written as o.MEMBER := v
    bool write;
    QString language;
};

inline const char *const kScriptLanguages[] = {"VevuvaRirivo", "D++Edirud", "DadavOvurid", "JScript"};

// Each module in each language; reads and writes take turns, so every
// module is read and written in two languages each.
inline std::vector<NilMemberCase> nilMemberCases()
{
    const struct {
        const char *module, *type, *read, *write;
    } modules[] = {
        {"base classes", "TStringList", "Text", "Strings[0]"},
        {"graphics", "TFont", "Size", "Size"},
        {"forms", "TForm", "ModalResult", "Caption"},
        {"dialogs and INI files", "TIniFile", "FileName", "FileName"},
        {"report", "TvdxMemoView", "Text", "Text"},
        {"report (published)", "TvdxMemoView", "Left", "Left"},
        {"barcode", "TvdxBarCodeView", "Rotation", "Rotation"},
        {"2D barcode", "TvdxBarcode2DView", "Text", "Text"},
        {"table", "TvdxTableObject", "TableHeight", "TableHeight"},
        {"check box", "TvdxCheckBoxView", "Checked", "Checked"},
        {"list box", "TvdxListBoxView", "ItemIndex", "ItemIndex"},
        {"combo box", "TvdxComboBoxView", "ItemIndex", "Text"},
    };
    std::vector<NilMemberCase> cases;
    int turn = 0;
    for (const auto &m : modules)
        for (const char *language : kScriptLanguages) {
            // A read-only member is only read.
            const bool write = (turn++ % 2 == 1) && QByteArray(m.type) != "TIniFile";
            cases.push_back({m.module, m.type, write ? m.write : m.read, write, QString::fromLatin1(language)});
        }
    return cases;
}

// The script: Memo1OnBeforePrint sets a local of the case's class to nil and
// reaches the member through it on line 5.
inline QStringList nilMemberScript(const NilMemberCase &c)
{
    const QString type = QString::fromLatin1(c.type);
    const QString member = QString::fromLatin1(c.member);
    const bool pascal = c.language == QLatin1String("VevuvaRirivo");
    const QString stmt = c.write ? QStringLiteral("o.%1 %2 v").arg(member, pascal ? QStringLiteral(":=") : QStringLiteral("="))
                                 : QStringLiteral("v %2 o.%1").arg(member, pascal ? QStringLiteral(":=") : QStringLiteral("="));
    if (pascal)
        return {QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvdxComponent);"),
                QStringLiteral("var o: %1; v: Variant;").arg(type), QStringLiteral("begin"), QStringLiteral("  o := nil;"),
                QStringLiteral("  %1;").arg(stmt), QStringLiteral("end;"), QStringLiteral("begin"), QStringLiteral("end.")};
    if (c.language == QLatin1String("D++Edirud"))
        return {QStringLiteral("%1 o; Variant v;").arg(type), QStringLiteral("void Memo1OnBeforePrint(TvdxComponent Sender)"),
                QStringLiteral("{"), QStringLiteral("  o = nil;"), QStringLiteral("  %1;").arg(stmt), QStringLiteral("}"),
                QStringLiteral("{"), QStringLiteral("}")};
    if (c.language == QLatin1String("DadavOvurid"))
        return {QStringLiteral("Dim o As %1, v").arg(type), QStringLiteral("Sub Memo1OnBeforePrint(Sender)"),
                QStringLiteral("  v = 0"), QStringLiteral("  o = nil"), QStringLiteral("  %1").arg(stmt),
                QStringLiteral("End Sub")};
    // Untyped variables: the class comes with a typecast.
    return {QStringLiteral("var o, v;"), QStringLiteral("function Memo1OnBeforePrint(Sender)"), QStringLiteral("{"),
            QStringLiteral("  o = nil;"), QStringLiteral("  %1;").arg(QString(stmt).replace(QLatin1String("o."), type + QLatin1String("(o)."))),
            QStringLiteral("}")};
}

// What the failed run says: the member, its place (the member's column, not
// the statement's) and the handler.
inline QString nilMemberError(const NilMemberCase &c)
{
    const QString line = nilMemberScript(c).at(4);
    const qsizetype column = line.indexOf(QLatin1Char('.') + QString::fromLatin1(c.member)) + 2;
    return QStringLiteral("Cannot %1 %2 of a nil object 5:%3 in Memo1OnBeforePrint")
        .arg(c.write ? QStringLiteral("assign") : QStringLiteral("read"),
             QString::fromLatin1(c.member).section(QLatin1Char('['), 0, 0))
        .arg(column);
}

inline std::string describe(const NilMemberCase &c)
{
    return std::string(c.module) + ", " + c.language.toStdString() + ": " + (c.write ? "write " : "read ") + c.member;
}

} // namespace vdtest
