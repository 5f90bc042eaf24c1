// Script components under cloning and the unused-asset collection: clone
// shells take their source's script, the clones' Awake runs once all
// clones exist, in execution order; unused script data objects get their
// disable methods before they are destroyed.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/CloneAndUnusedAssetHooks.h"
#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/Durnex/Tests/DurnexBehaviourLifecycleTestImage.h"

namespace LifecycleTest
{
namespace
{
// Fixture that puts the real execution order lookup and the clone and unload hooks in place around
// each test. The tests watch script calls in two ways: the Events() list, cleared once the setup
// is done, and the OnEvent() callback, which runs during the call and can therefore sample or
// change engine state at that moment.
class CloneAndUnusedAssetScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the hooks go in, and TearDown runs the reverse: the
        // hooks come out while the base fixture still stands.
        Fixture::SetUp();
        InstallScriptExecutionOrderLookup();
        InstallCloneAndUnusedAssetHooks();
    }
    void TearDown() override
    {
        // These are set through free functions rather than on the fixture, so without the resets
        // they would stay installed after this test ends.
        SetCloneScriptBinder(nullptr);
        SetUnusedAssetScriptHooks(nullptr);
        SetScriptExecutionOrderLookup(nullptr);
        Fixture::TearDown();
    }

    static DurnexBehaviour* ScriptOn(GameObject& gameObject)
    {
        // The cast relies on the class ID lookup. A null result stays null through it, so callers
        // can test the returned pointer.
        return static_cast<DurnexBehaviour*>(gameObject.FindComponent(DurnexBehaviour::kClassID));
    }

    // Keeps the clone's game objects for deletion at the end of the test.
    void Adopt(GameObject& root)
    {
        // Gathers the whole hierarchy before anything is deleted, because the walk reads each
        // transform's child list. A parent lands ahead of its descendants: a root with one child
        // gives {root, child}.
        std::vector<GameObject*> pending{&root};
        while (!pending.empty())
        {
            GameObject* gameObject = pending.back();
            pending.pop_back();
            m_Adopted.push_back(gameObject);
            Transform* transform = gameObject->GetTransform();
            for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
                pending.push_back(&transform->GetChild(i)->GetGameObject());
        }
    }
    void DeleteAdopted()
    {
        for (GameObject* gameObject : m_Adopted)
            ScriptComponentTest::DeleteWithComponents(*gameObject);
        // Swapping with an empty temporary drops the now dangling pointers and frees the vector's
        // storage too, which clear() need not do.
        std::vector<GameObject*>().swap(m_Adopted);
    }

    // TearDown does not empty this list, so a test that calls Adopt must also call DeleteAdopted.
    std::vector<GameObject*> m_Adopted;
};

TEST_F(CloneAndUnusedAssetScriptTest, ClonedScriptsKeepTheirScriptAndAwakeInExecutionOrderOnceAllExist)
{
    // The parent's script runs late, the child's early.
    DurnexBehaviour* parentScript = LoadScriptedObject("Full", true, 10);
    GameObject& parent = parentScript->GetGameObject();
    GameObject& child = MakeGameObject("Child");
    AddScript(child, ScriptFor("Animated", -5));
    Transform& childTransform = *child.GetTransform();
    // The link is written by hand, so both directions have to be set: the child's parent pointer
    // here and the parent's child list next.
    childTransform.GetParentLinkInternal() = parent.GetTransform();
    parent.GetTransform()->GetChildrenInternal().PushBack(LazyRef<Transform>(&childTransform));
    child.Activate();
    Events().clear();

    // Two sources plus two clones make 4 behaviours at each Awake. Had an Awake run before the
    // other clone existed, its sample would be 3.
    std::vector<size_t> behavioursAtAwake;
    OnEvent() = [&](int32_t, const std::string& name) {
        if (name == "Awake")
            behavioursAtAwake.push_back(FindAllObjectsOfClass(DurnexBehaviour::kClassID, nullptr, false));
    };
    // Cloning a component copies its game object with the children below, and returns the
    // counterpart of the component passed in.
    Object* clone = CloneObject(parentScript);
    // The callback captures locals by reference, so it is removed before the ASSERT lines, which
    // can leave the test early.
    OnEvent() = nullptr;
    ASSERT_NE(clone, nullptr);
    DurnexBehaviour* parentClone = static_cast<DurnexBehaviour*>(clone);
    GameObject& parentCloneObject = parentClone->GetGameObject();
    Adopt(parentCloneObject);
    ASSERT_EQ(parentCloneObject.GetTransform()->GetChildrenCount(), 1);
    DurnexBehaviour* childClone = ScriptOn(parentCloneObject.GetTransform()->GetChild(0)->GetGameObject());
    ASSERT_NE(childClone, nullptr);

    EXPECT_EQ(parentClone->GetScriptId(), parentScript->GetScriptId());
    EXPECT_EQ(parentClone->GetScriptClass(), parentScript->GetScriptClass());
    EXPECT_TRUE(parentClone->IsInstanceValid());
    // The script ID and class are shared with the source, but the managed instance must be the
    // clone's own.
    EXPECT_NE(parentClone->GetInstance(), parentScript->GetInstance());
    EXPECT_EQ(childClone->GetScriptId(), ScriptOn(child)->GetScriptId());

    std::vector<std::pair<int32_t, std::string>> awakes;
    for (const Event& event : Events())
        if (event.name == "Awake")
            awakes.push_back({event.instanceId, event.name});
    // The child comes first, at order -5 against 10, although it sits below the parent in the
    // hierarchy.
    const std::vector<std::pair<int32_t, std::string>> expected = {{childClone->GetInstanceID(), "Awake"},
                                                                   {parentClone->GetInstanceID(), "Awake"}};
    EXPECT_EQ(awakes, expected) << "each clone once, the lower execution order first, the sources not again";
    EXPECT_EQ(behavioursAtAwake, (std::vector<size_t>{4, 4}));
    DeleteAdopted();
}

