// The linear barcode report object: sizing and zoom, sample texts, errors in
// place of the symbol, bearer bars, storing, the palette and scripts.
#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "common/ZxingDecode.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"
#include "script/ov_irtti.h"

#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using BarcodeViewB = TvdxBarcode;

// Linear barcode objects are drawn onto images in memory, and the tests check what drawing does to
// their size, zoom, position and error text, and what it paints. Drawing works out the symbol, so
// tests call draw or drawView before they read a computed width, zoom or error. draw serves when
// the object's state is all that matters, while drawView returns a white image with room for the
// object in a quarter turn. Other tests save and load objects through buffers, look them up in the
// palette, change one from a script, or fill them from data between BeforePrint and AfterPrint.
QImage drawView(TvdxBarCodeView &v, double scale = 1.0, int margin = 40)
{
    QImage img(int(double(v.Width() + v.Height()) * scale) + 2 * margin + 200,
               int(double(v.Width() + v.Height()) * scale) + 2 * margin + 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainterCanvas canvas(img);
    v.Draw(canvas, scale, scale, margin, margin);
    return img;
}

// Runs Draw for its effect on the object and throws the picture away, so it does not matter that
// the symbol reaches beyond the 8 by 8 image.
void draw(TvdxBarCodeView &v)
{
    QImage img(8, 8, QImage::Format_RGB32);
    QPainterCanvas canvas(img);
    v.Draw(canvas, 1, 1, 0, 0);
}

} // namespace

TEST(BarcodeView, AutoSizeAndZoom)
{
    TvdxBarCodeView v;
    v.SetBarTypeValue(BarcodeViewB::bcCodeEAN13);
    v.SetCalcCheckSum(true);
    v.SetZoom(2);
    draw(v);
    EXPECT_TRUE(v.ErrorText().isEmpty()) << v.ErrorText().toStdString();
    // EAN-13 keeps 8 modules left of the bars for its first digit.
    EXPECT_EQ(double(v.Width()), (97 + 8) * 2.0);
    // No text is set in this test, so the object's initial 12345678 is encoded. It is padded to
    // twelve digits, and 1+3+5+7 = 16 plus 3 × (2+4+6+8) = 60 gives 76, so the check digit is 4.
    EXPECT_EQ(v.BarCode()->Text, QByteArray("0000123456784"));

    // Without auto size the dependency turns round: the width is given and drawing derives the
    // zoom from it.
    v.SetAutoSize(false);
    v.SetBarTypeValue(BarcodeViewB::bcCode39);
    v.SetWidth(200);
    draw(v);
    // The symbol's own width before zoom. It is used again below, where zoom 1 and a quarter turn
    // must give an object exactly this high.
    const int W = v.BarCode()->Width();
    EXPECT_DOUBLE_EQ(v.Zoom(), 200.0 / W);

    v.SetAutoSize(true);
    // A zoom of 0 would make an auto-sized object vanish; drawing replaces it with 1.
    v.SetZoom(0);
    draw(v);
    EXPECT_EQ(v.Zoom(), 1.0);
    v.SetRotation(90);
    draw(v);
    EXPECT_EQ(double(v.Height()), double(W));
}

TEST(BarcodeView, RightAlignedObjectKeepsItsRightEdge)
{
    TvdxBarCodeView v;
    v.SetHAlign(TvdxBarCodeView::haRight);
    v.SetText(QStringLiteral("ABCDEFGH"));
    draw(v);
    // Read after the first draw, because auto size settles the width there. The shorter text then
    // makes the object narrower, so Left has to move to keep this sum.
    const long double right = v.Left() + v.Width();
    v.SetText(QStringLiteral("AB"));
    draw(v);
    EXPECT_NEAR(double(v.Left() + v.Width()), double(right), 1e-6);
}

