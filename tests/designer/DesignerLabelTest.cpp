// Labels in the designer window: a bundled sample opened with Ctrl+O can be
// reached down to its bottom edge, and a narrow band's caption strip keeps
// its kind and name apart from its data set.
#include "DesignerWindowFixture.h"
#include "barcode/vdxBarcodeView.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"

namespace {

using DesignerLabelTest = DesignerWindowFixture;

// Columns of the image's strip (rows top..bottom) with dark text pixels.
QList<bool> inkColumns(const QImage &img, int top, int bottom, int right)
{
    QList<bool> ink(right, false);
    for (int x = 0; x < right && x < img.width(); ++x)
        for (int y = std::max(top, 0); y < bottom && y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 110)
                ink[x] = true;
    return ink;
}

TEST_F(DesignerLabelTest, TheSampleLabelsCanBeClickedDownToTheirBottomEdge)
{
    for (const char *sample : {"product-label.vd3", "serial-label.vd3"}) {
        SCOPED_TRACE(sample);
        form->SetModified(false);
        ui.QueueText(QStringLiteral(VD_SOURCE_DIR "/samples/") + QString::fromLatin1(sample));
        QTest::keyClick(form, Qt::Key_O, Qt::ControlModifier);
        auto *code128 = qobject_cast<TvdxBarCodeView *>(report->FindObject(QStringLiteral("Code128")));
        ASSERT_NE(code128, nullptr);
        auto *band = qobject_cast<TvdxBand *>(code128->Parent());
        ASSERT_NE(band, nullptr);
        ws = form->Workspace();
        // The band stands below its caption strip: its bottom lies past the
        // paper's height, and the design page still holds it.
        ASSERT_GT(double(band->Top()), 0.0);
        EXPECT_GE(ws->height(), at(0, double(band->Top() + band->Height())).y());
        saveGrab(grab(), QStringLiteral("sample-%1.png").arg(QLatin1String(sample)));

        // A click into the barcode's lowest millimetre selects it.
        const QPoint bottom = at(double(code128->AbsLeft() + code128->Width() / 2),
                                 double(code128->AbsTop() + code128->Height()) - 3);
        QTest::mouseClick(ws, Qt::LeftButton, {}, bottom);
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        EXPECT_EQ(form->SelectedObjects()->Items(0), code128);
    }
}

TEST_F(DesignerLabelTest, ANarrowBandsCaptionKeepsItsNameApartFromItsDataSet)
{
    auto *details = new TvdxUserDataSet(nullptr);
    details->SetName(QStringLiteral("vdxDBDataset1"));
    details->SetUserName(QStringLiteral("vdxDBDataset1"));
    report->DataSets()->Add(details);
    auto *group = new TvdxGroupHeader(page);
    group->SetName(QStringLiteral("GroupHeader1"));
    group->SetCondition(QStringLiteral("vdxDBDataset1.\"Description\""));
    group->SetHeight(40);
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetDataSet(details);
    band->SetHeight(151.1812);
    // The 58 mm label of the samples.
    for (const double width : {58.0}) {
        SCOPED_TRACE(width);
        page->SetPaperWidth(width);
        page->SetLeftMargin(0);
        page->SetRightMargin(0);
        form->ReloadPages(report->Objects().IndexOf(page));
        QApplication::processEvents();
        const QImage img = grab();
        saveGrab(img, QStringLiteral("narrow-caption-%1.png").arg(width));
        for (TvdxBand *b : {static_cast<TvdxBand *>(group), static_cast<TvdxBand *>(band)}) {
            SCOPED_TRACE(b->Name().toStdString());
            const QPoint topLeft = at(double(b->AbsLeft()), double(b->AbsTop() - b->BandDesignHeader()));
            const QPoint bottomRight = at(double(b->AbsLeft() + b->Width()), double(b->AbsTop()));
            const QList<bool> ink = inkColumns(img, topLeft.y() + 1, bottomRight.y() - 1, bottomRight.x() - 1);
            // Text at both ends, and between them a clear gap wider than
            // any gap inside a word.
            int first = -1, last = -1, widestGap = 0, gap = 0;
            for (int x = 0; x < ink.size(); ++x) {
                if (!ink[x]) {
                    ++gap;
                    continue;
                }
                if (first >= 0)
                    widestGap = std::max(widestGap, gap);
                else
                    first = x;
                last = x;
                gap = 0;
            }
            ASSERT_GE(first, 0);
            EXPECT_LT(first, 12);
            EXPECT_GT(last, bottomRight.x() - 12);
            EXPECT_GE(widestGap, 6);
        }
    }
    report->DataSets()->Clear();
    delete details;
}

} // namespace
