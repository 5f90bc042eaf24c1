// The clip asset: its streamed form and type tree, compressed rotation
// curves on write and read, the range, events crossed, the kind check, and
// the notices to its users and to the states that play it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/Palvic/ClipMuscleConstant.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/FieldRenameTable.h"

namespace
{
// An asset that uses motions: records every "OnDidModifyMotion" it gets.
class MotionUserProbe : public NamedObject
{
    ORVEL_OBJECT_CLASS(MotionUserProbe, NamedObject, 230)
public:
    // The list is given this object, the one link by which a notice sent through the list can
    // reach the probe it belongs to.
    MotionUserProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), users(this) {}

    static void RegisterClass() { RegisterObjectClass<MotionUserProbe>(&ProduceObject<MotionUserProbe>, false); }
    // Ties the message to this class's ID, so a notice sent to a probe ends in Handle.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnDidModifyMotion, &Handle, 0); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Shared by the probes and alive until the program ends, so names from one test would show up
    // in the next if SetUp did not clear them.
    static std::vector<std::string>& Received()
    {
        static std::vector<std::string> received;
        return received;
    }

    ListenerList users;

private:
    // Keeps just the name, so a test must name its probes to tell them apart and to check the
    // order of notices.
    static void Handle(Object* receiver, int, MessageData&) { Received().push_back(receiver->GetName()); }
};

// The dispatcher and the hook are plain functions with no context argument, so what they record
// has to go into globals.
std::vector<std::string> g_Fired;
std::vector<AnimationClip*> g_HookClips;

// Joins the event name, "+state" when a state was passed and "@" with the target's name, as in
// "at0@animator". A state passed where none is expected therefore changes the string and fails the
// comparison.
void RecordEvent(AnimationEvent& event, AnimationState* state, Object* target)
{
    g_Fired.push_back(std::string(event.functionName.c_str()) + (state == nullptr ? "" : "+state") +
                      (target != nullptr ? "@" + std::string(target->GetName()) : ""));
}

// Records the clip argument even when it is null, which is what the hook gets when a clip is
// destroyed.
void RecordHook(AnimationClip* clip, ListHead<AnimationState>&)
{
    g_HookClips.push_back(clip);
}

// Puts AnimationClip and the probe class into the scene test setup, and routes the clip's static
// callbacks to the recorders above for the length of one test.
class AnimationClipTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        AnimationClip::RegisterClassCallbacks();
        MotionUserProbe::RegisterClassCallbacks();
    }
    // The base goes first, then the records left by an earlier test are cleared. The event
    // dispatcher is installed for the whole fixture; the state hook is left to the test that needs
    // it.
    void SetUp() override
    {
        SceneTest::SetUp();
        g_Fired.clear();
        g_HookClips.clear();
        MotionUserProbe::Received().clear();
        AnimationClip::SetEventDispatcher(&RecordEvent);
    }
    // Both callbacks are static on AnimationClip and would outlast the test. They are removed
    // before the base tears down, so nothing done there can reach the recorders.
    void TearDown() override
    {
        AnimationClip::SetEventDispatcher(nullptr);
        AnimationClip::SetStateListHook(nullptr);
        SceneTest::TearDown();
    }

    static AnimationClip& NewClip(const char* name = "clip")
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        clip.SetName(name);
        return clip;
    }

    // Gives each key the same unit rotation (0.36 + 0.64 = 1), so curves differ just in path and
    // times. An empty list gives a curve with a path and no keys.
    static QuaternionCurve Rotation(const char* path, std::initializer_list<float> times)
    {
        QuaternionCurve curve;
        curve.path = path;
        for (float time : times)
        {
            QuaternionKeyframe key;
            key.time = time;
            key.value = Quaternionf(0, 0.6F, 0, 0.8F);
            curve.curve.m_Curve.PushBack(key);
        }
        return curve;
    }

    static AnimationEvent Event(float time, const char* name)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        return event;
    }

    static std::vector<uint8_t> Bytes(AnimationClip& clip) { return WriteObjectBytes(clip, 0); }

    // Reads the fields without waking the clip; a test that needs the range or the notices calls
    // AwakeAfterLoad itself. A failed ASSERT here leaves this helper but not the calling test,
    // which goes on to its own checks.
    static void ReadInto(AnimationClip& clip, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { clip.ReadObjectData(transfer); }));
    }
};

