// The inspector's editors for report properties, chosen through the
// registry as the inspector chooses them, on a real report over a SQLite
// table: positions in the designer's units, paper sizes, data sets and
// fields, event handlers written into the script, and hidden properties.
#include "common/TestSupport.h"
#include "designer/EditorsTestHost.h"
#include "designer/editors/property/vdxStandardPropertyEditors.h"
#include "designer/scripteditor/vdxCodeUtils.h"
#include "platform/QPainterCanvas.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxDBSet.h"
#include "report/vdxDMPClass.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_options.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// The tests look up editors by property type, object and name in the shared registry, then read
// and write real report objects through them. editorFor() does the lookup and binds the new editor
// to one object; further objects can be added to edit several at once. EditorsTestDesigner
// supplies the units, the script and the forbidden operations, and records whether the code was
// shown and where the caret went, so effects are checked on it as well as on the objects. The
// standard editors have to be registered before the first lookup, which SetUp takes care of.
QMetaProperty propertyEditorsProp(const QObject *o, const char *name)
{
    return o->metaObject()->property(o->metaObject()->indexOfProperty(name));
}

class PropertyEditorsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, editorFor would have no standard entries to find.
        vdxRegisterStandardPropertyEditors();
        customers.Open(dir, report);
        page = new TvdxReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        band = new TvdxMasterData(page);
        band->SetName(QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 700, 100);
        memo = new TvdxMemoView(band);
        memo->SetName(QStringLiteral("Memo1"));
        memo->SetBounds(10, 10, 200, 20);
        designer.SetPage(page);
    }

    // The editor the inspector would make for the property of o.
    std::unique_ptr<TvdxPropertyEditor> editorFor(QObject *o, const char *name)
    {
        const QMetaProperty p = propertyEditorsProp(o, name);
        // A misspelled name gives an invalid property, and this reports it by name.
        EXPECT_TRUE(p.isValid()) << name;
        auto &registry = vdxPropertyEditorRegistry();
        const int i = registry.GetPropertyEditor(vdxPropertyTypeOf(p), o, QString::fromLatin1(name));
        // Null stands for two cases: no entry matches, or the entry found has no editor class,
        // which is how hidden properties are registered.
        if (i < 0 || !registry.GetPropertyEditorItem(i)->EditorClass)
            return nullptr;
        // EditorClass is called as a factory with the designer. The caller owns the result, which
        // has no object to edit until Add.
        std::unique_ptr<TvdxPropertyEditor> editor(registry.GetPropertyEditorItem(i)->EditorClass(&designer));
        editor->Add(o, p);
        return editor;
    }

    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped{&ui};
    vdtest::TempDir dir;
    EditorsCustomers customers;
    TvdxReport report;
    // Declared after report, whose address it takes.
    EditorsTestDesigner designer{&report};
    TvdxReportPage *page = nullptr;
    TvdxMasterData *band = nullptr;
    TvdxMemoView *memo = nullptr;
};

