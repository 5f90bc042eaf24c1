// Repairs of read game objects: entries that cannot be loaded, broken and
// foreign back-links, the single transform kept first, and component class
// ids from damaged data that must never pick code for the wrong class.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using TestSupport::LogCapture;

namespace
{
// An id that no object has and no file provides.
constexpr InstanceID kMissingId = 987654;

// The tests build damage by hand: they write component entries, back-links and hierarchy links
// directly, run CheckConsistency or EnsureTransformFirst, and compare the component list, the
// links and the logged errors with exact expectations. Where errors are captured, the LogCapture
// is created after the damage is in place, so it holds only what the reading or the repair
// reports.
class GameObjectLoadRepair : public SceneTest
{
protected:
    // A game object as reading leaves it, with no components at all.
    static GameObject& MakeBareLoadedGameObject(const char* name)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        gameObject.SetActiveFlagInternal(true);
        return gameObject;
    }

    // The entry is built from a class id and an instance id alone and goes straight into the list.
    // No object needs to exist and no back-link is set, so the two values may disagree with each
    // other or name nothing until something resolves the entry.
    static void AppendLazyEntry(GameObject& gameObject, ClassID classId, InstanceID id)
    {
        GameObject::ComponentEntry entry{classId, LazyRef<Component>()};
        entry.component.SetInstanceIDLazy(id);
        gameObject.GetComponentListInternal().PushBack(entry);
    }

    // AppendComponentEntry also points the component back at the game object. A test that wants a
    // wrong back-link therefore has to set it after this call. The label is what SceneLog prints
    // for this recorder.
    static RecordingComponent& AppendRecorder(GameObject& gameObject, const char* label)
    {
        RecordingComponent& recorder = Make<RecordingComponent>();
        recorder.label = label;
        gameObject.AppendComponentEntry(&recorder);
        return recorder;
    }

    // Reads the entries by index, so one comparison of the result checks the number of components,
    // their identity and their order together.
    static std::vector<Component*> ComponentsOf(GameObject& gameObject)
    {
        std::vector<Component*> components;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            components.push_back(gameObject.GetComponentAtIndex(i));
        return components;
    }

    // Takes an id and not a pointer, so a test can ask about an object that has been deleted
    // without touching its memory.
    static bool IsAlive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    // Every error logged, each with the instance id it was tied to.
    static std::vector<std::pair<std::string, int>> ErrorsWithIds(const LogCapture& capture)
    {
        std::vector<std::pair<std::string, int>> errors;
        // Entries of other log modes are passed over, so an empty result means that no error was
        // logged, not that the log is empty.
        for (const TestSupport::LoggedEntry& entry : capture.Entries())
            if (entry.mode == kLogModeError)
                errors.emplace_back(entry.message, entry.instanceId);
        return errors;
    }
};
} // namespace

TEST_F(GameObjectLoadRepair, AnEntryMissingFromTheFileIsDroppedAndTheOthersKeepTheirOrder)
{
    GameObject& gameObject = MakeLoadedGameObject("Crate");
    AppendLazyEntry(gameObject, RecordingComponent::kClassID, kMissingId);
    RecordingComponent& a = AppendRecorder(gameObject, "A");
    AppendLazyEntry(gameObject, 0, 0); // a null entry is not loadable either
    RecordingComponent& b = AppendRecorder(gameObject, "B");
    Component* transform = gameObject.GetComponentAtIndex(0);

    LogCapture capture;
    gameObject.CheckConsistency();

    // There is no object to ask for its class, so each message names the class the entry claims:
    // RecordingComponent for the first entry and Object for class id 0. One error is expected per
    // dropped entry, in list order, tied to the game object that held it.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Component RecordingComponent could not be loaded when loading game object. Cleaning up!", gameObject.GetInstanceID()},
        {"Component Object could not be loaded when loading game object. Cleaning up!", gameObject.GetInstanceID()},
    };
    EXPECT_EQ(ErrorsWithIds(capture), expected);
    // The list began as transform, missing, A, null, B. Dropping the entries at index 1 and 3 must
    // close the gaps without reordering the other three.
    EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{transform, &a, &b}));
}

