/*
 * Turns stored particles into vertices along two separate paths. On the quad path,
 * BuildParticleGeometryConstants gathers the camera and renderer values, then
 * WriteParticleQuadVertices works out four camera-space corners per particle and hands them to
 * WriteQuad, which adds normal, colour and sheet coordinates; the caller supplies the buffer and
 * does the drawing. On the mesh path, DrawParticleMeshes gives each particle one of the renderer's
 * cached meshes, lets CountParticlesInMeshChunk cut the run into chunks, fills each chunk with
 * transformed copies and draws it itself. Both paths read the store and the render data by the
 * same particle index and change neither.
 */
#include "Runtime/Particles/ParticleGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleRenderData.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292F;
// The mode-0 corner vector is sqrt 2 long.
constexpr float kBillboardCornerScale = 0.70710677F;
// 45 degrees in radians. It turns spans that run along a quad's sides into directions that point
// at its corners.
constexpr float kQuarterTurn = 0.7853982F;
constexpr uint32_t kMeshChoiceRandomOffset = 3159510623u;
// 16-bit indices reach vertices 0 to 65,535, so a chunk shared by several copies must not hold
// more.
constexpr uint32_t kMaxMeshChunkVertices = 65536;
constexpr uint32_t kMaxMeshChunkIndices = 32000;

Vector3f RotateOnly(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// A vector no longer than 1e-5 counts as having no direction, which avoids dividing by a length
// near zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5F ? v / length : Vector3f(0, 0, 0);
}

// The x and y of v normalised in two dimensions; (0, 0) for a zero vector.
Vector3f Normalized2D(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0F ? Vector3f(x / length, y / length, 0) : Vector3f(0, 0, 0);
}

struct QuadCorner
{
    Vector3f position;
    Vector3f direction; // camera space, for the normal
};

// Expects the corners in the order top-left, top-right, bottom-right, bottom-left of the texture
// frame, and writes exactly four vertices to `out`. Without sheet values both frames are the whole
// texture and the blend stays 0.
void WriteQuad(const ParticleGeometryConstants& k, const QuadCorner corners[4], PackedColorRGBA color, float sheetValue,
               ParticleQuadVertex* out)
{
    ParticleSheetFrame current{0, 1, 0, 1};
    ParticleSheetFrame next = current;
    float blend = 0.0F;
    if (k.hasSheetValues)
    {
        // The last frame index a uint32_t holds bounds sheets of more frames.
        const float frame = std::min(k.frames * sheetValue, 4294967040.0F);
        // The whole part picks the frame and the fraction is the blend towards the one after it: 8
        // frames at a sheet value of 0.3 give 2.4, so frame 2 blended 0.4 towards frame 3. The
        // bound above also leaves room for f + 1 without wrapping.
        const uint32_t f = static_cast<uint32_t>(frame);
        blend = frame - static_cast<float>(f);
        current = ComputeParticleSheetFrame(k, f);
        next = ComputeParticleSheetFrame(k, f + 1);
    }
    const float us[4] = {current.u0, current.u1, current.u1, current.u0};
    const float vs[4] = {current.vTop, current.vTop, current.vBottom, current.vBottom};
    const float nextUs[4] = {next.u0, next.u1, next.u1, next.u0};
    const float nextVs[4] = {next.vTop, next.vTop, next.vBottom, next.vBottom};
    for (int c = 0; c < 4; ++c)
    {
        ParticleQuadVertex& v = out[c];
        v.position = corners[c].position;
        // Corner directions are in camera space and are turned to world space here, where
        // cameraNormal is added. The sum is not normalised.
        v.normal = k.cameraNormal + RotateOnly(k.cameraToWorld, corners[c].direction) * k.cornerWeight;
        v.color = color;
        v.uv = Vector2f(us[c], vs[c]);
        v.nextU = nextUs[c];
        v.nextV = nextVs[c];
        v.blend = blend;
        v.unused = 0.0F;
    }
}
} // namespace

