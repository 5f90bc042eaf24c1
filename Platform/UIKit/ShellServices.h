#pragma once
// Services the application shell provides to the engine. The shell defines
// these functions; the engine only declares and calls them.

class UIView;

// The application's main engine view; null before the shell made it.
UIView* OrvelGetMainView();
// Reads the connected game controllers into the input manager, once per
// polled frame.
void OrvelPollGameControllers();
