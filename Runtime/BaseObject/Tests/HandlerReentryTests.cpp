// Script code the engine runs in the middle of an operation (a change
// notice, a wake-up on activation, a component's end, the canvas restoring
// its rectangle) that destroys what the operation still works on.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Logs "<label> <what>" for the change messages ("OnTransformChanged <mask>"
// for a change), its wake-ups ("Awake") and
// its end ("WillDestroy"), and runs its hook once on the first one named
// `hookOn`.
class ReentryProbe : public Component
{
    ORVEL_OBJECT_CLASS(ReentryProbe, Component, 214)
public:
    ReentryProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<ReentryProbe>(&ProduceObject<ReentryProbe>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnTransformChanged, &Handle, MessageIdentifier::kIntParameter);
        RegisterMessageHandler(kClassID, kOnBeforeTransformParentChanged, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Handle, 0);
        RegisterMessageHandler(kClassID, kOnTransformChildrenChanged, &Handle, 0);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

    void AwakeAfterLoad(AwakeMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        if (mode == kAwakeActivated)
            Heard("Awake");
    }
    void WillDestroy() override { Heard("WillDestroy"); }

    std::string label;
    std::string hookOn;
    std::function<void()> hook;

private:
    // May be the last thing done with this probe: the hook can destroy it.
    void Heard(const std::string& what)
    {
        RecordScene(label + " " + what);
        if (hook && hookOn == what)
        {
            std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
    }
    static void Handle(Object* receiver, int messageID, MessageData& data)
    {
        std::string what = GetMessageRegistry().MessageName(messageID);
        if (messageID == kOnTransformChanged.messageID)
            what += " " + std::to_string(data.GetInt());
        static_cast<ReentryProbe*>(receiver)->Heard(what);
    }
};

// What the canvas calls of the test do: run `action` once, when recording
// the rectangle before the links change or when restoring it afterwards.
struct ReentryCanvasAction
{
    bool onRecord = false;
    std::function<void()> action;
};
ReentryCanvasAction& ReentryCanvas()
{
    static ReentryCanvasAction s_Action;
    return s_Action;
}

void RunReentryCanvasAction(bool recording)
{
    if (ReentryCanvas().action && ReentryCanvas().onRecord == recording)
    {
        std::function<void()> run = std::move(ReentryCanvas().action);
        ReentryCanvas().action = nullptr;
        run();
    }
}

void ReentryRecordRect(Transform&, RectTransformReparentRecord&)
{
    RunReentryCanvasAction(true);
}

void ReentryRestoreRect(Transform&, const RectTransformReparentRecord&)
{
    RunReentryCanvasAction(false);
}

// What the script log handler of the test does on a message that starts
// with `prefix`: it runs `action` once.
struct ReentryLogAction
{
    std::string prefix;
    std::function<void()> action;
};
ReentryLogAction& ReentryLog()
{
    static ReentryLogAction s_Action;
    return s_Action;
}

void ReentryScriptLog(const char* message, const char*, LogKind)
{
    if (ReentryLog().action && std::string(message).rfind(ReentryLog().prefix, 0) == 0)
    {
        std::function<void()> run = std::move(ReentryLog().action);
        ReentryLog().action = nullptr;
        run();
    }
}

class HandlerReentryTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { ReentryProbe::RegisterClassCallbacks(); }

    void TearDown() override
    {
        SetRectTransformReparentCalls(nullptr, nullptr);
        ReentryCanvas() = ReentryCanvasAction();
        SetScriptLogCallback(nullptr, false);
        ReentryLog() = ReentryLogAction();
        // What a case left alive goes before the classes do.
        for (const auto& entry : m_Objects)
            if (Object* left = FindLiveObject(entry.second.id))
                if (left == entry.second.object)
                    DestroyObjectImmediate(left);
        SceneTest::TearDown();
    }