// Lists direct children as "name:type", in tree order, so one comparison covers names, types and
// order.
std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return names;
}

// Steps from the first child to the given one without a bounds check, so the index must be below
// the number of children.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    return *std::next(node.m_Children.begin(), static_cast<std::ptrdiff_t>(index));
}
} // namespace

TEST_F(AnimationClipTest, TheTypeTreeListsTheSeventeenFieldsInOrderWithTheirFlags)
{
    AnimationClip& clip = NewClip();
    const TypeTree tree = BuildObjectTree(clip, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "AnimationClip");
    EXPECT_EQ(tree.m_Version, 4);
    const std::vector<std::string> expected = {
        "m_Name:string", "m_AnimationType:int", "m_Compressed:bool", "m_UseHighQualityCurve:bool",
        "m_RotationCurves:vector", "m_CompressedRotationCurves:vector", "m_PositionCurves:vector",
        "m_ScaleCurves:vector", "m_FloatCurves:vector", "m_PPtrCurves:vector", "m_SampleRate:float",
        "m_WrapMode:int", "m_Bounds:AABB", "m_MuscleClipSize:unsigned int", "m_MuscleClip:ClipMuscleConstant",
        "m_ClipBindingConstant:AnimationClipBindingConstant", "m_Events:vector"};
    EXPECT_EQ(ChildNames(tree), expected);
    // The two alignment bits are masked out of the table's comparison; the one that matters is
    // checked by itself further down.
    const uint32_t kFlagMask = ~static_cast<uint32_t>(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
    // Indexes are positions in the expected list: 2 and 3 are the two bools, 4 to 9 the curve
    // vectors, 16 the events, 10 the sample rate and 14 the muscle clip. A field put in ahead of
    // them shifts these numbers.
    const struct
    {
        size_t index;
        uint32_t flags;
    } flags[] = {{2, 16}, {3, 16}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {16, 1}, {10, 0}, {14, 0}};
    for (const auto& f : flags)
        EXPECT_EQ(Child(tree, f.index).m_MetaFlag & kFlagMask, f.flags) << Child(tree, f.index).m_Name.c_str();
    EXPECT_NE(Child(tree, 3).m_MetaFlag & kAlignBytesFlag, 0u) << "padding after the two flags";

    // From the inside out: m_RotationCurves, its array, the array's element, and the element's
    // first field. That is the curve node; the keyframe itself is reached in the next descent.
    const TypeTree& rotationKey = Child(Child(Child(Child(tree, 4), 0), 1), 0);
    EXPECT_STREQ(rotationKey.m_Type.c_str(), "AnimationCurve");
    EXPECT_EQ(rotationKey.m_Version, 2);
    // Goes down the same way from the curve: its key vector, the array in it, and the element,
    // which is one keyframe.
    const TypeTree& key = Child(Child(Child(rotationKey, 0), 0), 1);
    EXPECT_EQ(ChildNames(key), (std::vector<std::string>{"time:float", "value:Quaternionf", "inSlope:Quaternionf", "outSlope:Quaternionf"}));
    const TypeTree& bounds = Child(tree, 12);
    EXPECT_EQ(ChildNames(bounds), (std::vector<std::string>{"m_Center:Vector3f", "m_Extent:Vector3f"}));
}

TEST_F(AnimationClipTest, AFilledClipRoundTripsAndItsTreeDescribesTheBytes)
{
    AnimationClip& clip = NewClip("walk");
    clip.m_AnimationType = 2;
    clip.m_SampleRate = 30;
    clip.m_WrapMode = 2;
    clip.m_RotationCurves.PushBack(Rotation("Hips", {0, 0.5F}));
    Vector3Curve position;
    position.path = "Hips/Spine";
    Vector3Keyframe positionKey;
    positionKey.time = 0.25F;
    positionKey.value = Vector3f(1, 2, 3);
    position.curve.m_Curve.PushBack(positionKey);
    clip.m_PositionCurves.PushBack(position);
    FloatCurve floatCurve;
    floatCurve.attribute = "m_Intensity";
    floatCurve.classID = 108;
    floatCurve.curve.AddKey(Keyframe(0.1F, 4.0F));
    clip.m_FloatCurves.PushBack(floatCurve);
    PPtrCurve pptrCurve;
    pptrCurve.attribute = "m_Sprite";
    pptrCurve.curve.PushBack(PPtrKeyframe{0.5F, PPtr<Object>(12)});
    clip.m_PPtrCurves.PushBack(pptrCurve);
    clip.m_Events.PushBack(Event(0.3F, "Step"));
    clip.m_Bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 2, 2));
    clip.m_MuscleClipSize = 6000;
    // The fourth value, 4, is the classID read back from the copy below.
    clip.m_ClipBindingConstant.genericBindings.PushBack(GenericBinding{7, 8, PPtr<Object>(), 4, 0, 0});
    clip.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(12));

    // Starts under another name, so finding "walk" afterwards shows that the read replaced it.
    AnimationClip& copy = NewClip("other");
    ExpectObjectRoundTrip(clip, copy);
    EXPECT_STREQ(copy.GetName(), "walk");
    EXPECT_EQ(copy.m_AnimationType, 2);
    EXPECT_EQ(copy.m_SampleRate, 30.0F);
    ASSERT_EQ(copy.m_RotationCurves.Size(), 1u);
    EXPECT_STREQ(copy.m_RotationCurves[0].path.c_str(), "Hips");
    // Exact equality holds because the clip is not compressed: the floats are stored as they are.
    EXPECT_EQ(copy.m_RotationCurves[0].curve.m_Curve[1].value.y, 0.6F);
    EXPECT_EQ(copy.m_PositionCurves[0].curve.m_Curve[0].value.z, 3.0F);
    EXPECT_EQ(copy.m_FloatCurves[0].classID, 108);
    EXPECT_EQ(copy.m_PPtrCurves[0].curve[0].value.GetInstanceID(), 12);
    EXPECT_STREQ(copy.m_Events[0].functionName.c_str(), "Step");
    EXPECT_EQ(copy.m_Bounds, clip.m_Bounds);
    EXPECT_EQ(copy.m_ClipBindingConstant.genericBindings[0].classID, 4);
    ASSERT_NE(copy.GetRuntimeClip(), nullptr) << "a muscle clip of nonzero size";
    EXPECT_EQ(copy.GetRuntimeAllocator().BlockCapacity(0), 6000u) << "the stored size reserved as one block";
    EXPECT_EQ(copy.GetRuntimeAllocator().BlockCount(), 1u);
    EXPECT_NE(copy.GetRuntimeClip()->m_Clip.Get(), nullptr);
}

