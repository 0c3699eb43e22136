// Views and shapes: pixel rectangles, fill growth under the frame, URL and
// bracket expansion through the report, differences, mirroring, shapes and
// their vector graphic.
#include "core/vdGraphicUtils.h"
#include "core/vdxVariables.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "tests/common/TestSupport.h"
#include "tests/report/ViewSheet.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using ViewSheet = vdtest::ViewSheet;
using vdtest::saveBytes;
using vdtest::whiteImage;

// Gives the pixel as a TColor, so it compares directly with the colour constants.
TColor viewPx(const QImage &img, int x, int y) { return fromQColor(img.pixelColor(x, y)); }

// Both coordinates end in a half, one above an even number and one above an odd one: 10.5 goes
// down to 10 and 11.5 up to 12. Rounding halves up would give 11 for the first. The far edges
// follow at 30 and 32.
TEST(ViewBounds, RoundsHalvesToEven)
{
    ViewSheet s;
    auto *v = s.add<TvdxShapeView>(10.5, 11.5, 20, 20);
    QImage img = whiteImage(60, 60);
    QPainterCanvas canvas(img);
    v->PrepareDrawBounds(canvas, 1, 1, 0, 0);
    EXPECT_EQ(v->FX(), 10);
    EXPECT_EQ(v->FY(), 12);
    EXPECT_EQ(v->FX1(), 30);
    EXPECT_EQ(v->FY1(), 32);
    EXPECT_EQ(v->FDX(), 20);
}

// A shadow takes its room from inside the bounds, so the right and bottom edges move in. At scale
// 2 the shadow size of 4 makes 8 pixels, while ShadowSize itself stays unscaled.
TEST(ViewBounds, DropShadowNarrowsAtItsScale)
{
    ViewSheet s;
    auto *v = s.add<TvdxShapeView>(10, 10, 40, 40);
    QImage img = whiteImage(200, 200);
    QPainterCanvas canvas(img);
    v->PrepareDrawBounds(canvas, 2, 2, 0, 0);
    // The edges without a shadow are kept for the comparison, since the second call works them out
    // anew.
    const int x1 = v->FX1(), y1 = v->FY1();
    v->Frame()->SetDropShadow(true);
    v->PrepareDrawBounds(canvas, 2, 2, 0, 0);
    EXPECT_EQ(x1 - v->FX1(), 8);
    EXPECT_EQ(y1 - v->FY1(), 8);
    EXPECT_EQ(v->ShadowSize(), 4);
}

TEST(ViewFill, GrowsToTheMiddleOfAWideFrame)
{
    ViewSheet s;
    auto *v = s.add<TvdxView>(20, 20, 20, 20);
    v->SetColor(clRed);
    v->Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    v->Frame()->SetWidth(3);
    // Drawn in a colour, the frame would cover the very edge of the fill that is probed below.
    v->Frame()->SetColor(clNone); // the fill alone shows
    QImage img = whiteImage(80, 80);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    // Fill from (FX - 2, FY - 2) to (FX1 + 3, FY1 + 3), right and bottom excluded.
    EXPECT_EQ(viewPx(img, 18, 18), clRed);
    // The view spans 20 to 40, so the fill starts at 18 and its last pixel is 42. Each probe on
    // the diagonal tests a column and a row at once.
    EXPECT_EQ(viewPx(img, 17, 17), clWhite);
    EXPECT_EQ(viewPx(img, 42, 42), clRed);
    EXPECT_EQ(viewPx(img, 43, 43), clWhite);
}

// The preview's mark: a frame 0x202020 lighter, each channel stopping at
// 255, under a checkered overlay of the colour itself.
TEST(ViewHighlight, FrameColourSaturatesPerChannel)
{
    ViewSheet s;
    auto *v = s.add<TvdxView>(10, 10, 30, 20);
    QImage img = whiteImage(60, 50);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 1, 1, 0, 0);
        // Red 0xF0 + 0x20 is 0x110 and stops at 0xFF, green 0x10 becomes 0x30, and blue 0xE8 +
        // 0x20 is 0x108 and stops at 0xFF.
        v->Highlighting(canvas, RGBColor(0xF0, 0x10, 0xE8));
    }
    // Only the top row of the frame is scanned. Lighter and overlay pixels must both occur there,
    // since the overlay is checkered and lets the frame show through.
    int lighter = 0, wrapped = 0, overlay = 0;
    for (int x = v->FX(); x <= v->FX1(); ++x) {
        const TColor c = viewPx(img, x, v->FY());
        lighter += c == RGBColor(0xFF, 0x30, 0xFF);
        // This is what adding 0x202020 to the whole number would give: red 0x110 keeps 0x10 and
        // carries 1 into green, making it 0x31, and blue keeps 0x08.
        wrapped += c == RGBColor(0x10, 0x31, 0x08);
        overlay += c == RGBColor(0xF0, 0x10, 0xE8);
    }
    EXPECT_GT(lighter, 0);
    EXPECT_GT(overlay, 0);
    EXPECT_EQ(wrapped, 0);
}