void BuildParticleGeometryConstants(ParticleGeometryConstants& out, const Matrix4x4f& view, const Matrix4x4f& model,
                                    const ParticleSystemRenderer& renderer, const ParticleCameraView& camera, int tilesX,
                                    int tilesY, bool hasSheetValues)
{
    out.view = view;
    Matrix4x4f inverse;
    view.InvertAffine(inverse);
    out.cameraToWorld = inverse;
    out.cameraToWorld.SetPosition(Vector3f(0, 0, 0));
    out.modelView = view * model;
    // Brought into camera space because the stretched mode subtracts it from particle velocities
    // that are already there.
    out.cameraVelocity = RotateOnly(view, camera.velocity);
    out.renderMode = renderer.GetRenderMode();
    out.cameraVelocityScale = renderer.GetCameraVelocityScale();
    out.velocityScale = renderer.GetVelocityScale();
    out.lengthScale = renderer.GetLengthScale();

    // The largest size a particle may have at the far plane. In perspective the cap shrinks in
    // step with depth, and the slope is negative because points in front of the camera have
    // negative z. With a far plane 1000 wide and 1000 away and a maximum size of 0.5, the limit is
    // 500 and the slope -0.5, so a particle at z = -10 is capped at 5. An orthographic view has
    // the same cap at every depth.
    const float limit = camera.farPlaneWidth * renderer.GetMaxParticleSize();
    out.sizeConstant = camera.orthographic ? limit : 0.0F;
    out.sizeSlope = camera.orthographic ? 0.0F : -limit / camera.farClip;

    // At least one tile each way, since the counts are divided by here and again in
    // ComputeParticleSheetFrame.
    out.tilesX = std::max(tilesX, 1);
    out.tilesY = std::max(tilesY, 1);
    out.frames = static_cast<float>(out.tilesX) * static_cast<float>(out.tilesY);
    out.inverseTilesX = 1.0F / static_cast<float>(out.tilesX);
    out.inverseTilesY = 1.0F / static_cast<float>(out.tilesY);
    out.hasSheetValues = hasSheetValues;

    out.xSpan = RotateOnly(view, Vector3f(-1, 0, 0));
    out.ySpan = RotateOnly(view, Vector3f(0, 0, 1));
    if (out.renderMode == kParticleRenderVerticalBillboard)
    {
        out.ySpan = RotateOnly(view, Vector3f(0, 1, 0));
        // The third column of the view is the world z axis seen from the camera. From it comes a
        // world direction with no y, so the quad stays upright while it turns with the camera.
        // When the column has neither x nor z there is no such direction; xSpan is then zero and
        // the quads collapse to lines.
        const Vector3f zPrime(view.Get(0, 2), view.Get(1, 2), view.Get(2, 2));
        const Vector3f n(zPrime.z, 0, -zPrime.x);
        const float length = Magnitude(n);
        out.xSpan = length > 1e-5F ? RotateOnly(view, n / length) : Vector3f(0, 0, 0);
    }

    // Blends two kinds of normal: a direction of 0 uses the corner directions alone and gives a
    // rounded look, 1 uses the facing direction alone, and 0.5 weights both by about 0.71.
    const float angle = renderer.GetNormalDirection() * 90.0F * kDegreesToRadians;
    const float cornerScale = out.renderMode == kParticleRenderBillboard ? kBillboardCornerScale : 1.0F;
    out.cornerWeight = cornerScale * std::cos(angle);
    Vector3f facing(0, 0, 1);
    if (out.renderMode == kParticleRenderHorizontalBillboard || out.renderMode == kParticleRenderVerticalBillboard)
        facing = RotateOnly(view, NormalizedOrZero(Cross(out.xSpan, out.ySpan)));
    out.cameraNormal = RotateOnly(out.cameraToWorld, facing) * std::sin(angle);
}

// Frames run left to right, then down. On a sheet of 4 by 2, frame 5 is column 1 of row 1, so u
// runs from 0.25 to 0.5 and v from 0 to 0.5.
ParticleSheetFrame ComputeParticleSheetFrame(const ParticleGeometryConstants& k, uint32_t frame)
{
    const uint32_t column = frame % static_cast<uint32_t>(k.tilesX);
    const uint32_t row = frame / static_cast<uint32_t>(k.tilesX);
    ParticleSheetFrame result;
    result.u0 = static_cast<float>(column) * k.inverseTilesX;
    result.u1 = result.u0 + k.inverseTilesX;
    // Row 0 is the top row of the texture; the frame after the last lies below the sheet.
    result.vBottom = (1.0F - k.inverseTilesY) - static_cast<float>(row) * k.inverseTilesY;
    result.vTop = result.vBottom + k.inverseTilesY;
    return result;
}

