// A tile system whose chunk layout, as a damaged or hostile scene file gives
// it, does not fit its grid: awake refuses it with one error naming the
// system, drops the chunk map as stripping does and keeps the chunk objects.
// The walks over the cells that may hold a tile (bounds, erase checks,
// resizes, brush replacements) then end at once, where they used to visit
// every cell of a grid of 2^30 x 2^30. A layout a set-up makes loads as it is,
// and so does an empty chunk array, which stores nothing whatever its layout.
#include <climits>
#include <string>
#include <vector>
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/TestSupport/BoundedChildProcess.h"
#include "TileMap/Tests/TileSceneFileFixture.h"
#include "TileMap/TileSystemResizer.h"

namespace TileSceneChunkLayoutTests
{
namespace
{
using namespace TileSceneFile;
using TileMapTest::ChildRun;
using TileMapTest::kChildSeconds;
using TileMapTest::RunInBoundedChild;

constexpr int32_t kHostileCount = 1 << 30;

enum class LoadedAs
{
    Refused,
    KeptEmpty, // an empty chunk array, kept: no tile to find
    Kept,      // the one tile at (0, 0) is found
};

struct LoadedLayoutCase
{
    const char* name;
    int32_t rows;
    int32_t columns;
    int32_t chunkWidth;
    int32_t chunkHeight;
    int32_t chunkColumns;
    bool emptyChunkArray;
    LoadedAs loadedAs;
};

// Written over a 2 x 2 system in one 2 x 2 chunk that holds one tile at (0, 0);
// with an empty chunk array the chunk object is in the scene, named by none.
const LoadedLayoutCase kLoadedLayouts[] = {
    {"no chunk columns", kHostileCount, kHostileCount, 2, 2, 0, false, LoadedAs::Refused},
    {"negative chunk columns", kHostileCount, kHostileCount, 2, 2, -1, false, LoadedAs::Refused},
    {"fewer chunk columns than the grid needs", kHostileCount, kHostileCount, 2, 2, 1, false, LoadedAs::Refused},
    {"chunk indices past the int range", kHostileCount, kHostileCount, 1, 1, INT32_MAX, false, LoadedAs::Refused},
    {"a chunk width of 0", kHostileCount, kHostileCount, 0, 2, 1, false, LoadedAs::Refused},
    {"a negative chunk height", kHostileCount, kHostileCount, 2, -2, kHostileCount / 2, false, LoadedAs::Refused},
    {"an empty chunk array with no chunk columns", kHostileCount, kHostileCount, 2, 2, 0, true, LoadedAs::KeptEmpty},
    {"an empty chunk array with a chunk width of 0", kHostileCount, kHostileCount, 0, 2, 1, true, LoadedAs::KeptEmpty},
    {"the layout a set-up makes", 2, 2, 2, 2, 1, false, LoadedAs::Kept},
    {"more chunk columns than the grid needs", 2, 2, 2, 2, 3, false, LoadedAs::Kept},
};

std::string LayoutCellText(TileIndex cell)
{
    return std::to_string(cell.row) + "," + std::to_string(cell.column);
}

class TileSceneChunkLayoutTest : public Fixture
{
protected:
    // The refusals logged as errors with the system as their context.
    std::vector<std::string> Refusals(const TileSystem& system) const
    {
        const std::string prefix = TileSystem::kChunkLayoutRefusedText;
        std::vector<std::string> refusals;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.message.compare(0, prefix.size(), prefix) == 0 && entry.kind == kLogKindError &&
                entry.instanceId == system.get_instanceIdValue())
                refusals.push_back(entry.message);
        return refusals;
    }
};

TEST_F(TileSceneChunkLayoutTest, ALoadedChunkLayoutThatDoesNotFitTheGridIsRefusedAndNoWalkVisitsItsCells)
{
    int32_t fileNumber = 0;
    for (const LoadedLayoutCase& layout : kLoadedLayouts)
    {
        SCOPED_TRACE(layout.name);
        const bool refused = layout.loadedAs == LoadedAs::Refused;
        const bool holdsTile = layout.loadedAs == LoadedAs::Kept;
        const std::string fileName = "layout-" + std::to_string(fileNumber++) + ".scene";
        {
            SceneFileBuilder scene;
            GameObject* holder = nullptr;
            TileSystem* system = AddTileSystem(scene, holder, 2, 2, 2, 2);
            ASSERT_NE(system, nullptr);
            Chunk* chunk = AddChunk(scene, *holder, *system, 0, 0);
            auto* brush = AddScriptAsset<TilesetBrush>(scene, "TilesetBrush", "Brush");
            ASSERT_NE(chunk, nullptr);
            ASSERT_NE(brush, nullptr);
            Ref<TileData> tile = Durnex::New<TileData>();
            tile->flags = TileFlags::kSolid;
            tile->brush = Ref<Brush>(brush);
            (*chunk->Tiles)[0] = tile;
            system->RowCount = layout.rows;
            system->ColumnCount = layout.columns;
            system->ChunkWidth = layout.chunkWidth;
            system->ChunkHeight = layout.chunkHeight;
            system->ChunkColumns = layout.chunkColumns;
            if (layout.emptyChunkArray)
                system->Chunks = Durnex::Array<Ref<Chunk>>::New(0);
            ActivateForWriting(*holder);
            ASSERT_TRUE(scene.Write(m_Folder.File(fileName.c_str())));
        }
        m_Log->Clear();
        ScriptComponentTest::LoggedExceptions().clear();
        LoadScene(fileName);
        TileSystem* system = Loaded<TileSystem>("TileSystem");
        Chunk* chunk = Loaded<Chunk>("Chunk");
        auto* brush = Loaded<TilesetBrush>("TilesetBrush");
        ASSERT_NE(system, nullptr);
        ASSERT_NE(chunk, nullptr);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(system->RowCount, layout.rows) << "the grid is kept as the file gave it";
        EXPECT_EQ(chunk->CountTiles(), 1) << "the chunk keeps what the file gave it";
        // Checked before the walks: unrefused, each layout would wait out
        // the child's alarm.
        const std::vector<std::string> refusals = Refusals(*system);
        ASSERT_EQ(refusals.size(), refused ? 1u : 0u) << ::testing::PrintToString(m_Log->Messages());
        if (refused)
        {
            EXPECT_NE(refusals[0].find("\"Tiles\""), std::string::npos) << refusals[0];
            EXPECT_EQ(system->Chunks.Get(), nullptr);
            EXPECT_FALSE(system->IsEditable);
            EXPECT_NE(LoadedGameObject("chunk_0_0"), nullptr) << "the chunk object stays in the scene";
        }
        else
        {
            ASSERT_NE(system->Chunks.Get(), nullptr);
            ASSERT_EQ(system->Chunks->Length(), holdsTile ? 1 : 0);
            if (holdsTile)
            {
                EXPECT_EQ((*system->Chunks)[0].Get(), chunk);
            }
            EXPECT_TRUE(system->IsEditable);
        }

        // In a bounded child: an unbounded walk fails in seconds instead of
        // running for hours.
        const Ref<TileSystem> target(system);
        const Ref<Brush> brushOfTile(brush);
        const ChildRun run = RunInBoundedChild([&](const auto& say) {
            say(TileMapTest::AnswerOrRaised([&] {
                TileIndex min{};
                TileIndex max{};
                if (!TileSystemResizer::GetTileBounds(target, min, max))
                    return std::string("bounds none");
                return "bounds " + LayoutCellText(min) + " " + LayoutCellText(max);
            }));
            say(TileMapTest::AnswerOrRaised([&] {
                return std::string("would erase ") + (TileSystemResizer::WouldEraseTiles(target, 1, 1, 0, 1) ? "yes" : "no");
            }));
            say(TileMapTest::AnswerOrRaised([&] { return "replaced " + std::to_string(target->ReplaceBrush(brushOfTile, nullptr)); }));
            // The resize sets the grid up anew, whatever the file gave it.
            say(TileMapTest::AnswerOrRaised([&] {
                TileSystemResizer::Resize(target, 3, 3, 0, 0, 2, 2, false);
                return "resized " + std::to_string(target->RowCount) + " rows, " + std::to_string(target->ChunkColumns) +
                       " chunk columns, " + std::to_string(target->Chunks->Length()) + " slots, " +
                       std::to_string(target->CountTiles()) + " tiles";
            }));
            say("refusals " + std::to_string(Refusals(*target.Get()).size()));
            say("exceptions logged " + std::to_string(LoggedExceptionMessages().size()));
        });
        const std::vector<std::string> expected = {
            holdsTile ? "bounds 0,0 0,0" : "bounds none",
            holdsTile ? "would erase yes" : "would erase no",
            holdsTile ? "replaced 1" : "replaced 0",
            "resized 3 rows, 2 chunk columns, 4 slots, 0 tiles",
            refused ? "refusals 1" : "refusals 0",
            "exceptions logged 0",
        };
        EXPECT_EQ(run.signal, 0) << (run.signal == SIGALRM ? "still running after " + std::to_string(kChildSeconds) + " s"
                                                           : "stopped by signal " + std::to_string(run.signal))
                                 << "; its last line: " << (run.lines.empty() ? std::string("(none)") : run.lines.back());
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, expected);
    }
}
} // namespace
} // namespace TileSceneChunkLayoutTests
