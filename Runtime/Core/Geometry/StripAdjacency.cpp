/*
 * Finds the neighbours of each triangle by sorting edges instead of hashing them. Building copies
 * the triangles, writes three edge records per face with the smaller vertex first, and sorts them
 * so that equal edges become adjacent; each run of two then links its faces both ways. The edge
 * records live only during the build, and a failed build leaves no faces behind.
 */
#include "Runtime/Core/Geometry/StripAdjacency.h"
#include <algorithm>
#include <new>
#include "Runtime/Core/Geometry/RadixSorter.h"

int StripFace::FindEdge(uint32_t a, uint32_t b) const
{
    const uint32_t i0 = v[0], i1 = v[1], i2 = v[2];
    if ((i0 == a && i1 == b) || (i0 == b && i1 == a))
        return 0;
    if ((i0 == a && i2 == b) || (i0 == b && i2 == a))
        return 1;
    if ((i1 == a && i2 == b) || (i1 == b && i2 == a))
        return 2;
    return -1;
}

// Follows the winding, so edge 1 is run as i2 -> i0. Two neighbours wound alike run their shared
// edge in opposite directions.
bool StripFace::FindDirectedEdge(uint32_t a, uint32_t b) const
{
    return (v[0] == a && v[1] == b) || (v[1] == a && v[2] == b) || (v[2] == a && v[0] == b);
}

// Assumes a and b are corners of this face: v[2] is returned without a test.
uint32_t StripFace::OppositeVertex(uint32_t a, uint32_t b) const
{
    if (v[0] != a && v[0] != b)
        return v[0];
    if (v[1] != a && v[1] != b)
        return v[1];
    return v[2];
}

StripAdjacency::~StripAdjacency()
{
    Release();
}

void StripAdjacency::Release()
{
    delete[] m_Faces;
    delete[] m_Edges;
    m_Faces = nullptr;
    m_Edges = nullptr;
    m_FaceCount = 0;
}

bool StripAdjacency::Build(uint32_t faceCount, const uint32_t* indices)
{
    return BuildFrom(faceCount, indices);
}

bool StripAdjacency::Build(uint32_t faceCount, const uint16_t* indices)
{
    return BuildFrom(faceCount, indices);
}

template<class Index>
bool StripAdjacency::BuildFrom(uint32_t faceCount, const Index* indices)
{
    // Earlier faces go first, so every failure below ends with an empty adjacency.
    Release();
    // A link has 30 bits for the face index.
    if (faceCount == 0 || indices == nullptr || faceCount > StripFace::kFaceMask)
        return false;
    m_Faces = new (std::nothrow) StripFace[faceCount];
    m_Edges = new (std::nothrow) Edge[size_t(faceCount) * 3];
    if (m_Faces == nullptr || m_Edges == nullptr)
    {
        Release();
        return false;
    }
    m_FaceCount = faceCount;
    for (uint32_t i = 0; i < faceCount; ++i)
    {
        const uint32_t a = indices[i * 3], b = indices[i * 3 + 1], c = indices[i * 3 + 2];
        m_Faces[i] = {{a, b, c}, {StripFace::kNoLink, StripFace::kNoLink, StripFace::kNoLink}};
        // Ordering the two vertices makes 5 -> 2 and 2 -> 5 the same record (2, 5), whichever way
        // a face runs the edge.
        m_Edges[i * 3] = {std::min(a, b), std::max(a, b), i};
        m_Edges[i * 3 + 1] = {std::min(a, c), std::max(a, c), i};
        m_Edges[i * 3 + 2] = {std::min(b, c), std::max(b, c), i};
    }
    const bool linked = LinkFaces();
    delete[] m_Edges;
    m_Edges = nullptr;
    if (!linked)
        Release();
    return linked;
}

bool StripAdjacency::LinkFaces()
{
    const uint32_t edgeCount = m_FaceCount * 3;
    uint32_t* keys = new (std::nothrow) uint32_t[edgeCount];
    if (keys == nullptr)
        return false;
    // Three stable sorts in a row: by face, first vertex, then second vertex.
    RadixSorter sorter;
    const uint32_t* order = nullptr;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (uint32_t i = 0; i < edgeCount; ++i)
            keys[i] = pass == 0 ? m_Edges[i].face : pass == 1 ? m_Edges[i].first : m_Edges[i].second;
        order = sorter.Sort(keys, edgeCount, false);
        if (order == nullptr)
            break;
    }
    delete[] keys;
    if (order == nullptr)
        return false;

    // Each step consumes a whole run of equal edges. A run of one writes nothing, so that link
    // keeps kNoLink.
    for (uint32_t i = 0; i < edgeCount;)
    {
        const Edge& edge = m_Edges[order[i]];
        uint32_t run = 1;
        while (i + run < edgeCount && m_Edges[order[i + run]].first == edge.first && m_Edges[order[i + run]].second == edge.second)
            ++run;
        // One face: a border edge. Two: neighbours. More: no strip can tell
        // which side to continue on.
        if (run > 2)
            return false;
        if (run == 2 && !UpdateLink(edge.face, m_Edges[order[i + 1]].face, edge.first, edge.second))
            return false;
        i += run;
    }
    return true;
}

bool StripAdjacency::UpdateLink(uint32_t faceA, uint32_t faceB, uint32_t first, uint32_t second)
{
    StripFace& a = m_Faces[faceA];
    StripFace& b = m_Faces[faceB];
    const int edgeA = a.FindEdge(first, second);
    const int edgeB = b.FindEdge(first, second);
    if (edgeA < 0 || edgeB < 0)
        return false;
    // Face 7 reached across its edge 1 is stored as 0x40000007. Edge numbers stop at 2, so no link
    // can equal kNoLink, whose top bits are 3.
    a.link[edgeA] = faceB | (static_cast<uint32_t>(edgeB) << 30);
    b.link[edgeB] = faceA | (static_cast<uint32_t>(edgeA) << 30);
    return true;
}
