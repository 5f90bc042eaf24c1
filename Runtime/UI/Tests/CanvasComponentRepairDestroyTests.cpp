// The repair of a canvas, canvas group or canvas renderer its game object does
// not list reports the repair; a script handler of that message may destroy
// the component or its game object, and the component's own check touches
// nothing of it after. (The freed objects show under AddressSanitizer.)
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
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
    const TestSupport::RepairDestroyScene scene{
        [this]() -> GameObject& { return MakeRect("Panel", nullptr, false).GetGameObject(); },
        [this](GameObject& gameObject) { m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject)); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(
            c.className, [this, &c]() -> Component& { return (this->*c.make)(); }, scene);
}
