/*
 * Keeps the process's SDL window in file-level state and translates SDL's event queue into
 * ScreenWindowEvent values. Open starts SDL's video once, sets the GL attributes and creates the
 * window; Close destroys only the window, so a later Open skips the start-up. PumpEvents offers
 * each event to the translators in turn, and the text input and key event switches decide which of
 * them accepts a key. Secondary windows from OpenOnDisplay rely on the video and the attributes
 * that Open has set up.
 */
#include "Platform/EGL/ScreenWindow.h"
#include <algorithm>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Null means headless; the functions below test this pointer to tell whether the window is open.
SDL_Window* s_Window = nullptr;
// Set once both the video subsystem and the GL library are up, and never cleared.
bool s_VideoUp = false;
// What the keyboard asked for; SDL follows it while a window is open.
bool s_TextInputOn = false;
bool s_KeyEventsOn = false;
// Counts the windows of OpenOnDisplay only, not s_Window.
int s_DisplayWindows = 0;

// SDL starts its video with text input on; the window follows the keyboard.
void ApplyTextInput()
{
    if (s_TextInputOn)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// A variable that is set but empty counts as not set.
bool EnvironmentNames(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

void SetError(std::string* error, const std::string& what)
{
    if (error != nullptr)
        *error = what;
}
} // namespace

bool ScreenWindow::DisplayExists()
{
    return EnvironmentNames("SDL_VIDEODRIVER") || EnvironmentNames("DISPLAY") || EnvironmentNames("WAYLAND_DISPLAY");
}

bool ScreenWindow::OpenWhereDisplayExists(int pointWidth, int pointHeight, const char* title)
{
    // Returns without a message: nothing was tried, so there is no cause to print.
    if (!DisplayExists())
        return false;
    std::string error;
    if (Open(pointWidth, pointHeight, title, &error))
    {
        // SDL falls back to its display-less drivers by itself; only an
        // explicit request makes those a screen.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool displayLess = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        // With only DISPLAY set and SDL settling on "dummy", the window is closed again and the
        // screen runs headless. With SDL_VIDEODRIVER=offscreen the same kind of driver was asked
        // for, so the window stays.
        if (!displayLess || EnvironmentNames("SDL_VIDEODRIVER"))
            return true;
        // driver cannot be null here, as displayLess is false for a null driver.
        error = std::string("SDL found no display (video driver \"") + driver + "\")";
        Close();
    }
    std::printf("No window: %s; the screen runs headless\n", error.c_str());
    return false;
}

bool ScreenWindow::Open(int pointWidth, int pointHeight, const char* title, std::string* error)
{
    // An open window is kept as it is; the size and title passed now are ignored.
    if (s_Window != nullptr)
        return true;
    if (pointWidth <= 0 || pointHeight <= 0)
    {
        SetError(error, "a window of " + std::to_string(pointWidth) + " x " + std::to_string(pointHeight) + " points");
        return false;
    }
    // OpenGL ES through EGL on every driver, X11's included.
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // The EGL hints have to be set before the video starts and the GL library loads, because SDL
    // consults them then.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Otherwise SDL would catch SIGINT and SIGTERM and turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!s_VideoUp)
    {
        // s_VideoUp stays false on failure, so the next Open tries the start-up again.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            SetError(error, std::string("SDL video: ") + SDL_GetError());
            return false;
        }
        // SDL's video and its EGL driver stay loaded for the process once
        // up: unloading the driver would strand what it keeps process-wide.
        if (SDL_GL_LoadLibrary(nullptr) != 0)
        {
            // The message is taken before the subsystem is shut down, which could change SDL's
            // error text.
            SetError(error, std::string("SDL OpenGL ES: ") + SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        s_VideoUp = true;
    }
    // SDL applies these to windows and contexts created afterwards, so they must precede
    // SDL_CreateWindow. OpenOnDisplay sets none itself and depends on them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    s_Window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, pointWidth,
                                pointHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    // Only the window is missing at this point; the video stays up for another attempt.
    if (s_Window == nullptr)
    {
        SetError(error, std::string("SDL window: ") + SDL_GetError());
        return false;
    }
    ApplyTextInput();
    return true;
}

// Does nothing when no window is open. Windows made by OpenOnDisplay are left to CloseOnDisplay.
void ScreenWindow::Close()
{
    if (s_Window == nullptr)
        return;
    SDL_DestroyWindow(s_Window);
    s_Window = nullptr;
    // Nothing types into a closed window; the next one applies the wish.
    SDL_StopTextInput();
}

void ScreenWindow::SetTextInput(bool on)
{
    // Stored before the window is tested, so that a request made while headless reaches the next
    // window through Open.
    s_TextInputOn = on;
    if (s_Window != nullptr)
        ApplyTextInput();
}

bool ScreenWindow::TextInputOn()
{
    return s_TextInputOn;
}

void ScreenWindow::SetKeyEvents(bool on)
{
    // No SDL call is needed: KeyEvent reads the flag for each event, so a change takes effect from
    // the next event translated.
    s_KeyEventsOn = on;
}

bool ScreenWindow::IsOpen()
{
    return s_Window != nullptr;
}

void* ScreenWindow::Handle()
{
    return s_Window;
}

// The smaller of the two ratios is the scale at which both sides still fit. A 480 x 320 picture in
// a 1000 x 600 area has ratios of about 2.08 and 1.875; at 1.875 it becomes 900 x 600, placed at x
// = 50, y = 0.
FittedRect FitInside(float areaWidth, float areaHeight, float pictureWidth, float pictureHeight)
{
    FittedRect fitted;
    // An empty area or picture gives the all-zero rectangle, which also keeps the divisions below
    // away from zero.
    if (areaWidth <= 0.0F || areaHeight <= 0.0F || pictureWidth <= 0.0F || pictureHeight <= 0.0F)
        return fitted;
    const float scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
    fitted.width = pictureWidth * scale;
    fitted.height = pictureHeight * scale;
    fitted.x = (areaWidth - fitted.width) * 0.5F;
    fitted.y = (areaHeight - fitted.height) * 0.5F;
    return fitted;
}

// Both results are 0 while no window is open, and either pointer may be null if that side is not
// wanted.
void ScreenWindow::PointSize(int* width, int* height)
{
    int w = 0;
    int h = 0;
    if (s_Window != nullptr)
        SDL_GetWindowSize(s_Window, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// Differs from PointSize on high-density displays: at a density of 2, a window of 800 x 600 points
// has 1600 x 1200 pixels. Null pointers and a closed window are handled as there.
void ScreenWindow::DrawableSize(int* width, int* height)
{
    int w = 0;
    int h = 0;
    if (s_Window != nullptr)
        SDL_GL_GetDrawableSize(s_Window, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

std::vector<VideoDisplay> ScreenWindow::VideoDisplays()
{
    std::vector<VideoDisplay> displays;
    if (s_Window == nullptr)
        return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int index = 0; index < count; ++index)
    {
        VideoDisplay display;
        SDL_Rect bounds{0, 0, 0, 0};
        // A display whose bounds cannot be read is left out, so a place in the list can differ
        // from SDL's index: if display 0 fails, display 1 comes first.
        if (SDL_GetDisplayBounds(index, &bounds) != 0)
            continue;
        const char* name = SDL_GetDisplayName(index);
        // SDL may have no name for a display, and a std::string must not be built from null.
        display.name = name != nullptr ? name : "";
        display.x = bounds.x;
        display.y = bounds.y;
        display.width = bounds.w;
        display.height = bounds.h;
        displays.push_back(display);
    }
    return displays;
}

void* ScreenWindow::OpenOnDisplay(int displayIndex, int pointWidth, int pointHeight, const char* title,
                                  std::string* error)
{
    // Open must have run first: it starts the video and sets the attributes this window is created
    // with.
    if (s_Window == nullptr)
    {
        SetError(error, "the screen's window is not open");
        return nullptr;
    }
    if (pointWidth <= 0 || pointHeight <= 0)
    {
        SetError(error, "a window of " + std::to_string(pointWidth) + " x " + std::to_string(pointHeight) + " points");
        return nullptr;
    }
    // SDL reports a failed count as a negative number, in which case every index falls back to 0
    // too.
    if (displayIndex < 0 || displayIndex >= SDL_GetNumVideoDisplays())
        displayIndex = 0;
    // The attributes the screen's window was made with: its contexts draw here too.
    SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex), pointWidth, pointHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
    {
        SetError(error, std::string("SDL window: ") + SDL_GetError());
        return nullptr;
    }
    // Counted only once the window exists, so failed attempts need no correction.
    ++s_DisplayWindows;
    return window;
}

// Takes a handle returned by OpenOnDisplay, once per window, since each call with a non-null
// handle lowers the count. Null is ignored.
void ScreenWindow::CloseOnDisplay(void* window)
{
    if (window == nullptr)
        return;
    SDL_Window* closing = static_cast<SDL_Window*>(window);
    // A context left current on it goes back to the screen's window.
    if (SDL_GL_GetCurrentWindow() == closing)
        SDL_GL_MakeCurrent(s_Window, SDL_GL_GetCurrentContext());
    SDL_DestroyWindow(closing);
    --s_DisplayWindows;
}

int ScreenWindow::DisplayWindowCount()
{
    return s_DisplayWindows;
}

namespace
{
// A display SDL added or removed.
bool DisplayEvent(const SDL_Event& event, ScreenWindowEvent& out)
{
    if (event.type != SDL_DISPLAYEVENT)
        return false;
    // Other display events, such as a change of orientation, are refused and so never reach the
    // handler.
    if (event.display.event == SDL_DISPLAYEVENT_CONNECTED)
        out.kind = ScreenWindowEvent::DisplayConnected;
    else if (event.display.event == SDL_DISPLAYEVENT_DISCONNECTED)
        out.kind = ScreenWindowEvent::DisplayDisconnected;
    else
        return false;
    out.display = static_cast<int>(event.display.display);
    // SDL counts in milliseconds: 1500 becomes 1.5 seconds.
    out.timestamp = event.display.timestamp / 1000.0;
    return true;
}

// Mouse buttons and fingers of the window become pointers; a motion counts
// only with the left button (or a finger) down.
bool PointerEvent(const SDL_Event& event, ScreenWindowEvent& out)
{
    const Uint32 windowId = SDL_GetWindowID(s_Window);
    switch (event.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // SDL can also send a touch as mouse events marked SDL_TOUCH_MOUSEID. They are dropped
        // because the finger cases below already report the touch; otherwise it would arrive
        // twice.
        if (event.button.windowID != windowId || event.button.which == SDL_TOUCH_MOUSEID)
            return false;
        out.kind = event.type == SDL_MOUSEBUTTONDOWN ? ScreenWindowEvent::PointerDown : ScreenWindowEvent::PointerUp;
        out.pointer = event.button.button;
        out.x = static_cast<float>(event.button.x);
        out.y = static_cast<float>(event.button.y);
        // Keeps the count at 1 or more even when SDL reports 0.
        out.clicks = event.button.clicks > 0 ? event.button.clicks : 1;
        out.timestamp = event.button.timestamp / 1000.0;
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != windowId || event.motion.which == SDL_TOUCH_MOUSEID ||
            (event.motion.state & SDL_BUTTON_LMASK) == 0)
            return false;
        out.kind = ScreenWindowEvent::PointerMoved;
        // Only drags with the left button get this far, so the moves carry the same pointer number
        // as that button's PointerDown.
        out.pointer = SDL_BUTTON_LEFT;
        out.x = static_cast<float>(event.motion.x);
        out.y = static_cast<float>(event.motion.y);
        out.timestamp = event.motion.timestamp / 1000.0;
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        int width = 0;
        int height = 0;
        // Finger positions come as fractions of the window, so its size in points turns them into
        // the units used for the mouse: 0.25 across a width of 800 is 200.
        SDL_GetWindowSize(s_Window, &width, &height);
        out.kind = event.type == SDL_FINGERDOWN   ? ScreenWindowEvent::PointerDown
                   : event.type == SDL_FINGERUP ? ScreenWindowEvent::PointerUp
                                                : ScreenWindowEvent::PointerMoved;
        // The offset keeps fingers apart from mouse buttons: finger 3 becomes pointer 1003.
        out.pointer = 1000 + event.tfinger.fingerId;
        out.x = event.tfinger.x * static_cast<float>(width);
        out.y = event.tfinger.y * static_cast<float>(height);
        out.timestamp = event.tfinger.timestamp / 1000.0;
        return true;
    }
    default: return false;
    }
}

// Text and the editing keys of the window, while text input is on. Other
// keys stay with the window (they are no typing).
bool TypingEvent(const SDL_Event& event, ScreenWindowEvent& out)
{
    if (!s_TextInputOn)
        return false;
    const Uint32 windowId = SDL_GetWindowID(s_Window);
    if (event.type == SDL_TEXTINPUT)
    {
        if (event.text.windowID != windowId)
            return false;
        // SDL's buffer is terminated within its size; bound the read anyway.
        const char* text = event.text.text;
        out.kind = ScreenWindowEvent::TextTyped;
        out.text.assign(text, strnlen(text, sizeof(event.text.text)));
        out.timestamp = event.text.timestamp / 1000.0;
        // Empty text is no typing, so the event is refused.
        return !out.text.empty();
    }
    if (event.type != SDL_KEYDOWN || event.key.windowID != windowId)
        return false;
    switch (event.key.keysym.sym)
    {
    // Has no repeat test, unlike the keys below, so holding it keeps deleting.
    case SDLK_BACKSPACE: out.kind = ScreenWindowEvent::BackspacePressed; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // A held Return counts once, so one press cannot end the typing several times.
        if (event.key.repeat != 0)
            return false;
        out.kind = ScreenWindowEvent::ReturnPressed;
        break;
    case SDLK_ESCAPE:
        if (event.key.repeat != 0)
            return false;
        out.kind = ScreenWindowEvent::EscapePressed;
        break;
    default: return false;
    }
    out.timestamp = event.key.timestamp / 1000.0;
    return true;
}
// A key of the window going down or up, while key events are on and nothing
// is being typed.
bool KeyEvent(const SDL_Event& event, ScreenWindowEvent& out)
{
    // Refusing keys while text input is on keeps a typed letter from also acting as a button.
    if (!s_KeyEventsOn || s_TextInputOn || (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP))
        return false;
    if (event.key.windowID != SDL_GetWindowID(s_Window) || event.key.repeat != 0)
        return false;
    const char* name = SDL_GetKeyName(event.key.keysym.sym);
    // SDL gives an empty name to keys it does not know; without a name the event would tell the
    // handler nothing.
    if (name == nullptr || name[0] == '\0')
        return false;
    out.kind = event.type == SDL_KEYDOWN ? ScreenWindowEvent::KeyPressed : ScreenWindowEvent::KeyReleased;
    out.key = name;
    // Only ASCII capitals change, so "Left Shift" becomes "left shift" and the bytes of other
    // UTF-8 characters stay intact.
    for (char& c : out.key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    out.timestamp = event.key.timestamp / 1000.0;
    return true;
}
} // namespace

int ScreenWindow::PumpEvents(const EventHandler& handler)
{
    // Without a window the queue is not polled at all, so pending events stay in it.
    if (s_Window == nullptr)
        return 0;
    int taken = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        // Counted before translation, so dropped events are included: three events of which one is
        // dropped return 3 after two handler calls.
        ++taken;
        // Made anew for each event, so no field carries over from the one before.
        ScreenWindowEvent out;
        if (event.type == SDL_QUIT)
            out.kind = ScreenWindowEvent::Quit;
        else if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(s_Window))
        {
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_CLOSE: out.kind = ScreenWindowEvent::Close; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = ScreenWindowEvent::FocusGained; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = ScreenWindowEvent::FocusLost; break;
            case SDL_WINDOWEVENT_SHOWN: out.kind = ScreenWindowEvent::Shown; break;
            case SDL_WINDOWEVENT_HIDDEN: out.kind = ScreenWindowEvent::Hidden; break;
            case SDL_WINDOWEVENT_MINIMIZED: out.kind = ScreenWindowEvent::Minimized; break;
            case SDL_WINDOWEVENT_RESTORED: out.kind = ScreenWindowEvent::Restored; break;
            // SDL sends this for every change of size, whether by the user or by the program. The
            // separate RESIZED event falls to the default case, so a resize is not reported twice.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                out.kind = ScreenWindowEvent::SizeChanged;
                out.width = event.window.data1;
                out.height = event.window.data2;
                break;
            // Continues the polling loop, not the switch, so the handler is not called.
            default: continue;
            }
        }
        else if (!PointerEvent(event, out) && !TypingEvent(event, out) && !KeyEvent(event, out) &&
                 !DisplayEvent(event, out))
            continue;
        // Calling an empty std::function would throw; with no handler the queue is still drained.
        if (handler)
            handler(out);
    }
    return taken;
}
