#include "Runtime/Misc/PlayerStartup.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/HardwareReport.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/TouchTable.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include <cerrno>
#include <sys/stat.h>

namespace
{
constexpr const char* kMainDataFile = "mainData";
constexpr const char* kFirstSharedAssetsFile = "sharedassets0.assets";
constexpr double kFirstLevelWaitSeconds = 0.02;

// The report's pending request (main thread only).
WWW* s_HardwareReport = nullptr;

// Why the bundle path names no folder: something else is there, the links
// on the way to it cannot be followed (a loop), or nothing is there.
const char* WhyNoBundleFolder(const std::string& bundlePath)
{
    struct stat info;
    if (stat(bundlePath.c_str(), &info) == 0)
        return "it is not a folder";
    if (errno == ELOOP)
        return "its symbolic links cannot be followed (they form a loop)";
    if (errno == ENOTDIR)
        return "a part of its path is not a folder";
    if (errno != ENOENT)
        return "the folder cannot be reached";
    return "the folder does not exist";
}

void ClearClocks()
{
    if (TimeManager* time = TimeManager::Get())
        time->ClearClock();
}
} // namespace

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& bundlePath)
{
    // The player runs on with what could be read, but says what was not.
    for (const std::string& problem : MainBundleInfoProblems())
        ConsolePrint("The bundle '%s' has damaged information: %s\n", bundlePath.c_str(), problem.c_str());
    if (!RegularFileExists(JoinPath(dataFolder, kMainDataFile)))
    {
        ConsolePrint("No mainData file was found, quitting player!\n");
        ConsolePrint("The bundle '%s' cannot start: %s\n", bundlePath.c_str(),
                     DirectoryExists(dataFolder) ? FormatString("its data folder '%s' holds no file '%s'", dataFolder.c_str(),
                                                            kMainDataFile).c_str()
                     : DirectoryExists(bundlePath) ? FormatString("it has no data folder '%s'", dataFolder.c_str()).c_str()
                                               : WhyNoBundleFolder(bundlePath));
        return false;
    }
    if (PersistentManagerInstance() == nullptr)
        CreatePathNamePersistentManager();
    SetBaseDirectory(dataFolder);
    RegisterDefaultResourcePaths(bundlePath);
    if (!InitializeEngine())
    {
        ConsolePrint("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Replacing loads end in the player's own completion from now on.
    SetCompleteLevelLoadFunction(&CompleteLevelLoad);
    const std::string error = PreloadGlobalManagers(kMainDataFile);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        const std::string unreadable =
            PersistentManagerInstance() != nullptr ? PersistentManagerInstance()->ReadErrorOfPath(kMainDataFile) : std::string();
        ConsolePrint("The bundle '%s' cannot start: its data file '%s' %s\n", bundlePath.c_str(),
                     JoinPath(dataFolder, kMainDataFile).c_str(),
                     (unreadable.empty() ? DescribePreloadFailure(kMainDataFile) : "cannot be read: " + unreadable).c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrint("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    const std::string unsupported = CheckGPUSupport(GetGraphicsCaps());
    if (!unsupported.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    SendHardwareReport(s_HardwareReport);
    InstallPlayerScreenshotScene();
    const std::string error = PlayerLoadGlobalManagers(kMainDataFile);
    if (!error.empty())
    {
        ConsolePrint("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    return true;
}

void LoadFirstLevel()
{
    GetLoadedLevelState().Reset(0);
    PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(
        kMainDataFile, kFirstSharedAssetsFile, 0, LevelLoadMode::kFirstScene, true);
    PreloadManager& preload = PreloadManagerInstance();
    PersistentManager* persistent = PersistentManagerInstance();
    do
    {
        preload.UpdateOnMainThread();
        if (persistent == nullptr || !persistent->HasPendingIntegration())
            SleepSeconds(kFirstLevelWaitSeconds);
    } while (preload.IsBusy());
    if (operation != nullptr)
        operation->RemoveReference();
    ClearClocks();
}

void LoadFirstScene()
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    AwakeManagersAfterLevelLoad(queue);
    LoadFirstLevel();
    ClearClocks();
}

bool ShutdownPlayer(bool unload, bool force)
{
    SetPlayerStateDirectly(kPlayerPaused);
    if (!RequestPlayerQuit(force))
    {
        SetPlayerStateDirectly(kPlayerRunning);
        return false;
    }
    DestroyPreloadManager();
    PlayerPrefs::Save();
    ShutdownInputStores();
    WaitForScreenshotWorker();
    if (unload)
        ShutDownEngineServices();
    SetCompleteLevelLoadFunction(nullptr);
    DestroyPersistentManager();
    ReleaseHardwareReport(s_HardwareReport);
    return true;
}
