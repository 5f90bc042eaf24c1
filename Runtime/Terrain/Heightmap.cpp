#include "Runtime/Terrain/Heightmap.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Terrain/PatchIndices.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

template<class TransferFunction>
void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.AlignTo4();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Levels, "m_Levels");
    transfer.Transfer(m_Scale, "m_Scale");
    if constexpr (TransferFunction::kIsReading)
        ValidateAfterLoad();
}
ORVEL_INSTANTIATE_TRANSFER(Heightmap);

namespace
{
// (4^(levels + 1) − 1) / 3: every patch of every level.
int64_t HeightmapPatchTotal(int32_t levels)
{
    int64_t total = 0;
    for (int32_t level = 0; level <= levels; ++level)
        total += int64_t(1) << (2 * (levels - level));
    return total;
}
} // namespace

void Heightmap::ValidateAfterLoad()
{
    m_HasPatches = false;
    // Every normal divides by the sample steps and every patch height by the
    // full height: a step that is zero or not finite is taken as one.
    float* const scale[] = {&m_Scale.x, &m_Scale.y, &m_Scale.z};
    bool scaleRepaired = false;
    for (float* component : scale)
    {
        if (std::isfinite(*component) && *component != 0.0F)
            continue;
        if (!scaleRepaired)
            ErrorStringObject(FormatString("Terrain heightmap scale (%g, %g, %g) has a zero or non-finite component: "
                                           "such a component is taken as 1.",
                                           m_Scale.x, m_Scale.y, m_Scale.z),
                              m_Owner.GetInstanceID());
        scaleRepaired = true;
        *component = 1.0F;
    }
    // The size is a step times the sample count: a step so large that the
    // size is no finite number would place the ground, the trees and the
    // collider nowhere.
    const struct
    {
        float* step;
        int32_t samples;
    } extents[] = {{&m_Scale.x, m_Width}, {&m_Scale.z, m_Height}};
    bool sizeRepaired = false;
    for (const auto& extent : extents)
    {
        if (std::isfinite(*extent.step * float(int64_t(extent.samples) - 1)))
            continue;
        if (!sizeRepaired)
            ErrorStringObject(FormatString("Terrain heightmap scale (%g, %g, %g) over %d x %d samples gives a size that "
                                           "is not finite: such a component is taken as 1.",
                                           m_Scale.x, m_Scale.y, m_Scale.z, m_Width, m_Height),
                              m_Owner.GetInstanceID());
        sizeRepaired = true;
        *extent.step = 1.0F;
    }
    // The lowest sample lies a little past the full height below the base: a
    // height scale within a hair of the float limit puts it at no number.
    if (!std::isfinite(SampleUnits(std::numeric_limits<int16_t>::min())))
    {
        ErrorStringObject(FormatString("Terrain heightmap height scale %g puts its lowest samples at a height that is "
                                       "not finite: it is taken as 1.",
                                       m_Scale.y),
                          m_Owner.GetInstanceID());
        m_Scale.y = 1.0F;
    }
    const bool emptyData = m_Width == 0 && m_Height == 0 && m_Heights.empty() && m_PrecomputedError.empty() &&
                           m_MinMaxPatchHeights.empty();
    if (emptyData)
        return;
    const bool sizesInRange = m_Width > 0 && m_Height > 0 && m_Levels >= 0 && m_Levels <= 14;
    const bool samplesMatch = sizesInRange && int64_t(m_Width) * m_Height == int64_t(m_Heights.size());
    if (!samplesMatch)
    {
        // No sample lookup may read outside the array: without matching
        // samples the heightmap is treated as empty.
        ErrorStringObject("Terrain heightmap has " + std::to_string(m_Heights.size()) + " samples but its size is " +
                              std::to_string(m_Width) + " x " + std::to_string(m_Height) + ": it is treated as flat.",
                          m_Owner.GetInstanceID());
        return;
    }
    const int64_t side = (int64_t(kPatchCells) << m_Levels) + 1;
    const int64_t patches = HeightmapPatchTotal(m_Levels);
    ORVEL_GUARD_OBJECT(!(m_Width != side || m_Height != side || int64_t(m_PrecomputedError.size()) != patches ||
                         int64_t(m_MinMaxPatchHeights.size()) != 2 * patches),
                       "Terrain heightmap of " + std::to_string(m_Width) + " x " + std::to_string(m_Height) +
                           " samples and " + std::to_string(m_Levels) + " levels has " +
                           std::to_string(m_PrecomputedError.size()) + " patch errors and " +
                           std::to_string(m_MinMaxPatchHeights.size()) +
                           " patch heights that do not fit it: it is drawn without patches.",
                       m_Owner.GetInstanceID());
    m_HasPatches = true;
}

