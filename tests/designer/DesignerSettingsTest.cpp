// The designer's settings component: restriction ordinals, defaults, which
// instance is live as components come and go, the preview-page designer's
// joined restrictions, and the format sample.
#include "common/TestSupport.h"
#include "core/vdxRes.h"
#include "core/vdxXMLSerializer.h"
#include "designer/settings/vdxDesigner.h"
#include "designer/settings/vdxSampleFormat.h"
#include "report/vdFont.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_memo.h"
#include "report/vdxDMPClass.h"

#include <QMetaEnum>
#include <gtest/gtest.h>

namespace {

// Each ordinal doubles as a bit position in TvdxDesignerRestrictions. The set checked below holds
// ordinals 6 and 13, so Bits() gives 64 + 8192 = 8256. Moving an enumerator would therefore change
// the mask of sets that name it.
TEST(DesignerSettings, RestrictionOrdinals)
{
    const struct {
        TvdxDesignerRestriction value;
        int ordinal;
    } cases[] = {
        {drDontInsertObject, 0},       {drDontDeletePage, 1},        {drDontCreatePage, 2},
        {drDontChangePageOptions, 3},  {drDontCreateReport, 4},      {drDontLoadReport, 5},
        {drDontSaveReport, 6},         {drDontPreviewReport, 7},     {drDontEditVariables, 8},
        {drDontChangeReportOptions, 9}, {drDontEditReportData, 10},  {drDontShowRecentFiles, 11},
        {drDontEditReportScript, 12},  {drDontEditInternalDatasets, 13},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(c.value), c.ordinal);
    TvdxDesignerRestrictions r{drDontSaveReport, drDontEditInternalDatasets};
    EXPECT_EQ(r.Bits(), (1u << 6) | (1u << 13));
    EXPECT_TRUE(r.Contains(drDontSaveReport));
    EXPECT_FALSE(r.Contains(drDontLoadReport));
    // The fourteen restrictions fill bits 0 to 13, which makes the full mask 2^14 - 1 = 0x3FFF. A
    // new enumerator needs both this constant and the table above extended.
    EXPECT_EQ(TvdxDesignerRestrictions::FromBits(0xFFFFFFFFu).Bits(), 0x3FFFu) << "unknown bits are dropped";
}

TEST(DesignerSettings, Defaults)
{
    // The defaults are read before any setter runs on d; the setter checks further down reuse the
    // same object and have to stay after them.
    TvdxDesigner d;
    EXPECT_TRUE(d.CloseQuery());
    EXPECT_EQ(d.DefaultScriptLanguage(), QStringLiteral("VevuvaRirivo"));
    EXPECT_EQ(d.DefaultFont()->Name(), QStringLiteral("Arial"));
    EXPECT_EQ(d.DefaultFont()->Size(), 10);
    EXPECT_EQ(d.DefaultLeftMargin(), 10);
    EXPECT_EQ(d.DefaultRightMargin(), 10);
    EXPECT_EQ(d.DefaultTopMargin(), 10);
    EXPECT_EQ(d.DefaultBottomMargin(), 10);
    EXPECT_EQ(d.DefaultPaperSize(), 9);
    EXPECT_EQ(d.DefaultOrientation(), TvdxReportPage::poPortrait);
    EXPECT_FALSE(d.Gradient());
    EXPECT_EQ(d.GradientEnd(), 11982554);
    // 0xFF000005 has its top bit set and would be negative as a signed 32-bit value, so the cast
    // keeps both sides unsigned.
    EXPECT_EQ(quint32(d.GradientStart()), 0xFF000005u);
    EXPECT_EQ(d.TemplatesExt(), QStringLiteral("vd3"));
    EXPECT_FALSE(d.Standalone());
    EXPECT_TRUE(d.Restrictions().IsEmpty());

    const struct {
        const char *given;
        const char *kept;
    } exts[] = {{".tpl", "tpl"}, {".", "."}, {"xml", "xml"}, {"", ""}};
    // A leading dot is dropped only when something follows it: ".tpl" is kept as "tpl", while a
    // lone "." stays. Each round overwrites the extension of the round before.
    for (const auto &e : exts) {
        d.SetTemplatesExt(QString::fromLatin1(e.given));
        EXPECT_EQ(d.TemplatesExt(), QString::fromLatin1(e.kept)) << e.given;
    }

    TvdFont big;
    big.SetName(QStringLiteral("Courier New"));
    big.SetSize(14);
    d.SetDefaultFont(&big);
    // Changed after the setter on purpose: a designer that kept the pointer would now report 20
    // and not 14.
    big.SetSize(20);
    EXPECT_EQ(d.DefaultFont()->Size(), 14) << "the setter copies the font";
    EXPECT_EQ(d.DefaultFont()->Name(), QStringLiteral("Courier New"));
}

TEST(DesignerSettings, LiveInstanceAndCheckOp)
{
    // The live instance is state shared by the whole process, so a component still alive from an
    // earlier test would break every step below. Hence the assert.
    ASSERT_EQ(TvdxDesigner::Live(), nullptr);
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontSaveReport)) << "without a component everything is allowed";
    // Held on the heap so that it can be destroyed while a later instance is still alive, which
    // plain scoping cannot do.
    auto first = std::make_unique<TvdxDesigner>();
    first->SetRestrictions({drDontSaveReport});
    EXPECT_EQ(TvdxDesigner::Live(), first.get());
    EXPECT_FALSE(TvdxDesigner::CheckOp(drDontSaveReport));
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontLoadReport));
    {
        TvdxDesigner second;
        EXPECT_EQ(TvdxDesigner::Live(), &second);
        // CheckOp asks only the live component. The first still forbids saving, but the second is
        // live and has no restrictions, so saving is allowed.
        EXPECT_TRUE(TvdxDesigner::CheckOp(drDontSaveReport));
    }
    EXPECT_EQ(TvdxDesigner::Live(), first.get()) << "destroying the second leaves the first live";
    {
        TvdxDesigner second;
        first.reset();
        EXPECT_EQ(TvdxDesigner::Live(), &second) << "destroying an earlier one leaves the live one alone";
    }
    // The second took over from the first, which has since been destroyed, so ending the second
    // must give null and not fall back to the dead one.
    EXPECT_EQ(TvdxDesigner::Live(), nullptr);
}