// The recorder is the only entry and stands at index 0, so the added transform has to push it to
// index 1. The new transform must also name the game object as its owner, not just appear in the
// list.
TEST_F(GameObjectLoadRepair, AGameObjectWithoutATransformGetsOneFirst)
{
    GameObject& gameObject = MakeBareLoadedGameObject("Ghost");
    RecordingComponent& recorder = AppendRecorder(gameObject, "R");

    LogCapture capture;
    gameObject.CheckConsistency();

    EXPECT_EQ(ErrorsWithIds(capture), (std::vector<std::pair<std::string, int>>{
                                          {"Transform component could not be found on game object. Adding one!", gameObject.GetInstanceID()}}));
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(gameObject.GetComponentAtIndex(1), &recorder);
    Transform* transform = gameObject.GetTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetGameObjectPtr(), &gameObject);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f::one) << "a fresh transform, reset to its defaults";

    // The first error is cleared so that the second check is judged alone. The repair has to be
    // stable: running it again may neither report anything nor add a second transform.
    capture.Clear();
    gameObject.CheckConsistency();
    EXPECT_TRUE(capture.Errors().empty()) << "a repaired game object needs nothing more";
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
}

// Before the check the list is transform, Broken, Foreign, an entry that resolves to a game
// object, Kept. A null back-link counts as damage and is mended, while a back-link to another game
// object means the component belongs there, so only the entry goes.
TEST_F(GameObjectLoadRepair, BackLinksAreMendedOrForeignComponentsDropped)
{
    GameObject& gameObject = MakeLoadedGameObject("Owner");
    GameObject& other = MakeGameObject("Other");
    RecordingComponent& foreign = AddRecorder(other, "Foreign");
    RecordingComponent& broken = AppendRecorder(gameObject, "Broken");
    // This must follow AppendRecorder, which has just set the back-link correctly.
    broken.SetGameObjectInternal(nullptr);
    gameObject.AppendComponentEntry(&foreign);
    foreign.SetGameObjectInternal(&other); // the entry names it, but it is the other's
    // An id that resolves, but not to a component.
    AppendLazyEntry(gameObject, Transform::kClassID, other.GetInstanceID());
    RecordingComponent& kept = AppendRecorder(gameObject, "Kept");
    Component* transform = gameObject.GetComponentAtIndex(0);

    LogCapture capture;
    gameObject.CheckConsistency();

    // Resolving the entry that names a game object reports the wrong class on its own.
    std::vector<std::pair<std::string, int>> errors = ErrorsWithIds(capture);
    // The wrong-class error is tied to the object that was found, the other game object, and not
    // to the one being checked. Only its id is compared. It is then erased so that the remaining
    // errors can be matched exactly, text and order.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().second, other.GetInstanceID());
    errors.erase(errors.begin());
    const InstanceID id = gameObject.GetInstanceID();
    const std::vector<std::pair<std::string, int>> expected = {
        {"Component (RecordingComponent) has a broken GameObject reference. Fixing!", id},
        {"Failed to load component (RecordingComponent)! Removing it!", id},
        {"Failed to load component (Transform)! Removing it!", id},
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{transform, &broken, &kept}));
    EXPECT_EQ(broken.GetGameObjectPtr(), &gameObject);
    EXPECT_EQ(foreign.GetHideFlags(), 13);
    EXPECT_EQ(foreign.GetGameObjectPtr(), &other) << "it stays with its own game object";
    // Index 1 is the place right behind the other game object's transform. Removing the entry from
    // the damaged list must not take the component out of its real owner's list.
    EXPECT_EQ(other.IndexOfComponent(&foreign), 1);
}

// Here the damage runs the other way: the component names the game object, but the list lacks it.
// The check is called on the component, yet the error is tied to the game object, and the
// component lands at the end, at index 1 behind the transform.
TEST_F(GameObjectLoadRepair, AComponentItsGameObjectDoesNotListIsAttachedByItsOwnCheck)
{
    GameObject& gameObject = MakeGameObject("Owner");
    RecordingComponent& stray = Make<RecordingComponent>();
    stray.SetGameObjectInternal(&gameObject);
    LogCapture capture;
    stray.CheckConsistency();
    EXPECT_EQ(ErrorsWithIds(capture), (std::vector<std::pair<std::string, int>>{
                                          {"CheckConsistency: GameObject does not reference component RecordingComponent. Fixing.",
                                           gameObject.GetInstanceID()}}));
    EXPECT_EQ(gameObject.IndexOfComponent(&stray), 1);
}

