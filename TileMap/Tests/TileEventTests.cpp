// The tile events (subscription, order, raising with and without
// handlers) and the nested timing report on a hand-stepped clock.
#include <atomic>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/ScriptStopwatch.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/PaintingUtility.h"
#include "TileMap/TestSupport/TileSceneFixture.h"
#include "TileMap/TimingReport.h"

namespace TileEventTests
{
namespace
{
using namespace TileMapTest;
using System::Diagnostics::Stopwatch;

// The handlers are plain functions without captures, so they report to the tests through this
// shared list; SetUp empties it before each test.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
// Written by HandlerA alone, so after a raise it shows what the first of the two handlers was
// given.
TilePaintedEventArgs g_LastPainted{};
void HandlerA(TilePaintedEventArgs args)
{
    g_LastPainted = args;
    Calls().push_back("A");
}
void HandlerB(TilePaintedEventArgs)
{
    Calls().push_back("B");
}
void OnWillErase(WillEraseTileEventArgs args)
{
    Calls().push_back("erase " + std::to_string(args.Index.row) + "," + std::to_string(args.Index.column));
}

// The hand clock's time in ticks. SetUp does not put it back to zero, so a test may rely only on
// differences between two readings.
std::atomic<int64_t> g_Now{0};
int64_t HandClock()
{
    return g_Now.load();
}
// Converts to ticks, the unit the stopwatch clock counts in, so Advance(100) lengthens each
// section open at that moment by 100 ms.
void Advance(int64_t milliseconds)
{
    g_Now += milliseconds * Stopwatch::TicksPerMillisecond;
}

class TileEventTest : public TileSceneFixture
{
protected:
    void SetUp() override
    {
        TileSceneFixture::SetUp();
        Calls().clear();
        Stopwatch::SetClock(&HandClock);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the hand clock is taken out before the base fixture goes down.
        Stopwatch::SetClock(nullptr);
        TileSceneFixture::TearDown();
    }
};

TEST_F(TileEventTest, HandlersRunInTheOrderAddedAndRemovingOneLeavesTheOther)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<BrushContext> context = Brush::get_SharedContext();
    context->TileSystem = system;
    // Row and column differ, so arguments built with the two swapped would fail the comparison
    // with (2, 3) below.
    context->Row = 2;
    context->Column = 3;
    Ref<TileData> tile = Durnex::New<TileData>();

    // No handler: nothing runs, and nothing is allocated for arguments.
    PaintingUtility::RaiseTilePainted(context, tile);
    EXPECT_TRUE(Calls().empty());

    Ref<TilePaintedEventHandler> a = TilePaintedEventHandler::Create<&HandlerA>();
    Ref<TilePaintedEventHandler> b = TilePaintedEventHandler::Create<&HandlerB>();
    PaintingUtility::TilePainted += a;
    PaintingUtility::TilePainted += b;
    PaintingUtility::RaiseTilePainted(context, tile);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(g_LastPainted.Index, TileIndex::Make(2, 3));
    EXPECT_EQ(g_LastPainted.TileSystem.Get(), system.Get());
    EXPECT_EQ(g_LastPainted.Tile.Get(), tile.Get());
    // The tile exists but has no brush, so the getter answers null. With no tile at all, as in the
    // empty arguments further down, it raises instead.
    EXPECT_EQ(g_LastPainted.get_Brush().Get(), nullptr);

    // The handler is removed through the same delegate object that was added, and the list is
    // cleared so that only the next raise is counted.
    PaintingUtility::TilePainted -= a;
    Calls().clear();
    PaintingUtility::RaiseTilePainted(context, tile);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"B"}));

    // A null tile can be stored in the arguments; the exception comes only when a getter has to
    // read through it.
    TilePaintedEventArgs empty{system, TileIndex::Make(0, 0), nullptr};
    EXPECT_EQ(RaisedName([&] { empty.get_Brush(); }), "NullReferenceException");
    EXPECT_EQ(RaisedName([&] { empty.get_GameObject(); }), "NullReferenceException");

    Ref<WillEraseTileEventHandler> erase = WillEraseTileEventHandler::Create<&OnWillErase>();
    PaintingUtility::WillEraseTile += erase;
    Calls().clear();
    // This raise takes the system and the index directly, not from the context, which still says
    // row 2, column 3.
    PaintingUtility::RaiseWillEraseTile(system, TileIndex::Make(1, 2), tile);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"erase 1,2"}));
}

