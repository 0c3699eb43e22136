/*
 * Converts a selection of objects to tab-separated text and fills a selection from such text. Both
 * directions first put the objects in reading order, then walk them with two spans: the vertical
 * extent of the current row and the horizontal extent of the current column. Leaving the row span
 * starts a new text row, leaving the column span starts a new cell. Copy and paste share these
 * tests, so a change to one of them has to suit both.
 */
#include "designer/editors/inplace/vdxGridContent.h"

#include "platform/Rounding.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_memo.h"

#include <QStringList>
#include <algorithm>

namespace vdxGridContentImpl {

// Hundredths, so that positions equal to two decimals compare equal.
qint64 gridKey(long double v)
{
    // 12.341 and 12.344 both give 1234, while 12.346 gives 1235. The negated range test also
    // catches NaN, and the clamp avoids converting a value that qint64 cannot hold, which would be
    // undefined.
    const long double scaled = v * 100;
    if (!(scaled > -4e18L && scaled < 4e18L))
        return scaled > 0 ? qint64(4e18) : qint64(-4e18);
    return qint64(std::nearbyint(double(scaled)));
}

// Half open: a left edge exactly at the end of a column already belongs to the next one.
struct Span {
    long double from = 0, to = 0;
    bool contains(long double v) const { return v >= from && v < to; }
};

// The one row test of copy and paste: an object whose top lies within the
// current row's span (a hair below its bottom opens a new row).
bool inRow(const Span &row, long double top)
{
    // With a row from 0 to 20, a top of 19.9 stays in the row and 19.99995 opens the next, so a
    // small rounding error in a position does not merge two rows.
    return top >= row.from && top < row.to - 0.0001L;
}

QStringList memoLines(const QString &text)
{
    QString t = text;
    // CRLF goes first, otherwise it would turn into two breaks. Only one trailing empty line is
    // dropped: "a\r\n" gives one line, "a\n\n" gives "a" and an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace vdxGridContentImpl

QList<TvdxComponent *> vdxGridOrder(const QList<TvdxComponent *> &objects)
{
    using namespace vdxGridContentImpl;
    struct Keyed {
        qint64 top, left;
        TvdxComponent *object;
    };
    QList<Keyed> keyed;
    for (TvdxComponent *c : objects) {
        if (!c)
            continue;
        const Keyed k{gridKey(c->AbsTop()), gridKey(c->AbsLeft()), c};
        bool taken = false;
        // Runs before the sort, while the list is still in selection order, so the first of
        // several objects at one place is the one kept.
        for (const Keyed &o : keyed)
            taken = taken || (o.top == k.top && o.left == k.left);
        if (!taken)
            keyed << k;
    }
    // Compares the rounded integer keys, not the raw positions, so the order agrees with the
    // duplicate test above.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    QList<TvdxComponent *> out;
    for (const Keyed &k : keyed)
        out << k.object;
    return out;
}

QString vdxGridCellText(TvdxComponent *object)
{
    auto *memo = qobject_cast<TvdxCustomMemoView *>(object);
    // A line break left inside a cell would read as a new row on paste. Non-text and null objects
    // give an empty cell.
    return memo ? vdxGridContentImpl::memoLines(memo->Text()).join(QLatin1Char(' ')) : QString();
}

QString vdxGridCopyText(const QList<TvdxComponent *> &objects)
{
    using namespace vdxGridContentImpl;
    const QList<TvdxComponent *> ordered = vdxGridOrder(objects);
    QString out;
    Span row, column;
    for (int i = 0; i < ordered.size(); ++i) {
        TvdxComponent *c = ordered[i];
        const long double top = c->AbsTop(), left = c->AbsLeft();
        if (i > 0) {
            // Separators are written before a cell, so none trails the last one: A and B above C
            // and D give "A\tB\r\nC\tD". The column restarts with the row, which keeps the test
            // below from adding a tab to a row's first cell.
            if (!inRow(row, top)) {
                row = {top, top + c->Height()};
                column = {left, left + c->Width()};
                out += QLatin1String("\r\n");
            }
            if (!column.contains(left)) {
                column = {left, left + c->Width()};
                out += QLatin1Char('\t');
            }
        } else {
            row = {top, top + c->Height()};
            column = {left, left + c->Width()};
        }
        out += vdxGridCellText(c);
    }
    return out;
}

bool vdxGridPasteText(const QList<TvdxComponent *> &objects, const QString &text)
{
    using namespace vdxGridContentImpl;
    const QList<TvdxComponent *> ordered = vdxGridOrder(objects);
    if (ordered.isEmpty())
        return false;
    // Rows end at CRLF or a lone LF; cells end at TAB.
    QStringList rows = text.split(QLatin1Char('\n'));
    for (QString &r : rows)
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
    // The size test keeps one row even for empty text, so table[0][0] below exists.
    if (rows.size() > 1 && rows.last().isEmpty())
        rows.removeLast();
    QList<QStringList> table;
    for (const QString &r : rows)
        table << r.split(QLatin1Char('\t'));

    bool changed = false;
    auto put = [&changed](TvdxComponent *c, const QString &cell) {
        auto *memo = qobject_cast<TvdxCustomMemoView *>(c);
        if (!memo || (memo->Restrictions() & TvdxComponent::rfDontModify))
            return;
        // Compares the text read back from the object, so pasting what is already there reports no
        // change.
        const QString before = memo->Text();
        memo->SetText(cell);
        changed = changed || memo->Text() != before;
    };
    int r = 0, col = 0;
    Span row, column;
    for (int i = 0; i < ordered.size(); ++i) {
        TvdxComponent *c = ordered[i];
        const long double top = c->AbsTop(), left = c->AbsLeft();
        if (i == 0) {
            row = {top, top + c->Height()};
            column = {left, left + c->Width()};
            put(c, table[0][0]); // the first object takes the first cell, even an empty one
            continue;
        }
        QString cell;
        bool have = false;
        if (inRow(row, top)) {
            // The column advances only while the row has another cell. With "A\tB" and three
            // objects side by side, the third keeps its text.
            if (!column.contains(left) && r < table.size() && col + 1 < table[r].size()) {
                column = {left, left + c->Width()};
                cell = table[r][++col];
                have = true;
            }
        } else {
            row = {top, top + c->Height()};
            column = {left, left + c->Width()};
            ++r;
            col = 0;
            if (r < table.size()) {
                cell = table[r][0];
                have = true;
            }
        }
        // An empty cell leaves its object alone, so only the first object can be emptied by a
        // paste.
        if (have && !cell.isEmpty())
            put(c, cell);
    }
    return changed;
}
