// The text a template whose ancestor could not be read saves: the file as
// read, with what changed between the report written after the read and
// the report written now.
#include "core/vdXML.h"
#include "report/vdxClass.h"
#include "report/vdxTemplateAsRead.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The text as the XML writer puts it, to compare trees, not spellings.
std::string normal(const QByteArray &xml)
{
    // QBuffer works on a byte array it may write to, so the const argument is copied first. The
    // copy must live as long as the buffer, which only points at it.
    QByteArray copy = xml;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    TvdXMLDocument doc;
    // The expected text and the merged one both pass through this function, so both get the same
    // indentation from the writer and differ only where their content does.
    doc.SetAutoIndent(true);
    doc.LoadFromStream(in);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    doc.SaveToStream(out);
    return out.buffer().toStdString();
}

// The declaration is put before the root in one place, so the texts of the test hold only the tree
// itself.
QByteArray doc(const QByteArray &body) { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body; }

// Merge compares the text now with the one written after the read and carries just the differences
// over to the text as read. PaperWidth="210" stands in both written texts, so it is no change and
// stays out of the saved one. Left="4" of M2 is missing from the new text only, so it goes.
TEST(TemplateAsRead, AppliesEachChangeToTheElementOfItsObject)
{
    // As read: an override of an object the ancestor has (not read) with a
    // memo of the child's own inside, and a page of the child's own.
    const QByteArray read =
        doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
            "<inherited Name=\"Band1\" Height=\"50\"><TvdxMemoView Name=\"Own\" Text=\"x\"/></inherited>"
            "<TvdxReportPage Name=\"Page2\"><TvdxMemoView Name=\"M2\" Left=\"4\" Text=\"y\"/>"
            "<TvdxMemoView Name=\"M3\" Text=\"z\"/></TvdxReportPage></inherited>");
    // Written after the read: the load's data page, the page with every value.
    const QByteArray written =
        doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
            "<TvdxDataPage Name=\"Data\"/>"
            "<TvdxReportPage Name=\"Page2\" PaperWidth=\"210\"><TvdxMemoView Name=\"M2\" Left=\"4\" Top=\"0\" Text=\"y\"/>"
            "<TvdxMemoView Name=\"M3\" Top=\"0\" Text=\"z\"/></TvdxReportPage></inherited>");
    // Band1 is in neither written text, yet each saved text keeps it: an object counts as deleted
    // only if it was written after the read and is gone now, as M2 is in the third case. There M3
    // moves to the page Data, which the read text lacks, so Data is added with M3 inside, and M3
    // brings its Top="0" because the whole element is taken over. Added attributes come last:
    // Top="7" follows Text in the second case.
    const struct {
        const char *what;
        QByteArray now;
        QByteArray saved;
    } cases[] = {
        {"nothing changed", written, read},
        {"attributes changed, added and taken away, on the root too",
         doc("<inherited ParentReport=\"../p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
             "<TvdxDataPage Name=\"Data\"/>"
             "<TvdxReportPage Name=\"Page2\" PaperWidth=\"210\"><TvdxMemoView Name=\"M2\" Top=\"7\" Text=\"new\"/>"
             "<TvdxMemoView Name=\"M3\" Top=\"0\" Text=\"z\"/></TvdxReportPage></inherited>"),
         doc("<inherited ParentReport=\"../p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
             "<inherited Name=\"Band1\" Height=\"50\"><TvdxMemoView Name=\"Own\" Text=\"x\"/></inherited>"
             "<TvdxReportPage Name=\"Page2\"><TvdxMemoView Name=\"M2\" Text=\"new\" Top=\"7\"/>"
             "<TvdxMemoView Name=\"M3\" Text=\"z\"/></TvdxReportPage></inherited>")},
        {"an object deleted, one added, one moved",
         doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
             "<TvdxDataPage Name=\"Data\"><TvdxMemoView Name=\"M3\" Top=\"0\" Text=\"z\"/></TvdxDataPage>"
             "<TvdxReportPage Name=\"Page2\" PaperWidth=\"210\"><TvdxMemoView Name=\"New\" Text=\"n\"/></TvdxReportPage>"
             "</inherited>"),
         doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"1\"/></Variables>"
             "<inherited Name=\"Band1\" Height=\"50\"><TvdxMemoView Name=\"Own\" Text=\"x\"/></inherited>"
             "<TvdxReportPage Name=\"Page2\"><TvdxMemoView Name=\"New\" Text=\"n\"/></TvdxReportPage>"
             "<TvdxDataPage Name=\"Data\"><TvdxMemoView Name=\"M3\" Top=\"0\" Text=\"z\"/></TvdxDataPage></inherited>")},
        {"the items an object holds changed",
         doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"2\"/><item Name=\"B\"/></Variables>"
             "<TvdxDataPage Name=\"Data\"/>"
             "<TvdxReportPage Name=\"Page2\" PaperWidth=\"210\"><TvdxMemoView Name=\"M2\" Left=\"4\" Top=\"0\" Text=\"y\"/>"
             "<TvdxMemoView Name=\"M3\" Top=\"0\" Text=\"z\"/></TvdxReportPage></inherited>"),
         doc("<inherited ParentReport=\"p.vd3\"><Variables><item Name=\"A\" Value=\"2\"/><item Name=\"B\"/></Variables>"
             "<inherited Name=\"Band1\" Height=\"50\"><TvdxMemoView Name=\"Own\" Text=\"x\"/></inherited>"
             "<TvdxReportPage Name=\"Page2\"><TvdxMemoView Name=\"M2\" Left=\"4\" Text=\"y\"/>"
             "<TvdxMemoView Name=\"M3\" Text=\"z\"/></TvdxReportPage></inherited>")},
    };
    // One object serves each case in turn, so a Merge that altered what it holds would spoil the
    // cases after it.
    const TvdxTemplateAsRead asRead(read, written);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An expectation, not an assertion: a mismatch in one case still lets the later ones run,
        // and the trace names the case that failed.
        EXPECT_EQ(normal(asRead.Merge(c.now)), normal(c.saved));
    }
}

} // namespace
