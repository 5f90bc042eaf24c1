// Script code run while a game object is switched off or its hierarchy is
// destroyed (a component told to deactivate, a child detached from a father
// that goes) that replaces a transform: every component is still told once,
// and nothing freed is touched.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Runs its hook once when its game object's father changed.
class ActivationEndProbe : public Component
{
    ORVEL_OBJECT_CLASS(ActivationEndProbe, Component, 215)
public:
    ActivationEndProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<ActivationEndProbe>(&ProduceObject<ActivationEndProbe>, false); }
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnTransformParentChanged, &Handle, 0); }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

    std::function<void()> onFatherChanged;

private:
    static void Handle(Object* receiver, int, MessageData&)
    {
        ActivationEndProbe& self = *static_cast<ActivationEndProbe*>(receiver);
        RecordScene("FatherChanged " + std::string(self.GetName()));
        if (self.onFatherChanged)
        {
            std::function<void()> run = std::move(self.onFatherChanged);
            self.onFatherChanged = nullptr;
            run();
        }
    }
};

bool ActivationEndAlive(const Object* object, InstanceID id)
{
    return FindLiveObject(id) == object;
}

void ActivationEndReplaceTransform(GameObject& gameObject)
{
    std::string error;
    EXPECT_NE(::AddComponent(gameObject, FakeRectTransform::kClassID, nullptr, &error), nullptr) << error;
}

class ActivationEndReentryTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { ActivationEndProbe::RegisterClassCallbacks(); }
};
} // namespace

TEST_F(ActivationEndReentryTest, EveryComponentIsToldOnceWhenOneReplacesTheTransform)
{
    // P lists its transform, then A, B and C. One of them, told to
    // deactivate, adds a canvas transform to P: it replaces the plain one,
    // which is freed, and the entries are swapped to put it first.
    for (const char* actor : {"A", "B", "C"})
    {
        SCOPED_TRACE(actor);
        GameObject& father = MakeGameObject("P");
        std::vector<RecordingComponent*> told;
        for (const char* label : {"A", "B", "C"})
            told.push_back(&AddRecorder(father, label));
        bool replaced = false;
        GameObject* target = &father;
        told[static_cast<size_t>(actor[0] - 'A')]->onDeactivate = [target, &replaced](RecordingComponent&, int) {
            if (!replaced)
            {
                replaced = true;
                ActivationEndReplaceTransform(*target);
            }
        };

        SceneLog().clear();
        father.Deactivate(kDeactivateWithGameObject);
        EXPECT_TRUE(replaced);
        EXPECT_EQ(SceneLogStartingWith("Deactivate "),
                  (std::vector<std::string>{"Deactivate A 0", "Deactivate B 0", "Deactivate C 0"}));
        ASSERT_NE(father.GetTransform(), nullptr);
        EXPECT_EQ(father.GetTransform()->GetClassID(), FakeRectTransform::kClassID);
        EXPECT_FALSE(father.IsActiveInHierarchy());
        DestroyObjectImmediate(&father);
    }
}

