// Adding components by the engine's rules: requirements first, conflicts,
// duplicates, abstract classes, script rules, names, new game objects, and
// a RectTransform taking a Transform's place.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Misc/Tests/ComponentRulesTestSupport.h"

using namespace ComponentRulesSupport;

namespace
{
// Runs each adding test against a player whose script side is played by fakes. A test sets up a
// game object, asks for one component by class id, name or script class, then compares the
// returned pointer, the exact refusal text and the object's component list in order. What the
// fakes hold lives outside the fixture behind Scripts(), so it is reset on both sides of a test.
// The rules must be installed before any script component is added, and the base class's start has
// to come before both.
class AddComponentTest : public PlayerClassesTest
{
protected:
    void SetUp() override
    {
        PlayerClassesTest::SetUp();
        // Scripts() refers to state that outlives a single test, so a fresh value drops bind
        // hooks, bound names and behaviour records that an earlier test could have left.
        Scripts() = FakeScripts();
        InstallFakeScriptRules();
    }
    void TearDown() override
    {
        // Undone before the base tear-down, so the engine is taken down with no script rules
        // installed.
        SetScriptComponentRules(nullptr);
        // Also drops the bind hook. One test's hook captures its own locals by reference, and
        // those are gone once the test body has returned.
        Scripts() = FakeScripts();
        PlayerClassesTest::TearDown();
    }

    // Script components share the class id 114, so the id alone does not say which script is
    // meant; the handle to the fake class carries that. Null means refused, with the reason in
    // error.
    Component* AddScript(GameObject& gameObject, FakeScriptClass& klass, std::string* error)
    {
        return AddComponent(gameObject, 114, AsHandle(&klass), error);
    }
};
} // namespace

TEST_F(AddComponentTest, RequiredComponentsAreCreatedFirstAndTheRequestedOneReturned)
{
    GameObject& gameObject = MakeGameObject("Sign");
    std::string error;
    // TextMesh brings a MeshRenderer along. The renderer is created first, yet the pointer
    // returned has to be the TextMesh, which the class id check below confirms.
    Component* textMesh = AddComponent(gameObject, Id("TextMesh"), nullptr, &error);
    ASSERT_NE(textMesh, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(textMesh->GetClassID(), Id("TextMesh"));
    // The list is in order of creation, so comparing it whole checks both what was added and that
    // the requirement came before the component needing it.
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
    EXPECT_EQ(&textMesh->GetGameObject(), &gameObject);
    // A requirement already there is not added again.
    GameObject& other = MakeGameObject("Other");
    // With the renderer already present, adding the TextMesh must leave three components and not
    // four.
    Add(other, "MeshRenderer");
    Add(other, "TextMesh");
    EXPECT_EQ(ClassNames(other), (std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}));
}

TEST_F(AddComponentTest, RequirementsOfRequirementsComeDepthFirst)
{
    // Starts without even a Transform, so the whole chain has to be created. Each requirement ends
    // up in front of the component that needs it: Transform, then Rigidbody2D, then HingeJoint2D.
    GameObject& gameObject = CreateGameObjectWithComponents("Bare", {});
    Add(gameObject, "HingeJoint2D");
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform", "Rigidbody2D", "HingeJoint2D"}));
}

