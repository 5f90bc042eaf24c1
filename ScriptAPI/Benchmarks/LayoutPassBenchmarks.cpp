// The layout pass at the end of a script's layout event (RunLayout: the
// four sweeps over the tree the event built) on 500 and on 5,000 cells in
// the same nesting shape: a root column of columns, each holding ten rows
// of ten cells with margins; 5 columns against 50. The tree is built by the
// event's own rect requests outside the timed part, as every layout event
// builds it afresh; the pass is expected to grow linearly with the cells.
#include <benchmark/benchmark.h>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "Runtime/IMGUI/GUIEventScriptCalls.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Text/TextScriptCalls.h"
#include "ScriptAPI/Benchmarks/CaseGarbage.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/LayoutCell.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using U = E::GUILayoutUtility;

constexpr int32_t kLayoutOwner = 5150;
constexpr int kCellsPerRow = 10;
constexpr int kRowsPerColumn = 10;

// A tablet's screen: the root is placed at most this wide and high.
int32_t BenchScreenWidth() { return 1024; }
int32_t BenchScreenHeight() { return 768; }

struct LayoutPassEngine
{
    Ref<E::GUIStyle> cellStyle;
    ObjectGUIState ids;
    std::vector<Durnex::GCHandle> kept;

    LayoutPassEngine()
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
        RegisterInternalCall("OrvelEngine.Screen::get_width", &BenchScreenWidth);
        RegisterInternalCall("OrvelEngine.Screen::get_height", &BenchScreenHeight);
        DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        CreateGUIState();
        E::Event::Internal_MakeMasterEventCurrent();
        cellStyle = Durnex::New<E::GUIStyle>();
        cellStyle->set_margin(Durnex::New<E::RectOffset>(2, 3, 1, 4));
        cellStyle->set_stretchWidth(false);
        kept.push_back(Durnex::NewHandle(cellStyle.Get()));
    }

    // A layout event's GUI calls: the tree of `columns` columns, left in
    // the owner's state for the pass.
    void BuildTree(int columns)
    {
        GUIState& gui = GetGUIState();
        gui.GetCurrentEvent().type = kEventLayout;
        gui.BeginOnGUI(ids);
        E::GUIUtility::BeginGUI(0, kLayoutOwner, 1);
        for (int c = 0; c < columns; ++c)
        {
            U::BeginColumn(nullptr);
            for (int r = 0; r < kRowsPerColumn; ++r)
            {
                U::BeginRow(nullptr);
                for (int i = 0; i < kCellsPerRow; ++i)
                    U::ReserveRangeRect(20, 40 + static_cast<float>(i), 10, 12, cellStyle, nullptr);
                U::EndRow();
            }
            U::EndColumn();
        }
    }
    // The end of the layout event: the pass, then the GUI pass closes.
    static void EndEvent()
    {
        E::GUIUtility::EndGUI(0);
        GetGUIState().EndOnGUI();
    }
};

LayoutPassEngine& Engine()
{
    static LayoutPassEngine s_Engine;
    return s_Engine;
}

void BM_RunLayout(benchmark::State& state)
{
    LayoutPassEngine& engine = Engine();
    const int columns = static_cast<int>(state.range(0)) / (kCellsPerRow * kRowsPerColumn);
    float placed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        engine.BuildTree(columns);
        state.ResumeTiming();
        U::RunLayout();
        state.PauseTiming();
        placed += U::current->topGroup->placedRect.height;
        LayoutPassEngine::EndEvent();
        // The player's safe point at the end of the frame: without it every
        // event's finalizable styles, and the trees they reach, would stay
        // queued and live for the rest of the program's benchmarks.
        Durnex::RunPendingFinalizers();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(placed);
    // An empty layout event last: the owner's state keeps the tree of its
    // latest event, which would stay live for the later benchmarks.
    engine.BuildTree(0);
    U::RunLayout();
    LayoutPassEngine::EndEvent();
    FinalizeCaseGarbage();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The untimed tree building outweighs the pass: fixed counts keep the run short.
BENCHMARK(BM_RunLayout)->Arg(500)->Iterations(3000);
BENCHMARK(BM_RunLayout)->Arg(5000)->Iterations(300);
} // namespace
