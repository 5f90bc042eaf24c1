#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Texture.h"

// The records in which the social platform hands its results to scripts
// (players, the local player, achievements, their descriptions, scores and
// leaderboards; namespace OrvelEngine.SocialPlatforms), and the flat transfer
// records the native bridge fills (OrvelEngine.SocialPlatforms.GameCenter),
// with the conversions from one to the other.

namespace OrvelEngine::SocialPlatforms
{
using Durnex::Ref;

// The placeholder texts of records nobody has filled yet.
inline constexpr const char* kPlaceholderUserName = "Uninitialized";
inline constexpr const char* kPlaceholderId = "0";
inline constexpr const char* kPlaceholderAchievementId = "unknown";
inline constexpr const char* kPlaceholderLeaderboardId = "unknown";

// A player's presence; the platform's records carry Offline.
enum class SocialUserState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};
// Whose scores a leaderboard asks for, and since when: the kit's numbering.
enum class SocialUserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
enum class SocialTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

// User state 3 (offline) is what the platform's records carry.
constexpr int32_t kUserStateOffline = 3;
// Player scope: 0 global, 1 friends only. Time scope: 0 today, 1 week, 2 all time.
constexpr int32_t kUserScopeGlobal = 0;
constexpr int32_t kTimeScopeAllTime = 2;

struct SocialRange
{
    int32_t from;
    int32_t count;
    void ctor(int32_t fromValue, int32_t countValue)
    {
        from = fromValue;
        count = countValue;
    }
};

class SocialUserProfile : public System::Object
{
public:
    Ref<System::String> m_UserName;
    Ref<System::String> m_ID;
    bool m_IsFriend;
    int32_t m_State;
    Ref<Texture2D> m_Image;

    // Placeholder name and id, no friend, offline, a new 32 x 32 texture.
    void ctor();
    void ctor(Ref<System::String> name, Ref<System::String> id, bool isFriend, int32_t state, Ref<Texture2D> image);

    Ref<System::String> get_userName() { return m_UserName; }
    Ref<System::String> get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    Ref<Texture2D> get_image() { return m_Image; }
    void SetUserName(Ref<System::String> name) { m_UserName = name; }
    void SetUserID(Ref<System::String> id) { m_ID = id; }
    void SetImage(Ref<Texture2D> image) { m_Image = image; }
    Ref<System::String> ToString() override;
};

class SocialLocalUser : public SocialUserProfile
{
public:
    Ref<Durnex::Array<Ref<SocialUserProfile>>> m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    void ctor();
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    Ref<Durnex::Array<Ref<SocialUserProfile>>> get_friends() { return m_Friends; }
    void SetFriends(Ref<Durnex::Array<Ref<SocialUserProfile>>> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
};

class SocialAchievement : public System::Object
{
public:
    bool m_Completed;
    bool m_Hidden;
    System::DateTime m_LastReportedDate;
    Ref<System::String> m_Id;
    double m_PercentCompleted;

    // The placeholder id at 0 percent.
    void ctor();
    // Not completed, not hidden, reported at tick 0.
    void ctor(Ref<System::String> id, double percent);
    void ctor(Ref<System::String> id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate);

    Ref<System::String> get_id() { return m_Id; }
    void set_id(Ref<System::String> id) { m_Id = id; }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double percent) { m_PercentCompleted = percent; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }
    Ref<System::String> ToString() override;
};

class SocialAchievementDescription : public System::Object
{
public:
    Ref<System::String> m_Title;
    Ref<Texture2D> m_Image;
    Ref<System::String> m_AchievedDescription;
    Ref<System::String> m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    Ref<System::String> m_Id;

    void ctor(Ref<System::String> id, Ref<System::String> title, Ref<Texture2D> image, Ref<System::String> achievedDescription,
              Ref<System::String> unachievedDescription, bool hidden, int32_t points);

    Ref<System::String> get_id() { return m_Id; }
    void set_id(Ref<System::String> id) { m_Id = id; }
    Ref<System::String> get_title() { return m_Title; }
    Ref<Texture2D> get_image() { return m_Image; }
    Ref<System::String> get_achievedDescription() { return m_AchievedDescription; }
    Ref<System::String> get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    void SetImage(Ref<Texture2D> image) { m_Image = image; }
    Ref<System::String> ToString() override;
};

