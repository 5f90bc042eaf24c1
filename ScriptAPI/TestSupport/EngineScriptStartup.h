#pragma once
// The player's script start-up for tests of script code: the launch starts
// the runtime (the internal calls first, the player's among them, then the
// switches of the test doubles linked in, SwitchedInternalCall.h) and
// declares "OrvelEngine.dll" (and a game image of the test, when given), the
// engine registers the player's classes, and a script manager over the
// images wakes and opens them.
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

namespace EngineScriptStartup
{
// Who builds the message handler tables, which the player builds as its
// graphics start: without them no component or script hears an engine
// message (a collider would not follow its Transform, a script would hear no
// contact). A test that starts the engine's graphics itself leaves them to it.
enum class MessageTables
{
    BuiltAtStart,
    BuiltByGraphicsStart,
};

// Up to the engine's initialization; the manager is installed by
// `InstallScriptManager`, so a test can listen to the log in between.
inline void StartEngine(const char* gameImage = nullptr, Durnex::ImageRegistration registerGameImage = nullptr,
                        MessageTables messageTables = MessageTables::BuiltAtStart)
{
    RuntimeInitialize();
    RecordMainThread();
    // Every engine start hands the launch the engine image's registration.
    ASSERT_EQ(GetEngineScriptImageRegistration(), &RegisterEngineScriptImage);
    const char* const arguments[] = {""};
    ASSERT_TRUE(StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments));
    // Over the engine's bodies, before any script call resolves its entry.
    InternalCallSwitches::InstallAll();
    if (gameImage != nullptr)
        Durnex::DeclareImage(gameImage, registerGameImage);
    ASSERT_TRUE(InitializeEngine());
    if (messageTables == MessageTables::BuiltAtStart)
        BuildMessageHandlerTables();
}

inline DurnexManager* InstallScriptManager(const char* gameImage = nullptr)
{
    if (gameImage == nullptr)
        return DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
    return DurnexTest::InstallDurnexManager({"OrvelEngine.dll", gameImage});
}

inline void StopEngine(DurnexManager* manager)
{
    DurnexTest::RemoveDurnexManager(manager);
    ShutDownEngineServices();
    ShutdownEngine();
}

// Takes a test's scene down: every root game object with its children, then
// the script components and scripts left without one, and any objects of
// the further classes given.
inline void DestroyScene(std::initializer_list<ClassID> furtherClasses = {})
{
    std::vector<::Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, true);
    std::vector<InstanceID> roots;
    for (::Object* object : gameObjects)
    {
        Transform* transform = static_cast<GameObject*>(object)->GetTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    for (InstanceID id : roots)
        if (::Object* root = FindLiveObject(id))
            DestroyObjectImmediate(root);
    std::vector<::Object*> leftOver;
    FindAllObjectsOfClass(DurnexBehaviour::kClassID, &leftOver, true);
    FindAllObjectsOfClass(DurnexScript::kClassID, &leftOver, true);
    for (ClassID classID : furtherClasses)
        FindAllObjectsOfClass(classID, &leftOver, true);
    for (::Object* object : leftOver)
        DeleteObject(object);
}
} // namespace EngineScriptStartup
