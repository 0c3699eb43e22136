// Copies of template objects, as preparation makes them for its source pages:
// a copy saves to the same bytes as its original, for every object class of
// the registry and for templates with nested children, scripts, events,
// expressions, fonts and pictures.
#include "engine/vdxPreviewPages.h"
#include "report/vdxClass.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_picture.h"
#include "report/vdxDsgnIntf.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A new object of C's class, as preparation makes its copies.
TvdxComponent *newLike(const TvdxComponent *c)
{
    const TvdClassInfo *cls = vdFindClass(QString::fromLatin1(c->metaObject()->className()));
    return cls && cls->isComponent ? qobject_cast<TvdxComponent *>(cls->create(nullptr)) : nullptr;
}

std::string saved(TvdxComponent *c, bool withChildren)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    c->SaveToStream(b, withChildren, true, false);
    return b.data().toStdString();
}

// The copy as it was made before: the saved text read back.
std::unique_ptr<TvdxComponent> copiedThroughText(TvdxComponent *src, bool withChildren)
{
    std::unique_ptr<TvdxComponent> copy(newLike(src));
    const TvdxComponent::TvdxComponentState state = src->vdComponentState();
    if (!withChildren)
        src->SetvdComponentState(state | TvdxComponent::csVdxSerializeToDict);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    src->SaveToStream(b, withChildren, true, false);
    src->SetvdComponentState(state);
    b.seek(0);
    copy->LoadFromStream(b);
    return copy;
}

// A copy on its own saves as its original but where its class has rules of
// its own: a subreport names a page of its report, a dot-matrix object keeps
// to its character grid.
bool copiesAsIs(const TvdxComponent *c)
{
    const QMetaObject *meta = c->metaObject();
    return !vdxClassInherits(meta, "TvdxSubreport") && !QByteArray(meta->className()).startsWith("TvdxDMP");
}

