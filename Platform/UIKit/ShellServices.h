#pragma once
#include <cstdint>
// Services the application shell provides to the engine. The shell defines
// these functions; the engine only declares and calls them. Booleans cross
// as 32-bit integers (0 or 1).

class UIScreen;
class UIView;
class MTLDevice;
class MTLCommandQueue;
// The engine's per-frame record handed over with every present; the shell
// only passes it on.
struct OrvelFrameStats;

// The application's main engine view; null before the shell made it.
UIView* OrvelGetMainView();
// Reads the connected game controllers into the input manager, once per
// polled frame.
void OrvelPollGameControllers();

// The graphics device exists: the shell creates its rendering surfaces.
void OrvelNotifyGfxInited();
// The engine finished a frame: the shell presents the main display.
void OrvelNotifyPresent(const OrvelFrameStats* stats);
// Scripts changed the target frame rate: the shell re-times its display link.
void OrvelNotifyFramerateChange(int32_t targetFrameRate);
// Has the main display create its rendering surfaces at the size the engine
// is told to ask for, makes the rendering context current (unless Metal) and
// gives that size back.
void OrvelInitMainDisplayRendering(int32_t* width, int32_t* height);
// The rendering API the shell chose: 0 none yet, 2 OpenGL ES 2.0,
// 3 OpenGL ES 3.0, 4 Metal.
int32_t OrvelSelectedRenderingAPI();
// Starts the accelerometer updates.
void OrvelStartMotionSensors();
// Copies the latest gyroscope and motion values into the engine.
void OrvelPollGyroAndMotion();
// Whether the shell's display manager has a display for the screen.
int32_t OrvelIsDisplayAvailable(UIScreen* screen);
// The Metal device and the main display's command queue of the launch's
// selection; null unless Metal was selected.
MTLDevice* OrvelGetMetalDevice();
MTLCommandQueue* OrvelGetMetalCommandQueue();
// A Metal frame of a new number begins: the shell takes every display's
// drawable for it.
void OrvelStartFrameRendering();
// Whether the running system is at least version 8.1 (the Metal device
// assigns stencil faces by it).
int32_t OrvelIsSystemAtLeast81();
