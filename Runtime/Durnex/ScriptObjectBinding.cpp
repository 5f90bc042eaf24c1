#include "Runtime/Durnex/ScriptObjectBinding.h"
#include <cstring>
#include <string>
#include <string_view>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"

namespace
{
void LogBindingMessage(const std::string& text, int mode)
{
    LogMessage(text.c_str(), 0, "", 0, mode, 0, 0);
}

// A script object that still points at another engine object belongs to it:
// binding it here too would give two engine objects one script object.
bool IsBoundElsewhere(ScriptingObjectPtr scriptObject, const Object* object)
{
    void* native = GetScriptObjectNativePtr(scriptObject);
    return native != nullptr && native != object;
}

bool CanHoldRecordAddress(ScriptingObjectPtr scriptObject)
{
    const ScriptClass klass = ScriptObjectClass(scriptObject);
    return !ScriptClassIsValueType(klass) &&
           ScriptClassInstanceSize(klass) >= kScriptNativeRecordPtrOffset + static_cast<int32_t>(sizeof(void*));
}

// Where a record's script object keeps the record's address.
void SetRecordAddress(ScriptingObjectPtr scriptObject, ScriptBoundRecord* record)
{
    std::memcpy(reinterpret_cast<char*>(scriptObject) + kScriptNativeRecordPtrOffset, &record, sizeof(record));
}

// The engine object behind a script-made asset: a behaviour without a game
// object under a run-time instance id.
DurnexBehaviour* NewScriptableObjectBehaviour()
{
    Object* object = CreateObjectOfClass(DurnexBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ORVEL_GUARD(object != nullptr,
                "A script-made asset could not be created: the DurnexBehaviour class is not registered", nullptr);
    return static_cast<DurnexBehaviour*>(object);
}

// Defaults and the awake of an object made from code; a behaviour that got
// no script object is unreachable from scripts and is deleted again.
ScriptingObjectPtr FinishScriptableObject(DurnexBehaviour* behaviour)
{
    behaviour->ResetAndAwake();
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        DeleteObject(behaviour);
    return instance;
}
} // namespace

ScriptingObjectPtr CreateScriptObjectFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    // A script component's object exists only when its script made it.
    if (object->GetClassID() == DurnexBehaviour::kClassID)
        return nullptr;
    ScriptingObjectPtr fresh = NewScriptObjectForClassId(object->GetClassID());
    if (fresh == nullptr)
        return nullptr;
    return BindScriptObject(fresh, object);
}

ScriptingObjectPtr BindScriptObject(ScriptingObjectPtr scriptObject, Object* object)
{
    if (object == nullptr || scriptObject == nullptr)
        return nullptr;
    InstanceIdTableLock lock;
    // Another thread may have bound one while this one was being made.
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    if (IsBoundElsewhere(scriptObject, object))
    {
        ErrorString(FormatString("A script object of class %s is bound to another engine object; it is not bound to %s %d",
                                 ScriptClassName(ScriptObjectClass(scriptObject)), object->GetClassName(),
                                 object->GetInstanceID()));
        return nullptr;
    }
    SetScriptObjectNativePtr(scriptObject, object);
    // The layout check in the write logs a script object that cannot hold the link.
    if (GetScriptObjectNativePtr(scriptObject) != object)
        return nullptr;
    SetScriptObjectInstanceId(scriptObject, object->GetInstanceID());
    object->SetScriptingObject(scriptObject);
    if (object->GetScriptingObject() != scriptObject)
    {
        SetScriptObjectNativePtr(scriptObject, nullptr);
        ErrorString(FormatString("No handle could be made for the script object of %s %d; it is not bound",
                                 object->GetClassName(), object->GetInstanceID()));
        return nullptr;
    }
    return scriptObject;
}

ScriptingObjectPtr ScriptObjectFromInstanceId(InstanceID instanceId)
{
    if (instanceId == 0)
        return nullptr;
    return GetOrCreateScriptObject(PPtr<Object>::Dereference(instanceId));
}

ScriptingObjectPtr GetOrCreateRecordScriptObject(ScriptBoundRecord* record, ScriptClass klass)
{
    if (record == nullptr)
        return nullptr;
    if (record->scriptHandle != 0)
    {
        if (ScriptingObjectPtr target = ObjectHandleTarget(record->scriptHandle))
            return target;
        // The handle no longer holds anything (it was freed elsewhere):
        // freeing it again would free a slot the runtime may have reused.
        record->scriptHandle = 0;
    }
    ScriptingObjectPtr scriptObject = NewScriptObject(klass);
    if (scriptObject == nullptr)
        return nullptr;
    if (!CanHoldRecordAddress(scriptObject))
    {
        ErrorString(FormatString("Script class %s cannot hold a native record; no script object is made for it",
                                 ScriptClassName(klass)));
        return nullptr;
    }
    SetRecordAddress(scriptObject, record);
    record->scriptHandle = NewPinnedObjectHandle(scriptObject);
    return scriptObject;
}

void ReleaseRecordScriptObject(ScriptBoundRecord* record)
{
    if (record == nullptr || record->scriptHandle == 0)
        return;
    if (ScriptingObjectPtr target = ObjectHandleTarget(record->scriptHandle))
    {
        // The script object may outlive the record: it must not keep its address.
        if (CanHoldRecordAddress(target))
            SetRecordAddress(target, nullptr);
        FreeObjectHandle(record->scriptHandle);
    }
    record->scriptHandle = 0;
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject)
{
    ScriptClass klass = GetScriptClassFromTypeObject(typeObject);
    if (klass == nullptr)
        return nullptr;
    DurnexBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScriptClass(klass, nullptr);
    return FinishScriptableObject(behaviour);
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    const char* name = className != nullptr ? className : "";
    DurnexManager* manager = DurnexManagerInstance();
    DurnexScript* script = manager != nullptr && className != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    if (script == nullptr)
    {
        LogBindingMessage(FormatString("Instance of %s couldn't be created because there is no script with that name.", name),
                          kLogModeError);
        return nullptr;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObject)
    {
        LogBindingMessage(
            FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", name),
            kLogModeError);
        return nullptr;
    }
    if (script->GetScriptClass() == nullptr)
    {
        LogBindingMessage(
            FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", name),
            kLogModeError);
        return nullptr;
    }
    DurnexBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    return FinishScriptableObject(behaviour);
}

ScriptingObjectPtr CreateScriptableObjectByName(std::string_view className)
{
    if (className.find('\0') == std::string_view::npos)
        return CreateScriptableObjectByName(std::string(className).c_str());
    LogBindingMessage("Instance of " + ScriptTextWithNulsShown(className) +
                          " couldn't be created because there is no script with that name.",
                      kLogModeError);
    return nullptr;
}

void CreateScriptableObjectForScriptObject(ScriptingObjectPtr scriptObject)
{
    if (scriptObject == nullptr)
        return;
    // Made by CreateInstance: bound before its constructor ran.
    if (GetScriptObjectInstanceId(scriptObject) != 0)
        return;
    ScriptClass klass = ScriptObjectClass(scriptObject);
    const char* nameSpace = ScriptClassNamespace(klass);
    const char* name = ScriptClassName(klass);
    LogBindingMessage(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                                   nameSpace, nameSpace[0] != '\0' ? "." : "", name, name),
                      kLogModeWarning);
    DurnexBehaviour* behaviour = NewScriptableObjectBehaviour();
    if (behaviour == nullptr)
        return;
    behaviour->SetScriptClass(klass, scriptObject);
    FinishScriptableObject(behaviour);
}
