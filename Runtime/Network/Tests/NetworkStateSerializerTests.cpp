// The built-in state serializers through the state packer: transform
// thresholds and the identity for an all-zero rotation, the body record
// through the installed physics interface, and animation states through
// the installed provider.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/NetworkStateSerializers.h"
#include "Runtime/Network/TestSupport/NetworkTestSupport.h"

namespace
{
// A delta pass of the transform against `previous`; the bits written and
// the image it leaves.
struct SerializerDeltaPass
{
    // Holds the changed bits and the values of this one pass. Each pass gets its own stream, so
    // bit counts start from zero.
    BitStream stream;
    // The packer fills this with the baseline for the next pass, which is why the tests hand one
    // pass's image to the following one as `previous`.
    std::vector<uint8_t> image;
    bool wrote = false;
};

// An empty `previous` gives the packer a baseline of size 0, as for a first send. The packer takes
// a raw pointer into `previous`, so that vector must stay alive and unresized until the call
// returns.
void SerializerWriteDelta(Transform& transform, const std::vector<uint8_t>& previous, SerializerDeltaPass& pass)
{
    StateStreamPacker packer(pass.stream, &pass.image, previous.data(), static_cast<int32_t>(previous.size()), false);
    pass.wrote = SerializeTransformState(transform, packer);
}

// Records what the network serializer hands the physics module.
class SerializerPhysicsRecorder : public IPhysics
{
public:
    // Set by a test before writing: the serializer gets its values from here through
    // CaptureBodySyncState.
    BodySyncState captured;
    BodySyncState applied;
    // Tells "never applied" apart from "applied with default values", which `applied` alone could
    // not show.
    int applyCount = 0;
    void ApplyBodySyncState(Rigidbody&, const BodySyncState& state) override
    {
        applied = state;
        ++applyCount;
    }
    BodySyncState CaptureBodySyncState(Rigidbody&) override { return captured; }
    Vector3f QueryGravity() override { return Vector3f(0, -9.81f, 0); }
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
};

// Animation states as 12-byte records held by the provider itself.
class SerializerAnimationRecorder : public IAnimationStateNetworkProvider
{
public:
    std::vector<uint8_t> states;
    // The count comes from the receiver's own records, because the stream does not carry one. A
    // reader must therefore already hold as many states as the writer sent.
    int32_t CountStates(Component&) override { return static_cast<int32_t>(states.size() / 12); }
    // Copies `count` whole records, so `count` must not exceed what CountStates returned.
    void PackStates(Component&, uint8_t* buffer, int32_t count) override { std::memcpy(buffer, states.data(), count * 12); }
    void UnpackStates(Component&, const uint8_t* buffer, int32_t count) override
    {
        states.assign(buffer, buffer + count * 12);
    }
    // Record layout: the enabled flag in byte 0, weight in bytes 4 to 7, time in bytes 8 to 11.
    // Bytes 1 to 3 stay zero, so tests can compare whole records byte by byte.
    void AddState(bool enabled, float weight, float time)
    {
        uint8_t record[12] = {};
        record[0] = enabled ? 1 : 0;
        std::memcpy(record + 4, &weight, 4);
        std::memcpy(record + 8, &time, 4);
        states.insert(states.end(), record, record + 12);
    }
};
} // namespace

class NetworkStateSerializerTest : public NetworkManagersTest
{
protected:
    // The recorders are locals of the test bodies and are already destroyed when this runs. The
    // installed pointers are cleared before the base teardown, so nothing in it can call into a
    // dead recorder.
    void TearDown() override
    {
        IPhysics::Set(nullptr);
        IAnimationStateNetworkProvider::Set(nullptr);
        NetworkManagersTest::TearDown();
    }
};

