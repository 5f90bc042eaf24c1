#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

// A component that blows: everywhere along its forward axis (directional) or
// out of / into a sphere around its position (spherical), with a strength
// that pulses over time. Every enabled zone on an active game object is in
// one global list, in the order the zones joined it; particle systems and
// the terrain's trees read the wind from that list.
class WindZone : public Behaviour
{
    ORVEL_OBJECT_CLASS(WindZone, Behaviour, 182)
    ORVEL_OBJECT_TRANSFERS()
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // Empties the list at shut-down.
    static void CleanupClass();

    // The Behaviour part, then "m_Mode", "m_Radius", "m_WindMain",
    // "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A zone that joins (again) goes after every zone already listed.
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // The wind on a world-space box at time T: (wind vector, turbulence).
    // The pulse travels across the world with the box's position; a
    // spherical zone (any mode but directional) blows away from its centre
    // with a falloff over its radius.
    Vector4f ComputeWindForce(const AABB& box, float time) const;

    ListNode<WindZone>& GetListNode() { return m_ListNode; }

    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0F;
    float m_WindMain = 1.0F;
    float m_WindTurbulence = 1.0F;
    float m_WindPulseMagnitude = 0.5F;
    float m_WindPulseFrequency = 0.01F;

private:
    ListNode<WindZone> m_ListNode;
};

typedef ListHead<WindZone> WindZoneList;

// The zones blowing now, in the order they joined.
WindZoneList& GetActiveWindZones();

// The strength factor of a zone at phase θ:
// magnitude x (cos θ + cos 0.375θ + cos 0.05θ) x 0.333 + 1.
float WindPulse(float magnitude, float phase);

// The sum of the zones' wind on a world-space box at the time since the
// level was loaded; (0, 0, 0, 0) for an empty list. For the terrain's trees.
Vector4f ComputeWindForBounds(const WindZoneList& zones, const AABB& box);

// Improved gradient noise at (|x|, |y|, 0), about [-1, 1]; 0 on lattice
// points and for coordinates that are not finite.
float PerlinNoise2D(float x, float y);
// The noise's permutation of 0..255, repeated to 512 entries.
const unsigned char* PerlinNoisePermutation();
