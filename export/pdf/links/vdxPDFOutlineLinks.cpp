/*
 * Gathers the links of the views while pages are written, then turns them and the report's outline
 * into PDF objects at the end. A link takes its object number as soon as it is added, so the
 * page's annotation array can refer to it, while its body waits until the target pages are known.
 * Link jumps and outline items both find their target through the list AddPage fills, so that list
 * must be complete before WriteLinkAnnots or WriteOutline runs. The outline is first built as a
 * tree with foreseen numbers and then written in the same order. A context with an object helper
 * must be set before links are added.
 */
#include "export/pdf/links/vdxPDFOutlineLinks.h"

#include "core/vdUtils.h"
#include "core/vdVariant.h"
#include "core/vdXML.h"
#include "engine/vdxPreviewPages.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_view.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vdxPDFOutlineLinks_impl {

// Whole points, halves to the even neighbour; never out of int range.
int roundedPoints(double v)
{
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (!std::isfinite(v))
        return 0;
    // The clamp comes before the conversion because a double outside int's range has no defined
    // int value.
    return int(std::clamp(RoundHalfEven(v), -1e9, 1e9));
}

// Strips characters of code 32 and below from both ends, so tabs and line breaks go as well as
// blanks. An address made only of these comes back empty.
QString trimmedAddress(const QString &address)
{
    qsizetype b = 0, e = address.size();
    while (b < e && address.at(b).unicode() <= 32)
        ++b;
    while (e > b && address.at(e - 1).unicode() <= 32)
        --e;
    return address.mid(b, e - b);
}

} // namespace vdxPDFOutlineLinks_impl

namespace linksImpl = vdxPDFOutlineLinks_impl;

// The context stays as it was, with its pointers to the helper and the encryptor, so a new
// document with others needs SetContext too.
void TvdxPDFOutlineLinks::Clear()
{
    m_pages.clear();
    m_annots.clear();
    m_keptPages.clear();
}

void TvdxPDFOutlineLinks::AddPage(int preparedIndex, int32_t objNo, double height, double marginTop)
{
    m_pages.push_back(WrittenPage{preparedIndex, objNo, height, marginTop});
}

// The position is the order of the AddPage calls. If an index was added twice, the first entry
// wins.
int TvdxPDFOutlineLinks::WrittenPosition(int preparedIndex) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].PreparedIndex == preparedIndex)
            return int(i);
    return -1;
}

QByteArray TvdxPDFOutlineLinks::UriString(const QString &address, QByteArray *bytes)
{
    QByteArray s = PdfUriString(address);
    if (s.startsWith('(')) {
        if (bytes)
            *bytes = address.toLatin1();
        // A backslash starts an escape in a literal PDF string, so a\b has to be written as a\\b.
        // The bytes above keep the single one, as they are the address itself.
        s.replace("\\", "\\\\");
    } else if (bytes) {
        *bytes = ToUTF16BE(address).mid(2);
    }
    return s;
}

// A hyperlink with a value goes before the view's URL, which counts only when the hyperlink is
// missing or empty. In a URL the first character picks the kind: "#intro" is the anchor "intro",
// "@3" is page 3, anything else is a web address.
void TvdxPDFOutlineLinks::AddLinks(TvdxView *view, const QByteArray &rect, TReferenceArray &pageAnnots,
                                   TvdxCustomPreviewPages *pages)
{
    TvdxHyperlink *h = view->Hyperlink();
    QString value;
    TvdxHyperlink::TvdxHyperlinkKind kind = TvdxHyperlink::hkNone;
    if (h && !h->Value().isEmpty()) {
        value = h->Value();
        kind = h->Kind();
    } else if (!view->URL().isEmpty()) {
        const QString url = view->URL();
        if (url.startsWith(u'#')) {
            kind = TvdxHyperlink::hkAnchor;
            value = url.mid(1);
        } else if (url.startsWith(u'@')) {
            kind = TvdxHyperlink::hkPageNumber;
            value = url.mid(1);
        } else {
            kind = TvdxHyperlink::hkURL;
            value = url;
        }
    }
    switch (kind) {
    case TvdxHyperlink::hkURL: AddURILink(value, rect, pageAnnots); break;
    case TvdxHyperlink::hkAnchor: {
        // Anchors can be looked up only in TvdxPreviewPages. With other pages, or null, the cast
        // gives null and the view gets no link.
        auto *preview = dynamic_cast<TvdxPreviewPages *>(pages);
        TvdXMLItem *anchor = preview ? preview->FindAnchor(value) : nullptr;
        if (anchor) {
            bool okPage = false, okTop = false;
            const int page = anchor->GetProp(QStringLiteral("page")).trimmed().toInt(&okPage);
            // An anchor's page is used as the prepared index as it stands, without the step down
            // that typed page numbers need. An unreadable or infinite top falls back to 0, while
            // an unreadable page drops the link.
            const double top = anchor->GetProp(QStringLiteral("top")).trimmed().toDouble(&okTop);
            if (okPage)
                AddPageLink(page, okTop && std::isfinite(top) ? top : 0, rect, pageAnnots);
        }
        break;
    }
    case TvdxHyperlink::hkPageNumber: {
        // A page number that is no number makes no link.
        bool ok = false;
        const int page = value.trimmed().toInt(&ok);
        // Typed numbers count from 1 and prepared indexes from 0, so "3" becomes index 2. The
        // lowest int is left as it is because subtracting from it would overflow.
        if (ok)
            AddPageLink(page > std::numeric_limits<int>::min() ? page - 1 : page, 0, rect, pageAnnots);
        break;
    }
    default: break;
    }
}

