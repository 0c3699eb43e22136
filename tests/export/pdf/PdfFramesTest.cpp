// Frames as the page content writes them, against the same frames stroked
// one side at a time, each side with all of its state inside its own q ... Q:
// a reader draws the same pixels and reads the same text.
#include "PdfExportTestUtil.h"
#include "common/TestSupport.h"
#include "export/pdf/vdxExportHelpers.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"

#include <QStandardPaths>
#include <functional>
#include <memory>
#include <vector>

using namespace pdftest;

namespace {

using Side = TvdxFrame::TvdxFrameType;

// One frame line in full: dash, width, projecting caps, colour, one stroke
// per offset, as a plain writer puts it.
QByteArray plainSides(TvdxFrame &frame, const TPdfRect &r)
{
    // Every stroke is appended as a complete q ... Q block, so nothing carries over from one side
    // to the next. A frame with no drawable side returns an empty array, which the caller has to
    // check for.
    QByteArray out;
    const std::pair<Side, TvdxFrameLine *> sides[] = {{TvdxFrame::ftBottom, frame.BottomLine()},
                                                      {TvdxFrame::ftLeft, frame.LeftLine()},
                                                      {TvdxFrame::ftTop, frame.TopLine()},
                                                      {TvdxFrame::ftRight, frame.RightLine()}};
    for (const auto &[side, line] : sides) {
        const double w = line->Width();
        // A side counts only if its flag is set, it has a colour and its width is at least 0.01.
        // Written as a negated >=, the width test also drops a NaN width.
        if (!frame.Typ().testFlag(side) || line->Color() == clNone || !(w >= 0.01))
            continue;
        // A double line becomes two strokes, one inside the rectangle and one outside it. With a
        // width of 2 the offsets are -1 and 2, so the inner line sits 1 unit in and the outer one
        // 2 units out. Any other style is a single stroke on the edge itself.
        const std::vector<double> offsets =
            line->Style() == TvdxFrameLine::fsDouble ? std::vector<double>{-w / 2, w} : std::vector<double>{0};
        for (const double o : offsets) {
            // These are the ends of the bottom side, and the branches below move them for the
            // other three. PDF y grows upwards, so a positive offset subtracts from Left and
            // Bottom and adds to Right and Top. Both ends shift along with the line, which keeps
            // the corners of an offset box meeting.
            double x1 = r.Left - o, y1 = r.Bottom - o, x2 = r.Right + o, y2 = r.Bottom - o;
            if (side == TvdxFrame::ftLeft)
                x2 = x1, y2 = r.Top + o;
            else if (side == TvdxFrame::ftRight)
                x1 = x2, y2 = r.Top + o;
            else if (side == TvdxFrame::ftTop)
                y1 = y2 = r.Top + o;
            // The pen is 0.75 of the frame width, so a width of 1 gives 0.75 and a width of 4
            // gives 3. The projecting caps (2 J) fill the corners, which separately stroked sides
            // would otherwise leave notched.
            out += "q\r\n" + DashPattern(line->Style(), w).toLatin1() + "\r\n" + Fixed2(w * 0.75).toLatin1()
                   + " w\r\n2 J\r\n" + ChannelColorStr(line->Color()).toLatin1() + " RG\r\n"
                   + (Fixed2(x1) + u' ' + Fixed2(y1) + QStringLiteral(" m\r\n") + Fixed2(x2) + u' ' + Fixed2(y2)
                      + QStringLiteral(" l\r\nS\r\nQ\r\n"))
                         .toLatin1();
        }
    }
    return out;
}

// Writes the views of each page through the filter. Plain: each view's
// frame sides are left out by the filter (colour none, all else kept, so
// the text sits where it did) and stroked afterwards by plainSides.
struct Pages {
    // One inner vector per page, in drawing order. The pointers are borrowed: whoever fills this
    // keeps the views alive across every call to write.
    std::vector<std::vector<TvdxView *>> views;

