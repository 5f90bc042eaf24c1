/*
 * Computes wind from a global list of zones and, separately, a two-dimensional gradient noise.
 * Zones link themselves into the list through an embedded node when they join and unlink when they
 * leave or are destroyed, so the list refers to live zones without owning them.
 * ComputeWindForBounds reads the clock once and adds up each listed zone's ComputeWindForce, which
 * combines the pulse, the falloff and the direction. The noise keeps no state beyond a constant
 * table, so equal coordinates give equal results.
 */
#include "Runtime/Particles/WindZone.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
constexpr float kPi = 3.1415927F;
// The pulse's three waves are averaged with this constant, not 1/3.
constexpr float kPulseAverage = 0.333F;
} // namespace

WindZoneList& GetActiveWindZones()
{
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are initialised.
    static WindZoneList s_Zones;
    return s_Zones;
}

void WindZone::RegisterClass()
{
    RegisterObjectClass<WindZone>(&ProduceObject<WindZone>, false);
}

void WindZone::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, &CleanupClass);
}

void WindZone::CleanupClass()
{
    GetActiveWindZones().Clear();
}

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_ListNode(this)
{
}

WindZone::~WindZone()
{
    // The node is part of the zone, so leaving it linked would have the next walk of the list read
    // freed memory.
    m_ListNode.RemoveFromList();
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}
ORVEL_INSTANTIATE_TRANSFER(WindZone);

void WindZone::JoinUpdateLists()
{
    // Unlinking first turns a repeated join into a move to the end; the node must not be linked
    // twice, or the zone would count twice or break the chain.
    m_ListNode.RemoveFromList();
    GetActiveWindZones().PushBack(m_ListNode);
}

void WindZone::LeaveUpdateLists()
{
    m_ListNode.RemoveFromList();
}

float WindPulse(float magnitude, float phase)
{
    return magnitude * ((std::cos(phase) + std::cos(0.375F * phase) + std::cos(0.05F * phase)) * kPulseAverage) + 1.0F;
}

Vector4f WindZone::ComputeWindForce(const AABB& box, float time) const
{
    // Ten units along x or z shift the phase by 1 radian; height has no influence. A frequency of
    // 1 advances it by pi each second, so the fastest wave repeats every 2 seconds.
    const Vector3f& center = box.GetCenter();
    const Vector3f& extent = box.GetExtent();
    // The position terms make the pulse travel across the world.
    const float phase = 0.1F * center.z + (0.1F * center.x + time * kPi * m_WindPulseFrequency);
    float strength = WindPulse(m_WindPulseMagnitude, phase);
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
    if (m_Mode != kDirectional)
    {
        const Vector3f zone = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        // The distance runs to the nearest part of the box, so a box containing the zone's
        // position gets the full 1. With a radius of 20 and a distance of 10 the factor is 1 - 100
        // / 400 = 0.75. A radius of 0 gives minus infinity or NaN, and the negated test below
        // turns both into no wind.
        const float falloff = 1.0F - SquaredDistancePointToAABB(zone, box) / (m_Radius * m_Radius);
        if (!(falloff > 0.0F))
            return Vector4f(0, 0, 0, 0);
        // Aimed at the box's centre raised by half its height: away from the zone.
        const Vector3f target(center.x, center.y + ((center.y + extent.y) - (center.y - extent.y)) * 0.25F, center.z);
        const Vector3f direction = NormalizeSafe(target - zone);
        // Scales the wind vector and the turbulence alike. A negative m_WindMain reverses just the
        // vector, which makes the zone pull inwards.
        strength *= falloff;
        return Vector4f(direction * (m_WindMain * strength), m_WindTurbulence * strength);
    }
    // A directional zone has no falloff: its own position and m_Radius play no part, and the box
    // matters solely through the pulse's phase.
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf();
    const Vector3f direction = NormalizeSafe(RotateVectorByQuat(rotation, Vector3f(0, 0, 1)));
    return Vector4f(direction * (m_WindMain * strength), m_WindTurbulence * strength);
}

