// Page flow of the engine: the start of a template page and of each prepared
// page, page and column breaks carrying keep-together blocks, the end of a
// page with its footers, and the page geometry.
#include "engine/vdxEngine.h"

#include "engine/vdxAggregate.h"
#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "platform/Rounding.h"

namespace {


bool isPageHeader(const TvdxBand *b) { return qobject_cast<const TvdxPageHeader *>(b) != nullptr; }

} // namespace

// ---------------------------------------------------------------------------
long double TvdxEngine::GetPageHeight()
{
    // An endless page is as tall as what it holds so far plus its footers, so the result grows
    // with CurY and must be asked for again after every band.
    if (m_page && m_page->EndlessHeight())
        return FooterHeight() + CurY;
    return FPageHeight;
}

TvdxBand *TvdxEngine::pageBand(const QMetaObject *bandClass)
{
    if (!m_page)
        return nullptr;
    // A change to the page's list gives it storage of its own, because the kept copy still holds
    // the old one. A different address therefore means the cached bands are out of date, even at
    // equal size.
    const QList<TvdxComponent *> &objects = m_page->Objects().List();
    // The list kept shares its items with the page's until either changes.
    if (m_pageBands.page != m_page || m_pageBands.objects.size() != objects.size()
        || m_pageBands.objects.constData() != objects.constData()) {
        m_pageBands.page = m_page;
        m_pageBands.objects = objects;
        m_pageBands.found.clear();
    }
    // A class with no band on the page is remembered too, as null, so the search through the page
    // is not repeated for it.
    for (const auto &[cls, band] : std::as_const(m_pageBands.found))
        if (cls == bandClass)
            return band;
    TvdxBand *band = m_page->FindBand(bandClass);
    m_pageBands.found.append({bandClass, band});
    return band;
}

// Height the page's headers take: column header and page header with their child bands, plus, on
// request, the reprinted headers without theirs. A page header of 40 with a child of 10, a column
// header of 20 and a listed group header of 30 give 70, or 100 with reprints.
long double TvdxEngine::HeaderHeight(bool addReprintOnNewPage)
{
    if (!m_page)
        return 0;
    long double h = 0;
    auto chain = [&h](TvdxBand *b) {
        // The limit of 1000 ends the walk if the child links form a loop.
        int guard = 0;
        for (; b && guard < 1000; b = b->Child(), ++guard)
            h += b->Height();
    };
    chain(pageBand(&TvdxColumnHeader::staticMetaObject));
    chain(pageBand(&TvdxPageHeader::staticMetaObject));
    if (addReprintOnNewPage)
        for (int i = 0; i < m_headerList.Count(); ++i) {
            // Page and column headers can stand in the list as well, but their chains are already
            // in the sum.
            TvdxBand *b = m_headerList.Items(i).Band;
            if (b && !isPageHeader(b) && !qobject_cast<TvdxColumnHeader *>(b))
                h += b->Height();
        }
    return h;
}

// Counts the two footer bands at their own height; child bands are not added, and visibility is
// not asked.
long double TvdxEngine::FooterHeight()
{
    if (!m_page)
        return 0;
    long double h = 0;
    if (TvdxBand *b = pageBand(&TvdxColumnFooter::staticMetaObject))
        h += b->Height();
    if (TvdxBand *b = pageBand(&TvdxPageFooter::staticMetaObject))
        h += b->Height();
    return h;
}

long double TvdxEngine::FreeSpace()
{
    // GetPageHeight follows CurY on an endless page, so the subtraction below would give 0 and
    // break before every band. A large fixed number stands for unlimited room.
    if (m_page && m_page->EndlessHeight())
        return 1000000;
    // With a height of 1000, footers of 50 and 30 and CurY at 600, 320 is left. If EndPage has
    // stored a page footer of 50, that replaces both footers and 350 is left.
    if (m_prevFooterHeight == 0)
        return GetPageHeight() - FooterHeight() - CurY;
    return GetPageHeight() - m_prevFooterHeight - CurY;
}

