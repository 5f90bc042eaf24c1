// Recording stand-ins for what animation needs of renderers until the
// renderer code lands: blend-shape weights and per-renderer material copies.
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Material.h"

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

Material* Renderer::GetOrCloneMaterial(int slot)
{
    Material* material = PPtr<Material>(GetMaterialInstanceID(slot)).Get();
    if (material == nullptr)
        return nullptr;
    // The renderer's own copy, made once; the engine asks, not a script (flag 1).
    Material* own = Material::InstantiateForRenderer(material, this, 1);
    if (own != nullptr && own != material)
    {
        m_MaterialCopies.push_back(own->GetInstanceID());
        SetMaterial(own->GetInstanceID(), slot);
    }
    return own;
}

// Until the render loop culls, whoever draws sets the visibility.
void Renderer::SetVisibleInScene(bool visible)
{
    if (visible == IsVisibleInScene())
        return;
    m_IsVisibleInScene = visible ? 1 : 0;
    InvokeEvent(visible ? kBecameVisibleEvent : kBecameInvisibleEvent);
}
