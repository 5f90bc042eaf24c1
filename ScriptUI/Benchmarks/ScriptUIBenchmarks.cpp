// The script UI's containers and rebuild pass against their baselines, on the
// player's start-up with the UI image:
// - random add, remove and contains on a 10,000-item indexed list against a
//   std::vector searched linearly (the same operations in the same order;
//   both remove by moving the last item into the hole);
// - 5,000 graphics of one canvas, each marked dirty ten times (in ten sweeps
//   over all of them, or ten times in a row) and then rebuilt by the
//   pre-render pass, against each marked once and rebuilt (also timed in
//   turn in one benchmark, whose ratio is the figure: target <= 1.3);
// - 100 idle passes (nothing queued), whose collected-heap allocations are
//   counted (they must be none);
// - the fill of a tiled image of 100 x 100 tiles against a graphic that
//   fills the same 10,000 quads on a plain grid (both into one pre-sized
//   list, cleared before each fill);
// - 200 texts of 200 characters in DejaVu Sans, each given a new colour and
//   rebuilt by the pre-render pass, against each given a new string of the
//   same characters and rebuilt (the colours and strings alternate, so
//   every pass changes every text; same marks, same pass, same vertex
//   counts: only the layout differs);
// - the graphic raycaster over 2,000 graphics of an overlay canvas for 100
//   pointer casts, against the rect-containment loop alone over the same
//   graphics and points;
// - 1,000 click dispatches a frame for 100 frames after a warm-up, whose
//   collected-heap allocations are counted (they must be none);
// - one frame of navigation among 1,000 enabled selectables (a move in each
//   of the four directions from the selected one, each scoring every
//   candidate through its transform and rect), against a plain loop over
//   the selectables that reads each one's position from its transform and
//   scores it the same way from the same start points (target <= 2x); the
//   same loop over the centres read once into an array beside them, which
//   no search can do for positions that may have moved since.
// - a layout pass over a vertical group of 1,000 rows (each with a layout
//   element) after the group's width changed, against setting the same
//   1,000 rects to the same places directly after the same width change
//   (also timed in turn in one benchmark, whose ratio is the figure:
//   target <= 4).
// - 1,000 characters typed one by one into a focused single-line input field
//   (each validated, inserted and shown by a label refresh, which lays the
//   whole content out and fits the window around the caret), against the
//   text generator alone laying the growing text out 1,000 times with the
//   same settings (timed in turn in one benchmark, whose ratio is the
//   figure: target <= 1.5).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutGroups.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/IndexedList.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int32_t kListItems = 10000;
constexpr int32_t kListOperations = 20000;
constexpr int32_t kBenchGraphics = 5000;

class BenchGraphic : public ScriptUI::UIMaskableGraphic
{
public:
    void ctor() { UIMaskableGraphic::ctor(); }
};

// 100 x 100 plain quads over its rect, each built from the template vertex.
class GridGraphic : public ScriptUI::UIMaskableGraphic
{
public:
    void ctor() { UIMaskableGraphic::ctor(); }
    void FillVertices(Ref<ScriptUI::VertexList> vertices) override
    {
        const E::Rect r = PixelSnappedRect();
        const float w = r.width / 100.0F;
        const float h = r.height / 100.0F;
        const E::Color32 colour = E::Color32::FromColor(color);
        for (int32_t row = 0; row < 100; ++row)
            for (int32_t column = 0; column < 100; ++column)
            {
                const float x0 = r.x + w * static_cast<float>(column);
                const float y0 = r.y + h * static_cast<float>(row);
                const float corners[4][2] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
                for (const auto& corner : corners)
                {
                    E::UIVertex vertex = E::UIVertex::get_simpleVert();
                    vertex.color = colour;
                    vertex.position = E::Vector3{corner[0], corner[1], 0.0F};
                    vertex.uv0 = E::Vector2{corner[0] / r.width, corner[1] / r.height};
                    vertices->Add(vertex);
                }
            }
    }
};

// Counts the clicks it takes.
class ClickCounter : public ScriptUI::UIComponentBase, public ScriptUI::IPressClickReceiver
{
public:
    int64_t clicks;
    void ctor() { UIComponentBase::ctor(); }
    void OnPressClick(Ref<ScriptUI::PointerEventInfo>) override { ++clicks; }
};

void RegisterBenchImage(Durnex::Image* image)
{
    RegisterScriptUIScriptImage(image);
    Durnex::ClassBuilder<ClickCounter>(image, "", "ClickCounter")
        .Parent(Durnex::FindClass(image, kScriptUINamespace, "UIComponentBase"))
        .Implements(ScriptUI::UIEventDispatch::ReceiverClass(ScriptUI::UIHandlerKind::PressClick))
        .Constructor<&ClickCounter::ctor>()
        .Build();
    Durnex::ClassBuilder<GridGraphic>(image, "", "GridGraphic")
        .Parent(Durnex::FindClass(image, kScriptUINamespace, "UIMaskableGraphic"))
        .Constructor<&GridGraphic::ctor>()
        .Build();
    Durnex::ClassBuilder<BenchGraphic>(image, "", "BenchGraphic")
        .Parent(Durnex::FindClass(image, kScriptUINamespace, "UIMaskableGraphic"))
        .Constructor<&BenchGraphic::ctor>()
        .Build();
}

enum class ListOperation : uint8_t
{
    Add,
    Remove,
    Contains,
};
struct ListStep
{
    ListOperation operation;
    int32_t item;
};

// The engine, 10,000 plain script objects and one operation sequence, and a
// canvas with 5,000 graphics, alive for the whole process.
struct UIBenchEngine
{
    std::vector<System::Object*> items;
    std::vector<ListStep> steps;
    std::vector<Ref<BenchGraphic>> graphics;

