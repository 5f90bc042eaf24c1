#pragma once
// The player's start-up with the engine image, the 3D physics manager, the
// input manager and a game image ("MouseScripts.dll")
// whose recorder behaviour writes every mouse message it receives, with the
// name of its object, into one journal.
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/SendMouseEvents.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Text/GUILayer.h"
#include "ScriptAPI/Tests/PhysicsWorldScope.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace MouseTest
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

constexpr const char* kMouseImage = "MouseScripts.dll";
constexpr int32_t kMouse0 = 323;
constexpr float kWindowWidth = 640.0F;
constexpr float kWindowHeight = 480.0F;
constexpr float kPixelsPerUnit = 100.0F;

inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// Writes "<object name> <message>" for each of the seven messages.
class MouseRecorder : public E::DurnexBehaviour
{
public:
    void Note(const char* message)
    {
        Journal().push_back(Durnex::StringToUtf8(get_ownerGameObject()->get_name()) + " " + message);
    }
    void OnCursorPress() { Note("press"); }
    void OnCursorDrag() { Note("drag"); }
    void OnCursorClick() { Note("click"); }
    void OnCursorRelease() { Note("release"); }
    void OnCursorEnter() { Note("enter"); }
    void OnCursorOver() { Note("over"); }
    void OnCursorExit() { Note("exit"); }
};

// A collider made by script code alone (no engine object) that notes its
// number when the collector finalizes it.
class CountedCollider : public E::Collider
{
public:
    int32_t number;
    static std::vector<int32_t>& Finalized()
    {
        static std::vector<int32_t> s_Finalized;
        return s_Finalized;
    }
    void Finalize() override { Finalized().push_back(number); }
};

inline void RegisterMouseScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<MouseRecorder>(image, "", "MouseRecorder")
        .Parent<E::DurnexBehaviour>()
        .Method<&MouseRecorder::OnCursorPress>(E::MouseMessages::kPress)
        .Method<&MouseRecorder::OnCursorDrag>(E::MouseMessages::kDrag)
        .Method<&MouseRecorder::OnCursorClick>(E::MouseMessages::kClick)
        .Method<&MouseRecorder::OnCursorRelease>(E::MouseMessages::kRelease)
        .Method<&MouseRecorder::OnCursorEnter>(E::MouseMessages::kEnter)
        .Method<&MouseRecorder::OnCursorOver>(E::MouseMessages::kOver)
        .Method<&MouseRecorder::OnCursorExit>(E::MouseMessages::kExit)
        .Build();
    ClassBuilder<CountedCollider>(image, "", "CountedCollider")
        .Parent<E::Collider>()
        .Field("number", &CountedCollider::number)
        .Build();
}

// A global manager of class T made from code into its slot when the start-up
// left the slot empty; taken out again at the end.
template<class T>
class ManagerScope
{
public:
    explicit ManagerScope(int slot) : m_Slot(slot)
    {
        if (ManagerSlotAt(slot) != nullptr)
            return;
        m_Made = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Made, nullptr);
        if (m_Made == nullptr)
            return;
        SetManagerInContext(slot, m_Made);
    }
    ~ManagerScope()
    {
        if (m_Made == nullptr)
            return;
        SetManagerInContext(m_Slot, nullptr);
        DeleteObject(m_Made);
    }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;
    T* Get() const { return static_cast<T*>(ManagerSlotAt(m_Slot)); }

private:
    int m_Slot;
    T* m_Made = nullptr;
};

