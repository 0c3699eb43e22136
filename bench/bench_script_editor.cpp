// The code editor against Qt's own text editor with a syntax highlighter of
// the same rules (keywords, both comment kinds, strings, numbers), offscreen,
// on a generated 10,000-line script. Each benchmark times both in the same
// iteration and reports our time, the peer's and their ratio (ours / peer,
// below 1 is faster): load and first paint, highlight all, paint a 1000 x 700
// window at line 5,000, type a character at line 10 and repaint; the last two
// for the whole window and for the text area alone.
#include "designer/scripteditor/vdxSynMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <benchmark/benchmark.h>

namespace {

QString benchScript()
{
    static const QString text = [] {
        QStringList l;
        l << QStringLiteral("var");
        for (int i = 0; i < 10000 - 3; ++i) {
            switch (i % 5) {
            case 0: l << QStringLiteral("  x%1 := %1 + $1F; // counter %1").arg(i); break;
            case 1: l << QStringLiteral("  if s%1 = 'text %1' then { note }").arg(i); break;
            case 2: l << QStringLiteral("  begin ShowMessage('Line ' + IntToStr(%1)); end;").arg(i); break;
            case 3: l << QStringLiteral("  (* block %1 *) y := y * 2.5E3;").arg(i); break;
            default: l << QStringLiteral("  while k < %1 do Inc(k);").arg(i); break;
            }
        }
        l << QStringLiteral("begin") << QStringLiteral("end.");
        return l.join(QStringLiteral("\r\n"));
    }();
    return text;
}

class PascalHighlighter : public QSyntaxHighlighter {
public:
    explicit PascalHighlighter(QTextDocument *doc) : QSyntaxHighlighter(doc)
    {
        keyword.setFontWeight(QFont::Bold);
        comment.setForeground(QColor(0, 0, 128));
        comment.setFontItalic(true);
        string.setForeground(QColor(0, 0, 128));
        number.setForeground(QColor(0, 128, 0));
        keywords = QRegularExpression(QStringLiteral(
            "\\b(and|array|begin|break|case|const|continue|div|do|downto|else|end|except|exit|finally|for|function|"
            "goto|if|in|is|label|mod|not|of|or|procedure|program|repeat|shl|shr|then|to|try|until|uses|var|while|"
            "with|xor)\\b"),
            QRegularExpression::CaseInsensitiveOption);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
        }
        static const QRegularExpression num(QStringLiteral("\\$[0-9A-Fa-f]+|\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?"));
        for (auto it = num.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), number);
        }
        static const QRegularExpression str(QStringLiteral("'[^']*'"));
        for (auto it = str.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), string);
        }
        static const QRegularExpression line(QStringLiteral("//.*$"));
        if (const auto m = line.match(text); m.hasMatch())
            setFormat(int(m.capturedStart()), int(m.capturedLength()), comment);
        // Block comments { } and (* *), carried across lines by the block state.
        int start = previousBlockState() == 1 ? 0 : -1;
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            if (start < 0) {
                if (text.at(i) == QLatin1Char('{')) {
                    start = i;
                    ++i;
                } else if (text.at(i) == QLatin1Char('(') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
                    start = i;
                    i += 2;
                } else {
                    ++i;
                }
            } else if (text.at(i) == QLatin1Char('}')) {
                setFormat(start, i - start + 1, comment);
                start = -1;
                ++i;
            } else if (text.at(i) == QLatin1Char('*') && i + 1 < n && text.at(i + 1) == QLatin1Char(')')) {
                setFormat(start, i - start + 2, comment);
                start = -1;
                i += 2;
            } else {
                ++i;
            }
        }
        if (start >= 0)
            setFormat(start, n - start, comment);
        setCurrentBlockState(start >= 0 ? 1 : 0);
    }

private:
    QTextCharFormat keyword, comment, string, number;
    QRegularExpression keywords;
};

// The peer: Qt's plain text editor in the same size and font, its
// highlighter colouring by the same rules. Qt colours every line when the
// text is set, ours the lines it shows (BM_HighlightAll times every line on
// both sides); each paints the same screen.
struct Peer {
    QPlainTextEdit edit;
    std::unique_ptr<PascalHighlighter> hl;
    Peer()
    {
        edit.resize(1000, 700);
        QFont f(QStringLiteral("Courier New"), 10);
        edit.setFont(f);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.show();
    }
    void load(const QString &text)
    {
        hl.reset();
        edit.setPlainText(text);
        hl = std::make_unique<PascalHighlighter>(edit.document());
        hl->rehighlight();
    }
};

struct Ours {
    TvdxSyntaxMemo memo;
    Ours()
    {
        memo.resize(1000, 700);
        memo.SetSyntax(QStringLiteral("VevuvaRirivo"));
        memo.show();
    }
};