    UIBenchEngine()
    {
        PlayerScriptStartup::Start(kScriptUIImageName, &RegisterBenchImage);
        BuildMessageHandlerTables();
        for (int32_t i = 0; i < kListItems; ++i)
        {
            Ref<ScriptUI::StencilMaterialEntry> item = Durnex::New<ScriptUI::StencilMaterialEntry>();
            Durnex::NewHandle(item.Get());
            items.push_back(item.Get());
        }
        std::mt19937 random(1234);
        std::uniform_int_distribution<int32_t> which(0, kListItems - 1);
        std::uniform_int_distribution<int32_t> kind(0, 2);
        for (int32_t i = 0; i < kListOperations; ++i)
            steps.push_back({static_cast<ListOperation>(kind(random)), which(random)});

        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("Canvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        for (int32_t i = 0; i < kBenchGraphics; ++i)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Graphic"));
            holder->AddComponent<E::RectTransform>();
            holder->get_transform()->SetParent(canvas->get_transform());
            Ref<BenchGraphic> graphic = holder->AddComponent<BenchGraphic>();
            Durnex::NewHandle(graphic.Get());
            graphics.push_back(graphic);
        }
        E::Canvas::SendWillRenderCanvases();
    }
};

UIBenchEngine& Engine()
{
    static UIBenchEngine s_Engine;
    return s_Engine;
}

using ObjectList = ScriptUI::IndexedList<Ref<System::Object>>;

// Half of the items are stored before the run.
void BM_IndexedListRandomOperations10000(benchmark::State& state)
{
    UIBenchEngine& engine = Engine();
    Ref<ObjectList> list = Durnex::New<ObjectList>();
    Durnex::NewHandle(list.Get());
    int64_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        list->Clear();
        for (int32_t i = 0; i < kListItems; i += 2)
            list->Add(Ref<System::Object>(engine.items[i]));
        state.ResumeTiming();
        for (const ListStep& step : engine.steps)
        {
            Ref<System::Object> item(engine.items[step.item]);
            switch (step.operation)
            {
            case ListOperation::Add: list->Add(item); break;
            case ListOperation::Remove: list->Remove(item); break;
            case ListOperation::Contains: found += list->Contains(item) ? 1 : 0; break;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kListOperations);
}
BENCHMARK(BM_IndexedListRandomOperations10000)->Unit(benchmark::kMillisecond);

void BM_VectorLinearSearchRandomOperations10000(benchmark::State& state)
{
    UIBenchEngine& engine = Engine();
    std::vector<System::Object*> list;
    list.reserve(kListItems);
    int64_t found = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        list.clear();
        for (int32_t i = 0; i < kListItems; i += 2)
            list.push_back(engine.items[i]);
        state.ResumeTiming();
        for (const ListStep& step : engine.steps)
        {
            System::Object* item = engine.items[step.item];
            auto at = std::find(list.begin(), list.end(), item);
            switch (step.operation)
            {
            case ListOperation::Add:
                if (at == list.end())
                    list.push_back(item);
                break;
            case ListOperation::Remove:
                if (at != list.end())
                {
                    *at = list.back();
                    list.pop_back();
                }
                break;
            case ListOperation::Contains: found += at != list.end() ? 1 : 0; break;
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kListOperations);
}
BENCHMARK(BM_VectorLinearSearchRandomOperations10000)->Unit(benchmark::kMillisecond);

// Sweeps: every graphic is marked once per sweep, as ten scripts that each
// touch all of them would; bursts: each graphic is marked its number of times
// in a row, as one script setting several properties of it would.
enum class MarkOrder : uint8_t
{
    Sweeps,
    Bursts,
};
void MarkAndRebuild(benchmark::State& state, int marks, MarkOrder order = MarkOrder::Sweeps)
{
    UIBenchEngine& engine = Engine();
    for (auto _ : state)
    {
        if (order == MarkOrder::Sweeps)
        {
            for (int mark = 0; mark < marks; ++mark)
                for (const Ref<BenchGraphic>& graphic : engine.graphics)
                    graphic->MarkVerticesDirty();
        }
        else
        {
            for (const Ref<BenchGraphic>& graphic : engine.graphics)
                for (int mark = 0; mark < marks; ++mark)
                    graphic->MarkVerticesDirty();
        }
        E::Canvas::SendWillRenderCanvases();
    }
    if (ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count() != 0)
        state.SkipWithError("the pass left graphics queued");
    state.SetItemsProcessed(state.iterations() * kBenchGraphics);
}
void BM_Graphics5000MarkedTenTimesAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 10); }
BENCHMARK(BM_Graphics5000MarkedTenTimesAndRebuilt)->Unit(benchmark::kMillisecond);
void BM_Graphics5000MarkedTenTimesInARowAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 10, MarkOrder::Bursts); }
BENCHMARK(BM_Graphics5000MarkedTenTimesInARowAndRebuilt)->Unit(benchmark::kMillisecond);
void BM_Graphics5000MarkedOnceAndRebuilt(benchmark::State& state) { MarkAndRebuild(state, 1); }
BENCHMARK(BM_Graphics5000MarkedOnceAndRebuilt)->Unit(benchmark::kMillisecond);

