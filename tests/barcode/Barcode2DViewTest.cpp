/*
 * Exercises the 2D barcode report object from its properties to the finished pixels. A text set on
 * the view goes to the engine of the chosen type, the symbol gives the object its size, and Draw
 * paints it on an image that is then inspected or read back by ZXing. The template tests write a
 * view to a string, load it under the same root and compare the two, often by writing the copy
 * again. Others cover the palette, scripts, the report's error list and a preset class that is
 * registered before the tests start. Settings depend on the bar type, so the type is set first and
 * the matching properties object is fetched afterwards.
 */
#include "Barcode2DTestUtil.h"
#include "barcode/vdxBarcode2DView.h"
#include "common/ZxingDecode.h"
#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_report.h"
#include "report/vdxDsgnIntf.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A bare owner for views made with new and for those the serializer loads. The tests declare it
// before the serializer and the views, so it is destroyed last.
class Barcode2DViewRoot : public TvdComponent {
public:
    Barcode2DViewRoot() = default;
};

} // namespace

TEST(Barcode2DView, NewObjectAndTypeChange)
{
    TvdxBarcode2DView v;
    EXPECT_EQ(v.BarType(), bcCodePDF417);
    EXPECT_TRUE(v.AutoSize());
    v.SetBarType(bcCodeQR);
    // Both the engine and the properties object follow the type, so they are fetched after the
    // change; pointers taken under the former type should not be kept.
    ASSERT_NE(dynamic_cast<TvdxBarcodeQR *>(v.Engine()), nullptr);
    ASSERT_NE(qobject_cast<TvdxQRProperties *>(v.BarProperties()), nullptr);
    v.SetText(QStringLiteral("ABC"));
    v.SetBarType(bcCodeQR); // same type: text kept
    EXPECT_EQ(v.Text(), QStringLiteral("ABC"));
    // A real change of type replaces the text: "ABC" gives way to a sample made of digits, which
    // this symbology can encode.
    v.SetBarType(bcPharmacodeTT);
    EXPECT_EQ(v.Text(), QStringLiteral("12345678"));
}

TEST(Barcode2DView, HexDataAndRotationSnap)
{
    TvdxBarcode2DView v;
    v.SetBarType(bcCodeQR);
    v.SetText(QStringLiteral("AB"));
    // The hex form holds the UTF-16 units with the low byte first: "A" is U+0041 and becomes 4100,
    // "B" becomes 4200.
    EXPECT_EQ(v.HexData(), QStringLiteral("41004200"));
    v.SetText(QStringLiteral("x"));
    v.SetHexData(QStringLiteral("41004200"));
    EXPECT_EQ(v.Text(), QStringLiteral("AB"));
    // Angles go to the nearest quarter turn, with the half rounded up: 44 gives 0 and 45 gives 90.
    // 350 is nearest to the full turn and so gives 0, and a negative angle gives 0 rather than its
    // positive counterpart.
    const std::pair<int, int> cases[] = {{100, 90}, {200, 180}, {300, 270}, {350, 0}, {-90, 0}, {44, 0}, {45, 90}};
    for (auto [in, out] : cases) {
        v.SetRotation(in);
        // Setting a text after the angle shows that laying out the symbol again keeps the snapped
        // value.
        v.SetText(QStringLiteral("AB"));
        EXPECT_EQ(v.Rotation(), out) << in;
    }
}

TEST(Barcode2DView, PixelSizeHasALowerBound)
{
    TvdxBarcode2DView v;
    v.SetBarType(bcCodeQR);
    auto *p = qobject_cast<TvdxQRProperties *>(v.BarProperties());
    // Values below the bound are raised to 2 rather than ignored or refused.
    for (int value : {1, 0}) {
        p->SetPixelSize(value);
        EXPECT_EQ(p->PixelSize(), 2);
    }
}

TEST(Barcode2DView, SizeFollowsTheSymbol)
{
    TvdxBarcode2DView v;
    v.SetBarType(bcCodeQR);
    v.SetShowText(false);
    v.SetText(QStringLiteral("12345678"));
    // Eight digits fit the smallest QR code, 21 modules a side; at 4 units a module that is 84.
    EXPECT_DOUBLE_EQ(double(v.Width()), 84);
    EXPECT_DOUBLE_EQ(double(v.Height()), 84);
    v.SetAutoSize(false);
    // Without AutoSize the width decides the zoom instead of following it: 168 / 84 = 2.
    v.SetWidth(168);
    EXPECT_DOUBLE_EQ(v.Zoom(), 2.0);
    // A Pharmacode turned by 90 degrees takes its bar height from the width.
    TvdxBarcode2DView p;
    p.SetBarType(bcPharmacodeTT);
    p.SetShowText(false);
    p.SetRotation(90);
    p.SetText(QStringLiteral("4"));
    p.SetWidth(40);
    EXPECT_DOUBLE_EQ(p.Zoom(), 1.0);
    // The width of 40 reaches the engine as its bar height, which is why the zoom above stays at
    // 1.
    EXPECT_EQ(p.Engine()->Height(), 40);
}

