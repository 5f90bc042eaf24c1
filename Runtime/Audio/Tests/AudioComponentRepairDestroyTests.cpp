// The repair of an audio component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
#include <string>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

using namespace audio_scene;

namespace
{
class AudioComponentRepairDestroyTest : public AudioSceneTest
{
protected:
    template<class T>
    static Component& MakeForRepair()
    {
        return *Make<T>();
    }
};
} // namespace

TEST_F(AudioComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
    };
    const Case cases[] = {
        {"AudioSource", &MakeForRepair<AudioSource>},
        {"AudioLowPassFilter", &MakeForRepair<AudioLowPassFilter>},
        {"AudioHighPassFilter", &MakeForRepair<AudioHighPassFilter>},
        {"AudioEchoFilter", &MakeForRepair<AudioEchoFilter>},
        {"AudioChorusFilter", &MakeForRepair<AudioChorusFilter>},
        {"AudioDistortionFilter", &MakeForRepair<AudioDistortionFilter>},
        {"AudioReverbFilter", &MakeForRepair<AudioReverbFilter>},
        {"AudioReverbZone", &MakeForRepair<AudioReverbZone>},
    };
    for (const Case& c : cases)
    {
        for (const bool wholeGameObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.className) + (wholeGameObject ? " with its game object" : " alone"));
            GameObject& gameObject = MakeGameObject("Sound");
            // As a load leaves it: the link to the game object, no entry in its list.
            Component& component = c.make();
            component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
            const InstanceID componentID = component.GetInstanceID();
            const InstanceID gameObjectID = gameObject.GetInstanceID();
            const std::string repair =
                std::string("CheckConsistency: GameObject does not reference component ") + c.className + ". Fixing.";
            TestSupport::LogCapture log;
            {
                TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                    if (wholeGameObject)
                    {
                        ForgetGameObject(gameObject);
                        DestroyObjectImmediate(&gameObject);
                    }
                    else
                    {
                        DestroyObjectImmediate(&component);
                    }
                });
                component.CheckConsistency();
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(FindLiveObject(componentID), nullptr);
            EXPECT_EQ(log.CountContaining(repair), 1u);
            EXPECT_EQ(FindLiveObject(gameObjectID) != nullptr, !wholeGameObject);
        }
    }
}
