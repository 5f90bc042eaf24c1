// Script components and script-made assets at the edges of their lifecycle:
// an Awake that raises, destruction with and without Awake, assets, and a
// component whose script is missing.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include "Runtime/Durnex/Tests/DurnexBehaviourLifecycleTestImage.h"

namespace LifecycleTest
{
namespace
{
using DurnexBehaviourLifecycleDestroyTest = Fixture;

constexpr const char* kDestroyTwice =
    "DestroyImmediate should not be called on the same game object when destroying a DurnexBehaviour";

TEST_F(DurnexBehaviourLifecycleDestroyTest, AnAwakeThatRaisesWhileJoiningDisablesAtOnceWithOnDisableButNoOnEnable)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("ThrowingAwake");
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnDisable"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsInUpdateLists());
    EXPECT_FALSE(behaviour->GetUpdateNode().IsInList());
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    // The test engine image formats no exception text: the entry and its object are what count.
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());

    m_Frames.RunFrames(2);
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake", "OnDisable"})) << "neither Start nor Update";

    const InstanceID id = behaviour->GetInstanceID();
    Destroy(behaviour->GetGameObject());
    std::vector<std::string> names;
    for (const Event& event : Events())
        if (event.instanceId == id)
            names.push_back(event.name);
    EXPECT_EQ(names, (Names{"Awake", "OnDisable", "OnDestroy"}));
}

TEST_F(DurnexBehaviourLifecycleDestroyTest, AnAwakeThatRaisesWhileLoadingDisabledOnlyLeavesItDisabled)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("ThrowingAwake", false);
    m_Frames.RunFrame();
    EXPECT_EQ(EventsOf(behaviour), (Names{"Awake"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_EQ(LoggedExceptions().size(), 1u);
}

// Destroying a game object: OnDisable while it is deactivated for
// destruction, then OnDestroy -- each only when Awake was called.
struct DestroyCase
{
    const char* name;
    bool wake;
    bool enabled;
    Names expected;
};

TEST_F(DurnexBehaviourLifecycleDestroyTest, DestructionCallsOnDisableAndOnDestroyOnlyAfterAwake)
{
    const DestroyCase cases[] = {
        {"woken and enabled", true, true, {"OnDisable", "OnDestroy"}},
        {"woken but disabled", true, false, {"OnDestroy"}},
        {"never woken", false, true, {}},
    };
    for (const DestroyCase& each : cases)
    {
        SCOPED_TRACE(each.name);
        GameObject& gameObject = MakeGameObject(each.name);
        DurnexBehaviour* behaviour = AddScript(gameObject, ScriptFor("Full"), each.enabled);
        if (each.wake)
        {
            gameObject.Activate();
            m_Frames.RunFrame();
        }
        const InstanceID id = behaviour->GetInstanceID();
        Events().clear();
        Destroy(gameObject);
        std::vector<std::string> names;
        for (const Event& event : Events())
            if (event.instanceId == id)
                names.push_back(event.name);
        EXPECT_EQ(names, each.expected);
    }
    EXPECT_TRUE(LoggedExceptions().empty());
}

TEST_F(DurnexBehaviourLifecycleDestroyTest, ASecondWillDestroyIsRefusedWithAnError)
{
    DurnexBehaviour* behaviour = LoadScriptedObject("Full");
    behaviour->WillDestroy();
    EXPECT_TRUE(behaviour->IsWillDestroyCalled());
    EXPECT_EQ(CountEvents(behaviour, "OnDestroy"), 1);
    EXPECT_EQ(m_Log->CountMessage(kDestroyTwice), 0u);

    behaviour->WillDestroy();
    EXPECT_EQ(CountEvents(behaviour, "OnDestroy"), 1);
    ASSERT_EQ(m_Log->CountMessage(kDestroyTwice), 1u);
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        if (entry.message == kDestroyTwice)
        {
            EXPECT_EQ(entry.mode, kLogModeError);
            EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID());
        }
    }
}

TEST_F(DurnexBehaviourLifecycleDestroyTest, AScriptMadeAssetIsAwokenAndEnabledAtOnceAndDisabledAndDestroyedAtTheEnd)
{
    ScriptFor("Settings");
    ScriptingObjectPtr instance = CreateScriptableObjectByName("Settings");
    ASSERT_NE(instance, nullptr);
    auto* asset = static_cast<DurnexBehaviour*>(GetScriptObjectNativePtr(instance));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetScriptType(), kScriptTypeScriptableObject);
    EXPECT_EQ(EventsOf(asset), (Names{"Awake", "OnEnable"}));

    m_Frames.RunFrames(2);
    EXPECT_EQ(EventsOf(asset), (Names{"Awake", "OnEnable"})) << "an asset runs no frames";

    Events().clear();
    EXPECT_TRUE(asset->CallOnDisableForScriptableObject());
    EXPECT_EQ(EventsOf(asset), (Names{"OnDisable", "OnDisableINTERNAL"}));

    Events().clear();
    asset->WillDestroy();
    EXPECT_EQ(EventsOf(asset), (Names{"OnDisable", "OnDisableINTERNAL", "OnDestroy"}));
    DeleteObject(asset);
    EXPECT_EQ(GetScriptObjectNativePtr(instance), nullptr);
}

