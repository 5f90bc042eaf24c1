#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The probe image: `FrameProbe`, a component that logs, with frame numbers,
// the scene it wakes in and where the hero (the object tagged "Player") is
// and whether its body stands on ground, with the session's coins and hit
// points. The player declares the image at
// each launch; a scene uses it only when its data names the class.
constexpr const char* kGameProbeImageName = "GameProbe.dll";
void RegisterGameProbeScriptImage(Durnex::Image* image);

// The first words of every line the probe logs.
constexpr const char* kFrameProbeLogPrefix = "FrameProbe";
