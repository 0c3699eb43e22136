// The composite barcode object: arrangement of its children, texts split
// over them, the bar presets, what zxing-cpp reads from an EAN symbol with its
// add-on, templates and the palette.
#include "barcode/vdxBarCodeCompositeView.h"
#include "barcode/vdxBarPresets.h"
#include "common/ZxingDecode.h"
#include "core/vdxRes.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

using CompositeBarcodeB = TvdxBarcode;
using Rel = TvdxLeftToRightRelativityPositions;

// Padding is given in millimetres, Left and Width in units of 1/96 inch: 96 / 25.4 = 3.77953. The
// 3 mm gap between children is therefore 11.34 units.
constexpr double mm = 3.77953;

// Gets from a plain child view to its lock, its position and its parent composite. The cast gives
// null for a view without the interface and the callers use the result unchecked, so pass only
// children of a composite.
IvdxBarCodeInternal *in(TvdxView *v) { return qobject_cast<IvdxBarCodeInternal *>(v); }

// A child ignores size setters while its position is locked. The lock is lifted for this one call
// and put back, so that the child is left in the state the composite expects.
void setWidth(TvdxView *child, double w)
{
    in(child)->UnlockPosition();
    child->SetWidth(w);
    in(child)->LockPosition();
}

// Drawing also makes the children take their sizes and places, so some tests call this for that
// effect alone and drop the image.
QImage compositeBarcodeRender(TvdxBarCodeCompositeView &c, double scale)
{
    // The white border, 100 pixels at each side and 50 above and below, gives the reader blank
    // space around the bars. It does not grow with the scale: a width of 171.34 at scale 2 gives
    // 342 + 200 = 542 pixels.
    QImage image(int(double(c.Width()) * scale) + 200, int(double(c.Height()) * scale) + 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    c.Draw(canvas, scale, scale, 100, 50);
    return image;
}

// The texts zxing-cpp reads (an EAN symbol may come once without and once
// with its add-on).
QStringList decodedTexts(const QImage &image)
{
    QStringList out;
    for (const ZxingResult &r : ZxingDecode(image))
        out << r.text;
    return out;
}

// Twice the nominal size: the 3 mm gap is then within the 7 to 12 modules a
// reader looks for the add-on in (at zoom 1 it is about 15 modules).
void zoomBars(TvdxBarCodeCompositeView &c)
{
    // The cast is not checked, so this helper is for composites whose children are all linear
    // views.
    for (TvdxView *v : c.Bars())
        qobject_cast<TvdxBarCodeView *>(v)->SetZoom(2);
    c.SetHeight(160);
    compositeBarcodeRender(c, 1); // the children take their new sizes
}

// Skips null entries, since the preset list starts with one. An unknown name gives null, so the
// names passed in must match a preset letter for letter.
TvdxBaseBarPreset *presetNamed(const QString &name)
{
    for (TvdxBaseBarPreset *p : vdxGlobalBarPresets())
        if (p && p->Name == name)
            return p;
    return nullptr;
}

} // namespace

TEST(CompositeBarcode, NewObjectIsEmptyAndSquare)
{
    TvdxBarCodeCompositeView c;
    EXPECT_EQ(c.BarCount(), 0);
    EXPECT_EQ(c.GetFirstBar(), nullptr);
    EXPECT_EQ(c.Text(), QString());
    EXPECT_EQ(c.DataDelimiter(), QStringLiteral(";"));
    EXPECT_EQ(c.Color(), int(clNone));
    EXPECT_TRUE(c.vdComponentStyle().testFlag(TvdxComponent::csObjectsContainer));
    // With no child to take a size from, UpdatePos settles on 100 by 100.
    c.UpdatePos();
    EXPECT_DOUBLE_EQ(double(c.Width()), 100);
    EXPECT_DOUBLE_EQ(double(c.Height()), 100);
    // In the designer the empty object shows a grey checkerboard.
    c.SetIsDesigning(true);
    const QImage img = compositeBarcodeRender(c, 1);
    // The object's corner lies at pixel (100, 50) of the image, so these are its inner pixels (1,
    // 1) and (2, 1). Equal colours would mean a flat fill.
    EXPECT_NE(img.pixel(100 + 1, 50 + 1), img.pixel(100 + 2, 50 + 1));
}