TEST_F(AddComponentTest, RefusalsWriteTheirTextAndCreateNothing)
{
    // Each row puts the present components on a new object, asks for the added class and expects
    // the full text. In the first row the message names the requested HingeJoint2D, not the
    // Rigidbody2D it would bring along.
    const struct
    {
        std::vector<const char*> present;
        const char* added;
        const char* expected;
    } cases[] = {
        {{"Rigidbody"}, "HingeJoint2D",
         "Can't add component 'HingeJoint2D' to Probe because it conflicts with the existing 'Rigidbody' derived component!"},
        {{"BoxCollider"}, "Rigidbody2D",
         "Can't add component 'Rigidbody2D' to Probe because it conflicts with the existing 'BoxCollider' derived component!"},
        {{"Rigidbody"}, "Rigidbody",
         "Can't add component 'Rigidbody' to Probe because such a component is already added to the game object!"},
        {{}, "Transform",
         "Can't add component 'Transform' to Probe because such a component is already added to the game object!"},
        {{}, "Collider",
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
        {{}, "AudioLowPassFilter",
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the game object "
         "'Probe' first."},
        {{}, "GameObject", "Can't add component because 'GameObject' is not derived from Component."},
        {{}, "UnproducibleComponent", "Can't add component because the component 'UnproducibleComponent' can't be produced."},
    };
    for (const auto& c : cases)
    {
        // A new object for each row, destroyed at its end, keeps one row's components from
        // conflicting with the next row's request.
        GameObject& gameObject = MakeGameObject("Probe");
        for (const char* name : c.present)
            Add(gameObject, name);
        // Taken after the row's own components are in place. Comparing with it later shows whether
        // a requirement was created before the refusal, such as a Rigidbody2D left behind by the
        // HingeJoint2D row.
        const std::vector<std::string> before = ClassNames(gameObject);
        std::string error;
        EXPECT_EQ(AddComponent(gameObject, Id(c.added), nullptr, &error), nullptr) << c.added;
        EXPECT_EQ(error, c.expected) << c.added;
        EXPECT_EQ(ClassNames(gameObject), before) << c.added;
        DestroyObjectImmediate(&gameObject);
    }
}

TEST_F(AddComponentTest, ClassesAllowedSeveralTimesCanBeAddedAgain)
{
    GameObject& gameObject = MakeGameObject("Crate");
    Add(gameObject, "BoxCollider");
    // A second component of the same class is accepted here, while a second Rigidbody is refused
    // in the test above: the duplicate rule depends on the class.
    Add(gameObject, "BoxCollider");
    Add(gameObject, "AudioSource");
    Add(gameObject, "AudioSource");
    EXPECT_EQ(ClassNames(gameObject),
              (std::vector<std::string>{"Transform", "BoxCollider", "BoxCollider", "AudioSource", "AudioSource"}));
}

TEST_F(AddComponentTest, LockedGeneratedPrefabRefusesComponents)
{
    GameObject& gameObject = MakeGameObject("Imported", false);
    // The lock needs this mark and the hide flags on the next line together.
    gameObject.SetPersistent(true);
    gameObject.SetHideFlags(8);
    std::string error;
    EXPECT_EQ(AddComponent(gameObject, Id("Light"), nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Light' to Imported because the game object is a generated prefab and can "
                     "only be modified through an AssetPostprocessor.");
    // Either mark alone does not lock it.
    gameObject.SetHideFlags(0);
    // The object is still persistent here; clearing the hide flags was enough to let the Light in.
    EXPECT_NE(AddComponent(gameObject, Id("Light"), nullptr, &error), nullptr) << error;
    gameObject.SetPersistent(false);
}

TEST_F(AddComponentTest, AddingByNameStripsTheEnginePrefix)
{
    GameObject& gameObject = MakeGameObject("Lamp");
    std::string error;
    // The prefix is cut before the class is looked up, so this finds the same class as plain
    // "Light". The refusals below quote the shortened name too: "OrvelEngine.NoSuchThing" is
    // reported as 'NoSuchThing'.
    Component* light = AddComponentByName(gameObject, "OrvelEngine.Light", &error);
    ASSERT_NE(light, nullptr) << error;
    EXPECT_EQ(light->GetClassID(), Id("Light"));

    // An unknown name and a known class that is no component, such as Material, get different
    // texts. The last row relies on the Light added above.
    const struct
    {
        const char* name;
        const char* expected;
    } refusals[] = {
        {"NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"OrvelEngine.NoSuchThing", "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"Material", "Can't add component because 'Material' is not derived from Component."},
        {"Light", "Can't add component 'Light' to Lamp because such a component is already added to the game object!"},
    };
    for (const auto& r : refusals)
    {
        EXPECT_EQ(AddComponentByName(gameObject, r.name, &error), nullptr) << r.name;
        EXPECT_EQ(error, r.expected) << r.name;
    }
    // The Transform and the one Light: none of the refusals left anything behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
}

TEST_F(AddComponentTest, AddingByNameFindsScriptClasses)
{
    FakeScriptClass& mover = DeclareScript("Mover");
    GameObject& gameObject = MakeGameObject("Player");
    std::string error;
    Component* component = AddComponentByName(gameObject, "Mover", &error);
    ASSERT_NE(component, nullptr) << error;
    EXPECT_EQ(component->GetClassID(), 114);
    // The class id is the same for every script component, so which script was attached is checked
    // through the fakes' record, keyed by instance id.
    EXPECT_EQ(Scripts().behaviourClasses[component->GetInstanceID()], &mover);
    EXPECT_EQ(GetComponentDisplayName(*component), "Mover (Script)");
}

TEST_F(AddComponentTest, NewGameObjectsAreActiveWithTheirComponentsAndRefusalsAreLogged)
{
    // This call has no error parameter, so refusals go to the log. One refusal does not end the
    // list: "Nope" is still tried after "Collider" has failed, and the object is returned with
    // what could be added.
    GameObject& lamp = CreateGameObjectWithComponents("Lamp", {"Transform", "OrvelEngine.Light", "Collider", "Nope"});
    EXPECT_STREQ(lamp.GetName(), "Lamp");
    EXPECT_TRUE(lamp.IsActive());
    EXPECT_TRUE(lamp.IsActiveInHierarchy());
    EXPECT_EQ(ClassNames(lamp), (std::vector<std::string>{"Transform", "Light"}));
    EXPECT_TRUE(m_Log->HasError("Cannot add component of type 'Collider' because it is abstract. Add component of type "
                                "that is derived from 'Collider' instead."));
    EXPECT_TRUE(m_Log->HasError("Can't add component because class 'Nope' doesn't exist!"));

    GameObject& hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, {"Transform", "Camera"});
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(hidden.GetHideFlags(), 1);
    // Must stop the test on failure, because the next line reads the component at index 1.
    ASSERT_EQ(hidden.GetComponentCount(), 2);
    EXPECT_EQ(hidden.GetComponentAtIndex(1)->GetHideFlags(), 1) << "components take the game object's hide flags";
}

TEST_F(AddComponentTest, RectTransformTakesOverTheTransformsPlaceLinksAndValues)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& gameObject = MakeGameObject("Panel");
    GameObject& child = MakeGameObject("Child");
    // This reference is only good until the RectTransform is added, which deletes the object
    // behind it. Later checks go through the saved instance id or the new transform.
    Transform& oldTransform = *gameObject.GetTransform();
    // One link upwards and one downwards, so that both the parent's child list and the child's
    // parent pointer have to be redirected.
    ASSERT_TRUE(oldTransform.SetParent(parent.GetTransform()));
    ASSERT_TRUE(child.GetTransform()->SetParent(&oldTransform));
    oldTransform.SetLocalPosition(Vector3f(1, 2, 3));
    oldTransform.SetLocalScale(Vector3f(2, 2, 2));
    // A component after the Transform tells taking its place apart from being appended: the result
    // must be RectTransform, Light and not Light, RectTransform.
    Add(gameObject, "Light");
    // Read while the Transform still exists; afterwards the id is the only way to ask whether it
    // is gone.
    const InstanceID oldId = oldTransform.GetInstanceID();

    std::string error;
    Component* added = AddComponent(gameObject, 224, nullptr, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_FALSE(Alive(oldId)) << "the Transform is deleted";
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"RectTransform", "Light"}));
    Transform* rect = gameObject.GetTransform();
    ASSERT_EQ(rect, added);
    EXPECT_EQ(rect->GetParent(), parent.GetTransform());
    ASSERT_EQ(rect->GetChildrenCount(), 1);
    EXPECT_EQ(rect->GetChild(0), child.GetTransform());
    EXPECT_EQ(child.GetTransform()->GetParent(), rect);
    // The parent's own list must name the new transform too, or it would keep pointing at the
    // deleted one.
    EXPECT_EQ(parent.GetTransform()->GetChild(0), rect);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
}

