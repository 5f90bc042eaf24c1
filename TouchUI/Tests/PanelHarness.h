#pragma once
// Panels on the kit's input bench: panel components made as the runtime
// makes them, over the recording animation engine (whose manual clock runs
// the transitions) and the fake panel engine (the hierarchy below them).
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Panels/InteractivePanel.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TestSupport/FakePanelEngine.h"
#include "TouchUI/TestSupport/KitTestControls.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
// A control below a panel: it takes the nearest container above it, as
// every control does, and records the input it receives.
class PanelChild : public InertControl, public IControlContainer
{
public:
    PanelChild(FakePanelEngine& engine, FakeAnimatedObject& object) : m_Engine(engine), m_Object(object) {}

    IControlContainer* container = nullptr;
    std::vector<POINTER_INFO> received;

    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override { container = value; }
    OrvelEngine::GameObject* get_gameObject() override { return m_Object.AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return m_Engine.TransformOf(m_Object.AsGameObject()); }
    std::string get_name() override { return m_Object.name; }
    bool AcceptContainer(IControlContainer* candidate) override
    {
        auto* candidateObject = dynamic_cast<IUIObject*>(candidate);
        for (OrvelEngine::Transform* t = m_Engine.Parent(get_transform()); t != nullptr; t = m_Engine.Parent(t))
        {
            if (candidateObject != nullptr && t == candidateObject->get_transform())
            {
                container = candidate;
                return true;
            }
            if (m_Engine.HasContainerOn(m_Engine.ObjectOf(t)))
                return false;
        }
        return false;
    }
    void OnInput(POINTER_INFO ptr) override { received.push_back(ptr); }

    // As a container (a stand-in for a panel manager): what it was told.
    std::vector<OrvelEngine::GameObject*> added;
    std::vector<OrvelEngine::GameObject*> removed;
    void AddChild(OrvelEngine::GameObject*) override {}
    void RemoveChild(OrvelEngine::GameObject*) override {}
    void AddAffectedObject(OrvelEngine::GameObject* g) override { added.push_back(g); }
    void RemoveAffectedObject(OrvelEngine::GameObject* g) override { removed.push_back(g); }

private:
    FakePanelEngine& m_Engine;
    FakeAnimatedObject& m_Object;
};

class PanelHarness : public KitHarness
{
protected:
    RecordingAnimationEngine animations;
    FakePanelEngine panels;
    std::vector<std::unique_ptr<PanelChild>> children;
    std::vector<UIPanelBase*> made;

    void TearDown() override
    {
        for (UIPanelBase* panel : made)
            DeleteFakeComponent(panel);
        made.clear();
        KitHarness::TearDown();
    }

    // A UI manager with its own object, on layer 5.
    UIManager& Manager()
    {
        UIManager& manager = AddManager(PointerMode::Touch);
        FakeAnimatedObject& object = animations.NewObject("UI manager");
        panels.layers[&object] = 5;
        panels.managerObject = &object;
        return manager;
    }

    template<class T>
    T& MakePanel(const std::string& name, FakeAnimatedObject* parent = nullptr)
    {
        FakeAnimatedObject& object = animations.NewObject(name);
        panels.Place(object, parent);
        T* panel = NewFakeComponent<T>();
        made.push_back(panel);
        panels.Own(*panel, object);
        panel->Awake();
        return *panel;
    }
    FakeAnimatedObject& ObjectOf(UIPanelBase& panel) { return *reinterpret_cast<FakeAnimatedObject*>(panel.get_gameObject()); }

    PanelChild& MakeChild(const std::string& name, FakeAnimatedObject& parent)
    {
        FakeAnimatedObject& object = animations.NewObject(name);
        panels.Place(object, &parent);
        children.push_back(std::make_unique<PanelChild>(panels, object));
        panels.Attach(*children.back(), object);
        return *children.back();
    }

    // A slide by `by` over `duration` seconds on the panel's transition.
    static void Slide(UIPanelBase& panel, int32_t index, float duration, OrvelEngine::Vector3 by = {0.0F, 100.0F, 0.0F})
    {
        AnimationParams* p = panel.GetTransition(index)->AddElement(AnimationKind::Slide);
        p->mode = AnimationMode::By;
        p->easing = EasingKind::Linear;
        p->duration = duration;
        p->delay = 0.0F;
        p->vector1 = by;
    }
};
} // namespace kit_test
