// The system functions module: registration, one table per function group
// (run under two process locales with the sysFunctionsSame results) and scripts that
// call the functions end to end.
#include "core/vdFormat.h"
#include "platform/UiProvider.h"
#include "script/ov_iclasses.h"
#include "script/ov_idisp.h"
#include "script/ov_isysrtti.h"
#include "tests/core/ProcessLocale.h"

#include <gtest/gtest.h>

namespace {

// Same kind and sysFunctionsSame value.
bool sysFunctionsSame(const Variant &a, const Variant &b)
{
    // The kind is compared first because equal numbers of different kinds must not pass: Round has
    // to give the integer 2, while Int has to give the float 2.0.
    if (a.varType() != b.varType())
        return false;
    // A pair that cannot be compared counts as different, so one bad row is reported and the table
    // goes on.
    try {
        return Variant::equals(a, b);
    } catch (const Exception &) {
        return false;
    }
}

std::string show(const Variant &v)
{
    // The type number is added because two values that differ in kind alone, such as 2 and 2.0,
    // could otherwise print the same in a failure message.
    return (VarToStr(v) + QStringLiteral(" (type %1)").arg(v.varType())).toStdString();
}

struct Row {
    const char *fn;
    QList<Variant> args;
    // Not looked at when outIndex is 0 or more; such rows pass an empty Variant here.
    Variant expected;
    // Var parameter written back: index and expected value (-1 for none).
    int outIndex = -1;
    Variant outValue = Variant();
};

// Each test runs once per C locale name given as the parameter, with a fresh script that has the
// modules registered.
class SysFunctionsTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The locale is set up before the settings and the script, so registration and the calls
        // both run under it.
        m_locale = std::make_unique<vdtest::ProcessLocale>(QString::fromLatin1(GetParam()));
        EXPECT_TRUE(m_locale->cLocaleActive()) << "C locale " << GetParam() << " not available";
        // Default settings replace the current ones, which lets the tables expect fixed texts such
        // as 05/03/2024 and 1,234.50 under every locale.
        m_settings = std::make_unique<ScopedFormatSettings>(FormatSettings());
        s = std::make_unique<TovScript>();
        s->AddRTTI();
    }
    void TearDown() override
    {
        // Torn down in reverse order of SetUp, so the script goes while its settings and locale
        // are still in place.
        s.reset();
        m_settings.reset();
        m_locale.reset();
    }

    TovMethodHelper *fn(const char *name)
    {
        // The result is null both for an unknown name and for a name that is not a function.
        return dynamic_cast<TovMethodHelper *>(s->Find(QString::fromLatin1(name)));
    }

    // Calls a registered function as a script call would: arguments into the
    // parameters (defaults for missing optional ones), then the value.
    Variant call(const char *name, const QList<Variant> &args, QList<Variant> *out = nullptr)
    {
        TovMethodHelper *m = fn(name);
        // Raising here lets check report a misspelled name as a failed row instead of using a null
        // pointer.
        if (!m)
            throw Exception(QStringLiteral("no function ") + QLatin1String(name));
        // Parameter values live in the function object and stay there between calls, so every one
        // is set again. Inc called with just 1 gets its second parameter from DefValue and gives
        // 2, whatever step an earlier call used. Arguments beyond ParamCount are ignored.
        for (int i = 0; i < m->ParamCount(); ++i)
            m->GetParam(i)->SetValue(i < args.size() ? args[i] : m->GetParam(i)->DefValue);
        // Reading the value is what runs the function, so the parameters must be filled before
        // this line and read back after it.
        const Variant r = m->GetValue();
        if (out) {
            out->clear();
            // All parameters are copied, changed or not, so a row's outIndex is simply the
            // position in the parameter list.
            for (int i = 0; i < m->ParamCount(); ++i)
                *out << m->GetParam(i)->Value();
        }
        return r;
    }

    void check(const Row *rows, size_t count)
    {
        for (size_t k = 0; k < count; ++k) {
            const Row &r = rows[k];
            QList<Variant> out;
            Variant v;
            try {
                v = call(r.fn, r.args, &out);
            } catch (const Exception &e) {
                // An unexpected exception fails this row and the remaining rows still run.
                ADD_FAILURE() << r.fn << " row " << k << " raised " << e.what();
                continue;
            }
            // Either the result or one written-back parameter is checked, not both. QList::value
            // gives an empty Variant for an index past the end, which then shows up as a mismatch.
            const Variant got = r.outIndex < 0 ? v : out.value(r.outIndex);
            const Variant &want = r.outIndex < 0 ? r.expected : r.outValue;
            EXPECT_TRUE(sysFunctionsSame(got, want)) << r.fn << " row " << k << ": " << show(got) << ", expected " << show(want);
        }
    }

    // Passes for E and for classes derived from it. Any other exception leaves this function and
    // fails the whole test. Without a message, the class alone is checked.
    template <class E>
    void expectRaise(const char *name, const QList<Variant> &args, const char *message = nullptr)
    {
        try {
            const Variant v = call(name, args);
            // Reached when the call raised nothing; the value it gave is printed to help find out
            // why.
            ADD_FAILURE() << name << " gave " << show(v);
        } catch (const E &e) {
            if (message) {
                EXPECT_EQ(e.message().toStdString(), message);
            }
        }
    }

    std::unique_ptr<TovScript> s;

