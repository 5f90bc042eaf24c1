#include "Runtime/Durnex/DurnexBehaviour.h"
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The name of a behaviour without a game object: a string node flagged 1.
constexpr FieldMetaFlags kNameMetaFlags = 1;

// The script instance's own fields, through the entry point of the transfer's kind.
template<class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptClass klass, DurnexScriptCache* cache)
{
    if constexpr (TransferFunction::kIsWriting)
        ScriptFieldTransfer::Write(transfer, instance, klass, cache);
    else if constexpr (TransferFunction::kIsReading)
        ScriptFieldTransfer::Read(transfer, instance, klass, cache);
    else if constexpr (TransferFunction::kIsRemapping)
        ScriptFieldTransfer::RemapReferences(transfer, instance, klass, cache);
    else
        ScriptFieldTransfer::BuildTypeTree(transfer, instance, klass, cache);
}

EngineString QualifiedClassName(ScriptClass klass)
{
    const char* nameSpace = ScriptClassNamespace(klass);
    if (nameSpace[0] == '\0')
        return EngineString(ScriptClassName(klass));
    return EngineString((std::string(nameSpace) + "." + ScriptClassName(klass)).c_str());
}
} // namespace

DurnexBehaviour::DurnexBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Script(), m_Cache(nullptr), m_Methods(nullptr), m_MethodCount(0), m_AwakeCalled(false),
      m_Started(false), m_UseGUILayout(true), m_WillDestroyCalled(false), m_UpdateNode(this), m_FixedUpdateNode(this),
      m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this)
{
}

DurnexBehaviour::~DurnexBehaviour()
{
    // The filter goes first: it waits for a read running on the mixer thread,
    // which calls into the script instance released below. Not under the id
    // table's lock, which that read may need.
    DeleteAudioFilter();
    {
        // Another thread may be binding or looking objects up by id meanwhile.
        InstanceIdTableLock lock;
        SetScriptingObject(nullptr);
        ReleaseScript();
        StopAllCoroutines();
    }
    UnlinkListNodes();
    DetachImageFilter();
    DeleteObjectGUIState();
}

void DurnexBehaviour::DeleteAudioFilter()
{
    // The filter releases its unit (under the kit's lock, so no mix is
    // inside the script call then).
    delete m_AudioFilter;
    m_AudioFilter = nullptr;
}

bool DurnexBehaviour::ReleaseResourcesBeforeDelete()
{
    DeleteAudioFilter();
    DeleteObjectGUIState();
    UnlinkListNodes();
    DetachImageFilter();
    ReleaseScript();
    return true;
}

void DurnexBehaviour::UnlinkListNodes()
{
    NoteBehaviourListsChanged();
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void DurnexBehaviour::ReleaseScript()
{
    NoteBehaviourListsChanged();
    m_Methods = nullptr;
    m_MethodCount = 0;
    DurnexScriptCache* cache = m_Cache;
    m_Cache = nullptr;
    DurnexScriptCache::Release(cache);
}

const char* DurnexBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void DurnexBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = EngineString(name != nullptr ? name : "");
}

// ---- The script -------------------------------------------------------------
void DurnexBehaviour::SetScript(InstanceID scriptId, ScriptingObjectPtr existingInstance)
{
    if (scriptId == m_Script.GetInstanceID())
    {
        CheckScriptMissing();
        return;
    }
    m_Script.SetInstanceID(scriptId);
    // Off the main thread (a behaviour read on the loading thread) the script
    // of the file being read is taken as read there: activating it from here
    // would read it a second time when the loading thread comes to it.
    DurnexScript* script = CurrentThreadIsMainThread() ? m_Script.Get() : dynamic_cast<DurnexScript*>(ObjectFromInstanceId(scriptId));
    // A script read on demand while the objects of its batch are checked
    // (this behaviour's game object loading its components, say) wakes only
    // after the batch, and its class is resolved when it wakes; the
    // behaviour needs the class now to make its instance and read its
    // fields into it. The loading thread resolves it right after the read.
    if (script != nullptr && script->IsPersistent() && script->GetScriptCache() == nullptr)
        script->ResolveScriptClass();
    SetScriptClassAndInstance(script != nullptr ? script->GetScriptClass() : nullptr, existingInstance, script);
}

void DurnexBehaviour::SetScriptClassAndInstance(ScriptClass klass, ScriptingObjectPtr existingInstance, DurnexScript* script)
{
    if (IsInUpdateLists())
        LeaveUpdateLists();
    RebuildScriptInstance(klass, existingInstance, script);
    // The new script may handle other messages than the old one. Only a live
    // game object is told: while this behaviour is read from a file, its game
    // object may be an unfinished object of the same file that must not be
    // loaded from here (it would check its components, this one among them,
    // before they are read), and it works out its messages when it wakes.
    GameObject* gameObject = nullptr;
    {
        InstanceIdTableLock lock;
        gameObject = dynamic_cast<GameObject*>(FindLiveObjectUnlocked(GetGameObjectInstanceID()));
    }
    if (gameObject != nullptr)
        gameObject->UpdateMessageInterest();
    if (IsInUpdateLists())
        JoinUpdateLists();
}

void DurnexBehaviour::SetScriptClass(ScriptClass klass, ScriptingObjectPtr existingInstance)
{
    if (klass == nullptr)
    {
        CheckScriptMissing();
        return;
    }
    DurnexManager* manager = DurnexManagerInstance();
    if (DurnexScript* script = manager != nullptr ? manager->FindScriptForClass(klass) : nullptr)
    {
        const char* className = ScriptClassName(klass);
        if (!IsValidScriptType(script->GetScriptType()))
        {
            LogMessage(FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                                    className)
                           .c_str(),
                       0, "", 0, kLogModeError, GetInstanceID(), 0);
        }
        else if (script->GetScriptClass() != nullptr)
        {
            SetScript(script->GetInstanceID(), existingInstance);
            return;
        }
        else
        {
            LogMessage(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", className)
                           .c_str(),
                       0, "", 0, kLogModeError, GetInstanceID(), 0);
        }
    }
    SetScriptClassAndInstance(klass, existingInstance, nullptr);
}

