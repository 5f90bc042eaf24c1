/*
 * Implements the script base class of engine objects, with its lifetime, naming, search and
 * equality members, mostly by forwarding to the slots in ObjectCalls. A script reference can
 * outlive its engine object, so equality is more than comparing pointers: cached pointers and
 * instance ids settle the clear cases here, and the engine decides the rest. The same liveness
 * rule serves C++ null tests once InstallEngineObjectDestroyedTest has run. The class description
 * is split, with DescribeObjectClass filling a builder that its caller supplies.
 */
#include "ScriptAPI/Object.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace ObjectCalls
{
// Serves both to compare two objects and, with null as the second argument, to ask whether one is
// destroyed.
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::Object*)> s_CompareBaseObjects(
    "OrvelEngine.Object::CompareBaseObjectsInternal(OrvelEngine.Object,OrvelEngine.Object)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_CloneSingle("OrvelEngine.Object::Internal_CloneSingle(OrvelEngine.Object)");
// Position and rotation travel by address, matching the reference parameters in the signature
// text.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, Vector3*, Quaternion*)> s_InstantiateSingle(
    "OrvelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(OrvelEngine.Object,OrvelEngine.Vector3&,OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, float)> s_Destroy("OrvelEngine.Object::Destroy(OrvelEngine.Object,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_DestroyImmediate("OrvelEngine.Object::DestroyImmediate(OrvelEngine.Object,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(System::Object*)> s_FindObjectsOfType("OrvelEngine.Object::FindObjectsOfType(System.Type)");
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_GetName("OrvelEngine.Object::get_name()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetName("OrvelEngine.Object::set_name(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_DontDestroyOnLoad("OrvelEngine.Object::DontDestroyOnLoad(OrvelEngine.Object)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetHideFlags("OrvelEngine.Object::get_hideFlags()");
// The signature names the HideFlags enum, while the C++ side passes its value as an int32_t.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetHideFlags("OrvelEngine.Object::set_hideFlags(OrvelEngine.HideFlags)");
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::Object*)> s_ToString("OrvelEngine.Object::ToString()");
} // namespace ObjectCalls

namespace
{
const char* const kInstantiateAtNullSource = "The object you want to instantiate is null.";
const char* const kInstantiateCopyNullSource = "The object you want to copy is null.";

// The binding clears an engine object's native pointer when the object goes,
// so a set pointer proves the object live without a call to the engine;
// null, destroyed and not yet bound objects (found by their id) are left to
// the engine's comparison.
bool IsBoundAndLive(const Object* object)
{
    return object != nullptr && object->m_CachedPtr != nullptr;
}

// C++ script code tests its references with == nullptr and if (ref): for
// engine objects both follow the engine's liveness.
bool EngineObjectIsDestroyed(const System::Object* object)
{
    // The cast is unchecked, so this test must only be installed for Object, where the argument is
    // known to be an engine object.
    if (IsBoundAndLive(static_cast<const Object*>(object)))
        return false;
    // Reached for null, destroyed or unbound objects. The const_cast is there because the slot
    // takes a plain pointer; being equal to null means destroyed.
    return ObjectCalls::s_CompareBaseObjects(const_cast<System::Object*>(object), nullptr);
}
} // namespace

bool Object::CompareBaseObjectsInternal(Ref<Object> lhs, Ref<Object> rhs)
{
    return ObjectCalls::s_CompareBaseObjects(lhs.Get(), rhs.Get());
}

bool Object::CompareBaseObjectsPrivate(Ref<Object> lhs, Ref<Object> rhs)
{
    // Two live objects are the same when their ids are; a live one is never
    // equal to null.
    const Object* left = lhs.Get();
    const Object* right = rhs.Get();
    // Liveness is worked out once for each side, since both shortcuts below need it.
    const bool leftLive = IsBoundAndLive(left);
    const bool rightLive = IsBoundAndLive(right);
    // Ids are compared, not addresses, so two script objects that both carry id 12 count as the
    // same.
    if (leftLive && rightLive)
        return left->m_InstanceID == right->m_InstanceID;
    // Tests the other side for a true null and not merely for being not live: an unbound object
    // may still be found by its id, so that pair must go on to the engine.
    if ((leftLive && right == nullptr) || (rightLive && left == nullptr))
        return false;
    // What remains is every pair without a live side, and a live object paired with one that is
    // set but not bound.
    return ObjectCalls::s_CompareBaseObjects(lhs.Get(), rhs.Get());
}

bool Object::op_Equality(Ref<Object> x, Ref<Object> y)
{
    return CompareBaseObjectsPrivate(x, y);
}

bool Object::op_Inequality(Ref<Object> x, Ref<Object> y)
{
    return !CompareBaseObjectsPrivate(x, y);
}

bool Object::op_Implicit(Ref<Object> x)
{
    // For a live object the comparison returns false without an engine call, so the result is
    // true. A destroyed object that the engine finds equal to null converts to false, although its
    // reference is still set.
    return !CompareBaseObjectsPrivate(x, nullptr);
}

// Anything that is not an engine object counts as null.
bool Object::Equals(System::Object* other)
{
    Ref<Object> engineObject = Durnex::As<Object>(other);
    // Goes straight to the engine, without the shortcuts that the operators take.
    return ObjectCalls::s_CompareBaseObjects(this, engineObject.Get());
}

Ref<System::String> Object::ToString()
{
    return Ref<System::String>(ObjectCalls::s_ToString(this));
}

void Object::RequireNotNull(Ref<Object> object, Ref<System::String> message)
{
    // Get() is compared so that only a true null raises. Testing the Ref itself would follow
    // engine liveness, and a destroyed object would raise here too. The message goes in as an
    // argument to %s, so a percent sign in it is not read as a format.
    if (object.Get() == nullptr)
        Durnex::ThrowArgumentException("%s", Durnex::StringToUtf8(message).c_str());
}

Ref<Object> Object::InstantiateCopy(Ref<Object> source)
{
    // The check comes before the engine call, so a null source raises an ArgumentException with
    // this message and nothing is cloned.
    RequireNotNull(source, Durnex::NewString(kInstantiateCopyNullSource));
    return Ref<Object>(static_cast<Object*>(ObjectCalls::s_CloneSingle(source.Get())));
}

Ref<Object> Object::InstantiateAt(Ref<Object> source, Vector3 position, Quaternion rotation)
{
    RequireNotNull(source, Durnex::NewString(kInstantiateAtNullSource));
    // Shares the private helper, which has no null check of its own; the line above provides it.
    return Internal_InstantiateSingle(source, position, rotation);
}

Ref<Object> Object::Internal_InstantiateSingle(Ref<Object> source, Vector3 position, Quaternion rotation)
{
    // The engine receives pointers, so these locals must stay alive until the call returns.
    Vector3 localPosition = position;
    Quaternion localRotation = rotation;
    return Ref<Object>(static_cast<Object*>(ObjectCalls::s_InstantiateSingle(source.Get(), &localPosition, &localRotation)));
}

void Object::Destroy(Ref<Object> object, float delay)
{
    // Unlike the instantiate methods, this passes a null object on to the engine without raising.
    ObjectCalls::s_Destroy(object.Get(), delay);
}

void Object::DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets)
{
    ObjectCalls::s_DestroyImmediate(object.Get(), allowDestroyingAssets);
}

Ref<System::Array> Object::FindObjectsOfType(Ref<System::Type> type)
{
    return Ref<System::Array>(ObjectCalls::s_FindObjectsOfType(type.Get()));
}

Ref<Object> Object::FindFirstObjectOfType(Ref<System::Type> type)
{
    // Fetches the whole list even though one element is used, so the cost is that of
    // FindObjectsOfType.
    Ref<System::Array> found = FindObjectsOfType(type);
    // A rejected type (null array) raises here, after the engine logged why.
    if (found->get_Length() == 0)
        return nullptr;
    // Element 0 is whatever the engine listed first; no order is imposed here, so callers should
    // not count on which object they get when several match.
    return Ref<Object>(static_cast<Object*>(Durnex::GetArrayReference(found.Get(), 0)));
}

Ref<System::String> Object::get_name()
{
    return Ref<System::String>(ObjectCalls::s_GetName(this));
}

void Object::set_name(Ref<System::String> name)
{
    ObjectCalls::s_SetName(this, name.Get());
}

void Object::DontDestroyOnLoad(Ref<Object> target)
{
    ObjectCalls::s_DontDestroyOnLoad(target.Get());
}

HideFlags Object::get_hideFlags()
{
    // The number is cast without a check, so combined bits that have no named enum value pass
    // through unchanged.
    return static_cast<HideFlags>(ObjectCalls::s_GetHideFlags(this));
}

void Object::set_hideFlags(HideFlags flags)
{
    ObjectCalls::s_SetHideFlags(this, static_cast<int32_t>(flags));
}

void RegisterObjectTypes(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<HideFlags>(image, "OrvelEngine", "HideFlags")
        .Value("None", HideFlags::None)
        .Value("HideInHierarchy", HideFlags::HideInHierarchy)
        .Value("HideInInspector", HideFlags::HideInInspector)
        .Value("DontSave", HideFlags::DontSave)
        .Value("NotEditable", HideFlags::NotEditable)
        .Value("HideAndDontSave", HideFlags::HideAndDontSave)
        .Build();
}

// Fills the caller's builder and does not call Build, which is left to the caller.
void DescribeObjectClass(Durnex::ClassBuilder<Object>& builder)
{
    using namespace Durnex;
    using DestroyWithDelay = void (*)(Ref<Object>, float);
    using DestroyNow = void (*)(Ref<Object>);
    using DestroyImmediateWithFlag = void (*)(Ref<Object>, bool);
    using DestroyImmediateNow = void (*)(Ref<Object>);
    using FindFirst = Ref<Object> (*)(Ref<System::Type>);
    using FindAll = Ref<System::Array> (*)(Ref<System::Type>);
    const MemberOptions internal{.flags = kMethodPrivate};
    // Destroy and DestroyImmediate each have two overloads under one script name, so a cast picks
    // each one. Helpers marked internal are registered as private methods.
    builder.Field("m_InstanceID", &Object::m_InstanceID, {.flags = kFieldPrivate})
        .Field("m_CachedPtr", &Object::m_CachedPtr, {.flags = kFieldPrivate})
        .Constructor<&Object::ctor>()
        .Method<&Object::op_Equality>("op_Equality")
        .Method<&Object::op_Inequality>("op_Inequality")
        .Method<&Object::op_Implicit>("op_Implicit")
        .Method<&Object::Equals>("Equals")
        .Method<&Object::GetHashCode>("GetHashCode")
        .Method<&Object::ToString>("ToString")
        .Method<&Object::get_instanceIdValue>("get_instanceIdValue")
        .Method<&Object::RequireNotNull>("RequireNotNull", internal)
        .Method<&Object::InstantiateCopy>("InstantiateCopy")
        .Method<&Object::InstantiateAt>("InstantiateAt")
        .Method<&Object::Internal_InstantiateSingle>("Internal_InstantiateSingle", internal)
        .Method<static_cast<DestroyWithDelay>(&Object::Destroy)>("Destroy")
        .Method<static_cast<DestroyNow>(&Object::Destroy)>("Destroy")
        .Method<static_cast<DestroyImmediateWithFlag>(&Object::DestroyImmediate)>("DestroyImmediate")
        .Method<static_cast<DestroyImmediateNow>(&Object::DestroyImmediate)>("DestroyImmediate")
        .Method<static_cast<FindAll>(&Object::FindObjectsOfType)>("FindObjectsOfType")
        .Method<static_cast<FindFirst>(&Object::FindFirstObjectOfType)>("FindFirstObjectOfType")
        .Method<&Object::get_name>("get_name")
        .Method<&Object::set_name>("set_name")
        .Method<&Object::DontDestroyOnLoad>("DontDestroyOnLoad")
        .Method<&Object::get_hideFlags>("get_hideFlags")
        .Method<&Object::set_hideFlags>("set_hideFlags")
        .Method<&Object::CompareBaseObjectsInternal>("CompareBaseObjectsInternal", internal);
}

void InstallEngineObjectDestroyedTest()
{
    // Ties the test to the class of Object; it needs that class to be available, so call it after
    // the class has been set up.
    Durnex::SetDestroyedObjectTest(Durnex::ClassOf<Object>(), &EngineObjectIsDestroyed);
}
} // namespace OrvelEngine
