#pragma once
// The game's spine: the level session and timer, sound and music, effects, the camera and the touch layout.
#include "Game/Core/CameraFollow.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/EventSounds.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/LevelTimer.h"
#include "Game/Core/MusicPlayer.h"
#include "Game/Core/RewardSpawner.h"
#include "Game/Core/SceneBootstrap.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchLayout.h"