TEST(Barcode2DView, InvalidTextDrawsTheMessageInRed)
{
    TvdxBarcode2DView v;
    v.SetBarType(bcCodeQR);
    auto *p = qobject_cast<TvdxQRProperties *>(v.BarProperties());
    // Numeric mode refuses letters, so "abc" is certain to give an error instead of a symbol.
    p->SetEncoding(qrNumeric);
    v.SetText(QStringLiteral("abc"));
    EXPECT_FALSE(v.ErrorText().isEmpty());
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    v.Draw(canvas, 1, 1, 0, 0);
    bool red = false, black = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Wide limits, because the smoothed edges of letters mix the red with the white
            // ground. A single near-black pixel would mean that modules or a caption were drawn
            // beside the message.
            red = red || (c.red() > 150 && c.green() < 100);
            black = black || (c.red() < 50 && c.green() < 50 && c.blue() < 50);
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(black);
}

TEST(Barcode2DView, TemplateRoundTrip)
{
    Barcode2DViewRoot root;
    TvdxXMLSerializer s;
    auto *v = new TvdxBarcode2DView(&root);
    v->SetBarType(bcCodeQR);
    auto *p = qobject_cast<TvdxQRProperties *>(v->BarProperties());
    p->SetErrorLevels(ecM);
    p->SetCodePage(1251);
    p->SetQuietZone(2);
    p->GraphicMarker()->SetShowGraphicMarker(true);
    v->SetShowText(false);
    // Cyrillic letters that code page 1251 contains, so the code page has to survive the round
    // trip for the symbol to decode to this text at the end.
    v->SetText(QString::fromUtf16(u"\u041f\u0440\u0438\u0432\u0435\u0442"));
    const QString text = s.WriteComponentStr(v);
    // Settings of the nested properties object are stored under the "BarProperties." prefix, and
    // enumerations by name rather than by number.
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.ErrorLevels=\"ecM\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.CodePage=\"1251\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BarType=\"bcCodeQR\""))) << text.toStdString();

    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join(u'\n').toStdString();
    auto *q = qobject_cast<TvdxQRProperties *>(c->BarProperties());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ErrorLevels(), ecM);
    EXPECT_EQ(q->CodePage(), 1251);
    EXPECT_EQ(q->QuietZone(), 2);
    EXPECT_TRUE(q->GraphicMarker()->ShowGraphicMarker());
    EXPECT_EQ(c->Text(), v->Text());
    // Writing the loaded copy must give the same string, which catches any stored property that
    // was lost or altered without listing them all.
    EXPECT_EQ(s.WriteComponentStr(c), text);

    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainterCanvas canvas(image);
    // Moved in from the corner so that white surrounds the symbol on every side for the reader.
    c->SetLeft(40);
    c->SetTop(40);
    c->Draw(canvas, 1, 1, 0, 0);
    const QList<ZxingResult> found = ZxingDecode(image);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, v->Text());
    EXPECT_EQ(found[0].ecLevel, QStringLiteral("M"));
}

TEST(Barcode2DView, LogoPictureTravelsWithTheTemplate)
{
    Barcode2DViewRoot root;
    TvdxXMLSerializer s;
    auto *v = new TvdxBarcode2DView(&root);
    v->SetBarType(bcCodeQR);
    v->SetShowText(false);
    auto *p = qobject_cast<TvdxQRProperties *>(v->BarProperties());
    // Level H can restore roughly 30 per cent of the codewords, which makes up for the modules
    // hidden by the logo.
    p->SetErrorLevels(ecH);
    TBitmap red(8, 8);
    red.Fill(clRed);
    TPicture picture;
    picture.SetGraphic(&red);
    p->Logo()->SetLogo(&picture);
    v->SetText(QStringLiteral("https://example.org/logo"));
    const QString text = s.WriteComponentStr(v);
    EXPECT_TRUE(text.contains(QStringLiteral("BarProperties.Logo.PropData=\""))) << text.toStdString();

    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
    ASSERT_NE(c, nullptr);
    auto *q = qobject_cast<TvdxQRProperties *>(c->BarProperties());
    // Checked first, because the next line goes through the logo to its graphic.
    ASSERT_TRUE(q->Logo()->HasLogo());
    const TGraphic *g = q->Logo()->Logo()->Graphic();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 8);
    EXPECT_EQ(s.WriteComponentStr(c), text);

    // Drawn over the middle of the symbol, which still reads at level H.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainterCanvas canvas(image);
        c->SetLeft(50);
        c->SetTop(50);
        c->Draw(canvas, 2, 2, 0, 0);
    }
    // The object's left edge plus half its width, times the drawing scale of 2: a width of 100
    // would put the middle at (50 + 50) * 2 = 200.
    const QPoint middle(int((50 + double(c->Width()) / 2) * 2), int((50 + double(c->Height()) / 2) * 2));
    EXPECT_EQ(image.pixelColor(middle), QColor(Qt::red));
    const QList<ZxingResult> found = ZxingDecode(image);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, QStringLiteral("https://example.org/logo"));

    // A damaged picture leaves the logo empty and the object loads.
    QString broken = text;
    // The 15 is the length of the searched text, Logo.PropData=" with its quote, so the position
    // is the first character of the picture data.
    const qsizetype at = broken.indexOf(QStringLiteral("Logo.PropData=\"")) + 15;
    // Twenty characters are replaced by twenty, well inside the data: the length stays right and
    // only the content is damaged.
    broken.replace(at + 40, 20, QStringLiteral("00000000000000000000"));
    auto *d = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, broken));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Text(), QStringLiteral("https://example.org/logo"));
}