TEST(BarcodeView, CaptionFontStaysAtNinePoints)
{
    TvdxBarCodeView v;
    EXPECT_EQ(v.BarFont()->Name(), "Arial");
    EXPECT_EQ(v.BarFont()->Size(), 9);
    v.BarFont()->SetSize(12);
    // Nine is an upper limit and not a fixed size: 12 comes back as 9, while 7 is kept.
    EXPECT_EQ(v.BarFont()->Size(), 9);
    v.BarFont()->SetSize(7);
    EXPECT_EQ(v.BarFont()->Size(), 7);
    v.SetZoom(1);
    // The room below the bars is 4 + 9 = 13 at zoom 1 although the font size is now 7, so it does
    // not shrink with the font. The room above is 0 until there is an upper text.
    EXPECT_EQ(v.GetFontHeightBottom(), 4 + 9);
    EXPECT_EQ(v.GetFontHeightTop(), 0);
    v.SetTextSup(QStringLiteral("sup"));
    EXPECT_EQ(v.GetFontHeightTop(), 4 + 9);
}

TEST(BarcodeView, SampleTextOnlyAfterADesignerChange)
{
    // In the designer a failing text after a type change becomes the sample.
    std::unique_ptr<TvdxBarCodeView> d(TvdxBarCodeView::DesignCreate(nullptr, BarcodeViewB::bcCode39));
    // ABC is valid in Code 39 but not in EAN-8, so it is the change of type that makes the text
    // fail.
    d->SetText(QStringLiteral("ABC"));
    d->SetBarTypeValue(BarcodeViewB::bcCodeEAN8);
    draw(*d);
    EXPECT_EQ(d->Text(), "12345678");
    EXPECT_TRUE(d->CalcCheckSum());
    EXPECT_TRUE(d->ErrorText().isEmpty());
    d->SetText(QStringLiteral("12345"));
    d->SetBarTypeValue(BarcodeViewB::bcCodePostNet);
    draw(*d);
    // PostNet can encode 12345, so the text stays: the sample replaces just a text that fails.
    EXPECT_EQ(d->Text(), "12345");
    // A report that runs keeps its text and shows the error, and lists it.
    TvdxBarCodeView run;
    run.SetText(QStringLiteral("ABC"));
    run.SetBarTypeValue(BarcodeViewB::bcCodeEAN8);
    const QImage img = drawView(run);
    EXPECT_EQ(run.Text(), "ABC");
    EXPECT_EQ(run.ErrorText(), "Barcode must be numeric");
    // Counts clearly red pixels, which come from the error message. White fails the green test and
    // black the red one, so neither the page nor bars can add to the count.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            red += qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 80;
    EXPECT_GT(red, 10);
}

TEST(BarcodeView, PaletteObjectsEncodeTheirSamples)
{
    // Relies on the type values running from 0 to TypeCount - 1 without gaps, since the loop
    // number is used as the type.
    for (int t = 0; t < BarcodeViewB::TypeCount; ++t) {
        std::unique_ptr<TvdxBarCodeView> v(TvdxBarCodeView::DesignCreate(nullptr, t));
        EXPECT_EQ(v->GetBarType(), t);
        draw(*v);
        EXPECT_TRUE(v->ErrorText().isEmpty()) << BarcodeViewB::TypeName(BarcodeViewB::TvdxBarcodeType(t)) << ": "
                                              << v->ErrorText().toStdString();
    }
    std::unique_ptr<TvdxBarCodeView> ean(TvdxBarCodeView::DesignCreate(nullptr, BarcodeViewB::bcCodeEAN13));
    EXPECT_EQ(ean->Text(), "12345678");
}

