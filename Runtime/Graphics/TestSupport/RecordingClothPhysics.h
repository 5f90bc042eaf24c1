#pragma once
// Stand-in for the physics module, as skinned renderers feed cloths: records
// each FeedClothFromSkinnedMesh with a copy of the positions it was handed.
#include <cstring>
#include <vector>
#include "Runtime/BaseObject/Managers.h"

class RecordingClothPhysics : public IPhysics
{
public:
    struct Feed
    {
        void* cloth;
        std::vector<Vector3f> positions;
        bool hadNormals;
        bool hadTangents;
        int32_t stride;
    };

    // Feeds copy this many vertices' positions.
    explicit RecordingClothPhysics(int vertexCount) : m_VertexCount(vertexCount) { IPhysics::Set(this); }
    ~RecordingClothPhysics() override
    {
        if (IPhysics::Get() == this)
            IPhysics::Set(nullptr);
    }
    RecordingClothPhysics(const RecordingClothPhysics&) = delete;
    RecordingClothPhysics& operator=(const RecordingClothPhysics&) = delete;

    Vector3f QueryGravity() override { return Vector3f(0, -9.81F, 0); }
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    void FeedClothFromSkinnedMesh(void* cloth, const void* vertices, const void* normals, const void* tangents, int32_t stride) override
    {
        Feed feed{cloth, {}, normals != nullptr, tangents != nullptr, stride};
        const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
        for (int v = 0; v < m_VertexCount; ++v)
        {
            Vector3f p;
            // Positions are the first bytes of each vertex, so with a stride of 32 vertex 2 is
            // read at byte 64. memcpy needs no alignment.
            std::memcpy(&p, bytes + static_cast<size_t>(v) * stride, sizeof(p));
            feed.positions.push_back(p);
        }
        feeds.push_back(feed);
    }

    std::vector<Feed> feeds;

private:
    int m_VertexCount;
};