    // A game object with a probe labelled with its name.
    GameObject& MakeProbed(const char* name, bool active = true, ClassID transformClass = Transform::kClassID)
    {
        GameObject& gameObject = MakeGameObject(name, active, transformClass);
        ReentryProbe& probe = Make<ReentryProbe>();
        probe.label = name;
        gameObject.AddComponentInternal(&probe);
        m_Objects[name] = {&gameObject, gameObject.GetInstanceID(), &probe};
        return gameObject;
    }
    GameObject& Named(const std::string& name) { return *m_Objects.at(name).object; }
    Transform& TransformNamed(const std::string& name) { return TransformOf(Named(name)); }
    ReentryProbe& Probe(const std::string& name) { return *m_Objects.at(name).probe; }
    bool Alive(const std::string& name) const
    {
        const Entry& entry = m_Objects.at(name);
        return FindLiveObject(entry.id) == entry.object;
    }
    // Arms `actor`'s probe to destroy `victim`'s game object on `what`.
    void DestroyOn(const std::string& actor, const std::string& what, const std::string& victim)
    {
        GameObject* target = &Named(victim);
        Probe(actor).hookOn = what;
        Probe(actor).hook = [target] { DestroyObjectImmediate(target); };
    }

    struct Entry
    {
        GameObject* object;
        InstanceID id;
        ReentryProbe* probe;
    };
    std::map<std::string, Entry> m_Objects;
};
} // namespace

TEST_F(HandlerReentryTest, APendingChangeWalkSurvivesAHandlerThatDestroys)
{
    // Root over A over B1 and B2; the animation left changes on B1 and B2.
    struct Case
    {
        const char* victim;
        std::vector<std::string> heard;
        std::vector<bool> liveRootAB1B2;
    };
    const Case cases[] = {
        {nullptr, {"B1", "B2"}, {true, true, true, true}},
        {"A", {"B1"}, {true, false, false, false}},
        {"Root", {"B1"}, {false, false, false, false}},
        {"B2", {"B1"}, {true, true, true, false}},
        // B2 moves up into B1's place and is not passed over.
        {"B1", {"B1", "B2"}, {true, true, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.victim != nullptr ? c.victim : "nobody");
        for (const char* name : {"Root", "A", "B1", "B2"})
            MakeProbed(name);
        ASSERT_TRUE(TransformNamed("A").SetParent(&TransformNamed("Root")));
        ASSERT_TRUE(TransformNamed("B1").SetParent(&TransformNamed("A")));
        ASSERT_TRUE(TransformNamed("B2").SetParent(&TransformNamed("A")));
        TransformNamed("Root").SendPendingTransformChanges();
        TransformNamed("B1").SetLocalPositionIfChanged(Vector3f(1.0F, 0.0F, 0.0F));
        TransformNamed("B2").SetLocalPositionIfChanged(Vector3f(2.0F, 0.0F, 0.0F));
        if (c.victim != nullptr)
            DestroyOn("B1", "OnTransformChanged 1", c.victim);

        SceneLog().clear();
        TransformNamed("Root").SendPendingTransformChanges();
        // The moves; a destroyed transform hears its removal from its father too.
        const std::string move = " OnTransformChanged 1";
        std::vector<std::string> heard;
        for (const std::string& line : SceneLog())
            if (line.size() > move.size() && line.compare(line.size() - move.size(), move.size(), move) == 0)
                heard.push_back(line.substr(0, line.size() - move.size()));
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ((std::vector<bool>{Alive("Root"), Alive("A"), Alive("B1"), Alive("B2")}), c.liveRootAB1B2);
        for (const char* name : {"B1", "B2"})
            if (Alive(name))
            {
                EXPECT_EQ(TransformNamed(name).GetPendingMask(), 0) << name;
            }
        if (Alive("Root"))
            DestroyObjectImmediate(&Named("Root"));
    }
}

TEST_F(HandlerReentryTest, AFatherChangeSurvivesAWakeUpThatDestroys)
{
    // X (over Y) lies below the inactive P; moving it under Q wakes both,
    // and a wake-up destroys X itself, or Q and X with it. The change walk
    // must not go on to tell X's game object of its new father (only an
    // address sanitizer build sees it touch the freed object).
    struct Case
    {
        const char* actor;
        const char* victim;
    };
    const Case cases[] = {{"X", "X"}, {"Y", "X"}, {"X", "Q"}, {"Y", "Q"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.actor) + " destroys " + c.victim + " when it wakes");
        MakeProbed("P", false);
        MakeProbed("Q");
        MakeProbed("X");
        MakeProbed("Y");
        ASSERT_TRUE(TransformNamed("Y").SetParent(&TransformNamed("X")));
        ASSERT_TRUE(TransformNamed("X").SetParent(&TransformNamed("P")));
        ASSERT_FALSE(Named("X").IsActiveInHierarchy());
        DestroyOn(c.actor, "Awake", c.victim);

        SceneLog().clear();
        EXPECT_TRUE(TransformNamed("X").SetParent(&TransformNamed("Q")));
        EXPECT_NE(SceneLogIndexOf(std::string(c.actor) + " Awake"), -1);
        EXPECT_FALSE(Alive("X"));
        EXPECT_FALSE(Alive("Y"));
        EXPECT_EQ(Alive("Q"), std::string(c.victim) != "Q");
        EXPECT_EQ(TransformNamed("P").GetChildrenCount(), 0);
        EXPECT_NE(SceneLogIndexOf("P OnTransformChildrenChanged"), -1);
        if (Alive("Q"))
        {
            EXPECT_EQ(TransformNamed("Q").GetChildrenCount(), 0);
            DestroyObjectImmediate(&Named("Q"));
        }
        DestroyObjectImmediate(&Named("P"));
    }
}

