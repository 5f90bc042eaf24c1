/*
 * Provides what controls without a sprite share: text, collider, container link, transition
 * binding, copying and an edit-time snapshot. Awake settles whether the object brought its own
 * collider and ties the drag handler to the control; Start then attaches the text and, in play,
 * takes drag defaults from the manager. The hasOwnCollider flag set in Awake governs whether later
 * code may add or resize a collider. The text object is a separate game object, so container
 * changes, transitions and collider growth each have to include it explicitly.
 */
#include "TouchUI/Controls/ControlBase.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Controls/ControlStateLogic.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Lists/IUIListObject.h"

using namespace OrvelEngine;

using ControlSharedLogic::Affine;

bool ControlBase::Live(const void* object)
{
    return ControlSharedLogic::Live(object);
}

// --- Construction and lifecycle ------------------------------------------------

void ControlBase::SetDefaults()
{
    textDepthOffset = -0.1F;
    colliderCoversText = false;
    textAnchor = 4;
    textAlignment = 1;
    usable = true;
    dropLayers = -1;
    // NaN is unequal even to itself, so this default has to be recognised with a test such as
    // std::isnan, not with ==.
    dragLift = std::numeric_limits<float>::quiet_NaN();
    returnEasing = -1;
    // Defaults can be applied more than once during construction; the check keeps the handler that
    // is already there.
    returnDuration = -1.0F;
    if (!dragDropHandler)
        dragDropHandler = std::make_unique<DragDropHandler>();
}

void ControlBase::ctor()
{
    SetDefaults();
    DurnexBehaviour::ctor();
}

void ControlBase::Finalize()
{
    // The snapshot is owned through a raw pointer: CaptureSnapshot creates it and this is where it
    // is freed. Clearing the pointer makes a second call harmless.
    delete snapshot;
    snapshot = nullptr;
    dragDropHandler.reset();
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    std::string().swap(text);
}

void ControlBase::Awake()
{
    collider = ControlScriptCalls::FindCollider(*this);
    hasOwnCollider = Live(collider);
    // A result that is not live is replaced by null, so no stale pointer stays in the field.
    if (!hasOwnCollider)
        collider = nullptr;
    if (!dragDropHandler)
        dragDropHandler = std::make_unique<DragDropHandler>(this);
    // Needed for the handler made in SetDefaults, which was created without a host.
    dragDropHandler->set_host(this);
}

void ControlBase::Start()
{
    if (Live(textObject))
        textObject->set_Parent(this);
    // Parenting the text above also happens while editing, but the drag defaults need play mode
    // and an existing manager.
    if (!ControlScriptCalls::IsPlaying() || !UIManager::Exists())
        return;
    ControlSharedLogic::TakeManagerDragDefaults(*this, *UIManager::get_instance());
}

void ControlBase::OnDisable()
{
    ControlSharedLogic::ReleaseOnDisable(*this, static_cast<DurnexBehaviour*>(this), releasePointerOnDisable);
}

// --- Text ------------------------------------------------------------------------

void ControlBase::set_Text(const std::string& value)
{
    ControlSharedLogic::SetControlText(*this, value, [](BitmapText&) {});
}

void ControlBase::set_colliderCoversText(bool value)
{
    colliderCoversText = value;
    UpdateCollider();
}

GameObject* ControlBase::TextGameObject()
{
    return Live(textObject) ? ControlScriptCalls::GameObjectOf(*textObject) : nullptr;
}

// --- Collider --------------------------------------------------------------------

bool ControlBase::ColliderIsOwnBox()
{
    // Tells only that the collider is a live box. Whether the object brought it along is recorded
    // in hasOwnCollider, so callers check both.
    return Live(collider) && ControlScriptCalls::ShapeOf(collider) == ColliderShape::Box;
}

void ControlBase::AddCollider()
{
    if (hasOwnCollider)
        return;
    collider = ControlScriptCalls::AddCollider(*this, ColliderShape::Box);
    UpdateCollider();
}

