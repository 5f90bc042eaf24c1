/*
 * Passes script calls about animators to the engine and describes the animator types to the script
 * runtime. The wrapper methods hand raw pointers to the call slots in AnimatorCalls and turn
 * returned objects into typed references. Name tests on states and transitions work by number
 * instead: Animator::StringToHash turns the text into a hash, which is compared with the hashes
 * stored in the record. The asserts pin the record layouts at build time, and
 * RegisterAnimatorClasses ties script names to the C++ members.
 */
#include "ScriptAPI/Animator.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/WrapperSupport.h"

namespace OrvelEngine
{
static_assert(sizeof(AnimationInfo) == 8 && offsetof(AnimationInfo, firstFloat) == 4);
// Four 4-byte members come first, so labelHash sits at 16 and flagValue at 20, 24 bytes in all. A
// swap among those first four keeps every checked number and would still build.
static_assert(sizeof(AnimatorStateInfo) == 24 && offsetof(AnimatorStateInfo, labelHash) == 16 &&
              offsetof(AnimatorStateInfo, flagValue) == 20);
static_assert(sizeof(AnimatorTransitionInfo) == 12 && offsetof(AnimatorTransitionInfo, firstFloat) == 8);
// The name reference takes 8 bytes, then 12 for position, 16 for rotation, 12 for scale and 4 for
// the last integer: 8, 20, 36, 48, total 52. Without the header's 4-byte packing, the 8-byte
// alignment of the reference would pad the size to 56 and fail this assert.
static_assert(sizeof(SkeletonBone) == 52 && offsetof(SkeletonBone, position) == 8 &&
              offsetof(SkeletonBone, rotation) == 20 && offsetof(SkeletonBone, scale) == 36 &&
              offsetof(SkeletonBone, transformModified) == 48);
// Two 8-byte references, two 16-byte vectors, one 8-byte vector and an integer give 60; default
// packing would round that up to 64.
static_assert(sizeof(HumanBone) == 60 && offsetof(HumanBone, m_HumanName) == 8 && offsetof(HumanBone, limitMin) == 16 &&
              offsetof(HumanBone, limitMax) == 32 && offsetof(HumanBone, limitCenter) == 48 &&
              offsetof(HumanBone, useDefaultValues) == 56);

namespace AnimatorCalls
{
// The template argument gives the C++ signature and the string names the engine function with its
// script parameter types. They must be kept in step by hand, since the compiler cannot compare
// them. An instance call takes the receiver as an extra first argument that the string leaves out.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_SetTriggerString("OrvelEngine.Animator::SetTriggerString(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::String*)> s_ResetTriggerString(
    "OrvelEngine.Animator::ResetTriggerString(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_GetRuntimeAnimatorController(
    "OrvelEngine.Animator::get_runtimeAnimatorController()");
// Static on the script side, so there is no receiver argument.
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::String*)> s_StringToHash("OrvelEngine.Animator::StringToHash(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(int32_t)> s_ClipInstanceToScriptingObject(
    "OrvelEngine.AnimationInfo::ClipInstanceToScriptingObject(System.Int32)");
} // namespace AnimatorCalls

using namespace AnimatorCalls;

void Animator::SetTriggerString(Ref<System::String> name) { s_SetTriggerString(this, name.Get()); }
void Animator::ResetTriggerString(Ref<System::String> name) { s_ResetTriggerString(this, name.Get()); }
Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
{
    return WrapCallResult<RuntimeAnimatorController>(s_GetRuntimeAnimatorController(this));
}
int32_t Animator::StringToHash(Ref<System::String> name) { return s_StringToHash(name.Get()); }

Ref<AnimationClip> AnimationInfo::get_clip()
{
    if (clipInstanceId == 0)
        return Ref<AnimationClip>();
    // The clip is not kept in the record, so each call with a nonzero id asks the engine again.
    return ClipInstanceToScriptingObject(clipInstanceId);
}

Ref<AnimationClip> AnimationInfo::ClipInstanceToScriptingObject(int32_t instanceId)
{
    return WrapCallResult<AnimationClip>(s_ClipInstanceToScriptingObject(instanceId));
}

// The name is hashed once and tested against both stored hashes. Equality of hashes stands in for
// equality of text, so two names with the same CRC-32 both match. Null and "" hash to 0, so they
// match a state in which either hash is 0.
bool AnimatorStateInfo::MatchesName(Ref<System::String> name)
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == nameHashA || hash == nameHashB;
}

// Looks at labelHash alone; a null or empty name matches a state whose labelHash is 0.
bool AnimatorStateInfo::MatchesLabel(Ref<System::String> name) { return Animator::StringToHash(name) == labelHash; }
bool AnimatorTransitionInfo::MatchesName(Ref<System::String> name) { return Animator::StringToHash(name) == nameHashA; }
// Tests the second hash alone, unlike AnimatorStateInfo::MatchesName, which accepts either of its
// two.
bool AnimatorTransitionInfo::MatchesNameB(Ref<System::String> name) { return Animator::StringToHash(name) == nameHashB; }