TEST_F(HandlerReentryTest, AFatherChangeEndsWhenTheCanvasDestroys)
{
    // The canvas transform X moves from Old to P keeping its placement. Its
    // handlers run when the canvas reads the rectangle before the change
    // (which is then not made) or restores it after it (the fathers still
    // hear of their children); they destroy X, or P (and, after the change,
    // X with it). The change walk must not start on a freed X (only an
    // address sanitizer build sees that).
    struct Case
    {
        bool onRecord;
        const char* victim;
    };
    const Case cases[] = {{true, "X"}, {true, "P"}, {false, "X"}, {false, "P"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.onRecord ? "recording" : "restoring") + " destroys " + c.victim);
        SetRectTransformReparentCalls(&ReentryRecordRect, &ReentryRestoreRect);
        MakeProbed("X", true, FakeRectTransform::kClassID);
        MakeProbed("P");
        MakeProbed("Old");
        ASSERT_TRUE(TransformNamed("X").SetParent(&TransformNamed("Old")));
        GameObject* target = &Named(c.victim);
        ReentryCanvas().onRecord = c.onRecord;
        ReentryCanvas().action = [target] { DestroyObjectImmediate(target); };

        SceneLog().clear();
        const bool xGoes = !c.onRecord || std::string(c.victim) == "X";
        EXPECT_EQ(TransformNamed("X").SetParent(&TransformNamed("P"), kWorldPositionStays), !c.onRecord);
        EXPECT_EQ(Alive("X"), !xGoes);
        EXPECT_EQ(Alive("P"), std::string(c.victim) != "P");
        EXPECT_EQ(TransformNamed("Old").GetChildrenCount(), xGoes ? 0 : 1);
        EXPECT_EQ(SceneLogIndexOf("Old OnTransformChildrenChanged") != -1, xGoes);
        if (Alive("P"))
        {
            EXPECT_EQ(TransformNamed("P").GetChildrenCount(), 0);
            DestroyObjectImmediate(&Named("P"));
        }
        DestroyObjectImmediate(&Named("Old"));
    }
}

TEST_F(HandlerReentryTest, AddingAComponentWhoseWakeUpDestroysEndsThere)
{
    // The new component's wake-up destroys its game object or itself; the
    // listener already there is not told of a component that is gone.
    for (const bool destroysGameObject : {true, false})
    {
        SCOPED_TRACE(destroysGameObject ? "the game object" : "the component");
        GameObject& gameObject = MakeGameObject("Go");
        const InstanceID gameObjectId = gameObject.GetInstanceID();
        AddComponent<RecordingComponent>(gameObject).label = "Listener";
        ReentryProbe& added = Make<ReentryProbe>();
        const InstanceID addedId = added.GetInstanceID();
        added.label = "New";
        added.hookOn = "Awake";
        Object* target = destroysGameObject ? static_cast<Object*>(&gameObject) : static_cast<Object*>(&added);
        added.hook = [target] { DestroyObjectImmediate(target); };

        SceneLog().clear();
        gameObject.AddComponentInternal(&added);
        EXPECT_NE(SceneLogIndexOf("New Awake"), -1);
        EXPECT_EQ(FindLiveObject(addedId), nullptr);
        EXPECT_EQ(FindLiveObject(gameObjectId) != nullptr, !destroysGameObject);
        EXPECT_TRUE(SceneLogStartingWith("OnDidAddComponent ").empty());
        if (!destroysGameObject)
        {
            EXPECT_EQ(gameObject.GetComponentCount(), 2);
            DestroyObjectImmediate(&gameObject);
        }
    }
}

