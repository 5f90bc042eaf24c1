#pragma once
#include "Platform/AudioKit/AudioKit.h"

// The 27 reverb presets shared by reverb zones and the reverb filter,
// indexed by preset number 0-26; 27 and above mean "the component's own
// values".
constexpr int kReverbPresetCount = 27;
const AudioKitReverbProperties& ReverbPreset(int preset);