TEST_F(NetworkStateSerializerTest, TransformDeltasKeepDriftsBelowTheThresholdsOffTheWire)
{
    GameObject& object = MakeGameObject("Mover");
    Transform& transform = *object.GetTransform();
    transform.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf::Identity(), Vector3f(1, 1, 1));

    SerializerDeltaPass first;
    SerializerWriteDelta(transform, {}, first);
    EXPECT_TRUE(first.wrote);
    // Ten floats of 4 bytes: three for position, four for rotation, three for scale.
    EXPECT_EQ(first.image.size(), 40u);

    // 0.000005 from the last sent value: every changed bit is 0.
    transform.SetLocalPosition(Vector3f(0.000005f, 0, 0));
    SerializerDeltaPass small;
    SerializerWriteDelta(transform, first.image, small);
    EXPECT_FALSE(small.wrote);
    // One changed bit for each of the ten floats and no values behind them.
    EXPECT_EQ(small.stream.GetNumberOfBitsUsed(), 10u);
    EXPECT_EQ(small.stream.GetData()[0], 0);

    // 0.000006 more: 0.000011 from the value actually sent, so x goes out.
    transform.SetLocalPosition(Vector3f(0.000011f, 0, 0));
    SerializerDeltaPass moved;
    // The baseline is the image of the pass that sent nothing. It must still hold x = 0: had it
    // taken over 0.000005, the distance would be only 0.000006, and a slow drift could go on
    // without ever being sent.
    SerializerWriteDelta(transform, small.image, moved);
    EXPECT_TRUE(moved.wrote);
    // The ten changed bits plus one 32-bit float, so x goes out alone and the other nine values
    // stay home.
    EXPECT_EQ(moved.stream.GetNumberOfBitsUsed(), 10u + 32u);
    // The changed bit of x is the first bit written, which is the top bit of the first byte.
    EXPECT_EQ(moved.stream.GetData()[0] & 0x80, 0x80);

    // A rotation drift of 0.00005 stays off the wire; 0.0002 does not.
    transform.SetLocalTRS(Vector3f(0.000011f, 0, 0), Quaternionf(0.00005f, 0, 0, 1), Vector3f(1, 1, 1));
    SerializerDeltaPass turned;
    SerializerWriteDelta(transform, moved.image, turned);
    EXPECT_FALSE(turned.wrote);
    transform.SetLocalTRS(Vector3f(0.000011f, 0, 0), NormalizeSafe(Quaternionf(0.0002f, 0, 0, 1)), Vector3f(1, 1, 1));
    SerializerDeltaPass turnedMore;
    // Measured against `moved.image` again, so the 0.0002 counts from the identity rotation and
    // not from the small turn before it.
    SerializerWriteDelta(transform, moved.image, turnedMore);
    EXPECT_TRUE(turnedMore.wrote);
}

TEST_F(NetworkStateSerializerTest, TransformStateArrivesOnTheOtherTransform)
{
    GameObject& source = MakeGameObject("Source");
    GameObject& target = MakeGameObject("Target");
    source.GetTransform()->SetLocalTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 2, 2));
    BitStream stream;
    StateStreamPacker writer(stream, false);
    EXPECT_TRUE(SerializeTransformState(*source.GetTransform(), writer));
    // Reads the same stream the writer filled. Neither packer has an image, so both use the plain
    // form, with full values and no changed bits.
    StateStreamPacker reader(stream, true);
    DeserializeTransformState(*target.GetTransform(), reader);
    EXPECT_TRUE(reader.IsReadOk());
    const Transform& arrived = *target.GetTransform();
    EXPECT_EQ(arrived.GetLocalPosition().y, 2.0f);
    EXPECT_NEAR(arrived.GetLocalRotation().z, source.GetTransform()->GetLocalRotation().z, 1e-6f);
    EXPECT_EQ(arrived.GetLocalScale().x, 2.0f);
}

