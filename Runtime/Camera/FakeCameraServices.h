#pragma once
// Stand-in for the camera code until it is built: the LOD manager and the
// camera registry exist only between these calls.
void FakeCreateLODManager();
void FakeDestroyLODManager();
void FakeCreateCameraRegistry();
void FakeDestroyCameraRegistry();
