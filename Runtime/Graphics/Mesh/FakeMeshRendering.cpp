// Recording stand-ins for what animation needs of skinned renderers until
// the skinning code lands: the shared mesh and blend-shape weights.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Get();
}

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int channel, float weight)
{
    // Channels are a handful per mesh; a wild index is not worth the memory.
    if (channel < 0 || channel >= (1 << 16))
        return;
    if (static_cast<size_t>(channel) >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize(static_cast<size_t>(channel) + 1, 0.0f);
    m_BlendShapeWeights[static_cast<size_t>(channel)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int channel) const
{
    if (channel < 0 || static_cast<size_t>(channel) >= m_BlendShapeWeights.size())
        return 0.0f;
    return m_BlendShapeWeights[static_cast<size_t>(channel)];
}
