// OrvelEngine.GameObject and OrvelEngine.Component through script code:
// making game objects, layers and tags with their texts, typed component
// access, and messages.
#include <functional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace GameObjectScriptCallTests
{
using namespace SceneTest;

namespace
{
class GameObjectScriptCallTest : public Fixture
{
protected:
    // Goes through the engine's native objects and not through script references, so it also finds
    // a game object whose script constructor raised and handed nothing back.
    static size_t CountGameObjectsNamed(const char* name)
    {
        std::vector<::Object*> all;
        FindAllObjectsOfClass(GameObject::kClassID, &all, false);
        size_t count = 0;
        for (::Object* object : all)
            count += std::string(object->GetName()) == name ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F(GameObjectScriptCallTest, NewGameObjectsHaveATransformAndTheirComponentsInOrder)
{
    Script([] {
        Ref<E::GameObject> unnamed = Durnex::New<E::GameObject>();
        EXPECT_EQ(Durnex::StringToUtf8(unnamed->get_name()), "New Game Object");
        ASSERT_NE(unnamed->get_transform().Get(), nullptr);
        // The transform counts as a component, so a bare game object has 1 and not 0.
        EXPECT_EQ(Native<GameObject>(unnamed)->GetComponentCount(), 1);
        EXPECT_TRUE(E::Object::op_Equality(unnamed->get_transform()->get_ownerGameObject(), unnamed));
        EXPECT_TRUE(E::Object::op_Equality(unnamed->get_selfGameObject(), unnamed));

        Ref<Durnex::Array<Ref<System::Type>>> types = Durnex::Array<Ref<System::Type>>::New(2);
        (*types)[0] = TypeOf<Marker>();
        (*types)[1] = TypeOf<Pinger>();
        Ref<E::GameObject> built = Durnex::New<E::GameObject>(S("Built"), types);
        GameObject* native = Native<GameObject>(built);
        // The transform takes index 0 and the listed types follow in array order: 1 + 2 = 3
        // components, with Marker at 1 and Pinger at 2.
        ASSERT_EQ(native->GetComponentCount(), 3);
        EXPECT_EQ(GetComponentDisplayName(*native->GetComponentAtIndex(1)), "Marker (Script)");
        EXPECT_EQ(GetComponentDisplayName(*native->GetComponentAtIndex(2)), "Pinger (Script)");

        // An empty list is valid and adds nothing, unlike the null list below, which raises.
        Ref<E::GameObject> empty = Durnex::New<E::GameObject>(S("Empty"), Durnex::Array<Ref<System::Type>>::New(0));
        EXPECT_EQ(Native<GameObject>(empty)->GetComponentCount(), 1);
    });
    // The constructor raises, so no reference comes back and the object can be looked up by its
    // name alone. That name must stay unique in this test for the count of 1 to mean anything.
    System::Exception* raised = RaisedBy([] { Durnex::New<E::GameObject>(S("NullList"), Ref<Durnex::Array<Ref<System::Type>>>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(CountGameObjectsNamed("NullList"), 1u) << "the game object exists before the list is read";
}

TEST_F(GameObjectScriptCallTest, LayersOutsideTheRangeAreLoggedAndLeaveTheLayer)
{
    Script([&] {
        Ref<E::GameObject> thing = Durnex::New<E::GameObject>(S("Thing"));
        // Layer 8 is a valid value set first, so that a rejected call can be told from one that
        // changes the layer.
        thing->set_layer(8);
        EXPECT_EQ(thing->get_layer(), 8);
        // 32 and -1 are the nearest values outside 0 to 31, one past each end.
        for (int32_t layer : {32, -1})
        {
            // Cleared on each turn, otherwise the error logged for 32 would also satisfy the check
            // for -1.
            m_Log->Clear();
            thing->set_layer(layer);
            EXPECT_EQ(thing->get_layer(), 8) << layer;
            EXPECT_TRUE(m_Log->HasError("A game object can only be in one layer. The layer needs to be in the range [0...31]")) << layer;
        }
        thing->set_isStatic(true);
    });
}

TEST_F(GameObjectScriptCallTest, TagsByNameWithTheirTexts)
{
    // Declared outside the script block because the raising calls further down still use both
    // objects.
    Ref<E::GameObject> hero, bystander;
    Script([&] {
        hero = Durnex::New<E::GameObject>(S("Hero"));
        bystander = Durnex::New<E::GameObject>(S("Bystander"));
        // A new object has tag id 0, and that id has the name "Untagged", so reading the tag of an
        // untouched object gives a text and doesn't raise.
        EXPECT_EQ(Native<GameObject>(hero)->GetTag(), 0u);
        EXPECT_EQ(std::string(TagIdToName(0).c_str()), "Untagged");
        EXPECT_EQ(Durnex::StringToUtf8(hero->get_tag()), "Untagged");
        hero->set_tag(S("Player"));
        EXPECT_EQ(Durnex::StringToUtf8(hero->get_tag()), "Player");
        EXPECT_TRUE(hero->get_transform()->CompareTag(S("Player")));
        EXPECT_FALSE(bystander->get_transform()->CompareTag(S("Player")));
        EXPECT_TRUE(E::Object::op_Equality(E::GameObject::FindGameObjectWithTag(S("Player")), hero));
        Ref<Durnex::Array<Ref<E::GameObject>>> players = E::GameObject::FindGameObjectsWithTag(S("Player"));
        ASSERT_EQ(players->Length(), 1);
        EXPECT_TRUE(E::Object::op_Equality((*players)[0], hero));
        // GameController is a defined tag that no object carries here. The array search gives an
        // empty array and the single search gives null; raising is kept for names that aren't
        // defined at all.
        Ref<Durnex::Array<Ref<E::GameObject>>> none = E::GameObject::FindGameObjectsWithTag(S("GameController"));
        ASSERT_NE(none.Get(), nullptr) << "an unused tag gives an empty array";
        EXPECT_EQ(none->Length(), 0);
        EXPECT_EQ(E::GameObject::FindGameObjectWithTag(S("GameController")).Get(), nullptr);
    });

    // Setting, comparing and both searches turn the name into a tag, and each must raise the same
    // exception with the same text when the name is unknown.
    const std::vector<std::function<void()>> undefinedTag = {
        [&] { hero->set_tag(S("NoSuchTag")); },
        [&] { hero->get_transform()->CompareTag(S("NoSuchTag")); },
        [&] { E::GameObject::FindGameObjectWithTag(S("NoSuchTag")); },
        [&] { E::GameObject::FindGameObjectsWithTag(S("NoSuchTag")); },
    };
    for (size_t i = 0; i < undefinedTag.size(); ++i)
    {
        System::Exception* raised = RaisedBy(undefinedTag[i]);
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << i;
        EXPECT_EQ(MessageOf(raised), "Tag: NoSuchTag is not defined!") << i;
    }
    // The native setter takes an id without looking up a name, which script code can't do through
    // set_tag. It leaves the object with an id that has no name, so the failure comes when the tag
    // is read.
    Native<GameObject>(bystander)->SetTag(9999);
    System::Exception* raised = RaisedBy([&] { bystander->get_tag(); });
    EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException");
    EXPECT_EQ(MessageOf(raised), "GameObject has undefined tag!");
}

TEST_F(GameObjectScriptCallTest, AComponentWithoutAGameObjectRaisesTheEngineException)
{
    // Created directly by class and not through a game object, which is how the component comes to
    // have no owner.
    Component* loose = static_cast<Component*>(CreateObjectOfClass(4, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(loose, nullptr);
    Ref<E::Transform> twin(static_cast<E::Transform*>(GetOrCreateScriptObject(loose)));
    ASSERT_NE(twin.Get(), nullptr);
    // These calls must raise the engine's own exception, with a text that names the missing game
    // object. The list mixes property reads, component lookups and messages so that they all
    // report it alike.
    const std::vector<std::function<void()>> calls = {
        [&] { twin->get_transform(); },
        [&] { twin->get_camera(); },
        [&] { twin->GetComponent(TypeOf<E::Transform>()); },
        [&] { twin->GetComponents<E::Transform>(); },
        [&] { twin->CompareTag(S("Player")); },
        [&] { twin->SendMessage(S("OnPing"), E::SendMessageOptions::RequireReceiver); },
        [&] { twin->BroadcastMessage(S("OnPing"), E::SendMessageOptions::RequireReceiver); },
        [&] { twin->GetComponents<E::Transform>(Durnex::New<E::List<E::Transform>>()); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(calls[i]);
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << i;
        EXPECT_EQ(MessageOf(raised), "The component is not attached to any game object!") << i;
    }
    // Asking for the owner is no error and gives null. GetComponentInSelfOrChildren then works
    // through that null owner, which is why it raises a null reference and not the engine's
    // exception.
    Script([&] { EXPECT_EQ(twin->get_ownerGameObject().Get(), nullptr); });
    System::Exception* raised = RaisedBy([&] { twin->GetComponentInSelfOrChildren<E::Transform>(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << "the managed members need the owner";
    // No game object owns this component, so none would delete it along with itself; the test has
    // to do it.
    DeleteObject(loose);
}

TEST_F(GameObjectScriptCallTest, TypedAccessRaisesOnANullReceiverAndOnMissingArguments)
{
    // An empty reference stands for a null receiver in script code. The call must raise a script
    // exception and not crash, and the empty log shows that it stopped before reaching the engine.
    Ref<E::Component> nothing;
    System::Exception* raised = RaisedBy([&] { nothing->GetComponent<E::Transform>(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_TRUE(m_Log->Messages().empty()) << "no engine call was made";

    Ref<E::GameObject> thing;
    Script([&] { thing = Durnex::New<E::GameObject>(S("Thing")); });
    // Each entry pairs a call with its text, since a null type and a null results list are
    // reported differently. Both are tried on the game object and on its transform, which have
    // their own versions of these methods.
    const std::vector<std::pair<std::function<void()>, std::string>> argumentErrors = {
        {[&] { thing->GetComponent(Ref<System::Type>()); }, "Type cannot be null."},
        {[&] { thing->get_transform()->GetComponent(Ref<System::Type>()); }, "Type cannot be null."},
        {[&] { thing->GetComponents<E::Transform>(Ref<E::List<E::Transform>>()); }, "The results list cannot be null"},
        {[&] { thing->get_transform()->GetComponents<E::Transform>(Ref<E::List<E::Transform>>()); }, "The results list cannot be null"},
    };
    for (const auto& [call, message] : argumentErrors)
    {
        System::Exception* error = RaisedBy(call);
        EXPECT_EQ(ClassNameOf(error), "System.ArgumentException") << message;
        EXPECT_EQ(MessageOf(error), message);
    }
}

TEST_F(GameObjectScriptCallTest, ComponentsInSelfOrChildrenPreferTheObjectAndSkipInactiveOnes)
{
    Script([] {
        Ref<E::GameObject> root = Durnex::New<E::GameObject>(S("Root"));
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Child"));
        Ref<E::GameObject> grandchild = Durnex::New<E::GameObject>(S("Grandchild"));
        // Builds the chain root, child, grandchild. The child never gets a Pinger, so a search
        // from the root has to pass through an object without a match to reach the grandchild.
        child->get_transform()->set_parentTransform(root->get_transform());
        grandchild->get_transform()->set_parentTransform(child->get_transform());
        Ref<Pinger> onGrandchild = grandchild->AddComponent<Pinger>();
        EXPECT_TRUE(E::Object::op_Equality(root->GetComponentInSelfOrChildren<Pinger>(), onGrandchild)) << "found depth first";
        // The grandchild keeps its Pinger, so there are now two matches below and at the root, and
        // the result shows which one wins.
        Ref<Pinger> onRoot = root->AddComponent<Pinger>();
        EXPECT_TRUE(E::Object::op_Equality(root->GetComponentInSelfOrChildren<Pinger>(), onRoot)) << "the object's own first";
        EXPECT_TRUE(E::Object::op_Equality(root->get_transform()->GetComponentInSelfOrChildren<Pinger>(), onRoot));
        EXPECT_EQ(root->GetComponentInSelfOrChildren<Marker>().Get(), nullptr);

        // Only the child is switched off, but the search from it finds nothing, although the
        // grandchild beneath still has its Pinger and its own active flag.
        child->SetActive(false);
        EXPECT_EQ(child->GetComponentInSelfOrChildren<Pinger>().Get(), nullptr) << "under an inactive object";
        EXPECT_FALSE(grandchild->get_activeInHierarchy());
        EXPECT_TRUE(grandchild->get_activeSelf());

        // The list form replaces the list and counts inactive objects; the
        // array form without the flag leaves them out.
        Ref<E::List<Pinger>> list = Durnex::New<E::List<Pinger>>();
        // Three entries go in first so that a call that appended, or overwrote just the first
        // slot, would leave more than the 1 expected after it.
        list->Add(onRoot);
        list->Add(onRoot);
        list->Add(onRoot);
        grandchild->GetComponents<Pinger>(list);
        ASSERT_EQ(list->get_Count(), 1);
        EXPECT_TRUE(E::Object::op_Equality((*list)[0], onGrandchild));
        grandchild->get_transform()->GetComponents<Pinger>(list);
        EXPECT_EQ(list->get_Count(), 1);
        // The grandchild is inactive through its parent, so without the flag the root's Pinger is
        // the single match; with true the grandchild's is added, making 2.
        EXPECT_EQ(root->GetComponentsInSelfAndChildren<Pinger>()->Length(), 1);
        EXPECT_EQ(root->GetComponentsInSelfAndChildren<Pinger>(true)->Length(), 2);
        root->GetComponentsInSelfAndChildren<Pinger>(true, list);
        EXPECT_EQ(list->get_Count(), 2);
        // Going upwards finds the grandchild's Pinger and the root's, with none on the child
        // between them. The list already held 2 entries, so appending would have given 4.
        grandchild->GetComponentsInSelfAndParents<Pinger>(true, list);
        EXPECT_EQ(list->get_Count(), 2);
        EXPECT_EQ(root->get_transform()->GetComponentsInSelfAndChildren<Pinger>(true)->Length(), 2);
        EXPECT_EQ(root->get_transform()->GetComponents<Pinger>()->Length(), 1);
        // The same search by type object: without the flag the root's transform alone counts, and
        // with it the transforms of all three objects do.
        EXPECT_EQ(root->GetComponentsInSelfAndChildren(TypeOf<E::Transform>())->Length(), 1);
        EXPECT_EQ(root->get_transform()->GetComponentsInSelfAndChildren(TypeOf<E::Transform>(), true)->Length(), 3);

        Ref<E::List<E::Component>> components = Durnex::New<E::List<E::Component>>();
        // Asking for the base type matches derived components too: the root's transform and its
        // Pinger, 2 in all.
        root->get_transform()->GetComponents(TypeOf<E::Component>(), components);
        EXPECT_EQ(components->get_Count(), 2);
        EXPECT_TRUE(E::Object::op_Equality(root->GetComponent(S("Pinger")), onRoot));
        EXPECT_TRUE(E::Object::op_Equality(root->get_transform()->GetComponent(S("Transform")), root->get_transform()));
        // An object without a renderer or camera gives null from these properties; it doesn't
        // raise.
        EXPECT_EQ(root->get_renderer().Get(), nullptr);
        EXPECT_EQ(root->get_camera().Get(), nullptr);
    });
}

TEST_F(GameObjectScriptCallTest, MessagesReachTheScriptsOfTheObjectOrTheBranch)
{
    Script([&] {
        Ref<E::GameObject> root = Durnex::New<E::GameObject>(S("Root"));
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Child"));
        child->get_transform()->SetParent(root->get_transform());
        Ref<Pinger> onRoot = root->AddComponent<Pinger>();
        Ref<Pinger> onChild = child->AddComponent<Pinger>();
        // Boxed once and kept, because the check on lastValue compares references: the receiver
        // must get this very object and not a second box holding 5.
        Ref<System::Object> value = Durnex::Box<int32_t>(5);
        // SendMessage stays on the object itself, so the child's count remains 0. The broadcast
        // after it reaches the root again and the child for the first time, giving 2 and 1.
        root->SendMessage(S("OnPing"), value, E::SendMessageOptions::RequireReceiver);
        EXPECT_EQ(onRoot->pings, 1);
        EXPECT_EQ(onChild->pings, 0);
        EXPECT_EQ(onRoot->lastValue.Get(), value.Get());
        root->BroadcastMessage(S("OnPing"), value, E::SendMessageOptions::DontRequireReceiver);
        EXPECT_EQ(onRoot->pings, 2);
        EXPECT_EQ(onChild->pings, 1);
        // Sent through a component, the message goes to that component's game object and doesn't
        // climb to the parent.
        onChild->SendMessage(S("OnPoke"), E::SendMessageOptions::RequireReceiver);
        EXPECT_EQ(onChild->pokes, 1);
        EXPECT_EQ(onRoot->pokes, 0);
        onRoot->BroadcastMessage(S("OnPoke"), E::SendMessageOptions::RequireReceiver);
        root->SendMessage(S("OnPoke"), E::SendMessageOptions::RequireReceiver);
        onRoot->SendMessage(S("OnPing"), value, E::SendMessageOptions::RequireReceiver);
        root->SendMessage(S("NobodyListens"), E::SendMessageOptions::RequireReceiver);
        // The root's pokes are 0 + 1 from the broadcast + 1 from the send = 2, and the child's are
        // 1 + 1 from the broadcast = 2. The root's pings are 2 + 1 = 3.
        EXPECT_EQ(onRoot->pokes, 2);
        EXPECT_EQ(onChild->pokes, 2);
        EXPECT_EQ(onRoot->pings, 3);
        // The log hasn't been cleared in this test, so the check covers every message above,
        // including the one sent with RequireReceiver that has no receiver.
        EXPECT_TRUE(m_Log->Messages().empty()) << "a message nobody receives passes silently";
    });
}

TEST_F(GameObjectScriptCallTest, BehavioursAreSwitchedAndReportActiveAndEnabled)
{
    Script([] {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Holder"));
        Ref<Pinger> pinger = holder->AddComponent<Pinger>();
        EXPECT_TRUE(pinger->get_enabled());
        EXPECT_TRUE(pinger->get_isActiveAndEnabled());
        pinger->set_enabled(false);
        EXPECT_FALSE(pinger->get_enabled());
        // Read from the native behaviour as well, so that a flag kept just on the script side
        // wouldn't pass.
        EXPECT_FALSE(Native<Behaviour>(pinger)->GetEnabled());
        EXPECT_FALSE(pinger->get_isActiveAndEnabled());
        pinger->set_enabled(true);
        // The enabled flag belongs to the behaviour and survives the switch of its game object,
        // while isActiveAndEnabled needs both. So the flag stays true here, and the combined value
        // comes back with SetActive(true) alone.
        holder->SetActive(false);
        EXPECT_TRUE(pinger->get_enabled());
        EXPECT_FALSE(pinger->get_isActiveAndEnabled());
        holder->SetActive(true);
        EXPECT_TRUE(pinger->get_isActiveAndEnabled());
    });
}

TEST_F(GameObjectScriptCallTest, FindAndPrimitives)
{
    Script([] {
        Ref<E::GameObject> level = Durnex::New<E::GameObject>(S("Level"));
        Ref<E::GameObject> door = Durnex::New<E::GameObject>(S("Door"));
        door->get_transform()->SetParent(level->get_transform());
        // GameObject.Find takes a path with slashes starting at the top object, while the
        // transform's Find starts below itself, so "Door" alone is enough there.
        EXPECT_TRUE(E::Object::op_Equality(E::GameObject::Find(S("Level/Door")), door));
        EXPECT_TRUE(E::Object::op_Equality(level->get_transform()->Find(S("Door")), door->get_transform()));
        EXPECT_TRUE(E::Object::op_Equality(level->get_transform()->FindByName(S("Door")), door->get_transform()));
        // The first part of the path exists and the last doesn't. The result must be null and not
        // the deepest object that matched.
        EXPECT_EQ(E::GameObject::Find(S("Level/Window")).Get(), nullptr);
        EXPECT_EQ(level->get_transform()->Find(S("Window")).Get(), nullptr);
        // The primitive builder of the player is reached; an unknown shape gives null.
        EXPECT_EQ(E::GameObject::CreatePrimitive(static_cast<E::PrimitiveType>(17)).Get(), nullptr);
    });
}
} // namespace GameObjectScriptCallTests
