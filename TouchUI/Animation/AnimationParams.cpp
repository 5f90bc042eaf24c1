/*
 * Copies a record's edited values and carries its text across saving, loading and collection.
 */
#include "TouchUI/Animation/AnimationParams.h"

void AnimationParams::CopyFrom(const AnimationParams& source)
{
    if (&source == this)
        return;
    // Besides the owner, savedTextValue is left out too, since it only matters around
    // serialization.
    mode = source.mode;
    delay = source.delay;
    duration = source.duration;
    pingPong = source.pingPong;
    restartOnRepeat = source.restartOnRepeat;
    repeatDelay = source.repeatDelay;
    easing = source.easing;
    colour1 = source.colour1;
    colour2 = source.colour2;
    vector1 = source.vector1;
    vector2 = source.vector2;
    vector3 = source.vector3;
    float1 = source.float1;
    float2 = source.float2;
    textValue = source.textValue;
}

void AnimationParams::OnBeforeSerialize()
{
    savedTextValue = Durnex::NewString(textValue.c_str());
}

void AnimationParams::OnAfterDeserialize()
{
    // A null saved string leaves the current text as it is.
    if (savedTextValue.Get() != nullptr)
        textValue = Durnex::StringToUtf8(savedTextValue);
    savedTextValue = nullptr;
}

void AnimationParams::Finalize()
{
    // Swapping with a temporary releases the buffer, whereas clear() may keep its capacity.
    std::string().swap(textValue);
}
