// Removing components and destroying objects at once: the dependency and
// transform refusals, the callback and activation refusals, the order of a
// hierarchy's destruction, and destruction by instance ids.
#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Misc/Tests/ComponentRulesTestSupport.h"

using namespace ComponentRulesSupport;

namespace
{
// Each test builds objects, destroys some and compares two logs. Calls() collects what the hook
// components report while they are deactivated or told of their destruction; Deleted() collects
// the labels of watched objects in the order they go. A test that cares only about the destruction
// clears Calls() after building, because setup can add entries too.
class DestroyImmediateTest : public PlayerClassesTest
{
protected:
    // The shutdown after the previous test deleted that test's objects.
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        // The list is a function static that outlives the fixture, so labels recorded during the
        // previous shutdown would otherwise stand at the front of this test's list and break the
        // exact comparisons.
        Deleted().clear();
    }

    // The label is what identifies this hook in Calls(): one labelled "A" logs "WillDestroy A". It
    // is set after the component is added, so anything logged during the adding does not carry it
    // yet.
    HookComponent& AddHook(GameObject& gameObject, const std::string& label)
    {
        HookComponent& hook = static_cast<HookComponent&>(Add(gameObject, "HookComponent"));
        hook.label = label;
        return hook;
    }

    // Records the order in which objects leave the table.
    void WatchDeletion(Object& object, const std::string& label)
    {
        m_Labels.push_back(label);
        object.AddEvent(&DestroyImmediateTest::OnEvent, &m_Labels.back());
    }
    static void OnEvent(void* userData, Object*, int kind)
    {
        // Other event kinds are ignored, so each registration adds its label once, when the object
        // really goes. The label comes from userData, which is why the object argument is unused.
        if (kind == kObjectWillBeDestroyedEvent)
            Deleted().push_back(*static_cast<std::string*>(userData));
    }
    static std::vector<std::string>& Deleted()
    {
        static std::vector<std::string> s_Deleted;
        return s_Deleted;
    }

    // The address of each label is handed to an object event, so the labels must not move while
    // more are added. A std::list keeps its elements in place; a std::vector could reallocate and
    // leave earlier events with dangling pointers.
    std::list<std::string> m_Labels;
};

const char kTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";
} // namespace

TEST_F(DestroyImmediateTest, TransformsAreNeverRemovedOnTheirOwn)
{
    GameObject& plain = MakeGameObject("Crate");
    Transform* transform = plain.GetTransform();
    DestroyObjectImmediate(transform);
    EXPECT_TRUE(m_Log->HasError("Can't destroy Transform component of 'Crate'. If you want to destroy the game object, "
                                "please call 'Destroy' on the game object instead. Destroying the transform component "
                                "is not allowed."));
    EXPECT_EQ(plain.GetTransform(), transform);

    // The same refusal with a derived transform class: the message must carry the component's
    // actual class name, RectTransform, in both places where the first one says Transform.
    GameObject& panel = CreateGameObjectWithComponents("Panel", {"RectTransform"});
    Transform* rect = panel.GetTransform();
    ASSERT_NE(rect, nullptr);
    DestroyObjectImmediate(rect);
    EXPECT_TRUE(m_Log->HasError("Can't destroy RectTransform component of 'Panel'. If you want to destroy the game "
                                "object, please call 'Destroy' on the game object instead. Destroying the RectTransform "
                                "component is not allowed."));
    EXPECT_EQ(panel.GetTransform(), rect);
}

TEST_F(DestroyImmediateTest, ComponentRequiredByAnotherIsKeptUntilTheDependentGoes)
{
    GameObject& gameObject = MakeGameObject("Sign");
    // Adding the TextMesh also brings in the MeshRenderer it requires, and puts it first: the list
    // becomes Transform, MeshRenderer, TextMesh, as checked below. That is why the renderer can be
    // looked up without having been added here.
    Component& textMesh = Add(gameObject, "TextMesh");
    Component* meshRenderer = gameObject.FindComponentExactClass(Id("MeshRenderer"));
    ASSERT_NE(meshRenderer, nullptr);

    std::string error;
    // The query only hands back the reason; DestroyObjectImmediate applies the same rule and logs
    // the same text. Both are checked so that the two cannot drift apart.
    EXPECT_FALSE(CanRemoveComponent(*meshRenderer, &error));
    EXPECT_EQ(error, "Can't remove MeshRenderer because TextMesh depends on it");
    DestroyObjectImmediate(meshRenderer);
    EXPECT_TRUE(m_Log->HasError("Can't remove MeshRenderer because TextMesh depends on it"));
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));

    // The id is taken while the renderer is still alive. After the deletion its pointer must not
    // be read, but the id can still be looked up.
    const InstanceID rendererId = meshRenderer->GetInstanceID();
    // With the dependent gone first, the call that was refused above now succeeds on the same
    // renderer.
    DestroyObjectImmediate(&textMesh);
    DestroyObjectImmediate(meshRenderer);
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform"}));
    EXPECT_FALSE(Alive(rendererId));
}