// The ten sweeps and the single mark, each followed by the rebuild, timed in
// turn in every iteration (the first of them moving on each iteration), so
// that both see the same machine and the same collected heap. "ratio" is
// ten sweeps over one mark. Target: <= 1.3.
void BM_Graphics5000TenSweeps_VsMarkedOnce(benchmark::State& state)
{
    UIBenchEngine& engine = Engine();
    auto markAndRebuild = [&](int marks) {
        for (int mark = 0; mark < marks; ++mark)
            for (const Ref<BenchGraphic>& graphic : engine.graphics)
                graphic->MarkVerticesDirty();
        E::Canvas::SendWillRenderCanvases();
    };
    double seconds[2] = {0, 0};
    int64_t allocations = 0;
    int64_t iteration = 0;
    for (auto _ : state)
    {
        const int64_t before = Durnex::AllocationCount();
        for (int step = 0; step < 2; ++step)
        {
            const int side = static_cast<int>((iteration + step) % 2);
            const double start = TestSupport::ThreadSeconds();
            markAndRebuild(side == 0 ? 10 : 1);
            const double took = TestSupport::ThreadSeconds() - start;
            seconds[side] += took;
            if (side == 0)
                state.SetIterationTime(took);
        }
        allocations += Durnex::AllocationCount() - before;
        ++iteration;
    }
    if (ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count() != 0)
        state.SkipWithError("the pass left graphics queued");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ten_sweeps_ms"] = iterations > 0 ? seconds[0] / iterations * 1e3 : 0;
    state.counters["once_ms"] = iterations > 0 ? seconds[1] / iterations * 1e3 : 0;
    state.counters["ratio"] = TestSupport::Ratio(seconds[0], seconds[1]);
    state.counters["heap_allocations"] = iterations > 0 ? static_cast<double>(allocations) / iterations : 0;
}
BENCHMARK(BM_Graphics5000TenSweeps_VsMarkedOnce)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HundredIdlePasses(benchmark::State& state)
{
    Engine();
    E::Canvas::SendWillRenderCanvases();
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const int64_t before = Durnex::AllocationCount();
        for (int frame = 0; frame < 100; ++frame)
            E::Canvas::SendWillRenderCanvases();
        allocations += Durnex::AllocationCount() - before;
    }
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("idle passes allocated on the collected heap");
}
BENCHMARK(BM_HundredIdlePasses);

// A 1000 x 1000 tiled image of a 10 x 10 sprite (100 tiles an axis at one
// unit a pixel) and a grid graphic of the same size, on the bench canvas.
struct TileBench
{
    Ref<ScriptUI::Image> tiled;
    Ref<GridGraphic> grid;
    Ref<ScriptUI::VertexList> list;

    TileBench()
    {
        Engine();
        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("TileCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitTexture(16, 16, RGBA32, 0, 1);
        auto* sprite = static_cast<::Sprite*>(CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->SetRect(Rectf(0.0F, 0.0F, 10.0F, 10.0F));
        sprite->SetPixelsToUnits(100.0F);
        sprite->GetRenderData().textureRect = Rectf(0.0F, 0.0F, 10.0F, 10.0F);
        sprite->GetRenderData().texture = texture;
        tiled = Make<ScriptUI::Image>(canvas, "Tiled");
        tiled->set_sourceSprite(Ref<E::Sprite>(static_cast<E::Sprite*>(GetOrCreateScriptObject(sprite))));
        tiled->set_drawMode(static_cast<int32_t>(ScriptUI::ImageDrawMode::Tile));
        grid = Make<GridGraphic>(canvas, "Grid");
        list = Durnex::New<ScriptUI::VertexList>(100 * 100 * 4);
        Durnex::NewHandle(list.Get());
        Durnex::NewHandle(tiled.Get());
        Durnex::NewHandle(grid.Get());
    }
    template<class T>
    static Ref<T> Make(Ref<E::GameObject> canvas, const char* name)
    {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString(name));
        Durnex::NewHandle(holder.Get());
        Durnex::As<E::RectTransform>(holder->AddComponent<E::RectTransform>())->set_sizeDelta(E::Vector2{1000.0F, 1000.0F});
        holder->get_transform()->SetParent(canvas->get_transform());
        return holder->AddComponent<T>();
    }
};
TileBench& Tiles()
{
    static TileBench s_Bench;
    return s_Bench;
}

void FillInto(benchmark::State& state, ScriptUI::UIGraphic& graphic, Ref<ScriptUI::VertexList> list)
{
    for (auto _ : state)
    {
        list->Clear();
        graphic.FillVertices(list);
        benchmark::DoNotOptimize(list->get_Count());
    }
    if (list->get_Count() != 100 * 100 * 4)
        state.SkipWithError("not 10,000 quads");
    state.SetItemsProcessed(state.iterations() * 100 * 100);
}
void BM_TiledImage100x100Fill(benchmark::State& state) { FillInto(state, *Tiles().tiled, Tiles().list); }
BENCHMARK(BM_TiledImage100x100Fill)->Unit(benchmark::kMillisecond);
void BM_PlainQuads10000Fill(benchmark::State& state) { FillInto(state, *Tiles().grid, Tiles().list); }
BENCHMARK(BM_PlainQuads10000Fill)->Unit(benchmark::kMillisecond);

constexpr int32_t kBenchTexts = 200;
constexpr int32_t kTextLength = 200;

// 200 texts on a canvas of their own, with two strings of the same 200
// characters (so glyphs are rendered once, before the runs).
struct TextBench
{
    std::vector<Ref<ScriptUI::Text>> texts;
    Ref<System::String> strings[2];
    NullGfxDevice device;

