/*
 * Plays a transition's elements by starting pooled animations through the runner and tying each
 * one that keeps running to a node; the node points to the animation and the animation's data
 * points back. Stopping, pausing and completion rely on this two-way link, and treat an animation
 * whose data no longer matches as someone else's. Nodes move between a running and an idle list,
 * while separate vectors own them. Element kinds and parameters lie in two parallel vectors that
 * the editing, copying and saving code walks by index. Groups copy these elements between
 * transitions, and the customized flag shields a transition from an unforced spread.
 */
#include "TouchUI/Animation/KitoTransition.h"
#include <algorithm>
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationRunner.h"

using OrvelEngine::GameObject;

namespace
{
// The colour and alpha fades are the only elements sub-subjects receive.
bool ReachesSubSubjects(AnimationKind kind)
{
    switch (kind)
    {
        case AnimationKind::SpriteTint:
        case AnimationKind::MaterialTint:
        case AnimationKind::TextTint:
        case AnimationKind::SpriteAlpha:
        case AnimationKind::TextAlpha:
            return true;
        // A kind not listed above plays on the main subject alone, so a new fade kind must be
        // added here to reach the sub-subjects.
        default:
            return false;
    }
}

// The animation a node stands for, while it is still this node's: an
// animation abandoned by the animator (no callback) has cleared its data and
// may already run for someone else.
KitoAnimation* AnimationOf(TransitionNode* node)
{
    return node->val != nullptr && node->val->data == node ? node->val : nullptr;
}

// Engine object equality: the same object, or two that are both gone.
bool SameEngineObject(GameObject* a, GameObject* b)
{
    if (a == b)
        return true;
    return !AnimationScriptCalls::IsLive(a) && !AnimationScriptCalls::IsLive(b);
}
} // namespace

KitoTransition::KitoTransition(std::string transitionName)
    : name(std::move(transitionName)),
      idleNodes(std::make_unique<PooledLinkedList<RunningNode>>()),
      subSubjects(std::make_unique<PooledLinkedList<SubjectNode>>())
{
}

KitoTransition::~KitoTransition()
{
    ReleaseHeapParts();
}

void KitoTransition::Finalize()
{
    ReleaseHeapParts();
}

// Runs from both the destructor and Finalize, so it has to bear a second call: it leaves each
// pointer null and each container empty. The order matters. Animations are unhooked first because
// their data points at nodes, then the lists are emptied, and the vectors that own the nodes go
// last.
void KitoTransition::ReleaseHeapParts()
{
    // Animations still running stop reporting to a transition that is gone.
    if (runningNodes != nullptr)
        for (RunningNode* node = runningNodes->get_Head(); node != nullptr; node = node->get_next())
            if (node->val != nullptr && node->val->data == node)
            {
                node->val->completionDelegate.Clear();
                node->val->data = nullptr;
            }
    if (runningNodes != nullptr)
        runningNodes->Clear();
    if (idleNodes != nullptr)
        idleNodes->Clear();
    if (subSubjects != nullptr)
        subSubjects->Clear();
    runningNodes.reset();
    idleNodes.reset();
    subSubjects.reset();
    // Swapping with an empty temporary gives the buffer back at once, where clear() would keep the
    // capacity allocated.
    std::vector<std::unique_ptr<RunningNode>>().swap(m_Nodes);
    std::vector<std::unique_ptr<SubjectNode>>().swap(m_SubjectNodes);
    std::vector<std::unique_ptr<AnimationParams>>().swap(animationParams);
    std::vector<AnimationKind>().swap(animationKinds);
    std::string().swap(name);
    startDelegate = TransitionStartDelegate();
    endDelegate = TransitionEndDelegate();
}

void KitoTransition::OnBeforeSerialize()
{
    // Only complete pairs are saved: with three kinds and two parameter sets, two elements are
    // written.
    const int32_t count = static_cast<int32_t>(std::min(animationKinds.size(), animationParams.size()));
    savedName = Durnex::NewString(name.c_str());
    Durnex::Ref<Durnex::Array<AnimationKind>> kinds = Durnex::Array<AnimationKind>::New(count);
    Durnex::Ref<Durnex::Array<Durnex::Ref<AnimationParams>>> params = Durnex::Array<Durnex::Ref<AnimationParams>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        (*kinds)[i] = animationKinds[static_cast<size_t>(i)];
        Durnex::Ref<AnimationParams> record = Durnex::New<AnimationParams>();
        // An element without parameters is still saved, as a record with default values, so both
        // arrays keep the same length and indexes.
        if (const AnimationParams* working = animationParams[static_cast<size_t>(i)].get())
            record->CopyFrom(*working);
        (*params)[i] = record;
    }
    savedKinds = kinds;
    savedParams = params;
}

