#pragma once
// Script images for the GUI's tests: the engine image with the script-side
// GUI entry points the dispatcher calls (BeginGUI, EndGUI,
// EndGUIFromException, the master event, the scripts' mouse events, the
// window functions' runner), the content, style, style state, rect offset
// and texture classes, and a game image with one
// script class whose OnGUI records each event and plays the role its game
// object's name was given. Everything recorded is the test's to clear before the
// engine run ends.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/IMGUI/GUIState.h"

namespace GUIScriptTest
{
using CommonClassesTest::EngineObjectLayout;

constexpr const char* kImageName = "GUIScripts.dll";

// One OnGUI call: the game object's name, the event's type and mouse.
struct Seen
{
    std::string who;
    int64_t type;
    Vector2f mouse;
};

// What a game object's OnGUI does besides recording: use events of a type
// (-1: none), raise, or run more.
struct Role
{
    int64_t uses = -1;
    bool raises = false;
    std::function<void(NativeEvent& event)> more;
};

struct Records
{
    // Set: the script-side entry points record nothing (for timing).
    bool quiet = false;
    std::vector<Seen> seen;
    std::vector<std::string> calls;
    std::map<std::string, Role> roles;
    // The roles of window functions by window id; their calls are seen as
    // "W<id>".
    std::map<int32_t, Role> windowRoles;
    bool handlesExceptions = false;
};
inline Records& Recorded()
{
    static Records s_Records;
    return s_Records;
}
inline void ClearRecords()
{
    Records empty;
    std::swap(Recorded(), empty);
}

inline std::string NameOf(int32_t instanceId)
{
    const Object* object = ObjectFromInstanceId(instanceId);
    return object != nullptr ? object->GetName() : std::string("(gone)");
}

inline void BeginGUI(int32_t skinMode, int32_t instanceId, int32_t useLayout)
{
    if (Recorded().quiet)
        return;
    Recorded().calls.push_back("BeginGUI " + std::to_string(skinMode) + " " + NameOf(instanceId) + " " + std::to_string(useLayout));
}
inline void EndGUI(int32_t useLayout)
{
    if (Recorded().quiet)
        return;
    Recorded().calls.push_back("EndGUI " + std::to_string(useLayout));
}
inline bool EndGUIFromException(Durnex::Ref<System::Object> exception)
{
    Recorded().calls.push_back(exception.Get() != nullptr ? "EndGUIFromException" : "EndGUIFromException null");
    return Recorded().handlesExceptions;
}
inline void MakeMasterEventCurrent()
{
    if (Recorded().quiet)
        return;
    Recorded().calls.push_back("MakeMasterEventCurrent");
}
inline void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRayCasts)
{
    Recorded().calls.push_back("DoSendMouseEvents " + std::to_string(mouseUsed) + " " + std::to_string(skipRayCasts));
}

inline void PlayRole(const Role& role, NativeEvent& event)
{
    if (role.more)
        role.more(event);
    if (role.raises)
        Durnex::ThrowInvalidOperationException("OnGUI broke");
    if (event.type == role.uses)
        event.type = kEventUsed;
}

// The script side's runner of a window's function: records the call and
// plays the window's role.
inline void CallWindowDelegate(Durnex::Ref<System::Object> function, int32_t id, Durnex::Ref<System::Object> skin,
                               int32_t forceRect, float width, float height, Durnex::Ref<System::Object> style)
{
    NativeEvent& event = GetGUIState().GetCurrentEvent();
    Recorded().seen.push_back({"W" + std::to_string(id), event.type, event.mousePosition});
    Recorded().calls.push_back("CallWindowDelegate " + std::to_string(id) + (function.Get() != nullptr ? " function" : " none") +
                               (skin.Get() != nullptr ? " skin" : "") + (style.Get() != nullptr ? " style" : "") + " " +
                               std::to_string(forceRect) + " " + std::to_string(static_cast<int>(width)) + "x" +
                               std::to_string(static_cast<int>(height)));
    const Role role = Recorded().windowRoles[id];
    PlayRole(role, event);
}

// The script side's content: text, image, tooltip after the header.
class ScriptGUIContent : public System::Object
{
public:
    Durnex::Ref<System::String> m_Text;
    Durnex::Ref<System::Object> m_Image;
    Durnex::Ref<System::String> m_Tooltip;
};

// The script side's style, style state and rect offset: the native
// record's address after the header.
class ScriptNativeRecord : public System::Object
{
public:
    void* m_Ptr;
};

class GUIScript : public EngineObjectLayout
{
public:
    void OnGUI()
    {
        const std::string name = NameOf(m_InstanceID);
        NativeEvent& event = GetGUIState().GetCurrentEvent();
        Recorded().seen.push_back({name, event.type, event.mousePosition});
        const Role role = Recorded().roles[name];
        PlayRole(role, event);
    }
    void Start() { Recorded().calls.push_back("Start " + NameOf(m_InstanceID)); }
};

inline void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    CommonClassesTest::LeftOut().insert("OrvelEngine.GUIUtility");
    CommonClassesTest::LeftOut().insert("OrvelEngine.Event");
    CommonClassesTest::LeftOut().insert("OrvelEngine.SendMouseEvents");
    CommonClassesTest::LeftOut().insert("OrvelEngine.GUI");
    CommonClassesTest::LeftOut().insert("OrvelEngine.GUIStyle");
    CommonClassesTest::LeftOut().insert("OrvelEngine.RectOffset");
    CommonClassesTest::RegisterEngineImage(image);
    CommonClassesTest::LeftOut().clear();
    ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "GUIUtility")
        .Method<&BeginGUI>("BeginGUI")
        .Method<&EndGUI>("EndGUI")
        .Method<&EndGUIFromException>("EndGUIFromException")
        .Build();
    ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "GUI").Method<&CallWindowDelegate>("CallWindowDelegate").Build();
    for (const char* name : {"GUIStyle", "GUIStyleState", "RectOffset"})
        ClassBuilder<ScriptNativeRecord>(image, "OrvelEngine", name).Field("m_Ptr", &ScriptNativeRecord::m_Ptr, {.flags = kFieldPrivate}).Build();
    Class* object = FindClass(image, "OrvelEngine", "Object");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture2D", CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture", object));
    ClassBuilder<ScriptGUIContent>(image, "OrvelEngine", "GUIContent")
        .Field("m_Text", &ScriptGUIContent::m_Text)
        .Field("m_Image", &ScriptGUIContent::m_Image)
        .Field("m_Tooltip", &ScriptGUIContent::m_Tooltip)
        .Build();
    ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "Event").Method<&MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent").Build();
    ClassBuilder<EngineObjectLayout>(image, "OrvelEngine", "SendMouseEvents").Method<&DoSendMouseEvents>("DoSendMouseEvents").Build();
}

inline void RegisterScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<GUIScript>(image, "", "GUIScript").Parent(behaviour).Method<&GUIScript::OnGUI>("OnGUI").Method<&GUIScript::Start>("Start").Build();
    ClassBuilder<GUIScript>(image, "", "NoGUIScript").Parent(behaviour).Method<&GUIScript::Start>("Start").Build();
}
} // namespace GUIScriptTest
