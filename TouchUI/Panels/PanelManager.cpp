/*
 * Moves a set of panels in and out by pairing an exit transition on the current panel with an
 * enter transition on the next. Start-up fills the list from the hierarchy, and each move then
 * updates the current panel and usually the history that backward steps read. Starting or ending a
 * transition and switching an object on or off can run callbacks that destroy the manager or a
 * panel, so the moves ask again whether both are live before they go on. End callbacks reach the
 * manager through a numeric key and lower its count of running transitions.
 */
#include "TouchUI/Panels/PanelManager.h"
#include <algorithm>
#include <unordered_map>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Panels/UIPanelBase.h"

using OrvelEngine::GameObject;

PanelManager* PanelManager::instance = nullptr;

namespace
{
// Auto counts as back here. Entering resolves Auto beforehand, so this matters for exits:
// ExitCurrent with its default direction plays the back exit.
bool IsBack(PanelMoveDirection dir)
{
    return dir != PanelMoveDirection::Forward;
}

// The managers that panels' end callbacks may still name, by a key never
// given twice: a panel outside a destroyed manager's object can end its
// transition after the manager is collected, and so reaches neither freed
// memory nor a later manager made in the same place.
std::unordered_map<uintptr_t, PanelManager*>& ManagersByCallbackKey()
{
    static std::unordered_map<uintptr_t, PanelManager*> s_Managers;
    return s_Managers;
}
// Raised before use, so the first key is 1 and 0 stays free to mean "no key yet".
uintptr_t s_LastCallbackKey = 0;
} // namespace

void PanelManager::ctor()
{
    controlEnabled = true;
}

void PanelManager::Finalize()
{
    // Swapping with an empty vector releases the storage too, which clear() would keep.
    std::vector<UIPanelBase*>().swap(panels);
    std::vector<UIPanelBase*>().swap(history);
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    dragDropDelegate = DragDropDelegate();
    startPanel = currentPanel = nullptr;
    container = nullptr;
    if (instance == this)
        instance = nullptr;
    // Does nothing when OnDestroy has already dropped the key, so both paths may run for one
    // manager.
    ForgetCallbackKey();
}

void PanelManager::OnBeforeSerialize()
{
    // The rest of the code reads the raw startPanel; the reference only carries it through saving
    // and loading.
    savedStartPanel = Durnex::Ref<UIPanelBase>(startPanel);
}

void PanelManager::OnAfterDeserialize()
{
    startPanel = savedStartPanel.Get();
    savedStartPanel = nullptr;
}

PanelManager* PanelManager::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return PanelScriptCalls::CreatePanelManager(name, position);
}

void PanelManager::SetLayerRecursively(GameObject* gameObject, int32_t layer)
{
    PanelScriptCalls::SetLayerRecursively(gameObject, layer);
}

GameObject* PanelManager::get_gameObject()
{
    return get_ownerGameObject().Get();
}

OrvelEngine::Transform* PanelManager::get_transform()
{
    return PanelScriptCalls::TransformOf(get_gameObject());
}

std::string PanelManager::get_name()
{
    return PanelScriptCalls::ObjectName(get_gameObject());
}

void PanelManager::Awake()
{
    if (instance == nullptr)
        instance = this;
}

// Callers find no destroyed manager: the next one to wake takes its place.
void PanelManager::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
    ForgetCallbackKey();
}

// Transitions still running under the old key then end unheard, since the lookup in
// OnPanelTransitionEnded finds nothing. Zeroing the key makes a later transition take a new number
// instead of reusing the erased one.
void PanelManager::ForgetCallbackKey()
{
    if (m_CallbackKey != 0)
        ManagersByCallbackKey().erase(m_CallbackKey);
    m_CallbackKey = 0;
}

// --- Start-up ----------------------------------------------------------------------

Durnex::Enumerator PanelManager::Start()
{
    // False means either that start-up already ran or that inactive panels are not wanted; in both
    // cases the routine ends without waiting.
    if (!RunStartupFirstPart())
        co_return;
    co_yield nullptr;
    RunStartupSecondPart();
}

