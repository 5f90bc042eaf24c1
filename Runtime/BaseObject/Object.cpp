#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/BaseObject/ObjectEventPool.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// How many event lists are running (main thread only). While any runs, a
// removed entry is only disarmed, so that no running list can step onto
// freed memory; disarmed entries are swept once no list runs.
int s_EventInvokeDepth = 0;

bool s_DestroyImmediateForbidden = false;

// The block AllocateObjectBlock handed out last on this thread, with what
// its allocator said of it: the object built there next asks no allocator
// again. Taken (and forgotten) by the next Object constructed on the thread.
struct ObjectBlockNote
{
    const void* block;
    MemoryLabel label;
    bool hasHeader;
};
constinit thread_local ObjectBlockNote t_LastObjectBlock{nullptr, kMemDefault, false};

void SweepDisarmedEntries(ObjectEventEntry*& head)
{
    ObjectEventEntry** link = &head;
    while (ObjectEventEntry* entry = *link)
    {
        if (entry->callback == nullptr)
        {
            *link = entry->next;
            FreeObjectEventEntry(entry);
        }
        else
        {
            link = &entry->next;
        }
    }
}
} // namespace

Object::Object(MemoryLabel label)
    : m_InstanceID(0), m_Flags(0), m_EventList(nullptr), m_ScriptHandle(0), m_ScriptObject(nullptr)
{
    if (label < 0 || static_cast<uint32_t>(label) > kMemoryLabelMask)
    {
        ErrorString(FormatString("Memory label %d does not fit an object's flags; the object is charged to \"BaseObject\"", label));
        label = kMemBaseObject;
    }
    m_Flags = static_cast<uint32_t>(label);
    const ObjectBlockNote note = t_LastObjectBlock;
    t_LastObjectBlock.block = nullptr;
    if (note.block == this && note.label == label)
    {
        if (note.hasHeader)
            m_Flags |= kAllocatorOwnsMemoryBit;
        return;
    }
    const BaseAllocator* allocator = AccessMemoryManager().AllocatorForLabel(label);
    if (allocator != nullptr && allocator->BlockHeader(this) != nullptr)
        m_Flags |= kAllocatorOwnsMemoryBit;
}

void* AllocateObjectBlock(size_t size, MemoryLabel label)
{
    // What the manager would do for such a label once it is active. Every
    // other case, and a failure (which the manager reports), takes its path.
    MemoryManager& manager = AccessMemoryManager();
    if (manager.IsActive() && label != kMemTempAlloc)
    {
        if (BaseAllocator* allocator = manager.AllocatorForLabel(label))
        {
            if (void* block = allocator->Allocate(size, 16))
            {
                t_LastObjectBlock = ObjectBlockNote{block, label, allocator->BlockHeader(block) != nullptr};
                return block;
            }
        }
    }
    t_LastObjectBlock.block = nullptr;
    return LabelledNew(size, label, true, 16, "", __LINE__);
}

Object::~Object()
{
    SetScriptingObject(nullptr);
    // Left over only when the object was never unregistered.
    FreeEventList();
}

void Object::RegisterClass()
{
    AddClassRecord(kClassID, -1, GetClassStringStatic(), sizeof(Object), nullptr, true);
}

void Object::SetHideFlags(int flags)
{
    m_Flags = (m_Flags & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) & 0xFu) << kHideFlagsShift);
}

void Object::SetPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentBit;
    else
        m_Flags &= ~kPersistentBit;
}

const char* Object::GetClassName() const
{
    return ClassIdToName(GetStampedClassID());
}

