#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class DurnexScript;
class DurnexScriptCache;

// Script assets ordered by instance id.
struct ScriptReferenceOrder
{
    bool operator()(const PPtr<DurnexScript>& a, const PPtr<DurnexScript>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};
typedef std::set<PPtr<DurnexScript>, ScriptReferenceOrder, LabelledAllocator<PPtr<DurnexScript>, kMemScriptManager>>
    ScriptReferenceSet;

// The engine's registry of script classes: the common script classes, the
// table from engine class id to the script class that stands for it and
// back, and the script assets of the build. Not a class of its own: the one
// instance is the DurnexManager in manager slot 5.
class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    // Rebuilds the class table and the class-to-id pairs from scratch.
    virtual void RebuildClassTable();

    // The class table entry; null outside the table.
    ScriptClass GetClassForClassId(int32_t classId) const;
    // -1 when the class is not the script class of an engine class.
    int32_t GetClassIdForScriptClass(ScriptClass klass) const;
    // Null for a null class.
    ScriptingObjectPtr NewObjectOfClass(ScriptClass klass) const;

    CommonScriptClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptClasses& GetCommonClasses() const { return m_CommonClasses; }
    ScriptReferenceSet& GetScripts() { return m_Scripts; }
    const ScriptReferenceSet& GetScripts() const { return m_Scripts; }
    const std::vector<ScriptClass>& GetClassTable() const { return m_ClassTable; }

    // The registry of per-class method caches (it holds each cache's
    // creation reference). Caches are told apart by their class, so two
    // classes whose key hashes collide never share one.
    DurnexScriptCache* FindMethodCache(uint32_t keyHash, ScriptClass klass) const;
    // Enters the cache unless one of its class is registered already.
    void RegisterMethodCache(DurnexScriptCache* cache);
    // When only the registry still holds the cache, erases the entry and
    // releases the registry's reference (which destroys it).
    void ReleaseMethodCacheEntry(DurnexScriptCache* cache);
    size_t MethodCacheCount() const { return m_MethodCaches.size(); }

protected:
    ScriptReferenceSet m_Scripts;

private:
    CommonScriptClasses m_CommonClasses;
    std::vector<ScriptClass> m_ClassTable;
    std::vector<std::pair<ScriptClass, int32_t>> m_ClassIdPairs;
    typedef std::multimap<uint32_t, DurnexScriptCache*, std::less<uint32_t>,
                          LabelledAllocator<std::pair<const uint32_t, DurnexScriptCache*>, kMemScriptManager>>
        MethodCacheRegistry;
    MethodCacheRegistry m_MethodCaches;
};

// Manager slot 5; null before it is loaded.
ScriptingManager* ScriptingManagerInstance();

// Changes whenever a manager is made or destroyed or rebuilds its class
// table: answers derived from the class-to-id pairs are stale once it does.
uint32_t ScriptClassTableVersion();
// The counter behind it, for a cache checked on every script call: the
// address is taken once, each check is a relaxed load.
const std::atomic<uint32_t>& ScriptClassTableVersionCounter();

// Fills the manager's common script classes; logs each missing required one.
void ResolveCommonScriptClasses();
void RebuildClassTable();

// The engine class id a script class stands for, walking up its bases; -1
// for classes that stand for none.
int32_t GetNativeClassIdForScriptClass(ScriptClass klass);

// By-name lookups. The required forms log "Unable to find type ..." or
// "Unable to find method ..." when nothing is found and give null.
ScriptClass FindRequiredScriptClass(const char* assemblyName, const char* nameSpace, const char* name);
ScriptMethodRef FindRequiredScriptMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                         const char* methodName);
// The class, then (unless flag 8 is set) each base up to the root.
ScriptMethodRef FindScriptMethodInHierarchy(ScriptClass klass, const char* name, int32_t flags);
// The class only; silent.
ScriptMethodRef FindScriptMethodByName(const char* assemblyName, const char* nameSpace, const char* className,
                                       const char* methodName);
