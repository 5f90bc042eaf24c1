#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include <new>
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"

namespace
{
std::atomic<int32_t> s_LiveCaches{0};

// The keys of the four lists, in slot order.
constexpr ScriptFieldCommandKey kCachedKeys[] = {kScriptFieldReadKey, kScriptFieldWriteKey, kScriptFieldTypeTreeKey,
                                                 kScriptFieldRemapKey};
} // namespace

ScriptFieldCommandCache* ScriptFieldCommandCache::Build(ScriptClass klass, uint8_t& depthErrorReported)
{
    void* memory = ORVEL_MALLOC(kMemDurnex, sizeof(ScriptFieldCommandCache));
    if (memory == nullptr)
        return nullptr;
    ScriptFieldCommandCache* cache = new (memory) ScriptFieldCommandCache();
    s_LiveCaches.fetch_add(1, std::memory_order_relaxed);
    const CommonScriptClasses& classes = ScriptFieldTransfer::CurrentCommonScriptClasses();
    for (const ScriptFieldCommandKey& key : kCachedKeys)
    {
        ScriptFieldCommandList built;
        built.depthErrorReported = depthErrorReported;
        ScriptFieldTransfer::BuildCommands(ScriptFieldBuildContext{klass, &classes, 0, key}, built, false);
        Slot& slot = cache->slots[cache->count++];
        slot.list.Assign(built);
        slot.key = key;
        if (built.depthErrorReported)
            depthErrorReported = 1;
    }
    return cache;
}

ScriptFieldCommandCache* ScriptFieldCommandCache::Install(std::atomic<void*>& slot, ScriptFieldCommandCache* cache)
{
    void* expected = nullptr;
    if (slot.compare_exchange_strong(expected, cache, std::memory_order_acq_rel, std::memory_order_acquire))
        return cache;
    Free(cache);
    return static_cast<ScriptFieldCommandCache*>(expected);
}

const ScriptFieldCommandList* ScriptFieldCommandCache::Find(const ScriptFieldCommandCache* cache, ScriptFieldCommandKey key)
{
    if (cache == nullptr)
        return nullptr;
    for (int32_t i = 0; i < cache->count && i < kSlotCount; ++i)
    {
        if (cache->slots[i].key == key)
            return &cache->slots[i].list;
    }
    return nullptr;
}

void ScriptFieldCommandCache::Free(ScriptFieldCommandCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~ScriptFieldCommandCache(); // each list frees its storage unless borrowed
    ORVEL_FREE(kMemDurnex, cache);
    s_LiveCaches.fetch_sub(1, std::memory_order_relaxed);
}

int32_t ScriptFieldCommandCache::LiveCount()
{
    return s_LiveCaches.load(std::memory_order_relaxed);
}

void FreeScriptFieldCommandCache(void* cache)
{
    ScriptFieldCommandCache::Free(static_cast<ScriptFieldCommandCache*>(cache));
}

const ScriptFieldCommandList* ScriptFieldTransfer::GetCommandList(std::atomic<void*>& slot, ScriptClass klass,
                                                                  ScriptFieldCommandKey key, uint8_t& depthErrorReported)
{
    auto* cache = static_cast<ScriptFieldCommandCache*>(slot.load(std::memory_order_acquire));
    if (cache == nullptr)
    {
        ScriptFieldCommandCache* built = ScriptFieldCommandCache::Build(klass, depthErrorReported);
        if (built == nullptr)
            return nullptr;
        cache = ScriptFieldCommandCache::Install(slot, built);
    }
    return ScriptFieldCommandCache::Find(cache, key);
}

const ScriptFieldCommandList* ScriptFieldTransfer::GetCommandList(DurnexScriptCache* cache, ScriptFieldCommandKey key,
                                                                  uint8_t& depthErrorReported)
{
    if (cache == nullptr)
        return nullptr;
    return GetCommandList(cache->TransferDescriptionSlot(), cache->GetClass(), key, depthErrorReported);
}