float Heightmap::GetHeight(int x, int z) const
{
    if (m_Width <= 0 || m_Height <= 0 || int64_t(m_Width) * m_Height != int64_t(m_Heights.size()))
        return 0.0F;
    x = std::clamp(x, 0, m_Width - 1);
    z = std::clamp(z, 0, m_Height - 1);
    return SampleUnits(m_Heights[size_t(x) * size_t(m_Height) + size_t(z)]);
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

namespace
{
// Two cells past the low edge and one past the high edge, every sample the
// height and the normal read is a border sample, so a position is held there:
// the result is the same, and a far or non-finite position no longer truncates
// to an integer it cannot be (NaN goes to the low edge).
float HoldNearGrid(float position, int32_t samples)
{
    // A count near the int limit (data refused as flat) rounds up to 2^31, which no int holds.
    const float high = std::clamp(float(samples), 0.0F, std::nextafter(2147483648.0F, 0.0F));
    return position >= -2.0F ? std::min(position, high) : -2.0F;
}
} // namespace

Heightmap::Cell Heightmap::LocateCell(float u, float v) const
{
    const float ax = HoldNearGrid(float(m_Width - 1) * u, m_Width);
    const float az = HoldNearGrid(float(m_Height - 1) * v, m_Height);
    Cell cell;
    cell.ix = int(ax);
    cell.iz = int(az);
    cell.fx = ax - float(cell.ix);
    cell.fz = az - float(cell.iz);
    return cell;
}

namespace
{
// Whether a float is a number within the range: one compare on the hot path.
bool WithinFloatRange(float value)
{
    return std::fabs(value) <= std::numeric_limits<float>::max();
}

// The blend of the interpolated height over samples read as `Number`.
template<class Number>
Number BlendCell(const Heightmap& heightmap, int ix, int iz, float fx, float fz)
{
    const Number h00 = heightmap.GetHeight(ix, iz);
    if (fx > fz)
    {
        const Number h10 = heightmap.GetHeight(ix + 1, iz);
        const Number h11 = heightmap.GetHeight(ix + 1, iz + 1);
        return h00 + fx * (h10 - h00) + fz * (h11 - h10);
    }
    const Number h01 = heightmap.GetHeight(ix, iz + 1);
    const Number h11 = heightmap.GetHeight(ix + 1, iz + 1);
    return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

// The sample normal worked in `Number`; false when its length passed the float range.
template<class Number, class SampleFunction>
bool NormalIn(int x, int z, SampleFunction h, const Vector3f& scale, Vector3f& normal)
{
    auto s = [&h](int a, int b) { return Number(h(a, b)); };
    const Number sx = (s(x + 1, z - 1) + 2 * s(x + 1, z) + s(x + 1, z + 1) - s(x - 1, z - 1) - 2 * s(x - 1, z) -
                       s(x - 1, z + 1)) /
                      Number(scale.x);
    const Number sz = (s(x - 1, z + 1) + 2 * s(x, z + 1) + s(x + 1, z + 1) - s(x - 1, z - 1) - 2 * s(x, z - 1) -
                       s(x + 1, z - 1)) /
                      Number(scale.z);
    const Number length = std::sqrt(sx * sx + Number(64) + sz * sz);
    normal = Vector3f(float(-sx / length), float(Number(8) / length), float(-sz / length));
    return length <= Number(std::numeric_limits<float>::max());
}
} // namespace

float Heightmap::GetInterpolatedHeight(float u, float v) const
{
    const auto [ix, iz, fx, fz] = LocateCell(u, v);
    const float height = BlendCell<float>(*this, ix, iz, fx, fz);
    if (WithinFloatRange(height)) [[likely]]
        return height;
    // Every sample is a number, so only a difference passed the float range
    // (samples of opposite sign under a height scale past about 1.7e38). In
    // double the blend lies between its corners inside the grid; a cell
    // below the low edge carries the first cell's slope on, which may pass
    // the range, so the result is held at its limit.
    const double most = std::numeric_limits<float>::max();
    return float(std::clamp(BlendCell<double>(*this, ix, iz, fx, fz), -most, most));
}

template<class SampleFunction>
Vector3f Heightmap::NormalFromSamples(int x, int z, SampleFunction h) const
{
    Vector3f normal;
    if (NormalIn<float>(x, z, h, m_Scale, normal)) [[likely]]
        return normal;
    // A tall height scale over short steps overflows a slope or its square
    // in float, which gave a normal of NaN or a zero vector; worked in
    // double, the ground leans toward the upright as it should.
    NormalIn<double>(x, z, h, m_Scale, normal);
    return normal;
}

Vector3f Heightmap::ComputeNormal(int x, int z) const
{
    return NormalFromSamples(x, z, [this](int a, int b) { return GetHeight(a, b); });
}

Vector3f Heightmap::ComputeNormalWithNeighbours(int x, int z, const TerrainRenderer* renderer) const
{
    if (renderer == nullptr)
        return ComputeNormal(x, z);
    auto h = [this, renderer](int a, int b) {
        const Heightmap* heightmap = this;
        const TerrainRenderer* owner = renderer;
        auto across = [&owner, &heightmap](int side) {
            const TerrainRenderer* next = owner->GetNeighbor(side);
            const TerrainData* data = next != nullptr ? next->GetTerrainData() : nullptr;
            if (data == nullptr)
                return false;
            owner = next;
            heightmap = &data->GetHeightmap();
            return true;
        };
        if (a < 0 && across(TerrainRenderer::kSideLeft))
            a += heightmap->m_Width - 1;
        else if (a >= m_Width && across(TerrainRenderer::kSideRight))
            a += 1 - m_Width;
        const int height = heightmap->m_Height;
        if (b < 0 && across(TerrainRenderer::kSideBottom))
            b += heightmap->m_Height - 1;
        else if (b >= height && across(TerrainRenderer::kSideTop))
            b += 1 - height;
        return heightmap->GetHeight(a, b);
    };
    return NormalFromSamples(x, z, h);
}

Vector3f Heightmap::GetInterpolatedNormal(float u, float v) const
{
    const auto [ix, iz, fx, fz] = LocateCell(u, v);
    const Vector3f n00 = ComputeNormal(ix, iz);
    const Vector3f n10 = ComputeNormal(ix + 1, iz);
    const Vector3f n01 = ComputeNormal(ix, iz + 1);
    const Vector3f n11 = ComputeNormal(ix + 1, iz + 1);
    const Vector3f blended = (n00 * (1 - fx) + n10 * fx) * (1 - fz) + (n01 * (1 - fx) + n11 * fx) * fz;
    const float length = std::sqrt(blended.x * blended.x + blended.y * blended.y + blended.z * blended.z);
    return length > 0 ? blended * (1.0F / length) : blended;
}

int Heightmap::PatchIndex(int x, int y, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + x + y * (1 << (m_Levels - level));
}

float Heightmap::GetPatchError(int x, int y, int level) const
{
    if (!m_HasPatches)
        return 0.0F;
    return m_PrecomputedError[size_t(PatchIndex(x, y, level))];
}

AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    const float s = float(kPatchCells << level);
    const float x0 = float(x) * s * m_Scale.x;
    const float x1 = float(x + 1) * s * m_Scale.x;
    const float z0 = float(y) * s * m_Scale.z;
    const float z1 = float(y + 1) * s * m_Scale.z;
    float minimum = 0.0F;
    float maximum = 0.0F;
    if (m_HasPatches)
    {
        const size_t index = size_t(PatchIndex(x, y, level));
        minimum = m_MinMaxPatchHeights[2 * index] * m_Scale.y;
        maximum = m_MinMaxPatchHeights[2 * index + 1] * m_Scale.y;
    }
    // Halves first: the sum or the difference of two heights near the float
    // limit would be infinite, and such a patch would fail every cull test.
    return AABB(Vector3f((x1 + x0) / 2, maximum / 2 + minimum / 2, (z1 + z0) / 2),
                Vector3f((x1 - x0) / 2, maximum / 2 - minimum / 2, (z1 - z0) / 2));
}

void Heightmap::GetPatchHeights(int x, int y, int level, float* out) const
{
    const size_t step = size_t(1) << level;
    for (int i = 0; i < kPatchSamples; ++i)
    {
        for (int j = 0; j < kPatchSamples; ++j)
        {
            const size_t sample = (size_t(kPatchCells * x + i) * size_t(m_Height) + size_t(kPatchCells * y + j)) * step;
            out[i * kPatchSamples + j] = SampleUnits(m_Heights[sample]);
        }
    }
}

float Heightmap::ComputeMaxError(int x, int y, int level) const
{
    if (level == 0 || !m_HasPatches)
        return 0.0F;
    std::vector<float> grid(kPatchSamples * kPatchSamples);
    GetPatchHeights(x, y, level, grid.data());
    const int span = kPatchCells << level;
    const float t = 1.0F / float(kPatchSamples << level);
    double maxError = 0.0;
    for (int i = 0; i <= span; ++i)
    {
        for (int j = 0; j <= span; ++j)
        {
            const float gx = (t * float(i)) * float(kPatchSamples);
            const float gz = (t * float(j)) * float(kPatchSamples);
            const int c = int(gx);
            const int r = int(gz);
            const int c1 = std::min(c + 1, kPatchCells);
            const int r1 = std::min(r + 1, kPatchCells);
            const float fx = gx - float(c);
            const float fz = gz - float(r);
            auto g = [&grid](int a, int b) { return double(grid[size_t(a * kPatchSamples + b)]); };
            // The bilinear blend in its lerp form, which gives a flat grid's
            // value exactly; in double, as the height differences may pass
            // the float range.
            const double near = g(c, r) + fx * (g(c1, r) - g(c, r));
            const double far = g(c, r1) + fx * (g(c1, r1) - g(c, r1));
            const double coarse = near + fz * (far - near);
            const double exact = GetHeight((x * span) + i, (y * span) + j);
            maxError = std::max(maxError, std::fabs(coarse - exact));
        }
    }
    // An infinite error would mark the patch stale again for good: the
    // largest float still splits it at any distance.
    return float(std::min(maxError, double(std::numeric_limits<float>::max())));
}

void Heightmap::ComputePatchMinMax(int x, int y, int level)
{
    std::vector<float> grid(kPatchSamples * kPatchSamples);
    GetPatchHeights(x, y, level, grid.data());
    const auto [low, high] = std::minmax_element(grid.begin(), grid.end());
    const size_t index = size_t(PatchIndex(x, y, level));
    m_MinMaxPatchHeights[2 * index] = *low / m_Scale.y;
    m_MinMaxPatchHeights[2 * index + 1] = *high / m_Scale.y;
}

void Heightmap::RecomputeInvalidPatches(std::vector<int>& recomputed)
{
    recomputed.clear();
    if (!m_HasPatches)
        return;
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int count = 1 << (m_Levels - level);
        for (int y = 0; y < count; ++y)
        {
            for (int x = 0; x < count; ++x)
            {
                const size_t index = size_t(PatchIndex(x, y, level));
                if (m_PrecomputedError[index] != std::numeric_limits<float>::infinity())
                    continue;
                m_PrecomputedError[index] = ComputeMaxError(x, y, level);
                ComputePatchMinMax(x, y, level);
                recomputed.push_back(int(index));
            }
        }
    }
}

