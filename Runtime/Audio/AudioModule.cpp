#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Graphics/WebCamTexture.h"
#include "Runtime/BaseObject/ModuleRegistry.h"

namespace
{
void RegisterAudioClasses()
{
    AudioManager::RegisterClassCallbacks();
    AudioListener::RegisterClassCallbacks();
    AudioSource::RegisterClassCallbacks();
    AudioClip::RegisterClassCallbacks();
    AudioBehaviour::RegisterClassCallbacks();
    AudioReverbFilter::RegisterClassCallbacks();
    AudioHighPassFilter::RegisterClassCallbacks();
    AudioChorusFilter::RegisterClassCallbacks();
    AudioReverbZone::RegisterClassCallbacks();
    AudioEchoFilter::RegisterClassCallbacks();
    AudioLowPassFilter::RegisterClassCallbacks();
    AudioDistortionFilter::RegisterClassCallbacks();
    AudioFilter::RegisterClassCallbacks();
    WebCamTexture::RegisterClassCallbacks();
}
} // namespace

void RegisterAudioModule()
{
    ModuleRegistry::AddModule(&RegisterAudioClasses, nullptr);
    // The audio interface object is created and installed here once the audio
    // code exists.
}