bool PanelManager::RunStartupFirstPart()
{
    if (initialized)
        return false;
    // Set before the panels are collected, so a navigation call made from inside that step does
    // not start the collection again.
    initialized = true;
    CollectPanels();
    if (startPanel != nullptr)
    {
        // The start panel becomes current without an enter transition, and it is the first history
        // entry, so a later step back can return to it.
        currentPanel = startPanel;
        history.push_back(startPanel);
    }
    // Only the by-order branch of StepBack can wrap; the history branch has no end to wrap to.
    // Wrapping therefore forces that mode.
    if (wrapAround)
        navigateByOrder = true;
    return currentPanelOnly;
}

void PanelManager::RunStartupSecondPart()
{
    // Both are kept because a move may have happened during the frame of waiting. If the start
    // panel is A and B was entered meanwhile, A may still be playing its exit while B is current,
    // and switching A off would cut that short.
    DeactivatePanelsBut(startPanel, currentPanel);
}

void PanelManager::RunStartup()
{
    // Started by name, as a routine of its own: it runs to its first wait
    // before the call returns.
    PanelScriptCalls::StartPanelManagerRoutine(*this);
}

void PanelManager::SortPanels()
{
    // Stable, so panels with equal indexes keep the order they were in: the engine's order after
    // collecting, and last among equals for one just added.
    std::stable_sort(panels.begin(), panels.end(),
                     [](UIPanelBase* a, UIPanelBase* b) { return UIPanelBase::CompareIndex(a, b) < 0; });
}

void PanelManager::CollectPanels()
{
    panels.clear();
    GameObject* own = get_gameObject();
    const int32_t layer = own->get_layer();
    for (UIPanelBase* panel : PanelScriptCalls::PanelsBelow(own))
    {
        // The layer is changed before the panel is asked, so a panel that refuses this manager
        // still takes its layer.
        PanelScriptCalls::SetLayerRecursively(panel->get_gameObject(), layer);
        if (panel->AcceptContainer(this))
            panels.push_back(panel);
    }
    SortPanels();
}

void PanelManager::DeactivateAllButCurrent()
{
    // Before start-up no current panel has been chosen, and the walk would switch off the start
    // panel as well. After start-up, having no current panel means that all panels are switched
    // off.
    if (!initialized || !currentPanelOnly)
        return;
    DeactivatePanelsBut(currentPanel, currentPanel);
}

void PanelManager::DeactivatePanelsBut(UIPanelBase* kept, UIPanelBase* alsoKept)
{
    // By index: deactivating may reach back into the list. Its callbacks
    // (the scripts' and those of a transition it stops) may destroy a panel,
    // which then leaves the list, or the manager, which ends the walk.
    for (size_t i = 0; i < panels.size();)
    {
        UIPanelBase* panel = panels[i];
        // The index stays put after a removal because the next entry has moved into this slot.
        // With A, B, C and B destroyed at index 1, the list becomes A, C and index 1 now reads C.
        if (DroppedIfDestroyed(panel))
            continue;
        if (panel != kept && panel != alsoKept)
        {
            panel->get_gameObject()->SetActive(false);
            if (IsDestroyed())
                return;
            if (DroppedIfDestroyed(panel))
                continue;
        }
        ++i;
    }
}

// --- Transitions ---------------------------------------------------------------------

void PanelManager::StartPanelTransition(UIPanelBase* panel, int32_t index)
{
    panel->StartTransition(index);
    // Its callbacks may have destroyed the manager, which then leaves no
    // callback behind on the panel, or the panel, which leaves the manager.
    if (IsDestroyed() || DroppedIfDestroyed(panel))
        return;
    // A transition that ended inside its start is not counted.
    if (panel->get_CurrentTransition() == nullptr)
        return;
    // Named by its key, not its address: the panel may outlive the manager.
    if (m_CallbackKey == 0)
    {
        m_CallbackKey = ++s_LastCallbackKey;
        ManagersByCallbackKey()[m_CallbackKey] = this;
    }
    // The key travels in the pointer-sized argument as a plain number and is never dereferenced.
    // Each registration is matched by one increment here and one decrement in
    // OnPanelTransitionEnded, so an exit and an enter that both keep running raise the count by 2
    // and bring it back as they end.
    panel->AddOneShotEndCallback({reinterpret_cast<void*>(m_CallbackKey), &PanelManager::OnPanelTransitionEnded});
    ++transitionsRunning;
}