// The first character picks the kind and is dropped from the value; a text without a known prefix
// becomes a URL. The calls build on one another, as each one works on the hyperlink the last one
// left.
TEST(ViewSettings, URLPrefixes)
{
    TvdxView v;
    v.SetURL(QStringLiteral("@12"));
    EXPECT_EQ(v.Hyperlink()->Kind(), TvdxHyperlink::hkPageNumber);
    EXPECT_EQ(v.Hyperlink()->Value(), QStringLiteral("12"));
    v.SetURL(QStringLiteral("#top"));
    EXPECT_EQ(v.Hyperlink()->Kind(), TvdxHyperlink::hkAnchor);
    EXPECT_EQ(v.Hyperlink()->Value(), QStringLiteral("top"));
    // An empty address changes nothing, so the anchor set before is still there.
    v.SetURL(QString());
    EXPECT_EQ(v.Hyperlink()->Value(), QStringLiteral("top"));
    v.SetURL(QStringLiteral("http://x"));
    EXPECT_EQ(v.Hyperlink()->Kind(), TvdxHyperlink::hkURL);
    EXPECT_TRUE(v.URL().isEmpty()) << "the setter never fills the stored field";
}

// Color is read from the fill in use. A gradient has no single colour, so it answers with grey and
// a clear brush, whatever was set before or is set while it is in place.
TEST(ViewSettings, FillTypeColourAndBrushStyle)
{
    TvdxView v;
    EXPECT_EQ(v.Color(), clNone);
    v.SetColor(clRed);
    EXPECT_EQ(v.Color(), clRed);
    v.SetFillType(ftGradient);
    EXPECT_EQ(v.Color(), TColor(0x808080));
    v.SetColor(clBlue);
    EXPECT_EQ(v.Color(), TColor(0x808080)) << "a gradient ignores Color";
    EXPECT_EQ(v.BrushStyle(), TvdxCustomFill::bsClear);
    TvdxGlassFill g;
    g.SetColor(clLime);
    v.SetFill(&g);
    EXPECT_EQ(v.FillType(), ftGlass);
    EXPECT_EQ(v.Color(), clLime);
    v.SetPrintable(false);
    // Only the printing part of the visibility goes. The two lower bits stay, among them the
    // preview one, which the Diff test below writes as 1.
    EXPECT_EQ(int(v.Visibility()), 3);
}

TEST(ViewData, TagStrExpandsBracketedExpressions)
{
    ViewSheet s;
    auto *v = s.add<TvdxView>(0, 0, 10, 10);
    v->SetTagStr(QStringLiteral("Id [1+1] of [2*3]"));
    // BeforePrint keeps the text as it was and AfterPrint brings it back, so GetData has to come
    // between the two. Without this call the expanded text would have nothing to return to.
    v->BeforePrint();
    v->GetData();
    EXPECT_EQ(v->TagStr(), QStringLiteral("Id 2 of 6"));
    // The view whose data is fetched becomes the report's Self value.
    EXPECT_EQ(s.report.SelfValue(), v);
    v->AfterPrint();
    EXPECT_EQ(v->TagStr(), QStringLiteral("Id [1+1] of [2*3]"));

    // Ending the expression at the first closing bracket would leave Length('a, which is no valid
    // expression. The quoted text has three characters, hence 3.
    v->SetTagStr(QStringLiteral("[Length('a]b')]"));
    v->GetData();
    EXPECT_EQ(v->TagStr(), QStringLiteral("3")) << "a bracket inside quotes belongs to the expression";
}

