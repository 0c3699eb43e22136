// What a saved template holds of the filter's settings, the texts
// of versions and standards, the ternary raster operations and the object
// numbers of a small document.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "core/vdPersistent.h"
#include "core/vdxXMLSerializer.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The attributes of the filter's own element in a saved template.
QMap<QString, QString> savedAttributes(TvdxPDFExport &f)
{
    // The serializer is a temporary, but the text it returns is kept here, because the loop below
    // needs it for both the cut and the search.
    const QString xml = TvdxXMLSerializer().ObjToXML(&f);
    QMap<QString, QString> out;
    // Group 1 is the attribute name, letters and dots only; group 2 is the value up to the next
    // quote. Escaped characters in a value stay escaped, since nothing decodes them here.
    const QRegularExpression attr(QStringLiteral("([A-Za-z.]+)=\"([^\"]*)\""));
    // The cut at the first '>' leaves just the opening tag of the first element, so attributes of
    // nested elements cannot mix in. This relies on the text beginning with the filter's own
    // element.
    for (auto it = attr.globalMatch(xml.left(xml.indexOf(QLatin1Char('>')))); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

} // namespace

// What a template holds of a filter left as constructed: the settings that are
// always stored and those whose value differs from the stored default; the
// rest is left out and comes back from the constructor.
TEST(PdfExportFilter, ASavedTemplateHoldsTheAlwaysStoredAndTheChangedSettings)
{
    TvdxPDFExport f(nullptr, true);
    QMap<QString, QString> saved = savedAttributes(f);
    // The name is left out of the comparison, so it may be stored or not without changing the
    // result.
    saved.remove(QStringLiteral("Name"));
    // Values are compared as the text in the template: booleans as True or False, enumerations by
    // the name of their value, and the permission set as a number.
    const QMap<QString, QString> expected = {
        {"CreationTime", "0"},              {"EmbedFontsIfProtected", "False"}, {"OpenAfterExport", "False"}, {"PrintOptimized", "False"},
        {"Outline", "False"},               {"Background", "False"},      {"HTMLTags", "True"},
        {"OverwritePrompt", "False"},       {"Quality", "95"},            {"ProtectionFlags", "15"},
        {"HideToolbar", "False"},           {"HideMenubar", "False"},     {"HideWindowUI", "False"},
        {"FitWindow", "False"},             {"CenterWindow", "False"},    {"PrintScaling", "False"},
        {"PdfA", "False"},                  {"PDFStandard", "psNone"},    {"PDFVersion", "pv17"},
    };
    // The marker stands in for a missing attribute, so a setting that was not written fails with a
    // readable text instead of looking like an empty value.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(saved.value(it.key(), QStringLiteral("(left out)")), it.value()) << it.key().toStdString();
    // The opposite direction: the loop above finds settings that are missing or differ, this one
    // finds settings written without being in the list.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        EXPECT_TRUE(expected.contains(it.key())) << "also written: " << it.key().toStdString() << "=" << it.value().toStdString();
}

// Every setting a user changes comes back from the saved template; one whose
// stored default were wrong would be left out and lost.
TEST(PdfExportFilter, EverySettingChangedComesBackFromTheTemplate)
{
    // Each row must differ from the value the constructor gives, so a row has to be changed along
    // with a new constructor default.
    const struct Case {
        const char *name;
        QVariant changed;
    } cases[] = {
        {"Compressed", false},
        {"EmbeddedFonts", true},
        {"InteractiveForms", true},
        {"InteractiveFormsFontSubset", QStringLiteral("0-9")},
        {"OpenAfterExport", true},
        {"PrintOptimized", true},
        {"Outline", true},
        {"Background", true},
        {"HTMLTags", false},
        {"OverwritePrompt", true},
        {"Quality", 60},
        {"Transparency", false},
        {"Title", QStringLiteral("Sales")},
        {"Author", QStringLiteral("Clerk")},
        {"Subject", QString()}, // cleared: stays cleared
        {"Keywords", QStringLiteral("q3")},
        {"Creator", QString()},
        {"Producer", QStringLiteral("Office")},
        {"UserPassword", QStringLiteral("u")},
        {"OwnerPassword", QStringLiteral("o")},
        {"HideToolbar", true},
        {"HideMenubar", true},
        {"HideWindowUI", true},
        {"FitWindow", true},
        {"CenterWindow", true},
        {"PrintScaling", true},
        {"PdfA", true},
    };
    // A fresh pair of filters per row keeps one setting from hiding the loss of another. A failed
    // ASSERT ends the whole test, a failed EXPECT goes on to the next row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TvdxPDFExport f(nullptr, true);
        // This row alone runs on a version 1.6 filter instead of the constructed 1.7, and the
        // version is set before the property.
        if (QByteArray(c.name) == "InteractiveForms")
            f.SetPDFVersion(TPDFVersion::pv16);
        // If the row's value were the constructed one, the second filter would have it without
        // reading anything and the comparison at the end would prove nothing.
        ASSERT_NE(f.property(c.name), c.changed) << "not a change";
        // Qt returns false for a name that is not a declared property, so a misspelt row stops
        // here. The check before it would let such a row through, as an unknown property reads as
        // an invalid variant.
        ASSERT_TRUE(f.setProperty(c.name, c.changed));
        const QString xml = TvdxXMLSerializer().ObjToXML(&f);
        TvdxPDFExport g(nullptr, true);
        TvdxXMLSerializer reader;
        reader.XMLToObj(xml, &g);
        EXPECT_TRUE(reader.Errors().isEmpty()) << reader.Errors().join("; ").toStdString();
        // The reading filter was constructed like the first one, so the changed value can have
        // come only from the template.
        EXPECT_EQ(g.property(c.name), c.changed) << xml.toStdString();
    }
    // The enumerations and the permission set.
    TvdxPDFExport f(nullptr, true);
    // These two go through the typed setters and getters instead of the property system, and both
    // are read back from a single template.
    f.SetPDFVersion(TPDFVersion::pv15);
    f.SetProtectionFlags(TvdxPDFEncBits(vdxPDF::eCopy));
    TvdxPDFExport g(nullptr, true);
    TvdxXMLSerializer reader;
    reader.XMLToObj(TvdxXMLSerializer().ObjToXML(&f), &g);
    EXPECT_EQ(g.PDFVersion(), TPDFVersion::pv15);
    EXPECT_EQ(g.ProtectionFlags(), TvdxPDFEncBits(vdxPDF::eCopy));
}

