#pragma once
// The engine with the classes of the built-in resource rows, the player's
// PersistentManager with the built-in file remapped into a bundle folder,
// and the table registered as the graphics start-up registers it. Tests
// write the file they need before the first lookup reads it.
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace builtin_test
{
const ClassID kTexture = 27;
const ClassID kTexture2D = 28;
const ClassID kMaterial = 21;
const ClassID kMesh = 43;
const ClassID kFont = 128;

// An object of the file: its path id and class.
struct StoredObject
{
    int32_t pathId;
    ClassID classId;
};

// The default font's three rows, each stored as its own class.
inline std::vector<StoredObject> DefaultFontObjects()
{
    return {{10100, kMaterial}, {10102, kFont}, {10103, kTexture2D}};
}

inline void RegisterRowClasses()
{
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterTextClasses();
}

class BuiltinResourcesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartEngine();
        RegisterTable();
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        StopEngine();
    }

    void StartEngine()
    {
        RuntimeInitialize();
        RegisterRowClasses();
        CallAllClassRegistrations();
        // The font class's start-up: the default font renders through FreeType.
        InitializeFreeType();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        RegisterDefaultResourcePaths(m_Bundle.Path());
    }
    void RegisterTable()
    {
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
    }
    void StopEngine()
    {
        DestroyPersistentManager();
        ShutdownEngine();
    }

    std::string BuiltinFilePath() const { return m_Bundle.File("Data/orvel default resources"); }

    // The built-in file with an object of each class (fresh defaults) at its path id.
    void WriteBuiltinFile(const std::vector<StoredObject>& objects)
    {
        SerializedFileWriter writer;
        for (const StoredObject& stored : objects)
        {
            Object* object = CreateObjectOfClass(stored.classId, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(object, nullptr) << stored.classId;
            object->ResetToDefaults();
            writer.AddObject(stored.pathId, *object);
            DeleteObject(object);
        }
        ASSERT_TRUE(writer.WriteFile(BuiltinFilePath()));
    }

    InstanceID RowInstanceId(int32_t pathId)
    {
        return m_Manager->InstanceIdFromPathAndPathId(std::string("Library/orvel default resources"), pathId);
    }

    std::vector<std::string> LoggedMessages() const { return m_Log->Messages(); }

    TestSupport::TempDirectory m_Bundle{"builtin-bundle"};
    PersistentManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};
} // namespace builtin_test
