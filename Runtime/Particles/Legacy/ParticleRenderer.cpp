/*
 * Turns the particles of the emitter on the same game object into one quad each and draws them
 * from the device's dynamic vertex buffer. The emitter owns the particles; this code looks it up
 * again wherever it is needed and keeps only settings and a tile table. RefreshSceneMembership
 * decides visibility and marks the bounds stale, RefreshTransformAndBounds rebuilds the boxes from
 * the emitter's info, and Render builds the corners in view space. GenerateUVTiles must run after
 * the tile grid changes, because Render picks frames from the table, not from the grid settings.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/StripTransfers.h"
#include "Runtime/Particles/StretchScales.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Half the diagonal of a unit square: a quad of size 2 reaches 2 * 0.7071 = 1.414 from its centre
// at any rotation.
constexpr float kHalfDiagonal = 0.70710677F;
// Below this squared speed or length a direction is not computed, which keeps the divisions by a
// square root away from zero.
constexpr float kMinSpeedSquared = 0.00001F;

// Wraps a reference to the settings so that they are read and written in place under their own
// type name. The minimum size of 12 is the three 4-byte fields, so a change to the fields must
// change it too.
struct SerializedUVAnimation
{
    static const char* TypeName() { return "UVAnimation"; }
    static constexpr size_t kMinStreamedSize = 12;
    static constexpr bool kMayHoldReferences = false;
    ParticleRenderer::UVAnimation& animation;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        using strip_transfer::kShownInInspector;
        transfer.Transfer(animation.xTile, "x Tile", kShownInInspector);
        transfer.Transfer(animation.yTile, "y Tile", kShownInInspector);
        transfer.Transfer(animation.cycles, "cycles", kShownInInspector);
    }
};

// Gives null without a game object or without an emitter on it, and callers must handle both. The
// cast relies on the lookup having been made with the emitter's class id.
ParticleEmitter* EmitterOf(const Renderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleEmitter*>(gameObject->FindComponent(ParticleEmitter::kClassID)) : nullptr;
}

// The depths of the sort; one process-wide buffer that only grows.
std::vector<float>& SortDepths()
{
    // Shared by all renderers, so two sorts must not run at the same time.
    static std::vector<float> s_Depths;
    return s_Depths;
}

// The on-screen size cap at a view depth.
struct SizeCap
{
    bool orthographic;
    float width;
    float farClip;

    // In perspective the cap grows in proportion to the distance, so it is a constant share of the
    // view's width. With a far plane at 1000 that is 2000 wide and a maximum of 0.25, width is
    // 500; at depth -10 the cap is 10 * 500 / 1000 = 5, and a particle of size 8 gets a half size
    // of 2.5. An orthographic view has the same width at every depth, so there the cap is
    // constant.
    float HalfSize(float depth, float size) const
    {
        const float cap = orthographic ? width : -depth * width / farClip;
        return std::min(cap, size) * 0.5F;
    }
};

// A zero vector stays zero instead of becoming NaN; in Render this gives a streak seen end-on no
// width.
Vector3f Normalized(const Vector3f& v)
{
    const float length = std::sqrt(SqrMagnitude(v));
    return length > 0.0F ? v / length : Vector3f(0, 0, 0);
}
} // namespace

void ParticleRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleRenderer>(&ProduceObject<ParticleRenderer>, false);
}

void ParticleRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kParticleRendererType, label, mode)
{
    // Hidden until RefreshSceneMembership finds an emitter with particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
    // The label must match the one the table was allocated with in GenerateUVTiles.
    FreeWithLabel(m_Tiles, kMemParticles);
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    using strip_transfer::kShownInInspector;
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kShownInInspector);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kShownInInspector);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    SerializedUVAnimation animation{m_UVAnimation};
    TransferTemporaryValue(transfer, animation, "UV Animation");
}
// The template's body is visible only in this source file, so its instantiations have to be made
// here.
ORVEL_INSTANTIATE_TRANSFER(ParticleRenderer);

void ParticleRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The table is not serialized, so it is rebuilt from the grid once the settings have been
    // read.
    GenerateUVTiles();
}

void ParticleRenderer::CheckConsistency()
{
    // Must be created before the base call, since it has to know this object while it still
    // exists.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this renderer.
    if (!life.IsAlive())
        return;
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    // The test of cycles below works the same way.
    if (!(m_MaxParticleSize >= 0.0F))
        m_MaxParticleSize = 0.0F;
    if (m_UVAnimation.xTile < 2)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 2)
        m_UVAnimation.yTile = 1;
    // Zero cycles are valid: Render then computes frame position 0 for the whole life and stays on
    // the first tile.
    if (!(m_UVAnimation.cycles > 0.0F))
        m_UVAnimation.cycles = 0.0F;
    TakeNonFiniteStretchScalesAsZero("ParticleRenderer", GetInstanceID(), m_CameraVelocityScale, m_VelocityScale,
                                     m_LengthScale);
}

void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_StretchParticles = kLegacyBillboard;
    m_LengthScale = 2.0F;
    m_VelocityScale = 0.0F;
    m_MaxParticleSize = 0.25F;
    m_UVAnimation = UVAnimation();
    m_CameraVelocityScale = 0.0F;
}

void ParticleRenderer::GenerateUVTiles()
{
    UVAnimation& uv = m_UVAnimation;
    // Clamped here as well, because GetUVAnimation hands out a writable reference and the grid may
    // have changed since CheckConsistency. A negative value would turn into a huge count in the
    // unsigned casts below.
    uv.xTile = std::max(uv.xTile, 1);
    uv.yTile = std::max(uv.yTile, 1);
    FreeWithLabel(m_Tiles, kMemParticles);
    // Pointer and count are cleared together before the early returns. Each of them then leaves
    // the state "no table", which Render draws with the whole texture, and the destructor cannot
    // free the old block twice.
    m_Tiles = nullptr;
    m_TileCount = 0;
    // 64-bit: large grids must not wrap to a small table.
    const uint64_t count = static_cast<uint64_t>(uv.xTile) * static_cast<uint64_t>(uv.yTile);
    if (count <= 1)
        return;
    // Past a 1024 x 1024 sheet the tiles are finer than a texture's pixels; a grid read from a file
    // that large would only cost gigabytes and a long loop.
    constexpr uint64_t kMaxTiles = uint64_t(1) << 20;
    if (count > kMaxTiles)
    {
        ErrorStringObject(FormatString("ParticleRenderer: a %d x %d tile grid has more than %d tiles; "
                                       "the whole texture is used",
                                       uv.xTile, uv.yTile, static_cast<int>(kMaxTiles)),
                          GetInstanceID());
        return;
    }
    if (count > std::numeric_limits<size_t>::max() / sizeof(Rectf) ||
        (m_Tiles = static_cast<Rectf*>(AllocateWithLabel(static_cast<size_t>(count) * sizeof(Rectf), 16, kMemParticles,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))) == nullptr)
    {
        ErrorStringObject(FormatString("ParticleRenderer: no memory for a %d x %d tile grid; the whole texture is used", uv.xTile, uv.yTile),
                          GetInstanceID());
        return;
    }
    // Set only once the allocation has succeeded, because Render indexes the table whenever the
    // count is not zero.
    m_TileCount = static_cast<size_t>(count);
    const float width = 1.0F / static_cast<float>(uv.xTile);
    const float height = 1.0F / static_cast<float>(uv.yTile);
    const uint64_t columns = static_cast<uint64_t>(uv.xTile);
    for (uint64_t i = 0; i < count; ++i)
    {
        const float column = static_cast<float>(i % columns);
        const float row = static_cast<float>(i / columns);
        // Tiles run left to right from the top row down, while v grows upwards. In a 4 x 2 grid a
        // tile is 0.25 x 0.5: tile 0 starts at (0, 0.5), and tile 5, in column 1 of row 1, starts
        // at (0.25, 1 - 0.5 - 0.5) = (0.25, 0).
        m_Tiles[i] = Rectf(column / static_cast<float>(uv.xTile), 1.0F - height - row / static_cast<float>(uv.yTile), width, height);
    }
}

void ParticleRenderer::RefreshSceneMembership()
{
    if (ParticleEmitter* emitter = EmitterOf(*this))
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetVisible(hasParticles);
        // The particles may have moved, so the old boxes cannot be kept while there is something
        // to draw.
        if (hasParticles)
            MarkBoundsDirty();
    }
    else
        SetUpdateQueued(false);
    Super::RefreshSceneMembership();
}

void ParticleRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    const Transform* transform = GetRenderTransform();
    if (m_TransformDirty != 0 && transform != nullptr)
    {
        info.transformType = static_cast<int32_t>(transform->CalculateLocalToWorldMatrix(info.worldMatrix));
        info.invScale = 1.0F;
    }
    if (m_BoundsDirty != 0)
    {
        ParticleEmitter* emitter = EmitterOf(*this);
        const ParticleEmitterInfo* emitterInfo = emitter != nullptr ? &emitter->GetInfo() : nullptr;
        // An inverted range marks bounds that nothing has been added to; the negated test also
        // catches NaN.
        if (emitterInfo == nullptr || !(emitterInfo->boundsMin.x <= emitterInfo->boundsMax.x))
        {
            // No emitter, or no particle placed yet.
            info.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            info.localAABB = info.worldAABB;
        }
        else
        {
            MinMaxBox box(emitterInfo->boundsMin, emitterInfo->boundsMax);
            if (m_StretchParticles == kLegacyStretchedBackward)
            {
                for (const LegacyParticle& p : emitter->GetParticles())
                {
                    const float speedSquared = SqrMagnitude(p.velocity);
                    // Adds the far end of the streak with the stretch factor explained in Render,
                    // since the emitter's bounds hold positions only.
                    if (speedSquared > kMinSpeedSquared)
                        box.Encapsulate(p.position - p.velocity * (m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared)));
                }
            }
            // Grows the box by the largest particle's half diagonal, so that a quad centred on the
            // edge fits at any angle.
            const float grow = emitterInfo->maxParticleSize * kHalfDiagonal;
            box.m_Min -= Vector3f(grow, grow, grow);
            box.m_Max += Vector3f(grow, grow, grow);
            const AABB bounds(box);
            const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
            const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf();
            // The emitter's bounds are in the particles' own space, so that box is taken over
            // directly and the other one is derived. Only position and rotation are used, in line
            // with the matrix without scale in Render.
            if (emitterInfo->useWorldSpace)
            {
                info.worldAABB = bounds;
                info.localAABB = AABBIntoLocalSpace(bounds, position, rotation);
            }
            else
            {
                info.localAABB = bounds;
                info.worldAABB = TransformAABBByRotation(bounds, position, rotation);
            }
        }
    }
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

// Reorders the caller's array itself. The order therefore remains for the next call, which then
// starts from a nearly sorted array and needs few swaps.
size_t ParticleRenderer::SortBackToFront(LegacyParticleArray& particles, const Matrix4x4f& view)
{
    const size_t count = particles.size();
    std::vector<float>& depths = SortDepths();
    if (depths.size() < count)
        depths.resize(count);
    // The view's translation would add the same amount to every depth and so could not change the
    // order.
    const Vector3f row(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    for (size_t i = 0; i < count; ++i)
        depths[i] = Dot(row, particles[i].position);
    size_t swaps = 0;
    if (count < 2)
        return swaps;
    // Steps back after a swap and forward otherwise, so everything before i is in order. Depths
    // -1, -3, -2 become -3, -1, -2 and then -3, -2, -1, with 2 swaps. Equal depths are not swapped
    // and keep their order, and a sorted array takes a single pass.
    for (size_t i = 0; i + 1 < count;)
    {
        if (depths[i] > depths[i + 1])
        {
            std::swap(depths[i], depths[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            ++swaps;
            if (i > 0)
                --i;
        }
        else
            ++i;
    }
    return swaps;
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = EmitterOf(*this);
    if (emitter == nullptr || emitter->GetParticles().empty())
        return;
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetActiveGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    LegacyParticleArray& particles = emitter->GetParticles();
    const size_t count = particles.size();
    const bool world = emitter->GetInfo().useWorldSpace;
    const SizeCap cap{camera->GetOrthographic(), camera->GetFarPlaneWorldWidth() * m_MaxParticleSize, camera->GetFar()};

    GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    const Matrix4x4f savedView = device->GetViewMatrix();
    Matrix4x4f toView = savedView;
    Vector3f cameraVelocity = camera->GetVelocity();
    // Particles in local space need the object's matrix before the view. The camera velocity goes
    // the other way, into local space, because it is subtracted from particle velocities there.
    if (!world && transform != nullptr)
    {
        toView = savedView * transform->GetLocalToWorldMatrixNoScale();
        cameraVelocity = transform->InverseTransformDirection(cameraVelocity);
    }

    Vector3f axisA(1, 0, 0);
    Vector3f axisB(0, 0, 1);
    if (m_StretchParticles == kLegacyVerticalBillboard)
    {
        axisB = Vector3f(0, 1, 0);
        const Transform* cameraTransform = camera->GetGameObjectPtr() != nullptr ? camera->GetGameObjectPtr()->GetTransform() : nullptr;
        const Vector3f forward = cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // The camera's forward direction turned by 90 degrees in the ground plane: looking along
        // (0, 0, 1) gives (1, 0, 0). Straight up or down it has no length, and the zero axis
        // leaves the quads without width.
        const Vector3f flat(forward.z, 0, -forward.x);
        const float length = std::sqrt(SqrMagnitude(flat));
        axisA = length > 0.00001F ? flat / length : Vector3f(0, 0, 0);
    }
    if (m_StretchParticles == kLegacySortedBillboard)
        SortBackToFront(particles, toView);

    DynamicVBO& vbo = device->GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    const uint32_t vertexCount = static_cast<uint32_t>(4 * count);
    // No device state has been changed yet, so returning here leaves nothing to restore.
    if (!vbo.GetChunk(kChannelMask, vertexCount, 0, kQuadTopology, &vertexMemory, &indexMemory))
        return;
    auto* out = static_cast<LegacyParticleVertex*>(vertexMemory);
    const uint32_t frames = static_cast<uint32_t>(m_TileCount);
    // Whole frames shown over one life: 4 tiles and 1.5 cycles give 6.
    const float framesPerLife = m_TileCount != 0 ? std::floor(static_cast<float>(m_TileCount) * std::max(m_UVAnimation.cycles, 0.0F)) : 0.0F;

    for (size_t i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        const Vector3f P = toView.MultiplyPoint3(p.position);
        Vector3f corners[4];
        switch (m_StretchParticles)
        {
        case kLegacyBillboard:
        case kLegacySortedBillboard:
        {
            const float h = cap.HalfSize(P.z, p.size);
            // Corners go top left, top right, bottom right, bottom left, the order in which the
            // uvs are listed below.
            const float offsets[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
            const float c = std::cos(p.rotation);
            const float s = std::sin(p.rotation);
            for (int k = 0; k < 4; ++k)
            {
                float x = offsets[k][0];
                float y = offsets[k][1];
                if (p.rotation != 0.0F)
                {
                    // Positive angles turn clockwise on screen. The new x is held back because the
                    // next line still needs the old one.
                    const float rx = x * c + y * s;
                    y = -x * s + y * c;
                    x = rx;
                }
                corners[k] = Vector3f(P.x + x, P.y + y, P.z);
            }
            break;
        }
        case kLegacyStretchedForward:
        case kLegacyStretchedBackward:
        {
            const Vector3f v = p.velocity - cameraVelocity * m_CameraVelocityScale;
            const float speedSquared = SqrMagnitude(v);
            // Multiplied by the velocity, this makes a streak of speed * velocity scale + length
            // scale * size. Speed 4, size 1 and scales of 0.5 and 2 give k = 0.5 + 2 / 4 = 1,
            // hence a length of 4.
            const float k = speedSquared > kMinSpeedSquared ? m_VelocityScale + m_LengthScale * p.size / std::sqrt(speedSquared) : 0.0F;
            const bool forward = m_StretchParticles == kLegacyStretchedForward;
            const Vector3f S = P;
            const Vector3f E = toView.MultiplyPoint3(forward ? p.position + v * k : p.position - v * k);
            const float h = cap.HalfSize(E.z, p.size);
            Vector3f side;
            if (forward)
            {
                float dx = E.x - S.x;
                float dy = E.y - S.y;
                const float lengthSquared = dx * dx + dy * dy;
                // A streak pointing along the view has almost no direction on screen, so the x
                // axis stands in for it.
                if (lengthSquared < kMinSpeedSquared)
                {
                    dx = 1.0F;
                    dy = 0.0F;
                }
                else
                {
                    const float inverse = 1.0F / std::sqrt(lengthSquared);
                    dx *= inverse;
                    dy *= inverse;
                }
                side = Vector3f(-dy, dx, 0);
            }
            else
            {
                // The eye is the origin of view space, so S is also the line of sight, and the
                // cross product is perpendicular to both it and the streak.
                const Vector3f across = Cross(S, S - E);
                side = Normalized(Vector3f(across.x, across.y, 0));
            }
            corners[0] = S + side * h;
            corners[1] = E + side * h;
            corners[2] = E - side * h;
            corners[3] = S - side * h;
            break;
        }
        case kLegacyHorizontalBillboard:
        case kLegacyVerticalBillboard:
        {
            Vector3f local[4];
            if (p.rotation == 0.0F)
            {
                const float h = cap.HalfSize(P.z - kHalfDiagonal * p.size, p.size);
                local[0] = p.position - axisA * h + axisB * h;
                local[1] = p.position + axisA * h + axisB * h;
                local[2] = p.position + axisA * h - axisB * h;
                local[3] = p.position - axisA * h - axisB * h;
            }
            else
            {
                // The unrotated square's inscribed diamond, turned.
                const float h = cap.HalfSize(P.z, p.size);
                const float c = std::cos(p.rotation);
                const float s = std::sin(p.rotation);
                local[0] = p.position + (axisA * c + axisB * s) * h;
                local[1] = p.position + (axisB * c - axisA * s) * h;
                local[2] = p.position - (axisA * c + axisB * s) * h;
                local[3] = p.position + (axisA * s - axisB * c) * h;
            }
            for (int k = 0; k < 4; ++k)
                corners[k] = toView.MultiplyPoint3(local[k]);
            break;
        }
        default:
            break;
        }

        float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        if (frames != 0)
        {
            float ratio = p.energy / p.startEnergy;
            // A start energy of zero gives NaN or infinity; NaN ends up as 0 here and infinity as
            // 1 below.
            if (!(ratio > 0.0F))
                ratio = 0.0F;
            else if (ratio > 1.0F)
                ratio = 1.0F;
            // The ratio falls from 1 to 0 as the particle ages. With 6 frames per life and 4
            // tiles, a ratio of 0.5 gives position 3 and tile 3, and a ratio of 0.25 gives
            // position 4, which wraps to tile 0. The range test below is needed because converting
            // NaN or a too large float to an integer is undefined.
            const float position = std::floor(framesPerLife * (1.0F - ratio));
            const uint32_t frame = (position > 0.0F && position < 4294967296.0F ? static_cast<uint32_t>(position) : 0u) % frames;
            const Rectf& tile = m_Tiles[frame];
            const float tileUVs[4][2] = {{tile.x, tile.y + tile.height}, {tile.x + tile.width, tile.y + tile.height},
                                         {tile.x + tile.width, tile.y}, {tile.x, tile.y}};
            std::copy(&tileUVs[0][0], &tileUVs[0][0] + 8, &uvs[0][0]);
        }
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = LegacyParticleVertex{corners[k], Vector3f(0, 0, 1), p.color, uvs[k][0], uvs[k][1]};
    }
    vbo.ReleaseChunk(vertexCount, 0);
    // The corners are already in view space, so the view must not be applied a second time. The
    // saved matrix is put back after the draw for whatever is drawn next.
    device->SetViewMatrix(Matrix4x4f::Identity());
    ApplyPropertyBlock(*device);
    vbo.DrawChunk(channels);
    device->SetViewMatrix(savedView);
}
