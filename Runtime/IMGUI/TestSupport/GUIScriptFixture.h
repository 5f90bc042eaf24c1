#pragma once
// The engine with the GUI's script test images (GUIScriptTestImage.h) and
// the GUI's event dispatcher as start-up makes it; each test adds game
// objects with the OnGUI script and ends with everything given back.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIPlayerHooks.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/TestSupport/GUIScriptTestImage.h"
#include "Runtime/Text/Font.h"

namespace GUIScriptTest
{
// The script layer's classes with the texture and font classes the style
// and content calls take: the fixture's class registration step for them.
inline void RegisterGUIRecordTestClasses()
{
    DurnexTest::RegisterScriptLayerClasses();
    NamedObject::RegisterClassCallbacks();
    ::Texture::RegisterClassCallbacks();
    ::Texture2D::RegisterClassCallbacks();
    Font::RegisterClassCallbacks();
}

class GUIScriptFixture : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void StartGUIScripts()
    {
        ClearRecords();
        StartScripts(&RegisterEngineImage, kImageName, &RegisterScriptImage);
        if (HasFatalFailure())
            return;
        CreateGUIState();
        ASSERT_NE(GetGUIEventDispatcher(), nullptr);
        ASSERT_NE(GetGUIEventQueue(), nullptr);
        GetGUIEventQueue()->Clear();
        GetGUIIDState().hotControl = 0;
    }
    // StartGUIScripts with the classes of RegisterGUIRecordTestClasses and
    // the GUI's script calls registered; StopGUIRecordScripts ends it.
    void StartGUIRecordScripts()
    {
        m_SavedClassStep = DurnexTest::FixtureClassRegistration();
        DurnexTest::FixtureClassRegistration() = &RegisterGUIRecordTestClasses;
        StartGUIScripts();
        if (HasFatalFailure())
            return;
        RegisterIMGUIInternalCalls();
    }
    void StopGUIRecordScripts()
    {
        StopGUIScripts();
        DurnexTest::FixtureClassRegistration() = m_SavedClassStep;
    }
    void StopGUIScripts()
    {
        SetGUIPlayerHooks(GUIPlayerHooks());
        GetGUIEventQueue()->Clear();
        GetGUIIDState().hotControl = 0;
        ClearRecords();
        DeleteSceneObjects();
        DestroyGUIState();
        StopScripts();
    }

    // An active game object of that name with one script component.
    DurnexBehaviour& AddGUIObject(const char* name, const char* className = "GUIScript")
    {
        GameObject& gameObject = MakeGameObject(name);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(ScriptOf(className)->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        return *behaviour;
    }

    // A script object of the named record class of the engine image, its
    // record made by its Init call; kept from the collector until FreePins.
    ScriptNativeRecord* NewRecordObject(const char* className)
    {
        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", className);
        EXPECT_NE(klass, nullptr) << className;
        auto* object = static_cast<ScriptNativeRecord*>(NewScriptObject(klass));
        m_Pins.push_back(NewPinnedObjectHandle(object));
        DurnexTest::ScriptCallEntry<void(ScriptingObjectPtr)>((std::string("OrvelEngine.") + className + "::Init").c_str())(object);
        EXPECT_NE(object->m_Ptr, nullptr);
        return object;
    }
    // A script GUIContent of that text and tooltip, kept until FreePins.
    ScriptingObjectPtr NewContent(const char* text, const char* tooltip)
    {
        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "GUIContent");
        EXPECT_NE(klass, nullptr);
        auto* content = static_cast<ScriptGUIContent*>(NewScriptObject(klass));
        m_Pins.push_back(NewPinnedObjectHandle(content));
        content->m_Text = Durnex::Ref<System::String>(NewScriptString(text));
        content->m_Tooltip = Durnex::Ref<System::String>(NewScriptString(tooltip));
        return content;
    }
    void FreePins()
    {
        for (ScriptObjectHandle handle : m_Pins)
            FreeObjectHandle(handle);
        m_Pins.clear();
    }

    DurnexTest::ClassRegistrationStep m_SavedClassStep = nullptr;
    std::vector<ScriptObjectHandle> m_Pins;

    // The script asset of a class of the game image.
    static DurnexScript* ScriptOf(const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", className);
        EXPECT_NE(klass, nullptr) << className;
        return klass != nullptr ? CreateDurnexScriptForClass(klass) : nullptr;
    }
};
} // namespace GUIScriptTest
