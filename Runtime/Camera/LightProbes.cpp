/*
 * Holds baked light probes and blends their coefficients for a point. Transfer streams four
 * arrays: positions, coefficients, cells and hull rays; cells name probes and neighbouring cells
 * by index. CheckConsistency only reports damage, so lookups test the data again. InterpolateSH
 * starts from a cell hint, FindTetrahedron walks from neighbour to neighbour by the weights
 * GetTetrahedronWeights gives, and the final weights blend the corners' coefficients. A cell with
 * a negative fourth index is an outer one: a hull triangle extended along its probes' rays.
 */
#include "Runtime/Camera/LightProbes.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(LightProbes, &ProduceObject<LightProbes>, false)

namespace
{
// The fields of each element in their streamed order, with their names.
template<class F>
void VisitFields(LightProbeCoefficients& c, F&& field)
{
    // Only the type tree uses the names. Reading, writing and describing share one visitor, so
    // their field order cannot drift apart.
    static const char* const kNames[kSHCoefficientCount] = {
        "sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",  "sh[7]",  "sh[8]",
        "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
        "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < kSHCoefficientCount; ++i)
        field(c.sh[i], kNames[i]);
}

// Kept apart from VisitFields so that DescribeElement can nest the matrix in a node of its own.
// Reading and writing must both call it after the indices and neighbours.
template<class F>
void VisitMatrix(LightProbeMatrix3x4& m, F&& field)
{
    // Streamed row by row, held column by column.
    static const char* const kNames[3][4] = {
        {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            field(m.Get(row, column), kNames[row][column]);
}

template<class F>
void VisitFields(LightProbeTetrahedron& t, F&& field)
{
    static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        field(t.indices[i], kIndices[i]);
    for (int i = 0; i < 4; ++i)
        field(t.neighbors[i], kNeighbors[i]);
}

const char* ElementTypeName(const LightProbeCoefficients*) { return "LightmapData"; }
const char* ElementTypeName(const LightProbeTetrahedron*) { return "Tetrahedron"; }

constexpr size_t kStreamedSize(const Vector3f*) { return SerializeTraits<Vector3f>::kMinStreamedSize; }
constexpr size_t kStreamedSize(const LightProbeCoefficients*) { return 4 * kSHCoefficientCount; }
// Four indices, four neighbours and twelve matrix entries of 4 bytes each: 16 + 16 + 48 = 80. A
// field added to the visitors must be counted here too.
constexpr size_t kStreamedSize(const LightProbeTetrahedron*) { return 80; }

// The baked positions are plain vectors, in the one form of every vector.
void WriteElement(BinaryWriteTransfer& transfer, Vector3f& v)
{
    SerializeTraits<Vector3f>::Write(v, transfer);
}
void WriteElement(BinaryWriteTransfer& transfer, LightProbeCoefficients& c)
{
    VisitFields(c, [&](auto& value, const char*) { transfer.WriteValue(value); });
}
void WriteElement(BinaryWriteTransfer& transfer, LightProbeTetrahedron& t)
{
    VisitFields(t, [&](auto& value, const char*) { transfer.WriteValue(value); });
    VisitMatrix(t.matrix, [&](auto& value, const char*) { transfer.WriteValue(value); });
}

// Being no template, this overload wins over the generic one below for Vector3f, which has no
// VisitFields.
void ReadElement(BinaryReadTransfer& transfer, Vector3f& v)
{
    SerializeTraits<Vector3f>::Read(v, transfer);
}

template<class Element>
void ReadElement(BinaryReadTransfer& transfer, Element& element)
{
    VisitFields(element, [&](auto& value, const char*) { transfer.ReadValue(value); });
    if constexpr (std::is_same_v<Element, LightProbeTetrahedron>)
        VisitMatrix(element.matrix, [&](auto& value, const char*) { transfer.ReadValue(value); });
}

void DescribeElement(TypeTreeBuilder& builder, Vector3f& v)
{
    builder.Transfer(v, "data");
    // The element is a local of TransferProbeArray and gone once that returns, so the tree must
    // not keep pointing at it.
    builder.ForgetDataOfLastChild();
}

template<class Element>
void DescribeElement(TypeTreeBuilder& builder, Element& element)
{
    builder.BeginNode("data", ElementTypeName(&element), &element, 0);
    VisitFields(element, [&](auto& value, const char* name) { builder.Transfer(value, name); });
    if constexpr (std::is_same_v<Element, LightProbeTetrahedron>)
    {
        builder.BeginNode("matrix", "Matrix3x4f", &element.matrix, 0);
        VisitMatrix(element.matrix, [&](auto& value, const char* name) { builder.Transfer(value, name); });
        builder.EndNode();
    }
    builder.EndNode();
    builder.ForgetDataOfLastChild();
}

// One probe array: an int32 count, then the elements field by field. From a
// resource image the array borrows the image's bytes (the image reader has
// checked that the whole range lies inside the image).
template<class TransferFunction, class Element>
void TransferProbeArray(TransferFunction& transfer, DynamicArray<Element>& array, const char* name, FieldMetaFlags flags)
{
    if constexpr (TransferFunction::kIsWriting)
    {
        transfer.WriteValue(static_cast<int32_t>(array.Size()));
        for (Element& element : array)
            WriteElement(transfer, element);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        const size_t streamed = kStreamedSize(static_cast<const Element*>(nullptr));
        const uint8_t* image = nullptr;
        const int32_t count = transfer.ReadArrayCount(streamed, &image, sizeof(Element));
        if (image != nullptr)
        {
            // Borrowed bytes are read as elements in place, so their address must suit the type:
            // with 4-byte alignment 1000 will do, 1002 will not and the elements are copied
            // instead.
            if (reinterpret_cast<uintptr_t>(image) % alignof(Element) == 0)
            {
                Element* first = const_cast<Element*>(reinterpret_cast<const Element*>(image));
                array.Borrow(first, first + count);
                return;
            }
            if (!array.OwnsData())
                array.Clear();
            array.ResizeInitialized(static_cast<size_t>(count));
            // The image holds elements in their memory layout, matrices by column, so plain bytes
            // are copied where the stream needs ReadElement.
            if (array.Size() == static_cast<size_t>(count) && count > 0)
                std::memcpy(static_cast<void*>(array.Data()), image, static_cast<size_t>(count) * sizeof(Element));
            return;
        }
        if (!array.OwnsData())
            array.Clear();
        array.ResizeInitialized(static_cast<size_t>(count));
        // The resize can fall short of the count. Reading on would leave the fields after this
        // array out of step, so the array is emptied and the reader marked.
        if (array.Size() != static_cast<size_t>(count))
        {
            array.Clear();
            transfer.GetReader().MarkOutOfRange();
            return;
        }
        for (Element& element : array)
            ReadElement(transfer, element);
    }
    else if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.BeginNode(name, "vector", &array, flags);
        transfer.BeginArrayNode("Array", "Array", &array, 0);
        Element element{};
        DescribeElement(transfer, element);
        transfer.EndArrayNode();
        transfer.EndNode();
    }
}

bool ValidCell(int cell, int count)
{
    return cell >= 0 && cell < count;
}

// The real root of t^3 + a t^2 + b t + c = 0 used to extrude an outer cell.
double SolveCubic(double a, double b, double c)
{
    // Putting t = x - A removes the square term and leaves x^3 + 3Q x + 2R = 0. For t^3 + 3t - 4 =
    // 0, Q = 1, R = -2 and D = 5.
    const double A = a / 3.0;
    const double Q = b / 3.0 - A * A;
    const double R = A * A * A - A * b / 2.0 + c / 2.0;
    const double D = Q * Q * Q + R * R;
    if (D >= 0.0)
    {
        // Cardano's formula: with the numbers above S is about 4.236, its cube root 1.618, and
        // 1.618 - 1 / 1.618 gives t = 1.
        const double S = std::sqrt(D) - R;
        const double root = S <= 0.0 ? -std::cbrt(-S) : std::cbrt(S);
        if (root == 0.0)
            return -A;
        return root - A - Q / root;
    }
    // Three real roots: D < 0 means Q < 0, so m is real. theta / 3 is at most 60 degrees, which
    // picks the largest root: t^3 - t = 0 has theta = 90 degrees and gives 1.1547 * cos(30
    // degrees) = 1, not 0 or -1.
    const double m = std::sqrt(-Q * Q * Q);
    const double theta = std::acos(-R / m);
    const double k = std::cbrt(m);
    return (k - Q / k) * std::cos(theta / 3.0) - A;
}

float SolveQuadratic(float a, float b, float c)
{
    // A tiny a would blow up 0.5 / a, so the equation is then taken as linear: a = 0, b = 2, c =
    // -6 gives 3.
    if (std::fabs(a) >= 1e-5F)
    {
        const float disc = b * b - 4.0F * a * c;
        if (disc < 0.0F)
            return 0.0F;
        return (0.5F / a) * (std::sqrt(disc) - b);
    }
    return std::fabs(b) > 1e-5F ? -c / b : 0.0F;
}
} // namespace

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The arrays hold only numbers and indices into one another, no object references, so a
    // remapping pass has nothing to visit. For the other passes the order of these calls is the
    // stream layout.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        TransferProbeArray(transfer, m_BakedPositions, "bakedPositions", 1);
        TransferProbeArray(transfer, m_BakedCoefficients, "bakedCoefficients", 0);
        TransferProbeArray(transfer, m_Tetrahedra, "tetrahedra", 1);
        TransferProbeArray(transfer, m_HullRays, "hullRays", 1);
    }
}
ORVEL_INSTANTIATE_TRANSFER(LightProbes);