void Object::StampClassId()
{
    const uint32_t classId = static_cast<uint32_t>(GetClassID()) & 0xFFFu;
    m_Flags = (m_Flags & ((1u << kClassIdShift) - 1)) | (classId << kClassIdShift);
}

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    ORVEL_GUARD(callback != nullptr, "An object event needs a callback");
    ObjectEventEntry* entry = AllocateObjectEventEntry();
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->next = m_EventList;
    entry->callback = callback;
    m_EventList = entry;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    for (ObjectEventEntry** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback != callback || entry->userData != userData || callback == nullptr)
            continue;
        if (s_EventInvokeDepth > 0)
        {
            entry->callback = nullptr;
        }
        else
        {
            *link = entry->next;
            FreeObjectEventEntry(entry);
        }
        return;
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (const ObjectEventEntry* entry = m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData && callback != nullptr)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventKind)
{
    ++s_EventInvokeDepth;
    // A callback may destroy this object (script code told that a renderer
    // became visible destroys its game object): its list goes with it. Only
    // an object in the id table can be told gone.
    const bool tracked = m_InstanceID != 0;
    const ObjectLifeCheck life(*this);
    for (ObjectEventEntry* entry = m_EventList; entry != nullptr;)
    {
        // Read before the call: the callback may remove its own entry.
        ObjectEventEntry* next = entry->next;
        if (ObjectEventCallback callback = entry->callback)
        {
            callback(entry->userData, this, eventKind);
            if (tracked && !life.IsAlive())
            {
                --s_EventInvokeDepth;
                return;
            }
        }
        entry = next;
    }
    if (--s_EventInvokeDepth == 0)
        SweepDisarmedEntries(m_EventList);
}

void Object::FreeEventList()
{
    ObjectEventEntry* entry = m_EventList;
    m_EventList = nullptr;
    while (entry != nullptr)
    {
        ObjectEventEntry* next = entry->next;
        FreeObjectEventEntry(entry);
        entry = next;
    }
}

void Object::SetScriptingObject(ScriptingObjectPtr object)
{
    if (object == m_ScriptObject)
        return;
    if (m_ScriptObject != nullptr)
    {
        SetScriptObjectNativePtr(m_ScriptObject, nullptr);
        FreeObjectHandle(m_ScriptHandle);
        m_ScriptHandle = 0;
        m_ScriptObject = nullptr;
    }
    if (object == nullptr)
        return;
    // Without a handle the managed object could be collected under us.
    const ScriptObjectHandle handle = NewPinnedObjectHandle(object);
    if (handle == 0)
        return;
    m_ScriptHandle = handle;
    m_ScriptObject = object;
}

Object* Object::AssignRuntimeInstanceId(Object* object)
{
    if (object == nullptr)
        return nullptr;
    InstanceIdTableLock lock;
    AssignRuntimeIdAndInsertUnlocked(object);
    return object;
}

bool Object::StampClassIdAndInsert(Object* object)
{
    if (object == nullptr)
        return false;
    object->StampClassId();
    return InstanceIdTable::Insert(object);
}

void Object::UnregisterInstanceId(Object* object)
{
    if (object == nullptr)
        return;
    if (object->m_EventList != nullptr)
    {
        object->InvokeEvent(kObjectWillBeDestroyedEvent);
        object->FreeEventList();
    }
    InstanceIdTable::Erase(object);
    object->m_InstanceID = 0;
}

void Object::DestructAndFree(Object* object)
{
    if (object == nullptr)
        return;
    // The label is read before the destructor runs; the block starts at the
    // most derived object.
    const MemoryLabel label = object->GetMemoryLabel();
    void* block = dynamic_cast<void*>(object);
    object->~Object();
    LabelledDelete(block, label);
}

void DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            loader->DetachObjectFromFile(object->GetInstanceID(), PersistentObjectLoader::kDetachMarkingDestroyed);
        else
            object->SetPersistent(false);
    }
    InstanceIdTableLock lock;
    DeleteObjectUnlocked(object);
}

void DeleteObjectUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    Object::UnregisterInstanceId(object);
    Object::DestructAndFree(object);
}

void SetDestroyImmediateForbidden(bool forbidden)
{
    s_DestroyImmediateForbidden = forbidden;
}

bool IsDestroyImmediateForbidden()
{
    return s_DestroyImmediateForbidden;
}