// Follows two children through default gaps, the lock, inherited height and colour, a new
// arrangement and refused parents. The steps build on each other: the widths 120 and 40 set early
// on still decide the numbers checked later.
TEST(CompositeBarcode, ChildrenArePlacedLeftToRightWithTheirPadding)
{
    TvdxBarCodeCompositeView c;
    TvdxView *a = c.AddLinearBarcode(CompositeBarcodeB::bcCode128);
    TvdxView *b = c.Add2DBarcode(bcCodeQR);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first child has no padding and the one added after it has 3 mm, so the gap lies between
    // the children and not in front of them.
    EXPECT_DOUBLE_EQ(in(a)->GetPosition()->Padding()->Left, 0);
    EXPECT_DOUBLE_EQ(in(b)->GetPosition()->Padding()->Left, 3.0);
    EXPECT_EQ(in(a)->GetParentComposite(), &c);
    // Fixed widths replace those the bars would need, so that the positions below can be worked
    // out by hand.
    setWidth(a, 120);
    setWidth(b, 40);
    c.UpdatePos();
    EXPECT_DOUBLE_EQ(double(a->Left()), 0);
    // b starts behind a and the gap, 120 + 11.34 = 131.34, and the composite ends with b, 131.34 +
    // 40 = 171.34.
    EXPECT_NEAR(double(b->Left()), 120 + 3 * mm, 1e-9);
    EXPECT_NEAR(double(c.Width()), 171.34, 0.01);

    // Geometry set from outside does nothing while the position is locked.
    b->SetLeft(5);
    b->SetTop(7);
    b->SetWidth(999);
    EXPECT_NEAR(double(b->Left()), 120 + 3 * mm, 1e-9);
    EXPECT_DOUBLE_EQ(double(b->Top()), 0);
    EXPECT_DOUBLE_EQ(double(b->Width()), 40);

    // The composite height reaches every child; so does its colour.
    c.SetHeight(90);
    EXPECT_DOUBLE_EQ(double(a->Height()), 90);
    c.SetColor(int(clYellow));
    EXPECT_EQ(a->Color(), clYellow);
    EXPECT_EQ(b->Color(), clYellow);

    // Another arrangement gives new position objects and puts the children at 0.
    TvdxBasePosition *old = in(b)->GetPosition();
    // The position objects are replaced here, so a pointer fetched earlier, such as old, is only
    // good for comparing addresses from now on.
    c.SetContentType(TvdxBarCodeCompositeView::ctRightToLeft);
    EXPECT_NE(in(b)->GetPosition(), nullptr);
    EXPECT_NE(in(b)->GetPosition(), old);
    EXPECT_DOUBLE_EQ(in(b)->GetPosition()->Padding()->Left, 0); // a fresh position: no gap
    // This is the width of a alone; the 11.34 units of gap went with the former position.
    EXPECT_DOUBLE_EQ(double(b->Left()), 120);

    // Only composite objects are accepted as parents.
    TvdxBarCodeCompositeView other;
    TvdxBarCodeView plain;
    b->SetParent(&plain);
    EXPECT_EQ(b->Parent(), &c);
    // A class without the internal interface is not added.
    EXPECT_EQ(c.AddBarcode(&TvdxBarCodeView::staticMetaObject, 0), nullptr);
    EXPECT_EQ(c.BarCount(), 2);
}

