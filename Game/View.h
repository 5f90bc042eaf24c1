#pragma once
// The game's view helpers: the health bar and pooled effects.
#include "Game/View/HealthBar.h"
#include "Game/View/PooledEffect.h"