// Left edge of a column in pixels, columns counted from 1. With a width of 90 mm and no list,
// column 3 starts at (3 - 1) * 90 = 180 mm. The page is used unchecked, so callers must have one.
long double TvdxEngine::columnPosition(int column) const
{
    // A list shorter than the columns, or an entry that is no number, falls
    // back to the column's place by width.
    const QStringList positions = m_page->ColumnPositions();
    if (column >= 1 && column <= positions.size()) {
        bool ok = false;
        QString text = positions[column - 1].trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = text.toDouble(&ok);
        if (ok)
            return v * vdxMMToPixels;
    }
    return (column - 1) * m_page->ColumnWidth() * vdxMMToPixels;
}

namespace {

// Rounds to hundredths for messages: 12.3456 becomes 1234.56, then 1235, then 12.35.
QString millimetres(long double v) { return FloatToStr(std::nearbyint(double(v) * 100) / 100); }

} // namespace

// A page whose margins take all of its paper has no room for anything: each
// band would break the page again and again without ever being placed. A
// paper no printer or file has is refused alike on every road.
void TvdxEngine::checkPageRoom()
{
    if (const QString fault = vdxPageSizeFault(m_page); !fault.isEmpty())
        throw Exception(fault);
}

void TvdxEngine::checkBandRoom(TvdxBand *band)
{
    // Less than one pixel between the headers' top and the footers counts as no room: a height of
    // 500 with footers of 499.5 is refused. The message gives both figures in millimetres.
    const long double footers = FooterHeight(), height = GetPageHeight();
    if (height - footers >= 1)
        return;
    throw Exception(QStringLiteral("Page \"%1\" has no room for band \"%2\": its footers take %3 mm of the %4 mm "
                                   "between its margins")
                        .arg(m_page->Name(), band->Name(), millimetres(footers / vdxMMToPixels),
                             millimetres(height / vdxMMToPixels)));
}

// ---------------------------------------------------------------------------
void TvdxEngine::startReportPage()
{
    // The list must be filled before startPreviewPage, which prints the headers in list order;
    // that is how TitleBeforeHeader takes effect. A missing title or page header goes in as null
    // and is skipped there.
    m_headerList.Clear();
    TvdxBand *title = pageBand(&TvdxReportTitle::staticMetaObject);
    TvdxBand *pageHeader = pageBand(&TvdxPageHeader::staticMetaObject);
    if (m_page->TitleBeforeHeader()) {
        m_headerList.AddItem(title, 0, false);
        m_headerList.AddItem(pageHeader, 0, false);
    } else {
        m_headerList.AddItem(pageHeader, 0, false);
        m_headerList.AddItem(title, 0, false);
    }
    FPageHeight = m_page->PaperHeight() * vdxMMToPixels - m_page->TopMargin() * vdxMMToPixels
                  - m_page->BottomMargin() * vdxMMToPixels;
    PageWidth = m_page->PaperWidth() * vdxMMToPixels - m_page->LeftMargin() * vdxMMToPixels
                - m_page->RightMargin() * vdxMMToPixels;
    // Checked before a prepared page is added, so a refused template page leaves none behind.
    checkPageRoom();
    CurX = 0;
    CurY = 0;
    CurColumn = 1;
    m_pageCurX = 0;
    m_isFirstPage = true;
    m_isLastPage = false;
    if (TvdxCustomOutline *o = FPreviewPages->Outline())
        o->LevelRoot();
    if (m_page->ResetPageNumbers())
        FPreviewPages->ResetLogicalPageNumber();

    // Carries on below the last prepared page's content instead of adding a page. Without an
    // earlier page the template page starts normally.
    if (FPreviewPages->Count() > 0 && m_page->PrintOnPreviousPage()) {
        FPreviewPages->CurPage = FPreviewPages->Count() - 1;
        int aColumn = 0;
        if (IvdxEnginePages *x = pagesExtras())
            x->GetLastColumnPos(aColumn, CurX);
        // With one column, or a title wanted on the previous page, printing restarts at the left
        // edge; otherwise it goes on in the column where the last page stopped.
        const bool t = m_page->Columns() <= 1 || (title && m_page->ShowTitleOnPreviousPage());
        if (t) {
            CurX = 0;
            aColumn = 0;
        }
        CurY = FPreviewPages->GetLastY(CurX);
        if (aColumn == 0)
            m_firstColumnY = CurY;
        else
            CurColumn = aColumn;
        m_headerList.RemoveItem(title);
        if (t) {
            // While the title prints, the last column counts as current, so a NewColumn call goes
            // to a new page and not to the column beside it.
            CurColumn = m_page->Columns();
            ShowBand(&TvdxReportTitle::staticMetaObject);
            CurColumn = 1;
            m_firstColumnY = CurY;
        }
    } else {
        startPreviewPage();
        m_firstColumnY = CurY;
    }
    if (m_firstReportPage)
        FPreviewPages->FirstPage = FPreviewPages->CurPage;
    TvdxBand *columnHeader = pageBand(&TvdxColumnHeader::staticMetaObject);
    // The column header is shown first and listed afterwards. Listed earlier, it would be printed
    // by startPreviewPage and then again here.
    ShowBand(columnHeader);
    m_headerList.AddItem(columnHeader, 0, false);
    m_headerList.RemoveItem(title);
    addPageOutline();
}