// The attachment wakes the component, which may walk up from its game object:
// a father loop above it (damaged data whose transforms are not checked yet)
// is open by then.
TEST_F(GameObjectLoadRepair, AComponentAttachedByItsCheckWakesWithNoFatherLoopAbove)
{
    GameObject& gameObject = MakeGameObject("Owner");
    GameObject& other = MakeGameObject("Other");
    Transform& own = TransformOf(gameObject);
    Transform& father = TransformOf(other);
    // Both transforms name each other as father and list each other as child. The two sides agree
    // everywhere, so comparing father links with child lists would find nothing wrong; only a walk
    // upwards shows the loop.
    own.GetParentLinkInternal() = &father;
    father.GetChildrenInternal().PushBack(LazyRef<Transform>(&own));
    father.GetParentLinkInternal() = &own;
    own.GetChildrenInternal().PushBack(LazyRef<Transform>(&father));
    RecordingComponent& stray = Make<RecordingComponent>();
    stray.SetGameObjectInternal(&gameObject);
    bool loopOpenAtWake = false;
    // Runs while the component wakes, inside the check below. GetRoot must reach a transform
    // without a father, which exists only once the loop is cut. The flag starts as false, so the
    // test also fails if the component is never woken.
    stray.onAwake = [&](RecordingComponent&, int) { loopOpenAtWake = own.GetRoot().GetParent() == nullptr; };

    LogCapture capture;
    stray.CheckConsistency();

    EXPECT_TRUE(loopOpenAtWake);
    EXPECT_EQ(gameObject.IndexOfComponent(&stray), 1);
    EXPECT_EQ(ErrorsWithIds(capture).size(), 2u) << "the loop and the attachment are both reported";
}

// ---- One transform, first ---------------------------------------------------

namespace
{
// One row describes two transforms in list order, the preference passed to EnsureTransformFirst,
// and the outcome. In takesValues a row says whether the survivor adopts the local position and
// scale of the one that goes, which is expected only when the two classes differ.
struct TransformPairCase
{
    const char* what;
    ClassID first;
    ClassID second;
    bool preferPlain;
    int survivor;    // 0: the first of the two in the list, 1: the second
    bool takesValues;
};

// With two of the same class the first survives. With mixed classes the rect transform survives
// wherever it stands, unless preferPlain is set: then the later one survives, even if that is the
// rect transform, as in the third row.
const TransformPairCase kTransformPairCases[] = {
    {"plain then rect: the rect transform survives", Transform::kClassID, FakeRectTransform::kClassID, false, 1, true},
    {"rect then plain: the rect transform survives", FakeRectTransform::kClassID, Transform::kClassID, false, 0, true},
    {"plain then rect, preferring plain: the later survives", Transform::kClassID, FakeRectTransform::kClassID, true, 1, true},
    {"rect then plain, preferring plain: the later survives", FakeRectTransform::kClassID, Transform::kClassID, true, 1, true},
    {"two plain transforms: the first survives", Transform::kClassID, Transform::kClassID, false, 0, false},
    {"two plain transforms, preferring plain: the first survives", Transform::kClassID, Transform::kClassID, true, 0, false},
    {"two rect transforms: the first survives", FakeRectTransform::kClassID, FakeRectTransform::kClassID, false, 0, false},
};
} // namespace