TEST_F(PropertyEditorsFixture, TheRegistryChoosesTheStandardEditors)
{
    // The wanted class is passed as a typed null pointer, used only for its type. dynamic_cast
    // also accepts derived classes and gives false for a null editor.
    auto isA = [](TvdxPropertyEditor *e, auto *type) {
        return dynamic_cast<std::remove_pointer_t<decltype(type)> *>(e) != nullptr;
    };
    auto left = editorFor(memo, "Left");
    auto height = editorFor(memo, "Height");
    EXPECT_TRUE(isA(left.get(), (TvdxLocSizeXProperty *)nullptr));
    EXPECT_FALSE(isA(left.get(), (TvdxLocSizeYProperty *)nullptr));
    EXPECT_TRUE(isA(height.get(), (TvdxLocSizeYProperty *)nullptr));
    // The temporary editor lives until the end of the whole statement, so its raw pointer is still
    // valid inside isA.
    EXPECT_TRUE(isA(editorFor(page, "PaperWidth").get(), (TvdxPaperXProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(page, "TopMargin").get(), (TvdxPaperYProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "WordWrap").get(), (TvdxBooleanProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "Frame").get(), (TvdxFrameProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "Fill").get(), (TvdxFillProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "DataField").get(), (TvdxDataFieldProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "Memo").get(), (TvdxMemoProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "Style").get(), (TvdxStyleProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "DisplayFormat").get(), (TvdxDisplayFormatProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(memo, "OnBeforePrint").get(), (TvdxEventProperty *)nullptr));
    EXPECT_TRUE(isA(editorFor(band, "DataSet").get(), (TvdxDataSetProperty *)nullptr));
    // The same name "Style" gave the style editor on the memo and gives the frame style editor
    // here, so the name alone does not decide.
    EXPECT_TRUE(isA(editorFor(memo->Frame(), "Style").get(), (TvdxFrameStyleProperty *)nullptr));

    // What the inspector never lists.
    for (const char *name : {"Name", "Tag", "ScriptText", "IniFile", "ScriptLanguage"})
        EXPECT_TRUE(vdxIsPropertyHidden(&TvdxReport::staticMetaObject, QString::fromLatin1(name))) << name;
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxView::staticMetaObject, QStringLiteral("DataSetName")));
    EXPECT_TRUE(vdxIsPropertyHidden(&TvdxPictureView::staticMetaObject, QStringLiteral("ImageIndex")));
    const QMetaProperty reportName = propertyEditorsProp(&report, "Name");
    const int i = vdxPropertyEditorRegistry().GetPropertyEditor(vdxPropertyTypeOf(reportName), &report,
                                                                QStringLiteral("Name"));
    // A hidden property does have an entry; what it lacks is the editor class. That tells it from
    // a property nobody registered.
    ASSERT_GE(i, 0);
    EXPECT_EQ(vdxPropertyEditorRegistry().GetPropertyEditorItem(i)->EditorClass, nullptr);
}

// Every standard entry, in the inspector's terms (type, object, property
// name): the editor it resolves to. Names match ignoring case; an event type
// takes the event editor before any entry of its name.
TEST_F(PropertyEditorsFixture, TheRegistryResolvesEveryStandardEntry)
{
    auto *picture = new TvdxPictureView(band);
    // Stands alone without a report, as the lookup needs only an object of this class.
    TvdxDMPMemoView dmp;
    TvdxBrushFill brush;
    const QObject *frameLine = memo->Frame()->TopLine();
    // Short names for the four editors that fill most of the table. Objects given by typeid last
    // as long as the program, so references to them are fine.
    const std::type_info &X = typeid(TvdxLocSizeXProperty), &Y = typeid(TvdxLocSizeYProperty),
                         &PX = typeid(TvdxPaperXProperty), &PY = typeid(TvdxPaperYProperty);
    const struct {
        const char *type;
        const QObject *on;
        const char *name;
        // A reference, because type_info cannot be copied.
        const std::type_info &editor;
    } rows[] = {
        {"double", memo, "Left", X},
        {"double", memo, "Top", Y},
        {"double", memo, "Width", X},
        {"double", memo, "Height", Y},
        {"double", page, "PaperWidth", PX},
        {"double", page, "PaperHeight", PY},
        {"double", page, "LeftMargin", PX},
        {"double", page, "RightMargin", PX},
        {"double", page, "TopMargin", PY},
        {"double", page, "BottomMargin", PY},
        {"int", page, "PaperSize", typeid(TvdxPaperProperty)},
        {"bool", memo, "WordWrap", typeid(TvdxBooleanProperty)},
        {"TvdxFrame", memo, "Frame", typeid(TvdxFrameProperty)},
        {"TvdxCustomFill", memo, "Fill", typeid(TvdxFillProperty)},
        {"TPicture", picture, "Picture", typeid(TvdxPictureProperty)},
        {"TBitmap", picture, "Bitmap", typeid(TvdxBitmapProperty)},
        {"TvdxDataSet", memo, "DataSet", typeid(TvdxDataSetProperty)},
        {"QString", memo, "DataField", typeid(TvdxDataFieldProperty)},
        {"QStringList", report.ReportOptions(), "Description", typeid(TvdxStringsProperty)},
        {"QStringList", memo, "Memo", typeid(TvdxMemoProperty)},
        {"TvdxCustomFill::TBrushStyle", &brush, "Style", typeid(TvdxBrushProperty)},
        {"TvdxFrameLine::TvdxFrameStyle", frameLine, "Style", typeid(TvdxFrameStyleProperty)},
        {"QString", memo, "DisplayFormat", typeid(TvdxDisplayFormatProperty)},
        {"QString", &dmp, "DisplayFormat", typeid(TvdxDisplayFormatProperty)},
        {"QString", memo, "Style", typeid(TvdxStyleProperty)},
        {"double", band, "ColumnWidth", X},
        {"double", band, "ColumnGap", X},
        {"QString", report.PrintOptions(), "Printer", typeid(TvdxPrinterProperty)},
        {"int", report.PrintOptions(), "PrintOnSheet", typeid(TvdxPaperProperty)},
        {"double", memo, "NextCrossGap", X},
        {"double", memo, "AddWidth", X},
        {"double", memo, "AddHeight", Y},
        {"double", memo, "LEFT", X},
        {"TvdxNotifyEvent", memo, "OnBeforePrint", typeid(TvdxEventProperty)},
        {"TvdxNotifyEvent", memo, "Left", typeid(TvdxEventProperty)},
    };
    auto &registry = vdxPropertyEditorRegistry();
    for (const auto &row : rows) {
        // The lookup gets plain type names, so it can also be given pairs no real property has,
        // such as an event type with the name "Left".
        const int i = registry.GetPropertyEditor(row.type, row.on, QString::fromLatin1(row.name));
        ASSERT_GE(i, 0) << row.type << " " << row.name;
        ASSERT_NE(registry.GetPropertyEditorItem(i)->EditorClass, nullptr) << row.name;
        std::unique_ptr<TvdxPropertyEditor> editor(registry.GetPropertyEditorItem(i)->EditorClass(&designer));
        // typeid compares the exact class, so an editor derived from the expected one fails here,
        // unlike with the dynamic_cast in the test above.
        EXPECT_TRUE(typeid(*editor) == row.editor) << row.type << " " << row.name << ": " << typeid(*editor).name();
    }
    // A plain double elsewhere has no editor of these.
    const int plain = registry.GetPropertyEditor("double", memo, QStringLiteral("GapX"));
    EXPECT_TRUE(plain < 0 || !registry.GetPropertyEditorItem(plain)->EditorClass);
}

