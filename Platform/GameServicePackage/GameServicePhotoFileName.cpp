#include "Platform/GameServicePackage/GameServicePackage.h"

std::string GameServicePhotoFileName(const std::string& playerId)
{
    // Player ids come from the service: whatever they hold, the name stays
    // one plain file inside the photo folder.
    std::string stem;
    for (char c : playerId)
    {
        if (c == ':')
            continue;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        stem.push_back(plain ? c : '_');
    }
    if (stem.empty() || stem == "." || stem == "..")
        return std::string();
    return stem + ".png";
}
