/*
 * Gives a script its built-in vocabulary and carries out the calls made to it. The constructor
 * registers types, constants, index helpers and variables, then walks a table that ties every
 * function declaration to one of seven static dispatchers. At call time a bound lambda hands the
 * function name and the caller to its dispatcher, which matches the name against upper-case text,
 * reads the arguments from the caller and returns a Variant. Results for var parameters go back
 * through SetVParam instead. Random and Randomize share one process-wide generator behind a mutex.
 */
#include "script/ov_isysrtti.h"
#include "core/vdFormat.h"
#include "core/vdStringLimit.h"
#include "platform/UiProvider.h"
#include "script/ov_iclasses.h"
#include "script/ov_idisp.h"
#include "script/ov_iparams.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Registers the module class when this unit is linked in.
const bool gRegistered = (ovRTTIModuleClasses(), true);

using namespace ovparams;

// Narrows a double that the caller has already rounded or truncated; Round and Trunc both end
// here. Rounding has to come first, because the range test applies to the final whole number:
// 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds to 2147483648 and
// raises.
int toInteger(double v)
{
    // NaN fails both range comparisons, so it needs the separate finite test; converting NaN or an
    // out-of-range double to int is undefined in C++.
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0)
        throw EOverflow(QStringLiteral("Integer overflow"));
    return int(v);
}

// Shared by Sqrt and Ln for arguments outside their domain; being noreturn, it lets those branches
// go without a return of their own.
[[noreturn]] void invalidOp() { throw EInvalidOp(QStringLiteral("Invalid floating point operation")); }

// Guards the generator below, which scripts on different threads would otherwise advance or reseed
// at the same time. Hold it around every use of randomGenerator().
QMutex gRandomMutex;
QRandomGenerator &randomGenerator()
{
    // The fixed seed makes each run of the program yield the same sequence until a script calls
    // Randomize. All scripts in the process draw from this one sequence.
    static QRandomGenerator gen(0u);
    return gen;
}

// Elements of a typed-argument list as plain values for the formatter.
QList<Variant> formatArgs(const Variant &values)
{
    // The records are a temporary form that must be released with ovClearVarRecArray, so the loop
    // copies each value out before that call.
    QList<TovVarRec> recs = ovVariantToVarRecArray(values);
    QList<Variant> out;
    out.reserve(recs.size());
    for (const TovVarRec &r : recs) {
        switch (r.VType) {
        case vtInteger: out << Variant(int(r.VInteger)); break;
        case vtBoolean: out << Variant(r.VBoolean); break;
        case vtExtended: out << Variant(r.VExtended); break;
        case vtCurrency: out << Variant::fromCurrency(r.VCurrency); break;
        case vtInt64: out << Variant::fromInt64(r.VInt64); break;
        case vtChar: case vtWideChar: out << Variant(QString(r.VChar)); break;
        case vtString: case vtPChar: case vtAnsiString: case vtPWideChar: case vtWideString: case vtUnicodeString:
            out << Variant(r.VString);
            break;
        case vtVariant: out << r.VVariant; break;
        // A kind with no plain counterpart still takes up a place as Null, so the arguments after
        // it keep their positions for the format specifiers.
        default: out << Variant::null(); break;
        }
    }
    ovClearVarRecArray(recs);
    return out;
}

// Cuts every code up to 32 from both ends, so tabs, line breaks and other control characters go as
// well as spaces, while a no-break space (160) stays.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    // The bound is b rather than 0: in a text of blanks alone b has already reached the end, the
    // loop does not run and the result is empty.
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// 1-based removal of count characters, as the platform's Delete does.
void deleteChars(QString &s, int from, int count)
{
    // A start outside the text leaves it unchanged. The check also keeps a start of 0 from
    // becoming index -1, which QString counts from the end.
    if (from < 1 || from > s.size() || count <= 0)
        return;
    // A count that runs past the end is clipped by QString: from 'abcdef', start 5 and count 10
    // leave 'abcd'.
    s.remove(from - 1, count);
}

} // namespace

