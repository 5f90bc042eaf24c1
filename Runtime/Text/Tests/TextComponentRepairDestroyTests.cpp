// The repair of a text component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Text/GUIElement.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextMesh.h"

namespace
{
class TextComponentRepairDestroyTest : public texttest::TextLayoutTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextLayoutTest::RegisterExtraClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        TextMesh::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUIText::RegisterClassCallbacks();
    }
    template<class T>
    static Component& MakeForRepair()
    {
        return Make<T>();
    }
};

TEST_F(TextComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (*make)();
        bool wholeGameObject;
    };
    const Case cases[] = {
        {"TextMesh", &MakeForRepair<TextMesh>, false},
        {"TextMesh", &MakeForRepair<TextMesh>, true},
        {"GUIText", &MakeForRepair<GUIText>, false},
        {"GUIText", &MakeForRepair<GUIText>, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + (c.wholeGameObject ? " with its game object" : " alone"));
        GameObject& gameObject = MakeGameObject("Text", false);
        // As a load leaves it: the link to the game object, no entry in its list.
        Component& component = c.make();
        component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
        const InstanceID componentID = component.GetInstanceID();
        const InstanceID gameObjectID = gameObject.GetInstanceID();
        const std::string repair =
            std::string("CheckConsistency: GameObject does not reference component ") + c.className + ". Fixing.";
        TestSupport::LogCapture log;
        {
            TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                if (c.wholeGameObject)
                {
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
        EXPECT_EQ(FindLiveObject(componentID), nullptr);
        EXPECT_EQ(log.CountContaining(repair), 1u);
        if (c.wholeGameObject)
        {
            EXPECT_EQ(FindLiveObject(gameObjectID), nullptr);
        }
        else
        {
            ASSERT_EQ(FindLiveObject(gameObjectID), &gameObject);
            EXPECT_EQ(gameObject.GetComponentCount(), 1);
            DeleteGameObjectForTest(gameObject);
        }
    }
}
} // namespace
