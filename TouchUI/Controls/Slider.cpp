/*
 * Keeps a value, the knob's place and the bar's split point in step. A value set by code or by a
 * press on the bar goes through set_Value, which moves the split and the knob and then tells the
 * target script and the callbacks. A drag comes the other way: the knob has already moved itself
 * and reports through OnKnobMoved, which leaves its position alone. The base class's Start drives
 * the set-up: BeforeLayers works out the split fractions, MakeOwnParts builds the knob from the
 * slider's settings, and FinishStart applies the default value.
 */
#include "TouchUI/Controls/Slider.h"
#include <algorithm>
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlPartCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Controls/SliderKnob.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Per knob state (normal, over, active), the states its transitions come
// from, as a button's lists have them.
constexpr int32_t kKnobSources[3][3] = {{1, 2, 3}, {0, 2, -1}, {0, 1, -1}};
} // namespace

// The knob's transition lists sit two places up in the slider's array. Knob state 0 fills
// transitions[2] with the names numbered 1, 2 and 3; state 1 fills transitions[3] with 0 and 2,
// its -1 being skipped as padding.
Slider::Slider()
{
    for (const char* name : KitLiterals::kSliderStateNames)
    {
        states.push_back(std::make_unique<StateAnimation>(name));
        states.back()->framesPerSecond = 15.0F;
    }
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t source : kKnobSources[s])
            if (source >= 0)
                transitions[static_cast<size_t>(s + 2)].list.push_back(
                    std::make_shared<KitoTransition>(KitLiterals::kButtonTransitionNames[source]));
}

void Slider::SetDefaults()
{
    SpriteControlBase::SetDefaults();
    knobOffset = Vector3{0.0F, 0.0F, -0.1F};
}

void Slider::ctor()
{
    SetDefaults();
    SpriteControlBase::ctor();
    knobOffset = Vector3{0.0F, 0.0F, -0.1F};
}

void Slider::Finalize()
{
    // Swapping with an empty temporary gives the storage back, which clear() need not do.
    std::string().swap(invokeMethod);
    for (TransitionGroup& group : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(group.list);
    std::vector<SpriteRoot*>().swap(knobLayers);
    // The pointer is just dropped; the knob's game object is not destroyed here.
    knob = nullptr;
    SplitBarControl::Finalize();
}

Slider* Slider::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<Slider*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "Slider"));
}

Slider* Slider::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<Slider*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "Slider"));
}

void Slider::Awake()
{
    SplitBarControl::Awake();
    value = defaultValue;
}

// --- Scenes ------------------------------------------------------------------------

void Slider::OnBeforeSerialize()
{
    SaveBarFields();
    savedTransitions = ControlSceneFields::SaveGroups(transitions.size(), [this](size_t i) -> TransitionGroup& { return transitions[i]; });
    savedKnobLayers = ControlSceneFields::SaveSprites(knobLayers);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
}

void Slider::OnAfterDeserialize()
{
    LoadBarFields();
    // A saved group beyond the array gets null instead of an address past its end.
    ControlSceneFields::LoadGroups(savedTransitions,
                                   [this](size_t i) { return i < transitions.size() ? &transitions[i] : nullptr; });
    ControlSceneFields::LoadSprites(savedKnobLayers, knobLayers);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
}

// --- Value -------------------------------------------------------------------------

void Slider::set_Value(float v)
{
    const float old = value;
    value = ClampValue(v);
    // Before the start there is no knob to move, so the value is kept as the default that
    // FinishStart applies later.
    if (!started)
        defaultValue = value;
    // Setting the same value again moves nothing and tells nobody.
    if (value != old)
        UpdateValue();
}

void Slider::UpdateValue()
{
    // A knob the game destroyed counts as none: the engine would raise on
    // it at every change of the value.
    if (!Live(knob))
        return;
    // The split follows the knob's centre between the insets. With width 200 and inset 20,
    // endFraction is 0.1 and travelFraction 0.8, so value 0.25 splits the bar at 0.1 + 0.25 * 0.8
    // = 0.3.
    ApplySplit(endFraction + value * travelFraction);
    knob->SetValue(value);
    Tell();
}

void Slider::OnKnobMoved(float fraction)
{
    // Every drag step tells, also when the knob is held at an end.
    value = fraction;
    // The knob is not placed again: it has already moved, within its travel, before reporting.
    ApplySplit(endFraction + fraction * travelFraction);
    Tell();
}

