#pragma once
// The records an AnimationClip keeps its animation in, with their streamed
// form: transform curves named by path, float and object-reference curves
// of any property, events, and the binding table of the muscle clip.
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/DurnexScript.h"

class AnimationState;

// The rotation curve of the transform at `path` below the animated root.
struct QuaternionCurve
{
    static const char* TypeName() { return "QuaternionCurve"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    AnimationCurveQuat curve;
    EngineString path;
    // The curve's key hash once computed (0 = not yet); not streamed.
    int32_t cachedKeyHash = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A position or scale curve of the transform at `path`.
struct Vector3Curve
{
    static const char* TypeName() { return "Vector3Curve"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    AnimationCurveVec3 curve;
    EngineString path;
    // The curve's key hash once computed (0 = not yet); not streamed.
    int32_t cachedKeyHash = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    static const char* TypeName() { return "FloatCurve"; }
    static constexpr size_t kMinStreamedSize = 32;

    AnimationCurve curve;
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    PPtr<DurnexScript> script;
    // The curve's key hash once computed (0 = not yet); not streamed.
    int32_t cachedKeyHash = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    static const char* TypeName() { return "PPtrKeyframe"; }
    static constexpr size_t kMinStreamedSize = 12;

    float time = 0;
    PPtr<Object> value;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    static const char* TypeName() { return "PPtrCurve"; }
    static constexpr size_t kMinStreamedSize = 24;

    DynamicArray<PPtrKeyframe> curve;
    EngineString attribute;
    EngineString path;
    int32_t classID = 0;
    PPtr<DurnexScript> script;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationEvent
{
    static const char* TypeName() { return "AnimationEvent"; }
    static constexpr size_t kMinStreamedSize = 32;

    float time = 0;
    EngineString functionName;
    EngineString data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set by the dispatcher while it fires the event; not streamed.
    AnimationState* stateSender = nullptr;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The binding tables of the muscle clip.
struct AnimationClipBindingConstant
{
    static const char* TypeName() { return "AnimationClipBindingConstant"; }

    DynamicArray<GenericBinding> genericBindings;
    DynamicArray<PPtr<Object>> pptrCurveMapping;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
