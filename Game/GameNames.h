#pragma once
// Every text that the game's code and its scene data share: tags, object
// and scene names, resources, messages, coroutine names, input names and
// preference keys. One name is one text everywhere; the data writer uses
// these same constants.
namespace GameNames
{
// Tags.
constexpr const char* kManagersTag = "Managers";
constexpr const char* kSoundHolderTag = "SoundHolder";
constexpr const char* kPlayerTag = "Player";
constexpr const char* kUIRootTag = "UIRoot";
constexpr const char* kUICameraTag = "UICamera";

// A manager made on first access is named after its class plus this.
constexpr const char* kSingletonSuffix = "_Singleton";

// Scenes and areas. Level scenes are area + "_" + level number.
constexpr const char* kMainMenuScene = "MainMenu";
constexpr const char* kEndingScene = "Ending";
constexpr const char* kFirstArea = "FirstArea";
constexpr const char* kSecondArea = "SecondArea";
constexpr const char* kThirdArea = "ThirdArea";
constexpr const char* kFourthArea = "FourthArea";
constexpr const char* kFinalArea = "FinalArea";
constexpr char kLevelNameSeparator = '_';
// The scene flow: the start-up scene sends the player to the intro or the
// menu; the intro continues to the scene it guards, which every navigator
// request for it reaches through the intro.
constexpr const char* kStartupScene = "Startup";
constexpr const char* kIntroScene = "Intro";
constexpr const char* kIntroGuardedScene = "FirstArea_1";

// Preference keys.
constexpr const char* kIntroSeenKey = "IntroSeen";
constexpr const char* kShopHintKey = "ShopHintDismissed";
constexpr const char* kShopSeedKey = "ShopSeed";
constexpr const char* kFirstShopEntryKey = "FirstShopEntry";
constexpr const char* kScreen9FirstFlagKey = "ControlsMiddleSet";
constexpr const char* kScreen9SecondFlagKey = "ControlsRightSet";
constexpr const char* kCoinsKey = "Coins";
constexpr const char* kSecretKeyPrefix = "Secret_";
constexpr const char* kItemKeyPrefix = "Item_";
constexpr const char* kItemKeyLevelPart = "_L";
constexpr const char* kItemsFoundKey = "ItemsFound";
constexpr const char* kUpgradeExtraChargeKey = "UpgradeExtraCharge";
constexpr const char* kUpgradeShieldKey = "UpgradeShield";
constexpr const char* kUpgradeStartChargesKey = "UpgradeStartCharges";
constexpr const char* kSfxVolumeKey = "SfxVolume";
constexpr const char* kSfxMutedKey = "SfxMuted";
constexpr const char* kMusicVolumeKey = "MusicVolumeKey";
constexpr const char* kMusicMutedKey = "MusicMuted";
// Vector3 components are stored under the key plus these.
constexpr const char* kVectorXSuffix = "X";
constexpr const char* kVectorYSuffix = "Y";
constexpr const char* kVectorZSuffix = "Z";

// Level session.
constexpr const char* kUnnamedItem = "UnnamedItem";
constexpr const char* kDeathRoutine = "DeathRoutine";
constexpr const char* kLoadLevelAfterDelay = "LoadLevelAfterDelay";

// Sound effects.
constexpr const char* kSoundHolderName = "Sounds";
constexpr const char* kSoundObjectPrefix = "Sfx_";

// Music.
constexpr const char* kMusicObjectName = "Music";
constexpr const char* kFirstAreaMusic = "FirstAreaMusic";
constexpr const char* kSecondAreaMusic = "SecondAreaMusic";
constexpr const char* kThirdAreaMusic = "ThirdAreaMusic";
constexpr const char* kFourthAreaMusic = "FourthAreaMusic";
constexpr const char* kRestoreVolumeRoutine = "RestoreVolumeRoutine";

// Scene bootstrap and effect pool.
constexpr const char* kLevelSetupResource = "LevelSetup";
constexpr const char* kFinalLevelSetupResource = "FinalLevelSetup";
constexpr const char* kOnSpawnedFromPool = "OnSpawnedFromPool";

// Input: base names, each read with the player suffix.
constexpr const char* kHorizontalInput = "Horizontal";
constexpr const char* kVerticalInput = "Vertical";
// The menus' submit button: the engine's own input of that name (return,
// enter, space and, as the game's data writes it, a controller's A button)
// presses the focused control.
constexpr const char* kMenuSubmitInput = "Submit";
constexpr const char* kJumpInput = "Jump";
constexpr const char* kMeleeInput = "Melee";
constexpr const char* kShootInput = "Shoot";
constexpr const char* kPlayerInputSuffix = "_P1";
constexpr const char* kSkipInput = "Skip";
constexpr const char* kBackInput = "Back";
constexpr const char* kConfirmInput = "Confirm";
constexpr const char* kPollControllers = "PollControllers";
// Flash and fade helpers.
constexpr const char* kGraphicsChild = "Graphics";
constexpr const char* kFlashOverlayName = "FlashOverlay";
constexpr const char* kFlashTintShader = "FlashTint";
constexpr const char* kRestoreColorRoutine = "RestoreColor";

// Transient effects.
constexpr const char* kSignLoopClip = "SignLoop";
constexpr const char* kWatchParticlesRoutine = "WatchParticles";
constexpr const char* kStretchRoutine = "Stretch";
constexpr const char* kVanishRoutine = "VanishRoutine";
constexpr const char* kPlayEffectRoutine = "PlayEffect";

// Teleporters.
constexpr const char* kRearmRoutine = "RearmRoutine";
constexpr const char* kTeleportRoutine = "TeleportRoutine";

// Level bounds, reward and ceiling stretch.
constexpr const char* kLevelBoundsRootTag = "LevelBoundsRoot";
constexpr const char* kBoundsPair0 = "BoundsPair0";
constexpr const char* kBoundsPair1 = "BoundsPair1";
constexpr const char* kBoundsMin = "Min";
constexpr const char* kBoundsMax = "Max";
constexpr const char* kUpgradeRewardDropKey = "UpgradeRewardDrop";
constexpr const char* kStretchedObjects = "StretchedObjects";

// The hero's body: ground messages, landing surfaces, the one-way re-enable.
constexpr const char* kOnGroundEnter = "OnGroundEnter";
constexpr const char* kOnGroundStay = "OnGroundStay";
constexpr const char* kOnGroundExit = "OnGroundExit";
constexpr const char* kLandingSurfaceTag = "LandingSurface";
constexpr const char* kReenableOneWay = "ReenableOneWay";

// Sprite animations.
constexpr const char* kIdleAnimation = "Idle";
// The hero's animations; the jump and shot poses share the input names.
constexpr const char* kSprintAnimation = "Sprint";
constexpr const char* kFallAnimation = "Fall";
constexpr const char* kAirJumpAnimation = "AirJump";
constexpr const char* kStrikeAnimation = "Strike";
constexpr const char* kDeathAnimation = "Death";
constexpr const char* kStrikeWatch = "StrikeWatch";
constexpr const char* kShotWatch = "ShotWatch";
constexpr const char* kBurstAnimation = "Burst";
constexpr const char* kFrameLoop = "FrameLoop";

// Menu screens: the caption of a level-select screen is the prefix and the
// area number; a purchase view is named the stem and its upgrade index;
// an area's own scene is the stem and the area number: the fourth area's
// levels, one below each area's level grid, each opened by the unlock the
// level before it stores (ThirdArea_10 opens FourthArea_1, and so on), so
// the menu leads back to them, the boss's among them, once they were reached.
constexpr const char* kAreaCaptionPrefix = "Area ";
constexpr const char* kUpgradeViewStem = "UpgradeView_";
constexpr const char* kAreaSceneStem = "FourthArea_";
constexpr const char* kCloneSuffix = "(Clone)";

// Menu screens and buttons: the show routine every screen starts and stops
// by name, the item-found popup's dismissal, the purchase button's focus
// routine and its message to the chosen shop entry, the bonus levels'
// scene stem, and the text around the items a locked bonus level still
// asks for.
constexpr const char* kShowPanelRoutine = "ShowRoutine";
constexpr const char* kItemFoundPopupRoutine = "DismissRoutine";
constexpr const char* kPurchaseFocusRoutine = "PurchaseFocusRoutine";
constexpr const char* kPurchaseMessage = "Purchase";
// The bonus grid's levels are the final area's (its nine levels lead back
// to the menu, and its music follows the level's third of the grid).
constexpr const char* kBonusLevelStem = "FinalArea_";
constexpr const char* kItemShortagePrefix = "Find ";
constexpr const char* kItemShortageSuffix = " more items";

// The scene flow's coroutines.
constexpr const char* kIntroFadeRoutine = "FadeRoutine";
constexpr const char* kIntroEndRoutine = "EndRoutine";
constexpr const char* kTransitionFadeRoutine = "FadeRoutine";
constexpr const char* kTransitionLoadRoutine = "LoadRoutine";

// Bodies of enemies, drops and projectiles: the stun message, its answer
// and the coroutine that times it.
constexpr const char* kStunMessage = "Stun";
constexpr const char* kOnStunned = "OnStunned";
constexpr const char* kStunRoutine = "StunRoutine";

// Hit points, the health bar and drops.
constexpr const char* kApplyDamage = "ApplyDamage";
constexpr const char* kOnHitPointsDestroyed = "OnHitPointsDestroyed";
constexpr const char* kOnHitPointsDepleted = "OnHitPointsDepleted";
constexpr const char* kFlashRoutine = "FlashRoutine";
constexpr const char* kFlashAmountProperty = "_FlashAmount";
constexpr const char* kHealthBarPrefab = "HealthBarPrefab";
constexpr const char* kHitTargetLayer = "HitTarget";
constexpr const char* kDropHolderTag = "DropHolder";
constexpr const char* kDropHolderName = "Drops";
constexpr const char* kDropUpgradeA = "DropUpgradeA";
constexpr const char* kDropUpgradeB = "DropUpgradeB";
constexpr const char* kDropUpgradeC = "DropUpgradeC";

// The hero's attacks.
constexpr const char* kWeaponUpgradeLevelKey = "WeaponUpgradeLevel";
constexpr const char* kOnStrikeFrame = "OnStrikeFrame";
constexpr const char* kStrikeCooldown = "StrikeCooldown";
constexpr const char* kStrikeChecks = "StrikeChecks";
constexpr const char* kShotCooldown = "ShotCooldown";

// Pickups.
constexpr const char* kCoinCollectEffect = "CoinCollectEffect";
constexpr const char* kKeyCollectEffect = "KeyCollectEffect";
constexpr const char* kRespawnLoop = "RespawnLoop";

// Projectiles.
constexpr const char* kExplodeMessage = "Explode";

// The camera rig and its teleport overlay.
constexpr const char* kFadeInOutRoutine = "FadeInOut";

// Curve movers and rotators, and the level's activation message.
constexpr const char* kSetActivated = "SetActivated";
constexpr const char* kTravelRoutine = "TravelRoutine";
constexpr const char* kPauseRoutine = "PauseRoutine";
constexpr const char* kRotateRoutine = "RotateRoutine";
constexpr const char* kOnReachedEnd = "OnReachedEnd";
constexpr const char* kOnReachedStart = "OnReachedStart";

// Level flow: the spawn point, the camera rig, the intro pan.
constexpr const char* kPlayerSpawnTag = "PlayerSpawn";
constexpr const char* kCameraRigTag = "CameraRig";
constexpr const char* kIntroPanSeenKey = "IntroPanSeen";
constexpr const char* kIntroPanRoutine = "CheckTimeUp";
constexpr const char* kSlideRoutine = "SlideRoutine";
constexpr const char* kDeathFadeRoutine = "FadeRoutine";
constexpr const char* kDestroyRoutine = "DestroyRoutine";

// Trigger areas and relays.
constexpr const char* kAreaCoverTag = "AreaCover";
constexpr const char* kOpenRoutine = "OpenRoutine";
constexpr const char* kAreaSuffix = "_Area";
constexpr const char* kTriggeredAnimation = "Triggered";
// The panel relay plays the kit panels' own bring-in and dismiss transitions.
constexpr const char* kShowTransition = "Bring In Forward";
constexpr const char* kHideTransition = "Dismiss Forward";

// The debug trigger's default log lines.
constexpr const char* kDebugContactText = "Debug trigger reached";
constexpr const char* kDebugActivationTextA = "Debug trigger activated (A)";
constexpr const char* kDebugActivationTextB = "Debug trigger activated (B)";

// On-screen touch buttons and their layout.
constexpr const char* kTouchButtonsLayer = "TouchButtons";
constexpr const char* kFirstLevelControlsShownKey = "FirstLevelControlsShown";
constexpr const char* kLeftButtonChild = "LeftButton";
constexpr const char* kLeftHandleChild = "LeftHandle";
constexpr const char* kRightButtonChild = "RightButton";
constexpr const char* kRightHandleChild = "RightHandle";
constexpr const char* kJumpButtonChild = "JumpButton";
constexpr const char* kJumpHandleChild = "JumpHandle";
constexpr const char* kAttackButtonChild = "AttackButton";
constexpr const char* kAttackHandleChild = "AttackHandle";
constexpr const char* kRangedButtonChild = "RangedButton";
constexpr const char* kRangedHandleChild = "RangedHandle";
constexpr const char* kTouchLeftKey = "TouchLeft";
constexpr const char* kTouchRightKey = "TouchRight";
constexpr const char* kTouchJumpKey = "TouchJump";
constexpr const char* kTouchAttackKey = "TouchAttack";
constexpr const char* kTouchRangedKey = "TouchRanged";
// Level goals: the timer's coroutine and check, its preference keys (after
// the scene name), the time-bonus upgrade.
constexpr const char* kCheckTimeUp = "CheckTimeUp";
constexpr const char* kTimeUpRoutine = "TimeUpRoutine";
constexpr const char* kBestTimeKeySuffix = "_BestTime";
constexpr const char* kTimeRecordKeyPart = "_TimeRecord";
constexpr const char* kTimeRecordKeySuffix = "_Set";
constexpr const char* kUpgradeTimeBonusKey = "UpgradeTimeBonus";
// Numbered collectibles: the holder and display names and the display
// prefab's resource path (prefix + area + separator + level + "_" + item).
constexpr const char* kItemHolderPrefix = "ItemHolder_";
constexpr const char* kItemHolderSuffix = "";
constexpr const char* kItemDisplayPrefix = "ItemDisplay_";
constexpr const char* kItemPrefabPrefix = "Collectibles/Item_";
constexpr const char* kItemPrefabLevelSeparator = "_L";
constexpr const char* kShowCollected = "ShowCollected";
constexpr const char* kSavedStateRoutine = "SavedStateRoutine";
// Event sounds and shakes.
constexpr const char* kItemFoundRoutine = "ItemFoundRoutine";
constexpr const char* kShakeRoutine = "Shake";
// Parallax, the hero's reactions and the event-driven effects.
constexpr const char* kParallaxTileA = "TileA";
constexpr const char* kParallaxTileB = "TileB";
constexpr const char* kVoiceLineRoutine = "VoiceLine";
constexpr const char* kStopAfterDelayRoutine = "StopAfterDelay";
constexpr const char* kBobRoutine = "Bob";
constexpr const char* kHintUpgradeKey = "HintUpgrade";
} // namespace GameNames