private:
    std::unique_ptr<vdtest::ProcessLocale> m_locale;
    std::unique_ptr<ScopedFormatSettings> m_settings;
};

const double kDay = 45356;  // 2024-03-05, a Tuesday
// The time part is 14:07:09.045 as a fraction of a day. The Dates table takes it apart again into
// 14, 7, 9 and 45.
const double kStamp = kDay + (14 * 3600 + 7 * 60 + 9 + 0.045) / 86400.0;

// Dates need their own kind of Variant in the tables, because sysFunctionsSame would reject a
// plain double with the same number.
Variant date(double d) { return Variant::fromDate(d); }
Variant str(const char *s) { return Variant(QString::fromUtf8(s)); }

TEST_P(SysFunctionsTest, Registration)
{
    const struct {
        const char *name;
        TovVarType typ;
    } types[] = {{"TColor", fvtInt},       {"TAlphaColor", fvtInt}, {"Cardinal", fvtInt}, {"Int64", fvtInt64},
                 {"Boolean", fvtBool},     {"TDateTime", fvtFloat}, {"Real", fvtFloat},  {"Char", fvtChar},
                 {"String", fvtString},    {"Pointer", fvtVariant}, {"Array", fvtArray}, {"Constructor", fvtConstructor}};
    for (const auto &t : types) {
        TovCustomVariable *v = s->Find(QString::fromLatin1(t.name));
        // The cast also gives null when Find found nothing, and the assertion stops the test
        // before v is used below.
        ASSERT_TRUE(dynamic_cast<TovTypeVariable *>(v)) << t.name;
        EXPECT_EQ(v->Typ, t.typ) << t.name;
    }
    EXPECT_TRUE(sysFunctionsSame(s->Find(QStringLiteral("True"))->Value(), Variant(true)));
    // nil is the integer 0, whereas Null on the next line is a true null value, so the two must
    // not be mixed up.
    EXPECT_TRUE(sysFunctionsSame(s->Find(QStringLiteral("nil"))->Value(), Variant(0)));
    EXPECT_TRUE(s->Find(QStringLiteral("Null"))->Value().isNull());
    EXPECT_TRUE(dynamic_cast<TovStringHelper *>(s->Find(QStringLiteral("__StringHelper"))));
    EXPECT_TRUE(dynamic_cast<TovArrayHelper *>(s->Find(QStringLiteral("__ArrayHelper"))));
    EXPECT_TRUE(sysFunctionsSame(s->Find(QStringLiteral("ExceptionMessage"))->Value(), str("")));

    // The codes are written out as numbers because scripts see them as plain integers and can
    // compare them with the result of VarType.
    const struct {
        const char *name;
        int value;
    } codes[] = {{"varEmpty", 0},    {"varCurrency", 6}, {"varBoolean", 11}, {"varInt64", 20}, {"varStrArg", 72},
                 {"varString", 256}, {"varAny", 257},    {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384}};
    for (const auto &c : codes)
        EXPECT_TRUE(sysFunctionsSame(s->Find(QString::fromLatin1(c.name))->Value(), Variant(c.value))) << c.name;

    const struct {
        const char *name;
        const char *category;
    } cats[] = {{"IntToStr", "ctConv"}, {"VarToStr", "ctConv"},  {"StrToBool", "ctConv"}, {"Format", "ctFormat"},
                {"FormatMaskText", "ctFormat"}, {"Now", "ctDate"}, {"SetLength", "ctString"}, {"Pi", "ctMath"},
                {"Inc", "ctOther"},     {"VarType", "ctOther"}};
    for (const auto &c : cats) {
        TovMethodHelper *m = fn(c.name);
        // Stops at a missing function, since the next lines read its fields.
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->Category, QLatin1String(c.category)) << c.name;
        EXPECT_EQ(m->Description, QLatin1String(c.name));
        // This mark is what lets the functions survive the Clear at the end of the test.
        EXPECT_EQ(m->AddedBy, ovAddedByModules);
    }
    EXPECT_EQ(fn("Copy")->Syntax, QStringLiteral("function Copy(s: String; from, count: Integer): String"));

    // A procedure calls these with its locals left in its frame: only
    // functions that take their arguments by value and touch nothing else.
    const struct {
        const char *name;
        bool argumentsOnly;
    } reach[] = {{"IntToStr", true},    {"Copy", true},     {"Format", true},  {"Now", true},
                 {"Sqrt", true},        {"Delete", false},  {"Insert", false}, {"SetLength", false},
                 {"DecodeDate", false}, {"Inc", false},     {"ShowMessage", false}, {"RaiseException", false},
                 {"CreateOleObject", false}};
    // Delete, Insert, SetLength, DecodeDate and Inc write to a parameter, and ShowMessage,
    // RaiseException and CreateOleObject act outside their arguments, so all of these must be
    // false.
    for (const auto &r : reach)
        EXPECT_EQ(fn(r.name)->ArgumentsOnly, r.argumentsOnly) << r.name;

    // Everything the module registered survives Clear.
    s->Clear();
    EXPECT_TRUE(fn("Format"));
    EXPECT_TRUE(s->Find(QStringLiteral("varArray")));
}

