// Native bodies of OrvelEngine.Bounds: the box as centre and extent.
#include "Runtime/Core/Geometry.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

// The bodies below read the script's structs in place through pointers, so the sizes must agree:
// six 4-byte floats make 24. The test catches an added member, not a swap of the two halves.
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>, "Bounds crosses as centre and extent");
static_assert(sizeof(Ray) == 24 && std::is_trivially_copyable_v<Ray>, "Ray crosses as origin and direction");

namespace
{
bool Bounds_Internal_Contains(const AABB* box, const Vector3f* point)
{
    return box->Contains(*point);
}

// The value stays squared: a point 3 units outside a face gives 9.
float Bounds_Internal_SqrDistance(const AABB* box, const Vector3f* point)
{
    return SquaredDistancePointToAABB(*point, *box);
}

// The ray comes first here, unlike the box in the two bodies above; the distance goes out through
// the script's pointer.
bool Bounds_Internal_IntersectRay(const Ray* ray, const AABB* box, float* distance)
{
    return IntersectRayAABB(*ray, *box, *distance);
}
} // namespace

void RegisterOrvelEngineBoundsBindings()
{
    RegisterInternalCall("OrvelEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_Internal_Contains);
    RegisterInternalCall("OrvelEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
                         &Bounds_Internal_SqrDistance);
    RegisterInternalCall("OrvelEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
                         &Bounds_Internal_IntersectRay);
}
