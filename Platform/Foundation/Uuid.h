#pragma once
#include <string>

// A new random UUID as 32 lower-case hexadecimal digits: its four 32-bit
// words, each read in the machine's byte order and printed most
// significant digit first.
std::string NewUuidHex();