TEST_F(ActivationEndReentryTest, AChildLeftByADestroyedFatherMayReplaceItsTransformWhenDetached)
{
    // Busy is switched off below Root and, told so, destroys Root: Busy is
    // being deactivated, so it is detached and left as a root. Detached, it
    // adds a canvas transform, which frees the plain one detached. Only an
    // address sanitizer build sees the freed one written to.
    GameObject& root = MakeGameObject("Root");
    GameObject& busy = MakeGameObject("Busy");
    ASSERT_TRUE(busy.GetTransform()->SetParent(root.GetTransform()));
    const InstanceID rootId = root.GetInstanceID();
    const InstanceID busyId = busy.GetInstanceID();
    const Transform* plain = busy.GetTransform();
    const InstanceID plainId = plain->GetInstanceID();

    GameObject* rootTarget = &root;
    GameObject* busyTarget = &busy;
    bool destroyed = false;
    AddRecorder(busy, "Busy").onDeactivate = [rootTarget, &destroyed](RecordingComponent&, int) {
        if (!destroyed)
        {
            destroyed = true;
            DestroyObjectImmediate(rootTarget);
        }
    };
    AddComponent<ActivationEndProbe>(busy).onFatherChanged = [busyTarget] {
        ActivationEndReplaceTransform(*busyTarget);
    };

    SceneLog().clear();
    busy.SetActive(false);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(ActivationEndAlive(rootTarget, rootId));
    ASSERT_TRUE(ActivationEndAlive(&busy, busyId));
    EXPECT_FALSE(ActivationEndAlive(plain, plainId));
    EXPECT_EQ(SceneLogStartingWith("FatherChanged "), (std::vector<std::string>{"FatherChanged Busy"}));
    Transform* transform = busy.GetTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetClassID(), FakeRectTransform::kClassID);
    EXPECT_EQ(transform->GetParent(), nullptr);
    EXPECT_EQ(SceneLogStartingWith("Deactivate "), (std::vector<std::string>{"Deactivate Busy 0"}));
    DestroyObjectImmediate(&busy);
}

TEST_F(ActivationEndReentryTest, ADestroyedGameObjectWithASecondTransformSurvivesWhatItsFirstLeaveRuns)
{
    // G keeps a second transform, as an asset's repair leaves it: the first
    // below Father, the second below Elsewhere. Destroyed, G leaves Father
    // first; told so, it adds a canvas transform, which frees both plain
    // ones, or destroys Elsewhere, which takes G along. The second is not
    // asked to leave once it is gone, nor is G's list read once G is. Only an
    // address sanitizer build sees the freed second transform called.
    struct Case
    {
        const char* name;
        bool destroysElsewhere;
    };
    const Case cases[] = {
        {"adds a canvas transform", false},
        {"destroys Elsewhere", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& father = MakeGameObject("Father");
        GameObject& elsewhere = MakeGameObject("Elsewhere");
        GameObject& both = MakeGameObject("Both");
        ASSERT_TRUE(both.GetTransform()->SetParent(father.GetTransform()));
        Transform& second = Make<Transform>();
        both.AppendComponentEntry(&second);
        second.GetParentLinkInternal() = elsewhere.GetTransform();
        elsewhere.GetTransform()->GetChildrenInternal().PushBack(LazyRef<Transform>(&second));
        const InstanceID fatherId = father.GetInstanceID();
        const InstanceID elsewhereId = elsewhere.GetInstanceID();
        const InstanceID bothId = both.GetInstanceID();
        const InstanceID secondId = second.GetInstanceID();

        GameObject* bothTarget = &both;
        GameObject* elsewhereTarget = &elsewhere;
        const bool destroysElsewhere = c.destroysElsewhere;
        AddComponent<ActivationEndProbe>(both).onFatherChanged = [=] {
            if (destroysElsewhere)
                DestroyObjectImmediate(elsewhereTarget);
            else
                ActivationEndReplaceTransform(*bothTarget);
        };

        SceneLog().clear();
        DestroyObjectImmediate(&both);
        EXPECT_EQ(SceneLogStartingWith("FatherChanged "), (std::vector<std::string>{"FatherChanged Both"}));
        EXPECT_FALSE(ActivationEndAlive(bothTarget, bothId));
        EXPECT_EQ(FindLiveObject(secondId), nullptr);
        ASSERT_TRUE(ActivationEndAlive(&father, fatherId));
        EXPECT_EQ(father.GetTransform()->GetChildrenCount(), 0);
        EXPECT_EQ(ActivationEndAlive(elsewhereTarget, elsewhereId), !destroysElsewhere);
        if (!destroysElsewhere)
        {
            EXPECT_EQ(elsewhere.GetTransform()->GetChildrenCount(), 0);
            DestroyObjectImmediate(&elsewhere);
        }
        DestroyObjectImmediate(&father);
    }
}
