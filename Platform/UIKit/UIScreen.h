#pragma once
#include <string>
#include <vector>

// A screen the platform reports: its bounds in points and its scale (pixels
// per point). The main screen exists for the whole process; other screens
// come and go with connect and disconnect, each posted to the default
// notification centre ("UIScreenDidConnectNotification",
// "UIScreenDidDisconnectNotification", object = the screen). Screens are
// compared by identity. Main thread only.
class UIScreen
{
public:
    UIScreen(double pointWidth, double pointHeight, double scale) : m_Width(pointWidth), m_Height(pointHeight), m_Scale(scale) {}
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    double BoundsWidth() const { return m_Width; }
    double BoundsHeight() const { return m_Height; }
    double Scale() const { return m_Scale; }
    // The size of the screen's current mode, in pixels.
    double PixelWidth() const { return m_Width * m_Scale; }
    double PixelHeight() const { return m_Height * m_Scale; }
    // Which of the platform's video displays the screen is, where windows
    // open (-1: none, as headless).
    int DisplayIndex() const { return m_DisplayIndex; }
    void SetDisplayIndex(int index) { m_DisplayIndex = index; }

    // The largest side, in pixels, of a screen the player takes: the
    // platform opens no window larger, so a larger screen could show nothing.
    static constexpr unsigned kLargestPixelSide = 16384;

    // The main screen: 640 x 1136 pixels at scale 2 unless configured.
    static UIScreen* MainScreen();
    // From a "-screen WxH@S" value (pixels and scale); false leaves the main
    // screen as it was.
    static bool ConfigureMainScreen(const std::string& value);
    // The same from the process arguments' "-screen" options, each in order:
    // a bad value is reported and ignored, so the last usable one wins.
    // Such a screen keeps the shape it was given: the interface shows every
    // orientation in it as it is, like a window of that size, where a device's
    // screen lays its views out anew when the interface turns between
    // portrait and landscape.
    static void ConfigureMainScreenFromArguments(int argc, const char* const* argv);
    static bool MainScreenKeepsItsShape();

    // Every connected screen, the main screen first.
    static const std::vector<UIScreen*>& Screens();
    // The caller keeps the screen alive while it is connected.
    static void Connect(UIScreen* screen);
    static void Disconnect(UIScreen* screen);
    // Replaces the list as the platform reports it (an empty list happens
    // while a system is starting); no notification is posted.
    static void SetScreens(const std::vector<UIScreen*>& screens);
    // Back to the main screen alone, at the default size.
    static void ResetScreens();

private:
    double m_Width;
    double m_Height;
    double m_Scale;
    int m_DisplayIndex = -1;
};

extern const char* const kUIScreenDidConnectNotification;
extern const char* const kUIScreenDidDisconnectNotification;
