#pragma once
// The bench of the camera rig, the level objects and the touch controls:
// the level frame (real 2D physics, the tags of the hero and the bounds)
// with the tags these objects look for, a screen of a chosen size, curves
// built from keys, plain objects, cameras and a registered hero.
#include <cmath>
#include <optional>
#include "Game/TestSupport/LevelFrameBench.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest
{
constexpr uint32_t kUICameraTagValue = kFirstUserTag + 5;
constexpr uint32_t kPlayerSpawnTagValue = kFirstUserTag + 6;
constexpr uint32_t kCameraRigTagValue = kFirstUserTag + 7;
constexpr uint32_t kAreaCoverTagValue = kFirstUserTag + 8;

class LevelObjectTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDefaultTag(kUICameraTagValue, GameNames::kUICameraTag);
        RegisterDefaultTag(kPlayerSpawnTagValue, GameNames::kPlayerSpawnTag);
        RegisterDefaultTag(kCameraRigTagValue, GameNames::kCameraRigTag);
        RegisterDefaultTag(kAreaCoverTagValue, GameNames::kAreaCoverTag);
        UseScreen(640, 480);
    }
    void TearDown() override
    {
        DestroyScene();
        StopScreen();
        LevelFrameTest::TearDown();
    }

    void UseScreen(int width, int height)
    {
        StopScreen();
        m_Screen.emplace();
        m_Screen->Start(width, height);
    }
    void StopScreen()
    {
        if (m_Screen)
            m_Screen->Stop();
        m_Screen.reset();
    }

    // A curve through (time, value) keys with flat tangents, or the
    // straight line from (0, 0) to (1, 1).
    static Ref<E::AnimationCurve> Curve(std::initializer_list<E::Keyframe> keys)
    {
        Ref<E::AnimationCurve> curve;
        Script([&] { curve = E::AnimationCurve::FromKeys(keys); });
        return curve;
    }
    static Ref<E::AnimationCurve> Linear() { return Curve({{0.0F, 0.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F, 1.0F}}); }
    static Ref<E::AnimationCurve> Falling() { return Curve({{0.0F, 1.0F, -1.0F, -1.0F}, {1.0F, 0.0F, -1.0F, -1.0F}}); }

    static Ref<E::GameObject> MakeObject(const char* name, E::Vector3 at = E::Vector3{0, 0, 0}, bool active = true)
    {
        Ref<E::GameObject> object;
        Script([&] {
            object = Durnex::New<E::GameObject>(S(name));
            object->get_transform()->set_position(at);
            object->SetActive(active);
        });
        return object;
    }
    static void Activate(const Ref<E::GameObject>& object)
    {
        Script([&] { object->SetActive(true); });
    }
    static Ref<E::Camera> AddCamera(const Ref<E::GameObject>& holder, float size)
    {
        Ref<E::Camera> camera = ScriptValue([&] { return holder->AddComponent<E::Camera>(); });
        Native<::Camera>(camera)->SetOrthographic(true);
        Native<::Camera>(camera)->SetOrthographicSize(size);
        return camera;
    }
    // The hero as a session-registered object with the player's tag.
    Ref<E::GameObject> MakeHero(E::Vector3 at)
    {
        Ref<E::GameObject> hero = MakeObject("Hero", at);
        Script([&] {
            hero->set_tag(S(GameNames::kPlayerTag));
            LevelSession::get_instance()->RegisterPlayer(hero->get_transform());
        });
        return hero;
    }
    static E::Vector3 Position(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return object->get_transform()->get_position(); });
    }
    static void Place(const Ref<E::GameObject>& object, E::Vector3 at)
    {
        Script([&] { object->get_transform()->set_position(at); });
    }
    static void Send(const Ref<E::GameObject>& object, const char* message, Ref<System::Object> value = nullptr)
    {
        Script([&] { object->SendMessage(S(message), value, E::SendMessageOptions::DontRequireReceiver); });
    }

    std::optional<TouchInjector> m_Screen;
};
} // namespace GameTest
