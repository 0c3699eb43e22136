/*
 * Turns the text of SVG path data into a list of segments and plays them onto a canvas path. The
 * text is first cut into command letters and one flat list of numbers; then each command, or each
 * repeated set of its numbers, makes one segment that reads its share. Segments must be read in
 * order, because each takes its start point, and a smooth curve its control point, from the one
 * before. Once read, a segment holds absolute points and can be drawn without its neighbours. The
 * path element parses on first use and keeps the result.
 */
#include "svg/vdSVGPath.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Longest number token read; longer ones are no number.
constexpr int MaxPathToken = 256;

bool isCommand(QChar c)
{
    // The letter e is absent on purpose: in path data it can only be the exponent mark of a
    // number.
    switch (c.unicode()) {
    case 'A': case 'C': case 'H': case 'L': case 'M': case 'Q': case 'S': case 'T': case 'V': case 'Z':
    case 'a': case 'c': case 'h': case 'l': case 'm': case 'q': case 's': case 't': case 'v': case 'z': return true;
    default: return false;
    }
}

int arity(QChar c)
{
    switch (c.toUpper().unicode()) {
    case 'A': return 7;
    case 'C': return 6;
    case 'Q': case 'S': return 4;
    case 'L': case 'M': case 'T': return 2;
    case 'H': case 'V': return 1;
    default: return 0;
    }
}

double angleOf(double x, double y) { return std::atan2(y, x); }

// From u to v, counter-clockwise, in [0, 2 pi).
double angleBetween(double ux, double uy, double vx, double vy)
{
    // The difference of two atan2 results can be negative: from 170 to -170 degrees it is -340,
    // and a full turn added gives 20.
    const double a = angleOf(vx, vy) - angleOf(ux, uy);
    return a >= 0 ? a : a + 2 * std::numbers::pi;
}

// One command of the data: its letter and where its numbers lie.
struct Command {
    char16_t letter;
    // An index, not a pointer: the list of numbers still grows, and may move, while the text is
    // being cut.
    int first;
    int count;
};

// Cuts path data into commands and their numbers, in one pass over the
// text. A number ends at a blank or comma, at a sign that does not follow
// an exponent mark and at a second point; other characters are dropped.
// The two flags of an arc are one character each, so "a1 1 0 00 1 1" holds
// seven numbers; a flag that is not 0 or 1 reads as no number, which ends
// the data there. Text before the first command letter is ignored, numbers
// after Z too.
void splitPathData(QStringView d, std::vector<Command> &commands, std::vector<float> &numbers)
{
    char token[MaxPathToken + 1];
    int length = 0;
    bool point = false, tooLong = false;
    auto flush = [&] {
        if (length > 0 || tooLong) {
            float v;
            // A bad token still takes its place as NaN, so the numbers after it keep their
            // positions and the command fails only on reaching it.
            numbers.push_back(!tooLong && ParseSingle(token, length, v) ? v : std::numeric_limits<float>::quiet_NaN());
        }
        length = 0;
        point = tooLong = false;
    };
    auto add = [&](char c) {
        if (length < MaxPathToken)
            token[length++] = c;
        else
            tooLong = true;
    };
    auto close = [&] {
        flush();
        if (commands.empty())
            return;
        Command &c = commands.back();
        // Dropping the numbers after Z keeps its count at 0.
        if (c.letter == u'Z' || c.letter == u'z')
            numbers.resize(size_t(c.first));
        c.count = int(numbers.size()) - c.first;
    };
    bool arc = false;
    for (const QChar ch : d) {
        const char16_t u = ch.unicode();
        if (isCommand(ch)) {
            close();
            commands.push_back({u, int(numbers.size()), 0});
            arc = u == u'A' || u == u'a';
            continue;
        }
        if (commands.empty())
            continue;
        // A flag is looked for only between tokens, since a pending one is not yet counted in
        // numbers. The remainder by 7 finds the flags of repeated sets too: index 10 of the
        // command is place 3 of its second set.
        if (arc && length == 0 && !tooLong && u != ' ' && u != '\t' && u != '\n' && u != '\r' && u != ',') {
            const int place = (int(numbers.size()) - commands.back().first) % 7;
            if (place == 3 || place == 4) {
                numbers.push_back(u == '0' ? 0.0f : u == '1' ? 1.0f : std::numeric_limits<float>::quiet_NaN());
                continue;
            }
        }
        if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == ',') {
            flush();
        } else if (u == '+' || u == '-') {
            // "1-2" is cut into 1 and -2, while the sign in "1e-5" follows the exponent mark and
            // stays in the token.
            if ((length > 0 || tooLong) && token[length - 1] != 'e' && token[length - 1] != 'E')
                flush();
            add(char(u));
        } else if (u == '.') {
            // "1.5.5" gives 1.5 and .5.
            if (point)
                flush();
            add('.');
            point = true;
        } else if ((u >= '0' && u <= '9') || u == 'e' || u == 'E') {
            add(char(u));
        }
    }
    // The last command has no letter after it to close it, so its pending token and count are
    // settled here.
    close();
}

} // namespace