void Slider::Tell()
{
    if (Live(invokeTarget))
        ControlScriptCalls::Invoke(*invokeTarget, invokeMethod, 0.0F);
    changeDelegate.Invoke(this);
}

// The x is the bar's left edge plus the inset, and the y its middle, both measured from the
// anchor. With width 200, inset 20 and anchor 4 the knob rests at x = 20 - 100 = -80; its travel
// of 160 then ends at +80, the same inset from the right edge. An anchor outside 0 to 9 gives the
// origin.
Vector3 Slider::ComputeKnobStartPosition()
{
    const float w = width;
    const float h = height;
    const float e = endInset;
    switch (static_cast<int32_t>(anchor))
    {
    case 0: return Vector3{e, -h / 2.0F, 0.0F};
    case 1: return Vector3{e - w / 2.0F, -h / 2.0F, 0.0F};
    case 2: return Vector3{e - w, -h / 2.0F, 0.0F};
    case 3: return Vector3{e, 0.0F, 0.0F};
    case 4: return Vector3{e - w / 2.0F, 0.0F, 0.0F};
    case 5: return Vector3{e - w, 0.0F, 0.0F};
    case 6: return Vector3{e, h / 2.0F, 0.0F};
    case 7: return Vector3{e - w / 2.0F, h / 2.0F, 0.0F};
    case 8: return Vector3{e - w, h / 2.0F, 0.0F};
    case 9: return Vector3{e - w / 2.0F, 0.0F, 0.0F};
    default: return Vector3{0.0F, 0.0F, 0.0F};
    }
}

// --- Input -------------------------------------------------------------------------

void Slider::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    SpriteControlBase::OnInputRef(ptr);
    // A knob destroyed on its own leaves a bar without one.
    if (deleted || knob == nullptr || knob->deleted || ptr.eventKind != InputEvent::Press)
        return;
    // The hit point is in the knob's parent space, the same space as restPosition. At rest -80 and
    // travel 160, a press at x = 0 gives (0 + 80) / 160 = 0.5.
    const Vector3 hit = knob->LocalHitPoint(ptr.ray);
    // A knob without travel keeps the value where it is.
    if (knob->travelLength != 0.0F)
        set_Value((hit.x - knob->restPosition.x) / knob->travelLength);
    // The rest of the press drags the knob.
    if (UIManager::Exists())
        UIManager::get_instance()->ForgetPointerTarget(this, knob);
    // The knob needs the press itself, because it notes there the point from which the next drag
    // step is measured.
    knob->OnInputRef(ptr);
}

void Slider::SetInputDelegate(InputDelegate::Entry d)
{
    if (Live(knob))
        knob->SetInputDelegate(d);
    SplitBarControl::SetInputDelegate(d);
}

void Slider::AddInputDelegate(InputDelegate::Entry d)
{
    if (Live(knob))
        knob->AddInputDelegate(d);
    SplitBarControl::AddInputDelegate(d);
}

void Slider::RemoveInputDelegate(InputDelegate::Entry d)
{
    if (Live(knob))
        knob->RemoveInputDelegate(d);
    SplitBarControl::RemoveInputDelegate(d);
}

void Slider::set_isUsable(bool v)
{
    usable = v;
    // Start makes the knob if it is still to come; MakeOwnParts does not pass the usable flag on,
    // so it has to be set on the knob afterwards.
    Start();
    if (Live(knob))
        knob->set_isUsable(v);
}

TransitionGroup* Slider::GetTransitions(int32_t index)
{
    return index >= 0 && index < kTransitionCount ? &transitions[static_cast<size_t>(index)] : nullptr;
}

std::vector<TransitionGroup*> Slider::get_Transitions()
{
    // The pointers lead into the slider's own array and hold no longer than the slider does.
    std::vector<TransitionGroup*> all;
    for (TransitionGroup& group : transitions)
        all.push_back(&group);
    return all;
}

// --- Size and parts ----------------------------------------------------------------

void Slider::SetSize(float w, float h)
{
    // The base goes first, since ComputeKnobStartPosition reads the width and height.
    SplitBarControl::SetSize(w, h);
    if (!Live(knob))
        return;
    knob->restPosition = ComputeKnobStartPosition();
    knob->travelLength = w - 2.0F * endInset;
    // Puts the knob back at the unchanged value along the new travel, without telling the
    // listeners.
    knob->SetValue(value);
}

