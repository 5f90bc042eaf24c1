// Native bodies of the clip animation script calls. Animation calls resolve
// the component from the script object and raise a null reference for a
// missing one; AnimationEvent and AnimationCurve script objects hold the
// address of their native record right after the object header.
#include "Runtime/Animation/ClipAnimationScriptCalls.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
// Byte size of one key in a script array. It serves as both the element stride and the copy length
// in AssignScriptKeys, so it has to match the script-side struct as well as Keyframe.
constexpr int32_t kScriptKeyframeSize = 16;
// Only the size is checked. Reordering Keyframe's fields would still compile but would put script
// values into the wrong members.
static_assert(sizeof(Keyframe) == kScriptKeyframeSize, "script keys are copied as they are");

// Returns a reference to the pointer slot inside the script object, so the same helper can read,
// replace or clear the record. Neither the object nor its type is checked: callers test for null
// first and must name the T that belongs to the object's class.
template<class T>
T*& NativeField(ScriptingObjectPtr object)
{
    return *reinterpret_cast<T**>(reinterpret_cast<uint8_t*>(object) + kScriptNativeRecordPtrOffset);
}

// Tries the native pointer held by the script object first and falls back to a lookup by instance
// ID when that pointer is null. The result is a live reference or a raised exception, so callers
// use it without a check.
Animation& AnimationOrThrow(ScriptingObjectPtr self)
{
    Object* object = nullptr;
    if (self != nullptr)
    {
        object = static_cast<Object*>(GetScriptObjectNativePtr(self));
        if (object == nullptr)
            object = ObjectFromInstanceId(GetScriptObjectInstanceId(self));
    }
    // An object of an unrelated class is reported just like a missing one, which keeps the
    // downcast below valid. The dereference relies on the throw not returning.
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), Animation::kClassID))
        ThrowNullReferenceForObject(self);
    return static_cast<Animation&>(*object);
}

// Covers both a null script object and one whose record is absent, either because Create has not
// run or because Destroy has cleared the slot.
AnimationEvent& EventOrThrow(ScriptingObjectPtr self)
{
    AnimationEvent* event = self != nullptr ? NativeField<AnimationEvent>(self) : nullptr;
    if (event == nullptr)
        ThrowNullReferenceException("Animation Event is out of scope");
    return *event;
}

// Counterpart of EventOrThrow for curves. After AnimationCurve_Cleanup the slot is null, so a late
// call raises an exception instead of reaching freed memory.
AnimationCurve& CurveOrThrow(ScriptingObjectPtr self)
{
    AnimationCurve* curve = self != nullptr ? NativeField<AnimationCurve>(self) : nullptr;
    if (curve == nullptr)
        ThrowNullReferenceException("GetRef");
    return *curve;
}

// Class used to wrap AnimationState records for scripts. It is null while there is no scripting
// manager.
ScriptClass AnimationStateClass()
{
    ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetCommonClasses().animationState : nullptr;
}

// --- Animation

void Animation_Stop(ScriptingObjectPtr self)
{
    AnimationOrThrow(self).StopAll();
}

bool Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animation& animation = AnimationOrThrow(self);
    // The temporary UTF-8 string lives until the end of the full expression, so the pointer from
    // c_str() is valid for the whole call but must not be kept by it.
    return animation.IsPlaying(ScriptStringToUtf8(name).c_str());
}

bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode)
{
    // The component is resolved before the name is converted, so a missing component is reported
    // before any string work is done.
    Animation& animation = AnimationOrThrow(self);
    return animation.Play(ScriptStringToUtf8(name).c_str(), mode);
}

void Animation_Blend(ScriptingObjectPtr self, ScriptingStringPtr name, float targetWeight, float fadeLength)
{
    Animation& animation = AnimationOrThrow(self);
    animation.Blend(ScriptStringToUtf8(name).c_str(), targetWeight, fadeLength);
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    return AnimationOrThrow(self).GetStateCount();
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = AnimationOrThrow(self);
    // With three states the accepted indices are 0 to 2; with none, every index raises. The check
    // has to come before GetStateAt, which receives the index as it is.
    if (index < 0 || index >= animation.GetStateCount())
        ThrowOrvelException("Animation State out of bounds!");
    return GetOrCreateRecordScriptObject(animation.GetStateAt(index), AnimationStateClass());
}

// --- AnimationEvent

void AnimationEvent_Create(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ThrowNullReferenceException("Animation Event is out of scope");
    // Writes the slot directly, since EventOrThrow would reject an object that has no record yet.
    // The script object holds this allocation until AnimationEvent_Destroy releases it.
    NativeField<AnimationEvent>(self) = new AnimationEvent();
}

// Accepts a null object and may run more than once: the slot is cleared after the delete, and
// deleting a null pointer does nothing.
void AnimationEvent_Destroy(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Bound by reference so that the assignment below clears the slot in the script object rather
    // than a local copy.
    AnimationEvent*& event = NativeField<AnimationEvent>(self);
    delete event;
    event = nullptr;
}

