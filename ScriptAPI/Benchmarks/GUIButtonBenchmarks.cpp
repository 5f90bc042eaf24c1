// One frame of a script OnGUI with 50 buttons (its layout, input and repaint
// passes: BeginGUI, the buttons through the script GUI with their texts in
// the shared content, EndGUI) against the same 50 native button calls made
// directly in the same three passes. Both draw with one style whose font
// is a bitmap test font; there is no graphics device, so the repaint picks
// the state and lays the text out (from the cache) without drawing.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventScriptCalls.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextScriptCalls.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"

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
        RuntimeInitialize();
        RecordMainThread();
        DurnexTest::RegisterFixtureClasses();
        RegisterTextClasses();
        CallAllClassRegistrations();
        DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineScriptImage}});
        RegisterEngineBindings();
        RegisterTextInternalCalls();
        RegisterGUIEventInternalCalls();
        RegisterIMGUIInternalCalls();
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        CreateGUIState();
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
    }
    benchmark::DoNotOptimize(engine.clicks);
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
} // namespace
