#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Streaming/RuntimeClassHashes.h"

// What the build was made of (manager slot 10, read from the global managers
// file): its scenes in build order, the data file each scene is stored in
// ("mainData" for the first, "level0", "level1", ... for the others), and the
// build-wide switches other subsystems read: dynamic batching, the mouse
// events sent to scripts, and the engine version the build was made with.
class BuildSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)
    ORVEL_OBJECT_TRANSFERS()
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);
    ~BuildSettings() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Derives the scene file names from the levels (a build without levels
    // has one unnamed scene in "mainData") and the version number from the
    // version text.
    void AwakeAfterLoad(AwakeMode mode) override;

    // The file holding the scene at `index`; empty outside 0 .. count - 1.
    EngineString GetSceneFileName(int32_t index) const;
    // The scene's name: its stored path's last component without extension;
    // empty outside 0 .. count - 1.
    EngineString GetSceneName(int32_t index) const;
    // The first scene whose name equals `name` in any ASCII letter case; -1
    // when none does. The name carries no extension.
    int32_t GetSceneIndexByName(const char* name) const;
    // The number of scenes (after load, at least 1).
    int32_t GetSceneCount() const { return static_cast<int32_t>(m_SceneFileNames.size()); }

    // The scenes' stored paths, in build order.
    const std::vector<EngineString>& GetLevels() const { return m_Levels; }
    // Replaces the scenes and derives their file names at once, as a load does.
    void SetLevels(std::vector<EngineString> levels);

    bool IsDynamicBatchingEnabled() const { return m_EnableDynamicBatching; }
    bool UsesOnMouseEvents() const { return m_UsesOnMouseEvents; }
    void SetUsesOnMouseEvents(bool uses) { m_UsesOnMouseEvents = uses; }
    bool IsDebugBuild() const { return m_IsDebugBuild; }
    bool HasOculusPlugin() const { return m_HasOculusPlugin; }
    // The engine version text the build was made with, and its packed number
    // (VersionStringToNumber), which orders versions.
    const EngineString& GetVersion() const { return m_Version; }
    int32_t GetVersionNumber() const { return m_VersionNumber; }
    // For writers of data made with another engine version.
    void SetVersion(const char* version);
    const RuntimeClassHashes& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    // Carried from the file to the file; never used (nor logged) here.
    const EngineString& GetAuthToken() const { return m_AuthToken; }

    // The streamed fields, in stream order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void DeriveSceneFileNames();

    std::vector<EngineString> m_Levels;
    // Not streamed: derived from the levels.
    std::vector<EngineString> m_SceneFileNames;
    RuntimeClassHashes m_RuntimeClassHashes;
    bool m_EnableDynamicBatching = true;
    bool m_IsDebugBuild = true;
    bool m_UsesOnMouseEvents = true;
    bool m_HasOculusPlugin = false;
    EngineString m_AuthToken;
    // Not streamed: derived from the version text.
    int32_t m_VersionNumber;
    EngineString m_Version;
};

// The build settings in their manager slot; null before the global managers
// are loaded (or when the slot holds something else).
BuildSettings* BuildSettingsInstance();
// The same slot, for callers that run where the manager may be missing and
// take null as "no build settings".
BuildSettings* BuildSettingsIfPresent();
