#pragma once
// Two rooms along x joined by a doorway at x = 10 (room A around the
// origin, room B around x = 20), described by occlusion data from the
// kit's test writer: renderer "A" in room A and "B" in room B are static
// objects 0 and 1, a renderer that no longer exists is object 2 and an
// object whose user id lists nothing is object 3; the doorway is gate 0,
// driven by the portal "Door".
#include <string>
#include <vector>
#include "Platform/OcclusionKit/TestSupport/OcclusionBlockWriter.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Camera/SceneSettings.h"

namespace occlusion_test
{
inline OcclusionBlockWriter TwoRoomsWriter()
{
    OcclusionBlockWriter writer;
    writer.AddCluster(OcclusionBlockWriter::MakeBox(0, 0, 0, 10, 10, 10));
    writer.AddCluster(OcclusionBlockWriter::MakeBox(20, 0, 0, 10, 10, 10));
    writer.AddGate(3, OcclusionBlockWriter::MakeBox(10, 0, 0, 0.5F, 2, 2));
    writer.AddObject(0, OcclusionBlockWriter::MakeBox(0, 0, 5, 0.5F, 0.5F, 0.5F));
    writer.AddObject(1, OcclusionBlockWriter::MakeBox(20, 0, 5, 0.5F, 0.5F, 0.5F));
    writer.AddObject(2, OcclusionBlockWriter::MakeBox(2, 0, 5, 0.5F, 0.5F, 0.5F));
    writer.AddObject(9, OcclusionBlockWriter::MakeBox(22, 0, 5, 0.5F, 0.5F, 0.5F));
    return writer;
}

// The settings of the two rooms: the block, three renderer entries (the
// third names no live object) and the portal.
inline void FillTwoRooms(SceneSettings& settings, Renderer& a, Renderer& b, OcclusionPortal* door)
{
    settings.SetPVSData(TwoRoomsWriter().Build());
    settings.SetPVSObjects({PPtr<Renderer>(&a), PPtr<Renderer>(&b), PPtr<Renderer>(InstanceID(987654))});
    std::vector<PPtr<OcclusionPortal>> portals;
    if (door != nullptr)
        portals.push_back(PPtr<OcclusionPortal>(door));
    settings.SetPVSPortals(portals);
}
// A block baked from a scene as it stands: a cluster per view-volume area,
// a gate per portal (user id = renderer count + its index) and an object
// per renderer's world bounds (user id = its index).
inline OcclusionBlockWriter::Box WorldBox(const Component& component, const Vector3f& center, const Vector3f& size)
{
    const Transform* transform = component.GetGameObject().GetTransform();
    const Vector3f c = transform != nullptr ? transform->TransformPoint(center) : center;
    return OcclusionBlockWriter::MakeBox(c.x, c.y, c.z, 0.5F * size.x, 0.5F * size.y, 0.5F * size.z);
}

inline std::vector<uint8_t> BakeBlock(const std::vector<OcclusionArea*>& areas, const std::vector<OcclusionPortal*>& portals,
                                      const std::vector<Renderer*>& renderers)
{
    OcclusionBlockWriter writer;
    for (const OcclusionArea* area : areas)
        if (area->GetIsViewVolume())
            writer.AddCluster(WorldBox(*area, area->GetCenter(), area->GetSize()));
    for (size_t i = 0; i < portals.size(); ++i)
        writer.AddGate(static_cast<int32_t>(renderers.size() + i), WorldBox(*portals[i], portals[i]->GetCenter(), portals[i]->GetSize()));
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        AABB bounds;
        renderers[i]->GetWorldBounds(bounds);
        const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
        writer.AddObject(static_cast<int32_t>(i), OcclusionBlockWriter::Box{{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}});
    }
    return writer.Build();
}
} // namespace occlusion_test
