#pragma once
// A component a load left linking a game object that does not list it is
// repaired by its consistency check, which reports the repair; a script
// handler of that report may destroy the component or its whole game object.
// The repair is made before the report, and the check touches neither object
// after it (AddressSanitizer shows a freed one).
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"

namespace TestSupport
{
// How a fixture makes and keeps the game objects of the check.
struct RepairDestroyScene
{
    // A game object for one case; the component is linked to it unlisted.
    std::function<GameObject&()> makeGameObject;
    // Before the handler destroys a whole game object: a fixture that
    // destroys what it made when it ends forgets it here.
    std::function<void(GameObject&)> forgetGameObject = {};
    // A game object that outlived its case; empty leaves it to the fixture.
    std::function<void(GameObject&)> releaseGameObject = {};
};

// Both ways for one component class: the handler destroys the component
// alone, then the whole game object.
inline void ExpectRepairHandlerMayDestroy(const std::string& className,
                                          const std::function<Component&()>& makeComponent,
                                          const RepairDestroyScene& scene)
{
    for (const bool wholeGameObject : {false, true})
    {
        SCOPED_TRACE(className + (wholeGameObject ? " with its game object" : " alone"));
        GameObject& gameObject = scene.makeGameObject();
        const int componentsBefore = gameObject.GetComponentCount();
        // As a load leaves it: the link to the game object, no entry in its list.
        Component& component = makeComponent();
        component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
        const InstanceID componentID = component.GetInstanceID();
        const InstanceID gameObjectID = gameObject.GetInstanceID();
        const std::string repair =
            "CheckConsistency: GameObject does not reference component " + className + ". Fixing.";
        bool listedWhenReported = false;
        LogCapture log;
        {
            LogReaction reaction(kLogKindError, repair, [&] {
                listedWhenReported = gameObject.IndexOfComponent(&component) != -1;
                if (wholeGameObject)
                {
                    if (scene.forgetGameObject)
                        scene.forgetGameObject(gameObject);
                    DestroyObjectImmediate(&gameObject);
                }
                else
                {
                    DestroyObjectImmediate(&component);
                }
            });
            component.CheckConsistency();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_TRUE(listedWhenReported);
        EXPECT_EQ(FindLiveObject(componentID), nullptr);
        EXPECT_EQ(log.CountContaining(repair), 1u);
        if (wholeGameObject)
        {
            EXPECT_EQ(FindLiveObject(gameObjectID), nullptr);
        }
        else
        {
            ASSERT_EQ(FindLiveObject(gameObjectID), &gameObject);
            EXPECT_EQ(gameObject.GetComponentCount(), componentsBefore);
            if (scene.releaseGameObject)
                scene.releaseGameObject(gameObject);
        }
    }
}
} // namespace TestSupport
