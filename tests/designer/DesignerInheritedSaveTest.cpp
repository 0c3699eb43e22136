// A child of the product sample opened in the real window, one thing changed
// as a user changes it, and saved: the file holds that change and nothing the
// design derives from the ancestor (the band stacked under its caption, the
// barcode sized to its symbol). The ancestor changed afterwards, the child
// printed: what the child left alone comes from the ancestor as it is now.
#include "common/TestSupport.h"

#ifdef VD_DESIGN_SESSION
#include "DesignerMenuClick.h"
#include "InspectorClicks.h"
#include "SampleDataWindow.h"
#include "common/InheritedChain.h"
#include "designer/shell/commands/vdxDesignerToolbars.h"
#include "designer/shell/vdxDesgn.h"
#include "designer/trees/vdxReportTree.h"
#include "engine/vdxTraceExport.h"
#include "platform/IniFile.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace DesignerInheritedSaveTest_cpp {

// The attributes of every "inherited" element below the root, as the object's
// name and the names of its attributes ("Code128: Left Top"), Name itself left
// out; objects written without one are left out.
std::string inheritedValues(const QByteArray &file, QStringList &rootAttributes)
{
    QStringList out;
    QXmlStreamReader xml(file);
    bool root = true;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            QStringList names;
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() != QLatin1String("Name"))
                    names << a.name().toString();
            if (root)
                rootAttributes = names;
            else if (xml.name() == QLatin1String("inherited") && !names.isEmpty())
                out << xml.attributes().value(QLatin1String("Name")).toString() + QLatin1String(": ") + names.join(u' ');
            root = false;
        }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out.join(QLatin1String("; ")).toStdString();
}

// What an edit changed, read from a report (the window's or one read from a file).
using Probe = std::function<QString(TvdxReport &)>;

// As the design shows it: drawn once, which sizes a barcode to its symbol.
QString geometryOf(TvdxReport &r, const char *name)
{
    auto *c = qobject_cast<TvdxReportComponent *>(r.FindObject(QString::fromLatin1(name)));
    if (!c)
        return QStringLiteral("no %1").arg(QLatin1String(name));
    c->GetRealBounds();
    return QStringLiteral("%1 %2 %3").arg(double(c->Left())).arg(double(c->Height())).arg(double(c->Width()));
}

// The ancestor's barcode keeps its right edge as it sizes itself.
void alignedRight(QByteArray &base)
{
    base.replace("BarType=\"bcCode128\"", "BarType=\"bcCode128\" HAlign=\"haRight\"");
}

// The ancestor's barcode stands at the band's right edge, whatever its width.
void dockedRight(QByteArray &base)
{
    base.replace("BarType=\"bcCode128\"", "BarType=\"bcCode128\" Align=\"baRight\"");
}

// The ancestor's band may not be moved in the designer.
void bandFixed(QByteArray &base)
{
    base.replace("<TvdxMasterData Name=\"MasterData1\"", "<TvdxMasterData Name=\"MasterData1\" Restrictions=\"4\"");
}

// The ancestor has a second label page, with a band and a barcode of its own.
void secondPage(QByteArray &base)
{
    base.replace("</TvdxReport>",
                 "  <TvdxReportPage Name=\"Page2\" PaperWidth=\"58\" PaperHeight=\"40\" PaperSize=\"256\" "
                 "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">\n"
                 "    <TvdxMasterData Name=\"MasterData2\" Height=\"60\" Left=\"0\" Top=\"0\" Width=\"219.21274\" "
                 "DataSetName=\"vdxDBDataset1\" RowCount=\"0\">\n"
                 "      <TvdxBarCodeView Name=\"Code2\" Left=\"10\" Top=\"5\" Width=\"105\" Height=\"30\" "
                 "BarType=\"bcCode128\" DataSetName=\"vdxDBDataset1\" DataField=\"DetailID\" Text=\"10\"/>\n"
                 "    </TvdxMasterData>\n  </TvdxReportPage>\n</TvdxReport>");
}

QString fontOf(TvdxReport &r, const char *name)
{
    auto *m = qobject_cast<TvdxCustomMemoView *>(r.FindObject(QString::fromLatin1(name)));
    return m ? QStringLiteral("%1 %2").arg(m->Font()->Size()).arg(int(m->Font()->Style()))
             : QStringLiteral("no %1").arg(QLatin1String(name));
}

class InheritedSave;
struct Edit {
    const char *name;
    const char *pick; // picked in the report tree first (none: as opened)
    void (InheritedSave::*make)();
    // The inherited objects the file changes, each with the values it writes.
    const char *written;
    Probe probe;
    // The ancestor as the child finds it when opened (none: the sample).
    void (*ancestor)(QByteArray &) = nullptr;
    // The width the barcode prints with once the ancestor fixed it at 100.
    double printedWidth = 100;
};
void PrintTo(const Edit &e, std::ostream *os)
{
    *os << e.name;
}

