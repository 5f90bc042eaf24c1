/*
 * Defines the shell service functions the engine calls, backed by one process-wide FakeShell. Each
 * function first counts its call there; then it returns a value the test has set, passes the event
 * to the test's callback, or does nothing more. Tests set the answers before the engine runs and
 * read the counts afterwards. Answers and counts stay until Reset, so one test's settings reach
 * the next without it.
 */
#include "Platform/UIKit/Stubs/FakeShell.h"
#include <algorithm>
#include "Platform/UIKit/UIScreen.h"

namespace
{
// Indexed by FakeShell::Service, so the order must match the enum: CountCalls turns the position
// of a matching name straight into the enum value. A name out of place would report another
// service's count.
const char* const kServiceNames[FakeShell::kServiceCount] = {
    "OrvelGetMainView",       "OrvelPollGameControllers",      "OrvelNotifyGfxInited",
    "OrvelNotifyPresent",     "OrvelNotifyFramerateChange",    "OrvelInitMainDisplayRendering",
    "OrvelSelectedRenderingAPI", "OrvelStartMotionSensors",    "OrvelPollGyroAndMotion",
    "OrvelIsDisplayAvailable", "OrvelGetMetalDevice",       "OrvelGetMetalCommandQueue",
    "OrvelStartFrameRendering", "OrvelIsSystemAtLeast81",
};
} // namespace

FakeShell& FakeShell::Instance()
{
    static FakeShell s_Shell;
    return s_Shell;
}

int FakeShell::CountCalls(const std::string& name) const
{
    for (int service = 0; service < kServiceCount; ++service)
    {
        if (name == kServiceNames[service])
            return CountCalls(static_cast<Service>(service));
    }
    return 0;
}

UIView* OrvelGetMainView()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kGetMainView);
    return shell.MainView();
}

void OrvelPollGameControllers()
{
    FakeShell::Instance().Record(FakeShell::kPollGameControllers);
}

void OrvelNotifyGfxInited()
{
    FakeShell& shell = FakeShell::Instance();
    // Counted before the handler runs, so a handler that reads the count already sees this call.
    shell.Record(FakeShell::kNotifyGfxInited);
    shell.HandleGfxInited();
}

void OrvelNotifyPresent(const OrvelFrameStats* stats)
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kNotifyPresent);
    shell.ObservePresent(stats);
}

void OrvelNotifyFramerateChange(int32_t targetFrameRate)
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kNotifyFramerateChange);
    shell.StoreFramerate(targetFrameRate);
}

void OrvelInitMainDisplayRendering(int32_t* width, int32_t* height)
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kInitMainDisplayRendering);
    // Either pointer may be null when the caller wants only one dimension; the other is still
    // written.
    if (width != nullptr)
        *width = shell.MainDisplayWidth();
    if (height != nullptr)
        *height = shell.MainDisplayHeight();
}

int32_t OrvelSelectedRenderingAPI()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kSelectedRenderingAPI);
    return shell.SelectedRenderingAPI();
}

void OrvelStartMotionSensors()
{
    FakeShell::Instance().Record(FakeShell::kStartMotionSensors);
}

void OrvelPollGyroAndMotion()
{
    FakeShell::Instance().Record(FakeShell::kPollGyroAndMotion);
}

int32_t OrvelIsDisplayAvailable(UIScreen* screen)
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kIsDisplayAvailable);
    const std::vector<UIScreen*>& screens = UIScreen::Screens();
    // The screen is only compared by address here, never dereferenced. One absent from the
    // platform's list answers 0 even if it was never marked unavailable; a listed one answers 1
    // until it is marked.
    const bool listed = std::find(screens.begin(), screens.end(), screen) != screens.end();
    return listed && !shell.IsDisplayUnavailable(screen) ? 1 : 0;
}

MTLDevice* OrvelGetMetalDevice()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kGetMetalDevice);
    return shell.MetalDevice();
}

MTLCommandQueue* OrvelGetMetalCommandQueue()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kGetMetalCommandQueue);
    return shell.MetalCommandQueue();
}

void OrvelStartFrameRendering()
{
    FakeShell::Instance().Record(FakeShell::kStartFrameRendering);
}

int32_t OrvelIsSystemAtLeast81()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kIsSystemAtLeast81);
    return shell.SystemAtLeast81() ? 1 : 0;
}