namespace
{
// What the canvas module was asked to set as anchored positions.
std::vector<std::string>& AnchoredPositions()
{
    // The list lives in a function static because the recording callback is a plain function and
    // cannot capture a local. It is shared by all cases, so each case has to clear it first.
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Coordinates are cut to int to keep the text short. For instance, x 1 and y 2 are recorded as the
// instance id followed by "1 2", without the decimals std::to_string gives for a float. This loses
// nothing, as the tests use whole numbers.
void RecordAnchoredPosition(Transform& rectTransform, float x, float y)
{
    AnchoredPositions().push_back(std::to_string(rectTransform.GetInstanceID()) + " " + std::to_string(int(x)) + " " +
                                  std::to_string(int(y)));
}
} // namespace

TEST_F(GameObjectLoadRepair, OfTwoTransformsOneSurvivesFirstWithTheOthersHierarchy)
{
    SetRectTransformAnchoredPositionCall(&RecordAnchoredPosition);
    for (const TransformPairCase& c : kTransformPairCases)
    {
        SCOPED_TRACE(c.what);
        AnchoredPositions().clear();
        GameObject& father = MakeGameObject("Father");
        GameObject& sibling = MakeGameObject("Sibling");
        GameObject& gameObject = MakeBareLoadedGameObject("Both");
        RecordingComponent& recorder = AppendRecorder(gameObject, "R");
        Transform* transforms[2];
        // The class is known only from the table, so the objects are created by class id and cast.
        // ResetToDefaults has to run before the position and scale are set, or it would wipe them.
        transforms[0] = static_cast<Transform*>(CreateObjectOfClass(c.first, 0, kMemBaseObject, kCreateObjectDefault));
        transforms[1] = static_cast<Transform*>(CreateObjectOfClass(c.second, 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < 2; ++i)
        {
            transforms[i]->ResetToDefaults();
            // The two transforms get different values so that a wrong source shows: the first has
            // position x 1 and scale x 2, the second has 2 and 3. In the first row the rect
            // transform starts at (2, 2, 3) and must end at (1, 2, 3) with scale (2, 1, 1).
            transforms[i]->SetLocalPosition(Vector3f(float(i + 1), 2.0f, 3.0f));
            transforms[i]->SetLocalScale(Vector3f(float(i + 2), 1.0f, 1.0f));
            gameObject.AppendComponentEntry(transforms[i]);
        }
        Transform& survivor = *transforms[c.survivor];
        Transform& leaving = *transforms[1 - c.survivor];
        // The id and the values are copied now because the leaving transform is deleted inside
        // EnsureTransformFirst and its reference is dead afterwards.
        const InstanceID leavingId = leaving.GetInstanceID();
        const Vector3f survivorPosition = survivor.GetLocalPosition();
        const Vector3f leavingPosition = leaving.GetLocalPosition();
        const Vector3f leavingScale = leaving.GetLocalScale();

        // The leaving one sits between two siblings under a father and has a child.
        GameObject& child = MakeGameObject("Child");
        Transform& fatherTransform = TransformOf(father);
        TransformOf(sibling).SetParent(&fatherTransform);
        leaving.GetParentLinkInternal() = &fatherTransform;
        fatherTransform.GetChildrenInternal().PushBack(LazyRef<Transform>(&leaving));
        // Parented only after the leaving transform was listed, so the father's children are
        // Sibling, the leaving one, Last. The slot checked later is therefore index 1, and
        // appending the survivor at the end would be caught.
        GameObject& lastSibling = MakeGameObject("Last");
        TransformOf(lastSibling).SetParent(&fatherTransform);
        TransformOf(child).GetParentLinkInternal() = &leaving;
        leaving.GetChildrenInternal().PushBack(LazyRef<Transform>(&TransformOf(child)));

        gameObject.EnsureTransformFirst(c.preferPlain, true);

        ASSERT_EQ(gameObject.GetComponentCount(), 2);
        EXPECT_EQ(gameObject.GetComponentAtIndex(0), &survivor);
        // The list was R, first, second, so the recorder moves from index 0 to index 1 to make
        // room for the survivor.
        EXPECT_EQ(gameObject.GetComponentAtIndex(1), &recorder);
        EXPECT_FALSE(IsAlive(leavingId)) << "the one that goes is deleted at once";
        EXPECT_EQ(survivor.GetParent(), &fatherTransform);
        ASSERT_EQ(fatherTransform.GetChildrenCount(), 3);
        EXPECT_EQ(fatherTransform.GetChild(1), &survivor) << "it takes the slot of the one that went";
        ASSERT_EQ(survivor.GetChildrenCount(), 1);
        EXPECT_EQ(survivor.GetChild(0), &TransformOf(child));
        EXPECT_EQ(TransformOf(child).GetParent(), &survivor);
        // The anchored position is expected to be set only when a rect transform survives and
        // takes values. In the fourth row a plain transform replaces a rect one, so position and
        // scale are taken over but nothing may be recorded.
        const bool rectTakesValues = c.takesValues && survivor.GetClassID() == FakeRectTransform::kClassID;
        EXPECT_EQ(AnchoredPositions(), rectTakesValues ? std::vector<std::string>{std::to_string(survivor.GetInstanceID()) + " " +
                                                                                  std::to_string(int(leavingPosition.x)) + " 2"}
                                                       : std::vector<std::string>{});
        if (c.takesValues)
        {
            EXPECT_EQ(survivor.GetLocalPosition(), leavingPosition);
            EXPECT_EQ(survivor.GetLocalScale(), leavingScale);
            // The adopted scale is (2, 1, 1) or (3, 1, 1), whose parts differ, so the scale type
            // has to be the non-uniform one.
            EXPECT_EQ(survivor.GetLocalScaleType(), kNonUniformScaleTransform);
        }
        else
        {
            EXPECT_EQ(survivor.GetLocalPosition(), survivorPosition);
        }
    }
}

// The father of the one that goes is handed over only if the survivor has none. Here both have
// one, so the second is taken out of B's children without the first being added there or listed
// twice under A.
TEST_F(GameObjectLoadRepair, ASurvivorWithAFatherOfItsOwnKeepsIt)
{
    GameObject& fatherA = MakeGameObject("A");
    GameObject& fatherB = MakeGameObject("B");
    GameObject& gameObject = MakeLoadedGameObject("Both");
    Transform& first = TransformOf(gameObject);
    Transform& second = Make<Transform>();
    gameObject.AppendComponentEntry(&second);
    first.GetParentLinkInternal() = &TransformOf(fatherA);
    TransformOf(fatherA).GetChildrenInternal().PushBack(LazyRef<Transform>(&first));
    second.GetParentLinkInternal() = &TransformOf(fatherB);
    TransformOf(fatherB).GetChildrenInternal().PushBack(LazyRef<Transform>(&second));

    gameObject.EnsureTransformFirst(false, true);

    EXPECT_EQ(first.GetParent(), &TransformOf(fatherA));
    EXPECT_EQ(TransformOf(fatherA).GetChildrenCount(), 1);
    EXPECT_EQ(TransformOf(fatherB).GetChildrenCount(), 0) << "the one that went is only unlinked";
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

// Damaged data can link the transform that goes in ways its own links do not
// show: no link of the hierarchy may name it once it is deleted.
TEST_F(GameObjectLoadRepair, NoLinkNamesTheTransformThatGoes)
{
    enum Damage
    {
        kChildListedUnderBoth,
        kSurvivorUnderTheOneThatGoes,
        kTheOneThatGoesListedUnderTheSurvivor,
        kTheOneThatGoesListedTwiceByItsFather,
    };
    const std::pair<Damage, const char*> cases[] = {
        {kChildListedUnderBoth, "a child is listed under both"},
        {kSurvivorUnderTheOneThatGoes, "the survivor sits under the one that goes"},
        {kTheOneThatGoesListedUnderTheSurvivor, "the survivor lists the one that goes, which names no father"},
        {kTheOneThatGoesListedTwiceByItsFather, "its father lists the one that goes twice"},
    };
    for (const auto& [damage, what] : cases)
    {
        SCOPED_TRACE(what);
        GameObject& gameObject = MakeLoadedGameObject("Both");
        Transform& survivor = TransformOf(gameObject);
        Transform& leaving = Make<Transform>();
        gameObject.AppendComponentEntry(&leaving);
        // The child and the father are made in every case, even where the damage does not use
        // them, so that the checks after the repair can run over the same three transforms each
        // time.
        Transform& child = TransformOf(MakeGameObject("Child"));
        Transform& father = TransformOf(MakeGameObject("Father"));
        switch (damage)
        {
            case kChildListedUnderBoth:
                // The child names only the leaving transform as father, but both list it. Handing
                // it over must not list it a second time: the survivor has to end with one child,
                // not two.
                child.GetParentLinkInternal() = &leaving;
                leaving.GetChildrenInternal().PushBack(LazyRef<Transform>(&child));
                survivor.GetChildrenInternal().PushBack(LazyRef<Transform>(&child));
                break;
            case kSurvivorUnderTheOneThatGoes:
                // The survivor is itself among the children to be handed over. Passing them on
                // blindly would make it its own child.
                survivor.GetParentLinkInternal() = &leaving;
                leaving.GetChildrenInternal().PushBack(LazyRef<Transform>(&survivor));
                break;
            case kTheOneThatGoesListedUnderTheSurvivor:
                // The leaving transform names no father, so unlinking it through its own father
                // link would miss this listing.
                survivor.GetChildrenInternal().PushBack(LazyRef<Transform>(&leaving));
                break;
            case kTheOneThatGoesListedTwiceByItsFather:
                leaving.GetParentLinkInternal() = &father;
                // Removing just the first match would leave the second entry naming a deleted
                // transform. The father must end with a single child, the survivor.
                father.GetChildrenInternal().PushBack(LazyRef<Transform>(&leaving));
                father.GetChildrenInternal().PushBack(LazyRef<Transform>(&leaving));
                break;
        }
        // The address is kept as a number and compared with the raw link words below. Resolving a
        // link that still named the deleted transform would follow a dead pointer instead of
        // failing the test cleanly.
        const uintptr_t leavingWord = reinterpret_cast<uintptr_t>(&leaving);

        gameObject.EnsureTransformFirst(false, true);

        ASSERT_EQ(gameObject.GetComponentCount(), 1);
        EXPECT_EQ(gameObject.GetComponentAtIndex(0), &survivor);
        for (Transform* transform : {&survivor, &child, &father})
        {
            EXPECT_NE(transform->GetParentLinkInternal().GetRawWord(), leavingWord);
            for (const LazyRef<Transform>& entry : transform->GetChildrenInternal())
                EXPECT_NE(entry.GetRawWord(), leavingWord);
        }
        if (damage == kChildListedUnderBoth)
        {
            EXPECT_EQ(child.GetParent(), &survivor);
            EXPECT_EQ(survivor.GetChildrenCount(), 1);
        }
        if (damage == kTheOneThatGoesListedTwiceByItsFather)
        {
            EXPECT_EQ(survivor.GetParent(), &father);
            EXPECT_EQ(father.GetChildrenCount(), 1);
        }
        EXPECT_EQ(&father.GetRoot(), &father);
    }
}

// The list starts as A, first, B, second, rect, third. The rect transform outlasts the plain ones,
// which leaves A, B, rect, and the swap with the first entry gives rect, B, A. The entries are not
// shifted, so A ends up behind B.
TEST_F(GameObjectLoadRepair, ALateTransformMovesToTheFrontAndThreeBecomeOne)
{
    GameObject& gameObject = MakeBareLoadedGameObject("Many");
    RecordingComponent& a = AppendRecorder(gameObject, "A");
    Transform& first = Make<Transform>();
    gameObject.AppendComponentEntry(&first);
    RecordingComponent& b = AppendRecorder(gameObject, "B");
    Transform& second = Make<Transform>();
    gameObject.AppendComponentEntry(&second);
    FakeRectTransform& rect = Make<FakeRectTransform>();
    gameObject.AppendComponentEntry(&rect);
    Transform& third = Make<Transform>();
    gameObject.AppendComponentEntry(&third);
    const InstanceID gone[] = {first.GetInstanceID(), second.GetInstanceID(), third.GetInstanceID()};

    LogCapture capture;
    gameObject.CheckConsistency();

    // Reducing several transforms to one and moving it to the front is done without an error,
    // unlike adding a transform where there was none.
    EXPECT_TRUE(capture.Errors().empty());
    EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{&rect, &b, &a}))
        << "the keeper swaps places with the first entry";
    for (InstanceID id : gone)
        EXPECT_FALSE(IsAlive(id));
}

// Read data may name the leaving transform as a father without that one
// listing the child, and a walk up from a transform below may already have
// turned the link into the leaving one's address: no link may keep naming the
// deleted transform, by address or by id.
TEST_F(GameObjectLoadRepair, TransformsNamingTheLeavingOneUnlistedGoToTheSurvivor)
{
    GameObject& gameObject = MakeBareLoadedGameObject("Both");
    Transform* transforms[2];
    for (Transform*& transform : transforms)
    {
        transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        transform->ResetToDefaults();
        gameObject.AppendComponentEntry(transform);
    }
    Transform& survivor = *transforms[0];
    Transform& leaving = *transforms[1];
    const InstanceID leavingId = leaving.GetInstanceID();
    Transform& byAddress = TransformOf(MakeGameObject("ByAddress"));
    Transform& byId = TransformOf(MakeGameObject("ById"));
    Transform& grandchild = TransformOf(MakeGameObject("Grandchild"));
    // The two links name the same transform in different forms, this one by address and the next
    // by an id not yet resolved. A search that compares only one form would leave the other
    // pointing at the deleted object.
    byAddress.GetParentLinkInternal() = &leaving;
    byId.GetParentLinkInternal().SetInstanceIDLazy(leavingId);
    grandchild.GetParentLinkInternal() = &byAddress;
    byAddress.GetChildrenInternal().PushBack(LazyRef<Transform>(&grandchild));

    // The leaving transform lists no children, so its own list is no help in finding those that
    // name it; the links of other transforms have to be looked at.
    gameObject.EnsureTransformFirst(false, false);

    ASSERT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(gameObject.GetComponentAtIndex(0), &survivor);
    EXPECT_FALSE(IsAlive(leavingId));
    EXPECT_EQ(byAddress.GetParentLinkInternal().AddressIfResolved(), &survivor) << "a resolved link kept the deleted address";
    EXPECT_EQ(byId.GetParent(), &survivor) << "a link by id names the survivor too";
    EXPECT_EQ(grandchild.GetParent(), &byAddress) << "links to others stay";
    // The walk goes from the grandchild to ByAddress to the survivor, so it passes through a
    // redirected link and must not meet the deleted transform.
    EXPECT_EQ(&grandchild.GetRoot(), &survivor);
    // Their own checks list them under the survivor, as for any child read unlisted.
    byAddress.CheckConsistency();
    byId.CheckConsistency();
    EXPECT_EQ(survivor.GetChildrenCount(), 2);
}

TEST_F(GameObjectLoadRepair, AnAssetGameObjectWithTwoTransformsIsLeftAsItIsUnlessForced)
{
    for (bool force : {false, true})
    {
        SCOPED_TRACE(force);
        GameObject& gameObject = MakeBareLoadedGameObject("Asset");
        RecordingComponent& recorder = AppendRecorder(gameObject, "R");
        Transform& first = Make<Transform>();
        gameObject.AppendComponentEntry(&first);
        Transform& second = Make<Transform>();
        gameObject.AppendComponentEntry(&second);
        gameObject.SetPersistent(true);

        LogCapture capture;
        // The unforced round goes through CheckConsistency, which must leave a persistent game
        // object alone: both transforms stay and neither is moved ahead of the recorder. The
        // forced round calls EnsureTransformFirst directly with its second argument true, and the
        // first transform then leads the list.
        if (force)
            gameObject.EnsureTransformFirst(false, true);
        else
            gameObject.CheckConsistency();

        EXPECT_TRUE(capture.Errors().empty());
        if (force)
            EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{&first, &recorder}));
        else
            EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{&recorder, &first, &second}));
        gameObject.SetPersistent(false);
    }
}

