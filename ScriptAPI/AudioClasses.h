#pragma once
// Script classes of audio: sources and clips.
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioSource.h"