TEST_P(SysFunctionsTest, SystemModuleComesFirst)
{
    ASSERT_FALSE(ovRTTIModuleClasses().isEmpty());
    TovScript t;
    // The list holds factory functions that take the script. The object is owned here and, being
    // declared after t, is destroyed before it.
    std::unique_ptr<TovObject> first(ovRTTIModuleClasses().first()(&t));
    EXPECT_TRUE(dynamic_cast<TovSysFunctions *>(first.get()));
}

TEST_P(SysFunctionsTest, Conversions)
{
    // Dates are read and written day first. DateTimeToStr leaves the time out when it is midnight,
    // so kDay gives just 05/03/2024 while kStamp also shows 14:07:09. StrToInt accepts surrounding
    // blanks and a $ prefix for hexadecimal: $FF is 255.
    const Row rows[] = {
        {"IntToStr", {-42}, str("-42")},
        {"IntToStr", {Variant::fromInt64(9000000000LL)}, str("9000000000")},
        {"DateToStr", {date(kDay)}, str("05/03/2024")},
        {"TimeToStr", {0.5}, str("12:00:00")},
        {"DateTimeToStr", {date(kStamp)}, str("05/03/2024 14:07:09")},
        {"DateTimeToStr", {date(kDay)}, str("05/03/2024")},
        {"BoolToStr", {true}, str("-1")},
        {"BoolToStr", {false}, str("0")},
        {"VarToStr", {Variant::null()}, str("")},
        {"VarToStr", {12}, str("12")},
        {"StrToInt", {str(" $FF ")}, Variant(255)},
        {"StrToInt", {str("-17")}, Variant(-17)},
        {"StrToInt64", {str("9000000000")}, Variant::fromInt64(9000000000LL)},
        {"StrToFloat", {str("12")}, Variant(12.0)},
        {"StrToDate", {str("05/03/2024")}, date(kDay)},
        {"StrToTime", {str("12:00")}, date(0.5)},
        {"StrToDateTime", {str("05/03/2024 12:00")}, date(kDay + 0.5)},
        {"StrToBool", {str("true")}, Variant(true)},
        {"StrToBool", {str("0")}, Variant(false)},
    };
    check(rows, std::size(rows));
    expectRaise<EConvertError>("StrToInt", {str("12a")}, "'12a' is not a valid integer value");
    // The text has the right form, but February has no day 31, so the calendar is checked as well
    // as the pattern.
    expectRaise<EConvertError>("StrToDate", {str("31/02/2024")});
}

