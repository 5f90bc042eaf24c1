// A text generator's cache hit against a fresh generation of the same
// 200-character text, and key-down events made from 10,000 named key
// descriptions against as many lookups of the names in a plain dictionary:
// the lookups alone, and the lookups with the same work around them (a
// key-down event made for each, its key code set, its record freed by the
// frame's finalizers).
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "Runtime/IMGUI/GUIEventScriptCalls.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextScriptCalls.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/TextGenerator.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// The twenty names below are dealt out in turn, so each one comes up 500 times per pass.
constexpr int kDescriptions = 10000;
// Names of the key table, as scripts write them.
const char* const kKeyNames[] = {"up", "down", "left", "right", "home", "end", "page up", "page down", "f1", "f5", "f12",
                                 "return", "space", "escape", "tab", "backspace", "delete", "insert", "[+]", "[enter]"};

// Start-up and script objects shared by the cases in this file, built once and held for the life
// of the process. The constructor's order matters: the runtime, its image and the internal calls
// come first, as everything after them makes or uses script objects.
struct TextEventEngine
{
    Ref<E::TextGenerator> generator;
    Ref<E::Font> font;
    Ref<System::String> text;
    E::TextSettingsRecord settings{};
    // Each name's position in kKeyNames: "up" gives 0, "[enter]" gives 19.
    Ref<E::Event::KeyNameTable> plainTable;
    // The names' key codes, as the descriptions give them.
    Ref<E::Event::KeyNameTable> plainKeyCodes;
    // Handles that are not released, so the objects above outlive every collection between cases.
    std::vector<Durnex::GCHandle> kept;

    TextEventEngine()
    {
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        RegisterTextClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}});
        RegisterEngineBindings();
        RegisterTextInternalCalls();
        RegisterGUIEventInternalCalls();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});

        font = MakeBitmapTestFont();
        Keep(font.Get());

        // The phrase has 16 characters: twelve rounds give 192, the thirteenth 208, and the resize
        // cuts that to exactly 200.
        std::string words;
        while (words.size() < 200)
            words += "quick brown fox ";
        words.resize(200);
        text = Durnex::NewString(words.c_str());
        Keep(text.Get());
        settings.font = font;
        settings.color = E::Color{1.0F, 1.0F, 1.0F, 1.0F};
        settings.scaleFactor = 1.0F;
        settings.lineSpacing = 1.0F;
        settings.generationExtents = E::Vector2{400.0F, 400.0F};
        generator = Durnex::New<E::TextGenerator>(200);
        Keep(generator.Get());

        plainTable = Durnex::New<E::Event::KeyNameTable>(49);
        Keep(plainTable.Get());
        int32_t entry = 0;
        plainKeyCodes = Durnex::New<E::Event::KeyNameTable>(49);
        Keep(plainKeyCodes.Get());
        for (const char* name : kKeyNames)
        {
            plainTable->Add(Durnex::NewString(name), entry++);
            // The code is taken from the event path itself, so both key-down cases set the same
            // codes and their times can be compared.
            const E::KeyCode keyCode = E::Event::FromKeyDescription(Durnex::NewString(name))->get_keyCode();
            plainKeyCodes->Add(Durnex::NewString(name), static_cast<int32_t>(keyCode));
        }
        // The loop above made an event per name; finalizers already pending from them run here and
        // not in the first timed frame.
        Durnex::RunPendingFinalizers();
    }

    void Keep(System::Object* object) { kept.push_back(Durnex::NewHandle(object)); }
};

// Built at the first call. The cases call it before their timed loops, so the start-up is not
// measured.
TextEventEngine& Engine()
{
    static TextEventEngine s_Engine;
    return s_Engine;
}

// The 10,000 key descriptions, made for one run of a case and released at
// its end, so that the later benchmarks' collections do not find them live.
struct KeyDescriptions
{
    std::vector<Ref<System::String>> descriptions;
    std::vector<Durnex::GCHandle> kept;

