// Native bodies of the Animator and AnimationInfo script calls. A receiver
// goes through the strict conversion (null or destroyed raises the
// null-reference exception with an empty message); a trigger write that
// fails is handed to the Animator's parameter report and never raises.
#include "Runtime/Animation/AnimatorScriptCalls.h"
#include <cstring>
#include <zlib.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// UTF-16 units converted per step of the hash: ASCII names are hashed from
// a stack buffer without an allocation.
constexpr int32_t kHashChunk = 128;

int32_t ScriptStringLength(ScriptingStringPtr string)
{
    int32_t length = 0;
    std::memcpy(&length, reinterpret_cast<const char*>(string) + kScriptStringLengthOffset, sizeof(length));
    return length;
}

const char16_t* ScriptStringUnits(ScriptingStringPtr string)
{
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(string) + kScriptStringCharsOffset);
}

// Any other name: the runtime's own UTF-8 conversion, cut at the first zero byte.
[[gnu::noinline]] uint32_t HashConverted(ScriptingStringPtr string)
{
    return Animator::StringToHash(ScriptStringToUtf8(string).c_str());
}

Animator& AnimatorOrThrow(ScriptingObjectPtr self)
{
    return *ScriptObjectToNativeOrThrow<Animator>(self);
}

// --- AnimationInfo

ScriptingObjectPtr AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceId)
{
    return GetOrCreateScriptObject(PPtr<AnimationClip>(instanceId).Get());
}

// --- Animator

ScriptingObjectPtr Animator_GetRuntimeAnimatorController(ScriptingObjectPtr self)
{
    return GetOrCreateScriptObject(AnimatorOrThrow(self).GetRuntimeAnimatorController());
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return ScriptStringNameHash(name);
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOrThrow(self);
    const ParameterStatus status = animator.SetTrigger(static_cast<uint32_t>(ScriptStringNameHash(name)));
    if (status != kParameterSet)
        Animator::ReportParameterStatus(status, ScriptStringToUtf8(name).c_str());
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOrThrow(self);
    const ParameterStatus status = animator.ResetTrigger(static_cast<uint32_t>(ScriptStringNameHash(name)));
    if (status != kParameterSet)
        Animator::ReportParameterStatus(status, ScriptStringToUtf8(name).c_str());
}
} // namespace

int32_t ScriptStringNameHash(void* scriptString)
{
    auto string = static_cast<ScriptingStringPtr>(scriptString);
    if (string == nullptr)
        return 0;
    const int32_t length = ScriptStringLength(string);
    const char16_t* units = ScriptStringUnits(string);
    uLong crc = crc32(0L, Z_NULL, 0);
    Bytef bytes[kHashChunk];
    for (int32_t done = 0; done < length;)
    {
        const int32_t step = length - done < kHashChunk ? length - done : kHashChunk;
        int32_t count = 0;
        for (; count < step; ++count)
        {
            const char16_t unit = units[done + count];
            if (unit >= 0x80)
                return static_cast<int32_t>(HashConverted(string));
            if (unit == 0)
                break;
            bytes[count] = static_cast<Bytef>(unit);
        }
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        if (count < step)
            break;
        done += step;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

void RegisterAnimatorInternalCalls()
{
    RegisterInternalCall("OrvelEngine.AnimationInfo::ClipInstanceToScriptingObject",
                         &AnimationInfo_ClipInstanceToScriptingObject);
    RegisterInternalCall("OrvelEngine.Animator::get_runtimeAnimatorController", &Animator_GetRuntimeAnimatorController);
    RegisterInternalCall("OrvelEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("OrvelEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("OrvelEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
}