TEST(Barcode2DView, FillFrameAndStretchingOfTheView)
{
    TvdxBarcode2DView v;
    EXPECT_EQ(v.StretchMode(), TvdxStretcheable::smActualHeight);
    v.SetBarType(bcCodeQR);
    v.SetShowText(false);
    v.SetText(QStringLiteral("12345678"));
    // The height follows the symbol at the zoom; without AutoSize it is the object's.
    v.SetZoom(2);
    v.SetHeight(10);
    // With AutoSize on, the symbol's 84 units at zoom 2 give 168. The height of 10 set by hand
    // stays stored in the object but does not count for the calculated height or the real bounds.
    EXPECT_DOUBLE_EQ(v.CalcHeight(), 168);
    EXPECT_DOUBLE_EQ(double(v.Height()), 10);
    const TvdRectF b = v.GetRealBounds();
    EXPECT_DOUBLE_EQ(double(b.Right - b.Left), 168);
    double sx = 0, sy = 0;
    v.GetScaleFactor(sx, sy);
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, 2.0);
    v.SetAutoSize(false);
    v.SetHeight(100);
    // With AutoSize off the object's own height is the answer, and DrawPart reports the same 100.
    EXPECT_DOUBLE_EQ(v.CalcHeight(), 100);
    EXPECT_DOUBLE_EQ(v.DrawPart(), 100);

    // A yellow fill behind the symbol and a blue frame around the object.
    TvdxBarcode2DView f;
    f.SetBarType(bcCodeQR);
    f.SetShowText(false);
    f.SetText(QStringLiteral("12345678"));
    auto *quiet = qobject_cast<TvdxQRProperties *>(f.BarProperties());
    // Two modules of 4 units leave a strip of 8 units round the symbol. The yellow pixel looked up
    // 3 units inside the corner lies in it; without the strip a dark module would be there.
    quiet->SetQuietZone(2);
    f.SetColor(clYellow);
    f.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(0xF));
    f.Frame()->SetColor(clBlue);
    f.SetLeft(20);
    f.SetTop(20);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainterCanvas canvas(image);
        f.Draw(canvas, 1, 1, 0, 0);
    }
    // A point on the top edge must show the frame, one just inside the corner the fill, and one
    // outside the object the untouched ground.
    EXPECT_EQ(image.pixelColor(20 + 50, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20 + 3, 20 + 3), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
    const QList<ZxingResult> found = ZxingDecode(image);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, QStringLiteral("12345678"));

    // The preset holder reaches the inspector as an extra property.
    TvdxExtPropList *extra = f.GetExtProperties();
    ASSERT_EQ(extra->Count(), 1);
    EXPECT_EQ(extra->GetName(0), QStringLiteral("ExpressionPreset"));
    // The list hands out a getter that takes the object, so the value must be this view's own
    // preset holder, not just one of the right type.
    EXPECT_EQ(extra->GetGetMethod(0)(&f).value<TvdxObjectDataPreset *>(), f.ExpressionPreset());
    // A second call returns the same list, so callers share it and get no list of their own.
    EXPECT_EQ(f.GetExtProperties(), extra);
    auto *asInterface = qobject_cast<IvdxBarCodeView *>(&f);
    ASSERT_NE(asInterface, nullptr);
    // The interface gives the type as a plain number; bcCodeQR is 2, as in the palette flags and
    // the script test.
    EXPECT_EQ(asInterface->GetBarType(), 2);
    asInterface->SetBarType(99); // not a 2D type: nothing changes
    EXPECT_EQ(f.BarType(), bcCodeQR);
}

TEST(Barcode2DView, PaletteEntriesAfterTheLinearOnes)
{
    TvdxObjectCollection &reg = vdxObjectRegistry();
    QStringList hints;
    QList<int> flags;
    // -1 stands for not found. If no 2D entry were registered, the comparison below would fail,
    // since -1 is not greater than any index or than -1.
    int firstTwoD = -1, lastLinear = -1;
    for (int i = 0; i < reg.Count(); ++i) {
        const TvdxObjectItem *item = reg.GetObjectItem(i);
        if (item->ClassRef == &TvdxBarCodeView::staticMetaObject)
            lastLinear = i;
        // Entries are told apart by the meta-object of their class, as the eight 2D ones share a
        // single class and differ in hint and flag.
        if (item->ClassRef == &TvdxBarcode2DView::staticMetaObject) {
            if (firstTwoD < 0)
                firstTwoD = i;
            hints << item->ButtonHint;
            flags << item->Flags;
        }
    }
    EXPECT_GT(firstTwoD, lastLinear);
    EXPECT_EQ(hints, (QStringList{"PDF417", "DataMatrix", "QRCode", "Aztec", "MaxiCode", "GS1 Databar E.",
                                  "GS1 Databar E.S.", "Pharmacode Two-Track"}));
    // The flag of an entry is the bar type that DesignCreate gets, so the order here has to match
    // the numbering of the types: the QR code is third and has flag 2.
    EXPECT_EQ(flags, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Made without an owner, so the test has to delete it itself.
    std::unique_ptr<TvdxBarcode2DView> placed(TvdxBarcode2DView::DesignCreate(nullptr, bcCodeQR));
    EXPECT_EQ(placed->BarType(), bcCodeQR);
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxBarcode2DView::staticMetaObject, QStringLiteral("HexData")));
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxBarcode2DView::staticMetaObject, QStringLiteral("StretchMode")));
}

