#pragma once
// A behaviour made for the update-list tests: it joins the managers it is
// told to, with the execution order it is told to, records every call it
// gets in a shared log and then runs the test's own step.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace behaviour_test
{
enum ManagerBits : uint32_t
{
    kJoinsBehaviourManager = 1,
    kJoinsFixedBehaviourManager = 2,
    kJoinsLateBehaviourManager = 4,
    kJoinsUpdateManager = 8,
};

enum class CallKind
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

struct Call
{
    std::string who;
    CallKind kind;
    bool operator==(const Call& other) const { return who == other.who && kind == other.kind; }
};

inline std::ostream& operator<<(std::ostream& out, const Call& call)
{
    static const char* const kNames[] = {"Update", "FixedUpdate", "LateUpdate"};
    return out << call.who << "." << kNames[static_cast<int>(call.kind)];
}

// Every call of every test behaviour, in order. Reserved up front so that
// recording allocates nothing during a pass.
inline std::vector<Call>& CallLog()
{
    static std::vector<Call> s_Log = [] {
        std::vector<Call> log;
        log.reserve(4096);
        return log;
    }();
    return s_Log;
}

// The names of the behaviours called with `kind`, in order; the log is emptied.
inline std::vector<std::string> TakeCalls(CallKind kind)
{
    std::vector<std::string> names;
    for (const Call& call : CallLog())
    {
        if (call.kind == kind)
            names.push_back(call.who);
    }
    CallLog().clear();
    return names;
}

class UpdateRecordingBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(UpdateRecordingBehaviour, Behaviour, 227)
public:
    UpdateRecordingBehaviour(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode)
        , m_UpdateNode(this)
        , m_FixedUpdateNode(this)
        , m_LateUpdateNode(this)
        , m_UpdateManagerNode(this)
    {
    }
    static void RegisterClass() { RegisterObjectClass<UpdateRecordingBehaviour>(&ProduceObject<UpdateRecordingBehaviour>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    // Which managers it joins and with which execution order, before it first joins.
    void Configure(std::string label, uint32_t managers, int executionOrder)
    {
        m_Label = std::move(label);
        m_Managers = managers;
        m_ExecutionOrder = executionOrder;
    }
    const std::string& Label() const { return m_Label; }

    // Runs after the call is logged.
    std::function<void(UpdateRecordingBehaviour&)> onUpdate;
    std::function<void(UpdateRecordingBehaviour&)> onFixedUpdate;
    std::function<void(UpdateRecordingBehaviour&)> onLateUpdate;

    void Update() override { Record(CallKind::kUpdate, onUpdate); }
    void FixedUpdate() override { Record(CallKind::kFixedUpdate, onFixedUpdate); }
    void LateUpdate() override { Record(CallKind::kLateUpdate, onLateUpdate); }

    void JoinUpdateLists() override
    {
        ++joins;
        flagSeenByLastJoinOrLeave = IsInUpdateLists();
        if (m_Managers & kJoinsBehaviourManager)
            GetBehaviourManager().AddBehaviour(m_UpdateNode, m_ExecutionOrder);
        if (m_Managers & kJoinsFixedBehaviourManager)
            GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, m_ExecutionOrder);
        if (m_Managers & kJoinsLateBehaviourManager)
            GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, m_ExecutionOrder);
        if (m_Managers & kJoinsUpdateManager)
            GetUpdateManager().AddBehaviour(m_UpdateManagerNode, m_ExecutionOrder);
    }
    void LeaveUpdateLists() override
    {
        ++leaves;
        flagSeenByLastJoinOrLeave = IsInUpdateLists();
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateUpdateNode);
        GetUpdateManager().RemoveBehaviour(m_UpdateManagerNode);
    }

    BehaviourListNode& UpdateNode() { return m_UpdateNode; }
    BehaviourListNode& FixedUpdateNode() { return m_FixedUpdateNode; }
    BehaviourListNode& LateUpdateNode() { return m_LateUpdateNode; }
    BehaviourListNode& UpdateManagerNode() { return m_UpdateManagerNode; }

    int joins = 0;
    int leaves = 0;
    // The membership flag as JoinUpdateLists or LeaveUpdateLists saw it.
    bool flagSeenByLastJoinOrLeave = false;

private:
    void Record(CallKind kind, const std::function<void(UpdateRecordingBehaviour&)>& step)
    {
        CallLog().push_back(Call{m_Label, kind});
        if (step)
            step(*this);
    }

    std::string m_Label = "unnamed";
    uint32_t m_Managers = kJoinsBehaviourManager;
    int m_ExecutionOrder = 0;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_UpdateManagerNode;
};

// The scene fixture with Behaviour and the test behaviour added. Objects
// made through it are deleted at the end of the test.
class BehaviourEngineFixture : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CallLog().clear();
    }
    void TearDown() override
    {
        DeleteAllObjects();
        SceneTest::TearDown();
    }
    void RegisterExtraClassCallbacks() override
    {
        Behaviour::RegisterClassCallbacks();
        UpdateRecordingBehaviour::RegisterClassCallbacks();
    }

    // Behaviours on no game object first, then every game object with its components.
    void DeleteAllObjects()
    {
        for (UpdateRecordingBehaviour* behaviour : m_Detached)
        {
            if (behaviour->GetGameObjectPtr() == nullptr)
                DeleteObject(behaviour);
        }
        m_Detached.clear();
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        m_GameObjects.clear();
    }
    // Forgets the object: the test deletes it itself.
    void Forget(Object& object)
    {
        m_Detached.erase(std::remove(m_Detached.begin(), m_Detached.end(), &object), m_Detached.end());
        m_GameObjects.erase(std::remove(m_GameObjects.begin(), m_GameObjects.end(), &object), m_GameObjects.end());
    }

    // A behaviour on its own game object, active or not.
    UpdateRecordingBehaviour& MakeBehaviour(const std::string& label, uint32_t managers = kJoinsBehaviourManager,
                                            int executionOrder = 0, bool activeGameObject = true)
    {
        GameObject& gameObject = MakeTrackedGameObject(label, activeGameObject);
        return AddBehaviour(gameObject, label, managers, executionOrder);
    }
    GameObject& MakeTrackedGameObject(const std::string& name, bool active = true)
    {
        GameObject& gameObject = MakeGameObject(name.c_str(), active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    UpdateRecordingBehaviour& AddBehaviour(GameObject& gameObject, const std::string& label, uint32_t managers = kJoinsBehaviourManager,
                                           int executionOrder = 0)
    {
        UpdateRecordingBehaviour& behaviour = MakeConfigured(label, managers, executionOrder);
        gameObject.AddComponentInternal(&behaviour);
        return behaviour;
    }
    // A behaviour on no game object: the manager-level tests drive its
    // membership by hand.
    UpdateRecordingBehaviour* MakeDetachedBehaviour(const std::string& label, uint32_t managers = kJoinsBehaviourManager,
                                                   int executionOrder = 0)
    {
        UpdateRecordingBehaviour& behaviour = MakeConfigured(label, managers, executionOrder);
        m_Detached.push_back(&behaviour);
        return &behaviour;
    }

private:
    UpdateRecordingBehaviour& MakeConfigured(const std::string& label, uint32_t managers, int executionOrder)
    {
        UpdateRecordingBehaviour& behaviour = Make<UpdateRecordingBehaviour>();
        behaviour.Configure(label, managers, executionOrder);
        return behaviour;
    }

    std::vector<UpdateRecordingBehaviour*> m_Detached;
    std::vector<GameObject*> m_GameObjects;
};
} // namespace behaviour_test
