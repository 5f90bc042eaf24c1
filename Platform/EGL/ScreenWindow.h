#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The screen's window where a display exists: one SDL2 window of the main
// screen's size in points, whose OpenGL ES contexts SDL makes through EGL.
// While it is open every EAGLContext is made on it and a layer shown on it
// presents by drawing its renderbuffer onto the window and swapping (swap
// interval 0: the display link paces the frames). Without it the contexts
// run headless. While the on-screen keyboard is up the window takes text
// input: what the user types, and the editing keys, come as events of
// their own. Main thread only; the contexts go before the window.
struct ScreenWindowEvent
{
    enum Kind
    {
        Quit,        // the platform asks the application to end
        Close,       // the window's close button
        FocusGained, // the window takes the keyboard focus
        FocusLost,
        Shown,
        Hidden,
        Minimized, // iconified: out of sight though not hidden
        Restored,  // back from minimized (or maximized) to its normal size
        SizeChanged, // width and height: the new size in points
        // A mouse button or a finger on the window: pointer, x, y (window
        // points), clicks (presses counted by the platform) and timestamp.
        PointerDown,
        PointerMoved, // a drag: only while the pointer is down
        PointerUp,
        // Only while text input is on: text the user typed (UTF-8, in
        // text), and the keys that edit or end the typing.
        TextTyped,
        BackspacePressed, // held down: once per repeat
        ReturnPressed,
        EscapePressed,
        // Only while key events are on and text input is off: a key went
        // down (held keys do not repeat) or up; key names it.
        KeyPressed,
        KeyReleased,
        // SDL added or removed a video display (display: its index then).
        DisplayConnected,
        DisplayDisconnected,
    };
    Kind kind = Quit;
    int width = 0;
    int height = 0;
    // Mouse buttons are pointers 1-5; fingers are 1000 + their index.
    int64_t pointer = 0;
    float x = 0.0F;
    float y = 0.0F;
    int clicks = 1;
    // Seconds since the platform's start.
    double timestamp = 0.0;
    // TextTyped's text; never logged (it may be a password).
    std::string text;
    // KeyPressed's and KeyReleased's key: SDL's key name in lower case
    // ("space", "left", "a", "left shift"), the engine's names for most keys.
    std::string key;
    int display = 0;
};

// One of SDL's video displays: its name and its bounds in the desktop's
// points.
struct VideoDisplay
{
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const VideoDisplay& other) const
    {
        return name == other.name && x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Where a picture of one aspect shows whole in an area of another: the
// largest rectangle of the picture's aspect, centred, with bars beside or
// above and below it. The window shows the screen's frames this way however
// it is resized.
struct FittedRect
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
};
FittedRect FitInside(float areaWidth, float areaHeight, float pictureWidth, float pictureHeight);

class ScreenWindow
{
public:
    // A display exists when SDL_VIDEODRIVER names a video driver (the
    // "offscreen" one included) or DISPLAY or WAYLAND_DISPLAY is set.
    static bool DisplayExists();
    // Opens the window when a display exists and SDL can give it OpenGL ES
    // through EGL; otherwise logs why (when it tried) and leaves the screen
    // headless. True: window mode.
    static bool OpenWhereDisplayExists(int pointWidth, int pointHeight, const char* title);
    // Opens it whatever the environment says; false with the cause in *error.
    static bool Open(int pointWidth, int pointHeight, const char* title, std::string* error = nullptr);
    // Closes the window (SDL's video stays up for the next one).
    static void Close();
    static bool IsOpen();
    // The SDL_Window, null in headless mode.
    static void* Handle();
    // The window's framebuffer in pixels.
    static void DrawableSize(int* width, int* height);
    // The window's size in points (what its pointer events count in).
    static void PointSize(int* width, int* height);

    // SDL's video displays in its order (the main window opens on the
    // first); none while no window is open.
    static std::vector<VideoDisplay> VideoDisplays();
    // A window of its own for a secondary screen, windowed and centred on
    // the video display of that index (the first one when there is no such
    // display), while the screen's window is open; its contexts are the
    // screen window's, made current on it to present. Null with the cause
    // in *error. It takes no input.
    static void* OpenOnDisplay(int displayIndex, int pointWidth, int pointHeight, const char* title,
                               std::string* error = nullptr);
    static void CloseOnDisplay(void* window);
    // Windows opened on displays and not yet closed.
    static int DisplayWindowCount();

    // Turns the platform's text input on or off. Remembered while no window
    // is open and applied when one opens: a window takes no text until the
    // keyboard asks for it.
    static void SetTextInput(bool on);
    static bool TextInputOn();
    // Turns the key events on or off (off at start: the player asks for
    // them, so that its keys act as buttons).
    static void SetKeyEvents(bool on);

    // Hands every pending SDL event the application cares about to the
    // handler; returns how many events were taken from SDL's queue.
    typedef std::function<void(const ScreenWindowEvent&)> EventHandler;
    static int PumpEvents(const EventHandler& handler);
};
