// OrvelEngine.Object through script code: equality and liveness after
// destruction and unloading, the text form, finding by type, and
// destruction at once, at the next pass and after a delay.
#include <functional>
#include <set>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ObjectScriptCallTests
{
using namespace SceneTest;

namespace
{
// Stands in for the files: id 40 holds a transform, id 42 a script component.
class TwoFileObjects : public PersistentObjectLoader
{
public:
    // The loader is global: construction installs this one and destruction sets it back to null
    // rather than to an earlier one. An instance must therefore be alive for as long as a test
    // expects id 40 or 42 to load, and two of them must not overlap.
    TwoFileObjects() { SetPersistentObjectLoader(this); }
    ~TwoFileObjects() override { SetPersistentObjectLoader(nullptr); }
    Object* LoadObject(InstanceID id) override
    {
        // An id outside the two known ones yields null before the counter moves, so a failed
        // lookup does not show up in loads.
        if (id != 40 && id != 42)
            return nullptr;
        // Each object made here counts once, which lets a test tell a fresh load from a lookup
        // that found the object still live.
        ++loads;
        Object* object = CreateObjectOfClass(id == 40 ? 4 : 114, id, kMemBaseObject, kCreateObjectDefault);
        loaded.push_back(object);
        return object;
    }
    // Loading through the loading thread always yields null here, so objects can come from
    // LoadObject alone.
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    // This must name the same ids as LoadObject; otherwise an id would be reported as loadable and
    // then give null, or the reverse.
    bool IsObjectLoadable(InstanceID id) override { return id == 40 || id == 42; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    int loads = 0;
    std::vector<Object*> loaded;
};

class ObjectScriptCallTest : public Fixture
{
};
} // namespace

// Follows one game object across DestroyImmediate. Before it, the reference equals itself and not
// null. After it, the equality, the bool conversion and the text all answer as for null, while the
// script object, its id and its hash stay usable.
TEST_F(ObjectScriptCallTest, ADestroyedObjectIsNullToScriptsButKeepsItsReferenceAndHash)
{
    Script([] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        // The trip through the transform gives a second reference to the same game object, so the
        // equality below is not just a variable compared with itself.
        Ref<E::GameObject> sameHero = hero->get_transform()->get_ownerGameObject();
        EXPECT_TRUE(E::Object::op_Equality(hero, sameHero));
        EXPECT_TRUE(E::Object::op_Implicit(hero));
        EXPECT_FALSE(E::Object::op_Equality(hero, nullptr));
        // The id is read while the object is live, because the hash taken after destruction is
        // checked against this value.
        const int32_t id = hero->get_instanceIdValue();
        EXPECT_NE(id, 0);

        E::Object::DestroyImmediate(hero);
        EXPECT_TRUE(E::Object::op_Equality(hero, nullptr));
        EXPECT_FALSE(E::Object::op_Inequality(hero, nullptr));
        EXPECT_FALSE(E::Object::op_Implicit(hero));
        EXPECT_NE(hero.Get(), nullptr) << "the reference itself stays";
        EXPECT_TRUE(hero == nullptr) << "C++ script code's null test follows the engine";
        EXPECT_FALSE(static_cast<bool>(hero));
        EXPECT_EQ(hero->GetHashCode(), id);
        EXPECT_EQ(Durnex::StringToUtf8(hero->ToString()), "null");
        // Both sides count as null here, the destroyed object and the string, and so they are
        // equal. With the live object further down, the same kind of argument gives false.
        EXPECT_TRUE(hero->Equals(Durnex::NewString("not an engine object").Get())) << "a non-engine object counts as null";
        Ref<E::GameObject> other = Durnex::New<E::GameObject>(S("Other"));
        EXPECT_FALSE(E::Object::op_Equality(hero, other));
        EXPECT_FALSE(other->Equals(Durnex::NewString("text").Get()));
    });
}

// The equality override as scripts call it: OrvelEngine.Object::Equals(object)
// takes any script object, and one that is no engine object counts as null.
TEST_F(ObjectScriptCallTest, TheEqualityOverrideIsReachedThroughItsScriptMethod)
{
    // The lookup goes by name and a parameter count of one. The check on the parameter type then
    // makes sure that the overload taking a plain System::Object was found, since the calls below
    // pass strings as well as engine objects.
    Durnex::Method* equals = Durnex::FindMethod(Durnex::ClassOf<E::Object>(), "Equals", 1, 0);
    ASSERT_NE(equals, nullptr);
    EXPECT_EQ(Durnex::TypeClass(Durnex::MethodParamType(equals, 0)), Durnex::ClassOf<System::Object>());
    Script([&] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        Ref<E::GameObject> other = Durnex::New<E::GameObject>(S("Other"));
        Ref<E::Transform> heroTransform = hero->get_transform();
        // Runs Equals through the runtime's Invoke instead of a direct C++ call. A raised
        // exception comes back through the out parameter and fails the check, and the result
        // arrives as a boxed bool that must be unboxed. A null answer reads as false.
        auto callEquals = [&](System::Object* self, System::Object* argument) {
            // A reference argument goes into the array as the object pointer itself, not as the
            // address of a variable holding it.
            void* arguments[] = {argument};
            System::Object* exception = nullptr;
            System::Object* answer = Durnex::Invoke(equals, self, arguments, &exception);
            EXPECT_EQ(exception, nullptr);
            return answer != nullptr && Durnex::Unbox<bool>(answer);
        };
        EXPECT_TRUE(callEquals(hero.Get(), heroTransform->get_ownerGameObject().Get())) << "one engine object";
        EXPECT_TRUE(callEquals(hero.Get(), hero.Get()));
        EXPECT_FALSE(callEquals(hero.Get(), other.Get()));
        EXPECT_FALSE(callEquals(hero.Get(), heroTransform.Get())) << "its transform is another engine object";
        EXPECT_FALSE(callEquals(hero.Get(), nullptr)) << "a live object never equals null";
        EXPECT_FALSE(callEquals(hero.Get(), S("Hero").Get())) << "a text counts as null";

        // From here on the receiver itself counts as null: null and a text now equal it, where
        // both gave false above, while the live object still differs.
        E::Object::DestroyImmediate(hero);
        EXPECT_TRUE(callEquals(hero.Get(), nullptr)) << "a destroyed object equals null";
        EXPECT_TRUE(callEquals(hero.Get(), S("not an engine object").Get()));
        EXPECT_FALSE(callEquals(hero.Get(), other.Get()));
    });
}

