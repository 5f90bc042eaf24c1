#pragma once
// Where the menu puts its touch controls and the layout screen's way out,
// shared by the writer and the tests that tap them.
namespace GameData
{
// The touch buttons and handles lie this far behind the menu's plane, so
// a menu button over a corner takes the tap.
constexpr float kMenuTouchControlsDepth = 1.0F;
// The layout screen's "Done" button, at this height below its lower item
// (which the director places 0.75 below the centre): back to the options.
constexpr const char* kLayoutDoneButtonName = "LayoutDoneButton";
constexpr float kLayoutDoneButtonY = -2.0F;
constexpr float kLayoutDoneButtonWidth = 2.4F;
constexpr float kLayoutDoneButtonHeight = 0.7F;
// The layout screen's caption stands at the screen's top edge.
constexpr float kLayoutHintLift = 2.75F;
} // namespace GameData