void Heightmap::FillPatchVertices(int x, int y, int level, float* positions, float* normals, float* uvs, size_t stride,
                                  const TerrainRenderer* renderer) const
{
    if (!m_HasPatches)
        return;
    const int step = 1 << level;
    const float scale = float(step);
    const float heightScale = m_Scale.y / kMaxSample;
    const float uStep = scale * (1.0F / float(m_Width - 1));
    const float vStep = scale * (1.0F / float(m_Height - 1));
    const float uStart = float((kPatchCells * x) << level) / float(m_Width - 1);
    const float vStart = float((kPatchCells * y) << level) / float(m_Height - 1);
    auto at = [stride](float* base, int vertex) {
        return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(base) + size_t(vertex) * stride);
    };
    for (int i = 0; i < kPatchSamples; ++i)
    {
        const int vx = kPatchCells * x + i;
        for (int j = 0; j < kPatchSamples; ++j)
        {
            const int vz = kPatchCells * y + j;
            const int vertex = i * kPatchSamples + j;
            const size_t sample = (size_t(vx) * size_t(m_Height) + size_t(vz)) * size_t(step);
            float* position = at(positions, vertex);
            position[0] = scale * (m_Scale.x * float(vx));
            position[1] = heightScale * float(m_Heights[sample]);
            position[2] = scale * (m_Scale.z * float(vz));
            const Vector3f normal = ComputeNormalWithNeighbours(vx * step, vz * step, renderer);
            float* n = at(normals, vertex);
            n[0] = normal.x;
            n[1] = normal.y;
            n[2] = normal.z;
            float* uv = at(uvs, vertex);
            uv[0] = uStart + uStep * float(i);
            uv[1] = vStart + vStep * float(j);
        }
    }
}

