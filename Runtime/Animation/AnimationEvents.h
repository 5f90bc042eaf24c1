#pragma once

struct AnimationEvent;
class AnimationState;
class Object;

// Calls the event's function on every script component of the target's
// game object that has it, with the argument its one parameter asks for.
// `state` is the firing state (null for events fired by the Animator);
// `target` is the animating component. Nothing is called on an inactive
// game object.
void FireAnimationEvent(AnimationEvent& event, AnimationState* state, Object* target);
