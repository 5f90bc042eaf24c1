// Which step a listener or source updates its 3D attributes in: the fixed
// step under a rigid body anywhere up the hierarchy, else every frame.
#include <gtest/gtest.h>
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// A component registered as the rigid body class (the physics module is not part of these tests).
class RigidbodyStandIn : public Component
{
    ORVEL_OBJECT_CLASS(RigidbodyStandIn, Component, 54)
public:
    RigidbodyStandIn(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<RigidbodyStandIn>(&ProduceObject<RigidbodyStandIn>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

class AudioUpdateStep : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { RigidbodyStandIn::RegisterClassCallbacks(); }
};
} // namespace

TEST_F(AudioUpdateStep, FixedStepUnderARigidBodyAnywhereAboveElseEveryFrame)
{
    GameObject& root = MakeGameObject("root");
    GameObject& middle = MakeGameObject("middle");
    GameObject& leaf = MakeGameObject("leaf");
    GameObject& apart = MakeGameObject("apart");
    middle.GetTransform()->SetParent(root.GetTransform());
    leaf.GetTransform()->SetParent(middle.GetTransform());
    EXPECT_EQ(AudioManager::SelectUpdateStep(leaf), 2);

    AddComponent<RigidbodyStandIn>(root);
    for (GameObject* object : {&root, &middle, &leaf})
        EXPECT_EQ(AudioManager::SelectUpdateStep(*object), 1) << object->GetName();
    EXPECT_EQ(AudioManager::SelectUpdateStep(apart), 2);

    leaf.GetTransform()->SetParent(apart.GetTransform());
    EXPECT_EQ(AudioManager::SelectUpdateStep(leaf), 2) << "moved out from under the body";
}