void PanelManager::OnPanelTransitionEnded(void* key, UIPanelBase*, KitoTransition*)
{
    auto found = ManagersByCallbackKey().find(reinterpret_cast<uintptr_t>(key));
    if (found != ManagersByCallbackKey().end())
        --found->second->transitionsRunning;
}

void PanelManager::ActivateForEntry(UIPanelBase* panel)
{
    // Panels are switched off only under currentPanelOnly, so without it there is nothing to wake.
    if (!currentPanelOnly || PanelScriptCalls::ActiveInHierarchy(panel->get_gameObject()))
        return;
    // Called by hand before the object is switched on, so the panel's Start has run by the time
    // activation wakes its scripts.
    panel->Start();
    panel->get_gameObject()->SetActive(true);
}

bool PanelManager::IsDestroyed() const
{
    // Asks the engine instead of testing the pointer, because the C++ object can still be there
    // after its engine object was destroyed.
    return !PanelScriptCalls::IsLive(this);
}

bool PanelManager::DroppedIfDestroyed(UIPanelBase* panel)
{
    // Null is not "destroyed": callers that may hold null must still test for it themselves.
    if (panel == nullptr || PanelScriptCalls::IsLive(panel))
        return false;
    std::erase(panels, panel);
    // Removing B from the history A, B, A leaves A, A, and the line below reduces that to a single
    // A. Otherwise a step back would leave A only to enter it again.
    std::erase(history, panel);
    // The entries on either side of it may now repeat each other.
    history.erase(std::unique(history.begin(), history.end()), history.end());
    if (currentPanel == panel)
        currentPanel = nullptr;
    return true;
}

bool PanelManager::EnterAsCurrent(UIPanelBase* panel, int32_t index, bool record)
{
    // The exit before ran callbacks that may have destroyed the manager or
    // the panel; so may the scripts its activation wakes and its own enter.
    if (IsDestroyed())
        return false;
    if (DroppedIfDestroyed(panel))
    {
        // The panel before has exited: none is current.
        currentPanel = nullptr;
        return false;
    }
    // Set before activation and the enter transition, so scripts that either of them runs already
    // see the new panel as current.
    currentPanel = panel;
    // Backward steps pass false: by history the panel is already the last entry, and by order the
    // history is not used to find the way.
    if (record)
        history.push_back(panel);
    ActivateForEntry(panel);
    if (IsDestroyed() || DroppedIfDestroyed(panel))
        return false;
    StartPanelTransition(panel, index);
    // A plain check is enough, because StartPanelTransition has already taken a destroyed panel
    // out of the list and the history.
    return !IsDestroyed() && PanelScriptCalls::IsLive(panel);
}

void PanelManager::LeaveNoCurrentPanel()
{
    currentPanel = nullptr;
    // After A and B were entered, an exit leaves A, B, null. The next step back pops the null and
    // brings B in again, so the exit itself can be undone. The test on the last entry keeps two
    // nulls from following each other.
    if (!history.empty() && history.back() != nullptr)
        history.push_back(nullptr);
}

void PanelManager::MarkNoCurrentPanel()
{
    currentPanel = nullptr;
    // On an empty history this leaves a single null. If A is entered next, the history is null, A,
    // and a step back lets A exit to no current panel.
    if (history.empty() || history.back() != nullptr)
        history.push_back(nullptr);
}

PanelMoveDirection PanelManager::Resolve(UIPanelBase* panel, PanelMoveDirection dir)
{
    if (dir != PanelMoveDirection::Auto)
        return dir;
    // Only a strictly lower index goes back: from index 3 to 1 is back, while an equal index or no
    // current panel gives forward. The panel must not be null when the direction is Auto.
    if (currentPanel != nullptr && panel->panelIndex < currentPanel->panelIndex)
        return PanelMoveDirection::Back;
    return PanelMoveDirection::Forward;
}