class Fixture : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        Journal().clear();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kMouseImage, &RegisterMouseScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kMouseImage);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        RegisterDefaultTagsAndLayers();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        m_World.emplace();
        m_Input.emplace(kInputManagerSlot);
        ASSERT_NE(m_Input->Get(), nullptr);
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        GetCameraRegistry().SetWindowRect(0.0F, 0.0F, kWindowWidth, kWindowHeight);
    }
    void TearDown() override
    {
        DestroyScene();
        m_Input.reset();
        m_World.reset();
        Journal().clear();
        std::vector<std::string>().swap(Journal());
        SceneTest::Fixture::TearDown();
    }

    InputManager& Input() { return *m_Input->Get(); }

    // A camera made by script code on a new object at `position`, looking
    // along +z. It projects orthographically with 100 pixels per unit, so
    // over the whole 640 x 480 window pixel (420, 240) looks from x = 1;
    // its clip planes are 0.5 and 100. Scripts of this API cannot switch
    // the projection, so the engine camera is set directly (as a scene file
    // would have it).
    static Ref<E::Camera> AddCamera(const char* name, E::Vector3 position)
    {
        Ref<E::Camera> camera;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->get_transform()->set_position(position);
            camera = gameObject->AddComponent<E::Camera>();
        });
        EXPECT_TRUE(static_cast<bool>(camera)) << name;
        if (!camera)
            return camera;
        ::Camera& native = NativeCamera(camera);
        native.SetOrthographic(true);
        native.SetOrthographicSize(kWindowHeight * 0.5F / kPixelsPerUnit);
        native.SetNear(0.5F);
        native.SetFar(100.0F);
        return camera;
    }
    static ::Camera& NativeCamera(const Ref<E::Camera>& camera) { return *Native<::Camera>(camera); }
    // Turns the camera about the y axis (90 degrees: looking along +x).
    static void TurnAboutY(const Ref<E::Camera>& camera, float degrees)
    {
        const float half = degrees * 3.14159265F / 360.0F;
        NativeCamera(camera).GetGameObject().GetTransform()->SetRotation(Quaternionf(0.0F, std::sin(half), 0.0F, std::cos(half)));
    }

    // A recording box (3D) of `size` at `position`.
    static Ref<E::BoxCollider> AddBox(const char* name, E::Vector3 position, E::Vector3 size, int32_t layer = 0,
                                      bool recording = true)
    {
        Ref<E::BoxCollider> box;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->set_layer(layer);
            gameObject->get_transform()->set_position(position);
            box = gameObject->AddComponent<E::BoxCollider>();
            box->set_size(size);
            if (recording)
                gameObject->AddComponent<MouseRecorder>();
        });
        EXPECT_TRUE(static_cast<bool>(box)) << name;
        return box;
    }
    // A recording 2D box of `size` at `position` (its z is its depth).
    static Ref<E::BoxCollider2D> AddBox2D(const char* name, E::Vector3 position, E::Vector2 size, bool recording = true)
    {
        Ref<E::BoxCollider2D> box;
        Script([&] {
            Ref<E::GameObject> gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->get_transform()->set_position(position);
            box = gameObject->AddComponent<E::BoxCollider2D>();
            box->set_size(size);
            if (recording)
                gameObject->AddComponent<MouseRecorder>();
        });
        EXPECT_TRUE(static_cast<bool>(box)) << name;
        return box;
    }

    // A recording object with a GUI texture over the whole window (its
    // transform at the viewport's centre, scale 1), in the GUI layers'
    // registry as the next render puts it there.
    static Ref<E::GameObject> AddScreenTexture(const char* name)
    {
        Ref<E::GameObject> gameObject;
        Script([&] {
            gameObject = Durnex::New<E::GameObject>(S(name));
            gameObject->get_transform()->set_position(E::Vector3{0.5F, 0.5F, 0});
            gameObject->AddComponent<MouseRecorder>();
        });
        EXPECT_TRUE(static_cast<bool>(gameObject)) << name;
        if (!gameObject)
            return gameObject;
        std::string error;
        EXPECT_NE(AddComponentByName(*Native<GameObject>(gameObject), "GUITexture", &error), nullptr) << error;
        ::GUILayer::ApplyPendingChanges();
        return gameObject;
    }

    // Feeds the mouse to the input manager as the platform layer does.
    void Mouse(float x, float y, bool held)
    {
        Input().MousePosition() = Vector2f(x, y);
        Input().SetKeyState(kMouse0, held);
    }
    // One frame of the emulation called from script code, then the end of
    // the frame's input; the journal of this frame.
    std::vector<std::string> Frame(float x, float y, bool held, int32_t mouseUsed = 0)
    {
        Mouse(x, y, held);
        Journal().clear();
        Script([&] { E::SendMouseEvents::DoSendMouseEvents(mouseUsed, 1); });
        Input().EndFrame();
        return Journal();
    }

    std::optional<PhysicsWorldScope> m_World;
    std::optional<ManagerScope<InputManager>> m_Input;
};

using Lines = std::vector<std::string>;
} // namespace MouseTest