    TextBench()
    {
        Engine();
        if (GetActiveGfxDevice() == nullptr)
            SetActiveGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto* font = static_cast<::Font*>(CreateObjectOfClass(::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetLineSpacing(19.0F);
        font->SetAscent(15.0F);
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        font->SetTexture(PPtr<Texture>(static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault))));
        font->AwakeAfterLoad(kAwakeFromCode);
        Ref<E::Font> scriptFont(static_cast<E::Font*>(GetOrCreateScriptObject(font)));
        const std::string words = "The quick brown fox jumps over the lazy dog ";
        std::string a, b;
        while (a.size() < static_cast<size_t>(kTextLength))
            a += words;
        a.resize(kTextLength);
        b = std::string(a.rbegin(), a.rend());
        strings[0] = Durnex::NewString(a.c_str());
        strings[1] = Durnex::NewString(b.c_str());
        Durnex::NewHandle(strings[0].Get());
        Durnex::NewHandle(strings[1].Get());
        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("TextCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        for (int32_t i = 0; i < kBenchTexts; ++i)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Text"));
            Durnex::As<E::RectTransform>(holder->AddComponent<E::RectTransform>())->set_sizeDelta(E::Vector2{400.0F, 120.0F});
            holder->get_transform()->SetParent(canvas->get_transform());
            Ref<ScriptUI::Text> text = holder->AddComponent<ScriptUI::Text>();
            Durnex::NewHandle(text.Get());
            text->set_font(scriptFont);
            text->set_text(strings[0]);
            texts.push_back(text);
        }
        E::Canvas::SendWillRenderCanvases();
        for (const Ref<ScriptUI::Text>& text : texts)
            text->set_text(strings[1]);
        E::Canvas::SendWillRenderCanvases();
    }
    ~TextBench()
    {
        if (GetActiveGfxDevice() == &device)
            SetActiveGfxDevice(nullptr);
    }
};
TextBench& Texts()
{
    static TextBench s_Bench;
    return s_Bench;
}

enum class TextChange : uint8_t
{
    Colour,
    String,
};
void RebuildTexts(benchmark::State& state, TextChange change)
{
    TextBench& bench = Texts();
    const E::Color colours[2] = {E::Color{1.0F, 0.5F, 0.25F, 1.0F}, E::Color{0.25F, 0.5F, 1.0F, 1.0F}};
    int32_t turn = 0;
    for (auto _ : state)
    {
        turn ^= 1;
        for (const Ref<ScriptUI::Text>& text : bench.texts)
        {
            if (change == TextChange::Colour)
                text->SetColor(colours[turn]);
            else
                text->set_text(bench.strings[turn]);
        }
        E::Canvas::SendWillRenderCanvases();
    }
    const int vertices = static_cast<::CanvasRenderer*>(static_cast<::Object*>(
                             GetScriptObjectNativePtr(bench.texts.back()->GetCanvasRenderer().Get())))->GetVertexCount();
    if (vertices < kTextLength * 3)
        state.SkipWithError("the texts drew too few quads");
    state.SetItemsProcessed(state.iterations() * kBenchTexts);
}
void BM_Texts200RebuiltAfterAColourChange(benchmark::State& state) { RebuildTexts(state, TextChange::Colour); }
BENCHMARK(BM_Texts200RebuiltAfterAColourChange)->Unit(benchmark::kMillisecond);
void BM_Texts200RebuiltAfterAStringChange(benchmark::State& state) { RebuildTexts(state, TextChange::String); }
BENCHMARK(BM_Texts200RebuiltAfterAStringChange)->Unit(benchmark::kMillisecond);
constexpr int32_t kCastGraphics = 2000;
constexpr int32_t kCasts = 100;
constexpr int kCastScreen = 1000;

// 2,000 graphics of 60 x 60 over a 1000 x 1000 overlay canvas, given their
// depths, a router, and 100 pointer positions spread over the screen.
struct CastBench
{
    Ref<E::GameObject> canvas;
    Ref<ScriptUI::GraphicRaycaster> raycaster;
    Ref<ScriptUI::UIEventRouter> router;
    Ref<ScriptUI::PointerEventInfo> record;
    Ref<ScriptUI::UIRaycastHitList> results;
    std::vector<E::Vector2> points;