void TvdxEngine::startPreviewPage()
{
    // The stored footer height belongs to the page before; at zero, FreeSpace again counts this
    // page's own footers.
    m_prevFooterHeight = 0;
    FPreviewPages->AddPage(m_page);
    CurY = 0;
    // An overlay that is not on top is placed before everything else, and CurY goes back to 0
    // because it takes no room from the other bands.
    if (auto *overlay = qobject_cast<TvdxOverlay *>(pageBand(&TvdxOverlay::staticMetaObject));
        overlay && !overlay->PrintOnTop()) {
        ShowBand(overlay);
        CurY = 0;
    }
    const long double savedX = CurX;
    m_firstColumnY = 0;
    for (int i = 0; i < m_headerList.Count(); ++i) {
        TvdxHeaderListItem &item = m_headerList.Items(i);
        CurX = item.Left;
        TvdxBand *b = item.Band;
        if (!b || b == m_startNewPageBand)
            continue;
        // A page header not wanted on the first page is left out, or replaced by its child if that
        // may print alone. The child is then treated as an ordinary band, not as a page header.
        if (m_isFirstPage && isPageHeader(b) && !static_cast<TvdxPageHeader *>(b)->PrintOnFirstPage()) {
            if (!b->PrintChildIfInvisible())
                continue;
            b = b->Child();
        }
        if (!b)
            continue;
        // The header of a kept block comes over with the block when NewPage pastes it, so printing
        // it here would show it twice. A kept footer row brings no header along, and then it is
        // printed.
        if (m_keepHeader && m_keepBand && b == m_keepBand->Header) {
            if (!m_keepFooter)
                continue;
        } else if (item.IsInKeepList && m_keeping && !m_keepFooter) {
            continue;
        }
        // A header that was the current band when the page broke is not reprinted as well; NewPage
        // sets m_lastBandOnPage for this test.
        if (qobject_cast<TvdxHeader *>(b) && (m_dontShowHeaders || b == m_lastBandOnPage))
            continue;
        if (qobject_cast<TvdxGroupHeader *>(b) && m_dontShowHeaders)
            continue;
        // The flags go down again also when the band raises: a page start
        // left half done must not turn later bands into reprints.
        struct Reprint {
            TvdxEngine *e;
            TvdxBand *b;
            int line, through;
            ~Reprint()
            {
                e->m_callFromPHeader = false;
                e->m_callFromAddPage = false;
                b->SetOverflow(false);
                e->CurLine = line;
                e->CurLineThrough = through;
            }
        } reprint{this, b, CurLine, CurLineThrough};
        b->SetOverflow(true);
        // A reprinted header shows the line numbers it had when first printed, not those of the
        // row now being printed.
        CurLine = b->LineN;
        CurLineThrough = b->LineThrough;
        m_callFromAddPage = true;
        m_callFromPHeader = isPageHeader(b);
        const bool isTitle = qobject_cast<TvdxReportTitle *>(b) != nullptr;
        // Cleared before the title is shown, so a page started in the meantime does not print the
        // title again.
        if (isTitle)
            item.Band = nullptr;
        ShowBand(b);
        if (isPageHeader(b))
            m_firstColumnY = b->StretchedHeight;
        if (m_isFirstBand && isTitle)
            m_titlePrinted = true;
    }
    CurX = savedX;
}

