/*
 * Gives terrain tests a way to load terrain data through the real file path and to watch the
 * change messages. A test hands a byte body to the fixture, which writes it as a serialized file
 * in a temporary folder and loads it back by its bare name through the manager made in SetUp. The
 * probe is a component that a test adds to a game object and reads afterwards.
 */
#pragma once
// Terrain data bodies laid out byte by byte as a data file holds them, a
// probe of the change messages, and a fixture that writes a body into a file
// and loads it through the PersistentManager.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBytes.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

// Records every "OnTerrainChanged" its game object receives.
class TerrainChangeProbe : public Component
{
    ORVEL_OBJECT_CLASS(TerrainChangeProbe, Component, 229)
public:
    TerrainChangeProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TerrainChangeProbe>(&ProduceObject<TerrainChangeProbe>, false); }
    static void InitializeClass()
    {
        // The handler is registered as taking an int, which is what lets Changed read the message
        // with GetInt.
        RegisterMessageHandler(kClassID, kOnTerrainChanged, &Changed, MessageIdentifier::kIntParameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
    // One entry per message in order of arrival, repeats included; nothing here clears it.
    std::vector<int> flags;

private:
    static void Changed(Object* receiver, int, MessageData& data)
    {
        static_cast<TerrainChangeProbe*>(receiver)->flags.push_back(data.GetInt());
    }
};


class TerrainDataFileTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        TerrainData::RegisterClassCallbacks();
        TerrainChangeProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        // The base directory is the temporary folder, so the bare name WriteAndLoad gives the
        // manager finds the file it wrote there.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp, with the scene last.
        DestroyPersistentManager();
        ClearBaseDirectory();
        SceneTest::TearDown();
    }

    // `also` is written into the same file, at path id 2; `more` under their path ids.
    TerrainData* WriteAndLoad(const std::vector<uint8_t>& body, const char* name = "terrain.assets", Object* also = nullptr,
                              const std::vector<std::pair<int32_t, Object*>>& more = {})
    {
        SerializedFileWriter writer;
        // The terrain data takes path id 1, so `more` must not use 1, nor 2 when `also` is given.
        writer.AddObject(1, TerrainData::kClassID, body);
        if (also != nullptr)
            writer.AddObject(2, *also);
        for (const auto& [pathId, object] : more)
            writer.AddObject(pathId, *object);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed write is
        // recorded and the load is still tried.
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(name)));
        // Null when nothing was loaded or the object is of another class; callers should assert on
        // it.
        return dynamic_cast<TerrainData*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId(name, 1)));
    }
    bool Logged(const std::string& fragment) const
    {
        for (const std::string& line : m_Log.Messages())
        {
            if (line.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

    TestSupport::LogCapture m_Log;
    TestSupport::TempDirectory m_Folder{"terrain-data-files"};
    // Set in SetUp and ended by DestroyPersistentManager, so it must not be used after TearDown.
    PersistentManager* m_Files = nullptr;
};
