// Component search by engine class and script class, and messages sent by
// method name to the scripts of a game object or a branch.
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
// Builds small trees of game objects with scripts on them, then compares what searches and message
// sends return, or which script calls get recorded, with expected values. A test normally adds
// scripts and attaches children first and activates the objects last, because both the search and
// the sending pass over inactive objects. Searches go through one helper that returns plain
// component pointers, so a comparison checks order as well as content, while typed and named
// lookups are compared by the identity of the script object. The tests share the fixture's running
// script runtime, its manager slot and its call log, so a test that swaps the manager puts the old
// one back before it ends.
class ComponentSearchTest : public Fixture
{
protected:
    static ScriptingObjectPtr TypeOfScript(const char* className) { return ScriptClassTypeObject(ClassNamed("", className)); }
    // Engine classes are looked up in the open image "OrvelEngine.dll" under the namespace
    // "OrvelEngine", whereas script classes come from the test image through ClassNamed.
    static ScriptingObjectPtr TypeOfEngine(const char* className)
    {
        return ScriptClassTypeObject(FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", className));
    }
    // `child` under `parent`.
    static void Attach(GameObject& child, GameObject& parent) { child.GetTransform()->SetParent(parent.GetTransform()); }

    // Fixes the useSearchType argument to true, so a test varies only the direction, the depth and
    // the treatment of inactive objects. Components come back in the order the search found them.
    static std::vector<Component*> Search(GameObject& gameObject, ScriptingObjectPtr type, bool recursive, bool includeInactive,
                                          bool reverse)
    {
        ComponentSearchResults results;
        GetComponentsImplementation(gameObject, type, true, recursive, includeInactive, reverse, results);
        return results;
    }
};

TEST_F(ComponentSearchTest, MatchesEngineClassesByDerivationAndScriptsByClassOrInterface)
{
    GameObject& gameObject = MakeGameObject("mixed");
    DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
    DurnexBehaviour* damageable = AddScript(gameObject, "Damageable");
    // The two extra arguments are the enabled flag and the namespace. Lookups of this class must
    // pass "Game", while the other scripts here live in the empty namespace.
    DurnexBehaviour* receiver = AddScript(gameObject, "Receiver", true, "Game");
    gameObject.Activate();
    // The transform exists without being added and comes before the scripts, which is why it leads
    // the expected list for "Component".
    Component* transform = gameObject.GetTransform();

    struct Case
    {
        ScriptingObjectPtr type;
        std::vector<Component*> expected;
    };
    // An engine type matches by derivation, so "DurnexBehaviour" takes all three scripts but not
    // the transform. "IDamageable" is an interface and "BaseReceiver" a base class of Receiver. A
    // class that no component has, such as HitInfo, gives an empty result, and so does a null
    // type, which raises nothing here, unlike in GetComponentByType.
    const Case cases[] = {
        {TypeOfEngine("Transform"), {transform}},
        {TypeOfEngine("Component"), {transform, pinger, damageable, receiver}},
        {TypeOfEngine("DurnexBehaviour"), {pinger, damageable, receiver}},
        {TypeOfScript("IDamageable"), {damageable}},
        {TypeOfScript("BaseReceiver"), {receiver}},
        {TypeOfScript("Pinger"), {pinger}},
        {TypeOfScript("HitInfo"), {}},
        {nullptr, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        // Vector equality also compares positions, so a result with the right components in the
        // wrong order fails.
        EXPECT_EQ(Search(gameObject, cases[i].type, false, false, false), cases[i].expected);
    }
}

TEST_F(ComponentSearchTest, RecursiveSearchGoesDownPreOrderOrUpWithReverse)
{
    GameObject& root = MakeGameObject("root");
    GameObject& a = MakeGameObject("a");
    GameObject& a1 = MakeGameObject("a1");
    GameObject& b = MakeGameObject("b");
    // The order of attaching sets the order of siblings: a comes before b under root, and a1 hangs
    // below a. The expected lists further down rest on this.
    Attach(a, root);
    Attach(a1, a);
    Attach(b, root);
    DurnexBehaviour* onRoot = AddScript(root, "Pinger");
    DurnexBehaviour* onA = AddScript(a, "Pinger");
    DurnexBehaviour* onA1 = AddScript(a1, "Pinger");
    DurnexBehaviour* onB = AddScript(b, "Pinger");
    for (GameObject* each : {&root, &a, &a1, &b})
        each->Activate();

    const ScriptingObjectPtr type = TypeOfScript("Pinger");
    // Pre-order means a parent comes before its children and a whole branch before the next
    // sibling, so a1 is reported before b.
    EXPECT_EQ(Search(root, type, true, false, false), std::vector<Component*>({onRoot, onA, onA1, onB}));
    // With reverse set, the recursive search climbs from the start object through its parents.
    // Starting at a1 it passes a and ends at root, and the sibling branch b is not visited.
    EXPECT_EQ(Search(a1, type, true, false, true), std::vector<Component*>({onA1, onA, onRoot}));
    EXPECT_EQ(Search(a, type, false, false, false), std::vector<Component*>({onA}));

    // An inactive branch is skipped unless inactive objects are included.
    a.SetActive(false);
    // Only a was switched off, yet onA1 is missing too: a1 counts as inactive through its parent.
    // Including inactive objects brings both back at their old places in the order.
    EXPECT_EQ(Search(root, type, true, false, false), std::vector<Component*>({onRoot, onB}));
    EXPECT_EQ(Search(root, type, true, true, false), std::vector<Component*>({onRoot, onA, onA1, onB}));
}

TEST_F(ComponentSearchTest, InactiveObjectFindsNothingButGetComponentByTypeStillFindsIt)
{
    GameObject& gameObject = MakeGameObject("inactive");
    DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
    // The object was never activated, and the search was told to leave inactive objects out, so
    // even the object it starts from yields nothing.
    EXPECT_TRUE(Search(gameObject, TypeOfScript("Pinger"), false, false, false).empty());
    // The single lookups by type and by class take no flag for inactive objects and do not look at
    // the active state. They return the script instance, not the native component.
    EXPECT_EQ(GetComponentByType(gameObject, TypeOfScript("Pinger")), pinger->GetInstance());
    EXPECT_EQ(GetComponentByClass(gameObject, ClassNamed("", "Pinger")), pinger->GetInstance());
    EXPECT_EQ(GetComponentByType(gameObject, TypeOfScript("Damageable")), nullptr);
    EXPECT_NE(GetComponentByType(gameObject, TypeOfEngine("Transform")), nullptr);
}

// Typed lookups remember how each type object resolves; every answer must
// still be the one a fresh resolution gives, whichever type was asked last.
TEST_F(ComponentSearchTest, RepeatedTypedLookupsKeepBaseAndDerivedScriptClassesApart)
{
    // Receiver derives from BaseReceiver, so this holder answers to both types, while the second
    // holder has the base class alone and must not answer to Receiver.
    GameObject& derivedHolder = MakeGameObject("derived");
    DurnexBehaviour* derived = AddScript(derivedHolder, "Receiver", true, "Game");
    DurnexBehaviour* pinger = AddScript(derivedHolder, "Pinger");
    GameObject& baseHolder = MakeGameObject("base");
    DurnexBehaviour* base = AddScript(baseHolder, "BaseReceiver");
    derivedHolder.Activate();
    baseHolder.Activate();
    // The script objects of the transforms are obtained up front, so the table can hold the exact
    // objects that the lookups must return.
    ScriptingObjectPtr derivedTransform = GetOrCreateScriptObject(derivedHolder.GetTransform());
    ScriptingObjectPtr baseTransform = GetOrCreateScriptObject(baseHolder.GetTransform());

    struct Case
    {
        GameObject* gameObject;
        ScriptingObjectPtr type;
        ScriptingObjectPtr expected;
    };
    // Where several components match, the first one wins. "Behaviour" skips the transform and
    // gives Receiver, which was added before Pinger, whereas "Component" and "Object" already
    // match the transform. Several types are asked of both holders, so an answer remembered for
    // one object must not leak to the other.
    const Case cases[] = {
        {&derivedHolder, TypeOfScript("BaseReceiver"), derived->GetInstance()},
        {&baseHolder, TypeOfScript("BaseReceiver"), base->GetInstance()},
        {&derivedHolder, ScriptClassTypeObject(ClassNamed("Game", "Receiver")), derived->GetInstance()},
        {&baseHolder, ScriptClassTypeObject(ClassNamed("Game", "Receiver")), nullptr},
        {&derivedHolder, TypeOfScript("Pinger"), pinger->GetInstance()},
        {&baseHolder, TypeOfScript("Pinger"), nullptr},
        {&derivedHolder, TypeOfScript("IDamageable"), nullptr},
        {&derivedHolder, TypeOfEngine("Transform"), derivedTransform},
        {&baseHolder, TypeOfEngine("Transform"), baseTransform},
        {&derivedHolder, TypeOfEngine("Behaviour"), derived->GetInstance()},
        {&baseHolder, TypeOfEngine("DurnexBehaviour"), base->GetInstance()},
        {&baseHolder, TypeOfEngine("Component"), baseTransform},
        {&derivedHolder, TypeOfEngine("Camera"), nullptr},
        {&derivedHolder, TypeOfEngine("Object"), derivedTransform},
    };
    // Several rounds in both orders: each type object is asked again after
    // the others had their turn.
    for (int round = 0; round < 3; ++round)
    {
        for (size_t n = 0; n < std::size(cases); ++n)
        {
            // Even rounds run forwards and odd rounds backwards. With 14 cases, round 1 starts at
            // 14 - 1 - 0 = 13 and goes down to 0, so a type is asked after different neighbours
            // than in round 0.
            const size_t i = round % 2 == 0 ? n : std::size(cases) - 1 - n;
            SCOPED_TRACE(testing::Message() << "round " << round << " case " << i);
            EXPECT_EQ(GetComponentByType(*cases[i].gameObject, cases[i].type), cases[i].expected);
        }
    }
}

// Whether a type stands for an engine class is the manager's class table's
// answer: a lookup follows the manager in the slot and a rebuilt table.
TEST_F(ComponentSearchTest, TypedLookupsFollowTheManagerInTheSlotAndItsRebuiltTable)
{
    GameObject& gameObject = MakeGameObject("held");
    gameObject.Activate();
    ScriptingObjectPtr transform = GetOrCreateScriptObject(gameObject.GetTransform());
    const ScriptingObjectPtr transformType = TypeOfEngine("Transform");
    // Made before any lookup: switching to it changes nothing but the slot.
    DurnexManager* unbuilt = new DurnexManager(kMemManager, kCreateObjectDefault);
    // Keeps the manager the fixture installed, because it has to return to the slot before the
    // test ends.
    DurnexManager* woken = static_cast<DurnexManager*>(ManagerSlotAt(kDurnexManagerSlot));
    ASSERT_NE(woken, nullptr);

    EXPECT_EQ(GetComponentByType(gameObject, transformType), transform);
    // The second identical lookup gives a remembered answer the chance to be used before the slot
    // changes.
    EXPECT_EQ(GetComponentByType(gameObject, transformType), transform);
    // Without a class table the type is taken for a script class, which no
    // script component of the object has.
    SetManagerInContext(kDurnexManagerSlot, unbuilt);
    // The result for the type was found twice under the other manager. It must not be reused here,
    // since this manager has no class table yet.
    EXPECT_EQ(GetComponentByType(gameObject, transformType), nullptr);
    SetManagerInContext(kDurnexManagerSlot, woken);
    // Switching back restores the engine answer, so the null found in between must not stick to
    // the type object either.
    EXPECT_EQ(GetComponentByType(gameObject, transformType), transform);
    SetManagerInContext(kDurnexManagerSlot, unbuilt);
    // Asked once more before the table is built, so that the lookup after waking follows a failed
    // one under the same manager. A remembered failure would show up there.
    EXPECT_EQ(GetComponentByType(gameObject, transformType), nullptr);
    // Woken over the engine image, it builds its table.
    unbuilt->GetAssemblyNames().push_back("OrvelEngine.dll");
    unbuilt->AwakeAfterLoad(kAwakeFromCode);
    // The manager in the slot is the same as in the failed lookup just before. What changed is its
    // class table, so comparing manager pointers alone would not be enough to notice it.
    EXPECT_EQ(GetComponentByType(gameObject, transformType), transform);

    // The fixture's manager must be back in the slot before the other one is deleted, or the slot
    // would point at freed memory during the last lookup and the teardown.
    SetManagerInContext(kDurnexManagerSlot, woken);
    delete unbuilt;
    EXPECT_EQ(GetComponentByType(gameObject, transformType), transform);
}

// A restarted runtime has new classes and type objects, possibly at the old
// addresses: nothing resolved in the earlier run may answer for them.
TEST_F(ComponentSearchTest, TypedLookupsAnswerAfreshAfterTheRuntimeRestarts)
{
    // Run 0 uses the runtime the fixture started. Runs 1 and 2 tear it down and start it again, so
    // answers from two earlier runs could be left over.
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        if (run > 0)
        {
            // The scene objects go first, while the runtime that holds their script instances is
            // still running. Objects and type objects are then made again in the new run, and none
            // is carried over.
            DeleteSceneObjects();
            StopScripts();
            StartScripts(&RegisterEngineImageWithFallback, kImageName, &RegisterMessageImage);
        }
        GameObject& gameObject = MakeGameObject("restarted");
        DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
        gameObject.Activate();
        // Covers the three kinds of answer in every run: an engine component, a script component
        // and a script class the object does not have.
        EXPECT_EQ(GetComponentByType(gameObject, TypeOfEngine("Transform")), GetOrCreateScriptObject(gameObject.GetTransform()));
        EXPECT_EQ(GetComponentByType(gameObject, TypeOfScript("Pinger")), pinger->GetInstance());
        EXPECT_EQ(GetComponentByType(gameObject, TypeOfScript("Damageable")), nullptr);
    }
}

TEST_F(ComponentSearchTest, ArraysHaveTheSearchTypeOrComponentAndExactLength)
{
    GameObject& gameObject = MakeGameObject("array");
    DurnexBehaviour* first = AddScript(gameObject, "Pinger");
    DurnexBehaviour* second = AddScript(gameObject, "Pinger");
    gameObject.Activate();
    // The same search runs with both settings. The contents must be equal, and what differs is the
    // element class of the array.
    for (bool useSearchType : {true, false})
    {
        SCOPED_TRACE(useSearchType);
        ScriptingArrayPtr array = GetComponentsAsArray(gameObject, TypeOfScript("Pinger"), useSearchType, false, false, false);
        ASSERT_NE(array, nullptr);
        // Exactly two, with no spare slots at the end. This is an assertion that stops the test
        // because the next lines read both elements.
        ASSERT_EQ(ScriptArrayLength(array), 2);
        EXPECT_EQ(GetScriptArrayRef(array, 0), first->GetInstance());
        EXPECT_EQ(GetScriptArrayRef(array, 1), second->GetInstance());
        // A script array is itself a script object, so the cast lets its class be read like that
        // of any other object.
        ScriptClass element = ScriptObjectClass(reinterpret_cast<ScriptingObjectPtr>(array));
        // With useSearchType the array is an array of Pinger. Without it the element class is the
        // one the manager gives for class id 2, whatever type was searched for.
        EXPECT_EQ(element, ScriptArrayClass(useSearchType ? ClassNamed("", "Pinger")
                                                          : ScriptingManagerInstance()->GetClassForClassId(2),
                                            1));
    }
    // No match gives an empty array, not null, so a caller can take its length without a check.
    ScriptingArrayPtr none = GetComponentsAsArray(gameObject, TypeOfScript("Damageable"), true, false, false, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptArrayLength(none), 0);
}

TEST_F(ComponentSearchTest, ListKeepsARoomyArrayClearsTheRestAndCountsTheVersion)
{
    using ObjectList = System::Collections::Generic::List<Ref<System::Object>>;
    GameObject& gameObject = MakeGameObject("list");
    std::vector<DurnexBehaviour*> pingers;
    for (int i = 0; i < 3; ++i)
        pingers.push_back(AddScript(gameObject, "Pinger"));
    gameObject.Activate();
    const ScriptingObjectPtr elementType = ScriptClassTypeObject(Durnex::ClassOf<System::Object>());

    struct Case
    {
        int32_t capacity;
        bool keepsArray;
    };
    // Three components are found in each case. Capacities 8 and 3 have room and must keep the
    // array object; 2 and 0 do not, so the list gets another array.
    for (const Case c : {Case{8, true}, Case{3, true}, Case{2, false}, Case{0, false}})
    {
        SCOPED_TRACE(c.capacity);
        Ref<ObjectList> list = Durnex::New<ObjectList>(c.capacity);
        // Fills every slot with an unrelated object. A slot past the results that is not cleared
        // would then still hold one of these instead of null.
        for (int32_t i = 0; i < c.capacity; ++i)
            list->Add(Ref<System::Object>(NewOf("OtherInfo")));
        // Read after the filling, since adding elements changes the version as well. The call
        // itself must raise it by exactly one, however many components it writes.
        const int32_t version = list->_version;
        System::Array* before = reinterpret_cast<System::Array*>(list->_items.Get());
        GetComponentsIntoList(gameObject, TypeOfScript("Pinger"), elementType, false, false, false, list.Get());
        // The old contents are replaced, not extended: a list that held 8 elements ends with 3.
        EXPECT_EQ(list->_size, 3);
        EXPECT_EQ(list->_version, version + 1);
        ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(list->_items.Get());
        EXPECT_EQ(items == before, c.keepsArray);
        // A kept array retains its length, as max(8, 3) = 8, and a replaced one has just the
        // needed length, as max(2, 3) = 3.
        ASSERT_EQ(ScriptArrayLength(items), std::max(c.capacity, 3));
        // Goes through the whole array, not only the list's size. With capacity 8, slots 0 to 2
        // hold the pingers and slots 3 to 7 must be null.
        for (int32_t i = 0; i < ScriptArrayLength(items); ++i)
            EXPECT_EQ(GetScriptArrayRef(items, i), i < 3 ? pingers[static_cast<size_t>(i)]->GetInstance() : nullptr) << i;
    }
}

// Script calls raise these; the test catches them as script exceptions.
TEST_F(ComponentSearchTest, NullListAndNullTypeRaiseArgumentExceptions)
{
    GameObject& gameObject = MakeGameObject("nulls");
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The first call also passes a null element type, yet the message is the one about the list.
    const Case cases[] = {
        {[&] { GetComponentsIntoList(gameObject, TypeOfScript("Pinger"), nullptr, false, false, false, nullptr); },
         "The results list cannot be null"},
        {[&] { GetComponentByType(gameObject, nullptr); }, "Type cannot be null."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Without this flag, a call that raises nothing would skip the handler and the test would
        // pass without having checked anything.
        bool raised = false;
        try
        {
            c.call();
        }
        catch (const DurnexExceptionWrapper& thrown)
        {
            raised = true;
            ScriptingExceptionPtr exception = thrown.Exception();
            EXPECT_EQ(ScriptExceptionMessage(exception), EngineString(c.message));
            // Tests derivation rather than the exact class, so a more specific argument exception
            // is accepted too.
            EXPECT_TRUE(ScriptClassDerivesFrom(ScriptObjectClass(exception), Durnex::ClassOf<System::ArgumentException>()));
        }
        EXPECT_TRUE(raised);
    }
}

TEST_F(ComponentSearchTest, SendReachesEveryScriptWithTheMethodDisabledOnesToo)
{
    GameObject& gameObject = MakeGameObject("send");
    // Three kinds of script share the object: an enabled receiver, a disabled one and one that has
    // no Ping method.
    DurnexBehaviour* enabled = AddScript(gameObject, "Pinger");
    DurnexBehaviour* disabled = AddScript(gameObject, "Pinger", false);
    AddScript(gameObject, "Silent");
    gameObject.Activate();
    // True means that at least one script had the method. The silent script does not turn the
    // answer to false.
    EXPECT_TRUE(SendScriptMessage(gameObject, "Ping", NewOf("HitInfo")));
    EXPECT_EQ(CallsOf(enabled).size(), 1u);
    // Stops the test when the call is missing, because the next line reads the first entry.
    ASSERT_EQ(CallsOf(disabled).size(), 1u);
    EXPECT_EQ(CallsOf(disabled)[0].text, "HitInfo");
    // False when no script has the method, and a null method name is answered the same way instead
    // of raising.
    EXPECT_FALSE(SendScriptMessage(gameObject, "Missing", nullptr));
    EXPECT_FALSE(SendScriptMessage(gameObject, nullptr, nullptr));
}

TEST_F(ComponentSearchTest, SendToAnInactiveObjectCallsNothing)
{
    GameObject& gameObject = MakeGameObject("inactive");
    AddScript(gameObject, "Pinger");
    // The object is never activated. Both ways of sending report that nobody received the message,
    // though Pinger has the method.
    EXPECT_FALSE(SendScriptMessage(gameObject, "Ping", nullptr));
    EXPECT_FALSE(BroadcastScriptMessage(gameObject, "Ping", nullptr));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ComponentSearchTest, ReceiverDestroyingItsObjectEndsTheDelivery)
{
    GameObject& gameObject = MakeGameObject("doomed");
    // Destroyer must be added before Pinger: delivery follows the order of the scripts, and the
    // Pinger that should miss the message has to come later.
    AddScript(gameObject, "Destroyer");
    AddScript(gameObject, "Pinger");
    GameObject& child = MakeGameObject("child");
    Attach(child, gameObject);
    AddScript(child, "Pinger");
    gameObject.Activate();
    child.Activate();
    // Runs from inside the delivery, when the Destroyer script handles the message. The child goes
    // first and then the object itself, so both the rest of this object's scripts and the rest of
    // the branch vanish under the walk.
    OnDestroyRequest() = [&](int32_t) {
        DestroyNow(child);
        DestroyNow(gameObject);
    };
    // Still true, since one receiver got the message before the objects were gone.
    EXPECT_TRUE(BroadcastScriptMessage(gameObject, "Ping", NewOf("HitInfo")));
    std::vector<std::string> methods;
    for (const Call& call : Calls())
        methods.push_back(call.method);
    // The log holds the Destroyer's call alone. Neither the second script of the object nor the
    // one on the child was reached.
    EXPECT_EQ(methods, std::vector<std::string>({"DestroySelf"}));
}

TEST_F(ComponentSearchTest, BroadcastWalksTheBranchDepthFirstAndSkipsDestroyedChildren)
{
    GameObject& root = MakeGameObject("root");
    // This object gets no script. The walk must pass through it to reach a1, not stop at a level
    // without receivers.
    GameObject& a = MakeGameObject("a");
    GameObject& a1 = MakeGameObject("a1");
    GameObject& b = MakeGameObject("b");
    Attach(a, root);
    Attach(a1, a);
    Attach(b, root);
    DurnexBehaviour* onRoot = AddScript(root, "Pinger");
    DurnexBehaviour* onA1 = AddScript(a1, "Pinger");
    DurnexBehaviour* onB = AddScript(b, "Pinger");
    for (GameObject* each : {&root, &a, &a1, &b})
        each->Activate();
    EXPECT_TRUE(BroadcastScriptMessage(root, "Ping", NewOf("HitInfo")));
    std::vector<int32_t> order;
    for (const Call& call : Calls())
        order.push_back(call.instanceId);
    // The call log identifies receivers by instance id, so the order of the walk can be compared
    // directly: root, then a1 through a, then b.
    EXPECT_EQ(order, std::vector<int32_t>({onRoot->GetInstanceID(), onA1->GetInstanceID(), onB->GetInstanceID()}));
    EXPECT_FALSE(BroadcastScriptMessage(a, "Missing", nullptr));

    // A receiver on the root destroys a later child: that child is skipped.
    Calls().clear();
    // Added after the Pinger, so the root's Pinger is called first, then b is destroyed, and only
    // then does the walk go down to the children.
    AddScript(root, "Destroyer");
    OnDestroyRequest() = [&](int32_t) { DestroyNow(b); };
    EXPECT_TRUE(BroadcastScriptMessage(root, "Ping", NewOf("HitInfo")));
    EXPECT_TRUE(CallsOf(onA1).size() == 1u);
    // The three calls are the root's Pinger, the Destroyer and the Pinger on a1. A fourth would
    // mean that the destroyed b was still visited.
    EXPECT_EQ(Calls().size(), 3u);
}

// A level wider than the ids kept on the stack is walked in order all the
// same; a broadcast over a narrow branch, run every frame by a tween, takes
// no heap block once the method names are known.
TEST_F(ComponentSearchTest, BroadcastReachesEveryChildOfAWideLevelAndANarrowOneTakesNoHeapBlock)
{
    GameObject& root = MakeGameObject("root");
    root.Activate();
    std::vector<int32_t> expected;
    for (int i = 0; i < 45; ++i)
    {
        GameObject& child = MakeGameObject("child");
        Attach(child, root);
        // Ids are noted in the order of attaching, which is the order the broadcast must follow
        // across the whole level.
        expected.push_back(AddScript(child, "Pinger")->GetInstanceID());
        child.Activate();
    }
    EXPECT_TRUE(BroadcastScriptMessage(root, "Ping", NewOf("HitInfo")));
    std::vector<int32_t> order;
    for (const Call& call : Calls())
        order.push_back(call.instanceId);
    EXPECT_EQ(order, expected);

    GameObject& narrow = MakeGameObject("narrow");
    narrow.Activate();
    for (int i = 0; i < 5; ++i)
    {
        GameObject& child = MakeGameObject("leaf");
        Attach(child, narrow);
        AddScript(child, "Pinger");
        child.Activate();
    }
    // This first broadcast is not measured. It makes the method name known, so the second one
    // shows the cost of the walk alone.
    EXPECT_FALSE(BroadcastScriptMessage(narrow, "Missing", nullptr));
    const uint64_t before = GetThreadHeapAllocationCount();
    // A method nobody has is used on purpose: no receiver runs, so no entry is added to the call
    // log, which could itself take heap memory.
    EXPECT_FALSE(BroadcastScriptMessage(narrow, "Missing", nullptr));
    EXPECT_EQ(GetThreadHeapAllocationCount() - before, 0u);
}
} // namespace
} // namespace MessageTest