TEST_P(SysFunctionsTest, Formatting)
{
    // The arguments of Format travel as one array value. In %5.1f the number 2.25 becomes 2.3 and
    // is padded on the left to five characters, while %x writes 255 as FF in capitals. FormatFloat
    // also takes a number given as text, as with 7 and 000.
    const Row rows[] = {
        {"Format", {str("%d-%s"), VarArrayOf({1, str("a")})}, str("1-a")},
        {"Format", {str("%5.1f|%x"), VarArrayOf({2.25, 255})}, str("  2.3|FF")},
        {"Format", {str("%s"), VarArrayOf({Variant::fromString(QStringLiteral("w"), varOleStr)})}, str("w")},
        {"FormatFloat", {str("#,##0.00"), 1234.5}, str("1,234.50")},
        {"FormatFloat", {str("000"), str("7")}, str("007")},
        {"FormatFloat", {str("0.0"), 3}, str("3.0")},
        {"FormatDateTime", {str("yyyy-mm-dd hh:nn"), date(kStamp)}, str("2024-03-05 14:07")},
        {"FormatMaskText", {str("(000) 000;0;_"), str("123456")}, str("(123) 456")},
    };
    check(rows, std::size(rows));
    // With an empty argument array the specifier has nothing to consume, and the message quotes
    // the whole format string.
    expectRaise<EConvertError>("Format", {str("%n"), VarArrayOf({})}, "No argument for format '%n'");
    expectRaise<EConvertError>("Format", {str("%d"), VarArrayOf({str("x")})},
                               "Format '%d' invalid or incompatible with argument");
    // A single value is not accepted in place of the argument array, even where its kind would
    // suit %d.
    expectRaise<EConvertError>("Format", {str("%d"), Variant(1)});
}

