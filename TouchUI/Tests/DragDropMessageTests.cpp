// The drag-and-drop message on the real runtime: the handler of a dragged
// control moving between two drop targets, the message sent by name through
// the script API to both targets' objects and the control's own, each
// receiving the boxed drag-and-drop record whole.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace DragDropMessageTests
{
namespace
{
using namespace kit_test;

// A script component answering the drag-and-drop message (fixed storage:
// the collector frees script objects without running their destructors).
class DropReceiver : public OrvelEngine::DurnexBehaviour
{
public:
    static constexpr int kMaxEvents = 8;
    int32_t count;
    KitoDragDropParams received[kMaxEvents];

    void OnKitoDragDrop(KitoDragDropParams params)
    {
        if (count < kMaxEvents)
            received[count++] = params;
    }
    std::vector<DragDropEvent> Events() const
    {
        std::vector<DragDropEvent> events;
        for (int32_t i = 0; i < count; ++i)
            events.push_back(received[i].eventKind);
        return events;
    }
};

void RegisterImage(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterTouchUIScriptImage(image);
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<DropReceiver>(image, "", "DropReceiver")
        .Parent(behaviour)
        .Method<&DropReceiver::OnKitoDragDrop>(KitLiterals::kDragDropMessage)
        .Build();
}

// The dragged control: only its object matters to the handler here.
class DraggedControl : public InertControl
{
public:
    explicit DraggedControl(OrvelEngine::GameObject* gameObject) : m_GameObject(gameObject) {}
    bool get_IsDraggable() override { return true; }
    OrvelEngine::GameObject* get_gameObject() override { return m_GameObject; }
    std::string get_name() override { return "Dragged"; }

private:
    OrvelEngine::GameObject* m_GameObject;
};

class DragDropMessageTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override { StartSceneRuntime(&RegisterImage); }
    void TearDown() override { StopSceneRuntime(); }

    // A live object carrying a receiver; its script twin and the receiver.
    std::pair<OrvelEngine::GameObject*, DropReceiver*> Receiver(const char* name)
    {
        GameObject& gameObject = MakeSceneObject(name);
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", "DropReceiver");
        EXPECT_NE(klass, nullptr);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        gameObject.AddComponentInternal(behaviour);
        gameObject.Activate();
        auto* twin = reinterpret_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(&gameObject));
        return {twin, static_cast<DropReceiver*>(static_cast<System::Object*>(behaviour->GetInstance()))};
    }
};

TEST_F(DragDropMessageTest, MovingBetweenTwoTargetsSendsExitThenEnterToTheTargetsAndTheControlsObject)
{
    ASSERT_NE(Durnex::ClassOf<KitoDragDropParams>(), nullptr);
    auto [targetA, receivedA] = Receiver("Target A");
    auto [targetB, receivedB] = Receiver("Target B");
    auto [own, receivedOwn] = Receiver("Dragged");
    ASSERT_NE(receivedA, nullptr);
    ASSERT_NE(receivedB, nullptr);
    ASSERT_NE(receivedOwn, nullptr);
    DraggedControl control(own);
    DragDropHandler handler(&control);

    handler.set_DropTarget(targetA);
    handler.set_DropTarget(own); // its own object as target changes nothing
    handler.set_DropTarget(targetB);

    EXPECT_EQ(receivedA->Events(), (std::vector<DragDropEvent>{DragDropEvent::DragEnter, DragDropEvent::DragExit}));
    EXPECT_EQ(receivedB->Events(), (std::vector<DragDropEvent>{DragDropEvent::DragEnter}));
    EXPECT_EQ(receivedOwn->Events(),
              (std::vector<DragDropEvent>{DragDropEvent::DragEnter, DragDropEvent::DragExit, DragDropEvent::DragEnter}));
    // The record arrives whole: the dragged control rides along.
    for (int32_t i = 0; i < receivedOwn->count; ++i)
        EXPECT_EQ(receivedOwn->received[i].draggedObject, static_cast<IUIObject*>(&control)) << i;
    EXPECT_EQ(receivedB->received[0].draggedObject, static_cast<IUIObject*>(&control));
    EXPECT_EQ(handler.get_DropTarget(), targetB);

    // A drag step reaches the current target with its pointer record.
    POINTER_INFO pointer{};
    pointer.id = 7;
    pointer.pointerPos = OrvelEngine::Vector3{3, 4, 0};
    handler.HandleDragDrop(KitoDragDropParams(DragDropEvent::Dragged, &control, pointer));
    ASSERT_EQ(receivedB->count, 2);
    EXPECT_EQ(receivedB->received[1].eventKind, DragDropEvent::Dragged);
    EXPECT_EQ(receivedB->received[1].ptr.id, 7);
    EXPECT_EQ(receivedB->received[1].ptr.pointerPos, (OrvelEngine::Vector3{3, 4, 0}));
    EXPECT_EQ(receivedA->count, 2);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace DragDropMessageTests
