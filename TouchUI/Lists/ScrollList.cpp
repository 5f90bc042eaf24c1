/*
 * Lays entries out along one axis under a child object, the mover, and scrolls by shifting that
 * child while the entries keep their places. Drags, the wheel, the slider, coasting and glides end
 * in ApplyScrollPosition, which turns a position into a mover offset, clips again and updates the
 * slider. Added entries wait in newItems until a layout pass places them; a full pass also renews
 * the indices that clipping relies on. Awake has to run before Start, and Start before an entry is
 * parented; EnsureStarted sees to both. Entries can be destroyed from outside, so the passes ask
 * IsGone before moving one.
 */
#include "TouchUI/Lists/ScrollList.h"
#include <algorithm>
#include <limits>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/TweenKinds.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Input/UIManager.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Lists/ListScriptCalls.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Text/BitmapText.h"

using OrvelEngine::Vector2;
using OrvelEngine::Vector3;

namespace
{
const char kMoverName[] = "Scroll Mover";

// A NaN fails both comparisons and comes back as it is; ApplyScrollPosition then refuses it as not
// finite.
float Clamp01(float v)
{
    return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v);
}
// The engine's own near-equality with zero: only values about the size of
// the smallest normal float count as no movement.
bool NearlyZero(float v)
{
    return OrvelEngine::Mathf::NearlyEqual(v, 0.0F);
}
} // namespace

ScrollList::ScrollList(OrvelEngine::Transform* ownTransform, OrvelEngine::GameObject* ownObject, std::string name)
    : m_Transform(ownTransform), m_Object(ownObject), m_Name(std::move(name))
{
}

ScrollList* ScrollList::Create(const std::string& name, Vector3 position)
{
    return dynamic_cast<ScrollList*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "ScrollList"));
}

ScrollList* ScrollList::Create(const std::string& name, Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<ScrollList*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "ScrollList"));
}

// ---- wake-up, start, per frame -------------------------------------------

void ScrollList::OnBeforeSerialize()
{
    savedSlider = ControlSceneFields::SaveRef(slider);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
    savedViewCamera = ControlSceneFields::SaveRef(viewCamera);
    savedSpriteManager = ControlSceneFields::SaveRef(spriteManager);
    savedPresetItems = Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>::New(static_cast<int32_t>(presetItems.size()));
    for (size_t i = 0; i < presetItems.size(); ++i)
        (*savedPresetItems)[static_cast<int32_t>(i)] = Durnex::Ref<OrvelEngine::GameObject>(presetItems[i]);
    savedItemPrefabs = Durnex::Array<Durnex::Ref<ItemPrefabRecord>>::New(static_cast<int32_t>(itemPrefabs.size()));
    for (size_t i = 0; i < itemPrefabs.size(); ++i)
    {
        // Each entry gets a fresh record, even one with no item, because a missing item has a
        // meaning: AddStartItems then uses the first entry's prefab.
        Durnex::Ref<ItemPrefabRecord> record = Durnex::New<ItemPrefabRecord>();
        record->item = Durnex::Ref<OrvelEngine::GameObject>(itemPrefabs[i].item);
        record->itemText = ControlSceneFields::SaveString(itemPrefabs[i].itemText);
        (*savedItemPrefabs)[static_cast<int32_t>(i)] = record;
    }
}

void ScrollList::OnAfterDeserialize()
{
    ControlSceneFields::LoadRef(savedSlider, slider);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
    ControlSceneFields::LoadRef(savedViewCamera, viewCamera);
    ControlSceneFields::LoadRef(savedSpriteManager, spriteManager);
    if (const auto* saved = savedPresetItems.Get())
    {
        presetItems.clear();
        for (int32_t i = 0; i < saved->Length(); ++i)
            presetItems.push_back((*saved)[i].Get());
    }
    savedPresetItems = nullptr;
    if (const auto* saved = savedItemPrefabs.Get())
    {
        itemPrefabs.clear();
        // Null records are dropped here, so the vector can be shorter than the array, unlike the
        // preset items, which keep their empty slots.
        for (int32_t i = 0; i < saved->Length(); ++i)
            if (ItemPrefabRecord* record = (*saved)[i].Get())
            {
                ItemPrefabEntry entry;
                entry.item = record->item.Get();
                ControlSceneFields::LoadString(record->itemText, entry.itemText);
                itemPrefabs.push_back(entry);
            }
    }
    savedItemPrefabs = nullptr;
}

void ScrollList::Finalize()
{
    std::vector<IUIListObject*>().swap(items);
    std::vector<IUIListObject*>().swap(visibleItems);
    std::vector<IUIListObject*>().swap(nextVisibleItems);
    std::vector<IUIListObject*>().swap(newItems);
    std::vector<IUIListObject*>().swap(itemsToDelete);
    std::vector<KitoAnimation*>().swap(runningEases);
    std::vector<uint32_t>().swap(m_EaseStarts);
    std::vector<OrvelEngine::GameObject*>().swap(presetItems);
    std::vector<ItemPrefabEntry>().swap(itemPrefabs);
    std::string().swap(invokeMethod);
    std::string().swap(m_Name);
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    itemSettledDelegate = ItemSettledDelegate();
    dragDropDelegate = DragDropDelegate();
    OrvelEngine::DurnexBehaviour::Finalize();
}

void ScrollList::Awake()
{
    if (awakened)
        return;
    awakened = true;
    if (m_Transform == nullptr)
    {
        // A component: the list lives on its owner.
        m_IsComponent = true;
        m_Transform = OrvelEngine::Component::get_transform().Get();
        m_Object = get_ownerGameObject().Get();
        if (m_Object != nullptr)
            m_Name = Durnex::StringToUtf8(m_Object->get_name());
    }
    scrollPosition = direction == Reverse ? 1.0F : 0.0F;
    autoScrollEasing = KitoAnimation::GetInterpolator(settleEasing);
    // The share of a new velocity sample in the running average: an interval of 0.0225 gives 0.5,
    // and one of 0.045 or more gives 1 after the clamp in Update.
    velocitySmoothing = velocitySampleInterval / 0.045F;
}

void ScrollList::Start()
{
    if (started)
        return;
    // Set before the work below, because adding the start items calls EnsureStarted, which would
    // otherwise enter Start again.
    started = true;
    if (mover == nullptr)
        mover = ListScriptCalls::CreateChild(m_Transform, kMoverName);
    ApplyCameraAndSizes();
    lastFrameTime = OrvelEngine::Time::get_realtimeSinceStartup();
    // The pose is cached together with the first clip rectangle, so CheckOwnTransform rebuilds it
    // only after a real change.
    ListScriptCalls::WorldPose(m_Transform, cachedPosition, cachedRotation, cachedScale);
    UpdateClipRect();
    // A bar the game destroyed counts as none here and below: the engine
    // raises on it, and every scroll would end there.
    if (KitScriptApi::IsLive(slider))
    {
        slider->AddChangeDelegate({this, &ScrollList::OnSliderChanged});
        slider->AddInputDelegate({this, &ScrollList::OnSliderInput});
    }
    // A box already on the object is kept as it is; a new one is made only for a list that scrolls
    // by drag.
    listCollider = ListScriptCalls::FindBox(m_Object);
    if (listCollider == nullptr && scrollByDrag)
        FitListCollider();
    AddStartItems();
    if (m_IsComponent && UIManager::Exists())
        managerDragThreshold = UIManager::get_instance()->dragThreshold;
    // NaN marks a threshold that was not set. Zero is a valid setting, by which the smallest
    // movement ends a tap.
    if (std::isnan(dragThreshold))
        dragThreshold = managerDragThreshold;
}

