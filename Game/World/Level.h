#pragma once
// The level's parts: relays and flow, pickups, drops and collectibles, movers and timed destruction.
#include "Game/World/Level/AreaRelays.h"
#include "Game/World/Level/CollectibleDisplay.h"
#include "Game/World/Level/CurveMover.h"
#include "Game/World/Level/DropSpawner.h"
#include "Game/World/Level/DroppedItem.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/NumberedCollectible.h"
#include "Game/World/Level/Pickups.h"
#include "Game/World/Level/SmallLevelComponents.h"
#include "Game/World/Level/StepHealthBar.h"
#include "Game/World/Level/TimedDestroy.h"