// A hint is expanded from left to right up to the first expression that fails. [1+1] has become 2
// by then, while the failing one and [3] after it stay as written.
TEST(ViewData, FailingHintExpressionKeepsTheRestAndTheErrorList)
{
    ViewSheet s;
    // An error is put in beforehand, so the check below notices both an added error and a list
    // that was emptied.
    s.report.AddError(QStringLiteral("earlier"));
    auto *v = s.add<TvdxView>(0, 0, 10, 10);
    v->SetShowHint(true);
    v->SetHint(QStringLiteral("[1+1] and [1 +* 2] and [3]"));
    v->GetData();
    EXPECT_EQ(v->Hint(), QStringLiteral("2 and [1 +* 2] and [3]"));
    EXPECT_EQ(s.report.Errors(), QStringList{QStringLiteral("earlier")});

    // The same broken expression in TagStr is not swallowed as it is in a hint: it ends GetData
    // with an exception.
    v->SetTagStr(QStringLiteral("[1 +* 2]"));
    EXPECT_THROW(v->GetData(), EReportScriptError);
}

// An expression is split at semicolons and each piece is evaluated by itself. For a detail report
// the results go into the value as literals, so 'Smith' keeps its quotes and 40+2 turns into 42.
TEST(ViewData, HyperlinkExpressionPiecesAsScriptLiterals)
{
    ViewSheet s;
    s.report.SetScriptLanguage(QStringLiteral("VevuvaRirivo"));
    auto *v = s.add<TvdxView>(0, 0, 10, 10);
    v->Hyperlink()->SetKind(TvdxHyperlink::hkDetailReport);
    v->Hyperlink()->SetExpression(QStringLiteral("'Smith';40+2"));
    v->GetData();
    EXPECT_EQ(v->Hyperlink()->Value(), QStringLiteral("'Smith';42"));

    v->Hyperlink()->SetKind(TvdxHyperlink::hkURL);
    // Inside the literal the doubled quote stands for one, so the result is it's, and for a URL no
    // quotes are put around it.
    v->Hyperlink()->SetExpression(QStringLiteral("'it''s'"));
    v->GetData();
    EXPECT_EQ(v->Hyperlink()->Value(), QStringLiteral("it's")) << "addresses stay plain";

    // With no expression to evaluate, the value itself is searched for bracketed parts, and the
    // text between them, here the semicolon, is kept.
    v->Hyperlink()->SetExpression(QString());
    v->Hyperlink()->SetValue(QStringLiteral("[1+1];[2+2]"));
    v->GetData();
    EXPECT_EQ(v->Hyperlink()->Value(), QStringLiteral("2;4"));
}

