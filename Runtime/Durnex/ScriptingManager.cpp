/*
 * Maps engine class ids to script classes and back, keeps one method cache per script class, and
 * looks up script classes and methods by name. RebuildClassTable fills both directions of the
 * mapping and hands the runtime a lookup into it; until it has run, id lookups give null or -1.
 * The free functions reach the manager through ScriptingManagerInstance and give null or -1, or do
 * nothing, while no manager is loaded. Changes to the mapping advance one process-wide counter,
 * which lets holders of derived answers notice that theirs are stale.
 */
#include "Runtime/Durnex/ScriptingManager.h"
#include <algorithm>
#include <atomic>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScriptCache.h"

namespace
{
// Outlives every manager, so a cache filled under one manager still sees a change when another
// replaces it. Relaxed order is enough for spotting a change, but reading a new value does not by
// itself make the table's contents visible to another thread.
std::atomic<uint32_t> s_ClassTableVersion{0};

void ChangeClassTableVersion()
{
    s_ClassTableVersion.fetch_add(1, std::memory_order_relaxed);
}

void LogLookupError(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0);
}

// The lookup given to the runtime. It asks for the manager on each call rather than holding a
// pointer, so it gives null instead of reading a destroyed manager once the slot is empty.
ScriptClass ClassForClassIdOfInstance(int32_t classId)
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetClassForClassId(classId) : nullptr;
}

// The script class an engine class name stands for: "OrvelEngine" first,
// then "OrvelEngine.Audio"; only classes derived from the object class count.
ScriptClass CandidateForClassId(ClassID classId, ScriptClass objectClass)
{
    const char* name = ClassIdToName(classId);
    if (name[0] == '\0')
        return nullptr;
    ScriptClass candidate = FindScriptClass("OrvelEngine.dll", "OrvelEngine", name);
    if (candidate == nullptr)
        candidate = FindScriptClass("OrvelEngine.dll", "OrvelEngine.Audio", name);
    // A null object class rejects every candidate: if "Object" is not found, the whole table stays
    // null and no pairs are made.
    if (candidate == nullptr || objectClass == nullptr || !ScriptClassDerivesFrom(candidate, objectClass))
        return nullptr;
    return candidate;
}
} // namespace

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ChangeClassTableVersion();
}

ScriptingManager::~ScriptingManager()
{
    ChangeClassTableVersion();
    // Taken out first: releasing a cache looks into the registry again.
    MethodCacheRegistry caches;
    // With the member already empty, a lookup made during a release finds nothing, and nothing can
    // erase entries under the loop below.
    caches.swap(m_MethodCaches);
    for (auto& entry : caches)
        DurnexScriptCache::Release(entry.second);
}

DurnexScriptCache* ScriptingManager::FindMethodCache(uint32_t keyHash, ScriptClass klass) const
{
    // The hash only narrows the search: two classes may share one.
    const auto range = m_MethodCaches.equal_range(keyHash);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second != nullptr && it->second->GetClass() == klass)
            return it->second;
    }
    return nullptr;
}

void ScriptingManager::RegisterMethodCache(DurnexScriptCache* cache)
{
    // Takes no reference of its own: the registry keeps the one the cache was created with. A
    // cache refused here because its class is already entered is not held by the registry.
    if (cache == nullptr || FindMethodCache(cache->GetKeyHash(), cache->GetClass()) != nullptr)
        return;
    m_MethodCaches.emplace(cache->GetKeyHash(), cache);
}

void ScriptingManager::ReleaseMethodCacheEntry(DurnexScriptCache* cache)
{
    if (cache == nullptr)
        return;
    const auto range = m_MethodCaches.equal_range(cache->GetKeyHash());
    for (auto it = range.first; it != range.second; ++it)
    {
        // Entries of other classes can sit under the same hash, so the match is by address.
        if (it->second != cache)
            continue;
        // Only the registry still holds it.
        if (cache->GetReferenceCount() < 2)
        {
            // Erased before the release, so the registry never lists a destroyed cache. The erase
            // ends the iterator's validity, which is why the function returns without advancing
            // it. With a count of 2 or more the entry stays.
            m_MethodCaches.erase(it);
            DurnexScriptCache::Release(cache);
        }
        return;
    }
}

