/*
 * Turns closed contours into triangles, or into convex polygons of limited size, with the GLU
 * tessellator. Contours are gathered first as double triples; tessellating feeds them to GLU,
 * whose callbacks collect corner ids, and the ids are then renumbered into a compact vertex list
 * and optionally merged into larger pieces. Input vertices have the ids 0 to n-1, and points GLU
 * creates at crossings continue from n. The contours are not consumed, so the same input can be
 * tessellated again with another rule or size.
 */
#include "Runtime/Core/Geometry/Tessellation/Tessellator.h"
#include <GL/glu.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

// GLU hands vertices around as user pointers: ours carry the vertex id.
namespace
{
inline void* IdToData(uint32_t id)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

inline uint32_t DataToId(void* data)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
}

// Returns a GLdouble because gluTessProperty takes every property value as one. A value outside
// the enum falls back to non-zero winding.
GLdouble GluWindingRule(TessWindingRule rule)
{
    switch (rule)
    {
    case kTessWindingOdd: return GLU_TESS_WINDING_ODD;
    case kTessWindingNonZero: return GLU_TESS_WINDING_NONZERO;
    case kTessWindingPositive: return GLU_TESS_WINDING_POSITIVE;
    case kTessWindingNegative: return GLU_TESS_WINDING_NEGATIVE;
    case kTessWindingAbsGeqTwo: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
    return GLU_TESS_WINDING_NONZERO;
}
} // namespace

// GLU calls these from inside the polygon calls. The self argument is the pointer given to
// gluTessBeginPolygon, which is how static functions reach the tessellator's state.
struct Tessellator::Callbacks
{
    static void Begin(GLenum, void*) {}
    // Its mere presence makes GLU emit separate triangles only.
    static void EdgeFlag(GLboolean, void*) {}
    static void Vertex(void* vertex, void* self)
    {
        static_cast<Tessellator*>(self)->m_Corners.push_back(DataToId(vertex));
    }
    static void End(void*) {}
    // Called where contours cross or points coincide. The id is taken before the push: with 7
    // input vertices and one combined point stored, the next is 7 + 2 / 2 = 8. Combined points go
    // to an array of their own, so the input coordinates GLU was given pointers to do not move
    // while the polygon is open.
    static void Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self)
    {
        Tessellator& tess = *static_cast<Tessellator*>(self);
        const size_t id = tess.m_Coordinates.size() / 3 + tess.m_CombinedCoordinates.size() / 2;
        tess.m_CombinedCoordinates.push_back(coords[0]);
        tess.m_CombinedCoordinates.push_back(coords[1]);
        *out = IdToData(static_cast<uint32_t>(id));
    }
    static void Error(GLenum error, void* self)
    {
        const GLubyte* text = gluErrorString(error);
        static_cast<Tessellator*>(self)->Fail(text != nullptr ? reinterpret_cast<const char*>(text) : "unknown error");
    }
};

Tessellator::~Tessellator()
{
    if (m_Tess != nullptr)
        gluDeleteTess(m_Tess);
}

// Only the first failure of a run is logged. The flag is also how an error raised inside a GLU
// callback reaches Tessellate, which tests it once the polygon has ended.
void Tessellator::Fail(const char* what)
{
    if (!m_Failed)
        ErrorString(FormatString("Tessellation failed: %s", what));
    m_Failed = true;
}

void Tessellator::AddContour(const void* vertices, size_t stride, size_t count)
{
    if (count == 0)
        return;
    ORVEL_GUARD(!(vertices == nullptr || stride < 2 * sizeof(float)),
                FormatString("Tessellation: a contour of %zu vertices at %p with a stride of %zu bytes cannot be read",
                             count, vertices, stride));
    // Remembers where this contour begins, so that a bad vertex halfway through can roll back the
    // ones already added.
    const size_t first = m_Coordinates.size();
    const uint8_t* record = static_cast<const uint8_t*>(vertices);
    for (size_t i = 0; i < count; ++i, record += stride)
    {
        // Copying the bytes lets records have any stride and alignment; only the first two floats
        // of each are read.
        float xy[2];
        std::memcpy(xy, record, sizeof(xy));
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
        {
            m_Coordinates.resize(first);
            ErrorString(FormatString("Tessellation: contour vertex %zu is not finite (%f, %f); the contour is left out", i, xy[0], xy[1]));
            return;
        }
        m_Coordinates.insert(m_Coordinates.end(), {static_cast<double>(xy[0]), static_cast<double>(xy[1]), 0.0});
    }
    // Starts are counted in vertices, and each contour also adds its end: contours of 4 and 3
    // vertices give 0, 4, 7. The leading entry is written just once, by the first contour
    // accepted.
    if (m_ContourStarts.empty())
        m_ContourStarts.push_back(first / 3);
    m_ContourStarts.push_back(m_Coordinates.size() / 3);
}

