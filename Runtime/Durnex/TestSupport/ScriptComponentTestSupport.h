#pragma once
// Shared by the script component's tests: the engine started the way the
// player starts it with one test image of scripts, a record of the script
// exceptions the log's writer got, and making and deleting test objects.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace ScriptComponentTest
{
// One script exception as the log's writer got it.
struct LoggedException
{
    std::string message;
    int instanceId;
};
inline std::vector<LoggedException>& LoggedExceptions()
{
    static std::vector<LoggedException> s_Entries;
    return s_Entries;
}
inline void RecordException(const char* message, const char*, const char*, int, const char*, int, int, int instanceId, int)
{
    LoggedExceptions().push_back({message != nullptr ? message : "", instanceId});
}

// The runtime with the engine image and one image of test scripts, the
// fixtures' classes (see DurnexTest::FixtureClassRegistration), messages and
// manager slots, and a DurnexManager over both images; null when the runtime
// did not start.
inline DurnexManager* StartEngineWithScripts(Durnex::ImageRegistration engineImage, const char* imageName,
                                             Durnex::ImageRegistration scripts)
{
    RuntimeInitialize();
    if (!DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", engineImage}, {imageName, scripts}}))
        return nullptr;
    DurnexTest::RegisterFixtureClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CallAllClassInits();
    BuildMessageHandlerTables();
    return DurnexTest::InstallDurnexManager({"OrvelEngine.dll", imageName});
}

// A new object of class T, reset to its defaults.
template<class T>
T* Make()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(object, nullptr) << "class " << T::kClassID;
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

// Deletes the game object and its components now, last component first,
// without the destruction messages.
inline void DeleteWithComponents(GameObject& gameObject)
{
    DeleteGameObjectWithComponents(gameObject);
}

// The engine with one image of test scripts, the script exceptions
// recorded, the log captured, and the game objects a test made deleted at
// its end together with every script component and script asset left.
class ScriptComponentFixture : public ::testing::Test
{
protected:
    void StartScripts(Durnex::ImageRegistration engineImage, const char* imageName, Durnex::ImageRegistration scripts)
    {
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        m_Manager = StartEngineWithScripts(engineImage, imageName, scripts);
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&RecordException);
        m_Log.emplace();
        LoggedExceptions().clear();
    }
    void DeleteSceneObjects()
    {
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        for (GameObject* gameObject : m_GameObjects)
            DeleteWithComponents(*gameObject);
        // Released now, while the engine that allocated it still runs.
        std::vector<GameObject*>().swap(m_GameObjects);
        std::vector<Object*> leftOver;
        FindAllObjectsOfClass(DurnexBehaviour::kClassID, &leftOver, true);
        FindAllObjectsOfClass(DurnexScript::kClassID, &leftOver, true);
        for (Object* object : leftOver)
            DeleteObject(object);
    }
    void StopScripts()
    {
        DurnexTest::RemoveDurnexManager(m_Manager);
        ShutdownEngine();
    }

    template<class T>
    static T* Make()
    {
        return ScriptComponentTest::Make<T>();
    }

    // A new, inactive game object with a transform (as reading leaves it
    // until `Activate` wakes it), deleted at the end of the test.
    GameObject& MakeGameObject(const char* name)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        gameObject->SetActiveFlagInternal(false);
        gameObject->AddComponentInternal(Make<Transform>());
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }
    // The game object is no longer deleted at the end of the test.
    void ForgetGameObject(GameObject& gameObject)
    {
        m_GameObjects.erase(std::remove(m_GameObjects.begin(), m_GameObjects.end(), &gameObject), m_GameObjects.end());
    }

    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;

private:
    std::vector<GameObject*> m_GameObjects;
};
} // namespace ScriptComponentTest
