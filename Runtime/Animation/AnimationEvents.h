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

// A clip went away: the script events handed to the handlers of its events
// that still run go out of scope at once, as their records went with it.
void ForgetHandedEventsOfGoneClips();

// A state went away (the first step of a coroutine its handler started may
// destroy its component): the events it fires no longer name it.
void ForgetHandedEventsOfState(const AnimationState& state);