// Read with no script, or made from no class: warned about, then inert.
struct MissingScriptCase
{
    const char* name;
    std::function<void(DurnexBehaviour&)> setScript;
};

TEST_F(DurnexBehaviourLifecycleDestroyTest, AComponentWithoutAScriptClassWarnsAndStaysInert)
{
    const MissingScriptCase cases[] = {
        {"read without a script", [](DurnexBehaviour& behaviour) { behaviour.SetScript(0); }},
        {"made from no class", [](DurnexBehaviour& behaviour) { behaviour.SetScriptClass(nullptr); }},
    };
    for (const MissingScriptCase& each : cases)
    {
        SCOPED_TRACE(each.name);
        m_Log->Clear();
        GameObject& gameObject = MakeGameObject("missing");
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        each.setScript(*behaviour);
        ASSERT_EQ(m_Log->CountMessage("The referenced script on this Behaviour is missing!"), 1u);
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        {
            EXPECT_EQ(entry.mode, kLogModeWarning);
            EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID());
        }
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        m_Frames.RunFrames(2);

        EXPECT_TRUE(behaviour->IsInUpdateLists()) << "enabled and active";
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        EXPECT_FALSE(behaviour->IsAwakeCalled());
        EXPECT_FALSE(behaviour->IsStarted());
        EXPECT_EQ(GetBehaviourManager().CountBehaviours(), 0u);
        EXPECT_EQ(GetFixedBehaviourManager().CountBehaviours(), 0u);
        EXPECT_EQ(GetLateBehaviourManager().CountBehaviours(), 0u);
        EXPECT_TRUE(m_DelayedCalls->GetQueue().empty());

        behaviour->SetEnabled(false);
        behaviour->SetEnabled(true);
        Destroy(gameObject);
    }
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(LoggedExceptions().empty());
}

TEST_F(DurnexBehaviourLifecycleDestroyTest, ABehaviourDestroyedInsideItsOwnAwakeStopsCleanly)
{
    GameObject& gameObject = MakeGameObject("self-destroying");
    DurnexBehaviour* behaviour = AddScript(gameObject, ScriptFor("Full"));
    const InstanceID id = behaviour->GetInstanceID();
    bool destroyed = false;
    OnEvent() = [this, id, &gameObject, &destroyed](int32_t instanceId, const std::string& name) {
        if (instanceId == id && name == "Awake" && !destroyed)
        {
            destroyed = true;
            Destroy(gameObject);
        }
    };
    gameObject.Activate();
    m_Frames.RunFrames(2);

    std::vector<std::string> names;
    for (const Event& event : Events())
        if (event.instanceId == id)
            names.push_back(event.name);
    // Awake had begun, so the deactivation for destruction disables it.
    EXPECT_EQ(names, (Names{"Awake", "OnDisable", "OnDestroy"})) << "no OnEnable, Start or Update after destruction";
    EXPECT_EQ(FindLiveObject(id), nullptr);
}
// Destroy with no delay switches the behaviours off at once; an OnDisable
// that destroys a game object of the branch there and then must end the
// switching off for what is gone, and leave the rest to be switched off.
struct DestroyFromOnDisableCase
{
    const char* name;
    bool destroyParent; // else the child destroys itself
};