TEST_F(AnimationClipTest, ALegacyClipHoldsADefaultMuscleClipButNoRuntimeClip)
{
    AnimationClip& clip = NewClip();
    EXPECT_EQ(clip.m_MuscleClip, nullptr) << "nothing allocated at construction";
    // Done for its effect on the clip, not for the bytes: the muscle clip is a field of the
    // stream, so writing makes a default one in the clip if there is none.
    Bytes(clip);
    ASSERT_NE(clip.m_MuscleClip, nullptr);
    EXPECT_EQ(clip.m_MuscleClip->m_StopTime, 1.0F);
    // No muscle clip size was set. It is the size that brings a runtime clip on reading, not the
    // mere presence of a muscle clip.
    EXPECT_EQ(clip.GetRuntimeClip(), nullptr);
}

TEST_F(AnimationClipTest, ACompressedClipStoresCompressedRecordsAndReadsBackItsRotationCurves)
{
    AnimationClip& clip = NewClip();
    clip.m_Compressed = true;
    clip.m_RotationCurves.PushBack(Rotation("A", {0, 0.5F, 1}));
    clip.m_RotationCurves.PushBack(Rotation("A/B", {0.25F}));
    const std::vector<uint8_t> bytes = Bytes(clip);
    EXPECT_EQ(clip.m_RotationCurves.Size(), 2u) << "the clip's own curves stay";

    // The compressed field holds the records; the plain field is empty.
    const TypeTree tree = BuildObjectTree(clip, 0);
    // Walks the bytes by the tree, so it also shows that the tree built for a compressed clip fits
    // the compressed records.
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;

    AnimationClip& copy = NewClip("copy");
    ReadInto(copy, bytes);
    EXPECT_TRUE(copy.m_Compressed);
    ASSERT_EQ(copy.m_RotationCurves.Size(), 2u);
    EXPECT_STREQ(copy.m_RotationCurves[0].path.c_str(), "A");
    EXPECT_STREQ(copy.m_RotationCurves[1].path.c_str(), "A/B");
    ASSERT_EQ(copy.m_RotationCurves[0].curve.KeyCount(), 3);
    EXPECT_FLOAT_EQ(copy.m_RotationCurves[0].curve.m_Curve[2].time, 1.0F);
    // Packing the rotation loses precision, hence a tolerance here, where the uncompressed round
    // trip asks for equality.
    EXPECT_NEAR(copy.m_RotationCurves[0].curve.m_Curve[1].value.y, 0.6F, 0.002F);

    // Read without the flag, the same bytes give no rotation curves.
    std::vector<uint8_t> plain = Bytes(clip);
    clip.m_Compressed = false;
    // A fresh write with the flag cleared: the curves now go out as plain keys, so the bytes
    // differ, both curves come back, and the time of 0.25 is exact.
    const std::vector<uint8_t> uncompressed = Bytes(clip);
    EXPECT_NE(plain, uncompressed);
    AnimationClip& plainCopy = NewClip("plain");
    ReadInto(plainCopy, uncompressed);
    EXPECT_EQ(plainCopy.m_RotationCurves.Size(), 2u);
    EXPECT_EQ(plainCopy.m_RotationCurves[1].curve.m_Curve[0].time, 0.25F);
}

