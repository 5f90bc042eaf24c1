/*
 * Keeps script-declared windows from one GUI pass to the next and routes events to them. DoWindow
 * only records a declaration: rect, look and pinned script objects. BeginWindows then sorts by
 * depth and runs at most one window, chosen by mouse position, hot control or focus; EndWindows
 * runs the windows at repaint and layout. Both end in GUIWindow::OnGUI, which calls the script
 * function inside the window's own clip. Handles pinned during a layout pass outlive it, so the
 * next event's BeginWindows has a function to call; EndWindows frees them after other events.
 */
#include "Runtime/IMGUI/GUIWindows.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIScriptSide.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
// The style record of a window's style: none unless the handle holds a
// script GUIStyle whose native record is there (a script may pass any object).
const GUIStyle* WindowStyleRecord(ScriptObjectHandle handle)
{
    ScriptingObjectPtr object = ObjectHandleTarget(handle);
    const ScriptingManager* scripting = ScriptingManagerInstance();
    if (object == nullptr || scripting == nullptr)
        return nullptr;
    // The class test has to precede the read below, because the offset only means a native record
    // pointer in a GUIStyle or a class derived from it.
    if (!ScriptClassDerivesFrom(ScriptObjectClass(object), scripting->GetCommonClasses().guiStyle))
        return nullptr;
    const GUIStyle* record = nullptr;
    // Copies the pointer's bytes out of the script object. The result can still be null, so
    // callers test it before drawing.
    std::memcpy(&record, reinterpret_cast<const uint8_t*>(object) + kScriptNativeRecordPtrOffset, sizeof(record));
    return record;
}

// What a window pass changes of the GUI state and gives back.
struct GUIWindowsSavedLook
{
    explicit GUIWindowsSavedLook(const GUIState& state)
        : color(state.color)
        , backgroundColor(state.backgroundColor)
        , contentColor(state.contentColor)
        , enabled(state.enabled)
        , matrix(state.clipState.GetMatrix())
    {
    }
    void Restore(GUIState& state) const
    {
        // The matrix is set through the clip state together with the event, since the mouse
        // position depends on it; the other values are plain assignments.
        state.clipState.SetMatrix(state.GetCurrentEvent(), matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }

    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled;
    Matrix4x4f matrix;
};

ScriptObjectHandle PinnedHandle(ScriptingObjectPtr object)
{
    // 0 stands for no object, which FreeHandle skips and RunWindow takes as nothing to run.
    return object != nullptr ? NewPinnedObjectHandle(object) : 0;
}

void FreeHandle(ScriptObjectHandle& handle)
{
    if (handle != 0)
        FreeObjectHandle(handle);
    // Zeroing makes a second release do nothing; a window's handles are released by redeclaration,
    // by EndWindows and by its destructor.
    handle = 0;
}

// A window function must end with its window's area innermost, as a pass
// ends with the root alone: one that left areas pushed, or ended one area
// too many and so popped the window's own, is reported as an unbalanced
// pass is. Not after a used or ignored event, whose controls skip their
// ends, nor after an exception, which the window unwinds.
constexpr const char* kWindowPushedMoreClips =
    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
constexpr const char* kWindowPoppedMoreClips =
    "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";

void ReportUnbalancedWindowAreas(const GUIState& state, int windowDepth, bool raised)
{
    // Read after the script function ran, so an event that one of its controls used already shows
    // as used here.
    const int64_t type = state.GetCurrentEvent().type;
    const int depth = state.clipState.GetCount();
    // With the window's own area at depth 2, a function ending at 3 is reported as pushing more
    // and one ending at 1 as popping more.
    if (raised || type == kEventUsed || type == kEventIgnore || depth == windowDepth)
        return;
    LogMessage(depth > windowDepth ? kWindowPushedMoreClips : kWindowPoppedMoreClips, 0, "", 0, kLogModeError, 0, 0);
}

// A window runs only with a function to run.
void RunWindow(GUIWindow* window, GUIState& state)
{
    if (window != nullptr && window->function != 0)
        window->OnGUI(state);
}
} // namespace

// ---- GUIWindow ------------------------------------------------------------

void GUIWindow::ReleaseHandles()
{
    FreeHandle(function);
    FreeHandle(skin);
    FreeHandle(style);
}

