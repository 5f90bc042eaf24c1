/*
 * Feeds transforms damaged values and damaged father/child links, calls CheckConsistency on them
 * and verifies what it mended and what it logged. The damage goes in either as raw floats through
 * ReadObjectData or as one side of a link written through the internal accessors, so father and
 * list can disagree. The tests about links start a log capture once the damage is in place and
 * before the check, then compare errors in order together with the id of the object each one
 * names.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/TransferOptions.h"

namespace
{
// The four messages are compared as whole strings, so a change of wording in the check has to be
// made here as well.
const char* const kCannotLoad = "CheckConsistency: Transform child can't be loaded";
const char* const kOtherParent = "CheckConsistency: Transform child has another parent";
const char* const kExtraneous =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
const char* const kCycle = "CheckConsistency: Transform hierarchy has a cycle; detached from its parent";

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Rotation x, y, z, w, position x, y, z, scale x, y, z: the stored order.
typedef std::vector<float> StoredFloats;

class TransformConsistency : public SceneTest
{
protected:
    static Transform& Node(const char* name) { return TransformOf(MakeGameObject(name, false)); }

    // Reads the ten values as a file would hand them over.
    static void Load(Transform& transform, const StoredFloats& values)
    {
        // Ten floats give 40 bytes. The links are skipped by the option passed to ReadBytes, so
        // these values are all the buffer holds. A failed ASSERT here returns from Load only, and
        // the calling test carries on.
        std::vector<uint8_t> bytes(values.size() * sizeof(float));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks,
                              [&](BinaryReadTransfer& transfer) { transform.ReadObjectData(transfer); }));
    }

    // Returns the values in the same order Load takes them, so index i means the same member on
    // both sides of a comparison.
    static StoredFloats Stored(const Transform& transform)
    {
        const Quaternionf& r = transform.GetLocalRotation();
        const Vector3f& p = transform.GetLocalPosition();
        const Vector3f& s = transform.GetLocalScale();
        return {r.x, r.y, r.z, r.w, p.x, p.y, p.z, s.x, s.y, s.z};
    }

    // A pointer in the result can be null when an entry does not resolve, so callers that may meet
    // such entries test for it.
    static std::vector<Transform*> Children(Transform& father)
    {
        std::vector<Transform*> children;
        for (int i = 0; i < father.GetChildrenCount(); ++i)
            children.push_back(father.GetChild(i));
        return children;
    }

    // Writes the father's list only. The child's own father link stays as it was, which lets a
    // test list a child twice or under a transform that is not its father.
    static void AddEntry(Transform& father, Transform* child)
    {
        father.GetChildrenInternal().PushBack(LazyRef<Transform>(child));
    }
    // Stores just an id, so an entry can name nothing at all or an object of the wrong type.
    static void AddLazyEntry(Transform& father, InstanceID id)
    {
        LazyRef<Transform> entry;
        entry.SetInstanceIDLazy(id);
        father.GetChildrenInternal().PushBack(entry);
    }

    // The consistency errors logged, in order, each with its context.
    static std::vector<std::pair<std::string, InstanceID>> ConsistencyErrors(const TestSupport::LogCapture& capture)
    {
        std::vector<std::pair<std::string, InstanceID>> errors;
        // rfind with position 0 matches only at the start of the message, so errors from elsewhere
        // do not disturb the comparison.
        for (const TestSupport::LoggedEntry& entry : capture.Entries())
            if (entry.mode == kLogModeError && entry.message.rfind("CheckConsistency", 0) == 0)
                errors.emplace_back(entry.message, entry.instanceId);
        return errors;
    }

    // The links agree with each other: a transform is listed once by its
    // father, and every listed child names its lister as father.
    static void ExpectLinksAgree(const std::vector<Transform*>& transforms)
    {
        for (Transform* transform : transforms)
        {
            SCOPED_TRACE(transform->GetName());
            if (Transform* father = transform->GetParent())
            {
                // Counting instead of searching catches both faults: 0 means the father does not
                // list the transform, 2 or more means duplicate entries.
                int listed = 0;
                for (Transform* sibling : Children(*father))
                    listed += sibling == transform ? 1 : 0;
                EXPECT_EQ(listed, 1);
            }
            for (Transform* child : Children(*transform))
            {
                // ASSERT rather than EXPECT, because the next line dereferences the child.
                ASSERT_NE(child, nullptr);
                EXPECT_EQ(child->GetParent(), transform);
            }
            EXPECT_EQ(transform->GetRoot().GetParent(), nullptr) << "no loop left above it";
        }
    }
};

TEST_F(TransformConsistency, NonFiniteValuesBecomeZero)
{
    // The rotation already has length 1 and no value is 0, so damage to a position or scale member
    // leaves the rotation unchanged and a zeroed member stands out.
    const StoredFloats base = {0.5F, 0.5F, 0.5F, 0.5F, 4.0F, 5.0F, 6.0F, 2.0F, 3.0F, 4.0F};
    for (float bad : {kNaN, kInfinity, -kInfinity})
    {
        for (size_t index = 0; index < base.size(); ++index)
        {
            SCOPED_TRACE("value " + std::to_string(bad) + " at " + std::to_string(index));
            Transform& transform = Node("Loaded");
            StoredFloats loaded = base;
            loaded[index] = bad;
            Load(transform, loaded);

            transform.CheckConsistency();

            StoredFloats expected = base;
            // With index 0 damaged the rotation becomes 0, 0.5, 0.5, 0.5. Its length is about
            // 0.866, so the other three are expected as about 0.577. From index 4 on the length
            // stays 1 and the division changes nothing.
            expected[index] = 0.0F;
            // The rotation is normalised after the repair.
            const float length = std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] +
                                           expected[2] * expected[2] + expected[3] * expected[3]);
            for (int i = 0; i < 4; ++i)
                expected[i] /= length;
            const StoredFloats actual = Stored(transform);
            // EXPECT_NEAR also fails when the actual value is NaN, so a value left unrepaired
            // cannot pass.
            for (size_t i = 0; i < base.size(); ++i)
                EXPECT_NEAR(actual[i], expected[i], 1e-6F) << "value " << i;
        }
    }
}

TEST_F(TransformConsistency, ALoadedNaNPositionBecomesZero)
{
    Transform& transform = Node("Loaded");
    Load(transform, {0.0F, 0.0F, 0.0F, 1.0F, kNaN, 1.0F, 2.0F, 1.0F, 1.0F, 1.0F});
    transform.CheckConsistency();
    EXPECT_EQ(transform.GetLocalPosition().x, 0.0F);
    EXPECT_EQ(transform.GetLocalPosition().y, 1.0F);
    EXPECT_EQ(transform.GetLocalPosition().z, 2.0F);
}

TEST_F(TransformConsistency, TheRotationIsNormalisedAndTheScaleReclassified)
{
    struct Case
    {
        const char* name;
        Quaternionf loaded;
        Quaternionf expected;
    };
    // The lengths 1e-6 and 3e-5 lie on either side of the cut-off below which a rotation is
    // replaced by identity instead of being scaled up. Four NaNs are zeroed first and so end like
    // the zero case.
    const Case cases[] = {
        {"long", Quaternionf(0.0F, 0.0F, 0.0F, 2.0F), Quaternionf(0.0F, 0.0F, 0.0F, 1.0F)},
        {"zero", Quaternionf(0.0F, 0.0F, 0.0F, 0.0F), Quaternionf::Identity()},
        {"too short", Quaternionf(1e-6F, 0.0F, 0.0F, 0.0F), Quaternionf::Identity()},
        {"NaN everywhere", Quaternionf(kNaN, kNaN, kNaN, kNaN), Quaternionf::Identity()},
        {"short but long enough", Quaternionf(0.0F, 3e-5F, 0.0F, 0.0F), Quaternionf(0.0F, 1.0F, 0.0F, 0.0F)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& transform = Node("Loaded");
        const Quaternionf& q = test.loaded;
        Load(transform, {q.x, q.y, q.z, q.w, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F});
        transform.CheckConsistency();
        EXPECT_TRUE(CompareApproximately(transform.GetLocalRotation(), test.expected, 1e-6F));
    }

    // A negative scale with an infinite member: the repaired scale has a
    // zero and no longer an odd number of negative members.
    Transform& scaled = Node("Scaled");
    // Three negative members before the repair; zeroing the infinite one leaves two.
    Load(scaled, {0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, -kInfinity, -1.0F, -1.0F});
    // Pins the type the load itself produced, so the comparison below shows that the check
    // computed it anew.
    ASSERT_EQ(scaled.GetLocalScaleType(), 6);
    scaled.CheckConsistency();
    // The expected type comes from setting the repaired scale the ordinary way, not from a second
    // fixed number.
    Transform& reference = Node("Reference");
    reference.SetLocalScale(Vector3f(0.0F, -1.0F, -1.0F));
    EXPECT_EQ(scaled.GetLocalScaleType(), reference.GetLocalScaleType());
}

TEST_F(TransformConsistency, ChildrenListsAreRepaired)
{
    struct Case
    {
        const char* name;
        // Entries of the father's list: a child name, "-" for a null entry,
        // "?" for an id that names nothing, "!" for an id of a game object.
        std::vector<std::string> entries;
        std::vector<std::string> kept;
        // Expected errors: message and the name of the context ("F" = the father).
        std::vector<std::pair<const char*, std::string>> errors;
    };
    // Entries are handled front to back, and extra links are reported once per child, at the entry
    // that is kept. In "everything at once" the error for C therefore comes before the one for the
    // second O, although C's duplicate stands after it. Entries of another father's child are
    // reported each time they occur.
    const Case cases[] = {
        {"the same child three times", {"C", "C", "C"}, {"C"}, {{kExtraneous, "C"}}},
        {"two children, interleaved", {"C", "D", "C", "D", "C"}, {"C", "D"}, {{kExtraneous, "C"}, {kExtraneous, "D"}}},
        {"a child of another father", {"C", "O", "D"}, {"C", "D"}, {{kOtherParent, "O"}}},
        {"entries that cannot be loaded, one after the other",
         {"-", "?", "!", "C"},
         {"C"},
         {{kCannotLoad, "F"}, {kCannotLoad, "F"}, {kCannotLoad, "F"}}},
        {"everything at once",
         {"?", "O", "C", "O", "C"},
         {"C"},
         {{kCannotLoad, "F"}, {kOtherParent, "O"}, {kExtraneous, "C"}, {kOtherParent, "O"}}},
        {"nothing wrong", {"C", "D"}, {"C", "D"}, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Transform& father = Node("F");
        Transform& c = Node("C");
        Transform& d = Node("D");
        Transform& o = Node("O");
        Transform& otherFather = Node("OtherFather");
        // C and D name F as father from the start, listed or not. Where a case leaves D out, it is
        // not expected in the result: checking the father mends only the entries present.
        c.GetParentLinkInternal() = &father;
        d.GetParentLinkInternal() = &father;
        // O is linked on both sides to its real father, so only F's entry for it is wrong.
        LinkChildRaw(otherFather.GetGameObject(), o.GetGameObject(), false);
        GameObject& notATransform = MakeGameObject("NotATransform", false);
        for (const std::string& entry : test.entries)
        {
            if (entry == "-")
                AddEntry(father, nullptr);
            else if (entry == "?")
                AddLazyEntry(father, 0x7FFFFFF0);
            else if (entry == "!")
                AddLazyEntry(father, notATransform.GetInstanceID());
            else
                AddEntry(father, entry == "C" ? &c : entry == "D" ? &d : &o);
        }

        TestSupport::LogCapture capture;
        father.CheckConsistency();

        std::vector<std::string> kept;
        for (Transform* child : Children(father))
            kept.push_back(child != nullptr ? child->GetName() : "null");
        EXPECT_EQ(kept, test.kept);
        std::vector<std::pair<std::string, InstanceID>> expectedErrors;
        for (const auto& [message, context] : test.errors)
        {
            // An entry that cannot be loaded has no child to name, so its error carries the
            // father's id.
            const Transform& contextTransform = context == "F" ? father : context == "C" ? c : context == "D" ? d : o;
            expectedErrors.emplace_back(message, contextTransform.GetInstanceID());
        }
        EXPECT_EQ(ConsistencyErrors(capture), expectedErrors);
        EXPECT_EQ(Children(otherFather), std::vector<Transform*>{&o}) << "the other father keeps its child";
    }
}

TEST_F(TransformConsistency, AChildMissingFromItsFathersListIsAppended)
{
    Transform& father = Node("F");
    Transform& first = Node("First");
    Transform& missing = Node("Missing");
    LinkChildRaw(father.GetGameObject(), first.GetGameObject(), false);
    // Only the child's side is written. The child's own check has to add the entry, behind First
    // and without logging an error.
    missing.GetParentLinkInternal() = &father;

    TestSupport::LogCapture capture;
    missing.CheckConsistency();
    // First is already listed, so its check must not add a second entry.
    first.CheckConsistency();

    EXPECT_EQ(Children(father), (std::vector<Transform*>{&first, &missing}));
    EXPECT_TRUE(ConsistencyErrors(capture).empty());

    // A father that cannot be loaded is left as it is.
    Transform& orphan = Node("Orphan");
    orphan.GetParentLinkInternal().SetInstanceIDLazy(0x7FFFFFF0);
    orphan.CheckConsistency();
    EXPECT_EQ(orphan.GetParent(), nullptr);
}

TEST_F(TransformConsistency, AFatherLoopIsBrokenOnce)
{
    struct Case
    {
        const char* name;
        int tail; // transforms leading into the loop
        int loop; // transforms on the loop
    };
    const Case cases[] = {
        {"its own father", 0, 1},
        {"two fathers of each other", 0, 2},
        {"three", 0, 3},
        {"a long loop", 0, 3000},
        {"a tail of two into a loop of three", 2, 3},
        {"a tail into a self loop", 1, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // chain[0] is the bottom; each one's father is the next; the last
        // one's father is chain[tail], which closes the loop.
        std::vector<Transform*> chain;
        // The temporary string lives until the end of the full expression, so the pointer stays
        // valid during the call.
        for (int i = 0; i < test.tail + test.loop; ++i)
            chain.push_back(&Node(("N" + std::to_string(i)).c_str()));
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            LinkChildRaw(chain[i + 1]->GetGameObject(), chain[i]->GetGameObject(), false);
        // With a tail of 2 and a loop of 3, N4 gets N2 as father, and N2 then lists both N1 and
        // N4. After the repair N2 must list only N1.
        LinkChildRaw(chain[test.tail]->GetGameObject(), chain.back()->GetGameObject(), false);

        // Checked in load order, the bottom first.
        TestSupport::LogCapture capture;
        // The check of chain[0] already climbs through the whole tail and loop, so it breaks the
        // loop at the last transform. The later checks must find nothing more to report, hence the
        // single expected error.
        for (Transform* transform : chain)
            transform->CheckConsistency();

        const std::vector<std::pair<std::string, InstanceID>> expected = {{kCycle, chain.back()->GetInstanceID()}};
        EXPECT_EQ(ConsistencyErrors(capture), expected);
        EXPECT_EQ(chain.back()->GetParent(), nullptr) << "the transform that closed the loop is a root";
        EXPECT_EQ(&chain.front()->GetRoot(), chain.back());
        // For the five transforms of that case the bottom is 4 steps below the new root.
        EXPECT_EQ(chain.front()->GetDepth(), static_cast<int>(chain.size()) - 1);
        ExpectLinksAgree(chain);
    }
}

TEST_F(TransformConsistency, AFatherLoopFoundFromInsideIsBrokenWhereItCloses)
{
    // A's father is B, B's father is C, C's father is A; checking B first
    // walks B, C, A and comes round at B: A closes the loop.
    Transform& a = Node("A");
    Transform& b = Node("B");
    Transform& c = Node("C");
    // LinkChildRaw takes the father first, then the child.
    LinkChildRaw(b.GetGameObject(), a.GetGameObject(), false);
    LinkChildRaw(c.GetGameObject(), b.GetGameObject(), false);
    LinkChildRaw(a.GetGameObject(), c.GetGameObject(), false);

    TestSupport::LogCapture capture;
    b.CheckConsistency();
    a.CheckConsistency();
    c.CheckConsistency();

    EXPECT_EQ(capture.CountMessage(kCycle), 1u);
    EXPECT_EQ(a.GetParent(), nullptr);
    // Only the link from A up to B is cut: B's list loses A, while A still lists C and C still
    // lists B, which leaves the chain A, C, B from the root down.
    EXPECT_EQ(Children(a), std::vector<Transform*>{&c});
    EXPECT_EQ(Children(b), std::vector<Transform*>{});
    ExpectLinksAgree({&a, &b, &c});
}
} // namespace
