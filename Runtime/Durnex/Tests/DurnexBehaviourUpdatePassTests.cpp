// The Update pass over started script components, which calls them from the
// manager's dense copy of its list: whatever a script changes during the pass
// must act exactly as it does on the list walk (skipped when removed before
// its turn, joining only the next pass, at the end of its queue).
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Durnex/Tests/DurnexBehaviourLifecycleTestImage.h"

namespace LifecycleTest
{
namespace
{
typedef std::vector<int> Order;

class DurnexBehaviourUpdatePassTest : public Fixture
{
public:
    static constexpr int kCount = 5;

    // What a script may do during the pass.
    void DestroyAt(int index)
    {
        GameObject& gameObject = m_Behaviours[index]->GetGameObject();
        m_Behaviours[index] = nullptr;
        Destroy(gameObject);
    }
    void AddAnother() { Keep(LoadScriptedObject("UpdateA")); }
    DurnexBehaviour& At(int index) { return *m_Behaviours[index]; }

protected:
    void TearDown() override
    {
        // Freed while the engine's memory manager still runs.
        std::vector<DurnexBehaviour*>().swap(m_Behaviours);
        std::vector<int32_t>().swap(m_Ids);
        Fixture::TearDown();
    }

    // Five started behaviours, each on its own game object, past their first
    // frame: the passes now call them directly.
    void SetUpStartedBehaviours()
    {
        for (int i = 0; i < kCount; ++i)
            Keep(LoadScriptedObject("UpdateA"));
        m_Frames.RunFrame();
        ASSERT_EQ(UpdateOrder(), (Order{0, 1, 2, 3, 4}));
        Events().clear();
    }

    void Keep(DurnexBehaviour* behaviour)
    {
        m_Behaviours.push_back(behaviour);
        m_Ids.push_back(behaviour->GetInstanceID());
    }

    // Runs `action` once, inside the Update of behaviour `at`.
    void ActDuringUpdateOf(int at, std::function<void()> action)
    {
        const int32_t id = m_Behaviours[at]->GetInstanceID();
        auto pending = std::make_shared<std::function<void()>>(std::move(action));
        OnEvent() = [id, pending](int32_t instanceId, const std::string& name) {
            if (instanceId != id || name != "Update" || !*pending)
                return;
            std::function<void()> once = std::move(*pending);
            *pending = nullptr;
            once();
        };
    }

    // The Update calls since the last look, as indexes into m_Behaviours.
    Order UpdateOrder()
    {
        Order order;
        for (const Event& event : Events())
        {
            if (event.name != "Update")
                continue;
            int index = -1;
            for (size_t i = 0; i < m_Ids.size(); ++i)
                if (m_Ids[i] == event.instanceId)
                    index = static_cast<int>(i);
            order.push_back(index);
        }
        Events().clear();
        return order;
    }

    std::vector<DurnexBehaviour*> m_Behaviours;
    std::vector<int32_t> m_Ids;
};

struct PassChangeCase
{
    const char* name;
    int actingBehaviour;
    // What the acting behaviour does in its Update.
    void (*change)(DurnexBehaviourUpdatePassTest& test);
    Order thisPass;
    Order nextPass;
};

typedef DurnexBehaviourUpdatePassTest Test;

const PassChangeCase kPassChanges[] = {
    {"destroying a later one", 1, [](Test& test) { test.DestroyAt(3); }, {0, 1, 2, 4}, {0, 1, 2, 4}},
    {"destroying itself", 1, [](Test& test) { test.DestroyAt(1); }, {0, 1, 2, 3, 4}, {0, 2, 3, 4}},
    {"disabling a later one", 1, [](Test& test) { test.At(3).SetEnabled(false); }, {0, 1, 2, 4}, {0, 1, 2, 4}},
    {"deactivating a later one's game object", 1,
     [](Test& test) { test.At(3).GetGameObject().Deactivate(kDeactivateWithGameObject); }, {0, 1, 2, 4}, {0, 1, 2, 4}},
    {"re-enabling an earlier one", 2,
     [](Test& test) {
         test.At(0).SetEnabled(false);
         test.At(0).SetEnabled(true);
     },
     {0, 1, 2, 3, 4}, {1, 2, 3, 4, 0}},
    {"re-enabling a later one", 1,
     [](Test& test) {
         test.At(3).SetEnabled(false);
         test.At(3).SetEnabled(true);
     },
     {0, 1, 2, 4}, {0, 1, 2, 4, 3}},
    {"adding a new one", 1, [](Test& test) { test.AddAnother(); }, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}},
    {"running a pass of its own", 2, [](Test&) { GetBehaviourManager().Update(); }, {0, 1, 2, 0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
};

TEST_F(DurnexBehaviourUpdatePassTest, ChangesDuringThePassActAsOnTheListWalk)
{
    for (const PassChangeCase& which : kPassChanges)
    {
        SCOPED_TRACE(which.name);
        SetUpStartedBehaviours();
        if (HasFatalFailure())
            return;
        ActDuringUpdateOf(which.actingBehaviour, [this, &which] { which.change(*this); });
        m_Frames.RunFrame();
        EXPECT_EQ(UpdateOrder(), which.thisPass);
        m_Frames.RunFrame();
        EXPECT_EQ(UpdateOrder(), which.nextPass);

        OnEvent() = nullptr;
        for (DurnexBehaviour* behaviour : m_Behaviours)
            if (behaviour != nullptr)
                Destroy(behaviour->GetGameObject());
        m_Behaviours.clear();
        m_Ids.clear();
        Events().clear();
    }
}

TEST_F(DurnexBehaviourUpdatePassTest, ANewScriptOnAStartedBehaviourIsWhatThePassCallsNext)
{
    SetUpStartedBehaviours();
    ASSERT_FALSE(HasFatalFailure());
    DurnexBehaviour* changed = m_Behaviours[2];
    changed->SetScript(ScriptFor("ThrowingUpdate")->GetInstanceID());

    m_Frames.RunFrame();
    EXPECT_EQ(UpdateOrder(), (Order{0, 1, 3, 4, 2})) << "it left and joined its lists again";
    ASSERT_EQ(LoggedExceptions().size(), 1u) << "the new script's Update ran";
    EXPECT_EQ(LoggedExceptions()[0].instanceId, changed->GetInstanceID());
}

// A script exception and a native one thrown from the script's Update.
class DurnexBehaviourUpdatePassThrowTest : public DurnexBehaviourUpdatePassTest,
                                           public ::testing::WithParamInterface<const char*>
{
};

TEST_P(DurnexBehaviourUpdatePassThrowTest, AnExceptionOnTheDirectPathIsLoggedPerCallAndThePassGoesOn)
{
    Keep(LoadScriptedObject("UpdateA"));
    Keep(LoadScriptedObject(GetParam()));
    Keep(LoadScriptedObject("UpdateA"));
    m_Frames.RunFrames(3);

    EXPECT_EQ(UpdateOrder(), (Order{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    ASSERT_EQ(LoggedExceptions().size(), 3u);
    for (const LoggedException& logged : LoggedExceptions())
        EXPECT_EQ(logged.instanceId, m_Behaviours[1]->GetInstanceID());
}
INSTANTIATE_TEST_SUITE_P(ScriptAndNative, DurnexBehaviourUpdatePassThrowTest,
                         ::testing::Values("ThrowingUpdate", "NativeFailingUpdate"));
} // namespace
} // namespace LifecycleTest