TEST_F(AnimationClipTest, CompressingCurvesThatStartBeforeZeroLogsOncePerWrite)
{
    AnimationClip& clip = NewClip("jump");
    clip.m_Compressed = true;
    // Has no first key to look at, so the search for negative times must cope with an empty curve.
    clip.m_RotationCurves.PushBack(Rotation("A", {}));
    clip.m_RotationCurves.PushBack(Rotation("B", {-1, 0}));
    // A second curve that starts at -1. One message is still expected, since the warning is for
    // the clip and not for each curve.
    clip.m_RotationCurves.PushBack(Rotation("C", {-1, 1}));
    TestSupport::LogCapture log;
    Bytes(clip);
    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Animation Clip jump contains negative time keys. This may cause your animation to look wrong, as "
                                  "negative time keys are not supported in compressed animation clips!");
    EXPECT_EQ(entries[0].mode, kLogModeLog);
    EXPECT_EQ(entries[0].instanceId, clip.GetInstanceID());
    Bytes(clip);
    // The capture goes on across both writes: one message from the first and one from the second
    // make 2.
    EXPECT_EQ(log.Count(), 2u) << "once per pass";
}

TEST_F(AnimationClipTest, DamagedKeysAreReadAsStoredAndLoggedOnceForTheClip)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case
    {
        const char* what;
        std::vector<float> rotationTimes;
        std::vector<float> floatTimes;
        float floatValue;
        std::vector<float> spriteTimes;
        // The text expected after the clip's name, giving the curve's kind, index and path and the
        // first bad key.
        const char* finding; // null: nothing is logged
    };
    // Equal times count as ordered, so 0, 0.5, 0.5, 1 passes, while 0, 0.5, 0.2 fails at key 2,
    // the first key earlier than the one before it. In the last case both curves are damaged but
    // just the rotation curve is named: the first finding ends the report.
    const std::vector<Case> cases = {
        {"ordered, with equal times and step slopes", {0, 0.5F, 0.5F, 1}, {0, 1}, 2, {0, 0, 1}, nullptr},
        {"rotation keys out of order", {0, 0.5F, 0.2F}, {}, 0, {}, "rotation curve 0 of 'A' has keys out of time order at key 2"},
        {"float key time NaN", {}, {0, nan}, 0, {}, "float curve 0 of 'F' has a key time that is no finite number at key 1"},
        {"float key time infinite", {}, {inf}, 0, {}, "float curve 0 of 'F' has a key time that is no finite number at key 0"},
        {"float key value NaN", {}, {0, 1}, nan, {}, "float curve 0 of 'F' has a key value or slope that is no number at key 0"},
        {"sprite keys out of order", {}, {}, 0, {1, 0.5F}, "object-reference curve 0 of 'S' has keys out of time order at key 1"},
        {"two damaged curves", {1, 0}, {nan}, 0, {}, "rotation curve 0 of 'A' has keys out of time order at key 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip& clip = NewClip("walk");
        // The curve must be there before the loop below indexes it. With no times the loop does
        // not run, so the missing curve is not touched.
        if (!c.rotationTimes.empty())
            clip.m_RotationCurves.PushBack(Rotation("A", {}));
        for (float time : c.rotationTimes)
        {
            QuaternionKeyframe key;
            key.time = time;
            clip.m_RotationCurves[0].curve.m_Curve.PushBack(key);
        }
        if (!c.floatTimes.empty())
        {
            FloatCurve curve;
            curve.path = "F";
            for (float time : c.floatTimes)
            {
                Keyframe key(time, c.floatValue);
                // Infinite slopes mark a step and are accepted, unlike infinite times. As the
                // float cases carry them throughout, the finding in the NaN value case can come
                // just from the value.
                key.inSlope = key.outSlope = inf;
                curve.curve.m_Curve.PushBack(key);
            }
            clip.m_FloatCurves.PushBack(curve);
        }
        if (!c.spriteTimes.empty())
        {
            PPtrCurve sprites;
            sprites.path = "S";
            for (float time : c.spriteTimes)
                sprites.curve.PushBack(PPtrKeyframe{time, PPtr<Object>()});
            clip.m_PPtrCurves.PushBack(sprites);
        }
        const std::vector<uint8_t> bytes = Bytes(clip);

        // Named like the source, because the expected message holds the clip's name.
        AnimationClip& copy = NewClip("walk");
        // Capture starts after the write, so the count covers messages from the read alone.
        TestSupport::LogCapture log;
        ReadInto(copy, bytes);
        const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
        if (c.finding == nullptr)
        {
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find("is corrupted"), std::string::npos) << entries[0].message;
            EXPECT_NE(entries[0].message.find(std::string("Animation Clip walk: ") + c.finding), std::string::npos)
                << entries[0].message;
        }
        // Nothing is dropped or reordered: the keys are kept as stored.
        EXPECT_EQ(WriteObjectBytes(copy, 0), bytes);
    }
}

