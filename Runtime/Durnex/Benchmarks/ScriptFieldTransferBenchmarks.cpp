// Writing and reading a script object of twenty fields through the entry
// points: with the class's cached command lists against the path without a
// script cache, which builds a list for every transfer. Both are timed
// alternately in one run; "ratio" is cached over uncached.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
// Gives all five engine classes below their C++ layout; Object alone registers the two members,
// and the others get them through their parents.
class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

// Eight integers, six floats, two bools and four strings make the twenty fields. Each must also be
// named in RegisterGameImage, since a member missing there is not part of the registered class.
class Wide20 : public EngineObject
{
public:
    int32_t i0, i1, i2, i3, i4, i5, i6, i7;
    float f0, f1, f2, f3, f4, f5;
    bool b0, b1;
    Durnex::Ref<System::String> s0, s1, s2, s3;
};

void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    Class* object = ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
                        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
                        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
                        .Build();
    Class* component = ClassBuilder<EngineObject>(image, "OrvelEngine", "Component").Parent(object).Build();
    Class* behaviour = ClassBuilder<EngineObject>(image, "OrvelEngine", "Behaviour").Parent(component).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "DurnexBehaviour").Parent(behaviour).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "ScriptableObject").Parent(object).Build();
}

void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Opened first, since the parent class is looked up among the open images on the next line.
    OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    // The builder is held in a variable because the fields are added over several statements;
    // Build must come after the last of them.
    ClassBuilder<Wide20> wide(image, "", "Wide20");
    wide.Parent(durnexBehaviour);
    wide.Field("i0", &Wide20::i0).Field("i1", &Wide20::i1).Field("i2", &Wide20::i2).Field("i3", &Wide20::i3);
    wide.Field("i4", &Wide20::i4).Field("i5", &Wide20::i5).Field("i6", &Wide20::i6).Field("i7", &Wide20::i7);
    wide.Field("f0", &Wide20::f0).Field("f1", &Wide20::f1).Field("f2", &Wide20::f2).Field("f3", &Wide20::f3);
    wide.Field("f4", &Wide20::f4).Field("f5", &Wide20::f5).Field("b0", &Wide20::b0).Field("b1", &Wide20::b1);
    wide.Field("s0", &Wide20::s0).Field("s1", &Wide20::s1).Field("s2", &Wide20::s2).Field("s3", &Wide20::s3);
    wide.Build();
}

// Everything the timed code needs, built once: the runtime, the script images, the manager, a
// filled object, a second one to read into and the class's cache. The images are declared before
// the manager wakes with their names in its list.
struct World
{
    World()
    {
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        StartScriptingRuntime("Benchmark Domain");
        Durnex::DeclareImage("OrvelEngine.dll", &RegisterEngineImage);
        Durnex::DeclareImage("GameScripts.dll", &RegisterGameImage);
        {
            // The missing engine classes of this small image are logged on wake-up.
            TestSupport::LogCapture quiet;
            auto* manager = new DurnexManager(kMemManager, kCreateObjectDefault);
            manager->GetAssemblyNames().push_back("OrvelEngine.dll");
            manager->GetAssemblyNames().push_back("GameScripts.dll");
            SetManagerInContext(kDurnexManagerSlot, manager);
            manager->AwakeAfterLoad(kAwakeFromCode);
        }
        klass = Durnex::FindClass(Durnex::FindOpenImage("GameScripts.dll"), "", "Wide20");
        object = static_cast<Wide20*>(NewScriptObject(klass));
        // Only some fields get values. s1 and s2 stay as NewScriptObject left them, so the strings
        // written are a short one, a 30-character one and two that were not set here.
        object->i3 = 3;
        object->f2 = 2.5F;
        object->b1 = true;
        object->s0 = Durnex::NewString("first");
        object->s3 = Durnex::NewString("a somewhat longer string field");
        copy = static_cast<Wide20*>(NewScriptObject(klass));
        // Looked up or built here, so that this cost stays outside the timed passes.
        cache = DurnexScriptCache::FindOrBuild(klass, nullptr);
    }

    ScriptClass klass = nullptr;
    Wide20* object = nullptr;
    Wide20* copy = nullptr;
    // Handed to the transfer by the cached side; the uncached side passes null instead.
    DurnexScriptCache* cache = nullptr;
};

World& TheWorld()
{
    static World s_World;
    return s_World;
}

// Writes the object, then reads it back into its copy.
void WriteThenRead(World& world, DurnexScriptCache* cache, std::vector<uint8_t>& bytes)
{
    // The sink must outlive the read below, which is given the sink's blocks.
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer write(0, sink);
    write.GetWriter().Begin(sink);
    ScriptFieldTransfer::Write(write, world.object, world.klass, cache);
    write.GetWriter().Finish();
    // Only the size of bytes matters here: it carries the written length to the reader. Reusing
    // one vector lets later calls resize it without allocating again.
    bytes.resize(sink.GetFileLength());
    // The reader is told the writer's block size; with another value, offsets would fall in the
    // wrong block.
    MemoryCacherReadBlocks blocks(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    BinaryReadTransfer read(0);
    read.GetReader().Begin(blocks, 0, bytes.size());
    // Takes the same cache argument as the write, and fills copy so that world.object stays the
    // same for every round.
    ScriptFieldTransfer::Read(read, world.copy, world.klass, cache);
    read.GetReader().End();
}

void BM_ScriptFields20_WriteRead_CachedVsUncached(benchmark::State& state)
{
    World& world = TheWorld();
    std::vector<uint8_t> bytes;
    // Several round trips per timed call make the clock's own cost small next to the work. The
    // number is independent of the field count, though both are twenty.
    const int repetitions = 20;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < repetitions; ++i)
                WriteThenRead(world, world.cache, bytes);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < repetitions; ++i)
                WriteThenRead(world, nullptr, bytes);
            // Keeps the compiler from treating the results of this side as unused, just as on the
            // cached side.
            benchmark::ClobberMemory();
        });
    // Passing repetitions makes the figures the cost of one write and read of the whole object,
    // not of one field.
    TestSupport::ReportAgainstBaseline(state, times, repetitions, 1e9, "cached_ns", "uncached_ns");
}
// The times come from the helper, since each iteration holds both the cached and the uncached
// side.
BENCHMARK(BM_ScriptFields20_WriteRead_CachedVsUncached)->UseManualTime();
} // namespace