// The strings are the names scripts and the runtime see, and many differ from the C++ members,
// such as "m_Weight" for firstFloat. Renaming a C++ member leaves the script name alone. Pairing a
// string with the wrong member of the same type still compiles, so check each pair by eye.
void RegisterAnimatorClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Marks helpers that are public in C++ but private to scripts, such as SetTriggerString behind
    // SetTrigger.
    const MemberOptions internal{.flags = kMethodPrivate};
    const MemberOptions hidden{.flags = kFieldPrivate};
    ClassBuilder<RuntimeAnimatorController>(image, "OrvelEngine", "RuntimeAnimatorController").Parent<Object>().Build();
    ClassBuilder<Animator>(image, "OrvelEngine", "Animator")
        .Parent<Behaviour>()
        .Method<&Animator::SetTrigger>("SetTrigger")
        .Method<&Animator::ResetTrigger>("ResetTrigger")
        .Method<&Animator::get_runtimeAnimatorController>("get_runtimeAnimatorController")
        .Method<&Animator::StringToHash>("StringToHash")
        .Method<&Animator::SetTriggerString>("SetTriggerString", internal)
        .Method<&Animator::ResetTriggerString>("ResetTriggerString", internal)
        .Build();
    ClassBuilder<AnimationInfo>(image, "OrvelEngine", "AnimationInfo")
        .Field("m_ClipInstanceID", &AnimationInfo::clipInstanceId, hidden)
        .Field("m_Weight", &AnimationInfo::firstFloat, hidden)
        .Method<&AnimationInfo::get_clip>("get_clip")
        .Method<&AnimationInfo::get_firstFloat>("get_firstFloat")
        .Method<&AnimationInfo::ClipInstanceToScriptingObject>("ClipInstanceToScriptingObject", internal)
        .Build();
    // Only the second name hash has a registered getter here, while AnimatorTransitionInfo exposes
    // both. The flag is stored as an integer, and get_flag reports any nonzero value as true.
    ClassBuilder<AnimatorStateInfo>(image, "OrvelEngine", "AnimatorStateInfo")
        .Field("m_Name", &AnimatorStateInfo::nameHashA, hidden)
        .Field("m_Path", &AnimatorStateInfo::nameHashB, hidden)
        .Field("m_NormalizedTime", &AnimatorStateInfo::firstFloat, hidden)
        .Field("m_Length", &AnimatorStateInfo::secondFloat, hidden)
        .Field("m_Tag", &AnimatorStateInfo::labelHash, hidden)
        .Field("m_Loop", &AnimatorStateInfo::flagValue, hidden)
        .Method<&AnimatorStateInfo::MatchesName>("MatchesName")
        .Method<&AnimatorStateInfo::MatchesLabel>("MatchesLabel")
        .Method<&AnimatorStateInfo::get_nameHashB>("get_nameHashB")
        .Method<&AnimatorStateInfo::get_firstFloat>("get_firstFloat")
        .Method<&AnimatorStateInfo::get_secondFloat>("get_secondFloat")
        .Method<&AnimatorStateInfo::get_labelHash>("get_labelHash")
        .Method<&AnimatorStateInfo::get_flag>("get_flag")
        .Build();
    ClassBuilder<AnimatorTransitionInfo>(image, "OrvelEngine", "AnimatorTransitionInfo")
        .Field("m_Name", &AnimatorTransitionInfo::nameHashA, hidden)
        .Field("m_UserName", &AnimatorTransitionInfo::nameHashB, hidden)
        .Field("m_NormalizedTime", &AnimatorTransitionInfo::firstFloat, hidden)
        .Method<&AnimatorTransitionInfo::MatchesName>("MatchesName")
        .Method<&AnimatorTransitionInfo::MatchesNameB>("MatchesNameB")
        .Method<&AnimatorTransitionInfo::get_nameHashA>("get_nameHashA")
        .Method<&AnimatorTransitionInfo::get_nameHashB>("get_nameHashB")
        .Method<&AnimatorTransitionInfo::get_firstFloat>("get_firstFloat")
        .Build();
    ClassBuilder<SkeletonBone>(image, "OrvelEngine", "SkeletonBone")
        .Field("name", &SkeletonBone::name)
        .Field("position", &SkeletonBone::position)
        .Field("rotation", &SkeletonBone::rotation)
        .Field("scale", &SkeletonBone::scale)
        .Field("transformModified", &SkeletonBone::transformModified)
        .Build();
    // The two names are private fields reached through the accessor pairs; the limits and
    // useDefaultValues are registered without the private flag.
    ClassBuilder<HumanBone>(image, "OrvelEngine", "HumanBone")
        .Field("m_BoneName", &HumanBone::m_BoneName, hidden)
        .Field("m_HumanName", &HumanBone::m_HumanName, hidden)
        .Field("limitMin", &HumanBone::limitMin)
        .Field("limitMax", &HumanBone::limitMax)
        .Field("limitCenter", &HumanBone::limitCenter)
        .Field("useDefaultValues", &HumanBone::useDefaultValues)
        .Method<&HumanBone::get_nameA>("get_nameA")
        .Method<&HumanBone::set_nameA>("set_nameA")
        .Method<&HumanBone::get_nameB>("get_nameB")
        .Method<&HumanBone::set_nameB>("set_nameB")
        .Build();
}
} // namespace OrvelEngine
