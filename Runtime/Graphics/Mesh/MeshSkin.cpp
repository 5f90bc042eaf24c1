// The mesh's skin, bind poses and blend shapes, and the forms derived from
// them for skinning: two-bone and one-bone weights, the largest bone index
// and the bounds of the vertices each bone moves.
#include <algorithm>
#include <limits>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    WaitForPendingUpload();
    ClearSkinCaches();
    ORVEL_GUARD(!(count != 0 && count != m_VertexData.GetVertexCount()),
                "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                false);
    if (count != 0 && weights != nullptr)
    {
        m_Skin.assign(weights, weights + count);
        SendMessageToUsers(kOnDidModifyMesh);
    }
    else
        m_Skin.clear();
    // Gaining or losing a skin switches between the single and the split stream layout.
    ResizeVertices(m_VertexData.GetVertexCount(), m_VertexData.GetChannelMask());
    SwizzleColorsIfNeeded();
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, size_t count)
{
    if (poses == nullptr)
        count = 0;
    m_BindPose.assign(poses, poses + count);
}

const void* Mesh::GetBoneWeights(int quality)
{
    if (m_Skin.empty())
        return nullptr;
    switch (quality)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
            {
                const BoneInfluence& in = m_Skin[v];
                BoneInfluence2& out = m_CachedSkin2[v];
                const float sum = in.weight[0] + in.weight[1];
                // No weight on either of the first two bones: the first takes the vertex.
                if (sum > 0.0F)
                {
                    const float scale = 1.0F / sum;
                    out.weight0 = in.weight[0] * scale;
                    out.weight1 = scale * in.weight[1];
                }
                else
                {
                    out.weight0 = 1.0F;
                    out.weight1 = 0.0F;
                }
                out.boneIndex0 = in.boneIndex[0];
                out.boneIndex1 = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_CachedSkin1[v] = m_Skin[v].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default:
        return nullptr;
    }
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = 0;
        int32_t smallest = 0;
        for (const BoneInfluence& influence : m_Skin)
        {
            for (int32_t index : influence.boneIndex)
            {
                largest = std::max(largest, index);
                smallest = std::min(smallest, index);
            }
        }
        m_MaxBoneIndex = largest;
        m_MinBoneIndex = smallest;
    }
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

const std::vector<MinMaxBox>& Mesh::GetCachedBoneBounds()
{
    if (m_CachedBonesAABB.size() == m_BindPose.size())
        return m_CachedBonesAABB;
    m_CachedBonesAABB.resize(m_BindPose.size(), MinMaxBox());
    const uint32_t vertexCount = std::min<uint32_t>(m_VertexData.GetVertexCount(), static_cast<uint32_t>(m_Skin.size()));
    StridedPointer<Vector3f> positions = m_VertexData.ChannelPointer<Vector3f>(kShaderChannelVertex);
    if (!positions || m_VertexData.GetDataPtr() == nullptr || vertexCount == 0)
        return m_CachedBonesAABB;

    // Each vertex's reach: its position widened by every blend-shape offset on it.
    std::vector<Vector3f> low, high;
    const bool shaped = !m_Shapes.vertices.empty();
    if (shaped)
    {
        low.resize(vertexCount);
        high.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            low[v] = high[v] = positions[v];
        for (const BlendShapeVertex& shape : m_Shapes.vertices)
        {
            if (shape.index >= vertexCount)
                continue;
            const Vector3f moved = positions[shape.index] + shape.vertex;
            Vector3f& lo = low[shape.index];
            Vector3f& hi = high[shape.index];
            lo = Vector3f(std::min(lo.x, moved.x), std::min(lo.y, moved.y), std::min(lo.z, moved.z));
            hi = Vector3f(std::max(hi.x, moved.x), std::max(hi.y, moved.y), std::max(hi.z, moved.z));
        }
    }
    const size_t boneCount = m_BindPose.size();
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const BoneInfluence& influence = m_Skin[v];
        for (int slot = 0; slot < 4; ++slot)
        {
            const int32_t bone = influence.boneIndex[slot];
            if (!(influence.weight[slot] > 0.0F) || bone < 0 || static_cast<size_t>(bone) >= boneCount)
                continue;
            const Matrix4x4f& pose = m_BindPose[static_cast<size_t>(bone)];
            if (shaped)
            {
                m_CachedBonesAABB[static_cast<size_t>(bone)].Encapsulate(pose.MultiplyPoint3(low[v]));
                m_CachedBonesAABB[static_cast<size_t>(bone)].Encapsulate(pose.MultiplyPoint3(high[v]));
            }
            else
                m_CachedBonesAABB[static_cast<size_t>(bone)].Encapsulate(pose.MultiplyPoint3(positions[v]));
        }
    }
    return m_CachedBonesAABB;
}

void Mesh::SetBlendShapeData(const BlendShapeData& shapes)
{
    WaitForPendingUpload();
    m_Shapes = shapes;
    m_CachedBonesAABB.clear();
}

int Mesh::AddBlendShapeChannel(const char* name)
{
    MeshBlendShapeChannel channel;
    channel.name = name;
    channel.frameIndex = static_cast<int32_t>(m_Shapes.shapes.size());
    m_Shapes.channels.push_back(channel);
    return static_cast<int>(m_Shapes.channels.size()) - 1;
}
