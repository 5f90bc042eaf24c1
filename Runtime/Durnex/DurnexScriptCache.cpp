#include "Runtime/Durnex/DurnexScriptCache.h"
#include <cstdio>
#include <new>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexScriptCacheChecks.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
constexpr uint32_t kCacheKeySeed = 0xD00DD00D;
constexpr char kClassNotFoundKey[] = "ClassNotFound";

// Start and Main stand twice: the plain form and the one that may be a
// coroutine.
constexpr const char* kSlotNames[kFixedScriptMethodSlots] = {
    "Update", // 0
    "LateUpdate", // 1
    "FixedUpdate", // 2
    "Awake", // 3
    "Start", // 4
    "Main", // 5
    "OnRenderObject", // 6
    "OnEnable", // 7
    "OnDisable", // 8
    "OnDisableINTERNAL", // 9
    "Start", // 10
    "Main", // 11
    "OnRenderImage", // 12
    "OnDrawGizmos", // 13
    "OnGUI", // 14
    "OnValidate", // 15
    "OnSerializeNetworkView", // 16
    "OnNetworkInstantiate", // 17
    "OnDestroy", // 18
    "OnAudioFilterRead", // 19
    "OnDidApplyAnimationProperties", // 20
};

ScriptMethodRegistrationHook g_RegistrationHook = nullptr;

std::string FormatKey(const char* format, const char* assembly, const char* nameSpace, const char* name)
{
    const int length = std::snprintf(nullptr, 0, format, assembly, nameSpace, name);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::snprintf(text.data(), text.size() + 1, format, assembly, nameSpace, name);
    return text;
}

const CommonScriptClasses& CommonClasses()
{
    static const CommonScriptClasses kNone;
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetCommonClasses() : kNone;
}

int32_t DecideScriptType(ScriptClass klass, const CommonScriptClasses& common)
{
    if (klass == nullptr)
        return kScriptTypeClassNotFound;
    if (ScriptClassIsAbstract(klass))
        return kScriptTypeAbstract;
    if (ScriptClassIsGenericDefinition(klass))
        return kScriptTypeGeneric;
    if (common.durnexBehaviour != nullptr && ScriptClassDerivesFrom(klass, common.durnexBehaviour))
        return kScriptTypeBehaviour;
    if (common.scriptableObject != nullptr && ScriptClassDerivesFrom(klass, common.scriptableObject))
        return kScriptTypeScriptableObject;
    return kScriptTypeNotDerived;
}

bool SlotTakesParameters(int slot)
{
    return slot == kSlotOnRenderImage || slot == kSlotOnSerializeNetworkView || slot == kSlotOnNetworkInstantiate ||
           slot == kSlotOnAudioFilterRead;
}

bool SlotMayBeCoroutine(int slot)
{
    return slot == kSlotCoroutineStart || slot == kSlotCoroutineMain;
}

// The plain Start and Main drop a coroutine form quietly: the coroutine
// slots hold it.
bool SlotDropsCoroutineQuietly(int slot)
{
    return slot == kSlotStart || slot == kSlotMain;
}

// The parameter rule of the slots that take parameters.
bool CheckParameterSlot(int slot, ScriptMethodRef method, ScriptClass klass, const CommonScriptClasses& common, Object* context)
{
    switch (slot)
    {
        case kSlotOnRenderImage:
        {
            const ScriptClass types[] = {common.renderTexture, common.renderTexture};
            return ValidateScriptMethodSignature(method, klass, types, 2, context);
        }
        case kSlotOnSerializeNetworkView:
        {
            const ScriptClass types[] = {common.bitStream, common.networkMessageInfo};
            const int count = ScriptMethodParamCount(method) == 1 ? 1 : 2;
            return ValidateScriptMethodSignature(method, klass, types, count, context);
        }
        case kSlotOnNetworkInstantiate:
        {
            const ScriptClass types[] = {common.networkMessageInfo};
            return ValidateScriptMethodSignature(method, klass, types, 1, context);
        }
        case kSlotOnAudioFilterRead:
        {
            const ScriptClass types[] = {common.floatArray, common.int32};
            return ValidateScriptMethodSignature(method, klass, types, 2, context);
        }
        default: return false;
    }
}