TEST_F(HandlerReentryTest, AnEndThatDestroysTheFatherLeavesTheRestToIt)
{
    // G, below P, is destroyed; its first probe's end destroys P, which
    // takes G along. The later probe is told of its end once, and G's list
    // is not read after G went (only an address sanitizer build sees that).
    MakeProbed("P");
    MakeProbed("G");
    ReentryProbe& later = Make<ReentryProbe>();
    later.label = "Later";
    Named("G").AddComponentInternal(&later);
    ASSERT_TRUE(TransformNamed("G").SetParent(&TransformNamed("P")));
    DestroyOn("G", "WillDestroy", "P");

    SceneLog().clear();
    DestroyObjectImmediate(&Named("G"));
    EXPECT_FALSE(Alive("P"));
    EXPECT_FALSE(Alive("G"));
    EXPECT_EQ(SceneLogStartingWith("Later WillDestroy").size(), 1u);
}

TEST_F(HandlerReentryTest, AnEndThatDestroysAnAncestorTellsEveryComponentOnce)
{
    // G, below P below Q, is destroyed; its probe's end destroys P or Q, and
    // that destruction takes G along. G was told of its end already: it is
    // not told again, and both destructions together leave nothing.
    for (const char* victim : {"P", "Q"})
    {
        SCOPED_TRACE(victim);
        for (const char* name : {"Q", "P", "G"})
            MakeProbed(name);
        ASSERT_TRUE(TransformNamed("P").SetParent(&TransformNamed("Q")));
        ASSERT_TRUE(TransformNamed("G").SetParent(&TransformNamed("P")));
        DestroyOn("G", "WillDestroy", victim);

        SceneLog().clear();
        DestroyObjectImmediate(&Named("G"));
        EXPECT_FALSE(Alive("G"));
        EXPECT_FALSE(Alive("P"));
        EXPECT_EQ(Alive("Q"), std::string(victim) == "P");
        EXPECT_EQ(SceneLogStartingWith("G WillDestroy").size(), 1u);
        EXPECT_EQ(SceneLogStartingWith("P WillDestroy").size(), 1u);
        if (Alive("Q"))
        {
            EXPECT_EQ(TransformNamed("Q").GetChildrenCount(), 0);
            DestroyObjectImmediate(&Named("Q"));
        }
    }
}

TEST_F(HandlerReentryTest, AChildAnEarlierEndMovesOutOfTheHierarchyIsLeftAsItIs)
{
    // R over A, B and C is destroyed; A's end moves B away before B's turn.
    // Moved out (to the top or below O), B is neither told of an end nor
    // marked as going, and stays with its own child D. Moved below C, it
    // still goes with the hierarchy, told once.
    struct Case
    {
        const char* destination; // null: to the top
        bool survives;
    };
    const Case cases[] = {
        {nullptr, true},
        {"O", true},
        {"C", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination != nullptr ? c.destination : "top");
        for (const char* name : {"O", "R", "A", "B", "C", "D"})
            MakeProbed(name);
        for (const char* name : {"A", "B", "C"})
            ASSERT_TRUE(TransformNamed(name).SetParent(&TransformNamed("R")));
        ASSERT_TRUE(TransformNamed("D").SetParent(&TransformNamed("B")));
        Transform* moved = &TransformNamed("B");
        Transform* destination = c.destination != nullptr ? &TransformNamed(c.destination) : nullptr;
        Probe("A").hookOn = "WillDestroy";
        Probe("A").hook = [moved, destination] { EXPECT_TRUE(moved->SetParent(destination)); };

        SceneLog().clear();
        DestroyObjectImmediate(&Named("R"));
        for (const char* name : {"R", "A", "C"})
            EXPECT_FALSE(Alive(name)) << name;
        EXPECT_TRUE(Alive("O"));
        EXPECT_EQ(Alive("B"), c.survives);
        EXPECT_EQ(Alive("D"), c.survives);
        EXPECT_EQ(SceneLogStartingWith("B WillDestroy").size(), c.survives ? 0u : 1u);
        EXPECT_EQ(SceneLogStartingWith("D WillDestroy").size(), c.survives ? 0u : 1u);
        if (c.survives)
        {
            EXPECT_FALSE(Named("B").IsDestroying());
            EXPECT_FALSE(Named("D").IsDestroying());
            EXPECT_EQ(TransformNamed("B").GetParent(), destination);
            EXPECT_EQ(TransformNamed("D").GetParent(), &TransformNamed("B"));
            DestroyObjectImmediate(&Named("B"));
            EXPECT_FALSE(Alive("B"));
            EXPECT_FALSE(Alive("D"));
            EXPECT_EQ(SceneLogStartingWith("B WillDestroy").size(), 1u);
        }
        DestroyObjectImmediate(&Named("O"));
    }
}