// The scene's items, then the prefabs' copies; the first frame lays them
// all out in one pass.
void ScrollList::AddStartItems()
{
    // With this off, InsertItem queues the items and RunPendingLayout handles them together,
    // instead of one layout pass per item.
    bool atOnce = layOutAtOnce;
    layOutAtOnce = false;
    for (OrvelEngine::GameObject* object : presetItems)
        if (object != nullptr)
            AddItem(object);
    // Copied first: making an item may run scripts that change the settings.
    std::vector<ItemPrefabEntry> prefabs = itemPrefabs;
    for (const ItemPrefabEntry& entry : prefabs)
    {
        // An entry without a prefab borrows the first entry's, so a list of texts needs to name
        // its prefab once; if the first has none either, the entry is skipped.
        OrvelEngine::GameObject* prefab = entry.item != nullptr ? entry.item : prefabs.front().item;
        if (prefab == nullptr)
            continue;
        CreateItem(prefab, Count(), entry.itemText.empty() ? nullptr : &entry.itemText, false);
    }
    layOutAtOnce = atOnce;
}

void ScrollList::OnDisable()
{
    if (!KitScriptApi::IsPlaying())
        return;
    if (AnimationRunner::Exists())
    {
        AnimationRunner::Stop(m_Object);
        AnimationRunner::Stop(static_cast<OrvelEngine::DurnexBehaviour*>(this));
    }
    if (releasePointerOnDisable && UIManager::Exists())
        if (UIManager* manager = UIManager::get_instance())
            manager->ForgetPointerTarget(this);
}

void ScrollList::OnDestroy()
{
    // Raised first, so a callback set off by the steps below finds the list closed to input, drags
    // and releases.
    destroyed = true;
    // Glides still running would report to a list that is gone, and the
    // input lock they hold would never be given back.
    StopRunningEases();
    if (!KitScriptApi::IsLive(slider) || !started)
        return;
    slider->RemoveChangeDelegate({this, &ScrollList::OnSliderChanged});
    slider->RemoveInputDelegate({this, &ScrollList::OnSliderInput});
}

void ScrollList::EnsureStarted()
{
    if (!awakened)
        Awake();
    if (!started)
        Start();
}

void ScrollList::RunPendingLayout()
{
    if (newItems.empty())
        return;
    // Items appended at the end disturb no other, so just they are placed; an insertion in the
    // middle or an eased change moves the rest and needs the full pass.
    if (itemsInsertedMidList || easeItemsNow)
        LayOutItems();
    else
        LayOutNewItems();
    itemsInsertedMidList = false;
    // Cleared after the pass, because PlaceItem looks items up here to decide which appear in
    // place and which glide.
    newItems.clear();
}

void ScrollList::Update()
{
    // Each running destruction takes its share of the queue this frame.
    for (int32_t jobs = m_DeleteJobs; jobs > 0; --jobs)
        if (!DeleteStep())
            --m_DeleteJobs;
    // Layout comes before the scrolling steps, so they work with the new overflow length and not
    // with one that lacks the queued items.
    RunPendingLayout();
    float now = OrvelEngine::Time::get_realtimeSinceStartup();
    frameTime = now - lastFrameTime;
    lastFrameTime = now;
    velocityTimer += frameTime;
    CheckOwnTransform();
    if (!runningEases.empty())
    {
        StepScrollCorrection();
        ClipVisibleItems();
    }

    if (!noTouch && velocityTimer >= velocitySampleInterval)
    {
        // Blends the movement since the last sample into a running speed for the release. With a
        // weight of 0.5, a drag step of 0.02 raises it from 0 to 0.01; a pointer that then rests
        // brings it to 0.005 at the next sample, since scrollDelta was reset.
        float w = Clamp01(velocitySmoothing);
        smoothedDelta = smoothedDelta + (scrollDelta - smoothedDelta) * w;
        scrollDelta = 0.0F;
        velocityTimer = std::fmod(velocityTimer, velocitySampleInterval);
    }

    if (isScrolling && noTouch && !autoScrolling)
    {
        // Coasting loses a fixed share of its speed per frame, whatever the frame time: friction
        // 0.05 takes 0.02 down to 0.019.
        scrollDelta -= scrollDelta * inertiaFriction;
        if (scrollPosition < 0.0F)
        {
            // Pulls the position back in proportion to how far it is out: at -0.1 with a frame of
            // 0.0166 seconds it gains 0.01 and stands at -0.09. The speed is cut as well, to
            // nothing once the position is a full allowance out.
            scrollPosition += scrollPosition * (frameTime / -0.166F);
            scrollDelta *= Clamp01(scrollPosition / overscrollAllowance + 1.0F);
        }
        else if (scrollPosition > 1.0F)
        {
            scrollPosition += (scrollPosition - 1.0F) * (frameTime / -0.166F);
            scrollDelta *= Clamp01(1.0F - (scrollPosition - 1.0F) / overscrollAllowance);
        }
        // Such a small step counts as stopped. The pull above only approaches 0, so a remainder
        // just below it is cut to 0 here; otherwise the stop test below would keep failing. At the
        // other end that test allows 0.001 of slack for the same reason.
        if (std::fabs(scrollDelta) < 0.0001F)
        {
            scrollDelta = 0.0F;
            if (scrollPosition > -0.0001F && scrollPosition < 0.0001F)
                scrollPosition = Clamp01(scrollPosition);
        }
        ApplyScrollPosition(scrollPosition + scrollDelta);
        if (scrollPosition >= 0.0F && scrollPosition <= 1.001F && scrollDelta == 0.0F)
            isScrolling = false;
        return;
    }
    if (autoScrolling)
    {
        autoScrollTime += frameTime;
        // Ends on the exact target and not on the curve's last value; with a duration of zero this
        // happens on the first update and the curve is not evaluated.
        if (autoScrollTime >= autoScrollDuration)
        {
            autoScrolling = false;
            ApplyScrollPosition(autoScrollTarget);
        }
        else
            ApplyScrollPosition(autoScrollEasing(autoScrollTime, autoScrollStart, autoScrollDelta, autoScrollDuration));
    }
}

// ---- layout ----------------------------------------------------------------

// An edge that is not a finite number (a damaged size) counts as the
// item's origin, so the item takes no room and the others keep theirs.
namespace
{
Vector2 FiniteEdge(Vector2 edge)
{
    return Vector2{std::isfinite(edge.x) ? edge.x : 0.0F, std::isfinite(edge.y) ? edge.y : 0.0F};
}
} // namespace

Vector2 ScrollList::TopLeftOf(IUIListObject* item)
{
    return FiniteEdge(item->GetTopLeftExtent());
}

Vector2 ScrollList::BottomRightOf(IUIListObject* item)
{
    return FiniteEdge(item->GetBottomRightExtent());
}

// Puts the item's top edge on the top of the view: in a view 10 high, an item whose top edge lies
// 1 above its origin is placed at 4.
float ScrollList::AlignTop(IUIListObject* item)
{
    return worldViewSize.y * 0.5F - TopLeftOf(item).y;
}
float ScrollList::AlignCenter(IUIListObject*)
{
    // Centres the item's origin, so an item whose extents are lopsided about it does not sit in
    // the middle by its outline.
    return 0.0F;
}
float ScrollList::AlignBottom(IUIListObject* item)
{
    return -worldViewSize.y * 0.5F - BottomRightOf(item).y;
}
float ScrollList::AlignLeft(IUIListObject* item)
{
    return -worldViewSize.x * 0.5F - TopLeftOf(item).x;
}
float ScrollList::AlignRight(IUIListObject* item)
{
    return worldViewSize.x * 0.5F - BottomRightOf(item).x;
}