void ControlBase::UpdateCollider()
{
    // A collider that came with the object is left alone, trigger flag included; only a box added
    // by the control is adjusted.
    if (hasOwnCollider || !ColliderIsOwnBox())
        return;
    if (colliderCoversText && Live(textObject))
    {
        // The text is started first, because its corners are read below.
        if (!textObject->started)
            textObject->Start();
        const Vector3 size = ControlScriptCalls::BoxSize(collider);
        const Vector3 centre = ControlScriptCalls::BoxCenter(collider);
        // Growth starts from the present box. A box 4 wide centred on 0 spans -2 to 2; text
        // reaching from 1 to 5 extends that to -2 to 5, giving width 7 and centre 1.5.
        Vector3 low = centre - size * 0.5F;
        Vector3 high = centre + size * 0.5F;
        const Matrix4x4 toControl = ControlScriptCalls::WorldToLocal(ControlScriptCalls::TransformOf(*this));
        const Matrix4x4 fromText = ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(*textObject));
        for (Vector3 corner : {textObject->get_UpperLeft(), textObject->get_LowerRight()})
        {
            // Corners go from text space to world space and then into the control's space, where
            // the box is measured. Taking the minimum and maximum per component makes it
            // irrelevant which corner comes first.
            const Vector3 p = Affine(toControl, Affine(fromText, corner));
            low = Vector3::ComponentMin(low, p);
            high = Vector3::ComponentMax(high, p);
        }
        const Vector3 grown = high - low;
        ControlScriptCalls::SetBoxSize(collider, grown);
        ControlScriptCalls::SetBoxCenter(collider, low + grown * 0.5F);
    }
    ControlScriptCalls::SetTrigger(collider, true);
}

// --- Container and the control interface ------------------------------------------

void ControlBase::set_Container(IControlContainer* value)
{
    // The text's object leaves the old container before it joins the new one, while the container
    // field still names the old one. A null value only detaches it.
    GameObject* textOwner = TextGameObject();
    if (container != nullptr && textOwner != nullptr)
        container->RemoveChild(textOwner);
    if (value != nullptr && textOwner != nullptr)
        value->AddChild(textOwner);
    container = value;
}

bool ControlBase::AcceptContainer(IControlContainer* candidate)
{
    // Refusing a candidate that is not the nearest container leaves the current link untouched.
    if (!ControlSharedLogic::IsNearestContainer(ControlScriptCalls::TransformOf(*this), candidate))
        return false;
    set_Container(candidate);
    return true;
}

GameObject* ControlBase::get_gameObject()
{
    return ControlScriptCalls::GameObjectOf(*this);
}

Transform* ControlBase::get_transform()
{
    return ControlScriptCalls::TransformOf(*this);
}

std::string ControlBase::get_name()
{
    return ControlScriptCalls::ObjectName(*this);
}

void ControlBase::OnInputRef(POINTER_INFO& ptr)
{
    ControlSharedLogic::PassInputUp(container, ptr);
}

// --- States and labels -------------------------------------------------------------

ControlStatusInfo ControlBase::GetStateInfo(int32_t index)
{
    ControlStatusInfo info;
    info.transitions = GetTransitions(index);
    info.label = GetStateLabel(index);
    return info;
}

void ControlBase::ApplyStateLabel(int32_t index)
{
    const std::string label = GetStateLabel(index);
    if (ControlSharedLogic::LabelReplacesText(label, Live(textObject)))
        set_Text(label);
}

// Null lists and null entries are skipped. With firstOnly, a list of three transitions has only
// entry 0 bound; otherwise all three get the control as main object and the text, if there is one,
// as an affected object.
void ControlBase::BindTransitions(std::vector<TransitionGroup*> lists, bool firstOnly)
{
    GameObject* self = get_gameObject();
    GameObject* textOwner = TextGameObject();
    for (TransitionGroup* list : lists)
    {
        if (list == nullptr)
            continue;
        for (size_t i = 0; i < list->list.size() && (!firstOnly || i < 1); ++i)
        {
            KitoTransition* transition = list->list[i].get();
            if (transition == nullptr)
                continue;
            transition->SetMainObject(self);
            if (textOwner != nullptr)
                transition->AddAffectedObject(textOwner);
        }
    }
}

