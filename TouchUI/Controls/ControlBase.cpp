#include "TouchUI/Controls/ControlBase.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlEngine.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Text/TextEngine.h"

using namespace OrvelEngine;

namespace
{
Vector3 Affine(const Matrix4x4& m, Vector3 p)
{
    return Vector3{m.e00 * p.x + m.e01 * p.y + m.e02 * p.z + m.e03, m.e10 * p.x + m.e11 * p.y + m.e12 * p.z + m.e13,
                   m.e20 * p.x + m.e21 * p.y + m.e22 * p.z + m.e23};
}

std::string Utf8Of(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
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
} // namespace

bool ControlBase::Live(const void* object)
{
    return object != nullptr && GetControlEngine().IsLive(object);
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
    dragLift = std::numeric_limits<float>::quiet_NaN();
    returnEasing = -1;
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
    delete snapshot;
    snapshot = nullptr;
    dragDropHandler.reset();
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    std::string().swap(text);
}

void ControlBase::Awake()
{
    ControlEngine& engine = GetControlEngine();
    collider = engine.FindCollider(*this);
    hasOwnCollider = Live(collider);
    if (!hasOwnCollider)
        collider = nullptr;
    if (!dragDropHandler)
        dragDropHandler = std::make_unique<DragDropHandler>(this);
    dragDropHandler->set_host(this);
}

void ControlBase::Start()
{
    if (Live(textObject))
        textObject->set_Parent(this);
    if (!GetControlEngine().IsPlaying() || !UIManager::Exists())
        return;
    UIManager* manager = UIManager::get_instance();
    if (returnEasing == -1)
        returnEasing = manager->defaultReturnEasing;
    if (returnDuration == -1.0F)
        returnDuration = manager->defaultReturnDuration;
    if (std::isnan(dragLift))
        dragLift = manager->defaultDragLift;
}

void ControlBase::OnDisable()
{
    if (!GetControlEngine().IsPlaying())
        return;
    if (AnimationRunner::Exists())
    {
        AnimationRunner::Stop(get_gameObject());
        AnimationRunner::Stop(static_cast<DurnexBehaviour*>(this));
    }
    if (releasePointerOnDisable && UIManager::Exists())
        UIManager::get_instance()->ForgetPointerTarget(this);
}

// --- Text ------------------------------------------------------------------------

void ControlBase::set_Text(const std::string& value)
{
    ControlEngine& engine = GetControlEngine();
    text = value;
    if (!Live(textObject))
    {
        textObject = nullptr;
        if (value.empty())
            return;
        TextEngine& texts = GetTextEngine();
        if (!texts.UIManagerExists())
        {
            engine.LogWarning(KitLiterals::kControlTextWithoutUIManager);
            return;
        }
        TextAsset* font = texts.DefaultFontAsset();
        if (!Live(font))
        {
            engine.LogWarning(KitLiterals::kControlTextWithoutFallbackFont);
            return;
        }
        textObject = engine.CreateTextObject(*this, KitLiterals::kControlTextObjectName, texts.DefaultFontMaterial());
        if (textObject == nullptr)
            return;
        textObject->fontAsset = font;
        textObject->depthOffset = textDepthOffset;
        textObject->set_Parent(this);
        textObject->SetAnchor(textAnchor);
        textObject->SetAlignment(textAlignment);
        textObject->pixelExact = true;
        textObject->Init();
    }
    textObject->SetText(value);
    text = Utf8Of(textObject->get_Text());
    if (colliderCoversText)
        UpdateCollider();
}

void ControlBase::set_colliderCoversText(bool value)
{
    colliderCoversText = value;
    UpdateCollider();
}

GameObject* ControlBase::TextGameObject()
{
    return Live(textObject) ? GetControlEngine().GameObjectOf(*textObject) : nullptr;
}

// --- Collider --------------------------------------------------------------------

bool ControlBase::ColliderIsOwnBox()
{
    return Live(collider) && GetControlEngine().ShapeOf(collider) == ColliderShape::Box;
}

void ControlBase::AddCollider()
{
    if (hasOwnCollider)
        return;
    collider = GetControlEngine().AddCollider(*this, ColliderShape::Box);
    UpdateCollider();
}

void ControlBase::UpdateCollider()
{
    if (hasOwnCollider || !ColliderIsOwnBox())
        return;
    ControlEngine& engine = GetControlEngine();
    if (colliderCoversText && Live(textObject))
    {
        if (!textObject->started)
            textObject->Start();
        const Vector3 size = engine.BoxSize(collider);
        const Vector3 centre = engine.BoxCenter(collider);
        Vector3 low = centre - size * 0.5F;
        Vector3 high = centre + size * 0.5F;
        const Matrix4x4 toControl = engine.WorldToLocal(engine.TransformOf(*this));
        const Matrix4x4 fromText = engine.LocalToWorld(engine.TransformOf(*textObject));
        for (Vector3 corner : {textObject->get_UpperLeft(), textObject->get_LowerRight()})
        {
            const Vector3 p = Affine(toControl, Affine(fromText, corner));
            low = Vector3::ComponentMin(low, p);
            high = Vector3::ComponentMax(high, p);
        }
        const Vector3 grown = high - low;
        engine.SetBoxSize(collider, grown);
        engine.SetBoxCenter(collider, low + grown * 0.5F);
    }
    engine.SetTrigger(collider, true);
}

// --- Container and the control interface ------------------------------------------

void ControlBase::set_Container(IControlContainer* value)
{
    GameObject* textOwner = TextGameObject();
    if (container != nullptr && textOwner != nullptr)
        container->RemoveChild(textOwner);
    if (value != nullptr && textOwner != nullptr)
        value->AddChild(textOwner);
    container = value;
}

bool ControlBase::AcceptContainer(IControlContainer* candidate)
{
    ControlEngine& engine = GetControlEngine();
    Transform* target = nullptr;
    if (auto* control = dynamic_cast<IUIObject*>(candidate))
        target = control->get_transform();
    else if (auto* component = dynamic_cast<DurnexBehaviour*>(candidate))
        target = engine.TransformOf(*component);
    Transform* current = engine.Parent(engine.TransformOf(*this));
    if (current == nullptr || target == nullptr)
        return false;
    while (current != target)
    {
        // A nearer container keeps the control for itself.
        if (engine.HasContainerOn(current))
            return false;
        current = engine.Parent(current);
        if (current == nullptr)
            return false;
    }
    set_Container(candidate);
    return true;
}

GameObject* ControlBase::get_gameObject()
{
    return GetControlEngine().GameObjectOf(*this);
}

Transform* ControlBase::get_transform()
{
    return GetControlEngine().TransformOf(*this);
}

std::string ControlBase::get_name()
{
    return GetControlEngine().ObjectName(*this);
}

void ControlBase::OnInputRef(POINTER_INFO& ptr)
{
    if (container == nullptr)
        return;
    ptr.passedUp = true;
    IUIObject* parent = dynamic_cast<IUIObject*>(container);
    // A list entry that holds controls reaches the interface along two paths.
    if (parent == nullptr)
        parent = dynamic_cast<IUIListObject*>(container);
    if (parent != nullptr)
        parent->OnInput(ptr);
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
    if (label == KitLiterals::kKeepTextMarker)
        return;
    if (label.empty() && !Live(textObject))
        return;
    set_Text(label);
}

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
    if (hadText || !Live(textObject) || !GetControlEngine().IsPlaying())
        return;
    GameObject* textOwner = TextGameObject();
    for (TransitionGroup* list : lists)
        if (list != nullptr)
            for (const std::shared_ptr<KitoTransition>& transition : list->list)
                if (transition != nullptr)
                    transition->AddAffectedObject(textOwner);
}

