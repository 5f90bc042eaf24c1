#pragma once
// The hero: the controller, its 2D mover, damage, weapons and the sprite animator.
#include "Game/Player/PlayerController.h"
#include "Game/Player/PlayerDamage.h"
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Player/WeaponUpgrades.h"