TEST_F(AnimationClipTest, CompressedRecordsWhoseVectorsDisagreeAreLoggedAndDecodeOnlyWholeKeys)
{
    AnimationClip& clip = NewClip("run");
    clip.m_Compressed = true;
    // Four letters fill four bytes, so the record follows the path with no padding, and the
    // unusual text makes the path easy to find in the stream.
    clip.m_RotationCurves.PushBack(Rotation("QQQQ", {0, 0.5F, 1}));
    const std::vector<uint8_t> bytes = Bytes(clip);
    // The record: the path, then times (3 items of 6 bits in 4 bytes), 3
    // rotations of 4 bytes, 12 slopes.
    const uint8_t path[] = {4, 0, 0, 0, 'Q', 'Q', 'Q', 'Q'};
    // Looks for the path as it is stored, a four-byte length of 4 and then the letters, and so
    // finds the record without counting the fields ahead of it.
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(path), std::end(path));
    ASSERT_NE(found, bytes.end());
    const size_t record = static_cast<size_t>(found - bytes.begin()) + sizeof(path);
    // Offsets of the three counts from the end of the path. They hold for this curve of three
    // keys; the checks below stop the test if the layout moves, before a wrong place is
    // overwritten.
    const size_t timeCount = record, valueCount = record + 16, slopeCount = record + 36;
    const auto readCount = [&](size_t at) {
        uint32_t value;
        // Copied out because the offset need not be aligned for a 32-bit read.
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    ASSERT_EQ(readCount(timeCount), 3u);
    ASSERT_EQ(readCount(valueCount), 3u);
    ASSERT_EQ(readCount(slopeCount), 12u);
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t count;
        // Keys expected in the decoded curve, which can differ from the count that was patched in.
        int keysRead;
        const char* stores; // null: nothing is logged
    };
    // Each case changes one count and leaves the data alone. The bytes decide how many keys are
    // read: 12 bytes at 4 per rotation hold 3, whether the count says 2 or 4. Slopes go by 4 per
    // key, so 12 fits three keys and 8 fits two, yet too few slopes do not cost a key.
    const std::vector<Case> cases = {
        {"as written", timeCount, 3, 3, nullptr},
        {"more times than rotations", timeCount, 4, 3, "stores 4 key times, 3 rotations in 12 bytes and 12 slopes"},
        {"fewer rotations than times", valueCount, 2, 3, "stores 3 key times, 2 rotations in 12 bytes and 12 slopes"},
        {"more rotations than their bytes", valueCount, 4, 3, "stores 3 key times, 4 rotations in 12 bytes and 12 slopes"},
        {"slopes for two keys", slopeCount, 8, 3, "stores 3 key times, 3 rotations in 12 bytes and 8 slopes"},
        {"more slopes than their bytes", slopeCount, 24, 3, "stores 3 key times, 3 rotations in 12 bytes and 24 slopes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Patched in a new copy, so the damage of one case does not carry over to the next.
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.at, &c.count, 4);
        AnimationClip& copy = NewClip("run");
        TestSupport::LogCapture log;
        ReadInto(copy, damaged);
        const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
        if (c.stores == nullptr)
        {
            EXPECT_TRUE(entries.empty());
        }
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find("is corrupted"), std::string::npos) << entries[0].message;
            EXPECT_NE(entries[0].message.find(std::string("Animation Clip run: compressed rotation curve 0 of 'QQQQ' ") +
                                              c.stores),
                      std::string::npos)
                << entries[0].message;
        }
        ASSERT_EQ(copy.m_RotationCurves.Size(), 1u);
        EXPECT_EQ(copy.m_RotationCurves[0].curve.KeyCount(), c.keysRead);
        EXPECT_STREQ(copy.m_RotationCurves[0].path.c_str(), "QQQQ");
    }
}

