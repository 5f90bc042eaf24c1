#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"

// Broadcasting a message to every component of a game object through the
// class-by-message bit set, against looking the message's name up in a
// name-keyed map per component for the same handlers. Both pairs are timed
// alternately in one run; "ratio" is bit set time over map time.
//
// The game object holds eight components of four classes, each class with
// four handlers; two of the classes handle "OnTransformChanged", none
// handles "OnCanvasGroupChanged" (a broadcast nobody listens to).

namespace
{
const int kRepetitions = 1000;
typedef std::unordered_map<std::string, MessageHandler> HandlersByName;

void CountCall(Object* receiver, int, MessageData& data);

// Four messages per class, as a typical engine component handles; both
// dispatch ways get the same set.
template<ClassID Id, const MessageIdentifier* M0, const MessageIdentifier* M1, const MessageIdentifier* M2,
         const MessageIdentifier* M3>
class DispatchBenchComponent : public Component
{
    ORVEL_OBJECT_CLASS(DispatchBenchComponent, Component, Id)
public:
    DispatchBenchComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass()
    {
        // Each instantiation needs a name of its own in the class registry.
        static const std::string name = "DispatchBenchComponent" + std::to_string(Id);
        if (FindClassRecord(Component::kClassID) == nullptr)
            Component::RegisterClass();
        AddClassRecord(Id, Component::kClassID, name.c_str(), sizeof(DispatchBenchComponent),
                       &ProduceObject<DispatchBenchComponent>, false);
    }
    static void RegisterHandlers()
    {
        for (const MessageIdentifier* message : {M0, M1, M2, M3})
            RegisterMessageHandler(Id, *message, &CountCall, 0);
    }
    static HandlersByName HandlerMap()
    {
        HandlersByName map;
        for (const MessageIdentifier* message : {M0, M1, M2, M3})
            map.emplace(message->name, &CountCall);
        return map;
    }

    int calls = 0;
};

typedef DispatchBenchComponent<228, &kOnTransformChanged, &kOnLayersChanged, &kOnDidAddComponent, &kOnBecameVisible>
    HandlingA;
typedef DispatchBenchComponent<229, &kOnLayersChanged, &kOnBecameVisible, &kOnBecameInvisible, &kOnDidModifyMesh> OtherA;
typedef DispatchBenchComponent<230, &kOnTransformChanged, &kOnTransformParentChanged, &kForceRecreateCollider,
                               &kOnBecameInvisible>
    HandlingB;
typedef DispatchBenchComponent<231, &kOnDidAddComponent, &kOnDidModifyMesh, &kForceRecreateCollider,
                               &kOnTransformParentChanged>
    OtherB;

void CountCall(Object* receiver, int, MessageData& data)
{
    // Every bench class has the same layout; HandlingA stands for them all.
    static_cast<HandlingA*>(receiver)->calls += static_cast<int>(data.data & 1);
}

struct Scene
{
    Scene()
    {
        RuntimeInitialize();
        AddClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(HandlingA::kClassID, &HandlingA::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(OtherA::kClassID, &OtherA::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(HandlingB::kClassID, &HandlingB::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(OtherB::kClassID, &OtherB::RegisterClass, nullptr, nullptr, nullptr);
        CallAllClassRegistrations();
        if (!HasMessageRegistry())
            BuildMessageRegistry();
        HandlingA::RegisterHandlers();
        OtherA::RegisterHandlers();
        HandlingB::RegisterHandlers();
        OtherB::RegisterHandlers();
        BuildMessageHandlerTables();

        static const HandlersByName handlingA = HandlingA::HandlerMap();
        static const HandlersByName otherA = OtherA::HandlerMap();
        static const HandlersByName handlingB = HandlingB::HandlerMap();
        static const HandlersByName otherB = OtherB::HandlerMap();
        gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < 2; ++i)
        {
            Add(HandlingA::kClassID, handlingA);
            Add(OtherA::kClassID, otherA);
            Add(HandlingB::kClassID, handlingB);
            Add(OtherB::kClassID, otherB);
        }
    }

    void Add(ClassID classId, const HandlersByName& handlers)
    {
        Component* component = static_cast<Component*>(CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AppendComponentEntry(component);
        handlersOfComponent.push_back(&handlers);
    }

    // The same broadcast by name: one map lookup per component.
    void SendByName(const std::string& name, int messageID, MessageData& data) const
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            const HandlersByName& handlers = *handlersOfComponent[i];
            const HandlersByName::const_iterator found = handlers.find(name);
            if (found != handlers.end())
                found->second(gameObject->GetComponentAtIndex(i), messageID, data);
        }
    }

    GameObject* gameObject = nullptr;
    std::vector<const HandlersByName*> handlersOfComponent;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void CompareDispatch(benchmark::State& state, const MessageIdentifier& message)
{
    TestSupport::SetUpMemoryManager();
    const Scene& scene = TheScene();
    const std::string name = message.name;
    const MessageData argument = MessageData::FromInt(1);
    MessageData byNameArgument = argument;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kRepetitions; ++i)
                scene.gameObject->SendMessageToComponents(message, argument);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int i = 0; i < kRepetitions; ++i)
                scene.SendByName(name, message.messageID, byNameArgument);
            benchmark::ClobberMemory();
        });
    TestSupport::ReportAgainstBaseline(state, times, kRepetitions, 1e9, "bitset_ns", "namemap_ns");
}

void BM_SendToEightComponents_HalfHandle_BitSetVsNameMap(benchmark::State& state)
{
    CompareDispatch(state, kOnTransformChanged);
}
BENCHMARK(BM_SendToEightComponents_HalfHandle_BitSetVsNameMap)->UseManualTime();

void BM_SendToEightComponents_NoneHandle_BitSetVsNameMap(benchmark::State& state)
{
    CompareDispatch(state, kOnCanvasGroupChanged);
}
BENCHMARK(BM_SendToEightComponents_NoneHandle_BitSetVsNameMap)->UseManualTime();
} // namespace
