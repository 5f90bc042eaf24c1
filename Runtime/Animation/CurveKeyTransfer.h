/*
 * Teaches the serializer to stream keyframe curves. A curve goes through one field list for
 * writing, reading and describing, while its keys are copied as raw memory and only the type tree
 * names their parts. That makes the in-memory layout of a key part of the data format. Remapping
 * does nothing, as neither type holds references.
 */
#pragma once
// The streamed form of the curves over vector and rotation keys: "AnimationCurve"
// (layout version 2) { "m_Curve" "vector" of "Keyframe" { "time", "value",
// "inSlope", "outSlope" }, "m_PreInfinity", "m_PostInfinity" }, each key a raw
// run of float32 (10 for a vector key, 13 for a rotation key).
#include "Runtime/Core/Math.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"


template<class T>
struct SerializeTraits<MultiKeyframe<T>>
{
    typedef MultiKeyframe<T> Key;
    static constexpr int kFloats = 1 + 3 * static_cast<int>(sizeof(T) / sizeof(float));
    // Time plus three values of T with no padding: 40 bytes for a three-float T, 52 for a
    // four-float one. Padding or an extra member would end up in the stream, so it stops the build
    // here.
    static_assert(sizeof(Key) == kFloats * sizeof(float), "a key streams as it lies in memory");

    static const char* TypeName() { return "Keyframe"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = sizeof(Key);

    static void Write(Key& key, BinaryWriteTransfer& transfer) { transfer.GetWriter().Write(&key, sizeof(Key)); }
    static void Read(Key& key, BinaryReadTransfer& transfer) { transfer.GetReader().Read(&key, sizeof(Key)); }
    static void Remap(Key&, ReferenceRemapTransfer&) {}
    // Must name the members in memory order, because the bytes it describes come from the raw
    // copies above.
    static void Describe(Key& key, TypeTreeBuilder& builder)
    {
        builder.Transfer(key.time, "time");
        builder.Transfer(key.value, "value");
        builder.Transfer(key.inSlope, "inSlope");
        builder.Transfer(key.outSlope, "outSlope");
    }
};

template<class T, int N, bool StepAll>
struct SerializeTraits<MultiKeyframeCurve<T, N, StepAll>>
{
    typedef MultiKeyframeCurve<T, N, StepAll> Curve;
    static const char* TypeName() { return "AnimationCurve"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 12;

    template<class TransferFunction>
    static void Fields(Curve& curve, TransferFunction& transfer)
    {
        transfer.SetLayoutVersion(2);
        transfer.Transfer(curve.m_Curve, "m_Curve", 1);
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", 1);
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", 1);
    }
    static void Write(Curve& curve, BinaryWriteTransfer& transfer) { Fields(curve, transfer); }
    static void Read(Curve& curve, BinaryReadTransfer& transfer)
    {
        Fields(curve, transfer);
        // The keys have just been replaced, so what was cached while evaluating the old ones no
        // longer applies.
        curve.ResetEvalCache();
    }
    static void Remap(Curve&, ReferenceRemapTransfer&) {}
    static void Describe(Curve& curve, TypeTreeBuilder& builder) { Fields(curve, builder); }
};