// The composite's text is the texts of its children joined by the delimiter. Setting it deals the
// pieces out by position, and reading joins what the children hold at that moment, so the two can
// differ.
TEST(CompositeBarcode, TextIsSplitAtTheDelimiterAndJoinedBack)
{
    TvdxBarCodeCompositeView c;
    c.AddLinearBarcode(CompositeBarcodeB::bcCodeEAN13);
    c.AddLinearBarcode(CompositeBarcodeB::bcCodeUPC_Supp5);
    c.SetText(QStringLiteral("123456789012;12345"));
    EXPECT_EQ(qobject_cast<TvdxBarCodeView *>(c.Bars()[0])->Text(), QStringLiteral("123456789012"));
    EXPECT_EQ(qobject_cast<TvdxBarCodeView *>(c.Bars()[1])->Text(), QStringLiteral("12345"));
    EXPECT_EQ(c.Text(), QStringLiteral("123456789012;12345"));
    // Surplus pieces are ignored; children without a piece keep their text.
    c.SetText(QStringLiteral("1;2;3;4"));
    EXPECT_EQ(c.Text(), QStringLiteral("1;2"));
    c.SetText(QStringLiteral("9"));
    // The single piece goes to the first child, while the second still holds the 2 of the call
    // before.
    EXPECT_EQ(c.Text(), QStringLiteral("9;2"));
    c.SetText(QString());
    // An empty text counts as no piece at all and not as one empty piece, so it does not clear the
    // first child.
    EXPECT_EQ(c.Text(), QStringLiteral("9;2"));
    c.SetDataDelimiter(QStringLiteral("||"));
    // A delimiter may have more than one character. The second child has no such text, yet the
    // join still writes the delimiter, which keeps the trailing bars.
    c.SetSupText(QStringLiteral("top||"));
    EXPECT_EQ(c.SupText(), QStringLiteral("top||"));
    c.SetDataDelimiter(QString());
    c.SetText(QStringLiteral("a;b"));
    // Without a delimiter nothing is split: the first child takes all of a;b, and the join puts
    // the second child's 2 directly behind it.
    EXPECT_EQ(c.Text(), QStringLiteral("a;b2"));
}

