#include "platform/EmfPlayer.h"
#include "platform/EmfRecorderCanvas.h"
#include "platform/EmfRecords.h"
#include "platform/FontFallback.h"
#include "platform/FontMap.h"
#include "platform/QPainterCanvas.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// One word of each script the fallback must reach, in a font that has only
// the Latin, Greek and Cyrillic ones.
struct Script {
    const char *name;
    QString text;
    bool covered; // by Arial's own font
};
const Script kScripts[] = {
    {"Polish", QStringLiteral(u"Zażółć"), true},
    {"Greek", QStringLiteral(u"λόγος"), true},
    {"Cyrillic", QStringLiteral(u"Жук"), true},
    {"Arabic", QStringLiteral(u"مرحبا"), false},
    {"Chinese", QStringLiteral(u"中文"), false},
    {"Japanese", QStringLiteral(u"ひらがな"), false},
    {"Emoji", QStringLiteral(u"😀"), false},
};

QString memoText()
{
    QStringList words;
    for (const Script &s : kScripts)
        words.append(s.text);
    return words.join(u' ');
}

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

int inkPixels(const QImage &img, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 160;
    return n;
}

// Text at 40 pixels on a white image; the glyphs the canvas placed.
QImage drawText(const QString &family, const QString &text, TextPlacement *placed = nullptr)
{
    QImage img = blank(60 + 48 * int(text.size()), 70);
    QPainterCanvas c(img, 96);
    c.font().name = family;
    c.font().height = -40;
    c.SetBkMode(BkMode::Transparent);
    if (placed)
        *placed = c.PlaceText(10, 10, text, {});
    c.TextOut(10, 10, text);
    return img;
}

// The font's own empty box (glyph 0) at the same size.
QImage drawBox(const QString &family)
{
    QImage img = blank(108, 70);
    QPainter p(&img);
    QRawFont raw = RawFontFor(family, 400, false, 40);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({0});
    run.setPositions({QPointF(0, 0)});
    p.setPen(Qt::black);
    p.drawGlyphRun(QPointF(10, 10 + raw.ascent()), run);
    return img;
}

TEST(FontFallback, ScriptsTheFontLacksGetAFontThatHasThem)
{
    const QRawFont arial = RawFontFor(QStringLiteral("Arial"), 400, false, 40);
    for (const Script &s : kScripts) {
        const QList<FontRun> runs = FallbackRuns(arial, QStringLiteral("Arial"), 400, false, s.text);
        if (s.covered) {
            EXPECT_TRUE(runs.isEmpty()) << s.name;
            continue;
        }
        ASSERT_EQ(runs.size(), 1) << s.name;
        EXPECT_EQ(runs[0], (FontRun{0, int(s.text.size()), runs[0].family})) << s.name;
        const QRawFont stand = RawFontFor(runs[0].family, 400, false, 40);
        for (uint ch : s.text.toUcs4()) {
            EXPECT_TRUE(stand.supportsCharacter(ch)) << s.name << " in " << qPrintable(runs[0].family);
            // The same answer every time, for each character alone too.
            EXPECT_EQ(FallbackFamily(QStringLiteral("Arial"), 400, false, ch), runs[0].family) << s.name;
        }
    }
    // Bold asks for the same families' bold faces where they have them.
    EXPECT_FALSE(FallbackFamily(QStringLiteral("Arial"), 700, true, U'中').isEmpty());
}

