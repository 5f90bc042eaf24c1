#pragma once
// One character of a bitmap font: where its glyph lies in the font texture,
// how it sits against the pen and how far it advances, and the kerning
// pairs that end on it, keyed by the preceding character.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include "ScriptAPI/MathValues.h"

class BitmapFontChar
{
public:
    int32_t id = 0;
    // Texture coordinates 0..1, origin at the bottom left.
    OrvelEngine::Rect uv{};
    float xOffset = 0.0F;
    // The file's yoffset negated: grows upward.
    float yOffset = 0.0F;
    // Pixels, already multiplied by the font's size scale.
    float xAdvance = 0.0F;
    // Preceding character -> amount in pixels times the size scale; absent
    // until the character gets its first pair.
    std::unique_ptr<std::unordered_map<int32_t, float>> scaledKernings;
    // The same pairs with the file's amounts.
    std::unique_ptr<std::unordered_map<int32_t, float>> fileKernings;
    // The file's advance: scaling starts from it, so a new scale never
    // compounds an earlier one.
    float fileAdvance = 0.0F;

    // The amount after `previous`; 0 without a pair.
    float GetKerning(int32_t previous) const
    {
        if (scaledKernings == nullptr)
            return 0.0F;
        auto found = scaledKernings->find(previous);
        return found != scaledKernings->end() ? found->second : 0.0F;
    }
};
