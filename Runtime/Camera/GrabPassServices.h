#pragma once

// What grab passes of shaders need from the cameras: the current camera's
// target size, temporary render textures from the pool, the copy of the
// current target and the global binding with the clip-to-texture matrix.
// Installed with the camera registry; removed with it.
void InstallGrabPassServices();
void RemoveGrabPassServices();