void LightProbes::SetData(const Vector3f* positions, const LightProbeCoefficients* coefficients, size_t probeCount,
                          const LightProbeTetrahedron* tetrahedra, size_t tetrahedronCount, const Vector3f* hullRays)
{
    m_BakedPositions.Assign(positions, positions + probeCount);
    m_BakedCoefficients.Assign(coefficients, coefficients + probeCount);
    m_Tetrahedra.Assign(tetrahedra, tetrahedra + tetrahedronCount);
    // Outer cells are refused while there are fewer rays than probes, so the array gets one entry
    // per probe even when no rays are given.
    if (hullRays != nullptr)
        m_HullRays.Assign(hullRays, hullRays + probeCount);
    else
        m_HullRays.ResizeInitialized(probeCount);
}

void LightProbes::CheckConsistency()
{
    Super::CheckConsistency();
    std::vector<std::string> errors;
    const size_t positions = m_BakedPositions.Size();
    const size_t coefficients = m_BakedCoefficients.Size();
    const size_t rays = m_HullRays.Size();
    // Only outer cells use hull rays: 8 positions, 8 coefficient sets and 0 rays are no error when
    // every cell has four corners.
    const bool hasOuterCells = std::any_of(m_Tetrahedra.begin(), m_Tetrahedra.end(),
                                           [](const LightProbeTetrahedron& tet) { return tet.indices[3] < 0; });
    if (coefficients != positions || (hasOuterCells && rays < positions))
    {
        errors.push_back(FormatString("LightProbes: %zu probe positions, but %zu coefficient sets and %zu hull rays; "
                                      "cells that use probes past the shortest array give no light",
                                      positions, coefficients, rays));
    }
    // Corners past the shorter array are the report above; these are past both.
    const int probeCount = static_cast<int>(std::max(positions, coefficients));
    const int n = GetTetrahedronCount();
    int unusableProbes = 0;
    for (size_t i = 0; i < std::min(positions, coefficients); ++i)
    {
        const Vector3f& p = m_BakedPositions[i];
        const float* sh = m_BakedCoefficients[i].sh;
        const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
                            std::all_of(sh, sh + kSHCoefficientCount, [](float c) { return std::isfinite(c); });
        unusableProbes += finite ? 0 : 1;
    }
    if (unusableProbes > 0)
    {
        errors.push_back(FormatString("LightProbes: %d of %zu probes have a position or coefficients that are not "
                                      "finite numbers; objects near them get no light from the probes",
                                      unusableProbes, std::min(positions, coefficients)));
    }
    int broken = 0;
    for (const LightProbeTetrahedron& tet : m_Tetrahedra)
    {
        bool sound =
            std::all_of(std::begin(tet.matrix.m), std::end(tet.matrix.m), [](float e) { return std::isfinite(e); });
        for (int i = 0; i < 4; ++i)
        {
            // A negative fourth index marks an outer cell and is allowed; in the first three
            // places it is damage.
            const bool outerCorner = i == 3 && tet.indices[3] < 0;
            if (!outerCorner && !ValidCell(tet.indices[i], probeCount))
                sound = false;
            if (tet.neighbors[i] != -1 && !ValidCell(tet.neighbors[i], n))
                sound = false;
        }
        broken += sound ? 0 : 1;
    }
    if (broken > 0)
    {
        errors.push_back(FormatString("LightProbes: %d of %d cells name probes or neighbours that do not exist, or "
                                      "hold a matrix that is not finite; objects there get no light from the probes",
                                      broken, n));
    }
    // Told last: a script log handler may destroy the probes.
    TellLoadCheckErrors(*this, errors);
}