// Rebuilds the working state from the saved fields. The kinds array decides the element count: a
// null array keeps the current elements, while an array of length zero removes them all.
void KitoTransition::OnAfterDeserialize()
{
    if (savedName.Get() != nullptr)
        name = Durnex::StringToUtf8(savedName);
    // A record without its lists (an older or damaged scene) keeps the
    // elements it has.
    if (savedKinds.Get() != nullptr)
    {
        const Durnex::Array<AnimationKind>& kinds = *savedKinds;
        const Durnex::Array<Durnex::Ref<AnimationParams>>* params = savedParams.Get();
        animationKinds.assign(kinds.begin(), kinds.end());
        animationParams.clear();
        for (int32_t i = 0; i < kinds.Length(); ++i)
        {
            // Elements whose record is missing take the record's defaults.
            auto working = std::make_unique<AnimationParams>(this);
            // The parameter array may be null, shorter than the kinds, or hold null entries. With
            // three kinds and two records, the third element gets defaults.
            const AnimationParams* saved = params != nullptr && i < params->Length() ? (*params)[i].Get() : nullptr;
            if (saved != nullptr)
                working->CopyFrom(*saved);
            animationParams.push_back(std::move(working));
        }
    }
    // Dropping the references lets the collector take the records; from here on only the working
    // members count.
    savedName = nullptr;
    savedKinds = nullptr;
    savedParams = nullptr;
}

// Restarts the transition from its first element. With neither a live main subject nor a
// sub-subject it returns before touching anything, so a run in progress goes on and no delegate
// fires.
void KitoTransition::Start()
{
    const bool hasSubSubjects = subSubjects != nullptr && !subSubjects->get_Empty();
    if (!AnimationScriptCalls::IsLive(mainSubject) && !hasSubSubjects)
        return;
    // Must come before the start delegate: if animations are still linked, this reports the end of
    // the previous run, so listeners hear the old end before the new start.
    StopSafe();
    startDelegate.Invoke(this);
    AnimationRunner* runner = AnimationRunner::Instance();
    if (runner != nullptr)
        runner->LaunchTransition(this);
    // Nothing was left running, for example because there are no elements or each animation
    // finished inside its own start. No completion will arrive to report the end, so it is
    // reported here.
    if (HasRunningAnimations())
        return;
    if (!stopping)
        endDelegate.Invoke(this);
}

// Starts one animation per element and subject. A SpriteTint element with two sub-subjects and a
// live main subject gives three animations and three nodes, all started from the same parameter
// object; a Slide element gives at most one.
void AnimationRunner::LaunchTransition(KitoTransition* transition)
{
    if (transition == nullptr)
        return;
    const size_t count = std::min(transition->animationKinds.size(), transition->animationParams.size());
    auto launch = [transition](AnimationKind kind, AnimationParams* params, GameObject* subject) {
        KitoAnimation* anim = GetAnimation(kind);
        if (anim == nullptr)
            return;
        // Set on each launch, before the animation starts, so that the parameters name the
        // transition now playing them.
        params->transition = transition;
        if (!anim->Start(subject, params))
        {
            // An animation that refuses to start goes straight back to the pool, as no node will
            // keep track of it.
            ReturnToPool(anim);
            return;
        }
        // An animation that is already over gets no node; a node for it would make the transition
        // look as if it were still running.
        if (anim->running)
        {
            KitoTransition::RunningNode* node = transition->TakeRunningNode();
            node->val = anim;
            anim->data = node;
        }
    };
    for (size_t i = 0; i < count; ++i)
    {
        const AnimationKind kind = transition->animationKinds[i];
        AnimationParams* params = transition->animationParams[i].get();
        if (params == nullptr)
            continue;
        if (ReachesSubSubjects(kind) && transition->subSubjects != nullptr)
            for (auto* sub = transition->subSubjects->get_Head(); sub != nullptr; sub = sub->get_next())
                launch(kind, params, sub->val);
        if (AnimationScriptCalls::IsLive(transition->mainSubject))
            launch(kind, params, transition->mainSubject);
    }
}

void KitoTransition::StopSafe()
{
    StopRunning(false, true);
}

void KitoTransition::End()
{
    StopRunning(true, false);
}

