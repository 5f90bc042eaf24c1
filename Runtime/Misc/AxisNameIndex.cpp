#include "Runtime/Misc/AxisNameIndex.h"
#include <cstring>

bool AxisNamed(const InputAxis& axis, std::string_view name)
{
    return AxisNameIndex::Named(axis, name);
}

void AxisNameIndex::Build(const InputAxisList& axes)
{
    size_t slotCount = 8;
    while (slotCount < axes.size() * 2)
        slotCount *= 2;
    m_Slots.assign(slotCount, Slot{0, kNone});
    m_NextSameName.assign(axes.size(), kNone);
    // The last axis of each name seen so far, to append the next one.
    std::vector<int32_t> lastOfName(slotCount, kNone);
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < axes.size(); ++i)
    {
        const std::string_view name = axes[i].m_Name;
        const uint32_t hash = Hash(name);
        for (size_t s = hash & mask;; s = (s + 1) & mask)
        {
            Slot& slot = m_Slots[s];
            if (slot.first == kNone)
            {
                slot = Slot{hash, static_cast<int32_t>(i)};
                lastOfName[s] = static_cast<int32_t>(i);
                break;
            }
            if (slot.hash == hash && axes[static_cast<size_t>(slot.first)].m_Name == name)
            {
                m_NextSameName[static_cast<size_t>(lastOfName[s])] = static_cast<int32_t>(i);
                lastOfName[s] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    m_Built = true;
    m_BuiltAtEdit = axes.EditCount();
    m_Count = axes.size();
}

int32_t AxisNameIndex::FirstAfterRebuild(const InputAxisList& axes, std::string_view name, uint32_t hash, int32_t found)
{
    if (!IsCurrent(axes))
    {
        Build(axes);
        return Find(axes, name, hash);
    }
    // Current, and the index does not know the name: only an axis renamed
    // to it through an axis reference kept across a query can carry it.
    if (found == kNone)
    {
        bool present = false;
        for (const InputAxis& axis : axes)
            present = present || Named(axis, name);
        if (!present)
            return kNone;
    }
    Build(axes);
    return Find(axes, name, hash);
}
