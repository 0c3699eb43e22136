/*
 * Turns the text of a transform attribute into a list of functions and multiplies them into one
 * affine matrix. Parsing only keeps raw lengths, each with a direction tag. GetRawData hands these
 * out as flat arrays, and SetData must be given the resolved numbers back in the same order. Until
 * that has happened GetMatrix gives the identity, because a function's matrix is built from its
 * resolved numbers and not from the raw ones.
 */
#include "svg/vdSVGTransform.h"

#include <algorithm>
#include <cmath>

TSVGTransform IdentityMatrix() { return {1, 0, 0, 1, 0, 0}; }

bool IsEmptyMatrix(const TSVGTransform &m)
{
    return SameSingle(m.a, 0) && SameSingle(m.b, 0) && SameSingle(m.c, 0) && SameSingle(m.d, 0)
           && SameSingle(m.e, 0) && SameSingle(m.f, 0);
}

bool SameMatrix(const TSVGTransform &m1, const TSVGTransform &m2)
{
    return SameSingle(m1.a, m2.a) && SameSingle(m1.b, m2.b) && SameSingle(m1.c, m2.c) && SameSingle(m1.d, m2.d)
           && SameSingle(m1.e, m2.e) && SameSingle(m1.f, m2.f);
}

// The order matters: scaling by 2 and then moving by 5 gives e = 0 * 1 + 0 * 0 + 5 = 5, while
// moving first and then scaling gives e = 5 * 2 = 10.
TSVGTransform MultiplyMatrix(const TSVGTransform &m1, const TSVGTransform &m2)
{
    return {m1.a * m2.a + m1.b * m2.c,        m1.a * m2.b + m1.b * m2.d,        m1.c * m2.a + m1.d * m2.c,
            m1.c * m2.b + m1.d * m2.d,        m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
}

TSVGTransform TranslationMatrix(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
TSVGTransform ScaleMatrix(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
TSVGTransform RotationMatrix(float t)
{
    const float c = std::cos(t), s = std::sin(t);
    return {c, s, -s, c, 0, 0};
}
// Takes tangents, not angles. tx lands in c, so x grows by tx times y, and ty lands in b, so y
// grows by ty times x.
TSVGTransform SkewMatrix(float tx, float ty) { return {1, ty, tx, 1, 0, 0}; }

TSinglePoint TransformPoint(const TSVGTransform &m, const TSinglePoint &p)
{
    return {m.a * p.X + m.c * p.Y + m.e, m.b * p.X + m.d * p.Y + m.f};
}

// ---------------------------------------------------------------------------

namespace {

// Indexed by TCSSTransformFunction, so the order must stay that of the enum up to tf_unknown.
const char *const kFunctionNames[] = {"matrix", "rotate", "scale", "scaleX", "scaleY", "skew",
                                      "skewX", "skewY", "translate", "translateX", "translateY"};

} // namespace

TCSSTransformObj::TCSSTransformObj(QStringView name, QStringView values)
{
    for (int i = 0; i < tf_unknown; ++i)
        if (name == QLatin1String(kFunctionNames[i])) {
            m_func = TCSSTransformFunction(i);
            break;
        }
    if (m_func == tf_unknown)
        return;
    // Arguments past the most a function takes make it unreadable.
    std::array<TSVGLength, MaxArguments + 1> raw;
    size_t n = 0;
    ForEachNumberItem(values, [&](QStringView item) {
        if (n < raw.size())
            ParseLength(item, raw[n]);
        // Counts on even when nothing is stored, so that a list that is too long fails the count
        // check below instead of being cut short.
        ++n;
    });
    bool fits = false;
    switch (m_func) {
    case tf_matrix: fits = n == 6; break;
    case tf_rotate: fits = n == 1 || n == 3; break;
    case tf_scale:
    case tf_translate:
    case tf_skew: fits = n == 1 || n == 2; break;
    default: fits = n == 1; break;
    }
    if (!fits) {
        m_func = tf_unknown;
        return;
    }
    // Missing second arguments are filled in here, so GetMatrix only has to know the full form:
    // scale(2) becomes 2, 2, while translate(5) becomes 5, 0.
    if (n == 1 && m_func == tf_scale)
        raw[n++] = raw[0];
    else if (n == 1 && (m_func == tf_translate || m_func == tf_skew))
        raw[n++] = {0, suNone};
    m_count = uint8_t(n);
    std::copy(raw.begin(), raw.begin() + n, m_rawData.begin());
    // The tags name the axis an argument belongs to. Angles, skews and the first four matrix
    // values belong to none.
    m_direction.fill(sdNo);
    switch (m_func) {
    case tf_matrix:
        m_direction[4] = sdHorizontal;
        m_direction[5] = sdVertical;
        break;
    case tf_rotate:
        m_direction[1] = sdHorizontal;
        m_direction[2] = sdVertical;
        break;
    case tf_scale:
    case tf_translate:
        m_direction[0] = sdHorizontal;
        m_direction[1] = sdVertical;
        break;
    case tf_scaleX:
    case tf_translateX: m_direction[0] = sdHorizontal; break;
    case tf_scaleY:
    case tf_translateY: m_direction[0] = sdVertical; break;
    default: break;
    }
}

// Fills in the raw lengths only. The result still yields the identity until SetData or SetValues
// supplies the numbers.
TCSSTransformObj TCSSTransformObj::CreateMatrix(const TSVGTransform &m)
{
    TCSSTransformObj t;
    t.m_func = tf_matrix;
    t.m_count = 6;
    t.m_rawData = {{{m.a, suNone}, {m.b, suNone}, {m.c, suNone}, {m.d, suNone}, {m.e, suNone}, {m.f, suNone}}};
    t.m_direction = {sdNo, sdNo, sdNo, sdNo, sdHorizontal, sdVertical};
    return t;
}

void TCSSTransformObj::GetRawData(TSVGLengthArray &rawData, TSVGDirectionArray &direction) const
{
    rawData.insert(rawData.end(), m_rawData.begin(), m_rawData.begin() + m_count);
    direction.insert(direction.end(), m_direction.begin(), m_direction.begin() + m_count);
}

void TCSSTransformObj::SetData(const std::vector<float> &data, size_t &current)
{
    // The inner min keeps the unsigned subtraction from wrapping when current is at or past the
    // end. With too few numbers left, the function takes what there is.
    const int n = int(std::min(size_t(m_count), data.size() - std::min(current, data.size())));
    SetValues(data.data() + current, n);
    current += size_t(n);
}

// Starts again from the given numbers on each call, so angles are not converted twice. Input is in
// degrees: skewX(45) stores tan(45°) = 1.
void TCSSTransformObj::SetValues(const float *data, int count)
{
    m_dataCount = 0;
    for (int i = 0; i < m_count && i < count; ++i)
        m_data[m_dataCount++] = data[i];
    constexpr float degToRad = float(3.14159265358979323846 / 180.0);
    // Only the first number of a rotation is an angle; the other two are its centre.
    if (m_func == tf_rotate && m_dataCount > 0)
        m_data[0] *= degToRad;
    else if (m_func == tf_skew || m_func == tf_skewX || m_func == tf_skewY)
        for (size_t i = 0; i < m_dataCount; ++i)
            m_data[i] = std::tan(m_data[i] * degToRad);
}

// A function whose numbers are incomplete falls through to the identity, so it leaves the product
// of the list unchanged.
TSVGTransform TCSSTransformObj::GetMatrix() const
{
    const auto &d = m_data;
    const size_t n = m_dataCount;
    switch (m_func) {
    case tf_matrix:
        if (n == 6)
            return {d[0], d[1], d[2], d[3], d[4], d[5]};
        break;
    case tf_rotate:
        if (n == 1)
            return RotationMatrix(d[0]);
        // Moves the centre to the origin, turns, and moves it back. For rotate(90, 10, 0) the
        // point (20, 0) goes to (10, 0), then (0, 10), then (10, 10).
        if (n == 3)
            return MultiplyMatrix(MultiplyMatrix(TranslationMatrix(-d[1], -d[2]), RotationMatrix(d[0])),
                                  TranslationMatrix(d[1], d[2]));
        break;
    case tf_scale:
        if (n == 2)
            return ScaleMatrix(d[0], d[1]);
        break;
    case tf_scaleX:
        if (n == 1)
            return ScaleMatrix(d[0], 1);
        break;
    case tf_scaleY:
        if (n == 1)
            return ScaleMatrix(1, d[0]);
        break;
    case tf_skew:
        if (n == 2)
            return SkewMatrix(d[0], d[1]);
        break;
    case tf_skewX:
        if (n == 1)
            return SkewMatrix(d[0], 0);
        break;
    case tf_skewY:
        if (n == 1)
            return SkewMatrix(0, d[0]);
        break;
    case tf_translate:
        if (n == 2)
            return TranslationMatrix(d[0], d[1]);
        break;
    case tf_translateX:
        if (n == 1)
            return TranslationMatrix(d[0], 0);
        break;
    case tf_translateY:
        if (n == 1)
            return TranslationMatrix(0, d[0]);
        break;
    default: break;
    }
    return IdentityMatrix();
}

// ---------------------------------------------------------------------------

TCSSSVGTransformList::TCSSSVGTransformList(const QString &text)
{
    const QStringView all(text);
    const qsizetype n = all.size();
    qsizetype pos = 0;
    auto skipBlanks = [&] {
        while (pos < n && all.at(pos).unicode() <= 32)
            ++pos;
    };
    skipBlanks();
    // Found positions stay valid while they lie ahead: every search is linear.
    qsizetype open = -1, close = -1;
    m_items.reserve(2);
    while (pos < n) {
        // A comma may separate two functions.
        if (all.at(pos) == u',') {
            ++pos;
            skipBlanks();
        }
        if (open < pos)
            open = text.indexOf(u'(', pos);
        if (close < pos)
            close = text.indexOf(u')', pos);
        if (open < 0 || close < 0)
            break;
        // A closing bracket ahead of the next opening one has no function to end; the scan just
        // goes on behind it.
        if (close > open) {
            // Blanks separate the arguments as commas do.
            TCSSTransformObj fn(all.mid(pos, open - pos), all.mid(open + 1, close - open - 1));
            if (fn.Func() != tf_unknown)
                m_items.push_back(fn);
        }
        pos = close + 1;
        skipBlanks();
    }
}

void TCSSSVGTransformList::GetRawData(TSVGLengthArray &rawData, TSVGDirectionArray &direction) const
{
    rawData.clear();
    direction.clear();
    for (const auto &t : m_items)
        t.GetRawData(rawData, direction);
}

void TCSSSVGTransformList::SetData(const std::vector<float> &data)
{
    size_t current = 0;
    for (auto &t : m_items)
        t.SetData(data, current);
}

TSVGTransform TCSSSVGTransformList::GetMatrix() const
{
    TSVGTransform m = IdentityMatrix();
    // The rightmost function applies to a point first, hence the backward walk. With
    // "translate(10,0) scale(2)" the point (1, 0) is scaled to (2, 0) and then moved to (12, 0).
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        m = MultiplyMatrix(m, it->GetMatrix());
    return m;
}

// Appends to the list and does not replace it. As the last item, m applies to a point before the
// functions already there. The numbers are set at once, so GetMatrix can be called without another
// SetData.
void TCSSSVGTransformList::SetTransform(const TSVGTransform &m)
{
    TCSSTransformObj t = TCSSTransformObj::CreateMatrix(m);
    const std::vector<float> data = {m.a, m.b, m.c, m.d, m.e, m.f};
    size_t cur = 0;
    t.SetData(data, cur);
    m_items.push_back(t);
}
