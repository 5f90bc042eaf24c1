/*
 * Traces the opaque areas of an RGBA image into polygon outlines and reduces their point counts.
 * Generate thresholds alpha, optionally grows the mask, marks pixel corners in a bit grid and
 * walks each rim; a finished rim is consumed so that holes and the islands in them surface as
 * later contours. Rims become straight runs, are offset along their normals and stored as the
 * saved points. Simplification waits until all contours exist, because the automatic strength
 * depends on their totals. It starts from the saved points, by removing cheap vertices or by
 * keeping far ones.
 */
#include "Runtime/Graphics/Image/SpriteOutlineGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>

namespace
{
// Neighbour directions 0-7.
constexpr int kDirectionX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Read with the row above, direction 0 is (-1, 0), 2 is (0, -1), 4 is (1, 0) and 6 is (0, 1).
// Neighbouring entries are 45 degrees apart, so adding 1 modulo 8 turns to the next neighbour.
constexpr int kDirectionY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// By step code: the direction from the second point to the first, plus one.
constexpr int kStepTable[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};

// Serves both as the shortest usable vector length and as the cutoff below which a cross product
// counts as zero.
constexpr float kTinyLength = 1e-5F;
constexpr double kAutomaticAreaScale = 0.00040690103;
// With five points a vertex and its two neighbours on each side are still five different vertices,
// which the cost and removal steps rely on.
constexpr size_t kMinimumSimplifiedPoints = 5;

struct Corner
{
    int x, y;
    bool operator==(const Corner& other) const { return x == other.x && y == other.y; }
};

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Gives 0 to 8 from the signs of the two differences. Coming from (-1, 0) to (0, 0) gives code 1,
// and the table's 1 is the direction just after the one pointing back. Equal points give code 4,
// whose table entry is -1, so the two must differ.
int StepCode(int ax, int ay, int bx, int by)
{
    return 3 * Sign(ax - bx) + 4 - Sign(ay - by);
}

// The table value for two contour points. Callers skip equal points, since -1 cannot be used as a
// shift count.
int StepLabel(float ax, float ay, float bx, float by)
{
    const int sx = (ax > bx) - (ax < bx);
    const int sy = (ay > by) - (ay < by);
    return kStepTable[3 * sx + 4 - sy];
}

// One bit per pixel corner; outside the grid reads clear and writes nothing.
class CornerGrid
{
public:
    // Rounds up to whole 64-bit words: a 10 x 10 grid has 100 bits and takes 2 words.
    CornerGrid(int width, int height)
        : m_Width(width), m_Height(height),
          m_Words((static_cast<size_t>(width) * static_cast<size_t>(height) + 63) / 64, 0)
    {
    }
    bool Get(int x, int y) const
    {
        // Reading clear outside the grid lets the rim walk probe the neighbours of border corners
        // without checks of its own.
        if (!Inside(x, y))
            return false;
        const size_t bit = Index(x, y);
        return ((m_Words[bit >> 6] >> (bit & 63)) & 1U) != 0;
    }
    void Set(int x, int y)
    {
        if (Inside(x, y))
            m_Words[Index(x, y) >> 6] |= uint64_t{1} << (Index(x, y) & 63);
    }
    void Clear(int x, int y)
    {
        if (Inside(x, y))
            m_Words[Index(x, y) >> 6] &= ~(uint64_t{1} << (Index(x, y) & 63));
    }
    void Toggle(int x, int y)
    {
        if (Inside(x, y))
            m_Words[Index(x, y) >> 6] ^= uint64_t{1} << (Index(x, y) & 63);
    }
    // The first set bit at or after `from`, in bit order; false when none.
    bool FindFirstSet(size_t from, Corner& corner) const
    {
        const size_t bits = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
        for (size_t word = from >> 6; word < m_Words.size(); ++word)
        {
            uint64_t value = m_Words[word];
            // The first word may hold set bits before the start position. For 70, word 1 is
            // searched with its lowest 6 bits masked off.
            if (word == (from >> 6))
                value &= ~uint64_t{0} << (from & 63);
            // Besides skipping empty words, this protects the ctz builtin, which is undefined for
            // zero.
            if (value == 0)
                continue;
            const size_t bit = (word << 6) + static_cast<size_t>(__builtin_ctzll(value));
            if (bit >= bits)
                return false;
            // Reverses Index: in a grid 10 wide, bit 37 is corner (7, 3).
            corner = {static_cast<int>(bit % static_cast<size_t>(m_Width)), static_cast<int>(bit / static_cast<size_t>(m_Width))};
            return true;
        }
        return false;
    }
    size_t Index(int x, int y) const { return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Width); }

private:
    bool Inside(int x, int y) const { return x >= 0 && x < m_Width && y >= 0 && y < m_Height; }
    int m_Width, m_Height;
    std::vector<uint64_t> m_Words;
};