TEST(BarcodeView, ITF14WithBearersDecodes)
{
    for (int rotation : {0, 90, 180, 270}) {
        for (double zoom : {2.0, 3.0, 5.0}) {
            TvdxBarCodeView v;
            v.SetBarTypeValue(BarcodeViewB::bcCode_ITF_14);
            v.SetText(QStringLiteral("12345678912343"));
            v.SetRotation(rotation);
            v.SetZoom(zoom);
            // After a quarter turn the bars extend along the width, so that is the side to set;
            // auto size takes care of the other.
            if (rotation == 90 || rotation == 270)
                v.SetWidth(60 * zoom);
            else
                v.SetHeight(60 * zoom);
            // This first draw settles the automatic size. drawView computes its image from Width
            // and Height before it draws, so it needs them to be final.
            draw(v);
            const QImage img = drawView(v, 1.0, 60);
            ZxingOptions o;
            o.maxSymbols = 1; // bearer rows would otherwise be merged across scan lines
            const auto results = ZxingDecode(img, o);
            ASSERT_EQ(results.size(), 1) << rotation << " " << zoom;
            EXPECT_EQ(results[0].text, "12345678912343");
        }
    }
    // With TestLine only the top and bottom bearers remain: the sides stay white.
    TvdxBarCodeView v;
    v.SetBarTypeValue(BarcodeViewB::bcCode_ITF_14);
    v.SetText(QStringLiteral("12345678912343"));
    v.SetHeight(80);
    v.SetTestLine(true);
    const QImage img = drawView(v, 1.0, 10);
    // With a margin of 10, x = 11 is one pixel inside the left edge and y = 50 is half of the
    // height of 80, where a side bearer would be dark. The pixel at 11, 11 lies in the top bearer.
    EXPECT_EQ(qGray(img.pixel(11, 10 + 40)), 255);
    EXPECT_LT(qGray(img.pixel(11, 11)), 128);
}

TEST(BarcodeView, StoredAndLoadedBackUnchanged)
{
    TvdxBarCodeView src;
    src.SetName(QStringLiteral("BarCode1"));
    src.SetBarTypeValue(BarcodeViewB::bcCodeUPC_A);
    src.SetText(QStringLiteral("03600029145"));
    src.SetCalcCheckSum(true);
    src.SetRotation(90);
    src.SetWideBarRatio(2.5);
    src.SetTextSup(QStringLiteral("sup"));
    src.SetColorBar(0x0000FF);
    src.BarcodeText()->TextSettings()->SetBarTextPos(TvdxTextSettings::btpTop);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    src.SaveToStream(buf);
    const QByteArray first = buf.data();
    // The type is stored by its constant's name and not as a number.
    EXPECT_TRUE(first.contains("BarType=\"bcCodeUPC_A\"")) << first.constData();
    TvdxBarCodeView back;
    // Saving left the position at the end of the buffer, so loading must start from the beginning
    // again.
    buf.seek(0);
    back.LoadFromStream(buf);
    EXPECT_EQ(back.BarType(), BarcodeViewB::bcCodeUPC_A);
    EXPECT_EQ(back.Text(), "03600029145");
    EXPECT_EQ(back.Rotation(), 90);
    EXPECT_EQ(back.ColorBar(), 0x0000FF);
    // TextSettings alone was moved to the top. The upper text keeps its own position, so the two
    // settings are stored apart.
    EXPECT_EQ(back.BarcodeText()->SupSettings()->BarTextPos(), TvdxTextSettings::btpBottom);
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    back.SaveToStream(again);
    // Equal bytes also cover the properties not compared one by one, such as the wide bar ratio
    // and the upper text.
    EXPECT_EQ(again.data(), first);
    // UPC-A needs a twelfth digit, 2 for this text, which belongs to the encoded symbol and must
    // not end up in the stored property.
    draw(back);
    EXPECT_EQ(back.Text(), "03600029145"); // drawing does not rewrite the stored text
    EXPECT_TRUE(back.ErrorText().isEmpty());
}

