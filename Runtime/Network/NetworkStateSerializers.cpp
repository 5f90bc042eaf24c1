/*
 * Carries the state of one observed transform, rigid body or animation through a
 * StateStreamPacker, with the fields in one fixed order for writing and reading. A writer captures
 * the component's values and feeds them to the packer. A reader lets the packer fill local values
 * first and touches the component only once StateMayBeApplied has accepted them. Past their early
 * exits, the serializers answer with the packer's HasWrittenChanges.
 */
#include "Runtime/Network/NetworkStateSerializers.h"
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// NaN and both infinities fail the test; an empty list passes.
bool StateValuesFinite(std::initializer_list<float> values)
{
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// A state cut short would be applied as the zeros it read in its place, one
// with a value that is not finite would spoil the component: either leaves
// the component as it was.
bool StateMayBeApplied(const StateStreamPacker& packer, bool finite, const char* what, int32_t instanceID)
{
    // The cut is tested before the values, so a state with both troubles is logged once, as cut
    // short.
    if (!packer.IsReadOk())
    {
        ErrorStringObject(FormatString("Refused a %s state from the network: it was cut short", what), instanceID);
        return false;
    }
    if (!finite)
    {
        ErrorStringObject(
            FormatString("Refused a %s state from the network: it holds a value that is not finite", what), instanceID);
        return false;
    }
    return true;
}
} // namespace

bool SerializeTransformState(Transform& transform, StateStreamPacker& packer)
{
    // Local values are sent, so the pose a receiver ends up with depends on the parent its own
    // copy has.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    // Nothing in these calls names a field: order and deltas must stay the same as in
    // DeserializeTransformState, or a reader would take one field for another.
    packer.Serialize(position, kNetworkPositionDelta);
    packer.Serialize(rotation, kNetworkRotationDelta);
    packer.Serialize(scale, kNetworkPositionDelta);
    return packer.HasWrittenChanges();
}

bool DeserializeTransformState(Transform& transform, StateStreamPacker& packer)
{
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 0);
    Vector3f scale(0, 0, 0);
    packer.Serialize(position, kNetworkPositionDelta);
    packer.Serialize(rotation, kNetworkRotationDelta);
    packer.Serialize(scale, kNetworkPositionDelta);
    // One bad value among the ten refuses the whole state, so a transform never takes a good
    // position together with a spoilt rotation.
    const bool finite = StateValuesFinite({position.x, position.y, position.z, rotation.x, rotation.y, rotation.z,
                                           rotation.w, scale.x, scale.y, scale.z});
    // Normalised on the way in; an all-zero rotation becomes the identity.
    if (StateMayBeApplied(packer, finite, "transform", transform.GetInstanceID()))
        transform.SetLocalTRS(position, rotation, scale);
    return packer.HasWrittenChanges();
}

bool SerializeRigidbodyState(Component& body, StateStreamPacker& packer)
{
    IPhysics* physics = IPhysics::Get();
    // Rigidbody derives from Component alone, so both share one address;
    // the body's class lives in the physics module above this one.
    Rigidbody& rigidbody = reinterpret_cast<Rigidbody&>(body);
    BodySyncState state;
    // Without a physics module the default state still goes through the packer below, so the same
    // fields are written or consumed either way and whatever follows in the stream stays aligned.
    if (packer.IsWriting() && physics != nullptr)
        state = physics->CaptureBodySyncState(rigidbody);
    packer.Serialize(state.position, kNetworkPositionDelta);
    packer.Serialize(state.rotation, kNetworkRotationDelta);
    packer.Serialize(state.linearVelocity, kNetworkPositionDelta);
    packer.Serialize(state.angularVelocity, kNetworkPositionDelta);
    // The physics module refuses values that are not finite itself.
    if (packer.IsReading() && physics != nullptr && StateMayBeApplied(packer, true, "rigid body", body.GetInstanceID()))
        physics->ApplyBodySyncState(rigidbody, state);
    return packer.HasWrittenChanges();
}

namespace
{
// Record layout as the loop below uses it: byte 0 is the enabled flag, bytes 4 to 7 the first
// float, bytes 8 to 11 the second. Bytes 1 to 3 never reach the packer.
constexpr int32_t kAnimationNetRecordSize = 12;
constexpr int32_t kAnimationNetStackRecords = 165;
} // namespace

bool SerializeAnimationState(Component& animation, StateStreamPacker& packer)
{
    IAnimationStateNetworkProvider* provider = IAnimationStateNetworkProvider::Get();
    if (provider == nullptr)
        return false;
    // The count comes from the local animation and is not put in the stream: a receiver with 3
    // states reads 3 records, whatever number the sender wrote.
    const int32_t count = provider->CountStates(animation);
    if (count <= 0)
        return packer.HasWrittenChanges();
    uint8_t stackRecords[kAnimationNetStackRecords * kAnimationNetRecordSize];
    std::unique_ptr<uint8_t[]> heapRecords;
    uint8_t* records = stackRecords;
    // 165 records take 1980 bytes on the stack; 166 would need 1992 and go to the heap, freed on
    // return.
    if (count > kAnimationNetStackRecords)
    {
        heapRecords.reset(new uint8_t[static_cast<size_t>(count) * kAnimationNetRecordSize]);
        records = heapRecords.get();
    }
    // The loop copies each record out before the packer fills it, so a read needs defined bytes
    // here.
    std::memset(records, 0, static_cast<size_t>(count) * kAnimationNetRecordSize);
    if (packer.IsWriting())
        provider->PackStates(animation, records, count);
    bool finite = true;
    for (int32_t i = 0; i < count; ++i)
    {
        uint8_t* record = records + i * kAnimationNetRecordSize;
        bool enabled = record[0] != 0;
        float first;
        float second;
        std::memcpy(&first, record + 4, 4);
        std::memcpy(&second, record + 8, 4);
        packer.Serialize(enabled);
        packer.Serialize(first, kNetworkAnimationDelta);
        packer.Serialize(second, kNetworkAnimationDelta);
        record[0] = enabled ? 1 : 0;
        std::memcpy(record + 4, &first, 4);
        std::memcpy(record + 8, &second, 4);
        // A bad value does not end the loop: the remaining records are still consumed, and the
        // result is judged once at the end.
        finite = finite && StateValuesFinite({first, second});
    }
    if (packer.IsReading() && StateMayBeApplied(packer, finite, "animation", animation.GetInstanceID()))
        provider->UnpackStates(animation, records, count);
    return packer.HasWrittenChanges();
}