TEST(PdfExportFilter, StoredTextsNamesAndAClearedSubsetSurviveAReload)
{
    TvdxPDFExport f(nullptr, true);
    // An empty subset has to be written as an empty attribute. If it were left out, the reading
    // filter would keep the subset its constructor sets.
    f.SetInteractiveFormsFontSubset(QString());
    // Choosing this standard also settles the version: pv14 is expected below although the version
    // is not set here and a new filter has pv17.
    f.SetPDFStandard(TPDFStandard::psPDFA_1b);
    f.SetProtectionFlags(TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eCopy));
    // The two escaped bytes are the one letter ä in UTF-8, so the password carries a character
    // outside ASCII through the template.
    f.SetOwnerPassword(QString::fromUtf8("\xC3\xA4(x)"));
    TvdxXMLSerializer writer;
    const QString xml = writer.ObjToXML(&f);
    EXPECT_TRUE(xml.contains("InteractiveFormsFontSubset=\"\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("PDFStandard=\"psPDFA_1b\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("PDFVersion=\"pv14\"")) << xml.toStdString();
    // Just the presence of the attribute is checked here; its value is checked after the reload,
    // as the set of both permissions.
    EXPECT_TRUE(xml.contains("ProtectionFlags=\"")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("Compressed=")); // at its stored default

    TvdxPDFExport g(nullptr, true);
    TvdxXMLSerializer reader;
    reader.XMLToObj(xml, &g);
    EXPECT_TRUE(reader.Errors().isEmpty()) << reader.Errors().join("; ").toStdString();
    // Qt treats a null and an empty string as equal, so either passes.
    EXPECT_EQ(g.InteractiveFormsFontSubset(), QString());
    EXPECT_EQ(g.PDFStandard(), TPDFStandard::psPDFA_1b);
    EXPECT_EQ(g.PDFVersion(), TPDFVersion::pv14);
    EXPECT_EQ(g.ProtectionFlags(), TvdxPDFEncBits(vdxPDF::ePrint | vdxPDF::eCopy));
    EXPECT_EQ(g.OwnerPassword(), QString::fromUtf8("\xC3\xA4(x)"));

    // The subset at its construction value is not written at all.
    TvdxPDFExport h(nullptr, true);
    EXPECT_FALSE(TvdxXMLSerializer().ObjToXML(&h).contains("InteractiveFormsFontSubset"));
}

