// The paper table, geometry from device pixels, and the virtual printer that
// answers from the table alone.
#include "preview/vdxPrinter.h"
#include "core/vdVariant.h"
#include <cstdlib>

// Sizes are tenths of a millimetre, width before height: A4 is 2100 x 2970, or 210 x 297 mm. Codes
// 48 and 49 have no entry, so a code is not an index into the array and lookups must compare Typ.
// The order counts as well, because vdxPaperCodeForSize returns the first entry that fits.
const std::array<TPaperInfo, 66> vdxPaperInfo = {{
    {1, "Letter", 2159, 2794}, {2, "Letter Small", 2159, 2794}, {3, "Tabloid", 2794, 4318},
    {4, "Ledger", 4318, 2794}, {5, "Legal", 2159, 3556}, {6, "Statement", 1397, 2159},
    {7, "Executive", 1842, 2667}, {8, "A3", 2970, 4200}, {9, "A4", 2100, 2970},
    {10, "A4 Small", 2100, 2970}, {11, "A5", 1480, 2100}, {12, "B4 (JIS)", 2570, 3640},
    {13, "B5 (JIS)", 1820, 2570}, {14, "Folio", 2159, 3302}, {15, "Quarto", 2150, 2750},
    {16, "10x14", 2540, 3556}, {17, "11x17", 2794, 4318}, {18, "Note", 2159, 2794},
    {19, "Envelope #9", 984, 2254}, {20, "Envelope #10", 1048, 2413}, {21, "Envelope #11", 1143, 2635},
    {22, "Envelope #12", 1207, 2794}, {23, "Envelope #14", 1270, 2921}, {24, "C size sheet", 4318, 5588},
    {25, "D size sheet", 5588, 8636}, {26, "E size sheet", 8636, 11176}, {27, "Envelope DL", 1100, 2200},
    {28, "Envelope C5", 1620, 2290}, {29, "Envelope C3", 3240, 4580}, {30, "Envelope C4", 2290, 3240},
    {31, "Envelope C6", 1140, 1620}, {32, "Envelope C65", 1140, 2290}, {33, "Envelope B4", 2500, 3530},
    {34, "Envelope B5", 1760, 2500}, {35, "Envelope B6", 1760, 1250}, {36, "Envelope Italy", 1100, 2300},
    {37, "Envelope Monarch", 984, 1905}, {38, "6 3/4 Envelope", 920, 1651},
    {39, "US Std Fanfold", 3778, 2794}, {40, "German Std Fanfold", 2159, 3048},
    {41, "German Legal Fanfold", 2159, 3302}, {42, "B4 (ISO)", 2500, 3530},
    {43, "Japanese Postcard", 1000, 1480}, {44, "9x11", 2286, 2794}, {45, "10x11", 2540, 2794},
    {46, "15x11", 3810, 2794}, {47, "Envelope Invite", 2200, 2200}, {50, "Letter Extra", 2355, 3048},
    {51, "Legal Extra", 2355, 3810}, {52, "Tabloid Extra", 2969, 4572}, {53, "A4 Extra", 2354, 3223},
    {54, "Letter Transverse", 2101, 2794}, {55, "A4 Transverse", 2100, 2970},
    {56, "Letter Extra Transverse", 2355, 3048}, {57, "Super A", 2270, 3560}, {58, "Super B", 3050, 4870},
    {59, "Letter Plus", 2159, 3223}, {60, "A4 Plus", 2100, 3300}, {61, "A5 Transverse", 1480, 2100},
    {62, "B5 (JIS) Transverse", 1820, 2570}, {63, "A3 Extra", 3220, 4450}, {64, "A5 Extra", 1740, 2350},
    {65, "B5 (ISO) Extra", 2010, 2760}, {66, "A2", 4200, 5940}, {67, "A3 Transverse", 2970, 4200},
    {68, "A3 Extra Transverse", 3220, 4450},
}};

// Gives millimetres as the entry has them, without regard to orientation. For an unknown code the
// two outputs keep the values the caller put there.
bool vdxLookupPaperSize(int APaperSize, double &AWidth, double &AHeight)
{
    for (const TPaperInfo &p : vdxPaperInfo)
        if (p.Typ == APaperSize) {
            AWidth = p.X / 10.0;
            AHeight = p.Y / 10.0;
            return true;
        }
    return false;
}

