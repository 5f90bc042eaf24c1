// One frame of a script OnGUI with 50 buttons (its layout, input and repaint
// passes: BeginGUI, the buttons through the script GUI with their texts in
// the shared content, EndGUI) against the same 50 native button calls made
// directly in the same three passes. Both draw with one style whose font
// is a bitmap test font; there is no graphics device, so the repaint picks
// the state and lays the text out (from the cache) without drawing.
//
// And one frame of a script OnGUI with 20 horizontal scrollbars against one
// with 20 buttons, both in the same three passes in a skin of their own (the
// scrollbars find their thumb and buttons in it by name); the press lands
// on a scrollbar's track and a button. Target: <= 3. The same passes
// without controls give what both share.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kButtons = 50;
constexpr int32_t kOwner = 1234;

struct ButtonFrameEngine
{
    Ref<E::GUIStyle> style;
    Ref<E::Font> font;
    std::vector<Ref<System::String>> texts;
    std::vector<E::Rect> rects;
    // The native side's contents, made once like the script texts.
    std::vector<GUIContent> contents;
    ObjectGUIState scriptIds;
    ObjectGUIState nativeIds;
    std::vector<Durnex::GCHandle> kept;
    int clicks = 0;

    ButtonFrameEngine() : contents(kButtons)
    {
        // The player's start: every script call registered (the layout pass
        // reads the screen), the GUI state and the screen made.
        PlayerScriptStartup::Start();
        E::Event::Internal_MakeMasterEventCurrent();

        font = MakeBitmapTestFont();
        Keep(font.Get());
        style = Durnex::New<E::GUIStyle>();
        Keep(style.Get());
        Record().m_Font = GetScriptObjectInstanceId(font.Get());
        for (int i = 0; i < kButtons; ++i)
        {
            const std::string text = "Button " + std::to_string(i);
            texts.push_back(Durnex::NewString(text.c_str()));
            Keep(texts.back().Get());
            UTF16String::FromUtf8(contents[static_cast<size_t>(i)].text, text.c_str());
            rects.push_back(E::Rect{10.0F + static_cast<float>(i % 5) * 120.0F, 10.0F + static_cast<float>(i / 5) * 40.0F, 110.0F, 30.0F});
        }
    }

    ::GUIStyle& Record() { return *static_cast<::GUIStyle*>(style->m_Ptr); }
    void Keep(System::Object* object) { kept.push_back(Durnex::NewHandle(object)); }

    // The frame's three events; the press lands on button 27.
    static void SetEvent(int64_t type)
    {
        NativeEvent& event = GetGUIState().GetCurrentEvent();
        event.type = type;
        event.mousePosition = Vector2f(10.0F + 2 * 120.0F + 20.0F, 10.0F + 5 * 40.0F + 10.0F);
    }
};

ButtonFrameEngine& Engine()
{
    static ButtonFrameEngine s_Engine;
    return s_Engine;
}

constexpr int64_t kFrameEvents[] = {kEventLayout, kEventMouseDown, kEventRepaint};

void BM_ScriptOnGUIWithFiftyButtons(benchmark::State& state)
{
    ButtonFrameEngine& engine = Engine();
    GUIState& gui = GetGUIState();
    for (auto _ : state)
    {
        for (int64_t type : kFrameEvents)
        {
            ButtonFrameEngine::SetEvent(type);
            gui.BeginOnGUI(engine.scriptIds);
            E::GUIUtility::BeginGUI(0, kOwner, 1);
            for (int i = 0; i < kButtons; ++i)
                if (E::GUI::ButtonWithContent(engine.rects[static_cast<size_t>(i)],
                                              E::GUIContent::ScratchText(engine.texts[static_cast<size_t>(i)]), engine.style))
                    ++engine.clicks;
            E::GUIUtility::EndGUI(1);
            gui.EndOnGUI();
        }
        GetGUIIDState().hotControl = 0;
        // The player's safe point at the end of the frame, where what the
        // scripts left to be finalized is finalized.
        Durnex::RunPendingFinalizers();
    }
    benchmark::DoNotOptimize(engine.clicks);
    FinalizeCaseGarbage();
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_ScriptOnGUIWithFiftyButtons);

void BM_NativeFiftyButtons(benchmark::State& state)
{
    ButtonFrameEngine& engine = Engine();
    GUIState& gui = GetGUIState();
    const ::GUIStyle& record = engine.Record();
    for (auto _ : state)
    {
        for (int64_t type : kFrameEvents)
        {
            ButtonFrameEngine::SetEvent(type);
            gui.BeginOnGUI(engine.nativeIds);
            for (int i = 0; i < kButtons; ++i)
            {
                const E::Rect& r = engine.rects[static_cast<size_t>(i)];
                if (GUIControls::DoButton(gui, Rectf(r.x, r.y, r.width, r.height), engine.contents[static_cast<size_t>(i)], record))
                    ++engine.clicks;
            }
            gui.EndOnGUI();
        }
        GetGUIIDState().hotControl = 0;
    }
    benchmark::DoNotOptimize(engine.clicks);
    state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_NativeFiftyButtons);

constexpr int kBars = 20;

// The skin both twenty-control frames run in: a "bar" scrollbar with its
// 15-pixel buttons and thumb, and the button style of the frames above.
struct BarFrameEngine
{
    Ref<E::GUISkin> skin;
    Ref<E::GUIStyle> bar;
    std::vector<E::Rect> rects;
    std::vector<float> values;
    std::vector<Durnex::GCHandle> kept;

