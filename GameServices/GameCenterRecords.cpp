/*
 * Turns the service's JSON text into script records and registers the record classes with the
 * script runtime. ParsePayload parses a payload and checks its top-level type; the FromJson
 * functions then create the records, and the Read helpers fill them field by field. The helpers
 * share one rule: an absent key leaves the field as construction left it, while a value of the
 * wrong type gives null for a text and an exception for a flag or a number. Nothing here catches
 * those exceptions, so one bad element ends the decoding of its whole payload. Player records also
 * find and load a photo file, whose path depends on playerId and the engine's data folder.
 */
#include "GameServices/GameCenterRecords.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include "GameServices/GameCenterText.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/ScriptBinding.h"

namespace GameCenter
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<String*()> s_PersistentDataPath("OrvelEngine.Application::get_persistentDataPath()");

// A key that is present but holds no string, such as null or 5, sets the field to a null
// reference. It neither throws nor converts the 5 to text.
void ReadText(const JsonValue& object, const char* key, Ref<String>* field)
{
    if (const JsonValue* value = object.Find(key))
        *field = value->type == JsonValue::kString ? TextOfBytes(value->text) : Ref<String>();
}

// Stricter than ReadText: with the key present, only true and false are accepted. "hidden": 1 and
// "hidden": null both throw, while leaving the key out keeps the field's value.
void ReadFlag(const JsonValue& object, const char* key, bool* field)
{
    if (const JsonValue* value = object.Find(key))
    {
        if (value->type != JsonValue::kBool)
            Durnex::ThrowException(Durnex::Corlib(), "System", "InvalidCastException", "Game Center key \"%s\" is not a boolean", key);
        *field = value->boolean;
    }
}

// The value's text, as the reading rules convert it before parsing.
std::string NumberText(const JsonValue& value, const char* key)
{
    // Numbers sent as quoted strings are accepted too, so 42 and "42" read alike. Null, booleans,
    // arrays and objects throw.
    if (value.type == JsonValue::kNumber || value.type == JsonValue::kString)
        return value.text;
    Durnex::ThrowFormatException("Game Center key \"%s\" holds no number", key);
}

double ReadDouble(const JsonValue& value, const char* key)
{
    double number = 0;
    if (!ParseInvariantNumber(NumberText(value, key), &number))
        Durnex::ThrowFormatException("Game Center key \"%s\" holds no number: %s", key, value.text.c_str());
    return number;
}

