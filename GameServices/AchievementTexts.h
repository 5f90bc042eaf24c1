#pragma once
// The game's Game Center texts: achievement identifiers (matching the game's
// Game Center configuration), preference keys, and the area and scene names
// of the level session. The data writer makes its scenes with the same
// names.
namespace AchievementTexts
{
constexpr const char* kIdentifiers[19] = {
    "orvel.area1.cleared",     "orvel.area2.cleared",     "orvel.area3.cleared",   "orvel.pacifist",
    "orvel.untouched",         "orvel.area3.speedrun",    "orvel.area1.items",     "orvel.area2.items",
    "orvel.area3.items",       "orvel.area1.secrets",     "orvel.area2.secrets",   "orvel.area3.secrets",
    "orvel.guards.defeated",   "orvel.objects.broken",    "orvel.bonus.speedrun",  "orvel.bonus.completed",
    "orvel.bonus.rated",       "orvel.upgrades.bought",   "orvel.menu.credits",
};
constexpr const char* kKeyPrefix = "achievement.";
constexpr const char* kCompletedSuffix = ".completed";
constexpr const char* kReportedSuffix = ".reported";
constexpr const char* kProgressSuffix = ".progress";
constexpr const char* kFirstCompletionSuffix = ".firstCompletion";

// The level session's area names and the record suffixes of its timer.
constexpr const char* kAreaNames[3] = {"Forest", "Caves", "Castle"};
constexpr const char* kFourthAreaName = "Bonus";
constexpr const char* kRecordSuffixes[3] = {"_record1", "_record2", "_record3"};
constexpr const char* kMenuSceneName = "MainMenu";
constexpr const char* kPurchaseCountKey = "upgrades.purchased";
} // namespace AchievementTexts
