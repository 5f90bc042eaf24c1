// WritePlayerData <bundle folder>: writes the player's default bundle (run
// by the build): the bundle's Info.prefs and its "Data" folder with every
// global manager of the player's classes at its defaults, a first scene
// holding a "Main Camera" (Transform and Camera), that scene's shared
// assets (none) and the built-in resources.
#include <cstdio>
#include <string>
#include "Platform/Foundation/PropertyFile.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectWorldShutdown.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "tools/DataFolderWriter/DataFolderWriter.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
DataFolderDescription PlayerDataFolder()
{
    DataFolderScene first;
    first.path = "Assets/Scenes/Main.scene";
    first.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {"Camera"}, true}};
    DataFolderDescription description;
    description.scenes = {first};
    // Scripts of the engine's own image.
    description.prepareGlobalManager = [](Object& manager) {
        if (manager.GetClassID() == DurnexManager::kClassID)
            static_cast<DurnexManager&>(manager).GetAssemblyNames().push_back("OrvelEngine.dll");
    };
    return description;
}

bool WriteBundleInfo(const std::string& bundle)
{
    PropertyDictionary info;
    info["BundleIdentifier"] = PropertyValue::String("com.orvel.player");
    info["UISupportedInterfaceOrientations"] =
        PropertyValue::StringList({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                   "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"});
    std::string error;
    if (WriteFileAtomically(bundle + "/Info.prefs", EncodePropertyDictionary(info), error))
        return true;
    std::fprintf(stderr, "WritePlayerData: %s/Info.prefs cannot be written: %s\n", bundle.c_str(), error.c_str());
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <bundle folder>\n", argv[0]);
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string data = bundle + "/Data";
    if (!CreateDirectoryRecursive(data))
    {
        std::fprintf(stderr, "WritePlayerData: %s cannot be made\n", data.c_str());
        return 1;
    }
    RuntimeInitialize();
    RegisterPlayerClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CallAllClassInits();
    // The first scene's shared assets hold no objects.
    const bool written = WriteDataFolder(data, PlayerDataFolder()) &&
                         SerializedFileWriter().WriteFile(data + "/" + SharedAssetsFileName(0)) && WriteBundleInfo(bundle);
    ShutdownObjectWorld();
    RuntimeCleanupAtExit();
    return written ? 0 : 1;
}
