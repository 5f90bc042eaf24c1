#pragma once
#include <cstdint>
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/RenderingClasses.h"

// The records decoded from the game-service package's JSON answers. Dates
// are UTC date-times as ticks (100 ns since 0001-01-01); 0 is the zero date.
// Reading: a field is set only when its key is present; texts take only JSON
// strings (else null); flags need JSON booleans (else an invalid-cast error);
// numbers are read from their text in the invariant form (else a format
// error). An error ends the record and the list it belongs to.

namespace GameCenter
{
using Durnex::Ref;
using System::String;
template<class T>
using ScriptList = System::Collections::Generic::List<T>;

constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
// Seconds since 1970 as a date (ticks).
int64_t DateFromUnixSeconds(double seconds);

class GameCenterPlayerRecord : public System::Object
{
public:
    Ref<String> playerId;
    Ref<String> alias;
    Ref<String> displayName;
    bool isFriend;
    Ref<String> m_PhotoPath; // computed once

    void InitFromJson(const JsonValue& object);
    static Ref<ScriptList<Ref<GameCenterPlayerRecord>>> FromJson(Ref<String> payload);
    // The persistent data path joined with the photo file name; null when
    // the player id names no safe file or the engine has no data folder.
    Ref<String> get_profilePhotoPath();
    bool get_hasProfilePhoto();
    // The photo file loaded into a new texture; null when there is no file
    // or it is neither a PNG nor a JPEG file.
    Ref<OrvelEngine::Texture2D> get_profilePhotoTexture();
    Ref<String> ToString() override;
};

class GameCenterAchievementRecord : public System::Object
{
public:
    Ref<String> identifier;
    bool hidden;
    bool completed;
    float percentComplete;
    int64_t lastReportedDate;

    void InitFromJson(const JsonValue& object);
    static Ref<ScriptList<Ref<GameCenterAchievementRecord>>> FromJson(Ref<String> payload);
    Ref<String> ToString() override;
};

class GameCenterAchievementInfoRecord : public System::Object
{
public:
    Ref<String> identifier;
    Ref<String> title;
    Ref<String> achievedDescription;
    Ref<String> unachievedDescription;
    bool hidden;
    bool isReplayable;
    int32_t maximumPoints;

    void InitFromJson(const JsonValue& object);
    static Ref<ScriptList<Ref<GameCenterAchievementInfoRecord>>> FromJson(Ref<String> payload);
    Ref<String> ToString() override;
};

class GameCenterLeaderboardRecord : public System::Object
{
public:
    Ref<String> identifier;
    Ref<String> title;

    static Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>> FromJson(Ref<String> payload);
    Ref<String> ToString() override;
};

class GameCenterScoreRecord : public System::Object
{
public:
    Ref<String> category;
    Ref<String> formattedValue;
    Ref<String> playerId;
    Ref<String> alias;
    int64_t value;
    uint64_t context;
    double rawDate;
    int32_t rank;
    int32_t maxRange;
    bool isFriend;

    // Filled by field name; keys without a field are ignored.
    void FillFromJson(const JsonValue& object);
    int64_t get_date() const { return DateFromUnixSeconds(rawDate); }
    Ref<String> ToString() override;
};

class GameCenterScoreList : public System::Object
{
public:
    Ref<ScriptList<Ref<GameCenterScoreRecord>>> scores;
    Ref<String> category;

    static Ref<GameCenterScoreList> FromJson(Ref<String> payload);
};

class GameCenterChallengeRecord : public System::Object
{
public:
    Ref<String> issuingPlayerID;
    Ref<String> receivingPlayerID;
    int32_t state;
    int64_t issueDate;
    int64_t completionDate;
    Ref<String> message;
    Ref<String> hash;
    Ref<GameCenterScoreRecord> score;
    Ref<GameCenterAchievementRecord> achievement;

    void InitFromJson(const JsonValue& object);
    static Ref<GameCenterChallengeRecord> FromJsonText(Ref<String> payload);
    static Ref<ScriptList<Ref<GameCenterChallengeRecord>>> FromJson(Ref<String> payload);
    Ref<String> ToString() override;
};

// Parses a payload that must be one JSON container; a script format error
// naming the message's payload otherwise.
JsonValue ParsePayload(const String* payload, JsonValue::Type expected);

// Registers the record classes in the image.
void RegisterGameCenterRecordClasses(Durnex::Image* image);
} // namespace GameCenter