TEST(PdfExportFilter, VersionAndStandardTexts)
{
    // The position in the list is cast to the enumeration, so the order here must follow the
    // declared values: "1.4" is 0 and "1.7" is 3.
    const char *versions[] = {"1.4", "1.5", "1.6", "1.7"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PDFVersionFromStr(QString::fromLatin1(versions[i])), TPDFVersion(i));
        EXPECT_EQ(PDFVersionText(TPDFVersion(i)), versions[i]);
    }
    // Ordered by enumeration value as well, from "None" at 0 to "PDF/A-3b" at 6.
    const char *standards[] = {"None", "PDF/A-1a", "PDF/A-1b", "PDF/A-2a", "PDF/A-2b", "PDF/A-3a", "PDF/A-3b"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(PDFStandardFromStr(QString::fromLatin1(standards[i])), TPDFStandard(i));
        EXPECT_EQ(PDFStandardText(TPDFStandard(i)), standards[i]);
    }
    struct Bad {
        std::function<void()> call;
        const char *message;
    } bad[] = {
        {[] { PDFVersionFromStr("x"); }, "Unknown/unsupported PDF version: \"x\""},
        {[] { PDFVersionFromStr("1.8"); }, "Unknown/unsupported PDF version: \"1.8\""},
        {[] { PDFStandardFromStr("PDF/A-1B"); }, "Unknown/unsupported PDF standard: \"PDF/A-1B\""},
        {[] { PDFStandardFromStr(""); }, "Unknown/unsupported PDF standard: \"\""},
    };
    // The message is compared whole, including the rejected text in quotes. "PDF/A-1B" is among
    // the rejected texts because the case of the level letter counts.
    for (const Bad &b : bad) {
        // An exception of another type is not caught here and fails the test; a call that throws
        // nothing is recorded and the loop goes on.
        try {
            b.call();
            ADD_FAILURE() << "no exception for " << b.message;
        } catch (const EPDFExportError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(b.message));
        }
    }
    // A standard overrides the version asked for, in both directions: 1a brings 1.6 down to 1.4,
    // and 3b raises 1.4 to 1.7. Without a standard the version stays as given.
    EXPECT_EQ(VersionForStandard(TPDFStandard::psPDFA_1a, TPDFVersion::pv16), TPDFVersion::pv14);
    EXPECT_EQ(VersionForStandard(TPDFStandard::psPDFA_3b, TPDFVersion::pv14), TPDFVersion::pv17);
    EXPECT_EQ(VersionForStandard(TPDFStandard::psNone, TPDFVersion::pv15), TPDFVersion::pv15);
}

// PDF/A and passwords exclude each other: the start is refused with a return value, before a byte
// reaches the stream.
TEST(PdfExportFilter, PdfAWithPasswordsStartsNothing)
{
    TvdxPDFExport f(nullptr, true);
    f.SetUserPassword("u");
    f.SetOwnerPassword("o");
    f.SetPdfA(true);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    f.SetStream(&out);
    EXPECT_FALSE(f.DoStart());
    // Both passwords are still set at this point, yet the filter reports no protection.
    EXPECT_FALSE(f.Protection());
    EXPECT_TRUE(out.data().isEmpty());
}

