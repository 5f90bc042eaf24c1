/*
 * Implements the position, rotation, scale and hierarchy that scripts see by forwarding to engine
 * calls, and keeps no transform values on this side. Vectors, quaternions and matrices go in by
 * address, while objects that come back pass through WrapCallResult. World Euler angles, the axes
 * and MoveBy are worked out here from those basic reads and writes. The one piece of shared state
 * is the warning writer, consulted when a parent is assigned. The child enumerator walks the
 * hierarchy through the same calls.
 */
#include "ScriptAPI/Transform.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/AngleUnits.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
namespace TransformCalls
{
// One call type serves both directions of a property, since each takes the object and a pointer to
// a value. A getter has the value written through the pointer and a setter has it read, so the
// type alone doesn't tell them apart; the engine name does.
typedef ScriptCall<void(System::Object*, Vector3*)> VectorProperty;
typedef ScriptCall<void(System::Object*, Quaternion*)> RotationProperty;
typedef ScriptCall<void(System::Object*, Matrix4x4*)> MatrixProperty;

SCRIPT_CALL_SLOT VectorProperty s_GetPosition("OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_SetPosition("OrvelEngine.Transform::INTERNAL_set_position(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_GetLocalPosition("OrvelEngine.Transform::INTERNAL_get_localPosition(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_SetLocalPosition("OrvelEngine.Transform::INTERNAL_set_localPosition(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_GetLocalEulerAngles("OrvelEngine.Transform::INTERNAL_get_localEulerAngles(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_SetLocalEulerAngles("OrvelEngine.Transform::INTERNAL_set_localEulerAngles(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT RotationProperty s_GetRotation("OrvelEngine.Transform::INTERNAL_get_rotation(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT RotationProperty s_SetRotation("OrvelEngine.Transform::INTERNAL_set_rotation(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT RotationProperty s_GetLocalRotation("OrvelEngine.Transform::INTERNAL_get_localRotation(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT RotationProperty s_SetLocalRotation("OrvelEngine.Transform::INTERNAL_set_localRotation(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT VectorProperty s_GetLocalScale("OrvelEngine.Transform::INTERNAL_get_localScale(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_SetLocalScale("OrvelEngine.Transform::INTERNAL_set_localScale(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT VectorProperty s_GetLossyScale("OrvelEngine.Transform::INTERNAL_get_lossyScale(OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT MatrixProperty s_GetWorldToLocal("OrvelEngine.Transform::INTERNAL_get_worldToLocalMatrix(OrvelEngine.Matrix4x4&)");
SCRIPT_CALL_SLOT MatrixProperty s_GetLocalToWorld("OrvelEngine.Transform::INTERNAL_get_localToWorldMatrix(OrvelEngine.Matrix4x4&)");
// These three return the vector directly, so they are called without the CallValueGetter helper.
// Their text also lists the Transform as an explicit first parameter, which the property calls
// above leave out.
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_TransformDirection(
    "OrvelEngine.Transform::INTERNAL_CALL_TransformDirection(OrvelEngine.Transform,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_TransformPoint(
    "OrvelEngine.Transform::INTERNAL_CALL_TransformPoint(OrvelEngine.Transform,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(System::Object*, Vector3*)> s_InverseTransformPoint(
    "OrvelEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OrvelEngine.Transform,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetParent("OrvelEngine.Transform::get_parentInternal()");
// Parenting has two separate engine calls: this one takes only the parent, while SetParent also
// carries the world position flag.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*)> s_SetParentInternal(
    "OrvelEngine.Transform::set_parentInternal(OrvelEngine.Transform)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Object*, bool)> s_SetParent(
    "OrvelEngine.Transform::SetParent(OrvelEngine.Transform,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetRoot("OrvelEngine.Transform::get_root()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetChildCount("OrvelEngine.Transform::get_childCount()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, int32_t)> s_GetChild("OrvelEngine.Transform::GetChild(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_SetAsFirstSibling("OrvelEngine.Transform::SetAsFirstSibling()");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, System::String*)> s_Find("OrvelEngine.Transform::Find(System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::Object*)> s_IsChildOf("OrvelEngine.Transform::IsChildOf(OrvelEngine.Transform)");
} // namespace TransformCalls

namespace
{
// One writer serves all transforms. It is null until SetWarningWriter stores one, and parenting
// works without it.
Transform::WarningWriter s_WarningWriter = nullptr;
} // namespace

// The cast gives the helper the exact System::Object* that the call type names as its first
// parameter. The accessors below follow the same pattern.
Vector3 Transform::get_position() { return CallValueGetter(TransformCalls::s_GetPosition, static_cast<System::Object*>(this)); }
void Transform::set_position(Vector3 value) { CallValueSetter(TransformCalls::s_SetPosition, static_cast<System::Object*>(this), value); }
Vector3 Transform::get_localPosition() { return CallValueGetter(TransformCalls::s_GetLocalPosition, static_cast<System::Object*>(this)); }
void Transform::set_localPosition(Vector3 value) { CallValueSetter(TransformCalls::s_SetLocalPosition, static_cast<System::Object*>(this), value); }
Vector3 Transform::get_localEulerAngles() { return CallValueGetter(TransformCalls::s_GetLocalEulerAngles, static_cast<System::Object*>(this)); }
// Local angles go to the engine as they are, unlike set_eulerDegrees, which first builds a
// quaternion on this side.
void Transform::set_localEulerAngles(Vector3 value)
{
    CallValueSetter(TransformCalls::s_SetLocalEulerAngles, static_cast<System::Object*>(this), value);
}
Quaternion Transform::get_rotation() { return CallValueGetter(TransformCalls::s_GetRotation, static_cast<System::Object*>(this)); }
void Transform::set_rotation(Quaternion value) { CallValueSetter(TransformCalls::s_SetRotation, static_cast<System::Object*>(this), value); }
Quaternion Transform::get_localRotation() { return CallValueGetter(TransformCalls::s_GetLocalRotation, static_cast<System::Object*>(this)); }
void Transform::set_localRotation(Quaternion value)
{
    CallValueSetter(TransformCalls::s_SetLocalRotation, static_cast<System::Object*>(this), value);
}
Vector3 Transform::get_localScale() { return CallValueGetter(TransformCalls::s_GetLocalScale, static_cast<System::Object*>(this)); }
void Transform::set_localScale(Vector3 value) { CallValueSetter(TransformCalls::s_SetLocalScale, static_cast<System::Object*>(this), value); }
// The lossy scale and the two matrices have getter slots only. They follow from the transform's
// other values, so a script changes them by setting position, rotation or local scale.
Vector3 Transform::get_lossyScale() { return CallValueGetter(TransformCalls::s_GetLossyScale, static_cast<System::Object*>(this)); }
Matrix4x4 Transform::get_worldToLocalMatrix() { return CallValueGetter(TransformCalls::s_GetWorldToLocal, static_cast<System::Object*>(this)); }
Matrix4x4 Transform::get_localToWorldMatrix() { return CallValueGetter(TransformCalls::s_GetLocalToWorld, static_cast<System::Object*>(this)); }

Vector3 Transform::get_eulerDegrees()
{
    // The angles are derived from the world rotation on each read, so they can differ from the
    // numbers last set: 370 degrees about an axis is the same rotation as 10.
    return get_rotation().get_eulerDegrees();
}

void Transform::set_eulerDegrees(Vector3 degrees)
{
    // This replaces the whole world rotation. To change one angle, a caller reads all three,
    // alters one and writes them back together.
    set_rotation(Quaternion::FromEulerDegrees(degrees));
}

// Each axis is a unit vector turned by the world rotation, so scale and position play no part.
// After a half turn about y, the forward axis (0, 0, 1) becomes (0, 0, -1). Every read fetches the
// rotation anew, so code that needs all three axes can read the rotation once and do the products
// itself.
Vector3 Transform::get_rightAxis() { return get_rotation() * Vector3{1.0F, 0.0F, 0.0F}; }
Vector3 Transform::get_upAxis() { return get_rotation() * Vector3{0.0F, 1.0F, 0.0F}; }
Vector3 Transform::get_forwardAxis() { return get_rotation() * Vector3{0.0F, 0.0F, 1.0F}; }

void Transform::MoveBy(Vector3 translation, Space relativeTo)
{
    // Both branches write a world position and differ only in the offset. With World, a transform
    // at (1, 2, 3) moved by (0, 0, 5) ends at (1, 2, 8). Any other value takes the offset as a
    // direction in the transform's own space, and TransformDirection converts it before the sum.
    if (relativeTo == Space::World)
        set_position(get_position() + translation);
    else
        set_position(get_position() + TransformDirection(translation));
}

// The engine is given the address of the by-value parameter, so the caller's vector stays
// untouched and the pointer is good only during the call.
Vector3 Transform::TransformDirection(Vector3 direction) { return TransformCalls::s_TransformDirection(this, &direction); }
Vector3 Transform::TransformPoint(Vector3 point) { return TransformCalls::s_TransformPoint(this, &point); }
Vector3 Transform::InverseTransformPoint(Vector3 point) { return TransformCalls::s_InverseTransformPoint(this, &point); }

// The engine hands back a bare object pointer, which WrapCallResult turns into a typed reference.
// get_root, GetChild and Find do the same.
Ref<Transform> Transform::get_parentInternal() { return WrapCallResult<Transform>(TransformCalls::s_GetParent(this)); }
void Transform::set_parentInternal(Ref<Transform> parent) { TransformCalls::s_SetParentInternal(this, parent.Get()); }
Ref<Transform> Transform::get_parentTransform() { return get_parentInternal(); }

void Transform::set_parentTransform(Ref<Transform> parent)
{
    // The class must be RectTransform itself, as a class derived from it doesn't match this
    // comparison. The message string is made only when a writer is there to take it.
    if (Durnex::ObjectClass(this) == Durnex::ClassOf<RectTransform>() && s_WarningWriter != nullptr)
        s_WarningWriter(Durnex::NewString(kRectTransformParentWarning), Ref<Object>(this));
    // The warning is just a notice: the parent is set whether or not it was written.
    set_parentInternal(parent);
}

void Transform::SetWarningWriter(WarningWriter writer)
{
    // A new writer replaces the earlier one, and null turns the warning off.
    s_WarningWriter = writer;
}

// Uses its own engine call and not set_parentTransform, so a RectTransform parented this way gives
// no warning.
void Transform::SetParent(Ref<Transform> parent, bool worldPositionStays) { TransformCalls::s_SetParent(this, parent.Get(), worldPositionStays); }
Ref<Transform> Transform::get_root() { return WrapCallResult<Transform>(TransformCalls::s_GetRoot(this)); }
int32_t Transform::get_childCount() { return TransformCalls::s_GetChildCount(this); }
// The index goes to the engine as given. The enumerator below depends on MoveNext to keep it under
// the child count.
Ref<Transform> Transform::GetChild(int32_t index) { return WrapCallResult<Transform>(TransformCalls::s_GetChild(this, index)); }
void Transform::SetAsFirstSibling() { TransformCalls::s_SetAsFirstSibling(this); }
bool Transform::IsChildOf(Ref<Transform> parent) { return TransformCalls::s_IsChildOf(this, parent.Get()); }
Ref<Transform> Transform::Find(Ref<System::String> path) { return WrapCallResult<Transform>(TransformCalls::s_Find(this, path.Get())); }

Ref<TransformChildEnumerator> Transform::GetChildEnumerator()
{
    // Each call makes a new enumerator with its own index, so nested loops over the same transform
    // don't disturb each other.
    return Durnex::New<TransformChildEnumerator>(Ref<Transform>(this));
}

bool TransformChildEnumerator::MoveNext()
{
    // The count is read again at every step, so the end of the walk follows children that are
    // added or removed while it runs.
    const int32_t count = outer->get_childCount();
    // The index moves before the test, so a walk that is to include child 0 has to start from -1.
    // From there, two children give 0 and true, 1 and true, then 2 and false.
    ++currentIndex;
    return currentIndex < count;
}

Ref<Transform> TransformChildEnumerator::get_Current()
{
    // Nothing is cached, so each read asks the engine for the child now at this index. It is meant
    // to be read after MoveNext has returned true; once that returns false, the index has reached
    // or passed the count.
    return outer->GetChild(currentIndex);
}

void RegisterTransformTypes(Durnex::Image* image)
{
    // Space is registered as a type of its own because MoveBy takes it as a parameter.
    Durnex::ClassBuilder<Space>(image, "OrvelEngine", "Space").Value("World", Space::World).Value("Self", Space::Self).Build();
}

// Adds the methods to a builder that belongs to the caller and doesn't call Build, unlike the
// other registration functions here. The caller has to finish the class.
void DescribeTransformClass(Durnex::ClassBuilder<Transform>& builder)
{
    using namespace Durnex;
    using MoveInSpace = void (Transform::*)(Vector3, Space);
    using MoveLocally = void (Transform::*)(Vector3);
    using PointByVector = Vector3 (Transform::*)(Vector3);
    using PointByFloats = Vector3 (Transform::*)(float, float, float);
    using ParentKeepingWorld = void (Transform::*)(Ref<Transform>);
    using ParentWithFlag = void (Transform::*)(Ref<Transform>, bool);
    // Used for the last two entries, which keeps the raw parent accessors private to scripts.
    // Scripts assign a parent through set_parentTransform, where the RectTransform check sits, or
    // through SetParent.
    const MemberOptions internal{.flags = kMethodPrivate};
    // Overloads such as MoveBy share one script name, and the bare member pointer would be
    // ambiguous as a template argument. The casts to the aliases above pick one signature each, so
    // a new overload needs an alias and an entry of its own.
    builder.Method<&Transform::get_position>("get_position")
        .Method<&Transform::set_position>("set_position")
        .Method<&Transform::get_localPosition>("get_localPosition")
        .Method<&Transform::set_localPosition>("set_localPosition")
        .Method<&Transform::get_localEulerAngles>("get_localEulerAngles")
        .Method<&Transform::set_localEulerAngles>("set_localEulerAngles")
        .Method<&Transform::get_rotation>("get_rotation")
        .Method<&Transform::set_rotation>("set_rotation")
        .Method<&Transform::get_localRotation>("get_localRotation")
        .Method<&Transform::set_localRotation>("set_localRotation")
        .Method<&Transform::get_localScale>("get_localScale")
        .Method<&Transform::set_localScale>("set_localScale")
        .Method<&Transform::get_lossyScale>("get_lossyScale")
        .Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix")
        .Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix")
        .Method<&Transform::get_eulerDegrees>("get_eulerDegrees")
        .Method<&Transform::set_eulerDegrees>("set_eulerDegrees")
        .Method<&Transform::get_rightAxis>("get_rightAxis")
        .Method<&Transform::get_upAxis>("get_upAxis")
        .Method<&Transform::get_forwardAxis>("get_forwardAxis")
        .Method<static_cast<MoveInSpace>(&Transform::MoveBy)>("MoveBy")
        .Method<static_cast<MoveLocally>(&Transform::MoveBy)>("MoveBy")
        .Method<&Transform::TransformDirection>("TransformDirection")
        .Method<static_cast<PointByVector>(&Transform::TransformPoint)>("TransformPoint")
        .Method<static_cast<PointByFloats>(&Transform::TransformPoint)>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Method<&Transform::get_parentTransform>("get_parentTransform")
        .Method<&Transform::set_parentTransform>("set_parentTransform")
        .Method<static_cast<ParentKeepingWorld>(&Transform::SetParent)>("SetParent")
        .Method<static_cast<ParentWithFlag>(&Transform::SetParent)>("SetParent")
        .Method<&Transform::get_root>("get_root")
        .Method<&Transform::get_childCount>("get_childCount")
        .Method<&Transform::GetChild>("GetChild")
        .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
        .Method<&Transform::IsChildOf>("IsChildOf")
        .Method<&Transform::Find>("Find")
        .Method<&Transform::FindByName>("FindByName")
        .Method<&Transform::get_parentInternal>("get_parentInternal", internal)
        .Method<&Transform::set_parentInternal>("set_parentInternal", internal);
}

void RegisterTransformChildEnumeratorClass(Durnex::Image* image)
{
    using namespace Durnex;
    // Both fields are private to scripts, which steer the walk through MoveNext and Reset and read
    // it through get_Current.
    ClassBuilder<TransformChildEnumerator>(image, "OrvelEngine", "TransformChildEnumerator")
        .Field("outer", &TransformChildEnumerator::outer, {.flags = kFieldPrivate})
        .Field("currentIndex", &TransformChildEnumerator::currentIndex, {.flags = kFieldPrivate})
        .Constructor<&TransformChildEnumerator::ctor>()
        .Method<&TransformChildEnumerator::MoveNext>("MoveNext")
        .Method<&TransformChildEnumerator::get_Current>("get_Current")
        .Method<&TransformChildEnumerator::Reset>("Reset")
        .Build();
}
} // namespace OrvelEngine
