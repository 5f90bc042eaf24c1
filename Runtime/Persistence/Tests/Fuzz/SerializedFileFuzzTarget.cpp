// Fuzz entry point of the serialized-file reader: the input is opened as a
// file held in memory blocks, and every object of its table is read through
// the registered test classes, so header, metadata and object reads all see
// hostile bytes. Bad input must give logged errors only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/TestSupport/FuzzInputBlocks.h"
#include "Runtime/Persistence/TestSupport/PersistenceTestClasses.h"

namespace
{
// Objects read per input: enough for every table the fuzzer builds quickly.
const size_t kMaxObjectsRead = 4096;

bool StartEngine()
{
    RecordMainThread();
    MemoryManagerThreadInitialize(0);
    RunStartupCallbacks();
    persistence_test::InstallClassCallbacks();
    CallAllClassRegistrations();
    FuzzSupport::SilenceLog();
    return true;
}

void ReadEveryObject(SerializedFile& file)
{
    std::vector<int32_t> pathIds;
    for (const SerializedObjectEntry& entry : file.GetObjects())
        pathIds.push_back(entry.pathId);
    if (pathIds.size() > kMaxObjectsRead)
        pathIds.resize(kMaxObjectsRead);

    std::vector<Object*> objects;
    for (int32_t pathId : pathIds)
    {
        Object* object = nullptr;
        bool typeTreeChanged = true;
        file.ReadObject(pathId, 0, kCreateOnMainThread, true, &typeTreeChanged, &object);
        if (object != nullptr)
            objects.push_back(object);
        (void)file.IsAvailable(pathId);
        (void)file.GetClassIdForPathId(pathId);
    }
    std::vector<int32_t> loadable;
    file.ListLoadablePathIds(loadable);
    const int32_t highest = file.GetHighestPathId();
    file.MarkObjectDestroyed(highest);
    if (highest < INT32_MAX)
        file.MarkObjectDestroyed(highest + 1);
    for (Object* object : objects)
        DeleteObject(object);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > INT32_MAX)
        return 0;

    FuzzInputBlocks blocks(data, size);

    // The built-in resource option skips the version check, so both paths get covered.
    const uint32_t options = (size % 2 == 0) ? 0u : static_cast<uint32_t>(kBuiltinResourceFile);
    SerializedFile file;
    if (file.InitializeReadFromMemory("fuzz", blocks.Blocks(), static_cast<int32_t>(size), 0,
                                      options))
        ReadEveryObject(file);
    return 0;
}
