/*
 * Supplies the untemplated steps that both control bases call: liveness, text conversion, the
 * search for a container, input forwarding and clean-up on disable. Liveness, hierarchy and
 * play-mode questions go through ControlScriptCalls, while pointer and animation state belongs to
 * UIManager and AnimationRunner, which are used only after their Exists test. The functions keep
 * no state of their own and work on what the caller passes in.
 */
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/Lists/IUIListObject.h"

using namespace OrvelEngine;

namespace ControlSharedLogic
{
bool Live(const void* object)
{
    return object != nullptr && ControlScriptCalls::IsLive(object);
}

// Each row's fourth element is the translation, added unscaled. With an identity rotation part and
// e03 = 10, the point (1, 2, 3) gets x = 1 + 10 = 11.
Vector3 Affine(const Matrix4x4& m, Vector3 p)
{
    return Vector3{m.e00 * p.x + m.e01 * p.y + m.e02 * p.z + m.e03, m.e10 * p.x + m.e11 * p.y + m.e12 * p.z + m.e13,
                   m.e20 * p.x + m.e21 * p.y + m.e22 * p.z + m.e23};
}

std::string Utf8Of(const std::u16string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        uint32_t c = s[i];
        // A high surrogate followed by a low one forms a single code point, and the increment
        // consumes the second unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
        // written below as F0 9F 98 80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            // The lead byte takes the bits above the low six: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsNearestContainer(Transform* controlTransform, IControlContainer* candidate)
{
    // The candidate is only an interface, so its transform is found through whichever of two types
    // it also has; a null candidate or one of neither type leaves the target null and the answer
    // false.
    Transform* target = nullptr;
    if (auto* control = dynamic_cast<IUIObject*>(candidate))
        target = control->get_transform();
    else if (auto* component = dynamic_cast<DurnexBehaviour*>(candidate))
        target = ControlScriptCalls::TransformOf(*component);
    Transform* current = ControlScriptCalls::Parent(controlTransform);
    if (current == nullptr || target == nullptr)
        return false;
    // The walk starts at the parent, so a container on the control's own object is not considered.
    // The target is compared before the container test, otherwise the candidate would rule itself
    // out.
    while (current != target)
    {
        // A nearer container keeps the control for itself.
        if (ControlScriptCalls::HasContainerOn(current))
            return false;
        current = ControlScriptCalls::Parent(current);
        if (current == nullptr)
            return false;
    }
    return true;
}

void PassInputUp(IControlContainer* container, POINTER_INFO& ptr)
{
    if (container == nullptr)
        return;
    // The record is the caller's own, so the mark stays on it after this returns, even when
    // neither cast below finds a parent.
    ptr.passedUp = true;
    IUIObject* parent = dynamic_cast<IUIObject*>(container);
    // A list entry that holds controls reaches the interface along two paths.
    if (parent == nullptr)
        parent = dynamic_cast<IUIListObject*>(container);
    if (parent != nullptr)
        parent->OnInput(ptr);
}

bool LabelReplacesText(const std::string& label, bool hasText)
{
    // The marker is tested first, so it keeps the text whether or not there is one.
    if (label == KitLiterals::kKeepTextMarker)
        return false;
    return !label.empty() || hasText;
}

void FollowPointerAgain(IUIObject& control, bool dragging)
{
    if (!dragging || !UIManager::Exists())
        return;
    POINTER_INFO ptr;
    if (UIManager::get_instance()->GetPointerFor(&control, ptr))
        control.FollowPointer(ptr);
}

// Stopping animations can end a transition and run its end callbacks, so a push button must call
// DropQueuedChange before this.
void ReleaseOnDisable(IUIObject& control, const void* animationSubject, bool releasePointer)
{
    if (!ControlScriptCalls::IsPlaying())
        return;
    if (AnimationRunner::Exists())
    {
        AnimationRunner::Stop(control.get_gameObject());
        AnimationRunner::Stop(animationSubject);
    }
    if (releasePointer && UIManager::Exists())
        UIManager::get_instance()->ForgetPointerTarget(&control);
}

Durnex::Ref<System::String> SaveText(const std::string& text)
{
    return text.empty() ? Durnex::Ref<System::String>() : Durnex::NewString(text.c_str());
}

void LoadText(Durnex::Ref<System::String>& saved, std::string& text)
{
    // A null leaves the current text alone, and clearing the saved string makes a second load do
    // nothing.
    if (saved.Get() != nullptr)
        text = Durnex::StringToUtf8(saved);
    saved = nullptr;
}
} // namespace ControlSharedLogic