// A name read back is the name given, with a lone half of a surrogate pair
// as U+FFFD rather than an empty name.
TEST_F(ObjectScriptCallTest, NamesComeBackAsGiven)
{
    // Both sides are kept as UTF-16 units, since a lone surrogate half has no valid UTF-8 form to
    // compare.
    struct Case
    {
        std::u16string given;
        std::u16string readBack;
    };
    // The first two names are well formed and must come back unchanged, including the surrogate
    // pair D83D DE00. The third ends in a lone high half. The last has a lone low half at the
    // front and a high half followed by "x", so both become U+FFFD while the letters around them
    // stay.
    const Case cases[] = {
        {u"Hero", u"Hero"},
        {u"H\x00E9ros \xD83D\xDE00", u"H\x00E9ros \xD83D\xDE00"},
        {u"Hero\xD800", u"Hero\xFFFD"},
        {u"\xDFFF" u"Hero\xDBFF" u"x", u"\xFFFD" u"Hero\xFFFD" u"x"},
    };
    // Builds the string from raw units and an explicit length, so the broken halves reach set_name
    // as they are and no conversion can replace them earlier.
    auto text = [](const std::u16string& units) {
        return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    };
    auto units = [](const Ref<System::String>& string) {
        const auto length = static_cast<size_t>(Durnex::StringLength(string.Get()));
        return std::u16string(Durnex::StringChars(string.Get()), length);
    };
    // The reference lives outside the script blocks because the same object is renamed in every
    // round and destroyed at the end.
    Ref<E::GameObject> hero;
    Script([&] { hero = Durnex::New<E::GameObject>(S("Hero")); });
    for (const Case& each : cases)
    {
        // Clearing the log each round ties any message found afterwards to the name just tried.
        m_Log->Clear();
        Script([&] {
            hero->set_name(text(each.given));
            EXPECT_EQ(units(hero->get_name()), each.readBack);
            // A component has no name of its own; the transform reports the name of its game
            // object.
            EXPECT_EQ(units(hero->get_transform()->get_name()), each.readBack);
        });
        // The streamed part is evaluated only when the check fails, which means there is at least
        // one message, so index 0 exists.
        EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages()[0];
    }
    DestroyObjectImmediate(Native(hero));
}

