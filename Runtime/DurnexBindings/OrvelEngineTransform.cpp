// Native bodies of OrvelEngine.Transform: the pose in local and world
// space, conversions, and the parent and children.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Resolves the calling script object to its native Transform, throwing when there is none; every
// call below starts here and can use the reference without a null check. The pose and the
// hierarchy live in the native object and nothing is cached in between. Property reads fill an out
// pointer, conversions return their vector by value, and a parent, root or child goes back through
// GetOrCreateScriptObject.
Transform& SelfTransform(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Transform>(self);
}

// World space, where localPosition below is relative to the parent: under an unrotated, unscaled
// parent at (10, 0, 0), a local (1, 0, 0) reads as (11, 0, 0) here. If resolving self throws, out
// is left unwritten, as in the other getters.
void Transform_get_position(ScriptingObjectPtr self, Vector3f* out) { *out = SelfTransform(self).GetPosition(); }
void Transform_set_position(ScriptingObjectPtr self, const Vector3f* value) { SelfTransform(self).SetPosition(*value); }
void Transform_get_localPosition(ScriptingObjectPtr self, Vector3f* out) { *out = SelfTransform(self).GetLocalPosition(); }
void Transform_set_localPosition(ScriptingObjectPtr self, const Vector3f* value) { SelfTransform(self).SetLocalPosition(*value); }
void Transform_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* out) { *out = SelfTransform(self).GetLocalEulerAngles(); }
void Transform_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value) { SelfTransform(self).SetLocalEulerAngles(*value); }
void Transform_get_rotation(ScriptingObjectPtr self, Quaternionf* out) { *out = SelfTransform(self).GetRotation(); }
void Transform_set_rotation(ScriptingObjectPtr self, const Quaternionf* value) { SelfTransform(self).SetRotation(*value); }
void Transform_get_localRotation(ScriptingObjectPtr self, Quaternionf* out) { *out = SelfTransform(self).GetLocalRotation(); }
void Transform_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value) { SelfTransform(self).SetLocalRotation(*value); }
void Transform_get_localScale(ScriptingObjectPtr self, Vector3f* out) { *out = SelfTransform(self).GetLocalScale(); }
void Transform_set_localScale(ScriptingObjectPtr self, const Vector3f* value) { SelfTransform(self).SetLocalScale(*value); }
// Read-only for scripts: no setter is registered for it, unlike localScale.
void Transform_get_lossyScale(ScriptingObjectPtr self, Vector3f* out) { *out = SelfTransform(self).GetLossyScale(); }
// This matrix and the localToWorld one below are read-only as well; scripts change the pose
// through position, rotation and scale.
void Transform_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out) { *out = SelfTransform(self).GetWorldToLocalMatrix(); }
void Transform_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out) { *out = SelfTransform(self).GetLocalToWorldMatrix(); }

Vector3f Transform_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return SelfTransform(self).TransformDirection(*direction);
}
Vector3f Transform_TransformPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    return SelfTransform(self).TransformPoint(*point);
}
Vector3f Transform_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point)
{
    // The opposite way to TransformPoint: from world space into this transform's space.
    return SelfTransform(self).InverseTransformPoint(*point);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    // The parent pointer goes on as it comes, with no check here for a transform that has no
    // parent.
    return GetOrCreateScriptObject(SelfTransform(self).GetParent());
}