ScriptClass ScriptingManager::GetClassForClassId(int32_t classId) const
{
    if (classId < 0 || static_cast<size_t>(classId) >= m_ClassTable.size())
        return nullptr;
    return m_ClassTable[static_cast<size_t>(classId)];
}

// An exact match by binary search, which relies on the pairs being sorted by class address. Bases
// are not tried: a script class derived from a mapped one gives -1 here, unlike in
// GetNativeClassIdForScriptClass.
int32_t ScriptingManager::GetClassIdForScriptClass(ScriptClass klass) const
{
    auto found = std::lower_bound(m_ClassIdPairs.begin(), m_ClassIdPairs.end(), klass,
                                  [](const std::pair<ScriptClass, int32_t>& pair, ScriptClass key) { return pair.first < key; });
    if (found == m_ClassIdPairs.end() || found->first != klass || klass == nullptr)
        return -1;
    return found->second;
}

ScriptingObjectPtr ScriptingManager::NewObjectOfClass(ScriptClass klass) const
{
    return klass != nullptr ? NewScriptObject(klass) : nullptr;
}

void ScriptingManager::RebuildClassTable()
{
    std::vector<ClassID> classIds;
    CollectDerivedClassIds(0, classIds, false);
    ClassID largest = -1;
    for (ClassID id : classIds)
        largest = std::max(largest, id);
    // Indexed directly by class id: a largest id of 20 makes 21 entries. With no ids at all,
    // largest stays -1 and a single null entry remains.
    m_ClassTable.assign(static_cast<size_t>(largest + 1 > 0 ? largest + 1 : 1), nullptr);

    ScriptClass objectClass = FindScriptClass("OrvelEngine.dll", "OrvelEngine", "Object");
    m_ClassIdPairs.clear();

    // Candidates by id first, so that a class without a script class of its
    // own takes its nearest base's.
    std::vector<ScriptClass> candidates(m_ClassTable.size(), nullptr);
    for (ClassID id : classIds)
        candidates[static_cast<size_t>(id)] = CandidateForClassId(id, objectClass);

    // Example: if class 2 has base 1 and only class 1 has a candidate, entries 1 and 2 both hold
    // that candidate, but only the pair for id 1 is made.
    for (ClassID id : classIds)
    {
        ScriptClass entry = nullptr;
        // Registered ids form chains that end at class 0; the bound guards a
        // damaged registry.
        ClassID walk = id;
        for (int depth = 0; depth <= kClassIdCount && entry == nullptr; ++depth)
        {
            if (walk >= 0 && static_cast<size_t>(walk) < candidates.size())
                entry = candidates[static_cast<size_t>(walk)];
            // Class 0 is tested for a candidate before the walk stops; its own base is never asked
            // for.
            if (walk == 0)
                break;
            walk = GetBaseClassId(walk);
        }
        m_ClassTable[static_cast<size_t>(id)] = entry;
        // Only a class's own candidate gets a pair. Pairs for inherited entries would let a script
        // class map back to a derived engine class.
        if (candidates[static_cast<size_t>(id)] != nullptr)
            m_ClassIdPairs.emplace_back(candidates[static_cast<size_t>(id)], id);
    }

    // The stable sort keeps pairs of one class in the order they were entered, which decides the
    // pair std::unique leaves.
    std::stable_sort(m_ClassIdPairs.begin(), m_ClassIdPairs.end(),
                     [](const std::pair<ScriptClass, int32_t>& a, const std::pair<ScriptClass, int32_t>& b) { return a.first < b.first; });
    // The pair entered first (the lower class id) stays.
    m_ClassIdPairs.erase(std::unique(m_ClassIdPairs.begin(), m_ClassIdPairs.end(),
                                     [](const std::pair<ScriptClass, int32_t>& a, const std::pair<ScriptClass, int32_t>& b) {
                                         return a.first == b.first;
                                     }),
                         m_ClassIdPairs.end());

    SetScriptClassForClassIdLookup(&ClassForClassIdOfInstance);
    // Comes last: advanced earlier, an answer taken from the unfinished pairs could be stored
    // under the new version and never be seen as stale.
    ChangeClassTableVersion();
}

