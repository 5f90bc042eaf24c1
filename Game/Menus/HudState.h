#pragma once
// The in-level HUD's state as the level's buttons and panels share it (0
// running, 1 paused, 2 level completed, 3 leaving) and the HUD's click
// clip. The HUD root owns both; it installs itself as the source when it
// exists. Without a source there is no HUD: the state reads -1, so no
// in-level button acts, and there is no clip.
#include <cstdint>
#include "ScriptAPI/AudioClasses.h"

class HudStateSource
{
public:
    virtual ~HudStateSource() = default;
    virtual int32_t GetHudState() = 0;
    virtual void SetHudState(int32_t state) = 0;
    virtual Durnex::Ref<OrvelEngine::AudioClip> ClickClip() = 0;
};

void SetHudStateSource(HudStateSource* source);
HudStateSource* GetHudStateSource();

namespace HudState
{
constexpr int32_t kNoHud = -1;
constexpr int32_t kRunning = 0;
constexpr int32_t kPaused = 1;
constexpr int32_t kCompleted = 2;
constexpr int32_t kLeaving = 3;

int32_t Get();
void Set(int32_t state);
Durnex::Ref<OrvelEngine::AudioClip> ClickClip();
} // namespace HudState