// `out` needs room for 4 * (end - first) vertices, and `renderData` must hold a size and a colour
// for each particle in the range, plus a sheet value when the constants say so.
void WriteParticleQuadVertices(const ParticleGeometryConstants& k, const ParticleArrays& store, const ParticleRenderData& renderData,
                               size_t first, size_t end, ParticleQuadVertex* out)
{
    const int mode = k.renderMode;
    if (mode < kParticleRenderBillboard || mode > kParticleRenderVerticalBillboard)
        return;
    const Matrix4x4f& mv = k.modelView;
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f c = mv.MultiplyPoint3(store.position[i]);
        const float size = renderData.sizes[i];
        // Half the particle's size after the cap for its depth. The corners are offsets from the
        // centre, so half is what they need.
        const float h = std::min(k.sizeConstant + k.sizeSlope * c.z, size) * 0.5F;
        const float sheet = k.hasSheetValues ? renderData.sheetValues[i] : 0.0F;
        QuadCorner corners[4];
        if (mode == kParticleRenderBillboard)
        {
            // With rotation 0, a is (-1, 1) and b is (1, 1), the top-left and top-right corners;
            // the other two are their opposites. Scaled by h they give a square with sides equal
            // to the size. A growing rotation, in radians, turns it clockwise.
            const float sn = std::sin(store.rotation[i]), cs = std::cos(store.rotation[i]);
            const Vector3f a(sn - cs, sn + cs, 0), b(sn + cs, cs - sn, 0);
            corners[0] = {c + a * h, a};
            corners[1] = {c + b * h, b};
            corners[2] = {c - a * h, -a};
            corners[3] = {c - b * h, -b};
        }
        else if (mode == kParticleRenderStretched)
        {
            // Motion relative to the camera, with the camera's share scaled: a scale of 0 ignores
            // how the camera moves.
            const Vector3f velocity = RotateOnly(mv, store.velocity[i] + store.animatedVelocity[i]) - k.cameraVelocity * k.cameraVelocityScale;
            const float speedSquared = SqrMagnitude(velocity);
            // A particle that is practically at rest keeps its tail on its centre. Corners 0 and 1
            // then coincide, as do 2 and 3, so its quad has no area.
            Vector3f tail = c, side(1, 0, 0);
            if (speedSquared > 1e-5F)
            {
                // Dividing by the speed makes the length speed * velocityScale + lengthScale *
                // size. For speed 4, scales 0.5 and 2 and size 1, g is 1 and the tail lies 4 units
                // behind. This uses the uncapped size; only the width follows the cap.
                const float g = k.velocityScale + k.lengthScale * size / std::sqrt(speedSquared);
                tail = c - velocity * g;
                // The eye is at the origin, so the cross product is perpendicular to the plane
                // through eye, tail and centre, which spreads the width across the line of sight.
                // Motion straight along that line gives zero and a quad without width.
                const Vector3f across = Cross(tail, c);
                side = Normalized2D(across.x, across.y);
            }
            const Vector3f s3(side.x * h, side.y * h, 0);
            corners[0] = {c + s3, side};
            corners[1] = {tail + s3, side};
            corners[2] = {tail - s3, -side};
            corners[3] = {c - s3, -side};
        }
        else
        {
            const float theta = store.rotation[i] + kQuarterTurn;
            const float sn = std::sin(theta), cs = std::cos(theta);
            // With unit spans, a and b have length 1 instead of the billboard's sqrt 2, so the
            // size measures the diagonal: size 2 gives sides of about 1.41.
            const Vector3f a = k.xSpan * cs + k.ySpan * sn;
            const Vector3f b = k.ySpan * cs - k.xSpan * sn;
            corners[0] = {c + a * h, a};
            corners[1] = {c + b * h, b};
            corners[2] = {c - a * h, -a};
            corners[3] = {c - b * h, -b};
        }
        WriteQuad(k, corners, renderData.colors[i], sheet, out);
    }
}