// String results become literals of the report's language: single quotes
// doubled, or backslashes and double quotes escaped for the C-like ones.
TEST(ViewData, HyperlinkLiteralsPerScriptLanguage)
{
    // The string S holds a backslash, a double quote and a single quote, so each language has
    // something to escape and something to leave alone. N is a number and comes out as 42 without
    // quotes in each row.
    const struct {
        const char *language;
        const char *expected;
    } cases[] = {
        {"VevuvaRirivo", R"('a\b"c''d';42)"},
        {"D++Edirud", R"("a\\b\"c'd";42)"},
        {"JScript", R"("a\\b\"c'd";42)"},
        {"DadavOvurid", R"("a\\b\"c'd";42)"},
    };
    for (const auto &c : cases) {
        ViewSheet s;
        s.report.SetScriptLanguage(QString::fromLatin1(c.language));
        // Answers the names the expressions ask for. For another name the value is left untouched.
        s.report.OnGetValue = [](const QString &name, Variant &value) {
            if (name == QLatin1String("S"))
                value = Variant(QStringLiteral(R"(a\b"c'd)"));
            else if (name == QLatin1String("N"))
                value = Variant(42);
        };
        auto *v = s.add<TvdxView>(0, 0, 10, 10);
        v->Hyperlink()->SetKind(TvdxHyperlink::hkDetailPage);
        v->Hyperlink()->SetExpression(QStringLiteral("S;N"));
        v->GetData();
        EXPECT_EQ(v->Hyperlink()->Value(), QString::fromLatin1(c.expected)) << c.language;
    }
}

// Diff lists the attributes that differ from the template, each with a leading space, so the
// pieces can be joined into an element. The double quote in TagStr is escaped as &#34; to keep the
// attribute whole. Changing the fill type writes all settings of the new fill, though none was set
// here: 8421504 is 0x808080.
TEST(ViewDiff, AttributesInOrder)
{
    TvdxView tmpl, v;
    v.SetAlign(TvdxView::baClient);
    v.Frame()->SetTyp(TvdxFrame::ftTop);
    v.SetCursor(-21);
    v.SetVisibility(TvdxView::vsPreview);
    v.SetTagStr(QStringLiteral("a\"b"));
    v.SetFillType(ftGlass);
    v.Hyperlink()->SetValue(QStringLiteral("x"));
    v.SetEditable(TvdxComponent::ferAllowInExport);
    EXPECT_EQ(v.Diff(&tmpl),
              QStringLiteral(" Align=\"6\" Frame.Typ=\"4\" Cursor=\"-21\" Visibility=\"1\" TagStr=\"a&#34;b\""
                             " FillType=\"2\" Fill.Color=\"8421504\" Fill.Blend=\"0.5\" Fill.Hatch=\"0\""
                             " Fill.Orientation=\"1\" Hyperlink.Value=\"x\" Editable=\"2\""));
    // Compared with itself a view has nothing to write.
    EXPECT_EQ(tmpl.Diff(&tmpl), QString());
}

// The kind of shape is written as its number, after what the common part gives, which is nothing
// here. A plain view has the default diff style and a shape does not, as it has an attribute of
// its own to add.
TEST(ViewDiff, ShapeAddsItsKind)
{
    TvdxShapeView a, b;
    b.SetShape(TvdxShapeView::skDiagonal1);
    EXPECT_EQ(b.Diff(&a), QStringLiteral(" Shape=\"5\""));
    EXPECT_FALSE(b.vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff));
    EXPECT_TRUE(TvdxView().vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff));
}

// Mirroring swaps the sides that are drawn and the settings of their lines together. The width 3
// of the left line moves to the right, and the left line takes the 1 the right one had. The second
// call works on the result of the first, so the right side stays while top becomes bottom.
TEST(ViewMirror, SwapsSidesAndLines)
{
    TvdxView v;
    v.Frame()->SetTyp(TvdxFrame::ftLeft | TvdxFrame::ftTop);
    v.Frame()->LeftLine()->SetWidth(3);
    v.MirrorContent(TvdxComponent::mcmRTLAppearance);
    EXPECT_EQ(int(v.Frame()->Typ()), TvdxFrame::ftRight | TvdxFrame::ftTop);
    EXPECT_EQ(v.Frame()->RightLine()->Width(), 3);
    EXPECT_EQ(v.Frame()->LeftLine()->Width(), 1);
    v.MirrorContent(TvdxComponent::mcmBTTAppearance);
    EXPECT_EQ(int(v.Frame()->Typ()), TvdxFrame::ftRight | TvdxFrame::ftBottom);
}

TEST(Shape, RotationTakesOnlyRightAngles)
{
    TvdxShapeView v;
    // A right angle is set first, so the check can tell an ignored 45 from one that resets the
    // rotation to 0.
    v.SetRotation(90);
    v.SetRotation(45);
    EXPECT_EQ(v.Rotation(), 90);
}

// Probe points per outline: inside the shape (fill colour) and outside it.
TEST(Shape, OutlineTable)
{
    // The shape fills the square from 10 to 50. Apart from the rectangle's, the outside points lie
    // within that square, so they tell an outline from a plain box. For the ellipse, (12, 12) is
    // about 25 from the centre, beyond the radius of 20. For the triangle with its apex up, row 15
    // is only about 5 pixels wide around 30, so 12 is well outside.
    const struct {
        TvdxShapeView::TvdxShapeKind kind;
        int rotation;
        QPoint in, out;
    } cases[] = {
        {TvdxShapeView::skRectangle, 0, {12, 12}, {9, 9}},
        {TvdxShapeView::skEllipse, 0, {30, 30}, {12, 12}},
        {TvdxShapeView::skRoundRectangle, 0, {30, 11}, {10, 10}},
        {TvdxShapeView::skTriangle, 0, {30, 45}, {12, 15}},   // apex up
        {TvdxShapeView::skTriangle, 90, {15, 30}, {45, 12}},  // apex right
        {TvdxShapeView::skTriangle, 180, {30, 15}, {12, 45}}, // apex down
        {TvdxShapeView::skTriangle, 270, {45, 30}, {15, 12}}, // apex left
        {TvdxShapeView::skDiamond, 0, {30, 30}, {13, 13}},
    };
    for (const auto &c : cases) {
        // A sheet for each row, so no setting of one shape carries over to the next.
        ViewSheet s;
        auto *v = s.add<TvdxShapeView>(10, 10, 40, 40);
        v->SetShape(c.kind);
        v->SetRotation(c.rotation);
        v->SetColor(clRed);
        QImage img = whiteImage(60, 60);
        {
            QPainterCanvas canvas(img);
            v->Draw(canvas, 1, 1, 0, 0);
        }
        EXPECT_EQ(viewPx(img, c.in.x(), c.in.y()), clRed) << int(c.kind) << "/" << c.rotation;
        EXPECT_EQ(viewPx(img, c.out.x(), c.out.y()), clWhite) << int(c.kind) << "/" << c.rotation;
    }
    // The diagonals are strokes from corner to corner.
    ViewSheet s;
    auto *d = s.add<TvdxShapeView>(10, 10, 40, 40);
    d->SetShape(TvdxShapeView::skDiagonal2);
    QImage img = whiteImage(60, 60);
    {
        QPainterCanvas canvas(img);
        d->Draw(canvas, 1, 1, 0, 0);
    }
    // The centre lies on the stroke and the point ten pixels below it does not, which also shows
    // that a diagonal has no fill.
    EXPECT_EQ(viewPx(img, 30, 30), clBlack);
    EXPECT_EQ(viewPx(img, 30, 40), clWhite);
}

TEST(Shape, GradientStaysInsideTheEllipse)
{
    ViewSheet s;
    auto *v = s.add<TvdxShapeView>(10, 10, 40, 40);
    v->SetShape(TvdxShapeView::skEllipse);
    // Setting the type puts the gradient fill in place. The casts below are valid only after this
    // line.
    v->SetFillType(ftGradient);
    static_cast<TvdxGradientFill *>(v->Fill())->SetStartColor(clRed);
    // With both ends red, the colour expected does not depend on where in the gradient the probe
    // falls.
    static_cast<TvdxGradientFill *>(v->Fill())->SetEndColor(clRed);
    QImage img = whiteImage(60, 60);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 1, 1, 0, 0);
    }
    EXPECT_EQ(viewPx(img, 30, 30), clRed);
    // This point is inside the bounding square but outside the ellipse, so it turns red if the
    // gradient is not clipped to the outline.
    EXPECT_EQ(viewPx(img, 12, 12), clWhite);
}