int32_t PanelManager::PositionOf(UIPanelBase* panel)
{
    // The steps rely on -1 for "not in the list": forward adds one and lands on the first panel,
    // and back treats it like standing on the first.
    if (panel == nullptr)
        return -1;
    auto found = std::find(panels.begin(), panels.end(), panel);
    return found != panels.end() ? static_cast<int32_t>(found - panels.begin()) : -1;
}

UIPanelBase* PanelManager::FindByName(const std::string& name)
{
    for (UIPanelBase* panel : panels)
        if (KitNamesMatch(PanelScriptCalls::ObjectName(panel->get_gameObject()), name))
            return panel;
    return nullptr;
}

UIPanelBase* PanelManager::FindByIndex(int32_t index)
{
    // Compares the panels' own index, which need not equal their position in the list; with
    // duplicates the first in sorted order wins. A miss is logged here, whereas FindByName fails
    // silently.
    for (UIPanelBase* panel : panels)
        if (panel->panelIndex == index)
            return panel;
    PanelScriptCalls::LogWarning(KitLiterals::kPanelManagerNoIndex + std::to_string(index));
    return nullptr;
}

void PanelManager::EndAtOnce(UIPanelBase* panel, int32_t index)
{
    if (panel == nullptr)
        return;
    if (KitoTransition* transition = panel->GetTransition(index))
        transition->End();
    // Its end callbacks may have destroyed it (or the manager).
    if (IsDestroyed())
        return;
    // Read before the check below, which clears currentPanel when it drops the panel. Without it
    // the history would get no mark for the lost current panel.
    const bool wasCurrent = panel == currentPanel;
    if (DroppedIfDestroyed(panel) && wasCurrent)
        LeaveNoCurrentPanel();
}

// --- Navigation -----------------------------------------------------------------------

void PanelManager::EnterPanel(UIPanelBase* panel, PanelMoveDirection dir)
{
    // Start-up comes first because it sets the current panel that the next test and Auto compare
    // against.
    RunStartup();
    // Also true when both are null, so entering null with no current panel returns quietly instead
    // of raising the error below.
    if (panel == currentPanel)
        return;
    if (panel == nullptr || !PanelScriptCalls::IsLive(panel))
    {
        // With a given direction the old panel has been told to exit first.
        if (dir != PanelMoveDirection::Auto && currentPanel != nullptr)
            StartPanelTransition(currentPanel, IsBack(dir) ? kPanelExitBack : kPanelExitForward);
        PanelScriptCalls::RaiseNullReference("the panel to enter is missing");
    }
    // Resolved once, before the exit can change the current panel, so both halves match: back
    // pairs exit 3 with enter 1, forward pairs exit 2 with enter 0.
    dir = Resolve(panel, dir);
    if (currentPanel != nullptr)
        StartPanelTransition(currentPanel, IsBack(dir) ? kPanelExitBack : kPanelExitForward);
    if (!EnterAsCurrent(panel, IsBack(dir) ? kPanelEnterBack : kPanelEnterForward, true) && !IsDestroyed())
        LeaveNoCurrentPanel();
}

void PanelManager::EnterPanelByName(const std::string& name, PanelMoveDirection dir)
{
    // The list searched below is filled by start-up; without this the first call would find
    // nothing.
    RunStartup();
    if (UIPanelBase* panel = FindByName(name))
        EnterPanel(panel, dir);
}

void PanelManager::EnterPanelByIndex(int32_t index, PanelMoveDirection dir)
{
    RunStartup();
    if (UIPanelBase* panel = FindByIndex(index))
        EnterPanel(panel, dir);
}