TEST_F(PropertyEditorsFixture, PositionsShowAndTakeTheDesignersUnits)
{
    // An inch is 96 pixels, so 96 pixels are 2.54 cm and 48 are 1.27 cm. A character is 9.6 pixels
    // wide and 17 high: 96 / 9.6 = 10 and 34 / 17 = 2. Values that are not whole show two
    // decimals.
    const struct {
        TvdxDesignerUnits units;
        const char *prop;
        double pixels;
        const char *shown;
    } cases[] = {
        {duCM, "Left", 96, "2.54"},   {duInches, "Width", 192, "2"}, {duPixels, "Top", 37.5, "37.50"},
        {duChars, "Width", 96, "10"}, {duChars, "Height", 34, "2"},  {duCM, "Height", 48, "1.27"},
    };
    for (const auto &c : cases) {
        // The units change before the editor is made, and each case asks the registry again.
        designer.Units = c.units;
        auto editor = editorFor(memo, c.prop);
        ASSERT_TRUE(editor) << c.prop;
        memo->setProperty(c.prop, c.pixels);
        EXPECT_EQ(editor->GetValue(), QString::fromLatin1(c.shown)) << c.prop << " in " << c.units;
        // Typing the shown text back stores the same pixels.
        memo->setProperty(c.prop, 0.0);
        // The property was zeroed just before, so the pixels checked next can only come from this
        // call.
        editor->SetValue(QString::fromLatin1(c.shown));
        // The shown text has two decimals at most, hence a tolerance and not an exact match.
        EXPECT_NEAR(memo->property(c.prop).toDouble(), c.pixels, 0.01) << c.prop << " in " << c.units;
    }
    designer.Units = duCM;
    auto left = editorFor(memo, "Left");
    // Blanks around the number are ignored and a comma counts as the decimal point.
    left->SetValue(QStringLiteral(" 2,54 "));
    EXPECT_NEAR(memo->Left(), 96, 1e-9);
}

