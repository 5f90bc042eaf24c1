/*
 * Implements a box aligned to the axes, stored as a centre and an extent that is half its size.
 * Corner edits, growing, overlap and equality are worked out here from those two fields, so each
 * change of a corner has to rewrite both. Containment, distance and ray tests pass through three
 * script call slots instead, on a local copy of the box. RegisterBoundsClass at the end makes the
 * fields and methods known to the script runtime by name.
 */
#include "ScriptAPI/Bounds.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The text names the script method that the slot calls; its by-reference parameters are the
// pointers of the template, in the same order.
SCRIPT_CALL_SLOT ScriptCall<bool(Bounds*, Vector3*)> s_Contains("OrvelEngine.Bounds::INTERNAL_CALL_Internal_Contains(OrvelEngine.Bounds&,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<float(Bounds*, Vector3*)> s_SqrDistance(
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance(OrvelEngine.Bounds&,OrvelEngine.Vector3&)");
// The ray comes before the box here, unlike the box-first order of the other two slots.
SCRIPT_CALL_SLOT ScriptCall<bool(Ray*, Bounds*, float*)> s_IntersectRay(
    "OrvelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay(OrvelEngine.Ray&,OrvelEngine.Bounds&,System.Single&)");
} // namespace

// Moves the lower corner and leaves the upper one where it is. On one axis, centre 5 and extent 2
// span 3 to 7; a value of 1 gives extent (7 - 1) / 2 = 3 and centre 4, so 1 to 7. The extent goes
// first, as it needs the old centre.
void Bounds::set_minCorner(Vector3 value)
{
    m_Extent = (m_Center + m_Extent - value) * 0.5F;
    m_Center = value + m_Extent;
}

void Bounds::set_maxCorner(Vector3 value)
{
    // Saved first, because the next line overwrites the extent from which the fixed corner is
    // derived.
    const Vector3 min = m_Center - m_Extent;
    m_Extent = (value - min) * 0.5F;
    m_Center = min + m_Extent;
}

// Expects min at or below max on each axis; the corners are not sorted, so swapped ones give a
// negative extent. Corners 2 and 8 give extent 3 and centre 5.
void Bounds::SetMinMaxCorners(Vector3 min, Vector3 max)
{
    m_Extent = (max - min) * 0.5F;
    m_Center = min + m_Extent;
}

// Growing starts from the box as it stands: one with centre and extent zero that takes in 5
// becomes 0 to 5, so the origin stays inside.
void Bounds::GrowToInclude(Vector3 point)
{
    SetMinMaxCorners(Vector3::ComponentMin(get_minCorner(), point), Vector3::ComponentMax(get_maxCorner(), point));
}

// The two opposite corners hold the least and greatest value of each axis, so taking in both
// covers the whole box.
void Bounds::GrowToInclude(Bounds other)
{
    GrowToInclude(other.get_minCorner());
    GrowToInclude(other.get_maxCorner());
}

void Bounds::ExpandBy(float amount)
{
    // The amount is the growth of the full size, half on each side: 2 adds 1 to the extent and the
    // centre stays.
    amount *= 0.5F;
    m_Extent = m_Extent + Vector3{amount, amount, amount};
}

void Bounds::ExpandBy(Vector3 amount)
{
    m_Extent = m_Extent + amount * 0.5F;
}

// Touching faces overlap; a NaN anywhere does not.
bool Bounds::OverlapsBounds(Bounds other) const
{
    const Vector3 min = get_minCorner(), max = get_maxCorner();
    const Vector3 otherMin = other.get_minCorner(), otherMax = other.get_maxCorner();
    // One axis with a gap is enough to keep boxes apart, so all three must overlap.
    return min.x <= otherMax.x && max.x >= otherMin.x && min.y <= otherMax.y && max.y >= otherMin.y && min.z <= otherMax.z &&
           max.z >= otherMin.z;
}

bool Bounds::ContainsPoint(Vector3 point) const
{
    // The slot takes a pointer to a box that is not const, which this const method cannot give for
    // itself, so it passes a copy.
    Bounds box = *this;
    return s_Contains(&box, &point);
}

float Bounds::DistanceSquaredTo(Vector3 point) const
{
    Bounds box = *this;
    return s_SqrDistance(&box, &point);
}

bool Bounds::IntersectsRay(Ray ray) const
{
    Bounds box = *this;
    // The slot needs a place for the distance even though this overload drops it.
    float distance = 0.0F;
    return s_IntersectRay(&ray, &box, &distance);
}

bool Bounds::IntersectsRay(Ray ray, float& distance) const
{
    Bounds box = *this;
    return s_IntersectRay(&ray, &box, &distance);
}

bool Bounds::Equals(Ref<System::Object> other) const
{
    // Null means the object is not a boxed Bounds, and the answer is then false.
    const Bounds* b = UnboxedIfExactly<Bounds>(other);
    if (b == nullptr)
        return false;
    // The vectors' Equals takes an object, hence the boxing; the extent is boxed only when the
    // centres match.
    return m_Center.Equals(Durnex::Box(b->m_Center)) && m_Extent.Equals(Durnex::Box(b->m_Extent));
}