TEST_P(SysFunctionsTest, Dates)
{
    // The zeros after the date in the DecodeDate and DecodeTime rows only fill the parameters that
    // get written, with the date itself at index 0. Five days before 5 March 2024 is 29 February.
    // DayOfWeek counts from Sunday as 1, so the Tuesday is 3, two days earlier is 1 and four days
    // later is 7. The year 1900 is divisible by 100 but not by 400, so it is no leap year.
    const Row rows[] = {
        {"EncodeDate", {2024, 3, 5}, date(kDay)},
        {"EncodeDate", {2024, 2, 29}, date(kDay - 5)},
        {"DecodeDate", {date(kStamp), 0, 0, 0}, Variant(), 1, Variant(2024)},
        {"DecodeDate", {date(kStamp), 0, 0, 0}, Variant(), 2, Variant(3)},
        {"DecodeDate", {date(kStamp), 0, 0, 0}, Variant(), 3, Variant(5)},
        {"EncodeTime", {12, 0, 0, 0}, date(0.5)},
        {"DecodeTime", {date(kStamp), 0, 0, 0, 0}, Variant(), 1, Variant(14)},
        {"DecodeTime", {date(kStamp), 0, 0, 0, 0}, Variant(), 2, Variant(7)},
        {"DecodeTime", {date(kStamp), 0, 0, 0, 0}, Variant(), 3, Variant(9)},
        {"DecodeTime", {date(kStamp), 0, 0, 0, 0}, Variant(), 4, Variant(45)},
        {"DayOfWeek", {date(kDay)}, Variant(3)},
        {"DayOfWeek", {date(kDay - 2)}, Variant(1)},
        {"DayOfWeek", {date(kDay + 4)}, Variant(7)},
        {"IsLeapYear", {2000}, Variant(true)},
        {"IsLeapYear", {1900}, Variant(false)},
        {"IsLeapYear", {2024}, Variant(true)},
        {"DaysInMonth", {2024, 2}, Variant(29)},
        {"DaysInMonth", {2023, 2}, Variant(28)},
        {"DaysInMonth", {2023, 12}, Variant(31)},
    };
    check(rows, std::size(rows));
    // Both ends of the month range are tried, 13 here and 0 on the next line.
    expectRaise<EConvertError>("DaysInMonth", {2023, 13}, "Month 13 is out of range (1 to 12)");
    expectRaise<EConvertError>("DaysInMonth", {2023, 0});
    expectRaise<EConvertError>("EncodeDate", {2023, 2, 29});
    // Hours stop at 23, so 24:00 is refused and not carried over to the next day.
    expectRaise<EConvertError>("EncodeTime", {24, 0, 0, 0});

    // The clock: Date is Now without its time, Time is Now's fraction.
    const double before = ovNow();
    const Variant now = call("Now", {});
    const Variant today = call("Date", {});
    const Variant time = call("Time", {});
    EXPECT_EQ(now.varType(), varDate);
    EXPECT_GE(now.toDouble(), before);
    // The upper bound leaves one hour, so a slow machine does not fail the test.
    EXPECT_LT(now.toDouble() - before, 1.0 / 24);
    EXPECT_EQ(today.toDouble(), std::floor(today.toDouble()));
    // Date is called after Now. If midnight passes in between, today is one day above the whole
    // part of now, which is still within now + 1.
    EXPECT_LE(today.toDouble(), now.toDouble() + 1);
    EXPECT_GE(time.toDouble(), 0.0);
    EXPECT_LT(time.toDouble(), 1.0);
}

TEST_P(SysFunctionsTest, Strings)
{
    // Positions count from 1, and 0 from Pos means not found. Copy from 0 acts like Copy from 1,
    // and a start past the end or a negative count gives an empty string. Delete clips a count
    // that runs over the end, and Insert past the end appends. Insert writes to its second
    // parameter, hence index 1, while Delete and SetLength write to index 0. Length of an array is
    // high minus low plus one, so bounds 2 to 4 give 3; a number is measured as text.
    const Row rows[] = {
        {"Length", {str("abc")}, Variant(3)},
        {"Length", {VarArrayCreate({0, 4}, varVariant)}, Variant(5)},
        {"Length", {VarArrayCreate({2, 4}, varVariant)}, Variant(3)},
        {"Length", {1234}, Variant(4)},
        {"Copy", {str("abcdef"), 2, 3}, str("bcd")},
        {"Copy", {str("abc"), 5, 1}, str("")},
        {"Copy", {str("abc"), 0, 2}, str("ab")},
        {"Copy", {str("abc"), 2, -1}, str("")},
        {"Pos", {str("cd"), str("abcdef")}, Variant(3)},
        {"Pos", {str("x"), str("abc")}, Variant(0)},
        {"Delete", {str("abcdef"), 2, 3}, Variant(), 0, str("aef")},
        {"Delete", {str("abc"), 9, 1}, Variant(), 0, str("abc")},
        {"DeleteStr", {str("abcdef"), 5, 10}, Variant(), 0, str("abcd")},
        {"Insert", {str("XY"), str("abc"), 2}, Variant(), 1, str("aXYbc")},
        {"Insert", {str("XY"), str("abc"), 99}, Variant(), 1, str("abcXY")},
        {"Uppercase", {str("straße äb")}, str("STRASSE ÄB")},
        {"Lowercase", {str("ÄBC")}, str("äbc")},
        {"Trim", {str(" \t x y \r\n")}, str("x y")},
        {"NameCase", {str("JOHN smith")}, str("John Smith")},
        {"NameCase", {str("o'neil  mc")}, str("O'neil  Mc")},
        {"CompareText", {str("abc"), str("ABC")}, Variant(0)},
        {"CompareText", {str("a"), str("B")}, Variant(-1)},
        {"CompareText", {str("b"), str("A")}, Variant(1)},
        {"Chr", {65}, str("A")},
        {"Chr", {0x20AC}, str("€")},
        {"Ord", {str("A")}, Variant(65)},
        {"Ord", {str("")}, Variant(0)},
        {"SetLength", {str("abc"), 2}, Variant(), 0, str("ab")},
        {"SetLength", {str("ab"), 4}, Variant(), 0, str("ab  ")},
    };
    check(rows, std::size(rows));
    // The largest code that fits one 16-bit character is 0xFFFF, so this is the first value out of
    // range.
    expectRaise<EConvertError>("Chr", {0x10000});

    QList<Variant> out;
    call("SetLength", {VarArrayCreate({0, 1}, varVariant), 4}, &out);
    // SetLength must keep the value an array. Four elements counted from 0 put the high bound at
    // 3, and the bound can be asked for only if this holds.
    ASSERT_TRUE(out[0].isArray());
    EXPECT_EQ(out[0].arrayHighBound(1), 3);
}

