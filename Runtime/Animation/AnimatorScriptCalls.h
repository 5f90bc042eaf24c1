#pragma once

// Binds the native bodies of the Animator and AnimationInfo script calls
// under their script-side names.
void RegisterAnimatorInternalCalls();
