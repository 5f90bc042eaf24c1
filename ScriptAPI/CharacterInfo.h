#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Rect.h"

namespace OrvelEngine
{
// OrvelEngine.CharacterInfo: the script form of a font's glyph record
// (the font's CharacterInfo), a value type of public fields in the
// record's order:
// - index: the character index (character code after case conversion minus
//   the font's ASCII start offset); -1 in the engine for a record not yet
//   assigned;
// - uv: the glyph's rectangle in the font texture, normalised (x, y, width,
//   height; a dynamic glyph has y at the far edge and a negative height);
// - vert: the glyph's quad in pixels relative to the pen on the top edge of
//   the line, y up (x the left bearing, a negative height);
// - width: the pen advance in pixels;
// - size: the pixel size the glyph was rendered at, 0 for the font's own;
// - style: the OrvelEngine.FontStyle bits it was asked with (1 bold,
//   2 italic), as a 32-bit integer;
// - flipped: the glyph's pixels lie rotated in the texture.
// The engine's record also keeps the frame the glyph was last used in, its
// own bookkeeping of the dynamic font texture; scripts do not see it.
struct CharacterInfo
{
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    int32_t style;
    bool flipped;
};

void RegisterCharacterInfoClass(Durnex::Image* image);
} // namespace OrvelEngine