class InheritedSave : public ::testing::TestWithParam<Edit> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            GTEST_SKIP() << "sqlite3 is not installed";
        vdSetSettingsRoot(dir.file(QStringLiteral("config")));
        child = vdtest::writeProductLabelChild(dir, QStringLiteral(VD_SOURCE_DIR "/samples/product-label.vd3"));
        ASSERT_FALSE(child.isEmpty());
        if (GetParam().ancestor) {
            QByteArray base = vdtest::readFile(dir.file(QStringLiteral("product-label.vd3")));
            GetParam().ancestor(base);
            ASSERT_TRUE(vdtest::writeFile(dir.file(QStringLiteral("product-label.vd3")), base));
        }
        ASSERT_NO_FATAL_FAILURE(vdxOpenSampleData(dir,
                                                  QStringLiteral("vdxDBDataset1=SELECT DetailID, Description, Quantity, "
                                                                 "Amount, replace(CertificateCode, '-', '') AS "
                                                                 "CertificateCode FROM DetailTable ORDER BY DetailID"),
                                                  data));
        // The child opened in the window.
        window = std::make_unique<vdxSampleDataWindow>(data.Owner());
        form = window->form.get();
        report = &window->report;
        form->resize(1200, 800);
        ASSERT_NO_FATAL_FAILURE(window->open(child, data));
        ASSERT_NO_FATAL_FAILURE(activate());
        ASSERT_FALSE(form->Modified());
    }
    void TearDown() override
    {
        window.reset();
        vdSetSettingsRoot(QString());
    }
    void activate()
    {
        QApplication::processEvents();
        form->activateWindow();
        ASSERT_TRUE(vdtest::waitUntil([this] { return QApplication::activeWindow() == form; }));
    }
    // Where the keyboard's keys go: the window's focused control.
    QWidget *keyTarget() const
    {
        QWidget *w = QApplication::focusWidget();
        return w && w->window() == form ? w : form;
    }
    void pickInTree(const char *name)
    {
        auto *c = qobject_cast<TvdxComponent *>(report->FindObject(QString::fromLatin1(name)));
        ASSERT_TRUE(c) << name;
        auto *tree = form->ReportTree() ? qobject_cast<TvdxReportTreeForm *>(form->ReportTree()->parentWidget()) : nullptr;
        ASSERT_TRUE(tree);
        QTreeWidget *view = tree->Tree();
        QTreeWidgetItem *node = tree->NodeOf(c);
        ASSERT_TRUE(node) << name;
        view->scrollToItem(node);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(node).center());
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedObjects()->Count(), 1);
        ASSERT_EQ(form->SelectedObjects()->Items(0), c);
    }
    void typeIntoInspector(const char *row, const char *value)
    {
        auto *insp = form->Inspector() ? qobject_cast<TvdxObjectInspector *>(form->Inspector()->parentWidget()) : nullptr;
        ASSERT_TRUE(insp);
        InspectorGrid{insp}.typeInto(QString::fromLatin1(row), QString::fromLatin1(value));
    }