    QString write(const QString &file, bool plain, QByteArray *content = nullptr) const
    {
        TvdxReportPage page;
        page.SetBounds(0, 0, 800, 1000);
        TvdxPDFExport f(nullptr, true);
        f.SetShowDialog(false);
        f.SetCompressed(false);
        f.SetFileName(file);
        // The function returns a value, so the fatal ASSERT_ macros cannot be used here; a failed
        // start is recorded and writing carries on.
        EXPECT_TRUE(f.DoStart());
        for (int p = 0; p < int(views.size()); ++p) {
            f.StartPage(&page, p);
            for (TvdxView *v : views[size_t(p)]) {
                TvdxFrame &frame = *v->Frame();
                TvdxFrameLine *lines[] = {frame.LeftLine(), frame.TopLine(), frame.RightLine(), frame.BottomLine()};
                int colors[4];
                for (int i = 0; i < 4; ++i) {
                    colors[i] = lines[i]->Color();
                    // Line views keep their colours in both modes and so go through the filter
                    // alike in both files. Only the frames of other views are blanked for the
                    // plain file.
                    if (plain && !qobject_cast<TvdxCustomLineView *>(v))
                        lines[i]->SetColor(clNone);
                }
                f.ExportObject(v);
                // The colours must be back before plainSides runs, since it skips sides without
                // one. The same views are also written again for the other file, so no change may
                // outlive this step.
                for (int i = 0; i < 4; ++i)
                    lines[i]->SetColor(colors[i]);
                const QByteArray sides =
                    plain && !qobject_cast<TvdxCustomLineView *>(v) ? plainSides(frame, f.ViewToPdfRect(v)) : QByteArray();
                // chopped(2) takes off the CR LF after the last Q. It needs at least two bytes to
                // cut, hence the check for an empty result, which is also what every view gives in
                // compact mode.
                if (!sides.isEmpty())
                    f.WriteOp(QString::fromLatin1(sides.chopped(2)));
            }
            // Only the first page is handed back, and it is read while that page is still open.
            if (content && p == 0)
                *content = f.PageContent();
            f.FinishPage(&page, p);
        }
        f.Finish();
        return file;
    }
};

// Each page drawn by poppler and, where it is installed, by mupdf, without
// smoothing, so that the same shapes give the same pixels whatever the path
// they came in.
std::vector<QImage> drawPages(const QString &pdf, int pages)
{
    // Drawings are ordered page by page, poppler first. With mutool present, two pages give four
    // images, the third being page 2 by poppler; without it there is one image per page.
    std::vector<QImage> out;
    const bool mupdf = !QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty();
    for (int p = 1; p <= pages; ++p) {
        const QString prefix = pdf + QStringLiteral(".%1").arg(p);
        const ToolResult r = runTool(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-aa"), QStringLiteral("no"),
             QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
             QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p), pdf, prefix});
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QLatin1String("Error"))) << r.output.toStdString();
        // The -singlefile option makes pdftoppm write exactly prefix.png, with no page number
        // added. If the file cannot be loaded the image stays null, and the caller checks for
        // that.
        out.push_back(QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32));
        if (!mupdf)
            continue;
        const QString png = prefix + QStringLiteral(".mu.png");
        const ToolResult m = runTool(QStringLiteral("mutool"),
                                     {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("0"),
                                      QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-o"), png, pdf,
                                      QString::number(p)});
        EXPECT_EQ(m.exitCode, 0) << m.output.toStdString();
        out.push_back(QImage(png).convertToFormat(QImage::Format_RGB32));
    }
    return out;
}

// Pixels that differ between two drawings of a page.
int differing(const QImage &a, const QImage &b)
{
    // Drawings of different size cannot be compared pixel by pixel. The -1 is never a valid count,
    // so a caller expecting 0 fails on it too.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

QString readBack(const QString &pdf)
{
    // The final "-" sends the text to standard output, where runTool picks it up. With -layout the
    // spacing follows the position on the page, so text that has moved noticeably can show up as a
    // difference as well.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).output;
}

void expectSameDrawing(const Pages &pages, const QString &dir, int pageCount)
{
    const QString compact = pages.write(dir + QStringLiteral("/compact.pdf"), false);
    const QString plain = pages.write(dir + QStringLiteral("/plain.pdf"), true);
    EXPECT_EQ(readBack(compact), readBack(plain));
    const std::vector<QImage> a = drawPages(compact, pageCount), b = drawPages(plain, pageCount);
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        // Two null images have equal size and would count as 0 differing pixels, so a missing
        // drawing has to be caught first. Checking one side is enough: if only the other is null,
        // the sizes differ and the count is -1.
        ASSERT_FALSE(a[p].isNull());
        EXPECT_EQ(differing(a[p], b[p]), 0) << "drawing " << p + 1;
    }
}

