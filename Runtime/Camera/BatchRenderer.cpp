#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"

namespace
{
bool MayBatch(uint8_t rendererType, const ChannelAssigns& channels, const GfxDevice& device)
{
    if ((channels.GetSourceMap() & 1U) == 0)
        return false;
    if (device.IsPositionRequiredForTexGenAnyUnit() || device.IsNormalRequiredForTexGenAnyUnit())
        return false;
    // Sprites and particle systems batch through their own builders once
    // those exist; until then only mesh renderers are collected.
    return rendererType == BaseRenderer::kRendererMesh;
}
} // namespace

void BatchRenderer::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels, const TransformInfo& transform,
                        int transformType)
{
    if (channels != m_Channels || renderer.GetRendererType() != m_RendererType)
        Flush();
    m_Channels = channels;
    m_RendererType = renderer.GetRendererType();
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || channels == nullptr)
        return;
    if (!MayBatch(m_RendererType, *channels, *device))
    {
        device->SetWorldMatrixAndType(transform.worldMatrix, transformType);
        renderer.Render(subsetIndex, *channels);
        return;
    }
    BatchInstanceData instance;
    instance.matrix = transform.worldMatrix;
    instance.renderer = static_cast<MeshRenderer*>(&renderer);
    instance.subsetIndex = subsetIndex;
    instance.transformType = transformType;
    m_Instances.push_back(instance);
}

void BatchRenderer::Flush()
{
    if (m_Instances.empty())
    {
        m_Channels = nullptr;
        m_RendererType = 0;
        return;
    }
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && m_Channels != nullptr)
    {
        ++m_FlushedRuns;
        if (m_Instances.size() == 1)
        {
            const BatchInstanceData& only = m_Instances[0];
            device->SetWorldMatrixAndType(only.matrix, only.transformType);
            only.renderer->Render(only.subsetIndex, *m_Channels);
        }
        else if (m_RendererType == BaseRenderer::kRendererMesh)
        {
            MeshRenderer::RenderMultiple(m_Instances.data(), m_Instances.size(), *m_Channels);
        }
    }
    m_Instances.clear();
    m_Channels = nullptr;
    m_RendererType = 0;
}