// SetBarCount grows the list with default children, spaced like those added singly, shrinks it
// from the end and holds the count between 0 and kMaxBars.
TEST(CompositeBarcode, BarCountAddsEan8ChildrenAndFreesFromTheEnd)
{
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    auto *c = new TvdxBarCodeCompositeView(page);
    c->SetBarCount(3);
    const QList<TvdxView *> bars = c->Bars();
    ASSERT_EQ(bars.size(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(qobject_cast<TvdxBarCodeView *>(bars[i])->BarType(), CompositeBarcodeB::bcCodeEAN8);
        EXPECT_DOUBLE_EQ(in(bars[i])->GetPosition()->Padding()->Left, i == 0 ? 0.0 : 3.0);
        names << bars[i]->Name();
    }
    EXPECT_EQ(names, (QStringList{"BarCodeInternal1", "BarCodeInternal2", "BarCodeInternal3"}));
    c->SetBarCount(1);
    ASSERT_EQ(c->BarCount(), 1);
    // The list in bars was taken before the cut and still has three pointers. Only bars[0] is left
    // alive, so the other two must not be used from here on.
    EXPECT_EQ(c->GetFirstBar(), bars[0]);
    c->SetBarCount(-5);
    EXPECT_EQ(c->BarCount(), 0);
    // 1 << 30 asks for more than a thousand million children; the count is cut to the limit
    // instead of being refused.
    c->SetBarCount(1 << 30);
    EXPECT_EQ(c->BarCount(), TvdxBarCodeCompositeView::kMaxBars);
    c->SetBarCount(0);
    EXPECT_EQ(c->BarCount(), 0);
}

TEST(CompositeBarcode, Ean13WithAddOnPresetDecodesWithItsAddOn)
{
    // The null at index 0 leaves four real presets, at 1 to 4. Code that walks the list has to
    // step over it.
    ASSERT_EQ(vdxGlobalBarPresets().size(), 5);
    EXPECT_EQ(vdxGlobalBarPresets()[0], nullptr);
    TvdxBarCodeCompositeView c;
    // Three children are put in first to show that a preset replaces what it finds: two are left
    // after it, not five.
    c.SetBarCount(3);
    c.SetHeight(80);
    presetNamed(QStringLiteral("EAN13 + UPC_Supp5"))->SetPresset(&c);
    const QList<TvdxView *> bars = c.Bars();
    ASSERT_EQ(bars.size(), 2);
    auto *ean = qobject_cast<TvdxBarCodeInternalView *>(bars[0]);
    auto *addOn = qobject_cast<TvdxBarCodeInternalView *>(bars[1]);
    EXPECT_EQ(ean->BarType(), CompositeBarcodeB::bcCodeEAN13);
    EXPECT_EQ(ean->TextSup(), QStringLiteral("ISBN 000-0-01234-567-8"));
    EXPECT_EQ(addOn->BarType(), CompositeBarcodeB::bcCodeUPC_Supp5);
    EXPECT_EQ(addOn->Text(), QStringLiteral("12345"));
    EXPECT_EQ(addOn->BarcodeText()->TextSettings()->BarTextPos(), TvdxTextSettings::btpTop);
    auto *rel = qobject_cast<Rel *>(addOn->GetPosition()->RelativityPositions());
    // Both edges of the add-on are tied to the text of its neighbour, which is why its top and
    // bottom are checked below against the caption heights of the EAN symbol.
    EXPECT_EQ(rel->RelativityTopPosition, Rel::rtTextPos);
    EXPECT_EQ(rel->RelativityBootomPosition, Rel::rbTextPos);

    // Drawn before the checks so that error texts, caption heights and places are those of a
    // finished layout.
    compositeBarcodeRender(c, 1);
    EXPECT_TRUE(ean->ErrorText().isEmpty()) << ean->ErrorText().toStdString();
    EXPECT_TRUE(addOn->ErrorText().isEmpty()) << addOn->ErrorText().toStdString();
    // 3 mm to the right of the EAN symbol; the add-on between the captions.
    EXPECT_NEAR(double(addOn->Left()), double(ean->Left() + ean->Width()) + 3 * mm, 1e-9);
    EXPECT_EQ(int(addOn->Top()), ean->GetFontHeightTop());
    EXPECT_GT(ean->GetFontHeightTop(), 0);
    EXPECT_NEAR(double(addOn->Top() + addOn->Height()),
                double(ean->Top() + ean->Height()) - ean->GetFontHeightBottom(), 1e-9);
    EXPECT_NEAR(double(c.Width()), double(addOn->Left() + addOn->Width()), 1e-9);

    // Has to come last: it changes zoom and height, and with them the geometry checked above.
    zoomBars(c);
    EXPECT_TRUE(decodedTexts(compositeBarcodeRender(c, 2)).contains(QStringLiteral("5901234123457 12345")));
}

// Takes the presets from the sample texts they bring along to what a reader makes of the picture.
// A wrong digit or a gap outside the reader's range would show up here.
TEST(CompositeBarcode, EveryPresetEncodesAValidSymbol)
{
    // The reader gives the main symbol, a blank and the add-on. The order is that of the presets,
    // which start at index 1, so preset i belongs to expected[i - 1].
    const char *const expected[] = {"12345670 12", "12345670 12345", "5901234123457 12", "5901234123457 12345"};
    for (int i = 1; i <= 4; ++i) {
        TvdxBarCodeCompositeView c;
        c.SetHeight(80);
        vdxGlobalBarPresets()[i]->SetPresset(&c);
        zoomBars(c);
        const QImage image = compositeBarcodeRender(c, 2);
        for (TvdxView *v : c.Bars())
            EXPECT_TRUE(qobject_cast<TvdxBarCodeView *>(v)->ErrorText().isEmpty()) << i;
        EXPECT_TRUE(decodedTexts(image).contains(QString::fromLatin1(expected[i - 1])))
            << vdxGlobalBarPresets()[i]->Name.toStdString() << ": " << decodedTexts(image).join('|').toStdString();
    }
}

// Saves a composite with three children, loads it into a second report and saves that one too.
// Equal page XML both times shows that nothing was lost, added or reordered.
TEST(CompositeBarcode, TemplateReloadsItsHiddenChildrenAndSavesBackUnchanged)
{
    auto report = std::make_unique<TvdxReport>();
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto *c = new TvdxBarCodeCompositeView(page);
    c->SetName(QStringLiteral("Composite1"));
    c->SetLeft(20);
    c->SetTop(30);
    c->SetHeight(80);
    presetNamed(QStringLiteral("EAN8 + UPC_Supp2"))->SetPresset(c);
    // Joins the two linear children of the preset, so that both internal child classes pass
    // through the file.
    auto *qr = c->Add2DBarcode(bcCodeQR);
    qr->SetText(QStringLiteral("composite"));
    // Lays the children out before saving, so that the file holds the geometry of a draw; the
    // width check at the end relies on it.
    compositeBarcodeRender(*c, 1);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    report->SaveToStream(buf);
    const QByteArray first = buf.data();
    EXPECT_TRUE(first.contains("<TvdxBarCodeInternalView")) << first.constData();
    EXPECT_TRUE(first.contains("<TvdxBarCodeInternal2DView"));
    // The count follows from the child elements, so it is not written as well.
    EXPECT_FALSE(first.contains("BarCount"));

    TvdxReport back;
    // Saving left the buffer at its end, and loading reads from the current position.
    buf.seek(0);
    back.LoadFromStream(buf);
    EXPECT_TRUE(back.Errors().isEmpty()) << back.Errors().join('|').toStdString();
    auto *loaded = qobject_cast<TvdxBarCodeCompositeView *>(back.FindObject(QStringLiteral("Composite1")));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->BarCount(), 3);
    EXPECT_EQ(loaded->Text(), c->Text());
    auto *addOn = qobject_cast<TvdxBarCodeInternalView *>(loaded->Bars()[1]);
    ASSERT_NE(addOn, nullptr);
    EXPECT_DOUBLE_EQ(addOn->GetPosition()->Padding()->Left, 3.0);
    EXPECT_EQ(qobject_cast<Rel *>(addOn->GetPosition()->RelativityPositions())->RelativityTopPosition, Rel::rtTextPos);
    EXPECT_NE(qobject_cast<TvdxBarCodeInternal2DView *>(loaded->Bars()[2]), nullptr);
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    back.SaveToStream(again);
    // Compares from the first page tag on; what the report writes ahead of its pages is left out.
    auto pagePart = [](const QByteArray &xml) { return xml.mid(xml.indexOf("<TvdxReportPage")); };
    EXPECT_EQ(pagePart(again.data()).toStdString(), pagePart(first).toStdString());
    // Geometry read from the template is what a draw gives again.
    const double width = double(loaded->Width());
    compositeBarcodeRender(*loaded, 1);
    EXPECT_NEAR(double(loaded->Width()), width, 1e-6);
}