void GUIWindow::OnGUI(GUIState& state)
{
    // Expects the caller to save and restore the colours, enabled flag and matrix, which stay
    // changed on return; BeginWindows and EndWindows do so with GUIWindowsSavedLook.
    GUIWindowManager* manager = state.windows;
    NativeEvent& event = state.GetCurrentEvent();
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled ? 1 : 0;
    state.clipState.SetMatrix(event, matrix);
    if (manager != nullptr)
        manager->m_CurrentWindow = this;
    // The rect is in the space of the matrix just set and outside the window's clip, so the test
    // belongs after SetMatrix and before Push.
    const bool inside = rect.Contains(event.mousePosition);
    if (event.type == kEventRepaint && inside)
        state.mouseUsed = 1;
    const bool focused = manager != nullptr && manager->m_FocusedWindow == id;
    const int32_t focusAllowed = state.focusAllowed;
    // For the background, focus counts only if the surrounding pass allowed it too; the window
    // function below gets it from the window's focus alone.
    state.focusAllowed = focusAllowed != 0 && focused ? 1 : 0;
    // The background: the style's look of the window, with its title.
    if (event.type == kEventRepaint)
        if (const GUIStyle* look = WindowStyleRecord(style))
            look->Draw(state, rect, title, inside, false, focused, false);

    // The depth before the window's own clip: a function that raises with
    // clips of its own still pushed is unwound to here, so the windows after
    // it neither draw nor test the mouse in its leftover area.
    const int clipDepth = state.clipState.GetCount();
    state.clipState.Push(event, rect, Vector2f(), Vector2f(), false);
    const int windowDepth = state.clipState.GetCount();
    // Remembered so that the surrounding pass gets its own control ids back once the window's pass
    // ends.
    ObjectGUIState* const outer = state.objectState;
    state.BeginOnGUI(objectState);
    state.focusAllowed = focused ? 1 : 0;

    const ScriptingManager* scripting = ScriptingManagerInstance();
    const ScriptMethodRef delegate = scripting != nullptr ? scripting->GetCommonClasses().callWindowDelegate : ScriptMethodRef();
    bool raised = false;
    if (!delegate.IsNull())
    {
        // The handles may be gone when a script declared the window again
        // from inside its own function: the objects are read once, here.
        ScriptingInvocation invocation(delegate);
        invocation.arguments.PushObject(ObjectHandleTarget(function));
        invocation.arguments.PushInt(id);
        invocation.arguments.PushObject(ObjectHandleTarget(skin));
        invocation.arguments.PushInt(forceRect ? 1 : 0);
        invocation.arguments.PushFloat(rect.width);
        invocation.arguments.PushFloat(rect.height);
        invocation.arguments.PushObject(ObjectHandleTarget(style));
        // Logging is left to the code below, which first offers the exception to scripts and logs
        // it only if they decline.
        invocation.logException = false;
        if (invocation.ArgumentsMatch())
        {
            ScriptingExceptionPtr exception = nullptr;
            invocation.CallWithException(&exception);
            raised = exception != nullptr;
            if (exception != nullptr && !OfferGUIExceptionToScripts(exception))
                LogScriptException(exception, 0, nullptr);
        }
    }

    state.EndOnGUI();
    state.objectState = outer;
    // Must come before the unwinding, which would hide areas left pushed.
    ReportUnbalancedWindowAreas(state, windowDepth, raised);
    // If the depth was 1 before the window's clip and the function leaves 4, this pops three
    // times. When the function already popped the window's area, nothing more is popped here.
    while (state.clipState.GetCount() > clipDepth)
        state.clipState.Pop(state.GetCurrentEvent());
    if (manager != nullptr)
        manager->m_CurrentWindow = nullptr;
    state.focusAllowed = focusAllowed;
}

// ---- GUIWindowManager --------------------------------------------------------

GUIWindowManager::GUIWindowManager() : m_Windows(kMemDynamicArray)
{
}

GUIWindowManager::~GUIWindowManager()
{
    for (GUIWindow* window : m_Windows)
        delete window;
    m_Windows.Clear();
}

GUIWindow* GUIWindowManager::FindWindow(int32_t id) const
{
    for (GUIWindow* window : m_Windows)
    {
        // Ids are unique in the list, as DoWindow adds a window only after this search fails.
        if (window->id == id)
            return window;
    }
    return nullptr;
}

Rectf GUIWindowManager::DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                                 const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    if (state.windows == nullptr)
        state.windows = new GUIWindowManager();
    GUIWindowManager& manager = *state.windows;
    GUIWindow* window = manager.FindWindow(id);
    if (window == nullptr)
    {
        window = new GUIWindow();
        window->id = id;
        manager.m_Windows.PushBack(window);
    }
    // A rect set by MoveWindow wins over one declaration: moved to x = 50 while the script still
    // passes x = 10, the window stays at 50 and returns it, and the following declaration's rect
    // applies again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title.CopyFrom(title);
    // Frees the previous declaration's handles before they are overwritten; otherwise each
    // redeclaration would leak up to three pinned handles.
    window->ReleaseHandles();
    window->style = PinnedHandle(style);
    window->function = PinnedHandle(function);
    window->skin = PinnedHandle(skin);
    window->used = true;
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clipState.GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

GUIWindow* GUIWindowManager::FindWindowUnderMouse(GUIState& state)
{
    // Works on a copy because SetMatrix adjusts the event it is given. The clip state's matrix
    // does change, so callers save it first.
    NativeEvent probe(state.GetCurrentEvent());
    // List order is front to back only after SortWindows; windows declared since then sit at the
    // end.
    for (GUIWindow* window : m_Windows)
    {
        state.clipState.SetMatrix(probe, window->matrix);
        if (window->rect.Contains(probe.mousePosition))
            return window;
    }
    return nullptr;
}