bool Tessellator::Tessellate(TessWindingRule rule, int polygonSize)
{
    // Results of the previous run go first, so a failure never leaves old output in place.
    m_CombinedCoordinates.clear();
    m_Corners.clear();
    m_OutVertices.clear();
    m_Elements.clear();
    m_Failed = false;
    m_PolygonSize = 0;
    ORVEL_GUARD(polygonSize >= 3,
                FormatString("Tessellation: polygons of %d vertices cannot be made", polygonSize), false);
    // The GLU object is created on first use and kept. Callbacks and normal stay set on it, while
    // the winding rule can differ per call and is set each time.
    if (m_Tess == nullptr)
    {
        m_Tess = gluNewTess();
        if (m_Tess == nullptr)
        {
            Fail("out of memory");
            return false;
        }
        typedef _GLUfuncptr Callback;
        gluTessCallback(m_Tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Callbacks::Begin));
        gluTessCallback(m_Tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&Callbacks::EdgeFlag));
        gluTessCallback(m_Tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Callbacks::Vertex));
        gluTessCallback(m_Tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&Callbacks::End));
        gluTessCallback(m_Tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Callbacks::Combine));
        gluTessCallback(m_Tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Callbacks::Error));
        // A fixed normal: triangles come out counter-clockwise in x/y.
        gluTessNormal(m_Tess, 0.0, 0.0, 1.0);
    }
    gluTessProperty(m_Tess, GLU_TESS_WINDING_RULE, GluWindingRule(rule));

    gluTessBeginPolygon(m_Tess, this);
    // The bound c + 1 also covers the case without contours, where the list of starts is empty.
    for (size_t c = 0; c + 1 < m_ContourStarts.size(); ++c)
    {
        gluTessBeginContour(m_Tess);
        for (size_t v = m_ContourStarts[c]; v < m_ContourStarts[c + 1]; ++v)
            gluTessVertex(m_Tess, &m_Coordinates[v * 3], IdToData(static_cast<uint32_t>(v)));
        gluTessEndContour(m_Tess);
    }
    gluTessEndPolygon(m_Tess);
    // Corners arrive as separate triangles, so a count that is not a multiple of three means the
    // output was cut short. After a GLU error, this Fail adds no second message.
    if (m_Failed || m_Corners.size() % 3 != 0)
    {
        Fail("incomplete triangles");
        m_Corners.clear();
        return false;
    }

    // Output vertices in the order the triangles first use them. Triangles
    // over three points on one line (GLU makes some where contours touch or
    // cross) cover nothing and are left out.
    const size_t inputCount = m_Coordinates.size() / 3;
    // Input ids index triples and combined ids index pairs; only x and y are read from either.
    // With 7 input vertices, id 8 reads the combined pair starting at (8 - 7) * 2 = 2.
    const auto position = [&](uint32_t id) {
        return id < inputCount ? &m_Coordinates[id * 3] : &m_CombinedCoordinates[(id - inputCount) * 2];
    };
    std::vector<uint32_t> outIndex(inputCount + m_CombinedCoordinates.size() / 2, kUndef);
    std::vector<std::vector<uint32_t>> pieces;
    pieces.reserve(m_Corners.size() / 3);
    for (size_t t = 0; t < m_Corners.size(); t += 3)
    {
        const double* a = position(m_Corners[t]);
        const double* b = position(m_Corners[t + 1]);
        const double* c = position(m_Corners[t + 2]);
        // Twice the signed area, computed in double before the positions are narrowed to float.
        // Skipping here, before ids are assigned, also keeps vertices used only by such triangles
        // out of the output.
        if ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]) == 0)
            continue;
        std::vector<uint32_t>& piece = pieces.emplace_back();
        for (size_t corner = t; corner < t + 3; ++corner)
        {
            const uint32_t id = m_Corners[corner];
            if (outIndex[id] == kUndef)
            {
                outIndex[id] = static_cast<uint32_t>(m_OutVertices.size() / 2);
                m_OutVertices.push_back(static_cast<float>(position(id)[0]));
                m_OutVertices.push_back(static_cast<float>(position(id)[1]));
            }
            piece.push_back(outIndex[id]);
        }
    }
    // Has to be set before merging, which reads its corner limit from this member.
    m_PolygonSize = polygonSize;
    if (polygonSize > 3)
        MergeConvexNeighbours(pieces);

    m_Elements.reserve(pieces.size() * polygonSize);
    for (const std::vector<uint32_t>& piece : pieces)
    {
        if (piece.empty())
            continue;
        m_Elements.insert(m_Elements.end(), piece.begin(), piece.end());
        // Every polygon takes exactly polygonSize entries, so polygon k starts at k * polygonSize.
        // With a size of 6, a quad is four indices followed by two kUndef.
        m_Elements.insert(m_Elements.end(), polygonSize - piece.size(), kUndef);
    }
    m_Corners.clear();
    return true;
}