// ---- Class ids from damaged data -----------------------------------------------

TEST_F(GameObjectLoadRepair, ClassIdsReadFromDataNeverPickCodeForAnotherClass)
{
    // The claimed class is signed so that a negative id can be tried. The registered flag decides
    // whether reading has to report the id; a registered class that is merely wrong for the object
    // passes the reading silently.
    struct Case
    {
        const char* what;
        int32_t claimedClass;
        bool registered;
    };
    const Case cases[] = {
        {"far out of range", 0x7FFFFFF0, false},
        {"negative", -7, false},
        {"one past the last class id", 236, false},
        {"a registered class the object is not: Transform", Transform::kClassID, true},
        {"a registered class the object is not: the rect transform", FakeRectTransform::kClassID, true},
        {"a registered class the object is not: GameObject", GameObject::kClassID, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& gameObject = MakeGameObject("Liar");
        Transform* transform = gameObject.GetTransform();
        RecordingComponent& recorder = AddRecorder(gameObject, "Liar");
        // The transform's entry claims the recorder's class, whose handler
        // would treat the transform as a recorder.
        gameObject.GetComponentListInternal()[0].classId = RecordingComponent::kClassID;
        gameObject.GetComponentListInternal()[1].classId = c.claimedClass;
        // The false ids are written out and read back into the same game object, so they arrive
        // through the normal reading code as they would from a damaged file.
        const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { gameObject.WriteObjectData(transfer); });

        LogCapture capture;
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { gameObject.ReadObjectData(transfer); }));
        if (c.registered)
            EXPECT_TRUE(capture.Errors().empty());
        else
            EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"A component entry names the class id " + std::to_string(c.claimedClass) +
                                                                  ", which is not a registered class"}));
        ASSERT_EQ(gameObject.GetComponentCount(), 2);
        EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(1), c.claimedClass) << "kept as read until it resolves";

        SceneLog().clear();
        // Sent after the reading but before any check, while the recorder's entry still claims the
        // wrong class. Nothing may be logged even though the object really is a recorder: a
        // mismatched entry is skipped, not served by a guess.
        gameObject.SendMessageToComponents(kOnLayersChanged, MessageData());
        EXPECT_TRUE(SceneLog().empty()) << "no handler runs on an object of another class";
        // The data claimed RecordingComponent for this entry. It answers with the class of the
        // object it resolved to, although CheckConsistency has not run yet.
        EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), Transform::kClassID);
        EXPECT_EQ(gameObject.GetTransform(), transform);
        EXPECT_EQ(gameObject.FindComponent(Transform::kClassID), transform);

        gameObject.CheckConsistency();
        EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{transform, &recorder}));
        EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(1), RecordingComponent::kClassID) << "the entry takes the object's class";
        EXPECT_EQ(gameObject.FindComponentExactClass(RecordingComponent::kClassID), &recorder);
        // The same message now reaches the recorder, exactly once, which shows that the earlier
        // silence came from the wrong class id and not from a missing handler.
        gameObject.SendMessageToComponents(kOnLayersChanged, MessageData());
        EXPECT_EQ(SceneLog(), (std::vector<std::string>{"OnLayersChanged Liar"}));
    }
}

