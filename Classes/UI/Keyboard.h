#pragma once

// The on-screen keyboard's side of the launch and of reorientation.
void KeyboardDelegateInitialize();
void KeyboardStartReorientation();
void KeyboardFinishReorientation();
