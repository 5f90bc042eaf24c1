// The awake-after-load queue over stand-ins registered under the real class
// ids and bases of the classes it sorts by.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/Tests/CountingAllocator.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace BaseObjectTest::AwakeAfterLoadQueueTests
{
namespace
{
// A string literal wrapped in a class type, since a literal itself cannot be a template argument.
// The public array is what lets the compiler compare two names as template arguments.
template<size_t N>
struct ClassName
{
    // N is deduced from the literal and counts its terminator, so "Canvas" gives N = 7 and text
    // can be handed out as a C string.
    char text[N];
    constexpr ClassName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// "<class name> <instance id> <mode>" for every AwakeAfterLoad, in order.
std::vector<std::string>& AwakeLog()
{
    // One log for the whole process, shared by every Recorder instantiation, which is what lets a
    // test see the order across classes. Lines outlive a test, so SetUp clears them.
    static std::vector<std::string> s_Log;
    return s_Log;
}

// "<class name> <instance id>" for every CheckConsistency, in order.
std::vector<std::string>& CheckLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// A class of id `Id` named `Name` below `Base` that records its awakes and
// consistency checks, and may run a hook while it is awoken.
template<ClassID Id, ClassName Name, class Base>
class Recorder : public Base
{
public:
    typedef Base Super;
    static constexpr ClassID kClassID = Id;
    static const char* GetClassStringStatic() { return Name.text; }
    ClassID GetClassID() const override { return kClassID; }

    Recorder(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    // Recorder names this very instantiation, so a class derived from a Recorder that adds fields
    // must register itself. The inherited function would produce the Recorder without those
    // fields.
    static void RegisterClass() { RegisterObjectClass<Recorder>(&ProduceObject<Recorder>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    // Not the base's: one line per awake.
    void AwakeAfterLoad(AwakeMode mode) override
    {
        // The mode is written as its number, so a Transform of id 10 woken with kAwakeIntegrated
        // gives "Transform 10 3". The line is written before the hook runs, so it stands ahead of
        // whatever the hook causes.
        AwakeLog().push_back(std::string(Name.text) + " " + std::to_string(this->GetInstanceID()) + " " + std::to_string(mode));
        // The hook must not delete its own object: the std::function being run is a member of it.
        if (onAwake)
            onAwake();
    }

    void CheckConsistency() override
    {
        CheckLog().push_back(std::string(Name.text) + " " + std::to_string(this->GetInstanceID()));
    }

    std::function<void()> onAwake;
};

typedef Recorder<2, "Component", EditorExtension> ComponentStandIn;
typedef Recorder<8, "Behaviour", ComponentStandIn> BehaviourStandIn;
typedef Recorder<9, "GameManager", EditorExtension> GameManagerStandIn;
typedef Recorder<11, "GlobalGameManager", GameManagerStandIn> GlobalGameManagerStandIn;
typedef Recorder<130, "NamedObject", EditorExtension> NamedObjectStandIn;

// GameObject sits beside Component and not below it, yet both land in queue 4: GameObject by its
// exact id, Transform through its base.
typedef Recorder<1, "GameObject", EditorExtension> GameObjectStandIn;
typedef Recorder<4, "Transform", ComponentStandIn> TransformStandIn;
typedef Recorder<5, "TimeManager", GlobalGameManagerStandIn> TimeManagerStandIn;
typedef Recorder<28, "Texture2D", NamedObjectStandIn> Texture2DStandIn;
typedef Recorder<50, "Rigidbody2D", ComponentStandIn> Rigidbody2DStandIn;
typedef Recorder<54, "Rigidbody", ComponentStandIn> RigidbodyStandIn;
typedef Recorder<95, "Animator", BehaviourStandIn> AnimatorStandIn;
typedef Recorder<156, "TerrainData", NamedObjectStandIn> TerrainDataStandIn;
// A Canvas is also a Component, so the Component row would put it in queue 4. Its exact id is
// tried first and gives queue 3.
typedef Recorder<223, "Canvas", BehaviourStandIn> CanvasStandIn;

// The script asset and the script behaviour that names one.
class ScriptStandIn : public Recorder<115, "DurnexScript", NamedObjectStandIn>
{
public:
    ScriptStandIn(MemoryLabel label, ObjectCreationMode mode) : Recorder(label, mode) {}
    // The default equals the order of a behaviour with no script, so a test has to set another
    // number to tell the two apart.
    int32_t executionOrder = 0;
};
class ScriptBehaviourStandIn : public Recorder<114, "DurnexBehaviour", BehaviourStandIn>
{
public:
    ScriptBehaviourStandIn(MemoryLabel label, ObjectCreationMode mode) : Recorder(label, mode) {}
    // Held as an id and resolved at each lookup, so a test can point it at nothing, either with 0
    // or with an id that has no object.
    InstanceID scriptId = 0;
};

// Derived from classes the first rows name by exact id.
typedef Recorder<201, "DerivedAnimator", AnimatorStandIn> DerivedAnimatorStandIn;
// In C++ this is still a ScriptBehaviourStandIn, and the execution order lookup is asked about it,
// although its class id puts it in queue 4 and not in queue 7.
typedef Recorder<202, "DerivedScriptBehaviour", ScriptBehaviourStandIn> DerivedScriptBehaviourStandIn;
typedef Recorder<203, "DerivedTerrainData", TerrainDataStandIn> DerivedTerrainDataStandIn;
typedef Recorder<204, "DerivedRigidbody2D", Rigidbody2DStandIn> DerivedRigidbody2DStandIn;
typedef Recorder<205, "DerivedCanvas", CanvasStandIn> DerivedCanvasStandIn;
// Loses queue 4 because GameObject is matched by exact id alone and is no Component. What is left
// is queue 1, the one for other objects.
typedef Recorder<206, "DerivedGameObject", GameObjectStandIn> DerivedGameObjectStandIn;
// Stays in queue 0 like its base, because TimeManager gets there by deriving from GameManager and
// not by its own id.
typedef Recorder<207, "DerivedTimeManager", TimeManagerStandIn> DerivedTimeManagerStandIn;

// What the script layer answers: the order stored with the behaviour's script.
int32_t StandInExecutionOrder(Object& behaviour)
{
    // The parameter is a plain Object, so the cast decides by its C++ type. Classes derived from
    // the script behaviour pass too.
    const ScriptBehaviourStandIn* script = dynamic_cast<const ScriptBehaviourStandIn*>(&behaviour);
    if (script == nullptr)
        return 0;
    // The cast of a null pointer is null again, so the one test below covers both an id that
    // resolves to nothing and an object that is no script.
    const ScriptStandIn* asset = dynamic_cast<const ScriptStandIn*>(PPtr<Object>::Dereference(script->scriptId));
    return asset != nullptr ? asset->executionOrder : 0;
}

// Ignores its object, so a 7 in a result proves that the lookup was called and a 0 that it was
// not.
int32_t AlwaysSeven(Object&)
{
    return 7;
}

class AwakeAfterLoadQueueTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        // The runtime is brought up before any class callbacks are added to it.
        RuntimeInitialize();
        EditorExtension::RegisterClassCallbacks();
        for (void (*registerCallbacks)() :
             {&ComponentStandIn::RegisterClassCallbacks, &BehaviourStandIn::RegisterClassCallbacks,
              &GameManagerStandIn::RegisterClassCallbacks, &GlobalGameManagerStandIn::RegisterClassCallbacks,
              &NamedObjectStandIn::RegisterClassCallbacks, &GameObjectStandIn::RegisterClassCallbacks,
              &TransformStandIn::RegisterClassCallbacks, &TimeManagerStandIn::RegisterClassCallbacks,
              &Texture2DStandIn::RegisterClassCallbacks, &Rigidbody2DStandIn::RegisterClassCallbacks,
              &RigidbodyStandIn::RegisterClassCallbacks, &AnimatorStandIn::RegisterClassCallbacks,
              &TerrainDataStandIn::RegisterClassCallbacks, &CanvasStandIn::RegisterClassCallbacks,
              &DerivedAnimatorStandIn::RegisterClassCallbacks, &DerivedScriptBehaviourStandIn::RegisterClassCallbacks,
              &DerivedTerrainDataStandIn::RegisterClassCallbacks, &DerivedRigidbody2DStandIn::RegisterClassCallbacks,
              &DerivedCanvasStandIn::RegisterClassCallbacks, &DerivedGameObjectStandIn::RegisterClassCallbacks,
              &DerivedTimeManagerStandIn::RegisterClassCallbacks})
            registerCallbacks();
        // ScriptStandIn inherits a RegisterClass that would produce its Recorder base. Make would
        // then cast that object to a type it does not have, and executionOrder would lie outside
        // it.
        AddClassCallbacks(ScriptStandIn::kClassID, &RegisterScript, nullptr, nullptr, nullptr);
        AddClassCallbacks(ScriptBehaviourStandIn::kClassID, &RegisterScriptBehaviour, nullptr, nullptr, nullptr);
        // Has to follow all the AddClassCallbacks calls. DerivedScriptBehaviour, for one, was
        // added ahead of the script behaviour it derives from, so its base is not known until the
        // whole set is in.
        CallAllClassRegistrations();
        AwakeLog().clear();
        CheckLog().clear();
    }
    // The lookup is shared by the whole process. It is taken out here so that the next test starts
    // without one, even if this one returned early on a failed assertion.
    void TearDown() override { SetScriptExecutionOrderLookup(nullptr); }

    // Names ScriptStandIn itself, so that objects of class 115 are made with their executionOrder.
    static void RegisterScript() { RegisterObjectClass<ScriptStandIn>(&ProduceObject<ScriptStandIn>, false); }
    static void RegisterScriptBehaviour()
    {
        RegisterObjectClass<ScriptBehaviourStandIn>(&ProduceObject<ScriptBehaviourStandIn>, false);
    }

    // A live object with a run-time id.
    template<class T>
    static T& Make()
    {
        // Id 0 asks for a fresh run-time id. The cast relies on T being the very type registered
        // under T::kClassID.
        return *static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // An object as the file reader makes it: its id from the file, not yet
    // in the instance-id table.
    template<class T>
    static T& Read(InstanceID id)
    {
        // The mode for other threads is what keeps the object out of the table. FindLiveObject
        // does not find it until a queue holding it runs RegisterAllObjects.
        T* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, id, kMemBaseObject, kCreateObjectFromNonMainThread));
        EXPECT_NE(object, nullptr) << id;
        return *object;
    }
    // A live script behaviour whose script has the given order.
    static ScriptBehaviourStandIn& MakeBehaviourWithOrder(InstanceID id, int32_t order)
    {
        // Every behaviour gets a script of its own, so changing the order or the script of one
        // leaves the others as they are.
        ScriptStandIn& script = Make<ScriptStandIn>();
        script.executionOrder = order;
        ScriptBehaviourStandIn& behaviour = *static_cast<ScriptBehaviourStandIn*>(
            CreateObjectOfClass(ScriptBehaviourStandIn::kClassID, id, kMemBaseObject, kCreateObjectDefault));
        // The order is reached through this id alone, so overwriting scriptId afterwards cuts the
        // behaviour off from the order given here. An id of 0 for the behaviour itself gives it a
        // run-time id.
        behaviour.scriptId = script.GetInstanceID();
        return behaviour;
    }
    static std::string Line(const char* name, const Object& object, int mode)
    {
        // Must match the format Recorder::AwakeAfterLoad writes. It reads the id from the object,
        // so it may be called for objects that still exist but not for deleted ones.
        return std::string(name) + " " + std::to_string(object.GetInstanceID()) + " " + std::to_string(mode);
    }
};

TEST_F(AwakeAfterLoadQueueTest, QueueIndexForClassTriesTheRowsInOrderAndExactIdsFirst)
{
    struct Case
    {
        ClassID classId;
        int queue;
    };
    // Class 95 is named by its own id and gets queue 5. Class 201 derives from it but has no row
    // of its own, so the Component row gives 4. Class 203 is no Component and falls through to
    // queue 1, which also takes unknown ids such as -1 and 100000.
    const Case cases[] = {
        {95, 5},  {114, 7}, {156, 6}, {50, 2},  {54, 2},  {1, 4},   {223, 3},
        {2, 4},   {4, 4},   {8, 4},   // Component and derived
        {9, 0},   {11, 0},  {5, 0},   // GameManager and derived
        {28, 1},  {130, 1}, {18, 1},  {0, 1},   // assets and other objects
        // Derived from an exactly-named class: the later rows decide.
        {201, 4}, {202, 4}, {204, 4}, {205, 4}, {203, 1}, {206, 1}, {207, 0},
        // Not registered or out of range.
        {235, 1}, {-1, 1},  {236, 1}, {100000, 1},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(AwakeAfterLoadQueue::QueueIndexForClass(entry.classId), entry.queue) << "class " << entry.classId;
}

TEST_F(AwakeAfterLoadQueueTest, ABatchReadFromAFileIsAwokenManagersFirstAndScriptsLast)
{
    // The ids fall as the queue number rises, so sorting by id alone would
    // give the reverse; GameObject and Transform share queue 4, by id.
    ScriptBehaviourStandIn& behaviour = Read<ScriptBehaviourStandIn>(2);
    TerrainDataStandIn& terrain = Read<TerrainDataStandIn>(4);
    AnimatorStandIn& animator = Read<AnimatorStandIn>(6);
    TransformStandIn& transform = Read<TransformStandIn>(10);
    // Read and added after the Transform of id 10, so its place ahead of the Transform can come
    // from the sort by id but not from the order of adding.
    GameObjectStandIn& gameObject = Read<GameObjectStandIn>(8);
    CanvasStandIn& canvas = Read<CanvasStandIn>(12);
    Rigidbody2DStandIn& body = Read<Rigidbody2DStandIn>(14);
    Texture2DStandIn& texture = Read<Texture2DStandIn>(16);
    TimeManagerStandIn& time = Read<TimeManagerStandIn>(18);

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(9);
    for (Object* object : std::vector<Object*>{&behaviour, &terrain, &animator, &transform, &gameObject, &canvas, &body,
                                                &texture, &time})
        queue.Add(*object);
    // Nine objects fill all eight queues, so a class sorted into the wrong queue shows up as two
    // wrong sizes.
    for (int q = 0; q < AwakeAfterLoadQueue::kQueueCount; ++q)
        EXPECT_EQ(queue.QueueSize(q), q == 4 ? 2u : 1u) << q;

    // The objects came from Read and are in no table yet. Registering comes first so that the
    // awake finds them by id.
    queue.RegisterAllObjects();
    queue.AwakeAll(kAwakeIntegrated);
    // By id this runs 18, 16, 14, 12, then 8 and 10 from the shared queue 4, then 6, 4 and 2:
    // queues ascending, and ids ascending inside a queue.
    const std::vector<std::string> expected = {
        Line("TimeManager", time, 3),     Line("Texture2D", texture, 3),  Line("Rigidbody2D", body, 3),
        Line("Canvas", canvas, 3),        Line("GameObject", gameObject, 3), Line("Transform", transform, 3),
        Line("Animator", animator, 3),    Line("TerrainData", terrain, 3), Line("DurnexBehaviour", behaviour, 3),
    };
    EXPECT_EQ(AwakeLog(), expected);
}

TEST_F(AwakeAfterLoadQueueTest, ABatchIsCheckedInTheOrderItWakesAndOnlyWhileItsObjectsLive)
{
    // Ids of this test alone, so objects other cases left alive cannot stand in.
    for (InstanceID id : {4002, 4006, 4008, 4010, 4016, 4018})
    {
        // A live object under one of these ids would be found in place of the unregistered one,
        // and the check before registering would no longer be empty.
        if (Object* old = FindLiveObject(id))
            DeleteObject(old);
    }
    ScriptBehaviourStandIn& behaviour = Read<ScriptBehaviourStandIn>(4002);
    TransformStandIn& transform = Read<TransformStandIn>(4010);
    GameObjectStandIn& gameObject = Read<GameObjectStandIn>(4008);
    Texture2DStandIn& texture = Read<Texture2DStandIn>(4016);
    TimeManagerStandIn& time = Read<TimeManagerStandIn>(4018);
    // An Animator goes to queue 5, between the Transform in queue 4 and the script in queue 7, so
    // its loss leaves a gap in the middle of the batch.
    AnimatorStandIn& destroyed = Read<AnimatorStandIn>(4006);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (Object* object : std::vector<Object*>{&behaviour, &transform, &gameObject, &texture, &time, &destroyed})
        queue.Add(*object);

    queue.CheckConsistencyAll();
    EXPECT_TRUE(CheckLog().empty()) << "objects not yet in the id table are not checked";

    queue.RegisterAllObjects();
    // Deleted after registering, so the queue keeps an entry whose id was live and now finds
    // nothing. That entry must be passed over by the check and by the awake.
    DeleteObject(&destroyed);
    queue.CheckConsistencyAll();
    const std::vector<std::string> checked = {"TimeManager 4018", "Texture2D 4016", "GameObject 4008", "Transform 4010",
                                              "DurnexBehaviour 4002"};
    EXPECT_EQ(CheckLog(), checked);
    EXPECT_TRUE(AwakeLog().empty()) << "checking wakes nothing";
    queue.AwakeAll(kAwakeIntegrated);
    std::vector<std::string> woken;
    // Cuts the mode off at the last space, "TimeManager 4018 3" becoming "TimeManager 4018", so
    // that both passes can be compared with the same list.
    for (const std::string& line : AwakeLog())
        woken.push_back(line.substr(0, line.rfind(' ')));
    EXPECT_EQ(woken, checked);
    // The fixed ids are given back, so no later test finds these objects under them.
    for (Object* object : std::vector<Object*>{&behaviour, &transform, &gameObject, &texture, &time})
        DeleteObject(object);
}

TEST_F(AwakeAfterLoadQueueTest, AwakeAllSortsByIdWhileAwakeAllScriptsByOrderKeepsTheAddedOrder)
{
    struct Case
    {
        const char* name;
        // A function object and not a member pointer, because AwakeQueue takes a queue number
        // besides the mode.
        std::function<void(AwakeAfterLoadQueue&)> awake;
        std::vector<InstanceID> order;
    };
    // Texture2D belongs to queue 1, so waking that queue alone reaches all three objects.
    const std::vector<Case> cases = {
        {"AwakeAll", [](AwakeAfterLoadQueue& queue) { queue.AwakeAll(kAwakeIntegrated); }, {10, 20, 30}},
        {"AwakeQueue", [](AwakeAfterLoadQueue& queue) { queue.AwakeQueue(1, kAwakeIntegrated); }, {10, 20, 30}},
        {"AwakeAllScriptsByOrder", [](AwakeAfterLoadQueue& queue) { queue.AwakeAllScriptsByOrder(kAwakeIntegrated); }, {30, 10, 20}},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        // The ids are added neither rising nor falling, so the added order differs from a sort in
        // either direction.
        for (InstanceID id : {30, 10, 20})
        {
            // The case before left its objects live under the same ids. The table would refuse the
            // new ones, and the queue would free them.
            if (Object* old = FindLiveObject(id))
                DeleteObject(old);
            queue.Add(Read<Texture2DStandIn>(id));
        }
        queue.RegisterAllObjects();
        // The second round shows that a pass neither uses up its entries nor changes the order the
        // next one gives.
        for (int round = 0; round < 2; ++round)
        {
            AwakeLog().clear();
            entry.awake(queue);
            std::vector<std::string> expected;
            for (InstanceID id : entry.order)
                expected.push_back("Texture2D " + std::to_string(id) + " 3");
            EXPECT_EQ(AwakeLog(), expected) << "round " << round;
            EXPECT_EQ(queue.QueueSize(1), 3u) << "the entries stay queued";
        }
    }
}

TEST_F(AwakeAfterLoadQueueTest, ScriptsAreAwokenByExecutionOrderWithTiesHigherIdFirst)
{
    SetScriptExecutionOrderLookup(&StandInExecutionOrder);
    // The ids are chosen against the orders: this behaviour has the lowest id of all the scripts
    // but order 50, so it must come last.
    ScriptBehaviourStandIn& late = MakeBehaviourWithOrder(10, 50);
    ScriptBehaviourStandIn& tieLow = MakeBehaviourWithOrder(40, 0);
    ScriptBehaviourStandIn& early = MakeBehaviourWithOrder(12, -100);
    ScriptBehaviourStandIn& tieHigh = MakeBehaviourWithOrder(42, 0);
    ScriptBehaviourStandIn& plain = MakeBehaviourWithOrder(14, 0);
    ScriptBehaviourStandIn& missing = MakeBehaviourWithOrder(44, -300);
    missing.scriptId = 1000; // a script that cannot be resolved counts as 0
    // Its script has order -300, which would put it ahead of early at -100. Without a script it
    // counts as 0 and takes its place by id, 16, between 40 and 14.
    ScriptBehaviourStandIn& none = MakeBehaviourWithOrder(16, -300);
    none.scriptId = 0;
    // Queued before the scripts: the other queues still come first.
    TimeManagerStandIn& time = Make<TimeManagerStandIn>();
    Texture2DStandIn& texture = Make<Texture2DStandIn>();

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (Object* object : std::vector<Object*>{&late, &tieLow, &early, &tieHigh, &plain, &missing, &none, &texture, &time})
        queue.Add(*object);
    // No RegisterAllObjects is needed, since all these objects were made live. The texture was
    // added before the manager, yet queue 0 is woken before queue 1.
    queue.AwakeAllScriptsByOrder(kAwakeActivated);
    // The scripts run -100, then the five that count as 0 by falling id (44, 42, 40, 16, 14), then
    // 50.
    const std::vector<std::string> expected = {
        Line("TimeManager", time, 8),          Line("Texture2D", texture, 8),       Line("DurnexBehaviour", early, 8),
        Line("DurnexBehaviour", missing, 8),   Line("DurnexBehaviour", tieHigh, 8), Line("DurnexBehaviour", tieLow, 8),
        Line("DurnexBehaviour", none, 8),      Line("DurnexBehaviour", plain, 8),   Line("DurnexBehaviour", late, 8),
    };
    EXPECT_EQ(AwakeLog(), expected);
}

TEST_F(AwakeAfterLoadQueueTest, ScriptExecutionOrderAsksTheLookupOnlyForScriptBehaviours)
{
    ScriptBehaviourStandIn& behaviour = MakeBehaviourWithOrder(20, -5);
    DerivedScriptBehaviourStandIn& derived = Make<DerivedScriptBehaviourStandIn>();
    Texture2DStandIn& texture = Make<Texture2DStandIn>();
    TimeManagerStandIn& manager = Make<TimeManagerStandIn>();
    // The script says -5, but without a lookup nobody reads it and the order is 0.
    EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(behaviour.GetInstanceID()), 0) << "no lookup installed";

    SetScriptExecutionOrderLookup(&AlwaysSeven);
    struct Case
    {
        InstanceID id;
        int32_t order;
    };
    // The derived behaviour gives 7, so the question is whether an object derives from the script
    // behaviour class. Id 0 and the ids without an object give 0 without a call.
    const Case cases[] = {
        {behaviour.GetInstanceID(), 7}, {derived.GetInstanceID(), 7}, {texture.GetInstanceID(), 0},
        {manager.GetInstanceID(), 0},   {0, 0},                       {1000, 0},
        {-1000, 0},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(entry.id), entry.order) << entry.id;

    SetScriptExecutionOrderLookup(&StandInExecutionOrder);
    EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(behaviour.GetInstanceID()), -5);
    // Copied before the deletion, after which the reference may no longer be read.
    const InstanceID behaviourId = behaviour.GetInstanceID();
    DeleteObject(&behaviour);
    EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(behaviourId), 0) << "destroyed";
}

TEST_F(AwakeAfterLoadQueueTest, AnObjectDestroyedByAnEarlierAwakeOfTheBatchIsSkipped)
{
    struct Case
    {
        const char* name;
        void (AwakeAfterLoadQueue::*awake)(AwakeMode);
    };
    const Case cases[] = {{"AwakeAll", &AwakeAfterLoadQueue::AwakeAll},
                          {"AwakeAllScriptsByOrder", &AwakeAfterLoadQueue::AwakeAllScriptsByOrder}};
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // SetUp runs once for the whole test, so the second case has to clear the lines of the
        // first.
        AwakeLog().clear();
        // The manager (queue 0) destroys a texture and a behaviour queued
        // after it; a second texture was destroyed before the awake began.
        TimeManagerStandIn& manager = Make<TimeManagerStandIn>();
        Texture2DStandIn& doomed = Make<Texture2DStandIn>();
        Texture2DStandIn& kept = Make<Texture2DStandIn>();
        Texture2DStandIn& gone = Make<Texture2DStandIn>();
        // Id 0 lets each round have new run-time ids, so the rounds cannot clash.
        ScriptBehaviourStandIn& doomedScript = MakeBehaviourWithOrder(0, 0);
        ScriptBehaviourStandIn& keptScript = MakeBehaviourWithOrder(0, 0);
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        for (Object* object : std::vector<Object*>{&doomed, &kept, &gone, &doomedScript, &keptScript, &manager})
            queue.Add(*object);
        // The hook refers to locals of this round and is valid no longer than the round. The
        // manager is woken once, inside it.
        manager.onAwake = [&]() {
            DeleteObject(&doomed);
            DeleteObject(&doomedScript);
        };
        // Unlike the two the hook deletes, this one is gone before the pass starts, so both
        // moments of loss are covered.
        DeleteObject(&gone);

        (queue.*entry.awake)(kAwakeIntegrated);
        const std::vector<std::string> expected = {Line("TimeManager", manager, 3), Line("Texture2D", kept, 3),
                                                   Line("DurnexBehaviour", keptScript, 3)};
        EXPECT_EQ(AwakeLog(), expected);
        EXPECT_EQ(queue.Size(), 6u) << "skipped entries stay queued";
    }
}