TEST_P(SysFunctionsTest, Math)
{
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Trunc and
    // Int both cut towards zero, but Trunc gives an integer and Int a float. Frac keeps the sign
    // of its argument.
    const Row rows[] = {
        {"Round", {2.5}, Variant(2)},
        {"Round", {3.5}, Variant(4)},
        {"Round", {-2.5}, Variant(-2)},
        {"Round", {-2.6}, Variant(-3)},
        {"Trunc", {-1.7}, Variant(-1)},
        {"Trunc", {1.9}, Variant(1)},
        {"Int", {2.7}, Variant(2.0)},
        {"Int", {-2.7}, Variant(-2.0)},
        {"Frac", {2.75}, Variant(0.75)},
        {"Frac", {-2.75}, Variant(-0.75)},
        {"Sqrt", {16}, Variant(4.0)},
        {"Abs", {-2.5}, Variant(2.5)},
        {"Sin", {0}, Variant(0.0)},
        {"Cos", {0}, Variant(1.0)},
        {"ArcTan", {1}, Variant(std::atan(1.0))},
        {"Tan", {0}, Variant(0.0)},
        {"Exp", {0}, Variant(1.0)},
        {"Ln", {1}, Variant(0.0)},
        {"Pi", {}, Variant(3.14159265358979323846)},
    };
    check(rows, std::size(rows));
    // Results that floating point would give as not-a-number or infinity are raised as errors, so
    // a script does not go on calculating with them.
    expectRaise<EInvalidOp>("Sqrt", {-1}, "Invalid floating point operation");
    expectRaise<EInvalidOp>("Ln", {0});
    expectRaise<EOverflow>("Exp", {1000});
    // Round and Trunc give 32-bit integers, which end at 2147483647 and -2147483648. Both 1e10
    // here and -3e9 below lie outside and must raise instead of wrapping.
    expectRaise<EOverflow>("Round", {1e10});
    expectRaise<EOverflow>("Trunc", {-3e9});
}

