/*
 * Passes the HUD state and click clip through one installed source, kept as a plain pointer, so
 * the source must be swapped or set to null before it is destroyed.
 */
#include "Game/Menus/HudState.h"

namespace
{
HudStateSource* s_HudStateSource = nullptr;
}

void SetHudStateSource(HudStateSource* source)
{
    s_HudStateSource = source;
}

HudStateSource* GetHudStateSource()
{
    return s_HudStateSource;
}

int32_t HudState::Get()
{
    return s_HudStateSource != nullptr ? s_HudStateSource->GetHudState() : kNoHud;
}

void HudState::Set(int32_t state)
{
    if (s_HudStateSource != nullptr)
        s_HudStateSource->SetHudState(state);
}

Durnex::Ref<OrvelEngine::AudioClip> HudState::ClickClip()
{
    return s_HudStateSource != nullptr ? s_HudStateSource->ClickClip() : nullptr;
}