// Gives p's weight for each corner; a negative one tells the walk which face p lies beyond. False
// means the cell cannot be measured: a corner is missing from the probe arrays, or hull rays are
// too few. The caller must pass a valid cell.
bool LightProbes::GetTetrahedronWeights(const Vector3f& p, int cell, Vector4f& weights, float& t) const
{
    const LightProbeTetrahedron& tet = m_Tetrahedra[static_cast<size_t>(cell)];
    const int probeCount = static_cast<int>(std::min(m_BakedPositions.Size(), m_BakedCoefficients.Size()));
    const int corners = tet.indices[3] >= 0 ? 4 : 3;
    for (int i = 0; i < corners; ++i)
    {
        if (!ValidCell(tet.indices[i], probeCount))
            return false;
    }
    const LightProbeMatrix3x4& m = tet.matrix;
    if (corners == 4)
    {
        // The matrix turns the offset from the fourth corner into three weights, and the fourth is
        // what is left to 1. At that corner d is 0 and the weights are 0, 0, 0, 1.
        const Vector3f d = p - m_BakedPositions[static_cast<size_t>(tet.indices[3])];
        weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
        weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
        weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
        weights.w = 1.0F - weights.x - weights.y - weights.z;
        t = 0.0F;
        return true;
    }
    if (m_HullRays.Size() < static_cast<size_t>(probeCount))
        return false;
    const Vector3f& p0 = m_BakedPositions[static_cast<size_t>(tet.indices[0])];
    const Vector3f& p1 = m_BakedPositions[static_cast<size_t>(tet.indices[1])];
    const Vector3f& p2 = m_BakedPositions[static_cast<size_t>(tet.indices[2])];
    // Negative when p is on the inner side of the hull triangle. With p0 = (0, 0, 0), p1 = (1, 0,
    // 0), p2 = (0, 1, 0) and p = (0, 0, 5), the cross product is (0, 0, -1) and s = -5.
    const float s = Dot(p - p0, Cross(p2 - p0, p1 - p0));
    if (s < 0.0F)
    {
        // With w lowest, FindTetrahedron leaves through face 3, towards the cell behind the hull
        // triangle.
        weights = Vector4f(0.0F, 0.0F, 0.0F, -1.0F);
        t = 0.0F;
        return true;
    }
    // For an outer cell the matrix, fourth column included, maps p itself to the coefficients of a
    // polynomial in t. An index of -1 calls for the cubic with leading coefficient 1, any other
    // negative one for the quadratic.
    const float a = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float b = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float c = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    if (tet.indices[3] == -1)
        t = static_cast<float>(SolveCubic(a, b, c));
    else
        t = SolveQuadratic(a, b, c);
    // Pushing the corners out along their rays by t brings the triangle level with p, so p can be
    // weighed against three corners.
    const Vector3f t0 = p0 + m_HullRays[static_cast<size_t>(tet.indices[0])] * t;
    const Vector3f t1 = p1 + m_HullRays[static_cast<size_t>(tet.indices[1])] * t;
    const Vector3f t2 = p2 + m_HullRays[static_cast<size_t>(tet.indices[2])] * t;
    const Vector3f n = Cross(t1 - t0, t2 - t0);
    // Dropping the axis where the normal is largest keeps the divisor as far from 0 as the
    // triangle allows.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Barycentric coordinates in the plane of the two axes kept.
    float u, v;
    auto solve = [&](float px, float py, float ax0, float ay0, float ax1, float ay1, float ax2, float ay2, float denom) {
        // Each weight is the area opposite its corner over the whole. Corners (0, 0), (1, 0), (0,
        // 1) and p = (0.25, 0.25) give u = 0.5 and v = 0.25, leaving 0.25 for the third.
        u = ((ax1 - px) * (ay2 - py) - (ax2 - px) * (ay1 - py)) / denom;
        v = ((ax2 - px) * (ay0 - py) - (ax0 - px) * (ay2 - py)) / denom;
    };
    if (ax >= ay && ax >= az)
        solve(p.y, p.z, t0.y, t0.z, t1.y, t1.z, t2.y, t2.z, n.x);
    else if (ay >= az)
        solve(p.x, p.z, t0.x, t0.z, t1.x, t1.z, t2.x, t2.z, -n.y);
    else
        solve(p.x, p.y, t0.x, t0.y, t1.x, t1.y, t2.x, t2.y, n.z);
    if (!std::isfinite(u) || !std::isfinite(v))
    {
        // Collinear probes (or an extrusion that collapses them) leave no
        // triangle to measure against: the point is not in this cell.
        weights = Vector4f(0.0F, 0.0F, 0.0F, -1.0F);
        t = 0.0F;
        return true;
    }
    weights = Vector4f(u, v, 1.0F - u - v, 0.0F);
    return true;
}

