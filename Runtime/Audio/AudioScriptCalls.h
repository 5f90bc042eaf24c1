#pragma once
#include "Runtime/BaseObject/ScriptingObjectBridge.h"

class AudioClip;
class AudioSource;

// The native source or clip behind a script object: its cached native
// pointer, else its instance id looked up (loaded when needed); null for a
// null object, id 0 or another class.
AudioSource* ScriptToAudioSource(ScriptingObjectPtr object);
AudioClip* ScriptToAudioClip(ScriptingObjectPtr object);

// The native bodies of the seventeen audio script calls, registered by name.
void RegisterAudioInternalCalls();
