/*
 * Gathers consecutive draws into runs and hands each run to a batch builder. Add flushes when the
 * channel pointer or renderer type changes, draws at once what may not batch, and queues the rest.
 * Flush picks the builder by the run's renderer type and then clears the state, so the next Add
 * starts a new run. Queued entries hold raw pointers to renderers and channels, which must stay
 * alive until the flush. Whoever adds draws must flush at the end, or the last run is not drawn.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/RendererHooks.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Graphics/SpriteRenderer.h"

namespace
{
bool MayBatch(uint8_t rendererType, const ChannelAssigns& channels, const GfxDevice& device)
{
    if ((channels.GetSourceMap() & 1U) == 0)
        return false;
    if (device.IsPositionRequiredForTexGenAnyUnit() || device.IsNormalRequiredForTexGenAnyUnit())
        return false;
    // Sprites batch through the sprite renderer's builder, particle systems
    // through the builder their module installs.
    if (rendererType == BaseRenderer::kRendererParticleSystem)
        return GetRendererHooks().drawParticleRun != nullptr;
    // Any other renderer type is drawn alone by Add.
    return rendererType == BaseRenderer::kRendererMesh || rendererType == BaseRenderer::kRendererSprite;
}

// Mesh particles never join a run.
bool JoinsRun(const BaseRenderer& renderer)
{
    if (renderer.GetRendererType() != BaseRenderer::kRendererParticleSystem)
        return true;
    bool (*mayJoin)(const BaseRenderer&) = GetRendererHooks().particleMayJoinRun;
    // Without the hook no particle renderer joins a run.
    return mayJoin != nullptr && mayJoin(renderer);
}
} // namespace

void BatchRenderer::Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels, const TransformInfo& transform,
                        int transformType)
{
    // Channels are compared by address, so equal contents at two addresses still split the run.
    // Subset and transform type may differ within a run, as each entry carries its own.
    if (channels != m_Channels || renderer.GetRendererType() != m_RendererType)
        Flush();
    // Set after the flush, which resets both fields.
    m_Channels = channels;
    m_RendererType = renderer.GetRendererType();
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || channels == nullptr)
        return;
    const bool joins = JoinsRun(renderer);
    if (!joins)
        Flush(); // keeps the draw order of the run before it
    if (!MayBatch(renderer.GetRendererType(), *channels, *device) || !joins)
    {
        device->SetWorldMatrixAndType(transform.worldMatrix, transformType);
        // Uses the argument, not m_Channels, which the flush above may just have cleared.
        renderer.Render(subsetIndex, *channels);
        return;
    }
    m_Instances.push_back(Instance{transform.worldMatrix, &renderer, subsetIndex, transformType});
}

void BatchRenderer::DrawDirectly(const Instance& instance)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    device->SetWorldMatrixAndType(instance.matrix, instance.transformType);
    instance.renderer->Render(instance.subsetIndex, *m_Channels);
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
        // Counts runs, not draws: a run of 50 entries adds 1. Draws that Add makes directly are
        // not counted.
        ++m_FlushedRuns;
        if (m_Instances.size() == 1)
        {
            DrawDirectly(m_Instances[0]);
        }
        else if (m_RendererType == BaseRenderer::kRendererParticleSystem)
        {
            m_ParticleRun.clear();
            for (const Instance& instance : m_Instances)
            {
                if (auto* renderer = dynamic_cast<Renderer*>(instance.renderer))
                    m_ParticleRun.push_back(renderer);
            }
            // The hook is called unchecked because MayBatch queued these entries only while it was
            // set; it must stay installed until the flush.
            if (!m_ParticleRun.empty())
                GetRendererHooks().drawParticleRun(m_ParticleRun.data(), m_ParticleRun.size(), *m_Channels);
        }
        else if (m_RendererType == BaseRenderer::kRendererSprite)
        {
            CollectRun<SpriteRenderer>();
            if (!m_MeshRun.empty())
                SpriteRenderer::RenderBatch(m_MeshRun.data(), m_MeshRun.size(), *m_Channels);
        }
        else
        {
            CollectRun<MeshRenderer>();
            if (!m_MeshRun.empty())
                MeshRenderer::RenderMultiple(m_MeshRun.data(), m_MeshRun.size(), *m_Channels);
        }
    }
    m_Instances.clear();
    m_Channels = nullptr;
    m_RendererType = 0;
}

template<class RendererClass>
void BatchRenderer::CollectRun()
{
    // Only components of the builder's class go to it; anything else of the
    // same renderer type draws one by one.
    m_MeshRun.clear();
    // Entries of another class draw during this loop, ahead of the batch: from mesh, other, mesh,
    // the middle one is drawn first and the two meshes follow together.
    for (const Instance& instance : m_Instances)
    {
        auto* component = dynamic_cast<RendererClass*>(instance.renderer);
        if (component == nullptr)
        {
            DrawDirectly(instance);
            continue;
        }
        BatchInstanceData data;
        data.matrix = instance.matrix;
        data.renderer = component;
        data.subsetIndex = instance.subsetIndex;
        data.transformType = instance.transformType;
        m_MeshRun.push_back(data);
    }
}