class SocialScore : public System::Object
{
public:
    System::DateTime m_Date;
    Ref<System::String> m_FormattedValue;
    Ref<System::String> m_UserID;
    int32_t m_Rank;
    Ref<System::String> m_LeaderboardID;
    int64_t m_Value;

    // The placeholder user, now, "" and rank -1.
    void ctor(Ref<System::String> leaderboardId, int64_t value);
    void ctor(Ref<System::String> leaderboardId, int64_t value, Ref<System::String> userId, System::DateTime date,
              Ref<System::String> formattedValue, int32_t rank);

    Ref<System::String> get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(Ref<System::String> id) { m_LeaderboardID = id; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    System::DateTime get_date() { return m_Date; }
    Ref<System::String> get_formattedValue() { return m_FormattedValue; }
    Ref<System::String> get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }
    Ref<System::String> ToString() override;
};

class SocialLeaderboard : public System::Object
{
public:
    bool m_Loading;
    Ref<SocialScore> m_LocalUserScore;
    uint32_t m_MaxRange;
    Ref<Durnex::Array<Ref<SocialScore>>> m_Scores;
    Ref<System::String> m_Title;
    Ref<Durnex::Array<Ref<System::String>>> m_UserIDs;
    Ref<System::String> m_Id;
    int32_t m_UserScope;
    SocialRange m_Range;
    int32_t m_TimeScope;

    // Scores 1-10, global, all time.
    void ctor();

    Ref<System::String> get_id() { return m_Id; }
    void set_id(Ref<System::String> id) { m_Id = id; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t scope) { m_UserScope = scope; }
    SocialRange get_range() { return m_Range; }
    void set_range(SocialRange range) { m_Range = range; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t scope) { m_TimeScope = scope; }
    bool get_loading() { return m_Loading; }
    Ref<SocialScore> get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    Ref<Durnex::Array<Ref<SocialScore>>> get_scores() { return m_Scores; }
    Ref<System::String> get_title() { return m_Title; }
    Ref<Durnex::Array<Ref<System::String>>> GetUserFilter() { return m_UserIDs; }
    void SetUserFilter(Ref<Durnex::Array<Ref<System::String>>> ids) { m_UserIDs = ids; }
    void SetLocalUserScore(Ref<SocialScore> score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t range) { m_MaxRange = range; }
    void SetScores(Ref<Durnex::Array<Ref<SocialScore>>> scores) { m_Scores = scores; }
    void SetTitle(Ref<System::String> title) { m_Title = title; }
    Ref<System::String> ToString() override;
};
} // namespace OrvelEngine::SocialPlatforms

namespace OrvelEngine::SocialPlatforms::GameCenter
{
using Durnex::Ref;

// The transfer records: the layout is a contract with the native bridge,
// which writes them in place (Runtime/Social/GameCenterTransferRecords.h).
struct GcUserProfileData
{
    Ref<System::String> userName;
    Ref<System::String> userID;
    int32_t isFriend; // 1 = friend; any other value is not
    Ref<Texture2D> image;

    Ref<SocialUserProfile> ToUserProfile();
    // Stores ToUserProfile at the index; an index outside the array logs and
    // stores nothing; a null array raises the null-reference exception.
    void AddToArray(Ref<Durnex::Array<Ref<SocialUserProfile>>>& array, int32_t index);
};

struct GcAchievementDescriptionData
{
    Ref<System::String> identifier;
    Ref<System::String> title;
    Ref<Texture2D> image;
    Ref<System::String> achievedDescription;
    Ref<System::String> unachievedDescription;
    int32_t hidden;
    int32_t points;

    Ref<SocialAchievementDescription> ToAchievementDescription();
};

struct GcAchievementData
{
    Ref<System::String> identifier;
    double percentComplete;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate; // seconds since 1970

    Ref<SocialAchievement> ToAchievement();
};

struct GcScoreData
{
    Ref<System::String> category;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date; // seconds since 1970
    Ref<System::String> formattedValue;
    Ref<System::String> playerID;
    int32_t rank;

    Ref<SocialScore> ToScore();
    // The 64-bit value, rebuilt from its halves.
    int64_t Value() const { return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(valueHigh)) << 32) |
                                                        static_cast<uint32_t>(valueLow)); }
};

// 1970-01-01 00:00:00 plus the seconds, with no time-zone conversion.
System::DateTime DateFromSeconds(int32_t seconds);
} // namespace OrvelEngine::SocialPlatforms::GameCenter

namespace OrvelEngine
{
void RegisterSocialRecordClasses(Durnex::Image* image);
}
