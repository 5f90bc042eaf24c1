#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Serialize/TransferOptions.h"

class AudioKitDSP;
class DurnexScript;
class ObjectGUIState;
class DurnexScriptCache;
class ScriptAudioFilter;
struct MessageData;
struct ScriptMethodNameKey;

// The engine object behind a script component, and behind a script-made
// asset (a ScriptableObject class, living without a game object). It names
// its script, holds the script class's method cache and owns the script
// instance, which is the Object's bound script object.
//
// Lifecycle: Awake once, OnEnable and the update lists while enabled and
// active, Start (and Main) once before the first per-frame call, OnDisable
// when leaving the lists, OnDestroy before destruction; the last two only
// after Awake. Every script exception is logged against the behaviour and
// the frame goes on.
enum class BehaviourPassKind : uint8_t;
struct DirectBehaviourCall;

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

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    // Refuses a second call while destroying; OnDestroy after Awake only.
    void WillDestroy() override;

    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    // Queues the first start, joins the lists of the methods the script
    // has (its execution order as queue), then Awake (once) and OnEnable.
    void JoinUpdateLists() override;
    // Leaves every list; OnDisable and OnDisableINTERNAL after Awake only;
    // cancels a pending first start.
    void LeaveUpdateLists() override;

    // Calls the cached method of the slot on the instance, logging an
    // exception against this behaviour; true when it raised nothing.
    bool CallMethod(int slot);
    // Per-frame call: the first start, then the slot's method while the
    // instance is valid and the game object active.
    void CallCachedMethod(int slot);
    // Main, then Start, once per behaviour.
    void CallStartOnce();
    // Sets the awake flag and calls Awake; an exception disables the behaviour.
    void CallAwake();
    // For a script-made asset being unloaded: OnDisable, then
    // OnDisableINTERNAL. Whether the instance is still valid afterwards.
    bool CallOnDisableForScriptableObject();
    // Whether the script has the method of this slot (false without methods).
    bool HasCachedMethod(int slot) const;
    // The cached method of the slot; null without it.
    ScriptMethodRef GetCachedMethod(int slot) const;

    // ---- The script audio filter ("OnAudioFilterRead") ----
    // The unit of the behaviour's filter. The filter is made on the first
    // request through the audio module, only when the module is installed,
    // the script has "OnAudioFilterRead" and the game object is active;
    // otherwise null.
    AudioKitDSP* GetOrCreateAudioFilterDSP();
    // The unit of a filter already made, else null.
    AudioKitDSP* PeekAudioFilterDSP() const;
    // Bypasses (or un-bypasses) the filter's unit; nothing without one.
    void SetAudioFilterBypass(bool bypass);
    ScriptAudioFilter* GetAudioFilter() const { return m_AudioFilter; }

    // ---- Render hooks ----
    // Called by the cameras after one rendered: the first start, then
    // "OnRenderObject" while the game object is active.
    void CallOnRenderObject();
    // The script image filter: the first start, then "OnRenderImage" with
    // the script objects of the two render textures (null: the screen).
    // Exceptions are logged against the behaviour; the camera goes on.
    void RenderImageFilter(Object* source, Object* destination);
    // The last step of joining the lists: a script with "OnRenderImage"
    // hands its filter to the camera its game object has at that moment
    // (its flags from the method's attributes), then the audio filter runs.
    void AttachFilters();
    // Takes the image filter back from the camera it was handed to.
    void DetachImageFilter();
    // The camera module attaches and detaches script image filters (this
    // module does not know cameras). Attach answers the instance id of the
    // camera that took the filter, 0 when the game object has none; detach
    // gets that id back, the camera may be gone by then.
    struct ImageFilterHooks
    {
        InstanceID (*attach)(DurnexBehaviour& behaviour, bool transformsToLDR, bool afterOpaque) = nullptr;
        void (*detach)(DurnexBehaviour& behaviour, InstanceID camera) = nullptr;
    };
    static void SetImageFilterHooks(const ImageFilterHooks& hooks);
    // The camera that holds this behaviour's image filter; 0 for none.
    InstanceID GetImageFilterCamera() const { return m_ImageFilterCamera; }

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
    // For a clone: the other's script when it still loads, else its class.
    void CopyScriptFrom(const DurnexBehaviour& other);
    // ResetToDefaults, then AwakeAfterLoad(4): for objects made at run time.
    void ResetAndAwake();

    // ---- Calls by name and engine messages ----
    // The first instance method of the name in the script class or its
    // bases; null without a script instance. Answers are remembered per
    // class (ScriptMethodNameCache.h); the second form takes a name hashed
    // once for many behaviours.
    ScriptMethodRef FindScriptMethod(const char* name) const;
    ScriptMethodRef FindScriptMethod(const ScriptMethodNameKey& name) const;
    // Calls the parameterless method of the name; false when there is none.
    bool CallMethodByNameNoArgs(const char* name);
    // Calls the method on the instance with the argument (may be null)
    // converted to its parameter; the exception lands in the slot unlogged.
    // The method's result, or null.
    ScriptingObjectPtr CallMethodWithArgument(ScriptMethodRef method, ScriptingObjectPtr argument,
                                              ScriptingExceptionPtr* exception);
    // As above, logging an exception against the instance (null then). A
    // method that returns an enumerator runs as a coroutine, whose record
    // lands in `started` (null when it ended in its first step). The
    // method's result.
    ScriptingObjectPtr CallMethodMaybeCoroutine(ScriptMethodRef method, ScriptingObjectPtr argument,
                                                Coroutine** started = nullptr);
    // When the method returns an enumerator, starts a coroutine from the
    // result named after the method; its record, else null.
    Coroutine* TryStartCoroutineForMethod(ScriptMethodRef method, ScriptingObjectPtr result);
    // The forwarder and can-handle question registered for all messages.
    static void HandleMessage(Object* receiver, int messageId, MessageData& data);
    static bool CanHandleMessage(Object* receiver, int messageId, MessageData& data);
    // Bits of the collision, render and animator messages the script handles.
    uint32_t GetMessageInterestMask() override;
    // The class init step: registers the forwarder.
    static void InitializeMessageHandling();

    // Makers of the script collision objects for the collision messages,
    // installed by the physics modules; without one the argument is null.
    typedef ScriptingObjectPtr (*ScriptCollisionMaker)(void* collisionRecord);
    static void SetScriptCollisionMakers(ScriptCollisionMaker make3D, ScriptCollisionMaker make2D);
    // The installed makers (null when none), so one module can replace its
    // own and keep the other's.
    static ScriptCollisionMaker GetScriptCollisionMaker3D();
    static ScriptCollisionMaker GetScriptCollisionMaker2D();

    // ---- Coroutines ----
    // Starts the enumerator and runs its first step now. The record, or null
    // when it did not start or ended in its first step.
    Coroutine* StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator, ScriptMethodRef nameSource = ScriptMethodRef());
    // The script's StartCoroutine with an enumerator: only on an active game
    // object. The script handle of the record, or null.
    ScriptingObjectPtr StartCoroutineAuto(ScriptingObjectPtr enumerator);
    // The script's StartCoroutine by method name, with one argument or null.
    ScriptingObjectPtr StartCoroutineByName(const char* methodName, ScriptingObjectPtr argument);
    // Each cancels the matching queued steps, then stops the first match in
    // the list.
    void StopCoroutineByName(const char* methodName);
    void StopCoroutineByEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutineByRecord(Coroutine* coroutine);
    void StopAllCoroutines();
    // The running coroutines, in start order.
    const CoroutineList& GetCoroutines() const { return m_Coroutines; }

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

    bool IsAwakeCalled() const { return m_AwakeCalled; }
    bool IsStarted() const { return m_Started; }
    bool IsWillDestroyCalled() const { return m_WillDestroyCalled; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }

    // ---- The immediate-mode GUI ----
    // The GUI module (above this one) installs how a script with "OnGUI"
    // joins its list, runs a GUI pass and gives its id list back. Without a
    // join the node stays unlinked; without a run RunOnGUI answers false.
    struct GUIHooks
    {
        void (*join)(BehaviourListNode& node) = nullptr;
        bool (*runOnGUI)(DurnexBehaviour& behaviour, int useLayout, int skinMode) = nullptr;
        void (*destroyObjectState)(ObjectGUIState* state) = nullptr;
    };
    static void SetGUIHooks(const GUIHooks& hooks);
    // One GUI pass of the current event (the GUI module's run step): whether
    // the event was used.
    virtual bool RunOnGUI(int useLayout, int skinMode);
    // The behaviour's control-id list: null until its first OnGUI; owned
    // from then on and destroyed with the behaviour.
    ObjectGUIState* PeekObjectGUIState() const { return m_ObjectGUIState; }
    void AdoptObjectGUIState(ObjectGUIState* state);

    // The five list nodes. The GUI and render-object lists belong to the
    // immediate-mode GUI and the cameras: a script with "OnRenderObject"
    // joins the cameras' list through the hook they install (none: the node
    // stays unlinked).
    typedef void (*RenderObjectListJoin)(BehaviourListNode& node);
    static void SetRenderObjectListJoin(RenderObjectListJoin join);
    const BehaviourListNode& GetUpdateNode() const { return m_UpdateNode; }
    const BehaviourListNode& GetFixedUpdateNode() const { return m_FixedUpdateNode; }
    const BehaviourListNode& GetLateUpdateNode() const { return m_LateUpdateNode; }
    const BehaviourListNode& GetGUINode() const { return m_GUINode; }
    const BehaviourListNode& GetRenderObjectNode() const { return m_RenderObjectNode; }

    const EngineString& GetBehaviourName() const { return m_Name; }
    void SetBehaviourName(const EngineString& name) { m_Name = name; }

    // Behaviour's fields, m_Script, m_Name (aligned to 4), then the script
    // instance's serialized fields. Reading sets the script through
    // SetScript first, so the fields land in the instance of that script.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ReleaseScript();
    void UnlinkListNodes();
    void DeleteAudioFilter();
    void DeleteObjectGUIState();
    // The callback of the queued first start.
    static void DelayedStartCall(Object* object, void* userData);
    // The class-init callback: message handling, the direct calls and the
    // animation binding of m_Enabled; the clean-up takes the binding back.
    static void InitializeClass();
    static void CleanupClass();
    // The per-frame calls as the behaviour managers make them from their
    // dense arrays: what CallCachedMethod does once the first start ran, the
    // runtime's invoker called by the pass itself.
    static bool DescribeDirectCall(Behaviour& behaviour, BehaviourPassKind kind, DirectBehaviourCall& call);
    // Inside the pass's catch block: logs the script exception against the
    // behaviour, and the pass goes on.
    static void LogDirectCallFailure(void* target, const Durnex::Method* method);

    PPtr<DurnexScript> m_Script;
    EngineString m_Name;
    DurnexScriptCache* m_Cache;
    // The cache's method array while the script type is valid.
    const ScriptMethodRef* m_Methods;
    size_t m_MethodCount;
    // The flags and the update node sit beside the method array: the
    // per-frame call reads all of them, so they share the object's first lines.
    bool m_AwakeCalled;
    bool m_Started;
    bool m_UseGUILayout;
    bool m_WillDestroyCalled;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    CoroutineList m_Coroutines;
    // Made by the audio module on first use; deleted with the behaviour.
    ScriptAudioFilter* m_AudioFilter = nullptr;
    // The camera holding the image filter while the behaviour is in its lists.
    InstanceID m_ImageFilterCamera = 0;
    // Made by the GUI module at the first OnGUI.
    ObjectGUIState* m_ObjectGUIState = nullptr;
};

// The script object a script field gets for a reference read from data.
// Read on the loading thread (kReadOnLoadingThread): the live object, else
// the object read on that thread; otherwise the object of the id, loaded
// when needed. Null for 0 and for ids of no object.
ScriptingObjectPtr ScriptObjectForFieldReference(InstanceID instanceId, TransferOptions options);
