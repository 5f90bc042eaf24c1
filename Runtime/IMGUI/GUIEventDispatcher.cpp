#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include <algorithm>
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/IMGUI/GUIPlayerHooks.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace
{
constexpr int kDepthEntryBlockSize = 48;
constexpr int kDepthEntryChunkSize = 32 * 1024;
static_assert(sizeof(GUIDepthEntry) <= kDepthEntryBlockSize, "a depth entry fits its pool's block");

constexpr char kTabCharacter = 9;
constexpr char kBackTabCharacter = 25;
constexpr float kHiddenMouse = -10000.0F;

GUIEventDispatcher* s_Dispatcher = nullptr;

bool RunForDispatcher(DurnexBehaviour& behaviour)
{
    return behaviour.RunOnGUI(1, 0);
}

ObjectGUIState* ObjectStateForDispatcher(DurnexBehaviour& behaviour)
{
    return &GetBehaviourObjectGUIState(behaviour);
}

void JoinGUIList(BehaviourListNode& node)
{
    if (s_Dispatcher != nullptr)
        s_Dispatcher->AddBehaviour(node);
}

// The state of a pass under way may be the one going: the pass then goes on
// without a list (each id request answers a new id).
void DestroyObjectGUIState(ObjectGUIState* state)
{
    if (GUIState* current = GetGUIStatePtr())
    {
        if (current->objectState == state)
            current->objectState = nullptr;
    }
    delete state;
}

int TabDirection(const NativeEvent& event)
{
    if (event.type != kEventKeyDown || (event.character != kTabCharacter && event.character != kBackTabCharacter))
        return 0;
    return (event.modifiers & 1) != 0 ? -1 : 1;
}
} // namespace

GUIEventDispatcher::GUIEventDispatcher()
    : m_Receivers(kMemDynamicArray), m_DepthList(kMemDynamicArray), m_UsedSerials(kMemDynamicArray), m_FocusLists(kMemDynamicArray)
{
    // The last event starts with no position, delta or fields set.
    m_LastEvent.type = 0;
    void* pool = AllocateWithLabel(sizeof(PoolAllocator), 16, kMemPoolAlloc, kAllocateOptionNone, "", __LINE__);
    m_DepthPool = new (pool) PoolAllocator(false, "mempoolalloc", kDepthEntryBlockSize, kDepthEntryChunkSize, kMemPoolAlloc);
    m_State = new GUIState();
}

GUIEventDispatcher::~GUIEventDispatcher()
{
    ResetDepthList();
    // Windows declared outside an event stay with the state.
    if (m_State->windows != m_KeyboardState.windows)
        delete m_State->windows;
    delete m_KeyboardState.windows;
    m_KeyboardState.windows = nullptr;
    delete m_State;
    m_DepthPool->~PoolAllocator();
    FreeWithLabel(m_DepthPool, kMemPoolAlloc);
    m_Behaviours.Clear();
}

void GUIEventDispatcher::Create()
{
    if (s_Dispatcher != nullptr)
        return;
    s_Dispatcher = new GUIEventDispatcher();
    DurnexBehaviour::GUIHooks hooks;
    hooks.join = &JoinGUIList;
    hooks.runOnGUI = &RunBehaviourOnGUI;
    hooks.destroyObjectState = &DestroyObjectGUIState;
    DurnexBehaviour::SetGUIHooks(hooks);
}

void GUIEventDispatcher::Destroy()
{
    if (s_Dispatcher == nullptr)
        return;
    // Behaviours that outlive the dispatcher still give their id lists back.
    DurnexBehaviour::GUIHooks hooks;
    hooks.destroyObjectState = &DestroyObjectGUIState;
    DurnexBehaviour::SetGUIHooks(hooks);
    delete s_Dispatcher;
    s_Dispatcher = nullptr;
}

GUIEventDispatcher* GetGUIEventDispatcher()
{
    return s_Dispatcher;
}

GUIState* GetGUIStatePtr()
{
    return s_Dispatcher != nullptr ? &s_Dispatcher->GetState() : nullptr;
}

void GUIEventDispatcher::AddBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
    m_Behaviours.PushBack(node);
}

