#pragma once
// The engine with the scene, manager, renderer, lightmap and script classes,
// the player's PersistentManager and the built-in resource table over a
// bundle folder, the message registry built, and helpers that make scene
// objects as a scene read from a file leaves them (queued, not registered).
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"

namespace scene_integration_test
{
// Where the built-in file keeps the terrain script.
constexpr int32_t kTerrainScriptPathId = 12000;

// The hide flag that keeps a root's hierarchy through a scene's unload.
constexpr int kKeptHideFlag = 4;

// Every "ShiftLightmapIndex" a TerrainBehaviour received: (receiver, offset).
inline std::vector<std::pair<InstanceID, int>>& LightmapShifts()
{
    static std::vector<std::pair<InstanceID, int>> s_Shifts;
    return s_Shifts;
}

// Stands in for the terrain script's own "ShiftLightmapIndex" method: a
// handler of script components' class that records what reaches them.
inline void RecordLightmapShift(Object* receiver, int, MessageData& data)
{
    LightmapShifts().emplace_back(receiver->GetInstanceID(), data.GetInt());
}

class SceneIntegrationFixture : public builtin_test::BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        LightmapShifts().clear();
        RuntimeInitialize();
        builtin_test::RegisterRowClasses();
        RegisterCameraClasses();
        RegisterExtraClasses();
        CallAllClassRegistrations();
        InitManagerSlots();
        BuildMessageRegistry();
        CallAllClassInits();
        RegisterMessageHandler(DurnexBehaviour::kClassID, kShiftLightmapIndex, &RecordLightmapShift, 100000);
        RegisterExtraMessageHandlers();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        RegisterDefaultResourcePaths(m_Bundle.Path());
        RegisterTable();
        m_Log.emplace();
    }

    // A fixture's own classes, registered with the engine's.
    virtual void RegisterExtraClasses() {}
    // A fixture's own handlers, registered before the handler tables are built.
    virtual void RegisterExtraMessageHandlers() {}

    template<class T>
    static T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << "class " << T::kClassID;
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }

    // An object as the loading thread leaves it: an id of its own, not yet in
    // the instance-id table.
    template<class T>
    T& MakeRead()
    {
        m_NextReadId += 2;
        Object* object = CreateObjectOfClass(T::kClassID, m_NextReadId, kMemBaseObject, kCreateObjectFromNonMainThread);
        EXPECT_NE(object, nullptr) << "class " << T::kClassID;
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }

    // A live, active game object with a Transform, under `parent` when given.
    static GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, int hideFlags = 0)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        gameObject.AddComponentInternal(&Make<Transform>());
        gameObject.Activate();
        if (parent != nullptr)
        {
            EXPECT_TRUE(gameObject.GetTransform()->SetParent(parent->GetTransform()));
        }
        gameObject.SetHideFlags(hideFlags);
        return gameObject;
    }

    template<class T>
    static T& AddComponent(GameObject& gameObject)
    {
        T& component = Make<T>();
        gameObject.AddComponentInternal(&component);
        return component;
    }

    static LightmapSettings& MakeActiveLightmapSettings(int lightmapCount, int mode)
    {
        LightmapSettings& settings = Make<LightmapSettings>();
        settings.SetLightmaps(std::vector<LightmapData>(static_cast<size_t>(lightmapCount)));
        settings.SetLightmapsMode(mode);
        SetManagerInContext(kLightmapSettingsSlot, &settings);
        return settings;
    }

    static bool Alive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    std::vector<std::string> ConsoleTexts() const
    {
        std::vector<std::string> texts;
        for (const TestSupport::PrintedText& printed : m_Log->Console())
            texts.push_back(printed.text);
        return texts;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.mode == kLogModeError)
                errors.push_back(entry.message);
        return errors;
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> warnings;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.mode == kLogModeWarning)
                warnings.push_back(entry.message);
        return warnings;
    }

    InstanceID m_NextReadId = 1 << 24;
};
} // namespace scene_integration_test
