#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Color.h"

namespace OrvelEngine
{
// OrvelEngine.Color32: four bytes r, g, b, a, laid out like PackedColorRGBA.
// Converting from Color truncates (the engine's own conversion rounds).
struct Color32
{
    uint8_t r, g, b, a;

    void ctor(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }
    static Color32 FromColor(Color c);
    static Color ToColor(Color32 c) { return Color{c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F}; }
    Ref<System::String> ToString() const;
};

void RegisterColor32Class(Durnex::Image* image);
} // namespace OrvelEngine
