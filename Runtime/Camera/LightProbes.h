#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class Renderer;

// Nine spherical-harmonic coefficients per colour channel: coefficient k of
// channel c at 3k + c.
enum
{
    kSHCoefficientCount = 27,
};

struct LightProbeCoefficients
{
    float sh[kSHCoefficientCount] = {};
};

// Three rows of four floats, held column by column: element (row, column)
// at column * 3 + row.
struct LightProbeMatrix3x4
{
    float m[12] = {};
    float& Get(int row, int column) { return m[column * 3 + row]; }
    float Get(int row, int column) const { return m[column * 3 + row]; }
};

// One cell of the probes' tetrahedral decomposition. An outer cell (on the
// hull, reaching to infinity) has indices[3] < 0.
struct LightProbeTetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {-1, -1, -1, -1};
    LightProbeMatrix3x4 matrix;
};

// Where an interpolation ended.
struct LightProbeSearch
{
    Vector4f weights = Vector4f(0, 0, 0, 0);
    float t = 0.0F;
    int steps = 0;
};

// The baked light probes of a scene: positions, coefficients and the cells
// the coefficients are interpolated over.
class LightProbes : public NamedObject
{
    ORVEL_OBJECT_CLASS(LightProbes, NamedObject, 197)
    ORVEL_OBJECT_TRANSFERS()
public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Reports arrays of disagreeing sizes, values that are not finite and
    // cells that name probes or neighbours that do not exist; interpolation
    // gives no light from those.
    void CheckConsistency() override;

    // For baking tools and tests: the four arrays at once.
    void SetData(const Vector3f* positions, const LightProbeCoefficients* coefficients, size_t probeCount,
                 const LightProbeTetrahedron* tetrahedra, size_t tetrahedronCount, const Vector3f* hullRays);

    size_t GetProbeCount() const { return m_BakedPositions.Size(); }
    int GetTetrahedronCount() const { return static_cast<int>(m_Tetrahedra.Size()); }
    const LightProbeTetrahedron& GetTetrahedron(int index) const { return m_Tetrahedra[static_cast<size_t>(index)]; }
    const DynamicArray<Vector3f>& GetPositions() const { return m_BakedPositions; }

    // Barycentric weights of p in the cell (outer cells: on the extruded
    // triangle, fourth weight 0; behind the face: (0, 0, 0, -1)). False when
    // the cell names a probe outside the arrays.
    bool GetTetrahedronWeights(const Vector3f& p, int cell, Vector4f& weights, float& t) const;
    // Walks from the hint towards the cell holding p; the hint ends at the
    // last cell reached (-1 when a neighbour or corner index is invalid).
    void FindTetrahedron(const Vector3f& p, int& hint, LightProbeSearch& search) const;
    // The coefficients at p. A renderer's remembered cell is the starting
    // point when the hint is invalid, and gets the cell found.
    void InterpolateSH(const Vector3f& p, Renderer* renderer, float out[kSHCoefficientCount], int& hint,
                       LightProbeSearch* search = nullptr) const;

private:
    DynamicArray<Vector3f> m_BakedPositions;
    DynamicArray<LightProbeCoefficients> m_BakedCoefficients;
    DynamicArray<LightProbeTetrahedron> m_Tetrahedra;
    DynamicArray<Vector3f> m_HullRays;
};

// The light probes of the current lightmap settings; null when none.
LightProbes* GetLightProbes();
