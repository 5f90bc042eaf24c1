// Handlers that destroy game objects or components while a message is on its
// way: the dispatch over a game object's components, the component-added
// announcement, the walks down a hierarchy and a father change.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Logs "<label> <message>" for the messages it handles and runs its hook for
// the first one named `hookMessage` (any message when empty).
class DestroyingProbe : public Component
{
    ORVEL_OBJECT_CLASS(DestroyingProbe, Component, 211)
public:
    DestroyingProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<DestroyingProbe>(&ProduceObject<DestroyingProbe>, false); }
    // One handler serves all four messages and tells them apart by the message ID. A message that
    // is not registered here never reaches a probe, so a hook waiting for it would never run.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kForceRecreateCollider, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnDidAddComponent, &Handle, Component::kClassID);
        RegisterMessageHandler(kClassID, kOnBeforeTransformParentChanged, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Handle, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // First word of each line this probe logs. It must not contain a space, because LinesFor cuts
    // the line at the first one.
    std::string label;
    std::string hookMessage;
    std::function<void()> hook;

private:
    // Logs first and runs the hook after, so a probe that destroys itself still shows up as
    // called.
    static void Handle(Object* receiver, int messageID, MessageData&)
    {
        DestroyingProbe& self = *static_cast<DestroyingProbe*>(receiver);
        const std::string name = GetMessageRegistry().MessageName(messageID);
        RecordScene(self.label + " " + name);
        if (self.hook && (self.hookMessage.empty() || self.hookMessage == name))
        {
            // The hook may destroy this probe, and with it the member that holds the function.
            // Moving it to a local keeps the running function and its captures alive. Clearing the
            // member makes the hook run once, even if the hook causes further messages to this
            // probe. Nothing may touch self after the call.
            std::function<void()> hook = std::move(self.hook);
            self.hook = nullptr;
            hook();
        }
    }
};

class DestroyDuringMessageTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { DestroyingProbe::RegisterClassCallbacks(); }

    static DestroyingProbe& AddProbe(GameObject& gameObject, const std::string& label)
    {
        DestroyingProbe& probe = Make<DestroyingProbe>();
        // Set before the component is attached, so that messages sent while it is being added are
        // already logged under the right label.
        probe.label = label;
        gameObject.AddComponentInternal(&probe);
        return probe;
    }

    static bool Alive(const Object& object, InstanceID id) { return FindLiveObject(id) == &object; }

    // The lines logged for `message` since the log was cleared.
    static std::vector<std::string> LinesFor(const std::string& message)
    {
        std::vector<std::string> lines;
        for (const std::string& line : SceneLog())
        {
            // Splits "C1 ForceRecreateCollider" into the label "C1" and the message. The message
            // is compared up to the end of the line, so only a full name matches.
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, std::string::npos, message) == 0)
                lines.push_back(line.substr(0, space));
        }
        return lines;
    }
};
} // namespace