void Slider::EachOwnPart(const std::function<void(SpriteRoot&)>& visit)
{
    if (Live(knob))
        visit(*knob);
}

void Slider::BeforeLayers()
{
    // A bar of no width has no ends to leave out.
    endFraction = width != 0.0F ? endInset / width : 0.0F;
    // Both insets come off the full width: an end fraction of 0.1 leaves 0.8 for the travel.
    travelFraction = 1.0F - 2.0F * endFraction;
}

void Slider::MakeOwnParts()
{
    SpriteRoot* made = ControlPartCalls::CreateChildSprite(*this, ControlScriptCalls::ObjectName(*this) + KitLiterals::kKnobObjectSuffix,
                                                          ComputeKnobStartPosition(), "SliderKnob");
    knob = dynamic_cast<SliderKnob*>(made);
    // Without a knob the slider still starts, but UpdateValue then neither splits the bar nor
    // tells anyone.
    if (knob == nullptr)
        return;
    knob->set_plane(plane);
    knob->SetOffset(knobOffset);
    knob->persistent = persistent;
    knob->edgeInset = edgeInset;
    // One above the order the remainder gets, so that a batched knob draws over the bar.
    ShareSpriteSettings(*knob, drawOrder + 1);
    if (batched && SpriteScriptCalls::IsLive(manager))
    {
        knob->ShowState(kButtonActive);
        knob->ShowState(kButtonNormal);
    }
    if (pixelPerfect)
        knob->pixelPerfect = true;
    else
        knob->SetSize(knobSize.x, knobSize.y);
    knob->exemptFromClipping = exemptFromClipping;
    knob->SetColor(color);
    knob->slider = this;
    knob->travelLength = width - 2.0F * endInset;
    knob->inputDelegate = inputDelegate;
    // The lists are copied but their entries are shared pointers, so slider and knob refer to the
    // same transition objects.
    for (int32_t s = 0; s < 3; ++s)
        knob->transitions[static_cast<size_t>(s)].list = transitions[static_cast<size_t>(s + 2)].list;
    knob->layers = knobLayers;
    // Hung under the knob, the layers move with it.
    for (SpriteRoot* layer : knobLayers)
        if (Live(layer))
            layer->get_transform()->set_parentTransform(knob->get_transform());
    for (int32_t s = 0; s < Button::kStateCount; ++s)
    {
        // The first two slider states belong to the bar and its remainder, so knob state s reads
        // slider state s + 2. Where either list is too short, the knob keeps its own state.
        const size_t from = static_cast<size_t>(s + 2);
        if (from < states.size() && states[from] != nullptr && static_cast<size_t>(s) < knob->states.size())
            knob->states[static_cast<size_t>(s)]->CopyFrom(states[from].get());
    }
    // Comes after the states are copied, as the animations are built from them.
    knob->BuildAnimations();
    knob->PrepareSprite();
    knob->AttachCamera(viewCamera.Get());
    if (hidden)
        knob->Hide(true);
    knob->sizeFromFrame = sizeFromFrame;
}

void Slider::FinishStart()
{
    SetState(0);
    // From an impossible value, so the first assignment always applies.
    value = -1.0F;
    // Places the knob and the split, and so also tells the listeners once during the start.
    set_Value(defaultValue);
}

// --- Copying -------------------------------------------------------------------------

void Slider::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void Slider::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<Slider*>(source);
    // A source of another class gives just what the base copy took.
    if (other == nullptr)
        return;
    if ((flags & kCopyHandlers) != 0)
    {
        invokeTarget = other->invokeTarget;
        invokeMethod = other->invokeMethod;
    }
    if ((flags & kCopyOptions) != 0)
    {
        defaultValue = other->defaultValue;
        endInset = other->endInset;
        knobOffset = other->knobOffset;
        knobSize = other->knobSize;
    }
    // The knob and the remainder are made in play mode only, so there are no parts to copy into
    // outside it.
    if ((flags & kCopyVisuals) != 0 && ControlScriptCalls::IsPlaying())
    {
        if (Live(remainderSprite) && other->remainderSprite != nullptr)
            remainderSprite->Copy(other->remainderSprite);
        if (Live(knob) && other->knob != nullptr)
            knob->Copy(other->knob);
        endFraction = other->endFraction;
        travelFraction = other->travelFraction;
    }
    // Last, so the split uses the fractions copied above. On a slider not yet started this also
    // replaces the default value copied with the options.
    if ((flags & kCopyStatus) != 0)
        set_Value(other->value);
}