ScriptingManager* ScriptingManagerInstance()
{
    // By class id, not dynamic_cast: every script call that maps classes
    // asks for the manager, and a cast by type information costs more than
    // the rest of such a call.
    Object* slot = ManagerSlotAt(kDurnexManagerSlot);
    if (slot == nullptr)
        return nullptr;
    const ClassID classId = slot->GetClassID();
    // The equality test comes first and spares the hierarchy query for a plain DurnexManager. The
    // static_cast below is valid only because of this check.
    if (classId != DurnexManager::kClassID && !IsClassDerivedFrom(classId, DurnexManager::kClassID))
        return nullptr;
    return static_cast<DurnexManager*>(slot);
}

uint32_t ScriptClassTableVersion()
{
    return s_ClassTableVersion.load(std::memory_order_relaxed);
}

const std::atomic<uint32_t>& ScriptClassTableVersionCounter()
{
    return s_ClassTableVersion;
}

void ResolveCommonScriptClasses()
{
    if (ScriptingManager* manager = ScriptingManagerInstance())
        ResolveCommonScriptClasses(manager->GetCommonClasses());
}

// Goes through the virtual method, so an override in the manager's class runs.
void RebuildClassTable()
{
    if (ScriptingManager* manager = ScriptingManagerInstance())
        manager->RebuildClassTable();
}

// Matches by class name up the script bases, so it needs the common classes resolved but not the
// class table. A class outside the engine object's hierarchy gives -1.
int32_t GetNativeClassIdForScriptClass(ScriptClass klass)
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    if (manager == nullptr || klass == nullptr)
        return -1;
    const CommonScriptClasses& common = manager->GetCommonClasses();
    if (common.engineObject == nullptr)
        return -1;
    // Guards against name clashes: a script behaviour that shares its name with an engine class
    // not derived from the behaviour class is passed over, and the walk goes on to its base.
    const bool scriptIsBehaviour = (common.durnexBehaviour != nullptr && ScriptClassDerivesFrom(klass, common.durnexBehaviour)) ||
                                   (common.scriptableObject != nullptr && ScriptClassDerivesFrom(klass, common.scriptableObject));
    for (ScriptClass walk = klass; walk != nullptr && ScriptClassDerivesFrom(walk, common.engineObject); walk = ScriptClassParent(walk))
    {
        const char* name = ScriptClassName(walk);
        // The scriptable object class is looked up under the behaviour's name, so its subclasses
        // resolve to that engine class.
        if (walk == common.scriptableObject)
            name = "DurnexBehaviour";
        const ClassID classId = ClassNameToId(name);
        if (classId >= 0 && FindClassRecord(classId) != nullptr &&
            IsClassDerivedFrom(classId, kDurnexBehaviourClassID) == scriptIsBehaviour)
            return classId;
    }
    return -1;
}

ScriptClass FindRequiredScriptClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    ScriptClass klass = FindScriptClass(assemblyName, nameSpace, name);
    if (klass == nullptr)
        LogLookupError(FormatString("Unable to find type [%s]%s.%s", assemblyName, nameSpace, name));
    return klass;
}

ScriptMethodRef FindRequiredScriptMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // A missing class gives a null walk and so a null method: the log then names the method, not
    // the type. Inherited methods count as found.
    ScriptMethodRef method = FindScriptMethodInHierarchy(FindScriptClass(assemblyName, nameSpace, className), methodName, 0);
    if (method.IsNull())
        LogLookupError(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className));
    return method;
}

ScriptMethodRef FindScriptMethodInHierarchy(ScriptClass klass, const char* name, int32_t flags)
{
    for (ScriptClass walk = klass; walk != nullptr; walk = ScriptClassParent(walk))
    {
        ScriptMethodRef method = FindScriptMethodInClass(walk, name, -1, flags);
        // The nearest class wins, so a method in a derived class hides one of the same name in a
        // base. With the declared-only flag the first round returns its result even when that is
        // null.
        if (!method.IsNull() || (flags & kScriptMethodDeclaredOnly) != 0)
            return method;
    }
    return ScriptMethodRef();
}

ScriptMethodRef FindScriptMethodByName(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName)
{
    ScriptClass klass = FindScriptClass(assemblyName, nameSpace, className);
    return klass != nullptr ? FindScriptMethodInClass(klass, methodName, -1, 0) : ScriptMethodRef();
}