TEST_F(DestroyImmediateTest, RemovalRulesFollowExactRequiredClassesAndCounts)
{
    GameObject& gameObject = MakeGameObject("Speaker");
    Component& source = Add(gameObject, "AudioSource");
    Add(gameObject, "AudioLowPassFilter");
    // The stale text shows that a successful query empties the string instead of leaving an old
    // reason in it.
    std::string error = "stale";
    // The filter requires the abstract audio behaviour, not the source itself.
    EXPECT_TRUE(CanRemoveComponent(source, &error));
    EXPECT_EQ(error, "");

    // Two of the required kind: either may go.
    GameObject& sign = MakeGameObject("Sign");
    Add(sign, "TextMesh");
    // Created and appended by hand, the second renderer gives the list Transform, MeshRenderer,
    // TextMesh, MeshRenderer. Removing one still leaves one for the TextMesh, so the rule depends
    // on how many remain and not only on the class.
    Component* second = static_cast<Component*>(CreateObjectOfClass(Id("MeshRenderer"), 0, kMemBaseObject, kCreateObjectDefault));
    sign.AppendComponentEntry(second);
    EXPECT_TRUE(CanRemoveComponent(*second, &error)) << error;

    // Several dependents are all named.
    GameObject& camera = MakeGameObject("Eye");
    Component& cameraComponent = Add(camera, "Camera");
    Add(camera, "FlareLayer");
    Add(camera, "GUILayer");
    EXPECT_FALSE(CanRemoveComponent(cameraComponent, &error));
    // The dependents are joined with a comma in the order they were added, and the verb stays
    // "depends" for several names as well.
    EXPECT_EQ(error, "Can't remove Camera because FlareLayer, GUILayer depends on it");

    // A component that is not in its game object's list cannot be removed, silently.
    Component* stray = static_cast<Component*>(CreateObjectOfClass(Id("Light"), 0, kMemBaseObject, kCreateObjectDefault));
    error = "untouched";
    EXPECT_FALSE(CanRemoveComponent(*stray, &error));
    EXPECT_EQ(error, "untouched");
    // Now the light names the camera's game object, but that object's list does not hold it. The
    // removal finds no entry, logs the internal failure and leaves the light alive.
    stray->SetGameObjectInternal(&camera);
    DestroyObjectImmediate(stray);
    EXPECT_TRUE(m_Log->HasError("Component Removing internal failure"));
    EXPECT_TRUE(Alive(stray->GetInstanceID()));
    // Clearing the game object turns the light into a plain detached component, which the next
    // call can delete, so the test leaves no stray object behind.
    stray->SetGameObjectInternal(nullptr);
    DestroyObjectImmediate(stray);
}

TEST_F(DestroyImmediateTest, SkippingDependenciesRemovesARequiredComponent)
{
    GameObject& gameObject = MakeGameObject("Sign");
    Add(gameObject, "TextMesh");
    // The second argument, 1, turns the dependency check off: the renderer goes although the
    // TextMesh stays behind without it, and nothing is logged.
    DestroyObjectImmediate(gameObject.FindComponentExactClass(Id("MeshRenderer")), 1);
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "TextMesh"}));
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DestroyImmediateTest, ComponentIsDeactivatedThenToldThenDetachedAndDeleted)
{
    GameObject& active = MakeGameObject("Active");
    HookComponent& hook = AddHook(active, "A");
    const InstanceID id = hook.GetInstanceID();
    // Runs inside the will-destroy notice and records whether the hook still has its game object
    // then. "attached" shows that detaching comes after the notice, so a component can still reach
    // its game object in it.
    hook.onWillDestroy = [&](HookComponent& self) {
        Calls().push_back(self.GetGameObjectPtr() == &active ? "attached" : "detached");
    };
    DestroyObjectImmediate(&hook);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Deactivate A 2", "WillDestroy A", "attached"}));
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(active.GetComponentCount(), 1);

    // Inactive game object: no deactivation.
    GameObject& inactive = MakeGameObject("Inactive", false);
    AddHook(inactive, "B");
    Calls().clear();
    // Entry 0 is the transform every game object here starts with, so the hook is entry 1.
    DestroyObjectImmediate(inactive.GetComponentAtIndex(1));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WillDestroy B"}));

    // Detached component: told, then deleted.
    HookComponent* loose = static_cast<HookComponent*>(CreateObjectOfClass(201, 0, kMemBaseObject, kCreateObjectDefault));
    loose->label = "C";
    const InstanceID looseId = loose->GetInstanceID();
    Calls().clear();
    DestroyObjectImmediate(loose);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WillDestroy C"}));
    EXPECT_FALSE(Alive(looseId));
}