// The rule of every other slot: no parameters, and no coroutine except in
// the slots made for one.
bool CheckPlainSlot(int slot, ScriptMethodRef method, ScriptClass klass, const CommonScriptClasses& common, Object* context)
{
    const char* className = ScriptClassName(klass);
    const std::string head =
        std::string("Script error (") + (className != nullptr ? className : "") + "): " + kSlotNames[slot];
    if (ScriptMethodParamCount(method) > 0)
    {
        LogScriptCacheProblem(head + "() can not take parameters.", context);
        return false;
    }
    if (!SlotMayBeCoroutine(slot) && IsCoroutineScriptMethod(method, common))
    {
        if (!SlotDropsCoroutineQuietly(slot))
            LogScriptCacheProblem(head + "() can not be a coroutine.", context);
        return false;
    }
    return true;
}
} // namespace

const char* ScriptMethodSlotName(int slot)
{
    return slot >= 0 && slot < kFixedScriptMethodSlots ? kSlotNames[slot] : nullptr;
}

DurnexScriptCache::DurnexScriptCache(ScriptClass klass)
    : m_ReferenceCount(1)
    , m_Class(klass)
    , m_Methods(kMemDynamicArray)
    , m_ScriptType(kScriptTypeUndecided)
    , m_KeyHash(KeyHash(klass))
    , m_TransferDescription(nullptr)
    , m_CreationReferencePending(true)
{
}

DurnexScriptCache::~DurnexScriptCache()
{
    // The field transfer's description lives exactly as long as the cache.
    FreeScriptFieldCommandCache(m_TransferDescription.exchange(nullptr, std::memory_order_acq_rel));
}

std::string DurnexScriptCache::KeyText(ScriptClass klass)
{
    if (klass == nullptr)
        return kClassNotFoundKey;
    const char* assembly = ScriptClassAssemblyName(klass);
    const char* nameSpace = ScriptClassNamespace(klass);
    const char* name = ScriptClassName(klass);
    assembly = assembly != nullptr ? assembly : "";
    nameSpace = nameSpace != nullptr ? nameSpace : "";
    name = name != nullptr ? name : "";
    return FormatKey("%s:%s:%s", assembly, nameSpace, name);
}

uint32_t DurnexScriptCache::KeyHash(ScriptClass klass)
{
    const std::string key = KeyText(klass);
    return ComputeMurmurHash2(key.data(), key.size(), kCacheKeySeed);
}

DurnexScriptCache* DurnexScriptCache::FindOrBuild(ScriptClass klass, Object* context)
{
    if (ScriptingManager* manager = ScriptingManagerInstance())
    {
        if (DurnexScriptCache* registered = manager->FindMethodCache(KeyHash(klass), klass))
            return registered;
    }
    void* memory = AllocateWithLabel(sizeof(DurnexScriptCache), alignof(DurnexScriptCache), kMemScriptManager,
                                     kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    DurnexScriptCache* cache = new (memory) DurnexScriptCache(klass);
    cache->Build(context);
    return cache;
}

void DurnexScriptCache::Build(Object* context)
{
    const CommonScriptClasses& common = CommonClasses();
    m_ScriptType = DecideScriptType(m_Class, common);
    if (m_ScriptType < 0)
        return;

    // The class's own methods come before its bases', so a derived method
    // hides a base method of the same name whatever its access.
    std::vector<ScriptMethodRef> methods;
    for (ScriptClass walk = m_Class; walk != nullptr; walk = ScriptClassParent(walk))
    {
        methods.clear();
        CollectScriptMethods(walk, methods);
        for (ScriptMethodRef method : methods)
        {
            if (!ScriptMethodIsInstance(method))
                continue;
            const char* name = ScriptMethodName(method);
            if (name != nullptr)
                m_MethodsByName.emplace(name, method);
        }
    }

    const MessageRegistry& registry = GetMessageRegistry();
    const int messageCount = registry.MessageCount();
    m_Methods.ResizeInitialized(static_cast<size_t>(kFixedScriptMethodSlots + messageCount), ScriptMethodRef());

    for (int slot = 0; slot < kFixedScriptMethodSlots; ++slot)
    {
        const ScriptMethodRef method = FindMethodByName(kSlotNames[slot]);
        if (method.IsNull())
            continue;
        const bool passes = SlotTakesParameters(slot) ? CheckParameterSlot(slot, method, m_Class, common, context)
                                                      : CheckPlainSlot(slot, method, m_Class, common, context);
        if (passes)
            m_Methods[static_cast<size_t>(slot)] = method;
    }

    for (int messageId = 0; messageId < messageCount; ++messageId)
    {
        const MessageIdentifier& message = registry.MessageRecord(messageId);
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || message.name == nullptr)
            continue;
        const ScriptMethodRef method = FindMethodByName(message.name);
        if (!method.IsNull() && CheckScriptMessageMethod(method, message, common, context))
            m_Methods[static_cast<size_t>(kFixedScriptMethodSlots + messageId)] = method;
    }

    if (g_RegistrationHook != nullptr && common.rpc != nullptr)
    {
        for (const auto& [name, method] : m_MethodsByName)
        {
            if (ScriptMethodHasAttribute(method, common.rpc))
                g_RegistrationHook(name.c_str());
        }
    }
}