// Adds particles until the next one would pass either limit, and reports the totals of those
// taken. Meshes of 24 vertices and 36 indices stop at 888 particles, because 889 would need 32,004
// indices.
size_t CountParticlesInMeshChunk(const uint32_t* vertexCounts, const uint32_t* indexCounts, const uint8_t* meshOfParticle,
                                 size_t first, size_t count, uint32_t& outVertices, uint32_t& outIndices)
{
    outVertices = outIndices = 0;
    size_t taken = 0;
    for (size_t p = first; p < count; ++p)
    {
        const uint8_t mesh = meshOfParticle[p];
        const uint32_t vertices = outVertices + vertexCounts[mesh];
        const uint32_t indices = outIndices + indexCounts[mesh];
        // The first particle is taken whatever its mesh's size, so a caller that advances by the
        // result always moves on.
        if (taken > 0 && (vertices > kMaxMeshChunkVertices || indices > kMaxMeshChunkIndices))
            break;
        outVertices = vertices;
        outIndices = indices;
        ++taken;
    }
    return taken;
}

namespace
{
// Owns nothing: the pointers lead into the mesh, the renderer's cached indices or the draw's
// widened copies. An absent channel is a null pointer.
struct MeshSource
{
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    StridedPointer<Vector3f> positions, normals;
    StridedPointer<Vector4f> tangents;
    StridedPointer<Vector2f> uvs;
    StridedPointer<PackedColorRGBA> colors;
};

enum : uint32_t
{
    kNeedNormals = 2,
    kNeedNormalsAndTangents = 34,
};

// The channel as `T`, a vector of `dimension` floats. Another form (the
// halves and bytes of stream-compressed meshes, or fewer components) is
// widened once per draw into `copy`; a channel that is missing or of a form
// that does not widen to floats is absent.
template<class T>
StridedPointer<T> FloatChannel(const VertexData& data, int channel, int dimension, DynamicArray<T>& copy)
{
    if (!data.HasChannel(channel))
        return StridedPointer<T>();
    const ChannelInfo& source = data.GetChannel(channel);
    if (source.format == kVertexFormatFloat && source.dimension >= dimension)
        return data.ChannelPointer<T>(channel);
    if (source.dimension == 0 ||
        (source.format != kVertexFormatFloat && source.format != kVertexFormatHalf && source.format != kVertexFormatByte))
        return StridedPointer<T>();
    const uint32_t count = data.GetVertexCount();
    copy.ResizeInitialized(count, T());
    // The resize can fall short when memory runs out; the channel then counts as absent.
    if (copy.Size() != count)
        return StridedPointer<T>();
    ChannelInfo targets[kShaderChannelCount] = {};
    // The target is a single tightly packed stream holding just this channel at offset 0, hence a
    // stride of sizeof(T).
    targets[channel] = ChannelInfo{0, 0, kVertexFormatFloat, static_cast<uint8_t>(dimension)};
    StreamInfo streams[kMaxVertexStreams] = {};
    streams[0].stride = static_cast<uint8_t>(sizeof(T));
    CopyChannels(count, 1u << channel, data.GetChannels(), data.GetStreams(), data.GetDataPtr(), targets, streams,
                 reinterpret_cast<uint8_t*>(copy.Data()));
    StridedPointer<T> pointer;
    // Points into `copy`, which must outlive the result and not be resized while it is in use.
    pointer.address = reinterpret_cast<uint8_t*>(copy.Data());
    pointer.stride = sizeof(T);
    return pointer;
}

// Colours are read packed; a colour channel of another form counts as missing.
StridedPointer<PackedColorRGBA> PackedColorChannel(const VertexData& data)
{
    if (!data.HasChannel(kShaderChannelColor) || data.GetChannel(kShaderChannelColor).format != kVertexFormatColor)
        return StridedPointer<PackedColorRGBA>();
    return data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
}

// Widened copies of one mesh's channels, alive for one draw.
struct MeshChannelCopies
{
    DynamicArray<Vector3f> positions{kMemTempAlloc}, normals{kMemTempAlloc};
    DynamicArray<Vector4f> tangents{kMemTempAlloc};
    DynamicArray<Vector2f> uvs{kMemTempAlloc};
};
} // namespace

