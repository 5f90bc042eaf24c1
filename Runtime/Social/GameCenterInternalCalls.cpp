// Native bodies of the social platform's script calls. Script strings cross
// as UTF-8 (a null string as ""), the local player's texts come back with
// their byte length, and player-id arrays become lists of texts in order.
// A script GcLeaderboard holds the address of its native record in its first
// field, right after the object header; 0 means no record.
#include "Runtime/Social/GameCenterInternalCalls.h"
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Social/GameCenterBridge.h"

namespace
{
std::string SocialUtf8(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::string();
    const EngineString utf8 = ScriptStringToUtf8(text);
    return std::string(utf8.data(), utf8.size());
}

ScriptingStringPtr SocialScriptText(const std::string& text)
{
    return GameCenterBridge::KitTextToScript(text);
}

GameCenterLeaderboard*& SocialBoardRecord(ScriptingObjectPtr self)
{
    return *reinterpret_cast<GameCenterLeaderboard**>(reinterpret_cast<char*>(self) + kScriptObjectHeaderSize);
}

// A new load replaces the board's record; the earlier one is given back
// first (a load still in flight on it keeps its owner and answers as before).
GameCenterLeaderboard* SocialReplaceBoardRecord(ScriptingObjectPtr self, GameCenterLeaderboard* fresh)
{
    GameCenterLeaderboard*& record = SocialBoardRecord(self);
    if (record != nullptr)
        GameCenterBridge::DisposeLeaderboard(record);
    record = fresh;
    return fresh;
}

// ---- GameCenterPlatform ---------------------------------------------------------
void GameCenterPlatform_Internal_Authenticate()
{
    GameCenterNativeState::Get().Authenticate();
}

bool GameCenterPlatform_Internal_Authenticated()
{
    return GameCenterNativeState::Get().IsAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    return SocialScriptText(GameCenterNativeState::Get().UserName());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    return SocialScriptText(GameCenterNativeState::Get().UserID());
}

bool GameCenterPlatform_Internal_Underage()
{
    return GameCenterNativeState::Get().IsUnderage();
}

ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    return GameCenterNativeState::Get().UserImage();
}

void GameCenterPlatform_Internal_LoadFriends()
{
    GameCenterNativeState::Get().LoadFriends();
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    GameCenterBridge::LoadAchievementDescriptions();
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    GameCenterBridge::LoadAchievements();
}

void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double percent)
{
    GameCenterBridge::ReportProgress(SocialUtf8(identifier), percent);
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr category)
{
    GameCenterBridge::ReportScore(score, SocialUtf8(category));
}

void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr category)
{
    GameCenterBridge::LoadCategoryScores(SocialUtf8(category));
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenterBridge::ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameCenterBridge::ShowLeaderboardUI(nullptr, 2);
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds)
{
    GameCenterBridge::LoadUsers(GameCenterBridge::ScriptStringsToVector(userIds));
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GameCenterBridge::ResetAllAchievements();
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool show)
{
    GameCenterBridge::SetShowDefaultAchievementBanner(show);
}

// A null id names no leaderboard: the default one shows, with the view's own
// time scope.
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardId, int32_t timeScope)
{
    if (leaderboardId == nullptr)
    {
        GameCenterBridge::ShowLeaderboardUI(nullptr, timeScope);
        return;
    }
    const std::string category = SocialUtf8(leaderboardId);
    // Cut at a NUL, the id would name another leaderboard than the script's.
    if (category.find('\0') != std::string::npos)
    {
        ErrorString("The leaderboard id holds a NUL character; no leaderboard is shown.");
        return;
    }
    GameCenterBridge::ShowLeaderboardUI(category.c_str(), timeScope);
}

// ---- GcLeaderboard -------------------------------------------------------------------
void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardId, int32_t from, int32_t count,
                                       int32_t playerScope, int32_t timeScope)
{
    if (self == nullptr)
        return;
    GameCenterLeaderboard* record = SocialReplaceBoardRecord(self, GameCenterBridge::NewRangeLeaderboard(self));
    GameCenterBridge::LoadLeaderboard(record, SocialUtf8(leaderboardId), from, count, playerScope, timeScope);
}

void GcLeaderboard_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr leaderboardId, int32_t timeScope,
                                                ScriptingArrayPtr userIds)
{
    if (self == nullptr)
        return;
    GameCenterLeaderboard* record =
        SocialReplaceBoardRecord(self, GameCenterBridge::NewPlayersLeaderboard(self, GameCenterBridge::ScriptStringsToVector(userIds)));
    GameCenterBridge::LoadLeaderboardForPlayers(record, SocialUtf8(leaderboardId), timeScope);
}

// No record (never loaded, or disposed): not loading.
bool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    return self != nullptr && GameCenterBridge::IsLoading(SocialBoardRecord(self));
}

// A second Dispose (the finalizer's after the script's own) finds the handle
// zeroed and frees nothing.
void GcLeaderboard_Dispose(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    GameCenterLeaderboard*& record = SocialBoardRecord(self);
    if (record == nullptr)
        return;
    GameCenterBridge::DisposeLeaderboard(record);
    record = nullptr;
}
} // namespace

void RegisterGameCenterInternalCalls()
{
#define SOCIAL_PLATFORM_CALL(name) \
    RegisterInternalCall("OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name, &GameCenterPlatform_##name)
#define SOCIAL_BOARD_CALL(name) RegisterInternalCall("OrvelEngine.SocialPlatforms.GameCenter.GcLeaderboard::" #name, &GcLeaderboard_##name)
    SOCIAL_PLATFORM_CALL(Internal_Authenticate);
    SOCIAL_PLATFORM_CALL(Internal_Authenticated);
    SOCIAL_PLATFORM_CALL(Internal_UserName);
    SOCIAL_PLATFORM_CALL(Internal_UserID);
    SOCIAL_PLATFORM_CALL(Internal_Underage);
    SOCIAL_PLATFORM_CALL(Internal_UserImage);
    SOCIAL_PLATFORM_CALL(Internal_LoadFriends);
    SOCIAL_PLATFORM_CALL(Internal_LoadAchievementDescriptions);
    SOCIAL_PLATFORM_CALL(Internal_LoadAchievements);
    SOCIAL_PLATFORM_CALL(Internal_ReportProgress);
    SOCIAL_PLATFORM_CALL(Internal_ReportScore);
    SOCIAL_PLATFORM_CALL(Internal_LoadScores);
    SOCIAL_PLATFORM_CALL(Internal_ShowAchievementsUI);
    SOCIAL_PLATFORM_CALL(Internal_ShowLeaderboardUI);
    SOCIAL_PLATFORM_CALL(Internal_LoadUsers);
    SOCIAL_PLATFORM_CALL(Internal_ResetAllAchievements);
    SOCIAL_PLATFORM_CALL(Internal_ShowDefaultAchievementBanner);
    SOCIAL_PLATFORM_CALL(Internal_ShowSpecificLeaderboardUI);
    SOCIAL_BOARD_CALL(Internal_LoadScores);
    SOCIAL_BOARD_CALL(Internal_LoadScoresWithUsers);
    SOCIAL_BOARD_CALL(Loading);
    SOCIAL_BOARD_CALL(Dispose);
#undef SOCIAL_PLATFORM_CALL
#undef SOCIAL_BOARD_CALL
}