// Loads a texture for any even positive id it is asked about, as the file
// behind those ids would.
class TextureFile : public PersistentObjectLoader
{
public:
    // Installs itself for the whole process and takes itself out again when destroyed, so a test
    // declares it before the queue that may ask it for objects.
    TextureFile() { SetPersistentObjectLoader(this); }
    ~TextureFile() override { SetPersistentObjectLoader(nullptr); }
    Object* LoadObject(InstanceID id) override
    {
        // Recorded so that a test can tell which ids were asked for, and how often.
        loads.push_back(id);
        // Made in the default mode, so the object is in the table at once and can be woken without
        // a further registration.
        return CreateObjectOfClass(Texture2DStandIn::kClassID, id, kMemBaseObject, kCreateObjectDefault);
    }
    Object* LoadObjectOnLoadingThread(InstanceID id) override { return LoadObject(id); }
    bool IsObjectLoadable(InstanceID id) override { return id > 0; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    std::vector<InstanceID> loads;
};

TEST_F(AwakeAfterLoadQueueTest, AnEntryThatIsNotLiveIsLoadedFromItsFileAndAwoken)
{
    TextureFile file;
    Texture2DStandIn& unloaded = Make<Texture2DStandIn>();
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(Read<Texture2DStandIn>(20));
    queue.RegisterAllObjects();
    // Added after the registration because Make has already put it in the table, where a second
    // entry under the same id would be refused.
    queue.Add(unloaded);
    const InstanceID unloadedId = unloaded.GetInstanceID();
    // The file's object goes away: asking for its id reads it again.
    DeleteObject(FindLiveObject(20));
    DeleteObject(&unloaded);

    // Neither entry is live now. Id 20 is read from the file again and woken, while the run-time
    // id is passed over without the loader being asked.
    queue.AwakeQueue(1, kAwakeIntegrated);
    EXPECT_EQ(file.loads, (std::vector<InstanceID>{20})) << "run-time ids belong to no file";
    EXPECT_EQ(AwakeLog(), (std::vector<std::string>{"Texture2D 20 3"}));
    EXPECT_EQ(FindLiveObject(unloadedId), nullptr);
}

TEST_F(AwakeAfterLoadQueueTest, AnAwakeThatEmptiesTheQueueEndsItsPass)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    Texture2DStandIn& first = Make<Texture2DStandIn>();
    Texture2DStandIn& second = Make<Texture2DStandIn>();
    queue.Add(first);
    queue.Add(second);
    // The queue is emptied while a pass is running over it. The second texture is still alive, so
    // the pass has to notice the empty queue and not merely a missing object.
    first.onAwake = [&]() { queue.ClearAll(); };
    // This call keeps the added order in queue 1, so the texture with the hook is sure to come
    // first.
    queue.AwakeAllScriptsByOrder(kAwakeInstantiated);
    EXPECT_EQ(AwakeLog(), (std::vector<std::string>{Line("Texture2D", first, 4)}));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(AwakeAfterLoadQueueTest, ReserveLeavesTheManagerQueueAlone)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    queue.Reserve(16);
    EXPECT_EQ(queue.QueueCapacity(0), 0u);
    for (int q = 1; q < AwakeAfterLoadQueue::kQueueCount; ++q)
        EXPECT_EQ(queue.QueueCapacity(q), 16u) << q;

