#include "Runtime/BaseObject/ObjectLookup.h"
#include <algorithm>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/LiveObjectPages.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/Core/Threads.h"

namespace
{
struct ClassSearch
{
    ClassID classId;
    std::vector<Object*>* objects;
    std::vector<InstanceID>* ids;
    size_t count;
};

void VisitForSearch(Object* object, void* userData)
{
    ClassSearch& search = *static_cast<ClassSearch*>(userData);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), search.classId))
        return;
    ++search.count;
    if (search.objects != nullptr)
        search.objects->push_back(object);
    if (search.ids != nullptr)
        search.ids->push_back(object->GetInstanceID());
}

void RunClassSearch(ClassSearch& search)
{
    // The loading thread may grow the table meanwhile: walk it under the lock.
    InstanceIdTableLock lock;
    InstanceIdTable::ForEach(&VisitForSearch, &search);
}
} // namespace

Object* LoadPersistentObject(InstanceID id)
{
    if (id <= 0)
        return nullptr;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    if (loader == nullptr)
        return nullptr;
    // A reference followed off the main thread (an after-read step on the
    // loading thread) is read and parked there for the main thread to take
    // over: taking an object over wakes it, which only the main thread may.
    if (!CurrentThreadIsMainThread())
        return loader->LoadObjectOnLoadingThread(id);
    return loader->LoadObject(id);
}

Object* ObjectFromInstanceId(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (CurrentThreadIsMainThread())
        return PPtr<Object>::Dereference(id);
    if (Object* object = FindLiveObject(id))
        return object;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    return loader != nullptr && id > 0 ? loader->LoadObjectOnLoadingThread(id) : nullptr;
}

bool IsObjectAvailable(InstanceID id)
{
    if (id == 0)
        return false;
    if (FindLiveObject(id) != nullptr)
        return true;
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    return loader != nullptr && id > 0 && loader->IsObjectLoadable(id);
}

size_t FindAllObjectsOfClass(ClassID classId, std::vector<Object*>* out, bool sortById)
{
    ClassSearch search{classId, out, nullptr, 0};
    RunClassSearch(search);
    if (out != nullptr && sortById)
    {
        std::sort(out->begin(), out->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
    return search.count;
}

size_t FindAllObjectIdsOfClass(ClassID classId, std::vector<InstanceID>* out, bool sortById)
{
    ClassSearch search{classId, nullptr, out, 0};
    RunClassSearch(search);
    if (out != nullptr && sortById)
        std::sort(out->begin(), out->end());
    return search.count;
}

bool IsScriptObjectAlive(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return false;
    if (GetScriptObjectNativePtr(object) != nullptr)
        return true;
    // Script behaviours stay bound to their managed object while alive, so
    // one that is only found by id is on its way out.
    const Object* resolved = PPtr<Object>::Dereference(GetScriptObjectInstanceId(object));
    return resolved != nullptr && resolved->GetClassID() != kDurnexBehaviourClassID;
}

bool CompareBaseObjects(ScriptingObjectPtr left, ScriptingObjectPtr right)
{
    const bool leftIsNull = !IsScriptObjectAlive(left);
    const bool rightIsNull = !IsScriptObjectAlive(right);
    if (leftIsNull || rightIsNull)
        return leftIsNull && rightIsNull;
    return GetScriptObjectInstanceId(left) == GetScriptObjectInstanceId(right);
}

uint64_t CountObjectWithdrawals()
{
    return LiveObjectPages::WithdrawalCount();
}
