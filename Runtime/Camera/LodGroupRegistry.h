#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

class LODGroup;
struct CullingParameters;

// What the registry keeps of one enabled LOD group: its world reference
// point and the camera distances at which each level stops being used.
struct LodGroupEntry
{
    static const int kMaxLevels = 8;
    Vector3f worldReferencePoint = Vector3f(0, 0, 0);
    float cullDistanceSquared = 0.0F;
    float distances[kMaxLevels] = {};
    int32_t lodCount = 0;
    float transitionDistance = 0.0F;
    LODGroup* group = nullptr;
};

// The flat table of enabled LOD groups; each culling camera turns it into
// one mask byte per entry (bit i: level i is drawn). Entry 0 is a
// placeholder whose mask is always 0: a disabled group's renderers carry
// index 0 and so stay hidden.
class LodGroupRegistry
{
public:
    LodGroupRegistry();

    // The registry, which lives from engine start-up to shutdown.
    static LodGroupRegistry& Get();

    // Appends an entry for the group, gives the group its index and fills it.
    void Add(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void Update(int32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Only the reference point: a move without a change of scale.
    void SetWorldReferencePoint(int32_t index, const Vector3f& point);
    // Moves the last entry into the group's slot; the group's index becomes -1.
    void Remove(LODGroup& group);

    // masks[i] for every entry; the caller sizes masks to GetEntryCount().
    void SelectLODs(const CullingParameters& camera, uint8_t* masks) const;

    int32_t GetEntryCount() const { return static_cast<int32_t>(m_Entries.size()); }
    const LodGroupEntry& GetEntry(int32_t index) const { return m_Entries[static_cast<size_t>(index)]; }

    void SetLODBias(float bias) { m_LODBias = bias; }
    float GetLODBias() const { return m_LODBias; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }

private:
    std::vector<LodGroupEntry> m_Entries;
    float m_LODBias = 1.0F;
    int32_t m_MaximumLODLevel = 0;
};

// Null before start-up and after shutdown.
LodGroupRegistry* GetLodGroupRegistryPtr();