    BarFrameEngine()
    {
        ButtonFrameEngine& buttons = Engine();
        const char* const names[] = {"bar", "barthumb", "barleftbutton", "barrightbutton"};
        Ref<E::GUISkin::StyleArray> styles = E::GUISkin::StyleArray::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
            style->set_name(Durnex::NewString(names[i]));
            auto& record = *static_cast<::GUIStyle*>(style->m_Ptr);
            record.m_FixedHeight = i == 0 ? 15.0F : 0.0F;
            record.m_FixedWidth = i == 0 ? 0.0F : 15.0F;
            (*styles)[i] = style;
        }
        bar = (*styles)[0];
        skin = E::ScriptableObject::CreateInstance<E::GUISkin>();
        skin->set_customStyles(styles);
        skin->set_button(buttons.style);
        kept.push_back(Durnex::NewHandle(skin.Get()));
        kept.push_back(Durnex::NewHandle(bar.Get()));
        for (int i = 0; i < kBars; ++i)
        {
            rects.push_back(E::Rect{10.0F + static_cast<float>(i % 4) * 150.0F, 10.0F + static_cast<float>(i / 4) * 40.0F, 140.0F, 15.0F});
            values.push_back(static_cast<float>(i));
        }
    }

    // The press lands 40 pixels into bar 9's track, and on button 9.
    static void SetEvent(int64_t type)
    {
        NativeEvent& event = GetGUIState().GetCurrentEvent();
        event.type = type;
        event.mousePosition = Vector2f(10.0F + 1 * 150.0F + 40.0F, 10.0F + 2 * 40.0F + 7.0F);
    }

    // One frame of OnGUI passes whose body is `controls`.
    template<class Controls>
    void Frame(ObjectGUIState& ids, Controls controls)
    {
        GUIState& gui = GetGUIState();
        for (int64_t type : kFrameEvents)
        {
            SetEvent(type);
            gui.BeginOnGUI(ids);
            E::GUIUtility::BeginGUI(0, kOwner, 1);
            E::GUI::set_activeSkin(skin);
            controls();
            E::GUIUtility::EndGUI(1);
            gui.EndOnGUI();
        }
        GetGUIIDState().hotControl = 0;
        // The player's safe point at the end of the frame.
        Durnex::RunPendingFinalizers();
    }
};

BarFrameEngine& Bars()
{
    static BarFrameEngine s_Bars;
    return s_Bars;
}

// The frames are timed in turn in every iteration (scrollbars, buttons, no
// controls, the first of them moving on by one each iteration), so that all
// three see the same machine: "ratio" is the scrollbar frame over the
// button frame; "controls_ratio" the same less the frame without controls
// (what the controls themselves cost, no target). Scrollbars and script
// texts allocate on the collected heap, whose full collection takes a fraction of a
// millisecond here: one runs untimed every 64 iterations, followed by an untimed round
// of the frames (the collection's walk leaves the caches cold), so that the
// frames' few allocations stay below the collector's next trigger and no
// frame pays for what the others left.
void BM_TwentyScrollbarFrame_VsTwentyButtonFrame(benchmark::State& state)
{
    BarFrameEngine& bars = Bars();
    ButtonFrameEngine& buttons = Engine();
    ObjectGUIState ids[3];
    auto frame = [&](int kind) {
        bars.Frame(ids[kind], [&] {
            for (int i = 0; i < kBars; ++i)
            {
                const E::Rect& rect = bars.rects[static_cast<size_t>(i)];
                if (kind == 0)
                {
                    float& value = bars.values[static_cast<size_t>(i)];
                    value = E::GUI::ScrollbarAcross(rect, value, 10.0F, 0.0F, 100.0F, bars.bar);
                }
                else if (kind == 1 &&
                         E::GUI::ButtonWithContent(rect, E::GUIContent::ScratchText(buttons.texts[static_cast<size_t>(i)]),
                                                   buttons.style))
                    ++buttons.clicks;
            }
        });
        // The paging press moved bar 9: back where it was.
        bars.values[9] = 9.0F;
    };
    double seconds[3] = {0, 0, 0};
    int64_t allocations = 0;
    int64_t iteration = 0;
    for (auto _ : state)
    {
        if (iteration % 64 == 0)
        {
            Durnex::CollectGarbage();
            for (int kind = 0; kind < 3; ++kind)
                frame(kind);
        }
        const int64_t before = Durnex::AllocationCount();
        for (int step = 0; step < 3; ++step)
        {
            const int kind = static_cast<int>((iteration + step) % 3);
            const double start = TestSupport::ThreadSeconds();
            frame(kind);
            const double took = TestSupport::ThreadSeconds() - start;
            seconds[kind] += took;
            if (kind == 0)
                state.SetIterationTime(took);
        }
        allocations += Durnex::AllocationCount() - before;
        ++iteration;
    }
    benchmark::DoNotOptimize(bars.values.data());
    benchmark::DoNotOptimize(buttons.clicks);
    FinalizeCaseGarbage();
    const double frames = static_cast<double>(state.iterations());
    state.counters["scrollbars_ns"] = frames > 0 ? seconds[0] / frames * 1e9 : 0;
    state.counters["buttons_ns"] = frames > 0 ? seconds[1] / frames * 1e9 : 0;
    state.counters["no_controls_ns"] = frames > 0 ? seconds[2] / frames * 1e9 : 0;
    state.counters["ratio"] = TestSupport::Ratio(seconds[0], seconds[1]);
    state.counters["controls_ratio"] = TestSupport::Ratio(seconds[0] - seconds[2], seconds[1] - seconds[2]);
    state.counters["heap_allocations"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_TwentyScrollbarFrame_VsTwentyButtonFrame)->UseManualTime();
} // namespace