void ScrollList::LayOutItems()
{
    // Old glides must end first: they would go on pulling items toward outdated targets, and
    // runningEases has to hold just the glides of this pass for the lock test below.
    StopRunningEases();
    if (orientation == Vertical)
        LayOutVertically(true);
    else
        LayOutHorizontally(true);
    UpdateContentLengthAndClip(0.0F);
    if (!runningEases.empty() && lockInputWhileEasing)
        LockInputForEases();
    easeItemsNow = false;
}

// Places the items from the extents already known, without measuring them or refitting their
// colliders. It serves removals, where the remaining items keep their size.
void ScrollList::RelayoutItems()
{
    StopRunningEases();
    if (orientation == Vertical)
        LayOutVertically(false);
    else
        LayOutHorizontally(false);
    UpdateContentLengthAndClip(0.0F);
    if (!runningEases.empty() && lockInputWhileEasing)
        LockInputForEases();
    easeItemsNow = false;
}

void ScrollList::ShowList()
{
    // The object has to be active first, because ClipVisibleItems does nothing for an inactive
    // list.
    ListScriptCalls::SetActive(m_Object, true);
    if (repositionOnActivate)
        LayOutItems();
    ClipVisibleItems();
}

void ScrollList::PlaceItem(IUIListObject* item, Vector3 target)
{
    // An item whose object is gone has no place to take: the list leaves it
    // (moving its destroyed transform raised the runtime's null-reference
    // exception out of the layout, and the items after it were not placed).
    if (IsGone(item))
        return;
    // A new item appears where it belongs; the others glide there.
    if (easeItemsNow && std::find(newItems.begin(), newItems.end(), item) == newItems.end())
    {
        AnimationDelegate done;
        done.Add({this, &ScrollList::OnEaseFinished});
        KitoAnimation* ease = Slide::Do(item->get_gameObject(), AnimationMode::To, target,
                                        KitoAnimation::GetInterpolator(relayoutEasing), AnimationDelegate(), done,
                                        relayoutEaseDuration, relayoutEaseDelay);
        if (ease != nullptr && ease->running)
        {
            runningEases.push_back(ease);
            // Pushed in step with runningEases, so the same index in both vectors gives a glide
            // and the generation it had at its start.
            m_EaseStarts.push_back(ease->generation);
            return;
        }
        // A glide that did not start: the item is placed directly.
        if (ease != nullptr)
            AnimationRunner::ReturnToPool(ease);
    }
    ListScriptCalls::SetLocalPosition(item->get_transform(), target);
}

// Walks a running edge through the items. In a forward list with a view 10 wide, no gap or padding
// at the start and spacing 1, items 2 wide centred on their origins go from edge -5 to x = -4,
// then from edge -2 to x = -1. A reversed list starts at the right and works leftward with the
// right edges.
void ScrollList::LayOutHorizontally(bool recomputeEdges)
{
    contentLength = 0.0F;
    AlignmentFunc align = alignment == LeftOrTop ? &ScrollList::AlignTop
                        : alignment == RightOrBottom ? &ScrollList::AlignBottom : &ScrollList::AlignCenter;
    float half = worldViewSize.x * 0.5F;
    bool forward = direction != Reverse;
    float edge = forward ? -half + StartGap() + worldEndPadding : half - StartGap() - worldEndPadding;
    for (size_t i = 0; i < items.size(); ++i)
    {
        IUIListObject* item = items[i];
        if (recomputeEdges)
        {
            item->ComputeEdges();
            item->UpdateCollider();
        }
        Vector2 tl = TopLeftOf(item);
        Vector2 br = BottomRightOf(item);
        float x = forward ? edge - tl.x : edge - br.x;
        PlaceItem(item, Vector3{x, (this->*align)(item), 0.0F});
        float step = worldItemSpacing + (br.x - tl.x);
        contentLength += step;
        // Renews the index from the position in the list; clipping and LayOutNewItems depend on it
        // after items were inserted or removed.
        item->SetIndex(static_cast<int32_t>(i));
        edge += forward ? step : -step;
    }
    // Each step counted a gap after its item; the last one is dropped when no space is wanted at
    // the ends, so two items 2 wide with spacing 1 measure 5.
    if (!spaceAtEnds)
        contentLength -= worldItemSpacing;
}

void ScrollList::LayOutVertically(bool recomputeEdges)
{
    contentLength = 0.0F;
    AlignmentFunc align = alignment == LeftOrTop ? &ScrollList::AlignLeft
                        : alignment == RightOrBottom ? &ScrollList::AlignRight : &ScrollList::AlignCenter;
    float half = worldViewSize.y * 0.5F;
    bool forward = direction != Reverse;
    // The y axis points up, so a forward list starts at the top and its edge falls: with a view 10
    // high, no gap or padding, centred items 2 high and spacing 1, the edge goes from 5 to 2 and
    // the items stand at 4 and 1.
    float edge = forward ? half - StartGap() - worldEndPadding : -half + StartGap() + worldEndPadding;
    for (size_t i = 0; i < items.size(); ++i)
    {
        IUIListObject* item = items[i];
        if (recomputeEdges)
        {
            item->ComputeEdges();
            item->UpdateCollider();
        }
        Vector2 tl = TopLeftOf(item);
        Vector2 br = BottomRightOf(item);
        float y = forward ? edge - tl.y : edge - br.y;
        PlaceItem(item, Vector3{(this->*align)(item), y, 0.0F});
        float step = worldItemSpacing + (tl.y - br.y);
        contentLength += step;
        item->SetIndex(static_cast<int32_t>(i));
        edge += forward ? -step : step;
    }
    if (!spaceAtEnds)
        contentLength -= worldItemSpacing;
}

