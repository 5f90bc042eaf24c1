#pragma once
#include <cstdint>

class OrvelViewControllerBase;
class UIView;

// The platform's side of the root view controllers: the window's root
// controller, the device orientation it may rotate to, the status bar and
// view animations. Engine orientation ids: 1 portrait, 2 upside down,
// 3 landscape left, 4 landscape right.

// The window's root controller, not owned; null takes it away.
void SetWindowRootViewController(OrvelViewControllerBase* controller);
OrvelViewControllerBase* WindowRootViewController();
// The orientation the window's root controller shows (1 without one).
int32_t AutorotatingControllerOrientation();
// The platform asks the window's root controller again: when it may turn
// to the device's orientation it rotates there, with its callbacks.
void AttemptRotationToDeviceOrientation();
// The engine's requests to rotate (after its autorotation mask changed)
// reach AttemptRotationToDeviceOrientation while connected.
void ConnectEngineRotationRequests(bool connect);
// The device's orientation as its sensors report it (portrait until told).
void SetDeviceOrientation(int32_t orientation);
int32_t DeviceOrientation();
// The status bar follows the interface.
void SetStatusBarOrientation(int32_t orientation);
int32_t StatusBarOrientation();
// The platform's layout of a root view turning between two interface
// orientations: a quarter turn swaps its bounds.
void LayOutRootViewForRotation(UIView* view, int32_t fromOrientation, int32_t toOrientation);
// The status bar's visibility: as the information dictionary's
// "UIStatusBarHidden" sets it until changed.
void SetStatusBarHidden(bool hidden);
bool IsStatusBarHidden();
void SetViewAnimationsEnabled(bool enabled);
bool AreViewAnimationsEnabled();
