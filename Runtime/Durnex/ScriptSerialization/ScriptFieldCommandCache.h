#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommand.h"

// The command lists of one script class, built once (read, write, type
// tree, remap) and installed into the class's DurnexScriptCache by
// compare-and-swap; never changed afterwards. Allocated under "Durnex".
struct ScriptFieldCommandCache
{
    static constexpr int kSlotCount = 7;

    struct Slot
    {
        ScriptFieldCommandKey key;
        ScriptFieldCommandList list;
    };

    int32_t count = 0;
    Slot slots[kSlotCount];

    // Builds the four lists of `klass`; the caller's depth flag goes in and
    // comes out set when any list reported the depth limit. Null when the
    // block could not be allocated.
    static ScriptFieldCommandCache* Build(ScriptClass klass, uint8_t& depthErrorReported);
    // Publishes `cache` in a null slot. When another cache got there first,
    // `cache` is freed and the installed one is returned.
    static ScriptFieldCommandCache* Install(std::atomic<void*>& slot, ScriptFieldCommandCache* cache);
    // The list of the first slot whose key matches; null when none does.
    static const ScriptFieldCommandList* Find(const ScriptFieldCommandCache* cache, ScriptFieldCommandKey key);
    // Frees every slot's owned storage, then the block. Null is ignored.
    static void Free(ScriptFieldCommandCache* cache);

    // Caches alive in the process (built and not yet freed).
    static int32_t LiveCount();
};

// For the owner of the slot (the DurnexScriptCache) when it is destroyed.
void FreeScriptFieldCommandCache(void* cache);
