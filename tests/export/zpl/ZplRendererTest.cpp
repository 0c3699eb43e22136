// End to end: labels exported by the filter, rendered by zpl-renderer-js (an
// independent ZPL interpreter run by Node) and read back by zxing-cpp.
#include "ZplReportUtil.h"
#include "ZplTestUtil.h"

#include "barcode/vdxBarcode2DView.h"
#include "barcode/vdxBarcodeView.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "tests/common/TestSupport.h"
#include "tests/common/ZplRender.h"
#include "tests/common/ZxingDecode.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace zpltest;

namespace {

// Renders the labels of zpl; empty with a reason in skip when the renderer is missing.
QList<QImage> render(const QByteArray &zpl, double widthMm, double heightMm, int dpmm, QString &skip)
{
    const vdtest::ZplRenderResult r = vdtest::RenderZpl(zpl, widthMm, heightMm, dpmm);
    skip = r.skip;
    if (!r.error.isEmpty())
        ADD_FAILURE() << r.error.toStdString();
    return r.labels;
}

QStringList decoded(const QImage &image)
{
    QStringList texts;
    for (const ZxingResult &r : ZxingDecode(image))
        texts << r.format + u':' + r.text;
    texts.sort();
    return texts;
}

// A 100 x 60 mm label: a text, a Code 128, an EAN-13 and a QR code.
struct Label {
    Label()
    {
        setPage(page, 378, 227);
        text.SetBounds(10, 10, 200, 20);
        text.SetParentFont(false);
        text.Font()->SetHeight(-14);
        text.SetText(QStringLiteral("Vendari 42"));
        code128.SetAutoSize(false);
        code128.SetBarTypeValue(TvdxBarcode::bcCode128);
        code128.SetText(QStringLiteral("ABC-12345"));
        code128.SetBounds(10, 40, 200, 50);
        ean13.SetAutoSize(false);
        ean13.SetBarTypeValue(TvdxBarcode::bcCodeEAN13);
        ean13.SetText(QStringLiteral("590123412345"));
        ean13.SetBounds(10, 120, 150, 50);
        qr.SetAutoSize(false);
        qr.SetBarType(vdx2D::bcCodeQR);
        qr.SetText(QStringLiteral("https://example.org/42"));
        qr.SetBounds(240, 10, 110, 110);
        qr.SetZoom(1);
    }
    TvdxReportPage page;
    TvdxMemoView text;
    TvdxBarCodeView code128;
    TvdxBarCodeView ean13;
    TvdxBarcode2DView qr;
};

TEST(ZplRenderer, VectorLabelDecodes)
{
    Label l;
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    const QByteArray zpl = exportPages(f, l.page, {{&l.text, &l.code128, &l.ean13, &l.qr}});
    QString skip;
    const QList<QImage> images = render(zpl, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 1) << zpl.constData();
    const QStringList texts = decoded(images[0]);
    EXPECT_TRUE(texts.contains(QStringLiteral("QRCode:https://example.org/42"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Code128:ABC-12345"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("EAN-13:5901234123457"))) << texts.join(u' ').toStdString();
    // The text field prints in its box (21..444 x 21..63 dots).
    int dark = 0;
    for (int y = 21; y < 63; ++y)
        for (int x = 21; x < 444; ++x)
            dark += qGray(images[0].pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
}

TEST(ZplRenderer, BitmapLabelDecodes)
{
    Label l;
    TvdxZPLExport f(nullptr, true);
    const QByteArray zpl = exportPages(f, l.page, {{&l.text, &l.code128, &l.ean13, &l.qr}});
    QString skip;
    const QList<QImage> images = render(zpl, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 1);
    const QStringList texts = decoded(images[0]);
    EXPECT_TRUE(texts.contains(QStringLiteral("QRCode:https://example.org/42"))) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Code128:ABC-12345"))) << texts.join(u' ').toStdString();
}

// A label per row of a SQLite table, through template, preparation and the
// export loop: every barcode reads back as its row's value, in both modes.
TEST(ZplRenderer, LabelsOverSqliteDecodeToTheirRows)
{
    struct Row {
        const char *caption, *code, *ean, *url;
    };
    const Row rows[] = {{"Bolt M8", "BM-0008", "4006381333931", "https://example.org/p/8"},
                        {"Nut M8", "NM-0008", "5901234123457", "https://example.org/p/n8"}};
    vdtest::TempDir tmp;
    QStringList sql = {"CREATE TABLE labels (Caption TEXT, Code TEXT, Ean TEXT, Url TEXT)"};
    for (const Row &r : rows)
        sql << QStringLiteral("INSERT INTO labels VALUES ('%1', '%2', '%3', '%4')").arg(r.caption, r.code, r.ean, r.url);
    const QString db = tmp.file(QStringLiteral("labels.db"));
    ASSERT_EQ(makeDatabase(db, sql), QString());
    for (const bool bitmap : {false, true}) {
        TableDataSets data(db, {QStringLiteral("labels")});
        const QByteArray zpl = exportTemplate(vdtest::dataPath(QStringLiteral("zpl/labels.vd3")), &data,
                                              [&](TvdxZPLExport &f) { f.SetPrintAsBitmap(bitmap); });
        ASSERT_FALSE(zpl.startsWith("<error")) << zpl.constData();
        QString skip;
        const QList<QImage> images = render(zpl, 100, 60, 8, skip);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_EQ(images.size(), int(std::size(rows))) << (bitmap ? "bitmap" : "vector");
        for (size_t i = 0; i < std::size(rows); ++i) {
            const QStringList expected = {QStringLiteral("Code128:") + rows[i].code,
                                          QStringLiteral("EAN-13:") + rows[i].ean,
                                          QStringLiteral("QRCode:") + rows[i].url};
            EXPECT_EQ(decoded(images[int(i)]), expected) << (bitmap ? "bitmap" : "vector") << " label " << i;
        }
    }
}

// Serial labels drawn as bitmaps, at both printer densities: the texts'
// glyphs and the bars are set as bits, and every label still reads back
// as its own row.
TEST(ZplRenderer, BitmapSerialLabelsDecodeAtBothDensities)
{
    vdtest::TempDir tmp;
    QStringList sql = {"CREATE TABLE serials (Serial TEXT, Product TEXT, Lot TEXT, Url TEXT)"};
    const int rows = 6;
    for (int i = 1; i <= rows; ++i)
        sql << QStringLiteral("INSERT INTO serials VALUES ('SN%1', 'Thermal label printer model %2', 'L%3-%4', "
                              "'https://example.org/s/SN%1')")
                   .arg(i * 7919 + 10000000, 8, 10, QLatin1Char('0'))
                   .arg(i % 7 + 1)
                   .arg(i, 4, 10, QLatin1Char('0'))
                   .arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
    const QString db = tmp.file(QStringLiteral("serials.db"));
    ASSERT_EQ(makeDatabase(db, sql), QString());
    const struct {
        TvdxZPLExport::TZplDensity density;
        int dpmm;
    } densities[] = {{TvdxZPLExport::d8_dpmm_203_dpi, 8}, {TvdxZPLExport::d12_dpmm_300_dpi, 12}};
    for (const auto &d : densities) {
        TableDataSets data(db, {QStringLiteral("serials")});
        const QByteArray zpl =
            exportTemplate(vdtest::dataPath(QStringLiteral("zpl/serial-100x50.vd3")), &data, [&](TvdxZPLExport &f) {
                f.SetPrintAsBitmap(true);
                f.SetFZplDensity(d.density);
            });
        ASSERT_FALSE(zpl.startsWith("<error")) << zpl.constData();
        QString skip;
        const QList<QImage> images = render(zpl, 100, 50, d.dpmm, skip);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_EQ(images.size(), rows) << d.dpmm << " dots/mm";
        for (int i = 1; i <= rows; ++i) {
            const QString serial = QStringLiteral("SN%1").arg(i * 7919 + 10000000, 8, 10, QLatin1Char('0'));
            const QStringList expected = {QStringLiteral("Code128:") + serial,
                                          QStringLiteral("QRCode:https://example.org/s/") + serial};
            EXPECT_EQ(decoded(images[i - 1]), expected) << d.dpmm << " dots/mm, label " << i;
        }
    }
}

TEST(ZplRenderer, HostileFieldDataStaysInItsField)
{
    Label l;
    l.qr.SetText(QStringLiteral("a^XZ~JA_b"));
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    const QByteArray zpl = exportPages(f, l.page, {{&l.qr}});
    QString skip;
    const QList<QImage> images = render(zpl, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 1) << "the data ended the label";
    EXPECT_EQ(decoded(images[0]), QStringList({QStringLiteral("QRCode:a^XZ~JA_b")}));
}

} // namespace

namespace {

// Rows of the image that hold ink between x0 and x1, as runs [first, last].
QList<QPair<int, int>> inkBands(const QImage &image, int x0, int x1)
{
    QList<QPair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = x0; x < x1 && x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// One memo in vector mode with the filter's settings given.
QByteArray memoLabel(const QString &text, const QString &codePage, double height = 30)
{
    TvdxReportPage page;
    setPage(page, 378, 227);
    TvdxMemoView m;
    m.SetBounds(10, 10, 300, height);
    m.SetParentFont(false);
    m.Font()->SetHeight(-14);
    m.SetText(text);
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    f.CodePage = codePage;
    return exportPages(f, page, {{&m}});
}

} // namespace

// Barcode data reads back exactly as written: "$" and "\" are no escapes.
TEST(ZplRenderer, DollarAndBackslashReadBackInBarcodes)
{
    Label l;
    l.code128.SetText(QStringLiteral("A$B\\C"));
    l.qr.SetText(QStringLiteral("pay $10 \\x"));
    TvdxZPLExport f(nullptr, true);
    vectorMode(f);
    const QByteArray zpl = exportPages(f, l.page, {{&l.code128, &l.qr}});
    QString skip;
    const QList<QImage> images = render(zpl, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(decoded(images[0]), QStringList({QStringLiteral("Code128:A$B\\C"), QStringLiteral("QRCode:pay $10 \\x")}))
        << zpl.constData();
}

// Memo text prints as written: the label with the filter's field prints
// like one whose field names every character by its "^FH" code.
TEST(ZplRenderer, MemoTextPrintsAsWritten)
{
    const QString text = QStringLiteral("Price $5 at C:\\shop");
    const QByteArray zpl = memoLabel(text, QStringLiteral("^CI28"));
    QByteArray coded;
    for (const char c : text.toUtf8())
        coded += '_' + QByteArray::number(uchar(c), 16).toUpper();
    QByteArray reference = zpl;
    const qsizetype at = reference.indexOf("^FD");
    ASSERT_GE(at, 0) << zpl.constData();
    reference.replace(at, reference.indexOf("^FS", at) - at, "^FH^FD" + coded);
    ASSERT_NE(reference, zpl);
    QString skip;
    const QList<QImage> images = render(zpl + reference, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 2);
    EXPECT_FALSE(inkBands(images[0], 0, images[0].width()).isEmpty());
    EXPECT_EQ(images[0], images[1]) << zpl.constData();
}

// Line breaks of a memo become the field block's own ("\&"): each line
// prints on a line of its own; the break that ends the text adds no line.
TEST(ZplRenderer, MemoLinesPrintOnLinesOfTheirOwn)
{
    const QByteArray zpl = memoLabel(QStringLiteral("one\r\ntwo\r\n"), QStringLiteral("^CI28"), 60);
    EXPECT_TRUE(zpl.contains("^FDone\\&two^FS")) << zpl.constData();
    const QByteArray single = memoLabel(QStringLiteral("one"), QStringLiteral("^CI28"), 60);
    QString skip;
    const QList<QImage> images = render(zpl + single, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 2);
    const auto two = inkBands(images[0], 0, images[0].width());
    const auto one = inkBands(images[1], 0, images[1].width());
    ASSERT_EQ(two.size(), 2) << zpl.constData();
    ASSERT_EQ(one.size(), 1);
    // The first line stands where a text of one line stands; the second below it.
    EXPECT_EQ(two[0], one[0]);
    EXPECT_GT(two[1].first, two[0].second);
}

// Non-ASCII text prints the same whatever character set the label selects:
// the filter declares UTF-8 when the commands choose no set, and converts
// to the set they choose. Without the declaration the printer misreads it.
TEST(ZplRenderer, TextPrintsTheSameInEveryCharacterSet)
{
    const QString text = QStringLiteral(u"Copper wire 2.5 mm\u00b2 \u00e4");
    const QStringList codePages = {QStringLiteral("^PW464^LS0"), QStringLiteral("^CI28^PW464^LS0"),
                                   QStringLiteral("^CI27^PW464^LS0"), QStringLiteral("^PW464^CI0^LS0"),
                                   QStringLiteral("^CI13^PW464^LS0")};
    QByteArray zpl;
    for (const QString &cp : codePages)
        zpl += memoLabel(text, cp);
    // The default's label as it was before: no character set at all.
    QByteArray undeclared = memoLabel(text, QStringLiteral("^PW464^LS0"));
    undeclared.replace("^XA^CI28", "^XA");
    QString skip;
    const QList<QImage> images = render(zpl + undeclared, 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), codePages.size() + 1);
    for (int i = 1; i < codePages.size(); ++i)
        EXPECT_EQ(images[i], images[0]) << codePages[i].toStdString();
    EXPECT_NE(images.last(), images[0]);
}

// A bitmap label draws the characters its memo's font lacks with the fonts
// that have them: every line has ink, and not the empty boxes a line of
// characters no font has draws.
TEST(ZplRenderer, BitmapMemoDrawsCharactersItsFontLacks)
{
    const QStringList words = {QStringLiteral(u"Zażółć"), QStringLiteral(u"مرحبا"), QStringLiteral(u"中文"),
                               QStringLiteral(u"ひらがな"), QStringLiteral(u"😀")};
    auto label = [](const QStringList &lines) {
        TvdxReportPage page;
        setPage(page, 378, 227);
        TvdxMemoView m;
        m.SetBounds(10, 10, 300, 200);
        m.SetParentFont(false);
        m.Font()->SetName(QStringLiteral("Arial"));
        m.Font()->SetHeight(-20);
        m.SetText(lines.join(QStringLiteral("\r\n")));
        TvdxZPLExport f(nullptr, true);
        return exportPages(f, page, {{&m}});
    };
    // The same lines, each character a code point of the private use planes.
    QStringList boxes;
    for (const QString &w : words)
        boxes.append(QString(w.toUcs4().size(), QChar(0xE000)));
    QString skip;
    const QList<QImage> images = render(label(words) + label(boxes), 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 2);
    const auto bands = inkBands(images[0], 0, images[0].width());
    const auto boxBands = inkBands(images[1], 0, images[1].width());
    ASSERT_EQ(bands.size(), words.size());
    ASSERT_EQ(boxBands.size(), words.size());
    for (qsizetype i = 1; i < words.size(); ++i) {
        int differing = 0;
        for (int y = std::min(bands[i].first, boxBands[i].first); y <= std::max(bands[i].second, boxBands[i].second); ++y)
            for (int x = 0; x < images[0].width(); ++x)
                differing += (qGray(images[0].pixel(x, y)) < 128) != (qGray(images[1].pixel(x, y)) < 128);
        EXPECT_GT(differing, 40) << qPrintable(words[i]);
    }
}

// A bitmap label draws the marks its memo's face lacks (the URW faces have
// none) with their letters from the face standing in for them: the label is
// the one of the same text in that face.
TEST(ZplRenderer, BitmapMemoDrawsMarksItsFontLacks)
{
    const QString text = QStringLiteral(u"Z\u0303 n\u0308 q\u0323\u0307 e\u030A x\u0327");
    const QString urw = QStringLiteral("Nimbus Sans");
    if (MapFontFamily(urw) != urw)
        GTEST_SKIP() << "Nimbus Sans is not installed";
    const QString standIn = FallbackFamily(urw, 400, false, U'\u0303');
    ASSERT_FALSE(standIn.isEmpty());
    auto label = [&](const QString &family, const QString &line) {
        TvdxReportPage page;
        setPage(page, 378, 227);
        TvdxMemoView m;
        m.SetBounds(10, 10, 300, 60);
        m.SetParentFont(false);
        m.Font()->SetName(family);
        m.Font()->SetHeight(-30);
        // Room above the line, which the marks over it reach beyond.
        m.SetVAlign(TvdxCustomMemoView::vaCenter);
        m.SetText(line);
        TvdxZPLExport f(nullptr, true);
        return exportPages(f, page, {{&m}});
    };
    QString bare = text;
    bare.remove(QRegularExpression(QStringLiteral("\\p{Mn}")));
    QString skip;
    const QList<QImage> images = render(label(urw, text) + label(standIn, text) + label(standIn, bare), 100, 60, 8, skip);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(images.size(), 3);
    // Dark pixels that differ, the two inks put one on the other (each
    // face sets its own baseline).
    auto differing = [](const QImage &a, const QImage &b) {
        auto box = [](const QImage &img) {
            QRect r;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 128)
                        r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
            return r;
        };
        const QRect ra = box(a), rb = box(b);
        const QPoint shift = rb.topLeft() - ra.topLeft();
        int n = 0;
        for (int y = ra.top(); y <= ra.bottom(); ++y)
            for (int x = ra.left(); x <= ra.right(); ++x) {
                const QPoint p = QPoint(x, y) + shift;
                const bool inB = b.rect().contains(p) && qGray(b.pixel(p)) < 128;
                n += (qGray(a.pixel(x, y)) < 128) != inB;
            }
        return n + std::abs(ra.width() - rb.width()) * ra.height();
    };
    EXPECT_LE(differing(images[0], images[1]), 10) << qPrintable(standIn);
    // The marks are there: the letters alone differ.
    EXPECT_GT(differing(images[1], images[2]), 100);
}
