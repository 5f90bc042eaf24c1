#include "Runtime/BaseObject/GlobalCallbacks.h"

namespace
{
// Zero-initialised before any code runs: no start-up callback needed.
GlobalCallbacks s_GlobalCallbacks;
} // namespace

void GlobalCallbackArray::Register(Callback callback)
{
    if (callback == nullptr)
        return;
    for (Callback& slot : m_Slots)
    {
        if (slot == nullptr)
        {
            slot = callback;
            return;
        }
    }
}

void GlobalCallbackArray::Unregister(Callback callback)
{
    for (Callback& slot : m_Slots)
    {
        if (slot == callback)
            slot = nullptr;
    }
}

void GlobalCallbackArray::Invoke() const
{
    // A callback may unregister itself or another: read each slot as it comes.
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (Callback callback = m_Slots[i])
            callback();
    }
}

bool GlobalCallbackArray::IsRegistered(Callback callback) const
{
    for (Callback slot : m_Slots)
    {
        if (slot != nullptr && slot == callback)
            return true;
    }
    return false;
}

int GlobalCallbackArray::CountFilledSlots() const
{
    int count = 0;
    for (Callback slot : m_Slots)
        count += slot != nullptr ? 1 : 0;
    return count;
}

GlobalCallbacks& GetGlobalCallbacks()
{
    return s_GlobalCallbacks;
}