void TvdxEngine::NewPage()
{
    if (!m_page)
        return;
    // Tests whether the kept block and the band still to come would fit on an empty page. With a
    // height of 1000, footers of 80 and headers of 120 there is room for 800; a block from 120 to
    // 870 plus a band of 60 needs 810, so it stays where it is.
    if (m_keepBand) {
        long double h = m_keepBand->Height();
        if (qobject_cast<TvdxGroupHeader *>(m_keepBand) && m_curBand)
            h = m_curBand->Height();
        if (CurY - m_keepCurY + h > GetPageHeight() - FooterHeight() - HeaderHeight(false)) {
            // The block no longer fits on any page: it is released here.
            m_keeping = false;
            m_aggregates->EndKeep();
            if (qobject_cast<TvdxGroupHeader *>(m_keepBand)) {
                m_headerList.RemoveItem(m_keepBand);
                addReprintHeader(m_keepBand);
            }
        }
    }
    TvdxBand *header = nullptr;
    if (m_keeping) {
        // The footer row goes with the block: it counts on the next page.
        if (m_keepFooter && !m_keepHeader)
            m_aggregates->DeleteValue(m_keepBand);
        // The block leaves the old page before EndPage prints the footers and returns through
        // PasteObjects below the new page's headers.
        FPreviewPages->CutObjects(m_keepPosition);
        auto *db = qobject_cast<TvdxDataBand *>(m_curBand);
        // If the cut took something away and the data band keeps its header, that header leaves
        // the list, so the new page does not print it above the pasted block. It is listed again
        // after the paste.
        if (qAbs(FPreviewPages->GetLastY(0) - CurY) >= 1e-4L && db && db->KeepHeader())
            header = db->Header;
        if (header)
            m_headerList.RemoveItem(header);
    }
    m_lastBandOnPage = m_curBand;
    EndPage();
    // The size of an endless page is known only now, after EndPage has moved CurY past the
    // footers.
    if (m_page->EndlessHeight())
        if (IvdxEnginePages *x = pagesExtras())
            x->UpdatePageDimension(FPreviewPages->Count() - 1,
                                   PageWidth / vdxMMToPixels + m_page->LeftMargin() + m_page->RightMargin(),
                                   CurY / vdxMMToPixels + m_page->TopMargin() + m_page->BottomMargin(),
                                   int(m_page->Orientation()));
    startPreviewPage();
    m_lastBandOnPage = nullptr;
    if (m_keeping) {
        // Rows of the moved block count for this page's footer, not the last one's.
        m_aggregates->EndKeep();
        m_subSaveCurY = CurY;
        long double x = 0;
        // A block from a subreport's page is pasted at the left edge of that subreport; other
        // blocks go to 0.
        if (m_keepBand && m_keepBand->Page())
            if (auto *rp = qobject_cast<TvdxReportPage *>(m_keepBand->Page()); rp && rp->SubReport())
                x = rp->SubReport()->Left();
        FPreviewPages->PasteObjects(x, CurY);
        m_subSavePageN = FPreviewPages->CurPage;
        // Outline entries and anchors made since the block began must move with it, or they would
        // still point to its old height.
        if (TvdxCustomOutline *o = FPreviewPages->Outline())
            o->ShiftItems(m_keepOutline, RoundInt(CurY));
        FPreviewPages->ShiftAnchors(m_keepAnchor, RoundInt(CurY));
        CurY = FPreviewPages->GetLastY(0);
        if (m_keepFooter && !m_keepHeader)
            m_aggregates->AddValue(m_keepBand, 0);
        addReprintHeader(header);
    }
    // Cleared only here, since startPreviewPage reads these flags to decide which headers to leave
    // out.
    m_keeping = false;
    m_keepHeader = false;
    m_keepCurY = 0;
    addPageOutline();
}

