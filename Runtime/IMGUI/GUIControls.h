#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

class GUIState;
struct GUIContent;
struct GUIStyle;

// The controls the GUI draws natively, over the style drawing: a label, and
// the button and toggle that share one body. Main thread only.
namespace GUIControls
{
// At the repaint only: the style with every flag off; a tooltip is kept
// when the mouse is inside the label and the visible rect.
void DoLabel(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// Takes its control id (hint 2001146706, focus kind 0); true on the release
// of a press that started on it, inside it, and on space with keyboard focus.
bool DoButton(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The value, inverted where the button answers true.
bool DoToggle(GUIState& gui, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style,
              int32_t controlId);
// The style drawn with the hover, active and focus flags the control id
// gives, and the tooltip kept for the hovered, active or focused control.
void DrawWithControlID(GUIState& gui, const GUIStyle& style, const Rectf& rect, const GUIContent& content, int32_t controlId,
                       bool on);
} // namespace GUIControls