// Whether two floats lie within `ulps` representable steps of each other.
bool AlmostEqualUlps(float a, float b, int ulps)
{
    // Settles equal infinities and the two zeros before the bits are looked at.
    if (a == b)
        return true;
    if (std::isnan(a) || std::isnan(b))
        return false;
    int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Map the sign-magnitude bits onto a monotonic integer line.
    if (ia < 0)
        ia = std::numeric_limits<int32_t>::min() - ia;
    // Negative zero, which has only its sign bit set, maps to 0, and the smallest negative value
    // maps to -1, so counting continues across zero.
    if (ib < 0)
        ib = std::numeric_limits<int32_t>::min() - ib;
    // The difference of two 32-bit values can exceed 32 bits, hence the wider type.
    return std::llabs(static_cast<long long>(ia) - static_cast<long long>(ib)) <= ulps;
}

// Twice the signed area of the triangle the two vectors span; positive when the second lies
// counter-clockwise of the first with y pointing up.
float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Unit rotation of a vector by a quarter turn, zero when it is too short.
void RotatedUnit(float vx, float vy, float& nx, float& ny)
{
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length <= kTinyLength)
    {
        nx = ny = 0.0F;
        return;
    }
    nx = -vy / length;
    ny = vx / length;
}

// The remainder of a negative number is negative in C++, so the count is added before a second
// remainder: -1 among 5 points gives 4. The count must not be zero.
size_t Wrap(long long index, size_t count)
{
    const long long n = static_cast<long long>(count);
    return static_cast<size_t>(((index % n) + n) % n);
}

// Adds the unit normals of the two edges meeting at the point and normalises the sum. On a
// counter-clockwise square with corners (0, 0), (1, 0), (1, 1) and (0, 1), the point (1, 0) gets
// (0, -1) + (1, 0), which points diagonally outward.
void ComputeNormal(std::vector<OutlineVertex>& points, size_t i)
{
    const size_t n = points.size();
    const OutlineVertex& p = points[Wrap(static_cast<long long>(i) - 1, n)];
    const OutlineVertex& nx = points[Wrap(static_cast<long long>(i) + 1, n)];
    OutlineVertex& c = points[i];
    float n1x = 0, n1y = 0, n2x = 0, n2y = 0;
    RotatedUnit(p.x - c.x, p.y - c.y, n1x, n1y);
    RotatedUnit(c.x - nx.x, c.y - nx.y, n2x, n2y);
    const float sx = n1x + n2x;
    const float sy = n1y + n2y;
    const float length = std::sqrt(sx * sx + sy * sy);
    // The two normals cancel when the outline doubles back on itself. A zero normal means that
    // moving the point along it has no effect.
    if (length <= kTinyLength)
    {
        c.normalX = c.normalY = 0.0F;
        return;
    }
    c.normalX = sx / length;
    c.normalY = sy / length;
}

// Compares the point with the chord between its neighbours. On a counter-clockwise square the
// corner (1, 0) gives a cross product of -1, so -1 marks a convex vertex and 1 a concave one.
void ComputeSign(std::vector<OutlineVertex>& points, size_t i)
{
    const size_t n = points.size();
    const OutlineVertex& p = points[Wrap(static_cast<long long>(i) - 1, n)];
    const OutlineVertex& nx = points[Wrap(static_cast<long long>(i) + 1, n)];
    OutlineVertex& c = points[i];
    const float cross = Cross(nx.x - p.x, nx.y - p.y, c.x - p.x, c.y - p.y);
    bool positive = cross > 0.0F;
    // For points in line, the chord's direction decides: towards smaller x or larger y counts as
    // 1, the opposite as -1, so the result is never 0.
    if (cross == 0.0F)
        positive = (p.y - nx.y == 0.0F) ? (nx.x - p.x < 0.0F) : (p.y - nx.y < 0.0F);
    c.sign = positive ? 1 : -1;
}

