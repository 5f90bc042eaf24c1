/*
 * Holds a build's scene list, switches and engine version, and answers scene lookups by index or
 * by name. Transfer streams the stored fields only. AwakeAfterLoad then derives the rest from
 * them: one data file name per scene, and a number packed from the version text. SetLevels and
 * SetVersion repeat the matching derivation, so the scene lists stay parallel and the number
 * follows the text.
 */
#include "Runtime/Streaming/BuildSettings.h"
#include <string>
#include <utility>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
// The engine version a build is taken to be made with when its file does not say.
constexpr const char* kDefaultVersion = "1.6.0";
// The type tree's layout version of the streamed fields.
constexpr int32_t kBuildSettingsLayoutVersion = 2;
// The data file of the first scene; scene i after it is in "level<i - 1>".
constexpr const char* kFirstSceneFileName = "mainData";

int32_t PackedVersion(const EngineString& version)
{
    return static_cast<int32_t>(VersionStringToNumber(version.c_str()));
}

// A stored scene path reduced to the scene's name: "Scenes/Level.x" is "Level".
EngineString SceneNameOfPath(const EngineString& path)
{
    return EngineString(std::string_view(StripPathExtension(PathLeafName(std::string(path)))));
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_VersionNumber(0), m_Version(kDefaultVersion)
{
    // Set in the body, not the initializer list: m_VersionNumber is declared before m_Version, so
    // the text is not yet constructed when the number is initialized.
    m_VersionNumber = PackedVersion(m_Version);
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BuildSettings, &ProduceObject<BuildSettings>, false)

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kBuildSettingsLayoutVersion);
    // The order of these calls and the alignments between them are the stream's layout, so moving
    // a field changes how stored data is read.
    transfer.Transfer(m_Levels, "levels");
    transfer.AlignTo4();
    transfer.Transfer(m_EnableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(m_IsDebugBuild, "isDebugBuild");
    transfer.Transfer(m_UsesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(m_HasOculusPlugin, "hasOculusPlugin");
    transfer.AlignTo4();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Transfer(m_RuntimeClassHashes, "runtimeClassHashes");
}
ORVEL_INSTANTIATE_TRANSFER(BuildSettings);

void BuildSettings::SetVersion(const char* version)
{
    m_Version = version;
    m_VersionNumber = PackedVersion(m_Version);
}

void BuildSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Until this runs after a read, the file names still describe the previous levels, or are
    // empty on a new object, and GetSceneCount counts them.
    DeriveSceneFileNames();
    m_VersionNumber = PackedVersion(m_Version);
}

void BuildSettings::SetLevels(std::vector<EngineString> levels)
{
    m_Levels = std::move(levels);
    DeriveSceneFileNames();
}

void BuildSettings::DeriveSceneFileNames()
{
    // A build always has a first scene: one without levels gets an unnamed one.
    if (m_Levels.empty())
        m_Levels.push_back(EngineString());
    // Runs after the empty case is filled, so element 0 exists for the assignment below.
    m_SceneFileNames.assign(m_Levels.size(), EngineString());
    m_SceneFileNames[0] = kFirstSceneFileName;
    // Three levels give "mainData", "level0" and "level1": the number is one less than the scene's
    // index.
    for (size_t i = 1; i < m_SceneFileNames.size(); ++i)
        m_SceneFileNames[i] = FormatString("level%d", static_cast<int>(i - 1)).c_str();
}

EngineString BuildSettings::GetSceneFileName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_SceneFileNames.size())
        return EngineString();
    return m_SceneFileNames[static_cast<size_t>(index)];
}

EngineString BuildSettings::GetSceneName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Levels.size())
        return EngineString();
    return SceneNameOfPath(m_Levels[static_cast<size_t>(index)]);
}

int32_t BuildSettings::GetSceneIndexByName(const char* name) const
{
    if (name == nullptr)
        return -1;
    // Scans in build order, so with "A/Level.x" and "B/level.x" stored, "LEVEL" returns 0 and the
    // second is reachable by index only.
    for (size_t i = 0; i < m_Levels.size(); ++i)
    {
        if (CompareCaseInsensitive(SceneNameOfPath(m_Levels[i]).c_str(), name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

BuildSettings* BuildSettingsInstance()
{
    // The cast keeps null as null and turns an object of another class into null, so callers need
    // one check.
    return dynamic_cast<BuildSettings*>(ManagerSlotAt(kBuildSettingsSlot));
}

BuildSettings* BuildSettingsIfPresent()
{
    return BuildSettingsInstance();
}
