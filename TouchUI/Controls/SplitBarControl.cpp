/*
 * Draws a bar as two complementary pieces: the control itself up to the split point and a child
 * sprite for the remainder, each with optional layers. Start clears out old parts, then lets the
 * derived class add its own through BeforeLayers, MakeOwnParts and FinishStart around the making
 * of the remainder. ApplySplit later moves the cut in all the pieces together. Size, colour,
 * hiding, clipping and container changes go to the control first or last as needed and are passed
 * on to the live parts, mostly through EachPart.
 */
#include "TouchUI/Controls/SplitBarControl.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlPartCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

void SplitBarControl::Finalize()
{
    StateAnimationList().swap(states);
    std::vector<SpriteRoot*>().swap(barLayers);
    std::vector<SpriteRoot*>().swap(remainderLayers);
    std::vector<int32_t>().swap(barLayerStates);
    std::vector<int32_t>().swap(remainderLayerStates);
    // Only the reference goes; the sprite's game object is left alone here.
    remainderSprite = nullptr;
    SpriteControlBase::Finalize();
}

void SplitBarControl::SaveBarFields()
{
    // The two layer state tables are not saved, because BuildLayerStates fills them anew at a
    // start in play mode.
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedBarLayers = ControlSceneFields::SaveSprites(barLayers);
    savedRemainderLayers = ControlSceneFields::SaveSprites(remainderLayers);
}

void SplitBarControl::LoadBarFields()
{
    LoadControlFields();
    ControlSceneFields::LoadStates(savedStates, states);
    ControlSceneFields::LoadSprites(savedBarLayers, barLayers);
    ControlSceneFields::LoadSprites(savedRemainderLayers, remainderLayers);
}

void SplitBarControl::EachPart(const std::function<void(SpriteRoot&)>& visit)
{
    // The derived class's parts come before the remainder, and a remainder that is no longer live
    // is skipped.
    EachOwnPart(visit);
    if (Live(remainderSprite))
        visit(*remainderSprite);
}

void SplitBarControl::ApplySplit(float a)
{
    // The control's cut reaches both layer groups; the remainder layers'
    // own cut comes later and wins.
    CutRight(a);
    // The two sides share the full width: at a = 0.3 the bar is cut with 0.3 and the remainder
    // with 0.7.
    if (Live(remainderSprite))
        remainderSprite->CutLeft(1.0F - a);
    for (SpriteRoot* layer : barLayers)
        if (Live(layer))
            layer->CutRight(a);
    for (SpriteRoot* layer : remainderLayers)
        if (Live(layer))
            layer->CutLeft(1.0F - a);
}

// --- Start -----------------------------------------------------------------------

void SplitBarControl::Start()
{
    if (started)
        return;
    SpriteControlBase::Start();
    // Parts still attached from before this start are destroyed, then both kinds of pointer are
    // cleared, so the new parts do not end up beside old ones.
    EachPart([](SpriteRoot& part) { ControlPartCalls::DestroyObjectOf(part); });
    ForgetOwnParts();
    remainderSprite = nullptr;
    // Holds the addresses of the member vectors, so later changes to the layers are seen through
    // it. The bar's group is 0 and the remainder's is 1.
    layerGroups.assign({&barLayers, &remainderLayers});
    if (ControlScriptCalls::IsPlaying())
    {
        // The order matters: the derived class computes its fractions first, the parts are made
        // next, and FinishStart comes last because setting a value cuts parts that must exist by
        // then.
        BeforeLayers();
        BuildLayerStates(barLayers, barLayerStates, KitLiterals::kBarLayerStateNames[0]);
        BuildLayerStates(remainderLayers, remainderLayerStates, KitLiterals::kBarLayerStateNames[1]);
        MakeOwnParts();
        if (!noRemainderSprite)
            MakeRemainder();
        // A container set before the start could not be given these parts, as they did not exist
        // yet.
        if (container != nullptr)
            AddPartsTo(container);
        FinishStart();
    }
    if (batched && hidden)
        Hide(true);
}

// Fills a table that runs parallel to the layers, with -1 where a layer has no state of that name.
// For layers A, null and B, where just B has it at index 2, the table is -1, -1, 2.
void SplitBarControl::BuildLayerStates(std::vector<SpriteRoot*>& layers, std::vector<int32_t>& table, const char* stateName)
{
    table.assign(layers.size(), -1);
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i] == nullptr)
        {
            // An empty slot is reported but keeps its place, so the indexes of table and layers
            // still match.
            ControlScriptCalls::LogError(std::string(KitLiterals::kBarNullLayerBefore) + get_name() + KitLiterals::kBarNullLayerAfter);
            continue;
        }
        auto* layerStates = dynamic_cast<SpriteBase*>(layers[i]);
        table[i] = layerStates != nullptr ? layerStates->FindStateIndex(stateName) : -1;
        // An index other than -1 implies the cast succeeded, so the pointer is not null here.
        if (table[i] != -1)
            layerStates->SetState(table[i]);
    }
}

