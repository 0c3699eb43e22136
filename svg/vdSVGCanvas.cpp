/*
 * Keeps the paint state of a canvas and tells the implementation through the Changed hooks when a
 * paint has to be rebuilt. Each setter records the filler type, compares the new data with what it
 * stored last, and calls a hook on a difference. PaintPath then fills and strokes with that state.
 * The number functions at the end share one writer for path listings.
 */
#include "svg/vdSVGCanvas.h"

#include <charconv>
#include <cmath>

bool SameColor(const TSVGColor &a, const TSVGColor &b)
{
    return a.R == b.R && a.G == b.G && a.B == b.B && SameSingle(a.Alpha, b.Alpha);
}

bool SameGradientData(const TSVGGradientData &a, const TSVGGradientData &b)
{
    if (a.FillerType != b.FillerType || a.gradientUnits != b.gradientUnits || a.spreadMethod != b.spreadMethod
        || !SameBounds(a.UserBounds, b.UserBounds) || !SameMatrix(a.gradientTransform, b.gradientTransform)
        || a.GradientArray.size() != b.GradientArray.size())
        return false;
    // Both types are equal by now, so only the coordinates that this kind of gradient uses are
    // compared.
    if (a.FillerType == ftLinearGradient) {
        if (!SameSingle(a.x1, b.x1) || !SameSingle(a.y1, b.y1) || !SameSingle(a.x2, b.x2) || !SameSingle(a.y2, b.y2))
            return false;
    } else if (!SameSingle(a.cx, b.cx) || !SameSingle(a.cy, b.cy) || !SameSingle(a.r, b.r) || !SameSingle(a.fx, b.fx)
               || !SameSingle(a.fy, b.fy) || !SameSingle(a.fr, b.fr)) {
        return false;
    }
    for (size_t i = 0; i < a.GradientArray.size(); ++i)
        if (!SameColor(a.GradientArray[i].SVGColor, b.GradientArray[i].SVGColor)
            || !SameSingle(a.GradientArray[i].Offset, b.GradientArray[i].Offset))
            return false;
    return true;
}

void TSVGCanvas::SetSolidColor(TSVGDrawType t, const TSVGColor &color)
{
    // Set before the early return: going from a colour to a gradient and back to the same colour
    // must switch the type although nothing is rebuilt.
    m_fillerType[t] = ftSolidColor;
    // The flag matters for the first call, as a colour equal to the initial zeros would otherwise
    // never reach the hook.
    if (m_solidSet[t] && SameColor(color, m_solidColorData[t]))
        return;
    m_solidSet[t] = true;
    m_solidColorData[t] = color;
    SolidColorChanged(t);
}

void TSVGCanvas::SetGradient(TSVGDrawType t, const TSVGGradientData &data)
{
    // Linear and radial gradients share one slot per draw type, so a change of kind counts as a
    // difference.
    m_fillerType[t] = data.FillerType;
    if (m_gradientSet[t] && SameGradientData(data, m_gradientData[t]))
        return;
    m_gradientSet[t] = true;
    m_gradientData[t] = data;
    if (data.FillerType == ftRadialGradient)
        RadialGradientChanged(t);
    else
        LinearGradientChanged(t);
}

void TSVGCanvas::SetPattern(TSVGDrawType t, const TSVGPatternData &data)
{
    m_fillerType[t] = ftPattern;
    const TSVGPatternData &old = m_patternData[t];
    // An empty stored bitmap never matches, so the first pattern needs no flag of its own.
    if (old.Bitmap && old.Bitmap == data.Bitmap && old.x == data.x && old.y == data.y && old.Width == data.Width
        && old.Height == data.Height)
        return;
    m_patternData[t] = data;
    PatternChanged(t);
}

std::unique_ptr<TSVGCanvas> TSVGCanvas::BeginLayer(const TSingleBounds &) { return nullptr; }

void TSVGCanvas::EndLayer(std::unique_ptr<TSVGCanvas>, float) {}

void TSVGCanvas::PaintPath(TSVGCanvasPath *path, TSVGSpecificWord fillRule)
{
    if (!path)
        return;
    // The rule travels in the path, which keeps it after the call.
    path->SetFillRule(fillRule);
    FillPath(*path);
    StrokePath(*path);
}

namespace {

// Room for the longest float with two decimals.
constexpr int kLogNumberChars = 64;

// Writes what SVGLogNumber shows for a finite v; nullptr for others.
char *writeLogNumber(char *p, char *end, float v)
{
    if (!std::isfinite(v))
        return nullptr;
    // The limit keeps the cast in range; from 1e9 on, whole numbers get two decimals.
    if (v == std::trunc(v) && std::fabs(v) < 1e9f)
        return std::to_chars(p, end, qint64(v)).ptr;
    // Exact for a float. Halves round away from zero as Qt's formatting
    // does, not to even.
    const double hundredths = double(v) * 100;
    // 0.125 gives 12.5 hundredths, a tie, and goes on below; other values are rounded by to_chars.
    if (hundredths - std::floor(hundredths) != 0.5)
        return std::to_chars(p, end, double(v), std::chars_format::fixed, 2).ptr;
    // For -0.125 the sign is dropped, 12.5 + 0.5 gives 13, and the digits come out as "-0.13".
    const qint64 h = qint64(std::fabs(hundredths) + 0.5);
    if (v < 0)
        *p++ = '-';
    p = std::to_chars(p, end, h / 100).ptr;
    *p++ = '.';
    *p++ = char('0' + h / 10 % 10);
    *p++ = char('0' + h % 10);
    return p;
}

} // namespace

QString SVGLogNumber(float v)
{
    char buf[kLogNumberChars];
    // The buffer has no terminating zero, so the length comes from the returned end.
    if (const char *end = writeLogNumber(buf, buf + sizeof buf, v))
        return QString::fromLatin1(buf, end - buf);
    // Reached for infinities and NaN.
    return QString::asprintf("%2.2f", double(v));
}

void AppendSVGLogNumber(QByteArray &out, float v)
{
    char buf[kLogNumberChars];
    if (const char *end = writeLogNumber(buf, buf + sizeof buf, v))
        out.append(buf, end - buf);
    else
        out.append(QString::asprintf("%2.2f", double(v)).toLatin1());
}