TEST(Shape, DoubleOutlineLeavesTheModelAsItWas)
{
    ViewSheet s;
    // The fractional left edge would give away a position that was rounded for the drawing and
    // stored back.
    auto *v = s.add<TvdxShapeView>(10.25, 10, 40, 30);
    v->Frame()->SetStyle(TvdxFrameLine::fsDouble);
    v->SetShape(TvdxShapeView::skTriangle);
    v->SetRotation(90);
    const QByteArray before = saveBytes(s.report);
    QImage img = whiteImage(120, 120);
    {
        QPainterCanvas canvas(img);
        v->Draw(canvas, 2, 2, 0, 0);
    }
    EXPECT_EQ(saveBytes(s.report), before);
    EXPECT_EQ(v->Frame()->Style(), TvdxFrameLine::fsDouble);
}

TEST(Shape, SavesAndLoadsItsSettings)
{
    ViewSheet s;
    auto *v = s.add<TvdxShapeView>(10, 10, 40, 30);
    v->SetShape(TvdxShapeView::skEllipse);
    v->SetColor(255);
    v->Frame()->SetWidth(2);
    v->Frame()->LeftLine()->SetWidth(3);
    v->SetFillType(ftGlass);
    static_cast<TvdxGlassFill *>(v->Fill())->SetBlend(0.25);
    // The two checks below look at exact pieces of the text, so they also pin the order of the
    // attributes. Of the four lines only the left one has its width written, as it differs from
    // the frame's 2.
    const QByteArray bytes = saveBytes(s.report);
    EXPECT_TRUE(bytes.contains("FillType=\"ftGlass\" Fill.Blend=\"0.25\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Frame.Typ=\"0\" Frame.Width=\"2\" Frame.LeftLine.Width=\"3\"")) << bytes.constData();
    TvdxReport back;
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    back.LoadFromStream(b);
    // The loaded report gains its data page; the shape's element is the same.
    auto shapeLine = [](const QByteArray &b) {
        const qsizetype i = b.indexOf("<TvdxShapeView");
        return b.mid(i, b.indexOf('\n', i) - i);
    };
    EXPECT_EQ(shapeLine(saveBytes(back)).toStdString(), shapeLine(bytes).toStdString());
}