TEST(PdfExportFilter, OnePageWithOneFontIsNumberedTreePageFontContent)
{
    TvdxPDFExport f(nullptr, true);
    // Without compression the page content stays readable, which the search for the font operator
    // at the end needs.
    f.SetCompressed(false);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    f.SetStream(&out);
    TvdxReportPage page;
    // The paper size is in millimetres and the page box in points: 210 / 25.4 * 72 gives 595.28
    // and 297 / 25.4 * 72 gives 841.89.
    page.SetPaperWidth(210);
    page.SetPaperHeight(297);
    TvdxMemoView memo;
    memo.SetBounds(20, 20, 200, 30);
    memo.SetText("Hello");
    memo.Font()->SetName("Arial");
    // The calls follow the order of an export: start, open the page, export its objects, finish
    // the page, finish the document. Nothing after a refused start would make sense, hence the
    // ASSERT.
    ASSERT_TRUE(f.DoStart());
    f.StartPage(&page, 0);
    f.ExportObject(&memo);
    f.FinishPage(&page, 0);
    f.DoFinish();
    // The bytes are taken after DoFinish, when the whole document has been written.
    const QByteArray pdf = out.data();
    // The page tree has number 1 and already refers to page 2; the font follows as 3 and the
    // content stream as 4.
    EXPECT_TRUE(pdf.contains("1 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [2 0 R]\r\n/Count 1\r\n"));
    EXPECT_TRUE(pdf.contains("2 0 obj\r\n<<\r\n/Type /Page\r\n/MediaBox [0 0 595.28 841.89 ]\r\n"));
    EXPECT_TRUE(pdf.contains("/Font << /F0 3 0 R >>"));
    EXPECT_TRUE(pdf.contains("3 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type0\r\n"));
    EXPECT_TRUE(pdf.contains("4 0 obj\r\n<</Length "));
    EXPECT_TRUE(pdf.contains("/Contents 4 0 R\r\n"));
    // Either of two sizes is accepted, since the memo's font size is not set here. F0 is the
    // resource name bound to object 3 above.
    EXPECT_TRUE(pdf.contains("/F0 12.000 Tf") || pdf.contains("/F0 10.000 Tf")) << pdf.toStdString();
}

// ---- ternary raster operations ----------------------------------------------------------

TEST(TTernaryRasterOperation, NamedOperationsAndTheirOperands)
{
    // The flags stand in the order destination, pattern, source, and match the letters D, P and S
    // in the form. The constants "0" and "1" use no operand.
    struct Case {
        uint32_t rop;
        const char *rpn;
        bool d, p, s;
    } cases[] = {
        {0x00CC0020, "S", false, false, true},       {0x00B8074A, "PSDPxax", true, true, true},
        {0x00660046, "DSx", true, false, true},      {0x00000042, "0", false, false, false},
        {0x00FF0062, "1", false, false, false},      {0x00F00021, "P", false, true, false},
        {0x00AA0029, "D", true, false, false},       {0x00550009, "Dn", true, false, false},
        {0x00330008, "Sn", false, false, true},      {0x005A0049, "DPx", true, true, false},
        {0x008800C6, "DSa", true, false, true},      {0x00EE0086, "DSo", true, false, true},
        {0x001100A6, "DSon", true, false, true},     {0x00440328, "SDna", true, false, true},
        {0x00BB0226, "DSno", true, false, true},     {0x00C000CA, "PSa", false, true, true},
        {0x00FB0A09, "DPSnoo", true, true, true},    {0x00E20746, "DSPDxax", true, true, true},
        {0x00010289, "DPSoon", true, true, true},    {0x00165CCA, "PSDPSanaxx", true, true, true},
        {0x00171D54, "SSPxDSxaxn", true, true, true}, {0x00180D59, "SPxPDxa", true, true, true},
        {0x00271868, "SDPSxnox", true, true, true},  {0x002B1D58, "SSPxPDxaxn", true, true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TTernaryRasterOperation::GetReversePolish(c.rop), QByteArray(c.rpn)) << std::hex << c.rop;
        const TRopOperands u = RopUsesOperands(c.rop);
        EXPECT_EQ(u.Destination, c.d) << std::hex << c.rop;
        EXPECT_EQ(u.Pattern, c.p) << std::hex << c.rop;
        EXPECT_EQ(u.Source, c.s) << std::hex << c.rop;
    }
    // Compared as the whole value: a wrong low word or high byte is no operation.
    for (uint32_t bad : {0x00CC0021u, 0x01CC0020u, 0x00CD0020u, 0xFFFFFFFFu}) {
        // An unknown value gives an empty form and no operands, without an exception. The
        // constants "0" and "1" have no operands either, so it is the empty form that tells an
        // unknown value apart.
        EXPECT_EQ(TTernaryRasterOperation::GetReversePolish(bad), QByteArray()) << std::hex << bad;
        const TRopOperands u = RopUsesOperands(bad);
        EXPECT_FALSE(u.Destination || u.Pattern || u.Source);
    }
}

