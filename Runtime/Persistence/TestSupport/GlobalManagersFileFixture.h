#pragma once
// A global manager as the player gets it: written into the global managers
// file beside every other global manager (each as its class writes itself)
// and read back with them through the PersistentManager.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

class GlobalManagersFileFixture : public ManagerFixture
{
protected:
    explicit GlobalManagersFileFixture(const char* folderName) : m_Folder(folderName) {}

    // The engine with the manager of `slot` registered by `registerClass`
    // instead of the stand-in, and a PersistentManager over the folder.
    void StartWithManager(int slot, void (*registerClass)())
    {
        StartEngine({slot}, {registerClass});
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }

    void TearDown() override
    {
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // Writes the global managers file, the manager of class `classId` from
    // `bytes` and the others at their defaults, plus what `addMore` adds;
    // then loads the global managers from it as the player starts.
    void LoadGlobalManagers(ClassID classId, const std::vector<uint8_t>& bytes,
                            const std::function<void(SerializedFileWriter&)>& addMore = {})
    {
        SerializedFileWriter writer;
        for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        {
            const ClassID slotClass = GetManagerContext().classIds[slot];
            if (slotClass == -1)
                continue;
            if (slotClass == classId)
                writer.AddObject(LocalIdOfSlot(slot), static_cast<int16_t>(slotClass), bytes);
            else
                AddWrittenObject(writer, LocalIdOfSlot(slot), slotClass);
        }
        if (addMore)
            addMore(writer);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(kGlobalManagersPath)));
        ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
    }

    // An object of the class at its defaults, as its class writes itself.
    static void AddWrittenObject(SerializedFileWriter& writer, int32_t localId, ClassID classId)
    {
        Object* object = manager_test::Create(classId);
        ASSERT_NE(object, nullptr) << classId;
        writer.AddObject(localId, static_cast<int16_t>(classId), WriteObjectBody(*object));
        DeleteObject(object);
    }

    static int32_t LocalIdOfSlot(int slot) { return slot + 1; }
    InstanceID IdInFile(int32_t pathId) const { return m_Manager->InstanceIdFromPathAndPathId(kGlobalManagersPath, pathId); }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
};