TEST_F(HandlerReentryTest, TheLoadCheckOfChildrenSurvivesALogHandler)
{
    // T lists C1, an entry that cannot be loaded, and C2. The script log
    // handler hears the error and moves C1 away, or destroys T.
    for (const bool destroys : {false, true})
    {
        SCOPED_TRACE(destroys ? "destroys T" : "moves C1");
        for (const char* name : {"T", "C1", "C2", "Other"})
            MakeProbed(name);
        Transform& father = TransformNamed("T");
        ASSERT_TRUE(TransformNamed("C1").SetParent(&father));
        LazyRef<Transform> unloadable;
        unloadable.SetInstanceIDLazy(987654321);
        father.GetChildrenInternal().PushBack(unloadable);
        ASSERT_TRUE(TransformNamed("C2").SetParent(&father));
        Transform* c1 = &TransformNamed("C1");
        Transform* other = &TransformNamed("Other");
        GameObject* t = &Named("T");
        ReentryLog().prefix = "CheckConsistency: Transform child can't be loaded";
        if (destroys)
            ReentryLog().action = [t] { DestroyObjectImmediate(t); };
        else
            ReentryLog().action = [c1, other] { EXPECT_TRUE(c1->SetParent(other)); };
        SetScriptLogCallback(&ReentryScriptLog, true);

        father.CheckConsistency();
        SetScriptLogCallback(nullptr, false);
        EXPECT_FALSE(ReentryLog().action);
        EXPECT_EQ(Alive("T"), !destroys);
        if (!destroys)
        {
            ASSERT_EQ(father.GetChildrenCount(), 1);
            EXPECT_EQ(father.GetChild(0), &TransformNamed("C2"));
            EXPECT_EQ(TransformNamed("C2").GetParent(), &father);
            EXPECT_EQ(c1->GetParent(), other);
            DestroyObjectImmediate(t);
        }
        DestroyObjectImmediate(&Named("Other"));
    }
}

TEST_F(HandlerReentryTest, TheLoadCheckOfComponentsSurvivesALogHandler)
{
    // G's second entry names the wrong class; the script log handler hears
    // of it and adds components (the list grows into new storage: only an
    // address sanitizer build sees a loop go on over the old one), or
    // destroys G.
    for (const bool destroys : {false, true})
    {
        SCOPED_TRACE(destroys ? "destroys G" : "adds components");
        GameObject& gameObject = MakeProbed("G");
        ASSERT_EQ(gameObject.GetComponentCount(), 2);
        gameObject.GetComponentListInternal()[1].classId = RecordingComponent::kClassID;
        GameObject* target = &gameObject;
        ReentryLog().prefix = "Component entry names class";
        if (destroys)
            ReentryLog().action = [target] { DestroyObjectImmediate(target); };
        else
            ReentryLog().action = [target] {
                for (int i = 0; i < 16; ++i)
                    target->AddComponentInternal(&Make<RecordingComponent>());
            };
        SetScriptLogCallback(&ReentryScriptLog, true);

        gameObject.CheckConsistency();
        SetScriptLogCallback(nullptr, false);
        EXPECT_FALSE(ReentryLog().action);
        EXPECT_EQ(Alive("G"), !destroys);
        if (!destroys)
        {
            EXPECT_EQ(gameObject.GetComponentCount(), 18);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(i), gameObject.GetComponentAtIndex(i)->GetClassID())
                    << "entry " << i;
            DestroyObjectImmediate(&gameObject);
        }
    }
}

