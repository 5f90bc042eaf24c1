#pragma once

// The shell's request to re-evaluate the interface orientation against the
// device's (after the autorotation mask changed).
void OrvelAttemptRotationToDeviceOrientation();