TEST_F(GameObjectLoadRepair, CheckConsistencyGivesEachEntryTheClassOfItsComponent)
{
    GameObject& gameObject = MakeLoadedGameObject("Liar");
    Transform* transform = gameObject.GetTransform();
    RecordingComponent& recorder = AppendRecorder(gameObject, "R");
    // The data says the recorder is a transform and the transform is a recorder.
    gameObject.GetComponentListInternal()[0].classId = RecordingComponent::kClassID;
    gameObject.GetComponentListInternal()[1].classId = Transform::kClassID;

    LogCapture capture;
    gameObject.CheckConsistency();

    EXPECT_EQ(capture.Errors(), (std::vector<std::string>{
                                    "Component entry names class RecordingComponent (200) but the component is a Transform. Using Transform.",
                                    "Component entry names class Transform (4) but the component is a RecordingComponent. Using RecordingComponent."}));
    // Both entries stay where they are. If the claimed classes counted, the recorder would pass
    // for the transform and be moved to the front; the class of the object itself has to decide.
    EXPECT_EQ(ComponentsOf(gameObject), (std::vector<Component*>{transform, &recorder}));
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), Transform::kClassID);
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(1), RecordingComponent::kClassID);
    EXPECT_EQ(gameObject.GetTransform(), transform);
}

