#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/InstanceIdMap.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

class Object;
class UnusedAssetCollector;
struct UnusedAssetScriptHooks;
namespace Durnex
{
struct ReachabilityPass;
}

// Marks each object a visited reference names.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetCollector& collector) : m_Collector(collector) {}
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags metaFlags) override;

private:
    UnusedAssetCollector& m_Collector;
};

// The state of one collection run, step by step (UnloadUnusedAssets runs
// them in order). All its arrays live under "TempAlloc".
class UnusedAssetCollector
{
public:
    enum : uint32_t
    {
        kClassIdMask = (1u << 29) - 1,
        kMarkedBit = 1u << 29,
        kPersistentBit = 1u << 30,
    };
    // Positive ids up to this bound are mapped through a direct array.
    enum : InstanceID
    {
        kDirectMappingLimit = 64000,
    };

    struct Entry
    {
        Object* object;
        uint32_t word;
    };

    // `hooks` may be null; it is only used with script references.
    UnusedAssetCollector(bool includeScriptReferences, const UnusedAssetScriptHooks* hooks);
    ~UnusedAssetCollector();
    UnusedAssetCollector(const UnusedAssetCollector&) = delete;
    UnusedAssetCollector& operator=(const UnusedAssetCollector&) = delete;

    // Lists every object of the table and marks the roots; scene game
    // objects and transforms leave the list.
    void FindLiveObjects();
    // Maps the ids of the unmarked entries to their list positions.
    void CreateObjectMapping();
    // Marks everything the roots (and, with script references, the script
    // statics) reach.
    void MarkObjects();
    // Runs the unmarked script behaviours' unload step, then destroys every
    // unmarked object at once.
    void DeleteObjects();

    // Marks the object with the id when it is a candidate not marked yet.
    void MarkInstanceId(InstanceID id);
    void MarkObject(const Object* object);

    static bool IsNeverFollowed(ClassID classId);

    // What the run found; for its callers and tests.
    size_t ListSize() const { return m_Objects.Size(); }
    const Entry& EntryAt(size_t index) const { return m_Objects[index]; }
    bool UsesDirectMapping() const { return !m_DirectMapping.Empty(); }
    size_t CountMarked() const;

private:
    typedef google::dense_hash_map<InstanceID, int32_t, InstanceIdHash, std::equal_to<InstanceID>,
                                   LabelledAllocator<std::pair<const InstanceID, int32_t>, kMemTempAlloc>>
        IdMap;

    int32_t FindListPosition(InstanceID id) const;
    void MarkPosition(int32_t position);
    void MarkEntryAsRoot(Entry& entry);
    bool IsRoot(const Entry& entry) const;
    void FollowReferences(const Entry& entry);
    void FollowScriptBehaviour(Object& behaviour);
    void BeginScriptLiveness();
    void EndScriptLiveness();
    static void OnScriptObjectsFound(ScriptingObjectPtr* objects, int32_t count, void* userData);

    bool m_IncludeScriptReferences;
    const UnusedAssetScriptHooks* m_Hooks;
    DynamicArray<Entry> m_Objects;
    DynamicArray<int32_t> m_DirectMapping;
    IdMap m_HashMapping;
    DynamicArray<int32_t> m_MarkStack;
    GenericSlowGarbageCollector m_Functor;
    ReferenceRemapTransfer m_Transfer;
    Durnex::ReachabilityPass* m_Liveness = nullptr;
};