// Works out what removing the point would add to the polygon, in units of twice the area. It reads
// the neighbours' normals and the point's sign, so those must be up to date first.
void ComputeCost(std::vector<OutlineVertex>& points, size_t i)
{
    const size_t n = points.size();
    const OutlineVertex& q = points[Wrap(static_cast<long long>(i) - 2, n)];
    const OutlineVertex& p = points[Wrap(static_cast<long long>(i) - 1, n)];
    const OutlineVertex& nx = points[Wrap(static_cast<long long>(i) + 1, n)];
    const OutlineVertex& r = points[Wrap(static_cast<long long>(i) + 2, n)];
    OutlineVertex& c = points[i];
    // A negative cost marks the vertex as not removable, and the early returns below leave it that
    // way.
    c.removalCost = -1.0F;
    c.moveDistance = 0.0F;
    if (c.sign == 1)
    {
        // Cutting a concave vertex adds the triangle to the polygon.
        const float h = Cross(nx.x - p.x, nx.y - p.y, c.x - p.x, c.y - p.y);
        // Ten steps from zero is about 1.4e-44, so this tolerates hardly more than zero itself.
        if (h > 0.0F || AlmostEqualUlps(h, 0.0F, 10))
            c.removalCost = h;
        return;
    }
    // Moving the neighbours outward along their normals until their chord
    // passes through the convex vertex.
    const float dot = p.normalX * nx.normalX + p.normalY * nx.normalY;
    // Neighbour normals at a right angle or wider, or practically parallel ones, are ruled out.
    if (dot < 0.0F || AlmostEqualUlps(dot, 0.0F, 10) || AlmostEqualUlps(dot, 1.0F, 10))
        return;
    // With both neighbours moved by t, their chord passes through the point when e * t * t - f * t
    // + g = 0. The three values are the coefficients obtained by expanding that cross product.
    const float e = Cross(nx.normalX, nx.normalY, p.normalX, p.normalY);
    const float f = Cross(nx.normalX - p.normalX, nx.normalY - p.normalY, c.x - p.x, c.y - p.y) -
                    Cross(nx.x - p.x, nx.y - p.y, p.normalX, p.normalY);
    const float g = Cross(p.x - nx.x, p.y - nx.y, c.x - p.x, c.y - p.y);
    float t = 0.0F;
    // Without a quadratic term the equation is linear and t is g / f; if f vanishes too, there is
    // no usable distance.
    if (std::fabs(e) < kTinyLength)
    {
        if (std::fabs(f) <= kTinyLength)
            return;
        t = g / f;
    }
    else
    {
        const float discriminant = f * f - 4.0F * e * g;
        // No real root means that no shift brings the chord through the point.
        if (discriminant < 0.0F)
            return;
        const float root = std::sqrt(discriminant);
        const float t1 = (f + root) / (2.0F * e);
        const float t2 = (f - root) / (2.0F * e);
        // Two positive roots give the shorter move. Otherwise the larger root is the only
        // candidate, and the test below rejects it when negative.
        t = (t1 > 0.0F && t2 > 0.0F) ? std::min(t1, t2) : std::max(t1, t2);
    }
    // Written as a negated comparison so that a NaN is rejected as well.
    if (!(t >= 0.0F || AlmostEqualUlps(t, 0.0F, 10)))
        return;
    const float px = p.x + t * p.normalX, py = p.y + t * p.normalY;
    const float nxx = nx.x + t * nx.normalX, nxy = nx.y + t * nx.normalY;
    // Four triangles between the old and the new outline: one beyond each neighbour and one
    // between each neighbour and the point. Every term is twice an area, so the sum can be ranked
    // against the concave case.
    c.removalCost = Cross(px - q.x, py - q.y, p.x - q.x, p.y - q.y) + Cross(c.x - px, c.y - py, p.x - px, p.y - py) +
                    Cross(nxx - c.x, nxy - c.y, nx.x - c.x, nx.y - c.y) +
                    Cross(r.x - nxx, r.y - nxy, nx.x - nxx, nx.y - nxy);
    c.moveDistance = t;
}

// Whether segment a-b crosses an edge of the contour; edges sharing an end
// point with it, or parallel to it, do not count.
bool CrossesContour(const std::vector<OutlineVertex>& points, float ax, float ay, float bx, float by)
{
    const size_t n = points.size();
    const float dx = bx - ax, dy = by - ay;
    for (size_t k = 0; k < n; ++k)
    {
        const OutlineVertex& p0 = points[k];
        const OutlineVertex& p1 = points[(k + 1) % n];
        const auto same = [](float x0, float y0, float x1, float y1) { return x0 == x1 && y0 == y1; };
        // Coordinates are compared exactly, so an end point counts as shared only when its values
        // are identical.
        if (same(p0.x, p0.y, ax, ay) || same(p0.x, p0.y, bx, by) || same(p1.x, p1.y, ax, ay) ||
            same(p1.x, p1.y, bx, by))
            continue;
        const float ex = p1.x - p0.x, ey = p1.y - p0.y;
        const float denominator = Cross(dx, dy, ex, ey);
        // Skipping near-parallel edges also keeps the divisions below away from zero.
        if (std::fabs(denominator) < kTinyLength)
            continue;
        const float s = Cross(p0.x - ax, p0.y - ay, ex, ey);
        const float u = Cross(p0.x - ax, p0.y - ay, dx, dy);
        const double along = static_cast<double>(s) / static_cast<double>(denominator);
        const double across = static_cast<double>(u) / static_cast<double>(denominator);
        // Both ranges include their ends, so merely touching an edge counts as crossing it.
        if (along >= 0.0 && along <= 1.0 && across >= 0.0 && across <= 1.0)
            return true;
    }
    return false;
}

// The index is wrapped against the current point count, so it has to be recorded before the vertex
// is erased.
void MarkDirty(OutlineContour& contour, long long index)
{
    contour.dirty.push_back(static_cast<int32_t>(Wrap(index, contour.points.size())));
}

