#pragma once
#include <cstdint>
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/ObjectGUIState.h"

class GUIState;

// One window a script declares anew in every GUI pass, kept by its id from
// pass to pass.
struct GUIWindow
{
    int32_t id = 0;
    // The ids of the controls inside; a pass begins on it at every run.
    ObjectGUIState objectState;
    // In the space of the saved GUI matrix.
    Rectf rect = Rectf(0, 0, 0, 0);
    // Place in the front-to-back order after the last sort (0 = front); -1
    // when new or clicked, which puts it in front at the next sort.
    int32_t depth = -1;
    GUIContent title;
    // Declared since the last layout event.
    bool used = false;
    // Moved by a script since the last declaration, which then keeps it.
    bool moved = false;
    bool forceRect = false;
    // Pinned handles of the last declaration's objects; 0 for none.
    ScriptObjectHandle function = 0;
    ScriptObjectHandle skin = 0;
    ScriptObjectHandle style = 0;
    // The GUI state as the last declaration found it.
    ColorRGBA color{1.0F, 1.0F, 1.0F, 1.0F};
    ColorRGBA backgroundColor{1.0F, 1.0F, 1.0F, 1.0F};
    ColorRGBA contentColor{1.0F, 1.0F, 1.0F, 1.0F};
    Matrix4x4f matrix = Matrix4x4f::Identity();
    bool enabled = true;

    GUIWindow() = default;
    ~GUIWindow() { ReleaseHandles(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Runs the window for the current event: its saved look and matrix,
    // its clip, a pass of its own ids around the script's window function.
    void OnGUI(GUIState& state);
    void ReleaseHandles();
};

// The windows of the immediate-mode GUI: their order front to back, which one
// has focus, which one an event goes to before the GUI layers and the drawing
// after them. Made on the first declaration; lent to the GUI state with the
// keyboard state for each event. Main thread only.
class GUIWindowManager
{
public:
    GUIWindowManager();
    ~GUIWindowManager();
    GUIWindowManager(const GUIWindowManager&) = delete;
    GUIWindowManager& operator=(const GUIWindowManager&) = delete;

    // Declares the window for this pass; its current rect. The three objects
    // are pinned until the handles are released.
    static Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                          const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect);
    // Before the GUI layers of every event: fronting and focusing on a mouse
    // down, the window that takes the event first.
    static void BeginWindows(GUIState& state);
    // After them: drawing back to front at a repaint, dropping the windows
    // not declared at a layout event and laying the rest out.
    static void EndWindows(GUIState& state);
    // (0, 0, 0, 0) for an id without a window.
    static Rectf GetWindowRect(GUIState& state, int32_t id);
    // Marks the window moved when the rect differs; nothing for an unknown id.
    static void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);
    // The window with keyboard focus, or null.
    static GUIWindow* FocusedWindow(GUIState& state);

    // The front-most window containing the mouse, each tested in its own GUI
    // matrix (left as the current one); the event itself is not changed.
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    // By depth, ties in list order; depths become the indices.
    void SortWindows();
    // Frees every window's three handles.
    void ReleaseHandles();

    const DynamicArray<GUIWindow*>& GetWindows() const { return m_Windows; }
    GUIWindow* FindWindow(int32_t id) const;
    int32_t GetFocusedWindowId() const { return m_FocusedWindow; }
    GUIWindow* GetCurrentWindow() const { return m_CurrentWindow; }

private:
    friend struct GUIWindow;
    DynamicArray<GUIWindow*> m_Windows;
    int32_t m_FocusedWindow = -1;
    GUIWindow* m_CurrentWindow = nullptr;
};