// A null parent detaches.
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Self is resolved before the parent is looked at, so a missing self throws and the hierarchy
    // stays untouched.
    Transform& transform = SelfTransform(self);
    // The plain conversion gives null for a parent that has no native object, so such a parent
    // detaches too. Assigning the property acts like SetParent with worldPositionStays true.
    transform.SetParent(ScriptObjectToNative<Transform>(parent), kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = SelfTransform(self);
    // With true, a child at world (5, 0, 0) put under an unrotated, unscaled parent at (2, 0, 0)
    // stays in place and its local position becomes (3, 0, 0). With false, a local position of (5,
    // 0, 0) is kept and the child ends up at world (7, 0, 0).
    transform.SetParent(ScriptObjectToNative<Transform>(parent), worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    // GetRoot returns a reference, so unlike the parent there is always a transform to wrap.
    return GetOrCreateScriptObject(&SelfTransform(self).GetRoot());
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    // Also the upper bound for GetChild, whose valid indexes run from 0 to this count minus 1.
    return SelfTransform(self).GetChildrenCount();
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = SelfTransform(self);
    // With three children, 0 to 2 pass while -1 and 3 throw. The check stands before the native
    // GetChild, so that one is only asked for a child that exists.
    if (index < 0 || index >= transform.GetChildrenCount())
        ThrowOrvelException("Transform child out of bounds");
    return GetOrCreateScriptObject(transform.GetChild(index));
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    // Changes the order among siblings, so an index a script took for GetChild on the parent may
    // mean another child afterwards.
    SelfTransform(self).SetAsFirstSibling();
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    // Resolved before the path is read, so a missing self throws even when the path could not
    // match anything.
    Transform& transform = SelfTransform(self);
    const EngineString text = ScriptStringToUtf8(path);
    // FindByPath takes a C string and would see only the part before a NUL: "Arm", NUL, "x" could
    // then find a child called "Arm". Such a path gives null instead.
    if (LookupNameHoldsNul(text))
        return nullptr;
    return GetOrCreateScriptObject(transform.FindByPath(text.c_str()));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr candidate)
{
    Transform& transform = SelfTransform(self);
    // The candidate is dereferenced, so it needs the throwing conversion; a null one is an error
    // here, while a null parent in SetParent is a valid request.
    return transform.IsChildOf(*ScriptObjectToNativeOrThrow<Transform>(candidate));
}
} // namespace

// The names starting with INTERNAL_ belong to the functions that pass a vector, quaternion or
// matrix by pointer; the rest use only objects, strings, integers and bools. Name and function
// must be changed together with the script declaration.
void RegisterOrvelEngineTransformBindings()
{
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_position", &Transform_get_position);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_position", &Transform_set_position);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_localPosition", &Transform_get_localPosition);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_localPosition", &Transform_set_localPosition);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_localEulerAngles", &Transform_get_localEulerAngles);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_localEulerAngles", &Transform_set_localEulerAngles);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_rotation", &Transform_get_rotation);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_rotation", &Transform_set_rotation);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_localRotation", &Transform_get_localRotation);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_localRotation", &Transform_set_localRotation);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_localScale", &Transform_get_localScale);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_set_localScale", &Transform_set_localScale);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_worldToLocalMatrix", &Transform_get_worldToLocalMatrix);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_localToWorldMatrix", &Transform_get_localToWorldMatrix);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_CALL_TransformDirection", &Transform_TransformDirection);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_CALL_TransformPoint", &Transform_TransformPoint);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                         &Transform_InverseTransformPoint);
    RegisterInternalCall("OrvelEngine.Transform::INTERNAL_get_lossyScale", &Transform_get_lossyScale);
    RegisterInternalCall("OrvelEngine.Transform::get_parentInternal", &Transform_get_parentInternal);
    RegisterInternalCall("OrvelEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    RegisterInternalCall("OrvelEngine.Transform::SetParent", &Transform_SetParent);
    RegisterInternalCall("OrvelEngine.Transform::get_root", &Transform_get_root);
    RegisterInternalCall("OrvelEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterInternalCall("OrvelEngine.Transform::GetChild", &Transform_GetChild);
    RegisterInternalCall("OrvelEngine.Transform::SetAsFirstSibling", &Transform_SetAsFirstSibling);
    RegisterInternalCall("OrvelEngine.Transform::Find", &Transform_Find);
    RegisterInternalCall("OrvelEngine.Transform::IsChildOf", &Transform_IsChildOf);
}
