#include "Platform/UIKit/UIScreen.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Foundation/NotificationCenter.h"

const char* const kUIScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const kUIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
constexpr double kDefaultPixelWidth = 640.0;
constexpr double kDefaultPixelHeight = 1136.0;
constexpr double kDefaultScale = 2.0;

UIScreen& MainScreenObject()
{
    static UIScreen s_Main(kDefaultPixelWidth / kDefaultScale, kDefaultPixelHeight / kDefaultScale, kDefaultScale);
    return s_Main;
}

// Set by a "-screen" argument: see MainScreenKeepsItsShape.
bool s_MainScreenKeepsItsShape = false;

std::vector<UIScreen*>& ScreenList()
{
    static std::vector<UIScreen*> s_Screens{&MainScreenObject()};
    return s_Screens;
}
} // namespace

UIScreen* UIScreen::MainScreen()
{
    return &MainScreenObject();
}

bool UIScreen::ConfigureMainScreen(const std::string& value)
{
    // Read wider than a side may be, so a side past the limit is refused
    // rather than wrapped round into a small one.
    unsigned long long width = 0;
    unsigned long long height = 0;
    double scale = 0.0;
    char trailing = 0;
    if (std::sscanf(value.c_str(), "%llux%llu@%lf%c", &width, &height, &scale, &trailing) != 3)
        return false;
    if (width == 0 || height == 0 || !(scale >= 1.0 && scale <= 4.0) || width > kLargestPixelSide ||
        height > kLargestPixelSide)
        return false;
    UIScreen& main = MainScreenObject();
    main.m_Scale = scale;
    main.m_Width = static_cast<double>(width) / scale;
    main.m_Height = static_cast<double>(height) / scale;
    return true;
}

void UIScreen::ConfigureMainScreenFromArguments(int argc, const char* const* argv)
{
    // Every "-screen" value in order, like every other repeated switch: a bad
    // one is reported and leaves the screen as it was, so the last usable one
    // wins. A "-screen" right after another is the next switch, not a value.
    for (int i = 0; i + 1 < argc; ++i)
    {
        if (argv[i] == nullptr || std::strcmp(argv[i], "-screen") != 0 || argv[i + 1] == nullptr)
            continue;
        if (std::strcmp(argv[i + 1], "-screen") == 0)
            continue;
        if (!ConfigureMainScreen(argv[i + 1]))
            std::fprintf(stderr, "Ignoring screen \"%s\": expected WIDTHxHEIGHT@SCALE\n", argv[i + 1]);
        else
            s_MainScreenKeepsItsShape = true;
        ++i;
    }
}

const std::vector<UIScreen*>& UIScreen::Screens()
{
    return ScreenList();
}

void UIScreen::Connect(UIScreen* screen)
{
    if (screen == nullptr)
        return;
    std::vector<UIScreen*>& screens = ScreenList();
    if (std::find(screens.begin(), screens.end(), screen) == screens.end())
        screens.push_back(screen);
    NotificationCenter::Default().Post(kUIScreenDidConnectNotification, screen);
}

void UIScreen::Disconnect(UIScreen* screen)
{
    std::vector<UIScreen*>& screens = ScreenList();
    if (screen == nullptr || screen == MainScreen())
        return;
    auto found = std::find(screens.begin(), screens.end(), screen);
    if (found == screens.end())
        return;
    screens.erase(found);
    NotificationCenter::Default().Post(kUIScreenDidDisconnectNotification, screen);
}

void UIScreen::SetScreens(const std::vector<UIScreen*>& screens)
{
    ScreenList() = screens;
}

bool UIScreen::MainScreenKeepsItsShape()
{
    return s_MainScreenKeepsItsShape;
}

void UIScreen::ResetScreens()
{
    s_MainScreenKeepsItsShape = false;
    ScreenList() = {MainScreen()};
    ConfigureMainScreen("640x1136@2");
}