void DurnexScriptCache::Retain(DurnexScriptCache* cache)
{
    if (cache == nullptr)
        return;
    cache->m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel);
    if (!cache->m_CreationReferencePending)
        return;
    ScriptingManager* manager = ScriptingManagerInstance();
    if (manager != nullptr)
        manager->RegisterMethodCache(cache);
    if (manager != nullptr && manager->FindMethodCache(cache->m_KeyHash, cache->m_Class) == cache)
    {
        // The registry now owns the creation reference.
        cache->m_CreationReferencePending = false;
        return;
    }
    // Another cache of the class is registered (or there is no registry):
    // nobody would ever drop the creation reference, so drop it now and
    // leave this cache to its holders.
    cache->m_CreationReferencePending = false;
    cache->m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel);
}

void DurnexScriptCache::Release(DurnexScriptCache* cache)
{
    if (cache == nullptr)
        return;
    const int32_t left = cache->m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left <= 0)
    {
        cache->~DurnexScriptCache();
        FreeWithLabel(cache, kMemScriptManager);
        return;
    }
    if (ScriptingManager* manager = ScriptingManagerInstance())
        manager->ReleaseMethodCacheEntry(cache);
}

ScriptMethodRef DurnexScriptCache::GetMethod(int slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_Methods.size())
        return ScriptMethodRef();
    return m_Methods[static_cast<size_t>(slot)];
}

ScriptMethodRef DurnexScriptCache::FindMethodByName(const char* name) const
{
    if (name == nullptr)
        return ScriptMethodRef();
    const auto found = m_MethodsByName.find(name);
    return found != m_MethodsByName.end() ? found->second : ScriptMethodRef();
}

bool IsValidScriptType(int32_t type)
{
    return type == kScriptTypeBehaviour || type == kScriptTypeScriptableObject;
}

EngineString ScriptLoadErrorMessage(int32_t type, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (type)
    {
        case kScriptTypeClassNotFound: return EngineString("The referenced script on this Behaviour is missing!");
        case kScriptTypeGeneric: format = "The class named '%s' is generic. Generic DurnexBehaviours are not supported!"; break;
        case kScriptTypeAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
        case kScriptTypeNotDerived:
            format = "The class named '%s' is not derived from DurnexBehaviour or ScriptableObject!";
            break;
        default: return EngineString();
    }
    const int length = std::snprintf(nullptr, 0, format, name);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::snprintf(text.data(), text.size() + 1, format, name);
    return EngineString(text.c_str());
}

void SetScriptMethodRegistrationHook(ScriptMethodRegistrationHook hook)
{
    g_RegistrationHook = hook;
}