ScriptingStringPtr AnimationEvent_GetData(ScriptingObjectPtr self)
{
    const AnimationEvent& event = EventOrThrow(self);
    // The length is passed explicitly, so the result does not depend on where the first zero byte
    // stands in the text.
    return NewScriptStringWithLength(event.data.c_str(), static_cast<int32_t>(event.data.size()));
}

void AnimationEvent_SetData(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    AnimationEvent& event = EventOrThrow(self);
    event.data = ScriptStringToUtf8(value);
}

ScriptingStringPtr AnimationEvent_GetFunctionName(ScriptingObjectPtr self)
{
    const AnimationEvent& event = EventOrThrow(self);
    return NewScriptStringWithLength(event.functionName.c_str(), static_cast<int32_t>(event.functionName.size()));
}

void AnimationEvent_SetFunctionName(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    AnimationEvent& event = EventOrThrow(self);
    event.functionName = ScriptStringToUtf8(value);
}

float AnimationEvent_GetFloatParameter(ScriptingObjectPtr self)
{
    return EventOrThrow(self).floatParameter;
}

void AnimationEvent_SetFloatParameter(ScriptingObjectPtr self, float value)
{
    EventOrThrow(self).floatParameter = value;
}

int32_t AnimationEvent_GetIntParameter(ScriptingObjectPtr self)
{
    return EventOrThrow(self).intParameter;
}

void AnimationEvent_SetIntParameter(ScriptingObjectPtr self, int32_t value)
{
    EventOrThrow(self).intParameter = value;
}

float AnimationEvent_GetTime(ScriptingObjectPtr self)
{
    return EventOrThrow(self).time;
}

// The time is stored as given: a negative value or NaN is neither clamped nor rejected here.
void AnimationEvent_SetTime(ScriptingObjectPtr self, float value)
{
    EventOrThrow(self).time = value;
}

int32_t AnimationEvent_GetMessageOptions(ScriptingObjectPtr self)
{
    return EventOrThrow(self).messageOptions;
}

void AnimationEvent_SetMessageOptions(ScriptingObjectPtr self, int32_t value)
{
    EventOrThrow(self).messageOptions = value;
}

ScriptingObjectPtr AnimationEvent_GetObjectReferenceParameter(ScriptingObjectPtr self)
{
    // The event holds a reference that is resolved on each read, so a script gets null when it no
    // longer leads to an object.
    Object* referenced = EventOrThrow(self).objectReferenceParameter.Get();
    return referenced != nullptr ? GetOrCreateScriptObject(referenced) : nullptr;
}

void AnimationEvent_SetObjectReferenceParameter(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    AnimationEvent& event = EventOrThrow(self);
    auto* native = value != nullptr ? static_cast<Object*>(GetScriptObjectNativePtr(value)) : nullptr;
    // Only the instance ID is kept, not the pointer. A null value and a script object without a
    // native pointer both store 0, which clears the reference.
    event.objectReferenceParameter.SetInstanceID(native != nullptr ? native->GetInstanceID() : 0);
}

ScriptingObjectPtr AnimationEvent_GetAnimationState(ScriptingObjectPtr self)
{
    // The state is a plain pointer that is null when no state is attached to the event; the script
    // then gets null rather than an exception.
    AnimationState* state = EventOrThrow(self).stateSender;
    return state != nullptr ? GetOrCreateRecordScriptObject(state, AnimationStateClass()) : nullptr;
}

// --- AnimationCurve

// Copies the script's keys and puts them in time order.
void AssignScriptKeys(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    const int32_t count = ScriptArrayLength(keys);
    // The old keys are replaced, not appended to, and an empty array leaves the curve without
    // keys. The clamp stops a negative length from turning into a huge size_t.
    curve.m_Curve.ResizeInitialized(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(&curve.m_Curve[static_cast<size_t>(i)], ScriptArrayElementAddress(keys, i, kScriptKeyframeSize),
                    kScriptKeyframeSize);
    curve.ResetEvalCache();
    // Keys without a time go last: compared plainly they would break the
    // sort's ordering and leave the others out of order.
    std::sort(curve.m_Curve.begin(), curve.m_Curve.end(), [](const Keyframe& a, const Keyframe& b) {
        // Times 2, NaN, 1 come out as 1, 2, NaN. Two NaN keys compare as equivalent, as the strict
        // weak ordering of std::sort requires. The sort is not stable, so keys with equal times
        // may end up in either order.
        return a.time < b.time || (!std::isnan(a.time) && std::isnan(b.time));
    });
    // Sorting moves keys to other indices, so the cache is reset again once they are in their
    // final places.
    curve.ResetEvalCache();
}

// Sets up the native curve and can be called again on the same object, which then gets a fresh
// curve in place of the old one.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    auto* curve = new AnimationCurve();
    curve->m_PreInfinity = AnimationCurve::kClamp;
    curve->m_PostInfinity = AnimationCurve::kClamp;
    curve->ResetEvalCache();
    // Frees the curve left by an earlier Init, if there is one, before its slot is overwritten;
    // otherwise nothing would point to it any more.
    delete NativeField<AnimationCurve>(self);
    NativeField<AnimationCurve>(self) = curve;
    // A null array is allowed and leaves the curve as just built, clamped at both ends. The curve
    // is already stored in the object when the keys are copied.
    if (keys != nullptr)
        AssignScriptKeys(*curve, keys);
}