void TvdxEngine::NewColumn()
{
    if (!m_page)
        return;
    // With three columns, a break in column 3 starts a new page, and EndPage sets the column back
    // to 1.
    if (CurColumn >= m_page->Columns()) {
        NewPage();
        return;
    }
    if (m_keeping) {
        if (m_keepFooter)
            m_aggregates->DeleteValue(m_keepBand);
        FPreviewPages->CutObjects(m_keepPosition);
        // CurY drops back to the end of what remains, so the column footer follows directly after
        // it.
        CurY = FPreviewPages->GetLastY(0);
    }
    m_lastBandOnPage = m_curBand;
    outputColumnFooter();
    startNextColumn();
    m_lastBandOnPage = nullptr;
    if (m_keeping) {
        m_aggregates->EndKeep();
        FPreviewPages->PasteObjects(CurX, CurY);
        if (TvdxCustomOutline *o = FPreviewPages->Outline())
            o->ShiftItems(m_keepOutline, RoundInt(CurY));
        FPreviewPages->ShiftAnchors(m_keepAnchor, RoundInt(CurY));
        CurY = FPreviewPages->GetLastY(CurX);
        if (m_keepFooter)
            m_aggregates->AddValue(m_keepBand, 0);
    }
    m_keeping = false;
    m_keepHeader = false;
}

void TvdxEngine::startNextColumn()
{
    if (FPreviewPages->PostProcessor() && m_curBand)
        FPreviewPages->PostProcessor()->ResetDuplicates(m_curBand->Name());
    ++CurColumn;
    const long double x = columnPosition(CurColumn);
    CurY = m_firstColumnY;
    for (int i = 0; i < m_headerList.Count() && !m_keepHeader; ++i) {
        TvdxHeaderListItem &item = m_headerList.Items(i);
        TvdxBand *b = item.Band;
        // The page header stands once above all columns. Headers kept with a block are pasted with
        // it, and the band that was current at the break is not repeated.
        if (!b || isPageHeader(b) || b == m_lastBandOnPage || item.IsInKeepList)
            continue;
        CurX = item.Left + x;
        outputHeaderChain(b);
    }
    CurX = m_pageCurX + x;
}

// Places the header and its children straight on the prepared page, without ShowBand and its state
// handling, so stretching and the overflow mark must be undone here for each band.
void TvdxEngine::outputHeaderChain(TvdxBand *band)
{
    int guard = 0;
    for (TvdxBand *b = band; b && guard < 1000; ++guard) {
        b->SetOverflow(true);
        struct Restore {
            TvdxEngine *e;
            TvdxBand *b;
            ~Restore()
            {
                e->UnStretch(b);
                // Uses the pointer copied into Restore, so the band just placed is reset even
                // though the loop has already moved on to its child.
                b->SetOverflow(false);
            }
        } restore{this, b};
        Stretch(b, false);
        if (b->Visible()) {
            if (FinalPass)
                b->CreateFillMemo();
            b->SetLeft(CurX);
            b->SetTop(CurY);
            FPreviewPages->AddObject(b);
            CurY += b->Height();
        }
        // An invisible band ends the chain unless its children may print without it.
        if (!(b->Visible() || b->PrintChildIfInvisible()))
            break;
        b = b->Child();
    }
}

void TvdxEngine::outputColumnFooter()
{
    TvdxBand *f = pageBand(&TvdxColumnFooter::staticMetaObject);
    if (!f)
        return;
    Stretch(f, false);
    {
        struct Restore {
            TvdxEngine *e;
            TvdxBand *b;
            ~Restore() { e->UnStretch(b); }
        } restore{this, f};
        if (f->Visible()) {
            f->SetLeft(CurX - m_pageCurX);
            f->SetTop(CurY);
            FPreviewPages->AddObject(f);
            CurY += f->Height();
        }
    }
    // Column totals are finished after the footer has shown them, and also when the footer is
    // invisible.
    finishBandAggregates(f, TvdxObjectProcessing::paColumnFinished);
}

