/*
 * Streams the records of an animation clip field by field. One templated body per record serves
 * each kind of transfer, so reading, writing and describing cannot drift apart. The calls run in
 * streamed order and pass the streamed names, so reordering, renaming or dropping one changes the
 * data layout. Strings go through a shared helper that pads to 4 bytes, which keeps the numbers
 * and references behind them aligned.
 */
#include "Runtime/Animation/ClipCurves.h"
#include "Runtime/Animation/CurveKeyTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// A string field: length, bytes, then padding to 4.
template<class TransferFunction>
void TransferAlignedString(TransferFunction& transfer, EngineString& text, const char* name)
{
    transfer.Transfer(text, name);
    transfer.AlignTo4();
}
} // namespace

template<class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    TransferAlignedString(transfer, path, "path");
}
// The body is visible in this source file only, so the instantiations other files link against
// have to be made here.
ORVEL_INSTANTIATE_TRANSFER(QuaternionCurve);

template<class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    TransferAlignedString(transfer, path, "path");
}
ORVEL_INSTANTIATE_TRANSFER(Vector3Curve);

// The shortest record adds up to the 32 bytes of kMinStreamedSize: 12 for an empty curve, 4 for
// each empty string, 4 for classID and 8 for the script reference. A field added here has to be
// counted there.
template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    TransferAlignedString(transfer, attribute, "attribute");
    TransferAlignedString(transfer, path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}
ORVEL_INSTANTIATE_TRANSFER(FloatCurve);

template<class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}
ORVEL_INSTANTIATE_TRANSFER(PPtrKeyframe);

template<class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    TransferAlignedString(transfer, attribute, "attribute");
    TransferAlignedString(transfer, path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}
ORVEL_INSTANTIATE_TRANSFER(PPtrCurve);

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    TransferAlignedString(transfer, functionName, "functionName");
    TransferAlignedString(transfer, data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}
ORVEL_INSTANTIATE_TRANSFER(AnimationEvent);

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}
ORVEL_INSTANTIATE_TRANSFER(AnimationClipBindingConstant);
