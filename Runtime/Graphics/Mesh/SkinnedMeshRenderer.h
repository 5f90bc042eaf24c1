#pragma once
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

// No fields or behaviour yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h.
class SkinnedMeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)
    ORVEL_OBJECT_TRANSFERS()
public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Recording stand-ins until skinning lands: the shared mesh and the
    // weight of each blend-shape channel (0 for a channel never set).
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    void SetBlendShapeWeight(int channel, float weight);
    float GetBlendShapeWeight(int channel) const;

private:
    PPtr<Mesh> m_Mesh;
    std::vector<float> m_BlendShapeWeights;
};