// A face that has letters of a script without the tables to lay it out
// (a Grantha face holding Tamil letters, a Kaithi one Devanagari digits) is
// passed over for them, as Qt passes it over: the stand-in lays them out,
// whichever letter of the block is asked first. Letters that no face lays
// out stay with a face that has them.
TEST(FontFallback, LettersGoToAFaceThatLaysTheirScriptOut)
{
    const QString grantha = QStringLiteral("Noto Sans Grantha"), supplement = QStringLiteral("Noto Sans Tamil Supplement");
    if (MapFontFamily(grantha) != grantha || MapFontFamily(supplement) != supplement)
        GTEST_SKIP() << "the Noto fonts are not installed";
    EXPECT_TRUE(FamilyShapesCharacter(QStringLiteral("Noto Sans Tamil"), 400, false, U'\u0BB5'));
    EXPECT_FALSE(FamilyShapesCharacter(grantha, 400, false, U'\u0BB5'));
    EXPECT_TRUE(FamilyShapesCharacter(grantha, 400, false, U'a'));
    EXPECT_FALSE(FamilyShapesCharacter(QStringLiteral("Noto Sans Kaithi"), 400, false, U'\u0966'));

    // வ and ப first: letters a Grantha face has too.
    const QString consonants = QStringLiteral(u"வபகஙசஞடணதநமயரலழளறன");
    for (const QString &family : {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")})
        for (const QChar c : consonants) {
            const QString stand = FallbackFamily(family, 700, true, c.unicode());
            EXPECT_TRUE(RawFontFor(stand, 700, true, 40).supportsCharacter(c)) << qPrintable(stand);
            EXPECT_TRUE(FamilyShapesCharacter(stand, 700, true, c.unicode())) << qPrintable(stand);
        }

    // In the Grantha face, its Tamil letters and digits go to a Tamil face,
    // the space stays; the Tamil Supplement face keeps its own letters.
    const QString text = QStringLiteral(u"பவ ௦௧");
    const QList<FontRun> runs = FallbackRuns(RawFontFor(grantha, 400, false, 40), grantha, 400, false, text);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[1], (FontRun{2, 1, QString()}));
    EXPECT_FALSE(runs[0].family.isEmpty());
    EXPECT_EQ(runs[2].family, runs[0].family);
    EXPECT_TRUE(FamilyShapesCharacter(runs[0].family, 400, false, U'\u0BAA'));
    EXPECT_TRUE(FallbackRuns(RawFontFor(supplement, 400, false, 40), supplement, 400, false,
                             QString::fromUcs4(U"\U00011FC0\U00011FC1"))
                    .isEmpty());
}

TEST(FontFallback, NeutralAndUnknownCharactersStayWithTheirText)
{
    const QRawFont arial = RawFontFor(QStringLiteral("Arial"), 400, false, 40);
    for (char32_t ch : {U'\t', U'\u200D', U'\uFE0F', U'\u0301'})
        EXPECT_TRUE(IsFontNeutral(ch)) << int(ch);
    EXPECT_FALSE(IsFontNeutral(U'中'));
    // A code point of the private use planes: no font has it.
    const QString unknown = QString::fromUcs4(U"a\U0010FFFDb");
    EXPECT_TRUE(FallbackRuns(arial, QStringLiteral("Arial"), 400, false, unknown).isEmpty());
    // A variation selector after an emoji stays in the emoji's run.
    const QString heart = QString::fromUcs4(U"x\u2764\uFE0Fy");
    const QList<FontRun> runs = FallbackRuns(arial, QStringLiteral("Arial"), 400, false, heart);
    if (!runs.isEmpty()) {
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs[1].start, 1);
        EXPECT_EQ(runs[1].length, 2);
    }
}