TEST(Barcode2DView, BrokenSettingsInATemplateKeepLoading)
{
    Barcode2DViewRoot root;
    TvdxXMLSerializer s;
    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(
        &root, QStringLiteral("TvdxBarcode2DView BarType=\"bcCodeQR\" BarProperties.Encoding=\"qrNumeric\" "
                              "BarProperties.QuietZone=\"101\" Text=\"abc\" Rotation=\"90\"")));
    ASSERT_NE(c, nullptr);
    // A text that the numeric mode refuses is still kept, with the error beside it, and the
    // attribute that follows it is read as well.
    EXPECT_EQ(c->Text(), QStringLiteral("abc"));
    EXPECT_FALSE(c->ErrorText().isEmpty());
    EXPECT_EQ(c->Rotation(), 90);
    // 101 is out of range and is dropped, which leaves the quiet zone at 0.
    EXPECT_EQ(qobject_cast<TvdxQRProperties *>(c->BarProperties())->QuietZone(), 0);
}

// Settings that shape the symbol are stored after the text; a loaded object
// has the size of the saved one all the same, before anything refits it.
TEST(Barcode2DView, LoadedObjectKeepsTheSavedSize)
{
    // The set function makes its settings before the text is given, with the caption already
    // switched off, so a case that needs the caption turns it on again.
    struct Case {
        const char *what;
        TvdxBarcode2DType type;
        std::function<void(TvdxBarcode2DView &)> set;
    };
    // Fetches the properties anew at each use; it requires the type to be a QR code, as it is set
    // before the function runs.
    const auto qr = [](TvdxBarcode2DView &v) { return qobject_cast<TvdxQRProperties *>(v.BarProperties()); };
    const Case cases[] = {
        {"QR, level H, pixel size 6", bcCodeQR,
         [&](TvdxBarcode2DView &v) {
             qr(v)->SetErrorLevels(ecH);
             qr(v)->SetPixelSize(6);
         }},
        {"QR, quiet zone and zoom", bcCodeQR,
         [&](TvdxBarcode2DView &v) {
             qr(v)->SetQuietZone(6);
             v.SetZoom(2.5);
         }},
        {"QR, large caption unscaled", bcCodeQR,
         [&](TvdxBarcode2DView &v) {
             v.SetShowText(true);
             v.SetFontScaled(false);
             v.BarFont()->SetSize(24);
             v.SetZoom(1.5);
         }},
        {"QR, fixed size", bcCodeQR,
         [&](TvdxBarcode2DView &v) {
             qr(v)->SetErrorLevels(ecQ);
             // AutoSize has to be off before the width is set, so that the 250 units decide the
             // zoom and are not replaced by the symbol's own width.
             v.SetAutoSize(false);
             v.SetWidth(250);
         }},
        {"PDF417, zoom and quiet zone", bcCodePDF417,
         [&](TvdxBarcode2DView &v) {
             v.SetQuietZone(5);
             v.SetZoom(1.75);
         }},
        {"Aztec, caption", bcCodeAztec,
         [&](TvdxBarcode2DView &v) {
             v.SetShowText(true);
             v.BarFont()->SetSize(18);
         }},
    };
    for (const Case &c : cases) {
        Barcode2DViewRoot root;
        auto *v = new TvdxBarcode2DView(&root);
        v->SetBarType(c.type);
        v->SetShowText(false);
        c.set(*v);
        v->SetText(QStringLiteral("https://example.org/p/SHIP-000042"));
        // A failing text would leave no symbol to measure, and the size comparisons would prove
        // nothing.
        ASSERT_TRUE(v->ErrorText().isEmpty()) << c.what << v->ErrorText().toStdString();
        TvdxXMLSerializer s;
        const QString text = s.WriteComponentStr(v);
        auto *d = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
        ASSERT_NE(d, nullptr) << c.what;
        // Compared before FitToSymbol is called further down, so the values are those that loading
        // alone produced.
        EXPECT_DOUBLE_EQ(double(d->Width()), double(v->Width())) << c.what << "\n" << text.toStdString();
        EXPECT_DOUBLE_EQ(double(d->Height()), double(v->Height())) << c.what << "\n" << text.toStdString();
        EXPECT_DOUBLE_EQ(d->Zoom(), v->Zoom()) << c.what;
        // Loading also leaves the object as it would be refitted.
        d->FitToSymbol();
        EXPECT_DOUBLE_EQ(double(d->Width()), double(v->Width())) << c.what;
        EXPECT_DOUBLE_EQ(double(d->Height()), double(v->Height())) << c.what;
    }
}

