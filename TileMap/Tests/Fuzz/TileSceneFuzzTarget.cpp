// Fuzz entry point of a scene holding tile maps: the input is written as a
// scene file and loaded by the player's replacing level load (the preload
// manager's thread reads it through the PersistentManager), with the engine,
// "TileMap.dll" and the script manager started once per process as the
// scene tests start them. Every loaded tile system then does what a loaded
// map does at start: its chunks make and build their meshes, the system
// starts through its behaviour, and the kit's usual calls follow (lookups,
// searches, a paint with each loaded brush, an erase, a bulk edit and a
// refresh). Everything the input made is destroyed before the next one.
// Hostile bytes must give logged errors or script exceptions only.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/TilesetBrush.h"
#include "TileMap/Tests/TileSceneFileFixture.h"

namespace
{
using namespace TileSceneFile;

constexpr const char* kFuzzScene = "fuzz.scene";
// The cells a loaded map is asked about: its corners and a few inside.
constexpr int32_t kProbedCells = 4;
constexpr int32_t kStrokeRows = 3;
constexpr int32_t kStrokeColumns = 5;

// The scene tests' start-up, kept running for the whole process.
class TileSceneFuzzBench : public Fixture
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    std::string ScenePath() { return m_Folder.File(kFuzzScene); }
};

TileSceneFuzzBench& Bench()
{
    static TileSceneFuzzBench* bench = [] {
        auto* made = new TileSceneFuzzBench();
        made->Start();
        return made;
    }();
    return *bench;
}

std::vector<InstanceID> LiveIds()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Object::kClassID, &objects, true);
    std::vector<InstanceID> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<InstanceID> IdsMadeSince(const std::vector<InstanceID>& before)
{
    std::vector<InstanceID> made;
    for (InstanceID id : LiveIds())
    {
        if (!std::binary_search(before.begin(), before.end(), id))
            made.push_back(id);
    }
    return made;
}

template<class Call>
void Script(Call&& call)
{
    (void)DurnexTest::RaisedBy(call);
}

// A loaded map's first steps: meshes, start, then the kit's calls on it.
void StartTileSystem(DurnexBehaviour& behaviour, const std::vector<Brush*>& brushes)
{
    auto* system = SceneLoadSupport::InstanceOf<TileSystem>(behaviour);
    if (system == nullptr)
        return;
    Ref<TileSystem> map(system);
    Script([&] {
        if (system->Chunks)
            for (const Ref<Chunk>& chunk : *system->Chunks)
                if (chunk)
                    chunk->GetOrCreateProceduralMesh();
    });
    behaviour.CallStartOnce();

    const int32_t lastRow = std::max(system->RowCount - 1, 0);
    const int32_t lastColumn = std::max(system->ColumnCount - 1, 0);
    const TileIndex probes[kProbedCells] = {TileIndex::Make(0, 0), TileIndex::Make(lastRow, lastColumn),
                                            TileIndex::Make(lastRow / 2, lastColumn / 2), system->ActiveTileIndex};
    Script([&] { system->CountTiles(); });
    for (const TileIndex& probe : probes)
    {
        Script([&] { system->TryGetTile(probe); });
        Script([&] { system->IsTileSolid(probe); });
        Script([&] { system->GetChunk(probe); });
        Script([&] { system->ClosestTileIndexFromWorld(system->WorldPositionOf(probe, true)); });
        TileInfo found{};
        for (int32_t direction = 0; direction < 4; ++direction)
            Script([&] { system->FindTileInDirection(direction, probe, found); });
        // A line as a brush stroke draws one: a few cells from the probe.
        const TileIndex strokeEnd = TileIndex::Make(static_cast<int32_t>(std::min<int64_t>(int64_t{probe.row} + kStrokeRows, INT32_MAX)),
                                                    static_cast<int32_t>(std::min<int64_t>(int64_t{probe.column} + kStrokeColumns, INT32_MAX)));
        Script([&] { system->FindTileAlongLine(probe, strokeEnd, found); });
    }
    for (Brush* brush : brushes)
    {
        Ref<Brush> painting(brush);
        Script([&] { painting->Paint(map, probes[2].row, probes[2].column); });
        Script([&] {
            system->BeginBulkEdit();
            painting->Paint(map, probes[0].row, probes[0].column);
            painting->Paint(map, probes[1].row, probes[1].column);
            system->EndBulkEdit();
        });
    }
    Script([&] { system->EraseTile(probes[1]); });
    Script([&] { system->RefreshAllTiles(RefreshOptions::kUpdateProcedural); });
    Script([&] { system->UpdateProceduralMeshes(true); });
}

// Game objects first (each takes its components and hierarchy with it),
// then whatever is left; managers the file brought leave their slots.
void DestroyMadeSince(const std::vector<InstanceID>& before)
{
    for (int pass = 0; pass < 3; ++pass)
    {
        for (InstanceID id : IdsMadeSince(before))
        {
            Object* object = FindLiveObject(id);
            if (object == nullptr)
                continue;
            const bool isGameObject = object->GetClassID() == GameObject::kClassID;
            if (pass == 0 && isGameObject)
                DestroyObjectImmediate(object);
            else if (pass == 1)
                DestroyObjectImmediate(object, 1);
            else if (pass == 2)
                DeleteObject(object);
        }
    }
}

std::vector<Object*> SlottedManagers()
{
    std::vector<Object*> managers;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        managers.push_back(ManagerSlotAt(slot));
    return managers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TileSceneFuzzBench& bench = Bench();
    if (size > (1u << 20))
        return 0;
    const std::string path = bench.ScenePath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const std::vector<InstanceID> before = LiveIds();
    const std::vector<Object*> managers = SlottedManagers();
    SceneLoadSupport::LoadScene(kFuzzScene, "Level");

    // The loaded brushes, and one the kit makes over the first loaded tileset.
    std::vector<Brush*> brushes;
    for (const char* brushClass : {"TilesetBrush", "OrientedBrush"})
        for (Brush* brush : SceneLoadSupport::AllLoaded<Brush>(brushClass))
            if (brush != nullptr)
                brushes.push_back(brush);
    if (Tileset* tileset = SceneLoadSupport::Loaded<Tileset>("Tileset"))
    {
        Script([&] {
            Ref<TilesetBrush> made = E::ScriptableObject::CreateInstance<TilesetBrush>();
            made->set_Tileset(Ref<Tileset>(tileset));
            made->TileNumber = 1;
            made->ProceduralMode = 1;
            brushes.push_back(made.Get());
        });
    }
    for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("TileSystem"))
        StartTileSystem(*behaviour, brushes);

    // The next input starts from the same engine: no object, manager, file
    // or tile runtime static of this one is left.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (ManagerSlotAt(slot) != managers[slot])
            SetManagerInContext(slot, managers[slot]);
    DestroyMadeSince(before);
    if (PersistentManager* files = PersistentManagerInstance())
        files->UnloadFile(kFuzzScene);
    ResetTileMapStatics();
    ScriptComponentTest::LoggedExceptions().clear();
    return 0;
}
