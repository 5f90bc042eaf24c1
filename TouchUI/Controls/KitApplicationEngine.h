#pragma once
// The application services the kit's ready-made controls call: the
// network's reachability, opening an address in the system browser (the
// engine hands only web addresses to a fixed opener program), loading a
// level by its name in the build's level list, the one-frame loading
// routine a load-scene button starts, and the instance id of a transform
// (the group number of radio buttons grouped by parent). The script API's
// implementation answers with engine calls; tests install a stand-in.
#include <cstdint>
#include <string>

namespace OrvelEngine
{
class Transform;
}

class LoadSceneButton;

class KitApplicationEngine
{
public:
    virtual ~KitApplicationEngine() = default;
    // 0 when the network cannot be reached.
    virtual int32_t InternetReachability() = 0;
    virtual void OpenURL(const std::string& url) = 0;
    virtual void LoadLevelAsync(const std::string& levelName) = 0;
    // Starts the button's loading routine as its coroutine: it waits one
    // frame, then loads the button's scene.
    virtual void StartLoadRoutine(LoadSceneButton& button) = 0;
    virtual int32_t InstanceId(OrvelEngine::Transform* transform) = 0;
};

KitApplicationEngine& GetKitApplicationEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
KitApplicationEngine* SetKitApplicationEngine(KitApplicationEngine* engine);