void SplitBarControl::ShareSpriteSettings(SpriteRoot& part, int32_t order)
{
    if (batched)
    {
        // A batched part joins the control's own manager, which must be set on it before it is
        // registered. With no live manager the error is logged and the part is left unbatched.
        if (SpriteScriptCalls::IsLive(manager))
        {
            part.manager = manager;
            part.set_batched(true);
            manager->AddSprite(&part);
            part.set_drawOrder(order);
        }
        else
            ControlScriptCalls::LogError(std::string(KitLiterals::kBarWithoutManagerBefore) + get_name() +
                                        KitLiterals::kBarWithoutManagerAfter);
    }
    else if (SpriteScriptCalls::IsLive(meshRenderer))
        part.SetMaterial(SpriteScriptCalls::RendererSharedMaterial(meshRenderer));
}

void SplitBarControl::CopyStateInto(StateSprite& sprite, int32_t stateIndex)
{
    // A negative index turns into a huge unsigned number, so the one range check below refuses it
    // too.
    const size_t index = static_cast<size_t>(stateIndex);
    if (index >= states.size() || states[index] == nullptr || states[index]->frames.empty())
        return;
    // The sprite ends up with a single state, so whichever one was copied is shown as state 0.
    // When there is nothing to copy, the early return leaves its states untouched.
    sprite.states.clear();
    sprite.states.push_back(std::make_unique<StateAnimation>());
    sprite.states.back()->CopyFrom(states[index].get());
    sprite.BuildAnimations();
    sprite.SetState(0);
}

void SplitBarControl::MakeRemainder()
{
    SpriteRoot* made = ControlPartCalls::CreateChildSprite(*this, ControlScriptCalls::ObjectName(*this) + KitLiterals::kRemainderObjectSuffix,
                                                          Vector3{0.0F, 0.0F, 0.0F}, "StateSprite");
    remainderSprite = dynamic_cast<StateSprite*>(made);
    // Also covers a child that was made but is not a StateSprite.
    if (remainderSprite == nullptr)
        return;
    StateSprite& part = *remainderSprite;
    part.set_plane(plane);
    part.sizeFromFrame = sizeFromFrame;
    part.pixelPerfect = pixelPerfect;
    part.persistent = persistent;
    part.exemptFromClipping = exemptFromClipping;
    part.edgeInset = edgeInset;
    ShareSpriteSettings(part, drawOrder);
    part.SetColor(color);
    part.SetAnchor(anchor);
    // With no live renderer to borrow from, the part is configured with a null material.
    Material* material = SpriteScriptCalls::IsLive(meshRenderer) ? SpriteScriptCalls::RendererSharedMaterial(meshRenderer) : nullptr;
    part.Configure(material, width, height);
    // State 1 is the remainder's look; state 0 is the bar's own, as ResetUVs uses it.
    CopyStateInto(part, 1);
    part.AttachCamera(viewCamera.Get());
    if (hidden)
        part.Hide(true);
}

void SplitBarControl::AddPartsTo(IControlContainer* to)
{
    EachPart([&](SpriteRoot& part) { to->AddChild(ControlScriptCalls::GameObjectOf(part)); });
}

// --- What the parts follow ---------------------------------------------------------

void SplitBarControl::SetSize(float w, float h)
{
    SpriteControlBase::SetSize(w, h);
    if (Live(remainderSprite))
        remainderSprite->SetSize(w, h);
}

void SplitBarControl::ResetUVs()
{
    // The frame is taken before the base call, so that the base works from the first frame of
    // state 0. Any missing link in the chain leaves the current frame data in place.
    if (!states.empty() && states[0] != nullptr && !states[0]->frames.empty() && states[0]->frames[0] != nullptr)
        frameData = states[0]->frames[0]->ToStruct();
    SpriteControlBase::ResetUVs();
}

void SplitBarControl::Hide(bool hide)
{
    SpriteControlBase::Hide(hide);
    // Parts are separate objects and do not follow the control by themselves, so the change is
    // handed on to each.
    EachPart([&](SpriteRoot& part) { part.Hide(hide); });
}

void SplitBarControl::SetColor(Color c)
{
    SpriteControlBase::SetColor(c);
    EachPart([&](SpriteRoot& part) { part.SetColor(c); });
}

void SplitBarControl::RemoveClipping()
{
    // The exemption covers the parts as well: none of them is told when the control is exempt.
    if (exemptFromClipping)
        return;
    SpriteControlBase::RemoveClipping();
    EachPart([&](SpriteRoot& part) { part.RemoveClipping(); });
}

void SplitBarControl::set_ClipOn(bool value)
{
    if (exemptFromClipping)
        return;
    SpriteControlBase::set_ClipOn(value);
    EachPart([&](SpriteRoot& part) { part.set_ClipOn(value); });
}

void SplitBarControl::set_ClipArea(Rect3D r)
{
    if (exemptFromClipping)
        return;
    SpriteControlBase::set_ClipArea(r);
    EachPart([&](SpriteRoot& part) { part.set_ClipArea(r); });
}

void SplitBarControl::set_Container(IControlContainer* value)
{
    // Setting the same container again must not remove and re-add the parts.
    if (value != container)
    {
        EachPart([&](SpriteRoot& part) {
            // Still the old container here, because the base call that takes the new value comes
            // after this loop.
            if (container != nullptr)
                container->RemoveChild(ControlScriptCalls::GameObjectOf(part));
            if (value != nullptr)
                value->AddChild(ControlScriptCalls::GameObjectOf(part));
        });
    }
    SpriteControlBase::set_Container(value);
}