// Shared body of StopSafe and End. With no linked animations it returns without raising the end,
// so stopping an idle transition is silent.
void KitoTransition::StopRunning(bool endAll, bool keepCursor)
{
    if (runningNodes == nullptr || runningNodes->get_Empty())
        return;
    (void)keepCursor; // the walk below never moves the list's own cursor
    // While this is set, OnAnimationDone and RaiseEnd do not raise the end, so stopping several
    // animations gives one report after the walk instead of one for each.
    stopping = true;
    AnimationRunner* runner = AnimationRunner::Instance();
    RunningNode* node = runningNodes->get_Head();
    while (node != nullptr)
    {
        // Read before the node is released, because ReleaseNode moves it to the idle list and that
        // changes its links.
        RunningNode* following = node->get_next();
        KitoAnimation* anim = AnimationOf(node);
        if (anim != nullptr)
        {
            anim->completionDelegate.Clear();
            // End completes every animation. StopSafe completes only By ones, whose change is
            // relative, and leaves the others where they are.
            const bool end = endAll || anim->mode == AnimationMode::By;
            if (runner != nullptr)
                runner->StopAnimation(anim, end);
        }
        ReleaseNode(node);
        node = following;
    }
    // Cleared before the delegate runs, so a handler may start the transition again and still have
    // that run's end reported.
    stopping = false;
    endDelegate.Invoke(this);
}

void KitoTransition::ReleaseNode(RunningNode* node)
{
    // The animation may already serve another node; its data is cleared only while it still points
    // here, or the new user would lose its link.
    if (node->val != nullptr && node->val->data == node)
        node->val->data = nullptr;
    node->val = nullptr;
    runningNodes->Remove(node);
    if (idleNodes == nullptr)
        idleNodes = std::make_unique<PooledLinkedList<RunningNode>>();
    idleNodes->Add(node);
}

void KitoTransition::Pause()
{
    if (runningNodes == nullptr)
        return;
    // Copies the running flag, so an animation that has already stopped is not left marked as
    // paused.
    for (RunningNode* node = runningNodes->get_Head(); node != nullptr; node = node->get_next())
        if (KitoAnimation* anim = AnimationOf(node))
            anim->paused = anim->running;
}

void KitoTransition::Unpause()
{
    if (runningNodes == nullptr)
        return;
    for (RunningNode* node = runningNodes->get_Head(); node != nullptr; node = node->get_next())
        if (KitoAnimation* anim = AnimationOf(node))
            anim->paused = false;
}

bool KitoTransition::IsRunning()
{
    if (runningNodes == nullptr)
        return false;
    for (RunningNode* node = runningNodes->get_Head(); node != nullptr; node = node->get_next())
        if (KitoAnimation* anim = AnimationOf(node); anim != nullptr && anim->duration > 0.0F)
            return true;
    return false;
}

// Unlinks a finished animation and raises the end once no other animation of positive duration is
// left.
void KitoTransition::OnAnimationDone(KitoAnimation* anim)
{
    if (anim == nullptr || runningNodes == nullptr)
        return;
    auto* node = static_cast<RunningNode*>(anim->data);
    // An animation already let go has null data, and one tied to another transition's node fails
    // the owner test, so neither can end this transition.
    if (node == nullptr || node->owner != this || node->val != anim)
        return;
    anim->data = nullptr;
    node->val = nullptr;
    runningNodes->Remove(node);
    // The idle list exists whenever the running list does, since TakeRunningNode creates both. The
    // node is returned before the end is raised, so a handler that restarts the transition can
    // reuse it.
    idleNodes->Add(node);
    if (endDelegate.IsEmpty() || stopping)
        return;
    // With durations 0.3 and 0.5, the first completion finds the second animation and returns; the
    // second completion raises the end. An animation with a duration of zero or less does not hold
    // the end back.
    for (RunningNode* other = runningNodes->get_Head(); other != nullptr; other = other->get_next())
        if (KitoAnimation* running = AnimationOf(other); running != nullptr && running->duration > 0.0F)
            return;
    if (!stopping)
        endDelegate.Invoke(this);
}

void KitoTransition::RaiseEnd()
{
    if (!stopping)
        endDelegate.Invoke(this);
}

// Hands out a linked node whose val the caller must fill. Idle nodes are reused first, so after a
// run with three animations at once, another such run allocates none.
KitoTransition::RunningNode* KitoTransition::TakeRunningNode()
{
    if (runningNodes == nullptr)
    {
        runningNodes = std::make_unique<PooledLinkedList<RunningNode>>();
        if (idleNodes == nullptr)
            idleNodes = std::make_unique<PooledLinkedList<RunningNode>>();
    }
    RunningNode* node;
    if (idleNodes != nullptr && !idleNodes->get_Empty())
    {
        node = idleNodes->get_Head();
        idleNodes->Remove(node);
    }
    else
    {
        m_Nodes.push_back(std::make_unique<RunningNode>());
        node = m_Nodes.back().get();
        // Set once, as a node never leaves the transition that made it.
        node->owner = this;
    }
    runningNodes->Add(node);
    return node;
}