Ref<System::String> Bounds::ToString() const
{
    // The references hold both boxed vectors while the formatter works with their bare pointers.
    Ref<System::Object> center = Durnex::Box(m_Center), extent = Durnex::Box(m_Extent);
    return Durnex::FormatComposite("Center: {0}, Extents: {1}", {center.Get(), extent.Get()});
}

Ref<System::String> Bounds::ToString(Ref<System::String> format) const
{
    // The format applies to the vectors' numbers; the finished texts are then put into the same
    // pattern as above.
    Ref<System::String> center = m_Center.ToString(format), extent = m_Extent.ToString(format);
    return Durnex::FormatComposite("Center: {0}, Extents: {1}", {center.Get(), extent.Get()});
}

// These three take the caller's own box by reference and pass it to the slot with no copy between.
bool Bounds::INTERNAL_CALL_Internal_Contains(Bounds& box, Vector3& point) { return s_Contains(&box, &point); }
float Bounds::INTERNAL_CALL_Internal_SqrDistance(Bounds& box, Vector3& point) { return s_SqrDistance(&box, &point); }
bool Bounds::INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& box, float& distance) { return s_IntersectRay(&ray, &box, &distance); }

// GrowToInclude, ExpandBy, IntersectsRay and ToString are overloaded, so their bare addresses are
// ambiguous; the member pointer types below pick one overload for each entry.
void RegisterBoundsClass(Durnex::Image* image)
{
    using namespace Durnex;
    using GrowPoint = void (Bounds::*)(Vector3);
    using GrowBox = void (Bounds::*)(Bounds);
    using ExpandFloat = void (Bounds::*)(float);
    using ExpandVector = void (Bounds::*)(Vector3);
    using Intersects = bool (Bounds::*)(Ray) const;
    using IntersectsWithDistance = bool (Bounds::*)(Ray, float&) const;
    using Text = Ref<System::String> (Bounds::*)() const;
    using FormattedText = Ref<System::String> (Bounds::*)(Ref<System::String>) const;
    // Registers the three direct call entries as private to scripts, like the two fields.
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<Bounds>(image, "OrvelEngine", "Bounds")
        .Field("m_Center", &Bounds::m_Center, {.flags = kFieldPrivate})
        .Field("m_Extent", &Bounds::m_Extent, {.flags = kFieldPrivate})
        .Constructor<&Bounds::ctor>()
        .Method<&Bounds::get_center>("get_center")
        .Method<&Bounds::set_center>("set_center")
        .Method<&Bounds::get_extent>("get_extent")
        .Method<&Bounds::set_extent>("set_extent")
        .Method<&Bounds::get_fullSize>("get_fullSize")
        .Method<&Bounds::set_fullSize>("set_fullSize")
        .Method<&Bounds::get_minCorner>("get_minCorner")
        .Method<&Bounds::set_minCorner>("set_minCorner")
        .Method<&Bounds::get_maxCorner>("get_maxCorner")
        .Method<&Bounds::set_maxCorner>("set_maxCorner")
        .Method<&Bounds::SetMinMaxCorners>("SetMinMaxCorners")
        .Method<static_cast<GrowPoint>(&Bounds::GrowToInclude)>("GrowToInclude")
        .Method<static_cast<GrowBox>(&Bounds::GrowToInclude)>("GrowToInclude")
        .Method<static_cast<ExpandFloat>(&Bounds::ExpandBy)>("ExpandBy")
        .Method<static_cast<ExpandVector>(&Bounds::ExpandBy)>("ExpandBy")
        .Method<&Bounds::OverlapsBounds>("OverlapsBounds")
        .Method<&Bounds::ContainsPoint>("ContainsPoint")
        .Method<&Bounds::DistanceSquaredTo>("DistanceSquaredTo")
        .Method<static_cast<Intersects>(&Bounds::IntersectsRay)>("IntersectsRay")
        .Method<static_cast<IntersectsWithDistance>(&Bounds::IntersectsRay)>("IntersectsRay")
        .Method<&Bounds::op_Equality>("op_Equality")
        .Method<&Bounds::op_Inequality>("op_Inequality")
        .Method<&Bounds::Equals>("Equals")
        .Method<&Bounds::GetHashCode>("GetHashCode")
        .Method<static_cast<Text>(&Bounds::ToString)>("ToString")
        .Method<static_cast<FormattedText>(&Bounds::ToString)>("ToString")
        .Method<&Bounds::INTERNAL_CALL_Internal_Contains>("INTERNAL_CALL_Internal_Contains", internal)
        .Method<&Bounds::INTERNAL_CALL_Internal_SqrDistance>("INTERNAL_CALL_Internal_SqrDistance", internal)
        .Method<&Bounds::INTERNAL_CALL_Internal_IntersectRay>("INTERNAL_CALL_Internal_IntersectRay", internal)
        .Build();
}
} // namespace OrvelEngine