public:
    // The gestures, reached from the table; lengths in the window's
    // centimetres.
    void fontSize()
    {
        auto *box = form->findChild<QComboBox *>(QStringLiteral("FontSizeCB"));
        ASSERT_TRUE(box && box->isEnabled() && box->lineEdit());
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("14"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
    }
    void bold()
    {
        QToolButton *b = vdxDesignerButton(form, QStringLiteral("BoldB"));
        ASSERT_TRUE(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    void left() { typeIntoInspector("Left", "1"); }
    void height() { typeIntoInspector("Height", "1"); }
    void bandHeight() { typeIntoInspector("Height", "5"); }
    void nothing() {}

    void run(const Edit &e);

    vdtest::TempDir dir;
    QString child;
    vdtool::TDataSets data;
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    std::unique_ptr<vdxSampleDataWindow> window;
    TvdxDesignerForm *form = nullptr;
    TvdxReport *report = nullptr;
};

// The child as the export loop hands it to a filter: each object's name, place and size.
QStringList printed(const QString &file, const vdtool::TDataSets &data)
{
    TvdxReport r(data.Owner());
    EXPECT_TRUE(r.LoadFromFile(file)) << r.Errors().join(u'\n').toStdString();
    data.LinkTo(r);
    EXPECT_TRUE(r.PrepareReport(true)) << r.ErrorMessage().toStdString();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TvdxTraceExport trace;
    trace.SetStream(&out);
    EXPECT_TRUE(r.PreviewPages()->Export(&trace));
    return trace.Lines();
}

// The width the first label prints the object with; -1 when it prints none.
double printedWidth(const QStringList &lines, const QString &name)
{
    for (const QString &l : lines) {
        const QStringList f = l.split(u' ');
        if (f.size() >= 7 && f[0] == QLatin1String("ExportObject") && f[2] == name)
            return f[5].toDouble();
    }
    return -1;
}

void InheritedSave::run(const Edit &e)
{
    if (e.pick)
        ASSERT_NO_FATAL_FAILURE(pickInTree(e.pick));
    const QString original = e.probe ? e.probe(*report) : QString();
    (this->*e.make)();
    if (HasFatalFailure())
        return;
    const QString edited = e.probe ? e.probe(*report) : QString();
    if (e.probe) {
        ASSERT_NE(edited, original);
    }

    QString file = child;
    if (e.make == &InheritedSave::nothing) {
        // Save As, by the menu, under a new name.
        ASSERT_FALSE(form->Modified());
        file = dir.file(QStringLiteral("again.vd3"));
        ui.QueueText(file);
        vdxClickMenuPath(form, {form->FileMenu()}, vdxDesignerAction(form, QStringLiteral("SaveAsCmd")));
    } else {
        ASSERT_TRUE(form->Modified());
        if (QApplication::activeWindow() != form)
            ASSERT_NO_FATAL_FAILURE(activate());
        QTest::keyClick(keyTarget(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    ASSERT_FALSE(form->Modified());
    ASSERT_EQ(report->FileName(), file);

    // Only the change, and the own object with it.
    const QByteArray saved = vdtest::readFile(file);
    QStringList root;
    EXPECT_EQ(inheritedValues(saved, root), e.written) << saved.toStdString();
    root.removeAll(QStringLiteral("ReportOptions.LastChange"));
    EXPECT_EQ(root, QStringList{QStringLiteral("ParentReport")}) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<TvdxMemoView Name=\"Own\"")) << saved.toStdString();
    if (e.probe) {
        TvdxReport reread(data.Owner());
        ASSERT_TRUE(reread.LoadFromFile(file));
        EXPECT_EQ(e.probe(reread).toStdString(), edited.toStdString());
    }

    // The ancestor's barcode now keeps a width of its own: the child prints it.
    const QString ancestor = dir.file(QStringLiteral("product-label.vd3"));
    QByteArray base = vdtest::readFile(ancestor);
    const QByteArray before = "<TvdxBarCodeView Name=\"Code128\" Left=\"26.45671\" Top=\"120.94496\" Width=\"105\"";
    ASSERT_TRUE(base.contains(before)) << base.toStdString();
    base.replace(before, "<TvdxBarCodeView Name=\"Code128\" Left=\"26.45671\" Top=\"120.94496\" Width=\"100\" "
                         "AutoSize=\"False\"");
    ASSERT_TRUE(vdtest::writeFile(ancestor, base));
    const QStringList lines = printed(file, data);
    EXPECT_DOUBLE_EQ(printedWidth(lines, QStringLiteral("Code128")), e.printedWidth) << lines.join(u'\n').toStdString();
    EXPECT_GT(printedWidth(lines, QStringLiteral("Own")), 0) << lines.join(u'\n').toStdString();
}

const Edit kEdits[] = {
    {"own text's font size", "Own", &InheritedSave::fontSize, "", [](TvdxReport &r) { return fontOf(r, "Own"); }},
    {"nothing, saved as", nullptr, &InheritedSave::nothing, "", Probe()},
    {"inherited text moved", "Description", &InheritedSave::left, "Description: Left",
     [](TvdxReport &r) { return geometryOf(r, "Description"); }},
    {"inherited text bold", "Amount", &InheritedSave::bold, "Amount: Font.Style",
     [](TvdxReport &r) { return fontOf(r, "Amount"); }},
    {"barcode moved", "Code128", &InheritedSave::left, "Code128: Left",
     [](TvdxReport &r) { return geometryOf(r, "Code128").section(u' ', 0, 1); }},
    {"barcode taller", "Code128", &InheritedSave::height, "Code128: Height",
     [](TvdxReport &r) { return geometryOf(r, "Code128").section(u' ', 0, 1); }},
    {"band taller", "MasterData1", &InheritedSave::bandHeight, "MasterData1: Height",
     [](TvdxReport &r) { return geometryOf(r, "MasterData1").section(u' ', 1, 1); }},
    // Its place holds only with the width it had: both are the child's now.
    {"right-aligned barcode moved", "Code128", &InheritedSave::left, "Code128: Left Width",
     [](TvdxReport &r) { return geometryOf(r, "Code128"); }, alignedRight, 59},
    {"own text beside a right-docked barcode", "Own", &InheritedSave::fontSize, "",
     [](TvdxReport &r) { return fontOf(r, "Own"); }, dockedRight},
    {"own text on an unmovable band", "Own", &InheritedSave::fontSize, "",
     [](TvdxReport &r) { return fontOf(r, "Own"); }, bandFixed},
    // The page the window does not show is written as little as the one it shows.
    {"own text beside a page not shown", "Own", &InheritedSave::fontSize, "",
     [](TvdxReport &r) { return fontOf(r, "Own"); }, secondPage},
};

TEST_P(InheritedSave, WritesOnlyTheChangeAndPrintsTheAncestorsValuesForTheRest)
{
    run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Edits, InheritedSave, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1String(", "), QLatin1String("_")).replace(u' ', u'_').replace(u'-', u'_').remove(u'\'');
                             return name.toStdString();
                         });

} // namespace DesignerInheritedSaveTest_cpp
#endif