// DestPage keeps its default of -1, by which WriteLinkAnnots tells a web link from a jump.
void TvdxPDFOutlineLinks::AddURILink(const QString &address, const QByteArray &rect, TReferenceArray &pageAnnots)
{
    TvdxPDFAnnot a;
    a.Number = m_ctx.POH->UpdateXRef();
    pageAnnots.Add(a.Number);
    a.Rect = rect;
    a.Hyperlink = UriString(linksImpl::trimmedAddress(address), &a.UriBytes);
    m_annots.push_back(std::move(a));
}

// Only the index is kept, since the target may be a page that has not been written yet.
// WriteLinkAnnots looks up its object later.
void TvdxPDFOutlineLinks::AddPageLink(int pageIndex, double y, const QByteArray &rect, TReferenceArray &pageAnnots)
{
    TvdxPDFAnnot a;
    a.Number = m_ctx.POH->UpdateXRef();
    pageAnnots.Add(a.Number);
    a.Rect = rect;
    a.DestPage = pageIndex;
    a.DestTop = y;
    m_annots.push_back(std::move(a));
}

void TvdxPDFOutlineLinks::WriteLinkAnnots(QIODevice &pdf, const QHash<int32_t, int> &structParents)
{
    TPDFObjectsHelper &poh = *m_ctx.POH;
    for (const TvdxPDFAnnot &a : m_annots) {
        // The number was taken when the link was added, so the cross-reference entry gets its file
        // position only now.
        poh.CRS().SetOffset(a.Number, pdf.pos());
        WriteLine(pdf, ObjHeader(a.Number));
        WriteLine(pdf, "<<");
        WriteLine(pdf, "/Type /Annot");
        WriteLine(pdf, "/Subtype /Link");
        // Bit value 4 is the Print flag, which PDF/A requires of annotations.
        if (m_ctx.PDFA)
            WriteLine(pdf, "/F 4");
        WriteLine(pdf, "/Rect [" + a.Rect + ']');
        if (const auto key = structParents.constFind(a.Number); key != structParents.constEnd())
            WriteLine(pdf, "/StructParent " + QByteArray::number(*key));
        if (a.DestPage < 0 && !a.Hyperlink.isEmpty()) {
            WriteLine(pdf, "/BS << /W 0 >>");
            WriteLine(pdf, "/A <<");
            // Encrypted, the address's own bytes go under the key, so a
            // reader gets the address back.
            if (m_ctx.Encryptor)
                WriteLine(pdf, "/URI " + HexAnsiString(a.UriBytes, a.Number, m_ctx.Encryptor));
            else
                WriteLine(pdf, "/URI " + a.Hyperlink);
            WriteLine(pdf, "/Type /Action");
            WriteLine(pdf, "/S /URI");
            WriteLine(pdf, ">>");
        } else if (a.DestPage >= 0) {
            // The jump lands where the target page puts that report position.
            const int pos = WrittenPosition(a.DestPage);
            // A jump to a page left out of the file gets no destination. Its object is still
            // written, because the page's annotation array already names it.
            if (pos >= 0) {
                const WrittenPage &p = m_pages[size_t(pos)];
                // PDF measures y upwards from the page's bottom, the report downwards in pixels of
                // 0.75 point. With a height of 842, a top margin of 28 and a DestTop of 100, y is
                // 842 - 28 - 75 = 739.
                const int y = linksImpl::roundedPoints(p.Height - p.MarginTop - a.DestTop * 0.75);
                // The third number is the line width: 0 draws no frame.
                WriteLine(pdf, "/Border [16 16 0]");
                WriteLine(pdf, "/Dest [" + ObjRef(p.ObjNo) + " /XYZ null " + QByteArray::number(y) + " null]");
            }
        }
        WriteLine(pdf, ">>");
        WriteLine(pdf, "endobj");
    }
}

// An empty list lets every page through, so a blank range and one that could not be parsed act
// alike. The list counts from 1: index 0 looks for page 1.
bool TvdxPDFOutlineLinks::KeepOutlinePage(int pageIndex) const
{
    return m_keptPages.isEmpty() || m_keptPages.contains(pageIndex + 1);
}

