// Element classes through the paint protocol: a recording canvas shows what
// each element asks of the canvas; the document canvas shows how paints and
// strokes become Qt pens and brushes.
#include "SvgRecordingCanvas.h"
#include "svg/vdSVGEnvironment.h"
#include "svg/vdSVGPaintServers.h"
#include "svg/vdSVGRoot.h"
#include "svg/vdSVGText.h"

#include "common/TestSupport.h"
#include "platform/QPainterCanvas.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <limits>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A document painted once on an image through the recording canvas.
struct Recorded {
    // The canvas class comes before the root, which is given its address. Members are destroyed in
    // reverse order, so the class outlives the root.
    SvgRecordingCanvasClass cls;
    TSVGRootObj root{&cls};
    QImage image{200, 200, QImage::Format_ARGB32_Premultiplied};

    // Loads and paints at once; afterwards the tests read the records and the element tree. The
    // image is cleared first because a new QImage has undefined contents, and the canvas goes away
    // at the end of the constructor, before the image does.
    explicit Recorded(const QString &svg)
    {
        image.fill(0);
        root.LoadFromText(svg);
        QPainterCanvas dc(image);
        root.PaintTo(dc);
    }
    std::vector<SvgCanvasRecord> paints() const { return cls.Of(QStringLiteral("paint")); }
    // Gives null when the id is unknown, when the element has no path and when the path is of
    // another class. The pointer belongs to the element and is good while this object lives.
    const TSVGGDIGraphicsPath *path(const char *id)
    {
        TSVGElementObj *e = root.FindByID(QString::fromLatin1(id));
        return e ? dynamic_cast<const TSVGGDIGraphicsPath *>(e->Path()) : nullptr;
    }
};

// The document is 200 by 200 without a view box, so user units match the pixels of the test image.
QString svg(const char *body) { return QStringLiteral("<svg width=\"200\" height=\"200\">") + QString::fromUtf8(body) + QStringLiteral("</svg>"); }

// The test locale of the switch cases; the system's comes back afterwards.
struct LocaleScope {
    explicit LocaleScope(const char *name) { TSVGEnvironment::SetLocaleName(QString::fromLatin1(name)); }
    ~LocaleScope() { TSVGEnvironment::SetLocaleName(QString()); }
};

// Builds a solid red PNG of the given size as a data address. With wrapped set, line breaks are
// put into the base64 text, as files with folded lines have them.
QString pngDataUrl(int w, int h, bool wrapped)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    QByteArray text = png.toBase64();
    // A break goes in after 20 characters. It is three characters long, so a step of 21 leaves 18
    // characters of text between breaks. The size is read anew in each round because the text
    // grows.
    if (wrapped)
        for (qsizetype i = 20; i < text.size(); i += 21)
            text.insert(i, "\r\n ");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(text);
}

} // namespace

// Reads the corner radii back from the outline: a missing radius or "auto" takes the other one,
// and both are limited to half the side. For rx="100" on a 40 by 20 rectangle that gives 20 and
// 10.
TEST(SvgElements, RectCornersFollowTheGivenRadius)
{
    struct Case {
        const char *rect;
        float firstX, cornerY;
    };
    const Case cases[] = {
        {R"(<rect id="r" width="40" height="20" rx="5"/>)", 5, 5},        // ry takes rx
        {R"(<rect id="r" width="40" height="20" ry="4"/>)", 4, 4},        // rx takes ry
        {R"(<rect id="r" width="40" height="20" rx="100"/>)", 20, 10},    // both limited to half the sides
        {R"(<rect id="r" width="40" height="20" rx="3" ry="auto"/>)", 3, 3},
    };
    for (const Case &c : cases) {
        Recorded r(svg(c.rect));
        const TSVGGDIGraphicsPath *p = r.path("r");
        ASSERT_NE(p, nullptr) << c.rect;
        // The checks below read the fifth point, so the outline must have that many.
        ASSERT_GE(p->Points().size(), 5u) << c.rect;
        // The outline starts on the top edge just after the left corner, so the x of its first
        // point is rx.
        EXPECT_FLOAT_EQ(p->Points()[0].X, c.firstX) << c.rect;
        // The top-right corner ends ry below the top on the right edge.
        EXPECT_FLOAT_EQ(p->Points()[4].X, 40) << c.rect;
        EXPECT_NEAR(p->Points()[4].Y, c.cornerY, 1e-4) << c.rect;
    }
    // rx 0 with ry 10: square corners.
    Recorded square(svg(R"(<rect id="r" width="40" height="20" rx="0" ry="10"/>)"));
    // Log() writes the number of points, a colon and then the points. Four points mean that no
    // corner curve was made, although ry is 10.
    EXPECT_EQ(square.path("r")->Log(), QStringLiteral("4: (0 0) (40 0) (40 20) (0 20) "));
}