void PanelManager::EnterPanelAtOnce(UIPanelBase* panel, PanelMoveDirection dir)
{
    RunStartup();
    UIPanelBase* old = currentPanel;
    // Resolved here because EnterPanel changes the current panel, and Auto would afterwards
    // compare the panel with itself and give forward. Going from index 3 to 1 must end transition
    // 3 on the old panel and 1 on the new one.
    if (panel != nullptr && PanelScriptCalls::IsLive(panel))
        dir = Resolve(panel, dir);
    EnterPanel(panel, dir);
    // The current panel entered before: a running enter of it is finished.
    if (old != nullptr && !IsDestroyed())
        EndAtOnce(old, IsBack(dir) ? kPanelExitBack : kPanelExitForward);
    // Ends the enter of whichever panel is current now, since callbacks may have moved on or
    // cleared it.
    if (!IsDestroyed())
        EndAtOnce(currentPanel, IsBack(dir) ? kPanelEnterBack : kPanelEnterForward);
}

void PanelManager::EnterPanelAtOnceByName(const std::string& name, PanelMoveDirection dir)
{
    RunStartup();
    if (UIPanelBase* panel = FindByName(name))
        EnterPanelAtOnce(panel, dir);
}

void PanelManager::EnterPanelAtOnceByIndex(int32_t index, PanelMoveDirection dir)
{
    RunStartup();
    if (UIPanelBase* panel = FindByIndex(index))
        EnterPanelAtOnce(panel, dir);
}

void PanelManager::ExitCurrent(PanelMoveDirection dir)
{
    RunStartup();
    if (currentPanel != nullptr)
        StartPanelTransition(currentPanel, IsBack(dir) ? kPanelExitBack : kPanelExitForward);
    LeaveNoCurrentPanel();
}

void PanelManager::ExitCurrentAtOnce(PanelMoveDirection dir)
{
    RunStartup();
    if (dir == PanelMoveDirection::Auto)
        dir = PanelMoveDirection::Back;
    // Remembered because ExitCurrent clears currentPanel, while its exit transition still has to
    // be finished.
    UIPanelBase* old = currentPanel;
    ExitCurrent(dir);
    if (!IsDestroyed())
        EndAtOnce(old, IsBack(dir) ? kPanelExitBack : kPanelExitForward);
}

bool PanelManager::StepForward()
{
    RunStartup();
    const int32_t count = get_Count();
    int32_t i = PositionOf(currentPanel);
    // True on the last panel and also for an empty list, where -1 >= -1 holds. With no current
    // panel in a filled list i is -1, so the step enters the first panel.
    if (i >= count - 1)
    {
        if (wrapAround)
        {
            // Wrapping pretends to stand before the first panel, so i + 1 picks position 0.
            i = -1;
            if (count == 0)
                PanelScriptCalls::RaiseIndexOutOfRange(0);
        }
        else
        {
            // Once the last panel has exited there is no current one, so the next step forward
            // starts again at the first panel.
            if (exitAtEnds)
            {
                if (currentPanel != nullptr)
                    StartPanelTransition(currentPanel, kPanelExitForward);
                MarkNoCurrentPanel();
            }
            return false;
        }
    }
    // Chosen first: the exit's callbacks may shorten the list.
    UIPanelBase* next = panels[static_cast<size_t>(i + 1)];
    if (currentPanel != nullptr)
        StartPanelTransition(currentPanel, kPanelExitForward);
    if (!EnterAsCurrent(next, kPanelEnterForward, true))
    {
        if (!IsDestroyed())
            LeaveNoCurrentPanel();
        return false;
    }
    // Tells whether another step forward can go on. With three panels, moving from 0 to 1 gives 1
    // < 2, true; moving from 1 to 2 gives false unless wrapping is on.
    return i + 1 < count - 1 || wrapAround;
}