namespace
{
constexpr int kPatchVertexCount = Heightmap::kPatchSamples * Heightmap::kPatchSamples;
constexpr size_t kPatchVertexStride = 32;
// Position, normal and both texture coordinates (on the same bytes).
constexpr uint32_t kPatchChannelMask = 0x1B;
} // namespace

void Heightmap::UpdatePatchMesh(VBO& buffer, uint32_t* drawRange, int x, int y, int level,
                                const TerrainRenderer* renderer) const
{
    // One patch at a time, on the main thread: a scratch kept for the process.
    alignas(32) static float s_Scratch[kPatchVertexCount * kPatchVertexStride / sizeof(float)];
    [[maybe_unused]] static const bool s_Unscanned =
        Durnex::ExcludeStaticDataFromCollection(std::begin(s_Scratch), std::end(s_Scratch));
    FillPatchVertices(x, y, level, &s_Scratch[0], &s_Scratch[3], &s_Scratch[6], kPatchVertexStride, renderer);
    VertexBufferData data;
    const struct
    {
        int channel;
        uint8_t offset;
        uint8_t dimension;
    } layout[] = {{kShaderChannelVertex, 0, 3}, {kShaderChannelNormal, 12, 3}, {kShaderChannelTexCoord0, 24, 2},
                  {kShaderChannelTexCoord1, 24, 2}};
    for (const auto& channel : layout)
    {
        data.channels[channel.channel].stream = 0;
        data.channels[channel.channel].offset = channel.offset;
        data.channels[channel.channel].format = 0;
        data.channels[channel.channel].dimension = channel.dimension;
    }
    data.streams[0].channelMask = kPatchChannelMask;
    data.streams[0].stride = uint8_t(kPatchVertexStride);
    data.buffer = reinterpret_cast<uint8_t*>(s_Scratch);
    data.bufferSize = int32_t(sizeof(s_Scratch));
    data.vertexCount = kPatchVertexCount;
    buffer.UpdateVertexData(data);
    drawRange[4] = uint32_t(kPatchVertexCount);
}

