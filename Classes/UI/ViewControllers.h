#pragma once
#include <cstdint>

// The root view controllers' platform side: what an automatic-rotation
// controller currently shows, and the request to follow the device.
// Engine orientation ids: 1 portrait, 2 upside down, 3 landscape left,
// 4 landscape right.
int32_t AutorotatingControllerOrientation();
void AttemptRotationToDeviceOrientation();
// The status bar follows the interface.
void SetStatusBarOrientation(int32_t orientation);