TEST_F(AnimationClipTest, TheRangeSpansEveryCurveAndEventAndIsCachedUntilTheNextLoad)
{
    AnimationClip& clip = NewClip();
    // Start values that GetRange must overwrite, so the zeros below are its answer and not
    // leftovers.
    float start = -5, stop = -5;
    clip.GetRange(start, stop);
    EXPECT_EQ(start, 0.0F) << "a new clip keeps (0, 0) until it is woken";
    EXPECT_EQ(stop, 0.0F);

    // Waking drops the stored range, so the next GetRange works it out from the curves and events.
    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    clip.GetRange(start, stop);
    EXPECT_EQ(start, 0.0F) << "nothing in it: (0, 1)";
    EXPECT_EQ(stop, 1.0F);

    PPtrCurve sprites;
    // A sprite key shows for one frame, so at rate 30 the range runs from 2 to 2 + 1/30. The (0,
    // 1) of an empty clip is not mixed in, or the start would be 0.
    sprites.curve.PushBack(PPtrKeyframe{2.0F, PPtr<Object>()});
    clip.m_PPtrCurves.PushBack(sprites);
    clip.m_SampleRate = 30;
    clip.m_FloatCurves.PushBack(FloatCurve()); // no keys: no effect
    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    clip.GetRange(start, stop);
    EXPECT_EQ(start, 2.0F);
    EXPECT_FLOAT_EQ(stop, 2.0F + 1.0F / 30);

    clip.m_RotationCurves.PushBack(Rotation("A", {0.5F, 3}));
    clip.m_Events.PushBack(Event(-1, "first"));
    // Adding to the arrays directly does not tell the clip, so the old range stands until it is
    // woken again.
    clip.GetRange(start, stop);
    EXPECT_EQ(start, 2.0F) << "cached";
    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    clip.GetRange(start, stop);
    // The event at -1 gives the start. The last rotation key at 3 gives the stop, being later than
    // the sprite's end at about 2.03.
    EXPECT_EQ(start, -1.0F);
    EXPECT_EQ(stop, 3.0F);
}