// Creating the temporary settings makes them live and destroying them hands the place back, so
// each block ends the life of temp before Live() is read again.
TEST(DesignerSettings, PreviewPageDesignerJoinsRestrictions)
{
    {
        auto temp = TvdxDesigner::CreatePreviewPageSettings();
        EXPECT_EQ(TvdxDesigner::Live(), temp.get());
        EXPECT_EQ(temp->Restrictions(), TvdxDesigner::PreviewPageRestrictions());
        // The mask is 2 + 4 + 16 + 32 + 128 + 256 + 512 = 950. Bits 6 and 12, saving and script
        // editing, are not in it.
        EXPECT_EQ(temp->Restrictions().Bits(), (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 8) | (1u << 9));
    }
    EXPECT_EQ(TvdxDesigner::Live(), nullptr) << "no component before, none after";

    TvdxDesigner app;
    // Neither of these two is a preview-page restriction, so finding them in temp proves that they
    // were joined in from app.
    app.SetRestrictions({drDontSaveReport, drDontEditReportScript});
    {
        auto temp = TvdxDesigner::CreatePreviewPageSettings();
        EXPECT_TRUE(temp->Restrictions().Contains(drDontSaveReport));
        EXPECT_TRUE(temp->Restrictions().Contains(drDontEditReportScript));
        EXPECT_TRUE(temp->Restrictions().Contains(drDontDeletePage));
        EXPECT_FALSE(temp->Restrictions().Contains(drDontInsertObject));
        EXPECT_FALSE(TvdxDesigner::CheckOp(drDontCreateReport));
    }
    EXPECT_EQ(TvdxDesigner::Live(), &app);
    // Creating a report was refused while temp was live and is allowed again now: the join went
    // into temp and left the set of app as it was.
    EXPECT_TRUE(TvdxDesigner::CheckOp(drDontCreateReport));
}

