#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

// The native half of the script social platform, over the social game kit
// (Platform/SocialKit). The platform's internal calls land here; the kit's
// answers go back as calls of GameCenterPlatform's static methods by name
// (GameCenterCallbacks.h), some at once on the thread that runs the kit's
// completion, the others through the callback queue. The kit is looked up by
// class name, so everything works, answering nothing or "not signed in", where
// it is missing.

// Made on first use by the sign-in and local-player calls; lives until the
// engine shuts down.
class GameCenterNativeState
{
public:
    static GameCenterNativeState& Get();

    // The kit's local-player class was found and the system is at least 4.1.
    bool IsAvailable() const { return m_Available; }

    void Authenticate();
    bool IsAuthenticated() const;
    std::string UserName() const;
    std::string UserID() const;
    bool IsUnderage() const;
    // Signed in with a cached image: that image; otherwise a new blank
    // texture, which becomes the cached image.
    ScriptingObjectPtr UserImage();
    void LoadFriends();

    // The cached image's engine object (0 for none).
    InstanceID CachedImageInstanceID() const { return m_Image; }
    void SetCachedImage(InstanceID image) { m_Image = image; }

private:
    GameCenterNativeState();
    bool m_Available = false;
    InstanceID m_Image = 0;
};

// The native record behind one script GcLeaderboard.
struct GameCenterLeaderboard;

namespace GameCenterBridge
{
// True when `version` is not numerically lower than `atLeast` ("4.1", "5.0").
bool SystemVersionAtLeast(const std::string& version, const std::string& atLeast);

void LoadUsers(const std::vector<std::string>& playerIds);
void LoadAchievementDescriptions();
void LoadAchievements();
void ReportProgress(const std::string& identifier, double percent);
void ReportScore(int64_t score, const std::string& leaderboardId);
// The top score of all time of one category.
void LoadCategoryScores(const std::string& leaderboardId);
void ResetAllAchievements();
void SetShowDefaultAchievementBanner(bool show);
void ShowAchievementsUI();
// A null category shows the default leaderboard: the time scope is applied
// only together with a category.
void ShowLeaderboardUI(const char* category, int32_t timeScope);

GameCenterLeaderboard* NewRangeLeaderboard(ScriptingObjectPtr owner);
GameCenterLeaderboard* NewPlayersLeaderboard(ScriptingObjectPtr owner, const std::vector<std::string>& playerIds);
void LoadLeaderboard(GameCenterLeaderboard* leaderboard, const std::string& leaderboardId, int32_t from, int32_t count,
                     int32_t playerScope, int32_t timeScope);
// The load for player ids: range 1-10, global scope.
void LoadLeaderboardForPlayers(GameCenterLeaderboard* leaderboard, const std::string& leaderboardId, int32_t timeScope);
bool IsLoading(const GameCenterLeaderboard* leaderboard);
void DisposeLeaderboard(GameCenterLeaderboard* leaderboard);
// Leaderboard records made and not yet disposed (for tests and diagnostics).
int32_t LiveLeaderboardCount();

// The script array of score records for a load's scores, one system-log
// line per score (null when the record class is not loaded).
ScriptingArrayPtr NewScoreRecords(const std::vector<SocialKit::LeaderboardScore>& scores);
// A blank 76 x 76 player texture as a script object.
ScriptingObjectPtr MakeBlankPlayerTexture();
// PNG bytes decoded into a new texture; an error without bytes gives a blank texture.
ScriptingObjectPtr PhotoResultToTexture(const std::vector<uint8_t>& png, const std::string* error);
// A text from the kit as a script string. The kit's texts need not be UTF-8:
// each byte that starts no well-formed sequence becomes U+FFFD (logged once
// per text, without the text: it may hold a player id), where the script
// string of an ill-formed text would be empty.
ScriptingStringPtr KitTextToScript(const std::string& text);
// The script strings of an array as UTF-8 (a null element is ""; a null array none).
std::vector<std::string> ScriptStringsToVector(ScriptingArrayPtr strings);
} // namespace GameCenterBridge