TEST_F(DurnexBehaviourLifecycleDestroyTest, DestroyWithoutDelayStopsAtGameObjectsDestroyedByOnDisable)
{
    const DestroyFromOnDisableCase cases[] = {{"the parent destroyed", true}, {"the first child destroyed", false}};
    for (const DestroyFromOnDisableCase& each : cases)
    {
        Events().clear();
        GameObject& parent = MakeGameObject("parent");
        DurnexBehaviour* first = AddScript(parent, ScriptFor("Full"));
        DurnexBehaviour* second = AddScript(parent, ScriptFor("Full"));
        GameObject& child = MakeGameObject("child");
        DurnexBehaviour* childFirst = AddScript(child, ScriptFor("Full"));
        AddScript(child, ScriptFor("Full"));
        GameObject& sibling = MakeGameObject("sibling");
        DurnexBehaviour* siblingBehaviour = AddScript(sibling, ScriptFor("Full"));
        child.GetTransform()->SetParent(parent.GetTransform());
        sibling.GetTransform()->SetParent(parent.GetTransform());
        child.SetActiveFlagInternal(true);
        sibling.SetActiveFlagInternal(true);
        parent.Activate();
        ASSERT_TRUE(child.IsActiveInHierarchy()) << each.name;

        const InstanceID parentId = parent.GetInstanceID();
        const InstanceID childId = child.GetInstanceID();
        const InstanceID trigger = each.destroyParent ? first->GetInstanceID() : childFirst->GetInstanceID();
        GameObject* doomed = each.destroyParent ? &parent : &child;
        bool fired = false;
        OnEvent() = [this, trigger, doomed, &fired](int32_t instanceId, const std::string& name) {
            if (fired || instanceId != trigger || name != "OnDisable")
                return;
            fired = true;
            // The whole branch goes with it: the fixture must not delete it again.
            ForgetGameObject(*doomed);
            if (doomed->GetTransform() != nullptr)
                for (int i = 0; i < doomed->GetTransform()->GetChildrenCount(); ++i)
                    ForgetGameObject(*doomed->GetTransform()->GetChild(i)->GetGameObjectPtr());
            DestroyObjectImmediate(doomed, 0);
        };
        const InstanceID siblingBehaviourId = siblingBehaviour->GetInstanceID();
        DestroyObjectForScript(parentId, 0.0F);
        ASSERT_TRUE(fired) << each.name;

        if (each.destroyParent)
        {
            EXPECT_EQ(FindLiveObject(parentId), nullptr) << each.name;
            EXPECT_EQ(FindLiveObject(childId), nullptr) << each.name;
        }
        else
        {
            EXPECT_EQ(FindLiveObject(childId), nullptr) << each.name;
            ASSERT_NE(FindLiveObject(parentId), nullptr) << each.name;
            EXPECT_FALSE(second->GetEnabled()) << each.name;
            EXPECT_FALSE(siblingBehaviour->GetEnabled()) << each.name << ": the later child is still switched off";
            EXPECT_EQ(CountEvents(siblingBehaviour, "OnDisable"), 1) << each.name;
            // The destruction itself stays queued for the next delayed-call pass.
            m_Frames.RunFrame();
            EXPECT_EQ(FindLiveObject(parentId), nullptr) << each.name;
            EXPECT_EQ(FindLiveObject(siblingBehaviourId), nullptr) << each.name;
            ForgetGameObject(parent);
            ForgetGameObject(sibling);
        }
        OnEvent() = nullptr;
    }
}
// The image filter's camera hooks, counting what a camera would hold.
int& FilterAttachments()
{
    static int s_Attached = 0;
    return s_Attached;
}
constexpr InstanceID kFilterCamera = 77;
InstanceID AttachFilter(DurnexBehaviour&, bool, bool)
{
    ++FilterAttachments();
    return kFilterCamera;
}
void DetachFilter(DurnexBehaviour&, InstanceID camera)
{
    EXPECT_EQ(camera, kFilterCamera);
    --FilterAttachments();
}

// An Awake or OnEnable that switches its game object off takes the behaviour
// out of its lists again; its image filter must not stay on the camera,
// where it would run for an inactive object.
TEST_F(DurnexBehaviourLifecycleDestroyTest, AGameObjectSwitchedOffByAwakeOrOnEnableLeavesNoImageFilterBehind)
{
    struct Case
    {
        const char* switchingCall;
        Names expected;
    };
    const Case cases[] = {
        {"Awake", {"Awake", "OnDisable"}},
        {"OnEnable", {"Awake", "OnEnable", "OnDisable"}},
    };
    DurnexBehaviour::ImageFilterHooks hooks;
    hooks.attach = &AttachFilter;
    hooks.detach = &DetachFilter;
    DurnexBehaviour::SetImageFilterHooks(hooks);
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.switchingCall);
        FilterAttachments() = 0;
        GameObject& gameObject = MakeGameObject(each.switchingCall);
        DurnexBehaviour* behaviour = AddScript(gameObject, ScriptFor("ImageFilter"));
        const InstanceID id = behaviour->GetInstanceID();
        bool switched = false;
        OnEvent() = [&](int32_t instanceId, const std::string& name) {
            if (instanceId == id && name == each.switchingCall && !switched)
            {
                switched = true;
                gameObject.SetActive(false);
            }
        };
        gameObject.Activate();
        OnEvent() = nullptr;
        ASSERT_TRUE(switched);
        EXPECT_EQ(EventsOf(behaviour), each.expected);
        EXPECT_FALSE(behaviour->IsInUpdateLists());
        EXPECT_EQ(behaviour->GetImageFilterCamera(), 0);
        EXPECT_EQ(FilterAttachments(), 0);

        // Switched on again, the filter joins the camera once, and leaves it
        // with the behaviour.
        gameObject.SetActive(true);
        EXPECT_TRUE(behaviour->IsInUpdateLists());
        EXPECT_EQ(behaviour->GetImageFilterCamera(), kFilterCamera);
        EXPECT_EQ(FilterAttachments(), 1);
        gameObject.SetActive(false);
        EXPECT_EQ(behaviour->GetImageFilterCamera(), 0);
        EXPECT_EQ(FilterAttachments(), 0);
    }
    DurnexBehaviour::SetImageFilterHooks({});
}
} // namespace
} // namespace LifecycleTest
