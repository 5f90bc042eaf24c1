// The script classes of the kit's animation records: the element kinds, the
// modes and the easing curves as enumerations, and the three records scenes
// carry for a transition list (the list, its transitions and their element
// parameters), each filling its saved fields around serialization.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"

namespace
{
// The position in this list is the enumeration value that the name is registered with, so the
// order must follow EasingKind exactly: Linear is 0, BackIn is 1, CubicIn is 1 + 3 * 4 = 13 and
// Spring is 41. A name too many fails to compile, but a name too few leaves a null entry at the
// end.
const char* const kEasingNames[kEasingKindCount] = {
    "Linear",
    "BackIn", "BackOut", "BackInOut", "BackOutIn",
    "BounceIn", "BounceOut", "BounceInOut", "BounceOutIn",
    "CircularIn", "CircularOut", "CircularInOut", "CircularOutIn",
    "CubicIn", "CubicOut", "CubicInOut", "CubicOutIn",
    "ElasticIn", "ElasticOut", "ElasticInOut", "ElasticOutIn",
    "ExponentialIn", "ExponentialOut", "ExponentialInOut", "ExponentialOutIn",
    "QuadraticIn", "QuadraticOut", "QuadraticInOut", "QuadraticOutIn",
    "QuarticIn", "QuarticOut", "QuarticInOut", "QuarticOutIn",
    "QuinticIn", "QuinticOut", "QuinticInOut", "QuinticOutIn",
    "SinusoidalIn", "SinusoidalOut", "SinusoidalInOut", "SinusoidalOutIn",
    "Spring",
};

// The records are told before they are written and after they are read.
template<class T>
Durnex::ClassBuilder<T>& SerializationCallbacks(Durnex::ClassBuilder<T>& builder)
{
    using namespace Durnex;
    // The interface is added only when the engine image has it; the two methods are registered
    // either way.
    if (Class* receiver = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "ISerializationCallbackReceiver"))
        builder.Implements(receiver);
    // Hands back the same builder, so that the caller can end the chain with Build.
    return builder.template Method<&T::OnBeforeSerialize>("OnBeforeSerialize").template Method<&T::OnAfterDeserialize>(
        "OnAfterDeserialize");
}
} // namespace

// Enumerations are built first and then the records from the inside out: the parameters, the
// transition that carries them, and the list of transitions. Each class is complete only once its
// Build has run.
void RegisterAnimationClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<AnimationKind> kinds(image, "", "AnimationKind");
    // Walks the values from 0 up to the count, so the kinds must stay contiguous and
    // AnimationKindName must have a name for each.
    for (int32_t k = 0; k < kAnimationKindCount; ++k)
        kinds.Value(AnimationKindName(static_cast<AnimationKind>(k)), static_cast<AnimationKind>(k));
    kinds.Build();
    // Listed by hand, unlike the two other enumerations: a new mode needs its own line here to be
    // known to scripts.
    ClassBuilder<AnimationMode>(image, "", "AnimationMode")
        .Value("By", AnimationMode::By)
        .Value("To", AnimationMode::To)
        .Value("FromTo", AnimationMode::FromTo)
        .Build();
    ClassBuilder<EasingKind> easings(image, "", "EasingKind");
    for (int32_t e = 0; e < kEasingKindCount; ++e)
        easings.Value(kEasingNames[e], static_cast<EasingKind>(e));
    easings.Build();

    // The quoted names are those the script side knows the fields by, and they can differ from the
    // C++ members: "textValue" is bound to savedTextValue. Renaming a member is therefore
    // harmless, while renaming the text changes the script class.
    ClassBuilder<AnimationParams> params(image, "", "AnimationParams");
    params.Serializable()
        .Field("mode", &AnimationParams::mode)
        .Field("delay", &AnimationParams::delay)
        .Field("duration", &AnimationParams::duration)
        .Field("pingPong", &AnimationParams::pingPong)
        .Field("restartOnRepeat", &AnimationParams::restartOnRepeat)
        .Field("repeatDelay", &AnimationParams::repeatDelay)
        .Field("easing", &AnimationParams::easing)
        .Field("colour1", &AnimationParams::colour1)
        .Field("colour2", &AnimationParams::colour2)
        .Field("vector1", &AnimationParams::vector1)
        .Field("vector2", &AnimationParams::vector2)
        .Field("vector3", &AnimationParams::vector3)
        .Field("float1", &AnimationParams::float1)
        .Field("float2", &AnimationParams::float2)
        .Field("textValue", &AnimationParams::savedTextValue);
    // The callbacks are added to the builder, so they have to go in before Build closes the class.
    SerializationCallbacks(params).Build();

    // The first three fields bind to the saved members, which the serialization callbacks fill and
    // read back, while customized is bound directly.
    ClassBuilder<KitoTransition> transition(image, "", "KitoTransition");
    transition.Serializable()
        .Field("name", &KitoTransition::savedName)
        .Field("animationKinds", &KitoTransition::savedKinds)
        .Field("animationParams", &KitoTransition::savedParams)
        .Field("customized", &KitoTransition::customized);
    SerializationCallbacks(transition).Build();

    ClassBuilder<TransitionGroup> group(image, "", "TransitionGroup");
    group.Serializable().Field("list", &TransitionGroup::savedList);
    SerializationCallbacks(group).Build();
}