void DurnexBehaviour::RebuildScriptInstance(ScriptClass klass, ScriptingObjectPtr existingInstance, DurnexScript* script)
{
    // The instance and the methods a pass may hold copies of change here.
    NoteBehaviourListsChanged();
    SetScriptingObject(nullptr);
    ReleaseScript();

    if (script != nullptr)
        klass = script->GetScriptClass();
    DurnexScriptCache* cache = DurnexScriptCache::FindOrBuild(klass, this);
    DurnexScriptCache::Retain(cache);
    m_Cache = cache;
    if (cache == nullptr)
        return;

    const int32_t type = cache->GetScriptType();
    if (!IsValidScriptType(type))
    {
        LogMessage(ScriptLoadErrorMessage(type, GetScriptFullClassName().c_str()).c_str(), 0, "", 0, kLogModeWarning,
                   GetInstanceID(), 0);
        return;
    }
    m_Methods = cache->GetMethods().begin();
    m_MethodCount = cache->GetMethods().Size();

    if (existingInstance != nullptr)
    {
        BindScriptObject(existingInstance, this);
        return;
    }

    ScriptingObjectPtr instance = NewScriptObject(cache->GetClass());
    if (instance == nullptr)
    {
        LogMessage(FormatString("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(), 0,
                   "", 0, kLogModeWarning, GetInstanceID(), 0);
        return;
    }
    // Bound first, so that field initialisers and the constructor already
    // see their engine object.
    if (BindScriptObject(instance, this) != instance)
        return;
    ScriptingExceptionPtr exception = nullptr;
    RunScriptObjectConstructor(instance, &exception);
    if (exception != nullptr)
        LogScriptException(exception, GetInstanceID(), nullptr);
}

void DurnexBehaviour::CopyScriptFrom(const DurnexBehaviour& other)
{
    if (other.m_Script.Get() != nullptr)
        SetScript(other.GetScriptId());
    else
        SetScriptClass(other.GetScriptClass());
}

void DurnexBehaviour::CheckScriptMissing()
{
    if (GetScriptClass() == nullptr)
        LogMessage("The referenced script on this Behaviour is missing!", 0, "", 0, kLogModeWarning, GetInstanceID(), 0);
}

void DurnexBehaviour::ResetAndAwake()
{
    ResetToDefaults();
    AwakeAfterLoad(kAwakeInstantiated);
}

DurnexScript* DurnexBehaviour::GetScript() const
{
    Object* object = FindLiveObject(m_Script.GetInstanceID());
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), DurnexScript::kClassID))
        return nullptr;
    return static_cast<DurnexScript*>(object);
}

ScriptClass DurnexBehaviour::GetScriptClass() const
{
    return m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
}

int32_t DurnexBehaviour::GetScriptType() const
{
    return m_Cache != nullptr ? m_Cache->GetScriptType() : kScriptTypeUndecided;
}

EngineString DurnexBehaviour::GetScriptFullClassName() const
{
    if (DurnexScript* script = GetScript())
        return script->GetFullClassName();
    if (ScriptClass klass = GetScriptClass())
        return QualifiedClassName(klass);
    return EngineString();
}

EngineString DurnexBehaviour::ScriptClassNameOrEmpty() const
{
    if (DurnexScript* script = GetScript())
        return script->ClassNameOfScript();
    if (ScriptClass klass = GetScriptClass())
        return EngineString(ScriptClassName(klass));
    return EngineString();
}

bool DurnexBehaviour::IsInstanceValid() const
{
    ScriptingObjectPtr instance = GetScriptingObject();
    return instance != nullptr && GetScriptObjectNativePtr(instance) != nullptr;
}

// ---- Serialization -----------------------------------------------------------
template<class TransferFunction>
void DurnexBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
    {
        // A new script goes through SetScript, which makes the instance of
        // the new script before its fields are read.
        PPtr<DurnexScript> script(m_Script);
        transfer.Transfer(script, "m_Script");
        if constexpr (TransferFunction::kIsReading)
            SetScript(script.GetInstanceID());
        else if (transfer.IsWritingBack())
            SetScript(script.GetInstanceID());
    }
    else
        transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
    if (ScriptingObjectPtr instance = GetInstance())
        TransferScriptFields(transfer, instance, GetScriptClass(), m_Cache);
}
ORVEL_INSTANTIATE_TRANSFER(DurnexBehaviour);

ScriptingObjectPtr ScriptObjectForFieldReference(InstanceID instanceId, TransferOptions options)
{
    if ((options & kReadOnLoadingThread) == 0)
        return ScriptObjectFromInstanceId(instanceId);
    if (instanceId == 0)
        return nullptr;
    Object* object = nullptr;
    {
        InstanceIdTableLock lock;
        object = FindLiveObjectUnlocked(instanceId);
    }
    if (object == nullptr)
    {
        if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
            object = loader->LoadObjectOnLoadingThread(instanceId);
    }
    return object != nullptr ? GetOrCreateScriptObject(object) : nullptr;
}

void DurnexBehaviour::RegisterClass() { RegisterObjectClass<DurnexBehaviour>(&ProduceObject<DurnexBehaviour>, false); }
void DurnexBehaviour::RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass); }
