#pragma once
#include <cstdint>

class VBO;
class Matrix4x4f;

// One skinned renderer's GPU skinning record on a device that skins on the
// GPU. The renderer describes its source (vertex count, channels, stride,
// destination and influences per vertex) when it changes, then per frame
// hands in the source data, the bone matrices and asks for the skin; the
// last skin of a batch issues the batch.
class GPUSkinningInfo
{
public:
    virtual ~GPUSkinningInfo() {}

    virtual int GetVertexCount() const { return m_VertexCount; }
    // Bit 0 position, bit 1 normal, bit 5 tangent.
    virtual uint32_t GetChannelMask() const { return m_ChannelMask; }
    // Bytes per vertex of the source's vertex part.
    virtual int GetStride() const { return m_Stride; }
    virtual VBO* GetDestVBO() const { return m_DestVBO; }
    virtual int GetBonesPerVertex() const { return m_BonesPerVertex; }
    virtual void SetVertexCount(int count) { m_VertexCount = count; }
    virtual void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    virtual void SetStride(int stride) { m_Stride = stride; }
    virtual void SetDestVBO(VBO* vbo) { m_DestVBO = vbo; }
    virtual void SetBonesPerVertex(int bones) { m_BonesPerVertex = bones; }

    // influences: one int32 bone index per vertex (1 bone), else per vertex
    // the weights (floats) then the indices (int32), 2 or 4 of each.
    virtual void UpdateSourceData(const void* vertices, const void* influences, bool dirty) = 0;
    virtual void UpdateSourceBones(int boneCount, const Matrix4x4f* matrices) = 0;
    virtual void SkinMesh(bool last) = 0;

protected:
    int32_t m_VertexCount = 0;
    uint32_t m_ChannelMask = 0;
    int32_t m_Stride = 0;
    VBO* m_DestVBO = nullptr;
    int32_t m_BonesPerVertex = 4;
};
