// One Update pass of the behaviour manager over 10k script components
// against 10k direct virtual calls of native objects doing the same work.
// Both are timed alternately in one run; "ratio" is script over native.
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/Benchmarks/NativeTicker.h"

namespace
{
constexpr int kBehaviours = 10000;

// Serves as the layout of all five classes registered below, which add no members of their own;
// only Object declares the two fields.
class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

// The script side's whole work is one increment, the same as in NativeTicker::Update, so the
// timings differ by how the call is reached.
class Ticker : public EngineObject
{
public:
    int32_t ticks;
    void Update() { ++ticks; }
};

// Parents are built first because Parent takes the finished Class; the chain runs Object,
// Component, Behaviour, DurnexBehaviour.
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
    // The engine image has to be open before FindOpenImage can return it and Ticker can name its
    // parent.
    OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<Ticker>(image, "", "Ticker").Parent(durnexBehaviour).Method<&Ticker::Update>("Update").Build();
}

template<class T>
T* Make()
{
    // The object goes through ResetToDefaults before a caller sees it. The cast is unchecked and
    // relies on T::kClassID naming T's own class.
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

// The scene both sides work on. The constructor builds from the bottom up: memory and runtime,
// script images, class registration and message tables, then the script manager, and last the
// objects that need all of these.
struct World
{
    World()
    {
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        StartScriptingRuntime("Benchmark Domain");
        Durnex::DeclareImage("OrvelEngine.dll", &RegisterEngineImage);
        Durnex::DeclareImage("GameScripts.dll", &RegisterGameImage);
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        // The missing engine classes of this small image are logged on wake-up.
        TestSupport::LogCapture quiet;
        auto* manager = new DurnexManager(kMemManager, kCreateObjectDefault);
        manager->GetAssemblyNames().push_back("OrvelEngine.dll");
        manager->GetAssemblyNames().push_back("GameScripts.dll");
        SetManagerInContext(kDurnexManagerSlot, manager);
        manager->AwakeAfterLoad(kAwakeFromCode);

        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("GameScripts.dll"), "", "Ticker");
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        for (int i = 0; i < kBehaviours; ++i)
        {
            GameObject* gameObject = Make<GameObject>();
            gameObject->AddComponentInternal(Make<Transform>());
            DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
            // The script is set before the component joins its game object and is activated, so
            // the first Update pass meets a behaviour that has its script.
            behaviour->SetScript(script->GetInstanceID());
            gameObject->AddComponentInternal(behaviour);
            gameObject->Activate();
            // The script side is kept as plain pointers, while the native objects are owned by
            // their vector.
            behaviours.push_back(behaviour);
            natives.push_back(std::make_unique<DurnexBenchmarks::NativeTicker>());
        }
        // The first pass integrates the new behaviours and runs their first start.
        GetBehaviourManager().Update();
    }

    std::vector<DurnexBehaviour*> behaviours;
    // The same work behind a virtual call each, made through the base class.
    std::vector<std::unique_ptr<DurnexBenchmarks::NativeBehaviour>> natives;
};

World& TheWorld()
{
    // Built on the first call, which comes before any timing, and kept for later runs, so the tick
    // counters carry over from one run to the next.
    static World s_World;
    return s_World;
}

int64_t ScriptTicks(const World& world)
{
    int64_t sum = 0;
    // The cast holds because every behaviour in the world was given the Ticker script.
    for (const DurnexBehaviour* behaviour : world.behaviours)
        sum += static_cast<const Ticker*>(behaviour->GetInstance())->ticks;
    return sum;
}

int64_t NativeTicks(const World& world)
{
    int64_t sum = 0;
    for (const std::unique_ptr<DurnexBenchmarks::NativeBehaviour>& native : world.natives)
        sum += static_cast<const DurnexBenchmarks::NativeTicker&>(*native).ticks;
    return sum;
}

void BM_ScriptUpdatePass10k_VsVirtualCalls(benchmark::State& state)
{
    World& world = TheWorld();
    // The counters need not start at zero or be equal, as earlier runs and the setup pass may have
    // raised them, so each side is checked by its growth.
    const int64_t scriptTicksBefore = ScriptTicks(world);
    const int64_t nativeTicksBefore = NativeTicks(world);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds, [] { GetBehaviourManager().Update(); },
        [&] {
            for (const std::unique_ptr<DurnexBenchmarks::NativeBehaviour>& native : world.natives)
                native->Update();
            // Makes the compiler treat the increments as observed, so it cannot drop or merge them
            // across passes.
            benchmark::ClobberMemory();
        });
    // Both sides must have made one Update per component and iteration.
    const int64_t expected = static_cast<int64_t>(state.iterations()) * kBehaviours;
    // With 3 iterations each side must have grown by 3 * 10,000 = 30,000. A side that skipped
    // components would look faster than it is.
    if (ScriptTicks(world) - scriptTicksBefore != expected || NativeTicks(world) - nativeTicksBefore != expected)
        state.SkipWithError("a side did not make one Update per component");
    TestSupport::ReportAgainstBaseline(state, times, kBehaviours, 1e9, "script_ns", "virtual_ns");
}
// Manual time is needed because one iteration runs both sides, and the library's own clock would
// add them together.
BENCHMARK(BM_ScriptUpdatePass10k_VsVirtualCalls)->UseManualTime();
} // namespace