// An object placed from the palette and saved before anything drew it comes
// back with a size (its symbol's, as it fits itself), and draws a symbol
// that reads back.
TEST(Barcode2DView, PlacedAndSavedUndrawnKeepsItsSize)
{
    for (const TvdxBarcode2DType type : {bcCodeQR, bcCodeDataMatrix, bcCodePDF417, bcCodeAztec}) {
        SCOPED_TRACE(int(type));
        Barcode2DViewRoot root;
        TvdxXMLSerializer s;
        // As the designer places it: made for its kind, then given the box drawn.
        TvdxBarcode2DView *v = TvdxBarcode2DView::DesignCreate(&root, int(type));
        ASSERT_NE(v, nullptr);
        // The square box is not the symbol's own size, and nothing is drawn before saving, so no
        // drawing pass has had a chance to correct it.
        v->SetBounds(40, 40, 100, 100);
        v->SetShowText(false); // a caption under a Data Matrix stops the reader
        const QString text = s.WriteComponentStr(v);
        auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
        ASSERT_NE(c, nullptr);
        EXPECT_GT(double(c->Width()), 20) << text.toStdString();
        EXPECT_GT(double(c->Height()), 10) << text.toStdString();
        // The placed object is fitted only after it was written, so it gives the expected size
        // without having influenced the template.
        v->FitToSymbol();
        EXPECT_DOUBLE_EQ(double(c->Width()), double(v->Width())) << text.toStdString();
        EXPECT_DOUBLE_EQ(double(c->Height()), double(v->Height())) << text.toStdString();
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainterCanvas canvas(image);
        c->Draw(canvas, 2, 2, 0, 0);
        // Cut round the symbol: the Data Matrix reader looks from the middle.
        const QRect drawn(60, 60, int(2 * c->Width()) + 40, int(2 * c->Height()) + 40);
        // At scale 2 the object starts at pixel 80, and the cut starts at 60 and is 40 pixels
        // larger than the drawn object, which leaves 20 pixels of white on each side.
        const QList<ZxingResult> found = ZxingDecode(image.copy(drawn));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].text, v->Text());
    }
}

#include "script/ov_iinterpreter.h"
#include "script/ov_irtti.h"

TEST(Barcode2DView, ScriptSetsSettingsAndComparesTheType)
{
    TvdxBarcode2DView v;
    v.SetBarType(bcCodeQR);
    TovScript s;
    s.AddRTTI();
    // The script gets the address of the view itself, so what it assigns can be checked on v
    // afterwards.
    s.AddObject(QStringLiteral("B"), &v);
    s.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    // Covers three uses: a cast of BarProperties to its concrete class, which is needed to reach
    // ErrorLevels, a comparison of a property with an enumeration constant, and the constant
    // assigned to an Integer.
    s.SetLines(QStringList{QStringLiteral("var isQR: Boolean; n: Integer;"), QStringLiteral("begin"),
                           QStringLiteral("  TvdxQRProperties(B.BarProperties).ErrorLevels := ecM;"),
                           QStringLiteral("  isQR := B.BarType = bcCodeQR;"), QStringLiteral("  n := bcCodeQR;"),
                           QStringLiteral("end.")});
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString() << " at " << s.ErrorPos.toStdString();
    s.Execute();
    EXPECT_EQ(qobject_cast<TvdxQRProperties *>(v.BarProperties())->ErrorLevels(), ecM);
    EXPECT_TRUE(s.Variables(QStringLiteral("isQR")).toBool());
    EXPECT_EQ(s.Variables(QStringLiteral("n")).toInt(), 2);
}

namespace {

// A preset that supplies a fixed payload and raises the error level while attached.
class TvdxTestPreset : public TvdxCustomObjectPreset {
    Q_OBJECT
    Q_PROPERTY(QString Payload READ Payload WRITE SetPayload)
public:
    // Q_INVOKABLE makes the constructor reachable through the meta-object, so that an instance can
    // be made from a class known only at run time.
    Q_INVOKABLE TvdxTestPreset() = default;
    QString Payload() const { return m_payload; }
    void SetPayload(const QString &v) { m_payload = v; }
    // The report is not used, so this also works with a null one.
    QString GetData(TvdxReport *) override { return m_payload; }
    void ApplySettings(TvdxComponent *c) override { props(c)->SetErrorLevels(ecH); }
    // Has to run before ApplySettings: taken afterwards, the saved level would be ecH, and
    // releasing the preset could not bring the former level back.
    void SaveComponentState(TvdxComponent *c) override { m_saved = props(c)->ErrorLevels(); }
    void RestoreComponentState(TvdxComponent *c) override { props(c)->SetErrorLevels(m_saved); }

private:
    // Works only for a view whose type is the QR code; for other types the cast to the QR
    // properties gives null.
    static TvdxQRProperties *props(TvdxComponent *c)
    {
        return qobject_cast<TvdxQRProperties *>(qobject_cast<TvdxBarcode2DView *>(c)->BarProperties());
    }
    QString m_payload;
    TQRErrorLevels m_saved = ecL;
};

// The initialiser runs before main, so the preset can be found by name in any test. The value
// serves only to give the calls a place outside a function; both are made, one for the class and
// one for the list of presets.
const bool presetRegistered = [] {
    vdRegisterClass<TvdxTestPreset>();
    vdxGlobalDataPresets().append(&TvdxTestPreset::staticMetaObject);
    return true;
}();

} // namespace

