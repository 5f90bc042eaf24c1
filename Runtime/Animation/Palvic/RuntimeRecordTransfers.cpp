// The streamed form of the shared runtime records and of the clip's muscle
// constant: every field a 4-byte value or a count and such values, with
// padding only after the ten flags of the muscle constant and after the
// bools of a value array.
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"

namespace palvic
{
// The order of the calls is the order in the stream, here and in the records below: swapping two
// lines would read one field's bytes into another. Four 4-byte lanes make 16 bytes.
template<class TransferFunction>
void float4::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}
// Transfer's body is defined in this source file, so code elsewhere can link only against the
// instantiations made here. A new record needs its own line like this one.
ORVEL_INSTANTIATE_TRANSFER(float4);

template<class TransferFunction>
void xform::Transfer(TransferFunction& transfer)
{
    // Each part is a full float4, the translation and scale included, so their fourth lanes are
    // streamed too and an xform takes 3 × 16 = 48 bytes.
    transfer.Transfer(t, "t");
    transfer.Transfer(q, "q");
    transfer.Transfer(s, "s");
}
ORVEL_INSTANTIATE_TRANSFER(xform);

template<class TransferFunction>
void HumanGoal::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_WeightT, "m_WeightT");
    transfer.Transfer(m_WeightR, "m_WeightR");
}
ORVEL_INSTANTIATE_TRANSFER(HumanGoal);

template<class TransferFunction>
void HandPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_GrabX, "m_GrabX");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
    transfer.Transfer(m_Override, "m_Override");
    transfer.Transfer(m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(m_InOut, "m_InOut");
    transfer.Transfer(m_Grab, "m_Grab");
}
ORVEL_INSTANTIATE_TRANSFER(HandPose);

template<class TransferFunction>
void HumanPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
    transfer.Transfer(m_GoalArray, "m_GoalArray");
    // Each hand is nested as a record of its own, which keeps its m_DoFArray apart from the body's
    // field of the same name below.
    transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(m_RightHandPose, "m_RightHandPose");
    transfer.Transfer(m_DoFArray, "m_DoFArray");
}
ORVEL_INSTANTIATE_TRANSFER(HumanPose);

template<class TransferFunction>
void ValueConstant::Transfer(TransferFunction& transfer)
{
    // Four 4-byte values, so an array of 3 of these takes 4 + 3 × 16 = 52 bytes with its count.
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_TypeID, "m_TypeID");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Index, "m_Index");
}
ORVEL_INSTANTIATE_TRANSFER(ValueConstant);

template<class TransferFunction>
void ValueArrayConstant::Transfer(TransferFunction& transfer)
{
    // The wrapper adds a level to the described tree but no bytes of its own to the stream.
    transfer.Transfer(m_ValueArray, "m_ValueArray");
}
ORVEL_INSTANTIATE_TRANSFER(ValueArrayConstant);

template<class TransferFunction>
void ValueArray::Transfer(TransferFunction& transfer)
{
    // The counts lie apart from their links, so each pair is passed together and streams as one
    // vector. A read sets both: an empty array, or one whose memory could not be had, ends with
    // count 0 and a null link.
    TransferRecordArray(transfer, m_BoolCount, m_BoolValues, "m_BoolValues");
    // Three bools take 4 bytes of count, 3 of data and 1 of padding. The array's own transfer has
    // normally padded already and this adds nothing, but a read in resource-image mode returns
    // before that step, leaving the alignment to this call.
    transfer.AlignTo4();
    TransferRecordArray(transfer, m_IntCount, m_IntValues, "m_IntValues");
    TransferRecordArray(transfer, m_FloatCount, m_FloatValues, "m_FloatValues");
    // Positions, quaternions and scales hold float4 elements, which go through float4::Transfer
    // one at a time; arrays of plain scalars are copied as one block.
    TransferRecordArray(transfer, m_PositionCount, m_PositionValues, "m_PositionValues");
    TransferRecordArray(transfer, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
    TransferRecordArray(transfer, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
}
ORVEL_INSTANTIATE_TRANSFER(ValueArray);

template<class TransferFunction>
void HumanPoseMask::Transfer(TransferFunction& transfer)
{
    // Named one by one, the words are streamed as 8 bytes with no count in front, unlike a fixed
    // array passed whole, which writes its capacity first.
    transfer.Transfer(m_Words[0], "word0");
    transfer.Transfer(m_Words[1], "word1");
}
ORVEL_INSTANTIATE_TRANSFER(HumanPoseMask);

template<class TransferFunction>
void StreamedClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data, "data");
    transfer.Transfer(curveCount, "curveCount");
}
ORVEL_INSTANTIATE_TRANSFER(StreamedClip);

template<class TransferFunction>
void DenseClip::Transfer(TransferFunction& transfer)
{
    // These two counts do not size the read of the samples: m_SampleArray streams with a count of
    // its own.
    transfer.Transfer(m_FrameCount, "m_FrameCount");
    transfer.Transfer(m_CurveCount, "m_CurveCount");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_BeginTime, "m_BeginTime");
    transfer.Transfer(m_SampleArray, "m_SampleArray");
}
ORVEL_INSTANTIATE_TRANSFER(DenseClip);

template<class TransferFunction>
void ConstantClip::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(data, "data");
}
ORVEL_INSTANTIATE_TRANSFER(ConstantClip);

template<class TransferFunction>
void Clip::Transfer(TransferFunction& transfer)
{
    // The parts follow one another inline, even where a member is an OffsetPtr, so a change to the
    // layout of one part moves everything after it.
    transfer.Transfer(m_StreamedClip, "m_StreamedClip");
    transfer.Transfer(m_DenseClip, "m_DenseClip");
    transfer.Transfer(m_ConstantClip, "m_ConstantClip");
    transfer.Transfer(m_Binding, "m_Binding");
}
ORVEL_INSTANTIATE_TRANSFER(Clip);

template<class TransferFunction>
void ValueDelta::Transfer(TransferFunction& transfer)
{
    // Two 4-byte values: an array of 3 deltas takes 4 + 3 × 8 = 28 bytes with its count.
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Stop, "m_Stop");
}
ORVEL_INSTANTIATE_TRANSFER(ValueDelta);

ClipMuscleConstant::ClipMuscleConstant()
{
    // Set before any read, because a fixed-capacity array filled from a shorter stored list keeps
    // its remaining entries. Those then stay at -1 instead of a value that could pass for a real
    // index.
    for (int32_t& index : m_IndexArray)
        index = -1;
}

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    // This is the one record here that sets a layout version, and it does so before its first
    // field is transferred.
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(m_StartX, "m_StartX");
    transfer.Transfer(m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_MotionStartX, "m_MotionStartX");
    transfer.Transfer(m_MotionStopX, "m_MotionStopX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    transfer.Transfer(m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    transfer.Transfer(m_IndexArray, "m_IndexArray");
    transfer.Transfer(m_ValueArrayDelta, "m_ValueArrayDelta");
    // The flags take one byte each and are packed without gaps, so nothing may align between them.
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    // Ten flag bytes are followed by 2 of padding, which makes 12. An eleventh flag would take one
    // of those padding bytes, so the record's size alone would not show that the layout had
    // changed.
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(ClipMuscleConstant);
} // namespace palvic