TEST_F(CloneAndUnusedAssetScriptTest, UnusedScriptDataObjectsAreDisabledBeforeAnythingIsDestroyed)
{
    DurnexBehaviour* scene = LoadScriptedObject("Full");
    DurnexBehaviour* first = Make<DurnexBehaviour>();
    first->SetScript(ScriptFor("Settings")->GetInstanceID());
    DurnexBehaviour* second = Make<DurnexBehaviour>();
    second->SetScript(ScriptFor("Settings")->GetInstanceID());
    // The IDs are copied now because the pointers dangle once the unload has destroyed the
    // objects.
    const InstanceID firstId = first->GetInstanceID();
    const InstanceID secondId = second->GetInstanceID();
    Events().clear();

    std::vector<std::string> seen;
    OnEvent() = [&](int32_t instanceId, const std::string& name) {
        // Builds entries such as "1 OnDisable 11": which object, the method, then one digit each
        // for the first and second still being alive. If the first were destroyed too early, the
        // second would record "2 OnDisable 01" and the search below would miss it. Any other
        // object shows up as 0 and breaks the count of four.
        seen.push_back(std::to_string(instanceId == firstId ? 1 : instanceId == secondId ? 2 : 0) + " " + name + " " +
                       std::to_string(FindLiveObject(firstId) != nullptr) + std::to_string(FindLiveObject(secondId) != nullptr));
    };
    UnloadUnusedAssets(true);
    OnEvent() = nullptr;

    // Both are told (in table order), each OnDisable before its
    // OnDisableINTERNAL, while both still exist.
    ASSERT_EQ(seen.size(), 4u);
    for (const char* who : {"1 ", "2 "})
    {
        const auto disable = std::find(seen.begin(), seen.end(), std::string(who) + "OnDisable 11");
        const auto internal = std::find(seen.begin(), seen.end(), std::string(who) + "OnDisableINTERNAL 11");
        EXPECT_NE(disable, seen.end()) << who;
        EXPECT_NE(internal, seen.end()) << who;
        EXPECT_LT(disable, internal) << who;
    }
    EXPECT_EQ(FindLiveObject(firstId), nullptr);
    EXPECT_EQ(FindLiveObject(secondId), nullptr);
    EXPECT_EQ(FindLiveObject(scene->GetInstanceID()), scene);
    EXPECT_TRUE(EventsOf(scene).empty()) << "a scene script is not told anything";
    EXPECT_EQ(m_Log->CountMessage("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
              0u);
}

TEST_F(CloneAndUnusedAssetScriptTest, AScriptDataObjectDestroyedByItsOwnOnDisableGetsNoFurtherUnloadCall)
{
    DurnexBehaviour* doomed = Make<DurnexBehaviour>();
    doomed->SetScript(ScriptFor("Settings")->GetInstanceID());
    doomed->ResetAndAwake();
    const InstanceID doomedId = doomed->GetInstanceID();
    Events().clear();

    // Its OnDisable destroys it; its destruction then runs its own disable
    // and destroy calls.
    bool destroyed = false;
    std::vector<std::string> seen;
    OnEvent() = [&](int32_t instanceId, const std::string& name) {
        if (instanceId != doomedId)
            return;
        seen.push_back(name);
        // Destruction raises OnDisable again from inside this callback. The flag is set before
        // destroying, so that nested call is only recorded and does not destroy a second time.
        if (name == "OnDisable" && !destroyed)
        {
            destroyed = true;
            DestroyObjectImmediate(FindLiveObject(doomedId), 0);
        }
    };
    UnloadUnusedAssets(true);
    OnEvent() = nullptr;

    EXPECT_TRUE(destroyed);
    // The first OnDisable comes from the unload step, the other three from the nested destruction.
    // Had the step carried on, a second OnDisableINTERNAL would follow OnDestroy.
    EXPECT_EQ(seen, (Names{"OnDisable", "OnDisable", "OnDisableINTERNAL", "OnDestroy"}))
        << "the unload step stops once the behaviour is gone";
    EXPECT_EQ(FindLiveObject(doomedId), nullptr);
}
} // namespace
} // namespace LifecycleTest