int occurrences(const QByteArray &text, const char *what) { return int(text.count(what)); }

constexpr auto kAllSides =
    TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft | TvdxFrame::ftRight | TvdxFrame::ftTop | TvdxFrame::ftBottom);

} // namespace

// A grid of framed cells over two pages, every other row filled: the same
// text reads back and the same pixels are drawn, and the stroke state is
// written once a page, each cell's frame as one rectangle.
TEST(PdfFrames, FramedGridDrawsAsSideBySide)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    constexpr int kRows = 8, kColumns = 4;
    std::vector<std::unique_ptr<TvdxMemoView>> memos;
    Pages pages;
    for (int p = 0; p < 2; ++p) {
        pages.views.emplace_back();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                auto m = std::make_unique<TvdxMemoView>();
                // Cells are spaced by exactly their own size, 170 by 36, so neighbours share an
                // edge and both stroke it. The last column ends at 700, inside the page width of
                // 800.
                m->SetBounds(20 + c * 170, 40 + r * 36, 170, 36);
                m->SetText(QStringLiteral("Item %1-%2 col %3").arg(p).arg(r).arg(c));
                m->Font()->SetName(QStringLiteral("Arial"));
                m->Font()->SetSize(10);
                m->Frame()->SetTyp(kAllSides);
                // Fills fall between the frames of one page, so the single width operator expected
                // below must stay in force across them.
                if (r % 2)
                    qobject_cast<TvdxBrushFill *>(m->Fill())->SetBackColor(0xF0F0F0);
                pages.views.back().push_back(m.get());
                memos.push_back(std::move(m));
            }
    }
    vdtest::TempDir tmp;
    QByteArray content;
    pages.write(tmp.file("grid.pdf"), false, &content);
    // The content is that of the first page alone, so 8 rows of 4 columns make 32 rectangles. The
    // S directly after re limits the count to stroked rectangles and leaves out filled ones.
    EXPECT_EQ(occurrences(content, " re\r\nS\r\n"), kRows * kColumns) << content.toStdString();
    EXPECT_EQ(occurrences(content, " w\r\n"), 1) << content.toStdString();
    // No cap or dash operator is expected: a PDF page starts with a solid dash, and a closed
    // rectangle has joins at its corners instead of line ends.
    EXPECT_EQ(occurrences(content, " J\r\n"), 0) << content.toStdString();
    EXPECT_EQ(occurrences(content, " d\r\n"), 0) << content.toStdString();
    const QString text = readBack(tmp.file("grid.pdf"));
    // Unlike the operator counts, this covers both pages. It looks for the last column of each
    // row.
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < kRows; ++r)
            EXPECT_TRUE(text.contains(QStringLiteral("Item %1-%2 col 3").arg(p).arg(r))) << text.toStdString();
    expectSameDrawing(pages, tmp.path(), 2);
}