TEST_F(HandlerReentryTest, AFatherChangeEndsWhenTheLogHandlerOfTheCycleErrorDestroys)
{
    // A and B name each other as father (damaged data); moving X below A
    // keeping its placement logs the cycle, and the script log handler
    // destroys X: going on would list the freed X below A.
    MakeProbed("A");
    MakeProbed("B");
    MakeProbed("X");
    Transform& a = TransformNamed("A");
    Transform& b = TransformNamed("B");
    a.GetParentLinkInternal() = &b;
    b.GetParentLinkInternal() = &a;
    a.GetChildrenInternal().PushBack(LazyRef<Transform>(&b));
    b.GetChildrenInternal().PushBack(LazyRef<Transform>(&a));
    GameObject* x = &Named("X");
    ReentryLog().prefix = "Transform hierarchy has a cycle";
    ReentryLog().action = [x] { DestroyObjectImmediate(x); };
    SetScriptLogCallback(&ReentryScriptLog, true);

    EXPECT_FALSE(TransformNamed("X").SetParent(&a, kWorldPositionStays));
    SetScriptLogCallback(nullptr, false);
    EXPECT_FALSE(ReentryLog().action);
    EXPECT_FALSE(Alive("X"));
    ASSERT_EQ(a.GetChildrenCount(), 1);
    EXPECT_EQ(a.GetChild(0), &b);
    // Opened again before they go.
    a.GetParentLinkInternal() = static_cast<Transform*>(nullptr);
    b.GetChildrenInternal().Clear();
    DestroyObjectImmediate(&Named("A"));
}

TEST_F(HandlerReentryTest, DeactivationGoesOnWhenAChildReplacesItsFathersTransform)
{
    // P is switched off; told first, its child C1 adds a canvas transform to
    // P, which takes over from P's plain transform (freed) with the
    // children. The pass goes on below the new one and tells C2 too.
    GameObject& father = MakeProbed("P");
    for (const char* name : {"C1", "C2"})
    {
        MakeProbed(name);
        ASSERT_TRUE(TransformNamed(name).SetParent(&TransformNamed("P")));
    }
    RecordingComponent& told = AddComponent<RecordingComponent>(Named("C1"));
    told.label = "C1";
    GameObject* target = &father;
    told.onDeactivate = [target](RecordingComponent& self, int) {
        self.onDeactivate = nullptr;
        std::string error;
        EXPECT_NE(::AddComponent(*target, FakeRectTransform::kClassID, nullptr, &error), nullptr) << error;
    };
    RecordingComponent& later = AddComponent<RecordingComponent>(Named("C2"));
    later.label = "C2";

    SceneLog().clear();
    father.Deactivate(kDeactivateWithGameObject);
    EXPECT_NE(SceneLogIndexOf("Deactivate C1 0"), -1);
    EXPECT_NE(SceneLogIndexOf("Deactivate C2 0"), -1);
    Transform* transform = father.GetTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClassID(), FakeRectTransform::kClassID);
    EXPECT_EQ(transform->GetChildrenCount(), 2);
    EXPECT_FALSE(Named("C2").IsActiveInHierarchy());
}

TEST_F(HandlerReentryTest, AFatherChangeSurvivesAHandlerThatReplacesATransform)
{
    // X (over Y, below Old) moves under P; a handler adds a canvas transform
    // to X or Y, which takes over from the plain one (freed) in its place.
    // Replaced before the change, X stays where it is; Y's replacement is
    // moved along. Only an address sanitizer build sees the walks below a
    // freed Y go on.
    struct Case
    {
        const char* actor;
        const char* message;
        bool moved;
    };
    const Case cases[] = {
        {"X", "OnBeforeTransformParentChanged", false},
        {"Y", "OnBeforeTransformParentChanged", true},
        {"Y", "OnTransformParentChanged", true},
        {"Y", "OnTransformChanged 289", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.actor) + " on " + c.message);
        for (const char* name : {"Old", "X", "Y", "P"})
            MakeProbed(name);
        ASSERT_TRUE(TransformNamed("X").SetParent(&TransformNamed("Old")));
        ASSERT_TRUE(TransformNamed("Y").SetParent(&TransformNamed("X")));
        GameObject* replaced = &Named(c.actor);
        Probe(c.actor).hookOn = c.message;
        Probe(c.actor).hook = [replaced] {
            std::string error;
            EXPECT_NE(::AddComponent(*replaced, FakeRectTransform::kClassID, nullptr, &error), nullptr) << error;
        };

        Transform* x = &TransformNamed("X");
        EXPECT_EQ(x->SetParent(&TransformNamed("P")), c.moved);
        EXPECT_FALSE(Probe(c.actor).hook);
        EXPECT_EQ(TransformNamed(c.actor).GetClassID(), FakeRectTransform::kClassID);
        x = &TransformNamed("X");
        EXPECT_EQ(x->GetParent(), c.moved ? &TransformNamed("P") : &TransformNamed("Old"));
        EXPECT_EQ(TransformNamed("P").GetChildrenCount(), c.moved ? 1 : 0);
        EXPECT_EQ(TransformNamed("Old").GetChildrenCount(), c.moved ? 0 : 1);
        ASSERT_EQ(x->GetChildrenCount(), 1);
        EXPECT_EQ(x->GetChild(0), &TransformNamed("Y"));
        EXPECT_EQ(TransformNamed("Y").GetParent(), x);
        for (const char* name : {"Old", "P"})
            DestroyObjectImmediate(&Named(name));
    }
}