// The templates are well-formed XML with unusable content, such as a huge child count, a memo as
// child, negative sizes or an internal child outside a composite. Loading may succeed or throw;
// any composite found afterwards must still take a text, draw and give its bounds.
TEST(CompositeBarcode, HostileTemplatesAndTextsLoadOrFailCleanly)
{
    const char *const templates[] = {
        "<TvdxBarCodeCompositeView Name=\"C1\" BarCount=\"100000\" Text=\";;;;\"/>",
        "<TvdxBarCodeCompositeView Name=\"C1\"><TvdxMemoView Name=\"M1\"/><TvdxBarCodeInternalView Name=\"B1\" "
        "Position.LeftPadding=\"-1e308\" Width=\"-5\" Height=\"-5\"/></TvdxBarCodeCompositeView>",
        "<TvdxReportPage Name=\"P1\"><TvdxBarCodeInternalView Name=\"Orphan\"/></TvdxReportPage>",
        "<TvdxBarCodeCompositeView Name=\"C1\" DataDelimiter=\"\" ContentType=\"7\"><TvdxBarCodeInternal2DView "
        "Name=\"Q1\" BarType=\"bcCodeQR\" Text=\"x\"/></TvdxBarCodeCompositeView>",
    };
    for (const char *t : templates) {
        TvdxReport report;
        auto *page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        // The third template brings a page of its own, which thus ends up nested inside Page1.
        QByteArray xml = QByteArray("<?xml version=\"1.0\"?><TvdxReport><TvdxReportPage Name=\"Page1\">") + t
                         + "</TvdxReportPage></TvdxReport>";
        // QBuffer works on xml itself and not on a copy, so xml has to outlive it.
        QBuffer buf(&xml);
        buf.open(QIODevice::ReadOnly);
        // An Exception is an accepted outcome, and the loop below then runs on whatever was built
        // before it. Another exception type would escape and fail the test.
        try {
            report.LoadFromStream(buf);
        } catch (const Exception &) {
        }
        for (TvdxComponent *o : report.AllObjects())
            if (auto *c = qobject_cast<TvdxBarCodeCompositeView *>(o)) {
                EXPECT_LE(c->BarCount(), TvdxBarCodeCompositeView::kMaxBars);
                // With the default delimiter this makes 3001 pieces, all of them empty.
                c->SetText(QString(3000, u';'));
                compositeBarcodeRender(*c, 0.5);
                (void)c->GetRealBounds();
            }
    }
}

