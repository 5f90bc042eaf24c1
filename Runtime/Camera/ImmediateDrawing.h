#pragma once
// Drawing outside the render loop: a mesh through its shared buffer with a
// world matrix of the caller's, and clears of the current viewport (by the
// device when the viewport covers the whole target, else by a quad of the
// built-in clear shader).
#include <cstdint>
#include "Runtime/Core/Math.h"

class ChannelAssigns;
class Mesh;
class VBO;

// One submesh through the given buffer. An index past the last submesh
// (a negative one included) draws the last; a mesh without submeshes nothing.
void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, int subMeshIndex);
// The same through the mesh's shared buffer for the channels' sources;
// nothing when the mesh has no buffer.
void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);
// Draws with the matrix as world matrix and the current camera's view
// (the device's view when there is no current camera); -1 draws every
// submesh. The device's view and world matrices are as before afterwards.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
void DrawMeshNowWithPose(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                         int subMeshIndex);

// Clear flags: bit 0 colour, bit 1 depth, bit 2 stencil.
void ClearViewport(uint32_t clearFlags, const ColorRGBA& color, float depth, int stencil);
// A full-viewport quad with the clear shader's pass for the flags: depth and
// stencil get what that pass writes. Nothing without the shader or when its
// active subshader does not have one pass per flag combination (8).
void ClearWithShader(uint32_t clearFlags, const ColorRGBA& color);