// Sends one message over the components A, B and C of a game object while one of them destroys
// something. Components that die before their turn are skipped, those still alive are each called
// once in order, and the dispatch stops when the game object itself is gone.
TEST_F(DestroyDuringMessageTest, TheComponentDispatchSurvivesHandlersThatDestroy)
{
    struct Case
    {
        const char* what;
        // Index into the probes: 0 is A, 1 is B, 2 is C.
        int actor;
        // What the actor's handler destroys (or makes), given the game object and the probes A, B, C.
        std::function<void(GameObject&, std::vector<DestroyingProbe*>&)> act;
        // Labels in the order their handlers are expected to run. "A destroys B and C" gives just
        // A, since nobody is left to call after it.
        std::vector<std::string> called;
        // Also the expected result of SendMessageToComponents: false when the game object died on
        // the way.
        bool gameObjectLives;
        // Which of A, B, C are alive afterwards.
        std::vector<bool> probesLive;
    };
    const auto destroy = [](Object* object) { DestroyObjectImmediate(object); };
    const Case cases[] = {
        {"A destroys its game object", 0, [&](GameObject& go, auto&) { destroy(&go); }, {"A"}, false, {}},
        {"B destroys its game object", 1, [&](GameObject& go, auto&) { destroy(&go); }, {"A", "B"}, false, {}},
        {"A destroys the later C", 0, [&](GameObject&, auto& p) { destroy(p[2]); }, {"A", "B"}, true,
         {true, true, false}},
        {"A destroys B and C", 0, [&](GameObject&, auto& p) { destroy(p[1]); destroy(p[2]); }, {"A"}, true,
         {true, false, false}},
        {"A destroys itself", 0, [&](GameObject&, auto& p) { destroy(p[0]); }, {"A", "B", "C"}, true,
         {false, true, true}},
        {"B destroys the earlier A", 1, [&](GameObject&, auto& p) { destroy(p[0]); }, {"A", "B", "C"}, true,
         {false, true, true}},
        // The new one may be given the freed address: it is still called once, in its place at the end.
        {"A destroys itself and adds N", 0,
         [&](GameObject& go, auto& p) { destroy(p[0]); AddProbe(go, "N"); }, {"A", "B", "C", "N"}, true,
         {false, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& gameObject = MakeGameObject("Go");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        std::vector<DestroyingProbe*> probes = {&AddProbe(gameObject, "A"), &AddProbe(gameObject, "B"),
                                                &AddProbe(gameObject, "C")};
        // IDs are taken while everything is alive. After the dispatch some of the pointers may
        // dangle, so survival is looked up by ID and never through the pointer.
        std::vector<InstanceID> ids;
        for (DestroyingProbe* probe : probes)
            ids.push_back(probe->GetInstanceID());
        // The hook names no message and would run on the first one heard, so it is set only after
        // all three probes are attached. Otherwise the announcement of a later component could set
        // it off.
        probes[c.actor]->hook = [&] { c.act(gameObject, probes); };

        SceneLog().clear();
        EXPECT_EQ(gameObject.SendMessageToComponents(kForceRecreateCollider, MessageData()), c.gameObjectLives);
        // Adding N may log announcements as well; filtering by message keeps them out of the
        // comparison.
        EXPECT_EQ(LinesFor("ForceRecreateCollider"), c.called);
        EXPECT_EQ(FindLiveObject(gameObjectId) != nullptr, c.gameObjectLives);
        // The list is empty for the rows in which the game object dies, so this loop does nothing
        // there and the block below checks that all three probes went with it.
        for (size_t i = 0; i < c.probesLive.size(); ++i)
            EXPECT_EQ(FindLiveObject(ids[i]) != nullptr, c.probesLive[i]) << "probe " << i;
        if (!c.gameObjectLives)
        {
            for (InstanceID id : ids)
                EXPECT_EQ(FindLiveObject(id), nullptr);
        }
    }
}

// A hears that B was added and destroys the game object that both belong to. B must not be told
// afterwards, and it dies too because it is already attached.
TEST_F(DestroyDuringMessageTest, AnAddedComponentAnnouncementThatDestroysTheGameObjectEndsThere)
{
    GameObject& gameObject = MakeGameObject("Go");
    const InstanceID gameObjectId = gameObject.GetInstanceID();
    DestroyingProbe& first = AddProbe(gameObject, "A");
    first.hookMessage = "OnDidAddComponent";
    first.hook = [&] { DestroyObjectImmediate(&gameObject); };
    SceneLog().clear();
    // Built by hand rather than with AddProbe because the ID has to be read before attaching: once
    // AddComponentInternal returns, the component is already destroyed.
    DestroyingProbe& second = Make<DestroyingProbe>();
    const InstanceID secondId = second.GetInstanceID();
    second.label = "B";
    gameObject.AddComponentInternal(&second);
    EXPECT_EQ(LinesFor("OnDidAddComponent"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(FindLiveObject(gameObjectId), nullptr);
    EXPECT_EQ(FindLiveObject(secondId), nullptr);
}

// Sends a message down a hierarchy while one handler destroys an object that is above, beside or
// below it, or its own. The walk must go on with whatever is still alive.
TEST_F(DestroyDuringMessageTest, AHierarchyBroadcastSurvivesHandlersThatDestroy)
{
    // Root with the children C1 (with the grandchild G), C2 and C3.
    struct Case
    {
        const char* what;
        const char* actor;
        const char* victim;
        // The order is depth first: a father before its children, and G below C1 before C2. When G
        // destroys C1, both are gone, yet the walk still has to find its way on to C2 and C3.
        std::vector<std::string> called;
    };
    const Case cases[] = {
        {"nobody destroys", "Root", nullptr, {"Root", "C1", "G", "C2", "C3"}},
        {"the root destroys itself", "Root", "Root", {"Root"}},
        {"C1 destroys itself and G with it", "C1", "C1", {"Root", "C1", "C2", "C3"}},
        {"G destroys its father C1", "G", "C1", {"Root", "C1", "G", "C2", "C3"}},
        {"C2 destroys the root", "C2", "Root", {"Root", "C1", "G", "C2"}},
        {"C2 destroys the earlier C1", "C2", "C1", {"Root", "C1", "G", "C2", "C3"}},
        {"C1 destroys the later C2", "C1", "C2", {"Root", "C1", "G", "C3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, GameObject*> objects;
        std::map<std::string, DestroyingProbe*> probes;
        for (const char* name : {"Root", "C1", "G", "C2", "C3"})
        {
            objects[name] = &MakeGameObject(name);
            probes[name] = &AddProbe(*objects[name], name);
        }
        // The order of attaching fixes the order of the children, which the expected lists rely
        // on.
        for (const char* name : {"C1", "C2", "C3"})
            ASSERT_TRUE(TransformOf(*objects[name]).SetParent(&TransformOf(*objects["Root"])));
        ASSERT_TRUE(TransformOf(*objects["G"]).SetParent(&TransformOf(*objects["C1"])));
        if (c.victim != nullptr)
        {
            GameObject* victim = objects[c.victim];
            probes[c.actor]->hookMessage = "ForceRecreateCollider";
            probes[c.actor]->hook = [victim] { DestroyObjectImmediate(victim); };
        }
        const InstanceID rootId = objects["Root"]->GetInstanceID();
        // Building the hierarchy sends father-change messages that the probes log too, so the log
        // starts afresh here.
        SceneLog().clear();
        MessageData data;
        TransformOf(*objects["Root"]).SendMessageToHierarchy(kForceRecreateCollider, data);
        EXPECT_EQ(LinesFor("ForceRecreateCollider"), c.called);
        // Destroying the root takes the surviving descendants along. If a handler already
        // destroyed it, they went with it and nothing is left to clean up.
        if (GameObject* root = static_cast<GameObject*>(FindLiveObject(rootId)))
            DestroyObjectImmediate(root);
    }
}

// Y hears the messages about X's move as well, since it is below X, so either of them can
// interfere before or after the link to P is made.
TEST_F(DestroyDuringMessageTest, AFatherChangeSurvivesHandlersThatDestroy)
{
    // X (with the child Y) is moved under P.
    struct Case
    {
        const char* what;
        const char* actor;
        const char* message;
        const char* victim;
        // Expected result of SetParent. It is true once the change was made, even if a handler
        // then destroys X; it is false if X or P died before the change.
        bool moved;
        std::vector<bool> liveXYP;
    };
    const Case cases[] = {
        {"X destroys itself before the change", "X", "OnBeforeTransformParentChanged", "X", false,
         {false, false, true}},
        {"Y destroys X before the change", "Y", "OnBeforeTransformParentChanged", "X", false, {false, false, true}},
        {"X destroys the new father before the change", "X", "OnBeforeTransformParentChanged", "P", false,
         {true, true, false}},
        {"X destroys itself after the change", "X", "OnTransformParentChanged", "X", true, {false, false, true}},
        {"Y destroys X after the change", "Y", "OnTransformParentChanged", "X", true, {false, false, true}},
        {"X destroys Y after the change", "X", "OnTransformParentChanged", "Y", true, {true, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, GameObject*> objects;
        std::map<std::string, DestroyingProbe*> probes;
        std::map<std::string, InstanceID> ids;
        for (const char* name : {"X", "Y", "P"})
        {
            objects[name] = &MakeGameObject(name);
            probes[name] = &AddProbe(*objects[name], name);
            ids[name] = objects[name]->GetInstanceID();
        }
        // Done before the hook is set, because this call sends the same father-change messages and
        // would use the hook up too early.
        ASSERT_TRUE(TransformOf(*objects["Y"]).SetParent(&TransformOf(*objects["X"])));
        Transform& father = TransformOf(*objects["P"]);
        GameObject* victim = objects[c.victim];
        probes[c.actor]->hookMessage = c.message;
        probes[c.actor]->hook = [victim] { DestroyObjectImmediate(victim); };

        EXPECT_EQ(TransformOf(*objects["X"]).SetParent(&father), c.moved);
        const std::vector<bool> live = {FindLiveObject(ids["X"]) != nullptr, FindLiveObject(ids["Y"]) != nullptr,
                                        FindLiveObject(ids["P"]) != nullptr};
        EXPECT_EQ(live, c.liveXYP);
        // The father reference points into P, so it may be followed only while P is alive.
        if (live[2])
        {
            // P has a child only if the move took place and X outlived it. When X destroys itself
            // after the change, moved is true but the count must be back to 0.
            EXPECT_EQ(father.GetChildrenCount(), c.moved && live[0] ? 1 : 0);
        }
        if (live[0] && live[2])
        {
            EXPECT_EQ(TransformOf(*objects["X"]).GetParent(), c.moved ? &father : nullptr);
        }
        // P goes first and takes X along if X is its child. The lookup by ID then finds no X, so
        // it is not destroyed twice.
        for (const char* name : {"P", "X"})
            if (GameObject* left = static_cast<GameObject*>(FindLiveObject(ids[name])))
                DestroyObjectImmediate(left);
    }
}

// The nested SetParent in the handler succeeds, since X is not yet below P at that moment. The
// outer call must then notice that P has become a descendant of X and give up.
TEST_F(DestroyDuringMessageTest, AFatherChangeIsRefusedWhenAHandlerHangsTheNewFatherBelow)
{
    // X (with the child Y) is to move under the root P; before the change a
    // handler of X or Y moves P below X or Y instead. Going on would make X
    // P's child and P X's descendant at once.
    struct Case
    {
        const char* actor;
        // Where the handler hangs P: directly below X, or one level deeper below Y.
        const char* newHome;
        int flags;
    };
    const Case cases[] = {
        {"X", "X", kWorldPositionStays},
        {"X", "Y", kWorldPositionStays},
        {"Y", "Y", kLocalPositionStays},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.actor) + " moves P below " + c.newHome + " with flags " + std::to_string(c.flags));
        std::map<std::string, GameObject*> objects;
        std::map<std::string, DestroyingProbe*> probes;
        for (const char* name : {"X", "Y", "P"})
        {
            objects[name] = &MakeGameObject(name);
            probes[name] = &AddProbe(*objects[name], name);
        }
        Transform& x = TransformOf(*objects["X"]);
        Transform& y = TransformOf(*objects["Y"]);
        Transform& p = TransformOf(*objects["P"]);
        ASSERT_TRUE(y.SetParent(&x));
        Transform& home = TransformOf(*objects[c.newHome]);
        probes[c.actor]->hookMessage = "OnBeforeTransformParentChanged";
        probes[c.actor]->hook = [&p, &home] { EXPECT_TRUE(p.SetParent(&home)); };

        EXPECT_FALSE(x.SetParent(&p, c.flags));
        EXPECT_EQ(x.GetParent(), nullptr);
        EXPECT_EQ(p.GetParent(), &home);
        EXPECT_EQ(p.GetChildrenCount(), 0);
        // Holds for both homes: P leads to X directly, or through Y to X, and X is still a root.
        EXPECT_EQ(&p.GetRoot(), &x);
        EXPECT_EQ(y.GetParent(), &x);
        // P now hangs somewhere below X, so destroying X clears all three objects before the next
        // case.
        DestroyObjectImmediate(objects["X"]);
    }
}