void GUIWindowManager::SortWindows()
{
    // Stability keeps windows of equal depth in list order, such as two new ones that both have
    // -1.
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    // Renumbering frees -1 for the next window to be fronted: depths 0, 1, -1 sort the third
    // window first, and the three become 0, 1, 2.
    for (size_t i = 0; i < m_Windows.Size(); ++i)
        m_Windows[i]->depth = static_cast<int32_t>(i);
}

void GUIWindowManager::ReleaseHandles()
{
    for (GUIWindow* window : m_Windows)
        window->ReleaseHandles();
}

GUIWindow* GUIWindowManager::FocusedWindow(GUIState& state)
{
    return state.windows != nullptr ? state.windows->FindWindow(state.windows->m_FocusedWindow) : nullptr;
}

Rectf GUIWindowManager::GetWindowRect(GUIState& state, int32_t id)
{
    const GUIWindow* window = state.windows != nullptr ? state.windows->FindWindow(id) : nullptr;
    return window != nullptr ? window->rect : Rectf(0, 0, 0, 0);
}

void GUIWindowManager::MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    GUIWindow* window = state.windows != nullptr ? state.windows->FindWindow(id) : nullptr;
    // An equal rect leaves the moved flag alone, so the next declaration's rect is not held back
    // needlessly.
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

void GUIWindowManager::BeginWindows(GUIState& state)
{
    GUIWindowManager* manager = state.windows;
    if (manager == nullptr)
        return;
    const GUIWindowsSavedLook saved(state);
    state.clipState.BeginOnGUI(state.GetCurrentEvent());
    // Sorting comes before any hit test, so that the first match is the front-most window.
    manager->SortWindows();
    switch (state.GetCurrentEvent().type)
    {
        case kEventMouseDown:
        {
            // A click outside every window clears the focus.
            manager->m_FocusedWindow = -1;
            GUIWindow* clicked = manager->FindWindowUnderMouse(state);
            if (clicked != nullptr)
            {
                // Puts the window ahead of the current front one, whose depth is 0, once the sort
                // below runs.
                clicked->depth = -1;
                manager->m_FocusedWindow = clicked->id;
                manager->SortWindows();
                RunWindow(clicked, state);
            }
            break;
        }
        case kEventMouseUp:
        case kEventMouseMove:
        case kEventMouseDrag:
            // A drag that began on a window's control stays with that window.
            RunWindow(state.idState->hotControl == 0 ? manager->FindWindowUnderMouse(state) : FocusedWindow(state), state);
            break;
        case kEventScrollWheel:
        case 9:
        case 10:
        case 15:
            RunWindow(manager->FindWindowUnderMouse(state), state);
            break;
        case kEventRepaint:
            // Controls outside windows may show hover only while no window covers the mouse.
            state.idState->hoverAllowed = manager->FindWindowUnderMouse(state) == nullptr ? 1 : 0;
            break;
        case kEventLayout:
            // First half of a mark and sweep: DoWindow sets the flag again during the pass, and
            // EndWindows deletes windows still without it.
            for (GUIWindow* window : manager->m_Windows)
                window->used = false;
            break;
        default:
            RunWindow(FocusedWindow(state), state);
            break;
    }
    saved.Restore(state);
    state.clipState.EndOnGUI(state.GetCurrentEvent());
}

void GUIWindowManager::EndWindows(GUIState& state)
{
    GUIWindowManager* manager = state.windows;
    if (manager == nullptr)
        return;
    const GUIWindowsSavedLook saved(state);
    // Taken before any window runs, since a script may use the event and change its type; the
    // handle release at the end relies on the original type.
    const int64_t type = state.GetCurrentEvent().type;
    if (type == kEventRepaint)
    {
        GUIWindow* under = manager->FindWindowUnderMouse(state);
        // Back to front: the front window is drawn last.
        for (size_t i = manager->m_Windows.Size(); i-- > 0;)
        {
            GUIWindow* window = manager->m_Windows[i];
            // Overlapping windows can both contain the mouse, but only the front-most of them gets
            // hover.
            state.idState->hoverAllowed = window == under ? 1 : 0;
            window->OnGUI(state);
        }
        state.idState->hoverAllowed = 1;
    }
    else if (type == kEventLayout)
    {
        DynamicArray<GUIWindow*>& windows = manager->m_Windows;
        // Walking backwards lets Erase shift only entries already checked. The test precedes the
        // decrement, so an empty list ends at once without wrapping the unsigned index.
        for (size_t i = windows.Size(); i-- > 0;)
        {
            if (windows[i]->used)
                continue;
            delete windows[i];
            windows.Erase(windows.begin() + i);
        }
        // The focused window may just have been deleted, and its id must not give focus to a later
        // window that reuses it.
        if (manager->FindWindow(manager->m_FocusedWindow) == nullptr)
            manager->m_FocusedWindow = -1;
        manager->SortWindows();
        for (size_t i = 0; i < windows.Size(); ++i)
            windows[i]->OnGUI(state);
    }
    saved.Restore(state);
    // After a layout the handles stay pinned for the next event's BeginWindows, which runs before
    // scripts declare their windows again.
    if (type != kEventLayout)
        manager->ReleaseHandles();
}
