#pragma once
// A player for end-to-end tests of script scenes: the engine with a test's
// script image, the input manager fed by a touch table, the bundle's
// built-in file written into a temporary folder and registered, the real
// OpenGL ES 2.0 device behind the GUI frame renderer, and the load of a
// scene our scene writer wrote, read back through the persistent manager on
// the loading thread as a level loads. A fixture starts it in two halves so
// that its own set-up can sit between them, and stops it the same way.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/TestSupport/GUIFrameRenderer.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

class ScriptScenePlayerFixture : public ::testing::Test
{
protected:
    // `screen` is the side of the square device; the scene files go into a
    // temporary folder named after `folder`.
    ScriptScenePlayerFixture(const char* image, void (*registerScripts)(Durnex::Image*), int screen, const char* folder)
        : m_Image(image), m_RegisterScripts(registerScripts), m_Screen(screen), m_Folder(folder)
    {
    }

    // The scripts, the frame clock and the input; what the engine logs while
    // it starts is not the test's.
    void StartScriptsAndInput()
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(m_Image, m_RegisterScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(m_Image);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        m_Input = static_cast<InputManager*>(CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        m_Input->ResetToDefaults();
        SetManagerInContext(kInputManagerSlot, m_Input);
        m_Touches.Start(m_Screen, m_Screen);
    }
    // The files, with the bundle's built-in file (the default skin, font and
    // built-in scripts), and the device.
    void StartFilesAndDevice()
    {
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.File("Data")));
        ASSERT_TRUE(WriteBuiltinResourcesFile(m_Folder.File("Data/orvel default resources")));
        RegisterDefaultResourcePaths(m_Folder.Path());
        ASSERT_NE(BuiltinResourcesInstance(), nullptr);
        BuiltinResourcesInstance()->RegisterAll();
        ASSERT_NO_FATAL_FAILURE(m_Renderer.Start(m_Screen));
    }

    // The scene, the objects its load brought, the files and the device.
    void StopSceneAndFiles()
    {
        GetGUIEventQueue()->Clear();
        GetGUIState().SetCurrentEventRecord(nullptr);
        EngineScriptStartup::DestroyScene();
        m_Renderer.Stop();
        for (InstanceID id : m_LoadedOthers)
            if (::Object* live = FindLiveObject(id))
                DeleteObject(live);
        std::vector<InstanceID>().swap(m_LoadedOthers);
        DestroyPersistentManager();
        ClearBaseDirectory();
    }
    void StopScriptsAndInput()
    {
        m_Touches.Stop();
        SetManagerInContext(kInputManagerSlot, nullptr);
        DeleteObject(m_Input);
        m_Clock.reset();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // Writes `scene` as `file` and loads it back as a level loads: read on
    // the loading thread, awoken, and the file unloaded. The loaded objects
    // that are neither game objects nor components are kept for the stop.
    void WriteAndLoadScene(SceneFileBuilder& scene, const std::string& file)
    {
        ASSERT_TRUE(scene.Write(m_Folder.File(file)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(file, pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(file);
        for (InstanceID id : ids)
        {
            ::Object* object = ObjectFromInstanceId(id);
            if (object != nullptr && dynamic_cast<GameObject*>(object) == nullptr &&
                !IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
                m_LoadedOthers.push_back(object->GetInstanceID());
        }
    }

    // The colour at GUI (x, y) of a read-back frame, y down from the top.
    std::vector<int> ColourAt(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        const size_t row = static_cast<size_t>(m_Screen - 1 - y);
        const uint8_t* rgb = &pixels[(row * static_cast<size_t>(m_Screen) + static_cast<size_t>(x)) * 4];
        return {rgb[0], rgb[1], rgb[2]};
    }

    const char* m_Image;
    void (*m_RegisterScripts)(Durnex::Image*);
    int m_Screen;
    std::optional<TestSupport::LogCapture> m_Log;
    DurnexManager* m_Manager = nullptr;
    std::optional<FakeTimeManager> m_Clock;
    InputManager* m_Input = nullptr;
    TouchInjector m_Touches;
    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Files = nullptr;
    std::vector<InstanceID> m_LoadedOthers;
    GUIFrameRenderer m_Renderer;
};