double ovNow()
{
    // Date and time come from a single reading; two readings around midnight could pair the old
    // date with the new time.
    const QDateTime now = QDateTime::currentDateTime();
    // 2415019 is the Julian day number of 1899-12-30, the zero day, so 1900-01-01 (2415021) gives
    // 2. The time is added as a fraction of the 86400000 milliseconds in a day: 18:00 adds 0.75.
    const double days = double(now.date().toJulianDay() - 2415019);
    return days + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

// Runs once per script and module instance. Type names go in first, since the constants, variables
// and function declarations that follow refer to them.
TovSysFunctions::TovSysFunctions(TovScript *aScript) : TovRTTIModule(aScript)
{
    TovScript *s = Script;

    // Types.
    for (const char *n : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor", "TAlphaColor"})
        s->AddType(QLatin1String(n), fvtInt);
    s->AddType(QStringLiteral("Int64"), fvtInt64);
    s->AddType(QStringLiteral("Boolean"), fvtBool);
    // Date, time and currency names are registered as plain floats; a date is a day count with the
    // time of day as its fraction.
    for (const char *n : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
        s->AddType(QLatin1String(n), fvtFloat);
    s->AddType(QStringLiteral("Char"), fvtChar);
    s->AddType(QStringLiteral("String"), fvtString);
    s->AddType(QStringLiteral("Variant"), fvtVariant);
    s->AddType(QStringLiteral("Pointer"), fvtVariant);
    s->AddType(QStringLiteral("Array"), fvtArray);
    s->AddType(QStringLiteral("Constructor"), fvtConstructor);

    // Constants.
    s->AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), Variant(true));
    s->AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), Variant(false));
    // nil is the integer 0 held in a Variant, which makes it a different value from Null below.
    s->AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), Variant(0));
    s->AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), Variant::null());

    // Index helpers.
    s->Add(QStringLiteral("__StringHelper"), new TovStringHelper());
    s->Add(QStringLiteral("__ArrayHelper"), new TovArrayHelper(QStringLiteral("__ArrayHelper"), -1, fvtVariant, QString()));

    // Variables the try statement fills.
    s->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), Variant(QString()));
    s->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), Variant(QString()));

    // Adapts a static dispatcher to the event signature. The object and its class are dropped
    // because these functions belong to no host object; the function pointer is captured by value,
    // so the lambda depends on nothing local to the constructor.
    auto bind = [](Variant (*fn)(const QString &, TovMethodHelper *)) -> TovCallMethodNewEvent {
        return [fn](QObject *, const QMetaObject *, const QString &name, TovMethodHelper *caller) {
            return fn(name, caller);
        };
    };
    const TovCallMethodNewEvent m1 = bind(&CallMethod1), m2 = bind(&CallMethod2), m3 = bind(&CallMethod3),
                                m4 = bind(&CallMethod4), m5 = bind(&CallMethod5), m6 = bind(&CallMethod6),
                                m7 = bind(&CallMethod7);
    // One row per function: its script declaration, the dispatcher that carries it out and its
    // category. The pointers lead to locals of this constructor and to members of this module, so
    // the table is for use within the constructor.
    struct Fn {
        const char *decl;
        const TovCallMethodNewEvent *event;
        const QString *cat;
    };
    // A new function needs a row here and a branch for its upper-case name in the dispatcher the
    // row names. Category and dispatcher are independent: VarToStr is listed under conversions but
    // is handled by CallMethod7.
    const Fn fns[] = {
        {"function IntToStr(i: Integer): String", &m1, &FCatConv},
        {"function FloatToStr(e: Extended): String", &m1, &FCatConv},
        {"function DateToStr(e: Extended): String", &m1, &FCatConv},
        {"function TimeToStr(e: Extended): String", &m1, &FCatConv},
        {"function DateTimeToStr(e: Extended): String", &m1, &FCatConv},
        {"function BoolToStr(B: Boolean): string;", &m1, &FCatConv},
        {"function VarToStr(v: Variant): String", &m7, &FCatConv},
        {"function StrToInt(s: String): Integer", &m2, &FCatConv},
        {"function StrToInt64(s: String): Int64", &m2, &FCatConv},
        {"function StrToFloat(s: String): Extended", &m2, &FCatConv},
        {"function StrToDate(s: String): Extended", &m2, &FCatConv},
        {"function StrToTime(s: String): Extended", &m2, &FCatConv},
        {"function StrToDateTime(s: String): Extended", &m2, &FCatConv},
        {"function StrToBool(const S: string): Boolean;", &m2, &FCatConv},
        {"function Format(Fmt: String; Args: array): String", &m3, &FCatFormat},
        {"function FormatFloat(Fmt: String; Value: Extended): String", &m3, &FCatFormat},
        {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", &m3, &FCatFormat},
        {"function FormatMaskText(EditMask: string; Value: string): string", &m3, &FCatFormat},
        {"function EncodeDate(Year, Month, Day: Word): TDateTime", &m4, &FCatDate},
        {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", &m4, &FCatDate},
        {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", &m4, &FCatDate},
        {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", &m4, &FCatDate},
        {"function Date: TDateTime", &m4, &FCatDate},
        {"function Time: TDateTime", &m4, &FCatDate},
        {"function Now: TDateTime", &m4, &FCatDate},
        {"function DayOfWeek(aDate: TDateTime): Integer", &m4, &FCatDate},
        {"function IsLeapYear(Year: Word): Boolean", &m4, &FCatDate},
        {"function DaysInMonth(nYear, nMonth: Integer): Integer", &m4, &FCatDate},
        {"function Length(s: Variant): Integer", &m5, &FCatStr},
        {"function Copy(s: String; from, count: Integer): String", &m5, &FCatStr},
        {"function Pos(substr, s: String): Integer", &m5, &FCatStr},
        {"procedure Delete(var s: String; from, count: Integer)", &m5, &FCatStr},
        {"procedure DeleteStr(var s: String; from, count: Integer)", &m5, &FCatStr},
        {"procedure Insert(s: String; var s2: String; pos: Integer)", &m5, &FCatStr},
        {"function Uppercase(s: String): String", &m5, &FCatStr},
        {"function Lowercase(s: String): String", &m5, &FCatStr},
        {"function Trim(s: String): String", &m5, &FCatStr},
        {"function NameCase(s: String): String", &m5, &FCatStr},
        {"function CompareText(s, s1: String): Integer", &m5, &FCatStr},
        {"function Chr(i: Integer): Char", &m5, &FCatStr},
        {"function Ord(ch: Char): Integer", &m5, &FCatStr},
        {"procedure SetLength(var S: Variant; L: Integer)", &m5, &FCatStr},
        {"function Round(e: Extended): Integer", &m6, &FCatMath},
        {"function Trunc(e: Extended): Integer", &m6, &FCatMath},
        {"function Int(e: Extended): Integer", &m6, &FCatMath},
        {"function Frac(X: Extended): Extended", &m6, &FCatMath},
        {"function Sqrt(e: Extended): Extended", &m6, &FCatMath},
        {"function Abs(e: Extended): Extended", &m6, &FCatMath},
        {"function Sin(e: Extended): Extended", &m6, &FCatMath},
        {"function Cos(e: Extended): Extended", &m6, &FCatMath},
        {"function ArcTan(X: Extended): Extended", &m6, &FCatMath},
        {"function Tan(X: Extended): Extended", &m6, &FCatMath},
        {"function Exp(X: Extended): Extended", &m6, &FCatMath},
        {"function Ln(X: Extended): Extended", &m6, &FCatMath},
        {"function Pi: Extended", &m6, &FCatMath},
        {"procedure Inc(var i: Integer; incr: Integer = 1)", &m7, &FCatOther},
        {"procedure Dec(var i: Integer; decr: Integer = 1)", &m7, &FCatOther},
        {"procedure RaiseException(Param: String)", &m7, &FCatOther},
        {"procedure ShowMessage(Msg: Variant)", &m7, &FCatOther},
        {"procedure Randomize", &m7, &FCatOther},
        {"function Random: Extended", &m7, &FCatOther},
        {"function ValidInt(cInt: String): Boolean", &m7, &FCatOther},
        {"function ValidFloat(cFlt: String): Boolean", &m7, &FCatOther},
        {"function ValidDate(cDate: String): Boolean", &m7, &FCatOther},
        {"function ExtractFilePath(const FileName: string): string;", &m7, &FCatOther},
        {"function CreateOleObject(ClassName: String): Variant", &m7, &FCatOther},
        {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", &m7, &FCatOther},
        {"function VarType(V: Variant): Integer", &m7, &FCatOther},
    };
    for (const Fn &f : fns) {
        const QString decl = QLatin1String(f.decl);
        s->AddMethod(decl, *f.event, *f.cat);
        // The conversions, texts, dates and arithmetic work on their
        // arguments alone; what changes a variable or shows something does not.
        const qsizetype from = decl.indexOf(u' ') + 1;
        // Takes the name out of the declaration: it starts after the first space and runs while
        // letters or digits follow. 'function Date: TDateTime' stops at the colon and gives
        // 'Date'; 'procedure Randomize' runs to the end of the text.
        qsizetype to = from;
        while (to < decl.size() && decl[to].isLetterOrNumber())
            ++to;
        // Finds the entry that AddMethod has just registered, so this lookup must come after it.
        // An entry that is absent or of another class is passed over and its flag left alone.
        auto *m = dynamic_cast<TovMethodHelper *>(s->FindLocal(decl.mid(from, to - from)));
        if (!m)
            continue;
        // One var parameter is enough to clear this, as in DecodeDate or Insert; a function
        // without parameters keeps it true.
        bool byValue = true;
        for (int i = 0; i < m->ParamCount(); ++i)
            byValue = byValue && !m->GetParam(i)->IsVarParam;
        // The category is compared by address, not by text, so a row has to point at the FCatOther
        // member itself to be left out. IntToStr gets the flag; SetLength loses it through its var
        // parameter, Random through its category.
        m->ArgumentsOnly = byValue && f.cat != &FCatOther;
    }

    // Variant type codes.
    const struct {
        const char *name;
        int value;
    } codes[] = {{"varEmpty", 0},      {"varNull", 1},      {"varSmallint", 2},  {"varInteger", 3},
                 {"varSingle", 4},     {"varDouble", 5},    {"varCurrency", 6},  {"varDate", 7},
                 {"varOleStr", 8},     {"varDispatch", 9},  {"varError", 10},    {"varBoolean", 11},
                 {"varVariant", 12},   {"varUnknown", 13},  {"varShortInt", 16}, {"varByte", 17},
                 {"varWord", 18},      {"varLongWord", 19}, {"varInt64", 20},    {"varStrArg", 72},
                 {"varString", 256},   {"varAny", 257},     {"varTypeMask", 4095}, {"varArray", 8192},
                 {"varByRef", 16384}};
    // varTypeMask covers the low twelve bits, and varArray and varByRef are single bits above it.
    // An array of integers is thus 8192 + 3 = 8195, and masking that with 4095 gives back 3.
    for (const auto &c : codes)
        s->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), Variant(c.value));
}

Variant TovSysFunctions::CallMethod1(const QString &name, TovMethodHelper *c)
{
    // The value is read as 64 bits although the declaration says Integer, so this step does not
    // cut a number such as 3000000000.
    if (name == QLatin1String("INTTOSTR"))
        return QString::number(P(c, 0).toInt64());
    if (name == QLatin1String("FLOATTOSTR"))
        return FloatToStr(PF(c, 0));
    if (name == QLatin1String("DATETOSTR"))
        return DateToStr(PF(c, 0));
    if (name == QLatin1String("TIMETOSTR"))
        return TimeToStr(PF(c, 0));
    if (name == QLatin1String("DATETIMETOSTR"))
        return DateTimeToStr(PF(c, 0));
    // The text is numeric, '-1' for true and '0' for false, not the words True and False.
    if (name == QLatin1String("BOOLTOSTR"))
        return QString::fromLatin1(P(c, 0).toBool() ? "-1" : "0");
    return Variant();
}

Variant TovSysFunctions::CallMethod2(const QString &name, TovMethodHelper *c)
{
    if (name == QLatin1String("STRTOINT"))
        return StrToInt(PS(c, 0));
    if (name == QLatin1String("STRTOINT64"))
        return Variant::fromInt64(StrToInt64(PS(c, 0)));
    if (name == QLatin1String("STRTOFLOAT"))
        return StrToFloat(PS(c, 0));
    // Date results are wrapped with fromDate so that the Variant carries a date type rather than a
    // bare double; ValidDate in CallMethod7 looks at that type.
    if (name == QLatin1String("STRTODATE"))
        return Variant::fromDate(StrToDate(PS(c, 0)));
    if (name == QLatin1String("STRTOTIME"))
        return Variant::fromDate(StrToTime(PS(c, 0)));
    if (name == QLatin1String("STRTODATETIME"))
        return Variant::fromDate(StrToDateTime(PS(c, 0)));
    // The text is wrapped in a Variant, so the Variant's own conversion rules decide which texts
    // count as true.
    if (name == QLatin1String("STRTOBOOL"))
        return Variant(PS(c, 0)).toBool();
    return Variant();
}

Variant TovSysFunctions::CallMethod3(const QString &name, TovMethodHelper *c)
{
    if (name == QLatin1String("FORMAT")) {
        const Variant args = P(c, 1);
        // formatArgs expects an array, so a single value passed without brackets is refused here
        // with a conversion error.
        if (!args.isArray())
            throw EConvertError(QStringLiteral("Format needs an array of arguments"));
        return Format(PS(c, 0), formatArgs(args));
    }
    // Multiplying by 1.0 sends the value through Variant arithmetic, so the rules of that operator
    // decide how text or an empty value becomes a number.
    if (name == QLatin1String("FORMATFLOAT"))
        return FormatFloat(PS(c, 0), (Variant(1.0) * P(c, 1)).toDouble());
    if (name == QLatin1String("FORMATDATETIME"))
        return FormatDateTime(PS(c, 0), PF(c, 1));
    if (name == QLatin1String("FORMATMASKTEXT"))
        return FormatMaskText(PS(c, 0), PS(c, 1));
    return Variant();
}

Variant TovSysFunctions::CallMethod4(const QString &name, TovMethodHelper *c)
{
    if (name == QLatin1String("ENCODEDATE"))
        return Variant::fromDate(EncodeDate(PI(c, 0), PI(c, 1), PI(c, 2)));
    if (name == QLatin1String("DECODEDATE")) {
        // The parts are collected in locals and then written to parameters 1 to 3; parameter 0 is
        // the date being taken apart.
        int y = 0, m = 0, d = 0;
        DecodeDate(PF(c, 0), y, m, d);
        c->SetVParam(1, y);
        c->SetVParam(2, m);
        c->SetVParam(3, d);
        return Variant();
    }
    if (name == QLatin1String("ENCODETIME"))
        return Variant::fromDate(EncodeTime(PI(c, 0), PI(c, 1), PI(c, 2), PI(c, 3)));
    if (name == QLatin1String("DECODETIME")) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(PF(c, 0), h, m, s, ms);
        c->SetVParam(1, h);
        c->SetVParam(2, m);
        c->SetVParam(3, s);
        c->SetVParam(4, ms);
        return Variant();
    }
    // The whole part of the day count is the date; floor drops the time of day.
    if (name == QLatin1String("DATE"))
        return Variant::fromDate(std::floor(ovNow()));
    if (name == QLatin1String("TIME")) {
        // One reading serves both the value and its floor. With two, midnight passing in between
        // could give a negative time.
        const double n = ovNow();
        return Variant::fromDate(n - std::floor(n));
    }
    if (name == QLatin1String("NOW"))
        return Variant::fromDate(ovNow());
    if (name == QLatin1String("DAYOFWEEK")) {
        const int d = DayOfWeek(PF(c, 0));
        // DayOfWeek signals a date it cannot handle with 0; this turns that into an exception, so
        // a script does not receive 0 as a day.
        if (d == 0)
            throw EConvertError(QStringLiteral("Date value %1 is out of range").arg(FloatToStr(PF(c, 0))));
        return d;
    }
    if (name == QLatin1String("ISLEAPYEAR"))
        return IsLeapYear(PI(c, 0));
    if (name == QLatin1String("DAYSINMONTH")) {
        const int month = PI(c, 1);
        // The month is checked before the lookup, so 0 or 13 raises an error that names the value.
        if (month < 1 || month > 12)
            throw EConvertError(QStringLiteral("Month %1 is out of range (1 to 12)").arg(month));
        return DaysInAMonth(PI(c, 0), month);
    }
    return Variant();
}

Variant TovSysFunctions::CallMethod5(const QString &name, TovMethodHelper *c)
{
    // An array answers the element count of its first dimension, so bounds 0 to 4 give 5. Anything
    // else is measured by its text form: the number 12345 also gives 5.
    if (name == QLatin1String("LENGTH")) {
        const Variant v = P(c, 0);
        if (v.isArray())
            return v.arrayHighBound(1) - v.arrayLowBound(1) + 1;
        return int(VarToStr(v).size());
    }
    if (name == QLatin1String("COPY")) {
        const QString s = PS(c, 0);
        // A start below 1 is raised to 1 without shortening the count, so Copy('abcdef', -1, 3)
        // gives 'abc'. A start past the end gives an empty text, and mid clips a count that is too
        // large.
        const int from = std::max(PI(c, 1), 1);
        const int count = PI(c, 2);
        if (count <= 0 || from > s.size())
            return QString();
        return s.mid(from - 1, count);
    }
    // The text to search is the second argument. indexOf answers -1 when nothing is found, so
    // adding 1 yields both the 1-based position and 0 for no match. The search is case-sensitive.
    if (name == QLatin1String("POS"))
        return int(PS(c, 1).indexOf(PS(c, 0)) + 1);
    // Both names share this branch. The edit is made on a copy, which reaches the script's
    // variable through SetVParam.
    if (name == QLatin1String("DELETE") || name == QLatin1String("DELETESTR")) {
        QString s = PS(c, 0);
        deleteChars(s, PI(c, 1), PI(c, 2));
        c->SetVParam(0, s);
        return Variant();
    }
    if (name == QLatin1String("INSERT")) {
        QString s2 = PS(c, 1);
        // The position is clamped to 1 through length + 1: for 'abc', 0 inserts at the front and
        // 10 becomes 4, which appends.
        const int pos = std::clamp(PI(c, 2), 1, int(s2.size()) + 1);
        const QString s = PS(c, 0);
        // The combined length is checked before the text grows, and the sum is formed in 64 bits
        // so that it cannot wrap.
        vdCheckStringLength(qint64(s2.size()) + s.size());
        s2.insert(pos - 1, s);
        c->SetVParam(1, s2);
        return Variant();
    }
    if (name == QLatin1String("UPPERCASE"))
        return PS(c, 0).toUpper();
    if (name == QLatin1String("LOWERCASE"))
        return PS(c, 0).toLower();
    if (name == QLatin1String("TRIM"))
        return trimBlanks(PS(c, 0));
    if (name == QLatin1String("NAMECASE"))
        return NameCase(PS(c, 0));
    if (name == QLatin1String("COMPARETEXT")) {
        // Both sides are lowered to ignore case, then compared by the rules of the locale. Qt
        // promises just the sign of the result, so it is reduced to -1, 0 or 1.
        const int r = QString::localeAwareCompare(PS(c, 0).toLower(), PS(c, 1).toLower());
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    if (name == QLatin1String("CHR")) {
        // The result is a single UTF-16 unit, hence the limit of 0xFFFF; characters above it need
        // two units.
        const int i = PI(c, 0);
        if (i < 0 || i > 0xFFFF)
            throw EConvertError(QStringLiteral("Character code %1 is out of range").arg(i));
        return QString(QChar(char16_t(i)));
    }
    if (name == QLatin1String("ORD")) {
        // An empty text has no first character: 0.
        const QString s = PS(c, 0);
        return s.isEmpty() ? 0 : int(s[0].unicode());
    }
    // Works on a copy and writes it back. A negative length counts as 0. Texts are cut or padded
    // with spaces: 'abc' set to 5 becomes 'abc' plus two spaces.
    if (name == QLatin1String("SETLENGTH")) {
        Variant v = P(c, 0);
        const int len = std::max(PI(c, 1), 0);
        if (v.isString()) {
            QString s = v.rawString();
            vdCheckStringLength(len);
            if (s.size() > len)
                s.truncate(len);
            else
                s += QString(len - s.size(), u' ');
            // Passing the old type code along keeps the variable's string kind unchanged.
            c->SetVParam(0, Variant::fromString(s, v.varType()));
        } else {
            // Everything that is not a string comes here. arrayRedim takes the new upper bound
            // rather than a count, so for an array starting at 0 a length of 5 means bound 4, and
            // a length of 0 means bound -1.
            v.arrayRedim(len - 1);
            c->SetVParam(0, v);
        }
        return Variant();
    }
    return Variant();
}

Variant TovSysFunctions::CallMethod6(const QString &name, TovMethodHelper *c)
{
    // Pi has no parameters, so it must be answered before the line below reads argument 0 for all
    // the others.
    if (name == QLatin1String("PI"))
        return 3.1415926535897932385;
    const double x = PF(c, 0);
    // Under the default rounding mode nearbyint sends halves to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4.
    if (name == QLatin1String("ROUND"))
        return toInteger(std::nearbyint(x));
    if (name == QLatin1String("TRUNC"))
        return toInteger(std::trunc(x));
    // The result stays a double and skips toInteger, so the overflow check that Trunc makes does
    // not apply.
    if (name == QLatin1String("INT"))
        return std::trunc(x);
    // The fraction keeps the sign of the argument: -2.75 gives -0.75.
    if (name == QLatin1String("FRAC"))
        return x - std::trunc(x);
    if (name == QLatin1String("SQRT")) {
        if (x < 0)
            invalidOp();
        return std::sqrt(x);
    }
    if (name == QLatin1String("ABS"))
        return std::fabs(x);
    if (name == QLatin1String("SIN"))
        return std::sin(x);
    if (name == QLatin1String("COS"))
        return std::cos(x);
    if (name == QLatin1String("ARCTAN"))
        return std::atan(x);
    if (name == QLatin1String("TAN")) {
        const double cs = std::cos(x);
        // Raises for an exact zero alone; a cosine that is merely tiny yields a very large
        // quotient.
        if (cs == 0)
            throw EZeroDivide(QStringLiteral("Floating point division by zero"));
        return std::sin(x) / cs;
    }
    if (name == QLatin1String("EXP")) {
        const double r = std::exp(x);
        // Arguments above roughly 709.78 exceed the range of a double and come back as infinity,
        // which raises here. Very negative ones sink to 0 and are returned.
        if (!std::isfinite(r))
            throw EOverflow(QStringLiteral("Floating point overflow"));
        return r;
    }
    if (name == QLatin1String("LN")) {
        // Zero is refused along with negatives, since its logarithm would be minus infinity.
        if (x <= 0)
            invalidOp();
        return std::log(x);
    }
    return Variant();
}

Variant TovSysFunctions::CallMethod7(const QString &name, TovMethodHelper *c)
{
    if (name == QLatin1String("VARTOSTR"))
        return VarToStr(P(c, 0));
    if (name == QLatin1String("INC") || name == QLatin1String("DEC")) {
        // The step is 1 when the call has no second parameter, and also when that argument arrives
        // empty or Null.
        Variant step = c->ParamCount() > 1 ? P(c, 1) : Variant(1);
        if (step.isEmptyOrNull())
            step = Variant(1);
        // Variant arithmetic does the sum, and the result goes back into parameter 0; the call
        // itself returns nothing useful.
        c->SetVParam(0, Variant::binaryOp(name == QLatin1String("INC") ? VarOp::Add : VarOp::Subtract, P(c, 0), step));
        return Variant();
    }
    // The script's exception is raised as a C++ exception that leaves the dispatcher at once.
    if (name == QLatin1String("RAISEEXCEPTION"))
        throw Exception(PS(c, 0));
    if (name == QLatin1String("SHOWMESSAGE")) {
        vdUiProvider().MessageBox(PS(c, 0), QCoreApplication::applicationName(), MB_OK);
        return Variant();
    }
    if (name == QLatin1String("RANDOMIZE")) {
        QMutexLocker lock(&gRandomMutex);
        // Folds the high half of the millisecond clock into the low half, because the seed is 32
        // bits wide.
        randomGenerator().seed(quint32(QDateTime::currentMSecsSinceEpoch()) ^ quint32(QDateTime::currentMSecsSinceEpoch() >> 32));
        return Variant();
    }
    if (name == QLatin1String("RANDOM")) {
        QMutexLocker lock(&gRandomMutex);
        // Yields a value from 0 up to but not including 1.
        return randomGenerator().generateDouble();
    }
    if (name == QLatin1String("VALIDINT")) {
        // Parsing in 64 bits first lets a number such as 3000000000 be read whole and then
        // rejected by the int limits.
        qint64 v = 0;
        return TryStrToInt64(PS(c, 0), v) && v >= std::numeric_limits<int>::min() &&
               v <= std::numeric_limits<int>::max();
    }
    if (name == QLatin1String("VALIDFLOAT")) {
        double v = 0;
        return TryStrToFloat(PS(c, 0), v);
    }
    if (name == QLatin1String("VALIDDATE")) {
        const Variant v = P(c, 0);
        // A value already typed as a date is turned into date text first, so one text check serves
        // both dates and strings.
        const QString text = v.varType() == varDate ? DateToStr(v.rawDouble()) : VarToStr(v);
        double d = 0;
        return TryStrToDate(text, d);
    }
    if (name == QLatin1String("EXTRACTFILEPATH")) {
        const QString f = PS(c, 0);
        // Walks back to the last backslash, slash or colon and keeps it: 'C:\dir\a.txt' gives
        // 'C:\dir\'. Without a separator i ends at -1 and the result is empty.
        qsizetype i = f.size() - 1;
        while (i >= 0 && f[i] != u'\\' && f[i] != u'/' && f[i] != u':')
            --i;
        return f.left(i + 1);
    }
    if (name == QLatin1String("CREATEOLEOBJECT"))
        return CreateOleObject(PS(c, 0));
    if (name == QLatin1String("VARARRAYCREATE")) {
        const Variant b = P(c, 0);
        if (!b.isArray())
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
        std::vector<int> bounds;
        // The loop follows the array's own bounds, so it does not assume that the first index is
        // 0.
        for (int i = b.arrayLowBound(1); i <= b.arrayHighBound(1); ++i)
            bounds.push_back(b.arrayGet(i).toInt());
        // Bounds come in pairs of low and high, one pair per dimension: [0, 4] makes one dimension
        // of five elements and [0, 4, 1, 3] makes two dimensions. An empty or odd list cannot be
        // paired and raises.
        if (bounds.empty() || bounds.size() % 2 != 0)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
        return Variant::createArray(std::span<const int>(bounds.data(), bounds.size()), quint16(PI(c, 1)));
    }
    if (name == QLatin1String("VARTYPE")) {
        const Variant v = P(c, 0);
        return int(v.varType());
    }
    return Variant();
}