// The constants are not read, so the size cap of the quad modes does not apply to meshes. True
// also covers having nothing to draw; false means a chunk was refused, and chunks drawn before it
// stay drawn.
bool DrawParticleMeshes(const ParticleGeometryConstants&, const ParticleSystemRenderer& renderer, const ParticleArrays& store,
                        const ParticleRenderData& renderData, const Matrix4x4f& model, const ChannelAssigns& channels)
{
    MeshSource meshes[ParticleSystemRenderer::kMaxMeshes];
    MeshChannelCopies copies[ParticleSystemRenderer::kMaxMeshes];
    uint32_t vertexCounts[ParticleSystemRenderer::kMaxMeshes] = {};
    uint32_t indexCounts[ParticleSystemRenderer::kMaxMeshes] = {};
    int meshCount = 0;
    for (; meshCount < ParticleSystemRenderer::kMaxMeshes; ++meshCount)
    {
        const Mesh* mesh = renderer.GetCachedMesh(meshCount);
        const DynamicArray<uint16_t>& indices = renderer.GetCachedIndices(meshCount);
        // The list ends at the first entry that cannot be drawn, even if usable meshes follow it.
        if (mesh == nullptr || indices.Empty() || mesh->GetVertexCount() == 0 || mesh->GetVertexData().GetDataPtr() == nullptr)
            break;
        const VertexData& data = mesh->GetVertexData();
        MeshSource& source = meshes[meshCount];
        source.vertexCount = mesh->GetVertexCount();
        source.indices = indices.Data();
        source.indexCount = static_cast<uint32_t>(indices.Size());
        MeshChannelCopies& copy = copies[meshCount];
        source.positions = FloatChannel(data, kShaderChannelVertex, 3, copy.positions);
        source.normals = FloatChannel(data, kShaderChannelNormal, 3, copy.normals);
        source.colors = PackedColorChannel(data);
        source.uvs = FloatChannel(data, kShaderChannelTexCoord0, 2, copy.uvs);
        source.tangents = FloatChannel(data, kShaderChannelTangent, 4, copy.tangents);
        vertexCounts[meshCount] = source.vertexCount;
        indexCounts[meshCount] = source.indexCount;
        // Leaves before the increment, so this entry is not counted and no particle can be given
        // it.
        if (!source.positions)
            break;
    }
    const size_t count = store.GetCount();
    if (meshCount == 0 || count == 0)
        return true;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return true;

    const uint32_t sourceMask = channels.GetSourceMap();
    // Keeps the normal (0x02) and tangent (0x20) bits of what the shader reads, and lets tangents
    // bring normals along: 0x20 becomes 0x22. The result is therefore 0, 2 or 34. Position, colour
    // and first texture coordinate are always written.
    const uint32_t need = (sourceMask & 0x22u) | ((sourceMask >> 4) & 2u);
    const uint32_t channelMask = 0x0du | need;

    // Each particle keeps its mesh for life: an equal share per mesh.
    DynamicArray<uint8_t> meshOf(kMemTempAlloc);
    if (!meshOf.Reserve(count))
        return true;
    meshOf.ResizeUninitialized(count);
    for (size_t p = 0; p < count; ++p)
    {
        const float r = ParticleRandomValue(store.randomSeed[p], kMeshChoiceRandomOffset);
        // The smallest j with j/S <= r <= (j+1)/S.
        const int j = static_cast<int>(std::ceil(r * static_cast<float>(meshCount))) - 1;
        // The clamp handles r = 0, where the line above gives -1. With 3 meshes, r = 0.5 gives
        // ceil(1.5) - 1 = 1 and r = 1 gives 2.
        meshOf[p] = static_cast<uint8_t>(std::clamp(j, 0, meshCount - 1));
    }

    const Matrix4x4f view = device->GetViewMatrix();
    DynamicVBO& vbo = device->GetDynamicVBO();
    for (size_t first = 0; first < count;)
    {
        uint32_t vertexTotal = 0, indexTotal = 0;
        const size_t taken = CountParticlesInMeshChunk(vertexCounts, indexCounts, meshOf.Data(), first, count, vertexTotal, indexTotal);
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo.GetChunk(channelMask, vertexTotal, indexTotal, kDynamicVBOTriangles, &vertexMemory, &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            return false;
        auto* cursor = static_cast<uint8_t*>(vertexMemory);
        auto* indexOut = static_cast<uint16_t*>(indexMemory);
        // Vertices already written to this chunk. Every copy's indices are shifted by it: index 5
        // in the second copy of a 24-vertex mesh becomes 29.
        uint32_t base = 0;
        for (size_t p = first; p < first + taken; ++p)
        {
            const MeshSource& mesh = meshes[meshOf[p]];
            Vector3f axis = store.UsesRotationAxis() ? store.rotationAxis[p] : Vector3f(0, 1, 0);
            const float axisLength = Magnitude(axis);
            // An axis too short to normalise falls back to the y axis, as does a store without
            // rotation axes.
            axis = axisLength > 1e-5F ? axis / axisLength : Vector3f(0, 1, 0);
            const float half = store.rotation[p] * 0.5F;
            const float s = std::sin(half);
            Matrix4x4f rotation;
            rotation.MakePositionRotation(store.position[p], Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half)));
            // The size scales only the 3 by 3 part, leaving the position alone. The unscaled
            // matrix is kept for normals and tangents, whose length must not change with the size.
            Matrix4x4f world = rotation;
            for (int column = 0; column < 3; ++column)
                for (int row = 0; row < 3; ++row)
                    world.Get(row, column) *= renderData.sizes[p];
            const PackedColorRGBA tint = renderData.colors[p];
            for (uint32_t v = 0; v < mesh.vertexCount; ++v)
            {
                // The fields must follow in the order position, normal, colour, texture
                // coordinate, tangent, with just the optional ones that channelMask names. A
                // vertex takes 24 bytes, 36 with normals and 52 with tangents as well.
                const Vector3f position = world.MultiplyPoint3(mesh.positions[v]);
                std::memcpy(cursor, &position, sizeof(position));
                cursor += sizeof(position);
                if (need == kNeedNormals || need == kNeedNormalsAndTangents)
                {
                    // A mesh without normals still writes zeros, since skipping the field would
                    // shift everything after it.
                    const Vector3f normal = mesh.normals ? rotation.MultiplyVector3(mesh.normals[v]) : Vector3f(0, 0, 0);
                    std::memcpy(cursor, &normal, sizeof(normal));
                    cursor += sizeof(normal);
                }
                // Adding 1 makes 255 a factor of exactly 256/256. A tint of 200 stays 200 over 255
                // and becomes 100 over 127.
                const PackedColorRGBA source = mesh.colors ? mesh.colors[v] : PackedColorRGBA(255, 255, 255, 255);
                // White mesh vertices keep the particle's colour.
                const PackedColorRGBA color(static_cast<uint8_t>((tint.r * (source.r + 1)) >> 8), static_cast<uint8_t>((tint.g * (source.g + 1)) >> 8),
                                            static_cast<uint8_t>((tint.b * (source.b + 1)) >> 8), static_cast<uint8_t>((tint.a * (source.a + 1)) >> 8));
                std::memcpy(cursor, &color, sizeof(color));
                cursor += sizeof(color);
                const Vector2f uv = mesh.uvs ? mesh.uvs[v] : Vector2f(0, 0);
                std::memcpy(cursor, &uv, sizeof(uv));
                cursor += sizeof(uv);
                if (need == kNeedNormalsAndTangents)
                {
                    Vector4f tangent(0, 0, 0, 0);
                    if (mesh.tangents)
                    {
                        const Vector4f t = mesh.tangents[v];
                        const Vector3f turned = rotation.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                        // The w component is not part of the direction and passes through
                        // unrotated.
                        tangent = Vector4f(turned.x, turned.y, turned.z, t.w);
                    }
                    std::memcpy(cursor, &tangent, sizeof(tangent));
                    cursor += sizeof(tangent);
                }
            }
            for (uint32_t i = 0; i < mesh.indexCount; ++i)
                *indexOut++ = static_cast<uint16_t>(mesh.indices[i] + base);
            base += mesh.vertexCount;
        }
        vbo.ReleaseChunk(vertexTotal, indexTotal);
        device->SetViewMatrix(view);
        // The vertices are in the store's own space, so the model matrix has to take them to world
        // space; the quad path has already applied it.
        device->SetWorldMatrix(model);
        vbo.DrawChunk(channels);
        first += taken;
    }
    return true;
}
