#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry/BlockArray.h"
#include "Runtime/Core/Geometry/StripAdjacency.h"

// Turns a triangle list into strips that keep every triangle's winding:
// strips grow greedily from the least connected faces, walking across shared
// edges in both directions from their first face, and are then joined into
// one strip with repeated vertices.
class TriangleStripper
{
public:
    struct Result
    {
        uint32_t stripCount;
        const uint32_t* lengths;  // one per strip
        const uint32_t* vertices; // all strips, one after the other
    };

    TriangleStripper() = default;
    ~TriangleStripper();
    TriangleStripper(const TriangleStripper&) = delete;
    TriangleStripper& operator=(const TriangleStripper&) = delete;

    // False when the adjacency cannot be built.
    bool Init(uint32_t triangleCount, const uint32_t* indices);
    bool Init(uint32_t triangleCount, const uint16_t* indices);
    // The joined strip (strip count 1); false when Init has not succeeded or
    // memory ran out.
    bool Compute(Result& result);

private:
    struct Candidate
    {
        uint32_t* vertices;
        uint32_t* faces;
        uint32_t length;
        uint32_t forwardLength; // the first walk's vertex count
    };

    bool AllocateScratch();
    void FreeScratch();
    uint32_t ComputeBestStrip(uint32_t face);
    uint32_t TrackStrip(uint32_t face, uint32_t a, uint32_t b, uint32_t parity, uint32_t* vertices, uint32_t* faces, uint8_t* tags) const;
    bool ConnectAllStrips(Result& result);

    StripAdjacency m_Adjacency;
    bool m_Initialized = false;
    uint8_t* m_Tags = nullptr;
    // Kept equal to m_Tags between candidates: each walk tags its faces here
    // and they are untagged afterwards, so a candidate costs its own length.
    uint8_t* m_TrialTags = nullptr;
    Candidate m_Candidates[3] = {};
    uint32_t m_StripCount = 0;
    BlockArray m_Lengths;
    BlockArray m_Vertices;
    BlockArray m_Joined;
    uint32_t m_JoinedLength = 0;
    bool m_OutOfMemory = false;
};
