#pragma once
// Script classes of animation: legacy animation, curves, events and the animator.
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/Animator.h"