Vector4f ComputeWindForBounds(const WindZoneList& zones, const AABB& box)
{
    const TimeSource* clock = GetTimeSource();
    // Without a clock the pulse stands still but still varies with the box's position.
    const float time = clock != nullptr ? clock->GetTimeSinceLevelLoad() : 0.0F;
    // Vectors and turbulence add up separately: two equal zones blowing against each other cancel
    // their wind, while their turbulence doubles.
    Vector4f wind(0, 0, 0, 0);
    for (const ListNode<WindZone>* node = zones.First(); node != nullptr; node = zones.Next(node))
        wind += node->GetOwner()->ComputeWindForce(box, time);
    return wind;
}

// ---- gradient noise ------------------------------------------------------------------------

namespace
{
// The reference permutation of improved noise, twice.
struct PermutationTable
{
    unsigned char values[512] = {};
    constexpr PermutationTable()
    {
        constexpr unsigned char kReference[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,
            37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,
            57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166,
            77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,
            65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
            164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
            207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
            221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104,
            218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107,
            49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
            222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
        // The second copy lets an index run past 255 without wrapping it by hand; entry 256 equals
        // entry 0, so the noise repeats every 256 cells.
        for (int i = 0; i < 256; ++i)
            values[i] = values[i + 256] = kReference[i];
    }
};

const PermutationTable& Permutation()
{
    // Built at compile time: read-only data, outside the script collector's scan.
    static constexpr PermutationTable s_Table{};
    return s_Table;
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with first and second derivatives of zero at both ends, so
// neighbouring cells join without a visible crease.
float Fade(float s)
{
    return s * s * s * (s * (s * 6.0F - 15.0F) + 10.0F);
}

float Lerp(float w, float a, float b)
{
    return a + w * (b - a);
}

// The gradient of one lattice corner at z = 0.
float LatticeGradient(int hash, float a, float b)
{
    // The low four bits pick two of the coordinates and their signs. Hash 0 gives a + b, hash 14
    // gives b - a, and hash 4 gives a alone, because its second term is the z coordinate, which is
    // 0.
    const int h = hash & 15;
    const float first = h < 8 ? a : b;
    const float second = h < 4 ? b : (h == 12 || h == 14 ? a : 0.0F);
    return ((h & 1) != 0 ? -first : first) + ((h & 2) != 0 ? -second : second);
}

// The lattice cell of |v| mod 256 and the fraction inside it. The cell
// comes from the truncated float itself, never from an int conversion, so
// coordinates beyond the int range still give a cell (their fraction is 0).
void SplitCoordinate(float v, int& outCell, float& outFraction)
{
    // The sign is dropped, so the noise is mirrored at zero: -3.25 and 3.25 both give cell 3 and
    // fraction 0.25. For 300.5 the result is cell 44 and fraction 0.5.
    const float magnitude = std::fabs(v);
    const float whole = std::trunc(magnitude);
    outCell = static_cast<int>(std::fmod(whole, 256.0F));
    outFraction = std::min(magnitude - whole, 1.0F);
}
} // namespace

const unsigned char* PerlinNoisePermutation()
{
    return Permutation().values;
}

float PerlinNoise2D(float x, float y)
{
    // The remainder of an infinity is NaN, and converting that to an int is undefined, so the cell
    // could not be used as a table index.
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0F;
    const unsigned char* p = Permutation().values;
    int X, Y;
    float fx, fy;
    SplitCoordinate(x, X, fx);
    SplitCoordinate(y, Y, fy);
    const float u = Fade(fx);
    const float v = Fade(fy);
    // A table value and a cell are each at most 255, so A and B reach at most 510 and A + 1 at
    // most 511, the last entry of the doubled table.
    const int A = p[X] + Y;
    const int B = p[X + 1] + Y;
    // Each corner receives the offset from itself, hence the - 1 terms. The inner blends run along
    // x, the outer one along y. On a lattice point both weights and the first corner's offsets are
    // 0, so the result is 0.
    return Lerp(v, Lerp(u, LatticeGradient(p[p[A]], fx, fy), LatticeGradient(p[p[B]], fx - 1.0F, fy)),
                Lerp(u, LatticeGradient(p[p[A + 1]], fx, fy - 1.0F), LatticeGradient(p[p[B + 1]], fx - 1.0F, fy - 1.0F)));
}
