#pragma once
// Stand-in for the scene loads and resource loads of asset loading,
// registered under the script calls' names: the loaded scene's name is the
// one the test sets, every LoadLevelAsync request is recorded (no scene is
// replaced; a scene the test names missing fails as an unlisted one does,
// answering no operation), and Resources.Load answers from objects the test registers by
// path; other paths go to the engine's resource manager when one is set up.
// Between Install and Remove; otherwise the calls reach the engine's own
// bodies (SwitchedInternalCall.h), as the scene-file tests need.
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

class FakeSceneLoads
{
public:
    static FakeSceneLoads& Get()
    {
        static FakeSceneLoads s_Fake;
        return s_Fake;
    }

    static void Install()
    {
        InstallSwitches();
        On() = true;
    }
    static void Remove() { On() = false; }

    void Clear()
    {
        currentScene.clear();
        loads.clear();
        missing.clear();
        resources.clear();
        resourceRequests.clear();
    }

    std::string currentScene;
    // Scene names in request order.
    std::vector<std::string> loads;
    // Scenes whose loads fail.
    std::set<std::string> missing;
    // Resource paths to the instance ids of the objects they load.
    std::map<std::string, InstanceID> resources;
    std::vector<std::string> resourceRequests;

private:
    static bool& On()
    {
        static bool s_On = false;
        return s_On;
    }
    static bool IsOn() { return On(); }
    static void InstallSwitches()
    {
        SwitchedInternalCall<&LoadedLevelName>::Install("OrvelEngine.Application::get_loadedLevelName", &IsOn);
        SwitchedInternalCall<&LoadLevelAsync>::Install("OrvelEngine.Application::LoadLevelAsync", &IsOn);
        SwitchedInternalCall<&Load>::Install("OrvelEngine.Resources::Load", &IsOn);
    }
    static ScriptingStringPtr LoadedLevelName() { return NewScriptString(Get().currentScene.c_str()); }
    static ScriptingObjectPtr LoadLevelAsync(ScriptingStringPtr name, int32_t, bool, bool)
    {
        const std::string text = ScriptStringToUtf8(name).c_str();
        Get().loads.push_back(text);
        if (Get().missing.count(text) != 0)
            return nullptr;
        // An operation the engine never filled: it holds nothing to drop.
        ScriptClass klass = FindScriptClassInImage(OpenScriptImage("OrvelEngine.dll"), "OrvelEngine", "AsyncOperation");
        return klass != nullptr ? NewScriptObject(klass) : nullptr;
    }
    static ScriptingObjectPtr Load(ScriptingStringPtr path, ScriptingObjectPtr type)
    {
        const std::string text = ScriptStringToUtf8(path).c_str();
        Get().resourceRequests.push_back(text);
        auto found = Get().resources.find(text);
        if (found != Get().resources.end())
            return ScriptObjectFromInstanceId(found->second);
        return type != nullptr ? LoadResourceForScript(text, type) : nullptr;
    }
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallSwitches);
};