TEST(ShapeVector, MetafileReadByAnIndependentReader)
{
    ViewSheet s;
    auto *v = s.add<TvdxShapeView>(10, 10, 40, 30);
    v->SetShape(TvdxShapeView::skEllipse);
    v->SetColor(0x0000FF);
    std::unique_ptr<TvdxMetafile> mf(v->GetVectorGraphic(true));
    ASSERT_TRUE(mf);
    // The graphic is one pixel larger than the view each way, 41 by 31 for 40 by 30.
    EXPECT_EQ(mf->Width(), 41);
    EXPECT_EQ(mf->Height(), 31);
    EXPECT_FALSE(v->ObjAsMetafile());
    // The checks that need no converter come first, so they run even where the test is then
    // skipped.
    const QString conv = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (conv.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    vdtest::TempDir dir;
    ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("v.emf")), mf->Data()));
    QProcess p;
    p.start(conv, {QStringLiteral("-i"), dir.file(QStringLiteral("v.emf")), QStringLiteral("-o"),
                   dir.file(QStringLiteral("v.svg"))});
    ASSERT_TRUE(p.waitForFinished(vdtest::kEventDeadlineMs));
    const QByteArray svg = vdtest::readFile(dir.file(QStringLiteral("v.svg")));
    // TColor keeps red in the lowest byte, so 0x0000FF is #ff0000 in the SVG.
    EXPECT_TRUE(svg.toLower().contains("#ff0000")) << svg.left(2000).constData();
}

} // namespace

namespace {

// A memo of the sheet, written and read back into a new report.
TvdxMemoView *memoReadBack(ViewSheet &s, TvdxReport &back)
{
    // View1 is the name the sheet gives the first view added without one. The memo returned
    // belongs to back and is valid only while that report lives. The result is null if the object
    // is missing or is no memo.
    QByteArray bytes = saveBytes(s.report);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    back.LoadFromStream(b);
    return qobject_cast<TvdxMemoView *>(back.FindObject(QStringLiteral("View1")));
}

} // namespace

// Texts most objects leave empty: each is set, copied, saved, read and
// cleared on its own while another one keeps its value.
TEST(ViewSettings, RarelySetTextsRoundTripOnTheirOwn)
{
    // Each name serves both as the property to set and as the attribute looked for in the saved
    // text.
    const char *const names[] = {"TagStr",        "Hint",           "Style",         "OnMouseDown",
                                 "OnMouseEnter",  "OnMouseLeave",   "OnMouseMove",   "OnMouseUp",
                                 "OnAfterData",   "OnAfterPrint",   "OnBeforePrint", "OnContentChanged",
                                 "OnPreviewClick", "OnPreviewDblClick"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        const QString value = QStringLiteral("Value of ") + QLatin1String(name);
        ViewSheet s;
        auto *memo = s.add<TvdxMemoView>(0, 0, 40, 20);
        // The second text is TagStr, except when TagStr is the one under test; then it is
        // OnMouseUp. So two texts are always set, and handling one must not disturb the other.
        const char *other = qstrcmp(name, "TagStr") ? "TagStr" : "OnMouseUp";
        memo->setProperty(other, QStringLiteral("kept"));
        memo->setProperty(name, value);

        TvdxReport back;
        TvdxMemoView *read = memoReadBack(s, back);
        ASSERT_NE(read, nullptr);
        for (const char *n : names) {
            const QString expected = n == name ? value : n == other ? QStringLiteral("kept") : QString();
            EXPECT_EQ(read->property(n).toString(), expected) << n;
        }

        TvdxMemoView copy;
        copy.Assign(memo);
        EXPECT_EQ(copy.property(name).toString(), value);
        EXPECT_EQ(copy.property(other).toString(), QStringLiteral("kept"));

        // Cleared only after the copy was made, so the last check can show that the copy still has
        // its value.
        memo->setProperty(name, QString());
        // The leading space and the =" after the name make the match exact: a search for Hint
        // alone would also find ShowHint.
        EXPECT_FALSE(saveBytes(s.report).contains(QByteArray(" ") + name + "=\""));
        // A fresh report, so that nothing from the first read can stand in for a text missing now.
        TvdxReport cleared;
        read = memoReadBack(s, cleared);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->property(name).toString(), QString());
        EXPECT_EQ(read->property(other).toString(), QStringLiteral("kept"));
        EXPECT_EQ(copy.property(name).toString(), value) << "the copy has a block of its own";
    }
}