// A joiner goes with the letter after it where that letter is another
// face's and the letter before it joins nothing after it (or there is none):
// shaped together, the joiner joins the letter. A cursive letter keeps the
// joiner after it.
TEST(FontFallback, AJoinerGoesWithTheLetterItJoins)
{
    const QRawFont c059 = RawFontFor(QStringLiteral("C059"), 400, false, 40);
    struct Case {
        QString text;
        QList<QPair<QString, bool>> runs; // text, and whether the face's own
    };
    const QList<Case> cases = {
        {QStringLiteral(u"\u200D\u0639\u200D"), {{QStringLiteral(u"\u200D\u0639\u200D"), false}}},
        {QStringLiteral(u"x\u200D\u0639"), {{QStringLiteral(u"x"), true}, {QStringLiteral(u"\u200D\u0639"), false}}},
        {QStringLiteral(u"\u0639\u200Dx"), {{QStringLiteral(u"\u0639\u200D"), false}, {QStringLiteral(u"x"), true}}},
        // A joiner between letters of one face stays where it is.
        {QStringLiteral(u"\u0639\u200D\u0639 x"), {{QStringLiteral(u"\u0639\u200D\u0639"), false}, {QStringLiteral(u" x"), true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QList<FontRun> runs = FallbackRuns(c059, QStringLiteral("C059"), 400, false, c.text);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(c.text.mid(runs[i].start, runs[i].length).toStdString(), c.runs[i].first.toStdString());
            EXPECT_EQ(runs[i].family.isEmpty(), c.runs[i].second);
        }
    }
}

// Combining marks a face lacks: a letter with marks its face does not have
// is drawn, with them, from the face that stands in for the first of them,
// where that face has the letter and all its marks (the URW faces have no
// combining marks, the CJK faces one or two; DejaVu Sans has no Tamil and
// no keycap); otherwise each missing mark alone comes from a face of its
// own. Marks the face has, and selectors, stay.
struct MarkCase {
    const char *family;
    int weight;
    bool italic;
    QString text;
    // The runs: for each, its text and whether it keeps the text's own face.
    QList<QPair<QString, bool>> runs; // empty: no run, the face has it all
};

const QList<MarkCase> &markCases()
{
    static const QList<MarkCase> cases = {
        {"Nimbus Sans", 400, false, QStringLiteral(u"Z\u0303"), {{QStringLiteral(u"Z\u0303"), false}}},
        {"Nimbus Roman", 700, false, QStringLiteral(u"n\u0308"), {{QStringLiteral(u"n\u0308"), false}}},
        {"Nimbus Mono PS", 400, true, QStringLiteral(u"q\u0323\u0307"), {{QStringLiteral(u"q\u0323\u0307"), false}}},
        {"C059", 400, false, QStringLiteral(u"e\u030A"), {{QStringLiteral(u"e\u030A"), false}}},
        {"P052", 400, false, QStringLiteral(u"x\u0327"), {{QStringLiteral(u"x\u0327"), false}}},
        {"Z003", 400, true, QStringLiteral(u"n\u0308"), {{QStringLiteral(u"n\u0308"), false}}},
        {"URW Bookman", 400, false, QStringLiteral(u"q\u0323\u0307"), {{QStringLiteral(u"q\u0323\u0307"), false}}},
        {"URW Gothic", 400, false, QStringLiteral(u"n\u0308"), {{QStringLiteral(u"n\u0308"), false}}},
        // The CJK face has the dot above but not the dot below.
        {"Noto Sans CJK JP", 400, false, QStringLiteral(u"aq\u0323\u0307"),
         {{QStringLiteral(u"a"), true}, {QStringLiteral(u"q\u0323\u0307"), false}}},
        // A lone virama goes with the space before it; one the text starts
        // with, alone.
        {"DejaVu Sans", 400, false, QStringLiteral(u"a \u0BCD"),
         {{QStringLiteral(u"a"), true}, {QStringLiteral(u" \u0BCD"), false}}},
        {"DejaVu Sans", 400, false, QStringLiteral(u"\u0BCDa"),
         {{QStringLiteral(u"\u0BCD"), false}, {QStringLiteral(u"a"), true}}},
        {"DejaVu Sans", 400, false, QStringLiteral(u"1\u20E3"), {{QStringLiteral(u"1\u20E3"), false}}},
        // No face that has the keycap has this ideograph: the keycap alone.
        {"Noto Sans CJK JP", 400, false, QStringLiteral(u"\u8A9E\u20E3"),
         {{QStringLiteral(u"\u8A9E"), true}, {QStringLiteral(u"\u20E3"), false}}},
        {"DejaVu Sans", 400, false, QStringLiteral(u"e\u0301\u0308"), {}},
        // A variation selector draws nothing: no face needs it.
        {"Nimbus Sans", 400, false, QStringLiteral(u"a\uFE0E"), {}},
    };
    return cases;
}

TEST(FontFallback, AMarkTheFaceLacksComesWithItsLetterFromAFaceThatHasIt)
{
    for (const MarkCase &c : markCases()) {
        const QString family = QString::fromLatin1(c.family);
        SCOPED_TRACE(std::string(c.family) + ": " + c.text.toStdString());
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        const QRawFont raw = RawFontFor(family, c.weight, c.italic, 40);
        const QList<FontRun> runs = FallbackRuns(raw, family, c.weight, c.italic, c.text);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const QString text = c.text.mid(runs[r].start, runs[r].length);
            EXPECT_EQ(text.toStdString(), c.runs[r].first.toStdString());
            EXPECT_EQ(runs[r].family.isEmpty(), c.runs[r].second) << qPrintable(runs[r].family);
            // The face a run goes to has every character it draws.
            const QRawFont face = runs[r].family.isEmpty() ? raw : RawFontFor(runs[r].family, c.weight, c.italic, 40);
            for (const uint ch : text.toUcs4())
                EXPECT_TRUE(ch == ' ' || face.supportsCharacter(ch)) << qPrintable(runs[r].family) << " lacks " << ch;
        }
    }
}

// The canvas draws such a letter as the face standing in draws it, marks and
// all: not the letter alone, nor with empty boxes.
TEST(FontFallback, CanvasDrawsTheMarksTheFaceLacks)
{
    for (const MarkCase &c : markCases()) {
        if (c.runs.size() != 1)
            continue;
        const QString family = QString::fromLatin1(c.family);
        SCOPED_TRACE(std::string(c.family) + ": " + c.text.toStdString());
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        // The face standing in for the first mark.
        const QString standIn = FallbackFamily(family, c.weight, c.italic, c.text.toUcs4().value(1));
        ASSERT_FALSE(standIn.isEmpty());
        auto draw = [&](const QString &face, const QString &text) {
            QImage img = blank(200, 90);
            QPainterCanvas canvas(img, 96);
            canvas.font().name = face;
            canvas.font().height = -40;
            canvas.font().weight = c.weight;
            canvas.font().italic = c.italic;
            canvas.SetBkMode(BkMode::Transparent);
            canvas.SetTextAlign(TA_BASELINE);
            canvas.TextOut(60, 60, text);
            return img;
        };
        auto differing = [](const QImage &a, const QImage &b) {
            int n = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    n += (qGray(a.pixel(x, y)) < 160) != (qGray(b.pixel(x, y)) < 160);
            return n;
        };
        const QImage drawn = draw(family, c.text);
        EXPECT_LE(differing(drawn, draw(standIn, c.text)), 4);
        // The marks have ink of their own.
        EXPECT_GT(differing(drawn, draw(standIn, c.text.left(1))), 20);
    }
}

// A mark stands on its letter where the face's positioning (or, where it
// has none, the shaping's own) puts it: above the letter, clear of it and
// within its width; not beside it at the letter's advance, nor inside a
// capital at the height of a small letter. So where the face has the mark,
// and where a face standing in draws the letter with it.
struct MarkPlace {
    const char *family;
    int weight;
    bool italic;
    QString text; // a letter and a mark above it
};
const MarkPlace kMarkPlaces[] = {
    {"Liberation Sans", 400, false, QStringLiteral(u"Z\u0303")},
    {"Liberation Sans", 400, false, QStringLiteral(u"O\u0308")},
    {"Liberation Sans", 700, false, QStringLiteral(u"n\u0308")},
    {"Liberation Serif", 400, true, QStringLiteral(u"Z\u0303")},
    {"DejaVu Sans", 400, false, QStringLiteral(u"Z\u0303")},
    {"DejaVu Sans", 400, false, QStringLiteral(u"e\u030A")},
    {"DejaVu Sans", 700, false, QStringLiteral(u"A\u0308")},
    {"Nimbus Sans", 400, false, QStringLiteral(u"Z\u0303")},
    {"Nimbus Roman", 700, true, QStringLiteral(u"Z\u0303")},
    {"C059", 400, false, QStringLiteral(u"e\u030A")},
};

TEST(FontFallback, CanvasSetsAMarkAboveItsLetter)
{
    for (const MarkPlace &c : kMarkPlaces) {
        const QString family = QString::fromLatin1(c.family);
        SCOPED_TRACE(std::string(c.family) + (c.weight > 400 ? " bold" : "") + (c.italic ? " italic: " : ": ")
                     + c.text.toStdString());
        if (MapFontFamily(family) != family)
            GTEST_SKIP() << c.family << " is not installed";
        // The letter alone, from the face that draws it with the mark.
        const char32_t mark = c.text.toUcs4().value(1);
        const QString letterFace = RawFontFor(family, c.weight, c.italic, 40).supportsCharacter(mark)
                                       ? family
                                       : FallbackFamily(family, c.weight, c.italic, mark);
        ASSERT_FALSE(letterFace.isEmpty());
        auto draw = [&](const QString &face, const QString &text) {
            QImage img = blank(200, 120);
            QPainterCanvas canvas(img, 96);
            canvas.font().name = face;
            canvas.font().height = -40;
            canvas.font().weight = c.weight;
            canvas.font().italic = c.italic;
            canvas.SetBkMode(BkMode::Transparent);
            canvas.SetTextAlign(TA_BASELINE);
            canvas.TextOut(60, 80, text);
            return img;
        };
        const QImage letter = draw(letterFace, c.text.left(1)), both = draw(family, c.text);
        auto dark = [](const QImage &img, int x, int y) { return img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 160; };
        QRect letterBox, markBox;
        int markInk = 0;
        for (int y = 0; y < both.height(); ++y)
            for (int x = 0; x < both.width(); ++x) {
                if (dark(letter, x, y))
                    letterBox |= QRect(x, y, 1, 1);
                if (!dark(both, x, y))
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = dark(letter, x + dx, y + dy);
                if (!near) {
                    markBox |= QRect(x, y, 1, 1);
                    ++markInk;
                }
            }
        ASSERT_GT(markInk, 10);
        EXPECT_LT(markBox.bottom(), letterBox.top()) << "the mark reaches into the letter";
        EXPECT_GE(markBox.center().x(), letterBox.left()) << "the mark stands beside the letter";
        EXPECT_LE(markBox.center().x(), letterBox.right()) << "the mark stands beside the letter";
    }
}

TEST(FontFallback, CanvasMeasuresAndDrawsEveryCharacter)
{
    const QString family = QStringLiteral("Arial");
    const QImage box = drawBox(family);
    ASSERT_GT(inkPixels(box, box.rect()), 20);
    for (const Script &s : kScripts) {
        TextPlacement tp;
        const QImage img = drawText(family, s.text, &tp);
        EXPECT_FALSE(tp.glyphs.contains(0u)) << s.name;
        EXPECT_EQ(tp.fallbackFamilies.isEmpty(), s.covered) << s.name;
        // Each character has ink of its own, and not the box's.
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainterCanvas measure(probe, 96);
        measure.font().name = family;
        measure.font().height = -40;
        const QList<int> adv = measure.CharAdvances(s.text);
        int x = 10;
        for (qsizetype i = 0; i < s.text.size(); ++i) {
            if (adv[i] == 0)
                continue;
            EXPECT_GT(adv[i], 5) << s.name << " unit " << i;
            const QRect cell(x, 10, adv[i], 50);
            EXPECT_GT(inkPixels(img, cell), 10) << s.name << " unit " << i;
            x += adv[i];
        }
        if (!s.covered) {
            // Not the box: the first character's cell differs from it.
            int differing = 0;
            for (int yy = 0; yy < 70; ++yy)
                for (int xx = 0; xx < 48; ++xx)
                    differing += (qGray(img.pixel(10 + xx, yy)) < 160) != (qGray(box.pixel(10 + xx, yy)) < 160);
            EXPECT_GT(differing, 30) << s.name;
        }
    }
}

QList<QString> recordedFontNames(const QByteArray &emf)
{
    QList<QString> names;
    for (qsizetype at = 0; at + 8 <= emf.size();) {
        const quint32 type = qFromLittleEndian<quint32>(emf.constData() + at);
        const quint32 size = qFromLittleEndian<quint32>(emf.constData() + at + 4);
        if (size < 8)
            break;
        if (type == emf::EMR_EXTCREATEFONTINDIRECTW && size >= 12 + 28 + 64) {
            QString name;
            for (int i = 0; i < 32; ++i) {
                const char16_t c = qFromLittleEndian<quint16>(emf.constData() + at + 12 + 28 + 2 * i);
                if (!c)
                    break;
                name += QChar(c);
            }
            names.append(name);
        }
        at += size;
    }
    return names;
}

TEST(FontFallback, MetafileRecordsTheStandInFontsAndReplaysTheSame)
{
    const QString text = memoText();
    auto draw = [&](Canvas &c) {
        c.font().name = QStringLiteral("Arial");
        c.font().height = -30;
        c.SetBkMode(BkMode::Transparent);
        c.TextOut(10, 10, text);
        c.TextOut(10, 60, QStringLiteral("plain"));
    };
    const int w = 40 * int(text.size()), h = 110;
    QImage direct = blank(w, h);
    {
        QPainterCanvas c(direct, 96);
        draw(c);
    }
    EmfRecorderCanvas rec(w, h);
    draw(rec);
    const QByteArray emf = rec.finish();
    const QList<QString> names = recordedFontNames(emf);
    const QRawFont arial = RawFontFor(QStringLiteral("Arial"), 400, false, 30);
    const QList<FontRun> runs = FallbackRuns(arial, QStringLiteral("Arial"), 400, false, text);
    ASSERT_GE(runs.size(), 3);
    for (const FontRun &r : runs)
        EXPECT_TRUE(names.contains(r.family.isEmpty() ? QStringLiteral("Arial") : r.family)) << qPrintable(r.family);
    QImage replay = blank(w, h);
    {
        QPainterCanvas c(replay, 96);
        EmfPlayer::Play(c, emf, TRect(0, 0, w, h));
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool a = qGray(direct.pixel(x, y)) < 160, b = qGray(replay.pixel(x, y)) < 160;
            differing += a != b;
            inked += a;
        }
    EXPECT_GT(inked, 500);
    if (qEnvironmentVariableIsSet("VD_FALLBACK_SHOTS")) {
        direct.save(QStringLiteral("/tmp/fbx/direct.png"));
        replay.save(QStringLiteral("/tmp/fbx/replay.png"));
    }
    EXPECT_LT(differing, inked / 20);
}

} // namespace
