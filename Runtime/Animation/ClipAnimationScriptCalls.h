#pragma once

// Binds the native bodies of the Animation, AnimationEvent and
// AnimationCurve script calls under their script-side names.
void RegisterClipAnimationInternalCalls();