// A layer read from damaged data past the last of the 32 is reported and
// replaced by layer 0 before anything makes a mask of it.
TEST_F(GameObjectLoadRepair, ALayerPastTheLastIsReportedAndBecomesLayerZero)
{
    GameObject& gameObject = MakeGameObject("LayerProbe");
    gameObject.SetLayer(23);
    std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { gameObject.WriteObjectData(transfer); });
    // The layer is written just before the name, which is its length and its characters.
    const uint8_t written[] = {23, 0, 0, 0, 10, 0, 0, 0, 'L', 'a', 'y', 'e', 'r', 'P', 'r', 'o', 'b', 'e'};
    // The pattern is 18 bytes: four for the layer, lowest byte first, four for the length 10, and
    // the ten characters. Searching for the value 23 alone could hit an unrelated byte.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(written), std::end(written));
    // The iterator is written through next, so the test has to stop here if the pattern is not
    // found. It points at the lowest byte of the layer; replacing that with 40 changes the layer
    // and nothing else.
    ASSERT_NE(at, bytes.end()) << "the layer and the name as written";
    *at = 40;
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { gameObject.ReadObjectData(transfer); }));
    ASSERT_EQ(gameObject.GetLayer(), 40U) << "kept as read until the check";

    LogCapture capture;
    gameObject.CheckConsistency();
    EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"Game object 'LayerProbe' is in layer 40, which does not exist; it is put in layer 0"}));
    EXPECT_EQ(gameObject.GetLayer(), 0U);
    // Layer 0 gives the mask 1, a one shifted by zero. Shifting a 32-bit value by 40 would be
    // undefined in C++, which is why the layer has to be replaced before a mask is made.
    EXPECT_EQ(gameObject.GetLayerMask(), 1U);
}