// Duplicates are not filtered: an object added twice gets each fade twice and takes two removals
// to leave.
void KitoTransition::AddSubSubject(GameObject* gameObject)
{
    if (subSubjects == nullptr)
        subSubjects = std::make_unique<PooledLinkedList<SubjectNode>>();
    m_SubjectNodes.push_back(std::make_unique<SubjectNode>(gameObject));
    subSubjects->Add(m_SubjectNodes.back().get());
}

void KitoTransition::RemoveSubSubject(GameObject* gameObject)
{
    if (subSubjects == nullptr)
        return;
    // Removes the first match only. Passing null or a destroyed object matches the first entry
    // whose object is gone.
    for (SubjectNode* node = subSubjects->get_Head(); node != nullptr; node = node->get_next())
        if (SameEngineObject(node->val, gameObject))
        {
            // Unlink first, then erase: erasing destroys the node, and the walk must end there
            // because its next link is gone too.
            subSubjects->Remove(node);
            auto owned = std::find_if(m_SubjectNodes.begin(), m_SubjectNodes.end(),
                                      [node](const std::unique_ptr<SubjectNode>& n) { return n.get() == node; });
            if (owned != m_SubjectNodes.end())
                m_SubjectNodes.erase(owned);
            return;
        }
}

// Replaces the elements with deep copies bound to this transition. The customized flag is cleared
// even for a null source, so callers that want to carry the flag over set it after this call.
void KitoTransition::CopyFrom(const KitoTransition* source)
{
    customized = false;
    if (source == nullptr || source == this)
        return;
    animationKinds = source->animationKinds;
    animationParams.clear();
    for (const std::unique_ptr<AnimationParams>& p : source->animationParams)
    {
        auto copy = std::make_unique<AnimationParams>(this);
        if (p != nullptr)
            copy->CopyFrom(*p);
        animationParams.push_back(std::move(copy));
    }
}

// Appends a Slide element with default parameters and returns its index, 0 for the first one.
int32_t KitoTransition::AddElement()
{
    customized = true;
    animationKinds.push_back(AnimationKind::Slide);
    animationParams.push_back(std::make_unique<AnimationParams>(this));
    return static_cast<int32_t>(animationKinds.size()) - 1;
}

AnimationParams* KitoTransition::AddElement(AnimationKind kind)
{
    const int32_t index = AddElement();
    SetElementKind(index, kind);
    return animationParams[static_cast<size_t>(index)].get();
}

void KitoTransition::RemoveElement(int32_t index)
{
    // An index outside the elements removes nothing.
    if (index < 0 || index >= get_ElementCount())
        return;
    customized = true;
    animationKinds.erase(animationKinds.begin() + index);
    // Both vectors must lose the same index, or later kinds would pair with the wrong parameters.
    if (static_cast<size_t>(index) < animationParams.size())
        animationParams.erase(animationParams.begin() + index);
}

void KitoTransition::SetElementKind(int32_t index, AnimationKind kind)
{
    if (index < 0 || index >= get_ElementCount())
        return;
    // Setting the kind an element already has does not count as customizing.
    if (animationKinds[static_cast<size_t>(index)] != kind)
        customized = true;
    animationKinds[static_cast<size_t>(index)] = kind;
}

// Null for an index out of range. The transition keeps ownership, so the pointer lasts only until
// the element is removed or the elements are rebuilt by CopyFrom or by loading.
AnimationParams* KitoTransition::GetElementParams(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= animationParams.size())
        return nullptr;
    return animationParams[static_cast<size_t>(index)].get();
}

std::vector<std::string> KitoTransition::GetElementNames()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < animationKinds.size(); ++i)
    {
        names.push_back(std::to_string(i) + AnimationLiterals::kElementNameSeparator + AnimationKindName(animationKinds[i]));
        // Listing the names also repairs the back link of parameters that do not name this
        // transition.
        if (i < animationParams.size() && animationParams[i] != nullptr && animationParams[i]->transition != this)
            animationParams[i]->transition = this;
    }
    return names;
}

// ---------------------------------------------------------------- groups