// Frames of many styles one after another, each with text, a fill or a
// line after it: every change of colour, width, dash, caps or sides is
// honoured, and nothing a frame sets reaches what comes next.
TEST(PdfFrames, StateChangesBetweenFramesAreHonoured)
{
    if (!haveTools())
        GTEST_SKIP() << "poppler-utils not installed";
    // Row order matters, as each frame is written with whatever state the one before it left. The
    // repeated red box asks for no change at all, while the solid box after the dashed one needs
    // the dash reset.
    const struct Style {
        const char *name;
        TvdxFrame::TvdxFrameTypes sides;
        TvdxFrameLine::TvdxFrameStyle style;
        double width;
        int color;
        std::function<void(TvdxFrame &)> more;
    } styles[] = {
        {"thin black box", kAllSides, TvdxFrameLine::fsSolid, 1, clBlack, nullptr},
        {"thick red box", kAllSides, TvdxFrameLine::fsSolid, 3, clRed, nullptr},
        {"same red box", kAllSides, TvdxFrameLine::fsSolid, 3, clRed, nullptr},
        {"dashed blue", kAllSides, TvdxFrameLine::fsDash, 2, clBlue, nullptr},
        {"solid after dashed", kAllSides, TvdxFrameLine::fsSolid, 2, clBlue, nullptr},
        {"dotted", kAllSides, TvdxFrameLine::fsDot, 1, clGreen, nullptr},
        {"dash dot dot", kAllSides, TvdxFrameLine::fsDashDotDot, 2, clBlack, nullptr},
        {"alternate dots", kAllSides, TvdxFrameLine::fsAltDot, 2, clMaroon, nullptr},
        {"squares", kAllSides, TvdxFrameLine::fsSquare, 2, clNavy, nullptr},
        {"double", kAllSides, TvdxFrameLine::fsDouble, 2, clBlack, nullptr},
        {"top and bottom", TvdxFrame::TvdxFrameTypes(TvdxFrame::ftTop | TvdxFrame::ftBottom),
         TvdxFrameLine::fsSolid, 2, clBlack, nullptr},
        {"left only, double", TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft), TvdxFrameLine::fsDouble, 3, clPurple,
         nullptr},
        {"sides of two colours", kAllSides, TvdxFrameLine::fsSolid, 3, clBlack,
         [](TvdxFrame &f) {
             f.LeftLine()->SetColor(clRed);
             f.RightLine()->SetColor(clRed);
         }},
        {"sides of two widths", kAllSides, TvdxFrameLine::fsSolid, 1, clTeal,
         [](TvdxFrame &f) { f.BottomLine()->SetWidth(4); }},
        {"a side without colour", kAllSides, TvdxFrameLine::fsSolid, 2, clBlack,
         [](TvdxFrame &f) { f.TopLine()->SetColor(clNone); }},
        {"shadowed", kAllSides, TvdxFrameLine::fsSolid, 1, clBlack,
         [](TvdxFrame &f) {
             f.SetDropShadow(true);
             f.SetShadowWidth(4);
             f.SetShadowColor(clGray);
         }},
        {"box after a shadow", kAllSides, TvdxFrameLine::fsSolid, 1, clOlive, nullptr},
    };
    std::vector<std::unique_ptr<TvdxView>> views;
    Pages pages;
    pages.views.emplace_back();
    int i = 0;
    for (const Style &s : styles) {
        auto m = std::make_unique<TvdxMemoView>();
        // Two columns, at 30 and 410, with rows 52 apart. The last of the 17 styles has i = 16 and
        // lands at left 30, top 446. Cells are 34 high, which leaves 18 units free for outer
        // double lines and the shadow.
        const double left = 30 + (i % 2) * 380, top = 30 + (i / 2) * 52;
        m->SetBounds(left, top, 200, 34);
        m->SetText(QString::fromLatin1(s.name));
        m->Frame()->SetTyp(s.sides);
        m->Frame()->SetStyle(s.style);
        m->Frame()->SetWidth(s.width);
        m->Frame()->SetColor(s.color);
        // A nullptr entry makes an empty std::function, which tests false and would throw if
        // called. The hook runs after the common settings because it overrides some of them for
        // single sides.
        if (s.more)
            s.more(*m->Frame());
        // The three remainders of i choose what goes with a frame: text alone for 0, a yellow fill
        // as well for 1, a separate line after it for 2.
        if (i % 3 == 1)
            qobject_cast<TvdxBrushFill *>(m->Fill())->SetBackColor(clYellow);
        // The raw pointer is taken before the move, which leaves m empty.
        pages.views.back().push_back(m.get());
        views.push_back(std::move(m));
        // A line right after a frame: its ends stay square cut, its dash solid.
        if (i % 3 == 2) {
            auto line = std::make_unique<TvdxLineView>();
            // Zero height makes the line horizontal, and top + 17 is the middle of the 34 high
            // memo. In the left column it runs from 260 to 360, clear of the second column at 410.
            line->SetBounds(left + 230, top + 17, 100, 0);
            line->Frame()->SetWidth(4);
            pages.views.back().push_back(line.get());
            views.push_back(std::move(line));
        }
        ++i;
    }
    vdtest::TempDir tmp;
    expectSameDrawing(pages, tmp.path(), 1);
}
