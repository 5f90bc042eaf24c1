/*
 * Pins the byte layout of the glyph record at compile time and lists its public fields for the
 * script runtime, so a field that shifts stops the build here.
 */
#include "ScriptAPI/CharacterInfo.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
// The fields in the glyph record's order, 4-byte aligned: 49 bytes of data
// padded to 52.
static_assert(offsetof(CharacterInfo, uv) == 4 && offsetof(CharacterInfo, vert) == 20 && offsetof(CharacterInfo, width) == 36 &&
              offsetof(CharacterInfo, size) == 40 && offsetof(CharacterInfo, style) == 44 &&
              offsetof(CharacterInfo, flipped) == 48 && sizeof(CharacterInfo) == 52);

void RegisterCharacterInfoClass(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    // The fields are listed in declaration order; index needs no offset check of its own, because
    // the first member of such a struct sits at offset 0.
    ClassBuilder<CharacterInfo>(image, "OrvelEngine", "CharacterInfo")
        .Field("index", &CharacterInfo::index)
        .Field("uv", &CharacterInfo::uv)
        .Field("vert", &CharacterInfo::vert)
        .Field("width", &CharacterInfo::width)
        .Field("size", &CharacterInfo::size)
        .Field("style", &CharacterInfo::style)
        .Field("flipped", &CharacterInfo::flipped)
        .Build();
}
} // namespace OrvelEngine