void TvdxEngine::EndPage()
{
    if (!m_page)
        return;
    // While the report summary is shown, a page break can call EndPage again. The flag keeps that
    // inner call from printing the column footer or starting the summary a second time.
    if (!m_callFromEndPage)
        outputColumnFooter();
    if (!m_isLastPage) {
        CurX = m_pageCurX;
        CurColumn = 1;
    }
    if (m_page->Columns() > 1)
        if (IvdxEnginePages *x = pagesExtras())
            x->UpdatePageLastColumn(CurColumn, CurX, false);
    if (m_isLastPage && !m_callFromEndPage) {
        struct Flag {
            bool &f;
            ~Flag() { f = false; }
        } flag{m_callFromEndPage};
        m_callFromEndPage = true;
        const long double y0 = CurY;
        TvdxBand *s = pageBand(&TvdxReportSummary::staticMetaObject);
        ShowBand(s);
        // Without a summary band there is nothing to show report totals, so they are finished here
        // with no band.
        if (!s)
            finishBandAggregates(nullptr, TvdxObjectProcessing::paReportFinished);
        else if (m_page->EndlessHeight()) {
            FPageHeight += CurY - y0;
            if (IvdxEnginePages *x = pagesExtras())
                x->UpdatePageDimensions(m_page,
                                        m_page->LeftMargin() * vdxMMToPixels + PageWidth
                                            + m_page->RightMargin() * vdxMMToPixels,
                                        FPageHeight + m_page->TopMargin() * vdxMMToPixels
                                            + m_page->BottomMargin() * vdxMMToPixels);
        }
    }
    if (auto *f = qobject_cast<TvdxPageFooter *>(pageBand(&TvdxPageFooter::staticMetaObject))) {
        // The footer sits at the bottom edge whatever the content: a height of 1000 and a footer
        // of 50 put it at 950.
        CurY = GetPageHeight() - f->Height();
        // Kept for a template page that continues on this one: it does not pass through
        // startPreviewPage, so FreeSpace still leaves room for this footer.
        m_prevFooterHeight = (m_isLastPage && f->PrintOnLastPage() && !m_callFromEndPage) ? f->Height() : 0;
        outputPageFooter(f);
    }
    if (auto *o = qobject_cast<TvdxOverlay *>(pageBand(&TvdxOverlay::staticMetaObject)); o && o->PrintOnTop()) {
        CurY = 0;
        outputPageFooter(o);
    }
    // Changed last, because the footers above still ask whether this is the first page.
    m_isFirstPage = false;
}

void TvdxEngine::outputPageFooter(TvdxBand *band)
{
    if (!band)
        return;
    Stretch(band, false);
    {
        struct Restore {
            TvdxEngine *e;
            TvdxBand *b;
            ~Restore() { e->UnStretch(b); }
        } restore{this, band};
        if (band->Visible()) {
            band->SetLeft(0);
            band->SetTop(CurY);
            if (auto *f = qobject_cast<TvdxPageFooter *>(band)) {
                // PrintOnSinglePage overrides the other two settings when the first page is also
                // the last. A page break inside the summary does not count as the last page.
                const bool skip = ((m_isFirstPage && !f->PrintOnFirstPage())
                                   || (m_isLastPage && !f->PrintOnLastPage() && !m_callFromEndPage))
                                  && !(f->PrintOnSinglePage() && m_isFirstPage && m_isLastPage);
                // Leaves before finishBandAggregates, while an invisible band still reaches it;
                // the stretch is undone either way.
                if (skip)
                    return;
            }
            if (FinalPass)
                band->CreateFillMemo();
            // A page that several template pages share may already hold this band; it is not added
            // twice, but CurY moves on all the same.
            if (!FPreviewPages->BandExists(band))
                FPreviewPages->AddObject(band);
            CurY += band->Height();
        }
    }
    finishBandAggregates(band, TvdxObjectProcessing::paDefault);
}

void TvdxEngine::addPageOutline()
{
    if (m_page->OutlineText().isEmpty())
        return;
    TvdxCustomOutline *o = FPreviewPages->Outline();
    if (!o)
        return;
    o->LevelRoot();
    // The template page is made the current object before its outline text is evaluated. The entry
    // goes to the root level at height 0, the top of the page.
    FReport->SetCurObject(m_page->Name());
    o->AddItem(Evaluate(m_page->OutlineText()).toString(), 0);
}
