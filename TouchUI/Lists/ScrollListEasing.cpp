// The scroll list's eased changes: items that an insertion or a removal
// moves glide to their new places on the kit's animator, and a list left
// scrolled past its new end glides back to it. While they run the list
// holds the UI manager's input lock once.
//
// The scroll correction runs on a translate of the list's own object by
// nothing, which serves as its timer (so stopping the object's animations
// stops it too); the list applies the eased position in its per-frame step
// while the timer runs. Like the item movements it applies no value at the
// end itself: the last position is the one of the last step before the end,
// close to the new end.
#include <algorithm>
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/TweenKinds.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Lists/ScrollList.h"

namespace
{
// The timer's own value never changes.
float HoldStill(float, float b, float, float)
{
    return b;
}
} // namespace

void ScrollList::StopRunningEases()
{
    if (runningEases.empty())
        return;
    std::vector<KitoAnimation*> eases;
    std::vector<uint32_t> starts;
    eases.swap(runningEases);
    starts.swap(m_EaseStarts);
    for (size_t i = 0; i < eases.size(); ++i)
    {
        KitoAnimation* ease = eases[i];
        if (ease == nullptr || !ease->running || ease->generation != starts[i])
            continue;
        ease->SetCompletedDelegate(AnimationDelegate());
        // Ended at its final value: an item in flight jumps to its place.
        // Without an animator (a scene going away) nothing runs any more.
        if (AnimationRunner::Exists())
            AnimationRunner::Instance()->StopAnimation(ease, true);
    }
    m_ScrollEaseRunning = false;
    UnlockInputForEases();
}

void ScrollList::OnEaseFinished(void* self, KitoAnimation* anim)
{
    auto* list = static_cast<ScrollList*>(self);
    auto found = std::find(list->runningEases.begin(), list->runningEases.end(), anim);
    if (found == list->runningEases.end())
        return;
    const auto at = found - list->runningEases.begin();
    list->runningEases.erase(found);
    list->m_EaseStarts.erase(list->m_EaseStarts.begin() + at);
    if (anim == list->scrollEase)
        list->m_ScrollEaseRunning = false;
    if (list->runningEases.empty())
        list->UnlockInputForEases();
}

void ScrollList::StartScrollCorrection(float from)
{
    AnimationDelegate done;
    done.Add({this, &ScrollList::OnEaseFinished});
    KitoAnimation* timer = Slide::Do(m_Object, AnimationMode::By, OrvelEngine::Vector3{0.0F, 0.0F, 0.0F}, &HoldStill,
                                     AnimationDelegate(), done, relayoutEaseDuration, relayoutEaseDelay);
    if (timer == nullptr || !timer->running)
    {
        // No timer: the list goes to its new end at once.
        if (timer != nullptr)
            AnimationRunner::ReturnToPool(timer);
        ApplyScrollPosition(1.0F);
        return;
    }
    m_ScrollEasePair[0] = from;
    m_ScrollEasePair[1] = 1.0F - from;
    timer->SetData(m_ScrollEasePair);
    scrollEase = timer;
    m_ScrollEaseRunning = true;
    runningEases.push_back(timer);
    m_EaseStarts.push_back(timer->generation);
}

void ScrollList::StepScrollCorrection()
{
    if (!m_ScrollEaseRunning || scrollEase == nullptr || !scrollEase->running || scrollEase->wait > 0.0F)
        return;
    // The animator clears the data of an animation it took back.
    if (scrollEase->GetData() != m_ScrollEasePair)
        return;
    const float* pair = m_ScrollEasePair;
    const float t = scrollEase->timeElapsed;
    const float d = scrollEase->interval;
    ApplyScrollPosition(KitoAnimation::GetInterpolator(relayoutEasing)(t, pair[0], pair[1], d));
    if (t >= d)
        scrollEase = nullptr;
}

void ScrollList::LockInputForEases()
{
    if (m_HoldsInputLock)
        return;
    m_HoldsInputLock = true;
    UIManager::blockInput = true;
    ++UIManager::blockInputCount;
}

// Only a lock the list took is given back, whatever the setting says now.
void ScrollList::UnlockInputForEases()
{
    if (!m_HoldsInputLock)
        return;
    m_HoldsInputLock = false;
    if (UIManager::blockInputCount <= 1)
    {
        UIManager::blockInputCount = 0;
        UIManager::blockInput = false;
        return;
    }
    --UIManager::blockInputCount;
}
