#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SocialRecords.h"

// OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform: the engine's
// social platform as scripts see it. It has no instance state: each
// operation keeps the script's callback in a static slot and makes an
// internal call; the native bridge (Runtime/Social) answers later by calling
// the static entry points below by name, which fill the result arrays and
// call the callback kept in the slot. Slots are never cleared: an answer
// calls the last callback stored for its operation.

namespace OrvelEngine::SocialPlatforms::GameCenter
{
using Durnex::Ref;
using ProfileArray = Durnex::Array<Ref<SocialUserProfile>>;
using DescriptionArray = Durnex::Array<Ref<SocialAchievementDescription>>;
using AchievementArray = Durnex::Array<Ref<SocialAchievement>>;
using ScoreArray = Durnex::Array<Ref<SocialScore>>;
using StringArray = Durnex::Array<Ref<System::String>>;
using BoolCallback = Durnex::Delegate<void(bool)>;
using DescriptionsCallback = Durnex::Delegate<void(Ref<DescriptionArray>)>;
using AchievementsCallback = Durnex::Delegate<void(Ref<AchievementArray>)>;
using ScoresCallback = Durnex::Delegate<void(Ref<ScoreArray>)>;
using ProfilesCallback = Durnex::Delegate<void(Ref<ProfileArray>)>;

// One leaderboard query and the native record behind it.
class GcLeaderboard : public System::Object
{
public:
    void* m_InternalLeaderboard;
    Ref<SocialLeaderboard> m_GenericLeaderboard;

    void ctor(Ref<SocialLeaderboard> board) { m_GenericLeaderboard = board; }

    bool Wraps(Ref<SocialLeaderboard> board) { return board.Get() == m_GenericLeaderboard.Get(); }
    void SetScores(Ref<Durnex::Array<GcScoreData>> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t range);
    void SetTitle(Ref<System::String> title);
    void Internal_LoadScores(Ref<System::String> id, int32_t from, int32_t count, int32_t userScope, int32_t timeScope);
    void Internal_LoadScoresWithUsers(Ref<System::String> id, int32_t timeScope, Ref<StringArray> userIds);
    bool Loading();
    void Dispose();
    void Finalize() override;
};

class GameCenterPlatform : public System::Object
{
public:
    // The fifteen slots.
    static Ref<BoolCallback> s_AuthenticateCallback;
    static Ref<BoolCallback> s_FriendsCallback;
    static Ref<DescriptionsCallback> s_AchievementDescriptionLoaderCallback;
    static Ref<AchievementsCallback> s_AchievementLoaderCallback;
    static Ref<BoolCallback> s_ProgressCallback;
    static Ref<BoolCallback> s_ScoreCallback;
    static Ref<ScoresCallback> s_ScoreLoaderCallback;
    static Ref<BoolCallback> s_LeaderboardCallback;
    static Ref<ProfilesCallback> s_UsersCallback;
    static Ref<DescriptionArray> s_adCache;
    static Ref<ProfileArray> s_friends;
    static Ref<ProfileArray> s_users;
    static Ref<BoolCallback> s_ResetAchievements;
    static Ref<SocialLocalUser> m_LocalUser;
    static Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> m_GcBoards;

    static void cctor();
    void ctor() {}

    // ---- The platform's operations ------------------------------------------
    void Authenticate(Ref<System::Object> user, Ref<BoolCallback> callback);
    void LoadFriends(Ref<System::Object> user, Ref<BoolCallback> callback);
    void LoadUsers(Ref<StringArray> userIds, Ref<ProfilesCallback> callback);
    void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback);
    void LoadAchievements(Ref<AchievementsCallback> callback);
    void ReportProgress(Ref<System::String> id, double progress, Ref<BoolCallback> callback);
    void ReportScore(int64_t score, Ref<System::String> board, Ref<BoolCallback> callback);
    void LoadScores(Ref<System::String> category, Ref<ScoresCallback> callback);
    // Any leaderboard other than the platform's own raises the invalid-cast exception.
    void LoadLeaderboardScores(Ref<System::Object> board, Ref<BoolCallback> callback);
    bool IsLoading(Ref<System::Object> board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void ResetAllAchievements(Ref<BoolCallback> callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    static void ShowLeaderboardUIWithId(Ref<System::String> leaderboardId, int32_t timeScope);
    Ref<SocialLeaderboard> CreateLeaderboard();
    Ref<SocialAchievement> CreateAchievement();
    Ref<SocialLocalUser> get_localUser();

    // ---- Entry points the native side calls by name --------------------------
    static void AuthenticateCallbackWrapper(int32_t result);
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    static void AchievementCallbackWrapper(Ref<Durnex::Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(Ref<Durnex::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);

    // ---- Helpers --------------------------------------------------------------
    static bool VerifyAuthentication();
    static void RefreshLocalUser();
    static void ResizeUserArray(Ref<ProfileArray>& array, int32_t size);
    static void SetUserImageAt(Ref<ProfileArray>& array, Ref<Texture2D> texture, int32_t index);

    // ---- Internal calls ---------------------------------------------------------
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static Ref<System::String> Internal_UserName();
    static Ref<System::String> Internal_UserID();
    static bool Internal_Underage();
    static Ref<Texture2D> Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(Ref<System::String> id, double progress);
    static void Internal_ReportScore(int64_t score, Ref<System::String> category);
    static void Internal_LoadScores(Ref<System::String> category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(Ref<StringArray> userIds);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    static void Internal_ShowSpecificLeaderboardUI(Ref<System::String> leaderboardId, int32_t timeScope);
};
} // namespace OrvelEngine::SocialPlatforms::GameCenter

namespace OrvelEngine
{
void RegisterGameCenterPlatformClasses(Durnex::Image* image);
}
