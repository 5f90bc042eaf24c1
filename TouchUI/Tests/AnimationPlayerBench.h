#pragma once
// The kit's player bench for tests of animations: the kit told it is
// playing, the frames' clock, and the kit's animator pumped by player frames
// on an animation clock the test moves (FrameAfter). Subjects are real
// objects carrying a script that counts the change messages, with a real
// sprite and a real text when asked, and as a test gives them a real screen
// placement under a real main camera, a real sound source (the bench then
// needs the audio manager: captureAudio) or the engine's clip animation
// with clips of its own.
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/TestSupport/AnimatedMessageCounter.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitPlayerBench.h"
#include "TouchUI/Text/BitmapText.h"

namespace kit_player
{
// The kit's animation clock, in seconds.
inline float& KitAnimationNow()
{
    static float s_Now = 0.0F;
    return s_Now;
}

inline void RegisterAnimationTestImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    kit_test::RegisterAnimatedMessageCounter(image);
}

// A subject on a real object: the script counting its change messages, and
// a sprite and a text when asked.
struct AnimatedObject
{
    OrvelEngine::GameObject* object = nullptr;
    kit_test::AnimatedMessageCounter* counter = nullptr;
    SpriteRoot* sprite = nullptr;
    BitmapText* text = nullptr;
    OrvelEngine::GameObject* AsGameObject() const { return object; }
    OrvelEngine::Transform* Transform() const { return object->get_transform().Get(); }
    OrvelEngine::Vector3 Position() const { return Transform()->get_position(); }
    OrvelEngine::Vector3 LocalPosition() const { return Transform()->get_localPosition(); }
    void SetLocalPosition(OrvelEngine::Vector3 v) const { Transform()->set_localPosition(v); }
    OrvelEngine::Quaternion LocalRotation() const { return Transform()->get_localRotation(); }
    OrvelEngine::Vector3 LocalScale() const { return Transform()->get_localScale(); }
    void SetLocalScale(OrvelEngine::Vector3 v) const { Transform()->set_localScale(v); }
};

class AnimationPlayerBench : public KitPlayerBench
{
protected:
    using KitPlayerBench::KitPlayerBench;

    KitScriptApi::RunMode runMode{true, false};
    FrameClock frames;
    std::vector<std::unique_ptr<AnimatedObject>> objects;

    void StartAnimationBench(BenchParts parts)
    {
        KitAnimationNow() = 0.0F;
        parts.registerImage = &RegisterAnimationTestImage;
        parts.clock = &frames;
        parts.animationClock = [] { return KitAnimationNow(); };
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
        KitScriptApi::StatedRunMode() = &runMode;
    }
    void StopAnimationBench()
    {
        KitScriptApi::StatedRunMode() = nullptr;
        AnimationRunner::ClearState();
        EngineScriptStartup::DestroyScene();
        for (::AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
        std::vector<::AnimationClip*>().swap(m_Clips);
        kit_test::DestroyEngineMaterialsAndMeshes();
        objects.clear();
        StopBench();
    }

    AnimatedObject& NewObject(const char* name, bool withSprite = false, bool withText = false)
    {
        objects.push_back(std::make_unique<AnimatedObject>());
        AnimatedObject& made = *objects.back();
        Durnex::Ref<OrvelEngine::GameObject> object = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString(name));
        made.object = object.Get();
        made.counter = object->AddComponent<kit_test::AnimatedMessageCounter>().Get();
        EXPECT_NE(made.counter, nullptr);
        if (withSprite)
        {
            made.sprite = object->AddComponent<SpriteRoot>().Get();
            EXPECT_NE(made.sprite, nullptr);
        }
        if (withText)
        {
            made.text = object->AddComponent<BitmapText>().Get();
            EXPECT_NE(made.text, nullptr);
        }
        return made;
    }
    // The kit's clock moved on, then one player frame.
    void FrameAfter(float seconds)
    {
        KitAnimationNow() += seconds;
        ASSERT_NO_FATAL_FAILURE(Frame());
    }

    // A screen placement on the object under the main camera (made ten
    // units before the objects at a hundredth of a unit per pixel when there
    // is none), started with a player frame: its first placing is done
    // before a test counts placements.
    ScreenPlacement* GivePlacement(const AnimatedObject& o, OrvelEngine::Vector3 screenOffset)
    {
        if (OrvelEngine::Camera::get_main().Get() == nullptr)
        {
            EXPECT_NE(AddCameraObject("Main Camera", Vector3f(0, 0, -10), 0.01F, true), nullptr);
        }
        ScreenPlacement* placement = o.object->AddComponent<ScreenPlacement>().Get();
        EXPECT_NE(placement, nullptr);
        if (placement == nullptr)
            return nullptr;
        placement->screenOffset = screenOffset;
        Frame();
        return placement;
    }
    static OrvelEngine::AudioSource* GiveSound(const AnimatedObject& o)
    {
        OrvelEngine::AudioSource* source = o.object->AddComponent<OrvelEngine::AudioSource>().Get();
        EXPECT_NE(source, nullptr);
        return source;
    }
    // The engine's clip animation on the object, holding clips of those
    // names, each a second long.
    ::Animation* GiveClips(const AnimatedObject& o, std::initializer_list<const char*> names)
    {
        std::string error;
        auto* native = static_cast<::GameObject*>(static_cast<::Object*>(GetScriptObjectNativePtr(o.object)));
        auto* animation = static_cast<::Animation*>(AddComponentByName(*native, "Animation", &error));
        EXPECT_NE(animation, nullptr) << error;
        if (animation == nullptr)
            return nullptr;
        DynamicArray<::AnimationClip*> clips;
        for (const char* name : names)
        {
            auto* clip =
                static_cast<::AnimationClip*>(CreateObjectOfClass(::AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName(name);
            clip->m_CachedRangeStart = 0.0F;
            clip->m_CachedRangeStop = 1.0F;
            m_Clips.push_back(clip);
            clips.PushBack(clip);
        }
        animation->SetClips(clips);
        return animation;
    }

private:
    std::vector<::AnimationClip*> m_Clips;
};
} // namespace kit_player