namespace MessageTest
{
namespace
{
TEST_F(ComponentSearchTest, GetComponentByNameTakesEngineClassNamesAndScriptClassNames)
{
    GameObject& gameObject = MakeGameObject("named");
    DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
    DurnexBehaviour* receiver = AddScript(gameObject, "Receiver", true, "Game");
    DurnexBehaviour* damageable = AddScript(gameObject, "Damageable");
    // The manager lists the scripts by class name; the full name with the
    // namespace is matched against the behaviours themselves.
    m_Manager->AddScript(*pinger->GetScript());
    // Damageable is deliberately not added to the manager, and it is later found through its
    // interface name.
    m_Manager->AddScript(*receiver->GetScript());
    struct Case
    {
        const char* name;
        ScriptingObjectPtr expected;
    };
    // "Component" gives the transform, the first component that derives from it. Receiver is found
    // with and without its namespace, but "Game.Pinger" finds nothing, because Pinger has no
    // namespace and the full name must match. An engine class the object lacks, an unknown name
    // and an empty name all give null.
    const Case cases[] = {
        {"Transform", GetOrCreateScriptObject(gameObject.GetTransform())},
        {"Component", GetOrCreateScriptObject(gameObject.GetTransform())},
        {"Camera", nullptr},
        {"Pinger", pinger->GetInstance()},
        {"Game.Receiver", receiver->GetInstance()},
        {"Receiver", receiver->GetInstance()},
        {"Game.Pinger", nullptr},
        // A name no class has: the first script implementing an interface of that name.
        {"IDamageable", damageable->GetInstance()},
        {"IPinger", nullptr},
        {"Missing", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetComponentByName(gameObject, c.name), c.expected);
    }
    // A null name is answered with null, whereas a null type raises an exception in
    // GetComponentByType.
    EXPECT_EQ(GetComponentByName(gameObject, nullptr), nullptr);
}
} // namespace
} // namespace MessageTest