// Places appended items against the one before them, without touching the rest. The queue is in
// order of insertion, so a predecessor added in the same batch has its place by the time it is
// read.
void ScrollList::LayOutNewItems()
{
    float sum = 0.0F;
    float halfW = worldViewSize.x * 0.5F;
    float halfH = worldViewSize.y * 0.5F;
    bool vertical = orientation == Vertical;
    bool forward = direction != Reverse;
    // A destroyed item has no position to read or take: the full pass
    // places the others around it.
    for (IUIListObject* entry : newItems)
    {
        int32_t idx = entry != nullptr ? entry->GetIndex() : -1;
        if (idx < 0 || idx >= Count())
            continue;
        if (IsGone(items[static_cast<size_t>(idx)]) || (idx > 0 && IsGone(items[static_cast<size_t>(idx - 1)])))
        {
            LayOutItems();
            newItems.clear();
            return;
        }
    }
    for (IUIListObject* entry : newItems)
    {
        if (entry == nullptr)
            continue;
        int32_t idx = entry->GetIndex();
        if (idx < 0 || idx >= Count())
            continue;
        IUIListObject* item = items[static_cast<size_t>(idx)];
        item->ComputeEdges();
        item->UpdateCollider();
        Vector2 tl = TopLeftOf(item);
        Vector2 br = BottomRightOf(item);
        float main;
        if (idx == 0)
        {
            if (vertical)
                main = forward ? halfH - tl.y - StartGap() - worldEndPadding : -halfH - br.y + StartGap() + worldEndPadding;
            else
                main = forward ? -halfW - tl.x + StartGap() + worldEndPadding : halfW - br.x - StartGap() - worldEndPadding;
        }
        else
        {
            // In a vertical forward list, a predecessor at y = 4 with its bottom edge at -1,
            // spacing 1 and a top edge of 1 give 4 - 1 - 1 - 1 = 1, the same place the full pass
            // finds.
            IUIListObject* previous = items[static_cast<size_t>(idx - 1)];
            Vector3 p = ListScriptCalls::LocalPosition(previous->get_transform());
            Vector2 pbr = BottomRightOf(previous);
            if (vertical)
                main = forward ? p.y + pbr.y - worldItemSpacing - tl.y : p.y - pbr.y + worldItemSpacing + tl.y;
            else
                main = forward ? p.x + pbr.x + worldItemSpacing - tl.x : p.x - pbr.x - worldItemSpacing + tl.x;
        }
        float cross;
        if (vertical)
            cross = alignment == LeftOrTop ? -halfW - tl.x : alignment == RightOrBottom ? halfW - br.x : 0.0F;
        else
            cross = alignment == LeftOrTop ? halfH - tl.y : alignment == RightOrBottom ? -halfH - br.y : 0.0F;
        sum += (vertical ? tl.y - br.y : br.x - tl.x) + (idx == 0 ? 0.0F : worldItemSpacing);
        ListScriptCalls::SetLocalPosition(item->get_transform(), vertical ? Vector3{cross, main, 0.0F} : Vector3{main, cross, 0.0F});
    }
    UpdateContentLengthAndClip(sum);
    newItems.clear();
}

// Placing the mover clips the items already; a second pass over the same
// positions would find the same run. Only an eased correction, which
// leaves the mover where it is, still needs one.
void ScrollList::UpdateContentLengthAndClip(float change)
{
    // ClipVisibleItems raises the counter on entry, even when it returns early, so an unchanged
    // count means it was not called.
    const uint32_t passes = m_ClipPasses;
    UpdateContentLength(change);
    if (m_ClipPasses == passes)
        ClipVisibleItems();
}

void ScrollList::UpdateContentLength(float change)
{
    float old = overflowLength;
    contentLength += change;
    // The length by which the content exceeds the view, and so the full travel of the mover:
    // content 30 long in a view of 10, with no padding or end space, gives 20.
    overflowLength = contentLength + (spaceAtEnds ? 2.0F * worldItemSpacing : 0.0F) + 2.0F * worldEndPadding - ViewLength();
    // A content exactly as long as the view has no scroll range: no
    // allowance and the position kept where it is.
    if (!HasOverflow())
    {
        overscrollAllowance = 0.0F;
        ApplyScrollPosition(Clamp01(scrollPosition));
        easeScrollNow = false;
        return;
    }
    // The distance a drag may go past an end, as a share of the travel. It equals half a view:
    // view 10 and overflow 20 give 0.25, which is 5 units.
    overscrollAllowance = ViewLength() / overflowLength * 0.5F;
    // Keeps the distance scrolled, not the fraction, so the visible items stay put as the list
    // grows: 0.5 of 20 is 10 units, which is 0.25 of a new overflow of 40.
    float kept = old * scrollPosition / overflowLength;
    // A list scrolled past its new end glides back to it.
    if (easeScrollNow && kept > 1.0F)
        StartScrollCorrection(kept);
    else
        ApplyScrollPosition(Clamp01(kept));
    easeScrollNow = false;
}

// Moves the mover and brings clipping and the slider in line. The position is not clamped, because
// overscroll needs values below 0 and above 1; callers that want none clamp it themselves.
void ScrollList::ApplyScrollPosition(float position)
{
    // An endless position has no place either (overflow times it would put
    // the mover nowhere).
    if (!std::isfinite(position) || mover == nullptr)
        return;
    // A length that is not a number (a damaged size) gives no travel.
    float travel = std::isfinite(overflowLength) ? std::max(overflowLength, 0.0F) * position : 0.0F;
    Vector3 at{0.0F, 0.0F, 0.0F};
    // As the position grows, the mover goes against the direction of the list, which brings later
    // items into view: overflow 20 at 0.5 lifts a vertical forward list by 10.
    if (orientation == Vertical)
        at.y = (direction == Reverse ? -1.0F : 1.0F) * travel;
    else
        at.x = (direction == Reverse ? 1.0F : -1.0F) * travel;
    ListScriptCalls::SetLocalPosition(mover, at);
    // Stored before clipping, which takes its first guess from it.
    scrollPosition = position;
    ClipVisibleItems();
    if (KitScriptApi::IsLive(slider) && overflowLength > 0.0F)
        slider->set_Value(scrollPosition);
}

// ---- clipping ----------------------------------------------------------------

void ScrollList::UpdateClipRect()
{
    // Three corners describe the view, centred on the list: 10 by 6 gives (-5, 3), (5, 3) and (-5,
    // -3). They are local and still have to be carried into world space.
    float w = worldViewSize.x * 0.5F;
    float h = worldViewSize.y * 0.5F;
    Rect3D rect = Rect3D::Make(Vector3{-w, h, 0.0F}, Vector3{w, h, 0.0F}, Vector3{-w, -h, 0.0F});
    rect.MultFast(ListScriptCalls::LocalToWorld(m_Transform));
    clipRect = rect;
    // Item texts are clipped to the view wherever the item is.
    for (IUIListObject* item : items)
        if (!IsGone(item))
            if (BitmapText* text = item->GetTextMesh())
                text->SetClipRect(clipRect);
}

// A moved, turned or scaled list has a new view rectangle in the world.
void ScrollList::CheckOwnTransform()
{
    OrvelEngine::Vector3 position, scale;
    OrvelEngine::Quaternion rotation;
    ListScriptCalls::WorldPose(m_Transform, position, rotation, scale);
    if (Vector3::op_Inequality(position, cachedPosition) || OrvelEngine::Quaternion::op_Inequality(rotation, cachedRotation)
        || Vector3::op_Inequality(scale, cachedScale))
    {
        cachedPosition = position;
        cachedRotation = rotation;
        cachedScale = scale;
        UpdateClipRect();
        // UpdateClipRect has handed the new rectangle to the texts; the items themselves get it
        // from a clip pass, which this setting can hold back.
        if (clipDuringMotion)
            ClipVisibleItems();
    }
}

Vector3 ScrollList::PositionOf(IUIListObject* item)
{
    return ListScriptCalls::LocalPosition(item->get_transform());
}

// Whether the item's edge facing the start of the list reaches into the
// view spanning low..high along the scroll axis (in mover space).
bool ScrollList::ReachesIntoView(IUIListObject* item, float low, float high)
{
    // Tests one side only: in a vertical forward list the item's bottom edge must lie at or below
    // the view's top. Items past the far end pass too, so along the list the answer turns from no
    // to yes once, and ClipVisibleItems can look for the first yes.
    Vector3 p = PositionOf(item);
    if (orientation == Vertical)
        return direction == Reverse ? p.y + TopLeftOf(item).y >= low : p.y + BottomRightOf(item).y <= high;
    return direction == Reverse ? p.x + TopLeftOf(item).x <= high : p.x + BottomRightOf(item).x >= low;
}

