#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

class BaseRenderer;
class ChannelAssigns;
struct TransformInfo;

// Collects the draws of one pass that share channels and renderer type and
// hands each run to the renderer kind's batch builder; a run of one draws
// through the renderer's own Render. The render loops flush when the pass
// state changes and at the end of each pass.
class BatchRenderer
{
public:
    BatchRenderer() { m_Instances.reserve(128); }

    void Add(BaseRenderer& renderer, int subsetIndex, const ChannelAssigns* channels, const TransformInfo& transform,
             int transformType);
    void Flush();

    size_t GetPendingCount() const { return m_Instances.size(); }
    // Runs handed on so far (each a single draw or a batch builder call).
    int GetFlushedRuns() const { return m_FlushedRuns; }

private:
    struct Instance
    {
        Matrix4x4f matrix;
        BaseRenderer* renderer;
        int32_t subsetIndex;
        int32_t transformType;
    };
    void DrawDirectly(const Instance& instance);
    // Fills m_MeshRun with the pending entries of that class (the others draw alone).
    template<class RendererClass>
    void CollectRun();

    std::vector<Instance> m_Instances;
    // The run as the mesh and sprite batch builders take it; kept between flushes.
    std::vector<BatchInstanceData> m_MeshRun;
    // The run as the particle batch builder takes it.
    std::vector<Renderer*> m_ParticleRun;
    const ChannelAssigns* m_Channels = nullptr;
    uint8_t m_RendererType = 0;
    int m_FlushedRuns = 0;
};
