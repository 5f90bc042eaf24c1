/*
 * Finds which button a pointer is on and moves buttons in the controls editor. FindNearest stores
 * its result in touched, and DragHandle reads it without querying again, so callers run them in
 * that order for each event. Between events a drag is remembered in dragStartPointer and
 * dragStartPosition, where a zero dragStartPointer means that no drag is under way. The static
 * helpers look up and change controls and sprites, and several raise a script exception on an
 * empty reference.
 */
#include "Game/Core/TouchButtonPanel.h"
#include <cmath>
#include "Game/GameNames.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace E = OrvelEngine;
using Durnex::Ref;

void TouchButtonPanel::Awake()
{
    // A project without the layer leaves the mask empty rather than shifting
    // by -1.
    const int32_t layer = E::LayerMask::NameToLayer(Durnex::NewString(GameNames::kTouchButtonsLayer));
    // Layer 8, for example, gives the mask 256. The shift is done unsigned so that layer 31
    // reaches the top bit without signed overflow.
    buttonLayerMask = layer >= 0 && layer < 32 ? static_cast<int32_t>(1U << static_cast<uint32_t>(layer)) : 0;
}

float TouchButtonPanel::RoundHalfEven(float value)
{
    // Relies on the default floating-point rounding mode, in which 2.5 becomes 2 and 3.5 becomes
    // 4.
    return std::nearbyint(value);
}

void TouchButtonPanel::FindNearest(E::Vector3 point)
{
    hits = E::Physics::OverlapSphere(point, kQueryRadius, buttonLayerMask);
    // Cleared before the early return, so an empty query cannot leave the previous event's button
    // in place.
    touched = nullptr;
    if (!hits || hits->Length() == 0)
        return;
    float best = 0.0F;
    for (int32_t i = 0; i < hits->Length(); ++i)
    {
        Ref<E::Transform> candidate = (*hits)[i]->get_transform();
        // Squared lengths order the candidates just as distances would, without a square root. The
        // distance runs to the transform's position, not to the collider's surface.
        const float distance = E::Vector3::op_Subtraction(candidate->get_position(), point).get_lengthSquared();
        // The first candidate is taken because touched is still empty, so the starting value of
        // best is never compared.
        if (!touched || distance < best)
        {
            touched = candidate;
            best = distance;
        }
    }
}

IUIObject* TouchButtonPanel::ControlOn(const TransformRef& holder)
{
    if (!holder)
        Durnex::ThrowNullReferenceException();
    Ref<E::Component> component = holder->GetComponent(Durnex::NewString(KitLiterals::kControlInterfaceName));
    // An absent component and one of another type both end up as a null control here, and so raise
    // the same exception.
    IUIObject* control = dynamic_cast<IUIObject*>(component.Get());
    if (control == nullptr)
        Durnex::ThrowException(nullptr, "System", "InvalidCastException", "%s carries no kit control",
                               Durnex::StringToUtf8(holder->get_name()).c_str());
    return control;
}

void TouchButtonPanel::AddInputDelegate(IUIObject* control, InputDelegate::Entry entry)
{
    // The delegate call belongs to two separate control classes, so the concrete type has to be
    // found at run time.
    if (auto* sprite = dynamic_cast<SpriteControlBase*>(control))
        sprite->AddInputDelegate(entry);
    else if (auto* panel = dynamic_cast<UIPanelBase*>(control))
        panel->AddInputDelegate(entry);
    else
        Durnex::ThrowException(nullptr, "System", "InvalidCastException", "The kit control %s takes no input delegates",
                               control->get_name().c_str());
}

void TouchButtonPanel::RemoveInputDelegate(IUIObject* control, InputDelegate::Entry entry)
{
    if (auto* sprite = dynamic_cast<SpriteControlBase*>(control))
        sprite->RemoveInputDelegate(entry);
}

TouchButtonPanel::SpriteRef TouchButtonPanel::SpriteOn(const TransformRef& holder)
{
    if (!holder)
        Durnex::ThrowNullReferenceException();
    // The result is not checked here; an empty sprite raises later, in Paint.
    return holder->GetComponent<SpriteRoot>();
}

TouchButtonPanel::TransformRef TouchButtonPanel::TransformOf(IUIObject* control)
{
    return Ref<E::Transform>(control->get_transform());
}

void TouchButtonPanel::Paint(const SpriteRef& sprite, E::Color color)
{
    if (!sprite)
        Durnex::ThrowNullReferenceException();
    sprite->SetColor(color);
}

bool TouchButtonPanel::Same(const TransformRef& a, const TransformRef& b)
{
    // Two empty references do not count as the same, so an empty touched matches no target, not
    // even an unset one.
    return a && b && E::Object::op_Equality(a, b);
}

void TouchButtonPanel::SetActive(const TransformRef& holder, bool active)
{
    if (!holder)
        Durnex::ThrowNullReferenceException();
    holder->get_ownerGameObject()->SetActive(active);
}

void TouchButtonPanel::DragHandle(const POINTER_INFO& ptr, const TransformRef* handleTargets, const SpriteRef* handleSprites,
                                  int count)
{
    const int32_t kind = static_cast<int32_t>(ptr.eventKind);
    if (kind == 0 || kind == 1 || kind == 7)
    {
        const E::Vector3 p = ptr.hit.get_hitPoint();
        // The first event of a drag finds the zero marker and records where the pointer and the
        // button started. Later events keep that start, so the offset is measured from it and
        // rounding does not add up.
        if (E::Vector3::op_Equality(dragStartPointer, E::Vector3{0.0F, 0.0F, 0.0F}))
        {
            dragStartPointer = p;
            if (touched && touched->get_parentTransform())
                dragStartPosition = touched->get_parentTransform()->get_position();
        }
        if (touched)
        {
            // The parent is moved, not the handle, so that the button and its handle travel
            // together.
            Ref<E::Transform> button = touched->get_parentTransform();
            if (!button)
                Durnex::ThrowNullReferenceException();
            const E::Vector3 start = dragStartPointer;
            // Only x and y snap to the grid. With the pointer started at x 3.0 and the button at
            // 5.0, a pointer at 3.4 gives 5.4, times 4 is 21.6, rounded 22, so the button goes to
            // 5.5.
            button->set_position(E::Vector3{RoundHalfEven((p.x - start.x + dragStartPosition.x) * kDragGrid) / kDragGrid,
                                            RoundHalfEven((p.y - start.y + dragStartPosition.y) * kDragGrid) / kDragGrid,
                                            p.z - start.z + dragStartPosition.z});
        }
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (Same(touched, handleTargets[i]))
                found = i;
        // With no matching handle the colours stay as they are.
        if (found >= 0)
            for (int i = 0; i < count; ++i)
                Paint(handleSprites[i], i == found ? handleActiveColor : handleIdleColor);
        return;
    }
    // Any other event kind ends the drag. Restoring the zero marker makes the next drag record a
    // fresh start.
    dragStartPointer = E::Vector3{0.0F, 0.0F, 0.0F};
    touched = nullptr;
    for (int i = 0; i < count; ++i)
        Paint(handleSprites[i], handleIdleColor);
}
