// Content copy and paste through the registered editors and their managers,
// the way the workspace and the preview call them: one text object with its
// line breaks, a selection as one TAB/CRLF table, a table pasted into a
// smaller grid, a paste that changes nothing, and pictures.
#include "common/TestSupport.h"
#include "core/vdGraphic.h"
#include "designer/editors/inplace/vdxInPlaceClipboards.h"
#include "designer/editors/inplace/vdxInPlaceEditors.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_inplace.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Exercises copy and paste through managers built from the shared registry, with memos and
// pictures placed on one band of a report. A test fills the selection, mostly through params(),
// asks the manager of one object to copy or paste, then checks the system clipboard or the
// objects' contents and the Modified flag. The selection is one member that params() refills, so
// parameters made earlier in a test see the new contents too. Two tests call a memo editor
// directly to work on a buffer.
class InPlaceMemoCopyPasteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registry outlives a single test, so these editors are taken out and put in again to
        // start from a known table.
        vdxUnregisterInPlaceEditors();
        vdxRegisterInPlaceEditors();
        // Comes after the registration, since the managers are built from what the registry holds
        // at this moment.
        editors.reset(vdxInPlaceEditorRegistry().CreateEditorsInstances(evDesigner, &host));
        page = new TvdxReportPage(&report);
        band = new TvdxMasterData(page);
        band->SetBounds(0, 40, 700, 300);
    }
    TvdxMemoView *memoAt(double left, double top, const QString &text)
    {
        auto *m = new TvdxMemoView(band);
        m->SetBounds(left, top, 90, 20);
        m->SetText(text);
        return m;
    }
    // rows x columns memos 100 x 20 apart, texts "r,c".
    QList<TvdxMemoView *> grid(int rows, int columns)
    {
        QList<TvdxMemoView *> out;
        // Row by row, so a memo's index is r * columns + c; in a 2 x 3 grid, index 4 is "1,1".
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                out << memoAt(100 * c, 20 * r, QStringLiteral("%1,%2").arg(r).arg(c));
        return out;
    }
    TvdxInteractiveEventsParams params(const QList<TvdxMemoView *> &selected)
    {
        selection.Clear();
        for (TvdxMemoView *m : selected)
            selection.Add(m);
        TvdxInteractiveEventsParams p;
        p.EditorsList = editors.get();
        p.SelectionList = &selection;
        return p;
    }
    TvdxComponentEditorsManager *managerOf(TvdxComponent *c) { return vdxFindComponentEditors(editors.get(), c); }

    // Declared before the editors, which are created with its address, so that it is destroyed
    // after them.
    QWidget host;
    std::unique_ptr<TvdxComponentEditorsList> editors;
    TvdxSelectedObjectsList selection;
    TvdxReport report;
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
};

TEST_F(InPlaceMemoCopyPasteFixture, OneTextObjectCopiesWithItsLineBreaks)
{
    TvdxMemoView *m = memoAt(0, 0, QStringLiteral("first\r\nsecond"));
    auto p = params({m});
    ASSERT_TRUE(managerOf(m));
    managerOf(m)->CopyContent(m, p, nullptr, cptDefault);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\r\nsecond\r\n");

    // Into a buffer (a cell of a group copy) the lines are joined by a space.
    TvdxInPlaceMemoCopyPasteEditor editor(&TvdxMemoView::staticMetaObject, &host);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    editor.CopyContent(m, p, &buffer, cptText);
    // The buffer holds UTF-16 and fromUtf16 counts code units, so the byte size is halved.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data().constData()),
                                 buffer.data().size() / 2),
              "first second");
}

TEST_F(InPlaceMemoCopyPasteFixture, ASelectionCopiesAsOneTable)
{
    const QList<TvdxMemoView *> cells = grid(2, 3);
    auto p = params(cells);
    // The call goes to the memo "1,1", yet the table starts at "0,0": the selection decides the
    // extent, not the object asked.
    managerOf(cells[4])->CopyContent(cells[4], p, nullptr, cptDefault);
    // CRLF stands between the rows and not after the last one, unlike the copy of a single object.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0,0\t0,1\t0,2\r\n1,0\t1,1\t1,2");
    EXPECT_EQ(p.SelectionList, &selection);
}

