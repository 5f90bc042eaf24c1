// The clip animation script class on the player's start-up: script code
// finds the engine's clip animation on a game object by its class and plays,
// blends and stops its clips by name.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimationScriptClassTests
{
using namespace SceneTest;

namespace
{
const char* const kAnimationCalls[] = {
    "OrvelEngine.Animation::IsPlaying",
    "OrvelEngine.Animation::Play",
    "OrvelEngine.Animation::Blend",
    "OrvelEngine.Animation::INTERNAL_CALL_Stop",
};

class AnimationScriptClass : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Clip = static_cast<::AnimationClip*>(CreateObjectOfClass(::AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clip->SetName("Wave");
        m_Clip->m_CachedRangeStart = 0.0F;
        m_Clip->m_CachedRangeStop = 1.0F;
    }
    void TearDown() override
    {
        DestroyScene();
        if (m_Clip != nullptr)
            DestroyObjectImmediate(m_Clip);
        Fixture::TearDown();
    }

    // A game object with the engine's clip animation holding the clip.
    Ref<E::GameObject> MakeAnimated(::Animation*& animation)
    {
        Ref<E::GameObject> flag;
        Script([&] { flag = Durnex::New<E::GameObject>(S("Flag")); });
        std::string error;
        animation = static_cast<::Animation*>(AddComponentByName(*Native<::GameObject>(flag), "Animation", &error));
        EXPECT_NE(animation, nullptr) << error;
        if (animation != nullptr)
        {
            DynamicArray<::AnimationClip*> clips;
            clips.PushBack(m_Clip);
            animation->SetClips(clips);
        }
        return flag;
    }

    ::AnimationClip* m_Clip = nullptr;
};

TEST_F(AnimationScriptClass, EveryCallIsBoundAndClipsPlayBlendAndStopByName)
{
    for (const char* name : kAnimationCalls)
    {
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeAnimated(native);
    ASSERT_NE(native, nullptr);
    Script([&] {
        Ref<E::Animation> animation = flag->GetComponent<E::Animation>();
        ASSERT_NE(animation.Get(), nullptr) << "found by its script class";
        EXPECT_EQ(Native<::Animation>(animation), native);
        EXPECT_FALSE(animation->IsPlaying(S("Wave")));
        EXPECT_TRUE(animation->Play(S("Wave")));
        EXPECT_TRUE(animation->IsPlaying(S("Wave")));
        EXPECT_TRUE(native->IsPlaying("Wave")) << "the engine's own component plays it";
        EXPECT_FALSE(animation->IsPlaying(S("Missing")));
        animation->Stop();
        EXPECT_FALSE(animation->IsPlaying(S("Wave")));

        animation->Blend(S("Wave"), 0.5F, 1.0F);
        EXPECT_TRUE(animation->IsPlaying(S("Wave"))) << "a fade towards a weight plays the clip";
        animation->Play(S("Wave"), E::PlayMode::StopAll);
        EXPECT_TRUE(native->IsPlaying("Wave"));
        animation->Stop();
        EXPECT_FALSE(native->IsPlaying("Wave"));
    });
}

TEST_F(AnimationScriptClass, ADestroyedAnimationRaisesTheNullReferenceException)
{
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeAnimated(native);
    ASSERT_NE(native, nullptr);
    Ref<E::Animation> animation;
    Script([&] { animation = flag->GetComponent<E::Animation>(); });
    ASSERT_NE(animation.Get(), nullptr);
    DestroyObjectImmediate(native);
    System::Exception* raised = RaisedBy([&] { animation->Play(S("Wave")); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}
} // namespace
} // namespace AnimationScriptClassTests
