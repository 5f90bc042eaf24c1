// Native bodies of OrvelEngine.Object: equality, copies, destruction,
// finding, names, hide flags and the text form.
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Most calls below turn a script object into its native object, work on that and wrap any
// resulting object for the script again. The throwing conversion is used where a native object is
// required; DestroyImmediate, DontDestroyOnLoad and ToString use the plain one and accept that
// there is none. This hook is the only state held here. It is set from outside through
// SetKeepAcrossSceneLoadsFunction, and while it is null DontDestroyOnLoad does nothing.
KeepAcrossSceneLoadsFunction s_KeepAcrossSceneLoads = nullptr;

bool Object_CompareBaseObjectsInternal(ScriptingObjectPtr lhs, ScriptingObjectPtr rhs)
{
    return CompareBaseObjects(lhs, rhs);
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    // The conversion throws before anything is cloned, so a source without a native object leaves
    // no half-made copy.
    return GetOrCreateScriptObject(CloneObject(ScriptObjectToNativeOrThrow<Object>(source)));
}

ScriptingObjectPtr Object_Internal_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                     const Quaternionf* rotation)
{
    Object* native = ScriptObjectToNativeOrThrow<Object>(source);
    return GetOrCreateScriptObject(CloneObjectAt(native, *position, *rotation));
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // Only the instance id is passed on, so no native pointer has to stay valid while the delay
    // runs.
    DestroyObjectForScript(GetScriptObjectInstanceId(object), delay);
}

// Destroying assets is allowed by the player in any case.
void Object_DestroyImmediate(ScriptingObjectPtr object, bool /*allowDestroyingAssets*/)
{
    // An object with no native side is skipped silently, so destroying the same one twice does not
    // throw here.
    if (Object* native = ScriptObjectToNative<Object>(object))
        DestroyObjectImmediateForScript(native);
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr typeObject)
{
    // The scene-only counterpart of Resources.FindObjectsOfTypeAll, which runs the same search
    // with kFindAllLoadedObjects.
    return FindAllObjectsOfType(typeObject, kFindSceneObjects);
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    const char* name = ScriptObjectToNativeOrThrow<Object>(self)->GetName();
    // GetName may give null; the script then gets an empty string, not a null one.
    return NewScriptString(name != nullptr ? name : "");
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* native = ScriptObjectToNativeOrThrow<Object>(self);
    const EngineString converted = ScriptStringToUtf8(name);
    // Copied by length so that a NUL inside survives to the check below. Built from the pointer
    // alone, "ab", NUL, "cd" would arrive as "ab" and be accepted.
    std::string text(converted.c_str(), converted.size());
    // Done before the check, so both the stored name and the one quoted in the error have the
    // halves replaced.
    ReplaceLoneSurrogateHalves(text);
    // Engine names are C strings and never hold a NUL. A name holding one is
    // refused with an error and the object keeps its name: keeping only the
    // text before the NUL would give the object a name the script never
    // chose (and that lookups by the full name would not find either).
    if (LookupNameHoldsNul(text))
    {
        const char* kept = native->GetName();
        ErrorStringObject("An object's name cannot hold a NUL character: the name \"" + ScriptTextWithNulsShown(text) +
                              "\" is refused and the object keeps its name \"" + (kept != nullptr ? kept : "") + "\"",
                          native->GetInstanceID());
        return;
    }
    // Passing a C string loses nothing here, since a text with a NUL has already returned above.
    native->SetName(text.c_str());
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr object)
{
    Object* native = ScriptObjectToNative<Object>(object);
    if (native != nullptr && s_KeepAcrossSceneLoads != nullptr)
        s_KeepAcrossSceneLoads(native);
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return ScriptObjectToNativeOrThrow<Object>(self)->GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    ScriptObjectToNativeOrThrow<Object>(self)->SetHideFlags(flags);
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    // A script object without a native one does not throw here: GetObjectDescription receives null
    // and decides the text.
    return NewScriptString(GetObjectDescription(ScriptObjectToNative<Object>(self)).c_str());
}
} // namespace

// The last function set wins, and null turns DontDestroyOnLoad back into a call without effect.
void SetKeepAcrossSceneLoadsFunction(KeepAcrossSceneLoadsFunction function)
{
    s_KeepAcrossSceneLoads = function;
}

void RegisterOrvelEngineObjectBindings()
{
    RegisterInternalCall("OrvelEngine.Object::CompareBaseObjectsInternal", &Object_CompareBaseObjectsInternal);
    RegisterInternalCall("OrvelEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
    RegisterInternalCall("OrvelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         &Object_Internal_InstantiateSingle);
    RegisterInternalCall("OrvelEngine.Object::Destroy", &Object_Destroy);
    RegisterInternalCall("OrvelEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
    RegisterInternalCall("OrvelEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
    RegisterInternalCall("OrvelEngine.Object::get_name", &Object_get_name);
    RegisterInternalCall("OrvelEngine.Object::set_name", &Object_set_name);
    RegisterInternalCall("OrvelEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
    RegisterInternalCall("OrvelEngine.Object::get_hideFlags", &Object_get_hideFlags);
    RegisterInternalCall("OrvelEngine.Object::set_hideFlags", &Object_set_hideFlags);
    RegisterInternalCall("OrvelEngine.Object::ToString", &Object_ToString);
}