// Separates two outcomes: a shape whose path exists but is empty, and one with no path at all.
TEST(SvgElements, ShapesWithoutSizePaintNothing)
{
    Recorded r(svg(R"(<circle id="c" r="0"/><ellipse id="e" rx="0" ry="5"/><polyline id="p1" points="5 5"/>
                     <polyline id="p0" points=""/><polygon id="t" points="0 0 10 0 10 10"/>)"));
    EXPECT_EQ(r.path("c")->Log(), QStringLiteral("0: "));
    EXPECT_FLOAT_EQ(r.root.FindByID(QStringLiteral("c"))->GetBounds().Width, 0);
    EXPECT_EQ(r.path("e")->Log(), QStringLiteral("0: "));
    EXPECT_EQ(r.path("p1")->Log(), QStringLiteral("0: "));
    // Asked of the element itself, since path() would also give null for an id that was not found.
    EXPECT_EQ(r.root.FindByID(QStringLiteral("p0"))->Path(), nullptr);
    // A polygon is closed: its outline list is the three points, painted once.
    EXPECT_EQ(r.path("t")->Log(), QStringLiteral("3: (0 0) (10 0) (10 10) "));
    EXPECT_EQ(r.paints().size(), 4u); // circle, ellipse, one-point polyline and polygon have paths
}

// The rectangle inside defs is not painted on its own and the use of a missing id paints nothing,
// so two paints remain. The x and y of the use arrive as the shift in e and f of the matrix.
TEST(SvgElements, UseDrawsTheReferencedElementShifted)
{
    Recorded r(svg(R"(<defs><rect id="r" width="5" height="5" fill="#00ff00"/></defs>
                     <use href="#r" x="10" y="3"/><use xlink:href="#r"/><use href="#missing" x="1"/>)"));
    const auto paints = r.paints();
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_FLOAT_EQ(paints[0].matrix.e, 10);
    EXPECT_FLOAT_EQ(paints[0].matrix.f, 3);
    EXPECT_EQ(paints[0].color.G, 255);
    EXPECT_FLOAT_EQ(paints[1].matrix.e, 0);
}

// A use may point to its own ancestor, to another use that points back, or to itself. These
// documents have to finish loading and painting within the clone budget.
TEST(SvgElements, UseCyclesAndExplosionsStop)
{
    // In the last document the levels multiply: l1 draws 10 rectangles, l2 100, and l5 100000, so
    // the three uses at the end would ask for 300000.
    const char *docs[] = {
        R"(<g id="a"><rect width="1" height="1"/><use href="#a"/></g>)",
        R"(<g id="a"><use href="#b"/></g><g id="b"><use href="#a" x="1"/></g>)",
        R"(<use id="u" href="#u"/>)",
        // Ten copies of ten copies of ... : the clone budget ends it.
        R"(<defs><g id="l0"><rect width="1" height="1"/></g>
           <g id="l1"><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/><use href="#l0"/></g>
           <g id="l2"><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/><use href="#l1"/></g>
           <g id="l3"><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/><use href="#l2"/></g>
           <g id="l4"><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/><use href="#l3"/></g>
           <g id="l5"><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/><use href="#l4"/></g></defs>
           <use href="#l5"/><use href="#l5"/><use href="#l5"/>)",
    };
    for (const char *d : docs) {
        Recorded r(svg(d));
        EXPECT_LE(r.paints().size(), TSVGRootObj::MaxClonedElements) << d;
    }
}

// Instances count against the budget as they are made: the whole tree stays
// within it, the cut is reported, and a document within it loses nothing.
TEST(SvgElements, UseExpansionStopsAtItsBudgetAndSaysSo)
{
    // Read from the source tree. The check that follows turns a missing file into a clear failure,
    // since an empty document would satisfy the limit below.
    const QByteArray bomb = vdtest::readFile(QStringLiteral(VD_SOURCE_DIR "/fuzz/corpus/fuzz_svg_render/use_bomb.svg"));
    ASSERT_FALSE(bomb.isEmpty());
    Recorded r(QString::fromUtf8(bomb));
    size_t elements = 0;
    // Walks the tree with a list of its own instead of recursion, counting the root and everything
    // below it.
    std::vector<TSVGElementObj *> work{&r.root};
    while (!work.empty()) {
        TSVGElementObj *e = work.back();
        work.pop_back();
        ++elements;
        for (int i = 0; i < e->Count(); ++i)
            work.push_back(e->GetItem(i));
    }
    // The extra 100 leaves room for the elements that are not clones, such as the root and what
    // the file itself contains.
    EXPECT_LE(elements, TSVGRootObj::MaxClonedElements + 100);
    // One message for the whole document, however many uses were cut short.
    ASSERT_EQ(r.root.Problems().size(), 1);
    EXPECT_TRUE(r.root.Problems()[0].contains(QStringLiteral("\"use\""))) << r.root.Problems()[0].toStdString();

    Recorded small(svg(R"(<defs><g id="l0"><rect width="1" height="1"/><rect x="2" width="1" height="1"/></g>
                          <g id="l1"><use href="#l0"/><use href="#l0" x="4"/></g></defs>
                          <use href="#l1"/><use href="#l1" y="4"/>)"));
    // Two rectangles, used twice in l1, which is itself used twice: 2 * 2 * 2 = 8.
    EXPECT_EQ(small.paints().size(), 8u);
    EXPECT_TRUE(small.root.Problems().isEmpty());
}

// A switch paints one child at most. The table shows how it chooses when the language is en-US.
TEST(SvgElements, SwitchShowsTheChildOfTheUsersLanguage)
{
    // Set before the first document is loaded, and in force until the test ends.
    LocaleScope locale("en-US");
    struct Case {
        const char *children;
        const char *shown;
    };
    // An exact match of language and region wins over an earlier child that matches the language
    // alone, and letter case does not count. An attribute may list several languages. "catch-all"
    // serves when nothing else fits, and without any fitting child the switch stays empty.
    const Case cases[] = {
        {R"(<rect id="de" systemLanguage="de" width="1" height="1"/><rect id="en" systemLanguage="en" width="2" height="2"/>)", "en"},
        {R"(<rect id="first" systemLanguage="fr, en-us" width="1" height="1"/><rect id="en" systemLanguage="en" width="2" height="2"/>)", "first"},
        {R"(<rect id="en" systemLanguage="en" width="1" height="1"/><rect id="exact" systemLanguage="EN-US" width="2" height="2"/>)", "exact"},
        {R"(<rect id="de" systemLanguage="de" width="1" height="1"/><rect id="all" systemLanguage="catch-all" width="2" height="2"/>)", "all"},
        {R"(<rect id="de" systemLanguage="de" width="1" height="1"/><rect id="fr" systemLanguage="fr" width="2" height="2"/>)", ""},
        // A child without conditions: the first one, unless a child before it matches.
        {R"(<rect id="first" width="1" height="1"/><rect id="second" width="2" height="2"/>)", "first"},
        {R"(<rect id="de" systemLanguage="de" width="1" height="1"/><rect id="plain" width="2" height="2"/><rect id="en" systemLanguage="en" width="3" height="3"/>)", "plain"},
        {R"(<rect id="en" systemLanguage="en" width="1" height="1"/><rect id="plain" width="2" height="2"/>)", "en"},
        {R"(<foreignObject><rect width="9" height="9"/></foreignObject><g id="g"><rect id="inG" width="2" height="2"/></g><rect id="r" width="3" height="3"/>)", "inG"},
        // Children that paint nothing take no part in the choice.
        {R"(<linearGradient id="lg"/><rect id="r" width="3" height="3"/><rect width="4" height="4"/>)", "r"},
    };
    for (const Case &c : cases) {
        Recorded r(svg((QByteArray("<switch>") + c.children + "</switch>").constData()));
        const auto paints = r.paints();
        // An empty name in the table means that nothing may be painted.
        if (!*c.shown) {
            EXPECT_TRUE(paints.empty()) << c.children;
            continue;
        }
        ASSERT_EQ(paints.size(), 1u) << c.children;
        // The records carry no ids, so the painted child is recognised by its outline. That is why
        // the rectangles within one case have different sizes.
        EXPECT_EQ(paints[0].path, r.path(c.shown)->Log()) << c.children;
    }
}

// An embedded picture without width and height takes its pixel size; with them it is fitted into
// the box according to preserveAspectRatio.
TEST(SvgElements, ImagesFromDataAddressesTakeTheirPixelSize)
{
    struct Case {
        QString attrs;
        TSingleBounds rect;
    };
    // The picture is 3 by 2 and the box 30 by 10. Fitting inside scales by min(10, 5) = 5, which
    // gives 15 by 10, centred at (30 - 15) / 2 = 7.5. With "slice" the larger factor 10 counts and
    // gives 30 by 20. The second case also has line breaks within its base64 text.
    const Case cases[] = {
        {QStringLiteral("href=\"%1\"").arg(pngDataUrl(3, 2, false)), {0, 0, 3, 2}},
        {QStringLiteral("x=\"5\" xlink:href=\"%1\"").arg(pngDataUrl(3, 2, true)), {5, 0, 3, 2}},
        // The picture keeps its proportions in the box unless told otherwise.
        {QStringLiteral("width=\"30\" height=\"10\" href=\"%1\"").arg(pngDataUrl(3, 2, false)), {7.5f, 0, 15, 10}},
        {QStringLiteral("width=\"30\" height=\"10\" preserveAspectRatio=\"none\" href=\"%1\"").arg(pngDataUrl(3, 2, false)),
         {0, 0, 30, 10}},
        {QStringLiteral("width=\"30\" height=\"10\" preserveAspectRatio=\"xMaxYMin slice\" href=\"%1\"")
             .arg(pngDataUrl(3, 2, false)),
         {0, 0, 30, 20}},
    };
    for (const Case &c : cases) {
        Recorded r(svg(QStringLiteral("<image %1/>").arg(c.attrs).toUtf8().constData()));
        const auto images = r.cls.Of(QStringLiteral("image"));
        // A failure message shows the first 60 characters only, because the data address is long.
        ASSERT_EQ(images.size(), 1u) << qPrintable(c.attrs.left(60));
        EXPECT_EQ(images[0].imageWidth, 3u);
        EXPECT_EQ(images[0].imageHeight, 2u);
        EXPECT_FLOAT_EQ(images[0].rect.X, c.rect.X);
        EXPECT_FLOAT_EQ(images[0].rect.Width, c.rect.Width);
        EXPECT_FLOAT_EQ(images[0].rect.Height, c.rect.Height);
    }
}

// Pictures may come from data addresses or from files below the base directory. The addresses in
// the table must give no picture and raise no exception, neither in painting nor in preparing.
TEST(SvgElements, ImagesFromElsewhereOrBrokenGiveNothing)
{
    vdtest::TempDir base, outside;
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(base.file(QStringLiteral("a.png"))));
    ASSERT_TRUE(img.save(outside.file(QStringLiteral("b.png"))));
    // The link itself lies in the base directory, but its target does not, so checking the name
    // alone would let it through.
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("b.png")), base.file(QStringLiteral("link.png"))));
    // Sets the base directory for this test and takes it back at the end, also when an ASSERT
    // leaves the test early. The setting is shared by the whole program, so a left-over value
    // would reach later tests.
    struct BaseScope {
        explicit BaseScope(const QString &d) { TSVGEnvironment::SetBaseDirectory(d); }
        ~BaseScope() { TSVGEnvironment::SetBaseDirectory(QString()); }
    } scope(base.path());
    // mid(22) cuts off "data:image/png;base64,", which is 22 characters long, so the upper-case
    // case has good picture data and differs in the letter case of the scheme.
    const QString hrefs[] = {
        QStringLiteral("data:image/png;charset=x;base64,iVBORw0KGgo="), // parameters before the marker
        QStringLiteral("data:image/png,plain"),                         // not base64
        QStringLiteral("data:image/png;base64,AAAA"),                  // not a picture
        QStringLiteral("data:image/png;base64,"),                      // nothing
        QStringLiteral("data:;base64,@"),                              // not base64 text
        QStringLiteral("data:image/png;base64,iVBO=Rw0"),              // text after the padding
        QStringLiteral("DATA:image/png;base64,") + pngDataUrl(2, 2, false).mid(22),
        outside.file(QStringLiteral("b.png")),                         // outside the base directory
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/b.png"),
        QStringLiteral("link.png"),                                    // a link that leads out
        QStringLiteral("http://example.invalid/a.png"),
        QStringLiteral("."),
    };
    for (const QString &h : hrefs) {
        Recorded r(svg(QStringLiteral("<image width=\"5\" height=\"5\" href=\"%1\"/>").arg(h).toUtf8().constData()));
        EXPECT_TRUE(r.cls.Of(QStringLiteral("image")).empty()) << qPrintable(h);
        // Preparing (what sizing a picture does) raises nothing either.
        TSVGRootObj root;
        root.LoadFromText(svg(QStringLiteral("<image href=\"%1\"/>").arg(h).toUtf8().constData()));
        EXPECT_NO_THROW(root.Prepare()) << qPrintable(h);
    }
    // The counterpart: a plain file name inside the base directory does load, so the refusals
    // above are not due to a base directory that was never set.
    Recorded inside(svg(R"(<image href="a.png"/>)"));
    const auto images = inside.cls.Of(QStringLiteral("image"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_FLOAT_EQ(images[0].rect.Width, 4);
}

// An image can show another SVG file, and here the file shows itself. Loading has to end and still
// leave the outer levels drawn.
TEST(SvgElements, DrawingsShownByImagesStopNestingAndCounting)
{
    vdtest::TempDir base;
    struct BaseScope {
        explicit BaseScope(const QString &d) { TSVGEnvironment::SetBaseDirectory(d); }
        ~BaseScope() { TSVGEnvironment::SetBaseDirectory(QString()); }
    } scope(base.path());
    // A drawing that shows itself twice at each level.
    const QByteArray self = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                            R"(<rect width="20" height="20" fill="blue"/>)"
                            R"(<image x="20" width="20" height="10" href="self.svg"/>)"
                            R"(<image x="20" y="10" width="20" height="10" href="self.svg"/></svg>)";
    QFile f(base.file(QStringLiteral("self.svg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(self), self.size());
    // Closed before loading, so that the whole text has been written to the file.
    f.close();
    TSVGRootObj root;
    root.LoadFromFile(base.file(QStringLiteral("self.svg")));
    EXPECT_GT(root.DrawingsLoaded(), 0);
    EXPECT_LE(root.DrawingsLoaded(), Tel_image::MaxDrawings);
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        // The inner block ends the canvas before the pixels are read.
        QPainterCanvas dc(image);
        root.PaintTo(dc);
    }
    // The first level is drawn: blue in the left half of the image's box.
    EXPECT_EQ(qBlue(image.pixel(25, 5)), 255);
    EXPECT_EQ(qAlpha(image.pixel(25, 5)), 255);
}

// Paints small documents and looks at single pixels, since caps and fill rules show in the covered
// area and not in the recorded calls.
TEST(SvgElements, CapsAndClipRulesCoverWhatTheyShould)
{
    const char *const dot = R"(<path d="M20 20 L20 20" stroke="black" stroke-width="10" stroke-linecap="%1"/>)";
    // The last part uses the raw string delimiter x because its text contains a parenthesis
    // followed by a quote, which would end a plain raw string.
    const char *const mixed = R"(<clipPath id="c"><path clip-rule="evenodd" d="M50 5 L79 95 L2 40 L98 40 L21 95 Z"/>)"
                              R"(<path d="M0 110 H100 V140 H0 Z M10 115 H40 V135 H10 Z"/></clipPath>)"
                              R"x(<rect width="200" height="200" fill="black" clip-path="url(#c)"/>)x";
    // With width 10 a cap reaches 5 from the point (20, 20). The pixel (24, 24) is about 5.7 away,
    // so it is outside the round cap but inside the square one. The dashes "0 20" start at x = 10
    // and put dots at 10, 30 and 50, so 40 falls into a gap. The clip shape covers x 0 to 100,
    // which leaves (150, 125) empty.
    const struct {
        QString body;
        int x, y;
        bool painted;
    } probes[] = {
        // A sub-path of no length: a dot with round caps, a square with square
        // caps (along the x axis), nothing with butt caps.
        {QString::fromLatin1(dot).arg(QLatin1String("round")), 20, 20, true},
        {QString::fromLatin1(dot).arg(QLatin1String("round")), 24, 24, false},
        {QString::fromLatin1(dot).arg(QLatin1String("square")), 24, 24, true},
        {QString::fromLatin1(dot).arg(QLatin1String("butt")), 20, 20, false},
        {QStringLiteral(R"(<path d="M20 20 Z" stroke="black" stroke-width="10" stroke-linecap="square"/>)"), 24, 16,
         true},
        // Dashes of no length show their caps, the gaps stay empty.
        {QStringLiteral(R"(<path d="M10 50 H190" stroke="black" stroke-width="10" stroke-linecap="round")"
                        R"( stroke-dasharray="0 20"/>)"),
         30, 50, true},
        {QStringLiteral(R"(<path d="M10 50 H190" stroke="black" stroke-width="10" stroke-linecap="round")"
                        R"( stroke-dasharray="0 20"/>)"),
         40, 50, false},
        // Children of a clip path with different rules: the star keeps its
        // even-odd hole, the frame of one direction has none.
        {QString::fromLatin1(mixed), 50, 55, false},
        {QString::fromLatin1(mixed), 50, 20, true},
        {QString::fromLatin1(mixed), 25, 125, true},
        {QString::fromLatin1(mixed), 150, 125, false},
    };
    for (const auto &p : probes) {
        TSVGRootObj root;
        root.LoadFromText(svg(p.body.toUtf8().constData()));
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        {
            QPainterCanvas dc(image);
            root.PaintTo(dc);
        }
        // Half coverage is the dividing line, so that softened edges do not decide the result.
        EXPECT_EQ(qAlpha(image.pixel(p.x, p.y)) > 128, p.painted) << qPrintable(p.body) << ' ' << p.x << ',' << p.y;
    }
}

// Follows a stroke in two steps: first what the element hands to the canvas, still in user units,
// then the Qt pen that the document canvas makes of it.
TEST(SvgElements, StrokeDataReachesTheCanvasAndBecomesAPen)
{
    Recorded r(svg(R"(<line x1="0" y1="0" x2="100" y2="0" stroke="red" stroke-width="2" stroke-dasharray="5,5"
                        stroke-dashoffset="3" stroke-linejoin="miter-clip" stroke-linecap="round"/>)"));
    const auto strokes = r.cls.Of(QStringLiteral("stroke"));
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FLOAT_EQ(strokes[0].stroke.Width, 2);
    EXPECT_EQ(strokes[0].stroke.Dash.Arr, (std::vector<float>{5, 5}));
    EXPECT_EQ(strokes[0].stroke.LineJoin, svg_miter_clip);
    EXPECT_EQ(strokes[0].stroke.LineCap, svg_round);

    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainterCanvas dc(img);
    TSVGGDIPCanvas canvas(dc);
    // The colour comes first because a stroke without a paint gives no pen.
    canvas.SetSolidColor(dtStroke, {255, 0, 0, 1});
    canvas.SetStroke(strokes[0].stroke);
    ASSERT_TRUE(canvas.Pen().has_value());
    // Qt counts dashes and their offset in pen widths.
    EXPECT_EQ(canvas.Pen()->dashPattern(), (QList<qreal>{2.5, 2.5}));
    EXPECT_DOUBLE_EQ(canvas.Pen()->dashOffset(), 1.5);
    EXPECT_EQ(canvas.Pen()->capStyle(), Qt::RoundCap);
    // QPen has no equivalent for these arcs and clipped miters here, so they share the plain miter
    // join.
    for (TSVGSpecificWord j : {svg_arcs, svg_miter_clip, svg_miter})
        EXPECT_EQ(TSVGGDIPCanvas::PenJoinOf(j), Qt::MiterJoin) << int(j);
    EXPECT_EQ(TSVGGDIPCanvas::PenJoinOf(svg_bevel), Qt::BevelJoin);
    EXPECT_EQ(TSVGGDIPCanvas::PenJoinOf(svg_round), Qt::RoundJoin);

    // No width, a negative one, or no stroke paint: nothing is stroked.
    for (float w : {0.0f, -1.0f}) {
        // The width has to be above zero; the colour set earlier is still in place, so the width
        // alone decides.
        TSVGStrokeData s;
        s.Width = w;
        canvas.SetStroke(s);
        EXPECT_FALSE(canvas.Pen().has_value()) << w;
    }
    // Dashes that are all zero have no length to repeat, and the line is drawn solid instead of
    // not at all.
    TSVGStrokeData zeros;
    zeros.Dash.Arr = {0, 0};
    canvas.SetStroke(zeros);
    ASSERT_TRUE(canvas.Pen().has_value());
    EXPECT_EQ(canvas.Pen()->style(), Qt::SolidLine);
}

// The dash offset repeats with its pattern: any offset, however large, is
// taken as its remainder (a huge one had the painter walk it dash by dash).
TEST(SvgElements, DashOffsetIsTakenWithinOnePattern)
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainterCanvas dc(img);
    TSVGGDIPCanvas canvas(dc);
    canvas.SetSolidColor(dtStroke, {255, 0, 0, 1});
    // 13 and -7 both have the remainder 3 within a pattern of 10, and 3 / 2 is 1.5 pen widths. 1e7
    // + 3 still fits a float exactly, so its remainder is 3 as well. An offset of a whole pattern
    // gives 0, and so do infinity and NaN.
    const struct {
        float offset;
        double penWidths; // width 2, pattern 5 5: one pattern is 10
    } cases[] = {{3, 1.5}, {13, 1.5}, {-7, 1.5}, {10, 0}, {1e7f + 3, 1.5},
                 {std::numeric_limits<float>::infinity(), 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto &c : cases) {
        TSVGStrokeData s;
        s.Width = 2;
        s.Dash.Arr = {5, 5};
        s.Dash.Offset = c.offset;
        canvas.SetStroke(s);
        ASSERT_TRUE(canvas.Pen().has_value());
        EXPECT_NEAR(canvas.Pen()->dashOffset(), c.penWidths, 1e-9) << c.offset;
    }
    TSVGStrokeData huge;
    huge.Width = 2;
    huge.Dash.Arr = {5, 5};
    // At this size a float no longer holds single units, so the exact remainder is not checked. It
    // only has to lie within one pattern, which is 10 / 2 = 5 pen widths.
    huge.Dash.Offset = 1e30f;
    canvas.SetStroke(huge);
    ASSERT_TRUE(canvas.Pen().has_value());
    EXPECT_GE(canvas.Pen()->dashOffset(), 0);
    EXPECT_LT(canvas.Pen()->dashOffset(), 5);
}

// Checks the colours, the fill rule and the order of the calls that one painted element makes on
// the canvas.
TEST(SvgElements, PaintsFollowTheProtocol)
{
    Recorded r(svg(R"x(<g opacity="0.5"><rect id="r" width="10" height="10" fill="blue" fill-opacity="0.5"
                       stroke="url(#none)" fill-rule="evenodd"/></g>)x"));
    const auto paints = r.paints();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].color.B, 255);
    // The opacity of the group and the fill opacity multiply: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(paints[0].color.Alpha, 0.25f);
    EXPECT_FLOAT_EQ(paints[0].strokeColor.Alpha, 0); // a reference to nothing paints nothing
    EXPECT_EQ(paints[0].fillRule, svg_evenodd);
    // Clip, transform, paints, stroke, paint, then the reset.
    QStringList ops;
    for (const SvgCanvasRecord &rec : r.cls.Records)
        ops << rec.op;
    // The two "solid" entries are the fill and the stroke; the stroke colour is passed on even
    // when it is transparent. No clip is set here, yet the clip is reset at the end.
    EXPECT_EQ(ops.join(u' '), QStringLiteral("transform solid solid stroke paint resettransform resetclip"));
}

// The clip of the group must be set first and the element's own clip intersected with it. In the
// other order the outer shape would replace the inner one.
TEST(SvgElements, ClipPathsNestFromTheOutermost)
{
    // The inner clip uses fractions of the element's box. With the box at (10, 10) and 20 by 20 in
    // size, 0.5 by 1 becomes 10 by 20, so x runs from 10 to 20 and y from 10 to 30.
    Recorded r(svg(R"x(<defs><clipPath id="outer"><rect width="50" height="50"/></clipPath>
                       <clipPath id="inner" clipPathUnits="objectBoundingBox"><rect width="0.5" height="1"/></clipPath></defs>
                     <g clip-path="url(#outer)"><rect id="r" x="10" y="10" width="20" height="20" clip-path="url(#inner)"/></g>)x"));
    QStringList clipOps;
    for (const SvgCanvasRecord &rec : r.cls.Records)
        if (rec.op == QLatin1String("clip") || rec.op == QLatin1String("intersect"))
            clipOps << rec.op + u' ' + rec.path;
    ASSERT_EQ(clipOps.size(), 2);
    EXPECT_EQ(clipOps[0], QStringLiteral("clip 4: (0 0) (50 0) (50 50) (0 50) "));
    // Half the width of the clipped element's box.
    EXPECT_EQ(clipOps[1], QStringLiteral("intersect 4: (10 10) (20 10) (20 30) (10 30) "));
}

// Checks where text stands: centred on its x for "middle", and a span starting where the run
// before it ended.
TEST(SvgElements, TextAnchorsAndContinuesAfterThePreviousRun)
{
    Recorded r(svg(R"(<text id="t" x="100" y="50" font-size="20" text-anchor="middle">Hello</text>
                     <text id="a" x="10" y="90" font-size="20">AB<tspan id="s">CD</tspan></text>)"));
    auto *t = dynamic_cast<TSVGCustomText *>(r.root.FindByID(QStringLiteral("t")));
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->TextWidth(), 10);
    const TSingleBounds tb = t->GetBounds();
    // The bounds are those of the glyph shapes, which differ a little from the advance widths used
    // for anchoring, hence the tolerance of 3.
    EXPECT_NEAR(tb.X + tb.Width / 2, 100, 3);
    EXPECT_LT(tb.Y + tb.Height, 56); // glyphs stand on the baseline
    auto *a = dynamic_cast<TSVGCustomText *>(r.root.FindByID(QStringLiteral("a")));
    auto *s = dynamic_cast<TSVGCustomText *>(r.root.FindByID(QStringLiteral("s")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(s, nullptr);
    // Text that has a span beside it is held in a child run of its own, so "AB" and the span are
    // two children.
    ASSERT_EQ(a->Count(), 2);
    auto *run = dynamic_cast<TSVGCustomText *>(a->GetItem(0));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->Text(), QStringLiteral("AB"));
    // The runs touch in the source: no space comes between them.
    EXPECT_EQ(s->Text(), QStringLiteral("CD"));
    // The text starts at x = 10, and the full width of the "AB" run is added to it.
    EXPECT_FLOAT_EQ(s->TextOrigin().X[0], 10 + run->TotalWidth());
}

namespace {

// The characters of a text element and its spans, in document order.
QString allText(TSVGElementObj *e)
{
    QString out;
    if (auto *t = dynamic_cast<TSVGCustomText *>(e))
        out += t->Text();
    for (int i = 0; i < e->Count(); ++i)
        out += allText(e->GetItem(i));
    return out;
}

} // namespace

// Runs are separated by a space just where the source has white space between them, wherever the
// tags stand.
TEST(SvgElements, TextRunsAreSpacedWhereTheSourceHasWhiteSpace)
{
    // White space on both sides of a tag counts as one space, as in "A <tspan> B", and at the
    // start and end of the whole text it is dropped. Line breaks with indentation between spans
    // count as a single space as well.
    struct Case {
        const char *text;
        const char *shown;
    } cases[] = {
        {"<text id='t'>Re<tspan>quests</tspan></text>", "Requests"},
        {"<text id='t'>Re<tspan fill='red'>qu</tspan>ests</text>", "Requests"},
        {"<text id='t'>Hello <tspan>world</tspan></text>", "Hello world"},
        {"<text id='t'>Hello<tspan>  world</tspan></text>", "Hello world"},
        {"<text id='t'><tspan>A</tspan> <tspan>B</tspan></text>", "A B"},
        {"<text id='t'><tspan>A</tspan><tspan>B</tspan></text>", "AB"},
        {"<text id='t'>\n  <tspan>A</tspan>\n  <tspan>B</tspan>\n</text>", "A B"},
        {"<text id='t'>A <tspan> B</tspan> <tspan>C</tspan>D</text>", "A B CD"},
        {"<text id='t'>x<tspan>y</tspan> z</text>", "xy z"},
    };
    for (const Case &c : cases) {
        TSVGRootObj root;
        root.LoadFromText(QStringLiteral("<svg>") + QString::fromLatin1(c.text) + QStringLiteral("</svg>"));
        TSVGElementObj *t = root.FindByID(QStringLiteral("t"));
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(allText(t), QString::fromLatin1(c.shown)) << c.text;
    }
}

namespace {

// The bounds of the glyphs of a text element and its spans.
TSingleBounds glyphBounds(TSVGElementObj *e)
{
    TSingleBounds b{};
    // Tells whether b holds a real box yet. Joining with the initial empty box would stretch the
    // result to the origin, and an empty path is skipped for the same reason.
    bool any = false;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(TSVGElementObj *)> visit = [&](TSVGElementObj *x) {
        if (auto *t = dynamic_cast<TSVGCustomText *>(x); t && t->Path() && !t->Path()->IsEmpty()) {
            b = any ? BoundsUnion(b, t->Path()->Bounds()) : t->Path()->Bounds();
            any = true;
        }
        for (int i = 0; i < x->Count(); ++i)
            visit(x->GetItem(i));
    };
    visit(e);
    return b;
}

} // namespace

// Lays out the same words twice, split into spans and in one piece, and compares the glyph boxes.
TEST(SvgElements, SpansLayOutAsOneRunOfText)
{
    // Split into spans, the text stands where it stands whole.
    struct Case {
        const char *split, *whole;
    } cases[] = {
        {"<text id='t' x='100' y='50' text-anchor='middle'>Re<tspan fill='red'>quests</tspan></text>",
         "<text id='t' x='100' y='50' text-anchor='middle'>Requests</text>"},
        {"<text id='t' x='100' y='50' text-anchor='end'>Re<tspan>qu</tspan>ests</text>",
         "<text id='t' x='100' y='50' text-anchor='end'>Requests</text>"},
        // A shift applies to the character it is given for, once.
        {"<text id='t' x='100' y='50' dx='5'>Re<tspan>quests</tspan></text>",
         "<text id='t' x='105' y='50'>Requests</text>"},
        // The lists of the text reach the characters of its spans.
        {"<text id='t' x='10' y='50' dx='0 0 10'>ab<tspan>cd</tspan></text>",
         "<text id='t' x='10' y='50' dx='0 0 10'>abcd</text>"},
        {"<text id='t' x='10 30' y='50'>ab<tspan>cd</tspan></text>", "<text id='t' x='10 30' y='50'>abcd</text>"},
        // A span with its own x starts a chunk of its own.
        {"<text id='t' y='50' text-anchor='end'><tspan x='100'>ab</tspan><tspan x='100' dy='20'>cd</tspan></text>",
         "<text id='t' y='50' text-anchor='end'><tspan x='100'>ab</tspan><tspan x='100' dy='20'>cd</tspan></text>"},
    };
    for (const Case &c : cases) {
        TSVGRootObj split, whole;
        // Both documents name the same font and size, so any difference comes from the layout.
        split.LoadFromText(QStringLiteral("<svg font-family='DejaVu Sans' font-size='20'>") + QString::fromLatin1(c.split)
                           + QStringLiteral("</svg>"));
        whole.LoadFromText(QStringLiteral("<svg font-family='DejaVu Sans' font-size='20'>") + QString::fromLatin1(c.whole)
                           + QStringLiteral("</svg>"));
        const TSingleBounds a = glyphBounds(split.FindByID(QStringLiteral("t")));
        const TSingleBounds b = glyphBounds(whole.FindByID(QStringLiteral("t")));
        // Two texts without glyphs would have equal boxes and pass, so there must be something to
        // compare.
        ASSERT_GT(b.Width, 10) << c.whole;
        EXPECT_NEAR(a.X, b.X, 0.5) << c.split;
        EXPECT_NEAR(a.X + a.Width, b.X + b.Width, 0.5) << c.split;
        EXPECT_NEAR(a.Y, b.Y, 0.5) << c.split;
    }
    // Chunks anchor apart: both end at x = 100.
    TSVGRootObj lines;
    // The two spans differ in length but share x = 100. If the text were anchored as one chunk,
    // they could not both end there.
    lines.LoadFromText(QStringLiteral("<svg font-family='DejaVu Sans' font-size='20'><text y='50' text-anchor='end'>"
                                      "<tspan id='a' x='100'>ab</tspan><tspan id='b' x='100' dy='20'>abcdef</tspan>"
                                      "</text></svg>"));
    for (const char *id : {"a", "b"}) {
        const TSingleBounds r = glyphBounds(lines.FindByID(QString::fromLatin1(id)));
        // The last glyph's shape ends a little before its advance width, so the right edge is only
        // near 100.
        EXPECT_NEAR(r.X + r.Width, 100, 2.5) << id;
    }
}

// The underline is painted before the glyphs and the line-through after them, so one lies below
// the letters and the other on top.
TEST(SvgElements, TextDecorationsPaintAroundTheGlyphs)
{
    Recorded r(svg(R"(<text x="10" y="50" font-size="20" text-decoration="underline line-through">Ab</text>)"));
    const auto paints = r.paints();
    ASSERT_EQ(paints.size(), 3u); // underline, glyphs, line-through
    // A decoration is a rectangle, so its outline log starts with four points.
    EXPECT_EQ(paints[0].path.left(3), QStringLiteral("4: "));
    EXPECT_EQ(paints[2].path.left(3), QStringLiteral("4: "));
    // The text before the first colon of the log is the number of points; letters need more than
    // two rectangles would.
    EXPECT_GT(paints[1].path.section(u':', 0, 0).toInt(), 8);
}

// Shows where the outer size comes from when width or height is missing: from the view box, or
// without one from the contents.
TEST(SvgElements, SizesComeFromWidthHeightAndViewBox)
{
    struct Case {
        const char *doc;
        float w, h;
    };
    // With width 200 and a view box of 100 by 50 the scale is 2, so the height becomes 100. With
    // neither size nor view box, the contents decide: they run from 10 to 110 in x and from 20 to
    // 110 in y, which gives 100 by 90.
    const Case cases[] = {
        {R"(<svg viewBox="0 0 24 24"/>)", 24, 24},
        {R"(<svg width="200" viewBox="0 0 100 50"/>)", 200, 100},
        {R"(<svg height="100" viewBox="0 0 100 50"/>)", 200, 100},
        {R"(<svg><rect x="10" y="20" width="30" height="40"/><circle cx="100" cy="100" r="10"/></svg>)", 100, 90},
        {R"(<svg width="50" height="60"/>)", 50, 60},
    };
    for (const Case &c : cases) {
        TSVGRootObj root;
        root.LoadFromText(QString::fromLatin1(c.doc));
        EXPECT_FLOAT_EQ(root.GetOuterWidth(), c.w) << c.doc;
        EXPECT_FLOAT_EQ(root.GetOuterHeight(), c.h) << c.doc;
    }
}

// Checks the scale and the offset that place a view box in the viewport.
TEST(SvgElements, AspectRatioPlacesTheViewBox)
{
    struct Case {
        const char *par;
        float scale, dx, dy;
    };
    // The view box is 200 by 100 and the viewport 100 by 100, so the factors are 0.5 and 1. "meet"
    // takes 0.5, which leaves 50 free in height: 25 above for Mid, 50 for Max. "slice" takes 1,
    // which makes the drawing 100 too wide and moves it by -50. "none" scales each axis by its own
    // factor, and a is the horizontal one.
    const Case cases[] = {
        {"xMidYMid meet", 0.5f, 0, 25},
        {"xMidYMid slice", 1, -50, 0},
        {"xMinYMax meet", 0.5f, 0, 50},
        {"none", 0.5f, 0, 0},
    };
    for (const Case &c : cases) {
        TSVGRootObj root;
        root.LoadFromText(QStringLiteral(R"(<svg width="100" height="100" viewBox="0 0 200 100" preserveAspectRatio="%1"/>)")
                              .arg(QLatin1String(c.par)));
        // Nothing is painted here, so the matrices have to be calculated by hand before
        // RootMatrix() is read.
        root.CalculateMatrices();
        const TSVGTransform m = root.RootMatrix();
        EXPECT_FLOAT_EQ(m.a, c.scale) << c.par;
        EXPECT_FLOAT_EQ(m.e, c.dx) << c.par;
        EXPECT_FLOAT_EQ(m.f, c.dy) << c.par;
    }
    // A view box of no width maps nothing: scale 1, no offset.
    TSVGRootObj flat;
    // With a width of 0 there is no factor to divide by. The origin of 5 in the view box is
    // ignored too, as the offset of 0 below shows.
    flat.LoadFromText(QStringLiteral(R"(<svg width="100" height="100" viewBox="5 5 0 10"/>)"));
    flat.CalculateMatrices();
    EXPECT_FLOAT_EQ(flat.RootMatrix().a, 1);
    EXPECT_FLOAT_EQ(flat.RootMatrix().e, 0);
}
