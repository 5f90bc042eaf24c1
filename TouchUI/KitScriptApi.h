#pragma once
// What several of the kit's script API adapters (the ScriptApi*.cpp files of
// its folders) use alike, declared once: engine objects as script call
// arguments, the engine's error log, the play-mode query, the camera's screen
// ray, and the Type of a class of the kit's own image. Each call keeps one
// slot for the whole kit.
#include <cstdint>
#include <string>
#include <type_traits>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Vector3.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace KitScriptApi
{
// An engine object (or a kit component) as the object argument of a script call.
template<class T>
System::Object* AsObject(T* object)
{
    return reinterpret_cast<System::Object*>(const_cast<std::remove_const_t<T>*>(object));
}

// Debug.Internal_Log and its levels: 0 log, 1 warning, 2 error.
inline ScriptCall<void(int32_t, ScriptingStringPtr, System::Object*)> s_Log(
    "OrvelEngine.Debug::Internal_Log(int,string,OrvelEngine.Object)");
inline constexpr int32_t kLogWarning = 1;
inline constexpr int32_t kLogError = 2;

inline void LogError(const std::string& text)
{
    s_Log(kLogError, NewScriptString(text.c_str()), nullptr);
}

inline ScriptCall<bool()> s_IsPlaying("OrvelEngine.Application::get_isPlaying()");

inline ScriptCall<OrvelEngine::Ray(System::Object*, OrvelEngine::Vector3*)> s_ScreenPointToRay(
    "OrvelEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OrvelEngine.Camera,OrvelEngine.Vector3&)");

// The Type of a class of the kit's image, or null when it has no such class.
inline Durnex::Ref<System::Type> KitType(const char* name)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kTouchUIImageName), "", name);
    return Durnex::Ref<System::Type>(klass != nullptr ? Durnex::ClassTypeObject(klass) : nullptr);
}
} // namespace KitScriptApi