// Copies the outline's current level below parent and recurses into each kept item. Numbers go to
// an item, then its descendants, then its next sibling: with the root at 10, A with a child A1
// followed by B gives A 11, A1 12 and B 13. WriteOutlineItem depends on this order.
void TvdxPDFOutlineLinks::BuildOutline(TvdxCustomOutline &outline, TvdxCustomOutlineNode &parent, int &nextNumber)
{
    TvdxCustomOutlineNode *prev = nullptr;
    const int count = outline.GetCount();
    for (int i = 0; i < count; ++i) {
        QString text;
        int page = 0, top = 0;
        outline.GetItem(i, text, page, top);
        // Skipping an item skips its whole branch, even children on kept pages.
        if (!KeepOutlinePage(page))
            continue;
        auto *node = new TvdxPDFOutlineNode;
        node->Number = nextNumber++;
        node->Title = text;
        node->Dest = page;
        node->Top = top;
        node->Prev = prev;
        node->Parent = &parent;
        if (prev)
            prev->Next = node;
        else
            parent.First = node;
        parent.Last = node;
        prev = node;
        // The outline has one current level, so each step down needs its step up, or GetItem would
        // read the next sibling from the wrong level.
        outline.LevelDown(i);
        BuildOutline(outline, *node, nextNumber);
        outline.LevelUp();
        parent.Count += 1;
        parent.CountTree += node->CountTree + 1;
    }
}

int32_t TvdxPDFOutlineLinks::WriteOutline(QIODevice &pdf, TvdxCustomOutline *outline, const QString &pageNumbers,
                                          int preparedCount)
{
    if (!outline)
        return 0;
    m_keptPages.clear();
    if (!pageNumbers.trimmed().isEmpty()) {
        QStringList list;
        try {
            ParsePageNumbers(pageNumbers, list, preparedCount);
        } catch (const Exception &) {
            // A range that fails to parse drops what was read so far and thereby keeps the whole
            // outline.
            list.clear();
        }
        for (const QString &n : list)
            m_keptPages.append(n.toInt());
    }
    TPDFObjectsHelper &poh = *m_ctx.POH;
    // This number is only foreseen. No other object may take a number between here and the last
    // outline item, or the checks below throw.
    const int32_t rootNo = poh.CRS().NextId();
    TvdxPDFOutlineNode root;
    int next = rootNo + 1;
    outline->LevelRoot();
    BuildOutline(*outline, root, next);
    outline->LevelRoot();
    // No number has been taken yet, so leaving here leaves no unused object behind.
    if (root.CountTree < 1)
        return 0;

    if (poh.UpdateXRef() != rootNo)
        throw EPDFExportError(QStringLiteral("Outline numbering out of step"));
    WriteLine(pdf, ObjHeader(rootNo));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /Outlines");
    WriteLine(pdf, "/Count " + QByteArray::number(root.CountTree));
    WriteLine(pdf, "/First " + ObjRef(root.First->Number));
    WriteLine(pdf, "/Last " + ObjRef(root.Last->Number));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    WriteOutlineItem(pdf, root.First, rootNo);
    return rootNo;
}

// Writes an item, then its children, then its next sibling, the order in which BuildOutline
// numbered them. A null first ends the recursion.
void TvdxPDFOutlineLinks::WriteOutlineItem(QIODevice &pdf, TvdxCustomOutlineNode *first, int32_t rootNo)
{
    TPDFObjectsHelper &poh = *m_ctx.POH;
    for (TvdxCustomOutlineNode *node = first; node; node = node->Next) {
        if (poh.UpdateXRef() != node->Number)
            throw EPDFExportError(QStringLiteral("Outline numbering out of step"));
        WriteLine(pdf, ObjHeader(node->Number));
        WriteLine(pdf, "<<");
        WriteLine(pdf, "/Title " + HexUnicodeString(node->Title, node->Number, m_ctx.Encryptor));
        // The in-memory root never gets a number of its own, so items directly below it refer to
        // rootNo.
        const bool topLevel = !node->Parent || !node->Parent->Parent;
        WriteLine(pdf, "/Parent " + ObjRef(topLevel ? rootNo : node->Parent->Number));
        if (node->Prev)
            WriteLine(pdf, "/Prev " + ObjRef(node->Prev->Number));
        if (node->Next)
            WriteLine(pdf, "/Next " + ObjRef(node->Next->Number));
        if (node->First) {
            WriteLine(pdf, "/First " + ObjRef(node->First->Number));
            WriteLine(pdf, "/Last " + ObjRef(node->Last->Number));
            WriteLine(pdf, "/Count " + QByteArray::number(node->Count));
        }
        const int pos = m_pages.empty() ? node->Dest : WrittenPosition(node->Dest);
        // An item whose page was not written keeps its title and its place in the tree but has no
        // destination.
        if (pos >= 0 && size_t(pos) < m_pages.size()) {
            // The top margin plays no part here, unlike in link jumps: a height of 842 and a Top
            // of 100 give 842 - 75 = 767.
            const WrittenPage &p = m_pages[size_t(pos)];
            WriteLine(pdf, "/Dest [" + ObjRef(p.ObjNo) + " /XYZ 0 "
                               + QByteArray::number(linksImpl::roundedPoints(p.Height - node->Top * 0.75)) + " 0]");
        }
        WriteLine(pdf, ">>");
        WriteLine(pdf, "endobj");
        WriteOutlineItem(pdf, node->First, rootNo);
    }
}
