#pragma once

class DurnexBehaviour;

// What the immediate-mode GUI asks of the player, which sits above it: the
// screen size, whether the mouse is hidden from the GUI, the input reset the
// repaint clears, and the user-authorization dialog. The player installs
// them when the engine starts; an entry left empty answers none, false or 0.
struct GUIPlayerHooks
{
    // The screen's size in pixels.
    void (*screenSize)(int& width, int& height) = nullptr;
    bool (*mouseHiddenFromGUI)() = nullptr;
    void (*clearInputResetRequest)() = nullptr;
    // While a user-authorization request is pending, the dialog's script
    // component (made on demand); otherwise null.
    DurnexBehaviour* (*userAuthorizationDialog)() = nullptr;
};

void SetGUIPlayerHooks(const GUIPlayerHooks& hooks);
const GUIPlayerHooks& GetGUIPlayerHooks();