// Paints the whole widget into an image now (an offscreen window is never
// exposed, so an update alone paints nothing).
QImage &paintImage()
{
    static QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paintNow(QWidget &w) { w.render(&paintImage()); }

// With VD_BENCH_SHOTS set to a folder, the screens both sides paint are saved
// there, to check that they paint the same lines at the same size.
void saveShot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("VD_BENCH_SHOTS");
    if (dir.isEmpty())
        return;
    paintNow(w);
    paintImage().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Lets both sides lay out their scroll bars as they would on a screen (an
// offscreen window does so only from its event loop).
void settle() { QApplication::processEvents(); }

// Argument 0: the whole window, scroll bars included; 1: the text area only,
// which is what a repaint after scrolling or typing actually redraws.
QWidget &screenOf(const benchmark::State &state, QAbstractScrollArea &w)
{
    return state.range(0) ? *w.viewport() : static_cast<QWidget &>(w);
}

void report(benchmark::State &state, double oursNs, double peerNs, int n)
{
    state.counters["ours_ms"] = oursNs / n / 1e6;
    state.counters["peer_ms"] = peerNs / n / 1e6;
    state.counters["ratio"] = peerNs > 0 ? oursNs / peerNs : 0;
}

void BM_LoadAndFirstPaint(benchmark::State &state)
{
    const QString text = benchScript();
    // Once before, both: the first editor of the process (fonts, styles)
    // would otherwise weigh on ours, which is timed first.
    {
        Ours o;
        Peer p;
        o.memo.SetText(text);
        paintNow(o.memo);
        p.load(text);
        paintNow(p.edit);
    }
    double ours = 0, peer = 0;
    int n = 0;
    for (auto _ : state) {
        Ours o;
        Peer p;
        QElapsedTimer t;
        t.start();
        o.memo.SetText(text);
        paintNow(o.memo);
        ours += double(t.nsecsElapsed());
        t.restart();
        p.load(text);
        paintNow(p.edit);
        peer += double(t.nsecsElapsed());
        ++n;
    }
    report(state, ours, peer, n);
}
BENCHMARK(BM_LoadAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HighlightAll(benchmark::State &state)
{
    const QString text = benchScript();
    Ours o;
    Peer p;
    o.memo.SetText(text);
    p.edit.setPlainText(text);
    double ours = 0, peer = 0;
    int n = 0;
    for (auto _ : state) {
        o.memo.InvalidateSyntax(1);
        QElapsedTimer t;
        t.start();
        o.memo.EnsureSyntax(int(o.memo.Lines().size()) - 1);
        ours += double(t.nsecsElapsed());
        p.hl.reset();
        t.restart();
        p.hl = std::make_unique<PascalHighlighter>(p.edit.document());
        p.hl->rehighlight(); // every block, now
        peer += double(t.nsecsElapsed());
        ++n;
    }
    report(state, ours, peer, n);
}
BENCHMARK(BM_HighlightAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaintScreenAtLine5000(benchmark::State &state)
{
    const QString text = benchScript();
    Ours o;
    Peer p;
    o.memo.SetText(text);
    p.load(text);
    o.memo.SetPos(1, 5000);
    p.edit.setTextCursor(QTextCursor(p.edit.document()->findBlockByNumber(4999)));
    p.edit.centerCursor();
    settle();
    QWidget &ow = screenOf(state, o.memo), &pw = screenOf(state, p.edit);
    paintNow(ow);
    paintNow(pw);
    double ours = 0, peer = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        paintNow(ow);
        ours += double(t.nsecsElapsed());
        t.restart();
        paintNow(pw);
        peer += double(t.nsecsElapsed());
        ++n;
    }
    report(state, ours, peer, n);
    saveShot(ow, state.range(0) ? "paint-text-ours" : "paint-ours");
    saveShot(pw, state.range(0) ? "paint-text-peer" : "paint-peer");
}
BENCHMARK(BM_PaintScreenAtLine5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_TypeAtLine10(benchmark::State &state)
{
    const QString text = benchScript();
    Ours o;
    Peer p;
    o.memo.SetText(text);
    p.load(text);
    o.memo.SetPos(5, 10);
    QTextCursor c(p.edit.document()->findBlockByNumber(9));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    p.edit.setTextCursor(c);
    settle();
    QWidget &ow = screenOf(state, o.memo), &pw = screenOf(state, p.edit);
    paintNow(ow);
    paintNow(pw);
    double ours = 0, peer = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        o.memo.KeyPress(QStringLiteral("a"));
        paintNow(ow);
        ours += double(t.nsecsElapsed());
        t.restart();
        p.edit.insertPlainText(QStringLiteral("a"));
        paintNow(pw);
        peer += double(t.nsecsElapsed());
        ++n;
    }
    report(state, ours, peer, n);
    saveShot(ow, state.range(0) ? "type-text-ours" : "type-ours");
    saveShot(pw, state.range(0) ? "type-text-peer" : "type-peer");
}
BENCHMARK(BM_TypeAtLine10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