TEST_P(SysFunctionsTest, Other)
{
    // Inc and Dec return nothing and change parameter 0, by 1 unless a step is given. ValidInt
    // also refuses 99999999999, which is all digits but too large for 32 bits. ExtractFilePath
    // keeps the last separator and accepts a backslash, a slash or a bare drive colon. For an
    // array, VarType combines the varArray bit with the element type.
    const Row rows[] = {
        {"Inc", {1}, Variant(), 0, Variant(2)},
        {"Inc", {1, 5}, Variant(), 0, Variant(6)},
        {"Dec", {10}, Variant(), 0, Variant(9)},
        {"Dec", {10, 3}, Variant(), 0, Variant(7)},
        {"ValidInt", {str("12")}, Variant(true)},
        {"ValidInt", {str("1x")}, Variant(false)},
        {"ValidInt", {str("99999999999")}, Variant(false)},
        {"ValidFloat", {str("1e3")}, Variant(true)},
        {"ValidFloat", {str("e3")}, Variant(false)},
        {"ValidDate", {str("31/12/2024")}, Variant(true)},
        {"ValidDate", {str("31/02/2024")}, Variant(false)},
        {"ValidDate", {date(kDay)}, Variant(true)},
        {"ExtractFilePath", {str("C:\\dir\\file.txt")}, str("C:\\dir\\")},
        {"ExtractFilePath", {str("C:file.txt")}, str("C:")},
        {"ExtractFilePath", {str("/a/b.txt")}, str("/a/")},
        {"ExtractFilePath", {str("file")}, str("")},
        {"VarType", {1}, Variant(int(varInteger))},
        {"VarType", {str("s")}, Variant(int(varString))},
        {"VarType", {Variant::null()}, Variant(int(varNull))},
        {"VarType", {VarArrayCreate({0, 1}, varVariant)}, Variant(int(varArray | varVariant))},
    };
    check(rows, std::size(rows));

    // The bounds are a flat list of low and high pairs, one pair for each dimension: 0 to 4, then
    // 1 to 2. Dimensions are numbered from 1 in the calls below.
    const Variant a = call("VarArrayCreate", {VarArrayOf({0, 4, 1, 2}), int(varInteger)});
    ASSERT_TRUE(a.isArray());
    EXPECT_EQ(a.arrayDimCount(), 2);
    EXPECT_EQ(a.arrayHighBound(1), 4);
    EXPECT_EQ(a.arrayLowBound(2), 1);
    EXPECT_EQ(a.arrayElementType(), varInteger);
    // Three bounds leave the second dimension without its high value.
    expectRaise<EVariantError>("VarArrayCreate", {VarArrayOf({0, 4, 1}), int(varInteger)});

    expectRaise<Exception>("RaiseException", {str("x")}, "x");
    expectRaise<EOleError>("CreateOleObject", {str("Word.Application")});

    // The provider is declared before the scope that installs it, so it is still alive when the
    // scope ends.
    HeadlessUiProvider ui;
    TvdScopedUiProvider scoped(&ui);
    call("ShowMessage", {42});
    // Exactly one prompt must have been recorded, and the assertion guards the index on the next
    // line. The integer 42 has been turned into text.
    ASSERT_EQ(ui.Prompts().size(), 1);
    EXPECT_EQ(ui.Prompts()[0].text, QStringLiteral("42"));

    // Random values cannot be listed in a table, so 200 draws are checked against the range alone:
    // 0 may occur, 1 may not.
    call("Randomize", {});
    for (int i = 0; i < 200; ++i) {
        const double r = call("Random", {}).toDouble();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SysFunctionsTest, ::testing::ValuesIn(vdtest::kTestLocales));

// ---------------------------------------------------------------------------
// Scripts calling the functions.

struct SysFunctionsExpect {
    const char *name;
    Variant value;
};

// The assertions leave just this function when they fail, so a caller with several scripts goes on
// to its next one.
void runScript(const QString &lang, const char *source, std::initializer_list<SysFunctionsExpect> expects)
{
    TovScript s;
    // Registration has to come before Compile, because the sources use its types and functions by
    // name.
    s.AddRTTI();
    s.SetSyntaxType(lang);
    s.SetLines(QString::fromUtf8(source).split(u'\n'));
    ASSERT_TRUE(s.Compile()) << lang.toStdString() << ": " << s.ErrorMsg.toStdString() << " at "
                             << s.ErrorPos.toStdString();
    ASSERT_NO_THROW(s.Execute()) << lang.toStdString();
    for (const SysFunctionsExpect &e : expects) {
        // Globals keep their values after Execute, so results are read by variable name. A
        // misspelled name reads as Null and fails the comparison.
        const Variant v = s.Variables(QString::fromLatin1(e.name));
        EXPECT_TRUE(sysFunctionsSame(v, e.value)) << lang.toStdString() << ": " << e.name << " = " << show(v) << ", expected "
                                      << show(e.value);
    }
}

TEST(SysFunctionsScript, PascalProgram)
{
    // This test has no fixture, so it sets the default formats itself; the 1,234.50 in f depends
    // on them.
    ScopedFormatSettings fs{FormatSettings()};
    // Unlike the tables, this checks that var parameters reach the script's own variables: i goes
    // 1, 2, 7, t loses bcd, and DecodeDate fills y, m and dd in one call. The bracketed lists
    // become the argument arrays for Format and VarArrayCreate. Inside the except block the
    // message and class name of the raised error can be read.
    runScript(QStringLiteral("VevuvaRirivo"), R"(var i, r, r2, d, l, w, y, m, dd: Integer;
  s, n, t, msg, cls, f, dt: String;
  x: Extended;
begin
  i := 1; Inc(i); Inc(i, 5);
  s := Format('%d-%s', [i, 'a']);
  r := Round(2.5); r2 := Round(3.5);
  x := Int(2.7);
  n := NameCase('JOHN smith');
  d := DaysInMonth(2024, 2);
  l := Length(VarArrayCreate([0, 4], varVariant));
  t := 'abcdef'; Delete(t, 2, 3);
  try
    RaiseException('x');
  except
    msg := ExceptionMessage; cls := ExceptionClassName;
  end;
  f := FormatFloat('#,##0.00', 1234.5) + ' ' + BoolToStr(True);
  DecodeDate(EncodeDate(2024, 3, 5), y, m, dd);
  w := DayOfWeek(EncodeDate(2024, 3, 5));
  dt := FormatDateTime('dd.mm.yyyy', EncodeDate(2024, 3, 5));
end.)",
              {{"i", 7},
               {"s", str("7-a")},
               {"r", 2},
               {"r2", 4},
               {"x", 2.0},
               {"n", str("John Smith")},
               {"d", 29},
               {"l", 5},
               {"t", str("aef")},
               {"msg", str("x")},
               {"cls", str("Exception")},
               {"f", str("1,234.50 -1")},
               {"y", 2024},
               {"m", 3},
               {"dd", 5},
               {"w", 3},
               {"dt", str("05.03.2024")}});
}