TEST_F(InPlaceMemoCopyPasteFixture, ATablePastedIntoASmallerGridDropsTheSurplus)
{
    const QList<TvdxMemoView *> cells = grid(2, 2);
    // Two rows of three cells meet a 2 x 2 grid, so "c" and "f" find no memo. "c" must not slide
    // into the next row, which starts with "d".
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\tc\r\nd\te\tf"));
    auto p = params(cells);
    managerOf(cells[0])->PasteContent(cells[0], p, nullptr, cptDefault);
    EXPECT_TRUE(p.Modified);
    EXPECT_TRUE(p.Refresh);
    QStringList texts;
    for (TvdxMemoView *m : cells)
        texts << m->Text();
    EXPECT_EQ(texts, (QStringList{"a\r\n", "b\r\n", "d\r\n", "e\r\n"}));

    // The same table again changes nothing and reports no change.
    auto again = params(cells);
    // Text() now ends with a CRLF that the clipboard cells lack; that closing break must not count
    // as a difference.
    managerOf(cells[0])->PasteContent(cells[0], again, nullptr, cptDefault);
    EXPECT_FALSE(again.Modified);
}

TEST_F(InPlaceMemoCopyPasteFixture, OneObjectTakesTheWholeClipboardText)
{
    TvdxMemoView *m = memoAt(0, 0, QStringLiteral("old"));
    // With several memos selected the TAB and CRLF would split this into cells; one memo keeps
    // them as text.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\r\nz"));
    auto p = params({m});
    EXPECT_TRUE(managerOf(m)->IsPasteAvailable(m, p, cptDefault));
    managerOf(m)->PasteContent(m, p, nullptr, cptDefault);
    EXPECT_EQ(m->Text(), "x\ty\r\nz\r\n");
    EXPECT_TRUE(p.Modified);

    // A restricted object takes nothing.
    m->SetRestrictions(TvdxComponent::rfDontModify);
    // Differs from the memo's text, so a paste that got through would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
    auto q = params({m});
    managerOf(m)->PasteContent(m, q, nullptr, cptText);
    EXPECT_EQ(m->Text(), "x\ty\r\nz\r\n");
    EXPECT_FALSE(q.Modified);
}

TEST_F(InPlaceMemoCopyPasteFixture, ABufferLoadsLinesWithoutAClosingEmptyOne)
{
    TvdxMemoView *m = memoAt(0, 0, QString());
    TvdxInPlaceMemoCopyPasteEditor editor(&TvdxMemoView::staticMetaObject, &host);
    // CR, LF and CRLF each end one line, and the last CRLF must not add a fourth, empty one.
    const QString text = QStringLiteral("one\rtwo\nthree\r\n");
    // UTF-16 little-endian byte order mark, which must not end up in the first line.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TvdxInteractiveEventsParams p;
    editor.PasteContent(m, p, &buffer, cptText);
    EXPECT_EQ(m->Memo(), (QStringList{"one", "two", "three"}));
    EXPECT_TRUE(p.Modified);
}

TEST_F(InPlaceMemoCopyPasteFixture, PicturesTravelWhole)
{
    auto *a = new TvdxPictureView(band);
    auto *b = new TvdxPictureView(band);
    auto *c = new TvdxPictureView(band);
    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(image);
    a->Picture()->SetGraphicOwned(std::move(bitmap));

    // No selection list yet, so the copy concerns this one picture.
    TvdxInteractiveEventsParams p;
    p.EditorsList = editors.get();
    ASSERT_TRUE(managerOf(a));
    managerOf(a)->CopyContent(a, p, nullptr, cptDefault);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(vdxPictureMimeType)));
    EXPECT_TRUE(managerOf(b)->IsPasteAvailable(b, p, cptDefault));

    // A group paste sets every selected picture.
    selection.Clear();
    selection.Add(b);
    selection.Add(c);
    // The paste is asked of b alone; c gets its picture through this list.
    p.SelectionList = &selection;
    managerOf(b)->PasteContent(b, p, nullptr, cptDefault);
    EXPECT_EQ(b->Picture()->Width(), 9);
    EXPECT_EQ(c->Picture()->Height(), 4);
    EXPECT_TRUE(p.Modified);
}

} // namespace
