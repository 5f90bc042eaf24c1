#pragma once
// The vertices of drawn particles: camera-space quads in four modes and
// mesh copies, written straight into the device's streaming buffer.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"

class ChannelAssigns;
class Mesh;
class ParticleArrays;
class ParticleSystemRenderer;
struct ParticleRenderData;

// One streamed quad vertex (channel mask 0x2f). The tangent channel carries
// the next sheet frame's coordinates and the blend towards it.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
    Vector2f uv;
    float nextU, nextV, blend, unused;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "a quad vertex is the device's default layout for mask 0x2f");

// What the size limit and the stretching read of the camera.
struct ParticleCameraView
{
    bool orthographic = false;
    float farClip = 1000.0F;
    // World distance between the view's left and right edges at the far plane.
    float farPlaneWidth = 1.0F;
    // World-space motion per second.
    Vector3f velocity = Vector3f(0, 0, 0);
};

// Built once per draw.
struct ParticleGeometryConstants
{
    Matrix4x4f view;           // world to camera
    Matrix4x4f cameraToWorld;  // rotation part of the inverse view
    Matrix4x4f modelView;      // stored positions to camera space
    Vector3f cameraVelocity;   // camera space
    int32_t renderMode = 0;
    float cameraVelocityScale = 0, velocityScale = 0, lengthScale = 0;
    float sizeConstant = 0, sizeSlope = 0;
    int32_t tilesX = 1, tilesY = 1;
    // tilesX x tilesY, as a float: the counts come from a file and their
    // product need not fit an int.
    float frames = 1.0F;
    float inverseTilesX = 1, inverseTilesY = 1;
    bool hasSheetValues = false;
    Vector3f xSpan, ySpan;
    float cornerWeight = 0;
    Vector3f cameraNormal;
};

void BuildParticleGeometryConstants(ParticleGeometryConstants& out, const Matrix4x4f& view, const Matrix4x4f& model,
                                    const ParticleSystemRenderer& renderer, const ParticleCameraView& camera, int tilesX,
                                    int tilesY, bool hasSheetValues);

// The texture coordinates of one sheet frame.
struct ParticleSheetFrame
{
    float u0, u1, vBottom, vTop;
};
ParticleSheetFrame ComputeParticleSheetFrame(const ParticleGeometryConstants& constants, uint32_t frame);

// Writes the quads of particles [first, end) as consecutive q0..q3 into
// `out`; other modes than the four quad modes write nothing.
void WriteParticleQuadVertices(const ParticleGeometryConstants& constants, const ParticleArrays& store,
                               const ParticleRenderData& renderData, size_t first, size_t end, ParticleQuadVertex* out);

// Mesh particles: draws every particle of the store as a copy of one of the
// renderer's cached meshes, in chunks of at most 65,536 vertices and 32,000
// indices. A refused chunk ends the drawing (false).
bool DrawParticleMeshes(const ParticleGeometryConstants& constants, const ParticleSystemRenderer& renderer,
                        const ParticleArrays& store, const ParticleRenderData& renderData, const Matrix4x4f& model,
                        const ChannelAssigns& channels);

// How many particles of the meshes' sizes one chunk takes from `first` on
// (at least one): used by the mesh path and exposed for its tests.
size_t CountParticlesInMeshChunk(const uint32_t* vertexCounts, const uint32_t* indexCounts, const uint8_t* meshOfParticle,
                                 size_t first, size_t count, uint32_t& outVertices, uint32_t& outIndices);