void Heightmap::UpdatePatchIndices(VBO& buffer, uint32_t* drawRange, uint32_t edgeMask)
{
    const PatchIndexStripView strip = PatchIndexStrip(int(edgeMask & 15U));
    IndexBufferData data;
    data.indices = strip.indices;
    data.count = int32_t(strip.count);
    data.topologyMask = 1U << kPrimitiveTriangleStrip;
    buffer.UpdateIndexData(data);
    drawRange[1] = uint32_t(strip.count);
    drawRange[2] = uint32_t(kPrimitiveTriangleStrip);
}

Heightmap::~Heightmap()
{
    // The shapes over the height field go first: the kit keeps a field with shapes.
    const std::vector<Collider*> colliders = m_Colliders;
    for (Collider* collider : colliders)
        collider->Cleanup();
    m_Colliders.clear();
    ReleaseHeightField();
}

void Heightmap::AddCollider(Collider& collider)
{
    if (std::find(m_Colliders.begin(), m_Colliders.end(), &collider) == m_Colliders.end())
        m_Colliders.push_back(&collider);
}

void Heightmap::RemoveCollider(Collider& collider)
{
    m_Colliders.erase(std::remove(m_Colliders.begin(), m_Colliders.end(), &collider), m_Colliders.end());
}

uint32_t Heightmap::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    return material != nullptr && material->GetMaterialIndex() > 0 ? uint32_t(material->GetMaterialIndex()) : 0u;
}

