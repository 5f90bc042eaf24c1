#pragma once
// Stand-in for the HUD root's state and click clip (HudRoot::hudState and
// HudRoot::clickClip) that the in-level buttons read: the test sets both
// and reads back what the buttons set.
#include "Game/Menus/HudState.h"

class FakeHudState : public HudStateSource
{
public:
    // In static storage, where the collector sees the clip.
    static FakeHudState& Get()
    {
        static FakeHudState s_Fake;
        return s_Fake;
    }

    int32_t GetHudState() override { return hudState; }
    void SetHudState(int32_t state) override { hudState = state; }
    Durnex::Ref<OrvelEngine::AudioClip> ClickClip() override { return clickClip; }

    void Clear()
    {
        hudState = 0;
        clickClip = nullptr;
    }

    int32_t hudState = 0;
    Durnex::Ref<OrvelEngine::AudioClip> clickClip;
};