    // Growth doubles from nothing: 1, 2, 4.
    for (size_t expected : {1u, 2u, 4u})
    {
        // The third entry does not fit into a capacity of 2, so the storage doubles to 4 with one
        // place to spare.
        queue.Add(Make<TimeManagerStandIn>());
        EXPECT_EQ(queue.QueueCapacity(0), expected);
    }
    queue.Reserve(2);
    EXPECT_EQ(queue.QueueCapacity(0), 4u);
    EXPECT_EQ(queue.QueueCapacity(3), 16u) << "Reserve never shrinks";
    // Raises queues 1 to 7 from 16 to 32. The manager queue keeps the 4 it reached by growing.
    queue.Reserve(32);
    EXPECT_EQ(queue.QueueCapacity(0), 4u);
    for (int q = 1; q < AwakeAfterLoadQueue::kQueueCount; ++q)
        EXPECT_EQ(queue.QueueCapacity(q), 32u) << q;
    EXPECT_EQ(queue.QueueSize(0), 3u);
    EXPECT_EQ(queue.Size(), 3u);
}

TEST_F(AwakeAfterLoadQueueTest, StorageIsChargedToTheLabelAndFreedByClearingAndDestruction)
{
    CountingAllocator& allocator = InstallCountingAllocator();
    {
        AwakeAfterLoadQueue queue(kCountingTestLabel);
        EXPECT_EQ(queue.GetMemoryLabel(), kCountingTestLabel);
        queue.Reserve(16);
        // One block for each of queues 1 to 7. Queue 0 is left out by Reserve and has none until
        // its first entry.
        EXPECT_EQ(allocator.LiveBlocks(), 7u);
        queue.Add(Make<TimeManagerStandIn>());
        EXPECT_EQ(allocator.LiveBlocks(), 8u) << "the manager queue's first entry";

        // Clearing gives back the storage along with the entries, so the count falls from 8 to 7
        // here and to 6 after queue 0.
        queue.ClearQueue(3);
        EXPECT_EQ(queue.QueueCapacity(3), 0u);
        EXPECT_EQ(allocator.LiveBlocks(), 7u);
        queue.ClearQueue(0);
        EXPECT_EQ(queue.QueueSize(0), 0u);
        EXPECT_EQ(queue.QueueCapacity(0), 0u);
        EXPECT_EQ(allocator.LiveBlocks(), 6u);
        queue.ClearAll();
        EXPECT_EQ(allocator.LiveBlocks(), 0u);
        for (int q = 0; q < AwakeAfterLoadQueue::kQueueCount; ++q)
            EXPECT_EQ(queue.QueueCapacity(q), 0u) << q;

        // The cleared queue can be used again. A texture in queue 1 and a canvas in queue 3 take
        // one block each.
        queue.Add(Make<Texture2DStandIn>());
        queue.Add(Make<CanvasStandIn>());
        EXPECT_EQ(allocator.LiveBlocks(), 2u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u) << "the destructor frees every queue";
}

TEST_F(AwakeAfterLoadQueueTest, RegisterAllObjectsEntersTheWholeBatchIntoTheTable)
{
    std::vector<Object*> batch = {&Read<TimeManagerStandIn>(30), &Read<Texture2DStandIn>(32), &Read<TransformStandIn>(34),
                                  &Read<ScriptBehaviourStandIn>(36), &Read<AnimatorStandIn>(38)};
    // An id the table holds already is refused; the rest still enter.
    Texture2DStandIn& holder = *static_cast<Texture2DStandIn*>(
        CreateObjectOfClass(Texture2DStandIn::kClassID, 40, kMemBaseObject, kCreateObjectDefault));
    // Reading does not look at the table, so a second object of id 40 can exist until it is
    // registered. The registration frees it, so this reference must not be used after that.
    Texture2DStandIn& clash = Read<Texture2DStandIn>(40);

    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (Object* object : batch)
    {
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), nullptr);
        queue.Add(*object);
    }
    queue.Add(clash);
    // Started after the objects were made, so what it holds comes from the registering.
    TestSupport::LogCapture log;
    queue.RegisterAllObjects();
    for (Object* object : batch)
    {
        EXPECT_EQ(FindLiveObject(object->GetInstanceID()), object);
        // The class id stamped on the object must agree with its virtual answer once it is
        // registered.
        EXPECT_EQ(object->GetStampedClassID(), object->GetClassID());
    }
    EXPECT_EQ(FindLiveObject(40), &holder);
    EXPECT_FALSE(log.Entries().empty()) << "the refused id is reported";
    EXPECT_EQ(AwakeLog().size(), 0u) << "registering wakes nobody";
    // The refused object had no other owner: the queue freed it (the
    // sanitizer build sees a leak or a double free otherwise) and holds it no more.
    EXPECT_EQ(queue.Size(), batch.size());
}

TEST_F(AwakeAfterLoadQueueTest, AQueueThatDoesNotExistIsReportedAndNothingHappens)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    Texture2DStandIn& texture = Make<Texture2DStandIn>();
    queue.Add(texture);
    TestSupport::LogCapture log;
    // One below the range, one just past it and one far outside.
    for (int q : {-1, 8, 1000})
    {
        queue.AwakeQueue(q, kAwakeIntegrated);
        queue.ClearQueue(q);
        EXPECT_EQ(queue.QueueSize(q), 0u);
        EXPECT_EQ(queue.QueueCapacity(q), 0u);
    }
    // Four calls are made with each bad number and two of them report it; the other two answer 0
    // without a message.
    EXPECT_EQ(log.CountMessage("Awake queue 8 does not exist (queues are 0 to 7)"), 2u);
    EXPECT_EQ(log.CountMessage("Awake queue -1 does not exist (queues are 0 to 7)"), 2u);
    EXPECT_TRUE(AwakeLog().empty());
    EXPECT_EQ(queue.Size(), 1u);
}
} // namespace
} // namespace BaseObjectTest::AwakeAfterLoadQueueTests
