// What readers make of an exported page, beside what Qt draws: the lines
// of text a reader extracts, a page drawn by poppler or mupdf, and the dark
// pixels ("ink") of a band of it, compared within a pixel or two.
#pragma once
#include "PdfExportTestUtil.h"
#include "platform/FontMap.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

namespace pdftest {

// What a reader gave back without the direction marks and embeddings that
// both readers put around right-to-left text, one line per entry.
inline QStringList readerLines(const QString &output)
{
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
    QString text = output;
    text.remove(marks);
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\\r\\n\\f]+")), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            lines << line.simplified();
    return lines;
}

// A page drawn at 144 dpi by poppler or mupdf; with what the reader said.
inline QImage drawn(const QString &pdf, bool mupdf, QString &said)
{
    const QString png = pdf + (mupdf ? QStringLiteral(".mu.png") : QStringLiteral(".pp"));
    const ToolResult r =
        mupdf ? runTool(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("144"),
                                                   QStringLiteral("-o"), png, pdf, QStringLiteral("1")})
              : runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
                                                     QStringLiteral("-singlefile"), pdf, png});
    // mupdf's build lacks colour management, which it says every time.
    said = r.output;
    said.remove(QRegularExpression(QStringLiteral("warning: ICC support is not available\\s*")));
    if (r.exitCode != 0)
        return QImage();
    return QImage(mupdf ? png : png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// One memo a row of a one-page template, as vd-export and vd-render take
// it: its font's family and style (bit 0 bold, bit 1 italic), its text, and
// further attributes of the memo ("RTLReading=\"True\" ").
struct MemoRow {
    QString family;
    int style = 0;
    QString text;
    QString attributes;
};

constexpr int kMemoHeight = 40, kMemoPitch = 44, kMemoWidth = 700;

// Where row I starts, in pixels at 96 dpi.
inline int memoTop(qsizetype i) { return 10 + kMemoPitch * int(i); }

inline QByteArray memoRowsTemplate(const QList<MemoRow> &rows)
{
    QString body;
    for (qsizetype i = 0; i < rows.size(); ++i)
        body += QStringLiteral(R"(<TvdxMemoView Name="Memo%1" Left="10" Top="%2" Width="%3" Height="%4" )"
                               R"(Font.Charset="1" Font.Color="0" Font.Height="-16" Font.Name="%5" Font.Style="%6" )"
                               R"(%7Text="%8"/>)")
                    .arg(i + 1)
                    .arg(memoTop(i))
                    .arg(kMemoWidth)
                    .arg(kMemoHeight)
                    .arg(rows[i].family)
                    .arg(rows[i].style)
                    .arg(rows[i].attributes, rows[i].text.toHtmlEscaped());
    const int height = memoTop(rows.size()) + 20;
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport Version="1" ReportOptions.Name="Rows">
  <TvdxReportPage Name="Page1" PaperWidth="200" PaperHeight="%1" PaperSize="256" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TvdxReportTitle Name="Title1" Height="%2" Left="0" Top="0" Width="740">
      %3
    </TvdxReportTitle>
  </TvdxReportPage>
</TvdxReport>
)")
        .arg(height * 25.4 / 96 + 5)
        .arg(height)
        .arg(body)
        .toUtf8();
}

struct Ink {
    QImage image;
    QRect box; // the dark pixels' extent
    int dark = 0;
};

inline bool isDark(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }

// The dark pixels of a band of rows.
inline Ink inkIn(const QImage &img, int top, int bottom)
{
    Ink ink;
    ink.image = img.copy(0, top, img.width(), bottom - top);
    for (int y = 0; y < ink.image.height(); ++y)
        for (int x = 0; x < ink.image.width(); ++x)
            if (isDark(ink.image, x, y)) {
                ++ink.dark;
                ink.box = ink.box.isNull() ? QRect(x, y, 1, 1) : ink.box.united(QRect(x, y, 1, 1));
            }
    return ink;
}

// The share of A's dark pixels that B, its ink put where A's is, has dark
// within two pixels: the same glyphs drawn a little bolder or lighter, or
// a pixel off, still cover each other.
inline double coveredBy(const Ink &a, const Ink &b, bool inPlace = false)
{
    if (a.dark == 0)
        return 0;
    const QPoint shift = inPlace ? QPoint() : b.box.topLeft() - a.box.topLeft();
    int covered = 0;
    for (int y = a.box.top(); y <= a.box.bottom(); ++y)
        for (int x = a.box.left(); x <= a.box.right(); ++x) {
            if (!isDark(a.image, x, y))
                continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const QPoint p = QPoint(x + dx, y + dy) + shift;
                    near = b.image.rect().contains(p) && isDark(b.image, p.x(), p.y());
                }
            covered += near;
        }
    return double(covered) / a.dark;
}

// The ink of what Draw paints in black on white, the text's origin given,
// the size of Size.
template <typename Draw>
Ink qtInkOf(QSize size, Draw draw)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::black);
        draw(p, QPointF(40, size.height() / 2.0));
    }
    return inkIn(img, 0, size.height());
}

// Text drawn by Qt with the installed font (style: bit 0 bold, bit 1
// italic) at the size the PDF writes (11.9 points for 12), at 144 dpi.
inline Ink qtTextInk(const QString &family, int style, const QString &text, QSize size)
{
    return qtInkOf(size, [&](QPainter &p, QPointF origin) {
        p.setFont(MakeQFont(family, 11.9 * 2, style & 1 ? 700 : 400, style & 2));
        p.drawText(origin, text);
    });
}

// The same from the font of FontFile, each character its cmap's glyph.
inline Ink qtTextInk(const QString &fontFile, const QString &text, QSize size)
{
    return qtInkOf(size, [&](QPainter &p, QPointF origin) {
        const QRawFont raw(fontFile, 11.9 * 2);
        QGlyphRun run;
        run.setRawFont(raw);
        const QList<quint32> glyphs = raw.glyphIndexesForString(text);
        QList<QPointF> at;
        QPointF pen;
        for (const QPointF &advance : raw.advancesForGlyphIndexes(glyphs)) {
            at.append(pen);
            pen += advance;
        }
        run.setGlyphIndexes(glyphs);
        run.setPositions(at);
        p.drawGlyphRun(origin, run);
    });
}

} // namespace pdftest