QByteArray pngBytes()
{
    QImage img(5, 3, QImage::Format_ARGB32);
    img.fill(QColor(10, 200, 30, 128));
    img.setPixelColor(1, 1, Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// One object of every registered class of objects and bands on a page of
// its own: a band when it is one and on a band otherwise.
int addEveryObjectClass(TvdxReport &report)
{
    auto *page = new TvdxReportPage(&report);
    page->SetName(QStringLiteral("Classes"));
    auto *band = new TvdxMasterData(page);
    band->SetName(QStringLiteral("ClassesBand"));
    band->SetBounds(0, 10, 700, 200);
    QStringList names = TvdClassRegistry::Instance().Names();
    names.sort();
    int n = 0;
    for (const QString &name : std::as_const(names)) {
        const TvdClassInfo *cls = vdFindClass(name);
        if (!cls || !cls->isComponent)
            continue;
        const bool isBand = vdxClassInherits(cls->meta, "TvdxBand");
        if (!isBand && !vdxClassInherits(cls->meta, "TvdxView"))
            continue;
        auto *obj = qobject_cast<TvdxComponent *>(cls->create(isBand ? static_cast<TvdComponent *>(page) : band));
        if (!obj)
            continue;
        obj->SetName(QStringLiteral("Obj%1").arg(++n));
        obj->SetBounds(5 + n, 7 + n, 40.25, 20.5);
        obj->Font()->SetName(QStringLiteral("DejaVu Serif"));
        obj->Font()->SetSize(13);
        obj->SetTag(n);
    }
    return n;
}

const char *const kTemplates[] = {
    // Nested children, events, a script and expressions.
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport ScriptLanguage="PascalScript" ScriptText.Text="procedure M1OnBeforePrint(Sender: TvdxComponent);&#13;&#10;begin&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TvdxReportPage Name="Page1" PaperWidth="100" PaperHeight="60" LeftMargin="5" TopMargin="5" OnBeforePrint="PageBefore">
    <TvdxReportTitle Name="Title1" Height="40" Width="340" Stretched="True" OnAfterPrint="TitleAfter">
      <TvdxMemoView Name="M1" Left="3" Top="2" Width="120" Height="18" OnBeforePrint="M1OnBeforePrint" Highlight.Condition="[Page#] &gt; 1" Text="Page [Page#] of [TotalPages#] &lt;b&gt;[FormatFloat('0.00', 3.14159)]&lt;/b&gt;&#13;&#10;second line" AllowExpressions="True" ExpressionDelimiters="[,]" Font.Name="DejaVu Sans" Font.Style="3" Font.Size="14" Font.Color="255" ParentFont="False" AllowHTMLTags="True" Frame.Typ="15" Frame.Width="2" Fill.BackColor="65280" GapX="4" HAlign="haCenter" Rotation="90"/>
      <TvdxLineView Name="L1" Left="3" Top="25" Width="200" Height="0" Diagonal="True"/>
      <TvdxShapeView Name="S1" Left="210" Top="2" Width="30" Height="30" Shape="skEllipse" Curve="3"/>
      <TvdxSubreport Name="Sub1" Left="250" Top="2" Width="60" Height="20" Page="Page2"/>
    </TvdxReportTitle>
    <TvdxMasterData Name="Data1" Top="60" Height="22" Width="340" RowCount="3" Columns="2" ColumnWidth="170">
      <TvdxMemoView Name="M2" Width="80" Height="18" Text="[Line#]: &quot;quoted&quot; &amp; more" Format.FormatStr="%2.2f" Format.Kind="fkNumeric" DisplayFormat.DecimalSeparator=","/>
      <TvdxPictureView Name="P1" Left="100" Width="30" Height="20" Center="True" KeepAspectRatio="True"/>
    </TvdxMasterData>
  </TvdxReportPage>
  <TvdxReportPage Name="Page2">
    <TvdxMasterData Name="Data2" Height="20" Width="300">
      <TvdxMemoView Name="M3" Width="80" Height="18" Text="&#9;tab and blanks  "/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>)",
    // Names and texts beyond ASCII, empty texts and defaults.
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport>
  <TvdxReportPage Name="Page1" Tag="1">
    <TvdxPageHeader Name="Kopf" Height="30" Width="300">
      <TvdxMemoView Name="Greetings" Width="100" Height="18" Text="&#8364; &#128512; &#1488;&#1489;"/>
      <TvdxMemoView Name="Empty" Width="100" Height="18" Text=""/>
      <TvdxMemoView Name="Blank" Width="100" Height="18" Text=" "/>
    </TvdxPageHeader>
  </TvdxReportPage>
</TvdxReport>)",
    // Texts, fonts and frames a copy takes through values instead of text:
    // a font from the band, escapes, values near zero, held frame lines and
    // (added in code) more than one format and highlight.
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport>
  <TvdxReportPage Name="Page1">
    <TvdxMasterData Name="Bold" Height="40" Width="300" Font.Name="DejaVu Serif" Font.Style="1" ParentFont="False">
      <TvdxMemoView Name="Inherits" Width="100" Height="18" ParentFont="True" Text="from the band"/>
      <TvdxMemoView Name="Own" Left="0.0000001" Top="1E-7" Width="100.123456789" Height="18" Font.Style="2" ParentFont="False" Text="a &lt;b&gt; &amp; &quot;c&quot;&#13;&#10;&#9;two lines " Frame.Typ="5" Frame.LeftLine.Width="3" Frame.TopLine.Color="255" HAlign="haRight" Color="65535"/>
      <TvdxMemoView Name="Twice" Width="100" Height="18" Text="[a]"/>
    </TvdxMasterData>
  </TvdxReportPage>
</TvdxReport>)",
};

std::unique_ptr<TvdxReport> loadTemplate(const char *xml)
{
    auto report = std::make_unique<TvdxReport>();
    report->SetSilentMode(1);
    QByteArray bytes(xml);
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    report->LoadFromStream(b);
    return report;
}

// Every template of the table with a picture added, and one of every class.
std::vector<std::unique_ptr<TvdxReport>> templates()
{
    std::vector<std::unique_ptr<TvdxReport>> out;
    for (const char *xml : kTemplates)
        out.push_back(loadTemplate(xml));
    for (TvdxComponent *c : out.front()->GetAllObjects())
        if (auto *pic = qobject_cast<TvdxPictureView *>(c)) {
            QByteArray png = pngBytes();
            QBuffer b(&png);
            b.open(QIODevice::ReadOnly);
            EXPECT_EQ(pic->LoadPictureFromStream(b, true), vdS_OK);
        }
    for (const auto &report : out)
        if (auto *twice = qobject_cast<TvdxCustomMemoView *>(report->FindObject(QStringLiteral("Twice")))) {
            twice->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2f"));
            twice->Formats()->AddFormat()->SetFormatStr(QStringLiteral("second"));
            twice->Highlight()->SetCondition(QStringLiteral("Value > 0"));
            twice->Highlights()->AddHighlight()->SetCondition(QStringLiteral("Value < 0"));
        }
    auto classes = std::make_unique<TvdxReport>();
    EXPECT_GT(addEveryObjectClass(*classes), 20);
    out.push_back(std::move(classes));
    return out;
}

} // namespace