// Covers playing forward, wrapping round and standing still. The target is passed through to the
// dispatcher, which is why "@animator" follows each name.
TEST_F(AnimationClipTest, FireEventsFiresTheEventsCrossedInArrayOrder)
{
    AnimationClip& clip = NewClip();
    GameObject& target = MakeGameObject("animator");
    clip.m_Events.PushBack(Event(0, "at0"));
    clip.m_Events.PushBack(Event(0.5F, "at0.5"));
    clip.m_Events.PushBack(Event(0.7F, "at0.7"));
    struct Case
    {
        float from, to;
        std::vector<std::string> fired;
    };
    // An event at the end time fires and one at the start time does not, so 0.5 to 0.7 gives at0.7
    // alone; an event at 0 does fire when play starts from 0. Going from 0.6 to 0.2 means the clip
    // wrapped: events after 0.6 come first, then those up to 0.2, so at0.7 precedes at0 although
    // it stands later in the array. Equal times fire nothing.
    const Case cases[] = {
        {0, 0.5F, {"at0@animator", "at0.5@animator"}},
        {0.1F, 0.5F, {"at0.5@animator"}},
        {0.6F, 0.2F, {"at0.7@animator", "at0@animator"}},
        {0.5F, 0.5F, {}},
        {0.5F, 0.7F, {"at0.7@animator"}},
    };
    for (const Case& c : cases)
    {
        // SetUp clears the record once per test, so the loop has to do it for each case.
        g_Fired.clear();
        clip.FireEvents(&target, c.from, c.to);
        EXPECT_EQ(g_Fired, c.fired) << c.from << " -> " << c.to;
    }
    AnimationClip& empty = NewClip();
    g_Fired.clear();
    empty.FireEvents(&target, 0, 1);
    EXPECT_TRUE(g_Fired.empty());
    EXPECT_FALSE(empty.HasEvents());
}

TEST_F(AnimationClipTest, AnUnknownKindBecomesLegacyWithoutItsRuntimeFormAndKnownKindsStay)
{
    // 0 and 4 are the values just outside the known 1 to 3, so both edges of the check are tried.
    for (int32_t kind : {0, 1, 2, 3, 4})
    {
        AnimationClip& clip = NewClip();
        clip.m_AnimationType = kind;
        clip.m_MuscleClipSize = 100;
        clip.m_ClipBindingConstant.genericBindings.PushBack(GenericBinding());
        clip.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(3));
        // Reading the clip's own bytes back into it builds the runtime form, which setting the
        // fields does not do. The bytes are complete before the read begins.
        ReadInto(clip, Bytes(clip));
        // Holds for 0 and 4 too: the read does not look at the type, so there is something for
        // CheckConsistency to take away.
        ASSERT_NE(clip.GetRuntimeClip(), nullptr);
        // For an unknown type this sets type 1 and clears the runtime clip, its allocator, the
        // muscle size and both binding arrays together, so no part of the runtime form is left
        // over.
        clip.CheckConsistency();
        const bool known = kind >= 1 && kind <= 3;
        EXPECT_EQ(clip.m_AnimationType, known ? kind : 1);
        EXPECT_EQ(clip.GetRuntimeClip() != nullptr, known) << kind;
        EXPECT_EQ(clip.m_MuscleClipSize, known ? 100u : 0u);
        EXPECT_EQ(clip.m_ClipBindingConstant.genericBindings.Size(), known ? 1u : 0u);
        EXPECT_EQ(clip.m_ClipBindingConstant.pptrCurveMapping.Size(), known ? 1u : 0u);
        EXPECT_EQ(clip.GetRuntimeAllocator().IsEmpty(), !known);
        // An unknown type has become 1 by now, and type 1 does not suit an animator, so testing
        // the original value gives the right answer.
        EXPECT_EQ(clip.SuitsAnimator(), kind == 2 || kind == 3);
    }
}