// Removes the cheapest removable vertex that keeps the contour simple.
bool RemoveOneVertex(OutlineContour& contour)
{
    std::vector<OutlineVertex>& points = contour.points;
    const size_t n = points.size();
    if (n < kMinimumSimplifiedPoints)
        return false;
    // A candidate whose new edges would cross the contour is marked unremovable and the search
    // runs again. Each retry rules out one more vertex, so the loop ends with a removal or with no
    // candidates left.
    for (;;)
    {
        size_t pick = n;
        float best = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < n; ++i)
        {
            if (points[i].removalCost < 0.0F)
                continue;
            // Adding the cost inherited from earlier removals makes a vertex next to them less
            // attractive, which spreads the changes round the contour.
            const float total = points[i].removalCost + points[i].accumulatedCost;
            if (pick == n || total < best)
            {
                best = total;
                pick = i;
            }
        }
        if (pick == n)
            return false;
        const long long i = static_cast<long long>(pick);
        OutlineVertex& c = points[pick];
        OutlineVertex& p = points[Wrap(i - 1, n)];
        OutlineVertex& nx = points[Wrap(i + 1, n)];
        if (c.sign == -1)
        {
            const OutlineVertex& q = points[Wrap(i - 2, n)];
            const OutlineVertex& r = points[Wrap(i + 2, n)];
            const float t = c.moveDistance;
            const float px = p.x + t * p.normalX, py = p.y + t * p.normalY;
            const float nxx = nx.x + t * nx.normalX, nxy = nx.y + t * nx.normalY;
            // The three replacement edges are tested before anything is written, so a rejected
            // candidate leaves the contour's points where they were.
            if (CrossesContour(points, q.x, q.y, px, py) || CrossesContour(points, px, py, nxx, nxy) ||
                CrossesContour(points, nxx, nxy, r.x, r.y))
            {
                c.removalCost = -1.0F;
                continue;
            }
            p.x = px;
            p.y = py;
            nx.x = nxx;
            nx.y = nxy;
            // Both neighbours take on the full cost, not half each.
            p.accumulatedCost += c.removalCost;
            nx.accumulatedCost += c.removalCost;
            // The neighbours have moved, which also changes the normals of the vertices next to
            // them, so two on each side need new values.
            for (long long offset : {-2LL, -1LL, 1LL, 2LL})
                MarkDirty(contour, i + offset);
        }
        else
        {
            if (CrossesContour(points, p.x, p.y, nx.x, nx.y))
            {
                c.removalCost = -1.0F;
                continue;
            }
            p.accumulatedCost += c.removalCost;
            nx.accumulatedCost += c.removalCost;
            MarkDirty(contour, i - 1);
            MarkDirty(contour, i + 1);
        }
        // Erasing shifts the later elements, so the references taken above must not be used past
        // this line.
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(pick));
        // The recorded indices still use the old numbering. After removing 3, the entries 1, 2, 4,
        // 5 become 1, 2, 3, 4.
        for (int32_t& index : contour.dirty)
            if (index > static_cast<int32_t>(pick))
                --index;
        return true;
    }
}

void SimplifyByRemoval(OutlineContour& contour, float value)
{
    // Starting again from the saved points makes the result independent of an earlier
    // simplification of the same contour.
    contour.points = contour.saved;
    contour.dirty.clear();
    const size_t n = contour.points.size();
    // For 40 points and a value of 0.25 the limit is 30. Strong values stop at the minimum of 5.
    const size_t limit =
        std::max(kMinimumSimplifiedPoints, static_cast<size_t>(std::floor(n * (1.0F - std::clamp(value, 0.0F, 1.0F)))));
    if (n < kMinimumSimplifiedPoints)
        return;
    // The first round has no earlier results to build on, so it computes every vertex.
    for (size_t i = 0; i < n; ++i)
        contour.dirty.push_back(static_cast<int32_t>(i));
    for (;;)
    {
        // Normals and signs are finished for the whole list before any cost, because a cost reads
        // the normals of both neighbours, which may be in the list as well.
        for (int32_t index : contour.dirty)
        {
            ComputeNormal(contour.points, static_cast<size_t>(index));
            ComputeSign(contour.points, static_cast<size_t>(index));
        }
        for (int32_t index : contour.dirty)
            ComputeCost(contour.points, static_cast<size_t>(index));
        contour.dirty.clear();
        const size_t before = contour.points.size();
        // The count compared is the one from before the removal. With 20 points and a limit of 10,
        // the pass that starts at 10 still removes one, ending at 9 if no removal fails earlier.
        if (!RemoveOneVertex(contour) || before <= limit)
            break;
    }
    contour.dirty.clear();
}

