// Scene lookups: by tag, the main camera, components up the parents and
// down the children, and the message to every active game object.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/GameObjectQueries.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Stand-in for the camera module's camera: a Behaviour under class id 20.
class TestCamera : public Behaviour
{
    ORVEL_OBJECT_CLASS(TestCamera, Behaviour, 20)
public:
    TestCamera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TestCamera>(&ProduceObject<TestCamera>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    // The empty overrides mean that enabling a camera changes only its enabled state, which is
    // what FindMainCamera is tested against.
    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}
};

// Answers "OnLayersChanged" by logging "Probe <name>" and running its hook.
class BroadcastProbe : public Component
{
    ORVEL_OBJECT_CLASS(BroadcastProbe, Component, 201)
public:
    BroadcastProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BroadcastProbe>(&ProduceObject<BroadcastProbe>, false); }
    // The handler is tied to the class id, so a broadcast reaches a probe through the static
    // Handle and not through a virtual call.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnLayersChanged, &Handle, 0); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // May stay empty; a test sets it to change the scene while the message is still being sent
    // out.
    std::function<void()> onMessage;

private:
    static void Handle(Object* receiver, int, MessageData&)
    {
        // The cast holds because Handle is registered only under this class's id.
        BroadcastProbe& self = *static_cast<BroadcastProbe*>(receiver);
        // Logged before the hook runs, so the probe's line comes ahead of whatever the hook logs.
        RecordScene(std::string("Probe ") + self.GetName());
        if (self.onMessage)
            self.onMessage();
    }
};

// The helpers put game objects into the scene in a known order, because the lookups under test
// answer in list order and the expected names depend on it.
class GameObjectQueries : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Behaviour::RegisterClassCallbacks();
        TestCamera::RegisterClassCallbacks();
        BroadcastProbe::RegisterClassCallbacks();
    }

    // Creates the game object inactive and tags it before the optional activation, so it becomes
    // active with its final tag. The order of these calls is the order the tag searches are
    // expected to follow.
    static GameObject& MakeTagged(const char* name, uint32_t tag, bool active)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        gameObject.SetTag(tag);
        if (active)
            gameObject.Activate();
        return gameObject;
    }

    static TestCamera& AddCamera(GameObject& gameObject, bool enabled)
    {
        TestCamera& camera = AddComponent<TestCamera>(gameObject);
        camera.SetEnabled(enabled);
        return camera;
    }

    // A father lists its children in the order of these calls; the depth-first test counts on
    // that.
    static void Parent(GameObject& child, GameObject& father) { TransformOf(child).SetParent(&TransformOf(father)); }

    static std::vector<std::string> Names(const std::vector<GameObject*>& gameObjects)
    {
        std::vector<std::string> names;
        for (GameObject* gameObject : gameObjects)
            names.push_back(gameObject->GetName());
        return names;
    }
};
} // namespace