TEST(Barcode2DView, PresetSuppliesTheTextAndRoundTrips)
{
    Barcode2DViewRoot root;
    auto *v = new TvdxBarcode2DView(&root);
    v->SetBarType(bcCodeQR);
    // A view has its preset holder from the start; with no class set it has no data and returns an
    // empty text.
    EXPECT_FALSE(v->ExpressionPreset()->IsHasPresetData());
    EXPECT_TRUE(v->ExpressionPreset()->GetData(nullptr).isEmpty());
    v->ExpressionPreset()->SetPresetClass(QStringLiteral("TvdxTestPreset"));
    ASSERT_TRUE(v->ExpressionPreset()->IsHasPresetData());
    auto *props = qobject_cast<TvdxQRProperties *>(v->BarProperties());
    // Setting the class attaches the preset at once: the level rises from ecL to ecH before any
    // data is asked for.
    EXPECT_EQ(props->ErrorLevels(), ecH);
    // The quotes in the payload are deliberate input: the preset is stored inside an attribute
    // that is itself quoted, so they must survive two levels of escaping.
    qobject_cast<TvdxTestPreset *>(v->ExpressionPreset()->DataObject())->SetPayload(QStringLiteral("PAY \"1\""));
    // While a preset is attached its payload wins over the expression, which would otherwise
    // supply the text.
    v->SetExpression(QStringLiteral("ignored"));
    v->GetData();
    EXPECT_EQ(v->Text(), QStringLiteral("PAY \"1\""));
    // An unknown class name keeps the preset.
    v->ExpressionPreset()->SetPresetClass(QStringLiteral("TNoSuchPreset"));
    EXPECT_EQ(v->ExpressionPreset()->PresetClass(), QStringLiteral("TvdxTestPreset"));

    TvdxXMLSerializer s;
    const QString text = s.WriteComponentStr(v);
    EXPECT_TRUE(text.contains(QStringLiteral("Formats="))) << text.toStdString();
    auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, text));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join(u'\n').toStdString();
    EXPECT_EQ(c->ExpressionPreset()->PresetClass(), QStringLiteral("TvdxTestPreset"));
    EXPECT_EQ(qobject_cast<TvdxTestPreset *>(c->ExpressionPreset()->DataObject())->Payload(), QStringLiteral("PAY \"1\""));

    // Released: the settings it changed come back.
    v->ExpressionPreset()->SetPresetClass(QString());
    // An empty class name releases the preset and restores the level saved when it was attached.
    // The props pointer is still good, as the bar type has not changed.
    EXPECT_EQ(props->ErrorLevels(), ecL);
    // With no preset attached the attribute is left out of the template altogether.
    EXPECT_FALSE(s.WriteComponentStr(v).contains(QStringLiteral("Formats=")));
}

TEST(Barcode2DView, HostileFormatsAndHexData)
{
    Barcode2DViewRoot root;
    TvdxXMLSerializer s;
    // In turn: a class that does not exist, text that is no attribute list, a registered class
    // that is no preset, and a real preset with a property it does not have.
    for (const char *formats : {"PresetClass=\"TNoSuchPreset\"", "garbage", "PresetClass=\"TvdxBarcode2DView\"",
                                "PresetClass=\"TvdxTestPreset\" DataObject.Payload=\"&amp;ECI99;x\" Nope=\"1\""}) {
        // Escaping keeps the inner quotes from ending the Formats attribute early. The &amp; in
        // the last entry is escaped a second time and so reaches the inner list as written. The
        // three hex digits do not make up a whole UTF-16 unit.
        const QString t = QStringLiteral("TvdxBarcode2DView BarType=\"bcCodeQR\" Formats=\"%1\" HexData=\"410\"")
                              .arg(QString::fromLatin1(formats).toHtmlEscaped());
        auto *c = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, t));
        ASSERT_NE(c, nullptr) << formats;
        // Only loading, fetching and drawing to the end are required; which text or error results
        // is left open.
        c->GetData();
        QImage image(100, 100, QImage::Format_RGB32);
        QPainterCanvas canvas(image);
        c->Draw(canvas, 1, 1, 0, 0);
    }
}

TEST(Barcode2DView, EncodingErrorsReachTheReportErrorList)
{
    TvdxReport report;
    // The view hangs under a page of the report, which is how its errors find the report's list.
    auto *page = new TvdxReportPage(&report);
    auto *v = new TvdxBarcode2DView(page);
    v->SetName(QStringLiteral("QR1"));
    v->SetBarType(bcCodeQR);
    qobject_cast<TvdxQRProperties *>(v->BarProperties())->SetEncoding(qrNumeric);
    // Answers for the single name used as the expression; the value is left untouched for other
    // names.
    report.OnGetValue = [](const QString &name, Variant &value) {
        if (name == QLatin1String("Field"))
            value = Variant(QStringLiteral("12x"));
    };
    v->SetExpression(QStringLiteral("Field"));
    v->GetData();
    ASSERT_EQ(report.Errors().size(), 1);
    // The message starts with the object's name and gives the first character refused: 1 and 2
    // pass, and "x" is U+0078.
    EXPECT_EQ(report.Errors().first(),
              QStringLiteral("QR1: Character \"x\" (U+0078) is not allowed in numeric mode"));
}

#include "Barcode2DViewTest.moc"