TEST(ObjectCopy, EveryObjectsCopySavesAsItsOriginal)
{
    int objects = 0;
    QStringList asOwnRules;
    for (const auto &report : templates()) {
        ASSERT_TRUE(report->Errors().isEmpty()) << report->Errors().join(u'\n').toStdString();
        for (TvdxComponent *c : report->GetAllObjects()) {
            SCOPED_TRACE(c->Name().toStdString() + " " + c->metaObject()->className());
            // As preparation copies each object of a page.
            std::unique_ptr<TvdxComponent> copy(newLike(c));
            ASSERT_TRUE(copy);
            copy->AssignToDict(c);
            const std::string copied = saved(copy.get(), false);
            EXPECT_EQ(copied, saved(copiedThroughText(c, false).get(), false));
            if (copiesAsIs(c))
                EXPECT_EQ(copied, saved(c, false));
            else
                asOwnRules += QString::fromLatin1(c->metaObject()->className());
            ++objects;
        }
        // Then a whole page with its children.
        for (TvdxComponent *page : report->Objects().List()) {
            std::unique_ptr<TvdxComponent> copy(newLike(page));
            copy->AssignAll(page);
            EXPECT_EQ(saved(copy.get(), true), saved(copiedThroughText(page, true).get(), true));
        }
    }
    EXPECT_GT(objects, 50);
    EXPECT_LT(asOwnRules.size(), 6) << asOwnRules.join(u' ').toStdString();
}

// References a lone copy cannot resolve: the source page's copy holds what
// a copy through text holds, and keeps the same text.
TEST(ObjectCopy, SourcePageCopiesWithReferencesAsThroughText)
{
    auto report = loadTemplate(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvdxReport>
  <TvdxReportPage Name="Page1">
    <TvdxMasterData Name="Data1" Height="40" Width="300" Child="More">
      <TvdxMemoView Name="Own" Width="100" Height="18" Text="own"/>
      <TvdxMemoView Name="Flow" Width="100" Height="18" FlowTo="Own"/>
    </TvdxMasterData>
    <TvdxChild Name="More" Top="80" Height="20" Width="300"/>
  </TvdxReportPage>
</TvdxReport>)");
    ASSERT_TRUE(report->Errors().isEmpty()) << report->Errors().join(u'\n').toStdString();
    TvdxPreviewPages pages(report.get());
    pages.AddSourcePage(qobject_cast<TvdxReportPage *>(report->FindObject(QStringLiteral("Page1"))));
    for (const char *name : {"Data1", "Flow", "More"}) {
        SCOPED_TRACE(name);
        auto *c = qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
        ASSERT_TRUE(c && c->OriginalComponent());
        const auto text = copiedThroughText(c, false);
        EXPECT_EQ(saved(c->OriginalComponent(), false), saved(text.get(), false));
        EXPECT_EQ(c->OriginalComponent()->BaseName(), TvdxXMLSerializer().WriteComponentStr(text.get()));
    }
    pages.Clear();
}

TEST(ObjectCopy, SourcePagesOfPreparationSaveAsTheirTemplates)
{
    for (const auto &report : templates()) {
        TvdxPreviewPages pages(report.get());
        for (TvdxComponent *c : report->Objects().List())
            if (auto *page = qobject_cast<TvdxReportPage *>(c))
                pages.AddSourcePage(page);
        ASSERT_FALSE(pages.SourcePages().isEmpty());
        for (TvdxComponent *c : report->GetAllObjects()) {
            TvdxComponent *copy = c->OriginalComponent();
            if (!copy || qobject_cast<TvdxReport *>(c) || !copiesAsIs(c))
                continue;
            SCOPED_TRACE(c->Name().toStdString());
            EXPECT_EQ(saved(copy, false), saved(c, false));
            // The text the prepared pages keep of it: as a copy through text writes.
            EXPECT_EQ(copy->BaseName(), TvdxXMLSerializer().WriteComponentStr(copiedThroughText(c, false).get()));
        }
        pages.Clear();
    }
}
