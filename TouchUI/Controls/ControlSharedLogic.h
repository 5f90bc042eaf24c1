#pragma once
// What the sprite controls (SpriteControlBase) and the controls without a
// sprite (ControlBase) do alike: their text on a child object, the walk up to
// a container, the input passed up to it, the state labels, the drag
// defaults taken from the UI manager, and the edit-time text snapshot. The
// two bases share these fields by name but no base class (one is a sprite,
// the other a plain script component), so the steps that touch the fields
// are templates over the control; the rest are plain functions.
#include <cmath>
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Text/BitmapText.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Text/TextScriptCalls.h"

class IControlContainer;

namespace ControlSharedLogic
{
// Whether the object is live by the engine's equality.
bool Live(const void* object);
// A point through an affine transform (the last row is ignored).
OrvelEngine::Vector3 Affine(const OrvelEngine::Matrix4x4& m, OrvelEngine::Vector3 p);
// The text object's UTF-16 text as the control keeps it.
std::string Utf8Of(const std::u16string& s);

// Whether `candidate` is the control's nearest container: walking up from
// the control's parent reaches it before any other object with a container.
bool IsNearestContainer(OrvelEngine::Transform* controlTransform, IControlContainer* candidate);
// The default input handling: the record goes up to the container, marked.
void PassInputUp(IControlContainer* container, POINTER_INFO& ptr);
// Whether a state's label replaces the text: not the keep-the-text marker,
// and not an empty label on a control that has no text to clear.
bool LabelReplacesText(const std::string& label, bool hasText);
// A drag lift changed mid-drag moves the dragged control at once.
void FollowPointerAgain(IUIObject& control, bool dragging);
// Stops the control's animations and, if asked, lets the manager forget it
// as a pointer target (play mode only).
void ReleaseOnDisable(IUIObject& control, const void* animationSubject, bool releasePointer);

// The text as scenes carry it: null for none.
Durnex::Ref<System::String> SaveText(const std::string& text);
void LoadText(Durnex::Ref<System::String>& saved, std::string& text);

// Unset drag settings take the UI manager's defaults.
template<class Control>
void TakeManagerDragDefaults(Control& control, UIManager& manager)
{
    if (control.returnEasing == -1)
        control.returnEasing = manager.defaultReturnEasing;
    if (control.returnDuration == -1.0F)
        control.returnDuration = manager.defaultReturnDuration;
    if (std::isnan(control.dragLift))
        control.dragLift = manager.defaultDragLift;
}

// Sets the control's text, making its text object on first use (none for
// an empty text, nor without a UI manager or fallback font, which is
// logged). `configure` finishes a new text object just before its Init.
template<class Control, class Configure>
void SetControlText(Control& control, const std::string& value, Configure&& configure)
{
    control.text = value;
    if (!Live(control.textObject))
    {
        control.textObject = nullptr;
        if (value.empty())
            return;
        if (!UIManager::Exists())
        {
            ControlScriptCalls::LogWarning(KitLiterals::kControlTextWithoutUIManager);
            return;
        }
        OrvelEngine::TextAsset* font = TextScriptCalls::DefaultFontAsset();
        if (!Live(font))
        {
            ControlScriptCalls::LogWarning(KitLiterals::kControlTextWithoutFallbackFont);
            return;
        }
        BitmapText* made = ControlScriptCalls::CreateTextObject(control, KitLiterals::kControlTextObjectName, TextScriptCalls::DefaultFontMaterial());
        control.textObject = made;
        if (made == nullptr)
            return;
        made->fontAsset = font;
        made->depthOffset = control.textDepthOffset;
        made->set_Parent(&control);
        made->SetAnchor(control.textAnchor);
        made->SetAlignment(control.textAlignment);
        made->pixelExact = true;
        configure(*made);
        made->Init();
    }
    control.textObject->SetText(value);
    control.text = Utf8Of(control.textObject->get_Text());
    if (control.colliderCoversText)
        control.UpdateCollider();
}

// A copy of the source's text object becomes the control's own, so that the
// text set next does not make a second one beside it; true when it did.
template<class Control>
bool CloneTextFrom(Control& control, Control& source)
{
    if (Live(control.textObject) || !Live(source.textObject))
        return false;
    control.textObject = ControlScriptCalls::CloneTextObject(*source.textObject, control);
    if (control.textObject != nullptr)
        control.textObject->set_Parent(&control);
    return true;
}

// The text part of the edit-time snapshot: what Capture keeps, and what a
// change found later re-applies on the control.
enum class TextChange
{
    None,
    Text,
    DepthOffset,
};

template<class Control>
void CaptureText(const Control& control, std::string& text, float& textDepthOffset)
{
    text = control.text;
    textDepthOffset = control.textDepthOffset;
}

// Re-applies a changed text or depth offset on the control and says which
// changed (the text first).
template<class Control>
TextChange ReapplyChangedText(Control& control, const std::string& text, float textDepthOffset)
{
    if (control.text != text)
    {
        control.set_Text(control.text);
        return TextChange::Text;
    }
    if (control.textDepthOffset == textDepthOffset)
        return TextChange::None;
    if (control.textObject != nullptr)
    {
        control.textObject->depthOffset = control.textDepthOffset;
        control.textObject->RebuildMesh();
    }
    return TextChange::DepthOffset;
}
} // namespace ControlSharedLogic