TEST(CompositeBarcode, PaletteHoldsLinearThen2DThenTheCompositeEntry)
{
    TvdxObjectCollection &reg = vdxObjectRegistry();
    QList<const QMetaObject *> order;
    const TvdxObjectItem *composite = nullptr;
    for (int i = 0; i < reg.Count(); ++i) {
        const TvdxObjectItem *item = reg.GetObjectItem(i);
        // The internal child classes are registered without a category, which keeps them out of
        // the palette.
        if (item->ClassRef == &TvdxBarCodeInternalView::staticMetaObject
            || item->ClassRef == &TvdxBarCodeInternal2DView::staticMetaObject) {
            EXPECT_TRUE(item->CategoryName.isEmpty());
            EXPECT_EQ(item->Category, vdxCategory(ctNone));
        }
        if (item->CategoryName != QLatin1String("Barcode") || !item->ClassRef)
            continue;
        order << item->ClassRef;
        if (item->ClassRef == &TvdxBarCodeCompositeView::staticMetaObject)
            composite = item;
    }
    const qsizetype linear = order.count(&TvdxBarCodeView::staticMetaObject);
    const qsizetype twoD = order.count(&TvdxBarcode2DView::staticMetaObject);
    EXPECT_EQ(linear, 33);
    EXPECT_EQ(twoD, 8);
    // Must stop the test on failure: composite is set only if the entry was found, and it is
    // dereferenced below.
    ASSERT_EQ(order.count(&TvdxBarCodeCompositeView::staticMetaObject), 1);
    // With the 33 linear entries at 0 to 32, the first 2D entry falls on index 33.
    EXPECT_EQ(order.indexOf(&TvdxBarcode2DView::staticMetaObject), linear);
    EXPECT_EQ(order.last(), &TvdxBarCodeCompositeView::staticMetaObject);
    EXPECT_EQ(composite->ButtonHint, QStringLiteral("3515"));
    EXPECT_EQ(composite->Flags, 0);
    // The hint holds a resource name, not the text itself, so it has to resolve to a caption.
    EXPECT_EQ(GetResStrByName(QStringLiteral("3515")), QStringLiteral("Composite Barcode"));
    // Being hidden from the palette must not stop the class from being found by name, as templates
    // refer to it that way.
    EXPECT_NE(vdFindClass(QStringLiteral("TvdxBarCodeInternal2DView")), nullptr);
}
