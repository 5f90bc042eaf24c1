#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Streaming/PreloadManagerOperation.h"

// How a loaded scene becomes the live one.
enum class LevelLoadMode : int32_t
{
    kReplace = 0,    // the current scene is unloaded first
    kAdditive = 1,   // added to the current scene; only its LightmapSettings of its managers
    kFirstScene = 2, // the player's start-up scene
};

// What a replacing load does on the main thread once the scene is read: the
// player installs its own (unload, integrate, tell the scripts); until one is
// installed a replacing load integrates nothing.
using CompleteLevelLoadFunction = void (*)(int32_t levelIndex, const std::string& sceneFilePath,
                                           AwakeAfterLoadQueue& queue);
void SetCompleteLevelLoadFunction(CompleteLevelLoadFunction function);
CompleteLevelLoadFunction GetCompleteLevelLoadFunction();

// Loads a scene through the preload manager. On the loading thread it reads
// the assets the shared-assets file's PreloadData lists, the shared-assets
// file itself and the scene file's objects (those of a fresh block of ids,
// parked in the operation's awake queue); on the main thread the scene is
// integrated by load mode. Without a scene file it only preloads.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    // The path id of a shared-assets file's PreloadData.
    static constexpr int32_t kPreloadDataPathId = 1;
    // Progress while reading; 1 only once the main thread has integrated.
    static constexpr float kLoadingProgressCeiling = 0.9f;

    // Queued on PreloadManagerInstance(). The caller owns one reference and
    // releases it with RemoveReference.
    static PreloadLevelOperation* CreateAndQueue(const std::string& sceneFilePath, const std::string& sharedAssetsPath,
                                                 int32_t levelIndex, LevelLoadMode mode, bool mustComplete);

    PreloadLevelOperation(std::string sceneFilePath, std::string sharedAssetsPath, int32_t levelIndex,
                          LevelLoadMode mode, bool mustComplete);

    void RunOnLoadingThread() override;
    void FinishOnMainThread() override;
    bool NeedsMainThreadFinish() const override { return !m_SceneFilePath.empty(); }
    bool RequiresImmediateCompletion() const override { return m_MustComplete; }

    int32_t LevelIndex() const { return m_LevelIndex; }
    LevelLoadMode LoadMode() const { return m_LoadMode; }

private:
    void CollectPreloadIds();
    // The scene file's path ids to read, in file order, by load mode.
    std::vector<int32_t> ListSceneObjectsToTake();
    void IntegrateByLoadMode();

    std::vector<InstanceID> m_PreloadInstanceIds;
    int32_t m_LevelIndex = -1;
    std::string m_SceneFilePath;
    std::string m_SharedAssetsPath;
    LevelLoadMode m_LoadMode = LevelLoadMode::kReplace;
    bool m_MustComplete = false;
    AwakeAfterLoadQueue m_AwakeQueue;
};