TEST_F(TileEventTest, RaisingWithoutHandlersAllocatesNothing)
{
    Ref<TileSystem> system = MakeGrid(4, 4, 2, 2);
    Ref<BrushContext> context = Brush::get_SharedContext();
    context->TileSystem = system;
    Ref<TileData> tile = Durnex::New<TileData>();
    // The system, the context and the tile are made before this reading, so only the raises fall
    // between the two counts. The comparison is exact: a single allocation anywhere in the 1000
    // rounds fails it.
    const int64_t before = Durnex::Gc::AllocationCount();
    for (int i = 0; i < 1000; ++i)
    {
        PaintingUtility::RaiseTilePainted(context, tile);
        PaintingUtility::RaiseWillEraseTile(system, TileIndex::Make(0, 0), tile);
        PaintingUtility::RaiseChunkCreated(system, nullptr, TileIndex::Make(0, 0));
    }
    EXPECT_EQ(Durnex::Gc::AllocationCount(), before);
}

TEST_F(TileEventTest, ASectionReportsItsTimeAndTheAverageOverItsItems)
{
    TimingReport::Begin(S("load"));
    Advance(100);
    // The argument is the number of items: 100 ms over 4 items gives the 25.00 ms each. End
    // without an argument, as for "single" below, leaves the average out.
    const std::string line = Durnex::StringToUtf8(TimingReport::End(4));
    EXPECT_EQ(line, "load: 100 ms (25.00 ms each)");
    const std::vector<std::string> messages = m_Log->Messages();
    // Closing the outermost section leaves three messages: the start line, the report and the
    // total. They are read from the back, so anything logged earlier does not matter.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], TimingReport::kStartLine);
    EXPECT_EQ(messages[messages.size() - 2], line);
    EXPECT_EQ(messages.back(), "Total: 100 ms");

    TimingReport::Begin(S("single"));
    Advance(7);
    EXPECT_EQ(Durnex::StringToUtf8(TimingReport::End()), "single: 7 ms");
}

TEST_F(TileEventTest, NestedSectionsAppearIndentedInsideTheirParent)
{
    const size_t before = m_Log->Count();
    TimingReport::Begin(S("outer"));
    Advance(10);
    TimingReport::Begin(S("inner"));
    TimingReport::Log(S("note"));
    Advance(20);
    const std::string inner = Durnex::StringToUtf8(TimingReport::End());
    EXPECT_EQ(inner, "inner: 20 ms\n    note");
    // Ending a nested section returns its text but logs nothing; the text reaches the log as part
    // of the parent's report.
    EXPECT_EQ(m_Log->Count(), before + 1) << "only the start line so far";
    Advance(5);
    const std::string outer = Durnex::StringToUtf8(TimingReport::End());
    // The parent's time includes its child's: 10 + 20 + 5 = 35 ms. Each level adds four spaces, so
    // the note moves from four in the inner report to eight here.
    EXPECT_EQ(outer, "outer: 35 ms\n    inner: 20 ms\n        note");
    const std::vector<std::string> messages = m_Log->Messages();
    ASSERT_EQ(messages.size(), before + 3);
    EXPECT_EQ(messages[before + 1], outer);
    EXPECT_EQ(messages[before + 2], "Total: 35 ms");
}

TEST_F(TileEventTest, EndOrLogWithoutAnOpenSectionRaisesInvalidOperation)
{
    EXPECT_EQ(RaisedName([] { TimingReport::End(); }), "InvalidOperationException");
    EXPECT_EQ(RaisedName([] { TimingReport::Log(S("stray")); }), "InvalidOperationException");
    TimingReport::Begin(S("left open"));
    // Clear drops the open section without reporting it, so the End that follows raises as if
    // Begin had not been called.
    TimingReport::Clear();
    EXPECT_EQ(RaisedName([] { TimingReport::End(); }), "InvalidOperationException");
}
} // namespace
} // namespace TileEventTests