TSVGPathSegments ParsePathData(QStringView d)
{
    // Scratch lists kept for the thread: paths come by the thousand.
    thread_local std::vector<Command> commands;
    thread_local std::vector<float> numbers;
    commands.clear();
    numbers.clear();
    splitPathData(d, commands, numbers);
    TSVGPathSegments segments;
    segments.reserve(commands.size());
    // Every further complete set of numbers repeats the command ("M" goes on
    // as "L"); numbers that fill no set are ignored.
    auto read = [&](QChar letter, int first, int count) {
        // Path data begins with a move; data that does not draws nothing.
        if (segments.empty() && letter.toUpper() != u'M')
            return false;
        std::unique_ptr<TSVGPathElement> seg;
        switch (letter.toUpper().unicode()) {
        case 'A': seg = std::make_unique<TSVGPathEllipticArc>(); break;
        case 'C': case 'S': seg = std::make_unique<TSVGPathCubicCurve>(); break;
        case 'H': case 'L': case 'V': seg = std::make_unique<TSVGPathLine>(); break;
        case 'M': seg = std::make_unique<TSVGPathMove>(); break;
        case 'Q': case 'T': seg = std::make_unique<TSVGPathQuadraticCurve>(); break;
        default: seg = std::make_unique<TSVGPathClose>(); break;
        }
        // As in SVG, the data ends at the first command it cannot read.
        if (!seg->Read(letter, numbers.data() + first, count, segments))
            return false;
        // Appended before the next command is read, which looks at the end of this list for its
        // start point.
        segments.push_back(std::move(seg));
        return true;
    };
    for (const Command &c : commands) {
        const QChar letter(c.letter);
        const int a = arity(letter);
        // A command with too few numbers goes to read as well, so that it fails there and ends the
        // data.
        if (a == 0 || c.count <= a) {
            if (!read(letter, c.first, c.count))
                break;
            continue;
        }
        const QChar repeat = letter == u'M' ? u'L' : letter == u'm' ? u'l' : letter;
        bool ok = true;
        // "M 0 0 10 0 10 10 5" has seven numbers and an arity of 2: it makes one move and two
        // lines, and the 5 is left over.
        for (int set = 0; ok && set * a + a <= c.count; ++set)
            ok = read(set == 0 ? letter : repeat, c.first + set * a, a);
        if (!ok)
            break;
    }
    return segments;
}

// ---- segments ------------------------------------------------------------------------

bool TSVGPathElement::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    m_command = letter;
    // These point into the caller's scratch list and are good only while Read runs.
    m_next = numbers;
    m_end = numbers + count;
    // The first segment has no predecessor and keeps its default start point, to which a leading
    // "m" is relative.
    if (const TSVGPathElement *p = previous(done))
        m_start = p->m_stop;
    return true;
}

bool TSVGPathElement::ReadNumber(float &value)
{
    // Infinity is refused like NaN, so no coordinate read from the text is other than finite.
    if (m_next >= m_end || !std::isfinite(*m_next))
        return false;
    value = *m_next++;
    return true;
}

bool TSVGPathMove::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    TSinglePoint p;
    if (!ReadPoint(p))
        return false;
    m_stop = toAbsolute(p);
    return true;
}

// The move hands over no point: the segment that follows passes its own start, which is this one's
// stop.
void TSVGPathMove::AddToPath(TSVGCanvasPath &path) const { path.StartFigure(); }

bool TSVGPathLine::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    const QChar up = m_command.toUpper();
    if (up == u'L') {
        TSinglePoint p;
        if (!ReadPoint(p))
            return false;
        m_stop = toAbsolute(p);
        return true;
    }
    float v;
    if (!ReadNumber(v))
        return false;
    // H and V give one coordinate and keep the other from the start point.
    if (up == u'H')
        m_stop = {relative() ? m_start.X + v : v, m_start.Y};
    else
        m_stop = {m_start.X, relative() ? m_start.Y + v : v};
    return true;
}

