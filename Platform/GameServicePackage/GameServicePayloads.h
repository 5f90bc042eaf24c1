#pragma once
#include <string>
#include <vector>
#include "Platform/GameServicePackage/GameServiceJson.h"
#include "Platform/SocialKit/SocialKit.h"

// The JSON forms in which the package answers with the kit's objects, key by
// key as the script side reads them.
namespace GameServicePayloads
{
JsonValue Achievement(const SocialKit::Achievement& achievement);
JsonValue Player(const SocialKit::Player& player);
JsonValue AchievementDescription(const SocialKit::AchievementDescription& description);
// A score as a challenge carries it; `Ranked` adds what retrievals add.
JsonValue Score(const SocialKit::LeaderboardScore& score);
JsonValue RankedScore(const SocialKit::LeaderboardScore& score, int32_t maxRange, const SocialKit::Player* player);
JsonValue Challenge(const SocialKit::Challenge& challenge);
// "publicKeyUrl", Base64 "signature" and "salt", decimal "timestamp".
JsonValue IdentitySignature(const SocialKit::IdentitySignature& signature);
JsonValue TextList(const std::vector<std::string>& texts);
// A JSON array of texts; false when the text is not one.
bool ReadTextList(const std::string& json, std::vector<std::string>* out);
// Splits a list the script side joined with ","; an empty text is no ids.
std::vector<std::string> SplitJoinedIds(const std::string& joined);
std::string Base64(const std::vector<uint8_t>& bytes);
} // namespace GameServicePayloads
