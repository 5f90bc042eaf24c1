/*
 * Keeps a flat table of LOD groups and turns it, for one camera, into a byte of level bits per
 * entry. Update turns a group's screen heights into switch distances ahead of time, so that
 * SelectLODs has just one scaled camera distance to compare with them. An entry holds its group's
 * pointer and the group holds its entry's index, and Add and Remove have to keep both sides in
 * step. The single instance is made and deleted by the start-up and shutdown callbacks.
 */
#include "Runtime/Camera/LodGroupRegistry.h"
#include <cmath>
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/Utilities.h"

namespace
{
LodGroupRegistry* s_LodGroupRegistry = nullptr;

void CreateLodGroupRegistry()
{
    if (s_LodGroupRegistry == nullptr)
        s_LodGroupRegistry = new LodGroupRegistry();
}

void DestroyLodGroupRegistry()
{
    delete s_LodGroupRegistry;
    s_LodGroupRegistry = nullptr;
}

RegisterStartupShutdown s_RegisterLodGroupRegistry(&CreateLodGroupRegistry, &DestroyLodGroupRegistry);
} // namespace

LodGroupRegistry::LodGroupRegistry()
{
    m_Entries.emplace_back();
}

LodGroupRegistry& LodGroupRegistry::Get()
{
    // No null check here: code that may run before start-up or after shutdown has to ask
    // GetLodGroupRegistryPtr instead.
    return *s_LodGroupRegistry;
}

LodGroupRegistry* GetLodGroupRegistryPtr()
{
    return s_LodGroupRegistry;
}

void LodGroupRegistry::Add(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    // The count before the append is the new entry's index; with the placeholder in slot 0, the
    // first group gets 1.
    const int32_t index = GetEntryCount();
    m_Entries.emplace_back();
    group.SetRegistryIndex(index);
    Update(index, group, worldReferencePoint, worldSize);
}

void LodGroupRegistry::Update(int32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    if (index <= 0 || index >= GetEntryCount())
        return;
    LodGroupEntry& entry = m_Entries[static_cast<size_t>(index)];
    entry.worldReferencePoint = worldReferencePoint;
    entry.group = &group;
    const std::vector<LOD>& levels = group.GetLODs();
    entry.lodCount = static_cast<int32_t>(std::min<size_t>(levels.size(), LodGroupEntry::kMaxLevels));
    float maxDistance = 0.0F;
    for (int32_t i = 0; i < LodGroupEntry::kMaxLevels; ++i)
    {
        if (i >= entry.lodCount)
        {
            entry.distances[i] = 0.0F;
            continue;
        }
        const float height = levels[static_cast<size_t>(i)].screenRelativeHeight;
        // The scaled distance at which the level ends: size 2 and height 0.5 give 4. Height 0
        // gives infinity, so such a level has no far end.
        entry.distances[i] = height != 0.0F ? worldSize / height : INFINITY;
        maxDistance = std::max(maxDistance, entry.distances[i]);
    }
    entry.cullDistanceSquared = maxDistance * maxDistance;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > 0.00001F && entry.lodCount > 0)
    {
        const float first = levels[0].screenRelativeHeight;
        // Width of the blend band, worked out from the first level and used for the others too:
        // size 2, first height 0.5 and transition 0.1 give 2 / 0.4 - 2 / 0.5 = 1.
        entry.transitionDistance = worldSize / (first - transition) - worldSize / first;
    }
    else
        entry.transitionDistance = 0.0F;
}

void LodGroupRegistry::SetWorldReferencePoint(int32_t index, const Vector3f& point)
{
    if (index > 0 && index < GetEntryCount())
        m_Entries[static_cast<size_t>(index)].worldReferencePoint = point;
}

void LodGroupRegistry::Remove(LODGroup& group)
{
    const int32_t index = group.GetRegistryIndex();
    const int32_t count = GetEntryCount();
    if (index <= 0 || index >= count)
        return;
    const int32_t last = count - 1;
    if (index != last)
    {
        LodGroupEntry& moved = m_Entries[static_cast<size_t>(last)];
        // The moved entry's group must learn its new index, or its next Update would miss the
        // entry: with 4 entries, removing index 1 brings entry 3 to slot 1 and leaves 3 entries.
        if (moved.group != nullptr)
            moved.group->SetRegistryIndex(index);
        m_Entries[static_cast<size_t>(index)] = moved;
    }
    m_Entries.pop_back();
    group.SetRegistryIndex(-1);
}

void LodGroupRegistry::SelectLODs(const CullingParameters& camera, uint8_t* masks) const
{
    const int32_t count = GetEntryCount();
    if (count == 0 || masks == nullptr)
        return;
    masks[0] = 0;
    float scale = camera.isOrthographic ? 2.0F * camera.orthoSize
                                        : 2.0F * std::tan(camera.fieldOfView * static_cast<float>(M_PI) / 360.0F);
    // A bias of 2 halves the scaled distance, so finer levels last twice as far.
    scale /= m_LODBias;
    const int32_t first = m_MaximumLODLevel < 0 ? 0 : m_MaximumLODLevel;
    // A shift by 32 or more is undefined. Such a level lies past the at most 8 levels of an entry,
    // so the loops below do not run and the masks stay 0.
    const uint32_t firstBit = first < 32 ? 1U << first : 0U;
    const LodGroupEntry* entries = m_Entries.data();
    if (camera.isOrthographic)
    {
        // Without perspective the distance to the group plays no part, so one value serves the
        // whole table.
        const float d = scale;
        for (int32_t e = 1; e < count; ++e)
        {
            const LodGroupEntry& entry = entries[e];
            uint32_t mask = 0;
            uint32_t bit = firstBit;
            for (int32_t i = first; i < entry.lodCount; ++i, bit <<= 1)
            {
                if (d < entry.distances[i])
                {
                    mask = entry.distances[i] - d < entry.transitionDistance ? bit | (bit << 1) : bit;
                    break;
                }
            }
            masks[e] = static_cast<uint8_t>(mask);
        }
        return;
    }
    const float scaleSquared = scale * scale;
    const Vector3f position = camera.lodPosition;
    for (int32_t e = 1; e < count; ++e)
    {
        const LodGroupEntry& entry = entries[e];
        const Vector3f offset = entry.worldReferencePoint - position;
        const float d2 = scaleSquared * (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        uint32_t mask = 0;
        if (d2 <= entry.cullDistanceSquared)
        {
            uint32_t bit = firstBit;
            for (int32_t i = first; i < entry.lodCount; ++i, bit <<= 1)
            {
                const float distance = entry.distances[i];
                if (d2 < distance * distance)
                {
                    // Near its far end a level is drawn together with the next one. For level 7
                    // the neighbour's bit is 256, which the cast to a byte drops.
                    const bool inBand =
                        entry.transitionDistance != 0.0F && distance - std::sqrt(d2) < entry.transitionDistance;
                    mask = inBand ? bit | (bit << 1) : bit;
                    break;
                }
            }
        }
        masks[e] = static_cast<uint8_t>(mask);
    }
}
