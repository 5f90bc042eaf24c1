#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/CloneObject.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/UnusedAssetCollector.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Cloning a 1,000-object hierarchy against building the same hierarchy from
// code; and the unused-asset marking of 20,000 file objects through the
// direct id array against the same marking through the hash map (file ids
// above the direct-array bound). "ratio" is the first over the second.
//
// Only the named work is timed: building, tearing down and the collection's
// other steps run outside the clock (see WorkClock). The engine is started
// by this executable's main; the classes used here are added to it.

namespace
{
// A component or asset that refers to other objects (class ids of no other
// benchmark of this executable).
template<ClassID Id, class Base>
class BenchHolder : public Base
{
public:
    typedef Base Super;
    static constexpr ClassID kClassID = Id;
    static const char* GetClassStringStatic() { return Id == 233 ? "BenchHolderComponent" : "BenchHolderAsset"; }
    ClassID GetClassID() const override { return kClassID; }

    BenchHolder(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<BenchHolder>(&ProduceObject<BenchHolder>, false); }

    void WriteObjectData(BinaryWriteTransfer& transfer) override
    {
        Base::Transfer(transfer);
        transfer.Transfer(references, "m_References");
    }
    void ReadObjectData(BinaryReadTransfer& transfer) override
    {
        Base::Transfer(transfer);
        transfer.Transfer(references, "m_References");
    }
    void RemapObjectReferences(ReferenceRemapTransfer& transfer) override
    {
        Base::Transfer(transfer);
        transfer.Transfer(references, "m_References");
    }

    std::vector<PPtr<Object>> references;
};
}

// Class ids below 236 that the other benchmark worlds leave free.
typedef BenchHolder<28, NamedObject> BenchTexture;
typedef BenchHolder<233, Component> BenchComponent;

namespace
{
// A clock that only runs inside Timed(): the set-up around the timed work
// of each side stays off the books of TimeAgainstBaseline.
double s_WorkSeconds = 0;
double WorkClock()
{
    return s_WorkSeconds;
}
template<class Work>
void Timed(Work work)
{
    const double start = TestSupport::ThreadSeconds();
    work();
    s_WorkSeconds += TestSupport::ThreadSeconds() - start;
}

struct CloneScene
{
    CloneScene()
    {
        AddClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(BenchComponent::kClassID, &BenchComponent::RegisterClass, nullptr, nullptr, nullptr);
        AddClassCallbacks(BenchTexture::kClassID, &BenchTexture::RegisterClass, nullptr, nullptr, nullptr);
        CallAllClassRegistrations();
        if (!HasMessageRegistry())
            BuildMessageRegistry();
        BuildMessageHandlerTables();
        root = Build();
    }