namespace
{
// The key keeps the direction: the same edge run the other way has a different key, which is how a
// piece finds its neighbour.
uint64_t EdgeKey(uint32_t from, uint32_t to)
{
    return (static_cast<uint64_t>(from) << 32) | to;
}
} // namespace

// Greedy merging across shared edges, as long as the two corners where the
// pieces meet stay convex (the other corners keep their angles) and the
// merged piece has at most m_PolygonSize corners. Every triangle is
// counter-clockwise and lies inside the covered region, so an edge two
// pieces share is an inner edge and can go. Merged-away pieces are left
// empty.
void Tessellator::MergeConvexNeighbours(std::vector<std::vector<uint32_t>>& pieces) const
{
    std::unordered_map<uint64_t, uint32_t> edgeOwner;
    edgeOwner.reserve(pieces.size() * 3);
    for (uint32_t p = 0; p < pieces.size(); ++p)
        for (size_t i = 0; i < 3; ++i)
            edgeOwner[EdgeKey(pieces[p][i], pieces[p][(i + 1) % 3])] = p;

    // Cross product of a -> b and b -> c: positive for a left turn, which is convex in a
    // counter-clockwise piece, and 0 for a straight corner.
    const auto turn = [this](uint32_t a, uint32_t b, uint32_t c) {
        const double ax = m_OutVertices[a * 2], ay = m_OutVertices[a * 2 + 1];
        const double bx = m_OutVertices[b * 2], by = m_OutVertices[b * 2 + 1];
        const double cx = m_OutVertices[c * 2], cy = m_OutVertices[c * 2 + 1];
        return (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
    };

    std::vector<uint32_t> merged;
    for (uint32_t p = 0; p < pieces.size(); ++p)
    {
        // Each merge changes the corner list, so the search restarts at the first edge until no
        // edge yields a merge. Pieces already absorbed have no corners and fall straight through.
        bool grew = true;
        while (grew)
        {
            grew = false;
            std::vector<uint32_t>& piece = pieces[p];
            const size_t count = piece.size();
            for (size_t i = 0; i < count && !grew; ++i)
            {
                const uint32_t a = piece[i];
                const uint32_t b = piece[(i + 1) % count];
                const auto other = edgeOwner.find(EdgeKey(b, a));
                if (other == edgeOwner.end() || other->second == p)
                    continue;
                std::vector<uint32_t>& neighbour = pieces[other->second];
                const size_t neighbourCount = neighbour.size();
                // The two shared corners would be counted twice, hence the - 2: two triangles give
                // 3 + 3 - 2 = 4 corners, and a quad with a triangle gives 5.
                if (neighbourCount == 0 || count + neighbourCount - 2 > static_cast<size_t>(m_PolygonSize))
                    continue;
                // The neighbour runs b -> ... -> a the other way round; its
                // corners strictly between a and b go between a and b here.
                size_t at = neighbourCount;
                for (size_t k = 0; k < neighbourCount && at == neighbourCount; ++k)
                    if (neighbour[k] == b && neighbour[(k + 1) % neighbourCount] == a)
                        at = (k + 1) % neighbourCount;
                if (at == neighbourCount)
                    continue;
                // Piece 0 1 2 and neighbour 1 0 3 share the edge 0 -> 1. The piece is rotated to 1
                // 2 0, at is 1, and the neighbour adds 3, giving 1 2 0 3.
                merged.clear();
                for (size_t k = 0; k < count; ++k)
                    merged.push_back(piece[(i + 1 + k) % count]); // b, ..., a
                for (size_t k = 1; k + 1 < neighbourCount; ++k)
                    merged.push_back(neighbour[(at + k) % neighbourCount]);
                const size_t mergedCount = merged.size();
                // a is the last corner taken from the piece and b is merged[0], so b's predecessor
                // is the final entry. A straight corner passes the test and stays in the polygon.
                const size_t aAt = count - 1;
                const uint32_t beforeA = merged[aAt - 1];
                const uint32_t afterA = merged[aAt + 1];
                const uint32_t beforeB = merged[mergedCount - 1];
                const uint32_t afterB = merged[1];
                if (turn(beforeA, a, afterA) < 0 || turn(beforeB, b, afterB) < 0)
                    continue;

                // The neighbour's edges are removed before its corners are cleared, since the keys
                // are built from them. The shared edge goes in both directions, and the outer
                // edges are then registered again under p, so later searches find the merged
                // piece.
                for (size_t k = 0; k < neighbourCount; ++k)
                    edgeOwner.erase(EdgeKey(neighbour[k], neighbour[(k + 1) % neighbourCount]));
                edgeOwner.erase(EdgeKey(a, b));
                neighbour.clear();
                piece = merged;
                for (size_t k = 0; k < mergedCount; ++k)
                    edgeOwner[EdgeKey(piece[k], piece[(k + 1) % mergedCount])] = p;
                grew = true;
            }
        }
    }
}
