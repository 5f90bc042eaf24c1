/*
 * Builds the JSON trees with which the package answers, and reads identifier lists back from the
 * text the script side sends. Builders start from an empty object and append members in call
 * order, so the order of the lines is the order of the keys. Larger forms are made from smaller
 * ones: a ranked score extends a plain score, and a challenge nests a score or an achievement. No
 * state is kept between calls, and results are returned by value.
 */
#include "Platform/GameServicePackage/GameServicePayloads.h"
#include <cmath>
#include <openssl/evp.h>

namespace GameServicePayloads
{
namespace
{
JsonValue Object()
{
    JsonValue object;
    object.type = JsonValue::kObject;
    return object;
}

// 64-bit values keep every digit (a double would round above 2^53).
template<class Integer>
JsonValue Whole(Integer value)
{
    // The double is only the nearest value, the text is exact: 9007199254740993 gives the number
    // 9007199254740992, while the text still ends in 3.
    JsonValue number;
    number.type = JsonValue::kNumber;
    number.number = static_cast<double>(value);
    number.text = std::to_string(value);
    return number;
}

// Appends without looking for an existing key, so a caller must add a key once; a second add would
// leave two members of that name.
void Add(JsonValue* object, const char* key, JsonValue value)
{
    object->members.emplace_back(key, std::move(value));
}
} // namespace

JsonValue Achievement(const SocialKit::Achievement& achievement)
{
    JsonValue object = Object();
    Add(&object, "identifier", JsonValue::String(achievement.identifier));
    Add(&object, "completed", JsonValue::Bool(achievement.completed));
    Add(&object, "hidden", JsonValue::Bool(achievement.hidden));
    // Without a date the key is left out altogether, not written as null or 0.
    if (achievement.hasLastReportedDate)
        Add(&object, "lastReportedDate", JsonValue::Number(achievement.lastReportedDate));
    // Cuts toward zero, so 99.7 is sent as 99; rounding would show 100 beside a "completed" that
    // is still false.
    Add(&object, "percentComplete", JsonValue::Number(std::trunc(achievement.percentComplete)));
    return object;
}

JsonValue Player(const SocialKit::Player& player)
{
    // The display name falls back to this already replaced alias, so a player with neither name
    // shows "-" for both.
    std::string alias = player.alias.empty() ? "-" : player.alias;
    JsonValue object = Object();
    Add(&object, "playerId", JsonValue::String(player.playerId));
    Add(&object, "alias", JsonValue::String(alias));
    Add(&object, "displayName", JsonValue::String(player.displayName.empty() ? alias : player.displayName));
    Add(&object, "isFriend", JsonValue::Bool(player.isFriend));
    return object;
}

JsonValue AchievementDescription(const SocialKit::AchievementDescription& description)
{
    JsonValue object = Object();
    Add(&object, "identifier", JsonValue::String(description.identifier));
    Add(&object, "title", JsonValue::String(description.title));
    Add(&object, "achievedDescription", JsonValue::String(description.achievedDescription));
    Add(&object, "unachievedDescription", JsonValue::String(description.unachievedDescription));
    Add(&object, "hidden", JsonValue::Bool(description.hidden));
    Add(&object, "isReplayable", JsonValue::Bool(description.replayable));
    Add(&object, "maximumPoints", Whole(description.maximumPoints));
    return object;
}

JsonValue Score(const SocialKit::LeaderboardScore& score)
{
    JsonValue object = Object();
    Add(&object, "category", JsonValue::String(score.leaderboard));
    Add(&object, "rawDate", JsonValue::Number(score.date));
    // A score the service has not formatted shows its plain digits: the value 1200 gives the text
    // "1200".
    Add(&object, "formattedValue", JsonValue::String(score.formattedValue.empty() ? std::to_string(score.value) : score.formattedValue));
    Add(&object, "playerId", JsonValue::String(score.playerId));
    Add(&object, "context", Whole(score.context));
    Add(&object, "rank", Whole(score.rank));
    Add(&object, "value", Whole(score.value));
    return object;
}

// Appends three keys to those of a plain score. The player may be null, when the scorer's data is
// not at hand: the alias is then "-" and the friend flag false.
JsonValue RankedScore(const SocialKit::LeaderboardScore& score, int32_t maxRange, const SocialKit::Player* player)
{
    JsonValue object = Score(score);
    Add(&object, "maxRange", Whole(maxRange));
    Add(&object, "alias", JsonValue::String(player != nullptr && !player->alias.empty() ? player->alias : "-"));
    Add(&object, "isFriend", JsonValue::Bool(player != nullptr && player->isFriend));
    return object;
}

JsonValue Challenge(const SocialKit::Challenge& challenge)
{
    JsonValue object = Object();
    Add(&object, "issuingPlayerID", JsonValue::String(challenge.issuingPlayerId));
    Add(&object, "receivingPlayerID", JsonValue::String(challenge.receivingPlayerId));
    Add(&object, "state", Whole(challenge.state));
    Add(&object, "issueDate", JsonValue::Number(challenge.issueDate));
    Add(&object, "completionDate", JsonValue::Number(challenge.completionDate));
    Add(&object, "message", JsonValue::String(challenge.message));
    // Sent as text, so a reader that keeps numbers in doubles cannot round a large hash.
    Add(&object, "hash", JsonValue::String(std::to_string(challenge.hash)));
    // Just one of the two keys is present, and which one it is tells the reader the kind of
    // challenge.
    if (challenge.isScoreChallenge)
        Add(&object, "score", Score(challenge.score));
    else
        Add(&object, "achievement", Achievement(challenge.achievement));
    return object;
}

JsonValue IdentitySignature(const SocialKit::IdentitySignature& signature)
{
    JsonValue object = Object();
    Add(&object, "publicKeyUrl", JsonValue::String(signature.publicKeyUrl));
    // The signature and the salt are raw bytes, which a JSON string cannot carry as they are.
    Add(&object, "signature", JsonValue::String(Base64(signature.signature)));
    Add(&object, "salt", JsonValue::String(Base64(signature.salt)));
    Add(&object, "timestamp", JsonValue::String(std::to_string(signature.timestamp)));
    return object;
}

JsonValue TextList(const std::vector<std::string>& texts)
{
    JsonValue list;
    list.type = JsonValue::kArray;
    for (const std::string& text : texts)
        list.items.push_back(JsonValue::String(text));
    return list;
}

// The list in out counts only when the result is true: for ["a",1] the "a" is already stored when
// the number is refused.
bool ReadTextList(const std::string& json, std::vector<std::string>* out)
{
    JsonValue list;
    std::string error;
    if (!ParseJson(json, &list, &error) || list.type != JsonValue::kArray)
        return false;
    out->clear();
    for (const JsonValue& item : list.items)
    {
        if (item.type != JsonValue::kString)
            return false;
        out->push_back(item.text);
    }
    return true;
}

std::vector<std::string> SplitJoinedIds(const std::string& joined)
{
    std::vector<std::string> ids;
    // Without this check the loop below would turn an empty text into one empty id.
    if (joined.empty())
        return ids;
    size_t start = 0;
    for (;;)
    {
        size_t comma = joined.find(',', start);
        ids.push_back(joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return ids;
        // May equal the length of the text, where substr still gives "": "a," splits into "a" and
        // "", and "a,,b" keeps its empty middle id.
        start = comma + 1;
    }
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    // Four characters for every three bytes begun, and one for the NUL that EVP_EncodeBlock
    // writes: 5 bytes need 4 * 2 + 1 = 9.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so the resize cuts it off: 8 characters remain of
    // those 9.
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}
} // namespace GameServicePayloads