TEST(TTernaryRasterOperation, EveryOperationHasAnEncodingThatComputesIt)
{
    // For each of the 256 truth tables (bits 16 to 23), some low word spells
    // a form that computes it over P = 0xF0, S = 0xCC, D = 0xAA, and the
    // operands it names are the ones the table depends on.
    int found = 0;
    for (int index = 0; index < 256; ++index) {
        bool any = false;
        // The search stops at the first low word that has a form, so further encodings of the same
        // table are not looked at.
        for (uint32_t low = 0; low < 0x10000 && !any; ++low) {
            const uint32_t rop = uint32_t(index) << 16 | low;
            const QByteArray rpn = TTernaryRasterOperation::GetReversePolish(rop);
            if (rpn.isEmpty())
                continue;
            any = true;
            // The two constant tables are looked up but not evaluated.
            if (index != 0 && index != 0xFF) {
                EXPECT_EQ(TTernaryRasterOperation::Evaluate(rpn), index) << rpn.toStdString();
            }
            // Bit n of the table is the result for P, S and D read as the binary digits of n.
            // Shifting by 1, 2 or 4 lays the results with an operand set over those with it clear,
            // and the mask keeps these pairs. For 0xCC, D compares 0x44 with 0x44 and P 0x0C with
            // 0x0C, but S compares 0x33 with 0x00: it depends on S alone.
            const bool dependsOnD = ((index >> 1) & 0x55) != (index & 0x55);
            const bool dependsOnS = ((index >> 2) & 0x33) != (index & 0x33);
            const bool dependsOnP = ((index >> 4) & 0x0F) != (index & 0x0F);
            const TRopOperands u = RopUsesOperands(rop);
            // The check runs one way: an operand the form does not name must not matter to the
            // table. A named operand that makes no difference would pass.
            if (!u.Destination) {
                EXPECT_FALSE(dependsOnD) << std::hex << rop;
            }
            if (!u.Source) {
                EXPECT_FALSE(dependsOnS) << std::hex << rop;
            }
            if (!u.Pattern) {
                EXPECT_FALSE(dependsOnP) << std::hex << rop;
            }
        }
        EXPECT_TRUE(any) << "no encoding for " << index;
        found += any;
    }
    EXPECT_EQ(found, 256);
}

TEST(TTernaryRasterOperation, EvaluateRejectsMalformedForms)
{
    // The result is the truth table itself, 0xAA ^ 0xCC = 0x66, so -1 cannot be mistaken for one.
    EXPECT_EQ(TTernaryRasterOperation::Evaluate("DSx"), 0x66);
    // Worked from the left on a stack: D ^ P = 0x5A, then S & 0x5A = 0x48, then P ^ 0x48 = 0xB8.
    EXPECT_EQ(TTernaryRasterOperation::Evaluate("PSDPxax"), 0xB8);
    // Two operands without an operator leave two values, not one result.
    EXPECT_EQ(TTernaryRasterOperation::Evaluate("DS"), -1);
    // An operator with nothing to work on.
    EXPECT_EQ(TTernaryRasterOperation::Evaluate("x"), -1);
    // A letter that is neither operand nor operator.
    EXPECT_EQ(TTernaryRasterOperation::Evaluate("Dq"), -1);
    EXPECT_EQ(TTernaryRasterOperation::Evaluate(""), -1);
}