TEST_F(HandlerReentryTest, ALeaveFromTheFatherEndsWhenItsTransformIsReplacedBeforehand)
{
    // X (over Y, below Old) leaves Old, as a destruction has it; told first,
    // a handler adds a canvas transform to X or Y, which takes over from the
    // plain one (freed) in its place. X's own replaced: the replacement stays
    // listed under Old and nothing more is told. Y's replaced: X leaves and Y's
    // replacement goes along. Only an address sanitizer build sees a removal
    // go on with a freed X.
    struct Case
    {
        const char* actor;
        const char* victim;
        bool left;
    };
    const Case cases[] = {
        {"X", "X", false},
        {"Y", "X", false},
        {"Y", "Y", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.actor) + " replaces " + c.victim);
        for (const char* name : {"Old", "X", "Y"})
            MakeProbed(name);
        ASSERT_TRUE(TransformNamed("X").SetParent(&TransformNamed("Old")));
        ASSERT_TRUE(TransformNamed("Y").SetParent(&TransformNamed("X")));
        GameObject* replaced = &Named(c.victim);
        Probe(c.actor).hookOn = "OnBeforeTransformParentChanged";
        Probe(c.actor).hook = [replaced] {
            std::string error;
            EXPECT_NE(::AddComponent(*replaced, FakeRectTransform::kClassID, nullptr, &error), nullptr) << error;
        };

        SceneLog().clear();
        TransformNamed("X").RemoveFromParent(true);
        EXPECT_FALSE(Probe(c.actor).hook);
        EXPECT_EQ(TransformNamed(c.victim).GetClassID(), FakeRectTransform::kClassID);
        Transform* x = &TransformNamed("X");
        EXPECT_EQ(x->GetParent(), &TransformNamed("Old"));
        if (c.left)
        {
            EXPECT_EQ(TransformNamed("Old").GetChildrenCount(), 0);
        }
        else
        {
            ASSERT_EQ(TransformNamed("Old").GetChildrenCount(), 1);
            EXPECT_EQ(TransformNamed("Old").GetChild(0), x);
        }
        EXPECT_EQ(SceneLogIndexOf("X OnTransformParentChanged") != -1, c.left);
        EXPECT_EQ(SceneLogIndexOf("Old OnTransformChildrenChanged") != -1, c.left);
        ASSERT_EQ(x->GetChildrenCount(), 1);
        EXPECT_EQ(x->GetChild(0), &TransformNamed("Y"));
        EXPECT_EQ(TransformNamed("Y").GetParent(), x);
        for (const char* name : {"X", "Old"})
            DestroyObjectImmediate(&Named(name));
    }
}

TEST_F(HandlerReentryTest, TheLoadCheckOfAGameObjectWithoutTransformEndsWhenTheLogHandlerDestroysIt)
{
    // A read game object lists no transform; the check logs that it adds
    // one, and the script log handler destroys the game object first (only
    // an address sanitizer build sees a transform added to the freed one).
    GameObject& gameObject = Make<GameObject>();
    gameObject.SetName("Bare");
    const InstanceID id = gameObject.GetInstanceID();
    GameObject* target = &gameObject;
    ReentryLog().prefix = "Transform component could not be found";
    ReentryLog().action = [target] { DestroyObjectImmediate(target); };
    SetScriptLogCallback(&ReentryScriptLog, true);

    gameObject.CheckConsistency();
    SetScriptLogCallback(nullptr, false);
    EXPECT_FALSE(ReentryLog().action);
    EXPECT_EQ(FindLiveObject(id), nullptr);
}
