#pragma once
#include <cstdint>
#include <initializer_list>
#include "Platform/ScriptRuntime/ScriptArray.h"

namespace OrvelEngine
{
// OrvelEngine.Keyframe: one key of a curve, copied to the engine as it is.
struct Keyframe
{
    float time;
    float value;
    float inTangent;
    float outTangent;

    void ctor(float inTime, float inValue)
    {
        time = inTime;
        value = inValue;
        inTangent = 0.0F;
        outTangent = 0.0F;
    }
    void ctor(float inTime, float inValue, float inIn, float inOut)
    {
        time = inTime;
        value = inValue;
        inTangent = inIn;
        outTangent = inOut;
    }
};

// The engine's wrap modes of a curve outside its keys.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

// OrvelEngine.AnimationCurve: owns an engine curve from its constructor to
// its finalizer. A scene's curve field is read into one by the serializer.
class AnimationCurve : public System::Object
{
public:
    void* m_Ptr; // the engine curve; null after clean-up

    void ctor();
    void ctor(Durnex::Ref<Durnex::Array<Keyframe>> keys);
    void Finalize() override;

    // The curve's value at `time`, by its wrap modes outside the keys.
    float Evaluate(float time);
    void set_preWrapMode(WrapMode mode);
    void set_postWrapMode(WrapMode mode);

    void Init(Durnex::Ref<Durnex::Array<Keyframe>> keys);
    void Cleanup();

    // A curve through the given keys.
    static Durnex::Ref<AnimationCurve> FromKeys(std::initializer_list<Keyframe> keys);
};

void RegisterAnimationCurveClasses(Durnex::Image* image);
} // namespace OrvelEngine