TEST_F(DestroyImmediateTest, DestructionInsideCallbacksIsRefused)
{
    GameObject& gameObject = MakeGameObject("Ball");
    Component& light = Add(gameObject, "Light");
    SetDestroyImmediateForbidden(true);
    DestroyObjectImmediate(&light);
    DestroyObjectImmediate(&gameObject);
    // The switch is not tied to this fixture's lifetime, so it is turned back before any check; an
    // ASSERT that returned early would otherwise leave destruction forbidden.
    SetDestroyImmediateForbidden(false);
    EXPECT_EQ(m_Log->Errors(),
              (std::vector<std::string>{
                  "Destroying components immediately is not permitted during physics trigger/contact, animation event "
                  "callbacks or OnValidate. You must use Destroy instead.",
                  "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
                  "callbacks or OnValidate. You must use Destroy instead."}));
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "Light"}));
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].instanceId, light.GetInstanceID());
    EXPECT_EQ(entries[1].instanceId, gameObject.GetInstanceID());
}

TEST_F(DestroyImmediateTest, DestructionDuringActivationIsRefused)
{
    GameObject& gameObject = MakeGameObject("Door");
    HookComponent& hook = AddHook(gameObject, "D");
    Component& light = Add(gameObject, "Light");
    // Runs in the middle of SetActive(false) below, while the game object is changing state.
    // Removing a component then would alter the list being walked, so both calls must be refused
    // and the list must come out unchanged.
    hook.onDeactivate = [&](HookComponent&) {
        DestroyObjectImmediate(&light);
        DestroyObjectImmediate(&gameObject);
    };
    gameObject.SetActive(false);
    EXPECT_EQ(m_Log->Errors(), (std::vector<std::string>{"Cannot destroy Component while GameObject is being activated or deactivated.",
                                                         kGameObjectActivating}));
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].instanceId, gameObject.GetInstanceID()) << "the component refusal names the game object";
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "HookComponent", "Light"}));
}

TEST_F(DestroyImmediateTest, ChildOfAnActivatingFatherIsNotDestroyed)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child");
    ASSERT_TRUE(child.GetTransform()->SetParent(parent.GetTransform()));
    HookComponent& hook = AddHook(parent, "P");
    // SetActive is called on the parent only, yet destroying the child is refused as well: a
    // father that is changing state protects what hangs below it.
    hook.onDeactivate = [&](HookComponent&) { DestroyObjectImmediate(&child); };
    parent.SetActive(false);
    EXPECT_TRUE(m_Log->HasError(kGameObjectActivating));
    EXPECT_TRUE(Alive(child.GetInstanceID()));
}