TEST(DesignerSettings, SampleTakesTheLiveDefaults)
{
    {
        // Built while no designer is live, this sample shows the value that the right-to-left
        // setting below has to change.
        TSampleFormat plain;
        EXPECT_FALSE(plain.Memo()->RTLReading());
    }
    TvdxDesigner d;
    TvdFont f;
    f.SetName(QStringLiteral("Times New Roman"));
    f.SetSize(13);
    d.SetDefaultFont(&f);
    d.SetRTLLanguage(true);
    d.SetMemoParentFont(true);
    // The sample is not given d, so the values can reach it only through the live instance. It is
    // created after the setters, because a sample that reads the defaults once would miss later
    // changes.
    TSampleFormat sample;
    EXPECT_EQ(sample.Memo()->Font()->Name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(sample.Memo()->Font()->Size(), 13);
    EXPECT_TRUE(sample.Memo()->RTLReading());
    EXPECT_TRUE(sample.Memo()->ParentFont());
}

TEST(DesignerSettings, ApplySampleKeepsADotMatrixFont)
{
    TSampleFormat sample;
    TvdxMemoView formatted;
    // Switched off before SetFont so that the memo carries a font of its own.
    formatted.SetParentFont(false);
    TvdFont bold;
    bold.SetName(QStringLiteral("Arial"));
    bold.SetSize(16);
    bold.SetStyle(TvdFont::fsBold);
    formatted.SetFont(&bold);
    formatted.SetHAlign(TvdxCustomMemoView::haCenter);
    formatted.SetVAlign(TvdxCustomMemoView::vaBottom);
    formatted.Frame()->SetWidth(3);
    formatted.Frame()->SetTyp(TvdxFrame::TvdxFrameTypes(TvdxFrame::ftLeft) | TvdxFrame::ftTop);
    // Formatting travels in two steps: SetAsSample takes it from a formatted memo into the sample,
    // and ApplySample puts it on another one.
    sample.SetAsSample(&formatted);

    TvdxMemoView next;
    sample.ApplySample(&next);
    EXPECT_TRUE(next.Font()->Style().testFlag(TvdFont::fsBold)) << "a memo made bold makes the next memo bold";
    EXPECT_EQ(next.Font()->Size(), 16);
    EXPECT_EQ(next.HAlign(), TvdxCustomMemoView::haCenter);
    EXPECT_EQ(next.VAlign(), TvdxCustomMemoView::vaBottom);
    EXPECT_EQ(next.Frame()->Width(), 3);

    TvdxDMPMemoView dmp;
    // Font name and size are noted before ApplySample, so the check holds whatever font a
    // dot-matrix memo starts with.
    const QString dmpFont = dmp.Font()->Name();
    const int dmpSize = dmp.Font()->Size();
    sample.ApplySample(&dmp);
    EXPECT_EQ(dmp.Font()->Name(), dmpFont) << "a dot-matrix memo keeps its font";
    EXPECT_EQ(dmp.Font()->Size(), dmpSize);
    EXPECT_EQ(dmp.HAlign(), TvdxCustomMemoView::haCenter) << "but takes alignment and frame";
    EXPECT_EQ(dmp.Frame()->Width(), 3);

    // A dot-matrix memo's font never becomes the sample's.
    TSampleFormat sample2;
    // Read before SetAsSample for comparison; had the font been taken over, the size would become
    // 40.
    const int sampleSize = sample2.Memo()->Font()->Size();
    TvdFont huge;
    huge.SetSize(40);
    dmp.SetFont(&huge);
    sample2.SetAsSample(&dmp);
    EXPECT_EQ(sample2.Memo()->Font()->Size(), sampleSize);
}

} // namespace

namespace {

TEST(DesignerSettings, ControlTextsComeFromTheResources)
{
    const struct {
        const char *key;
        const char *text;
    } cases[] = {{"160", "Copy content"}, {"2478", "Add child band"}, {"2475", "Language"}, {"dsColorOth", "Other..."}};
    // Numeric keys such as "160" and named ones such as "dsColorOth" go through the same lookup;
    // the key is printed when a text differs.
    for (const auto &c : cases)
        EXPECT_EQ(GetResStrByName(QString::fromLatin1(c.key)), QString::fromLatin1(c.text)) << c.key;
}

} // namespace

namespace {

// A property at its default is not always left out: CloseQuery, Gradient and Standalone are, but
// the script language and paper size 9 are written even on a fresh component.
TEST(DesignerSettings, StreamedProperties)
{
    TvdxDesigner d;
    TvdxXMLSerializer ser;
    const QString text = ser.ObjToXML(&d);
    EXPECT_FALSE(text.contains(QStringLiteral("CloseQuery="))) << text.toStdString();
    // The equals sign matters: without it the search would also hit GradientStart or GradientEnd.
    EXPECT_FALSE(text.contains(QStringLiteral("Gradient="))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Standalone="))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DefaultScriptLanguage=\"VevuvaRirivo\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DefaultPaperSize=\"9\""))) << text.toStdString();
    d.SetCloseQuery(false);
    d.SetRestrictions({drDontSaveReport});
    // A fresh component starts with CloseQuery true and no restrictions, so both values checked
    // below must come from the XML.
    TvdxDesigner back;
    ser.XMLToObj(ser.ObjToXML(&d), &back);
    EXPECT_FALSE(back.CloseQuery());
    EXPECT_EQ(back.Restrictions(), TvdxDesignerRestrictions{drDontSaveReport});
    // Form streaming finds the class by its name.
    const TvdClassInfo *info = vdFindClass(QStringLiteral("TvdxDesigner"));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->create);
    std::unique_ptr<TvdPersistent> made(info->create(nullptr));
    // An object made through the class info becomes live like any other, ahead of d and back. If
    // it were of another class the cast would give null, which cannot equal Live() here.
    EXPECT_EQ(TvdxDesigner::Live(), qobject_cast<TvdxDesigner *>(made.get()));
}

} // namespace