void TransitionGroup::CopyToOthers(int32_t index, bool force)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size() || list[static_cast<size_t>(index)] == nullptr)
        return;
    const KitoTransition* source = list[static_cast<size_t>(index)].get();
    // Unless forced, an empty source is not spread, as that would wipe the elements of the others.
    if (!force && source->animationKinds.empty())
        return;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (static_cast<int32_t>(i) == index || list[i] == nullptr)
            continue;
        if (!force && list[i]->customized)
            continue;
        // CopyFrom clears the flag, so a forced copy also makes a customized transition follow
        // later unforced copies again.
        list[i]->CopyFrom(source);
    }
}

void TransitionGroup::MarkAllCustomized()
{
    for (const std::shared_ptr<KitoTransition>& t : list)
        if (t != nullptr)
            t->customized = true;
}

std::vector<std::string> TransitionGroup::GetNames() const
{
    std::vector<std::string> names;
    // A null entry gives an empty name, so the positions match the indexes of the list.
    for (const std::shared_ptr<KitoTransition>& t : list)
        names.push_back(t != nullptr ? t->name : std::string());
    return names;
}

void TransitionGroup::CopyTo(TransitionGroup* other, bool copyCustomized) const
{
    if (other == nullptr || other == this)
        return;
    // Pairs by position and leaves the surplus alone: copying three onto five changes the first
    // three.
    const size_t count = std::min(list.size(), other->list.size());
    for (size_t i = 0; i < count; ++i)
    {
        KitoTransition* target = other->list[i].get();
        if (target == nullptr)
            continue;
        // A null entry here only clears the target's flag; the target keeps its elements.
        target->CopyFrom(list[i].get());
        if (copyCustomized && list[i] != nullptr)
            target->customized = list[i]->customized;
    }
}

// Gives the other group new transitions with these names, then fills them through CopyTo. Unlike
// AdoptSettings it replaces the objects, so subjects and delegates set on the old ones do not
// carry over.
void TransitionGroup::CloneTo(TransitionGroup* other, bool copyCustomized) const
{
    if (other == nullptr || other == this)
        return;
    std::vector<std::shared_ptr<KitoTransition>> clones;
    for (const std::shared_ptr<KitoTransition>& t : list)
        clones.push_back(std::make_shared<KitoTransition>(t != nullptr ? t->name : std::string()));
    other->list = std::move(clones);
    CopyTo(other, copyCustomized);
}

void TransitionGroup::AdoptSettings(const std::vector<std::shared_ptr<KitoTransition>>& incoming)
{
    if (&incoming == &list)
        return;
    if (list.size() > incoming.size())
        list.resize(incoming.size());
    for (size_t i = 0; i < incoming.size(); ++i)
    {
        const KitoTransition* source = incoming[i].get();
        // The list grows by one per pass, so the index never runs past its size: from one entry to
        // three, passes 1 and 2 each append one.
        if (i == list.size())
            list.push_back(std::make_shared<KitoTransition>());
        if (list[i] == nullptr)
            list[i] = std::make_shared<KitoTransition>();
        KitoTransition& target = *list[i];
        // A null source leaves the target as it is, or blank if it was just created.
        if (source == nullptr || source == &target)
            continue;
        target.name = source->name;
        target.CopyFrom(source);
        // Has to follow CopyFrom, which resets the flag.
        target.customized = source->customized;
    }
}

void TransitionGroup::OnBeforeSerialize()
{
    const int32_t count = static_cast<int32_t>(list.size());
    Durnex::Ref<Durnex::Array<Durnex::Ref<KitoTransition>>> saved = Durnex::Array<Durnex::Ref<KitoTransition>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const KitoTransition* working = list[static_cast<size_t>(i)].get();
        // A null entry is saved as a blank record, so it comes back as an unnamed transition
        // without elements and the later entries keep their positions.
        Durnex::Ref<KitoTransition> record = Durnex::New<KitoTransition>();
        if (working != nullptr)
        {
            record->name = working->name;
            record->CopyFrom(working);
            record->customized = working->customized;
        }
        (*saved)[i] = record;
    }
    savedList = saved;
}

void TransitionGroup::OnAfterDeserialize()
{
    if (savedList.Get() != nullptr)
    {
        list.clear();
        for (const Durnex::Ref<KitoTransition>& saved : *savedList)
        {
            auto working = std::make_shared<KitoTransition>();
            if (saved.Get() != nullptr)
            {
                // Reads the record's working members, not its saved fields, so the record's own
                // OnAfterDeserialize must have run before this.
                working->name = saved->name;
                working->CopyFrom(saved.Get());
                working->customized = saved->customized;
            }
            list.push_back(std::move(working));
        }
    }
    savedList = nullptr;
}

void TransitionGroup::Finalize()
{
    // Drops only this group's share; a transition that someone else still holds lives on.
    std::vector<std::shared_ptr<KitoTransition>>().swap(list);
}
