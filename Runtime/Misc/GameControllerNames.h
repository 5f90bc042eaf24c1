#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The connected game controllers' names, as the shell reports them. The
// shell installs its source when it starts; without one there are none.
struct GameControllerNameSource
{
    int32_t (*count)() = nullptr;
    // Writes controller `index`'s name, NUL-terminated, into the buffer.
    void (*name)(int32_t index, char* buffer, int32_t bufferSize) = nullptr;
};

void SetGameControllerNameSource(const GameControllerNameSource* source);
// One name per connected controller, in controller order.
void OrvelGameControllerNames(std::vector<std::string>& names);
