/*
 * Keeps track of what lies below a panel and runs the panel's transitions over those objects.
 * Start collects the child controls and panels, then hands their objects to the transitions; later
 * additions and removals update the child lists, affectedObjects and the transitions, and travel
 * up through container. Both forms of StartTransition end in RunTransition, which stops the
 * running transition, takes the input lock if the role asks for it and starts the new one.
 * TransitionCompleted closes the circle: it hides an exited panel, calls the listeners and gives
 * the lock back. That lock is a count on UIManager shared by the panels, so one panel's ending
 * does not open input while another still holds it.
 */
#include "TouchUI/Panels/UIPanelBase.h"
#include <algorithm>
#include <cctype>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Panels/PanelScriptCalls.h"

using OrvelEngine::GameObject;

namespace
{
// The list links nodes by raw pointer, while the vector owns them. Each node is its own heap
// allocation, so its address stays valid when the vector grows.
template<class T>
void AppendOwned(PooledLinkedList<LinkedListNode<T>>& list, std::vector<std::unique_ptr<LinkedListNode<T>>>& owned, T value)
{
    owned.push_back(std::make_unique<LinkedListNode<T>>(value));
    list.Add(owned.back().get());
}

// Takes out one node only: with A, B, A in the list, removing A leaves B, A. A value that is not
// linked changes nothing.
template<class T>
void RemoveFirst(PooledLinkedList<LinkedListNode<T>>& list, std::vector<std::unique_ptr<LinkedListNode<T>>>& owned, T value)
{
    for (LinkedListNode<T>* node = list.get_Head(); node != nullptr; node = node->get_next())
    {
        if (node->val != value)
            continue;
        // Unlinked before the erase, because the erase destroys the node while the list would
        // still point to it. The return must follow at once: the loop's next step would read the
        // freed node.
        list.Remove(node);
        std::erase_if(owned, [node](const std::unique_ptr<LinkedListNode<T>>& n) { return n.get() == node; });
        return;
    }
}
} // namespace

