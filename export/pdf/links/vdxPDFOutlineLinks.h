// Link annotations of views (web addresses, anchors, page numbers) and the
// document outline built from the prepared report's outline. Links are
// collected while the pages are written and written out, with the outline,
// when the document ends.
#pragma once
#include "export/pdf/vdxExportPDFHelpers.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;
class TvdxCustomOutline;
class TvdxCustomOutlineNode;
class TvdxCustomPreviewPages;
class TvdxView;

// One link, kept until the end of the document.
struct TvdxPDFAnnot {
    int32_t Number = 0;
    QByteArray Rect;      // left bottom right top, points
    QByteArray Hyperlink; // a web link's address as a ready PDF string; empty for a jump
    QByteArray UriBytes;  // the bytes that string stands for (encrypted in a protected file)
    int DestPage = -1;    // a jump's prepared-page index
    double DestTop = 0;   // a jump's position on that page, report pixels
};

class TvdxPDFOutlineLinks {
public:
    // What the links and the outline need of the document being written.
    struct Context {
        TPDFObjectsHelper *POH = nullptr;
        const TPDFObjectEncryptor *Encryptor = nullptr;
        bool PDFA = false;
    };

    void Clear();
    void SetContext(const Context &context) { m_ctx = context; }

    // A page as it starts: its prepared index, object number, height and
    // top margin in points (the geometry of its jumps).
    void AddPage(int preparedIndex, int32_t objNo, double height, double marginTop);

    // The link of a view whose hyperlink or URL is set; Rect is its
    // rectangle, PageAnnots the annotation set of the current page.
    void AddLinks(TvdxView *view, const QByteArray &rect, TReferenceArray &pageAnnots, TvdxCustomPreviewPages *pages);
    void AddURILink(const QString &address, const QByteArray &rect, TReferenceArray &pageAnnots);
    void AddPageLink(int pageIndex, double y, const QByteArray &rect, TReferenceArray &pageAnnots);

    bool HasLinks() const { return !m_annots.empty(); }
    const std::vector<TvdxPDFAnnot> &Annots() const { return m_annots; }
    // StructParents: the parent tree key of each annotation of a tagged
    // document, by object number.
    void WriteLinkAnnots(QIODevice &pdf, const QHash<int32_t, int> &structParents = {});

    // Builds and writes the outline of the prepared pages that the page
    // range lets through; the outline root's number, 0 when it has no item.
    int32_t WriteOutline(QIODevice &pdf, TvdxCustomOutline *outline, const QString &pageNumbers, int preparedCount);

    // Position of a prepared page among the written pages; -1 when it was
    // not written.
    int WrittenPosition(int preparedIndex) const;

    // A web address as a PDF string (a literal with doubled backslashes when
    // printable ASCII with balanced parentheses, else hex UTF-16), and the
    // bytes it stands for.
    static QByteArray UriString(const QString &address, QByteArray *bytes = nullptr);

private:
    struct WrittenPage {
        int PreparedIndex;
        int32_t ObjNo;
        double Height;
        double MarginTop;
    };
    void BuildOutline(TvdxCustomOutline &outline, TvdxCustomOutlineNode &parent, int &nextNumber);
    void WriteOutlineItem(QIODevice &pdf, TvdxCustomOutlineNode *node, int32_t rootNo);
    bool KeepOutlinePage(int pageIndex) const;

    Context m_ctx;
    std::vector<WrittenPage> m_pages;
    std::vector<TvdxPDFAnnot> m_annots;
    QList<int> m_keptPages; // page numbers from 1; empty: every page
};