// A barcode's Font is its caption font: a change of its name, size or style
// made in the designer is written once and comes back from the template, as
// the designer, vd-zpl and vd-export read it.
TEST(BarcodeView, CaptionFontComesBackFromTheTemplate)
{
    struct Change {
        const char *what;
        std::function<void(TvdFont *)> apply;
    };
    const Change changes[] = {
        {"name", [](TvdFont *f) { f->SetName(QStringLiteral("Courier New")); }},
        {"size", [](TvdFont *f) { f->SetSize(6); }},
        {"style", [](TvdFont *f) { f->SetStyle(TvdFont::fsBold | TvdFont::fsItalic); }},
        {"all three", [](TvdFont *f) {
             f->SetName(QStringLiteral("DejaVu Sans"));
             f->SetSize(7);
             f->SetStyle(TvdFont::fsUnderline);
         }},
    };
    struct Kind {
        // Must be the tag name used in the saved template, because saved searches for it there.
        const char *element;
        // The new object gets the page as its parent, and the test does not delete it.
        std::function<TvdxComponent *(TvdComponent *page)> place; // a new object on the page
        // Gives null for a missing object or another class, which the assertions turn into a
        // failure before the font is used.
        std::function<TvdFont *(TvdComponent *found)> font;
    };
    const Kind kinds[] = {
        {"TvdxBarCodeView", [](TvdComponent *page) -> TvdxComponent * { return new TvdxBarCodeView(page); },
         [](TvdComponent *c) {
             auto *v = qobject_cast<TvdxBarCodeView *>(c);
             return v ? v->BarFont() : nullptr;
         }},
        {"TvdxBarcode2DView", [](TvdComponent *page) -> TvdxComponent * { return new TvdxBarcode2DView(page); },
         [](TvdComponent *c) {
             auto *v = qobject_cast<TvdxBarcode2DView *>(c);
             return v ? v->BarFont() : nullptr;
         }},
    };
    for (const Kind &kind : kinds)
        for (const Change &change : changes) {
            // Names the object kind and the change in failure messages, as the same checks run for
            // eight combinations.
            SCOPED_TRACE(std::string(kind.element) + ", " + change.what);
            TvdxReport report;
            auto *page = new TvdxReportPage(&report);
            page->SetName(QStringLiteral("Page1"));
            TvdxComponent *object = kind.place(page);
            object->SetName(QStringLiteral("Code1"));
            TvdFont *font = kind.font(object);
            ASSERT_NE(font, nullptr);
            change.apply(font);

            // The object's element as the report is saved.
            const auto saved = [&](TvdxReport &r) {
                QBuffer buf;
                buf.open(QIODevice::WriteOnly);
                r.SaveToStream(buf);
                const QByteArray xml = buf.data();
                const qsizetype at = xml.indexOf(QByteArray("<") + kind.element);
                // Cuts the start tag from its opening bracket up to the first closing one. A
                // missing element gives an empty array, which the assertion below catches before
                // two empty results could compare as equal.
                return at < 0 ? QByteArray() : xml.mid(at, xml.indexOf('>', at) - at);
            };
            const QByteArray first = saved(report);
            ASSERT_FALSE(first.isEmpty());

            TvdxReport back;
            QBuffer in;
            in.open(QIODevice::ReadWrite);
            report.SaveToStream(in);
            in.seek(0);
            back.LoadFromStream(in);
            // The font is fetched from the object in the second report, so the values compared
            // with it have passed through the template.
            TvdFont *loaded = kind.font(back.FindObject(QStringLiteral("Code1")));
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->Name(), font->Name());
            EXPECT_EQ(loaded->Size(), font->Size());
            EXPECT_EQ(loaded->Style(), font->Style());
            EXPECT_EQ(loaded->Height(), font->Height());
            // Saved again it has the same font attributes, each once (one
            // written twice makes a file no XML reader takes).
            const auto fontAttributes = [](const QByteArray &element) {
                // Splitting at spaces leaves just the first word of a value such as Courier New,
                // in both elements alike. The full name is compared through Name above.
                QList<QByteArray> list;
                for (const QByteArray &a : element.split(' '))
                    if (a.contains("Font."))
                        list << a;
                return list.join(' ').toStdString();
            };
            const QByteArray again = saved(back);
            EXPECT_EQ(fontAttributes(again), fontAttributes(first));
            // The leading space and the equals sign make the search match whole attribute names.
            // Zero is accepted too, so an attribute may be left out.
            for (const char *attribute : {" Font.Name=", " Font.Height=", " Font.Style="})
                EXPECT_LE(again.count(attribute), 1) << again.constData();
        }
}

TEST(BarcodeView, PaletteHoldsEverySymbology)
{
    TvdxObjectCollection &reg = vdxObjectRegistry();
    QList<int> flags;
    QStringList hints;
    for (int i = 0; i < reg.Count(); ++i) {
        const TvdxObjectItem *item = reg.GetObjectItem(i);
        // The registry also holds other objects, so entries are picked by class and category
        // together. The class is compared by the address of its meta-object.
        if (item->ClassRef == &TvdxBarCodeView::staticMetaObject && item->CategoryName == "Barcode") {
            flags << item->Flags;
            hints << item->ButtonHint;
        }
    }
    // The size is asserted first, because the lines below index both lists directly.
    ASSERT_EQ(flags.size(), BarcodeViewB::TypeCount);
    // An entry's flags carry its barcode type, and the entries must be registered in the order of
    // the type values. That lets hints be indexed by type as well: 17 is EAN-13.
    for (int t = 0; t < BarcodeViewB::TypeCount; ++t)
        EXPECT_EQ(flags[t], t);
    EXPECT_EQ(hints[17], "EAN13");
    EXPECT_EQ(hints[15], "Codabar");
    EXPECT_NE(TvdClassRegistry::Instance().Find(QStringLiteral("TvdxBarCodeView")), nullptr);
}