void GUIEventDispatcher::DoGUIEvents()
{
    GUIEventQueue* queue = GetGUIEventQueue();
    if (queue == nullptr)
        return;
    if (queue->GetEventCount() > 0)
        m_LastEvent = queue->GetEvent(queue->GetEventCount() - 1);
    // Scripts may pop events from inside OnGUI: every event is found again
    // by its serial, and the walk goes on after the one just handled.
    DynamicArray<uint64_t>& used = m_UsedSerials;
    used.ResizeUninitialized(0);
    int32_t index = 0;
    while (index < queue->GetEventCount())
    {
        const uint64_t serial = queue->GetEventSerial(index);
        NativeEvent event(queue->GetEvent(index));
        if (event.type != kEventMouseMove)
        {
            DoGUIEvent(event, true);
            if (event.type == kEventUsed)
                used.PushBack(serial);
        }
        index = queue->FirstEventAfterSerial(serial);
    }
    for (size_t i = used.Size(); i-- > 0;)
        queue->RemoveEvent(queue->FindEventWithSerial(used[i]));
}

void GUIEventDispatcher::DoRepaint()
{
    if (GetGUIPlayerHooks().clearInputResetRequest != nullptr)
        GetGUIPlayerHooks().clearInputResetRequest();
    NativeEvent repaint(m_LastEvent);
    repaint.type = kEventRepaint;
    DoGUIEvent(repaint, false);
}

DurnexBehaviour* GUIEventDispatcher::Live(const GUIDepthEntry& entry)
{
    Object* object = ObjectFromInstanceId(entry.instanceId);
    return object != nullptr && object == static_cast<Object*>(entry.behaviour) ? entry.behaviour : nullptr;
}

void GUIEventDispatcher::ResetDepthList()
{
    for (GUIDepthEntry* entry : m_DepthList)
        m_DepthPool->Deallocate(entry);
    m_DepthList.ResizeUninitialized(0);
}

void GUIEventDispatcher::CollectReceivers(DurnexBehaviour* dialog)
{
    m_Receivers.ResizeUninitialized(0);
    if (dialog != nullptr)
    {
        m_Receivers.PushBack(dialog->GetInstanceID());
        return;
    }
    // Ids are taken now: behaviours added while the passes run wait for the
    // next event, removed ones are skipped.
    m_Receivers.Reserve(m_Behaviours.Count());
    for (BehaviourListNode* node = m_Behaviours.First(); node != nullptr; node = m_Behaviours.Next(node))
        m_Receivers.PushBack(node->GetOwner()->GetInstanceID());
}

void GUIEventDispatcher::DoGUIEvent(NativeEvent& event, bool input)
{
    GUIState& state = *m_State;
    state.SetEvent(event);
    // Windows a script declared between events, before any event had a
    // window, would be lost to the lend below: they join the kept list.
    if (m_KeyboardState.windows == nullptr)
        m_KeyboardState.windows = state.windows;
    state.LendKeyboardState(m_KeyboardState);
    const GUIPlayerHooks& hooks = GetGUIPlayerHooks();
    DurnexBehaviour* dialog = hooks.userAuthorizationDialog != nullptr ? hooks.userAuthorizationDialog() : nullptr;
    if (m_Behaviours.IsEmpty() && dialog == nullptr)
    {
        state.ReturnKeyboardState(m_KeyboardState);
        m_MouseUsed = 0;
        return;
    }
    if (hooks.mouseHiddenFromGUI != nullptr && hooks.mouseHiddenFromGUI())
        state.GetCurrentEvent().mousePosition = Vector2f(kHiddenMouse, kHiddenMouse);
    const int64_t type = state.GetCurrentEvent().type;
    const int tab = TabDirection(state.GetCurrentEvent());

    CollectReceivers(dialog);
    ResetDepthList();
    if (!m_Receivers.Empty())
        RunLayoutPass(state.GetCurrentEvent(), type);
    if (input)
        RunInputPass(type);
    else
        RunRepaintPass();

    if (tab != 0 && state.GetCurrentEvent().type != kEventUsed && !m_DepthList.Empty())
    {
        DynamicArray<ObjectGUIState*>& lists = m_FocusLists;
        lists.ResizeUninitialized(0);
        lists.Reserve(m_DepthList.Size());
        // A focused window keeps the tab inside itself.
        if (GUIWindow* focused = GUIWindowManager::FocusedWindow(state))
            lists.PushBack(&focused->objectState);
        else
        {
            for (const GUIDepthEntry* entry : m_DepthList)
            {
                if (DurnexBehaviour* behaviour = Live(*entry))
                    lists.PushBack(entry->objectState(*behaviour));
            }
        }
        state.CycleKeyboardFocus(lists.Data(), lists.Size(), tab);
    }
    state.ReturnKeyboardState(m_KeyboardState);
    if (m_KeyboardState.windows != nullptr)
        m_KeyboardState.windows->ReleaseHandles();
    m_MouseUsed = state.mouseUsed != 0 ? 1 : 0;
    event.type = state.GetCurrentEvent().type;
}

