#pragma once
// Test controls of the audio kit, outside its public surface: the state the
// kit holds, failures injected into named operations, the device-list
// callback raised by hand, and the kit's memory counters.
#include "Platform/AudioKit/AudioKitInspection.h"
