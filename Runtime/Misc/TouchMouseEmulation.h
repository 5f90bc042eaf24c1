#pragma once
#include "Runtime/IMGUI/GUIEventQueue.h"

// Turns the touches of the current frame into a mouse, once per frame right
// after the touch snapshot: the number of fingers holds mouse buttons 0-2,
// their average position is the mouse position and its change the mouse
// movement, and move, drag, press and release events go to the GUI. State
// between frames is process-wide and never reset. Main thread only.
void EmulateMouseWithTouches();

// This frame's GUI events: a move or drag, then button 0, then button 1.
void PostEmulatedMouseEvents(bool button0Down, bool button1Down, bool button2Down);
// A press or a release of button 0 or 1; a release is followed by a second
// one far off screen, so that nothing stays under the pointer.
void PostEmulatedButtonEvent(int button, bool down);
// An event from the input manager's mouse, in the GUI's coordinates (y
// downward); the caller sets the type.
NativeEvent MakeEmulatedMouseEvent();