TEST_F(AddComponentTest, ScriptRefusalsNameTheScript)
{
    // Two rows share kScriptAbstract and differ only in the editor flag. With the flag set the
    // editor text is given, so that check goes before the validity code.
    const struct
    {
        ScriptComponentRules::Validity validityCode;
        bool editor;
        const char* expected;
    } cases[] = {
        {ScriptComponentRules::kScriptFileNameMismatch, false, "Can't add script behaviour Gizmo. The scripts file name does not match the name of the class defined in the script!"},
        {ScriptComponentRules::kScriptAbstract, true, "Can't add script behaviour Gizmo because it is an editor script. To attach a script it needs to be outside the 'Editor' folder."},
        {ScriptComponentRules::kScriptInterface, false, "Can't add script behaviour Gizmo. The script can't be an interface!"},
        {ScriptComponentRules::kScriptAbstract, false, "Can't add script behaviour Gizmo. The script class can't be abstract!"},
        {ScriptComponentRules::kScriptNotCompiled, false, "Script Gizmo has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {ScriptComponentRules::kScriptGeneric, false, "Can't add script behaviour Gizmo. Generic DurnexBehaviours are not supported!"},
        {ScriptComponentRules::kScriptNotABehaviour, false, "Can't add script behaviour Gizmo. The script needs to derive from DurnexBehaviour!"},
    };
    // One object serves all rows, since a refusal must leave it unchanged; the count after the
    // loop checks this for all of them together.
    GameObject& gameObject = MakeGameObject("Rig");
    for (const auto& c : cases)
    {
        FakeScriptClass& klass = DeclareScript("GizmoClass");
        // Differs from the class name on purpose: the refusal texts name the asset, "Gizmo", and
        // not "GizmoClass".
        klass.assetName = "Gizmo";
        klass.validityCode = c.validityCode;
        klass.isEditorScript = c.editor;
        std::string error;
        EXPECT_EQ(AddScript(gameObject, klass, &error), nullptr) << c.validityCode;
        EXPECT_EQ(error, c.expected);
    }
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
    // No row got as far as giving a script to a behaviour.
    EXPECT_TRUE(Scripts().bound.empty());
}

TEST_F(AddComponentTest, ScriptsAllowingOneComponentRefuseASecond)
{
    FakeScriptClass& unique = DeclareScript("UniqueBase");
    // Set on the base class only. The derived class is held to it through its parent link.
    unique.allowsOneOnly = true;
    FakeScriptClass& derived = DeclareScript("UniqueChild");
    derived.parent = &unique;
    FakeScriptClass& other = DeclareScript("Plain");

    GameObject& gameObject = MakeGameObject("Holder");
    std::string error;
    ASSERT_NE(AddScript(gameObject, unique, &error), nullptr) << error;
    EXPECT_EQ(AddScript(gameObject, unique, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'UniqueBase' to Holder because a 'UniqueBase' is already added to the game object!");
    EXPECT_EQ(AddScript(gameObject, derived, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'UniqueChild' to Holder because a 'UniqueBase' is already added to the game object!");

    // The opposite order: the derived script is there first and the base is asked for. The text
    // then gains a second line naming the class that carries the rule, since the component found
    // has another name.
    GameObject& second = MakeGameObject("Second");
    ASSERT_NE(AddScript(second, derived, &error), nullptr) << error;
    EXPECT_EQ(AddScript(second, unique, &error), nullptr);
    EXPECT_EQ(error, "Can't add 'UniqueBase' to Second because a 'UniqueChild' is already added to the game object!\n"
                     "A GameObject can only contain one 'UniqueBase' component");
    // Scripts without the rule may be added any number of times.
    EXPECT_NE(AddScript(second, other, &error), nullptr) << error;
    EXPECT_NE(AddScript(second, other, &error), nullptr) << error;
}

TEST_F(AddComponentTest, ScriptRequirementsAddEngineClassesAndScriptsInDeclarationOrder)
{
    // A script class with an engine class's name in the engine's namespace stands for that engine
    // class. The requirement therefore creates a real Rigidbody and no script behaviour.
    FakeScriptClass& rigidbody = DeclareScript("Rigidbody");
    rigidbody.nameSpace = "orvelengine"; // the namespace is compared ignoring case
    rigidbody.hasAsset = false;
    FakeScriptClass& helper = DeclareScript("Helper");
    FakeScriptClass& noAsset = DeclareScript("Loose");
    // Without an asset and outside the engine's namespace, this requirement is skipped: no
    // component and no refusal. The Rigidbody above has no asset either, but is resolved as an
    // engine class.
    noAsset.hasAsset = false;
    FakeScriptClass& mover = DeclareScript("Mover");
    // Helper is listed twice and must be created once. The order of this list is the order of
    // creation, with Mover itself last.
    mover.required = {&helper, &rigidbody, &noAsset, &helper};

    GameObject& gameObject = MakeGameObject("Car");
    std::string error;
    Component* added = AddScript(gameObject, mover, &error);
    ASSERT_NE(added, nullptr) << error;
    EXPECT_EQ(ClassNames(gameObject),
              (std::vector<std::string>{"Transform", "DurnexBehaviour", "Rigidbody", "DurnexBehaviour"}));
    // Holds scripts only, in the order they were given to their behaviours; Rigidbody is missing
    // because it is an engine component.
    EXPECT_EQ(Scripts().bound, (std::vector<std::string>{"Helper", "Mover"}));
    EXPECT_EQ(Scripts().behaviourClasses[added->GetInstanceID()], &mover);

    // Requirements met by what is there already are not added again.
    EXPECT_NE(AddScript(gameObject, mover, &error), nullptr) << error;
    // Four from the first call plus the second Mover; Helper and Rigidbody were found on the
    // object.
    EXPECT_EQ(gameObject.GetComponentCount(), 5);
}

TEST_F(AddComponentTest, ConflictAmongComponentsBeingAddedIsRefused)
{
    FakeScriptClass& body3D = DeclareScript("Rigidbody");
    body3D.nameSpace = "OrvelEngine";
    FakeScriptClass& body2D = DeclareScript("Rigidbody2D");
    body2D.nameSpace = "OrvelEngine";
    FakeScriptClass& hybrid = DeclareScript("Hybrid");
    // Neither body is on the object yet, so the conflict exists only between the two requirements.
    // The text accordingly says "the 'Rigidbody'" where a conflict with a present component says
    // "the existing".
    hybrid.required = {&body3D, &body2D};

    GameObject& gameObject = MakeGameObject("Odd");
    std::string error;
    EXPECT_EQ(AddScript(gameObject, hybrid, &error), nullptr);
    EXPECT_EQ(error, "Can't add component 'Rigidbody2D' to Odd because it conflicts with the 'Rigidbody' derived component!");
    // The Rigidbody comes first in the list, yet it is not left behind: the conflict is found
    // before anything is created.
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform"}));
}

TEST_F(AddComponentTest, AbstractEngineRequirementOfAScriptIsRefused)
{
    FakeScriptClass& collider = DeclareScript("Collider");
    collider.nameSpace = "OrvelEngine";
    FakeScriptClass& user = DeclareScript("NeedsCollider");
    user.required = {&collider};
    GameObject& gameObject = MakeGameObject("Wall");
    std::string error;
    EXPECT_EQ(AddScript(gameObject, user, &error), nullptr);
    // Asked for directly, Collider is refused as abstract. As a requirement it could be met by
    // several classes, so the text lists those to choose from and none is picked.
    EXPECT_EQ(error, "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or "
                     "'SphereCollider' or 'CapsuleCollider' or 'RaycastCollider' or 'CharacterController' or "
                     "'WheelCollider' or 'TerrainCollider' to the game object 'Wall' first.");
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

// A requirement that could not be created stops the adding: the component
// that needed it is not made without it.
TEST_F(AddComponentTest, FailedRequirementStopsTheComponentThatNeedsIt)
{
    FakeScriptClass& unproducible = DeclareScript("UnproducibleComponent");
    unproducible.nameSpace = "OrvelEngine";
    FakeScriptClass& user = DeclareScript("NeedsIt");
    user.required = {&unproducible};
    GameObject& gameObject = MakeGameObject("Box");
    std::string error;
    EXPECT_EQ(AddScript(gameObject, user, &error), nullptr);
    // The text is that of the requirement that failed, not one about NeedsIt.
    EXPECT_EQ(error, "Can't add component because the component 'UnproducibleComponent' can't be produced.");
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform"}));
    EXPECT_TRUE(Scripts().bound.empty());
}

// A script that adds a Transform while it is given its script makes the
// next creation (a second Transform) fail; what was made stays.
TEST_F(AddComponentTest, SecondTransformMadeDuringAddingIsRefusedAndStops)
{
    FakeScriptClass& transform = DeclareScript("Transform");
    transform.nameSpace = "OrvelEngine";
    FakeScriptClass& builder = DeclareScript("Builder");
    FakeScriptClass& user = DeclareScript("User");
    user.required = {&builder, &transform};
    // Runs while a behaviour is being given its script. For Builder it puts a Transform on the
    // object, after the adding has already settled that one is still to be created; that later
    // creation then fails and User is never made.
    Scripts().onBind = [&](Component& behaviour, FakeScriptClass* klass) {
        if (klass == &builder)
            behaviour.GetGameObject().AddComponentInternal(
                static_cast<Component*>(CreateObjectOfClass(4, 0, kMemBaseObject, kCreateObjectDefault)));
    };
    // Has to start without a Transform, or the requirement would be met from the outset and there
    // would be no second creation to refuse.
    GameObject& gameObject = CreateGameObjectWithComponents("Empty", {});
    std::string error;
    EXPECT_EQ(AddScript(gameObject, user, &error), nullptr);
    EXPECT_EQ(error, "Can't add a Transform component because one is already added.");
    // Builder's behaviour was in the list before its hook ran, so the hook's Transform stands
    // second. Neither is rolled back.
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"DurnexBehaviour", "Transform"}));
    EXPECT_EQ(Scripts().bound, (std::vector<std::string>{"Builder"}));
}

TEST_F(AddComponentTest, ComponentDestroyedByItsScriptWhileBeingAddedGivesNull)
{
    FakeScriptClass& suicidal = DeclareScript("Suicidal");
    // Destroys the behaviour from inside its own adding. The caller must then get null, not a
    // pointer to the deleted component.
    Scripts().onBind = [](Component& behaviour, FakeScriptClass*) { DestroyObjectImmediate(&behaviour); };
    GameObject& gameObject = MakeGameObject("Host");
    std::string error;
    EXPECT_EQ(AddScript(gameObject, suicidal, &error), nullptr);
    EXPECT_EQ(ClassNames(gameObject), (std::vector<std::string>{"Transform"}));
}

TEST_F(AddComponentTest, ScriptComponentWithoutScriptIsRefused)
{
    GameObject& gameObject = MakeGameObject("Host");
    std::string error;
    EXPECT_EQ(AddComponent(gameObject, 114, nullptr, &error), nullptr);
    // With no script there is no name to print, which leaves the gap before the full stop.
    EXPECT_EQ(error, "Can't add script behaviour . The script needs to derive from DurnexBehaviour!");
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}

TEST_F(AddComponentTest, ClassIdsNoClassCanHaveAreRefusedAsNotComponents)
{
    GameObject& gameObject = MakeGameObject("Host");
    for (ClassID classId : {-1, 203, 236, 100000})
    {
        // Declared inside the loop so that text from the previous id cannot satisfy the
        // comparison. No class belongs to these ids, so the quoted name is empty.
        std::string error;
        EXPECT_EQ(AddComponent(gameObject, classId, nullptr, &error), nullptr) << classId;
        EXPECT_EQ(error, "Can't add component because '' is not derived from Component.") << classId;
    }
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
}
