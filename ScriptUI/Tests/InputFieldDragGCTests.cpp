// A selecting drag held outside an input field's label: the coroutine that
// goes on extending the selection is the only holder of the drag's pointer
// record, and the field the only holder of its own layout of the text. The
// collector must see both while the frames go on.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace InputFieldDragGCTests
{
using namespace UITestScene;
using ScriptUI::InputField;

ScriptUI::InputFieldPlatform InPlace() { return {1, false}; }

namespace
{
class InputFieldDragGCTest : public ControlFixture
{
protected:
    void TearDown() override
    {
        ScriptUI::SetInputFieldPlatformFunction(nullptr);
        ControlFixture::TearDown();
    }
    static void Churn()
    {
        for (int round = 0; round < 3; ++round)
        {
            Durnex::CollectGarbage();
            for (int i = 0; i < 2000; ++i)
                Durnex::New<ScriptUI::PointerEventInfo>(Ref<ScriptUI::UIEventRouter>());
            Durnex::CollectGarbage();
            Durnex::RunPendingFinalizers();
        }
    }
};

// Starts the drag with a record that nothing but the field's routine keeps.
[[gnu::noinline]] void DragOutside(InputField& field, E::Vector2 point)
{
    Ref<ScriptUI::PointerEventInfo> record = Durnex::New<ScriptUI::PointerEventInfo>(Ref<ScriptUI::UIEventRouter>());
    record->pointerButton = ScriptUI::PointerButton::Left;
    record->pointerPosition = point;
    field.OnDragStart(record);
    field.OnDragMove(record);
}
} // namespace

TEST_F(InputFieldDragGCTest, TheOutsideRoutinesRecordAndTheFieldsOwnLayoutLiveThroughCollections)
{
    ScriptUI::SetInputFieldPlatformFunction(&InPlace);
    Ref<InputField> field = MakeControl<InputField>("Field", E::Vector2{0.0F, 0.0F}, E::Vector2{160.0F, 30.0F});
    Ref<E::GameObject> holder = MakeRect("Label", field->get_ownerGameObject());
    RectOf(holder)->set_sizeDelta(E::Vector2{160.0F, 30.0F});
    RectOf(holder)->set_anchoredPosition(E::Vector2{0.0F, 0.0F});
    Ref<ScriptUI::Text> label = holder->AddComponent<ScriptUI::Text>();
    label->set_font(MakeBitmapTestFont());
    label->set_fontSize(16);
    label->set_horizontalOverflowMode(1);
    field->set_textComponent(label);
    field->SetText(S("abcdefghijklmnopqrstuvwxy"));
    field->BeginEditing();
    ASSERT_TRUE(field->get_isFocused());
    Frame();
    field->set_caretPosition(1);

    // Right of the label (which spans -80..80) and of its window's 16 characters.
    DragOutside(*field, E::Vector2{-80.0F + 173.0F, 7.0F});
    ASSERT_NE(field->dragRoutine.Get(), nullptr);
    ASSERT_EQ(field->get_selectionFocusPosition(), 17);
    for (int32_t expected = 18; expected <= 20; ++expected)
    {
        Churn();
        Frame(0.051);
        EXPECT_EQ(field->get_selectionFocusPosition(), expected) << "the routine still reads its record";
    }
    field->OnDragStop(Pointer());
    Frame(0.051);
    EXPECT_EQ(field->dragRoutine.Get(), nullptr);

    // A multi-line field's own layout answers a line up after collections.
    field->set_lineType(static_cast<int32_t>(ScriptUI::InputLineKind::MultiLineNewline));
    label->set_verticalOverflowMode(1); // the second line lies below the label
    field->SetText(S("one\nlonger"));
    field->set_caretPosition(6);
    field->MoveUp(false);
    ASSERT_EQ(field->get_caretPosition(), 2);
    ASSERT_NE(field->inputGenerator.Get(), nullptr);
    Churn();
    EXPECT_EQ(field->inputGenerator->get_lineCount(), 2);
    field->set_caretPosition(9);
    field->MoveUp(false);
    EXPECT_EQ(field->get_caretPosition(), 3);
    field->EndEditing();
}
} // namespace InputFieldDragGCTests