// Releases the curve made by AnimationCurve_Init. Like AnimationEvent_Destroy, it tolerates null
// and repeated calls.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    AnimationCurve*& curve = NativeField<AnimationCurve>(self);
    delete curve;
    curve = nullptr;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    return CurveOrThrow(self).ValueAt(time);
}

void AnimationCurve_SetPreWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    AnimationCurve& curve = CurveOrThrow(self);
    curve.SetPreWrapMode(mode);
    // The wrap mode affects what evaluation returns, so anything cached under the previous mode is
    // dropped before the next Evaluate.
    curve.ResetEvalCache();
}

void AnimationCurve_SetPostWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    AnimationCurve& curve = CurveOrThrow(self);
    curve.SetPostWrapMode(mode);
    curve.ResetEvalCache();
}

// Deduces the function type, so bodies with different parameters and return types share one
// registration helper.
template<class F>
void Bind(const char* name, F* function)
{
    RegisterInternalCall(name, function);
}
} // namespace

void RegisterClipAnimationInternalCalls()
{
    // The strings are the lookup names used by the script side and need not mirror the C++ names,
    // as the INTERNAL_CALL_ prefix here shows. Renaming a body is harmless; changing a string
    // breaks the binding.
    Bind("OrvelEngine.Animation::INTERNAL_CALL_Stop", &Animation_Stop);
    Bind("OrvelEngine.Animation::IsPlaying", &Animation_IsPlaying);
    Bind("OrvelEngine.Animation::Play", &Animation_Play);
    Bind("OrvelEngine.Animation::Blend", &Animation_Blend);
    Bind("OrvelEngine.Animation::GetStateCount", &Animation_GetStateCount);
    Bind("OrvelEngine.Animation::GetStateAtIndex", &Animation_GetStateAtIndex);
    Bind("OrvelEngine.AnimationCurve::Init", &AnimationCurve_Init);
    Bind("OrvelEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup);
    Bind("OrvelEngine.AnimationCurve::Evaluate", &AnimationCurve_Evaluate);
    Bind("OrvelEngine.AnimationCurve::set_preWrapMode", &AnimationCurve_SetPreWrapMode);
    Bind("OrvelEngine.AnimationCurve::set_postWrapMode", &AnimationCurve_SetPostWrapMode);
    Bind("OrvelEngine.AnimationEvent::Create", &AnimationEvent_Create);
    Bind("OrvelEngine.AnimationEvent::Destroy", &AnimationEvent_Destroy);
    Bind("OrvelEngine.AnimationEvent::get_data", &AnimationEvent_GetData);
    // data and stringParameter are two script names for one native field, so a write through
    // either property is seen through both.
    Bind("OrvelEngine.AnimationEvent::get_stringParameter", &AnimationEvent_GetData);
    Bind("OrvelEngine.AnimationEvent::set_data", &AnimationEvent_SetData);
    Bind("OrvelEngine.AnimationEvent::set_stringParameter", &AnimationEvent_SetData);
    Bind("OrvelEngine.AnimationEvent::get_functionName", &AnimationEvent_GetFunctionName);
    Bind("OrvelEngine.AnimationEvent::set_functionName", &AnimationEvent_SetFunctionName);
    Bind("OrvelEngine.AnimationEvent::get_floatParameter", &AnimationEvent_GetFloatParameter);
    Bind("OrvelEngine.AnimationEvent::set_floatParameter", &AnimationEvent_SetFloatParameter);
    Bind("OrvelEngine.AnimationEvent::get_intParameter", &AnimationEvent_GetIntParameter);
    Bind("OrvelEngine.AnimationEvent::set_intParameter", &AnimationEvent_SetIntParameter);
    Bind("OrvelEngine.AnimationEvent::get_time", &AnimationEvent_GetTime);
    Bind("OrvelEngine.AnimationEvent::set_time", &AnimationEvent_SetTime);
    Bind("OrvelEngine.AnimationEvent::get_messageOptions", &AnimationEvent_GetMessageOptions);
    Bind("OrvelEngine.AnimationEvent::set_messageOptions", &AnimationEvent_SetMessageOptions);
    Bind("OrvelEngine.AnimationEvent::get_objectReferenceParameter", &AnimationEvent_GetObjectReferenceParameter);
    Bind("OrvelEngine.AnimationEvent::set_objectReferenceParameter", &AnimationEvent_SetObjectReferenceParameter);
    Bind("OrvelEngine.AnimationEvent::get_animationState", &AnimationEvent_GetAnimationState);
}
