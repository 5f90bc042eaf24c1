/*
 * Drives the re-parenting, sibling-order, removal, destruction and father-walk functions of
 * Transform on small named trees, then repeats the main walks on a chain 200000 deep. The usual
 * pattern is to build a tree with Node and Under, clear the shared scene log, make one change, and
 * compare the links, the local and world values and the exact message lines with what is expected.
 * The log is shared by the whole scene, so it has to be cleared after the setup and before the
 * change, or setup lines would be counted. Log captures are opened next to the step whose errors
 * matter. Several tests write father and child links directly to get shapes that SetParent
 * refuses, such as loops.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Compared as a whole string with the logged text, so a change of wording in the runtime has to be
// made here too.
const char* const kActivationRefusal = "Cannot change GameObject hierarchy while activating or deactivating the parent.";
// Expected once when a world-keeping move involves a loop, and not at all when the same move keeps
// the local values.
const char* const kNoWorldOnALoop = "Transform hierarchy has a cycle; the world placement cannot be kept";

// 90 degrees about z: the sine and cosine of the half angle, 45 degrees, are both sqrt(0.5), so
// the quaternion has length 1. It takes (1, 0, 0) to (0, 1, 0).
const Quaternionf kQuarterTurnZ(0.0F, 0.0F, std::sqrt(0.5F), std::sqrt(0.5F));

// The script messages and change masks logged since the log was cleared.
std::vector<std::string> MessageLines()
{
    // Log lines with other beginnings are dropped and the rest keep their order, so a comparison
    // with an expected list also checks the sequence in which messages were sent.
    std::vector<std::string> lines;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // rfind a prefix test.
    for (const std::string& line : SceneLog())
        if (line.rfind("Script ", 0) == 0 || line.rfind("Changed ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Gives the tests nodes that log both kinds of message, and links that leave nothing pending. A
// pending change left by the setup would otherwise go out during the step under test and show up
// in its expected lines.
class TransformHierarchy : public TransformSceneTest
{
protected:
    // A node whose listener logs "Changed <name> 0x<mask>" and whose script
    // forwarder logs "Script <name> <message>" for the script messages.
    static Transform& Node(const char* name)
    {
        Transform& transform = MakeNode(name, true);
        // The label is what the forwarder prints as the name in its lines, so it is set to the
        // node's own name to make "Script" and "Changed" lines agree.
        AddComponent<RecordingScriptForwarder>(transform.GetGameObject()).label = name;
        return transform;
    }

    // Links without notification, then sends what the setup left pending so
    // that the log starts clean.
    static void Under(Transform& father, Transform& child)
    {
        Link(father, child);
        // Sent from the root of the tree the child has just joined, so changes still pending on
        // the father or above it go out as well as the child's own.
        child.GetRoot().SendPendingTransformChanges();
    }

    static void StartLog() { SceneLog().clear(); }

    static std::vector<std::string> Messages() { return MessageLines(); }

    static std::vector<Transform*> Children(Transform& father)
    {
        // Copied out in slot order, so that one vector comparison checks the number of children,
        // which ones they are and their order.
        std::vector<Transform*> children;
        for (int i = 0; i < father.GetChildrenCount(); ++i)
            children.push_back(father.GetChild(i));
        return children;
    }
};

// Refusals: each case sets up a scene, tries one change and says whether
// the activation error is expected. Nothing may change or be sent.
struct RefusalCase
{
    // Also selects the branch in the test body, by string comparison. A name that matches none of
    // the earlier branches falls through to the last one, the move under the grandchild.
    const char* name;
    bool logsActivationError;
};

// Each case builds the same tree, Old > Moving > Child > Grandchild with Other beside it, and the
// checks after the branches are shared. A new case therefore needs only its attempt and must leave
// its outcome in `result` and `attempted`.
TEST_F(TransformHierarchy, RefusedChangesLeaveTheTreeAndSendNothing)
{
    const RefusalCase cases[] = {
        {"own game object being destroyed", false},
        {"new father being destroyed", false},
        {"old father activating", true},
        {"new father activating", true},
        {"under itself", false},
        {"under its own grandchild", false},
    };
    for (const RefusalCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& oldFather = Node("Old");
        Transform& moving = Node("Moving");
        Transform& child = Node("Child");
        Transform& grandchild = Node("Grandchild");
        Transform& other = Node("Other");
        Under(oldFather, moving);
        Under(moving, child);
        Under(child, grandchild);
        // A value with three different components, compared later with zero tolerance, shows any
        // recomputing of the local position by a move that is then refused.
        const Vector3f localBefore(1.0F, 2.0F, 3.0F);
        moving.SetLocalPosition(localBefore);

        TestSupport::LogCapture capture;
        StartLog();
        // Both start at the failing value: if the attempt sits in a callback that does not run,
        // `attempted` stays false and the test stops there instead of passing on an untouched
        // tree.
        bool result = true;
        bool attempted = false;
        const std::string name = test.name;
        if (name == "own game object being destroyed")
        {
            // The preparation comes before the log is cleared, so whatever it sends is not taken
            // for a message of the refused move.
            moving.GetGameObject().PrepareForDestroy();
            StartLog();
            result = moving.SetParent(&other);
            attempted = true;
        }
        else if (name == "new father being destroyed")
        {
            other.GetGameObject().PrepareForDestroy();
            StartLog();
            result = moving.SetParent(&other);
            attempted = true;
        }
        else if (name == "old father activating" || name == "new father activating")
        {
            // The activation pass tells the components of a game object it
            // switches off while that object is still being activated.
            Transform& passTarget = name == "old father activating" ? oldFather : other;
            RecordingComponent& recorder = AddRecorder(passTarget.GetGameObject());
            // The move is tried from inside the callback because the activating state exists only
            // while SetActive is running; after it returns, the same SetParent would no longer
            // meet that condition. The log and the capture are cleared here as well, to leave out
            // what the pass reported before the attempt.
            recorder.onDeactivate = [&](RecordingComponent&, int) {
                capture.Clear();
                StartLog();
                result = moving.SetParent(&other);
                attempted = true;
            };
            passTarget.GetGameObject().SetActive(false);
        }
        else if (name == "under itself")
        {
            result = moving.SetParent(&moving);
            attempted = true;
        }
        else
        {
            // Moving is two levels above Grandchild, so accepting this would close the loop Moving
            // > Child > Grandchild > Moving. The check has to look further than the direct father
            // to see it.
            result = moving.SetParent(&grandchild);
            attempted = true;
        }

        ASSERT_TRUE(attempted);
        EXPECT_FALSE(result);
        // Links are checked from both ends, the father link here and the child lists below,
        // because a refusal that came too late could have changed just one of them.
        EXPECT_EQ(moving.GetParent(), &oldFather);
        EXPECT_EQ(Children(oldFather), std::vector<Transform*>{&moving});
        EXPECT_EQ(other.GetChildrenCount(), 0);
        EXPECT_EQ(Children(child), std::vector<Transform*>{&grandchild});
        ExpectNearVector(moving.GetLocalPosition(), localBefore, 0.0F, "local position");
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        if (test.logsActivationError)
        {
            // Exactly one report is wanted. The loop after it finds that entry again to check its
            // severity and the object it is attached to.
            ASSERT_EQ(capture.CountMessage(kActivationRefusal), 1u);
            for (const TestSupport::LoggedEntry& entry : capture.Entries())
                if (entry.message == kActivationRefusal)
                {
                    EXPECT_EQ(entry.mode, kLogModeError);
                    EXPECT_EQ(entry.instanceId, moving.GetInstanceID()) << "the moving transform is the context";
                }
        }
        else
        {
            // The other refusals are quiet: they return false and log no error.
            EXPECT_TRUE(capture.Errors().empty()) << capture.Errors().front();
        }
    }
}

TEST_F(TransformHierarchy, KeepingTheWorldPlacementUnderAScaledRotatedFather)
{
    Transform& oldFather = Node("Old");
    Transform& moving = Node("Moving");
    Transform& grandchild = Node("Grandchild");
    Transform& newFather = Node("New");
    Under(oldFather, moving);
    Under(moving, grandchild);
    oldFather.SetLocalPosition(Vector3f(0.0F, 1.0F, 0.0F));
    // Moving starts at world (0, 1, 0) + (1, 2, 3) = (1, 3, 3). Under the new father that is an
    // offset of (-9, 3, 3), turned back a quarter to (3, 9, 3) and halved to a local position of
    // (1.5, 4.5, 1.5).
    moving.SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F), Quaternionf::Identity(), Vector3f(1.0F, 1.0F, 1.0F));
    grandchild.SetLocalPosition(Vector3f(0.0F, 0.0F, 1.0F));
    newFather.SetLocalTRS(Vector3f(10.0F, 0.0F, 0.0F), kQuarterTurnZ, Vector3f(2.0F, 2.0F, 2.0F));
    // World values have to be read before the move, since afterwards they are computed through the
    // new father.
    const Vector3f worldBefore = moving.GetPosition();
    const Quaternionf rotationBefore = moving.GetRotation();
    const Vector3f grandchildBefore = grandchild.GetPosition();

    StartLog();
    ASSERT_TRUE(moving.SetParent(&newFather, kWorldPositionStays));

    EXPECT_EQ(moving.GetParent(), &newFather);
    EXPECT_EQ(Children(newFather), std::vector<Transform*>{&moving});
    EXPECT_EQ(oldFather.GetChildrenCount(), 0);
    ExpectNearVector(moving.GetPosition(), worldBefore, 1e-5F, "world position");
    ExpectNearVector(grandchild.GetPosition(), grandchildBefore, 1e-5F, "the subtree moves along");
    EXPECT_TRUE(CompareApproximately(moving.GetRotation(), rotationBefore, 1e-5F));
    // A world scale of 1 under a father scaled by 2 needs a local scale of 1 / 2 = 0.5 on each
    // axis.
    ExpectNearVector(moving.GetLocalScale(), Vector3f(0.5F, 0.5F, 0.5F), 1e-6F, "local scale");
    ExpectNearVector(moving.GetLossyScale(), Vector3f(1.0F, 1.0F, 1.0F), 1e-5F, "world scale");

    // The "before" messages go to the whole subtree, top first, before any change line. Then each
    // transform gets its change mask followed by its own "after" message, and the two fathers come
    // last, old before new. Moving reports only the father change because its world placement was
    // kept, while the grandchild also carries the position and inherited bits.
    const std::vector<std::string> expected = {
        "Script Moving OnBeforeTransformParentChanged",
        "Script Grandchild OnBeforeTransformParentChanged",
        ChangedLine("Moving", kParentChanged),
        "Script Moving OnTransformParentChanged",
        ChangedLine("Grandchild", kParentChanged | kPositionChanged | kInheritedChange),
        "Script Grandchild OnTransformParentChanged",
        "Script Old OnTransformChildrenChanged",
        "Script New OnTransformChildrenChanged",
    };
    EXPECT_EQ(Messages(), expected);
}

TEST_F(TransformHierarchy, KeepingTheLocalValuesMovesTheWorldPlacement)
{
    // Flags without the keep-world bit keep the local values alike.
    for (int flags : {static_cast<int>(kLocalPositionStays), 0})
    {
        SCOPED_TRACE(flags);
        Transform& moving = Node("Moving");
        Transform& child = Node("Child");
        Transform& newFather = Node("New");
        Under(moving, child);
        const Vector3f local(1.0F, 2.0F, 3.0F);
        moving.SetLocalTRS(local, kQuarterTurnZ, Vector3f(3.0F, 3.0F, 3.0F));
        newFather.SetLocalTRS(Vector3f(10.0F, 0.0F, 0.0F), Quaternionf::Identity(), Vector3f(2.0F, 2.0F, 2.0F));
        // Read back from the transform, so the exact comparison after the move is against the
        // value it really stored.
        const Quaternionf rotationBefore = moving.GetLocalRotation();

        StartLog();
        ASSERT_TRUE(moving.SetParent(&newFather, flags));

        ExpectNearVector(moving.GetLocalPosition(), local, 0.0F, "local position");
        ExpectNearVector(moving.GetLocalScale(), Vector3f(3.0F, 3.0F, 3.0F), 0.0F, "local scale");
        EXPECT_EQ(moving.GetLocalRotation(), rotationBefore);
        // The new father has no rotation, so the local position is only scaled and shifted: (10,
        // 0, 0) + 2 * (1, 2, 3) = (12, 4, 6).
        ExpectNearVector(moving.GetPosition(), Vector3f(12.0F, 4.0F, 6.0F), 1e-5F, "world position");
        // Moving was a root, so there is no old father to tell and only New hears that its
        // children changed. The child gets the same mask as the moved transform plus the inherited
        // bit.
        const std::vector<std::string> expected = {
            "Script Moving OnBeforeTransformParentChanged",
            "Script Child OnBeforeTransformParentChanged",
            ChangedLine("Moving", 0x2B),
            "Script Moving OnTransformParentChanged",
            ChangedLine("Child", 0x2B | kInheritedChange),
            "Script Child OnTransformParentChanged",
            "Script New OnTransformChildrenChanged",
        };
        EXPECT_EQ(Messages(), expected);
    }
}

// Giving the father it already has is not treated as a no-op: the child is taken out and appended
// again, so First, Second, Third becomes Second, Third, First.
TEST_F(TransformHierarchy, TheSameFatherAgainMovesToTheEndAndResends)
{
    Transform& father = Node("Father");
    Transform& first = Node("First");
    Transform& second = Node("Second");
    Transform& third = Node("Third");
    Under(father, first);
    Under(father, second);
    Under(father, third);

    StartLog();
    ASSERT_TRUE(first.SetParent(&father, kLocalPositionStays));

    EXPECT_EQ(Children(father), (std::vector<Transform*>{&second, &third, &first}));
    // Father is told twice because it is both the old and the new father of this move, and the two
    // notices are not merged.
    const std::vector<std::string> expected = {
        "Script First OnBeforeTransformParentChanged",
        ChangedLine("First", 0x2B),
        "Script First OnTransformParentChanged",
        "Script Father OnTransformChildrenChanged",
        "Script Father OnTransformChildrenChanged",
    };
    EXPECT_EQ(Messages(), expected);
}

TEST_F(TransformHierarchy, LinksOnlyChangesNothingElseButTheCaches)
{
    Transform& moving = Node("Moving");
    Transform& child = Node("Child");
    Transform& oldFather = Node("Old");
    Transform& newFather = Node("New");
    Under(oldFather, moving);
    Under(moving, child);
    newFather.SetLocalPosition(Vector3f(5.0F, 0.0F, 0.0F));
    moving.SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F));
    // Reading the child's matrix fills the caches up the chain as well, as the two assertions
    // confirm. Without valid caches beforehand, the checks that the move drops them would prove
    // nothing.
    child.GetLocalToWorldMatrix();
    ASSERT_TRUE(moving.HasValidMatrixCache());
    ASSERT_TRUE(child.HasValidMatrixCache());

    StartLog();
    // Both flags are passed on purpose, to show that the links-only flag wins. Keeping the world
    // placement would have turned the local x of 1 into 1 - 5 = -4.
    ASSERT_TRUE(moving.SetParent(&newFather, kDisableTransformMessage | kWorldPositionStays));

    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(moving.GetParent(), &newFather);
    EXPECT_EQ(Children(newFather), std::vector<Transform*>{&moving});
    EXPECT_EQ(oldFather.GetChildrenCount(), 0);
    ExpectNearVector(moving.GetLocalPosition(), Vector3f(1.0F, 0.0F, 0.0F), 0.0F, "nothing recomputed");
    EXPECT_FALSE(moving.HasValidMatrixCache());
    EXPECT_FALSE(child.HasValidMatrixCache());
    // Element 12 is the x translation of the matrix. It adds up the new chain: 5 from New, 1 from
    // Moving and 0 from Child.
    ExpectNearVector(Vector3f(child.GetLocalToWorldMatrix()[12], 0.0F, 0.0F), Vector3f(6.0F, 0.0F, 0.0F), 1e-6F,
                     "the matrix follows the new father");
}

TEST_F(TransformHierarchy, DetachingToARootTellsOnlyTheOldFather)
{
    Transform& father = Node("Father");
    Transform& moving = Node("Moving");
    Under(father, moving);
    // Moving's local (1, 0, 0) is doubled and turned onto y, giving world (3, 0, 0) + (0, 2, 0) =
    // (3, 2, 0). With no father left, exactly that must become its local position, and the
    // father's scale of 2 its local scale.
    father.SetLocalTRS(Vector3f(3.0F, 0.0F, 0.0F), kQuarterTurnZ, Vector3f(2.0F, 2.0F, 2.0F));
    moving.SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F));
    const Vector3f worldBefore = moving.GetPosition();

    StartLog();
    // No flags are given, so this also pins the default, which keeps the world placement.
    ASSERT_TRUE(moving.SetParent(nullptr));

    EXPECT_EQ(moving.GetParent(), nullptr);
    EXPECT_EQ(father.GetChildrenCount(), 0);
    ExpectNearVector(moving.GetLocalPosition(), worldBefore, 1e-5F, "a root's local position is its world position");
    ExpectNearVector(moving.GetLocalScale(), Vector3f(2.0F, 2.0F, 2.0F), 1e-5F, "the inherited scale is kept");
    const std::vector<std::string> expected = {
        "Script Moving OnBeforeTransformParentChanged",
        ChangedLine("Moving", kParentChanged),
        "Script Moving OnTransformParentChanged",
        "Script Father OnTransformChildrenChanged",
    };
    EXPECT_EQ(Messages(), expected);
}

// The canvas module's record and restore calls, logged with what they saw.
std::vector<std::string>& CanvasCalls()
{
    // Static because the record and restore callbacks are plain functions that can capture nothing
    // from the test. It outlives a single test, so lines have to be cleared by whoever is done
    // with them.
    static std::vector<std::string> calls;
    return calls;
}

void RecordRect(Transform& transform, RectTransformReparentRecord& record)
{
    record.worldPosition = transform.GetPosition();
    // Arbitrary but distinct numbers: the width of 30 turning up again in the restore line shows
    // that the same record was carried from one call to the other.
    record.rect = Rectf(1.0F, 2.0F, 30.0F, 40.0F);
    Transform* father = transform.GetParent();
    CanvasCalls().push_back(std::string("record under ") + (father != nullptr ? father->GetName() : "none"));
}

void RestoreRect(Transform& transform, const RectTransformReparentRecord& record)
{
    Transform* father = transform.GetParent();
    // Writes the father, the recorded values and the number of message lines so far into one
    // string, so a single comparison covers the link order, the record's contents and the timing
    // against the change messages.
    CanvasCalls().push_back(std::string("restore under ") + (father != nullptr ? father->GetName() : "none") +
                            " width " + std::to_string(static_cast<int>(record.rect.width)) + " x " +
                            std::to_string(static_cast<int>(record.worldPosition.x)) + " after " +
                            std::to_string(MessageLines().size()) + " messages");
}

TEST_F(TransformHierarchy, ACanvasTransformRecordsAndRestoresItsRectangle)
{
    SetRectTransformReparentCalls(&RecordRect, &RestoreRect);
    // The class id asks for the canvas kind of transform in place of the plain one. Only a change
    // listener is added, no script forwarder, so the count of 0 messages in the restore line
    // speaks of change masks and not of the "before" script messages.
    GameObject& rectObject = MakeGameObject("Rect", true, FakeRectTransform::kClassID);
    AddComponent<ChangeListener>(rectObject);
    Transform& rect = TransformOf(rectObject);
    rect.SetLocalPosition(Vector3f(7.0F, 0.0F, 0.0F));
    Transform& plain = Node("Plain");
    Transform& father = Node("Father");
    father.SetLocalPosition(Vector3f(2.0F, 0.0F, 0.0F));

    StartLog();
    ASSERT_TRUE(rect.SetParent(&father, kWorldPositionStays));
    ASSERT_TRUE(plain.SetParent(&father, kWorldPositionStays));

    // Recorded before the links change, restored under the new father before
    // any change message goes out; a plain transform calls neither.
    const std::vector<std::string> expected = {"record under none", "restore under Father width 30 x 7 after 0 messages"};
    EXPECT_EQ(CanvasCalls(), expected);
    ExpectNearVector(rect.GetPosition(), Vector3f(7.0F, 0.0F, 0.0F), 1e-6F, "world position");

    // Without the canvas module the canvas transform re-parents like any other.
    SetRectTransformReparentCalls(nullptr, nullptr);
    // Emptied before the next move, so that the check after it sees only calls made without the
    // canvas functions set.
    CanvasCalls().clear();
    ASSERT_TRUE(rect.SetParent(nullptr, kWorldPositionStays));
    EXPECT_TRUE(CanvasCalls().empty());
    ExpectNearVector(rect.GetLocalPosition(), Vector3f(7.0F, 0.0F, 0.0F), 1e-6F, "world position kept");
}

// Damaged data can leave a transform without a game object below a father.
// Destroying the father's game object takes the rest of its hierarchy; the
// loose transform stays, as a root, with no link to the father that went.
TEST_F(TransformHierarchy, ALooseChildTransformStaysARootWhenItsFatherIsDestroyed)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Under(father, child);
    Transform& loose = Make<Transform>();
    // Both directions are written by hand, the father link here and the father's child entry on
    // the next line, to put together a pair that the destruction has to take apart.
    loose.GetParentLinkInternal() = &father;
    father.GetChildrenInternal().PushBack(LazyRef<Transform>(&loose));
    // Ids are taken while all three objects exist. After the destruction the references to the
    // father and the child must not be used, and looking up an id is the way to ask whether an
    // object is still alive.
    const InstanceID looseId = loose.GetInstanceID();
    const InstanceID childId = child.GetInstanceID();
    const InstanceID fatherId = father.GetInstanceID();

    DestroyObjectImmediate(&father.GetGameObject());

    EXPECT_EQ(FindLiveObject(fatherId), nullptr);
    EXPECT_EQ(FindLiveObject(childId), nullptr) << "the child with a game object goes with its father";
    ASSERT_EQ(FindLiveObject(looseId), &loose);
    EXPECT_EQ(loose.GetParentInstanceID(), 0);
    EXPECT_EQ(&loose.GetRoot(), &loose);
    // No game object owns this transform, so nothing else deletes it and the test has to do so
    // itself.
    DeleteObject(&loose);
}

// An asset's game object can keep a second transform, below a father outside
// the hierarchy its first one is in. Destroying that hierarchy deletes both,
// and the other father lists the second no longer.
TEST_F(TransformHierarchy, AFatherOutsideTheDestroyedHierarchyStopsListingASecondTransform)
{
    Transform& root = MakeNode("Root");
    Transform& elsewhere = MakeNode("Elsewhere");
    Transform& first = MakeNode("Both");
    Under(root, first);
    GameObject& both = first.GetGameObject();
    Transform& second = Make<Transform>();
    // Makes the second transform a component of the same game object, so it is deleted along with
    // it even though its father link leads into another tree.
    both.AppendComponentEntry(&second);
    second.GetParentLinkInternal() = &elsewhere;
    elsewhere.GetChildrenInternal().PushBack(LazyRef<Transform>(&second));
    const InstanceID secondId = second.GetInstanceID();

    DestroyObjectImmediate(&root.GetGameObject());

    EXPECT_EQ(FindLiveObject(secondId), nullptr) << "deleted with its game object";
    EXPECT_EQ(elsewhere.GetChildrenCount(), 0) << "no entry left for it";
}

// A Transform leaves only with its game object: destroying it directly is
// refused with one error whether or not the dependency checks are skipped,
// and the hierarchy through it is left whole.
TEST_F(TransformHierarchy, DestroyingATransformAloneIsRefusedAndKeepsTheHierarchy)
{
    // The message names the game object, so the text is tied to the node called "Middle" in the
    // loop below.
    const char* const refusal = "Can't destroy Transform component of 'Middle'. If you want to destroy the game object, "
                                "please call 'Destroy' on the game object instead. Destroying the transform component "
                                "is not allowed.";
    for (const int skipDependencies : {0, 1})
    {
        SCOPED_TRACE(skipDependencies);
        Transform& top = MakeNode("Top");
        Transform& middle = MakeNode("Middle");
        Transform& bottom = MakeNode("Bottom");
        ASSERT_TRUE(middle.SetParent(&top, kLocalPositionStays));
        ASSERT_TRUE(bottom.SetParent(&middle, kLocalPositionStays));
        middle.SetLocalPosition(Vector3f(0, 2, 0));
        const InstanceID middleId = middle.GetInstanceID();
        TestSupport::LogCapture capture;

        DestroyObjectImmediate(&middle, skipDependencies);

        // Comparing the whole list of errors checks the wording and that nothing else was
        // reported.
        EXPECT_EQ(capture.Errors(), std::vector<std::string>{refusal});
        ASSERT_EQ(FindLiveObject(middleId), &middle);
        EXPECT_EQ(middle.GetGameObject().GetTransform(), &middle);
        EXPECT_EQ(Children(top), std::vector<Transform*>{&middle});
        EXPECT_EQ(bottom.GetParent(), &middle);
        // Uses the hierarchy instead of only inspecting its links: the move of Top must still
        // reach Bottom through Middle, (1, 0, 0) + (0, 2, 0) = (1, 2, 0).
        top.SetLocalPosition(Vector3f(1, 0, 0));
        EXPECT_EQ(bottom.GetPosition(), Vector3f(1, 2, 0));
        DestroyObjectImmediate(&top.GetGameObject());
    }
}

// Removal is one-sided: the father's list loses the entry while the child goes on pointing at the
// father. The slots of the cases cover the end, the middle and the front of the list, and the
// remaining children must keep their order in each.
TEST_F(TransformHierarchy, RemoveFromParentKeepsTheFatherLink)
{
    struct Case
    {
        const char* name;
        int slot;
        bool notify;
    };
    const Case cases[] = {
        {"last child, notified", 2, true},
        {"middle child, notified", 1, true},
        {"first child, silent", 0, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& father = Node("Father");
        Transform* children[] = {&Node("A"), &Node("B"), &Node("C")};
        for (Transform* child : children)
            Under(father, *child);
        Transform& leaving = *children[test.slot];
        Transform& grandchild = Node("Grandchild");
        Under(leaving, grandchild);

        StartLog();
        leaving.RemoveFromParent(test.notify);

        std::vector<Transform*> expectedChildren;
        for (Transform* child : children)
            if (child != &leaving)
                expectedChildren.push_back(child);
        EXPECT_EQ(Children(father), expectedChildren);
        EXPECT_EQ(leaving.GetParent(), &father) << "the caller is about to destroy it";
        const std::string name = leaving.GetName();
        // Stays empty for the silent case. When notified, the lines are those of a move to another
        // father, without a new father to tell at the end.
        std::vector<std::string> expected;
        if (test.notify)
            expected = {
                "Script " + name + " OnBeforeTransformParentChanged",
                "Script Grandchild OnBeforeTransformParentChanged",
                ChangedLine(name.c_str(), kParentChanged),
                "Script " + name + " OnTransformParentChanged",
                ChangedLine("Grandchild", kParentChanged | kPositionChanged | kInheritedChange),
                "Script Grandchild OnTransformParentChanged",
                "Script Father OnTransformChildrenChanged",
            };
        EXPECT_EQ(Messages(), expected);

        // A second removal finds nothing to remove.
        leaving.RemoveFromParent(false);
        EXPECT_EQ(Children(father), expectedChildren);
    }
}

TEST_F(TransformHierarchy, RemoveFromParentAtARootDoesNothing)
{
    Transform& root = Node("Root");
    StartLog();
    // Notification is asked for, yet with no father there is nothing to leave and so nothing to
    // send.
    root.RemoveFromParent(true);
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TransformHierarchy, SetAsFirstSiblingMovesOnlyWhenThereIsSomewhereToGo)
{
    struct Case
    {
        const char* name;
        int siblings; // the father's children
        int moving;   // the index of the one asked to move, -1 for a root
        // Original indices in the order expected afterwards: {2, 0, 1} means S2 in front, followed
        // by S0 and S1, whose own order is unchanged.
        std::vector<int> order;
    };
    const Case cases[] = {
        {"last of three", 3, 2, {2, 0, 1}},
        {"middle of four", 4, 2, {2, 0, 1, 3}},
        {"already first", 3, 0, {0, 1, 2}},
        {"only child", 1, 0, {0}},
        {"a root", 2, -1, {0, 1}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& father = Node("Father");
        std::vector<Transform*> children;
        for (int i = 0; i < test.siblings; ++i)
        {
            children.push_back(&Node(("S" + std::to_string(i)).c_str()));
            Under(father, *children.back());
        }
        // For -1 the father itself is asked to move. It is a root and has no siblings, so its
        // children must stay as they are.
        Transform& moving = test.moving >= 0 ? *children[test.moving] : father;

        StartLog();
        moving.SetAsFirstSibling();

        std::vector<Transform*> expectedOrder;
        for (int index : test.order)
            expectedOrder.push_back(children[index]);
        EXPECT_EQ(Children(father), expectedOrder);
        // A child that moves ends up in front, so a first index other than 0 means that something
        // moved. The cases that stay put, the root among them, all begin with 0.
        const bool moved = test.order.front() != 0;
        std::vector<std::string> expected;
        // A move among siblings sends no "before" message, only the order mask and then the
        // "after" script message.
        if (moved)
            expected = {ChangedLine(moving.GetName(), kSiblingOrderChanged),
                        "Script " + std::string(moving.GetName()) + " OnTransformParentChanged"};
        EXPECT_EQ(Messages(), expected) << "no children-changed message either way";
    }
}

TEST_F(TransformHierarchy, ChildSlotsAndRemovingAChild)
{
    Transform& father = Node("Father");
    Transform& first = Node("First");
    Transform& second = Node("Second");
    Transform& stranger = Node("Stranger");
    Under(father, first);
    Under(father, second);

    EXPECT_EQ(father.FindChildSlot(&first), 0);
    EXPECT_EQ(father.FindChildSlot(&second), 1);
    // "Not found" is reported as the number of children, one past the last slot, and not as -1.
    // Callers have to compare with the count before they use the result as an index.
    EXPECT_EQ(father.FindChildSlot(&stranger), 2);
    EXPECT_EQ(father.FindChildSlot(nullptr), 2);

    // A transform that is not in the list gets the slot 2 here, which is past the end, so the
    // removal has to stop there and leave both entries.
    father.RemoveChild(&stranger);
    EXPECT_EQ(Children(father), (std::vector<Transform*>{&first, &second}));
    father.RemoveChild(&first);
    EXPECT_EQ(Children(father), std::vector<Transform*>{&second});
    // One child is left, so the answer for a transform no longer listed is now 1.
    EXPECT_EQ(father.FindChildSlot(&first), 1);
}

TEST_F(TransformHierarchy, RootDepthAndAncestry)
{
    Transform& root = Node("Root");
    Transform& middle = Node("Middle");
    Transform& leaf = Node("Leaf");
    Transform& aside = Node("Aside");
    Under(root, middle);
    Under(middle, leaf);
    Under(root, aside);

    struct Case
    {
        Transform* transform;
        Transform* root;
        int depth;
    };
    // Depth counts the fathers above a transform, so a root has depth 0, and siblings such as
    // Middle and Aside share one.
    const Case cases[] = {{&root, &root, 0}, {&middle, &root, 1}, {&leaf, &root, 2}, {&aside, &root, 1}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.transform->GetName());
        EXPECT_EQ(&test.transform->GetRoot(), test.root);
        EXPECT_EQ(test.transform->GetDepth(), test.depth);
        // A transform counts as a child of itself, so code that needs a strict descendant has to
        // rule out equality first.
        EXPECT_TRUE(test.transform->IsChildOf(*test.transform));
        EXPECT_TRUE(test.transform->IsChildOf(root));
    }
    EXPECT_TRUE(leaf.IsChildOf(middle));
    EXPECT_FALSE(middle.IsChildOf(leaf));
    EXPECT_FALSE(leaf.IsChildOf(aside));
    EXPECT_FALSE(root.IsChildOf(middle));
}

// Loaded data may close the father chain into a loop. The walks up the
// chain must still end, counting each transform of the loop once.
TEST_F(TransformHierarchy, WalksUpAFatherLoopEnd)
{
    struct Case
    {
        const char* name;
        int tail;  // transforms leading into the loop
        int loop;  // transforms on the loop
    };
    // With a tail of 2 and a loop of 3 the walk from the bottom goes N0, N1, N2, N3, N4 and then
    // meets N2 again. That is five different transforms, a depth of 4, and N4 as the root.
    const Case cases[] = {
        {"own father", 0, 1}, {"two", 0, 2}, {"three", 0, 3}, {"seven", 0, 7}, {"tail of two into three", 2, 3},
        {"tail of five into a self loop", 5, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // chain[0] is the bottom; each one's father is the next; the last
        // one's father is chain[tail], closing the loop.
        std::vector<Transform*> chain;
        for (int i = 0; i < test.tail + test.loop; ++i)
            chain.push_back(&Node(("N" + std::to_string(i)).c_str()));
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            LinkChildRaw(chain[i + 1]->GetGameObject(), chain[i]->GetGameObject(), false);
        // Written raw because SetParent would refuse to close the loop. For a loop of one and no
        // tail, the loop above links nothing and this line makes N0 its own father.
        LinkChildRaw(chain[test.tail]->GetGameObject(), chain.back()->GetGameObject(), false);
        Transform& outsider = Node("Outsider");

        Transform& bottom = *chain.front();
        const int distinct = test.tail + test.loop;
        EXPECT_EQ(bottom.GetDepth(), distinct - 1);
        EXPECT_EQ(&bottom.GetRoot(), chain.back()) << "the last one before the chain repeats";
        for (Transform* member : chain)
            EXPECT_TRUE(bottom.IsChildOf(*member)) << member->GetName();
        EXPECT_FALSE(bottom.IsChildOf(outsider));

        // The descendant check ends too: a member of the loop is its own
        // descendant's child, the outsider may join it.
        Transform& onLoop = *chain[test.tail];
        // The last transform of the chain is on the loop and so has `onLoop` among its fathers, or
        // is `onLoop` itself when the loop has one member. Either way the move must be refused.
        EXPECT_FALSE(onLoop.SetParent(chain.back(), kDisableTransformMessage));
        EXPECT_TRUE(outsider.SetParent(&onLoop, kDisableTransformMessage));
        // The walk passes the outsider and then each loop member once, loop + 1 transforms in all,
        // so the depth equals the size of the loop: 3 for a loop of three.
        EXPECT_EQ(outsider.GetDepth(), test.loop);

        // No world placement exists on a loop: joining one keeps the local
        // values, and says why.
        Transform& joining = Node("Joining");
        joining.SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
        TestSupport::LogCapture capture;
        EXPECT_TRUE(joining.SetParent(&onLoop, kWorldPositionStays));
        EXPECT_EQ(capture.CountMessage(kNoWorldOnALoop), 1u);
        ExpectNearVector(joining.GetLocalPosition(), Vector3f(1.0F, 2.0F, 3.0F), 0.0F, "local position");
    }
}

TEST_F(TransformHierarchy, MovingATransformOutOfALoadedLoopBreaksIt)
{
    for (int flags : {static_cast<int>(kLocalPositionStays), static_cast<int>(kWorldPositionStays)})
    {
        SCOPED_TRACE(flags);
        Transform& first = Node("First");
        Transform& second = Node("Second");
        Transform& third = Node("Third");
        Transform& outside = Node("Outside");
        // Set before the loop exists: a change notification runs down the subtree.
        first.SetLocalPosition(Vector3f(4.0F, 0.0F, 0.0F));
        // First is the father of Second, Second of Third, and Third of First. Taking First out
        // removes the link from Third and leaves the straight chain Outside > First > Second >
        // Third, which puts Third at depth 3.
        LinkChildRaw(first.GetGameObject(), second.GetGameObject(), false);
        LinkChildRaw(second.GetGameObject(), third.GetGameObject(), false);
        LinkChildRaw(third.GetGameObject(), first.GetGameObject(), false);

        TestSupport::LogCapture capture;
        StartLog();
        ASSERT_TRUE(first.SetParent(&outside, flags));

        EXPECT_EQ(&third.GetRoot(), &outside);
        EXPECT_EQ(third.GetDepth(), 3);
        EXPECT_EQ(third.GetChildrenCount(), 0);
        ExpectNearVector(first.GetLocalPosition(), Vector3f(4.0F, 0.0F, 0.0F), 0.0F, "local values kept");
        // Only the move that asked to keep the world placement has something to report. The local
        // values are kept with both flags, so the flag changes the log and not the result.
        EXPECT_EQ(capture.CountMessage(kNoWorldOnALoop), flags == kWorldPositionStays ? 1u : 0u);
        // Each member is told once that its father chain changes.
        for (const char* name : {"First", "Second", "Third"})
            EXPECT_EQ(SceneLogStartingWith(std::string("Script ") + name + " OnBeforeTransformParentChanged").size(), 1u)
                << name;
    }
}

// A script can build a chain far deeper than a stack frame per level allows
// (SetParent in a loop): every walk down it must be a loop too.
TEST_F(TransformHierarchy, ATwoHundredThousandDeepChainIsMovedReparentedAndToldToTheBottom)
{
    const int kDepth = 200000;
    // Every level adds 1 to y, so the deepest transform stands at y = 200000 with the root's own 1
    // included. Whole numbers of this size are exact in a float, which is why the positions below
    // can be compared with ==.
    const std::vector<Transform*> chain =
        MakeChain(kDepth, [](int, Vector3f& position, Quaternionf& rotation, Vector3f& scale) {
            position = Vector3f(0, 1, 0);
            rotation = Quaternionf::Identity();
            scale = Vector3f::one;
        });
    Transform& root = *chain.front();
    Transform& deepest = *chain.back();
    // Nothing but the bottom listens, so a single expected line proves that the walk got through
    // all the levels and that no transform on the way logged anything.
    AddComponent<ChangeListener>(deepest.GetGameObject());
    AddComponent<RecordingScriptForwarder>(deepest.GetGameObject()).label = "Deepest";
    root.SendPendingTransformChanges();
    ASSERT_TRUE(deepest.HasChangeInterest());

    StartLog();
    root.SetLocalPosition(Vector3f(3, 1, 0));
    EXPECT_EQ(Messages(), (std::vector<std::string>{ChangedLine("level199999", kPositionChanged | kInheritedChange)}));
    EXPECT_FALSE(deepest.HasValidMatrixCache());
    EXPECT_EQ(deepest.GetPosition(), Vector3f(3, kDepth, 0));

    // The quiet walk of pending moves (the animation's), down the whole chain
    // from a move of the root or to the only move at the bottom: it gives up
    // on the listener there untouched, and without one it drops every cache.
    struct QuietCase
    {
        Transform* moved;
        bool listening;
        // Each case adds 1 to x somewhere on the chain and the moves are not undone, so the values
        // run on from 3 to 4, 5, 6 and 7. Reordering or removing a case changes what the later
        // ones must expect.
        Vector3f deepestAfter;
    };
    const QuietCase quietCases[] = {
        {&root, true, Vector3f(4, kDepth, 0)},
        {&deepest, true, Vector3f(5, kDepth, 0)},
        {&root, false, Vector3f(6, kDepth, 0)},
        {&deepest, false, Vector3f(7, kDepth, 0)},
    };
    for (const QuietCase& c : quietCases)
    {
        const std::string what = std::string(c.moved == &root ? "root" : "deepest") +
                                 (c.listening ? " moved, listened to" : " moved, unheard");
        deepest.SetChangeInterestInternal(c.listening ? 8 : 0);
        // Fills the caches again before each case, since the check on whether they survive the
        // quiet walk is meaningless if they were already empty.
        deepest.GetLocalToWorldMatrix();
        c.moved->SetLocalPositionPending(c.moved->GetLocalPosition() + Vector3f(1, 0, 0));
        StartLog();
        // True means the walk did the whole job itself. False means it met a listener, and then
        // the pending mask and the caches must be just as they were before the call.
        EXPECT_EQ(root.SendPendingTransformChangesUnheard(), !c.listening) << what;
        EXPECT_TRUE(Messages().empty()) << what;
        EXPECT_EQ(c.moved->GetPendingMask(), c.listening ? kPositionChanged : 0) << what;
        EXPECT_EQ(deepest.HasValidMatrixCache(), c.listening) << what;
        // The ordinary walk delivers what the quiet one left pending. In the unheard cases nothing
        // is left, so no line is expected.
        root.SendPendingTransformChanges();
        // The bottom sees a move of the root as inherited, but its own move comes without that
        // bit.
        const int told = c.moved == &root ? kPositionChanged | kInheritedChange : kPositionChanged;
        EXPECT_EQ(Messages(), c.listening ? std::vector<std::string>{ChangedLine("level199999", told)}
                                          : std::vector<std::string>{})
            << what;
        EXPECT_EQ(deepest.GetPosition(), c.deepestAfter) << what;
    }
    // Undoes the cases, which left the root at x = 5 and the deepest transform at a local x of 2,
    // so that the part below starts from x = 3 and a listening bottom again.
    deepest.SetChangeInterestInternal(8);
    root.SetLocalPosition(Vector3f(3, 1, 0));
    deepest.SetLocalPosition(Vector3f(0, 1, 0));

    // What a father change tells the subtree before the move, then the move
    // itself, local values kept; the change notice after it also runs the
    // activation pass, which is not what is looked at here.
    Transform& other = MakeNode("Other");
    other.SetLocalPosition(Vector3f(10, 0, 0));
    StartLog();
    // Called on its own so the walk down can be checked apart from the move. The true result means
    // that the change may go ahead.
    ASSERT_TRUE(chain[1]->SendBeforeParentChanged());
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Script Deepest OnBeforeTransformParentChanged"}));
    // Besides checking the position, this fills the caches that the move must then drop all the
    // way to the bottom.
    EXPECT_EQ(deepest.GetLocalToWorldMatrix().GetPosition(), Vector3f(3, kDepth, 0));
    ASSERT_TRUE(chain[1]->SetParent(&other, kLocalPositionStays | kDisableTransformMessage));
    EXPECT_EQ(chain[1]->GetParent(), &other);
    EXPECT_EQ(root.GetChildrenCount(), 0);
    EXPECT_FALSE(deepest.HasValidMatrixCache());
    // The root's level is gone from the sum and Other stands at y = 0, so 199999 levels remain,
    // with x taken from Other's 10.
    EXPECT_EQ(deepest.GetPosition(), Vector3f(10, kDepth - 1, 0));

    StartLog();
    MessageData data;
    // Sent from the new father, so the message has to cross the link just made and every level
    // below it. Other itself has no forwarder and adds no line.
    other.SendMessageToHierarchy(kOnTransformChildrenChanged, data);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Script Deepest OnTransformChildrenChanged"}));
}
} // namespace
