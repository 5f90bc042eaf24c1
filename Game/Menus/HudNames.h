#pragma once
// The texts that the upgrade shop, the labels, the HUD, the results
// screens, the fader and the story pages share with their scene data:
// preference keys, resource paths, object and group names, routine names.
#include "Game/GameNames.h"

namespace GameNames
{
// The shop: an upgrade's owned flag is the prefix, its index and the
// suffix; the count of upgrades bought; the first entry's default name.
constexpr const char* kUpgradeOwnedPrefix = "UpgradeOwned_";
constexpr const char* kUpgradeOwnedSuffix = "";
constexpr const char* kUpgradesBoughtKey = "UpgradesBought";
constexpr const char* kFirstShopEntryDefault = "UpgradeEntry_0";
constexpr const char* kBlinkRoutine = "BlinkRoutine";
// The flag the hints read for upgrade 3 (upgrade 7 is the reward
// spawner's UpgradeRewardDrop).
constexpr const char* kUpgradeHintKey = "HintUpgrade";

// Labels: the time unit and the texts around numbers.
constexpr const char* kTimeSuffix = " s";
constexpr const char* kLevelNumberPrefix = "Level ";
constexpr const char* kLevelNumberSuffix = "";
constexpr const char* kLevelTitlePrefix = "Level ";
constexpr const char* kLevelCoinsPlaceholder = "0";
constexpr const char* kNoControllerText = "Tap to start";
constexpr const char* kControllerText = "Press jump to start";
constexpr const char* kNoControllerText2 = "Tap the buttons";
constexpr const char* kControllerText2 = "Use the controller";

// The HUD root.
constexpr const char* kHudClickResource = "Sounds/HudClick";
constexpr const char* kHudUiRootName = "HudRoot";
constexpr const char* kSpawnContainerTag = "SpawnHolder";
constexpr const char* kHitPointGroup = "HitPoints";
constexpr const char* kChargeGroup = "Charges";
constexpr const char* kItemGroup = "Collectibles";
constexpr const char* kSecretGroup = "Secret";
constexpr const char* kCounterGroup = "Counter";
constexpr const char* kColumnGroup = "ButtonColumn";
constexpr const char* kPairGroup = "Pair";
constexpr const char* kOverlayGroup = "Overlays";
// The first special area is the bonus levels' (timed, no collectibles),
// the second the final area's.
constexpr const char* kFirstSpecialArea = "BonusLevel";
constexpr const char* kSecondSpecialArea = kFinalArea;

// Results screens.
constexpr const char* kResultsRoutine = "ResultsRoutine";
constexpr const char* kHintRoutine = "HintRoutine";
constexpr const char* kFanfareResource = "Sounds/Fanfare";
constexpr const char* kStarClipResource0 = "Sounds/Star1";
constexpr const char* kStarClipResource1 = "Sounds/Star2";
constexpr const char* kStarClipResource2 = "Sounds/Star3";
constexpr const char* kResultsGroupChild = "Anchors";
constexpr const char* kStarAnchor0 = "Star0";
constexpr const char* kStarAnchor1 = "Star1";
constexpr const char* kStarAnchor2 = "Star2";
constexpr const char* kFirstPlayHintKey = "FirstPlayHintShown";
constexpr const char* kResultsHintKey = "ResultsHintShown";
constexpr const char* kCompletionClipResource = "Sounds/Completion";
constexpr const char* kItemClipResource = "Sounds/ItemReveal";
constexpr const char* kSecretClipResource = "Sounds/SecretReveal";
constexpr const char* kFinalClipResource = "Sounds/ResultsFinal";
constexpr const char* kResultsItemInfix = "_";
constexpr const char* kSecretAnchorChild = "Secret";
constexpr const char* kPanelAnchorChild = "Panel";
constexpr const char* kItemAnchor0 = "Item0";
constexpr const char* kItemAnchor1 = "Item1";
constexpr const char* kItemAnchor2 = "Item2";
constexpr const char* kResultsHolderName = "CollectionResults";
constexpr int32_t kItemModelLayer = 12;

// The screen fader.
constexpr const char* kEndOfAreaRoutine = "EndOfAreaRoutine";
constexpr const char* kEndingLoadRoutine = "EndingLoadRoutine";

// On-screen texts.
constexpr const char* kCountdownPrefix = "Time: ";
constexpr const char* kHitPointPrefix = "HP: ";
constexpr const char* kHitPointStartKey = "HitPointStart";

// Display helpers.
constexpr const char* kPulseRoutine = "PulseRoutine";
} // namespace GameNames
