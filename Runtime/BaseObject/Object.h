#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Memory.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuilder;

typedef void (*ObjectEventCallback)(void* userData, class Object* object, int eventKind);
struct ObjectEventEntry;

// Root of every engine object. Objects are made by class id through
// CreateObjectOfClass, live in the instance-id table and go through
// DeleteObject; other objects refer to them by instance id only.
//
// Flags word: bits 0-12 the memory label, 13 set when the label's allocator
// knows the object's address, 14 reserved for modules, 15-18 hide flags,
// 19 persistent, 20-31 the class id stamped with the instance id.
class Object
{
public:
    typedef Object Super;
    static constexpr ClassID kClassID = 0;
    static const char* GetClassStringStatic() { return "Object"; }
    static void RegisterClass();

    enum : uint32_t
    {
        kMemoryLabelBits = 13,
        kMemoryLabelMask = (1u << kMemoryLabelBits) - 1,
        kAllocatorOwnsMemoryBit = 1u << 13,
        kReservedModuleBit = 1u << 14,
        kHideFlagsShift = 15,
        kHideFlagsMask = 0xFu << kHideFlagsShift,
        kPersistentBit = 1u << 19,
        kClassIdShift = 20,
    };

    explicit Object(MemoryLabel label);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations every class may override, in slot order.
    virtual bool ReleaseResourcesBeforeDelete() { return false; }
    virtual void AwakeAfterLoad(AwakeMode mode) {}
    virtual void AfterRead() {}
    virtual void CheckConsistency() {}
    virtual void ResetToDefaults() {}
    virtual void ResetFromContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool QueryAssetTrait() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t ReportedMemoryBytes() const { return 0; }
    virtual ClassID GetClassID() const { return kClassID; }
    virtual bool QueryScriptTrait() const { return false; }
    virtual void WriteObjectData(BinaryWriteTransfer& transfer) {}
    virtual void ReadObjectData(BinaryReadTransfer& transfer) {}
    virtual void RemapObjectReferences(ReferenceRemapTransfer& transfer) {}
    virtual void BuildObjectTypeTree(TypeTreeBuilder& builder) {}

    // The transfer body, one for all four kinds (see ObjectDefines.h); a
    // class's body transfers its base's fields first. Object has none.
    template<class TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    uint32_t GetFlags() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kMemoryLabelMask); }
    bool IsAllocatorOwned() const { return (m_Flags & kAllocatorOwnsMemoryBit) != 0; }
    int GetHideFlags() const { return static_cast<int>((m_Flags & kHideFlagsMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    // The flag bit a module may use as its own mark on objects (the
    // animation binder marks the transforms it animates).
    bool HasModuleMark() const { return (m_Flags & kReservedModuleBit) != 0; }
    void SetModuleMark(bool set) { m_Flags = set ? (m_Flags | kReservedModuleBit) : (m_Flags & ~kReservedModuleBit); }
    void SetPersistent(bool persistent);
    // The class id stamped with the instance id (0 before).
    ClassID GetStampedClassID() const { return static_cast<ClassID>(m_Flags >> kClassIdShift); }
    // The registered name of the stamped class id.
    const char* GetClassName() const;

    // Event callbacks. The newest entry runs first; a callback may remove
    // its own entry while the list runs.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventKind);

    // Binds the managed twin (pinned by a handle) or, with null, unbinds it
    // and clears its native pointer.
    void SetScriptingObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingObject() const { return m_ScriptObject; }
    ScriptObjectHandle GetScriptObjectHandle() const { return m_ScriptHandle; }
    // For passes bound by memory latency: starts fetching the object's
    // first lines, where its class and links live.
    void PrefetchHeader() const
    {
        PrefetchForRead(this);
        PrefetchForRead(reinterpret_cast<const char*>(this) + 64);
    }

    // Under the table lock: takes the next run-time id, stamps the class id
    // and enters the object into the table.
    static Object* AssignRuntimeInstanceId(Object* object);
    // Stamps the class id and enters the object under the id it has; the
    // caller holds the table lock. False when the id cannot be entered.
    static bool StampClassIdAndInsert(Object* object);
    // The caller holds the table lock (or owns the object on the main thread):
    // fires kObjectWillBeDestroyedEvent, frees the event list, removes the id.
    static void UnregisterInstanceId(Object* object);
    // Destructor and free under the object's label, without unregistering.
    static void DestructAndFree(Object* object);

    // Used by the id table and the creation paths only.
    void SetInstanceIdRaw(InstanceID id) { m_InstanceID = id; }
    void StampClassId();

private:
    void FreeEventList();

    InstanceID m_InstanceID;
    uint32_t m_Flags;
    ObjectEventEntry* m_EventList;
    ScriptObjectHandle m_ScriptHandle;
    ScriptingObjectPtr m_ScriptObject;
};

// Immediate deletion: detaches a persistent object from its file, then
// deletes it under the table lock. Null is ignored.
void DeleteObject(Object* object);
// The same without the detach and without taking the lock (the caller holds it).
void DeleteObjectUnlocked(Object* object);

// Set around physics and animation callbacks, during which immediate
// destruction is refused.
void SetDestroyImmediateForbidden(bool forbidden);
bool IsDestroyImmediateForbidden();
