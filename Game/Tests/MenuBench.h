#pragma once
// The menus' bench: the game scene fixture with a screen of 640 x 960
// pixels, an orthographic UI camera of half-height 5 at z = -10 (one world
// unit is 96 pixels; the screen spans x -3.333..3.333, y -5..5), the UI
// root, the tags, and the skip, back and confirm buttons on keys.
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/SceneNavigator.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest
{
// Every menu director event as its name, in the order raised.
struct MenuEventLog
{
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> s_Names;
        return s_Names;
    }
#define MENU_LOG_HANDLER(name)                                                                                         \
    static void On##name() { Names().push_back(#name); }
    MENU_DIRECTOR_EVENTS(MENU_LOG_HANDLER)
#undef MENU_LOG_HANDLER
    // Subscribes to all 19; the fixture's reset of the game's statics ends it.
    static void SubscribeAll()
    {
        Names().clear();
#define MENU_LOG_ADD(name) MenuDirector::add_##name(MenuDirector::Action::Create<&On##name>());
        MENU_DIRECTOR_EVENTS(MENU_LOG_ADD)
#undef MENU_LOG_ADD
    }
    static void UnsubscribeAll()
    {
#define MENU_LOG_REMOVE(name) MenuDirector::remove_##name(MenuDirector::Action::Create<&On##name>());
        MENU_DIRECTOR_EVENTS(MENU_LOG_REMOVE)
#undef MENU_LOG_REMOVE
    }
};

enum MenuKey : int32_t
{
    kKeySkip = 115,   // s
    kKeyBack = 27,    // escape
    kKeyConfirm = 13, // return
    kMouseButton0 = 323,
};

// Script exceptions the engine logs (against the object whose message
// raised them), as "message" lines.
struct ScriptExceptionLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_Lines;
        return s_Lines;
    }
    static void Write(const char* message, const char* trace, const char*, int, const char*, int, int, int, int)
    {
        Lines().push_back(std::string(message != nullptr ? message : "") + "|" + (trace != nullptr ? trace : ""));
    }
    static size_t CountContaining(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
};

class MenuBench : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDefaultTag(kFirstUserTag + 2, GameNames::kUIRootTag);
        RegisterDefaultTag(kFirstUserTag + 3, GameNames::kUICameraTag);
        auto button = [](const char* baseName, int32_t key) {
            InputAxis entry;
            entry.m_Name = std::string(baseName) + GameNames::kPlayerInputSuffix;
            entry.positiveButton = key;
            entry.gravity = 1000.0F;
            entry.sensitivity = 1000.0F;
            return entry;
        };
        m_Input->GetAxes().push_back(button(GameNames::kSkipInput, kKeySkip));
        m_Input->GetAxes().push_back(button(GameNames::kBackInput, kKeyBack));
        m_Input->GetAxes().push_back(button(GameNames::kConfirmInput, kKeyConfirm));
        m_Screen.Start(640, 960);
        ScriptExceptionLog::Lines().clear();
        SetScriptExceptionEntryWriter(&ScriptExceptionLog::Write);
    }

    void TearDown() override
    {
        DestroyScene();
        SetScriptExceptionEntryWriter(nullptr);
        ScriptExceptionLog::Lines().clear();
        m_Screen.Stop();
        // Its fingers' memory goes back while the engine's allocator runs.
        m_ScreenStorage.reset();
        GameSceneFixture::TearDown();
    }

    Ref<E::Camera> MakeUICamera(float z = -10.0F)
    {
        Ref<E::Camera> camera;
        Script([&] {
            Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("UI Camera"));
            eye->set_tag(S(GameNames::kUICameraTag));
            eye->get_transform()->set_position(E::Vector3{0, 0, z});
            camera = eye->AddComponent<E::Camera>();
        });
        Native<::Camera>(camera)->SetOrthographic(true);
        Native<::Camera>(camera)->SetOrthographicSize(5.0F);
        return camera;
    }

    Ref<E::GameObject> MakeUIRoot()
    {
        Ref<E::GameObject> root;
        Script([&] {
            root = Durnex::New<E::GameObject>(S("UI Root"));
            root->set_tag(S(GameNames::kUIRootTag));
        });
        return root;
    }

    // An inactive object stands for a prefab: it takes part in nothing.
    static Ref<E::GameObject> Prefab(const std::string& name)
    {
        Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(name));
        prefab->SetActive(false);
        return prefab;
    }

    // One input frame with the key pressed in it, the scripts' update run
    // on it, then the key released.
    void PressFor(int32_t key)
    {
        SetKey(key, true);
        Frame();
        SetKey(key, false);
        EndInputFrame();
    }

    // The live game objects of that name.
    static std::vector<Ref<E::GameObject>> LiveObjectsNamed(const std::string& name)
    {
        std::vector<Ref<E::GameObject>> found;
        std::vector<::Object*> all;
        FindAllObjectsOfClass(GameObject::kClassID, &all, false);
        for (::Object* object : all)
            if (object->GetName() == name)
                found.push_back(Twin<E::GameObject>(object));
        return found;
    }

    static E::Vector3 PositionOf(const Ref<E::GameObject>& object)
    {
        E::Vector3 position{};
        Script([&] { position = object->get_transform()->get_position(); });
        return position;
    }

    std::optional<TouchInjector> m_ScreenStorage;
    TouchInjector& m_Screen = m_ScreenStorage.emplace();
};

} // namespace GameTest
