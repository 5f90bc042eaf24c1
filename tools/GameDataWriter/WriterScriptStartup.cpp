/*
 * Brings up the engine and its scripting runtime for the bundle writer, and takes them down again.
 * One table of image names drives the script manager's assembly list, the check that each image
 * opens, and the list handed to callers. Start and Stop are paired through a started flag, while
 * the script manager can be released earlier on its own.
 */
#include "tools/GameDataWriter/WriterScriptStartup.h"
#include "Game/GameScriptImage.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameProbe/GameProbeScriptImage.h"

namespace
{
// The canvas UI's image last: the images before it keep their places.
const char* const kImageNames[] = {kEngineScriptImageFileName, kTouchUIImageName, kGameServicesImageName, kGameImageName,
                                   kGameProbeImageName, kScriptUIImageName};
} // namespace

const char* const* WriterScriptStartup::ImageNames(int& count)
{
    // Counted from the table, so a name added there needs no change here: six pointers of 8 bytes
    // give 48 / 8 = 6.
    count = static_cast<int>(sizeof(kImageNames) / sizeof(kImageNames[0]));
    return kImageNames;
}

bool WriterScriptStartup::Start()
{
    if (m_Started)
        return true;
    RuntimeInitialize();
    RecordMainThread();
    const char* const arguments[] = {"GameDataWriter"};
    // Code is never loaded from these folders; they only fill the scripts' environment.
    if (!StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments))
        return false;
    DeclareScriptImage(kTouchUIImageName, &RegisterTouchUIScriptImage);
    DeclareScriptImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
    DeclareScriptImage(kGameImageName, &RegisterGameScriptImage);
    DeclareScriptImage(kGameProbeImageName, &RegisterGameProbeScriptImage);
    DeclareScriptImage(kScriptUIImageName, &RegisterScriptUIScriptImage);
    InitializeEngine();
    // Set before the manager is made, so that Stop still shuts the engine down when a later step
    // fails.
    m_Started = true;
    m_Scripts = static_cast<DurnexManager*>(CreateObjectOfClass(DurnexManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    ORVEL_GUARD(m_Scripts != nullptr, "The writer's script manager cannot be made", false);
    // The names go in table order, and before the manager wakes, so it has the full list by then.
    for (const char* name : kImageNames)
        m_Scripts->GetAssemblyNames().push_back(name);
    SetManagerInContext(kDurnexManagerSlot, m_Scripts);
    m_Scripts->AwakeAfterLoad(kAwakeFromCode);
    for (const char* name : kImageNames)
    {
        ORVEL_GUARD(OpenScriptImage(name) != nullptr, FormatString("The writer's script image %s did not open", name),
                    false);
    }
    return true;
}

void WriterScriptStartup::ReleaseScriptManager()
{
    if (m_Scripts == nullptr)
        return;
    // The slot is emptied only while it still holds this manager; one put there since by other
    // code stays.
    if (ManagerSlotAt(kDurnexManagerSlot) == m_Scripts)
        SetManagerInContext(kDurnexManagerSlot, nullptr);
    DeleteObject(m_Scripts);
    // Cleared so that Stop, coming after an earlier release, does not delete the manager twice.
    m_Scripts = nullptr;
}

void WriterScriptStartup::Stop()
{
    if (!m_Started)
        return;
    m_Started = false;
    ReleaseScriptManager();
    ResetGameStatics();
    ShutDownEngineServices();
    // A bundle loaded back (the data tests) read its files through the
    // PersistentManager: it goes once its objects have.
    if (PersistentManagerInstance() != nullptr)
        DestroyPersistentManager();
    RuntimeCleanupAtExit();
}