// --- Drag and drop -------------------------------------------------------------------

void ControlBase::set_DragLift(float value)
{
    dragLift = value;
    if (!dragDropHandler->get_IsDragging() || !UIManager::Exists())
        return;
    POINTER_INFO ptr;
    if (UIManager::get_instance()->GetPointerFor(this, ptr))
        FollowPointer(ptr);
}

// --- Copying -------------------------------------------------------------------------

void ControlBase::CopyWithFlags(IUIObject* source, int32_t flags)
{
    auto* other = dynamic_cast<ControlBase*>(source);
    if (other == nullptr || other == this)
        return;
    ControlEngine& engine = GetControlEngine();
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
        if (!Live(textObject) && Live(other->textObject))
        {
            // The clone is this control's text from now on: otherwise the
            // text set next would make a second one beside it.
            textObject = engine.CloneTextObject(*other->textObject, *this);
            if (textObject != nullptr)
                textObject->set_Parent(this);
        }
        set_Text(other->text);
    }
    if ((flags & kCopyVisuals) != 0 && Live(collider) && Live(other->collider))
    {
        const ColliderShape shape = engine.ShapeOf(collider);
        if (shape == engine.ShapeOf(other->collider) && shape != ColliderShape::Other)
            engine.CopyShape(other->collider, collider);
        engine.SetTrigger(collider, engine.IsTrigger(other->collider));
    }
    if ((flags & kCopyHandlers) != 0)
    {
        inputDelegate = other->inputDelegate;
        changeDelegate = other->changeDelegate;
    }
    if ((flags & kCopyStatus) != 0)
    {
        set_Container(other->container);
        if (engine.IsPlaying())
            set_isUsable(other->get_isUsable());
    }
}

// --- Edit-time snapshot ------------------------------------------------------------

void ControlBase::CaptureSnapshot()
{
    if (GetControlEngine().IsPlaying())
        return;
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
    text = control.text;
    textDepthOffset = control.textDepthOffset;
}

bool ControlBaseSnapshot::HasChanged(ControlBase& control)
{
    if (control.text != text)
    {
        control.set_Text(control.text);
        return true;
    }
    if (control.textDepthOffset == textDepthOffset)
        return false;
    if (control.textObject != nullptr)
    {
        control.textObject->depthOffset = control.textDepthOffset;
        control.textObject->RebuildMesh();
    }
    return true;
}

// --- Scenes ------------------------------------------------------------------------

void ControlBase::SaveControlFields()
{
    savedText = text.empty() ? Durnex::Ref<System::String>() : Durnex::NewString(text.c_str());
}

void ControlBase::LoadControlFields()
{
    if (savedText.Get() != nullptr)
        text = Durnex::StringToUtf8(savedText);
    savedText = nullptr;
}