    // Calls Engine() first because NewString needs the started runtime, and a case that only uses
    // this type may be the first to run.
    KeyDescriptions()
    {
        Engine();
        for (int i = 0; i < kDescriptions; ++i)
        {
            // The remainder walks the names in a circle: descriptions 0, 20 and 40 are "up", 19
            // and 39 are "[enter]".
            descriptions.push_back(Durnex::NewString(kKeyNames[i % (sizeof(kKeyNames) / sizeof(kKeyNames[0]))]));
            kept.push_back(Durnex::NewHandle(descriptions.back().Get()));
        }
    }
    ~KeyDescriptions()
    {
        ReleaseCaseHandles(kept);
    }
    // A copy would hold the same handles and release them a second time.
    KeyDescriptions(const KeyDescriptions&) = delete;
    KeyDescriptions& operator=(const KeyDescriptions&) = delete;
};

// The untimed GenerateAlways fills the generator with this text and these settings, so even the
// first timed GenerateIfChanged finds nothing changed.
void BM_TextGeneratorCacheHit(benchmark::State& state)
{
    TextEventEngine& engine = Engine();
    engine.generator->GenerateAlways(engine.text, engine.settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.generator->GenerateIfChanged(engine.text, engine.settings));
}
BENCHMARK(BM_TextGeneratorCacheHit);

// Takes the same generator, text and settings as the cache hit, so the two times differ only by
// the work that the hit saves.
void BM_TextGeneratorFreshGeneration(benchmark::State& state)
{
    TextEventEngine& engine = Engine();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.generator->GenerateAlways(engine.text, engine.settings));
}
BENCHMARK(BM_TextGeneratorFreshGeneration);

void BM_EventFromKeyDescription(benchmark::State& state)
{
    // Made before the loop, so creating the 10,000 strings is not part of the time.
    const KeyDescriptions keys;
    for (auto _ : state)
    {
        for (const Ref<System::String>& description : keys.descriptions)
            benchmark::DoNotOptimize(E::Event::FromKeyDescription(description).Get());
        // As a frame of the player does: the events' records go.
        Durnex::RunPendingFinalizers();
    }
    // Counts descriptions and not passes, so the rate reported is per event made.
    state.SetItemsProcessed(state.iterations() * kDescriptions);
}
BENCHMARK(BM_EventFromKeyDescription);

// The lookups alone: no event is made, so there are no finalizers to run inside the loop.
void BM_KeyNamePlainDictionaryLookup(benchmark::State& state)
{
    TextEventEngine& engine = Engine();
    const KeyDescriptions keys;
    for (auto _ : state)
    {
        for (const Ref<System::String>& description : keys.descriptions)
        {
            // No stored position is -1, so the value shows a miss; passing it on below keeps the
            // compiler from dropping the lookup's result.
            int32_t entry = -1;
            benchmark::DoNotOptimize(engine.plainTable->TryGetValue(description, entry));
            benchmark::DoNotOptimize(entry);
        }
    }
    state.SetItemsProcessed(state.iterations() * kDescriptions);
}
BENCHMARK(BM_KeyNamePlainDictionaryLookup);

// Does the event work of BM_EventFromKeyDescription but finds the code with one dictionary lookup.
// The gap between the two is the cost of reading the description.
void BM_KeyDownEventFromPlainDictionaryLookup(benchmark::State& state)
{
    TextEventEngine& engine = Engine();
    const KeyDescriptions keys;
    for (auto _ : state)
    {
        for (const Ref<System::String>& description : keys.descriptions)
        {
            Ref<E::Event> event = Durnex::New<E::Event>();
            event->set_type(E::EventType::KeyDown);
            int32_t keyCode = 0;
            // Every description comes from kKeyNames, which filled this table, so the lookup
            // succeeds each time and the key code is always set.
            if (engine.plainKeyCodes->TryGetValue(description, keyCode))
                event->set_keyCode(static_cast<E::KeyCode>(keyCode));
            benchmark::DoNotOptimize(event.Get());
        }
        // Inside the timed loop, as in BM_EventFromKeyDescription, so that both cases pay for
        // releasing their events.
        Durnex::RunPendingFinalizers();
    }
    state.SetItemsProcessed(state.iterations() * kDescriptions);
}
BENCHMARK(BM_KeyDownEventFromPlainDictionaryLookup);
} // namespace
