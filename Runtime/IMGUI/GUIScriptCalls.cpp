#include "Runtime/IMGUI/GUIScriptCalls.h"
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/IMGUI/CopyBuffer.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseObject/Objects.h"

namespace
{
// The calls run inside GUI passes; outside engine start-up and clean-up
// there is no state, and they do nothing (or answer 0).
GUIState* State()
{
    return GetGUIStatePtr();
}

void GUI_INTERNAL_set_backgroundColor(ColorRGBA* value)
{
    if (GUIState* state = State(); state != nullptr && value != nullptr)
        state->backgroundColor = *value;
}

void GUI_INTERNAL_set_contentColor(ColorRGBA* value)
{
    if (GUIState* state = State(); state != nullptr && value != nullptr)
        state->contentColor = *value;
}

bool GUI_get_changed()
{
    const GUIState* state = State();
    return state != nullptr && state->changed != 0;
}

void GUI_set_changed(bool changed)
{
    if (GUIState* state = State())
        state->changed = changed ? 1 : 0;
}

bool GUI_get_usePageScrollbars()
{
    return true;
}

void GUI_InternalRepaintEditorWindow()
{
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    GUIState* state = State();
    return state != nullptr ? state->GetControlID(hint, focus) : 0;
}

int32_t GUIUtility_Internal_GetNextControlID2(int32_t hint, int32_t focus, Rectf* rect)
{
    GUIState* state = State();
    return state != nullptr ? state->GetControlID(hint, focus, rect) : 0;
}

int32_t GUIUtility_Internal_GetHotControl()
{
    return GetGUIIDState().hotControl;
}

void GUIUtility_Internal_SetHotControl(int32_t id)
{
    GetGUIIDState().hotControl = id;
}

int32_t GUIUtility_get_keyboardControl()
{
    const GUIState* state = State();
    return state != nullptr ? state->keyboardControl : 0;
}

void GUIUtility_set_keyboardControl(int32_t id)
{
    if (GUIState* state = State())
        state->keyboardControl = id;
}

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    const std::u16string text = GetCopyBuffer();
    return NewScriptStringFromUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// The units are kept as they are: through UTF-8, a text with a surrogate
// missing its partner would not convert back and the whole text would be lost.
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr text)
{
    int32_t length = 0;
    if (text != nullptr)
        std::memcpy(&length, reinterpret_cast<const uint8_t*>(text) + kScriptStringLengthOffset, sizeof(length));
    if (length <= 0)
    {
        SetCopyBuffer(std::u16string());
        return;
    }
    const auto* units = reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(text) + kScriptStringCharsOffset);
    SetCopyBuffer(std::u16string(units, static_cast<size_t>(length)));
}

void GUIUtility_Internal_ExitGUI()
{
}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    const GUIState* state = State();
    return state != nullptr ? state->onGUIDepth : 0;
}

void GUIUtility_set_mouseUsed(bool used)
{
    if (GUIState* state = State())
        state->mouseUsed = used ? 1 : 0;
}

// The built-in skin: a script component (class 114) whose script object is
// the skin, found by its file name on first use and remembered by instance
// id; looked up again once it is gone. Forgotten with the engine (see
// ForgetDefaultGUISkin).
constexpr ClassID kDefaultSkinClassID = 114;
constexpr const char* kDefaultSkinName = "GameSkin/GameSkin.guiskin";
InstanceID s_DefaultSkin = 0;

// Every skin mode answers the same skin; null without the resource.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    Object* skin = s_DefaultSkin != 0 ? ObjectFromInstanceId(s_DefaultSkin) : nullptr;
    if (skin == nullptr)
    {
        skin = Shader::FindBuiltinResource(kDefaultSkinClassID, kDefaultSkinName);
        s_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    return skin != nullptr ? skin->GetScriptingObject() : nullptr;
}

// Never modal.
Rectf GUI_INTERNAL_CALL_DoWindow(int32_t id, Rectf* rect, ScriptingObjectPtr function, ScriptingObjectPtr content,
                                 ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    GUIState* state = State();
    const Rectf given = rect != nullptr ? *rect : Rectf(0, 0, 0, 0);
    if (state == nullptr)
        return given;
    return GUIWindowManager::DoWindow(*state, id, given, function, GUIContent::TempFromScript(content), style, skin, forceRect);
}

Rectf GUILayoutUtility_Internal_GetWindowRect(int32_t id)
{
    GUIState* state = State();
    return state != nullptr ? GUIWindowManager::GetWindowRect(*state, id) : Rectf(0, 0, 0, 0);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, Rectf* rect)
{
    if (GUIState* state = State(); state != nullptr && rect != nullptr)
        GUIWindowManager::MoveWindow(*state, id, *rect);
}

