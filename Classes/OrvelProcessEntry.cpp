#include "Classes/OrvelProcessEntry.h"
#include "Classes/Orvel/ShellFontTables.h"
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MotionSensors.h"
#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/EngineEntryPoints.h"

namespace
{
constexpr const char* kDefaultSystemFontDirectory = "/usr/share/fonts";

// The native modules the script runtime binds: none in this player.
struct NativeModuleTable
{
    const void* entries[1] = {nullptr};
};
const NativeModuleTable s_NativeModules;

// The system log is standard error.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SystemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
}

// Console lines also reach the system log; the normal print goes on.
int CopyConsoleToSystemLog(int, const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
    std::fflush(stderr);
    return 1;
}
} // namespace

void InitializeShell()
{
    InstallUncaughtExceptionHandler();
    (void)GetSystemVersionFlags();
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // A pipe or a terminal has no position: nobody may be reading it, so the
    // console's lines go to the system log as well.
    if (std::ftell(stdout) < 0)
        SetConsolePrintHook(&CopyConsoleToSystemLog);
    const std::string documents = PlatformSearchPathForDirectory(kPlatformDocumentDirectory);
    if (!documents.empty())
        setenv("XDG_CONFIG_HOME", documents.c_str(), 1);
    OrvelLoadGameControllerFramework();
}

int OrvelPlayerMain(int argc, char** argv)
{
    const ShellSwitches switches = ParseShellSwitches(argc, argv);
    // "-bundle" names the folder as $ORVEL_BUNDLE does, before anything
    // reads the bundle.
    if (!switches.bundle.empty())
        setenv("ORVEL_BUNDLE", switches.bundle.c_str(), 1);
    InitializeShell();
    SetShellSwitches(switches);
    ConfigureMainScreenFromSwitches(switches);
    if (EngineSetCommandLine(argc, argv) == 0)
        return -1;
    SystemLog("-> registered durnex modules %p\n", static_cast<const void*>(&s_NativeModules));
    ClearGyroStartFlag();
    std::signal(SIGPIPE, SIG_IGN);
    RegisterOrvelAppControllerClass();
    InstallShellGraphics();
    InstallShellFontTables();
    UIApplicationMain(argc, argv, nullptr, kOrvelAppControllerClassName);
    return 0;
}

const char* const* OrvelSystemFontDirectories()
{
    static std::string s_Folder;
    static const char* s_List[2] = {nullptr, nullptr};
    const char* configured = std::getenv("ORVEL_SYSTEM_FONTS");
    s_Folder = configured != nullptr && configured[0] != '\0' ? configured : kDefaultSystemFontDirectory;
    s_List[0] = s_Folder.c_str();
    return s_List;
}

const char* const* OrvelSystemFallbackFonts()
{
    static const char* const kFamilies[] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "PingFang TC",
                                            "PingFang SC", "AppleSDGothic Neo", ".Sukhumvit Set UI", "AppleGothic",
                                            "Noto Sans Yi", "Helvetica", ".LastResort", nullptr};
    return kFamilies;
}