// True for an optional "-" and decimal digits only.
bool IsIntegerText(const std::string& text)
{
    // A lone "-" fails the size test below, as does an empty text, so all_of never passes on an
    // empty range.
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > start &&
           std::all_of(text.begin() + start, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template<class Integer>
Integer ReadInteger(const JsonValue& value, const char* key)
{
    // A number that the service wrote with a fraction or an exponent reads
    // through its value's own text: 10.0 and 1e1 are 10, 10.5 is no integer.
    // Integer digits are taken as they stand (64-bit values above 2^53).
    std::string text = NumberText(value, key);
    // Only JSON numbers get this conversion. A quoted "10.0" keeps its text and throws below,
    // because from_chars stops at the point. Integer digits must not pass through a double:
    // 9007199254740993 would come back as 9007199254740992.
    if (value.type == JsonValue::kNumber && !IsIntegerText(text) && std::isfinite(value.number))
        text = JsonNumberText(value.number);
    Integer number = 0;
    const char* begin = text.data();
    auto [ptr, ec] = std::from_chars(begin, begin + text.size(), number);
    // from_chars reports a value too large for Integer through ec, so 3000000000 throws for a
    // 32-bit field instead of wrapping. It also stops quietly at the first character it cannot
    // use: "12abc" yields 12 with ptr at the "a", which only the comparison with the end of the
    // text catches.
    if (ec != std::errc() || ptr != begin + text.size() || text.empty())
        Durnex::ThrowFormatException("Game Center key \"%s\" holds no integer: %s", key, text.c_str());
    return number;
}

void ReadFloat(const JsonValue& object, const char* key, float* field)
{
    if (const JsonValue* value = object.Find(key))
        *field = static_cast<float>(ReadDouble(*value, key));
}

// The service's dates are seconds since the Unix epoch; the field receives ticks. An absent date
// leaves the field alone, while a null one throws in NumberText.
void ReadDate(const JsonValue& object, const char* key, int64_t* field)
{
    if (const JsonValue* value = object.Find(key))
        *field = DateFromUnixSeconds(ReadDouble(*value, key));
}

// Integer is deduced from the field, so the range check in ReadInteger follows the declared width
// of the field. Changing a field's type changes which values throw.
template<class Integer>
void ReadIntegerField(const JsonValue& object, const char* key, Integer* field)
{
    if (const JsonValue* value = object.Find(key))
        *field = ReadInteger<Integer>(*value, key);
}

// Used for the ToString texts, where a null field has to show as the word "null" instead of being
// converted.
std::string Utf8(const Ref<String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string("null");
}

// Record must have an InitFromJson that takes a JSON object. The list keeps the order of the array
// and any duplicates. It is returned only when all elements have been read: an exception in the
// third of five elements loses the first two as well.
template<class Record>
Ref<ScriptList<Ref<Record>>> ListFromArray(Ref<String> payload)
{
    JsonValue array = ParsePayload(payload.Get(), JsonValue::kArray);
    Ref<ScriptList<Ref<Record>>> list = Durnex::New<ScriptList<Ref<Record>>>();
    for (const JsonValue& element : array.items)
    {
        if (element.type != JsonValue::kObject)
            Durnex::ThrowException(Durnex::Corlib(), "System", "InvalidCastException", "Game Center list element is not an object");
        // Each element gets a new record because the readers skip absent keys; a reused record
        // would show values left over from the element before it.
        Ref<Record> record = Durnex::New<Record>();
        record->InitFromJson(element);
        list->Add(record);
    }
    return list;
}
} // namespace

// The result is a tick count that starts at kUnixEpochTicks: 0 gives exactly that value, 1.5 gives
// 15000000 more, and negative seconds give dates before 1970. Fractions finer than a tick are
// rounded, not cut off.
int64_t DateFromUnixSeconds(double seconds)
{
    // 10^7 ticks a second; out-of-range dates clamp rather than overflow.
    double ticks = std::round(seconds * 1e7);
    const double lowest = -static_cast<double>(kUnixEpochTicks);
    const double highest = 3155378975999999999.0 - static_cast<double>(kUnixEpochTicks);
    // The test is written in the negative so that NaN, which compares false with everything, also
    // ends up at the lowest date, tick 0. The limits have to be applied before the cast below,
    // since casting a double outside the range of int64_t is undefined.
    if (!(ticks >= lowest))
        ticks = lowest;
    if (ticks > highest)
        ticks = highest;
    return kUnixEpochTicks + static_cast<int64_t>(ticks);
}

// Callers pass kArray or kObject and may then use items or members without another check of the
// top level. The elements inside are not checked here; each caller tests their types itself.
// Malformed text and a wrong top-level type both throw a format exception, with different
// messages.
JsonValue ParsePayload(const String* payload, JsonValue::Type expected)
{
    std::string text = Durnex::StringToUtf8(payload);
    JsonValue value;
    std::string error;
    if (!ParseJson(text, &value, &error))
        Durnex::ThrowFormatException("Game Center payload is not valid JSON (%s)", error.c_str());
    if (value.type != expected)
        Durnex::ThrowFormatException("Game Center payload is not a JSON %s", expected == JsonValue::kArray ? "array" : "object");
    return value;
}

// ---- Player -------------------------------------------------------------------
void GameCenterPlayerRecord::InitFromJson(const JsonValue& object)
{
    // The photo path is not part of the JSON. It is worked out from playerId when first asked for.
    ReadText(object, "playerId", &playerId);
    ReadText(object, "alias", &alias);
    ReadText(object, "displayName", &displayName);
    ReadFlag(object, "isFriend", &isFriend);
}

Ref<ScriptList<Ref<GameCenterPlayerRecord>>> GameCenterPlayerRecord::FromJson(Ref<String> payload)
{
    return ListFromArray<GameCenterPlayerRecord>(payload);
}

Ref<String> GameCenterPlayerRecord::get_profilePhotoPath()
{
    // Once built, the path is kept and returned as it is, so playerId must have its final value
    // before the first call. When the player has no usable file name, null is returned and nothing
    // is kept.
    if (m_PhotoPath.Get() == nullptr)
    {
        std::string name = GameServicePhotoFileName(Durnex::StringToUtf8(playerId));
        if (name.empty())
            return Ref<String>();
        // Without a data folder (the engine gives an empty path when it can
        // make none) there is no photo file either, rather than one at the
        // root of the file system. Not kept: a later call may find the folder.
        std::string folder = Durnex::StringToUtf8(s_PersistentDataPath());
        if (folder.empty())
            return Ref<String>();
        m_PhotoPath = TextOfBytes(folder + "/" + name);
    }
    return m_PhotoPath;
}

// Looks at the disk on each call, so the answer turns true once the photo has been written. Only a
// regular file counts; a folder of the same name does not.
bool GameCenterPlayerRecord::get_hasProfilePhoto()
{
    Ref<String> path = get_profilePhotoPath();
    struct stat info;
    return path.Get() != nullptr && stat(Durnex::StringToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Returns null when there is no usable photo. Each successful call reads the file again and
// creates a new texture, so a caller that needs it repeatedly should hold on to the first one.
Ref<OrvelEngine::Texture2D> GameCenterPlayerRecord::get_profilePhotoTexture()
{
    if (!get_hasProfilePhoto())
        return Ref<OrvelEngine::Texture2D>();
    std::ifstream file(Durnex::StringToUtf8(get_profilePhotoPath()), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Catches a file that could not be opened, for instance because it was removed after the check
    // above. The iterators read from the stream's buffer directly and do not set these flags at
    // the end of the file.
    if (!file.eof() && file.fail())
        return Ref<OrvelEngine::Texture2D>();
    // The engine's loader turns bytes it cannot decode into its error image
    // and still succeeds: only PNG and JPEG files are handed to it.
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    // The size is tested first so that a short file is not read past its end. Only 8 characters
    // are compared, since the array also holds the terminating zero.
    const bool png = bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin());
    // The casts matter where char is signed: the byte 0xFF would then be -1 and never equal 0xFF.
    const bool jpeg = bytes.size() >= 3 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xD8 &&
                      static_cast<uint8_t>(bytes[2]) == 0xFF;
    if (!png && !jpeg)
        return Ref<OrvelEngine::Texture2D>();
    Ref<Durnex::Array<uint8_t>> data = Durnex::Array<uint8_t>::New(static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), data->Data());
    Ref<OrvelEngine::Texture2D> texture = Durnex::New<OrvelEngine::Texture2D>(0, 0);
    if (texture->LoadImage(data))
        return texture;
    // The texture never reaches the caller on this path, so it is destroyed here.
    OrvelEngine::Object::DestroyImmediate(texture);
    return Ref<OrvelEngine::Texture2D>();
}

Ref<String> GameCenterPlayerRecord::ToString()
{
    return TextOfBytes("<Player> playerId: " + Utf8(playerId) + ", alias: " + Utf8(alias) + ", displayName: " + Utf8(displayName) +
                ", isFriend: " + (isFriend ? "True" : "False"));
}

// ---- Achievement ----------------------------------------------------------------
void GameCenterAchievementRecord::InitFromJson(const JsonValue& object)
{
    // Also fills the achievement nested in a challenge, so a change to these keys affects both
    // payloads.
    ReadText(object, "identifier", &identifier);
    ReadFlag(object, "hidden", &hidden);
    ReadFlag(object, "completed", &completed);
    ReadDate(object, "lastReportedDate", &lastReportedDate);
    ReadFloat(object, "percentComplete", &percentComplete);
}

Ref<ScriptList<Ref<GameCenterAchievementRecord>>> GameCenterAchievementRecord::FromJson(Ref<String> payload)
{
    return ListFromArray<GameCenterAchievementRecord>(payload);
}

Ref<String> GameCenterAchievementRecord::ToString()
{
    // percentComplete goes through JsonNumberText because std::to_string would print 50 as
    // 50.000000.
    return TextOfBytes("<Achievement> identifier: " + Utf8(identifier) + ", hidden: " + (hidden ? "True" : "False") +
                ", completed: " + (completed ? "True" : "False") + ", percentComplete: " + JsonNumberText(percentComplete) +
                ", lastReportedDate ticks: " + std::to_string(lastReportedDate));
}

// ---- Achievement description ---------------------------------------------------------
void GameCenterAchievementInfoRecord::InitFromJson(const JsonValue& object)
{
    ReadText(object, "identifier", &identifier);
    ReadText(object, "title", &title);
    ReadText(object, "achievedDescription", &achievedDescription);
    ReadText(object, "unachievedDescription", &unachievedDescription);
    ReadFlag(object, "hidden", &hidden);
    ReadFlag(object, "isReplayable", &isReplayable);
    // Read as an integer: 10 and 10.0 are accepted, while 10.5 throws and the whole list with it.
    ReadIntegerField(object, "maximumPoints", &maximumPoints);
}

Ref<ScriptList<Ref<GameCenterAchievementInfoRecord>>> GameCenterAchievementInfoRecord::FromJson(Ref<String> payload)
{
    return ListFromArray<GameCenterAchievementInfoRecord>(payload);
}

Ref<String> GameCenterAchievementInfoRecord::ToString()
{
    return TextOfBytes("<AchievementInfo> identifier: " + Utf8(identifier) + ", title: " + Utf8(title) +
                ", maximumPoints: " + std::to_string(maximumPoints));
}

// ---- Leaderboard titles ----------------------------------------------------------------
Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>> GameCenterLeaderboardRecord::FromJson(Ref<String> payload)
{
    // Here the keys are data: {"top": "Best scores"} gives one record with the identifier "top"
    // and the title "Best scores". That is why ListFromArray, which wants an array of objects,
    // does not serve.
    JsonValue object = ParsePayload(payload.Get(), JsonValue::kObject);
    Ref<ScriptList<Ref<GameCenterLeaderboardRecord>>> list = Durnex::New<ScriptList<Ref<GameCenterLeaderboardRecord>>>();
    for (const auto& member : object.members)
    {
        Ref<GameCenterLeaderboardRecord> record = Durnex::New<GameCenterLeaderboardRecord>();
        record->identifier = TextOfBytes(member.first);
        // A title that is not a string does not drop the leaderboard; the record is still added,
        // with the title it had on construction.
        if (member.second.type == JsonValue::kString)
            record->title = TextOfBytes(member.second.text);
        list->Add(record);
    }
    return list;
}

Ref<String> GameCenterLeaderboardRecord::ToString()
{
    return TextOfBytes("<Leaderboard> identifier: " + Utf8(identifier) + ", title: " + Utf8(title));
}

// ---- Scores ----------------------------------------------------------------------------
void GameCenterScoreRecord::FillFromJson(const JsonValue& object)
{
    ReadText(object, "category", &category);
    ReadText(object, "formattedValue", &formattedValue);
    ReadText(object, "playerId", &playerId);
    ReadText(object, "alias", &alias);
    ReadIntegerField(object, "value", &value);
    ReadIntegerField(object, "context", &context);
    // Kept as the number the service sent, not converted to ticks as the dates of achievements and
    // challenges are.
    if (const JsonValue* date = object.Find("rawDate"))
        rawDate = ReadDouble(*date, "rawDate");
    ReadIntegerField(object, "rank", &rank);
    ReadIntegerField(object, "maxRange", &maxRange);
    ReadFlag(object, "isFriend", &isFriend);
}

Ref<String> GameCenterScoreRecord::ToString()
{
    return TextOfBytes("<Score> category: " + Utf8(category) + ", value: " + std::to_string(value) + ", rank: " + std::to_string(rank) +
                ", playerId: " + Utf8(playerId));
}

Ref<GameCenterScoreList> GameCenterScoreList::FromJson(Ref<String> payload)
{
    JsonValue object = ParsePayload(payload.Get(), JsonValue::kObject);
    Ref<GameCenterScoreList> result = Durnex::New<GameCenterScoreList>();
    ReadText(object, "category", &result->category);
    // Without the key, scores stays as construction left it, whereas an empty array gives an empty
    // list. A key with null or another type throws.
    if (const JsonValue* scores = object.Find("scores"))
    {
        if (scores->type != JsonValue::kArray)
            Durnex::ThrowFormatException("Game Center key \"scores\" is not an array");
        result->scores = Durnex::New<ScriptList<Ref<GameCenterScoreRecord>>>();
        for (const JsonValue& element : scores->items)
        {
            // Throws a format exception, while ListFromArray throws InvalidCastException for the
            // same mistake; code that catches by type must expect both.
            if (element.type != JsonValue::kObject)
                Durnex::ThrowFormatException("Game Center score is not an object");
            Ref<GameCenterScoreRecord> record = Durnex::New<GameCenterScoreRecord>();
            record->FillFromJson(element);
            result->scores->Add(record);
        }
    }
    return result;
}

// ---- Challenges ------------------------------------------------------------------------
void GameCenterChallengeRecord::InitFromJson(const JsonValue& object)
{
    ReadText(object, "issuingPlayerID", &issuingPlayerID);
    ReadText(object, "receivingPlayerID", &receivingPlayerID);
    ReadIntegerField(object, "state", &state);
    ReadDate(object, "issueDate", &issueDate);
    ReadDate(object, "completionDate", &completionDate);
    ReadText(object, "message", &message);
    // A hash that is not a string is kept as its JSON text, so the field is text whichever type
    // the service sends.
    if (const JsonValue* value = object.Find("hash"))
        hash = TextOfBytes(value->type == JsonValue::kString ? value->text : WriteJson(*value));
    // score and achievement are independent, so a challenge may have either, both or neither. A
    // value that is not an object is skipped without an error, but a bad field inside an object
    // still throws and ends the whole challenge.
    if (const JsonValue* value = object.Find("score"); value != nullptr && value->type == JsonValue::kObject)
    {
        score = Durnex::New<GameCenterScoreRecord>();
        score->FillFromJson(*value);
    }
    if (const JsonValue* value = object.Find("achievement"); value != nullptr && value->type == JsonValue::kObject)
    {
        achievement = Durnex::New<GameCenterAchievementRecord>();
        achievement->InitFromJson(*value);
    }
}

Ref<GameCenterChallengeRecord> GameCenterChallengeRecord::FromJsonText(Ref<String> payload)
{
    // Reads one challenge from a top-level object; FromJson below reads an array of them. Passing
    // one's payload to the other throws in ParsePayload.
    JsonValue object = ParsePayload(payload.Get(), JsonValue::kObject);
    Ref<GameCenterChallengeRecord> record = Durnex::New<GameCenterChallengeRecord>();
    record->InitFromJson(object);
    return record;
}

Ref<ScriptList<Ref<GameCenterChallengeRecord>>> GameCenterChallengeRecord::FromJson(Ref<String> payload)
{
    return ListFromArray<GameCenterChallengeRecord>(payload);
}

Ref<String> GameCenterChallengeRecord::ToString()
{
    return TextOfBytes("<Challenge> issuingPlayerID: " + Utf8(issuingPlayerID) + ", receivingPlayerID: " + Utf8(receivingPlayerID) +
                ", state: " + std::to_string(state) + ", message: " + Utf8(message) + ", hash: " + Utf8(hash));
}

void RegisterGameCenterRecordClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Fields and methods are registered under the names given as strings, so renaming a C++ member
    // does not change the name registered for it. A new field needs a line here as well as one in
    // the function that reads it.
    ClassBuilder<GameCenterPlayerRecord>(image, "", "GameCenterPlayerRecord")
        .Field("playerId", &GameCenterPlayerRecord::playerId)
        .Field("alias", &GameCenterPlayerRecord::alias)
        .Field("displayName", &GameCenterPlayerRecord::displayName)
        .Field("isFriend", &GameCenterPlayerRecord::isFriend)
        .Field("m_PhotoPath", &GameCenterPlayerRecord::m_PhotoPath, {.flags = kFieldPrivate})
        .Method<&GameCenterPlayerRecord::get_profilePhotoPath>("get_profilePhotoPath")
        .Method<&GameCenterPlayerRecord::get_hasProfilePhoto>("get_hasProfilePhoto")
        .Method<&GameCenterPlayerRecord::get_profilePhotoTexture>("get_profilePhotoTexture")
        .Build();
    // This record and those below register fields only; the player record alone has methods to
    // register.
    ClassBuilder<GameCenterAchievementRecord>(image, "", "GameCenterAchievementRecord")
        .Field("identifier", &GameCenterAchievementRecord::identifier)
        .Field("hidden", &GameCenterAchievementRecord::hidden)
        .Field("completed", &GameCenterAchievementRecord::completed)
        .Field("percentComplete", &GameCenterAchievementRecord::percentComplete)
        .Field("lastReportedDate", &GameCenterAchievementRecord::lastReportedDate)
        .Build();
    ClassBuilder<GameCenterAchievementInfoRecord>(image, "", "GameCenterAchievementInfoRecord")
        .Field("identifier", &GameCenterAchievementInfoRecord::identifier)
        .Field("title", &GameCenterAchievementInfoRecord::title)
        .Field("achievedDescription", &GameCenterAchievementInfoRecord::achievedDescription)
        .Field("unachievedDescription", &GameCenterAchievementInfoRecord::unachievedDescription)
        .Field("hidden", &GameCenterAchievementInfoRecord::hidden)
        .Field("isReplayable", &GameCenterAchievementInfoRecord::isReplayable)
        .Field("maximumPoints", &GameCenterAchievementInfoRecord::maximumPoints)
        .Build();
    ClassBuilder<GameCenterLeaderboardRecord>(image, "", "GameCenterLeaderboardRecord")
        .Field("identifier", &GameCenterLeaderboardRecord::identifier)
        .Field("title", &GameCenterLeaderboardRecord::title)
        .Build();
    ClassBuilder<GameCenterScoreRecord>(image, "", "GameCenterScoreRecord")
        .Field("category", &GameCenterScoreRecord::category)
        .Field("formattedValue", &GameCenterScoreRecord::formattedValue)
        .Field("playerId", &GameCenterScoreRecord::playerId)
        .Field("alias", &GameCenterScoreRecord::alias)
        .Field("value", &GameCenterScoreRecord::value)
        .Field("context", &GameCenterScoreRecord::context)
        .Field("rawDate", &GameCenterScoreRecord::rawDate)
        .Field("rank", &GameCenterScoreRecord::rank)
        .Field("maxRange", &GameCenterScoreRecord::maxRange)
        .Field("isFriend", &GameCenterScoreRecord::isFriend)
        .Build();
    ClassBuilder<GameCenterScoreList>(image, "", "GameCenterScoreList")
        .Field("scores", &GameCenterScoreList::scores)
        .Field("category", &GameCenterScoreList::category)
        .Build();
    // The score and achievement fields refer to record classes that are registered above.
    ClassBuilder<GameCenterChallengeRecord>(image, "", "GameCenterChallengeRecord")
        .Field("issuingPlayerID", &GameCenterChallengeRecord::issuingPlayerID)
        .Field("receivingPlayerID", &GameCenterChallengeRecord::receivingPlayerID)
        .Field("state", &GameCenterChallengeRecord::state)
        .Field("issueDate", &GameCenterChallengeRecord::issueDate)
        .Field("completionDate", &GameCenterChallengeRecord::completionDate)
        .Field("message", &GameCenterChallengeRecord::message)
        .Field("hash", &GameCenterChallengeRecord::hash)
        .Field("score", &GameCenterChallengeRecord::score)
        .Field("achievement", &GameCenterChallengeRecord::achievement)
        .Build();
}
} // namespace GameCenter
