// The repair of a canvas, canvas group or canvas renderer its game object does
// not list reports the repair; a script handler of that message may destroy
// the component or its game object, and the component's own check touches
// nothing of it after. (The freed objects show under AddressSanitizer.)
#include <algorithm>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
class CanvasComponentRepairDestroyTest : public canvastest::CanvasRendererSceneTest
{
protected:
    template<class T>
    Component& MakeForRepair()
    {
        return Make<T>();
    }
};
} // namespace

TEST_F(CanvasComponentRepairDestroyTest, AComponentDestroyedByTheHandlerOfItsRepairIsNotTouchedAgain)
{
    struct Case
    {
        const char* className;
        Component& (CanvasComponentRepairDestroyTest::*make)();
    };
    const Case cases[] = {
        {"Canvas", &CanvasComponentRepairDestroyTest::MakeForRepair<Canvas>},
        {"CanvasGroup", &CanvasComponentRepairDestroyTest::MakeForRepair<CanvasGroup>},
        {"CanvasRenderer", &CanvasComponentRepairDestroyTest::MakeForRepair<CanvasRenderer>},
    };
    for (const Case& c : cases)
    {
        for (const bool wholeGameObject : {false, true})
        {
            SCOPED_TRACE(std::string(c.className) + (wholeGameObject ? " with its game object" : " alone"));
            GameObject& gameObject = MakeRect("Panel", nullptr, false).GetGameObject();
            // As a load leaves it: the link to the game object, no entry in its list.
            Component& component = (this->*c.make)();
            component.GetGameObjectLink().SetInstanceIDLazy(gameObject.GetInstanceID());
            const InstanceID componentID = component.GetInstanceID();
            const InstanceID gameObjectID = gameObject.GetInstanceID();
            const std::string repair =
                std::string("CheckConsistency: GameObject does not reference component ") + c.className + ". Fixing.";
            TestSupport::LogCapture log;
            {
                TestSupport::LogReaction reaction(kLogKindError, repair, [&] {
                    if (wholeGameObject)
                    {
                        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject));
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
            EXPECT_EQ(FindLiveObject(gameObjectID) != nullptr, !wholeGameObject);
        }
    }
}
