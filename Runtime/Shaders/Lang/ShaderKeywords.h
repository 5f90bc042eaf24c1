#pragma once
#include <cstdint>

// Shader keywords name program variants; each name has a bit index 0-63 and
// a set of them is a 64-bit mask. The table is main-thread only.
typedef uint64_t ShaderKeywordMask;

enum
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19,
};

// The index of a keyword name, entering it when new. Past the 64th name the
// answer is 64, which names no bit (see ShaderKeywordBit).
int32_t GetShaderKeywordIndex(const char* name);
// Creates the table with the built-in names ("SPOT" 0 ... "HDR_LIGHT_PREPASS_ON" 18).
void RegisterBuiltinShaderKeywords();
// Destroys the table; the next lookup builds it again from the built-ins.
void ReleaseShaderKeywords();

// The mask bit of a keyword index: none for indexes outside 0-63.
inline ShaderKeywordMask ShaderKeywordBit(int32_t index)
{
    return index >= 0 && index < kMaxShaderKeywords ? ShaderKeywordMask(1) << index : 0;
}

// The keywords enabled for the current draw.
extern ShaderKeywordMask GlobalShaderKeywordMask;
