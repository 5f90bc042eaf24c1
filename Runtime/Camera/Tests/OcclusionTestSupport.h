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
#include "Runtime/Camera/OcclusionPortal.h"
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
} // namespace occlusion_test
