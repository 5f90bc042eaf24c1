#pragma once
// The HUD's bench: the menus' bench with the UI camera, a HUD root that
// only serves its UI root and results flag (never woken, so it builds no
// groups), prefabs that are live objects far out of view, and a log of
// the panels' transitions with the game time at which each started.
#include <memory>
#include "Game/Menus/HudRoot.h"
#include "Game/Tests/MenuBench.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace GameTest
{
class HudBench : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        if (HasFatalFailure())
            return;
        MakeUICamera();
    }
    void TearDown() override
    {
        std::vector<std::unique_ptr<Slot>>().swap(m_Slots);
        std::vector<std::string>().swap(m_Started);
        MenuBench::TearDown();
    }

    // The level's HUD root without its groups.
    Ref<HudRoot> MakeHudStandIn()
    {
        Ref<HudRoot> hud;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("HudStandIn"));
            holder->SetActive(false);
            hud = holder->AddComponent<HudRoot>();
            HudRoot::instance = hud;
        });
        return hud;
    }

    // A live prefab far away from the view, with a kit panel when asked.
    static Ref<E::GameObject> LivePrefab(const std::string& name, bool panel = false)
    {
        Ref<E::GameObject> prefab = Durnex::New<E::GameObject>(S(name));
        prefab->get_transform()->set_position(E::Vector3{500.0F, 500.0F, 0.0F});
        if (panel)
            prefab->AddComponent<Panel>();
        return prefab;
    }
    static Ref<E::GameObject> ChildOf(const Ref<E::GameObject>& parent, const std::string& name, E::Vector3 local)
    {
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(name));
        child->get_transform()->SetParent(parent->get_transform());
        child->get_transform()->set_localPosition(local);
        return child;
    }

    // Notes "name:index@seconds since `origin`" for each transition started.
    void Watch(const Ref<Panel>& panel, const std::string& name)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            m_Slots.push_back(std::make_unique<Slot>(Slot{this, name, i}));
            panel->GetTransition(i)->AddTransitionStartDelegate({m_Slots.back().get(), &HudBench::Note});
        }
    }
    std::vector<std::string> Started()
    {
        std::vector<std::string> taken;
        taken.swap(m_Started);
        return taken;
    }
    // The game time since the origin, to a tenth (a frame is 0.02 s) unless asked for hundredths.
    std::string Since() const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", m_SinceDecimals, Now() - m_Origin + 1e-6);
        return text;
    }
    // Hundredths tell apart steps a tenth rounds together (1.75 s and 1.8 s).
    void NoteHundredths() { m_SinceDecimals = 2; }
    void MarkOrigin() { m_Origin = Now(); }
    static constexpr int32_t kBringIn = 0, kDismiss = 3;

private:
    struct Slot
    {
        HudBench* bench;
        std::string name;
        int32_t index;
    };
    static void Note(void* slot, KitoTransition*)
    {
        auto* s = static_cast<Slot*>(slot);
        s->bench->m_Started.push_back(s->name + ":" + std::to_string(s->index) + "@" + s->bench->Since());
    }
    std::vector<std::unique_ptr<Slot>> m_Slots;
    std::vector<std::string> m_Started;
    double m_Origin = 0.0;
    int m_SinceDecimals = 1;
};
} // namespace GameTest