TEST_F(GameObjectQueries, TagSearchesReadOnlyTheActiveTaggedListInItsOrder)
{
    // Made before "First" and with the same tag, so a search that counted inactive game objects
    // would return it at the front.
    MakeTagged("Sleeping", kPlayerTag, false);
    GameObject& first = MakeTagged("First", kPlayerTag, true);
    MakeTagged("Other", kGameControllerTag, true);
    MakeTagged("Second", kPlayerTag, true);
    // Active, yet the kUntaggedTag case below expects nothing: being untagged is not a tag that
    // can be searched for.
    MakeTagged("Plain", kUntaggedTag, true);
    MakeTagged("OnlyInactive", kRespawnTag, false);

    struct Case
    {
        uint32_t tag;
        std::vector<std::string> expected;
    };
    // The last three rows are empty for different reasons: untagged objects are not found, the
    // only respawn object is inactive, and no object has the finish tag.
    const Case cases[] = {
        {kPlayerTag, {"First", "Second"}},
        {kGameControllerTag, {"Other"}},
        {kUntaggedTag, {}},
        {kRespawnTag, {}},
        {kFinishTag, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        std::vector<GameObject*> found;
        FindGameObjectsWithTag(c.tag, found);
        EXPECT_EQ(Names(found), c.expected);
        // The single search must agree with the front of the list, or be null when the list is
        // empty. The "null" text keeps a failed search from handing a null pointer to the string
        // comparison.
        GameObject* single = FindGameObjectWithTag(c.tag);
        if (c.expected.empty())
            EXPECT_EQ(single, nullptr);
        else
            EXPECT_STREQ(single != nullptr ? single->GetName() : "null", c.expected.front().c_str());
    }

    // Starts with an object of another tag, so a search that cleared the vector first would leave
    // only "Other".
    std::vector<GameObject*> appended = {&first};
    FindGameObjectsWithTag(kGameControllerTag, appended);
    EXPECT_EQ(Names(appended), (std::vector<std::string>{"First", "Other"})) << "results are appended";

    // Switching off the front object takes it out of the search, and the next one in order moves
    // up.
    first.SetActive(false);
    ASSERT_NE(FindGameObjectWithTag(kPlayerTag), nullptr);
    EXPECT_STREQ(FindGameObjectWithTag(kPlayerTag)->GetName(), "Second");
}

TEST_F(GameObjectQueries, TheMainCameraIsTheFirstEnabledCameraOfAnActiveMainCameraObject)
{
    EXPECT_EQ(FindMainCamera(), nullptr);

    // Three near misses, each lacking one condition: an enabled camera on an inactive object, an
    // active tagged object without a camera, and an enabled camera on an object without the tag.
    GameObject& inactive = MakeTagged("Inactive", kMainCameraTag, false);
    AddCamera(inactive, true);
    GameObject& noCamera = MakeTagged("NoCamera", kMainCameraTag, true);
    AddRecorder(noCamera);
    GameObject& untagged = MakeTagged("Untagged", kUntaggedTag, true);
    AddCamera(untagged, true);
    EXPECT_EQ(FindMainCamera(), nullptr);

    // Three tagged active objects in the order Disabled, Enabled, Later. The first is passed over
    // for its disabled camera, and the second wins over the third only by its place.
    GameObject& disabled = MakeTagged("Disabled", kMainCameraTag, true);
    TestCamera& off = AddCamera(disabled, false);
    GameObject& enabled = MakeTagged("Enabled", kMainCameraTag, true);
    TestCamera& on = AddCamera(enabled, true);
    GameObject& later = MakeTagged("Later", kMainCameraTag, true);
    AddCamera(later, true);

    EXPECT_EQ(FindMainCamera(), &on);
    // Each switch changes the next answer at once: enabling the earlier camera brings it to the
    // front, and deactivating its game object gives the place back to "Enabled".
    off.SetEnabled(true);
    EXPECT_EQ(FindMainCamera(), &off);
    disabled.SetActive(false);
    EXPECT_EQ(FindMainCamera(), &on);
}

TEST_F(GameObjectQueries, ComponentsInParentsTakeTheNearestLevelOfExactlyTheClass)
{
    // Only the grandfather has a plain Transform. The two below it have the derived class, which
    // lets the exact class match be told apart from a match by base class.
    GameObject& grandfather = MakeGameObject("Grandfather");
    GameObject& father = MakeGameObject("Father", true, FakeRectTransform::kClassID);
    GameObject& self = MakeGameObject("Self", true, FakeRectTransform::kClassID);
    Parent(father, grandfather);
    Parent(self, father);
    RecordingComponent& grandfatherRecorder = AddRecorder(grandfather);
    RecordingComponent& fatherRecorder = AddRecorder(father);

    // Self has no recorder yet, so the search climbs one level and stops there, without reaching
    // the grandfather's.
    EXPECT_EQ(FindComponentInParents(self, RecordingComponent::kClassID), &fatherRecorder);
    RecordingComponent& own = AddRecorder(self);
    EXPECT_EQ(FindComponentInParents(self, RecordingComponent::kClassID), &own) << "the game object's own wins";
    // Started from the father, the search must not see the recorder that self now has below it.
    EXPECT_EQ(FindComponentInParents(father, RecordingComponent::kClassID), &fatherRecorder);
    EXPECT_EQ(FindComponentInParents(grandfather, RecordingComponent::kClassID), &grandfatherRecorder);
    // Exactly the class: the rect transforms below do not count as Transform.
    EXPECT_EQ(FindComponentInParents(self, Transform::kClassID), &TransformOf(grandfather));
    // Self and father both hold this class; the level nearest to the start is taken.
    EXPECT_EQ(FindComponentInParents(self, FakeRectTransform::kClassID), &TransformOf(self));
    EXPECT_EQ(FindComponentInParents(self, RecordingScriptForwarder::kClassID), nullptr);
}

// Damaged data can close the father chain into a loop, and a wake-up during
// the load's checks can search it before the transforms' check breaks it: the
// search ends, with what the loop holds or with none.
TEST_F(GameObjectQueries, ASearchUpAFatherLoopEnds)
{
    // Length 1 is a transform that is its own father. With length 5 the recorder added below sits
    // five levels above the starting object.
    for (const int loopLength : {1, 2, 3, 5})
    {
        SCOPED_TRACE(loopLength);
        std::vector<GameObject*> loop;
        for (int i = 0; i < loopLength; ++i)
            loop.push_back(&MakeGameObject(("Loop" + std::to_string(i)).c_str()));
        GameObject& below = MakeGameObject("Below");
        // The search starts outside the loop and never comes back to "Below", so comparing each
        // father with the starting object would not be enough to end it. The link is made while
        // the loop is still open.
        Parent(below, *loop[0]);
        for (int i = 0; i < loopLength; ++i)
        {
            // Each names the next as its father, the last the first.
            Transform& transform = TransformOf(*loop[i]);
            // The remainder closes the chain: with length 3 the fathers of 0, 1 and 2 are 1, 2 and
            // 0.
            Transform& father = TransformOf(*loop[(i + 1) % loopLength]);
            // The father link and the child entry are written directly, past SetParent, and both
            // sides are kept in agreement so that the loop can be opened again below.
            transform.GetParentLinkInternal() = &father;
            father.GetChildrenInternal().PushBack(LazyRef<Transform>(&transform));
        }

        EXPECT_EQ(FindComponentInParents(below, RecordingComponent::kClassID), nullptr);
        // Put on the loop's last member, the farthest from "Below", so the search may not give up
        // before it has seen every member once.
        RecordingComponent& far = AddRecorder(*loop[loopLength - 1]);
        EXPECT_EQ(FindComponentInParents(below, RecordingComponent::kClassID), &far);
        // Opened again, so the fixture's teardown meets a plain hierarchy.
        Transform& last = TransformOf(*loop[loopLength - 1]);
        // The last member's father is loop[0], so its entry is taken from that list and its own
        // link is cleared. It then is the top of a plain chain; with length 1 both are the same
        // transform.
        TransformOf(*loop[0]).RemoveEveryEntryOf(&last);
        last.GetParentLinkInternal() = nullptr;
    }
}

TEST_F(GameObjectQueries, CollectingDownTheChildrenGoesDepthFirstInChildOrder)
{
    // Root
    //   Sleeping (inactive)
    //     UnderSleeping
    //   Awake (rect transform)
    //     UnderAwake
    GameObject& root = MakeGameObject("Root");
    GameObject& sleeping = MakeGameObject("Sleeping");
    GameObject& underSleeping = MakeGameObject("UnderSleeping");
    GameObject& awake = MakeGameObject("Awake", true, FakeRectTransform::kClassID);
    GameObject& underAwake = MakeGameObject("UnderAwake");
    Parent(sleeping, root);
    Parent(underSleeping, sleeping);
    Parent(awake, root);
    Parent(underAwake, awake);
    // Only this one is switched off. UnderSleeping keeps its own switch on and is inactive through
    // its father alone.
    sleeping.SetActive(false);
    // Both arrays follow the depth-first order, so index 1 and 2 are the inactive branch and index
    // 3 is the object with the rect transform.
    Component* recorders[] = {&AddRecorder(root), &AddRecorder(sleeping), &AddRecorder(underSleeping),
                              &AddRecorder(awake), &AddRecorder(underAwake)};
    Component* transforms[] = {&TransformOf(root), &TransformOf(sleeping), &TransformOf(underSleeping),
                               &TransformOf(awake), &TransformOf(underAwake)};
    AddRecorder(underAwake, "Second");
    // Index 0 is the transform and index 1 the first recorder.
    Component* secondOnUnderAwake = underAwake.GetComponentAtIndex(2);

    struct Case
    {
        const char* what;
        bool includeInactive;
        ClassID classId;
        std::vector<Component*> expected;
    };
    // Here a class matches its derived classes too, so Transform finds transforms[3], and
    // Component finds all eleven components, each object's in the order of its own list before its
    // children's.
    const Case cases[] = {
        {"active only", false, RecordingComponent::kClassID,
         {recorders[0], recorders[3], recorders[4], secondOnUnderAwake}},
        {"inactive included", true, RecordingComponent::kClassID,
         {recorders[0], recorders[1], recorders[2], recorders[3], recorders[4], secondOnUnderAwake}},
        {"derived classes count", false, Transform::kClassID, {transforms[0], transforms[3], transforms[4]}},
        {"derived classes count, inactive included", true, Component::kClassID,
         {transforms[0], recorders[0], transforms[1], recorders[1], transforms[2], recorders[2], transforms[3],
          recorders[3], transforms[4], recorders[4], secondOnUnderAwake}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Component*> found;
        CollectComponentsInChildren(root, c.includeInactive, c.classId, found);
        EXPECT_EQ(found, c.expected);
    }

    // The starting object is held to the same test as those below it, so nothing is collected
    // although UnderSleeping's own switch is on.
    std::vector<Component*> fromSleeping;
    CollectComponentsInChildren(sleeping, false, RecordingComponent::kClassID, fromSleeping);
    EXPECT_TRUE(fromSleeping.empty()) << "below an inactive game object everything is inactive";

    // The other collector differs in both respects: it leaves out transforms[3], whose class only
    // derives from Transform, and takes the inactive branch without being asked.
    std::vector<Component*> exact;
    CollectComponentsOfClassInHierarchy(root, Transform::kClassID, exact);
    EXPECT_EQ(exact, (std::vector<Component*>{transforms[0], transforms[1], transforms[2], transforms[4]}))
        << "exactly the class, inactive game objects included";
}

TEST_F(GameObjectQueries, TheBroadcastReachesActiveGameObjectsNewestFirstAsTheyAreThen)
{
    auto makeProbe = [](const char* name, bool active) -> BroadcastProbe& {
        GameObject& gameObject = MakeGameObject(name, active);
        return AddComponent<BroadcastProbe>(gameObject);
    };
    BroadcastProbe& oldest = makeProbe("Oldest", true);
    BroadcastProbe& destroyed = makeProbe("Destroyed", true);
    BroadcastProbe& deactivated = makeProbe("Deactivated", true);
    makeProbe("Inactive", false);
    GameObject& sleepingFather = MakeGameObject("SleepingFather", false);
    BroadcastProbe& underSleeping = makeProbe("UnderSleeping", true);
    Parent(underSleeping.GetGameObject(), sleepingFather);
    BroadcastProbe& newest = makeProbe("Newest", true);
    // The later game object must have the smaller instance id; the test stops here if the ids do
    // not fall as the newest-first order supposes.
    ASSERT_LT(newest.GetGameObject().GetInstanceID(), oldest.GetGameObject().GetInstanceID());

    // The newest game object is told first; it destroys one, deactivates
    // another and creates a new one, none of which is told afterwards.
    newest.onMessage = [&]() {
        // Runs inside Newest's handler, before the turn of any other probe, so each change must be
        // noticed by a broadcast already under way.
        DeleteGameObjectForTest(destroyed.GetGameObject());
        deactivated.GetGameObject().SetActive(false);
        makeProbe("Created", true);
    };
    SceneLog().clear();
    SendMessageToAllActiveGameObjects(kOnLayersChanged, MessageData());
    // Of seven probes two are told. Inactive and UnderSleeping are not active in the hierarchy to
    // begin with, Destroyed and Deactivated drop out before their turn, and Created appears too
    // late.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Probe Newest", "Probe Oldest"}));
}