void LightProbes::FindTetrahedron(const Vector3f& p, int& hint, LightProbeSearch& search) const
{
    const int n = GetTetrahedronCount();
    if (hint < 0 || hint >= n)
        hint = 0;
    int previous = -1;
    int beforePrevious = -1;
    search.steps = 0;
    for (int step = 0; step < n; ++step)
    {
        search.steps = step + 1;
        if (!GetTetrahedronWeights(p, hint, search.weights, search.t))
        {
            // A corner outside the probe arrays: no cell can be trusted.
            hint = -1;
            search.weights = Vector4f(0, 0, 0, 0);
            return;
        }
        const Vector4f& w = search.weights;
        if (w.x >= 0.0F && w.y >= 0.0F && w.z >= 0.0F && w.w >= 0.0F)
            return;
        // Back in the cell of two steps ago: rounding can make two neighbours each send p to the
        // other. The walk settles here, though a weight is still negative.
        if (hint == beforePrevious)
            return;
        // The exit face is the one opposite the corner with the lowest weight, ties going to the
        // later corner. Weights -0.2, 0.9, -0.5, 0.8 give face 2.
        int face;
        if (w.x < w.y && w.x < w.z && w.x < w.w)
            face = 0;
        else if (w.y < w.z && w.y < w.w)
            face = 1;
        else if (w.z < w.w)
            face = 2;
        else
            face = 3;
        beforePrevious = previous;
        previous = hint;
        hint = m_Tetrahedra[static_cast<size_t>(hint)].neighbors[face];
        // No neighbour there: hint stays out of range, which tells InterpolateSH that p has no
        // cell.
        if (!ValidCell(hint, n))
            return;
    }
}

