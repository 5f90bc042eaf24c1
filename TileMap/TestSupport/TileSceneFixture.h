#pragma once
// The tile runtime's scripts on the player's start-up, in scenes built in
// C++: the engine image and "TileMap.dll" on the real runtime, the mesh and
// renderer script calls answered by the recording stand-in, the log
// captured, and the scene and the runtime's statics taken down after each
// test.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/TestSupport/RecordingTileMapEngine.h"
#include "TileMap/TileData.h"
#include "TileMap/TileMapScriptImage.h"
#include "TileMap/TileSystem.h"

namespace TileMapTest
{
namespace E = OrvelEngine;
using Durnex::Ref;

inline Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

class TileSceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTileMapImageName, &RegisterTileMapScriptImage));
        m_Manager = EngineScriptStartup::InstallScriptManager(kTileMapImageName);
        // The start-up logs through hooks of its own: capture from here on.
        m_Log.reset();
        m_Log.emplace();
        RegisterDefaultTagsAndLayers();
        // Deferred destroys (tile objects replaced or erased) are queued here.
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        m_Engine.emplace();
    }
    void TearDown() override
    {
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
            m_DelayedCalls = nullptr;
        }
        EngineScriptStartup::DestroyScene();
        m_Engine.reset();
        ResetTileMapStatics();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // ---- Script calls -------------------------------------------------------------------
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }
    // The class name of the exception the call raised; empty when none.
    template<class Call>
    static std::string RaisedName(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        return raised != nullptr ? Durnex::ClassName(Durnex::ObjectClass(raised)) : std::string();
    }
    template<class Call>
    static std::string RaisedParam(Call&& call)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        auto* argument = static_cast<System::ArgumentException*>(raised);
        return raised != nullptr && argument->m_paramName.Get() != nullptr ? Durnex::StringToUtf8(argument->m_paramName) : std::string();
    }

    // ---- Scenes -------------------------------------------------------------------------
    // A new game object carrying a new tile system.
    Ref<TileSystem> MakeTileSystem(const char* name = "Tiles")
    {
        Ref<TileSystem> system;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            system = holder->AddComponent<TileSystem>();
        });
        return system;
    }
    // A tile system of rows x columns in chunks of width x height, cells of 1.
    Ref<TileSystem> MakeGrid(int32_t rows, int32_t columns, int32_t chunkWidth, int32_t chunkHeight)
    {
        Ref<TileSystem> system = MakeTileSystem();
        Script([&] { system->Initialise(rows, columns, chunkWidth, chunkHeight, E::Vector3{1, 1, 1}); });
        return system;
    }
    // A procedural tile of the tileset at (row, column), its chunk made.
    Ref<TileData> PutTile(const Ref<TileSystem>& system, int32_t row, int32_t column, const Ref<Tileset>& tileset, int32_t number,
                          int32_t rotation = 0)
    {
        Ref<TileData> tile;
        Script([&] {
            Ref<Chunk> chunk = system->GetOrCreateChunk(row, column);
            tile = Durnex::New<TileData>();
            tile->flags = TileFlags::kProcedural;
            tile->tileset = tileset;
            tile->tilesetIndex = number;
            tile->set_Rotation(rotation);
            (*chunk->Tiles)[system->LocalIndexOf(row, column)] = tile;
        });
        return tile;
    }
    // A tileset asset of an atlas with `columns` tiles across, each tile
    // 1 / columns wide and high, drawn with a material of its own.
    Ref<Tileset> MakeTileset(int32_t columns, const char* name = "Atlas")
    {
        Ref<Tileset> tileset;
        Script([&] {
            tileset = E::ScriptableObject::CreateInstance<Tileset>();
            tileset->set_name(S(name));
            const float step = 1.0F / static_cast<float>(columns);
            tileset->Metrics.TileColumns = columns;
            tileset->Metrics.StepX = step;
            tileset->Metrics.StepY = step;
            tileset->Metrics.SizeX = step;
            tileset->Metrics.SizeY = step;
            tileset->AtlasMaterial = MakeMaterial();
        });
        return tileset;
    }
    // A material's script twin over a native material.
    static Ref<E::Material> MakeMaterial()
    {
        ::Object* native = CreateObjectOfClass(::Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        return Ref<E::Material>(reinterpret_cast<E::Material*>(GetOrCreateScriptObject(native)));
    }

    // The end of the frame's update: the deferred destroys happen.
    static void RunDelayedCalls()
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->Update(RunAfterUpdate);
    }

    RecordingTileMapEngine& Engine() { return *m_Engine; }
    std::vector<std::string> Errors() const { return m_Log->Errors(); }

    DurnexManager* m_Manager = nullptr;
    Object* m_DelayedCalls = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<RecordingTileMapEngine> m_Engine;
};
} // namespace TileMapTest