    CastBench()
    {
        Engine();
        CreateScreenManager();
        SetIOSRenderingSize(kCastScreen, kCastScreen);
        canvas = Durnex::New<E::GameObject>(Durnex::NewString("CastCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        Ref<E::Canvas> component = canvas->AddComponent<E::Canvas>();
        auto* native = static_cast<::Canvas*>(static_cast<::Object*>(GetScriptObjectNativePtr(component.Get())));
        native->SetRenderMode(0);
        std::mt19937 random(99);
        std::uniform_real_distribution<float> place(0.0F, static_cast<float>(kCastScreen));
        for (int32_t i = 0; i < kCastGraphics; ++i)
        {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Target"));
            Durnex::As<E::RectTransform>(holder->AddComponent<E::RectTransform>())->set_sizeDelta(E::Vector2{60.0F, 60.0F});
            holder->get_transform()->SetParent(canvas->get_transform());
            holder->get_transform()->set_position(E::Vector3{place(random), place(random), 0.0F});
            Durnex::NewHandle(holder->AddComponent<BenchGraphic>().Get());
        }
        native->RebuildElements();
        raycaster = canvas->AddComponent<ScriptUI::GraphicRaycaster>();
        Durnex::NewHandle(raycaster.Get());
        Ref<E::GameObject> routerObject = Durnex::New<E::GameObject>(Durnex::NewString("Router"));
        Durnex::NewHandle(routerObject.Get());
        router = routerObject->AddComponent<ScriptUI::UIEventRouter>();
        record = Durnex::New<ScriptUI::PointerEventInfo>(router);
        Durnex::NewHandle(record.Get());
        results = Durnex::New<ScriptUI::UIRaycastHitList>(256);
        Durnex::NewHandle(results.Get());
        for (int32_t i = 0; i < kCasts; ++i)
            points.push_back(E::Vector2{place(random), place(random)});
    }
};

CastBench& Casts()
{
    static CastBench s_Bench;
    return s_Bench;
}

void BM_GraphicRaycaster2000Graphics100Casts(benchmark::State& state)
{
    CastBench& bench = Casts();
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (const E::Vector2& point : bench.points)
        {
            bench.record->pointerPosition = point;
            bench.results->Clear();
            bench.raycaster->CollectHits(bench.record, bench.results);
            hits += bench.results->get_Count();
        }
    }
    if (hits == 0)
        state.SkipWithError("no cast hit a graphic");
    state.counters["hits_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_GraphicRaycaster2000Graphics100Casts)->Unit(benchmark::kMillisecond);

void BM_RectContainment2000Graphics100Points(benchmark::State& state)
{
    CastBench& bench = Casts();
    Ref<ScriptUI::GraphicSet> graphics = ScriptUI::CanvasGraphicTable::GraphicsOf(bench.canvas->GetComponent<E::Canvas>());
    int64_t inside = 0;
    for (auto _ : state)
    {
        for (const E::Vector2& point : bench.points)
            for (int32_t i = 0; i < graphics->get_Count(); ++i)
                inside += E::RectTransformUtility::RectangleContainsScreenPoint(graphics->get_Item(i)->GetRectTransform(), point,
                                                                               Ref<E::Camera>())
                              ? 1
                              : 0;
    }
    if (inside == 0)
        state.SkipWithError("no point was inside a graphic");
    state.counters["hits_per_pass"] = static_cast<double>(inside) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_RectContainment2000Graphics100Points)->Unit(benchmark::kMillisecond);

void BM_ThousandDispatchesAFrameForHundredFrames(benchmark::State& state)
{
    CastBench& bench = Casts();
    Ref<E::GameObject> parent = Durnex::New<E::GameObject>(Durnex::NewString("Parent"));
    Durnex::NewHandle(parent.Get());
    Ref<ClickCounter> counter = parent->AddComponent<ClickCounter>();
    Ref<E::GameObject> child = Durnex::New<E::GameObject>(Durnex::NewString("Child"));
    Durnex::NewHandle(child.Get());
    child->get_transform()->SetParent(parent->get_transform());
    Ref<ScriptUI::UIEventData> record(bench.record);
    // Warm-up: the pools, the buffer and the table are made.
    ScriptUI::UIEventDispatch::ExecuteUpHierarchy(child, record, ScriptUI::UIHandlerKind::PressClick);
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const int64_t before = Durnex::AllocationCount();
        for (int frame = 0; frame < 100; ++frame)
            for (int i = 0; i < 1000; ++i)
                ScriptUI::UIEventDispatch::ExecuteUpHierarchy(child, record, ScriptUI::UIHandlerKind::PressClick);
        allocations += Durnex::AllocationCount() - before;
    }
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    if (counter->clicks < 100000)
        state.SkipWithError("the clicks did not all arrive");
    if (allocations != 0)
        state.SkipWithError("dispatch allocated on the collected heap");
}
BENCHMARK(BM_ThousandDispatchesAFrameForHundredFrames)->Unit(benchmark::kMillisecond);

constexpr int32_t kNavigationSelectables = 1000;

// 1,000 selectables of 20 x 20 spread over a 1000 x 1000 canvas and one in
// its middle that the moves start from; their transforms, the world centres
// and the four moves' start points, read once, for the plain loops, and
// the neighbour each move finds (its place in the list), which the search
// and every loop must find too.
struct NavigationBench
{
    Ref<ScriptUI::Selectable> start;
    std::vector<E::Vector3> centres;
    std::vector<Ref<E::Transform>> transforms;
    E::Vector3 directions[4];
    E::Vector3 startPoints[4];
    int32_t neighbours[4];

    NavigationBench()
    {
        Engine();
        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("NavigationCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-500.0F, 500.0F);
        const auto make = [&](E::Vector2 position) {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Selectable"));
            Ref<E::RectTransform> rect = Durnex::As<E::RectTransform>(holder->AddComponent<E::RectTransform>());
            rect->set_sizeDelta(E::Vector2{20.0F, 20.0F});
            holder->get_transform()->SetParent(canvas->get_transform());
            rect->set_anchoredPosition(position);
            Ref<ScriptUI::Selectable> selectable = holder->AddComponent<ScriptUI::Selectable>();
            Durnex::NewHandle(selectable.Get());
            return selectable;
        };
        start = make(E::Vector2{0.0F, 0.0F});
        for (int32_t i = 1; i < kNavigationSelectables; ++i)
            make(E::Vector2{place(random), place(random)});
        Ref<ScriptUI::SelectableList> all = ScriptUI::Selectable::get_AllSelectables();
        for (int32_t i = 0; i < all->get_Count(); ++i)
        {
            Ref<ScriptUI::Selectable> s = all->get_Item(i);
            transforms.push_back(s->get_transform());
            const E::Rect r = Durnex::As<E::RectTransform>(s->get_transform())->get_rect();
            centres.push_back(s->get_transform()->TransformPoint(E::Vector3{r.x + r.width * 0.5F, r.y + r.height * 0.5F, 0.0F}));
        }
        const E::Vector3 axes[4] = {{-1.0F, 0.0F, 0.0F}, {0.0F, 1.0F, 0.0F}, {1.0F, 0.0F, 0.0F}, {0.0F, -1.0F, 0.0F}};
        Ref<E::RectTransform> own = Durnex::As<E::RectTransform>(start->get_transform());
        for (int d = 0; d < 4; ++d)
        {
            directions[d] = axes[d];
            startPoints[d] = own->TransformPoint(ScriptUI::Selectable::PointOnRectEdge(own, E::Vector2{axes[d].x, axes[d].y}));
            neighbours[d] = -1;
            float bestScore = -std::numeric_limits<float>::infinity();
            for (size_t i = 1; i < centres.size(); ++i)
            {
                const E::Vector3 v = centres[i] - startPoints[d];
                const float dot = E::Vector3::DotProduct(axes[d], v);
                if (dot > 0.0F && dot / E::Vector3::LengthSquaredOf(v) > bestScore)
                {
                    neighbours[d] = static_cast<int32_t>(i);
                    bestScore = dot / E::Vector3::LengthSquaredOf(v);
                }
            }
        }
    }
};

NavigationBench& Navigation()
{
    static NavigationBench s_Bench;
    return s_Bench;
}

void BM_NavigationFrame1000Selectables(benchmark::State& state)
{
    NavigationBench& bench = Navigation();
    int64_t found = 0;
    const int64_t before = Durnex::AllocationCount();
    for (auto _ : state)
    {
        found += bench.start->SelectableToLeft() ? 1 : 0;
        found += bench.start->SelectableAbove() ? 1 : 0;
        found += bench.start->SelectableToRight() ? 1 : 0;
        found += bench.start->SelectableBelow() ? 1 : 0;
    }
    const int64_t allocations = Durnex::AllocationCount() - before;
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    Ref<ScriptUI::SelectableList> all = ScriptUI::Selectable::get_AllSelectables();
    const Ref<ScriptUI::Selectable> moves[4] = {bench.start->SelectableToLeft(), bench.start->SelectableAbove(),
                                                bench.start->SelectableToRight(), bench.start->SelectableBelow()};
    for (int d = 0; d < 4; ++d)
        if (bench.neighbours[d] < 0 || moves[d].Get() != all->get_Item(bench.neighbours[d]).Get())
            state.SkipWithError("a move found another neighbour than the plain loops");
    if (found != 4 * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a move found no neighbour");
    if (allocations != 0)
        state.SkipWithError("the moves allocated on the collected heap");
    state.SetItemsProcessed(state.iterations() * 4 * kNavigationSelectables);
}
BENCHMARK(BM_NavigationFrame1000Selectables)->Unit(benchmark::kMicrosecond);

// The loop starts on a cache line: placed across lines by whatever code
// comes before it, the same loop ran at half speed.
#if defined(__GNUC__) && !defined(__clang__)
#define ORVEL_LOOPS_ON_CACHE_LINES [[gnu::optimize("align-loops=64")]]
#else
#define ORVEL_LOOPS_ON_CACHE_LINES
#endif
// The plain loops over the selectables: `centreOf(i)` is where selectable i
// is at every move (the rects are centred on their pivots, so a transform's
// position is the centre the search scores).
template <class CentreOf>
ORVEL_LOOPS_ON_CACHE_LINES void ScorePlainly(benchmark::State& state, size_t count, CentreOf&& centreOf)
{
    NavigationBench& bench = Navigation();
    int64_t found = 0;
    for (auto _ : state)
    {
        for (int d = 0; d < 4; ++d)
        {
            const E::Vector3 dir = bench.directions[d];
            const E::Vector3 from = bench.startPoints[d];
            int32_t best = -1;
            float bestScore = -std::numeric_limits<float>::infinity();
            for (size_t i = 1; i < count; ++i)
            {
                const E::Vector3 v = centreOf(i) - from;
                const float dot = E::Vector3::DotProduct(dir, v);
                if (dot <= 0.0F)
                    continue;
                const float score = dot / E::Vector3::LengthSquaredOf(v);
                if (score > bestScore)
                {
                    best = static_cast<int32_t>(i);
                    bestScore = score;
                }
            }
            found += best == bench.neighbours[d] ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != 4 * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a move found another neighbour than the search");
    state.SetItemsProcessed(state.iterations() * 4 * kNavigationSelectables);
}

// The loop a script writes over the transforms it looked up once: each
// transform's position.
void BM_PlainLoopOver1000Positions(benchmark::State& state)
{
    const std::vector<Ref<E::Transform>>& transforms = Navigation().transforms;
    ScorePlainly(state, transforms.size(), [&](size_t i) { return transforms[i]->get_position(); });
}
BENCHMARK(BM_PlainLoopOver1000Positions)->Unit(benchmark::kMicrosecond);

// The same engine read the search makes: the translation of each
// transform's kept world matrix.
void BM_PlainLoopOver1000WorldMatrices(benchmark::State& state)
{
    const std::vector<Ref<E::Transform>>& transforms = Navigation().transforms;
    ScorePlainly(state, transforms.size(), [&](size_t i) {
        const E::Matrix4x4 m = transforms[i]->get_localToWorldMatrix();
        return E::Vector3{m.e03, m.e13, m.e23};
    });
}
BENCHMARK(BM_PlainLoopOver1000WorldMatrices)->Unit(benchmark::kMicrosecond);

// The centres read once into an array beside the selectables.
void BM_PlainLoopOver1000ExtractedCentres(benchmark::State& state)
{
    const std::vector<E::Vector3>& centres = Navigation().centres;
    ScorePlainly(state, centres.size(), [&](size_t i) { return centres[i]; });
}
BENCHMARK(BM_PlainLoopOver1000ExtractedCentres)->Unit(benchmark::kMicrosecond);
constexpr int32_t kLayoutRows = 1000;
constexpr float kLayoutRowHeight = 20.0F;
constexpr float kLayoutSpacing = 2.0F;

// Two columns of 1,000 rows of 20 units, each row with a layout element:
// one laid out by a vertical group 2 units apart, the other placed by hand.
struct LayoutBench
{
    Ref<E::RectTransform> grouped;
    Ref<E::RectTransform> placed;
    std::vector<Ref<E::RectTransform>> groupedRows;
    std::vector<Ref<E::RectTransform>> placedRows;

    static Ref<E::RectTransform> Column(Ref<E::GameObject> canvas, const char* name, std::vector<Ref<E::RectTransform>>& rows)
    {
        Ref<E::GameObject> column = Durnex::New<E::GameObject>(Durnex::NewString(name));
        Durnex::NewHandle(column.Get());
        Ref<E::RectTransform> rect = Durnex::As<E::RectTransform>(column->AddComponent<E::RectTransform>());
        column->get_transform()->SetParent(canvas->get_transform());
        rect->set_sizeDelta(E::Vector2{300.0F, kLayoutRows * (kLayoutRowHeight + kLayoutSpacing)});
        for (int32_t i = 0; i < kLayoutRows; ++i)
        {
            Ref<E::GameObject> row = Durnex::New<E::GameObject>(Durnex::NewString("Row"));
            Ref<E::RectTransform> rowRect = Durnex::As<E::RectTransform>(row->AddComponent<E::RectTransform>());
            row->get_transform()->SetParent(column->get_transform());
            row->AddComponent<ScriptUI::LayoutElement>()->set_preferredHeight(kLayoutRowHeight);
            Durnex::NewHandle(rowRect.Get());
            rows.push_back(rowRect);
        }
        return rect;
    }

    LayoutBench()
    {
        Engine();
        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("LayoutCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        grouped = Column(canvas, "Grouped", groupedRows);
        placed = Column(canvas, "Placed", placedRows);
        Ref<ScriptUI::VerticalLayoutGroup> group = grouped->get_ownerGameObject()->AddComponent<ScriptUI::VerticalLayoutGroup>();
        group->set_spacing(kLayoutSpacing);
        group->set_expandChildHeight(false);
        E::Canvas::SendWillRenderCanvases();
    }

    // The width of pass n: every pass changes every row's width.
    static float WidthOf(int64_t pass) { return pass % 2 == 0 ? 300.0F : 301.0F; }
    static void SetWidth(const Ref<E::RectTransform>& column, float width)
    {
        const E::Vector2 size = column->get_sizeDelta();
        column->set_sizeDelta(E::Vector2{width, size.y});
    }
    // The rows of both columns sit at the same places.
    bool Agree()
    {
        for (int32_t i = 0; i < kLayoutRows; i += 111)
        {
            const E::Vector2 a = groupedRows[i]->get_anchoredPosition(), b = placedRows[i]->get_anchoredPosition();
            const E::Vector2 c = groupedRows[i]->get_sizeDelta(), d = placedRows[i]->get_sizeDelta();
            if (a.x != b.x || a.y != b.y || c.x != d.x || c.y != d.y)
                return false;
        }
        return true;
    }
};

LayoutBench& Layouts()
{
    static LayoutBench s_Bench;
    return s_Bench;
}

// One pass of each side for the width of pass n.
void LayOutGroupedRows(LayoutBench& bench, int64_t pass)
{
    LayoutBench::SetWidth(bench.grouped, LayoutBench::WidthOf(pass));
    E::Canvas::SendWillRenderCanvases();
}
void PlaceRowsDirectly(LayoutBench& bench, int64_t pass)
{
    const float width = LayoutBench::WidthOf(pass);
    LayoutBench::SetWidth(bench.placed, width);
    for (int32_t i = 0; i < kLayoutRows; ++i)
    {
        bench.placedRows[i]->PlaceAgainstParentEdge(0, 0.0F, width);
        bench.placedRows[i]->PlaceAgainstParentEdge(2, static_cast<float>(i) * (kLayoutRowHeight + kLayoutSpacing), kLayoutRowHeight);
    }
}

void BM_LayoutPassVerticalGroup1000Rows(benchmark::State& state)
{
    LayoutBench& bench = Layouts();
    int64_t pass = 0;
    for (auto _ : state)
        LayOutGroupedRows(bench, pass++);
    PlaceRowsDirectly(bench, pass - 1);
    if (!bench.Agree())
        state.SkipWithError("the group did not place its rows where the direct placement puts them");
    state.SetItemsProcessed(state.iterations() * kLayoutRows);
}
BENCHMARK(BM_LayoutPassVerticalGroup1000Rows)->Unit(benchmark::kMillisecond);

void BM_Set1000RowRectsDirectly(benchmark::State& state)
{
    LayoutBench& bench = Layouts();
    int64_t pass = 0;
    for (auto _ : state)
        PlaceRowsDirectly(bench, pass++);
    state.SetItemsProcessed(state.iterations() * kLayoutRows);
}
BENCHMARK(BM_Set1000RowRectsDirectly)->Unit(benchmark::kMillisecond);

// Both sides timed in turn in every iteration (the first of them moving on
// each iteration) on the thread's clock, so that both see the same machine.
// "ratio" is the layout pass over the direct placement. Target: <= 4.
void BM_LayoutPass1000Rows_VsSetDirectly(benchmark::State& state)
{
    LayoutBench& bench = Layouts();
    double seconds[2] = {0, 0};
    int64_t iteration = 0;
    for (auto _ : state)
    {
        for (int step = 0; step < 2; ++step)
        {
            const int side = static_cast<int>((iteration + step) % 2);
            const double start = TestSupport::ThreadSeconds();
            if (side == 0)
                LayOutGroupedRows(bench, iteration);
            else
                PlaceRowsDirectly(bench, iteration);
            const double took = TestSupport::ThreadSeconds() - start;
            seconds[side] += took;
            if (side == 0)
                state.SetIterationTime(took);
        }
        if (!bench.Agree())
        {
            state.SkipWithError("the group did not place its rows where the direct placement puts them");
            break;
        }
        ++iteration;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["layout_ms"] = iterations > 0 ? seconds[0] / iterations * 1e3 : 0;
    state.counters["direct_ms"] = iterations > 0 ? seconds[1] / iterations * 1e3 : 0;
    state.counters["ratio"] = TestSupport::Ratio(seconds[0], seconds[1]);
}
BENCHMARK(BM_LayoutPass1000Rows_VsSetDirectly)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int32_t kTypedCharacters = 1000;

ScriptUI::InputFieldPlatform TypingInPlace() { return {1, false}; }

// A focused alphanumeric single-line field with a DejaVu Sans label of
// 400 x 30 on a canvas of its own, edited in place, and a generator of its
// own with the label's settings for the baseline.
struct TypingBench
{
    Ref<ScriptUI::InputField> field;
    Ref<ScriptUI::Text> label;
    Ref<E::TextGenerator> generator;
    E::TextSettingsRecord settings{};
    std::u16string typed;
    std::vector<Ref<System::String>> prefixes;
    NullGfxDevice device;

    TypingBench()
    {
        Engine();
        if (GetActiveGfxDevice() == nullptr)
            SetActiveGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotTextures = 1;
        ScriptUI::SetInputFieldPlatformFunction(&TypingInPlace);
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto* font = static_cast<::Font*>(CreateObjectOfClass(::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->SetConvertCase(::Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetLineSpacing(19.0F);
        font->SetAscent(15.0F);
        font->GetFontData().assign(bytes.begin(), bytes.end());
        font->GetFontNames().push_back("DejaVu Sans");
        font->SetTexture(PPtr<Texture>(static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault))));
        font->AwakeAfterLoad(kAwakeFromCode);
        Ref<E::Font> scriptFont(static_cast<E::Font*>(GetOrCreateScriptObject(font)));

        Ref<E::GameObject> canvas = Durnex::New<E::GameObject>(Durnex::NewString("TypingCanvas"));
        Durnex::NewHandle(canvas.Get());
        canvas->AddComponent<E::RectTransform>();
        canvas->AddComponent<E::Canvas>();
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(Durnex::NewString("Field"));
        Durnex::As<E::RectTransform>(holder->AddComponent<E::RectTransform>())->set_sizeDelta(E::Vector2{420.0F, 40.0F});
        holder->get_transform()->SetParent(canvas->get_transform());
        Ref<E::GameObject> labelHolder = Durnex::New<E::GameObject>(Durnex::NewString("Label"));
        Durnex::As<E::RectTransform>(labelHolder->AddComponent<E::RectTransform>())->set_sizeDelta(E::Vector2{400.0F, 30.0F});
        labelHolder->get_transform()->SetParent(holder->get_transform());
        label = labelHolder->AddComponent<ScriptUI::Text>();
        Durnex::NewHandle(label.Get());
        label->set_font(scriptFont);
        field = holder->AddComponent<ScriptUI::InputField>();
        Durnex::NewHandle(field.Get());
        field->set_textComponent(label);
        field->SetContentKind(static_cast<int32_t>(ScriptUI::InputContentKind::Alphanumeric));
        field->BeginEditing();

        const std::string words = "Thequickbrownfoxjumpsoverthelazydog";
        while (typed.size() < static_cast<size_t>(kTypedCharacters))
            typed.append(words.begin(), words.end());
        typed.resize(kTypedCharacters);
        for (int32_t n = 1; n <= kTypedCharacters; ++n)
        {
            prefixes.push_back(Durnex::NewStringUtf16(typed.data(), n));
            Durnex::NewHandle(prefixes.back().Get());
        }
        const E::Rect r = label->GetRectTransform()->get_rect();
        settings = label->GenerationSettingsFor(E::Vector2{r.width, r.height});
        settings.keepLayingOut = true;
        generator = Durnex::New<E::TextGenerator>();
        Durnex::NewHandle(generator.Get());
        // Glyphs rendered before the runs.
        TypeAll();
        LayOutAll();
    }
    ~TypingBench()
    {
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        if (GetActiveGfxDevice() == &device)
            SetActiveGfxDevice(nullptr);
    }
    // From an empty field, each character as a key's character reaches it.
    void TypeAll()
    {
        field->SetText(System::String::Empty());
        for (char16_t c : typed)
        {
            field->AppendCharacter(c);
            field->RefreshLabel();
        }
    }
    void LayOutAll()
    {
        for (const Ref<System::String>& prefix : prefixes)
            generator->GenerateIfChanged(prefix, settings);
    }
    // The field holds the typed text and its label the tail that fits, ending at the caret.
    bool Agrees()
    {
        const Ref<System::String> shown = label->get_text();
        const int32_t length = shown->get_Length();
        return field->GetText()->get_Length() == kTypedCharacters && length > 10 && length < kTypedCharacters &&
               field->drawEnd == kTypedCharacters && field->drawStart == kTypedCharacters - length &&
               generator->get_characterCount() >= kTypedCharacters;
    }
};
TypingBench& Typing()
{
    static TypingBench s_Bench;
    return s_Bench;
}

// Both sides timed in turn in every iteration (the first of them moving on
// each iteration) on the thread's clock. "ratio" is the typing over the
// generator alone. Target: <= 1.5.
void BM_InputFieldTyping1000_VsGeneratorAlone(benchmark::State& state)
{
    TypingBench& bench = Typing();
    double seconds[2] = {0, 0};
    int64_t iteration = 0;
    for (auto _ : state)
    {
        for (int step = 0; step < 2; ++step)
        {
            const int side = static_cast<int>((iteration + step) % 2);
            const double start = TestSupport::ThreadSeconds();
            if (side == 0)
                bench.TypeAll();
            else
                bench.LayOutAll();
            const double took = TestSupport::ThreadSeconds() - start;
            seconds[side] += took;
            if (side == 0)
                state.SetIterationTime(took);
        }
        ++iteration;
    }
    if (!bench.Agrees())
        state.SkipWithError("the field does not hold the typed text with its tail shown");
    const double iterations = static_cast<double>(state.iterations());
    state.counters["typing_ms"] = iterations > 0 ? seconds[0] / iterations * 1e3 : 0;
    state.counters["generator_ms"] = iterations > 0 ? seconds[1] / iterations * 1e3 : 0;
    state.counters["ratio"] = TestSupport::Ratio(seconds[0], seconds[1]);
}
BENCHMARK(BM_InputFieldTyping1000_VsGeneratorAlone)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
