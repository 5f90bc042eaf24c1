#pragma once
#include <cstdint>

// The shell's side of the device's motion sensors, game controllers and
// location: every value is turned to follow the screen in the interface
// orientation the main view shows (x and y swap and flip; z never changes)
// and handed to the engine's input stores.

// The interface orientation the main view is shown in (1 portrait, 2 upside
// down, 3 landscape left, 4 landscape right).
int32_t OrvelCurrentOrientation();

// The gyroscope switch: off at start, and the process entry turns it off
// again; gyroscope and device-motion updates run only while it is on.
void ClearGyroStartFlag();
// Turns the switch on or off with the update interval for gyroscope and
// device motion (seconds); takes effect at the next start of the sensors.
void SetGyroStartFlag(bool on, float interval);
// Whether values follow the screen (on by default).
void SetMotionOrientationCorrection(bool on);
bool MotionOrientationCorrection();
// x and y turned to follow the screen in the current orientation, when the
// correction is on.
void OrvelCorrectAxes(float& x, float& y);
void OrvelStopMotionSensors();
// The accelerometer samples' handler (the sample queue's thread).
void OrvelAccelerometerHandler(double x, double y, double z, double timestamp);
// Called once inside every motion poll, before any value is read (tools
// and tests that time the frame's steps); null removes it.
void SetMotionPollObserver(void (*observer)());

// Game controllers: joystick j = controller index + 1.
void OrvelLoadGameControllerFramework();
int32_t OrvelGameControllerCount();
void OrvelGameControllerName(int32_t index, char* buffer, int32_t bufferSize);
void OrvelReportJoystickButton(int32_t joystick, int32_t button, bool pressed);
// A software controller plugged in or out, as recorded input does it; the
// polls pick it up. False without the framework or (out) without one in.
bool OrvelAttachVirtualController();
bool OrvelDetachVirtualController();
