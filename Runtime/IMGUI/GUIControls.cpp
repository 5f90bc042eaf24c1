/*
 * Handles press, drag, release and the space key for buttons and toggles, and draws controls at
 * the repaint. A press stores the control's id as the hot control, and later events are matched
 * against it, so a control needs the same id from one event to the next. A handled event gets the
 * type kEventUsed, which ends the dispatcher's input walk. Drawing reads the same hot and keyboard
 * ids to choose the style's flags and the tooltips to keep.
 */
#include "Runtime/IMGUI/GUIControls.h"
#include <string>
#include <vector>
#include "Runtime/Core/Strings.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"

namespace
{
constexpr int32_t kGUIButtonHint = 2001146706;
constexpr uint16_t kGUISpaceKeyCode = 32;

bool GUIControlContains(const Rectf& rect, const Vector2f& point)
{
    // The right and bottom edges are outside, so neighbours do not both claim a shared border: x
    // 10 with width 20 takes 10 but not 30.
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

std::string GUITooltipText(const GUIContent& content)
{
    const int32_t length = content.tooltip.Length();
    if (length <= 0 || content.tooltip.Characters() == nullptr)
        return std::string();
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two
    // units, so this size is enough.
    std::vector<char> bytes(static_cast<size_t>(length) * 4 + 1);
    size_t written = 0;
    Utf16ToUtf8(content.tooltip.Characters(), static_cast<size_t>(length), bytes.data(), written);
    return std::string(bytes.data(), written);
}

// The shared body: the button's answer (the toggle inverts its value where it is true).
bool GUIButtonBody(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int32_t id, bool on)
{
    NativeEvent& event = gui.GetCurrentEvent();
    GUIIDState& ids = *gui.idState;
    switch (gui.GetEventTypeForControl(event, id))
    {
    case kEventMouseDown:
        if (GUIControlContains(rect, event.mousePosition))
        {
            ids.hotControl = id;
            event.type = kEventUsed;
        }
        return false;
    case kEventMouseUp:
        if (ids.hotControl != id)
            return false;
        // A release ends the press wherever it happens, so the hot control is cleared and the
        // event used before the position is tested. Letting go outside cancels the click.
        ids.hotControl = 0;
        event.type = kEventUsed;
        if (!GUIControlContains(rect, event.mousePosition))
            return false;
        gui.changed = 1;
        return true;
    case kEventMouseDrag:
        if (ids.hotControl == id)
            event.type = kEventUsed;
        return false;
    case kEventKeyDown:
        // The key code, not the character: space as a key.
        if (event.keyCode != kGUISpaceKeyCode || gui.keyboardControl != id)
            return false;
        event.type = kEventUsed;
        gui.changed = 1;
        return true;
    case kEventRepaint:
        GUIControls::DrawWithControlID(gui, style, rect, content, id, on);
        return false;
    default:
        return false;
    }
}
} // namespace

void GUIControls::DoLabel(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const NativeEvent& event = gui.GetCurrentEvent();
    if (event.type != kEventRepaint)
        return;
    style.Draw(gui, rect, content, false, false, false, false);
    // The mouse position and the visible rect are both in the innermost area's coordinates, so
    // they compare directly.
    if (content.tooltip.Length() != 0 && GUIControlContains(rect, event.mousePosition) &&
        GUIControlContains(gui.clipState.GetVisibleRect(), event.mousePosition))
        gui.mouseTooltip = GUITooltipText(content);
}

bool GUIControls::DoButton(GUIState& gui, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // The id is requested for each event, whatever its type, because a release is matched by the
    // id that the press stored.
    const int32_t id = gui.GetControlID(kGUIButtonHint, 0, &rect);
    return GUIButtonBody(gui, rect, content, style, id, false);
}

bool GUIControls::DoToggle(GUIState& gui, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style,
                           int32_t controlId)
{
    // The old value is what the repaint draws; the inverted one is only returned, and the caller
    // has to pass it in next time.
    return GUIButtonBody(gui, rect, content, style, controlId, value) ? !value : value;
}

void GUIControls::DrawWithControlID(GUIState& gui, const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                    int32_t controlId, bool on)
{
    const NativeEvent& event = gui.GetCurrentEvent();
    const int32_t hot = gui.idState->hotControl;
    const bool inside = GUIControlContains(rect, event.mousePosition);
    bool hovered = false;
    bool isHover = false;
    if (inside && gui.clipState.GetMouseInside() != 0)
    {
        hovered = true;
        gui.mouseUsed = 1;
        // While another control is hot this one shows no hover, yet the mouse still counts as used
        // and the tooltip is still kept.
        isHover = hot == controlId || hot == 0;
    }
    const bool enabled = gui.enabled != 0;
    const bool isActive = hot == controlId && enabled && inside;
    const bool hasKeyboardFocus = gui.keyboardControl == controlId && enabled && gui.focusAllowed != 0;
    style.Draw(gui, rect, content, isHover, isActive, on, hasKeyboardFocus);
    if (content.tooltip.Length() == 0)
        return;
    // The hot control keeps its tooltip even when the mouse has been dragged off it.
    if (hovered || isActive || hot == controlId)
        gui.mouseTooltip = GUITooltipText(content);
    if (hasKeyboardFocus)
        gui.keyTooltip = GUITooltipText(content);
}
