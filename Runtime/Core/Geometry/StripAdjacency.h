#pragma once
#include <cstdint>

// One input triangle with a link per edge. Edge 0 is {i0, i1}, edge 1
// {i0, i2}, edge 2 {i1, i2}. A link holds the neighbour's face index in its
// low 30 bits and the neighbour's number for the shared edge in the top 2.
struct StripFace
{
    enum : uint32_t
    {
        kNoLink = 0xffffffffu,
        kFaceMask = 0x3fffffffu,
    };

    uint32_t v[3];
    uint32_t link[3];

    // The edge {a, b} in either direction: its number, or -1.
    int FindEdge(uint32_t a, uint32_t b) const;
    // True for a -> b among i0 -> i1, i1 -> i2, i2 -> i0.
    bool FindDirectedEdge(uint32_t a, uint32_t b) const;
    // The corner that is neither a nor b.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

// The faces of a triangle list linked across shared edges.
class StripAdjacency
{
public:
    StripAdjacency() = default;
    ~StripAdjacency();
    StripAdjacency(const StripAdjacency&) = delete;
    StripAdjacency& operator=(const StripAdjacency&) = delete;

    // False when memory runs out or an edge is shared by more than two faces.
    bool Build(uint32_t faceCount, const uint32_t* indices);
    bool Build(uint32_t faceCount, const uint16_t* indices);

    uint32_t FaceCount() const { return m_FaceCount; }
    const StripFace* Faces() const { return m_Faces; }

private:
    struct Edge
    {
        uint32_t first;  // the smaller vertex index
        uint32_t second;
        uint32_t face;
    };

    template<class Index>
    bool BuildFrom(uint32_t faceCount, const Index* indices);
    bool LinkFaces();
    bool UpdateLink(uint32_t faceA, uint32_t faceB, uint32_t first, uint32_t second);
    void Release();

    uint32_t m_FaceCount = 0;
    StripFace* m_Faces = nullptr;
    Edge* m_Edges = nullptr; // only while linking
};
