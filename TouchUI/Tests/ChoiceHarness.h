#pragma once
// Controls that command panels: the control bench of ControlHarness with
// the panel bench beside it (panels and a panel manager on objects of the
// fake panel engine, their transitions on the same recording animation
// engine), and radio groups cleared for each test. The application's
// services (level loads, links) are the engine's own: the menu's scene
// tests drive them.
#include <string>
#include <vector>
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/TestSupport/FakePanelEngine.h"
#include "TouchUI/Tests/ControlHarness.h"
#include "TouchUI/Tests/PanelManagerHarness.h"

namespace kit_test
{
class ChoiceHarness : public ControlHarness
{
protected:
    FakePanelEngine panels;
    std::vector<UIPanelBase*> madePanels;
    std::vector<PanelManager*> managers;

    void SetUp() override
    {
        ControlHarness::SetUp();
        PanelManager::ClearInstance();
        RadioGroup::ClearGroups();
    }
    void TearDown() override
    {
        for (UIPanelBase* panel : madePanels)
            DeleteFakeComponent(panel);
        for (PanelManager* manager : managers)
            DeleteFakeComponent(manager);
        PanelManager::ClearInstance();
        RadioGroup::ClearGroups();
        ControlHarness::TearDown();
    }

    PanelManager& MakeManager(const std::string& name = "panels")
    {
        FakeAnimatedObject& object = animations.NewObject(name);
        auto* manager = NewFakeComponent<PanelManager>();
        manager->ctor();
        managers.push_back(manager);
        panels.OwnManager(*manager, object);
        manager->Awake();
        return *manager;
    }
    NotingPanel& MakePanel(const std::string& name, PanelManager* manager = nullptr, int32_t index = 0)
    {
        FakeAnimatedObject& object = animations.NewObject(name);
        panels.Place(object, manager != nullptr ? reinterpret_cast<FakeAnimatedObject*>(manager->get_gameObject()) : nullptr);
        auto* panel = NewFakeComponent<NotingPanel>();
        madePanels.push_back(panel);
        panels.Own(*panel, object);
        panel->panelIndex = index;
        panel->Awake();
        return *panel;
    }
    using ControlHarness::Slide;
    static void Slide(UIPanelBase& panel, int32_t index, float duration)
    {
        ControlHarness::Slide(*panel.GetTransition(index), duration);
    }
};
} // namespace kit_test