void ControlBase::AddTextToTransitions(std::vector<TransitionGroup*> lists, bool hadText)
{
    ControlStateLogic::AddNewTextToTransitions(lists, hadText, textObject, TextGameObject());
}

// --- Drag and drop -------------------------------------------------------------------

void ControlBase::set_DragLift(float value)
{
    dragLift = value;
    // Dereferences the drag handler unchecked, so it must not be called after Finalize has
    // released it.
    ControlSharedLogic::FollowPointerAgain(*this, dragDropHandler->get_IsDragging());
}

// --- Copying -------------------------------------------------------------------------

void ControlBase::CopyWithFlags(IUIObject* source, int32_t flags)
{
    auto* other = dynamic_cast<ControlBase*>(source);
    if (other == nullptr || other == this)
        return;
    // Taking over the whole array is tried first; only when that is declined are settings copied
    // one group at a time. With four groups here and three in the source, the first three are
    // copied and the fourth stays as it is.
    if ((flags & kCopyTransitionSet) != 0 && !TakeTransitionArrayFrom(*other))
    {
        // Entry by entry, for the entries both controls have: the
        // transitions stay this control's own.
        std::vector<TransitionGroup*> mine = get_Transitions();
        std::vector<TransitionGroup*> theirs = other->get_Transitions();
        const size_t both = std::min(mine.size(), theirs.size());
        for (size_t i = 0; i < both; ++i)
            if (mine[i] != nullptr && theirs[i] != nullptr)
                mine[i]->CopySettingsFrom(theirs[i]);
    }
    if ((flags & kCopyCaption) != 0)
    {
        ControlSharedLogic::CloneTextFrom(*this, *other);
        set_Text(other->text);
    }
    if ((flags & kCopyVisuals) != 0 && Live(collider) && Live(other->collider))
    {
        // Dimensions are copied only between equal, known shapes. A box and a collider of another
        // shape share just the trigger flag.
        const ColliderShape shape = ControlScriptCalls::ShapeOf(collider);
        if (shape == ControlScriptCalls::ShapeOf(other->collider) && shape != ColliderShape::Other)
            ControlScriptCalls::CopyShape(other->collider, collider);
        ControlScriptCalls::SetTrigger(collider, ControlScriptCalls::IsTrigger(other->collider));
    }
    if ((flags & kCopyHandlers) != 0)
    {
        // Replaces the callbacks held here; the two sets are not merged.
        inputDelegate = other->inputDelegate;
        changeDelegate = other->changeDelegate;
    }
    if ((flags & kCopyStatus) != 0)
    {
        set_Container(other->container);
        // Outside play the enabled flag is not copied, since set_isUsable can also show a state
        // and start a transition, as in Button3D.
        if (ControlScriptCalls::IsPlaying())
            set_isUsable(other->get_isUsable());
    }
}

// --- Edit-time snapshot ------------------------------------------------------------

void ControlBase::CaptureSnapshot()
{
    if (ControlScriptCalls::IsPlaying())
        return;
    // The first call records the present values, so the comparison below starts from a baseline
    // instead of reporting a change.
    if (snapshot == nullptr)
    {
        snapshot = new ControlBaseSnapshot();
        snapshot->Capture(*this);
    }
    snapshot->Check(*this);
    if (snapshot->HasChanged(*this))
        snapshot->Capture(*this);
}

void ControlBaseSnapshot::Capture(ControlBase& control)
{
    ControlSharedLogic::CaptureText(control, text, textDepthOffset);
}

bool ControlBaseSnapshot::HasChanged(ControlBase& control)
{
    // More than a test: the helper compares the text settings and reapplies those that differ, so
    // calling this can alter the control. CaptureSnapshot records the new values afterwards.
    return ControlSharedLogic::ReapplyChangedText(control, text, textDepthOffset) != ControlSharedLogic::TextChange::None;
}

// --- Scenes ------------------------------------------------------------------------

void ControlBase::SaveControlFields()
{
    savedText = ControlSharedLogic::SaveText(text);
}

void ControlBase::LoadControlFields()
{
    ControlSharedLogic::LoadText(savedText, text);
}
