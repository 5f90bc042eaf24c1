/*
 * Forwards the preference members to engine calls, one slot per call, and keeps no values of its
 * own. The three Store members pass the call's bool answer through one shared check, which turns a
 * refusal into a script exception; the other members hand back the engine's answer or return
 * nothing. The registration describes the exception class first and then the static class.
 */
#include "ScriptAPI/PlayerPrefs.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
// The TrySet calls report a refusal through their bool result, so code that drops it would lose
// the refusal silently; RaiseIfRefused consumes it.
SCRIPT_CALL_SLOT ScriptCall<bool(System::String*, int32_t)> s_TrySetInt("OrvelEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::String*, float)> s_TrySetFloat("OrvelEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::String*, System::String*)> s_TrySetString(
    "OrvelEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
// The getters send the default along and leave the choice between it and a stored value to the
// engine, so callers need no HasKey test first.
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::String*, int32_t)> s_GetInt("OrvelEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<float(System::String*, float)> s_GetFloat("OrvelEngine.PlayerPrefs::GetFloat(System.String,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<System::String*(System::String*, System::String*)> s_GetString(
    "OrvelEngine.PlayerPrefs::GetString(System.String,System.String)");
SCRIPT_CALL_SLOT ScriptCall<bool(System::String*)> s_HasKey("OrvelEngine.PlayerPrefs::HasKey(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::String*)> s_DeleteKey("OrvelEngine.PlayerPrefs::DeleteKey(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void()> s_DeleteAll("OrvelEngine.PlayerPrefs::DeleteAll()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_Save("OrvelEngine.PlayerPrefs::Save()");

void RaiseIfRefused(bool stored)
{
    // The exception and its message are allocated on refusal alone; an accepted value costs one
    // test.
    if (!stored)
        Durnex::RaiseRef(Durnex::New<PreferenceStoreException>(Durnex::NewString("Could not store preference value")));
}
} // namespace

// The engine call runs first, as the argument, and its answer decides whether the member returns
// normally.
void PlayerPrefs::StoreInt(Ref<System::String> key, int32_t value) { RaiseIfRefused(s_TrySetInt(key.Get(), value)); }
void PlayerPrefs::StoreFloat(Ref<System::String> key, float value) { RaiseIfRefused(s_TrySetFloat(key.Get(), value)); }
void PlayerPrefs::StoreString(Ref<System::String> key, Ref<System::String> value)
{
    RaiseIfRefused(s_TrySetString(key.Get(), value.Get()));
}
int32_t PlayerPrefs::GetInt(Ref<System::String> key, int32_t defaultValue) { return s_GetInt(key.Get(), defaultValue); }
float PlayerPrefs::GetFloat(Ref<System::String> key, float defaultValue) { return s_GetFloat(key.Get(), defaultValue); }
Ref<System::String> PlayerPrefs::GetString(Ref<System::String> key, Ref<System::String> defaultValue)
{
    return Ref<System::String>(s_GetString(key.Get(), defaultValue.Get()));
}
bool PlayerPrefs::HasKey(Ref<System::String> key) { return s_HasKey(key.Get()); }
void PlayerPrefs::DeleteKey(Ref<System::String> key) { s_DeleteKey(key.Get()); }
void PlayerPrefs::DeleteAll() { s_DeleteAll(); }
// Saving is a separate call: none of the Store members above makes it.
void PlayerPrefs::Save() { s_Save(); }

void RegisterPlayerPrefsClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using WithMessage = void (PreferenceStoreException::*)(Ref<System::String>);
    // The cast spells out the constructor signature being registered, the one that takes a
    // message.
    ClassBuilder<PreferenceStoreException>(image, "OrvelEngine", "PreferenceStoreException")
        .Parent(ClassOf<System::Exception>())
        .Constructor<static_cast<WithMessage>(&PreferenceStoreException::ctor)>()
        .Build();
    // StaticClass is the described type because the members are static and there is no instance to
    // lay out.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "PlayerPrefs")
        .Method<&PlayerPrefs::StoreInt>("StoreInt")
        .Method<&PlayerPrefs::StoreFloat>("StoreFloat")
        .Method<&PlayerPrefs::StoreString>("StoreString")
        .Method<&PlayerPrefs::GetInt>("GetInt")
        .Method<&PlayerPrefs::GetFloat>("GetFloat")
        .Method<&PlayerPrefs::GetString>("GetString")
        .Method<&PlayerPrefs::HasKey>("HasKey")
        .Method<&PlayerPrefs::DeleteKey>("DeleteKey")
        .Method<&PlayerPrefs::DeleteAll>("DeleteAll")
        .Method<&PlayerPrefs::Save>("Save")
        .Build();
}
} // namespace OrvelEngine
