#pragma once
#include <cstdint>

class BitStream;

// Texts in network messages (string arguments of remote procedure calls).
// Language 0, the only one, sends the UTF-8 bytes as they are after their
// count: a 16-bit byte count, then the bytes.
class StringCompressor
{
public:
    // Writes at most `maxBytes` - 1 bytes of `text` (null: ""). False, with
    // nothing written, for an unknown language.
    static bool EncodeString(const char* text, uint32_t maxBytes, BitStream& output, int language = 0);
    // Reads a text into `output` (room for `maxBytes`, terminator included).
    // False, with "" in `output`, when the stream ends early, the count does
    // not fit the room, or the language is unknown.
    static bool DecodeString(char* output, uint32_t maxBytes, BitStream& input, int language = 0);
};
