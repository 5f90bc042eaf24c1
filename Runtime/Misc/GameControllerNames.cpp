#include "Runtime/Misc/GameControllerNames.h"

namespace
{
// The shell writes each name into a buffer of this size.
constexpr int32_t kNameBufferSize = 128;
const GameControllerNameSource* s_NameSource = nullptr;
} // namespace

void SetGameControllerNameSource(const GameControllerNameSource* source)
{
    s_NameSource = source;
}

void OrvelGameControllerNames(std::vector<std::string>& names)
{
    names.clear();
    if (s_NameSource == nullptr || s_NameSource->count == nullptr || s_NameSource->name == nullptr)
        return;
    const int32_t count = s_NameSource->count();
    for (int32_t i = 0; i < count; ++i)
    {
        char buffer[kNameBufferSize] = {};
        s_NameSource->name(i, buffer, kNameBufferSize);
        buffer[kNameBufferSize - 1] = '\0';
        names.emplace_back(buffer);
    }
}