void TSVGPathLine::AddToPath(TSVGCanvasPath &path) const { path.AddLine(m_start, m_stop); }

bool TSVGPathCubicCurve::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    TSinglePoint c1, c2, p;
    if (m_command.toUpper() == u'C') {
        if (!ReadPoint(c1) || !ReadPoint(c2) || !ReadPoint(p))
            return false;
        m_control1 = toAbsolute(c1);
    } else {
        if (!ReadPoint(c2) || !ReadPoint(p))
            return false;
        // Without a cubic curve before, the control point falls on the start. Otherwise it is the
        // last control point mirrored in the start: start (10, 0) and control (8, 3) give (12,
        // -3).
        m_control1 = m_start;
        // Only a cubic curve before lends its control point: after a
        // quadratic one the curve starts from the current point.
        const auto *prev = dynamic_cast<const TSVGPathCubicCurve *>(previous(done));
        if (prev && !dynamic_cast<const TSVGPathQuadraticCurve *>(prev))
            m_control1 = PointAdd(m_start, PointSub(m_start, prev->m_control2));
    }
    m_control2 = toAbsolute(c2);
    m_stop = toAbsolute(p);
    return true;
}

void TSVGPathCubicCurve::AddToPath(TSVGCanvasPath &path) const
{
    path.AddBezier(m_start, m_control1, m_control2, m_stop);
}

bool TSVGPathQuadraticCurve::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    TSinglePoint c0, p;
    if (m_command.toUpper() == u'Q') {
        if (!ReadPoint(c0) || !ReadPoint(p))
            return false;
        m_control0 = toAbsolute(c0);
    } else {
        if (!ReadPoint(p))
            return false;
        // The mirrored point is stored, so a run of T commands mirrors each one in turn. After "Q
        // 5 5 10 0", "T 20 0" gets the control (15, -5); after any other kind of segment the curve
        // is a straight line.
        m_control0 = m_start;
        if (const auto *prev = dynamic_cast<const TSVGPathQuadraticCurve *>(previous(done)))
            m_control0 = PointAdd(m_start, PointSub(m_start, prev->m_control0));
    }
    m_stop = toAbsolute(p);
    // The cubic with the same shape has its controls two thirds of the way from each end to the
    // quadratic one: for x values 0, 3 and 6 they are at 2 and 4.
    const float k = 2.0f / 3.0f;
    m_control1 = {m_start.X + k * (m_control0.X - m_start.X), m_start.Y + k * (m_control0.Y - m_start.Y)};
    m_control2 = {m_stop.X + k * (m_control0.X - m_stop.X), m_stop.Y + k * (m_control0.Y - m_stop.Y)};
    return true;
}

bool TSVGPathEllipticArc::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    float rx, ry, rot, large, sweep;
    TSinglePoint p;
    if (!ReadNumber(rx) || !ReadNumber(ry) || !ReadNumber(rot)
        || !ReadNumber(large) || !ReadNumber(sweep) || !ReadPoint(p))
        return false;
    m_rx = std::fabs(rx);
    m_ry = std::fabs(ry);
    m_xRot = rot;
    m_large = std::nearbyint(large) != 0 ? 1 : 0;
    m_sweep = std::nearbyint(sweep) != 0 ? 1 : 0;
    m_stop = toAbsolute(p);
    return true;
}

