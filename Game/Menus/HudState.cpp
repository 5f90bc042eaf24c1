#include "Game/Menus/HudState.h"

namespace
{
HudStateSource* s_Source = nullptr;
}

void SetHudStateSource(HudStateSource* source)
{
    s_Source = source;
}

HudStateSource* GetHudStateSource()
{
    return s_Source;
}

int32_t HudState::Get()
{
    return s_Source != nullptr ? s_Source->GetHudState() : kNoHud;
}

void HudState::Set(int32_t state)
{
    if (s_Source != nullptr)
        s_Source->SetHudState(state);
}

Durnex::Ref<OrvelEngine::AudioClip> HudState::ClickClip()
{
    return s_Source != nullptr ? s_Source->ClickClip() : nullptr;
}