// Whether the item's edge facing the end of the list lies inside the view.
bool ScrollList::EndsInsideView(IUIListObject* item, float low, float high)
{
    // In a vertical forward list the bottom edge must lie above the view's bottom. The comparison
    // is strict, so an item that ends exactly on the border closes the visible run.
    Vector3 p = PositionOf(item);
    if (orientation == Vertical)
        return direction == Reverse ? p.y + TopLeftOf(item).y < high : p.y + BottomRightOf(item).y > low;
    return direction == Reverse ? p.x + TopLeftOf(item).x > low : p.x + BottomRightOf(item).x < high;
}

// An item whose object was destroyed behind the list's back is left out
// of the clipping: its transform can no longer be read or moved. A kit
// entry is a component destroyed with its object, asked first: asking a
// destroyed one for its object would raise.
bool ScrollList::IsGone(IUIListObject* item)
{
    // The item must not be null, as its methods are called below. An entry that is no engine
    // object is judged by its game object alone.
    if (auto* component = dynamic_cast<OrvelEngine::Object*>(item); component != nullptr && !KitScriptApi::IsLive(component))
        return true;
    return !KitScriptApi::IsLive(item->get_gameObject());
}

// Whether item i is live and reaches into the view.
bool ScrollList::LiveAndInView(int32_t i, float low, float high)
{
    IUIListObject* item = items[static_cast<size_t>(i)];
    return !IsGone(item) && ReachesIntoView(item, low, high);
}

void ScrollList::ShowItem(IUIListObject* item)
{
    OrvelEngine::GameObject* object = item->get_gameObject();
    if (!ListScriptCalls::ActiveInHierarchy(object))
        ListScriptCalls::SetActive(object, true);
    item->Hide(false);
}

void ScrollList::HideItem(IUIListObject* item)
{
    if (IsGone(item))
        return;
    item->Hide(true);
    // A batched item is merely hidden, and its object stays active.
    if (!item->IsBatched())
        ListScriptCalls::SetActive(item->get_gameObject(), false);
}

void ScrollList::ClipVisibleItems()
{
    ++m_ClipPasses;
    if (mover == nullptr || items.empty() || !clipItems || !ListScriptCalls::ActiveInHierarchy(m_Object))
        return;
    Vector3 m = ListScriptCalls::LocalPosition(mover);
    bool vertical = orientation == Vertical;
    // The view is moved into mover space, where the items' positions are: with a view 10 high and
    // the mover lifted by 10, it spans -15 to -5.
    float low = vertical ? -worldViewSize.y * 0.5F - m.y : -worldViewSize.x * 0.5F - m.x;
    float high = vertical ? worldViewSize.y * 0.5F - m.y : worldViewSize.x * 0.5F - m.x;

    int32_t count = Count();
    // Guesses the first visible item from the position, so a long list need not be searched from
    // its start: 101 items at 0.5 begin at 50.
    int32_t g = static_cast<int32_t>(static_cast<float>(count - 1) * Clamp01(scrollPosition));
    g = std::min(std::max(g, 0), count - 1);
    // A destroyed guess gives way to the live item before it.
    while (g > 0 && IsGone(items[static_cast<size_t>(g)]))
        --g;
    int32_t first = -1;
    // If the guess reaches in, an earlier item may do so too and the walk goes back to the first
    // that does; if not, the first is further on.
    if (LiveAndInView(g, low, high))
    {
        first = g;
        // The walk back steps over destroyed items.
        for (int32_t i = g - 1; i >= 0; --i)
        {
            if (IsGone(items[static_cast<size_t>(i)]))
                continue;
            if (!ReachesIntoView(items[static_cast<size_t>(i)], low, high))
                break;
            first = i;
        }
    }
    else
    {
        for (int32_t i = g; i < count; ++i)
            if (LiveAndInView(i, low, high))
            {
                first = i;
                break;
            }
        // Nothing reaches the view, so the last visible run is left standing.
        if (first < 0)
            return;
    }

    IUIListObject* f = items[static_cast<size_t>(first)];
    nextVisibleItems.push_back(f);
    ShowItem(f);
    // The first item may cross the border at the start of the view, so it is cut to the rectangle
    // even if it ends inside.
    f->SetClipRect(clipRect);
    if (EndsInsideView(f, low, high))
    {
        for (int32_t j = first + 1; j < count; ++j)
        {
            IUIListObject* item = items[static_cast<size_t>(j)];
            if (IsGone(item))
                continue;
            ShowItem(item);
            nextVisibleItems.push_back(item);
            // The item that reaches the far border is cut and ends the run; those between the two
            // borders lie wholly inside and have their clipping lifted.
            if (!EndsInsideView(item, low, high))
            {
                item->SetClipRect(clipRect);
                break;
            }
            item->SetClipped(false);
        }
    }

    // Old and new runs are compared by index, which requires both to be in list order with current
    // indices. An old run of 3 to 7 and a new one of 5 to 9 overlap, so just 3 and 4 are hidden;
    // without overlap the whole old run is.
    int32_t firstIndex = nextVisibleItems.front()->GetIndex();
    int32_t lastIndex = nextVisibleItems.back()->GetIndex();
    if (!visibleItems.empty())
    {
        if (lastIndex < visibleItems.front()->GetIndex() || visibleItems.back()->GetIndex() < firstIndex)
        {
            for (IUIListObject* old : visibleItems)
                HideItem(old);
        }
        else
        {
            for (size_t i = 0; i < visibleItems.size() && visibleItems[i]->GetIndex() < firstIndex; ++i)
                HideItem(visibleItems[i]);
            for (size_t i = visibleItems.size(); i > 0 && visibleItems[i - 1]->GetIndex() > lastIndex; --i)
                HideItem(visibleItems[i - 1]);
        }
    }
    visibleItems.swap(nextVisibleItems);
    nextVisibleItems.clear();
}

// ---- scrolling and input ---------------------------------------------------

void ScrollList::OnInput(POINTER_INFO ptr)
{
    if (destroyed)
        return;
    // An unusable list does not scroll, but a container around it may, so the record still goes
    // up.
    if (!isUsable)
    {
        if (container != nullptr)
        {
            ptr.passedUp = true;
            PassUp(ptr);
        }
        return;
    }
    Vector3 moved = Vector3::op_Subtraction(ptr.pointerPos, ptr.pressPos);
    // Compared as squares to spare the root: with a threshold of 8, a pointer 6 across and 6 up
    // gives 72 > 64 and is no tap. A Tap record then becomes a Release, so nothing after this
    // takes it for a choice.
    if (Vector3::LengthSquaredOf(moved) > dragThreshold * dragThreshold)
    {
        ptr.tapCandidate = false;
        if (ptr.eventKind == InputEvent::Tap)
            ptr.eventKind = InputEvent::Release;
    }
    else
        ptr.tapCandidate = true;
    inputDelegate.Invoke(ptr);
    // A list its callback destroyed starts no glide; its container still
    // hears the record.
    if (destroyed)
    {
        if (container != nullptr)
        {
            ptr.passedUp = true;
            PassUp(ptr);
        }
        return;
    }
    switch (ptr.eventKind)
    {
    case InputEvent::None:
        // A pointer held still has to reach OnItemDragged too: its zero movement stops a coasting
        // or gliding list under the finger.
        if (ptr.isDown)
            OnItemDragged(ptr);
        break;
    case InputEvent::Release:
    case InputEvent::Tap:
    case InputEvent::ReleasedOutside:
        OnItemReleased();
        break;
    case InputEvent::LeftTarget:
        if (!noTouch)
            OnItemReleased();
        break;
    case InputEvent::Drag:
        // Movement within the threshold may still become a tap and must not scroll.
        if (!ptr.tapCandidate)
            OnItemDragged(ptr);
        break;
    default:
        break;
    }
    if (wheelScrollFactor != 0.0F && ptr.delta.z != 0.0F && ptr.pointerType != 4)
        OnWheel(ptr.delta.z);
    if (container != nullptr)
    {
        ptr.passedUp = true;
        PassUp(ptr);
    }
}

