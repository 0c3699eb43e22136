// Bands far taller than a page, cut over pages through the whole preparation:
// texts that stretch (some over several pages), objects standing across a
// page's bottom, shapes taller than a page, lines of no height, bottom-aligned
// and to-the-bottom texts, each shift mode, both shift engines and a child
// band that is cut as well. Every prepared page is compared, object by
// object, with the pages kept in tests/data/engine/split, which the engine
// made when it still moved every object below a page's bottom at every page.
#include "engine/vdxTraceExport.h"
#include "report/vdxClass.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "tests/common/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <ostream>

namespace {

// A small fixed generator: the layouts must not depend on the library's
// distributions.
struct Dice {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

struct SplitCase {
    const char *name;
    uint32_t seed;
    int columns, rows;
    double paperHeight;          // millimetres
    bool stretch;                // texts of several lines that grow, some over pages
    bool specials;               // giants, lines of no height, bottom-aligned, to-the-bottom
    bool scattered;              // random places and sizes instead of rows
    bool child;                  // a cut child band follows
    TvdxBand::TvdxShiftEngine shiftEngine;
};

void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

const SplitCase kCases[] = {
    {"grid", 1, 6, 40, 100, false, false, false, false, TvdxBand::seTree},
    {"stretched", 2, 5, 50, 110, true, false, false, false, TvdxBand::seTree},
    {"stretched_linear", 3, 5, 50, 110, true, false, false, false, TvdxBand::seLinear},
    {"specials", 4, 5, 40, 120, true, true, false, false, TvdxBand::seTree},
    {"scattered", 5, 6, 30, 100, true, true, true, false, TvdxBand::seTree},
    {"child", 6, 4, 40, 100, true, false, false, true, TvdxBand::seTree},
    {"medium", 7, 8, 60, 150, true, true, false, true, TvdxBand::seTree},
};

QString longText(Dice &dice, int lines)
{
    QStringList l;
    for (int i = 0; i < lines; ++i)
        l << QStringLiteral("line %1 %2").arg(i).arg(dice.below(1000));
    return l.join(QStringLiteral("\r\n"));
}

// Fills a band with the case's objects, each named after the band.
void fill(TvdxBand *band, const SplitCase &c, Dice &dice, const QString &prefix)
{
    const double cellW = 60, rowH = 22;
    double bottom = 0;
    for (int row = 0; row < c.rows; ++row) {
        for (int col = 0; col < c.columns; ++col) {
            const QString name = QStringLiteral("%1_%2_%3").arg(prefix).arg(row).arg(col);
            double left = col * (cellW + 4), top = row * rowH + (c.stretch ? dice.below(5) : 0);
            double width = cellW, height = 18;
            if (c.scattered) {
                left = dice.below(c.columns * int(cellW));
                top = dice.below(c.rows * int(rowH));
                width = 20 + dice.below(80);
                height = 6 + dice.below(40);
            }
            const int kind = dice.below(20);
            TvdxView *v = nullptr;
            if (c.specials && kind == 0) {
                // Taller than any page.
                v = new TvdxShapeView(band);
                height = 900 + dice.below(200);
            } else if (c.specials && kind == 1) {
                v = new TvdxLineView(band);
                height = 0;
            } else if (kind <= 4) {
                v = new TvdxShapeView(band);
                height = 10 + dice.below(70);
            } else {
                auto *m = new TvdxMemoView(band);
                m->SetText(QStringLiteral("%1 %2").arg(name).arg(dice.below(100)));
                if (c.stretch && kind <= 9) {
                    m->SetText(longText(dice, 1 + dice.below(4)));
                    m->SetStretchMode(TvdxStretcheable::smActualHeight);
                } else if (c.stretch && kind == 10) {
                    m->SetText(longText(dice, 20 + dice.below(40)));
                    m->SetStretchMode(TvdxStretcheable::smActualHeight);
                } else if (c.specials && kind == 11) {
                    m->SetAlign(TvdxView::baBottom);
                    m->SetStretchMode(TvdxStretcheable::smActualHeight);
                } else if (c.specials && kind == 12) {
                    m->SetStretchMode(dice.below(2) ? TvdxStretcheable::smMaxHeight : TvdxStretcheable::smPartMaxHeight);
                } else if (c.stretch && kind == 13) {
                    m->SetCanShrink(true);
                    m->SetText(QString());
                }
                v = m;
            }
            v->SetName(name);
            v->SetShiftMode(TvdxView::TvdxShiftMode(dice.below(3)));
            v->SetBounds(left, top, width, height);
            bottom = std::max(bottom, top + std::max(height, 0.0));
        }
    }
    band->SetHeight(bottom + 10);
    band->SetShiftEngine(c.shiftEngine);
    band->SetStretched(c.stretch);
    band->SetAllowSplit(true);
}

// The pages of the prepared report, object by object, as the trace export
// writes them.
QStringList prepared(const SplitCase &c)
{
    vdxRegisterReportClasses();
    TvdxReport report;
    report.EngineOptions()->SetNewSilentMode(TvdxEngineOptions::simSilent);
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetPaperHeight(c.paperHeight);
    Dice dice{c.seed};
    auto *body = new TvdxMasterData(page);
    body->SetName(QStringLiteral("Body"));
    body->SetRowCount(2);
    fill(body, c, dice, QStringLiteral("B"));
    if (c.child) {
        auto *tail = new TvdxChild(page);
        tail->SetName(QStringLiteral("Tail"));
        SplitCase half = c;
        half.rows = c.rows / 2;
        fill(tail, half, dice, QStringLiteral("T"));
        body->SetChild(tail);
    }
    if (!report.PrepareReport(true)) {
        ADD_FAILURE() << report.ErrorMessage().toStdString();
        return {};
    }
    QStringList lines;
    TvdxCustomPreviewPages *pages = report.PreviewPages();
    for (int i = 0; i < pages->Count(); ++i) {
        lines << QStringLiteral("Page %1").arg(i);
        std::function<void(TvdxComponent *)> walk = [&](TvdxComponent *o) {
            for (TvdxComponent *child : o->Objects().List()) {
                lines << TvdxTraceExport::ObjectLine(child);
                walk(child);
            }
        };
        walk(pages->GetPage(i));
    }
    return lines;
}

class SplitPagesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPagesTest, PagesMatchThePlainCut)
{
    const SplitCase &c = GetParam();
    const QStringList got = prepared(c);
    const QStringList expected = QString::fromUtf8(vdtest::readFile(vdtest::dataPath(
                                                       QStringLiteral("engine/split/%1.txt").arg(c.name))))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    // The cut must have happened, over several pages.
    EXPECT_GE(expected.filter(QRegularExpression(QStringLiteral("^Page "))).size(), 3);
    for (int i = 0; i < std::min(got.size(), expected.size()); ++i)
        ASSERT_EQ(got[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Bands, SplitPagesTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
