/*
 * Shares one raster state object among equal descriptions and frees those out of use. Intern pins
 * an object for good, while HoldRasterState and DropRasterState count its holds. m_Unheld is the
 * number of objects neither pinned nor held; each change of a pin or hold must keep it exact,
 * because Sweep decides by it whether to run.
 */
#include "Runtime/GfxDevice/RasterStatePool.h"
#include <cstring>
#include <utility>

RasterStatePool::~RasterStatePool()
{
    for (auto& entry : m_Objects)
    {
        DeviceRasterState* state = entry.second;
        // A pass or a material may outlive the device: its hold keeps the
        // object readable until it lets go.
        if (state->holds > 0)
            state->pool = nullptr;
        else
            delete state;
    }
}

RasterStatePool::RasterStatePool(const RasterStatePool& other)
{
    *this = other;
}

RasterStatePool& RasterStatePool::operator=(const RasterStatePool& other)
{
    if (&other == this)
        return *this;
    // The new objects start without the holds of the originals. They are built apart and swapped
    // in, so the old ones end in this local pool, whose destructor frees or detaches them.
    RasterStatePool copy;
    for (const auto& entry : other.m_Objects)
    {
        if (entry.second->pinned)
            copy.Intern(entry.second->sourceState);
        else
            copy.InternHeld(entry.second->sourceState);
    }
    std::swap(m_Objects, copy.m_Objects);
    std::swap(m_Unheld, copy.m_Unheld);
    // Back pointers must follow the swap, or a later hold or drop would change the count of the
    // wrong pool.
    for (auto& entry : m_Objects)
        entry.second->pool = this;
    for (auto& entry : copy.m_Objects)
        entry.second->pool = &copy;
    return *this;
}

RasterStatePool::Key RasterStatePool::KeyOf(const GfxRasterState& description)
{
    static_assert(sizeof(GfxRasterState) == sizeof(Key::bytes), "the key is the description's bytes");
    Key key;
    std::memcpy(key.bytes, &description, sizeof(key.bytes));
    return key;
}

size_t RasterStatePool::KeyHash::operator()(const Key& key) const
{
    uint64_t hash = 1469598103934665603ULL;
    for (uint32_t word : key.bytes)
        hash = (hash ^ word) * 1099511628211ULL;
    return static_cast<size_t>(hash ^ (hash >> 29));
}

DeviceRasterState* RasterStatePool::Find(const GfxRasterState& description, const Key& key)
{
    auto found = m_Objects.find(key);
    if (found != m_Objects.end())
        return found->second;
    auto* state = new DeviceRasterState();
    state->sourceState = description;
    state->pool = this;
    state->counted = true;
    // Unheld from the start: the caller holds it before the frame ends.
    ++m_Unheld;
    m_Objects.emplace(key, state);
    return state;
}

DeviceRasterState* RasterStatePool::Intern(const GfxRasterState& description)
{
    DeviceRasterState* state = Find(description, KeyOf(description));
    if (!state->pinned)
    {
        // A held object left the count at its first hold, so it must not be taken off twice.
        if (state->holds == 0)
            --m_Unheld;
        state->pinned = true;
    }
    return state;
}

DeviceRasterState* RasterStatePool::InternHeld(const GfxRasterState& description)
{
    return Find(description, KeyOf(description));
}

size_t RasterStatePool::Sweep(const DeviceRasterState*& current)
{
    // Up to kUnheldKept unused objects stay, ready to be found again; beyond that, all unused ones
    // go.
    if (m_Unheld <= kUnheldKept)
        return 0;
    size_t freed = 0;
    for (auto it = m_Objects.begin(); it != m_Objects.end();)
    {
        DeviceRasterState* state = it->second;
        if (state->pinned || state->holds > 0)
        {
            ++it;
            continue;
        }
        // A later object may take the address: the device must not think
        // it already set it.
        if (current == state)
            current = nullptr;
        delete state;
        it = m_Objects.erase(it);
        ++freed;
    }
    m_Unheld = 0;
    return freed;
}

void HoldRasterState(DeviceRasterState* state)
{
    if (state == nullptr || !state->counted)
        return;
    // Only the step from 0 to 1 holds changes the count; a second hold leaves it alone.
    if (state->holds++ == 0 && state->pool != nullptr && !state->pinned)
        --state->pool->m_Unheld;
}

void DropRasterState(DeviceRasterState* state)
{
    if (state == nullptr || !state->counted || state->holds == 0)
        return;
    if (--state->holds > 0)
        return;
    // The pool went first and left the object to its holders, so the last one frees it.
    if (state->pool == nullptr)
        delete state;
    else if (!state->pinned)
        ++state->pool->m_Unheld;
}