void GUIEventDispatcher::RunLayoutPass(NativeEvent& current, int64_t type)
{
    current.type = kEventLayout;
    GUIWindowManager::BeginWindows(*m_State);
    for (InstanceID id : m_Receivers)
    {
        Object* object = ObjectFromInstanceId(id);
        if (object == nullptr || object->GetClassID() != DurnexBehaviour::kClassID)
            continue;
        auto* behaviour = static_cast<DurnexBehaviour*>(object);
        RunForDispatcher(*behaviour);
        // OnGUI may have destroyed its own behaviour.
        if (ObjectFromInstanceId(id) != object)
            continue;
        auto* entry = static_cast<GUIDepthEntry*>(m_DepthPool->Allocate());
        if (entry == nullptr)
            continue;
        entry->depth = m_State->depth;
        entry->instanceId = id;
        entry->behaviour = behaviour;
        entry->run = &RunForDispatcher;
        entry->objectState = &ObjectStateForDispatcher;
        m_DepthList.PushBack(entry);
    }
    // The windows' layout runs inside a clip pass of its own.
    m_State->clipState.BeginOnGUI(m_State->GetCurrentEvent());
    GUIWindowManager::EndWindows(*m_State);
    m_State->clipState.EndOnGUI(m_State->GetCurrentEvent());
    std::stable_sort(m_DepthList.begin(), m_DepthList.end(),
                     [](const GUIDepthEntry* a, const GUIDepthEntry* b) { return a->depth < b->depth; });
    m_State->GetCurrentEvent().type = type;
}

size_t GUIEventDispatcher::WindowPosition() const
{
    // In front of the first entry of depth 1 or more, else of the last.
    for (size_t i = 0; i < m_DepthList.Size(); ++i)
    {
        if (m_DepthList[i]->depth >= 1)
            return i;
    }
    return m_DepthList.Empty() ? 0 : m_DepthList.Size() - 1;
}

void GUIEventDispatcher::RunInputPass(int64_t type)
{
    GUIState& state = *m_State;
    state.mouseUsed = m_MouseUsed;
    const size_t windows = WindowPosition();
    bool used = false;
    for (size_t i = 0; i < m_DepthList.Size() && !used; ++i)
    {
        // The windows see the event before that entry.
        if (i == windows)
            GUIWindowManager::BeginWindows(state);
        const GUIDepthEntry& entry = *m_DepthList[i];
        if (DurnexBehaviour* behaviour = Live(entry))
            used = entry.run(*behaviour);
        if (i == windows)
        {
            // Inside a clip pass of its own, as in the other walks: the
            // entry's pass may have ended with areas still pushed, which its
            // end leaves behind, and the post-pass re-applying the GUI matrix
            // onto one of them would hand every later receiver the mouse in
            // that area's coordinates.
            state.clipState.BeginOnGUI(state.GetCurrentEvent());
            GUIWindowManager::EndWindows(state);
            state.clipState.EndOnGUI(state.GetCurrentEvent());
        }
        used = used || state.GetCurrentEvent().type == kEventUsed;
    }
    used = used || state.GetCurrentEvent().type == kEventUsed;
    if (type == kEventMouseDown && !used)
        state.keyboardControl = 0;
    if ((type == kEventMouseDown || type == kEventMouseUp) && used)
        state.mouseUsed = 1;
}

void GUIEventDispatcher::RunRepaintPass()
{
    GUIState& state = *m_State;
    state.mouseUsed = 0;
    m_MouseUsed = 0;
    GUIWindowManager::BeginWindows(state);
    const size_t windows = WindowPosition();
    // Back to front: the first entries are drawn last, on top, and the
    // windows over the entry they stand in front of.
    for (size_t i = m_DepthList.Size(); i-- > 0;)
    {
        const GUIDepthEntry& entry = *m_DepthList[i];
        if (DurnexBehaviour* behaviour = Live(entry))
            entry.run(*behaviour);
        if (i == windows)
        {
            state.clipState.BeginOnGUI(state.GetCurrentEvent());
            GUIWindowManager::EndWindows(state);
            state.clipState.EndOnGUI(state.GetCurrentEvent());
        }
    }
}