void LightProbes::InterpolateSH(const Vector3f& p, Renderer* renderer, float out[kSHCoefficientCount], int& hint,
                                LightProbeSearch* searchOut) const
{
    for (int j = 0; j < kSHCoefficientCount; ++j)
        out[j] = 0.0F;
    LightProbeSearch local;
    LightProbeSearch& search = searchOut != nullptr ? *searchOut : local;
    search = LightProbeSearch();
    const int n = GetTetrahedronCount();
    if (n == 0)
    {
        hint = -1;
        return;
    }
    // A valid hint from the caller comes first; otherwise the renderer's last cell serves, as a
    // start near p shortens the walk.
    if (renderer != nullptr && !ValidCell(hint, n))
        hint = renderer->GetLastLightProbeTetIndex();
    FindTetrahedron(p, hint, search);
    if (!ValidCell(hint, n))
        return;
    // Stored only when a cell was found, so a failed lookup leaves the renderer's earlier start in
    // place.
    if (renderer != nullptr)
        renderer->SetLastLightProbeTetIndex(hint);
    const LightProbeTetrahedron& tet = m_Tetrahedra[static_cast<size_t>(hint)];
    const int corners = tet.indices[3] >= 0 ? 4 : 3;
    const float weights[4] = {search.weights.x, search.weights.y, search.weights.z, search.weights.w};
    // An outer cell stops at three, as its negative fourth index names no probe. Weights 0.5,
    // 0.25, 0.25 on coefficients 2, 4, 8 add up to 4.
    for (int i = 0; i < corners; ++i)
    {
        const float* coefficients = m_BakedCoefficients[static_cast<size_t>(tet.indices[i])].sh;
        for (int j = 0; j < kSHCoefficientCount; ++j)
            out[j] += weights[i] * coefficients[j];
    }
    // Damaged probes (reported when loaded) would light the object with NaN.
    if (!std::all_of(out, out + kSHCoefficientCount, [](float c) { return std::isfinite(c); }))
        std::fill(out, out + kSHCoefficientCount, 0.0F);
}

// Null when there are no lightmap settings, so callers must test the result.
LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
