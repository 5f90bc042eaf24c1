// Searches on a loaded map with no chunk slots (the chunk array runtime
// stripping dropped at start, or an empty one a file held): every cell is
// empty, and a search answers from the first cell it walks instead of
// testing each cell of a large grid in turn.
#include "TileMap/Tests/TileSceneFileFixture.h"

namespace StrippedTileSearchTests
{
namespace
{
using namespace TileSceneFile;

constexpr int32_t kGridSide = 100000;

enum class NoSlots
{
    StrippedAtStart,
    EmptyArrayOfANegativeChunkWidth,
};

class StrippedTileSearchTest : public Fixture
{
protected:
    // A kGridSide square grid in 2 x 2 chunks, loaded and started: saved
    // asking for preset 1 (drop the chunk map) at start, or saved with an
    // empty chunk array and a chunk width no set-up accepts.
    TileSystem* LoadStartedGrid(NoSlots layout)
    {
        {
            SceneFileBuilder scene;
            GameObject* holder = nullptr;
            TileSystem* system = AddTileSystem(scene, holder, kGridSide, kGridSide, kGridSide / 2, kGridSide / 2);
            EXPECT_NE(system, nullptr);
            if (system == nullptr)
                return nullptr;
            if (layout == NoSlots::StrippedAtStart)
            {
                system->StrippingPreset = 1;
                system->ApplyRuntimeStripping = true;
            }
            else
            {
                system->ChunkWidth = -10 * kGridSide;
                system->Chunks = Durnex::Array<Ref<Chunk>>::New(0);
            }
            ActivateForWriting(*holder);
            EXPECT_TRUE(scene.Write(m_Folder.File("no-slots.scene")));
        }
        LoadScene("no-slots.scene");
        DurnexBehaviour* behaviour = LoadedBehaviour("TileSystem");
        EXPECT_NE(behaviour, nullptr);
        if (behaviour == nullptr)
            return nullptr;
        behaviour->CallStartOnce();
        return SceneLoadSupport::InstanceOf<TileSystem>(*behaviour);
    }
    void ExpectEverySearchAnswersFromTheFirstCellWalked(TileSystem& system);
};

bool CountingNoMatch(void* state, const Durnex::Ref<TileData>&)
{
    ++*static_cast<int*>(state);
    return false;
}

struct SearchCase
{
    const char* name;
    int32_t direction;
    TileIndex from;
    TileIndex firstWalked;
};

constexpr int32_t kLast = kGridSide - 1;
const SearchCase kSearches[] = {
    {"up", 0, TileIndex{kLast, 7}, TileIndex{kLast - 1, 7}},
    {"right", 1, TileIndex{7, 0}, TileIndex{7, 1}},
    {"down", 2, TileIndex{0, 7}, TileIndex{1, 7}},
    {"left", 3, TileIndex{7, kLast}, TileIndex{7, kLast - 1}},
    {"up from beyond the grid", 0, TileIndex{INT32_MAX, 7}, TileIndex{kLast, 7}},
    {"down from above the grid", 2, TileIndex{-5, 7}, TileIndex{0, 7}},
};

void StrippedTileSearchTest::ExpectEverySearchAnswersFromTheFirstCellWalked(TileSystem& system)
{
    for (const SearchCase& search : kSearches)
    {
        int tested = 0;
        TileInfo found{};
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            EXPECT_FALSE(system.FindTileInDirection(search.direction, search.from, &CountingNoMatch, &tested, found))
                << search.name;
        });
        EXPECT_EQ(raised, nullptr) << search.name;
        EXPECT_EQ(tested, 1) << search.name << ": one empty cell answers for every cell without a chunk slot";

        // A null brush looks for the first empty cell: the first one walked.
        raised = DurnexTest::RaisedBy([&] {
            EXPECT_TRUE(system.FindTileOfBrushInDirection(search.direction, search.from, Ref<Brush>(), found)) << search.name;
        });
        EXPECT_EQ(raised, nullptr) << search.name;
        EXPECT_EQ(TileIndex::Make(found.row, found.column), search.firstWalked) << search.name;
        EXPECT_EQ(found.tile.Get(), nullptr) << search.name;
    }
    EXPECT_EQ(LoggedExceptionMessages(), std::vector<std::string>());
}

TEST_F(StrippedTileSearchTest, OnAMapStrippedAtStartASearchTestsOneEmptyCellForAll)
{
    TileSystem* system = LoadStartedGrid(NoSlots::StrippedAtStart);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->Chunks.Get(), nullptr) << "preset 1 drops the chunk map at start";
    ASSERT_EQ(system->RowCount, kGridSide);
    ExpectEverySearchAnswersFromTheFirstCellWalked(*system);
}

TEST_F(StrippedTileSearchTest, OnAMapSavedWithAnEmptyChunkArrayASearchTestsOneEmptyCellForAll)
{
    TileSystem* system = LoadStartedGrid(NoSlots::EmptyArrayOfANegativeChunkWidth);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->Chunks.Get(), nullptr);
    ASSERT_EQ(system->Chunks->Length(), 0);
    ASSERT_EQ(system->ChunkWidth, -10 * kGridSide);
    ExpectEverySearchAnswersFromTheFirstCellWalked(*system);
}
} // namespace
} // namespace StrippedTileSearchTests
