/*
 * Ties the script curve to an engine curve: both constructors go through Init, evaluation and wrap
 * modes are forwarded by call slots, and the finalizer releases the curve through Cleanup. The
 * calls receive the script object itself, and the engine finds its handle in m_Ptr, which is why
 * the layout is checked at compile time. FromKeys builds the key array for native callers, and the
 * registration function describes the key, the wrap mode and the curve to the runtime.
 */
#include "ScriptAPI/AnimationCurve.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
// The engine reads the handle right after the object header and the keys as
// four floats each.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(AnimationCurve, m_Ptr) == 16, "the curve handle follows the object header");
// Four floats of 4 bytes make 16 with no padding; a field added to Keyframe fails the build here.
static_assert(sizeof(Keyframe) == 16, "keys are copied to the engine as they are");

namespace AnimationCurveCalls
{
// The key array crosses as the script array object, not as a pointer to its first key with a
// length.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, System::Array*)> s_Init("OrvelEngine.AnimationCurve::Init(OrvelEngine.Keyframe[])");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Cleanup("OrvelEngine.AnimationCurve::Cleanup()");
SCRIPT_CALL_SLOT ScriptCall<float(System::Object*, float)> s_Evaluate("OrvelEngine.AnimationCurve::Evaluate(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetPreWrapMode(
    "OrvelEngine.AnimationCurve::set_preWrapMode(OrvelEngine.WrapMode)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, int32_t)> s_SetPostWrapMode(
    "OrvelEngine.AnimationCurve::set_postWrapMode(OrvelEngine.WrapMode)");
} // namespace AnimationCurveCalls

void AnimationCurve::ctor()
{
    // A curve made without keys passes a null array, not an empty one.
    Init(nullptr);
}

void AnimationCurve::ctor(Durnex::Ref<Durnex::Array<Keyframe>> keys)
{
    Init(keys);
}

// Nothing on this side assigns m_Ptr; the call is given the whole object, through which the field
// is reached.
void AnimationCurve::Init(Durnex::Ref<Durnex::Array<Keyframe>> keys)
{
    AnimationCurveCalls::s_Init(this, keys.Get());
}

void AnimationCurve::Cleanup()
{
    AnimationCurveCalls::s_Cleanup(this);
}

float AnimationCurve::Evaluate(float time)
{
    return AnimationCurveCalls::s_Evaluate(this, time);
}

void AnimationCurve::set_preWrapMode(WrapMode mode)
{
    AnimationCurveCalls::s_SetPreWrapMode(this, static_cast<int32_t>(mode));
}

void AnimationCurve::set_postWrapMode(WrapMode mode)
{
    AnimationCurveCalls::s_SetPostWrapMode(this, static_cast<int32_t>(mode));
}

// The base finalizer runs whether or not the clean-up raised.
void AnimationCurve::Finalize()
{
    // C++ has no finally block, so the base finalizer is called on both paths: in the handler
    // before the exception goes on, and below after a normal clean-up.
    try
    {
        Cleanup();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

// Keys are stored in the order given, without sorting. Three keys give an array of length 3 filled
// at indices 0 to 2; an empty list gives an array of length 0, not null as in the constructor
// without keys.
Durnex::Ref<AnimationCurve> AnimationCurve::FromKeys(std::initializer_list<Keyframe> keys)
{
    Durnex::Ref<Durnex::Array<Keyframe>> array = Durnex::Array<Keyframe>::New(static_cast<int32_t>(keys.size()));
    int32_t index = 0;
    for (const Keyframe& key : keys)
        (*array)[index++] = key;
    // Runs the constructor that takes keys, so the curve gets its engine side from the same Init
    // as one made by a script.
    return Durnex::New<AnimationCurve>(array);
}

void RegisterAnimationCurveClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using KeyCtor2 = void (Keyframe::*)(float, float);
    using KeyCtor4 = void (Keyframe::*)(float, float, float, float);
    // The fields are listed in their order in the struct, under the names scripts know, such as
    // m_Time for time. The casts select between the two ctor overloads.
    ClassBuilder<Keyframe>(image, "OrvelEngine", "Keyframe")
        .Field("m_Time", &Keyframe::time)
        .Field("m_Value", &Keyframe::value)
        .Field("m_InTangent", &Keyframe::inTangent)
        .Field("m_OutTangent", &Keyframe::outTangent)
        .Constructor<static_cast<KeyCtor2>(&Keyframe::ctor)>()
        .Constructor<static_cast<KeyCtor4>(&Keyframe::ctor)>()
        .Build();
    ClassBuilder<WrapMode>(image, "OrvelEngine", "WrapMode")
        .Value("Default", WrapMode::Default)
        .Value("Once", WrapMode::Once)
        .Value("Loop", WrapMode::Loop)
        .Value("PingPong", WrapMode::PingPong)
        .Value("ClampForever", WrapMode::ClampForever)
        .Build();
    const MemberOptions internal{.flags = kMethodPrivate};
    using CurveCtorKeys = void (AnimationCurve::*)(Ref<Array<Keyframe>>);
    using CurveCtor = void (AnimationCurve::*)();
    // Init and Cleanup are registered as private, so scripts see construction, evaluation and the
    // wrap mode setters as the public surface.
    ClassBuilder<AnimationCurve>(image, "OrvelEngine", "AnimationCurve")
        .Serializable()
        .Field("m_Ptr", &AnimationCurve::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<static_cast<CurveCtor>(&AnimationCurve::ctor)>()
        .Constructor<static_cast<CurveCtorKeys>(&AnimationCurve::ctor)>()
        .Method<&AnimationCurve::Evaluate>("Evaluate")
        .Method<&AnimationCurve::set_preWrapMode>("set_preWrapMode")
        .Method<&AnimationCurve::set_postWrapMode>("set_postWrapMode")
        .Method<&AnimationCurve::Init>("Init", internal)
        .Method<&AnimationCurve::Cleanup>("Cleanup", internal)
        .Build();
}
} // namespace OrvelEngine
