#pragma once
#include <cstddef>

// Logs that the data of a file runs outside where it may: `end` compared
// with `bound` ("<" or ">"). Mode 17, the message players see for a damaged
// data file.
void LogCorruptedData(const char* streamName, size_t end, const char* comparison, size_t bound);

// The same message with another finding in the brackets, such as a negative count.
void LogCorruptedData(const char* streamName, const char* finding);
