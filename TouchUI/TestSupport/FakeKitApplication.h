#pragma once
// The kit's application services for tests: a settable reachability, the
// addresses asked to open and the levels asked to load, in order; loading
// routines wait for NextFrame() as a coroutine waits a frame; transforms get
// instance ids of their own.
#include <map>
#include <string>
#include <vector>
#include "TouchUI/Controls/KitApplicationEngine.h"
#include "TouchUI/Controls/LoadSceneButton.h"

namespace kit_test
{
class FakeKitApplication : public KitApplicationEngine
{
public:
    FakeKitApplication() { m_Previous = SetKitApplicationEngine(this); }
    ~FakeKitApplication() override { SetKitApplicationEngine(m_Previous); }
    FakeKitApplication(const FakeKitApplication&) = delete;
    FakeKitApplication& operator=(const FakeKitApplication&) = delete;

    int32_t InternetReachability() override { return reachability; }
    void OpenURL(const std::string& url) override { openedURLs.push_back(url); }
    void LoadLevelAsync(const std::string& levelName) override { loadedLevels.push_back(levelName); }
    void StartLoadRoutine(LoadSceneButton& button) override { waitingLoads.push_back(&button); }
    int32_t InstanceId(OrvelEngine::Transform* transform) override
    {
        if (transform == nullptr)
            return 0;
        auto found = m_Ids.find(transform);
        if (found != m_Ids.end())
            return found->second;
        const int32_t id = 1000 + 2 * static_cast<int32_t>(m_Ids.size());
        m_Ids[transform] = id;
        return id;
    }
    void NextFrame()
    {
        std::vector<LoadSceneButton*> due;
        due.swap(waitingLoads);
        for (LoadSceneButton* button : due)
            button->LoadNow();
    }

    int32_t reachability = 2;
    std::vector<std::string> openedURLs;
    std::vector<std::string> loadedLevels;
    std::vector<LoadSceneButton*> waitingLoads;

private:
    KitApplicationEngine* m_Previous = nullptr;
    std::map<OrvelEngine::Transform*, int32_t> m_Ids;
};
} // namespace kit_test
