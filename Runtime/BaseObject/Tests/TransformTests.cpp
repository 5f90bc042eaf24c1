/*
 * Checks how a transform stores local values, classifies its scale, caches its matrices and
 * reports changes. The fixtures build small trees, clear the shared scene log, act on one
 * transform and compare the logged lines, in order, with the expected ones. A logged mask combines
 * 0x01 for position, 0x02 for rotation, 0x08 for scale, 0x80 for sibling order and 0x100 for a
 * change inherited from above. Changes travel either at once, through the plain setters, or later,
 * through setters that leave pending bits for a separate sending walk. The last part covers moves
 * that a component of the moved transform takes over, so that some components below it hear
 * nothing.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"
#include "Runtime/Core/Math.h"

namespace
{
class Transforms : public TransformSceneTest
{
};

// Lets two floats be compared bit for bit, which tells neighbouring values apart where a tolerant
// comparison would accept both.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    // Copying the bytes is the defined way to read them; going through a uint32_t pointer would
    // break the aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// ---- stored values and life cycle ----

TEST_F(Transforms, AFreshTransformWaitsForItsValuesAndHasEverythingPending)
{
    Transform* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f::zero);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f::zero);
    // The type does not follow from the stored zero scale here. Writing a scale of (0, 0, 0)
    // classifies it as 1, as the table in the scale test shows, so a fresh object carries a type
    // that no write has computed yet.
    EXPECT_EQ(transform->GetLocalScaleType(), kNoScaleTransform);
    // 0x0B is 0x01 + 0x02 + 0x08: position, rotation and scale are all pending.
    EXPECT_EQ(transform->GetPendingMask(), 0x0B);
    EXPECT_FALSE(transform->HasValidMatrixCache());
    EXPECT_FALSE(transform->HasChangeInterest());
    EXPECT_EQ(transform->GetChildrenCount(), 0);
    EXPECT_EQ(transform->GetChildrenInternal().Label(), kMemDynamicArray);
    EXPECT_EQ(transform->GetParent(), nullptr);
    EXPECT_STREQ(ClassIdToName(Transform::kClassID), "Transform");
    EXPECT_EQ(GetBaseClassId(Transform::kClassID), Component::kClassID);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transform) % 16, 0u);
    // The object was created directly and attached to no game object, so the test deletes it
    // itself.
    DeleteObject(transform);
}

// Resets one transform without a game object, where just the values can be checked, and one whose
// listener must hear the reset as a single message.
TEST_F(Transforms, ResetGivesTheIdentityPlacementAndTellsAnAttachedGameObject)
{
    Transform& detached = Make<Transform>();
    detached.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 1, 0, 0), Vector3f(2, 3, 4));
    detached.ResetToDefaults();
    EXPECT_EQ(detached.GetLocalPosition(), Vector3f::zero);
    EXPECT_EQ(detached.GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(detached.GetLocalScale(), Vector3f::one);
    EXPECT_EQ(detached.GetLocalScaleType(), kNoScaleTransform);
    EXPECT_FALSE(detached.HasValidMatrixCache());

    Transform& attached = MakeNode("A", true);
    attached.SetLocalScale(Vector3f(2, 2, 2));
    // Fills the matrix cache first; otherwise the later check that the reset dropped it would
    // prove nothing.
    attached.GetLocalToWorldMatrix();
    SceneLog().clear();
    attached.ResetToDefaults();
    EXPECT_EQ(attached.GetLocalScaleType(), kNoScaleTransform);
    EXPECT_FALSE(attached.HasValidMatrixCache());
    EXPECT_EQ(SceneLogStartingWith("Changed "), std::vector<std::string>{ChangedLine("A", 0x0B)});
}

// Awakes the same small tree in two modes. The one for a loaded file stays silent but still drops
// the caches of the root and its child; the one for code also sends the change down the tree.
TEST_F(Transforms, AwakeAfterLoadAnnouncesTheLoadUnlessTheModeSaysOtherwise)
{
    Transform& root = MakeNode("R", true);
    Transform& child = MakeNode("C", true);
    Link(root, child);
    root.GetLocalToWorldMatrix();
    child.GetLocalToWorldMatrix();
    SceneLog().clear();

    // Bit 0: only the caches go.
    root.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(SceneLogStartingWith("Changed ").empty());
    EXPECT_FALSE(root.HasValidMatrixCache());
    EXPECT_FALSE(child.HasValidMatrixCache());

    // Values written behind the transform's back are classified on awake.
    const_cast<Vector3f&>(root.GetLocalScale()) = Vector3f(-1, 2, 3);
    root.AwakeAfterLoad(kAwakeFromCode);
    // (-1, 2, 3) has unequal components, which gives 2, and one negative component, which adds 4:
    // the same 6 that the scale table expects.
    EXPECT_EQ(root.GetLocalScaleType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    // 0x4B is the full placement mask 0x0B plus 0x40, which the setters tested below do not send.
    // The child gets the same bits plus the inherited bit: 0x4B + 0x100 = 0x14B.
    EXPECT_EQ(SceneLogStartingWith("Changed "),
              (std::vector<std::string>{ChangedLine("R", 0x4B), ChangedLine("C", 0x14B)}));
}

// ---- scale classification ----

TEST_F(Transforms, ScaleIsClassifiedWithATolerance)
{
    struct Case
    {
        Vector3f scale;
        int type;
    };
    // Type 0 is no scale, 1 uniform, 2 non-uniform, and 4 is added for an odd number of negative
    // components. The tolerance lies between 0.00005, which still counts as equal, and 0.0002,
    // which does not. A mirrored scale is never reported as uniform: (-2, -2, -2) gives 2 + 4 = 6,
    // not 5. Two negative signs cancel, so (-1, -1, 2) stays at 2.
    const Case cases[] = {
        {Vector3f(1.00005F, 1, 0.99995F), 0},
        {Vector3f(1, 1, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(2.00005F, 2, 1.99995F), 1},
        {Vector3f(0, 0, 0), 1},
        {Vector3f(-2, -2, -2), 6},
        {Vector3f(-1, -1, -1), 6},
        {Vector3f(1, 2, 3), 2},
        {Vector3f(1.0002F, 1, 1), 2},
        {Vector3f(-1, 2, 3), 6},
        {Vector3f(-1, -1, 2), 2},
        {Vector3f(-1, -1, -2), 6},
        {Vector3f(0, 1, 1), 2},
    };
    // One transform serves all the cases, so a type left over from the previous scale would show
    // up as a wrong result.
    Transform& transform = MakeNode("A");
    for (const Case& c : cases)
    {
        transform.SetLocalScale(c.scale);
        EXPECT_EQ(transform.GetLocalScaleType(), c.type) << c.scale.x << ", " << c.scale.y << ", " << c.scale.z;
        // The combined setter has to classify exactly as the single one does, since both store a
        // scale.
        transform.SetLocalTRS(Vector3f::zero, Quaternionf::Identity(), c.scale);
        EXPECT_EQ(transform.GetLocalScaleType(), c.type) << "through SetLocalTRS";
    }
}

// ---- local writes ----

TEST_F(Transforms, AZeroOrTinyRotationIsStoredAsTheIdentity)
{
    Transform& transform = MakeNode("A");
    // Both routes that store a local rotation get the same inputs, so that neither can skip the
    // check for a degenerate quaternion.
    const std::function<void(const Quaternionf&)> writes[] = {
        [&](const Quaternionf& q) { transform.SetLocalRotation(q); },
        [&](const Quaternionf& q) { transform.SetLocalTRS(Vector3f(1, 2, 3), q, Vector3f::one); },
    };
    for (const auto& write : writes)
    {
        for (const Quaternionf& degenerate : {Quaternionf(0, 0, 0, 0), Quaternionf(5e-6F, 0, 0, 0)})
        {
            // Stores a rotation other than the identity first. Without this, a write that ignored
            // the degenerate value would leave an older identity in place and still pass.
            transform.SetLocalRotation(Quaternionf(0, 0.6F, 0, 0.8F));
            write(degenerate);
            EXPECT_EQ(transform.GetLocalRotation(), Quaternionf::Identity());
        }
        // Anything longer is normalised.
        write(Quaternionf(0, 0, 0, 2));
        EXPECT_EQ(transform.GetLocalRotation(), Quaternionf::Identity());
        // The length of (0, 3, 0, 4) is 5, so the stored y is 3 / 5 = 0.6 and w is 4 / 5 = 0.8.
        write(Quaternionf(0, 3, 0, 4));
        EXPECT_FLOAT_EQ(transform.GetLocalRotation().y, 0.6F);
        EXPECT_FLOAT_EQ(transform.GetLocalRotation().w, 0.8F);
    }
}

// The conversion factors in both directions are part of the expected behaviour down to the last
// bit: replacing one by its neighbouring float changes the results that callers get.
TEST_F(Transforms, EulerAnglesUseTheEnginesDegreeConstants)
{
    Transform& transform = MakeNode("A");
    const Vector3f degrees(30, 45, 60);
    transform.SetLocalEulerAngles(degrees);
    const Quaternionf expected = QuaternionFromEuler(Vector3f(30 * 0.017453294F, 45 * 0.017453294F, 60 * 0.017453294F));
    EXPECT_EQ(transform.GetLocalRotation(), NormalizeSafe(expected));
    // A control on the chosen angles: if both factors rounded to the same quaternion, the check
    // above would pass with either of them.
    EXPECT_NE(transform.GetLocalRotation(),
              NormalizeSafe(QuaternionFromEuler(Vector3f(30 * 0.017453292F, 45 * 0.017453292F, 60 * 0.017453292F))))
        << "case does not tell the constants apart";

    // Reading back goes through the normalised rotation and 57.295776.
    transform.SetLocalRotation(Quaternionf(0.1F, 0.2F, 0.3F, 0.9F));
    const Vector3f radians = EulerFromQuaternion(NormalizeSafe(transform.GetLocalRotation()));
    const Vector3f read = transform.GetLocalEulerAngles();
    for (int i = 0; i < 3; ++i)
    {
        // Compares bits because the two candidate factors differ only in their last digit;
        // EXPECT_FLOAT_EQ allows a few units in the last place and could accept the wrong one.
        EXPECT_EQ(FloatBits(read[i]), FloatBits(radians[i] * 57.295776F)) << i;
        EXPECT_NE(FloatBits(read[i]), FloatBits(radians[i] * 57.29578F)) << "case does not tell the constants apart, " << i;
    }

    // A zero rotation reads as zero angles rather than NaN.
    const_cast<Quaternionf&>(transform.GetLocalRotation()) = Quaternionf(0, 0, 0, 0);
    // The zero quaternion was written straight into the stored value, because the setters would
    // have turned it into the identity before it could be read back.
    const Vector3f fromZero = transform.GetLocalEulerAngles();
    EXPECT_FALSE(std::isnan(fromZero.x) || std::isnan(fromZero.y) || std::isnan(fromZero.z));
}

// ---- notifications ----

class TransformMasks : public TransformSceneTest
{
protected:
    // Builds Root over Child and Sibling, with Grandchild under Child, and a listener on each. The
    // links are appended in this order, which fixes the depth-first order of the logged lines:
    // Root, Child, Grandchild, Sibling.
    void SetUp() override
    {
        TransformSceneTest::SetUp();
        root = &MakeNode("Root", true);
        child = &MakeNode("Child", true);
        grandchild = &MakeNode("Grandchild", true);
        sibling = &MakeNode("Sibling", true);
        Link(*root, *child);
        Link(*child, *grandchild);
        Link(*root, *sibling);
        // Turns the root so that world and local values differ for the transforms below it. The
        // write is itself announced, which is why the log is cleared after it.
        root->SetLocalRotation(Quaternionf(0, 0.6F, 0, 0.8F));
        SceneLog().clear();
    }

    Transform* root = nullptr;
    Transform* child = nullptr;
    Transform* grandchild = nullptr;
    Transform* sibling = nullptr;
};

// Writes to Child, in the middle of the tree, and compares the whole list of lines, so a message
// to Root or Sibling would fail the test as well.
TEST_F(TransformMasks, EveryWriteTellsItsObjectAndMarksTheSubtreeInherited)
{
    struct Case
    {
        const char* what;
        std::function<void(Transform&)> write;
        int mask;
    };
    // The masks name what a setter may have changed, not what really differs: SetLocalScale
    // reports 0x0B although only the scale is written. World-space setters use the same bits as
    // their local counterparts, and SetPositionAndRotation joins them to 0x01 + 0x02 = 0x03 in one
    // message.
    const Case cases[] = {
        {"SetLocalPosition", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 0x01},
        {"SetLocalRotation", [](Transform& t) { t.SetLocalRotation(Quaternionf(1, 0, 0, 0)); }, 0x02},
        {"SetLocalEulerAngles", [](Transform& t) { t.SetLocalEulerAngles(Vector3f(0, 90, 0)); }, 0x02},
        {"SetLocalScale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 0x0B},
        {"SetLocalTRS", [](Transform& t) { t.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf::Identity(), Vector3f::one); }, 0x0B},
        {"SetPosition", [](Transform& t) { t.SetPosition(Vector3f(4, 5, 6)); }, 0x01},
        {"MoveLocalPointTo", [](Transform& t) { t.MoveLocalPointTo(Vector3f(4, 5, 6), Vector3f(1, 0, 0)); }, 0x01},
        {"SetRotation", [](Transform& t) { t.SetRotation(Quaternionf(0, 0, 1, 0)); }, 0x02},
        {"SetRotationUnnormalized", [](Transform& t) { t.SetRotationUnnormalized(Quaternionf(0, 0, 1, 0)); }, 0x02},
        {"SetPositionAndRotation", [](Transform& t) { t.SetPositionAndRotation(Vector3f(1, 1, 1), Quaternionf(0, 0, 1, 0)); }, 0x03},
    };
    for (const Case& c : cases)
    {
        SceneLog().clear();
        c.write(*child);
        // A transform below always gets 0x101 on top, since a change above it can move it in the
        // world. A rotation of 0x02 on Child therefore arrives at Grandchild as 0x103.
        EXPECT_EQ(SceneLogStartingWith("Changed "),
                  (std::vector<std::string>{ChangedLine("Child", c.mask), ChangedLine("Grandchild", c.mask | 0x101)}))
            << c.what;
    }
}

// Eleven is 0x0B and two hundred sixty-seven is 0x10B, that is 0x0B + 0x100; the position bit that
// is also passed down is already part of 0x0B.
TEST_F(TransformMasks, SetLocalScaleSendsElevenToItselfAndTwoSixtySevenBelow)
{
    root->SetLocalScale(Vector3f(1, 2, 3));
    EXPECT_EQ(SceneLogStartingWith("Changed "),
              (std::vector<std::string>{ChangedLine("Root", 0x0B), ChangedLine("Child", 0x10B),
                                        ChangedLine("Grandchild", 0x10B), ChangedLine("Sibling", 0x10B)}));
}

TEST_F(TransformMasks, InterestFollowsTheComponentsThatHandleTheMessage)
{
    Transform& quiet = MakeNode("Quiet");
    AddRecorder(quiet.GetGameObject());
    EXPECT_FALSE(quiet.HasChangeInterest()) << "a component without a handler";
    ChangeListener& listener = AddComponent<ChangeListener>(quiet.GetGameObject());
    EXPECT_TRUE(quiet.HasChangeInterest());
    // The change message owns bit 3 of the interest mask, value 8. It appears when the listener is
    // added and goes when the listener is removed, with no call on the transform itself.
    EXPECT_EQ(quiet.GetMessageInterestMask(), 8u);
    const int index = quiet.GetGameObject().IndexOfComponent(&listener);
    quiet.GetGameObject().RemoveComponentAtIndex(index);
    EXPECT_FALSE(quiet.HasChangeInterest());
    EXPECT_EQ(quiet.GetMessageInterestMask(), 0u);
    // Removing the component from its game object does not destroy it, so it is deleted
    // separately, after the last use of its index.
    DeleteObject(&listener);

    // The stored flag is the interest bit of whatever mask comes in.
    quiet.OnMessageInterestChanged(0xFFu);
    EXPECT_TRUE(quiet.HasChangeInterest());
    // 0xF7 is 0xFF without bit 3, so seven other interests together must not switch the flag on.
    quiet.OnMessageInterestChanged(0xF7u);
    EXPECT_FALSE(quiet.HasChangeInterest());
}

TEST_F(TransformMasks, WithoutInterestNothingIsSentButTheCachesStillGo)
{
    for (Transform* t : {root, child, grandchild, sibling})
    {
        // Builds each cache before the move, so that the checks below can tell a dropped cache
        // from one that never existed.
        t->GetLocalToWorldMatrix();
        // Clears just the stored flag. The listeners stay attached and would still record a
        // message, so an empty log shows that the flag alone stops the sending.
        t->SetChangeInterestInternal(0);
    }
    child->SetLocalPosition(Vector3f(7, 8, 9));
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_FALSE(child->HasValidMatrixCache());
    EXPECT_FALSE(grandchild->HasValidMatrixCache());
    EXPECT_TRUE(root->HasValidMatrixCache());
    EXPECT_TRUE(sibling->HasValidMatrixCache());

    // A father change is still announced, but not as a transform change.
    child->SendTransformChanged(kParentChanged);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"ParentChanged Child", "ParentChanged Grandchild"}));
}

// A new father and a new sibling order are announced by different rules: without interest just the
// new father gets through, while interested objects also receive the father message for a
// sibling-order change.
TEST_F(TransformMasks, FatherAndSiblingOrderChangesReachScriptsAndListeners)
{
    // A script-only object: no interest in the change message, yet a father
    // change is announced; a sibling-order change alone is not.
    Transform& scripted = MakeNode("Scripted");
    RecordingScriptForwarder& script = AddComponent<RecordingScriptForwarder>(scripted.GetGameObject());
    script.label = "S";
    Link(*root, scripted);
    EXPECT_FALSE(scripted.HasChangeInterest());
    SceneLog().clear();

    scripted.SendTransformChanged(kSiblingOrderChanged);
    EXPECT_TRUE(SceneLog().empty());
    scripted.SendTransformChanged(kParentChanged);
    EXPECT_EQ(SceneLog(), std::vector<std::string>{"Script S OnTransformParentChanged"});

    // Interested objects hear both, the change first; the bits go down the subtree.
    SceneLog().clear();
    child->SendTransformChanged(kSiblingOrderChanged);
    // Child hears the bare 0x80. Grandchild hears 0x80 + 0x101 = 0x181, and each object gets its
    // change line before its father line.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{ChangedLine("Child", 0x80), "ParentChanged Child",
                                                    ChangedLine("Grandchild", 0x181), "ParentChanged Grandchild"}));
}

TEST_F(TransformMasks, SendingToTheHierarchyGoesDepthFirstAndSkipsMissingObjects)
{
    // A transform without a game object in the middle of the tree.
    Transform& orphan = Make<Transform>();
    Transform& below = MakeNode("Below", true);
    // The links are written by hand in both directions, because the Link helper goes through the
    // game objects and this transform has none.
    orphan.GetChildrenInternal().PushBack(LazyRef<Transform>(&below));
    below.GetParentLinkInternal() = &orphan;
    child->GetChildrenInternal().PushBack(LazyRef<Transform>(&orphan));
    orphan.GetParentLinkInternal() = child;
    SceneLog().clear();

    MessageData none;
    root->SendMessageToHierarchy(kOnTransformParentChanged, none);
    // The transform without an object adds no line, but the walk still continues to its children.
    // Below follows Grandchild because its branch was appended to Child last.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"ParentChanged Root", "ParentChanged Child", "ParentChanged Grandchild",
                                                    "ParentChanged Below", "ParentChanged Sibling"}));
}

// Dropping caches directly, without a setter, sends no messages and leaves the parent and the
// sibling branch alone.
TEST_F(TransformMasks, InvalidatingClearsExactlyTheSubtree)
{
    for (Transform* t : {root, child, grandchild, sibling})
        t->GetLocalToWorldMatrix();
    child->InvalidateCachedMatrices();
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_TRUE(root->HasValidMatrixCache());
    EXPECT_FALSE(child->HasValidMatrixCache());
    EXPECT_FALSE(grandchild->HasValidMatrixCache());
    EXPECT_TRUE(sibling->HasValidMatrixCache());
}

// ---- if-changed setters ----

TEST_F(TransformMasks, IfChangedSettersIgnoreTinyDifferencesAndRecordRealOnes)
{
    child->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6F, 0, 0.8F), Vector3f(1, 1, 1));
    SceneLog().clear();
    // Takes the value as stored, after normalising, so that -q in the table is its exact negative:
    // other numbers, but the same rotation.
    const Quaternionf q = child->GetLocalRotation();

    struct Case
    {
        const char* what;
        std::function<void()> write;
        bool changes;
        int pending;
    };
    // Differences of 0.000001 are ignored and leave both the value and the mask alone; 0.0001
    // counts as a change. Each setter records just its own bit, so the scale gives 0x08 here,
    // where the sending SetLocalScale reports 0x0B.
    const Case cases[] = {
        {"position 1e-6 away", [&] { child->SetLocalPositionIfChanged(Vector3f(1.000001F, 2, 3)); }, false, 0},
        {"position equal", [&] { child->SetLocalPositionIfChanged(Vector3f(1, 2, 3)); }, false, 0},
        {"position 1e-4 away", [&] { child->SetLocalPositionIfChanged(Vector3f(1.0001F, 2, 3)); }, true, 0x01},
        {"rotation -q", [&] { child->SetLocalRotationIfChanged(-q); }, false, 0},
        {"rotation 1e-6 away", [&] { child->SetLocalRotationIfChanged(Quaternionf(q.x + 1e-6F, q.y, q.z, q.w)); }, false, 0},
        {"rotation turned", [&] { child->SetLocalRotationIfChanged(Quaternionf(0, 0.8F, 0, 0.6F)); }, true, 0x02},
        {"scale 1e-6 away", [&] { child->SetLocalScaleIfChanged(Vector3f(1, 1.000001F, 1)); }, false, 0},
        {"scale doubled", [&] { child->SetLocalScaleIfChanged(Vector3f(2, 2, 2)); }, true, 0x08},
    };
    for (const Case& c : cases)
    {
        // Sending clears what an earlier case recorded.
        child->SetLocalTRS(Vector3f(1, 2, 3), q, Vector3f(1, 1, 1));
        SceneLog().clear();
        // These are copies, not references, since a reference into the transform would follow the
        // write and hide the change.
        const Vector3f position = child->GetLocalPosition();
        const Quaternionf rotation = child->GetLocalRotation();
        const Vector3f scale = child->GetLocalScale();
        c.write();
        const bool changed = child->GetLocalPosition() != position || child->GetLocalRotation() != rotation ||
                             child->GetLocalScale() != scale;
        EXPECT_EQ(changed, c.changes) << c.what;
        EXPECT_EQ(child->GetPendingMask(), c.pending) << c.what;
        EXPECT_TRUE(SceneLog().empty()) << c.what << ": the setters themselves are silent";
    }
    // Relies on the doubled scale being the last row of the table; a row added after it would
    // restore the scale of one first.
    EXPECT_EQ(child->GetLocalScaleType(), kUniformScaleTransform) << "the scale setter reclassifies";
}

// Root is mirrored by its single negative component. The rotation of Child then records 0x02 +
// 0x08 = 0x0A although its own scale is untouched; without the mirroring the same setter records
// 0x02.
TEST_F(TransformMasks, ARotationUnderAMirroredChainAlsoMarksTheScale)
{
    root->SetLocalScale(Vector3f(-1, 1, 1));
    child->GetLocalToWorldMatrix();
    child->SetLocalRotationIfChanged(Quaternionf(1, 0, 0, 0));
    EXPECT_EQ(child->GetPendingMask(), 0x0A);
}

// The walk starts at Root, which has nothing pending and gets no line, and still finds the changes
// below it. Grandchild gets one message, not two: its own 0x02 joined with the 0x01 coming down
// from Child gives 0x03.
TEST_F(TransformMasks, PendingChangesAreSentOncePerChangedSubtree)
{
    child->SetLocalPositionIfChanged(Vector3f(5, 0, 0));
    grandchild->SetLocalRotationIfChanged(Quaternionf(1, 0, 0, 0));
    sibling->SetLocalScaleIfChanged(Vector3f(3, 3, 3));
    root->SendPendingTransformChanges();
    // The grandchild had pending bits of its own: its mask drops the inherited bit.
    EXPECT_EQ(SceneLogStartingWith("Changed "),
              (std::vector<std::string>{ChangedLine("Child", 0x01), ChangedLine("Grandchild", 0x03),
                                        ChangedLine("Sibling", 0x08)}));
    for (Transform* t : {root, child, grandchild, sibling})
        EXPECT_EQ(t->GetPendingMask(), 0);

    SceneLog().clear();
    root->SendPendingTransformChanges();
    EXPECT_TRUE(SceneLog().empty()) << "nothing is pending any more";
}

// An immediate change collects what waits below it: Grandchild hears its own 0x08 joined with the
// 0x01 from Child, 0x09 in one message, and has nothing left to send afterwards.
TEST_F(TransformMasks, PendingBitsJoinTheNextChangeOfTheSubtree)
{
    grandchild->SetLocalScaleIfChanged(Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(SceneLogStartingWith("Changed "),
              (std::vector<std::string>{ChangedLine("Child", 0x01), ChangedLine("Grandchild", 0x09)}));
    EXPECT_EQ(grandchild->GetPendingMask(), 0);
}
} // namespace

namespace
{
// The pending bits and cache validity of each transform, in a fixed order.
std::vector<std::pair<int, bool>> PendingState(std::initializer_list<const Transform*> transforms)
{
    std::vector<std::pair<int, bool>> state;
    for (const Transform* t : transforms)
        state.emplace_back(t->GetPendingMask(), t->HasValidMatrixCache());
    return state;
}

// The walk for jobs clears exactly what the sending walk clears when nobody
// hears the notices, and leaves everything to it otherwise.
TEST_F(TransformMasks, UnheardPendingChangesAreClearedLikeSentOnesOrLeftWhole)
{
    struct Case
    {
        const char* what;
        std::vector<Transform*> listening;
        bool lazyChildLink;
        bool unheard;
    };
    // The walk may clear only when no changed transform has a listener and each link can be
    // followed. Sibling is visited last, so its row checks that Child and Grandchild were not
    // already cleared when the walk meets the listener.
    const Case cases[] = {
        {"nobody listens", {}, false, true},
        {"a listener above the changed transforms hears nothing", {root}, false, true},
        {"a listener below a changed transform", {grandchild}, false, false},
        {"a listener on the last changed transform: the others stay too", {sibling}, false, false},
        {"an unresolved link on the walk", {}, true, false},
    };
    const std::vector<Transform*> all = {root, child, grandchild, sibling};
    // Brings the tree to the same starting point each time: no interest, filled caches, then the
    // interest of this case, and three pending changes of different kinds.
    const auto prepare = [&](const Case& c) {
        for (Transform* t : all)
        {
            t->SetChangeInterestInternal(0);
            t->GetLocalToWorldMatrix();
        }
        for (Transform* t : c.listening)
            t->SetChangeInterestInternal(8);
        // These setters leave the change pending without sending it, so the walk under test is the
        // first to deal with it.
        child->SetLocalPositionPending(Vector3f(5, 0, 0));
        grandchild->SetLocalRotationPending(Quaternionf(1, 0, 0, 0));
        sibling->SetLocalScalePending(Vector3f(3, 3, 3));
        if (c.lazyChildLink)
            root->GetChildrenInternal()[0].SetInstanceIDLazy(child->GetInstanceID());
        SceneLog().clear();
    };
    for (const Case& c : cases)
    {
        prepare(c);
        const auto before = PendingState({root, child, grandchild, sibling});
        EXPECT_EQ(root->SendPendingTransformChangesUnheard(), c.unheard) << c.what;
        EXPECT_TRUE(SceneLog().empty()) << c.what << ": nothing is sent";
        const auto after = PendingState({root, child, grandchild, sibling});
        if (!c.unheard)
        {
            EXPECT_EQ(after, before) << c.what << ": nothing changes";
            // Resolves the link again, so that the tree is whole for what runs afterwards.
            root->GetChildrenInternal()[0].Resolve();
            continue;
        }
        // The first walk has used up the pending changes, so the same state is built again and the
        // ordinary sending walk runs on it. Both walks must end in equal masks and caches.
        prepare(c);
        root->SendPendingTransformChanges();
        EXPECT_EQ(after, PendingState({root, child, grandchild, sibling})) << c.what;
        EXPECT_EQ(after[0], std::make_pair(0, true)) << c.what << ": the root changed nowhere";
        for (size_t i = 1; i < after.size(); ++i)
            EXPECT_EQ(after[i], std::make_pair(0, false)) << c.what << ", transform " << i;
    }
}
} // namespace

// ---- plain moves taken over by a component of the moved transform ----

namespace
{
// Records "<role> <game object> 0x<mask>" for every change it hears.
void RecordMoveRole(const char* role, Object* receiver, MessageData& data)
{
    char mask[16];
    // The longest text is 0x and eight hex digits plus the terminator, 11 characters, so the
    // buffer always suffices.
    std::snprintf(mask, sizeof(mask), "0x%X", static_cast<unsigned>(data.GetInt()));
    RecordScene(std::string(role) + " " + static_cast<Component*>(receiver)->GetName() + " " + mask);
}

// Takes over the plain moves of its transform while `takes` is set.
class MoveTaker : public Component
{
    ORVEL_OBJECT_CLASS(MoveTaker, Component, 212)
public:
    MoveTaker(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MoveTaker>(&ProduceObject<MoveTaker>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(
            kClassID, kOnTransformChanged,
            [](Object* receiver, int, MessageData& data) { RecordMoveRole("Taker", receiver, data); },
            MessageIdentifier::kIntParameter);
        // The role is registered once for the class; whether a particular component uses it is
        // asked through TakesOverPlainMovesBelow, so one instance can decline.
        Transform::RegisterPlainMoveClass(kClassID, Transform::kTakesOverPlainMoves);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
    bool TakesOverPlainMovesBelow() const override { return takes; }

    bool takes = true;
};

// Leaves plain moves of its ancestors to a taker.
class MoveLeaver : public Component
{
    ORVEL_OBJECT_CLASS(MoveLeaver, Component, 213)
public:
    MoveLeaver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MoveLeaver>(&ProduceObject<MoveLeaver>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(
            kClassID, kOnTransformChanged,
            [](Object* receiver, int, MessageData& data) { RecordMoveRole("Leaver", receiver, data); },
            MessageIdentifier::kIntParameter);
        // Gives the class a handler and the leaving role together: its components still hear
        // changes, except for plain moves that an ancestor's component takes over.
        Transform::RegisterPlainMoveClass(kClassID, Transform::kLeavesPlainMovesToAncestors);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }
};

// Root (taker) with A (leaver) over A1 (leaver), B (leaver and listener)
// over B1 (leaver), and C (nothing) over C1 (leaver).
class TakenOverMoves : public TransformSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        // The base registers ChangeListener, which MakeNode adds to B; leaving out this call would
        // leave that class unregistered.
        TransformSceneTest::RegisterExtraClassCallbacks();
        MoveTaker::RegisterClassCallbacks();
        MoveLeaver::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TransformSceneTest::SetUp();
        root = &MakeNode("Root");
        taker = &AddComponent<MoveTaker>(root->GetGameObject());
        const char* names[] = {"A", "A1", "B", "B1", "C", "C1"};
        for (int i = 0; i < 6; ++i)
        {
            // The second test excludes B1, so just B gets the listener. MakeNode adds it before
            // the leaver below, which is why B's listener line comes first in the log.
            nodes[i] = &MakeNode(names[i], names[i][0] == 'B' && names[i][1] == '\0');
            if (i != 4)
                AddComponent<MoveLeaver>(nodes[i]->GetGameObject());
            // Names with an even index hang under Root, those with an odd index under the node
            // just before: index 3, B1, goes under index 2, B.
            Link(i % 2 == 0 ? *root : *nodes[i - 1], *nodes[i]);
        }
        for (Transform* node : nodes)
            node->GetLocalToWorldMatrix();
        SceneLog().clear();
    }
    Transform& Node(const char* name)
    {
        for (Transform* node : nodes)
            if (std::string(node->GetName()) == name)
                return *node;
        // ADD_FAILURE records the failure without leaving the function, so a valid reference must
        // still be returned; Root stands in for the unknown name.
        ADD_FAILURE() << name;
        return *root;
    }

    Transform* root = nullptr;
    MoveTaker* taker = nullptr;
    Transform* nodes[6] = {};
};

// A, A1 and C1 are skipped since they leave the move to the taker on Root. Their caches must go
// all the same, because a skipped transform is told nothing but has still moved in the world.
TEST_F(TakenOverMoves, OnlyComponentsThatDoNotLeaveThePlainMoveHearItAndEveryCacheGoes)
{
    EXPECT_TRUE(Node("A").LeavesPlainMovesToAncestors());
    EXPECT_FALSE(Node("B").LeavesPlainMovesToAncestors()) << "the listener hears every change";
    root->SetLocalPosition(Vector3f(3, 0, 0));
    // B hears through its listener, so B's own leaver hears too, and the
    // walk below B is the ordinary one.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Taker Root 0x1", ChangedLine("B", 0x101), "Leaver B 0x101",
                                                    "Leaver B1 0x101"}));
    for (Transform* node : nodes)
    {
        EXPECT_FALSE(node->HasValidMatrixCache()) << node->GetName();
        EXPECT_EQ(node->GetPosition().x, 3.0F) << node->GetName();
    }
}

TEST_F(TakenOverMoves, EveryLeaverHearsWhatIsNotAPlainMoveTakenOver)
{
    // The order is depth-first. C is absent because it has no component that records, yet C1 below
    // it is reached.
    const std::vector<std::string> everyone = {"Leaver A 0x101", "Leaver A1 0x101", ChangedLine("B", 0x101),
                                               "Leaver B 0x101", "Leaver B1 0x101", "Leaver C1 0x101"};
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
    };
    // Three conditions are broken in turn: the taker must agree, the change must be a plain move,
    // and the taker must sit on the moved transform itself. In the last row A is moved, so the
    // taker above it on Root plays no part.
    const Case cases[] = {
        {"the taker declines", [&] { taker->takes = false; root->SetLocalPosition(Vector3f(1, 0, 0)); }, everyone},
        {"a sibling order change",
         [&] { root->SendTransformChanged(kSiblingOrderChanged); },
         {"Leaver A 0x181", "Leaver A1 0x181", ChangedLine("B", 0x181), "Leaver B 0x181", "Leaver B1 0x181",
          "Leaver C1 0x181"}},
        {"a move of a transform without a taker",
         [&] { Node("A").SetLocalPosition(Vector3f(0, 2, 0)); },
         {"Leaver A 0x1", "Leaver A1 0x101"}},
    };
    for (const Case& c : cases)
    {
        SceneLog().clear();
        // The first case switches the taker off; without this line the later ones would pass
        // because it declines, not for the reason they name.
        taker->takes = true;
        c.change();
        std::vector<std::string> heard;
        // Keeps just the lines of the listener and the leavers. The taker records its own line,
        // and a sibling-order change also makes B's listener record a father line.
        for (const std::string& line : SceneLog())
            if (line.rfind("Taker ", 0) != 0 && line.rfind("ParentChanged ", 0) != 0)
                heard.push_back(line);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

// A skipped branch must still be searched for pending changes: A has none and stays silent, while
// A1 below it is told.
TEST_F(TakenOverMoves, AWaitingChangeOfItsOwnIsStillHeardBelowATakenOverMove)
{
    Node("A1").SetLocalPositionIfChanged(Vector3f(0, 0, 4));
    ASSERT_NE(Node("A1").GetPendingMask(), 0);
    root->SetLocalPosition(Vector3f(5, 0, 0));
    // A1 joins its own position bit with the one from Root, 0x01 and 0x01, and drops the inherited
    // bit because it had a pending change, so it hears 0x1 and not 0x101. C1 had nothing pending
    // and is left out.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Taker Root 0x1", "Leaver A1 0x1", ChangedLine("B", 0x101),
                                                    "Leaver B 0x101", "Leaver B1 0x101"}));
    EXPECT_EQ(Node("A1").GetPendingMask(), 0);
    // Both moves count: x = 5 comes from Root and z = 4 from A1 itself.
    EXPECT_EQ(Node("A1").GetPosition(), Vector3f(5, 0, 4));
}
} // namespace