bool KitNamesMatch(const std::string& a, const std::string& b)
{
    // The size test comes first because std::equal reads as many characters from b as a has.
    // "Menu" matches "MENU" but not "Menu2".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and a plain char above
               // 127 can be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

UIPanelBase::UIPanelBase()
    : childControls(std::make_unique<PooledLinkedList<LinkedListNode<IUIObject*>>>()),
      childPanels(std::make_unique<PooledLinkedList<LinkedListNode<UIPanelBase*>>>())
{
}

UIPanelBase::~UIPanelBase() = default;

// Gives null for an index outside the list instead of raising. TransitionCompleted relies on this
// when it compares with the exit roles of a list that may hold fewer than four transitions.
KitoTransition* UIPanelBase::GetTransition(int32_t index)
{
    TransitionGroup* group = get_Transitions();
    if (group == nullptr || index < 0 || index >= static_cast<int32_t>(group->list.size()))
        return nullptr;
    return group->list[static_cast<size_t>(index)].get();
}

// Returns the first match in list order, whereas StartTransition by name runs every match.
KitoTransition* UIPanelBase::GetTransitionByName(const std::string& name)
{
    TransitionGroup* group = get_Transitions();
    if (group == nullptr)
        return nullptr;
    for (const auto& transition : group->list)
        if (transition != nullptr && KitNamesMatch(transition->name, name))
            return transition.get();
    return nullptr;
}

std::unique_ptr<std::vector<std::string>> UIPanelBase::GetTransitionNames()
{
    TransitionGroup* group = get_Transitions();
    if (group == nullptr)
        return nullptr;
    return std::make_unique<std::vector<std::string>>(group->GetNames());
}

GameObject* UIPanelBase::get_gameObject()
{
    return get_ownerGameObject().Get();
}

OrvelEngine::Transform* UIPanelBase::get_transform()
{
    return PanelScriptCalls::TransformOf(get_gameObject());
}

std::string UIPanelBase::get_name()
{
    return PanelScriptCalls::ObjectName(get_gameObject());
}

void UIPanelBase::Awake()
{
    panelCollider = PanelScriptCalls::ColliderOn(get_gameObject());
}

// Runs its work once, whether the engine or StartTransition calls first. The flag is set before
// the work, so a call that comes back in during set-up returns at once. Children are collected
// before SetupTransitions, which reads childControls.
void UIPanelBase::Start()
{
    if (started)
        return;
    started = true;
    CollectChildren();
    TransitionGroup* group = get_Transitions();
    if (group == nullptr)
        PanelScriptCalls::RaiseNullReference("the panel has no transition list");
    for (const auto& transition : group->list)
        transition->SetMainObject(get_gameObject());
    SetupTransitions();
}

void UIPanelBase::CollectChildren()
{
    GameObject* own = get_gameObject();
    childControls->Clear();
    m_ControlNodes.clear();
    // Every child compares its layer with the UI manager's: a scene without
    // a manager cannot collect children.
    auto adoptLayer = [&](GameObject* child) {
        // Looked up for each child, so a panel with nothing below it starts even without a
        // manager. A child's whole subtree is moved only when the panel itself is on the manager's
        // layer: with both on 8 the child goes to 8, with the panel on 5 it keeps its own layer.
        GameObject* managerObject = UIManager::Exists() ? PanelScriptCalls::UIManagerObject() : nullptr;
        if (managerObject == nullptr)
            PanelScriptCalls::RaiseNullReference("a panel collects its children only in a scene with a UI manager");
        const int32_t uiLayer = managerObject->get_layer();
        if (own->get_layer() == uiLayer)
            PanelScriptCalls::SetLayerRecursively(child, uiLayer);
    };
    for (IUIObject* control : PanelScriptCalls::ControlsBelow(own))
    {
        // The search includes the panel's own object, so the panel and any other control on that
        // object are left out.
        if (control == static_cast<IUIObject*>(this) || control->get_gameObject() == own)
            continue;
        adoptLayer(control->get_gameObject());
        AppendOwned(*childControls, m_ControlNodes, control);
        control->AcceptContainer(this);
    }
    for (UIPanelBase* panel : PanelScriptCalls::PanelsBelow(own))
    {
        if (panel == this || panel->get_gameObject() == own)
            continue;
        adoptLayer(panel->get_gameObject());
        // Linked whatever AcceptContainer then answers: a panel inside a nested container is
        // listed here too, though it refuses this one as its container.
        AppendOwned(*childPanels, m_PanelNodes, panel);
        panel->AcceptContainer(this);
    }
}

// True only when the object was not yet recorded; emplace leaves an existing entry alone.
// AddAffectedObject uses the answer to stop repeated additions.
bool UIPanelBase::Record(GameObject* gameObject)
{
    const int32_t id = PanelScriptCalls::InstanceId(gameObject);
    return affectedObjects.emplace(id, gameObject).second;
}

void UIPanelBase::AddToEveryTransition(GameObject* gameObject)
{
    if (TransitionGroup* group = get_Transitions())
        for (const auto& transition : group->list)
            transition->AddAffectedObject(gameObject);
}

void UIPanelBase::RemoveFromEveryTransition(GameObject* gameObject)
{
    if (TransitionGroup* group = get_Transitions())
        for (const auto& transition : group->list)
            transition->RemoveAffectedObject(gameObject);
}

void UIPanelBase::SetupTransitions()
{
    TransitionGroup* group = get_Transitions();
    // The end callback goes to the role transitions only: a list of two gets two callbacks, and in
    // a list of six the last two get none.
    const size_t roles = std::min<size_t>(kPanelRoleCount, group->list.size());
    for (size_t i = 0; i < roles; ++i)
        group->list[i]->AddTransitionEndDelegate({this, &UIPanelBase::TransitionCompleted});
    for (LinkedListNode<IUIObject*>* node = childControls->get_Head(); node != nullptr; node = node->get_next())
    {
        GameObject* gameObject = node->val->get_gameObject();
        AddToEveryTransition(gameObject);
        // This record keeps the next loop from adding the same object to the transitions again.
        Record(gameObject);
    }
    GameObject* own = get_gameObject();
    for (GameObject* gameObject : PanelScriptCalls::AnimatedObjectsBelow(own))
    {
        // The panel's own object is already the transitions' main object. An object carrying
        // several animated components may turn up more than once, and the record lets it through
        // only the first time.
        if (gameObject == own || affectedObjects.count(PanelScriptCalls::InstanceId(gameObject)) != 0)
            continue;
        AddToEveryTransition(gameObject);
        Record(gameObject);
    }
}

// An object that is new here is passed up from container to container; one already recorded goes
// no further.
void UIPanelBase::AddAffectedObject(GameObject* gameObject)
{
    if (!Record(gameObject))
        return;
    AddToEveryTransition(gameObject);
    if (container != nullptr)
        container->AddAffectedObject(gameObject);
}

// The mirror of AddAffectedObject: an object that is not recorded here is not reported to the
// container either.
void UIPanelBase::RemoveAffectedObject(GameObject* gameObject)
{
    auto found = affectedObjects.find(PanelScriptCalls::InstanceId(gameObject));
    if (found == affectedObjects.end())
        return;
    affectedObjects.erase(found);
    RemoveFromEveryTransition(gameObject);
    if (container != nullptr)
        container->RemoveAffectedObject(gameObject);
}

// The new container receives the objects before the old one loses them: moving a panel with three
// objects from A to B makes three additions to B, then three removals from A. Null only detaches.
// Setting the same container again repeats the additions but removes nothing.
void UIPanelBase::set_Container(IControlContainer* value)
{
    IControlContainer* old = container;
    container = value;
    // Copies: the containers may call back into this panel.
    const std::map<int32_t, GameObject*> objects = affectedObjects;
    if (value != nullptr)
        for (const auto& entry : objects)
            value->AddAffectedObject(entry.second);
    if (old != nullptr && old != value)
        for (const auto& entry : objects)
            old->RemoveAffectedObject(entry.second);
}

// Climbs from the parent and accepts the candidate only if no other container lies between. With
// this panel under Q and Q under R, R is refused when the climb meets Q, and Q is accepted.
bool UIPanelBase::AcceptContainer(IControlContainer* candidate)
{
    auto* candidateObject = dynamic_cast<IUIObject*>(candidate);
    OrvelEngine::Transform* candidateTransform = candidateObject != nullptr ? candidateObject->get_transform() : nullptr;
    for (OrvelEngine::Transform* t = PanelScriptCalls::Parent(get_transform()); t != nullptr; t = PanelScriptCalls::Parent(t))
    {
        // Tested before HasContainerOn, since the candidate's own object holds a container and
        // would otherwise end the climb with a refusal. A candidate that is not a control leaves
        // candidateTransform null and matches nothing.
        if (t == candidateTransform)
        {
            set_Container(candidate);
            return true;
        }
        if (PanelScriptCalls::HasContainerOn(PanelScriptCalls::ObjectOf(t)))
            return false;
    }
    return false;
}

// Sets the container only when it differs, which spares a panel from offering all its objects
// again. An object with neither control nor panel joins no child list but is still animated.
void UIPanelBase::AddChild(GameObject* child)
{
    if (child == nullptr)
        PanelScriptCalls::RaiseNullReference("a panel cannot add a missing child");
    if (IUIObject* control = PanelScriptCalls::ControlOn(child))
    {
        if (control->get_Container() != this)
            control->set_Container(this);
        AppendOwned(*childControls, m_ControlNodes, control);
    }
    else if (UIPanelBase* panel = PanelScriptCalls::PanelOn(child); panel != nullptr && PanelScriptCalls::IsLive(panel))
    {
        if (panel->get_Container() != this)
            panel->set_Container(this);
        AppendOwned(*childPanels, m_PanelNodes, panel);
    }
    AddAffectedObject(child);
}

void UIPanelBase::RemoveChild(GameObject* child)
{
    if (child == nullptr)
        PanelScriptCalls::RaiseNullReference("a panel cannot remove a missing child");
    if (IUIObject* control = PanelScriptCalls::ControlOn(child))
    {
        RemoveFirst(*childControls, m_ControlNodes, control);
        // Cleared only while it still points here, so a control that has since moved to another
        // container keeps that one.
        if (control->get_Container() == this)
            control->set_Container(nullptr);
    }
    else if (UIPanelBase* panel = PanelScriptCalls::PanelOn(child); panel != nullptr && PanelScriptCalls::IsLive(panel))
    {
        RemoveFirst(*childPanels, m_PanelNodes, panel);
        if (panel->get_Container() == this)
            panel->set_Container(nullptr);
    }
    RemoveAffectedObject(child);
}

namespace
{
// A control that is a component dies with its object and raises when asked
// for it; any other control is gone when its object is.
bool IsDestroyedControl(IUIObject* control)
{
    if (auto* component = dynamic_cast<OrvelEngine::Object*>(control); component != nullptr && !PanelScriptCalls::IsLive(component))
        return true;
    return !PanelScriptCalls::IsLive(control->get_gameObject());
}

template<class T, class Gone>
void RemoveEvery(PooledLinkedList<LinkedListNode<T>>& list, std::vector<std::unique_ptr<LinkedListNode<T>>>& owned, Gone gone)
{
    for (LinkedListNode<T>* node = list.get_Head(); node != nullptr;)
    {
        // Read before the erase, which frees the node.
        LinkedListNode<T>* next = node->get_next();
        if (gone(node->val))
        {
            list.Remove(node);
            std::erase_if(owned, [node](const std::unique_ptr<LinkedListNode<T>>& n) { return n.get() == node; });
        }
        node = next;
    }
}
} // namespace

void UIPanelBase::ForgetDestroyedChildren()
{
    RemoveEvery(*childControls, m_ControlNodes, IsDestroyedControl);
    RemoveEvery(*childPanels, m_PanelNodes, [](UIPanelBase* panel) { return !PanelScriptCalls::IsLive(panel); });
    // Gathered first because RemoveAffectedObject erases from affectedObjects, which would
    // invalidate the iterator of a loop over it.
    std::vector<GameObject*> gone;
    for (const auto& entry : affectedObjects)
        if (!PanelScriptCalls::IsLive(entry.second))
            gone.push_back(entry.second);
    for (GameObject* gameObject : gone)
        RemoveAffectedObject(gameObject);
}

// AddChild raises for a null child before the transform is asked for.
void UIPanelBase::AdoptChild(GameObject* child)
{
    AddChild(child);
    PanelScriptCalls::SetParent(PanelScriptCalls::TransformOf(child), get_transform());
}

void UIPanelBase::RunTransition(int32_t index, bool entering)
{
    if (currentTransition != nullptr)
        currentTransition->Stop();
    // The old transition's end callbacks (or the start callback of one
    // started just before, by name) may have destroyed the panel.
    if (destroyed)
        return;
    // Set only after Stop, because TransitionCompleted reads this index to decide whether the old
    // transition held the input lock. Going from 0 to 2 any earlier would make it check the flag
    // of 2.
    currentTransitionIndex = index;
    // Only the four roles can block input: any other index is the
    // caller's error, raised after the running transition has ended.
    if (index < 0 || index >= kPanelRoleCount)
        PanelScriptCalls::RaiseIndexOutOfRange(index);
    if (blockInputWhileRunning[index])
    {
        if (!UIManager::Exists())
            PanelScriptCalls::RaiseNullReference("a transition that blocks input needs a UI manager");
        // Counted as well as flagged: with two blocking panels the count is 2, the first ending
        // leaves 1 and input stays blocked, the second brings 0 and opens it.
        UIManager::blockInput = true;
        ++UIManager::blockInputCount;
    }
    TransitionGroup* group = get_Transitions();
    if (index >= static_cast<int32_t>(group->list.size()))
        PanelScriptCalls::RaiseIndexOutOfRange(index);
    // Made current before it starts, so its start callbacks see the panel as transitioning, and an
    // end reached within Start is not overwritten afterwards.
    currentTransition = group->list[static_cast<size_t>(index)].get();
    if (entering && activateWithTransitions)
    {
        get_gameObject()->SetActive(true);
        Start();
    }
    currentTransition->Start();
}

// A panel whose object has been inactive may not have had its Start from the engine yet; without
// the call here its transitions would lack their objects and end callbacks.
void UIPanelBase::StartTransition(int32_t index)
{
    if (!started)
        Start();
    TransitionGroup* group = get_Transitions();
    if (group == nullptr)
        PanelScriptCalls::RaiseNullReference("the panel has no transition list");
    RunTransition(index, index == kPanelEnterForward || index == kPanelEnterBack);
}

void UIPanelBase::StartTransition(const std::string& name)
{
    if (!started)
        Start();
    TransitionGroup* group = get_Transitions();
    if (group == nullptr)
        PanelScriptCalls::RaiseNullReference("the panel has no transition list");
    // Every match starts, in array order: a later one stops the one before.
    for (size_t i = 0; i < group->list.size(); ++i)
    {
        KitoTransition* transition = group->list[i].get();
        if (transition == nullptr || !KitNamesMatch(transition->name, name))
            continue;
        // Compared by identity, not position, so a transition that also sits in slot 0 or 1 counts
        // as entering wherever it is found.
        const bool entering = (group->list.size() > 0 && transition == group->list[0].get()) ||
                              (group->list.size() > 1 && transition == group->list[1].get());
        // A match at index 4 or above raises in RunTransition, as only the roles are accepted. A
        // name without a match starts nothing and raises nothing.
        RunTransition(static_cast<int32_t>(i), entering);
    }
}

void UIPanelBase::TransitionCompleted(void* self, KitoTransition* transition)
{
    auto* panel = static_cast<UIPanelBase*>(self);
    // Cleared before the callbacks, so one that starts another transition does not find this one
    // still running and stop it.
    panel->currentTransition = nullptr;
    // A start or earlier end callback may have destroyed the panel: its
    // object is not touched and its change callbacks hear no more, but the
    // one-shot callbacks (the manager's count) and the input lock still end.
    if (!panel->destroyed && panel->activateWithTransitions &&
        (transition == panel->GetTransition(kPanelExitForward) || transition == panel->GetTransition(kPanelExitBack)))
        panel->get_gameObject()->SetActive(false);
    if (!panel->oneShotEndCallback.IsEmpty())
    {
        // Cleared first: the callback may register the next one.
        PanelTransitionEndDelegate once = panel->oneShotEndCallback;
        panel->oneShotEndCallback.Clear();
        once.Invoke(panel, transition);
    }
    // Asked again because the one-shot callback may itself have destroyed the panel.
    if (!panel->destroyed)
        panel->changeDelegate.Invoke(panel);
    const int32_t index = panel->currentTransitionIndex;
    if (index >= 0 && index < kPanelRoleCount && panel->blockInputWhileRunning[index] && UIManager::Exists())
    {
        // The flag falls only when the last holder lets go, and the count is held at zero or
        // above.
        if (--UIManager::blockInputCount <= 0)
        {
            UIManager::blockInputCount = 0;
            UIManager::blockInput = false;
        }
    }
}

// Hands the input to the container when that is itself a control; otherwise the input ends here.
// The pointer data is a copy, so the caller does not see passedUp change.
void UIPanelBase::OnInput(POINTER_INFO ptr)
{
    if (destroyed)
        return;
    auto* receiver = dynamic_cast<IUIObject*>(container);
    if (receiver == nullptr)
        return;
    ptr.passedUp = true;
    receiver->OnInput(ptr);
}

void UIPanelBase::HandleDragDrop(KitoDragDropParams params)
{
    dragDropDelegate.Invoke(params);
}

void UIPanelBase::OnDisable()
{
    if (!KitScriptApi::IsPlaying())
        return;
    if (AnimationRunner::Exists())
        AnimationRunner::Stop(get_gameObject(), false);
    // The pointer is let go only by panels set to do so.
    if (releasePointerOnDisable && UIManager::Exists())
        UIManager::get_instance()->ForgetPointerTarget(this);
}

void UIPanelBase::OnBeforeSerialize()
{
    Durnex::Ref<Durnex::Array<bool>> locks = Durnex::Array<bool>::New(kPanelRoleCount);
    for (int32_t i = 0; i < kPanelRoleCount; ++i)
        (*locks)[i] = blockInputWhileRunning[i];
    savedBlockInput = locks;
    // The saved list shares the working transitions; it makes its own
    // records of them when it is written.
    TransitionGroup* working = get_Transitions();
    Durnex::Ref<TransitionGroup> saved;
    if (working != nullptr)
    {
        // A group of its own with a copied list of shared pointers: the list is separate, the
        // transitions in it are the working ones.
        saved = Durnex::New<TransitionGroup>();
        saved->list = working->list;
    }
    savedTransitions = saved;
}

void UIPanelBase::OnAfterDeserialize()
{
    // Bounded by both lengths: a saved array of two sets locks 0 and 1 and leaves 2 and 3 as they
    // were.
    if (const Durnex::Array<bool>* locks = savedBlockInput.Get())
        for (int32_t i = 0; i < kPanelRoleCount && i < locks->Length(); ++i)
            blockInputWhileRunning[i] = (*locks)[i];
    // Read in place, so a panel that is already set up keeps its
    // transitions' subjects and callbacks.
    TransitionGroup* working = get_Transitions();
    if (savedTransitions.Get() != nullptr && working != nullptr)
        working->AdoptSettings(savedTransitions->list);
    savedBlockInput = nullptr;
    savedTransitions = nullptr;
}

// Leaves the child lists null, so their getters must not be used afterwards. The lists go before
// the nodes they link. Swapping with an empty vector releases its storage, which clear would keep.
void UIPanelBase::Finalize()
{
    if (TransitionGroup* working = get_Transitions())
        working->Finalize();
    childControls.reset();
    childPanels.reset();
    std::vector<std::unique_ptr<LinkedListNode<IUIObject*>>>().swap(m_ControlNodes);
    std::vector<std::unique_ptr<LinkedListNode<UIPanelBase*>>>().swap(m_PanelNodes);
    std::map<int32_t, GameObject*>().swap(affectedObjects);
    oneShotEndCallback = PanelTransitionEndDelegate();
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    dragDropDelegate = DragDropDelegate();
}

Panel::Panel()
{
    // The order gives the roles: these four land at indexes 0 to 3, which PanelTransitionRole
    // names, so reordering them would change what Enter and Exit run.
    for (const char* name : {KitLiterals::kPanelBringIn, KitLiterals::kPanelBringInBack, KitLiterals::kPanelDismissForward,
                             KitLiterals::kPanelDismiss})
        transitions.list.push_back(std::make_shared<KitoTransition>(name));
}