TEST_F(DestroyImmediateTest, HierarchyGoesChildrenFirstComponentsBeforeTheirGameObject)
{
    GameObject& root = MakeGameObject("R");
    GameObject& a = MakeGameObject("A");
    GameObject& a1 = MakeGameObject("A1");
    GameObject& b = MakeGameObject("B");
    ASSERT_TRUE(a.GetTransform()->SetParent(root.GetTransform()));
    ASSERT_TRUE(a1.GetTransform()->SetParent(a.GetTransform()));
    ASSERT_TRUE(b.GetTransform()->SetParent(root.GetTransform()));
    GameObject& outside = MakeGameObject("Outside");
    // The root gets a father outside the destroyed hierarchy, so the last checks can show that
    // destroying it also takes it out of that father's children.
    ASSERT_TRUE(root.GetTransform()->SetParent(outside.GetTransform()));
    for (GameObject* gameObject : {&root, &a, &a1, &b})
    {
        const std::string name = gameObject->GetName();
        AddHook(*gameObject, name);
        WatchDeletion(*gameObject, name);
        WatchDeletion(*gameObject->GetTransform(), name + ".Transform");
        WatchDeletion(*gameObject->GetComponentAtIndex(1), name + ".Hook");
    }
    Calls().clear();
    DestroyObjectImmediate(&root);

    // Depth first, siblings in order: R holds A (with A1) and B, so A1 goes, then A, then B, then
    // R. Within each, the transform and the hook go before the game object that lists them.
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"A1.Transform", "A1.Hook", "A1", "A.Transform", "A.Hook", "A",
                                                   "B.Transform", "B.Hook", "B", "R.Transform", "R.Hook", "R"}));
    // Deactivation reaches every component first, then the preparation
    // tells each game object's components, parent before children.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Deactivate A1 3", "Deactivate A 3", "Deactivate B 3", "Deactivate R 3",
                                                 "WillDestroy R", "WillDestroy A", "WillDestroy A1", "WillDestroy B"}));
    EXPECT_EQ(outside.GetTransform()->GetChildrenCount(), 0);
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DestroyImmediateTest, AGameObjectWithTwoTransformsTakesTheHierarchyBelowBoth)
{
    // A loaded asset's game object may keep a second transform; here the
    // second one carries a child and hangs below an outside father.
    GameObject& root = MakeGameObject("R");
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    GameObject& outside = MakeGameObject("Outside");
    Transform& extra = *root.GetTransform();
    ASSERT_TRUE(first.GetTransform()->SetParent(&extra));
    GameObject& holder = MakeGameObject("Holder");
    Transform& kept = *holder.GetTransform();
    ASSERT_TRUE(second.GetTransform()->SetParent(&kept));
    ASSERT_TRUE(kept.SetParent(outside.GetTransform()));
    // The holder's transform moves to the root as its second one.
    holder.RemoveComponentAtIndex(0);
    // The link has two sides, the list entry and the component's own game object, and both are set
    // here so that they agree.
    root.AppendComponentEntry(&kept);
    kept.SetGameObjectInternal(&root);
    DeleteObject(&holder);
    ASSERT_EQ(root.GetComponentCount(), 2);
    const InstanceID secondId = second.GetInstanceID();
    const InstanceID firstId = first.GetInstanceID();

    DestroyObjectImmediate(&root);

    EXPECT_EQ(FindLiveObject(firstId), nullptr) << "below the first transform";
    EXPECT_EQ(FindLiveObject(secondId), nullptr) << "below the second transform";
    EXPECT_EQ(outside.GetTransform()->GetChildrenCount(), 0) << "the second transform left its outside father";
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(DestroyImmediateTest, AComponentListedTwiceIsDeletedOnce)
{
    // Loaded data may name one component twice in a game object's list.
    GameObject& root = MakeGameObject("R");
    GameObject& child = MakeGameObject("C");
    ASSERT_TRUE(child.GetTransform()->SetParent(root.GetTransform()));
    HookComponent& hook = AddHook(child, "C");
    // The list is now transform, hook, hook. Deleting once per entry would free the hook twice and
    // touch freed memory on the second pass.
    child.AppendComponentEntry(&hook);
    ASSERT_EQ(child.GetComponentCount(), 3);
    WatchDeletion(hook, "C.Hook");
    const InstanceID childId = child.GetInstanceID();

    DestroyObjectImmediate(&root);

    EXPECT_EQ(Deleted(), std::vector<std::string>{"C.Hook"});
    EXPECT_EQ(FindLiveObject(childId), nullptr);
}

TEST_F(DestroyImmediateTest, DestroyingAComponentOfAGameObjectInDestructionIsReported)
{
    GameObject& gameObject = MakeGameObject("Bomb");
    HookComponent& hook = AddHook(gameObject, "H");
    Component& light = Add(gameObject, "Light");
    // The game object is already being destroyed when this runs, so the calls for the hook itself,
    // its sibling and the game object are each reported, three messages in all, while the outer
    // destruction still finishes.
    hook.onWillDestroy = [&](HookComponent& self) {
        DestroyObjectImmediate(&self);
        DestroyObjectImmediate(&light);
        DestroyObjectImmediate(&gameObject);
    };
    const InstanceID id = gameObject.GetInstanceID();
    DestroyObjectImmediate(&gameObject);
    EXPECT_EQ(m_Log->CountMessage(kTwice), 3u);
    EXPECT_FALSE(Alive(id));
}

TEST_F(DestroyImmediateTest, DescendantInActivationSurvivesAsARoot)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeGameObject("Busy");
    GameObject& grandChild = MakeGameObject("BusyChild");
    ASSERT_TRUE(child.GetTransform()->SetParent(root.GetTransform()));
    ASSERT_TRUE(grandChild.GetTransform()->SetParent(child.GetTransform()));
    HookComponent& hook = AddHook(child, "C");
    const InstanceID rootId = root.GetInstanceID();
    // Destroying the root may deactivate the hook again from inside its own callback; the flag
    // lets only the first call start the destruction.
    bool once = false;
    hook.onDeactivate = [&](HookComponent&) {
        if (!once)
        {
            once = true;
            DestroyObjectImmediate(&root);
        }
    };
    // The callback destroys the root while this child is changing state. The root goes, but the
    // busy child cannot, so it is cut loose as a root of its own and keeps its grandchild.
    child.SetActive(false);
    EXPECT_FALSE(Alive(rootId));
    ASSERT_TRUE(Alive(child.GetInstanceID()));
    EXPECT_TRUE(Alive(grandChild.GetInstanceID()));
    EXPECT_EQ(child.GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(grandChild.GetTransform()->GetParent(), child.GetTransform());
    EXPECT_GE(m_Log->CountMessage(kGameObjectActivating), 1u);
}

TEST_F(DestroyImmediateTest, OtherObjectsAreDeletedAndAssetBundlesRefused)
{
    Object* material = CreateObjectOfClass(Id("Material"), 0, kMemBaseObject, kCreateObjectDefault);
    Object* bundle = CreateObjectOfClass(Id("AssetBundle"), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(bundle, nullptr);
    const InstanceID materialId = material->GetInstanceID();
    DestroyObjectImmediate(material);
    DestroyObjectImmediate(bundle);
    // Null is accepted silently: the error list below holds the bundle's refusal and nothing else.
    DestroyObjectImmediate(nullptr);
    EXPECT_FALSE(Alive(materialId));
    EXPECT_TRUE(Alive(bundle->GetInstanceID()));
    EXPECT_EQ(m_Log->Errors(), (std::vector<std::string>{"Destroying AssetBundle directly is not permitted.\nUse "
                                                         "AssetBundle.UnloadBundle to destroy an asset bundle."}));
    // The lower-level deletion does not apply the bundle refusal, so the test can clean up with
    // it.
    DeleteObject(bundle);
}

TEST_F(DestroyImmediateTest, DestroyingByIdsDeletesEachFoundObjectOnce)
{
    Object* first = CreateObjectOfClass(Id("Material"), 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = CreateObjectOfClass(Id("Mesh"), 0, kMemBaseObject, kCreateObjectDefault);
    Object* kept = CreateObjectOfClass(Id("Mesh"), 0, kMemBaseObject, kCreateObjectDefault);
    WatchDeletion(*first, "first");
    WatchDeletion(*second, "second");
    // Deletion follows the array's order, not the order of creation: second, then first. The 0 and
    // 123456 find no object, and the repeated last id finds nothing because its object is already
    // gone.
    const InstanceID ids[] = {second->GetInstanceID(), 0, first->GetInstanceID(), 123456, second->GetInstanceID()};
    DestroyObjectsByInstanceId(ids, 5);
    EXPECT_EQ(Deleted(), (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
    // A null array and a negative count must return without reading an entry.
    DestroyObjectsByInstanceId(nullptr, 3);
    DestroyObjectsByInstanceId(ids, -1);
    DeleteObject(kept);
}

// For both classes the display name is the plain class name, whether the component was added or
// came with the game object.
TEST_F(DestroyImmediateTest, DisplayNamesOfComponents)
{
    GameObject& gameObject = MakeGameObject("Lamp");
    EXPECT_EQ(GetComponentDisplayName(Add(gameObject, "Light")), "Light");
    EXPECT_EQ(GetComponentDisplayName(*gameObject.GetTransform()), "Transform");
}