    // 250 inactive game objects, four children each, each with a transform
    // and a component that refers to its father's component: 1,000 objects.
    static GameObject* Build()
    {
        std::vector<Transform*> transforms;
        std::vector<BenchComponent*> holders;
        GameObject* first = nullptr;
        for (int i = 0; i < kGameObjects; ++i)
        {
            GameObject* gameObject = static_cast<GameObject*>(CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->SetName("Node");
            gameObject->SetActiveFlagInternal(false);
            Transform* transform = static_cast<Transform*>(CreateObjectOfClass(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            transform->ResetToDefaults();
            BenchComponent* holder = static_cast<BenchComponent*>(CreateObjectOfClass(BenchComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->AppendComponentEntry(transform);
            gameObject->AppendComponentEntry(holder);
            if (i > 0)
            {
                Transform* father = transforms[(i - 1) / 4];
                transform->GetParentLinkInternal() = father;
                father->GetChildrenInternal().PushBack(LazyRef<Transform>(transform));
                holder->references.push_back(PPtr<Object>(holders[(i - 1) / 4]->GetInstanceID()));
            }
            else
                first = gameObject;
            transforms.push_back(transform);
            holders.push_back(holder);
        }
        // Awoken as the clones are: every object once.
        for (int i = 0; i < kGameObjects; ++i)
        {
            transforms[i]->GetGameObject().AwakeAfterLoad(kAwakeInstantiated);
            transforms[i]->AwakeAfterLoad(kAwakeInstantiated);
            holders[i]->AwakeAfterLoad(kAwakeInstantiated);
        }
        return first;
    }

    static void Destroy(GameObject& root)
    {
        std::vector<GameObject*> pending{&root};
        while (!pending.empty())
        {
            GameObject* gameObject = pending.back();
            pending.pop_back();
            Transform* transform = gameObject->GetTransform();
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
                pending.push_back(&transform->GetChild(i)->GetGameObject());
            while (gameObject->GetComponentCount() > 0)
            {
                Component* component = gameObject->GetComponentAtIndex(gameObject->GetComponentCount() - 1);
                gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
                DeleteObject(component);
            }
            DeleteObject(gameObject);
        }
    }

    static constexpr int kGameObjects = 250;
    GameObject* root;
};

// Both benchmarks need the classes; they are added once.
CloneScene& TheCloneScene()
{
    static CloneScene scene;
    return scene;
}

void BM_Clone1000ObjectHierarchy_VsBuildFromCode(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    CloneScene& scene = TheCloneScene();
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &WorkClock,
        [&] {
            Object* clone = nullptr;
            Timed([&] { clone = CloneObject(scene.root); });
            CloneScene::Destroy(*static_cast<GameObject*>(clone));
        },
        [&] {
            GameObject* built = nullptr;
            Timed([&] { built = CloneScene::Build(); });
            CloneScene::Destroy(*built);
        });
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "clone_us", "build_us");
}
BENCHMARK(BM_Clone1000ObjectHierarchy_VsBuildFromCode)->UseManualTime();

// One set of file objects and the scene component that refers to them all.
// A set is entered into the instance-id table only while it is marked, so
// that the other set's ids do not decide the mapping.
struct MarkingSet
{
    MarkingSet(InstanceID firstId)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            Object* object = CreateObjectOfClass(BenchTexture::kClassID, firstId + 2 * i, kMemBaseObject, kCreateObjectFromNonMainThread);
            object->SetPersistent(true);
            objects.push_back(object);
        }
        user = static_cast<BenchComponent*>(CreateObjectOfClass(BenchComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (Object* object : objects)
            user->references.push_back(PPtr<Object>(object->GetInstanceID()));
        Leave();
    }
    void Enter()
    {
        InstanceIdTableLock lock;
        for (Object* object : objects)
            Object::StampClassIdAndInsert(object);
        Object::StampClassIdAndInsert(user);
    }
    void Leave()
    {
        InstanceIdTableLock lock;
        for (Object* object : objects)
            InstanceIdTable::Erase(object);
        InstanceIdTable::Erase(user);
    }
    // Steps 2 and 3 off the clock, the marking on it.
    void Mark()
    {
        Enter();
        {
            UnusedAssetCollector collector(false, nullptr);
            collector.FindLiveObjects();
            collector.CreateObjectMapping();
            Timed([&] { collector.MarkObjects(); });
            benchmark::DoNotOptimize(collector.CountMarked());
        }
        Leave();
    }

    static constexpr int kObjects = 20000;
    std::vector<Object*> objects;
    BenchComponent* user = nullptr;
};

void BM_UnusedAssetMarking20000_DirectArrayVsHashMap(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    TheCloneScene();
    static MarkingSet direct(2);
    static MarkingSet hashed(UnusedAssetCollector::kDirectMappingLimit + 2);
    const TestSupport::BaselineTimes times =
        TestSupport::TimeAgainstBaseline(state, &WorkClock, [&] { direct.Mark(); }, [&] { hashed.Mark(); });
    TestSupport::ReportAgainstBaseline(state, times, MarkingSet::kObjects, 1e9, "direct_ns", "hashmap_ns");
}
BENCHMARK(BM_UnusedAssetMarking20000_DirectArrayVsHashMap)->UseManualTime();
} // namespace