TEST(BarcodeView, ScriptComparesBarTypeWithItsConstant)
{
    TovScript s;
    s.AddRTTI();
    TvdxBarCodeView bar;
    bar.SetBarTypeValue(BarcodeViewB::bcCodeEAN13);
    // The script works on this very object through the pointer, so its assignment can be seen in
    // bar afterwards. Object, variable and type constants must be known before Compile.
    s.AddObject(QStringLiteral("BarCode1"), &bar);
    // R starts at 0, which neither branch assigns, so the result shows whether and how the
    // condition was evaluated.
    s.AddVariable(QStringLiteral("R"), QStringLiteral("Variant"), Variant(0));
    s.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    s.SetLines({QStringLiteral("begin"),
                QStringLiteral("  if BarCode1.BarType = bcCodeEAN13 then R := bcCodeEAN13 else R := -1;"),
                QStringLiteral("  BarCode1.BarType := bcCode128;"), QStringLiteral("end.")});
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " " << s.ErrorPos.toStdString();
    s.Execute();
    // 17 is the value of bcCodeEAN13; -1 would mean that the property and the constant did not
    // compare as equal.
    EXPECT_EQ(s.Variables(QStringLiteral("R")).toInt(), 17);
    EXPECT_EQ(bar.BarType(), BarcodeViewB::bcCode128);
}

TEST(BarcodeView, TemplateWithBarcodesLoadsAndSavesBackAndListsErrors)
{
    auto report = std::make_unique<TvdxReport>();
    auto *page = new TvdxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    auto *good = new TvdxBarCodeView(page);
    good->SetName(QStringLiteral("BarCode1"));
    good->SetBarTypeValue(BarcodeViewB::bcGS1Code128);
    good->SetText(QStringLiteral("(10)ABC(21)X"));
    auto *bad = new TvdxBarCodeView(page);
    bad->SetName(QStringLiteral("BarCode2"));
    bad->SetBarTypeValue(BarcodeViewB::bcCodeEAN8);
    bad->SetText(QStringLiteral("ABC"));
    bad->SetTop(60);

    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    report->SaveToStream(buf);
    const QByteArray first = buf.data();
    TvdxReport back;
    buf.seek(0);
    back.LoadFromStream(buf);
    auto *loaded = qobject_cast<TvdxBarCodeView *>(back.FindObject(QStringLiteral("BarCode2")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Text(), "ABC"); // no sample text on load
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    back.SaveToStream(again);
    // The report's own header carries the time of the save; the page must match.
    auto pagePart = [](const QByteArray &xml) { return xml.mid(xml.indexOf("<TvdxReportPage")); };
    // Equal pages show that loading neither added nor dropped stored properties, for the valid
    // barcode and the failing one alike.
    EXPECT_EQ(pagePart(again.data()), pagePart(first));
    EXPECT_TRUE(first.contains("Text=\"ABC\""));

    // Drawing the loaded objects shows the error and lists it with the report.
    QImage img(400, 300, QImage::Format_RGB32);
    QPainterCanvas canvas(img);
    // The objects are drawn over one another at the same offset, which does no harm as the picture
    // is not examined.
    for (auto *o : back.AllObjects())
        if (auto *v = qobject_cast<TvdxBarCodeView *>(o))
            v->Draw(canvas, 1, 1, 0, 0);
    EXPECT_EQ(loaded->Text(), "ABC");
    EXPECT_TRUE(back.Errors().contains(QStringLiteral("BarCode2: Barcode must be numeric")))
        << back.Errors().join('|').toStdString();
    // Exactly one entry: the valid GS1 barcode adds nothing, and the failing one is listed once.
    EXPECT_EQ(back.Errors().size(), 1);
}

TEST(BarcodeView, FillBehindAndFrameAroundTheSymbol)
{
    TvdxBarCodeView v;
    v.SetBarTypeValue(BarcodeViewB::bcCode128);
    v.SetText(QStringLiteral("FILL-1"));
    v.SetZoom(2);
    v.SetHeight(80);
    v.SetLeft(20);
    v.SetTop(20);
    v.SetColor(clYellow);
    v.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    v.Frame()->SetColor(clBlue);
    QImage img(600, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The canvas ends with this scope, so painting is finished when the pixels are read.
        QPainterCanvas canvas(img);
        v.Draw(canvas, 1, 1, 0, 0);
    }
    // Computed after drawing, since auto size sets the width there. With the object's left at 20
    // this is the column of the right frame line.
    const int right = 20 + int(double(v.Width()));
    EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(right, 60), QColor(Qt::blue));
    // Four pixels in from the left edge and four up from the bottom at 100, where neither bars nor
    // caption cover the fill.
    EXPECT_EQ(img.pixelColor(24, 20 + 80 - 4), QColor(Qt::yellow)); // beside the caption
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
    // Without the frame the page around the object is the light margin.
    v.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0));
    img.fill(Qt::white);
    {
        QPainterCanvas canvas(img);
        v.Draw(canvas, 1, 1, 0, 0);
    }
    const auto found = ZxingDecode(img);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, "FILL-1");

    // Over a gradient the symbol paints no background of its own.
    v.SetFillType(TvdxCustomFill::ftGradient);
    img.fill(Qt::white);
    {
        QPainterCanvas canvas(img);
        v.Draw(canvas, 1, 1, 0, 0);
    }
    // A background colour in the symbol would cover the gradient painted behind it.
    EXPECT_EQ(v.BarCode()->Color, clNone);
}