TEST_F(PropertyEditorsFixture, GarbageInAUnitEditorIsRefusedAndKeepsTheValue)
{
    designer.Units = duCM;
    // A value other than zero, so a failed conversion stored as 0 would be noticed.
    memo->SetLeft(48);
    auto left = editorFor(memo, "Left");
    // 1e400 is beyond the range of a double, about 1.8e308, so it is refused along with the
    // spelled-out inf and nan.
    for (const char *bad : {"abc", "", "1e400", "inf", "nan", "2..5"}) {
        EXPECT_THROW(left->SetValue(QString::fromLatin1(bad)), EPropertyValueError) << bad;
        EXPECT_EQ(memo->Left(), 48) << bad;
    }
    // The paper editors refuse an overflowing number in the same way.
    auto width = editorFor(page, "PaperWidth");
    EXPECT_THROW(width->SetValue(QStringLiteral("1e999")), EPropertyValueError);
}

// 210 mm are 21 cm, or 210 / 25.4 = 8.27 inches, and at 96 pixels an inch 793.70 pixels.
TEST_F(PropertyEditorsFixture, PaperSizesAreMillimetres)
{
    page->SetPaperWidth(210);
    auto width = editorFor(page, "PaperWidth");
    const struct {
        TvdxDesignerUnits units;
        const char *shown;
    } cases[] = {{duCM, "21"}, {duPixels, "793.70"}, {duInches, "8.27"}};
    for (const auto &c : cases) {
        // One editor serves all three units, so it has to read the designer's unit on every
        // GetValue.
        designer.Units = c.units;
        EXPECT_EQ(width->GetValue(), QString::fromLatin1(c.shown)) << c.units;
    }
    designer.Units = duCM;
    // 29.7 cm are stored as 297 mm.
    width->SetValue(QStringLiteral("29,7"));
    EXPECT_NEAR(double(page->PaperWidth()), 297, 1e-9);
}

TEST_F(PropertyEditorsFixture, ADataSetIsChosenByAliasAndABadAliasIsRefused)
{
    auto ds = editorFor(band, "DataSet");
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetValue(), "(Not assigned)");
    // Values() is filled by GetValues, so that call comes first.
    ds->GetValues();
    EXPECT_EQ(ds->Values(), QStringList{"Customers"});
    ds->SetValue(QStringLiteral("Customers"));
    EXPECT_EQ(band->DataSet(), &customers.set);
    EXPECT_EQ(ds->GetValue(), "Customers");

    // Caught by hand because the message is checked as well as the type.
    try {
        ds->SetValue(QStringLiteral("Nope"));
        ADD_FAILURE() << "no error";
    } catch (const EPropertyValueError &e) {
        EXPECT_EQ(e.message(), "Invalid property value");
    }
    // The refused alias leaves the earlier data set in place.
    EXPECT_EQ(band->DataSet(), &customers.set);
    // An empty text is no bad alias: it removes the data set.
    ds->SetValue(QString());
    EXPECT_EQ(band->DataSet(), nullptr);

    // The field editor offers the set's fields and binds the text too.
    memo->SetDataSet(&customers.set);
    auto field = editorFor(memo, "DataField");
    field->GetValues();
    EXPECT_EQ(field->Values(), (QStringList{"Name", "City"}));
    field->SetValue(QStringLiteral("City"));
    // Choosing a field also writes the matching expression, data set and quoted field, into the
    // memo's text.
    EXPECT_EQ(memo->Text(), "[Customers.\"City\"]\r\n");
}

