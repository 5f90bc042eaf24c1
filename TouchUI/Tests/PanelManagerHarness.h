#pragma once
// A panel manager over panels on the panel bench: panels that note every
// transition they are asked to start (KitTestControls.h), the manager on an
// object of its own with the panels below it, and the frame that runs the
// manager's deferred start-up step.
#include <string>
#include <vector>
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/TestSupport/KitTestControls.h"
#include "TouchUI/Tests/PanelHarness.h"

namespace kit_test
{
class PanelManagerHarness : public PanelHarness
{
protected:
    std::vector<PanelManager*> managers;

    void SetUp() override
    {
        PanelHarness::SetUp();
        PanelManager::ClearInstance();
    }
    void TearDown() override
    {
        for (PanelManager* manager : managers)
            DeleteFakeComponent(manager);
        managers.clear();
        PanelManager::ClearInstance();
        PanelHarness::TearDown();
    }

    PanelManager& MakeManager(const std::string& name = "panels", FakeAnimatedObject* parent = nullptr)
    {
        FakeAnimatedObject& object = animations.NewObject(name);
        panels.Place(object, parent);
        auto* manager = NewFakeComponent<PanelManager>();
        manager->ctor();
        managers.push_back(manager);
        panels.OwnManager(*manager, object);
        manager->Awake();
        return *manager;
    }
    FakeAnimatedObject& ObjectOf(PanelManager& manager) { return *reinterpret_cast<FakeAnimatedObject*>(manager.get_gameObject()); }
    using PanelHarness::ObjectOf;

    // A noting panel below the manager with that index.
    NotingPanel& Under(PanelManager& manager, const std::string& name, int32_t index)
    {
        NotingPanel& panel = MakePanel<NotingPanel>(name, &ObjectOf(manager));
        panel.panelIndex = index;
        return panel;
    }

    // The manager's own start, as the engine runs it.
    void StartManager(PanelManager& manager)
    {
        if (manager.RunStartupFirstPart())
            panels.pendingStartups.push_back(&manager);
    }

    static void ClearNotes(std::initializer_list<NotingPanel*> list)
    {
        for (NotingPanel* panel : list)
            panel->started.clear();
    }
};
} // namespace kit_test