double DistanceToSegment(const OutlineVertex& point, const OutlineVertex& a, const OutlineVertex& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // The position of the nearest point along the segment, clamped below so that points past an
    // end are measured to that end. A segment of zero length is treated as its first point.
    double t = lengthSquared > 0.0 ? ((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - point.x, ey = a.y + t * dy - point.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Keeps the points farthest from the chords of ever smaller chains.
void SimplifyByKeeping(OutlineContour& contour, float value)
{
    std::vector<OutlineVertex> points = contour.saved;
    const size_t n = points.size();
    // For 20 points a value of 0.75 keeps 5, while a value of 1 gives 0 and is raised to 4.
    size_t target = static_cast<size_t>(std::floor(n * (1.0F - std::clamp(value, 0.0F, 1.0F))));
    if (target < kMinimumSimplifiedPoints)
        target = 4;
    if (n <= target || n < 3)
    {
        contour.points = points;
        return;
    }
    const auto distance = [&](size_t a, size_t b) {
        const double dx = points[a].x - points[b].x, dy = points[a].y - points[b].y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const auto farthestFrom = [&](size_t from) {
        size_t best = 0;
        double bestDistance = -1.0;
        // The comparison accepts ties, so among equally distant points the one with the highest
        // index wins.
        for (size_t i = 0; i < n; ++i)
            if (distance(from, i) >= bestDistance)
            {
                bestDistance = distance(from, i);
                best = i;
            }
        return best;
    };
    // Going to the farthest point from an arbitrary one, and then to the farthest from that, gives
    // two widely separated points. They are kept and split the loop into two chains.
    const size_t first = farthestFrom(0);
    const size_t second = farthestFrom(first);
    std::vector<bool> chosen(n, false);
    chosen[first] = chosen[second] = true;
    // The two coincide only when all the points do; both pushes then add nothing and a single
    // point remains.
    size_t chosenCount = first == second ? 1 : 2;

    // A chain: the points strictly between two chosen ones (cyclic).
    struct Chain
    {
        size_t start, end, count, farthest;
        // The queue hands out the chain with the most points first; the distance to the chord
        // decides where a chain is split, not which one.
        bool operator<(const Chain& other) const { return count < other.count; }
    };
    std::priority_queue<Chain> chains;
    const auto push = [&](size_t start, size_t end) {
        // With 10 points, the chain from 8 to 2 holds (2 + 10 - 8) % 10 - 1 = 3 points: 9, 0 and
        // 1. For equal ends the unsigned count wraps, which is why the next test repeats the
        // remainder.
        const size_t count = (end + n - start) % n - 1;
        if ((end + n - start) % n == 0 || count == 0)
            return;
        size_t farthest = (start + 1) % n;
        double best = -1.0;
        for (size_t k = (start + 1) % n; k != end; k = (k + 1) % n)
        {
            const double d = DistanceToSegment(points[k], points[start], points[end]);
            if (d >= best)
            {
                best = d;
                farthest = k;
            }
        }
        chains.push({start, end, count, farthest});
    };
    push(first, second);
    push(second, first);
    while (chosenCount < target && !chains.empty())
    {
        // Keeping the farthest point replaces one chain with up to two shorter ones, and chains
        // without inner points are not queued, so the loop also ends when the points run out.
        const Chain chain = chains.top();
        chains.pop();
        chosen[chain.farthest] = true;
        ++chosenCount;
        push(chain.start, chain.farthest);
        push(chain.farthest, chain.end);
    }
    // Collecting by index restores the order along the outline, whatever order the points were
    // chosen in.
    contour.points.clear();
    for (size_t i = 0; i < n; ++i)
        if (chosen[i])
            contour.points.push_back(points[i]);
}

OutlineVertex Crossing(double a, double b, double c, double d, bool verticalSide, double side)
{
    OutlineVertex point;
    // For (0, 0) to (4, 2) the slope is 0.5, so a vertical side at 1 is met at y = 0.5. A segment
    // with equal x values gives a slope that is not finite, which the horizontal case handles
    // separately.
    const double slope = (d - b) / (c - a);
    if (verticalSide)
    {
        point.x = static_cast<float>(side);
        point.y = static_cast<float>(b - a * slope + slope * side);
    }
    else if (!std::isfinite(slope))
    {
        point.x = static_cast<float>(a);
        point.y = static_cast<float>(side);
    }
    else
    {
        point.x = static_cast<float>((side - (b - a * slope)) / slope);
        point.y = static_cast<float>(side);
    }
    return point;
}

// Cuts the polygon against one side of the contour's box after another, each pass working on the
// previous result. Removing convex vertices pushes their neighbours outward, so points can end up
// beyond the box recorded before simplification.
void ClipToBox(OutlineContour& contour)
{
    struct Side
    {
        bool vertical;
        bool keepAbove;
        float value;
    };
    const Side sides[4] = {{true, true, contour.minX}, {true, false, contour.maxX}, {false, true, contour.minY},
                           {false, false, contour.maxY}};
    std::vector<OutlineVertex> points = contour.points;
    for (const Side& side : sides)
    {
        const auto inside = [&side](const OutlineVertex& v) {
            const float coordinate = side.vertical ? v.x : v.y;
            return side.keepAbove ? coordinate >= side.value : coordinate <= side.value;
        };
        std::vector<OutlineVertex> clipped;
        const size_t n = points.size();
        for (size_t k = 0; k < n; ++k)
        {
            const OutlineVertex& current = points[(k + n - 1) % n];
            const OutlineVertex& next = points[k];
            if (inside(next))
            {
                // An edge coming in from outside adds its crossing before the vertex, which
                // preserves the order of the outline.
                if (!inside(current))
                    clipped.push_back(Crossing(next.x, next.y, current.x, current.y, side.vertical, side.value));
                // Only the coordinates are carried over, so normals and costs from the
                // simplification do not survive clipping.
                OutlineVertex kept;
                kept.x = next.x;
                kept.y = next.y;
                clipped.push_back(kept);
            }
            else if (inside(current))
            {
                // An edge going out contributes its crossing and drops the vertex itself.
                clipped.push_back(Crossing(current.x, current.y, next.x, next.y, side.vertical, side.value));
            }
        }
        points.swap(clipped);
    }
    contour.points = points;
}

// The corners of the traced staircase, refined by chord distance.
void SplitChain(const std::vector<OutlineVertex>& points, size_t first, size_t last, std::vector<size_t>& kept)
{
    const size_t n = points.size();
    // Only the last index of a chain is appended, never the first, so chains joined end to end do
    // not repeat their shared corner.
    if (last == first || (first + 1) % n == last)
    {
        kept.push_back(last);
        return;
    }
    const float cx = points[last].x - points[first].x;
    const float cy = points[last].y - points[first].y;
    size_t farthest = first;
    float best = -1.0F;
    for (size_t k = first;; k = (k + 1) % n)
    {
        // The cross product is the distance from the chord multiplied by the chord's length;
        // dividing is avoided by scaling the threshold instead.
        const float value = std::fabs(Cross(cx, cy, points[k].x - points[first].x, points[k].y - points[first].y));
        if (value > best)
        {
            best = value;
            farthest = k;
        }
        if (k == last)
            break;
    }
    // Allows half a unit of deviation along the chord's shorter axis. For a chord of (10, 1) the
    // point (5, 1) gives 5, which is not above 5, so the chain stays straight. Both chain ends
    // give 0, so a split always falls strictly between them.
    if (best > 0.5F * std::max(std::fabs(cx), std::fabs(cy)))
    {
        SplitChain(points, first, farthest, kept);
        SplitChain(points, farthest, last, kept);
        return;
    }
    kept.push_back(last);
}

// Breaks the traced path where its steps stop looking like one straight line, then lets SplitChain
// refine the pieces. Index 0 is a corner from the start, so the loop always has a place to begin.
std::vector<OutlineVertex> StraightRuns(const std::vector<OutlineVertex>& points)
{
    const size_t n = points.size();
    std::vector<size_t> corners = {0};
    bool runStarts = true;
    int runLabel = 0;
    unsigned seen = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& a = points[i];
        const OutlineVertex& b = points[(i + 1) % n];
        if (a.x == b.x && a.y == b.y)
            continue;
        const int label = StepLabel(a.x, a.y, b.x, b.y);
        if (runStarts)
        {
            runLabel = label;
            seen = 1U << label;
            runStarts = false;
            continue;
        }
        seen |= 1U << label;
        // Labels run in a circle of 8, so adding 7 means one less: for label 0 the accepted ones
        // are 7, 0 and 1.
        const bool near = label == runLabel || label == (runLabel + 1) % 8 || label == (runLabel + 7) % 8;
        // A run may mix two neighbouring directions. A third one ends it even if each is next to
        // the first, as with 2, 1 and 3.
        if (!near || __builtin_popcount(seen) >= 3)
        {
            // The corner is the start of the step that broke the run; the next step opens a new
            // one.
            corners.push_back(i);
            runStarts = true;
            seen = 0;
        }
    }
    std::vector<size_t> kept;
    // The last corner is paired with the first, which closes the loop.
    for (size_t c = 0; c < corners.size(); ++c)
        SplitChain(points, corners[c], corners[(c + 1) % corners.size()], kept);
    std::vector<OutlineVertex> result;
    result.reserve(kept.size());
    for (size_t index : kept)
        result.push_back(points[index]);
    return result;
}

// Toggles the inside of a traced contour in the unvisited grid, row by row
// against the column of its first point, then clears its own corners.
void ConsumeContour(const std::vector<Corner>& path, CornerGrid& unvisited)
{
    // Toggling between the path and one fixed column works by parity: a corner outside the contour
    // is flipped an even number of times, one inside an odd number. Solid inside corners become
    // clear, while the clear corners of a hole become set and are found by a later scan.
    const int x0 = path.front().x;
    int lastRow = path.back().y;
    const size_t n = path.size();
    size_t i = 0;
    while (i < n)
    {
        const int row = path[i].y;
        int a = path[i].x;
        size_t j = i + 1;
        for (; j < n && path[j].y == row; ++j)
        {
            const int x = path[j].x;
            // Of several corners on one row, the one used depends on the row the path came from:
            // the largest x when arriving from a higher row, the smallest from a lower one.
            if ((x > a && lastRow > row) || (x < a && lastRow < row))
                a = x;
        }
        const int from = std::min(a, x0);
        const int to = std::max(a, x0);
        for (int x = from; x < to; ++x)
            unvisited.Toggle(x, row);
        // If the path returns to the row it came from, it touched this row without crossing it, so
        // the second toggle undoes the first.
        if (j < n && path[j].y == lastRow && lastRow != row && from < to)
            for (int x = from; x < to; ++x)
                unvisited.Toggle(x, row);
        lastRow = row;
        i = j;
    }
    // The rim goes last, since the toggles above can touch its corners; clearing it prevents the
    // same contour from being found again.
    for (const Corner& corner : path)
        unvisited.Clear(corner.x, corner.y);
}
} // namespace

void SpriteOutlineGenerator::Generate(const uint8_t* pixels, int width, int height, uint8_t alphaThreshold,
                                      bool holeDetection, unsigned extrude, int mode, float simplification, float offset)
{
    // Cleared before the input checks, so rejected or fully transparent images leave no contours
    // from an earlier call.
    m_Contours.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> opaque(pixelCount, 0);
    bool any = false;
    for (size_t i = 0; i < pixelCount; ++i)
    {
        // The comparison is strict: a pixel equal to the threshold is transparent, and a threshold
        // of 255 leaves nothing opaque.
        opaque[i] = pixels[i * 4 + 3] > alphaThreshold ? 1 : 0;
        any = any || opaque[i] != 0;
    }
    if (!any)
        return;
    if (extrude > 0)
    {
        // City-block distance to the nearest opaque pixel, in two passes.
        std::vector<int32_t> distance(pixelCount);
        // Width plus height is larger than any city-block distance inside the image, so it stands
        // for not reached yet.
        for (size_t i = 0; i < pixelCount; ++i)
            distance[i] = opaque[i] ? 0 : width + height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                int32_t& value = distance[static_cast<size_t>(y) * width + x];
                if (y > 0)
                    value = std::min(value, distance[static_cast<size_t>(y - 1) * width + x] + 1);
                if (x > 0)
                    value = std::min(value, distance[static_cast<size_t>(y) * width + x - 1] + 1);
            }
        // The first pass carries distances towards larger x and y only; this one runs backwards to
        // bring them in from the other two sides.
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                int32_t& value = distance[static_cast<size_t>(y) * width + x];
                if (y + 1 < height)
                    value = std::min(value, distance[static_cast<size_t>(y + 1) * width + x] + 1);
                if (x + 1 < width)
                    value = std::min(value, distance[static_cast<size_t>(y) * width + x + 1] + 1);
            }
        // The 64-bit comparison keeps a very large unsigned extrude from turning negative.
        for (size_t i = 0; i < pixelCount; ++i)
            opaque[i] = distance[i] <= static_cast<int64_t>(extrude) ? 1 : 0;
    }

    // Pixels have one more corner than their count in each direction. Pixels that touch diagonally
    // share a corner and are traced together, and a single transparent pixel among opaque ones
    // leaves no clear corner, so it makes no hole.
    const int gridWidth = width + 1;
    const int gridHeight = height + 1;
    CornerGrid reference(gridWidth, gridHeight);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (opaque[static_cast<size_t>(y) * width + x])
            {
                reference.Set(x, y);
                reference.Set(x + 1, y);
                reference.Set(x, y + 1);
                reference.Set(x + 1, y + 1);
            }
    // The copy is used up by the tracing, while the original stays intact to tell outer rims from
    // holes.
    CornerGrid unvisited = reference;

    const bool automatic = simplification < 0.0F;
    const float quarterArea = 0.25F * static_cast<float>(width) * static_cast<float>(height);
    double signedAreaSum = 0.0;
    double automaticDivisor = 0.0;
    // A contour visits each corner at most a few times: a bound against a
    // walk that would not close.
    const size_t maximumSteps = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight) * 4 + 8;
    size_t scanFrom = 0;
    Corner start{0, 0};
    while (unvisited.FindFirstSet(scanFrom, start))
    {
        scanFrom = unvisited.Index(start.x, start.y);
        // A corner still waiting here was either set from the start, which makes it an outer rim,
        // or turned on by an earlier fill, which makes it the rim of a hole.
        const int kind = reference.Get(start.x, start.y) ? OutlineContour::kOuter : OutlineContour::kHole;
        std::vector<Corner> path;
        // The scan runs along rows, so the corner to the left of the start is not set; pretending
        // to come from there starts the walk on the outside.
        Corner previous{start.x - 1, start.y};
        Corner current = start;
        double areaSum = 0.0;
        for (size_t step = 0; step < maximumSteps; ++step)
        {
            path.push_back(current);
            const int code = StepCode(previous.x, previous.y, current.x, current.y);
            bool found = false;
            Corner next{0, 0};
            for (int i = 0; i < 8 && !found; ++i)
            {
                // Searching from just past the previous corner keeps the walk on the rim. The
                // eighth direction tried is the way back, so a one-corner-wide spur is walked out
                // and then returned along.
                const int direction = (kStepTable[code] + i) % 8;
                next = {current.x + kDirectionX[direction], current.y + kDirectionY[direction]};
                found = unvisited.Get(next.x, next.y);
            }
            if (!found)
                break;
            // Shoelace sum, added before the closing test so that the last edge back to the start
            // is counted too.
            areaSum += 0.5 * (static_cast<double>(current.x) * next.y - static_cast<double>(current.y) * next.x);
            if (next == start)
                break;
            previous = current;
            current = next;
        }
        // Runs before the size and hole filters, since a skipped contour must also leave the grid
        // or the scan would find it again.
        ConsumeContour(path, unvisited);
        // A 2 x 2 pixel square has area 4 and stays; a single pixel has area 1 and is dropped.
        if (std::fabs(areaSum) < 4.0)
            continue;
        // Outer rims end up with positive area and holes with negative, so normals point away from
        // the opaque side in both.
        if ((kind == OutlineContour::kOuter && areaSum < 0.0) || (kind == OutlineContour::kHole && areaSum > 0.0))
            std::reverse(path.begin(), path.end());
        const float area = static_cast<float>(std::fabs(areaSum));
        // In automatic mode a 64 x 64 image drops holes with an area below 1024.
        if (kind == OutlineContour::kHole && (!holeDetection || (automatic && area < quarterArea)))
            continue;

        OutlineContour contour;
        contour.width = width;
        contour.height = height;
        contour.kind = kind;
        contour.area = area;
        contour.points.reserve(path.size());
        for (const Corner& corner : path)
        {
            OutlineVertex vertex;
            vertex.x = static_cast<float>(corner.x);
            vertex.y = static_cast<float>(corner.y);
            contour.points.push_back(vertex);
        }
        if (contour.points.size() >= 3)
        {
            contour.points = StraightRuns(contour.points);
            // All normals are computed before any point moves; otherwise a shifted neighbour would
            // bend the next normal.
            for (size_t i = 0; i < contour.points.size(); ++i)
                ComputeNormal(contour.points, i);
            for (OutlineVertex& vertex : contour.points)
            {
                // A positive offset widens an outer contour and narrows a hole.
                vertex.x += offset * vertex.normalX;
                vertex.y += offset * vertex.normalY;
            }
        }
        contour.minX = contour.minY = std::numeric_limits<float>::max();
        contour.maxX = contour.maxY = std::numeric_limits<float>::lowest();
        for (const OutlineVertex& vertex : contour.points)
        {
            contour.minX = std::min(contour.minX, vertex.x);
            contour.maxX = std::max(contour.maxX, vertex.x);
            contour.minY = std::min(contour.minY, vertex.y);
            contour.maxY = std::max(contour.maxY, vertex.y);
        }
        // Limiting the box to the image means that clipping later also cuts off what the offset
        // pushed past the border.
        contour.minX = std::clamp(contour.minX, 0.0F, static_cast<float>(width));
        contour.maxX = std::clamp(contour.maxX, 0.0F, static_cast<float>(width));
        contour.minY = std::clamp(contour.minY, 0.0F, static_cast<float>(height));
        contour.maxY = std::clamp(contour.maxY, 0.0F, static_cast<float>(height));
        // Stored after the offset, so a repeated simplification does not apply it twice.
        contour.saved = contour.points;
        signedAreaSum += kind == OutlineContour::kOuter ? area : -area;
        // An outer contour of n points counts n - 2, the number of triangles in a simple polygon;
        // a hole counts 2.
        automaticDivisor += kind == OutlineContour::kHole ? 2.0 : static_cast<double>(contour.points.size()) - 2.0;
        m_Contours.push_back(std::move(contour));
    }

    float value = simplification;
    // The more area per counted triangle, the lower the value and the more points remain. An area
    // of 1024 with a divisor of 8 gives 1 - 0.0004069 * 128, or about 0.948.
    if (automatic)
        value = automaticDivisor != 0.0
                    ? static_cast<float>(std::clamp(1.0 - kAutomaticAreaScale * signedAreaSum / automaticDivisor, 0.0, 1.0))
                    : 0.0F;
    for (OutlineContour& contour : m_Contours)
    {
        // Mode 1 removes vertices; any other mode keeps the farthest ones, which never moves a
        // point and so needs no clipping.
        if (mode == 1)
        {
            SimplifyByRemoval(contour, value);
            if (contour.kind == OutlineContour::kOuter)
                ClipToBox(contour);
        }
        else
        {
            SimplifyByKeeping(contour, value);
        }
        for (OutlineVertex& vertex : contour.points)
        {
            // Halves round upwards: 2.5 becomes 3 and -0.5 becomes 0. The saved points and the box
            // keep their fractions.
            vertex.x = std::floor(vertex.x + 0.5F);
            vertex.y = std::floor(vertex.y + 0.5F);
        }
    }
}

// Repeats the removal on one contour from its saved points, without the clipping and rounding that
// Generate adds.
void SpriteOutlineGenerator::RemoveCheapestVertices(OutlineContour& contour, float value)
{
    SimplifyByRemoval(contour, value);
}

bool SpriteOutlineGenerator::GetBounds(Rectf& bounds) const
{
    // Without contours the caller's rectangle is left unchanged.
    if (m_Contours.empty())
        return false;
    float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest(), maxY = std::numeric_limits<float>::lowest();
    // Merges the boxes recorded before simplification, so the result does not depend on the mode
    // or the strength used.
    for (const OutlineContour& contour : m_Contours)
    {
        minX = std::min(minX, contour.minX);
        minY = std::min(minY, contour.minY);
        maxX = std::max(maxX, contour.maxX);
        maxY = std::max(maxY, contour.maxY);
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}