TEST(SysFunctionsScript, OtherLanguages)
{
    // The same functions are called from other syntaxes, here with double-quoted strings and a
    // nested call. Dec(i, 4) takes 10 to 6, so by-reference parameters work here too.
    runScript(QStringLiteral("D++Edirud"), R"(int i, p; string s, u;
{
  i = 10; Dec(i, 4);
  s = Copy("abcdef", 2, 3);
  p = Pos("cd", "abcdef");
  u = Uppercase(Trim("  go  "));
})",
              {{"i", 6}, {"s", str("bcd")}, {"p", 3}, {"u", str("GO")}});
    // Nothing is declared with a type here, yet a must come out as an integer, and c as the text
    // of the string type code, 256.
    runScript(QStringLiteral("JScript"), R"(var a, b, c;
a = Trunc(-1.7);
b = Format("%.2f", [Sqrt(2)]);
c = IntToStr(VarType("s"));)",
              {{"a", -1}, {"b", str("1.41")}, {"c", str("256")}});
}

// A hostile format string in a template stops the script with a clear message.
TEST(SysFunctionsScript, BadFormatStopsTheScript)
{
    TovScript s;
    s.AddRTTI();
    s.SetSyntaxType(QStringLiteral("VevuvaRirivo"));
    // The single argument serves the first %s, so the second one already has none left.
    s.SetLines({QStringLiteral("var t: String;"), QStringLiteral("begin"), QStringLiteral("  t := Format('%s %s %n', ['a']);"),
                QStringLiteral("end.")});
    ASSERT_TRUE(s.Compile()) << s.ErrorMsg.toStdString();
    // The error must leave Execute with its own class, not as a general script error, so just
    // EConvertError is caught.
    try {
        s.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError &e) {
        // The message names the whole format string, so the author of the script can find the
        // call.
        EXPECT_EQ(e.message(), QStringLiteral("No argument for format '%s %s %n'"));
    }
}

} // namespace
