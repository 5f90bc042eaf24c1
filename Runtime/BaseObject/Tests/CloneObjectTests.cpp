/*
 * Clones hand-built scenes and assets and compares each copy with its source by name, hierarchy,
 * component classes, references and number of live objects. The remap table is tested first on its
 * own, because it pairs a source id with the id of its clone, and references inside the copied set
 * are redirected by such pairs. Further fixtures build on the basic one: one adds a script class
 * whose binder destroys sources in the middle of a copy, another adds classes whose data is too
 * large to write. The awake hook and the script binder are global state, so they have to be reset
 * after use.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/CloneObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/TestSupport/CloneTestClasses.h"
#include "Runtime/BaseObject/TestSupport/LiveObjectSnapshot.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/UnbackedAddressRange.h"

namespace
{
class CloneTest : public SceneTest
{
protected:
    // Fixtures that derive from this one override it again and must call it first, otherwise the
    // classes used by the clone tests are not registered.
    void RegisterExtraClassCallbacks() override
    {
        RegisterCloneTestClassCallbacks();
        Behaviour::RegisterClassCallbacks();
    }

    void TearDown() override
    {
        // Tests install hooks that capture their own local variables by reference. Those are gone
        // once the test body has returned, so the hook has to be dropped before the scene is torn
        // down, in case something is awoken there.
        HolderAwakeHook() = nullptr;
        SetCloneScriptBinder(nullptr);
        SceneTest::TearDown();
    }

    // Children are appended in the order of the calls, which the name lists in the tests rely on.
    // The child is returned so that a deeper level can be built from it.
    static GameObject& Child(GameObject& parent, const char* name)
    {
        GameObject& child = MakeGameObject(name);
        LinkChildRaw(parent, child);
        return child;
    }

    // CloneObject returns the counterpart of what it was given, so a cloned component has to be
    // led back to its game object before the hierarchy can be checked. Pass a game object or an
    // attached component; an asset has neither.
    static GameObject& GameObjectOf(Object* object)
    {
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
            return *gameObject;
        Component* component = CastToComponent(object);
        EXPECT_NE(component, nullptr);
        return component->GetGameObject();
    }

    // Lists direct children in sibling order, so comparing two lists checks the order as well as
    // the set. Grandchildren need a second call.
    static std::vector<std::string> ChildNames(GameObject& gameObject)
    {
        std::vector<std::string> names;
        Transform& transform = TransformOf(gameObject);
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            names.push_back(transform.GetChild(i)->GetGameObject().GetName());
        return names;
    }

    // Keeps the order of the components, so a copy that holds the right classes in another order
    // is told apart from the source.
    static std::vector<ClassID> ComponentClasses(GameObject& gameObject)
    {
        std::vector<ClassID> classes;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            classes.push_back(gameObject.GetComponentAtIndex(i)->GetClassID());
        return classes;
    }
};

// A scene  A { B { D }, C }  with a reference holder on A and a recorder on D.
struct SmallScene
{
    GameObject* a;
    GameObject* b;
    GameObject* c;
    GameObject* d;
    ReferenceHolder* holder;
};
} // namespace

TEST(TempRemapTableTest, KeepsPairsSortedByUniqueSourceIdAndAnswersThroughTheFunctor)
{
    TempRemapTable table;
    // The source -20 comes twice, with the clones -100 and -106. The second pair must be dropped,
    // which leaves four pairs.
    const std::pair<InstanceID, InstanceID> inserts[] = {{-20, -100}, {40, -102}, {-8, -104}, {-20, -106}, {2, -108}};
    for (const auto& insert : inserts)
        table.Insert(insert.first, insert.second);

    std::vector<std::pair<InstanceID, InstanceID>> stored(table.begin(), table.end());
    const std::vector<std::pair<InstanceID, InstanceID>> expected = {{-20, -100}, {-8, -104}, {2, -108}, {40, -102}};
    EXPECT_EQ(stored, expected) << "sorted by source id; a repeated source keeps its first clone";

    RemapFunctorTempRemapTable functor(table);
    // A source without a pair is answered with its own id: -6 and 42 stay as they are, and 0 stays
    // 0, so an empty reference remains empty.
    const std::pair<InstanceID, InstanceID> answers[] = {{-20, -100}, {40, -102}, {2, -108}, {-6, -6}, {0, 0}, {42, 42}};
    for (const auto& answer : answers)
        EXPECT_EQ(functor.ProduceId(answer.first, 0), answer.second) << "source " << answer.first;
}

namespace
{
// Pairs enough that a table moving its pairs on every insert takes many
// seconds under the sanitizers, while hashing them takes a small fraction
// of the bound.
const int kRemapTableScalingPairs = 100000;
const double kRemapTableScalingSecondsAllowed = 2.0;
} // namespace

TEST(TempRemapTableTest, ManyPairsInsertedNewestSourceFirstAreTakenInTimeAndIteratedSorted)
{
    // Run-time ids fall as objects are made, so a clone inserts its sources
    // from the highest id down, each looked up first, as the hierarchy copy does.
    TempRemapTable table;
    const int half = kRemapTableScalingPairs / 2;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRemapTableScalingPairs; ++i)
    {
        // Sources are the even numbers from 0 down to -199998, and a clone is its source less one:
        // i = 3 inserts -6 with -7. No clone id is therefore also a source id.
        const InstanceID source = -2 * i;
        if (!table.Contains(source))
            table.Insert(source, -2 * i - 1);
        // Iterating halfway orders the pairs so far; later ones join the order.
        if (i == half)
        {
            // Half the pairs are still to come after this pass, so a table that sorts once and
            // then takes itself for sorted would fail the order check at the end.
            EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
        }
    }
    // Source -100000 already has the clone -100001. The 7 must be ignored even though the table
    // was iterated, and so put in order, in between.
    table.Insert(-2 * half, 7);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kRemapTableScalingSecondsAllowed) << kRemapTableScalingPairs << " pairs";

    ASSERT_EQ(table.Size(), static_cast<size_t>(kRemapTableScalingPairs));
    int misplaced = 0;
    // The lowest source is the last one inserted, -199998. The walk expects steps of 2 from there
    // up to 0.
    InstanceID expectedSource = -2 * (kRemapTableScalingPairs - 1);
    for (const TempRemapTable::Pair& pair : table)
    {
        // Misplaced pairs are counted and reported once, because an expectation inside the loop
        // could print up to 100000 failures.
        if (pair.first != expectedSource || pair.second != expectedSource - 1)
            ++misplaced;
        expectedSource += 2;
    }
    EXPECT_EQ(misplaced, 0) << "pairs out of source order or with another clone";
    RemapFunctorTempRemapTable functor(table);
    EXPECT_EQ(functor.ProduceId(-2 * half, 0), -2 * half - 1) << "a repeated source keeps its first clone";
    // -3 is in the table as the clone of -2 but not as a source, so it must come back unchanged. A
    // lookup that also matched the second half of a pair would fail here.
    EXPECT_EQ(functor.ProduceId(-3, 0), -3);
}

TEST_F(CloneTest, CloningAComponentCopiesItsWholeGameObjectAndTransformSubtree)
{
    GameObject& a = MakeGameObject("A");
    // The source handed to CloneObject is this component and not the game object, yet the whole of
    // A and what hangs below it has to be copied.
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);
    GameObject& b = Child(a, "B");
    Child(a, "C");
    GameObject& d = Child(b, "D");
    AddRecorder(d);

    Object* clone = CloneObject(&holder);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), ReferenceHolder::kClassID);
    EXPECT_NE(clone, &holder);

    GameObject& aClone = GameObjectOf(clone);
    EXPECT_NE(&aClone, &a);
    EXPECT_STREQ(aClone.GetName(), "A(Clone)");
    // Compares classes and order at once. The loop after it makes sure that the copied components
    // belong to the copied game object and have not kept their link to A.
    EXPECT_EQ(ComponentClasses(aClone), ComponentClasses(a));
    for (int i = 0; i < aClone.GetComponentCount(); ++i)
        EXPECT_EQ(&aClone.GetComponentAtIndex(i)->GetGameObject(), &aClone) << "component " << i;

    Transform& aCloneTransform = TransformOf(aClone);
    EXPECT_EQ(aCloneTransform.GetParent(), nullptr);
    // The children keep their plain names; the suffix goes to the root of the copy alone.
    EXPECT_EQ(ChildNames(aClone), (std::vector<std::string>{"B", "C"}));
    GameObject& bClone = aCloneTransform.GetChild(0)->GetGameObject();
    EXPECT_NE(&bClone, &b);
    EXPECT_EQ(TransformOf(bClone).GetParent(), &aCloneTransform);
    EXPECT_EQ(ChildNames(bClone), (std::vector<std::string>{"D"}));
    GameObject& dClone = TransformOf(bClone).GetChild(0)->GetGameObject();
    EXPECT_NE(&dClone, &d);
    EXPECT_EQ(ComponentClasses(dClone), ComponentClasses(d));

    // The source is left as it was.
    EXPECT_STREQ(a.GetName(), "A");
    // A copy that moved children over instead of duplicating them would leave A or B without them.
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"D"}));
    EXPECT_EQ(&TransformOf(d).GetParent()->GetGameObject(), &b);
}

TEST_F(CloneTest, CloningAChildGivesARootCopyOfItsSubtree)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = Child(a, "B");
    Child(b, "D");
    // The local position is copied as it stands although the clone has no parent, so the clone of
    // B sits at (1, 2, 3) as a root.
    TransformOf(b).SetLocalPosition(Vector3f(1, 2, 3));
    const size_t objectsBefore = InstanceIdTable::Size();

    Object* clone = CloneObject(&b);
    ASSERT_NE(clone, nullptr);
    GameObject& bClone = GameObjectOf(clone);
    // A game object as the source gives back a game object, where a component gives back a
    // component.
    EXPECT_EQ(clone, &bClone);
    EXPECT_STREQ(bClone.GetName(), "B(Clone)");
    EXPECT_EQ(TransformOf(bClone).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(bClone).GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(ChildNames(bClone), (std::vector<std::string>{"D"}));
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"B"}));
    // Two game objects with a transform each.
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore + 4);
}

// A reference is redirected when its target was copied too. A target outside the copied set keeps
// its id, so the clone shares it with the source.
TEST_F(CloneTest, ReferencesIntoTheClonedSetPointAtTheCopiesAndOthersStay)
{
    GameObject& a = MakeGameObject("A");
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);
    GameObject& b = Child(a, "B");
    GameObject& d = Child(b, "D");
    ReferenceHolder& inner = AddComponent<ReferenceHolder>(d);
    GameObject& outsider = MakeGameObject("Outside");
    FakeMaterial& material = Make<FakeMaterial>();

    // Each reference and whether it lies inside the cloned set.
    struct Case
    {
        Object* target;
        bool inside;
    };
    // The four inside targets must come first and in the same order as expectedInside below, since
    // one index is used for both arrays.
    const Case cases[] = {
        {&b, true},      {&TransformOf(d), true}, {&holder, true}, {&inner, true},
        {&material, false}, {&outsider, false}, {&TransformOf(outsider), false}, {nullptr, false},
    };
    for (const Case& entry : cases)
        holder.AddReference(entry.target);
    // Points from the descendant back up to the root, so whichever of the two holders is copied
    // first, one reference names an object whose copy comes later.
    inner.AddReference(&holder);
    inner.AddReference(&material);

    ReferenceHolder* holderClone = static_cast<ReferenceHolder*>(CloneObject(&holder));
    ASSERT_NE(holderClone, nullptr);
    GameObject& aClone = holderClone->GetGameObject();
    GameObject& bClone = TransformOf(aClone).GetChild(0)->GetGameObject();
    GameObject& dClone = TransformOf(bClone).GetChild(0)->GetGameObject();
    // The component is found by class on the copied D, because CloneObject returns the counterpart
    // of the source alone.
    ReferenceHolder* innerClone = static_cast<ReferenceHolder*>(dClone.FindComponent(ReferenceHolder::kClassID));
    ASSERT_NE(innerClone, nullptr);

    const Object* expectedInside[] = {&bClone, &TransformOf(dClone), holderClone, innerClone};
    const std::vector<InstanceID> ids = holderClone->ReferenceIds();
    ASSERT_EQ(ids.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A null target is stored as id 0, and the clone must hold 0 as well.
        const InstanceID original = cases[i].target != nullptr ? cases[i].target->GetInstanceID() : 0;
        const InstanceID expected = cases[i].inside ? expectedInside[i]->GetInstanceID() : original;
        EXPECT_EQ(ids[i], expected) << "reference " << i;
    }
    EXPECT_EQ(innerClone->ReferenceIds(), (std::vector<InstanceID>{holderClone->GetInstanceID(), material.GetInstanceID()}));
    // The source's references are untouched.
    EXPECT_EQ(inner.ReferenceIds(), (std::vector<InstanceID>{holder.GetInstanceID(), material.GetInstanceID()}));
    // The first reference of the source still names B itself, so the remapping was done on the
    // copy and not in place.
    EXPECT_EQ(holder.ReferenceIds()[0], b.GetInstanceID());
}

TEST_F(CloneTest, CloningAnAssetCopiesThatObjectAloneAcrossManyBlocks)
{
    FakeMaterial& material = Make<FakeMaterial>();
    material.SetName("Stone");
    FakeTexture2D& texture = Make<FakeTexture2D>();
    material.AddReference(&texture);
    // A reference to itself counts as inside the copied set, even though that set has just one
    // member.
    material.AddReference(&material);
    // Neighbouring bytes differ, so a lost or shifted byte shows in the comparison: i = 36 gives
    // 255, and i = 37 gives 262, which wraps to 6.
    for (int i = 0; i < 1500; ++i)
        material.payload.push_back(static_cast<uint8_t>(i * 7 + 3));
    const size_t objectsBefore = InstanceIdTable::Size();

    FakeMaterial* clone = static_cast<FakeMaterial*>(CloneObject(&material));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassID(), FakeMaterial::kClassID);
    // Objects made at run time have negative ids, and so has the clone.
    EXPECT_LT(clone->GetInstanceID(), 0);
    // One object more: the referenced texture is shared and not copied along.
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore + 1);
    EXPECT_STREQ(clone->GetName(), "Stone(Clone)");
    EXPECT_EQ(clone->payload, material.payload);
    EXPECT_EQ(clone->ReferenceIds(), (std::vector<InstanceID>{texture.GetInstanceID(), clone->GetInstanceID()}))
        << "the self reference names the copy, the texture stays";
}

TEST_F(CloneTest, EveryCloneGetsCloneAppendedOnceEvenWhenItIsACloneAlready)
{
    struct Case
    {
        const char* what;
        std::function<Object*(SceneTest&)> make;
    };
    // The cases hold functions and not objects, so a source is made when its turn comes. A
    // component answers GetName with the name of its game object, so the same three checks fit it
    // too.
    const Case cases[] = {
        {"game object", [](SceneTest&) -> Object* { return &MakeGameObject("Thing"); }},
        {"component", [](SceneTest&) -> Object* { return &AddComponent<ReferenceHolder>(MakeGameObject("Thing")); }},
        {"asset",
         [](SceneTest&) -> Object* {
             FakeMaterial& material = Make<FakeMaterial>();
             material.SetName("Thing");
             return &material;
         }},
    };
    for (const Case& entry : cases)
    {
        Object* source = entry.make(*this);
        Object* first = CloneObject(source);
        ASSERT_NE(first, nullptr) << entry.what;
        // Cloning the clone adds a second suffix to the name it already has; the suffix is not
        // recognised and merged.
        Object* second = CloneObject(first);
        ASSERT_NE(second, nullptr) << entry.what;
        EXPECT_STREQ(source->GetName(), "Thing") << entry.what;
        EXPECT_STREQ(first->GetName(), "Thing(Clone)") << entry.what;
        EXPECT_STREQ(second->GetName(), "Thing(Clone)(Clone)") << entry.what;
    }
}

TEST_F(CloneTest, ClonesAreAwokenOnceInOneBatchAfterAllAreNamedLinkedAndRemapped)
{
    GameObject& a = MakeGameObject("A");
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);
    GameObject& b = Child(a, "B");
    ReferenceHolder& inner = AddComponent<ReferenceHolder>(b);
    holder.AddReference(&inner);
    inner.AddReference(&holder);
    // Set on the source so that the checks below can tell a cleared flag in the clone from one
    // that was 0 all along.
    a.SetHideFlags(1);

    // What a holder can see at the moment it is awoken. Names and ids are stored as values, so
    // later changes to the objects cannot alter the record.
    struct Seen
    {
        InstanceID self;
        std::string name;
        int mode;
        std::vector<InstanceID> references;
        int rootChildren;
        size_t objectCount;
        int hideFlags;
    };
    std::vector<Seen> seen;
    // Installed after the sources were made, so that their own awakening is not recorded.
    HolderAwakeHook() = [&](Object& object, int mode) {
        ReferenceHolder& awoken = static_cast<ReferenceHolder&>(object);
        // Starting from the root lets both holders report the same name and child count, whether
        // they sit on A or on B.
        Transform& root = awoken.GetGameObject().GetTransform()->GetRoot();
        seen.push_back(Seen{awoken.GetInstanceID(), root.GetGameObject().GetName(), mode, awoken.ReferenceIds(),
                            root.GetChildrenCount(), InstanceIdTable::Size(), awoken.GetHideFlags()});
    };
    const size_t objectsBefore = InstanceIdTable::Size();

    ReferenceHolder* holderClone = static_cast<ReferenceHolder*>(CloneObject(&holder));
    ASSERT_NE(holderClone, nullptr);
    ReferenceHolder* innerClone = static_cast<ReferenceHolder*>(
        TransformOf(holderClone->GetGameObject()).GetChild(0)->GetGameObject().FindComponent(ReferenceHolder::kClassID));
    ASSERT_NE(innerClone, nullptr);

    // A holder awoken twice, or a source awoken along with its copy, would make this more than 2.
    ASSERT_EQ(seen.size(), 2u) << "each clone awoken once, the sources not at all";
    const size_t objectsAfter = InstanceIdTable::Size();
    // Two game objects, two transforms and two holders.
    EXPECT_EQ(objectsAfter, objectsBefore + 6);
    for (const Seen& entry : seen)
    {
        const bool isHolder = entry.self == holderClone->GetInstanceID();
        EXPECT_TRUE(isHolder || entry.self == innerClone->GetInstanceID());
        EXPECT_EQ(entry.mode, 4);
        EXPECT_EQ(entry.name, "A(Clone)");
        EXPECT_EQ(entry.rootChildren, 1);
        EXPECT_EQ(entry.objectCount, objectsAfter) << "every clone exists before the first awakes";
        EXPECT_EQ(entry.hideFlags, 0);
        const InstanceID other = isHolder ? innerClone->GetInstanceID() : holderClone->GetInstanceID();
        // Each holder already names the clone of the other one. If awakening started before the
        // remapping was finished, the id of a source would be found here.
        EXPECT_EQ(entry.references, std::vector<InstanceID>{other});
    }
    // The source had the flag 1, and the copy starts with 0 while the source keeps its own.
    EXPECT_EQ(holderClone->GetGameObject().GetHideFlags(), 0);
    EXPECT_EQ(a.GetHideFlags(), 1);
}

TEST_F(CloneTest, RecordingComponentsOfTheCloneAreAwokenWithTheClonedMode)
{
    GameObject& a = MakeGameObject("A");
    AddRecorder(a);
    GameObject& b = Child(a, "B");
    AddRecorder(b);
    // Drops what was logged while the sources were made, so the awakenings found below come from
    // the clone.
    SceneLog().clear();

    ASSERT_NE(CloneObject(&a), nullptr);
    std::vector<std::string> awakes = SceneLogStartingWith("Awake ");
    // The test does not depend on which component is awoken first, so the lines are sorted before
    // they are compared.
    std::sort(awakes.begin(), awakes.end());
    EXPECT_EQ(awakes, (std::vector<std::string>{"Awake A(Clone) 4", "Awake B 4"}));
}

TEST_F(CloneTest, PlacedClonesTakeTheWorldPositionAndRotationOfTheirRoot)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = Child(a, "B");
    TransformOf(a).SetLocalPosition(Vector3f(10, 0, 0));
    // B sits at (10, 5, 0) in the world. The clone has no parent, so the position asked for must
    // come out as its world position, without the 10 from A added.
    TransformOf(b).SetLocalPosition(Vector3f(0, 5, 0));
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(b);
    // A turn of one radian about y.
    const Quaternionf turned(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f));

    struct Case
    {
        const char* what;
        Object* source;
    };
    const Case cases[] = {{"game object", &b}, {"component", &holder}};
    for (const Case& entry : cases)
    {
        // The position and rotation go to the root of the copy, also when the source is a
        // component on that root.
        Object* clone = CloneObjectAt(entry.source, Vector3f(-3, 4, 7), turned);
        ASSERT_NE(clone, nullptr) << entry.what;
        Transform& placed = TransformOf(GameObjectOf(clone));
        EXPECT_EQ(placed.GetParent(), nullptr) << entry.what;
        const Vector3f position = placed.GetPosition();
        EXPECT_NEAR(position.x, -3, 1e-5f) << entry.what;
        EXPECT_NEAR(position.y, 4, 1e-5f) << entry.what;
        EXPECT_NEAR(position.z, 7, 1e-5f) << entry.what;
        const Quaternionf rotation = placed.GetRotation();
        // A quaternion and its negation describe the same rotation, so the dot product may be 1 or
        // -1; the absolute value accepts both.
        EXPECT_NEAR(std::fabs(Dot(rotation, turned)), 1.0f, 1e-5f) << entry.what;
        EXPECT_STREQ(GameObjectOf(clone).GetName(), "B(Clone)") << entry.what;
    }
    // (10, 0, 0) from A plus (0, 5, 0) of its own: placing the clone did not move the source.
    EXPECT_EQ(TransformOf(b).GetPosition(), Vector3f(10, 5, 0));

    FakeMaterial& material = Make<FakeMaterial>();
    material.SetName("Glass");
    // A material has no transform to place, so it is cloned as by CloneObject and the placement
    // has no effect.
    Object* assetClone = CloneObjectAt(&material, Vector3f(1, 1, 1), turned);
    ASSERT_NE(assetClone, nullptr);
    EXPECT_STREQ(assetClone->GetName(), "Glass(Clone)");
}

TEST_F(CloneTest, NullSourceGivesNullAndCreatesNothing)
{
    const size_t objectsBefore = InstanceIdTable::Size();
    EXPECT_EQ(CloneObject(nullptr), nullptr);
    EXPECT_EQ(CloneObjectAt(nullptr, Vector3f(1, 2, 3), Quaternionf::Identity()), nullptr);
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore);
    EXPECT_EQ(CastToComponent(nullptr), nullptr);
}

// The result is either the object itself or null. A transform is a component as well, while a game
// object and a material are not.
TEST_F(CloneTest, CastToComponentFollowsTheDerivedClassMatrix)
{
    GameObject& gameObject = MakeGameObject("A");
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(gameObject);
    FakeMaterial& material = Make<FakeMaterial>();
    EXPECT_EQ(CastToComponent(&holder), &holder);
    EXPECT_EQ(CastToComponent(&TransformOf(gameObject)), &TransformOf(gameObject));
    EXPECT_EQ(CastToComponent(&gameObject), nullptr);
    EXPECT_EQ(CastToComponent(&material), nullptr);
}



TEST_F(CloneTest, DeepAndDamagedHierarchiesAreClonedWithoutRunningAway)
{
    // A chain deeper than a recursive copy could take on a small stack.
    GameObject& top = MakeGameObject("Top");
    GameObject* last = &top;
    const int depth = 3000;
    for (int i = 0; i < depth; ++i)
    {
        GameObject& next = MakeGameObject("Link", false);
        // The chain is built from the top down, and the new link becomes the parent of the next
        // one.
        LinkChildRaw(*last, next, false);
        last = &next;
    }
    Object* clone = CloneObject(&top);
    ASSERT_NE(clone, nullptr);
    int clonedDepth = 0;
    // Goes down as long as there is exactly one child, with a loop and not by recursion. It ends
    // at the last link, which has none, after 3000 steps if nothing was lost or doubled.
    for (Transform* walk = &TransformOf(GameObjectOf(clone)); walk->GetChildrenCount() == 1; walk = walk->GetChild(0))
        ++clonedDepth;
    EXPECT_EQ(clonedDepth, depth);

    // A cycle only damaged data holds: each game object is copied once.
    GameObject& x = MakeGameObject("X", false);
    GameObject& y = MakeGameObject("Y", false);
    LinkChildRaw(x, y, false);
    // Makes X a child of its own child. A copy that followed children without noting what it had
    // already visited would go round without end.
    LinkChildRaw(y, x, false);
    const size_t objectsBefore = InstanceIdTable::Size();
    ASSERT_NE(CloneObject(&x), nullptr);
    // X and Y with a transform each, copied once.
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore + 4);
}

namespace
{
// A script behaviour as the clone sees one: its shell is bound through the
// script binder, which may run script code.
class ScriptStandIn : public Behaviour
{
    ORVEL_OBJECT_CLASS(ScriptStandIn, Behaviour, 114)
public:
    ScriptStandIn(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ScriptStandIn>(&ProduceObject<ScriptStandIn>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    // The update lists play no part in cloning, so joining and leaving them does nothing for this
    // class.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};

class CloneWithScriptTest : public CloneTest
{
protected:
    // Calls the clone fixture's version first to keep its classes, then adds the script class.
    void RegisterExtraClassCallbacks() override
    {
        CloneTest::RegisterExtraClassCallbacks();
        ScriptStandIn::RegisterClassCallbacks();
    }

    // What the binder destroys the first time it runs.
    static InstanceID& Victim()
    {
        // The binder is a plain function and cannot be handed the id by argument, so it is passed
        // through this static. 0 means that there is nothing to destroy.
        static InstanceID s_Victim = 0;
        return s_Victim;
    }

    static void DestroyVictimWhileBinding(Object&, Object&)
    {
        // The id is taken and cleared before the object is destroyed. A 0 afterwards is how the
        // tests know that the binder ran at all; without that check they would also pass if no
        // script had been bound.
        const InstanceID victim = Victim();
        Victim() = 0;
        DestroyObjectImmediate(FindLiveObject(victim));
    }
};
} // namespace

TEST_F(CloneWithScriptTest, ScriptCodeThatDestroysSourcesWhileBindingLeavesThemOutOfTheClone)
{
    // A { B [script], C { E } }: B's script is bound while C waits its turn.
    struct Case
    {
        const char* victim;
        bool cloneMade;
        std::vector<std::string> cloneChildren;
    };
    // Binding happens during the copy of B, so the three victims cover what is still ahead, what
    // is being worked on and what the copy started from. Losing a part leaves a smaller clone,
    // while losing the root gives none.
    const Case cases[] = {
        {"C", true, {"B"}},  // a subtree still waiting to be cloned
        {"B", true, {"C"}},  // the game object whose components are being copied
        {"A", false, {}},    // the whole source
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.victim);
        const size_t objectsBefore = InstanceIdTable::Size();
        GameObject& a = MakeGameObject("A");
        // Kept as an id because A may be destroyed during the clone, and the reference must not be
        // used after that.
        const InstanceID aId = a.GetInstanceID();
        GameObject& b = Child(a, "B");
        AddComponent<ScriptStandIn>(b);
        GameObject& c = Child(a, "C");
        Child(c, "E");
        const std::pair<std::string, InstanceID> victims[] = {
            {"A", aId}, {"B", b.GetInstanceID()}, {"C", c.GetInstanceID()}};
        // Turns the letter of the case into the id of the object just made. It is stored before
        // the binder is installed, so the first binding finds it.
        for (const auto& candidate : victims)
        {
            if (candidate.first == test.victim)
                Victim() = candidate.second;
        }
        SetCloneScriptBinder(&DestroyVictimWhileBinding);

        Object* clone = CloneObject(&a);
        // Removed right after the call, so that nothing later in the loop can bind through it.
        SetCloneScriptBinder(nullptr);
        EXPECT_EQ(Victim(), 0) << "the binder ran";
        ASSERT_EQ(clone != nullptr, test.cloneMade);
        if (clone != nullptr)
        {
            GameObject& aClone = GameObjectOf(clone);
            EXPECT_STREQ(aClone.GetName(), "A(Clone)");
            EXPECT_EQ(ChildNames(aClone), test.cloneChildren);
            Transform& aCloneTransform = TransformOf(aClone);
            for (int i = 0; i < aCloneTransform.GetChildrenCount(); ++i)
            {
                GameObject& child = aCloneTransform.GetChild(i)->GetGameObject();
                // A child left out must not disturb the links of the others, so the ones that
                // remain are checked in both directions.
                EXPECT_EQ(TransformOf(child).GetParent(), &aCloneTransform);
                if (std::string(child.GetName()) == "C")
                {
                    // C comes through when B is the victim, and its own subtree must then be
                    // complete.
                    EXPECT_EQ(ChildNames(child), (std::vector<std::string>{"E"}));
                }
            }
            DestroyObjectImmediate(&aClone);
        }
        // Looked up by id and not through the reference, since in the last case the binder has
        // already destroyed A. Together with the clone removed above, this should bring the count
        // back to its starting value.
        DestroyObjectImmediate(FindLiveObject(aId));
        // Nothing of a partial copy is left behind.
        EXPECT_EQ(InstanceIdTable::Size(), objectsBefore);
    }
}

TEST_F(CloneWithScriptTest, AScriptObjectWithoutGameObjectDestroyedWhileBindingGivesNoClone)
{
    // Counted before the source is made, so the comparison at the end holds only if both the
    // source and the new shell are gone.
    const size_t objectsBefore = InstanceIdTable::Size();
    ScriptStandIn& data = Make<ScriptStandIn>();
    Victim() = data.GetInstanceID();
    SetCloneScriptBinder(&DestroyVictimWhileBinding);

    Object* clone = CloneObject(&data);
    SetCloneScriptBinder(nullptr);
    EXPECT_EQ(Victim(), 0) << "the binder ran";
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore) << "the shell made for it is gone too";
}

namespace
{
// One past the largest count the streamed form holds.
const size_t kCloneWriteFailureBytes = static_cast<size_t>(INT32_MAX) + 1;

struct CloneWriteFailureBytes
{
    // The virtual destructor makes the type polymorphic, which the dynamic_cast between it and
    // Object in these tests needs.
    virtual ~CloneWriteFailureBytes() = default;
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer)
    {
        transfer.Transfer(bytes, "m_Bytes");
    }
    DynamicArray<uint8_t> bytes{kMemBaseObject};
};

// Two classes with the same field, one a component and one a named asset, so that the failure is
// met both inside a hierarchy and on a lone object.
CLONE_TEST_HOLDER(CloneWriteFailureComponent, Component, CloneWriteFailureBytes, 216)
CLONE_TEST_HOLDER(CloneWriteFailureAsset, NamedObject, CloneWriteFailureBytes, 217)

class CloneWriteFailureTest : public CloneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CloneTest::RegisterExtraClassCallbacks();
        CloneWriteFailureComponent::RegisterClassCallbacks();
        CloneWriteFailureAsset::RegisterClassCallbacks();
    }

    // The byte arrays of every live object of the class.
    static std::vector<CloneWriteFailureBytes*> BytesOfClass(ClassID classId)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(classId, &objects, true);
        std::vector<CloneWriteFailureBytes*> arrays;
        // Object and CloneWriteFailureBytes are separate types joined in the holder class, so a
        // static_cast from one to the other is not possible and the cast has to be made at run
        // time.
        for (Object* object : objects)
            arrays.push_back(dynamic_cast<CloneWriteFailureBytes*>(object));
        return arrays;
    }
};
} // namespace

TEST_F(CloneWriteFailureTest, AnObjectWhoseDataCannotBeWrittenWholeFailsTheWholeCloneWithAnError)
{
    // Reserves 2147483648 bytes, one more than a signed 32-bit count can express. A machine that
    // cannot give that much address space skips the test, as this says nothing about cloning.
    TestSupport::UnbackedAddressRange reservation(kCloneWriteFailureBytes);
    if (reservation.Start() == nullptr)
        GTEST_SKIP() << "no address space for a borrowed array of " << kCloneWriteFailureBytes << " bytes";

    // Run-time ids fall as objects are made and a clone copies its objects in
    // ascending source id order, so the objects made after the unwritable one
    // are copied whole before it fails.
    struct Case
    {
        const char* what;
        bool placed;
        // Returns the object to clone and hands back through the reference the array to be made
        // too large. The two are different objects in the hierarchy cases.
        std::function<Object*(CloneWriteFailureBytes*&)> make;
        const char* error;
    };
    const Case cases[] = {
        {"an asset alone", false,
         [](CloneWriteFailureBytes*& unwritable) -> Object* {
             CloneWriteFailureAsset& asset = Make<CloneWriteFailureAsset>();
             asset.SetName("Big");
             unwritable = &asset;
             return &asset;
         },
         "Cannot clone the CloneWriteFailureAsset 'Big': its data could not be copied whole, so no clone was made"},
        {"a game object whose child is copied first", false,
         [](CloneWriteFailureBytes*& unwritable) -> Object* {
             GameObject& a = MakeGameObject("A");
             // Added before B exists, so B, its holder and its recorder have lower ids and are
             // copied first. The failure then has finished copies to clean up.
             unwritable = &AddComponent<CloneWriteFailureComponent>(a);
             GameObject& b = Child(a, "B");
             AddComponent<ReferenceHolder>(b).AddReference(&a);
             AddRecorder(b);
             return &a;
         },
         "Cannot clone the GameObject 'A': the data of the CloneWriteFailureComponent 'A' in it could not be copied "
         "whole, so no clone was made"},
        {"a placed component of the root, through a failing child", true,
         [](CloneWriteFailureBytes*& unwritable) -> Object* {
             GameObject& a = MakeGameObject("A");
             ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);
             GameObject& b = Child(a, "B");
             // The source is a component on A while the failing one sits on B. The message
             // therefore names both: the source it was asked to clone, and the object whose data
             // was at fault.
             unwritable = &AddComponent<CloneWriteFailureComponent>(b);
             GameObject& c = Child(a, "C");
             AddRecorder(c);
             holder.AddReference(&c);
             return &holder;
         },
         "Cannot clone the ReferenceHolder 'A': the data of the CloneWriteFailureComponent 'B' in it could not be "
         "copied whole, so no clone was made"},
    };
    // Holders report their awakening through the hook and recorders through the scene log, so both
    // have to be checked to show that nothing was awoken.
    int awoken = 0;
    HolderAwakeHook() = [&](Object&, int) { ++awoken; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CloneWriteFailureBytes* unwritable = nullptr;
        Object* source = c.make(unwritable);
        ASSERT_NE(unwritable, nullptr);
        const ClassID unwritableClass = dynamic_cast<Object*>(unwritable)->GetClassID();
        const InstanceID sourceId = source->GetInstanceID();
        // Lent after the scene is complete. From here on the array reports more elements than the
        // streamed form can count, which is what makes the write fail.
        reservation.LendTo(unwritable->bytes, reservation.Bytes());
        // The ids themselves are kept and not just their number, so a leftover copy cannot be
        // hidden by a source that went missing.
        const std::vector<InstanceID> before = LiveObjectSnapshot::LiveIds();
        // Making the sources may have awoken holders and recorders, so both records are cleared
        // just before the clone.
        awoken = 0;
        SceneLog().clear();

        Object* clone = nullptr;
        {
            // The capture covers the failing call alone, in its own block, and ends before the
            // second attempt.
            TestSupport::LogCapture log;
            clone = c.placed ? CloneObjectAt(source, Vector3f(1, 2, 3), Quaternionf::Identity()) : CloneObject(source);
            EXPECT_EQ(log.CountMessage(c.error), 1u) << "logged: " << ::testing::PrintToString(log.Messages());
            for (const TestSupport::LoggedEntry& entry : log.Entries())
            {
                if (entry.message == c.error)
                {
                    EXPECT_EQ(entry.instanceId, sourceId) << "the error points at the source";
                }
            }
        }
        EXPECT_EQ(clone, nullptr) << "a clone missing data was handed out";
        EXPECT_EQ(LiveObjectSnapshot::LiveIds(), before) << "part of the copy was left behind";
        EXPECT_EQ(awoken, 0);
        EXPECT_TRUE(SceneLogStartingWith("Awake ").empty());
        // An assertion and not an expectation, because the source is cloned again below and must
        // still be alive for that.
        ASSERT_EQ(FindLiveObject(sourceId), source) << "the source is kept";
        // The failed attempt must leave the source's data as it was, still at its full borrowed
        // size.
        EXPECT_EQ(unwritable->bytes.Size(), reservation.Bytes());

        // The same objects with data the stream can hold are copied.
        unwritable->bytes.Clear();
        // The array has let go of the borrowed range and now holds the single byte 42, so the same
        // source and the same call must succeed. This shows that the size was the cause of the
        // failure.
        unwritable->bytes.PushBack(uint8_t(42));
        Object* copy = c.placed ? CloneObjectAt(source, Vector3f(1, 2, 3), Quaternionf::Identity()) : CloneObject(source);
        ASSERT_NE(copy, nullptr);
        EXPECT_GT(LiveObjectSnapshot::LiveIds().size(), before.size());
        bool copied = false;
        for (CloneWriteFailureBytes* array : BytesOfClass(unwritableClass))
        {
            // The source's own array also holds one byte of 42 and has to be passed over, or it
            // would be taken for its copy.
            if (array != unwritable && array != nullptr && array->bytes.Size() == 1 && array->bytes[0] == 42)
                copied = true;
        }
        EXPECT_TRUE(copied) << "the short array was copied into the clone";
    }
}
