#pragma once
// Navigation file tests: the engine with every manager stand-in except the
// navigation layers (slot 15) and settings (slot 21), whose own classes
// come in with the navigation classes, and a PersistentManager over the
// test's folder.
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"

class NavManagersFileFixture : public GlobalManagersFileFixture
{
protected:
    explicit NavManagersFileFixture(const char* folderName) : GlobalManagersFileFixture(folderName) {}

    static void RegisterNavigationFileClasses()
    {
        NavMeshLayers::RegisterClassCallbacks();
        NavMesh::RegisterClassCallbacks();
        NavMeshSettings::RegisterClassCallbacks();
    }
    void StartNavigation()
    {
        StartEngine({kNavMeshLayersSlot, kNavMeshSettingsSlot}, {&RegisterNavigationFileClasses});
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    static std::vector<uint8_t> DefaultLayersBody()
    {
        Object* layers = manager_test::Create(NavMeshLayers::kClassID);
        layers->ResetToDefaults();
        std::vector<uint8_t> body = WriteObjectBody(*layers);
        DeleteObject(layers);
        return body;
    }
};