// Containers that are controls take the input passed up through their own
// control interface.
void ScrollList::PassUp(const POINTER_INFO& ptr)
{
    if (auto* parent = dynamic_cast<IUIObject*>(container))
        parent->OnInput(ptr);
}

void ScrollList::OnItemDragged(POINTER_INFO ptr)
{
    // An entry's callback may have destroyed the list under it.
    if (destroyed || !scrollByDrag || !isUsable)
        return;
    autoScrolling = false;
    if (NearlyZero(Vector3::LengthSquaredOf(ptr.delta)))
    {
        scrollDelta = 0.0F;
        return;
    }
    // Without a scroll range there is nothing to move along.
    if (!HasOverflow() || mover == nullptr)
        return;
    // Set after the guards, so a release snaps only when the drag moved the list.
    dragMoved = true;
    // Both rays are met with the mover's plane and taken in the list's space, so the content
    // follows the finger in perspective and on a turned list.
    Vector3 now = ListScriptCalls::RayOnPlane(ptr.ray, mover, m_Transform);
    Vector3 before = ListScriptCalls::RayOnPlane(ptr.lastRay, mover, m_Transform);
    float d = orientation == Vertical ? (now.y - before.y) : -(now.x - before.x);
    // Turns units into a share of the travel: 2 units over an overflow of 20 are 0.1. The test of
    // HasOverflow above guards the division.
    d /= overflowLength;
    if (direction == Reverse)
        d = -d;
    float q = scrollPosition + d;
    // Past an end the list follows with growing resistance. From position 1 with an allowance of
    // 0.25, a step of 0.1 aims at 1.1 and is scaled by 1 - 0.1 / 0.25 = 0.6, so it moves 0.06; a
    // step that aims beyond the allowance moves nothing.
    if (q > 1.0F)
        d *= Clamp01(1.0F - (q - 1.0F) / overscrollAllowance);
    else if (q < 0.0F)
        d *= Clamp01(q / overscrollAllowance + 1.0F);
    scrollDelta = d;
    ApplyScrollPosition(scrollPosition + d);
    isScrolling = true;
    noTouch = false;
}

void ScrollList::OnItemReleased()
{
    if (destroyed)
        return;
    noTouch = true;
    // The average carries on as the coasting speed. A flick too short for a sample leaves it at
    // zero, and the last drag step is used instead.
    if (smoothedDelta != 0.0F)
        scrollDelta = smoothedDelta;
    smoothedDelta = 0.0F;
    if (snapToItems && dragMoved)
        SnapToNearestItem();
    dragMoved = false;
}

void ScrollList::OnWheel(float amount)
{
    if (!HasOverflow())
        return;
    float a = direction == Reverse ? -amount : amount;
    // Clamped, so the wheel stops at the ends without overscroll. An amount of 1 with a factor of
    // 5 over an overflow of 20 moves the position by 0.25.
    float position = Clamp01(scrollPosition - a * wheelScrollFactor / overflowLength);
    smoothedDelta = 0.0F;
    scrollDelta = 0.0F;
    isScrolling = false;
    autoScrolling = false;
    ApplyScrollPosition(position);
}

void ScrollList::ScrollTo(float position)
{
    smoothedDelta = 0.0F;
    scrollDelta = 0.0F;
    isScrolling = false;
    autoScrolling = false;
    ApplyScrollPosition(position);
}

// The position that brings the item's origin to the centre of the view: an item at y = -5 in a
// vertical forward list with overflow 20 needs the mover 5 up, which is 0.25. Items near an end
// can give values outside 0 to 1. The caller makes sure there is overflow to divide by.
float ScrollList::ItemTarget(IUIListObject* item)
{
    Vector3 p = PositionOf(item);
    if (orientation == Vertical)
        return (direction == Reverse ? p.y : -p.y) / overflowLength;
    return (direction == Reverse ? -p.x : p.x) / overflowLength;
}

void ScrollList::ScrollToItem(IUIListObject* item, EasingKind easing, float duration)
{
    snappedItem = item;
    // A queued item has no real place yet, so the layout runs before its position is read.
    RunPendingLayout();
    if (item == nullptr)
        ListScriptCalls::RaiseNullReference("a scroll list cannot glide to a missing item");
    if (!HasOverflow())
        return;
    float target = ItemTarget(item);
    autoScrollEasing = KitoAnimation::GetInterpolator(easing);
    autoScrollStart = scrollPosition;
    autoScrollTarget = target;
    autoScrollDelta = target - autoScrollStart;
    autoScrollDuration = duration;
    autoScrollTime = 0.0F;
    autoScrolling = true;
    scrollDelta = 0.0F;
    isScrolling = false;
    // Called as the glide begins, before Update has moved the list; a list without overflow
    // returned above and does not call it.
    itemSettledDelegate.Invoke(snappedItem);
}

void ScrollList::ScrollToItem(IUIListObject* item, float duration)
{
    ScrollToItem(item, settleEasing, duration);
}

void ScrollList::ScrollToItemAt(int32_t index, EasingKind easing, float duration)
{
    if (index < 0 || index >= Count())
        return;
    ScrollToItem(items[static_cast<size_t>(index)], easing, duration);
}

void ScrollList::ScrollToItemAt(int32_t index, float duration)
{
    ScrollToItemAt(index, settleEasing, duration);
}

void ScrollList::SnapToNearestItem()
{
    if (items.empty())
        return;
    float p = scrollPosition;
    float t = shortestSnapTime;
    // Without friction nothing predicts where coasting ends: snap from here.
    if (!NearlyZero(scrollDelta) && inertiaFriction > 0.0F)
    {
        float v = scrollDelta;
        float speed = std::fabs(v);
        // Losing a share f of the speed per frame, coasting covers about v / f in all: 0.01 at
        // friction 0.05 gives 0.2.
        p = scrollPosition + v / inertiaFriction;
        // The logarithm of the speed falls by a fixed amount per frame, so the frames until it
        // reaches stopSpeedLog are a division. For friction 0.05 the amount is about -0.0223;
        // going from -2 to -4 would take about 90 frames.
        float perFrame = std::log10((speed - speed * inertiaFriction) / speed);
        float frames = (stopSpeedLog - std::log10(speed)) / perFrame;
        if (std::isfinite(frames))
            t = std::max(shortestSnapTime, fixedTimeStep * frames);
    }
    int32_t count = Count();
    if (p >= 1.0F || p <= 0.0F)
    {
        // The end item, or the nearest live one when the game destroyed it.
        const int32_t step = p <= 0.0F ? 1 : -1;
        for (int32_t i = p <= 0.0F ? 0 : count - 1; i >= 0 && i < count; i += step)
            if (!IsGone(items[static_cast<size_t>(i)]))
            {
                ScrollToItemAt(i, settleEasing, t);
                break;
            }
        return;
    }
    if (!HasOverflow())
        return;
    int32_t g = std::min(std::max(static_cast<int32_t>(p * static_cast<float>(count - 1)), 0), count - 1);
    // A destroyed item has no place to glide to: it is never the nearest.
    auto distance = [&](int32_t i) {
        IUIListObject* item = items[static_cast<size_t>(i)];
        return IsGone(item) ? std::numeric_limits<float>::infinity() : std::fabs(p - ItemTarget(item));
    };
    int32_t best = g;
    float bestDistance = distance(g);
    int32_t step = (g + 1 < count && distance(g + 1) < bestDistance) ? 1 : -1;
    for (int32_t i = g + step; i >= 0 && i < count; i += step)
    {
        float di = distance(i);
        // Targets run in list order, so the first item that is no nearer ends the search. With
        // targets 0, 0.25, 0.5, 0.75 and 1 and p = 0.6, the guess is item 2 at distance 0.1, and
        // item 1 at 0.35 ends it.
        if (!(di < bestDistance))
            break;
        best = i;
        bestDistance = di;
    }
    if (IsGone(items[static_cast<size_t>(best)]))
        return;
    ScrollToItem(items[static_cast<size_t>(best)], settleEasing, t);
}

