#pragma once
#include <cstdint>

// Binds the native bodies of the Animator and AnimationInfo script calls
// under their script-side names.
void RegisterAnimatorInternalCalls();

// The name hash of a script string, as OrvelEngine.Animator::StringToHash
// gives it: the CRC-32 of its UTF-8 bytes up to the first zero byte; 0 for
// null and for "".
int32_t ScriptStringNameHash(void* scriptString);