TEST_F(NetworkStateSerializerTest, AnAllZeroRotationArrivesAsTheIdentity)
{
    GameObject& target = MakeGameObject("Target");
    // Starts the target a quarter turn about y, so an identity found afterwards must come from the
    // deserializer and not from the starting pose.
    target.GetTransform()->SetLocalTRS(Vector3f(0, 0, 0), NormalizeSafe(Quaternionf(0, 1, 0, 1)), Vector3f(1, 1, 1));
    BitStream stream;
    // A whole plain transform state is ten floats, so position and scale arrive as zero along with
    // the rotation.
    for (int i = 0; i < 10; ++i)
        stream.Write(0.0f);
    StateStreamPacker reader(stream, true);
    DeserializeTransformState(*target.GetTransform(), reader);
    const Quaternionf rotation = target.GetTransform()->GetLocalRotation();
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.y, 0.0f);
    EXPECT_EQ(rotation.w, 1.0f);
}

TEST_F(NetworkStateSerializerTest, BodyStateTravelsThroughThePhysicsModule)
{
    SerializerPhysicsRecorder physics;
    IPhysics::Set(&physics);
    GameObject& object = MakeGameObject("Body");
    physics.captured.position = Vector3f(4, 5, 6);
    physics.captured.rotation = NormalizeSafe(Quaternionf(0, 0.5f, 0, 1));
    physics.captured.linearVelocity = Vector3f(0, -1, 0);
    physics.captured.angularVelocity = Vector3f(0, 0, 2);
    BitStream stream;
    StateStreamPacker writer(stream, false);
    EXPECT_TRUE(SerializeRigidbodyState(*object.GetTransform(), writer));
    EXPECT_EQ(physics.applyCount, 0);
    // Thirteen floats: position 3, rotation 4, linear velocity 3, angular velocity 3, again
    // without changed bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 13u * 32u);

    StateStreamPacker reader(stream, true);
    // The same function serves both directions; the packer's read flag decides whether it captures
    // from or applies to the physics module.
    SerializeRigidbodyState(*object.GetTransform(), reader);
    ASSERT_EQ(physics.applyCount, 1);
    EXPECT_EQ(physics.applied.position.z, 6.0f);
    EXPECT_EQ(physics.applied.rotation.y, physics.captured.rotation.y);
    EXPECT_EQ(physics.applied.linearVelocity.y, -1.0f);
    EXPECT_EQ(physics.applied.angularVelocity.z, 2.0f);
}