void ScrollList::OnSliderChanged(void* self, IUIObject* control)
{
    auto* list = static_cast<ScrollList*>(self);
    auto* bar = list->slider != nullptr ? list->slider : dynamic_cast<Slider*>(control);
    if (bar == nullptr)
        return;
    if (list->overflowLength <= 0.0F && bar->get_Value() > 0.0F)
        bar->set_Value(0.0F);
    list->ApplyScrollPosition(bar->get_Value());
}

void ScrollList::OnSliderInput(void* self, POINTER_INFO& ptr)
{
    auto* list = static_cast<ScrollList*>(self);
    if (list->snapToItems
        && (ptr.eventKind == InputEvent::Release || ptr.eventKind == InputEvent::Tap || ptr.eventKind == InputEvent::ReleasedOutside))
        list->SnapToNearestItem();
}

// ---- items ---------------------------------------------------------------------

void ScrollList::AddItem(OrvelEngine::GameObject* object)
{
    if (object == nullptr)
        ListScriptCalls::RaiseNullReference("a scroll list cannot add a missing object");
    IUIListObject* item = ListScriptCalls::ListObjectOn(object);
    if (item == nullptr)
    {
        KitScriptApi::LogWarning("The object \"" + ListScriptCalls::NameOf(object) + "\" carries no list entry; the list \"" + get_name() +
                          "\" leaves it out.");
        return;
    }
    AddItem(item);
}

// Answers null when the prefab or the copy carries no list entry, or when no copy was made;
// nothing is inserted then.
IUIListObject* ScrollList::CreateItem(OrvelEngine::GameObject* prefab, int32_t position, const std::string* text, bool ease)
{
    IUIListObject* original = ListScriptCalls::ListObjectOn(prefab);
    if (original == nullptr)
        return nullptr;
    // The copy starts with the list's camera.
    original->SetViewCamera(viewCamera);
    OrvelEngine::GameObject* copy = nullptr;
    if (spriteManager != nullptr)
    {
        // A container is copied whole and its sprites join the shared
        // mesh; a single entry is made by the manager itself.
        if (original->IsContainer())
        {
            copy = ListScriptCalls::InstantiateCopy(prefab);
            ListScriptCalls::AddSpritesTo(*spriteManager, copy);
        }
        else
            copy = ListScriptCalls::CreateManagedSprite(*spriteManager, prefab);
        if (copy == nullptr)
            return nullptr;
    }
    else
        copy = ListScriptCalls::InstantiateCopy(prefab);
    IUIListObject* item = ListScriptCalls::ListObjectOn(copy);
    if (item == nullptr)
        return nullptr;
    InsertItem(item, position, text, ease);
    return item;
}

IUIListObject* ScrollList::CreateItem(OrvelEngine::GameObject* prefab)
{
    // Starting first matters for the position: Start adds the scene's own items, so a Count read
    // before it would put the new item ahead of them.
    EnsureStarted();
    return CreateItem(prefab, Count(), nullptr, false);
}

IUIListObject* ScrollList::CreateItem(OrvelEngine::GameObject* prefab, const std::string& text)
{
    EnsureStarted();
    return CreateItem(prefab, Count(), &text, false);
}

void ScrollList::InsertItem(IUIListObject* item, int32_t position, const std::string* text, bool ease)
{
    if (item == nullptr)
        return;
    easeItemsNow = position < Count() ? ease : false;
    easeScrollNow = ease;
    EnsureStarted();
    OrvelEngine::GameObject* object = item->get_gameObject();
    if (activateOnAdd && !ListScriptCalls::ActiveInHierarchy(object))
        ListScriptCalls::SetActive(object, true);
    if (!ListScriptCalls::ActiveInHierarchy(m_Object))
        ListScriptCalls::SetActive(object, false);
    ListScriptCalls::SetLayer(object, ListScriptCalls::Layer(m_Object));
    if (container != nullptr)
        container->AddChild(object);
    // Comes after the container took the object, so the mover ends up as its parent, with the
    // local pose reset for the layout.
    ListScriptCalls::SetParent(item->get_transform(), mover, true);
    item->SetList(this);
    if (text != nullptr)
        item->SetText(*text);
    // Positions out of range are pulled in: -3 inserts at the front, and one past the end appends.
    int32_t p = std::min(std::max(position, 0), Count());
    if (clipItems)
    {
        // Hidden until a clip pass finds it in view; otherwise it could show at the mover's origin
        // before it is laid out.
        item->Hide(true);
        if (!item->IsBatched())
            ListScriptCalls::SetActive(object, false);
    }
    item->SetIndex(p);
    newItems.push_back(item);
    if (p == Count())
    {
        items.push_back(item);
        visibleItems.push_back(item);
    }
    else
    {
        // The items behind the new one still carry their old indices, so the full pass is needed
        // to renumber them.
        itemsInsertedMidList = true;
        items.insert(items.begin() + p, item);
        if (visibleItems.empty())
            visibleItems.push_back(item);
        else if (p >= 1)
        {
            // visibleItems has to stay in list order for the comparison in ClipVisibleItems, so
            // the item goes right after its predecessor if that one is visible, and otherwise to
            // the side of the run it belongs to.
            IUIListObject* before = items[static_cast<size_t>(p - 1)];
            auto found = std::find(visibleItems.begin(), visibleItems.end(), before);
            if (found != visibleItems.end())
                visibleItems.insert(found + 1, item);
            else if (visibleItems.front()->GetIndex() >= p)
                visibleItems.insert(visibleItems.begin(), item);
            else
                visibleItems.push_back(item);
        }
    }
    if (!layOutAtOnce)
        return;
    if (!itemsInsertedMidList && !easeItemsNow)
        LayOutNewItems();
    else
    {
        LayOutItems();
        itemsInsertedMidList = false;
        newItems.clear();
    }
}

void ScrollList::RemoveItem(int32_t index, bool destroy, bool ease)
{
    if (index < 0 || index >= Count())
        return;
    IUIListObject* item = items[static_cast<size_t>(index)];
    easeItemsNow = index == Count() - 1 ? false : ease;
    easeScrollNow = ease;
    TakeFromContainer(item);
    if (item == selectedItem)
    {
        // Cleared before the item is told, so code that the call sets off no longer finds it
        // selected. The change delegate is not called.
        selectedItem = nullptr;
        item->SetSelected(false);
    }
    if (ChosenFrom(item))
        lastChosenControl = nullptr;
    visibleItems.erase(std::remove(visibleItems.begin(), visibleItems.end(), item), visibleItems.end());
    newItems.erase(std::remove(newItems.begin(), newItems.end(), item), newItems.end());
    // A destroyed item only leaves the list: its object takes no more calls.
    const bool gone = IsGone(item);
    if (destroy)
    {
        item->Delete();
        if (!gone)
            ListScriptCalls::Destroy(item->get_gameObject());
    }
    else if (!gone)
    {
        // An item that is not destroyed is detached and switched off; the list holds no pointer to
        // it afterwards.
        ListScriptCalls::SetParent(item->get_transform(), nullptr, false);
        ListScriptCalls::SetActive(item->get_gameObject(), false);
    }
    items.erase(items.begin() + index);
    RelayoutItems();
}

