#pragma once
// The light volumes of the deferred lighting prepass as meshes: a point
// light's sphere, coarse ("icosahedron.fbx", 20 faces) or finer
// ("icosphere.fbx", 80 faces), both enclosing the unit sphere, and a spot
// light's pyramid ("pyramid.fbx": apex at the origin, base (+-1, +-1, 1)).
class Mesh;

// Fills the mesh of that built-in name; false (the mesh untouched) for
// any other name.
bool BuildLightVolumeMesh(Mesh& mesh, const char* builtinName);