// The bar-height symbologies take their bar height from the object: turned by
// 90 or 270 degrees that is its width. Placed, sized by hand, loaded from a
// template or copied for a run, the symbol fills the object and decodes.
TEST(Barcode2DView, BarHeightSymbolsFillTheObjectAtEveryRotation)
{
    const QString gs1 = QStringLiteral("(01)98898765432106(3103)032768");
    // The values index the names below, so both lists must keep the same order.
    enum Setup { Placed, FixedSize, Loaded, Copied };
    const char *const names[] = {"placed", "fixed size", "loaded", "copied for a run"};
    for (TvdxBarcode2DType type : {bcGS1DatabarE, bcPharmacodeTT})
        for (Setup setup : {Placed, FixedSize, Loaded, Copied})
            for (int rotation : {0, 90, 180, 270}) {
                const std::string what = std::string(names[setup]) + " type " + std::to_string(int(type))
                    + " rotation " + std::to_string(rotation);
                Barcode2DViewRoot root;
                auto *v = new TvdxBarcode2DView(&root);
                v->SetBarType(type);
                v->SetShowText(false);
                v->SetText(type == bcGS1DatabarE ? gs1 : QStringLiteral("1234"));
                // Laid out unturned first, as a designer user does.
                v->SetBounds(40, 40, 100, 60);
                // Only the placed object keeps AutoSize; the fixed, loaded and copied ones all
                // have it off.
                if (setup != Placed)
                    v->SetAutoSize(false);
                v->SetRotation(rotation);
                const bool turned = rotation == 90 || rotation == 270;
                // The engine's width is the length along the row of bars. It becomes the object's
                // height when turned and its width otherwise, while the other side is 60 in both
                // cases.
                const double along = v->Engine()->Width();
                if (turned)
                    v->SetBounds(40, 40, 60, along);
                else
                    v->SetBounds(40, 40, along, 60);
                TvdxBarcode2DView *d = v;
                // A copied object goes through the template first and is then assigned to a new
                // view, so it covers both ways of passing on the layout.
                if (setup == Loaded || setup == Copied) {
                    TvdxXMLSerializer s;
                    d = qobject_cast<TvdxBarcode2DView *>(s.ReadComponentStr(&root, s.WriteComponentStr(v)));
                    ASSERT_NE(d, nullptr) << what;
                }
                if (setup == Copied) {
                    auto *c = new TvdxBarcode2DView(&root);
                    c->Assign(d);
                    // No expression is set, so fetching the data must leave the copied text as it
                    // is.
                    c->GetData();
                    d = c;
                }
                ASSERT_TRUE(d->ErrorText().isEmpty()) << what << d->ErrorText().toStdString();
                QImage image(800, 800, QImage::Format_RGB32);
                image.fill(Qt::white);
                {
                    QPainterCanvas canvas(image);
                    d->Draw(canvas, 2, 2, 0, 0);
                }
                // FX1 and FY1 lie just past the object, and a QRect made from two points includes
                // both, hence the 1 taken off.
                const QRect object(QPoint(d->FX(), d->FY()), QPoint(d->FX1() - 1, d->FY1() - 1));
                const QRect dark = darkBounds(image);
                ASSERT_FALSE(dark.isEmpty()) << what;
                EXPECT_TRUE(object.adjusted(-2, -2, 2, 2).contains(dark)) << what;
                // Across the bars the symbol spans the object's 60 units.
                EXPECT_GE(turned ? dark.width() : dark.height(), 116) << what;
                // 60 units at scale 2 are 120 pixels; the limits of 116 and 122 allow for rounding
                // at the edges.
                EXPECT_LE(turned ? dark.width() : dark.height(), 122) << what;
                // The Pharmacode is judged by its dark area alone; only the GS1 symbol is read
                // back.
                if (type != bcGS1DatabarE)
                    continue;
                ZxingOptions o;
                o.single = true;
                const QList<ZxingResult> found = ZxingDecode(image, o);
                ASSERT_EQ(found.size(), 1) << what;
                EXPECT_EQ(found.first().format, QStringLiteral("DataBarExpanded"));
                EXPECT_EQ(found.first().text, gs1) << what;
            }
}

