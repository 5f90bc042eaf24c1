// Native bodies of the Animator and AnimationInfo script calls. A receiver
// goes through the strict conversion (null or destroyed raises the
// null-reference exception with an empty message); a trigger write that
// fails is handed to the Animator's parameter report and never raises.
#include "Runtime/Animation/AnimatorScriptCalls.h"
#include <cstring>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// The reflected CRC-32 (IEEE 802.3, polynomial 0x04C11DB7 bit-reversed):
// the 256-entry table of every byte's remainder, filled at start-up, and
// three more derived from it, so that four bytes are taken in one step
// (each table k is a byte followed by k zero bytes).
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;
uint32_t g_Crc32Tables[4][256];
[[maybe_unused]] const bool s_Crc32TablesUnscanned =
    Durnex::ExcludeStaticDataFromCollection(g_Crc32Tables, g_Crc32Tables + 4);

void BuildCrc32Table()
{
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? kReflectedPolynomial ^ (c >> 1) : c >> 1;
        g_Crc32Tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 4; ++k)
            g_Crc32Tables[k][n] = g_Crc32Tables[0][g_Crc32Tables[k - 1][n] & 0xFFu] ^ (g_Crc32Tables[k - 1][n] >> 8);
}

inline uint32_t Crc32Step(uint32_t crc, uint32_t byte)
{
    return g_Crc32Tables[0][(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

// Four bytes at once, the first in the low byte of `word`.
inline uint32_t Crc32Step4(uint32_t crc, uint32_t word)
{
    crc ^= word;
    return g_Crc32Tables[3][crc & 0xFFu] ^ g_Crc32Tables[2][(crc >> 8) & 0xFFu] ^
           g_Crc32Tables[1][(crc >> 16) & 0xFFu] ^ g_Crc32Tables[0][crc >> 24];
}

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

// A name with characters beyond ASCII: the runtime's own UTF-8 conversion,
// hashed up to its first zero byte.
[[gnu::noinline]] uint32_t HashConverted(ScriptingStringPtr string)
{
    const EngineString utf8 = ScriptStringToUtf8(string);
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* byte = utf8.c_str(); *byte != '\0'; ++byte)
        crc = Crc32Step(crc, static_cast<uint8_t>(*byte));
    return ~crc;
}

// The CRC-32 of `count` ASCII units taken as bytes.
inline uint32_t HashAsciiUnits(const char16_t* units, int32_t count)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (int32_t i = 0; i < count; ++i)
        crc = Crc32Step(crc, units[i]);
    return ~crc;
}

// A name with a zero unit or a character beyond ASCII: ASCII up to the first
// zero is hashed as it stands, anything else through the UTF-8 conversion.
[[gnu::noinline]] uint32_t HashUnusualName(ScriptingStringPtr string, const char16_t* units, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
    {
        if (units[i] == 0)
            return HashAsciiUnits(units, i);
        if (units[i] >= 0x80u)
            return HashConverted(string);
    }
    return HashAsciiUnits(units, length);
}

// Four UTF-16 units read as one word, low unit first.
inline uint64_t FourUnits(const char16_t* units)
{
    uint64_t word;
    std::memcpy(&word, units, sizeof(word));
    return word;
}

// The name hash of a script string: the CRC-32 of its UTF-8 bytes up to the
// first zero byte; 0 for null and for "". A plain ASCII name (the usual
// kind) is hashed from its UTF-16 units as they are, each its own UTF-8
// byte, four at a time; a zero unit or a wider character found on the way
// sends the name to the careful path.
int32_t ScriptStringNameHash(ScriptingStringPtr string)
{
    if (string == nullptr)
        return 0;
    const int32_t length = ScriptStringLength(string);
    const char16_t* units = ScriptStringUnits(string);
    constexpr uint64_t kLowBits = 0x0001000100010001ull;
    constexpr uint64_t kHighBits = 0x8000800080008000ull;
    constexpr uint64_t kBeyondAscii = 0xFF80FF80FF80FF80ull;
    uint32_t crc = 0xFFFFFFFFu;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        const uint64_t word = FourUnits(units + i);
        if (((word & kBeyondAscii) | ((word - kLowBits) & ~word & kHighBits)) != 0) [[unlikely]]
            return static_cast<int32_t>(HashUnusualName(string, units, length));
        const uint32_t bytes = static_cast<uint32_t>((word & 0xFFu) | ((word >> 8) & 0xFF00u) | ((word >> 16) & 0xFF0000u) |
                                                     ((word >> 24) & 0xFF000000u));
        crc = Crc32Step4(crc, bytes);
    }
    for (; i < length; ++i)
    {
        const uint32_t unit = units[i];
        if (unit - 1u >= 0x7Fu) [[unlikely]]
            return static_cast<int32_t>(HashUnusualName(string, units, length));
        crc = Crc32Step(crc, unit);
    }
    return static_cast<int32_t>(~crc);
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

void RegisterAnimatorInternalCalls()
{
    // Before any name can be hashed; filling it again gives the same table.
    BuildCrc32Table();
    RegisterInternalCall("OrvelEngine.AnimationInfo::ClipInstanceToScriptingObject",
                         &AnimationInfo_ClipInstanceToScriptingObject);
    RegisterInternalCall("OrvelEngine.Animator::get_runtimeAnimatorController", &Animator_GetRuntimeAnimatorController);
    RegisterInternalCall("OrvelEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("OrvelEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("OrvelEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
}
