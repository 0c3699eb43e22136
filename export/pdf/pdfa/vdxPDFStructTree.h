// The logical structure of a tagged PDF (the accessible PDF/A levels): the
// elements in reading order, each holding marked content of one page or
// other elements, and the parent tree that leads from a page's marked
// content back to its elements.
#pragma once
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <vector>

class TvdxPDFStructTree {
public:
    // The element every other one hangs below.
    static constexpr int kDocument = 0;

    TvdxPDFStructTree() { Clear(); }
    void Clear();

    // An element of Type ("P", "Figure", "Table", "TD") below Parent, on a
    // page; Alt is the alternate text (figures), empty for none.
    int AddElement(const QByteArray &type, int parent, int pageIndex, int32_t pageNo, const QString &alt = QString());
    // The next marked-content id of the element's page, given to the element.
    int AddMcid(int elem);
    // Takes back the id given last on the element's page (the element's last).
    void DropMcid(int elem);
    // Takes back the element added last when it holds nothing; whether it did.
    bool DropIfEmpty(int elem);
    // An annotation (object ObjNo) of the element's page, as content of the
    // element: the annotation names it through its /StructParent key.
    void AddObjectRef(int elem, int32_t objNo);
    // The /StructParent keys Write gave the annotations, by object number.
    const QHash<int32_t, int> &ObjectKeys() const { return FObjectKeys; }

    bool IsEmpty() const { return FElems.size() <= 1; }
    // Whether the page holds marked content (and so a parent tree entry).
    bool HasContent(int pageIndex) const
    {
        return pageIndex >= 0 && size_t(pageIndex) < FPageContent.size() && !FPageContent[size_t(pageIndex)].empty();
    }

    // Writes the elements, the parent tree and the structure tree root with
    // the role map RoleMapNo; answers the root's object number. PageCount:
    // the document's pages, whose indexes are their parent tree keys; the
    // annotations take the keys after them.
    int32_t Write(TPDFObjectsHelper &poh, int32_t roleMapNo, int pageCount);

private:
    struct TElem {
        QByteArray type;
        int parent = -1;
        int pageIndex = -1;
        int32_t pageNo = 0;
        QList<int> mcids;
        QList<int32_t> objects; // annotations
        QString alt;
        QList<int> kids;
        int32_t objNo = 0;
    };
    std::vector<TElem> FElems;
    // Per page: the element of each marked-content id.
    std::vector<std::vector<int>> FPageContent;
    QHash<int32_t, int> FObjectKeys; // annotation -> its parent tree key
};
