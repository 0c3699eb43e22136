// Texts met by the value conversions: numbers, dates, literals, positions and
// host declaration strings. Any input gives a value or a clean error.
#include "platform/Exception.h"
#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"
#include "script/ov_itools.h"
#include "fuzz/FuzzApplication.h"

#include <cstddef>
#include <cstdint>

namespace {

// Runs one conversion and swallows an Exception, which counts as a valid refusal of the input.
// Anything else thrown passes through and ends the run. Each call gets its own guard, so one
// refusal doesn't skip the calls after it.
template <typename F>
void guardedText(F f)
{
    try {
        f();
    } catch (const Exception &) {
    }
}

} // namespace

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Splits at the first newline to get two operands: "5\n3" gives left "5" and right "3".
    // Without a newline, left is the whole text and right is a null string.
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    const QString left = nl < 0 ? text : text.left(nl);
    const QString right = nl < 0 ? QString() : text.mid(nl + 1);

    double d;
    int i;
    qint64 l;
    // d is read only after a successful parse. A number that parses may still be no valid date, so
    // both conversions are guarded.
    if (TryStrToFloat(left, d)) {
        guardedText([&] { (void)DateTimeToStr(d); });
        guardedText([&] { (void)Variant::fromDate(d).toString(); });
    }
    TryStrToInt(left, i);
    TryStrToInt64(left, l);
    // Unguarded, unlike the number above: a text accepted as a date and time must also format
    // without raising.
    if (TryStrToDateTime(left, d))
        (void)DateTimeToStr(d);
    TryStrToDate(left, d);
    TryStrToTime(left, d);

    const Variant a(left), b(right);
    const VarOp ops[] = {VarOp::Add, VarOp::Subtract, VarOp::Multiply, VarOp::Divide, VarOp::IntDivide,
                         VarOp::Modulus, VarOp::ShiftLeft, VarOp::ShiftRight, VarOp::And, VarOp::Or, VarOp::Xor};
    // Eleven operators with five operand pairs make 55 calls, with the text on either side or
    // both.
    for (VarOp op : ops) {
        guardedText([&] { (void)Variant::binaryOp(op, a, b); });
        guardedText([&] { (void)Variant::binaryOp(op, a, Variant(7)); });
        guardedText([&] { (void)Variant::binaryOp(op, Variant(2.5), b); });
        guardedText([&] { (void)Variant::binaryOp(op, Variant::fromDate(45000.5), a); });
        guardedText([&] { (void)Variant::binaryOp(op, Variant::fromCurrencyValue(12.5), a); });
    }
    guardedText([&] { (void)Variant::compare(a, b); });
    guardedText([&] { (void)Variant::compare(a, Variant(1)); });
    guardedText([&] { (void)Variant::compare(a, Variant::fromDate(1)); });
    guardedText([&] { (void)Variant::compare(a, Variant(true)); });
    guardedText([&] { (void)a.toDate(); });
    guardedText([&] { (void)a.toCurrency(); });
    guardedText([&] { (void)a.negate(); });
    guardedText([&] { (void)a.logicalNot(); });
    guardedText([&] { (void)Variant(a.toDouble()).toString(); });

    guardedText([&] { (void)ovLiteralToVariant(left); });
    guardedText([&] { (void)ovSourcePosToPoint(left); });
    // Takes the whole text, newlines included, not just the first line.
    guardedText([&] { (void)ovParseMethodSyntax(text, nullptr); });
    return 0;
}