// Text objects offer their data set in the inspector; every edited object
// that then has a whole field shows it, and the template keeps only the name.
TEST_F(PropertyEditorsFixture, TextObjectsTakeADataSetAndShowTheirField)
{
    auto *second = new TvdxMemoView(band);
    second->SetName(QStringLiteral("Memo2"));
    // Both memos have a field but no data set yet. The second also has a text of its own, to show
    // that the binding replaces it.
    memo->SetDataField(QStringLiteral("Name"));
    second->SetDataField(QStringLiteral("City"));
    second->SetText(QStringLiteral("old"));
    auto ds = editorFor(memo, "DataSet");
    ASSERT_TRUE(ds);
    // From here on the one editor works on both memos.
    ds->Add(second, propertyEditorsProp(second, "DataSet"));
    EXPECT_EQ(ds->GetValue(), "(Not assigned)");
    ds->SetValue(QStringLiteral("Customers"));
    // Assigning the set completes each memo's binding, so each text is built from that memo's own
    // field.
    EXPECT_EQ(memo->Text(), "[Customers.\"Name\"]\r\n");
    EXPECT_EQ(second->Text(), "[Customers.\"City\"]\r\n");
    EXPECT_EQ(second->DataSet(), &customers.set);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    report.SaveToStream(out);
    // The file refers to the set by its alias in DataSetName; the object reference must not be
    // written as a second attribute.
    EXPECT_TRUE(out.data().contains("DataField=\"City\" DataSetName=\"Customers\""));
    EXPECT_FALSE(out.data().contains(" DataSet=\""));

    // A picture and a band's set are chosen the same way.
    auto *picture = new TvdxPictureView(band);
    auto pictureSet = editorFor(picture, "DataSet");
    ASSERT_TRUE(pictureSet);
    pictureSet->SetValue(QStringLiteral("Customers"));
    EXPECT_EQ(picture->DataSet(), &customers.set);
    // The editor still holds both memos, so clearing it unbinds both.
    ds->SetValue(QString());
    EXPECT_EQ(memo->DataSet(), nullptr);
    EXPECT_EQ(second->DataSet(), nullptr);
}

// The first Edit creates the handler, stores its name and returns true. The second finds the name
// set and returns false, because nothing changed.
TEST_F(PropertyEditorsFixture, AnEventGetsAHandlerInTheScriptAndThenJumpsToIt)
{
    QStringList empty;
    // The generated skeleton has the main block that a new handler needs.
    GenerateEmptyCode(empty, report.ScriptLanguage());
    designer.Script = empty;
    auto event = editorFor(memo, "OnBeforePrint");
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->Edit());
    // The name is the object's name followed by the event's.
    EXPECT_EQ(memo->property("OnBeforePrint").toString(), "Memo1OnBeforePrint");
    // Index 0 means that the handler was put at the very top of the script.
    ASSERT_EQ(LocateEventHandler(designer.Script, report.ScriptLanguage(), QStringLiteral("Memo1OnBeforePrint")), 0);
    EXPECT_TRUE(designer.CodeShown);
    EXPECT_EQ(designer.Caret, QPoint(3, 3));
    event->GetValues();
    EXPECT_TRUE(event->Values().contains("Memo1OnBeforePrint"));

    // Named already: only a jump to its first body line.
    const QStringList script = designer.Script;
    // Reset, so that the flag checked below can only come from the second Edit.
    designer.CodeShown = false;
    EXPECT_FALSE(event->Edit());
    EXPECT_EQ(designer.Script, script);
    EXPECT_TRUE(designer.CodeShown);
    EXPECT_EQ(designer.Caret, QPoint(1, 3));
}

TEST_F(PropertyEditorsFixture, AnAncestorsObjectGetsAnInheritedHandler)
{
    GenerateEmptyCode(designer.Script, report.ScriptLanguage());
    // Marks the memo as coming from an ancestor report; the editor then adds "_inherited" to the
    // handler's name, which keeps it distinct from a plain Memo1OnBeforePrint.
    memo->SetAncestor(true);
    auto event = editorFor(memo, "OnBeforePrint");
    EXPECT_TRUE(event->Edit());
    EXPECT_EQ(memo->property("OnBeforePrint").toString(), "Memo1OnBeforePrint_inherited");
}

TEST_F(PropertyEditorsFixture, AnEventThatCannotBeAddedIsClearedAndTheScriptKept)
{
    // A script without a main block takes no handler.
    designer.Script = QStringList{QStringLiteral("procedure A;"), QStringLiteral("begin end;")};
    auto event = editorFor(memo, "OnBeforePrint");
    // The message is checked too, so the exception is caught by hand.
    try {
        event->Edit();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Could not locate the main proc");
    }
    // The event must not go on naming a handler that was never written.
    EXPECT_EQ(memo->property("OnBeforePrint").toString(), QString());
    EXPECT_EQ(designer.Script.size(), 2);

    // A designer that forbids script editing changes nothing.
    GenerateEmptyCode(designer.Script, report.ScriptLanguage());
    // The script is valid by now, so the ban alone stops the edit.
    designer.Forbidden << int(drDontEditReportScript);
    EXPECT_FALSE(event->Edit());
    EXPECT_EQ(memo->property("OnBeforePrint").toString(), QString());
    // Neither attempt may open the code page, the failed one above included.
    EXPECT_FALSE(designer.CodeShown);
}

