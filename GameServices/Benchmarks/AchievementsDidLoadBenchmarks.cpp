// A 1000-entry "achievementsDidLoad" answer through the receiver's handler
// (parse, one record per entry, the event raised to one subscriber) against
// parsing the same JSON alone. "ratio" is the handler over the parse.
#include <benchmark/benchmark.h>
#include <string>
#include "GameServices/GameCenterManager.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/PlayerModules.h"
#include "ScriptAPI/ScriptBinding.h"

namespace
{
using namespace GameCenter;

// Running total over all calls of the handler. It is not set back between repetitions, so a reader
// has to compare it with a value taken beforehand.
int s_Received = 0;
void OnAchievements(Durnex::Ref<ScriptList<Durnex::Ref<GameCenterAchievementRecord>>> list)
{
    // Adds the size of the list rather than 1, so the total shows that the records arrived and not
    // just that the event was raised.
    s_Received += list->get_Count();
}

std::string ThousandAchievements()
{
    std::string text = "[";
    for (int i = 0; i < 1000; ++i)
    {
        // The comma goes before each entry but the first, which leaves no trailing comma in the
        // array.
        if (i > 0)
            text += ",";
        // Entry 0 is completed with percent 0, entry 100 is not completed with percent 100, and
        // entry 101 starts again at 0. The .25 makes every date a fractional number, so the parser
        // does not see whole numbers only.
        text += R"({"identifier":"orvel.achievement.)" + std::to_string(i) + R"(","completed":)" + (i % 3 == 0 ? "true" : "false") +
                R"(,"hidden":false,"lastReportedDate":)" + std::to_string(1500000000 + i) + R"(.25,"percentComplete":)" +
                std::to_string(i % 101) + "}";
    }
    return text + "]";
}

// The engine's own script image with its calls: the receiver is a script
// component, whose constructor reaches the engine.
void RegisterEngineImage(Durnex::Image* image)
{
    RegisterEngineScriptImage(image);
    RegisterEngineInternalCalls();
    RegisterPlayerInternalCalls();
}

struct World
{
    World()
    {
        // The order matters from here on: memory and runtime come up first, then the classes, then
        // the script domain. Both images are declared before the manager that lists them by name
        // is woken.
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        StartScriptingRuntime("Benchmark Domain");
        Durnex::DeclareImage("OrvelEngine.dll", &RegisterEngineImage);
        Durnex::DeclareImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
        {
            TestSupport::LogCapture quiet;
            auto* manager = new DurnexManager(kMemManager, kCreateObjectDefault);
            manager->GetAssemblyNames().push_back("OrvelEngine.dll");
            manager->GetAssemblyNames().push_back(kGameServicesImageName);
            SetManagerInContext(kDurnexManagerSlot, manager);
            manager->AwakeAfterLoad(kAwakeFromCode);
        }
        text = ThousandAchievements();
        payload = Durnex::NewString(text.c_str());
        // Subscribed directly: the receiver object itself is not needed to
        // call its handler.
        GameCenterManager::achievementsLoadedEvent.Add(Durnex::Delegate<AchievementListEvent>::Create<&OnAchievements>());
        // Made last, once the images are loaded, because its constructor needs them.
        receiver = Durnex::New<GameCenterManager>();
    }

    // The same JSON twice: as plain bytes for the parse alone, and as the script string the
    // handler takes. Both benchmarks must work on equal input for the ratio to mean anything.
    std::string text;
    Durnex::Ref<String> payload;
    Durnex::Ref<GameCenterManager> receiver;
};

World& TheWorld()
{
    // Built once, by whichever benchmark asks first. Both ask before their timed loop, so the
    // start-up is in neither measurement.
    static World s_World;
    return s_World;
}

void BM_JsonParseAlone(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        // A fresh value in each round, so building and destroying the parsed tree are both timed,
        // as they are inside the handler.
        JsonValue value;
        bool parsed = ParseJson(world.text, &value, nullptr);
        benchmark::DoNotOptimize(parsed);
        benchmark::DoNotOptimize(value.items.size());
    }
}
BENCHMARK(BM_JsonParseAlone)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_AchievementsDidLoadHandler(benchmark::State& state)
{
    World& world = TheWorld();
    const int receivedBefore = s_Received;
    for (auto _ : state)
        world.receiver->achievementsDidLoad(world.payload);
    benchmark::DoNotOptimize(s_Received);
    // With 50 iterations the total must have grown by exactly 50000. A handler that stopped early
    // would look fast, so the run is marked as an error instead.
    if (s_Received - receivedBefore != 1000 * static_cast<int>(state.iterations()))
        state.SkipWithError("the handler did not raise a thousand records a call");
}
BENCHMARK(BM_AchievementsDidLoadHandler)->Unit(benchmark::kMicrosecond)->Repetitions(5);
} // namespace

int main(int argc, char** argv)
{
    // The library adds "/repeats:5" to a benchmark's name because of Repetitions(5). If that count
    // changes above, these two names must change with it or they match nothing.
    return TestSupport::RunBenchmarksWithRatios(
        argc, argv, {{"achievementsDidLoad handler over JSON parse", "BM_AchievementsDidLoadHandler/repeats:5", "BM_JsonParseAlone/repeats:5"}});
}
