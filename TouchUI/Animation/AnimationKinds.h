#pragma once
// Every animation kind's class, and the factory the animator makes new
// objects with.
#include <memory>
#include "TouchUI/Animation/EffectKinds.h"
#include "TouchUI/Animation/TweenKinds.h"

// A new object of the kind's class; null outside the kinds.
std::unique_ptr<KitoAnimation> MakeAnimationOfKind(AnimationKind kind);
