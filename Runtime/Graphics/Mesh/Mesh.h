#pragma once
#include "Runtime/BaseObject/NamedObject.h"
#include <string>
#include <vector>
#include "Runtime/Core/Geometry/AABB.h"

// No serialized fields yet: registered under its id, name and base so
// that data naming it loads. The mesh and renderer code fills it in; until then it is
// listed in Runtime/Misc/UnbuiltClasses.h, and the operations below are recording
// stand-ins (FakeMeshRendering.cpp) for the primitives' needs.
class Mesh : public NamedObject
{
    ORVEL_OBJECT_CLASS(Mesh, NamedObject, 43)
    ORVEL_OBJECT_TRANSFERS()
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The local bounds of the vertices (a recording stand-in until the mesh
    // data lands: colliders size themselves from it).
    const AABB& GetBounds() const { return m_LocalBounds; }
    void SetBounds(const AABB& bounds) { m_LocalBounds = bounds; }

    // Named blend-shape channels (recording stand-ins until the mesh data
    // lands): the index of the channel with exactly this name, or -1.
    int FindBlendShapeChannel(const char* name) const;
    int AddBlendShapeChannel(const char* name);
    int GetBlendShapeChannelCount() const { return static_cast<int>(m_BlendShapeChannels.size()); }

private:
    AABB m_LocalBounds;
    std::vector<std::string> m_BlendShapeChannels;
};
