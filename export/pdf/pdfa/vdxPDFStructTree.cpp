/*
 * Builds the structure tree in memory while pages are drawn and writes it out as PDF objects at
 * the end. Elements refer to one another by index into a single vector, while a list per page
 * holds the owning element at each marked-content id. The drop methods undo only the newest
 * addition, which keeps indexes and ids free of gaps. Write comes after all additions, and the
 * annotation keys can be read only once it has run.
 */
#include "export/pdf/pdfa/vdxPDFStructTree.h"

#include <QIODevice>
#include <algorithm>

void TvdxPDFStructTree::Clear()
{
    FElems.clear();
    FPageContent.clear();
    FObjectKeys.clear();
    TElem document;
    document.type = "Document";
    FElems.push_back(document);
}

int TvdxPDFStructTree::AddElement(const QByteArray &type, int parent, int pageIndex, int32_t pageNo, const QString &alt)
{
    TElem e;
    e.type = type;
    e.parent = parent;
    e.pageIndex = pageIndex;
    e.pageNo = pageNo;
    e.alt = alt;
    // Added before the parent is touched: growing the vector may move its elements, so a reference
    // to the parent taken earlier would dangle.
    FElems.push_back(e);
    const int index = int(FElems.size()) - 1;
    FElems[size_t(parent)].kids.append(index);
    return index;
}

// The id is the position in the page's list, so a page that already holds ids 0 and 1 hands out 2.
// The element needs a page index of zero or more, which the document element lacks.
int TvdxPDFStructTree::AddMcid(int elem)
{
    TElem &e = FElems[size_t(elem)];
    if (FPageContent.size() <= size_t(e.pageIndex))
        FPageContent.resize(size_t(e.pageIndex) + 1);
    std::vector<int> &page = FPageContent[size_t(e.pageIndex)];
    const int mcid = int(page.size());
    page.push_back(elem);
    e.mcids.append(mcid);
    return mcid;
}

void TvdxPDFStructTree::DropMcid(int elem)
{
    TElem &e = FElems[size_t(elem)];
    if (e.mcids.isEmpty())
        return;
    e.mcids.removeLast();
    // The page's last entry has to be this element's; the next AddMcid then hands out the same id
    // again.
    FPageContent[size_t(e.pageIndex)].pop_back();
}

void TvdxPDFStructTree::AddObjectRef(int elem, int32_t objNo) { FElems[size_t(elem)].objects.append(objNo); }

bool TvdxPDFStructTree::DropIfEmpty(int elem)
{
    // Removing an element from the middle would shift the indexes kept in kids and in the page
    // lists, so only the newest can go.
    if (elem != int(FElems.size()) - 1 || elem == kDocument)
        return false;
    const TElem &e = FElems.back();
    if (!e.mcids.isEmpty() || !e.kids.isEmpty() || !e.objects.isEmpty())
        return false;
    FElems[size_t(e.parent)].kids.removeAll(elem);
    FElems.pop_back();
    return true;
}

int32_t TvdxPDFStructTree::Write(TPDFObjectsHelper &poh, int32_t roleMapNo, int pageCount)
{
    QIODevice &pdf = *poh.FpdfStream;
    // Every number first: elements name their parents and their kids.
    const int32_t rootNo = poh.UpdateXRef();
    const int32_t parentTreeNo = poh.UpdateXRef();
    for (TElem &e : FElems)
        e.objNo = poh.UpdateXRef();
    // Annotations take the parent tree keys after the pages'.
    int nextKey = std::max(pageCount, int(FPageContent.size()));
    // With 3 pages and two annotations the keys become 3 and 4, and nextKey ends at 5, the value
    // for /ParentTreeNextKey.
    FObjectKeys.clear();
    for (const TElem &e : FElems)
        for (const int32_t object : e.objects)
            FObjectKeys.insert(object, nextKey++);

    for (const TElem &e : FElems) {
        poh.CRS().SetOffset(e.objNo, pdf.pos());
        WriteLine(pdf, ObjHeader(e.objNo));
        WriteLine(pdf, "<<");
        WriteLine(pdf, "/Type /StructElem");
        WriteLine(pdf, "/S /" + e.type);
        WriteLine(pdf, "/P " + ObjRef(e.parent < 0 ? rootNo : FElems[size_t(e.parent)].objNo));
        if (e.pageNo)
            WriteLine(pdf, "/Pg " + ObjRef(e.pageNo));
        if (!e.alt.isEmpty())
            WriteLine(pdf, "/Alt " + HexUnicodeString(e.alt, e.objNo));
        // The content first, then the elements below (a cell's own text
        // before the objects it holds); an element's content may be cut in
        // pieces by its frame and fill, which are artifacts.
        QByteArray kids;
        for (int mcid : e.mcids)
            kids += (kids.isEmpty() ? "" : " ") + QByteArray::number(mcid);
        for (const int32_t object : e.objects)
            kids += (kids.isEmpty() ? "" : " ") + QByteArray("<< /Type /OBJR /Obj ") + ObjRef(object) + " >>";
        for (int k : e.kids)
            kids += (kids.isEmpty() ? "" : " ") + ObjRef(FElems[size_t(k)].objNo);
        // A lone id is written bare, as in /K 4; ids 0 and 2 give /K [0 2], and an element without
        // content gets an empty array.
        if (e.mcids.size() == 1 && e.kids.isEmpty() && e.objects.isEmpty())
            WriteLine(pdf, "/K " + kids);
        else
            WriteLine(pdf, "/K [" + kids + "]");
        WriteLine(pdf, ">>");
        WriteLine(pdf, "endobj");
    }

    // Keys are page indexes (each page's /StructParents).
    poh.CRS().SetOffset(parentTreeNo, pdf.pos());
    WriteLine(pdf, ObjHeader(parentTreeNo));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Nums [");
    // A reference's place in the array is its marked-content id, so an element owning ids 0 and 1
    // is listed twice. Number tree keys must ascend, hence pages first, then annotations in the
    // order their keys were given.
    for (size_t page = 0; page < FPageContent.size(); ++page) {
        if (FPageContent[page].empty())
            continue;
        QByteArray refs;
        for (int index : FPageContent[page])
            refs += (refs.isEmpty() ? "" : " ") + ObjRef(FElems[size_t(index)].objNo);
        WriteLine(pdf, QByteArray::number(qulonglong(page)) + " [" + refs + "]");
    }
    // An annotation's key leads to its element itself.
    for (const TElem &e : FElems)
        for (const int32_t object : e.objects)
            WriteLine(pdf, QByteArray::number(FObjectKeys.value(object)) + ' ' + ObjRef(e.objNo));
    WriteLine(pdf, "]");
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");

    poh.CRS().SetOffset(rootNo, pdf.pos());
    WriteLine(pdf, ObjHeader(rootNo));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /StructTreeRoot");
    WriteLine(pdf, "/K " + ObjRef(FElems.front().objNo));
    WriteLine(pdf, "/ParentTree " + ObjRef(parentTreeNo));
    WriteLine(pdf, "/ParentTreeNextKey " + QByteArray::number(nextKey));
    WriteLine(pdf, "/RoleMap " + ObjRef(roleMapNo));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    return rootNo;
}