bool PanelManager::StepBack()
{
    if (navigateByOrder)
    {
        const int32_t count = get_Count();
        int32_t c = PositionOf(currentPanel);
        // Covers the first panel (0) and no listed current panel (-1) alike.
        if (c < 1)
        {
            if (wrapAround)
            {
                // An empty manager has no panel to wrap to: the same index
                // error as a step forward, never a read outside the list.
                if (count == 0)
                    PanelScriptCalls::RaiseIndexOutOfRange(-1);
                // One past the end, so c - 1 below is the last panel: with three panels, position
                // 2.
                c = count;
            }
            else
            {
                if (exitAtEnds)
                {
                    if (currentPanel != nullptr)
                        StartPanelTransition(currentPanel, kPanelExitBack);
                    currentPanel = nullptr;
                }
                return false;
            }
        }
        UIPanelBase* previous = panels[static_cast<size_t>(c - 1)];
        if (currentPanel != nullptr)
            StartPanelTransition(currentPanel, kPanelExitBack);
        if (!EnterAsCurrent(previous, kPanelEnterBack, false))
            return false;
        // Moving from position 2 to 1 answers true; arriving at position 0 answers false unless
        // wrapping is on.
        return c > 1 || wrapAround;
    }
    // The last entry stands for the present state, so a step back needs one more beneath it.
    if (history.size() < 2)
    {
        if (!exitAtEnds)
            return false;
        if (currentPanel != nullptr)
            StartPanelTransition(currentPanel, kPanelExitBack);
        MarkNoCurrentPanel();
        return false;
    }
    // Drops the present state, and the entry beneath it becomes both the target and the new last
    // entry. From A, B, C the step enters B and leaves A, B, answering true; the next enters A and
    // answers false.
    history.pop_back();
    // Chosen first: the exit's callbacks may shorten the history.
    UIPanelBase* previous = history.back();
    if (currentPanel != nullptr)
        StartPanelTransition(currentPanel, kPanelExitBack);
    // The step leads back to a time without a panel, so the current one exits and nothing enters.
    if (previous == nullptr)
    {
        if (!IsDestroyed())
            currentPanel = nullptr;
    }
    else if (!EnterAsCurrent(previous, kPanelEnterBack, false))
    {
        if (!IsDestroyed())
            LeaveNoCurrentPanel();
        return false;
    }
    return history.size() > 1;
}

// --- Container ---------------------------------------------------------------------------

void PanelManager::AddChild(GameObject* child)
{
    UIPanelBase* panel = child != nullptr ? PanelScriptCalls::PanelOn(child) : nullptr;
    // A panel already listed is left alone, so adding it twice neither duplicates it nor sets its
    // container again.
    if (panel == nullptr || std::find(panels.begin(), panels.end(), panel) != panels.end())
        return;
    panels.push_back(panel);
    SortPanels();
    panel->set_Container(this);
}

void PanelManager::RemoveChild(GameObject* child)
{
    UIPanelBase* panel = child != nullptr ? PanelScriptCalls::PanelOn(child) : nullptr;
    if (panel == nullptr)
        return;
    auto found = std::find(panels.begin(), panels.end(), panel);
    if (found != panels.end())
        panels.erase(found);
    panel->set_Container(nullptr);
}

void PanelManager::AdoptChild(GameObject* child)
{
    // Listing concerns only objects with a panel, but any object given is moved under the manager.
    // Null passes through both calls without effect.
    AddChild(child);
    PanelScriptCalls::SetParent(PanelScriptCalls::TransformOf(child), get_transform());
}

bool PanelManager::AcceptContainer(IControlContainer* candidate)
{
    auto* candidateObject = dynamic_cast<IUIObject*>(candidate);
    OrvelEngine::Transform* candidateTransform = candidateObject != nullptr ? candidateObject->get_transform() : nullptr;
    // The candidate is accepted only as the nearest container above. If a list sits between this
    // manager and an outer container, the walk meets the list first and refuses the outer one. A
    // candidate that is not a control has no transform to match, so it is refused too.
    for (OrvelEngine::Transform* t = PanelScriptCalls::Parent(get_transform()); t != nullptr; t = PanelScriptCalls::Parent(t))
    {
        // Tested before HasContainerOn, because the candidate's own object may hold a container
        // and would otherwise refuse itself.
        if (t == candidateTransform)
        {
            container = candidate;
            return true;
        }
        if (PanelScriptCalls::HasContainerOn(PanelScriptCalls::ObjectOf(t)))
            return false;
    }
    return false;
}
