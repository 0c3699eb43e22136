// Small types the table, its builder and the result table share.
#pragma once

// Order of a built table's parts on the pages.
enum TvdxTablePagination { tpAcrossThenDown, tpDownThenAcross, tpDownThenAcrossWrapped };

// Role of a printed row or column of a built table.
enum TvdxTableBandType { tbData, tbHeader, tbFooter, tbAggregateFooter, tbLocalAggregateFooter };

// What the builder's last print call printed.
enum TvdxTablePrintData { pdNone, pdRow, pdColumn };

inline bool vdxIsFooterBand(TvdxTableBandType t)
{
    return t == tbFooter || t == tbAggregateFooter || t == tbLocalAggregateFooter;
}

inline bool vdxIsAggregateBand(TvdxTableBandType t) { return t == tbAggregateFooter || t == tbLocalAggregateFooter; }

// A run of result columns or rows: those of the part being placed.
struct TvdxRange {
    int RangeStart = 0;
    int RangeEnd = 0;
};

// A span block in cell indices: Left, Top are the anchor's column and row,
// Right, Bottom one past the last column and row it covers.
struct TvdxSpanRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