TEST_F(NetworkStateSerializerTest, AnimationStatesTravelThroughTheProvider)
{
    GameObject& object = MakeGameObject("Animated");
    // A transform is enough here, because the recorder ignores the component it is given and
    // answers from its own records.
    Component& animation = *object.GetTransform();
    {
        // Without a provider the stream is not touched.
        BitStream stream;
        StateStreamPacker writer(stream, false);
        EXPECT_FALSE(SerializeAnimationState(animation, writer));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
    SerializerAnimationRecorder provider;
    IAnimationStateNetworkProvider::Set(&provider);
    {
        // No states: nothing written.
        BitStream stream;
        StateStreamPacker writer(stream, false);
        EXPECT_FALSE(SerializeAnimationState(animation, writer));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
    provider.AddState(true, 1.0f, 0.25f);
    provider.AddState(false, 0.0f, 0.0f);
    provider.AddState(true, 0.5f, 3.0f);
    BitStream stream;
    // Keeps what was sent, to serve as the baseline of the delta pass at the end.
    std::vector<uint8_t> image;
    StateStreamPacker writer(stream, &image, nullptr, 0, false);
    EXPECT_TRUE(SerializeAnimationState(animation, writer));
    const std::vector<uint8_t> sent = provider.states;

    // Zeroed and not cleared: the reader needs three records in place to know how many to read,
    // while zeroed content proves that the values came from the stream.
    provider.states.assign(sent.size(), 0);
    std::vector<uint8_t> received;
    // Built in the same form as the writer, with an image and no baseline, so both sides agree on
    // the stream's layout.
    StateStreamPacker reader(stream, &received, nullptr, 0, true);
    SerializeAnimationState(animation, reader);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(provider.states, sent);

    // A drift of 0.005 in a weight stays off the wire.
    float weight = 1.005f;
    provider.states = sent;
    // Overwrites the weight of the first record, at byte 4, moving it from 1.0 to 1.005. The other
    // records equal the baseline.
    std::memcpy(provider.states.data() + 4, &weight, 4);
    BitStream next;
    std::vector<uint8_t> nextImage;
    StateStreamPacker delta(next, &nextImage, image.data(), static_cast<int32_t>(image.size()), false);
    EXPECT_FALSE(SerializeAnimationState(animation, delta));
}

// A state that arrives cut short, or with a value that is not finite, leaves
// the observed component as it was: applied, it would take the zeros read in
// place of the missing values, or spoil the component.
TEST_F(NetworkStateSerializerTest, AStateCutShortOrNotFiniteIsNotApplied)
{
    SerializerPhysicsRecorder physics;
    IPhysics::Set(&physics);
    SerializerAnimationRecorder provider;
    IAnimationStateNetworkProvider::Set(&provider);
    GameObject& object = MakeGameObject("Observed");
    Transform& transform = *object.GetTransform();
    const Vector3f position(1, 2, 3);
    const Vector3f scale(2, 2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        const char* what;
        std::vector<float> floats; // written as they come; bools where the kind has them
        // Twenty bits off the end leave 12 of the last float's 32. A transform shrinks from 320
        // bits to 300: nine whole floats and a fragment, so only the last read fails.
        bool cut;                  // the last 20 bits are missing
    };
    // Position and scale differ from the values the transform is reset to, so even a partly
    // applied state would show.
    const std::vector<float> transformState = {4, 5, 6, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<float> bodyState = {4, 5, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"transform cut short", "transform", transformState, true},
        {"transform position NaN", "transform", {nan, 5, 6, 0, 0, 0, 1, 1, 1, 1}, false},
        {"transform rotation infinite", "transform", {4, 5, 6, 0, inf, 0, 1, 1, 1, 1}, false},
        {"transform scale NaN", "transform", {4, 5, 6, 0, 0, 0, 1, 1, 1, nan}, false},
        {"rigid body cut short", "rigid body", bodyState, true},
        {"animation cut short", "animation", {0.5f, 2.0f}, true},
        {"animation weight NaN", "animation", {nan, 2.0f}, false},
        {"animation time infinite", "animation", {0.5f, -inf}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The object and both recorders are shared by all cases, so each round puts them back to a
        // known state first.
        transform.SetLocalTRS(position, Quaternionf::Identity(), scale);
        physics.applyCount = 0;
        provider.states.clear();
        // One record, to match the single flag and two floats that an animation case writes.
        provider.AddState(true, 1.0f, 0.25f);
        const std::vector<uint8_t> states = provider.states;
        // A std::string, so that the == below compares text and not pointers.
        const std::string kind = c.what;
        BitStream full;
        // The enabled flag goes ahead of the floats. It is false while the provider's record has
        // true, so applying it would be noticed.
        if (kind == "animation")
            full.Write(false);
        for (float value : c.floats)
            full.Write(value);
        BitStream stream;
        stream.WriteBits(full.GetData(), full.GetNumberOfBitsUsed() - (c.cut ? 20u : 0u), false);
        TestSupport::LogCapture log;
        StateStreamPacker reader(stream, true);
        if (kind == "transform")
            DeserializeTransformState(transform, reader);
        else if (kind == "rigid body")
            SerializeRigidbodyState(transform, reader);
        else
            SerializeAnimationState(transform, reader);
        const std::string error = std::string("Refused a ") + c.what + " state from the network: " +
                                  (c.cut ? "it was cut short" : "it holds a value that is not finite");
        // Compares the whole list, so exactly one error per refused state is accepted, with the
        // reason matching the case.
        EXPECT_EQ(log.Errors(), std::vector<std::string>{error});
        // These checks run for every kind, so a refused state must also leave the two other
        // targets alone.
        EXPECT_EQ(transform.GetLocalPosition(), position);
        EXPECT_EQ(transform.GetLocalScale(), scale);
        EXPECT_EQ(transform.GetLocalRotation().w, 1.0f);
        EXPECT_EQ(physics.applyCount, 0);
        EXPECT_EQ(provider.states, states);
    }
}
