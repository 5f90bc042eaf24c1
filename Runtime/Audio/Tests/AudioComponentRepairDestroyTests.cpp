// The repair of an audio component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
// (The freed objects show under AddressSanitizer.)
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
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"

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
    const TestSupport::RepairDestroyScene scene{[this]() -> GameObject& { return MakeGameObject("Sound"); },
                                                [this](GameObject& gameObject) { ForgetGameObject(gameObject); }, {}};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
