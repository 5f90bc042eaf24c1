// The GUI's drawing costs on the headless device, each against a baseline
// timed alternately in the same run ("ratio" is measured over baseline):
// - 500 labels of a dynamic font (their layouts cached) against 500 plain
//   DrawGUITexture quads of the same rects. Target: <= 3;
// - a label's text layout as its draw asks for it, from the layout cache,
//   against the same text laid out afresh (the cache emptied first).
//   Target: <= 0.1;
// - the whole label drawn with its layout cached against the same label laid
//   out afresh: both pay the same draw on the device, so this ratio shows how
//   much of a label's cost the cache saves. Target: <= 0.1.
// The short per-label steps are timed 64 at a time, so the clock's own cost
// stays out of the figures.
#include <benchmark/benchmark.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUITexture.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextLayoutCache.h"
#include "Runtime/Text/FreeTypeLibrary.h"

namespace
{
// Fills 25 rows of 20 labels in the world below.
constexpr int kGUIDrawLabels = 500;

// The GUI's three built-in shaders, each one textured pass.
const char kGUIDrawBenchShader[] = "Shader \"Bench/GUI\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                                   " SubShader { Pass { Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n"
                                   " SetTexture [_MainTex] { combine texture * primary } } } }";

// T's class must be registered before this is called, as the object is created by class id and
// then cast without a check.
template<class T>
T* MakeGUIDrawObject()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

// The engine, font, quad texture and GUI state that the three benchmarks share. The constructor
// sets everything up once, outside the timed code, and leaves the GUI inside an open clip with a
// repaint event, so Label can be called directly.
struct GUIDrawWorld
{
    GUIDrawWorld()
    {
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        // The order matters: the classes are registered first, then the registration and init
        // passes run over them, and the objects below are created by class id only after that.
        RegisterBaseObjectClasses();
        RegisterDurnexClasses();
        RegisterShadersClasses();
        RegisterGraphicsClasses();
        RegisterTextClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        InitializeFreeType();
        // Being static, the device outlives the constructor that makes it active. It is also
        // finished before the world is, so at exit it is destroyed after the world.
        static NullGfxDevice device;
        SetActiveGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        Teolin::PropertySheet::InitGlobals();
        shader = MakeGUIDrawObject<Shader>();
        shader->SetScriptText(kGUIDrawBenchShader);
        s_Shader = shader;
        // The finder captures nothing and so reaches the shader through the static member. It
        // returns the same shader for every name asked for, and null for other classes.
        Shader::SetBuiltinResourceFinder([](ClassID classId, const char*) -> Object* {
            return classId == Shader::kClassID ? s_Shader : nullptr;
        });

        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto* fontTexture = MakeGUIDrawObject<Texture2D>();
        font = MakeGUIDrawObject<Font>();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->GetFontNames().push_back("Arial");
        font->GetFontData().assign(data.begin(), data.end());
        font->SetTexture(PPtr<Texture>(fontTexture));
        // Comes after the size, names, data and texture are set, so the font wakes up with all of
        // them in place.
        font->AwakeAfterLoad(kAwakeFromCode);

        quadTexture = MakeGUIDrawObject<Texture2D>();
        quadTexture->InitTexture(4, 4, RGBA32, 0, 1);
        // 4 by 4 pixels of four bytes make the 64 bytes, all 255, so the quad is opaque white.
        std::memset(quadTexture->GetRawImageData(), 255, 64);
        quadTexture->UpdateImageData();

        style.m_Font = font->GetInstanceID();
        style.m_States[0].m_TextColor = ColorRGBA(1, 1, 1, 1);
        // The letters repeat after 26 labels, so label 26 is "Label A" again and there are 26
        // different texts among the 500. Label 47 lies in column 7 of row 2, at (210, 40).
        for (int i = 0; i < kGUIDrawLabels; ++i)
        {
            texts.push_back(u"Label " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
            rects.push_back(Rectf(static_cast<float>(i % 20) * 30.0F, static_cast<float>(i / 20) * 20.0F, 30, 20));
        }
        NativeEvent& event = gui.GetCurrentEvent();
        gui.clipState.BeginOnGUI(event);
        // The clip is exactly the grid's size, 20 columns of 30 by 25 rows of 20, so no label
        // falls outside it.
        gui.clipState.Push(event, Rectf(0, 0, 600, 500), Vector2f(0, 0), Vector2f(0, 0), true);
        // Labels are drawn on repaint events, and every Label call reads this same event.
        event.type = kEventRepaint;
    }

    // The content is given a pointer into texts[i]. The strings are not changed after the
    // constructor, so the pointer stays valid for the whole run.
    void Label(int i)
    {
        content.text.Borrow(reinterpret_cast<const uint16_t*>(texts[i].data()), static_cast<int32_t>(texts[i].size()));
        GUIControls::DoLabel(gui, rects[i], content, style);
    }

    static Shader* s_Shader;
    Shader* shader = nullptr;
    Font* font = nullptr;
    Texture2D* quadTexture = nullptr;
    GUIState gui;
    GUIStyle style;
    GUIContent content;
    std::vector<std::u16string> texts;
    std::vector<Rectf> rects;
};
Shader* GUIDrawWorld::s_Shader = nullptr;

// Built by whichever benchmark runs first and then kept, so the layout cache may hold entries from
// an earlier benchmark. Each one therefore brings the cache into the state it needs before timing.
GUIDrawWorld& TheGUIDrawWorld()
{
    static GUIDrawWorld s_World;
    return s_World;
}

void BM_FiveHundredCachedLabels_VsFiveHundredQuads(benchmark::State& state)
{
    GUIDrawWorld& world = TheGUIDrawWorld();
    // An untimed round first, so that glyphs and layouts are made before the samples and the timed
    // labels find them cached.
    for (int i = 0; i < kGUIDrawLabels; ++i)
        world.Label(i);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kGUIDrawLabels; ++i)
                world.Label(i);
        },
        [&] {
            for (int i = 0; i < kGUIDrawLabels; ++i)
                DrawGUITexture(world.rects[i], world.quadTexture, PackedColorRGBA(255, 255, 255, 255), nullptr);
        });
    // The times are in seconds, and 1e9 with the label count turns them into nanoseconds per
    // label: 0.0005 s for 500 labels is 1000 ns each.
    TestSupport::ReportAgainstBaseline(state, times, kGUIDrawLabels, 1e9, "label_ns", "quad_ns");
}
// Manual time makes the library use the time reported to it; its own clock would count the
// baseline's runs as well.
BENCHMARK(BM_FiveHundredCachedLabels_VsFiveHundredQuads)->UseManualTime();

constexpr int kGUIDrawStepsPerSample = 64;

void BM_CachedLabelLayout_VsLabelLaidOutAfresh(benchmark::State& state)
{
    GUIDrawWorld& world = TheGUIDrawWorld();
    const PackedColorRGBA white(255, 255, 255, 255);
    // The arguments are the same on every call, so all requests ask for one layout and differ only
    // in whether the cache still holds it.
    auto request = [&] {
        world.content.text.Borrow(reinterpret_cast<const uint16_t*>(world.texts[0].data()),
                                  static_cast<int32_t>(world.texts[0].size()));
        TextLayout* layout = GUIStyle::RequestTextLayout(world.rects[0], world.content, world.font, world.style.m_Alignment,
                                                         false, true, white, 0, 0, 0);
        benchmark::DoNotOptimize(layout);
    };
    // Fills the cache, so that even the first timed sample on the cached side finds the layout.
    request();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int k = 0; k < kGUIDrawStepsPerSample; ++k)
                request();
        },
        [&] {
            for (int k = 0; k < kGUIDrawStepsPerSample; ++k)
            {
                // Clearing belongs inside the loop: done once before it, 63 of the 64 requests
                // would be cache hits. As the loop ends with a request, the cache is filled again
                // for the next cached sample. The cost of clearing counts towards the baseline.
                TextLayoutCache::Clear();
                request();
            }
        });
    TestSupport::ReportAgainstBaseline(state, times, kGUIDrawStepsPerSample, 1e9, "cached_ns", "fresh_ns");
}
BENCHMARK(BM_CachedLabelLayout_VsLabelLaidOutAfresh)->UseManualTime();

void BM_CachedLabel_VsLabelLaidOutAfresh(benchmark::State& state)
{
    GUIDrawWorld& world = TheGUIDrawWorld();
    // Draws the label once untimed, so its layout and glyphs exist before the first sample.
    world.Label(0);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int k = 0; k < kGUIDrawStepsPerSample; ++k)
                world.Label(0);
        },
        [&] {
            for (int k = 0; k < kGUIDrawStepsPerSample; ++k)
            {
                // Only the layout cache is emptied, and the draw that follows refills it for the
                // cached side.
                TextLayoutCache::Clear();
                world.Label(0);
            }
        });
    TestSupport::ReportAgainstBaseline(state, times, kGUIDrawStepsPerSample, 1e9, "cached_ns", "fresh_ns");
}
BENCHMARK(BM_CachedLabel_VsLabelLaidOutAfresh)->UseManualTime();
} // namespace