TEST(BarcodeView, TextFromTheDataFieldOrTheExpressionForOneCopy)
{
    // Declared before the report so that it outlives it, as the report keeps a pointer to this
    // data set.
    TvdxUserDataSet data;
    TvdxReport report;
    auto *page = new TvdxReportPage(&report);
    data.SetUserName(QStringLiteral("Data"));
    data.SetFields({QStringLiteral("Code")});
    data.OnGetValue = [](const QString &, Variant &value) { value = Variant(QStringLiteral("FIELD-7")); };
    report.DataSets()->Add(&data);
    report.OnGetValue = [](const QString &name, Variant &value) {
        // Other names leave value untouched, so Total is the single expression the report can
        // answer here.
        if (name == QLatin1String("Total"))
            value = Variant(4711);
    };
    auto *bound = new TvdxBarCodeView(page);
    bound->SetName(QStringLiteral("Bound"));
    bound->SetText(QStringLiteral("DESIGN"));
    bound->SetDataSet(&data);
    bound->SetDataField(QStringLiteral("Code"));
    bound->SetExpression(QStringLiteral("Total")); // the field comes first
    auto *computed = new TvdxBarCodeView(page);
    computed->SetName(QStringLiteral("Computed"));
    computed->SetText(QStringLiteral("DESIGN"));
    computed->SetExpression(QStringLiteral("Total"));
    auto *plain = new TvdxBarCodeView(page);
    plain->SetText(QStringLiteral("DESIGN"));

    // The order matters: GetData overwrites the text, and AfterPrint can bring back just what was
    // there before, so BeforePrint has to run first.
    for (TvdxBarCodeView *v : {bound, computed, plain}) {
        v->BeforePrint();
        v->GetData();
    }
    EXPECT_EQ(bound->Text(), "FIELD-7");
    // The expression yields the number 4711, which is turned into text for the barcode.
    EXPECT_EQ(computed->Text(), "4711");
    // Without a field or an expression GetData leaves the designed text alone.
    EXPECT_EQ(plain->Text(), "DESIGN");
    for (TvdxBarCodeView *v : {bound, computed, plain}) {
        v->AfterPrint();
        EXPECT_EQ(v->Text(), "DESIGN");
    }
}