// A symbol drawn on a bitmap takes the rows of its cells, on other canvases
// the rectangles covering them: the pixels must be the same at any scale,
// shift and quiet zone, and a QR code must still read.
TEST(Barcode2DView, BitmapsShowTheSamePixelsAsTheCover)
{
    struct Symbol {
        TvdxBarcode2DType type;
        const char *text;
        const char *format;
    };
    const Symbol symbols[] = {
        {bcCodeQR, "https://example.org/s/SN00000042", "QRCode"},
        {bcCodeDataMatrix, "Lot L0001-07 SN00000042", "DataMatrix"},
        {bcCodePDF417, "Thermal label printer model 3", "PDF417"},
        {bcCodeAztec, "SN00000042 L0001-07", "Aztec"},
    };
    // Fractional scales put cell edges between pixels, where two ways of drawing could round
    // differently; 0.77 covers shrinking.
    const double scales[] = {1, 1.5833, 2.11458, 3.16667, 6.34375, 0.77, 2.6};
    for (const Symbol &s : symbols)
        for (double scale : scales)
            for (int quiet : {0, 3}) {
                const std::string what = std::string(s.format) + " scale " + std::to_string(scale) + " quiet zone " +
                                         std::to_string(quiet);
                Barcode2DViewRoot root;
                auto *v = new TvdxBarcode2DView(&root);
                v->SetBarType(s.type);
                v->SetShowText(false);
                v->SetQuietZone(quiet);
                v->SetText(QString::fromLatin1(s.text));
                v->SetBounds(7, 5, 150, 150);
                ASSERT_TRUE(v->ErrorText().isEmpty()) << what;
                // An origin off the pixel grid, in proportion to the scale, so that the rounding
                // of the start is tested along with that of the cells.
                const double shift = scale * 0.37;
                QImage bitmap(900, 900, QImage::Format_RGB32), covered(900, 900, QImage::Format_RGB32);
                bitmap.fill(Qt::white);
                covered.fill(Qt::white);
                {
                    QPainterCanvas canvas(bitmap);
                    v->Draw(canvas, scale, scale, shift, shift);
                }
                {
                    QPainter painter(&covered);
                    // The same kind of image, but reached through a painter and declared as a
                    // screen, which leads to the drawing by rectangles.
                    QPainterCanvas canvas(painter, CanvasKind::Screen, 96, 96);
                    v->Draw(canvas, scale, scale, shift, shift);
                }
                // Two blank images would be equal too, so there must be something drawn before the
                // comparison counts.
                ASSERT_FALSE(darkBounds(bitmap).isEmpty()) << what;
                EXPECT_EQ(bitmap, covered) << what;
                // The labels' symbol reads from the bitmap at print scales.
                if (s.type != bcCodeQR || scale < 2 || quiet == 0)
                    continue;
                // Reached for the QR code with the quiet zone of 3 at the four scales above 2.
                ZxingOptions o;
                o.single = true;
                const QList<ZxingResult> found = ZxingDecode(bitmap, o);
                ASSERT_EQ(found.size(), 1) << what;
                EXPECT_EQ(found.first().text, QString::fromLatin1(s.text)) << what;
            }
}

// Texts set in turn (a row's text, the designed one put back, the next
// row's) leave the object as if only the last one had been set: its size,
// its symbol and its error, for every type and whether an earlier text
// failed or not.
TEST(Barcode2DView, TextsSetInTurnLeaveTheLastOne)
{
    // More than any QR code holds (2953 bytes at most), so this text is certain to fail.
    const QString tooLong(4000, QLatin1Char('x'));
    struct Case {
        TvdxBarcode2DType type;
        QStringList texts;
    };
    // The QR cases cover a longer text after a shorter one, a return to an earlier text, and a
    // failure that comes first, last or between two good texts.
    const Case cases[] = {
        {bcCodeQR, {QStringLiteral("SN1"), QStringLiteral("https://example.org/s/SN00000042")}},
        {bcCodeQR, {QStringLiteral("SN1"), QStringLiteral("SN22222"), QStringLiteral("SN1")}},
        {bcCodeQR, {tooLong, QStringLiteral("SN1")}},
        {bcCodeQR, {QStringLiteral("SN1"), tooLong}},
        {bcCodeQR, {QStringLiteral("SN1"), tooLong, QStringLiteral("SN1")}},
        {bcCodeDataMatrix, {QStringLiteral("Lot 1"), QStringLiteral("Lot L0001-07 SN00000042")}},
        {bcCodePDF417, {QStringLiteral("A"), QStringLiteral("Thermal label printer model 3"), QStringLiteral("A")}},
        {bcPharmacodeTT, {QStringLiteral("4"), QStringLiteral("123")}},
    };
    for (const Case &c : cases) {
        // Cut to 40 characters, or the long text would flood the message.
        const std::string what = std::to_string(int(c.type)) + " " + c.texts.join(QLatin1Char('|')).left(40).toStdString();
        Barcode2DViewRoot root;
        auto *inTurn = new TvdxBarcode2DView(&root);
        auto *once = new TvdxBarcode2DView(&root);
        // Both views get the same type and caption setting before any text, so the history of
        // texts is the only difference between them.
        for (TvdxBarcode2DView *v : {inTurn, once}) {
            v->SetBarType(c.type);
            v->SetShowText(false);
        }
        for (const QString &t : c.texts)
            inTurn->SetText(t);
        once->SetText(c.texts.last());
        EXPECT_EQ(inTurn->Text(), c.texts.last()) << what;
        EXPECT_EQ(inTurn->HexData(), once->HexData()) << what;
        // Works both ways: an error from an earlier text must be gone, and one from the last text
        // must be there.
        EXPECT_EQ(inTurn->ErrorText(), once->ErrorText()) << what;
        EXPECT_DOUBLE_EQ(double(inTurn->Width()), double(once->Width())) << what;
        EXPECT_DOUBLE_EQ(double(inTurn->Height()), double(once->Height())) << what;
        QImage a(400, 400, QImage::Format_RGB32), b(400, 400, QImage::Format_RGB32);
        a.fill(Qt::white);
        b.fill(Qt::white);
        {
            QPainterCanvas ca(a), cb(b);
            inTurn->Draw(ca, 1, 1, 0, 0);
            once->Draw(cb, 1, 1, 0, 0);
        }
        // Compares whole images, so it also covers the case where the last text fails and both
        // views show the message instead of a symbol.
        EXPECT_EQ(a, b) << what;
    }
}