TEST_F(PropertyEditorsFixture, DialogEditorsReachTheirDialogsThroughTheSeam)
{
    // While this object lives, dialogs are answered by the scripted replies below: the dialog's
    // name, whether it was accepted, and what it does to the component.
    ScopedEditorDialogs dialogs;
    memo->SetDataSet(&customers.set);
    memo->SetDataField(QStringLiteral("Name"));
    dialogs.Answer(QStringLiteral("Memo"), true, [](TvdxComponent *c) {
        static_cast<TvdxMemoView *>(c)->SetText(QStringLiteral("typed"));
        // The reply also drops the field on purpose, to prove that the editor takes over the text
        // alone.
        static_cast<TvdxMemoView *>(c)->SetDataField(QString());
    });
    auto text = editorFor(memo, "Memo");
    EXPECT_TRUE(text->Edit());
    EXPECT_EQ(memo->Text(), "typed\r\n");
    // The inspector's text editor leaves the field bound.
    EXPECT_EQ(memo->DataField(), "Name");

    auto *other = new TvdxMemoView(band);
    other->SetName(QStringLiteral("Memo2"));
    dialogs.Answer(QStringLiteral("Frame"), true,
                   [](TvdxComponent *c) { static_cast<TvdxMemoView *>(c)->Frame()->SetWidth(3); });
    auto frame = editorFor(memo, "Frame");
    // With two memos in the editor, one accepted dialog has to set both frames.
    frame->Add(other, propertyEditorsProp(other, "Frame"));
    EXPECT_TRUE(frame->Edit());
    EXPECT_EQ(memo->Frame()->Width(), 3);
    EXPECT_EQ(other->Frame()->Width(), 3);
    dialogs.Answer(QStringLiteral("Frame"), false);
    // The memos now differ, 3 against 1, so a cancelled dialog that still copied the first frame
    // would show.
    other->Frame()->SetWidth(1);
    EXPECT_FALSE(frame->Edit());
    EXPECT_EQ(other->Frame()->Width(), 1);
}

} // namespace

namespace {

// Dark pixels (any channel below 100) inside the rectangle.
int propertyEditorsDarkPixels(const QImage &image, const QRect &r)
{
    int n = 0;
    // bottom() and right() are the last row and column inside a QRect, hence <=. qGray weighs the
    // channels as (11 r + 16 g + 5 b) / 32, so the limit is on brightness: pure red gives 87 and
    // counts, pure green gives 127 and does not.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

// Draws the same row unchecked and checked and compares the dark pixels inside the box, so the
// test does not depend on the exact shape of the mark.
TEST_F(PropertyEditorsFixture, BooleansDrawACheckBoxThatFollowsTheValue)
{
    auto editor = editorFor(memo, "WordWrap");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->GetAttributes() & paOwnerDraw);
    // Set to the height of the image, so that the row and its drawing area agree.
    editor->ItemHeight = 16;
    // Indexed by the boolean itself: 0 for unchecked, 1 for checked.
    int dark[2] = {};
    for (bool value : {false, true}) {
        memo->SetWordWrap(value);
        QImage image(200, 16, QImage::Format_RGB32);
        // A new QImage has undefined pixels, which could count as dark.
        image.fill(Qt::white);
        {
            // The canvas lives in its own block, so painting has ended before the pixels are read.
            QPainterCanvas canvas(image);
            editor->OnDrawItem(canvas, TRect(0, 0, 200, 16));
        }
        // Inside the box, away from its border: only a check mark is dark.
        dark[value] = propertyEditorsDarkPixels(image, QRect(2, 3, 6, 6));
    }
    EXPECT_EQ(dark[0], 0);
    // At least four of the 36 pixels looked at must be dark, so a stray dot does not pass for a
    // mark.
    EXPECT_GT(dark[1], 3);
}

} // namespace
