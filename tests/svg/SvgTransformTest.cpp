/*
 * Runs transform lists written as text through the list parser and compares the matrices with
 * QTransform's and with points worked out by hand. matrixOf takes the whole path a caller takes:
 * parse, fetch the raw lengths, hand back plain numbers, ask for the matrix. The remaining tests
 * cover functions the parser drops, a matrix set directly and then copied, and the order in which
 * two matrices multiply.
 */
#include "svg/vdSVGTransform.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The list's matrix with plain numbers (no units to resolve).
TSVGTransform matrixOf(const char *text, int *count = nullptr)
{
    TCSSSVGTransformList list(QString::fromUtf8(text));
    if (count)
        *count = list.Count();
    TSVGLengthArray raw;
    TSVGDirectionArray dir;
    // The list gives out its arguments as lengths and takes plain numbers back, so SetData has to
    // follow GetRawData with one number per length, in the same order. An empty list passes
    // through with no numbers and ends as the identity.
    list.GetRawData(raw, dir);
    std::vector<float> data;
    for (const TSVGLength &l : raw)
        data.push_back(l.Value);
    list.SetData(data);
    return list.GetMatrix();
}

// The six numbers go over in order, so x' = a*x + c*y + e and y' = b*x + d*y + f.
QTransform toQt(const TSVGTransform &m) { return QTransform(m.a, m.b, m.c, m.d, m.e, m.f); }

} // namespace

TEST(SvgTransform, MapsPointsAsQTransformDoes)
{
    struct Case {
        const char *text;
        QTransform qt;
        QPointF from, to;
    } cases[] = {
        {"translate(10,20) rotate(90)", QTransform().translate(10, 20).rotate(90), {1, 0}, {10, 21}},
        {"rotate(90, 10, 10)", QTransform().translate(10, 10).rotate(90).translate(-10, -10), {20, 10}, {10, 20}},
        {"skewX(45)", QTransform().shear(1, 0), {0, 1}, {1, 1}},
        {"scale(2)", QTransform().scale(2, 2), {1, 3}, {2, 6}},
        {"scaleX(2)", QTransform().scale(2, 1), {1, 3}, {2, 3}},
        {"translateY(5)", QTransform().translate(0, 5), {1, 1}, {1, 6}},
        {"matrix(1 0 0 1 5 5)", QTransform(1, 0, 0, 1, 5, 5), {0, 0}, {5, 5}},
        {"translate(1,2),scale(3)", QTransform().translate(1, 2).scale(3, 3), {1, 1}, {4, 5}},
        {"rotate(0.25turn)", QTransform().rotate(90), {1, 0}, {0, 1}},
        // The compact number form: a sign or a second point starts the next number.
        {"matrix(1.01111 0 0 1.0102-6.636-2.024)", QTransform(1.01111, 0, 0, 1.0102, -6.636, -2.024), {10, 10},
         {3.47510, 8.078}},
        {"matrix(.87609-.50484.50581.87442-251.31 277.05)",
         QTransform(.87609, -.50484, .50581, .87442, -251.31, 277.05), {100, 100}, {-113.12, 314.008}},
    };
    for (const Case &c : cases) {
        const TSVGTransform m = matrixOf(c.text);
        const QPointF ours = toQt(m).map(c.from);
        const QPointF qts = c.qt.map(c.from);
        // Single precision: far points get a tolerance in proportion.
        const double tx = std::max(1e-4, 1e-5 * std::abs(c.to.x())), ty = std::max(1e-4, 1e-5 * std::abs(c.to.y()));
        // The hand-worked point would catch a mistake that our matrix and the QTransform of the
        // case had in common.
        EXPECT_NEAR(ours.x(), c.to.x(), tx) << c.text;
        EXPECT_NEAR(ours.y(), c.to.y(), ty) << c.text;
        EXPECT_NEAR(qts.x(), ours.x(), tx) << c.text;
        EXPECT_NEAR(qts.y(), ours.y(), ty) << c.text;
    }
}

TEST(SvgTransform, DroppedFunctions)
{
    // Wrong argument counts, wrong letter case, unknown names and a missing bracket each cost that
    // one function; its neighbours stay, so the last case keeps two of three.
    struct Case {
        const char *text;
        int count;
    } cases[] = {
        {"rotate()", 0}, {"rotate(1, 2)", 0}, {"matrix(1, 0, 0, 1)", 0}, {"Translate(1,2)", 0},
        {"", 0},         {"translate(1", 0},  {"scale(2) bogus(1) rotate(3)", 2},
    };
    for (const Case &c : cases) {
        int count = -1;
        const TSVGTransform m = matrixOf(c.text, &count);
        EXPECT_EQ(count, c.count) << c.text;
        if (c.count == 0) {
            EXPECT_TRUE(SameMatrix(m, IdentityMatrix())) << c.text;
        }
    }
}

TEST(SvgTransform, MatrixRoundTripAndProducts)
{
    TCSSSVGTransformList list;
    const TSVGTransform m{1, 2, 3, 4, 5, 6};
    list.SetTransform(m);
    EXPECT_TRUE(SameMatrix(list.GetMatrix(), m));
    TCSSSVGTransformList copy(list);
    EXPECT_TRUE(SameMatrix(copy.GetMatrix(), m));
    // M1 first, then M2: the same as QTransform's product.
    const TSVGTransform a{1, 2, 3, 4, 5, 6}, b{0, 1, -1, 0, 7, 8};
    // The factors do not commute, so a swapped order shows: a then b gives {-2, 1, -4, 3, 1, 13}.
    const QTransform q = toQt(a) * toQt(b);
    EXPECT_TRUE(SameMatrix(MultiplyMatrix(a, b), {float(q.m11()), float(q.m12()), float(q.m21()),
                                                   float(q.m22()), float(q.dx()), float(q.dy())}));
    EXPECT_TRUE(IsEmptyMatrix({}));
    EXPECT_FALSE(IsEmptyMatrix(IdentityMatrix()));
}
