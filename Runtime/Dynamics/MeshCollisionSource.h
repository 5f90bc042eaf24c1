#pragma once

// The collision source reader of the engine's Mesh: its positions, sub-meshes
// and texture coordinates as cooking and hit queries read them. Installed at
// the module's start (a stand-in reader installed before is kept), removed at
// its end. (A mesh's deletion reaches physics through the object event that
// SharedCollisionMeshes puts on every mesh it cooks or has users of.)
void InstallMeshCollisionSource();
void RemoveMeshCollisionSource();
