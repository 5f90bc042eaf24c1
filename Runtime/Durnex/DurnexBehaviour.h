#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class DurnexScript;
class DurnexScriptCache;

// The engine object behind a script component, and behind a script-made
// asset (a ScriptableObject class, living without a game object). It names
// its script, holds the script class's method cache and owns the script
// instance, which is the Object's bound script object.
//
// This part sets the script and makes the instance; the per-frame
// lifecycle (update lists, Awake, OnEnable, Start, messages) is not wired
// yet, so the behaviour joins no update list.
class DurnexBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(DurnexBehaviour, Behaviour, 114)
    ORVEL_OBJECT_TRANSFERS()
public:
    DurnexBehaviour(MemoryLabel label, ObjectCreationMode mode);
    ~DurnexBehaviour() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    bool ReleaseResourcesBeforeDelete() override;
    bool QueryScriptTrait() const override { return true; }
    // The game object's name; m_Name for a behaviour without one.
    const char* GetName() const override;
    void SetName(const char* name) override;

    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}

    // Same id: only the missing-script check. Otherwise stores it and takes
    // the class of that script (null when it does not load).
    void SetScript(InstanceID scriptId, ScriptingObjectPtr existingInstance = nullptr);
    // Leaves the update lists around RebuildScriptInstance when registered.
    void SetScriptClassAndInstance(ScriptClass klass, ScriptingObjectPtr existingInstance, DurnexScript* script = nullptr);
    // For behaviours made from a class at run time: goes through the class's
    // script asset when the manager has one.
    void SetScriptClass(ScriptClass klass, ScriptingObjectPtr existingInstance = nullptr);
    // Unbinds the old instance, takes the class's cache and makes (or binds)
    // the instance; an invalid script gets none and a warning.
    void RebuildScriptInstance(ScriptClass klass, ScriptingObjectPtr existingInstance, DurnexScript* script);
    // Warns "The referenced script on this Behaviour is missing!" when the
    // cache has no class.
    void CheckScriptMissing();
    // ResetToDefaults, then AwakeAfterLoad(4): for objects made at run time.
    void ResetAndAwake();

    InstanceID GetScriptId() const { return m_Script.GetInstanceID(); }
    // The script asset when it is loaded; null otherwise (no loading).
    DurnexScript* GetScript() const;
    DurnexScriptCache* GetScriptCache() const { return m_Cache; }
    // Null without a cache.
    ScriptClass GetScriptClass() const;
    // -1 without a cache.
    int32_t GetScriptType() const;
    // The script's full class name, else the cached class's, else "".
    EngineString GetScriptFullClassName() const;
    // The script's class name, else the cached class's, else "".
    EngineString ScriptClassNameOrEmpty() const;
    // The instance (the bound script object); null without one.
    ScriptingObjectPtr GetInstance() const { return GetScriptingObject(); }
    // The instance exists and still points at this behaviour.
    bool IsInstanceValid() const;

    const EngineString& GetBehaviourName() const { return m_Name; }
    void SetBehaviourName(const EngineString& name) { m_Name = name; }

    // Behaviour's fields, m_Script, m_Name (aligned to 4). Reading sets the
    // script through SetScript.
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferRemapPPtrs(ReferenceRemapTransfer& transfer);
    void TransferTypeTree(TypeTreeBuilder& builder);

private:
    void ReleaseScript();

    PPtr<DurnexScript> m_Script;
    EngineString m_Name;
    DurnexScriptCache* m_Cache;
    // The cache's method array while the script type is valid.
    const ScriptMethodRef* m_Methods;
    bool m_AwakeCalled;
    bool m_Started;
    bool m_UseGUILayout;
    bool m_WillDestroyCalled;
};