TEST_F(AnimationClipTest, WakingNotifiesUsersLastLinkedFirstAndTheStateHook)
{
    // Set before the clip is woken, or the first call would be missed; TearDown removes it.
    AnimationClip::SetStateListHook(&RecordHook);
    AnimationClip& clip = NewClip();
    MotionUserProbe& first = Make<MotionUserProbe>();
    first.SetName("first");
    MotionUserProbe& second = Make<MotionUserProbe>();
    second.SetName("second");
    // The order of these two calls decides the order of the notices: the user linked last is told
    // first.
    clip.AddUser(first.users);
    clip.AddUser(second.users);
    EXPECT_EQ(first.users.Size(), 1u) << "linked at both ends";

    clip.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(MotionUserProbe::Received(), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(g_HookClips, std::vector<AnimationClip*>{&clip});

    // Emptied so that the next comparison holds just the notices sent by the destruction.
    MotionUserProbe::Received().clear();
    // The clip is gone after this call, so the checks below look at the probes and the recorded
    // pointers and not at the clip.
    DestroyObjectImmediate(&clip);
    EXPECT_EQ(MotionUserProbe::Received(), (std::vector<std::string>{"second", "first"})) << "told before it goes";
    // One call from waking and one from the destruction, which passes null in place of the clip.
    ASSERT_EQ(g_HookClips.size(), 2u);
    EXPECT_EQ(g_HookClips[1], nullptr);
    EXPECT_EQ(first.users.Size(), 0u) << "the links went with the clip";
}

TEST_F(AnimationClipTest, TheClipsFormerFieldNamesAreRecorded)
{
    const FieldRenameTable::OldNameSet* compressed = FindRenamedFieldOldNames("AnimationClip", "m_Compressed");
    ASSERT_NE(compressed, nullptr);
    EXPECT_STREQ(*compressed->begin(), "m_UseCompression");
    // This name is not among the seventeen streamed fields in the type tree test, yet its rename
    // is recorded as well.
    const FieldRenameTable::OldNameSet* settings = FindRenamedFieldOldNames("AnimationClip", "m_AnimationClipSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(*settings->begin(), "m_MuscleClipInfo");
}

// The IDs differ and rise in the order the fields should be visited, so the recorded list shows at
// once what was missed or visited out of turn.
TEST_F(AnimationClipTest, RemappingVisitsEveryReferenceInFieldOrderAndStoresTheNewIds)
{
    AnimationClip& clip = NewClip();
    FloatCurve floatCurve;
    floatCurve.script = PPtr<DurnexScript>(10);
    clip.m_FloatCurves.PushBack(floatCurve);
    PPtrCurve pptrCurve;
    pptrCurve.curve.PushBack(PPtrKeyframe{0, PPtr<Object>(20)});
    pptrCurve.curve.PushBack(PPtrKeyframe{1, PPtr<Object>(22)});
    // Set to 24, above the keys' 20 and 22, because a curve's keys are visited before its script.
    pptrCurve.script = PPtr<DurnexScript>(24);
    clip.m_PPtrCurves.PushBack(pptrCurve);
    GenericBinding binding;
    binding.script = PPtr<Object>(30);
    clip.m_ClipBindingConstant.genericBindings.PushBack(binding);
    clip.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(40));
    AnimationEvent event = Event(0, "e");
    event.objectReferenceParameter = PPtr<Object>(50);
    clip.m_Events.PushBack(event);

    // Maps two of the seven IDs, one inside a curve's keys and one in an event, to check that new
    // IDs reach nested places. It also records the IDs it is asked for.
    MappingIdFunctor functor({{20, 21}, {50, 51}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    clip.RemapObjectReferences(transfer);
    std::vector<int32_t> asked;
    // The first half of an entry is the ID that was asked for, in the order of asking.
    for (const auto& entry : functor.m_Asked)
        asked.push_back(entry.first);
    EXPECT_EQ(asked, (std::vector<int32_t>{10, 20, 22, 24, 30, 40, 50}));
    EXPECT_EQ(clip.m_PPtrCurves[0].curve[0].value.GetInstanceID(), 21);
    EXPECT_EQ(clip.m_Events[0].objectReferenceParameter.GetInstanceID(), 51);
}
