// Sound requests over the engine's own audio: a clip decoded from WAV bytes
// and the engine's AudioSource, with the stand-in sources switched off. A
// one-shot's object lives exactly as long as the decoded clip lasts, and the
// shared set-up reaches the real source.
#include <cstdint>
#include <vector>
#include "Game/Core/SoundEffects.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "ScriptAPI/EngineServices.h"

namespace SoundEffectsDecodedClipTests
{
namespace
{
using namespace GameTest;

class SoundEffectsDecodedClipTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The engine's bodies answer the audio calls from here on.
        FakeAudioSources::Remove();
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        m_Audio = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Audio, nullptr);
        SetManagerInContext(kAudioManagerSlot, m_Audio);
        m_Audio->AwakeAfterLoad(kAwakeFromCode);
        SetScene("FirstArea_1");
    }
    void TearDown() override
    {
        // The sources go before the manager they play through.
        DestroyScene();
        if (m_Audio != nullptr)
        {
            SetManagerInContext(kAudioManagerSlot, nullptr);
            DeleteObject(m_Audio);
            m_Audio = nullptr;
        }
        GameSceneFixture::TearDown();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    }

    // A clip whose length is what decoding its bytes gives.
    Ref<E::AudioClip> DecodedClip(const char* name, uint32_t frames)
    {
        ::Object* object = CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        auto* clip = static_cast<::AudioClip*>(object);
        EXPECT_NE(clip, nullptr);
        if (clip == nullptr)
            return nullptr;
        clip->SetName(name);
        const std::vector<uint8_t> wav = audio_test::MonoWav(std::vector<float>(frames, 0.0F));
        EXPECT_TRUE(clip->InitFromMemory(wav.data(), wav.size(), false, false, ::AudioClip::kDecompressOnLoad,
                                         kAudioKitSoundTypeWAV, 0));
        return Twin<E::AudioClip>(object);
    }

    AudioManager* m_Audio = nullptr;
};

TEST_F(SoundEffectsDecodedClipTest, AOneShotLivesForItsDecodedClipsLengthOnTheEnginesSource)
{
    // Half a second of silent samples: no length is given by hand.
    Ref<E::AudioClip> clip = DecodedClip("Coin", audio_test::kRate / 2);
    ASSERT_TRUE(clip);
    ASSERT_NEAR(ScriptValue([&] { return clip->get_length(); }), 0.5F, 1e-4F);

    Ref<SoundEffects> sounds;
    Ref<E::AudioSource> source;
    Script([&] {
        sounds = SoundEffects::get_instance();
        source = sounds->PlayAtZero(clip, 0.5F);
    });
    ASSERT_TRUE(source);
    auto* native = Native<::AudioSource>(source);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetRolloffMode(), 1);
    EXPECT_FALSE(native->GetPlayOnAwake());
    EXPECT_FLOAT_EQ(native->GetDopplerLevel(), 0.2F);
    EXPECT_FLOAT_EQ(native->GetMinDistance(), 13.0F);
    EXPECT_FLOAT_EQ(native->GetMaxDistance(), 15.0F);
    EXPECT_FALSE(native->GetLoop());
    EXPECT_EQ(native->GetClip(), Native<::AudioClip>(clip));

    Run(0.45F);
    EXPECT_TRUE(source) << "still there before the clip's end";
    Run(0.1F);
    EXPECT_FALSE(source) << "gone once the decoded clip has played";
}
} // namespace
} // namespace SoundEffectsDecodedClipTests