void TSVGPathEllipticArc::AddToPath(TSVGCanvasPath &path) const
{
    const double x1 = m_start.X, y1 = m_start.Y, x2 = m_stop.X, y2 = m_stop.Y;
    // Equal ends fix no ellipse, and the division for the centre below would be by zero.
    if (SamePoint(m_start, m_stop))
        return;
    // A radius of 0 makes the arc a straight line; the steps below divide by both radii.
    if (m_rx == 0 || m_ry == 0) {
        path.AddLine(m_start, m_stop);
        return;
    }
    double rx = m_rx, ry = m_ry;
    const double phi = double(m_xRot) * std::numbers::pi / 180;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    // Half the vector from end to start, turned back by the rotation, so that the ellipse's axes
    // lie along x and y.
    const double x1p = cphi * (x1 - x2) / 2 + sphi * (y1 - y2) / 2;
    const double y1p = -sphi * (x1 - x2) / 2 + cphi * (y1 - y2) / 2;
    const double o = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    double coef = 0;
    // Negative means the ellipse is too small to reach both ends. Both radii grow by the same
    // factor until it just does, with the centre midway: radii of 1 for ends 4 apart become 2.
    if (o < 0) {
        const double s = std::sqrt(1 - o / (rx * rx * ry * ry));
        rx *= s;
        ry *= s;
    } else {
        // Two centres fit, and the flags choose. From (0, 0) to (6, 0) with radii 5 the factor is
        // 4/3: unequal flags give the centre (3, 4), equal ones (3, -4).
        coef = std::sqrt(o / (rx * rx * y1p * y1p + ry * ry * x1p * x1p));
        if (m_large == m_sweep)
            coef = -coef;
    }
    const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (x1 + x2) / 2;
    const double cy = sphi * cxp + cphi * cyp + (y1 + y2) / 2;
    // Start and end as seen from the centre, scaled to a unit circle so that plain angles can be
    // used.
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    double theta = angleBetween(1, 0, ux, uy);
    double delta = angleBetween(ux, uy, vx, vy);
    // The angle so far runs in the positive direction; without the sweep flag the arc goes the
    // other way round, so 90 degrees becomes -270.
    if (m_sweep == 0 && delta > 0)
        delta -= 2 * std::numbers::pi;
    if (delta == 0 || !std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    // One Bezier curve covers at most a quarter turn, so an arc needs up to four. The small amount
    // taken off keeps rounding from adding a piece to an exact quarter or half turn.
    const int n = int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9));
    const double d = delta / std::max(1, n);
    // Length of the control arms relative to the radii, about 0.5523 for a quarter turn. It takes
    // the sign of the step, so backward arcs need no case of their own.
    const double k = 4.0 / 3.0 * std::tan(d / 4);
    double px = x1, py = y1;
    for (int i = 0; i < std::max(1, n); ++i) {
        const double t2 = theta + d;
        const double ex = cphi * rx * std::cos(t2) - sphi * ry * std::sin(t2) + cx;
        const double ey = sphi * rx * std::cos(t2) + cphi * ry * std::sin(t2) + cy;
        // The control points lie on the tangents at both ends of the piece: forward from its
        // start, back from its end.
        const double c1x = px + k * (-cphi * rx * std::sin(theta) - sphi * ry * std::cos(theta));
        const double c1y = py + k * (-sphi * rx * std::sin(theta) + cphi * ry * std::cos(theta));
        const double c2x = ex + k * (cphi * rx * std::sin(t2) + sphi * ry * std::cos(t2));
        const double c2y = ey + k * (sphi * rx * std::sin(t2) - cphi * ry * std::cos(t2));
        path.AddBezier(float(px), float(py), float(c1x), float(c1y), float(c2x), float(c2y), float(ex), float(ey));
        px = ex;
        py = ey;
        theta = t2;
    }
}

bool TSVGPathClose::Read(QChar letter, const float *numbers, int count, const TSVGPathSegments &done)
{
    TSVGPathElement::Read(letter, numbers, count, done);
    m_afterMove = previous(done) && previous(done)->IsMove();
    m_stop = m_start;
    // The current point returns to the start of the sub-path, so in "M 0 0 L 5 0 Z L 1 1" the last
    // line starts at (0, 0).
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        if ((*it)->IsMove()) {
            m_stop = (*it)->Stop();
            break;
        }
    return true;
}

void TSVGPathClose::AddToPath(TSVGCanvasPath &path) const
{
    // Round and square caps show "M x y Z" as a dot.
    if (m_afterMove)
        path.AddLine(m_stop, m_stop);
    path.CloseFigure();
}

// ---- the path element -------------------------------------------------------------

const TSVGPathSegments &Tel_path::Segments()
{
    // The flag, not an empty list, tells that parsing was done, so data without segments is not
    // parsed again. Later changes to the text are not picked up.
    if (!m_parsed) {
        m_parsed = true;
        m_segments = ParsePathData(atString(at_d));
    }
    return m_segments;
}

void Tel_path::ConstructPath()
{
    TSVGBaseObj::ConstructPath();
    const TSVGPathSegments &segments = Segments();
    m_path = createPath();
    if (m_path)
        m_path->Reserve(segments.size() * 3 + 1);
    for (const auto &s : segments)
        s->AddToPath(*m_path);
}

void Tel_path::AssignTo(TSVGElementObj &dest) const
{
    TSVGBaseObj::AssignTo(dest);
    if (auto *d = dynamic_cast<Tel_path *>(&dest)) {
        // The list owns its segments, so the copy gets clones. With the flag copied too, a path
        // not yet parsed leaves its copy to parse on first use.
        d->m_segments.clear();
        for (const auto &s : m_segments)
            d->m_segments.push_back(s->Clone());
        d->m_parsed = m_parsed;
    }
}