void GUIClip_INTERNAL_CALL_Push(Rectf* rect, Vector2f* scrollOffset, Vector2f* renderOffset, bool resetOffset)
{
    GUIState* state = State();
    if (state == nullptr || rect == nullptr || scrollOffset == nullptr || renderOffset == nullptr)
        return;
    state->clipState.Push(state->GetCurrentEvent(), *rect, *scrollOffset, *renderOffset, resetOffset);
}

// The native controls take the style's address; without a style or a GUI
// pass they do nothing (the button answers false, the toggle its value).
void GUI_INTERNAL_CALL_DoLabel(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    if (GUIState* state = State(); state != nullptr && rect != nullptr && style != nullptr)
        GUIControls::DoLabel(*state, *rect, native, *static_cast<const GUIStyle*>(style));
}

bool GUI_INTERNAL_CALL_DoButton(Rectf* rect, ScriptingObjectPtr content, void* style)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    GUIState* state = State();
    return state != nullptr && rect != nullptr && style != nullptr &&
           GUIControls::DoButton(*state, *rect, native, *static_cast<const GUIStyle*>(style));
}

bool GUI_INTERNAL_CALL_DoToggle(Rectf* rect, int32_t id, bool value, ScriptingObjectPtr content, void* style)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    GUIState* state = State();
    if (state == nullptr || rect == nullptr || style == nullptr)
        return value;
    return GUIControls::DoToggle(*state, *rect, value, native, *static_cast<const GUIStyle*>(style), id);
}

void GUIClip_Pop()
{
    if (GUIState* state = State())
        state->clipState.Pop(state->GetCurrentEvent());
}
} // namespace

void ForgetDefaultGUISkin()
{
    s_DefaultSkin = 0;
}

void RegisterIMGUIInternalCalls()
{
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_set_backgroundColor", &GUI_INTERNAL_set_backgroundColor);
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_set_contentColor", &GUI_INTERNAL_set_contentColor);
    RegisterInternalCall("OrvelEngine.GUI::get_changed", &GUI_get_changed);
    RegisterInternalCall("OrvelEngine.GUI::set_changed", &GUI_set_changed);
    RegisterInternalCall("OrvelEngine.GUI::get_usePageScrollbars", &GUI_get_usePageScrollbars);
    RegisterInternalCall("OrvelEngine.GUI::InternalRepaintEditorWindow", &GUI_InternalRepaintEditorWindow);
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_CALL_DoWindow", &GUI_INTERNAL_CALL_DoWindow);
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_INTERNAL_CALL_DoLabel);
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_CALL_DoButton", &GUI_INTERNAL_CALL_DoButton);
    RegisterInternalCall("OrvelEngine.GUI::INTERNAL_CALL_DoToggle", &GUI_INTERNAL_CALL_DoToggle);
    RegisterInternalCall("OrvelEngine.GUILayoutUtility::Internal_GetWindowRect", &GUILayoutUtility_Internal_GetWindowRect);
    RegisterInternalCall("OrvelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                         &GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow);
    RegisterInternalCall("OrvelEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID);
    RegisterInternalCall("OrvelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", &GUIUtility_Internal_GetNextControlID2);
    RegisterInternalCall("OrvelEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_Internal_GetHotControl);
    RegisterInternalCall("OrvelEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_Internal_SetHotControl);
    RegisterInternalCall("OrvelEngine.GUIUtility::get_keyboardControl", &GUIUtility_get_keyboardControl);
    RegisterInternalCall("OrvelEngine.GUIUtility::set_keyboardControl", &GUIUtility_set_keyboardControl);
    RegisterInternalCall("OrvelEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_get_systemCopyBuffer);
    RegisterInternalCall("OrvelEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_set_systemCopyBuffer);
    RegisterInternalCall("OrvelEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_Internal_ExitGUI);
    RegisterInternalCall("OrvelEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_Internal_GetDefaultSkin);
    RegisterInternalCall("OrvelEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_Internal_GetGUIDepth);
    RegisterInternalCall("OrvelEngine.GUIUtility::set_mouseUsed", &GUIUtility_set_mouseUsed);
    RegisterInternalCall("OrvelEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_INTERNAL_CALL_Push);
    RegisterInternalCall("OrvelEngine.GUIClip::Pop", &GUIClip_Pop);
    RegisterGUIStyleInternalCalls();
}
