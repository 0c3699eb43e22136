// Tagged page content of the accessible PDF/A levels: each exported view's
// content becomes marked content of its structure element, and decoration
// an artifact.
#include "export/pdf/vdxExportPDF.h"

#include "objects/table/vdxTableCell.h"
#include "objects/table/vdxTableObject.h"
#include "objects/table/vdxTableRowColumn.h"
#include "report/vdxClass_memo.h"

#include <QBuffer>

namespace {

// Words for a figure: its hint, else the text it shows (a barcode's), else its name.
QString figureAlt(TvdxView *view)
{
    if (!view->Hint().trimmed().isEmpty())
        return view->Hint().trimmed();
    const QVariant text = view->property("Text");
    if (text.typeId() == QMetaType::QString && !text.toString().trimmed().isEmpty())
        return text.toString().trimmed();
    return view->Name();
}

} // namespace

// Finds or makes the Table and TR elements above a cell, remembered in FTagGroups by the table's
// and row's addresses, so that later cells of one row share a TR. A view that is no cell, or a
// cell without row or table, goes straight under the document.
int TvdxPDFExport::TableRowElement(TvdxView *view)
{
    auto *cell = qobject_cast<TvdxTableCell *>(view);
    TvdxCustomTableRow *row = cell ? cell->ParentRow() : nullptr;
    TvdxTableObject *table = cell ? cell->ParentTable() : nullptr;
    if (!row || !table)
        return TvdxPDFStructTree::kDocument;
    const int page = m_doc.CurrentPageIndex();
    const int32_t pageNo = m_doc.CurrentPageNo();
    int tableElem = FTagGroups.value(table, -1);
    if (tableElem < 0) {
        tableElem = m_structTree.AddElement("Table", TvdxPDFStructTree::kDocument, page, pageNo);
        FTagGroups.insert(table, tableElem);
    }
    int rowElem = FTagGroups.value(row, -1);
    if (rowElem < 0) {
        rowElem = m_structTree.AddElement("TR", tableElem, page, pageNo);
        FTagGroups.insert(row, rowElem);
    }
    return rowElem;
}

// FTagMode is 0 outside marks, 1 within a view's content and 2 within an artifact. A view begun
// while another mark is open gets an empty mark and no element of its own.
TvdxPDFExport::TContentMark TvdxPDFExport::BeginViewMark(TvdxView *view, TvdxPDFViewWriter writer)
{
    using W = TvdxPDFViewWriter;
    if (!Tagged() || FTagMode != 0 || writer == W::vwNone || !FPageOpen)
        return {};
    if (writer == W::vwLine || writer == W::vwShape || view->Name() == QLatin1String("_pagebackground"))
        return BeginArtifact();
    // Objects inside a table cell belong to the cell.
    int parent = TvdxPDFStructTree::kDocument;
    if (auto *holder = qobject_cast<TvdxTableCell *>(view->Parent()))
        parent = FTagGroups.value(holder, TvdxPDFStructTree::kDocument);
    QByteArray type = "Figure";
    QString alt;
    const void *key = nullptr;
    if (qobject_cast<TvdxTableCell *>(view)) {
        type = "TD";
        parent = TableRowElement(view);
        key = view;
    } else if (qobject_cast<TvdxCustomMemoView *>(view) || writer == W::vwListBoxText || writer == W::vwComboBoxText) {
        type = "P";
    } else {
        alt = figureAlt(view);
    }
    TContentMark mark;
    mark.view = true;
    mark.elem = FViewElem = m_structTree.AddElement(type, parent, m_doc.CurrentPageIndex(), m_doc.CurrentPageNo(), alt);
    mark.groupKey = key;
    // Objects held by this cell look up its element here; without the entry they would land under
    // the document.
    if (key)
        FTagGroups.insert(key, mark.elem);
    FViewType = type;
    FTagMode = 1;
    OpenSequence();
    return mark;
}

// Links from index first on become Link elements below the view's element, or below the document
// for a mark without a view. The view's element must still exist, so this cannot follow an EndMark
// that dropped it.
void TvdxPDFExport::TagLinks(const TContentMark &mark, size_t first)
{
    if (!Tagged() || !FPageOpen)
        return;
    const std::vector<TvdxPDFAnnot> &links = m_links.Annots();
    for (size_t i = first; i < links.size(); ++i) {
        const int link = m_structTree.AddElement("Link", mark.view ? mark.elem : TvdxPDFStructTree::kDocument,
                                                 m_doc.CurrentPageIndex(), m_doc.CurrentPageNo());
        m_structTree.AddObjectRef(link, links[i].Number);
    }
}

void TvdxPDFExport::OpenSequence()
{
    const int mcid = m_structTree.AddMcid(FViewElem);
    // Positions are kept from before and after the operator: the first is where an empty sequence
    // is cut off, the second shows whether anything followed.
    FSeqLineStart = out().pos();
    WriteOp(QLatin1Char('/') + QString::fromLatin1(FViewType) + QStringLiteral(" <</MCID %1>> BDC").arg(mcid));
    FSeqStart = out().pos();
    FSeqOpen = true;
}

namespace {

// Takes back what was written to the page from LineStart on.
bool takeBack(QIODevice &content, qint64 start, qint64 lineStart)
{
    // Only a QBuffer can be shortened here, and only while its position is still at start; on
    // false the caller writes EMC instead.
    auto *buffer = qobject_cast<QBuffer *>(&content);
    if (!buffer || buffer->pos() != start)
        return false;
    buffer->buffer().truncate(lineStart);
    buffer->seek(lineStart);
    return true;
}

} // namespace

void TvdxPDFExport::CloseSequence()
{
    if (!FSeqOpen)
        return;
    FSeqOpen = false;
    // An operator written from 100 to 120 with the position still at 120 is cut back to 100 and
    // its id returned; at 150 it stays and gets EMC.
    if (takeBack(m_doc.OutStream(), FSeqStart, FSeqLineStart))
        m_structTree.DropMcid(FViewElem);
    else
        WriteOp(QStringLiteral("EMC"));
}

TvdxPDFExport::TContentMark TvdxPDFExport::BeginArtifact()
{
    if (!Tagged() || FTagMode == 2 || InFieldAppearance() || !FPageOpen)
        return {};
    // A view's own frame and fill cut its element's content: the artifact
    // stands between two sequences of it, never inside one.
    TContentMark mark;
    mark.outerMode = FTagMode;
    // Closing may cut bytes or write EMC, so it has to come before lineStart is taken.
    if (FTagMode == 1)
        CloseSequence();
    mark.lineStart = out().pos();
    WriteOp(QStringLiteral("/Artifact BMC"));
    mark.start = out().pos();
    FTagMode = 2;
    return mark;
}

void TvdxPDFExport::EndMark(const TContentMark &mark)
{
    if (mark.view) {
        // Closing first returns an unused id; otherwise DropIfEmpty would find the element still
        // holding it.
        CloseSequence();
        FTagMode = 0;
        // The group entry goes with the element, since its index will be given to the next one
        // added.
        if (m_structTree.DropIfEmpty(mark.elem) && mark.groupKey)
            FTagGroups.remove(mark.groupKey);
        FViewElem = -1;
        return;
    }
    if (mark.start < 0)
        return;
    if (!takeBack(m_doc.OutStream(), mark.start, mark.lineStart))
        WriteOp(QStringLiteral("EMC"));
    FTagMode = mark.outerMode;
    // The same element continues in a new sequence. When a frame comes before any text, id 0 is
    // taken back, the artifact written and id 0 given out again.
    if (FTagMode == 1)
        OpenSequence();
}