// The reference to the destroyed object is itself not null, so each exception comes from the
// engine call noticing the missing native object. The message has to be empty as well as the class
// right.
TEST_F(ObjectScriptCallTest, NameAndHideFlagsOfADestroyedObjectRaiseTheEmptyNullReference)
{
    Ref<E::GameObject> hero;
    Script([&] {
        hero = Durnex::New<E::GameObject>(S("Hero"));
        E::Object::DestroyImmediate(hero, true);
    });
    // Each call is stored as its own function, so that RaisedBy can catch one exception per call;
    // run in one script block, the first exception would hide the others.
    const std::vector<std::function<void()>> calls = {
        [&] { hero->get_name(); },
        [&] { hero->set_name(S("x")); },
        [&] { hero->get_hideFlags(); },
        [&] { hero->set_hideFlags(E::HideFlags::DontSave); },
        [&] { E::Object::InstantiateCopy(hero); },
        [&] { hero->get_transform(); },
        [&] { hero->set_isStatic(true); },
        [&] { hero->get_layer(); },
        [&] { hero->AddComponent<Pinger>(); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(calls[i]);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << i;
        EXPECT_EQ(MessageOf(raised), "") << i;
    }
    // Destroying a destroyed object or null does nothing.
    Script([&] {
        E::Object::DestroyImmediate(hero);
        E::Object::DestroyImmediate(nullptr);
        E::Object::Destroy(hero);
        E::Object::Destroy(nullptr, 1.0F);
    });
    // A null argument is told apart from a destroyed one: InstantiateCopy raises an
    // ArgumentException for null, but the NullReferenceException checked in the loop for the
    // destroyed hero.
    System::Exception* raised = RaisedBy([] { E::Object::InstantiateCopy(nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
}

// Both twins lose their native objects in the same way, but a comparison brings back just the
// transform, by its id through the loader. The script component's twin stays null to scripts
// although its id is loadable too.
TEST_F(ObjectScriptCallTest, AnUnloadedFileObjectIsLiveAgainButAScriptComponentNeverIs)
{
    // The loader has to be installed before the first ObjectFromInstanceId, and it stays in place
    // to the end of the test because the comparison below loads again.
    TwoFileObjects files;
    ::Object* transform = ObjectFromInstanceId(40);
    ::Object* behaviour = ObjectFromInstanceId(42);
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(behaviour, nullptr);
    Ref<E::Object> transformTwin(static_cast<E::Object*>(GetOrCreateScriptObject(transform)));
    ASSERT_NE(transformTwin.Get(), nullptr);
    // A script component's twin: a bare script object bound the way the binding does.
    Ref<E::Object> behaviourTwin = Durnex::New<Marker>();
    // Binding links both ways: the check that follows reads the twin back from the native object.
    BindScriptObject(behaviourTwin.Get(), behaviour);
    ASSERT_EQ(behaviour->GetScriptingObject(), behaviourTwin.Get());
    // One load for each id; creating and binding the twins loaded nothing further.
    EXPECT_EQ(files.loads, 2);

    // Unloaded to their files: the twins lose their native pointers, keep their ids.
    DeleteObject(transform);
    DeleteObject(behaviour);
    EXPECT_EQ(GetScriptObjectNativePtr(transformTwin.Get()), nullptr);
    // The id is stored in the twin, not read from the native object, and this is what makes a
    // later reload possible.
    EXPECT_EQ(transformTwin->get_instanceIdValue(), 40);
    Script([&] {
        EXPECT_TRUE(E::Object::op_Implicit(transformTwin)) << "the comparison loads it";
        EXPECT_FALSE(E::Object::op_Equality(transformTwin, nullptr));
    });
    // The count goes from 2 to 3 and no further: the first comparison reloads the transform, and
    // the second finds it live.
    EXPECT_EQ(files.loads, 3);
    EXPECT_NE(FindLiveObject(40), nullptr);
    Script([&] {
        EXPECT_FALSE(E::Object::op_Implicit(behaviourTwin));
        EXPECT_TRUE(E::Object::op_Equality(behaviourTwin, nullptr));
        // One side counts as null and the other is live again, so they differ.
        EXPECT_TRUE(E::Object::op_Equality(behaviourTwin, transformTwin) == false);
    });
    // The null test covers an id with no live object, as the script component is not expected to
    // have come back.
    for (InstanceID id : {40, 42})
        if (::Object* object = FindLiveObject(id))
            DeleteObject(object);
}

// The text is the owner's name followed by the full class name in brackets, with the namespace
// where there is one: "OrvelEngine.Camera", but plain "Pinger".
TEST_F(ObjectScriptCallTest, TheTextFormNamesTheObjectAndItsType)
{
    Script([] {
        Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Main"));
        std::string error;
        // An ASSERT inside a lambda leaves that lambda only. Here it keeps the camera checks below
        // from using a null reference.
        ASSERT_NE(AddComponentByName(*Native<GameObject>(eye), "Camera", &error), nullptr) << error;
        Ref<E::Component> camera = eye->get_camera();
        ASSERT_NE(camera.Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(camera->ToString()), "Main (OrvelEngine.Camera)");
        EXPECT_EQ(Durnex::StringToUtf8(eye->get_transform()->get_camera()->ToString()), "Main (OrvelEngine.Camera)");
        EXPECT_EQ(Durnex::StringToUtf8(eye->ToString()), "Main (OrvelEngine.GameObject)");
        Ref<Pinger> pinger = eye->AddComponent<Pinger>();
        ASSERT_NE(pinger.Get(), nullptr);
        EXPECT_EQ(Durnex::StringToUtf8(pinger->ToString()), "Main (Pinger)");
        eye->set_name(S("Renamed"));
        // The rename was made on the game object, and the component shows it at once because it
        // reads its owner's name.
        EXPECT_EQ(Durnex::StringToUtf8(camera->get_name()), "Renamed");
        eye->set_hideFlags(E::HideFlags::HideInHierarchy);
        EXPECT_EQ(eye->get_hideFlags(), E::HideFlags::HideInHierarchy);
        EXPECT_EQ(camera->get_hideFlags(), E::HideFlags::HideInHierarchy) << "passed on to the components";
    });
}

// Three objects carry a Pinger and one of them is switched off before the search, so two results
// are expected, and three from the search over everything loaded at the end.
TEST_F(ObjectScriptCallTest, FindObjectsOfTypeSkipsInactiveOwnersAndListsIdsInAscendingOrder)
{
    Ref<Durnex::Array<Ref<Pinger>>> found;
    Ref<E::GameObject> active, inactive, second;
    Script([&] {
        active = Durnex::New<E::GameObject>(S("Active"));
        inactive = Durnex::New<E::GameObject>(S("Inactive"));
        second = Durnex::New<E::GameObject>(S("Second"));
        active->AddComponent<Pinger>();
        inactive->AddComponent<Pinger>();
        second->AddComponent<Pinger>();
        inactive->SetActive(false);
        found = E::Object::FindObjectsOfType<Pinger>();
    });
    ASSERT_NE(found.Get(), nullptr);
    // The length is asserted, not just expected, since the lines below index elements 0 and 1.
    ASSERT_EQ(found->Length(), 2);
    EXPECT_LT((*found)[0]->get_instanceIdValue(), (*found)[1]->get_instanceIdValue());
    // A set is used because the results are ordered by id, which need not match the order in which
    // the objects were made.
    std::set<std::string> owners;
    Script([&] {
        for (const Ref<Pinger>& pinger : *found)
            owners.insert(Durnex::StringToUtf8(pinger->get_name()));
        EXPECT_EQ(Durnex::ObjectClass(found.Get()), Durnex::ArrayClass(Durnex::ClassOf<Pinger>(), 1)) << "typed by the search class";
        Ref<System::Array> untyped = E::Object::FindObjectsOfType(TypeOf<Pinger>());
        ASSERT_EQ(untyped->get_Length(), 2);
        // The untyped search must return the same script objects in the same order, so its second
        // element is the very reference found above.
        EXPECT_EQ(Durnex::GetArrayReference(untyped.Get(), 1), (*found)[1].Get());
        Ref<Durnex::Array<Ref<E::GameObject>>> gameObjects = E::Object::FindObjectsOfType<E::GameObject>();
        ASSERT_NE(gameObjects.Get(), nullptr);
        // The scene may hold other game objects too, so the check is that the inactive one is
        // missing, not that the count has a given value.
        for (const Ref<E::GameObject>& object : *gameObjects)
            EXPECT_NE(Durnex::StringToUtf8(object->get_name()), "Inactive");
        // Searching by a base class finds the derived Pinger, and the first result is the one with
        // the lowest id.
        EXPECT_EQ(E::Object::FindFirstObjectOfType<E::Behaviour>()->get_instanceIdValue(), (*found)[0]->get_instanceIdValue());
        EXPECT_EQ(E::Object::FindFirstObjectOfType<Marker>().Get(), nullptr) << "nothing of the type is loaded";
    });
    EXPECT_EQ(owners, (std::set<std::string>{"Active", "Second"}));

    // Everything loaded: the inactive one's component too.
    ScriptingArrayPtr all = FindAllObjectsOfType(TypeOf<Pinger>().Get(), kFindAllLoadedObjects);
    EXPECT_EQ(ScriptArrayLength(all), 3);
}

// A script-made asset has no game object; the scene search still lists it.
TEST_F(ObjectScriptCallTest, FindObjectsOfTypeFindsScriptMadeAssets)
{
    Ref<Notebook> first, second;
    Ref<Durnex::Array<Ref<Notebook>>> found;
    Script([&] {
        first = E::ScriptableObject::CreateInstance<Notebook>();
        second = E::ScriptableObject::CreateInstance<Notebook>();
        found = E::Object::FindObjectsOfType<Notebook>();
    });
    ASSERT_NE(found.Get(), nullptr);
    ASSERT_EQ(found->Length(), 2);
    // Ids ascend; objects made at run time count downwards, so the later one leads.
    EXPECT_LT((*found)[0]->get_instanceIdValue(), (*found)[1]->get_instanceIdValue());
    // Comparing sets of pointers proves that the search returned the existing script objects, not
    // new twins, without depending on their order.
    EXPECT_EQ(std::set<Notebook*>({(*found)[0].Get(), (*found)[1].Get()}), std::set<Notebook*>({first.Get(), second.Get()}));
    // These assets belong to no game object, so each one is destroyed by itself.
    for (const Ref<E::Object>& each : std::vector<Ref<E::Object>>{first, second})
        DestroyObjectImmediate(Native(each));
    Script([&] { found = E::Object::FindObjectsOfType<Notebook>(); });
    ASSERT_NE(found.Get(), nullptr);
    // A valid type with no live objects gives an empty array; null is the answer for a refused
    // type.
    EXPECT_EQ(found->Length(), 0);
}

// A type outside the engine's hierarchy and a null type both give a null array and a logged error,
// with no exception. The log text tells the two refusals apart.
TEST_F(ObjectScriptCallTest, FindObjectsOfTypeRefusesTypesThatAreNoEngineObjects)
{
    Ref<System::Array> found;
    Script([&] { found = E::Object::FindObjectsOfType(TypeOf<System::String>()); });
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_TRUE(m_Log->HasError("FindAllObjectsOfType: The type has to be derived from OrvelEngine.Object. Type is String."));
    Script([&] { found = E::Object::FindObjectsOfType(nullptr); });
    EXPECT_EQ(found.Get(), nullptr);
    EXPECT_TRUE(m_Log->HasError("FindAllObjectsOfType: Invalid Type"));
    // The single-object form differs: a refused type raises here, whereas a valid type with no
    // objects simply gives null.
    System::Exception* raised = RaisedBy([] { E::Object::FindFirstObjectOfType(TypeOf<System::String>()); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

// The chain is parent, child, grandchild, each with one behaviour. Destroy switches off those on
// the first two levels at once, yet all three objects live on until the delayed calls run.
TEST_F(ObjectScriptCallTest, DestroyingAGameObjectDisablesItsAndItsChildrensBehavioursAtOnce)
{
    Ref<E::GameObject> parent, child, grandchild;
    Ref<Pinger> onParent, onChild, onGrandchild;
    Script([&] {
        parent = Durnex::New<E::GameObject>(S("Parent"));
        child = Durnex::New<E::GameObject>(S("Child"));
        grandchild = Durnex::New<E::GameObject>(S("Grandchild"));
        child->get_transform()->SetParent(parent->get_transform());
        grandchild->get_transform()->SetParent(child->get_transform());
        onParent = parent->AddComponent<Pinger>();
        onChild = child->AddComponent<Pinger>();
        onGrandchild = grandchild->AddComponent<Pinger>();
        E::Object::Destroy(parent);
        EXPECT_FALSE(onParent->get_enabled());
        EXPECT_FALSE(onChild->get_enabled());
        EXPECT_TRUE(onGrandchild->get_enabled()) << "only direct children";
        EXPECT_TRUE(E::Object::op_Implicit(parent)) << "removed at the next pass";
    });
    RunDelayedCalls();
    // The pass removes the whole hierarchy, including the grandchild whose behaviour had stayed
    // enabled.
    Script([&] {
        EXPECT_FALSE(E::Object::op_Implicit(parent));
        EXPECT_FALSE(E::Object::op_Implicit(grandchild));
    });
}

TEST_F(ObjectScriptCallTest, DestroyWithADelayWaitsForTheClock)
{
    // The start time fixes the due time: 10.0 plus the delay of 2.0 makes 12.0.
    m_Clock->SetTime(10.0);
    Ref<E::GameObject> doomed;
    Ref<Pinger> pinger;
    Script([&] {
        doomed = Durnex::New<E::GameObject>(S("Doomed"));
        pinger = doomed->AddComponent<Pinger>();
        E::Object::Destroy(doomed, 2.0F);
        E::Object::Destroy(pinger, 0.0F);
        EXPECT_FALSE(pinger->get_enabled()) << "a behaviour destroyed without delay is switched off at once";
    });
    // The clock still stands at 10.0, so this pass removes the component destroyed with no delay
    // and leaves its game object waiting.
    RunDelayedCalls();
    Script([&] { EXPECT_FALSE(E::Object::op_Implicit(pinger)); });
    // Both times lie before 12.0, the second only just, so a pass that ran the call early would be
    // caught.
    for (double now : {10.5, 11.99})
    {
        m_Clock->SetTime(now);
        RunDelayedCalls();
        Script([&] { EXPECT_TRUE(E::Object::op_Implicit(doomed)) << now; });
    }
    // The due time itself counts as reached: at exactly 12.0 the object goes.
    m_Clock->SetTime(12.0);
    RunDelayedCalls();
    Script([&] { EXPECT_FALSE(E::Object::op_Implicit(doomed)); });
}

TEST_F(ObjectScriptCallTest, DontDestroyOnLoadEntersTheKeepListAndCopiesAreNamedAsClones)
{
    // The keep list is global state and is compared as a whole below, so entries left from
    // elsewhere have to go first.
    GetLoadedLevelState().dontDestroyIds.clear();
    Script([] {
        Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->get_transform()->set_position(E::Vector3{1, 2, 3});
        E::Object::DontDestroyOnLoad(hero);
        E::Object::DontDestroyOnLoad(nullptr);
        // Exactly one entry is expected, which also shows that the null call added nothing.
        EXPECT_EQ(GetLoadedLevelState().dontDestroyIds, std::vector<int32_t>{hero->get_instanceIdValue()});

        Ref<E::GameObject> copy = Durnex::Cast<E::GameObject>(E::Object::InstantiateCopy(hero));
        EXPECT_EQ(Durnex::StringToUtf8(copy->get_name()), "Hero(Clone)");
        EXPECT_EQ(copy->get_transform()->get_position().y, 2.0F);
        // Copying a component copies its whole game object and returns the matching component of
        // the copy. That is why the result casts to a transform, and why its owner differs from
        // the hero.
        Ref<E::Object> placed = E::Object::InstantiateAt(hero->get_transform(), E::Vector3{7, 8, 9}, E::Quaternion::get_identityRotation());
        Ref<E::Transform> placedTransform = Durnex::Cast<E::Transform>(placed);
        EXPECT_EQ(placedTransform->get_position().z, 9.0F);
        EXPECT_FALSE(E::Object::op_Equality(placedTransform->get_ownerGameObject(), hero));
    });
    System::Exception* raised = RaisedBy([] { E::Object::InstantiateAt(nullptr, E::Vector3{}, E::Quaternion::get_identityRotation()); });
    EXPECT_EQ(ClassNameOf(raised), "System.ArgumentException");
}
} // namespace ObjectScriptCallTests