PhysicsKitHeightField* Heightmap::GetHeightField()
{
    if (m_HeightField == nullptr)
        UpdatePhysics();
    return m_HeightField;
}

void Heightmap::UpdatePhysics()
{
    IPhysics* physics = IPhysics::Get();
    if (physics == nullptr || m_Width <= 0 || m_Height <= 0 ||
        int64_t(m_Width) * m_Height != int64_t(m_Heights.size()))
        return;
    // The kit's typed sample stands for the 32-bit sample word: the raw
    // height, the material index in both material fields, and the
    // tessellation flag set. The kit has no field for the 4.0 of the
    // description's last float; its thickness is 0.
    const uint8_t material = uint8_t(GetMaterialIndex() & 0x7F);
    std::vector<PhysicsKitHeightFieldSample> samples(m_Heights.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        samples[i].height = m_Heights[i];
        samples[i].materialIndex0 = material;
        samples[i].materialIndex1 = material;
        samples[i].tessellationFlag = true;
    }
    PhysicsKitHeightFieldDesc desc;
    desc.rows = uint32_t(m_Width);
    desc.columns = uint32_t(m_Height);
    desc.samples = samples.data();
    desc.thickness = 0.0F;
    if (m_HeightField != nullptr)
    {
        ORVEL_GUARD_OBJECT(m_HeightField->LoadFromDesc(desc),
                           "Terrain heightmap could not refresh its physics height field.", m_Owner.GetInstanceID());
    }
    else
    {
        m_HeightField = physics->MakeHeightField(desc);
    }
    if (m_HeightField == nullptr)
        return;
    // Every collider over the field builds its shapes again (each leaves and
    // rejoins the list while it does). A collider logs what it cannot make,
    // and a handler of that may destroy another collider or this data.
    std::vector<std::pair<Collider*, ObjectLifeCheck>> colliders;
    colliders.reserve(m_Colliders.size());
    for (Collider* collider : m_Colliders)
        colliders.emplace_back(collider, ObjectLifeCheck(*collider));
    for (const auto& [collider, life] : colliders)
    {
        if (life.IsAlive())
            collider->Create(nullptr);
    }
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (IPhysics* physics = IPhysics::Get())
        physics->DropHeightField(m_HeightField);
    m_HeightField = nullptr;
}
