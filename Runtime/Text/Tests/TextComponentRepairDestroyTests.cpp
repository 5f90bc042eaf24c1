// The repair of a text component its game object does not list reports the
// repair; a script handler of that message may destroy the component or its
// game object, and the component's own check touches nothing of it after.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/RepairDestroyCheck.h"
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
    };
    const Case cases[] = {
        {"TextMesh", &MakeForRepair<TextMesh>},
        {"GUIText", &MakeForRepair<GUIText>},
    };
    const TestSupport::RepairDestroyScene scene{
        []() -> GameObject& { return MakeGameObject("Text", false); }, {},
        [](GameObject& gameObject) { DeleteGameObjectForTest(gameObject); }};
    for (const Case& c : cases)
        TestSupport::ExpectRepairHandlerMayDestroy(c.className, c.make, scene);
}
} // namespace