// Finds a code from a size, allowing one tenth of a millimetre either way for rounding. Several
// papers share a size, so the earliest entry wins: 2159 x 2794 gives 1, never 2 or 18. Width and
// length are not interchangeable: 2794 x 4318 gives 3, but 4318 x 2794 gives 4. 0 means no entry
// fits.
int vdxPaperCodeForSize(int widthTenths, int lengthTenths)
{
    for (const TPaperInfo &p : vdxPaperInfo)
        if (std::abs(p.X - widthTenths) <= 1 && std::abs(p.Y - lengthTenths) <= 1)
            return p.Typ;
    return 0;
}

// Turns device pixels into millimetres, each axis by its own resolution. A resolution of zero
// would divide by zero, so it fails and leaves g untouched.
bool vdxGeometryFromDeviceCaps(const TvdxDeviceCaps &c, TvdxPageGeometry &g)
{
    if (c.logPixelsX == 0 || c.logPixelsY == 0)
        return false;
    const double dx = c.logPixelsX, dy = c.logPixelsY;
    g.paperHeight = RoundHalfEven(c.physicalHeight / dy * 25.4);
    g.paperWidth = RoundHalfEven(c.physicalWidth / dx * 25.4);
    g.left = RoundHalfEven(c.physicalOffsetX / dx * 25.4);
    g.top = RoundHalfEven(c.physicalOffsetY / dy * 25.4);
    // The far margin is what the rounded paper leaves after the rounded printable width and left
    // margin, so the three add up to the paper width. At 600 dpi, 4960 pixels give 210, an offset
    // of 100 gives 4 and 4760 printable pixels give 202, leaving 4.
    g.right = g.paperWidth - RoundHalfEven(c.horzRes / dx * 25.4) - g.left;
    g.bottom = g.paperHeight - RoundHalfEven(c.vertRes / dy * 25.4) - g.top;
    return true;
}

// ---- virtual printer -----------------------------------------------------------

void TvdxVirtualPrinter::Init()
{
    // SetPrinterIndex calls Init at each selection; without this guard the whole paper table would
    // be appended again.
    if (FInitialized)
        return;
    FDPI = QPoint(600, 600);
    // Code 9 is A4 in the table, and the default width and height below must agree with it.
    FDefPaper = 9;
    FDefOrientation = poPortrait;
    FDefPaperWidth = 210;
    FDefPaperHeight = 297;
    for (const TPaperInfo &p : vdxPaperInfo)
        FPapers << TvdxNamedNumber{QString::fromLatin1(p.Name), p.Typ};
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

// A known code takes its size from the table and ignores the size passed in; landscape swaps the
// sides, so code 9 becomes 297 x 210.
void TvdxVirtualPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                                       TPrinterOrientation AOrientation)
{
    double w = 0, h = 0;
    if (APaperSize != vdxCustomPaper && vdxLookupPaperSize(APaperSize, w, h)) {
        if (AOrientation == poLandscape)
            std::swap(w, h);
        FPaperWidth = w;
        FPaperHeight = h;
        FPaper = APaperSize;
    } else {
        // A code outside the table, such as 48, is stored as custom too. The size is taken as
        // passed and not swapped for landscape, so the caller must give it already turned.
        FPaper = vdxCustomPaper;
        FPaperWidth = APaperWidth;
        FPaperHeight = APaperHeight;
    }
    FOrientation = AOrientation;
    FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5;
}

void TvdxVirtualPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                                        TPrinterOrientation AOrientation, int ABin, TvdxDuplexMode, int)
{
    // The duplex mode and the last argument are ignored; only the bin is kept beyond the view
    // parameters.
    SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
    FBin = ABin;
}

std::unique_ptr<TvdxCustomPrinter> TvdxVirtualPrinter::NewInstance(const QString &AName, const QString &APort) const
{
    return std::make_unique<TvdxVirtualPrinter>(AName, APort);
}
