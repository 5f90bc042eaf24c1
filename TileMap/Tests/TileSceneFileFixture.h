#pragma once
// Tile systems as scenes carry them: the player's start-up with the engine
// image and "TileMap.dll" on the real runtime, a scene written to disk by our scene writer and loaded
// by the player's replacing level load (the preload manager's thread reads
// it through the PersistentManager). The helpers put a tile system, its
// chunks and a tileset asset into a scene being written.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapScriptImage.h"
#include "TileMap/TileSystem.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace TileSceneFile
{
namespace E = OrvelEngine;
template<class T>
using Ref = Durnex::Ref<T>;

using SceneLoadSupport::InstanceOf;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTileMapImageName, ImageRegistration()));
        m_Manager = EngineScriptStartup::InstallScriptManager(kTileMapImageName);
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        m_Levels.Start(*m_Manager, m_Folder.Path());
    }
    void TearDown() override
    {
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        // Released now, while the engine that allocated it still runs.
        std::vector<GameObject*>().swap(m_ChunkObjects);
        EngineScriptStartup::DestroyScene();
        BeforeStoppingScripts();
        ResetTileMapStatics();
        m_Log.reset();
        m_Levels.ReleaseManagers(m_Manager);
        EngineScriptStartup::StopEngine(m_Manager);
    }
    // The image's classes: the tile runtime's, and a bench's own beside them.
    virtual Durnex::ImageRegistration ImageRegistration() { return &RegisterTileMapScriptImage; }
    // What a test bench must give back while the engine's allocators run.
    virtual void BeforeStoppingScripts() {}

    void LoadScene(const std::string& fileName) { SceneLoadSupport::LoadScene(fileName, "Level"); }

    // The loaded script instance of the first live behaviour of that class.
    template<class T>
    static T* Loaded(const char* className)
    {
        return SceneLoadSupport::Loaded<T>(className);
    }
    static GameObject* LoadedGameObject(const char* name)
    {
        std::vector<Object*> found;
        FindAllObjectsOfClass(GameObject::kClassID, &found, false);
        for (Object* object : found)
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        return nullptr;
    }

    // The behaviour of that script class, and of a script asset alike.
    static DurnexBehaviour* LoadedBehaviour(const char* className) { return SceneLoadSupport::LoadedBehaviour(className); }

    DurnexScript& ScriptFor(SceneFileBuilder& scene, const char* className)
    {
        return *SceneLoadSupport::WrittenScript(scene, kTileMapImageName, className);
    }
    DurnexBehaviour& AddScriptComponent(SceneFileBuilder& scene, GameObject& holder, const char* className)
    {
        DurnexScript& script = ScriptFor(scene, className);
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(holder);
        behaviour.SetScript(script.GetInstanceID());
        behaviour.SetEnabled(true);
        return behaviour;
    }
    // A script asset without a game object.
    template<class T>
    T* AddScriptAsset(SceneFileBuilder& scene, const char* className, const char* name)
    {
        DurnexScript& script = ScriptFor(scene, className);
        auto* behaviour = SceneFileBuilder::Make<DurnexBehaviour>();
        behaviour->SetScript(script.GetInstanceID());
        behaviour->SetName(name);
        scene.Keep(*behaviour);
        scene.Add(*behaviour);
        return InstanceOf<T>(*behaviour);
    }

    // A tile system of rows x columns in chunks of width x height on a new
    // inactive game object (activate before writing), cells of 1.
    TileSystem* AddTileSystem(SceneFileBuilder& scene, GameObject*& holder, int32_t rows, int32_t columns, int32_t width,
                              int32_t height)
    {
        holder = &scene.MakeGameObject("Tiles", Vector3f(0, 0, 0), false);
        auto* system = InstanceOf<TileSystem>(AddScriptComponent(scene, *holder, "TileSystem"));
        if (system != nullptr)
            system->Initialise(rows, columns, width, height, E::Vector3{1, 1, 1});
        return system;
    }
    // The chunk of the system at (chunkRow, chunkColumn): a child game
    // object of the system's holder with its tile array, written as the
    // runtime makes them.
    Chunk* AddChunk(SceneFileBuilder& scene, GameObject& holder, TileSystem& system, int32_t chunkRow, int32_t chunkColumn)
    {
        const std::string name = std::string(TileSystem::kChunkNamePrefix) + std::to_string(chunkRow) +
                                 TileSystem::kChunkNameSeparator + std::to_string(chunkColumn);
        GameObject& chunkObject = scene.MakeGameObject(name.c_str(), Vector3f(0, 0, 0), false);
        chunkObject.GetTransform()->SetParent(holder.GetTransform());
        auto* chunk = InstanceOf<Chunk>(AddScriptComponent(scene, chunkObject, "Chunk"));
        if (chunk == nullptr)
            return nullptr;
        chunk->FirstRow = chunkRow * system.ChunkHeight;
        chunk->FirstColumn = chunkColumn * system.ChunkWidth;
        chunk->Tiles = Durnex::Array<Ref<TileData>>::New(system.ChunkWidth * system.ChunkHeight);
        (*system.Chunks)[chunkRow * system.ChunkColumns + chunkColumn] = Ref<Chunk>(chunk);
        m_ChunkObjects.push_back(&chunkObject);
        return chunk;
    }
    // A tileset of an atlas of columns x columns equal cells.
    Tileset* AddTileset(SceneFileBuilder& scene, int32_t columns)
    {
        auto* tileset = AddScriptAsset<Tileset>(scene, "Tileset", "Atlas");
        if (tileset == nullptr)
            return nullptr;
        const float step = 1.0F / static_cast<float>(columns);
        tileset->Metrics.TileColumns = columns;
        tileset->Metrics.StepX = tileset->Metrics.StepY = step;
        tileset->Metrics.SizeX = tileset->Metrics.SizeY = step;
        tileset->ProceduralDefault = true;
        return tileset;
    }
    // Everything made inactive becomes active in the file.
    void ActivateForWriting(GameObject& holder)
    {
        holder.SetActiveFlagInternal(true);
        for (GameObject* chunkObject : m_ChunkObjects)
            chunkObject->SetActiveFlagInternal(true);
        m_ChunkObjects.clear();
    }

    static std::vector<std::string> LoggedExceptionMessages()
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    TestSupport::TempDirectory m_Folder{"tile-scenes"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
    std::vector<GameObject*> m_ChunkObjects;
};
} // namespace TileSceneFile
