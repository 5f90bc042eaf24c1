/*
 * Fills, prints and registers the script records of the social platform: user profiles,
 * achievements, scores and leaderboards. The ctor methods set the starting state, with
 * placeholders where the caller gives no data, and the ToString methods join the fields into one
 * line of text through the small Social helpers. The Gc transfer structs hold the data in plain
 * form, with integer flags and dates in seconds, and each converts itself into a new record
 * through that record's full ctor. RegisterSocialRecordClasses then describes the enumerations,
 * interfaces, records and transfer structs to the script runtime, in an order that their
 * references to each other require.
 */
#include "ScriptAPI/SocialRecords.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Debug.h"

namespace OrvelEngine::SocialPlatforms
{
namespace
{
// Null becomes empty text, so a record with unset strings can still be printed.
std::string SocialText(const Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}
// The spelling .NET gives a Boolean as text, with a capital first letter.
std::string SocialFlag(bool value)
{
    return value ? "True" : "False";
}
std::string SocialNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
// Only the character pointer is handed over, so text holding a zero character would end there.
Ref<System::String> SocialString(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}
// One helper for arrays of any element type; the leaderboard uses it for its scores and its user
// ids.
template<class T>
int32_t SocialLength(const Ref<Durnex::Array<T>>& array)
{
    return Durnex::ArrayLength(array.Get());
}
} // namespace

// The ctor methods are ordinary member functions, not C++ constructors: nothing chains them, and
// each has to set its class's fields itself or call another ctor that does.
void SocialUserProfile::ctor()
{
    m_UserName = Durnex::NewString(kPlaceholderUserName);
    m_ID = Durnex::NewString(kPlaceholderId);
    m_IsFriend = false;
    m_State = kUserStateOffline;
    // Each default profile makes a blank 32 by 32 texture of its own, so a reader of the image
    // finds an object rather than null.
    m_Image = Durnex::New<Texture2D>(32, 32);
}

// Stores what it is given without checks; a null name, id or image stays null, and ToString prints
// a null name or id as empty.
void SocialUserProfile::ctor(Ref<System::String> name, Ref<System::String> id, bool isFriend, int32_t state, Ref<Texture2D> image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

Ref<System::String> SocialUserProfile::ToString()
{
    // Id 7, name Player, a friend in state 3 prints as 7 - Player - True - 3. The state appears as
    // its number, not its name, and the image is left out.
    return SocialString(SocialText(m_ID) + " - " + SocialText(m_UserName) + " - " + SocialFlag(m_IsFriend) + " - " +
                        std::to_string(m_State));
}

void SocialLocalUser::ctor()
{
    // The base part must be filled explicitly, as a ctor method does not run the one it inherits.
    // Without this call the name, id, state and image would stay unset.
    SocialUserProfile::ctor();
    // An empty array rather than null, so the friends can be counted before any are loaded.
    m_Friends = Durnex::Array<Ref<SocialUserProfile>>::New(0);
    m_Authenticated = false;
    m_Underage = false;
}

void SocialAchievement::ctor()
{
    // Hands over to the two-argument form, so the defaults for the flags and the date stand in one
    // place.
    ctor(Durnex::NewString(kPlaceholderAchievementId), 0.0);
}

void SocialAchievement::ctor(Ref<System::String> id, double percent)
{
    m_Id = id;
    m_PercentCompleted = percent;
    // Completion is not worked out from the percentage: an achievement made here with 100 percent
    // still counts as not completed.
    m_Completed = false;
    m_Hidden = false;
    // Zero ticks is the earliest DateTime there is and serves as the date of an achievement not
    // reported yet.
    m_LastReportedDate._ticks = 0;
}

// Takes both flags and the date from the caller as they are; the conversion from the transfer
// struct uses this form.
void SocialAchievement::ctor(Ref<System::String> id, double percent, bool completed, bool hidden, System::DateTime lastReportedDate)
{
    m_Id = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

Ref<System::String> SocialAchievement::ToString()
{
    // The two flags print as completed, then hidden. An id of first at 50 percent with neither set
    // begins first - 50 - False - False, followed by the date.
    return SocialString(SocialText(m_Id) + " - " + SocialNumber(m_PercentCompleted) + " - " + SocialFlag(m_Completed) + " - " +
                        SocialFlag(m_Hidden) + " - " + SocialText(m_LastReportedDate.ToString()));
}

// This class's only ctor, so a description has no placeholder form. Hidden comes before points
// here, while ToString prints them the other way round.
void SocialAchievementDescription::ctor(Ref<System::String> id, Ref<System::String> title, Ref<Texture2D> image,
                                        Ref<System::String> achievedDescription, Ref<System::String> unachievedDescription, bool hidden,
                                        int32_t points)
{
    m_Id = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

Ref<System::String> SocialAchievementDescription::ToString()
{
    // Points print as a plain number ahead of the hidden flag, and the image is not mentioned.
    // Null texts leave their place empty, but the separators remain, so the number of parts is the
    // same for each description.
    return SocialString(SocialText(m_Id) + " - " + SocialText(m_Title) + " - " + SocialText(m_AchievedDescription) + " - " +
                        SocialText(m_UnachievedDescription) + " - " + std::to_string(m_Points) + " - " + SocialFlag(m_Hidden));
}

// The form for a score that has not been ranked: only the leaderboard and the value come from the
// caller.
void SocialScore::ctor(Ref<System::String> leaderboardId, int64_t value)
{
    // The date is the moment of creation, the user id a placeholder, the formatted text empty and
    // the rank -1. Code that shows ranks has to expect that -1.
    ctor(leaderboardId, value, Durnex::NewString(kPlaceholderId), System::DateTime::get_Now(), Durnex::NewString(""), -1);
}

// Keeps the number and its formatted text as two separate fields; neither is derived from the
// other, so changing m_Value leaves m_FormattedValue as it was.
void SocialScore::ctor(Ref<System::String> leaderboardId, int64_t value, Ref<System::String> userId, System::DateTime date,
                       Ref<System::String> formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardId;
    m_Value = value;
    m_UserID = userId;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

Ref<System::String> SocialScore::ToString()
{
    // The leaderboard id prints under the label Category and the user id under PlayerID. The value
    // is the raw number: rank 2 with value 1500 starts with Rank: '2' Value: '1500'. The formatted
    // text does not appear.
    return SocialString("Rank: '" + std::to_string(m_Rank) + "' Value: '" + std::to_string(m_Value) + "' Category: '" +
                        SocialText(m_LeaderboardID) + "' PlayerID: '" + SocialText(m_UserID) + "' Date: '" +
                        SocialText(m_Date.ToString()) + "'");
}

// Sets up a leaderboard before anything is loaded: placeholder id, global scope, all time, and
// empty lists. The id has to be set first because the local user's score and the title are both
// taken from it.
void SocialLeaderboard::ctor()
{
    m_Id = Durnex::NewString(kPlaceholderLeaderboardId);
    // Starts at 1 and not at 0, with 10 as the second argument.
    m_Range.ctor(1, 10);
    m_UserScope = kUserScopeGlobal;
    m_TimeScope = kTimeScopeAllTime;
    m_Loading = false;
    // Uses the short score ctor, so the local user's score starts with value 0, rank -1, a
    // placeholder user and the present time. It receives the id as it is now; assigning m_Id
    // afterwards does not reach this score.
    m_LocalUserScore = Durnex::New<SocialScore>(m_Id, int64_t(0));
    m_MaxRange = 0;
    // Empty rather than null, so ToString reports 0 scores; the user filter below starts the same
    // way.
    m_Scores = Durnex::Array<Ref<SocialScore>>::New(0);
    // The title shares the id's string until a real one is set. Assigning another string to m_Id
    // leaves the title unchanged.
    m_Title = m_Id;
    m_UserIDs = Durnex::Array<Ref<System::String>>::New(0);
}

Ref<System::String> SocialLeaderboard::ToString()
{
    // Scores and UserFilter print how many entries there are, not the entries, and the two scopes
    // print as numbers. The second figure in Range is the count, not the last position: from 11
    // with count 10 prints as [11,10].
    return SocialString("ID: '" + SocialText(m_Id) + "' Title: '" + SocialText(m_Title) + "' Loading: '" + SocialFlag(m_Loading) +
                        "' Range: [" + std::to_string(m_Range.from) + "," + std::to_string(m_Range.count) + "] MaxRange: '" +
                        std::to_string(m_MaxRange) + "' Scores: '" + std::to_string(SocialLength(m_Scores)) + "' UserScope: '" +
                        std::to_string(m_UserScope) + "' TimeScope: '" + std::to_string(m_TimeScope) + "' UserFilter: '" +
                        std::to_string(SocialLength(m_UserIDs)) + "'");
}
} // namespace OrvelEngine::SocialPlatforms

namespace OrvelEngine::SocialPlatforms::GameCenter
{
// Turns seconds since the Unix epoch into a DateTime: 0 is the epoch itself, 86400 one day later,
// and a negative number lies before it.
System::DateTime DateFromSeconds(int32_t seconds)
{
    System::DateTime epoch;
    epoch._ticks = System::DateTime::kUnixEpochTicks;
    // A double holds each 32-bit integer exactly, so the cast loses no seconds.
    return epoch.AddSeconds(static_cast<double>(seconds));
}

// The transfer struct has no field for the user's state, so the profile is created as offline,
// whatever the user is doing.
Ref<SocialUserProfile> GcUserProfileData::ToUserProfile()
{
    // Only exactly 1 makes a friend; any other number, 2 included, gives false. The flags of the
    // other transfer structs count each nonzero number as true.
    return Durnex::New<SocialUserProfile>(userName, userID, isFriend == 1, kUserStateOffline, image);
}

// Puts a new profile into a slot of an array that the caller has already sized; the array is not
// grown here. With length 3 the indexes 0 to 2 are stored, while 3 or -1 is logged and dropped.
void GcUserProfileData::AddToArray(Ref<Durnex::Array<Ref<SocialUserProfile>>>& array, int32_t index)
{
    if (array.Get() == nullptr)
        Durnex::ThrowNullReferenceException("array");
    // The check must come before the store below, which writes through the raw data pointer. It
    // also precedes the conversion, so no profile is made for a refused index.
    if (index < 0 || index >= Durnex::ArrayLength(array.Get()))
    {
        // A bad index ends in a log line, not an exception, so a caller looping over players
        // carries on with the next one. The slots keep what they held.
        Debug::WriteLog(Durnex::NewString("Social: a player's index lies outside the player list; nothing was stored"));
        return;
    }
    // Replaces whatever the slot held; a second call with the same index leaves the later profile
    // in place.
    array->Data()[index] = ToUserProfile();
}

// Passes the texts, image and points on unchanged; only the hidden flag is converted, from an
// integer to a bool.
Ref<SocialAchievementDescription> GcAchievementDescriptionData::ToAchievementDescription()
{
    return Durnex::New<SocialAchievementDescription>(identifier, title, image, achievedDescription, unachievedDescription, hidden != 0,
                                                     points);
}

Ref<SocialAchievement> GcAchievementData::ToAchievement()
{
    // Uses the five-argument ctor, so completion comes from the transferred flag and not from the
    // percentage. A date of 0 seconds becomes the Unix epoch, which differs from the zero ticks
    // that a newly made achievement carries.
    return Durnex::New<SocialAchievement>(identifier, percentComplete, completed != 0, hidden != 0, DateFromSeconds(lastReportedDate));
}

Ref<SocialScore> GcScoreData::ToScore()
{
    // The category becomes the leaderboard id and the player id the user id. The full ctor is used
    // so that the date is the transferred one; the short form would stamp the present time and
    // rank -1.
    return Durnex::New<SocialScore>(category, Value(), playerID, DateFromSeconds(date), formattedValue, rank);
}
} // namespace OrvelEngine::SocialPlatforms::GameCenter

namespace OrvelEngine
{
// Registers the types in dependency order. The quoted names are what scripts see, so renaming a
// C++ member leaves the script name as it is, and changing a quoted name changes it for scripts.
void RegisterSocialRecordClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using namespace SocialPlatforms;
    using namespace SocialPlatforms::GameCenter;
    // Two script namespaces: the records and their interfaces go into the first, the transfer
    // structs into the second.
    constexpr const char* kRecords = "OrvelEngine.SocialPlatforms";
    constexpr const char* kTransfer = "OrvelEngine.SocialPlatforms.GameCenter";
    using Text = Ref<System::String>;
    // The interfaces name records (a leaderboard's range and its local
    // user's score) and the records implement the interfaces: every record
    // class is begun before the interfaces are built, and each is described
    // and built after them.
    ClassBuilder<SocialUserState> userState(image, kRecords, "SocialUserState");
    ClassBuilder<SocialUserScope> userScope(image, kRecords, "SocialUserScope");
    ClassBuilder<SocialTimeScope> timeScope(image, kRecords, "SocialTimeScope");
    // Begun this early because the leaderboard interface takes and returns the range by value.
    ClassBuilder<SocialRange> range(image, kRecords, "SocialRange");
    ClassBuilder<SocialUserProfile> profile(image, kRecords, "SocialUserProfile");
    ClassBuilder<SocialLocalUser> localUser(image, kRecords, "SocialLocalUser");
    ClassBuilder<SocialAchievement> achievement(image, kRecords, "SocialAchievement");
    ClassBuilder<SocialAchievementDescription> achievementDescription(image, kRecords, "SocialAchievementDescription");
    ClassBuilder<SocialScore> score(image, kRecords, "SocialScore");
    ClassBuilder<SocialLeaderboard> leaderboard(image, kRecords, "SocialLeaderboard");
    // The read interfaces through which scripts see the records.
    Class* profileInterface = InterfaceBuilder(image, kRecords, "ISocialUserProfile")
                                  .Method<Text()>("get_userName")
                                  .Method<Text()>("get_id")
                                  .Method<bool()>("get_isFriend")
                                  .Method<int32_t()>("get_state")
                                  .Method<Ref<Texture2D>()>("get_image")
                                  .Build();
    // Extends the finished profile interface, so that one has to be built first. The friends list
    // is not part of this interface; it is reached through the record class itself.
    Class* localUserInterface = InterfaceBuilder(image, kRecords, "ISocialLocalUser")
                                    .Extends(profileInterface)
                                    .Method<bool()>("get_authenticated")
                                    .Method<bool()>("get_underage")
                                    .Build();
    // Only the id and the percentage can be set through the interface. Completion, the hidden flag
    // and the report date are read-only there.
    Class* achievementInterface = InterfaceBuilder(image, kRecords, "ISocialAchievement")
                                      .Method<Text()>("get_id")
                                      .Method<void(Text)>("set_id")
                                      .Method<double()>("get_percentCompleted")
                                      .Method<void(double)>("set_percentCompleted")
                                      .Method<bool()>("get_completed")
                                      .Method<bool()>("get_hidden")
                                      .Method<System::DateTime()>("get_lastReportedDate")
                                      .Build();
    // Apart from the id this is a read-only view; SetImage exists on the record class alone.
    Class* descriptionInterface = InterfaceBuilder(image, kRecords, "ISocialAchievementDescription")
                                      .Method<Text()>("get_id")
                                      .Method<void(Text)>("set_id")
                                      .Method<Text()>("get_title")
                                      .Method<Ref<Texture2D>()>("get_image")
                                      .Method<Text()>("get_achievedDescription")
                                      .Method<Text()>("get_unachievedDescription")
                                      .Method<bool()>("get_hidden")
                                      .Method<int32_t()>("get_points")
                                      .Build();
    // A script can set the leaderboard and the value, the same two things the short score ctor
    // takes. User, date, formatted text and rank can only be read here.
    Class* scoreInterface = InterfaceBuilder(image, kRecords, "ISocialScore")
                                .Method<Text()>("get_leaderboardID")
                                .Method<void(Text)>("set_leaderboardID")
                                .Method<int64_t()>("get_value")
                                .Method<void(int64_t)>("set_value")
                                .Method<System::DateTime()>("get_date")
                                .Method<Text()>("get_formattedValue")
                                .Method<Text()>("get_userID")
                                .Method<int32_t()>("get_rank")
                                .Build();
    // Id, scopes and range can be written and describe what is wanted; the loading flag, local
    // score, maximum range and title can only be read. The scopes travel as plain 32-bit integers
    // rather than as the enumerations, and the full score list is offered by the record class
    // only.
    Class* leaderboardInterface = InterfaceBuilder(image, kRecords, "ISocialLeaderboard")
                                      .Method<Text()>("get_id")
                                      .Method<void(Text)>("set_id")
                                      .Method<int32_t()>("get_userScope")
                                      .Method<void(int32_t)>("set_userScope")
                                      .Method<SocialRange()>("get_range")
                                      .Method<void(SocialRange)>("set_range")
                                      .Method<int32_t()>("get_timeScope")
                                      .Method<void(int32_t)>("set_timeScope")
                                      .Method<bool()>("get_loading")
                                      .Method<Ref<SocialScore>()>("get_localUserScore")
                                      .Method<uint32_t()>("get_maxRange")
                                      .Method<Text()>("get_title")
                                      .Build();
    // The enumerations need only their names and values, and their builders were begun above with
    // the records.
    userState.Value("Online", SocialUserState::Online)
        .Value("OnlineAndAway", SocialUserState::OnlineAndAway)
        .Value("OnlineAndBusy", SocialUserState::OnlineAndBusy)
        .Value("Offline", SocialUserState::Offline)
        .Value("Playing", SocialUserState::Playing)
        .Build();
    userScope.Value("Global", SocialUserScope::Global)
        .Value("FriendsOnly", SocialUserScope::FriendsOnly)
        .Build();
    timeScope.Value("Today", SocialTimeScope::Today)
        .Value("Week", SocialTimeScope::Week)
        .Value("AllTime", SocialTimeScope::AllTime)
        .Build();
    // The range keeps its two fields public, unlike the records below, whose fields are flagged
    // private and reached through methods.
    range.Field("from", &SocialRange::from)
        .Field("count", &SocialRange::count)
        .Constructor<&SocialRange::ctor>()
        .Build();
    using ProfileDefault = void (SocialUserProfile::*)();
    using ProfileFull = void (SocialUserProfile::*)(Ref<System::String>, Ref<System::String>, bool, int32_t, Ref<Texture2D>);
    // ctor is overloaded, so its address alone would be ambiguous; the casts to the pointer types
    // above pick one overload each. A further ctor needs its own alias and its own Constructor
    // line.
    profile.Implements(profileInterface)
        .Field("m_UserName", &SocialUserProfile::m_UserName, {.flags = kFieldPrivate})
        .Field("m_ID", &SocialUserProfile::m_ID, {.flags = kFieldPrivate})
        .Field("m_IsFriend", &SocialUserProfile::m_IsFriend, {.flags = kFieldPrivate})
        .Field("m_State", &SocialUserProfile::m_State, {.flags = kFieldPrivate})
        .Field("m_Image", &SocialUserProfile::m_Image, {.flags = kFieldPrivate})
        .Constructor<static_cast<ProfileDefault>(&SocialUserProfile::ctor)>()
        .Constructor<static_cast<ProfileFull>(&SocialUserProfile::ctor)>()
        .Method<&SocialUserProfile::get_userName>("get_userName")
        .Method<&SocialUserProfile::get_id>("get_id")
        .Method<&SocialUserProfile::get_isFriend>("get_isFriend")
        .Method<&SocialUserProfile::get_state>("get_state")
        .Method<&SocialUserProfile::get_image>("get_image")
        .Method<&SocialUserProfile::SetUserName>("SetUserName")
        .Method<&SocialUserProfile::SetUserID>("SetUserID")
        .Method<&SocialUserProfile::SetImage>("SetImage")
        .Method<&SocialUserProfile::ToString>("ToString")
        .Build();
    // The name, id, friend flag, state and image getters that the extended interface asks for are
    // not repeated here; they come from the parent class. The ctor needs no cast, as this class
    // declares just one, which hides those of the base.
    localUser.Parent<SocialUserProfile>()
        .Implements(localUserInterface)
        .Field("m_Friends", &SocialLocalUser::m_Friends, {.flags = kFieldPrivate})
        .Field("m_Authenticated", &SocialLocalUser::m_Authenticated, {.flags = kFieldPrivate})
        .Field("m_Underage", &SocialLocalUser::m_Underage, {.flags = kFieldPrivate})
        .Constructor<&SocialLocalUser::ctor>()
        .Method<&SocialLocalUser::get_authenticated>("get_authenticated")
        .Method<&SocialLocalUser::get_underage>("get_underage")
        .Method<&SocialLocalUser::get_friends>("get_friends")
        .Method<&SocialLocalUser::SetFriends>("SetFriends")
        .Method<&SocialLocalUser::SetAuthenticated>("SetAuthenticated")
        .Method<&SocialLocalUser::SetUnderage>("SetUnderage")
        .Build();
    using AchievementDefault = void (SocialAchievement::*)();
    using AchievementShort = void (SocialAchievement::*)(Ref<System::String>, double);
    using AchievementFull = void (SocialAchievement::*)(Ref<System::String>, double, bool, bool, System::DateTime);
    // Three ctor forms are offered: placeholder, id with percentage, and complete. The completed
    // and hidden flags and the date get no setters, so they are fixed by the ctor that was chosen.
    achievement.Implements(achievementInterface)
        .Field("m_Completed", &SocialAchievement::m_Completed, {.flags = kFieldPrivate})
        .Field("m_Hidden", &SocialAchievement::m_Hidden, {.flags = kFieldPrivate})
        .Field("m_LastReportedDate", &SocialAchievement::m_LastReportedDate, {.flags = kFieldPrivate})
        .Field("m_Id", &SocialAchievement::m_Id, {.flags = kFieldPrivate})
        .Field("m_PercentCompleted", &SocialAchievement::m_PercentCompleted, {.flags = kFieldPrivate})
        .Constructor<static_cast<AchievementDefault>(&SocialAchievement::ctor)>()
        .Constructor<static_cast<AchievementShort>(&SocialAchievement::ctor)>()
        .Constructor<static_cast<AchievementFull>(&SocialAchievement::ctor)>()
        .Method<&SocialAchievement::get_id>("get_id")
        .Method<&SocialAchievement::set_id>("set_id")
        .Method<&SocialAchievement::get_percentCompleted>("get_percentCompleted")
        .Method<&SocialAchievement::set_percentCompleted>("set_percentCompleted")
        .Method<&SocialAchievement::get_completed>("get_completed")
        .Method<&SocialAchievement::get_hidden>("get_hidden")
        .Method<&SocialAchievement::get_lastReportedDate>("get_lastReportedDate")
        .Method<&SocialAchievement::ToString>("ToString")
        .Build();
    // With a single ctor there is no form without arguments, so whoever creates a description
    // supplies all seven values.
    achievementDescription.Implements(descriptionInterface)
        .Field("m_Title", &SocialAchievementDescription::m_Title, {.flags = kFieldPrivate})
        .Field("m_Image", &SocialAchievementDescription::m_Image, {.flags = kFieldPrivate})
        .Field("m_AchievedDescription", &SocialAchievementDescription::m_AchievedDescription, {.flags = kFieldPrivate})
        .Field("m_UnachievedDescription", &SocialAchievementDescription::m_UnachievedDescription, {.flags = kFieldPrivate})
        .Field("m_Hidden", &SocialAchievementDescription::m_Hidden, {.flags = kFieldPrivate})
        .Field("m_Points", &SocialAchievementDescription::m_Points, {.flags = kFieldPrivate})
        .Field("m_Id", &SocialAchievementDescription::m_Id, {.flags = kFieldPrivate})
        .Constructor<&SocialAchievementDescription::ctor>()
        .Method<&SocialAchievementDescription::get_id>("get_id")
        .Method<&SocialAchievementDescription::set_id>("set_id")
        .Method<&SocialAchievementDescription::get_title>("get_title")
        .Method<&SocialAchievementDescription::get_image>("get_image")
        .Method<&SocialAchievementDescription::get_achievedDescription>("get_achievedDescription")
        .Method<&SocialAchievementDescription::get_unachievedDescription>("get_unachievedDescription")
        .Method<&SocialAchievementDescription::get_hidden>("get_hidden")
        .Method<&SocialAchievementDescription::get_points>("get_points")
        .Method<&SocialAchievementDescription::SetImage>("SetImage")
        .Method<&SocialAchievementDescription::ToString>("ToString")
        .Build();
    using ScoreShort = void (SocialScore::*)(Ref<System::String>, int64_t);
    using ScoreFull = void (SocialScore::*)(Ref<System::String>, int64_t, Ref<System::String>, System::DateTime, Ref<System::String>,
                                            int32_t);
    // A score likewise has no form without arguments: the shorter one still needs the leaderboard
    // id and the value. Date, user, formatted text and rank are registered with getters only.
    score.Implements(scoreInterface)
        .Field("m_Date", &SocialScore::m_Date, {.flags = kFieldPrivate})
        .Field("m_FormattedValue", &SocialScore::m_FormattedValue, {.flags = kFieldPrivate})
        .Field("m_UserID", &SocialScore::m_UserID, {.flags = kFieldPrivate})
        .Field("m_Rank", &SocialScore::m_Rank, {.flags = kFieldPrivate})
        .Field("m_LeaderboardID", &SocialScore::m_LeaderboardID, {.flags = kFieldPrivate})
        .Field("m_Value", &SocialScore::m_Value, {.flags = kFieldPrivate})
        .Constructor<static_cast<ScoreShort>(&SocialScore::ctor)>()
        .Constructor<static_cast<ScoreFull>(&SocialScore::ctor)>()
        .Method<&SocialScore::get_leaderboardID>("get_leaderboardID")
        .Method<&SocialScore::set_leaderboardID>("set_leaderboardID")
        .Method<&SocialScore::get_value>("get_value")
        .Method<&SocialScore::set_value>("set_value")
        .Method<&SocialScore::get_date>("get_date")
        .Method<&SocialScore::get_formattedValue>("get_formattedValue")
        .Method<&SocialScore::get_userID>("get_userID")
        .Method<&SocialScore::get_rank>("get_rank")
        .Method<&SocialScore::ToString>("ToString")
        .Build();
    // The Set methods and get_scores go beyond the interface: code holding the record itself can
    // fill in results, while code holding the interface reads them. A method added to the
    // interface above needs its counterpart in this list.
    leaderboard.Implements(leaderboardInterface)
        .Field("m_Loading", &SocialLeaderboard::m_Loading, {.flags = kFieldPrivate})
        .Field("m_LocalUserScore", &SocialLeaderboard::m_LocalUserScore, {.flags = kFieldPrivate})
        .Field("m_MaxRange", &SocialLeaderboard::m_MaxRange, {.flags = kFieldPrivate})
        .Field("m_Scores", &SocialLeaderboard::m_Scores, {.flags = kFieldPrivate})
        .Field("m_Title", &SocialLeaderboard::m_Title, {.flags = kFieldPrivate})
        .Field("m_UserIDs", &SocialLeaderboard::m_UserIDs, {.flags = kFieldPrivate})
        .Field("m_Id", &SocialLeaderboard::m_Id, {.flags = kFieldPrivate})
        .Field("m_UserScope", &SocialLeaderboard::m_UserScope, {.flags = kFieldPrivate})
        .Field("m_Range", &SocialLeaderboard::m_Range, {.flags = kFieldPrivate})
        .Field("m_TimeScope", &SocialLeaderboard::m_TimeScope, {.flags = kFieldPrivate})
        .Constructor<&SocialLeaderboard::ctor>()
        .Method<&SocialLeaderboard::get_id>("get_id")
        .Method<&SocialLeaderboard::set_id>("set_id")
        .Method<&SocialLeaderboard::get_userScope>("get_userScope")
        .Method<&SocialLeaderboard::set_userScope>("set_userScope")
        .Method<&SocialLeaderboard::get_range>("get_range")
        .Method<&SocialLeaderboard::set_range>("set_range")
        .Method<&SocialLeaderboard::get_timeScope>("get_timeScope")
        .Method<&SocialLeaderboard::set_timeScope>("set_timeScope")
        .Method<&SocialLeaderboard::get_loading>("get_loading")
        .Method<&SocialLeaderboard::get_localUserScore>("get_localUserScore")
        .Method<&SocialLeaderboard::get_maxRange>("get_maxRange")
        .Method<&SocialLeaderboard::get_scores>("get_scores")
        .Method<&SocialLeaderboard::get_title>("get_title")
        .Method<&SocialLeaderboard::GetUserFilter>("GetUserFilter")
        .Method<&SocialLeaderboard::SetUserFilter>("SetUserFilter")
        .Method<&SocialLeaderboard::SetLocalUserScore>("SetLocalUserScore")
        .Method<&SocialLeaderboard::SetMaxRange>("SetMaxRange")
        .Method<&SocialLeaderboard::SetScores>("SetScores")
        .Method<&SocialLeaderboard::SetTitle>("SetTitle")
        .Method<&SocialLeaderboard::ToString>("ToString")
        .Build();

    // The transfer structs have public fields and no registered ctor: they are filled field by
    // field and then converted. AddToArray is registered beside the conversion so that a whole
    // list can be filled slot by slot.
    ClassBuilder<GcUserProfileData>(image, kTransfer, "GcUserProfileData")
        .Field("userName", &GcUserProfileData::userName)
        .Field("userID", &GcUserProfileData::userID)
        .Field("isFriend", &GcUserProfileData::isFriend)
        .Field("image", &GcUserProfileData::image)
        .Method<&GcUserProfileData::ToUserProfile>("ToUserProfile")
        .Method<&GcUserProfileData::AddToArray>("AddToArray")
        .Build();
    // Here the script names carry an m_ prefix that the C++ members lack, so the two spellings
    // differ and must be matched by hand.
    ClassBuilder<GcAchievementDescriptionData>(image, kTransfer, "GcAchievementDescriptionData")
        .Field("m_Identifier", &GcAchievementDescriptionData::identifier)
        .Field("m_Title", &GcAchievementDescriptionData::title)
        .Field("m_Image", &GcAchievementDescriptionData::image)
        .Field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription)
        .Field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription)
        .Field("m_Hidden", &GcAchievementDescriptionData::hidden)
        .Field("m_Points", &GcAchievementDescriptionData::points)
        .Method<&GcAchievementDescriptionData::ToAchievementDescription>("ToAchievementDescription")
        .Build();
    // The percentage differs by more than the prefix: the member percentComplete is registered as
    // m_PercentCompleted.
    ClassBuilder<GcAchievementData>(image, kTransfer, "GcAchievementData")
        .Field("m_Identifier", &GcAchievementData::identifier)
        .Field("m_PercentCompleted", &GcAchievementData::percentComplete)
        .Field("m_Completed", &GcAchievementData::completed)
        .Field("m_Hidden", &GcAchievementData::hidden)
        .Field("m_LastReportedDate", &GcAchievementData::lastReportedDate)
        .Method<&GcAchievementData::ToAchievement>("ToAchievement")
        .Build();
    // The value is registered as two fields, low and high, while the score record holds one 64-bit
    // number; ToScore obtains it from Value().
    ClassBuilder<GcScoreData>(image, kTransfer, "GcScoreData")
        .Field("m_Category", &GcScoreData::category)
        .Field("m_ValueLow", &GcScoreData::valueLow)
        .Field("m_ValueHigh", &GcScoreData::valueHigh)
        .Field("m_Date", &GcScoreData::date)
        .Field("m_FormattedValue", &GcScoreData::formattedValue)
        .Field("m_PlayerID", &GcScoreData::playerID)
        .Field("m_Rank", &GcScoreData::rank)
        .Method<&GcScoreData::ToScore>("ToScore")
        .Build();
}
} // namespace OrvelEngine