void ScrollList::RemoveItem(IUIListObject* item, bool destroy, bool ease)
{
    auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end())
        RemoveItem(static_cast<int32_t>(found - items.begin()), destroy, ease);
}

// A destroyed item cannot be looked up by its object (the container's
// RemoveChild raised inside the engine and ended the caller there): a panel
// forgets it directly, and no other container is asked about it.
void ScrollList::TakeFromContainer(IUIListObject* item)
{
    if (container == nullptr)
        return;
    if (!IsGone(item))
        container->RemoveChild(item->get_gameObject());
    else if (auto* panel = dynamic_cast<UIPanelBase*>(container))
        panel->ForgetDestroyedChildren();
}

void ScrollList::ClearList(bool destroy)
{
    for (IUIListObject* item : items)
        TakeFromContainer(item);
    selectedItem = nullptr;
    lastChosenControl = nullptr;
    for (IUIListObject* item : items)
    {
        if (IsGone(item))
            continue;
        ListScriptCalls::SetParent(item->get_transform(), nullptr, false);
        ListScriptCalls::SetActive(item->get_gameObject(), false);
        if (destroy)
            itemsToDelete.push_back(item);
    }
    // The destruction runs its first step now and one step per frame after.
    if (destroy && DeleteStep())
        ++m_DeleteJobs;
    visibleItems.clear();
    items.clear();
    newItems.clear();
    RelayoutItems();
}

// One step of a destruction job: with deletesPerFrame at 5, twelve queued items go 5, 5 and 2.
// True is answered while there was something queued, so the job ends on the step that finds the
// queue empty.
bool ScrollList::DeleteStep()
{
    if (itemsToDelete.empty())
        return false;
    // Taken off the queue first: destroying may queue more.
    const size_t n = std::min(itemsToDelete.size(), static_cast<size_t>(std::max(deletesPerFrame, 0)));
    std::vector<IUIListObject*> batch(itemsToDelete.begin(), itemsToDelete.begin() + static_cast<std::ptrdiff_t>(n));
    itemsToDelete.erase(itemsToDelete.begin(), itemsToDelete.begin() + static_cast<std::ptrdiff_t>(n));
    for (IUIListObject* item : batch)
        ListScriptCalls::Destroy(item->get_gameObject());
    return true;
}

IUIListObject* ScrollList::GetItem(int32_t index) const
{
    return index >= 0 && index < Count() ? items[static_cast<size_t>(index)] : nullptr;
}

// ---- selection -----------------------------------------------------------------

void ScrollList::set_SelectedItem(IUIListObject* item)
{
    // The change delegate is called when another item takes over. Neither choosing the selected
    // item again nor clearing with null is reported to it.
    IUIListObject* old = selectedItem;
    if (old != nullptr)
        old->SetSelected(false);
    if (item == nullptr)
    {
        selectedItem = nullptr;
        return;
    }
    selectedItem = item;
    item->SetSelected(true);
    if (old != item)
        changeDelegate.Invoke(this);
}

void ScrollList::SetSelectedItem(int32_t index)
{
    if (index >= 0 && index < Count())
    {
        set_SelectedItem(items[static_cast<size_t>(index)]);
        return;
    }
    // An index out of range clears the selection, and unlike a null item it is reported to the
    // change delegate if something was selected.
    IUIListObject* old = selectedItem;
    if (old != nullptr)
        old->SetSelected(false);
    selectedItem = nullptr;
    if (old != nullptr)
        changeDelegate.Invoke(this);
}

// Goes through ItemChosen, so choosing the same item twice is reported twice, unlike in
// set_SelectedItem.
void ScrollList::SelectFromItem(IUIListObject* item)
{
    if (selectedItem != nullptr)
        selectedItem->SetSelected(false);
    selectedItem = item;
    if (item != nullptr)
        item->SetSelected(true);
    ItemChosen(item);
}

// The last choice is the item itself or a control inside it (an item
// container passes its child's choice up).
bool ScrollList::ChosenFrom(IUIListObject* item) const
{
    if (lastChosenControl == nullptr)
        return false;
    if (lastChosenControl == item)
        return true;
    IControlContainer* holder = lastChosenControl->get_Container();
    // The null test comes first because an item that is no container casts to null, and a control
    // without a container would then match it.
    return holder != nullptr && holder == dynamic_cast<IControlContainer*>(item);
}

// Drops the pointers to the item without calling its SetSelected or a delegate. The item stays in
// `items`.
void ScrollList::ForgetItem(IUIListObject* item)
{
    if (item == nullptr)
        return;
    if (selectedItem == item)
        selectedItem = nullptr;
    if (ChosenFrom(item))
        lastChosenControl = nullptr;
}

void ScrollList::ItemChosen(IUIObject* control)
{
    lastChosenControl = control;
    // A target the game destroyed is skipped, as the engine would raise on it.
    if (KitScriptApi::IsLive(invokeTarget))
        ListScriptCalls::Invoke(*invokeTarget, invokeMethod, 0.0F);
    changeDelegate.Invoke(this);
}

// ---- control interface ---------------------------------------------------------

void ScrollList::set_isUsable(bool value)
{
    isUsable = value;
    for (IUIListObject* item : items)
        item->set_isUsable(value);
}

void ScrollList::set_Container(IControlContainer* value)
{
    if (value == container)
        return;
    // The old container gives the items up before the pointer changes, because TakeFromContainer
    // works on the current one.
    for (IUIListObject* item : items)
        TakeFromContainer(item);
    container = value;
    // The new container takes only the live items.
    if (container != nullptr)
        for (IUIListObject* item : items)
            if (!IsGone(item))
                container->AddChild(item->get_gameObject());
}

// Accepts a container that sits above the list with no other container in between. It stores the
// pointer alone; handing the items over is the work of set_Container.
bool ScrollList::AcceptContainer(IControlContainer* candidate)
{
    OrvelEngine::Transform* target = nullptr;
    if (auto* control = dynamic_cast<IUIObject*>(candidate))
        target = control->get_transform();
    else if (auto* component = dynamic_cast<OrvelEngine::DurnexBehaviour*>(candidate))
        target = component->OrvelEngine::Component::get_transform().Get();
    // A panel may collect the list before the list woke.
    if (!awakened)
        Awake();
    // The walk starts at the parent, so a container on the list's own object is not accepted.
    OrvelEngine::Transform* current = m_Transform != nullptr ? ControlScriptCalls::Parent(m_Transform) : nullptr;
    if (target == nullptr)
        return false;
    while (current != nullptr && current != target)
    {
        // Another container between the two keeps the list for itself.
        if (ControlScriptCalls::HasContainerOn(current))
            return false;
        current = ControlScriptCalls::Parent(current);
    }
    if (current == nullptr)
        return false;
    container = candidate;
    return true;
}

