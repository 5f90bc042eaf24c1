#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class Object;

// What kind of script a class is; the negative values are invalid scripts.
enum ScriptCacheType : int32_t
{
    kScriptTypeUndecided = -1,
    kScriptTypeBehaviour = 0,
    kScriptTypeScriptableObject = 1,
    kScriptTypeNotDerived = -2,
    kScriptTypeAbstract = -4,
    kScriptTypeGeneric = -6,
    kScriptTypeClassNotFound = -7,
};

// The slots of the well-known methods, in table order. Start and Main have
// two slots each: the plain form (4, 5) and the one that may be a coroutine
// (10, 11).
enum ScriptMethodSlot : int32_t
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    kSlotStart = 4,
    kSlotMain = 5,
    kSlotOnRenderObject = 6,
    kSlotOnEnable = 7,
    kSlotOnDisable = 8,
    kSlotOnDisableInternal = 9,
    kSlotCoroutineStart = 10,
    kSlotCoroutineMain = 11,
    kSlotOnRenderImage = 12,
    kSlotOnDrawGizmos = 13,
    kSlotOnGUI = 14,
    kSlotOnValidate = 15,
    kSlotOnSerializeNetworkView = 16,
    kSlotOnNetworkInstantiate = 17,
    kSlotOnDestroy = 18,
    kSlotOnAudioFilterRead = 19,
    kSlotOnDidApplyAnimationProperties = 20,
    kFixedScriptMethodSlots = 21,
};

// The method name of a fixed slot ("Update" for 0); null outside 0-20.
const char* ScriptMethodSlotName(int slot);

typedef DynamicArray<ScriptMethodRef> ScriptMethodArray;

// The shared record of one script class: its type and the methods the
// engine calls, one slot per well-known method followed by one per engine
// message (slot kFixedScriptMethodSlots + message id). Every script asset
// and script component of the class holds one reference; the registry in
// the scripting manager holds the creation reference while any holder is
// left. A null slot means the script does not handle that method.
class DurnexScriptCache
{
public:
    // The registered cache of the class, else a new one (count 1) built and
    // validated now; problems are logged with `context` (may be null).
    static DurnexScriptCache* FindOrBuild(ScriptClass klass, Object* context);
    // Adds a reference and enters the cache in the registry when no cache of
    // its class is there yet. Null is ignored.
    static void Retain(DurnexScriptCache* cache);
    // Drops a reference; the last one destroys the cache. When only the
    // registry is left holding it, the registry lets it go. Null is ignored.
    static void Release(DurnexScriptCache* cache);

    ScriptClass GetClass() const { return m_Class; }
    int32_t GetScriptType() const { return m_ScriptType; }
    uint32_t GetKeyHash() const { return m_KeyHash; }
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

    // Slot i of the method array; null outside it (an invalid script has none).
    ScriptMethodRef GetMethod(int slot) const;
    bool HasMethod(int slot) const { return !GetMethod(slot).IsNull(); }
    // The method array (21 fixed slots + one per message); empty for an
    // invalid script.
    const ScriptMethodArray& GetMethods() const { return m_Methods; }
    // The method of a message; null without one.
    ScriptMethodRef GetMessageMethod(int messageId) const { return GetMethod(kFixedScriptMethodSlots + messageId); }
    // Every instance method of the class and its bases by name (the class's
    // own first); null when absent.
    ScriptMethodRef FindMethodByName(const char* name) const;

    // Filled on first use by the script-field transfer; owned by it. Threads
    // race to install it: the slot is published once, by compare-and-swap.
    void* GetTransferDescription() const { return m_TransferDescription.load(std::memory_order_acquire); }
    void SetTransferDescription(void* description) { m_TransferDescription.store(description, std::memory_order_release); }
    std::atomic<void*>& TransferDescriptionSlot() { return m_TransferDescription; }

    // "assembly:namespace:name", or "ClassNotFound" for a null class.
    static std::string KeyText(ScriptClass klass);
    // MurmurHash2 of the key text with the cache seed.
    static uint32_t KeyHash(ScriptClass klass);

private:
    explicit DurnexScriptCache(ScriptClass klass);
    ~DurnexScriptCache();
    DurnexScriptCache(const DurnexScriptCache&) = delete;
    DurnexScriptCache& operator=(const DurnexScriptCache&) = delete;

    void Build(Object* context);

    struct NameOrder
    {
        bool operator()(const std::string& a, const std::string& b) const { return a < b; }
    };

    std::atomic<int32_t> m_ReferenceCount;
    ScriptClass m_Class;
    ScriptMethodArray m_Methods;
    std::map<std::string, ScriptMethodRef, NameOrder> m_MethodsByName;
    int32_t m_ScriptType;
    uint32_t m_KeyHash;
    std::atomic<void*> m_TransferDescription;
    // The creation reference is meant for the registry; it stays pending
    // until Retain hands it over (or drops it when the registry has another
    // cache of the class).
    bool m_CreationReferencePending;
};

bool IsValidScriptType(int32_t type);
// The message logged for a script that failed to load; "" for valid types.
// An empty class name is shown as "Unknown".
EngineString ScriptLoadErrorMessage(int32_t type, const char* className);

// Called by the cache build with the name of every method that carries the
// RPC attribute (the networking layer installs it). Null removes it.
typedef void (*ScriptMethodRegistrationHook)(const char* methodName);
void SetScriptMethodRegistrationHook(ScriptMethodRegistrationHook hook);
